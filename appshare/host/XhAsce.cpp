// The presenter side's sharing engine: set-up, the extension's packets and
// their gate, the packets written back, and control announcements.
#include "appshare/host/XhAsce.h"

#include "appshare/protocol/tshapi/TsSendConn.h"
#include "appshare/protocol/tshapi/TsSendConsole.h"
#include "appshare/protocol/tshapi/TsSendOrder.h"
#include "appshare/common/AsTrace.h"
#include "appshare/common/XvImage.h"
#include "appshare/common/XvLists.h"
#include "appshare/protocol/tshapi/TsKeyFrameList.h"
#include "base/OXTrace.h"
#include "platform/trvbase/TRVHandleTable.h"

#include <X11/extensions/XTest.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace appshare {

namespace {

constexpr const char* kUnit = "xhasce";
// Desktop size used when Initialize gets no display.
constexpr int kNoDisplayWidth = 1152;
constexpr int kNoDisplayHeight = 900;
// The packet head: its size (u32) and type (u16).
constexpr int kXRelayHeadSize = 6;
// Binary data types of the lists sent to the attendees, and the grid their
// stream grows by.
constexpr uint16_t kBinaryProgramList = 1;
constexpr uint16_t kBinaryApplicationList = 5;
constexpr int32_t kListStreamGrid = 4096;

}  // namespace

CXhAsce::CXhAsce(CXHostSession* pSession, IXhAsceSession* pHost, const TShareHooks* pOwner)
    : m_pSession(pSession), m_pHost(pHost), m_pOwner(pOwner)
{
    OX_ASSERT(kUnit, pSession);
}

// Cleanup still writes packets and calls the host, so the host must outlive this object.
CXhAsce::~CXhAsce()
{
    Cleanup();
}

