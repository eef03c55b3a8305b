// The presenting session: its life, its timers and time-outs, the flush of
// the protocol engine's four buffers, its module events and the payload
// cipher.
#include "appshare/host/XhHostSession.h"
#include "appshare/host/XhErrorHandler.h"

#include "appshare/host/XRelayClient.h"
#include "appshare/protocol/tshapi/TsAsce.h"
#include "appshare/protocol/tshapi/TsRcvEntry.h"
#include "appshare/protocol/tshapi/TsSendBuffer.h"
#include "appshare/protocol/tshapi/TsWire.h"
#include "appshare/common/AsTrace.h"
#include "appshare/common/XAsSession.h"
#include "base/OXTrace.h"
#include "platform/trvbase/TRVHandleTable.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace appshare {

namespace {

// Passed to OX_ASSERT as the unit name for the checks in this file.
constexpr char kUnit[] = "XhHostSession.cpp";
// These three stand in for the real screen size and depth when Enroll runs without a display.
constexpr int kNoDisplayWidth = 1152;
constexpr int kNoDisplayHeight = 900;
constexpr int kNoDisplayDepth = 24;
// Period given to SetSessionTimer for the flush timer. Each tick of that timer runs one pass over
// the four send buffers.
constexpr uint32_t kFlushPeriod = 20;
// The packet head in the send buffers: number (u8) and size (u32).
constexpr uint32_t kPacketHead = 5;
// Number of the packet that closes a run in FlushTSharePduBufferEx; the packets before it travel
// as the data that belongs to its options.
constexpr uint8_t kOptionPacket = 199;
// The option packet's data begins behind its head and a share header.
constexpr uint32_t kOptionSkip = 9;

// One buffer for the whole process, not one per session: the session constructor resets it and
// ChangeViewWindowTitle overwrites it.
char m_sQKAppWindowTitle[256] = "Share Application";
IXhSessionWindow* MakePresenterWindow(CXHostSession* pSession)
{
    return new CXhSessionWindow(pSession);
}

// Read when a session is constructed, so a change affects only sessions built afterwards.
PFN_XH_CREATE_SESSION_WINDOW g_pfnCreateWindow = MakePresenterWindow;

}  // namespace

// Null is accepted: the session constructor tests the pointer and then goes on without a window.
void XhSetSessionWindowFactory(PFN_XH_CREATE_SESSION_WINDOW pfnCreate)
{
    g_pfnCreateWindow = pfnCreate;
}

PFN_XH_CREATE_SESSION_WINDOW XhGetSessionWindowFactory()
{
    return g_pfnCreateWindow;
}

bool XhIsDesktopSessionType(int type)
{
    return type == XmDesktopSharingSession || type == XmOCDesktopSharingSession ||
           type == XmOCDesktopViewingSession || type == XmRADesktopSharingSession;
}

// Shares no type with XhIsDesktopSessionType, but the two do not cover everything:
// XmApplicationSharingCoBrowserSession, for one, is in neither.
bool XhIsApplicationSessionType(int type)
{
    return type == XmApplicationViewingSession || type == XmApplicationSharingSession ||
           type == XmApplicationSharingBroviaSession || type == XmOCApplicationViewingSession ||
           type == XmOCApplicationSharingSession;
}

// Consulted only on the AES path of FlushTSharePduBuffer. A number not listed is enciphered, so a
// new packet type that peers must read in clear has to be added here.
bool XhPacketGoesInClear(uint8_t packetNumber)
{
    switch (packetNumber) {
    case 1:
    case 2:
    case 5:
    case 10:
    case 12:
    case 16: return true;
    default: return false;
    }
}

// Hands out the live buffer, not a copy, so the text a caller holds changes with the next title.
// It carries at most 255 characters and the terminator.
const char* XhGetQkAppWindowTitle()
{
    return m_sQKAppWindowTitle;
}

// The window's constructor stands with the session too, for the same reason.
CXhSessionWindow::CXhSessionWindow(CXHostSession* pSession)
    : CXhSessionWindow(static_cast<IXhHostSessionUI*>(pSession))
{
    // Set in the body because a constructor that delegates to another may not also initialise
    // members in its list.
    m_pSession = pSession;
}

// The engine's constructor stands with the session: the engine names the
// session's class, whose definition lies above it.
CXhAsce::CXhAsce(CXHostSession* pSession)
    : CXhAsce(pSession, pSession, pSession ? pSession->GetOwnerHooks() : nullptr)
{
}

// Passes null for the context, the display and the owner's hooks, so the display comes from
// CXAsSession::GetXDisplay.
CXHostSession::CXHostSession(void* wiParent, int nType, int meetingType)
    : CXHostSession(wiParent, nType, meetingType, nullptr, nullptr, nullptr)
{
}

