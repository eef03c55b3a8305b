// The presenter side's sharing engine: it checks the sharing X server
// extension's version, gates the extension's drawing packets on the state
// of the share, dispatches each packet by type, writes its own packets back
// to the extension, and announces control changes to the attendees through
// the protocol engine, whose four send buffers it owns.
#pragma once

#include "appshare/host/XhPixmap.h"
#include "appshare/host/XhRegion.h"
#include "appshare/protocol/stream/XhStream.h"
#include "appshare/host/XhUser.h"
#include "appshare/protocol/tshapi/TsAsce.h"
#include "appshare/common/XAsTimer.h"
#include "docshare/gdi/x11/XTimerBase.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct tagXvPalette;

namespace appshare {

class CXTsApplicationList;
// The presenting session (XhHostSession.h) that owns the engine; the engine
// reaches it through IXhAsceSession, which the session implements.
class CXHostSession;

// What the engine needs of the host session that owns it.
class IXhAsceSession {
public:
    virtual void OnCompatibleXRelayVersion() = 0;
    virtual void OnIncompatibleXRelayVersion() = 0;
    // The extension ended the session.
    virtual void DestroyMyself() = 0;
    virtual int IsApplicationSharing() = 0;
    virtual int IsOnCallSession() = 0;
    virtual void SetXServerVersion(int major) = 0;
    // The output stream towards the extension; null while it is not
    // connected.
    virtual CXhWStream* GetXRelayOutputStream() = 0;
    // The attendee who controls the shared content left.
    virtual void SetSharedUserID(uint32_t id) = 0;
    virtual void SetRemoteControlStatus(int status) = 0;
    // Sends what the protocol engine's buffers hold.
    virtual void FlushTShareBuffers() = 0;
    // The extension told how X client ids are formed.
    virtual void OnClientMask() = 0;
    virtual void AckShareConnection(uint32_t clientID) = 0;
    virtual int GetSharingApplicationNumber() = 0;
    // Drops what the session has not yet sent.
    virtual void ClearCommunicationBuffer(int which) = 0;
    virtual void ClearTShareCacheIndication() = 0;
    virtual void UserJoinIndication(uint32_t id) = 0;
    // Remote-access sessions keep the presenter's pointer to themselves.
    virtual int IsRemoteAccessSession() = 0;
    // Whether a remote button press may go on (0 stops it).
    virtual int HandleRemoteMouseButtonPress() = 0;

    // Remote control and annotation requests of the attendees, their
    // rights, and the presenter's prompts about them.
    virtual int GetMeetingType() = 0;
    virtual int GetSessionType() = 0;
    // Whether the presenter's window answers control requests itself (it
    // still shows a prompt about an earlier one).
    virtual int IsHandleAttendeeRemoteContrl() = 0;
    // The addressee of the next priority-0 packets; 0 for everybody.
    virtual uint32_t GetCurrentRequestAttendeeId() = 0;
    virtual void SetCurrentRequestAttendeeId(uint32_t id) = 0;
    virtual int IsAutoRemoteControl() = 0;
    virtual void StartAutoPromptMsg(uint32_t id) = 0;
    virtual void OnUserRequestRemoteControl(CXhUser* pUser) = 0;
    virtual void OnUserTookRemoteControl(CXhUser* pUser) = 0;
    virtual void AddCurrentRequestAnnoAttendeeId(uint32_t id) = 0;
    virtual void OnUserRequestAnnoRemoteControl(CXhUser* pUser) = 0;
    virtual void DisableAnnoRemoteCtrl(uint32_t id) = 0;
    virtual int OnAnnoMode(int status) = 0;
    // The session's grant (module events, the controlled user) before the
    // engine's.
    virtual void ShareControlWithUser(uint32_t id) = 0;
    // The node the presenter allowed to take control in advance; 0 none.
    virtual uint32_t GetAllowShareUser() = 0;
    virtual void SetAllowShareUser(uint32_t nodeId) = 0;
    virtual uint32_t GetNodeIdByUserId(uint32_t id) = 0;
    // Whether the privilege bits allow remote control in this session type.
    virtual int GetRemoteControlPrivilege(uint32_t privilege) = 0;
    virtual void HilightAnnotation(uint32_t shareID, const TSPen& pen, uint16_t pointCount,
                                   const TSPoint16* pointList) = 0;
    // An attendee in control asks to share or stop sharing an X client,
    // or for another colour mode.
    virtual void ShareConnection(uint32_t clientID) = 0;
    virtual void UnshareConnection(uint32_t clientID) = 0;
    virtual void ChangeColorMode(uint32_t colorMode) = 0;
    // Each pointer position injected for the controller (the presenter's
    // take-back watch knows them).
    virtual void SetRemotePointerPos(int x, int y) = 0;

