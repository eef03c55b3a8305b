// The presenter's window of a live sharing session: an application picker,
// a desktop-sharing notice or a sharing frame with a message bar by session
// type; the "Sharing" control menu (remote-control grants, automatic
// acceptance, annotation with its grants and colours, file transfer, pause,
// full view, return and quit); the floating annotation bar; and the answers
// to the attendees' requests through the prompt window.
#pragma once

#include "appshare/common/XAsMessageBox.h"
#include "appshare/common/XAsRCWindow.h"
#include "appshare/common/XAsSession.h"
#include "appshare/common/XAsWidgets.h"
#include "appshare/host/XhAppList.h"
#include "appshare/host/XhSessionWindow.h"
#include "appshare/host/XhUser.h"
#include "docshare/gdi/x11/XTimerBase.h"

#include <gtk/gtk.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <string>

namespace appshare {

class XASListView;

// What the presenter's window asks of its host session.
class IXhHostSessionUI {
public:
    virtual int GetSessionType() = 0;
    virtual int GetMeetingType() = 0;
    virtual int GetSupportAnnotation() = 0;
    // The engine's attendees; null without an engine.
    virtual CXhUserMgr* GetUserMgr() = 0;
    virtual CXhAppList* GetApplicationList() = 0;
    virtual int GetSharingApplicationNumber() = 0;
    virtual int GetAnnoState() = 0;
    virtual int IsExtensionLoaded() = 0;
    virtual int IsMobileClient(uint32_t id) = 0;
    // The X client id of a window (0 without an engine).
    virtual uint32_t XR_CLIENT_ID(Window w) = 0;
    virtual void ApproveControlWithUser(uint32_t id) = 0;
    virtual void DeclineControlWithUser(uint32_t id) = 0;
    virtual void ApproveAnnoControlWithUser(uint32_t id) = 0;
    virtual void DeclineAnnoControlWithUser(uint32_t id) = 0;
    virtual void ShareControlWithUser(uint32_t id) = 0;
    virtual void UnshareControlWithUser(uint32_t id) = 0;
    virtual void ShareAnnoControlWithUser(uint32_t id) = 0;
    virtual void UnshareAnnoControlWithUser(uint32_t id) = 0;
    virtual void ShareAnnoQkControlWithUser() = 0;
    virtual void EnableAutoRemoteControl(int on) = 0;
    virtual int OnAnnoMode(int on) = 0;
    virtual void OnAnnoSetColor(int index) = 0;
    virtual void GetColorIndexFromConf(int* index) = 0;
    virtual int OnPauseSharing(int paused) = 0;
    virtual void OnShowFullView(int full) = 0;
    virtual void ReturnToMeetingWin() = 0;
    virtual void StartControlMsgDisppear() = 0;
    virtual void UnshareConnection(Window app) = 0;
    virtual void HideAnnoTip() = 0;
    // Ends the session, which deletes the window.
    virtual int DestroySession() = 0;

protected:
    ~IXhHostSessionUI() = default;
};

// An item of a user submenu: the check item and its user (0: "All
// Attendees").
struct tagXhUserInfoStruct {
    GtkWidget* wiMenu;
    uint32_t id;
};
typedef CXhArray<tagXhUserInfoStruct, 16> CXhUserInfoList;

// Time-outs of the window.
constexpr uint32_t kXhPromptMessageTimeOut = 0x6000;
constexpr uint32_t kXhAnnoPromptMessageTimeOut = 0x6001;

class CXhSessionWindow : public IXhSessionWindow, public IXAsTimeOutHandler, public IAsRCWindowOwner {
public:
    // The window of a host session. Defined with the session
    // (XhHostSession.cpp), which alone sees its own class.
    explicit CXhSessionWindow(CXHostSession* pSession);
    // A window over the session's operations alone (no host session).
    explicit CXhSessionWindow(IXhHostSessionUI* pSession);
    CXhSessionWindow(const CXhSessionWindow&) = delete;
    CXhSessionWindow& operator=(const CXhSessionWindow&) = delete;
    void TimeOutHandler(CXAsTimeOut* pTimeOut) override;
    ~CXhSessionWindow() override;

