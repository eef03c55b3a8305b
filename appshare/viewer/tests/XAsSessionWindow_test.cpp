// The view session's window on a private Xvfb: the widget tree by session
// type, the teal view area as xwd dumps it, following the presenter's
// pointer, sizes, the message bar, titles and tearing down, the shell's
// resize and destroy handlers.
#include <gtest/gtest.h>

#include "player/framework/tests/GtkTestSupport.h"
#include "platform/trvbase/TRVGtkLeaks.h"
#include "appshare/viewer/XAsSessionWindow.h"
#include "appshare/viewer/tests/ViewHooksLog.h"
#include "appshare/common/AsTrace.h"
#include "appshare/common/tests/SessionDouble.h"
#include "appshare/common/tests/ViewerTestSupport.h"

#include <string>
#include <vector>

namespace appshare {
namespace {

using pfwgtk::Pump;
using test::RecordingSession;

using HooksLog = test::ViewHooksLog;

// A top-level window of the given size holding the vertical box the view
// session hands to its window.
class SessionWindowTest : public ::testing::Test {
protected:
    // In a frame of its own window (an event box) when `framed`.
    void Open(int sessionType, int meetingType, int width = 400, int height = 300, bool framed = false)
    {
        Display* dpy = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
        ASSERT_EQ(0, XAsInitVisualInfo(dpy, DefaultScreen(dpy)));
        m_session = std::make_unique<RecordingSession>(sessionType, meetingType);
        m_top = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(m_top), width, height);
        m_vbox = gtk_vbox_new(FALSE, 0);
        GtkWidget* frame = framed ? gtk_event_box_new() : nullptr;
        if (frame)
            gtk_container_add(GTK_CONTAINER(frame), m_vbox);
        gtk_container_add(GTK_CONTAINER(m_top), frame ? frame : m_vbox);
        m_window = std::make_unique<CAsSessionWindow>(m_session.get(), &m_hooks);
        ASSERT_EQ(0, m_window->Create(m_vbox));
        gtk_widget_show_all(m_top);
        ASSERT_EQ(0, m_window->Show());
        Pump(50);
    }
    void TearDown() override
    {
        m_window.reset();
        if (m_top)
            gtk_widget_destroy(m_top);
        Pump();
    }
    // The name X holds for a widget's window ("" for none).
    static std::string XName(GtkWidget* widget)
    {
        char* name = nullptr;
        if (!widget->window || !XFetchName(GDK_WINDOW_XDISPLAY(widget->window), GDK_WINDOW_XID(widget->window), &name))
            return "";
        std::string out = name ? name : "";
        XFree(name);
        return out;
    }
    std::vector<GtkWidget*> Children()
    {
        std::vector<GtkWidget*> out;
        GList* list = gtk_container_get_children(GTK_CONTAINER(m_vbox));
        for (GList* l = list; l; l = l->next)
            out.push_back(static_cast<GtkWidget*>(l->data));
        g_list_free(list);
        return out;
    }

