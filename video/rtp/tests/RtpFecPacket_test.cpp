// Wire forms of the XOR and Reed-Solomon parity packets: fixtures parsed
// field by field, the same packets built through the setters, and accessors
// that stay inside small buffers.
#include "video/rtp/RtpFecPacket.h"

#include <gtest/gtest.h>

#include <vector>

#include "video/rtp/tests/MvxRtpTestTools.h"

using mvxrtptest::PacketBytes;

namespace {

typedef std::vector<unsigned char> Bytes;

// XOR parity packet: P and M recovery bits set, CC recovery 3, PT 111, seq
// 0x1234, ts 0x01020304, SSRC 0xCAFEBABE; SN base 1000, length recovery 104,
// E clear, PT recovery 0x60, mask 0xD00000 (1000, 1001, 1003), TS recovery
// 0xA0B0C0D0; then four parity bytes.
constexpr unsigned char kXorParity[] = {
    0xA3, 0xEF, 0x12, 0x34, 0x01, 0x02, 0x03, 0x04, 0xCA, 0xFE, 0xBA, 0xBE,
    0x03, 0xE8, 0x00, 0x68, 0x60, 0xD0, 0x00, 0x00, 0xA0, 0xB0, 0xC0, 0xD0,
    0x11, 0x22, 0x33, 0x44};

// Reed-Solomon parity packet with a one-byte extension block (one 3-byte
// element and a padding byte): PT 111, seq 5002, ts 90000, SSRC 7; RS SN base
// 4996, recover length 0x0456, index 2, count 3, mask 4, reserved 0; then the
// parity bytes.
constexpr unsigned char kRsParity[] = {
    0x90, 0x6F, 0x13, 0x8A, 0x00, 0x01, 0x5F, 0x90, 0x00, 0x00, 0x00, 0x07,
    0xBE, 0xDE, 0x00, 0x01, 0x12, 0xAA, 0xBB, 0x00,
    0x13, 0x84, 0x04, 0x56, 0x02, 0x03, 0x04, 0x00,
    0x55, 0x66, 0x77};

} // namespace

TEST(RtpFecPacket, XorFixtureReadsFieldByField)
{
    CRTPFECPacket packet(const_cast<unsigned char*>(kXorParity), sizeof(kXorParity));
    EXPECT_TRUE(packet.validate());
    EXPECT_EQ(12, packet.get_header_size()) << "CC is a recovery value, not a CSRC count";
    EXPECT_EQ(static_cast<int>(sizeof(kXorParity)) - 12, packet.get_payload_size());
    EXPECT_EQ(packet.get_buffer() + 12, packet.get_payload_ptr());
    EXPECT_EQ(0u, packet.get_contrib_source(0));
    EXPECT_TRUE(packet.get_fec_recover_pad_flag());
    EXPECT_FALSE(packet.get_fec_recover_extension_flag());
    EXPECT_EQ(3, packet.get_fec_recover_contrib_src_count());
    EXPECT_TRUE(packet.get_fec_recover_marker_flag());
    EXPECT_EQ(111u, packet.get_payload_type());
    EXPECT_EQ(0x1234, packet.get_sequence_number());
    EXPECT_EQ(0x01020304u, packet.get_timestamp());
    EXPECT_EQ(0xCAFEBABEu, packet.get_sync_source());
    EXPECT_EQ(1000, packet.get_fec_sequence_number_base());
    EXPECT_EQ(104, packet.get_fec_recover_length());
    EXPECT_FALSE(packet.get_fec_extension_flag());
    EXPECT_EQ(0x60, packet.get_fec_recover_payload_type());
    EXPECT_EQ(0xD00000u, packet.get_fec_mask());
    EXPECT_EQ(0xA0B0C0D0u, packet.get_fec_recover_timestamp());

    unsigned char out[16];
    int len = sizeof(out);
    EXPECT_FALSE(packet.get_extension(0xBEDE, out, &len));

    CRTPFECPacket copy(packet);
    EXPECT_EQ(12, copy.get_header_size());
    EXPECT_EQ(packet.get_payload_size(), copy.get_payload_size());
    EXPECT_EQ(Bytes(kXorParity, kXorParity + sizeof(kXorParity)), PacketBytes(copy));
}

TEST(RtpFecPacket, XorSettersBuildTheFixture)
{
    CRTPFECPacket packet(1300);
    packet.set_pad_flag(true);
    packet.set_contrib_src_count(3);
    packet.set_marker_flag(true);
    packet.set_payload_type(111);
    packet.set_sequence_number(0x1234);
    packet.set_timestamp(0x01020304);
    packet.set_sync_source(0xCAFEBABE);
    packet.set_payload_size(16);
    packet.set_fec_sequence_number_base(1000);
    packet.set_fec_recover_length(104);
    packet.set_fec_recover_payload_type(0x60);
    packet.set_fec_mask(0xD00000);
    packet.set_fec_recover_timestamp(0xA0B0C0D0);
    const unsigned char parity[] = {0x11, 0x22, 0x33, 0x44};
    std::copy(parity, parity + 4, packet.get_payload_ptr() + 12);
    EXPECT_EQ(Bytes(kXorParity, kXorParity + sizeof(kXorParity)), PacketBytes(packet));
    EXPECT_FALSE(packet.set_contrib_source(0, 1));
    EXPECT_FALSE(packet.set_extension(0xBEDE, const_cast<unsigned char*>(parity), 4));
    EXPECT_EQ(Bytes(kXorParity, kXorParity + sizeof(kXorParity)), PacketBytes(packet)) << "nothing inserted";
}

