// The renderer's arithmetic without a display: unit and value conversions,
// the render records built from format objects, shaded fills and pattern
// and dither tiles (against a table Python builds), bitmaps resolved into
// packed DIBs, and the autoshape dispatch through a recording table of
// painters.
#include "docshare/common/pdcommon/PDGlobal.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/format/PDFormatObjects.h"
#include "docshare/gdi/gdiplus/tests/GdipTestSupport.h"
#include "docshare/model/PDPPTRender.h"
#include "docshare/model/tests/PDAppDouble.h"
#include "docshare/object/PDResource.h"
#include "docshare/model/PDShape.h"
#include "docshare/render/PDPptAutoShape.h"
#include "docshare/render/PDPptFormats.h"
#include "docshare/render/PDPptPictureFill.h"
#include "docshare/render/PDPptShade.h"
#include "docshare/render/PDPptShadow.h"
#include "docshare/render/PDPptTransparent.h"
#include "docshare/render/PDPptUnits.h"
#include "docshare/render/tests/PDPptRenderTestSupport.h"
#include "docshare/render/PDShapeDrawers.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(PDPptValues, ConvertersAndMatrix)
{
    EXPECT_EQ(0.0f, ConvertPDRotationToWindowsRotation(0));
    // The factor 0.00174533 in single precision, not pi / 2.
    EXPECT_EQ(1.570797f, ConvertPDRotationToWindowsRotation(900));
    EXPECT_NE(float(M_PI / 2), ConvertPDRotationToWindowsRotation(900));
    EXPECT_EQ(0x00563412u, ConvertPDColorToWindowsColor({0x12, 0x34, 0x56}));
    EXPECT_FLOAT_EQ(0.5f, ConvertPDTransparencyToWindowsTransparency(50));
    EXPECT_FLOAT_EQ(0.25f, ConvertPDAdjustmentToPPTAdjustment(2500000));
    EXPECT_FLOAT_EQ(0.4f, PDPercentToPPTPercent(40));

    tagDMatrix m = {};
    m.xs = 1.0;
    m.ys = 2.0;
    m.xc = 10;
    m.yc = 10;
    POINT p = {10, 14};
    DMatrixPoints(&p, 1, &m);
    EXPECT_EQ(10, p.x);
    EXPECT_EQ(18, p.y);
    // 0.4 x -8 + 0.5 = -2.7, truncated toward zero.
    tagDMatrix t = {};
    t.xs = 0.4;
    t.ys = 1.0;
    POINT q = {-8, 5};
    DMatrixPoints(&q, 1, &t);
    EXPECT_EQ(-2, q.x);
    EXPECT_EQ(5, q.y);
}

class PDPptUnits : public PDPptPageFixture {};

TEST_F(PDPptUnits, LengthsKeepOrLoseTheirSign)
{
    // Without a display: 96 dots per inch, 15 twips to the pixel.
    LONG w = -1500;
    EXPECT_EQ(1, PDWidthLPtoDP(m_hdc, &w));
    EXPECT_EQ(100, w);
    const int16_t w16 = -1500;
    EXPECT_EQ(-100, PDWidth16LPtoDP(m_hdc, &w16));
    SIZE sz = {-1500, 300};
    PDSizeLPtoDP(m_hdc, &sz);
    EXPECT_EQ(100, sz.cx);
    EXPECT_EQ(20, sz.cy);
    // 70000 twips keep their low 16 bits: 4464 twips, 297.6 pixels.
    EXPECT_EQ(298, PDLow16WidthLPtoDP(m_hdc, 70000));
    RECT r = {150, 300, 450, 600};
    PDRectLPtoDP(m_hdc, &r);
    EXPECT_EQ(10, r.left);
    EXPECT_EQ(40, r.bottom);
    EXPECT_EQ(1, PDRectLPtoDP(m_hdc, nullptr));

    SetMapMode(m_hdc, 1);
    tagPDSize s = {123, 45};
    const SIZE same = PDSizeLPtoDP(m_hdc, &s);
    EXPECT_EQ(123, same.cx);
    EXPECT_EQ(45, same.cy);
}

// The renderer entry's size forms convert the magnitude as the renderer's
// own size conversion does; null is (0, 0); the entry has no instances.
TEST_F(PDPptUnits, EntrySizesAreTheRenderersSizes)
{
    struct Case {
        int32_t cx, cy;
        LONG px, py;
    } const kCases[] = {{-1500, 300, 100, 20}, {1500, -300, 100, 20}, {15, 0, 1, 0}, {0, 0, 0, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.cx << " x " << c.cy);
        const tagPDSize s = {c.cx, c.cy};
        const SIZE wide = IPDPPT::PDSizeLPtoDP(m_hdc, &s);
        EXPECT_EQ(c.px, wide.cx);
        EXPECT_EQ(c.py, wide.cy);
        const tagPDSize16 s16 = {int16_t(c.cx), int16_t(c.cy)};
        const SIZE narrow = IPDPPT::PDSize16LPtoDP(m_hdc, &s16);
        EXPECT_EQ(c.px, narrow.cx);
        EXPECT_EQ(c.py, narrow.cy);
        SIZE own = {c.cx, c.cy};
        PDSizeLPtoDP(m_hdc, &own);
        EXPECT_EQ(wide.cx, own.cx);
        EXPECT_EQ(wide.cy, own.cy);
    }
    const SIZE none = IPDPPT::PDSizeLPtoDP(m_hdc, nullptr);
    EXPECT_EQ(0, none.cx);
    EXPECT_EQ(0, none.cy);
    const SIZE none16 = IPDPPT::PDSize16LPtoDP(m_hdc, nullptr);
    EXPECT_EQ(0, none16.cx);
    EXPECT_EQ(0, none16.cy);
    IPDPPT* pEntry = IPDPPT::NewPDPPT();
    EXPECT_EQ(nullptr, pEntry);
    IPDPPT::DeletePDPPT(pEntry, true);
    EXPECT_EQ(nullptr, pEntry);
}

TEST_F(PDPptUnits, FillRecords)
{
    CPDFillFormat fill;
    tagPDFillFormat f = {};
    for (uint8_t type : {0, 5, 8, 15, 200}) {
        f.FillType = type;
        fill.SetPDFillFormatStru(f);
        EXPECT_EQ(-2, RenderPDFillFormat(&fill, &m_doc, m_page).nType) << int(type);
    }
    EXPECT_EQ(-2, RenderPDFillFormat(nullptr, &m_doc, m_page).nType);

    f.FillType = PD_FILL_COLOR;
    f.PDFillElement.Color = {{0x12, 0x34, 0x56}, 50};
    fill.SetPDFillFormatStru(f);
    tagPDPptFillFormat r = RenderPDFillFormat(&fill, &m_doc, m_page);
    EXPECT_EQ(1, r.nType);
    EXPECT_EQ(0x563412u, r.PDPptFillElement.struColorFill.crForeColor);
    EXPECT_FLOAT_EQ(0.5f, r.PDPptFillElement.struColorFill.fTransparency);

    // An XML gradient: linear keeps its angle, any other style its path.
    tagPDgs stops[2] = {{{255, 0, 0}, 20, 0}, {{0, 0, 255}, 0, 100}};
    f = {};
    f.FillType = PD_FILL_XML_GRADIENT;
    f.PDFillElement.XMLGradFill.GradientStyle = PD_XML_GRADIENT_LINEAR;
    f.PDFillElement.XMLGradFill.tileRect = {1, 2, 3, 4};
    f.PDFillElement.XMLGradFill.gradientMode.lin.ang = 5400000;
    f.PDFillElement.XMLGradFill.gsCount = 2;
    f.PDFillElement.XMLGradFill.pGs = stops;
    fill.SetPDFillFormatStru(f);
    r = RenderPDFillFormat(&fill, &m_doc, m_page);
    const tagPDPptXMLGradFill& g = r.PDPptFillElement.struPptXMLGradFill;
    EXPECT_EQ(5400000, g.gradientMode.lin.ang);
    // Copied by name: left, right, top, bottom.
    EXPECT_EQ(1, g.tileRect.left);
    EXPECT_EQ(3, g.tileRect.right);
    EXPECT_EQ(2, g.tileRect.top);
    ASSERT_EQ(2, g.gsCount);
    EXPECT_EQ(0x0000FFu, g.pGs[0].Color);
    EXPECT_FLOAT_EQ(0.2f, g.pGs[0].Transparency);
    EXPECT_EQ(100, g.pGs[1].Position);
    EXPECT_EQ(g.pGs, PDPptFillOwnedBlock(r));
    PDFreeMem(PDPptFillOwnedBlock(r));

    // A count without stops behind it has no stops.
    f.PDFillElement.XMLGradFill.pGs = nullptr;
    fill.SetPDFillFormatStru(f);
    r = RenderPDFillFormat(&fill, &m_doc, m_page);
    EXPECT_EQ(0, r.PDPptFillElement.struPptXMLGradFill.gsCount);
    EXPECT_EQ(nullptr, r.PDPptFillElement.struPptXMLGradFill.pGs);
    f.PDFillElement.XMLGradFill.pGs = stops;

    f.PDFillElement.XMLGradFill.GradientStyle = 18;
    f.PDFillElement.XMLGradFill.gradientMode.path.filltoRect = {10, 20, 30, 40};
    fill.SetPDFillFormatStru(f);
    r = RenderPDFillFormat(&fill, &m_doc, m_page);
    EXPECT_EQ(30, r.PDPptFillElement.struPptXMLGradFill.gradientMode.path.filltoRect.right);
    PDFreeMem(PDPptFillOwnedBlock(r));

    // An XML picture keeps its transparency as a byte.
    f = {};
    f.FillType = PD_FILL_XML_PICTURE;
    f.PDFillElement.XMLPicFill.PictrueID = 0xFFFFFFFF;
    f.PDFillElement.XMLPicFill.Transparency = 40;
    f.PDFillElement.XMLPicFill.dstFillType = 1;
    f.PDFillElement.XMLPicFill.dstFill.stretch = {-5, 6, -7, 8};
    fill.SetPDFillFormatStru(f);
    r = RenderPDFillFormat(&fill, &m_doc, m_page);
    EXPECT_EQ(40, r.PDPptFillElement.struPptXMLPicFill.Transparency);
    EXPECT_EQ(-5, r.PDPptFillElement.struPptXMLPicFill.dstFill.stretch.left);
    EXPECT_EQ(-7, r.PDPptFillElement.struPptXMLPicFill.dstFill.stretch.top);
    EXPECT_EQ(nullptr, PDPptFillOwnedBlock(r));
}

