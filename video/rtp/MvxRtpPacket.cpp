// RTP packet buffer, raw-buffer readers and the library's small shared helpers.
#include "video/rtp/MvxRtpPacket.h"

#include <cstdlib>
#include <cstring>

#include "video/platform/MvxUtil.h"
#include "video/rtp/MvxRtpTime.h"
#include "video/rtp/MvxRtpTrace.h"

namespace {

// Room for a gathered one-byte extension block.
const int kElementScratchSize = 1300;

}  // namespace

// A size of zero or less leaves the field untouched, so mvx_engine_swap is called with positive
// sizes alone.
void mvx_swap(void* field, int size)
{
    if (size > 0)
        mvx_engine_swap(field, size);
}

unsigned int mvx_net_to_host_long(unsigned int v)
{
    uint32_t w = v;
    mvx_swap(&w, 4);
    return w;
}

// Converting to and from network order is the same operation, since a byte reversal undoes itself:
// on a little-endian host 0x01020304 becomes 0x04030201, and a second pass restores it. The 16-bit
// pair below relies on this too.
unsigned int mvx_host_to_net_long(unsigned int v)
{
    return mvx_net_to_host_long(v);
}

unsigned short mvx_net_to_host_short(unsigned short v)
{
    uint16_t w = v;
    mvx_swap(&w, 2);
    return w;
}

unsigned short mvx_host_to_net_short(unsigned short v)
{
    return mvx_net_to_host_short(v);
}

unsigned int mvx_draw_random32(std::atomic<bool>& seeded)
{
    // The seed is set just while the caller's flag is false, so later draws continue the sequence
    // instead of restarting it. The generator behind srand and rand belongs to the whole process,
    // so a second flag, such as a session's own, seeds it again for everyone.
    if (!seeded.load()) {
        _time_t now = _time_t::now();
        srand(now.getsecond() | now.getfraction());
        seeded.store(true);
    }
    unsigned int value;
    // Zero is drawn again, so callers may use 0 to mean that no value has been set.
    do {
        value = static_cast<unsigned int>(rand());
    } while (value == 0);
    return value;
}

unsigned int random32()
{
    static std::atomic<bool> s_bSeeded{false};
    return mvx_draw_random32(s_bSeeded);
}

void deployXorProcess(unsigned char* dst, const unsigned char* a, const unsigned char* b, int len)
{
    if (!dst || !a || !b || len <= 0)
        return;
    int i = 0;
    // Whole 8-byte blocks go first, through memcpy because the pointers may have no particular
    // alignment. Both input blocks are loaded before dst is written, which is what lets dst be the
    // same buffer as a. With len 19 this loop covers bytes 0 to 15 and the byte loop after it
    // finishes 16, 17 and 18.
    if (len >= 8) {
        for (; i + 8 <= len; i += 8) {
            uint32_t a0, a1, b0, b1;
            memcpy(&a0, a + i, 4);
            memcpy(&a1, a + i + 4, 4);
            memcpy(&b0, b + i, 4);
            memcpy(&b1, b + i + 4, 4);
            a0 ^= b0;
            a1 ^= b1;
            memcpy(dst + i, &a0, 4);
            memcpy(dst + i + 4, &a1, 4);
        }
    }
    for (; i < len; ++i)
        dst[i] = a[i] ^ b[i];
}

// ---------------------------------------------------------------------------

CMvxRtpPacket::CMvxRtpPacket(int size)
    : m_pBuffer(nullptr),
      m_nPayloadSize(0),
      m_nPacketSize(0),
      m_nBufferSize(0),
      m_ePacketType(PKT_TYPE_BROKEN),
      m_nAllocated(0)
{
    // The fixed header must always be addressable, whatever size is asked for.
    set_buffer_size(size < MVX_RTP_FIXED_HEADER_SIZE ? MVX_RTP_FIXED_HEADER_SIZE : size);
    // A new allocation holds undefined bytes, and the header getters read flags and counts
    // straight from it, so the buffer is cleared before anything else uses the object.
    reset();
}

CMvxRtpPacket::CMvxRtpPacket(unsigned char* data, int len) : CMvxRtpPacket(len > MVX_RTP_DEFAULT_PACKET_SIZE ? len : MVX_RTP_DEFAULT_PACKET_SIZE)
{
    // A refused copy leaves an empty packet, which validate() turns down.
    from_buffer(data, len);
}

