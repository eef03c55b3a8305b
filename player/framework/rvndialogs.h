// The player's about dialog (name, versions, rights notice and three links)
// and the dialog that asks for a proxy's user name and password.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>

class CRVNMainFrame;

// The main frame the about dialog's links open their pages through.
extern CRVNMainFrame* g_pUIMgr;

class RVNAboutDialog {
public:
    // Builds and shows the dialog; it lives on until its OK button, also
    // when this object is destroyed first.
    RVNAboutDialog(GtkWidget* parent, void* pUIMgr);
    ~RVNAboutDialog();
    RVNAboutDialog(const RVNAboutDialog&) = delete;
    RVNAboutDialog& operator=(const RVNAboutDialog&) = delete;

    GtkWidget* GetWindow() const { return m_window; }

private:
    GdkPixmap* icon_gdk_pixmap = nullptr;
    GdkBitmap* icon_mask = nullptr;
    GtkWidget* m_window = nullptr;
};

class RVNLoginDialog {
public:
    // lpContent: the firewall text and the realm text, split at the first
    // newline; without one, the whole text is both.
    RVNLoginDialog(GtkWidget* parent, const char* lpContent);
    ~RVNLoginDialog();
    RVNLoginDialog(const RVNLoginDialog&) = delete;
    RVNLoginDialog& operator=(const RVNLoginDialog&) = delete;

    // Runs the dialog to its end: 1 confirmed (login_name is " " for an
    // empty user name), 0 cancelled or closed by the window manager (both
    // texts null; an answer held before is left to whoever took it). Once
    // ended, the result at once.
    int GetDialogResult();
    // Ends a dialog that is running as Cancel: the prompt is no longer wanted.
    void Close();

    GtkWidget* window = nullptr;
    GtkWidget* vbox = nullptr;
    GtkWidget* lblInfo = nullptr;
    GtkWidget* table = nullptr;
    GtkWidget* lblFirewall1 = nullptr;
    GtkWidget* lblRealm1 = nullptr;
    GtkWidget* lblUserName = nullptr;
    GtkWidget* lblPassword = nullptr;
    GtkWidget* lblRealm = nullptr;
    GtkWidget* lblFirewall = nullptr;
    GtkWidget* txtUserName = nullptr;
    GtkWidget* txtPassword = nullptr;
    GtkWidget* hbuttonbox = nullptr;
    GtkWidget* btnOK = nullptr;
    GtkWidget* btnCancel = nullptr;
    char* login_name = nullptr;
    char* login_pass = nullptr;
    int32_t result = 0;

private:
    static void OnOK(GtkWidget*, gpointer data);
    static void OnCancel(GtkWidget*, gpointer data);
    static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data);
    void Finish(int32_t value);
    // The dialog's own nested loop: ending it does not end a loop that a
    // prompt opened inside this one runs, nor does theirs end this one.
    GMainLoop* m_pLoop = nullptr;
};
