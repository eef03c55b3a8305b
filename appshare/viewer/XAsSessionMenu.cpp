// The view session window's sharing menu: the "Sharing" button and its
// pop-up (or the remote-access menu bar), its refresh before every pop-up,
// the annotation colours and the support edition's annotation submenu, the
// menu lists, and the remote-control and annotation requests that run
// through the prompt window.
#include "appshare/viewer/XAsSessionWindow.h"
#include "appshare/common/XAsWidgets.h"

#include "appshare/common/AsTrace.h"
#include "appshare/common/XAsSession.h"
#include "base/OXTrace.h"

#include <gdk/gdkx.h>

#include <cstdio>

namespace appshare {

namespace {

constexpr const char* kUnit = "xasmenu";
// The session the window was made with, asserted under the member's name.
#define XAS_ASSERT_SESSION() (m_pAsSession ? (void)0 : OXAssert("m_pSession", kUnit, __LINE__))
constexpr int kOwnControlHeld = 2;

struct Rgb16 {
    unsigned short r, g, b;
};
// The annotation colours by index (16 bits a component).
constexpr Rgb16 kAnnoColors[16] = {
    {0xFFFF, 0, 0},      {0, 0xFFFF, 0},      {0, 0, 0xFFFF},      {0x8000, 0, 0},
    {0, 0x8000, 0},      {0, 0, 0x8000},      {0xFFFF, 0xFFFF, 0}, {0xFFFF, 0, 0xFFFF},
    {0, 0xFFFF, 0xFFFF}, {0x8000, 0x8000, 0}, {0x8000, 0, 0x8000}, {0, 0x8000, 0x8000},
    {0x8000, 0x8000, 0x8000}, {0xC000, 0xC000, 0xC000}, {0, 0, 0}, {0x1C00, 0x6D00, 0xC800},
};

CAsSessionWindow* Win(gpointer data)
{
    return static_cast<CAsSessionWindow*>(data);
}

// Handlers of the menus, buttons and the shell, by the window member they call.
constexpr auto OnClickMenuBtnControl = XAsOnSharingButtonPress<CAsSessionWindow>;
constexpr auto OnMenuReqRCtrl = XAsOnWindowSignal<&CAsSessionWindow::HandleRequestRemoteControlWindow>;
constexpr auto OnAsMenuUsers = XAsOnWindowSignal<&CAsSessionWindow::HandleMenuUsers>;
constexpr auto OnMenuPickupRemoteUser = XAsOnWindowSignal<&CAsSessionWindow::HandlePickupRemoteUser>;
constexpr auto OnMenuPickupRemoteApp = XAsOnWindowSignal<&CAsSessionWindow::HandlePickupRemoteApp>;
constexpr auto OnMenuPickupRemoteProgram = XAsOnWindowSignal<&CAsSessionWindow::HandlePickupRemoteProgram>;
constexpr auto OnMenuAnnoReqRCtrl = XAsOnWindowSignal<&CAsSessionWindow::HandleRequestRemoteAnnoControlWindow>;
constexpr auto OnMenuSelectColor = XAsOnWindowSignal<&CAsSessionWindow::HandleAnnoSelectColor>;
constexpr auto OnMenuShowView = XAsOnWindowSignal<&CAsSessionWindow::HandleShowView>;
constexpr auto OnMenuFileTransfer = XAsOnWindowSignal<&CAsSessionWindow::HandleFileTransfer>;
constexpr auto OnMenuReturn = XAsOnWindowSignal<&CAsSessionWindow::HandleReturnToMeetingWin>;
constexpr auto OnMenuQuit = XAsOnWindowSignal<&CAsSessionWindow::HandleDestroy>;

template <int Mode>
void OnMenuViewMode(GtkWidget*, gpointer data)
{
    if (data)
        Win(data)->HandleViewModeChosen(Mode);
}

void OnMenu256Color(GtkWidget* item, gpointer data)
{
    if (data)
        Win(data)->HandleColorModeToggled(item, 8);
}

void OnMenuHighColor(GtkWidget* item, gpointer data)
{
    if (data)
        Win(data)->HandleColorModeToggled(item, 16);
}

}  // namespace

bool CAsSessionWindow::PromptsOn() const
{
    return m_pAsSession && m_pAsSession->GetMeetingType() != kXmSupportMeetingType && m_pAsRcWindow;
}

int CAsSessionWindow::ShowRCPrompt(void (CAsRCWindow::*prompt)())
{
    if (!PromptsOn())
        return 0;
    (m_pAsRcWindow.get()->*prompt)();
    return 1;
}

int CAsSessionWindow::CreateMenu(GtkWidget* wiParent)
{
    if (!wiParent || !m_pAsSession)
        return 0;
    const int m = m_pAsSession->GetMeetingType();
    m_wiMenuBar = gtk_frame_new(nullptr);
    gtk_frame_set_shadow_type(GTK_FRAME(m_wiMenuBar), GTK_SHADOW_NONE);
    gtk_widget_show(m_wiMenuBar);
    gtk_box_pack_start(GTK_BOX(wiParent), m_wiMenuBar, FALSE, FALSE, 1);
    GtkWidget* row = gtk_hbox_new(FALSE, 0);
    gtk_widget_show(row);
    gtk_container_add(GTK_CONTAINER(m_wiMenuBar), row);
    m_wiMenuBtnControl = gtk_button_new_with_label("Sharing");
    gtk_widget_show(m_wiMenuBtnControl);
    gtk_button_set_relief(GTK_BUTTON(m_wiMenuBtnControl), GTK_RELIEF_NONE);
    gtk_box_pack_start(GTK_BOX(row), m_wiMenuBtnControl, FALSE, FALSE, 2);
    g_signal_connect(m_wiMenuBtnControl, "button_press_event", G_CALLBACK(OnClickMenuBtnControl), this);

    m_wiMenuControl = gtk_menu_new();
    g_object_ref_sink(m_wiMenuControl);
    if (!m_pAsSession->IsOnCallSession()) {
        if (m == kXmSupportMeetingType) {
            m_wiMenuRemoteUsers = XAsMenuAppendItem(m_wiMenuControl, "Allow to Control Remotely", G_CALLBACK(OnAsMenuUsers),
                                             this);
            m_wiMenuRemoteUserList = gtk_menu_new();
            gtk_widget_show(m_wiMenuRemoteUserList);
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(m_wiMenuRemoteUsers), m_wiMenuRemoteUserList);
        }
        if (m != kXmSupportMeetingType && m != 2) {
            m_wiMenuReqRctrl = XAsMenuAppend(m_wiMenuControl, gtk_menu_item_new());
            m_wiMenuReqRctrl_label = gtk_label_new("Request Remote Control");
            gtk_misc_set_alignment(GTK_MISC(m_wiMenuReqRctrl_label), 0.0f, 0.5f);
            gtk_label_set_justify(GTK_LABEL(m_wiMenuReqRctrl_label), GTK_JUSTIFY_LEFT);
            gtk_widget_show(m_wiMenuReqRctrl_label);
            gtk_container_add(GTK_CONTAINER(m_wiMenuReqRctrl), m_wiMenuReqRctrl_label);
            g_signal_connect(m_wiMenuReqRctrl, "activate", G_CALLBACK(OnMenuReqRCtrl), this);
            XAsMenuAppendSeparator(m_wiMenuControl);
        }
        m_wiMenuAnnoReqRctrl = XAsMenuAppendItem(m_wiMenuControl, m == kXmSupportMeetingType ? "Annotate" : "Request Annotation",
                                          G_CALLBACK(OnMenuAnnoReqRCtrl), this);
        if (m == kXmSupportMeetingType) {
            m_wiQKAnnoList = gtk_menu_new();
            g_object_ref_sink(m_wiQKAnnoList);
            gtk_widget_show(m_wiQKAnnoList);
            m_wiQKAllowCustomer = XAsMenuAppend(m_wiQKAnnoList, gtk_check_menu_item_new_with_label("Allow customer to annotate"));
            g_signal_connect(m_wiQKAllowCustomer, "activate", G_CALLBACK(OnMenuAnnoReqRCtrl), this);
            m_wiQKStopAnnotate = XAsMenuAppendItem(m_wiQKAnnoList, "Stop Annotating", G_CALLBACK(OnMenuAnnoReqRCtrl), this);
            m_wiQKAnnoItemCSRandCustomer = XAsMenuAppendItem(m_wiQKAnnoList, "Start Annotation for CSRs and Customers",
                                                      G_CALLBACK(OnMenuAnnoReqRCtrl), this);
            m_wiQKAnnoItemCSROnly = XAsMenuAppendItem(m_wiQKAnnoList, "Start Annotation for CSRs only",
                                               G_CALLBACK(OnMenuAnnoReqRCtrl), this);
        }
        m_wiMenuAnnoColor = XAsMenuAppendItem(m_wiMenuControl, "Annotation Color", nullptr, nullptr);
        gtk_widget_set_sensitive(m_wiMenuAnnoColor, FALSE);
        m_wiMenuAnnoColorList = XAsHasRowMenus() ? gtk_hmenu_new() : gtk_menu_new();
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(m_wiMenuAnnoColor), m_wiMenuAnnoColorList);
        CreateColorListItems();
        if (m_pHooks && m_pHooks->GetSupportAnnotation() == 1)
            XAsMenuAppendSeparator(m_wiMenuControl);
        if (m == kXmSupportMeetingType) {
            m_wiMenuFileTransfer = XAsMenuAppendItem(m_wiMenuControl, "File Transfer", G_CALLBACK(OnMenuFileTransfer), this);
            m_wiMenuFileTransferSeparator = XAsMenuAppendSeparator(m_wiMenuControl);
        } else {
            m_wiMenuShowView = XAsMenuAppendItem(m_wiMenuControl, "Show Full-Screen View", G_CALLBACK(OnMenuShowView), this);
            XAsMenuAppendSeparator(m_wiMenuControl);
        }
        // The presenter's colour mode, for whoever holds the control: the
        // high-colour item stands on until one is picked.
        m_wiColorMode = XAsMenuAppendItem(m_wiMenuControl, "Color Mode", nullptr, nullptr);
        m_wiColorModeList = gtk_menu_new();
        gtk_widget_show(m_wiColorModeList);
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(m_wiColorMode), m_wiColorModeList);
        m_wi256ColorMode = XAsMenuAppend(m_wiColorModeList, gtk_radio_menu_item_new_with_label(nullptr, "256 Colors"));
        m_wiHighColorMode = XAsMenuAppend(
            m_wiColorModeList,
            gtk_radio_menu_item_new_with_label(gtk_radio_menu_item_get_group(GTK_RADIO_MENU_ITEM(m_wi256ColorMode)),
                                               "High Color"));
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(m_wiHighColorMode), TRUE);
        g_signal_connect(m_wi256ColorMode, "toggled", G_CALLBACK(OnMenu256Color), this);
        g_signal_connect(m_wiHighColorMode, "toggled", G_CALLBACK(OnMenuHighColor), this);
        XAsMenuAppendSeparator(m_wiMenuControl);
        if (m == kXmSupportMeetingType) {
            m_wiView = XAsMenuAppendItem(m_wiMenuControl, "View", nullptr, nullptr);
            m_wiViewList = gtk_menu_new();
            gtk_widget_show(m_wiViewList);
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(m_wiView), m_wiViewList);
            GSList* group = nullptr;
            const struct {
                const char* label;
                GtkWidget** field;
                GCallback toggled;
            } radios[] = {
                {"Full Screen-Scale to Fit", &m_wiScreenFit, G_CALLBACK(OnMenuViewMode<1>)},
                {"Full Screen", &m_wiScreen, G_CALLBACK(OnMenuViewMode<2>)},
                {"Window-Scale to Fit", &m_wiWindowFit, G_CALLBACK(OnMenuViewMode<3>)},
                {"Window", &m_wiWindow, G_CALLBACK(OnMenuViewMode<4>)},
            };
            for (const auto& r : radios) {
                *r.field = XAsMenuAppend(m_wiViewList, gtk_radio_menu_item_new_with_label(group, r.label));
                group = gtk_radio_menu_item_get_group(GTK_RADIO_MENU_ITEM(*r.field));
            }
            gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(m_wiScreenFit), TRUE);
            m_viewOn[1] = true;
            for (const auto& r : radios)
                g_signal_connect(*r.field, "toggled", r.toggled, this);
            XAsMenuAppendSeparator(m_wiMenuControl);
        } else {
            m_wiMenuReturn = XAsMenuAppendItem(m_wiMenuControl, GetReturnToMenuString(), G_CALLBACK(OnMenuReturn), this);
        }
    }
    m_wiMenuQuit = XAsMenuAppendItem(m_wiMenuControl, GetQuitMenuString(), G_CALLBACK(OnMenuQuit), this);
    return 0;
}