CMvxRtpPacket::CMvxRtpPacket(const CMvxRtpPacket& other)
    : CMvxRtpPacket(other.m_nPacketSize > MVX_RTP_DEFAULT_PACKET_SIZE ? other.m_nPacketSize
                                                                     : MVX_RTP_DEFAULT_PACKET_SIZE)
{
    m_ePacketType = other.m_ePacketType;
    // Only the packet's own bytes are copied, not the rest of the other buffer. from_buffer calls
    // the virtual get_header_size, but inside a constructor that call resolves to this class's
    // version, so the payload size computed here follows the plain RTP layout even when a derived
    // object is being built.
    from_buffer(other.m_pBuffer, other.m_nPacketSize);
}

CMvxRtpPacket& CMvxRtpPacket::operator=(const CMvxRtpPacket& other)
{
    // Without this test memcpy would be given the same memory as source and destination, which it
    // does not allow.
    if (this == &other)
        return *this;
    // Unlike the copy constructor, assignment takes over the other buffer's size and its full
    // contents, including bytes beyond the packet size. The usable size can therefore shrink, and
    // pointers taken into this buffer earlier may be invalid afterwards.
    set_buffer_size(other.m_nBufferSize);
    memcpy(m_pBuffer, other.m_pBuffer, other.m_nBufferSize);
    m_nPayloadSize = other.m_nPayloadSize;
    m_nPacketSize = other.m_nPacketSize;
    m_ePacketType = other.m_ePacketType;
    return *this;
}

CMvxRtpPacket::~CMvxRtpPacket()
{
    delete[] m_pBuffer;
}

void CMvxRtpPacket::reset()
{
    memset(m_pBuffer, 0, m_nBufferSize);
    m_nPayloadSize = 0;
    m_nPacketSize = 0;
    m_ePacketType = PKT_TYPE_BROKEN;
    set_version(2);
}

void CMvxRtpPacket::set_buffer_size(int size)
{
    if (m_nAllocated < size) {
        // The new block is allocated before the old one is freed, so if the allocation throws, the
        // object still owns its old buffer. The old bytes are not carried over, so a caller that
        // grows the buffer has to fill it again.
        unsigned char* grown = new unsigned char[size];
        delete[] m_pBuffer;
        m_pBuffer = grown;
        m_nAllocated = size;
    }
    // The usable size may drop below the allocation: asking for 500 bytes with 1300 allocated
    // keeps the block and just lowers the limit that the fit checks use. A later request for up to
    // 1300 then needs no allocation.
    m_nBufferSize = size;
}

bool CMvxRtpPacket::from_buffer(const unsigned char* data, int len)
{
    if (!data || len < MVX_RTP_FIXED_HEADER_SIZE)
        return false;
    // data must not point into this packet's own buffer: growing frees that buffer, and the memcpy
    // below does not allow overlap.
    if (m_nBufferSize < len)
        set_buffer_size(len);
    memcpy(m_pBuffer, data, len);
    m_nPacketSize = len;
    // The payload size goes negative when the header claims more than arrived: 12 bytes with a
    // CSRC count of 2 give 12 - 20 = -8. The copy still succeeds and validate() turns the packet
    // down; the editing methods count such a payload as 0 bytes in their fit checks.
    m_nPayloadSize = len - get_header_size();
    return true;
}

// Fixed header ---------------------------------------------------------------

unsigned int CMvxRtpPacket::get_version() const
{
    return m_pBuffer[0] >> 6;
}

void CMvxRtpPacket::set_version(unsigned int version)
{
    m_pBuffer[0] = static_cast<unsigned char>((m_pBuffer[0] & 0x3F) | ((version & 0x03) << 6));
}

bool CMvxRtpPacket::get_pad_flag() const
{
    return (m_pBuffer[0] & 0x20) != 0;
}

void CMvxRtpPacket::set_pad_flag(bool flag)
{
    m_pBuffer[0] = static_cast<unsigned char>(flag ? (m_pBuffer[0] | 0x20) : (m_pBuffer[0] & ~0x20));
}

bool CMvxRtpPacket::get_extension_flag() const
{
    return (m_pBuffer[0] & 0x10) != 0;
}

