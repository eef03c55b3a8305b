// RTP packet accessor of the audio engine.
#include "audio/engine/RtpFrame.h"

#include <cstring>
#include <new>

#include "audio/engine/TrvAeTrace.h"
#include "common/BigEndian.h"

namespace {

// Reads and writes the fixed RTP header fields, either on an object's buffer or, through the
// static functions, on a packet in a caller's buffer. Members pass through HasHeader, which tests
// the buffer's capacity and not the frame size; the static functions pass through HasFixedHeader,
// which tests the given length. When the test fails, a reader yields 0, false or null and a setter
// writes nothing. An object places its payload at byte 12, while the static readers step over the
// CSRC list and extension first. The byte-swapping functions at the end work on plain integers and
// share no state with the class.
bool HasFixedHeader(const uint8_t* rtp_buf, int len)
{
    return rtp_buf && len >= RTP_Frame::kHeaderSize;
}

// Looks at the lowest-addressed byte of an int holding 1; it is 1 only where the least significant
// byte comes first.
bool IsLittleEndianHost()
{
    static const int s_one = 1;
    return *reinterpret_cast<const unsigned char*>(&s_one) == 1;
}

}  // namespace

// The frame size starts at 0 although the capacity is 1536; from_buffer or set_payload_size sets
// it. The capacity initialiser reads m_frame, so m_frame must stay declared before m_buf_size.
// After a failed allocation the capacity is 0 and the setters do nothing.
RTP_Frame::RTP_Frame()
    : m_frame(new (std::nothrow) uint8_t[kDefaultBufferSize]()),
      m_bDeleteBuf(1),
      m_payload_size(0),
      m_frame_size(0),
      m_buf_size(m_frame ? kDefaultBufferSize : 0)
{
    set_version(2);
}

// The capacity becomes exactly len, so the frame can later shrink but not grow. Fewer than 12
// bytes are still stored, but the header accessors then read as 0.
RTP_Frame::RTP_Frame(const uint8_t* buffer, int len)
    : m_frame(nullptr), m_bDeleteBuf(1), m_payload_size(0), m_frame_size(0), m_buf_size(0)
{
    if (!buffer || len <= 0)
        return;
    m_frame = new (std::nothrow) uint8_t[len]();
    if (!m_frame)
        return;
    m_buf_size = len;
    from_buffer(buffer, len);
}

// The caller must keep buffer alive as long as the frame and free it afterwards. A negative
// PayloadLen counts as 0. With headLen 12 and PayloadLen 160, frame size and capacity are both
// 172, so set_payload_size cannot go above 160.
RTP_Frame::RTP_Frame(uint8_t* buffer, int headLen, int PayloadLen)
    : m_frame(buffer),
      m_bDeleteBuf(0),
      m_payload_size(PayloadLen > 0 ? PayloadLen : 0),
      m_frame_size(headLen + m_payload_size > 0 ? headLen + m_payload_size : 0),
      m_buf_size(m_frame_size)
{
}

RTP_Frame::~RTP_Frame()
{
    if (m_bDeleteBuf)
        delete[] m_frame;
}

bool RTP_Frame::from_buffer(const uint8_t* buffer, int len)
{
    // A len of 0 is accepted and empties the frame while the capacity stays.
    if (!m_frame || !buffer || len < 0 || len > m_buf_size)
        return false;
    // memmove allows buffer to point into this frame's own memory.
    if (len > 0)
        std::memmove(m_frame, buffer, static_cast<size_t>(len));
    m_frame_size = len;
    // Under 12 bytes there is no payload, never a negative one.
    m_payload_size = len > kHeaderSize ? len - kHeaderSize : 0;
    return true;
}

// Copies into the buffer this frame already has: nothing is reallocated, and capacity and
// ownership stay. A longer source is cut. A 200-byte frame with 188 payload bytes assigned to a
// 100-byte buffer gives frame size 100 and payload size 88. Assigning to a wrapping frame writes
// into the caller's memory.
RTP_Frame& RTP_Frame::operator=(const RTP_Frame& other)
{
    if (this == &other || !m_frame)
        return *this;
    int copied = other.m_frame_size < m_buf_size ? other.m_frame_size : m_buf_size;
    if (!other.m_frame || copied < 0)
        copied = 0;
    if (copied > 0)
        std::memmove(m_frame, other.m_frame, static_cast<size_t>(copied));
    m_frame_size = copied;
    const int room = copied > kHeaderSize ? copied - kHeaderSize : 0;
    m_payload_size = other.m_payload_size < room ? other.m_payload_size : room;
    return *this;
}

