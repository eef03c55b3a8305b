#!/usr/bin/env python3
"""Builds every server-to-client session PDU with Python's struct module, field
by field from the PDUs' offset tables (big-endian, one type byte first, strings
as a 16-bit length and the bytes), and checks that our decoders, driven through
the dump program, give the same fields.

    mm_pdu_struct.py DUMP_PROGRAM [CORPUS_DIR]   check (and that the seed corpus
                                                 holds exactly these vectors)
    mm_pdu_struct.py --write-corpus CORPUS_DIR   write the seeds of the decode
                                                 fuzz target
"""
import os
import struct
import subprocess
import sys


def s(data):
    """A string field: 16-bit length, then the bytes."""
    return struct.pack(">H", len(data)) + data


def x(data):
    return "x" + data.hex()


def vectors():
    """(name, bytes, expected fields) for every server-to-client type."""
    v = []

    def add(name, data, fields):
        v.append((name, data, {k: str(val) for k, val in fields.items()}))

    # 12 join response: code, session, user, session type, conference, port,
    # create sequence, server version (optional).
    body = struct.pack(">iIIBIHI", 0, 0x01020304, 0x0A0B0C0D, 16, 123456, 443, 77)
    join = dict(type=12, code=0, session=0x01020304, user=0x0A0B0C0D, stype=16, conf=123456, port=443,
                seq_create=77)
    add("12_join_rsp", b"\x0c" + body + struct.pack(">I", 0x00030005), dict(join, server_ver=0x00030005))
    body = struct.pack(">iIIBIHI", -5, 9, 10, 4, 11, 12, 13)
    add("12_join_rsp_old_server", b"\x0c" + body,
        dict(type=12, code=2**32 - 5, session=9, user=10, stype=4, conf=11, port=12, seq_create=13, server_ver=0))
    # 14 leave response: code, session, conference.
    add("14_leave_rsp", b"\x0e" + struct.pack(">iII", 10001, 0x11, 0x22),
        dict(type=14, code=10001, session=0x11, conf=0x22, reason=0))
    # 16 channel-join response: code, session, channel, user, conference.
    add("16_chan_join_rsp", b"\x10" + struct.pack(">iIIII", 0, 1, 2, 3, 4),
        dict(type=16, code=0, session=1, channel=2, user=3, conf=4))
    # 22 bind response: code, user, session, conference.
    add("22_bind_rsp", b"\x16" + struct.pack(">iIII", 0, 0xAABBCCDD, 5, 6),
        dict(type=22, code=0, user=0xAABBCCDD, session=5, conf=6))
    # 215 new bind response: the 22 fields, then the reserved record.
    add("215_bind_rsp_new",
        b"\xd7" + struct.pack(">iIII", 0, 7, 8, 9) + struct.pack(">II", 0x5, 0x77) + s(b"abc") + s(b""),
        dict(type=215, code=0, user=7, session=8, conf=9, reved1=5, reved2=0x77, rstr1=x(b"abc"), rstr2=x(b""),
             crc=1, newkey=1))
    # 23 channel change: session, conference, change type, count, records of
    # session, channel, owner, description, traffic type.
    recs = [(1, 2, 3, b"cam", 5), (4, 5, 6, b"", 7)]
    data = b"\x17" + struct.pack(">IIBI", 0x100, 0x200, 2, len(recs))
    fields = dict(type=23, session=0x100, conf=0x200, change=2, count=len(recs))
    for i, (se, ch, ow, desc, tr) in enumerate(recs):
        data += struct.pack(">III", se, ch, ow) + s(desc) + struct.pack(">B", tr)
        fields.update({f"ch{i}.session": se, f"ch{i}.channel": ch, f"ch{i}.owner": ow, f"ch{i}.desc": x(desc),
                       f"ch{i}.traffic": tr})
    add("23_channel_change", data, fields)
    add("23_channel_change_empty", b"\x17" + struct.pack(">IIBI", 1, 2, 3, 0),
        dict(type=23, session=1, conf=2, change=3, count=0))
    # 24 channel subscribe: session, channel, conference, in use.
    add("24_chan_subscribe", b"\x18" + struct.pack(">IIIi", 1, 2, 3, 1),
        dict(type=24, session=1, channel=2, conf=3, used=1))
    # 25 roster change: change type, session, conference, count, records of
    # node, ticket user, ticket site, user, name, role.
    recs = [(1, 2, 3, 4, b"Ann", 0x80000000), (5, 6, 7, 8, b"", 0x40000000)]
    data = b"\x19" + struct.pack(">BIII", 1, 0x300, 0x400, len(recs))
    fields = dict(type=25, change=1, session=0x300, conf=0x400, count=len(recs))
    for i, (node, tu, ts, user, name, role) in enumerate(recs):
        data += struct.pack(">IIII", node, tu, ts, user) + s(name) + struct.pack(">I", role)
        fields.update({f"ro{i}.node": node, f"ro{i}.tuser": tu, f"ro{i}.tsite": ts, f"ro{i}.user": user,
                       f"ro{i}.name": x(name), f"ro{i}.role": role})
    add("25_roster_change", data, fields)
    # 26 session status: session, conference, status.
    add("26_session_status", b"\x1a" + struct.pack(">IIB", 1, 2, 3), dict(type=26, session=1, conf=2, status=3))
    # 39 playback application data: session, data.
    add("39_app_data_rvn2", b"\x27" + struct.pack(">I", 0x39) + s(b"\x00\x01\x02\xff"),
        dict(type=39, session=0x39, data=x(b"\x00\x01\x02\xff"), data_len=4))
    # 51 and 76 application command: send type, peer, conference, record
    # flag, command, session.
    for t in (51, 76):
        add(f"{t}_app_command",
            struct.pack(">BBIIH", t, 3, 0x1111, 0x2222, 0x0101) + s(b"cmd") + struct.pack(">I", 0x3333),
            dict(type=t, send=3, peer=0x1111, conf=0x2222, record=0x0101, cmd=x(b"cmd"), cmd_len=3,
                 session=0x3333))
    # 68 performance report: delay, loss rate.
    add("68_perf_report", b"\x44" + struct.pack(">HH", 120, 35), dict(type=68, delay=120, loss=35))
    # 69 reject user: session, user, reason, extension flag and extension.
    head = struct.pack(">III", 1, 2, 3)
    base = dict(type=69, session=1, user=2, reason=3, ext_value=0, ext_string=x(b""))
    add("69_reject_user", b"\x45" + head + b"\x00", dict(base, ext_flag=0))
    add("69_reject_user_value", b"\x45" + head + b"\x01" + struct.pack(">I", 0xDEAD),
        dict(base, ext_flag=1, ext_value=0xDEAD))
    add("69_reject_user_string", b"\x45" + head + b"\x02" + s(b"abc"), dict(base, ext_flag=2, ext_string=x(b"abc")))
    # 70 receive status: flow type, conference, server, remote server, user,
    # TCP good/normal/bad, UDP good/normal/bad.
    add("70_recv_status", b"\x46" + struct.pack(">BIIIIHHHHHH", 8, 1, 2, 3, 4, 10, 11, 12, 13, 14, 15),
        dict(type=70, flow=8, conf=1, server=2, remote=3, user=4, tcp_good=10, tcp_normal=11, tcp_bad=12,
             udp_good=13, udp_normal=14, udp_bad=15))
    # 71 application data: send type, RR, id, flow type, priority, index,
    # record flag, sequence, time stamp, session, data.
    add("71_app_data_q4",
        b"\x47" + struct.pack(">BIIBBHHHII", 2, 0xAAAA, 0x77, 200, 3, 9, 0x0100, 500, 90000, 0x55) + s(b"rtp!"),
        dict(type=71, send=2, rr=0xAAAA, id=0x77, flow=200, prio=3, index=9, record=0x0100, seq=500, ts=90000,
             session=0x55, data=x(b"rtp!"), data_len=4))
    # 72 combined VoIP as the server delivers it: count (bit 7 the flag),
    # channel, mark, record flag, energy, custom data, sequence, time stamp,
    # the RR value, then each packet as a 4-byte length and its bytes.
    packets = [b"\x01\x02\x03", b"hello"]
    data = b"\x48" + struct.pack(">BIBHHHHI", len(packets), 0x0C0C, 1, 0x0100, 300, 7, 1234, 160000)
    data += struct.pack(">I", 0x52520000) + b"".join(struct.pack(">I", len(p)) + p for p in packets)
    add("72_voip_combined", data,
        dict(type=72, count=2, channel=0x0C0C, mark=1, record=0x0100, energy=300, custom=7, seq=1234, ts=160000,
             packets=",".join(x(p) for p in packets)))
    # 80 SVC engine data: sub type, record flag, source, channel, send type,
    # session; for sub type 1 the feed (sequence, time stamp, process flag)
    # and the flow type; the payload length and payload.
    payload = bytes(range(40))
    head = struct.pack(">BBHIIBI", 80, 1, 0x0002, 0x10, 0x20, 4, 0x30)
    add("80_svc_sub1", head + struct.pack(">HIBB", 300, 0x01020304, 7, 201) + s(payload),
        dict(type=80, sub=1, record=2, source=0x10, channel=0x20, send=4, session=0x30, seq=300, ts=0x01020304,
             pflag=7, flow=201, data_len=len(payload), data=x(payload)))
    head = struct.pack(">BBHIIBI", 80, 0, 0x0003, 0x11, 0x21, 5, 0x31)
    add("80_svc_sub0", head + s(b"p0"),
        dict(type=80, sub=0, record=3, source=0x11, channel=0x21, send=5, session=0x31, seq=0, ts=0, pflag=0,
             flow=200, data_len=2, data=x(b"p0")))
    # 81 encryption information: session, key version time, key version,
    # random number time, random number, IV time, IV.
    add("81_encrypt_info",
        b"\x51" + struct.pack(">IIHI", 0x81, 1000, 2, 2000) + s(b"R" * 16) + struct.pack(">I", 3000) + s(b"V" * 16),
        dict(type=81, session=0x81, kv_time=1000, kv=2, rn_time=2000, rn=x(b"R" * 16), iv_time=3000,
             iv=x(b"V" * 16)))
    add("81_encrypt_info_no_random", b"\x51" + struct.pack(">IIHI", 1, 2, 1, 3) + s(b"") + struct.pack(">I", 4) + s(b"iv"),
        dict(type=81, session=1, kv_time=2, kv=1, rn_time=3, rn=x(b""), iv_time=4, iv=x(b"iv")))
    # 201 room video: version, session, channel, send type, flow type, record
    # flag, sequence, time stamp, source, the process flag (version 1), the
    # payload length and payload.
    head = struct.pack(">BBIIBBHHII", 201, 1, 0x41, 0x42, 4, 201, 0x0001, 65535, 0xFFFFFFFF, 0x43)
    add("201_room_video_v1", head + b"\xc0" + s(b"nal"),
        dict(type=201, ver=1, session=0x41, channel=0x42, send=4, flow=201, record=1, seq=65535, ts=0xFFFFFFFF,
             source=0x43, pflag=192, data_len=3, data=x(b"nal")))
    head = struct.pack(">BBIIBBHHII", 201, 0, 0x51, 0x52, 1, 8, 0, 2, 3, 0x53)
    add("201_room_video_v0", head + s(b""),
        dict(type=201, ver=0, session=0x51, channel=0x52, send=1, flow=8, record=0, seq=2, ts=3, source=0x53,
             pflag=0, data_len=0, data=x(b"")))
    # 209 media streaming: sub type, flow type, record flag, session, source,
    # send id, send type, the feed, the payload length and payload.
    add("209_media_streaming",
        struct.pack(">BBBHIIIB", 209, 0, 201, 0x0100, 0x61, 0x62, 0x63, 4) + struct.pack(">HIB", 17, 3600, 1)
        + s(b"stream"),
        dict(type=209, sub=0, flow=201, record=0x0100, session=0x61, source=0x62, sendid=0x63, send=4, seq=17,
             ts=3600, pflag=1, data_len=6, data=x(b"stream")))
    # 211 QoS parameters: sub type, jitter, loss rate, last tick, hold tick, rate.
    add("211_qos_param", struct.pack(">BBIHIII", 211, 0, 40, 25, 1000, 200, 64000),
        dict(type=211, sub=0, jitter=40, loss=25, last=1000, hold=200, rate=64000))
    # 212 down-link report: sub type, jitter, RTT, loss, expected and detected
    # bandwidth; sub type 1 adds the adjust status and two reserved values.
    status = struct.pack(">IIIII", 1, 2, 3, 4, 5)
    base = dict(type=212, jitter=1, rtt=2, loss=3, expected=4, detected=5)
    add("212_downlink_sub0", b"\xd4\x00" + status, dict(base, sub=0, adjust=0, res1=0, res2=0))
    add("212_downlink_sub1", b"\xd4\x01" + status + struct.pack(">BII", 6, 7, 8),
        dict(base, sub=1, adjust=6, res1=7, res2=8))
    # 213 QoS container: sub type, application data type, content.
    add("213_qos_container", struct.pack(">BBI", 213, 0, 4) + s(b"\x02\x00\x00\x00\x00snap"),
        dict(type=213, sub=0, app=4, content=x(b"\x02\x00\x00\x00\x00snap")))
    return v