// This changes only the bit. The header size starts or stops counting an extension at once, while
// no bytes move and the stored sizes stay as they were; set_extension and
// add_onebyte_extension_elements do that work themselves.
void CMvxRtpPacket::set_extension_flag(bool flag)
{
    m_pBuffer[0] = static_cast<unsigned char>(flag ? (m_pBuffer[0] | 0x10) : (m_pBuffer[0] & ~0x10));
}

int CMvxRtpPacket::get_contrib_src_count() const
{
    return m_pBuffer[0] & 0x0F;
}

// Only the low four bits of the first byte change. Nothing is moved to make room for the list, so
// set_contrib_source is the method to use once an extension or payload is in place.
void CMvxRtpPacket::set_contrib_src_count(int count)
{
    m_pBuffer[0] = static_cast<unsigned char>((m_pBuffer[0] & 0xF0) | (count & 0x0F));
}

bool CMvxRtpPacket::get_marker_flag() const
{
    return (m_pBuffer[1] & 0x80) != 0;
}

void CMvxRtpPacket::set_marker_flag(bool flag)
{
    m_pBuffer[1] = static_cast<unsigned char>(flag ? (m_pBuffer[1] | 0x80) : (m_pBuffer[1] & 0x7F));
}

unsigned int CMvxRtpPacket::get_payload_type() const
{
    return m_pBuffer[1] & 0x7F;
}

void CMvxRtpPacket::set_payload_type(unsigned int pt)
{
    m_pBuffer[1] = static_cast<unsigned char>((m_pBuffer[1] & 0x80) | (pt & 0x7F));
}

unsigned short CMvxRtpPacket::get_sequence_number() const
{
    return get_sequence_number(m_pBuffer);
}

void CMvxRtpPacket::set_sequence_number(unsigned short seq)
{
    set_sequence_number(m_pBuffer, seq);
}

unsigned int CMvxRtpPacket::get_timestamp() const
{
    return get_timestamp(m_pBuffer);
}

void CMvxRtpPacket::set_timestamp(unsigned int ts)
{
    set_timestamp(m_pBuffer, ts);
}

unsigned int CMvxRtpPacket::get_sync_source() const
{
    return get_ssrc(m_pBuffer);
}

void CMvxRtpPacket::set_sync_source(unsigned int ssrc)
{
    uint32_t word = mvx_host_to_net_long(ssrc);
    memcpy(m_pBuffer + 8, &word, 4);
}

unsigned int CMvxRtpPacket::get_contrib_source(int idx) const
{
    if (idx < 0 || idx >= get_contrib_src_count())
        return 0;
    int offset = MVX_RTP_FIXED_HEADER_SIZE + 4 * idx;
    // The index is already below the count, but the count comes from the packet and can promise
    // more words than a small buffer holds.
    if (offset + 4 > m_nBufferSize)
        return 0;
    uint32_t word;
    memcpy(&word, m_pBuffer + offset, 4);
    return mvx_net_to_host_long(word);
}

// The regions usually overlap, hence memmove. A negative delta pulls the payload forward, which
// happens when an extension block is repacked into fewer words.
void CMvxRtpPacket::move_payload(unsigned char* oldStart, int delta)
{
    if (m_nPayloadSize > 0 && delta != 0)
        memmove(oldStart + delta, oldStart, m_nPayloadSize);
}

bool CMvxRtpPacket::set_contrib_source(int idx, unsigned int csrc)
{
    if (idx < 0 || idx > 15)
        return false;
    int count = get_contrib_src_count();
    if (idx >= count) {
        int header = get_header_size();
        // Growing to index idx opens the slots from count up to idx: with one entry present and
        // idx 3, delta is 4 * (3 + 1 - 1) = 12 bytes. This call writes just the slot at idx, so a
        // list is best filled in ascending order, one slot per call.
        int delta = 4 * (idx + 1 - count);
        int payload = m_nPayloadSize > 0 ? m_nPayloadSize : 0;
        if (header + delta + payload > m_nBufferSize)
            return false;
        // The list lies in front of the header extension: the extension
        // moves back with the payload, or the new words would overwrite its
        // profile and length and every size read from them afterwards.
        int listEnd = MVX_RTP_FIXED_HEADER_SIZE + 4 * count;
        // The moved range is the extension plus the payload. With one CSRC, an 8-byte extension
        // and 100 payload bytes, listEnd is 16, header is 24 and 108 bytes move.
        int moved = header - listEnd + payload;
        set_contrib_src_count(idx + 1);
        if (moved > 0)
            memmove(m_pBuffer + listEnd + delta, m_pBuffer + listEnd, moved);
        // The header size has to be read after the memmove: the new count makes get_header_size
        // look for the extension's length word at its new place.
        m_nPacketSize = get_header_size() + m_nPayloadSize;
    }
    uint32_t word = mvx_host_to_net_long(csrc);
    memcpy(m_pBuffer + MVX_RTP_FIXED_HEADER_SIZE + 4 * idx, &word, 4);
    return true;
}