// Works in stages that each tolerate a missing display: base state first, then the ARM client, the
// window, the screen figures and the X error handler. The protocol engine is not made here; it
// waits for ArmConnected.
CXHostSession::CXHostSession(void* wiParent, int nType, int meetingType, const XAsSessionContext* pContext,
                             Display* dpy, const TShareHooks* pOwner)
    : CXAsSession(wiParent, nType, meetingType), m_pOwner(pOwner)
{
    SetSessionContext(pContext);
    OX_ASSERT(kUnit, wiParent);
    // This side presents: the attachment client and the conference
    // manager's events take it for the presenter.
    SetPresenter(1);
    // A display passed in wins over the base class's one. Both may be null, and the X calls below
    // are therefore guarded.
    m_pDisplay = dpy ? dpy : CXAsSession::GetXDisplay();
    // True for on-call sharing of an application or desktop, and for every session type in a
    // support meeting.
    m_bAutoRCtrl = (IsOnCallSession() && (nType == XmOCApplicationSharingSession || nType == XmOCDesktopSharingSession)) ||
                   meetingType == kXmSupportMeetingType;
    m_pArmClient = std::make_unique<CASArmClient>(this);
    // A window needs both a parent and a display. Every later use of m_pSessionWin tests it,
    // because a session can run without one.
    if (wiParent && m_pDisplay) {
        const int screen = DefaultScreen(m_pDisplay);
        appshare::XAsInitVisualInfo(m_pDisplay, screen);
        XTorvaSessionTrace("as depth=%d,default depth=%d", appshare::XAsGetDepth(m_pDisplay, screen),
                           DefaultDepth(m_pDisplay, screen));
        XCreateDefault256Colormap(m_pDisplay, screen, RootWindow(m_pDisplay, screen), &m_256ColorPalette);
        if (g_pfnCreateWindow)
            m_pSessionWin.reset(g_pfnCreateWindow(this));
        if (m_pSessionWin) {
            m_pSessionWin->Create(wiParent);
            m_pSessionWin->Show();
            // The share menu stays disabled until ArmConnected has an engine to serve it.
            m_pSessionWin->DisableShareMenu();
        } else {
            XTorvaSessionTrace("CXHostSession - no host window");
        }
    }
    XhInitPixmapCache();
    if (m_pDisplay) {
        m_dispwidth = DisplayWidth(m_pDisplay, DefaultScreen(m_pDisplay));
        m_dispheight = DisplayHeight(m_pDisplay, DefaultScreen(m_pDisplay));
    }
    // Integer division: a height of 1080 gives 4, 900 gives 3, and a height below 256 gives 0.
    m_nTimerNumPerChange = m_dispheight / 256;
    // An Xlib error handler holds for the whole process, so it is installed only for the types
    // listed; XmApplicationViewingSession, for example, leaves the current handler in place.
    switch (nType) {
    case XmApplicationSharingSession:
    case XmDesktopSharingSession:
    case XmApplicationSharingBroviaSession:
    case XmOCApplicationViewingSession:
    case XmOCApplicationSharingSession:
    case XmOCDesktopSharingSession:
    case XmOCDesktopViewingSession:
    case XmRADesktopSharingSession:
        // XSetErrorHandler returns the handler it replaces. It is kept in the session for the
        // destructor to put back, and copied to DefaultErrorHandler.
        m_pfnPreviousErrorHandler = XSetErrorHandler(XhErrorHandler);
        DefaultErrorHandler = m_pfnPreviousErrorHandler;
        // Tells the destructor that there is a handler to restore; without it, an unlisted type
        // would overwrite a handler it never replaced.
        m_bErrorHandlerSetted = 1;
        break;
    default: break;
    }
    std::snprintf(m_sQKAppWindowTitle, sizeof m_sQKAppWindowTitle, "%s", "Share Application");
}

