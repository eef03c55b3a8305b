// The presenter's sharing window.
#include "appshare/host/XhSessionWindowGtk.h"

#include "appshare/host/XASListView.h"
#include "appshare/common/XAsPictures.h"
#include "appshare/common/XAsWidgets.h"
#include "appshare/common/AsTrace.h"
#include "appshare/common/XAsSession.h"
#include "base/OXTrace.h"

#include <gdk/gdkx.h>

#include <cstring>

namespace appshare {

namespace {

// Builds and runs the presenter's GTK window: one of three layouts picked by session type, a
// Sharing menu trimmed by meeting type, and the prompts for remote control and annotation. GTK
// signals carry the window pointer as their data and lead to member functions, which pass the
// decision on to the session interface. Menu states are worked out anew each time the menu opens,
// and user submenus are refilled on demand into one shared list. Prompt buttons act on the
// attendee ids and the request status stored when the prompt was raised. Destroy takes everything
// down in a fixed order, and OnDestroy ends the session after it.
constexpr const char* kUnit = "xhwin";
// The session the window was made with, asserted under the member's name.
#define XH_ASSERT_SESSION() (m_pSessionUi ? (void)0 : OXAssert("m_pSession", kUnit, __LINE__))
// In this meeting type only users with the remote control privilege count for control and appear
// in its submenu.
constexpr int kMeetingType6 = 6;
constexpr const char* kExtensionError =
    "Related Extension is not loaded! \nPlease logout desktop session, re-login and try again.";

// The data must have been passed as a CXhSessionWindow pointer: a cast from void does not adjust
// the address, so a pointer to one of its base classes would come back wrong.
CXhSessionWindow* Win(gpointer data)
{
    return static_cast<CXhSessionWindow*>(data);
}

// These types get the window with the application list and the Share and Stop Sharing buttons.
bool IsApplicationLayout(int type)
{
    return type == 7 || type == 10006 || type == 10007;
}

// These types get the plain notice with one stop button. A type in neither group falls to the
// layout with the message bar.
bool IsDesktopLayout(int type)
{
    return type == 8 || type == 10008 || type == 10016;
}

// The states of the entries are brought up to date before the menu pops up. TRUE ends the handling
// of the press here, so the button does not react to it as well.
gboolean OnXhClickAnnoBtnControl(GtkWidget*, GdkEventButton* event, gpointer data)
{
    if (!data)
        return TRUE;
    Win(data)->HandleMenuBtnControl();
    Win(data)->HandlePopupAnnoMenu(event);
    return TRUE;
}

// Handlers of the menus, buttons and the shell, by the window member they call.
constexpr auto OnXhClickMenuBtnControl = XAsOnSharingButtonPress<CXhSessionWindow>;
constexpr auto OnXhMenuUsers = XAsOnWindowSignal<&CXhSessionWindow::HandleMenuUsers>;
constexpr auto OnXhMenuShareControlWithUser = XAsOnWindowSignal<&CXhSessionWindow::HandleMenuShareControlWithUser>;
constexpr auto OnXhMenuAutoRCtrl = XAsOnWindowSignal<&CXhSessionWindow::HandleMenuAutoRCtrl>;
constexpr auto OnXhMenuAnnoMode = XAsOnWindowSignal<&CXhSessionWindow::OnAnnoMode>;
constexpr auto OnXhMenuAnnoUsers = XAsOnWindowSignal<&CXhSessionWindow::HandleMenuAnnoUsers>;
constexpr auto OnXhMenuShareAnnoControlWithUser =
    XAsOnWindowSignal<&CXhSessionWindow::HandleMenuShareAnnoControlWithUser>;
constexpr auto OnXhMenuSelectColor = XAsOnWindowSignal<&CXhSessionWindow::HandleAnnoSelectColor>;
constexpr auto OnXhMenuPauseSharing = XAsOnWindowSignal<&CXhSessionWindow::OnPauseSharing>;
constexpr auto OnXhMenuShowFullView = XAsOnWindowSignal<&CXhSessionWindow::HandleShowFullView>;
constexpr auto OnXhMenuFileTransfer = XAsOnWindowSignal<&CXhSessionWindow::HandleFileTransfer>;
constexpr auto OnXhMenuRestoreView = XAsOnWindowSignal<&CXhSessionWindow::HandleRestoreView>;
constexpr auto OnXhMenuReturn = XAsOnWindowSignal<&CXhSessionWindow::ReturnToMeetingWin>;
constexpr auto OnXhMenuQuit = XAsOnWindowSignal<&CXhSessionWindow::OnDestroy>;
constexpr auto OnXhDestroyMainFrameShell = XAsOnWindowSignal<&CXhSessionWindow::OnDestroy>;
constexpr auto OnXhShareApplication = XAsOnWindowSignal<&CXhSessionWindow::XhShareApplication>;
constexpr auto OnXhUnshareApplication = XAsOnWindowSignal<&CXhSessionWindow::XhUnshareApplication>;

// TRUE keeps the window open while the user is being asked. FALSE lets GTK destroy it, and the
// destroy signal then runs OnDestroy.
gboolean OnXhDeleteMainFrameShell(GtkWidget*, GdkEvent*, gpointer data)
{
    return data ? Win(data)->OnDelete() : FALSE;
}

// OnDestroy can end the session and the window with it, so data must not be used after the call.
gboolean OnXhDskStopShare(GtkWidget*, gpointer data)
{
    if (data)
        Win(data)->OnDestroy();
    return TRUE;
}

// The answer is the widget name that ShowWarnMsgBox gave the button, not its padded label.
void MsgBoxResponse(GtkWidget* button, gpointer data)
{
    if (data)
        Win(data)->Response(gtk_widget_get_name(button));
}

// Closing the box counts as no answer. FALSE lets GTK destroy the dialog, so the window only
// forgets its pointer; destroying it here too would do it twice.
gboolean MsgBoxDeleteResponse(GtkWidget*, GdkEvent*, gpointer data)
{
    if (data)
        Win(data)->ForgetWarnMsgBox();
    return FALSE;
}

}  // namespace

// A null session is reported but the object is still built, which is why so many members test
// m_pSessionUi. The registered function turns the untyped pointer given to CAsRCWindow in Create
// back into this class before converting it to the owner interface.
CXhSessionWindow::CXhSessionWindow(IXhHostSessionUI* pSession) : m_pSessionUi(pSession)
{
    if (!pSession)
        OXAssert("pSession", kUnit, __LINE__);
    // The prompt window reaches this window's buttons through its kind.
    XAsSetRCWindowOwner(kAsRCPresenter,
                        [](void* pWindow) -> IAsRCWindowOwner* { return static_cast<CXhSessionWindow*>(pWindow); });
}

// Destroy clears what it releases, so running it here after an earlier OnDestroy finds little left
// to do.
CXhSessionWindow::~CXhSessionWindow()
{
    Destroy();
}

// Without a session the answer is no, so callers then take the ordinary path and still have to
// test the session themselves.
bool CXhSessionWindow::InSupportEdition()
{
    return m_pSessionUi && m_pSessionUi->GetMeetingType() == kXmSupportMeetingType;
}

// GTK labels need valid UTF-8, while attendee names come from outside. Invalid bytes are replaced
// in a new string, which is copied and freed here; null gives an empty name.
std::string CXhSessionWindow::ValidName(const char* name)
{
    if (!name)
        return std::string();
    gchar* valid = g_utf8_make_valid(name, -1);
    std::string out = valid ? valid : "";
    g_free(valid);
    return out;
}

// Unknown types, and a missing session (treated as type 0), are reported and get the application
// title, so the result is never null.
const char* CXhSessionWindow::GetWindowTitle() const
{
    switch (m_pSessionUi ? m_pSessionUi->GetSessionType() : 0) {
    case 6:
    case 7: return "Share Application";
    case 8: return "Share Desktop";
    case 13: return "Share Web Browser";
    case 10006:
    case 10007: return "Application View/Control";
    case 10008: return "Desktop Share";
    case 20009: return "Share Velmora";
    default: OXAssert("0", kUnit, __LINE__); return "Share Application";
    }
}

// Types without a stop text of their own, type 6 for example, get the plain Quit.
const char* CXhSessionWindow::GetQuitMenuString() const
{
    switch (m_pSessionUi ? m_pSessionUi->GetSessionType() : 0) {
    case 7: return "Stop Application Sharing";
    case 8: return "Stop Desktop Sharing";
    case 13: return "Stop Web Browser Sharing";
    case 20009: return "Stop Velmora Sharing";
    default: return "Quit";
    }
}

const char* CXhSessionWindow::GetReturnToMenuString() const
{
    return XAsReturnToMenuString(m_pSessionUi ? m_pSessionUi->GetMeetingType() : 0);
}

// Order matters: display and screen size are needed by the layouts, and the icon must exist before
// the desktop layout shows it. The shell is only built here and appears with Show. The result is
// always 0.
int CXhSessionWindow::Create(void* parent)
{
    m_wiParent = static_cast<GtkWidget*>(parent);
    // A parent that is not realized has no GDK window yet; the default display and the system
    // colour map serve then.
    GdkWindow* parentWindow = m_wiParent ? m_wiParent->window : nullptr;
    GdkDisplay* display = parentWindow ? gdk_drawable_get_display(parentWindow) : gdk_display_get_default();
    m_dpy = GDK_DISPLAY_XDISPLAY(display);
    m_screen = DefaultScreen(m_dpy);
    m_desktopWidth = gdk_screen_width();
    m_desktopHeight = gdk_screen_height();
    GtkStyle* style = m_wiParent ? gtk_widget_get_style(m_wiParent) : nullptr;
    if (parentWindow)
        shareIcon = gdk_pixmap_create_from_xpm_d(parentWindow, &shareIconMask,
                                                 style ? &style->bg[GTK_STATE_NORMAL] : nullptr,
                                                 const_cast<gchar**>(product_logo_xpm));
    else
        shareIcon = gdk_pixmap_colormap_create_from_xpm_d(nullptr, gdk_colormap_get_system(), &shareIconMask,
                                                          nullptr, const_cast<gchar**>(product_logo_xpm));

    const int type = m_pSessionUi ? m_pSessionUi->GetSessionType() : 0;
    m_wiMainFrameShell = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(m_wiMainFrameShell), GetWindowTitle());
    // The layout is chosen once. Members for widgets of the other layouts stay unset, so later
    // code tests the list view, message bar and buttons before using them.
    if (IsApplicationLayout(type)) {
        CreateApplicationLayout(m_wiMainFrameShell);
    } else if (IsDesktopLayout(type)) {
        CreateDesktopLayout(m_wiMainFrameShell);
    } else {
        CreateSharingLayout(m_wiMainFrameShell);
        // Only this layout has a message bar, so only here is a time-out needed to clear it.
        m_pPromptMessageTimeout = std::make_unique<CXAsTimeOut>(kXhPromptMessageTimeOut);
    }
    m_pAnnoPromptMessageTimeout = std::make_unique<CXAsTimeOut>(kXhAnnoPromptMessageTimeOut);
    if (!m_pAsRcWindow) {
        // The prompt window gets a code for what is shared: type 13 gives 3, types 6, 7, 10006 and
        // 10007 give 2, type 20009 gives 4, and the rest, such as 8, give 1.
        const int share = type == 13 ? 3 : (type == 6 || IsApplicationLayout(type)) ? 2 : type == 20009 ? 4 : 1;
        m_pAsRcWindow = std::make_unique<CAsRCWindow>(static_cast<void*>(this), kAsRCPresenter, share);
    }
    return 0;
}

