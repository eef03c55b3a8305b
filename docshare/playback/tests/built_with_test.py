#!/usr/bin/env python3
"""Each OUTPUT of the build tree has each LIBRARY, which it opens by name at
run time and so never links, among its build inputs in Ninja's graph: an
output built on its own (cmake --build --target dvreplay) finds the library
beside it as it does in a full build. Without the drawing library dvreplay and
the module start all the same and draw texts in core fonts and slides without
pictures or gradients; without a helper module rvnplay plays a meeting
without its pictures, its documents or its sharing.

usage: built_with_test.py NINJA BUILD_DIR LIBRARY... -- OUTPUT... [+ LIBRARY... -- OUTPUT...]...
Each group after a lone "+" names other libraries for other outputs."""
import os
import subprocess
import sys


def inputs(exe, build, output):
    """Every input, direct or not, that ninja builds or reads for output."""
    out = subprocess.run([exe, "-C", build, "-t", "inputs", output], capture_output=True, text=True, timeout=60)
    if out.returncode != 0 or not out.stdout.strip():
        raise SystemExit("%s -t inputs %s: status %d\n%s" % (exe, output, out.returncode, out.stderr))
    return set(out.stdout.splitlines())


def groups(args, build):
    """(libraries, outputs) of each group, paths relative to build."""
    found, group = [], []
    for arg in args + ["+"]:
        if arg != "+":
            group.append(arg)
            continue
        if "--" not in group or group.index("--") == 0 or group[-1] == "--":
            raise SystemExit(__doc__)
        cut = group.index("--")
        found.append(([os.path.relpath(p, build) for p in group[:cut]],
                      [os.path.relpath(p, build) for p in group[cut + 1:]]))
        group = []
    return found


def main():
    if len(sys.argv) < 6:
        raise SystemExit(__doc__)
    exe, build = sys.argv[1:3]
    failed = 0
    for libraries, outputs in groups(sys.argv[3:], build):
        for output in outputs:
            have = inputs(exe, build, output)
            for library in libraries:
                if library in have:
                    print("ok %s builds %s" % (output, library))
                else:
                    print("FAIL %s is built without %s" % (output, library))
                    failed += 1
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
