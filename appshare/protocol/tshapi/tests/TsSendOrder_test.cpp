// The drawing-order senders, proven by loop-back: a scripted host sequence
// goes through the senders, the host's flush hands the buffers to a viewer
// engine, and the viewer's callbacks must see every operation with the
// objects the host passed. A repeat writes only the orders; a bitmap that is
// not cachable goes again. Then the bitmap coding choices, strips, and
// buffers too full for a whole packet.
#include "appshare/protocol/tshapi/TsCachePdu.h"
#include "appshare/protocol/tshapi/TsHooks.h"
#include "appshare/protocol/tshapi/TsOrderPdu.h"
#include "appshare/protocol/tshapi/TsPduTypes.h"
#include "appshare/protocol/tshapi/TsSendBuffer.h"
#include "appshare/protocol/tshapi/TsSendCache.h"
#include "appshare/protocol/tshapi/TsSendOrder.h"
#include "appshare/protocol/tshapi/tests/TsHostSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <sstream>

using namespace appshare;
using namespace appshare_test;

namespace {

struct Font {
    tagTSFontAttribute attr;
    uint16_t name[8];
};

std::vector<uint8_t> Pattern(size_t n, uint32_t seed)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t((i * 7 + seed * 13 + (i / 17) * 3) & 0xFF);
    return v;
}

std::vector<TSColorRGB> Table(size_t n)
{
    std::vector<TSColorRGB> t(n);
    for (size_t i = 0; i < n; ++i)
        t[i] = TSColorRGB{uint8_t(i), uint8_t(255 - i), uint8_t(i * 3)};
    return t;
}

struct Step {
    std::function<void(LPTsAsce)> send;
    std::string expected;
};

