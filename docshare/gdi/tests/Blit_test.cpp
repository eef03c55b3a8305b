// BitBlt between contexts (clipping, view origin, the RGB frame output, the
// raster operations it runs or skips), every ternary operation of XBlt
// against a numpy truth-table model, and the DIB transfers of contexts.
#include "docshare/gdi/tests/GdiX11Fixture.h"

#include "docshare/gdi/x11/Blit.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/gdi/x11/XFrameOutput.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <random>

namespace {

class Blit : public GdiX11Fixture24 {
protected:
    // A pixmap of distinct pixels: red = x, green = y, blue = seed.
    Pixmap Gradient(int w, int h, uint8_t seed)
    {
        const Pixmap px = XCreatePixmap(m_dpy, m_win, unsigned(w), unsigned(h), 24);
        XImage* img = NewXImage(m_dpy, w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                XPutPixel(img, x, y, Pixel(uint8_t(x), uint8_t(y), seed));
        GC gc = XCreateGC(m_dpy, px, 0, nullptr);
        XPutImage(m_dpy, px, gc, img, 0, 0, 0, 0, unsigned(w), unsigned(h));
        XFreeGC(m_dpy, gc);
        XDestroyImage(img);
        return px;
    }

    std::vector<uint32_t> Area(Drawable d, int x, int y, int w, int h) { return Pixels(d, x, y, w, h); }
};

TEST_F(Blit, SourceCopyToTheWindowWithTheViewOrigin)
{
    m_drawApp.m_nOrgX = 100;
    m_drawApp.m_nOrgY = 50;
    ASSERT_EQ(PDGetCurrentXWindowRefCoordinate(&m_drawApp).x, 100);
    ASSERT_EQ(PDGetCurrentXWindowRefCoordinate(&m_drawApp).y, 50);

    Pixmap px = 0;
    const HDC mem = MemoryContext(200, 150, &px);
    const Pixmap grad = Gradient(200, 150, 7);
    GC gc = XCreateGC(m_dpy, px, 0, nullptr);
    XCopyArea(m_dpy, grad, px, gc, 0, 0, 200, 150, 0, 0);
    XFreeGC(m_dpy, gc);
    Fill(m_win, 0, 0, kWindowWidth, kWindowHeight, 0xFFFFFF);

    CGraphicContext windowGC;
    const HDC win = WindowContext(windowGC);
    COutputRGB output(kWindowWidth, kWindowHeight, 32);
    g_outputRGB = &output;
    g_winID = uint32_t(m_win);

    EXPECT_EQ(BitBlt(win, 150, 100, 40, 30, mem, 5, 7, SRCCOPY, 0), 1);
    const std::vector<uint32_t> got = Area(m_win, 50, 50, 40, 30);
    EXPECT_EQ(got, Area(px, 5, 7, 40, 30)) << "lands at (x - 100, y - 50)";
    EXPECT_EQ(Area(m_win, 49, 50, 1, 1)[0], Pixel(255, 255, 255));
    // The frame buffer holds the same pixels at the same place.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            uint32_t v;
            std::memcpy(&v, output.m_pRGBBuffer + size_t(50 + y) * output.m_nStride + size_t(50 + x) * 4, 4);
            ASSERT_EQ(v & 0xFFFFFF, got[size_t(y) * 40 + x] & 0xFFFFFF) << x << "," << y;
        }
    EXPECT_EQ(output.m_pRGBBuffer[size_t(49) * output.m_nStride + 50 * 4], 0xFF) << "outside stays white";

    // A window context given no application takes the module application's
    // view origin.
    windowGC.m_pDrawApp = nullptr;
    Fill(m_win, 0, 0, kWindowWidth, kWindowHeight, 0xFFFFFF);
    PDGlobal::SetApp(&m_drawApp);
    EXPECT_EQ(BitBlt(win, 150, 100, 40, 30, mem, 5, 7, SRCCOPY, 0), 1);
    PDGlobal::SetApp(nullptr);
    EXPECT_EQ(Area(m_win, 50, 50, 40, 30), Area(px, 5, 7, 40, 30)) << "the module's origin";

