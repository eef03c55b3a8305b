// The annotation tools on a private Xvfb (1280 x 1024, 96 dpi) under the
// page view's window: gestures made by xdotool reach the page view's X event
// handlers, which hand them to the current tool, and each record the view's
// drawing context adds to the document is checked in page twips (from the
// server's own screen size) at zoom 1 and 2 and page rotations 0, 90, 180
// and 270; the pick tool deletes through the view what lies under it; the
// text box typed by xdotool; the manager's list and the gestures' edge cases
// without input; the feedback drawn in XOR on the window.
#include "docshare/viewer/tests/DvX11Fixture.h"
#include "docshare/common/tests/PDTraceTestSupport.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/model/PDAnnotation.h"
#include "docshare/model/PDAnnotationPage.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/PDWbPageHeader.h"
#include "docshare/viewer/DvDrawingTools.h"
#include "docshare/viewer/DvTextTool.h"
#include "docshare/viewer/DvWbView.h"
#include "docshare/viewer/tests/DvOnePageDocument.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kPageW = 4800, kPageH = 3600;

// Keeps what the tools finish; the view a tool asks for is the page view.
class KeepingContext : public CDvDrawingContext {
public:
    CPDView* GetView() override { return m_pView; }
    void OnDrawFinish(CPDObject* pObject) override { m_objects.emplace_back(pObject); }
    uint8_t OnCommand(int nCmd, LPARAM lParam) override
    {
        if (nCmd == PD_CMD_PICK_OBJECT)
            m_picks.push_back(*reinterpret_cast<const NS_PICK_OBJECT*>(lParam));
        return true;
    }
    void SetCapture(CDvDrawingObject* pTool) override { m_pCapture = pTool; }
    CPDView* m_pView = nullptr;
    CDvDrawingObject* m_pCapture = nullptr;
    std::vector<std::unique_ptr<CPDObject>> m_objects;
    std::vector<NS_PICK_OBJECT> m_picks;
};

// The objects the document takes (10010) and deletes (10012), as the
// page view's drawing context hands them on; the document owns them.
class AnnotationNotes : public CPDView {
public:
    int OnDocNotify(WPARAM code, LPARAM data) override
    {
        if (code == 10010)
            added.push_back(reinterpret_cast<const tagNS_OBJCREATE*>(data)->pObject);
        if (code == 10012)
            deleted.push_back(reinterpret_cast<const tagNS_OBJDELETE*>(data)->pObject);
        return 1;
    }
    std::vector<CPDIDObject*> added;
    std::vector<const void*> deleted;
};

class DvToolsTest : public DvX11Fixture24 {
protected:
    void SetUp() override
    {
        DvX11Fixture24::SetUp();
        if (HasFatalFailure())
            return;
        m_page = DvAddOnePage(m_doc);
        ASSERT_NE(nullptr, m_page);
        m_page->GetPDPageHeader()->SetPageFrame({0, 0, kPageW, kPageH});
        m_doc.SetCurrentPage(m_page, 0);
        m_doc.m_nCurPagePos = m_doc.m_nFocusPagePos = 0;
        ASSERT_TRUE(m_doc.AddAnnotationPage(new CPDAnnotationPage(&m_doc, 0)));
        m_doc.AddView(&m_notes);
        m_pView = new CDvWbView();
        m_pView->SetApp(&m_app);
        m_pView->InitView(m_win);
        m_pView->SetClientRect({0, 0, kWindowWidth, kWindowHeight});
        m_doc.AddView(m_pView);
        m_pView->SetMasterDoc(&m_doc);
        m_app.m_pWbView = m_pView;
        m_ctx.m_pView = m_pView;
        m_pMgr = m_pView->GetDrawingMgr();
        ASSERT_NE(nullptr, m_pMgr);
        m_pMgr->SetLineWidth(3);
        XSelectInput(m_dpy, m_win, ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask);
        XSync(m_dpy, False);
    }
    void TearDown() override
    {
        m_doc.RemoveView(m_pView);
        m_doc.RemoveView(&m_notes);
        delete m_pView;
        DvX11Fixture24::TearDown();
    }

    // An X event of the window to the page view's handler for it, as a
    // host binds them; the view hands it to the current tool.
    void Route(XEvent& ev)
    {
        if (ev.type == ButtonPress && ev.xbutton.button == 1)
            m_pView->OnLButtonDown(nullptr, &ev);
        else if (ev.type == ButtonRelease && ev.xbutton.button == 1)
            m_pView->OnLButtonUp(nullptr, &ev);
        else if (ev.type == MotionNotify)
            m_pView->OnMouseMove(nullptr, &ev);
        else if (ev.type == KeyPress)
            m_pView->OnKeyDown(nullptr, &ev.xkey);
    }

    // xdotool's actions on the server, then every event they made routed,
    // up to the F12 that ends them; an F1 among them runs onF1.
    void Drive(const std::string& strActions, const std::function<void()>& onF1 = nullptr)
    {
        const std::string cmd = "DISPLAY=" + std::string(DisplayString(m_dpy)) + " xdotool " + strActions +
                                " mousemove 300 230 key F12";
        ASSERT_EQ(0, std::system(cmd.c_str())) << cmd;
        for (int round = 0; round < 400; ++round) {
            XEvent ev;
            if (!XCheckWindowEvent(m_dpy, m_win, ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask,
                                   &ev)) {
                XSync(m_dpy, False);
                pollfd p{ConnectionNumber(m_dpy), POLLIN, 0};
                poll(&p, 1, 50);
                continue;
            }
            if (ev.type == KeyPress && XLookupKeysym(&ev.xkey, 0) == XK_F12)
                return;
            if (ev.type == KeyPress && XLookupKeysym(&ev.xkey, 0) == XK_F1) {
                if (onF1)
                    onF1();
                continue;
            }
            Route(ev);
        }
        FAIL() << "the events of " << strActions << " did not all arrive";
    }

    std::string Drag(int x1, int y1, int x2, int y2)
    {
        return "mousemove " + std::to_string(x1) + " " + std::to_string(y1) + " mousedown 1 mousemove " +
               std::to_string((x1 + x2) / 2) + " " + std::to_string((y1 + y2) / 2) + " mousemove " +
               std::to_string(x2) + " " + std::to_string(y2) + " mouseup 1";
    }

    // Twips per window pixel at the zoom, from the server's screen.
    double TwipsX(double dZoom) const
    {
        const int s = DefaultScreen(m_dpy);
        return DisplayWidthMM(m_dpy, s) * 1440.0 / (DisplayWidth(m_dpy, s) * 25.4) / dZoom;
    }
    double TwipsY(double dZoom) const
    {
        const int s = DefaultScreen(m_dpy);
        return DisplayHeightMM(m_dpy, s) * 1440.0 / (DisplayHeight(m_dpy, s) * 25.4) / dZoom;
    }
    // A window point of a page shown turned by the degree, on the page.
    POINT Unturned(POINT pt, int nDegree) const
    {
        const int w = TWIPX(kPageW, &m_app), h = TWIPY(kPageH, &m_app);
        switch (nDegree) {
        case 90:
            return {pt.y, h - pt.x};
        case 180:
            return {w - pt.x, h - pt.y};
        case 270:
            return {w - pt.y, pt.x};
        default:
            return pt;
        }
    }
    tagPDPoint16 Twips(POINT pt, int nDegree, double dZoom) const
    {
        const POINT p = Unturned(pt, nDegree);
        return {int16_t(p.x * TwipsX(dZoom)), int16_t(p.y * TwipsY(dZoom))};
    }
    int16_t Width(double dPixels, double dZoom) const { return int16_t(std::lround(dPixels * TwipsX(dZoom))); }

