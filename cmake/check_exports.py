#!/usr/bin/env python3
"""Checks a shared library from the outside: the names its dynamic symbol
table defines (nm -D --defined-only) are exactly the ones expected, given as
arguments or as the global names of a version script (--map).

    check_exports.py LIBRARY NAME...
    check_exports.py LIBRARY --map VERSION_SCRIPT
"""
import re
import subprocess
import sys


def defined_names(path):
    out = subprocess.run(["nm", "-D", "--defined-only", path], check=True,
                         capture_output=True, text=True).stdout
    return {line.split()[-1] for line in out.splitlines() if line.strip()}


def map_names(path):
    """The plain names of the global section of a version script."""
    text = re.sub(r"/\*.*?\*/", "", open(path, encoding="utf-8").read(), flags=re.S)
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
    return names


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    library = argv[1]
    expected = map_names(argv[3]) if argv[2] == "--map" else set(argv[2:])
    names = defined_names(library)
    failures = []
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