// Prepares the engine in dependency order: display facts, handle, buffers, callback table, then
// the sharing library, and last the host-ready command. A null display is accepted, with a fixed
// desktop size. Returns the library's result, 0 for success.
int CXhAsce::Initialize(Display* dpy, uint32_t shareId, const char* userName)
{
    OX_ASSERT(kUnit, dpy);
    OX_ASSERT(kUnit, userName);
    XTorvaSessionTrace("CXhAsce::Initialize display=%p shareId=%u user=%s", static_cast<void*>(dpy), shareId,
                       userName ? userName : "");
    m_dpy = dpy;
    m_nDesktopWidth = dpy ? DisplayWidth(dpy, DefaultScreen(dpy)) : kNoDisplayWidth;
    m_nDesktopHeight = dpy ? DisplayHeight(dpy, DefaultScreen(dpy)) : kNoDisplayHeight;
    m_ScreenSaverMgr.Disable(dpy);
    // The handle refers to this object without owning it, hence the deleter that does nothing. It
    // is registered once and kept over a repeated Initialize; Cleanup releases it, after which the
    // callbacks' param is 0.
    if (!m_tsHandle)
        m_tsHandle = TRVHandleRegister(kXhAsceHandleKind, std::shared_ptr<const void>(this, [](const void*) {}));
    m_tsAsce.param = m_tsHandle;

    if (dpy) {
        int opcode = 0, event = 0, error = 0;
        // XRelay supplies the drawing packets and XTest can inject input. Without a display XRelay
        // is taken as present and XTest as absent, which IsExtensionLoaded reports as 1.
        m_bXRelayLoaded = XQueryExtension(dpy, "XRelay", &opcode, &event, &error) ? 1 : 0;
        int major = 0, minor = 0;
        m_bXTestLoaded = XTestQueryExtension(dpy, &event, &error, &major, &minor) ? 1 : 0;
        if (!m_bXTestLoaded)
            XTorvaSessionTrace("XTest Extension doesn't exist");
    } else {
        m_bXRelayLoaded = 1;
        m_bXTestLoaded = 0;
    }

    m_dwBuffer = kMainBufferSize;
    m_dwBufferP0 = kPriorityBufferSize;
    m_dwBufferP1 = kPriorityBufferSize;
    m_dwBufferEx = kExBufferSize;
    // The library is given the raw addresses of these four vectors, so they must not be resized or
    // cleared until TShareFinalize has run.
    m_lpBuffer.assign(m_dwBuffer, 0);
    m_lpBufferP0.assign(m_dwBufferP0, 0);
    m_lpBufferP1.assign(m_dwBufferP1, 0);
    m_lpBufferEx.assign(m_dwBufferEx, 0);
    m_shareID = shareId;
    m_userIdentify = kUserIdentify;
    std::snprintf(m_userName, sizeof m_userName, "%s", userName ? userName : "");
    // The built-in arrow is built again when next asked for (an arrow of an
    // earlier start is freed, not left behind).
    delete[] m_lpDummyCursorImage;
    delete[] m_lpDummyCursorMask;
    m_lpDummyCursorImage = nullptr;
    m_lpDummyCursorMask = nullptr;

    // Starts as all zeros, so a callback not assigned below stays null instead of holding a random
    // address.
    TShareRegistration table{};
    table.pfnAsceJoin = XhTsAsceJoin;
    table.pfnUpdateLocalInfo = XhTsUpdateLocalInfo;
    table.pfnHostApplication = XhTsHostApplication;
    table.pfnUnhostApplication = XhTsUnhostApplication;
    table.pfnCapibilityNegotiate = XhTsCapibilityNegotiate;
    table.pfnPointDeviceEvent = XhTsRemoteCtrlMouseEvent;
    table.pfnVirtualKeyEvent = XhTsRemoteCtrlVKeyEvent;
    table.pfnClearCache = XhTsClearCache;
    table.pfnClearBuffer = XhTsClearBuffer;
    table.pfnInputControl = XhTsInputControl;
    table.pfnControlCommand = XhTsControlCommand;
    table.pfnHilightAnnotation = XhTsHilightAnnotation;
    table.pfnTransferClipboard = XhTsTransferClipboard;
    table.pfnTransferBinaryData = XhTsTransferBinaryData;
    TShareSetOwner(m_pOwner);
    TShAddEngineFlush(XhFlushOwnEngine);
    const int result = TShareInitialize(&m_tsAsce, &table, m_lpBuffer.data(), m_dwBuffer, m_lpBufferP0.data(),
                                        m_dwBufferP0, m_lpBufferP1.data(), m_dwBufferP1, m_lpBufferEx.data(),
                                        m_dwBufferEx, shareId, uint8_t(m_userIdentify), m_userName);
    // Has to be set before the next step, because SendControlCommand sends nothing while it is
    // false.
    m_bTsStarted = true;
    if (result == 0)
        SendControlCommand(kXhCmdHostReady, 1, 0);
    return result;
}

// Undoes Initialize. The unshare packet and the key releases go first, while the engine is still
// up; the library is finalized before the handle it carries is released and before its buffers are
// freed.
int CXhAsce::Cleanup()
{
    m_ScreenSaverMgr.Restore(m_dpy);
    UnshareDesktop();
    CancleRefreshScreen();
    TShareFinalize(&m_tsAsce);
    if (m_tsHandle)
        TRVHandleRelease(m_tsHandle);
    m_tsHandle = 0;
    m_tsAsce.param = 0;
    m_bTsStarted = false;
    m_lpBuffer.clear();
    m_lpBufferP0.clear();
    m_lpBufferP1.clear();
    m_lpBufferEx.clear();
    m_dwBuffer = m_dwBufferP0 = m_dwBufferP1 = m_dwBufferEx = 0;
    delete[] m_lpDummyCursorImage;
    delete[] m_lpDummyCursorMask;
    m_lpDummyCursorImage = nullptr;
    m_lpDummyCursorMask = nullptr;
    m_pClearTShareCacheTimeOut->CancelTimeOut();
    if (m_pKeyFrameTimer)
        m_pKeyFrameTimer->StopTimer(kXhKeyFrameTimer);
    m_pKeyFrameTimer.reset();
    if (m_hXTestHandle) {
        dlclose(m_hXTestHandle);
        m_hXTestHandle = nullptr;
    }
    ClearBStoreList();
    return 0;
}

