// RTP frame accessor: header fields in network order, the header size with
// CSRC list and extension, and the readers' refusal to look past the buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "audio/engine/RtpFrame.h"

namespace {

// Version 2, extension, 2 CSRCs; marker, PT 101; seq 0x1234; ts 0x0A0B0C0D;
// SSRC 0xCAFEBABE; CSRCs; extension header (profile 0xBEDE, 3 words); the
// extension words; two payload bytes.
constexpr uint8_t kExtended[] = {
    0x92, 0xE5, 0x12, 0x34, 0x0A, 0x0B, 0x0C, 0x0D, 0xCA, 0xFE, 0xBA, 0xBE,  //
    0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02,                          //
    0xBE, 0xDE, 0x00, 0x03,                                                  //
    0x11, 0x11, 0x11, 0x11, 0x22, 0x22, 0x22, 0x22, 0x33, 0x33, 0x33, 0x33,  //
    0x77, 0x88};

}  // namespace

// The expected 36 is the 12 fixed bytes, two 4-byte CSRCs (20), the 4-byte extension header (24)
// and its three 4-byte words.
TEST(RtpFrameStatic, HeaderSizeHonoursCsrcsAndExtension)
{
    const int len = sizeof(kExtended);
    EXPECT_EQ(RTP_Frame::get_header_size(kExtended, len), 36);
    // The extension pointer lands past the 4-byte profile and length header, on the first
    // extension word.
    EXPECT_EQ(RTP_Frame::get_extension(0, kExtended, len), kExtended + 24);
    EXPECT_EQ(RTP_Frame::get_payload_ptr(kExtended, len), kExtended + 36);
    EXPECT_EQ(RTP_Frame::get_payload_type(kExtended, len), 101u);
    EXPECT_EQ(RTP_Frame::get_sequence_number(kExtended, len), 0x1234);
    EXPECT_EQ(RTP_Frame::get_timestamp(kExtended, len), 0x0A0B0C0Du);
    EXPECT_EQ(RTP_Frame::get_ssrc(kExtended, len), 0xCAFEBABEu);
}

// Each length cuts the same packet at a different part of the header. The size comes back whole or
// as 0, never as a partial count: at 35 bytes the last extension word lacks one byte, so the
// result is 0 rather than 24.
TEST(RtpFrameStatic, ReadersRefuseHeadersPastTheBuffer)
{
    struct Case
    {
        const char* name;
        int len;
        int header;
    } const kCases[] = {
        {"whole packet", 38, 36},
        {"header only", 36, 36},
        {"extension words cut", 35, 0},
        {"extension header cut", 22, 0},
        {"csrc list cut", 19, 0},
        {"under the fixed header", 11, 0},
        {"empty", 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RTP_Frame::get_header_size(kExtended, c.len), c.header);
        EXPECT_EQ(RTP_Frame::get_payload_ptr(kExtended, c.len) != nullptr, c.header != 0);
        EXPECT_EQ(RTP_Frame::get_extension(0, kExtended, c.len) != nullptr, c.header != 0);
    }
    EXPECT_EQ(RTP_Frame::get_header_size(nullptr, 100), 0);
    EXPECT_EQ(RTP_Frame::get_payload_ptr(nullptr, 100), nullptr);
    // The field readers check their own reach: the sequence number ends at byte 4 and the SSRC at
    // byte 12, so one byte less yields 0.
    EXPECT_EQ(RTP_Frame::get_sequence_number(kExtended, 3), 0);
    EXPECT_EQ(RTP_Frame::get_ssrc(kExtended, 11), 0u);

    // The length field of an extension of 0xFFFF words promises far more than there is.
    std::vector<uint8_t> huge(kExtended, kExtended + sizeof(kExtended));
    // Bytes 22 and 23 hold the word count, so the header would need 20 + 4 + 4 x 65535 = 262164
    // bytes against the 38 present.
    huge[22] = 0xFF;
    huge[23] = 0xFF;
    EXPECT_EQ(RTP_Frame::get_header_size(huge.data(), static_cast<int>(huge.size())), 0);
    // Without the extension flag only the CSRCs count.
    huge[0] = 0x82;
    EXPECT_EQ(RTP_Frame::get_header_size(huge.data(), static_cast<int>(huge.size())), 20);
    EXPECT_EQ(RTP_Frame::get_extension(0, huge.data(), static_cast<int>(huge.size())), nullptr);
}

