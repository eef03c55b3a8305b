#!/usr/bin/env python3
"""Builds the application PDUs (video, recording, audio) and the user
information records with Python's struct module, field by field from their
offset tables, and checks our library against them through the dump program:

- every builder case gives exactly these bytes and declares their length;
- each decoder (M the video creator's, C the exported video decoder, A the
  audio decoder) gives these fields for every vector of a type it knows, and a
  bare packet of type 0 for the others; a built PDU decoded again gives back
  the fields it was built from;
- each decoder knows exactly the types of its dispatch table.

    mm_app_pdu_struct.py DUMP_PROGRAM [CORPUS_ROOT]   check (and that the seed
                                                      corpora hold these vectors)
    mm_app_pdu_struct.py --write-corpus CORPUS_ROOT   write the fuzz seeds
"""
import os
import struct
import subprocess
import sys

from mm_pdu_struct import read_folder, run, write_folder

DECODERS = "MCA"


def be(fmt, *values):
    return struct.pack(">" + fmt, *values)


def le(fmt, *values):
    return struct.pack("<" + fmt, *values)


def s(data):
    """A string: 16-bit length, then the bytes."""
    return be("H", len(data)) + data


def x(data):
    return "x" + data.hex()


# Which types each decoder gives a class to.
M_TYPES = set(range(17, 38)) | set(range(41, 48)) | set(range(49, 56))
C_TYPES = set(range(17, 26)) | set(range(28, 35)) | set(range(49, 55))
A_TYPES = set(range(49, 55)) | set(range(151, 162)) | {163, 170, 171, 172, 174, 175, 176, 205, 206, 249, 253}
KNOWN = {"M": M_TYPES, "C": C_TYPES, "A": A_TYPES}


def fields(cls, type_, **kw):
    d = {"class": cls, "type": str(type_)}
    d.update({k.replace("__", "."): str(v) for k, v in kw.items()})
    return d


def session_ex(prefix, version, hybrid, model, macc, conf, voip):
    p = prefix + "."
    return {prefix: "1", p + "version": str(version), p + "hybrid": str(hybrid), p + "model": str(model),
            p + "macc": x(macc), p + "conf": x(conf), p + "voip": x(voip)}


def jitter_zero():
    return {k: "0" for k in ("sent", "lost", "avg_delay", "max_delay", "min_delay", "avg_jitter", "max_jitter",
                             "min_jitter", "avg_cpu", "max_cpu", "min_cpu", "n")}