// Sizes ----------------------------------------------------------------------

int CMvxRtpPacket::get_header_size() const
{
    // For example, two CSRCs and an extension of 3 words give 12 + 8 + 4 + 12 = 36 bytes.
    int size = MVX_RTP_FIXED_HEADER_SIZE + 4 * get_contrib_src_count();
    if (get_extension_flag()) {
        if (size + 4 > m_nBufferSize)
            return size + 4;
        uint16_t words;
        memcpy(&words, m_pBuffer + size + 2, 2);
        size += 4 + 4 * mvx_net_to_host_short(words);
    }
    return size;
}

bool CMvxRtpPacket::set_payload_size(int n)
{
    int header = get_header_size();
    if (n < 0 || header + n > m_nBufferSize)
        return false;
    // The packet size is derived from the header as it stands now, so CSRC and extension flags set
    // by hand must be final before this call.
    m_nPayloadSize = n;
    m_nPacketSize = header + n;
    return true;
}

int MvxRtpMediaPayloadSize(const CMvxRtpPacket& aPacket)
{
    const int payload = aPacket.get_payload_size();
    const int packet = aPacket.get_packet_size();
    if (!aPacket.get_pad_flag() || payload <= 0 || packet > aPacket.get_buffer_size())
        return payload;
    // The last byte of a padded packet counts the padding, itself included. With a payload of 100
    // bytes, a count of 4 gives 96, while a count of 200 cannot be right and gives 100 back.
    int padding = aPacket.get_buffer()[packet - 1];
    return padding <= payload ? payload - padding : payload;
}

// Header extension -----------------------------------------------------------

bool CMvxRtpPacket::get_extension(unsigned short profile, unsigned char* out, int* len) const
{
    if (!get_extension_flag() || !out || !len)
        return false;
    int base = MVX_RTP_FIXED_HEADER_SIZE + 4 * get_contrib_src_count();
    // The packet size may come from header arithmetic and the buffer size may be smaller, so the
    // lower of the two bounds the reads.
    int limit = m_nPacketSize < m_nBufferSize ? m_nPacketSize : m_nBufferSize;
    if (base + 4 > limit)
        return false;
    uint16_t head[2];
    memcpy(head, m_pBuffer + base, 4);
    if (mvx_net_to_host_short(head[0]) != profile)
        return false;
    int count = 4 * mvx_net_to_host_short(head[1]);
    // The length word is taken from the packet and is cut first to the bytes present, then to the
    // caller's room: 3 words claim 12 bytes, 8 present bytes cut that to 8, and a *len of 4 cuts
    // it to 4. A negative *len ends up as 0.
    if (count > limit - base - 4)
        count = limit - base - 4;
    if (count > *len)
        count = *len;
    if (count < 0)
        count = 0;
    memcpy(out, m_pBuffer + base + 4, count);
    *len = count;
    return true;
}

bool CMvxRtpPacket::set_extension(unsigned short profile, unsigned char* data, int len)
{
    if (!data || len < 1 || get_extension_flag())
        return false;
    // The data is rounded up to whole words: 5 bytes need 2 words, so delta is 12 with the 4-byte
    // extension header, and 3 zero bytes fill the end.
    int words = (len + 3) / 4;
    int delta = 4 + 4 * words;
    int header = get_header_size();
    int payload = m_nPayloadSize > 0 ? m_nPayloadSize : 0;
    if (words > 0xFFFF || header + delta + payload > m_nBufferSize)
        return false;
    unsigned char* start = m_pBuffer + header;
    // The payload must move before the header words are written, because they land where it began.
    move_payload(start, delta);
    uint16_t head[2] = {mvx_host_to_net_short(profile), mvx_host_to_net_short(static_cast<unsigned short>(words))};
    memcpy(start, head, 4);
    memcpy(start + 4, data, len);
    memset(start + 4 + len, 0, 4 * words - len);
    // The flag is set last because the header size must still exclude the extension while the
    // insertion point is worked out, and must include it for the packet size on the next line.
    set_extension_flag(true);
    m_nPacketSize = get_header_size() + m_nPayloadSize;
    return true;
}

