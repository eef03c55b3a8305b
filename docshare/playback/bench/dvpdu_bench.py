#!/usr/bin/env python3
"""Times dvpdu reading a file of 100,000 PDUs (the family's classes in turn,
made by the Python tables) beside cat reading the same file; prints PDUs per
second. The target is 100,000 PDUs/s.

usage: dvpdu_bench.py DVPDU [COUNT]   (a release build: scripts/bench)
"""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
import pdu_tables  # noqa: E402
import pdu_tables_test  # noqa: E402


def best_of(cmd, runs=5):
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best


def main():
    dvpdu = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
    cases = [c for c in pdu_tables_test.CASES if c.get("version", 7) > 4]
    one_round = [pdu_tables.encode([c]) for c in cases]
    data = b"".join(one_round[i % len(one_round)] for i in range(count))
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "pdus.bin")
        with open(path, "wb") as f:
            f.write(data)
        out = subprocess.run([dvpdu, "count", path], check=True, capture_output=True, text=True).stdout
        if int(out) != count:
            sys.exit(f"dvpdu read {out.strip()} of {count} PDUs")
        t_dvpdu = best_of([dvpdu, "count", path])
        t_decode = best_of([dvpdu, "decode", path], runs=3)
        t_cat = best_of(["cat", path])
    print(f"{count} PDUs, {len(data)} bytes")
    print(f"dvpdu count : {t_dvpdu * 1000:8.1f} ms  {count / t_dvpdu:12,.0f} PDUs/s")
    print(f"dvpdu decode: {t_decode * 1000:8.1f} ms  {count / t_decode:12,.0f} PDUs/s (with JSON)")
    print(f"cat         : {t_cat * 1000:8.1f} ms  {len(data) / t_cat / 1e6:12,.0f} MB/s")
    return 0 if count / t_dvpdu >= 100000 else 1


if __name__ == "__main__":
    sys.exit(main())