TEST_F(PDPptUnits, LineShadowAndThreeDRecords)
{
    CPDStrokeLineFormat line;
    tagPDStrokeLineFormat& s = line.GetPDStrokeLineFormatStru();
    s.FillStyle = 1;
    s.LineDashStyle = 4;
    s.LineStyle = 2;
    s.LineWeight = 45;
    s.PDLineFillPattern.FillColor = {{0, 0, 255}, 50};
    tagPDPptLineFormat l = RenderPDLineFormat(m_hdc, &line, &m_doc);
    EXPECT_EQ(4, l.nDashStyle);
    EXPECT_EQ(-2, l.nPattern);
    EXPECT_FLOAT_EQ(0.5f, l.fTransparency);
    EXPECT_FLOAT_EQ(3.0f, l.fWeight);
    EXPECT_EQ(0xFF0000u, l.crForeColor);
    EXPECT_EQ(-2, l.nBeginArrowheadStyle);
    EXPECT_FLOAT_EQ(45.0f, RenderPDLineFormat(&line, &m_doc).fWeight);

    s.FillStyle = 2;
    s.PDLineFillPattern.FillPattern = {7, {1, 2, 3}, {4, 5, 6}};
    l = RenderPDLineFormat(m_hdc, &line, &m_doc);
    EXPECT_EQ(-2, l.nDashStyle);
    EXPECT_EQ(7, l.nPattern);
    EXPECT_EQ(0x060504u, l.crBackColor);

    // No visible line still carries its style, weight and arrowheads.
    s.FillStyle = 0;
    s.LineArrowhead = 1;
    line.SetLineArrowhead(tagPDLineArrowhead{2, 1, 3, 5, 2, 2});
    l = RenderPDLineFormat(m_hdc, &line, &m_doc);
    EXPECT_EQ(-2, l.nDashStyle);
    EXPECT_EQ(-2, l.nPattern);
    EXPECT_EQ(2, l.nStyle);
    EXPECT_EQ(2, l.nBeginArrowheadStyle);
    EXPECT_EQ(3, l.nBeginArrowheadWidth);
    EXPECT_EQ(5, l.nEndArrowheadStyle);

    // Line style 6: centre flags and sizes in pixels; a custom dash.
    s.LineStyle = 6;
    line.SetLineArrowhead(tagPDLineArrowheadEx{7, 150, 1, 16, 300, 0});
    line.SetLineDash(tagPDLineDash{1, 2, 150, 1, 70000, 75});
    const tagPDPptLineFormatEx x = RenderPDLineFormatEx(m_hdc, &line, &m_doc);
    EXPECT_EQ(7, x.nBeginArrowheadStyle);
    EXPECT_EQ(1, x.nBeginArrowheadLength);
    EXPECT_EQ(10, x.nBeginArrowheadWidth);
    EXPECT_EQ(0, x.nEndArrowheadLength);
    EXPECT_EQ(20, x.nEndArrowheadWidth);
    EXPECT_EQ(2, x.LineDashDots1);
    EXPECT_EQ(10, x.LineDashDotsLen1);
    EXPECT_EQ(298, x.LineDashDotsLen2);
    EXPECT_EQ(5, x.LineDashDistance);

    CPDShadowFormat shadow;
    tagPDShadowFormat& sh = shadow.GetShadowFormatStru();
    sh.ShadowType = 2;
    sh.OffsetShadowX = 45;
    sh.OffsetShadowY = -30;
    sh.Transparency = 25;
    sh.XMLShadow.dir = 900;
    sh.XMLShadow.sx = 150;
    const tagPDPptShadowFormat rs = RenderPDShadowFormat(m_hdc, &shadow, &m_doc);
    EXPECT_EQ(2, rs.nType);
    EXPECT_FLOAT_EQ(3.0f, rs.fOffsetX);
    EXPECT_FLOAT_EQ(-2.0f, rs.fOffsetY);
    EXPECT_FLOAT_EQ(0.25f, rs.fTransparency);
    EXPECT_EQ(1.570797f, rs.XMLShadow.dir);
    EXPECT_FLOAT_EQ(1.5f, rs.XMLShadow.sx);
    EXPECT_EQ(-2, RenderPDShadowFormat(m_hdc, nullptr, &m_doc).nType);

    CPDThreeDFormat threeD;
    threeD.GetPDThreeDFormatStru().ThreeDType = 3;
    threeD.GetPDThreeDFormatStru().Depth = 300;
    const tagPDPptThreeDFormat r3 = RenderPDThreeDFormat(m_hdc, &threeD, &m_doc);
    EXPECT_EQ(3, r3.nPresetThreeDFormat);
    EXPECT_FLOAT_EQ(20.0f, r3.fDepth);
    EXPECT_EQ(0, RenderPDThreeDFormat(m_hdc, nullptr, &m_doc).nPresetThreeDFormat);
}

tagPDPptFillFormat SolidOf(uint32_t cr, float t)
{
    tagPDPptFillFormat f = {};
    f.nType = 1;
    f.PDPptFillElement.struColorFill.crForeColor = cr;
    f.PDPptFillElement.struColorFill.fTransparency = t;
    return f;
}

TEST(PDPptShade, ShadedFills)
{
    const tagPDPptFillFormat red = SolidOf(0x0000FF, 0.25f);
    // 255 x 0.6 in extended precision is 152.999..., truncated.
    tagPDPptFillFormat r = AdjustFillFormat(&red, -5);
    EXPECT_EQ(1, r.nType);
    EXPECT_EQ(0x000098u, r.PDPptFillElement.struColorFill.crForeColor);
    EXPECT_FLOAT_EQ(0.25f, r.PDPptFillElement.struColorFill.fTransparency);
    EXPECT_EQ(0x6666FEu, AdjustFillFormat(&red, 5).PDPptFillElement.struColorFill.crForeColor);
    const tagPDPptFillFormat white = SolidOf(0xFFFFFF, 0);
    EXPECT_EQ(0xFFFFFFu, AdjustFillFormat(&white, 3).PDPptFillElement.struColorFill.crForeColor);
    for (int level : {-4, 4, 6, -6})
        EXPECT_EQ(0u, AdjustFillFormat(&white, level).PDPptFillElement.struColorFill.crForeColor) << level;

    tagPDPptFillFormat none = {};
    none.nType = -2;
    tagPDPptFillFormat background = {};
    background.nType = 5;
    for (int level = -5; level <= 5; ++level) {
        EXPECT_EQ(-2, AdjustFillFormat(&none, level).nType);
        EXPECT_EQ(-2, AdjustFillFormat(&background, level).nType);
    }

    tagPDPptFillFormat preset = {};
    preset.nType = 3;
    preset.PDPptFillElement.struGradientFill.nGradientColorType = 3;
    preset.PDPptFillElement.struGradientFill.PDPptGradient.GradientPreset.nPresetGradientType = 23;
    EXPECT_EQ(0xFFFFFFu, BaseFillColor(&preset));
    preset.PDPptFillElement.struGradientFill.PDPptGradient.GradientPreset.nPresetGradientType = 2;
    EXPECT_EQ(0u, BaseFillColor(&preset));
    // A picture's base is white; its level -5 face is 152, 152, 152.
    tagPDPptFillFormat picture = {};
    picture.nType = 6;
    EXPECT_EQ(0x989898u, AdjustFillFormat(&picture, -5).PDPptFillElement.struColorFill.crForeColor);
    // A texture whose data are not a DIB stands for white.
    tagPDPptFillFormat texture = {};
    texture.nType = 4;
    uint8_t jpeg[8] = {0xFF, 0xD8};
    texture.PDPptFillElement.struTextureFill.struPicture = {0, 0, 0, 0, 4, 4, 24, 2, 8, jpeg};
    EXPECT_EQ(0xFFFFFFu, BaseFillColor(&texture));
    // An XML gradient's base is its first stop; a count of stops without
    // the stops stands for white, as no stops do.
    tagPDPptgs stops[2] = {};
    stops[0].Color = 0x123456;
    tagPDPptFillFormat xml = {};
    xml.nType = PD_PPT_FILL_XML_GRADIENT;
    xml.PDPptFillElement.struPptXMLGradFill.gsCount = 2;
    xml.PDPptFillElement.struPptXMLGradFill.pGs = stops;
    EXPECT_EQ(0x123456u, BaseFillColor(&xml));
    xml.PDPptFillElement.struPptXMLGradFill.pGs = nullptr;
    EXPECT_EQ(0xFFFFFFu, BaseFillColor(&xml));
    // No record: colour 0, and no fill.
    EXPECT_EQ(0u, BaseFillColor(nullptr));
    EXPECT_EQ(-2, AdjustFillFormat(nullptr, -5).nType);
}