// On success element points into this packet's buffer at the id/length byte, and size counts that
// byte. The pointer stays usable only until the packet is changed or its buffer replaced.
bool CMvxRtpPacket::get_onebyte_extension_element(unsigned char id, unsigned char*& element, int& size) const
{
    if (!get_extension_flag())
        return false;
    int len = m_nPacketSize < m_nBufferSize ? m_nPacketSize : m_nBufferSize;
    return get_onebyte_extension_element(m_pBuffer, len, id, element, size);
}

bool CMvxRtpPacket::add_onebyte_extension_element(unsigned char id, unsigned char* element, int size)
{
    return add_onebyte_extension_elements(&id, &element, &size, 1);
}

bool CMvxRtpPacket::add_onebyte_extension_elements(unsigned char* /*ids*/, unsigned char** elements, int* sizes,
                                                   int count)
{
    // No element to add still opens an empty block, or repacks the one there.
    if (count < 0)
        count = 0;
    if (count > 0 && (!elements || !sizes))
        return false;
    int total = 0;
    for (int i = 0; i < count; ++i) {
        // The upper limit follows from the format: the low four bits of the first byte reach 15,
        // and an element takes that value plus 2 bytes, so 17 at most.
        if (!elements[i] || sizes[i] < 1 || sizes[i] > 17)
            return false;
        total += sizes[i];
    }

    int base = MVX_RTP_FIXED_HEADER_SIZE + 4 * get_contrib_src_count();
    int payload = m_nPayloadSize > 0 ? m_nPayloadSize : 0;

    // With no extension yet, base is also where the payload starts. Elements totalling 6 bytes
    // take 2 words, so the payload moves by 4 + 8 = 12 bytes and 2 zero bytes pad the block.
    if (!get_extension_flag()) {
        int words = (total + 3) / 4;
        int delta = 4 + 4 * words;
        if (base + delta + payload > m_nBufferSize)
            return false;
        unsigned char* start = m_pBuffer + base;
        move_payload(start, delta);
        start[0] = 0xBE;
        start[1] = 0xDE;
        uint16_t count16 = mvx_host_to_net_short(static_cast<unsigned short>(words));
        memcpy(start + 2, &count16, 2);
        unsigned char* w = start + 4;
        for (int i = 0; i < count; ++i) {
            memcpy(w, elements[i], sizes[i]);
            w += sizes[i];
        }
        memset(w, 0, 4 * words - total);
        set_extension_flag(true);
        m_nPacketSize = get_header_size() + m_nPayloadSize;
        return true;
    }

    if (base + 4 > m_nBufferSize)
        return false;
    unsigned char* block = m_pBuffer + base + 4;
    if (m_pBuffer[base] != 0xBE || m_pBuffer[base + 1] != 0xDE)
        return false;
    uint16_t oldWords;
    memcpy(&oldWords, m_pBuffer + base + 2, 2);
    int oldBytes = 4 * mvx_net_to_host_short(oldWords);
    // This proves that the old block lies inside the buffer before the loop below walks it.
    if (base + 4 + oldBytes + payload > m_nBufferSize)
        return false;

    // Gather the existing elements without their padding, then the new ones.
    unsigned char scratch[kElementScratchSize];
    // Gathering into scratch leaves the packet untouched until the last check has passed, so the
    // failure returns below need nothing undone.
    int gathered = 0;
    for (int off = 0; off < oldBytes;) {
        unsigned char b = block[off];
        if (b == 0) {
            ++off;
            continue;
        }
        // The low four bits hold the data length minus one, and the id/length byte adds one more:
        // 0x32 is id 3 with 3 data bytes, 4 bytes in total. Zero bytes between elements are
        // padding and are dropped.
        int elementSize = (b & 0x0F) + 2;
        if (off + elementSize > oldBytes || gathered + elementSize > kElementScratchSize)
            return false;
        memcpy(scratch + gathered, block + off, elementSize);
        gathered += elementSize;
        off += elementSize;
    }
    for (int i = 0; i < count; ++i) {
        if (gathered + sizes[i] > kElementScratchSize)
            return false;
        memcpy(scratch + gathered, elements[i], sizes[i]);
        gathered += sizes[i];
    }
    // Padding is recomputed for the merged block. An old block of 8 bytes holding 6 bytes of
    // elements, plus a new element of 3, gathers 9 bytes and needs 12, so delta is 4; dropping
    // enough old padding can make delta zero or negative.
    int newBytes = (gathered + 3) / 4 * 4;
    if (newBytes > kElementScratchSize || newBytes / 4 > 0xFFFF)
        return false;
    memset(scratch + gathered, 0, newBytes - gathered);
    int delta = newBytes - oldBytes;
    if (base + 4 + newBytes + payload > m_nBufferSize)
        return false;
    // The payload leaves first, since a larger block overwrites its old start. The new length word
    // must then be stored before get_header_size reads it for the packet size.
    move_payload(block + oldBytes, delta);
    memcpy(block, scratch, newBytes);
    uint16_t newWords = mvx_host_to_net_short(static_cast<unsigned short>(newBytes / 4));
    memcpy(m_pBuffer + base + 2, &newWords, 2);
    m_nPacketSize = get_header_size() + m_nPayloadSize;
    return true;
}