void CAsSessionWindow::HandleFileTransfer()
{
    XAsLaunchFileTransfer();
}

int CAsSessionWindow::CreateRAAttendeeMenu(GtkWidget* wiParent)
{
    if (!wiParent)
        return 0;
    m_wiMenuBar = gtk_menu_bar_new();
    gtk_widget_show(m_wiMenuBar);
    gtk_box_pack_start(GTK_BOX(wiParent), m_wiMenuBar, FALSE, FALSE, 0);
    m_wiMenuBtnControl = XAsMenuAppend(m_wiMenuBar, gtk_menu_item_new_with_label("Farreach"));
    m_wiMenuControl = gtk_menu_new();
    g_object_ref_sink(m_wiMenuControl);
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(m_wiMenuBtnControl), m_wiMenuControl);
    m_wiMenuShowView = XAsMenuAppendItem(m_wiMenuControl, "Show Full-Screen View", G_CALLBACK(OnMenuShowView), this);
    XAsMenuAppendSeparator(m_wiMenuControl);
    m_wiMenuReturn = XAsMenuAppendItem(m_wiMenuControl, GetReturnToMenuString(), G_CALLBACK(OnMenuReturn), this);
    m_wiMenuQuit = XAsMenuAppendItem(m_wiMenuControl, GetQuitMenuString(), G_CALLBACK(OnMenuQuit), this);
    return 0;
}