    void SetView(double dZoom, int nDegree)
    {
        m_doc.SetDocZoomFactor(dZoom);
        m_page->GetPDPageHeader()->SetDocumentRotationDegree(uint16_t(nDegree));
    }

    CPDWbPage* m_page = nullptr;
    CDvWbView* m_pView = nullptr;
    CDvDrawingMgr* m_pMgr = nullptr;
    AnnotationNotes m_notes;
    // For the tools driven without input.
    KeepingContext m_ctx;
};

void ExpectPoint(const tagPDPoint16& got, const tagPDPoint16& want, const std::string& where)
{
    EXPECT_EQ(got.x, want.x) << where;
    EXPECT_EQ(got.y, want.y) << where;
}

// Every shape and pen tool at zoom 1 and 2 and every quarter turn: the
// record in page twips, its width and colour, the check mark's orientation.
TEST_F(DvToolsTest, GesturesBecomeRecordsInPageTwips)
{
    const POINT a = {40, 50}, m = {80, 70}, b = {120, 90};
    const tagPDColor red = {255, 0, 0};
    for (double dZoom : {1.0, 2.0}) {
        for (int nDegree : {0, 90, 180, 270}) {
            SetView(dZoom, nDegree);
            const std::string where = "zoom " + std::to_string(dZoom) + " degree " + std::to_string(nDegree);
            struct Tool {
                int nIndex;
                uint16_t nType;
            } tools[] = {{DV_TOOL_LINE, PD_OBJ_ANNOT_LINE},         {DV_TOOL_RECTANGLE, PD_OBJ_ANNOT_RECT},
                         {DV_TOOL_ELLIPSE, PD_OBJ_ANNOT_ELLIPSE},   {DV_TOOL_CHECKMARK, PD_OBJ_ANNOT_CHECKMARK},
                         {DV_TOOL_XMARK, PD_OBJ_ANNOT_XCHECKMARK},  {DV_TOOL_PENCIL, PD_OBJ_ANNOT_FREEHAND},
                         {DV_TOOL_HIGHLIGHTER, PD_OBJ_ANNOT_HILIGHT}, {DV_TOOL_ARROW_LINE, PD_OBJ_ANNOT_LINE},
                         {DV_TOOL_DOUBLE_ARROW_LINE, PD_OBJ_ANNOT_LINE}};
            // One xdotool run per view: a drag with each tool, F1 between.
            std::string strActions;
            for (size_t i = 0; i < sizeof(tools) / sizeof(tools[0]); ++i)
                strActions += Drag(a.x, a.y, b.x, b.y) + " key F1 ";
            // Each drag adds one object to the document, kept in tool order.
            std::vector<std::vector<CPDIDObject*>> finished;
            size_t nTool = 0;
            m_notes.added.clear();
            m_pMgr->SetCurrentTool(tools[0].nIndex);
            Drive(strActions, [&] {
                finished.push_back(m_notes.added);
                m_notes.added.clear();
                if (++nTool < sizeof(tools) / sizeof(tools[0]))
                    m_pMgr->SetCurrentTool(tools[nTool].nIndex);
            });
            ASSERT_EQ(finished.size(), sizeof(tools) / sizeof(tools[0])) << where;
            for (size_t k = 0; k < finished.size(); ++k) {
                const Tool& t = tools[k];
                const std::string w = where + " tool " + std::to_string(t.nIndex);
                ASSERT_EQ(finished[k].size(), 1u) << w;
                CPDIDObject* pObj = finished[k][0];
                ASSERT_NE(pObj, nullptr) << w;
                EXPECT_EQ(pObj->GetPDDocument(), &m_doc) << w;
                EXPECT_EQ(pObj->GetObjectType(), t.nType) << w;
                const tagPDPoint16 ta = Twips(a, nDegree, dZoom), tb = Twips(b, nDegree, dZoom);
                if (auto* p = dynamic_cast<CPDAnnotLine*>(pObj)) {
                    const tagPDAnnotLine& r = p->GetPDAnnotLineStru();
                    EXPECT_EQ(r.Flag, t.nIndex == DV_TOOL_ARROW_LINE ? 1 : t.nIndex == DV_TOOL_DOUBLE_ARROW_LINE ? 2 : 0)
                        << w;
                    ExpectPoint(r.StartPoint, ta, w);
                    ExpectPoint(r.EndPoint, tb, w);
                    EXPECT_EQ(r.Width, Width(3, dZoom)) << w;
                    EXPECT_EQ(r.Color.red, red.red) << w;
                } else if (auto* p = dynamic_cast<CPDAnnotRect*>(pObj)) {
                    const tagPDAnnotRect& r = p->GetPDAnnotRectStru();
                    EXPECT_EQ(r.Flag, 1) << w;
                    ExpectPoint({r.Rect.left, r.Rect.top}, ta, w);
                    ExpectPoint({r.Rect.right, r.Rect.bottom}, tb, w);
                } else if (auto* p = dynamic_cast<CPDAnnotEllipse*>(pObj)) {
                    const tagPDAnnotEllipse& r = p->GetPDAnnotEllipseStru();
                    ExpectPoint({r.Rect.left, r.Rect.top}, ta, w);
                    ExpectPoint({r.Rect.right, r.Rect.bottom}, tb, w);
                } else if (auto* p = dynamic_cast<CPDAnnotCheckMark*>(pObj)) {
                    const tagPDAnnotCheckMark& r = p->GetPDAnnotCheckMarkStru();
                    // The reverse rotation in quarter turns.
                    EXPECT_EQ(r.Flag, nDegree == 0 ? 0 : (360 - nDegree) / 90) << w;
                    ExpectPoint(r.StartPoint, ta, w);
                    ExpectPoint(r.EndPoint, tb, w);
                } else if (auto* p = dynamic_cast<CPDAnnotXCheckMark*>(pObj)) {
                    const tagPDAnnotXCheckMark& r = p->GetPDAnnotXCheckMarkStru();
                    EXPECT_EQ(r.Flag, 0) << w;
                    ExpectPoint(r.StartPoint, ta, w);
                    ExpectPoint(r.EndPoint, tb, w);
                } else if (auto* p = dynamic_cast<CPDAnnotStroke*>(pObj)) {
                    const CPDPointArray& pts = p->GetPoints();
                    ASSERT_EQ(pts.GetCount(), 3) << w;
                    // Stroke points go to pixels and back, turned or not.
                    const POINT want[3] = {a, m, b};
                    for (int i = 0; i < 3; ++i) {
                        const tagPDPoint16 t16 = Twips(want[i], nDegree, dZoom);
                        EXPECT_NEAR(pts[i].x, t16.x, 1.0 + TwipsX(dZoom)) << w << " point " << i;
                        EXPECT_NEAR(pts[i].y, t16.y, 1.0 + TwipsY(dZoom)) << w << " point " << i;
                    }
                    if (auto* pen = dynamic_cast<CPDAnnotFreeHand*>(pObj)) {
                        EXPECT_EQ(pen->GetPDAnnotFreeHandStru()->Width, Width(3, dZoom)) << w;
                        EXPECT_EQ(pen->GetPDAnnotFreeHandStru()->PointCount, 3u) << w;
                    }
                    if (auto* hl = dynamic_cast<CPDAnnotHilight*>(pObj)) {
                        // 20 pixels of the zoom in twips; transparent.
                        EXPECT_EQ(hl->GetPDAnnotHilightStru()->Width, Width(20 * dZoom, dZoom)) << w;
                        EXPECT_EQ(hl->GetPDAnnotHilightStru()->Flag, 0) << w;
                        EXPECT_EQ(hl->GetPDAnnotHilightStru()->Color.green, 255) << w;
                    }
                }
            }
        }
    }
}

