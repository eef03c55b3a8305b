// The floating share button that pops up a viewer window's sharing menu,
// the message box base and the error box the host window shows its error
// texts in.
#pragma once

#include <gtk/gtk.h>
#include <X11/Xlib.h>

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
    // Pops the menu `widget` up at a button press; FALSE for other events.
    static gboolean OnShareButtonPressed(GtkWidget* widget, GdkEvent* event);

private:
    GtkWidget* wiParent = nullptr;
    GtkWidget* m_shareButton = nullptr;
    GtkWidget* m_topWin = nullptr;
    CAsSessionWindow* m_pSession;
    GdkPixmap* shareIcon = nullptr;
    GdkBitmap* shareIconMask = nullptr;
};

// A dialog with a text and "Ok" (and "Cancel" unless it has one button);
// the box outlives its dialogs and makes a new one on the next Create.
class CXMessageBox {
public:
    CXMessageBox() = default;
    CXMessageBox(const CXMessageBox&) = delete;
    CXMessageBox& operator=(const CXMessageBox&) = delete;
    virtual ~CXMessageBox();

    virtual int OnCancelButtonPressed(GtkWidget* w, gpointer data) = 0;
    virtual int OnOkButtonPressed(GtkWidget* w, gpointer data) = 0;
    virtual int OnDestroy(GtkWidget* w, gpointer data) = 0;

    // 1 without a text, else 0 with the dialog shown; nBtnType 1 keeps
    // "Ok" alone.
    int Create(GtkWidget* wiParent, const char* lpMessage, unsigned char dialogType, int nBtnType);
    // 1 without a dialog.
    int Show();
    void Destroy();
    GtkWidget* GetDialogWidget() const { return m_wiDialog; }

protected:
    GtkWidget* m_wiDialog = nullptr;
};

class CXErrorMsgBox : public CXMessageBox {
public:
    int Create(GtkWidget* wiParent, const char* lpMessage);
    int OnOkButtonPressed(GtkWidget* w, gpointer data) override;
    int OnCancelButtonPressed(GtkWidget* w, gpointer data) override;
    int OnDestroy(GtkWidget* w, gpointer data) override;
};

// Window icons are left to the window manager.
void SetWindowIcon(Display* dsp, Window win, GdkPixmap* icon, GdkPixmap* mask);

}  // namespace appshare
