#!/usr/bin/env python3
"""Checks libsoundcore.so from the outside: its dynamic symbol table holds the
named C entry points and the text formatter's members and nothing else, a
host that binds the exported formatter builds its lines, and a host loading
it with ctypes gets
the bounds-checked memory functions' results, zeroing and handler messages,
the engine entry points' answers, a play-speed object that it drives
through the interface's slots, the codec table with G.711 codec objects
that decode every code and encode as Python's audioop does and iSAC
objects that, without an iSAC library, refuse to start, and the
process's one device enumerator."""
import audioop
import ctypes
import mmap
import subprocess
import sys

EXPECTED = {
    "CreateAudioEngineInst", "CreateAudioEngineInstEx", "DeleteAudioEngineInst", "SetAudioEngineTraceLevel",
    "CreateISpeedMInst", "DeleteISpeedMInst",
    "CreateDeviceEnumerator", "DestroyDeviceEnumerator",
    "memcpy_s", "memset_s", "strnlen_s",
    "safe_lib_set_constraint_handler", "invoke_safe_lib_constraint_handler",
    "safe_lib_default_constraint_handler", "safe_lib_ignore_handler",
    "mem_prim_set", "mem_prim_set16", "mem_prim_set32",
    "mem_prim_move", "mem_prim_move8", "mem_prim_move16", "mem_prim_move32",
    "TrvAEGetSupportedCodecNum", "EnumerateTrvAECodec", "CreateTrvAECodecInstance", "DestroyTrvAECodecInstance",
    "CreateOpusCodec", "DestroyOpusCodec", "CreateISACCodec", "DestroyISACCodec",
    "CreateG711Codec", "DestroyG711Codec", "CreateG722Codec", "DestroyG722Codec",
    "CreateiLBCodec", "DestroyiLBCCodec",
    "ChangeFloat2Short", "ChangeShort2Float",
    "search", "linear2alaw", "alaw2linear", "linear2ulaw", "ulaw2linear", "alaw2ulaw", "ulaw2alaw",
    "g722_init_encoder", "g722_init_decoder",
}
# The text formatter of the codec trace, by its mangled names: constructor,
# destructors, reset, advance, every operator<<, vtable and type information.
FORMATTER = {
    "_ZN13CTextFormatorC1EPcj", "_ZN13CTextFormatorC2EPcj",
    "_ZN13CTextFormatorD0Ev", "_ZN13CTextFormatorD1Ev", "_ZN13CTextFormatorD2Ev",
    "_ZN13CTextFormator5resetEv", "_ZN13CTextFormator7advanceEPKc",
    "_ZN13CTextFormatorlsEPKc", "_ZN13CTextFormatorlsERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE",
    "_ZN13CTextFormatorlsEc", "_ZN13CTextFormatorlsEh", "_ZN13CTextFormatorlsEs", "_ZN13CTextFormatorlsEt",
    "_ZN13CTextFormatorlsEi", "_ZN13CTextFormatorlsEj", "_ZN13CTextFormatorlsEl", "_ZN13CTextFormatorlsEm",
    "_ZN13CTextFormatorlsEx", "_ZN13CTextFormatorlsEf", "_ZN13CTextFormatorlsEd",
    "_ZN13CTextFormatorlsEPKv", "_ZN13CTextFormatorlsENS_5OrdixE",
    "_ZTV13CTextFormator", "_ZTI13CTextFormator", "_ZTS13CTextFormator",
}
EXPECTED |= FORMATTER
RSIZE_MAX = 268435455

HANDLER = ctypes.CFUNCTYPE(None, ctypes.c_char_p, ctypes.c_void_p, ctypes.c_int32)


def check(failures, what, got, want):
    if got != want:
        failures.append("%s: got %r, want %r" % (what, got, want))


def check_exports(path):
    out = subprocess.run(["nm", "-D", "--defined-only", path], check=True,
                         capture_output=True, text=True).stdout
    names = {line.split()[-1] for line in out.splitlines() if line.strip()}
    failures = []
    if EXPECTED - names:
        failures.append("missing entry points: %s" % sorted(EXPECTED - names))
    if names - EXPECTED:
        failures.append("unexpected exports: %s" % sorted(names - EXPECTED)[:20])
    return failures


