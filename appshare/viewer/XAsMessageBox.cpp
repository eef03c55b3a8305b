// The share button, the message box and the error box.
#include "appshare/viewer/XAsMessageBox.h"

#include "appshare/viewer/XAsPictures.h"
#include "appshare/viewer/XAsSessionWindow.h"
#include "appshare/viewer/XAsWidgets.h"

#include <gdk/gdkx.h>

namespace appshare {

namespace {

gboolean OnAsShareButtonClick(GtkWidget*, GdkEvent* pEvt, gpointer param)
{
    if (param)
        static_cast<XRelayButton*>(param)->HandlePopupSharingMenu(pEvt);
    return FALSE;
}

void OnMsgBoxOkButtonPressed(GtkWidget* w, gpointer client_data)
{
    if (client_data)
        static_cast<CXMessageBox*>(client_data)->OnOkButtonPressed(w, client_data);
}

void OnMsgBoxCancelButtonPressed(GtkWidget* w, gpointer client_data)
{
    if (client_data)
        static_cast<CXMessageBox*>(client_data)->OnCancelButtonPressed(w, client_data);
}

void OnMsgBoxDestroy(GtkWidget* w, gpointer client_data)
{
    if (client_data)
        static_cast<CXMessageBox*>(client_data)->OnDestroy(w, client_data);
}

}  // namespace

XRelayButton::~XRelayButton()
{
    XAsReleasePixmap(shareIcon, shareIconMask);
    if (m_topWin)
        gtk_widget_destroy(m_topWin);
    m_topWin = nullptr;
}

void XRelayButton::Create(GtkWidget* parent, GtkWidget*)
{
    wiParent = parent;
    if (m_topWin)
        return;
    m_topWin = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_widget_realize(m_topWin);
    GtkStyle* style = gtk_widget_get_style(m_topWin);
    shareIcon = gdk_pixmap_create_from_xpm_d(m_topWin->window, &shareIconMask, &style->bg[GTK_STATE_NORMAL],
                                             const_cast<gchar**>(sharing_xpm));
    GtkWidget* picture = gtk_pixmap_new(shareIcon, shareIconMask);
    gtk_widget_show(picture);
    m_shareButton = gtk_button_new();
    gtk_widget_show(m_shareButton);
    gtk_widget_set_size_request(m_shareButton, 74, 16);
    gtk_container_set_border_width(GTK_CONTAINER(m_shareButton), 0);
    gtk_container_add(GTK_CONTAINER(m_shareButton), picture);
    gtk_container_add(GTK_CONTAINER(m_topWin), m_shareButton);
    gtk_window_move(GTK_WINDOW(m_topWin), 40, gdk_screen_height() - 50);
    g_signal_connect(m_shareButton, "button_release_event", G_CALLBACK(OnAsShareButtonClick), this);
}

void XRelayButton::Show(gboolean bShow)
{
    if (!m_topWin)
        return;
    if (!bShow) {
        gtk_widget_hide(m_topWin);
        return;
    }
    gtk_widget_show(m_topWin);
    GtkWidget* top = wiParent ? gtk_widget_get_toplevel(wiParent) : nullptr;
    if (top && top->window && m_topWin->window)
        XSetTransientForHint(GDK_WINDOW_XDISPLAY(m_topWin->window), GDK_WINDOW_XID(m_topWin->window),
                             GDK_WINDOW_XID(top->window));
}

void XRelayButton::HandlePopupSharingMenu(GdkEvent* event)
{
    if (m_pSession)
        m_pSession->HandlePopupSharingMenu(event ? &event->button : nullptr);
}

gboolean XRelayButton::OnShareButtonPressed(GtkWidget* widget, GdkEvent* event)
{
    if (!event || event->type != GDK_BUTTON_PRESS || !GTK_IS_MENU(widget))
        return FALSE;
    gtk_menu_popup(GTK_MENU(widget), nullptr, nullptr, nullptr, nullptr, event->button.button, event->button.time);
    return TRUE;
}

CXMessageBox::~CXMessageBox()
{
    Destroy();
}

int CXMessageBox::Create(GtkWidget*, const char* lpMessage, unsigned char, int nBtnType)
{
    if (!lpMessage)
        return 1;
    GtkWidget* dialog = gtk_dialog_new();
    g_signal_connect(dialog, "destroy", G_CALLBACK(OnMsgBoxDestroy), this);
    gtk_window_set_title(GTK_WINDOW(dialog), "Message");
    gtk_container_set_border_width(GTK_CONTAINER(dialog), 5);
    GtkWidget* label = gtk_label_new(lpMessage);
    gtk_widget_show(label);
    gtk_misc_set_padding(GTK_MISC(label), 10, 10);
    gtk_box_pack_start(GTK_BOX(GTK_DIALOG(dialog)->vbox), label, TRUE, TRUE, 0);
    GtkWidget* ok = gtk_button_new_with_label("Ok");
    gtk_widget_show(ok);
    g_signal_connect(ok, "clicked", G_CALLBACK(OnMsgBoxOkButtonPressed), this);
    GTK_WIDGET_SET_FLAGS(ok, GTK_CAN_DEFAULT);
    gtk_widget_set_size_request(ok, 70, 35);
    gtk_box_pack_start(GTK_BOX(GTK_DIALOG(dialog)->action_area), ok, FALSE, FALSE, 0);
    GtkWidget* cancel = gtk_button_new_with_label("Cancel");
    gtk_widget_show(cancel);
    g_signal_connect(cancel, "clicked", G_CALLBACK(OnMsgBoxCancelButtonPressed), this);
    GTK_WIDGET_SET_FLAGS(cancel, GTK_CAN_DEFAULT);
    gtk_box_pack_start(GTK_BOX(GTK_DIALOG(dialog)->action_area), cancel, FALSE, FALSE, 0);
    gtk_widget_set_size_request(cancel, 70, 35);
    if (nBtnType == 1)
        gtk_widget_destroy(cancel);
    gtk_widget_show(dialog);
    m_wiDialog = dialog;
    return 0;
}

int CXMessageBox::Show()
{
    if (!m_wiDialog)
        return 1;
    gtk_widget_show_all(m_wiDialog);
    return 0;
}

void CXMessageBox::Destroy()
{
    if (!m_wiDialog)
        return;
    GtkWidget* dialog = m_wiDialog;
    m_wiDialog = nullptr;
    // Destroying it here is no news to the box (its destructor may be on
    // the way, its handlers gone).
    g_signal_handlers_disconnect_by_func(dialog, reinterpret_cast<gpointer>(OnMsgBoxDestroy), this);
    gtk_widget_destroy(dialog);
}

int CXErrorMsgBox::Create(GtkWidget* wiParent, const char* lpMessage)
{
    CXMessageBox::Create(wiParent, lpMessage, 1, 1);
    Show();
    return 0;
}

int CXErrorMsgBox::OnOkButtonPressed(GtkWidget*, gpointer)
{
    Destroy();
    return 0;
}

int CXErrorMsgBox::OnCancelButtonPressed(GtkWidget*, gpointer)
{
    return 0;
}

int CXErrorMsgBox::OnDestroy(GtkWidget*, gpointer)
{
    m_wiDialog = nullptr;
    return 0;
}

void SetWindowIcon(Display*, Window, GdkPixmap*, GdkPixmap*) {}

}  // namespace appshare
