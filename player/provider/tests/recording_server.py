"""Fake recording server: the play protocol behind the fake MCS.

Loaded by session/client/tests/mcs_peer.py with "--app" (the MCS answers
the playback join and the bind; the fake KDT answers the ticket request).
It takes the play commands (session PDU 51, big-endian) that carry the
provider's play PDUs (little-endian), and answers on the bound data
connection with application data PDUs (39) holding the play responses,
built here with struct from the files of a saved-recording container.

Prints "play HEX" for every play PDU it receives, "served NUM" when a
raw-data request was sent whole, "stalled NUM" when it stopped one,
"init-done NUM" after the init data. Commands (lines of the MCS command
file, after "rec"):
  "rec load PATH"           serve the files of the container at PATH
  "rec addraw TYPE ID SIZE" add a raw-data file of SIZE bytes (header and
                            a counting pattern) to the file list
  "rec stall"               the next raw-data request gets its first piece
                            only; nothing more of it is ever sent
  "rec hold" / "rec release" / "rec forget"
                            keep init and raw-data requests queued / serve
                            them / drop them
  "rec play HEX"            send the bytes as one play response
"""
import queue
import struct
import threading
import time

PIECE = 60000  # data bytes of one response; the PDU holds 65535 at most

peer = None
files = []  # dicts: type, ftype, id, data, name
lock = threading.Lock()
jobs = queue.Queue()
held = []
opts = {'stall': False, 'hold': False}
session = {'id': 0}

# (data type, file type bits, id rule) of the container's file tags.
TAGS = {
    0x100: (1, 2), 0x101: (3, 2), 0x102: (8, 2), 0x103: (10, 2), 0x104: (16, 2),
    0x105: (5, 4), 0x10a: (99, 4), 0x10b: (99, 1), 0x10c: (4, 4), 0x10d: (4, 1),
    0x10e: (20, 4), 0x10f: (20, 1), 0x110: (21, 4), 0x111: (21, 1), 0x112: (100, 2),
    0x114: (6, 4), 0x115: (6, 1), 0x11c: (102, 2), 0x11e: (51, 4), 0x11f: (51, 1),
}


def load(path):
    with open(path, 'rb') as f:
        data = f.read()
    count, mode = struct.unpack_from('<II', data, 16)
    pos = 24
    out = []
    for _ in range(count):
        tag, _kind, seq, length, _r, offset, _oh, nxt, _r2 = struct.unpack_from('<HHIIIIIII', data, pos)
        pos = nxt if mode == 1 else pos + 32
        if tag not in TAGS:
            continue
        dtype, ftype = TAGS[tag]
        fid = dtype if dtype in (100, 102) else seq * 1000 + dtype
        out.append({'type': dtype, 'ftype': ftype, 'id': fid, 'data': data[offset:offset + length]})
    with lock:
        for f in out:
            f['name'] = 'f%d_%d.dat' % (f['id'], f['ftype'])
            files.append(f)