// A texture's base colour is the average of its packed DIB, whose pixels
// follow the header and the palette of the record's depth; a block that does
// not hold the palette and rows the average reads stands for white and is
// not read past its end. Headers the average does not take answer black.
TEST(PDPptShade, TextureBaseColourReadsOnlyAWholeDib)
{
    struct Case {
        const char* name;
        uint32_t headerSize;
        int32_t width;
        int32_t height;
        uint16_t bits;
        int32_t recordBits;
        uint32_t compression;
        uint32_t clrUsed;
        size_t size;  // bytes of the block, header included
        uint32_t colour;
    } const kCases[] = {
        // Blue 0x10, green 0x20, red 0x30 in each pixel.
        {"two 24-bit pixels of one colour", 40, 2, 1, 24, 24, 0, 0, 48, 0x102030},
        {"bottom-up as top-down", 40, 2, -1, 24, 24, 0, 0, 48, 0x102030},
        {"row cut short", 40, 2, 1, 24, 24, 0, 0, 44, 0xFFFFFF},
        {"height past the rows", 40, 2, 1000, 24, 24, 0, 0, 48, 0xFFFFFF},
        {"8 bits without their palette", 40, 2, 1, 8, 8, 0, 0, 44, 0xFFFFFF},
        {"a palette of 2^24 entries", 40, 2, 1, 8, 8, 0, 0x1000000, 44, 0xFFFFFF},
        {"a header that names another size", 108, 2, 1, 24, 24, 0, 0, 48, 0x102030},
        // 32-bit pixels 10 20 30 10 and 20 30 00 00: red 18, green 28, blue 18.
        {"bit fields averaged as they come", 40, 2, 1, 32, 32, 3, 0, 48, 0x182818},
        {"run-length rows", 40, 2, 1, 24, 24, 1, 0, 48, 0},
        {"no width", 40, 0, 1, 24, 24, 0, 0, 48, 0},
        {"no height", 40, 2, 0, 24, 24, 0, 0, 48, 0},
        {"no depth, one palette entry", 40, 2, 1, 0, 0, 0, 0, 48, 0},
        {"a depth above 32", 40, 2, 1, 48, 24, 0, 0, 48, 0},
        // The record's depth decides the palette, the header's its size.
        {"24-bit header in an 8-bit record", 40, 2, 1, 24, 8, 0, 0, 48, 0xFFFFFF},
        {"8-bit header in a 24-bit record", 40, 2, 1, 8, 24, 0, 0, 48, 0xFFFFFF},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        BITMAPINFOHEADER h = {};
        h.biSize = c.headerSize;
        h.biWidth = c.width;
        h.biHeight = c.height;
        h.biPlanes = 1;
        h.biBitCount = c.bits;
        h.biCompression = c.compression;
        h.biClrUsed = c.clrUsed;
        // Exactly the block's bytes on the heap, so a read past it is caught.
        std::unique_ptr<uint8_t[]> block(new uint8_t[c.size]);
        std::memcpy(block.get(), &h, sizeof(h));
        const uint8_t pixels[] = {0x10, 0x20, 0x30, 0x10, 0x20, 0x30, 0, 0};
        std::memcpy(block.get() + sizeof(h), pixels, c.size - sizeof(h));
        tagPDPptFillFormat texture = {};
        texture.nType = 4;
        texture.PDPptFillElement.struTextureFill.struPicture = {0, 0, 0, 0, 2, 1, c.recordBits, 0, int32_t(c.size),
                                                                block.get()};
        EXPECT_EQ(c.colour, BaseFillColor(&texture));
    }
}

// Every pattern and dither tile, written for render_tables.py to compare
// with the tables it builds itself.
TEST(PDPptShade, PatternAndDitherTilesMatchPython)
{
    EXPECT_EQ(nullptr, CreatePDPatternPackedDIB(0, 0, 0));
    EXPECT_EQ(nullptr, CreatePDPatternPackedDIB(49, 0, 0));
    EXPECT_EQ(nullptr, CreateTransPackedDIB(65));
    GdipTestDir dir;
    const std::string path = dir.Path("tiles.bin");
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    for (DWORD n = 1; n <= 48; ++n) {
        uint8_t* p = CreatePDPatternPackedDIB(n, 0x123456, 0xABCDEF);
        ASSERT_NE(nullptr, p);
        fwrite(p, 1, 80, f);
        PDFreeMem(p);
    }
    for (int n = 0; n <= 64; ++n) {
        uint8_t* p = CreateTransPackedDIB(uint8_t(n));
        ASSERT_NE(nullptr, p);
        fwrite(p, 1, 80, f);
        PDFreeMem(p);
    }
    fclose(f);
    std::string out;
    EXPECT_EQ(0, RunPython("render_tables.py", path, &out)) << out;
    // Pattern 7 is the 50 % checkerboard.
    uint8_t* p = CreatePDPatternPackedDIB(7, 0, 0);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(i % 2 ? 0x55 : 0xAA, p[48 + 4 * i]);
    PDFreeMem(p);
    EXPECT_EQ(16, PDDitherLevel(0.25f));
    EXPECT_EQ(64, PDDitherLevel(1.0f));
    // Kept in one byte: 448 and -63 wrap.
    EXPECT_EQ(192, PDDitherLevel(7.0f));
    EXPECT_EQ(193, PDDitherLevel(-1.0f));
}

class PDPptPictures : public PDPptPageFixture {
protected:
    DWORD Bitmap(uint16_t w, uint16_t h, uint8_t bits, uint8_t compression, std::vector<uint8_t> data,
                 std::vector<uint8_t> table = {})
    {
        auto* p = new CPDBitmap;
        p->SetPDBitmapStru({w, h, bits, compression, uint8_t(table.size() / 3), uint32_t(data.size())});
        auto* pTable = table.empty() ? nullptr : static_cast<unsigned char*>(PDAllocMem(DWORD(table.size())));
        if (pTable)
            std::memcpy(pTable, table.data(), table.size());
        auto* pBits = data.empty() ? nullptr : static_cast<unsigned char*>(PDAllocMem(DWORD(data.size())));
        if (pBits)
            std::memcpy(pBits, data.data(), data.size());
        p->SetPDBitmapExtraData(pTable, DWORD(table.size()), pBits, DWORD(data.size()));
        return Add(p);
    }
};