def corpus_files():
    """Seed name → contents: a byte that picks the block layout, then the PDU."""
    return {name: bytes([(i * 37) & 0xFF]) + data for i, (name, data, _) in enumerate(vectors())}


def parse(line):
    words = line.split()
    fields = dict(w.split("=", 1) for w in words[1:])
    return words[0], fields


def check(dump, corpus_dir):
    vs = vectors()
    lines = ["types"] + [data.hex() for _, data, _ in vs]
    out = subprocess.run([dump], input="\n".join(lines) + "\n", capture_output=True, text=True, check=True)
    answers = out.stdout.splitlines()
    failures = 0

    wanted = {int(t) for t in answers[0].split()}
    built = {data[0] for _, data, _ in vs}
    if wanted - built:
        print("no vector for server types:", sorted(wanted - built))
        failures += 1

    for (name, data, expected), answer in zip(vs, answers[1:]):
        rv, fields = parse(answer)
        if rv != "rv=0" or fields != expected:
            failures += 1
            print(f"{name}: {answer}")
            for k in sorted(set(fields) | set(expected)):
                if fields.get(k) != expected.get(k):
                    print(f"    {k}: ours {fields.get(k)} struct {expected.get(k)}")
        else:
            print(f"{name}: {len(data)} bytes, {len(fields)} fields agree")

    if corpus_dir:
        if read_folder(corpus_dir) != corpus_files():
            print("the seed corpus differs from these vectors; rewrite it with --write-corpus")
            failures += 1
    return 1 if failures else 0


def write_folder(folder, files):
    """Makes a folder hold exactly the given files (name -> contents)."""
    os.makedirs(folder, exist_ok=True)
    for f in os.listdir(folder):
        os.remove(os.path.join(folder, f))
    for name, contents in files.items():
        with open(os.path.join(folder, name), "wb") as h:
            h.write(contents)


def read_folder(folder):
    have = {}
    for f in os.listdir(folder):
        with open(os.path.join(folder, f), "rb") as h:
            have[f] = h.read()
    return have


def write_corpus(corpus_dir):
    write_folder(corpus_dir, corpus_files())
    return 0


def run(doc, check_fn, write_fn):
    """The command line both struct scripts share."""
    if len(sys.argv) == 3 and sys.argv[1] == "--write-corpus":
        sys.exit(write_fn(sys.argv[2]))
    if len(sys.argv) in (2, 3):
        sys.exit(check_fn(sys.argv[1], sys.argv[2] if len(sys.argv) == 3 else None))
    print(doc)
    sys.exit(2)


if __name__ == "__main__":
    run(__doc__, check, write_corpus)
