// 2000 glyphs (40 runs of 50 characters, 24 pixels) through the font space's
// standard text output onto a memory context's pixmap, warm, beside a bare
// FreeType loop that renders the same glyphs and blends them into the same
// pixmap (each run's band read back and written once), in one run on a
// private Xvfb.
#include <benchmark/benchmark.h>

#include "docshare/common/pdcommon/PDGlobal.h"
#include "docshare/format/fonts/FFSpace.h"
#include "docshare/format/fonts/tests/PfrTestSeed.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/tests/PDAppDouble.h"
#include "testing/MvxX11TestSupport.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <X11/Xlib.h>

#include <cstdlib>
#include <cwchar>
#include <vector>

namespace {

// The last run's baseline is at 30 + 39 * 26 = 1044, and its band in the bare loop ends at 1052,
// so all the drawing fits in the 1100 rows of the pixmap.
constexpr int kW = 1400, kH = 1100, kRuns = 40, kChars = 50, kPx = 24;

struct Scene {
    Scene()
    {
        // A failed setup aborts, as there would be nothing to measure. The display is opened only
        // once the server has started.
        if (!server.Start(24, kW, kH, 96) || !(dpy = XOpenDisplay(server.Display().c_str())))
            std::abort();
        win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, kW, kH, 0, 0, 0);
        XMapWindow(dpy, win);
        XvInitialize(dpy, win);
        app.m_pActiveDoc = &doc;
        doc.SetApp(&app);
        // The font space is given a pointer into this buffer and FreeType reads the face from it
        // in place, so it must not be resized or freed while either is in use.
        pfr = PfrLoadSeed("sans_upper");
        FFDELIVERYSPECS specs;
        specs.mem.pMem = pfr.data();
        specs.mem.nSize = static_cast<uint32_t>(pfr.size());
        space = doc.GetFFSpace();
        if (pfr.empty() || !space || !space->FFAddFont(2, specs))
            std::abort();
        hdc = CreateCompatibleDC(0, &app);
        pixmap = XCreatePixmap(dpy, win, kW, kH, static_cast<unsigned>(stru_XvAsce.visualDepth));
        SelectObject(hdc, static_cast<ULONG>(pixmap));
        tagXvAsce& xv = DvGetGraphicContext(hdc)->m_struXvAsce;
        xv.text_align = 24;  // left, baseline
        // The bare loop writes the same colour as the literals 20, 20 and 120, so both places must
        // change together.
        xv.text_color = {20, 20, 120};
        xv.text_bkmode = 1;
        space->FFSetDC(hdc);
        space->SetYAxisDirection(-1);
        space->FFSetAspectRatio(1.0);
        desc = {};
        desc.height = kPx;
        desc.weight = 400;
        std::wcscpy(desc.faceName, L"Sans");
        desc.fXFactor = desc.fYFactor = 1.0;
        if (space->FFSelectFont(&desc) != 0)
            std::abort();
        // Steps of 7 share no factor with 26, so a run passes through all the letters before one
        // repeats. Run 0 starts A, H, O, V, C, and each later run is shifted by one letter.
        for (int r = 0; r < kRuns; ++r)
            for (int i = 0; i < kChars; ++i)
                text[r][i] = static_cast<wchar_t>('A' + (r + i * 7) % 26);
        FT_Init_FreeType(&lib);
        FT_New_Memory_Face(lib, pfr.data(), static_cast<FT_Long>(pfr.size()), 0, &face);
        // Sizes are in 64ths of a point, and at 72 dpi a point is a pixel, so this gives the same
        // 24 pixels as desc.height.
        FT_Set_Char_Size(face, kPx * 64, kPx * 64, 72, 72);
    }
    ~Scene()
    {
        // The face goes before its library, and the font bytes outlive both because members are
        // destroyed after this body. The display is closed last, since the calls before it still
        // need it.
        FT_Done_Face(face);
        FT_Done_FreeType(lib);
        DeleteDC(hdc);
        XFreePixmap(dpy, pixmap);
        XvUnInitialize(&stru_XvAsce);
        XCloseDisplay(dpy);
    }
    // Declared first and so destroyed last, which keeps the server running until the other members
    // are gone.
    mvxtest::XvfbServer server;
    Display* dpy = nullptr;
    Window win = 0;
    CPDDocument doc;
    PDAppDouble app;
    std::vector<uint8_t> pfr;
    CFFSpace* space = nullptr;
    HDC hdc = 0;
    Pixmap pixmap = 0;
    FFFontDesc_t desc;
    // The runs have no terminating zero, so the length must be passed along with them.
    wchar_t text[kRuns][kChars];
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
};

