// Wire primitives: byte order, the write archive and the base records.
#include "appshare/protocol/tshapi/TsConnPdu.h"
#include "appshare/protocol/tshapi/TsWire.h"
#include "appshare/protocol/tshapi/tests/TsTestSupport.h"

#include <gtest/gtest.h>

using namespace appshare;
using namespace appshare_test;

namespace {

TEST(TsWire, ValuesAreLittleEndian)
{
    uint8_t b[4] = {};
    EXPECT_EQ(TSWriteDWORD(b, 0x0A0B0C0D), b + 4);
    EXPECT_EQ(std::vector<uint8_t>(b, b + 4), (std::vector<uint8_t>{0x0D, 0x0C, 0x0B, 0x0A}));
    uint32_t d = 0;
    uint16_t w = 0;
    uint8_t c = 0;
    EXPECT_EQ(TSReadDWORD(b, &d), b + 4);
    EXPECT_EQ(d, 0x0A0B0C0Du);
    EXPECT_EQ(TSReadWORD(b, &w), b + 2);
    EXPECT_EQ(w, 0x0C0D);
    EXPECT_EQ(TSReadBYTE(b + 3, &c), b + 4);
    EXPECT_EQ(c, 0x0A);
    EXPECT_EQ(TSTestLittleEndian(), 1);
}

// What a machine of the other byte order would do with the stream cursors.
TEST(TsWire, BigEndianSwapStopsAtFourBytes)
{
    g_nLittleEndian = 0;
    uint8_t two[2] = {1, 2};
    uint8_t four[4] = {1, 2, 3, 4};
    uint8_t eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    TSSwapByteOrder(two, 2);
    TSSwapByteOrder(four, 4);
    TSSwapByteOrder(eight, 8);
    TSSwapByteOrder(nullptr, 4);
    uint8_t read[4] = {};
    const uint8_t src[4] = {9, 8, 7, 6};
    TSReadStream(src, read, 4);
    EXPECT_EQ(TSTestLittleEndian(), 1);
    EXPECT_EQ(std::vector<uint8_t>(two, two + 2), (std::vector<uint8_t>{2, 1}));
    EXPECT_EQ(std::vector<uint8_t>(four, four + 4), (std::vector<uint8_t>{4, 3, 2, 1}));
    EXPECT_EQ(std::vector<uint8_t>(eight, eight + 8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(std::vector<uint8_t>(read, read + 4), (std::vector<uint8_t>{6, 7, 8, 9}));
}

// A rectangle into 7 bytes: three fields, one assertion, and nothing after
// the gap even when it would fit.
TEST(TsWire, ArchiveStopsAtTheFirstFieldThatDoesNotFit)
{
    uint8_t mem[8] = {};
    TSMemArchive ar(mem, 7);
    const TSRect16 rc = {1, -2, 3, -4};
    EXPECT_EQ(rc.SerializeTo(ar), 6u);
    const uint8_t one = 0x77;
    EXPECT_EQ(ar.SerializeTo(&one, 1, 0), 0u);
    EXPECT_TRUE(ar.IsFull());
    EXPECT_EQ(ar.dwBufferSize, 6u);
    EXPECT_EQ(std::vector<uint8_t>(mem, mem + 8), (std::vector<uint8_t>{1, 0, 0xFE, 0xFF, 3, 0, 0, 0}));
    const std::vector<std::string> lines = LastAssertions(1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("Assertion (0) failed at file appshare/protocol/tshapi/TsWire.cpp line ", 0), 0u);

    // A size whose sum with the bytes already written passes 32 bits does
    // not fit either (nothing is read from the source).
    uint8_t small[4] = {};
    TSMemArchive wrap(small, 4);
    EXPECT_EQ(wrap.SerializeTo(&one, 1, 0), 1u);
    EXPECT_EQ(wrap.SerializeTo(&one, 0xFFFFFFFFu, 0), 0u);
    EXPECT_TRUE(wrap.IsFull());
    EXPECT_EQ(wrap.dwBufferSize, 1u);
}

// Null memory on either side is refused as a value that does not fit:
// nothing copied, the archive full, one assertion.
TEST(TsWire, ArchiveRefusesNullMemory)
{
    uint8_t mem[8] = {};
    const uint8_t value[2] = {1, 2};
    struct Case {
        const char* name;
        uint8_t* memory;
        const uint8_t* source;
    };
    for (const Case& c : {Case{"archive over null memory", nullptr, value}, Case{"null source", mem, nullptr}}) {
        SCOPED_TRACE(c.name);
        const size_t before = LastAssertions(100000).size();
        TSMemArchive ar(c.memory, sizeof(mem));
        EXPECT_EQ(ar.SerializeTo(c.source, 2, 0), 0u);
        EXPECT_TRUE(ar.IsFull());
        EXPECT_EQ(ar.dwBufferSize, 0u);
        EXPECT_EQ(LastAssertions(100000).size(), before + 1);
    }
    EXPECT_EQ(std::vector<uint8_t>(mem, mem + 8), std::vector<uint8_t>(8, 0));
}

// Screen, image, two monitors: the type-3 body of 68 bytes, read and
// written field by field.
TEST(TsWire, LocalInfoExWithMonitorsRoundTrips)
{
    const std::vector<uint8_t> body = Bytes()
                                          .u32(7)
                                          .u16(0).u16(0).u16(3840).u16(1080)
                                          .u16(0).u16(0).u16(1920).u16(1080)
                                          .u32(2).u32(0)
                                          .u16(0).u16(32).u16(0).u16(0).u16(1920).u16(1080).u16(0).u16(0).u16(1920).u16(1080)
                                          .u16(1).u16(16).u16(1920).u16(0).u16(3840).u16(1080).u16(0).u16(0).u16(0).u16(0);
    ASSERT_EQ(body.size(), 68u);
    TSUpdateLocalInfoExPDU pdu;
    EXPECT_EQ(&pdu.SerializeFrom(body.data()), &pdu);
    const uint8_t* p = body.data() + TSUpdateLocalInfoExPDU::GetPDUSize();
    EXPECT_EQ(pdu.shareDataHeader.shareID, 7u);
    EXPECT_EQ(pdu.localInfoEx.rcScreen.right, 3840);
    EXPECT_EQ(pdu.localInfoEx.uMonitorsCount, 2u);
    EXPECT_EQ(pdu.GetTotalSize(), body.size());
    TSMonitorInfo second;
    second.SerializeFrom(p + TSMonitorInfo::GetSize());
    EXPECT_EQ(second.uMonitorIndex, 1);
    EXPECT_EQ(second.uColorBits, 16);
    EXPECT_EQ(second.rcMonitor.left, 1920);

    std::vector<uint8_t> out(68);
    TSMemArchive ar(out.data(), uint32_t(out.size()));
    pdu.SerializeTo(ar);
    TSMonitorInfo first;
    first.SerializeFrom(p);
    first.SerializeTo(ar);
    EXPECT_EQ(second.SerializeTo(ar), 68u);
    EXPECT_EQ(out, body);
}

// A record of the GDI core read from bytes 1, 2, ... (placed after an
// archive's first byte) and appended again: the same bytes, the archive's
// count answered, the record itself returned by the read.
template <class R>
void ExpectRecordRoundTrips(const R& expected, uint32_t size)
{
    SCOPED_TRACE(size);
    EXPECT_EQ(R::GetPDUSize(), size);
    std::vector<uint8_t> wire(size);
    for (uint32_t i = 0; i < size; ++i)
        wire[i] = uint8_t(i + 1);
    R back{};
    EXPECT_EQ(&back.SerializeFrom(wire.data()), &back);
    EXPECT_EQ(std::memcmp(&back, &expected, sizeof(R)), 0);
    std::vector<uint8_t> out(size + 1, 0xEE);
    TSMemArchive ar(out.data(), uint32_t(out.size()));
    const uint8_t lead = 0;
    ar.SerializeTo(&lead, 1, 0);
    EXPECT_EQ(back.SerializeTo(ar), size + 1);
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 1, out.end()), wire);
}

// Points and rectangles are little-endian, colours byte by byte, and the
// brush pattern travels unconverted.
TEST(TsWire, GdiRecordsReadWriteAndSizeThemselves)
{
    ExpectRecordRoundTrips(TSPoint16{0x0201, 0x0403}, 4);
    ExpectRecordRoundTrips(TSRect16{0x0201, 0x0403, 0x0605, 0x0807}, 8);
    ExpectRecordRoundTrips(TSColor{1, 2, 3}, 3);
    ExpectRecordRoundTrips(TSColorRGB{1, 2, 3}, 3);
    ExpectRecordRoundTrips(TSBrush{1, 2, 3, 4, {5, 6, 7}, {8, 9, 10, 11, 12, 13, 14, 15}}, 15);
    EXPECT_EQ(TSPen::GetPDUSize(), 5u);
    EXPECT_EQ(TSDataPacket::GetPDUSize(), 5u);
}

}  // namespace

