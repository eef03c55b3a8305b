// The GTK window of one sharing view session: a scrolled view area on a
// teal background that the session draws into, with a message bar below it
// for live sessions, the window-level operations the session calls, and
// the prompt window of the remote-control and annotation exchanges.
#pragma once

#include "appshare/common/XAsRCWindow.h"
#include "appshare/common/XAsSession.h"
#include "appshare/common/XAsWidgets.h"
#include "docshare/gdi/x11/XTimerBase.h"
#include "docshare/gdi/x11/XvPalette.h"

#include <gtk/gtk.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <memory>

namespace appshare {

struct tagXvAsce;
class CXViewSession;

// What the window reaches of its view session beyond the session's
// properties: the view area's events, the viewer's output that the fitted
// views scale, and what the sharing menu and the prompts ask of it.
class IXAsViewHooks {
public:
    // 1 for a null event, else the handler's result (0 when none ran).
    virtual int HandleAsViewEvent(GdkEvent* pEvt) = 0;
    // The viewer state whose output the fitted views scale; null before
    // the session is connected.
    virtual tagXvAsce* GetXAsce() = 0;
    // Copies the scaled output into the view.
    virtual void ResizeFitAsView() = 0;

    // The viewer's own remote control: 0 none, 1 asked for, 2 held.
    virtual int GetRemoteControlStatus() = 0;
    virtual int RequestRemoteControl() = 0;
    virtual int StopRemoteControl() = 0;
    // Control of another user's desktop (the support edition's host).
    virtual int RequestQkRemoteControl(uint32_t userId) = 0;
    virtual int StopQkRemoteControl(uint32_t userId) = 0;
    virtual int GetQkRemoteControl() = 0;
    // Stops the control tip's timer and hides the tip.
    virtual void RemoveRequestRemoteControl() = 0;
    virtual void ResetRemoteControl() = 0;
    // Asks the presenter for input control (with a drawing state) and marks
    // control as taken.
    virtual void TakeOverInputControl() = 0;
    virtual void StartTips() = 0;
    virtual void StopTips() = 0;

    // The sharing users: the window's user list refilled; their count; a
    // user's remote-control flag (-1 for an unknown id) and setting it.
    virtual int UpdateRemoteUserList() = 0;
    virtual int GetSharingUserCount() = 0;
    virtual int GetSharingUserControl(uint32_t id) = 0;
    virtual void SetSharingUserControl(uint32_t id, int bCtrl) = 0;
    virtual int ShareRemoteApplication(uint32_t id) = 0;
    virtual int ShareRemoteProgram(uint32_t id) = 0;

    // Annotation.
    virtual int GetAnnoState() = 0;
    virtual int RequestAnnoRemoteControl() = 0;
    virtual int StopAnnoRemoteControl() = 0;
    virtual void OnAnnoSetColor(unsigned long pixel) = 0;
    virtual void OnAnnoSetColorIndex(int index) = 0;
    virtual void GetColorIndexFromConf(int* index) = 0;
    virtual int GetSupportAnnotation() = 0;

    virtual void ChangeColorDepth(int depth) = 0;
    virtual int ReturnToMeetingWin() = 0;
    // Ends the session, which deletes the window.
    virtual int DestroySession() = 0;

protected:
    ~IXAsViewHooks() = default;
};

class XRelayButton;

// One menu item of a remote application, program or user, with its id.
struct tagXvRemoteApp {
    GtkWidget* wiMenu;
    uint32_t id;
};
typedef CXhArray<tagXvRemoteApp, 32> CXvRemoteAppList;

// Scale from shared-content pixels to view pixels in the fitted views,
// shared by every window and by the session's pointer mapping.
extern float zoomXFactor;
extern float zoomYFactor;

// The view session's window. Its members live by concern in:
// XAsSessionWindow.cpp (the window, its view area, message bar, sizes and
// titles), XAsSessionMenu.cpp (the sharing menu, its colours and lists, and
// the prompts of the request flows) and XAsFitView.cpp (the fitted views).
class CAsSessionWindow : public IAsRCWindowOwner {
public:
    // The window of a view session, which answers its hooks too. A null
    // session is reported and kept. Defined with the session
    // (XViewSession.cpp), which alone sees its own class.
    explicit CAsSessionWindow(CXViewSession* pSession);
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
    // The palette of 8-bit displays, which the session fills.
    tagXvPalette* Get256ColorPalette() { return &m_256ColorPalette; }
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
    // The support edition only: shows or hides "File Transfer".
    void EnableFileTransfer(int bEnable);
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
    // Back to the unscaled view of the local desktop size (no scaled size).
    void RestoreAsViewWindow();