    // Screen sampling: the sharing method (2 samples the screen), a whole
    // new sample, and the palette of 256 colours of deep screens.
    virtual int GetShareMethod() = 0;
    virtual void GetWholeScrSmpImage() = 0;
    virtual tagXvPalette* Get256ColorPalette() = 0;
    // The clock the engine's key-frame timer goes by (CXAsTimer); null for
    // GLib's.
    virtual IRVNClock* GetTimerClock() = 0;

protected:
    ~IXhAsceSession() = default;
};

// Packet types of the extension's link.
enum XRelayPduType : uint16_t {
    kXrVersion = 16,
    kXrConfigure = 17,
    kXrScreenInfo = 18,
    kXrXServerVersion = 19,
    kXrEndSession = 20,
    kXrPauseSharing = 21,
    kXrClientMask = 22,
    kXrShareDesktop = 32,
    kXrUnshareDesktop = 33,
    kXrShareConnection = 34,
    kXrUnshareConnection = 35,
    kXrWMClientID = 38,
    kXrClearDesktopRegion = 36,
    kXrInvisibleDesktopRegion = 37,
    kXrAckShareConnection = 39,
    kXrFlushOutput = 48,
    kXrRefreshScreen = 49,
    kXrAckRefreshScreen = 50,
    kXrKeyPress = 256,
    kXrKeyRelease = 257,
    kXrPointerMotion = 258,
    kXrButtonPress = 259,
    kXrButtonRelease = 260,
    kXrDoubleClick = 261,
    kXrDgaImage = 304,
    kXrEnableAnnotate = 320,
};

// Time-outs and the key-frame timer of the engine.
constexpr uint32_t kXhRefreshScreenTimeOut = 0x10000;
constexpr uint32_t kXhClearCacheTimeOut = 0x10002;
constexpr uint32_t kXhKeyFrameTimer = 0x10003;
constexpr unsigned long kXhKeyFramePeriod = 120000;
// The recording service's own attendee, never listed (its name's first 24
// characters).
constexpr const char* kXhRecorderUserName = "gvk_ojb_370_xhgrjtsc-160";
constexpr size_t kXhRecorderNameLength = 24;

// Packet types of window painting and backing store.
enum XRelayPaintPduType : uint16_t {
    kXrPaintWindowBackground = 80,
    kXrPaintWindowBorder = 81,
    kXrClearToBackground = 82,
    kXrCopyWindow = 83,
    kXrMoveWindow = 84,
    kXrDestroyWindow = 86,
    kXrRealizeWindow = 96,
    kXrUnrealizeWindow = 97,
    kXrSaveDoomedArea = 101,
    kXrRestoreArea = 102,
    kXrPolyPoint = 112,
    kXrPolylines = 113,
    kXrPolySegment = 114,
    kXrPolyRectangle = 115,
    kXrPolyArc = 116,
    kXrFillPolygon = 128,
    kXrPolyFillRect = 129,
    kXrPolyFillArc = 130,
    kXrPutImage = 144,
    kXrCopyPixmapArea = 145,
    kXrCopyWindowArea = 146,
    kXrCopyPixmapPlane = 147,
    kXrDgaDrawPixmap = 309,
    kXrPolyText8 = 160,
    kXrImageText8 = 161,
    kXrPolyText16 = 162,
    kXrImageText16 = 163,
    kXrMouseMove = 272,
    kXrMouseCursor = 273,
};

// Protocol pointer shapes from X cursor bitmaps (mask and source, rows
// top-down of ((width + 31) / 32) * 4 bytes): the AND mask (1 bit, set
// where transparent) and the XOR image (24 bits, blue, green, red) over it,
// both bottom-up, `new[]` arrays the caller frees; null when memory runs
// out. From the stream the mask is read, then the source in place (both
// must lie in the packet), their bits reversed when the server's bitmaps
// start with the lowest bit (the mask in place); from bits, as they are.
uint8_t* CreateTsCursorMaskFromStream(CXhRStream& rStream, int width, int height);
uint8_t* CreateTsCursorImageFromStream(CXhRStream& rStream, int width, int height, TSColorRGB fgColor,
                                       TSColorRGB bgColor, uint8_t* lpMaskBits);
uint8_t* CreateTsCursorMaskFromBits(const uint8_t* bits, int width, int height);
uint8_t* CreateTsCursorImageFromBits(const uint8_t* bits, int width, int height, TSColorRGB fgColor,
                                     TSColorRGB bgColor, uint8_t* lpMaskBits);

// Kinds of a window's move.
enum XrVTKind : int32_t { XR_VT_OTHER = 0, XR_VT_STACK = 1, XR_VT_MOVE = 2, XR_VT_UNMAP = 3, XR_VT_MAP = 4 };

// What the host asked the viewer to save of a window's hidden area.
struct tagXhBackStoreRec {
    uint32_t wid = 0;
    XRelayBox winBox{};
    // Bounding box of the saved area, relative to the window.
    XRelayBox saveBox{};
    uint32_t saveID = 0;
    // The part of the saved area not yet restored, window-relative.
    CXhRegion savedRgn;
};
typedef tagXhBackStoreRec XhBackStoreRec;

// The remainder of v by m brought into [0, m) (0 for an empty tile): a brush
// origin left of or above the screen still names a column of the tile.
int WrapTile(int v, int m);

// A tile as the pixmap cache holds it.
struct XhTile {
    tagXRelayPixmapInfo info;
    const uint8_t* bits = nullptr;
};

// Save ids 1, 2, 3, ..., 0 skipped when the process-wide counter wraps.
uint32_t XhMakeBStoreID();

// The only extension version this engine speaks.
constexpr uint16_t kXRelayMajorVersion = 17;

// Control commands to the attendees.
enum XhControlCommand : uint8_t {
    kXhCmdRemoteControl = 1,
    kXhCmdFullView = 2,
    kXhCmdAnnotation = 5,
    kXhCmdHilight = 6,
    kXhCmdColorMode = 7,
    kXhCmdKeyFrameWish = 9,
    kXhCmdHostReady = 11,
    // Answers to the requests for control and for annotation.
    kXhCmdControlAnswer = 133,
    kXhCmdAnnoAnswer = 134,
};
constexpr uint8_t kXhCmdGrant = 1;
constexpr uint8_t kXhCmdRevoke = 2;
// What attendees send with commands 1 and 5.
constexpr uint8_t kXhCmdRequest = 3;
constexpr uint8_t kXhCmdGiveBack = 4;
// Command 5: the presenter shares annotation, or stops.
constexpr uint8_t kXhCmdShareAnno = 5;
constexpr uint8_t kXhCmdUnshareAnno = 6;
// Command 7: the program list, sharing and unsharing an X client, the
// colour mode (in), and an active application share (out).
constexpr uint8_t kXhCmdProgramList = 1;
constexpr uint8_t kXhCmdShareClient = 21;
constexpr uint8_t kXhCmdUnshareClient = 22;
constexpr uint8_t kXhCmdActiveAppShare = 25;
constexpr uint8_t kXhCmdSetColorMode = 35;
// Command 11: the sender's remote-control privilege.
constexpr uint8_t kXhCmdPrivilege = 2;

// Input-control actions.
constexpr int kXhInputRequest = 1;
constexpr int kXhInputReply = 2;
constexpr int kXhInputReceived = 4;

// The kind of the engine's handle in its protocol record's owner word.
constexpr uint32_t kXhAsceHandleKind = 0x58484153;  // "XHAS"

// Callbacks of the protocol engine that the presenter acts on.
uint32_t XhTsAsceJoin(LPTsAsce pAsce, uint32_t shareID, uint8_t userIdentifyAndAction, uint8_t userNameLength,
                      uint8_t* userName, uint16_t capibilityLength, uint8_t* capibility);
uint32_t XhTsClearCache(LPTsAsce pAsce, uint8_t action);
// The sender's id goes with the event: only the holder of control moves
// the pointer.
uint32_t XhTsRemoteCtrlMouseEvent(LPTsAsce pAsce, uint32_t shareID, uint32_t eventTime, uint8_t flags, int16_t x,
                                  int16_t y);
uint32_t XhTsRemoteCtrlVKeyEvent(LPTsAsce pAsce, uint32_t shareID, uint32_t eventTime, uint8_t flags,
                                 uint16_t virtualKey, uint16_t uniChar);
uint32_t XhTsInputControl(LPTsAsce pAsce, uint8_t action);
uint32_t XhTsControlCommand(LPTsAsce pAsce, uint32_t shareID, uint8_t command, uint8_t cmdParam1, uint32_t cmdParam2);
uint32_t XhTsHilightAnnotation(LPTsAsce pAsce, uint32_t shareID, uint32_t objectID, TSPen pen, uint16_t pointCount,
                               TSPoint16* pointList);
// What the presenter does not act on.
uint32_t XhTsUpdateLocalInfo(LPTsAsce pAsce, uint32_t shareID, TSLocalInfo* pLocalInfo);
uint32_t XhTsHostApplication(LPTsAsce pAsce, uint32_t shareID, uint16_t applicationID, uint8_t extraInfoLength,
                             uint8_t* extraInfo);
uint32_t XhTsUnhostApplication(LPTsAsce pAsce, uint32_t shareID, uint16_t applicationID);
uint32_t XhTsCapibilityNegotiate(LPTsAsce pAsce, uint32_t shareID, uint16_t capibilityLength, uint8_t* capibility);
uint32_t XhTsClearBuffer(LPTsAsce pAsce, uint32_t shareID);
uint32_t XhTsTransferClipboard(LPTsAsce pAsce, uint32_t shareID, uint16_t format, uint8_t clipboardNameLength,
                               uint8_t* clipboardName, uint32_t clipboardContentSize,
                               uint32_t clipboardThisSectionSize, uint8_t* clipboardContent, uint8_t finish);
int32_t XhTsTransferBinaryData(LPTsAsce pAsce, uint32_t shareID, uint16_t binaryDataType, uint32_t param1,
                               uint32_t param2, uint32_t binaryDataLength, uint32_t thisSectionSize,
                               uint8_t* binaryData, uint16_t sectionNumber);
// The engine flush (TsHooks.h, TShAddEngineFlush) the engine adds as it
// starts: the owning engine's session sends the buffers of a record whose
// owner word names a live engine (true); false for another owner's record.
bool XhFlushOwnEngine(LPTsAsce pAsce);
class CXhAsce;
// The engine of a protocol record, while it lives.
std::shared_ptr<CXhAsce> XhEngineOf(LPTsAsce pAsce);

// The presenter's sharing engine. Its members live by concern in:
// XhAsce.cpp (set-up, the version check and drawing gate, dispatch by
// packet type, packets back to the extension, control announcements, the
// lists and the 256-colour table), XhPaint.cpp (window backgrounds, borders,
// copies, moves and the backing store), XhLine.cpp (lines and arcs),
// XhFill.cpp (fills), XhImage.cpp (put images, area copies and the screen
// sampler's blocks), XhText.cpp (text), XhPointer.cpp (pointer positions
// and shapes), XhRequest.cpp (requests to the extension, desktop regions,
// cache resets and key frames), XhControl.cpp (the attendees' control
// commands, input control, rights and highlights), XhRemoteControl.cpp (the
// controlling attendee's pointer events) and XhRemoteKeys.cpp (its keys).
class CXhAsce : public IXAsTimeOutHandler, public IXAsTimerSink {
public:
    // Buffer sizes of the protocol engine.
    static constexpr uint32_t kMainBufferSize = 1000000;
    static constexpr uint32_t kPriorityBufferSize = 24576;
    static constexpr uint32_t kExBufferSize = 1000000;
    static constexpr uint8_t kUserIdentify = 16;
    static constexpr int kUserNameSize = 1024;

