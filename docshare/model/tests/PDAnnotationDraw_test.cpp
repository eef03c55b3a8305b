// Annotations drawn on X under a private Xvfb, against Pillow's ImageDraw
// drawing the same figures: a line with both arrow heads, a rectangle given
// from its bottom-right corner, a check mark turned by a quarter, and the
// highlighter's AND over a coloured band (every pixel matched within one
// pixel either way); texts and pointer labels kept upright on turned pages,
// and drawn through pango against pango-view.
#include <gtest/gtest.h>

#include "docshare/gdi/gdiplus/PDGdipPango.h"
#include "docshare/gdi/gdiplus/tests/GdipTestSupport.h"
#include "docshare/model/tests/PDX11Fixture.h"

#include "docshare/common/pdcommon/PDGlobal.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/gdi/x11/XvAsce.h"
#include "docshare/model/PDAnnotTurned.h"
#include "docshare/model/PDAnnotation.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/PDWbPageHeader.h"
#include "platform/trvbase/TRVGtkLeaks.h"
#include "testing/CmAllocationCounter.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kTwips = 15;

int16_t Tw(int px)
{
    return int16_t(px * kTwips);
}

// Gives the pointer its record and label (none for null) and draws it.
void DrawPointer(CPDPointer& p, HDC& hdc, const tagPDPointer& rec, const wchar_t* pLabel)
{
    p.SetPDPointerStru(rec);
    if (pLabel)
        p.SetPDPointerTextData(pLabel, DWORD(wcslen(pLabel)));
    p.Draw(&hdc, nullptr);
}

// Gives the text its record and lines, draws it and gives its extent.
tagPDRect DrawAnnotText(CPDAnnotText& t, HDC& hdc, const tagPDAnnotText& rec, const wchar_t* pLines)
{
    t.SetPDAnnotTextStru(rec);
    t.SetPDAnnotTextExtraData(PDUTF16String(pLines));
    t.Draw(&hdc, nullptr);
    tagPDRect rc = {};
    t.GetBound(rc);
    return rc;
}

class AnnotationDraw : public PDX11Fixture24 {
protected:
    void SetUp() override
    {
        PDX11Fixture24::SetUp();
        if (HasFatalFailure())
            return;
        m_hdc = MemoryContext(kWidth, kHeight, &m_px);
        // The slide sorter's contexts draw on their own output.
        DvGetGraphicContext(m_hdc)->m_bSlideSort = 1;
        // As the view's paint sets it: the whole drawing area.
        m_app.m_rcDrawArea = {0, 0, kWindowWidth, kWindowHeight};
        // The viewer registers itself as the module's application.
        PDGlobal::SetApp(&m_app);
    }
    void TearDown() override
    {
        PDGlobal::SetApp(nullptr);
        m_app.m_rcDrawArea = {0, 0, 0, 0};
        if (m_hdc) {
            DeleteDC(m_hdc);
            XFreePixmap(m_dpy, m_px);
        }
        PDX11Fixture24::TearDown();
    }

    // The view's window context over a white window.
    HDC WhiteWindow(CGraphicContext& context)
    {
        Fill(m_win, 0, 0, kWindowWidth, kWindowHeight, 0xFFFFFF);
        return WindowContext(context);
    }

    HDC m_hdc = 0;
    Pixmap m_px = 0;
};

