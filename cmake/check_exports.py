#!/usr/bin/env python3
"""Checks a shared library from the outside: the names its dynamic symbol
table defines (nm -D --defined-only) are exactly the ones expected, given as
arguments or as the global names of a version script (--map).

    check_exports.py LIBRARY NAME...
    check_exports.py LIBRARY --map VERSION_SCRIPT

A version script's extern "C++" block gives demangled names, quoted ones
exactly as they stand, unquoted ones as patterns (`*` any text), as the
linker reads them. Every name and pattern of the global section must match
at least one exported name, so a line the linker quietly ignores (a typo, a
function that no longer exists, a symbol left hidden) fails the check.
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
    entries of its extern "C++" block as (text, quoted)."""
    text = re.sub(r"/\*.*?\*/", "", open(path, encoding="utf-8").read(), flags=re.S)
    patterns = []
    for block in re.findall(r'extern\s+"C\+\+"\s*\{(.*?)\}\s*;', text, flags=re.S):
        for item in block.split(";"):
            item = item.strip()
            if item:
                quoted = len(item) > 1 and item[0] == item[-1] == '"'
                patterns.append((item[1:-1] if quoted else item, quoted))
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
    exported = len(names)
    failures = []
    if patterns:
        plain = demangled(names - expected)
        for pattern, quoted in patterns:
            matched = {n for n, d in plain.items()
                       if (d == pattern if quoted else fnmatch.fnmatchcase(d, pattern))}
            if not matched:
                failures.append("missing: C++ name%s %s" % ("" if quoted else "s", pattern))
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
    print("ok: %s exports its %d names" % (library, exported))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