// Validity -------------------------------------------------------------------

namespace {

// The checks with the header size given; buf holds at least the fixed
// header's bytes.
bool ValidateWithHeader(const unsigned char* buf, int len, int header)
{
    unsigned int version = buf[0] >> 6;
    if (version != 2) {
        MVX_RTP_WARNING_TRACE("CMvxRtpPacket::validate, version isn't supported, version = " << version);
        return false;
    }
    unsigned int pt = CMvxRtpPacket::get_payload_type(buf);
    // These values are what RTCP packet types 200 to 204 look like when read as RTP: 200 is 0xC8,
    // which splits into a set marker bit and payload type 72. That is why the marker decides
    // whether the second warning is written.
    if (pt >= 72 && pt <= 76) {
        bool marker = (buf[1] & 0x80) != 0;
        MVX_RTP_WARNING_TRACE("CMvxRtpPacket::validate, payload type is reserved, payload-type = "
                              << pt << ", seq " << CMvxRtpPacket::get_sequence_number(buf)
                              << ", marker-flag = " << (int)marker);
        if (marker)
            MVX_RTP_WARNING_TRACE("CMvxRtpPacket::validate, RTCP packet is on RTP port?");
        return false;
    }
    // This must precede the padding check, which relies on len - header not being negative. It is
    // also where an empty packet fails, with length 0 against a header of at least 12.
    if (len < header) {
        MVX_RTP_WARNING_TRACE("CMvxRtpPacket::validate, packet length is smaller than the header size");
        return false;
    }
    if (buf[0] & 0x20) {
        // The padding count is the packet's last byte; an empty payload makes
        // that a header byte, which then cannot pass either check.
        int padding = buf[len - 1];
        // Padding may fill the whole payload but not more: with 112 bytes and a 12-byte header, a
        // count of 100 passes and 101 fails.
        if (padding > len - header) {
            MVX_RTP_WARNING_TRACE("CMvxRtpPacket::validate, padding is greater than payload length");
            return false;
        }
        if (padding == 0) {
            MVX_RTP_WARNING_TRACE("CMvxRtpPacket::validate, padding is zero");
            return false;
        }
    }
    return true;
}

}  // namespace

bool CMvxRtpPacket::validate()
{
    if (m_nPacketSize > m_nBufferSize) {
        MVX_RTP_WARNING_TRACE("CMvxRtpPacket::validate, packet length is smaller than the header size");
        return false;
    }
    // The header size is the virtual one: an FEC packet's is fixed.
    return ValidateWithHeader(m_pBuffer, m_nPacketSize, get_header_size());
}