    // pSession: the presenting session that owns the engine (asserted).
    // The session's table (TsHooks.h: trace, codecs, flush) is set for
    // every protocol engine of the process when this one starts. Defined
    // with the session (XhHostSession.cpp), which alone sees its own class.
    explicit CXhAsce(CXHostSession* pSession);
    CXhAsce(const CXhAsce&) = delete;
    CXhAsce& operator=(const CXhAsce&) = delete;
    virtual ~CXhAsce();

    // Starts the protocol engine for the share (a null display is allowed:
    // no extension queries, a 1152 x 900 desktop). The protocol engine's
    // result, 0 on success.
    int Initialize(Display* dpy, uint32_t shareId, const char* userName);
    int Cleanup();

    // One whole packet of the extension: nSize when it passed the drawing
    // gate, else 0.
    int HandleXRelayPdu(const uint8_t* lpBuffer, int nSize, int priority);
    bool IsCompatibleXRelayVersion() const { return m_xrMajorVersion == kXRelayMajorVersion; }

    void ShareDesktop();
    void UnshareDesktop();
    void ShareConnection(uint32_t clientID, uint32_t windowID, uint32_t iconID);
    void UnshareConnection(uint32_t clientID);
    void UpdateWMClientID(uint32_t wmClientID);
    void SetSharingPausedStatus(int bPaused) { m_bSharingPaused = bPaused; }
    int GetSharingPausedStatus() const { return m_bSharingPaused; }