// The vertical box is filled from top to bottom in the order of the calls: menu, hint, list,
// buttons.
void CXhSessionWindow::CreateApplicationLayout(GtkWidget* shell)
{
    gtk_window_set_default_size(GTK_WINDOW(shell), m_desktopWidth / 2, m_desktopHeight / 2);
    // Both handler ids are kept because Destroy must disconnect them before it destroys the shell.
    m_DeleteMainFrameShellHandler = g_signal_connect(shell, "delete_event", G_CALLBACK(OnXhDeleteMainFrameShell), this);
    m_DestroyMainFrameShellHandler = g_signal_connect(shell, "destroy", G_CALLBACK(OnXhDestroyMainFrameShell), this);
    m_wiMainFrameVbox = gtk_vbox_new(FALSE, 0);
    gtk_container_add(GTK_CONTAINER(shell), m_wiMainFrameVbox);
    CreateMenu(m_wiMainFrameVbox);
    m_wiInfobar = gtk_hbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(m_wiMainFrameVbox), m_wiInfobar, FALSE, FALSE, 0);
    m_wiAppSelectLabel = gtk_label_new("Select the application that you want to share:");
    gtk_box_pack_start(GTK_BOX(m_wiInfobar), m_wiAppSelectLabel, FALSE, FALSE, 5);
    m_pAppListView = std::make_unique<XASListView>(m_wiMainFrameVbox, this);
    m_pAppListView->Initialize();
    m_wiAppHBox = gtk_hbox_new(FALSE, 5);
    gtk_box_pack_start(GTK_BOX(m_wiMainFrameVbox), m_wiAppHBox, FALSE, TRUE, 0);
    m_wiAppShareButton = gtk_button_new_with_label("   Share  ");
    gtk_box_pack_start(GTK_BOX(m_wiAppHBox), m_wiAppShareButton, FALSE, FALSE, 5);
    m_wiAppUnshareButton = gtk_button_new_with_label("Stop Sharing");
    gtk_box_pack_start(GTK_BOX(m_wiAppHBox), m_wiAppUnshareButton, FALSE, FALSE, 0);
    // Nothing is selected at the start, so both buttons are off until SetButtonState turns one of
    // them on.
    gtk_widget_set_sensitive(m_wiAppShareButton, FALSE);
    gtk_widget_set_sensitive(m_wiAppUnshareButton, FALSE);
    g_signal_connect(m_wiAppShareButton, "clicked", G_CALLBACK(OnXhShareApplication), this);
    g_signal_connect(m_wiAppUnshareButton, "clicked", G_CALLBACK(OnXhUnshareApplication), this);
}

void CXhSessionWindow::CreateDesktopLayout(GtkWidget* shell)
{
    gtk_window_set_default_size(GTK_WINDOW(shell), m_desktopWidth / 3, m_desktopHeight / 3);
    m_DeleteMainFrameShellHandler = g_signal_connect(shell, "delete_event", G_CALLBACK(OnXhDeleteMainFrameShell), this);
    m_DestroyMainFrameShellHandler = g_signal_connect(shell, "destroy", G_CALLBACK(OnXhDestroyMainFrameShell), this);
    m_wiMainFrameVbox = gtk_vbox_new(FALSE, 2);
    gtk_container_add(GTK_CONTAINER(shell), m_wiMainFrameVbox);
    CreateMenu(m_wiMainFrameVbox);
    GtkWidget* notice = gtk_hbox_new(FALSE, 5);
    gtk_box_pack_start(GTK_BOX(m_wiMainFrameVbox), notice, TRUE, TRUE, 0);
    if (shareIcon)
        gtk_box_pack_start(GTK_BOX(notice), gtk_pixmap_new(shareIcon, shareIconMask), FALSE, FALSE, 20);
    gtk_box_pack_start(GTK_BOX(notice), gtk_label_new("You are now sharing your desktop."), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(m_wiMainFrameVbox), gtk_hseparator_new(), FALSE, FALSE, 10);
    GtkWidget* row = gtk_hbox_new(FALSE, 5);
    // Packed from the end, so the button row stays at the bottom when the window grows.
    gtk_box_pack_end(GTK_BOX(m_wiMainFrameVbox), row, FALSE, FALSE, 0);
    m_wiDskStopShareButton = gtk_button_new_with_label("Stop Sharing");
    gtk_box_pack_start(GTK_BOX(row), m_wiDskStopShareButton, FALSE, FALSE, 10);
    g_signal_connect(m_wiDskStopShareButton, "clicked", G_CALLBACK(OnXhDskStopShare), this);
}

// No delete handler is connected here: closing this window asks nothing and goes straight through
// the destroy signal to OnDestroy.
void CXhSessionWindow::CreateSharingLayout(GtkWidget* shell)
{
    m_DestroyMainFrameShellHandler = g_signal_connect(shell, "destroy", G_CALLBACK(OnXhDestroyMainFrameShell), this);
    m_wiMainFrameVbox = gtk_vbox_new(FALSE, 0);
    gtk_container_add(GTK_CONTAINER(shell), m_wiMainFrameVbox);
    CreateMenu(m_wiMainFrameVbox);
    m_wiMainFrame = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(m_wiMainFrame), GTK_POLICY_NEVER, GTK_POLICY_NEVER);
    gtk_widget_set_size_request(m_wiMainFrame, m_desktopWidth / 2, m_desktopHeight / 2);
    m_wiAsView = gtk_table_new(1, 1, FALSE);
    gtk_scrolled_window_add_with_viewport(GTK_SCROLLED_WINDOW(m_wiMainFrame), m_wiAsView);
    gtk_box_pack_start(GTK_BOX(m_wiMainFrameVbox), m_wiMainFrame, TRUE, TRUE, 0);
    m_wiInfobar = gtk_hbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(m_wiMainFrameVbox), m_wiInfobar, FALSE, FALSE, 0);
    m_wiMsgBar = gtk_label_new("");
    gtk_label_set_justify(GTK_LABEL(m_wiMsgBar), GTK_JUSTIFY_LEFT);
    // A width of -1 leaves the natural width; the fixed height of 25 keeps the bar from collapsing
    // while its text is empty.
    gtk_widget_set_size_request(m_wiMsgBar, -1, 25);
    gtk_box_pack_start(GTK_BOX(m_wiInfobar), m_wiMsgBar, FALSE, FALSE, 0);
}