uint32_t RTP_Frame::get_version() const
{
    return HasHeader() ? static_cast<uint32_t>(m_frame[0] >> 6) : 0;
}

void RTP_Frame::set_version(uint32_t version)
{
    // The low six bits hold padding, extension and CSRC count and must survive; version 2 on a
    // zero byte gives 0x80.
    if (HasHeader())
        m_frame[0] = static_cast<uint8_t>((m_frame[0] & 0x3F) | ((version & 0x3) << 6));
}

uint32_t RTP_Frame::get_pad() const
{
    return HasHeader() ? static_cast<uint32_t>((m_frame[0] >> 5) & 1) : 0;
}

bool RTP_Frame::get_extension() const
{
    return HasHeader() && (m_frame[0] & 0x10);
}

void RTP_Frame::set_extension(bool bExtension)
{
    // Changes the flag alone; no extension bytes are inserted or removed.
    if (HasHeader())
        m_frame[0] = static_cast<uint8_t>(bExtension ? (m_frame[0] | 0x10) : (m_frame[0] & ~0x10));
}

uint32_t RTP_Frame::get_contrib_src_count() const
{
    return HasHeader() ? static_cast<uint32_t>(m_frame[0] & 0x0F) : 0;
}

bool RTP_Frame::get_marker() const
{
    return HasHeader() && (m_frame[1] & 0x80);
}

void RTP_Frame::set_marker(bool bMarker)
{
    // The marker shares this byte with the payload type, so each setter masks the other's bits.
    if (HasHeader())
        m_frame[1] = static_cast<uint8_t>(bMarker ? (m_frame[1] | 0x80) : (m_frame[1] & 0x7F));
}

uint32_t RTP_Frame::get_payload_type() const
{
    return HasHeader() ? static_cast<uint32_t>(m_frame[1] & 0x7F) : 0;
}

void RTP_Frame::set_payload_type(uint32_t payloadType)
{
    if (HasHeader())
        m_frame[1] = static_cast<uint8_t>((m_frame[1] & 0x80) | (payloadType & 0x7F));
}

uint16_t RTP_Frame::get_sequence_number() const
{
    return HasHeader() ? BeRead16(m_frame + 2) : 0;
}

void RTP_Frame::set_sequence_number(uint16_t seq)
{
    if (HasHeader())
        BeWrite16(m_frame + 2, seq);
}

uint32_t RTP_Frame::get_timestamp() const
{
    return HasHeader() ? BeRead32(m_frame + 4) : 0;
}

void RTP_Frame::set_timestamp(uint32_t timestamp)
{
    if (HasHeader())
        BeWrite32(m_frame + 4, timestamp);
}

uint32_t RTP_Frame::get_sync_source() const
{
    return HasHeader() ? BeRead32(m_frame + 8) : 0;
}

void RTP_Frame::set_sync_source(uint32_t ssrc)
{
    if (HasHeader())
        BeWrite32(m_frame + 8, ssrc);
}

uint8_t* RTP_Frame::get_payload_ptr() const
{
    return HasHeader() ? m_frame + kHeaderSize : nullptr;
}

bool RTP_Frame::set_payload_size(int size)
{
    // With 1536 bytes the largest size accepted is 1524. A frame without a buffer has capacity 0,
    // so the limit is -12 and every size is refused.
    if (size < 0 || size > m_buf_size - kHeaderSize)
        return false;
    m_payload_size = size;
    m_frame_size = size + kHeaderSize;
    return true;
}

uint32_t RTP_Frame::get_payload_type(const uint8_t* rtp_buf, int len)
{
    return HasFixedHeader(rtp_buf, len) ? static_cast<uint32_t>(rtp_buf[1] & 0x7F) : 0;
}

uint16_t RTP_Frame::get_sequence_number(const uint8_t* rtp_buf, int len)
{
    return HasFixedHeader(rtp_buf, len) ? BeRead16(rtp_buf + 2) : 0;
}