TEST_F(PDPptPictures, ResolvedBitmaps)
{
    const tagPDPptPicture none = RenderPDBitmapID(0xFFFFFFFF, nullptr, nullptr);
    EXPECT_EQ(nullptr, none.pPictureData);
    EXPECT_EQ(0, none.nPictureDataSize);
    EXPECT_EQ(nullptr, RenderPDBitmapID(12345, &m_doc, m_page).pPictureData);
    // An id that names a pen is no bitmap.
    const DWORD pen = Add(new CPDPen);
    EXPECT_EQ(nullptr, RenderPDBitmapID(pen, &m_doc, m_page).pPictureData);
    EXPECT_EQ(nullptr, RenderPDBitmapIDXML(pen, &m_doc, m_page).pPictureData);

    // Stored coding 9 passes through: as 2, or as 9 for the XML fills.
    const DWORD png = Bitmap(4, 4, 24, 9, {0x89, 'P', 'N', 'G'});
    tagPDPptPicture p = RenderPDBitmapID(png, &m_doc, m_page);
    EXPECT_EQ(2, p.nPictureCompression);
    EXPECT_EQ(4, p.nPictureDataSize);
    PDFreeMem(p.pPictureData);
    p = RenderPDBitmapIDXML(png, &m_doc, nullptr);
    EXPECT_EQ(9, p.nPictureCompression);
    ASSERT_NE(nullptr, p.pPictureData);
    EXPECT_EQ('P', p.pPictureData[1]);
    PDFreeMem(p.pPictureData);
    // Stored coding 9 with a size but no bits gives nothing; without either,
    // its sizes and 0 data bytes.
    auto* pBare = new CPDBitmap;
    pBare->SetPDBitmapStru({4, 3, 24, 9, 0, 4});
    pBare->SetPDBitmapExtraData(nullptr, 0, nullptr, 4);
    EXPECT_EQ(0, RenderPDBitmapID(Add(pBare), &m_doc, m_page).nPictureWidth);
    p = RenderPDBitmapID(Bitmap(4, 3, 24, 9, {}), &m_doc, m_page);
    EXPECT_EQ(std::vector<int>({4, 3, 24, 2, 0}), (std::vector<int>{p.nPictureWidth, p.nPictureHeight,
                                                                   p.nPictureBitCount, p.nPictureCompression,
                                                                   p.nPictureDataSize}));
    PDFreeMem(p.pPictureData);

    // An 8-bit picture 3 wide: header, 256 palette entries, rows of 4.
    const DWORD grey = Bitmap(3, 2, 8, 0, {1, 2, 3, 0, 4, 5, 6, 0}, {10, 20, 30, 40, 50, 60});
    p = RenderPDBitmapID(grey, &m_doc, m_page);
    ASSERT_NE(nullptr, p.pPictureData);
    EXPECT_EQ(40 + 1024 + 2 * 4, p.nPictureDataSize);
    EXPECT_EQ(0, p.nPictureCompression);
    EXPECT_EQ(8, p.nPictureBitCount);
    // Palette entries blue, green, red; the ones past the table are black.
    EXPECT_EQ(30, p.pPictureData[40]);
    EXPECT_EQ(10, p.pPictureData[42]);
    EXPECT_EQ(40, p.pPictureData[46]);
    EXPECT_EQ(0, p.pPictureData[40 + 4 * 2 + 2]);
    EXPECT_EQ(5, p.pPictureData[40 + 1024 + 5]);
    PDFreeMem(p.pPictureData);

    // Documents of the XML format keep the codings their fills decode
    // themselves; raw rows still become a packed DIB, which coding 0 means.
    m_doc.GetPDDocumentHeader()->SetOriginalDocVersion(100);
    p = RenderPDBitmapIDXML(grey, &m_doc, m_page);
    EXPECT_EQ(0, p.nPictureCompression);
    EXPECT_EQ(40 + 1024 + 2 * 4, p.nPictureDataSize);
    PDFreeMem(p.pPictureData);
    const DWORD rle = Bitmap(3, 2, 8, 1, {2, 7, 0, 1});
    p = RenderPDBitmapIDXML(rle, &m_doc, m_page);
    EXPECT_EQ(1, p.nPictureCompression);
    EXPECT_EQ(4, p.nPictureDataSize);
    PDFreeMem(p.pPictureData);
    EXPECT_EQ(nullptr, RenderPDBitmapID(rle, &m_doc, m_page).pPictureData);

    // A colour table beside a 24- or 32-bit picture is no palette: the
    // pictures are their pixels alone.
    for (uint8_t bits : {24, 32}) {
        SCOPED_TRACE(int(bits));
        const DWORD rgb = Bitmap(1, 1, bits, 0, {1, 2, 3, 0}, {9, 9, 9});
        p = RenderPDBitmapID(rgb, &m_doc, m_page);
        EXPECT_EQ(40 + 4, p.nPictureDataSize);
        PDFreeMem(p.pPictureData);
    }
    // The decoder gets a stored table as exactly 2^bits entries, the stored
    // ones first, up to 29 bits; from 30 bits on the block would pass what
    // the heap hands out (and 3 << 32 wraps), so none goes.
    struct Table {
        uint8_t bits;
        DWORD size;
    } const kTables[] = {{1, 6}, {8, 768}, {24, 3u << 24}, {30, 0}, {32, 0}, {0, 0}};
    for (const Table& c : kTables) {
        SCOPED_TRACE(int(c.bits));
        auto* pObject = static_cast<CPDBitmap*>(m_page->GetObjectByID(Bitmap(1, 1, c.bits, 0, {1, 2, 3, 0},
                                                                              {9, 8, 7, 6, 5, 4, 3})));
        uint8_t* pTable = nullptr;
        DWORD nSize = 7;
        ASSERT_TRUE(PDPptBitmapColorTable(*pObject, pTable, nSize));
        EXPECT_EQ(c.size, nSize);
        ASSERT_EQ(c.size == 0, pTable == nullptr);
        if (pTable) {
            EXPECT_EQ(std::vector<uint8_t>({9, 8, 7, 6, 5, 4}), std::vector<uint8_t>(pTable, pTable + 6));
            if (nSize > 7) {
                EXPECT_EQ(3, pTable[6]);
                EXPECT_EQ(0, pTable[nSize - 1]);
            }
        }
        PDFreeMem(pTable);
    }
    uint8_t* pNoTable = nullptr;
    DWORD nNoTable = 7;
    auto* pPlain = static_cast<CPDBitmap*>(m_page->GetObjectByID(Bitmap(1, 1, 8, 0, {1, 2, 3, 0})));
    ASSERT_TRUE(PDPptBitmapColorTable(*pPlain, pNoTable, nNoTable));
    EXPECT_EQ(nullptr, pNoTable);
    EXPECT_EQ(0u, nNoTable);

    // Headers no DIB can carry give no picture.
    struct Hostile {
        const char* name;
        uint16_t w, h;
        uint8_t bits;
        std::vector<uint8_t> data;
    } const kHostile[] = {
        {"bit count 0", 2, 2, 0, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"bit count 33", 1, 1, 33, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"zero width", 0, 2, 8, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Hostile& c : kHostile) {
        SCOPED_TRACE(c.name);
        p = RenderPDBitmapID(Bitmap(c.w, c.h, c.bits, 0, c.data), &m_doc, m_page);
        EXPECT_EQ(nullptr, p.pPictureData);
        EXPECT_EQ(0, p.nPictureDataSize);
    }
}

// ---------------------------------------------------------------- dispatch

struct DrawerCall {
    std::string name;
    BOOL hflip = 0;
    BOOL vflip = 0;
    RECT rect = {};
    DWORD n = 0;
    int32_t gradientStyle = 0;
    POINT position = {};
    SIZE size = {};
};
std::vector<DrawerCall> g_calls;
bool g_noPolygon = false;
// What the last freeform painter was given.
std::vector<LONG> g_codes;
std::vector<std::pair<int32_t, int32_t>> g_points;
POINT g_centroid = {};

// What the last picture painter was given.
tagPDPptShapePicture g_picture = {};
uint8_t g_contrastFlag = 0;
float g_pictureTransparency = 0.0f;
float g_pictureRotation = 0.0f;
// No fill, line or shadow record came with the picture.
bool g_pictureBare = false;

void RecordPicture(const char* name, const tagPDPptShapePicture* p, POINT pos, SIZE size, const POINT* c,
                   uint8_t hf, uint8_t vf, uint8_t contrast)
{
    DrawerCall call;
    call.name = name;
    call.position = pos;
    call.size = size;
    call.hflip = hf;
    call.vflip = vf;
    g_calls.push_back(call);
    g_picture = *p;
    g_centroid = c ? *c : POINT{-1, -1};
    g_contrastFlag = contrast;
}

void RecordFreeform(const char* name, DWORD n, const POINT* pts, const LONG* codes, POINT centroid)
{
    g_calls.push_back({name});
    g_codes.assign(codes, codes + n);
    g_points.clear();
    for (DWORD i = 0; i < n; ++i)
        g_points.push_back({pts[i].x, pts[i].y});
    g_centroid = centroid;
}

template <typename Line>
void Record(const char* name, POINT pos, SIZE size, BOOL hf, BOOL vf, tagPDPptFillFormat* pFill, RECT rect = {},
            DWORD n = 0, Line* = nullptr)
{
    DrawerCall c;
    c.name = name;
    c.hflip = hf;
    c.vflip = vf;
    c.rect = rect;
    c.n = n;
    c.gradientStyle = pFill->PDPptFillElement.struGradientFill.nGradientStyle;
    c.position = pos;
    c.size = size;
    g_calls.push_back(c);
}

#define PLAIN_ARGS                                                                                             \
    float, POINT, POINT pos, SIZE size, BOOL hf, BOOL vf, tagPDPptFillFormat *pFill, tagPDPptLineFormat *, \
        tagPDPptShadowFormat *, tagPDPptThreeDFormat *
#define EX_ARGS                                                                                                \
    float, POINT, POINT pos, SIZE size, BOOL hf, BOOL vf, tagPDPptFillFormat *pFill, tagPDPptLineFormatEx *, \
        tagPDPptShadowFormat *, tagPDPptThreeDFormat *
#define RECORD(name) Record<tagPDPptLineFormat>(name, pos, size, hf, vf, pFill)

tagPDShapeDrawers RecordingDrawers()
{
    tagPDShapeDrawers d = {};
    d.GetAdjPolygon = [](uint8_t, tagPDRect r, uint8_t, float*, uint8_t, uint8_t, DWORD* pn, SIZE*) -> tagPDPoint* {
        if (g_noPolygon)
            return nullptr;
        auto* p = static_cast<tagPDPoint*>(PDAllocMem(4 * sizeof(tagPDPoint)));
        p[0] = {r.left, r.top};
        p[1] = {r.left, r.bottom};
        p[2] = {r.right, r.bottom};
        p[3] = {r.right, r.top};
        *pn = 4;
        return p;
    };
    d.GetAdjRoundRect = [](uint8_t, tagPDRect, uint8_t, float*, uint8_t, uint8_t, DWORD* w, DWORD* h, SIZE*) {
        *w = 7;
        *h = 9;
    };
    d.GetAdjCube = [](tagPDRect r, uint8_t, float*, uint8_t, uint8_t, tagPDRect* b, int32_t* w, int32_t* h, SIZE*) {
        *b = r;
        *w = 3;
        *h = 4;
    };
    d.GetAdjCan = [](tagPDRect, uint8_t, float*, uint8_t, uint8_t, tagPDRect*, int32_t*) {
        g_calls.push_back({"GetAdjCan"});
    };
    d.GetAdjSingleBracket = [](uint8_t, tagPDRect, uint8_t, float*, uint8_t hf, uint8_t, int32_t* w, int32_t* h) {
        DrawerCall c;
        c.name = "GetAdjSingleBracket";
        c.hflip = hf;
        g_calls.push_back(c);
        *w = 1;
        *h = 2;
    };
    d.GetAdjPlaque = [](tagPDRect, uint8_t, float*, uint8_t, uint8_t, int32_t* w, int32_t* h, SIZE*) {
        *w = 5;
        *h = 5;
    };
    d.WindowsPlayRectangle = [](HDC, RECT r, PLAIN_ARGS) -> BOOL {
        Record<tagPDPptLineFormat>("Rectangle", pos, size, hf, vf, pFill, r);
        return 1;
    };
    d.WindowsPlayRectangleEx = [](HDC, RECT r, EX_ARGS) -> BOOL {
        Record<tagPDPptLineFormatEx>("RectangleEx", pos, size, hf, vf, pFill, r);
        return 1;
    };
    d.WindowsPlayEllipse = [](HDC, RECT r, PLAIN_ARGS) -> BOOL {
        Record<tagPDPptLineFormat>("Ellipse", pos, size, hf, vf, pFill, r);
        return 1;
    };
    d.WindowsPlayPolygon = [](HDC, DWORD n, POINT*, PLAIN_ARGS) -> BOOL {
        Record<tagPDPptLineFormat>("Polygon", pos, size, hf, vf, pFill, {}, n);
        return 1;
    };
    d.WindowsPlayPolygonEx = [](HDC, DWORD n, POINT*, EX_ARGS) -> BOOL {
        Record<tagPDPptLineFormatEx>("PolygonEx", pos, size, hf, vf, pFill, {}, n);
        return 1;
    };
    d.WindowsPlayPolygon2Ex = [](HDC, DWORD n, POINT*, EX_ARGS) -> BOOL {
        Record<tagPDPptLineFormatEx>("Polygon2Ex", pos, size, hf, vf, pFill, {}, n);
        return 1;
    };
    d.WindowsPlayRoundRectangle = [](HDC, RECT r, DWORD, DWORD, PLAIN_ARGS) -> BOOL {
        Record<tagPDPptLineFormat>("RoundRectangle", pos, size, hf, vf, pFill, r);
        return 1;
    };
    d.WindowsPlayCube = [](HDC, RECT, DWORD, DWORD, PLAIN_ARGS) -> BOOL {
        RECORD("Cube");
        return 1;
    };
    d.WindowsPlayCubeXML = [](HDC, RECT, DWORD, DWORD, PLAIN_ARGS) -> BOOL {
        RECORD("CubeXML");
        return 1;
    };
    d.WindowsPlaySingleBracket = [](HDC, DWORD, DWORD, PLAIN_ARGS) -> BOOL {
        RECORD("SingleBracket");
        return 1;
    };
    d.WindowsPlayPlaque = [](HDC, DWORD, DWORD, PLAIN_ARGS) -> BOOL {
        RECORD("Plaque");
        return 1;
    };
    d.WindowsPlayCan = [](HDC, BYTE, float*, PLAIN_ARGS) -> BOOL {
        RECORD("Can");
        return 1;
    };
#define FREEFORM_PAINTER(slot, name, LINE)                                                                    \
    d.slot = [](HDC, DWORD n, POINT* pts, LONG* codes, float, POINT c, POINT, SIZE, BOOL, BOOL,              \
                tagPDPptFillFormat*, LINE*, tagPDPptShadowFormat*, tagPDPptThreeDFormat*) -> BOOL {           \
        RecordFreeform(name, n, pts, codes, c);                                                               \
        return 1;                                                                                             \
    }
    FREEFORM_PAINTER(WindowsPlayFreeform, "Freeform", tagPDPptLineFormat);
    FREEFORM_PAINTER(WindowsPlayFreeformEx, "FreeformEx", tagPDPptLineFormatEx);
    FREEFORM_PAINTER(WindowsPlayFreeformV2, "FreeformV2", tagPDPptLineFormat);
    FREEFORM_PAINTER(WindowsPlayFreeformExV2, "FreeformExV2", tagPDPptLineFormatEx);
#undef FREEFORM_PAINTER
#define POLYLINE_PAINTER(slot, name, LINE)                                                                    \
    d.slot = [](HDC, DWORD n, POINT* pts, float, POINT c, POINT pos, SIZE size, BOOL, BOOL, LINE*,           \
                tagPDPptShadowFormat*, tagPDPptThreeDFormat*) -> BOOL {                                       \
        std::vector<LONG> none(n, 0);                                                                         \
        RecordFreeform(name, n, pts, none.data(), c);                                                         \
        g_calls.back().position = pos;                                                                        \
        g_calls.back().size = size;                                                                           \
        return 1;                                                                                             \
    }
    POLYLINE_PAINTER(WindowsPlayPolyline, "Polyline", tagPDPptLineFormat);
    POLYLINE_PAINTER(WindowsPlayPolylineEx, "PolylineEx", tagPDPptLineFormatEx);
#undef POLYLINE_PAINTER
    d.WindowsPlayPicture = [](HDC, tagPDPptShapePicture* p, POINT pos, SIZE size, tagPDPptFillFormat* pFill,
                              tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow, float fTransparency,
                              float fRotation, POINT* c, uint8_t contrast, uint8_t hf, uint8_t vf) -> BOOL {
        RecordPicture("Picture", p, pos, size, c, hf, vf, contrast);
        g_pictureTransparency = fTransparency;
        g_pictureRotation = fRotation;
        g_pictureBare = !pFill && !pLine && !pShadow;
        return 1;
    };
    d.WindowsPlayPictureEx = [](HDC, tagPDPptShapePicture* p, POINT pos, SIZE size, tagPDPptFillFormat* pFill,
                                tagPDPptLineFormatEx* pLine, tagPDPptShadowFormat* pShadow, float fTransparency,
                                float fRotation, POINT* c) -> BOOL {
        RecordPicture("PictureEx", p, pos, size, c, 0, 0, 0);
        g_pictureTransparency = fTransparency;
        g_pictureRotation = fRotation;
        g_pictureBare = !pFill && !pLine && !pShadow;
        return 1;
    };
    return d;
}

// An application that prepares a context for twips, as the viewer's does
// for its page view.
class PreparingApp : public PDAppDouble {
public:
    void PrepareGC(void*, HDC* pGC) override { SetMapMode(*pGC, 8); }
};

class PDPptDispatch : public PDPptPageFixture {
protected:
    void SetUp() override
    {
        PDPptPageFixture::SetUp();
        m_drawers = RecordingDrawers();
        g_calls.clear();
        g_noPolygon = false;
    }
    // Draws a 1500 x 750 twip shape at (3000, 1500) of the type; a count
    // of values other than the list's may be announced.
    uint8_t Draw(uint8_t type, std::vector<long> adjust = {}, PDSize size = {1500, 750}, uint8_t hflip = 0,
                 int announced = -1)
    {
        const CPDShapeDrawersScope scope(m_drawers);
        return DrawUnscoped(type, adjust, size, hflip, announced);
    }
    // The same through whichever table is set on the thread.
    uint8_t DrawUnscoped(uint8_t type, std::vector<long> adjust = {}, PDSize size = {1500, 750}, uint8_t hflip = 0,
                         int announced = -1)
    {
        PDGraphicContext gc = m_hdc;
        return RenderPDShapeAutoShape(&gc, type, uint8_t(announced < 0 ? adjust.size() : announced),
                                      adjust.empty() ? nullptr : adjust.data(), 0, {3000, 1500}, {3000, 1500}, size,
                                      hflip, 0, m_pFill, m_pLine, nullptr, nullptr, &m_doc, m_page, nullptr, nullptr);
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> out;
        for (const DrawerCall& c : g_calls)
            out.push_back(c.name);
        return out;
    }

    // The renderer's table: the recording painters, or none.
    tagPDShapeDrawers m_drawers = {};
    CPDFillFormat* m_pFill = nullptr;
    CPDStrokeLineFormat* m_pLine = nullptr;
};

TEST_F(PDPptDispatch, PaintersByTypeAndVariant)
{
    struct Case {
        const char* name;
        uint8_t type;
        std::vector<long> adjust;
        uint8_t version;
        bool extended;
        std::vector<std::string> calls;
        int announced = -1;
    } const kCases[] = {
        {"rectangle", 1, {}, 0, false, {"Rectangle"}},
        {"rectangle, extended line", 61, {}, 0, true, {"RectangleEx"}},
        {"can, extended line: nothing", 13, {}, 0, true, {"GetAdjCan"}},
        {"can", 13, {}, 0, false, {"GetAdjCan", "Can"}},
        {"cube at version 99", 14, {}, 99, false, {"Cube"}},
        {"cube at version 100", 14, {}, 100, false, {"CubeXML"}},
        {"plaque at 0.01 is a rectangle", 28, {100000}, 0, false, {"Rectangle"}},
        {"plaque at 0.0101", 28, {101000}, 0, false, {"Plaque"}},
        {"plaque without values is a rectangle", 28, {}, 0, false, {"Rectangle"}},
        {"plaque of a count without values is a rectangle", 28, {}, 0, false, {"Rectangle"}, 3},
        {"polygon group", 4, {}, 0, false, {"Polygon"}},
        {"polygon group, extended line", 4, {}, 0, true, {"Polygon2Ex"}},
        {"pentagon, extended line", 51, {}, 0, true, {"PolygonEx"}},
        {"oval", 73, {}, 0, false, {"Ellipse"}},
        {"rounded rectangle", 5, {}, 0, false, {"RoundRectangle"}},
        {"type 0", 0, {}, 0, false, {}},
        {"type 106", 106, {}, 0, false, {}},
        {"type 107", 107, {}, 0, false, {}},
        {"type 108", 108, {}, 0, false, {}},
        {"type 137", 137, {}, 0, false, {}},
        {"type 200", 200, {}, 0, false, {}},
        {"type 229", 229, {}, 0, false, {}},
    };
    CPDStrokeLineFormat line;
    line.GetPDStrokeLineFormatStru().FillStyle = 1;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        g_calls.clear();
        m_doc.GetPDDocumentHeader()->SetOriginalDocVersion(c.version);
        line.GetPDStrokeLineFormatStru().LineStyle = c.extended ? 6 : 1;
        m_pLine = &line;
        const int depth = SaveDepth();
        EXPECT_EQ(1, Draw(c.type, c.adjust, {1500, 750}, 0, c.announced));
        EXPECT_EQ(c.calls, Names());
        // The context comes back in twips at its old depth.
        EXPECT_EQ(8u, GetMapMode(m_hdc));
        EXPECT_EQ(depth, SaveDepth());
    }
}

