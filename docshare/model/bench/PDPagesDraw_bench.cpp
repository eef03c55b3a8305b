// A generated document of 20 pages, each 24 general shapes (ellipse drawing
// records with an outline through the shipped drawing library, legacy path
// triangles on X), drawn off screen at 1280 x 720 on a private Xvfb; beside
// it, in the same run, pdftoppm rendering a PDF of the same pages that
// pycairo writes (pages_pdf.py) at the same size. The resident memory the
// open document adds is reported with the drawing.
#include <benchmark/benchmark.h>

#include "docshare/format/data/PDBrush.h"
#include "docshare/format/data/PDDrawRecords.h"
#include "docshare/format/data/PDPen.h"
#include "docshare/format/data/PDVector.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/gdi/x11/PenBrush.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDGCEngine.h"
#include "docshare/model/PDObjectTable.h"
#include "docshare/model/PDPPTRender.h"
#include "docshare/model/PDPath.h"
#include "docshare/model/PDShape.h"
#include "docshare/model/PDShapeGroup.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/tests/PDViewAppDouble.h"
#include "video/platform/tests/MvxX11TestSupport.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kW = 1280, kH = 720, kPages = 20, kCols = 6, kRows = 4;
constexpr int kCellW = kW * 15 / kCols, kCellH = kH * 15 / kRows;
constexpr int kShapeW = kCellW - 400, kShapeH = kCellH - 400;