    // The shared application's name to the attendees, cut at a whole
    // character so that its byte length fits the 8-bit length field.
    void UpdateShareApplicationInfo(uint32_t clientID, const char* lpName);

    void ShareControlWithUser(uint32_t id);
    void UnshareControl();
    void UnshareControlWithUser(uint32_t id);
    void ShareAnnoQkControlWithUser();
    void ShareAnnoControlWithUser(uint32_t id);
    void UnshareAnnoControlWithUser(uint32_t id);
    void ControlAttendeeFullView(int status);
    void ChangeColorMode(uint32_t colormode);
    void UserLeft(uint32_t id);
    // Paints the whole desktop teal for the attendees.
    void ClearDesktop();

    // 0 both extensions, 1 XRelay only, 2 XTest only, 3 neither.
    int IsExtensionLoaded() const;
    int GetXServerMajorVersion() const { return m_xrServerMajorVersion; }
    int GetClientMaskOffset() const { return m_nClientMaskOffset; }
    uint32_t GetClientMaskBits() const { return m_dwClientMaskBits; }
    uint32_t GetControlUserID() const { return m_rCtrlUserID; }
    uint32_t GetReceivedDataSize() const { return m_dwReceivedDataSize; }
    int GetDesktopWidth() const { return m_nDesktopWidth; }
    int GetDesktopHeight() const { return m_nDesktopHeight; }
    CXhUserMgr& GetUserMgr() { return m_UserMgr; }
    CXHostSession* GetSession() const { return m_pSession; }
    CXhUserMgr& GetDumbUserMgr() { return m_dumbUserMgr; }
    tagTsAsce& GetTsAsce() { return m_tsAsce; }

