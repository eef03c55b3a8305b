// The message box base and the error box the host window shows its error
// texts in.
#pragma once

#include <gtk/gtk.h>
#include <X11/Xlib.h>

namespace appshare {

// A dialog with a text and "Ok" (and "Cancel" unless it has one button);
// the box outlives its dialogs and makes a new one on the next Create.
class CXMessageBox {
public:
    CXMessageBox() = default;
    CXMessageBox(const CXMessageBox&) = delete;
    CXMessageBox& operator=(const CXMessageBox&) = delete;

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
    // Not virtual: the three slots alone fill the table. A box is never
    // deleted as a CXMessageBox.
    ~CXMessageBox();

    GtkWidget* m_wiDialog = nullptr;
};

class CXErrorMsgBox final : public CXMessageBox {
public:
    int Create(GtkWidget* wiParent, const char* lpMessage);
    int OnOkButtonPressed(GtkWidget* w, gpointer data) override;
    int OnCancelButtonPressed(GtkWidget* w, gpointer data) override;
    int OnDestroy(GtkWidget* w, gpointer data) override;
};

// Window icons are left to the window manager.
void SetWindowIcon(Display* dsp, Window win, GdkPixmap* icon, GdkPixmap* mask);

}  // namespace appshare