// Every drawing operation once, with what the viewer must see of it.
std::vector<Step> Script(uint8_t cachable)
{
    static const TSRect16 two[] = {{0, 0, 100, 50}, {10, 60, 90, 120}};
    static const TSRect16 one[] = {{5, 5, 15, 15}};
    static const TSColor red{0xFF, 0, 0}, blue{0, 0, 0xFF}, black{0, 0, 0};
    static TSPen pen{};
    pen.style = 1;
    pen.width = 2;
    pen.color = TSColor{9, 8, 7};
    static TSBrush solid{}, hatched{}, patterned{};
    solid.style = 0;
    solid.color = TSColorRGB{1, 2, 3};
    hatched.style = 2;
    hatched.hatch = 3;
    patterned.style = kTSBrushStylePattern;
    static const std::vector<TSColorRGB> two_colors = Table(2), palette = Table(256);
    static const std::vector<uint8_t> bits1 = Pattern(8 * 4, 1), bits8 = Pattern(8 * 8, 2),
                                      pixels8 = Pattern(4 * 3, 3), pixels24 = Pattern(16 * 2, 4),
                                      big24 = Pattern(60 * 50 * 3, 5);
    static Font font{{-12, 6, 0, 0, 400, 1, 2, 3, 4, 5}, {'A', 'r', 'i', 'a', 'l', 0}};
    static const uint16_t hello[] = {'H', 'e', 'l', 'l', 'o'};
    static const int16_t advances[] = {7, 6, 5, 5, 8};
    static const TSPoint16 points[] = {{1, 2}, {30, 40}, {-5, 6}};
    static const uint8_t types[] = {6, 2, 3};
    const TSRect16 bound{1, 2, 50, 60};
    std::vector<Step> s;
    s.push_back({[](LPTsAsce a) { TSAPI_OpaqueRectangle(a, 0, 0, 10, 20, 30, 40, red, 2, two); },
                 Call("opaquerect", 7, 0, 0, 10, 20, 30, 40, red, RectList{2, two})});
    s.push_back({[](LPTsAsce a) {
                     TSAPI_PatternBlt(a, 0, 0, 1, 2, 3, 4, 0xF0, red, blue, &hatched, 8, 8, 1, two_colors.data(),
                                      bits1.data(), 1, one, 0);
                 },
                 Call("patblt", 7, 0, 0, 1, 2, 3, 4, 0xF0, red, blue, &hatched, 0, 0, 0, ColorTable{0, nullptr},
                      Span{nullptr, 0}, RectList{1, one}, 0)});
    s.push_back({[](LPTsAsce a) {
                     TSAPI_PatternBlt(a, 0, 0, 1, 2, 3, 4, 0xF0, red, blue, &patterned, 8, 8, 1, two_colors.data(),
                                      bits1.data(), 1, one, 1);
                 },
                 Call("patblt", 7, 0, 0, 1, 2, 3, 4, 0xF0, red, blue, &patterned, 8, 8, 1,
                      ColorTable{2, two_colors.data()}, Span{bits1.data(), 32}, RectList{1, one}, 1)});
    s.push_back({[](LPTsAsce a) { TSAPI_ScreenBlt(a, 0, 0, 5, 6, 7, 8, 0xCC, 50, 60, 2, two); },
                 Call("scrblt", 7, 0, 0, 5, 6, 7, 8, 0xCC, 50, 60, RectList{2, two})});
    s.push_back({[](LPTsAsce a) { TSAPI_DestinationBlt(a, 0, 0, 5, 6, 7, 8, 0x55, 0, nullptr); },
                 Call("dstblt", 7, 0, 0, 5, 6, 7, 8, 0x55, RectList{0, nullptr})});
    s.push_back({[cachable](LPTsAsce a) {
                     TSAPI_MemoryBlt(a, 0, 0, 0, 0, 4, 3, 0xCC, 0, 0, red, blue, 4, 3, 8, palette.data(),
                                     pixels8.data(), 1, one, cachable);
                 },
                 Call("memblt", 7, 0, 0, 0, 0, 4, 3, 0xCC, 0, 0, red, blue, 4, 3, 8, ColorTable{256, palette.data()},
                      Span{pixels8.data(), 12}, RectList{1, one})});
    s.push_back({[cachable](LPTsAsce a) {
                     TSAPI_MemoryBlt(a, 0, 0, 100, 100, 60, 50, 0xCC, 1, 1, black, blue, 60, 50, 24, nullptr,
                                     big24.data(), 2, two, cachable);
                 },
                 Call("memblt", 7, 0, 0, 100, 100, 60, 50, 0xCC, 1, 1, black, blue, 60, 50, 24,
                      ColorTable{0, nullptr}, Span{big24.data(), big24.size()}, RectList{2, two})});
    s.push_back({[cachable](LPTsAsce a) {
                     TSAPI_Memory3WayBlt(a, 0, 0, 1, 1, 4, 3, 0xB8, 0, 0, red, blue, &patterned, 8, 8, 8,
                                         bits8.data(), 4, 3, 8, palette.data(), pixels8.data(), 1, one, cachable);
                 },
                 Call("mem3blt", 7, 0, 0, 1, 1, 4, 3, 0xB8, 0, 0, red, blue, &patterned, 8, 8, 8,
                      Span{bits8.data(), 64}, 4, 3, 8, ColorTable{256, palette.data()}, Span{pixels8.data(), 12},
                      RectList{1, one})});
    s.push_back({[](LPTsAsce a) {
                     TSAPI_Frame(a, 0, 0, 2, two, 3, 4, 0xF0, red, blue, &solid, 0, 0, 0, nullptr, nullptr, 2, two);
                 },
                 Call("frame", 7, 0, 0, RectList{2, two}, 3, 4, 0xF0, red, blue, &solid, 0, 0, 0,
                      ColorTable{0, nullptr}, Span{nullptr, 0}, RectList{2, two})});
    s.push_back({[](LPTsAsce a) {
                     TSAPI_Rectangle(a, 0, 0, 1, 10, 20, 30, 40, red, blue, 13, &pen, &solid, 0, 0, 0, nullptr,
                                     nullptr, 1, one);
                 },
                 Call("rectangle", 7, 0, 0, 1, 10, 20, 30, 40, red, blue, 13, &pen, &solid, 0, 0, 0,
                      ColorTable{0, nullptr}, Span{nullptr, 0}, RectList{1, one})});
    s.push_back({[](LPTsAsce a) { TSAPI_Line(a, 0, 0, 2, 0, 0, 99, -99, red, blue, 13, &pen, 1, one); },
                 Call("line", 7, 0, 0, 2, 0, 0, 99, -99, red, blue, 13, &pen, RectList{1, one})});
    s.push_back({[](LPTsAsce a) { TSAPI_DesktopSave(a, 0, 0, 1, 0xABCDEF, 1, 2, 3, 4); },
                 Call("desktopsave", 7, 0, 0, 1, 0xABCDEF, 1, 2, 3, 4)});
    s.push_back({[](LPTsAsce a) {
                     TSAPI_Text(a, 0, 0, 1, 5, 6, red, blue, 2, 0x10, &font.attr, 5, hello, 1, one, 40, 12);
                 },
                 Call("text", 7, 0, 0, 1, 5, 6, red, blue, 2, 0x10, &font.attr, CharList{5, hello},
                      RectList{1, one}, 40, 12)});
    s.push_back({[](LPTsAsce a) {
                     TSAPI_ExtText(a, 0, 0, 1, 5, 6, red, blue, 2, kTSTextDeltaX, &font.attr, 0, 0, 80, 20, 5, hello,
                                   advances, 1, one, 40, 12);
                 },
                 Call("exttext", 7, 0, 0, 1, 5, 6, red, blue, 2, kTSTextDeltaX, &font.attr, 0, 0, 80, 20,
                      CharList{5, hello}, Span{advances, 10}, RectList{1, one}, 40, 12)});
    s.push_back({[](LPTsAsce a) {
                     TSAPI_Path(a, 0, 0, 1, 1, 2, red, blue, 13, &pen, 0, &patterned, 8, 8, 1, two_colors.data(),
                                bits1.data(), 3, points, types, 2, two);
                 },
                 Call("path", 7, 0, 0, 1, 1, 2, red, blue, 13, &pen, 0, &patterned, 8, 8, 1,
                      ColorTable{2, two_colors.data()}, Span{bits1.data(), 32}, PointList{3, points}, Span{types, 3},
                      RectList{2, two})});
    s.push_back({[](LPTsAsce a) {
                     TSAPI_FloodFill(a, 0, 0, 3, 4, red, 1, red, blue, &solid, 0, 0, 0, nullptr, nullptr, 0, nullptr);
                 },
                 Call("floodfill", 7, 0, 0, 3, 4, red, 1, red, blue, &solid, 0, 0, 0, ColorTable{0, nullptr},
                      Span{nullptr, 0}, RectList{0, nullptr})});
    s.push_back({[bound](LPTsAsce a) {
                     TSAPI_Pie(a, 0, 0, 1, bound, TSPoint16{1, 1}, TSPoint16{9, 9}, 2, 1, 13, red, blue, &pen, &solid,
                               0, 0, 0, nullptr, nullptr, 1, one);
                 },
                 Call("pie", 7, 0, 0, 1, bound, TSPoint16{1, 1}, TSPoint16{9, 9}, 2, 1, 13, red, blue, &pen, &solid,
                      0, 0, 0, ColorTable{0, nullptr}, Span{nullptr, 0}, RectList{1, one})});
    return s;
}