def bind(lib):
    lib.memcpy_s.argtypes = [ctypes.c_void_p, ctypes.c_uint32, ctypes.c_void_p, ctypes.c_uint32]
    lib.memcpy_s.restype = ctypes.c_int32
    lib.memset_s.argtypes = [ctypes.c_void_p, ctypes.c_uint32, ctypes.c_uint8]
    lib.memset_s.restype = ctypes.c_int32
    lib.strnlen_s.argtypes = [ctypes.c_char_p, ctypes.c_uint32]
    lib.strnlen_s.restype = ctypes.c_uint32
    lib.safe_lib_set_constraint_handler.argtypes = [ctypes.c_void_p]
    lib.safe_lib_set_constraint_handler.restype = ctypes.c_void_p
    lib.CreateAudioEngineInst.argtypes = [ctypes.POINTER(ctypes.c_void_p)]
    lib.CreateAudioEngineInst.restype = ctypes.c_int
    lib.DeleteAudioEngineInst.argtypes = [ctypes.c_void_p]
    lib.DeleteAudioEngineInst.restype = ctypes.c_int
    lib.SetAudioEngineTraceLevel.argtypes = [ctypes.c_int]
    lib.SetAudioEngineTraceLevel.restype = None
    lib.CreateISpeedMInst.argtypes = [ctypes.c_int]
    lib.CreateISpeedMInst.restype = ctypes.c_void_p
    lib.DeleteISpeedMInst.argtypes = [ctypes.c_void_p]
    lib.DeleteISpeedMInst.restype = ctypes.c_int


def check_formatter(lib):
    """The exported formatter over a host's buffer: appends chain, a hexadecimal
    flag lasts one integer, and the last 64 bytes stay zero."""
    failures = []
    obj = (ctypes.c_uint64 * 8)()
    size = 80
    buf = ctypes.create_string_buffer(b"\xaa" * size, size)

    def member(name, *argtypes, restype=ctypes.c_void_p):
        fn = getattr(lib, name)
        fn.argtypes = [ctypes.c_void_p] + list(argtypes)
        fn.restype = restype
        return fn

    construct = member("_ZN13CTextFormatorC1EPcj", ctypes.c_void_p, ctypes.c_uint, restype=None)
    text = member("_ZN13CTextFormatorlsEPKc", ctypes.c_char_p)
    number = member("_ZN13CTextFormatorlsEi", ctypes.c_int)
    ordix = member("_ZN13CTextFormatorlsENS_5OrdixE", ctypes.c_int)
    pointer = member("_ZN13CTextFormatorlsEPKv", ctypes.c_void_p)
    destroy = member("_ZN13CTextFormatorD1Ev", restype=None)

    construct(obj, buf, size)
    check(failures, "constructor zeroes the buffer", buf.raw, b"\0" * size)
    addr = ctypes.addressof(obj)
    check(failures, "appends chain", text(obj, b"abc"), addr)
    number(obj, -5)
    ordix(obj, 0)
    number(obj, 255)
    number(obj, 255)
    pointer(obj, 0x1F)
    text(obj, b"xyz")
    check(failures, "formatted line, cut 64 bytes before the end", buf.raw,
          b"abc-5ff2550x1fxy" + b"\0" * (size - 16))
    destroy(obj)
    check(failures, "destructor leaves the caller's buffer", buf.raw[:16], b"abc-5ff2550x1fxy")
    return failures