// The pointer at the press (shape 128), on the page in the document; the
// pick tool's click on a turned page deletes the line under the point it
// turns back to, and a click beside it nothing.
TEST_F(DvToolsTest, PointerAndPick)
{
    SetView(1.0, 90);
    m_pMgr->SetCurrentTool(DV_TOOL_POINTER);
    Drive("mousemove 60 30 click 1");
    ASSERT_EQ(m_notes.added.size(), 1u);
    auto* pPointer = dynamic_cast<CPDPointer*>(m_notes.added[0]);
    ASSERT_NE(pPointer, nullptr);
    EXPECT_EQ(m_doc.GetCurrentAnnotationPage()->GetPointerAt(0), pPointer);
    EXPECT_EQ(pPointer->GetPDPointerStru().PointShapeID, 128);
    const POINT p = Unturned({60, 30}, 90);
    EXPECT_NEAR(pPointer->GetPDPointerStru().Position.x, p.x * TwipsX(1), 1 + TwipsX(1));
    EXPECT_NEAR(pPointer->GetPDPointerStru().Position.y, p.y * TwipsY(1), 1 + TwipsY(1));
    {
        // Measured through the page window's context: its view origin
        // (in twips) moves the pointer.
        CGraphicContext* pGC = m_pView->GetScreenGC();
        ASSERT_NE(pGC, nullptr);
        const int32_t nViewX = pGC->m_nViewX, nViewY = pGC->m_nViewY;
        pGC->m_nViewX = 150;
        pGC->m_nViewY = 0;
        SetView(1.0, 0);
        m_notes.added.clear();
        Drive("mousemove 60 30 click 1");
        pGC->m_nViewX = nViewX;
        pGC->m_nViewY = nViewY;
        ASSERT_EQ(m_notes.added.size(), 1u);
        auto* pMoved = dynamic_cast<CPDPointer*>(m_notes.added[0]);
        ASSERT_NE(pMoved, nullptr);
        EXPECT_NEAR(pMoved->GetPDPointerStru().Position.x, 60 * TwipsX(1) - 150, 1 + TwipsX(1));
        EXPECT_NEAR(pMoved->GetPDPointerStru().Position.y, 30 * TwipsY(1), 1 + TwipsY(1));
        SetView(1.0, 90);
        m_notes.deleted.clear();
    }

    // A line on the page through where (70, 20) of the turned page lies.
    const tagPDPoint16 t = Twips({70, 20}, 90, 1.0);
    auto* pLine = new CPDAnnotLine;
    pLine->SetPDAnnotLineStru({0, {int16_t(t.x - 300), t.y}, {int16_t(t.x + 300), t.y}, 30, {255, 0, 0}});
    ASSERT_NE(0u, m_doc.AddAnnotationObject(pLine));
    const DWORD dwLine = pLine->GetObjectID(), dwNode = pLine->GetNodeID();
    CPDAnnotationPage* pAnnot = m_doc.GetCurrentAnnotationPage();
    m_pMgr->SetCurrentTool(DV_TOOL_PICK);
    Drive("mousemove 70 120 click 1");
    EXPECT_TRUE(m_notes.deleted.empty()) << "nothing under that point";
    Drive("mousemove 70 20 click 1");
    ASSERT_EQ(m_notes.deleted.size(), 1u);
    EXPECT_EQ(m_notes.deleted[0], static_cast<const void*>(pLine));
    EXPECT_EQ(nullptr, pAnnot->GetAnnotationObjectByID(dwLine, dwNode));
    EXPECT_TRUE(m_doc.CanUndo()) << "the deletion can be undone";
}

// The zoom tool's drag zooms the dragged width to the window's, its corner
// at the window's; the laser tool's moves become the local presenter's
// pointer in page twips (both through the page view's handlers).
TEST_F(DvToolsTest, ZoomAndLaserTools)
{
    SetView(1.0, 0);
    m_pView->OnResize(kWindowWidth, kWindowHeight, m_win);
    m_doc.m_ZoomContext.m_lFitToWindow = 0;
    m_pView->SetAnnotationMode(DV_TOOL_ZOOM);
    Drive(Drag(20, 30, 180, 110));
    EXPECT_DOUBLE_EQ(kWindowWidth / 160.0, m_doc.GetDocZoomFactor());
    EXPECT_EQ(40, m_pView->GetViewOrgX());
    EXPECT_EQ(60, m_pView->GetViewOrgY());

    SetView(1.0, 0);
    m_pView->SetViewOrgX(0);
    m_pView->SetViewOrgY(0);
    m_pView->SetAnnotationMode(DV_TOOL_LASER);
    // The last move is Drive's own, to (300, 230).
    Drive("mousemove 40 50 mousemove 90 70");
    const tagPDPoint16 t = Twips({300, 230}, 0, 1.0);
    EXPECT_NEAR(t.x, m_pView->GetLocalLaserX(), 1);
    EXPECT_NEAR(t.y, m_pView->GetLocalLaserY(), 1);
    // The laser moves the application's page view, not the context's.
    m_pView->HandleLaserPointer(10, 10);
    const tagPDPoint16 t10 = Twips({10, 10}, 0, 1.0);
    m_app.m_pWbView = nullptr;
    Drive("mousemove 40 50");
    m_app.m_pWbView = m_pView;
    EXPECT_NEAR(t10.x, m_pView->GetLocalLaserX(), 1);
    m_pView->SetAnnotationMode(DV_TOOL_LINE);
}