// Built on the first call and shared by both benchmarks. Each calls it before its loop, so the
// setup is not timed.
Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void BM_FontSpaceTextOut(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state) {
        for (int r = 0; r < kRuns; ++r)
            s.space->FFTextOut(10, 30 + r * 26, s.text[r], kChars, nullptr, nullptr, &s.desc, {0, 0}, 0);
        // Waits until the server has carried out the queued requests, so that their cost falls
        // inside the timed iteration.
        XSync(s.dpy, False);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRuns * kChars);
}
BENCHMARK(BM_FontSpaceTextOut)->Unit(benchmark::kMillisecond);

void BM_BareFreeTypeLoop(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state) {
        for (int r = 0; r < kRuns; ++r) {
            // The run's band, read back and written once, as the output does.
            const int top = 30 + r * 26 - kPx, bandH = kPx + 8;
            XImage* img = XGetImage(s.dpy, s.pixmap, 0, top, kW, bandH, AllPlanes, ZPixmap);
            int pen = 10 * 64;
            // The baseline's row within the band: for run 0 the band starts at 6, and 6 + 24 is
            // the y of 30 that FFTextOut is given.
            const int base = kPx;
            for (int i = 0; i < kChars; ++i) {
                // A glyph that fails to load is skipped and does not move the pen.
                if (FT_Load_Char(s.face, s.text[r][i], FT_LOAD_RENDER))
                    continue;
                const FT_GlyphSlot g = s.face->glyph;
                for (unsigned y = 0; y < g->bitmap.rows; ++y) {
                    for (unsigned x = 0; x < g->bitmap.width; ++x) {
                        // One byte of coverage from 0 to 255. Rows are stepped by pitch because
                        // they may be wider than the glyph.
                        const unsigned a = g->bitmap.buffer[y * g->bitmap.pitch + x];
                        if (!a)
                            continue;
                        const int px = (pen >> 6) + g->bitmap_left + int(x), py = base - g->bitmap_top + int(y);
                        // Keeps each write inside the image, which holds only this run's 32 rows.
                        if (px < 0 || px >= kW || py < 0 || py >= kPx + 8)
                            continue;
                        // Depth 24 is 32 bits a pixel, blue in the low byte.
                        uint32_t* p = reinterpret_cast<uint32_t*>(img->data + py * img->bytes_per_line) + px;
                        // Each channel is mixed by coverage: over a blue of 255, a coverage of 128
                        // gives (255 * 127 + 120 * 128) / 255 = 187.
                        const uint32_t v = *p;
                        *p = (((v & 0xFF) * (255 - a) + 120 * a) / 255) |
                             ((((v >> 8) & 0xFF) * (255 - a) + 20 * a) / 255) << 8 |
                             ((((v >> 16) & 0xFF) * (255 - a) + 20 * a) / 255) << 16;
                    }
                }
                // The advance is in 64ths of a pixel, like pen, so fractions carry over and are
                // cut off only when a pixel is placed.
                pen += static_cast<int>(g->advance.x);
            }
            XPutImage(s.dpy, s.pixmap, DefaultGC(s.dpy, DefaultScreen(s.dpy)), img, 0, 0, 0, top, kW, bandH);
            // XGetImage allocates a new image for each run, so it is freed here once it has been
            // written back.
            XDestroyImage(img);
        }
        XSync(s.dpy, False);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRuns * kChars);
}
BENCHMARK(BM_BareFreeTypeLoop)->Unit(benchmark::kMillisecond);

}  // namespace