GtkWidget* CAsSessionWindow::GetSupportAnnoItem(int i) const
{
    switch (i) {
    case 0: return m_wiQKAllowCustomer;
    case 1: return m_wiQKStopAnnotate;
    case 2: return m_wiQKAnnoItemCSRandCustomer;
    case 3: return m_wiQKAnnoItemCSROnly;
    default: return nullptr;
    }
}

void CAsSessionWindow::CreateColorListItems()
{
    if (!m_wiMenuAnnoColorList)
        return;
    for (int i = 0; i < kAsAnnoColors; ++i) {
        GtkStyle* style = gtk_style_copy(gtk_widget_get_default_style());
        const unsigned long pixel = GetRgbColor(i, style);
        XTorvaSessionTrace("Pixel[%d]=%lx", i, pixel);
        m_wiAnnoColor[i] = XAsMenuAppendColorItem(m_wiMenuAnnoColorList, style, G_CALLBACK(OnMenuSelectColor), this);
        m_lColor[i] = pixel;
    }
    if (m_iCurrentColorIndex == -1 && m_pHooks)
        m_pHooks->GetColorIndexFromConf(&m_iCurrentColorIndex);
    if (m_iCurrentColor == -1 && m_iCurrentColorIndex >= 0 && m_iCurrentColorIndex < kAsAnnoColors)
        m_iCurrentColor = long(m_lColor[m_iCurrentColorIndex]);
}