def build_cases():
    """(name, bytes, decoded fields or None) of every builder case."""
    v = []

    def add(name, data, decoded=None):
        v.append((name, data, decoded))

    # Video control: type, sender, value, for the new MCS (or two fields).
    add("17_mode", be("BIIi", 17, 0x01020304, 5, 1), fields("mode", 17, sender=0x01020304, mode=5, newmcs=1))
    add("18_spv_sender", be("BIIi", 18, 11, 12, 0), fields("spv_sender", 18, sender=11, vsender=12, newmcs=0))
    add("19_congestion", be("BIIi", 19, 13, 3, 1), fields("congestion", 19, sender=13, level=3, newmcs=1))
    add("20_billing", be("BIi", 20, 14, 1), fields("billing", 20, sender=14, billing=1))
    add("21_subscribe", be("BIi", 21, 15, 0), fields("subscribe", 21, sender=15, subscribe=0))
    add("22_mode_req", be("BIIi", 22, 16, 0x11223344, 1), fields("mode_req", 22, sender=16, option=0x11223344,
                                                                  newmcs=1))
    # 23: sender, mode, SPV select id, control level, user id, two flags,
    # pause status, presence byte, then SYN_MPV, action, N and N ids.
    info = dict(sender=21, mode=2, spv=22, level=3, user=23)
    add("23_session_info", be("BIIIIIiiBB", 23, 21, 2, 22, 3, 23, 0, 0, 0, 0),
        fields("session_info", 23, spv_rcv=0, level_rcv=0, pause=0, sync=0, **info))
    add("23_session_info_sync", be("BIIIIIiiBB", 23, 21, 2, 22, 3, 23, 1, 1, 7, 1) + be("iiI", 1, 1, 2)
        + be("II", 31, 32),
        fields("session_info", 23, spv_rcv=1, level_rcv=1, pause=7, sync=1, syn=1, action=1, n=2, ids="31,32",
               **info))
    add("23_session_info_sync_off", be("BIIIIIiiBB", 23, 21, 2, 22, 3, 23, 0, 0, 0, 1) + be("iiI", 0, 0, 0),
        fields("session_info", 23, spv_rcv=0, level_rcv=0, pause=0, sync=1, syn=0, action=0, n=0, ids="", **info))
    # 24: sender big-endian, then little-endian index size (T + 10), event
    # type, T, table of contents, video mode.
    add("24_index", b"\x18" + be("I", 0x0A0B0C0D) + le("I", 13) + b"\x04" + le("I", 3) + b"abc" + b"\x09",
        fields("index", 24, sender=0x0A0B0C0D, size=13, event=4, toc_len=3, toc=x(b"abc"), vmode=9))
    add("25_broadcast", be("BII", 25, 41, 2) + be("Ii", 42, 1) + be("Ii", 43, 0),
        fields("broadcast", 25, sender=41, n=2, e0__sender=42, e0__status=1, e1__sender=43, e1__status=0))
    # 26: version, session type, conference, user, time stamp, sequence,
    # five reserved words.
    add("26_ping", be("BBB", 26, 0, 255) + be("IIII", 0, 77, 0, 0) + bytes(20),
        fields("ping", 26, version=0, stype=255, conf=0, user=77, ts=0, seq=0))
    add("26_ping_info", be("BBB", 26, 2, 3) + be("IIII", 4, 5, 6, 7) + bytes(20),
        fields("ping", 26, version=2, stype=3, conf=4, user=5, ts=6, seq=7))
    # 27: version, session type, conference, session, node, user, name,
    # eleven statistics, N.
    add("27_jitter", be("BBBIIII", 27, 0, 0xFF, 0x100, 0x200, 0, 0x300) + s(b"alice") + bytes(44) + be("I", 0),
        dict(fields("jitter", 27, version=0, stype=255, conf=0x100, session=0x200, node=0, user=0x300,
                    name=x(b"alice")), **jitter_zero()))
    add("28_pausing", be("BIIiI", 28, 51, 52, 1, 3) + b"xyz",
        fields("pausing", 28, sender=51, psender=52, pausing=1, len=3, data=x(b"xyz")))
    add("29_syn_mpv", be("BIiiI", 29, 61, 1, 0, 2) + be("II", 62, 63),
        fields("syn_mpv", 29, sender=61, sync=1, syn=1, action=0, n=2, ids="62,63"))
    add("30_request", be("BII", 30, 71, 8), fields("request", 30, sender=71, request=8))
    add("31_server_status", be("BII", 31, 0xDEAD, 3) + b"res",
        fields("server_status", 31, status=0xDEAD, len=3, reserv=x(b"res")))
    add("31_server_status_null", be("BII", 31, 5, 0), fields("server_status", 31, status=5, len=0, reserv=x(b"")))
    add("32_key_frame_lost", be("BBBI", 32, 2, 1, 0x01020304),
        fields("key_frame_lost", 32, traffic=2, flag=1, user=0x01020304))
    # 33: user, traffic, start sequence, unloaded and congested thresholds,
    # QoS level, IDR interval, scale layers, reserved.
    add("33_qos_param", be("BIBHHHHBBI", 33, 0x0A, 1, 0x1234, 0x2345, 0x3456, 0x4567, 5, 3, 0x99),
        fields("qos_param", 33, user=10, traffic=1, seq=0x1234, unload=0x2345, congested=0x3456, qos=0x4567, idr=5,
               layers=3))
    add("34_rvn_version", be("BII", 34, 81, 3), fields("rvn_version", 34, sender=81, version=3))
    add("35_sync_mpv_server", be("BIiiI", 35, 82, 1, 1, 1) + be("I", 83),
        fields("syn_mpv", 35, sender=82, sync=1, syn=1, action=1, n=1, ids="83"))
    add("36_mode_sync", be("BIII", 36, 84, 0x80000000, 2), fields("mode_sync", 36, sender=84, role=0x80000000, mode=2))
    add("37_client_info_ex", be("BIII", 37, 0x01020304, 0x05060708, 9),
        fields("client_info_ex", 37, client=0x01020304, client_parts="x01020304", required=0x05060708,
               required_parts="x05060708", profile=9))
    add("38_active_video_user", be("BIIiI", 38, 91, 92, 1, 93))
    add("41_life_time", be("BIII", 41, 94, 3600, 7), fields("life_time", 41, sender=94, time=3600, seq=7))
    add("42_sync_time", be("BIII", 42, 95, 96, 8), fields("sync_time", 42, sender=95, conf=96, seq=8))
    add("43_svc_rtcp", be("BII", 43, 97, 4) + b"\x80\xc8\x00\x06",
        fields("svc_rtcp", 43, sender=97, len=4, data=x(b"\x80\xc8\x00\x06")))
    add("44_subscribe_size", be("BIIIiIi", 44, 101, 102, 103, -1, 0x55, 1),
        fields("subscribe_size", 44, subscriber=101, source=102, channel=103, size=0xFFFFFFFF, fwd=1))
    add("45_subscription_report", be("BI", 45, 2) + be("BII", 3, 10, 0) + be("BII", 5, 20, 1) + be("I", 104),
        fields("subscription_report", 45, n=2, r0__mode=3, r0__num=10, r0__res=0, r1__mode=5, r1__num=20,
               r1__res=1, channel=104))
    add("46_mode_sync_new", be("BIIII", 46, 105, 1, 2, 3),
        fields("mode_sync_new", 46, sender=105, role=1, mode=2, profile=3))
    add("47_request_sub_mode", be("BII", 47, 7, 9), fields("request_sub_mode", 47, channel=7, source=9))
    add("48_downlink", be("BII", 48, 2, 3) + b"abc")
    add("67_special_mode", be("BIIiI", 67, 106, 4, 1, 0x77))
    # 69: sender, channel, n, n elements (mode, size), forward flag 0.
    add("69_mode_size", be("BIII", 69, 107, 108, 2) + be("iI", 1, 100) + be("iI", -2, 200) + be("i", 0))
    # 70: sender, information length with its added 0 byte, information,
    # reserved.
    add("70_client_info", be("BII", 70, 109, 4) + b"abc\x00" + be("I", 0x66))
    # 75: sender, event, node, channel, reserved 0, empty string.
    add("75_tracking", be("BIBIIIH", 75, 110, 2, 111, 112, 0, 0))

    # Recording: start (address with a 16-bit length, location with a
    # 32-bit one), stop, status report, status, information, pause, stopped
    # by the meeting controller.
    add("49_rvn_start", be("BIIH", 49, 121, 1000, 8) + b"10.0.0.1" + be("I", 4) + b"/rec" + b"\x01",
        fields("rvn_start", 49, sender=121, ts=1000, ip=x(b"10.0.0.1"), loc_len=4, loc=x(b"/rec"), flag=1))
    add("50_rvn_stop", be("BIII", 50, 122, 5, 0), fields("rvn_stop", 50, sender=122, reason=5, ts=0))
    add("51_rvn_status_report", be("BII", 51, 123, 6), fields("rvn_status_report", 51, sender=123, reason=6))
    add("52_rvn_status", be("BIBI", 52, 124, 2, 7), fields("rvn_status", 52, sender=124, status=2, reason=7))
    add("53_rvn_info", b"\x35" + be("IBI", 125, 3, 2000) + s(b"1.2.3.4") + s(b"loc") + s(b"p") + s(b"")
        + be("IIBI", 126, 127, 1, 9),
        fields("rvn_info", 53, sender=125, status=3, ts=2000, ip=x(b"1.2.3.4"), loc=x(b"loc"), primary=x(b"p"),
               backup=x(b""), dummy=126, presenter=127, flag=1, reason=9))
    add("54_rvn_pause", be("BIBI", 54, 128, 1, 10), fields("rvn_pause", 54, sender=128, pause=1, reason=10))
    add("55_rvn_stop_kdt", be("BII", 55, 129, 11), fields("rvn_stop_kdt", 55, sender=129, reason=11))

    # Audio floor PDUs.
    add("151_grab_mic", be("BI", 151, 7), fields("mic_user", 151, user=7))
    add("152_give_up_mic", be("BI", 152, 7), fields("mic_user", 152, user=7))
    add("153_request_mic", be("BI", 153, 8), fields("mic_user", 153, user=8))
    add("154_pass_mic", be("BBIII", 154, 3, 1, 2, 3), fields("mic_list", 154, n=3, users="1,2,3"))
    add("155_pass_back_mic", be("BBI", 155, 1, 4), fields("mic_list", 155, n=1, users="4"))
    add("156_new_speaker", be("BBB", 156, 2, 2) + be("IB", 5, 1) + be("IB", 6, 2),
        fields("new_speaker", 156, change=2, n=2, s0__user=5, s0__channel=1, s1__user=6, s1__channel=2))
    add("158_mute", be("BB", 158, 2) + be("IBB", 7, 1, 0) + be("IBB", 8, 0, 1) + be("I", 9),
        fields("mute", 158, n=2, m0__user=7, m0__mute=1, m0__self=0, m1__user=8, m1__mute=0, m1__self=1, sender=9))
    add("159_presenter", be("BIiI", 159, 10, 1, 11), fields("presenter", 159, user=10, presenter=1, sender=11))
    add("160_speaker", be("BB", 160, 2) + be("IBBB", 12, 1, 1, 0) + be("IBBB", 13, 2, 0, 1) + be("I", 14),
        fields("speaker", 160, n=2, s0__user=12, s0__channel=1, s0__speaker=1, s0__grab=0, s1__user=13,
               s1__channel=2, s1__speaker=0, s1__grab=1, sender=14))
    add("163_voip_version", be("BIIIIIII", 163, 15, 2, 7, 7, 7, 7, 7),
        fields("voip_version", 163, user=15, main=2, sub=7, res="7,7,7,7"))
    # 171, little-endian: sender 0, index size (10 + T + 9m), event, T, TOC,
    # m, m microphones.
    add("171_voip_index", b"\xab" + le("IIBI", 0, 22, 3, 3) + b"toc" + b"\x01" + le("IIB", 16, 17, 1),
        fields("voip_index", 171, sender=0, size=22, event=3, toc_len=3, toc=x(b"toc"), n=1, m0__user=16,
               m0__node=17, m0__mute=1))
    add("172_mic_status", be("BB", 172, 1) + be("IIB", 18, 19, 0) + be("I", 20),
        fields("mic_status", 172, n=1, m0__user=18, m0__node=19, m0__mute=0, sender=20))
    add("157_option", be("BB", 157, 2) + be("HHHH", 1, 2, 3, 4),
        fields("option", 157, n=2, o0__name=1, o0__value=2, o1__name=3, o1__value=4))
    add("161_option_v2", be("BB", 161, 1) + be("HH", 5, 6) + be("I", 21),
        fields("option_v2", 161, n=1, o0__name=5, o0__value=6, sender=21))
    add("170_session_info", be("BBB", 170, 1, 1) + be("HH", 7, 8) + be("IB", 22, 3) + be("IB", 23, 0),
        fields("audio_session", 170, o=1, s=1, o0__name=7, o0__value=8, s0__user=22, s0__channel=3, presenter=23,
               pause=0))

    # Audio user and server information: record blocks are a 16-bit flag and
    # the record; media block fields in the record's reverse order.
    server = be("HIII", 1, 1, 2, 3) + s(b"m") + s(b"cf") + s(b"v")
    server_fields = session_ex("session", 1, 2, 3, b"m", b"cf", b"v")
    add("174_media_srv", b"\xae" + server, dict(fields("media_srv", 174), **server_fields))
    add("174_media_srv_null", b"\xae\x00\x00", fields("media_srv", 174, session=0))
    core_a = s(b"bob") + be("IiH", 24, 1, 2)
    core_b = s(b"bob") + be("IHi", 24, 2, 1)
    media = be("HHHH", 1, 3, 2, 1)
    session = be("HIII", 1, 5, 6, 4) + s(b"a") + s(b"12")
    add("250_user_info", b"\xfa" + core_a + be("HH", 0, 0))
    add("247_user_info_role", b"\xf7" + core_a + be("HH", 0, 0) + be("I", 0x40000000))
    add("250_user_info_full", b"\xfa" + core_a + media + session)
    user_fields = fields("user_info_ex", 249, name=x(b"bob"), node=24, codec=2, present=1)
    add("249_user_info_ex_bare", b"\xf9" + core_b + be("HH", 0, 0), dict(user_fields, media="0", session="0"))
    add("246_user_info_ex_role", b"\xf6" + core_b + be("HH", 0, 0) + be("IIII", 5, 2, 0xA, 0xB))
    add("246_user_info_ex_role_null", be("BII", 246, 5, 0))
    add("249_user_info_ex", b"\xf9" + core_b + media + server,
        dict(user_fields, media="1", **{"media.id": "3", "media.stype": "2", "media.version": "1"}, **server_fields))
    # Breakout block as the user PDUs send it: session type, sub-conference
    # number, its text, two reserved words.
    add("248_user_info_bo_ex", b"\xf8" + core_b + be("HHI", 1, 2, 77) + s(b"sc") + be("II", 1, 2) + be("H", 0))
    add("245_user_info_bo_ex_role", b"\xf5" + core_b + be("HH", 0, 0) + be("II", 6, 6) + be("6I", 1, 2, 3, 4, 5, 6))

    # User information records: no type byte.
    add("user_info", be("H", 5) + b"alice" + be("IIiHHH", 1, 2, 1, 3, 4, 0x5678))
    add("user_info_ex", be("H", 5) + b"alice" + be("IIiHHH", 1, 2, 1, 3, 4, 0x5678) + be("I", 99))
    add("user_info_rvn", be("III", 2, 1, 3) + b"bob" + be("I", 3))
    add("user_message", be("H", 5) + b"carol" + be("IIiHHH", 5, 6, 0, 7, 8, 9))
    return v


