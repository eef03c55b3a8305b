// Requests to the extension, its reports of the screen layout, the desktop
// areas that are not shared, attendees joining, cache resets and key frames.
#include "appshare/host/XhAsce.h"

#include "appshare/protocol/tshapi/TsSendBuffer.h"
#include "appshare/protocol/tshapi/TsSendCache.h"
#include "appshare/protocol/tshapi/TsSendConn.h"
#include "appshare/protocol/tshapi/TsSendConsole.h"
#include "appshare/protocol/tshapi/TsSendKeyFrame.h"
#include "appshare/protocol/tshapi/TsSendOrder.h"
#include "appshare/common/AsTrace.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace appshare {

namespace {

// Builds the request packets for the X extension, takes in its reports, and keeps the attendees'
// side up to date on desktop size, caches and key frames. A screen refresh is a round trip: the
// request sets m_nInScreenRefresh and the acknowledgement clears it again. Delayed refreshes and
// cache clears hang on two time-outs ticked from OnIdle, while periodic key frames hang on a timer
// that lives as long as some user wants them. The TSAPI calls made directly here are skipped until
// m_bTsStarted is set.
constexpr uint8_t kCmdGenerateKeyFrame = 10;
// The session's sharing method that samples the screen.
constexpr int kShareMethodScreenSample = 2;
// Protocol cache resets: every cache, and the screen sampler's blocks.
constexpr uint8_t kClearAllCaches = 0;
constexpr uint8_t kClearSampleCache = 16;

}  // namespace

// The body has a fixed size of 50 bytes: two flag bytes, zeros up to offset 10, the two DGA values
// at offsets 10 and 14, and zeros from 18 to the end.
void CXhAsce::ConfigureXRelay(int bEnableBStore, int bEnableGrabServer, unsigned long dwDgaUpdate,
                              unsigned long dwDgaStreamCtrl)
{
    XTorvaSessionTrace("ConfigureXRelay BackStore=%d, GrabServer=%d, DgaUpdate=%d, dwDgaStreamCtrl=%d", bEnableBStore,
                       bEnableGrabServer, int(dwDgaUpdate), int(dwDgaStreamCtrl));
    std::vector<uint8_t> body = {uint8_t(bEnableBStore ? 1 : 0), uint8_t(bEnableGrabServer ? 1 : 0)};
    body.resize(10, 0);
    // Lowest byte first, whatever the byte order of this machine: 0x01020304 goes out as 04 03 02
    // 01.
    for (uint32_t v : {uint32_t(dwDgaUpdate), uint32_t(dwDgaStreamCtrl)})
        for (int i = 0; i < 4; ++i)
            body.push_back(uint8_t(v >> (8 * i)));
    body.resize(50, 0);
    WriteXRelayBytes(kXrConfigure, body);
}

void CXhAsce::RequestPauseSharing()
{
    XTorvaSessionTrace("Request Pause sharing");
    WriteXRelayPdu(kXrPauseSharing, {1, 1, 1});
}

// The paused flag also blocks remote key events (TsRemoteCtrlVKeyEvent), so clearing it lets the
// controlling attendee type again. The refresh follows the resume request so that changes made
// during the pause reach the attendees.
void CXhAsce::RequestResumeSharing()
{
    XTorvaSessionTrace("Request Resume sharing");
    m_bSharingPaused = 0;
    WriteXRelayPdu(kXrPauseSharing, {0, 0, 0});
    RequestXRelayRefreshScreen();
}

void CXhAsce::RequestFlushXRelayOutput()
{
    WriteXRelayPdu(kXrFlushOutput, {0});
}

void CXhAsce::RequestXRelayRefreshScreen()
{
    XTorvaSessionTrace("Request XRelay to refresh screen");
    // One refresh at a time: until HandleXRelayAckRefreshScreenPdu clears the mark, further
    // requests are dropped, not queued.
    if (m_nInScreenRefresh)
        return;
    // Drawing waits for the answer; a request that could not go waits for
    // nothing (no answer would ever end the wait).
    if (WriteXRelayPdu(kXrRefreshScreen, {0, 0, 0}))
        m_nInScreenRefresh = 1;
}