    // Backing store: the records in use, oldest first.
    static constexpr int kMaxBStoreRec = 100;
    int GetBStoreCount() const { return m_nBStoreRec; }
    const XhBackStoreRec& GetBStoreRec(int idx) const { return m_BStoreRec[idx]; }
    // Releases the record's save at the viewer and drops it.
    void RemoveBStoreRec(int idx);
    // Releases every save, newest first.
    void ResetBStore();
    // Forgets every record without telling the viewer.
    void ClearBStoreList();

    // A remote pointer event of an attendee: only the holder of control is
    // heard; positions are kept on the screen.
    int TsRemoteCtrlMouseEvent(uint32_t senderId, uint32_t eventTime, uint8_t flags, int16_t pointX, int16_t pointY);
    // Releases buttons 1 to 3; 1, or -1 without the extension's stream when
    // it is the way in.
    int SendMouseUpEvent();
    int AttendeeButtonReleased() const { return m_nNumofButtonPressed < 1; }
    // A remote key of an attendee: only the holder of control is heard.
    // Flags 0 and 2 (low four bits) press, others release; modifiers and
    // locks stay down until their release, other keys go up at once.
    int TsRemoteCtrlVKeyEvent(uint32_t senderId, uint32_t eventTime, uint8_t flags, uint16_t virtualKey);
    // The dashes of one segment as a path (a move-to and a line-to per dash),
    // from the first two dash lengths (one length serves for both) starting
    // nDashOffset into the pattern. Nothing is written for an empty dash
    // list, a zero period or a zero-length segment; the count is 0 when no
    // dash falls on the segment, or when the arrays cannot be had. The two
    // arrays are the caller's (delete[]). The next offset (when asked) is
    // that of the next segment.
    static void CreateDashPointListFromSegment(const XSegment* lpSegment, TSPoint16** lpPathPoints_return,
                                               uint8_t** lpPathTypes_return, const uint8_t* lpDash, int nDashNum,
                                               int nDashOffset, int* nDashLinePoint_return, int* nNextDashOffset);
    // Releases the modifiers and locks a remote attendee holds down.
    void ReleaseRemoteKeys();
    // Shift, Control and Alt go up through XTest, whoever pressed them.
    void ReleaseModifierKeys();
    int GetAltFlag() const { return m_bAltFlag; }

    // Control commands of the attendees and of the sender's id: requests for
    // control and annotation and their giving back, application requests,
    // key-frame wishes, privileges. While paused only privileges count. 0.
    int TsControlCommand(uint32_t shareId, uint8_t command, uint8_t cmdParam1, uint32_t cmdParam2);
    // Input control: a request (1), a reply (2), input control received
    // (4). 0.
    int TsInputControl(int action);
    // A joining attendee on the node the presenter allowed in advance takes
    // control; a leaving one frees the node.
    void CheckPreRemoteUser(uint32_t dwUserId);
    void DisablePreRemoteUser(uint32_t dwUserId);
    // The privilege an attendee reported: kept with a joined attendee (its
    // control taken back when it is no longer allowed), or until it joins.
    void OnUserPrivilege(uint32_t shareId, uint32_t privilege);
    // The privilege reported for a user not yet joined, 0 when none.
    int GetUserRCtrlPrivilege(uint32_t userId);
    // An attendee's highlight, drawn locally and announced.
    void TsHilightAnnotation(uint32_t shareID, uint32_t objectID, TSPen pen, uint16_t pointCount,
                             const TSPoint16* pointList);
    void ShareAnnotation();
    void UnshareAnnotation();
    void OnActiveAppSharing();
    void DisableAnnoRemoteCtrl(uint32_t userId);
    // Releases a remote Alt and asks the attendee holding control to give
    // the pointer back (input control 1).
    void UnshareMouseControlWithUser(uint32_t id);
    uint32_t GetMouseControlUserID() const { return m_rMouseCtrlUserID; }
    int GetCapsLockStatus() const { return m_bCapsLockStatus; }
    int GetNumLockStatus() const { return m_bNumLockStatus; }

    // The applications the presenter may share, and the (empty) list of
    // programs, to the attendees.
    void UpdateLocalAppListToRemote(CXTsApplicationList* pTsAppList);
    void UpdateLocalProgramToRemote();
    // Colours of 8-bit pixel values: the session's palette on deep screens,
    // else the default colormap's.
    void InitTShare256Colormap();
    const TSColorRGB* GetTShare256Colormap() const { return m_TShare256Colormap; }
    void ResetKeyframeAll();
    // Makes the session flush every protocol buffer; 0.
    int TsFlushTShareBuffer();

    // The built-in arrow and positions, while the screen is sampled.
    void ShareDummyMouseCursor();
    void ShareDummyMouseMove(int x, int y);

