#!/usr/bin/env bash
# Installs every system package the build, the tests and the tools need.
# Safe to run again: packages already present are skipped.
#   --compare  also the Free Pascal compiler and the Pascal sources that
#              scripts/compare-with-fpc.sh measures the Pascal syntax against, and the
#              Lazarus sources scripts/compare-project-file.sh opens project files with, and
#              lazbuild with the LCL for gtk2 that scripts/compare-with-lazbuild.sh builds with
set -euo pipefail

packages=(
  cmake ninja-build g++ make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev libvulkan-dev libxkbcommon-dev
  xvfb xauth graphviz hyperfine libxml2-utils
  libpugixml-dev libgraphviz-dev liburing-dev
  clang libclang-rt-dev
)
for arg in "$@"; do
  case $arg in
    --compare) packages+=(fp-compiler fpc-source lazarus-src lcl-utils-2.2 lcl-units-2.2 lcl-gtk2-2.2 fp-units-gfx) ;;
    *) echo "usage: $0 [--compare]" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