// Takes one whole packet from the extension. The version packet opens the gate: until a compatible
// version has arrived, other types are dropped. Set-up packets are handled next, and drawing goes
// on only while something can be shown. Returns nSize when the packet reached the drawing
// dispatcher, otherwise 0.
int CXhAsce::HandleXRelayPdu(const uint8_t* lpBuffer, int nSize, int)
{
    // No bytes: no packet (a negative size would shrink the total received).
    // A packet shorter than its head reads zero fields, type 0 among them.
    if (!lpBuffer || nSize <= 0)
        return 0;
    CXhRStream rStream(lpBuffer, nSize);
    m_dwReceivedDataSize += uint32_t(nSize);
    uint32_t pduSize = 0;
    uint16_t pduType = 0;
    rStream.ReadU32(pduSize);
    rStream.ReadU16(pduType);

    // Handled before the compatibility test below, which would otherwise reject the very packet
    // that supplies the version.
    if (pduType == kXrVersion) {
        HandleXRelayVersionPdu(rStream, pduType, long(pduSize));
        if (IsCompatibleXRelayVersion())
            m_pHost->OnCompatibleXRelayVersion();
        else
            m_pHost->OnIncompatibleXRelayVersion();
    }
    if (!IsCompatibleXRelayVersion())
        return 0;

    switch (pduType) {
    case kXrScreenInfo: HandleXRelayScreenInfoPdu(rStream); break;
    case kXrXServerVersion: HandleXRelayXServerVersionPdu(rStream, pduType, long(pduSize)); break;
    // Returns at once after the host has been asked to end, without touching a member again.
    case kXrEndSession: m_pHost->DestroyMyself(); return 0;
    case kXrClientMask:
        HandleXRelayClientMaskPdu(rStream);
        m_pHost->OnClientMask();
        break;
    case kXrAckRefreshScreen: HandleXRelayAckRefreshScreenPdu(); break;
    default: break;
    }

    // Drawing is held back until the caches are synchronized, during a screen refresh and while
    // nothing is shared. Set-up packets have had their effect by now, so they are not lost when
    // this returns.
    if (!m_bSyncCache || m_nInScreenRefresh || !m_pHost->IsApplicationSharing())
        return 0;
    DispatchDrawingPdu(rStream, pduType, long(pduSize));
    return nSize;
}

// Stores the version that the caller tests directly afterwards. Fields missing from a short packet
// stay 0.
int CXhAsce::HandleXRelayVersionPdu(CXhRStream& rStream, uint16_t, long)
{
    uint16_t major = 0, minor = 0;
    uint32_t param = 0;
    rStream.ReadU16(major);
    rStream.ReadU16(minor);
    rStream.ReadU32(param);
    m_xrMajorVersion = major;
    m_xrMinorVersion = minor;
    XTorvaSessionTrace("XRelay version %u.%u", major, minor);
    return 0;
}

// The major number is passed on to the host, while the remaining fields serve the trace. This
// arrives behind the version gate, so it comes from a compatible extension.
int CXhAsce::HandleXRelayXServerVersionPdu(CXhRStream& rStream, uint16_t, long)
{
    uint16_t major = 0, minor = 0, extra1 = 0, extra2 = 0;
    uint32_t param = 0;
    rStream.ReadU16(major);
    rStream.ReadU16(minor);
    rStream.ReadU16(extra1);
    rStream.ReadU16(extra2);
    rStream.ReadU32(param);
    m_xrServerMajorVersion = major;
    m_xrServerMinorVersion = minor;
    XTorvaSessionTrace("X server version %u.%u (%u, %u, %u)", major, minor, extra1, extra2, param);
    m_pHost->SetXServerVersion(major);
    return 0;
}

// Builds the body from 32-bit values, low byte first by shifting, so the result does not depend on
// the machine's byte order: 0x12345678 becomes 78 56 34 12.
bool CXhAsce::WriteXRelayPdu(uint16_t type, std::initializer_list<uint32_t> body)
{
    std::vector<uint8_t> bytes;
    for (uint32_t v : body)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(v >> (8 * i)));
    return WriteXRelayBytes(type, bytes);
}