TEST_F(PDPptDispatch, PlacementFlipsAndGradientRepair)
{
    // A box 1440 twips wide to the left of x = 3000: 96 pixels at x = 104,
    // mirrored.
    EXPECT_EQ(1, Draw(1, {}, {-1440, 750}));
    ASSERT_EQ(1u, g_calls.size());
    EXPECT_EQ(104, g_calls[0].position.x);
    EXPECT_EQ(96, g_calls[0].size.cx);
    EXPECT_EQ(1, g_calls[0].hflip);
    EXPECT_EQ(104, g_calls[0].rect.left);
    EXPECT_EQ(200, g_calls[0].rect.right);

    // A right bracket is the left one mirrored: the geometry sees no flip.
    g_calls.clear();
    EXPECT_EQ(1, Draw(30));
    ASSERT_EQ(2u, g_calls.size());
    EXPECT_EQ(0, g_calls[0].hflip);
    EXPECT_EQ("SingleBracket", g_calls[1].name);
    EXPECT_EQ(1, g_calls[1].hflip);

    // Gradient style 7 reaches the diamond's plain painter as 9, the right
    // arrow's as 7.
    CPDFillFormat fill;
    tagPDFillFormat f = {};
    f.FillType = PD_FILL_GRADIENT;
    f.PDFillElement.Gradient.GradientStyle = 7;
    fill.SetPDFillFormatStru(f);
    m_pFill = &fill;
    g_calls.clear();
    Draw(4);
    Draw(33);
    ASSERT_EQ(2u, g_calls.size());
    EXPECT_EQ(9, g_calls[0].gradientStyle);
    EXPECT_EQ(7, g_calls[1].gradientStyle);

    // Zero size draws nothing and leaves the context alone.
    g_calls.clear();
    SetMapMode(m_hdc, 7);
    EXPECT_EQ(1, Draw(1, {}, {0, 750}));
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(7u, GetMapMode(m_hdc));
}

