// Image orders: packets written field by field through the engine, the
// memory and screen blits decoded by a receiving protocol engine; the screen
// sampler's blocks read back from the key-frame stream.
#include "appshare/host/tests/XhEngineSupport.h"

#include "appshare/host/XhPixmap.h"
#include "appshare/protocol/tshapi/TsKeyFramePdu.h"
#include "appshare/protocol/tshapi/TsPduTypes.h"
#include "appshare/protocol/tshapi/TsRcvRead.h"

#include <X11/Xutil.h>

#include <algorithm>

namespace appshare {
namespace {

using namespace test;

// The image GC: a new record for entry ~cacheNo, or an entry named again.
Pdu& ImageGC(Pdu& p, int32_t cacheNo, uint8_t rop, TSColorRGB fg = {9, 8, 7}, TSColorRGB bg = {1, 2, 3},
             uint32_t fgPixel = 5, uint32_t bgPixel = 6)
{
    p.u32(uint32_t(cacheNo));
    if (cacheNo < 0)
        p.u8(rop).zeros(3).u32(0xFFFFFFFF).u32(fgPixel).u32(bgPixel).u8(fg.red).u8(fg.green).u8(fg.blue).u8(0)
            .u8(bg.red).u8(bg.green).u8(bg.blue).u8(0);
    return p;
}

Pdu& Geometry(Pdu& p, int srcX, int srcY, int w, int h, int destX, int destY)
{
    for (int v : {srcX, srcY, w, h, destX, destY})
        p.u32(uint32_t(v));
    return p;
}

class XhImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseServerFormat(1);
    }
    void TearDown() override { XhCleanupPixmapCache(); }
    OpenEngine open;
};

TEST_F(XhImageTest, PutImageOfA24BitVisualWithFourBytesAPixel)
{
    Pdu p(144);
    p.visual(24).region({{0, 0, 100, 100}});
    ImageGC(p, -3, 3).box(0, 0, 100, 100).u32(2);
    Geometry(p, 0, 0, 2, 1, 40, 50).pixmap(2, 1, 24, 24, 8, -2, {0x11, 0x22, 0x33, 0, 0x44, 0x55, 0x66, 0});
    open.Feed(p);
    const std::vector<std::string> orders = open.Orders();
    ASSERT_EQ(1u, orders.size());
    // GXcopy as a source copy, 24 bits a pixel (the protocol codes deep
    // pictures with a lossy codec, so the pixels are not compared here).
    EXPECT_EQ(0u, orders[0].find("memblt 7 0 0 40 50 2 1 204 0 0 #010203 #090807 2 1 24 ")) << orders[0];

    // The GC's entry 2 serves again without its record.
    Pdu again(144);
    again.visual(24).region({{0, 0, 100, 100}});
    ImageGC(again, 2, 0).box(0, 0, 100, 100).u32(2);
    Geometry(again, 0, 0, 2, 1, 0, 0).pixmap(2, 1, 24, 24, 8, 2, {});
    open.Feed(again);
    const std::vector<std::string> reused = open.Orders();
    ASSERT_EQ(1u, reused.size());
    EXPECT_EQ(0u, reused[0].find("memblt 7 0 0 0 0 2 1 204 ")) << reused[0];

    // An entry past the table: nothing.
    Pdu bad(144);
    bad.visual(24).region({{0, 0, 100, 100}});
    ImageGC(bad, 8, 0).box(0, 0, 100, 100).u32(2);
    Geometry(bad, 0, 0, 2, 1, 0, 0).pixmap(2, 1, 24, 24, 8, 2, {});
    open.Feed(bad);
    EXPECT_TRUE(open.Orders().empty());
}

TEST_F(XhImageTest, BitmapsPlanesAndWindowCopies)
{
    // An XY bitmap: 1 bit, colours from the GC swapped into the table.
    Pdu bitmap(144);
    bitmap.visual(24).region({{0, 0, 100, 100}});
    ImageGC(bitmap, -1, 3).box(0, 0, 100, 100).u32(0);
    Geometry(bitmap, 0, 0, 8, 1, 1, 2).pixmap(8, 1, 1, 1, 4, -1, {0xA5, 0, 0, 0});
    bitmap.zeros(20);  // the colormap record, without a colormap
    open.Feed(bitmap);
    std::vector<std::string> orders = open.Orders();
    ASSERT_EQ(1u, orders.size());
    EXPECT_EQ(0u, orders[0].find("memblt 7 0 0 1 2 8 1 204 0 0 #090807 #010203 8 1 1 table 2#090807#010203 a5000000"))
        << orders[0];

    // Bit plane 4 of 8-bit pixels; an 8-plane XOR of pixel 0 draws black.
    Pdu plane(147);
    plane.u8(0).visual(8).region({{0, 0, 100, 100}});
    ImageGC(plane, -2, 6, {9, 8, 7}, {1, 2, 3}, 0, 6).box(0, 0, 100, 100);
    Geometry(plane, 0, 0, 4, 1, 0, 0).u32(4).pixmap(4, 1, 8, 8, 4, -2, {4, 0, 0xFF, 4});
    open.Feed(plane);
    orders = open.Orders();
    ASSERT_EQ(1u, orders.size());
    EXPECT_EQ(0u, orders[0].find("memblt 7 0 0 0 0 4 1 102 0 0 #000000 #010203 4 1 1 table 2#000000#ffffff b0000000"))
        << orders[0];

    // A window area: a screen copy with the GC's function.
    Pdu window(146);
    window.u8(0).visual().region({{0, 0, 100, 100}});
    ImageGC(window, -4, 3).box(0, 0, 100, 100).box(0, 0, 100, 100);
    open.Feed(Geometry(window, 5, 6, 7, 8, 9, 10));
    orders = open.Orders();
    ASSERT_EQ(1u, orders.size());
    EXPECT_EQ(0u, orders[0].find("scrblt 7 0 0 9 10 7 8 204 5 6 ")) << orders[0];

    // A direct-access pixmap: always a source copy.
    Pdu dga(309);
    dga.visual(24).region({{0, 0, 100, 100}});
    ImageGC(dga, 3, 0).box(0, 0, 100, 100);
    Geometry(dga, 0, 0, 1, 1, 3, 3).pixmap(1, 1, 24, 24, 4, -7, {1, 2, 3, 0});
    open.Feed(dga);
    orders = open.Orders();
    ASSERT_EQ(1u, orders.size());
    EXPECT_EQ(0u, orders[0].find("memblt 7 0 0 3 3 1 1 204 ")) << orders[0];

    // Unreadable pixmaps: a put image is dropped alone, a copy asks for a repaint.
    EXPECT_EQ(0, open.session.out.GetBufferSize());
    Pdu lostImage(144);
    lostImage.visual(24).region({{0, 0, 100, 100}});
    ImageGC(lostImage, 3, 0).box(0, 0, 100, 100).u32(2);
    open.Feed(Geometry(lostImage, 0, 0, 1, 1, 0, 0).pixmap(1, 1, 24, 24, 4, 40, {}));
    EXPECT_EQ(0, open.session.out.GetBufferSize());
    Pdu lostCopy(145);
    lostCopy.u8(0).visual(24).region({{0, 0, 100, 100}});
    ImageGC(lostCopy, 3, 0).box(0, 0, 100, 100);
    open.Feed(Geometry(lostCopy, 0, 0, 1, 1, 0, 0).pixmap(1, 1, 24, 24, 4, 40, {}));
    EXPECT_TRUE(open.Orders().empty());
    ASSERT_EQ(18, open.session.out.GetBufferSize());
    EXPECT_EQ(49, open.session.out.GetBuffer()[4]);
}