// Takes the session apart while the display is still usable. The flush timer stops before the
// engine whose buffers it reads is deleted, the XRelay connection closes before the engine goes,
// and the window outlives both.
CXHostSession::~CXHostSession()
{
    XTorvaSessionTrace("CXHostSession.~CXHostSession - delete session object");
    m_pScreenDumper.reset();
    if (!m_bBroviaWinDeleted)
        CloseBroviaWindow();
    StopSessionTimer(m_pTimer, kXhFlushTimer);
    StopSessionTimer(m_pXhAnnoTimer, kXhAnnoTimer);
    StopSessionTimer(m_pXrConnTimer, kXhXRelayConnTimer);
    if (m_pXDisplayTipsTimeout)
        m_pXDisplayTipsTimeout->CancelTimeOut();
    m_pXDisplayTipsTimeout.reset();
    StopSessionTimer(m_pQueryPointerPosTimer, kXhQueryPointerPosTimer);
    if (m_msgWindow && m_pDisplay)
        XDestroyWindow(m_pDisplay, m_msgWindow);
    // Restores the handler only if the constructor installed one, and clears the flag so that it
    // happens once.
    if (m_bErrorHandlerSetted) {
        XTorvaSessionTrace("Begin reset X error handler");
        XSetErrorHandler(m_pfnPreviousErrorHandler);
        m_bErrorHandlerSetted = 0;
        XTorvaSessionTrace("Finish reset X error handler");
    }
    StopSessionTimer(m_pAppListTimer, kXhAppListTimer);
    StopSessionTimer(m_pBvBrowserTimer, kXhBrowserTimer);
    StopSessionTimer(m_pRequestDgaImageTimer, kXhRequestDgaImageTimer);
    StopSessionTimer(m_pFlushXRelayOutputTimer, kXhFlushXRelayOutputTimer);
    XTorvaSessionTrace("Delete XRelay connection");
    CloseXRelay();
    XTorvaSessionTrace("Delete XhAsce");
    m_pXhAsce.reset();
    XTorvaSessionTrace("Delete ARM client");
    m_pArmClient.reset();
    XTorvaSessionTrace("Delete AnnoContainer");
    DestroyAnno();
    XTorvaSessionTrace("Delete session annotation tip");
    if (m_msgAnnoTip && m_pDisplay)
        XDestroyWindow(m_pDisplay, m_msgAnnoTip);
    RemoveTips();
    HideAnnoTip();
    XTorvaSessionTrace("Delete session window");
    m_pSessionWin.reset();
    StopSessionTimer(m_pSharePointerPosTimer, kXhSharePointerPosTimer);
    StopSessionTimer(m_pScrUndumpTimer, kXhScrUndumpTimer);
    StopSessionTimer(m_pScrDumpTimer, kXhScrDumpTimer);
    if (m_stuboldList.GetCount())
        m_stuboldList.RemoveAll();
    XTorvaSessionTrace("CleanupPixmapCache");
    XhCleanupPixmapCache();
    XTorvaSessionTrace("CXHostSession.~CXHostSession - finish delete session object");
}

// Undoes the XRelay set-up from the outside in: the pending device time-out, then the input
// device, then the loader, and last the connection. Each member is null afterwards, so a second
// call finds nothing to do.
void CXHostSession::CloseXRelay()
{
    if (m_pXRelayDeviceTimeout)
        m_pXRelayDeviceTimeout->CancelTimeOut();
    m_pXRelayDeviceTimeout.reset();
    if (m_pXRelayInput)
        m_pXRelayInput->Unload();
    m_pXRelayInput.reset();
    m_pXRelayLoader.reset();
    // The display side is closed before the connection object disconnects and is deleted; without
    // a display only the second half runs.
    if (m_pXrConnection) {
        if (m_pDisplay)
            XRelayCloseConnection(m_pDisplay);
        m_pXrConnection->Disconnect();
        m_pXrConnection.reset();
    }
}

// Creates the timer on first use and restarts an existing one under the same id, so calling it
// twice does not leave two timers running. It returns true only when SetTimer reports 0. The
// session is passed as the receiver, so ticks arrive in OnTimerTick.
bool CXHostSession::SetSessionTimer(std::unique_ptr<CXAsTimer>& timer, uint32_t id, uint32_t period)
{
    if (timer)
        timer->StopTimer(id);
    else
        timer = std::make_unique<CXAsTimer>(m_pDisplay, GetTimerClock());
    return timer && timer->SetTimer(id, period, this) == 0;
}

// Deletes the timer as well as stopping it, which is why GetTimer gives null for a stopped timer.
// A timer that was never started is accepted.
void CXHostSession::StopSessionTimer(std::unique_ptr<CXAsTimer>& timer, uint32_t id)
{
    if (timer)
        timer->StopTimer(id);
    timer.reset();
}

// Lends the pointer; the session keeps ownership and StopSessionTimer ends its life. Null means
// that the timer does not exist or that the id is not in the switch.
CXAsTimer* CXHostSession::GetTimer(uint32_t id)
{
    switch (id) {
    case kXhFlushTimer: return m_pTimer.get();
    case kXhXRelayConnTimer: return m_pXrConnTimer.get();
    case kXhAppListTimer: return m_pAppListTimer.get();
    case kXhBrowserTimer: return m_pBvBrowserTimer.get();
    case kXhScrDumpTimer: return m_pScrDumpTimer.get();
    case kXhScrUndumpTimer: return m_pScrUndumpTimer.get();
    case kXhAnnoTimer: return m_pXhAnnoTimer.get();
    case kXhQueryPointerPosTimer: return m_pQueryPointerPosTimer.get();
    case kXhSharePointerPosTimer: return m_pSharePointerPosTimer.get();
    default: return nullptr;
    }
}

