#!/usr/bin/env bash
# Writes a project whose units form one chain: Demo.dpr uses U0, U0 uses U1 in its interface,
# ... the last unit uses nothing. Opened with Auto Expand on, its tree is UNITS + 1 levels deep.
#
# usage: bench/make-chain.sh UNITS [FOLDER]   (default folder /tmp/quillmont-chain-UNITS)
set -euo pipefail
units=${1:?usage: make-chain.sh UNITS [FOLDER]}
dir=${2:-/tmp/quillmont-chain-$units}
mkdir -p "$dir"
cd "$dir"
printf 'program Demo;\r\n\r\nuses\r\n  U0;\r\n\r\nbegin\r\nend.\r\n' > Demo.dpr
: > sysunits.dat
: > path.dat
awk -v n="$units" 'BEGIN {
    for (i = 0; i < n; i++) {
        f = "U" i ".pas"
        printf "unit U%d;\r\n\r\ninterface\r\n\r\n", i > f
        if (i + 1 < n)
            printf "uses\r\n  U%d;\r\n\r\n", i + 1 > f
        printf "implementation\r\n\r\nend.\r\n" > f
        close(f)
    }
}'
echo "$dir/Demo.dpr"