void RTP_Frame::set_sequence_number(uint8_t* rtp_buf, int len, uint16_t seq)
{
    if (HasFixedHeader(rtp_buf, len))
        BeWrite16(rtp_buf + 2, seq);
}

uint32_t RTP_Frame::get_timestamp(const uint8_t* rtp_buf, int len)
{
    return HasFixedHeader(rtp_buf, len) ? BeRead32(rtp_buf + 4) : 0;
}

void RTP_Frame::set_timestamp(uint8_t* rtp_buf, int len, uint32_t timestamp)
{
    if (HasFixedHeader(rtp_buf, len))
        BeWrite32(rtp_buf + 4, timestamp);
}

uint32_t RTP_Frame::get_ssrc(const uint8_t* rtp_buf, int len)
{
    return HasFixedHeader(rtp_buf, len) ? BeRead32(rtp_buf + 8) : 0;
}

// With a CSRC count of 2 and an extension length of 3, the size is 12 + 8 = 20, then 20 + 4 + 12 =
// 36. Padding at the packet's end plays no part.
int RTP_Frame::get_header_size(const uint8_t* rtp_buf, int len)
{
    if (!HasFixedHeader(rtp_buf, len))
        return 0;
    int size = kHeaderSize + 4 * (rtp_buf[0] & 0x0F);
    if (rtp_buf[0] & 0x10) {
        // The extension header's length field must itself be in the buffer.
        if (size + 4 > len)
            return 0;
        // The length field sits two bytes into the extension header and counts 32-bit words,
        // without the 4-byte header itself.
        size += 4 + 4 * BeRead16(rtp_buf + size + 2);
    }
    // A header that fills the buffer exactly is accepted, so the payload pointer may then be one
    // past the end; callers compare the size with len before reading.
    return size <= len ? size : 0;
}

const uint8_t* RTP_Frame::get_payload_ptr(const uint8_t* rtp_buf, int len)
{
    const int size = get_header_size(rtp_buf, len);
    return size ? rtp_buf + size : nullptr;
}

const uint8_t* RTP_Frame::get_extension(uint16_t /*id*/, const uint8_t* rtp_buf, int len)
{
    // A non-zero header size proves that the whole extension lies within len. An extension of
    // length 0 still gives a non-null pointer, to where the payload starts.
    if (!HasFixedHeader(rtp_buf, len) || !(rtp_buf[0] & 0x10) || !get_header_size(rtp_buf, len))
        return nullptr;
    return rtp_buf + kHeaderSize + 4 * (rtp_buf[0] & 0x0F) + 4;
}

uint32_t rtp_swap(void* p, uint32_t size)
{
    // Null swaps nothing rather than be written through.
    if (!IsLittleEndianHost() || !p)
        return 0;
    uint8_t* bytes = static_cast<uint8_t*>(p);
    // Exchanges bytes from both ends inward, so four bytes take two exchanges and an odd size
    // leaves its middle byte in place.
    for (uint32_t i = 0; i < size / 2; ++i) {
        const uint8_t t = bytes[i];
        bytes[i] = bytes[size - 1 - i];
        bytes[size - 1 - i] = t;
    }
    return size / 2;
}

int swap_streaming(void* p, int size)
{
    // Must come before the cast below, which would turn a negative size into a huge count.
    if (size < 1) {
        CM_ERROR_TRACE("byteordr:" << __LINE__ << " Assert failed: size > 0");
        return 0;
    }
    return static_cast<int>(rtp_swap(p, static_cast<uint32_t>(size)));
}

// Swaps the by-value parameter, so the caller's variable is untouched; 0x1234 becomes 0x3412 on a
// little-endian host.
uint16_t host_to_net_short_streaming(uint16_t value)
{
    swap_streaming(&value, sizeof(value));
    return value;
}

uint16_t net_to_host_short_streaming(uint16_t value)
{
    // Reversing the bytes is its own inverse, so one function serves both directions.
    return host_to_net_short_streaming(value);
}

uint32_t host_to_net_long_streaming(uint32_t value)
{
    swap_streaming(&value, sizeof(value));
    return value;
}

uint32_t net_to_host_long_streaming(uint32_t value)
{
    return host_to_net_long_streaming(value);
}
