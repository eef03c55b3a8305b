#!/bin/bash
# By-hand check of the QoS chain over a real emulated link: two network
# namespaces joined by veth, 40 ms delay and 2 % loss each way, the data
# direction rate-limited to C bytes per second. qos_netem_driver sends twice
# C through the manager and the reference filter for DURATION seconds; the
# receiver answers with loss requests and reports. Both veth ends are
# captured with tshark. Prints the settled bandwidth (the mean of the
# manager's bandwidth over the last third of the run) against C and the
# counts of loss requests and resends.
#
# Run as root:  session/qos/bench/netem_check.sh [path/to/qos_netem_driver]
# Settings:     C (bytes/s, default 100000), DURATION (s, default 60),
#               KEEP=1 keeps the captures and logs (their folder is printed).
set -euo pipefail

DRIVER=${1:-build/test/out/qos_netem_driver}
C=${C:-100000}
DURATION=${DURATION:-60}
[ -x "$DRIVER" ] || { echo "no driver at $DRIVER (build the qos_netem_driver target)" >&2; exit 2; }
[ "$(id -u)" = 0 ] || { echo "needs root (ip netns, tc)" >&2; exit 2; }
command -v tshark >/dev/null || { echo "needs tshark (apt-get install tshark)" >&2; exit 2; }
DRIVER=$(readlink -f "$DRIVER")

NS_S=qosnetem_s_$$
NS_R=qosnetem_r_$$
IP_S=10.251.51.1
IP_R=10.251.51.2
PORT=5004
OUT=$(mktemp -d /tmp/qos_netem.XXXXXX)
PIDS=()

cleanup() {
    for p in "${PIDS[@]:-}"; do
        [ -n "$p" ] && kill "$p" 2>/dev/null || true
    done
    ip netns del "$NS_S" 2>/dev/null || true
    ip netns del "$NS_R" 2>/dev/null || true
    if [ "${KEEP:-0}" = 1 ]; then echo "captures and logs kept in $OUT"; else rm -rf "$OUT"; fi
}
trap cleanup EXIT INT TERM

ip netns add "$NS_S"
ip netns add "$NS_R"
ip link add veth_qs netns "$NS_S" type veth peer name veth_qr netns "$NS_R"
ip -n "$NS_S" addr add "$IP_S/24" dev veth_qs
ip -n "$NS_R" addr add "$IP_R/24" dev veth_qr
for ns in "$NS_S" "$NS_R"; do ip -n "$ns" link set lo up; done
ip -n "$NS_S" link set veth_qs up
ip -n "$NS_R" link set veth_qr up

# Data direction: delay and loss, then the rate limit behind them; the
# feedback direction: delay and loss only. A kernel without the netem qdisc
# gets the same delay and loss from netem_relay.py inside the receiver's
# namespace (the receiver then talks to the relay over its loopback), with
# the rate limit left on the sender's veth.
RATE="$((C * 8))bit"
if ip netns exec "$NS_S" tc qdisc add dev veth_qs root handle 1: netem delay 40ms loss 2% 2>/dev/null; then
    MODE=netem
    ip netns exec "$NS_S" tc qdisc add dev veth_qs parent 1:1 handle 10: tbf rate "$RATE" burst 10kb latency 200ms
    ip netns exec "$NS_R" tc qdisc add dev veth_qr root netem delay 40ms loss 2%
    SEND_PEER="$IP_R:$PORT"
    RECV_LOCAL="$IP_R:$PORT"
    RECV_PEER="$IP_S:$PORT"
    CAP_R=veth_qr