void CXhAsce::RequestDgaImage()
{
    WriteXRelayPdu(kXrDgaImage, {0, 0, 0});
}

void CXhAsce::RequestEnableAnnotate(int status)
{
    XTorvaSessionTrace("Request enable annotate");
    WriteXRelayPdu(kXrEnableAnnotate, {uint32_t(status)});
}

// Only arms the time-out. When it runs out during an OnIdle tick, TimeOutHandler recognises it by
// its id and calls RefreshLocalScreen.
void CXhAsce::RequestRefreshScreen(unsigned long dwMilliseconds)
{
    m_pRefreshScreenTimeOut->SetTimeOut(this, dwMilliseconds);
}

void CXhAsce::CancleRefreshScreen()
{
    m_pRefreshScreenTimeOut->CancelTimeOut();
}

void CXhAsce::RequestClearTShareCache(unsigned long dwMilliseconds)
{
    m_pClearTShareCacheTimeOut->SetTimeOut(this, dwMilliseconds);
}

void CXhAsce::CancleClearTShareCache()
{
    m_pClearTShareCacheTimeOut->CancelTimeOut();
}

// With no shared application nothing is requested, so m_nInScreenRefresh stays as it is and
// drawing does not start waiting for an answer.
void CXhAsce::RefreshLocalScreen()
{
    XTorvaSessionTrace("X.Host - Refresh Local Screen");
    if (m_pHost->GetSharingApplicationNumber() > 0) {
        RefreshScreen(m_dpy);
    } else {
        XTorvaSessionTrace("X.Host - There is no shared application");
    }
}

// The delayed refresh and the delayed cache clear get their chance to fire here, so a delay can
// end later than asked when idle calls are rare.
void CXhAsce::OnIdle()
{
    m_pRefreshScreenTimeOut->Tick();
    m_pClearTShareCacheTimeOut->Tick();
}

void CXhAsce::TimeOutHandler(CXAsTimeOut* pTimeOut)
{
    switch (pTimeOut->m_ID) {
    case kXhRefreshScreenTimeOut: RefreshLocalScreen(); break;
    case kXhClearCacheTimeOut: ClearTShareCache(); break;
    default: break;
    }
}

void CXhAsce::OnTimerTick(DWORD dwId)
{
    if (dwId == kXhKeyFrameTimer)
        GenerateKeyFrame();
}

// The size is narrowed to 16 bits signed, so width and height must stay at or below 32767. Called
// again whenever the extension reports its screens.
void CXhAsce::UpdateLocalInfo()
{
    if (!m_bTsStarted)
        return;
    TSLocalInfo info{};
    info.sizeDesktop.width = int16_t(m_nDesktopWidth);
    info.sizeDesktop.height = int16_t(m_nDesktopHeight);
    TSAPI_NewUpdateLocalInfo(&m_tsAsce, &info);
}

void CXhAsce::ClearTShareBuffers()
{
    if (!m_bTsStarted)
        return;
    TShareClearBuffer(&m_tsAsce, 0);
    TShareClearBufferP0(&m_tsAsce, 0);
    TShareClearBufferP1(&m_tsAsce, 0);
}

void CXhAsce::RefreshScreen(Display*)
{
    XTorvaSessionTrace("X.Host - RefreshScreen");
    RequestXRelayRefreshScreen();
}

void CXhAsce::SetClientIDMask(int offset, uint32_t idMask, uint32_t maskBits)
{
    m_nClientMaskOffset = offset;
    m_dwClientIdMask = idMask;
    m_dwClientMaskBits = maskBits;
}