void CAsSessionWindow::DestroyColorListItems()
{
    for (GtkWidget*& item : m_wiAnnoColor) {
        if (item)
            gtk_widget_destroy(item);
        item = nullptr;
    }
}

unsigned long CAsSessionWindow::GetRgbColor(int lColor, GtkStyle* style)
{
    if (!m_wiMainFrameShell)
        return 0;
    const Rgb16& c = lColor >= 0 && lColor < 16 ? kAnnoColors[lColor] : kAnnoColors[0];
    GdkColor color = {0, c.r, c.g, c.b};
    if (style)
        for (GdkColor& bg : style->bg)
            bg = color;
    GdkColormap* colormap =
        m_wiParent && m_wiParent->window ? gdk_drawable_get_colormap(m_wiParent->window) : gdk_colormap_get_system();
    if (!colormap || !gdk_colormap_alloc_color(colormap, &color, FALSE, TRUE))
        return m_dpy ? BlackPixel(m_dpy, m_screen) : 0;
    return color.pixel;
}

int CAsSessionWindow::HandleMenuBtnControl()
{
    if (!m_pAsSession)
        return 0;
    const int m = m_pAsSession->GetMeetingType();
    const bool annotating = m_pHooks && m_pHooks->GetAnnoState();
    if (m == kXmSupportMeetingType) {
        XAsSetSensitive(m_wiMenuAnnoReqRctrl, m_bAnnotationControl);
        XAsSetVisible(m_wiMenuRemoteUsers,
                m_bQkHostMode && m_pHooks && m_pHooks->GetQkRemoteControl() && m_pHooks->GetSharingUserCount() > 0);
        if (m_bQkHostMode || m_bQkCustomerMode)
            XAsSetVisible(m_wiMenuAnnoReqRctrl, true);
        XAsSetSensitive(m_wiMenuAnnoColor, annotating);
        EnableFileTransfer(m_bFileTransfer);
        if (m_bQkHostMode && m_wiMenuAnnoReqRctrl && m_wiQKAnnoList) {
            if (!m_bQkAnnoMenuAttached) {
                g_signal_handlers_disconnect_by_func(m_wiMenuAnnoReqRctrl,
                                                     reinterpret_cast<gpointer>(OnMenuAnnoReqRCtrl), this);
                gtk_menu_item_set_submenu(GTK_MENU_ITEM(m_wiMenuAnnoReqRctrl), m_wiQKAnnoList);
                m_bQkAnnoMenuAttached = true;
            }
            XAsSetVisible(m_wiQKAnnoItemCSRandCustomer, !annotating);
            XAsSetVisible(m_wiQKAnnoItemCSROnly, !annotating);
            XAsSetVisible(m_wiQKAllowCustomer, annotating);
            XAsSetVisible(m_wiQKStopAnnotate, annotating);
            if (annotating && m_bCSRorCustomer == 0) {
                SetAllowCustomerCheck(true);
                m_bAllowCustomerToAnno = 1;
            }
            if (m_bAllowMenuCSROnly) {
                XAsSetSensitive(m_wiQKAnnoItemCSRandCustomer, true);
                XAsSetSensitive(m_wiQKAnnoItemCSROnly, true);
            } else if (annotating) {
                XAsSetSensitive(m_wiQKAllowCustomer, false);
                XAsSetSensitive(m_wiQKStopAnnotate, true);
            } else {
                XAsSetSensitive(m_wiQKAnnoItemCSRandCustomer, true);
                XAsSetSensitive(m_wiQKAnnoItemCSROnly, false);
            }
        }
    } else {
        if (m_wiMenuReqRctrl_label) {
            const int own = m_pHooks ? m_pHooks->GetRemoteControlStatus() : 0;
            gtk_label_set_text(GTK_LABEL(m_wiMenuReqRctrl_label),
                               own < kOwnControlHeld ? "Request Remote Control" : "Stop Remote Control");
            XAsSetSensitive(m_wiMenuReqRctrl, m_bRemoteControl);
        }
        if (m == 2)
            XAsSetSensitive(m_wiMenuAnnoReqRctrl, m_bAnnotationControl);
        XAsSetSensitive(m_wiMenuReturn, !annotating);
    }
    // The presenter's colour mode is for the attendee in control.
    XAsSetSensitive(m_wiColorMode, m_pHooks && m_pHooks->GetRemoteControlStatus() >= kOwnControlHeld);
    if (!m_pHooks || m_pHooks->GetSupportAnnotation() != 1) {
        XAsSetVisible(m_wiMenuAnnoReqRctrl, false);
        XAsSetVisible(m_wiMenuAnnoColor, false);
    }
    return 0;
}

void CAsSessionWindow::SetAllowCustomerCheck(bool active)
{
    if (!m_wiQKAllowCustomer)
        return;
    g_signal_handlers_disconnect_by_func(m_wiQKAllowCustomer, reinterpret_cast<gpointer>(OnMenuAnnoReqRCtrl), this);
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(m_wiQKAllowCustomer), active ? TRUE : FALSE);
    g_signal_connect(m_wiQKAllowCustomer, "activate", G_CALLBACK(OnMenuAnnoReqRCtrl), this);
}