// Starts the connection and returns 0 in every case, so a caller cannot learn from the result
// whether enrolment began. The engine is built later, in ArmConnected.
int CXHostSession::Enroll(const char* lpszSvrAddr, const char* lpszNodeName, uint32_t nodeId, uint32_t confHandle,
                          uint32_t sessionHandle)
{
    XTorvaSessionTrace("CXHostSession.Enroll - server_addr=%s, node_name=%s, node_id=%x, confHandle=%x, "
                       "session_handle=%x",
                       lpszSvrAddr ? lpszSvrAddr : "", lpszNodeName ? lpszNodeName : "", nodeId, confHandle,
                       sessionHandle);
    // A name too long for m_szNodeName is cut, and a null name is stored as an empty string. The
    // ARM client still gets the caller's own pointer below.
    std::snprintf(m_szNodeName, sizeof m_szNodeName, "%s", lpszNodeName ? lpszNodeName : "");
    if (!m_pArmClient) {
        OX_ASSERT(kUnit, m_pArmClient);
        return 0;
    }
    if (m_pDisplay) {
        const int screen = DefaultScreen(m_pDisplay);
        // The presenter's screen figures are handed over before Initialize, which begins the
        // enrolment.
        m_pArmClient->SetArmEnrollUserInfo(XAS_USER_PRESENTER, DisplayWidth(m_pDisplay, screen),
                                           DisplayHeight(m_pDisplay, screen), appshare::XAsGetDepth(m_pDisplay, screen));
    } else {
        m_pArmClient->SetArmEnrollUserInfo(XAS_USER_PRESENTER, kNoDisplayWidth, kNoDisplayHeight, kNoDisplayDepth);
    }
    // Only the low 16 bits of the conference handle go on: 0x12345 would arrive as 0x2345.
    m_pArmClient->Initialize(lpszSvrAddr, lpszNodeName, nodeId, uint16_t(confHandle), sessionHandle);
    return 0;
}

// Turns an enrolled session into a working one: engine first, then the X extension, the share menu
// and the flush timer. It returns 1 only when the engine cannot be allocated, and then nothing
// after that step has been started.
int CXHostSession::ArmConnected(ARMUserID userId, char* lpUserName)
{
    XError = 0;
    // A second connection replaces the engine, so pointers taken from the old one, such as the
    // result of GetUserMgr, end here. The nothrow form makes the null test below meaningful.
    m_pXhAsce.reset(new (std::nothrow) CXhAsce(this));
    if (!m_pXhAsce) {
        OX_ASSERT(kUnit, m_pXhAsce);
        return 1;
    }
    XTorvaSessionTrace("XHostSession::ArmConnected - Init T.Share user_id=%x, name=%s", userId,
                       lpUserName ? lpUserName : "");
    m_pXhAsce->Initialize(m_pDisplay, userId, lpUserName ? lpUserName : "");
    // The extension's method needs the extension: asked of the server once.
    if (m_pDisplay && !m_pXRelayLoader) {
        m_pXRelayLoader = std::make_unique<CXRelayLoader>();
        m_bXRelayLoaded = m_pXRelayLoader->Load(m_pDisplay);
        SetExtensionLoaded(m_bXRelayLoaded);
        // The input device is made only when the extension loaded, so m_pXRelayInput is null
        // otherwise and CloseXRelay tests it.
        if (m_bXRelayLoaded) {
            m_pXRelayInput = std::make_unique<CXRelayInputDevice>();
            m_pXRelayInput->Load(m_pDisplay);
        }
    }
    if (m_pSessionWin)
        m_pSessionWin->EnableShareMenu();
    // Started last, so that the first tick finds an initialised engine. On a reconnection
    // SetSessionTimer restarts the existing timer.
    SetSessionTimer(m_pTimer, kXhFlushTimer, kFlushPeriod);
    return 0;
}

int CXHostSession::ArmUserJoin(unsigned long userId, char* name, int nameLen)
{
    if (m_pXhAsce)
        m_pXhAsce->TsAsceJoin(uint32_t(userId), name, nameLen);
    return 0;
}

// The engine hears of the departure before the window is asked to handle its two user menus.
int CXHostSession::ArmUserLeft(ARMUserID userId)
{
    if (m_pXhAsce)
        m_pXhAsce->UserLeft(userId);
    if (m_pSessionWin) {
        m_pSessionWin->HandleMenuUsers();
        m_pSessionWin->HandleMenuAnnoUsers();
    }
    return 0;
}