def add_raw(dtype, fid, size):
    head = struct.pack('<18I', *([0, 0, 0x10000] + [0] * 15))
    body = bytes(range(256)) * ((size - 72) // 256 + 1)
    with lock:
        files.append({'type': dtype, 'ftype': 4, 'id': fid, 'data': head + body[:size - 72],
                      'name': 'f%d_4.dat' % fid})


def find(fid, ftype):
    with lock:
        for f in files:
            if f['id'] == fid and f['ftype'] & ftype:
                return f
    return None


def bound_conn(wait=30.0):
    end = time.time() + wait
    while time.time() < end:
        with peer.conns_lock:
            # The newest: a link the client gave up may not be closed yet.
            for c in reversed(peer.conns):
                if c.bound:
                    return c
        time.sleep(0.01)
    return None


def send_play(body):
    conn = bound_conn()
    if conn is None:
        peer.say('no-data-link')
        return
    conn.send_pdu(struct.pack('>BIH', 39, session['id'], len(body)) + body)


def data_response(rtype, num, entries):
    out = struct.pack('<BHI', rtype, num, len(entries))
    for stype, fid, end, data in entries:
        out += struct.pack('<BIBI', stype & 0xFF, fid, end, len(data)) + data
    return out


def file_list():
    with lock:
        nodes = list(files)
    out = struct.pack('<BB', 5, len(nodes))
    for f in nodes:
        name = f['name'].encode()
        head = f['data'][:72]
        out += struct.pack('<HBIIH', f['type'], f['ftype'], f['id'], len(f['data']), len(head)) + head
        out += struct.pack('<H', len(name)) + name
    return out


def serve_init(num):
    send_play(file_list())
    # Static data, then index data, as a saved recording gives them: the
    # engine learns its sessions from the static data first.
    for ftype, rtype in ((2, 3), (1, 2)):
        with lock:
            chosen = [f for f in files if f['ftype'] == ftype]
        for f in chosen:
            body = f['data'][72:]
            for at in range(0, len(body), PIECE):
                piece = body[at:at + PIECE]
                end = 1 if at + PIECE >= len(body) else 0
                send_play(data_response(rtype, num, [(f['type'], f['id'], end, piece)]))
    send_play(b'\x01')
    peer.say('init-done %d' % num)


def serve_raw(pdu):
    num, count = struct.unpack_from('<HI', pdu, 1)
    entries = [struct.unpack_from('<BIII', pdu, 7 + 13 * i) for i in range(count)]
    stall = opts['stall']
    opts['stall'] = False
    for stype, fid, offset, length in entries:
        f = find(fid, 4)
        if f is None:
            peer.say('unknown-file %d' % fid)
            return
        end_at = len(f['data']) if length == 0 else min(len(f['data']), offset + length)
        at = offset
        while at < end_at:
            piece = f['data'][at:min(end_at, at + PIECE)]
            at += len(piece)
            send_play(data_response(4, num, [(stype, fid, 1 if at >= end_at else 0, piece)]))
            if stall:
                peer.say('stalled %d' % num)
                return
    peer.say('served %d' % num)


def worker():
    while True:
        pdu = jobs.get()
        if pdu[0] in (1, 4) and opts['hold']:
            held.append(pdu)
        elif pdu[0] == 1:
            serve_init(struct.unpack_from('<H', pdu, 1)[0])
        elif pdu[0] == 4:
            serve_raw(pdu)
        elif pdu[0] == 'release':
            # A request sent again by every rejoin is served once.
            jobs_once = []
            for job in held:
                if job not in jobs_once:
                    jobs_once.append(job)
            held.clear()
            for job in jobs_once:
                if job[0] == 1:
                    serve_init(struct.unpack_from('<H', job, 1)[0])
                else:
                    serve_raw(job)
        elif pdu[0] == 'forget':
            held.clear()
        elif pdu[0] == 'play':
            send_play(pdu[1])


def attach(module):
    global peer
    peer = module
    threading.Thread(target=worker, daemon=True).start()


def on_pdu(conn, payload):
    if payload[0] != 51 or len(payload) < 14:
        return False
    (length,) = struct.unpack_from('>H', payload, 12)
    play = payload[14:14 + length]
    if len(play) != length or len(payload) < 18 + length:
        peer.say('bad-command %s' % payload.hex())
        return True
    (session['id'],) = struct.unpack_from('>I', payload, 14 + length)
    peer.say('play %s' % play.hex())
    if play and play[0] in (1, 4):
        jobs.put(play)
    return True


def command(words):
    if words[0] != 'rec' or len(words) < 2:
        return
    what = words[1]
    if what == 'load':
        load(words[2])
    elif what == 'addraw':
        add_raw(int(words[2]), int(words[3]), int(words[4]))
    elif what == 'stall':
        opts['stall'] = True
    elif what == 'hold':
        opts['hold'] = True
    elif what == 'release':
        opts['hold'] = False
        jobs.put(('release',))
    elif what == 'forget':
        jobs.put(('forget',))
    elif what == 'play':
        jobs.put(('play', bytes.fromhex(words[2])))
