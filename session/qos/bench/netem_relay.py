#!/usr/bin/env python3
"""A UDP relay that stands in for netem where the kernel has no netem qdisc:
every datagram is delayed by DELAY ms and dropped with probability LOSS, in
each direction.

    netem_relay.py OUTER_ADDR:PORT INNER_ADDR:PORT INNER_PEER:PORT DELAY_MS LOSS

Datagrams arriving on OUTER go to INNER_PEER from INNER; datagrams arriving
on INNER go back to the last sender seen on OUTER.
"""
import heapq
import random
import select
import socket
import sys
import time


def addr(text):
    host, port = text.rsplit(":", 1)
    return host, int(port)


def main():
    outer_addr, inner_addr, inner_peer = addr(sys.argv[1]), addr(sys.argv[2]), addr(sys.argv[3])
    delay, loss = float(sys.argv[4]) / 1000.0, float(sys.argv[5])
    rng = random.Random(51)
    outer = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    outer.bind(outer_addr)
    inner = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    inner.bind(inner_addr)
    for s in (outer, inner):
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1 << 20)
    outer_peer = None
    queue = []  # (due, order, socket, bytes, destination)
    order = 0
    counts = {"in": 0, "dropped": 0}
    while True:
        timeout = max(0.0, queue[0][0] - time.monotonic()) if queue else 1.0
        ready, _, _ = select.select([outer, inner], [], [], timeout)
        now = time.monotonic()
        for s in ready:
            data, src = s.recvfrom(65536)
            counts["in"] += 1
            if s is outer:
                outer_peer = src
                out, dest = inner, inner_peer
            else:
                if outer_peer is None:
                    continue
                out, dest = outer, outer_peer
            if rng.random() < loss:
                counts["dropped"] += 1
                continue
            order += 1
            heapq.heappush(queue, (now + delay, order, out, data, dest))
        now = time.monotonic()
        while queue and queue[0][0] <= now:
            _, _, out, data, dest = heapq.heappop(queue)
            try:
                out.sendto(data, dest)
            except OSError:
                pass


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        pass