// The menu is made once with entries that depend on the meeting type. Entries left out keep their
// null members, and the XAsSet helpers are later called on them all the same. What is visible or
// usable at a given moment is left to HandleMenuBtnControl.
void CXhSessionWindow::CreateMenu(GtkWidget* box)
{
    const int m = m_pSessionUi ? m_pSessionUi->GetMeetingType() : 0;
    m_wiMenuBar = gtk_frame_new(nullptr);
    gtk_frame_set_shadow_type(GTK_FRAME(m_wiMenuBar), GTK_SHADOW_NONE);
    gtk_box_pack_start(GTK_BOX(box), m_wiMenuBar, FALSE, FALSE, 2);
    GtkWidget* row = gtk_hbox_new(FALSE, 0);
    gtk_container_add(GTK_CONTAINER(m_wiMenuBar), row);
    m_wiMenuBtnControl = gtk_button_new_with_label("Sharing");
    gtk_button_set_relief(GTK_BUTTON(m_wiMenuBtnControl), GTK_RELIEF_NONE);
    gtk_box_pack_start(GTK_BOX(row), m_wiMenuBtnControl, FALSE, FALSE, 2);
    g_signal_connect(m_wiMenuBtnControl, "button_press_event", G_CALLBACK(OnXhClickMenuBtnControl), this);

    m_wiMenuControl = gtk_menu_new();
    // The menu is popped up on its own and has no parent to own it, so the window takes a
    // reference, which Destroy gives back.
    g_object_ref_sink(m_wiMenuControl);
    // The support edition has no list of attendees to choose from, so it gets no control or
    // annotation user submenus.
    if (m != kXmSupportMeetingType) {
        m_wiMenuUsers = XAsMenuAppendItem(m_wiMenuControl, "Allow to Control Remotely", G_CALLBACK(OnXhMenuUsers), this);
        m_wiMenuUserList = gtk_menu_new();
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(m_wiMenuUsers), m_wiMenuUserList);
        m_wiMenuAutoRctrl = XAsMenuAppend(m_wiMenuControl, gtk_check_menu_item_new_with_label(
                                                        "Accept Control Requests Automatically"));
        g_signal_connect(m_wiMenuAutoRctrl, "activate", G_CALLBACK(OnXhMenuAutoRCtrl), this);
        // The separator only makes sense with the annotation entries below it, and those are
        // hidden when annotation is not supported.
        if (m_pSessionUi && m_pSessionUi->GetSupportAnnotation() == 1)
            XAsMenuAppendSeparator(m_wiMenuControl);
    }
    m_wiMenuAnnoMode = XAsMenuAppendItem(m_wiMenuControl, "Annotate", G_CALLBACK(OnXhMenuAnnoMode), this);
    if (m != kXmSupportMeetingType) {
        m_wiMenuAnnoUsers = XAsMenuAppendItem(m_wiMenuControl, "Allow to Annotate", G_CALLBACK(OnXhMenuAnnoUsers), this);
        // Choosing annotators is possible only while annotation runs; CreateAnnoMenu and
        // HandleMenuBtnControl switch the entry on.
        gtk_widget_set_sensitive(m_wiMenuAnnoUsers, FALSE);
        m_wiMenuAnnoUserList = gtk_menu_new();
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(m_wiMenuAnnoUsers), m_wiMenuAnnoUserList);
    }
    m_wiMenuAnnoColors = XAsMenuAppendItem(m_wiMenuControl, "Annotation Color", nullptr, nullptr);
    gtk_widget_set_sensitive(m_wiMenuAnnoColors, FALSE);
    m_wiMenuAnnoColorList = XAsHasRowMenus() ? gtk_hmenu_new() : gtk_menu_new();
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(m_wiMenuAnnoColors), m_wiMenuAnnoColorList);
    // The colour items keep the default style: they show no colour of their own.
    for (int i = 0; i < kAsAnnoColors; ++i) {
        // The position in m_wiAnnoColor is the colour index that HandleAnnoSelectColor reports, so
        // the order of creation must not change.
        GtkStyle* plain = gtk_style_copy(gtk_widget_get_default_style());
        m_wiAnnoColor[i] = XAsMenuAppendColorItem(m_wiMenuAnnoColorList, plain, G_CALLBACK(OnXhMenuSelectColor), this);
    }
    // -1 means that no colour has been chosen yet. A choice made earlier in this window is kept
    // when the menu is built again.
    if (m_iCurrentColorIndex == -1 && m_pSessionUi)
        m_pSessionUi->GetColorIndexFromConf(&m_iCurrentColorIndex);
    XAsMenuAppendSeparator(m_wiMenuControl);
    if (m == kXmSupportMeetingType) {
        m_wiMenuFileTransfer = XAsMenuAppendItem(m_wiMenuControl, "File Transfer", G_CALLBACK(OnXhMenuFileTransfer), this);
        m_wiMenuFileTransferSeparator = XAsMenuAppendSeparator(m_wiMenuControl);
    } else {
        m_wiMenuPauseSharing = XAsMenuAppendItem(m_wiMenuControl, "Pause Sharing", G_CALLBACK(OnXhMenuPauseSharing), this);
        m_wiMenuShowFullView = XAsMenuAppendItem(m_wiMenuControl, "Show Full-Screen View for Attendees",
                                          G_CALLBACK(OnXhMenuShowFullView), this);
        m_wiMenuRestoreView = XAsMenuAppendItem(m_wiMenuControl, "Restore View for Attendees",
                                         G_CALLBACK(OnXhMenuRestoreView), this);
        XAsMenuAppendSeparator(m_wiMenuControl);
        m_wiMenuReturn = XAsMenuAppendItem(m_wiMenuControl, GetReturnToMenuString(), G_CALLBACK(OnXhMenuReturn), this);
    }
    m_wiMenuQuit = XAsMenuAppendItem(m_wiMenuControl, GetQuitMenuString(), G_CALLBACK(OnXhMenuQuit), this);
    // This second menu stands alone at first and gets a reference of its own. HandleMenuBtnControl
    // hangs it under Annotate when the session runs in the QK host mode.
    if (m == kXmSupportMeetingType) {
        m_wiQKAnnoList = gtk_menu_new();
        g_object_ref_sink(m_wiQKAnnoList);
        m_wiQKAllowCustomer = XAsMenuAppend(m_wiQKAnnoList, gtk_check_menu_item_new_with_label("Allow customer to annotate"));
        // Checked and disabled: the entry shows a state but cannot be changed by the user.
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(m_wiQKAllowCustomer), TRUE);
        gtk_widget_set_sensitive(m_wiQKAllowCustomer, FALSE);
        m_wiQKStopAnnotate = XAsMenuAppendItem(m_wiQKAnnoList, "Stop Annotating", G_CALLBACK(OnXhMenuAnnoMode), this);
        m_wiQKAnnoItemCSRandCustomer =
            XAsMenuAppendItem(m_wiQKAnnoList, "Start Annotation for CSRs and Customers", G_CALLBACK(OnXhMenuAnnoMode), this);
        m_wiQKAnnoItemCSROnly = XAsMenuAppendItem(m_wiQKAnnoList, "Start Annotation for CSRs only", nullptr, nullptr);
        gtk_widget_set_sensitive(m_wiQKAnnoItemCSROnly, FALSE);
    }
}

// Needs Create first; without a shell it reports and does nothing.
int CXhSessionWindow::Show()
{
    if (!m_wiMainFrameShell) {
        OXAssert("m_wiMainFrameShell", kUnit, __LINE__);
        return 0;
    }
    gtk_window_set_position(GTK_WINDOW(m_wiMainFrameShell), GTK_WIN_POS_CENTER);
    gtk_widget_show_all(m_wiMainFrameShell);
    // The icon can be set only now, since the shell has no GDK window until it has been shown.
    if (shareIcon && m_wiMainFrameShell->window)
        gdk_window_set_icon(m_wiMainFrameShell->window, nullptr, shareIcon, shareIconMask);
    return 0;
}

int CXhSessionWindow::Hide()
{
    if (m_wiMainFrameShell)
        gtk_widget_hide_all(m_wiMainFrameShell);
    return 0;
}

// May be called repeatedly and on a window that was never created. The menus must outlive
// DestroyAnnoMenu, which still uses them, and the list view goes before the shell that holds its
// widgets. Every pointer is cleared, so late calls find null instead of a destroyed widget.
int CXhSessionWindow::Destroy()
{
    Hide();
    XAsReleasePixmap(shareIcon, shareIconMask);
    // Must run while m_wiMenuControl is still there: it pops the menu down and changes entries in
    // it.
    if (m_wiShellAnno)
        DestroyAnnoMenu();
    m_pPromptMessageTimeout.reset();
    m_pAnnoPromptMessageTimeout.reset();
    m_errMsgBox.Destroy();
    // The warning box is a top-level window of its own and does not go with the shell.
    if (m_MsgBoxDialog)
        gtk_widget_destroy(m_MsgBoxDialog);
    m_MsgBoxDialog = nullptr;
    // Only the records are dropped; their widgets go with the menus released below.
    m_userList.RemoveAll();
    // The window's own references on its pop-up menus go; the other menu
    // widgets go with them or with the shell.
    XAsReleaseWidget(m_wiMenuControl);
    XAsReleaseWidget(m_wiQKAnnoList);
    m_wiMenuBar = m_wiMenuBtnControl = m_wiMenuUsers = m_wiMenuUserList = m_wiMenuAutoRctrl = nullptr;
    m_wiMenuQuit = m_wiMenuShowFullView = m_wiMenuRestoreView = m_wiMenuReturn = m_wiMenuAnnoUsers = nullptr;
    m_wiMenuAnnoUserList = m_wiMenuAnnoColors = m_wiMenuAnnoColorList = m_wiMenuAnnoMode = nullptr;
    m_wiMenuFileTransfer = m_wiMenuFileTransferSeparator = m_wiMenuPauseSharing = nullptr;
    m_wiQKAllowCustomer = m_wiQKStopAnnotate = m_wiQKAnnoItemCSRandCustomer = m_wiQKAnnoItemCSROnly = nullptr;
    for (GtkWidget*& item : m_wiAnnoColor)
        item = nullptr;
    m_pAppListView.reset();
    if (m_wiMainFrameShell) {
        // Disconnected before the shell is destroyed. Otherwise its destroy signal would call
        // OnDestroy, which would enter this function again and end the session even when only the
        // window was meant to go.
        if (m_DeleteMainFrameShellHandler)
            g_signal_handler_disconnect(m_wiMainFrameShell, m_DeleteMainFrameShellHandler);
        if (m_DestroyMainFrameShellHandler)
            g_signal_handler_disconnect(m_wiMainFrameShell, m_DestroyMainFrameShellHandler);
        m_DeleteMainFrameShellHandler = m_DestroyMainFrameShellHandler = 0;
        gtk_widget_destroy(m_wiMainFrameShell);
        m_wiMainFrameShell = nullptr;
    }
    m_wiMainFrame = m_wiInfobar = m_wiMsgBar = m_wiAppSelectLabel = m_wiMainFrameVbox = m_wiAsView = nullptr;
    m_wiAppHBox = m_wiAppShareButton = m_wiAppUnshareButton = m_wiDskStopShareButton = nullptr;
    m_pAsRcWindow.reset();
    return 0;
}

