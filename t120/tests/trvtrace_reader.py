#!/usr/bin/env python3
"""Independent reader of the binary trace image and archive files.

Usage: trvtrace_reader.py image|archive FILE
Prints the decoded file as flat lines "path=value" (big-endian numbers
throughout), one per field, in file order."""
import struct
import sys


def body_fields(body, fmt):
    fields, pos = [], 0
    for i in range(8):
        kind = (fmt >> (2 * i)) & 3
        if kind == 1:
            fields.append(struct.unpack_from('>I', body, pos)[0])
            pos += 4
        elif kind in (2, 3):
            (n,) = struct.unpack_from('>H', body, pos)
            fields.append(body[pos + 2:pos + 2 + n].decode('latin-1'))
            pos += 2 + n
    return fields


def record(raw):
    length, level, event, tick, tid, fmt = struct.unpack_from('>HBBIHH', raw, 0)
    return {'length': length, 'level': level, 'event': event, 'tid': tid, 'format': fmt,
            'fields': body_fields(raw[12:length], fmt)}


def ring(image, off):
    cap, head, tail = struct.unpack_from('>III', image, off)
    data = image[off + 12:off + 12 + cap]
    records, pos = [], tail
    while pos != head:
        n = (data[pos] << 8) | data[(pos + 1) % cap]
        raw = bytes(data[(pos + k) % cap] for k in range(n))
        records.append(record(raw))
        pos = (pos + n) % cap
    return {'capacity': cap, 'head': head, 'tail': tail, 'records': records}


def read_image(image):
    table, version, n_areas, n_threads, pid, size, used, sec, ms, t0, t1 = struct.unpack_from(
        '>BBBBIIIIIII', image, 0)
    out = {'table': table, 'version': version, 'areas': n_areas, 'threads': n_threads, 'pid': pid,
           'size': size, 'used': used, 'area': [], 'thread': []}
    for a in range(n_areas):
        d = 32 + 20 * a
        in_use, aver = image[d], image[d + 1]
        start, static, log, trace = struct.unpack_from('>IIII', image, d + 4)
        if not in_use:
            out['area'].append(None)
            continue
        area = {'type': a, 'version': aver, 'start': start, 'static': static, 'log': log, 'trace': trace}
        if log:
            area['log_ring'] = ring(image, start + static)
        if trace:
            area['trace_ring'] = ring(image, start + static + log)
        out['area'].append(area)
    for t in range(n_threads):
        e = table + 4104 * t
        tid, depth, _, over = struct.unpack_from('>IBBH', image, e)
        names = [image[e + 8 + 64 * k:e + 8 + 64 * (k + 1)].split(b'\0')[0].decode('latin-1')
                 for k in range(depth)]
        out['thread'].append({'tid': tid, 'depth': depth, 'overflow': over, 'names': names})
    return out


def read_archive(data):
    magic = data[:6].decode('latin-1')
    pid, sec, ms, tick = struct.unpack_from('>IIII', data, 6)
    records, pos = [], 22
    while pos < len(data):
        rtype = data[pos]
        (n,) = struct.unpack_from('>H', data, pos + 1)
        rec = record(data[pos + 1:pos + 1 + n])
        rec['type'] = rtype
        records.append(rec)
        pos += 1 + n
    return {'magic': magic, 'pid': pid, 'records': records}


def flatten(value, path=''):
    if isinstance(value, dict):
        for key, item in value.items():
            flatten(item, path + '.' + key if path else key)
    elif isinstance(value, list) and path.endswith('fields'):
        print(path + '=' + ','.join(str(v) for v in value))
    elif isinstance(value, list):
        print(path + '.count=' + str(len(value)))
        for i, item in enumerate(value):
            flatten(item, '%s[%d]' % (path, i))
    elif value is not None:
        print(path + '=' + str(value))


def main():
    kind, path = sys.argv[1], sys.argv[2]
    with open(path, 'rb') as f:
        data = f.read()
    flatten(read_image(data) if kind == 'image' else read_archive(data))


if __name__ == '__main__':
    main()
