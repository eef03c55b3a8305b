// The audio engine's view of one RTP packet (RFC 3550): an object that owns or
// wraps a packet buffer and reads and writes the fixed 12-byte header, and
// static readers of a packet held in any buffer, which honour the CSRC list
// and the header extension and never read past the length they are given.
#pragma once

#include <cstdint>

class RTP_Frame
{
public:
    static const int kHeaderSize = 12;
    static const int kDefaultBufferSize = 1536;

    // Owns a zeroed buffer of 1536 bytes, version 2.
    RTP_Frame();
    // Owns a copy of len bytes; empty (no buffer, sizes 0) when there is
    // nothing to copy or no memory.
    RTP_Frame(const uint8_t* buffer, int len);
    // Wraps buffer without copying or owning it.
    RTP_Frame(uint8_t* buffer, int headLen, int PayloadLen);
    virtual ~RTP_Frame();

    // Copies len bytes into the frame's buffer; false, changing nothing, when
    // they do not fit.
    bool from_buffer(const uint8_t* buffer, int len);
    RTP_Frame& operator=(const RTP_Frame& other);
    RTP_Frame(const RTP_Frame&) = delete;

    uint32_t get_version() const;
    void set_version(uint32_t version);
    uint32_t get_pad() const;
    bool get_extension() const;
    void set_extension(bool bExtension);
    uint32_t get_contrib_src_count() const;
    bool get_marker() const;
    void set_marker(bool bMarker);
    uint32_t get_payload_type() const;
    void set_payload_type(uint32_t payloadType);
    uint16_t get_sequence_number() const;
    void set_sequence_number(uint16_t seq);
    uint32_t get_timestamp() const;
    void set_timestamp(uint32_t timestamp);
    uint32_t get_sync_source() const;
    void set_sync_source(uint32_t ssrc);

    int get_header_size() const { return kHeaderSize; }
    uint8_t* get_payload_ptr() const;
    int get_payload_size() const { return m_payload_size; }
    // Also makes the frame size payload + 12; refused beyond the capacity.
    bool set_payload_size(int size);
    int get_frame_size() const { return m_frame_size; }
    uint8_t* get_buffer() const { return m_frame; }
    int get_buffer_size() const { return m_buf_size; }

    // Readers of a packet of len bytes at rtp_buf. A buffer too short for
    // the fixed header reads as 0 (or null) throughout.
    static uint32_t get_payload_type(const uint8_t* rtp_buf, int len);
    static uint16_t get_sequence_number(const uint8_t* rtp_buf, int len);
    static void set_sequence_number(uint8_t* rtp_buf, int len, uint16_t seq);
    static uint32_t get_timestamp(const uint8_t* rtp_buf, int len);
    static void set_timestamp(uint8_t* rtp_buf, int len, uint32_t timestamp);
    static uint32_t get_ssrc(const uint8_t* rtp_buf, int len);
    // 12 + the CSRC list + the extension; 0 when the buffer is null or the
    // header does not fit in len bytes.
    static int get_header_size(const uint8_t* rtp_buf, int len);
    // rtp_buf + the header size, or null when get_header_size gives 0.
    static const uint8_t* get_payload_ptr(const uint8_t* rtp_buf, int len);
    // The first byte after the extension header, or null without a whole
    // extension in len bytes; id is not examined.
    static const uint8_t* get_extension(uint16_t id, const uint8_t* rtp_buf, int len);

private:
    bool HasHeader() const { return m_frame && m_buf_size >= kHeaderSize; }

    uint8_t* m_frame;
    int32_t m_bDeleteBuf;
    int32_t m_payload_size;
    int32_t m_frame_size;
    int32_t m_buf_size;
};

// Reverse size bytes in place on a little-endian host (nothing on a
// big-endian one); both return the number of byte pairs exchanged.
uint32_t rtp_swap(void* p, uint32_t size);
int swap_streaming(void* p, int size);
uint16_t host_to_net_short_streaming(uint16_t value);
uint16_t net_to_host_short_streaming(uint16_t value);
uint32_t host_to_net_long_streaming(uint32_t value);
uint32_t net_to_host_long_streaming(uint32_t value);
