// Text orders: glyph bitmaps rendered by the extension, through the engine,
// decoded by a receiving protocol engine.
#include "appshare/host/tests/XhEngineSupport.h"

#include "appshare/host/XhPixmap.h"

namespace appshare {
namespace {

using namespace test;

// A text packet: 16 x 2 glyph bitmap, bounds (10, 20)-(110, 36), the GC.
Pdu TextPdu(uint16_t type, uint8_t fillStyle)
{
    Pdu p(type);
    p.visual().region({{0, 0, 200, 100}});
    p.u32(1).u16(16).u16(2).u8(1).u8(1).u16(0).u32(4).bytes({0xF0, 0x0F, 0, 0, 0x0F, 0xF0, 0, 0});
    p.box(0, 0, 200, 100).box(10, 20, 110, 36);
    p.u8(3).u8(fillStyle).u8(0).u8(0).u16(0).u16(0).u32(0xFFFFFFFF).u32(0).u32(0);
    p.u8(200).u8(0).u8(0).u8(0).u8(0).u8(0).u8(90).u8(0);
    return p;
}

// An 8-bit 2 x 1 tile and its colormap (entry i = (i, 1, 2)).
Pdu& Tile8(Pdu& p)
{
    p.u32(2).u16(2).u16(1).u8(8).u8(8).u16(0).u32(4).bytes({5, 6, 0, 0});
    p.zeros(2).u16(8).zeros(16).u32(uint32_t(-1));
    for (int i = 0; i < 256; ++i)
        p.u8(uint8_t(i)).u8(1).u8(2).u8(0);
    return p;
}

class XhTextTest : public ::testing::Test {
protected:
    void SetUp() override { UseServerFormat(1); }
    OpenEngine open;
};

TEST_F(XhTextTest, DrawnTextThroughTheGlyphs)
{
    for (uint8_t style : {0, 2}) {
        SCOPED_TRACE(style);
        open.Feed(TextPdu(160, style));
        const std::vector<std::string> orders = open.Orders();
        ASSERT_EQ(1u, orders.size());
        TSBrush brush{};
        brush.color = TSColorRGB{200, 0, 0};
        // 100 x 16 at (10, 20), the brush where glyph bits are set.
        EXPECT_EQ(0u, orders[0].find("mem3blt 7 0 0 10 20 100 16 226 0 0 #ffffff #000000" + Call("", &brush) +
                                     " 0 0 0 null 16 2 1"))
            << orders[0];
    }
    // An 8-bit tile becomes a 24-bit brush bitmap.
    Pdu tiled = TextPdu(162, 1);
    open.Feed(Tile8(tiled));
    const std::vector<std::string> orders = open.Orders();
    ASSERT_EQ(1u, orders.size());
    EXPECT_NE(std::string::npos, orders[0].find(" 2 1 24 0201050201060000 16 2 1 ")) << orders[0];
}

// A tile or stipple cut short, or one whose conversion finds no memory,
// ends the order: nothing is sent and no repaint is asked for.
TEST_F(XhTextTest, AFillThatCannotBeHadSendsNothing)
{
    for (uint8_t style : {1, 3}) {
        SCOPED_TRACE(style);
        Pdu cut = TextPdu(160, style);
        cut.u32(2).u16(2).u16(1).u8(8).u8(8);
        open.Feed(cut);
        EXPECT_TRUE(open.Orders().empty());
    }
    Pdu tiled = TextPdu(162, 1);
    const std::vector<std::vector<std::string>> runs = OrdersWithEachAllocationFailing(open, Tile8(tiled));
    ASSERT_GT(runs.size(), 2u);
    ASSERT_EQ(1u, runs.front().size());
    for (size_t k = 1; k + 1 < runs.size(); ++k)
        EXPECT_TRUE(runs[k].empty() || runs[k] == runs.front()) << "allocation " << k - 1;
    EXPECT_EQ(runs.front(), runs.back());
    EXPECT_EQ(0, open.session.out.GetBufferSize()) << "no repaint asked for";
}

TEST_F(XhTextTest, ImageTextInTheTwoColoursWhateverTheFill)
{
    Pdu tiled = TextPdu(161, 1);
    open.Feed(Tile8(tiled));
    const std::vector<std::string> orders = open.Orders();
    ASSERT_EQ(1u, orders.size());
    EXPECT_EQ(0u, orders[0].find("memblt 7 0 0 10 20 100 16 204 0 0 #c80000 #00005a 16 2 1 table 2#000000#ffffff "
                                 "0ff00000f00f0000"))
        << orders[0];
    // The tile's colormap stays for later orders.
    Pdu noGlyphs(163);
    noGlyphs.visual().region({{0, 0, 200, 100}}).u32(1).u16(0).u16(0).u8(1).u8(1).u16(0).u32(0);
    open.Feed(noGlyphs);
    EXPECT_TRUE(open.Orders().empty());
}

}  // namespace
}  // namespace appshare
