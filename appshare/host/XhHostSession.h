// The presenting side of a live sharing session: the local user shares its
// desktop, some applications or a browser window. The session owns the
// attachment client through which every packet leaves, the host engine that
// turns the screen into sharing orders, the source of the picture (the
// screen sampler, or the sharing X server extension over its link), the
// host window, the annotation helper's link, the tips and its timers. No
// entry point of the module makes one: a live client (or a test) does, in
// the order construction, Enroll, the attachment's ArmConnected, then
// StartSharingSession.
#pragma once

#include "appshare/host/ScreenDumper.h"
#include "appshare/host/XRelayLoader.h"
#include "appshare/host/XhAppList.h"
#include "appshare/host/XhAsce.h"
#include "appshare/host/XhConnection.h"
#include "appshare/host/XhSessionWindow.h"
#include "appshare/host/XhSessionWindowGtk.h"
#include "appshare/common/AsArmClient.h"
#include "appshare/common/XAsCipher.h"
#include "appshare/common/XAsPresenting.h"
#include "appshare/common/XAsSession.h"
#include "appshare/common/XAsTimer.h"
#include "appshare/host/XhAnno.h"
#include "docshare/gdi/x11/XvAsce.h"

#include <X11/Xlib.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <memory>

namespace appshare {

// Session types of the presenting side.
enum : int {
    XmApplicationViewingSession = 6,
    XmApplicationSharingSession = 7,
    XmApplicationSharingBroviaSession = 13,
};
bool XhIsDesktopSessionType(int type);
bool XhIsApplicationSessionType(int type);

// Timer and time-out ids of the presenting session.
enum : uint32_t {
    kXhFlushTimer = 8192,
    kXhXRelayConnTimer = 8193,
    kXhAppListTimer = 8194,
    kXhBrowserTimer = 8195,
    kXhXRelayDeviceTimeOut = 8208,
    kXhRequestDgaImageTimer = 8209,
    kXhFlushXRelayOutputTimer = 8210,
    kXhScrDumpTimer = 8211,
    kXhScrUndumpTimer = 8212,
    kXhAnnoTimer = 8214,
    kXhQueryPointerPosTimer = 8224,
    kXhTipsTimeOut = 8226,
    kXhSharePointerPosTimer = 8228,
};

// Module events of the presenting session.
enum : int32_t {
    XmeSessionEnd = 256,
    XmeSharingStarted = 258,
    XmeRefreshDocView = 261,
    XmeClientMask = 263,
    XmeReturnToMeetingWin = 265,
    XmeMinimizeMeetingWin = 306,
    XmeSharedApplications = 316,
    XmeHostStartAnnotation = 318,
    XmeHostStopAnnotation = 319,
    XmeLeaveFullView = 320,
    XmeEnterFullView = 321,
    XmeRemoteControlGranted = 1025,
    XmeRemoteControlTakenBack = 1026,
};

// Packets of the main buffer that go in clear although the cipher is on:
// join, local information, hosting, window update, cache clear,
// capability negotiation.
bool XhPacketGoesInClear(uint8_t packetNumber);

// The presenting sessions' common title ("Share Application" at first).
const char* XhGetQkAppWindowTitle();

// The presenting session. Its members live by concern in: XhHostSession.cpp
// (set-up, enrolment, the engine made on connecting, ticks and time-outs,
// the flush of the four buffers, module events, the cipher, the end),
// XhShareMethod.cpp (the sharing methods, colour modes and screen
// sampling), XhAppList.cpp (the application list and sharing of
// applications) and XhHostControl.cpp (remote control, annotation, pause
// and views).
class CXHostSession : public CXAsSession,
                      public IXAsTimerSink,
                      public IXAsTimeOutHandler,
                      public IXRelayConnectionSink,
                      public IXhAsceSession,
                      public IXhSamplerSession,
                      public IXhAnnoPresenter,
                      public IXAsPresentingSession,
                      public IXhHostSessionUI {
public:
    // A session given nothing from above, on the default GDK display, its
    // engine and attachment client without a table.
    CXHostSession(void* wiParent, int nType, int meetingType);
    ~CXHostSession() override;

    // The session base.
    int ErrorMsgBox(char* text) override;
    void PromptMessage(char* text, int ms) override;
    void PositionSessionWindow(int x, int y, int code) override;
    int ArmConnected(ARMUserID userId, char* lpUserName) override;
    int ArmUserLeft(ARMUserID userId) override;
    int ArmUserJoin(unsigned long userId, char* name, int nameLen) override;
    int HandleAsPdu(unsigned char* data, long size, unsigned char* opt, long optSize) override;
    void FlowControl(unsigned long userId, unsigned long bufferSize) override;
    void SetAnnoState(int b) override { m_bAnnoMode = b; }
    int OnAnnoMode(int status) override;
    void DoShareAnnotation(Window window) override;
    void UnShareAnnotation() override;
    void CreateAnnoMenu() override;
    int GetCurrentColorIndex() override;
    void OnAnnoSetColor(int index) override;
    void HilightAnnotation(unsigned long shareID, void* pen, unsigned short count, void* points) override;
    // A viewer's stroke, from the engine, to the helper.
    void HilightAnnotation(uint32_t shareID, const TSPen& pen, uint16_t pointCount, const TSPoint16* pointList) override;
    void AnnotationMapOver() override;
    XImage* GetAnnoImage() override { return m_pAnnotationImage; }
    int GetWholeImageforAnno() override;
    int GetAnnoImageSize() override { return m_iAnnoImageSize; }
    int GetSSMethod() override { return 1; }
    int GetShareMethod() override { return m_nShareMethod; }
    void UnGrabPointer() override;
    void EnableRemoteControl(int status) override;
    void EnableAnnotationControl(int status) override;
    void ChangeViewWindowTitle(char* title) override;
    void HandleJavaClearCache() override;
    // The payload cipher. Asked for, it stays on: without the module the
    // enciphered sends fail instead of going out in clear.
    void SetAESKey(unsigned char* key) override { m_cipher.SetKey(key); }
    void SetAESIVKey(unsigned char* key) override { m_cipher.SetIv(key); }
    void SetAESFlag(int flag) override { m_cipher.SetFlag(flag); }
    int GetAESFlag() override { return m_cipher.SendsCiphered() ? 1 : 0; }
    void OpenEncryptLib() override { m_cipher.Open(); }
    int EncryptAesData(unsigned char* in, unsigned long inLen, unsigned char*& out, unsigned long& outLen) override
    {
        return m_cipher.Encrypt(in, inLen, out, outLen);
    }
    int DecryptAesData(unsigned char* in, unsigned long inLen, unsigned char*& out, unsigned long& outLen) override
    {
        return m_cipher.Decrypt(in, inLen, out, outLen);
    }
    void SetCoBrowserWindowTitle(char* title) override;
    void SetCoBrowserWindowID(Window window) override { CoWinId = window; }
    void SetCoSessionType(int type) override;
    void SetSupportAnnotation(int b) override { m_bSupportAnnotation = b; }
    Display* GetTimerDisplay() override { return m_pDisplay; }
    Display* GetXDisplay() override { return m_pDisplay; }
    int IsOnCallSession() override { return CXAsSession::IsOnCallSession(); }
    int GetSessionType() override { return CXAsSession::GetSessionType(); }
    int GetMeetingType() override { return CXAsSession::GetMeetingType(); }
    int IsRemoteAccessSession() override { return CXAsSession::IsRemoteAccessSession(); }
    int Enroll(const char* lpszSvrAddr, const char* lpszNodeName, uint32_t nodeId, uint32_t confHandle,
               uint32_t sessionHandle) override;

    // Ticks and time-outs.
    void OnTimerTick(DWORD dwId) override;
    void TimeOutHandler(CXAsTimeOut* pTimeOut) override;

    // Sharing methods (screen sampling, the extension) and sampling.
    void StartSharingSession() override;
    int ScreenSampleMethodInit();
    int XRelayMethodInit();
    void InitScreenSamplingAppListTimer();
    void OnClientMask() override;
    void OnCompatibleXRelayVersion() override;
    void OnIncompatibleXRelayVersion() override;
    void OnSwitchToExt();
    void OnSwitchToSS() override;
    void ChangeColorMode(uint32_t colormode) override;
    void OnSwitchToStandardColor();
    void OnSwitchTo256Color();
    void OnSwitchToTrueColor();
    bool IsCompatibleXServerVersion();
    int IsExtensionLoaded() override;
    void SetShareMethod(int) override {}
    void ShareImage();
    void GetWholeScrSmpImage() override;
    void SSTimerAdjust(long timeused);
    void ScreenSampleTick();
    void SharePointerPosTick();
    // Takes the extension's presence into account for its method.
    void SetXRelayLoaded(int b) { m_bXRelayLoaded = b; }
    int XcHandleXRelayConnection() override;
    int XcHandleXRelayPdu(const uint8_t* lpBuffer, uint32_t nSize, int priority) override;
    void XcHandleXRelayReopenConnection() override;
    CXhWStream* GetXRelayOutputStream() override;
    void AckShareConnection(uint32_t clientID) override;

    // The life of the session.
    void DestroyMyself() override { m_nDestroyMyself = 1; }
    int DestroySession() override;
    void UserJoinIndication(uint32_t id) override;
    void ClearTShareCacheIndication() override;
    int32_t GetArmBufferLength() override;
    void ClearCommunicationBuffer(int priority) override;
    void FlushTShareBuffers() override;
    void FlushTSharePduBufferP0();
    void FlushTSharePduBufferP1();
    void FlushTSharePduBuffer();
    void FlushTSharePduBufferEx();
    void ResetKeyframeAll() override;
    void RefreshScreen();
    void Beep();
    CXhUserMgr* GetUserMgr() override;
    uint32_t GetNodeIdByUserId(uint32_t userId) override;
    int IsMobileClient(uint32_t userId) override;
    int GetDispWidth() const { return m_dispwidth; }
    int GetDispHeight() const { return m_dispheight; }
    tagXvPalette* Get256ColorPalette() override { return &m_256ColorPalette; }
    IRVNClock* GetTimerClock() override { return CXAsSession::GetTimerClock(); }
    void SetXServerVersion(int v) override { m_nXServerVersion = v; }
    int IsAutoRemoteControl() override { return m_bAutoRCtrl; }
    void EnableAutoRemoteControl(int b) override { m_bAutoRCtrl = b; }
    int GetSupportAnnotation() override { return m_bSupportAnnotation; }
    void SetQkHostMode(int status) override;
    void SetEnableFileTransfer(int flag) override;

    // Applications.
    CXhAppList* GetApplicationList() override { return &m_appList; }
    int UpdateApplicationList() override;
    int EnumApplicationToList(Display* display, Window winFrame, CXhAppList* pList, int* xConnection);
    // Shares or stops sharing the application of a frame window.
    int ShareConnection(Window win) override;
    void UnshareConnection(Window win) override;
    // The same for an X client, asked by the attendee in control.
    void ShareConnection(uint32_t clientID) override;
    void UnshareConnection(uint32_t clientID) override;
    int IsApplicationSharing() override;
    int GetSharingApplicationNumber() override;
    int GetSharingWindowNumber();
    int UpdateLocalApplicationToRemote();
    void UpdateSharingApplicationMenu(const CXhAppList& list);
    void RefreshSharingApplication(const std::vector<uint8_t>& record);
    void SetLinuxClientIDMask();
    uint32_t XR_CLIENT_ID(Window window) override;
    void SetApplicationWindowClientID();
    void CloseBroviaWindow();
    Window GetWebBrowseWindow() const { return m_wWebBrowseWindow; }
    void SetWebBrowseWindow(Window w) override { m_wWebBrowseWindow = w; }
    void AppListTick();
    void BrowserWindowTick();

    // Remote control, annotation, pause and views.
    void OnUserRequestRemoteControl(CXhUser* pUser) override;
    void OnUserTookRemoteControl(CXhUser* pUser) override;
    void ApproveControlWithUser(uint32_t id) override;
    void DeclineControlWithUser(uint32_t id) override;
    void StartAutoPromptMsg(uint32_t id) override;
    void ShareControlWithUser(uint32_t id) override;
    void UnshareControlWithUser(uint32_t id) override;
    void SetRemoteControlStatus(int id) override;
    unsigned long GetRemoteControlStatus() const { return m_dwRemoteCtrlUserId; }
    void QueryPointerPosition();
    void SetRemotePointerPos(int x, int y) override;
    void GetRemotePointerPos(int* x, int* y) const;
    void HandleTipsEvent();
    static gboolean OnTipsEvent(GtkWidget* widget, GdkEventButton* event, gpointer session);
    void DisplayTips(const char* text, int interval);
    void RemoveTips();
    void ShowAnnoTip(const char* text);
    void HideAnnoTip() override;
    int HandleRemoteMouseButtonPress() override;
    int GetRemoteControlPrivilege(uint32_t privilege) override;
    uint32_t GetUserIdByNodeId() override;
    void SetAllowShareUser(uint32_t node) override { m_nShareUser = node; }
    uint32_t GetAllowShareUser() override { return m_nShareUser; }
    void SetCurrentRequestAttendeeId(uint32_t id) override { m_nRequestAttendeeId = id; }
    uint32_t GetCurrentRequestAttendeeId() override { return m_nRequestAttendeeId; }
    void SetSharedUserID(uint32_t id) override { m_UserIdControled = int(id); }
    int IsHandleAttendeeRemoteContrl() override;
    int IsHandleAttendeeAnnoRemoteContrl();
    void OnUserRequestAnnoRemoteControl(CXhUser* pUser) override;
    void AddCurrentRequestAnnoAttendeeId(uint32_t id) override;
    void ApproveAnnoControlWithUser(uint32_t id) override;
    void DeclineAnnoControlWithUser(uint32_t id) override;
    void ShareAnnoControlWithUser(uint32_t id) override;
    void UnshareAnnoControlWithUser(uint32_t id) override;
    void ShareAnnoQkControlWithUser() override;
    void DisableAnnoRemoteCtrl(uint32_t id) override;
    int GetAnnoState() override { return m_bAnnoMode; }
    void AnnoTimer(unsigned long id);
    int DestroyAnno();
    int SendPermitMsg();
    void GetColorIndexFromConf(int* pIndex) override { CXAsSession::GetColorIndexFromConf(pIndex); }
    void RefleshDocview();
    void OnAnnoPopupMenu() override;
    void GrabKeyboardOfFocusWindow(int status) override;
    int OnPauseSharing(int bflagPause) override;
    void PauseSharing();
    void ResumeSharing();
    void OnShowFullView(int status) override;
    void PositionMeetingWindow(int nPos);
    void ReturnToMeetingWin() override;
    void MinimizeMeetingWin();
    void StartControlMsgDisppear() override;

    // State, for the window and the tests.
    CASArmClient* GetArmClient() { return m_pArmClient.get(); }
    CXhAsce* GetEngine() { return m_pXhAsce.get(); }
    // The table its engine and attachment client are given.
    const TShareHooks* GetOwnerHooks() const { return m_pOwner; }
    CXhScreenDumper* GetScreenDumper() { return m_pScreenDumper.get(); }
    CXhAnnoContainer* GetAnnoContainer() { return m_pXAnnoContainer.get(); }
    IXhSessionWindow* GetSessionWindow() { return m_pSessionWin.get(); }
    CXRelayConnection* GetXRelayConnection() { return m_pXrConnection.get(); }
    CXAsTimer* GetTimer(uint32_t id);
    CXAsTimeOut* GetXRelayDeviceTimeout() { return m_pXRelayDeviceTimeout.get(); }
    CXAsTimeOut* GetTipsTimeout() { return m_pXDisplayTipsTimeout.get(); }
    GtkWidget* GetTipsWidget() const { return TipsWidget; }
    int IsSharingPaused() const { return m_bSharingPaused; }
    int IsDestroyPending() const { return m_nDestroyMyself; }
    int GetXServerVersion() const { return m_nXServerVersion; }
    uint32_t GetAVGTime() const { return m_AVGTime; }
    int GetWaitTimes() const { return m_waittimes; }
    int GetDisappearCount() const { return int(m_nDisppearPromptWindow); }
    Window GetAnnoWindow() const { return m_annowin; }
    int GetAppWinClientID() const { return m_nAppWinClientID; }
    void SetWMClientID(int id) { m_nWSMClientID = id; }
    // The sampler's pace (tests keep its cycles in hand).
    void SetSamplerOptions(const XhSamplerOptions& options) { m_samplerOptions = options; }
    static int GetKeyFrameCount();


protected:
    // For a maker that hands the session more: pContext, what it hands from
    // above (XAsSession.h; null: nothing); dpy, the display that is shared
    // (null: the default GDK display); pOwner, the table (TsHooks.h) its
    // sharing engine and attachment client are given: trace, gzip, JPEG and
    // flush (null: none). Both must outlive the session.
    CXHostSession(void* wiParent, int nType, int meetingType, const XAsSessionContext* pContext, Display* dpy,
                  const TShareHooks* pOwner);
private:
    // Sends one buffer; false when the send failed.
    bool SendBuffer(int32_t (*get)(LPTsAsce, uint8_t**, uint32_t*), int32_t (*clear)(LPTsAsce, uint32_t),
                    uint32_t channel, uint32_t priority);
    void SendEvent(int32_t type, int32_t param);
    // (Re)creates a timer object and sets the id at the period; false when
    // it cannot be made.
    bool SetSessionTimer(std::unique_ptr<CXAsTimer>& timer, uint32_t id, uint32_t period);
    void StopSessionTimer(std::unique_ptr<CXAsTimer>& timer, uint32_t id);
    void RestartSampleTimers();
    // The extension's wait, input device, loader and link, closed.
    void CloseXRelay();
    void SwitchSamplerColor(void (CXhScreenDumper::*pfnSwitch)());
    // Records of the list that are shared (and, when picked, picked by the
    // presenter); 1 for the desktop types, 0 for others.
    int CountShared(bool picked);
    void StopSampleTimers();

    CXhAppList m_stuboldList;
    // The owner's table its engine and attachment client are given.
    const TShareHooks* m_pOwner;
    // Made before and gone after everything that sends through it.
    CXAsCipher m_cipher{CXAsCipher::kPresenterTexts};
    std::unique_ptr<CASArmClient> m_pArmClient;
    std::unique_ptr<IXhSessionWindow> m_pSessionWin;
    std::unique_ptr<CXAsTimer> m_pTimer, m_pXrConnTimer, m_pAppListTimer, m_pBvBrowserTimer, m_pRequestDgaImageTimer,
        m_pFlushXRelayOutputTimer, m_pXhAnnoTimer;
    std::unique_ptr<CXAsTimeOut> m_pXRelayDeviceTimeout;
    std::unique_ptr<CXRelayLoader> m_pXRelayLoader;
    std::unique_ptr<CXRelayInputDevice> m_pXRelayInput;
    std::unique_ptr<CXRelayConnection> m_pXrConnection;
    std::unique_ptr<CXhAsce> m_pXhAsce;
    char m_szNodeName[256] = {};
    int m_bAutoRCtrl = 0;
    CXhAppList m_appList;
    int m_bBroviaWinDeleted = 0;
    int m_bXRelayLoaded = 0;
    int m_bXRelayConnected = 0;
    int m_bXRelayListen = 0;
    int m_bAnnoMode = 0;
    Window m_annowin = 0;
    std::unique_ptr<CXhAnnoContainer> m_pXAnnoContainer;
    Window wiNsWinClient = 0;
    // Kept with their first values; nothing reads them.
    Window wiNsWinFrame = 0;
    int m_nXPos = 0, m_nYPos = 0;
    tagXRelayVisual m_XhVisual{};
    Colormap m_ColorMap = 0;
    Display* m_pDpy = nullptr;
    long m_nTimeCount = 0, m_nTimeUsed = 0;
    int m_bFirstTick = 1;
    int m_nSkipTimerNum = 0, m_nNoChangedRowNum = 0;
    Window m_StarOffice_winClient = 0;
    int m_StarOffice_Share = 0;
    Cursor m_cArrow = 0;
    std::unique_ptr<CXhScreenDumper> m_pScreenDumper;
    std::unique_ptr<CXAsTimer> m_pScrDumpTimer, m_pScrUndumpTimer;
    XImage* m_pChangedImage = nullptr;
    XImage* m_pAnnotationImage = nullptr;
    int m_iAnnoImageSize = 0;
    tagXRelayPixmapInfo m_XhPixInfo;
    int m_nDestX = 0, m_nDestY = 0;
    int m_nSrcX = 0, m_nSrcY = 0;
    int m_nWidth = 0, m_nHeight = 0;
    int m_nBitPerRGB = 0;
    int m_nRedMask = 0;
    int m_nShareMethod = 0;
    int m_nDestroyMyself = 0;
    int m_UserIdControled = 0;
    Window m_msgAnnoTip = 0;
    int m_bSharingPaused = 0;
    int m_bWholeImage = 0;
    Cursor m_cClock = 0;
    int m_nWSMClientID = 0;
    int m_nAppWinClientID = 0;
    int m_bErrorHandlerSetted = 0;
    XErrorHandler m_pfnPreviousErrorHandler = nullptr;
    int m_dispwidth = 0, m_dispheight = 0;
    int m_nTimerNumPerChange = 0;
    int m_bScrTimerPause = 1;
    int m_nXServerVersion = 0;
    int m_nCurrentPointerPos = 0;
    struct PointerPosHis {
        int x = 0, y = 0;
    } m_nPointerPosHis[20];
    std::unique_ptr<CXAsTimeOut> m_pXDisplayTipsTimeout;
    std::unique_ptr<CXAsTimer> m_pQueryPointerPosTimer;
    int m_nRemoteCtrlPointerPosX = 0, m_nRemoteCtrlPointerPosY = 0;
    uint32_t m_dwRemoteCtrlUserId = 0;
    Window m_msgWindow = 0;
    GtkWidget* TipsWidget = nullptr;
    GtkWidget* TipsAnnoWidget = nullptr;
    uint32_t m_nShareUser = 0;
    uint32_t m_nRequestAttendeeId = 0;
    Window m_wWebBrowseWindow = 0;
    int m_nIsEvenShared = 0;
    int brovia_restart = 0;
    int m_nOldSharingCount = 0;
    int m_nLocalPointerPosX = -1, m_nLocalPointerPosY = -1;
    std::unique_ptr<CXAsTimer> m_pSharePointerPosTimer;
    uint32_t m_AVGTime = 0;
    float m_bottomloadfactor = 0.45f, m_toploadfactor = 10.0f, m_acpttoploadfactor = 2.0f,
          m_acptbottomloadfactor = 0.8f;
    int m_waittimes = 0;
    float m_AVGpercent = 0.9f;
    int m_applist_loop = 0;
    std::unique_ptr<char[]> CoWinTitle;
    Window CoWinId = 0;
    tagXvPalette m_256ColorPalette{};
    int m_bDisppearPromptWindow = 0;
    uint32_t m_nDisppearPromptWindow = 0;
    int m_bSupportAnnotation = 1;

    Display* m_pDisplay = nullptr;
    XhSamplerOptions m_samplerOptions;
};

}  // namespace appshare
