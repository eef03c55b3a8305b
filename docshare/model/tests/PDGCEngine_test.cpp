// The off-screen bitmap engine on a private Xvfb (depth 24, 96 dpi), read
// back with XGetImage and checked against numpy blends and Pillow rotations.
#include <gtest/gtest.h>

#include "docshare/gdi/tests/GdiX11Fixture.h"
#include "docshare/gdi/x11/Blit.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/model/PDGCEngine.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Each test paints pixmaps with known contents, runs one engine call and compares the pixels read
// back. For the blend and the rotation the pixels go out as PPM files through Dump,
// gc_engine_ref.py works on those files, and PythonNumber returns the number it prints. Contexts
// and pixmaps are released by the test that made them; the files are removed by TearDown.
class PDGCEngineTest : public GdiX11Fixture24 {
protected:
    // A memory context with a w x h pixmap painted with a pattern.
    HDC PatternContext(int w, int h, Pixmap* px, int seed)
    {
        // The pattern comes in 4 x 4 blocks whose colour depends on position and seed, so a
        // shifted or swapped copy shows up as different pixels. With seed 1 the block at 4, 8 gets
        // red 28 + 31 = 59, green 40 + 13 = 53 and blue 36 + 1 = 37. Where a side is no multiple
        // of 4, the last blocks reach over the edge and X clips them.
        const HDC hdc = MemoryContext(w, h, px);
        for (int y = 0; y < h; y += 4)
            for (int x = 0; x < w; x += 4)
                Fill(*px, x, y, 4, 4,
                     uint32_t(((x * 7 + seed * 31) & 0xFF) << 16 | ((y * 5 + seed * 13) & 0xFF) << 8 |
                              (((x + y) * 3 + seed) & 0xFF)));
        return hdc;
    }

    // Writes the drawable as a binary PPM and returns its path for the script's command line. The
    // process id in the name keeps test programs running at the same time apart. Within one
    // program a repeated name overwrites the earlier file, so a dump must be used before the next
    // one of that name.
    std::string Dump(Drawable d, int w, int h, const char* name)
    {
        XSync(m_dpy, False);
        XImage* img = XGetImage(m_dpy, d, 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
        const std::string path = std::string(testing::TempDir()) + "gceng_" + std::to_string(getpid()) + "_" +
                                 name + ".ppm";
        std::ofstream f(path, std::ios::binary);
        f << "P6\n" << w << " " << h << "\n255\n";
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // A depth-24 true-colour screen: red in the high byte.
                const unsigned long p = XGetPixel(img, x, y);
                // The cast to char keeps the low eight bits of each shifted value, so no mask is
                // needed: 0x2040C0 is written as 0x20, 0x40, 0xC0.
                f.put(char(p >> 16)).put(char(p >> 8)).put(char(p));
            }
        XDestroyImage(img);
        m_files.push_back(path);
        return path;
    }

    // Runs the reference script and turns its output into a number. atoi gives 0 for text that is
    // no number, so a failed script is told from a result of 0 only by the exit status checked
    // here.
    int PythonNumber(const std::string& args)
    {
        std::string out;
        EXPECT_EQ(0, RunPython("gc_engine_ref.py", args, &out)) << out;
        return std::atoi(out.c_str());
    }

    void TearDown() override
    {
        // A path dumped several times is listed several times; the later removals find no file and
        // their result is ignored. Setting GCENG_KEEP in the environment leaves the images for
        // inspection.
        for (const std::string& f : m_files)
            if (!getenv("GCENG_KEEP")) std::remove(f.c_str());
        GdiX11Fixture24::TearDown();
    }

    std::vector<std::string> m_files;
};

