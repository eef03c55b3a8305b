// The presenting session's two sources of the picture: screen sampling (the
// method it always starts with) and the sharing X server extension, the
// switch between them and between colour modes, and the ticks of sampling.
#include "appshare/host/XhHostSession.h"

#include "appshare/host/XRelayClient.h"
#include "appshare/protocol/tshapi/TsSendConn.h"
#include "appshare/protocol/tshapi/TsSendKeyFrame.h"
#include "appshare/common/AsTrace.h"
#include "appshare/common/XAsSession.h"

#include <sys/time.h>

#include <new>

namespace appshare {

namespace {

// Used in two ways: the period both sampling timers start with, and the floor below which
// SSTimerAdjust does not take the dump timer. That method divides microseconds by 1000, so the
// value is in milliseconds.
constexpr uint32_t kSamplePeriod = 50;
constexpr uint32_t kPointerPeriod = 300;
constexpr uint32_t kXRelayConnPeriod = 10;
constexpr uint32_t kAppListPeriod = 1000;
constexpr uint32_t kBrowserPeriod = 3000;
constexpr unsigned long kDeviceWait = 4000;

// Images sent in the current screen-sample tick.
int need_send_keyframe_ncount = 0;
// The local pointer's dummy move was sent (cleared by each new one).
int reset_mouse_move_event = 0;

}  // namespace

int CXHostSession::GetKeyFrameCount()
{
    // The counter is file-scope, so it is shared by the whole process and not kept per session.
    // ScreenSampleTick zeroes it only after its overflow check, so a tick given up there leaves
    // the former count readable.
    return need_send_keyframe_ncount;
}

void CXHostSession::StartSharingSession()
{
    // Sharing always starts by sampling the screen.
    m_nShareMethod = 2;
    // The types tested here are a chosen set: plain application sharing, for example, leaves both
    // windows where they are.
    const int type = GetSessionType();
    if (type == XmDesktopSharingSession || type == XmApplicationSharingBroviaSession ||
        type == XmOCDesktopSharingSession || type == XmOCDesktopViewingSession || type == XmRADesktopSharingSession) {
        PositionSessionWindow(0, 0, 0);
        PositionMeetingWindow(0);
    }
    ScreenSampleMethodInit();
}

// Returns 0 on success, 1 when the sampler or one of its two timers cannot be made, and 2 when
// only the pointer timer fails. A failing return undoes nothing: the sharing-started event has
// gone out by then, and timers already made stay.
int CXHostSession::ScreenSampleMethodInit()
{
    XTorvaSessionTrace("Now in ScreenSampleMethodInit");
    if (m_pXhAsce)
        m_pXhAsce->UpdateLocalInfo();
    FlushTShareBuffers();
    XTorvaSessionTrace("Enter ScreenSampling2");
    if (m_pXhAsce) {
        TSAPI_ClearCache(&m_pXhAsce->GetTsAsce(), 16);
        FlushTShareBuffers();
        m_pXhAsce->InitTShare256Colormap();
    }
    // The client id and mask steps stay ahead of the sampler, whose constructor is handed the mask
    // bits as they stand at that moment.
    m_nXServerVersion = GetXServerVersionByLocal(m_pDisplay);
    SetLinuxClientIDMask();
    SetApplicationWindowClientID();
    OnClientMask();
    InitScreenSamplingAppListTimer();

    // The sampler before goes first: one lives at a time, over the
    // process's tiles and grab state.
    m_pScreenDumper.reset();
    // The separate reset above is needed because this call builds its argument before it deletes
    // the old object, which would let two samplers overlap. With nothrow, a failed allocation
    // gives null and the error return below instead of an exception.
    m_pScreenDumper.reset(new (std::nothrow) CXhScreenDumper(m_pDisplay, m_pDisplay ? DefaultScreen(m_pDisplay) : 0,
                                                             GetSessionType(),
                                                             m_pXhAsce ? m_pXhAsce->GetClientMaskBits() : 0, this,
                                                             m_samplerOptions));
    if (!m_pScreenDumper) {
        XTorvaSessionTrace(" launch the screen sample failed \n");
        return 1;
    }
    if (!SetSessionTimer(m_pScrDumpTimer, kXhScrDumpTimer, kSamplePeriod)) {
        XTorvaSessionTrace(" launch the screen sample timer failed \n");
        return 1;
    }
    if (!SetSessionTimer(m_pScrUndumpTimer, kXhScrUndumpTimer, kSamplePeriod)) {
        XTorvaSessionTrace(" launch the screen sample untimer failed \n");
        return 1;
    }
    if (!SetSessionTimer(m_pSharePointerPosTimer, kXhSharePointerPosTimer, kPointerPeriod)) {
        XTorvaSessionTrace(" launch the share pointer pos timer failed \n");
        return 2;
    }
    m_bScrTimerPause = 0;
    // The second argument is 1 only for a load state of exactly 1. CXhSessionWindow overrides this
    // call with an empty body, so it has no effect on that window.
    if (GetSessionType() == XmDesktopSharingSession && m_pSessionWin)
        m_pSessionWin->SetSwitchToMenuSensitive(0, GetExtensionLoaded() == 1 ? 1 : 0);
    // 2 stands for sampling and 1 for the extension. The early returns above skip this line, so a
    // failed switch from the extension keeps the number 1.
    m_nShareMethod = 2;
    XTorvaSessionTrace("Now leaving Screen Sampling Method Init");
    if (m_pXhAsce)
        m_pXhAsce->ShareDummyMouseCursor();
    return 0;
}

// Serves both methods, whatever its name says: sampling calls it during its set-up, the extension
// only once its version proves compatible. It announces the share first and then starts the list
// timer that suits the session type.
void CXHostSession::InitScreenSamplingAppListTimer()
{
    const int type = GetSessionType();
    if (m_pXhAsce) {
        if (XhIsDesktopSessionType(type)) {
            m_pXhAsce->ShareDesktop();
            m_pXhAsce->RequestClearTShareCache(5000);
        } else if (type == XmApplicationSharingSession || type == XmApplicationSharingBroviaSession ||
                   type == XmOCApplicationViewingSession || type == XmOCApplicationSharingSession) {
            m_pXhAsce->RequestClearTShareCache(5000);
        }
    }
    // Sent with or without m_pXhAsce, and again on each change of method that gets this far, so a
    // receiver can see it more than once in a session.
    SendEvent(XmeSharingStarted, 0);
    // Starts as true because desktop types need no list timer and must not trip the assertion
    // below.
    bool made = true;
    if (type == XmApplicationSharingBroviaSession)
        made = SetSessionTimer(m_pBvBrowserTimer, kXhBrowserTimer, kBrowserPeriod);
    else if (type == XmApplicationSharingSession || type == XmOCApplicationViewingSession ||
             type == XmOCApplicationSharingSession)
        made = SetSessionTimer(m_pAppListTimer, kXhAppListTimer, kAppListPeriod);
    if (!made)
        OXAssert("list timer", "XhShareMethod.cpp", __LINE__);
}

// Returns -1 with nothing changed when the extension is not loaded, else 0. A return of 0 means
// only that the connection was asked for; the answer comes later through the version callbacks and
// XcHandleXRelayPdu.
int CXHostSession::XRelayMethodInit()
{
    XTorvaSessionTrace("Now in XRelayMethodInit");
    if (!m_bXRelayLoaded) {
        XTorvaSessionTrace("XRelay isn't loaded, return directly");
        return -1;
    }
    SetSessionTimer(m_pXrConnTimer, kXhXRelayConnTimer, kXRelayConnPeriod);
    m_pXrConnection = std::make_unique<CXRelayConnection>(this, 32768, 262144);
    // Listening has to come before the request to the X server, which is told the address and port
    // this listener obtained.
    m_pXrConnection->Listen();
    if (m_pDisplay) {
        XRelayQueryExtension(m_pDisplay);
        XRelayOpenConnection(m_pDisplay, m_pXrConnection->GetListenedIP(),
                             uint32_t(m_pXrConnection->GetListenedPort()));
    }
    XTorvaSessionTrace("Install XRelayInput device timeout timer");
    m_pXRelayDeviceTimeout = std::make_unique<CXAsTimeOut>(kXhXRelayDeviceTimeOut);
    // Runs until the first data arrives from the extension: XcHandleXRelayPdu cancels it. If
    // nothing comes, this session's time-out handler is called.
    m_pXRelayDeviceTimeout->SetTimeOut(this, kDeviceWait);
    if (GetSessionType() == XmDesktopSharingSession && m_pSessionWin)
        m_pSessionWin->SetSwitchToMenuSensitive(1, 0);
    // Set while the X server has yet to answer, so method 1 does not imply a connection;
    // m_bXRelayConnected records that separately.
    m_nShareMethod = 1;
    if (m_pXhAsce)
        m_pXhAsce->SetSharingPausedStatus(0);
    return 0;
}

void CXHostSession::OnClientMask()
{
    if (GetSessionType() == XmApplicationSharingBroviaSession)
        SendEvent(XmeClientMask, 0);
}

void CXHostSession::OnCompatibleXRelayVersion()
{
    XTorvaSessionTrace("OnCompatibleXRelayVersion");
    // Sharing is announced only from here on the extension path, so attendees are not told of a
    // share before the version is accepted.
    m_bXRelayConnected = 1;
    if (m_pXhAsce)
        m_pXhAsce->ConfigureXRelay(0, 1, 400, 100000);
    InitScreenSamplingAppListTimer();
}

void CXHostSession::OnIncompatibleXRelayVersion()
{
    XTorvaSessionTrace("OnIncompatibleXRelayVersion");
    // The flag says that the extension answered, not that it can be used: no configuration and no
    // sharing-started event follow here.
    m_bXRelayConnected = 1;
    // Mode 1 shows the window, so it is back on screen before the error box appears.
    if (m_pSessionWin)
        m_pSessionWin->PositionWindow(0, 0, 1);
    ErrorMsgBox(const_cast<char*>("Caution: You are using an old version of X server extension - XRelay. \nPlease "
                                  "go back to support page and download a new one to enable Application \nSharing "
                                  "and Desktop Sharing."));
}

void CXHostSession::OnSwitchToSS()
{
    XTorvaSessionTrace("Before switch to Screen Smaple method");
    // Makes a repeated request harmless: a second run would rebuild the sampler and announce the
    // share again.
    if (m_nShareMethod == 2)
        return;
    // The extension is taken down completely, its timer before its connection, and only then is
    // sampling set up.
    StopSessionTimer(m_pXrConnTimer, kXhXRelayConnTimer);
    CloseXRelay();
    if (m_pXhAsce)
        m_pXhAsce->SwitchToSS();
    ScreenSampleMethodInit();
    // The set-up above starts the sampling timers without regard to a pause, so a paused session
    // has to stop them again. The pointer timer is left running.
    if (m_bSharingPaused) {
        StopSessionTimer(m_pScrDumpTimer, kXhScrDumpTimer);
        StopSessionTimer(m_pScrUndumpTimer, kXhScrUndumpTimer);
    }
    XTorvaSessionTrace("Leaving CXHostSession::OnSwitchToSS");
}

void CXHostSession::OnSwitchToExt()
{
    // Remote control held by an attendee is withdrawn before the source of the picture changes.
    if (m_UserIdControled && m_pXhAsce)
        m_pXhAsce->UnshareControlWithUser(uint32_t(m_UserIdControled));
    XTorvaSessionTrace("Before transfer to XRelay method");
    XRelayMethodInit();
    XTorvaSessionTrace("Now transfered to XRelay method");
    StopSessionTimer(m_pScrUndumpTimer, kXhScrUndumpTimer);
    StopSessionTimer(m_pScrDumpTimer, kXhScrDumpTimer);
    // Goes after the timers that drive it. The other users of the sampler in this file test the
    // pointer first, so a late call finds null and does no sampling.
    m_pScreenDumper.reset();
    XTorvaSessionTrace("Leaving ScreenSampleMethodInit");
}

// Takes a depth in bits: 8 selects 256 colours, and every other value, such as 16 or 24, selects
// true colour. The sampler is switched before m_pXhAsce is told.
void CXHostSession::ChangeColorMode(uint32_t colormode)
{
    if (colormode == 8)
        OnSwitchTo256Color();
    else
        OnSwitchToTrueColor();
    if (m_pXhAsce)
        m_pXhAsce->ChangeColorMode(colormode);
}

// Asks for the starting period, not the one SSTimerAdjust had reached. The running average is
// kept, so the next adjustment carries on from it.
void CXHostSession::RestartSampleTimers()
{
    SetSessionTimer(m_pScrDumpTimer, kXhScrDumpTimer, kSamplePeriod);
    SetSessionTimer(m_pScrUndumpTimer, kXhScrUndumpTimer, kSamplePeriod);
}

void CXHostSession::StopSampleTimers()
{
    if (m_pScrDumpTimer)
        m_pScrDumpTimer->StopTimer(kXhScrDumpTimer);
    if (m_pScrUndumpTimer)
        m_pScrUndumpTimer->StopTimer(kXhScrUndumpTimer);
}

// Shared body of the three colour switches, which differ only in the sampler method they pass.
// Without a dump timer sampling is not in use, and the sampler is left as it is.
void CXHostSession::SwitchSamplerColor(void (CXhScreenDumper::*pfnSwitch)())
{
    if (m_pScrUndumpTimer)
        m_pScrUndumpTimer->StopTimer(kXhScrUndumpTimer);
    if (!m_pScrDumpTimer)
        return;
    RestartSampleTimers();
    // The get() is needed because unique_ptr has no operator for member pointers, and the outer
    // parentheses because a call binds tighter than that operator.
    if (m_pScreenDumper)
        (m_pScreenDumper.get()->*pfnSwitch)();
}

void CXHostSession::OnSwitchToStandardColor()
{
    SwitchSamplerColor(&CXhScreenDumper::SwitchToStandardMethod);
}

void CXHostSession::OnSwitchTo256Color()
{
    SwitchSamplerColor(&CXhScreenDumper::SwitchTo256Color);
}

void CXHostSession::OnSwitchToTrueColor()
{
    SwitchSamplerColor(&CXhScreenDumper::SwitchToTrueColor);
}

// Sampling accepts any X server, since it does not use the extension; the extension method needs a
// non-zero major version. Without m_pXhAsce the answer is false.
bool CXHostSession::IsCompatibleXServerVersion()
{
    if (!m_pXhAsce)
        return false;
    return m_nShareMethod == 2 || m_pXhAsce->GetXServerMajorVersion() != 0;
}

// Turns the load state into a yes or no that depends on the current method. State 1, for instance,
// gives 0 while sampling but 1 under the extension; state 3 gives 0 under both.
int CXHostSession::IsExtensionLoaded()
{
    if (!m_pXhAsce)
        return 0;
    const int loaded = m_pXhAsce->IsExtensionLoaded();
    if (m_nShareMethod == 2)
        return loaded == 0 || loaded == 2;
    return loaded != 3;
}

int CXHostSession::XcHandleXRelayConnection()
{
    XTorvaSessionTrace("XcHandleXRelayConnection: Receive incoming connection");
    return 0;
}

int CXHostSession::XcHandleXRelayPdu(const uint8_t* lpBuffer, uint32_t nSize, int priority)
{
    // Any data proves that the extension is alive, so the first packet ends the wait. The pointer
    // is then null and later packets skip this block.
    if (m_pXRelayDeviceTimeout) {
        XTorvaSessionTrace("Remove XRelay device detection timeout");
        m_pXRelayDeviceTimeout->CancelTimeOut();
        m_pXRelayDeviceTimeout.reset();
    }
    return m_pXhAsce ? m_pXhAsce->HandleXRelayPdu(lpBuffer, int(nSize), priority) : 0;
}

void CXHostSession::XcHandleXRelayReopenConnection()
{
    XTorvaSessionTrace("Make XRelay try connection again");
    if (!m_pDisplay || !m_pXrConnection)
        return;
    // Only the X server's end is closed and reopened. The listener stays, so the same address and
    // port are valid for the new attempt.
    XRelayCloseConnection(m_pDisplay);
    XRelayOpenConnection(m_pDisplay, m_pXrConnection->GetListenedIP(), uint32_t(m_pXrConnection->GetListenedPort()));
}

CXhWStream* CXHostSession::GetXRelayOutputStream()
{
    // The stream belongs to the connection and is null before XRelayMethodInit has made one, so
    // callers must test it and not keep it beyond the connection.
    return m_pXrConnection ? m_pXrConnection->GetOutputStream() : nullptr;
}

void CXHostSession::SharePointerPosTick()
{
    if (!IsApplicationSharing() || !m_pDisplay)
        return;
    int rx = 0, ry = 0;
    if (!XhQueryRootPointer(m_pDisplay, rx, ry))
        return;
    // An unmoved pointer sends nothing. The position is stored after the send below, so the next
    // tick compares with the last one handled.
    if (rx == m_nLocalPointerPosX && ry == m_nLocalPointerPosY)
        return;
    if (m_pXhAsce)
        m_pXhAsce->ShareDummyMouseMove(rx, ry);
    m_nLocalPointerPosX = rx;
    m_nLocalPointerPosY = ry;
    reset_mouse_move_event = 0;
}

// One sampling pass: prompt upkeep, then collecting and sending changed images, then retiming. The
// time measured covers the sending too, so a slow connection lengthens the period just as a slow
// capture does.
void CXHostSession::ScreenSampleTick()
{
    timeval start{};
    gettimeofday(&start, nullptr);
    // A pending restart is served once: the flag is cleared as soon as the sampler has refreshed
    // from the application list.
    if (m_pScreenDumper && brovia_restart == 1) {
        m_pScreenDumper->OnIdle(&m_appList, m_annowin);
        brovia_restart = 0;
    }
    if (GetMeetingType() != kXmSupportMeetingType && m_bDisppearPromptWindow) {
        // The prompt's life is counted in ticks, not time: from 0, the count reaches 40 after
        // forty ticks and the next one hides it, about two seconds at a period of 50. This
        // precedes the overflow check, so the prompt goes even while data is held back.
        if (m_nDisppearPromptWindow > 39 && m_pSessionWin) {
            m_pSessionWin->HandleHideDoCtrlMsg();
            m_bDisppearPromptWindow = 0;
            m_nDisppearPromptWindow = 0;
            // A takeover waits for the prompt to vanish before annotation starts. Resetting the
            // state to NOACTION makes this happen once per takeover.
            if (m_pSessionWin->GetCurrentAnnoAttendeeRemoteControlStatus() == TAKEOVER) {
                if (!m_bAnnoMode)
                    OnAnnoMode(1);
                m_pSessionWin->SetAnnoAttendeeRemoteControlStatus(NOACTION);
            }
        }
        ++m_nDisppearPromptWindow;
    }
    // While the buffer is backed up nothing is sampled and the changes wait for a later tick.
    // Leaving here also skips SSTimerAdjust, so these short ticks do not pull the average down.
    if (GetArmBufferLength() != 0) {
        XTorvaSessionTrace(" The Java Arm buffer overflow,pause to send data!");
        return;
    }
    need_send_keyframe_ncount = 0;
    const int type = GetSessionType();
    if ((type == XmDesktopSharingSession || type == XmOCDesktopSharingSession || type == XmOCDesktopViewingSession) &&
        m_pScreenDumper) {
        int first = 0;
        // The members filled here are the hand-over to ShareImage, so each image must be sent
        // before the next call overwrites them. Application types do not enter this loop;
        // ShareImage has its own for them.
        while (m_pScreenDumper->GetUpdatedImageInfo(&m_nBitPerRGB, &m_nRedMask, &m_XhPixInfo, &m_nDestX, &m_nDestY,
                                                    &m_nWidth, &m_nHeight, &m_pChangedImage, &first) == 1) {
            ++need_send_keyframe_ncount;
            ShareImage();
            FlushTSharePduBufferEx();
            // The images after the first of the tick continue its update.
            if (m_pChangedImage)
                m_pChangedImage->red_mask = 1;
        }
    }
    FlushTSharePduBuffer();
    FlushTSharePduBufferEx();
    if (need_send_keyframe_ncount > 0 && m_pXhAsce) {
        TShareKeyFrameTimer(&m_pXhAsce->GetTsAsce(), 1);
        FlushTSharePduBufferEx();
    }
    timeval end{};
    gettimeofday(&end, nullptr);
    // The microsecond difference may be negative on its own: from 10.9 s to 11.1 s it is 1000000 -
    // 800000 = 200000.
    SSTimerAdjust(long(end.tv_sec - start.tv_sec) * 1000000L + long(end.tv_usec - start.tv_usec));
}

// For desktop types it sends the single image the caller has already put in the members. For
// application types it fetches the images itself until the sampler has no more.
void CXHostSession::ShareImage()
{
    if (!m_pScreenDumper || !m_pXhAsce)
        return;
    const int type = GetSessionType();
    if (type == XmDesktopSharingSession || type == XmOCDesktopSharingSession || type == XmOCDesktopViewingSession) {
        m_pXhAsce->HandleScreenSamplePutImage(m_nBitPerRGB, m_nRedMask, m_XhPixInfo, m_nDestX, m_nDestY, 0, 0,
                                              m_nWidth, m_nHeight, m_pChangedImage);
        return;
    }
    if (type != XmApplicationSharingSession && type != XmApplicationSharingBroviaSession &&
        type != XmOCApplicationViewingSession && type != XmOCApplicationSharingSession)
        return;
    int kind = 0;
    bool firstImage = true;
    while (m_pScreenDumper->GetNextUpdatedImageInfo(&m_nBitPerRGB, &m_nRedMask, &m_XhPixInfo, &m_nDestX, &m_nDestY,
                                                    &m_nWidth, &m_nHeight, &m_pChangedImage, &kind) == 2) {
        // Kinds 1 and 2 carry a rectangle without pixels, whose size comes from m_XhPixInfo and
        // not from m_nWidth and m_nHeight.
        if (kind == 1) {
            m_pXhAsce->HandleScreenSampleClearDesktopRect(m_nDestX, m_nDestY, m_XhPixInfo.width, m_XhPixInfo.height);
        } else if (kind == 2) {
            m_pXhAsce->HandleScreenSampleInvisibleDesktopRect(m_nDestX, m_nDestY, m_XhPixInfo.width,
                                                              m_XhPixInfo.height);
        } else {
            m_pXhAsce->HandleScreenSamplePutImage(m_nBitPerRGB, m_nRedMask, m_XhPixInfo, m_nDestX, m_nDestY, 0, 0,
                                                  m_nWidth, m_nHeight, m_pChangedImage);
            // Only a real image uses up firstImage, so rectangles that come ahead of it do not.
            if (firstImage && m_pChangedImage)
                m_pChangedImage->red_mask = 1;
            firstImage = false;
        }
        // Rectangles count as well, so the total can be above zero when no pixels were sent.
        ++need_send_keyframe_ncount;
        FlushTSharePduBufferEx();
    }
}

void CXHostSession::GetWholeScrSmpImage()
{
    // A paused session captures nothing; the request is remembered in m_bWholeImage instead.
    if (m_bSharingPaused) {
        m_bWholeImage = 1;
        return;
    }
    if (!m_pScreenDumper)
        return;
    const int type = GetSessionType();
    int last = 0;
    if (type == XmDesktopSharingSession)
        m_pScreenDumper->GetWholeScrSmpImage(&m_nBitPerRGB, &m_nRedMask, &m_XhPixInfo, &m_nDestX, &m_nDestY,
                                             &m_nWidth, &m_nHeight, &m_pChangedImage, &last);
    else if (type == XmApplicationSharingSession || type == XmApplicationSharingBroviaSession)
        m_pScreenDumper->GetWholeAppImage(&m_nBitPerRGB, &m_nRedMask, &m_XhPixInfo, &m_nDestX, &m_nDestY, &m_nWidth,
                                          &m_nHeight, &m_pChangedImage, &last, &m_appList);
}

void CXHostSession::HandleJavaClearCache()
{
    if (m_nShareMethod != 2 || !m_pXhAsce || !m_pScreenDumper)
        return;
    const int type = GetSessionType();
    int last = 0;
    if (type == XmDesktopSharingSession) {
        // Cleared inside each branch and before the capture, so a session type that gets no new
        // whole image keeps its cache.
        m_pXhAsce->TsClearScreenSampleCache();
        m_pScreenDumper->GetWholeScrSmpImage(&m_nBitPerRGB, &m_nRedMask, &m_XhPixInfo, &m_nDestX, &m_nDestY,
                                             &m_nWidth, &m_nHeight, &m_pChangedImage, &last);
    } else if (type == XmApplicationSharingSession || type == XmApplicationSharingBroviaSession) {
        m_pXhAsce->TsClearScreenSampleCache();
        m_pScreenDumper->GetWholeAppImage(&m_nBitPerRGB, &m_nRedMask, &m_XhPixInfo, &m_nDestX, &m_nDestY, &m_nWidth,
                                          &m_nHeight, &m_pChangedImage, &last, &m_appList);
    }
}

// Fits the sampling period to the cost of a tick, in microseconds. The ratio of this tick to the
// running average picks the branch: big jumps double or halve the average and retime at once,
// small drifts are blended in and retime only now and then.
void CXHostSession::SSTimerAdjust(long timeused)
{
    // A clock stepped back gives no duration; taken as one, the first value
    // would set a period of hours.
    if (timeused < 0)
        return;
    // The first measurement only seeds the average, which also keeps the division below from a
    // zero. Halving an average of 1 gives 0 and so seeds it afresh.
    if (m_AVGTime == 0) {
        m_AVGTime = uint32_t(timeused);
        return;
    }
    const float r = float(timeused) / float(m_AVGTime);
    const float a = float(m_AVGTime), p = m_AVGpercent, t = float(timeused);
    // With a limit of 3 the count runs 1, 2, 3 and then wraps to 0, so every fourth small drift
    // retimes the timer.
    auto countWait = [this] {
        if (++m_waittimes > m_nTimerNumPerChange)
            m_waittimes = 0;
    };
    if (r == 1.0f) {
        // The average and the count stay as they are.
    } else if (r >= m_toploadfactor) {
        m_AVGTime = 2 * m_AVGTime;
        m_waittimes = 0;
    } else if (r > m_acpttoploadfactor) {
        // Slower ticks give the old average the weight p, faster ones give it to the new time.
        // With p at 0.75 and an average of 80000, a tick of 100000 yields 85000, while one of
        // 60000 yields 65000.
        m_AVGTime = uint32_t(a * p + t * (1 - p));
        m_waittimes = 0;
    } else if (r > 1.0f) {
        m_AVGTime = uint32_t(a * p + t * (1 - p));
        countWait();
    } else if (r >= m_acptbottomloadfactor) {
        m_AVGTime = uint32_t(a * (1 - p) + t * p);
        countWait();
    } else if (r > m_bottomloadfactor) {
        m_AVGTime = uint32_t(a * (1 - p) + t * p);
        m_waittimes = 0;
    } else {
        m_AVGTime >>= 1;
        m_waittimes = 0;
    }
    // A count of 0 is the signal to retime. An average of 120000 gives a period of 120, while
    // anything under 50000 gives kSamplePeriod. The undump timer keeps its own period.
    if (m_waittimes == 0 && m_pScrDumpTimer) {
        m_pScrDumpTimer->StopTimer(kXhScrDumpTimer);
        m_pScrDumpTimer->SetTimer(kXhScrDumpTimer, m_AVGTime >= 50000 ? m_AVGTime / 1000 : kSamplePeriod, this);
    }
}

}  // namespace appshare