    g_outputRGB = nullptr;
    g_winID = 0;
    ReleaseWindowContext(win, windowGC);
    DeleteDC(mem);
    XFreePixmap(m_dpy, px);
    XFreePixmap(m_dpy, grad);
}

TEST_F(Blit, ClippingAndRasterOperations)
{
    Pixmap srcPx = 0, dstPx = 0;
    const HDC src = MemoryContext(64, 64, &srcPx);
    const HDC dst = MemoryContext(64, 64, &dstPx);
    const Pixmap grad = Gradient(64, 64, 0x5A);
    GC gc = XCreateGC(m_dpy, srcPx, 0, nullptr);
    XCopyArea(m_dpy, grad, srcPx, gc, 0, 0, 64, 64, 0, 0);

    // x = -5 copies a w - 5 wide area from xSrc + 5 to x = 0.
    Fill(dstPx, 0, 0, 64, 64, 0xFFFFFF);
    BitBlt(dst, -5, 0, 20, 10, src, 10, 0, SRCCOPY, 0);
    EXPECT_EQ(Area(dstPx, 0, 0, 15, 10), Area(srcPx, 15, 0, 15, 10));
    EXPECT_EQ(Area(dstPx, 15, 0, 1, 1)[0], Pixel(255, 255, 255));

    // The five codes that draw nothing.
    const std::vector<uint32_t> before = Area(dstPx, 0, 0, 64, 64);
    for (DWORD rop : {0x5A0049u, 0x000042u, 0x550009u, 0xF00021u, 0xFF0062u}) {
        EXPECT_EQ(BitBlt(dst, 0, 0, 30, 30, src, 0, 0, rop, 0), 1);
        EXPECT_EQ(Area(dstPx, 0, 0, 64, 64), before) << std::hex << rop;
    }

    // Areas clipped to nothing, and handles without a context, draw nothing.
    struct Empty {
        int x, w, xSrc, h;
    } const kEmpty[] = {{-30, 20, 0, 10}, {0, 20, -25, 10}, {0, 20, 0, 0}, {0, -4, 0, 10}};
    for (const Empty& e : kEmpty)
        for (DWORD rop : {DWORD(SRCCOPY), DWORD(SRCAND)}) {
            EXPECT_EQ(BitBlt(dst, e.x, 0, e.w, e.h, src, e.xSrc, 0, rop, 0), 1);
            EXPECT_EQ(Area(dstPx, 0, 0, 64, 64), before) << e.x << "," << e.w << "," << e.xSrc << "," << e.h;
        }
    EXPECT_EQ(BitBlt(dst, 0, 0, 10, 10, HDC(0x40FFFFFF), 0, 0, SRCCOPY, 0), 1);
    EXPECT_EQ(BitBlt(HDC(0), 0, 0, 10, 10, src, 0, 0, SRCCOPY, 0), 1);
    EXPECT_EQ(Area(dstPx, 0, 0, 64, 64), before);
    // A source context without a GC gives no source pixels to an operation
    // that reads them.
    CGraphicContext noGC;
    noGC.m_struXvAsce = DvGetGraphicContext(src)->m_struXvAsce;
    noGC.m_struXvAsce.gc = nullptr;
    const HDC hNoGC = DvAttachGraphicContext(&noGC);
    EXPECT_EQ(BitBlt(dst, 0, 0, 8, 8, hNoGC, 0, 0, SRCAND, 0), 1);
    DvDetachGraphicContext(hNoGC);

    // AND of source and destination.
    Fill(dstPx, 0, 0, 64, 64, 0x0F0F0F);
    BitBlt(dst, 4, 4, 16, 16, src, 8, 8, SRCAND, 0);
    const std::vector<uint32_t> s = Area(srcPx, 8, 8, 16, 16), d = Area(dstPx, 4, 4, 16, 16);
    for (size_t i = 0; i < s.size(); ++i)
        ASSERT_EQ(d[i] & 0xFFFFFF, s[i] & 0x0F0F0F) << i;

    // An empty row whose code uses the source copies the source.
    Fill(dstPx, 0, 0, 64, 64, 0x000000);
    ASSERT_EQ(g_RopTable[0x46].nRops, 0);
    BitBlt(dst, 0, 0, 16, 16, src, 1, 2, 0x460000, 0);
    EXPECT_EQ(Area(dstPx, 0, 0, 16, 16), Area(srcPx, 1, 2, 16, 16));

    XFreeGC(m_dpy, gc);
    DeleteDC(src);
    DeleteDC(dst);
    XFreePixmap(m_dpy, srcPx);
    XFreePixmap(m_dpy, dstPx);
    XFreePixmap(m_dpy, grad);
}

TEST_F(Blit, EveryPresentRowAgainstTheTruthTable)
{
    constexpr int N = 8;
    std::mt19937 rng(11);
    const Pixmap d = XCreatePixmap(m_dpy, m_win, N, N, 24);
    const Pixmap t = XCreatePixmap(m_dpy, m_win, N, N, 24);
    GC gc = XCreateGC(m_dpy, d, 0, nullptr);
    XImage* initial = NewXImage(m_dpy, N, N);
    std::vector<uint32_t> d0;
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            d0.push_back(rng() & 0xFFFFFF);
            XPutPixel(initial, x, y, d0.back());
        }
    const int stride = (N * 24 + 31) / 32 * 4;
    std::vector<uint8_t> dib(size_t(stride) * N);
    for (uint8_t& b : dib)
        b = uint8_t(rng());
    tagTSBrush brush;
    std::memset(&brush, 0, sizeof(brush));
    brush.style = 3;
    for (uint8_t& b : brush.pattern)
        b = uint8_t(rng());
    const tagTSColor fg = {0x12, 0xA4, 0x5C}, bg = {0xE1, 0x33, 0x9F};