def check_memory_functions(lib):
    failures = []
    seen = []

    @HANDLER
    def recorder(msg, ptr, error):
        seen.append((msg.decode(), ptr, error))

    default = ctypes.cast(lib.safe_lib_default_constraint_handler, ctypes.c_void_p).value
    check(failures, "first handler replaced", lib.safe_lib_set_constraint_handler(
        ctypes.cast(recorder, ctypes.c_void_p)), default)

    src = ctypes.create_string_buffer(b"0123456789A", 11)
    dst = ctypes.create_string_buffer(b"\xaa" * 16, 16)

    def call(what, rv_want, msg_want, fn, *args, code=None):
        del seen[:]
        check(failures, what, fn(*args), rv_want)
        want = [(msg_want, None, rv_want if code is None else code)] if msg_want else []
        check(failures, what + " handler", seen[:], want)

    call("copy 10", 0, None, lib.memcpy_s, dst, 10, src, 10)
    check(failures, "copied bytes", dst.raw[:10], b"0123456789")
    call("copy 11 into 10", 403, "memcpy_s: smax exceeds dmax", lib.memcpy_s, dst, 10, src, 11)
    check(failures, "zeroed on 403", dst.raw[:16], b"\0" * 10 + b"\xaa" * 6)
    ctypes.memmove(dst, b"\xaa" * 16, 16)
    base = ctypes.addressof(dst)
    call("source inside the destination", 404, "memcpy_s: overlap undefined", lib.memcpy_s, base, 10, base + 2, 4)
    check(failures, "zeroed on 404", dst.raw[:10], b"\0" * 10)
    call("destination inside the source", 404, "memcpy_s: overlap undefined", lib.memcpy_s, base + 2, 8, base, 4)
    call("same area", 0, None, lib.memcpy_s, base, 10, base, 10)
    call("null destination", 400, "memcpy_s: dest is NULL", lib.memcpy_s, None, 10, src, 4)
    ctypes.memmove(dst, b"\xaa" * 16, 16)
    call("null source", 400, "memcpy_s: src is NULL", lib.memcpy_s, dst, 10, None, 4)
    check(failures, "zeroed on 400", dst.raw[:10], b"\0" * 10)
    call("zero dmax", 401, "memcpy_s: dmax is 0", lib.memcpy_s, dst, 0, src, 4)
    call("zero smax", 401, "memcpy_s: smax is 0", lib.memcpy_s, dst, 10, src, 0)
    call("dmax 2^28", 403, "memcpy_s: dmax exceeds max", lib.memcpy_s, dst, RSIZE_MAX + 1, src, 4)
    call("dmax negative as signed", 403, "memcpy_s: dmax exceeds max", lib.memcpy_s, dst, 0xFFFFFFFF, src, 4)
    call("memset 0", 401, "memset_s: len is 0", lib.memset_s, dst, 0, 7)
    call("memset null", 400, "memset_s: dest is null", lib.memset_s, None, 4, 7)
    call("memset 2^28", 403, "memset_s: len exceeds max", lib.memset_s, dst, RSIZE_MAX + 1, 0)
    call("memset 4", 0, None, lib.memset_s, dst, 4, 7)
    check(failures, "filled", dst.raw[:5], b"\x07\x07\x07\x07\0")

    # The largest size accepted, over a lazily mapped area.
    big = mmap.mmap(-1, RSIZE_MAX)
    big_addr = ctypes.addressof(ctypes.c_char.from_buffer(big))
    call("copy with the largest dmax", 0, None, lib.memcpy_s, big_addr, RSIZE_MAX, src, 4)
    check(failures, "copied into the large area", big[:4], b"0123")
    del big_addr
    big.close()

    check(failures, "strnlen_s abc 2", lib.strnlen_s(b"abc", 2), 2)
    check(failures, "strnlen_s abc 1024", lib.strnlen_s(b"abc", 1024), 3)
    check(failures, "strnlen_s null", lib.strnlen_s(None, 5), 0)
    call("strnlen_s dmax 0", 0, "strnlen_s: dmax is 0", lib.strnlen_s, b"abc", 0, code=401)

    check(failures, "handler restored to the default",
          lib.safe_lib_set_constraint_handler(None), ctypes.cast(recorder, ctypes.c_void_p).value)
    del seen[:]
    lib.memset_s(None, 4, 0)
    check(failures, "default handler is silent", seen, [])
    return failures


def check_engine_entry_points(lib):
    failures = []
    lib.CreateAudioEngineInstEx.argtypes = [ctypes.POINTER(ctypes.c_void_p), ctypes.c_int]
    lib.CreateAudioEngineInstEx.restype = ctypes.c_int
    for mode in (0, 1):
        engine = ctypes.c_void_p(None)
        check(failures, "CreateAudioEngineInstEx mode %d" % mode,
              lib.CreateAudioEngineInstEx(ctypes.byref(engine), mode), 0)
        check(failures, "engine of mode %d handed out" % mode, engine.value is not None, True)
        if engine.value:
            check(failures, "DeleteAudioEngineInst mode %d" % mode, lib.DeleteAudioEngineInst(engine), 0)
    engine = ctypes.c_void_p(0x1234)
    check(failures, "CreateAudioEngineInstEx unknown mode", lib.CreateAudioEngineInstEx(ctypes.byref(engine), 2), 10003)
    check(failures, "no engine for an unknown mode", engine.value, None)
    check(failures, "CreateAudioEngineInst(null)", lib.CreateAudioEngineInst(None), 10003)
    check(failures, "DeleteAudioEngineInst(null)", lib.DeleteAudioEngineInst(None), 0)
    lib.SetAudioEngineTraceLevel(-1)
    lib.SetAudioEngineTraceLevel(0)
    return failures