// Puts size and type in front of the body and writes all of it with one call. The size counts the
// head too: three 32-bit values make 12 + 6 = 18, sent as 12 00 00 00 in hexadecimal. False means
// there is no output stream or the write was incomplete; nothing is kept for a later try.
bool CXhAsce::WriteXRelayBytes(uint16_t type, const std::vector<uint8_t>& body)
{
    CXhWStream* out = m_pHost->GetXRelayOutputStream();
    if (!out)
        return false;
    const uint32_t size = uint32_t(kXRelayHeadSize + body.size());
    std::vector<uint8_t> pdu = {uint8_t(size),      uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24),
                                uint8_t(type),      uint8_t(type >> 8)};
    pdu.insert(pdu.end(), body.begin(), body.end());
    return out->Write(pdu.data(), int32_t(pdu.size())) == int32_t(pdu.size());
}

void CXhAsce::ShareDesktop()
{
    XTorvaSessionTrace("CXhAsce::ShareDesktop");
    WriteXRelayPdu(kXrShareDesktop, {0, 0, 0});
}

// Modifier keys go up before sharing stops, so that a Shift or Ctrl pressed remotely does not stay
// down on the presenter's desktop.
void CXhAsce::UnshareDesktop()
{
    XTorvaSessionTrace("CXhAsce::UnshareDesktop");
    ReleaseModifierKeys();
    WriteXRelayPdu(kXrUnshareDesktop, {0, 0, 0});
}

// The client id selects what is shared; the window and icon ids go along with it. The session
// calls this again for a shared client when it shows a new frame.
void CXhAsce::ShareConnection(uint32_t clientID, uint32_t windowID, uint32_t iconID)
{
    WriteXRelayPdu(kXrShareConnection, {clientID, windowID, iconID});
}

void CXhAsce::UnshareConnection(uint32_t clientID)
{
    XTorvaSessionTrace("CXhAsce::UnshareConnection client=%u", clientID);
    WriteXRelayPdu(kXrUnshareConnection, {clientID, 0, 0});
}

void CXhAsce::UpdateWMClientID(uint32_t wmClientID)
{
    XTorvaSessionTrace("CXhAsce::UpdateWMClientID %u", wmClientID);
    WriteXRelayPdu(kXrWMClientID, {wmClientID, 0});
}

void CXhAsce::UpdateShareApplicationInfo(uint32_t clientID, const char* lpName)
{
    if (!m_bTsStarted)
        return;
    const char* name = lpName ? lpName : "";
    // One 16-bit character per byte of the name; the length field counts
    // the bytes taken to 8 bits (the attendees read that many).
    // Nothing goes out when memory for the characters cannot be had.
    const size_t count = std::strlen(name);
    std::unique_ptr<uint8_t[]> chars(new (std::nothrow) uint8_t[2 * (count + 1)]());
    if (!chars) {
        XTorvaSessionTrace("CXhAsce::UpdateShareApplicationInfo no memory for %zu characters", count + 1);
        return;
    }
    // The array starts zeroed, so filling the even bytes leaves the high bytes and the terminator
    // 0: "gv" becomes 67 00 76 00 with length 4. A name of 127 characters, the longest a list
    // entry holds, gives 254 and still fits the length byte.
    for (size_t i = 0; i < count; ++i)
        chars[2 * i] = uint8_t(name[i]);
    TSAPI_HostApplication(&m_tsAsce, uint16_t(clientID), uint8_t(2 * count), chars.get());
}

// The common way out for control commands. Before Initialize and after Cleanup they are dropped
// without a trace.
void CXhAsce::SendControlCommand(uint8_t command, uint8_t param1, uint32_t param2)
{
    if (m_bTsStarted)
        TSAPI_ControlCommand(&m_tsAsce, command, param1, param2);
}

// Hands control to one user at a time: all holders are revoked, their keys released, and then the
// new one is granted. An id that is not in the user list therefore just takes control away from
// whoever has it.
void CXhAsce::ShareControlWithUser(uint32_t id)
{
    for (int i = 0; i < m_UserMgr.GetUserNumber(); ++i) {
        CXhUser* user = m_UserMgr.GetUserAt(i);
        if (user->GetRemoteCtrl()) {
            XTorvaSessionTrace("Take remote control back from %u %s", user->GetId(), user->GetName());
            SendControlCommand(kXhCmdRemoteControl, kXhCmdRevoke, user->GetId());
            user->SetRemoteCtrl(0);
        }
    }
    // Has to come before the new grant, or a key held down by the former controller would stay
    // pressed under the next one.
    ReleaseRemoteKeys();
    m_rCtrlUserID = 0;
    m_rMouseCtrlUserID = 0;
    CXhUser* user = m_UserMgr.GetUser(id);
    if (!user)
        return;
    XTorvaSessionTrace("Grant remote control to %u %s", id, user->GetName());
    SendControlCommand(kXhCmdRemoteControl, kXhCmdGrant, id);
    m_rCtrlUserID = id;
    // The request is answered by the grant, so it no longer counts as pending.
    user->SetRemoteRequest(0);
    user->SetRemoteCtrl(1);
}