// Answers 0 until the shell has been shown and so has an X window.
Window CXhSessionWindow::GetFrameWindow() const
{
    return m_wiMainFrameShell && m_wiMainFrameShell->window ? GDK_WINDOW_XID(m_wiMainFrameShell->window) : 0;
}

void CXhSessionWindow::ChangeViewWindowTitle(const char* title)
{
    if (m_wiMainFrameShell && title)
        gtk_window_set_title(GTK_WINDOW(m_wiMainFrameShell), title);
}

// The coordinates are ignored; only the code counts, and codes not listed do nothing.
void CXhSessionWindow::PositionWindow(int, int, int mode)
{
    if (!m_wiMainFrameShell || !m_wiMainFrameShell->window)
        return;
    const Window shell = GDK_WINDOW_XID(m_wiMainFrameShell->window);
    switch (mode) {
    case 0: XIconifyWindow(m_dpy, shell, m_screen); break;
    case 1: gdk_window_show(m_wiMainFrameShell->window); break;
    case 3: XUnmapWindow(m_dpy, shell); break;
    case 4:
        // Mapped first because a window manager iconifies windows it manages, and a withdrawn
        // window is not among them.
        XMapWindow(m_dpy, shell);
        XIconifyWindow(m_dpy, shell, m_screen);
        break;
    default: break;
    }
}

// A time of 0 leaves the text standing until the next message. Null text empties the bar, which is
// how the time-out ends a message.
int CXhSessionWindow::PromptMessage(const char* text, int ms)
{
    if (!m_wiMsgBar)
        return 0;
    gtk_label_set_text(GTK_LABEL(m_wiMsgBar), text ? text : "");
    if (m_pPromptMessageTimeout) {
        // Without this the time-out of an earlier message could wipe the new text too soon.
        m_pPromptMessageTimeout->CancelTimeOut();
        if (ms)
            m_pPromptMessageTimeout->SetTimeOut(this, unsigned(ms));
    }
    return 0;
}

int CXhSessionWindow::ErrorMsgBox(const char* text)
{
    if (!m_wiMainFrameShell)
        return 0;
    // One error box at a time: a new message replaces the one still open.
    m_errMsgBox.Destroy();
    m_errMsgBox.Create(m_wiMainFrameShell, text);
    return 0;
}

// Serves both time-outs by id: one empties the message bar, the other asks the session to hide the
// annotation tip.
void CXhSessionWindow::TimeOutHandler(CXAsTimeOut* pTimeOut)
{
    if (!pTimeOut)
        return;
    if (pTimeOut->m_ID == kXhPromptMessageTimeOut)
        PromptMessage(nullptr, 0);
    else if (pTimeOut->m_ID == kXhAnnoPromptMessageTimeOut) {
        XH_ASSERT_SESSION();
        if (m_pSessionUi)
            m_pSessionUi->HideAnnoTip();
    }
}

// The time-outs are checked only when this runs, so a message can stand a little longer than its
// time. Each one is tested because the first exists only in the sharing layout and both go with
// Destroy.
void CXhSessionWindow::OnIdle()
{
    if (m_pPromptMessageTimeout)
        m_pPromptMessageTimeout->Tick();
    if (m_pAnnoPromptMessageTimeout)
        m_pAnnoPromptMessageTimeout->Tick();
}

void CXhSessionWindow::UpdateAppQuitMenu()
{
    XAsSetItemLabel(m_wiMenuQuit, "Stop Co-browsing");
}

void CXhSessionWindow::EnableFileTransfer(int enable)
{
    if (!InSupportEdition())
        return;
    XAsSetVisible(m_wiMenuFileTransfer, enable);
    XAsSetVisible(m_wiMenuFileTransferSeparator, enable);
    // Remembered so that HandleMenuBtnControl can apply the same choice each time the menu opens.
    m_bEnableFileTransfer = enable;
}

void CXhSessionWindow::DisableShareMenu()
{
    XAsSetSensitive(m_wiMenuBtnControl, false);
}

void CXhSessionWindow::EnableShareMenu()
{
    XAsSetSensitive(m_wiMenuBtnControl, true);
}

int CXhSessionWindow::GetUserCount()
{
    CXhUserMgr* users = m_pSessionUi ? m_pSessionUi->GetUserMgr() : nullptr;
    return users ? users->GetUserNumber() : 0;
}

// For meeting type 6 only users with the control privilege count: of five attendees, two of them
// privileged, the answer is 2 there and 5 elsewhere.
int CXhSessionWindow::GetRemoteUserCount()
{
    CXhUserMgr* users = m_pSessionUi ? m_pSessionUi->GetUserMgr() : nullptr;
    if (!users)
        return 0;
    if (m_pSessionUi->GetMeetingType() != kMeetingType6)
        return users->GetUserNumber();
    int n = 0;
    for (int i = 0; i < users->GetUserNumber(); ++i)
        n += users->GetUserAt(i)->GetRemoteCtrlPrivilege() ? 1 : 0;
    return n;
}

// Recomputes every entry from the session's present state and must run before each pop-up.
// Visibility says whether an entry applies to the meeting at all, sensitivity whether it can be
// used right now.
int CXhSessionWindow::HandleMenuBtnControl()
{
    XTorvaSessionTrace("HandleMenuBtnControl");
    if (!m_pSessionUi) {
        OXAssert("m_pSessionUi", kUnit, __LINE__);
        return 0;
    }
    const int m = m_pSessionUi->GetMeetingType();
    const bool annotating = m_pSessionUi->GetAnnoState();
    if (m == kXmSupportMeetingType) {
        if (m_bQKHost == 1 && m_wiMenuAnnoMode && m_wiQKAnnoList) {
            if (!m_bQkAnnoMenuAttached) {
                // Once Annotate carries a submenu it must no longer toggle annotation itself, so
                // its handler goes. The flag makes this happen one time only, and the submenu's
                // own entries call OnAnnoMode instead.
                g_signal_handlers_disconnect_by_func(m_wiMenuAnnoMode, reinterpret_cast<gpointer>(OnXhMenuAnnoMode),
                                                     this);
                gtk_menu_item_set_submenu(GTK_MENU_ITEM(m_wiMenuAnnoMode), m_wiQKAnnoList);
                m_bQkAnnoMenuAttached = true;
            }
            // The start entries and the stop entries take turns: one pair is shown while
            // annotation is off, the other while it runs.
            XAsSetVisible(m_wiQKAnnoItemCSRandCustomer, !annotating);
            XAsSetVisible(m_wiQKAnnoItemCSROnly, !annotating);
            XAsSetVisible(m_wiQKAllowCustomer, annotating);
            XAsSetVisible(m_wiQKStopAnnotate, annotating);
        }
        if (annotating) {
            XAsSetSensitive(m_wiMenuAnnoColors, true);
        } else {
            XAsSetSensitive(m_wiMenuAnnoColors, false);
            // Undoes the stop label that CreateAnnoMenu gave the entry.
            XAsSetItemLabel(m_wiMenuAnnoMode, "Annotate");
        }
        EnableFileTransfer(m_bEnableFileTransfer);
    } else {
        const int users = GetUserCount();
        const int remote = GetRemoteUserCount();
        const int shared = m_pSessionUi->GetSharingApplicationNumber();
        // The flag reads the other way round: 1 means sharing runs, 0 means it is paused.
        const bool paused = b_flagPause == 0;
        // In this meeting type the setting follows the privileges, so the control entries vanish
        // when the last privileged user leaves.
        if (m == kMeetingType6)
            m_bRemoteControl = remote >= 1;
        XAsSetVisible(m_wiMenuUsers, m_bRemoteControl && remote >= 1);
        XAsSetVisible(m_wiMenuAutoRctrl, m_bRemoteControl);
        XAsSetVisible(m_wiMenuAnnoUsers, users > 0);
        if (annotating) {
            // While the presenter annotates, control cannot be given, and neither pausing nor
            // returning to the meeting is offered.
            XAsSetSensitive(m_wiMenuUsers, false);
            XAsSetSensitive(m_wiMenuAutoRctrl, false);
            XAsSetSensitive(m_wiMenuAnnoUsers, true);
            XAsSetSensitive(m_wiMenuAnnoColors, true);
            XAsSetSensitive(m_wiMenuPauseSharing, false);
            XAsSetSensitive(m_wiMenuReturn, false);
        } else {
            // With one shared application and sharing paused, the user list and Annotate are off
            // while automatic acceptance stays on, since that last one needs only something
            // shared.
            XAsSetSensitive(m_wiMenuUsers, shared > 0 && !paused);
            XAsSetSensitive(m_wiMenuAutoRctrl, shared >= 1);
            XAsSetSensitive(m_wiMenuAnnoMode, shared >= 1 && !paused);
            XAsSetSensitive(m_wiMenuAnnoUsers, false);
            XAsSetSensitive(m_wiMenuAnnoColors, false);
            XAsSetSensitive(m_wiMenuPauseSharing, true);
            XAsSetSensitive(m_wiMenuReturn, true);
        }
    }
    // Comes last on purpose: it overrides the visibility set above for sessions without
    // annotation.
    if (m_pSessionUi->GetSupportAnnotation() != 1) {
        XTorvaSessionTrace(" don't support AS annotation");
        XAsSetVisible(m_wiMenuAnnoMode, false);
        XAsSetVisible(m_wiMenuAnnoUsers, false);
        XAsSetVisible(m_wiMenuAnnoColors, false);
    }
    return 0;
}