// The text script: "abcd", Left twice, Enter, Tab, Backspace.
TEST_F(DvToolsTest, TextScript)
{
    SetView(1.0, 0);
    m_pMgr->SetCurrentTool(DV_TOOL_TEXT);
    auto* pText = dynamic_cast<CDvTextTool*>(m_pMgr->GetCurrentTool());
    ASSERT_NE(pText, nullptr);
    pText->ResetFontWH();
    Drive("mousemove 50 60 click 1 key a b c d Left Left Return Tab BackSpace");
    ASSERT_EQ(pText->GetLineCount(), 2);
    EXPECT_EQ(std::wstring(pText->GetLine(0).m_pHead), L"ab");
    EXPECT_EQ(std::wstring(pText->GetLine(1).m_pHead), L"      cd");
    EXPECT_EQ(pText->GetCurLine(), 1);
    EXPECT_EQ(pText->GetCurCol(), 6);
    // The press gave the view the focus: its caret blinks on the view's
    // timer, and the view's end of the text makes the annotation.
    EXPECT_EQ(1, pText->m_bInputState);
    m_pView->FinishAnnotationText();
    ASSERT_EQ(m_notes.added.size(), 1u);
    auto* pAnnot = dynamic_cast<CPDAnnotText*>(m_notes.added[0]);
    ASSERT_NE(pAnnot, nullptr);
    EXPECT_EQ(std::wstring(pAnnot->GetPDAnnotTextExtraData().c_str()), std::wstring(L"ab\r      cd"));
    // The start point is the top of line 0; the colour the fore colour.
    const tagPDAnnotText& r = pAnnot->GetPDAnnotTextStru();
    EXPECT_EQ(r.StartPoint.x, int16_t(50 * TwipsX(1)));
    EXPECT_EQ(r.StartPoint.y, int16_t((60 - pText->m_nHeight) * TwipsY(1)));
    EXPECT_EQ(r.Color.red, 255);
    EXPECT_EQ(r.FontDescriptor.Orientation, 0);
    EXPECT_FALSE(pText->IsOpen());

    // The box measures with the font its last metrics came from: a new
    // size setting counts once the metrics are taken again.
    Drive("mousemove 50 60 click 1 key W W W");
    const int nWidth = pText->GetLineLength(0);
    ASSERT_GT(nWidth, 0);
    const int nSize = m_app.m_nAnnoFontSize;
    m_app.m_nAnnoFontSize = nSize * 3;
    EXPECT_EQ(pText->GetLineLength(0), nWidth);
    pText->ResetFontWH();
    EXPECT_GT(pText->GetLineLength(0), nWidth);
    m_app.m_nAnnoFontSize = nSize;
    pText->ResetFontWH();
    {
        // Without a text layout the box measures and draws with the one
        // server font its metrics loaded: no new server resource per
        // measure or drawing (each would take a resource id between the
        // pixmaps made around them).
        const BOOL bPango = pText->m_bHasPango;
        pText->m_bHasPango = 0;
        pText->ResetFontWH();
        auto nextId = [this] {
            const Pixmap p = XCreatePixmap(g_pDvDisplay, m_win, 1, 1, 24);
            XFreePixmap(g_pDvDisplay, p);
            return p;
        };
        const XID a = nextId(), b = nextId();
        for (int i = 0; i < 4; ++i) {
            EXPECT_GT(pText->GetLineLength(0), 0);
            pText->Draw(0);
        }
        EXPECT_EQ(nextId() - b, b - a);
        pText->m_bHasPango = bPango;
        pText->ResetFontWH();
    }
    pText->FinishDraw(0);
}