else
    MODE=relay
    echo "no netem qdisc in this kernel: delay and loss from netem_relay.py, rate limit from tbf"
    ip netns exec "$NS_S" tc qdisc add dev veth_qs root tbf rate "$RATE" burst 10kb latency 200ms
    # The system's Python, not whichever one the caller's PATH finds first;
    # the driver starts only once the relay listens (a slow interpreter
    # start would lose the first datagrams to an ICMP refusal).
    ip netns exec "$NS_R" /usr/bin/python3 "$(dirname "$(readlink -f "$0")")/netem_relay.py" \
        "$IP_R:6000" 127.0.0.1:6001 "127.0.0.1:$PORT" 40 0.02 &
    PIDS+=($!)
    for _ in $(seq 100); do
        ip netns exec "$NS_R" ss -Hnul "sport = :6000" | grep -q . && break
        sleep 0.1
    done
    ip netns exec "$NS_R" ss -Hnul "sport = :6000" | grep -q . ||
        { echo "netem_relay.py did not start listening on $IP_R:6000" >&2; exit 1; }
    SEND_PEER="$IP_R:6000"
    RECV_LOCAL="127.0.0.1:$PORT"
    RECV_PEER=127.0.0.1:6001
    CAP_R=lo
fi
ip netns exec "$NS_S" tc qdisc show dev veth_qs
ip netns exec "$NS_R" tc qdisc show dev veth_qr

ip netns exec "$NS_S" tshark -q -i veth_qs -f udp -w "$OUT/send.pcap" 2>"$OUT/tshark_s.err" &
PIDS+=($!)
TSHARK_S=$!
ip netns exec "$NS_R" tshark -q -i "$CAP_R" -f udp -w "$OUT/recv.pcap" 2>"$OUT/tshark_r.err" &
PIDS+=($!)
TSHARK_R=$!
sleep 3

ip netns exec "$NS_R" "$DRIVER" recv "$RECV_LOCAL" "$RECV_PEER" "$((DURATION + 2))" >"$OUT/recv.txt" 2>&1 &
RECV=$!
PIDS+=($RECV)
sleep 0.5
ip netns exec "$NS_S" "$DRIVER" send "$IP_S:$PORT" "$SEND_PEER" "$DURATION" "$((2 * C))" >"$OUT/send.txt" 2>&1 || true
wait "$RECV" || true
sleep 1
kill -INT "$TSHARK_S" "$TSHARK_R" 2>/dev/null || true
sleep 2

LAYOUT=$("$DRIVER" layout)
echo "sender log (every 10 s):"
awk 'NR % 10 == 0' "$OUT/send.txt"
tail -1 "$OUT/send.txt"
tail -1 "$OUT/recv.txt"

count() {  # $1 capture, $2 label
    tshark -r "$1" -Y udp -T fields -e udp.payload 2>/dev/null |
        python3 -c '
import sys
lay = dict(kv.split("=") for kv in sys.argv[1].split())
off, first, bit = int(lay["flag_offset"]), int(lay["first_byte"]), int(lay["resend_bit"])
label = sys.argv[2]
data = resends = requests = reports = 0
for line in sys.stdin:
    payload = bytes.fromhex(line.strip().replace(":", ""))
    if payload[:1] == bytes([first]) and len(payload) > off:
        data += 1
        resends += bool(payload[off] & bit)
    elif payload[:2] == b"\xf1\x01":
        requests += 1
    elif payload[:1] == b"\xf2":
        reports += 1
print(f"tshark {label}: data blocks {data}, resends {resends}, loss requests {requests}, reports {reports}")
' "$LAYOUT" "$2"
}
count "$OUT/send.pcap" "at the sender's veth (data past the rate limit, feedback that arrived)"
count "$OUT/recv.pcap" "at the receiver (data that arrived, feedback it sent)"

BW=$(sed -n 's/^settled_bandwidth=\([0-9]*\).*/\1/p' "$OUT/send.txt")
[ -n "$BW" ] || { echo "the sender printed no settled bandwidth" >&2; exit 1; }
LO=$((C * 7 / 10))
HI=$((C * 13 / 10))
echo "C=$C B/s  settled bandwidth=$BW B/s ($(awk -v b="$BW" -v c="$C" 'BEGIN{printf "%.2f", b/c}') C)  band [$LO, $HI]"
if [ "$BW" -ge "$LO" ] && [ "$BW" -le "$HI" ]; then echo "PASS"; else echo "FAIL"; exit 1; fi