def decode_vectors():
    """(name, bytes, fields) of every decodable PDU: the built ones and those
    only decoded here."""
    v = [(name, data, decoded) for name, data, decoded in build_cases() if decoded]
    v.append(("50_rvn_stop_old_form", be("BII", 50, 1, 2), fields("rvn_stop", 50, sender=1, reason=2, ts=0)))
    v.append(("45_subscription_report_empty", be("BII", 45, 0, 104),
              fields("subscription_report", 45, n=0, channel=104)))
    v.append(("175_play_tone", be("BIBI", 175, 0x31, 2, 3), fields("play_tone", 175, user=0x31, beep=2, command=3)))
    v.append(("176_call_info", be("BH", 176, 1) + s(b"mac") + s(b"conf") + s(b"sub") + s(b"voip"),
              fields("call_info", 176, codec=1, macc=x(b"mac"), conf=x(b"conf"), subconf=x(b"sub"),
                     voip=x(b"voip"))))
    v.append(("205_active_change", be("BH", 205, 2) + be("III", 1, 0x10, 100) + be("III", 2, 0x20, 200),
              fields("active_change", 205, n=2, c0__change=1, c0__user=0x10, c0__ts=100, c1__change=2,
                     c1__user=0x20, c1__ts=200)))
    v.append(("205_active_change_empty", be("BH", 205, 0), fields("active_change", 205, n=0)))
    v.append(("206_filter_primary", be("BIIiI", 206, 1, 2, 1, 3) + s(b"10.1.1.1"),
              fields("filter_primary", 206, dummy=1, count=2, glw=1, glw_id=3, ip=x(b"10.1.1.1"))))
    # 253: extended session block, result, breakout block as the result
    # sends it (text before number).
    v.append(("253_call_result", b"\xfd" + be("HIII", 1, 1, 2, 3) + s(b"m") + s(b"c") + s(b"v") + be("I", 0)
              + be("HH", 1, 4) + s(b"sub") + be("III", 9, 1, 2),
              dict(fields("call_result", 253, result=0, bo=1, bo__stype=4, bo__subconf=x(b"sub"), bo__subid=9,
                          bo__r1=1, bo__r2=2), **session_ex("session", 1, 2, 3, b"m", b"c", b"v"))))
    v.append(("253_call_result_bare", be("BHIH", 253, 0, 5, 0), fields("call_result", 253, session=0, result=5,
                                                                       bo=0)))
    return v


