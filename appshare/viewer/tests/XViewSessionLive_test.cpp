// A live viewer on a private Xvfb over the conference double: its control
// requests, prompts and module events, the presenter's answers, the control
// tip, annotation strokes and their blocks, panning, the ciphered main
// buffer through the shipped crypto module, and real pointer and key events
// from xdotool in the view while control is held. What the viewer queued
// is read back from its engine's buffers with the protocol's record reader.
#include <gtest/gtest.h>

#include "appshare/protocol/tshapi/TsAnnotPdu.h"
#include "appshare/protocol/tshapi/TsConnPdu.h"
#include "appshare/protocol/tshapi/TsInputPdu.h"
#include "appshare/protocol/tshapi/TsPduTypes.h"
#include "appshare/protocol/tshapi/TsRcvRead.h"
#include "appshare/protocol/tshapi/TsSendConn.h"
#include "appshare/protocol/tshapi/TsSendBuffer.h"
#include "appshare/protocol/tshapi/TsSendConsole.h"
#include "appshare/viewer/XViewSession.h"
#include "appshare/viewer/XmAsApi.h"
#include "appshare/viewer/XvInput.h"
#include "appshare/viewer/XvPointer.h"
#include "appshare/common/tests/ArmDouble.h"
#include "appshare/common/tests/SessionDouble.h"
#include "appshare/viewer/tests/LiveViewSupport.h"
#include "appshare/viewer/tests/ViewerGtk.h"
#include "platform/trvbase/TRVHandleTable.h"
#include "testing/MvxX11TestSupport.h"

#include <gdk/gdkkeysyms.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace appshare {
namespace live_test {
namespace {

using Lines = std::vector<std::string>;

// The colour of the last stroke decoded.
TSColor g_lastStrokeColor = {};

// The packets of a buffer, one line each.
void Decode(const uint8_t* p, uint32_t n, Lines& out)
{
    for (uint32_t at = 0; n - at >= 5;) {
        const uint8_t type = p[at];
        const uint32_t size = TSLoadDWORD(p + at + 1);
        if (size < 5 || size > n - at)
            break;
        const uint8_t* body = p + at + 5;
        const int32_t len = int32_t(size - 5);
        if (type == kTSControlCommandPdu) {
            TSControlCommandPDU c;
            if (TSReadFixed(nullptr, body, len, &c))
                out.push_back("cmd " + std::to_string(c.command) + " " + std::to_string(c.cmdParam1) + " " +
                              std::to_string(c.cmdParam2));
        } else if (type == kTSPointingDeviceEvent) {
            TSPointingDeviceEvent e;
            if (TSReadFixed(nullptr, body, len, &e))
                out.push_back("pointer " + std::to_string(e.pointDeviceFlags) + " " + std::to_string(e.pointDeviceX) +
                              " " + std::to_string(e.pointDeviceY));
        } else if (type == kTSVirtualKeyEvent) {
            TSVirtualKeyEvent e;
            if (TSReadFixed(nullptr, body, len, &e))
                out.push_back("key " + std::to_string(e.keyboardFlags) + " " + std::to_string(e.virtualKey));
        } else if (type == kTSHilightAnnotationPdu) {
            TSHilightAnnotationPDU h;
            // The points close the packet; the first one is shown.
            if (TSReadFixed(nullptr, body, len, &h) && h.pointCount && len >= 4 * int32_t(h.pointCount)) {
                g_lastStrokeColor = h.pen.color;
                const uint8_t* first = body + len - 4 * int32_t(h.pointCount);
                out.push_back("stroke " + std::to_string(h.pointCount) + " " +
                              std::to_string(int16_t(TSLoadWORD(first))) + "," +
                              std::to_string(int16_t(TSLoadWORD(first + 2))));
            }
        } else if (type == kTSInputControlPdu) {
            out.push_back("input " + std::to_string(body[len - 1]));
        }
        at += size;
    }
}

// What the viewer's engine queued (priority 0, 1 and main), the buffers
// emptied.
Lines Take(tagXvAsce* v)
{
    Lines out;
    uint8_t* p = nullptr;
    uint32_t n = 0;
    if (TShareGetBufferDataP0(&v->tsAsce, &p, &n) == 0 && p)
        Decode(p, n, out);
    TShareClearBufferP0(&v->tsAsce, 0);
    if (TShareGetBufferDataP1(&v->tsAsce, &p, &n) == 0 && p)
        Decode(p, n, out);
    TShareClearBufferP1(&v->tsAsce, 0);
    if (TShareGetBufferData(&v->tsAsce, &p, &n) == 0 && p)
        Decode(p, n, out);
    TShareClearBuffer(&v->tsAsce, 0);
    return out;
}

// What the session's own 20 ms flush sent to the conference double (plain
// packages: an 8-byte head, then the data), then what is still queued.
Lines TakeSent(test::ArmDouble& arm, tagXvAsce* v)
{
    Lines out;
    for (const test::ArmDouble::Sent& s : arm.sent)
        if (s.data.size() > 8 && s.data[3] == kAsPackagePlain && TSLoadDWORD(s.data.data() + 4) == 0)
            Decode(s.data.data() + 8, uint32_t(s.data.size() - 8), out);
    arm.sent.clear();
    for (const std::string& l : Take(v))
        out.push_back(l);
    return out;
}

std::vector<XmEvent> g_sent;
XmResult Record(XmEvent* e)
{
    g_sent.push_back(*e);
    if (e->type == XmeGetColorIndex)
        if (auto slot = TRVHandleLookup(uint32_t(e->param), kXmParamIntKind))
            *const_cast<int32_t*>(static_cast<const int32_t*>(slot.get())) = 4;
    return 0;
}

// The events sent, but the colour-index questions of new windows.
std::vector<int> EventTypes()
{
    std::vector<int> t;
    for (const XmEvent& e : g_sent)
        if (e.type != XmeGetColorIndex)
            t.push_back(e.type);
    return t;
}

using test::LoopUntil;

class LiveViewer : public ::testing::Test {
protected:
    // The tools run on the suite's display as well.
    static void SetUpTestSuite() { s_gdk = test::OpenGdkDisplay(320, 200); }
    void SetUp() override
    {
        ASSERT_TRUE(s_gdk) << "no Xvfb or GDK";
        g_sent.clear();
        test::g_armDouble = &arm;
    }
    void TearDown() override
    {
        session.reset();
        if (top)
            gtk_widget_destroy(top);
        top = nullptr;
        XAsSetTickSource(nullptr);
        test::g_armDouble = nullptr;
    }
    // A connected viewer of the meeting type, in a shown window when asked.
    tagXvAsce* Live(int meetingType, bool shown = false)
    {
        GtkWidget* box = nullptr;
        if (shown) {
            top = gtk_window_new(GTK_WINDOW_TOPLEVEL);
            gtk_window_set_default_size(GTK_WINDOW(top), 300, 180);
            box = gtk_vbox_new(FALSE, 0);
            gtk_container_add(GTK_CONTAINER(top), box);
        }
        session = std::make_unique<CXViewSession>(box, XmDesktopSharingSession, meetingType);
        session->SetSessionContext(&context);
        if (shown)
            gtk_widget_show_all(top);
        session->Enroll("server", "node", 0x22, 3, 0x99);
        session->GetArmClient()->ApeAttachConfirm(0x51, 0, 5);
        ARMSessionResource resource = {1, "c_session_id", 1, 0x700, 0};
        session->GetArmClient()->ApeEnrollConfirm(0x51, 0, 1, &resource);
        tagXvAsce* v = session->GetViewer();
        if (v)
            Take(v);
        return v;
    }
    // A connected viewer in a shown window once its view is viewable; null
    // (and a failure) when it is not.
    tagXvAsce* LiveShown()
    {
        tagXvAsce* v = Live(1, true);
        Display* dpy = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
        const Window view = session->GetViewWindow();
        if (v && !LoopUntil([&] {
                XWindowAttributes a;
                return XGetWindowAttributes(dpy, view, &a) && a.map_state == IsViewable;
            })) {
            ADD_FAILURE() << "the view was not shown";
            return nullptr;
        }
        return v;
    }
    std::string Message()
    {
        GtkWidget* bar = session->GetSessionWindow()->GetMsgBar();
        return bar ? gtk_label_get_text(GTK_LABEL(bar)) : "";
    }
    // The presenter's control command as its protocol engine delivers it.
    void Presenter(uint8_t command, uint8_t p1, uint32_t p2)
    {
        XShadowControlCommand(&session->GetViewer()->tsAsce, 7, command, p1, p2);
    }

