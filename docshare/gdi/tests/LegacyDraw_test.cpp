// The document primitives of the early drawing objects on X (the real ones,
// not the model's doubles): conversions of pens, brushes, bitmaps and
// regions, pie angles, paths by shape code and in clip mode (the model's
// path object through them: docshare/model/tests/PDPathDraw_test.cpp).
#include "docshare/gdi/tests/GdiX11Fixture.h"

#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/gdi/x11/PDLegacyConvert.h"
#include "docshare/gdi/x11/PDLegacyDraw.h"
#include "docshare/object/PDResource.h"

#include "testing/CmAllocationCounter.h"

#include <sys/mman.h>

#include <cstring>

namespace {

constexpr int kLegacySize = 120;
// 15 twips to the pixel at 96 dots per inch.
constexpr int kTwipsPerPixel = 15;

tagPDPoint Twips(int x, int y)
{
    return {x * kTwipsPerPixel, y * kTwipsPerPixel};
}

CPDPen* NewPen(uint8_t nStyle, int16_t nWidth, tagPDColor color, uint8_t nCapJoin)
{
    auto* p = new CPDPen;
    tagPDPen rec = {};
    rec.PenStyle = nStyle;
    rec.PenWidth = nWidth;
    rec.PenColor = color;
    rec.EndCapAndJoinStyle = nCapJoin;
    p->SetPDPenStru(rec);
    return p;
}

CPDBrush* NewBrush(uint8_t nStyle, uint8_t nHatch, tagPDColor color)
{
    auto* p = new CPDBrush;
    tagPDBrush rec = {};
    rec.BrushStyle = nStyle;
    rec.BrushHatch = nHatch;
    rec.BrushColor = color;
    p->SetPDBrushStru(rec);
    return p;
}

CPDRegion* NewRegion(const std::vector<int32_t>& values, DWORD nBytes)
{
    auto* p = new CPDRegion;
    auto* pBuf = static_cast<unsigned char*>(PDAllocMem(nBytes));
    std::memset(pBuf, 0, nBytes);
    std::memcpy(pBuf, values.data(), std::min<size_t>(nBytes, values.size() * 4));
    p->SetPDRegionExtraData(pBuf, nBytes);
    return p;
}

// A black 24-bit bitmap of 2 x 2 pixels (rows of 8 bytes).
void SetBlack2x2(CPDBitmap* pBitmap)
{
    tagPDBitmap r = {};
    r.BitmapWidth = 2;
    r.BitmapHeight = 2;
    r.BitmapBitCount = 24;
    r.BitmapBitsSize = 16;
    pBitmap->SetPDBitmapStru(r);
    auto* pBits = static_cast<unsigned char*>(PDAllocMem(16));
    std::memset(pBits, 0, 16);
    pBitmap->SetPDBitmapExtraData(nullptr, 0, pBits, 16);
}

// A page of memory above 32 bits whose address ends in 0xFE000000, the bits
// a colour given in place of a brush has; null when none can be mapped.
void* WideAddressWithColourBits()
{
    for (uintptr_t hi = 0x5A00; hi < 0x5A40; ++hi) {
        void* want = reinterpret_cast<void*>(hi << 32 | 0xFE000000u);
        void* p = mmap(want, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        if (p == want)
            return p;
        if (p != MAP_FAILED)
            munmap(p, 4096);
    }
    return nullptr;
}

class LegacyDraw : public GdiX11Fixture24 {
protected:
    void SetUp() override
    {
        GdiX11Fixture24::SetUp();
        m_hdc = MemoryContext(kLegacySize, kLegacySize, &m_px);
        m_target = &DvGetGraphicContext(m_hdc)->m_struXvAsce;
    }

    void TearDown() override
    {
        DeleteDC(m_hdc);
        XFreePixmap(m_dpy, m_px);
        GdiX11Fixture24::TearDown();
    }

    size_t Count(uint32_t pixel)
    {
        const std::vector<uint32_t> px = Pixels(m_px, 0, 0, kLegacySize, kLegacySize);
        return size_t(std::count(px.begin(), px.end(), pixel));
    }

    uint32_t At(int x, int y) { return Pixels(m_px, x, y, 1, 1)[0]; }

    void Clear() { Fill(m_px, 0, 0, kLegacySize, kLegacySize, 0xFFFFFF); }

    int Path(uint8_t nShape, const std::vector<tagPDPoint>& pts, std::vector<uint8_t> types, uint8_t nMode,
             uint8_t nRop2, CPDPen* pPen, CPDBrush* pBrush)
    {
        types.resize(pts.size(), PT_LINETO);
        uint8_t nPath = 0, nFill = 0, nMix = 0;
        DetachMode(nMode, &nPath, &nFill, &nMix);
        return DrawPath(&m_hdc, nShape, uint16_t(pts.size()), types.data(), pts.data(), nPath, nFill, nMix,
                        {255, 255, 255}, {0, 0, 0}, nRop2, pPen, pBrush);
    }

    HDC m_hdc = 0;
    Pixmap m_px = 0;
    tagXvAsce* m_target = nullptr;
};

TEST_F(LegacyDraw, PenAndBrushConversions)
{
    std::unique_ptr<CPDPen> pen(NewPen(2, 30, {1, 2, 3}, 0x21));
    std::unique_ptr<tagTSPen> x = PDPentoXWindowsTSPen(pen.get(), m_hdc);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->style, 2);
    EXPECT_EQ(x->width, 2); // 30 twips
    EXPECT_EQ(x->endcap, 0);
    EXPECT_EQ(x->joinstyle, 0);
    EXPECT_EQ(x->color.c3, 3);
    pen.reset(NewPen(0, 1, {}, 0x13));
    EXPECT_EQ(PDPentoXWindowsTSPen(pen.get(), m_hdc), nullptr);
    pen.reset(NewPen(8, 1, {}, 0));
    EXPECT_EQ(PDPentoXWindowsTSPen(pen.get(), m_hdc), nullptr);
    x = PDPentoXWindowsTSPen(nullptr, m_hdc);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->width, 1);
    EXPECT_EQ(x->endcap, 2);
    EXPECT_EQ(x->joinstyle, 1);