# Slots of the play-speed interface after the two destructor entries.
SPEED_PROCESS = 7
SPEED_GET_DATA = 8
SPEED_GET_OUT_BYTES = 10


def interface_slot(obj, slot, restype, *argtypes):
    vtable = ctypes.cast(obj, ctypes.POINTER(ctypes.POINTER(ctypes.c_void_p)))[0]
    return ctypes.CFUNCTYPE(restype, ctypes.c_void_p, *argtypes)(vtable[slot])


def check_play_speed(lib):
    failures = []
    check(failures, "CreateISpeedMInst(7999)", lib.CreateISpeedMInst(7999), None)
    check(failures, "DeleteISpeedMInst(null)", lib.DeleteISpeedMInst(None), 0)
    obj = lib.CreateISpeedMInst(16000)
    if not obj:
        return failures + ["CreateISpeedMInst(16000) gave null"]
    process = interface_slot(obj, SPEED_PROCESS, ctypes.c_int, ctypes.POINTER(ctypes.c_short), ctypes.c_int,
                         ctypes.c_float, ctypes.c_int)
    get_data = interface_slot(obj, SPEED_GET_DATA, ctypes.c_int, ctypes.POINTER(ctypes.c_short), ctypes.c_int)
    out_bytes = interface_slot(obj, SPEED_GET_OUT_BYTES, ctypes.c_int)
    samples = (ctypes.c_short * 160)(*range(1, 161))
    out = (ctypes.c_short * 160)()
    check(failures, "nothing readable when fresh", out_bytes(obj), 0)
    check(failures, "Process 160 at 1.0", process(obj, samples, 160, 1.0, 1), 1)
    check(failures, "Process with no samples", process(obj, samples, 0, 1.0, 1), 3)
    check(failures, "GetData 10 ms", get_data(obj, out, 10), 160)
    check(failures, "5 ms of silence, then the input", list(out), [0] * 80 + list(range(1, 81)))
    check(failures, "DeleteISpeedMInst", lib.DeleteISpeedMInst(obj), 0)
    return failures


# Slots of the device enumerator interface after the two destructor entries.
ENUM_GET_NUM_OF_SPEAKERS = 2
ENUM_REGISTER_NOTIFICATION = 9
ENUM_GET_OS_CAPABILITY = 12


def check_device_enumerator(lib):
    failures = []
    lib.CreateDeviceEnumerator.argtypes = [ctypes.POINTER(ctypes.c_void_p)]
    lib.CreateDeviceEnumerator.restype = None
    lib.DestroyDeviceEnumerator.argtypes = [ctypes.c_void_p]
    lib.DestroyDeviceEnumerator.restype = None
    first = ctypes.c_void_p()
    second = ctypes.c_void_p()
    lib.CreateDeviceEnumerator(ctypes.byref(first))
    lib.CreateDeviceEnumerator(ctypes.byref(second))
    if not first.value:
        return ["CreateDeviceEnumerator gave null"]
    check(failures, "one enumerator per process", second.value, first.value)
    register = interface_slot(first, ENUM_REGISTER_NOTIFICATION, ctypes.c_int, ctypes.c_void_p)
    check(failures, "RegisterNotification(null)", register(first, None), -1)
    cap = (ctypes.c_int32 * 2)(7, 7)
    interface_slot(first, ENUM_GET_OS_CAPABILITY, None, ctypes.c_void_p)(first, cap)
    check(failures, "GetOSCapability", list(cap), [1, 1])
    speakers = interface_slot(first, ENUM_GET_NUM_OF_SPEAKERS, ctypes.c_int)(first)
    if speakers < 0 or speakers > 17:
        failures.append("GetNumOfSpeakers: %d" % speakers)
    lib.DestroyDeviceEnumerator(first)
    return failures


