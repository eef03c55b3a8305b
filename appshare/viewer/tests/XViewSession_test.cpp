// The viewing sessions on a private Xvfb opened by GDK: data before the
// drawing state exists, the repaint from the invalid region (empty, outside
// the desktop, panned by the scroll offsets), the cache request's 16 bytes
// and the send buffers kept when a send fails, over the conference double.
#include <gtest/gtest.h>

#include <functional>

#include "appshare/protocol/tshapi/TsSendConn.h"
#include "appshare/viewer/XViewSession.h"
#include "appshare/viewer/XmAsApi.h"
#include "platform/trvbase/TRVGtkLeaks.h"
#include "platform/trvbase/TRVHandleTable.h"
#include "appshare/common/tests/ArmDouble.h"
#include "appshare/common/tests/SessionDouble.h"
#include "appshare/common/tests/ViewerTestSupport.h"
#include "appshare/common/XAsTimer.h"
#include "appshare/viewer/tests/ViewerGtk.h"
#include "testing/MvxX11TestSupport.h"

#include <gtk/gtk.h>

#include <gdk/gdkx.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace appshare;


class ViewSession : public ::testing::Test {
protected:
    // One server serves every test of the program.
    static void SetUpTestSuite() { s_gdk = test::OpenGdkDisplay(320, 200); }
    void SetUp() override { ASSERT_TRUE(s_gdk) << "no Xvfb or GDK"; }

    // A live viewer over the conference double, connected when asked.
    template <class Session = CXViewSession>
    std::unique_ptr<Session> Live(bool connected = true)
    {
        test::g_armDouble = &arm;
        auto s = std::make_unique<Session>(nullptr, XmDesktopSharingSession, 1);
        s->SetSessionContext(&test::kArmDoubleContext);
        if (connected)
            Connect(*s);
        return s;
    }
    static void Connect(CXViewSession& s)
    {
        s.Enroll("server", "node", 0x22, 3, 0x99);
        s.GetArmClient()->ApeAttachConfirm(0x51, 0, 5);
        ARMSessionResource resource = {1, "c_session_id", 1, 0x700, 0};
        s.GetArmClient()->ApeEnrollConfirm(0x51, 0, 1, &resource);
    }
    void TearDown() override { test::g_armDouble = nullptr; }

    static bool s_gdk;
    test::ArmDouble arm;
};

bool ViewSession::s_gdk = false;

using test::LoopUntil;

// A shown top-level window smaller than the screen holding the vertical
// box a view session is placed in.
struct ShownParent {
    ShownParent()
    {
        top = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(top), 200, 140);
        box = gtk_vbox_new(FALSE, 0);
        gtk_container_add(GTK_CONTAINER(top), box);
    }
    ~ShownParent() { gtk_widget_destroy(top); }
    GtkWidget* top;
    GtkWidget* box;
};

std::vector<XmEvent> g_sent;
XmResult Record(XmEvent* e)
{
    g_sent.push_back(*e);
    return 0;
}

uint32_t Bytes(const std::string& s)
{
    return TRVHandleRegister(kXmParamBytesKind, std::make_shared<std::vector<uint8_t>>(s.begin(), s.end()));
}

TEST_F(ViewSession, DataBeforeTheDrawingStateIsDropped)
{
    CXRVNViewSession s(nullptr, XmASOfflineViewSession, 1);
    // Instances come from the module's entry points only.
    EXPECT_FALSE(s.NewInstance(nullptr));
    uint8_t data[8] = {};
    EXPECT_EQ(0, s.HandleAsPdu(data, sizeof(data), nullptr, 0));
    EXPECT_EQ(nullptr, s.GetViewer());
    EXPECT_EQ(1, s.RepaintAsView(0));
    // Enrolling a recorded session connects it at once.
    s.Enroll("127.0.0.1", "Torva RVN AS Player", 1, 1, 1);
    ASSERT_NE(nullptr, s.GetViewer());
    EXPECT_EQ(320, s.GetViewer()->width);
    EXPECT_EQ(0x008080u, s.GetViewer()->m_nbackgroundPixel);
}

// A viewer's depth set by hand, the tick's prompt count started by hand.
struct PokedSession : CXViewSession {
    using CXViewSession::CXViewSession;
    void SetDepth(int depth) { m_depth = depth; }
    void StartPromptDisappear()
    {
        m_bDisppearPromptWindow = 1;
        m_nDisppearPromptWindow = 0;
    }
};