// Without an event, as from OnAnnoPopupMenu, button 1 and time 0 stand in, and time 0 means the
// current time to GTK.
void CXhSessionWindow::HandlePopupAnnoMenu(GdkEventButton* event)
{
    if (m_wiMenuControl)
        gtk_menu_popup(GTK_MENU(m_wiMenuControl), nullptr, nullptr, nullptr, nullptr, event ? event->button : 1,
                       event ? event->time : 0);
}

void CXhSessionWindow::OnAnnoPopupMenu()
{
    HandleMenuBtnControl();
    HandlePopupAnnoMenu(nullptr);
}

// Switches annotation by its present state. Stopping takes effect at once; starting does so only
// in the support edition, where the control is also shared straight away.
void CXhSessionWindow::OnAnnoMode()
{
    if (!m_pSessionUi) {
        OXAssert("m_pSessionUi", kUnit, __LINE__);
        return;
    }
    const int on = m_pSessionUi->GetAnnoState();
    if (InSupportEdition()) {
        m_pSessionUi->OnAnnoMode(!on);
        if (!on)
            m_pSessionUi->ShareAnnoQkControlWithUser();
        return;
    }
    if (on) {
        m_pSessionUi->OnAnnoMode(0);
        return;
    }
    // The notice first; annotation starts when the notice's delay ends.
    HandlePromptAnnoMsg();
    m_pSessionUi->StartControlMsgDisppear();
    // The state tells later callbacks that no request waits for an answer: in TAKEOVER the accept
    // button of the annotation prompt approves nobody.
    SetAnnoAttendeeRemoteControlStatus(TAKEOVER);
}

// Makes the small floating bar shown while annotating and switches the menu to its annotating
// state. A second call with the bar up does nothing, and the argument is not used.
void CXhSessionWindow::CreateAnnoMenu(int)
{
    if (m_wiShellAnno)
        return;
    m_wiShellAnno = gtk_window_new(GTK_WINDOW_POPUP);
    // Near the top right corner: a desktop 1920 wide puts the bar at x=1825, y=10.
    gtk_window_move(GTK_WINDOW(m_wiShellAnno), m_desktopWidth - 95, 10);
    m_wiMenuBarAnno = gtk_hbox_new(FALSE, 0);
    gtk_container_add(GTK_CONTAINER(m_wiShellAnno), m_wiMenuBarAnno);
    m_wiMenuAnnoBtnControl = gtk_button_new_with_label("Annotation");
    gtk_button_set_relief(GTK_BUTTON(m_wiMenuAnnoBtnControl), GTK_RELIEF_NONE);
    gtk_box_pack_start(GTK_BOX(m_wiMenuBarAnno), m_wiMenuAnnoBtnControl, FALSE, FALSE, 1);
    g_signal_connect(m_wiMenuAnnoBtnControl, "button_press_event", G_CALLBACK(OnXhClickAnnoBtnControl), this);
    if (InSupportEdition()) {
        // In the QK host mode Annotate holds a submenu with its own stop entry, so the label is
        // left alone.
        if (m_bQKHost != 1)
            XAsSetItemLabel(m_wiMenuAnnoMode, "Stop Annotating");
    } else {
        XAsSetItemLabel(m_wiMenuAnnoMode, "Stop Annotating");
        XAsSetSensitive(m_wiMenuUsers, false);
        XAsSetSensitive(m_wiMenuAutoRctrl, false);
        XAsSetSensitive(m_wiMenuAnnoUsers, true);
        XAsSetSensitive(m_wiMenuPauseSharing, false);
        XAsSetSensitive(m_wiMenuReturn, false);
    }
    XAsSetSensitive(m_wiMenuAnnoColors, true);
    gtk_widget_show_all(m_wiShellAnno);
    // Position and size are read after the bar is shown, because GTK has not laid it out before.
    gint x = 0, y = 0, w = 0, h = 0;
    gtk_window_get_position(GTK_WINDOW(m_wiShellAnno), &x, &y);
    gtk_window_get_size(GTK_WINDOW(m_wiShellAnno), &w, &h);
    m_annoShellSize = XhAnnoShellSize{x, y, w, h};
    XTorvaSessionTrace("Initialize AnnoShellSize,x,y,width,height=%d,%d,%d,%d", x, y, w, h);
}

void CXhSessionWindow::DestroyAnnoMenu()
{
    // The menu may still be open from the bar's button, so it is closed before the bar goes.
    if (m_wiMenuControl)
        gtk_menu_popdown(GTK_MENU(m_wiMenuControl));
    if (m_wiShellAnno)
        gtk_widget_hide(m_wiShellAnno);
    // Only part of the menu is set back; the other entries get their states from
    // HandleMenuBtnControl when the menu next opens.
    if (!InSupportEdition()) {
        XAsSetItemLabel(m_wiMenuAnnoMode, "Annotation");
        XAsSetSensitive(m_wiMenuAnnoUsers, false);
        XAsSetSensitive(m_wiMenuAnnoColors, false);
    }
    // Destroying the bar takes its box and button along, so all three pointers are cleared
    // together.
    if (m_wiShellAnno)
        gtk_widget_destroy(m_wiShellAnno);
    m_wiShellAnno = m_wiMenuBarAnno = m_wiMenuAnnoBtnControl = nullptr;
}

// The clicked entry is found by its widget, and its position is the colour index. A null or
// unknown widget changes nothing.
int CXhSessionWindow::HandleAnnoSelectColor(GtkWidget* item)
{
    XTorvaSessionTrace("HandleAnnoSelectColor,widget=%p", static_cast<void*>(item));
    for (int i = 0; i < kAsAnnoColors; ++i) {
        XTorvaSessionTrace("ii=%d,m_wiAnnoColor[%d]=%p", i, i, static_cast<void*>(m_wiAnnoColor[i]));
        if (!item || m_wiAnnoColor[i] != item)
            continue;
        XTorvaSessionTrace("seleced color index is %d", i);
        XH_ASSERT_SESSION();
        if (m_pSessionUi)
            m_pSessionUi->OnAnnoSetColor(i);
        m_iCurrentColorIndex = i;
        break;
    }
    return 0;
}

// m_userList serves both the control and the annotation submenu, so only the one opened last has
// entries. Destroying an entry takes it out of its menu.
void CXhSessionWindow::ClearUserItems()
{
    for (int i = 0; i < m_userList.GetCount(); ++i)
        if (m_userList[i].wiMenu)
            gtk_widget_destroy(m_userList[i].wiMenu);
    m_userList.RemoveAll();
}

// Changing a check entry from code emits the same signal as a click and would grant or withdraw
// rights. Handlers whose data is this window are therefore blocked around the change.
void CXhSessionWindow::SetCheck(GtkWidget* item, bool active)
{
    if (!item)
        return;
    g_signal_handlers_block_matched(item, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), active ? TRUE : FALSE);
    g_signal_handlers_unblock_matched(item, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
}

// Refills the control submenu each time it opens, so attendees who joined or left since then are
// right.
int CXhSessionWindow::HandleMenuUsers()
{
    CXhUserMgr* users = m_pSessionUi ? m_pSessionUi->GetUserMgr() : nullptr;
    if (!users)
        return 0;
    if (m_wiMenuUserList)
        ClearUserItems();
    const bool privileged = m_pSessionUi->GetMeetingType() == kMeetingType6;
    for (int i = 0; i < users->GetUserNumber(); ++i) {
        CXhUser* u = users->GetUserAt(i);
        if (!privileged || u->GetRemoteCtrlPrivilege())
            UpdateUserList(u->GetId(), u->GetName(), u->GetRemoteCtrl());
    }
    return 0;
}

void CXhSessionWindow::UpdateUserList(uint32_t id, const char* name, int bCtrl)
{
    if (!m_wiMenuUserList || !name)
        return;
    GtkWidget* item = XAsMenuAppend(m_wiMenuUserList, gtk_check_menu_item_new_with_label(ValidName(name).c_str()));
    // Set before the handler is connected, so the initial tick does not count as a click.
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), bCtrl ? TRUE : FALSE);
    g_signal_connect(item, "toggled", G_CALLBACK(OnXhMenuShareControlWithUser), this);
    m_userList.Add(tagXhUserInfoStruct{item, id});
}