void CXhAsce::UnshareControl()
{
    if (m_rCtrlUserID || m_rMouseCtrlUserID)
        UnshareControlWithUser(m_rCtrlUserID);
}

// Takes control from one user and leaves other holders alone: the two controller ids are cleared
// only where they match. An unknown id changes nothing.
void CXhAsce::UnshareControlWithUser(uint32_t id)
{
    CXhUser* user = m_UserMgr.GetUser(id);
    if (!user)
        return;
    // In an on-call session the revoke goes out even when the user's record shows no control.
    if (user->GetRemoteCtrl() || m_pHost->IsOnCallSession()) {
        XTorvaSessionTrace("Take remote control back from %u %s", id, user->GetName());
        SendControlCommand(kXhCmdRemoteControl, kXhCmdRevoke, id);
        user->SetRemoteCtrl(0);
        if (m_rCtrlUserID == id) {
            // Its key-ups are no longer heard: what it holds goes up now.
            ReleaseRemoteKeys();
            m_rCtrlUserID = 0;
        }
        if (m_rMouseCtrlUserID == id)
            m_rMouseCtrlUserID = 0;
    } else {
        XTorvaSessionTrace("User %u %s holds no remote control", id, user->GetName());
    }
    // Reached for a known user whether or not control was held.
    ReleaseModifierKeys();
}

// Sends the grant with id 0 and leaves the user records alone, so GetAnnoRemoteCtrl does not
// reflect it.
void CXhAsce::ShareAnnoQkControlWithUser()
{
    SendControlCommand(kXhCmdAnnotation, kXhCmdGrant, 0);
}

// A user who already has annotation is skipped, so a repeated call sends no second grant.
// Annotation is tracked apart from remote control, and several users can hold it at once.
void CXhAsce::ShareAnnoControlWithUser(uint32_t id)
{
    CXhUser* user = m_UserMgr.GetUser(id);
    if (!user || user->GetAnnoRemoteCtrl())
        return;
    XTorvaSessionTrace("Grant annotation to %u %s", id, user->GetName());
    SendControlCommand(kXhCmdAnnotation, kXhCmdGrant, id);
    user->SetAnnoRemoteRequest(0);
    user->SetAnnoRemoteCtrl(1);
}

void CXhAsce::UnshareAnnoControlWithUser(uint32_t id)
{
    CXhUser* user = m_UserMgr.GetUser(id);
    if (!user || !user->GetAnnoRemoteCtrl())
        return;
    XTorvaSessionTrace("Take annotation back from %u %s", id, user->GetName());
    SendControlCommand(kXhCmdAnnotation, kXhCmdRevoke, id);
    user->SetAnnoRemoteCtrl(0);
}

// The command has two values, not a flag: nonzero status sends 1, zero sends 2.
void CXhAsce::ControlAttendeeFullView(int status)
{
    SendControlCommand(kXhCmdFullView, status ? 1 : 2, 0);
}

void CXhAsce::ChangeColorMode(uint32_t colormode)
{
    SendControlCommand(kXhCmdColorMode, 35, colormode);
}

// Removes a departed user in a fixed order: the control state first, the record last. An id
// missing from m_UserMgr ends it at once, before m_dumbUserMgr is looked at.
void CXhAsce::UserLeft(uint32_t id)
{
    CXhUser* user = m_UserMgr.GetUser(id);
    if (!user)
        return;
    DisablePreRemoteUser(id);
    // Asked before UnshareControlWithUser, which clears this flag; afterwards the host would not
    // learn that its controller has gone.
    if (user->GetRemoteCtrl()) {
        m_pHost->SetSharedUserID(0);
        m_pHost->SetRemoteControlStatus(0);
    }
    UnshareControlWithUser(id);
    // The user pointer from above must not be used from here on.
    m_UserMgr.DeleteUser(id);
    if (m_dumbUserMgr.GetUser(id))
        m_dumbUserMgr.DeleteUser(id);
    // Comes last, so the check sees the user lists without the one who left.
    CheckKeyFrameTimer();
}