def corpus_files():
    """Seed name -> contents of both fuzz targets. Decode seeds: the decoder
    (0 M, 1 C, 2 A), a byte that picks the block layout, the PDU. Parts
    seeds: the codec (0 jitter information, 1 select-change list, 2 recording
    start, 3 recording information), then its input."""
    decode = {}
    for i, (name, data, _) in enumerate(decode_vectors()):
        for d, letter in enumerate(DECODERS):
            if data[0] in KNOWN[letter]:
                decode[f"{letter}_{name}"] = bytes([d, (i * 37) & 0xFF]) + data
    vectors = {name: data for name, data, _ in decode_vectors()}
    parts = {
        "jitter_info": b"\x00" + vectors["27_jitter"][1:],
        "jitter_info_params": b"\x00" + vectors["27_jitter"][1:-4] + be("I", 1) + b"param\x00\x00\x00" + be("I", 9),
        "select_change": b"\x01" + vectors["205_active_change"][1:],
        "rvn_start": b"\x02" + vectors["49_rvn_start"],
    }
    for n in (1023, 1024):
        parts[f"rvn_start_address_{n}"] = b"\x02" + be("BIIH", 49, 1, 2, n) + b"a" * n + be("I", 1) + b"l\x01"
        parts[f"rvn_start_location_{n}"] = b"\x02" + be("BIIH", 49, 1, 2, 1) + b"a" + be("I", n) + b"l" * n + b"\x01"
    parts["rvn_info"] = b"\x03" + vectors["53_rvn_info"]
    for n in (511, 512):
        parts[f"rvn_info_string_{n}"] = (b"\x03" + b"\x35" + be("IBI", 1, 2, 3) + s(b"i" * n) + s(b"") + s(b"")
                                         + s(b"") + be("IIBI", 4, 5, 6, 7))
    return {"MmAppPduDecode": decode, "MmAppPduParts": parts}


