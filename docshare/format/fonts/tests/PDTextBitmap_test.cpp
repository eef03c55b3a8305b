// Scaling, rotation and blending of text coverage bitmaps, and the text
// rectangles.
#include "docshare/format/fonts/PDTextBitmap.h"

#include "docshare/common/pdcommon/PDMem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct Coverage {
    std::vector<uint8_t> bits;
    PDTextScaleBitmap bm;
    Coverage(int w, int h) : bits(static_cast<size_t>(PDTextLineBytes(w, 8)) * h)
    {
        bm = {bits.data(), 8, w, h, PDTextLineBytes(w, 8)};
        for (size_t i = 0; i < bits.size(); ++i)
            bits[i] = static_cast<uint8_t>(i * 7 % 127);
    }
};

void FreeOut(PDTextScaleBitmap* p)
{
    if (p) {
        PDFreeMem(p->pBits);
        PDFreeMem(p);
    }
}

TEST(TextBitmap, TransformSizesAndCopies)
{
    struct Case {
        const char* name;
        int w, h;
        float fx, fy, angle;
        bool ok;
        int ow, oh;
    } const kCases[] = {
        {"identity", 10, 4, 1, 1, 0, true, 10, 4},
        {"mirror factor copies", 10, 4, -1, 1, 0, true, 10, 4},
        {"double", 10, 4, 2, 2, 0, true, 20, 8},
        {"odd sizes count one less", 11, 5, 2, 2, 0, true, 20, 8},
        {"quarter turn", 10, 4, 1, 1, static_cast<float>(M_PI / 2), true, 4, 10},
        {"factor near zero", 10, 4, 0.0005f, 1, 0, false, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Coverage in(c.w, c.h);
        const PDTransMatrix m = {c.fx, c.fy, c.angle};
        PDTextScaleBitmap* out = nullptr;
        ASSERT_EQ(TransformTextBitmap(&in.bm, &m, &out), c.ok);
        if (!c.ok) {
            EXPECT_EQ(out, nullptr);
            continue;
        }
        EXPECT_EQ(out->nWidth, c.ow);
        EXPECT_EQ(out->nHeight, c.oh);
        EXPECT_EQ(out->nLineBytes, PDTextLineBytes(c.ow, 8));
        if (std::fabs(c.fx) == 1 && c.angle == 0) {
            EXPECT_EQ(std::vector<uint8_t>(out->pBits, out->pBits + in.bits.size()), in.bits);
        }
        FreeOut(out);
    }
    // An output pointer already set, or a 24-bit input, is refused.
    Coverage in(4, 4);
    const PDTransMatrix m = {1, 1, 0};
    PDTextScaleBitmap dummy = in.bm;
    PDTextScaleBitmap* set = &dummy;
    EXPECT_FALSE(TransformTextBitmap(&in.bm, &m, &set));
    in.bm.nBitCount = 24;
    PDTextScaleBitmap* out = nullptr;
    EXPECT_FALSE(TransformTextBitmap(&in.bm, &m, &out));
    // No place for the output, or an input without bits, is refused too,
    // turned or not.
    const PDTransMatrix turn = {1, 1, static_cast<float>(M_PI / 2)};
    for (const PDTransMatrix* pm : {&m, &turn}) {
        Coverage ok(4, 4);
        EXPECT_FALSE(TransformTextBitmap(&ok.bm, pm, nullptr));
        ok.bm.pBits = nullptr;
        EXPECT_FALSE(TransformTextBitmap(&ok.bm, pm, &out));
        EXPECT_EQ(out, nullptr);
    }
}

TEST(TextBitmap, DoubledBitmapInterpolatesInsideAndKeepsTheLastColumn)
{
    // A 4 x 2 ramp doubled: samples between source pixels are interpolated
    // with 6-bit weights, the first a quarter of a source pixel in (the
    // first output pixel's centre, moved on by half a source pixel); the
    // last column and row are taken as they are.
    Coverage in(4, 2);
    const uint8_t ramp[2][4] = {{0, 40, 80, 120}, {0, 40, 80, 120}};
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 4; ++i)
            in.bits[static_cast<size_t>(j) * in.bm.nLineBytes + i] = ramp[j][i];
    const PDTransMatrix m = {2, 2, 0};
    PDTextScaleBitmap* out = nullptr;
    ASSERT_TRUE(TransformTextBitmap(&in.bm, &m, &out));
    ASSERT_EQ(out->nWidth, 8);
    const uint8_t* row = out->pBits;
    EXPECT_EQ(std::vector<uint8_t>(row, row + 8), (std::vector<uint8_t>{10, 30, 50, 70, 90, 110, 120, 120}));
    // The last row: its pixels as they are, not interpolated.
    const uint8_t* last = out->pBits + static_cast<size_t>(3) * out->nLineBytes;
    EXPECT_EQ(std::vector<uint8_t>(last, last + 8), (std::vector<uint8_t>{0, 0, 40, 40, 80, 80, 120, 120}));
    FreeOut(out);
    out = nullptr;

    // A quarter turn samples half a source pixel off the pixel centres too:
    // a lone pixel spreads evenly over a 2 x 2 block at its turned place.
    Coverage sq(4, 4);
    std::fill(sq.bits.begin(), sq.bits.end(), 0);
    sq.bits[static_cast<size_t>(1) * sq.bm.nLineBytes + 1] = 128;
    const PDTransMatrix turn = {1, 1, static_cast<float>(M_PI / 2)};
    ASSERT_TRUE(TransformTextBitmap(&sq.bm, &turn, &out));
    ASSERT_EQ(out->nWidth, 4);
    std::vector<std::vector<int>> turned(4);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            turned[j].push_back(out->pBits[static_cast<size_t>(j) * out->nLineBytes + i]);
    EXPECT_EQ(turned, (std::vector<std::vector<int>>{{0, 0, 32, 32}, {0, 0, 32, 32}, {0, 0, 0, 0}, {0, 0, 0, 0}}));
    FreeOut(out);
    out = nullptr;

    // Turned a twelfth: a sample before the first column or row, however
    // close, leaves its pixel empty.
    std::fill(sq.bits.begin(), sq.bits.end(), 100);
    const PDTransMatrix twelfth = {1, 1, static_cast<float>(M_PI / 6)};
    ASSERT_TRUE(TransformTextBitmap(&sq.bm, &twelfth, &out));
    ASSERT_EQ(out->nWidth, 5);
    ASSERT_EQ(out->nHeight, 5);
    std::vector<std::vector<int>> leaning(5);
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i)
            leaning[j].push_back(out->pBits[static_cast<size_t>(j) * out->nLineBytes + i]);
    EXPECT_EQ(leaning, (std::vector<std::vector<int>>{{0, 100, 100, 0, 0},
                                                      {0, 100, 100, 100, 100},
                                                      {100, 100, 100, 100, 100},
                                                      {100, 100, 100, 100, 0},
                                                      {0, 0, 100, 100, 0}}));
    FreeOut(out);
}

