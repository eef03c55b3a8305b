// The pixmap and colormap readers over records written field by field: the
// server's byte and bit orders, row padding, bottom-up rows, the slot
// caches, and the records they refuse.
#include <gtest/gtest.h>

#include "appshare/common/tests/ViewerTestSupport.h"
#include "appshare/host/XhPixmap.h"

#include <string>
#include <vector>

namespace appshare {
namespace {

// A pixmap record, its cache number and its data, as a stream.
std::vector<uint8_t> PixmapRecord(uint16_t w, uint16_t h, uint8_t bpp, int32_t bpl, int32_t cacheNo,
                                  std::vector<uint8_t> data)
{
    std::vector<uint8_t> b = {1, 0, 0x60, 0, uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), bpp, bpp, 0, 0};
    for (int32_t v : {bpl, cacheNo})
        for (int i = 0; i < 4; ++i)
            b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

struct Read {
    const uint8_t* bits;
    tagXRelayPixmapInfo info;
    int32_t consumed;
};

Read ReadPixmap(const std::vector<uint8_t>& record, uint32_t redMask = 0xFF0000)
{
    CXhRStream s(record.data(), int32_t(record.size()));
    tagXRelayVisual visual;
    visual.redMask = redMask;
    Read r{};
    r.bits = CreateTsBitmapFromStream(s, &visual, &r.info);
    r.consumed = s.Tell();
    return r;
}

class XhPixmapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        XhInitPixmapCache();
        XhServerImageFormat format;
        format.bitmapScanlinePad = 32;
        XhSetServerImageFormat(format);
    }
    void TearDown() override { XhCleanupPixmapCache(); }
    static void Orders(int byteOrder, int bitOrder)
    {
        XhServerImageFormat format = XhGetServerImageFormat();
        format.imageByteOrder = byteOrder;
        format.bitmapBitOrder = bitOrder;
        XhSetServerImageFormat(format);
    }
};

// The drawable's visual record is read field by field in its 36 bytes; a
// record cut short reads as zeros and uses up the packet. A reader given
// no visual reads its pixels as under a record of zeros (red not low).
TEST_F(XhPixmapTest, TheVisualRecordIsReadFieldByField)
{
    std::vector<uint8_t> b;
    for (uint32_t v : {0x21u})
        for (int i = 0; i < 4; ++i)
            b.push_back(uint8_t(v >> (8 * i)));
    for (int16_t v : {int16_t(4), int16_t(8), int16_t(256), int16_t(24)})
        b.insert(b.end(), {uint8_t(v), uint8_t(uint16_t(v) >> 8)});
    for (uint32_t v : {0xFFu, 0xFF00u, 0xFF0000u, 0u, 8u, uint32_t(-16)})
        for (int i = 0; i < 4; ++i)
            b.push_back(uint8_t(v >> (8 * i)));
    ASSERT_EQ(size_t(kXRelayVisualSize), b.size());
    b.push_back(0x5A);
    CXhRStream s(b.data(), int32_t(b.size()));
    const tagXRelayVisual v = XhReadVisual(s);
    EXPECT_EQ(0x21u, v.vid);
    EXPECT_EQ(4, v.vclass);
    EXPECT_EQ(8, v.bitsPerRGBValue);
    EXPECT_EQ(256, v.ColormapEntries);
    EXPECT_EQ(24, v.nplanes);
    EXPECT_EQ(0xFFu, v.redMask);
    EXPECT_EQ(0xFF00u, v.greenMask);
    EXPECT_EQ(0xFF0000u, v.blueMask);
    EXPECT_EQ(0, v.offsetRed);
    EXPECT_EQ(8, v.offsetGreen);
    EXPECT_EQ(-16, v.offsetBlue);
    EXPECT_EQ(kXRelayVisualSize, s.Tell());

    CXhRStream cut(b.data(), kXRelayVisualSize - 1);
    const tagXRelayVisual zeros = XhReadVisual(cut);
    EXPECT_EQ(0u, zeros.vid);
    EXPECT_EQ(0, zeros.nplanes);
    EXPECT_EQ(0u, zeros.blueMask);
    EXPECT_EQ(0, cut.Remaining());

    // 0x001F: blue without a visual (as under red mask 0xF800), red under 31.
    const std::vector<uint8_t> record = PixmapRecord(2, 1, 16, 4, -3, {0x1F, 0, 0, 0});
    CXhRStream none(record.data(), int32_t(record.size()));
    const uint8_t* bits = CreateTsBitmapFromStream(none, nullptr, nullptr);
    ASSERT_NE(nullptr, bits);
    EXPECT_EQ((std::vector<uint8_t>{255, 0, 0}), std::vector<uint8_t>(bits, bits + 3));
}