    static bool s_gdk;
    test::ArmDouble arm;
    // The conference manager's side: the events recorded, the double.
    test::ScopedEventDispatcher dispatcher{Record};
    const XAsSessionContext context = {test::GetArmDouble, nullptr};
    std::unique_ptr<CXViewSession> session;
    GtkWidget* top = nullptr;
};

bool LiveViewer::s_gdk = false;

TEST_F(LiveViewer, ControlRequestsPromptsAndSupportEvents)
{
    tagXvAsce* v = Live(1);
    ASSERT_NE(nullptr, v);
    const std::string own = std::to_string(v->shareID);
    session->RequestRemoteControl();
    EXPECT_EQ(Lines{"cmd 1 3 " + own}, Take(v));
    EXPECT_EQ("Requesting Remote Control, please wait...", Message());
    // Asking while asked already asks again; stopping what is not held
    // sends nothing.
    session->RequestRemoteControl();
    session->StopRemoteControl();
    EXPECT_EQ(Lines{"cmd 1 3 " + own}, Take(v));
    // Granted: the prompt tells how to take the mouse.
    Presenter(1, 1, v->shareID);
    EXPECT_EQ(RcHasControl, v->rcState);
    EXPECT_EQ("Remote control is on, click mouse button to get mouse control", Message());
    session->RequestRemoteControl();
    EXPECT_TRUE(Take(v).empty());
    session->StopRemoteControl();
    EXPECT_EQ(Lines{"cmd 1 4 " + own}, Take(v));
    EXPECT_EQ("Choose Request Remote Control menu to get remote control", Message());
    // Annotation and privilege.
    session->RequestAnnoRemoteControl();
    Presenter(5, 1, v->shareID);
    EXPECT_EQ(1, session->GetAnnoState());
    session->StopAnnoRemoteControl();
    session->EnableRemoteControl(0);
    EXPECT_EQ((Lines{"cmd 5 3 " + own, "cmd 5 4 " + own, "cmd 11 2 0"}), Take(v));
    EXPECT_TRUE(EventTypes().empty());
    // Another viewer asked first; the presenter declines.
    session->RequestRemoteControl();
    Presenter(133, 2, 0);
    EXPECT_EQ(RcNoControl, v->rcState);
    TearDown();

    // The support edition raises 1025 and 1026 with the node, whatever the
    // state; withdrawing control withdraws its privilege too.
    SetUp();
    v = Live(5);
    ASSERT_NE(nullptr, v);
    session->RequestRemoteControl();
    session->RequestRemoteControl();
    session->StopRemoteControl();
    session->RequestQkRemoteControl(77);
    session->StopQkRemoteControl(77);
    EXPECT_EQ((std::vector<int>{1025, 1025, 1026, 1025, 1026}), EventTypes());
    session->EnableRemoteControl(1);
    session->EnableRemoteControl(0);
    EXPECT_EQ((Lines{"cmd 1 3 " + std::to_string(v->shareID), "cmd 1 3 " + std::to_string(v->shareID),
                     "cmd 1 3 77", "cmd 1 4 77", "cmd 11 2 15", "cmd 11 2 0"}),
              Take(v));
    // The support edition's prompts stay off: the message bar too.
    EXPECT_EQ("", Message());
}

// The view's events reach their handlers with their results; losing the
// focus while controlling lets go of the Alt the presenter holds (it would
// stay down on the presenter's desktop).
TEST_F(LiveViewer, ViewEventsAndTheFocusLost)
{
    tagXvAsce* v = Live(1);
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(1, session->HandleAsViewEvent(nullptr));
    // Every exposure counts a change of the pointer.
    XasResetCursorUpdateFlag(v);
    GdkEvent expose{};
    expose.expose.type = GDK_EXPOSE;
    expose.expose.area = {0, 0, 10, 10};
    EXPECT_EQ(0, session->HandleAsViewEvent(&expose));
    EXPECT_EQ(0, session->HandleAsViewEvent(&expose));
    EXPECT_EQ(2, XasIsCursorUpdated(v));
    // Shifted past the 16-bit coordinates, an exposure invalidates nothing
    // (the wrapped rectangle would lie elsewhere).
    session->ValidateAsView(nullptr);
    v->clipXOffset = 40000;
    EXPECT_EQ(0, session->HandleAsViewEvent(&expose));
    v->clipXOffset = 0;
    EXPECT_TRUE(session->IsEmptyAsViewRegion());
    Presenter(1, 1, v->shareID);
    XRequestInput(v);
    XShadowInputControl(&v->tsAsce, 2);
    ASSERT_EQ(IStHasControl, v->inputState);
    Take(v);
    GdkEvent alt{};
    alt.key.type = GDK_KEY_PRESS;
    alt.key.keyval = GDK_Alt_L;
    EXPECT_EQ(0, session->HandleAsViewEvent(&alt));
    EXPECT_EQ(Lines{"key 0 18"}, Take(v));
    GdkEvent focus{};
    focus.focus_change.type = GDK_FOCUS_CHANGE;
    focus.focus_change.in = FALSE;
    EXPECT_EQ(0, session->HandleAsViewEvent(&focus));
    EXPECT_EQ((Lines{"key 12 18", "key 0 18", "key 12 18"}), Take(v));
    // Let go of it for the tests after (the held Alt is the module's).
    alt.key.type = GDK_KEY_RELEASE;
    EXPECT_EQ(0, session->HandleAsViewEvent(&alt));
    EXPECT_EQ(Lines{"key 12 18"}, Take(v));
}

// Without remote control button 3 opens the sharing menu however many
// presses make the event.
TEST_F(LiveViewer, ButtonThreeOpensTheSharingMenu)
{
    ASSERT_NE(nullptr, LiveShown());
    GtkWidget* menu = session->GetSessionWindow()->GetMenuControl();
    for (const GdkEventType type : {GDK_BUTTON_PRESS, GDK_2BUTTON_PRESS, GDK_3BUTTON_PRESS}) {
        GdkEvent press{};
        press.button.type = type;
        press.button.button = 3;
        press.button.time = GDK_CURRENT_TIME;
        EXPECT_EQ(0, session->HandleAsViewEvent(&press));
        ASSERT_NE(nullptr, menu = session->GetSessionWindow()->GetMenuControl());
        EXPECT_TRUE(GTK_WIDGET_VISIBLE(menu)) << type;
        gtk_menu_popdown(GTK_MENU(menu));
    }
}

TEST_F(LiveViewer, TheTipFollowsThePointerAndGoesAtRest)
{
    tagXvAsce* v = LiveShown();
    ASSERT_NE(nullptr, v);
    Display* dpy = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    const Window view = session->GetViewWindow();
    auto tip = [&] {
        XWindowAttributes a{};
        XGetWindowAttributes(dpy, session->GetControlTipWindow(), &a);
        return a;
    };
    EXPECT_EQ(160, tip().width);
    EXPECT_EQ(15, tip().height);
    XWarpPointer(dpy, None, view, 0, 0, 0, 0, 40, 30);
    XSync(dpy, False);
    Presenter(1, 1, v->shareID);
    ASSERT_TRUE(session->HasControlTipTimer());
    EXPECT_TRUE(session->IsControlTipMapped());
    // The grant's prompt holds further tips back until its button.
    session->StartTips();
    EXPECT_EQ(45, tip().x);
    EXPECT_EQ(35, tip().y);
    EXPECT_NE(IsUnmapped, tip().map_state);
    // A second status change keeps the one timer.
    session->UpdateInputControlStatus();
    EXPECT_TRUE(session->HasControlTipTimer());
    // The pointer rested a tip period: the tip goes; it moves: it comes.
    session->WaitRequestRemoteControlProc();
    EXPECT_FALSE(session->IsControlTipMapped());
    EXPECT_EQ(IsUnmapped, tip().map_state);
    XWarpPointer(dpy, None, view, 0, 0, 0, 0, 100, 60);
    XSync(dpy, False);
    session->WaitRequestRemoteControlProc();
    EXPECT_EQ(105, tip().x);
    EXPECT_EQ(65, tip().y);
    // Tips held back (outside the support edition) and annotation show none.
    session->StopTips();
    XWarpPointer(dpy, None, view, 0, 0, 0, 0, 10, 10);
    XSync(dpy, False);
    session->WaitRequestRemoteControlProc();
    EXPECT_EQ(105, tip().x);
    session->StartTips();
    session->SetAnnoState(1);
    session->WaitRequestRemoteControlProc();
    EXPECT_EQ(105, tip().x);
    session->SetAnnoState(0);
    // Input taken: the tip and its timer go.
    XRequestInput(v);
    XShadowInputControl(&v->tsAsce, 2);
    EXPECT_EQ(IStHasControl, v->inputState);
    EXPECT_FALSE(session->HasControlTipTimer());
    EXPECT_EQ("Choose Stop Remote Control menu to stop remote control", Message());
}

// Strokes drawn in the view: kept, drawn, sent in blocks of 250 points at
// the shared desktop's coordinates.
TEST_F(LiveViewer, StrokesGoInBlocksOf250AtDesktopCoordinates)
{
    tagXvAsce* v = Live(1, true);
    ASSERT_NE(nullptr, v);
    ASSERT_EQ(0, session->OnAnnoMode(1));
    CAsAnnotationMgr* anno = session->GetAnnotationMgr();
    ASSERT_NE(nullptr, anno);
    auto stroke = [&](int points) {
        anno->DoProcessButton(0, 0);
        for (int i = 1; i < points; ++i)
            anno->DoProcessMotion(i % 200, i / 200 + 1);
        anno->DoProcessRelease(0, 0);
        return Take(v);
    };
    EXPECT_EQ((Lines{"stroke 250 0,0", "stroke 250 50,2", "stroke 100 100,3"}), stroke(600));
    EXPECT_EQ((Lines{"stroke 250 0,0"}), stroke(250));
    EXPECT_EQ((Lines{"stroke 250 0,0", "stroke 1 50,2"}), stroke(251));
    // A click without motion: one point, discarded.
    EXPECT_TRUE(stroke(1).empty());
    EXPECT_EQ(3, anno->GetObjectCount());

    // Clip offset (100, 0): window x 10 is desktop x 110, at zoom 0.5 x 220.
    anno->SetClipXOffset(100);
    anno->DoProcessButton(10, 5);
    anno->DoProcessMotion(12, 6);
    const CAsAnnotationHilightObject* drawing = anno->GetDrawingObject();
    ASSERT_NE(nullptr, drawing);
    ASSERT_NE(nullptr, drawing->GetPointX(0));
    EXPECT_EQ(110, drawing->GetPointX(0)->remoteCoordinate);
    EXPECT_EQ(10, drawing->GetPointX(0)->localCoordinate);
    EXPECT_EQ(nullptr, drawing->GetPointX(2));
    // Drawing: an exposure neither repaints nor redraws.
    EXPECT_TRUE(anno->IsDrawing());
    anno->DoProcessExpose();
    EXPECT_NE(nullptr, anno->GetDrawingObject());
    zoomXFactor = 0.5f;
    anno->DoProcessRelease(0, 0);
    zoomXFactor = 1.0f;
    EXPECT_EQ(Lines{"stroke 2 220,5"}, Take(v));
    // Desktop coordinates past 16 bits go as the nearest edge, not wrapped.
    for (int offset : {40000, -40000}) {
        anno->SetClipXOffset(offset);
        anno->DoProcessButton(10, 5);
        anno->DoProcessMotion(12, 6);
        anno->DoProcessRelease(0, 0);
    }
    anno->SetClipXOffset(0);
    EXPECT_EQ((Lines{"stroke 2 32767,5", "stroke 2 -32768,5"}), Take(v));

    // Colours: 0 to 13 choose, others keep the last one.
    int r = 0, g = 0, b = 0;
    CAsAnnotationMgr::GetRgbValues(13, &r, &g, &b);
    EXPECT_EQ((std::vector<int>{192, 192, 192}), (std::vector<int>{r, g, b}));
    CAsAnnotationMgr::GetRgbValues(99, &r, &g, &b);
    EXPECT_EQ((std::vector<int>{255, 0, 0}), (std::vector<int>{r, g, b}));

    // A highlight without a pen sends nothing, one without its points none
    // of them.
    XASPen pen = {0, 8, 1, 2, 3};
    session->HilightAnnotation(v->shareID, nullptr, 3, nullptr);
    session->HilightAnnotation(v->shareID, &pen, 3, nullptr);
    EXPECT_TRUE(Take(v).empty());
    // A manager given no display or window makes no GC.
    {
        CAsAnnotationMgr alone(session.get());
        EXPECT_EQ(0, alone.Initialize(nullptr, 0));
        EXPECT_EQ(nullptr, alone.GetGC());
        GC gc = nullptr;
        EXPECT_EQ(0, alone.createGC(0, &gc));
        alone.SetCursor();
    }

    // A stroke goes in the colour of the last index from 0 to 13; 14 and -1
    // leave it.
    auto colour = [&] {
        anno->DoProcessButton(10, 5);
        anno->DoProcessMotion(12, 6);
        anno->DoProcessRelease(0, 0);
        Take(v);
        return std::vector<int>{g_lastStrokeColor.c1, g_lastStrokeColor.c2, g_lastStrokeColor.c3};
    };
    anno->SetColorIndex(3);
    EXPECT_EQ((std::vector<int>{128, 0, 0}), colour());
    for (int index : {14, -1, 15}) {
        anno->SetColorIndex(index);
        EXPECT_EQ((std::vector<int>{128, 0, 0}), colour()) << index;
    }
    anno->SetColorIndex(13);
    EXPECT_EQ((std::vector<int>{192, 192, 192}), colour());

    // The presenter acknowledges own strokes: the oldest goes.
    EXPECT_EQ(11, anno->GetObjectCount());
    const CAsAnnotationHilightObject* second = anno->GetObject(1);
    Presenter(6, 1, v->shareID);
    EXPECT_EQ(10, anno->GetObjectCount());
    EXPECT_EQ(second, anno->GetObject(0));
    EXPECT_EQ(nullptr, anno->GetObject(10));
    Presenter(6, 1, v->shareID + 1);
    EXPECT_EQ(10, anno->GetObjectCount());

    // Leaving annotation mode drops the strokes.
    EXPECT_EQ(0, session->OnAnnoMode(0));
    EXPECT_EQ(nullptr, session->GetAnnotationMgr());
    EXPECT_EQ(-1, session->DestroyAnno());
}

// The annotation arrays: Add and RemoveAt answer whether they did it, and
// GetIndex (hence Add's duplicate check) matches through the Compare hook.
TEST(AnnotationArray, AddRemoveAndTheCompareHook)
{
    int items[3] = {};
    CDvArray a;
    for (int& item : items)
        EXPECT_TRUE(a.Add(&item, 0));
    EXPECT_TRUE(a.Add(&items[0], 0)) << "no check, no refusal";
    EXPECT_FALSE(a.Add(&items[1], 1));
    EXPECT_EQ(4, a.GetCount());
    EXPECT_EQ(2, a.GetIndex(&items[2]));
    EXPECT_FALSE(a.RemoveAt(4));
    EXPECT_FALSE(a.RemoveAt(-1));
    EXPECT_TRUE(a.RemoveAt(1));
    EXPECT_EQ(3, a.GetCount());
    EXPECT_EQ(&items[2], a[1]) << "later entries move down";
    EXPECT_EQ(nullptr, a[3]);

    // A hook that matches every entry: the first is found for anything.
    struct AllMatch : CDvArray {
        bool Compare(void**, void**) override { return true; }
    } all;
    EXPECT_TRUE(all.Add(&items[0], 1));
    EXPECT_FALSE(all.Add(&items[1], 1));
    EXPECT_EQ(0, all.GetIndex(&items[2]));
    EXPECT_EQ(1, all.GetCount());
    a.RemoveAll();
    EXPECT_EQ(0, a.GetCount());
    EXPECT_EQ(-1, a.GetIndex(&items[0]));
}

// In annotation mode the repaint waits while a stroke is drawn, and after
// painting the picture it draws the kept strokes over it again.
TEST_F(LiveViewer, RepaintsWaitForAStrokeAndRedrawTheStrokes)
{
    tagXvAsce* v = LiveShown();
    ASSERT_NE(nullptr, v);
    Display* dpy = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    const Window view = session->GetViewWindow();
    session->RepaintAsView(0);
    auto pixel = [&](int x, int y) {
        XSync(dpy, False);
        XImage* img = XGetImage(dpy, view, x, y, 1, 1, AllPlanes, ZPixmap);
        const unsigned long p = img ? XGetPixel(img, 0, 0) & 0xFFFFFF : ~0UL;
        if (img)
            XDestroyImage(img);
        return p;
    };
    ASSERT_EQ(0, session->OnAnnoMode(1));
    CAsAnnotationMgr* anno = session->GetAnnotationMgr();
    ASSERT_NE(nullptr, anno);
    session->RepaintAsView(0);
    anno->DoProcessButton(10, 10);
    anno->DoProcessMotion(40, 10);
    anno->DoProcessMotion(60, 10);
    const unsigned long stroke = pixel(30, 10);
    test::FillOutput(dpy, *session, 0, 0, 80, 30, 0x00FF00);
    ASSERT_NE(0x00FF00u, stroke);
    EXPECT_EQ(0, session->RepaintAsView(0));
    EXPECT_FALSE(session->IsEmptyAsViewRegion());
    EXPECT_EQ(stroke, pixel(30, 10));
    anno->DoProcessRelease(60, 10);
    Take(v);
    EXPECT_EQ(0, session->RepaintAsView(0));
    EXPECT_TRUE(session->IsEmptyAsViewRegion());
    EXPECT_EQ(0x00FF00u, pixel(30, 20));
    EXPECT_EQ(stroke, pixel(30, 10));
}

TEST_F(LiveViewer, FullViewPansByTheEdgesAndFollowsThePresenter)
{
    tagXvAsce* v = Live(1);
    ASSERT_NE(nullptr, v);
    // The local screen is 320 wide; a desktop of 400 pans by 80.
    v->width = 400;
    v->height = 200;
    EXPECT_EQ(0, session->HandleFullViewMouseMove(200, 10));
    EXPECT_EQ(1, session->HandleFullViewMouseMove(250, 10));
    EXPECT_EQ(80, v->clipXOffset);
    EXPECT_EQ(0, session->HandleFullViewMouseMove(100, 10));
    EXPECT_EQ(1, session->HandleFullViewMouseMove(70, 10));
    EXPECT_EQ(0, v->clipXOffset);
    // Twice the screen or more: nothing pans.
    v->width = 640;
    EXPECT_EQ(0, session->HandleFullViewMouseMove(319, 10));
    // The presenter's pointer beyond the right edge brings it in.
    v->width = 1600;
    session->HandleHostPointerMove(380, 50);
    EXPECT_EQ(60, v->clipXOffset);
    session->HandleHostPointerMove(10, 50);
    EXPECT_EQ(10, v->clipXOffset);
    session->HandleShowView(0);
    EXPECT_EQ(0, v->clipXOffset);
    // Keys without control reach nobody.
    GdkEventKey key{};
    key.type = GDK_KEY_PRESS;
    key.keyval = GDK_Tab;
    session->HandleKbdPressEvent(&key);
    EXPECT_TRUE(Take(v).empty());
}

TEST_F(LiveViewer, TheLastUserLeavingAfterARequestAsksAgain)
{
    tagXvAsce* v = Live(1);
    ASSERT_NE(nullptr, v);
    session->CreateUser(0x31, 5, "Ann");
    session->RequestRemoteControl();
    Take(v);
    session->DeleteUser(0x31, 5, "Ann");
    EXPECT_EQ(Lines{"cmd 1 3 " + std::to_string(v->shareID)}, Take(v));
    // The colour index comes through a handle the conference writes.
    int index = -1;
    session->GetColorIndexFromConf(&index);
    EXPECT_EQ(4, index);
    ASSERT_FALSE(g_sent.empty());
    EXPECT_EQ(XmeGetColorIndex, g_sent.back().type);
}

uint32_t g_now = 0;
uint32_t Now()
{
    return g_now;
}

// The one-shot time-outs are checked on every tick of the session's timers,
// whatever the timer: a remote-control request asked for in 10 ms goes out
// on a repaint tick once more than 10 ms passed; the full-screen time-out
// (4113) ends on any tick more than 20 ms after it was armed, leaves the
// view as it is while it is not hidden, and can be armed again.
TEST_F(LiveViewer, TimeOutsEndOnAnyTimerTick)
{
    g_now = 5000;
    XAsSetTickSource(Now);
    tagXvAsce* v = Live(1);
    ASSERT_NE(nullptr, v);
    session->RequestRemoteControl(10);
    session->OnTimerTick(kViewRepaintTimer);
    EXPECT_TRUE(Take(v).empty());
    g_now += 11;
    session->OnTimerTick(kViewRepaintTimer);
    EXPECT_EQ(Lines{"cmd 1 3 " + std::to_string(v->shareID)}, Take(v));

    EXPECT_EQ(0, session->GetHideStatus());
    EXPECT_FALSE(session->HasFullScreenTimeOut());
    session->CreateFullScreenTimer();
    EXPECT_TRUE(session->HasFullScreenTimeOut());
    struct Step {
        uint32_t elapsed;
        bool pending;
    } const kSteps[] = {{20, true}, {21, false}};
    const unsigned long kTimers[] = {kViewSendTimer, kViewRepaintTimer, kViewControlTipTimer, 1234};
    for (const unsigned long timer : kTimers) {
        SCOPED_TRACE(timer);
        const uint32_t armed = g_now;
        session->CreateFullScreenTimer();
        for (const Step& step : kSteps) {
            g_now = armed + step.elapsed;
            session->OnTimerTick(timer);
            EXPECT_EQ(step.pending, session->HasFullScreenTimeOut()) << step.elapsed << " ms";
        }
    }
    EXPECT_TRUE(Take(v).empty()) << "no further request";
}

// The window forwarders of the conference manager's commands: the
// restore-view command maps and raises the window's shell; a co-browsing
// session's quit item says so (other kinds leave it); the presenter's
// annotation setting is kept.
TEST_F(LiveViewer, WindowCommandsReachTheShellAndTheMenu)
{
    ASSERT_NE(nullptr, LiveShown());
    Display* dpy = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    const Window shell = session->GetSessionWindow()->GetFrameWindow();
    ASSERT_NE(0u, shell);
    auto state = [&] {
        XWindowAttributes a{};
        XGetWindowAttributes(dpy, shell, &a);
        return a.map_state;
    };
    XUnmapWindow(dpy, shell);
    ASSERT_TRUE(LoopUntil([&] { return state() == IsUnmapped; }));
    session->OnRestoreView();
    EXPECT_TRUE(LoopUntil([&] { return state() == IsViewable; }));

    GtkWidget* quit = session->GetSessionWindow()->GetQuitItem();
    ASSERT_NE(nullptr, quit);
    auto label = [&] { return std::string(gtk_label_get_text(GTK_LABEL(gtk_bin_get_child(GTK_BIN(quit))))); };
    const std::string before = label();
    session->SetCoSessionType(XmDesktopSharingSession);
    EXPECT_EQ(before, label());
    session->SetCoSessionType(XmApplicationSharingCoBrowserSession);
    EXPECT_EQ("Stop Co-browsing", label());

    CXAsSession* base = session.get();
    EXPECT_EQ(0, base->GetViewPresentAnnotation());
    base->SetViewPresentAnnotation(1);
    EXPECT_EQ(1, base->GetViewPresentAnnotation());
}

// With the cipher on, the main buffer goes packet by packet: the
// connection and cache kinds marked for sending in clear (the conference
// told so), the others left to the conference's cipher; a packet whose
// size does not fit what is left ends the walk, and the buffer is emptied
// either way.
TEST_F(LiveViewer, TheMainBufferGoesPacketByPacketWithTheCipherOn)
{
    tagXvAsce* v = Live(1);
    ASSERT_NE(nullptr, v);
    static const unsigned char key[32] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                          17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
    static const unsigned char iv[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
    ASSERT_NE(nullptr, session->GetCipher());
    CXAsCipher& cipher = *session->GetCipher();
    cipher.SetModulePath(RIVIROVA_MODULE);
    session->SetAESKey(const_cast<unsigned char*>(key));
    session->SetAESIVKey(const_cast<unsigned char*>(iv));
    session->SetAESFlag(1);
    ASSERT_EQ(1, session->GetAESFlag());

    // Packets: type, the 32-bit size written in its head (the head's 5
    // bytes included) and the body bytes actually there.
    struct Packet {
        uint8_t type;
        uint32_t size;
        uint8_t body;
    };
    struct Case {
        const char* name;
        std::vector<Packet> packets;
        // Sizes of the packets sent, and the conference told to send in
        // clear before each ("plain") or not ("-").
        std::vector<std::string> sent;
    } const kCases[] = {
        {"pointer left to the cipher", {{110, 9, 4}}, {"9 -"}},
        {"connection kind in clear", {{2, 7, 2}}, {"7 plain"}},
        {"each its own way", {{5, 6, 1}, {110, 8, 3}, {16, 7, 2}}, {"6 plain", "8 -", "7 plain"}},
        {"a size of 0 ends the walk", {{110, 0, 6}, {2, 7, 2}}, {}},
        {"a size past the end", {{110, 6, 1}, {110, 40, 3}}, {"6 -"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes;
        for (const Packet& p : c.packets) {
            bytes.push_back(p.type);
            for (int i = 0; i < 4; ++i)
                bytes.push_back(uint8_t(p.size >> (8 * i)));
            bytes.insert(bytes.end(), p.body, uint8_t(0x5A));
        }
        ASSERT_LE(bytes.size(), v->tsAsce.g_commBufferSize);
        std::copy(bytes.begin(), bytes.end(), v->tsAsce.g_commBuffer);
        v->tsAsce.g_commDataSize = uint32_t(bytes.size());
        arm.sent.clear();
        arm.log.clear();
        // What the conference was told before each send.
        std::vector<std::vector<std::string>> told;
        arm.duringSend = [&] {
            told.push_back(arm.log);
            arm.log.clear();
        };
        session->FlushTShareBuffers();
        arm.duringSend = nullptr;
        std::vector<std::string> got;
        ASSERT_EQ(arm.sent.size(), told.size());
        for (size_t i = 0; i < arm.sent.size(); ++i) {
            const test::ArmDouble::Sent& s = arm.sent[i];
            ASSERT_GT(s.data.size(), 8u);
            EXPECT_EQ(kAsPackagePlain, uint16_t(s.data[2] << 8 | s.data[3]));
            EXPECT_EQ(3u, s.priority);
            const bool plain = told[i] == std::vector<std::string>{"config -212 4"};
            EXPECT_TRUE(plain || told[i].empty());
            got.push_back(std::to_string(s.data.size() - 8) + (plain ? " plain" : " -"));
        }
        EXPECT_EQ(c.sent, got);
        EXPECT_TRUE(arm.log.empty());
        EXPECT_EQ(0u, v->tsAsce.g_commDataSize);
    }

    // A send that fails keeps what did not go out, at the front of the
    // buffer, and the next flush sends it.
    const std::vector<uint8_t> three = {110, 6, 0, 0, 0, 1, 111, 6, 0, 0, 0, 2, 112, 6, 0, 0, 0, 3};
    std::copy(three.begin(), three.end(), v->tsAsce.g_commBuffer);
    v->tsAsce.g_commDataSize = uint32_t(three.size());
    arm.sent.clear();
    arm.duringSend = [&] {
        if (arm.sent.size() == 1)
            arm.sendResult = -1;
    };
    session->FlushTShareBuffers();
    arm.duringSend = nullptr;
    arm.sendResult = 0;
    EXPECT_EQ(2u, arm.sent.size());
    ASSERT_EQ(12u, v->tsAsce.g_commDataSize);
    EXPECT_EQ(std::vector<uint8_t>(three.begin() + 6, three.end()),
              std::vector<uint8_t>(v->tsAsce.g_commBuffer, v->tsAsce.g_commBuffer + 12));
    arm.sent.clear();
    session->FlushTShareBuffers();
    EXPECT_EQ(2u, arm.sent.size());
    EXPECT_EQ(0u, v->tsAsce.g_commDataSize);

    // Another viewer whose module is missing: the cipher is off, and the
    // buffer goes whole, not marked for sending in clear.
    v = Live(1);
    ASSERT_NE(nullptr, v);
    session->GetCipher()->SetModulePath("/nonexistent/librivirova_jni.so");
    session->SetAESKey(const_cast<unsigned char*>(key));
    session->SetAESFlag(1);
    EXPECT_EQ(0, session->GetAESFlag());
    EXPECT_TRUE(session->GetCipher()->IsMissing());
    TSAPI_PointDeviceEvent(&v->tsAsce, 0x12, 10, 20);
    TSAPI_PointDeviceEvent(&v->tsAsce, 0x12, 11, 20);
    arm.sent.clear();
    arm.log.clear();
    session->FlushTShareBuffers();
    EXPECT_EQ(1u, arm.sent.size());
    EXPECT_TRUE(arm.log.empty());
    EXPECT_EQ(0u, v->tsAsce.g_commDataSize);
}

// xdotool's pointer and Caps Lock in the shown view while control and
// input are held.
TEST_F(LiveViewer, XdotoolInputReachesThePresenterWhileControlIsHeld)
{
    tagXvAsce* v = LiveShown();
    ASSERT_NE(nullptr, v);
    Display* dpy = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    const Window view = session->GetViewWindow();
    Presenter(1, 1, v->shareID);
    // The grant's prompt (over the whole small screen) answered.
    session->GetSessionWindow()->GetRCWindow()->HideAllPopupWindow();
    XRequestInput(v);
    XShadowInputControl(&v->tsAsce, 2);
    ASSERT_EQ(IStHasControl, v->inputState);
    v->clipXOffset = 7;
    TakeSent(arm, v);
    const std::string id = std::to_string(view);
    auto run = [](const std::vector<std::string>& args) {
        std::vector<uint8_t> out;
        return mvxtest::RunCapture(args, &out);
    };
    ASSERT_EQ(0, run({"xdotool", "mousemove", "--window", id, "30", "40"}));
    ASSERT_TRUE(LoopUntil([&] {
        Lines l = TakeSent(arm, v);
        return !l.empty() && l.back() == "pointer 1 37 40";
    }));
    ASSERT_EQ(0, run({"xdotool", "click", "1"}));
    Lines got;
    ASSERT_TRUE(LoopUntil([&] {
        for (const std::string& l : TakeSent(arm, v))
            got.push_back(l);
        return got.size() >= 2;
    }));
    EXPECT_EQ((Lines{"pointer 18 37 40", "pointer 2 37 40"}), got);
    got.clear();
    ASSERT_EQ(0, run({"xdotool", "click", "3"}));
    ASSERT_TRUE(LoopUntil([&] {
        for (const std::string& l : TakeSent(arm, v))
            got.push_back(l);
        return got.size() >= 2;
    }));
    EXPECT_EQ((Lines{"pointer 20 37 40", "pointer 4 37 40"}), got);
    // At zoom 0.5 the view's (30, 40) is the desktop's (60, 80).
    zoomXFactor = zoomYFactor = 0.5f;
    got.clear();
    ASSERT_EQ(0, run({"xdotool", "click", "1"}));
    ASSERT_TRUE(LoopUntil([&] {
        for (const std::string& l : TakeSent(arm, v))
            got.push_back(l);
        return got.size() >= 2;
    }));
    zoomXFactor = zoomYFactor = 1.0f;
    EXPECT_EQ((Lines{"pointer 18 67 80", "pointer 2 67 80"}), got);
    // Caps Lock: down and up on the press, down and up on the release. The
    // view has the focus since its click; the window takes the keyboard.
    XSetInputFocus(dpy, GDK_WINDOW_XID(top->window), RevertToParent, CurrentTime);
    XSync(dpy, False);
    got.clear();
    ASSERT_EQ(0, run({"xdotool", "key", "Caps_Lock"}));
    ASSERT_TRUE(LoopUntil([&] {
        for (const std::string& l : TakeSent(arm, v))
            got.push_back(l);
        return got.size() >= 4;
    }));
    EXPECT_EQ((Lines{"key 0 20", "key 12 20", "key 0 20", "key 12 20"}), got);
    run({"xdotool", "key", "Caps_Lock"});
    LoopUntil([&] { return TakeSent(arm, v).size() >= 4; });
    // Tab and the arrows go to the presenter and the focus stays on the
    // view, though a button beside it would take it.
    GtkWidget* button = gtk_button_new_with_label("next");
    gtk_box_pack_start(GTK_BOX(gtk_bin_get_child(GTK_BIN(top))), button, FALSE, FALSE, 0);
    gtk_widget_show(button);
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(top));
    ASSERT_NE(nullptr, focus);
    ASSERT_NE(button, focus);
    for (const char* key : {"Tab", "Right", "Down", "Left", "Up"}) {
        SCOPED_TRACE(key);
        got.clear();
        ASSERT_EQ(0, run({"xdotool", "key", key}));
        ASSERT_TRUE(LoopUntil([&] {
            for (const std::string& l : TakeSent(arm, v))
                got.push_back(l);
            return got.size() >= 2;
        }));
        EXPECT_EQ(focus, gtk_window_get_focus(GTK_WINDOW(top)));
    }
    EXPECT_EQ((Lines{"key 32 38", "key 44 38"}), got);
}

}  // namespace
}  // namespace live_test
}  // namespace appshare
