// A shape of 200 vector records (ellipses, rectangles and lines with solid
// pens and brushes) and a 1024 x 768 texture fill, each drawn through the
// renderer and, beside it, with the same library calls made directly on the
// distribution's libgdiplus (the texture's pair in one benchmark, with the
// ratio, in this process's processor time: the X server's own work, the
// same both ways, is not counted); on a private Xvfb of depth 24, each
// iteration ending with an X round trip. By hand:
// --benchmark_repetitions=100 gives the 100 draws.
#include <benchmark/benchmark.h>

#include "docshare/common/bench/PDBenchPair.h"
#include "docshare/common/image/PDImageEngine.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/format/data/PDBitmapMatrix.h"
#include "docshare/format/data/PDBrush.h"
#include "docshare/format/data/PDPen.h"
#include "docshare/format/data/PDVector.h"
#include "docshare/gdi/gdiplus/PDDrawing.h"
#include "docshare/gdi/gdiplus/PDGdipLib.h"
#include "docshare/gdi/gdiplus/PDRendering.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "testing/MvxX11TestSupport.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kW = 1024, kH = 768;

struct Page {
    Page()
    {
        if (!server.Start(24, 1280, 1024, 96) || !(dpy = XOpenDisplay(server.Display().c_str())))
            std::abort();
        win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, kW, kH, 0, 0, 0);
        XvInitialize(dpy, win);
        pixmap = XCreatePixmap(dpy, win, kW, kH, 24);
        hdc = CreateCompatibleDC(0, nullptr);
        SelectObject(hdc, ULONG(pixmap));
        lib.reset(new PDGdipLib());
        if (!lib->GetHandle() || !InitZipEngine())
            std::abort();
        for (int i = 0; i < 200; ++i) {
            const int32_t x = (i % 20) * 750, y = (i / 20) * 1100;
            std::unique_ptr<CPDVector> v(new CPDVector());
            if (i % 3 == 2) {
                CPDLine* l = new CPDLine();
                l->SetLine(tagPDLine{{{x, y}, {x + 700, y + 1000}}});
                v->SetLine(l);
            } else {
                CPDRect* r = i % 3 ? new CPDRect() : new CPDEllipse();
                r->SetRect(tagPDRect{x, y, x + 700, y + 1000});
                if (i % 3)
                    v->SetRect(r);
                else
                    v->SetEllipse(static_cast<CPDEllipse*>(r));
            }
            vectors.push_back(std::move(v));
        }
        pen.SetColor(tagPDColorAlpha{0, 0, 255, 255});
        pen.SetWidth(30);
        pen.SetMeterLimit(1000);
        brush.SetColor(tagPDColorAlpha{255, 0, 0, 200});
        // The texture: 1024 x 768 ARGB rows, gzip-coded as a memory bitmap.
        texels.resize(size_t(kW) * kH);
        for (size_t i = 0; i < texels.size(); ++i)
            texels[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
        DWORD zipped = 0;
        uint8_t* z = ZipCompress(reinterpret_cast<uint8_t*>(texels.data()), DWORD(texels.size() * 4), &zipped);
        if (!z)
            std::abort();
        bitmap.SetIsMemoryBitmap(true);
        bitmap.SetSize(tagPDSize{kW, kH});
        bitmap.SetPixelFormat(8);
        bitmap.SetStride(kW * 4);
        bitmap.SetBits(zipped, z);
        free(z);
    }
    ~Page()
    {
        lib.reset();
        DeleteDC(hdc);
        XFreePixmap(dpy, pixmap);
        XvUnInitialize(&stru_XvAsce);
        XCloseDisplay(dpy);
    }
    mvxtest::XvfbServer server;
    Display* dpy = nullptr;
    Window win = 0;
    Pixmap pixmap = 0;
    HDC hdc = 0;
    std::unique_ptr<PDGdipLib> lib;
    std::vector<std::unique_ptr<CPDVector>> vectors;
    CPDPen2 pen;
    CPDBrush2 brush;
    std::vector<uint32_t> texels;
    CPDBitmap2 bitmap;
};

Page& ThePage()
{
    static Page page;
    return page;
}

void BM_ShapeThroughRenderer(benchmark::State& state)
{
    Page& p = ThePage();
    for (auto _ : state) {
        CPDRendering r(&p.hdc, nullptr);
        for (const auto& v : p.vectors)
            benchmark::DoNotOptimize(r.DrawVector(v.get(), &p.pen, &p.brush, nullptr, nullptr));
        XSync(p.dpy, False);
    }
}
BENCHMARK(BM_ShapeThroughRenderer)->Unit(benchmark::kMillisecond);

