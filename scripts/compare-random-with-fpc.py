#!/usr/bin/env python3
"""Differential test of the Pascal syntax against Free Pascal on small random programs.

Each project is a folder with a program, units spread over the folder, -Fu search folders,
{$UNITPATH}/{$INCLUDEPATH} folders and -Fi folders, include files with and without an
extension, units as .pp/.pas/.p, same-named units and include files in several places,
`Name in 'path'` entries, dotted unit names and conditional compilation. Free Pascal compiles
it (`fpc -vut`, into a clean output folder) and quillmont-scan reads it (`--syntax pascal
--format json`) with the same folders and defines; the unit source files each side read are
compared, and the include files too when strace is installed (quillmont-scan's JSON names
units only, so the files it opens are taken from strace).

A project Free Pascal does not compile (a unit it cannot find, any other error) is dropped and
counted. Disagreeing projects are kept in the work folder with a note of the differences.

usage: scripts/compare-random-with-fpc.py [--scan PROGRAM] [-n N] [--seed S] [--work DIR]
"""

import argparse
import json
import os
import random
import re
import shutil
import subprocess
import sys

PREFIX = "zq"  # no unit of the installed compiler starts so
MODES = [None, "FPC", "OBJFPC", "DELPHI", "TP", "MACPAS", "DELPHIUNICODE"]
MODESWITCHES = ["NESTEDCOMMENTS+", "NESTEDCOMMENTS-", "UNICODESTRINGS", "UNICODESTRINGS-"]
IFOPTS = ["J+", "J-", "G+", "G-", "Z+", "Z-", "V+", "V-", "H+", "H-", "M+", "R+", "I+",
          "B+", "X+", "T+", "P+", "A+", "C+", "Q+", "S+", "O+", "W+"]
FEATURES = ["FPC_HAS_FEATURE_HEAP", "FPC_HAS_FEATURE_CLASSES", "FPC_HAS_FEATURE_ANSISTRINGS",
            "FPC_HAS_FEATURE_TEXTIO"]
PREDEFINED = ["FPC", "LINUX", "UNIX", "CPUX86_64", "CPU64", "FPC_OBJFPC", "FPC_DELPHI",
              "FPC_TP", "FPC_MACPAS", "FPC_FPC", "FPC_UNICODESTRINGS", "UNICODE", "MSWINDOWS",
              "WINDOWS", "VER3_2", "VER3", "FPC_LITTLE_ENDIAN", "CPU32"]