namespace {

template <class Pdu>
std::vector<uint8_t> Encode(const Pdu& pdu)
{
    std::vector<uint8_t> out(Pdu::GetPDUSize());
    TSMemArchive ar(out.data(), uint32_t(out.size()));
    EXPECT_EQ(pdu.SerializeTo(ar), Pdu::GetPDUSize());
    return out;
}

// Field offsets of the connection PDUs, written and read back.
TEST(TsWire, ConnectionPdusHaveTheirFieldOffsets)
{
    TSUpdateWindowPDU window{};
    window.shareDataHeader.shareID = 0x01020304;
    window.applicationID = 0x0506;
    window.windowID = 0x0708090A;
    window.windowFlag = 0x0B;
    window.windowRect = {-1, 2, 300, -400};
    const std::vector<uint8_t> w = Bytes().u32(0x01020304).u16(0x0506).u32(0x0708090A).u8(0x0B).u16(0xFFFF).u16(2).u16(300).u16(
        uint16_t(-400));
    EXPECT_EQ(Encode(window), w);
    TSUpdateWindowPDU back{};
    back.SerializeFrom(w.data());
    EXPECT_EQ(back.windowID, window.windowID);
    EXPECT_EQ(back.windowRect.bottom, -400);

    TSAscePDU join{};
    join.shareDataHeader.shareID = 7;
    join.userIdentifyAndAction = 16 | 2;
    join.userNameLength = 5;
    join.capibilityLength = 187;
    EXPECT_EQ(Encode(join), Bytes().u32(7).u8(18).u8(5).u16(187).get());
    EXPECT_EQ(join.GetTotalSize(), 8u + 5 + 187);

    TSControlCommandPDU command{};
    command.shareDataHeader.shareID = 1;
    command.command = 3;
    command.cmdParam1 = 4;
    command.cmdParam2 = 0xA0B0C0D0;
    EXPECT_EQ(Encode(command), Bytes().u32(1).u8(3).u8(4).u32(0xA0B0C0D0).get());

    TSApplicationPDU unhost{};
    unhost.action = 1;
    unhost.applicationID = 0x1234;
    EXPECT_EQ(Encode(unhost), Bytes().u32(0).u8(1).u16(0x1234).u8(0).get());
    EXPECT_EQ(unhost.GetTotalSize(), 8u);
}

// Mask sizes of pointer shapes sent whole: rows padded to 4 bytes, and
// sizes that cannot wrap for the largest shape.
TEST(TsWire, PointerShapeSizes)
{
    const struct {
        uint16_t width, height, clrbits;
        uint64_t andSize, xorSize;
    } cases[] = {
        {32, 32, 24, 128, 3072},
        {33, 1, 1, 8, 8},
        {65535, 65535, 32, 8192ull * 65535, 65535ull * 4 * 65535},
    };
    for (const auto& c : cases) {
        TSChangeColorBitsPointerPDU p{};
        p.width = c.width;
        p.height = c.height;
        p.clrbits = c.clrbits;
        EXPECT_EQ(p.GetAndSize(), c.andSize) << c.width;
        EXPECT_EQ(p.GetXorSize(), c.xorSize) << c.width;
        EXPECT_EQ(p.GetTotalSize(), 14 + c.andSize + c.xorSize) << c.width;
    }
}

}  // namespace