def parse(line):
    return dict(w.split("=", 1) for w in line.split())


class Dump:
    def __init__(self, program):
        self.program = program

    def ask(self, lines):
        out = subprocess.run([self.program], input="\n".join(lines) + "\n", capture_output=True, text=True,
                             check=True)
        return out.stdout.splitlines()


def check(program, corpus_root):
    dump = Dump(program)
    failures = 0

    # Dispatch: the types each decoder gives a class to.
    answers = dump.ask([f"types {d}" for d in DECODERS])
    for d, answer in zip(DECODERS, answers):
        got = {int(t) for t in answer.split()}
        if got != KNOWN[d]:
            failures += 1
            print(f"decoder {d}: classes for {sorted(got - KNOWN[d])} too many, {sorted(KNOWN[d] - got)} missing")
        else:
            print(f"decoder {d}: {len(got)} types as in its table")

    # Builders: bytes and declared length.
    built = {}
    lines = dump.ask(["build"])
    for line in lines[:lines.index("end")]:
        name, hex_, declared = line.split()
        built[name] = (bytes.fromhex(hex_), int(declared))
    for name, data, _ in build_cases():
        if name not in built:
            failures += 1
            print(f"{name}: no such builder case")
            continue
        ours, declared = built.pop(name)
        if ours != data or declared != len(data):
            failures += 1
            print(f"{name}: ours {ours.hex()} ({declared} declared), struct {data.hex()}")
        else:
            print(f"{name}: {len(data)} bytes agree")
    for name in built:
        failures += 1
        print(f"{name}: builder case without struct bytes")

    # Decoders: fields of every vector, a bare packet where the type is not known.
    requests, expected = [], []
    for name, data, want in decode_vectors():
        for d in DECODERS:
            requests.append(f"{d} {data.hex()}")
            expected.append((f"{d} {name}", want if data[0] in KNOWN[d] else {"class": "bare", "type": "0"}))
    for (label, want), answer in zip(expected, dump.ask(requests)):
        got = parse(answer)
        if got != want:
            failures += 1
            print(f"{label}: {answer}")
            for k in sorted(set(got) | set(want)):
                if got.get(k) != want.get(k):
                    print(f"    {k}: ours {got.get(k)} struct {want.get(k)}")
    print(f"{len(expected)} decodes compared")

    if corpus_root:
        for target, want in corpus_files().items():
            if read_folder(os.path.join(corpus_root, target)) != want:
                print(f"the seed corpus of {target} differs from these vectors; rewrite it with --write-corpus")
                failures += 1
    return 1 if failures else 0


def write_corpus(corpus_root):
    for target, files in corpus_files().items():
        write_folder(os.path.join(corpus_root, target), files)
    return 0


if __name__ == "__main__":
    run(__doc__, check, write_corpus)