class Gen:
    """Writes one random project into `root`; returns the options of its build."""

    def __init__(self, rng, root):
        self.r = rng
        self.root = root
        self.counter = 0
        self.depth = 0
        self.interface_only = False
        self.fu = [d for d in ("u1", "u2", "u3") if rng.random() < 0.7]
        rng.shuffle(self.fu)
        self.fi = [d for d in ("i1", "i2") if rng.random() < 0.6]
        rng.shuffle(self.fi)
        self.updirs = ["up1", "up2"]
        self.ipdirs = ["ip1", "ip2"]
        self.defs = {}  # -d symbols: name -> value or None
        for s in ("D1", "D2", "D3"):
            if rng.random() < 0.5:
                self.defs[s] = None
        self.defs["V1"] = str(rng.randint(0, 5))
        if rng.random() < 0.5:
            self.defs["V2"] = str(rng.randint(0, 5))
        self.defs["S1"] = rng.choice(["'abc'", "'ABC'", "'xyz'"])
        self.symbols = ["D1", "D2", "D3", "D4", "X1", "X2", "NEVER"] + PREDEFINED + FEATURES
        n = rng.randint(4, 9)
        self.units = []
        for i in range(n):
            if rng.random() < 0.12:
                name = PREFIX + "net%d.%s" % (i, rng.choice(["P", "Pp", "p", "Inc"]))
            else:
                name = PREFIX + "u%d" % i
            self.units.append(name)

    def spell(self, name):
        """A unit or include name in random letter case, as a program might write it."""
        return "".join(c.upper() if self.r.random() < 0.3 else c for c in name)

    def write(self, rel, text):
        path = os.path.join(self.root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)

    def cond(self):
        """An opening conditional directive."""
        r = self.r
        k = r.randrange(12)
        s = r.choice(self.symbols)
        if k == 0:
            return "{$IFDEF %s}" % s
        if k == 1:
            return "{$IFNDEF %s}" % s
        if k == 2:
            return "{$IF defined(%s) %s not defined(%s)}" % (s, r.choice(["and", "or"]), r.choice(self.symbols))
        if k == 3:
            return "{$IF V1 %s %d}" % (r.choice([">", "<", "=", "<>", ">=", "<="]), r.randint(0, 5))
        if k == 4:
            return "{$IF V1 in [%s]}" % ", ".join(str(x) for x in r.sample(range(6), r.randint(1, 3)))
        if k == 5:
            return "{$IF %s %s defined(%s)}" % (r.choice(["V1", "0", "1", "2", "(V1 - 2)"]), r.choice(["and", "or"]), s)
        if k == 6:
            return "{$IF S1 = %s}" % r.choice(["'abc'", "'ABC'", "'xyz'"])
        if k == 7 and getattr(self, "mode", None) != "MACPAS":  # {$IFOPT} is illegal in MACPAS
            return "{$IFOPT %s}" % r.choice(IFOPTS)
        if k == 8:
            return "{$IFDEF %s}" % r.choice(FEATURES)
        if k == 9:
            return "{$IF FPC_FULLVERSION >= %d}" % r.choice([30000, 30202, 30300])
        if k == 10:
            return "{$IF defined(M1) and (M1 %s %d)}" % (r.choice([">", "="]), r.randint(0, 5))
        return "{$IF defined(V2) and (V2 > %d)}" % r.randint(0, 4)

    def new_inc(self, base_dir, kind_text):
        """Writes copies of an include file in several places; returns the {$I} directive."""
        r = self.r
        self.counter += 1
        stem = PREFIX + "i%d" % self.counter
        if r.random() < 0.15:
            stem = PREFIX + "sub/" + stem  # a name with a folder part
        places = [base_dir, "."] + self.fi + ([self.cur_ip] if self.cur_ip else [])
        written = False
        for place in places:
            if r.random() < 0.5:
                continue
            for ext in ("", ".inc", ".pp", ".pas"):
                if r.random() < 0.4:
                    self.write(os.path.join(place, stem + ext), kind_text())
                    written = True
        # one copy where every file's search finds it: the current folder or an -Fi folder
        self.write(os.path.join(r.choice(["."] + self.fi), stem + r.choice(["", ".inc", ".pp", ".pas"])),
                   kind_text())
        ref = stem + r.choice(["", "", ".inc", ".pp", ".pas"])
        if "." in os.path.basename(ref):
            self.write(os.path.join(r.choice(["."] + self.fi), ref), kind_text())
        elif r.random() < 0.1:
            # a name ending in a dot is looked for as written, then without the dot
            self.write(os.path.join(r.choice(["."] + self.fi), ref), kind_text())
            ref += "."
        if r.random() < 0.1:
            return "(*$I %s*)" % self.spell(ref)
        return "{$%s %s}" % (r.choice(["I", "INCLUDE", "i"]), self.spell(ref))

    def defines_text(self):
        r = self.r
        out = []
        for _ in range(r.randint(1, 3)):
            k = r.randrange(6)
            if k == 0:
                out.append("{$UNDEF %s}" % r.choice(["D1", "D2", "X1"]))
            elif k == 1:
                out.append("{$MACRO ON}{$DEFINE M1 := %d}" % r.randint(0, 5))
            elif k == 2 and self.depth < 2:
                # an include file naming another one, looked for beside itself first
                self.depth += 1
                out.append(self.new_inc(".", self.defines_text))
                self.depth -= 1
            else:
                out.append("{$DEFINE %s}" % r.choice(["D4", "X1", "X2", "D1"]))
        return "\n".join(out) + "\n"

    def uses_list(self, cands, file_dir, in_program):
        """The names of a uses clause (without `uses` and `;`), each candidate once at most."""
        r = self.r
        cands = list(cands)
        r.shuffle(cands)
        last = cands.pop()
        parts = []
        while cands:
            k = r.randrange(9)
            name = cands.pop()
            entry = self.spell(name)
            if in_program and self.mode != "TP" and r.random() < 0.3:  # TP mode has no `in`
                ext = r.choice([".pas", ".pp"])
                folder = r.choice(["lib", "lib", "u1", "."])
                if r.random() < 0.6:
                    self.write(os.path.join(folder, name.lower() + ext), self.unit_text(name, folder, False))
                entry += " in '%s'" % os.path.join(folder, name.lower() + ext).replace("./", "")
            if k <= 1:
                parts.append(entry + ", ")
            elif k == 2:
                alt = cands.pop() if cands else None
                parts.append("%s %s, %s{$ENDIF} " % (self.cond(), entry,
                             ("{$ELSE} %s, " % self.spell(alt)) if alt else ""))
            elif k == 3:
                parts.append("%s %s, {$ENDIF} " % (self.cond(), entry))
            elif k == 4:
                # nested comments: with nesting all of it is a comment, without it the name is read
                parts.append("{ { } %s, // }\n  " % entry)
            elif k == 5:
                parts.append(self.new_inc(file_dir, lambda e=entry: " %s, " % e) + " ")
            elif k == 6:
                parts.append("(* { *) %s, " % entry)
            elif k == 7 and self.mode != "MACPAS":  # MACPAS has no {$IFEND}
                alt = cands.pop() if cands else None
                parts.append("{$IF %s} %s, %s{$IFEND} " % ("defined(%s)" % r.choice(self.symbols),
                             entry, ("{$ELSEIF %s} %s, " % (r.choice(["V1 > 2", "defined(D1)", "1 = 1"]), self.spell(alt))) if alt else ""))
            else:
                # skipped text: comments and strings that hold directives
                parts.append("{$IFDEF NEVER} %s {$ENDIF} %s, " % (r.choice(
                    ["'{$ENDIF}'", "// {$ENDIF}\n", "{ {$ENDIF} }", "(* {$ENDIF} *)", "{$IFDEF FPC} x {$ENDIF}"]), entry))
        return "".join(parts) + self.spell(last)

    def header_directives(self, file_dir):
        r = self.r
        out = []
        mode = r.choice(MODES)
        self.mode = mode
        if mode:
            out.append("{$MODE %s}" % mode)
        if r.random() < 0.4:
            out.append("{$MODESWITCH %s}" % r.choice(MODESWITCHES))
        self.cur_ip = None
        if r.random() < 0.4:
            self.cur_ip = r.choice(self.ipdirs)
            base = r.choice([file_dir, "."])  # relative to the file or to the project folder
            rel = os.path.relpath(os.path.join(self.root, self.cur_ip), os.path.join(self.root, base))
            out.append("{$INCLUDEPATH %s}" % rel)
        if r.random() < 0.4:
            up = r.choice(self.updirs)
            base = r.choice([file_dir, file_dir, "."])  # sometimes written from the project folder
            rel = os.path.relpath(os.path.join(self.root, up), os.path.join(self.root, base))
            out.append("{$UNITPATH %s}" % rel)
        if r.random() < 0.4:
            out.append(self.new_inc(file_dir, self.defines_text))
        if r.random() < 0.3:
            out.append("%s {$DEFINE X1} {$ENDIF}" % self.cond())
        if r.random() < 0.2:
            out.append("{$IFDEF %s} {$DEFINE X2} {$ENDIF}" % r.choice(FEATURES))
        return "\n".join(out) + "\n"

    def tail(self):
        r = self.r
        # directives between `end.` and the next token are still read: tails start with a token
        return r.choice(["", "\n", "\nuses %snever;\n{$I %snothere}\n" % (PREFIX, PREFIX),
                         "\nx { unclosed\n", "\nimplementation uses %snever; end.\n" % PREFIX])

    def unit_text(self, name, file_dir, allow_cond=True):
        r = self.r
        idx = self.units.index(name)
        saved_ip, saved_mode = getattr(self, "cur_ip", None), getattr(self, "mode", None)
        later = self.units[idx + 1:]
        text = "unit %s;\n" % self.spell(name)
        text += self.header_directives(file_dir)
        text += "interface\n"
        if r.random() < 0.2:
            text += "{$IFDEF %s} {$DEFINE X2} {$ENDIF}\n" % r.choice(FEATURES)
        picked = r.sample(later, min(len(later), r.randint(0, 3)))
        half = len(picked) if self.interface_only else r.randint(0, len(picked))
        # implementation uses may also name earlier units (cycles through implementation)
        earlier = [u for u in self.units[:idx] if u not in picked]
        if not self.interface_only and earlier and r.random() < 0.3:
            picked.append(r.choice(earlier))
        if picked[:half]:
            text += "uses " + self.uses_list(picked[:half], file_dir, False) + ";\n"
        text += "implementation\n"
        if picked[half:]:
            text += "uses " + self.uses_list(picked[half:], file_dir, False) + ";\n"
        text += "end." + self.tail()
        self.cur_ip, self.mode = saved_ip, saved_mode
        return text

    def generate(self):
        r = self.r
        places = ["."] + self.fu + self.updirs + ["lib"]
        for name in self.units:
            chosen = r.sample(places, r.randint(0, 2))
            # one copy where the compiler finds it from any file, in any mode
            chosen.append(r.choice(["."] + self.fu))
            for place in chosen:
                ext = r.choice([".pas", ".pas", ".pp", ".pp", ".p"])
                if place == chosen[-1] and ext == ".p":
                    ext = ".pas"
                self.write(os.path.join(place, name.lower() + ext), self.unit_text(name, place))
        text = "program Prog;\n" + self.header_directives(".")
        picked = r.sample(self.units, r.randint(1, min(5, len(self.units))))
        text += "uses " + self.uses_list(picked, ".", True) + ";\n"
        text += "begin\nend." + self.tail()
        self.write("prog.pas", text)
        for d in self.fu + self.fi:
            os.makedirs(os.path.join(self.root, d), exist_ok=True)
        return self.fu, self.fi, self.defs