// The box's editing without input: keypad keys, a Latin-1 key ignored,
// joins, moves to the ends of lines, what a press and a finish make.
TEST_F(DvToolsTest, TextBoxEditing)
{
    SetView(1.0, 90);
    m_pMgr->SetCurrentTool(DV_TOOL_TEXT);
    auto* pText = dynamic_cast<CDvTextTool*>(m_pMgr->GetCurrentTool());
    ASSERT_NE(pText, nullptr);
    auto key = [&](unsigned k) {
        BOOL b = 0;
        pText->OnMessage(&m_ctx, DV_TOOLMSG_KEYDOWN, WPARAM(intptr_t(int16_t(k))), 0, b);
        return b;
    };
    EXPECT_EQ(key('a'), 0) << "no box open";
    pText->OnLButtonDown(&m_ctx, 30, 40);
    m_pView->HandleViewFocus(1);
    for (unsigned k : {0xFFB5u, 0xFFAFu, 0x00E9u, unsigned('x')})
        key(k);
    EXPECT_EQ(std::wstring(pText->GetLine(0).m_pHead), L"5/x");
    // A zero character, no text and a line beyond the box change nothing
    // and end no line early.
    pText->InsertChar(0);
    pText->InsertString(nullptr);
    EXPECT_EQ(pText->GetLine(7).m_pHead[0], L'\0');
    EXPECT_EQ(std::wstring(pText->GetLine(0).m_pHead), L"5/x");
    EXPECT_EQ(pText->GetCurCol(), 3);
    key(XK_Return);
    key('y');
    key(XK_Up);
    EXPECT_EQ(pText->GetCurCol(), 3) << "at the end of the line above";
    key(XK_Delete);
    EXPECT_EQ(pText->GetLineCount(), 1);
    EXPECT_EQ(std::wstring(pText->GetLine(0).m_pHead), L"5/xy");
    key(XK_End);
    key(XK_Delete);
    EXPECT_EQ(std::wstring(pText->GetLine(0).m_pHead), L"5/xy") << "nothing after the last line";
    const PDUTF16String composed(L"\u00e9t\u00e9");
    BOOL b = 0;
    pText->OnMessage(&m_ctx, DV_TOOLMSG_TEXTINPUT, reinterpret_cast<WPARAM>(&composed), 0, b);
    EXPECT_EQ(std::wstring(pText->GetLine(0).m_pHead), L"5/xy\u00e9t\u00e9");
    // Empty composed text still ends with the caret drawn.
    if (pText->m_bShowTextCursor)
        pText->UpdateCaretPos(1);
    const PDUTF16String none(L"");
    pText->OnMessage(&m_ctx, DV_TOOLMSG_TEXTINPUT, reinterpret_cast<WPARAM>(&none), 0, b);
    EXPECT_EQ(pText->m_bShowTextCursor, 1);
    // A new press makes the annotation of the old text, turned: 900.
    pText->OnLButtonDown(&m_ctx, 0, 90);
    ASSERT_EQ(m_ctx.m_objects.size(), 1u);
    auto* pAnnot = dynamic_cast<CPDAnnotText*>(m_ctx.m_objects[0].get());
    ASSERT_NE(pAnnot, nullptr);
    EXPECT_EQ(pAnnot->GetPDAnnotTextStru().FontDescriptor.Orientation, 900);
    EXPECT_TRUE(pAnnot->GetPDAnnotTextFontName().empty()) << "no face name filled in";
    EXPECT_EQ(pText->m_nStartX, 30) << "a press at x 0 keeps the start";
    // Two empty lines make no annotation at the finish, but an open box
    // of them turns into U+000D at the next press.
    key(XK_Return);
    pText->FinishDraw(1);
    EXPECT_EQ(m_ctx.m_objects.size(), 1u);
    pText->OnLButtonDown(&m_ctx, 30, 40);
    key(XK_Return);
    pText->OnLButtonDown(&m_ctx, 30, 40);
    ASSERT_EQ(m_ctx.m_objects.size(), 2u);
    EXPECT_EQ(std::wstring(dynamic_cast<CPDAnnotText*>(m_ctx.m_objects[1].get())->GetPDAnnotTextExtraData().c_str()),
              L"\r");
    // A single empty line is pristine: nothing on a press or a finish.
    pText->OnLButtonDown(&m_ctx, 30, 40);
    pText->FinishDraw(1);
    EXPECT_EQ(m_ctx.m_objects.size(), 2u);
    // A line holds 256 characters at first and grows as it fills: by 16
    // for a character, by the text and 16 for composed text; a new line
    // takes what follows the caret, a join exactly what both lines need.
    pText->OnLButtonDown(&m_ctx, 30, 40);
    EXPECT_EQ(pText->GetLine(0).m_nSize, 256);
    for (int i = 0; i < 256; ++i)
        pText->InsertChar(L'a');
    EXPECT_EQ(pText->GetLine(0).m_nSize, 272);
    const PDUTF16String many(std::wstring(300, L'b'));
    pText->InsertString(&many);
    EXPECT_EQ(pText->GetLine(0).m_nSize, 272 + 300 + 16);
    pText->m_nCurCol = 10;
    pText->NewLine();
    ASSERT_EQ(pText->GetLineCount(), 2);
    EXPECT_EQ(pText->GetLine(1).m_nSize, 556 - 10 + 1);
    EXPECT_EQ(std::wcslen(pText->GetLine(0).m_pHead), 10u);
    pText->NewLine();
    pText->m_nCurLine = 0;
    pText->m_nCurCol = 10;
    pText->Delete();
    EXPECT_EQ(pText->GetLineCount(), 2) << "an empty line joined";
    pText->Delete();
    EXPECT_EQ(pText->GetLine(0).m_nSize, 588) << "room enough: no growth";
    EXPECT_EQ(std::wstring(pText->GetLine(0).m_pHead), std::wstring(256, L'a') + std::wstring(300, L'b'));
    pText->FinishDraw(0);
    pText->OnLButtonDown(&m_ctx, 30, 40);
    for (int i = 0; i < 250; ++i)
        pText->InsertChar(L'c');
    pText->NewLine();
    EXPECT_EQ(pText->GetLine(1).m_nSize, 256);
    for (int i = 0; i < 20; ++i)
        pText->InsertChar(L'd');
    pText->m_nCurLine = 0;
    pText->m_nCurCol = 250;
    pText->Delete();
    EXPECT_EQ(pText->GetLine(0).m_nSize, 250 + 20 + 1);
    pText->FinishDraw(0);
    {
        // Draw paints the lines up to the caret's; a line is drawn even
        // while the caret's line is out of range.
        SetView(1.0, 0);
        pText->OnLButtonDown(&m_ctx, 30, 40);
        for (wchar_t c : std::wstring(L"WWWW"))
            pText->InsertChar(c);
        pText->NewLine();
        for (wchar_t c : std::wstring(L"MMMM"))
            pText->InsertChar(c);
        auto inked = [&](int nLine) {
            const int nBase = pText->m_nStartY + nLine * pText->m_nHeight;
            int n = 0;
            for (uint32_t px : Pixels(m_win, pText->m_nStartX, nBase - pText->m_nHeight, 60, pText->m_nHeight))
                n += px != Pixel(255, 255, 255);
            return n;
        };
        auto white = [&] { Fill(m_win, 0, 0, kWindowWidth, kWindowHeight, 0xFFFFFF); };
        white();
        pText->m_nCurLine = 0;
        pText->Draw(0);
        EXPECT_GT(inked(0), 0);
        EXPECT_EQ(inked(1), 0) << "below the caret's line";
        white();
        pText->m_nCurLine = 7;
        pText->DrawLineString(1);
        pText->m_nCurLine = 1;
        EXPECT_GT(inked(1), 0) << "caret line out of range";
        white();
        pText->m_nCurLine = 7;
        pText->InvalidateLineBelow(0, 0);
        pText->m_nCurLine = 1;
        EXPECT_GT(inked(0), 0) << "lines below drawn again, caret line out of range";
        EXPECT_GT(inked(1), 0) << "lines below drawn again, caret line out of range";
        // Lines the box does not hold are asked for all the same: up to a
        // caret line beyond the box, from a first line before it.
        const std::string kPLine = "Assertion (pLine) failed at file ";
        const size_t nAsserted = PDTestCountLine(PDTestAssertionLog(), kPLine);
        pText->m_nCurLine = 7;
        pText->Draw(0);
        EXPECT_EQ(PDTestCountLine(PDTestAssertionLog(), kPLine), nAsserted + 6) << "lines 2 to 7";
        pText->m_nCurLine = 1;
        pText->InvalidateLineBelow(-2, 0);
        EXPECT_EQ(PDTestCountLine(PDTestAssertionLog(), kPLine), nAsserted + 6 + 4) << "lines -2 and -1 measured, drawn";
        pText->FinishDraw(0);
    }
    {
        // Backspace at the start of the second line joins it to the first;
        // a character typed with the caret past the line's end goes at the
        // end, where the line shows it.
        pText->OnLButtonDown(&m_ctx, 30, 40);
        for (wchar_t c : std::wstring(L"ab"))
            pText->InsertChar(c);
        pText->NewLine();
        pText->InsertChar(L'c');
        pText->m_nCurCol = 0;
        key(XK_BackSpace);
        ASSERT_EQ(pText->GetLineCount(), 1);
        EXPECT_EQ(std::wstring(pText->GetLine(0).m_pHead), L"abc");
        EXPECT_EQ(pText->GetCurCol(), 2);
        pText->m_nCurCol = 40;
        pText->InsertChar(L'z');
        EXPECT_EQ(std::wstring(pText->GetLine(0).m_pHead), L"abcz");
        // Composed text stops at a zero in it: the line's text after the
        // caret stays part of the line.
        pText->m_nCurCol = 1;
        const PDUTF16String zeroed(std::wstring(L"XY\0Q", 4));
        pText->InsertString(&zeroed);
        EXPECT_EQ(std::wstring(pText->GetLine(0).m_pHead), L"aXYbcz");
        EXPECT_EQ(pText->GetCurCol(), 3);
        pText->FinishDraw(0);
    }
    {
        // A measure of more places than the line's text takes in the empty
        // places behind it, but never more than the line's buffer holds.
        pText->OnLButtonDown(&m_ctx, 30, 40);
        for (wchar_t c : std::wstring(L"WW"))
            pText->InsertChar(c);
        const int nSize = pText->GetLine(0).m_nSize;
        EXPECT_GT(pText->GetLineLength(0, 6), pText->GetLineLength(0, 2)) << "empty places measured";
        EXPECT_EQ(pText->GetLineLength(0, nSize + 40), pText->GetLineLength(0, nSize)) << "buffer's end";
        pText->FinishDraw(0);
    }
    {
        // The box's font, lines and caret as its window shows them: each
        // line at its own height, the caret where the next character goes,
        // the view's GC given the box's font and then its own back.
        SetView(1.0, 0);
        pText->ResetFontWH();
        pText->OnLButtonDown(&m_ctx, 30, 40);
        for (wchar_t c : std::wstring(L"WWWW"))
            pText->InsertChar(c);
        pText->NewLine();
        pText->InsertChar(L'i');
        pText->NewLine();
        pText->InsertChar(L'M');
        ASSERT_GT(pText->m_nHeight, 0);
        EXPECT_EQ(pText->GetLineHeight(0, 0), pText->m_nHeight);
        EXPECT_EQ(pText->GetCharWidth(0), pText->m_nWidth);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(pText->GetLineDisplayPos(i), 40 + i * pText->m_nHeight) << "line " << i;
        EXPECT_EQ(pText->GetEditWidth(0), pText->GetLineLength(0)) << "the widest line";
        EXPECT_GT(pText->GetLineLength(0), pText->GetLineLength(1));
        long x = 0, y = 0;
        pText->m_nCurLine = 1;
        pText->m_nCurCol = 1;
        pText->GetCaretPos(x, y);
        EXPECT_EQ(x, 30 + pText->GetLineLength(1, 1));
        EXPECT_EQ(y, 40 + pText->m_nHeight);
        // The caret made and taken away on the window.
        if (pText->m_bShowTextCursor)
            pText->UpdateCaretPos(1);
        pText->CreateToolCaret();
        EXPECT_EQ(pText->m_bShowTextCursor, 1);
        pText->CreateToolCaret();
        EXPECT_EQ(pText->m_bShowTextCursor, 1) << "drawn once";
        pText->DestroyToolCaret();
        EXPECT_EQ(pText->m_bShowTextCursor, 0);
        const HFONT hFont = pText->CreateFont(0);
        ASSERT_NE(hFont, 0u) << "the core font it measures with";
        GC gc = m_pView->GetScreenGC()->m_struXvAsce.gc;
        auto gcFont = [&] {
            XGCValues v;
            XGetGCValues(m_dpy, gc, GCFont, &v);
            return v.font;
        };
        Font fidOther = XLoadFont(m_dpy, "fixed");
        XSetFont(m_dpy, gc, fidOther);
        pText->SetupToolDC();
        EXPECT_EQ(pText->m_hWnd, m_win);
        EXPECT_EQ(pText->m_hFont, hFont);
        EXPECT_EQ(gcFont(), Font(hFont));
        pText->RestoreToolDC();
        EXPECT_EQ(gcFont(), fidOther);
        EXPECT_EQ(pText->m_hWnd, Window(0));
        EXPECT_EQ(pText->m_hFont, 0u);
        XUnloadFont(m_dpy, fidOther);
        pText->FinishDraw(0);
    }
    {
        // An edit with the caret's line outside the lines or on an empty
        // entry writes nowhere.
        SetView(1.0, 0);
        pText->OnLButtonDown(&m_ctx, 30, 40);
        for (wchar_t c : std::wstring(L"ab"))
            pText->InsertChar(c);
        CDvTextLine* pFirst = pText->m_aLines[0];
        const PDUTF16String two(L"XY");
        const std::function<void()> kEdits[] = {[&] { pText->InsertChar(L'q'); }, [&] { pText->InsertString(&two); },
                                                [&] { pText->NewLine(); }, [&] { pText->Delete(); },
                                                [&] { pText->Backspace(); }};
        struct Place {
            const char* name;
            int nLine;
            bool bEmptyEntry;
        } const kPlaces[] = {{"beyond the lines", 7, false}, {"before the lines", -1, false}, {"empty entry", 0, true}};
        for (const Place& place : kPlaces)
            for (size_t e = 0; e < std::size(kEdits); ++e) {
                SCOPED_TRACE(std::string(place.name) + ", edit " + std::to_string(e));
                if (place.bEmptyEntry)
                    pText->m_aLines.SetAt(0, nullptr);
                pText->m_nCurLine = place.nLine;
                pText->m_nCurCol = 1;
                kEdits[e]();
                pText->m_aLines.SetAt(0, pFirst);
                EXPECT_EQ(pText->GetLineCount(), 1);
                EXPECT_EQ(std::wstring(pFirst->m_pHead), L"ab");
            }
        // A line without buffer gets one as it takes text or a join, and
        // splits like an empty line.
        auto text = [](const CDvTextLine* p) { return std::wstring(p && p->m_pHead ? p->m_pHead : L"-"); };
        auto dropBuffer = [&] {
            delete[] pFirst->m_pHead;
            pFirst->m_pHead = nullptr;
            pFirst->m_nSize = 0;
            pText->m_nCurLine = 0;
            pText->m_nCurCol = 0;
        };
        const std::string kLpsz = "Assertion (lpsz) failed at file ";
        const size_t nAsserted = PDTestCountLine(PDTestAssertionLog(), kLpsz);
        dropBuffer();
        pText->InsertChar(L'q');
        EXPECT_EQ(text(pFirst), L"q");
        EXPECT_EQ(pFirst->m_nSize, 16);
        dropBuffer();
        pText->InsertString(&two);
        EXPECT_EQ(text(pFirst), L"XY");
        EXPECT_EQ(PDTestCountLine(PDTestAssertionLog(), kLpsz), nAsserted + 2);
        dropBuffer();
        pText->NewLine();
        ASSERT_EQ(pText->GetLineCount(), 2);
        EXPECT_EQ(pText->GetCurLine(), 1);
        pText->InsertString(&two);
        pText->m_nCurLine = 0;
        pText->m_nCurCol = 0;
        pText->Delete();
        ASSERT_EQ(pText->GetLineCount(), 1);
        EXPECT_EQ(text(pFirst), L"XY");
        pText->FinishDraw(0);
    }
    {
        // A box with no context to take its annotation makes none.
        CDvTextTool closed;
        closed.InsertChar(L'z');
        EXPECT_EQ(closed.CreateObject(), nullptr);
    }
}