TEST_F(XhPixmapTest, SixteenBitPixelsWidenToBlueGreenRed)
{
    struct Case {
        const char* name;
        uint16_t pixel;
        uint32_t redMask;
        std::vector<uint8_t> bgr;
    } const kCases[] = {
        {"5-6-5 red high", 0xF800, 0xF800, {0, 0, 255}},
        {"all bits white", 0xFFFF, 0xF800, {255, 255, 255}},
        {"green 63 to 255", 0x07E0, 0xF800, {0, 255, 0}},
        {"low channel blue", 0x0010, 0xF800, {128, 0, 0}},
        {"red in the low bits", 0x001F, 31, {0, 0, 255}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Read r = ReadPixmap(PixmapRecord(2, 1, 16, 4, -3, {uint8_t(c.pixel), uint8_t(c.pixel >> 8), 0, 0}),
                                  c.redMask);
        ASSERT_NE(nullptr, r.bits);
        EXPECT_EQ(c.bgr, std::vector<uint8_t>(r.bits, r.bits + 3));
        EXPECT_EQ(24, r.info.bitsPerPixel);
        EXPECT_EQ(24, r.info.depth);
    }
}

TEST_F(XhPixmapTest, RowsBottomUpPaddingAndOrders)
{
    // 16 bits, odd width 3 with a pad of 32: two bytes skipped after each row.
    const Read odd = ReadPixmap(PixmapRecord(3, 2, 16, 8, -2,
                                             {0x00, 0xF8, 0x00, 0xF8, 0x00, 0xF8, 0xEE, 0xEE,  // row 0 red
                                              0x1F, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0xEE, 0xEE}));  // row 1 blue
    ASSERT_NE(nullptr, odd.bits);
    // Rows of 12 bytes, bottom-up: the second source row first.
    EXPECT_EQ((std::vector<uint8_t>{255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255}),
              std::vector<uint8_t>(odd.bits, odd.bits + 21));
    EXPECT_EQ(int32_t(20 + 16), odd.consumed);

    // A 24-bit visual with 4 bytes a pixel reads as 32-bit data, sent as 24.
    Orders(0, 0);
    const Read wide = ReadPixmap(PixmapRecord(1, 1, 24, 4, -4, {0x11, 0x22, 0x33, 0x44}), 0xFF0000);
    ASSERT_NE(nullptr, wide.bits);
    EXPECT_EQ(24, wide.info.bitsPerPixel);
    EXPECT_EQ((std::vector<uint8_t>{0x11, 0x22, 0x33}), std::vector<uint8_t>(wide.bits, wide.bits + 3));
    Orders(1, 0);
    const Read msb = ReadPixmap(PixmapRecord(1, 1, 24, 4, -5, {0x11, 0x22, 0x33, 0x44}), 0xFF0000);
    EXPECT_EQ((std::vector<uint8_t>{0x44, 0x33, 0x22}), std::vector<uint8_t>(msb.bits, msb.bits + 3));
    const Read red255 = ReadPixmap(PixmapRecord(1, 1, 24, 4, -6, {0x11, 0x22, 0x33, 0x44}), 255);
    EXPECT_EQ((std::vector<uint8_t>{0x22, 0x33, 0x44}), std::vector<uint8_t>(red255.bits, red255.bits + 3));

    // 1 bit: the leftmost pixel in the lowest bit is turned around.
    Orders(0, 0);
    const Read lsb = ReadPixmap(PixmapRecord(8, 1, 1, 4, -7, {0x01, 0, 0, 0}));
    ASSERT_NE(nullptr, lsb.bits);
    EXPECT_EQ(0x80, lsb.bits[0]);
    Orders(0, 1);
    const Read kept = ReadPixmap(PixmapRecord(8, 1, 1, 4, -8, {0x01, 0, 0, 0}));
    EXPECT_EQ(0x01, kept.bits[0]);
}

TEST_F(XhPixmapTest, SlotsBySizeClass)
{
    // A new pixmap for slot 5 arrives as -5; 5 then finds it without data.
    const Read first = ReadPixmap(PixmapRecord(2, 2, 8, 4, -5, {1, 2, 0, 0, 3, 4, 0, 0}));
    ASSERT_NE(nullptr, first.bits);
    const Read again = ReadPixmap(PixmapRecord(2, 2, 8, 4, 5, {}));
    EXPECT_EQ(first.bits, again.bits);
    EXPECT_EQ(20, again.consumed);  // the record and its number, no data
    // A 16-bit pixmap found again says 24 bits.
    ReadPixmap(PixmapRecord(1, 1, 16, 4, -9, {0xFF, 0xFF, 0, 0}));
    const Read hit16 = ReadPixmap(PixmapRecord(1, 1, 16, 4, 9, {}));
    ASSERT_NE(nullptr, hit16.bits);
    EXPECT_EQ(24, hit16.info.bitsPerPixel);

    struct Case {
        int w, h;
        int32_t slot;
        bool kept;
    } const kCases[] = {
        {48, 48, 63, true},   {48, 48, 64, false},  {50, 10, 31, true},  {50, 10, 32, false},
        {639, 1000, 31, true}, {640, 480, 7, true}, {640, 480, 8, false}, {10, 10, 0, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " slot " + std::to_string(c.slot));
        EXPECT_EQ(c.kept, XhAllocPixmapCache(c.slot, c.w, c.h, 8, 16) != nullptr);
        EXPECT_EQ(c.kept, XhCheckHitPixmap(c.slot, c.w, c.h, 8) != nullptr);
    }
    // 50 x 10 is medium: its slot is not the small class's.
    EXPECT_EQ(nullptr, XhCheckHitPixmap(31, 10, 10, 8));
    // A slot named again for another size or bit count is a miss: a 1 x 1
    // plane bitmap read as an 8 x 8 brush was read past its end.
    EXPECT_NE(nullptr, XhAllocPixmapCache(5, 1, 1, 1, 4));
    EXPECT_EQ(nullptr, XhCheckHitPixmap(5, 8, 8, 1));
    EXPECT_EQ(nullptr, XhCheckHitPixmap(5, 1, 1, 24));
    EXPECT_NE(nullptr, XhCheckHitPixmap(5, 1, 1, 1));
}

TEST_F(XhPixmapTest, RecordsThatCannotBeReadAreRefused)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> record;
    };
    XhServerImageFormat lowPad;
    lowPad.bitmapScanlinePad = 8;
    const Case kCases[] = {
        {"zero width", PixmapRecord(0, 1, 24, 4, -1, {0, 0, 0, 0})},
        {"rows shorter than their pixels", PixmapRecord(4, 1, 8, 2, -1, {1, 2})},
        {"data past the packet", PixmapRecord(4, 4, 8, 4, -1, {1, 2, 3, 4})},
        {"small slot 64", PixmapRecord(2, 2, 8, 4, -64, std::vector<uint8_t>(8))},
        {"slot -100", PixmapRecord(2, 2, 8, 4, -100, std::vector<uint8_t>(8))},
        {"slot INT32_MIN", PixmapRecord(2, 2, 8, 4, INT32_MIN, std::vector<uint8_t>(8))},
        {"4 bits a pixel", PixmapRecord(2, 2, 4, 4, -1, std::vector<uint8_t>(8))},
        {"empty slot named", PixmapRecord(2, 2, 8, 4, 3, {})},
        {"record cut", {1, 0, 0x60}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nullptr, ReadPixmap(c.record).bits);
    }
    XhSetServerImageFormat(lowPad);
    EXPECT_EQ(nullptr, ReadPixmap(PixmapRecord(1, 1, 16, 4, -1, {0xFF, 0xFF, 0, 0})).bits);
}