void CAsSessionWindow::HandlePopupSharingMenu(GdkEventButton* bEvt)
{
    const int type = m_pAsSession ? m_pAsSession->GetSessionType() : 0;
    if (type != XmASOfflineViewSession && !(type >= 20006 && type <= 20008))
        HandleMenuBtnControl();
    if (m_wiMenuControl)
        gtk_menu_popup(GTK_MENU(m_wiMenuControl), nullptr, nullptr, nullptr, nullptr, bEvt ? bEvt->button : 0,
                       bEvt ? bEvt->time : 0);
}

void CAsSessionWindow::DisableShareMenu()
{
    XAsSetSensitive(m_wiMenuBtnControl, false);
}

void CAsSessionWindow::EnableShareMenu()
{
    XAsSetSensitive(m_wiMenuBtnControl, true);
}

void CAsSessionWindow::EnableFileTransfer(int bEnable)
{
    if (!m_pAsSession || m_pAsSession->GetMeetingType() != kXmSupportMeetingType)
        return;
    XAsSetVisible(m_wiMenuFileTransfer, bEnable);
    XAsSetVisible(m_wiMenuFileTransferSeparator, bEnable);
    m_bFileTransfer = bEnable;
}

void CAsSessionWindow::UpdateAppQuitMenu()
{
    XAsSetItemLabel(m_wiMenuQuit, "Stop Co-browsing");
}

void CAsSessionWindow::UpdateAnnoRemoteControl(int status)
{
    if (!m_wiMenuAnnoReqRctrl || !GTK_IS_LABEL(gtk_bin_get_child(GTK_BIN(m_wiMenuAnnoReqRctrl))))
        return;
    XAsSetSensitive(m_wiMenuAnnoColor, status);
    const int m = m_pAsSession ? m_pAsSession->GetMeetingType() : 0;
    if (status) {
        if (!(m == kXmSupportMeetingType && m_bQkHostMode))
            XAsSetItemLabel(m_wiMenuAnnoReqRctrl, "Stop Annotating");
        return;
    }
    if (m_pAsSession && m_pAsSession->IsOnCallSession()) {
        XAsSetItemLabel(m_wiMenuAnnoReqRctrl, "Annotate");
    } else if (m == kXmSupportMeetingType) {
        XAsSetItemLabel(m_wiMenuAnnoReqRctrl, "Annotate");
        XAsSetVisible(m_wiQKAnnoItemCSRandCustomer, true);
        XAsSetVisible(m_wiQKAnnoItemCSROnly, true);
        XAsSetVisible(m_wiQKAllowCustomer, false);
        XAsSetVisible(m_wiQKStopAnnotate, false);
    } else {
        XAsSetItemLabel(m_wiMenuAnnoReqRctrl, "Request Annotation");
    }
}

const char* CAsSessionWindow::GetQuitMenuString() const
{
    const int type = m_pAsSession ? m_pAsSession->GetSessionType() : 0;
    const int m = m_pAsSession ? m_pAsSession->GetMeetingType() : 0;
    switch (type) {
    case 7: return "Stop Application Sharing";
    case 8: return "Stop Desktop Sharing";
    case 13: return "Stop Web Browser Sharing";
    case 20006:
    case 20007: return "Stop Remote Application Sharing";
    case 20008: return "Stop Remote Desktop Sharing";
    case 20009: return m == 2 ? "Stop Orvanta Sharing" : m == 11 ? "Stop Quelith Sharing" : "Stop Meeting Window Sharing";
    default: return "Quit";
    }
}

const char* CAsSessionWindow::GetReturnToMenuString() const
{
    return XAsReturnToMenuString(m_pAsSession ? m_pAsSession->GetMeetingType() : 0);
}

void CAsSessionWindow::ChangeColorDepth(int depth)
{
    if (m_pHooks)
        m_pHooks->ChangeColorDepth(depth);
}

int CAsSessionWindow::HandleRequestRemoteControlWindow()
{
    if (!m_pAsSession || !m_pHooks)
        return 0;
    if (m_pAsSession->GetMeetingType() == kXmSupportMeetingType) {
        HandleRequestRemoteControl();
        return 0;
    }
    if (m_pHooks->GetRemoteControlStatus() == kOwnControlHeld) {
        m_pHooks->StopRemoteControl();
        return 1;
    }
    if (!m_pAsRcWindow)
        return 0;
    m_pAsRcWindow->SetAnnotationStatus(0);
    m_pAsRcWindow->RequestRemoteControlWindow();
    return 1;
}

int CAsSessionWindow::HandleRequestRemoteControl()
{
    XAS_ASSERT_SESSION();
    if (!m_pHooks)
        return 0;
    if (m_pHooks->GetRemoteControlStatus() == kOwnControlHeld)
        m_pHooks->StopRemoteControl();
    else
        m_pHooks->RequestRemoteControl();
    return 0;
}

int CAsSessionWindow::HandleMenuUsers()
{
    return m_pHooks ? m_pHooks->UpdateRemoteUserList() : 0;
}