    HooksLog m_hooks;
    std::unique_ptr<RecordingSession> m_session;
    std::unique_ptr<CAsSessionWindow> m_window;
    GtkWidget* m_top = nullptr;
    GtkWidget* m_vbox = nullptr;
};

TEST_F(SessionWindowTest, RecordedPlaybackShowsTheScrolledViewAloneOnTeal)
{
    Open(XmASOfflineViewSession, 1);
    const std::vector<GtkWidget*> children = Children();
    ASSERT_EQ(1u, children.size());
    EXPECT_EQ(m_window->GetMainFrame(), children[0]);
    EXPECT_EQ(nullptr, m_window->GetInfobar());
    ASSERT_NE(0u, m_window->GetAsViewWindow());
    EXPECT_EQ(GDK_WINDOW_XID(m_window->GetAsViewWidget()->window), m_window->GetAsViewWindow());
    EXPECT_NE(nullptr, m_window->GetRCWindow());

    // The view wants the whole local screen: both scroll bars come up.
    GtkScrolledWindow* frame = GTK_SCROLLED_WINDOW(m_window->GetMainFrame());
    EXPECT_TRUE(GTK_WIDGET_VISIBLE(gtk_scrolled_window_get_hscrollbar(frame)));
    EXPECT_TRUE(GTK_WIDGET_VISIBLE(gtk_scrolled_window_get_vscrollbar(frame)));

    // xwd of the top-level window: the part the view shows is all teal.
    const std::string display = gdk_display_get_name(gdk_display_get_default());
    mvxtest::XwdImage dump;
    ASSERT_TRUE(mvxtest::DumpWindow(display, GDK_WINDOW_XID(m_top->window), &dump));
    const GtkAllocation& view = m_window->GetAsViewWidget()->parent->allocation;  // the viewport's visible part
    ASSERT_GT(view.width, 300);
    ASSERT_GT(view.height, 200);
    long teal = 0, total = 0;
    for (int y = view.y + 2; y < view.y + view.height - 2; ++y)
        for (int x = view.x + 2; x < view.x + view.width - 2; ++x, ++total)
            teal += dump.Rgb(uint32_t(x), uint32_t(y)) == 0x008080;
    EXPECT_EQ(total, teal);
    // The scroll bars are not teal.
    EXPECT_NE(0x008080u, dump.Rgb(dump.width - 5, dump.height / 2));

    // Exposures reach the session.
    m_hooks.events.clear();
    gtk_widget_queue_draw(m_window->GetAsViewWidget());
    Pump(50);
    ASSERT_FALSE(m_hooks.events.empty());
    EXPECT_EQ(GDK_EXPOSE, m_hooks.events[0]);

    // No message in recorded playback.
    EXPECT_EQ(0, m_window->PromptMessage(const_cast<char*>("hello")));
}

TEST_F(SessionWindowTest, LiveSessionsHaveTheMessageBarExceptInMeetingTypesTwoAndFive)
{
    struct Case {
        int meetingType;
        const char* shown;
    } const kCases[] = {{1, "Waiting"}, {2, ""}, {5, ""}, {11, "Waiting"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.meetingType);
        Open(XmOCApplicationViewingSession, c.meetingType);
        const std::vector<GtkWidget*> children = Children();
        // The sharing menu's bar, the view, the message bar.
        ASSERT_EQ(3u, children.size());
        EXPECT_TRUE(GTK_IS_FRAME(children[0]));
        EXPECT_EQ(m_window->GetMainFrame(), children[1]);
        EXPECT_EQ(m_window->GetInfobar(), children[2]);
        GtkRequisition bar{};
        gtk_widget_size_request(m_window->GetMsgBar(), &bar);
        EXPECT_EQ(25, bar.height);
        m_window->PromptMessage("Waiting");
        EXPECT_STREQ(c.shown, gtk_label_get_text(GTK_LABEL(m_window->GetMsgBar())));
        TearDown();
        m_top = nullptr;
    }
}

TEST_F(SessionWindowTest, PresenterPointerScrollsIntoView)
{
    Open(XmASOfflineViewSession, 1);
    GtkScrolledWindow* frame = GTK_SCROLLED_WINDOW(m_window->GetMainFrame());
    GtkAdjustment* h = gtk_scrolled_window_get_hadjustment(frame);
    GtkAdjustment* v = gtk_scrolled_window_get_vadjustment(frame);
    const double pageH = gtk_adjustment_get_page_size(h);
    const double pageV = gtk_adjustment_get_page_size(v);
    ASSERT_GT(pageH, 100);

    struct Case {
        const char* name;
        int view;
        float zoom;
        int x, y;
        double h, v;  // values after the move; negative: page-relative (x - page)
    } const kCases[] = {
        {"right of the page: its right edge", 4, 1.0f, 1000, 900, 1000 - pageH, 900 - pageV},
        {"inside the page: no scroll", 4, 1.0f, 1000 - int(pageH) + 5, 900 - 5, 1000 - pageH, 900 - pageV},
        {"left of the page: its left edge", 4, 1.0f, 10, 20, 10, 20},
        {"negative: nothing", 4, 1.0f, -1, 5, 10, 20},
        {"window fit at half: (1601, 1400) as (800, 700)", 3, 0.5f, 1601, 1400, 800 - pageH, 700 - pageV},
        {"window at half zoom: unscaled", 4, 0.5f, 1001, 900, 1001 - pageH, 900 - pageV},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_window->SetCurrentViewFlag(c.view);
        zoomXFactor = zoomYFactor = c.zoom;
        m_window->HandleHostPointerMove(c.x, c.y);
        EXPECT_DOUBLE_EQ(c.h, gtk_adjustment_get_value(h));
        EXPECT_DOUBLE_EQ(c.v, gtk_adjustment_get_value(v));
    }
    zoomXFactor = zoomYFactor = 1.0f;
}

TEST_F(SessionWindowTest, ViewSizeFollowsThePresenterAndComesBack)
{
    Open(XmASOfflineViewSession, 1);
    GtkRequisition r{};
    gtk_widget_size_request(m_window->GetAsViewWidget(), &r);
    EXPECT_EQ(1280, r.width);
    EXPECT_EQ(1024, r.height);
    EXPECT_EQ(1280, m_window->GetDesktopWidth());
    EXPECT_EQ(24, m_window->GetDepth());
    m_window->UpdateAsViewWindowSize(640, 480);
    gtk_widget_size_request(m_window->GetAsViewWidget(), &r);
    EXPECT_EQ(640, r.width);
    EXPECT_EQ(480, r.height);
    m_window->RestoreAsViewWindow();
    gtk_widget_size_request(m_window->GetAsViewWidget(), &r);
    EXPECT_EQ(1280, r.width);
    EXPECT_EQ(1024, r.height);
    // Every view mode, the fitted ones too, takes the presenter's size.
    for (int mode : {1, 2, 3, 4}) {
        SCOPED_TRACE(mode);
        m_window->SetCurrentViewFlag(mode);
        m_window->UpdateAsViewWindowSize(600 + mode, 400 + mode);
        gtk_widget_size_request(m_window->GetAsViewWidget(), &r);
        EXPECT_EQ(600 + mode, r.width);
        EXPECT_EQ(400 + mode, r.height);
    }

    m_window->HandleAsWindowResizeEvent();
    EXPECT_EQ(m_vbox->allocation.width, m_window->GetClipWidth());
    EXPECT_EQ(m_vbox->allocation.height, m_window->GetClipHeight());

    m_window->ChangeViewWindowTitle("Torva Player");
    EXPECT_EQ("Torva Player", XName(m_top));
}

// Title and iconify go to the top-level window that holds the shell, here
// behind a frame of its own window: the window manager knows no other.
TEST_F(SessionWindowTest, TheTopLevelOfTheShellIsTitledAndIconified)
{
    Open(XmOCApplicationViewingSession, 1, 400, 300, true);
    ASSERT_NE(m_top->window, m_vbox->window);
    m_window->ChangeViewWindowTitle("Shell title");
    EXPECT_EQ("Shell title", XName(m_top));

    // The iconify request names the window to the window manager through
    // the root window.
    Display* dpy = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    Display* wm = XOpenDisplay(DisplayString(dpy));
    ASSERT_NE(nullptr, wm);
    XSelectInput(wm, DefaultRootWindow(wm), SubstructureNotifyMask);
    XSync(wm, False);
    m_window->PositionWindow(0, 0, 0);
    XSync(dpy, False);
    XSync(wm, False);
    XEvent e{};
    ASSERT_TRUE(XCheckTypedEvent(wm, ClientMessage, &e));
    EXPECT_EQ(XInternAtom(wm, "WM_CHANGE_STATE", False), e.xclient.message_type);
    EXPECT_EQ(GDK_WINDOW_XID(m_top->window), e.xclient.window);
    XCloseDisplay(wm);
}

TEST_F(SessionWindowTest, PromptButtonsReachTheSessionAndAnnoModeRestartsTheRequest)
{
    Open(XmOCApplicationViewingSession, 1);
    CAsRCWindow* prompts = m_window->GetRCWindow();
    ASSERT_NE(nullptr, prompts);
    prompts->RequestRemoteControlWindow();
    Pump();
    gtk_button_clicked(GTK_BUTTON(prompts->GetQuestionDialog()->GetRightButton()));
    // "Request": the session asks for control, the request waits.
    EXPECT_EQ((std::vector<std::string>{"stop tips", "request control"}), m_hooks.log);
    EXPECT_EQ(REQUEST, prompts->GetCurrentRequestRemoteControlStatus());

    prompts->SetRequestAnnoControlStatus(TAKEOVER);
    m_window->SetAnnoMode(1);
    EXPECT_EQ(NOACTION, prompts->GetCurrentRequestAnnoControlStatus());
}

// A view event goes to the session, whatever it answers the window answers
// 0; the colour and resource hooks change nothing.
TEST_F(SessionWindowTest, ViewEventsAnswerZeroAndTheColourHooksChangeNothing)
{
    Open(XmOCApplicationViewingSession, 1);
    GdkEvent expose = {};
    expose.type = GDK_EXPOSE;
    for (int answer : {0, 1, -1}) {
        m_hooks.eventResult = answer;
        m_hooks.events.clear();
        EXPECT_EQ(0, m_window->HandleAsViewEvent(m_window->GetAsViewWidget(), &expose)) << answer;
        EXPECT_EQ(std::vector<GdkEventType>{GDK_EXPOSE}, m_hooks.events) << answer;
    }
    for (unsigned long pixel : {0ul, 0x008080ul, 0xFFFFFFul, ~0ul})
        EXPECT_EQ(pixel, m_window->RealizePixel(pixel));
    EXPECT_EQ(0, m_window->SetWidgetColor(m_window->GetAsViewWidget()));
    EXPECT_EQ(0, m_window->RemoveAppListMenu());
    EXPECT_EQ(0, m_window->RemoveProgListMenu());
}

TEST_F(SessionWindowTest, DestroyTwiceIsHarmless)
{
    Open(XmOCApplicationViewingSession, 1);
    EXPECT_EQ(0, m_window->Destroy());
    // The view goes; the menu bar and the message bar stay with the parent
    // they are packed in.
    ASSERT_EQ(2u, Children().size());
    EXPECT_TRUE(GTK_IS_FRAME(Children()[0]));
    EXPECT_TRUE(GTK_IS_HBOX(Children()[1]));
    EXPECT_EQ(nullptr, m_window->GetAsViewWidget());
    EXPECT_EQ(nullptr, m_window->GetRCWindow());
    EXPECT_EQ(0, m_window->Destroy());
    m_window->HandleHostPointerMove(5, 5);
    m_window->RefreshViewScreen();
    EXPECT_EQ(0, m_window->PromptMessage("x"));
}

// The shell's resize and destroy handlers: the resize records the shell's
// size; the destroy traces the user's close and ends the session; neither
// does anything without its window.
TEST_F(SessionWindowTest, ShellResizeAndDestroyHandlers)
{
    Open(XmOCApplicationViewingSession, 1, 420, 310);
    EXPECT_EQ(0, m_window->GetClipWidth());
    CAsSessionWindow::OnAsWindowResizeEvent(m_vbox, nullptr);
    EXPECT_EQ(0, m_window->GetClipWidth());
    CAsSessionWindow::OnAsWindowResizeEvent(m_vbox, m_window.get());
    EXPECT_EQ(m_vbox->allocation.width, m_window->GetClipWidth());
    EXPECT_EQ(m_vbox->allocation.height, m_window->GetClipHeight());
    EXPECT_GT(m_window->GetClipWidth(), 300);

    const size_t from = test::ModuleTraceTexts().size();
    CAsSessionWindow::OnDestroyMainFrameShell(m_vbox, nullptr);
    EXPECT_TRUE(m_hooks.log.empty());
    CAsSessionWindow::OnDestroyMainFrameShell(m_vbox, m_window.get());
    EXPECT_EQ(std::vector<std::string>{"destroy session"}, m_hooks.log);
    EXPECT_EQ(nullptr, m_window->GetAsViewWidget());
    EXPECT_EQ(test::ModuleTraceTextsSince(from),
              std::vector<std::string>{"\nUser close Z.Iror session window by click WM's menu\n"});
}

TEST(SessionWindowTitle, TitleOfEachSessionType)
{
    struct Case {
        int type, meeting;
        const char* title;
    } const kCases[] = {
        {6, 1, "Shared Application"},         {7, 1, "Shared Application"},   {8, 1, "Shared Desktop"},
        {13, 1, "Shared Web Browser"},        {88, 1, "Torva Player"},        {10006, 1, "Application View/Control"},
        {10007, 1, "Application View/Control"}, {10008, 1, "Desktop Share"}, {20006, 1, "Torva Farreach"},
        {20008, 1, "Torva Farreach"},         {20009, 2, "Shared Orvanta"},   {20009, 11, "Shared Quelith"},
        {20009, 3, "Shared Meeting Window"},  {12345, 1, "Shared Application"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.type);
        RecordingSession session(c.type, c.meeting);
        CAsSessionWindow window(&session);
        EXPECT_STREQ(c.title, window.GetWindowTitle());
    }
}

}  // namespace
}  // namespace appshare