bool MvxRtpValidateRaw(const unsigned char* buf, int len)
{
    if (!buf || len < MVX_RTP_FIXED_HEADER_SIZE) {
        MVX_RTP_WARNING_TRACE("CMvxRtpPacket::validate, packet length is smaller than the header size");
        return false;
    }
    // The extension's length word is read only where the packet holds it.
    int header = MVX_RTP_FIXED_HEADER_SIZE + 4 * (buf[0] & 0x0F);
    if ((buf[0] & 0x10) && header + 4 <= len) {
        uint16_t words;
        memcpy(&words, buf + header + 2, 2);
        header += 4 + 4 * mvx_net_to_host_short(words);
    } else if (buf[0] & 0x10) {
        // The extension header is cut off here, so adding its 4 bytes pushes the header size past
        // len and the shared length check refuses the packet. With 14 bytes, no CSRC and the
        // extension flag set, header becomes 16.
        header += 4;
    }
    return ValidateWithHeader(buf, len, header);
}


// Raw buffer readers -----------------------------------------------------------

unsigned int CMvxRtpPacket::get_timestamp(const unsigned char* buf)
{
    // memcpy is used because a raw packet pointer need not be aligned for a 32-bit read. The other
    // readers and writers here do the same.
    uint32_t word;
    memcpy(&word, buf + 4, 4);
    return mvx_net_to_host_long(word);
}

void CMvxRtpPacket::set_timestamp(unsigned char* buf, unsigned int ts)
{
    uint32_t word = mvx_host_to_net_long(ts);
    memcpy(buf + 4, &word, 4);
}

unsigned short CMvxRtpPacket::get_sequence_number(const unsigned char* buf)
{
    uint16_t word;
    memcpy(&word, buf + 2, 2);
    return mvx_net_to_host_short(word);
}

void CMvxRtpPacket::set_sequence_number(unsigned char* buf, unsigned short seq)
{
    uint16_t word = mvx_host_to_net_short(seq);
    memcpy(buf + 2, &word, 2);
}

unsigned int CMvxRtpPacket::get_payload_type(const unsigned char* buf)
{
    return buf[1] & 0x7F;
}

unsigned int CMvxRtpPacket::get_ssrc(const unsigned char* buf)
{
    uint32_t word;
    memcpy(&word, buf + 8, 4);
    return mvx_net_to_host_long(word);
}

int CMvxRtpPacket::get_header_size(const unsigned char* buf)
{
    if (!buf)
        return 0;
    int size = MVX_RTP_FIXED_HEADER_SIZE + 4 * (buf[0] & 0x0F);
    if (buf[0] & 0x10) {
        uint16_t words;
        memcpy(&words, buf + size + 2, 2);
        size += 4 + 4 * mvx_net_to_host_short(words);
    }
    return size;
}

unsigned char* CMvxRtpPacket::get_payload_ptr(unsigned char* buf)
{
    return buf ? buf + get_header_size(buf) : nullptr;
}

unsigned char* CMvxRtpPacket::get_extension(unsigned short /*profile*/, unsigned char* buf, int len)
{
    if (!buf || len < MVX_RTP_FIXED_HEADER_SIZE || !(buf[0] & 0x10))
        return nullptr;
    // The 16 is the fixed header plus the 4-byte extension header. An offset equal to len is
    // accepted: the extension header is then complete but no data follows, and the pointer
    // returned is the end of the packet.
    int offset = 16 + 4 * (buf[0] & 0x0F);
    if (offset > len)
        return nullptr;
    return buf + offset;
}

bool CMvxRtpPacket::get_onebyte_extension_element(unsigned char* buf, int len, unsigned char id,
                                                  unsigned char*& element, int& size)
{
    unsigned char* ext = get_extension(0, buf, len);
    // The 4 bytes before ext are the profile and length words, and get_extension has made sure
    // they lie within len.
    if (!ext || ext[-4] != 0xBE || ext[-3] != 0xDE)
        return false;
    uint16_t words;
    memcpy(&words, ext - 2, 2);
    int blockBytes = 4 * mvx_net_to_host_short(words);
    // The header size includes the full extension, so passing this test keeps the walk below
    // inside the buffer whatever length the packet claims.
    if (get_header_size(buf) > len)
        return false;
    for (int off = 0; off < blockBytes;) {
        unsigned char b = ext[off];
        if (b == 0) {
            ++off;
            continue;
        }
        int elementSize = (b & 0x0F) + 2;
        if (off + elementSize > blockBytes)
            return false;
        // The id is in the upper four bits: 0x51 is id 5 and 3 bytes long. The first match wins,
        // and element and size are left as they were when nothing matches.
        if ((b >> 4) == id) {
            element = ext + off;
            size = elementSize;
            return true;
        }
        off += elementSize;
    }
    return false;
}