TEST(TextBitmap, BlendWeighsCoverageInTheTextColour)
{
    Coverage text(3, 1);
    text.bits[0] = 126;
    text.bits[1] = 0;
    text.bits[2] = 63;
    std::vector<uint8_t> bg(static_cast<size_t>(PDTextLineBytes(3, 24)), 200);
    PDTextScaleBitmap out = {bg.data(), 24, 3, 1, PDTextLineBytes(3, 24)};
    const PDTransMatrix m = {1, 1, 0};
    ASSERT_TRUE(MakeDisplayBitmap(&out, &m, &text.bm, 10, 20, 30, 0));
    // Full coverage: weight 255 of 256; none: untouched; half: weight 127.
    EXPECT_EQ(bg[0], (200 * 1 + 30 * 255) >> 8);  // blue first
    EXPECT_EQ(bg[2], (200 * 1 + 10 * 255) >> 8);
    EXPECT_EQ(bg[3], 200);
    EXPECT_EQ(bg[6], (200 * 129 + 30 * 127) >> 8);
    EXPECT_EQ(PDCoverageWeight(1), 2);
    // A 24-bit text, or either bitmap without bits, is refused and nothing
    // is blended.
    const std::vector<uint8_t> before = bg;
    const PDTransMatrix turn = {1, 1, static_cast<float>(M_PI / 2)};
    struct Bad {
        const char* name;
        int textBits;
        bool textNull, outNull;
    } const kBad[] = {
        {"24-bit text", 24, false, false},
        {"text without bits", 8, true, false},
        {"output without bits", 8, false, true},
    };
    for (const Bad& b : kBad) {
        for (const PDTransMatrix* pm : {&m, &turn}) {
            SCOPED_TRACE(b.name);
            PDTextScaleBitmap t = text.bm, o = out;
            t.nBitCount = b.textBits;
            if (b.textNull)
                t.pBits = nullptr;
            if (b.outNull)
                o.pBits = nullptr;
            EXPECT_FALSE(MakeDisplayBitmap(&o, pm, &t, 0, 0, 0, 0));
            EXPECT_EQ(bg, before);
        }
    }
}

TEST(TextBitmap, RectanglesZoomAndRotate)
{
    const tagPDRect z = TextRectZoom({10, 10, 20, 20}, {10, 10}, 2, 3);
    EXPECT_EQ(z.left, 10);
    EXPECT_EQ(z.top, 10);
    EXPECT_EQ(z.right, 30);
    EXPECT_EQ(z.bottom, 40);
    const tagPDRect same = TextRectRotate({1, 2, 3, 4}, {0, 0}, 0);
    EXPECT_EQ(same.right, 3);
    // A quarter turn of a 10 x 4 box about its corner spans 4 x 10.
    const tagPDRect r = TextRectRotate({0, 0, 10, 4}, {0, 0}, 90);
    EXPECT_EQ(r.right - r.left, 4);
    EXPECT_EQ(r.bottom - r.top, 10);
}

}  // namespace