    int Create(void* parent) override;
    int Show() override;
    int Hide();
    // Removes every widget and owned object; may run more than once.
    int Destroy();
    Window GetFrameWindow() const override;
    GtkWidget* GetParent() const { return m_wiParent; }
    void ChangeViewWindowTitle(const char* title) override;
    // 0 iconify, 1 show, 3 unmap, 4 map then iconify; others nothing.
    void PositionWindow(int x, int y, int mode) override;
    void ManageSessionWindow(int show) override { PositionWindow(0, 0, show ? 1 : 0); }
    const char* GetWindowTitle() const;
    const char* GetQuitMenuString() const;
    const char* GetReturnToMenuString() const;

    // Calls of the host session.
    int PromptMessage(const char* text, int ms) override;
    int ErrorMsgBox(const char* text) override;
    void UpdateAppQuitMenu() override;
    void EnableFileTransfer(int enable) override;
    void CreateAnnoMenu(int) override;
    void DestroyAnnoMenu() override;
    int UpdateApplicationList(CXhAppList* list) override;
    void OnApplicationShared(Window app) override;
    void OnApplicationUnshared(Window app) override;
    void OnIdle() override;
    int HandleMenuUsers() override;
    int HandleMenuAnnoUsers() override;
    void SetAnnoAllCtrlMenu() override;
    void DisableAnnoRemoteCtrl(uint32_t id) override;
    int CreateAnnoTimer(int ms) override;
    int LocateAtSharedWindow() override;
    void OnAnnoPopupMenu() override;
    void DisableShareMenu() override;
    void EnableShareMenu() override;
    void SetSwitchToMenuSensitive(int, int) override {}
    void SetQkHostMode(int b) override { m_bQKHost = b; }
    int GetQkHostMode() const { return m_bQKHost; }
    void EnableRemoteControl(int b) override { m_bRemoteControl = b; }
    void EnableAnnotationControl(int b) override { m_bAnnotationControl = b; }
    XhAnnoShellSize* GetAnnoShellSize() override { return &m_annoShellSize; }
    int GetCurrentColorIndex() const override { return m_iCurrentColorIndex; }
    void SetRequestAttendeeId(uint32_t id) override { request_attendee_id = id; }
    uint32_t GetRequestAttendeeId() const override { return request_attendee_id; }
    void AddCurrentRequestAnnoAttendeeId(uint32_t id) override;
    int HandleResponseAttendeeRemoteControlWindow(uint32_t id, const char* name) override;
    int HandleResponseAttendeeAnnoControlWindow(uint32_t id, const char* name) override;
    int HandleGrantAttendeeRemoteControlWindow(uint32_t id, const char* name);
    void HandlePromptAttendeeGotRemoteControlMsg(const char* name);
    void HandleResponseAttendeesAnnoControlWindow(const char* firstName, int others);
    void HandlePromptPresentAndAttendeeAnnoControlMsg(const char* firstName, int count);
    void HandlePromptAnnoMsg();
    RemoteControl GetCurrentAttendeeRemoteControlStatus() const override;
    void SetAttendeeRemoteControlStatus(RemoteControl s) override;
    RemoteControl GetCurrentAnnoAttendeeRemoteControlStatus() const override;
    void SetAnnoAttendeeRemoteControlStatus(RemoteControl s) override;
    int HandleAllowAnnoControlUser(uint32_t id) override;
    void HandleHideDoCtrlMsg() override;
    void CheckPopupWindow() override;
    void CheckCurrentRequestAnnoAttendeeId(uint32_t id);

    // Prompt buttons.
    int HandleRightRemoteControlCallbackButton() override;
    int HandleLeftRemoteControlCallbackButton() override;
    int HandleRightAnnoControlCallbackButton() override;
    int HandleLeftAnnoControlCallbackButton() override;

    // The list view's selected row: "   Share  " when not shared, "Stop
    // Sharing" when shared.
    void SetButtonState(int shared);

