#!/usr/bin/env python3
"""Checks libmvxclient.so from the outside: its dynamic symbol table holds the
entry points under their plain names and little else, and a host loading it
with ctypes sees MvxInit/MvxUninit count."""
import ctypes
import subprocess
import sys

EXPECTED_C = {
    "MvxInit", "MvxUninit", "MvxSetExternalTraceSink", "MvxCreateEngine",
    "MvxCreateTrancoderEngine", "MvxCreateVideoCapEngine", "MvxCreateEnumVideoCapDevice",
    "MvxCreateVideoRenderer", "MvxCreateWindowLessVideoRenderer",
    "MvxCreateVideoCapDevicesNotifier", "MvxCreatePerformanceAuditor",
    "MvxCreateStaticPerformanceController", "MvxCreateVideoProcessing",
}
# Exported as functions of the namespace mvx (and the controller factory of
# the encode controller under its C name).
OPTIONAL = {"CreateEncodeController"}
CXX_PREFIX = "_ZN3mvx"
MVX_E_FAIL = 0x80000001


def main(path):
    out = subprocess.run(["nm", "-D", "--defined-only", path], check=True,
                         capture_output=True, text=True).stdout
    names = {line.split()[-1] for line in out.splitlines() if line.strip()}
    missing = EXPECTED_C - names
    if missing:
        print("missing entry points:", sorted(missing))
        return 1
    extra = {n for n in names - EXPECTED_C - OPTIONAL if not n.startswith(CXX_PREFIX)}
    if extra:
        print("unexpected exports:", sorted(extra))
        return 1
    cxx = sorted(n for n in names if n.startswith(CXX_PREFIX))
    for wanted in ("MvxInitThreadContext", "MvxUninitThreadContext"):
        if not any(wanted in n for n in cxx):
            print("missing mvx::" + wanted)
            return 1

    lib = ctypes.CDLL(path)
    lib.MvxInit.argtypes = [ctypes.c_uint32]
    lib.MvxInit.restype = ctypes.c_uint32
    lib.MvxUninit.restype = ctypes.c_uint32
    results = [lib.MvxUninit(), lib.MvxInit(0), lib.MvxInit(7), lib.MvxUninit(), lib.MvxUninit(),
               lib.MvxUninit()]
    if results != [MVX_E_FAIL, 0, 0, 0, 0, MVX_E_FAIL]:
        print("init/uninit counting:", [hex(r) for r in results])
        return 1
    print("ok:", len(names), "exports")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