def fpc_files(proj, fpc_opts):
    """The units Free Pascal compiled and the include files it read, or an error line."""
    out = os.path.join(proj, "out")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    p = subprocess.run(["fpc", "-vut"] + fpc_opts + ["-FUout", "-FEout", "prog.pas"], cwd=proj,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
    with open(os.path.join(proj, "fpc.log"), "w") as f:
        f.write(p.stdout)
    errors = [l for l in p.stdout.splitlines() if re.search(r"(Fatal|Error):", l)]
    if errors or p.returncode != 0:
        return None, None, (errors or ["exit %d" % p.returncode])[0], {}
    main = os.path.realpath(os.path.join(proj, "prog.pas"))
    units, found = set(), set()
    loaded_from = {}  # unit -> (module, section) of its first load
    for line in p.stdout.splitlines():
        m = re.search(r"Load from (\S+) \((\w+)\) unit (\S+)", line)
        if m:
            loaded_from.setdefault(m.group(3).lower(), (m.group(1).lower(), m.group(2)))
    for line in p.stdout.splitlines():
        m = re.match(r"^Compiling (.*)$", line)
        if m:
            units.add(os.path.realpath(os.path.join(proj, m.group(1))))
        m = re.match(r"^Searching file (.*)\.\.\. found$", line)
        if m:
            found.add(os.path.realpath(os.path.join(proj, m.group(1))))
    units.discard(main)
    inside = proj.rstrip("/") + "/"
    incs = {f for f in found if f.startswith(inside) and not f.startswith(inside + "out/")
            and f not in units and f != main}
    return units, incs, None, loaded_from


def scan_files(proj, scan, fu, fi, defs, use_strace):
    """The units quillmont-scan read (its JSON) and the other files it opened (strace)."""
    settings = os.path.join(proj, "settings")
    os.makedirs(settings, exist_ok=True)
    with open(os.path.join(settings, "path.dat"), "w") as f:
        for d in fu + fi:
            f.write(os.path.join(proj, d) + "\n")
    open(os.path.join(settings, "sysunits.dat"), "w").close()
    with open(os.path.join(settings, "defines.dat"), "w") as f:
        for k, v in defs.items():
            f.write(k + ("" if v is None else "=" + v) + "\n")
    cmd = [scan, "--syntax", "pascal", "--format", "json", "-o", os.path.join(settings, "tree.json"),
           "--paths", os.path.join(settings, "path.dat"), "--sysunits", os.path.join(settings, "sysunits.dat"),
           "--defines", os.path.join(settings, "defines.dat"), os.path.join(proj, "prog.pas")]
    trace = os.path.join(settings, "strace.txt")
    if use_strace:
        cmd = ["strace", "-f", "-qq", "-e", "trace=openat", "-o", trace] + cmd
    p = subprocess.run(cmd, cwd=settings, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                       errors="replace", timeout=60)
    with open(os.path.join(settings, "scan.log"), "w") as f:
        f.write(p.stdout)
    units = set()
    try:
        with open(os.path.join(settings, "tree.json")) as f:
            tree = json.load(f)
    except (OSError, ValueError):
        tree = {"tree": []}
    stack = list(tree.get("tree", []))
    while stack:
        node = stack.pop()
        if node.get("file"):
            units.add(os.path.realpath(node["file"]))
        stack.extend(node.get("children", []))
    incs = None
    if use_strace:
        incs = set()
        inside = proj.rstrip("/") + "/"
        with open(trace) as f:
            for line in f:
                m = re.search(r'openat\([^,]*, "([^"]*)", ([^)]*)\) = \d', line)
                if m and "O_DIRECTORY" not in m.group(2):
                    path = os.path.realpath(m.group(1))
                    if path.startswith(inside) and not path.startswith(settings + "/"):
                        incs.add(path)
        incs -= units
        incs.discard(os.path.realpath(os.path.join(proj, "prog.pas")))
    return units, incs


def describe(kind, fpc_set, scan_set, proj):
    """One line per name the two sides read differently."""
    lines = []
    fpc_by, scan_by = {}, {}
    for f in fpc_set:
        fpc_by.setdefault(unit_key(f, kind), []).append(os.path.relpath(f, proj))
    for f in scan_set:
        scan_by.setdefault(unit_key(f, kind), []).append(os.path.relpath(f, proj))
    for key in sorted(set(fpc_by) | set(scan_by)):
        a, b = sorted(fpc_by.get(key, [])), sorted(scan_by.get(key, []))
        if a != b:
            lines.append("%s %s: fpc %s, scan %s" % (kind, key, ", ".join(a) or "-", ", ".join(b) or "-"))
    return lines


def has_dot_include(proj):
    for folder, dirs, files in os.walk(proj):
        dirs[:] = [d for d in dirs if d not in ("out", "settings")]
        for name in files:
            with open(os.path.join(folder, name), errors="replace") as f:
                if re.search(r"(\{\$|\(\*\$)(I|INCLUDE)\s+[^}*]*\.(\}|\*\))", f.read(), re.I):
                    return True
    return False


def unit_key(path, kind):
    base = os.path.basename(path).lower()
    if kind == "unit":
        return base.rsplit(".", 1)[0]
    m = re.match(r"^(%si\d+)" % PREFIX, base)
    return m.group(1) if m else base


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--scan", default="build/release/cli/quillmont-scan",
                    help="the program measured (default build/release/cli/quillmont-scan)")
    ap.add_argument("-n", type=int, default=200, help="number of projects (default 200)")
    ap.add_argument("--seed", type=int, default=1, help="the same seed makes the same projects")
    ap.add_argument("--work", default=None, help="work folder (default /tmp/qm-random-SEED)")
    ap.add_argument("--no-strace", action="store_true", help="compare units only")
    ap.add_argument("--interface-only", action="store_true",
                    help="units name others in their interface only (every unit is compiled whole when first named)")
    ap.add_argument("--keep-all", action="store_true", help="keep agreeing and dropped projects too")
    args = ap.parse_args()
    scan = os.path.realpath(args.scan)
    if not os.access(scan, os.X_OK):
        sys.exit("missing %s: build it first" % scan)
    if not shutil.which("fpc"):
        sys.exit("fpc missing: run scripts/install-deps.sh --compare")
    use_strace = not args.no_strace and shutil.which("strace") is not None
    work = os.path.realpath(args.work or "/tmp/qm-random-%d" % args.seed)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)

    agree = compared = 0
    dropped = {}
    kinds = {}
    for i in range(args.n):
        proj = os.path.join(work, "p%04d" % i)
        rng = random.Random("%d/%d" % (args.seed, i))
        gen = Gen(rng, proj)
        gen.interface_only = args.interface_only
        fu, fi, defs = gen.generate()
        fpc_opts = ["-Fu" + d for d in fu] + ["-Fi" + d for d in fi]
        fpc_opts += ["-d" + k + ("" if v is None else ":=" + v) for k, v in defs.items()]
        with open(os.path.join(proj, "command.txt"), "w") as f:
            f.write("fpc -vut %s -FUout -FEout prog.pas\n" % " ".join(fpc_opts))
        f_units, f_incs, err, loaded_from = fpc_files(proj, fpc_opts)
        if err is not None:
            reason = "can't find unit" if "Can't find unit" in err else re.sub(r"^.*?(Fatal|Error): ", "", err)
            reason = re.sub(r"\b%s[\w./]*" % PREFIX, "NAME", reason, flags=re.I)
            reason = re.sub(r"\b(prog\.pas|NAME) line \d+", "FILE", re.sub(r"\$(IF|ELSEIF) \d", r"$\1", reason))
            dropped[reason] = dropped.get(reason, 0) + 1
            if not args.keep_all:
                shutil.rmtree(proj)
            continue
        compared += 1
        s_units, s_incs = scan_files(proj, scan, fu, fi, defs, use_strace)
        diffs = describe("unit", f_units, s_units, proj)
        for n, d in enumerate(diffs):
            module, section = loaded_from.get(d.split(" ")[1].rstrip(":"), ("", ""))
            if section == "implementation" and module != "prog":
                diffs[n] += " [fpc loaded it first from %s's implementation uses]" % module
        if s_incs is not None:
            diffs += describe("include", f_incs, s_incs, proj)
        if not diffs:
            agree += 1
            if not args.keep_all:
                shutil.rmtree(proj)
            continue
        with open(os.path.join(proj, "differences.txt"), "w") as f:
            f.write("\n".join(diffs) + "\n")
        print("%s:" % os.path.relpath(proj, work))
        for d in diffs:
            print("  " + d)
        if any("implementation uses" in d for d in diffs):
            kind = "a unit fpc loaded first from an implementation uses clause"
        elif has_dot_include(proj):
            kind = "an include file named with a final dot ({$I name.})"
        else:
            kind = "other"
        kinds[kind] = kinds.get(kind, 0) + 1

    print()
    print("seed %d: %d projects, %d dropped, %d compared" % (args.seed, args.n, args.n - compared, compared))
    for reason, count in sorted(dropped.items(), key=lambda x: -x[1]):
        print("  dropped %d: %s" % (count, reason))
    if compared:
        print("agree: %d of %d (%.1f%%)%s" % (agree, compared, 100.0 * agree / compared,
              "" if use_strace else " (units only: no strace)"))
    for kind, count in sorted(kinds.items()):
        print("  disagree %d: %s" % (count, kind))
    print("disagreeing projects kept in %s" % work)
    return 0 if agree == compared else 1


if __name__ == "__main__":
    sys.exit(main())