int CAsSessionWindow::HandlePickupRemoteUser(GtkWidget* wiMenu)
{
    if (!m_pHooks)
        return 0;
    // Every other user holding control loses it first.
    for (int i = m_userList.GetCount() - 1; i >= 0; --i) {
        const tagXvRemoteApp e = m_userList[i];
        if (e.wiMenu != wiMenu && m_pHooks->GetSharingUserControl(e.id) == 1) {
            m_pHooks->SetSharingUserControl(e.id, 0);
            m_pHooks->StopQkRemoteControl(e.id);
        }
    }
    for (int i = m_userList.GetCount() - 1; i >= 0; --i) {
        const tagXvRemoteApp e = m_userList[i];
        if (e.wiMenu != wiMenu)
            continue;
        const int ctrl = m_pHooks->GetSharingUserControl(e.id);
        if (ctrl < 0)
            break;
        if (ctrl) {
            m_pHooks->SetSharingUserControl(e.id, 0);
            m_pHooks->StopQkRemoteControl(e.id);
            m_pHooks->RequestRemoteControl();
        } else {
            m_pHooks->SetSharingUserControl(e.id, 1);
            m_pHooks->StopRemoteControl();
            m_pHooks->RequestQkRemoteControl(e.id);
        }
        break;
    }
    return 0;
}

int CAsSessionWindow::HandlePickupRemoteApp(GtkWidget* wiMenu)
{
    for (int i = m_appList.GetCount() - 1; i >= 0; --i)
        if (m_appList[i].wiMenu == wiMenu) {
            if (m_pHooks)
                m_pHooks->ShareRemoteApplication(m_appList[i].id);
            break;
        }
    return 0;
}

int CAsSessionWindow::HandlePickupRemoteProgram(GtkWidget* wiMenu)
{
    for (int i = m_progList.GetCount() - 1; i >= 0; --i)
        if (m_progList[i].wiMenu == wiMenu) {
            if (m_pHooks)
                m_pHooks->ShareRemoteProgram(m_progList[i].id);
            break;
        }
    return 0;
}

int CAsSessionWindow::HandleRequestRemoteAnnoControlWindow(GtkWidget* w)
{
    if (!m_pAsSession || !m_pHooks)
        return 0;
    if (m_pAsSession->GetMeetingType() == kXmSupportMeetingType) {
        HandleRequestAnnoRemoteControl(w);
        return 0;
    }
    if (m_pHooks->GetAnnoState()) {
        m_pHooks->StopAnnoRemoteControl();
        m_pAsSession->OnAnnoMode(0);
        UpdateAnnoRemoteControl(0);
        m_pHooks->ResetRemoteControl();
        if (m_pAsRcWindow)
            m_pAsRcWindow->SetRequestAnnoControlStatus(NOACTION);
        return 1;
    }
    if (!m_pAsRcWindow)
        return 0;
    m_pAsRcWindow->SetAnnotationStatus(1);
    m_pAsRcWindow->RequestRemoteAnnoControlWindow();
    return 1;
}

int CAsSessionWindow::HandleRequestAnnoRemoteControl(GtkWidget* w)
{
    XAS_ASSERT_SESSION();
    if (!m_pAsSession || !m_pHooks)
        return 0;
    XTorvaSessionTrace("HandleRequestAnnoRemoteControl=%p csr and customer=%p csr_only=%p", static_cast<void*>(w),
                       static_cast<void*>(m_wiQKAnnoItemCSRandCustomer), static_cast<void*>(m_wiQKAnnoItemCSROnly));
    auto send = [this](XmEventType type) {
        XmEvent evt{XmAppSharing, 0, XmConfMgr, 0, type, 1};
        m_pAsSession->SendModuleEvent(&evt);
    };
    if (w && w == m_wiQKAnnoItemCSRandCustomer) {
        m_bAllowCustomerToAnno = 1;
        m_bCSRorCustomer = 1;
        SetAllowCustomerCheck(true);
        send(XmeStartAnnotationCSRAndCustomer);
    } else if (w && w == m_wiQKAnnoItemCSROnly) {
        m_bAllowCustomerToAnno = 0;
        m_bCSRorCustomer = 1;
        SetAllowCustomerCheck(false);
        send(XmeStartAnnotationCSROnly);
    } else if (w && w == m_wiQKAllowCustomer) {
        m_bCSRorCustomer = 1;
        if (m_bAllowCustomerToAnno != 1) {
            m_bAllowCustomerToAnno = 1;
            SetAllowCustomerCheck(true);
            send(XmeAllowCustomerAnnotation);
        } else {
            m_bAllowCustomerToAnno = 0;
            SetAllowCustomerCheck(false);
            send(XmeDisallowCustomerAnnotation);
        }
        return 0;
    } else if (w && w == m_wiQKStopAnnotate) {
        m_bAllowCustomerToAnno = 0;
        m_bCSRorCustomer = 0;
    }
    if (m_pHooks->GetAnnoState()) {
        m_pHooks->StopAnnoRemoteControl();
        m_pAsSession->OnAnnoMode(0);
        UpdateAnnoRemoteControl(0);
        m_pHooks->ResetRemoteControl();
    } else {
        m_pHooks->RequestAnnoRemoteControl();
    }
    return 0;
}