    // Requests to the extension.
    void ConfigureXRelay(int bEnableBStore, int bEnableGrabServer, unsigned long dwDgaUpdate,
                         unsigned long dwDgaStreamCtrl);
    void RequestPauseSharing();
    void RequestResumeSharing();
    void RequestFlushXRelayOutput();
    // One refresh until the extension answers (or stops being waited for).
    void RequestXRelayRefreshScreen();
    void RequestDgaImage();
    void RequestEnableAnnotate(int status);
    void RequestRefreshScreen(unsigned long dwMilliseconds);
    void CancleRefreshScreen();
    void RequestClearTShareCache(unsigned long dwMilliseconds);
    void CancleClearTShareCache();
    // The clear-cache time-out's end: nothing to do.
    void ClearTShareCache() {}
    void RefreshLocalScreen();
    // Ticks the time-outs.
    void OnIdle();
    void TimeOutHandler(CXAsTimeOut* pTimeOut) override;
    void OnTimerTick(DWORD dwId) override;
    void UpdateLocalInfo();
    void ClearTShareBuffers();
    void RefreshScreen(Display* dpy);
    void SetClientIDMask(int offset, uint32_t idMask, uint32_t maskBits);
    // Cache resets of the screen sampler's method, and on switching to it.
    void TsClearScreenSampleCache();
    void SwitchToSS();
    // Desktop fills of one rectangle, for the screen sampler.
    void HandleScreenSampleClearDesktopRect(int x, int y, int width, int height);
    void HandleScreenSampleInvisibleDesktopRect(int x, int y, int width, int height);
    // One changed block of the sampled screen: the image's data as the
    // record describes it; its red and green mask fields carry the
    // sampler's batch marker and block number.
    void HandleScreenSamplePutImage(int nBitPerRGB, int redmask, tagXRelayPixmapInfo xPixmapInfo, int destX,
                                    int destY, int srcX, int srcY, int width, int height, XImage* pImage);
    // The attendees' request to reset caches: bit 0 resets them, bit 1
    // repaints.
    int TsClearCache(uint8_t action);
    void RequestGenerateKeyFrame(uint32_t dwUserID, int bGenerate);
    void CheckKeyFrameTimer();
    void GenerateKeyFrame();
    bool HasKeyFrameTimer() const { return m_pKeyFrameTimer != nullptr; }
    // An attendee joined; the recorder (named by the setting) is not listed.
    int TsAsceJoin(uint32_t dwUserId, const char* lpUsername, int nUsernameLen);
    uint32_t GetClientIdMask() const { return m_dwClientIdMask; }
    int IsInScreenRefresh() const { return m_nInScreenRefresh; }
    int GetSyncCache() const { return m_bSyncCache; }

