// The GTK window of one sharing view session: a scrolled view area on a
// teal background that the session draws into, with a message bar below it
// for live sessions, the window-level operations the session calls, and
// the prompt window of the remote-control and annotation exchanges.
#pragma once

#include "appshare/host/XAsRCWindow.h"
#include "appshare/viewer/XAsSession.h"

#include <gtk/gtk.h>
#include <X11/Xlib.h>

#include <memory>

namespace appshare {

// What the window reaches of its view session beyond the session's
// properties: the view area's events and the viewer's output that the
// fitted views scale.
class IXAsViewHooks {
public:
    virtual void HandleAsViewEvent(GtkWidget* wiAsView, GdkEvent* pEvt) = 0;
    // Copies the scaled output into the view.
    virtual void ResizeFitAsView() = 0;

    // Remote-control and annotation prompt buttons.
    virtual int HandleLeftRemoteControlCallbackButton() { return 0; }
    virtual int HandleRightRemoteControlCallbackButton() { return 0; }
    virtual int HandleLeftAnnoControlCallbackButton() { return 0; }
    virtual int HandleRightAnnoControlCallbackButton() { return 0; }

protected:
    ~IXAsViewHooks() = default;
};

// Scale from shared-content pixels to view pixels in the fitted views,
// shared by every window and by the session's pointer mapping.
extern float zoomXFactor;
extern float zoomYFactor;

class CAsSessionWindow : public IAsRCWindowOwner {
public:
    // A null session is reported and kept; null hooks leave events and
    // prompt buttons without effect.
    explicit CAsSessionWindow(CXAsSession* pSession, IXAsViewHooks* pHooks = nullptr);
    CAsSessionWindow(const CAsSessionWindow&) = delete;
    CAsSessionWindow& operator=(const CAsSessionWindow&) = delete;
    virtual ~CAsSessionWindow();

    // Builds the widget tree in the vertical box `wiParent` and the prompt
    // window.
    int Create(void* wiParent);
    // Realises the view area and keeps its X window.
    int Show();
    int Hide() { return 0; }
    // Tears the window down; a second call finds nothing to do.
    int Destroy();

    Window GetAsViewWindow() const { return m_wAsView; }
    Colormap GetColormap() const { return m_Colormap; }
    void SetColormap(Colormap c) { m_Colormap = c; }
    GtkWidget* GetAsViewWidget() const { return m_wiAsView; }
    GtkWidget* GetMainFrame() const { return m_wiMainFrame; }
    GtkWidget* GetInfobar() const { return m_wiInfobar; }
    GtkWidget* GetMsgBar() const { return m_wiMsgBar; }
    Display* GetDisplay() const { return m_dpy; }
    int GetScreen() const { return m_screen; }
    int GetDepth() const { return m_depth; }
    int GetDesktopWidth() const { return m_desktopWidth; }
    int GetDesktopHeight() const { return m_desktopHeight; }
    int GetCurrentColorIndex() const { return m_iCurrentColorIndex; }
    long GetCurrentColor() const { return m_iCurrentColor; }
    void EnableRemoteControl(int b) { m_bRemoteControl = b; }
    void EnableAnnotationControl(int b) { m_bAnnotationControl = b; }
    int GetClipWidth() const { return m_clipWidth; }
    int GetClipHeight() const { return m_clipHeight; }
    void SetQkHostMode(int b) { m_bQkHostMode = b; }
    int GetQkHostMode() const { return m_bQkHostMode; }
    void SetQkCustomerMode(int b) { m_bQkCustomerMode = b; }
    int GetQkCustomerMode() const { return m_bQkCustomerMode; }
    void EnableFileTransfer(int b) { m_bFileTransfer = b; }
    int GetFileTransfer() const { return m_bFileTransfer; }
    // Whether the annotation menu offers the support side alone.
    void AllowAnnotationCSRMenu(int b) { m_bAllowMenuCSROnly = b; }
    int GetAllowAnnotationCSRMenu() const { return m_bAllowMenuCSROnly; }
    int GetCurrentViewFlag() const { return m_curView; }
    void SetCurrentViewFlag(int v) { m_curView = v; }
    int GetLastViewFlag() const { return m_lastView; }
    void SetLastViewFlag(int v) { m_lastView = v; }
    int GetShowFullView() const { return m_bShowFullView; }
    unsigned long GetBgColor() const { return m_bgColor; }
    // Stores the annotation mode; the annotation request starts over.
    void SetAnnoMode(int b);
    // The X window of the shell.
    Window GetFrameWindow() const;
    CAsRCWindow* GetRCWindow() const { return m_pAsRcWindow.get(); }

    // The presenter's desktop size changed: the view area takes it.
    int UpdateAsViewWindowSize(int width, int height);
    void RefreshViewScreen();
    void RepaintViewWindow();
    // Back to the unscaled view of the local desktop size.
    void RestoreAsViewWindow();
    // Scrolls so that the presenter's pointer (shared coordinates) is seen.
    void HandleHostPointerMove(int x, int y);
    void HandleAsWindowResizeEvent();
    int HandleAsViewEvent(GtkWidget* wiAsView, GdkEvent* pEvt);

    // 0 iconifies the shell, 1 shows it; other values do nothing.
    void PositionWindow(int x, int y, int nPos);
    void ChangeViewWindowTitle(const char* title);
    void HandleRestoreView();
    void OnShowFullScreen(int status);
    // The full-screen view: this window has none.
    void HandleShowView() {}
    // Shows the text in the message bar (not for recorded playback, nor in
    // meeting types 5 and 2).
    int PromptMessage(const char* lpMessage);
    // The title of the session type.
    const char* GetWindowTitle() const;

    // Prompt buttons, handed to the view session.
    int HandleLeftRemoteControlCallbackButton() override;
    int HandleRightRemoteControlCallbackButton() override;
    int HandleLeftAnnoControlCallbackButton() override;
    int HandleRightAnnoControlCallbackButton() override;

private:
    void CreateInfobar();
    static gboolean OnAsViewEvent(GtkWidget* widget, GdkEvent* event, gpointer data);

    CXAsSession* m_pSession;
    IXAsViewHooks* m_pHooks;
    Display* m_dpy = nullptr;
    int m_screen = 0;
    int m_depth = 0;
    int m_desktopWidth = 0;
    int m_desktopHeight = 0;
    Colormap m_Colormap = 0;
    std::unique_ptr<CAsRCWindow> m_pAsRcWindow;
    GtkWidget* m_wiParent = nullptr;
    GtkWidget* m_wiMainFrameShell = nullptr;
    GtkWidget* m_wiMainFrame = nullptr;
    GtkWidget* m_wiAsView = nullptr;
    Window m_wAsView = 0;
    GtkWidget* m_wiInfobar = nullptr;
    GtkWidget* m_wiMsgBar = nullptr;
    GtkWidget* m_wiMainFrameVbox = nullptr;
    unsigned long m_bgColor = 0;
    int m_bRemoteControl = 1;
    int m_bAnnotationControl = 1;
    int m_iCurrentColorIndex = -1;
    long m_iCurrentColor = -1;
    int m_bAnnoMode = 0;
    int m_bShowFullView = 0;
    int m_clipWidth = 0;
    int m_clipHeight = 0;
    int m_bQkHostMode = 0;
    int m_bQkCustomerMode = 0;
    int m_bFileTransfer = 0;
    int m_bAllowMenuCSROnly = 0;
    int m_curView = 0;
    int m_lastView = 0;
};

}  // namespace appshare