    const struct {
        uint8_t style, hatch;
        bool bBrush;
        uint8_t xStyle;
    } kBrushes[] = {{0, 0, true, 0}, {1, 0, true, 1}, {2, 5, true, 2}, {2, 6, false, 0},
                    {3, 0, true, 0}, {4, 0, false, 0}, {5, 0, true, 0}, {6, 0, false, 0}};
    for (const auto& c : kBrushes) {
        SCOPED_TRACE(int(c.style) * 10 + c.hatch);
        std::unique_ptr<CPDBrush> brush(NewBrush(c.style, c.hatch, {9, 8, 7}));
        std::unique_ptr<tagTSBrush> xb = PDBrushtoXWindowsTSBrush(brush.get());
        ASSERT_EQ(xb != nullptr, c.bBrush);
        if (xb) {
            EXPECT_EQ(xb->style, c.xStyle);
            EXPECT_EQ(xb->color.red, 9);
        }
    }
    std::unique_ptr<tagTSBrush> black = PDBrushtoXWindowsTSBrush(nullptr);
    ASSERT_NE(black, nullptr);
    EXPECT_EQ(black->style, 0);
    EXPECT_EQ(black->color.red, 0);
}

TEST_F(LegacyDraw, RegionAndBitmapRecords)
{
    // 40 bytes: two rectangles, the last 8 bytes ignored.
    std::unique_ptr<CPDRegion> two(NewRegion({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 40));
    PDRegionRecord rec = PDRegiontoWindowsRegion(two.get());
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(PDRegionData(rec)->rdh.nCount, 2u);
    EXPECT_EQ(PDRegionData(rec)->rdh.nRgnSize, 32u);
    std::unique_ptr<CPDRegion> one(NewRegion({20000, 5, 30000, 8}, 16));
    rec = PDRegiontoWindowsRegion(one.get());
    const RECT& b = PDRegionData(rec)->rdh.rcBound;
    EXPECT_EQ(std::vector<int32_t>({b.left, b.top, b.right, b.bottom}), (std::vector<int32_t>{10000, 5, 30000, 8}));
    std::unique_ptr<CPDRegion> none(new CPDRegion);
    rec = PDRegiontoWindowsRegion(none.get());
    const RECT& e = PDRegionData(rec)->rdh.rcBound;
    EXPECT_EQ(std::vector<int32_t>({e.left, e.top, e.right, e.bottom}), (std::vector<int32_t>{10000, 10000, 0, 0}));
    EXPECT_EQ(PDRegiontoWindowsRegion(nullptr), nullptr);
    // A size without its list: no rectangles.
    std::unique_ptr<CPDRegion> bare(new CPDRegion);
    bare->SetPDRegionExtraData(nullptr, 32);
    rec = PDRegiontoWindowsRegion(bare.get());
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(PDRegionData(rec)->rdh.nCount, 0u);

    // A 4-bit bitmap of 3 x 2 storing two colours: the DIB has 16 entries,
    // black past the stored ones, and its rows after them.
    CPDBitmap bitmap;
    tagPDBitmap r = {};
    r.BitmapWidth = 3;
    r.BitmapHeight = 2;
    r.BitmapBitCount = 4;
    r.BitmapBitsSize = 8;
    bitmap.SetPDBitmapStru(r);
    auto* pTable = static_cast<unsigned char*>(PDAllocMem(6));
    const unsigned char table[6] = {255, 0, 0, 0, 0, 255};
    std::memcpy(pTable, table, 6);
    auto* pBits = static_cast<unsigned char*>(PDAllocMem(8));
    const unsigned char bits[8] = {0x01, 0x10, 0, 0, 0x10, 0x01, 0, 0};
    std::memcpy(pBits, bits, 8);
    bitmap.SetPDBitmapExtraData(pTable, 6, pBits, 8);
    PDDibPtr dib = PDBitmaptoWindowsBitmap(&bitmap);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(dib->bmiHeader.biBitCount, 4);
    EXPECT_EQ(dib->bmiColors[0].rgbRed, 255);
    EXPECT_EQ(dib->bmiColors[1].rgbBlue, 255);
    EXPECT_EQ(dib->bmiColors[2].rgbRed | dib->bmiColors[15].rgbBlue, 0);
    const uint8_t* rows = reinterpret_cast<const uint8_t*>(dib.get()) + 40 + 64;
    EXPECT_EQ(std::memcmp(rows, bits, 8), 0);
    const std::vector<tagTSColorRGB> xTable = PDDibColorTable(dib.get());
    ASSERT_EQ(xTable.size(), 16u);
    EXPECT_EQ(xTable[1].blue, 255);

    // An 8-bit bitmap storing two colours and fewer bits than its record
    // claims: the conversion reads only what it stores.
    CPDBitmap shortOne;
    tagPDBitmap r8 = r;
    r8.BitmapBitCount = 8;
    r8.BitmapBitsSize = 64;
    shortOne.SetPDBitmapStru(r8);
    pTable = static_cast<unsigned char*>(PDAllocMem(6));
    std::memcpy(pTable, table, 6);
    pBits = static_cast<unsigned char*>(PDAllocMem(4));
    std::memcpy(pBits, bits, 4);
    shortOne.SetPDBitmapExtraData(pTable, 6, pBits, 4);
    PDDibPtr info;
    PDBitsPtr out;
    ASSERT_EQ(ConvertCPDBitmaptoBitmap(&shortOne, &info, &out), 1);
    EXPECT_EQ(info->bmiColors[1].rgbBlue, 255);
    EXPECT_EQ(info->bmiColors[2].rgbRed | info->bmiColors[255].rgbBlue, 0);
    const uint8_t firstRow[8] = {0x01, 0x10, 0, 0};
    EXPECT_EQ(std::memcmp(out.get(), firstRow, 8), 0);

    // A record giving its bits fewer bytes than the bitmap stores: the
    // packed DIB takes every stored row.
    CPDBitmap longOne;
    tagPDBitmap rLong = r;
    rLong.BitmapBitsSize = 4;
    longOne.SetPDBitmapStru(rLong);
    pBits = static_cast<unsigned char*>(PDAllocMem(8));
    std::memcpy(pBits, bits, 8);
    longOne.SetPDBitmapExtraData(nullptr, 0, pBits, 8);
    dib = PDBitmaptoWindowsBitmap(&longOne);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(std::memcmp(reinterpret_cast<const uint8_t*>(dib.get()) + 40 + 64, bits, 8), 0);

    tagPDBitmap empty = r;
    empty.BitmapWidth = 0;
    EXPECT_EQ(ConvertPDBitmaptoBitmap(&empty, table, 6, bits, 8, &info, &out), 0);
    EXPECT_EQ(ConvertPDBitmaptoBitmap(&r, table, 6, nullptr, 0, &info, &out), 0);
    tagPDBitmap unknown = r;
    unknown.BitmapCompression = 3;
    EXPECT_EQ(ConvertPDBitmaptoBitmap(&unknown, table, 6, bits, 8, &info, &out), 0);
}

// Angles in single precision with pi as 3.1415926, truncated (the values
// follow a Python model of the same arithmetic): a pie from
// straight above the centre to straight left of it starts at 5760 and spans
// 5759; start and end in one direction span nothing.
TEST(LegacyPie, ArcAngles)
{
    const struct {
        const char* name;
        tagTSPoint16 p[4];
        int start, extent;
    } kCases[] = {
        {"above to left", {{0, 0}, {100, 100}, {50, 0}, {0, 50}}, 5760, 5759},
        {"same direction", {{0, 0}, {100, 100}, {90, 10}, {70, 30}}, 2880, 0},
        // Straight right is 2 pi less nothing: just under a full circle.
        {"right to above wraps", {{0, 0}, {100, 100}, {100, 50}, {50, 0}}, 23039, 5760},
        {"below to right", {{0, 0}, {100, 100}, {50, 100}, {100, 50}}, 17280, 5759},
        // At the centre itself the angle is 0.
        {"centre to above", {{0, 0}, {100, 100}, {50, 50}, {50, 0}}, 0, 5760},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        int start = -1, extent = -1;
        PDPieArcAngles(c.p, &start, &extent);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(extent, c.extent);
    }
}

TEST_F(LegacyDraw, ShapesOfThePathTable)
{
    uint8_t nPath = 0, nFill = 0, nMix = 0;
    DetachMode(0x25, &nPath, &nFill, &nMix);
    EXPECT_EQ(std::vector<int>({nFill, nMix, nPath}), (std::vector<int>{1, 1, 2}));

    const uint32_t white = Pixel(255, 255, 255);
    const size_t all = size_t(kLegacySize) * kLegacySize;
    std::unique_ptr<CPDBrush> red(new CPDBrush(tagPDColor{255, 0, 0}));
    const std::vector<tagPDPoint> square = {Twips(10, 10), Twips(60, 10), Twips(60, 60), Twips(10, 60)};

    // Shape 7 draws nothing and reports done.
    EXPECT_EQ(Path(7, square, {}, 0x20, 13, nullptr, red.get()), 1);
    EXPECT_EQ(Count(white), all);

    // A line with equal ends draws one point.
    std::unique_ptr<CPDPen> pen(NewPen(0, 15, {0, 0, 255}, 0));
    EXPECT_EQ(Path(8, {Twips(30, 30), Twips(30, 30)}, {}, 0x00, 13, pen.get(), nullptr), 1);
    EXPECT_EQ(Count(Pixel(0, 0, 255)), 1u);
    Clear();

    // A polygon of three points under a hollow brush: three outline
    // segments, the closing one included, and no fill.
    std::unique_ptr<CPDBrush> hollow(NewBrush(1, 0, {0, 255, 0}));
    EXPECT_EQ(Path(11, {Twips(10, 10), Twips(100, 10), Twips(10, 100)}, {}, 0x00, 13, pen.get(), hollow.get()), 1);
    const uint32_t blue = Pixel(0, 0, 255);
    EXPECT_EQ(At(50, 10), blue);
    EXPECT_EQ(At(10, 50), blue);
    EXPECT_EQ(At(55, 55), blue) << "the closing segment";
    EXPECT_EQ(At(30, 30), white);
    Clear();

    // A pie filled with its brush: the quarter from above to the left.
    EXPECT_EQ(Path(2, {Twips(10, 10), Twips(110, 110), Twips(60, 10), Twips(10, 60)}, {}, 0x20, 13, nullptr,
                   red.get()),
              1);
    const uint32_t ink = Pixel(255, 0, 0);
    EXPECT_EQ(At(40, 40), ink);
    EXPECT_EQ(At(80, 40), white);
    EXPECT_EQ(At(40, 80), white);
    Clear();

    // An ellipse whose corners are equal is 2 x 2 pixels large.
    EXPECT_EQ(Path(1, {Twips(50, 50), Twips(50, 50)}, {}, 0x20, 13, nullptr, red.get()), 1);
    const size_t nDot = Count(ink);
    EXPECT_GE(nDot, 1u);
    EXPECT_LE(nDot, 4u);
    Clear();

    // A colour in place of the brush fills as a solid brush of it; a brush
    // whose address ends in such bits is still that brush.
    EXPECT_EQ(Path(11, square, {}, 0x20, 13, nullptr, reinterpret_cast<CPDBrush*>(uintptr_t(0xFE0000FF))), 1);
    EXPECT_EQ(At(30, 30), ink);
    Clear();
    void* page = WideAddressWithColourBits();
    ASSERT_NE(page, nullptr);
    CPDBrush* green = new (page) CPDBrush(tagPDColor{0, 255, 0});
    EXPECT_EQ(Path(11, square, {}, 0x20, 13, nullptr, green), 1);
    EXPECT_EQ(At(30, 30), Pixel(0, 255, 0));
    green->~CPDBrush();
    munmap(page, 4096);
    Clear();

    // A rectangle outline from its lower right corner to its upper left
    // covers the same box; shapes given fewer points than they read, or
    // none, draw nothing.
    EXPECT_EQ(Path(5, {Twips(60, 60), Twips(10, 10)}, {}, 0x00, 13, pen.get(), nullptr), 1);
    EXPECT_EQ(At(10, 30), Pixel(0, 0, 0));
    EXPECT_EQ(At(60, 30), Pixel(0, 0, 0));
    EXPECT_EQ(At(30, 30), white);
    Clear();
    const struct {
        uint8_t shape;
        size_t points;
    } kShort[] = {{2, 3}, {6, 2}, {1, 1}, {5, 1}, {8, 1}, {11, 0}};
    for (const auto& k : kShort) {
        SCOPED_TRACE(int(k.shape));
        // Only the points given are in memory.
        const std::vector<tagPDPoint> few(square.begin(), square.begin() + long(std::max<size_t>(k.points, 1)));
        const std::vector<uint8_t> types(few.size(), PT_LINETO);
        EXPECT_EQ(DrawPath(&m_hdc, k.shape, uint16_t(k.points), types.data(), few.data(), 2, 0, 0, {255, 255, 255},
                           {0, 0, 0}, 13, pen.get(), red.get()),
                  1);
        EXPECT_EQ(Count(white), all);
    }

    // Shapes drawn from their points alone need no type list; the stored
    // paths read it and draw nothing without one.
    const std::vector<tagPDPoint> box = {Twips(10, 10), Twips(60, 60)};
    const struct {
        const char* name;
        uint8_t shape;
        CPDPen* pen;
        CPDBrush* brush;
        bool drawn;
    } kNoTypes[] = {
        {"ellipse", 1, nullptr, red.get(), true},
        {"rectangle", 5, pen.get(), nullptr, true},
        {"line", 8, pen.get(), nullptr, true},
        {"stored path", 10, pen.get(), red.get(), false},
    };
    for (const auto& k : kNoTypes) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(DrawPath(&m_hdc, k.shape, uint16_t(box.size()), nullptr, box.data(), 2, 0, 0, {255, 255, 255},
                           {0, 0, 0}, 13, k.pen, k.brush),
                  1);
        EXPECT_EQ(Count(white) < all, k.drawn);
        Clear();
    }

    // A handle with no context behind it, or no points: nothing is read or
    // drawn (a bitmap through no context is not drawn).
    HDC noContext = 0;
    EXPECT_EQ(DrawPath(&noContext, 1, 2, nullptr, box.data(), 2, 0, 0, {255, 255, 255}, {0, 0, 0}, 13, nullptr,
                       red.get()),
              1);
    EXPECT_EQ(DrawPath(&m_hdc, 1, 2, nullptr, nullptr, 2, 0, 0, {255, 255, 255}, {0, 0, 0}, 13, nullptr, red.get()),
              1);
    CPDBitmap black;
    SetBlack2x2(&black);
    EXPECT_EQ(DrawBitmap(&noContext, Twips(10, 10), {0, 0}, {600, 600}, {0, 0}, {255, 255, 255}, {0, 0, 0}, 0xCC,
                         nullptr, &black),
              0);
    EXPECT_EQ(Count(white), all);

    // Each allocation of a polygon or a Bezier curve failing in turn:
    // nothing thrown, 0 or done.
    const std::vector<tagPDPoint> curve = {Twips(10, 10), Twips(60, 10), Twips(60, 60), Twips(10, 60)};
    for (uint8_t shape : {11, 13}) {
        CmFailingSweep sweep;
        for (int64_t k = 0; !sweep.bComplete && k < 200; ++k) {
            int rc = -1;
            sweep.Run(true, k, [&] {
                rc = DrawPath(&m_hdc, shape, uint16_t(curve.size()), nullptr, curve.data(), 2, 0, 0,
                              {255, 255, 255}, {0, 0, 0}, 13, pen.get(), red.get());
            });
            EXPECT_FALSE(sweep.bThrown) << int(shape) << " allocation " << k;
            EXPECT_TRUE(rc == 0 || rc == 1) << int(shape) << " allocation " << k;
            Clear();
        }
        EXPECT_TRUE(sweep.bComplete) << int(shape);
        EXPECT_GT(sweep.nFailures, 0) << int(shape);
    }

    // An ellipse whose pen is refused still gets its outline in the
    // document's foreground colour.
    std::unique_ptr<CPDPen> refused(NewPen(8, 15, {0, 0, 255}, 0));
    EXPECT_EQ(Path(1, box, {}, 0x00, 13, refused.get(), nullptr), 1);
    EXPECT_GT(Count(Pixel(0, 0, 0)), 0u);
    EXPECT_EQ(Count(Pixel(0, 0, 0)) + Count(white), all);
    Clear();
}

