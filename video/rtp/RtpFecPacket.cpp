// XOR and Reed-Solomon parity packets.
#include "video/rtp/RtpFecPacket.h"

#include <cstring>

namespace {

// XOR FEC header, offsets from packet byte 12.
const int kXorSnBase = 0;
const int kXorLengthRecovery = 2;
const int kXorEAndPt = 4;
const uint32_t kXorMaskBits = 0xFFFFFF;
const int kXorTsRecovery = 8;
const unsigned char kXorExtensionBit = 0x80;
const unsigned char kXorPtBits = 0x7F;

// RS header, offsets from the payload start.
const int kRsSnBase = 0;
const int kRsRecoverLength = 2;
const int kRsIndex = 4;
const int kRsCount = 5;
const int kRsMask = 6;

// Address of width bytes at offset within a buffer of size bytes, or null.
unsigned char* FieldIn(unsigned char* buffer, int size, int offset, int width)
{
    if (!buffer || offset < 0 || offset > size - width)
        return nullptr;
    return buffer + offset;
}

} // namespace

// CRTPFECPacket ---------------------------------------------------------------

CRTPFECPacket::CRTPFECPacket(unsigned char* buffer, int length) : CMvxRtpPacket(buffer, length)
{
    use_fixed_header();
}

CRTPFECPacket::CRTPFECPacket(int size) : CMvxRtpPacket(size) {}

CRTPFECPacket::CRTPFECPacket(CRTPFECPacket& other) : CMvxRtpPacket(other)
{
    use_fixed_header();
}

CRTPFECPacket::~CRTPFECPacket() = default;

void CRTPFECPacket::use_fixed_header()
{
    if (m_nPacketSize >= MVX_RTP_FIXED_HEADER_SIZE)
        m_nPayloadSize = m_nPacketSize - MVX_RTP_FIXED_HEADER_SIZE;
}

unsigned int CRTPFECPacket::get_contrib_source(int /*idx*/) const
{
    return 0;
}

bool CRTPFECPacket::set_contrib_source(int /*idx*/, unsigned int /*csrc*/)
{
    return false;
}

int CRTPFECPacket::get_header_size() const
{
    return MVX_RTP_FIXED_HEADER_SIZE;
}

bool CRTPFECPacket::get_extension(unsigned short /*profile*/, unsigned char* /*out*/, int* /*len*/) const
{
    return false;
}

bool CRTPFECPacket::set_extension(unsigned short /*profile*/, unsigned char* /*data*/, int /*len*/)
{
    return false;
}

bool CRTPFECPacket::validate()
{
    // The base checks go through the virtual header size, which is 12 here.
    // The P bit recovers the protected packets' padding flags: this packet
    // carries no padding, and its last byte is parity, not a padding count.
    bool pad = get_pad_flag();
    set_pad_flag(false);
    bool valid = CMvxRtpPacket::validate();
    set_pad_flag(pad);
    return valid;
}

unsigned char* CRTPFECPacket::fec_field(int offset, int width) const
{
    return FieldIn(m_pBuffer, m_nBufferSize, MVX_RTP_FIXED_HEADER_SIZE + offset, width);
}

unsigned short CRTPFECPacket::get_fec_sequence_number_base() const
{
    const unsigned char* p = fec_field(kXorSnBase, 2);
    if (!p)
        return 0;
    uint16_t word;
    memcpy(&word, p, 2);
    return mvx_net_to_host_short(word);
}

void CRTPFECPacket::set_fec_sequence_number_base(unsigned short base)
{
    unsigned char* p = fec_field(kXorSnBase, 2);
    if (!p)
        return;
    uint16_t word = mvx_host_to_net_short(base);
    memcpy(p, &word, 2);
}

unsigned short CRTPFECPacket::get_fec_recover_length() const
{
    const unsigned char* p = fec_field(kXorLengthRecovery, 2);
    if (!p)
        return 0;
    uint16_t word;
    memcpy(&word, p, 2);
    return mvx_net_to_host_short(word);
}

void CRTPFECPacket::set_fec_recover_length(unsigned short length)
{
    unsigned char* p = fec_field(kXorLengthRecovery, 2);
    if (!p)
        return;
    uint16_t word = mvx_host_to_net_short(length);
    memcpy(p, &word, 2);
}

bool CRTPFECPacket::get_fec_extension_flag() const
{
    const unsigned char* p = fec_field(kXorEAndPt, 1);
    return p && (*p & kXorExtensionBit) != 0;
}

void CRTPFECPacket::set_fec_extension_flag(bool flag)
{
    if (unsigned char* p = fec_field(kXorEAndPt, 1))
        *p = static_cast<unsigned char>(flag ? (*p | kXorExtensionBit) : (*p & kXorPtBits));
}

unsigned char CRTPFECPacket::get_fec_recover_payload_type() const
{
    const unsigned char* p = fec_field(kXorEAndPt, 1);
    return p ? static_cast<unsigned char>(*p & kXorPtBits) : 0;
}