// Made: the share menu off, the process's X error handler left to the
// host, full screen for the desktop views of the full-screen meeting kind. Each connection then
// opens the menu on a drawing state of its own, on the window's background
// at depths other than 16 and 24.
TEST_F(ViewSession, ConnectingOpensTheShareMenuOnANewDrawingState)
{
    std::unique_ptr<PokedSession> s = Live<PokedSession>(false);
    GtkWidget* menu = s->GetSessionWindow()->GetMenuButton();
    ASSERT_NE(nullptr, menu);
    EXPECT_FALSE(GTK_WIDGET_SENSITIVE(menu));
    // The host's handler (GDK's traps rely on it) stays the process's.
    const XErrorHandler handler = XSetErrorHandler(nullptr);
    XSetErrorHandler(handler);
    EXPECT_NE(&appshare::XAsErrorHandler, handler);

    Connect(*s);
    appshare::tagXvAsce* first = s->GetViewer();
    ASSERT_NE(nullptr, first);
    EXPECT_TRUE(GTK_WIDGET_SENSITIVE(menu));
    // The viewer names no timer display: its timers tick without one.
    EXPECT_EQ(nullptr, s->GetTimerDisplay());
    first->clipXOffset = 77;
    // The poked depth is not the display's: the server refuses the new
    // state's fills, which this test's own handler takes.
    Display* dpy = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    XSync(dpy, False);
    const XErrorHandler host = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    s->SetDepth(32);
    EXPECT_EQ(0, s->ArmConnected(0x51, const_cast<char*>("node")));
    ASSERT_NE(nullptr, s->GetViewer());
    EXPECT_EQ(0, s->GetViewer()->clipXOffset);
    EXPECT_EQ(s->GetSessionWindow()->GetBgColor(), s->GetViewer()->m_nbackgroundPixel);
    XSync(dpy, False);
    XSetErrorHandler(host);
    s->SetDepth(24);
    EXPECT_EQ(0, s->ArmConnected(0x51, const_cast<char*>("node")));
    EXPECT_EQ(0x008080u, s->GetViewer()->m_nbackgroundPixel);

    struct Case {
        int kind, meetingType, fullScreen;
    } const kCases[] = {{XmDesktopSharingSession, 2, 1}, {XmDesktopSharingSession, 1, 0},
                        {XmASOfflineViewSession, 2, 0}, {XmDesktopSharingSession, 5, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.kind) + " in meeting type " + std::to_string(c.meetingType));
        CXViewSession v(nullptr, c.kind, c.meetingType);
        v.SetSessionContext(&test::kArmDoubleContext);
        EXPECT_EQ(c.fullScreen, v.GetViewScreenMode());
    }
}

// Outside the support edition a prompt told to disappear goes on the
// eleventh repaint tick.
TEST_F(ViewSession, PromptsToldToDisappearGoOnTheEleventhRepaintTick)
{
    std::unique_ptr<PokedSession> s = Live<PokedSession>();
    ASSERT_NE(nullptr, s->GetSessionWindow()->GetRCWindow());
    CUIRequestAnnoAndRemoteControl* popup = s->GetSessionWindow()->GetRCWindow()->GetNoticePopup();
    ASSERT_NE(nullptr, popup);
    popup->Show();
    s->StartPromptDisappear();
    for (int tick = 1; tick <= 10; ++tick)
        s->OnTimerTick(kViewRepaintTimer);
    EXPECT_TRUE(popup->GetVisible());
    s->OnTimerTick(kViewRepaintTimer);
    EXPECT_FALSE(popup->GetVisible());
    // Once gone, a prompt shown again stays.
    popup->Show();
    for (int tick = 1; tick <= 12; ++tick)
        s->OnTimerTick(kViewRepaintTimer);
    EXPECT_TRUE(popup->GetVisible());
    popup->Hide();
}

