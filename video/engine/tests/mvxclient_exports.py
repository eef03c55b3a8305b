#!/usr/bin/env python3
"""Checks libmvxclient.so as a host loads it: ctypes finds the entry points
under their plain names (exports.mvxclient compares the whole dynamic symbol
table with the version script) and sees MvxInit/MvxUninit count."""
import ctypes
import sys

ENTRY_POINTS = (
    "MvxInit", "MvxUninit", "MvxSetExternalTraceSink", "MvxCreateEngine",
    "MvxCreateTrancoderEngine", "MvxCreateVideoCapEngine", "MvxCreateEnumVideoCapDevice",
    "MvxCreateVideoRenderer", "MvxCreateWindowLessVideoRenderer",
    "MvxCreateVideoCapDevicesNotifier", "MvxCreatePerformanceAuditor",
    "MvxCreateStaticPerformanceController", "MvxCreateVideoProcessing",
)
MVX_E_FAIL = 0x80000001


def main(path):
    lib = ctypes.CDLL(path)
    missing = [name for name in ENTRY_POINTS if not hasattr(lib, name)]
    if missing:
        print("entry points not found:", missing)
        return 1
    lib.MvxInit.argtypes = [ctypes.c_uint32]
    lib.MvxInit.restype = ctypes.c_uint32
    lib.MvxUninit.restype = ctypes.c_uint32
    results = [lib.MvxUninit(), lib.MvxInit(0), lib.MvxInit(7), lib.MvxUninit(), lib.MvxUninit(),
               lib.MvxUninit()]
    if results != [MVX_E_FAIL, 0, 0, 0, 0, MVX_E_FAIL]:
        print("init/uninit counting:", [hex(r) for r in results])
        return 1
    print("ok: %d entry points" % len(ENTRY_POINTS))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
