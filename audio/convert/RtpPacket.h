// The converter's RTP packet (RFC 3550): one packet in network byte order in
// a buffer the object owns, with its fixed-header fields, contributing
// sources and one header extension, a header check, and the byte-order
// helpers.
#pragma once

#include <cstdint>

typedef int8_t _int8_t;
typedef uint8_t _uint8_t;
typedef uint16_t _uint16_t;
typedef int32_t _int32_t;
typedef uint32_t _uint32_t;
typedef bool _boolean_t;

// Depth of a receiver's jitter buffer, packets; exported by the library.
__attribute__((visibility("default"))) extern const int JITTER_BUFFER_SIZE;

// A label for the caller; new and reset packets carry PKT_TYPE_BROKEN. The
// video engine's RTP library has a label of the same name and values: no
// source includes both headers.
enum _packet_type_t
{
    PKT_TYPE_COMPLETE = 0,
    PKT_TYPE_BROKEN = 1
};

// Size of the fixed header and the least buffer of a packet built from bytes.
constexpr int RTP_FIXED_HEADER_SIZE = 12;
constexpr int RTP_DEFAULT_BUFFER_SIZE = 1248;

// The fixed header, bytes 0 to 11 of every packet, as values. It is read
// from and written to the bytes field by field, never copied whole.
struct _rtp_packet_header_t
{
    _uint8_t ph_v = 2;       // version (byte 0, bits 7-6)
    _boolean_t ph_p = false; // padding flag (byte 0, bit 5)
    _boolean_t ph_x = false; // extension flag (byte 0, bit 4)
    _uint8_t ph_cc = 0;      // contributing-source count (byte 0, bits 3-0)
    _boolean_t ph_m = false; // marker flag (byte 1, bit 7)
    _uint8_t ph_pt = 0;      // payload type (byte 1, bits 6-0)
    _uint16_t ph_seq = 0;    // sequence number (bytes 2-3)
    _uint32_t ph_ts = 0;     // timestamp (bytes 4-7)
    _uint32_t ph_ssrc = 0;   // synchronisation source (bytes 8-11)
};

// The header in the 12 bytes at bytes.
_rtp_packet_header_t read_rtp_header(const _uint8_t* bytes);
// Writes the header into the 12 bytes at bytes; each field keeps only the
// bits it has room for.
void write_rtp_header(const _rtp_packet_header_t& header, _uint8_t* bytes);

// Reverses size bytes in place on a little-endian host; nothing on a
// big-endian one or for size below 1.
void swap(void* data, _int32_t size);
unsigned short host_to_net_short(unsigned short value);
unsigned int host_to_net_long(unsigned int value);
inline unsigned short net_to_host_short(unsigned short value) { return host_to_net_short(value); }
inline unsigned int net_to_host_long(unsigned int value) { return host_to_net_long(value); }

class CRTPPacket
{
public:
    // A zero-filled version-2 packet in a buffer of size bytes (12 at least).
    explicit CRTPPacket(_int32_t size);
    // A buffer of max(length, 1248) bytes holding a copy of data.
    CRTPPacket(_uint8_t* data, _int32_t length);
    CRTPPacket(const CRTPPacket& other);
    CRTPPacket& operator=(const CRTPPacket& other);
    virtual ~CRTPPacket();

    // Copies length bytes (12 at least) as the whole packet, growing the
    // buffer when needed. False, packet unchanged, for null data or a length
    // below 12; false too when the header the bytes announce is longer than
    // the bytes (the payload size is then 0 and validate refuses the packet).
    bool from_buffer(const _uint8_t* data, _int32_t length);
    void reset();

    _uint32_t get_version() const;
    void set_version(_uint32_t version);
    _boolean_t get_pad_flag() const;
    _boolean_t get_extension_flag() const;
    void set_extension_flag(_boolean_t flag);
    _boolean_t get_marker_flag() const;
    void set_marker_flag(_boolean_t flag);
    _uint32_t get_payload_type() const;
    // False, unchanged, for a value above 0x7F.
    bool set_payload_type(_uint32_t type);
    _uint16_t get_sequence_number() const;
    void set_sequence_number(_uint16_t seq);
    _uint32_t get_timestamp() const;
    void set_timestamp(_uint32_t ts);
    _uint32_t get_sync_source() const;
    void set_sync_source(_uint32_t ssrc);

    _int32_t get_contrib_src_count() const;
    // 0 for an index outside the list.
    _uint32_t get_contrib_source(_int32_t index) const;
    // Grows the list when index is at or beyond CC (the payload moves back);
    // false, unchanged, for an index outside 0..15 or when the longer packet
    // would not fit the buffer. The packet size is left as it was.
    bool set_contrib_source(_int32_t index, _uint32_t source);

    // 12 + 4 x CC, plus 4 + 4 x the extension length when the flag is set.
    // When the extension header lies beyond the buffer, the size up to and
    // including that header.
    _int32_t get_header_size() const;
    _uint8_t* get_payload_ptr() const { return m_packet_header + get_header_size(); }
    _int32_t get_payload_size() const { return m_payload_size; }
    // Payload size and packet size = header + payload; false, unchanged,
    // when negative or beyond the buffer.
    bool set_payload_size(_int32_t size);
    _int32_t get_packet_size() const { return m_packet_size; }
    _uint8_t* get_buffer() const { return m_packet_header; }
    _int32_t get_buffer_size() const { return m_buf_size; }
    operator _int8_t*() { return reinterpret_cast<_int8_t*>(m_packet_header); }
    operator const _int8_t*() const { return reinterpret_cast<const _int8_t*>(m_packet_header); }
    _packet_type_t get_packet_type() const { return m_type; }
    void set_packet_type(_packet_type_t type) { m_type = type; }

    // Inserts an extension of ceil(length / 4) words in front of the payload
    // (zero-filled to the word boundary); only when data is given, length > 0,
    // there is no extension yet and the longer packet fits the buffer.
    bool set_extension(_uint16_t id, const _uint8_t* data, _int32_t length);
    // Copies min(*length, extension data size) bytes when the flag is set and
    // the identifier matches; *length gets the count.
    _boolean_t get_extension(_uint16_t id, _uint8_t* buffer, _int32_t* length) const;

    // RFC 3550 header check; each failure writes one warning trace line.
    _boolean_t validate();

private:
    void allocate(_int32_t size);
    // Moves the payload delta bytes further back; the caller checked room.
    void move_payload(_int32_t oldHeaderSize, _int32_t delta);

    _uint8_t* m_packet_header = nullptr;
    _int32_t m_payload_size = 0;
    _int32_t m_packet_size = 0;
    _int32_t m_buf_size = 0;
    _packet_type_t m_type = PKT_TYPE_BROKEN;
};