// The colour of shape i on page k; pages_pdf.py uses the same rule.
tagPDColor ShapeColour(int k, int i)
{
    return {uint8_t((37 * k + 11 * i) % 256), uint8_t((91 * i + 7 * k) % 256), uint8_t((53 * (k + i)) % 256)};
}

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
        app.LoadGDIPLUS();
        doc.NewDocumentHeader();
        app.m_pActiveDoc = &doc;
        PDGlobal::SetApp(&app);
        const long before = ResidentKiB();
        for (int k = 0; k < kPages; ++k)
            pages.push_back(MakePage(k));
        documentKiB = ResidentKiB() - before;
        hdc = CreateCompatibleDC(0);
        SetMapMode(hdc, 8);
        pixmap = CreateCompatibleBitmap(hdc, kW, kH);
        SelectObject(hdc, pixmap);
    }
    ~Bench()
    {
        DeleteDC(hdc);
        DeleteObject(pixmap);
        for (CPDWbPage* p : pages)
            delete p;
        PDSetTablesDrawer(nullptr);
        PDGlobal::SetApp(nullptr);
        XvUnInitialize(&stru_XvAsce);
        XCloseDisplay(dpy);
    }

    CPDWbPage* MakePage(int k)
    {
        auto* page = new CPDWbPage(&doc);
        page->SetPDPageHeader(new CPDWbPageHeader, 1);
        page->SetPageNo(k);
        page->GetPDPageHeader()->SetPageFrame({0, 0, kW * 15, kH * 15});
        page->GetPDPageHeader()->SetPageSize(100);
        for (int i = 0; i < kCols * kRows; ++i) {
            const tagPDColor c = ShapeColour(k, i);
            auto* shape = new CPDShapeGeneral;
            page->AddObject(shape, PD_OBJSET_SHAPE, 0);
            shape->AddDrawingObject(i % 2 ? static_cast<CPDIDObject*>(Triangle(c)) : Ellipse(page, c));
            const PDPoint pos = {(i % kCols) * kCellW + 200, (i / kCols) * kCellH + 200};
            shape->SetShapeSize({kShapeW, kShapeH});
            shape->SetShapePosition(pos);
            auto* group = new CPDShapeGroup;
            PDShapeGroup g = group->GetPDShapeGroupStru();
            g.ShapeGroupPosition = pos;
            g.ShapeGroupSize = {kShapeW, kShapeH};
            g.nZOrderPosition = uint16_t(i + 1);
            group->SetPDShapeGroupStru(g);
            group->AddShapeItem(new PDShapeItem{pos, shape});
            page->AddObject(group, PD_OBJSET_SHAPEGROUP, 0);
        }
        page->InitializeShapeGroup();
        return page;
    }

    // A legacy path triangle filling the shape's box, in its inline brush.
    static CPDPath* Triangle(tagPDColor c)
    {
        auto* p = new CPDPath;
        tagPDPath rec = {};
        rec.OriginalShape = 11;
        rec.PathModeAndFillAndMixMode = 0x20;
        rec.Rop2 = 13;
        rec.Pen = PD_NO_OBJECT;
        rec.Brush = 0xFE000000u | uint32_t(c.blue) << 16 | uint32_t(c.green) << 8 | c.red;
        rec.PathControlPoint.PointNumber = 3;
        rec.PathControlPoint.ControlTypeSize = 3;
        p->SetPDPathStru(rec);
        tagPDPoint pts[3] = {{0, kShapeH}, {kShapeW / 2, 0}, {kShapeW, kShapeH}};
        uint8_t types[3] = {PT_MOVETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE};
        p->SetPDPathExtraData(types, pts, 0);
        return p;
    }

    // An ellipse record filling the shape's box in the colour, outlined in
    // dark blue 45 twips wide; its objects on the page.
    static CPDVectorDraw* Ellipse(CPDWbPage* page, tagPDColor c)
    {
        auto* vector = new CPDVector;
        auto* ellipse = new CPDEllipse;
        ellipse->SetRect({0, 0, kShapeW, kShapeH});
        vector->SetEllipse(ellipse);
        auto* pen = new CPDPen2;
        pen->SetColor({0, 0, 128, 255});
        pen->SetWidth(45);
        pen->SetMeterLimit(1000);
        auto* brush = new CPDBrush2;
        brush->SetColor({c.red, c.green, c.blue, 255});
        auto* draw = new CPDVectorDraw;
        draw->SetVectorID(page->AddObject(vector, PD_OBJSET_SHAPE, 0));
        draw->SetPenID(page->AddObject(pen, PD_OBJSET_SHAPE, 0));
        draw->SetBrushID(page->AddObject(brush, PD_OBJSET_SHAPE, 0));
        return draw;
    }

    mvxtest::XvfbServer server;
    Display* dpy = nullptr;
    Window win = 0;
    CPDDocument doc;
    PDViewAppDouble app{kW, kH};
    std::vector<CPDWbPage*> pages;
    long documentKiB = 0;
    HDC hdc = 0;
    uint32_t pixmap = 0;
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
    const std::string pdf = PdfPath(), out = "/tmp/pdpages_bench_" + std::to_string(getpid()) + "_png";
    if (std::system(("/usr/bin/python3 " DOCSHARE_MODEL_BENCH_DIR "/pages_pdf.py " + pdf).c_str()) != 0) {
        state.SkipWithError("pages_pdf.py failed");
        return;
    }
    const std::string cmd = "pdftoppm -scale-to-x 1280 -scale-to-y 720 -png " + pdf + " " + out;
    for (auto _ : state) {
        if (std::system(cmd.c_str()) != 0) {
            state.SkipWithError("pdftoppm failed");
            break;
        }
    }
    std::system(("rm -f " + pdf + " " + out + "-*.png").c_str());
    state.counters["pages_per_s"] = benchmark::Counter(double(kPages) * double(state.iterations()),
                                                       benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PdftoppmSamePages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_DrawPagesOffScreen(benchmark::State& state)
{
    Bench& b = TheBench();
    PDRect all = {0, 0, kW, kH};
    PDColor white = {255, 255, 255};
    // The first shape's middle must be drawn, or the run measures nothing.
    SolidFill(&b.hdc, &white, &all);
    b.pages[0]->Draw(&b.hdc);
    XImage* probe = XGetImage(b.dpy, b.pixmap, (200 + kShapeW / 2) / 15, (200 + kShapeH / 2) / 15, 1, 1, AllPlanes,
                              ZPixmap);
    const bool bDrawn = probe && (XGetPixel(probe, 0, 0) & 0xFFFFFF) != 0xFFFFFF;
    if (probe)
        XDestroyImage(probe);
    if (!bDrawn) {
        state.SkipWithError("the page drew nothing");
        return;
    }
    for (auto _ : state) {
        for (CPDWbPage* page : b.pages) {
            SolidFill(&b.hdc, &white, &all);
            page->Draw(&b.hdc);
            XSync(b.dpy, False);
        }
    }
    state.counters["pages_per_s"] = benchmark::Counter(double(kPages) * double(state.iterations()),
                                                       benchmark::Counter::kIsRate);
    state.counters["document_KiB"] = double(b.documentKiB);
}
BENCHMARK(BM_DrawPagesOffScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