// Clip mode combines the path's figures (overlaps cancelling out) into the
// clip: two identical figures give an empty path region, which replaces the
// clip; one figure keeps a later fill inside it.
TEST_F(LegacyDraw, ClipModeCombinesFigures)
{
    const std::vector<tagPDPoint> twice = {Twips(10, 10), Twips(60, 10), Twips(60, 60), Twips(10, 60),
                                           Twips(10, 10), Twips(60, 10), Twips(60, 60), Twips(10, 60)};
    const std::vector<uint8_t> types = {PT_MOVETO, PT_LINETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE,
                                        PT_MOVETO, PT_LINETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE};
    EXPECT_EQ(Path(10, twice, types, 0x40, 0, nullptr, nullptr), 1);
    ASSERT_NE(m_target->rgnClip, nullptr);
    EXPECT_TRUE(XEmptyRegion(m_target->rgnClip));

    const std::vector<tagPDPoint> once(twice.begin(), twice.begin() + 4);
    EXPECT_EQ(Path(10, once, types, 0x40, 0, nullptr, nullptr), 1);
    XRectangle box;
    XClipBox(m_target->rgnClip, &box);
    EXPECT_EQ(box.x, 10);
    EXPECT_EQ(box.width, 50);
    // Exclusive or with the same figure empties it again.
    EXPECT_EQ(Path(10, once, types, 0x40, 3, nullptr, nullptr), 1);
    EXPECT_TRUE(XEmptyRegion(m_target->rgnClip));

    // A target without a clip gets one of its whole surface before the
    // figures are walked: it stays when memory for them runs out.
    bool bLeftWhole = false;
    for (int64_t n = 0; n < 8 && !bLeftWhole; ++n) {
        if (m_target->rgnClip)
            XDestroyRegion(m_target->rgnClip);
        m_target->rgnClip = nullptr;
        int rc = -1;
        CmCallWithAllocationsFailing(CmFailOneAllocationAfter, n,
                                     [&] { rc = Path(10, once, types, 0x40, 2, nullptr, nullptr); });
        if (rc == 0 && m_target->rgnClip) {
            XClipBox(m_target->rgnClip, &box);
            bLeftWhole = box.x == 0 && box.y == 0 && box.width == m_target->width &&
                         box.height == m_target->height;
        }
    }
    EXPECT_TRUE(bLeftWhole);

    // No points, or no type bytes: the path region is empty and is still
    // combined into the clip.
    const struct {
        const char* name;
        uint16_t points;
        bool bTypes;
        uint8_t rop2;
        bool bEmptied;
    } kEmptyPath[] = {
        {"no points, replace", 0, true, 0, true},     {"no points, intersect", 0, true, 2, true},
        {"no points, subtract", 0, true, 4, false},   {"no points, union", 0, false, 1, false},
        {"no types, replace", 4, false, 0, true},     {"no types, subtract", 4, false, 4, false},
    };
    for (const auto& k : kEmptyPath) {
        SCOPED_TRACE(k.name);
        ASSERT_EQ(Path(10, once, types, 0x40, 0, nullptr, nullptr), 1);
        EXPECT_EQ(DrawPath(&m_hdc, 10, k.points, k.bTypes ? types.data() : nullptr, once.data(), 4, 0, 0,
                           {255, 255, 255}, {0, 0, 0}, k.rop2, nullptr, nullptr),
                  1);
        ASSERT_NE(m_target->rgnClip, nullptr);
        EXPECT_EQ(bool(XEmptyRegion(m_target->rgnClip)), k.bEmptied);
    }
}