class CodecInst(ctypes.Structure):
    _fields_ = [("pltype", ctypes.c_int32), ("codecName", ctypes.c_char * 32), ("plfreq", ctypes.c_int32),
                ("pacsize", ctypes.c_int32), ("channels", ctypes.c_int32), ("rate", ctypes.c_int32),
                ("codecIndex", ctypes.c_int32)]


class EncodePara(ctypes.Structure):
    _fields_ = [("ulInputChannelNumber", ctypes.c_uint32), ("ulInputBitsPerSample", ctypes.c_uint32),
                ("ulInputSampleRate", ctypes.c_uint32), ("ulmaxInternalSampleRate", ctypes.c_uint32),
                ("ulEncodeBitrate", ctypes.c_uint32), ("ulEncodeComplex", ctypes.c_uint32),
                ("ulEncodeFrameInterval", ctypes.c_uint32), ("ulMaxLostRate", ctypes.c_uint32),
                ("bVadEnabled", ctypes.c_bool), ("ulVadLevel", ctypes.c_uint32), ("bFECEnabled", ctypes.c_bool),
                ("opusMode", ctypes.c_int32), ("opusBandwidthMode", ctypes.c_int32), ("nOpusUseVBR", ctypes.c_int32)]


class DecodePara(ctypes.Structure):
    _fields_ = [("ulOutputChannelNumber", ctypes.c_uint32), ("ulOutputBitsPerSample", ctypes.c_uint32),
                ("ulOutputSampleRate", ctypes.c_uint32)]


# Slots of the codec interface.
CODEC_INIT_ENCODE = 0
CODEC_INIT_DECODE = 1
CODEC_ENCODE = 3
CODEC_DECODE = 4
CODEC_FAIL = -0x80000000
U32P = ctypes.POINTER(ctypes.c_uint32)


def codec_slot(obj, slot, *argtypes):
    vtable = ctypes.cast(obj, ctypes.POINTER(ctypes.POINTER(ctypes.c_void_p)))[0]
    return ctypes.CFUNCTYPE(ctypes.c_int32, ctypes.c_void_p, *argtypes)(vtable[slot])