TEST_F(PDPptDispatch, FailuresAndHatchDistance)
{
    // No outline from the geometry: failure, the context restored.
    g_noPolygon = true;
    EXPECT_EQ(0, Draw(7));
    EXPECT_EQ(8u, GetMapMode(m_hdc));
    EXPECT_EQ(0, SaveDepth());

    // The hatch distance in pixels stays in the fill format object.
    CPDFillFormat fill;
    tagPDFillFormat f = {};
    f.FillType = PD_FILL_HATCH;
    f.PDFillElement.Hatch.Distance = 300;
    fill.SetPDFillFormatStru(f);
    m_pFill = &fill;
    EXPECT_EQ(1, Draw(1));
    EXPECT_EQ(20, fill.GetPDFillFormatStru().PDFillElement.Hatch.DPDistance);

    // Without painters nothing is drawn, and that is no failure.
    m_drawers = {};
    g_noPolygon = false;
    EXPECT_EQ(1, Draw(4));
    EXPECT_EQ(1, Draw(28, {200000}));

    // The table drawn through is the thread's innermost one; none is set
    // outside a scope, and a scope ending gives back the one before it.
    m_drawers = RecordingDrawers();
    g_calls.clear();
    EXPECT_EQ(1, DrawUnscoped(1));
    EXPECT_TRUE(g_calls.empty());
    {
        const CPDShapeDrawersScope outer(m_drawers);
        {
            const tagPDShapeDrawers empty = {};
            const CPDShapeDrawersScope inner(empty);
            EXPECT_EQ(1, DrawUnscoped(1));
            EXPECT_TRUE(g_calls.empty());
        }
        EXPECT_EQ(1, DrawUnscoped(1));
        EXPECT_EQ(std::vector<std::string>{"Rectangle"}, Names());
    }
    g_calls.clear();
    EXPECT_EQ(1, DrawUnscoped(1));
    EXPECT_TRUE(g_calls.empty());

    // No context is a failure. A context not in twips is prepared for the
    // document's view by the module's application, whatever application
    // the document names; no document leaves it as it stands.
    const CPDShapeDrawersScope scope(m_drawers);
    m_pFill = nullptr;
    EXPECT_EQ(0, RenderPDShapeAutoShape(nullptr, 1, 0, nullptr, 0, {}, {0, 0}, {1500, 750}, 0, 0, nullptr, nullptr,
                                        nullptr, nullptr, &m_doc, m_page, nullptr, nullptr));
    PreparingApp app;
    PDAppDouble other;
    m_doc.SetApp(&other);
    IPDAppObject* const pBefore = PDGlobal::GetApp();
    PDGlobal::SetApp(&app);
    for (CPDDocument* pDoc : {&m_doc, static_cast<CPDDocument*>(nullptr)}) {
        SCOPED_TRACE(pDoc ? "document" : "no document");
        SetMapMode(m_hdc, 7);
        PDGraphicContext gc = m_hdc;
        EXPECT_EQ(1, RenderPDShapeAutoShape(&gc, 1, 0, nullptr, 0, {}, {0, 0}, {1500, 750}, 0, 0, nullptr, nullptr,
                                            nullptr, nullptr, pDoc, m_page, nullptr, nullptr));
        EXPECT_EQ(pDoc ? 8u : 7u, GetMapMode(m_hdc));
    }
    PDGlobal::SetApp(pBefore);
    m_doc.SetApp(nullptr);
}

// Freeforms: the painter by version and line, the codes as the painter
// sees them (older documents with the plain line record them one place
// on), the points in pixels moved by the animation matrix.
TEST_F(PDPptDispatch, FreeformPaintersCodesAndMatrix)
{
    const tagPDPoint16 pts[] = {{0, 0}, {150, 0}, {150, 150}};
    const uint8_t seg[] = {0, 1, 3};
    CPDStrokeLineFormat line;
    line.GetPDStrokeLineFormatStru().FillStyle = 1;
    m_pLine = &line;
    auto draw = [&](uint16_t n, tagDMatrix* m) {
        PDGraphicContext gc = m_hdc;
        return RenderPDShapeAutoFreeform(m_drawers, &gc, n, pts, seg, 0, {750, 750}, {0, 0}, {150, 150}, 0, 0, m_pFill,
                                         m_pLine, nullptr, nullptr, &m_doc, m_page, m);
    };
    struct Case {
        uint8_t version;
        bool extended;
        const char* painter;
        std::vector<LONG> codes;
    } const kCases[] = {
        {0, false, "Freeform", {2, 0, 1}},
        {99, true, "FreeformEx", {0, 1, 3}},
        {100, false, "FreeformV2", {0, 1, 3}},
        {100, true, "FreeformExV2", {0, 1, 3}},
    };
    const std::vector<std::pair<int32_t, int32_t>> pixels = {{0, 0}, {10, 0}, {10, 10}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.painter);
        g_calls.clear();
        m_doc.GetPDDocumentHeader()->SetOriginalDocVersion(c.version);
        line.GetPDStrokeLineFormatStru().LineStyle = c.extended ? 6 : 1;
        EXPECT_EQ(1, draw(3, nullptr));
        EXPECT_EQ(std::vector<std::string>{c.painter}, Names());
        EXPECT_EQ(c.codes, g_codes);
        EXPECT_EQ(pixels, g_points);
        EXPECT_EQ(50, g_centroid.x);
        EXPECT_EQ(8u, GetMapMode(m_hdc));
        EXPECT_EQ(0, SaveDepth());
    }

    // Segment bytes (1, 3, 3) of an older document: (2, 1, 3) with the
    // plain line, as recorded with the extended one.
    const uint8_t seg133[] = {1, 3, 3};
    m_doc.GetPDDocumentHeader()->SetOriginalDocVersion(0);
    for (const uint8_t style : {uint8_t(1), uint8_t(6)}) {
        line.GetPDStrokeLineFormatStru().LineStyle = style;
        PDGraphicContext gc = m_hdc;
        EXPECT_EQ(1, RenderPDShapeAutoFreeform(m_drawers, &gc, 3, pts, seg133, 0, {750, 750}, {0, 0}, {150, 150}, 0, 0,
                                               m_pFill, m_pLine, nullptr, nullptr, &m_doc, m_page, nullptr));
        EXPECT_EQ(style == 1 ? std::vector<LONG>({2, 1, 3}) : std::vector<LONG>({1, 3, 3}), g_codes);
    }

    // The matrix: offset 150 twips (10 pixels) right, then twice as wide
    // about x = 0; the centre of the scaling turns the shape. The caller's
    // matrix is converted in place and keeps pixels afterwards.
    m_doc.GetPDDocumentHeader()->SetOriginalDocVersion(0);
    line.GetPDStrokeLineFormatStru().LineStyle = 1;
    tagDMatrix m = {0, 15, 150, 0, 2.0, 1.0, 0.0};
    const std::vector<std::pair<int32_t, int32_t>> moved = {{20, 0}, {40, 0}, {40, 10}};
    EXPECT_EQ(1, draw(3, &m));
    EXPECT_EQ(moved, g_points);
    EXPECT_EQ(10, m.xo);
    EXPECT_EQ(1, m.yc);
    EXPECT_EQ(0, g_centroid.x);
    EXPECT_EQ(1, g_centroid.y);
    // The identity changes nothing.
    tagDMatrix identity = {5, 5, 0, 0, 1.0, 1.0, 0.0};
    EXPECT_EQ(1, draw(3, &identity));
    EXPECT_EQ(pixels, g_points);
    EXPECT_EQ(50, g_centroid.x);

    // No points, or a missing point array, segment array or context:
    // failure, nothing drawn, the context untouched.
    g_calls.clear();
    EXPECT_EQ(0, draw(0, nullptr));
    PDGraphicContext gc = m_hdc;
    EXPECT_EQ(0, RenderPDShapeAutoFreeform(m_drawers, &gc, 3, nullptr, seg, 0, {750, 750}, {0, 0}, {150, 150}, 0, 0,
                                           m_pFill, m_pLine, nullptr, nullptr, &m_doc, m_page, nullptr));
    EXPECT_EQ(0, RenderPDShapeAutoFreeform(m_drawers, &gc, 3, pts, nullptr, 0, {750, 750}, {0, 0}, {150, 150}, 0, 0,
                                           m_pFill, m_pLine, nullptr, nullptr, &m_doc, m_page, nullptr));
    EXPECT_EQ(0, RenderPDShapeAutoFreeform(m_drawers, nullptr, 3, pts, seg, 0, {750, 750}, {0, 0}, {150, 150}, 0, 0,
                                           m_pFill, m_pLine, nullptr, nullptr, &m_doc, m_page, nullptr));
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(8u, GetMapMode(m_hdc));
    EXPECT_EQ(0, SaveDepth());
}