// A package whose packet head is damaged says so: what it cut off is lost.
TEST_F(ViewSession, DamagedPacketHeadsAreTold)
{
    CXRVNViewSession s(nullptr, XmASOfflineViewSession, 1);
    s.Enroll("127.0.0.1", "Torva RVN AS Player", 1, 1, 1);
    ASSERT_NE(nullptr, s.GetViewer());
    // A pointer-move packet whose size (3) is smaller than its own head.
    uint8_t damaged[] = {110, 3, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(1, s.HandleAsPdu(damaged, sizeof(damaged), nullptr, 0));
    // A recorded package of a negative size, or one past 32 bits, reads
    // nothing: here a flag word and a packet head of 5 bytes.
    std::vector<unsigned char> package = {0, 0, 0, 0, 110, 5, 0, 0, 0};
    EXPECT_EQ(0, s.HandleAsPduPackage(package.data(), -5));
    EXPECT_EQ(0, s.HandleAsPduPackage(package.data(), (long(1) << 32) + 100));
    EXPECT_EQ(0, s.HandleAsPduPackage(package.data(), long(package.size())));
}

// A session that goes takes its X resources with it while its parent
// stays: the control tip window and the colour map of its view are gone
// from the server, and the top-level it made for want of a parent.
TEST_F(ViewSession, DestructionFreesItsXResources)
{
    Display* dpy = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    const auto TopLevels = [] {
        GList* all = gtk_window_list_toplevels();
        const guint n = g_list_length(all);
        g_list_free(all);
        return n;
    };
    for (bool bParent : {false, true}) {
        SCOPED_TRACE(bParent ? "in a parent" : "without a parent");
        ShownParent parent;
        gtk_widget_show_all(parent.top);
        const guint nTopLevels = TopLevels();
        Window tip = 0;
        Colormap cmap = 0;
        {
            CXRVNViewSession s(bParent ? parent.box : nullptr, XmASOfflineViewSession, 1);
            s.Enroll("127.0.0.1", "Torva RVN AS Player", 1, 1, 1);
            ASSERT_NE(nullptr, s.GetViewer());
            tip = s.GetControlTipWindow();
            cmap = s.GetViewer()->cmap;
        }
        EXPECT_EQ(nTopLevels, TopLevels());
        ASSERT_NE(0u, tip);
        ASSERT_NE(0u, cmap);
        XSync(dpy, False);
        static int s_nErrors;
        s_nErrors = 0;
        const XErrorHandler host = XSetErrorHandler([](Display*, XErrorEvent*) {
            ++s_nErrors;
            return 0;
        });
        XWindowAttributes wa;
        EXPECT_EQ(0, XGetWindowAttributes(dpy, tip, &wa));
        XColor c = {};
        XQueryColor(dpy, cmap, &c);
        XSync(dpy, False);
        XSetErrorHandler(host);
        EXPECT_EQ(2, s_nErrors);
    }
}

TEST_F(ViewSession, RepaintCopiesTheInvalidBoxPannedByTheScroll)
{
    ShownParent parent;
    CXRVNViewSession s(parent.box, XmASOfflineViewSession, 1);
    s.Enroll("127.0.0.1", "Torva RVN AS Player", 1, 1, 1);
    appshare::tagXvAsce* v = s.GetViewer();
    ASSERT_NE(nullptr, v);
    Display* dpy = v->dpyOutput;
    gtk_widget_show_all(parent.top);
    GtkWidget* view = s.GetSessionWindow()->GetAsViewWidget();
    ASSERT_TRUE(LoopUntil([&] { return view->window && gdk_window_is_viewable(view->window); }));
    XSync(dpy, False);
    LoopUntil([] { return !gtk_events_pending(); });
    // What the exposures of the mapping asked for.
    s.RepaintAsView(0);

    EXPECT_EQ(2, s.RepaintAsView(0));
    // Outside the desktop: discarded, the drawing state's rectangle too,
    // and the orders' rectangles kept for the scaled view with them (they
    // grew for the whole session before).
    XasInvalidateUpdateRegion(v, 0, 0, 10, 10);
    for (int i = 0; i < 3; ++i)
        appshare::XvAddUpdateRegion(v, i, i, 5, 5);
    ASSERT_NE(nullptr, v->resize_region);
    const XRectangle outside = {400, 300, 20, 20};
    s.InvalidateAsView(&outside);
    EXPECT_EQ(0, s.RepaintAsView(0));
    EXPECT_TRUE(s.IsEmptyAsViewRegion());
    EXPECT_TRUE(XasIsEmptyUpdateRegion(v));
    EXPECT_EQ(nullptr, v->resize_region);

    GC gc = XCreateGC(dpy, v->pxOutput, 0, nullptr);
    XSetForeground(dpy, gc, 0xFF0000);
    XFillRectangle(dpy, v->pxOutput, gc, 100, 50, 10, 10);
    XFreeGC(dpy, gc);
    v->clipXOffset = 100;
    v->clipYOffset = 50;
    const XRectangle box = {100, 50, 10, 10};
    s.InvalidateAsView(&box);
    EXPECT_EQ(0, s.RepaintAsView(0));
    XImage* img = XGetImage(dpy, s.GetViewWindow(), 0, 0, 12, 12, AllPlanes, ZPixmap);
    ASSERT_NE(nullptr, img);
    EXPECT_EQ(0xFF0000u, XGetPixel(img, 0, 0) & 0xFFFFFF);
    EXPECT_EQ(0xFF0000u, XGetPixel(img, 9, 9) & 0xFFFFFF);
    EXPECT_NE(0xFF0000u, XGetPixel(img, 11, 11) & 0xFFFFFF);
    XDestroyImage(img);
    EXPECT_TRUE(s.IsEmptyAsViewRegion());

    // No rectangle to fill: asserted by its name.
    const size_t asserted = test::TraceFileTexts("oxlog.log").size();
    EXPECT_EQ(0, s.GetAsViewInvalidRect(nullptr));
    std::vector<std::string> assertions = test::TraceFileTexts("oxlog.log");
    ASSERT_EQ(asserted + 1, assertions.size());
    EXPECT_EQ(0u, assertions.back().find("Assertion (pRC) failed at file XViewSession line ")) << assertions.back();
}

TEST_F(ViewSession, ConferenceEventsReachTheRecordedSession)
{
    // A conference manager that records the events.
    test::ScopedEventDispatcher dispatcher(Record);
    CXRVNViewSession s(nullptr, XmASOfflineViewSession, 1);
    s.Enroll("127.0.0.1", "Torva RVN AS Player", 1, 1, 1);
    appshare::tagXvAsce* v = s.GetViewer();
    ASSERT_NE(nullptr, v);
    CAsSessionWindow* win = s.GetSessionWindow();
    ASSERT_NE(nullptr, win);
    g_sent.clear();
    auto send = [&](int32_t type, int32_t param) {
        XmEvent e = {XmConfMgr, 0, XmAppSharing, s.GetHandle(), type, param};
        return XAsEventHandler(&e);
    };
    const uint32_t name = Bytes(std::string("Ann\0", 4));
    EXPECT_EQ(0, send(269, int32_t(name)));
    ASSERT_NE(nullptr, s.GetPresentName());
    EXPECT_STREQ("Ann", s.GetPresentName());

    send(267, 0);
    EXPECT_EQ(1, s.IsOfflineViewPaused());
    send(268, 0);
    EXPECT_EQ(0, s.IsOfflineViewPaused());

    send(280, 4);
    EXPECT_EQ(4, s.GetAutoRequestInputControl());
    // File transfer is the support edition's: other meetings leave it off.
    send(308, 1);
    EXPECT_EQ(0, win->GetFileTransfer());
    send(312, 0);
    send(315, 0);
    EXPECT_EQ(1, win->GetQkHostMode());
    EXPECT_EQ(1, win->GetQkCustomerMode());
    send(311, 0);
    EXPECT_EQ(1, s.IsAutoRequestRemoteControl());
    // The annotation menu is the support edition's only: it keeps both
    // start items.
    send(1027, 0);
    EXPECT_EQ(1, win->GetAllowAnnotationCSRMenu());

    // The views tell the conference manager which one is shown.
    send(310, 0);
    EXPECT_EQ(1, s.GetViewScreenMode());
    send(309, 0);
    EXPECT_EQ(0, s.GetViewScreenMode());
    ASSERT_EQ(2u, g_sent.size());
    EXPECT_EQ(2050, g_sent[0].type);
    EXPECT_EQ(2049, g_sent[1].type);
    EXPECT_EQ(s.GetHandle(), g_sent[1].srcInstance);
    EXPECT_EQ(XmConfMgr, g_sent[1].destination);

    // Users: a user replaces those of its node; leaving removes them all.
    auto be = [](std::initializer_list<int32_t> words) {
        std::string out;
        for (int32_t w : words)
            for (int shift = 24; shift >= 0; shift -= 8)
                out.push_back(char(uint32_t(w) >> shift & 0xFF));
        return out;
    };
    const uint32_t joins = Bytes(be({3, 0, 7, 70, 3}) + "Bob" + be({0, 7, 71, 3}) + "Cat" + be({0, 9, 90, 2}) + "Di");
    send(314, int32_t(joins));
    CXrUserMgr& users = v->m_UserMgr;
    ASSERT_EQ(2, users.GetUserNumber());
    EXPECT_EQ(71u, users.GetUser(7)->GetId());
    EXPECT_STREQ("Cat", users.GetUser(7)->GetName());
    const uint32_t leaves = Bytes(be({1, 1, 7, 71, 0}));
    send(314, int32_t(leaves));
    ASSERT_EQ(1, users.GetUserNumber());
    EXPECT_EQ(9u, users.GetUserAt(0)->GetNodeId());

    for (uint32_t h : {name, joins, leaves})
        TRVHandleRelease(h);
}

TEST_F(ViewSession, SupportMeetingsKeepTheViewAndTakeTheAnnotationMenu)
{
    test::ScopedEventDispatcher dispatcher(Record);
    CXOfflineViewSession s(nullptr, XmASOfflineViewSession, 5);
    g_sent.clear();
    for (int32_t type : {310, 1027}) {
        XmEvent e = {XmConfMgr, 0, XmAppSharing, s.GetHandle(), type, 0};
        XAsEventHandler(&e);
    }
    EXPECT_EQ(1, s.GetViewScreenMode());
    EXPECT_TRUE(g_sent.empty());
    EXPECT_EQ(1, s.GetSessionWindow()->GetAllowAnnotationCSRMenu());
    // The drawing state asks the session through its own face.
    IXvViewerSession* asked = &s;
    EXPECT_EQ(5, asked->GetMeetingType());
}

// The recorded view in a shown parent: its scrolled view shows the picture
// on teal, exposures repaint what they uncovered, and the frames are the
// whole desktop whatever the window shows.
TEST_F(ViewSession, TheWindowShowsTheScrolledViewOnTeal)
{
    ShownParent parent;
    CXRVNViewSession s(parent.box, XmASOfflineViewSession, 1);
    CAsSessionWindow* win = s.GetSessionWindow();
    ASSERT_NE(nullptr, win);
    // The scrolled view alone, no message bar.
    GList* children = gtk_container_get_children(GTK_CONTAINER(parent.box));
    ASSERT_EQ(1u, g_list_length(children));
    EXPECT_EQ(win->GetMainFrame(), children->data);
    g_list_free(children);
    EXPECT_EQ(nullptr, win->GetMsgBar());

    struct Frame {
        int count = 0;
        std::vector<uint8_t> bits;
        uint32_t stride = 0, height = 0;
    } frame;
    s.Enroll("127.0.0.1", "Torva RVN AS Player", 1, 1, 1);
    appshare::tagXvAsce* v = s.GetViewer();
    ASSERT_NE(nullptr, v);
    s.SetPFWHandler(
        [](int code, long param, void* data) {
            if (code != RVN_CC_NOTIFY_RGB)
                return;
            auto* f = static_cast<Frame*>(data);
            const auto* rgb = reinterpret_cast<const OUTPUTRGB*>(param);
            ++f->count;
            f->stride = rgb->stride;
            f->height = rgb->height;
            f->bits.assign(rgb->buffer, rgb->buffer + size_t(rgb->stride) * rgb->height);
        },
        &frame);
    gtk_widget_show_all(parent.top);
    GtkWidget* view = win->GetAsViewWidget();
    ASSERT_TRUE(LoopUntil([&] { return view->window && gdk_window_is_viewable(view->window); }));
    EXPECT_EQ(GDK_WINDOW_XID(view->window), s.GetViewWindow());

    Display* dpy = v->dpyOutput;
    GC gc = XCreateGC(dpy, v->pxOutput, 0, nullptr);
    XSetForeground(dpy, gc, 0xFF0000);
    XFillRectangle(dpy, v->pxOutput, gc, 30, 20, 10, 10);
    XFreeGC(dpy, gc);
    v->pRGBDump->RegionInit(v, 30, 20, 10, 10);
    s.InvalidateAsView(nullptr);

    const std::string display = DisplayString(dpy);
    // The visible part of the view in the top-level's dump: red only where
    // the box lies at the view's scroll position, teal everywhere else.
    auto redAndTeal = [&](int scrollX, long* red, long* teal, long* total) {
        mvxtest::XwdImage dump;
        if (!mvxtest::DumpWindow(display, GDK_WINDOW_XID(parent.top->window), &dump))
            return false;
        // The view's origin in the top-level (moved left by the scroll) and
        // the viewport's part inside its frame.
        int ox = 0, oy = 0;
        if (!gtk_widget_translate_coordinates(view, parent.top, 0, 0, &ox, &oy) || ox != 2 - scrollX)
            return false;
        const GtkAllocation& port = view->parent->allocation;
        *red = *teal = *total = 0;
        for (int y = port.y + 2; y < port.y + port.height - 2; ++y)
            for (int x = port.x + 2; x < port.x + port.width - 2; ++x) {
                const uint32_t rgb = dump.Rgb(uint32_t(x), uint32_t(y));
                const int vx = x - ox, vy = y - oy;
                const bool inBox = vx >= 30 && vx < 40 && vy >= 20 && vy < 30;
                ++*total;
                *red += inBox && rgb == 0xFF0000;
                *teal += !inBox && rgb == 0x008080;
            }
        return true;
    };
    long red = 0, teal = 0, total = 0;
    ASSERT_TRUE(LoopUntil([&] { return redAndTeal(0, &red, &teal, &total) && red == 100; }))
        << red << " red, " << teal << " teal of " << total;
    EXPECT_EQ(total - 100, teal);

    // Scrolled away and back: GTK paints the uncovered part teal, the
    // session repaints the box into it on its next tick.
    GtkAdjustment* h = gtk_scrolled_window_get_hadjustment(GTK_SCROLLED_WINDOW(win->GetMainFrame()));
    ASSERT_GT(gtk_adjustment_get_upper(h) - gtk_adjustment_get_page_size(h), 60);
    gtk_adjustment_set_value(h, 60);
    ASSERT_TRUE(LoopUntil([&] { return redAndTeal(60, &red, &teal, &total) && red == 0 && teal == total; }));
    gtk_adjustment_set_value(h, 0);
    ASSERT_TRUE(LoopUntil([&] { return redAndTeal(0, &red, &teal, &total) && red == 100; }))
        << red << " red pixels";
    EXPECT_EQ(total - 100, teal);

    // The frame is the whole picture (not the window's part of it),
    // blue-green-red, teal around the box.
    ASSERT_GT(frame.count, 0);
    EXPECT_EQ(uint32_t(v->pRGBDump->GetWidth()) * 3, frame.stride);
    EXPECT_EQ(uint32_t(v->pRGBDump->GetHeight()), frame.height);
    ASSERT_GE(frame.height, 200u);
    ASSERT_GE(frame.stride, 320u * 3);
    auto at = [&](int x, int y) {
        const uint8_t* p = frame.bits.data() + size_t(y) * frame.stride + size_t(x) * 3;
        return std::vector<uint8_t>(p, p + 3);
    };
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 255}), at(35, 25));
    EXPECT_EQ((std::vector<uint8_t>{128, 128, 0}), at(5, 5));
    EXPECT_EQ((std::vector<uint8_t>{128, 128, 0}), at(310, 190));
}

