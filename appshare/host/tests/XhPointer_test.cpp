// Pointer orders: cursor shapes and positions written field by field
// through the engine, decoded by a receiving protocol engine; the built-in
// arrow.
#include "appshare/host/tests/XhEngineSupport.h"

#include "appshare/host/XhPixmap.h"

namespace appshare {
namespace {

using namespace test;

// A 16 x 16 cursor: rows of 4 bytes, mask then source, 64 bytes each.
Pdu Cursor16(uint8_t maskByte, uint8_t sourceByte)
{
    Pdu p(273);
    p.u16(16).u16(16).u16(3).u16(4).u8(200).u8(0).u8(0).u8(0).u8(0).u8(0).u8(90).u8(0);
    for (int r = 0; r < 16; ++r)
        p.u8(maskByte).zeros(3);
    for (int r = 0; r < 16; ++r)
        p.u8(sourceByte).zeros(3);
    return p;
}

class XhPointerTest : public ::testing::Test {
protected:
    OpenEngine open;
};

TEST_F(XhPointerTest, CursorShapesInBothBitOrders)
{
    struct Case {
        int bitOrder;
        uint8_t mask, source;
        uint8_t andByte;
        const char* firstPixels;  // the XOR image's first two pixels, blue green red
    } const kCases[] = {
        // Leftmost pixel first in the lowest bit: 0x01 is pixel 0.
        {0, 0x01, 0x01, 0x7F, "0000c8000000"},
        {0, 0x03, 0x01, 0x3F, "0000c85a0000"},
        // Leftmost pixel in the highest bit.
        {1, 0x80, 0x00, 0x7F, "5a0000000000"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.bitOrder * 1000 + c.mask);
        UseServerFormat(c.bitOrder);
        open.Feed(Cursor16(c.mask, c.source));
        const std::vector<std::string> orders = open.Orders();
        ASSERT_EQ(1u, orders.size());
        char andText[16];
        std::snprintf(andText, sizeof andText, " %02x", c.andByte);
        EXPECT_EQ(0u, orders[0].find("colorpointer 7 (3,4) 16 16 24 ")) << orders[0];
        EXPECT_NE(std::string::npos, orders[0].find(std::string(andText) + "ffffff")) << orders[0];
        EXPECT_NE(std::string::npos, orders[0].find(std::string("ffffff ") + c.firstPixels)) << orders[0];
    }
    // No width or height: an empty shape; fewer bits than the size says:
    // nothing.
    UseServerFormat(1);
    struct Empty {
        uint16_t width, height;
    } const kEmpty[] = {{0, 0}, {0, 5}, {5, 0}};
    for (const Empty& e : kEmpty) {
        SCOPED_TRACE(e.width * 100 + e.height);
        Pdu empty(273);
        open.Feed(empty.u16(e.width).u16(e.height).u16(1).u16(2).zeros(8));
        const std::vector<std::string> orders = open.Orders();
        ASSERT_EQ(1u, orders.size());
        char head[48];
        std::snprintf(head, sizeof head, "colorpointer 7 (1,2) %u %u ", e.width, e.height);
        EXPECT_EQ(0u, orders[0].find(head)) << orders[0];
    }
    Pdu cut(273);
    open.Feed(cut.u16(32).u16(32).u16(0).u16(0).zeros(8).zeros(100));
    EXPECT_TRUE(open.Orders().empty());
}

TEST_F(XhPointerTest, PositionsUnlessPausedOrRemoteAccess)
{
    open.Feed(Pdu(272).u32(100).u32(uint32_t(-20)));
    EXPECT_EQ(std::vector<std::string>{Call("pointermove", kShare, TSPoint16{100, -20})}, open.Orders());
    open.engine.SetSharingPausedStatus(1);
    open.Feed(Pdu(272).u32(1).u32(2));
    open.engine.SetSharingPausedStatus(0);
    open.session.remoteAccess = 1;
    open.Feed(Pdu(272).u32(1).u32(2));
    EXPECT_TRUE(open.Orders().empty());
}

TEST_F(XhPointerTest, BuiltInArrow)
{
    open.engine.ShareDummyMouseCursor();
    open.engine.ShareDummyMouseMove(5, 6);
    const std::vector<std::string> orders = open.Orders();
    ASSERT_EQ(2u, orders.size());
    EXPECT_EQ(0u, orders[0].find("colorpointer 7 (7,4) 32 32 24 ")) << orders[0];
    EXPECT_EQ(Call("pointermove", kShare, TSPoint16{5, 6}), orders[1]);

    // Row 4 from the top is row 27 from the bottom: the mask 0x0380 shows
    // pixels 6 to 8, the source 0xFD7F makes 6 and 8 white, 7 black.
    const uint8_t maskRow[] = {0x03, 0x80, 0, 0}, sourceRow[] = {0xFD, 0x7F, 0xFF, 0xFF};
    const std::unique_ptr<uint8_t[]> andMask(CreateTsCursorMaskFromBits(maskRow, 32, 1));
    ASSERT_NE(nullptr, andMask);
    const std::unique_ptr<uint8_t[]> xorImage(
        CreateTsCursorImageFromBits(sourceRow, 32, 1, TSColorRGB{0, 0, 0}, TSColorRGB{255, 255, 255}, andMask.get()));
    ASSERT_NE(nullptr, xorImage);
    EXPECT_EQ((std::vector<uint8_t>{0xFC, 0x7F, 0xFF, 0xFF}), std::vector<uint8_t>(andMask.get(), andMask.get() + 4));
    EXPECT_EQ(255, xorImage[3 * 6]);
    EXPECT_EQ(0, xorImage[3 * 7]);
    EXPECT_EQ(255, xorImage[3 * 8 + 2]);
    EXPECT_EQ(0, xorImage[3 * 9]);
    const std::string image = orders[0].substr(orders[0].rfind(' ') + 1);
    // Row 27 of the arrow's XOR image: 96 bytes, pixels 6, 7, 8.
    EXPECT_EQ("ffffff000000ffffff", image.substr(2 * (27 * 96 + 18), 18)) << image.size();
}

}  // namespace
}  // namespace appshare