// Polylines: drawn open by the polyline painter of the line's style, a box
// of no size as 1 x 1 pixel, the matrix of an animation moving the points
// (and converted in place).
TEST_F(PDPptDispatch, PolylinesOpenWithTheirMatrix)
{
    const tagPDPoint16 pts[] = {{0, 0}, {150, 0}, {150, 150}};
    CPDStrokeLineFormat line;
    line.GetPDStrokeLineFormatStru().FillStyle = 1;
    line.GetPDStrokeLineFormatStru().LineStyle = 1;
    auto draw = [&](tagDMatrix* m) {
        PDGraphicContext gc = m_hdc;
        return RenderPDShapeAutoPolyline(m_drawers, &gc, 3, pts, 0, {750, 750}, {0, 0}, {0, 0}, 0, 0, &line, nullptr,
                                         nullptr, &m_doc, m);
    };
    EXPECT_EQ(1, draw(nullptr));
    ASSERT_EQ(std::vector<std::string>{"Polyline"}, Names());
    EXPECT_EQ(1, g_calls[0].size.cx);
    EXPECT_EQ(1, g_calls[0].size.cy);
    const std::vector<std::pair<int32_t, int32_t>> pixels = {{0, 0}, {10, 0}, {10, 10}};
    EXPECT_EQ(pixels, g_points);
    EXPECT_EQ(8u, GetMapMode(m_hdc));
    EXPECT_EQ(0, SaveDepth());

    tagDMatrix m = {0, 15, 150, 0, 2.0, 1.0, 0.0};
    const std::vector<std::pair<int32_t, int32_t>> moved = {{20, 0}, {40, 0}, {40, 10}};
    g_calls.clear();
    EXPECT_EQ(1, draw(&m));
    EXPECT_EQ(moved, g_points);
    EXPECT_EQ(1, g_centroid.y);
    EXPECT_EQ(10, m.xo);
    EXPECT_EQ(1, m.yc);
    line.GetPDStrokeLineFormatStru().LineStyle = 6;
    g_calls.clear();
    EXPECT_EQ(1, draw(nullptr));
    EXPECT_EQ(std::vector<std::string>{"PolylineEx"}, Names());
    // No points: drawn as a polyline of none. A missing point array with
    // points, or a missing context: failure, nothing drawn.
    g_calls.clear();
    PDGraphicContext gc = m_hdc;
    EXPECT_EQ(1, RenderPDShapeAutoPolyline(m_drawers, &gc, 0, nullptr, 0, {750, 750}, {0, 0}, {0, 0}, 0, 0, &line,
                                           nullptr, nullptr, &m_doc, nullptr));
    EXPECT_EQ(std::vector<std::string>{"PolylineEx"}, Names());
    EXPECT_TRUE(g_points.empty());
    g_calls.clear();
    EXPECT_EQ(0, RenderPDShapeAutoPolyline(m_drawers, &gc, 3, nullptr, 0, {750, 750}, {0, 0}, {0, 0}, 0, 0, &line,
                                           nullptr, nullptr, &m_doc, nullptr));
    EXPECT_EQ(0, RenderPDShapeAutoPolyline(m_drawers, nullptr, 3, pts, 0, {750, 750}, {0, 0}, {0, 0}, 0, 0, &line,
                                           nullptr, nullptr, &m_doc, nullptr));
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(8u, GetMapMode(m_hdc));
    EXPECT_EQ(0, SaveDepth());
    // No painters: nothing drawn, no failure.
    m_drawers = {};
    EXPECT_EQ(1, draw(nullptr));
}

// Pictures: the record built from the document picture, the painter by the
// document's version and the line's style, the centre of the box when none
// is given.
TEST_F(PDPptDispatch, PictureRecordsAndPainters)
{
    // A 2 x 1 picture at 24 bits, stored as raw rows.
    auto* pBitmap = new CPDBitmap;
    pBitmap->SetPDBitmapStru({2, 1, 24, 0, 0, 8});
    auto* pBits = static_cast<unsigned char*>(PDAllocMem(8));
    std::memset(pBits, 0x40, 8);
    pBitmap->SetPDBitmapExtraData(nullptr, 0, pBits, 8);
    const DWORD id = m_page->AddObject(pBitmap, PD_OBJSET_SHAPE, 0);

    CPDShapePicture picture;
    tagPDShapePicture s = {};
    s.TransparencyColor = {1, 2, 3};
    s.ColorType = 0x12;
    s.Brightless = 60;
    s.Contrast = 40;
    s.CropLeft = 300;
    s.Bitmap = id;
    picture.SetPDShapePictureStru(s);
    CPDStrokeLineFormat line;
    line.GetPDStrokeLineFormatStru().FillStyle = 1;
    line.GetPDStrokeLineFormatStru().LineStyle = 1;
    auto draw = [&](const tagPDPoint* pCentre, uint8_t hflip = 0) {
        PDGraphicContext gc = m_hdc;
        return RenderPDShapePicture(m_drawers, &gc, &picture, {150, 150}, {75, 75}, nullptr, &line, nullptr, &m_doc,
                                    m_page, 0.0f, 0, pCentre, hflip, 0);
    };
    EXPECT_EQ(1, draw(nullptr, 1));
    ASSERT_EQ(std::vector<std::string>{"Picture"}, Names());
    EXPECT_EQ(10, g_calls[0].position.x);
    EXPECT_EQ(5, g_calls[0].size.cx);
    EXPECT_EQ(1, g_calls[0].hflip);
    // The box (10, 10) of 5 x 5 turns about (12, 12).
    EXPECT_EQ(12, g_centroid.x);
    EXPECT_EQ(12, g_centroid.y);
    EXPECT_EQ(2, g_picture.nColorType);
    EXPECT_EQ(1, g_picture.bTransparentBackground);
    EXPECT_EQ(0x030201u, g_picture.crTransparencyColor);
    EXPECT_FLOAT_EQ(0.6f, g_picture.fBrightness);
    EXPECT_FLOAT_EQ(0.4f, g_picture.fContrast);
    EXPECT_EQ(0, g_contrastFlag);
    // The stored crop is not applied.
    EXPECT_EQ(0.0f, g_picture.fCropLeft);
    EXPECT_EQ(2, g_picture.struPicture.nPictureWidth);
    EXPECT_EQ(0, g_picture.struPicture.nPictureCompression);
    EXPECT_EQ(8u, GetMapMode(m_hdc));
    EXPECT_EQ(0, SaveDepth());

    // A given centre; an animated contrast; the extended line.
    const tagPDPoint centre = {300, 450};
    picture.SetPictureContrast(0.9f);
    g_calls.clear();
    EXPECT_EQ(1, draw(&centre));
    EXPECT_EQ(20, g_centroid.x);
    EXPECT_EQ(30, g_centroid.y);
    EXPECT_FLOAT_EQ(0.9f, g_picture.fContrast);
    EXPECT_EQ(1, g_contrastFlag);
    line.GetPDStrokeLineFormatStru().LineStyle = 6;
    g_calls.clear();
    EXPECT_EQ(1, draw(nullptr));
    EXPECT_EQ(std::vector<std::string>{"PictureEx"}, Names());

    // A newer document draws it as an XML picture fill: no painter.
    line.GetPDStrokeLineFormatStru().LineStyle = 1;
    m_doc.GetPDDocumentHeader()->SetOriginalDocVersion(100);
    g_calls.clear();
    EXPECT_EQ(1, draw(nullptr));
    EXPECT_TRUE(g_calls.empty());
    m_doc.GetPDDocumentHeader()->SetOriginalDocVersion(0);

    // No picture: 0, nothing drawn or saved; the context is still prepared
    // for the view first, as for a picture, by the module's application.
    // No context: 0.
    PreparingApp app;
    IPDAppObject* const pBefore = PDGlobal::GetApp();
    PDGlobal::SetApp(&app);
    s.Bitmap = 0xFFFFFFFF;
    picture.SetPDShapePictureStru(s);
    g_calls.clear();
    for (CPDShapePicture* p : {&picture, static_cast<CPDShapePicture*>(nullptr)}) {
        SCOPED_TRACE(p ? "no bitmap" : "no picture");
        SetMapMode(m_hdc, 1);
        PDGraphicContext gc = m_hdc;
        EXPECT_EQ(0, RenderPDShapePicture(m_drawers, &gc, p, {150, 150}, {75, 75}, nullptr, &line, nullptr, &m_doc,
                                          m_page, 0.0f, 0, nullptr, 0, 0));
        EXPECT_EQ(8u, GetMapMode(m_hdc));
    }
    EXPECT_EQ(0, RenderPDShapePicture(m_drawers, nullptr, &picture, {150, 150}, {75, 75}, nullptr, &line, nullptr,
                                      &m_doc, m_page, 0.0f, 0, nullptr, 0, 0));
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(0, SaveDepth());
    PDGlobal::SetApp(pBefore);
}