void CRTPFECPacket::set_fec_recover_payload_type(unsigned char pt)
{
    if (unsigned char* p = fec_field(kXorEAndPt, 1))
        *p = static_cast<unsigned char>((*p & kXorExtensionBit) | (pt & kXorPtBits));
}

unsigned int CRTPFECPacket::get_fec_mask() const
{
    // The mask is the low three bytes of the word that the E bit and PT recovery begin.
    const unsigned char* p = fec_field(kXorEAndPt, 4);
    if (!p)
        return 0;
    uint32_t word;
    memcpy(&word, p, 4);
    return mvx_net_to_host_long(word) & kXorMaskBits;
}

void CRTPFECPacket::set_fec_mask(unsigned int mask)
{
    unsigned char* p = fec_field(kXorEAndPt, 4);
    if (!p)
        return;
    uint32_t word;
    memcpy(&word, p, 4);
    word = (mvx_net_to_host_long(word) & ~kXorMaskBits) | (mask & kXorMaskBits);
    word = mvx_host_to_net_long(word);
    memcpy(p, &word, 4);
}

unsigned int CRTPFECPacket::get_fec_recover_timestamp() const
{
    const unsigned char* p = fec_field(kXorTsRecovery, 4);
    if (!p)
        return 0;
    uint32_t word;
    memcpy(&word, p, 4);
    return mvx_net_to_host_long(word);
}

void CRTPFECPacket::set_fec_recover_timestamp(unsigned int ts)
{
    unsigned char* p = fec_field(kXorTsRecovery, 4);
    if (!p)
        return;
    uint32_t word = mvx_host_to_net_long(ts);
    memcpy(p, &word, 4);
}

// CRTPRSPacket ----------------------------------------------------------------

CRTPRSPacket::CRTPRSPacket(unsigned char* buffer, int length) : CMvxRtpPacket(buffer, length) {}

CRTPRSPacket::CRTPRSPacket(int size) : CMvxRtpPacket(size) {}

CRTPRSPacket::CRTPRSPacket(CRTPRSPacket& other) : CMvxRtpPacket(other) {}

CRTPRSPacket::~CRTPRSPacket() = default;

unsigned char* CRTPRSPacket::rs_field(const CMvxRtpPacket& packet, int offset, int width)
{
    return FieldIn(packet.get_buffer(), packet.get_buffer_size(), packet.get_header_size() + offset, width);
}

unsigned short CRTPRSPacket::get_rs_sequence_number_base(const CMvxRtpPacket& packet)
{
    const unsigned char* p = rs_field(packet, kRsSnBase, 2);
    if (!p)
        return 0;
    uint16_t word;
    memcpy(&word, p, 2);
    return mvx_net_to_host_short(word);
}

void CRTPRSPacket::set_rs_sequence_number_base(CMvxRtpPacket& packet, unsigned short base)
{
    unsigned char* p = rs_field(packet, kRsSnBase, 2);
    if (!p)
        return;
    uint16_t word = mvx_host_to_net_short(base);
    memcpy(p, &word, 2);
}

unsigned short CRTPRSPacket::get_rs_recover_length(const CMvxRtpPacket& packet)
{
    const unsigned char* p = rs_field(packet, kRsRecoverLength, 2);
    if (!p)
        return 0;
    uint16_t word;
    memcpy(&word, p, 2);
    return mvx_net_to_host_short(word);
}

void CRTPRSPacket::set_rs_recover_length(CMvxRtpPacket& packet, unsigned short length)
{
    unsigned char* p = rs_field(packet, kRsRecoverLength, 2);
    if (!p)
        return;
    uint16_t word = mvx_host_to_net_short(length);
    memcpy(p, &word, 2);
}

unsigned char CRTPRSPacket::get_rs_byte(const CMvxRtpPacket& packet, int offset)
{
    const unsigned char* p = rs_field(packet, offset, 1);
    return p ? *p : 0;
}

void CRTPRSPacket::set_rs_byte(CMvxRtpPacket& packet, int offset, unsigned char value)
{
    if (unsigned char* p = rs_field(packet, offset, 1))
        *p = value;
}

unsigned char CRTPRSPacket::get_rs_index(const CMvxRtpPacket& packet)
{
    return get_rs_byte(packet, kRsIndex);
}

void CRTPRSPacket::set_rs_index(CMvxRtpPacket& packet, unsigned char index)
{
    set_rs_byte(packet, kRsIndex, index);
}

unsigned char CRTPRSPacket::get_rs_count(const CMvxRtpPacket& packet)
{
    return get_rs_byte(packet, kRsCount);
}

void CRTPRSPacket::set_rs_count(CMvxRtpPacket& packet, unsigned char count)
{
    set_rs_byte(packet, kRsCount, count);
}

unsigned char CRTPRSPacket::get_rs_mask(const CMvxRtpPacket& packet)
{
    return get_rs_byte(packet, kRsMask);
}

void CRTPRSPacket::set_rs_mask(CMvxRtpPacket& packet, unsigned char mask)
{
    set_rs_byte(packet, kRsMask, mask);
}