def check_codecs(lib):
    failures = []
    lib.TrvAEGetSupportedCodecNum.argtypes = [U32P]
    lib.EnumerateTrvAECodec.argtypes = [ctypes.POINTER(CodecInst), ctypes.c_uint32]
    lib.CreateTrvAECodecInstance.argtypes = [ctypes.POINTER(ctypes.c_void_p), ctypes.POINTER(CodecInst)]
    lib.DestroyTrvAECodecInstance.argtypes = [ctypes.c_void_p]
    lib.ChangeFloat2Short.argtypes = [ctypes.POINTER(ctypes.c_float), ctypes.POINTER(ctypes.c_short), ctypes.c_int]
    lib.ChangeFloat2Short.restype = ctypes.c_bool
    for fn in ("TrvAEGetSupportedCodecNum", "EnumerateTrvAECodec", "CreateTrvAECodecInstance",
               "DestroyTrvAECodecInstance"):
        getattr(lib, fn).restype = ctypes.c_int32

    num = ctypes.c_uint32(0)
    check(failures, "TrvAEGetSupportedCodecNum", (lib.TrvAEGetSupportedCodecNum(ctypes.byref(num)), num.value), (0, 11))
    inst = CodecInst()
    check(failures, "row 10", lib.EnumerateTrvAECodec(ctypes.byref(inst), 10), 0)
    check(failures, "row 10 fields", (inst.pltype, inst.codecName, inst.plfreq, inst.pacsize, inst.rate, inst.codecIndex),
          (9, b"TRVAE_G722", 16000, 320, 64000, 10))
    check(failures, "row 11", lib.EnumerateTrvAECodec(ctypes.byref(inst), 11), -1)
    check(failures, "row 11 fields", (inst.pltype, inst.codecName, inst.codecIndex), (-1, b"", 10))

    # No iSAC library is installed here: the iSAC rows make adapters without
    # an iSAC instance, and both of their initialisations refuse.
    for row in (4, 5):
        lib.EnumerateTrvAECodec(ctypes.byref(inst), row)
        obj = ctypes.c_void_p(None)
        check(failures, "iSAC row %d" % row, lib.CreateTrvAECodecInstance(ctypes.byref(obj), ctypes.byref(inst)), 0)
        if not obj.value:
            failures.append("iSAC row %d made no codec" % row)
            continue
        para = EncodePara(1, 16, 16000, 16000 if row == 4 else 32000, 32000, 0, 30, 0, False, 0, False, 0, 0, 0)
        check(failures, "iSAC row %d InitializeEncode" % row,
              codec_slot(obj, CODEC_INIT_ENCODE, EncodePara)(obj, para), CODEC_FAIL)
        check(failures, "iSAC row %d InitializeDecode" % row,
              codec_slot(obj, CODEC_INIT_DECODE, DecodePara)(obj, DecodePara(1, 16, 16000)), CODEC_FAIL)
        check(failures, "destroy iSAC row %d" % row, lib.DestroyTrvAECodecInstance(obj), 0)

    codes = bytes(range(256))
    ramp = [i * 200 for i in range(160)]
    for row, decode_ref, encode_ref in ((0, audioop.ulaw2lin, audioop.lin2ulaw), (1, audioop.alaw2lin, audioop.lin2alaw)):
        lib.EnumerateTrvAECodec(ctypes.byref(inst), row)
        obj = ctypes.c_void_p(None)
        check(failures, "create row %d" % row, lib.CreateTrvAECodecInstance(ctypes.byref(obj), ctypes.byref(inst)), 0)
        if not obj.value:
            failures.append("row %d made no codec" % row)
            continue
        init_decode = codec_slot(obj, CODEC_INIT_DECODE, DecodePara)
        decode = codec_slot(obj, CODEC_DECODE, ctypes.c_char_p, ctypes.c_uint32, ctypes.c_void_p, ctypes.c_uint32,
                            U32P, U32P, ctypes.c_bool, ctypes.c_void_p, ctypes.c_uint32)
        init_encode = codec_slot(obj, CODEC_INIT_ENCODE, EncodePara)
        encode = codec_slot(obj, CODEC_ENCODE, ctypes.c_void_p, ctypes.c_uint32, ctypes.c_void_p, ctypes.c_uint32,
                            U32P, ctypes.POINTER(ctypes.c_int32))
        check(failures, "InitializeDecode", init_decode(obj, DecodePara(1, 16, 8000)), 0)
        out = ctypes.create_string_buffer(12000)
        length, rate = ctypes.c_uint32(0), ctypes.c_uint32(0)
        check(failures, "decode 256 codes", decode(obj, codes, 256, out, 12000, ctypes.byref(length), ctypes.byref(rate),
                                                   False, None, 0), 0)
        check(failures, "decoded as audioop row %d" % row, (out.raw[:length.value], rate.value),
              (decode_ref(codes, 2), 8000))

        para = EncodePara(1, 16, 8000, 8000, 64000, 2, 20, 20, False, 2, True, 2001, 1103, 1)
        check(failures, "InitializeEncode", init_encode(obj, para), 0)
        pcm = (ctypes.c_int16 * 160)(*ramp)
        payload = ctypes.create_string_buffer(240)
        kind = ctypes.c_int32(-1)
        check(failures, "encode 20 ms", encode(obj, pcm, 320, payload, 240, ctypes.byref(length), ctypes.byref(kind)), 0)
        check(failures, "encoded as audioop row %d" % row, (payload.raw[:length.value], kind.value),
              (encode_ref(bytes(pcm), 2), 0))
        check(failures, "destroy row %d" % row, lib.DestroyTrvAECodecInstance(obj), 0)

    floats = (ctypes.c_float * 3)(40000.0, -40000.0, -1.9)
    shorts = (ctypes.c_short * 3)()
    check(failures, "ChangeFloat2Short", (lib.ChangeFloat2Short(floats, shorts, 3), list(shorts)),
          (True, [32767, -32768, -1]))
    return failures


def main(path):
    failures = check_exports(path)
    lib = ctypes.CDLL(path)
    bind(lib)
    failures += check_formatter(lib)
    failures += check_memory_functions(lib)
    failures += check_engine_entry_points(lib)
    failures += check_play_speed(lib)
    failures += check_device_enumerator(lib)
    failures += check_codecs(lib)
    for f in failures:
        print(f)
    if failures:
        return 1
    print("ok: %d exports" % len(EXPECTED))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