// Ignores the id of the new user and brings shared state up to date for everyone. The menus and
// the pointer are handled independently, so a session without a window still shares its pointer
// again.
void CXHostSession::UserJoinIndication(uint32_t)
{
    CXhUserMgr* users = GetUserMgr();
    // The menus follow new users only while there are fewer than 21: the join that makes 20
    // updates them, the one that makes 21 does not.
    if (m_pSessionWin && users && users->GetUserNumber() < 21) {
        m_pSessionWin->HandleMenuUsers();
        m_pSessionWin->HandleMenuAnnoUsers();
    }
    // With share method 2 the cursor is shared again first and then the last stored pointer
    // position; the application screen is reset only for the two application sharing types, and
    // only if a dumper exists.
    if (m_nShareMethod == 2 && IsApplicationSharing() && m_pXhAsce) {
        m_pXhAsce->ShareDummyMouseCursor();
        m_pXhAsce->ShareDummyMouseMove(m_nLocalPointerPosX, m_nLocalPointerPosY);
        if ((GetSessionType() == XmApplicationSharingSession ||
             GetSessionType() == XmApplicationSharingBroviaSession) &&
            m_pScreenDumper)
            m_pScreenDumper->ResetApplicationScreen();
    }
}

// Repeats the cursor and position step of UserJoinIndication, under the same condition, without
// touching menus or the dumper.
void CXHostSession::ClearTShareCacheIndication()
{
    if (m_nShareMethod == 2 && IsApplicationSharing() && m_pXhAsce) {
        m_pXhAsce->ShareDummyMouseCursor();
        m_pXhAsce->ShareDummyMouseMove(m_nLocalPointerPosX, m_nLocalPointerPosY);
    }
}

int CXHostSession::HandleAsPdu(unsigned char* data, long size, unsigned char* opt, long optSize)
{
    if (!m_pXhAsce) {
        OX_ASSERT(kUnit, m_pXhAsce);
        return 0;
    }
    // One usable part is enough: the packet is dropped only when both the data and the options are
    // missing or have no positive size.
    if ((!data || size <= 0) && (!opt || optSize <= 0)) {
        XTorvaSessionTrace("Received invalid AS pdu package!!!");
        return 0;
    }
    TShRcvConnectDataCallBack(&m_pXhAsce->GetTsAsce(), data, int32_t(size), opt, int32_t(optSize));
    return 0;
}

// Both arguments are ignored; every call asks the engine for the same refresh.
void CXHostSession::FlowControl(unsigned long, unsigned long)
{
    if (m_pXhAsce)
        m_pXhAsce->RequestRefreshScreen(15000);
}

int32_t CXHostSession::GetArmBufferLength()
{
    return m_pArmClient ? m_pArmClient->GetArmBufferLength() : 0;
}

void CXHostSession::ClearCommunicationBuffer(int priority)
{
    if (m_pArmClient)
        m_pArmClient->ClearCommStackQueuedData(uint32_t(priority));
}

// Single entry point for all session timers. The window's idle work runs on every tick whatever
// the id, and the request to destroy the session is tested before the id is looked at.
void CXHostSession::OnTimerTick(DWORD dwId)
{
    if (m_pSessionWin)
        m_pSessionWin->OnIdle();
    // Destruction is requested by flag and carried out here, on the next tick of whichever timer
    // fires first.
    if (m_nDestroyMyself == 1) {
        // Nothing of the session may be touched after this.
        DestroySession();
        return;
    }
    switch (dwId) {
    case kXhFlushTimer:
        FlushTShareBuffers();
        // The tips time-out has no timer of its own; it advances only while the flush timer runs.
        if (m_pXDisplayTipsTimeout)
            m_pXDisplayTipsTimeout->Tick();
        break;
    case kXhXRelayConnTimer:
        if (m_pXrConnection)
            m_pXrConnection->OnIdle();
        if (m_pXhAsce)
            m_pXhAsce->OnIdle();
        // Likewise the device time-out advances only on ticks of the XRelay connection timer,
        // after the connection and the engine have had their idle turn.
        if (m_pXRelayDeviceTimeout)
            m_pXRelayDeviceTimeout->Tick();
        break;
    case kXhAppListTimer: AppListTick(); break;
    case kXhBrowserTimer: BrowserWindowTick(); break;
    case kXhRequestDgaImageTimer:
        if (m_pXhAsce)
            m_pXhAsce->RequestDgaImage();
        break;
    case kXhFlushXRelayOutputTimer:
        if (m_pXhAsce)
            m_pXhAsce->RequestFlushXRelayOutput();
        break;
    case kXhScrDumpTimer: ScreenSampleTick(); break;
    case kXhAnnoTimer:
        if (m_pXhAsce)
            m_pXhAsce->OnIdle();
        AnnoTimer(kXhAnnoTimer);
        break;
    case kXhQueryPointerPosTimer: QueryPointerPosition(); break;
    case kXhSharePointerPosTimer: SharePointerPosTick(); break;
    default: break;
    }
}

