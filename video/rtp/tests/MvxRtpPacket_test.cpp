// The RTP packet: header fields, sizes, CSRC list, generic and one-byte
// header extensions, validation of received bytes and the shared helpers.
#include "video/rtp/MvxRtpPacket.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <vector>

#include "video/platform/tests/MvxTraceRecorder.h"
#include "video/rtp/tests/MvxRtpTestTools.h"

using mvxrtptest::Bytes;
using mvxrtptest::PacketBytes;

namespace {

// Version 2, marker, PT 98, seq 0x1234, ts 0x01020304, SSRC 0xAABBCCDD, then
// a 3-byte payload.
constexpr uint8_t kPlainPacket[] = {0x80, 0xE2, 0x12, 0x34, 0x01, 0x02, 0x03, 0x04,
                                    0xAA, 0xBB, 0xCC, 0xDD, 0x65, 0x88, 0x80};

// X set: a 0xBEDE block of two words holding element id 1 (1 data byte),
// element id 2 (2 data bytes) and padding; then a 2-byte payload.
constexpr uint8_t kExtendedPacket[] = {0x90, 0x62, 0x00, 0x01, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x01,
                                       0xBE, 0xDE, 0x00, 0x02, 0x10, 0xAA, 0x00, 0x21, 0xBB, 0xCC, 0x00, 0x00,
                                       0x41, 0x42};

// Gives the constant bytes as a vector the tests can change and pass on as non-const data.
Bytes Make(const uint8_t* data, size_t size)
{
    return Bytes(data, data + size);
}

// Takes the vector by value, so a const table entry or a temporary will do. The vector is gone on
// return, so this relies on the packet keeping its own copy of the bytes.
CMvxRtpPacket FromBytes(Bytes bytes)
{
    return CMvxRtpPacket(bytes.data(), static_cast<int>(bytes.size()));
}

TEST(MvxRtpPacketTest, NewPacketIsEmptyVersionTwo)
{
    // The argument is the room in the buffer and not a content size. The version bits are already
    // in place, yet the packet size is 0 and not 12, because nothing has been put in.
    CMvxRtpPacket packet(1300);
    EXPECT_EQ(packet.get_buffer()[0], 0x80);
    for (int i = 1; i < 1300; ++i)
        ASSERT_EQ(packet.get_buffer()[i], 0) << i;
    EXPECT_EQ(packet.get_payload_size(), 0);
    EXPECT_EQ(packet.get_packet_size(), 0);
    EXPECT_EQ(packet.get_buffer_size(), 1300);
    EXPECT_EQ(packet.get_packet_type(), PKT_TYPE_BROKEN);
}

TEST(MvxRtpPacketTest, ReadsAndWritesTheFixedHeader)
{
    CMvxRtpPacket packet = FromBytes(Make(kPlainPacket, sizeof(kPlainPacket)));
    EXPECT_EQ(packet.get_version(), 2u);
    EXPECT_TRUE(packet.get_marker_flag());
    // The second byte, 0xE2, holds the marker in its top bit and 0x62 = 98 below it.
    EXPECT_EQ(packet.get_payload_type(), 98u);
    EXPECT_EQ(packet.get_sequence_number(), 0x1234);
    EXPECT_EQ(packet.get_timestamp(), 0x01020304u);
    EXPECT_EQ(packet.get_sync_source(), 0xAABBCCDDu);
    EXPECT_EQ(packet.get_header_size(), 12);
    EXPECT_EQ(packet.get_payload_size(), 3);
    EXPECT_EQ(packet.get_packet_size(), 15);
    // Fifteen bytes still get a buffer of 1300. This spare room is what lets other tests insert
    // CSRCs and extensions into packets made by FromBytes.
    EXPECT_EQ(packet.get_buffer_size(), 1300);
    EXPECT_EQ(packet.get_payload_ptr()[0], 0x65);
    EXPECT_TRUE(packet.validate());

    // The payload type setter keeps the marker bit.
    packet.set_payload_type(0x60);
    // 0x60 with the marker bit 0x80 still set. Writing the byte as a whole would have lost the
    // marker.
    EXPECT_EQ(packet.get_buffer()[1], 0xE0);
    packet.set_marker_flag(false);
    packet.set_sequence_number(0xFFFE);
    packet.set_timestamp(0xDEADBEEF);
    packet.set_sync_source(7);
    // The padding flag, the extension flag and the CSRC count share the first byte with the
    // version. Each is set and cleared again, and the 0x80 expected below proves that no setter
    // disturbs its neighbours.
    packet.set_pad_flag(true);
    packet.set_pad_flag(false);
    packet.set_extension_flag(true);
    packet.set_extension_flag(false);
    packet.set_contrib_src_count(0);
    const uint8_t expected[] = {0x80, 0x60, 0xFF, 0xFE, 0xDE, 0xAD, 0xBE, 0xEF, 0, 0, 0, 7};
    EXPECT_EQ(Bytes(packet.get_buffer(), packet.get_buffer() + 12), Bytes(expected, expected + 12));

    // The static readers agree.
    EXPECT_EQ(CMvxRtpPacket::get_sequence_number(packet.get_buffer()), 0xFFFE);
    EXPECT_EQ(CMvxRtpPacket::get_timestamp(packet.get_buffer()), 0xDEADBEEFu);
    EXPECT_EQ(CMvxRtpPacket::get_ssrc(packet.get_buffer()), 7u);
    EXPECT_EQ(CMvxRtpPacket::get_payload_type(packet.get_buffer()), 0x60u);
    // The static readers work on bare bytes, so null can reach them; it gives a size of 0 and a
    // null payload.
    EXPECT_EQ(CMvxRtpPacket::get_header_size(nullptr), 0);
    EXPECT_EQ(CMvxRtpPacket::get_payload_ptr(nullptr), nullptr);
}

TEST(MvxRtpPacketTest, CopiesAreDeepAndKeepTheType)
{
    Bytes bytes(2000, 0x11);
    // The fill value 0x11 would read as a header with an extension and one CSRC. 0x80 leaves a
    // plain 12-byte header, so the payload is the remaining 1988 bytes.
    bytes[0] = 0x80;
    CMvxRtpPacket big(bytes.data(), static_cast<int>(bytes.size()));
    big.set_packet_type(PKT_TYPE_COMPLETE);
    // Larger than the usual 1300, so the buffer has to follow the content.
    EXPECT_EQ(big.get_buffer_size(), 2000);

    CMvxRtpPacket copy(big);
    EXPECT_EQ(copy.get_buffer_size(), 2000);
    EXPECT_EQ(PacketBytes(copy), PacketBytes(big));
    EXPECT_EQ(copy.get_packet_type(), PKT_TYPE_COMPLETE);
    // With a shared buffer, a change to one packet would show up in the other and both would
    // release the same memory.
    EXPECT_NE(copy.get_buffer(), big.get_buffer());

    CMvxRtpPacket small(100);
    // The target has room for 100 bytes and must get a larger buffer before 2000 are copied into
    // it.
    small = big;
    EXPECT_EQ(small.get_buffer_size(), 2000);
    EXPECT_EQ(PacketBytes(small), PacketBytes(big));
    EXPECT_EQ(small.get_payload_size(), 1988);

    // Drops the content and the type but leaves a valid version byte, the same state a new packet
    // starts in.
    small.reset();
    EXPECT_EQ(small.get_packet_size(), 0);
    EXPECT_EQ(small.get_buffer()[0], 0x80);
    EXPECT_EQ(small.get_packet_type(), PKT_TYPE_BROKEN);
}

TEST(MvxRtpPacketTest, FromBufferRefusesLessThanTheFixedHeader)
{
    Bytes header(kPlainPacket, kPlainPacket + 12);
    CMvxRtpPacket packet(1300);
    EXPECT_TRUE(packet.from_buffer(header.data(), 12));
    EXPECT_EQ(packet.get_payload_size(), 0);
    EXPECT_FALSE(packet.from_buffer(header.data(), 11));
    EXPECT_FALSE(packet.from_buffer(nullptr, 20));
    // Both refused calls above leave the 12 bytes loaded before them in place.
    EXPECT_EQ(packet.get_packet_size(), 12);

    // With X set the payload excludes the extension.
    CMvxRtpPacket extended = FromBytes(Make(kExtendedPacket, sizeof(kExtendedPacket)));
    // 12 bytes of fixed header, 4 of extension header and two words of elements make 24; 2 of the
    // 26 bytes are left as payload.
    EXPECT_EQ(extended.get_header_size(), 24);
    EXPECT_EQ(extended.get_payload_size(), 2);
    EXPECT_EQ(extended.get_payload_ptr()[0], 0x41);
}

TEST(MvxRtpPacketTest, SettingACsrcBeyondTheCountMovesThePayload)
{
    CMvxRtpPacket packet = FromBytes(Make(kPlainPacket, sizeof(kPlainPacket)));
    // Index 2 on an empty list raises the count to 3, so entries 0 and 1 come into being too.
    // Three entries are 12 bytes, by which the payload moves back.
    EXPECT_TRUE(packet.set_contrib_source(2, 0x0A0B0C0D));
    EXPECT_EQ(packet.get_contrib_src_count(), 3);
    EXPECT_EQ(packet.get_header_size(), 24);
    EXPECT_EQ(packet.get_packet_size(), 15 + 12);
    EXPECT_EQ(packet.get_payload_ptr()[0], 0x65);
    EXPECT_EQ(packet.get_payload_ptr()[2], 0x80);
    EXPECT_EQ(packet.get_contrib_source(2), 0x0A0B0C0Du);
    // Index 0 now lies inside the list, so the entry is overwritten in place and the packet keeps
    // its 27 bytes.
    EXPECT_TRUE(packet.set_contrib_source(0, 5));
    EXPECT_EQ(packet.get_contrib_source(0), 5u);
    EXPECT_EQ(packet.get_packet_size(), 27);
    EXPECT_EQ(packet.get_contrib_source(3), 0u);
    // The count field has four bits and so covers 15 entries at the most, with indices 0 to 14.
    EXPECT_FALSE(packet.set_contrib_source(16, 1));

    // A buffer without room refuses and stays as it was.
    Bytes exact = Make(kPlainPacket, sizeof(kPlainPacket));
    // Built with exactly 15 bytes of room, unlike FromBytes, so the 4 bytes of a single CSRC no
    // longer fit.
    CMvxRtpPacket tight(static_cast<int>(exact.size()));
    ASSERT_TRUE(tight.from_buffer(exact.data(), static_cast<int>(exact.size())));
    EXPECT_FALSE(tight.set_contrib_source(0, 1));
    EXPECT_EQ(PacketBytes(tight), exact);
}

// The list lies in front of the header extension: growing it moves the
// extension back with the payload, so its elements are still found and the
// packet still validates.
TEST(MvxRtpPacketTest, SettingACsrcBeyondTheCountKeepsTheExtension)
{
    const Bytes extended = Make(kExtendedPacket, sizeof(kExtendedPacket));
    const Bytes extension(extended.begin() + 12, extended.begin() + 24);
    const Bytes payload(extended.begin() + 24, extended.end());
    // Index 0 adds one entry and index 2 adds three, which moves the extension by 4 and by 12
    // bytes. The longer move makes source and target overlap, as the extension and payload are 14
    // bytes together.
    for (int idx : {0, 2}) {
        SCOPED_TRACE(idx);
        CMvxRtpPacket packet(64);
        ASSERT_TRUE(packet.from_buffer(extended.data(), static_cast<int>(extended.size())));
        ASSERT_TRUE(packet.set_contrib_source(idx, 0x0A0B0C0D));
        const int list = 4 * (idx + 1);
        EXPECT_EQ(packet.get_contrib_source(idx), 0x0A0B0C0Du);
        ASSERT_EQ(packet.get_header_size(), 24 + list);
        ASSERT_EQ(packet.get_packet_size(), static_cast<int>(extended.size()) + list);
        // Compares everything from the end of the CSRC list to the payload, so the extension
        // header with its length word must have moved along with the elements.
        EXPECT_EQ(Bytes(packet.get_buffer() + 12 + list, packet.get_payload_ptr()), extension);
        EXPECT_EQ(Bytes(packet.get_payload_ptr(), packet.get_payload_ptr() + packet.get_payload_size()), payload);
        unsigned char* element = nullptr;
        int size = 0;
        ASSERT_TRUE(packet.get_onebyte_extension_element(2, element, size));
        EXPECT_EQ(Bytes(element, element + size), Bytes({0x21, 0xBB, 0xCC}));
        EXPECT_TRUE(packet.validate());
    }
}

TEST(MvxRtpPacketTest, GenericExtensionIsInsertedOnceAndReadBack)
{
    CMvxRtpPacket packet = FromBytes(Make(kPlainPacket, sizeof(kPlainPacket)));
    unsigned char data[] = {1, 2, 3, 4, 5};
    EXPECT_TRUE(packet.set_extension(0x1000, data, 5));
    EXPECT_TRUE(packet.get_extension_flag());
    // The length of an extension is counted in whole words, so 5 bytes of data take up 8, plus 4
    // for the profile and the length.
    EXPECT_EQ(packet.get_header_size(), 12 + 4 + 8);
    EXPECT_EQ(packet.get_packet_size(), 15 + 12);
    EXPECT_EQ(packet.get_payload_ptr()[0], 0x65);

    unsigned char out[16] = {};
    // Goes in as the room in out and comes back as the bytes copied. The padding counts, since the
    // packet stores words and no longer knows that 5 bytes were given.
    int len = sizeof(out);
    EXPECT_TRUE(packet.get_extension(0x1000, out, &len));
    EXPECT_EQ(len, 8);
    EXPECT_EQ(Bytes(out, out + 8), Bytes({1, 2, 3, 4, 5, 0, 0, 0}));
    // A buffer that is too small gets the first 3 bytes and the call still succeeds, so the caller
    // cannot tell from the result that data was cut.
    len = 3;
    EXPECT_TRUE(packet.get_extension(0x1000, out, &len));
    EXPECT_EQ(len, 3);
    len = sizeof(out);
    // The profile asked for must match the one in the packet.
    EXPECT_FALSE(packet.get_extension(0x2000, out, &len));
    EXPECT_FALSE(packet.get_extension(0x1000, nullptr, &len));

    // An existing extension is never replaced.
    Bytes before = PacketBytes(packet);
    // Refused although the profile is the same and the data would fit.
    EXPECT_FALSE(packet.set_extension(0x1000, data, 4));
    EXPECT_EQ(PacketBytes(packet), before);
    EXPECT_FALSE(FromBytes(Make(kPlainPacket, sizeof(kPlainPacket))).set_extension(1, data, 0));
}

TEST(MvxRtpPacketTest, AddsOneByteElements)
{
    // Elements are passed with their header byte, id in the high nibble and data length minus one
    // in the low: 0x32 is id 3 with 3 data bytes. In the append case 3 + 2 = 5 bytes are padded to
    // two words, one more than before, so the packet grows by 4. An element takes at most 1 + 16 =
    // 17 bytes, which is why 18 is refused.
    struct Case
    {
        const char* name;
        Bytes packet;
        std::vector<Bytes> elements;
        bool ok;
        Bytes header;  // the bytes from 12 up to the payload after the call
        int growth;
    } const kCases[] = {
        {"first element opens a block", Make(kPlainPacket, sizeof(kPlainPacket)), {{0x32, 0x01, 0x02, 0x03}}, true,
         {0xBE, 0xDE, 0x00, 0x01, 0x32, 0x01, 0x02, 0x03}, 8},
        {"3-byte element", Make(kPlainPacket, sizeof(kPlainPacket)), {{0x11, 0xAA, 0xBB}}, true,
         {0xBE, 0xDE, 0x00, 0x01, 0x11, 0xAA, 0xBB, 0x00}, 8},
        {"appended after existing element, padding dropped",
         {0x90, 0x62, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0xBE, 0xDE, 0x00, 0x01, 0x11, 0xAA, 0xBB, 0x00, 0x41},
         {{0x20, 0xCC}},
         true,
         {0xBE, 0xDE, 0x00, 0x02, 0x11, 0xAA, 0xBB, 0x20, 0xCC, 0x00, 0x00, 0x00},
         4},
        {"several at once", Make(kPlainPacket, sizeof(kPlainPacket)), {{0x10, 0x01}, {0x20, 0x02}, {0x30, 0x03}},
         true, {0xBE, 0xDE, 0x00, 0x02, 0x10, 0x01, 0x20, 0x02, 0x30, 0x03, 0x00, 0x00}, 12},
        {"foreign profile refused",
         {0x90, 0x62, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0x10, 0x00, 0x00, 0x01, 1, 2, 3, 4, 0x41},
         {{0x10, 0x01}},
         false,
         {0x10, 0x00, 0x00, 0x01, 1, 2, 3, 4},
         0},
        {"no element opens an empty block", Make(kPlainPacket, sizeof(kPlainPacket)), {}, true,
         {0xBE, 0xDE, 0x00, 0x00}, 4},
        {"no element repacks the block without its padding",
         {0x90, 0x62, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0xBE, 0xDE, 0x00, 0x02, 0x11, 0xAA, 0xBB, 0, 0, 0, 0, 0, 0x41},
         {},
         true,
         {0xBE, 0xDE, 0x00, 0x01, 0x11, 0xAA, 0xBB, 0x00},
         -4},
        {"size 0 refused", Make(kPlainPacket, sizeof(kPlainPacket)), {{}}, false, {}, 0},
        {"size 18 refused", Make(kPlainPacket, sizeof(kPlainPacket)), {Bytes(18, 0x1F)}, false, {}, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CMvxRtpPacket packet = FromBytes(c.packet);
        int oldSize = packet.get_packet_size();
        Bytes oldPayload(packet.get_payload_ptr(), packet.get_payload_ptr() + packet.get_payload_size());
        std::vector<unsigned char*> pointers;
        std::vector<int> sizes;
        std::vector<unsigned char> ids;
        // The data pointer of an empty vector may be null. With a real address, the size of 0 is
        // what has to cause the refusal.
        Bytes empty(1);
        for (const Bytes& e : c.elements) {
            pointers.push_back(e.empty() ? empty.data() : const_cast<unsigned char*>(e.data()));
            sizes.push_back(static_cast<int>(e.size()));
            // The ids stay 0 while the expected bytes hold the real ids, so what lands in the
            // block is the header byte of each element and not this argument.
            ids.push_back(0);
        }
        // A single element goes through the single call; none or several go through the list call,
        // which also has to cope with a count of 0.
        bool ok = c.elements.size() == 1
                      ? packet.add_onebyte_extension_element(0, pointers[0], sizes[0])
                      : packet.add_onebyte_extension_elements(ids.data(), pointers.data(), sizes.data(),
                                                              static_cast<int>(pointers.size()));
        EXPECT_EQ(ok, c.ok);
        // Growth is negative when repacking drops a whole word of padding, and 0 for a refused
        // call.
        EXPECT_EQ(packet.get_packet_size(), oldSize + c.growth);
        Bytes header(packet.get_buffer() + 12, packet.get_payload_ptr());
        EXPECT_EQ(header, c.header);
        EXPECT_EQ(Bytes(packet.get_payload_ptr(), packet.get_payload_ptr() + packet.get_payload_size()), oldPayload);
    }
}

TEST(MvxRtpPacketTest, FindsOneByteElements)
{
    Bytes bytes = Make(kExtendedPacket, sizeof(kExtendedPacket));
    CMvxRtpPacket packet = FromBytes(bytes);
    unsigned char* element = nullptr;
    int size = 0;
    ASSERT_TRUE(packet.get_onebyte_extension_element(2, element, size));
    // The result points into the packet and is not a copy. 16 is where the elements start; element
    // 1 takes two bytes and one padding byte follows, which the search must step over.
    EXPECT_EQ(element, packet.get_buffer() + 16 + 3);
    // The header byte is included: 1 + 2 data bytes.
    EXPECT_EQ(size, 3);
    ASSERT_TRUE(packet.get_onebyte_extension_element(1, element, size));
    EXPECT_EQ(size, 2);
    EXPECT_FALSE(packet.get_onebyte_extension_element(4, element, size));
    EXPECT_FALSE(FromBytes(Make(kPlainPacket, sizeof(kPlainPacket))).get_onebyte_extension_element(1, element, size));

    // All four ask for id 2. With length 23 the element itself, at offsets 19 to 21, is complete,
    // but the block should end at 24 and is refused as a whole. 0x25 announces 6 data bytes where
    // the block has already ended. The foreign profile holds a byte that would match id 2 if the
    // profile were ignored.
    struct Case
    {
        const char* name;
        Bytes packet;
        int len;
    } const kCases[] = {
        {"block reaches past the length", bytes, 23},
        {"extension header cut", bytes, 15},
        {"element runs past the block", {0x90, 0x62, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0xBE, 0xDE, 0x00, 0x01, 0x00, 0x00,
                                         0x00, 0x25},
         20},
        {"foreign profile", {0x90, 0x62, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0xBE, 0xDF, 0x00, 0x01, 0x21, 0x00, 0x00,
                             0x00},
         20},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Bytes copy = c.packet;
        EXPECT_FALSE(CMvxRtpPacket::get_onebyte_extension_element(copy.data(), c.len, 2, element, size));
    }
}

TEST(MvxRtpPacketTest, ValidatesReceivedPackets)
{
    // The SR type byte 0xC8 reads as marker plus payload type 72, which is in the range kept free
    // for RTCP; with the marker set a second line is logged, without it, as for 76, one. Padding
    // is judged by the last byte: 5 exceeds the 2 payload bytes, 0 is not a valid count, and 2 of
    // 4 is fine. A CSRC count of 3 needs 24 bytes where 16 are given.
    struct Case
    {
        const char* name;
        Bytes packet;
        bool valid;
        const char* warning;
        size_t lines;
    } const kCases[] = {
        {"plain", Make(kPlainPacket, sizeof(kPlainPacket)), true, nullptr, 0},
        {"header only", {0x80, 0x62, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1}, true, nullptr, 0},
        {"version 3", {0xC0, 0x62, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1}, false, "version isn't supported, version = 3", 1},
        {"RTCP SR on the RTP port", {0x80, 0xC8, 0, 6, 0, 0, 0, 0, 0, 0, 0, 1}, false,
         "payload type is reserved, payload-type = 72, seq 6, marker-flag = 1", 2},
        {"payload type 76 without marker", {0x80, 0x4C, 0, 6, 0, 0, 0, 0, 0, 0, 0, 1}, false,
         "payload type is reserved", 1},
        {"CSRC list past the end", {0x83, 0x62, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2}, false,
         "packet length is smaller than the header size", 1},
        {"extension past the end", {0x90, 0x62, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0xBE, 0xDE, 0x00, 0x09}, false,
         "packet length is smaller than the header size", 1},
        {"extension header cut", {0x90, 0x62, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0xBE}, false,
         "packet length is smaller than the header size", 1},
        {"padding larger than the payload", {0xA0, 0x62, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0x65, 0x05}, false,
         "padding is greater than payload length", 1},
        {"padding of zero", {0xA0, 0x62, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0x65, 0x00}, false, "padding is zero", 1},
        {"padding without payload", {0xA0, 0x62, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1}, false,
         "padding is greater than payload length", 1},
        {"padded", {0xA0, 0x62, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0x65, 0x88, 0x00, 0x02}, true, nullptr, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RecordingTraceSink trace;
        CMvxRtpPacket packet = FromBytes(c.packet);
        EXPECT_EQ(packet.validate(), c.valid);
        std::vector<RecordingTraceSink::Line> lines = trace.Lines();
        ASSERT_EQ(lines.size(), c.lines);
        if (c.warning) {
            EXPECT_EQ(lines[0].level, 1u);
            // rfind with position 0 tests the start of the line only, so this checks the prefix
            // and the next line looks for the text anywhere.
            EXPECT_EQ(lines[0].text.rfind("MVX Warning: [MvxRtp]: CMvxRtpPacket::validate, ", 0), 0u) << lines[0].text;
            EXPECT_NE(lines[0].text.find(c.warning), std::string::npos) << lines[0].text;
        }
        if (c.lines == 2) {
            EXPECT_NE(lines[1].text.find("RTCP packet is on RTP port?"), std::string::npos);
        }

        // The raw bytes, uncopied, give the same answer and the same lines.
        RecordingTraceSink rawTrace;
        // These bytes have no spare room behind them, while the copy above sits in a larger
        // buffer. The same verdict and the same lines are required of both.
        EXPECT_EQ(MvxRtpValidateRaw(c.packet.data(), static_cast<int>(c.packet.size())), c.valid);
        std::vector<RecordingTraceSink::Line> rawLines = rawTrace.Lines();
        ASSERT_EQ(rawLines.size(), lines.size());
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(rawLines[i].text, lines[i].text);
    }

    // A received packet shorter than its extension length in a buffer of
    // exactly its size is refused without reading past the buffer.
    Bytes cut = {0x9F, 0x62, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1};
    CMvxRtpPacket tight(12);
    ASSERT_TRUE(tight.from_buffer(cut.data(), 12));
    EXPECT_FALSE(tight.validate());
    EXPECT_FALSE(MvxRtpValidateRaw(cut.data(), 12));
    // Raw bytes shorter than the fixed header, or none, are refused.
    EXPECT_FALSE(MvxRtpValidateRaw(cut.data(), 11));
    EXPECT_FALSE(MvxRtpValidateRaw(nullptr, 12));
}

TEST(MvxRtpPacketTest, MediaPayloadExcludesPadding)
{
    // Four bytes after the header, the last of which says that two are padding, itself included.
    // That leaves 2.
    Bytes padded = {0xA0, 0x62, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0x65, 0x88, 0x00, 0x02};
    EXPECT_EQ(MvxRtpMediaPayloadSize(FromBytes(padded)), 2);
    EXPECT_EQ(MvxRtpMediaPayloadSize(FromBytes(Make(kPlainPacket, sizeof(kPlainPacket)))), 3);
}

TEST(MvxRtpHelpersTest, ByteOrderAndXor)
{
    uint32_t word = 0x01020304;
    mvx_swap(&word, 4);
    EXPECT_EQ(word, 0x04030201u);
    // Holds on a little-endian host, where the network form has its bytes reversed.
    EXPECT_EQ(mvx_host_to_net_short(0x1234), 0x3412);
    EXPECT_EQ(mvx_net_to_host_long(mvx_host_to_net_long(0xCAFEBABE)), 0xCAFEBABEu);
    // The network form of a value lies in memory most significant byte first.
    const uint32_t net = mvx_host_to_net_long(0x0A0B0C0D);
    unsigned char be[4];
    memcpy(be, &net, 4);
    EXPECT_EQ(Bytes(be, be + 4), Bytes({0x0A, 0x0B, 0x0C, 0x0D}));

    // Nothing at all, one less than eight, eight, eight with a rest of five, and a longer run:
    // sizes at which code working in blocks and code for the remainder would each show a mistake.
    for (int len : {0, 7, 8, 13, 64}) {
        SCOPED_TRACE(len);
        // The target is one byte longer than the length passed. Its last 0x5A must survive, which
        // catches a write rounded up past the end.
        Bytes a(len), b(len), dst(len + 1, 0x5A);
        for (int i = 0; i < len; ++i) {
            a[i] = static_cast<uint8_t>(i * 37 + 1);
            b[i] = static_cast<uint8_t>(i * 11 + 200);
        }
        deployXorProcess(dst.data(), a.data(), b.data(), len);
        for (int i = 0; i < len; ++i)
            EXPECT_EQ(dst[i], a[i] ^ b[i]) << i;
        EXPECT_EQ(dst[len], 0x5A);
        // In place on a.
        Bytes expected = Bytes(dst.begin(), dst.begin() + len);
        // Target and first source are the same memory here, so no byte may be read again after it
        // has been overwritten.
        deployXorProcess(a.data(), a.data(), b.data(), len);
        EXPECT_EQ(a, expected);
    }
    // A missing buffer with a length does nothing (rather than go through null).
    Bytes a(8, 1), b(8, 2), dst(8, 0x5A);
    deployXorProcess(nullptr, a.data(), b.data(), 8);
    deployXorProcess(dst.data(), nullptr, b.data(), 8);
    deployXorProcess(dst.data(), a.data(), nullptr, 8);
    EXPECT_EQ(dst, Bytes(8, 0x5A));
}

TEST(MvxRtpHelpersTest, Random32IsNeverZero)
{
    std::set<unsigned int> seen;
    for (int i = 0; i < 10000; ++i) {
        unsigned int v = random32();
        ASSERT_NE(v, 0u);
        seen.insert(v);
    }
    // Repeats among 10000 draws from 32 bits are very rare, so the limit is generous. It catches a
    // generator that is stuck or draws from a small range.
    EXPECT_GT(seen.size(), 9000u);
}

// Sizes asked of a packet never take its reads or writes past its buffer:
// each case fails when its guard is taken out.
TEST(MvxRtpPacketTest, SizesStayInsideTheBuffer)
{
    struct SizeCase
    {
        // All below the 12 bytes of the fixed header, including a negative one. The constructor
        // has to raise them.
        int size;
    } const kSmall[] = {{-5}, {0}, {5}, {11}};
    for (const SizeCase& c : kSmall) {
        SCOPED_TRACE(c.size);
        CMvxRtpPacket packet(c.size);
        EXPECT_GE(packet.get_buffer_size(), 12);
        EXPECT_EQ(packet.get_version(), 2u);
        packet.set_sequence_number(7);
        // The SSRC occupies bytes 8 to 11, so this write would run past a buffer of the size asked
        // for.
        packet.set_sync_source(9);
        EXPECT_EQ(packet.get_sync_source(), 9u);
    }

    struct Case
    {
        const char* name;
        std::function<bool(CMvxRtpPacket&)> change;
    } const kCases[] = {
        {"negative payload size", [](CMvxRtpPacket& p) { return p.set_payload_size(-1); }},
        {"payload one byte past the buffer", [](CMvxRtpPacket& p) { return p.set_payload_size(20 - 12 + 1); }},
        {"CSRC that would push the payload past the buffer",
         [](CMvxRtpPacket& p) { return p.set_contrib_source(0, 0x11223344); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // With 8 bytes of payload the buffer is full to the last byte, so a CSRC, which needs 4
        // more, would end at 24.
        CMvxRtpPacket packet(20);
        ASSERT_TRUE(packet.set_payload_size(8));
        // A fill unlike the zeros of a new buffer, so that a payload moved before the refusal
        // would show in the comparison.
        memset(packet.get_payload_ptr(), 0x77, 8);
        Bytes before = PacketBytes(packet);
        EXPECT_FALSE(c.change(packet));
        EXPECT_EQ(PacketBytes(packet), before);
        EXPECT_EQ(packet.get_payload_size(), 8);
    }

    // A length word that claims more than the packet holds: only the bytes
    // up to the packet's end are copied; a header that is not there at all
    // gives nothing.
    CMvxRtpPacket longWord = FromBytes({0x90, 0x62, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0x10, 0x00, 0x00, 0x10, 1, 2, 3, 4});
    unsigned char out[128];
    int len = sizeof(out);
    ASSERT_TRUE(longWord.get_extension(0x1000, out, &len));
    EXPECT_EQ(len, 4);
    EXPECT_EQ(Bytes(out, out + len), Bytes({1, 2, 3, 4}));
    CMvxRtpPacket noHeader = FromBytes({0x90, 0x62, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1});
    len = sizeof(out);
    // Asks for profile 0 because unused buffer bytes are zero: a read past the 12 bytes would find
    // a matching profile and an empty extension, and report success.
    EXPECT_FALSE(noHeader.get_extension(0x0000, out, &len));
}

}  // namespace