// The packets of the key-frame stream the engine queued, by type.
std::vector<std::pair<uint8_t, std::vector<uint8_t>>> ExPackets(CXhAsce& engine)
{
    std::vector<std::pair<uint8_t, std::vector<uint8_t>>> all;
    for (const appshare_test::SentBlock& block : appshare_test::TakeBlocks(engine.GetTsAsce()))
        for (auto& packet : appshare_test::Packets(block.data))
            all.push_back(std::move(packet));
    return all;
}

TEST_F(XhImageTest, ScreenSamplesGoAsBlocksOfTheKeyFrameStream)
{
    // A block of the sampler, 16 x 8 rows of 24 bits, announced as flat
    // (depth 8): it goes losslessly (gzip); the image's red and green masks
    // carry the batch marker and the block's number.
    std::vector<uint8_t> data(size_t(48) * 8, 0x5A);
    XImage image{};
    image.width = 16;
    image.height = 8;
    image.data = reinterpret_cast<char*>(data.data());
    image.red_mask = 0;
    image.green_mask = 321;
    tagXRelayPixmapInfo info;
    info.width = 16;
    info.height = 8;
    info.depth = 8;
    info.bitsPerPixel = 24;
    open.engine.HandleScreenSamplePutImage(24, 0xFF0000, info, 32, 48, 2, 3, 10, 5, &image);
    const auto packets = ExPackets(open.engine);
    auto find = [&](uint8_t type) {
        return std::find_if(packets.begin(), packets.end(), [&](const auto& p) { return p.first == type; });
    };
    const auto bitmap = find(kTSNewCacheBitmapOrder);
    ASSERT_NE(packets.end(), bitmap);
    // The rows coded: fewer bytes than the 384 they hold.
    EXPECT_LT(bitmap->second.size(), data.size());
    const auto blit = find(kTSNewMemoryBltOrder);
    ASSERT_NE(packets.end(), blit);
    TSNewMemoryBltOrder order;
    ASSERT_TRUE(TSReadFixed(nullptr, blit->second.data(), int32_t(blit->second.size()), &order));
    EXPECT_EQ(8, order.bitmapID);
    EXPECT_EQ(32, order.destLeft);
    EXPECT_EQ(48, order.destTop);
    EXPECT_EQ(16, order.destWidth);
    EXPECT_EQ(8, order.destHeight);
    EXPECT_EQ(0xCC, order.rop3);
    EXPECT_EQ(2, order.sourceX);
    EXPECT_EQ(3, order.sourceY);

    // No image, or one without data: nothing.
    open.engine.HandleScreenSamplePutImage(24, 0, info, 0, 0, 0, 0, 16, 8, nullptr);
    image.data = nullptr;
    open.engine.HandleScreenSamplePutImage(24, 0, info, 0, 0, 0, 0, 16, 8, &image);
    EXPECT_TRUE(ExPackets(open.engine).empty());

    // The sampler's desktop areas: teal and hatched fills of the stream.
    open.engine.HandleScreenSampleClearDesktopRect(1, 2, 3, 4);
    open.engine.HandleScreenSampleInvisibleDesktopRect(5, 6, 7, 8);
    const std::vector<std::string> fills = open.Orders();
    ASSERT_EQ(2u, fills.size());
    EXPECT_EQ(0u, fills[0].find("patblt 7 0 0 1 2 3 4 240 #000000 #000000 brush 000000000080800000000000000000"))
        << fills[0];
    EXPECT_EQ(0u, fills[1].find("patblt 7 0 0 5 6 7 8 240 #808080 #808080 brush 00000205ffff000000000000000000"))
        << fills[1];
}

}  // namespace
}  // namespace appshare