    // State that the refresh, cache and key-frame operations move.
    void SetSyncCache(int b) { m_bSyncCache = b; }
    void SetInScreenRefresh(int b) { m_nInScreenRefresh = b; }

private:
    // The session, its side the engine calls and its table: what the
    // public constructor hands over.
    CXhAsce(CXHostSession* pSession, IXhAsceSession* pHost, const TShareHooks* pOwner);
    int HandleXRelayVersionPdu(CXhRStream& rStream, uint16_t pduType, long pduSize);
    void DispatchDrawingPdu(CXhRStream& rStream, uint16_t pduType, long pduSize);
    // Window painting and backing store.
    void HandleXRelayPaintWindowBackgroundPdu(CXhRStream& rStream, uint16_t pduType, long pduSize);
    void HandleXRelayPaintWindowBorderPdu(CXhRStream& rStream, uint16_t pduType, long pduSize);
    void HandleXRelayClearToBackgroundPdu(CXhRStream& rStream, uint16_t pduType, long pduSize);
    void HandleXRelayCopyWindowPdu(CXhRStream& rStream, uint16_t pduType, long pduSize);
    void HandleXRelayMoveWindowPdu(CXhRStream& rStream, uint16_t pduType, long pduSize);
    void HandleXRelayDestroyWindowPdu(CXhRStream& rStream, uint16_t pduType, long pduSize);
    // Realizing a window draws nothing; no packet type reaches the position
    // handler.
    void HandleXRelayRealizeWindowPdu(CXhRStream& rStream, uint16_t pduType, long pduSize);
    void HandleXRelayUnrealizeWindowPdu(CXhRStream& rStream, uint16_t pduType, long pduSize);
    void HandleXRelayPositionWindowPdu(CXhRStream& rStream, uint16_t pduType, long pduSize);
    void HandleXRelaySaveDoomedAreaPdu(CXhRStream& rStream, uint16_t pduType, long pduSize);
    void HandleXRelayRestoreAreaPdu(CXhRStream& rStream, uint16_t pduType, long pduSize);
    // Line orders, one handler a packet type; all share the line reader.
    void HandleXRelayPolyPointPdu(CXhRStream& rStream, uint16_t pduType, long pduSize);
    void HandleXRelayPolylinesPdu(CXhRStream& rStream, uint16_t pduType, long pduSize);
    void HandleXRelayPolySegmentPdu(CXhRStream& rStream, uint16_t pduType, long pduSize);
    void HandleXRelayPolyRectanglePdu(CXhRStream& rStream, uint16_t pduType, long pduSize);
    void HandleXRelayPolyArcPdu(CXhRStream& rStream, uint16_t pduType, long pduSize);
    void HandleXRelayLinePdu(CXhRStream& rStream, uint16_t pduType);
    // Image orders.
    void HandleXRelayPutImagePdu(CXhRStream& rStream, uint16_t pduType, long pduSize);
    void HandleXRelayCopyPixmapAreaPdu(CXhRStream& rStream, uint16_t pduType, long pduSize);
    void HandleXRelayCopyWindowAreaPdu(CXhRStream& rStream, uint16_t pduType, long pduSize);
    void HandleXRelayCopyPixmapPlanePdu(CXhRStream& rStream, uint16_t pduType, long pduSize);
    void HandleXRelayDgaDrawPixmapPdu(CXhRStream& rStream, uint16_t pduType, long pduSize);
    void HandleXRelayImagePdu(CXhRStream& rStream, uint16_t pduType);
    // Text orders, one handler a packet type; all share the text reader.
    void HandleXRelayPolyText8Pdu(CXhRStream& rStream, uint16_t pduType, long pduSize);
    void HandleXRelayImageText8Pdu(CXhRStream& rStream, uint16_t pduType, long pduSize);
    void HandleXRelayPolyText16Pdu(CXhRStream& rStream, uint16_t pduType, long pduSize);
    void HandleXRelayImageText16Pdu(CXhRStream& rStream, uint16_t pduType, long pduSize);
    void HandleXRelayTextPdu(CXhRStream& rStream, uint16_t pduType);
    // Pointer orders.
    void HandleXRelayMouseMovePdu(CXhRStream& rStream, uint16_t pduType, long pduSize);
    void HandleXRelayMouseCursorPdu(CXhRStream& rStream, uint16_t pduType, long pduSize);
    // Fill orders, one handler a packet type; all share the fill reader.
    void HandleXRelayFillPolygonPdu(CXhRStream& rStream, uint16_t pduType, long pduSize);
    void HandleXRelayPolyFillRectPdu(CXhRStream& rStream, uint16_t pduType, long pduSize);
    void HandleXRelayPolyFillArcPdu(CXhRStream& rStream, uint16_t pduType, long pduSize);
    void HandleXRelayFillPdu(CXhRStream& rStream, uint16_t pduType);
    void HandleRestoreBox(const XhBackStoreRec* pBSRec, const XRelayBox& winBox, const XRelayBox& restoreBox);
    // A solid fill of the rectangle clipped to the boxes.
    void SendSolidFill(int left, int top, int width, int height, TSColorRGB color, const XRelayBox* clip,
                       int nClip);
    // A window tile and, for 8 bits or fewer, its colormap.
    bool ReadTile(CXhRStream& rStream, const tagXRelayVisual& visual, XhTile& tile);
    // What a background or border style fills with: the tile of the tile
    // style (false when it cannot be read), the colour of the colour style,
    // nothing for another style.
    bool ReadStyleFill(CXhRStream& rStream, const tagXRelayVisual& visual, uint8_t style, uint8_t tileStyle,
                       uint8_t colorStyle, TSColorRGB& color, XhTile& tile);
    void SendTileFill(int left, int top, int width, int height, const XhTile& tile, const XRelayBox& winBox,
                      const XRelayBox* clip, int nClip);
    void SendDesktopSave(uint8_t action, uint32_t saveID, const XRelayBox& box);
    // Extension packets of requests and screen layout.
    void HandleXRelayScreenInfoPdu(CXhRStream& rStream);
    void HandleXRelayClientMaskPdu(CXhRStream& rStream);
    void HandleXRelayDesktopRegionPdu(CXhRStream& rStream, bool bInvisible);
    void HandleXRelayAckShareConnectionPdu(CXhRStream& rStream);
    void HandleXRelayAckRefreshScreenPdu();
    int HandleXRelayXServerVersionPdu(CXhRStream& rStream, uint16_t pduType, long pduSize);
    // Writes one packet of the given type and body to the extension; false
    // without an output stream.
    bool WriteXRelayPdu(uint16_t type, std::initializer_list<uint32_t> body);
    bool WriteXRelayBytes(uint16_t type, const std::vector<uint8_t>& body);
    void SendControlCommand(uint8_t command, uint8_t param1, uint32_t param2);
    void SendClearCache(uint8_t action);
    // A desktop area not shared (teal) or covered (hatched), as a pattern
    // fill, or for the screen sampler as one of the key-frame stream.
    void SendDesktopFill(bool bInvisible, bool bKeyFrame, int x, int y, int width, int height);
    // The list serialised and sent whole as binary data of its type.
    void SendList(uint16_t dataType, CXhWStream& stream);
    // Remote input goes through the extension's requests on a server
    // without XTest; that way is down while the extension is not connected.
    bool InputViaExtension() const { return !m_bXTestLoaded && m_bXRelayLoaded; }
    bool InputWayDown() const { return InputViaExtension() && !m_pHost->GetXRelayOutputStream(); }
    void InjectButton(unsigned button, bool press, int x, int y, uint16_t request);
    // The attendee holding control loses it (told so when there is one),
    // with its held keys and the pointer; no user keeps its control mark.
    void TakeControlBack();
    // A key press or release through XTest, or through the extension's
    // request with the pointer's root position; releaseAtOnce: a press
    // followed at once by the release of the same key.
    void InjectKey(uint16_t virtualKey, bool press, bool releaseAtOnce = false);