// The manager's list and the gestures' edges, without input.
TEST_F(DvToolsTest, ManagerAndGestureEdges)
{
    EXPECT_EQ(m_pMgr->GetToolCount(), DV_TOOL_COUNT);
    EXPECT_EQ(m_pMgr->GetCurrentToolPos(), -1);
    for (int n : {15, -1}) {
        m_pMgr->SetCurrentTool(n);
        EXPECT_EQ(m_pMgr->GetCurrentTool(), nullptr) << n;
    }
    CDvDrawingObject* pLine = m_pMgr->GetCurrentTool(DV_TOOL_LINE);
    EXPECT_EQ(m_pMgr->AddTool(pLine), 1);
    EXPECT_EQ(m_pMgr->GetToolCount(), DV_TOOL_COUNT);
    EXPECT_EQ(m_pMgr->AddTool(nullptr), 0);
    {
        // A tool taken out stays the caller's; the later ones move down.
        CDvDrawingMgr mgr;
        CDvLineTool a, b, c;
        for (CDvDrawingObject* p : {static_cast<CDvDrawingObject*>(&a), static_cast<CDvDrawingObject*>(&b),
                                    static_cast<CDvDrawingObject*>(&c)})
            EXPECT_EQ(mgr.AddTool(p), 1);
        mgr.RemoveTool(&b);
        mgr.RemoveTool(&b);
        EXPECT_EQ(mgr.GetToolCount(), 2);
        EXPECT_EQ(mgr.GetCurrentTool(1), &c);
        EXPECT_EQ(b.GetDrawingMgr(), &mgr);
        mgr.RemoveTool(&a);
        mgr.RemoveTool(&c);
    }
    EXPECT_EQ(m_pMgr->GetCurrentTool(DV_TOOL_TEXT)->m_eToolType, PD_TOOL_BASE);
    EXPECT_EQ(m_pMgr->GetCurrentTool(DV_TOOL_ZOOM_2)->m_eToolType, PD_TOOL_ZOOM_IN);

    auto* pTwo = static_cast<CDv2PointDrawingTool*>(pLine);
    m_pMgr->SetCurrentTool(DV_TOOL_LINE);
    pTwo->OnLButtonUp(&m_ctx);
    EXPECT_TRUE(m_ctx.m_objects.empty()) << "a release without a press";
    pTwo->OnLButtonDown(&m_ctx, 10, 10);
    pTwo->OnLButtonDown(&m_ctx, 50, 50);
    EXPECT_EQ(pTwo->m_pt1.x, 10) << "a press during a gesture is ignored";
    // A move left of the page is taken and dropped.
    BOOL bHandled = 0;
    pTwo->SetCurPoint({-5, 20});
    pTwo->OnMessage(&m_ctx, DV_TOOLMSG_MOUSEMOVE, 0, 0, bHandled);
    EXPECT_EQ(bHandled, 1);
    EXPECT_EQ(pTwo->m_pt2.x, 10);
    // So is one past 32767 twips (its 16-bit twips turn negative).
    const int16_t nFar = int16_t(std::ceil(32768 / TwipsX(1.0)) + 2);
    ASSERT_LT(DvToolToPage({nFar, 20}).x, 0);
    pTwo->SetCurPoint({nFar, 20});
    pTwo->OnMessage(&m_ctx, DV_TOOLMSG_MOUSEMOVE, 0, 0, bHandled);
    EXPECT_EQ(pTwo->m_pt2.x, 10) << "past 32767 twips";
    // A tool change leaves the drag open: the tool's next press is ignored
    // and its next release finishes the old gesture.
    m_pMgr->SetCurrentTool(DV_TOOL_RECTANGLE);
    m_pMgr->SetCurrentTool(DV_TOOL_LINE);
    pTwo->OnLButtonDown(&m_ctx, 80, 80);
    EXPECT_EQ(pTwo->m_pt1.x, 10);
    pTwo->OnMouseMove(&m_ctx, 60, 40);
    pTwo->OnLButtonUp(&m_ctx);
    ASSERT_EQ(m_ctx.m_objects.size(), 1u);
    const tagPDAnnotLine old = dynamic_cast<CPDAnnotLine*>(m_ctx.m_objects[0].get())->GetPDAnnotLineStru();
    EXPECT_EQ(old.StartPoint.x, DvToolToPage({10, 10}).x);
    EXPECT_EQ(old.EndPoint.x, DvToolToPage({60, 40}).x);
    m_ctx.m_objects.clear();
    // An object finished without a context is not lost to a crash.
    pTwo->OnLButtonDown(nullptr, 10, 10);
    pTwo->OnMouseMove(nullptr, 60, 40);
    pTwo->OnLButtonUp(nullptr);
    m_pMgr->OnDrawFinish(nullptr, pTwo, new CPDAnnotLine);
    // A click: nothing for a line, an object for the marks.
    for (int n : {DV_TOOL_LINE, DV_TOOL_RECTANGLE, DV_TOOL_ELLIPSE, DV_TOOL_CHECKMARK, DV_TOOL_XMARK}) {
        auto* p = static_cast<CDv2PointDrawingTool*>(m_pMgr->GetCurrentTool(n));
        m_ctx.m_objects.clear();
        p->OnLButtonDown(&m_ctx, 30, 30);
        p->OnLButtonUp(&m_ctx);
        EXPECT_EQ(m_ctx.m_objects.size(), n == DV_TOOL_CHECKMARK || n == DV_TOOL_XMARK ? 1u : 0u) << n;
    }
    {
        // A rectangle dragged up and left keeps its corners as dragged.
        auto* pRect = static_cast<CDv2PointDrawingTool*>(m_pMgr->GetCurrentTool(DV_TOOL_RECTANGLE));
        m_ctx.m_objects.clear();
        pRect->OnLButtonDown(&m_ctx, 120, 90);
        pRect->OnMouseMove(&m_ctx, 40, 50);
        pRect->OnLButtonUp(&m_ctx);
        ASSERT_EQ(m_ctx.m_objects.size(), 1u);
        const tagPDRect16 r = dynamic_cast<CPDAnnotRect*>(m_ctx.m_objects[0].get())->GetPDAnnotRectStru().Rect;
        EXPECT_GT(r.left, r.right);
        EXPECT_GT(r.top, r.bottom);
        EXPECT_EQ(r.left, DvToolToPage({120, 90}).x);
        EXPECT_EQ(r.bottom, DvToolToPage({40, 50}).y);
        m_ctx.m_objects.clear();
    }
    {
        // A tool no manager took builds nothing.
        CDvRectangleTool rect;
        rect.m_pt1 = {10, 10};
        rect.m_pt2 = {50, 50};
        EXPECT_EQ(rect.CreateObject(), nullptr);
        CDvPolylineTool pen;
        for (int32_t n : {10, 50}) {
            pen.m_aPointsX.Add(n);
            pen.m_aPointsY.Add(n);
        }
        EXPECT_EQ(pen.CreateObject(), nullptr);
    }
    // A pencil stroke that never moved builds nothing; two points do.
    auto* pPencil = static_cast<CDvMultiPointDrawingTool*>(m_pMgr->GetCurrentTool(DV_TOOL_PENCIL));
    m_ctx.m_objects.clear();
    pPencil->OnLButtonDown(&m_ctx, 20, 20);
    EXPECT_EQ(m_ctx.m_pCapture, pPencil);
    pPencil->OnMouseMove(&m_ctx, 20, 20);
    pPencil->OnLButtonUp(&m_ctx);
    EXPECT_TRUE(m_ctx.m_objects.empty());
    pPencil->OnLButtonDown(&m_ctx, 40, 50);
    pPencil->OnMouseMove(&m_ctx, 120, 90);
    pPencil->OnLButtonUp(&m_ctx);
    ASSERT_EQ(m_ctx.m_objects.size(), 1u);
    auto* pStroke = dynamic_cast<CPDAnnotFreeHand*>(m_ctx.m_objects[0].get());
    EXPECT_EQ(pStroke->GetPDAnnotFreeHandStru()->PointCount, 2u);
    // Also on an unturned page each point went through its page pixel.
    std::unique_ptr<CPDPointArray> pPoints(pStroke->GetPDAnnotFreeHandData());
    ASSERT_NE(pPoints, nullptr);
    for (int i = 0; i < pPoints->GetCount(); ++i) {
        const tagPDPoint p = (*pPoints)[i];
        EXPECT_EQ(p.x, SIGNEDXToTWIP(int(SIGNEDTWIPToX(p.x, &m_app)), &m_app)) << i;
        EXPECT_EQ(p.y, SIGNEDYToTWIP(int(SIGNEDTWIPToY(p.y, &m_app)), &m_app)) << i;
    }
    // An opaque highlighter when the setting is off.
    m_app.m_bTransparentHighlighter = 0;
    auto* pMarker = static_cast<CDvMultiPointDrawingTool*>(m_pMgr->GetCurrentTool(DV_TOOL_HIGHLIGHTER));
    pMarker->OnLButtonDown(&m_ctx, 20, 20);
    pMarker->OnMouseMove(&m_ctx, 60, 22);
    pMarker->OnLButtonUp(&m_ctx);
    ASSERT_EQ(m_ctx.m_objects.size(), 2u);
    EXPECT_EQ(dynamic_cast<CPDAnnotHilight*>(m_ctx.m_objects[1].get())->GetPDAnnotHilightStru()->Flag, 1);
    // A tool change ends a stroke and leaves none of its window behind.
    pMarker->OnLButtonDown(&m_ctx, 20, 20);
    pMarker->m_hWnd = 5;
    m_pMgr->SetCurrentTool(DV_TOOL_HIGHLIGHTER);
    m_pMgr->SetCurrentTool(DV_TOOL_LINE);
    EXPECT_EQ(pMarker->m_bCapture, 0);
    EXPECT_EQ(pMarker->m_hWnd, Window(0));
    // A move into a stroke that lost its first point starts the stroke.
    pPencil->OnLButtonDown(&m_ctx, 20, 20);
    pPencil->m_aPointsX.RemoveAll();
    pPencil->m_aPointsY.RemoveAll();
    pPencil->OnMouseMove(&m_ctx, 70, 30);
    ASSERT_EQ(pPencil->m_aPointsX.GetCount(), 1);
    EXPECT_EQ(pPencil->m_aPointsX[0], 70);
    EXPECT_EQ(pPencil->m_aPointsY[0], 30);
    pPencil->OnLButtonUp(&m_ctx);
    EXPECT_EQ(m_ctx.m_objects.size(), 2u);
    // A stroke, a pick and a pointer without a context are not a crash,
    // and the pointer is not left behind.
    pPencil->OnLButtonDown(nullptr, 20, 20);
    pPencil->OnMouseMove(nullptr, 60, 60);
    pPencil->OnLButtonUp(nullptr);
    static_cast<CDvPickObjectTool*>(m_pMgr->GetCurrentTool(DV_TOOL_PICK))->OnLButtonDown(nullptr, 20, 20);
    static_cast<CDvPointerTool*>(m_pMgr->GetCurrentTool(DV_TOOL_POINTER))->OnLButtonDown(nullptr, 20, 20);
    EXPECT_EQ(m_ctx.m_objects.size(), 2u);

    // Twips per pixel without an active document, or with a zoom of 0, are
    // those of zoom 1.
    const double dUnzoomed = DvToolTwipsPerPixelX(false);
    m_doc.m_ZoomContext.m_zoomFactor = 0;
    EXPECT_DOUBLE_EQ(DvToolTwipsPerPixelX(), dUnzoomed) << "zoom 0";
    EXPECT_DOUBLE_EQ(DvToolTwipsPerPixelY(), DvToolTwipsPerPixelY(false)) << "zoom 0";
    m_doc.SetDocZoomFactor(2.0);
    CPDDocument* pActive = m_app.m_pActiveDoc;
    m_app.m_pActiveDoc = nullptr;
    EXPECT_DOUBLE_EQ(DvToolTwipsPerPixelX(), dUnzoomed) << "no document";
    m_app.m_pActiveDoc = pActive;
    EXPECT_DOUBLE_EQ(DvToolTwipsPerPixelX(), dUnzoomed / 2) << "zoom 2";
    m_doc.SetDocZoomFactor(1.0);
}