// The packet types the host sent since the last call, in order.
std::vector<int> SentTypes(Host& host)
{
    std::vector<int> types;
    for (const SentBlock& b : host.sent)
        for (const auto& p : Packets(b.data))
            types.push_back(p.first);
    return types;
}

TEST(TsSendOrder, LoopBackGivesEveryOperationWithItsObjects)
{
    for (uint8_t cachable : {1, 0}) {
        SCOPED_TRACE(int(cachable));
        Host host;
        Viewer viewer;
        host.asce.g_pictureQuality = kTSPictureLossless;
        const std::vector<Step> script = Script(cachable);
        ClearTraces();
        std::vector<std::string> expected;
        for (const Step& step : script) {
            step.send(&host.asce);
            expected.push_back(step.expected);
        }
        HandleFlushTShareBuffer(&host.asce);
        ViewerLog().clear();
        viewer.Take(host);
        EXPECT_EQ(ViewerLog(), expected);

        // Again: only the orders, and the bitmaps that are not cachable.
        for (const Step& step : script)
            step.send(&host.asce);
        HandleFlushTShareBuffer(&host.asce);
        std::vector<int> orders = {57, 51, 51, 52, 50, 53, 53, 54, 55, 56, 58, 59, 60, 61, 128, 129, 130};
        if (!cachable) {
            orders.insert(orders.begin() + 5, 31);
            orders.insert(orders.begin() + 7, 31);
            orders.insert(orders.begin() + 9, 31);
        }
        EXPECT_EQ(SentTypes(host), orders);
        ViewerLog().clear();
        viewer.Take(host);
        EXPECT_EQ(ViewerLog(), expected);
        EXPECT_TRUE(Traces().empty()) << Traces().front();
    }
}

