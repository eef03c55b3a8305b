"""Reference play-protocol PDUs built with struct from the wire layouts.

Prints one "name hex" line per PDU; all fields little-endian and packed.
"""
import struct

def head(t, num, count):
    return struct.pack('<BHI', t, num, count)

def raw_entry(session, file_id, offset, length):
    return struct.pack('<BIII', session, file_id, offset, length)

def resp_entry(session, file_id, end, data):
    return struct.pack('<BIBI', session, file_id, end, len(data)) + data

def file_node(data_type, file_type, file_id, size, header, name):
    return (struct.pack('<HBII', data_type, file_type, file_id, size)
            + struct.pack('<H', len(header)) + header
            + struct.pack('<H', len(name)) + name)

pdus = {
    'init_request': struct.pack('<BH', 1, 0x0102),
    'init_status_1': struct.pack('<BBB', 8, 1, 1),
    'raw_request_2': head(4, 0x0102, 2) + raw_entry(1, 7, 100, 200)
                     + raw_entry(99, 0x01020304, 300, 400),
    'raw_request_second_left': head(4, 0x0102, 1) + raw_entry(99, 0x01020304, 300, 400),
    'raw_request_renumbered': head(4, 1258, 2) + raw_entry(1, 7, 100, 200)
                     + raw_entry(99, 0x01020304, 300, 400),
    'raw_request_none_left': head(4, 0x0102, 0),
    'raw_response_2': head(4, 0x0203, 2) + resp_entry(21, 5, 0, b'abc')
                      + resp_entry(21, 6, 7, b'\x00\xff'),
    'index_response_empty_data': head(2, 1, 1) + resp_entry(3, 9, 1, b''),
    'cancel_2': head(6, 40, 2) + struct.pack('<HB', 11, 1) + b'\x63'
                + struct.pack('<HB', 12, 3) + b'\x01\x02\xff',
    'play_status': struct.pack('<BI', 7, 0xDEADBEEF),
    'file_list_2': struct.pack('<BB', 5, 2)
                   + file_node(16, 1, 1001, 72 + 20, b'H' * 72, b'index.dat')
                   + file_node(21, 4, 2021, 5000, b'', b''),
    'file_list_0': struct.pack('<BB', 5, 0),
}
for name, data in pdus.items():
    print(name, data.hex())