// Feedback: a rectangle's outline in XOR over white shows the fore colour
// (red), and drawing it again takes it away; a pencil stroke stays drawn.
TEST_F(DvToolsTest, FeedbackOnTheWindow)
{
    Fill(m_win, 0, 0, kWindowWidth, kWindowHeight, 0xFFFFFF);
    auto* pRect = static_cast<CDv2PointDrawingTool*>(m_pMgr->GetCurrentTool(DV_TOOL_RECTANGLE));
    m_pMgr->SetLineWidth(1);
    pRect->OnLButtonDown(&m_ctx, 20, 20);
    pRect->OnMouseMove(&m_ctx, 100, 80);
    EXPECT_EQ(Pixels(m_win, 20, 50, 1, 1)[0], Pixel(255, 0, 0));
    EXPECT_EQ(Pixels(m_win, 60, 50, 1, 1)[0], Pixel(255, 255, 255)) << "inside stays white";
    pRect->OnMouseMove(&m_ctx, 120, 90);
    EXPECT_EQ(Pixels(m_win, 20, 50, 1, 1)[0], Pixel(255, 0, 0));
    EXPECT_EQ(Pixels(m_win, 100, 50, 1, 1)[0], Pixel(255, 255, 255)) << "the old outline erased";
    // Drawn through the page window's own context, left in XOR.
    const tagXvAsce& out = m_pView->GetScreenGC()->m_struXvAsce;
    XGCValues gcv = {};
    ASSERT_NE(0, XGetGCValues(out.dpyOutput, out.gc, GCFunction, &gcv));
    EXPECT_EQ(gcv.function, GXxor);
    pRect->Reset();
    EXPECT_EQ(Pixels(m_win, 20, 50, 1, 1)[0], Pixel(255, 0, 0)) << "a tool change leaves the drag open";
    EXPECT_EQ(pRect->m_bCapture, 1);
    pRect->OnLButtonUp(&m_ctx);
    auto* pPencil = static_cast<CDvMultiPointDrawingTool*>(m_pMgr->GetCurrentTool(DV_TOOL_PENCIL));
    m_pMgr->SetLineWidth(3);
    pPencil->OnLButtonDown(&m_ctx, 30, 150);
    pPencil->OnMouseMove(&m_ctx, 130, 150);
    pPencil->OnMouseMove(&m_ctx, 130, 200);
    EXPECT_EQ(Pixels(m_win, 80, 150, 1, 1)[0], Pixel(255, 0, 0));
    EXPECT_EQ(Pixels(m_win, 130, 175, 1, 1)[0], Pixel(255, 0, 0));
    pPencil->OnLButtonUp(&m_ctx);
    // The highlighter's feedback ANDs while it is transparent, else copies.
    auto* pMarker = static_cast<CDvMultiPointDrawingTool*>(m_pMgr->GetCurrentTool(DV_TOOL_HIGHLIGHTER));
    for (BOOL bTransparent : {1, 0}) {
        m_app.m_bTransparentHighlighter = bTransparent;
        pMarker->OnLButtonDown(&m_ctx, 30, 220);
        pMarker->OnMouseMove(&m_ctx, 90, 220);
        ASSERT_NE(0, XGetGCValues(out.dpyOutput, out.gc, GCFunction, &gcv));
        EXPECT_EQ(gcv.function, out.visualDepth == 8 || !bTransparent ? GXcopy : GXand) << bTransparent;
        pMarker->OnLButtonUp(&m_ctx);
    }
    // The zoom tool's first look is a 2 x 2 rectangle at the press.
    Fill(m_win, 0, 0, kWindowWidth, kWindowHeight, 0xFFFFFF);
    auto* pZoom = static_cast<CDv2PointDrawingTool*>(m_pMgr->GetCurrentTool(DV_TOOL_ZOOM));
    pZoom->OnLButtonDown(&m_ctx, 200, 100);
    pZoom->DrawFeedback(0);
    EXPECT_EQ(pZoom->m_pt2.x, 202);
    EXPECT_EQ(pZoom->m_pt2.y, 102);
    EXPECT_EQ(Pixels(m_win, 202, 101, 1, 1)[0], Pixel(255, 0, 0));
    EXPECT_EQ(Pixels(m_win, 200, 102, 1, 1)[0], Pixel(255, 0, 0));
    EXPECT_EQ(Pixels(m_win, 203, 101, 1, 1)[0], Pixel(255, 255, 255));
    pZoom->Reset();
}

} // namespace
