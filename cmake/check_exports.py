#!/usr/bin/env python3
"""Checks a shared library from the outside: the names its dynamic symbol
table defines (nm -D --defined-only) are exactly the ones expected, given as
arguments or as the global names of a version script (--map).

    check_exports.py LIBRARY NAME...
    check_exports.py LIBRARY --map VERSION_SCRIPT

A version script's extern "C++" block gives patterns of demangled names
(`*` any text); each must match at least one exported name.
"""
import fnmatch
import re
import subprocess
import sys


def defined_names(path):
    """The defined names, without the names of version nodes (absolute
    symbols, "A"), which name a version and export nothing."""
    out = subprocess.run(["nm", "-D", "--defined-only", path], check=True,
                         capture_output=True, text=True).stdout
    names = set()
    for line in out.splitlines():
        fields = line.split()
        if len(fields) >= 2 and fields[-2] != "A":
            names.add(fields[-1].split("@")[0])
    return names


def demangled(names):
    """Each name with its demangled form (c++filt), in the same order."""
    names = sorted(names)
    out = subprocess.run(["c++filt"], input="\n".join(names) + "\n", check=True,
                         capture_output=True, text=True).stdout.splitlines()
    return dict(zip(names, out))


def map_names(path):
    """The plain names of the global section of a version script, and the
    patterns of its extern "C++" block."""
    text = re.sub(r"/\*.*?\*/", "", open(path, encoding="utf-8").read(), flags=re.S)
    patterns = []
    for block in re.findall(r'extern\s+"C\+\+"\s*\{(.*?)\}\s*;', text, flags=re.S):
        patterns += [item.strip().strip('"') for item in block.split(";") if item.strip()]
    text = re.sub(r'extern\s+"C\+\+"\s*\{.*?\}\s*;', "", text, flags=re.S)
    match = re.search(r"global\s*:(.*?)(local\s*:|\})", text, flags=re.S)
    if not match:
        raise SystemExit("%s: no global section" % path)
    names = set()
    for item in match.group(1).split(";"):
        item = item.strip()
        if not item:
            continue
        if not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", item):
            raise SystemExit("%s: only plain names are checked, not %r" % (path, item))
        names.add(item)
    return names, patterns


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    library = argv[1]
    expected, patterns = map_names(argv[3]) if argv[2] == "--map" else (set(argv[2:]), [])
    names = defined_names(library)
    failures = []
    if patterns:
        plain = demangled(names - expected)
        for pattern in patterns:
            matched = {n for n, d in plain.items() if fnmatch.fnmatchcase(d, pattern)}
            if not matched:
                failures.append("missing: C++ names %s" % pattern)
            names -= matched
    if expected - names:
        failures.append("missing: %s" % " ".join(sorted(expected - names)))
    if names - expected:
        extra = sorted(names - expected)
        failures.append("unexpected (%d): %s" % (len(extra), " ".join(extra[:40])))
    for failure in failures:
        print("%s %s" % (library, failure))
    if failures:
        return 1
    print("ok: %s exports its %d names" % (library, len(names)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
