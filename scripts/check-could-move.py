#!/usr/bin/env python3
"""Checks quillmont-scan's "could move to implementation" findings by doing the move and compiling.

For a sample of the findings, each in turn: the unit's name is taken out of the interface uses
clause (with its comma), added to the implementation's clause (or a new one after the
implementation keyword), the program is compiled with Free Pascal, and the file is put back. A
finding holds when the program still compiles.

usage: scripts/check-could-move.py UNUSED_OUTPUT DIR PROGRAM [--sample N] [--seed S] -- FPC_OPTIONS...
  UNUSED_OUTPUT  the text quillmont-scan --unused wrote for DIR/PROGRAM
  DIR            a copy of the program's sources that may be changed (files are put back)
Prints each finding checked with "ok" or "fails", then the share that still compiles.
"""
import os
import random
import re
import subprocess
import sys
import tempfile


def mask_comments(text):
    """`text` with the inside of its comments and strings blanked, each offset where it was."""
    out = list(text)
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == "{" or text.startswith("(*", i) or text.startswith("//", i) or c == "'":
            end = {"{": "}", "(": "*)", "/": "\n", "'": "'"}[c]
            j = text.find(end, i + 1 if c in "{'" else i + 2)
            j = n if j < 0 else j + len(end)
            for k in range(i, j):
                if out[k] != "\n":
                    out[k] = " "
            i = j
        else:
            i += 1
    return "".join(out)


def move(text, unit, line):
    """The text with `unit` moved from the interface uses clause at `line` to the implementation."""
    lines = text.split("\n")
    # The clause: from the line of the name up to the semicolon ending it; the name as a word.
    i = line - 1
    name = re.compile(r"(?i)(?<![\w.])" + re.escape(unit) + r"(?![\w.])")
    while i < len(lines) and not name.search(lines[i]):
        i += 1
    if i >= len(lines):
        return None
    m = name.search(lines[i])
    before, after = lines[i][: m.start()], lines[i][m.end():]
    # Drop the name and one comma next to it: the one after it, else the one before it.
    after_stripped = after.lstrip()
    if after_stripped.startswith(","):
        after = after_stripped[1:]
    else:
        j = i
        seg = before
        while True:
            k = seg.rstrip().rfind(",")
            if k >= 0 and seg[k + 1:].strip() == "":
                if j == i:
                    before = seg[:k] + seg[k + 1:]
                else:
                    lines[j] = seg[:k] + seg[k + 1:]
                break
            if seg.strip() != "" or j == 0:
                break
            j -= 1
            seg = lines[j]
    lines[i] = before + after
    text = "\n".join(lines)
    # The clause's only unit moved: the interface keeps no clause at all.
    text = re.sub(r"(?is)\buses(\s|\{[^}$][^}]*\}|//[^\n]*\n)*;", "", text, count=1)
    # The keyword itself, not the word in a comment (a file's heading often says "Implementation").
    impl = re.search(r"(?im)^\s*implementation\b", mask_comments(text))
    if not impl:
        return None
    rest = text[impl.end():]
    # Comments may stand before its uses clause; a directive ({$IF}) may not: a clause in a
    # branch is left alone and a clause of its own added.
    uses = re.match(r"(\s*(?:\{(?!\$)[^}]*\}\s*|//[^\n]*\n\s*)*)uses\b", rest, re.I)
    if uses:
        at = impl.end() + uses.end()
        return text[:at] + " " + unit + "," + text[at:]
    return text[: impl.end()] + "\nuses " + unit + ";" + text[impl.end():]


def main():
    args = sys.argv[1:]
    if "--" not in args or len(args) < 4:
        print(__doc__)
        return 2
    k = args.index("--")
    own, fpcopts = args[:k], args[k + 1:]
    output, folder, program = own[0], own[1], own[2]
    sample, seed = 100, 1
    if "--sample" in own:
        sample = int(own[own.index("--sample") + 1])
    if "--seed" in own:
        seed = int(own[own.index("--seed") + 1])
    found = []
    for line in open(output, encoding="utf-8", errors="replace"):
        m = re.match(r"^(.*)\((\d+)\): unit (\S+) could move to implementation$", line.rstrip("\n"))
        if m:
            found.append((m.group(1), int(m.group(2)), m.group(3)))
    random.Random(seed).shuffle(found)
    found = found[:sample]
    out = tempfile.mkdtemp(prefix="qm-move-")
    base = ["fpc"] + fpcopts + ["-FU" + out, "-o" + os.path.join(out, "program"), program]
    first = subprocess.run(base, cwd=folder, capture_output=True, text=True)
    if first.returncode != 0:
        print("the program does not compile as it is:\n" + first.stdout[-2000:])
        return 1
    good = 0
    for path, line, unit in found:
        original = open(path, encoding="latin-1").read()
        changed = move(original, unit, line)
        if changed is None:
            print(f"{path}({line}) {unit}: cannot move")
            continue
        try:
            open(path, "w", encoding="latin-1").write(changed)
            r = subprocess.run(base, cwd=folder, capture_output=True, text=True)
            if r.returncode != 0 and "Internal error" in r.stdout:
                # A build on top of units compiled before may trip over them: build it all.
                r = subprocess.run(base[:1] + ["-B"] + base[1:], cwd=folder, capture_output=True, text=True)
        finally:
            open(path, "w", encoding="latin-1").write(original)
        ok = r.returncode == 0
        good += ok
        detail = "" if ok else " " + " / ".join(l for l in r.stdout.splitlines() if "Error" in l or "Fatal" in l)[:300]
        print(f"{os.path.basename(path)}({line}) {unit}: {'ok' if ok else 'fails'}{detail}", flush=True)
    # Put the units back as they were.
    subprocess.run(base, cwd=folder, capture_output=True, text=True)
    print(f"still compiles: {good} of {len(found)} ({100.0 * good / max(1, len(found)):.1f}%)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
