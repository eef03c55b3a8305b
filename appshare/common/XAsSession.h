// The base of every sharing session object: the properties common to the
// viewing and the presenting side, what its maker hands it from above (the
// session context), the path of module events towards the conference
// manager, and the virtual operations that the attachment client, the
// module interface and the windows reach a session through (their order is
// the module's internal contract).
#pragma once

#include "appshare/common/ArmInterface.h"

#include <X11/Xlib.h>

#include <cstdint>

// The host program's clock (player/framework/rvn_pfw_interface.h).
class IRVNClock;

namespace appshare {

// Modules of a meeting client that send and receive module events.
enum tagXmModule : int32_t {
    XmConfMgr = 0,
    XmAppSharing = 1,
    XmDesktopSharing = 2,
    XmPresentation = 3,
    XmDocReview = 4,
    XmWhiteBoard = 5,
    XmChat = 6,
    XmVideo = 7,
    XmAttendeeList = 8,
    XmPolling = 9,
    XmFileSharing = 10,
    XmNetShow = 11,
    XmAudio = 12,
    XmQa = 13,
};
typedef int32_t XmModule;
typedef int32_t XmEventType;
typedef int32_t XmParam;
typedef int32_t XmResult;

// A module event. Every field is 32 bits: instances are handles of the
// process's handle table (XAsSessionHandle), never addresses, and a
// parameter that refers to an object is a handle as well.
struct tagXmEvent {
    XmModule source;
    uint32_t srcInstance;
    XmModule destination;
    uint32_t destInstance;
    XmEventType type;
    XmParam param;
};
typedef tagXmEvent XmEvent;
typedef XmResult (*XmEventHandler)(XmEvent* pEvt);

// Handle-table kind of an event parameter that stands for bytes (a text,
// a key): the sender registers the bytes as a std::vector<uint8_t> and puts
// the handle in the event's param; a text ends with its 0.
constexpr uint32_t kXmParamBytesKind = 0x584D5042;  // "XMPB"
// Handle-table kind of an event parameter that stands for an int the
// conference manager writes (a colour index): a std::shared_ptr<int32_t>.
constexpr uint32_t kXmParamIntKind = 0x584D5049;  // "XMPI"
// Handle-table kind of the parameter of the conference manager's share
// connection event (257): a std::shared_ptr<XmShareConnectionWindows>.
constexpr uint32_t kXmParamWindowsKind = 0x584D5057;  // "XMPW"
struct XmShareConnectionWindows {
    Window sharedWindow;
    Window webBrowseWindow;
};

// Event types of the conference manager that the module acts on.
enum : int32_t {
    XmeRestoreSessionWindow = 3,
    XmeShareConnection = 257,
    XmeRemoteControl = 262,
    XmeAllowShareUser = 264,
    XmePduPackage = 266,
    XmeZVKClearCache = 267,
    XmeZVKReplay = 268,
    XmePresentName = 269,
    XmeAutoAcceptRCtrl = 276,
    XmeRequestRCtrl = 277,
    XmeWithAppList = 278,
    XmeWithProgList = 279,
    XmeAutoReqInputCtrl = 280,
    XmeTimerTick = 286,
    XmeEnableFileTransfer = 308,
    XmeViewWindowMode = 309,
    XmeViewFullScreenMode = 310,
    XmeViewRemoteControl = 311,
    XmeEnableQkHost = 312,
    XmeViewWindowTitle = 313,
    XmeViewUserList = 314,
    XmeEnableQkCustomer = 315,
    XmeAnnotationControl = 317,
    XmeStartAnnotation = 318,
    XmeStopAnnotation = 319,
    XmeSetSessionKey = 769,
    XmeSetE2EFlag = 770,
    XmeSetIVKey = 771,
    XmeEnableAllowAnnotationCSRMenu = 1027,
    XmeDisableAllowAnnotationCSRMenu = 1028,
    XmeStartAnnotationCSRAndCustomer = 1029,
    XmeStartAnnotationCSROnly = 1030,
    XmeAllowCustomerAnnotation = 1031,
    XmeDisallowCustomerAnnotation = 1032,
    XmeSupportAnnotation = 1033,
    XmeCoBrowserWindowTitle = 2051,
    XmeCoBrowserWindowID = 2052,
    XmeCoBrowserSession = 2053,
};

// A session asks the conference manager for the user's annotation colour
// index; the parameter is a kXmParamIntKind handle the manager writes.
constexpr XmEventType XmeGetColorIndex = 260;
// The module event that opens file transfer (the support edition's
// annotation menu sends the module's events 1029 to 1032 of XmAsApi.h).
constexpr XmEventType kXmeLaunchFileTransfer = 307;

// Session kinds.
enum tagXmArmSessionType : int32_t {
    XmDesktopSharingSession = 8,
    XmApplicationSharingCoBrowserSession = 15,
    XmASOfflineViewSession = 88,
    XmOCApplicationViewingSession = 10006,
    XmOCApplicationSharingSession = 10007,
    XmOCDesktopSharingSession = 10008,
    XmOCDesktopViewingSession = 10016,
    XmRAApplicationViewingSession = 20006,
    XmRAApplicationSharingSession = 20007,
    XmRADesktopSharingSession = 20008,
};

typedef uint32_t ARMUserID;

// What the maker of a session hands it from above: the conference
// manager's node-controller accessor (a live meeting's, given to the module
// through XAsSetArmInterface) and the host program's stepped clock
// (converter mode: the shared timer ticks on it). The maker owns it and
// keeps it as long as its sessions, which read it at each use; a null
// member is a part the maker does not have.
struct tagXAsSessionContext {
    IArmGetNodeController pfnGetNodeController;
    IRVNClock* pClock;
};
typedef tagXAsSessionContext XAsSessionContext;

// The meeting type of the support edition: prompts stay off, control and
// annotation go by node events, the window and full-screen view events
// change only the stored mode.
constexpr int kXmSupportMeetingType = 5;

class CXAsSession {
public:
    // A session is given nothing from above until its maker hands it its
    // context (SetSessionContext).
    CXAsSession(void* wiParent, int nType, int meetingType);
    CXAsSession(const CXAsSession&) = delete;
    CXAsSession& operator=(const CXAsSession&) = delete;