    // The fitted views (view modes 1 and 3): the copy of the output that is
    // scaled, the scaled output made for a new target size (the zoom
    // factors with it), its refresh from the copy (1 when it drew), the
    // target size of the mode, and the 800 ms timer that follows the output
    // and the shell's size.
    void CopyOutputVirtualWin();
    void UpdateLocalView(int width, int height);
    int UpdateLocalRegionView();
    void GetMainFrameSize(int* width, int* height);
    void StartFitViewTimer();
    void StopFitViewTimer();
    static gboolean FitViewProc(gpointer client_data);
    bool HasFitViewTimer() const { return m_FitViewtimer != 0; }
    bool IsFitView() const { return m_curView == 1 || m_curView == 3; }
    // Activates the view radio item of the current view mode.
    void HandleViewMode();
    // The view radio item of a mode (null outside 1 to 4 or without it).
    GtkWidget* GetViewModeItem(int mode) const;
    // The colour-mode radio item of depth 8 or 16 (null for another depth
    // or without the menu).
    GtkWidget* GetColorModeItem(int depth) const
    {
        return depth == 8 ? m_wi256ColorMode : depth == 16 ? m_wiHighColorMode : nullptr;
    }
    GtkWidget* GetColorModeMenuItem() const { return m_wiColorMode; }
    // A colour-mode item toggled: the presenter is asked for its depth when
    // the item is now on.
    void HandleColorModeToggled(GtkWidget* item, int depth);
    // Scrolls so that the presenter's pointer (shared coordinates) is seen.
    void HandleHostPointerMove(int x, int y);
    // Records the shell's size (the clip width and height).
    void HandleAsWindowResizeEvent();
    // Handlers of the shell's resize and destroy signals (GTK's
    // "check-resize" and "destroy" take this form), the window as their
    // data; this window connects neither. The resize records the shell's
    // size; the destroy traces that the user closed the window through the
    // window manager and tears the session down (HandleDestroy). Null data:
    // nothing.
    static void OnAsWindowResizeEvent(GtkWidget* widget, gpointer data);
    static void OnDestroyMainFrameShell(GtkWidget* widget, gpointer data);
    int HandleAsViewEvent(GtkWidget* wiAsView, GdkEvent* pEvt);

    // 0 iconifies the shell, 1 shows it; other values do nothing.
    void PositionWindow(int x, int y, int nPos);
    void ChangeViewWindowTitle(const char* title);
    void HandleRestoreView();
    void OnShowFullScreen(int status);
    // The full-screen view: this window has none.
    void HandleShowView() {}
    // "File Transfer" (support meetings): to the session's conference
    // manager.
    void HandleFileTransfer();
    // Shows the text in the message bar (not for recorded playback, nor in
    // meeting types 5 and 2).
    int PromptMessage(const char* lpMessage);
    // The title of the session type.
    const char* GetWindowTitle() const;
    // Widget colours and resources: this window has none of its own.
    int SetWidgetColor(GtkWidget*) { return 0; }
    unsigned long RealizePixel(unsigned long pixel) { return pixel; }
    void InitWidgetColorSet(GtkWidget*) {}
    void LoadResources() {}

    // The sharing menu: a "Sharing" button and its pop-up, or the one-item
    // menu bar of remote-access sessions.
    int CreateMenu(GtkWidget* wiParent);
    int CreateRAAttendeeMenu(GtkWidget* wiParent);
    void CreateColorListItems();
    void DestroyColorListItems();
    // The pixel of annotation colour `lColor`, also set as the style's
    // background (0 without a shell, black when it cannot be allocated).
    unsigned long GetRgbColor(int lColor, GtkStyle* style);
    // Labels, visibility and sensitivity of the items before a pop-up.
    int HandleMenuBtnControl();
    void HandlePopupSharingMenu(GdkEventButton* bEvt);
    void DisableShareMenu();
    void EnableShareMenu();
    void UpdateAppQuitMenu();
    void UpdateAnnoRemoteControl(int status);
    const char* GetQuitMenuString() const;
    const char* GetReturnToMenuString() const;
    void ChangeColorDepth(int depth);
    void ChangeColorModeMenu(int) {}

