// The video engine's RTP packet: one RTP packet in network byte order in a
// buffer the object owns, with its header fields, CSRC list, header extension
// and one-byte extension elements, plus the byte-order, random and XOR helpers
// the rest of the RTP library shares.
#pragma once

#include <atomic>
#include <cstdint>

#include "video/platform/MvxDef.h"

// Size of the RTP fixed header.
#define MVX_RTP_FIXED_HEADER_SIZE 12
// Buffer size of a packet built from received bytes or copied, at least.
#define MVX_RTP_DEFAULT_PACKET_SIZE 1300
// Profile word of the one-byte header-extension block.
#define MVX_RTP_ONEBYTE_EXTENSION_PROFILE 0xBEDE

// Completeness mark the receive side puts on a NAL unit it hands over.
enum _packet_type_t {
    PKT_TYPE_COMPLETE = 0,
    PKT_TYPE_BROKEN = 1
};

class MVX_EXPORT CMvxRtpPacket
{
public:
    explicit CMvxRtpPacket(int size);
    CMvxRtpPacket(unsigned char* data, int len);
    CMvxRtpPacket(const CMvxRtpPacket& other);
    CMvxRtpPacket& operator=(const CMvxRtpPacket& other);
    virtual ~CMvxRtpPacket();

    // Contributing source word idx. The getter answers 0 for an index outside
    // the list. The setter grows the list when idx is at or beyond the count
    // (the header extension and the payload move back); false, packet
    // unchanged, when idx is above 15 or the grown packet would not fit the
    // buffer.
    virtual unsigned int get_contrib_source(int idx) const;
    virtual bool set_contrib_source(int idx, unsigned int csrc);

    // 12 + 4 x CC, plus 4 + 4 x the extension length when X is set. When the
    // extension header itself lies beyond the buffer the result is the size
    // up to and including that header, so validate() refuses the packet.
    virtual int get_header_size() const;

    // Copies the extension data (at most *len bytes and never past the
    // packet) when X is set and the profile matches; *len gets the count.
    virtual bool get_extension(unsigned short profile, unsigned char* out, int* len) const;
    // Inserts a generic extension of ceil(len/4) words in front of the
    // payload. Never replaces an existing one; false when nothing was done
    // (bad argument, X already set, or no room in the buffer).
    virtual bool set_extension(unsigned short profile, unsigned char* data, int len);

    // RFC 3550 A.1 checks; each failure writes one warning line.
    virtual bool validate();

    // Back to an empty packet (all zero, version 2); the buffer is kept.
    void reset();
    // Copies a whole packet (len >= 12); the buffer grows to len when it is
    // smaller. False, packet unchanged, for null data or len below 12.
    bool from_buffer(const unsigned char* data, int len);

    unsigned int get_version() const;
    void set_version(unsigned int version);
    bool get_pad_flag() const;
    void set_pad_flag(bool flag);
    bool get_extension_flag() const;
    void set_extension_flag(bool flag);
    int get_contrib_src_count() const;
    void set_contrib_src_count(int count);
    bool get_marker_flag() const;
    void set_marker_flag(bool flag);
    unsigned int get_payload_type() const;
    void set_payload_type(unsigned int pt);
    unsigned short get_sequence_number() const;
    void set_sequence_number(unsigned short seq);
    unsigned int get_timestamp() const;
    void set_timestamp(unsigned int ts);
    unsigned int get_sync_source() const;
    void set_sync_source(unsigned int ssrc);

    int get_payload_size() const { return m_nPayloadSize; }
    // Payload size n and packet size header + n; false, unchanged, when n is
    // negative or the packet would not fit the buffer.
    bool set_payload_size(int n);
    unsigned char* get_payload_ptr() const { return m_pBuffer + get_header_size(); }
    unsigned char* get_buffer() const { return m_pBuffer; }
    int get_buffer_size() const { return m_nBufferSize; }
    int get_packet_size() const { return m_nPacketSize; }
    operator char*() { return reinterpret_cast<char*>(m_pBuffer); }
    operator char const*() const { return reinterpret_cast<const char*>(m_pBuffer); }
    _packet_type_t get_packet_type() const { return m_ePacketType; }
    void set_packet_type(_packet_type_t type) { m_ePacketType = type; }