// Returns 1 when the extension is there, which also proves that m_pSessionUi is not null;
// HandleMenuShareControlWithUser relies on that. On 0 the user has already been told.
int CXhSessionWindow::ExtensionErrPrompt()
{
    if (m_pSessionUi && m_pSessionUi->IsExtensionLoaded())
        return 1;
    ErrorMsgBox(kExtensionError);
    return 0;
}

// Acts on what the user holds at present, not on the tick. Control is withdrawn directly; granting
// it asks the presenter first, except in the support edition, where it is shared at once.
int CXhSessionWindow::HandleMenuShareControlWithUser(GtkWidget* item)
{
    if (!ExtensionErrPrompt())
        return 0;
    CXhUserMgr* users = m_pSessionUi->GetUserMgr();
    for (int i = m_userList.GetCount() - 1; i >= 0; --i) {
        if (m_userList[i].wiMenu != item)
            continue;
        const uint32_t id = m_userList[i].id;
        // The user may have left while the menu was open; then nothing is done.
        CXhUser* u = users ? users->GetUser(id) : nullptr;
        if (!u)
            return 0;
        if (u->GetRemoteCtrl()) {
            m_pSessionUi->UnshareControlWithUser(id);
            SetAttendeeRemoteControlStatus(NOACTION);
        } else if (!InSupportEdition()) {
            // Only opens the prompt. Its accept button ends in
            // HandleRightRemoteControlCallbackButton, which shares the control when the status is
            // NOACTION.
            HandleGrantAttendeeRemoteControlWindow(id, u->GetName());
        } else {
            m_pSessionUi->ShareControlWithUser(id);
        }
        return 0;
    }
    return 0;
}

int CXhSessionWindow::HandleMenuAutoRCtrl()
{
    XH_ASSERT_SESSION();
    if (!m_wiMenuAutoRctrl || !m_pSessionUi)
        return 0;
    if (gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(m_wiMenuAutoRctrl))) {
        if (!ExtensionErrPrompt())
            return 0;
        m_pSessionUi->EnableAutoRemoteControl(1);
    } else {
        m_pSessionUi->EnableAutoRemoteControl(0);
    }
    return 0;
}

// Refills the annotation submenu. With two or more users a row for all attendees comes first under
// id 0, and SetAnnoAllCtrlMenu and the click handler count on it being row 0.
int CXhSessionWindow::HandleMenuAnnoUsers()
{
    CXhUserMgr* users = m_pSessionUi ? m_pSessionUi->GetUserMgr() : nullptr;
    if (!users)
        return 0;
    if (m_wiMenuAnnoUserList)
        ClearUserItems();
    const int n = users->GetUserNumber();
    // The common row is ticked only if every user may annotate: with three users of whom two may,
    // it is not.
    bool all = n > 1;
    for (int i = 0; i < n && all; ++i)
        all = users->GetUserAt(i)->GetAnnoRemoteCtrl() != 0;
    m_bAnnoAllCtrl = all ? 1 : 0;
    if (n > 1)
        UpdateAnnoUserList(0, "All Attendees", m_bAnnoAllCtrl);
    for (int i = 0; i < n; ++i) {
        CXhUser* u = users->GetUserAt(i);
        UpdateAnnoUserList(u->GetId(), u->GetName(), u->GetAnnoRemoteCtrl());
    }
    return 0;
}

void CXhSessionWindow::UpdateAnnoUserList(uint32_t id, const char* name, int bCtrl)
{
    // Id 0 is the row for all attendees and skips the client check. Mobile clients get no row, so
    // neither a single click nor the common row reaches them.
    if (!m_wiMenuAnnoUserList || !name || (id && m_pSessionUi->IsMobileClient(id) == 1))
        return;
    GtkWidget* item = XAsMenuAppend(m_wiMenuAnnoUserList, gtk_check_menu_item_new_with_label(ValidName(name).c_str()));
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), bCtrl ? TRUE : FALSE);
    g_signal_connect(item, "toggled", G_CALLBACK(OnXhMenuShareAnnoControlWithUser), this);
    m_userList.Add(tagXhUserInfoStruct{item, id});
}

// Handles a click on one attendee or on the row for all. The row is found by its widget, and a
// user who has left meanwhile is skipped.
int CXhSessionWindow::HandleMenuShareAnnoControlWithUser(GtkWidget* item)
{
    CXhUserMgr* users = m_pSessionUi ? m_pSessionUi->GetUserMgr() : nullptr;
    if (!users)
        return 0;
    int at = -1;
    for (int i = m_userList.GetCount() - 1; i >= 0 && at < 0; --i)
        if (m_userList[i].wiMenu == item)
            at = i;
    if (at < 0)
        return 0;
    const uint32_t id = m_userList[at].id;
    // Acts only on a real change, so users who already have the wanted right cause no message. A
    // grant also settles that user's waiting request.
    auto flip = [&](CXhUser* u, bool grant) {
        if (!grant && u->GetAnnoRemoteCtrl()) {
            m_pSessionUi->UnshareAnnoControlWithUser(u->GetId());
        } else if (grant && !u->GetAnnoRemoteCtrl()) {
            m_pSessionUi->ShareAnnoControlWithUser(u->GetId());
            CheckCurrentRequestAnnoAttendeeId(u->GetId());
        }
    };
    if (id != 0) {
        CXhUser* u = users->GetUser(id);
        if (!u)
            return 0;
        // A single click turns the user's right over; the common row is then matched to the new
        // state.
        flip(u, !u->GetAnnoRemoteCtrl());
        SetAnnoAllCtrlMenu();
        return 0;
    }
    // Starts at 1 to pass over the common row. If A may annotate and B may not, the flag is 0, so
    // the click grants B only and the flag becomes 1.
    for (int i = 1; i < m_userList.GetCount(); ++i)
        if (CXhUser* u = users->GetUser(m_userList[i].id))
            flip(u, !m_bAnnoAllCtrl);
    m_bAnnoAllCtrl = !m_bAnnoAllCtrl;
    return 0;
}

// Reads the users' rights, not the ticks, and silently sets the common row to match. Fewer than
// two rows means there is no common row. Rows of users no longer in the meeting do not count
// against it.
void CXhSessionWindow::SetAnnoAllCtrlMenu()
{
    XTorvaSessionTrace("SetAnnoAllCtrlMenu begin");
    CXhUserMgr* users = m_pSessionUi ? m_pSessionUi->GetUserMgr() : nullptr;
    if (!users || m_userList.GetCount() < 2)
        return;
    int all = 1;
    for (int i = 1; i < m_userList.GetCount(); ++i) {
        CXhUser* u = users->GetUser(m_userList[i].id);
        if (u && !u->GetAnnoRemoteCtrl()) {
            all = 0;
            break;
        }
    }
    SetCheck(m_userList[0].wiMenu, all);
    m_bAnnoAllCtrl = all;
}

// Takes the tick off without sending anything. The common row follows the user's stored right, so
// that right must already be cleared for the row to change.
void CXhSessionWindow::DisableAnnoRemoteCtrl(uint32_t id)
{
    if (!m_pSessionUi || !m_pSessionUi->GetUserMgr())
        return;
    for (int i = 0; i < m_userList.GetCount(); ++i)
        if (m_userList[i].id == id) {
            SetCheck(m_userList[i].wiMenu, false);
            break;
        }
    SetAnnoAllCtrlMenu();
    // In the support edition withdrawing the right ends annotation altogether.
    if (InSupportEdition())
        m_pSessionUi->OnAnnoMode(0);
}

// Asks the presenter about an attendee's request. The id is kept because the prompt's buttons
// report only accept or decline. 0 means that no prompt was shown.
int CXhSessionWindow::HandleResponseAttendeeRemoteControlWindow(uint32_t id, const char* name)
{
    if (InSupportEdition() || !m_pAsRcWindow)
        return 0;
    request_attendee_id = id;
    m_pAsRcWindow->ResponseAttendeeRemoteControlWindow(ValidName(name).c_str(),
                                                       m_pSessionUi->GetAnnoState() ? 1 : 0);
    // 0 goes with the control prompts and with answered requests, 1 with an annotation request
    // still open.
    m_pAsRcWindow->SetAnnotationStatus(0);
    return 1;
}

// The presenter's own offer of control, opened from the user menu. It shares request_attendee_id
// with the attendee's request, so the newer prompt decides whom the buttons mean.
int CXhSessionWindow::HandleGrantAttendeeRemoteControlWindow(uint32_t id, const char* name)
{
    if (InSupportEdition() || !m_pAsRcWindow)
        return 0;
    request_attendee_id = id;
    m_pAsRcWindow->GrantAttendeeRemoteControlWindow(ValidName(name).c_str());
    m_pAsRcWindow->SetAnnotationStatus(0);
    return 1;
}

void CXhSessionWindow::HandlePromptAttendeeGotRemoteControlMsg(const char* name)
{
    if (InSupportEdition() || !m_pAsRcWindow)
        return;
    m_pAsRcWindow->PromptAttendeeGotRemoteControlMsg(ValidName(name).c_str());
    m_pAsRcWindow->SetAnnotationStatus(0);
}