// A bitmap blit with a negative height covers the rectangle of the positive
// one; a clip without a region clears the clip for action 0 only.
TEST_F(LegacyDraw, BitmapHeightAndClipWithoutRegion)
{
    CPDBitmap bitmap;
    SetBlack2x2(&bitmap);
    std::vector<std::vector<uint32_t>> seen;
    for (int32_t h : {600, -600}) {
        Clear();
        EXPECT_EQ(DrawBitmap(&m_hdc, Twips(10, 10), {0, 0}, {600, h}, {0, 0}, {255, 255, 255}, {0, 0, 0}, 0xCC,
                             nullptr, &bitmap),
                  1);
        seen.push_back(Pixels(m_px, 0, 0, kLegacySize, kLegacySize));
    }
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(At(20, 20), Pixel(0, 0, 0));
    EXPECT_EQ(At(60, 60), Pixel(255, 255, 255));

    std::unique_ptr<CPDRegion> region(NewRegion({0, 0, 600, 600}, 16));
    EXPECT_EQ(DrawClip(&m_hdc, 0, region.get()), 1);
    ASSERT_NE(m_target->rgnClip, nullptr);
    EXPECT_EQ(DrawClip(&m_hdc, 1, nullptr), 1);
    EXPECT_NE(m_target->rgnClip, nullptr) << "no region record for action 1";
    EXPECT_EQ(DrawClip(&m_hdc, 0, nullptr), 1);
    EXPECT_EQ(m_target->rgnClip, nullptr) << "an empty record for action 0 removes the clip";
}