TEST_F(AnnotationDraw, FiguresMatchPillow)
{
    Fill(m_px, 0, 180, kWidth, kHeight - 180, 0xC86432);
    CPDAnnotLine line;
    line.SetPDAnnotLineStru({2, {Tw(20), Tw(30)}, {Tw(220), Tw(130)}, 30, {0, 0, 255}});
    line.Draw(&m_hdc, nullptr);
    CPDAnnotRect rect;
    rect.SetPDAnnotRectStru({0, {Tw(200), Tw(170), Tw(40), Tw(140)}, 15, {255, 0, 0}});
    rect.Draw(&m_hdc, nullptr);
    CPDAnnotCheckMark check;
    check.SetPDAnnotCheckMarkStru({1, {Tw(300), Tw(80)}, {Tw(240), Tw(20)}, 15, {0, 128, 0}});
    check.Draw(&m_hdc, nullptr);
    CPDAnnotHilight marker;
    marker.SetPDAnnotHilightStru({0, 150, {100, 255, 255}, 2});
    CPDPointArray pts;
    pts.Add({20 * kTwips, 210 * kTwips});
    pts.Add({300 * kTwips, 210 * kTwips});
    marker.SetPDAnnotHilightData(pts);
    marker.Draw(&m_hdc, nullptr);
    // One point draws nothing.
    CPDAnnotFreeHand dot;
    dot.SetPDAnnotFreeHandStru({0, 150, {0, 0, 0}, 1});
    dot.SetPDAnnotFreeHandData(pts);
    dot.Draw(&m_hdc, nullptr);

    char dir[] = "/tmp/annotdrawXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    const std::string ours = std::string(dir) + "/ours.ppm";
    const std::vector<uint32_t> px = Pixels(m_px, 0, 0, kWidth, kHeight);
    FILE* f = fopen(ours.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    fprintf(f, "P6\n%d %d\n255\n", kWidth, kHeight);
    for (uint32_t p : px) {
        const unsigned char rgb[3] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
        fwrite(rgb, 1, 3, f);
    }
    fclose(f);
    std::string out;
    ASSERT_EQ(0, RunPython("../../model/tests/annot_pillow.py", ours, &out)) << out;
    int nOurs = -1, nRef = -1;
    ASSERT_EQ(2, sscanf(out.c_str(), "%d %d", &nOurs, &nRef)) << out;
    EXPECT_EQ(0, nOurs) << "pixels of ours Pillow lacks nearby";
    // Pillow fills a polygon's vertices, X leaves the pixel of a sharp tip
    // out: at most the two arrow tips.
    EXPECT_LE(nRef, 2) << "pixels of Pillow's we lack nearby";
    std::remove(ours.c_str());
    rmdir(dir);
}

// On the view's window a line with its arrow heads shows the pixels it
// shows drawn without an origin, moved by the view's origin: the heads are
// worked out before the origin is taken off, also where they reach past
// the window's corner.
TEST_F(AnnotationDraw, ArrowHeadsOnTheWindowAreTheViewsMovedByItsOrigin)
{
    CPDAnnotLine line;
    line.SetPDAnnotLineStru({2, {Tw(10), Tw(10)}, {Tw(63), Tw(57)}, 15, {0, 0, 0}});
    Fill(m_px, 0, 0, kWidth, kHeight, 0xFFFFFF);
    line.Draw(&m_hdc, nullptr);
    const std::vector<uint32_t> moved = Pixels(m_px, 50, 50, 100, 100);
    DvGetGraphicContext(m_hdc)->m_bSlideSort = 0;
    m_doc.m_ZoomContext.m_nOrgX = Tw(50);
    m_doc.m_ZoomContext.m_nOrgY = Tw(50);
    Fill(m_win, 0, 0, kWindowWidth, kWindowHeight, 0xFFFFFF);
    line.Draw(&m_hdc, nullptr);
    m_doc.m_ZoomContext.m_nOrgX = 0;
    m_doc.m_ZoomContext.m_nOrgY = 0;
    const std::vector<uint32_t> shown = Pixels(m_win, 0, 0, 100, 100);
    EXPECT_GT(std::count(shown.begin(), shown.end(), Pixel(0, 0, 0)), 20);
    EXPECT_EQ(shown, moved);
}

// Only quarter turns 0 to 3 give a check mark: a larger turn draws
// nothing, where its unset points would give a stray line along the top.
TEST_F(AnnotationDraw, ACheckMarkTurnedPastThreeQuartersDrawsNothing)
{
    for (uint8_t nFlag : {uint8_t(4), uint8_t(7), uint8_t(255)}) {
        SCOPED_TRACE(int(nFlag));
        Fill(m_px, 0, 0, kWidth, kHeight, 0xFFFFFF);
        CPDAnnotCheckMark check;
        check.SetPDAnnotCheckMarkStru({nFlag, {Tw(100), Tw(80)}, {Tw(40), Tw(20)}, 15, {0, 0, 0}});
        check.Draw(&m_hdc, nullptr);
        const std::vector<uint32_t> px = Pixels(m_px, 0, 0, kWidth, kHeight);
        EXPECT_EQ(0, std::count(px.begin(), px.end(), Pixel(0, 0, 0)));
    }
}

// A stroke whose points cannot be had draws nothing; one whose count passes
// its points draws those it holds, no line on to the origin.
TEST_F(AnnotationDraw, AStrokeWithoutMemoryForItsPointsDrawsNothing)
{
    Fill(m_px, 0, 0, kWidth, kHeight, 0xFFFFFF);
    CPDAnnotFreeHand stroke;
    stroke.SetPDAnnotFreeHandStru({0, 150, {0, 0, 0}, 2});
    CPDPointArray pts;
    pts.Add({Tw(20), Tw(20)});
    pts.Add({Tw(200), Tw(100)});
    stroke.SetPDAnnotFreeHandData(pts);
    GC gc = DvGetGraphicContext(m_hdc)->m_struXvAsce.gc;
    XSetLineAttributes(m_dpy, gc, 0, LineSolid, CapButt, JoinMiter);
    XSetFunction(m_dpy, gc, GXxor);
    const CmFailingRun run = CmCallWithAllocationsFailingAfter(0, [&] { stroke.Draw(&m_hdc, nullptr); });
    EXPECT_TRUE(run.bFailed);
    EXPECT_FALSE(run.bThrown);
    std::vector<uint32_t> px = Pixels(m_px, 0, 0, kWidth, kHeight);
    EXPECT_EQ(0, std::count(px.begin(), px.end(), Pixel(0, 0, 0)));
    // The stroke's pen is set before its points are taken.
    XGCValues values = {};
    ASSERT_NE(0, XGetGCValues(m_dpy, gc, GCLineWidth | GCCapStyle | GCJoinStyle | GCFunction, &values));
    EXPECT_EQ(10, values.line_width);
    EXPECT_EQ(CapRound, values.cap_style);
    EXPECT_EQ(JoinRound, values.join_style);
    EXPECT_EQ(GXcopy, values.function);
    stroke.Draw(&m_hdc, nullptr);
    px = Pixels(m_px, 0, 0, kWidth, kHeight);
    EXPECT_GT(std::count(px.begin(), px.end(), Pixel(0, 0, 0)), 100);

    Fill(m_px, 0, 0, kWidth, kHeight, 0xFFFFFF);
    stroke.SetPDAnnotFreeHandStru({0, 150, {0, 0, 0}, 10});
    stroke.Draw(&m_hdc, nullptr);
    px = Pixels(m_px, 0, 0, kWidth, kHeight);
    EXPECT_GT(std::count(px.begin(), px.end(), Pixel(0, 0, 0)), 100);
    const std::vector<uint32_t> origin = Pixels(m_px, 0, 0, 10, 10);
    EXPECT_EQ(0, std::count(origin.begin(), origin.end(), Pixel(0, 0, 0)));
}

// Texts: one line per carriage return, an extent of n + 2 line heights, no
// line drawn for an empty last segment.
// A negative pen width draws as wide as its size: 150 twips either way
// are a line 10 pixels wide.
TEST_F(AnnotationDraw, NegativePenWidthsDrawAsTheirSize)
{
    std::vector<int> thickness;
    for (int16_t nWidth : {150, -150}) {
        Fill(m_px, 0, 0, kWidth, kHeight, 0xFFFFFF);
        CPDAnnotLine line;
        line.SetPDAnnotLineStru({0, {Tw(20), Tw(60)}, {Tw(220), Tw(60)}, nWidth, {0, 0, 0}});
        line.Draw(&m_hdc, nullptr);
        const std::vector<uint32_t> column = Pixels(m_px, 120, 0, 1, 120);
        thickness.push_back(int(std::count(column.begin(), column.end(), Pixel(0, 0, 0))));
    }
    EXPECT_EQ(thickness[0], 10);
    EXPECT_EQ(thickness[1], thickness[0]);
}

TEST_F(AnnotationDraw, TextLines)
{
    // Outside the slide sorter: on the view's window.
    DvGetGraphicContext(m_hdc)->m_bSlideSort = 0;
    Fill(m_win, 0, 0, kWindowWidth, kWindowHeight, 0xFFFFFF);
    tagPDAnnotText rec = {};
    rec.Color = {0, 0, 0};
    rec.StartPoint = {Tw(20), Tw(20)};
    rec.FontDescriptor.Height = 240;
    rec.FontDescriptor.Weight = 400;
    CPDAnnotText two;
    tagPDRect rc = DrawAnnotText(two, m_hdc, rec, L"Hello\rWorld");
    const int nTwoTall = rc.bottom - rc.top;
    EXPECT_GT(rc.right - rc.left, 0);
    const std::vector<uint32_t> inked = Pixels(m_win, 0, 0, kWidth, 120);
    EXPECT_GT(std::count(inked.begin(), inked.end(), Pixel(0, 0, 0)), 20);

    CPDAnnotText one;
    rc = DrawAnnotText(one, m_hdc, rec, L"Hello");
    const int nOneTall = rc.bottom - rc.top;
    // n + 2 lines: three for two lines, two for one.
    EXPECT_NEAR(nTwoTall * 2, nOneTall * 3, 30);
    EXPECT_TRUE(one.HitTest(25, 25, 0));

    // Outside the area being repainted nothing is drawn, but the extent is
    // still laid out.
    Fill(m_win, 0, 0, kWindowWidth, kWindowHeight, 0xFFFFFF);
    m_app.m_rcDrawArea = {200, 150, 300, 200};
    CPDAnnotText outside;
    rc = DrawAnnotText(outside, m_hdc, rec, L"Hello");
    EXPECT_EQ(nOneTall, rc.bottom - rc.top);
    const std::vector<uint32_t> blank = Pixels(m_win, 0, 0, kWidth, 120);
    EXPECT_EQ(0, std::count(blank.begin(), blank.end(), Pixel(0, 0, 0)));
    // Touching its edge is enough.
    m_app.m_rcDrawArea = {TWIPToX(rc.right, HDC(0)), TWIPToY(rc.bottom, HDC(0)), 300, 200};
    outside.Draw(&m_hdc, nullptr);
    const std::vector<uint32_t> touched = Pixels(m_win, 0, 0, kWidth, 120);
    EXPECT_GT(std::count(touched.begin(), touched.end(), Pixel(0, 0, 0)), 20);

    // The area is that of the module's viewer application, whatever the
    // context's: one repainting nothing draws nothing.
    Fill(m_win, 0, 0, kWindowWidth, kWindowHeight, 0xFFFFFF);
    m_app.m_rcDrawArea = {0, 0, kWindowWidth, kWindowHeight};
    PDPageViewApp idle;
    PDGlobal::SetApp(&idle);
    one.Draw(&m_hdc, nullptr);
    PDGlobal::SetApp(&m_app);
    const std::vector<uint32_t> none = Pixels(m_win, 0, 0, kWidth, 120);
    EXPECT_EQ(0, std::count(none.begin(), none.end(), Pixel(0, 0, 0)));
}

// A text's font size comes from the screen's height in millimetres: a screen
// that gives none lays the text out as one of 96 dots per inch, and one
// whose millimetres make less than a point a pixel still draws; neither
// divides by zero.
TEST_F(AnnotationDraw, TextOnAScreenWithoutUsableMillimetres)
{
    CGraphicContext* pContext = DvGetGraphicContext(m_hdc);
    pContext->m_bSlideSort = 0;
    Display* dpy = pContext->m_struXvAsce.dpyOutput;
    Screen* pScreen = ScreenOfDisplay(dpy, DefaultScreen(dpy));
    struct Restore {
        Screen* p;
        int mm;
        ~Restore() { p->mheight = mm; }
    } restore{pScreen, pScreen->mheight};
    tagPDAnnotText rec = {};
    rec.StartPoint = {Tw(20), Tw(20)};
    rec.FontDescriptor.Height = 240;
    rec.FontDescriptor.Weight = 400;
    auto bound = [&](int mm) {
        pScreen->mheight = mm;
        CPDAnnotText text;
        return DrawAnnotText(text, m_hdc, rec, L"Hello");
    };
    const tagPDRect at96 = bound(int(pScreen->height * 25.4 / 96.0 + 0.5));
    const tagPDRect none = bound(0);
    EXPECT_EQ(at96.right - at96.left, none.right - none.left);
    EXPECT_EQ(at96.bottom - at96.top, none.bottom - none.top);
    EXPECT_GT(none.right - none.left, 0);
    // One millimetre over the screen's height: less than a point a pixel.
    const tagPDRect tiny = bound(1);
    EXPECT_GT(tiny.right - tiny.left, 0);
}

// The pointer's label on the view's window: the extent, the shortened
// label, and the text colour by the palette.
TEST_F(AnnotationDraw, PointerLabels)
{
    CGraphicContext context;
    HDC hWin = WhiteWindow(context);
    ASSERT_NE(0u, hWin);

    CPDPointer red;
    DrawPointer(red, hWin, {{255, 0, 0}, {Tw(200), Tw(60)}, 0}, L"Bob");
    XFontStruct* pFont = XLoadQueryFont(m_dpy, "9x15");
    ASSERT_NE(nullptr, pFont) << "the misc fonts are needed";
    // The label is as high as the text's own extents, not the font's.
    int nDirection = 0, nAscent = 0, nDescent = 0;
    XCharStruct overall = {};
    XTextExtents(pFont, "Bob", 3, &nDirection, &nAscent, &nDescent, &overall);
    ASSERT_LT(overall.ascent + overall.descent, pFont->ascent + pFont->descent) << "the case needs the difference";
    const int h = overall.ascent + overall.descent + 20, w = XTextWidth(pFont, "Bob", 3) + 30;
    tagPDRect rc = {};
    red.GetBound(rc);
    EXPECT_EQ(Tw(200) - XToTWIP(hWin, w + 13), rc.left);
    EXPECT_EQ(Tw(200), rc.right);
    EXPECT_EQ(Tw(60) - YToTWIP(hWin, h / 2), rc.top);
    std::vector<uint32_t> label = Pixels(m_win, 200 - w, 60 - h / 2, w, h);
    const auto count = [&](uint32_t pixel) { return std::count(label.begin(), label.end(), pixel); };
    EXPECT_GT(count(Pixel(255, 0, 0)), 200);
    EXPECT_GT(count(Pixel(255, 255, 255)), 10) << "white text on red";

    Fill(m_win, 0, 0, kWindowWidth, kWindowHeight, 0x808080);
    CPDPointer yellow;
    DrawPointer(yellow, hWin, {{255, 255, 0}, {Tw(200), Tw(60)}, 0}, L"Bob");
    label = Pixels(m_win, 200 - w, 60 - h / 2, w, h);
    EXPECT_GT(count(Pixel(0, 0, 0)), 10) << "black text on yellow";

    // A long label ends in three full stops and fits 80 pixels; a later
    // change of the label keeps the shortened one.
    CPDPointer longer;
    DrawPointer(longer, hWin, {{0, 0, 255}, {Tw(300), Tw(150)}, 0}, L"Bartholomew Smithers");
    const std::wstring cut = longer.GetPointerCutText();
    ASSERT_GE(cut.size(), 4u);
    EXPECT_EQ(L"...", cut.substr(cut.size() - 3));
    EXPECT_LE(XTextWidth(pFont, std::string(cut.begin(), cut.end()).c_str(), int(cut.size())), 80);
    // One character more (the fixed font's width) would not fit.
    EXPECT_GT(XTextWidth(pFont, std::string(cut.begin(), cut.end()).c_str(), int(cut.size())) +
                  pFont->max_bounds.width,
              80);
    longer.SetPDPointerTextData(L"Al", 2);
    longer.Draw(&hWin, nullptr);
    EXPECT_EQ(cut, std::wstring(longer.GetPointerCutText()));

    // No label: 40 x 20.
    CPDPointer bare;
    DrawPointer(bare, hWin, {{0, 0, 255}, {Tw(100), Tw(200)}, 0}, nullptr);
    bare.GetBound(rc);
    EXPECT_EQ(Tw(100) - XToTWIP(hWin, 53), rc.left);
    EXPECT_EQ(Tw(200) + YToTWIP(hWin, 10), rc.bottom);
    // A label given after a drawing without one is shortened at the next
    // drawing and shown: nothing was made of the missing one.
    bare.SetPDPointerTextData(L"Bob", 3);
    bare.Draw(&hWin, nullptr);
    ASSERT_NE(nullptr, bare.GetPointerCutText());
    EXPECT_EQ(std::wstring(L"Bob"), bare.GetPointerCutText());
    bare.GetBound(rc);
    EXPECT_EQ(Tw(100) - XToTWIP(hWin, w + 13), rc.left);
    XFreeFont(m_dpy, pFont);
    ReleaseWindowContext(hWin, context);
}

// The application with memory contexts of its page view, for the scratch
// pixmaps of turned drawings.
class MemoryApp : public PDPageViewApp {
public:
    HDC CreateMemoryGC(void*) override { return CreateCompatibleDC(0, this); }
};

// Where pixel (x, y) of an upright w x h drawing lands in the area of the
// output that a page turned by nDegree shows it in.
std::pair<int, int> TurnedBack(int nDegree, int x, int y, int w, int h)
{
    switch (nDegree) {
    case 90:
        return {y, w - 1 - x};
    case 180:
        return {w - 1 - x, h - 1 - y};
    default:
        return {h - 1 - y, x};
    }
}

class TurnedDraw : public AnnotationDraw {
protected:
    void SetUp() override
    {
        AnnotationDraw::SetUp();
        if (HasFatalFailure())
            return;
        m_memApp.m_pActiveDoc = &m_doc;
        m_memApp.m_pWbView = &m_view;
        m_pFixtureApp = &m_memApp;
        PDGlobal::SetApp(&m_memApp);
        m_memApp.m_rcDrawArea = m_app.m_rcDrawArea;
        DvSetDrawApp(m_hdc, &m_memApp);
        m_doc.SetApp(&m_memApp);
        ASSERT_TRUE(m_doc.NewDocumentHeader());
        m_doc.SetPageCount(1);
        auto* pPage = new CPDWbPage(&m_doc);
        pPage->SetPageNo(0);
        m_doc.SetCurrentPage(pPage, 0);
        m_pHeader = pPage->GetPDPageHeader();
        ASSERT_NE(nullptr, m_pHeader);
    }

    // Pixels of the upright drawing that differ from where the turned
    // drawing put them on the output.
    int Misplaced(int nDegree, const std::vector<uint32_t>& upright, int w, int h, const std::vector<uint32_t>& area)
    {
        const int aw = nDegree == 180 ? w : h;
        int n = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const std::pair<int, int> at = TurnedBack(nDegree, x, y, w, h);
                n += upright[size_t(y * w + x)] != area[size_t(at.second * aw + at.first)];
            }
        }
        return n;
    }

    MemoryApp m_memApp;
    CPDWbPageHeader* m_pHeader = nullptr;
};

