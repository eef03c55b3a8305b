// The viewing sessions: CXViewSession builds the drawing state once the
// attachment client is connected, hands it every received sharing package,
// repaints its view from the update rectangle on a 300 ms timer (drawing
// the shared pointer, which sends a frame) and flushes the engine's send
// buffers every 20 ms. CXOfflineViewSession is the recorded kind, and
// CXRVNViewSession joins it with the recorded-sharing playback: one player
// module instance.
#pragma once

#include "appshare/viewer/XAsSessionWindow.h"
#include "appshare/common/AsArmClient.h"
#include "appshare/viewer/AsRvn2Playback.h"
#include "appshare/viewer/RgbDump.h"
#include "appshare/common/XAsCipher.h"
#include "appshare/common/XAsSession.h"
#include "appshare/common/XAsTimer.h"
#include "appshare/viewer/XAsViewerEvents.h"
#include "appshare/viewer/XvAnnotation.h"
#include "appshare/viewer/XvDrawState.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <memory>
#include <string>

namespace appshare {

constexpr uint32_t kViewSendTimer = 4096;
constexpr uint32_t kViewRepaintTimer = 4097;
constexpr uint32_t kViewSendPeriod = 20;
constexpr uint32_t kViewRepaintPeriod = 300;

constexpr XmEventType kXmeWindowViewCommit = 2049;
constexpr XmEventType kXmeFullScreenViewCommit = 2050;

// The view window is a CAsSessionWindow built in the parent widget (a
// vertical box); without a parent the session keeps the window in a
// top-level of its own that is never shown (the player shows the frames).
constexpr uint32_t kViewRequestControlTimeOut = 4112;
// Shows the view again when it is hidden, 20 ms after it is armed.
constexpr uint32_t kViewFullScreenTimeOut = 4113;
constexpr uint32_t kViewFullScreenPeriod = 20;
constexpr uint32_t kViewControlTipTimer = 8213;
constexpr uint32_t kViewControlTipPeriod = 2000;
constexpr XmEventType kXmeSessionClosed = 256;
constexpr XmEventType kXmeReturnToMeetingWin = 265;
constexpr XmEventType kXmeStartSharedUser = 1025;
constexpr XmEventType kXmeStopSharedUser = 1026;
// The privilege answered to the presenter: remote control accepted.
constexpr uint32_t kViewFullPrivilege = 15;

// The attendee's view session. Its members live by concern in:
// XViewSession.cpp (set-up, the drawing state on connecting, packages to the
// engine and the frame after each, the view's invalid region and repaint,
// timers, the window's and the conference manager's settings, sending the
// buffers) and XViewSessionLive.cpp (a live viewer's input, panning, remote
// control, annotation and the presenter's answers).
class CXViewSession : public CXAsSession,
                      public IXvViewerSession,
                      public IXAsTimerSink,
                      public IXAsTimeOutHandler,
                      public IXAsViewerEvents,
                      public IXAsViewHooks {
public:
    // What the maker hands the session from above comes after
    // (SetSessionContext, XAsSession.h); it must outlive the session.
    CXViewSession(void* wiParent, int nType, int meetingType);
    ~CXViewSession() override;

    int Enroll(const char* lpServerAddress, const char* lpNodeName, uint32_t nodeId, uint32_t confHandle,
               uint32_t sessionHandle) override;
    int ArmConnected(ARMUserID userId, char* lpUserName) override;
    // Hands a unit's protocol bytes to the receive entry; 1 when a damaged
    // packet head left part of it out.
    int HandleAsPdu(unsigned char* lpData, long lSize, unsigned char* lpOptData, long lOptSize) override;
    void ChangeViewWindowTitle(char* title) override;
    void HandleJavaClearCache() override {}
    // The payload cipher.
    void SetAESKey(unsigned char* key) override { m_cipher.SetKey(key); }
    void SetAESIVKey(unsigned char* key) override { m_cipher.SetIv(key); }
    void SetAESFlag(int flag) override { m_cipher.SetFlag(flag); }
    int GetAESFlag() override { return m_cipher.GetFlag(); }
    void OpenEncryptLib() override { m_cipher.Open(); }
    int EncryptAesData(unsigned char* in, unsigned long inLen, unsigned char*& out, unsigned long& outLen) override
    {
        return m_cipher.Encrypt(in, inLen, out, outLen);
    }
    int DecryptAesData(unsigned char* in, unsigned long inLen, unsigned char*& out, unsigned long& outLen) override
    {
        return m_cipher.Decrypt(in, inLen, out, outLen);
    }
    CXAsCipher* GetCipher() { return &m_cipher; }
    void OnTimerTick(DWORD id) override;
    int IsOnCallSession() override { return CXAsSession::IsOnCallSession(); }
    int GetMeetingType() override { return CXAsSession::GetMeetingType(); }
    // An on-call viewer asks the host for its programs after a cache reset.
    void RequestRemoteProgramList() override;
    void PromptMessage(char* lpMessage, int nms) override;
    int ErrorMsgBox(char* lpMessage) override;
    void PositionSessionWindow(int x, int y, int nPos) override;
    void UpdateHostDesktopSize(int width, int height) override;

    // The conference manager's settings and commands.
    void SetPresentName(const char* lpName) override;
    const char* GetPresentName() const { return m_presentName.empty() ? nullptr : m_presentName.c_str(); }
    void EnableAutoRequestInputControl(int n) override { m_nAutoReqInputCtrl = n; }
    int GetAutoRequestInputControl() const { return m_nAutoReqInputCtrl; }
    void SetEnableFileTransfer(int bEnable) override;
    void SetViewScreenMode(int status) override { m_bViewScreenMode = status; }
    int GetViewScreenMode() const { return m_bViewScreenMode; }
    void OnShowFullScreen(int status) override;
    // Arms the full-screen time-out (4113), made when there is none.
    void CreateFullScreenTimer();
    bool HasFullScreenTimeOut() const { return m_pFullScreenTimeout != nullptr; }
    int GetHideStatus() const { return m_bHideStatus; }
    // Raises the window's shell.
    void OnRestoreView();
    // The colour mode follows the presenter's depth: nothing to keep here.
    void ChangeColorModeState(int) {}
    void OnShowWindowViewCommit() override;
    void OnShowFullScreenViewCommit() override;
    void SetAutoRequestRemoteControl(int b) override { m_bAutoRemoteControl = b; }
    int IsAutoRequestRemoteControl() override { return m_bAutoRemoteControl; }
    void SetQkHostMode(int b) override;
    void SetQkCustomerMode(int b) override;
    // The user joins the drawing state's user list in place of the users of
    // its node; leaving removes every user of the node.
    void CreateUser(uint32_t dwNodeId, uint32_t dwUserId, const char* lpName) override;
    void DeleteUser(uint32_t dwNodeId, uint32_t dwUserId, const char* lpName) override;
    // Acts in the support edition's meetings only.
    void AllowAnnotationCSRMenu(int status) override;

    // The window's view events: exposures repaint what they uncovered; the
    // pointer and the keyboard reach the presenter while this viewer holds
    // control; in annotation mode they draw strokes.
    int HandleAsViewEvent(GdkEvent* pEvt) override;
    tagXvAsce* GetXAsce() override { return m_pXvAsce.get(); }
    void ResizeFitAsView() override;
    int HandleExposeEvent(const GdkEventExpose* pEvt);
    int HandleMouseMoveEvent(GdkEventMotion* pEvt);
    int HandleMouseButtonPressEvent(GdkEventButton* pEvt);
    int HandleMouseButtonReleaseEvent(GdkEventButton* pEvt);
    int HandleKbdPressEvent(GdkEventKey* pEvt);
    int HandleKbdReleaseEvent(GdkEventKey* pEvt);
    int HandleAnnoMouseButtonPressEvent(GdkEventButton* pEvt);
    // The window's view widget, whose events these are; null without a
    // window.
    GtkWidget* AsViewWidget() const;
    // Pans the full view towards the pointer on the local screen; 1 when
    // the visible part moved.
    int HandleFullViewMouseMove(int x, int y);
    void OnHostPointerMove(int x, int y) override;
    void HandleHostPointerMove(int x, int y);
    // 0: back to the top-left corner, repainted at once.
    void HandleShowView(int status);

    // Remote control of the presenter's desktop.
    int GetRemoteControlStatus() override;
    int RequestRemoteControl() override;
    // After nMillisecond (an earlier pending request keeps its time).
    int RequestRemoteControl(int nMillisecond) override;
    int StopRemoteControl() override;
    int RequestQkRemoteControl(uint32_t userId) override;
    int StopQkRemoteControl(uint32_t userId) override;
    int GetQkRemoteControl() override { return m_bQkRemoteControl; }
    void UpdateRemoteControlStatus() override;
    void UpdateInputControlStatus() override;
    void PauseRemoteControl();
    void ResetRemoteControl() override;
    void EnableRemoteControl(int status) override;
    void SetRemoteControlPrivilege(uint32_t privilege) { m_nRemoteControlPrivilege = privilege; }
    uint32_t GetRemoteControlPrivilege() const { return m_nRemoteControlPrivilege; }
    // The control tip: a yellow child of the view that follows the pointer
    // while control is held without input.
    void InitRequestRemoteControlMsg();
    void WaitRequestRemoteControlProc();
    void RemoveRequestRemoteControl() override;
    Window GetControlTipWindow() const { return m_msgWindow; }
    bool IsControlTipMapped() const { return m_bMapped; }
    bool HasControlTipTimer() const { return m_pRemoteControlTimer != nullptr; }
    void TakeOverInputControl() override;
    void StartTips() override { m_bWaitDisplayTips = 0; }
    void StopTips() override { m_bWaitDisplayTips = 1; }
    int GetControl() const { return m_bControl; }
    void OnPresenterControlCommand(uint8_t command, uint8_t param1, uint32_t param2) override;
    void TimeOutHandler(CXAsTimeOut* pTimeOut) override;

    // Prompts of the window, outside the support edition.
    void PromptSentRequestRemoteControlMsg();
    void AgainRequestRemoteControlWindow();
    void TakeOverRemoteControlWindow();
    void DeclineRequestRemoteControlWindow();
    void HostGrantRemoteControlWindow();
    void HostCancelRemoteControlWindow();
    void PromptSentRequestRemoteAnnoControlMsg();
    void DeclineRequestRemoteAnnoWindow();
    void ConfirmDoAnnoMsg();

    // Annotation.
    int RequestAnnoRemoteControl() override;
    int StopAnnoRemoteControl() override;
    int GetAnnoRemoteControlStatus() const { return m_pXvAsce ? m_pXvAsce->annoRcState : 0; }
    void UpdateAnnoRemoteControl(int status);
    void EnableAnnotationControl(int status) override;
    int OnAnnoMode(int status) override;
    int DestroyAnno();
    void SetAnnoState(int b) override { m_bAnnoMode = b; }
    int GetAnnoState() override { return m_bAnnoMode; }
    void DoShareAnnotation(Window window) override;
    int SendPermitMsg() { return m_pAnnoMgr ? 1 : -1; }
    // The base's slot by colour index does nothing on this side; the
    // window's menu sets the colour by pixel and by index.
    using CXAsSession::OnAnnoSetColor;
    void OnAnnoSetColor(unsigned long color) override;
    void OnAnnoSetColorIndex(int index) override;
    int GetCurrentColor();
    int GetCurrentColorIndex() override;
    void GetColorIndexFromConf(int* index) override { CXAsSession::GetColorIndexFromConf(index); }
    // One stroke to the presenter: the 5-byte pen and the 16-bit points.
    void HilightAnnotation(unsigned long shareID, void* pen, unsigned short pointCount, void* pointList) override;
    void OnAnnotationReply();
    CAsAnnotationMgr* GetAnnotationMgr() { return m_pAnnoMgr.get(); }
    void SetSupportAnnotation(int b) override { m_bSupportAnnotation = b; }
    void SetViewPresentAnnotation(int b) override { m_bPresentAnnotation = b; }
    int GetViewPresentAnnotation() override { return m_bPresentAnnotation; }
    // A co-browsing session's quit item says so.
    void SetCoSessionType(int nType) override;
    int GetSupportAnnotation() override { return m_bSupportAnnotation; }

    // The users, applications and programs of the window's menus.
    int UpdateRemoteUserList() override;
    int GetSharingUserCount() override;
    int GetSharingUserControl(uint32_t id) override;
    void SetSharingUserControl(uint32_t id, int bCtrl) override;
    int RemoveAppListMenu() override { return 0; }
    int RemoveProgListMenu() override { return 0; }
    int UpdateRemoteApplicationList() override;
    int UpdateRemoteProgramList() override;
    int ShareRemoteApplication(uint32_t id) override;
    int ShareRemoteProgram(uint32_t id) override;

    void ChangeColorDepth(int depth) override;
    int ReturnToMeetingWin() override;
    int DestroySession() override;

    // The invalid region of the view, in desktop coordinates; a null
    // rectangle is the whole desktop (invalidate) or everything (validate).
    int InvalidateAsView(const XRectangle* pRC);
    int ValidateAsView(const XRectangle* pRC);
    bool IsEmptyAsViewRegion() const;
    int GetAsViewInvalidRect(XRectangle* pRC) const;
    // 0 painted, 1 no drawing state or window, 2 nothing to paint. In the
    // window's fitted views the whole output goes to the copy the window
    // scales (the scaled picture shown again), else the invalid box to the
    // view.
    int RepaintAsView(int bForce);
    int RepaintAsCursor(int bForce);
    // Sends the engine's priority 0, priority 1 and main buffers; what
    // fails to send stays for the next tick.
    void FlushTShareBuffers();
    // One buffer each: priority 0 on the session channel, priority 1 on
    // the server's (sent at 2), the main one at 3.
    void SendOutBufP0();
    void SendOutBufP1();
    void SendOutBuf();
    // The 16-byte request of a cached PDU; 0 without a client, else 1.
    int OnRequestCachePdu(uint32_t dwCachePduId, uint16_t wCacheIndex) override;


    tagXvAsce* GetViewer() { return m_pXvAsce.get(); }
    CASArmClient* GetArmClient() { return m_pArmClient.get(); }
    Window GetViewWindow() const { return m_viewWindow; }
    CAsSessionWindow* GetSessionWindow() { return m_pSessionWin.get(); }

protected:
    // Made before and gone after everything that sends through it.
    CXAsCipher m_cipher{CXAsCipher::kViewerTexts};
    std::unique_ptr<CASArmClient> m_pArmClient;
    std::unique_ptr<tagXvAsce> m_pXvAsce;
    Display* m_dpy = nullptr;
    int m_depth = 0;
    int m_screenWidth = 0;
    int m_screenHeight = 0;
    // The session window; its view area's X window is the one the drawing
    // state's pixmaps are made on and the repaint copies into.
    std::unique_ptr<CAsSessionWindow> m_pSessionWin;
    GtkWidget* m_wiOwnTop = nullptr;
    Window m_viewWindow = 0;
    Colormap m_cmap = 0;
    tagXvPalette m_palette = {};
    Region m_rgnUpdate = nullptr;
    std::unique_ptr<CXAsTimer> m_pTimer;
    bool m_bViewerInitialized = false;
    std::string m_presentName;
    int m_nAutoReqInputCtrl = 0;
    int m_bViewScreenMode = 0;
    int m_bAutoRemoteControl = 0;
    // Kept for the live client's sake; nothing here acts on them.
    int m_bRequestRemote = 0;
    int m_bFirstClick = 1;
    long m_nFirstClickTime = 0;
    unsigned long m_LastMotionTime = 0;
    // Remote control.
    int m_bControl = 0;
    int m_bQkRemoteControl = 0;
    int m_bHasRequestRemoteControl = 0;
    uint32_t m_nRemoteControlPrivilege = kViewFullPrivilege;
    std::unique_ptr<CXAsTimeOut> m_pReqRCtrlTimeout;
    std::unique_ptr<CXAsTimeOut> m_pFullScreenTimeout;
    // The view is hidden: the full-screen time-out shows it again.
    int m_bHideStatus = 0;
    std::unique_ptr<CXAsTimer> m_pRemoteControlTimer;
    Window m_msgWindow = 0;
    bool m_bMapped = false;
    int m_nMsgMouseX = -1;
    int m_nMsgMouseY = -1;
    int m_bWaitDisplayTips = 0;
    // An annotation prompt is to disappear by itself, after this many
    // repaint ticks.
    int m_bDisppearPromptWindow = 0;
    uint32_t m_nDisppearPromptWindow = 0;
    // Annotation.
    int m_bAnnoMode = 0;
    int m_bSupportAnnotation = 1;
    int m_bPresentAnnotation = 0;
    Window m_annowin = 0;
    std::unique_ptr<CAsAnnotationMgr> m_pAnnoMgr;

private:
    // The window shows a fitted (scaled) view.
    bool FitView() const { return m_pSessionWin && m_pSessionWin->IsFitView(); }
    // The prompt line's text (for 10 s).
    void Prompt(const char* text);
    // Module event `type` with a user's node id (the support edition).
    void SendNodeEvent(XmEventType type, uint32_t userId);
    void StartControlTip();
    // The view's pointer position in shared-desktop coordinates.
    void ToDesktop(double x, double y, int* dx, int* dy) const;
    void SetClipOffsets(int x, int y);
    // The main buffer packet by packet, the packets of the connection and
    // cache kinds marked for sending in clear and the others for the
    // conference's cipher; packets behind a failed send stay at the front
    // of the buffer for the next flush.
    void SendCipheredMainBuffer();
    int SendBuffer(int32_t (*get)(LPTsAsce, uint8_t**, uint32_t*), int32_t (*clear)(LPTsAsce, uint32_t),
                   uint32_t channel, uint32_t priority);
};

// The recorded kind: packages, clear-screen and replay requests from the
// playback.
class CXOfflineViewSession : public CXViewSession, public IXAsOfflineViewEvents {
public:
    CXOfflineViewSession(void* wiParent, int nType, int meetingType) : CXViewSession(wiParent, nType, meetingType)
    {
    }
    int HandleAsPduPackage(unsigned char* lpData, long lSize) override;
    int HandleAsClearCacheRequest() override;
    void HandleAsReplay() override { m_bOfflineViewPause = 0; }
    int IsOfflineViewPaused() const { return m_bOfflineViewPause; }

protected:
    int m_bOfflineViewPause = 0;
};

// One player module instance: the recorded view session with the
// recorded-sharing playback.
class CXRVNViewSession : public CXOfflineViewSession, public CAsRvn2Playback {
public:
    CXRVNViewSession(void* wiParent, int nType, int meetingType);
    ~CXRVNViewSession() override;

    virtual void Cleanup() {}
    int HandleAsPDU(const uint8_t* lpData, uint32_t dwDataLen, const uint8_t* lpOptData, uint32_t dwOptDataLen,
                    bool bVisible) override;
    void ClearScreen() override;
    virtual void SetPFWHandler(RgbNotifyProc pfnCallback, void* pParam);
    virtual void HandlePFWCmd(int nCmd, long lParam, unsigned wParam);
    // The module's entry points make and delete instances themselves.
    bool NewInstance(void*) override { return false; }
    void DeleteInstance() override {}
    bool Initialize(uint32_t dwSessionId, IRVNCCPSECtl* pCCPSECtl, IRVNPlayCCSink* pPlayCCSink,
                    IRVNCCPSESink** ppCCPSESink, IRVNPlayCCCtl** ppPlayCCCtl) override;
};

}  // namespace appshare