// Each full-depth reader names itself when a bit count has no form; the
// image reader moves past 16-, 24- and 32-bit data whose bitmap it could
// not have (slot 100 lies outside the small class), the others stay after
// the cache number.
TEST_F(XhPixmapTest, ReadersNameThemselvesAndTheImageSkipsItsData)
{
    tagXRelayVisual visual;
    visual.redMask = 0xFF0000;
    const size_t from = test::ModuleTraceTexts().size();
    const std::vector<uint8_t> fourBits = PixmapRecord(2, 2, 4, 4, -1, std::vector<uint8_t>(8));
    {
        CXhRStream s(fourBits.data(), int32_t(fourBits.size()));
        EXPECT_EQ(nullptr, CreateTsBitmapFromStream(s, &visual, nullptr));
    }
    {
        CXhRStream s(fourBits.data(), int32_t(fourBits.size()));
        EXPECT_EQ(nullptr, CreateTsImageFromStream(s, &visual, nullptr));
    }
    {
        // The text reader reads no cache number: its record is 16 bytes.
        std::vector<uint8_t> text(fourBits.begin(), fourBits.begin() + 16);
        text.insert(text.end(), 8, 0);
        CXhRStream s(text.data(), int32_t(text.size()));
        EXPECT_EQ(nullptr, CreateTsTextBitmapFromStream(s, &visual, nullptr));
    }
    {
        // The bit-plane reader gives its slot's cleared bitmap.
        CXhRStream s(fourBits.data(), int32_t(fourBits.size()));
        tagXRelayPixmapInfo info;
        const uint8_t* plane = CreateTs1BitBitmapFromPixmapStream(s, &visual, 1, &info);
        ASSERT_NE(nullptr, plane);
        EXPECT_EQ(std::vector<uint8_t>(8, 0), std::vector<uint8_t>(plane, plane + 8));
        EXPECT_EQ(1, info.bitsPerPixel);
        EXPECT_EQ(4, info.bytesPerLine);
    }
    EXPECT_EQ(test::ModuleTraceTextsSince(from),
              (std::vector<std::string>{"XHost.CreateTsBitmapFromStream - Unsupported format 4\n",
                                        "XHost.CreateTsImageFromStream - Unsupported format 4\n",
                                        "XHost.CreateTsTextBitmapFromStream - Unsupported format 4\n",
                                        "XHost.CreateTs1BitBitmapFromPixmapStream - Unsupported format 4\n"}));
    // A record the plane reader cannot read is named by what it holds.
    const size_t unread = test::ModuleTraceTexts().size();
    {
        const std::vector<uint8_t> empty = PixmapRecord(0, 1, 8, 4, -1, {0, 0, 0, 0});
        CXhRStream s(empty.data(), int32_t(empty.size()));
        EXPECT_EQ(nullptr, CreateTs1BitBitmapFromPixmapStream(s, &visual, 1, nullptr));
    }
    EXPECT_EQ(test::ModuleTraceTextsSince(unread),
              std::vector<std::string>{
                  "XHost.CreateTs1BitBitmapFromPixmapStream - 0x1, 8 bits, slot -1, 4 bytes a row: not read\n"});

    struct Case {
        const char* name;
        uint8_t bpp;
        int32_t bpl;
        int32_t imageConsumed;  // the bitmap reader stays at 20
    } const kCases[] = {
        {"24 bits", 24, 8, 20 + 16},
        {"32 bits", 32, 8, 20 + 16},
        {"16 bits", 16, 4, 20 + 8},
        {"8 bits", 8, 4, 20},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> record =
            PixmapRecord(2, 2, c.bpp, c.bpl, -100, std::vector<uint8_t>(size_t(c.bpl) * 2, 7));
        CXhRStream image(record.data(), int32_t(record.size()));
        EXPECT_EQ(nullptr, CreateTsImageFromStream(image, &visual, nullptr));
        EXPECT_EQ(c.imageConsumed, image.Tell());
        CXhRStream bitmap(record.data(), int32_t(record.size()));
        EXPECT_EQ(nullptr, CreateTsBitmapFromStream(bitmap, &visual, nullptr));
        EXPECT_EQ(20, bitmap.Tell());
    }
}