// Receives expired time-outs and tells them apart by m_ID; an unknown id is ignored.
void CXHostSession::TimeOutHandler(CXAsTimeOut* pTimeOut)
{
    if (!pTimeOut) {
        OX_ASSERT(kUnit, pTimeOut);
        return;
    }
    switch (pTimeOut->m_ID) {
    case kXhXRelayDeviceTimeOut: {
        XTorvaSessionTrace("Detect XRelay device is not opened properly. Prompt user to restart X Server,"
                           "m_bXRelayListen is %d",
                           m_bXRelayListen);
        if (m_pXRelayDeviceTimeout)
            m_pXRelayDeviceTimeout->CancelTimeOut();
        m_pXRelayDeviceTimeout.reset();
        // The first expiry is a second chance: listen again, arm a new time-out of 4000 and set
        // the flag. If that one expires too, the flag is found set and control goes on to the
        // error message, so the user is told only after two failures.
        if (!m_bXRelayListen) {
            if (m_pXrConnection)
                m_pXrConnection->ReListen();
            m_pXRelayDeviceTimeout = std::make_unique<CXAsTimeOut>(kXhXRelayDeviceTimeOut);
            m_pXRelayDeviceTimeout->SetTimeOut(this, 4000);
            m_bXRelayListen = 1;
            break;
        }
        // For this session type the Brovia window is closed before the message, and the session
        // window is positioned at 0, 0.
        if (GetSessionType() == XmApplicationSharingBroviaSession) {
            CloseBroviaWindow();
            if (m_pSessionWin)
                m_pSessionWin->PositionWindow(0, 0, 1);
        }
        static const char kRest[] = " To share desktop,\nappplication or web browser with meeting attendees, first "
                                    "choose Options from \nthe Meeting menu then select Better for complex graphics.";
        std::string text = GetMeetingType() == 4 ? "Authorized X server extension - XRelay is not installed."
                                                 : "Torva authorized X server extension - XRelay is not installed.";
        text += kRest;
        ErrorMsgBox(const_cast<char*>(text.c_str()));
        break;
    }
    case kXhTipsTimeOut:
        if (m_pXDisplayTipsTimeout)
            m_pXDisplayTipsTimeout->CancelTimeOut();
        // The handler runs inside the time-out's own Tick: the object goes
        // once the tick is over (RemoveTips keeps it until the next tip).
        RemoveTips();
        break;
    default: break;
    }
}

// The end event goes out first because sending it uses the object. The session must have been
// created with new, and the caller may not use it after this returns; the return value itself
// needs no member.
int CXHostSession::DestroySession()
{
    SendEvent(XmeSessionEnd, 0);
    delete this;
    return 0;
}

void CXHostSession::SendEvent(int32_t type, int32_t param)
{
    // Zero-initialised so that fields FillModuleEvent does not set are not left with stack
    // contents. The event exists only for the duration of the call.
    XmEvent evt{};
    FillModuleEvent(evt, type, param);
    SendModuleEvent(&evt);
}

// Common path for a buffer that is sent whole. True means sent or nothing to send; false means the
// send was refused, and then the buffer is left uncleared so that a later flush can try again. The
// caller must have checked the engine and the ARM client, as both are used here without a test.
bool CXHostSession::SendBuffer(int32_t (*get)(LPTsAsce, uint8_t**, uint32_t*), int32_t (*clear)(LPTsAsce, uint32_t),
                               uint32_t channel, uint32_t priority)
{
    uint8_t* data = nullptr;
    uint32_t size = 0;
    if (get(&m_pXhAsce->GetTsAsce(), &data, &size) != 0 || !data || size == 0)
        return true;
    if (m_pArmClient->SendAsData(channel, priority, data, size, 0) != 0)
        return false;
    clear(&m_pXhAsce->GetTsAsce(), 0);
    return true;
}

// Sent at priority 0 to the whole session, unless an attendee id is set outside a support meeting:
// then that id becomes the channel.
void CXHostSession::FlushTSharePduBufferP0()
{
    if (!m_pArmClient || !m_pXhAsce)
        return;
    uint32_t channel = m_pArmClient->GetSessionId();
    if (GetMeetingType() != kXmSupportMeetingType && m_nRequestAttendeeId)
        channel = m_nRequestAttendeeId;
    SendBuffer(TShareGetBufferDataP0, TShareClearBufferP0, channel, 0);
}