TEST_F(PDGCEngineTest, AlphaBlendMatchesNumpyAndItsThresholds)
{
    // The alpha is the destination's share: near 1 the source is invisible, near 0 it covers the
    // destination. The expected result is 1 only where a real blend is computed; both ends answer
    // 0, although the opaque one still changes the destination.
    struct Case {
        const char* name;
        float alpha;
        int result;
    } const kCases[] = {{"half", 0.5f, 1}, {"quarter", 0.25f, 1}, {"invisible", 0.995f, 0}, {"opaque", 0.005f, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Pixmap pxSrc, pxDst;
        HDC hSrc = PatternContext(40, 30, &pxSrc, 1);
        HDC hDst = PatternContext(64, 48, &pxDst, 9);
        const std::vector<uint32_t> before = Pixels(pxDst, 0, 0, 64, 48);
        const std::string src = Dump(pxSrc, 40, 30, "src");
        Pixmap pxPart;
        HDC hPart = MemoryContext(40, 30, &pxPart);
        // The part under the rectangle is saved before the call, because the blend overwrites it
        // and the script needs it as input.
        BitBlt(hPart, 0, 0, 40, 30, hDst, 10, 8, SRCCOPY, 0);
        const std::string dstPart = Dump(pxPart, 40, 30, "dstpart");

        // Right and bottom are exclusive: 50 - 10 = 40 and 38 - 8 = 30, the size of the source, so
        // nothing is scaled.
        PDRect rc = {10, 8, 50, 38};
        EXPECT_EQ(c.result, AlphaBlend(&hDst, &hSrc, &rc, c.alpha));
        // The source keeps its own bitmap selected.
        EXPECT_EQ(ULONG(pxSrc), GetCurrentObject(hSrc));
        const std::vector<uint32_t> after = Pixels(pxDst, 0, 0, 64, 48);
        if (c.alpha >= 0.99f) {
            EXPECT_EQ(before, after);
        } else if (c.alpha <= 0.01f) {
            EXPECT_EQ(Pixels(pxSrc, 0, 0, 40, 30), Pixels(pxDst, 10, 8, 40, 30));
        } else {
            // The same helper pixmap now takes the blended part; the earlier contents are already
            // in the dstpart file.
            BitBlt(hPart, 0, 0, 40, 30, hDst, 10, 8, SRCCOPY, 0);
            // The script's number may be as high as 1 here, while the rotation test asks for
            // exactly 0.
            EXPECT_LE(PythonNumber("blend " + src + " " + dstPart + " " + Dump(pxPart, 40, 30, "result") + " " +
                                   std::to_string(c.alpha)),
                      1);
            // Outside the rectangle nothing changed.
            for (int y = 0; y < 48; ++y) {
                for (int x = 0; x < 64; ++x) {
                    if (x < 10 || x >= 50 || y < 8 || y >= 38) {
                        ASSERT_EQ(before[size_t(y * 64 + x)], after[size_t(y * 64 + x)]) << x << "," << y;
                    }
                }
            }
        }
        for (HDC h : {hSrc, hDst, hPart})
            DeleteDC(h);
        for (Pixmap p : {pxSrc, pxDst, pxPart})
            XFreePixmap(m_dpy, p);
    }
}

TEST_F(PDGCEngineTest, MaskRotateMatchesPillowWithTheMaskKeyedOut)
{
    // This colour has to agree in three places: the 0xFF00FF fills below, the mask handed to the
    // engine and the "255 0 255" at the end of the script's arguments.
    const PDColor mask = {255, 0, 255};
    for (float degrees : {90.0f, -90.0f}) {
        SCOPED_TRACE(degrees);
        // The drawing: a two-colour block on the mask colour, asymmetric so
        // that a wrong turn shows.
        Pixmap pxDraw, pxBack;
        HDC hDraw = MemoryContext(40, 20, &pxDraw);
        Fill(pxDraw, 0, 0, 40, 20, 0xFF00FF);
        Fill(pxDraw, 2, 2, 24, 10, 0x2040C0);
        Fill(pxDraw, 30, 4, 6, 14, 0xE0A010);
        HDC hBack = PatternContext(60, 50, &pxBack, 3);
        const std::string drawing = Dump(pxDraw, 40, 20, "drawing");
        const std::string background = Dump(pxBack, 60, 50, "background");
        PDRect rcBack = {0, 0, 60, 50};
        // Only the dumped file of the small drawing is needed from here on; the engine works on
        // the larger copy made below.
        DeleteDC(hDraw);
        XFreePixmap(m_dpy, pxDraw);

        // The result lands in the destination at 0, 0 with the background's
        // size: the drawing sits in the corner of a destination that large.
        Pixmap pxBig;
        HDC hBig = MemoryContext(60, 50, &pxBig);
        Fill(pxBig, 0, 0, 60, 50, 0xFF00FF);
        Fill(pxBig, 2, 2, 24, 10, 0x2040C0);
        Fill(pxBig, 30, 4, 6, 14, 0xE0A010);
        PDRect rcDraw2 = {0, 0, 40, 20};
        // The first context is both source and destination: the drawing is read from its 40 x 20
        // corner and the result overwrites all of its 60 x 50 pixels. That is why the drawing and
        // the background were dumped before.
        ASSERT_EQ(1, MaskRotateBitmap(&hBig, &hBack, degrees, &rcDraw2, &rcBack, mask));
        // Our angles turn clockwise on the screen, Pillow's counter-clockwise.
        EXPECT_EQ(0, PythonNumber("rotate " + drawing + " " + background + " " + Dump(pxBig, 60, 50, "big") +
                                  " " + std::to_string(-degrees) + " 255 0 255"));
        DeleteDC(hBig);
        DeleteDC(hBack);
        XFreePixmap(m_dpy, pxBig);
        XFreePixmap(m_dpy, pxBack);
    }
}

// The bad rectangle has its left at 10 and its right at 0, a width of -10. It is tried once as the
// drawing's area and once as the background's, and a missing drawing area is refused the same way.
TEST_F(PDGCEngineTest, MaskRotateRefusesInvertedRectangles)
{
    Pixmap px;
    HDC hdc = MemoryContext(10, 10, &px);
    PDRect good = {0, 0, 10, 10}, bad = {10, 0, 0, 10};
    const PDColor mask = {0, 0, 0};
    EXPECT_EQ(0, MaskRotateBitmap(&hdc, &hdc, 45.0f, &bad, &good, mask));
    EXPECT_EQ(0, MaskRotateBitmap(&hdc, &hdc, 45.0f, &good, &bad, mask));
    EXPECT_EQ(0, MaskRotateBitmap(&hdc, &hdc, 45.0f, nullptr, &good, mask));
    DeleteDC(hdc);
    XFreePixmap(m_dpy, px);
}

TEST_F(PDGCEngineTest, CloneAndCopiesKeepThePixels)
{
    Pixmap px;
    // Neither 33 nor 21 is a multiple of 4, so a copy that loses the last column or row fails the
    // comparison.
    HDC hdc = PatternContext(33, 21, &px, 5);
    const uint32_t hClone = CloneBitmap(&hdc, uint32_t(px));
    ASSERT_NE(0u, hClone);
    EXPECT_EQ(Pixels(px, 0, 0, 33, 21), Pixels(hClone, 0, 0, 33, 21));
    EXPECT_EQ(0u, CloneBitmap(nullptr, uint32_t(px)));
    EXPECT_EQ(0u, CloneBitmap(&hdc, 0));

    // CopyBitmap of an area answers 1; CopyGCBitmap answers 0 although it copies.
    const uint32_t hTarget = CreateGCBitmap(&hdc, 33, 21);
    PDRect rc = {4, 4, 20, 12};
    // The area keeps its coordinates: the 16 x 8 pixels from 4, 4 land at 4, 4 of the target.
    // Afterwards the context must hold its own pixmap again, which the check of the current object
    // confirms.
    EXPECT_EQ(1, CopyBitmap(&hdc, hTarget, nullptr, uint32_t(px), &rc, 0));
    EXPECT_EQ(Pixels(px, 4, 4, 16, 8), Pixels(hTarget, 4, 4, 16, 8));
    EXPECT_EQ(ULONG(px), GetCurrentObject(hdc));
    const uint32_t hSecond = CreateGCBitmap(&hdc, 33, 21);
    PDPoint at = {0, 0};
    PDRect whole = {0, 0, 33, 21};
    EXPECT_EQ(0, CopyGCBitmap(&hdc, hSecond, nullptr, uint32_t(px), &whole, &at));
    EXPECT_EQ(Pixels(px, 0, 0, 33, 21), Pixels(hSecond, 0, 0, 33, 21));

    // CopyGC: a new context and bitmap holding the area; inverted areas are refused.
    uint32_t hNewGC = 0, hNewBmp = 0;
    PDRect area = {5, 3, 25, 13};
    // Unlike CopyBitmap above, this moves the area to the origin: the 20 x 10 pixels at 5, 3 are
    // found at 0, 0 of the new bitmap. That bitmap is not left selected in the new context, so the
    // two are released separately below.
    ASSERT_EQ(1, CopyGC(&hNewGC, &hNewBmp, &hdc, &area));
    EXPECT_EQ(Pixels(px, 5, 3, 20, 10), Pixels(hNewBmp, 0, 0, 20, 10));
    EXPECT_NE(ULONG(hNewBmp), GetCurrentObject(hNewGC));
    uint32_t hNone = 0, hNoBmp = 0;
    PDRect inverted = {25, 3, 5, 13};
    // Both outputs start at 0 and must still be 0 after the refusal, so a caller has nothing to
    // release.
    EXPECT_EQ(0, CopyGC(&hNone, &hNoBmp, &hdc, &inverted));
    EXPECT_EQ(0u, hNone);
    EXPECT_EQ(0u, hNoBmp);

    DeleteGC(&hNewGC);
    for (uint32_t b : {hClone, hTarget, hSecond, hNewBmp})
        DeleteGCObject(b);
    DeleteDC(hdc);
    XFreePixmap(m_dpy, px);
}

TEST_F(PDGCEngineTest, MaskBitmapCopiesThroughTheMaskAndClearsIt)
{
    Pixmap pxSrc, pxDst;
    HDC hSrc = MemoryContext(17, 2, &pxSrc);
    Fill(pxSrc, 0, 0, 17, 2, 0x0000FF);
    // The destination gets no fill: a fresh memory context is expected to be white, which is the
    // colour the kept pixels are compared with.
    HDC hDst = MemoryContext(30, 10, &pxDst);
    // 17 pixels need 4-byte rows; a set bit keeps the destination.
    const uint8_t bits[] = {0xF0, 0x00, 0x80, 0x00, 0x0F, 0xFF, 0x00, 0x00};
    PDRect rc = {3, 4, 20, 6};
    EXPECT_EQ(1, MaskBitmap(&hDst, &hSrc, &rc, 17, 2, bits, 0));
    const uint32_t blue = Pixel(0, 0, 255), white = Pixel(255, 255, 255);
    const std::vector<uint32_t> row0 = Pixels(pxDst, 3, 4, 17, 1), row1 = Pixels(pxDst, 3, 5, 17, 1);
    for (int x = 0; x < 17; ++x) {
        SCOPED_TRACE(x);
        // The leftmost pixel is the highest bit of its byte. Pixel 16 of the first row is bit 7 of
        // byte 2, 0x80, so it is kept together with pixels 0 to 3 from 0xF0. In the second row
        // 0x0F and 0xFF keep pixels 4 to 15.
        const bool keep0 = (bits[x / 8] >> (7 - x % 8)) & 1, keep1 = (bits[4 + x / 8] >> (7 - x % 8)) & 1;
        EXPECT_EQ(keep0 ? white : blue, row0[size_t(x)]);
        EXPECT_EQ(keep1 ? white : blue, row1[size_t(x)]);
    }
    // Without a mask, a rectangle or a size nothing is copied.
    const std::vector<uint32_t> before = Pixels(pxDst, 0, 0, 30, 10);
    EXPECT_EQ(0, MaskBitmap(&hDst, &hSrc, &rc, 17, 2, nullptr, 0));
    EXPECT_EQ(0, MaskBitmap(&hDst, &hSrc, nullptr, 17, 2, bits, 0));
    EXPECT_EQ(0, MaskBitmap(&hDst, &hSrc, &rc, 0, 2, bits, 0));
    EXPECT_EQ(0, MaskBitmap(&hDst, nullptr, &rc, 17, 2, bits, 0));
    EXPECT_EQ(before, Pixels(pxDst, 0, 0, 30, 10));
    // The mask does not stay on the destination's drawing.
    PDColor green = {0, 255, 0};
    // With no rectangle the fill covers the whole bitmap. Had the mask stayed on the context as
    // its clip, some pixels would not turn green.
    SolidFill(&hDst, &green, nullptr);
    for (uint32_t p : Pixels(pxDst, 0, 0, 30, 10))
        ASSERT_EQ(Pixel(0, 255, 0), p);
    DeleteDC(hSrc);
    DeleteDC(hDst);
    XFreePixmap(m_dpy, pxSrc);
    XFreePixmap(m_dpy, pxDst);
}

// The copy through the mask replaces the destination's pixels whatever
// function the last drawing left on its context.
TEST_F(PDGCEngineTest, MaskBitmapCopiesWhateverFunctionTheContextHolds)
{
    // None of these functions yields the source colour by itself. Blue 0x0000FF over 0x804020
    // gives 0x8040DF with xor, 0x8040FF with or and 0x000020 with and; invert ignores the source
    // and gives 0x7FBFDF.
    struct Case {
        const char* name;
        int function;
    } const kCases[] = {{"xor", GXxor}, {"or", GXor}, {"and", GXand}, {"invert", GXinvert}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Pixmap pxSrc, pxDst;
        HDC hSrc = MemoryContext(16, 2, &pxSrc);
        Fill(pxSrc, 0, 0, 16, 2, 0x0000FF);
        HDC hDst = MemoryContext(20, 6, &pxDst);
        Fill(pxDst, 0, 0, 20, 6, 0x804020);
        CGraphicContext* pCtx = DvGetGraphicContext(hDst);
        ASSERT_NE(nullptr, pCtx);
        ASSERT_NE(nullptr, pCtx->m_struXvAsce.gc);
        // The function is set straight on the context's X GC, the state an earlier drawing could
        // leave behind.
        XSetFunction(m_dpy, pCtx->m_struXvAsce.gc, c.function);
        // No bit set: every pixel of the rectangle comes from the source.
        const uint8_t bits[4] = {0, 0, 0, 0};
        PDRect rc = {2, 3, 18, 5};
        EXPECT_EQ(1, MaskBitmap(&hDst, &hSrc, &rc, 16, 2, bits, 0));
        const uint32_t blue = Pixel(0, 0, 255), brown = Pixel(0x80, 0x40, 0x20);
        std::vector<uint32_t> expected(20 * 6, brown);
        // The rectangle covers rows 3 and 4 from column 2, so the blue runs start at index 62 and
        // 82 of the 20-pixel rows. Comparing the whole bitmap also shows that nothing around them
        // was touched.
        for (int y = 3; y < 5; ++y)
            std::fill_n(expected.begin() + y * 20 + 2, 16, blue);
        EXPECT_EQ(expected, Pixels(pxDst, 0, 0, 20, 6));
        DeleteDC(hSrc);
        DeleteDC(hDst);
        XFreePixmap(m_dpy, pxSrc);
        XFreePixmap(m_dpy, pxDst);
    }
}

TEST_F(PDGCEngineTest, FillsSelectionAndTheSkewStubs)
{
    Pixmap px;
    HDC hdc = MemoryContext(20, 20, &px);
    // A rectangle drawn right to left fills from its left with the absolute width.
    PDColor red = {255, 0, 0};
    // The width is |1 - 5| = 4 counted from the left value 5, so columns 5 to 8 turn red, not 1 to
    // 4. Row 6 is read because it lies inside 5 to 9.
    PDRect backwards = {5, 5, 1, 9};
    SolidFill(&hdc, &red, &backwards);
    const std::vector<uint32_t> row = Pixels(px, 0, 6, 20, 1);
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(x >= 5 && x < 9 ? Pixel(255, 0, 0) : Pixel(255, 255, 255), row[size_t(x)]) << x;
    // A missing context or colour must simply be tolerated; these two calls pass by returning.
    SolidFill(nullptr, &red, nullptr);
    SolidFill(&hdc, nullptr, nullptr);

    // Selecting makes the pixmap the output window too; selecting back keeps that rule.
    CGraphicContext* pCtx = DvGetGraphicContext(hdc);
    const uint32_t hOther = CreateGCBitmap(&hdc, 4, 4);
    // Selecting returns the bitmap selected before, so the second call both checks that rule and
    // puts the test's own pixmap back. The other bitmap is thereby free to be deleted at the end.
    EXPECT_EQ(uint32_t(px), SelectGCObject(&hdc, hOther));
    EXPECT_EQ(Window(hOther), pCtx->m_struXvAsce.winOutput);
    EXPECT_EQ(hOther, SelectGCObject(&hdc, uint32_t(px)));
    EXPECT_EQ(Window(px), pCtx->m_struXvAsce.winOutput);

    PDRect r = {0, 0, 1440, 1440};
    EXPECT_EQ(1, PDRectLPtoDP(&hdc, &r));
    EXPECT_EQ(1440, r.right);  // device-pixel contexts keep the numbers
    EXPECT_EQ(0, PDRectLPtoDP(&hdc, nullptr));

    const PDColor none = {0, 0, 0};
    const std::vector<uint32_t> before = Pixels(px, 0, 0, 20, 20);
    // The two stubs draw nothing but answer differently: the skew reports 0, the 16-bit rotation
    // reports 1. A caller cannot take that 1 as a sign of changed pixels.
    EXPECT_EQ(0, SkewBitmapX(&hdc, &hdc, &r, &r, 0.5f, none));
    EXPECT_EQ(1, MaskRotateBitmap16(&hdc, &hdc, 30.0f, &r, &r, none));
    EXPECT_EQ(before, Pixels(px, 0, 0, 20, 20));
    EXPECT_EQ(0, GetDeviceBitsPixel());
    DeleteGCObject(hOther);
    DeleteDC(hdc);
    XFreePixmap(m_dpy, px);
}

}  // namespace