std::vector<uint8_t> ColormapRecord(int16_t bitsPerRGB, int32_t cacheNo, uint8_t fill = 0)
{
    std::vector<uint8_t> b(20, 0);
    b[2] = uint8_t(bitsPerRGB);
    for (int i = 0; i < 4 && (bitsPerRGB == 6 || bitsPerRGB == 8); ++i)
        b.push_back(uint8_t(uint32_t(cacheNo) >> (8 * i)));
    if (cacheNo < 0)
        for (int i = 0; i < 256; ++i)
            b.insert(b.end(), {uint8_t(i), fill, uint8_t(255 - i), 0});
    return b;
}

TEST(XhColormap, EntriesCachedByComplementedNumbers)
{
    TSColorRGB table[256] = {};
    auto read = [&table](const std::vector<uint8_t>& record) {
        CXhRStream s(record.data(), int32_t(record.size()));
        return GetTsColormapFromStream(s, table, nullptr);
    };
    // -1 stores entry 0; 0 later reuses it without data.
    ASSERT_EQ(0, read(ColormapRecord(8, -1, 7)));
    EXPECT_EQ(200, table[200].red);
    EXPECT_EQ(7, table[200].green);
    EXPECT_EQ(55, table[200].blue);
    TSColorRGB cleared[256] = {};
    std::copy(cleared, cleared + 256, table);
    ASSERT_EQ(0, read(ColormapRecord(6, 0)));
    EXPECT_EQ(7, table[10].green);
    // -8 is entry 7; 8 and -9 name no entry; other value widths carry no
    // number: these three leave the table.
    EXPECT_EQ(0, read(ColormapRecord(8, -8, 9)));
    EXPECT_EQ(9, table[0].green);
    EXPECT_EQ(0, read(ColormapRecord(8, 8)));
    EXPECT_EQ(0, read(ColormapRecord(8, -9, 1)));
    EXPECT_EQ(0, read(ColormapRecord(5, 0)));
    EXPECT_EQ(9, table[0].green);
    // Colours cut short: read as far as the packet goes, black after.
    std::vector<uint8_t> cut = ColormapRecord(8, -2, 1);
    cut.resize(24 + 4 * 10);
    EXPECT_EQ(0, read(cut));
    EXPECT_EQ(1, table[9].green);
    EXPECT_EQ(9, table[9].red);
    EXPECT_EQ(0, table[10].red);
    EXPECT_EQ(0, table[10].blue);
    // A record cut inside its number: entry 0.
    EXPECT_EQ(0, read({0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF}));
    EXPECT_EQ(7, table[10].green);
}

TEST(XhColormap, StippleSelectorsPickTheColours)
{
    const TSColor fg{10, 20, 30}, bg{40, 50, 60}, was{7, 8, 9};
    struct Case {
        int type;
        TSColor color;
    } const kCases[] = {{0, fg}, {1, bg}, {2, {0, 0, 0}}, {3, {255, 255, 255}}, {4, was}, {-1, was}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.type);
        TSColor entry = was;
        SetTsColorByStippleType(&entry, c.type, &fg, &bg);
        TSColorRGB rgb{was.c1, was.c2, was.c3};
        SetTsColorRGBByStippleType(&rgb, c.type, &fg, &bg);
        const std::vector<int> want = {c.color.c1, c.color.c2, c.color.c3};
        EXPECT_EQ(want, (std::vector<int>{entry.c1, entry.c2, entry.c3}));
        EXPECT_EQ(want, (std::vector<int>{rgb.red, rgb.green, rgb.blue}));
    }
}

}  // namespace
}  // namespace appshare