// A pattern fill covers its rectangle and reports the pixels it used; a
// region fills its rectangles; a bitmap-pattern brush whose bitmap is not in
// the document draws nothing (a blit with it fails).
TEST_F(LegacyDraw, PatternRegionAndMissingPatternBitmap)
{
    std::unique_ptr<CPDBrush> green(new CPDBrush(tagPDColor{0, 255, 0}));
    tagPDPoint pos = Twips(10, 20);
    tagPDSize size = {40 * kTwipsPerPixel, 30 * kTwipsPerPixel};
    EXPECT_EQ(DrawPattern(&m_hdc, pos, size, {255, 255, 255}, {0, 0, 0}, 0xF0, green.get()), 1);
    EXPECT_EQ(std::vector<int32_t>({pos.x, pos.y, size.width, size.height}), (std::vector<int32_t>{10, 20, 40, 30}));
    const uint32_t ink = Pixel(0, 255, 0);
    EXPECT_EQ(At(10, 20), ink);
    EXPECT_EQ(At(49, 49), ink);
    EXPECT_EQ(At(50, 49), Pixel(255, 255, 255));
    EXPECT_EQ(Count(ink), 40u * 30u);
    Clear();
    // A handle with no context behind it still gets the pixel rectangle back.
    HDC noContext = 0;
    pos = Twips(10, 20);
    size = {40 * kTwipsPerPixel, 30 * kTwipsPerPixel};
    EXPECT_EQ(DrawPattern(&noContext, pos, size, {255, 255, 255}, {0, 0, 0}, 0xF0, green.get()), 1);
    EXPECT_EQ(std::vector<int32_t>({pos.x, pos.y, size.width, size.height}), (std::vector<int32_t>{10, 20, 40, 30}));
    EXPECT_EQ(Count(ink), 0u);

    std::unique_ptr<CPDRegion> region(NewRegion({0, 0, 300, 150, 600, 600, 900, 750}, 32));
    EXPECT_EQ(DrawRegion(&m_hdc, 0, 0, 0, {255, 255, 255}, {0, 0, 0}, 13, green.get(), region.get()), 1);
    EXPECT_EQ(Count(ink), 20u * 10u + 20u * 10u);
    Clear();

    std::unique_ptr<CPDBrush> pattern(NewBrush(5, 0, {0, 0, 0}));
    tagPDBrush rec = pattern->GetPDBrushStru();
    rec.BrushPattern.Bitmap = 0x1234;
    pattern->SetPDBrushStru(rec);
    // The id names nothing, or an object that is no bitmap.
    std::unique_ptr<CPDPen> pen(NewPen(0, 15, {0, 0, 255}, 0));
    for (CPDPen* pNamed : {static_cast<CPDPen*>(nullptr), pen.get()}) {
        SCOPED_TRACE(pNamed ? "a pen" : "nothing");
        if (pNamed)
            m_drawApp.m_objects[0x1234] = pNamed;
        pos = Twips(10, 20);
        size = {40 * kTwipsPerPixel, 30 * kTwipsPerPixel};
        EXPECT_EQ(DrawPattern(&m_hdc, pos, size, {255, 255, 255}, {0, 0, 0}, 0xF0, pattern.get()), 1);
        EXPECT_EQ(DrawRegion(&m_hdc, 0, 0, 0, {255, 255, 255}, {0, 0, 0}, 13, pattern.get(), region.get()), 1);
        EXPECT_EQ(Path(11, {Twips(10, 10), Twips(60, 10), Twips(10, 60)}, {}, 0x20, 13, nullptr, pattern.get()), 1);
        EXPECT_EQ(DrawBitmap(&m_hdc, Twips(10, 10), {0, 0}, {600, 600}, {0, 0}, {255, 255, 255}, {0, 0, 0}, 0xF0,
                             pattern.get(), nullptr),
                  0);
        EXPECT_EQ(Count(Pixel(255, 255, 255)), size_t(kLegacySize) * kLegacySize);
        m_drawApp.m_objects.clear();
    }
}

