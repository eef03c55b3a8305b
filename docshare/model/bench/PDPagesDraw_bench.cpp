// A generated document of 20 pages, each 24 general shapes (ellipse drawing
// records with an outline through the shipped drawing library, legacy path
// triangles on X) under three text runs in an embedded PFR font (the real
// text output), drawn off screen at 1280 x 720 on a private Xvfb; beside
// it, in the same run, pdftoppm rasterising a PDF of the same pages that
// pycairo writes (pages_pdf.py) at the same size into PPM files (plain
// pixels: PNG output would spend most of pdftoppm's time compressing). The document keeps its
// pages in its page file and loads each as it is shown, as a viewer turning
// pages does; the resident memory the open document adds is reported with
// the drawing.
#include <benchmark/benchmark.h>

#include "docshare/format/fonts/FFSpace.h"
#include "docshare/format/fonts/tests/PfrTestSeed.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/model/PDTextDraw.h"
#include "docshare/object/PDArchive.h"
#include "docshare/model/PDDataBlock.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDGCEngine.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/model/PDPPTRender.h"
#include "docshare/model/PDShape.h"
#include "docshare/model/PDShapeGroup.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/bench/PDBenchPages.h"
#include "docshare/model/tests/PDModelDoubles.h"
#include "docshare/model/tests/PDGdipAppDouble.h"
#include "docshare/model/tests/PDPageBuilder.h"
#include "docshare/model/tests/PDViewAppDouble.h"
#include "testing/MvxX11TestSupport.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kPages = 20;
using namespace pdbench;

long ResidentKiB()
{
    long pages = 0, resident = 0;
    FILE* f = fopen("/proc/self/statm", "r");
    if (f) {
        if (fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

struct Bench {
    Bench()
    {
        if (!server.Start(24, kW, 1024, 96) || !(dpy = XOpenDisplay(server.Display().c_str())))
            std::abort();
        win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, kW, kH, 0, 0, 0);
        XMapWindow(dpy, win);
        XvInitialize(dpy, win);
        app.LoadDrawingLibrary();
        PDTestUseHome();
        // The open document: its pages filed in its page file, one page in
        // memory at a time; the texts' font is an embedded PFR of capitals.
        const long before = ResidentKiB();
        doc.reset(PDTestNewDocument(14));
        pfr = PfrLoadSeed("sans_upper");
        if (!FileSlidePages(*doc, kPages, pfr))
            std::abort();
        documentKiB = ResidentKiB() - before;
        app.m_pActiveDoc = doc.get();
        doc->SetApp(&app);
        PDTestPresentation().pfTextDrawer = &DrawPDText;
        hdc = CreateCompatibleDC(0, &app);
        SetMapMode(hdc, 8);
        pixmap = CreateCompatibleBitmap(hdc, kW, kH);
        SelectObject(hdc, pixmap);
    }
    ~Bench()
    {
        DeleteDC(hdc);
        DeleteObject(pixmap);
        doc.reset();
        PDTestPresentation().pfTablesDrawer = nullptr;
        PDTestPresentation().pfTextDrawer = nullptr;
        XvUnInitialize(&stru_XvAsce);
        XCloseDisplay(dpy);
    }

    mvxtest::XvfbServer server;
    Display* dpy = nullptr;
    Window win = 0;
    PDGdipViewAppDouble app{kW, kH};
    std::unique_ptr<CPDDocument> doc;
    std::vector<uint8_t> pfr;
    long documentKiB = 0;
    HDC hdc = 0;
    uint32_t pixmap = 0;

    // The off-screen picture's pixels (0x00RRGGBB).
    std::vector<uint32_t> Pixels(int x, int y, int w, int h)
    {
        std::vector<uint32_t> out;
        XImage* img = XGetImage(dpy, pixmap, x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
        if (!img)
            return out;
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
                out.push_back(uint32_t(XGetPixel(img, i, j)) & 0xFFFFFF);
        XDestroyImage(img);
        return out;
    }
};

Bench& TheBench()
{
    static Bench b;
    return b;
}

std::string PdfPath()
{
    return "/tmp/pdpages_bench_" + std::to_string(getpid()) + ".pdf";
}

void BM_PdftoppmSamePages(benchmark::State& state)
{
    const std::string pdf = PdfPath(), out = "/tmp/pdpages_bench_" + std::to_string(getpid()) + "_ppm";
    if (std::system(("/usr/bin/python3 " DOCSHARE_MODEL_BENCH_DIR "/pages_pdf.py " + pdf).c_str()) != 0) {
        state.SkipWithError("pages_pdf.py failed");
        return;
    }
    const std::string cmd = "pdftoppm -scale-to-x 1280 -scale-to-y 720 " + pdf + " " + out;
    for (auto _ : state) {
        if (std::system(cmd.c_str()) != 0) {
            state.SkipWithError("pdftoppm failed");
            break;
        }
    }
    std::system(("rm -f " + pdf + " " + out + "-*.ppm").c_str());
    state.counters["pages_per_s"] = benchmark::Counter(double(kPages) * double(state.iterations()),
                                                       benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PdftoppmSamePages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_DrawPagesOffScreen(benchmark::State& state)
{
    Bench& b = TheBench();
    PDRect all = {0, 0, kW, kH};
    PDColor white = {255, 255, 255};
    // The first shape's middle and the first line of text must be drawn,
    // or the run measures nothing.
    SolidFill(&b.hdc, &white, &all);
    if (CPDWbPage* page = b.doc->LoadPage(0, 0))
        page->Draw(&b.hdc);
    const std::vector<uint32_t> shape = b.Pixels((200 + kShapeW / 2) / 15, (200 + kShapeH / 2) / 15, 1, 1);
    const std::vector<uint32_t> text = b.Pixels(40, 3000 / 15, 400, kTextTwips / 15);
    if (shape.empty() || (shape[0] & 0xFFFFFF) == 0xFFFFFF ||
        std::count(text.begin(), text.end(), 0u) < 100) {
        state.SkipWithError("the page drew nothing");
        return;
    }
    for (auto _ : state) {
        if (!DrawPagesOffScreen(*b.doc, b.hdc, b.dpy, kPages)) {
            state.SkipWithError("a page did not load");
            break;
        }
    }
    state.counters["pages_per_s"] = benchmark::Counter(double(kPages) * double(state.iterations()),
                                                       benchmark::Counter::kIsRate);
    state.counters["document_KiB"] = double(b.documentKiB);
}
BENCHMARK(BM_DrawPagesOffScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