int CAsSessionWindow::HandleAnnoSelectColor(GtkWidget* wid)
{
    XAS_ASSERT_SESSION();
    for (int i = 0; i < kAsAnnoColors; ++i) {
        if (!wid || m_wiAnnoColor[i] != wid)
            continue;
        XTorvaSessionTrace("seleced color index is %d", i);
        if (m_pHooks) {
            m_pHooks->OnAnnoSetColor(m_lColor[i]);
            m_pHooks->OnAnnoSetColorIndex(i);
        }
        m_iCurrentColorIndex = i;
        m_iCurrentColor = long(m_lColor[i]);
        break;
    }
    return 0;
}

int CAsSessionWindow::HandleReturnToMeetingWin()
{
    XAS_ASSERT_SESSION();
    return m_pHooks ? m_pHooks->ReturnToMeetingWin() : 0;
}

int CAsSessionWindow::HandleDestroy()
{
    XAS_ASSERT_SESSION();
    IXAsViewHooks* hooks = m_pHooks;
    Destroy();
    // The session goes, and this window with it.
    if (hooks)
        hooks->DestroySession();
    return 0;
}

void CAsSessionWindow::HandleColorModeToggled(GtkWidget* item, int depth)
{
    // GTK toggles the item going off as well as the one coming on.
    if (item && GTK_CHECK_MENU_ITEM(item)->active)
        ChangeColorDepth(depth);
}

void CAsSessionWindow::HandleViewModeChosen(int mode)
{
    static const char* const kNames[5] = {"", "OnMenuScreenFit", "OnMenuScreen", "OnMenuWindowFit", "OnMenuWindow"};
    if (mode < 1 || mode > 4)
        return;
    XTorvaSessionTrace("%s", kNames[mode]);
    if (mode == 2 || mode == 4) {
        zoomXFactor = 1.0f;
        zoomYFactor = 1.0f;
    }
    // GTK toggles the item going off as well as the one coming on.
    m_viewOn[mode] = !m_viewOn[mode];
    if (!m_viewOn[mode] || m_curView == mode)
        return;
    StopFitViewTimer();
    if (m_curView == 0)
        m_curView = GetShowFullView() ? 2 : 4;
    m_lastView = m_curView;
    m_curView = mode;
    if (m_curView == m_lastView)
        return;
    const bool fromFull = m_lastView == 1 || m_lastView == 2;
    const bool fromWindow = m_lastView == 3 || m_lastView == 4;
    int width = 0, height = 0;
    switch (mode) {
    case 4:
        if (fromFull)
            HandleShowView();
        if (m_lastView == 3)
            RestoreAsViewWindow();
        RepaintViewWindow();
        break;
    case 2:
        RestoreAsViewWindow();
        if (fromWindow)
            HandleShowView();
        RepaintViewWindow();
        break;
    case 3:
        if (fromFull)
            HandleShowView();
        RepaintViewWindow();
        CopyOutputVirtualWin();
        GetMainFrameSize(&width, &height);
        UpdateLocalView(width, height);
        StartFitViewTimer();
        break;
    case 1:
        RestoreAsViewWindow();
        CopyOutputVirtualWin();
        UpdateLocalView(m_desktopWidth, m_desktopHeight);
        if (fromWindow)
            HandleShowView();
        RepaintViewWindow();
        StartFitViewTimer();
        break;
    }
}

int CAsSessionWindow::EmptyList(CXvRemoteAppList& list, GtkWidget* submenu)
{
    if (!submenu)
        return 0;
    const int count = list.GetCount();
    for (int i = 0; i < count; ++i)
        if (list[i].wiMenu)
            gtk_widget_destroy(list[i].wiMenu);
    list.RemoveAll();
    return count;
}

void CAsSessionWindow::AddListItem(CXvRemoteAppList& list, GtkWidget* submenu, uint32_t id, const char* pName,
                                   bool active, GCallback toggled)
{
    if (!submenu)
        return;
    GtkWidget* item = XAsMenuAppend(submenu, gtk_check_menu_item_new_with_label(pName ? pName : ""));
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), active ? TRUE : FALSE);
    g_signal_connect(item, "toggled", toggled, this);
    list.Add(tagXvRemoteApp{item, id});
}

int CAsSessionWindow::UpdateRemoteApplicationList(uint32_t id, const char* pName, int)
{
    AddListItem(m_appList, m_wiMenuRemoteAppList, id, pName, true, G_CALLBACK(OnMenuPickupRemoteApp));
    return 0;
}

int CAsSessionWindow::UpdateRemoteProgramList(uint32_t id, const char* pName, int)
{
    AddListItem(m_progList, m_wiMenuRemoteProgList, id, pName, true, G_CALLBACK(OnMenuPickupRemoteProgram));
    return 0;
}

int CAsSessionWindow::UpdateRemoteUserList(uint32_t id, const char* pName, int bCtrl)
{
    AddListItem(m_userList, m_wiMenuRemoteUserList, id, pName, bCtrl != 0, G_CALLBACK(OnMenuPickupRemoteUser));
    return 0;
}

int CAsSessionWindow::HandlePromptSentRequestRemoteControlMsg()
{
    return ShowRCPrompt(&CAsRCWindow::PromptSentRequestRemoteControlMsg);
}

int CAsSessionWindow::HandleTakeOverRemoteControlWindow()
{
    return ShowRCPrompt(&CAsRCWindow::TakeOverRemoteControlWindow);
}

int CAsSessionWindow::HandleAgainRequestRemoteControlWindow()
{
    return ShowRCPrompt(&CAsRCWindow::AgainRequestRemoteControlWindow);
}

