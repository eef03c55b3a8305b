// The viewing sessions: CXViewSession builds the drawing state once the
// attachment client is connected, hands it every received sharing package,
// repaints its view from the update rectangle on a 300 ms timer (drawing
// the shared pointer, which sends a frame) and flushes the engine's send
// buffers every 20 ms. CXOfflineViewSession is the recorded kind, and
// CXRVNViewSession joins it with the recorded-sharing playback: one player
// module instance.
#pragma once

#include "appshare/host/XAsSessionWindow.h"
#include "appshare/viewer/AsArmClient.h"
#include "appshare/viewer/AsRvn2Playback.h"
#include "appshare/viewer/RgbDump.h"
#include "appshare/viewer/XAsSession.h"
#include "appshare/viewer/XAsTimer.h"
#include "appshare/viewer/XAsViewerEvents.h"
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
class CXViewSession : public CXAsSession,
                      public IXvViewerSession,
                      public IXAsTimerSink,
                      public IXAsViewerEvents,
                      public IXAsViewHooks {
public:
    CXViewSession(void* wiParent, int nType, int meetingType);
    ~CXViewSession() override;

    int Enroll(const char* lpServerAddress, const char* lpNodeName, uint32_t nodeId, uint32_t confHandle,
               uint32_t sessionHandle) override;
    int ArmConnected(ARMUserID userId, char* lpUserName) override;
    int HandleAsPdu(unsigned char* lpData, long lSize, unsigned char* lpOptData, long lOptSize) override;
    Display* GetTimerDisplay() override { return m_dpy; }
    void ChangeViewWindowTitle(char* title) override;
    void HandleJavaClearCache() override {}
    void OnTimerTick(unsigned long id) override;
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

    // The window's view events: exposures repaint what they uncovered.
    void HandleAsViewEvent(GtkWidget* wiAsView, GdkEvent* pEvt) override;
    void ResizeFitAsView() override;
    int HandleExposeEvent(const GdkEventExpose* pEvt);

    // The invalid region of the view, in desktop coordinates; a null
    // rectangle is the whole desktop (invalidate) or everything (validate).
    int InvalidateAsView(const XRectangle* pRC);
    int ValidateAsView(const XRectangle* pRC);
    bool IsEmptyAsViewRegion() const;
    int GetAsViewInvalidRect(XRectangle* pRC) const;
    // 0 painted, 1 no drawing state or window, 2 nothing to paint.
    int RepaintAsView(int bForce);
    int RepaintAsCursor(int bForce);
    // Sends the engine's priority 0, priority 1 and main buffers; what
    // fails to send stays for the next tick.
    void FlushTShareBuffers() override;
    // The 16-byte request of a cached PDU; 0 without a client, else 1.
    int OnRequestCachePdu(uint32_t dwCachePduId, uint16_t wCacheIndex) override;

    tagXvAsce* GetViewer() { return m_pXvAsce.get(); }
    CASArmClient* GetArmClient() { return m_pArmClient.get(); }
    Window GetViewWindow() const { return m_viewWindow; }
    CAsSessionWindow* GetSessionWindow() { return m_pSessionWin.get(); }

protected:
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
    tagXPalette m_palette = {};
    Region m_rgnUpdate = nullptr;
    std::unique_ptr<CXAsTimer> m_pTimer;
    bool m_bViewerInitialized = false;
    std::string m_presentName;
    int m_nAutoReqInputCtrl = 0;
    int m_bViewScreenMode = 0;
    int m_bAutoRemoteControl = 0;

private:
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

    int HandleAsPDU(const uint8_t* lpData, uint32_t dwDataLen, const uint8_t* lpOptData, uint32_t dwOptDataLen,
                    bool bVisible) override;
    void ClearScreen() override;
    void SetPFWHandler(RgbNotifyProc pfnCallback, void* pParam);
    void HandlePFWCmd(int nCmd, long lParam, unsigned wParam);
    bool Initialize(uint32_t dwSessionId, IRVNCCPSECtl* pCCPSECtl, IRVNPlayCCSink* pPlayCCSink,
                    IRVNCCPSESink** ppCCPSESink, IRVNPlayCCCtl** ppPlayCCCtl) override;
};

}  // namespace appshare
