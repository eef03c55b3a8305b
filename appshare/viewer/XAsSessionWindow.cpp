// The view session's GTK window: widget tree, view area and window-level
// operations.
#include "appshare/viewer/XAsSessionWindow.h"

#include "appshare/viewer/XAsShareButton.h"
#include "appshare/common/XAsWidgets.h"

#include "appshare/common/AsTrace.h"
#include "appshare/common/XAsSession.h"
#include "base/OXTrace.h"

#include <gdk/gdkx.h>

namespace appshare {

// Builds the widget tree of one view session, keeps its sizes and X window ID, and tears it all
// down again. Create has to run first, inside the caller's box, and Show then records the X window
// that the clearing and repainting calls need; until that ID is set they do nothing. Input and
// expose events of the view pass through the static OnAsViewEvent to the member handler and on to
// the session's hooks. Destroy clears the widget pointers it releases, and the destructor runs it
// again. The two zoom factors are globals, and 1.0 means unscaled.
float zoomXFactor = 1.0f;
float zoomYFactor = 1.0f;

namespace {

constexpr const char* kUnit = "xaswin";

// Meeting types whose message bar stays empty: the support edition and
// meeting type 2.
constexpr int kMeetingType2 = 2;

}  // namespace

CAsSessionWindow::CAsSessionWindow(CXAsSession* pSession, IXAsViewHooks* pHooks)
    : m_pAsSession(pSession), m_pHooks(pHooks)
{
    // A null session does not stop construction, so later methods test the pointer again before
    // they use it.
    OX_ASSERT(kUnit, pSession);
    // The prompt window reaches this window's buttons through its kind.
    XAsSetRCWindowOwner(kAsRCViewer,
                        [](void* pWindow) -> IAsRCWindowOwner* { return static_cast<CAsSessionWindow*>(pWindow); });
}

CAsSessionWindow::~CAsSessionWindow()
{
    Destroy();
}

// The parent is cast to a widget without a type check. With a null parent the frame and view are
// still built, but they stay unpacked and there is neither menu nor message bar.
int CAsSessionWindow::Create(void* wiParent)
{
    m_wiParent = static_cast<GtkWidget*>(wiParent);
    GdkScreen* screen = gdk_screen_get_default();
    m_desktopWidth = gdk_screen_get_width(screen);
    m_desktopHeight = gdk_screen_get_height(screen);
    m_dpy = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    m_screen = DefaultScreen(m_dpy);
    m_depth = XAsGetDepth(m_dpy, m_screen);
    LoadResources();
    m_bgColor = WhitePixel(m_dpy, m_screen);
    // Shell and vertical box are the same widget, the caller's box. Code that needs the real
    // top-level window has to climb to it from here.
    m_wiMainFrameShell = m_wiMainFrameVbox = m_wiParent;

    m_wiMainFrame = gtk_scrolled_window_new(nullptr, nullptr);
    // A new widget carries a floating reference. Sinking it makes this window an owner, so the
    // frame outlives removal from its parent until Destroy releases it.
    g_object_ref_sink(m_wiMainFrame);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(m_wiMainFrame), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
    gtk_widget_show(m_wiMainFrame);

    m_wiAsView = gtk_drawing_area_new();
    g_object_ref_sink(m_wiAsView);
    // The local desktop size is only the starting request; UpdateAsViewWindowSize replaces it.
    // Whenever the request exceeds the visible area, the automatic policy brings up scrollbars.
    gtk_widget_set_size_request(m_wiAsView, m_desktopWidth, m_desktopHeight);
    GdkColor teal = {0, 0x0000, 0x8080, 0x8080};
    gtk_widget_modify_bg(m_wiAsView, GTK_STATE_NORMAL, &teal);
    gtk_widget_show(m_wiAsView);
    // A drawing area cannot scroll by itself, so it needs the viewport that this call wraps around
    // it.
    gtk_scrolled_window_add_with_viewport(GTK_SCROLLED_WINDOW(m_wiMainFrame), m_wiAsView);
    // Key events go to the focused widget, and a drawing area does not accept focus by default.
    GTK_WIDGET_SET_FLAGS(m_wiAsView, GTK_CAN_FOCUS);
    // A null session counts as live and so gets the input events. The event mask below must be set
    // before the widget is realised, which is why it is done here and not in Show.
    const bool offline = m_pAsSession && m_pAsSession->IsOfflineViewSession();
    // Live views also take the pointer and the keyboard, which reach the
    // presenter while this viewer holds control.
    gtk_widget_set_events(m_wiAsView, offline ? GDK_EXPOSURE_MASK
                                              : GDK_EXPOSURE_MASK | GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK |
                                                    GDK_BUTTON_RELEASE_MASK | GDK_KEY_PRESS_MASK |
                                                    GDK_KEY_RELEASE_MASK | GDK_FOCUS_CHANGE_MASK);
    // One handler serves all these signals because GTK passes each of them the same arguments:
    // widget, event and data.
    g_signal_connect(m_wiAsView, "expose_event", G_CALLBACK(OnAsViewEvent), this);
    if (!offline)
        for (const char* signal : {"motion_notify_event", "button_press_event", "button_release_event",
                                   "key_press_event", "key_release_event", "focus_out_event"})
            g_signal_connect(m_wiAsView, signal, G_CALLBACK(OnAsViewEvent), this);

    // Recorded playback shows the view alone; live sessions have their
    // sharing menu above it and their message bar below it.
    const int type = m_pAsSession ? m_pAsSession->GetSessionType() : 0;
    if (m_wiMainFrameVbox && !offline) {
        if (type >= XmRAApplicationViewingSession && type <= XmRADesktopSharingSession)
            CreateRAAttendeeMenu(m_wiMainFrameVbox);
        else
            CreateMenu(m_wiMainFrameVbox);
    }
    // The order of packing sets the order from top to bottom. The frame expands and fills, so it
    // takes the spare height while the message bar packed after it keeps its own.
    if (m_wiMainFrameVbox)
        gtk_box_pack_start(GTK_BOX(m_wiMainFrameVbox), m_wiMainFrame, TRUE, TRUE, 0);
    if (!offline)
        CreateInfobar();

    // The pointer must be passed as exactly this class, because the function registered in the
    // constructor casts the void pointer straight back to it. An existing prompt window is kept.
    if (!m_pAsRcWindow)
        m_pAsRcWindow = std::make_unique<CAsRCWindow>(static_cast<void*>(this), kAsRCViewer, 0);
    return 0;
}

void CAsSessionWindow::CreateInfobar()
{
    if (!m_wiMainFrameVbox)
        return;
    m_wiInfobar = gtk_hbox_new(FALSE, 0);
    gtk_widget_show(m_wiInfobar);
    gtk_box_pack_start(GTK_BOX(m_wiMainFrameVbox), m_wiInfobar, FALSE, FALSE, 0);
    m_wiMsgBar = gtk_label_new("");
    gtk_widget_show(m_wiMsgBar);
    gtk_box_pack_start(GTK_BOX(m_wiInfobar), m_wiMsgBar, FALSE, FALSE, 0);
    gtk_label_set_justify(GTK_LABEL(m_wiMsgBar), GTK_JUSTIFY_LEFT);
    // A width of -1 leaves the natural width, while the fixed 25 pixels reserve the height even
    // when the text is empty.
    gtk_widget_set_size_request(m_wiMsgBar, -1, 25);
}

int CAsSessionWindow::Show()
{
    OX_ASSERT(kUnit, m_wiMainFrameShell);
    if (!m_wiAsView)
        return 0;
    // Realising creates the X window ahead of the first display, so that its ID can be read on the
    // next line.
    gtk_widget_realize(m_wiAsView);
    m_wAsView = m_wiAsView->window ? GDK_WINDOW_XID(m_wiAsView->window) : 0;
    return 0;
}

int CAsSessionWindow::Destroy()
{
    Hide();
    // The timer goes before the widgets, since the fitted view it refreshes is released further
    // down.
    StopFitViewTimer();
    m_wiShareButton.reset();
    // The menu's widgets go with the parent they are packed in; the pop-up
    // menus are the window's own.
    m_wiMenuBar = m_wiMenuBtnControl = m_wiMenuReqRctrl = m_wiMenuReqRctrl_label = nullptr;
    m_wiMenuRemoteUsers = m_wiMenuRemoteUserList = m_wiMenuRemoteAppList = m_wiMenuRemoteProgList = nullptr;
    m_wiMenuAnnoReqRctrl = m_wiMenuAnnoColor = m_wiMenuAnnoColorList = m_wiMenuFileTransfer = nullptr;
    m_wiMenuFileTransferSeparator = m_wiMenuShowView = m_wiView = m_wiViewList = nullptr;
    m_wiScreenFit = m_wiScreen = m_wiWindowFit = m_wiWindow = m_wiMenuReturn = m_wiMenuQuit = nullptr;
    m_wiQKAllowCustomer = m_wiQKStopAnnotate = m_wiQKAnnoItemCSRandCustomer = m_wiQKAnnoItemCSROnly = nullptr;
    for (GtkWidget*& item : m_wiAnnoColor)
        item = nullptr;
    // The window holds a reference of its own on both pop-ups (the support
    // submenu may hang off the other).
    XAsReleaseWidget(m_wiMenuControl);
    XAsReleaseWidget(m_wiQKAnnoList);
    // The entries hold bare pointers to menu items, so they are dropped together with the menus.
    m_appList.RemoveAll();
    m_progList.RemoveAll();
    m_userList.RemoveAll();
    // The message bar and info bar go with the parent they are packed in.
    m_wiMsgBar = nullptr;
    m_wiInfobar = nullptr;
    // The window holds a reference of its own on the view and its frame:
    // destroying takes them out of the parent, releasing drops them.
    XAsReleaseWidget(m_wiAsView);
    XAsReleaseWidget(m_wiMainFrame);
    // The X window goes with its widget. A zero ID turns later refresh and repaint calls into
    // no-ops.
    m_wAsView = 0;
    m_pAsRcWindow.reset();
    return 0;
}

void CAsSessionWindow::SetAnnoMode(int b)
{
    m_bAnnoMode = b;
    if (m_pAsRcWindow)
        m_pAsRcWindow->SetRequestAnnoControlStatus(NOACTION);
}

Window CAsSessionWindow::GetFrameWindow() const
{
    if (!m_wiMainFrameShell || !m_wiMainFrameShell->window)
        return 0;
    // A box has no X window of its own; GTK points its window field at the one it is drawn on.
    // Before realisation that field is null and the result is 0.
    return GDK_WINDOW_XID(m_wiMainFrameShell->window);
}

int CAsSessionWindow::UpdateAsViewWindowSize(int width, int height)
{
    XTorvaSessionTrace("UpdateAsViewWindowSize,width,height,desktop_width,desktop_height=%d,%d,%d,%d", width, height,
                       m_desktopWidth, m_desktopHeight);
    if (m_wiAsView)
        gtk_widget_set_size_request(m_wiAsView, width, height);
    RefreshViewScreen();
    return 0;
}

// XClearWindow paints the background without generating an expose event, so the view stays blank
// until something draws into it. RepaintViewWindow is the variant that triggers a redraw.
void CAsSessionWindow::RefreshViewScreen()
{
    if (m_dpy && m_wAsView)
        XClearWindow(m_dpy, m_wAsView);
}

void CAsSessionWindow::RepaintViewWindow()
{
    // Cleared with an exposure: the session paints the view again, which a
    // change of view mode needs (nothing else may be drawn for a while).
    if (m_dpy && m_wAsView)
        XClearArea(m_dpy, m_wAsView, 0, 0, 0, 0, True);
}

// Takes shared-content coordinates, converts them to view pixels in the fitted modes, then scrolls
// each axis on its own. With a zoom factor of 0.5, x = 1000 becomes 500.
void CAsSessionWindow::HandleHostPointerMove(int x, int y)
{
    if (x < 0 || y < 0 || !m_wiMainFrame)
        return;
    if (IsFitView()) {
        x = int(float(x) * zoomXFactor);
        y = int(float(y) * zoomYFactor);
    }
    GtkScrolledWindow* frame = GTK_SCROLLED_WINDOW(m_wiMainFrame);
    // Scrolls only as far as needed to put the position at the nearer edge. With value 100 and
    // page 400, the visible range is 100 to 500: position 600 scrolls to 200, position 50 scrolls
    // to 50, and 300 changes nothing.
    auto follow = [](GtkAdjustment* adjustment, int position) {
        if (!adjustment)
            return;
        const float value = float(gtk_adjustment_get_value(adjustment));
        const float page = float(gtk_adjustment_get_page_size(adjustment));
        const float p = float(position);
        if (p > value + page || p < value)
            gtk_adjustment_set_value(adjustment, p < value ? p : p - page);
    };
    GtkAdjustment* h = gtk_scrolled_window_get_hadjustment(frame);
    follow(h, x);
    gtk_scrolled_window_set_hadjustment(frame, h);
    GtkAdjustment* v = gtk_scrolled_window_get_vadjustment(frame);
    follow(v, y);
    gtk_scrolled_window_set_vadjustment(frame, v);
}

void CAsSessionWindow::HandleAsWindowResizeEvent()
{
    if (!m_wiMainFrameShell)
        return;
    // This is the allocation of the whole box, so the recorded height includes the menu and
    // message bar as well as the view.
    m_clipWidth = m_wiMainFrameShell->allocation.width;
    m_clipHeight = m_wiMainFrameShell->allocation.height;
}

int CAsSessionWindow::HandleAsViewEvent(GtkWidget*, GdkEvent* pEvt)
{
    if (m_pHooks)
        m_pHooks->HandleAsViewEvent(pEvt);
    return 0;
}

void CAsSessionWindow::OnAsWindowResizeEvent(GtkWidget*, gpointer data)
{
    if (data)
        static_cast<CAsSessionWindow*>(data)->HandleAsWindowResizeEvent();
}

void CAsSessionWindow::OnDestroyMainFrameShell(GtkWidget*, gpointer data)
{
    if (!data)
        return;
    XTorvaSessionTrace("\nUser close Z.Iror session window by click WM's menu");
    // This stays the last statement, because ending the session deletes the window object behind
    // the data pointer.
    static_cast<CAsSessionWindow*>(data)->HandleDestroy();
}

// Returning TRUE marks the event as handled, so it does not travel on to the scrolled window or
// other parents.
gboolean CAsSessionWindow::OnAsViewEvent(GtkWidget* widget, GdkEvent* event, gpointer data)
{
    if (data)
        static_cast<CAsSessionWindow*>(data)->HandleAsViewEvent(widget, event);
    return TRUE;
}

void CAsSessionWindow::PositionWindow(int, int, int nPos)
{
    if (!m_wiMainFrameShell || !m_wiMainFrameShell->window)
        return;
    // Iconifying is a request to the window manager, which acts on top-level windows, hence the
    // climb from the box's window. The two position arguments are ignored.
    if (nPos == 0)
        XIconifyWindow(m_dpy, GDK_WINDOW_XID(gdk_window_get_toplevel(m_wiMainFrameShell->window)), m_screen);
    else if (nPos == 1)
        gdk_window_show(m_wiMainFrameShell->window);
}

void CAsSessionWindow::ChangeViewWindowTitle(const char* title)
{
    if (!m_wiMainFrameShell || !title)
        return;
    // The shell is a box: the window manager titles and iconifies the
    // top-level window that holds it.
    GtkWidget* top = gtk_widget_get_toplevel(m_wiMainFrameShell);
    // gtk_widget_get_toplevel returns the topmost ancestor even when that is not a window; a box
    // that is not yet packed would return itself.
    if (GTK_IS_WINDOW(top))
        gtk_window_set_title(GTK_WINDOW(top), title);
}

void CAsSessionWindow::HandleRestoreView()
{
    const Window shell = GetFrameWindow();
    if (!m_dpy || !shell)
        return;
    XMapRaised(m_dpy, shell);
}

void CAsSessionWindow::OnShowFullScreen(int status)
{
    if (status != GetShowFullView())
        HandleShowView();
}

int CAsSessionWindow::PromptMessage(const char* lpMessage)
{
    if (!m_pAsSession || m_pAsSession->IsOfflineViewSession())
        return 0;
    const int meeting = m_pAsSession->GetMeetingType();
    if (meeting == kXmSupportMeetingType || meeting == kMeetingType2 || !m_wiMsgBar)
        return 0;
    // Null text clears the bar. The return value is 0 whether or not the text was shown, so
    // callers cannot tell the cases apart.
    gtk_label_set_text(GTK_LABEL(m_wiMsgBar), lpMessage ? lpMessage : "");
    return 0;
}

const char* CAsSessionWindow::GetWindowTitle() const
{
    // A null session becomes type 0, which ends in the default case: reported, then titled like a
    // shared application.
    const int type = m_pAsSession ? m_pAsSession->GetSessionType() : 0;
    switch (type) {
    case 6:
    case 7: return "Shared Application";
    case 8: return "Shared Desktop";
    case 13: return "Shared Web Browser";
    case 88: return "Torva Player";
    case 10006:
    case 10007: return "Application View/Control";
    case 10008: return "Desktop Share";
    case 20006:
    case 20007:
    case 20008: return "Torva Farreach";
    case 20009: {
        // The session needs no null test here, since a null one would have given type 0 and never
        // reached this case.
        const int meeting = m_pAsSession->GetMeetingType();
        return meeting == 2 ? "Shared Orvanta" : meeting == 11 ? "Shared Quelith" : "Shared Meeting Window";
    }
    default: OX_ASSERT(kUnit, 0); return "Shared Application";
    }
}

}  // namespace appshare