int CXhAsce::TsFlushTShareBuffer()
{
    m_pHost->FlushTShareBuffers();
    return 0;
}

void CXhAsce::SendClearCache(uint8_t action)
{
    if (m_bTsStarted)
        TSAPI_ClearCache(&m_tsAsce, action);
}

// The two low bits of action choose the work: bit 1 empties buffers and caches, bit 2 announces
// the desktop again and refreshes it. Action 3 does both, in that order, after dropping what is
// still queued for sending; action 0 only cancels the pending clear and tells the host.
int CXhAsce::TsClearCache(uint8_t action)
{
    XTorvaSessionTrace("TsClearCache - action=%d", action);
    if ((action & 3) == 3)
        m_pHost->ClearCommunicationBuffer(-1);
    const bool sampling = m_pHost->GetShareMethod() == kShareMethodScreenSample;
    if (action & 1) {
        ClearTShareBuffers();
        SendClearCache(kClearAllCaches);
        m_pHost->FlushTShareBuffers();
        // Screen sampling keeps blocks in a cache of its own, so that one is cleared too and a
        // whole new image is taken. The flush between the steps sends the clear ahead of the new
        // image.
        if (sampling) {
            SendClearCache(kClearSampleCache);
            m_pHost->FlushTShareBuffers();
            UpdateLocalInfo();
            m_pHost->GetWholeScrSmpImage();
        }
        m_bSyncCache = 1;
        ResetBStore();
    }
    if (action & 2) {
        UpdateLocalInfo();
        m_pHost->FlushTShareBuffers();
        RefreshLocalScreen();
        if (sampling)
            m_pHost->GetWholeScrSmpImage();
    }
    // A delayed clear that is still waiting would repeat the work just done, so it is cancelled.
    CancleClearTShareCache();
    m_pHost->ClearTShareCacheIndication();
    return 0;
}

void CXhAsce::TsClearScreenSampleCache()
{
    XTorvaSessionTrace("TsClearScreenSampleCache");
    ClearTShareBuffers();
    SendClearCache(kClearAllCaches);
    m_pHost->FlushTShareBuffers();
    ResetBStore();
}

void CXhAsce::SwitchToSS()
{
    SendClearCache(kClearSampleCache);
    ResetBStore();
}

// Records the wish on the user, then lets CheckKeyFrameTimer count the wishes. An unknown id
// changes no user, but the timer is still checked.
void CXhAsce::RequestGenerateKeyFrame(uint32_t dwUserID, int bGenerate)
{
    XTorvaSessionTrace("User %x requests to generate(%d) key frame", dwUserID, bGenerate);
    if (CXhUser* user = m_UserMgr.GetUser(dwUserID))
        user->SetGenerateKeyFrame(bGenerate);
    else
        XTorvaSessionTrace("RequestGenerateKeyFrame - user_id=%d is not in list", int(dwUserID));
    CheckKeyFrameTimer();
}

// Keeps the timer in step with the number of users who want key frames: none stops and frees it,
// the first creates it, and further ones share the running timer.
void CXhAsce::CheckKeyFrameTimer()
{
    if (m_UserMgr.GetReqKeyFrameUserNumber() < 1) {
        if (m_pKeyFrameTimer)
            m_pKeyFrameTimer->StopTimer(kXhKeyFrameTimer);
        m_pKeyFrameTimer.reset();
        return;
    }
    if (m_pKeyFrameTimer)
        return;
    // Without memory for the timer there is none; the next check retries.
    m_pKeyFrameTimer.reset(new (std::nothrow) CXAsTimer(m_dpy, m_pHost->GetTimerClock()));
    if (!m_pKeyFrameTimer) {
        XTorvaSessionTrace("CheckKeyFrameTimer no memory for the timer");
        return;
    }
    m_pKeyFrameTimer->SetTimer(kXhKeyFrameTimer, kXhKeyFramePeriod, this);
    // The first requester gets a key frame at once instead of waiting a whole period; those who
    // join later wait for the next tick.
    GenerateKeyFrame();
}