// The renderer's library calls per record, made directly: a pen and a brush
// made and deleted for each record, fill then outline.
void BM_ShapeDirect(benchmark::State& state)
{
    Page& p = ThePage();
    for (auto _ : state) {
        GpGraphics* g = nullptr;
        gfGdipCreateFromXDrawable(p.pixmap, p.dpy, &g);
        PDGDIP_FN(GdipSetSmoothingMode)(g, SmoothingModeHighQuality);
        PDGDIP_FN(GdipSetPixelOffsetMode)(g, PixelOffsetModeHighQuality);
        const GpMatrix base{1.0 / 15, 0, 0, 1.0 / 15, 0, 0};
        PDGDIP_FN(GdipSetWorldTransform)(g, &base);
        for (int i = 0; i < 200; ++i) {
            const int x = (i % 20) * 750, y = (i / 20) * 1100;
            GpPen* pen = nullptr;
            GpBrush* brush = nullptr;
            PDGDIP_FN(GdipCreatePen1)(0xFF0000FF, 1.0f, UnitWorld, &pen);
            PDGDIP_FN(GdipSetPenWidth)(pen, 30.0f);
            PDGDIP_FN(GdipSetPenMiterLimit)(pen, 10.0f);
            if (i % 3 == 2) {
                PDGDIP_FN(GdipDrawLineI)(g, pen, x, y, x + 700, y + 1000);
            } else {
                PDGDIP_FN(GdipCreateSolidFill)(0xC8FF0000, &brush);
                if (i % 3) {
                    PDGDIP_FN(GdipFillRectangleI)(g, brush, x, y, 700, 1000);
                    PDGDIP_FN(GdipDrawRectangleI)(g, pen, x, y, 700, 1000);
                } else {
                    PDGDIP_FN(GdipFillEllipseI)(g, brush, x, y, 700, 1000);
                    PDGDIP_FN(GdipDrawEllipseI)(g, pen, x, y, 700, 1000);
                }
                PDGDIP_FN(GdipDeleteBrush)(brush);
            }
            PDGDIP_FN(GdipDeletePen)(pen);
        }
        PDGDIP_FN(GdipDeleteGraphics)(g);
        XSync(p.dpy, False);
    }
}
BENCHMARK(BM_ShapeDirect)->Unit(benchmark::kMillisecond);

// A page-sized rectangle filled with the texture of the memory bitmap
// through the renderer (which inflates the bitmap for each request), and
// beside it in each iteration the same library calls made directly from
// the bitmap's rows, under the renderer's modes and its mapping of twips to
// this display's pixels: "ratio" is the renderer over the direct fill.
void BM_Texture(benchmark::State& state)
{
    Page& p = ThePage();
    float fh = 1, fv = 1;
    {
        CPDRendering r(&p.hdc, nullptr);
        fh = r.m_pDrawing->m_fhFactor;
        fv = r.m_pDrawing->m_fvFactor;
    }
    PDBenchRunPair(
        state, 0,
        [&] {
            CPDRendering r(&p.hdc, nullptr);
            uint8_t* pixels = nullptr;
            std::unique_ptr<PDGdipImage> image(r.m_pDrawing->CreateGdipImage(&p.bitmap, &pixels));
            PDGdipTextureBrush brush(image.get(), WrapModeTile);
            const GpMatrix scale{15, 0, 0, 15, 0, 0};
            brush.SetTransform(&scale);
            benchmark::DoNotOptimize(r.m_pDrawing->m_oGraphics.FillRectangle(&brush, 0, 0, kW * 15, kH * 15));
            image.reset();
            PDFreeMem(pixels);
            XSync(p.dpy, False);
        },
        [&] {
            GpGraphics* g = nullptr;
            gfGdipCreateFromXDrawable(p.pixmap, p.dpy, &g);
            PDGDIP_FN(GdipSetPixelOffsetMode)(g, PixelOffsetModeHighQuality);
            PDGDIP_FN(GdipSetSmoothingMode)(g, SmoothingModeHighQuality);
            PDGDIP_FN(GdipSetInterpolationMode)(g, InterpolationModeHighQuality);
            PDGDIP_FN(GdipSetCompositingQuality)(g, CompositingQualityHighQuality);
            const GpMatrix base{fh, 0, 0, fv, 0, 0};
            PDGDIP_FN(GdipSetWorldTransform)(g, &base);
            GpImage* image = nullptr;
            PDGDIP_FN(GdipCreateBitmapFromScan0)(kW, kH, kW * 4, Format32bppArgb,
                                                 reinterpret_cast<uint8_t*>(p.texels.data()), &image);
            GpBrush* brush = nullptr;
            PDGDIP_FN(GdipCreateTexture)(image, WrapModeTile, &brush);
            const GpMatrix scale{15, 0, 0, 15, 0, 0};
            PDGDIP_FN(GdipSetTextureTransform)(brush, &scale);
            PDGDIP_FN(GdipFillRectangleI)(g, brush, 0, 0, kW * 15, kH * 15);
            PDGDIP_FN(GdipDeleteBrush)(brush);
            PDGDIP_FN(GdipDisposeImage)(image);
            PDGDIP_FN(GdipDeleteGraphics)(g);
            XSync(p.dpy, False);
        });
}
BENCHMARK(BM_Texture)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