void CXhSessionWindow::HandleResponseAttendeesAnnoControlWindow(const char* firstName, int others)
{
    if (!InSupportEdition() && m_pAsRcWindow)
        m_pAsRcWindow->ResponseAttendeesAnnoControlWindow(ValidName(firstName).c_str(), others);
}

void CXhSessionWindow::HandlePromptPresentAndAttendeeAnnoControlMsg(const char* firstName, int count)
{
    if (!InSupportEdition() && m_pAsRcWindow)
        m_pAsRcWindow->PromptPresentAndAttendeeAnnoControlMsg(ValidName(firstName).c_str(), count);
}

void CXhSessionWindow::HandlePromptAnnoMsg()
{
    if (!InSupportEdition() && m_pAsRcWindow)
        m_pAsRcWindow->PromptAnnoMsg();
}

// Gives the holder of the prompt states, or null without a session or in the support edition. The
// getters below then answer NOACTION and the setters do nothing.
CAsRCWindow* CXhSessionWindow::PromptStates() const
{
    const bool on = m_pSessionUi && m_pSessionUi->GetMeetingType() != kXmSupportMeetingType;
    return on ? m_pAsRcWindow.get() : nullptr;
}

RemoteControl CXhSessionWindow::GetCurrentAttendeeRemoteControlStatus() const
{
    CAsRCWindow* prompts = PromptStates();
    return prompts ? prompts->GetCurrentAttendeeRemoteControlStatus() : NOACTION;
}

void CXhSessionWindow::SetAttendeeRemoteControlStatus(RemoteControl s)
{
    if (CAsRCWindow* prompts = PromptStates())
        prompts->SetAttendeeRemoteControlStatus(s);
}

RemoteControl CXhSessionWindow::GetCurrentAnnoAttendeeRemoteControlStatus() const
{
    CAsRCWindow* prompts = PromptStates();
    return prompts ? prompts->GetCurrentAnnoAttendeeRemoteControlStatus() : NOACTION;
}

void CXhSessionWindow::SetAnnoAttendeeRemoteControlStatus(RemoteControl s)
{
    if (CAsRCWindow* prompts = PromptStates())
        prompts->SetAnnoAttendeeRemoteControlStatus(s);
}

// What acceptance means depends on the status: REQUEST approves and shares, TAKEOVER only
// approves, and NOACTION, the presenter's own offer, only shares.
int CXhSessionWindow::HandleRightRemoteControlCallbackButton()
{
    XH_ASSERT_SESSION();
    if (!m_pSessionUi || InSupportEdition())
        return 0;
    CXhUserMgr* users = m_pSessionUi->GetUserMgr();
    CXhUser* u = users ? users->GetUser(request_attendee_id) : nullptr;
    if (!u)
        return 0;
    // Id and name are copied before the session is called, so the user object is not needed once
    // control has changed hands.
    const uint32_t id = request_attendee_id;
    const std::string name = u->GetName() ? u->GetName() : "";
    switch (GetCurrentAttendeeRemoteControlStatus()) {
    case REQUEST:
        m_pSessionUi->ApproveControlWithUser(id);
        m_pSessionUi->ShareControlWithUser(id);
        break;
    case TAKEOVER: m_pSessionUi->ApproveControlWithUser(id); break;
    case NOACTION: m_pSessionUi->ShareControlWithUser(id); break;
    }
    HandlePromptAttendeeGotRemoteControlMsg(name.c_str());
    m_pSessionUi->StartControlMsgDisppear();
    // Back to rest, so a second press is not taken as an answer to the same request.
    SetAttendeeRemoteControlStatus(NOACTION);
    return 1;
}

// Only an open REQUEST sends the attendee a refusal; TAKEOVER is just set back. The result is 1
// either way.
int CXhSessionWindow::HandleLeftRemoteControlCallbackButton()
{
    XH_ASSERT_SESSION();
    if (!m_pSessionUi || InSupportEdition())
        return 0;
    switch (GetCurrentAttendeeRemoteControlStatus()) {
    case REQUEST:
        m_pSessionUi->DeclineControlWithUser(request_attendee_id);
        SetAttendeeRemoteControlStatus(NOACTION);
        break;
    case TAKEOVER: SetAttendeeRemoteControlStatus(NOACTION); break;
    case NOACTION: break;
    }
    return 1;
}

// Removing first keeps each id in the list once: 5, 7, 9 with 5 asking again becomes 7, 9, 5.
void CXhSessionWindow::AddCurrentRequestAnnoAttendeeId(uint32_t id)
{
    m_requestAnnoUserList.Remove(id);
    m_requestAnnoUserList.Add(id);
}

// Chooses between the prompt for one user and the one for several by the number waiting, so the
// new id has to be in the list before this call.
int CXhSessionWindow::HandleResponseAttendeeAnnoControlWindow(uint32_t id, const char* name)
{
    if (InSupportEdition() || !m_pAsRcWindow)
        return 0;
    const int pending = m_requestAnnoUserList.GetCount();
    XTorvaSessionTrace("bbbbb=%d\n", pending);
    if (pending >= 2) {
        if (m_firstRequestAnnoAttendeeName.empty())
            m_firstRequestAnnoAttendeeName = ValidName(name);
        // The first name stays and the rest are counted: three waiting users show as that name and
        // 2 others.
        HandleResponseAttendeesAnnoControlWindow(m_firstRequestAnnoAttendeeName.c_str(), pending - 1);
    } else {
        m_firstRequestAnnoAttendeeName = ValidName(name);
        // Only the prompt for a single user sets the id that the buttons pass to the session; the
        // prompt for several leaves it as it was.
        request_annotate_attendee_id = id;
        m_pAsRcWindow->ResponseAttendeeAnnoControlWindow(m_firstRequestAnnoAttendeeName.c_str());
    }
    m_pAsRcWindow->SetAnnotationStatus(1);
    return 1;
}

// Accepts the waiting annotation requests if one is still open. In TAKEOVER it only resets the
// prompt's annotation status.
int CXhSessionWindow::HandleRightAnnoControlCallbackButton()
{
    XTorvaSessionTrace("HandleRightAnnoControlCallbackButton");
    XH_ASSERT_SESSION();
    if (!m_pSessionUi || InSupportEdition())
        return 0;
    const int pending = m_requestAnnoUserList.GetCount();
    const RemoteControl status = GetCurrentAnnoAttendeeRemoteControlStatus();
    if (status == NOACTION || status == REQUEST) {
        // Name and count are taken before the approval and the emptying of the list; read later,
        // the count would be 0.
        const std::string first = m_firstRequestAnnoAttendeeName;
        m_pSessionUi->ApproveAnnoControlWithUser(request_annotate_attendee_id);
        m_requestAnnoUserList.RemoveAll();
        HandlePromptPresentAndAttendeeAnnoControlMsg(first.c_str(), pending);
        m_pSessionUi->StartControlMsgDisppear();
        SetAnnoAttendeeRemoteControlStatus(TAKEOVER);
    }
    if (m_pAsRcWindow)
        m_pAsRcWindow->SetAnnotationStatus(0);
    return 1;
}

// Declines and empties the whole waiting list, then returns the status to NOACTION so that a new
// request starts afresh.
int CXhSessionWindow::HandleLeftAnnoControlCallbackButton()
{
    XTorvaSessionTrace("HandleLeftAnnoControlCallbackButton");
    XH_ASSERT_SESSION();
    if (!m_pSessionUi || InSupportEdition())
        return 0;
    m_pSessionUi->DeclineAnnoControlWithUser(request_annotate_attendee_id);
    m_requestAnnoUserList.RemoveAll();
    SetAnnoAttendeeRemoteControlStatus(NOACTION);
    if (m_pAsRcWindow)
        m_pAsRcWindow->SetAnnotationStatus(0);
    return 1;
}

// Shows the presenter's notice only when exactly one request waits and its status is REQUEST. The
// id passed in is not compared with the waiting one.
int CXhSessionWindow::HandleAllowAnnoControlUser(uint32_t)
{
    if (m_requestAnnoUserList.GetCount() == 1 && GetCurrentAnnoAttendeeRemoteControlStatus() == REQUEST) {
        HandlePromptPresentAndAttendeeAnnoControlMsg(m_firstRequestAnnoAttendeeName.c_str(), 1);
        XH_ASSERT_SESSION();
        if (m_pSessionUi)
            m_pSessionUi->StartControlMsgDisppear();
        SetAnnoAttendeeRemoteControlStatus(TAKEOVER);
    }
    return 1;
}

// Drops a user whose request was settled from the menu and adjusts the prompt to those left.
void CXhSessionWindow::CheckCurrentRequestAnnoAttendeeId(uint32_t id)
{
    if (m_requestAnnoUserList.GetCount() == 0)
        return;
    // If the head of the list goes, its name goes too, so that the next prompt takes the new
    // head's. With 4, 6, 8 waiting and 4 granted, the prompt names user 6 and 1 other.
    if (m_requestAnnoUserList[0] == id)
        m_firstRequestAnnoAttendeeName.clear();
    m_requestAnnoUserList.Remove(id);
    if (m_requestAnnoUserList.GetCount() > 0) {
        CXhUserMgr* users = m_pSessionUi ? m_pSessionUi->GetUserMgr() : nullptr;
        // The new head may have left the meeting; then the prompt is left as it is.
        if (CXhUser* u = users ? users->GetUser(uint32_t(m_requestAnnoUserList[0])) : nullptr)
            HandleResponseAttendeeAnnoControlWindow(u->GetId(), u->GetName());
    } else if (m_pAsRcWindow) {
        // Nobody waits any more, so an open question would have no one to answer.
        m_pAsRcWindow->HideAllPopupWindow();
    }
}

