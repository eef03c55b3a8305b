// The floating share button.
#include "appshare/viewer/XAsShareButton.h"

#include "appshare/common/XAsPictures.h"
#include "appshare/common/XAsWidgets.h"
#include "appshare/viewer/XAsSessionWindow.h"

#include <gdk/gdkx.h>

namespace appshare {

namespace {

gboolean OnAsShareButtonClick(GtkWidget*, GdkEvent* pEvt, gpointer param)
{
    if (param)
        static_cast<XRelayButton*>(param)->HandlePopupSharingMenu(pEvt);
    return FALSE;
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
    // Without its event a press cannot be told nor placed.
    if (!event || event->type != GDK_BUTTON_PRESS)
        return FALSE;
    gtk_menu_popup(GTK_MENU(widget), nullptr, nullptr, nullptr, nullptr, event->button.button, event->button.time);
    return TRUE;
}

}  // namespace appshare