    const std::string path = "/tmp/gdi-rop-" + std::to_string(getpid()) + ".bin";
    std::ofstream out(path, std::ios::binary);
    auto put32 = [&](uint32_t v) {
        const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        out.write(reinterpret_cast<const char*>(b), 4);
    };
    out.write(reinterpret_cast<const char*>(brush.pattern), 8);
    put32(Pixel(fg.c1, fg.c2, fg.c3));
    put32(Pixel(bg.c1, bg.c2, bg.c3));
    out.write(reinterpret_cast<const char*>(dib.data()), std::streamsize(dib.size()));
    for (uint32_t v : d0)
        put32(v);
    int present = 0;
    for (int r = 0; r < 256; ++r)
        present += g_RopTable[r].nRops > 0;
    EXPECT_EQ(present, 93);
    put32(uint32_t(present));
    for (int r = 0; r < 256; ++r) {
        XPutImage(m_dpy, d, gc, initial, 0, 0, 0, 0, N, N);
        XSetFunction(m_dpy, gc, GXcopy);
        EXPECT_EQ(XBlt(m_dpy, gc, d, t, &stru_XvAsce.palDefault, 0, 0, N, N, uint8_t(r), 0, 0, bg, fg, &brush, 8, 8,
                       1, nullptr, N, N, 24, nullptr, dib.data()),
                  0);
        XSetFillStyle(m_dpy, gc, FillSolid);
        XSetFunction(m_dpy, gc, GXcopy);
        const std::vector<uint32_t> after = Pixels(d, 0, 0, N, N);
        if (g_RopTable[r].nRops == 0) {
            std::vector<uint32_t> masked;
            for (uint32_t v : after)
                masked.push_back(v & 0xFFFFFF);
            EXPECT_EQ(masked, d0) << "an empty row draws nothing: " << r;
            continue;
        }
        put32(uint32_t(r));
        for (uint32_t v : after)
            put32(v);
    }
    out.close();
    std::string report;
    EXPECT_EQ(RunPython("rop_model.py", path, &report), 0) << report;
    unlink(path.c_str());
    XDestroyImage(initial);
    XFreeGC(m_dpy, gc);
    XFreePixmap(m_dpy, d);
    XFreePixmap(m_dpy, t);
}

