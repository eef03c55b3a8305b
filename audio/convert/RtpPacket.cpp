#include "audio/convert/RtpPacket.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "audio/convert/RtpTrace.h"
#include "common/BigEndian.h"

const int JITTER_BUFFER_SIZE = 300;

namespace {

bool HostIsLittleEndian()
{
    static const int one = 1;
    return *reinterpret_cast<const unsigned char*>(&one) == 1;
}

} // namespace

void swap(void* data, _int32_t size)
{
    if (data == nullptr || size < 1 || !HostIsLittleEndian())
        return;
    std::reverse(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
}

unsigned short host_to_net_short(unsigned short value)
{
    swap(&value, sizeof(value));
    return value;
}

unsigned int host_to_net_long(unsigned int value)
{
    swap(&value, sizeof(value));
    return value;
}

_rtp_packet_header_t read_rtp_header(const _uint8_t* bytes)
{
    _rtp_packet_header_t header;
    header.ph_v = static_cast<_uint8_t>(bytes[0] >> 6);
    header.ph_p = (bytes[0] & 0x20) != 0;
    header.ph_x = (bytes[0] & 0x10) != 0;
    header.ph_cc = static_cast<_uint8_t>(bytes[0] & 0x0F);
    header.ph_m = (bytes[1] & 0x80) != 0;
    header.ph_pt = static_cast<_uint8_t>(bytes[1] & 0x7F);
    header.ph_seq = BeRead16(bytes + 2);
    header.ph_ts = BeRead32(bytes + 4);
    header.ph_ssrc = BeRead32(bytes + 8);
    return header;
}

void write_rtp_header(const _rtp_packet_header_t& header, _uint8_t* bytes)
{
    bytes[0] = static_cast<_uint8_t>(((header.ph_v & 3) << 6) | (header.ph_p ? 0x20 : 0) | (header.ph_x ? 0x10 : 0) |
                                     (header.ph_cc & 0x0F));
    bytes[1] = static_cast<_uint8_t>((header.ph_m ? 0x80 : 0) | (header.ph_pt & 0x7F));
    BeWrite16(bytes + 2, header.ph_seq);
    BeWrite32(bytes + 4, header.ph_ts);
    BeWrite32(bytes + 8, header.ph_ssrc);
}

void CRTPPacket::allocate(_int32_t size)
{
    m_buf_size = std::max(size, RTP_FIXED_HEADER_SIZE);
    m_packet_header = static_cast<_uint8_t*>(std::calloc(static_cast<size_t>(m_buf_size), 1));
    if (m_packet_header == nullptr)
        throw std::bad_alloc();
}

CRTPPacket::CRTPPacket(_int32_t size)
{
    allocate(size);
    set_version(2);
}

CRTPPacket::CRTPPacket(_uint8_t* data, _int32_t length)
{
    allocate(std::max(length, RTP_DEFAULT_BUFFER_SIZE));
    set_version(2);
    from_buffer(data, length);
}

CRTPPacket::CRTPPacket(const CRTPPacket& other)
{
    allocate(std::max(other.m_packet_size, RTP_DEFAULT_BUFFER_SIZE));
    set_version(2);
    m_type = other.m_type;
    from_buffer(other.m_packet_header, other.m_packet_size);
    m_type = other.m_type;
}

CRTPPacket& CRTPPacket::operator=(const CRTPPacket& other)
{
    if (this == &other)
        return *this;
    if (m_buf_size < other.m_buf_size) {
        _uint8_t* grown = static_cast<_uint8_t*>(std::malloc(static_cast<size_t>(other.m_buf_size)));
        if (grown == nullptr)
            throw std::bad_alloc();
        std::free(m_packet_header);
        m_packet_header = grown;
    } else if (m_buf_size > other.m_buf_size) {
        std::memset(m_packet_header + other.m_buf_size, 0, static_cast<size_t>(m_buf_size - other.m_buf_size));
    }
    std::memcpy(m_packet_header, other.m_packet_header, static_cast<size_t>(other.m_buf_size));
    m_payload_size = other.m_payload_size;
    m_packet_size = other.m_packet_size;
    // The size follows the source; a larger block kept from before only
    // leaves room unused.
    m_buf_size = other.m_buf_size;
    m_type = other.m_type;
    return *this;
}

CRTPPacket::~CRTPPacket()
{
    std::free(m_packet_header);
}

bool CRTPPacket::from_buffer(const _uint8_t* data, _int32_t length)
{
    if (data == nullptr || length < RTP_FIXED_HEADER_SIZE)
        return false;
    if (m_buf_size < length) {
        _uint8_t* grown = static_cast<_uint8_t*>(std::calloc(static_cast<size_t>(length), 1));
        if (grown == nullptr)
            return false;
        std::free(m_packet_header);
        m_packet_header = grown;
        m_buf_size = length;
    }
    std::memmove(m_packet_header, data, static_cast<size_t>(length));
    m_packet_size = length;
    _int32_t header = get_header_size();
    m_payload_size = std::max(0, length - header);
    return header <= length;
}

void CRTPPacket::reset()
{
    std::memset(m_packet_header, 0, static_cast<size_t>(m_buf_size));
    m_payload_size = 0;
    m_packet_size = 0;
    m_type = PKT_TYPE_BROKEN;
    set_version(2);
}

_uint32_t CRTPPacket::get_version() const
{
    return m_packet_header[0] >> 6;
}

void CRTPPacket::set_version(_uint32_t version)
{
    m_packet_header[0] = static_cast<_uint8_t>((m_packet_header[0] & 0x3F) | ((version & 3) << 6));
}

_boolean_t CRTPPacket::get_pad_flag() const
{
    return (m_packet_header[0] & 0x20) != 0;
}

_boolean_t CRTPPacket::get_extension_flag() const
{
    return (m_packet_header[0] & 0x10) != 0;
}

void CRTPPacket::set_extension_flag(_boolean_t flag)
{
    m_packet_header[0] = static_cast<_uint8_t>(flag ? (m_packet_header[0] | 0x10) : (m_packet_header[0] & ~0x10));
}

_boolean_t CRTPPacket::get_marker_flag() const
{
    return (m_packet_header[1] & 0x80) != 0;
}

void CRTPPacket::set_marker_flag(_boolean_t flag)
{
    m_packet_header[1] = static_cast<_uint8_t>(flag ? (m_packet_header[1] | 0x80) : (m_packet_header[1] & 0x7F));
}

_uint32_t CRTPPacket::get_payload_type() const
{
    return m_packet_header[1] & 0x7F;
}

bool CRTPPacket::set_payload_type(_uint32_t type)
{
    if (type > 0x7F)
        return false;
    m_packet_header[1] = static_cast<_uint8_t>((m_packet_header[1] & 0x80) | type);
    return true;
}

_uint16_t CRTPPacket::get_sequence_number() const
{
    return BeRead16(m_packet_header + 2);
}

void CRTPPacket::set_sequence_number(_uint16_t seq)
{
    BeWrite16(m_packet_header + 2, seq);
}

_uint32_t CRTPPacket::get_timestamp() const
{
    return BeRead32(m_packet_header + 4);
}

void CRTPPacket::set_timestamp(_uint32_t ts)
{
    BeWrite32(m_packet_header + 4, ts);
}

_uint32_t CRTPPacket::get_sync_source() const
{
    return BeRead32(m_packet_header + 8);
}

void CRTPPacket::set_sync_source(_uint32_t ssrc)
{
    BeWrite32(m_packet_header + 8, ssrc);
}

_int32_t CRTPPacket::get_contrib_src_count() const
{
    return m_packet_header[0] & 0x0F;
}

_uint32_t CRTPPacket::get_contrib_source(_int32_t index) const
{
    if (index < 0 || index >= get_contrib_src_count() || RTP_FIXED_HEADER_SIZE + 4 * (index + 1) > m_buf_size)
        return 0;
    return BeRead32(m_packet_header + RTP_FIXED_HEADER_SIZE + 4 * index);
}

bool CRTPPacket::set_contrib_source(_int32_t index, _uint32_t source)
{
    if (index < 0 || index > 15)
        return false;
    _int32_t count = get_contrib_src_count();
    if (index >= count) {
        _int32_t delta = 4 * (index + 1 - count);
        _int32_t header = get_header_size();
        if (header + delta + m_payload_size > m_buf_size)
            return false;
        move_payload(header, delta);
        _int32_t listEnd = RTP_FIXED_HEADER_SIZE + 4 * count;
        // An extension moves back behind the longer list with the payload.
        std::memmove(m_packet_header + listEnd + delta, m_packet_header + listEnd,
                     static_cast<size_t>(header - listEnd));
        std::memset(m_packet_header + listEnd, 0, static_cast<size_t>(delta));
        m_packet_header[0] = static_cast<_uint8_t>((m_packet_header[0] & 0xF0) | (index + 1));
    }
    BeWrite32(m_packet_header + RTP_FIXED_HEADER_SIZE + 4 * index, source);
    return true;
}

_int32_t CRTPPacket::get_header_size() const
{
    _int32_t size = RTP_FIXED_HEADER_SIZE + 4 * get_contrib_src_count();
    if (!get_extension_flag())
        return size;
    if (size + 4 > m_buf_size)
        return size + 4;
    return size + 4 + 4 * BeRead16(m_packet_header + size + 2);
}

bool CRTPPacket::set_payload_size(_int32_t size)
{
    // Measured against the room behind the header, so that no sum can
    // overflow.
    if (size < 0 || size > m_buf_size - get_header_size())
        return false;
    m_payload_size = size;
    m_packet_size = get_header_size() + size;
    return true;
}

void CRTPPacket::move_payload(_int32_t oldHeaderSize, _int32_t delta)
{
    std::memmove(m_packet_header + oldHeaderSize + delta, m_packet_header + oldHeaderSize,
                 static_cast<size_t>(m_payload_size));
}

bool CRTPPacket::set_extension(_uint16_t id, const _uint8_t* data, _int32_t length)
{
    if (data == nullptr || length <= 0 || get_extension_flag())
        return false;
    _int32_t words = (length + 3) / 4;
    if (words > 0xFFFF)
        return false;
    _int32_t header = get_header_size();
    _int32_t delta = 4 + 4 * words;
    if (header + delta + m_payload_size > m_buf_size)
        return false;
    move_payload(header, delta);
    _uint8_t* ext = m_packet_header + header;
    BeWrite16(ext, id);
    BeWrite16(ext + 2, static_cast<_uint16_t>(words));
    std::memcpy(ext + 4, data, static_cast<size_t>(length));
    std::memset(ext + 4 + length, 0, static_cast<size_t>(4 * words - length));
    set_extension_flag(true);
    return true;
}

_boolean_t CRTPPacket::get_extension(_uint16_t id, _uint8_t* buffer, _int32_t* length) const
{
    if (!get_extension_flag() || buffer == nullptr || length == nullptr)
        return false;
    _int32_t start = RTP_FIXED_HEADER_SIZE + 4 * get_contrib_src_count();
    if (start + 4 > m_buf_size || BeRead16(m_packet_header + start) != id)
        return false;
    _int32_t size = 4 * BeRead16(m_packet_header + start + 2);
    size = std::min(size, m_buf_size - start - 4); // never past the buffer
    *length = std::max(0, std::min(*length, size));
    std::memcpy(buffer, m_packet_header + start + 4, static_cast<size_t>(*length));
    return true;
}

_boolean_t CRTPPacket::validate()
{
    if (get_version() != 2) {
        rtp_trace(4, "rtppacket", __LINE__, "rtp_header_validation: v != 2");
        return false;
    }
    _uint32_t type = get_payload_type();
    if (type >= 72 && type <= 76) {
        rtp_trace(4, "rtppacket", __LINE__, "rtp_header_validation: payload-type invalid %u - seq%u", type,
                  static_cast<unsigned>(get_sequence_number()));
        if (get_marker_flag())
            rtp_trace(4, "rtppacket", __LINE__, " (RTCP packet on RTP port?)");
        return false;
    }
    // The whole header, extension included, must lie within the packet.
    if (m_packet_size < get_header_size()) {
        rtp_trace(4, "rtppacket", __LINE__, "rtp_header_validation: packet length is smaller than the header");
        return false;
    }
    if (!get_pad_flag())
        return true;
    _int32_t limit = m_packet_size - get_header_size();
    _int32_t padding = m_packet_size > 0 ? m_packet_header[m_packet_size - 1] : 0;
    if (padding > limit) {
        rtp_trace(4, "rtppacket", __LINE__, "rtp_header_validation: padding greater than payload length");
        return false;
    }
    if (padding == 0) {
        rtp_trace(4, "rtppacket", __LINE__, "rtp_header_validation: padding zero");
        return false;
    }
    return true;
}