    // Menu actions.
    int HandleMenuBtnControl();
    void HandlePopupAnnoMenu(GdkEventButton* event);
    int HandleMenuShareControlWithUser(GtkWidget* item);
    int HandleMenuAutoRCtrl();
    int HandleMenuShareAnnoControlWithUser(GtkWidget* item);
    int HandleAnnoSelectColor(GtkWidget* item);
    void OnAnnoMode();
    void OnPauseSharing();
    void HandleShowFullView();
    // "File Transfer" (support meetings): to the session's conference
    // manager.
    void HandleFileTransfer();
    void HandleRestoreView();
    void ReturnToMeetingWin();
    void XhUnshareApplication();
    void XhShareApplication() {}
    gboolean OnDelete();
    void OnDestroy();
    void ShowWarnMsgBox(const char* text, const char* title);
    void Response(const char* name);
    // 1 when the session has its extension, else the error box and 0.
    int ExtensionErrPrompt();
    void ForgetWarnMsgBox() { m_MsgBoxDialog = nullptr; }

    // Widgets (null when this window has none).
    GtkWidget* GetShell() const { return m_wiMainFrameShell; }
    GtkWidget* GetMenuControl() const { return m_wiMenuControl; }
    GtkWidget* GetMenuButton() const { return m_wiMenuBtnControl; }
    GtkWidget* GetUsersItem() const { return m_wiMenuUsers; }
    GtkWidget* GetUserList() const { return m_wiMenuUserList; }
    GtkWidget* GetAutoControlItem() const { return m_wiMenuAutoRctrl; }
    GtkWidget* GetAnnoModeItem() const { return m_wiMenuAnnoMode; }
    GtkWidget* GetAnnoUsersItem() const { return m_wiMenuAnnoUsers; }
    GtkWidget* GetAnnoUserList() const { return m_wiMenuAnnoUserList; }
    GtkWidget* GetAnnoColorsItem() const { return m_wiMenuAnnoColors; }
    GtkWidget* GetColorItem(int i) const { return i >= 0 && i < kAsAnnoColors ? m_wiAnnoColor[i] : nullptr; }
    GtkWidget* GetFileTransferItem() const { return m_wiMenuFileTransfer; }
    GtkWidget* GetPauseItem() const { return m_wiMenuPauseSharing; }
    GtkWidget* GetShowFullViewItem() const { return m_wiMenuShowFullView; }
    GtkWidget* GetReturnItem() const { return m_wiMenuReturn; }
    GtkWidget* GetQuitItem() const { return m_wiMenuQuit; }
    GtkWidget* GetMsgBar() const { return m_wiMsgBar; }
    GtkWidget* GetShareButton() const { return m_wiAppShareButton; }
    GtkWidget* GetUnshareButton() const { return m_wiAppUnshareButton; }
    GtkWidget* GetDesktopStopButton() const { return m_wiDskStopShareButton; }
    GtkWidget* GetAnnoShell() const { return m_wiShellAnno; }
    GtkWidget* GetWarnMsgBox() const { return m_MsgBoxDialog; }
    GtkWidget* GetErrorBox() const { return m_errMsgBox.GetDialogWidget(); }
    GtkWidget* GetSupportAnnoList() const { return m_wiQKAnnoList; }
    XASListView* GetListView() const { return m_pAppListView.get(); }
    CAsRCWindow* GetRCWindow() const { return m_pAsRcWindow.get(); }
    const CXhUserInfoList& GetUserItems() const { return m_userList; }
    const CXhAnnoRequestUserList& GetAnnoRequests() const override { return m_requestAnnoUserList; }
    void ClearAnnoRequests() override { m_requestAnnoUserList.RemoveAll(); }
    int GetPauseFlag() const { return b_flagPause; }
    int GetAnnoAllCtrl() const { return m_bAnnoAllCtrl; }

private:
    void CreateMenu(GtkWidget* box);
    void CreateApplicationLayout(GtkWidget* box);
    void CreateDesktopLayout(GtkWidget* box);
    void CreateSharingLayout(GtkWidget* box);
    // Destroys the listed items of the user submenus and empties the list.
    void ClearUserItems();
    void UpdateUserList(uint32_t id, const char* name, int bCtrl);
    void UpdateAnnoUserList(uint32_t id, const char* name, int bCtrl);
    // Sets a check item without its toggle handler running.
    void SetCheck(GtkWidget* item, bool active);
    int GetUserCount();
    int GetRemoteUserCount();
    bool InSupportEdition();
    // The prompt window while it keeps the request states (a session
    // outside the support edition); else null.
    CAsRCWindow* PromptStates() const;
    // A name as the prompts can show it (invalid UTF-8 mended).
    static std::string ValidName(const char* name);