int CAsSessionWindow::HandleDeclineRequestRemoteControlWindow()
{
    return ShowRCPrompt(&CAsRCWindow::DeclineRequestRemoteControlWindow);
}

int CAsSessionWindow::HandleHostGrantRemoteControlWindow()
{
    if (!PromptsOn())
        return 0;
    m_pAsRcWindow->SetAnnotationStatus(0);
    m_pAsRcWindow->HostGrantRemoteControlWindow();
    return 1;
}

int CAsSessionWindow::HandleHostCancelRemoteControlWindow()
{
    if (!PromptsOn())
        return 0;
    m_pAsRcWindow->HideAllPopupWindow();
    m_pAsRcWindow->SetRequestRemoteControlStatus(NOACTION);
    return 1;
}

int CAsSessionWindow::SetRequestRemoteControlStatus(RemoteControl status)
{
    if (!PromptsOn())
        return 0;
    m_pAsRcWindow->SetRequestRemoteControlStatus(status);
    return 1;
}

RemoteControl CAsSessionWindow::GetCurrentRequestRemoteControlStatus() const
{
    return PromptsOn() ? m_pAsRcWindow->GetCurrentRequestRemoteControlStatus() : NOACTION;
}

int CAsSessionWindow::HandlePromptSentRequestRemoteAnnoControlMsg()
{
    return ShowRCPrompt(&CAsRCWindow::PromptSentRequestRemoteAnnoControlMsg);
}

int CAsSessionWindow::HandleDeclineRequestRemoteAnnoWindow()
{
    return ShowRCPrompt(&CAsRCWindow::DeclineRequestRemoteAnnoWindow);
}

int CAsSessionWindow::HandleConfirmDoAnnoMsg()
{
    if (!m_pAsSession || m_pAsSession->GetMeetingType() == kXmSupportMeetingType)
        return 0;
    XTorvaSessionTrace("HandleConfirmDoAnnoMsg %p", static_cast<void*>(m_pAsRcWindow.get()));
    if (!m_pAsRcWindow)
        return 0;
    m_pAsRcWindow->ConfirmDoAnnoMsg();
    return 1;
}

void CAsSessionWindow::HandleHideDoAnnoMsg()
{
    if (PromptsOn())
        m_pAsRcWindow->HideAllPopupWindow();
}

int CAsSessionWindow::SetRequestAnnoControlStatus(RemoteControl status)
{
    if (!PromptsOn())
        return 0;
    m_pAsRcWindow->SetRequestAnnoControlStatus(status);
    return 1;
}

RemoteControl CAsSessionWindow::GetCurrentRequestAnnoControlStatus() const
{
    return PromptsOn() ? m_pAsRcWindow->GetCurrentRequestAnnoControlStatus() : NOACTION;
}

int CAsSessionWindow::HandleLeftRemoteControlCallbackButton()
{
    if (!m_pAsSession || !m_pHooks || m_pAsSession->GetMeetingType() == kXmSupportMeetingType)
        return 0;
    SetRequestRemoteControlStatus(NOACTION);
    m_pHooks->StartTips();
    if (m_pHooks->GetRemoteControlStatus() == kOwnControlHeld)
        m_pHooks->StopRemoteControl();
    return 1;
}

int CAsSessionWindow::HandleRightRemoteControlCallbackButton()
{
    if (!m_pAsSession || !m_pHooks || m_pAsSession->GetMeetingType() == kXmSupportMeetingType)
        return 0;
    m_pHooks->StopTips();
    switch (GetCurrentRequestRemoteControlStatus()) {
    case NOACTION:
        if (m_pHooks->GetRemoteControlStatus() < kOwnControlHeld)
            m_pHooks->RequestRemoteControl();
        SetRequestRemoteControlStatus(REQUEST);
        break;
    case REQUEST: SetRequestRemoteControlStatus(TAKEOVER); break;
    case TAKEOVER:
        XTorvaSessionTrace("TakeOver remote control, send request input pdu");
        m_pHooks->RemoveRequestRemoteControl();
        m_pHooks->TakeOverInputControl();
        m_pHooks->StartTips();
        SetRequestRemoteControlStatus(NOACTION);
        break;
    }
    return 1;
}

int CAsSessionWindow::HandleLeftAnnoControlCallbackButton()
{
    if (!m_pAsSession || m_pAsSession->GetMeetingType() == kXmSupportMeetingType)
        return 0;
    SetRequestAnnoControlStatus(NOACTION);
    return 0;
}

int CAsSessionWindow::HandleRightAnnoControlCallbackButton()
{
    if (!m_pAsSession || !m_pHooks || m_pAsSession->GetMeetingType() == kXmSupportMeetingType)
        return 0;
    switch (GetCurrentRequestAnnoControlStatus()) {
    case NOACTION:
        m_pHooks->RequestAnnoRemoteControl();
        SetRequestAnnoControlStatus(REQUEST);
        break;
    case REQUEST: SetRequestAnnoControlStatus(TAKEOVER); break;
    case TAKEOVER:
        XTorvaSessionTrace("TakeOver anno remote control, send request input pdu");
        SetRequestAnnoControlStatus(NOACTION);
        break;
    }
    return 1;
}

}  // namespace appshare