TEST(RtpFecPacket, XorExtensionFlagAndPayloadTypeShareOneByte)
{
    struct Case
    {
        const char* name;
        bool setPtFirst;
        unsigned int mask;
        unsigned char byte16;
    } const kCases[] = {
        {"pt then E then mask", true, 0xFFFFFF, 0xE0},
        {"E then pt", false, 0x000001, 0xE0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CRTPFECPacket packet(1300);
        if (c.setPtFirst) {
            packet.set_fec_recover_payload_type(0x60);
            packet.set_fec_extension_flag(true);
        } else {
            packet.set_fec_extension_flag(true);
            packet.set_fec_recover_payload_type(0x60);
        }
        packet.set_fec_mask(c.mask);
        EXPECT_EQ(c.byte16, packet.get_buffer()[16]);
        EXPECT_EQ(c.mask, packet.get_fec_mask());
        EXPECT_TRUE(packet.get_fec_extension_flag());
        packet.set_fec_extension_flag(false);
        EXPECT_EQ(0x60, packet.get_buffer()[16]);
    }
}

TEST(RtpFecPacket, RsFixtureReadsAfterTheExtensionBlock)
{
    CRTPRSPacket packet(const_cast<unsigned char*>(kRsParity), sizeof(kRsParity));
    EXPECT_TRUE(packet.validate());
    EXPECT_EQ(20, packet.get_header_size());
    EXPECT_EQ(5002, packet.get_sequence_number());
    EXPECT_EQ(4996, packet.get_rs_sequence_number_base());
    EXPECT_EQ(0x0456, packet.get_rs_recover_length());
    EXPECT_EQ(2, packet.get_rs_index());
    EXPECT_EQ(3, packet.get_rs_count());
    EXPECT_EQ(4, packet.get_rs_mask());
    EXPECT_EQ(5000, static_cast<uint16_t>(packet.get_sequence_number() - packet.get_rs_index()))
        << "the group's first parity packet";

    // The static forms read the same bytes of a plain packet.
    CMvxRtpPacket plain(const_cast<unsigned char*>(kRsParity), sizeof(kRsParity));
    EXPECT_EQ(4, CRTPRSPacket::get_rs_mask(plain));
    EXPECT_EQ(4996, CRTPRSPacket::get_rs_sequence_number_base(plain));
}

TEST(RtpFecPacket, RsSettersBuildTheFixture)
{
    CMvxRtpPacket packet(1300);
    packet.set_payload_type(111);
    packet.set_sequence_number(5002);
    packet.set_timestamp(90000);
    packet.set_sync_source(7);
    packet.set_payload_size(11);
    unsigned char element[] = {0x12, 0xAA, 0xBB};
    ASSERT_TRUE(packet.add_onebyte_extension_element(1, element, 3));
    CRTPRSPacket::set_rs_sequence_number_base(packet, 4996);
    CRTPRSPacket::set_rs_recover_length(packet, 0x0456);
    CRTPRSPacket::set_rs_index(packet, 2);
    CRTPRSPacket::set_rs_count(packet, 3);
    CRTPRSPacket::set_rs_mask(packet, 4);
    const unsigned char parity[] = {0x55, 0x66, 0x77};
    std::copy(parity, parity + 3, packet.get_payload_ptr() + 8);
    EXPECT_EQ(Bytes(kRsParity, kRsParity + sizeof(kRsParity)), PacketBytes(packet));
}

// A packet built with a buffer too small for its FEC header reads zeros and
// takes no writes (ASan would see an overrun).
TEST(RtpFecPacket, AccessorsStayInsideSmallBuffers)
{
    CRTPFECPacket xorPacket(12);
    xorPacket.set_fec_sequence_number_base(1);
    xorPacket.set_fec_recover_length(2);
    xorPacket.set_fec_extension_flag(true);
    xorPacket.set_fec_recover_payload_type(3);
    xorPacket.set_fec_mask(4);
    xorPacket.set_fec_recover_timestamp(5);
    EXPECT_EQ(0, xorPacket.get_fec_sequence_number_base());
    EXPECT_EQ(0, xorPacket.get_fec_recover_length());
    EXPECT_FALSE(xorPacket.get_fec_extension_flag());
    EXPECT_EQ(0, xorPacket.get_fec_recover_payload_type());
    EXPECT_EQ(0u, xorPacket.get_fec_mask());
    EXPECT_EQ(0u, xorPacket.get_fec_recover_timestamp());

    CRTPRSPacket rsPacket(16);
    rsPacket.set_rs_sequence_number_base(9);
    rsPacket.set_rs_index(1);
    rsPacket.set_rs_mask(2);
    EXPECT_EQ(9, rsPacket.get_rs_sequence_number_base()) << "bytes 12-13 lie inside";
    EXPECT_EQ(0, rsPacket.get_rs_index());
    EXPECT_EQ(0, rsPacket.get_rs_mask());

    // A CSRC count that puts the payload past the buffer.
    CRTPRSPacket shifted(16);
    shifted.set_contrib_src_count(15);
    shifted.set_rs_mask(2);
    EXPECT_EQ(0, shifted.get_rs_mask());
}