// Covers the desktop from its origin, using the size read in Initialize.
void CXhAsce::ClearDesktop()
{
    SendDesktopFill(false, false, 0, 0, m_nDesktopWidth, m_nDesktopHeight);
}

// Sends the stream in one piece, so the same size is given for both size arguments. The stream
// belongs to the caller and ends with it.
void CXhAsce::SendList(uint16_t dataType, CXhWStream& stream)
{
    if (!m_bTsStarted)
        return;
    const uint32_t size = uint32_t(stream.GetBufferSize());
    TSAPI_TransferBinaryData(&m_tsAsce, dataType, 0, 0, size, size, stream.GetBuffer(), 0);
}

void CXhAsce::UpdateLocalAppListToRemote(CXTsApplicationList* pTsAppList)
{
    OX_ASSERT(kUnit, pTsAppList);
    if (!pTsAppList)
        return;
    CXhWStream stream(kListStreamGrid);
    pTsAppList->SerializeTo(stream);
    SendList(kBinaryApplicationList, stream);
}

void CXhAsce::UpdateLocalProgramToRemote()
{
    CXTsProgramList programs;
    CXhWStream stream(kListStreamGrid);
    programs.SerializeTo(stream);
    SendList(kBinaryProgramList, stream);
}

// Fills the 256-entry table with 8-bit colours by one of two ways. Deeper screens have no usable
// 256-entry colormap, so the host's palette supplies the colours through GetColorRGB, whose
// components are taken as 8-bit values. Screens up to 8 bits are asked for their own colormap.
// Without a display the table stays as it is.
void CXhAsce::InitTShare256Colormap()
{
    if (!m_dpy)
        return;
    const int screen = DefaultScreen(m_dpy);
    const bool deep = DefaultDepth(m_dpy, screen) > 8;
    tagXvPalette* palette = deep ? m_pHost->Get256ColorPalette() : nullptr;
    XColor colors[256] = {};
    for (int i = 0; i < 256; ++i) {
        colors[i].pixel = static_cast<unsigned long>(i);
        colors[i].flags = DoRed | DoGreen | DoBlue;
        if (deep)
            GetColorRGB(m_dpy, palette, i, &colors[i]);
    }
    if (!deep) {
        // One request for the colormap's entries (the pixels past them stay
        // black). X colour components are 16 bits; their high byte is the
        // 8-bit value (0xFF00 is full red, whatever the low byte).
        const Visual* visual = DefaultVisual(m_dpy, screen);
        // Asking for a pixel beyond the colormap would raise an X error, so the count is capped by
        // the visual. On a 16-entry visual, entries 0 to 15 are queried and the other 240 remain
        // black.
        const int entries = std::min(visual ? visual->map_entries : 256, 256);
        XQueryColors(m_dpy, DefaultColormap(m_dpy, screen), colors, entries);
        // A component of 0x8000 becomes 0x80. This belongs to the colormap branch alone: shifting
        // the palette's 8-bit values would turn them all into 0.
        for (XColor& c : colors) {
            c.red >>= 8;
            c.green >>= 8;
            c.blue >>= 8;
        }
    }
    for (int i = 0; i < 256; ++i)
        m_TShare256Colormap[i] = TSColorRGB{uint8_t(colors[i].red), uint8_t(colors[i].green), uint8_t(colors[i].blue)};
}

void CXhAsce::ResetKeyframeAll()
{
    TShPResetKeyframeAll(&m_tsAsce);
}

// Despite the name, 0 is the good case: both extensions are there. 1 means XTest is missing, 2
// means XRelay is missing and 3 means both are, so the result must not be tested as a plain yes or
// no.
int CXhAsce::IsExtensionLoaded() const
{
    if (m_bXTestLoaded && m_bXRelayLoaded)
        return 0;
    if (m_bXRelayLoaded)
        return 1;
    if (m_bXTestLoaded)
        return 2;
    return 3;
}

}  // namespace appshare