    virtual ~CXAsSession();
    virtual int GetSessionType() { return m_sessionType; }
    virtual int IsOnCallSession();
    virtual int IsOfflineViewSession() { return m_sessionType == XmASOfflineViewSession; }
    virtual int IsRemoteAccessSession();
    virtual void* GetParent() { return m_wiParent; }
    virtual Display* GetTimerDisplay() { return nullptr; }
    // The X display behind the default GDK display (null without one).
    virtual Display* GetXDisplay();
    virtual Display* GetNetscapeDisplay() { return m_NetscapeDisplay; }
    virtual void SetNetscapeDisplay(Display* dpy) { m_NetscapeDisplay = dpy; }
    virtual void SetPresenter(int b) { m_bPresenter = b; }
    virtual int GetPresenter() { return m_bPresenter; }
    virtual void SetExtensionLoaded(int b) { m_bExtensionLoaded = b; }
    virtual int GetExtensionLoaded() { return m_bExtensionLoaded; }
    virtual void AttachParam(long l) { m_lAttachedParam = l; }
    virtual long GetAttachedParam() { return m_lAttachedParam; }
    // Hands the event to the conference manager's handler; 0 without one.
    virtual XmResult SendModuleEvent(XmEvent* pEvt);
    virtual int ErrorMsgBox(char*) { return 0; }
    virtual void PromptMessage(char*, int) {}
    virtual void PositionSessionWindow(int, int, int) {}
    virtual int ArmConnected(ARMUserID, char*) { return 0; }
    virtual int ArmUserLeft(ARMUserID) { return 0; }
    virtual int ArmUserJoin(unsigned long, char*, int) { return 0; }
    virtual int HandleAsPdu(unsigned char*, long, unsigned char*, long) { return 0; }
    virtual void HandleNoMoreAsPdu() {}
    virtual void FlowControl(unsigned long, unsigned long) {}
    virtual void SetAnnoState(int) {}
    virtual int OnAnnoMode(int) { return 0; }
    virtual void SetViewPresentAnnotation(int) {}
    virtual int GetViewPresentAnnotation() { return 0; }
    virtual void DoShareAnnotation(Window) {}
    virtual void UnShareAnnotation() {}
    virtual void CreateAnnoMenu() {}
    virtual int GetCurrentColorIndex() { return 0; }
    virtual void OnAnnoSetColor(int) {}
    virtual void HilightAnnotation(unsigned long, void*, unsigned short, void*) {}
    virtual void GetPointXY(int*, int*) {}
    virtual void AnnotationMapOver() {}
    virtual XImage* GetAnnoImage() { return nullptr; }
    virtual int GetWholeImageforAnno() { return 0; }
    virtual int GetAnnoImageSize() { return 0; }
    virtual int GetSSMethod() { return 0; }
    virtual int GetShareMethod() { return 0; }
    virtual void UnGrabPointer() {}
    virtual void EnableRemoteControl(int) {}
    virtual void EnableAnnotationControl(int) {}
    virtual void SetMeetingType(int n) { m_meetingType = n; }
    virtual int GetMeetingType() { return m_meetingType; }
    virtual void ChangeViewWindowTitle(char* title) = 0;
    virtual void HandleJavaClearCache() = 0;
    // The payload cipher: the kinds that have one override these; here they
    // do nothing, leave the outputs alone and answer 0.
    virtual void SetAESKey(unsigned char*) {}
    virtual void SetAESIVKey(unsigned char*) {}
    virtual void SetAESFlag(int) {}
    virtual int GetAESFlag() { return 0; }
    virtual void OpenEncryptLib() {}
    virtual int EncryptAesData(unsigned char*, unsigned long, unsigned char*&, unsigned long&) { return 0; }
    virtual int DecryptAesData(unsigned char*, unsigned long, unsigned char*&, unsigned long&) { return 0; }
    virtual void SetCoBrowserWindowTitle(char*) {}
    virtual void SetCoBrowserWindowID(Window) {}
    virtual void SetCoSessionType(int) {}
    virtual void SetSupportAnnotation(int) {}
    // Enrols the session with the conference (live) or confirms it locally
    // (playback); the first operation a session kind appends to the base.
    virtual int Enroll(const char* lpServerAddress, const char* lpNodeName, uint32_t nodeId, uint32_t confHandle,
                       uint32_t sessionHandle) = 0;