// Which cache a classic bitmap lands in and how it is coded.
TEST(TsSendCache, BitmapCacheAndCoding)
{
    struct Case {
        const char* name;
        uint8_t quality;
        uint16_t w, h;
        uint8_t bpp;
        uint8_t cacheId, sentBpp, flag;
    } const kCases[] = {
        {"zip 8-bit 48x48", 9, 48, 48, 8, 1, 8, kTSBitmapZip},
        {"zip 8-bit 49x48", 9, 49, 48, 8, 0, 8, kTSBitmapZip},
        {"zip 24-bit 48x48", 9, 48, 48, 24, 3, 24, kTSBitmapZip},
        {"jpeg 8-bit 10x10", 0, 10, 10, 8, 2, 24, kTSBitmapJpeg},
        {"jpeg 16-bit 10x10", 0, 10, 10, 16, 2, 24, kTSBitmapJpeg},
        {"jpeg 32-bit 10x10", 0, 10, 10, 32, 3, 32, kTSBitmapJpeg},
        {"jpeg 32-bit 60x60", 3, 60, 60, 32, 2, 32, kTSBitmapJpeg},
        {"1-bit never coded", 0, 64, 64, 1, 0, 1, kTSBitmapRaw},
        // Rows the coder cannot take go as they stand.
        {"15-bit not coded", 0, 10, 10, 15, 3, 15, kTSBitmapRaw},
        {"depth 0: nothing to code", 0, 10, 10, 0, 1, 0, kTSBitmapRaw},
    };
    const std::vector<TSColorRGB> palette = Table(256);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Host host;
        host.asce.g_pictureQuality = c.quality;
        std::vector<uint8_t> pixels(std::max<uint64_t>(TSRowBytes(c.w, c.bpp) * c.h, 4), 0x40);
        uint8_t index = 0, cacheId = 0xEE;
        EXPECT_GT(TSAPI_UpdateBitmap(&host.asce, 0, c.w, c.h, c.bpp, pixels.data(), palette.data(), &index, &cacheId, 1),
                  0);
        EXPECT_EQ(cacheId, c.cacheId);
        HandleFlushTShareBuffer(&host.asce);
        ASSERT_FALSE(host.sent.empty());
        const auto packets = Packets(host.sent.back().data);
        ASSERT_EQ(packets.size(), 1u);
        TSCacheBitmapOrder order;
        order.SerializeFrom(packets[0].second.data());
        EXPECT_EQ(order.cacheId, c.cacheId);
        EXPECT_EQ(order.bitmapBitsPerPixel, c.sentBpp);
        EXPECT_EQ(order.compressedFlag, c.flag);
        EXPECT_EQ(order.cacheIndex, index);
        EXPECT_EQ(packets[0].second.size(), TSCacheBitmapOrder::GetPDUSize() + order.bitmapSize);
        if (c.flag == kTSBitmapRaw) {
            EXPECT_EQ(order.bitmapSize, TSRowBytes(c.w, c.bpp) * c.h);
        }
    }
}