TEST(RtpFrameObject, SettersWriteNetworkOrderAndKeepTheirNeighbours)
{
    RTP_Frame frame;
    EXPECT_EQ(frame.get_buffer_size(), 1536);
    EXPECT_EQ(frame.get_frame_size(), 0);
    EXPECT_EQ(frame.get_version(), 2u);
    frame.set_marker(true);
    // 127 fills all seven type bits, so a setter that spilled into the marker bit, or cleared too
    // much of the byte they share, would show here.
    frame.set_payload_type(127);
    EXPECT_TRUE(frame.get_marker());
    EXPECT_EQ(frame.get_payload_type(), 127u);
    frame.set_marker(false);
    EXPECT_EQ(frame.get_payload_type(), 127u);
    // Version and extension flag share byte 0: 0x80 and 0x10 combine to the 0x90 expected below.
    frame.set_extension(true);
    frame.set_version(2);
    EXPECT_TRUE(frame.get_extension());
    frame.set_sequence_number(0xABCD);
    frame.set_timestamp(0x01020304u);
    frame.set_sync_source(0xF0E0D0C0u);
    const uint8_t* b = frame.get_buffer();
    const uint8_t kWant[] = {0x90, 0x7F, 0xAB, 0xCD, 0x01, 0x02, 0x03, 0x04, 0xF0, 0xE0, 0xD0, 0xC0};
    EXPECT_EQ(std::vector<uint8_t>(b, b + 12), std::vector<uint8_t>(kWant, kWant + 12));
    EXPECT_EQ(frame.get_sequence_number(), 0xABCD);
    EXPECT_EQ(frame.get_timestamp(), 0x01020304u);
    EXPECT_EQ(frame.get_sync_source(), 0xF0E0D0C0u);
    EXPECT_TRUE(frame.set_payload_size(100));
    EXPECT_EQ(frame.get_frame_size(), 112);
    // 12 + 1525 is 1537, one byte more than the buffer holds.
    EXPECT_FALSE(frame.set_payload_size(1525));
}

TEST(RtpFrameObject, CopiesNeverReportANegativePayload)
{
    uint8_t packet[40] = {0x80, 0x00};
    RTP_Frame copy(packet, 40);
    EXPECT_EQ(copy.get_payload_size(), 28);
    EXPECT_EQ(copy.get_frame_size(), 40);
    EXPECT_EQ(copy.get_buffer_size(), 40);
    // The two-argument constructor copies the bytes, so later writes to the packet don't reach
    // this frame.
    EXPECT_NE(copy.get_buffer(), packet);

    // Five bytes are fewer than the fixed header; 5 - 12 must come out as an empty payload, not as
    // -7.
    RTP_Frame shortOne(packet, 5);
    EXPECT_EQ(shortOne.get_payload_size(), 0);
    EXPECT_EQ(shortOne.get_frame_size(), 5);
    EXPECT_EQ(shortOne.get_payload_ptr(), nullptr);
    EXPECT_EQ(shortOne.get_sequence_number(), 0);

    RTP_Frame empty(nullptr, 10);
    EXPECT_EQ(empty.get_buffer(), nullptr);
    EXPECT_EQ(empty.get_buffer_size(), 0);
    EXPECT_FALSE(copy.from_buffer(packet, 41));

    // This constructor works in the caller's memory, so the low sequence byte shows up in the
    // packet itself, which must outlive the frame.
    RTP_Frame wrapped(packet, 12, 28);
    EXPECT_EQ(wrapped.get_buffer(), packet);
    wrapped.set_sequence_number(7);
    EXPECT_EQ(packet[3], 7);

    RTP_Frame small(packet, 20);
    // Assignment from the 40-byte frame is cut to the 20 bytes of the target, leaving 20 - 12 = 8
    // bytes of payload.
    small = copy;
    EXPECT_EQ(small.get_frame_size(), 20);
    EXPECT_EQ(small.get_payload_size(), 8);
}

TEST(RtpByteOrder, SwapsOnThisLittleEndianHost)
{
    uint8_t bytes[5] = {1, 2, 3, 4, 5};
    // The result counts exchanged pairs: five bytes make two, and the middle one stays in place.
    EXPECT_EQ(rtp_swap(bytes, 5), 2u);
    EXPECT_EQ(bytes[0], 5);
    EXPECT_EQ(bytes[2], 3);
    // No bytes: nothing swapped, nothing written through null.
    EXPECT_EQ(rtp_swap(nullptr, 4), 0u);
    EXPECT_EQ(swap_streaming(bytes, 0), 0);
    EXPECT_EQ(host_to_net_short_streaming(0x1234), 0x3412);
    EXPECT_EQ(net_to_host_long_streaming(0x11223344u), 0x44332211u);
}