    CXHostSession* m_pSession;
    // The same session as the engine calls it.
    IXhAsceSession* m_pHost;
    const TShareHooks* m_pOwner;
    Display* m_dpy = nullptr;
    int m_nDesktopWidth = 0;
    int m_nDesktopHeight = 0;
    int m_nInScreenRefresh = 0;
    int m_bXTestLoaded = 0;
    int m_bXRelayLoaded = 0;
    int m_nNumofButtonPressed = 0;
    int m_bBoolDoubleClick = 0;
    int m_bAltFlag = 0;
    int m_bCapsLockStatus = 0;
    int m_bNumLockStatus = 0;
    uint32_t m_nCapsLockCount = 0;
    uint32_t m_nNumLockCount = 0;
    // Virtual keys a remote attendee pressed and has not released
    // (modifiers and locks only).
    std::vector<uint16_t> m_heldRemoteKeys;
    // The last remote pointer position asked for (before clamping).
    int m_nRemotePointerX = -1;
    int m_nRemotePointerY = -1;
    uint32_t m_rCtrlUserID = 0;
    uint32_t m_rMouseCtrlUserID = 0;
    // Colour tables sent with bitmaps and brushes: black and white for
    // bitmaps deeper than 8 bits, the latest 256-colour map, and the two
    // colours of a stipple brush.
    TSColorRGB m_TShare256MonochromeColormap[256] = {{0, 0, 0}, {255, 255, 255}};
    TSColorRGB m_TShare256Colormap[256] = {};
    TSColorRGB m_TSharePatternBrushColormap[256] = {};
    // A library handle closed at Cleanup when set, and the display's visual
    // and colormap (the engine does not use them).
    void* m_hXTestHandle = nullptr;
    Visual* m_pVisual = nullptr;
    Colormap m_ColorMap = 0;
    tagTsAsce m_tsAsce{};
    bool m_bTsStarted = false;
    // The engine's handle in its protocol record (its callbacks find it).
    uint32_t m_tsHandle = 0;
    // The four buffers of the protocol engine and the sizes they were
    // made with (0 while they are absent).
    std::vector<uint8_t> m_lpBuffer, m_lpBufferP0, m_lpBufferP1, m_lpBufferEx;
    uint32_t m_dwBuffer = 0, m_dwBufferP0 = 0, m_dwBufferP1 = 0, m_dwBufferEx = 0;
    uint32_t m_shareID = 0;
    // The presenter's identity in the protocol engine.
    uint32_t m_userIdentify = 0;
    char m_userName[kUserNameSize] = {};
    uint32_t m_dwReceivedDataSize = 0;
    uint16_t m_xrMajorVersion = 0;
    uint16_t m_xrMinorVersion = 0;
    uint16_t m_xrServerMajorVersion = 0;
    uint16_t m_xrServerMinorVersion = 0;
    int m_bSyncCache = 0;
    int m_bSharingPaused = 0;
    CScreenSaverManager m_ScreenSaverMgr;
    CXhUserMgr m_UserMgr;
    CXhUserMgr m_dumbUserMgr;
    // Made with the engine; Cleanup cancels them, they go with the engine
    // (a request after Cleanup finds them still there).
    std::unique_ptr<CXAsTimeOut> m_pRefreshScreenTimeOut = std::make_unique<CXAsTimeOut>(kXhRefreshScreenTimeOut);
    std::unique_ptr<CXAsTimeOut> m_pClearTShareCacheTimeOut = std::make_unique<CXAsTimeOut>(kXhClearCacheTimeOut);
    std::unique_ptr<CXAsTimer> m_pKeyFrameTimer;
    // The built-in arrow, built once (new[]), freed at Cleanup.
    uint8_t* m_lpDummyCursorImage = nullptr;
    uint8_t* m_lpDummyCursorMask = nullptr;
    int m_nBStoreRec = 0;
    XhBackStoreRec m_BStoreRec[kMaxBStoreRec];
    int m_nClientMaskOffset = 22;
    uint32_t m_dwClientIdMask = 0x3FFFFF;
    uint32_t m_dwClientMaskBits = 0x1FC00000;
};

}  // namespace appshare