// A JPEG-coded bitmap of any depth comes out at the viewer with its
// colours, palette and 16-bit ones as 24-bit pictures, 32-bit ones at 32 bits
// (flat colours survive JPEG within a step or two).
TEST(TsSendOrder, JpegBitmapsOfEveryDepthDecodeToTheirColours)
{
    const std::vector<TSColorRGB> palette = Table(256);
    struct Case {
        uint8_t bpp;
        std::vector<uint8_t> pixel;  // one pixel as stored
        uint8_t r, g, b;
        int drawnBpp;
    } const kCases[] = {
        {8, {40}, palette[40].red, palette[40].green, palette[40].blue, 24},
        {16, {0x00, 0x7C}, 0xF8, 0, 0, 24},
        {24, {200, 100, 50}, 50, 100, 200, 24},
        {32, {10, 220, 30, 0}, 30, 220, 10, 32},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(int(c.bpp));
        Host host;
        Viewer viewer;
        const uint16_t w = 16, h = 16;
        std::vector<uint8_t> pixels(TSRowBytes(w, c.bpp) * h);
        for (uint16_t y = 0; y < h; ++y)
            for (uint16_t x = 0; x < w; ++x)
                std::copy(c.pixel.begin(), c.pixel.end(), pixels.begin() + long(y * TSRowBytes(w, c.bpp) + x * c.pixel.size()));
        TSAPI_MemoryBlt(&host.asce, 0, 0, 0, 0, w, h, 0xCC, 0, 0, TSColor{}, TSColor{}, w, h, c.bpp, palette.data(),
                        pixels.data(), 0, nullptr, 1);
        HandleFlushTShareBuffer(&host.asce);
        ViewerLog().clear();
        viewer.Take(host);
        ASSERT_EQ(ViewerLog().size(), 1u);
        // "memblt ... 16 16 24 table -1 <hex>": the middle pixel's bytes.
        std::istringstream in(ViewerLog()[0]);
        std::vector<std::string> words{std::istream_iterator<std::string>(in), {}};
        const auto it = std::find(words.begin(), words.end(), "table");
        ASSERT_NE(it, words.end());
        EXPECT_EQ(*(it - 1), std::to_string(c.drawnBpp));
        const std::string& hex = *(it + 2);
        const size_t at = (8 * TSRowBytes(w, c.drawnBpp) + 8 * c.drawnBpp / 8) * 2;
        const int b = std::stoi(hex.substr(at, 2), nullptr, 16), g = std::stoi(hex.substr(at + 2, 2), nullptr, 16),
                  r = std::stoi(hex.substr(at + 4, 2), nullptr, 16);
        EXPECT_NEAR(r, c.r, 8);
        EXPECT_NEAR(g, c.g, 3);
        EXPECT_NEAR(b, c.b, 8);
    }
}