// The flush before the command sends earlier drawing ahead of it, and the flush after it sends the
// command itself without delay. The cache clear is put off to a later idle tick through the
// time-out.
void CXhAsce::GenerateKeyFrame()
{
    m_pHost->FlushTShareBuffers();
    SendControlCommand(kCmdGenerateKeyFrame, 0, 0);
    m_pHost->FlushTShareBuffers();
    RequestClearTShareCache(1);
}

int CXhAsce::TsAsceJoin(uint32_t dwUserId, const char* lpUsername, int nUsernameLen)
{
    // A null name or a length of zero or less gives an empty name, so the string constructor never
    // reads from a null pointer or takes a negative length.
    const size_t length = lpUsername && nUsernameLen > 0 ? size_t(nUsernameLen) : 0;
    const std::string name(lpUsername ? lpUsername : "", length);
    // Compares only the first kXhRecorderNameLength characters, so a longer name that begins with
    // the recorder's name is ignored as well.
    if (std::strncmp(name.c_str(), kXhRecorderUserName, kXhRecorderNameLength) == 0) {
        XTorvaSessionTrace("RVN user join the as session,ignore it");
        return 0;
    }
    if (m_UserMgr.GetUser(dwUserId))
        return 0;
    const std::string terminated = name.c_str();  // the name up to any zero inside it
    XTorvaSessionTrace("TsAsceJoin - Add user to attendee list, id=%x, name=%s", dwUserId, terminated.c_str());
    CXhUser* user = m_UserMgr.CreateUser(dwUserId, terminated.c_str());
    if (!user)
        return 0;
    // A record under this id in the second user manager hands its control privilege to the new
    // user and is then deleted, so the id does not stay in both lists. This comes before the join
    // indication, which thereby finds the privilege already in place.
    if (CXhUser* early = m_dumbUserMgr.GetUser(dwUserId)) {
        user->SetRemoteCtrlPrivilege(early->GetRemoteCtrlPrivilege());
        m_dumbUserMgr.DeleteUser(dwUserId);
    }
    m_pHost->UserJoinIndication(dwUserId);
    CheckPreRemoteUser(dwUserId);
    return 0;
}

// The fields must be read in exactly this order, since each read moves the stream on. The image
// format is set before the screens are looked at and so applies even when no screen follows.
void CXhAsce::HandleXRelayScreenInfoPdu(CXhRStream& rStream)
{
    XhServerImageFormat format;
    format.imageByteOrder = XhReadI32(rStream);
    format.bitmapScanlineUnit = XhReadI32(rStream);
    format.bitmapScanlinePad = XhReadI32(rStream);
    format.bitmapBitOrder = XhReadI32(rStream);
    XhSetServerImageFormat(format);
    const int32_t count = XhReadI32(rStream);
    XTorvaSessionTrace("X.Host Screen info, %d screen", count);
    int maxWidth = 0, maxHeight = 0, read = 0;
    // Every screen takes at least 10 bytes: a count past the packet ends
    // with the screens it holds.
    for (int32_t i = 0; i < count && rStream.Remaining() >= 10; ++i, ++read) {
        const int32_t width = XhReadI32(rStream), height = XhReadI32(rStream);
        uint16_t depths = 0;
        rStream.ReadU16(depths);
        XTorvaSessionTrace("X.Host Screen %d width=%d, height=%d, # of depths=%d", i, width, height, depths);
        for (int d = 0; d < depths && rStream.Remaining() > 0; ++d)
            XTorvaSessionTrace("Depth %d=%d", d, XhReadU8(rStream));
        // Width and height are maximised separately: screens of 1280x1600 and 1920x1080 give a
        // desktop of 1920x1600, which neither screen has.
        maxWidth = std::max(maxWidth, int(width));
        maxHeight = std::max(maxHeight, int(height));
    }
    // A zero or negative count, or a packet too short for one screen, keeps the size known before.
    if (read > 0) {
        m_nDesktopWidth = maxWidth;
        m_nDesktopHeight = maxHeight;
    }
    UpdateLocalInfo();
}