    // Menu actions.
    int HandleRequestRemoteControlWindow();
    int HandleRequestRemoteControl();
    int HandleMenuUsers();
    int HandlePickupRemoteUser(GtkWidget* wiMenu);
    int HandlePickupRemoteApp(GtkWidget* wiMenu);
    int HandlePickupRemoteProgram(GtkWidget* wiMenu);
    int HandleRequestRemoteAnnoControlWindow(GtkWidget* w);
    int HandleRequestAnnoRemoteControl(GtkWidget* w);
    int HandleAnnoSelectColor(GtkWidget* wid);
    int HandleReturnToMeetingWin();
    int HandleDestroy();
    // A view mode chosen (1 screen fit, 2 screen, 3 window fit, 4 window).
    void HandleViewModeChosen(int mode);

    // The menu lists, rebuilt by the session: Begin empties one (the former
    // count), Update adds an entry, End does nothing.
    int BeginUpdateRemoteApplicationList() { return EmptyList(m_appList, m_wiMenuRemoteAppList); }
    int BeginUpdateRemoteProgramList() { return EmptyList(m_progList, m_wiMenuRemoteProgList); }
    int BeginUpdateRemoteUserList() { return EmptyList(m_userList, m_wiMenuRemoteUserList); }
    int UpdateRemoteApplicationList(uint32_t id, const char* pName, int bShared);
    int UpdateRemoteProgramList(uint32_t id, const char* pName, int bShared);
    int UpdateRemoteUserList(uint32_t id, const char* pName, int bCtrl);
    int EndUpdateRemoteApplicationList() { return 0; }
    int EndUpdateRemoteProgramList() { return 0; }
    int EndUpdateRemoteUserList() { return 0; }
    int RemoveAppListMenu() { return 0; }
    int RemoveProgListMenu() { return 0; }
    const CXvRemoteAppList& GetUserList() const { return m_userList; }

    // Prompts of the remote-control and annotation exchanges (not in the
    // support edition; 1 when shown).
    int HandlePromptSentRequestRemoteControlMsg();
    int HandleTakeOverRemoteControlWindow();
    int HandleAgainRequestRemoteControlWindow();
    int HandleDeclineRequestRemoteControlWindow();
    int HandleHostGrantRemoteControlWindow();
    int HandleHostCancelRemoteControlWindow();
    int SetRequestRemoteControlStatus(RemoteControl status);
    RemoteControl GetCurrentRequestRemoteControlStatus() const;
    int HandlePromptSentRequestRemoteAnnoControlMsg();
    int HandleDeclineRequestRemoteAnnoWindow();
    int HandleConfirmDoAnnoMsg();
    void HandleHideDoAnnoMsg();
    int SetRequestAnnoControlStatus(RemoteControl status);
    RemoteControl GetCurrentRequestAnnoControlStatus() const;

    // Prompt buttons.
    int HandleLeftRemoteControlCallbackButton() override;
    int HandleRightRemoteControlCallbackButton() override;
    int HandleLeftAnnoControlCallbackButton() override;
    int HandleRightAnnoControlCallbackButton() override;

    // Menu widgets (null when this session's menu has none).
    GtkWidget* GetMenuControl() const { return m_wiMenuControl; }
    GtkWidget* GetMenuButton() const { return m_wiMenuBtnControl; }
    GtkWidget* GetRequestControlItem() const { return m_wiMenuReqRctrl; }
    GtkWidget* GetAnnotationItem() const { return m_wiMenuAnnoReqRctrl; }
    GtkWidget* GetAnnotationColorItem() const { return m_wiMenuAnnoColor; }
    GtkWidget* GetRemoteUsersItem() const { return m_wiMenuRemoteUsers; }
    GtkWidget* GetReturnItem() const { return m_wiMenuReturn; }
    GtkWidget* GetQuitItem() const { return m_wiMenuQuit; }
    GtkWidget* GetFileTransferItem() const { return m_wiMenuFileTransfer; }
    GtkWidget* GetColorItem(int i) const { return i >= 0 && i < kAsAnnoColors ? m_wiAnnoColor[i] : nullptr; }
    unsigned long GetColorPixel(int i) const { return i >= 0 && i < kAsAnnoColors ? m_lColor[i] : 0; }
    GtkWidget* GetSupportAnnoItem(int i) const;

private:
    void CreateInfobar();
    static gboolean OnAsViewEvent(GtkWidget* widget, GdkEvent* event, gpointer data);
    int EmptyList(CXvRemoteAppList& list, GtkWidget* submenu);
    // A check item of a menu list; its "toggled" connected after it is set.
    void AddListItem(CXvRemoteAppList& list, GtkWidget* submenu, uint32_t id, const char* pName, bool active,
                     GCallback toggled);
    // Sets the support edition's check item without its handler running.
    void SetAllowCustomerCheck(bool active);
    bool PromptsOn() const;
    // Shows one of the prompt window's prompts when prompts are on; 1 when
    // shown.
    int ShowRCPrompt(void (CAsRCWindow::*prompt)());
    tagXvAsce* Viewer() const { return m_pHooks ? m_pHooks->GetXAsce() : nullptr; }
    // The copy of the whole output scaled to width x height, at the
    // viewer's depth; null when a conversion or X fails.
    XImage* ScaleOutput(tagXvAsce* pXAsce, XImage* image, int width, int height);