TEST(TsSendOrder, LosslessMemoryBltGoesInStrips)
{
    struct Case {
        uint16_t w, h;
        uint8_t bpp;
        std::vector<int> tops, heights;
    } const kCases[] = {
        {640, 1000, 24, {0, 156, 312, 468, 624, 780, 936}, {156, 156, 156, 156, 156, 156, 64}},
        {100, 1000, 1, {0}, {1000}},
        {640, 0, 24, {}, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.h);
        Host host;
        Viewer viewer;
        host.asce.g_pictureQuality = kTSPictureLossless;
        const uint64_t stride = TSRowBytes(c.w, c.bpp);
        const std::vector<uint8_t> pixels = Pattern(stride * std::max<uint16_t>(c.h, 1), 9);
        const std::vector<TSColorRGB> mono = Table(2);
        TSAPI_MemoryBlt(&host.asce, 0, 0, 5, 10, int16_t(c.w), int16_t(c.h), 0xCC, 0, 0, TSColor{}, TSColor{},
                        int16_t(c.w), int16_t(c.h), c.bpp, mono.data(), pixels.data(), 0, nullptr, 1);
        HandleFlushTShareBuffer(&host.asce);
        ViewerLog().clear();
        viewer.Take(host);
        std::vector<std::string> expected;
        int rest = c.h;
        for (size_t i = 0; i < c.tops.size(); ++i) {
            const int h = c.heights[i];
            expected.push_back(Call("memblt", 7, 0, 0, 5, 10 + c.tops[i], c.w, h, 0xCC, 0, 0, TSColor{}, TSColor{},
                                    c.w, h, c.bpp, ColorTable{c.bpp == 1 ? 2 : 0, c.bpp == 1 ? mono.data() : nullptr},
                                    Span{pixels.data() + (rest - h) * stride, h * stride}, RectList{0, nullptr}));
            rest -= h;
        }
        EXPECT_EQ(ViewerLog(), expected);
    }
}