// The only one of the four buffers addressed to the server id instead of the session or an
// attendee.
void CXHostSession::FlushTSharePduBufferP1()
{
    if (!m_pArmClient || !m_pXhAsce)
        return;
    SendBuffer(TShareGetBufferDataP1, TShareClearBufferP1, m_pArmClient->GetServerId(), 2);
}

// Without AES the buffer leaves in one send. With AES it is cut into packets, because the choice
// between clear and enciphered is made per packet number and the flag applies to a whole send.
void CXHostSession::FlushTSharePduBuffer()
{
    if (!m_pArmClient || !m_pXhAsce)
        return;
    const uint32_t channel = m_pArmClient->GetSessionId();
    if (!GetAESFlag()) {
        SendBuffer(TShareGetBufferData, TShareClearBuffer, channel, 3);
        return;
    }
    tagTsAsce& asce = m_pXhAsce->GetTsAsce();
    uint8_t* data = nullptr;
    uint32_t size = 0;
    if (TShareGetBufferData(&asce, &data, &size) != 0 || !data || size == 0)
        return;
    // Packet by packet, each enciphered unless the peers must read it in
    // clear. What did not go out stays for the next flush.
    uint32_t pos = 0;
    // The size in the head counts the head itself, so adding it to pos reaches the next packet.
    // Since packet is checked against size - pos, pos never passes size and the unsigned
    // subtraction cannot wrap.
    while (size - pos > kPacketHead) {
        const uint8_t number = data[pos];
        const uint32_t packet = TSLoadDWORD(data + pos + 1);
        if (packet < kPacketHead || packet > size - pos)
            break;
        // The last argument is 0 for clear and 1 for enciphered. A refused send ends the loop with
        // pos still at this packet, which keeps the packets in order.
        if (m_pArmClient->SendAsData(channel, 3, data + pos, packet, XhPacketGoesInClear(number) ? 0 : 1) != 0)
            break;
        pos += packet;
    }
    // Unsent packets move to the front. With packets of 12 and 18 bytes and the second one
    // refused, pos is 12, so 18 bytes are moved and the stored size becomes 18. The regions may
    // overlap, hence memmove. A rest of 5 bytes or fewer is dropped with the clear below.
    if (pos < size && size - pos > kPacketHead) {
        std::memmove(data, data + pos, size - pos);
        asce.g_commDataSize = size - pos;
        return;
    }
    TShareClearBuffer(&asce, 0);
}

// Sends packets in runs, each closed by an option packet whose payload goes out beside the run.
// Packets not yet followed by an option packet wait in the buffer. Unlike FlushTSharePduBuffer it
// moves no bytes; it records how far it has sent.
void CXHostSession::FlushTSharePduBufferEx()
{
    if (!m_pArmClient || !m_pXhAsce)
        return;
    tagTsAsce& asce = m_pXhAsce->GetTsAsce();
    uint8_t* data = nullptr;
    uint32_t size = 0, sent = 0;
    // Refusing sent > size keeps the unsigned size - pos in the loop from wrapping.
    if (TShareGetCommBufferEx(&asce, &data, &size, &sent) != 0 || !data || size == 0 || sent > size)
        return;
    const uint32_t channel = m_pArmClient->GetSessionId();
    // pos walks over the packets while run marks where the current run began; run and sent are
    // equal at the top of each pass.
    uint32_t pos = sent, run = sent;
    while (size - pos >= kPacketHead + 1) {
        const uint8_t number = data[pos];
        const uint32_t packet = TSLoadDWORD(data + pos + 1);
        if (packet < kPacketHead || packet > size - pos)
            break;
        if (number == kOptionPacket) {
            // A shorter option packet would make packet - kOptionSkip wrap to a huge length.
            if (packet < kOptionSkip)
                break;
            // Packets of 20 and 30 bytes followed by an option packet of 25 send 50 bytes of data
            // from run and 16 bytes of options, and sent becomes 75. The option packet's first 9
            // bytes are not transmitted.
            if (m_pArmClient->SendAsDataEx(channel, 3, data + run, pos - run, data + pos + kOptionSkip,
                                           packet - kOptionSkip, GetAESFlag()) != 0)
                break;
            sent += (pos - run) + packet;
            if (sent >= size)
                break;
            run = pos + packet;
        }
        pos += packet;
    }
    // If packets remain, the next flush resumes at this offset. The buffer is cleared only when
    // everything in it has gone.
    if (sent < size)
        asce.g_commLastSendSizeEx = sent;
    else
        TShareClearBufferEx(&asce, 0);
}