    bool get_onebyte_extension_element(unsigned char id, unsigned char*& element, int& size) const;
    // Elements are complete (id/length byte first, 1 to 17 bytes); the id
    // arguments are not consulted. False, packet unchanged, on a bad element,
    // a foreign extension, more than the scratch area holds, or no room. A
    // count of 0 opens an empty block, or repacks the existing one.
    bool add_onebyte_extension_element(unsigned char id, unsigned char* element, int size);
    bool add_onebyte_extension_elements(unsigned char* ids, unsigned char** elements, int* sizes, int count);

    // Readers and writers on a raw packet buffer. The caller vouches that the
    // buffer holds the fixed header (and, for get_header_size and
    // get_payload_ptr, the extension header when X is set).
    static unsigned int get_timestamp(const unsigned char* buf);
    static void set_timestamp(unsigned char* buf, unsigned int ts);
    static unsigned short get_sequence_number(const unsigned char* buf);
    static void set_sequence_number(unsigned char* buf, unsigned short seq);
    static unsigned int get_payload_type(const unsigned char* buf);
    static unsigned int get_ssrc(const unsigned char* buf);
    static int get_header_size(const unsigned char* buf);
    static unsigned char* get_payload_ptr(unsigned char* buf);
    // Extension data of buf (len bytes), or null; the profile is not compared.
    static unsigned char* get_extension(unsigned short profile, unsigned char* buf, int len);
    // First one-byte element with id in a 0xBEDE block that lies within len;
    // an element that runs past the block is not found.
    static bool get_onebyte_extension_element(unsigned char* buf, int len, unsigned char id, unsigned char*& element,
                                              int& size);

protected:
    // Moves the payload so that it starts delta bytes further on (back when
    // delta > 0). The caller has checked that it fits.
    void move_payload(unsigned char* oldStart, int delta);
    // The buffer becomes size bytes: the bytes held stay when the allocation
    // holds size, a new allocation (its bytes undefined) is made otherwise.
    void set_buffer_size(int size);

    unsigned char* m_pBuffer;
    int32_t m_nPayloadSize;
    int32_t m_nPacketSize;
    int32_t m_nBufferSize;
    _packet_type_t m_ePacketType;
    // Bytes allocated at m_pBuffer: at least m_nBufferSize.
    int32_t m_nAllocated;
};

// The checks of validate() on len bytes of a raw packet, without copying
// it; a buffer shorter than the fixed header fails them. For the code built
// with this library (the converter reads recorded packets), not exported.
bool MvxRtpValidateRaw(const unsigned char* buf, int len);
// Payload bytes without the padding a padded packet carries at its end; the
// payload size when the padding count does not fit the payload.
int MvxRtpMediaPayloadSize(const CMvxRtpPacket& aPacket);

// Reverses size bytes in place on a little-endian host; nothing otherwise.
MVX_EXPORT void mvx_swap(void* field, int size);
MVX_EXPORT unsigned int mvx_net_to_host_long(unsigned int v);
MVX_EXPORT unsigned int mvx_host_to_net_long(unsigned int v);
MVX_EXPORT unsigned short mvx_net_to_host_short(unsigned short v);
MVX_EXPORT unsigned short mvx_host_to_net_short(unsigned short v);

// A pseudo-random number that is never 0; seeds the C library's generator
// from the NTP clock on its first call.
MVX_EXPORT unsigned int random32();
// The draw behind random32, seeding on the first call that finds seeded false;
// the RTP session keeps a first-call flag of its own. The flag is atomic:
// sessions on several threads draw.
unsigned int mvx_draw_random32(std::atomic<bool>& seeded);

// dst[i] = a[i] ^ b[i]; dst may be a. Nothing for len <= 0.
MVX_EXPORT void deployXorProcess(unsigned char* dst, const unsigned char* a, const unsigned char* b, int len);