TEST_F(Blit, DibTransfers)
{
    Pixmap px = 0;
    const HDC hdc = MemoryContext(33, 10, &px);
    BITMAPINFO bmi;
    std::memset(&bmi, 0, sizeof(bmi));
    EXPECT_EQ(GetDIBits(hdc, HBITMAP(px), 0, 0, nullptr, &bmi, 0), 10);
    EXPECT_EQ(bmi.bmiHeader.biWidth, 33);
    EXPECT_EQ(bmi.bmiHeader.biBitCount, 24);
    EXPECT_EQ(bmi.bmiHeader.biSizeImage, 1000u);

    // A 24-bit DIB drawn and read back, then stretched to twice its size.
    const int stride = 100;
    std::vector<uint8_t> dib(size_t(stride) * 10);
    for (size_t i = 0; i < dib.size(); ++i)
        dib[i] = uint8_t(i * 7);
    BITMAPINFO info;
    std::memset(&info, 0, sizeof(info));
    info.bmiHeader.biWidth = 33;
    info.bmiHeader.biHeight = 10;
    info.bmiHeader.biBitCount = 24;
    EXPECT_EQ(SetDIBitsToDevice(hdc, 0, 0, 33, 10, 0, 0, 0, 10, dib.data(), &info, 0), 1);
    std::vector<uint8_t> back(1000, 0);
    EXPECT_EQ(GetDIBits(hdc, HBITMAP(px), 0, 10, back.data(), &bmi, 0), 10);
    for (int y = 0; y < 10; ++y)
        EXPECT_TRUE(std::equal(dib.begin() + y * stride, dib.begin() + y * stride + 99, back.begin() + y * stride))
            << y;
    EXPECT_EQ(StretchDIBits(hdc, 0, 0, 8, 4, 0, 0, 40, 10, dib.data(), &info, 0, SRCCOPY), 0)
        << "a source beyond the DIB is refused";
    EXPECT_EQ(StretchDIBits(hdc, 0, 0, 0, 4, 0, 0, 33, 10, dib.data(), &info, 0, SRCCOPY), 0)
        << "scaling below a pixel is refused";
    // A part of the DIB at its own size is read with the DIB's own rows.
    const std::vector<uint32_t> part = Pixels(px, 3, 1, 4, 2);
    EXPECT_EQ(StretchDIBits(hdc, 20, 5, 4, 2, 3, 1, 4, 2, dib.data(), &info, 0, SRCCOPY), 1);
    EXPECT_EQ(Pixels(px, 20, 5, 4, 2), part);
    SetDIBitsToDevice(hdc, 0, 0, 33, 10, 0, 0, 0, 10, dib.data(), &info, 0);

    // Reading back: a header larger than the pixmap is refused; a larger
    // image size than the picture has copies the picture alone.
    struct ReadBack {
        int32_t width;
        DWORD sizeImage;
        int result;
        size_t copied;
    } const kReads[] = {{40, 1400, 0, 0}, {33, 1400, 10, 1000}, {33, 600, 10, 600}};
    for (const ReadBack& r : kReads) {
        BITMAPINFO h = bmi;
        h.bmiHeader.biWidth = r.width;
        h.bmiHeader.biSizeImage = r.sizeImage;
        std::vector<uint8_t> got(1400, 0xEE);
        EXPECT_EQ(GetDIBits(hdc, HBITMAP(px), 0, 10, got.data(), &h, 0), r.result) << r.width << "," << r.sizeImage;
        const size_t untouched = size_t(std::count(got.begin() + std::ptrdiff_t(r.copied), got.end(), 0xEE));
        EXPECT_EQ(untouched, got.size() - r.copied) << r.width << "," << r.sizeImage;
    }

    // A 4-bit DIB takes a 16-entry colour table from the header.
    std::vector<uint8_t> info4(sizeof(BITMAPINFOHEADER) + 16 * sizeof(RGBQUAD), 0);
    BITMAPINFO* pInfo4 = reinterpret_cast<BITMAPINFO*>(info4.data());
    pInfo4->bmiHeader.biWidth = 2;
    pInfo4->bmiHeader.biHeight = 1;
    pInfo4->bmiHeader.biBitCount = 4;
    pInfo4->bmiColors[15] = {0x30, 0x20, 0x10, 0};
    const uint8_t nib[4] = {0xF0, 0, 0, 0};
    EXPECT_EQ(StretchDIBits(hdc, 5, 5, 2, 1, 0, 0, 2, 1, nib, pInfo4, 0, 0x460000), 1);
    EXPECT_EQ(Pixels(px, 5, 5, 1, 1)[0] & 0xFFFFFF, 0x102030u);
    // A window context, which has no output pixmap, draws on its window.
    ASSERT_EQ(stru_XvAsce.pxOutput, 0u);
    CGraphicContext windowGC;
    const HDC win = WindowContext(windowGC);
    Fill(m_win, 0, 0, 8, 8, 0xFFFFFF);
    EXPECT_EQ(StretchDIBits(win, 3, 4, 2, 1, 0, 0, 2, 1, nib, pInfo4, 0, SRCCOPY), 1);
    EXPECT_EQ(Pixels(m_win, 3, 4, 1, 1)[0] & 0xFFFFFF, 0x102030u);
    // On the module's output window the DIB reaches its frame buffer too,
    // drawn over the buffer's picture (the window need not be shown, as
    // while converting), the context's clip kept in window coordinates:
    // of the two pixels only the first, inside the clip, arrives.
    COutputRGB frame(kWindowWidth, kWindowHeight, 32);
    g_outputRGB = &frame;
    g_winID = uint32_t(m_win);
    XRectangle clipRect = {3, 4, 1, 1};
    XSetClipRectangles(m_dpy, windowGC.m_struXvAsce.gc, 0, 0, &clipRect, 1, Unsorted);
    EXPECT_EQ(StretchDIBits(win, 3, 4, 2, 1, 0, 0, 2, 1, nib, pInfo4, 0, SRCCOPY), 1);
    auto framePixel = [&](int x, int y) {
        uint32_t v;
        std::memcpy(&v, frame.m_pRGBBuffer + size_t(y) * size_t(frame.m_nStride) + size_t(x) * 4, 4);
        return v & 0xFFFFFF;
    };
    EXPECT_EQ(framePixel(3, 4), 0x102030u);
    EXPECT_EQ(framePixel(4, 4), 0xFFFFFFu) << "outside the clip";
    g_winID = 0;
    g_outputRGB = nullptr;
    XSetClipMask(m_dpy, windowGC.m_struXvAsce.gc, None);
    ReleaseWindowContext(win, windowGC);

    const HBITMAP compatible = CreateCompatibleBitmap(hdc, 4, 4);
    ASSERT_NE(compatible, 0u);
    EXPECT_EQ(Pixels(compatible, 3, 3, 1, 1)[0] & 0xFFFFFF, 0xFFFFFFu);
    DeleteObject(compatible);
    for (const int wh : {0, -3}) {
        EXPECT_EQ(CreateCompatibleBitmap(hdc, wh, 4), 0u) << wh;
        EXPECT_EQ(CreateCompatibleBitmap(hdc, 4, wh), 0u) << wh;
    }

    // XBlt draws nothing for a size without pixels.
    const std::vector<uint32_t> before = Pixels(px, 0, 0, 33, 10);
    const tagTSColor black = {0, 0, 0}, white = {255, 255, 255};
    tagTSBrush solid;
    std::memset(&solid, 0, sizeof(solid));
    GC gc = XCreateGC(m_dpy, px, 0, nullptr);
    for (const short wh : {short(0), short(-2)})
        for (const uint8_t rop : {uint8_t(0xCC), uint8_t(0xF0)}) {
            EXPECT_EQ(XBlt(m_dpy, gc, px, 0, &stru_XvAsce.palDefault, 0, 0, wh, 4, rop, 0, 0, black, white, &solid, 8,
                           8, 1, nullptr, 33, 10, 24, nullptr, dib.data()),
                      0);
            EXPECT_EQ(XBlt(m_dpy, gc, px, 0, &stru_XvAsce.palDefault, 0, 0, 4, wh, rop, 0, 0, black, white, &solid, 8,
                           8, 1, nullptr, 33, 10, 24, nullptr, dib.data()),
                      0);
        }

    // The operands are set up in the order the steps first need them; the
    // first that cannot be is the failure told. Both fail here: a brush of
    // no known style, a source of no known depth.
    static std::vector<XBaseDrawFailure> s_told;
    tagXBaseModule module = {};
    module.pfnDrawFailed = [](XBaseDrawFailure what, int64_t, int64_t, const void*) { s_told.push_back(what); };
    tagXvPalette pal = stru_XvAsce.palDefault;
    pal.pModule = &module;
    tagTSBrush odd = solid;
    odd.style = 9;
    struct Order {
        uint8_t rop;
        XBaseDrawFailure told;
    } const kOrders[] = {{0x03, kXBaseBltSource} /* S, then P */, {0x12, kXBaseBltBrush} /* P, then S */};
    for (const Order& o : kOrders) {
        s_told.clear();
        EXPECT_EQ(XBlt(m_dpy, gc, px, 0, &pal, 0, 0, 4, 4, o.rop, 0, 0, black, white, &odd, 8, 8, 1, nullptr, 33,
                       10, 7, nullptr, dib.data()),
                  0);
        EXPECT_EQ(std::count(s_told.begin(), s_told.end(), o.told), 1) << int(o.rop);
        EXPECT_EQ(std::count(s_told.begin(), s_told.end(),
                             o.told == kXBaseBltSource ? kXBaseBltBrush : kXBaseBltSource),
                  0)
            << int(o.rop) << ": the call ends at the first failure";
    }
    XFreeGC(m_dpy, gc);
    EXPECT_EQ(Pixels(px, 0, 0, 33, 10), before);
    DeleteDC(hdc);
    XFreePixmap(m_dpy, px);
}

}  // namespace