// Restarts the delay, so a newer tip gets its full time. 0 only cancels; otherwise TimeOutHandler
// hides the tip when the time is up.
int CXhSessionWindow::CreateAnnoTimer(int ms)
{
    if (!m_pAnnoPromptMessageTimeout)
        return 0;
    m_pAnnoPromptMessageTimeout->CancelTimeOut();
    if (ms)
        m_pAnnoPromptMessageTimeout->SetTimeOut(this, unsigned(ms));
    return 0;
}

void CXhSessionWindow::HandleHideDoCtrlMsg()
{
    if (!InSupportEdition() && m_pAsRcWindow)
        m_pAsRcWindow->HideTooltipsPopupWindow();
}

// Unlike most prompt calls, this one also reaches the prompt window in the support edition.
void CXhSessionWindow::CheckPopupWindow()
{
    if (m_pAsRcWindow)
        m_pAsRcWindow->CheckPopupWindow();
}

// Turns the flag over and passes its opposite to the session: going from 1 to 0 labels the entry
// Resume Sharing and sends 1, which means pause.
void CXhSessionWindow::OnPauseSharing()
{
    XH_ASSERT_SESSION();
    if (!m_pSessionUi)
        return;
    b_flagPause = b_flagPause == 1 ? 0 : 1;
    XAsSetItemLabel(m_wiMenuPauseSharing, b_flagPause ? "Pause Sharing" : "Resume Sharing");
    XAsSetVisible(m_wiMenuPauseSharing, true);
    m_pSessionUi->OnPauseSharing(b_flagPause ? 0 : 1);
}

void CXhSessionWindow::HandleShowFullView()
{
    XH_ASSERT_SESSION();
    if (m_pSessionUi)
        m_pSessionUi->OnShowFullView(1);
}

void CXhSessionWindow::HandleFileTransfer()
{
    XH_ASSERT_SESSION();
    XAsLaunchFileTransfer();
}

void CXhSessionWindow::HandleRestoreView()
{
    XH_ASSERT_SESSION();
    if (m_pSessionUi)
        m_pSessionUi->OnShowFullView(0);
}

void CXhSessionWindow::ReturnToMeetingWin()
{
    XH_ASSERT_SESSION();
    if (m_pSessionUi)
        m_pSessionUi->ReturnToMeetingWin();
}

// Only the application layout has a list; elsewhere, or with a null list, the answer is 1 and
// nothing changes. The view is cleared first so that closed applications disappear.
int CXhSessionWindow::UpdateApplicationList(CXhAppList* list)
{
    if (!list || !m_pAppListView)
        return 1;
    m_pAppListView->ClearList();
    m_pAppListView->UpdateList(list);
    return 0;
}

void CXhSessionWindow::OnApplicationShared(Window app)
{
    if (m_pAppListView)
        m_pAppListView->HandleApplicationShared(app, 1);
}

void CXhSessionWindow::OnApplicationUnshared(Window app)
{
    if (m_pAppListView)
        m_pAppListView->HandleApplicationShared(app, 0);
}

// Exactly one of the two buttons is usable: Share for an application that is not shared, Stop
// Sharing for one that is.
void CXhSessionWindow::SetButtonState(int shared)
{
    XAsSetSensitive(m_wiAppShareButton, shared == 0);
    XAsSetSensitive(m_wiAppUnshareButton, shared != 0);
}

// Stops sharing the application that the list view reports for the selection. Both ids start at 0,
// so without a report no connection is unshared.
void CXhSessionWindow::XhUnshareApplication()
{
    XH_ASSERT_SESSION();
    if (!m_pAppListView || !m_pSessionUi)
        return;
    Window app = 0, client = 0;
    m_pAppListView->HandleShareApplication(0, &app, &client);
    if (app)
        m_pSessionUi->UnshareConnection(app);
    // Other applications are still shared, so the window is iconified out of their way; with none
    // left it stays open for the next choice.
    if (m_pSessionUi->GetSharingApplicationNumber() > 0)
        PositionWindow(0, 0, 0);
    SetButtonState(0);
}

// Asks the server which direct child of the root lies under the pointer. That is often the window
// manager's frame and not the application's window, so a match by client id counts as well as one
// by window.
int CXhSessionWindow::LocateAtSharedWindow()
{
    XH_ASSERT_SESSION();
    if (!m_dpy || !m_pSessionUi)
        return 0;
    Window root, child = 0;
    int rx, ry, wx, wy;
    unsigned mask;
    XQueryPointer(m_dpy, RootWindow(m_dpy, m_screen), &root, &child, &rx, &ry, &wx, &wy, &mask);
    // Over the bare root, or on another screen, there is no child and so nothing shared.
    if (!child)
        return 0;
    const uint32_t client = m_pSessionUi->XR_CLIENT_ID(child);
    CXhAppList* apps = m_pSessionUi->GetApplicationList();
    for (int i = 0; apps && i < apps->GetCount(); ++i) {
        const tagXhAppListStruct& a = (*apps)[i];
        if (a.share == 1 && (a.winApp == child || a.clientID == client))
            return 1;
    }
    return 0;
}

// TRUE stops the close while the warning is open: for type 7 only if something is shared, for type
// 8 always. Other types close at once. A null session gives type 0 and so never reaches the call
// on it.
gboolean CXhSessionWindow::OnDelete()
{
    const int type = m_pSessionUi ? m_pSessionUi->GetSessionType() : 0;
    if (type == 7 && m_pSessionUi->GetSharingApplicationNumber() > 0) {
        ShowWarnMsgBox("Closing this window stops all application sharing. \nAre you sure you want to close it?",
                       "End Share Application");
        return TRUE;
    }
    if (type == 8) {
        ShowWarnMsgBox("Closing this window stops desktop sharing. \nAre you sure you want to close it?",
                       "End Share Desktop");
        return TRUE;
    }
    return FALSE;
}

// Returns at once; the answer arrives later through Response. A box that is still open is shown
// again with its old text.
void CXhSessionWindow::ShowWarnMsgBox(const char* text, const char* title)
{
    if (m_MsgBoxDialog) {
        gtk_widget_show(m_MsgBoxDialog);
        return;
    }
    m_MsgBoxDialog = gtk_dialog_new();
    gtk_window_set_resizable(GTK_WINDOW(m_MsgBoxDialog), FALSE);
    gtk_window_set_title(GTK_WINDOW(m_MsgBoxDialog), title);
    GtkWidget* content = GTK_DIALOG(m_MsgBoxDialog)->vbox;
    gtk_container_set_border_width(GTK_CONTAINER(content), 10);
    GtkWidget* row = gtk_hbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(content), row, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(row), gtk_label_new(text), TRUE, TRUE, 0);
    GtkWidget* actions = GTK_DIALOG(m_MsgBoxDialog)->action_area;
    gtk_container_set_border_width(GTK_CONTAINER(actions), 10);
    GtkWidget* buttons = gtk_hbox_new(FALSE, 12);
    gtk_box_pack_start(GTK_BOX(actions), buttons, TRUE, TRUE, 0);
    for (const char* name : {"Yes", "No"}) {
        GtkWidget* b = gtk_button_new_with_label(std::strcmp(name, "Yes") == 0 ? "  Yes  " : "  No  ");
        // Response compares this name, so the labels may change freely but these names may not.
        gtk_widget_set_name(b, name);
        gtk_box_pack_start(GTK_BOX(buttons), b, TRUE, TRUE, 10);
        g_signal_connect(b, "clicked", G_CALLBACK(MsgBoxResponse), this);
    }
    // Clicks on the title bar's close button come this way and leave the sharing running.
    g_signal_connect(m_MsgBoxDialog, "delete_event", G_CALLBACK(MsgBoxDeleteResponse), this);
    if (m_wiMainFrameShell)
        gtk_window_set_transient_for(GTK_WINDOW(m_MsgBoxDialog), GTK_WINDOW(m_wiMainFrameShell));
    gtk_window_set_position(GTK_WINDOW(m_MsgBoxDialog), GTK_WIN_POS_CENTER);
    gtk_window_set_modal(GTK_WINDOW(m_MsgBoxDialog), TRUE);
    gtk_widget_show_all(m_MsgBoxDialog);
}

// Any answer but Yes only closes the box.
void CXhSessionWindow::Response(const char* name)
{
    if (m_MsgBoxDialog)
        gtk_widget_destroy(m_MsgBoxDialog);
    // Cleared before OnDestroy, whose Destroy would otherwise destroy the dialog a second time.
    m_MsgBoxDialog = nullptr;
    if (name && std::strcmp(name, "Yes") == 0)
        OnDestroy();
}

// The common end for the Quit entry, the stop button, the confirmed warning and the shell's own
// destroy signal. The window is taken down first and the session last, because no member may be
// used once the session is gone.
void CXhSessionWindow::OnDestroy()
{
    // Held in a local so that the last step does not depend on this object's members.
    IXhHostSessionUI* session = m_pSessionUi;
    Destroy();
    // The session goes, and this window with it.
    if (session)
        session->DestroySession();
}

}  // namespace appshare