// Turned drawing needs a scratch pixmap of the extent: an empty extent, or
// one with a side X cannot hold in its 16-bit coordinates, draws nothing.
TEST_F(TurnedDraw, ExtentsWithoutARoomyPixmapAreRefused)
{
    struct Case {
        const char* name;
        tagPDRect rc;
        bool bDrawn;
    } const kCases[] = {
        {"30 x 30", {10, 10, 40, 40}, true},
        {"no width", {10, 10, 10, 40}, false},
        {"upside down", {10, 40, 40, 10}, false},
        {"40000 wide", {0, 0, 40000, 10}, false},
        {"70000 high", {0, 0, 10, 70000}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        bool bCalled = false;
        EXPECT_EQ(c.bDrawn, PDDrawTurned(&m_hdc, c.rc, 90, [&](const PDTurnedTarget&) { bCalled = true; }));
        EXPECT_EQ(c.bDrawn, bCalled);
    }
}

// A pointer on a page shown turned: its label is drawn upright into a turned
// copy of its extent on the output, so the output shows the unturned label
// turned back, pixel for pixel.
TEST_F(TurnedDraw, PointerLabelStaysUpright)
{
    XFontStruct* pFont = XLoadQueryFont(m_dpy, "9x15");
    ASSERT_NE(nullptr, pFont) << "the misc fonts are needed";
    // The label is as high as the text's own extents, not the font's.
    int nDirection = 0, nAscent = 0, nDescent = 0;
    XCharStruct overall = {};
    XTextExtents(pFont, "Bob", 3, &nDirection, &nAscent, &nDescent, &overall);
    ASSERT_LT(overall.ascent + overall.descent, pFont->ascent + pFont->descent) << "the case needs the difference";
    const int h = overall.ascent + overall.descent + 20, w = XTextWidth(pFont, "Bob", 3) + 30;
    XFreeFont(m_dpy, pFont);
    const tagPDPointer rec = {{255, 0, 0}, {Tw(160), Tw(120)}, 0};

    Fill(m_win, 0, 0, kWindowWidth, kWindowHeight, 0xFFFFFF);
    CPDPointer upright;
    DrawPointer(upright, m_hdc, rec, L"Bob");
    const std::vector<uint32_t> label = Pixels(m_win, 160 - w, 120 - h / 2, w, h);
    ASSERT_GT(std::count(label.begin(), label.end(), Pixel(255, 0, 0)), 200);

    for (int r : {90, 180, 270}) {
        SCOPED_TRACE(r);
        m_pHeader->SetDocumentRotationDegree(r);
        Fill(m_px, 0, 0, kWidth, kHeight, 0xFFFFFF);
        CPDPointer turned;
        DrawPointer(turned, m_hdc, rec, L"Bob");
        tagPDRect rc = {};
        turned.GetBound(rc);
        const int aw = r == 180 ? w : h, ah = r == 180 ? h : w;
        ASSERT_EQ(aw, TWIPToX(rc.right, HDC(0)) - TWIPToX(rc.left, HDC(0)));
        ASSERT_EQ(ah, TWIPToY(rc.bottom, HDC(0)) - TWIPToY(rc.top, HDC(0)));
        const std::vector<uint32_t> area = Pixels(m_px, TWIPToX(rc.left, HDC(0)), TWIPToY(rc.top, HDC(0)), aw, ah);
        EXPECT_EQ(0, Misplaced(r, label, w, h, area));
    }

    // A turned label outside the area being repainted is not drawn.
    m_memApp.m_rcDrawArea = {0, 0, 20, 20};
    Fill(m_px, 0, 0, kWidth, kHeight, 0xFFFFFF);
    CPDPointer hidden;
    DrawPointer(hidden, m_hdc, rec, L"Bob");
    const std::vector<uint32_t> all = Pixels(m_px, 0, 0, kWidth, kHeight);
    EXPECT_EQ(all.size(), size_t(std::count(all.begin(), all.end(), Pixel(255, 255, 255))));
}

// At some zooms the twips of a turned label's extent lose a pixel on the way
// back, so that the extent on the output is a pixel narrower than the label:
// the turned drawing keeps to the copy of the extent it made, and the label
// is drawn. The first zoom and position (searched, as they follow the
// screen's twips per pixel) where that happens on a page turned halfway.
TEST_F(TurnedDraw, APointerWhoseExtentLosesAPixelStillDrawsTurned)
{
    XFontStruct* pFont = XLoadQueryFont(m_dpy, "9x15");
    ASSERT_NE(nullptr, pFont) << "the misc fonts are needed";
    const int w = XTextWidth(pFont, "Bob", 3) + 30;
    XFreeFont(m_dpy, pFont);
    m_pHeader->SetDocumentRotationDegree(180);
    bool bFound = false;
    for (int nZoom = 30; nZoom < 300 && !bFound; nZoom += 7) {
        m_doc.SetDocZoomFactor(nZoom / 100.0);
        for (int16_t x = Tw(150); x < Tw(150) + 60 && !bFound; ++x) {
            Fill(m_px, 0, 0, kWidth, kHeight, 0xFFFFFF);
            CPDPointer turned;
            DrawPointer(turned, m_hdc, {{255, 0, 0}, {x, Tw(120)}, 0}, L"Bob");
            tagPDRect rc = {};
            turned.GetBound(rc);
            // In pixels of the view at the document's zoom.
            const tagPDRect d = PDDeviceExtent(&m_memApp, rc);
            if (d.right - d.left >= w)
                continue;
            bFound = true;
            SCOPED_TRACE(std::to_string(nZoom) + "% at " + std::to_string(x));
            const std::vector<uint32_t> area = Pixels(m_px, d.left, d.top, d.right - d.left, d.bottom - d.top);
            EXPECT_GT(std::count(area.begin(), area.end(), Pixel(255, 0, 0)), 200);
        }
    }
    EXPECT_TRUE(bFound) << "no zoom lost a pixel";
}

// Text turned by 90, 180 and 270 degrees likewise; a turn that is not a
// right angle draws nothing.
TEST_F(TurnedDraw, TurnedTextIsTheUprightTextTurnedBack)
{
    tagPDAnnotText rec = {};
    rec.Color = {0, 0, 160};
    rec.StartPoint = {Tw(150), Tw(120)};
    rec.FontDescriptor.Height = 240;
    rec.FontDescriptor.Weight = 400;
    for (int o : {90, 180, 270}) {
        SCOPED_TRACE(o);
        rec.FontDescriptor.Orientation = int16_t(o * 10);
        Fill(m_px, 0, 0, kWidth, kHeight, 0xFFFFFF);
        CPDAnnotText turned;
        const tagPDRect rc = DrawAnnotText(turned, m_hdc, rec, L"Hi\rWorld");
        const int aw = TWIPToX(rc.right, HDC(0)) - TWIPToX(rc.left, HDC(0)), ah = TWIPToY(rc.bottom, HDC(0)) - TWIPToY(rc.top, HDC(0));
        ASSERT_GT(aw, 0);
        ASSERT_GT(ah, 0);
        const std::vector<uint32_t> area = Pixels(m_px, TWIPToX(rc.left, HDC(0)), TWIPToY(rc.top, HDC(0)), aw, ah);
        // The upright text at the same start, in the unturned extent.
        const int w = o == 180 ? aw : ah, h = o == 180 ? ah : aw;
        rec.FontDescriptor.Orientation = 0;
        Fill(m_px, 0, 0, kWidth, kHeight, 0xFFFFFF);
        CPDAnnotText upright;
        DrawAnnotText(upright, m_hdc, rec, L"Hi\rWorld");
        const std::vector<uint32_t> text = Pixels(m_px, 150, 120, w, h);
        ASSERT_GT(std::count(text.begin(), text.end(), Pixel(0, 0, 160)), 20);
        EXPECT_EQ(0, Misplaced(o, text, w, h, area));
    }

    rec.FontDescriptor.Orientation = 450;
    Fill(m_px, 0, 0, kWidth, kHeight, 0xFFFFFF);
    CPDAnnotText slanted;
    DrawAnnotText(slanted, m_hdc, rec, L"Hi");
    const std::vector<uint32_t> all = Pixels(m_px, 0, 0, kWidth, kHeight);
    EXPECT_EQ(all.size(), size_t(std::count(all.begin(), all.end(), Pixel(255, 255, 255))));
}

// Texts and pointer labels through the application's pango layout (the
// shipped drawing library, started by the viewer application), against
// pango-view drawing the same lines at 96 dots per inch: each line where its
// line height puts it, the extent from pango's widths, the label sized and
// shortened by pango's measure.
// The library's layout, with the weights and sizes it is handed kept.
class WeightRecorder : public IPDPangoText {
public:
    explicit WeightRecorder(IPDPangoText* p) : m_p(p) {}
    void SetPangoLayoutAttr(int size, PangoWeight weight, PangoStyle style, char* family) override
    {
        weights.push_back(int(weight));
        sizes.push_back(size);
        m_p->SetPangoLayoutAttr(size, weight, style, family);
    }
    void SetPangoLayoutText(const char* text, int length) override { m_p->SetPangoLayoutText(text, length); }
    void GetPangoLayoutFontInfo(int* ascent, int* descent, int* maxwidth) override
    {
        m_p->GetPangoLayoutFontInfo(ascent, descent, maxwidth);
    }
    void GetPangoLayoutIndexPos(int index, PangoRectangle* pos) override { m_p->GetPangoLayoutIndexPos(index, pos); }
    void RenderText(Window win, GC gc, int x, int y, const char* text, int length) override
    {
        m_p->RenderText(win, gc, x, y, text, length);
    }

    std::vector<int> weights;
    std::vector<int> sizes;

private:
    IPDPangoText* m_p;
};

class AnnotationPango : public AnnotationDraw {
protected:
    void SetUp() override
    {
        AnnotationDraw::SetUp();
        if (HasFatalFailure())
            return;
        m_app.LoadDrawingLibrary();
        ASSERT_NE(nullptr, m_app.GetPangoText()) << "the shipped libgdiplus.so gave no pango layout";
    }
    void TearDown() override
    {
        if (m_pLibrary)
            m_app.SetPangoText(m_pLibrary);
        AnnotationDraw::TearDown();
    }

    // The library's layout behind the recorder until the test ends; the
    // context of a white window to draw on.
    HDC Recorded(WeightRecorder& recorder, CGraphicContext& context)
    {
        m_pLibrary = m_app.GetPangoText();
        m_app.SetPangoText(&recorder);
        return WhiteWindow(context);
    }

    // pango-view's picture of the text in the font and colours; its size.
    bool Reference(const std::string& text, const std::string& font, const std::string& colours,
                   const std::string& png, int* pW, int* pH)
    {
        std::string out;
        if (RunTool("pango-view --backend=cairo --dpi=96 --margin=0 --font='" + font + "' " + colours +
                        " -q --output=" + png + " --text='" + text + "'",
                    &out) != 0) {
            ADD_FAILURE() << out;
            return false;
        }
        if (RunTool("/usr/bin/python3 -c \"from PIL import Image; print(*Image.open('" + png + "').size)\"", &out) != 0)
            return false;
        return sscanf(out.c_str(), "%d %d", pW, pH) == 2;
    }

    // PSNR of our drawable's area at (x, y) against the reference picture.
    double Psnr(Drawable d, int x, int y, const std::string& png, int w, int h)
    {
        const std::string ours = m_dir.Path("ours.ppm");
        double psnr = 0, differ = 1;
        if (!WritePpm(ours, Pixels(d, x, y, w, h), w, h) || !CompareImages(ours, png, 32, &psnr, &differ))
            return 0;
        return psnr;
    }

    GdipTestDir m_dir;
    IPDPangoText* m_pLibrary = nullptr;
};

// "Hello" and "World" in Sans 12 on two lines: each line drawn with its top
// one line height below the last, the extent as wide as the wider line and
// three line heights high.
TEST_F(AnnotationPango, TextLinesMatchPangoView)
{
    CGraphicContext context;
    HDC hdc = WhiteWindow(context);
    ASSERT_NE(0u, hdc);
    const int screen = DefaultScreen(m_dpy);
    const int nPointTwips = DisplayHeightMM(m_dpy, screen) * 72 / DisplayHeight(m_dpy, screen);
    tagPDAnnotText rec = {};
    rec.Color = {0, 0, 0};
    rec.StartPoint = {Tw(20), Tw(30)};
    rec.FontDescriptor.Height = int16_t(12 * nPointTwips);  // 12 points
    rec.FontDescriptor.Weight = 400;
    CPDAnnotText text;
    text.SetPDAnnotTextStru(rec);
    text.SetPDAnnotTextExtraData(PDUTF16String(L"Hello\rWorld"));
    text.Draw(&hdc, nullptr);

    int w0 = 0, h0 = 0, w1 = 0, h1 = 0;
    const std::string hello = m_dir.Path("hello.png"), world = m_dir.Path("world.png");
    ASSERT_TRUE(Reference("Hello", "Sans 12", "", hello, &w0, &h0));
    ASSERT_TRUE(Reference("World", "Sans 12", "", world, &w1, &h1));
    tagPDRect rc = {};
    text.GetBound(rc);
    const int nWidth = TWIPToX(rc.right, HDC(0)) - TWIPToX(rc.left, HDC(0));
    const int nLine = (TWIPToY(rc.bottom, HDC(0)) - TWIPToY(rc.top, HDC(0))) / 3;
    EXPECT_NEAR(std::max(w0, w1), nWidth, 1);
    EXPECT_NEAR(h0, nLine, 2);
    EXPECT_GE(Psnr(m_win, 20, 30, hello, w0, h0), 30.0);
    EXPECT_GE(Psnr(m_win, 20, 30 + nLine, world, w1, h1), 30.0);
    ReleaseWindowContext(hdc, context);
}

// A text's weight goes to pango as the record has it: pango draws one below
// its range as its lightest and one above as its heaviest.
TEST_F(AnnotationPango, TextWeightsGoToPangoAsTheyAre)
{
    WeightRecorder recorder(m_app.GetPangoText());
    CGraphicContext context;
    HDC hdc = Recorded(recorder, context);
    ASSERT_NE(0u, hdc);
    auto drawn = [&](uint16_t nWeight) {
        Fill(m_win, 0, 0, kWindowWidth, kWindowHeight, 0xFFFFFF);
        tagPDAnnotText rec = {};
        rec.StartPoint = {Tw(20), Tw(30)};
        rec.FontDescriptor.Height = 360;
        rec.FontDescriptor.Weight = nWeight;
        CPDAnnotText text;
        DrawAnnotText(text, hdc, rec, L"Hello");
        return Pixels(m_win, 0, 0, kWidth, 120);
    };
    const std::vector<uint32_t> light = drawn(100), heavy = drawn(1000);
    EXPECT_NE(light, heavy);
    EXPECT_EQ(light, drawn(0));
    EXPECT_EQ(heavy, drawn(5000));
    EXPECT_EQ(heavy, drawn(65535));
    EXPECT_EQ(recorder.weights, (std::vector<int>{100, 1000, 0, 5000, 65535}));
    ReleaseWindowContext(hdc, context);
}

// A text's size in pango is its point size at the active document's zoom;
// with no document active, at its own size.
TEST_F(AnnotationPango, TextSizesFollowTheActiveDocumentsZoom)
{
    WeightRecorder recorder(m_app.GetPangoText());
    CGraphicContext context;
    HDC hdc = Recorded(recorder, context);
    ASSERT_NE(0u, hdc);
    const int screen = DefaultScreen(m_dpy);
    const int nPointTwips = DisplayHeightMM(m_dpy, screen) * 72 / DisplayHeight(m_dpy, screen);
    ASSERT_GT(nPointTwips, 0);
    tagPDAnnotText rec = {};
    rec.StartPoint = {Tw(20), Tw(30)};
    rec.FontDescriptor.Height = int16_t(-12 * nPointTwips);
    rec.FontDescriptor.Weight = 400;
    const double fZoom = m_doc.GetDocZoomFactor();
    for (CPDDocument* pActive : {&m_doc, static_cast<CPDDocument*>(nullptr)}) {
        m_app.m_pActiveDoc = pActive;
        m_doc.SetDocZoomFactor(2.0);
        CPDAnnotText text;
        DrawAnnotText(text, hdc, rec, L"Hello");
    }
    m_app.m_pActiveDoc = &m_doc;
    m_doc.SetDocZoomFactor(fZoom);
    EXPECT_EQ(recorder.sizes, (std::vector<int>{24, 12}));
    ReleaseWindowContext(hdc, context);
}

// The pointer's label in bold Courier 10: white text on its red body,
// the body 30 pixels wider and 16 higher than pango's text, a long name
// shortened to what pango measures within 80 pixels.
TEST_F(AnnotationPango, PointerLabelMatchesPangoView)
{
    CGraphicContext context;
    HDC hWin = WhiteWindow(context);
    ASSERT_NE(0u, hWin);
    CPDPointer red;
    DrawPointer(red, hWin, {{255, 0, 0}, {Tw(200), Tw(60)}, 0}, L"Bob");

    int tw = 0, th = 0;
    const std::string bob = m_dir.Path("bob.png");
    ASSERT_TRUE(Reference("Bob", "Courier Bold 10", "--foreground=white --background=red", bob, &tw, &th));
    tagPDRect rc = {};
    red.GetBound(rc);
    const int w = TWIPToX(rc.right, HDC(0)) - TWIPToX(rc.left, HDC(0)) - 13;
    const int h = TWIPToY(rc.bottom, HDC(0)) - TWIPToY(rc.top, HDC(0));
    EXPECT_NEAR(tw + 30, w, 1);
    EXPECT_NEAR(th + 16, h, 2);
    // The text's top left corner: (X - w + 5, Y - th / 2 - 3) from the tip.
    EXPECT_GE(Psnr(m_win, 200 - w + 5, 60 - (h - 16) / 2 - 3, bob, tw, th), 25.0);

    CPDPointer longer;
    DrawPointer(longer, hWin, {{0, 0, 255}, {Tw(300), Tw(150)}, 0}, L"Bartholomew Smithers");
    const std::wstring cut = longer.GetPointerCutText();
    ASSERT_GE(cut.size(), 4u);
    ASSERT_LT(cut.size(), 20u);
    EXPECT_EQ(L"...", cut.substr(cut.size() - 3));
    int cw = 0, ch = 0;
    ASSERT_TRUE(Reference(std::string(cut.begin(), cut.end()), "Courier Bold 10", "", m_dir.Path("cut.png"), &cw,
                          &ch));
    EXPECT_LE(cw, 81);
    ReleaseWindowContext(hWin, context);
}

}  // namespace