void CXhAsce::HandleXRelayClientMaskPdu(CXhRStream& rStream)
{
    m_nClientMaskOffset = XhReadI32(rStream);
    rStream.ReadU32(m_dwClientIdMask);
    rStream.ReadU32(m_dwClientMaskBits);
    XTorvaSessionTrace("Client mask - offset=%d, id_mask=%x, client_bits=%x", m_nClientMaskOffset, m_dwClientIdMask,
                       m_dwClientMaskBits);
}

void CXhAsce::SendDesktopFill(bool bInvisible, bool bKeyFrame, int x, int y, int width, int height)
{
    if (!m_bTsStarted)
        return;
    // Areas not shared are teal; covered ones a yellow cross hatch on grey.
    TSBrush brush{};
    TSColor colors{};
    if (bInvisible) {
        colors = TSColor{128, 128, 128};
        brush.style = 2;
        brush.hatch = 5;
        brush.color = TSColorRGB{255, 255, 0};
    } else {
        brush.color = TSColorRGB{0, 128, 128};
    }
    const TSRect16 desktop{0, 0, int16_t(m_nDesktopWidth), int16_t(m_nDesktopHeight)};
    // Both calls take the same arguments, so the choice is made once. The sampler's fills go out
    // as key-frame orders, those from the extension's region reports as ordinary ones.
    auto send = bKeyFrame ? TSAPI_NewPatternBlt : TSAPI_PatternBlt;
    send(&m_tsAsce, 0, 0, int16_t(x), int16_t(y), int16_t(width), int16_t(height), 0xF0, colors, colors, &brush, 0, 0,
         0, nullptr, nullptr, 1, &desktop, 0);
}

void CXhAsce::HandleXRelayDesktopRegionPdu(CXhRStream& rStream, bool bInvisible)
{
    int n = 0;
    // The array belongs to the caller; the unique_ptr frees it on every way out.
    std::unique_ptr<XRelayBox[]> boxes(CreateXRelayRegionFromStream(rStream, &n));
    if (!boxes)
        return;
    for (int i = 0; i < n; ++i) {
        // The right and bottom edges lie outside the box: x1=10 and x2=30 make a width of 20.
        // Boxes without area are skipped.
        const XRelayBox& b = boxes[i];
        if (b.x2 <= b.x1 || b.y2 <= b.y1)
            continue;
        SendDesktopFill(bInvisible, false, b.x1, b.y1, b.x2 - b.x1, b.y2 - b.y1);
    }
}

void CXhAsce::HandleScreenSampleClearDesktopRect(int x, int y, int width, int height)
{
    SendDesktopFill(false, true, x, y, width, height);
}

void CXhAsce::HandleScreenSampleInvisibleDesktopRect(int x, int y, int width, int height)
{
    SendDesktopFill(true, true, x, y, width, height);
}

void CXhAsce::HandleXRelayAckShareConnectionPdu(CXhRStream& rStream)
{
    uint32_t clientID = 0, unused = 0;
    rStream.ReadU32(clientID);
    rStream.ReadU32(unused);
    rStream.ReadU32(unused);
    XTorvaSessionTrace("X.Host AckShareConnection - clientID=%x", clientID);
    m_pHost->AckShareConnection(clientID);
}

// Ends the wait begun by RequestXRelayRefreshScreen. Until this answer comes, every new refresh
// request is dropped.
void CXhAsce::HandleXRelayAckRefreshScreenPdu()
{
    XhCleanupPixmapCache();
    m_nInScreenRefresh = 0;
    ResetBStore();
    XTorvaSessionTrace("X.Host AckRefreshScreen");
}

}  // namespace appshare