// A bitmap-pattern brush whose bitmap the shown document holds tiles the
// rectangle with it: the bitmap is asked of the application by its id.
TEST_F(LegacyDraw, PatternBitmapOfTheShownDocument)
{
    CPDBitmap bitmap;
    SetBlack2x2(&bitmap);
    m_drawApp.m_objects[0x1234] = &bitmap;

    std::unique_ptr<CPDBrush> pattern(NewBrush(5, 0, {0, 0, 0}));
    tagPDBrush rec = pattern->GetPDBrushStru();
    rec.BrushPattern.Bitmap = 0x1234;
    pattern->SetPDBrushStru(rec);
    tagPDPoint pos = Twips(10, 20);
    tagPDSize size = {40 * kTwipsPerPixel, 30 * kTwipsPerPixel};
    EXPECT_EQ(DrawPattern(&m_hdc, pos, size, {255, 255, 255}, {0, 0, 0}, 0xF0, pattern.get()), 1);
    m_drawApp.m_objects.clear();
    const uint32_t ink = Pixel(0, 0, 0);
    EXPECT_EQ(At(10, 20), ink);
    EXPECT_EQ(At(49, 49), ink);
    EXPECT_EQ(At(50, 49), Pixel(255, 255, 255));
    EXPECT_EQ(Count(ink), 40u * 30u);

    // A pattern the X layer cannot make still fills an ellipse or a pie,
    // with what the GC holds.
    CPDBitmap odd;
    SetBlack2x2(&odd);
    tagPDBitmap oddRec = odd.GetPDBitmapStru();
    oddRec.BitmapBitCount = 2;
    odd.SetPDBitmapStru(oddRec);
    m_drawApp.m_objects[0x1234] = &odd;
    for (uint8_t shape : {1, 2}) {
        SCOPED_TRACE(int(shape));
        Clear();
        EXPECT_EQ(Path(shape, {Twips(10, 10), Twips(110, 110), Twips(60, 10), Twips(10, 60)}, {}, 0x20, 13, nullptr,
                       pattern.get()),
                  1);
        EXPECT_NE(At(40, 40), Pixel(255, 255, 255));
    }
    m_drawApp.m_objects.clear();
}

}  // namespace