    // The session's handle in module events (its srcInstance).
    uint32_t GetHandle() const { return m_dwHandle; }
    // Fills an event from this session to the conference manager.
    void FillModuleEvent(XmEvent& evt, XmEventType type, XmParam param) const;
    // Asks the conference manager for the user's annotation colour index
    // (event 260): the manager writes it into the int behind the event's
    // handle, which starts as *pIndex.
    void GetColorIndexFromConf(int* pIndex);
    // What the maker hands the session from above, right after making it and
    // before the session enrols (null: nothing); kept as a pointer.
    void SetSessionContext(const XAsSessionContext* pContext) { m_pContext = pContext; }
    // The parts of the session's context, null where it has none.
    IArmGetNodeController GetNodeControllerAccessor() const
    {
        return m_pContext ? m_pContext->pfnGetNodeController : nullptr;
    }
    IRVNClock* GetTimerClock() const { return m_pContext ? m_pContext->pClock : nullptr; }

    // The conference manager's event handler, for every session of the
    // module: set by XAsSetConfMgrEventHandler, null until then. Written
    // once at the module's set-up, before sessions raise events.
    static XmEventHandler s_pEventDispatcher;

protected:
    int m_sessionType;
    void* m_wiParent;
    int m_bPresenter = 0;
    long m_lAttachedParam = 0;
    Display* m_Display = nullptr;
    int m_bExtensionLoaded = 0;
    int m_meetingType;
    Display* m_NetscapeDisplay = nullptr;

private:
    const XAsSessionContext* m_pContext = nullptr;
    uint32_t m_dwHandle = 0;
};

// The session of a live handle (an event's destInstance), else null.
CXAsSession* XAsSessionFromHandle(uint32_t dwHandle);

}  // namespace appshare
