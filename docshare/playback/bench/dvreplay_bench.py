#!/usr/bin/env python3
"""Times dvreplay --no-paint over 10,000 and 100,000 recorded PDUs beside
dvpdu decoding the same PDUs, and compares dvreplay's peak memory for the
two lengths: a replay that keeps nothing per PDU stays within 10 %. Fails
when the memory grows more, or when dvreplay does not replay every PDU.

The stream repeats a session of one document (new document, three appended
pages, switch, page changes and viewing PDUs, rename, close) with its page
blocks in a folder, 10 ms apart, so the pump runs every 31 PDUs.

usage: dvreplay_bench.py DVREPLAY DVPDU   (a release build: scripts/bench; GNU time)
"""
import json
import os
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
import replay_fixture as fx  # noqa: E402


def cycle():
    pdus = [fx.new_document()] + [fx.append_page(n) for n in range(3)] + [fx.switch_document()]
    for n in (1, 2, 0, 2):
        pdus.append(fx.change_page(n))
        pdus.append(fx.pdu(5, Action=4, PageID=n, DocumentID=fx.DOC, Param=0) + struct.pack("<H", 0))
    return pdus + [fx.rename("Renamed"), fx.close_document()]


def pdu_only(b):
    """The PDU itself, without the header, title or entity behind it."""
    return b[:struct.unpack_from("<I", b, 4)[0]]


def run(cmd, keep_output):
    """Wall time, peak resident size (KiB) and standard output (when kept) of
    one run. The size comes from GNU time: a child forked from this script
    would count the script's own pages until it execs."""
    with tempfile.NamedTemporaryFile("r") as rss:
        start = time.perf_counter()
        out = subprocess.run(["/usr/bin/time", "-o", rss.name, "-f", "%M"] + cmd, check=True, text=True,
                             stdout=subprocess.PIPE if keep_output else subprocess.DEVNULL).stdout
        elapsed = time.perf_counter() - start
        return elapsed, int(rss.read().split()[-1]), out


def best(cmd, runs=3, check=None):
    results = [run(cmd, check is not None) for _ in range(runs)]
    if check:
        for r in results:
            check(r[2])
    return min(r[0] for r in results), max(r[1] for r in results)


def replayed_all(count):
    """A check that dvreplay's summary counts every PDU of the stream."""
    def check(out):
        summary = json.loads(out.splitlines()[-1]) if out.strip() else {}
        if summary.get("pdus") != count:
            sys.exit(f"dvreplay replayed {summary.get('pdus')} of {count} PDUs")
    return check


def main():
    dvreplay, dvpdu = sys.argv[1], sys.argv[2]
    one = cycle()
    rss = {}
    with tempfile.TemporaryDirectory() as work:
        blocks = os.path.join(work, "blocks")
        fx.write_blocks(blocks)
        for count in (10000, 100000):
            pdus = [one[i % len(one)] for i in range(count)]
            rec = os.path.join(work, f"{count}.rec")
            with open(rec, "wb") as f:
                f.write(fx.records((10 * i, fx.RECORDING, p) for i, p in enumerate(pdus)))
            raw = os.path.join(work, f"{count}.pdu")
            with open(raw, "wb") as f:
                f.write(b"".join(pdu_only(p) for p in pdus))
            t_replay, rss_replay = best([dvreplay, "--no-paint", "--summary", "--blocks", blocks, rec],
                                        check=replayed_all(count))
            t_decode, rss_decode = best([dvpdu, "decode", raw])
            t_count, _ = best([dvpdu, "count", raw])
            rss[count] = rss_replay
            print(f"{count:7d} PDUs: dvreplay {t_replay * 1000:8.1f} ms {count / t_replay:10,.0f} PDUs/s "
                  f"peak {rss_replay / 1024:6.1f} MiB | dvpdu decode {t_decode * 1000:8.1f} ms "
                  f"peak {rss_decode / 1024:6.1f} MiB | dvpdu count {t_count * 1000:7.1f} ms")
    growth = rss[100000] / rss[10000] - 1
    print(f"peak memory of dvreplay, 100,000 against 10,000 PDUs: {growth * 100:+.1f} %")
    return 0 if growth <= 0.10 else 1


if __name__ == "__main__":
    sys.exit(main())