// Senders read nothing they were not given: a pattern without a brush draws
// with none, a text without its characters says it has none, a memory blit
// without its bitmap (whole or in strips) or with a negative bitmap size sends
// neither bitmap nor order, and a shape whose brush bitmap found no room is
// not drawn.
TEST(TsSendOrder, SendersReadOnlyWhatTheyWereGiven)
{
    Font font{};
    const std::vector<uint8_t> pixels(TSRowBytes(16, 24) * 16, 0x40);
    const TSBrush bitmapBrush{0, 0, kTSBrushStylePattern, 0, {}, {}};
    struct Case {
        const char* name;
        uint8_t quality;
        uint32_t mainSize;
        std::function<void(LPTsAsce)> send;
        uint8_t type;
        bool sent;
    } const kCases[] = {
        {"pattern blit without a brush", 0, 1000000,
         [](LPTsAsce a) {
             TSAPI_PatternBlt(a, 0, 0, 1, 2, 3, 4, 0xF0, TSColor{}, TSColor{}, nullptr, 0, 0, 0, nullptr, nullptr, 0,
                              nullptr, 0);
         },
         kTSPatternBltOrder, true},
        {"text without its characters", 0, 1000000,
         [&](LPTsAsce a) {
             TSAPI_Text(a, 0, 0, 1, 0, 0, TSColor{}, TSColor{}, 0, 0, &font.attr, 5, nullptr, 0, nullptr, 10, 10);
         },
         kTSTextOrder, true},
        {"memory blit without its bitmap", 0, 1000000,
         [](LPTsAsce a) {
             TSAPI_MemoryBlt(a, 0, 0, 5, 10, 16, 16, 0xCC, 0, 0, TSColor{}, TSColor{}, 16, 16, 24, nullptr, nullptr, 0,
                             nullptr, 1);
         },
         kTSMemoryBltOrder, false},
        // Two strips: the second would start past a null picture.
        {"memory blit in strips without its bitmap", kTSPictureLossless, 1000000,
         [](LPTsAsce a) {
             TSAPI_MemoryBlt(a, 0, 0, 5, 10, 16, 7000, 0xCC, 0, 0, TSColor{}, TSColor{}, 16, 7000, 24, nullptr,
                             nullptr, 0, nullptr, 1);
         },
         kTSMemoryBltOrder, false},
        {"memory blit of a negative width", 0, 1000000,
         [&](LPTsAsce a) {
             TSAPI_MemoryBlt(a, 0, 0, 5, 10, 16, 16, 0xCC, 0, 0, TSColor{}, TSColor{}, -1, 16, 24, nullptr,
                             pixels.data(), 0, nullptr, 1);
         },
         kTSMemoryBltOrder, false},
        {"memory blit of a negative height", 0, 1000000,
         [&](LPTsAsce a) {
             TSAPI_MemoryBlt(a, 0, 0, 5, 10, 16, 16, 0xCC, 0, 0, TSColor{}, TSColor{}, 16, -1, 24, nullptr,
                             pixels.data(), 0, nullptr, 1);
         },
         kTSMemoryBltOrder, false},
        {"3-way blit of a negative width", 0, 1000000,
         [&](LPTsAsce a) {
             TSAPI_Memory3WayBlt(a, 0, 0, 5, 10, 16, 16, 0xB8, 0, 0, TSColor{}, TSColor{}, nullptr, 0, 0, 0, nullptr,
                                 -1, 16, 24, nullptr, pixels.data(), 0, nullptr, 1);
         },
         kTSMemory3WayBltOrder, false},
        {"3-way blit of a negative height", 0, 1000000,
         [&](LPTsAsce a) {
             TSAPI_Memory3WayBlt(a, 0, 0, 5, 10, 16, 16, 0xB8, 0, 0, TSColor{}, TSColor{}, nullptr, 0, 0, 0, nullptr,
                                 16, -1, 24, nullptr, pixels.data(), 0, nullptr, 1);
         },
         kTSMemory3WayBltOrder, false},
        // Room for the flood fill, not for its brush's 16 x 16 bitmap.
        {"flood fill whose brush bitmap found no room", 0, 200,
         [&](LPTsAsce a) {
             TSAPI_FloodFill(a, 0, 0, 1, 2, TSColor{}, 0, TSColor{}, TSColor{}, &bitmapBrush, 16, 16, 24, nullptr,
                             pixels.data(), 0, nullptr);
         },
         kTSFloodFillOrder, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Host host(7, c.mainSize);
        host.asce.g_pictureQuality = c.quality;
        host.sent.clear();
        c.send(&host.asce);
        HandleFlushTShareBuffer(&host.asce);
        std::vector<std::vector<uint8_t>> orders;
        for (const SentBlock& b : host.sent)
            for (const auto& p : Packets(b.data))
                if (p.first == c.type)
                    orders.push_back(p.second);
        ASSERT_EQ(orders.size(), c.sent ? 1u : 0u);
        if (c.type == kTSTextOrder) {
            TSTextOrder text{};
            text.SerializeFrom(orders[0].data());
            EXPECT_EQ(text.numOfChars, 0u);
        }
    }
}

// Every sender, into buffers with 1 to 20 bytes left: whatever is written is
// whole packets that the receiver takes without complaint.
TEST(TsSendOrder, NoShortPacketInNearlyFullBuffers)
{
    const std::vector<Step> script = Script(1);
    for (uint32_t left = 1; left <= 20; ++left) {
        for (size_t i = 0; i < script.size(); ++i) {
            SCOPED_TRACE(std::to_string(left) + " bytes left, step " + std::to_string(i));
            Host host(7, 4096, 4096, 4096, 4096);
            host.asce.g_pictureQuality = kTSPictureLossless;
            // Fill the main buffer with one padding packet.
            ASSERT_EQ(TShBeginSendData(&host.asce, kTSDesktopSaveOrder), 0);
            const std::vector<uint8_t> pad(4096 - 5 - left, 0);
            ASSERT_EQ(TShSendData(&host.asce, pad.data(), uint32_t(pad.size())), 0);
            ASSERT_EQ(TShEndSendData(&host.asce), 0);
            script[i].send(&host.asce);
            HandleFlushTShareBuffer(&host.asce);
            Viewer viewer;
            ClearTraces();
            for (const SentBlock& b : host.sent) {
                size_t whole = 0;
                for (const auto& p : Packets(b.data))
                    whole += p.second.size() + 5;
                EXPECT_EQ(whole, b.data.size());
                viewer.Receive(b.data);
            }
            for (const std::string& t : Traces())
                EXPECT_EQ(t.find("Invalid"), std::string::npos) << t;
        }
    }
}

}  // namespace