// A picture the picture painter draws itself and the legacy shadow's
// copies go back to the painters of the installed table; without one
// nothing is drawn.
TEST_F(PDPptDispatch, FillsHandShapesBackToThePainters)
{
    uint8_t png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    tagPDPptPicture pic = {};
    pic.nPictureWidth = pic.nPictureHeight = 4;
    pic.nPictureBitCount = 24;
    pic.nPictureCompression = 0x19;
    pic.nPictureDataSize = sizeof(png);
    pic.pPictureData = png;
    const tagPDPptPictureParam param = {1, 0.5f, 0.5f, 0, 0.005f, 0, 0, 0, 0, 0};
    tagPDPptXMLPicFill xml = {};
    xml.struPicture = pic;
    xml.struPicture.nPictureCompression = 56;
    xml.Transparency = 30;
    xml.dstFillType = 1;
    const POINT box[4] = {{10, 10}, {10, 50}, {60, 50}, {60, 10}};
    tagPDPptFillFormat fill = {};
    fill.nType = PD_PPT_FILL_SOLID;
    tagPDPptLineFormat line = {};
    tagPDPptLineFormatEx lineEx = {};
    tagPDPptShadowFormat shadow = {};
    shadow.nType = 13;
    shadow.fOffsetX = 4.0f;
    shadow.fOffsetY = 3.0f;
    for (const bool bInstalled : {true, false}) {
        SCOPED_TRACE(bInstalled ? "installed" : "none");
        PDPptInstallShapeDrawers(bInstalled ? m_drawers : tagPDShapeDrawers{});
        g_calls.clear();
        g_pictureBare = false;
        EXPECT_EQ(1, FillSolidPicture(m_hdc, 0, {20, 30}, {40, 50}, 0.25f, {40, 55}, &pic, &param));
        EXPECT_EQ(bInstalled ? 1 : 0,
                  PictureXmlWindowsRegion(m_hdc, 0, {20, 30}, {40, 50}, 0.5f, {40, 55}, &xml, nullptr, 0, 0, 0));
        EXPECT_EQ(1, ShadowWindowsPolygon(m_hdc, box, 4, {10, 10}, {50, 40}, &fill, &line, &shadow, 0.0f, nullptr));
        EXPECT_EQ(1, ShadowWindowsPolygonEx(m_hdc, box, 4, {10, 10}, {50, 40}, &fill, &lineEx, &shadow, 0.0f,
                                            nullptr));
        if (!bInstalled) {
            EXPECT_TRUE(g_calls.empty());
            continue;
        }
        ASSERT_EQ((std::vector<std::string>{"Picture", "PictureEx", "Polygon", "Polygon", "PolygonEx", "PolygonEx"}),
                  Names());
        // The picture as a PNG of the shape painter, over the bound, turned
        // about the centre, with no flip, no changed contrast and no records.
        EXPECT_EQ(20, g_calls[0].position.x);
        EXPECT_EQ(50, g_calls[0].size.cy);
        EXPECT_EQ(0, g_calls[0].hflip);
        EXPECT_EQ(2, g_picture.struPicture.nPictureCompression);
        EXPECT_EQ(55, g_centroid.y);
        EXPECT_FLOAT_EQ(0.3f, g_pictureTransparency);
        EXPECT_FLOAT_EQ(0.5f, g_pictureRotation);
        EXPECT_TRUE(g_pictureBare);
        EXPECT_EQ(0x19, pic.nPictureCompression);
        // The copy twice as far out first, at its own box.
        EXPECT_EQ(18, g_calls[2].position.x);
        EXPECT_EQ(16, g_calls[2].position.y);
        EXPECT_EQ(50, g_calls[2].size.cx);
        EXPECT_EQ(14, g_calls[3].position.x);
    }
    // The processed picture's own answer for kind 9.
    PDPptInstallShapeDrawers(m_drawers);
    g_calls.clear();
    EXPECT_EQ(1, FillSolidPicture(m_hdc, 0, {20, 30}, {40, 50}, 0.0f, {40, 55}, &pic, &param));
    EXPECT_FLOAT_EQ(0.005f, g_pictureTransparency);
    EXPECT_FLOAT_EQ(0.0f, g_pictureRotation);
    PDPptInstallShapeDrawers({});
}

// The entry forwards straight to the renderer's functions with the
// installed table: true exactly for their 1.
TEST_F(PDPptDispatch, RendererEntry)
{
    PDGraphicContext gc = m_hdc;
    // No table: nothing drawn, and no failure; no context: the renderer's
    // 0 is false.
    PDPptInstallShapeDrawers({});
    EXPECT_TRUE(IPDPPT::RenderPDShapeAutoShape(&gc, 1, 0, nullptr, 0, {}, {0, 0}, {150, 150}, 0, 0, nullptr,
                                               nullptr, nullptr, nullptr, &m_doc, m_page, nullptr, nullptr));
    EXPECT_FALSE(IPDPPT::RenderPDShapeAutoShape(nullptr, 1, 0, nullptr, 0, {}, {0, 0}, {150, 150}, 0, 0, nullptr,
                                                nullptr, nullptr, nullptr, &m_doc, m_page, nullptr, nullptr));
    EXPECT_TRUE(g_calls.empty());
    PDPptInstallShapeDrawers(m_drawers);
    EXPECT_TRUE(IPDPPT::RenderPDShapeAutoShape(&gc, 1, 0, nullptr, 0, {}, {0, 0}, {150, 150}, 0, 0, nullptr,
                                               nullptr, nullptr, nullptr, &m_doc, m_page, nullptr, nullptr));
    EXPECT_EQ(std::vector<std::string>{"Rectangle"}, Names());
    g_noPolygon = true;
    EXPECT_FALSE(IPDPPT::RenderPDShapeAutoShape(&gc, 7, 0, nullptr, 0, {}, {0, 0}, {150, 150}, 0, 0, nullptr,
                                                nullptr, nullptr, nullptr, &m_doc, m_page, nullptr, nullptr));
    // A freeform of no points is the renderer's 0; a picture shape without
    // a picture too.
    EXPECT_FALSE(IPDPPT::RenderPDShapeAutoFreeform(&gc, 0, nullptr, nullptr, 0, {}, {0, 0}, {150, 150}, 0, 0,
                                                   nullptr, nullptr, nullptr, nullptr, &m_doc, m_page, nullptr, 0));
    EXPECT_FALSE(IPDPPT::RenderPDShapePicture(&gc, nullptr, {0, 0}, {150, 150}, nullptr, nullptr, nullptr, &m_doc,
                                              m_page, 0.0f, 0, nullptr, 0, 0));
    // A media shape is done, drawing nothing; a fill record with nowhere
    // to go is nothing to do; one asked for is built.
    g_calls.clear();
    EXPECT_TRUE(IPDPPT::RenderPDShapeMedia(&gc, nullptr, {}, {}, nullptr, nullptr, nullptr, &m_doc, m_page));
    EXPECT_TRUE(g_calls.empty());
    EXPECT_TRUE(IPDPPT::RenderPDFillFormat(nullptr, &m_doc, m_page, nullptr));
    CPDFillFormat fill;
    tagPDFillFormat f = {};
    f.FillType = PD_FILL_COLOR;
    fill.SetPDFillFormatStru(f);
    tagPDPptFillFormat r = {};
    EXPECT_TRUE(IPDPPT::RenderPDFillFormat(&fill, &m_doc, m_page, &r));
    EXPECT_EQ(1, r.nType);
    PDPptInstallShapeDrawers({});
}

}  // namespace