TEST_F(ViewSession, CacheRequestsAreSixteenLittleEndianBytes)
{
    std::unique_ptr<CXViewSession> s = Live();
    ASSERT_NE(nullptr, s->GetViewer());
    arm.sent.clear();
    EXPECT_EQ(1, s->OnRequestCachePdu(258, 7));
    ASSERT_EQ(1u, arm.sent.size());
    const std::vector<uint8_t> want = {0, 0, 0, 0, 3, 0, 0, 0, 1, 0, 2, 1, 0, 0, 7, 0};
    EXPECT_EQ(3u, arm.sent[0].priority);
    EXPECT_EQ(want, arm.sent[0].opt);
}

TEST_F(ViewSession, FailedSendsKeepTheBuffers)
{
    std::unique_ptr<CXViewSession> s = Live();
    appshare::tagXvAsce* v = s->GetViewer();
    ASSERT_NE(nullptr, v);
    // The privilege answered on connecting goes first.
    s->FlushTShareBuffers();
    // An input event goes into the main buffer.
    TSAPI_PointDeviceEvent(&v->tsAsce, 1, 10, 20);
    ASSERT_GT(v->tsAsce.g_commDataSize, 0u);
    const uint32_t pending = v->tsAsce.g_commDataSize;
    arm.sent.clear();
    arm.sendResult = -1;
    s->FlushTShareBuffers();
    EXPECT_EQ(pending, v->tsAsce.g_commDataSize);
    arm.sendResult = 0;
    arm.sent.clear();
    s->FlushTShareBuffers();
    EXPECT_EQ(0u, v->tsAsce.g_commDataSize);
    ASSERT_EQ(1u, arm.sent.size());
    EXPECT_EQ(3u, arm.sent[0].priority);
}

}  // namespace