    uint32_t request_attendee_id = 0;
    uint32_t request_annotate_attendee_id = 0;
    GtkWidget* m_wiQKAnnoItemCSRandCustomer = nullptr;
    GtkWidget* m_wiQKAnnoItemCSROnly = nullptr;
    GtkWidget* m_wiQKAnnoList = nullptr;
    GtkWidget* m_wiQKAllowCustomer = nullptr;
    GtkWidget* m_wiQKStopAnnotate = nullptr;
    Display* m_dpy = nullptr;
    int m_screen = 0;
    int m_desktopWidth = 0;
    int m_desktopHeight = 0;
    GtkWidget* m_MsgBoxDialog = nullptr;
    GtkWidget* m_wiMenuControl = nullptr;
    // The host session (null for a window made over the operations alone),
    // and the operations the window calls.
    CXHostSession* m_pSession = nullptr;
    IXhHostSessionUI* m_pSessionUi;
    std::unique_ptr<CAsRCWindow> m_pAsRcWindow;
    GtkWidget* m_wiParent = nullptr;
    GtkWidget* m_wiMainFrameShell = nullptr;
    GtkWidget* m_wiMainFrame = nullptr;
    GtkWidget* m_wiMenuBar = nullptr;
    GtkWidget* m_wiMenuBtnControl = nullptr;
    GtkWidget* m_wiMenuUsers = nullptr;
    GtkWidget* m_wiMenuUserList = nullptr;
    GtkWidget* m_wiMenuAutoRctrl = nullptr;
    GtkWidget* m_wiMenuQuit = nullptr;
    GtkWidget* m_wiInfobar = nullptr;
    GtkWidget* m_wiMsgBar = nullptr;
    GtkWidget* m_wiAppSelectLabel = nullptr;
    GtkWidget* m_wiMainFrameVbox = nullptr;
    GtkWidget* m_wiAsView = nullptr;
    GtkWidget* m_wiAppHBox = nullptr;
    GtkWidget* m_wiAppShareButton = nullptr;
    GtkWidget* m_wiAppUnshareButton = nullptr;
    std::unique_ptr<XASListView> m_pAppListView;
    GtkWidget* m_wiMenuShowFullView = nullptr;
    GtkWidget* m_wiMenuRestoreView = nullptr;
    GtkWidget* m_wiMenuReturn = nullptr;
    GtkWidget* m_wiShellAnno = nullptr;
    GtkWidget* m_wiMenuBarAnno = nullptr;
    GtkWidget* m_wiMenuAnnoBtnControl = nullptr;
    GtkWidget* m_wiMenuAnnoUsers = nullptr;
    GtkWidget* m_wiMenuAnnoUserList = nullptr;
    GtkWidget* m_wiMenuAnnoColors = nullptr;
    GtkWidget* m_wiMenuAnnoColorList = nullptr;
    GtkWidget* m_wiDskStopShareButton = nullptr;
    CXhUserInfoList m_userList;
    CXErrorMsgBox m_errMsgBox;
    GtkWidget* m_wiMenuAnnoMode = nullptr;
    GtkWidget* m_wiAnnoColor[kAsAnnoColors] = {};
    XhAnnoShellSize m_annoShellSize{};
    GtkWidget* m_wiMenuFileTransfer = nullptr;
    GtkWidget* m_wiMenuFileTransferSeparator = nullptr;
    GtkWidget* m_wiMenuPauseSharing = nullptr;
    int b_flagPause = 1;
    std::unique_ptr<CXAsTimeOut> m_pPromptMessageTimeout;
    std::unique_ptr<CXAsTimeOut> m_pAnnoPromptMessageTimeout;
    gulong m_DestroyMainFrameShellHandler = 0;
    gulong m_DeleteMainFrameShellHandler = 0;
    int m_bRemoteControl = 1;
    int m_bAnnotationControl = 1;
    int m_iCurrentColorIndex = -1;
    int m_bAnnoAllCtrl = 0;
    int m_bEnableFileTransfer = 1;
    int m_bQKHost = 0;
    bool m_bQkAnnoMenuAttached = false;
    GdkPixmap* shareIcon = nullptr;
    GdkBitmap* shareIconMask = nullptr;
    std::string m_firstRequestAnnoAttendeeName;
    CXhAnnoRequestUserList m_requestAnnoUserList;
};

}  // namespace appshare