// Runs in order of priority value: 0, 2, then 3 twice. The results are not combined, so a refused
// send in one buffer does not keep the others from being tried.
void CXHostSession::FlushTShareBuffers()
{
    FlushTSharePduBufferP0();
    FlushTSharePduBufferP1();
    FlushTSharePduBuffer();
    FlushTSharePduBufferEx();
}

void CXHostSession::ResetKeyframeAll()
{
    if (m_pXhAsce)
        m_pXhAsce->ResetKeyframeAll();
}

// Makes other programs redraw: a window over the whole screen is mapped and destroyed at once, and
// the server then sends Expose events to the windows it covered.
void CXHostSession::RefreshScreen()
{
    if (!m_pDisplay)
        return;
    const int screen = DefaultScreen(m_pDisplay);
    XSetWindowAttributes attrs{};
    // No background, so the server paints nothing while the window is up. With backing store and
    // save-under off as well, it is not asked to keep the covered contents, which would spare the
    // windows below their redraw.
    attrs.background_pixmap = None;
    attrs.backing_store = NotUseful;
    attrs.save_under = False;
    // Keeps the window manager from intercepting the map request to frame or place the window.
    attrs.override_redirect = True;
    const Window w = XCreateWindow(m_pDisplay, RootWindow(m_pDisplay, screen), 0, 0,
                                   unsigned(DisplayWidth(m_pDisplay, screen)),
                                   unsigned(DisplayHeight(m_pDisplay, screen)), 0, DefaultDepth(m_pDisplay, screen),
                                   InputOutput, CopyFromParent,
                                   CWBackPixmap | CWBackingStore | CWSaveUnder | CWOverrideRedirect, &attrs);
    XMapWindow(m_pDisplay, w);
    XDestroyWindow(m_pDisplay, w);
    // Xlib queues requests; the flush sends them now instead of at some later call.
    XFlush(m_pDisplay);
}

void CXHostSession::Beep()
{
    // Zero percent rings at the keyboard's base volume.
    if (m_pDisplay)
        XBell(m_pDisplay, 0);
}

int CXHostSession::ErrorMsgBox(char* text)
{
    if (m_pSessionWin)
        m_pSessionWin->ErrorMsgBox(text);
    return 0;
}

void CXHostSession::PromptMessage(char* text, int ms)
{
    if (m_pSessionWin)
        m_pSessionWin->PromptMessage(text, ms);
}

void CXHostSession::PositionSessionWindow(int x, int y, int code)
{
    if (m_pSessionWin)
        m_pSessionWin->PositionWindow(x, y, code);
}

// Null until ArmConnected has built the engine. The manager is part of the engine, so the pointer
// must not be kept across a reconnection.
CXhUserMgr* CXHostSession::GetUserMgr()
{
    return m_pXhAsce ? &m_pXhAsce->GetUserMgr() : nullptr;
}

uint32_t CXHostSession::GetNodeIdByUserId(uint32_t userId)
{
    return m_pArmClient ? m_pArmClient->GetNodeIdByUserId(userId) : 0;
}

int CXHostSession::IsMobileClient(uint32_t userId)
{
    return m_pArmClient && m_pArmClient->IsMobileClient(userId) ? 1 : 0;
}

void CXHostSession::SetQkHostMode(int status)
{
    if (m_pSessionWin)
        m_pSessionWin->SetQkHostMode(status);
}

// Acts on one type only and does not store it; the session's own type stays as constructed.
void CXHostSession::SetCoSessionType(int type)
{
    if (type == XmApplicationSharingCoBrowserSession && m_pSessionWin)
        m_pSessionWin->UpdateAppQuitMenu();
}

void CXHostSession::SetEnableFileTransfer(int flag)
{
    if (m_pSessionWin)
        m_pSessionWin->EnableFileTransfer(flag);
}

// The title is also copied to the shared buffer when there is no window, so XhGetQkAppWindowTitle
// reports it either way; the copy is cut at 255 characters.
void CXHostSession::ChangeViewWindowTitle(char* title)
{
    if (!title)
        return;
    if (m_pSessionWin)
        m_pSessionWin->ChangeViewWindowTitle(title);
    std::snprintf(m_sQKAppWindowTitle, sizeof m_sQKAppWindowTitle, "%s", title);
}

// A null or empty title leaves the previous one in place.
void CXHostSession::SetCoBrowserWindowTitle(char* title)
{
    if (!title || !*title)
        return;
    const size_t n = std::strlen(title);
    // The old buffer is freed before the copy, so title must not point into CoWinTitle. The extra
    // byte carries the terminator.
    CoWinTitle.reset(new char[n + 1]);
    std::memcpy(CoWinTitle.get(), title, n + 1);
}

}  // namespace appshare