    // The owning view session (null for a window made with hooks of its
    // own), and its properties as the window reads them.
    CXViewSession* m_pSession = nullptr;
    CXAsSession* m_pAsSession;
    IXAsViewHooks* m_pHooks;
    Display* m_dpy = nullptr;
    int m_screen = 0;
    int m_depth = 0;
    int m_desktopWidth = 0;
    int m_desktopHeight = 0;
    Colormap m_Colormap = 0;
    tagXvPalette m_256ColorPalette = {};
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
    int m_bAllowMenuCSROnly = 1;
    int m_curView = 0;
    int m_lastView = 0;

    // The sharing menu.
    GtkWidget* m_wiMenuBar = nullptr;
    GtkWidget* m_wiMenuBtnControl = nullptr;
    GtkWidget* m_wiMenuControl = nullptr;
    GtkWidget* m_wiMenuRemoteUsers = nullptr;
    GtkWidget* m_wiMenuRemoteUserList = nullptr;
    GtkWidget* m_wiMenuRemoteAppList = nullptr;
    GtkWidget* m_wiMenuRemoteProgList = nullptr;
    GtkWidget* m_wiMenuReqRctrl = nullptr;
    GtkWidget* m_wiMenuReqRctrl_label = nullptr;
    GtkWidget* m_wiMenuAnnoReqRctrl = nullptr;
    GtkWidget* m_wiMenuAnnoColor = nullptr;
    GtkWidget* m_wiMenuAnnoColorList = nullptr;
    GtkWidget* m_wiMenuFileTransfer = nullptr;
    GtkWidget* m_wiMenuFileTransferSeparator = nullptr;
    GtkWidget* m_wiMenuShowView = nullptr;
    GtkWidget* m_wiView = nullptr;
    GtkWidget* m_wiViewList = nullptr;
    GtkWidget* m_wiColorMode = nullptr;
    GtkWidget* m_wiColorModeList = nullptr;
    GtkWidget* m_wi256ColorMode = nullptr;
    GtkWidget* m_wiHighColorMode = nullptr;
    GtkWidget* m_wiScreenFit = nullptr;
    GtkWidget* m_wiScreen = nullptr;
    GtkWidget* m_wiWindowFit = nullptr;
    GtkWidget* m_wiWindow = nullptr;
    GtkWidget* m_wiMenuReturn = nullptr;
    GtkWidget* m_wiMenuQuit = nullptr;
    GtkWidget* m_wiQKAnnoList = nullptr;
    GtkWidget* m_wiQKAllowCustomer = nullptr;
    GtkWidget* m_wiQKStopAnnotate = nullptr;
    GtkWidget* m_wiQKAnnoItemCSRandCustomer = nullptr;
    GtkWidget* m_wiQKAnnoItemCSROnly = nullptr;
    GtkWidget* m_wiAnnoColor[kAsAnnoColors] = {};
    unsigned long m_lColor[kAsAnnoColors] = {};
    int m_bAllowCustomerToAnno = 0;
    int m_bCSRorCustomer = 0;
    // The support submenu hangs off the annotation item (once, in host mode).
    bool m_bQkAnnoMenuAttached = false;
    // Mirrors of the view radio items (GTK toggles the one going off too).
    bool m_viewOn[5] = {};
    // The fit-view timeout (0 when none) and the copy of the output it
    // scales as this window made it (its pixmap and size).
    guint m_FitViewtimer = 0;
    Pixmap m_copyPixmap = 0;
    int m_copyWidth = 0;
    int m_copyHeight = 0;
    CXvRemoteAppList m_appList;
    CXvRemoteAppList m_progList;
    CXvRemoteAppList m_userList;
    std::unique_ptr<XRelayButton> m_wiShareButton;
};

}  // namespace appshare
