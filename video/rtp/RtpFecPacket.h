// The two parity packets of the RTP session's forward error correction: the
// XOR packet with an RFC 2733 style FEC header (CRTPFECPacket) and the
// Reed-Solomon packet with the engine's own RS header (CRTPRSPacket). Both are
// ordinary RTP packets whose payload starts with their FEC header; all FEC
// header fields are big-endian.
#pragma once

#include "video/rtp/MvxRtpPacket.h"

// Size of the XOR FEC header that follows the 12-byte RTP header.
#define MVX_RTP_XOR_FEC_HEADER_SIZE 12
// Size of the RS header at the start of the payload.
#define MVX_RTP_RS_FEC_HEADER_SIZE 8
// Packets one XOR parity packet can cover, counted from its SN base.
#define MVX_RTP_XOR_FEC_MAX_SPAN 24

// XOR parity packet. Its own P, X, CC and M fields carry the recovery values
// of the protected packets, so it never has a CSRC list or an extension: the
// header is always 12 bytes and the FEC header starts at byte 12.
//
// Accessors read and write the buffer only; a field that lies beyond the
// buffer reads as 0 and is not written.
class MVX_EXPORT CRTPFECPacket : public CMvxRtpPacket
{
public:
    CRTPFECPacket(unsigned char* buffer, int length);
    explicit CRTPFECPacket(int size);
    CRTPFECPacket(CRTPFECPacket& other);
    ~CRTPFECPacket() override;

    // The CC field is a recovery value, not a CSRC count.
    unsigned int get_contrib_source(int idx) const override;
    bool set_contrib_source(int idx, unsigned int csrc) override;
    int get_header_size() const override;
    bool get_extension(unsigned short profile, unsigned char* out, int* len) const override;
    bool set_extension(unsigned short profile, unsigned char* data, int len) override;
    // The RTP checks without the padding check (P is a recovery value).
    bool validate() override;

    unsigned short get_fec_sequence_number_base() const;
    void set_fec_sequence_number_base(unsigned short base);
    unsigned short get_fec_recover_length() const;
    void set_fec_recover_length(unsigned short length);
    bool get_fec_extension_flag() const;
    // Keeps the PT recovery bits.
    void set_fec_extension_flag(bool flag);
    unsigned char get_fec_recover_payload_type() const;
    // Keeps the E bit; pt must be below 128.
    void set_fec_recover_payload_type(unsigned char pt);
    // Packet SN base + i is covered when bit 0x800000 >> i is set.
    unsigned int get_fec_mask() const;
    // Leaves the E flag and PT recovery byte alone; mask must fit 24 bits.
    void set_fec_mask(unsigned int mask);
    unsigned int get_fec_recover_timestamp() const;
    void set_fec_recover_timestamp(unsigned int ts);

    // The packet's own P, X, CC and M fields read as recovery values.
    bool get_fec_recover_pad_flag() const { return get_pad_flag(); }
    bool get_fec_recover_extension_flag() const { return get_extension_flag(); }
    int get_fec_recover_contrib_src_count() const { return get_contrib_src_count(); }
    bool get_fec_recover_marker_flag() const { return get_marker_flag(); }

private:
    // The base computed the payload size with the ordinary header size while
    // this object was being built; it follows the fixed 12-byte header.
    void use_fixed_header();
    // Address of an FEC header field of width bytes at offset, or null when
    // it lies beyond the buffer.
    unsigned char* fec_field(int offset, int width) const;
};

// Reed-Solomon parity packet: an ordinary RTP header (extension block
// included) and the RS header at the start of the payload. Same accessor rule
// as above.
class MVX_EXPORT CRTPRSPacket : public CMvxRtpPacket
{
public:
    CRTPRSPacket(unsigned char* buffer, int length);
    explicit CRTPRSPacket(int size);
    CRTPRSPacket(CRTPRSPacket& other);
    ~CRTPRSPacket() override;

    // First of the k consecutive protected media packets.
    unsigned short get_rs_sequence_number_base() const { return get_rs_sequence_number_base(*this); }
    void set_rs_sequence_number_base(unsigned short base) { set_rs_sequence_number_base(*this, base); }
    // Low 16 bits of this packet's parity word over the protected lengths.
    unsigned short get_rs_recover_length() const { return get_rs_recover_length(*this); }
    void set_rs_recover_length(unsigned short length) { set_rs_recover_length(*this, length); }
    // Position among the group's parity packets.
    unsigned char get_rs_index() const { return get_rs_index(*this); }
    void set_rs_index(unsigned char index) { set_rs_index(*this, index); }
    // Parity packets of the group (n - k).
    unsigned char get_rs_count() const { return get_rs_count(*this); }
    void set_rs_count(unsigned char count) { set_rs_count(*this, count); }
    // Number k of protected media packets (a count, not a bit mask).
    unsigned char get_rs_mask() const { return get_rs_mask(*this); }
    void set_rs_mask(unsigned char mask) { set_rs_mask(*this, mask); }

    // The same fields on any packet object, for the sender, which fills
    // parity packets held in an array of plain packets.
    static unsigned short get_rs_sequence_number_base(const CMvxRtpPacket& packet);
    static void set_rs_sequence_number_base(CMvxRtpPacket& packet, unsigned short base);
    static unsigned short get_rs_recover_length(const CMvxRtpPacket& packet);
    static void set_rs_recover_length(CMvxRtpPacket& packet, unsigned short length);
    static unsigned char get_rs_index(const CMvxRtpPacket& packet);
    static void set_rs_index(CMvxRtpPacket& packet, unsigned char index);
    static unsigned char get_rs_count(const CMvxRtpPacket& packet);
    static void set_rs_count(CMvxRtpPacket& packet, unsigned char count);
    static unsigned char get_rs_mask(const CMvxRtpPacket& packet);
    static void set_rs_mask(CMvxRtpPacket& packet, unsigned char mask);

private:
    static unsigned char* rs_field(const CMvxRtpPacket& packet, int offset, int width);
    static unsigned char get_rs_byte(const CMvxRtpPacket& packet, int offset);
    static void set_rs_byte(CMvxRtpPacket& packet, int offset, unsigned char value);
};
