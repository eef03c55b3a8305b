// Device contexts (defaults, handles, object selection, the saved-state
// table with clip regions) and the twip mapping on a 1280-pixel screen.
#include "docshare/gdi/tests/GdiX11Fixture.h"

#include "docshare/gdi/x11/Mapping.h"
#include "docshare/gdi/x11/Region.h"
#include "testing/CmAllocationCounter.h"

#include <functional>

namespace {

// A caller without a drawing context finds the application in the module
// globals and reaches the drawing interface from it; nothing in the module
// sets either global on its own.
TEST(PDGlobal, TheApplicationHandedToTheModuleIsTheDrawingLayers)
{
    EXPECT_EQ(nullptr, PDGlobal::GetApp());
    EXPECT_EQ(nullptr, PDGlobal::GetAppIF());
    GdiDrawAppDouble app;
    PDGlobal::SetApp(&app);
    EXPECT_EQ(static_cast<IPDDrawApp*>(&app), dynamic_cast<IPDDrawApp*>(PDGlobal::GetApp()));
    PDGlobal::SetApp(nullptr);
    EXPECT_EQ(nullptr, PDGlobal::GetApp());
}

TEST(GraphicContext, DefaultsAndStack)
{
    CGraphicContext gc;
    EXPECT_EQ(gc.GetMapMode(), 8u);
    EXPECT_EQ(gc.GetBkMode(), 2u);
    EXPECT_EQ(gc.GetBkColor(), 0x00FFFFFFu);
    EXPECT_EQ(gc.GetTextColor(), 0u);
    EXPECT_EQ(gc.GetROP2(), 13u);
    EXPECT_EQ(gc.GetStretchBltMode(), 1u);
    EXPECT_EQ(gc.GetPolyFillMode(), 0u);
    EXPECT_EQ(gc.GetArcDirection(), 1u);
    EXPECT_EQ(gc.GetMiterLimit(), 10.0f);
    EXPECT_EQ(gc.GetCurrentPenIndex(), 0x80000007u);
    EXPECT_EQ(gc.GetCurrentBrushIndex(), 0x80000000u);
    EXPECT_EQ(gc.GetCurrentPaletteIndex(), 0x8000000Fu);
    EXPECT_EQ(gc.GetCurrentFontIndex(), 0x8000000Du);

    EXPECT_EQ(gc.SaveDC(), 1);
    for (int i = 2; i <= 11; ++i)
        EXPECT_EQ(gc.SaveDC(), i);
    EXPECT_EQ(gc.m_xHDCStack.GetAlloc(), 20);

    gc.SetResDevice({640, 480});
    ASSERT_EQ(gc.InitializeClipRgn(), 1);
    EXPECT_EQ(gc.GetCurrentClipRgnSize(), 48u);
    EXPECT_EQ(gc.GetCurrentClipRgnData()->rdh.rcBound.right, 640);
    // Handing back the record held keeps it.
    gc.SetCurrentClipRgnData(gc.GetCurrentClipRgnData());
    EXPECT_EQ(gc.GetCurrentClipRgnData()->rdh.nCount, 1u);
}

TEST(GraphicContext, ExtentsByMapMode)
{
    CGraphicContext gc;
    gc.SetMapMode(6);
    gc.SetWindowExtent({100, 100});
    EXPECT_EQ(gc.m_fWindowExtentX, 1.0f);
    gc.SetMapMode(7);
    gc.SetViewportExtent({200, 100});
    gc.SetWindowExtent({100, 100});
    EXPECT_EQ(gc.GetLPToDPFactorX(), 1.0f);
    EXPECT_EQ(gc.GetLPToDPFactorY(), 1.0f);
    gc.SetMapMode(8);
    gc.ScaleViewportExtEx(1, 1, 1, 1);
    EXPECT_EQ(gc.GetLPToDPFactorX(), 2.0f);
    EXPECT_EQ(gc.GetLPToDPFactorY(), 1.0f);
}

TEST(GraphicContext, HandlesOfContextsAndRegions)
{
    CGraphicContext gc;
    const HDC h = DvAttachGraphicContext(&gc);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(DvGetGraphicContext(h), &gc);
    DvDetachGraphicContext(h);
    EXPECT_EQ(DvGetGraphicContext(h), nullptr) << "a stale handle names nothing";
    EXPECT_EQ(DvGetGraphicContext(0), nullptr);

    const ULONG rgn = CreateRectRgn(0, 0, 10, 10);
    ASSERT_TRUE(DvIsRegionHandle(rgn));
    EXPECT_LT(rgn & 0xE0000000u, 0xE0000000u);
    EXPECT_EQ(DeleteObject(rgn), 1);
    EXPECT_EQ(DvGetRegion(rgn), nullptr);
    EXPECT_EQ(DeleteObject(rgn), 0) << "deleting twice touches nothing";
}

// Without the module's display a pixmap is not freed and a memory context
// gets no GC, whatever window there is.
TEST(GraphicContext, NothingAskedOfAMissingDisplay)
{
    ASSERT_EQ(g_pDvDisplay, nullptr);
    EXPECT_EQ(DeleteObject(0x1234), 1);
    stru_XvAsce.winOutput = 0x1234;
    const HDC hdc = CreateCompatibleDC(0);
    stru_XvAsce.winOutput = 0;
    ASSERT_NE(hdc, 0u);
    EXPECT_EQ(DvGetGraphicContext(hdc)->m_struXvAsce.gc, nullptr);
    EXPECT_EQ(DeleteDC(hdc), 1);
}

// Without a display an inch is 96 pixels; results beyond the range of int
// are held to its ends, and a conversion without a value gives 0.
TEST(GraphicContext, MappingWithoutADisplayAndPastTheIntRange)
{
    ASSERT_EQ(g_pDvDisplay, nullptr);
    CGraphicContext gc;
    const HDC h = DvAttachGraphicContext(&gc);
    const auto farPoint = [h] {
        POINT p = {INT32_MAX, -INT32_MAX};
        SIGNEDLPtoDP(h, &p, 1);
        return p;
    };
    struct Case {
        const char* name;
        float vz;
        std::function<int()> convert;
        int expected;
    } const kCases[] = {
        {"length x", 1.0f, [] { return TWIPX(1440, HDC(0)); }, 96},
        {"length y", 1.0f, [] { return TWIPY(-1440, HDC(0)); }, 96},
        {"to x past the top", 100.0f, [h] { return TWIPToX(INT32_MAX, h); }, INT32_MAX},
        {"to twips past the top", 0.001f, [h] { return XToTWIP(h, INT32_MAX); }, INT32_MAX},
        {"signed to twips past the bottom", 0.001f, [h] { return SIGNEDYToTWIP(-INT32_MAX, h); }, INT32_MIN},
        {"no view zoom and no value", 0.0f, [h] { return XToTWIP(h, 0); }, 0},
        {"signed points past the top", 100.0f, [&] { return farPoint().x; }, INT32_MAX},
        {"signed points past the bottom", 100.0f, [&] { return farPoint().y; }, INT32_MIN},
    };
    for (const Case& c : kCases) {
        gc.m_viewzoomXFactor = gc.m_viewzoomYFactor = c.vz;
        EXPECT_EQ(c.convert(), c.expected) << c.name;
    }
    // A point list that is not there converts nothing.
    for (BOOL (*convert)(HDC, POINT*, int) : {SIGNEDLPtoDP, LPtoDP, DPtoLP})
        EXPECT_EQ(convert(h, nullptr, 3), 1);
    AdjustPointData(nullptr, 3);
    DvDetachGraphicContext(h);
}

class Mapping : public GdiX11Fixture24 {};

TEST_F(Mapping, TwipsOnTheScreen)
{
    const int W = DisplayWidth(m_dpy, 0), Wmm = DisplayWidthMM(m_dpy, 0);
    ASSERT_EQ(W, 1280);
    // 96 dots per inch give 338 or 339 mm; either way an inch is 96 pixels.
    ASSERT_GE(Wmm, 338);
    ASSERT_LE(Wmm, 339);
    EXPECT_EQ(int(SIGNEDTWIPToX(1440, HDC(0))), 96);
    EXPECT_EQ(TWIPX(1440, HDC(0)), 96);
    EXPECT_EQ(SIGNEDTWIPToX(0, HDC(0)), 0.5f);
    EXPECT_EQ(SIGNEDTWIPToY(0, HDC(0)), 0.0f);
    EXPECT_EQ(int(SIGNEDTWIPToX(-1440, HDC(0))), -96);
    EXPECT_EQ(TWIPX(-1440, HDC(0)), TWIPX(1440, HDC(0)));
    const double scale = double(W) * 25.4 / (double(Wmm) * 1440);
    EXPECT_EQ(SIGNEDTWIPToX(1000, HDC(0)), float(1000 * scale) + 0.5f);
    EXPECT_EQ(TWIPToX(1000, HDC(0)), int(1000 * scale + 0.5));

    m_drawApp.m_dZoom = 2.0;
    EXPECT_EQ(TWIPX(1440, &m_drawApp), 192);
    EXPECT_EQ(XToTWIP(&m_drawApp, 192), int(192 / scale / 2.0 + 0.5));
    // A context converts at the module application's zoom, not at that of
    // the application it was given.
    const HDC hApp = CreateCompatibleDC(0, &m_drawApp);
    EXPECT_EQ(TWIPX(1440, hApp), 96) << "no module application: zoom 1";
    EXPECT_EQ(XToTWIP(hApp, 192), int(192 / scale + 0.5));
    const HDC hCopy = CreateCompatibleDC(hApp);
    EXPECT_EQ(TWIPX(1440, hCopy), 96);
    EXPECT_EQ(TWIPX(1440, HDC(0)), 96) << "handle 0 draws for no application";
    GdiDrawAppDouble module;
    module.m_dZoom = 3.0;
    PDGlobal::SetApp(&module);
    const HDC hNone = CreateCompatibleDC(0);
    EXPECT_EQ(TWIPX(1440, HDC(0)), 288);
    EXPECT_EQ(TWIPX(1440, hNone), 288);
    EXPECT_EQ(TWIPX(1440, hApp), 288);
    EXPECT_EQ(TWIPX(1440, hCopy), 288);
    PDGlobal::SetApp(nullptr);
    DeleteDC(hNone);
    DeleteDC(hCopy);
    DeleteDC(hApp);
    m_drawApp.m_dZoom = 1.0;

    CGraphicContext gc;
    const HDC h = DvAttachGraphicContext(&gc);
    gc.m_nViewX = 50;
    gc.m_nViewY = 20;
    EXPECT_EQ(TWIPToX(0, h), 50);
    EXPECT_EQ(TWIPToY(0, h), 20);
    EXPECT_EQ(XToTWIP(h, 0), -50);
    EXPECT_EQ(TWIPToX(-100, h), TWIPToX(100, h));
    gc.m_viewzoomXFactor = 0.5f;
    EXPECT_EQ(TWIPToX(1440, h), 48 + 50);

    POINT pts[2] = {{1440, 1440}, {-1440, 0}};
    gc.SetMapMode(1);
    EXPECT_EQ(SIGNEDLPtoDP(h, pts, 2), 1);
    EXPECT_EQ(LPtoDP(h, pts, 2), 1);
    EXPECT_EQ(pts[0].x, 1440) << "map mode 1 converts nothing";
    gc.m_viewzoomXFactor = 1.0f;
    gc.m_nViewX = gc.m_nViewY = 0;
    gc.SetMapMode(8);
    SIGNEDLPtoDP(h, pts, 2);
    EXPECT_EQ(pts[0].x, 96);
    EXPECT_EQ(pts[1].x, -96);
    POINT dp = {96, 0};
    gc.SetMapMode(1);
    DPtoLP(h, &dp, 1);
    EXPECT_NEAR(dp.x, 1440, 8) << "DPtoLP converts in map mode 1 too";

    const tagPDPoint far[1] = {{1440 * 400, 0}};
    tagTSPoint16* xp = PDPointsToXPoints(h, far, 1, 0);
    ASSERT_NE(xp, nullptr);
    EXPECT_EQ(xp[0].x, int16_t(TWIPToX(1440 * 400, h))) << "the low 16 bits";
    delete[] xp;
    // No points give an empty array; points missing or a negative count
    // give none.
    struct ArrayCase {
        const tagPDPoint* pts;
        int n;
        bool bArray;
    } const kArrays[] = {{far, 0, true}, {nullptr, 0, true}, {nullptr, 2, false}, {far, -1, false}};
    for (const ArrayCase& c : kArrays) {
        tagTSPoint16* p1 = PDPointsToXPoints(h, c.pts, c.n, 1);
        tagTSPoint16* p2 = PDPointsToXPoints16(c.pts, c.n);
        EXPECT_EQ(p1 != nullptr, c.bArray) << c.n;
        EXPECT_EQ(p2 != nullptr, c.bArray) << c.n;
        delete[] p1;
        delete[] p2;
    }
    DvDetachGraphicContext(h);

    // The view origin of the shown document, in pixels, as the application
    // gives it.
    m_drawApp.m_nOrgX = 96;
    m_drawApp.m_nOrgY = 48;
    const tagPDPoint16 o = PDGetCurrentXWindowRefCoordinate(&m_drawApp);
    EXPECT_EQ(o.x, 96);
    EXPECT_EQ(o.y, 48);
    EXPECT_EQ(PDGetCurrentXWindowRefCoordinate().x, 0) << "no module application";
    PDGlobal::SetApp(&m_drawApp);
    const tagPDPoint16 om = PDGetCurrentXWindowRefCoordinate();
    PDGlobal::SetApp(nullptr);
    EXPECT_EQ(om.x, 96);
    EXPECT_EQ(om.y, 48);
}

TEST_F(GdiX11Fixture24, CreateDeleteAndSelect)
{
    const HDC hdc = CreateCompatibleDC(0, &m_drawApp);
    ASSERT_NE(hdc, 0u);
    CGraphicContext* pGC = DvGetGraphicContext(hdc);
    ASSERT_NE(pGC, nullptr);
    EXPECT_EQ(GetMapMode(hdc), 1u);
    EXPECT_EQ(GetGCDrawable(hdc), 1);
    EXPECT_NE(pGC->m_struXvAsce.gc, nullptr);
    const Pixmap p1 = XCreatePixmap(m_dpy, m_win, 4, 4, unsigned(stru_XvAsce.visualDepth));
    const Pixmap p2 = XCreatePixmap(m_dpy, m_win, 4, 4, unsigned(stru_XvAsce.visualDepth));
    EXPECT_EQ(SelectObject(hdc, ULONG(p1)), 0u);
    EXPECT_EQ(SelectObject(hdc, ULONG(p2)), ULONG(p1));
    EXPECT_EQ(GetCurrentObject(hdc), ULONG(p2));
    const HDC copy = CreateCompatibleDC(hdc);
    EXPECT_NE(DvGetGraphicContext(copy)->m_struXvAsce.gc, nullptr);
    EXPECT_EQ(DeleteDC(copy), 1);
    EXPECT_EQ(DeleteObject(ULONG(p1)), 1);
    EXPECT_EQ(DeleteObject(ULONG(p2)), 1);
    EXPECT_EQ(DeleteDC(hdc), 1);
    EXPECT_EQ(DeleteDC(hdc), 0);
    XSync(m_dpy, False);
}

// A memory context takes none of the module target's GC, pixmaps or
// regions: deleting it leaves them to the target.
TEST_F(GdiX11Fixture24, AMemoryContextLeavesTheModuleTargetItsOwn)
{
    XRectangle rc = {1, 2, 3, 4};
    stru_XvAsce.rgnClip = XCreateRegion();
    XUnionRectWithRegion(&rc, stru_XvAsce.rgnClip, stru_XvAsce.rgnClip);
    const HDC hdc = CreateCompatibleDC(0, &m_drawApp);
    const tagXvAsce& own = DvGetGraphicContext(hdc)->m_struXvAsce;
    EXPECT_EQ(own.rgnClip, nullptr);
    EXPECT_EQ(own.rgnUpdate, nullptr);
    EXPECT_NE(own.gc, stru_XvAsce.gc);
    EXPECT_EQ(own.pxOutput, 0u);
    EXPECT_EQ(DeleteDC(hdc), 1);
    XRectangle box = {0, 0, 0, 0};
    XClipBox(stru_XvAsce.rgnClip, &box);
    EXPECT_EQ(box.width, 3);
    XDestroyRegion(stru_XvAsce.rgnClip);
    stru_XvAsce.rgnClip = nullptr;
}

// Without an application of its own a memory context is made on the module
// application's page view window; with neither that nor an output window
// there is nothing to make its GC on.
TEST_F(GdiX11Fixture24, AMemoryContextWithoutAnApplicationTakesTheModulesView)
{
    const Window winOutput = stru_XvAsce.winOutput;
    stru_XvAsce.winOutput = 0;
    const HDC hNone = CreateCompatibleDC(0);
    EXPECT_EQ(DvGetGraphicContext(hNone)->m_struXvAsce.gc, nullptr);
    PDGlobal::SetApp(&m_drawApp);
    const HDC hModule = CreateCompatibleDC(0);
    PDGlobal::SetApp(nullptr);
    stru_XvAsce.winOutput = winOutput;
    EXPECT_NE(DvGetGraphicContext(hModule)->m_struXvAsce.gc, nullptr);
    DeleteDC(hNone);
    DeleteDC(hModule);
}

// A source without a display counts as none, one without a GC gives a fresh
// GC; with no view at all the GC is made on the module's output window. A GC
// that has no display to be freed on stays with its maker, and one made for
// a context that cannot be kept is freed on the display it was made on.
TEST_F(GdiX11Fixture24, MemoryContextsOfIncompleteSourcesAndTargets)
{
    CGraphicContext bare;
    CGraphicContext noGC;
    noGC.m_struXvAsce = stru_XvAsce;
    CGraphicContext full;
    const HDC hFull = WindowContext(full);
    struct Case {
        const char* name;
        HDC source;
    } const kCases[] = {
        {"source without a display", DvAttachGraphicContext(&bare)},
        {"source without a GC", DvAttachGraphicContext(&noGC)},
        {"no source, no view", 0},
    };
    for (const Case& c : kCases) {
        const HDC hdc = CreateCompatibleDC(c.source);
        ASSERT_NE(hdc, 0u) << c.name;
        EXPECT_NE(DvGetGraphicContext(hdc)->m_struXvAsce.gc, nullptr) << c.name;
        EXPECT_EQ(DeleteDC(hdc), 1) << c.name;
        DvDetachGraphicContext(c.source);
    }

    const HDC hdc = CreateCompatibleDC(0, &m_drawApp);
    tagXvAsce& target = DvGetGraphicContext(hdc)->m_struXvAsce;
    GC gc = target.gc;
    target.dpyOutput = nullptr;
    EXPECT_EQ(DeleteDC(hdc), 1);
    XFreeGC(m_dpy, gc);

    // A table that cannot grow gives no handle and throws nothing; one that
    // is full gives none either.
    std::vector<HDC> held;
    for (;;) {
        HDC h = 0;
        const CmFailingRun run = CmCallWithOneAllocationFailingAfter(0, [&] { h = DvAttachGraphicContext(&bare); });
        EXPECT_FALSE(run.bThrown);
        if (!h) {
            EXPECT_TRUE(run.bFailed) << "the table grows only here";
            break;
        }
        held.push_back(h);
    }
    for (HDC h; (h = DvAttachGraphicContext(&bare)) != 0;)
        held.push_back(h);
    stru_XvAsce.dpyOutput = nullptr;
    EXPECT_EQ(CreateCompatibleDC(hFull), 0u) << "no handle left";
    stru_XvAsce.dpyOutput = m_dpy;
    // Detaching goes on when the list of free slots cannot grow.
    bool freeListRefused = false;
    for (const HDC h : held) {
        const CmFailingRun run = CmCallWithOneAllocationFailingAfter(0, [&] { DvDetachGraphicContext(h); });
        EXPECT_FALSE(run.bThrown);
        freeListRefused = freeListRefused || run.bFailed;
        EXPECT_EQ(DvGetGraphicContext(h), nullptr);
    }
    EXPECT_TRUE(freeListRefused);
    ReleaseWindowContext(hFull, full);
    XSync(m_dpy, False);
}

// The clip a context has after each restore, as a region box.
XRectangle ClipBox(HDC hdc)
{
    XRectangle box = {0, 0, 0, 0};
    Region rgn = DvGetGraphicContext(hdc)->m_struXvAsce.rgnClip;
    if (rgn)
        XClipBox(rgn, &box);
    return box;
}

// A context without a GC cannot take a saved clip over: a restore lets the
// saved region go with its entry instead of keeping it nowhere.
TEST(GraphicContext, ARestoreWithoutAGCLetsTheSavedClipGo)
{
    CGraphicContext gc;
    XRectangle rc = {0, 0, 5, 5};
    gc.m_struXvAsce.rgnClip = XCreateRegion();
    XUnionRectWithRegion(&rc, gc.m_struXvAsce.rgnClip, gc.m_struXvAsce.rgnClip);
    for (int i = 0; i < 3; ++i)
        gc.SaveDC();
    EXPECT_EQ(gc.RestoreDC(-1), 1);
    EXPECT_EQ(gc.RestoreDC(1), 1);
    EXPECT_EQ(gc.m_xHDCStack.GetCount(), 0);
    EXPECT_EQ(gc.m_xHDC.hClipRgn, nullptr);
}

// The copy a save alone makes belongs to the context: a restore that pops an
// entry over it and the destructor both let it go.
TEST(GraphicContext, ASaveAloneLeavesNoRegionBehind)
{
    for (const bool restore : {false, true}) {
        CGraphicContext gc;
        XRectangle rc = {0, 0, 5, 5};
        gc.m_struXvAsce.rgnClip = XCreateRegion();
        XUnionRectWithRegion(&rc, gc.m_struXvAsce.rgnClip, gc.m_struXvAsce.rgnClip);
        if (restore)
            gc.SaveDC();
        gc.SaveXHDC();
        EXPECT_NE(gc.m_xHDC.hClipRgn, nullptr);
        if (restore) {
            EXPECT_EQ(gc.RestoreDC(-1), 1);
        }
    }
}

TEST_F(GdiX11Fixture24, SaveDCTableWithClips)
{
    const HDC hdc = CreateCompatibleDC(0, &m_drawApp);
    CGraphicContext* pGC = DvGetGraphicContext(hdc);
    struct Step {
        int left;
        int viewX;
    } const kSaved[] = {{10, 1}, {20, 2}, {30, 3}};
    for (const Step& s : kSaved) {
        const ULONG rgn = CreateRectRgn(s.left, 0, s.left + 5, 5);
        EXPECT_EQ(SelectClipRgn(hdc, rgn), 3);
        DeleteObject(rgn);
        pGC->m_nViewX = s.viewX;
        SaveDC(hdc);
    }
    // Changed after the last save: the restore brings the saved clip back.
    const ULONG other = CreateRectRgn(100, 100, 110, 110);
    ExtSelectClipRgn(hdc, other, 0);
    DeleteObject(other);
    pGC->m_nViewX = 99;

    RestoreDC(hdc, 2);
    EXPECT_EQ(pGC->m_xHDCStack.GetCount(), 1);
    EXPECT_EQ(pGC->m_nViewX, 2);
    EXPECT_EQ(ClipBox(hdc).x, 20);
    EXPECT_EQ(ClipBox(hdc).width, 5);

    RestoreDC(hdc, -1);
    EXPECT_EQ(pGC->m_xHDCStack.GetCount(), 0);
    EXPECT_EQ(pGC->m_nViewX, 1);
    EXPECT_EQ(ClipBox(hdc).x, 10);

    RestoreDC(hdc, -1);
    EXPECT_EQ(pGC->m_nViewX, 1) << "an empty stack re-applies the working copy";
    EXPECT_EQ(pGC->m_struXvAsce.rgnClip, nullptr) << "and removes the clip";

    // Clip modes: intersect with the drawing area, remove, refuse.
    const ULONG rgn = CreateRectRgn(-10, -10, 20, 20);
    EXPECT_EQ(ExtSelectClipRgn(hdc, rgn, 3), 3);
    EXPECT_EQ(ClipBox(hdc).x, 0);
    EXPECT_EQ(ClipBox(hdc).width, 20);
    EXPECT_EQ(ExtSelectClipRgn(hdc, 0, 1), 0);
    EXPECT_EQ(ExtSelectClipRgn(hdc, 0, 0), 2);
    EXPECT_EQ(pGC->m_struXvAsce.rgnClip, nullptr);
    // A handle that names no region changes nothing.
    EXPECT_EQ(ExtSelectClipRgn(hdc, rgn, 0), 3);
    const ULONG stale = CreateRectRgn(0, 0, 5, 5);
    DeleteObject(stale);
    for (int mode : {0, 1, 3}) {
        EXPECT_EQ(ExtSelectClipRgn(hdc, stale, mode), 0) << mode;
        EXPECT_EQ(ClipBox(hdc).width, 20) << mode;
    }
    CGraphicContext bare;
    const HDC hBare = DvAttachGraphicContext(&bare);
    EXPECT_EQ(ExtSelectClipRgn(hBare, rgn, 3), 0) << "no GC";
    DvDetachGraphicContext(hBare);
    DeleteObject(rgn);
    DeleteDC(hdc);
}

}  // namespace
