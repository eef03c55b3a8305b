// The floating share button that pops up a viewer window's sharing menu.
#pragma once

#include <gtk/gtk.h>

namespace appshare {

class CAsSessionWindow;

class XRelayButton {
public:
    explicit XRelayButton(CAsSessionWindow* window) : m_pSession(window) {}
    XRelayButton(const XRelayButton&) = delete;
    XRelayButton& operator=(const XRelayButton&) = delete;
    ~XRelayButton();

    // Builds the button's pop-up window once (a second call only takes the
    // parent); `menu` is not used.
    void Create(GtkWidget* parent, GtkWidget* menu);
    // Shown transient for the parent's X window, or hidden.
    void Show(gboolean bShow);
    GtkWidget* GetTopWin() const { return m_topWin; }
    GtkWidget* GetButton() const { return m_shareButton; }
    void HandlePopupSharingMenu(GdkEvent* event);
    // Pops the menu `widget` up at a button press; FALSE for other events
    // and for none.
    static gboolean OnShareButtonPressed(GtkWidget* widget, GdkEvent* event);

private:
    GtkWidget* wiParent = nullptr;
    GtkWidget* m_shareButton = nullptr;
    GtkWidget* m_topWin = nullptr;
    CAsSessionWindow* m_pSession;
    GdkPixmap* shareIcon = nullptr;
    GdkBitmap* shareIconMask = nullptr;
};

}  // namespace appshare
