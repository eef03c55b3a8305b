#include "appshare/viewer/XViewSession.h"

#include "appshare/protocol/tshapi/TsRcvEntry.h"
#include "appshare/protocol/tshapi/TsRcvImage.h"
#include "appshare/protocol/tshapi/TsSendBuffer.h"
#include "appshare/protocol/tshapi/TsWire.h"
#include "appshare/common/AsTrace.h"
#include "appshare/common/XvImage.h"
#include "appshare/viewer/XmAsApi.h"
#include "appshare/viewer/XvInput.h"
#include "appshare/viewer/XvListRequests.h"
#include "appshare/viewer/RgbDump.h"
#include "appshare/viewer/XvPointer.h"
#include "base/OXTick.h"
#include "base/OXTrace.h"

#include <algorithm>
#include <cstring>

namespace appshare {

namespace {

const char kUnit[] = "XViewSession";
constexpr uint32_t kEnrollUserType = 8;
constexpr size_t kPromptChars = 511;
constexpr int kPromptMs = 10000;
// The meeting kind whose desktop views open full screen.
constexpr int kViewScreenMeetingType = 2;

}  // namespace

// The window's constructor stands with the session: the window names the
// session's class, whose definition it does not see.
CAsSessionWindow::CAsSessionWindow(CXViewSession* pSession) : CAsSessionWindow(pSession, pSession)
{
    m_pSession = pSession;
}

CXViewSession::CXViewSession(void* wiParent, int nType, int meetingType)
    : CXAsSession(wiParent, nType, meetingType)
{
    // The session's conversions are the sharing module's.
    m_palette.pModule = appshare::AsXBaseModule();
    m_pArmClient = std::make_unique<CASArmClient>(this);
    m_dpy = GetXDisplay();
    m_rgnUpdate = XCreateRegion();
    // The desktop-sharing view of the full-screen meeting kind opens full
    // screen.
    m_bViewScreenMode = meetingType == kViewScreenMeetingType && nType == XmDesktopSharingSession ? 1 : 0;
    if (!m_dpy) {
        XTorvaSessionTrace("CXViewSession - no display");
        return;
    }
    const int screen = DefaultScreen(m_dpy);
    appshare::XAsInitVisualInfo(m_dpy, screen);
    m_depth = appshare::XAsGetDepth(m_dpy, screen);
    XTorvaSessionTrace("as depth=%d,default depth=%d", m_depth, DefaultDepth(m_dpy, screen));
    m_screenWidth = DisplayWidth(m_dpy, screen);
    m_screenHeight = DisplayHeight(m_dpy, screen);
    Visual* visual = appshare::XAsGetVisual(m_dpy, screen);
    if (m_depth == 8)
        m_cmap = XCreateDefault256Colormap(m_dpy, screen, RootWindow(m_dpy, screen), &m_palette);
    else if ((m_depth == 16 || m_depth == 24) && visual)
        m_cmap = XCreateColormap(m_dpy, RootWindow(m_dpy, screen), visual, AllocNone);

    m_pSessionWin = std::make_unique<CAsSessionWindow>(this);
    m_pSessionWin->SetColormap(m_cmap);
    if (m_depth == 8)
        *m_pSessionWin->Get256ColorPalette() = m_palette;
    GtkWidget* box = static_cast<GtkWidget*>(wiParent);
    if (!box) {
        m_wiOwnTop = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        box = gtk_vbox_new(FALSE, 0);
        gtk_container_add(GTK_CONTAINER(m_wiOwnTop), box);
        gtk_widget_show(box);
    }
    m_pSessionWin->Create(box);
    m_pSessionWin->Show();
    // Nothing to share from before the attachment is connected.
    m_pSessionWin->DisableShareMenu();
    m_viewWindow = m_pSessionWin->GetAsViewWindow();
    // At depth 8 the view shows the palette's colour map, as the pixmaps.
    if (m_viewWindow && m_depth == 8 && m_cmap) {
        XAsErrorTrap trap(m_dpy);
        XSetWindowColormap(m_dpy, m_viewWindow, m_cmap);
    }
    if (!m_viewWindow)
        XTorvaSessionTrace("CXViewSession - no view window");
    InitRequestRemoteControlMsg();
    m_LastMotionTime = GetTickCount();
}

CXViewSession::~CXViewSession()
{
    XTorvaSessionTrace("CXViewSession.~CXViewSession - delete session object");
    if (m_pTimer) {
        m_pTimer->StopTimer(kViewSendTimer);
        m_pTimer->StopTimer(kViewRepaintTimer);
        m_pTimer.reset();
    }
    RemoveRequestRemoteControl();
    m_pReqRCtrlTimeout.reset();
    m_pFullScreenTimeout.reset();
    if (m_rgnUpdate)
        XDestroyRegion(m_rgnUpdate);
    m_rgnUpdate = nullptr;
    if (m_pXvAsce) {
        if (m_bViewerInitialized)
            XvCleanup(m_pXvAsce.get());
        m_pXvAsce.reset();
    }
    XTorvaSessionTrace("XView session destroy arm client");
    m_pArmClient.reset();
    XTorvaSessionTrace("Delete AnnoContainer");
    DestroyAnno();
    XTorvaSessionTrace("XView session destroy session window");
    m_pSessionWin.reset();
    // The control tip window went with the view window, its parent.
    m_msgWindow = 0;
    m_viewWindow = 0;
    if (m_wiOwnTop) {
        gtk_widget_destroy(m_wiOwnTop);
        m_wiOwnTop = nullptr;
    }
    // The top-level made for want of a parent and the view's colour map
    // would stay with the display for the process's life.
    if (m_dpy && m_cmap)
        XFreeColormap(m_dpy, m_cmap);
    XTorvaSessionTrace("XView session clean up visual info");
    appshare::XAsCleanupVisualInfo();
    m_cipher.Close();
    XTorvaSessionTrace("CXViewSession.~CXViewSession - finish delete session object");
}

int CXViewSession::Enroll(const char* lpServerAddress, const char* lpNodeName, uint32_t nodeId,
                          uint32_t confHandle, uint32_t sessionHandle)
{
    XTorvaSessionTrace("CXViewSession.Enroll - server_addr=%s, node_name=%s, node_id=%x, confHandle=%x, "
                       "session_handle=%x",
                       lpServerAddress ? lpServerAddress : "", lpNodeName ? lpNodeName : "", nodeId, confHandle,
                       sessionHandle);
    if (!m_pArmClient) {
        OXAssert("m_pArmClient", kUnit, __LINE__);
        return 0;
    }
    m_pArmClient->SetArmEnrollUserInfo(kEnrollUserType, m_screenWidth, m_screenHeight, m_depth);
    m_pArmClient->Initialize(lpServerAddress, lpNodeName, nodeId, uint16_t(confHandle), sessionHandle);
    return 0;
}

int CXViewSession::ArmConnected(ARMUserID userId, char* lpUserName)
{
    // Without a display there is nothing to draw on.
    if (!m_dpy) {
        XTorvaSessionTrace("AsSess.ArmConntected - no display");
        return 1;
    }
    if (!m_presentName.empty()) {
        std::string prompt = "Shared by " + m_presentName;
        if (prompt.size() > kPromptChars)
            prompt.resize(kPromptChars);
        PromptMessage(prompt.data(), kPromptMs);
    }
    // Each confirmation starts a new drawing state; the one before goes
    // with its pixmaps and registrations.
    if (m_pXvAsce && m_bViewerInitialized)
        XvCleanup(m_pXvAsce.get());
    m_bViewerInitialized = false;
    m_pXvAsce = std::make_unique<tagXvAsce>();
    tagXvAsce& v = *m_pXvAsce;
    v.dpyOutput = m_dpy;
    v.screen = DefaultScreen(m_dpy);
    v.depth = m_depth;
    v.winOutput = m_viewWindow;
    v.cmap = m_cmap;
    v.width = m_screenWidth;
    v.height = m_screenHeight;
    if (m_depth == 24)
        v.m_nbackgroundPixel = kXvBackgroundPixel24;
    else if (m_depth == 16)
        v.m_nbackgroundPixel = kXvBackgroundPixel16;
    else
        v.m_nbackgroundPixel = m_pSessionWin ? m_pSessionWin->GetBgColor() : 0;
    v.palDefault = m_palette;
    v.param = this;
    XTorvaSessionTrace("AsSess.ArmConntected - Init T.Share user_id=%x, name=%s", userId,
                       lpUserName ? lpUserName : "");
    TShareSetOwner(XAsModuleHooks());
    const int rc = XvInitialize(&v, userId, 8, lpUserName);
    OX_ASSERT(kUnit, rc == 0);
    m_bViewerInitialized = true;
    // The presenter learns at once whether this viewer accepts control.
    XRespondUserPrivilege(&v, m_nRemoteControlPrivilege);
    if (m_bViewScreenMode && m_pSessionWin)
        m_pSessionWin->OnShowFullScreen(1);
    // The support edition's view menu starts at the full screen or the
    // window.
    if (m_pSessionWin && GetMeetingType() == kXmSupportMeetingType) {
        m_pSessionWin->SetCurrentViewFlag(m_bViewScreenMode ? 2 : 4);
        m_pSessionWin->SetLastViewFlag(m_bViewScreenMode ? 4 : 2);
        m_pSessionWin->HandleViewMode();
    }
    if (m_pSessionWin)
        m_pSessionWin->EnableShareMenu();
    m_pTimer = std::make_unique<CXAsTimer>(GetTimerDisplay(), GetTimerClock());
    m_pTimer->SetTimer(kViewSendTimer, kViewSendPeriod, this);
    m_pTimer->SetTimer(kViewRepaintTimer, kViewRepaintPeriod, this);
    return 0;
}

int CXViewSession::HandleAsPdu(unsigned char* lpData, long lSize, unsigned char* lpOptData, long lOptSize)
{
    if (!lpData || lSize <= 0) {
        XTorvaSessionTrace("Received invalid AS pdu package!!!");
        return 0;
    }
    if (!m_pXvAsce)
        return 0;
    const int32_t nSize = int32_t(std::min<long>(lSize, INT32_MAX));
    // What a damaged packet head cuts off is lost, and so is a bitmap whose
    // coded picture does not decode: the owner hears of it.
    int nResult = TShPacketsAreWhole(lpData, nSize) ? 0 : 1;
    const uint32_t nUndrawable = TShUndrawableBitmaps();
    TShRcvConnectDataCallBack(&m_pXvAsce->tsAsce, lpData, nSize, lpOptData,
                              int32_t(std::max<long>(0, std::min<long>(lOptSize, INT32_MAX))));
    if (TShUndrawableBitmaps() != nUndrawable)
        nResult = 1;
    // What the package drew reaches the frame: plain sharing data ends no
    // group, so no create-console signal follows it.
    XvSendDrawnFrame(m_pXvAsce.get());
    if (!XasIsEmptyUpdateRegion(m_pXvAsce.get())) {
        XRectangle rc;
        XasGetUpdateRect(m_pXvAsce.get(), &rc);
        InvalidateAsView(&rc);
    }
    return nResult;
}

void CXViewSession::RequestRemoteProgramList()
{
    if (m_pXvAsce)
        XvRequestRemoteProgramList(m_pXvAsce.get());
}

int CXViewSession::InvalidateAsView(const XRectangle* pRC)
{
    if (!m_rgnUpdate) {
        OXAssert("m_rgnUpdate", kUnit, __LINE__);
        return 0;
    }
    XRectangle rc;
    if (pRC) {
        rc = *pRC;
    } else {
        if (!m_pXvAsce)
            return 0;
        rc = XRectangle{0, 0, uint16_t(m_pXvAsce->width), uint16_t(m_pXvAsce->height)};
    }
    XUnionRectWithRegion(&rc, m_rgnUpdate, m_rgnUpdate);
    return 0;
}

int CXViewSession::ValidateAsView(const XRectangle* pRC)
{
    if (!m_rgnUpdate) {
        OXAssert("m_rgnUpdate", kUnit, __LINE__);
        return 0;
    }
    if (!pRC) {
        XDestroyRegion(m_rgnUpdate);
        m_rgnUpdate = XCreateRegion();
        return 0;
    }
    Region r = XCreateRegion();
    XRectangle rc = *pRC;
    XUnionRectWithRegion(&rc, r, r);
    XSubtractRegion(m_rgnUpdate, r, m_rgnUpdate);
    XDestroyRegion(r);
    return 0;
}

bool CXViewSession::IsEmptyAsViewRegion() const
{
    if (!m_rgnUpdate) {
        OXAssert("m_rgnUpdate", kUnit, __LINE__);
        return true;
    }
    return XEmptyRegion(m_rgnUpdate);
}

int CXViewSession::GetAsViewInvalidRect(XRectangle* pRC) const
{
    if (!m_rgnUpdate) {
        OXAssert("m_rgnUpdate", kUnit, __LINE__);
        return 0;
    }
    if (!pRC) {
        OXAssert("pRC", kUnit, __LINE__);
        return 0;
    }
    XClipBox(m_rgnUpdate, pRC);
    return 0;
}

int CXViewSession::RepaintAsView(int)
{
    // A stroke being drawn is not painted over; the region waits for it.
    if (m_bAnnoMode && m_pAnnoMgr && m_pAnnoMgr->IsDrawing())
        return 0;
    tagXvAsce* v = m_pXvAsce.get();
    if (!v || !m_viewWindow)
        return 1;
    if (IsEmptyAsViewRegion())
        return 2;
    XRectangle box;
    GetAsViewInvalidRect(&box);
    // Kept inside the desktop in the fitted views too: a change beyond the
    // scaled size still reaches the copy that is scaled.
    const XRectangle paint = get_effective_rect(box.x, box.y, box.width, box.height, 0, 0, v->width, v->height);
    XasEmptyUpdateRegion(v);
    const bool fit = FitView();
    // The orders' rectangles wait for a refresh of the scaled view, which
    // reads none of them; the view shown unscaled is refreshed here, so
    // they go now rather than pile up over the whole session.
    if (!fit)
        XvCleanUpdateRegion(v);
    if (paint.width == 0 || paint.height == 0) {
        ValidateAsView(nullptr);
        return 0;
    }
    if (fit) {
        if (v->depth == 8 && v->resize_pxOutput && v->resize_pxTempOutput) {
            const XRectangle all = {0, 0, uint16_t(v->nResizeWidth), uint16_t(v->nResizeHeight)};
            XCopyAndRearrangePixmap(v, m_dpy, v->resize_pxOutput, v->resize_pxTempOutput, &all);
        } else if (v->depth != 8 && v->depth != 16 && v->depth != 24) {
            OX_ASSERT(kUnit, !"view depth");
        }
        // The window scales this copy onto the screen.
        if (v->resize_pxWin && !XvCopyOutput(v, m_dpy, v->resize_pxWin))
            return 1;
    } else {
        Pixmap source = v->pxOutput;
        if (v->depth == 8) {
            XCopyAndRearrangePixmap(v, m_dpy, v->pxOutput, v->pxTempOutput, &paint);
            source = v->pxTempOutput;
        } else if (v->depth != 16 && v->depth != 24) {
            OX_ASSERT(kUnit, !"view depth");
        }
        GC gc = XCreateGC(m_dpy, m_viewWindow, 0, nullptr);
        if (!gc)
            return 1;
        XSetFunction(m_dpy, gc, GXcopy);
        XCopyArea(m_dpy, source, m_viewWindow, gc, paint.x, paint.y, paint.width, paint.height,
                  paint.x - v->clipXOffset, paint.y - v->clipYOffset);
        XFreeGC(m_dpy, gc);
    }
    ValidateAsView(nullptr);
    // The copy painted over the pointer where it met the box.
    if (!XasIsCursorUpdated(v)) {
        const XAsShadowCursorInfo& c = v->curInfo;
        const XRectangle cur = get_effective_rect(c.x - c.xHotSpot + v->clipXOffset, c.y - c.yHotSpot + v->clipYOffset,
                                                  c.width, c.height, paint.x, paint.y, paint.width, paint.height);
        if (cur.width && cur.height)
            RepaintAsCursor(0);
    }
    if (m_bAnnoMode && m_pAnnoMgr)
        m_pAnnoMgr->RefreshScreen();
    return 0;
}

int CXViewSession::RepaintAsCursor(int)
{
    if (!m_pXvAsce || !m_viewWindow)
        return 1;
    XShadowDrawCursor(m_pXvAsce.get(), m_dpy, FitView() ? 1 : 0);
    XasResetCursorUpdateFlag(m_pXvAsce.get());
    return 0;
}

void CXViewSession::OnTimerTick(DWORD id)
{
    // The one-shot time-outs are checked on every tick, whatever the timer.
    if (m_pReqRCtrlTimeout)
        m_pReqRCtrlTimeout->Tick();
    if (m_pFullScreenTimeout)
        m_pFullScreenTimeout->Tick();
    if (id == kViewRepaintTimer) {
        RepaintAsView(0);
        if (m_pXvAsce && XasIsCursorUpdated(m_pXvAsce.get()) && m_pXvAsce->inputState != IStHasControl)
            RepaintAsCursor(0);
        // An annotation prompt told to disappear goes on the eleventh tick.
        if (GetMeetingType() != kXmSupportMeetingType && m_bDisppearPromptWindow) {
            if (m_nDisppearPromptWindow > 9 && m_pSessionWin) {
                m_pSessionWin->HandleHideDoAnnoMsg();
                m_bDisppearPromptWindow = 0;
                m_nDisppearPromptWindow = 0;
            }
            ++m_nDisppearPromptWindow;
        }
    } else if (id == kViewSendTimer) {
        FlushTShareBuffers();
    } else if (id == kViewControlTipTimer) {
        WaitRequestRemoteControlProc();
    }
}

void CXViewSession::ChangeViewWindowTitle(char* title)
{
    if (m_pSessionWin && title)
        m_pSessionWin->ChangeViewWindowTitle(title);
}

void CXViewSession::PromptMessage(char* lpMessage, int)
{
    if (m_pSessionWin)
        m_pSessionWin->PromptMessage(lpMessage);
}

int CXViewSession::ErrorMsgBox(char* lpMessage)
{
    PromptMessage(lpMessage, kPromptMs);
    return 0;
}

void CXViewSession::PositionSessionWindow(int x, int y, int nPos)
{
    if (m_pSessionWin)
        m_pSessionWin->PositionWindow(x, y, nPos);
}

void CXViewSession::UpdateHostDesktopSize(int width, int height)
{
    if (m_pSessionWin)
        m_pSessionWin->UpdateAsViewWindowSize(width, height);
}

void CXViewSession::SetPresentName(const char* lpName)
{
    if (lpName)
        m_presentName = lpName;
}

void CXViewSession::SetEnableFileTransfer(int bEnable)
{
    if (m_pSessionWin)
        m_pSessionWin->EnableFileTransfer(bEnable);
}

void CXViewSession::OnShowFullScreen(int status)
{
    if (m_pSessionWin)
        m_pSessionWin->OnShowFullScreen(status);
}

void CXViewSession::SetCoSessionType(int nType)
{
    if (m_pSessionWin && nType == XmApplicationSharingCoBrowserSession)
        m_pSessionWin->UpdateAppQuitMenu();
}

void CXViewSession::OnRestoreView()
{
    if (m_pSessionWin)
        m_pSessionWin->HandleRestoreView();
}

void CXViewSession::OnShowWindowViewCommit()
{
    XmEvent evt;
    FillModuleEvent(evt, kXmeWindowViewCommit, 0);
    SendModuleEvent(&evt);
}

void CXViewSession::OnShowFullScreenViewCommit()
{
    XmEvent evt;
    FillModuleEvent(evt, kXmeFullScreenViewCommit, 0);
    SendModuleEvent(&evt);
}

void CXViewSession::SetQkHostMode(int b)
{
    if (m_pSessionWin)
        m_pSessionWin->SetQkHostMode(b);
}

void CXViewSession::SetQkCustomerMode(int b)
{
    if (m_pSessionWin)
        m_pSessionWin->SetQkCustomerMode(b);
}

void CXViewSession::CreateUser(uint32_t dwNodeId, uint32_t dwUserId, const char* lpName)
{
    if (!m_pXvAsce)
        return;
    CXrUserMgr& users = m_pXvAsce->m_UserMgr;
    while (users.GetUser(dwNodeId))
        users.DeleteUser(dwNodeId);
    users.CreateUser(dwUserId, dwNodeId, lpName ? lpName : "");
}

void CXViewSession::DeleteUser(uint32_t dwNodeId, uint32_t, const char*)
{
    if (!m_pXvAsce)
        return;
    CXrUserMgr& users = m_pXvAsce->m_UserMgr;
    while (users.GetUser(dwNodeId))
        users.DeleteUser(dwNodeId);
    // The last user gone after this viewer asked for control: it asks again.
    if (m_bQkRemoteControl && users.GetUserNumber() == 0)
        RequestRemoteControl();
}

void CXViewSession::AllowAnnotationCSRMenu(int status)
{
    if (m_pSessionWin && GetMeetingType() == kXmSupportMeetingType)
        m_pSessionWin->AllowAnnotationCSRMenu(status);
}

int CXViewSession::HandleExposeEvent(const GdkEventExpose* pEvt)
{
    const int dx = m_pXvAsce ? m_pXvAsce->clipXOffset : 0;
    const int dy = m_pXvAsce ? m_pXvAsce->clipYOffset : 0;
    auto invalidate = [&](int x, int y, int w, int h) {
        const XRectangle rc = get_effective_rect(x + dx, y + dy, w, h, -32768, -32768, 65535, 65535);
        if (rc.width && rc.height)
            InvalidateAsView(&rc);
    };
    invalidate(pEvt->area.x, pEvt->area.y, pEvt->area.width, pEvt->area.height);
    if (m_dpy && m_viewWindow) {
        XEvent more;
        while (XCheckTypedWindowEvent(m_dpy, m_viewWindow, Expose, &more))
            invalidate(more.xexpose.x, more.xexpose.y, more.xexpose.width, more.xexpose.height);
    }
    if (m_pXvAsce)
        XasUpdateCursor(m_pXvAsce.get());
    return 0;
}

void CXViewSession::ResizeFitAsView()
{
    tagXvAsce* v = m_pXvAsce.get();
    if (!v || !m_viewWindow)
        return;
    Pixmap source = v->resize_pxOutput;
    if (v->depth == 8) {
        const XRectangle all = {0, 0, uint16_t(v->nResizeWidth), uint16_t(v->nResizeHeight)};
        XCopyAndRearrangePixmap(v, m_dpy, v->resize_pxOutput, v->resize_pxTempOutput, &all);
        source = v->resize_pxTempOutput;
    } else if (v->depth != 16 && v->depth != 24) {
        OX_ASSERT(kUnit, !"view depth");
        return;
    }
    if (!source)
        return;
    GC gc = XCreateGC(m_dpy, source, 0, nullptr);
    if (!gc)
        return;
    XSetFunction(m_dpy, gc, GXcopy);
    XCopyArea(m_dpy, source, m_viewWindow, gc, 0, 0, unsigned(v->nResizeWidth), unsigned(v->nResizeHeight), 0, 0);
    XFreeGC(m_dpy, gc);
}

int CXViewSession::SendBuffer(int32_t (*get)(LPTsAsce, uint8_t**, uint32_t*), int32_t (*clear)(LPTsAsce, uint32_t),
                              uint32_t channel, uint32_t priority)
{
    uint8_t* data = nullptr;
    uint32_t size = 0;
    if (get(&m_pXvAsce->tsAsce, &data, &size) != 0 || !data || size == 0)
        return 0;
    if (m_pArmClient->SendAsData(channel, priority, data, size, 0) != 0)
        return -1;
    clear(&m_pXvAsce->tsAsce, 0);
    return 0;
}

void CXViewSession::FlushTShareBuffers()
{
    if (!m_pXvAsce || !m_pArmClient)
        return;
    SendOutBufP0();
    SendOutBufP1();
    SendOutBuf();
}

void CXViewSession::SendOutBufP0()
{
    if (m_pXvAsce && m_pArmClient)
        SendBuffer(TShareGetBufferDataP0, TShareClearBufferP0, m_pArmClient->GetSessionId(), 0);
}

void CXViewSession::SendOutBufP1()
{
    if (m_pXvAsce && m_pArmClient)
        SendBuffer(TShareGetBufferDataP1, TShareClearBufferP1, m_pArmClient->GetServerId(), 2);
}

void CXViewSession::SendOutBuf()
{
    if (!m_pXvAsce || !m_pArmClient)
        return;
    if (m_cipher.GetFlag())
        SendCipheredMainBuffer();
    else
        SendBuffer(TShareGetBufferData, TShareClearBuffer, m_pArmClient->GetSessionId(), 3);
}

void CXViewSession::SendCipheredMainBuffer()
{
    uint8_t* data = nullptr;
    uint32_t size = 0;
    if (TShareGetBufferData(&m_pXvAsce->tsAsce, &data, &size) != 0 || !data || size == 0)
        return;
    // Each packet: its type (1 byte) and its size (u32, the 5-byte head
    // included).
    for (uint32_t at = 0; size - at > 5;) {
        const uint8_t type = data[at];
        const uint32_t length = TSLoadDWORD(data + at + 1);
        if (length < 5 || length > size - at)
            break;
        const bool clear = type == 1 || type == 2 || type == 5 || type == 10 || type == 12 || type == 16;
        const uint32_t channel = m_pArmClient->GetSessionId();
        const int rc = m_pArmClient->SendAsData(channel, 3, data + at, length, clear ? 0 : 1);
        if (rc != 0) {
            // What did not go out stays, at the front, for the next flush.
            std::memmove(data, data + at, size - at);
            m_pXvAsce->tsAsce.g_commDataSize = size - at;
            return;
        }
        at += length;
    }
    TShareClearBuffer(&m_pXvAsce->tsAsce, 0);
}

int CXViewSession::OnRequestCachePdu(uint32_t dwCachePduId, uint16_t wCacheIndex)
{
    if (!m_pArmClient)
        return 0;
    uint8_t record[16];
    uint8_t* p = TSWriteDWORD(record, 0);
    p = TSWriteWORD(p, 3);
    p = TSWriteWORD(p, 0);
    p = TSWriteWORD(p, 1);
    p = TSWriteDWORD(p, dwCachePduId);
    TSWriteWORD(p, wCacheIndex);
    m_pArmClient->SendAsDataEx(m_pArmClient->GetSessionId(), 3, record, sizeof(record), record, sizeof(record), 0);
    return 1;
}

int CXOfflineViewSession::HandleAsPduPackage(unsigned char* lpData, long lSize)
{
    XSessionDebugTrace("Get data from AS player %p, %ld", static_cast<void*>(lpData), lSize);
    if (!lpData || lSize <= 0) {
        XTorvaSessionTrace("Received invalid AS pdu package!!!");
        return 0;
    }
    if (m_pArmClient && lSize <= long(UINT32_MAX))
        m_pArmClient->HandleASPduData(lpData, uint32_t(lSize), nullptr, 0, 0);
    return 0;
}

int CXOfflineViewSession::HandleAsClearCacheRequest()
{
    RepaintAsView(1);
    RepaintAsCursor(1);
    m_bOfflineViewPause = 1;
    if (m_pXvAsce) {
        XvClearLocalScreen(m_pXvAsce.get());
        XvClearLocalCache(m_pXvAsce.get());
    }
    return 0;
}

CXRVNViewSession::CXRVNViewSession(void* wiParent, int nType, int meetingType)
    : CXOfflineViewSession(wiParent, nType, meetingType)
{
}

CXRVNViewSession::~CXRVNViewSession()
{
    Cleanup();
}

int CXRVNViewSession::HandleAsPDU(const uint8_t* lpData, uint32_t dwDataLen, const uint8_t* lpOptData,
                                  uint32_t dwOptDataLen, bool)
{
    // The package head (version and type, big-endian) is not looked at.
    if (!m_pArmClient)
        return 0;
    if (!lpData || dwDataLen < 4)
        return 1;
    return m_pArmClient->HandleASPduData(lpData + 4, dwDataLen - 4, lpOptData, dwOptDataLen, 0) ? 0 : 1;
}

void CXRVNViewSession::ClearScreen()
{
    HandleAsClearCacheRequest();
}

void CXRVNViewSession::SetPFWHandler(RgbNotifyProc pfnCallback, void* pParam)
{
    if (!m_pXvAsce || !m_pXvAsce->pRGBDump) {
        XTorvaSessionTrace("CXRVNViewSession::SetPFWHandler() failed");
        return;
    }
    m_pXvAsce->pRGBDump->SetPFWHandler(reinterpret_cast<void*>(pfnCallback), pParam);
}

void CXRVNViewSession::HandlePFWCmd(int nCmd, long lParam, unsigned wParam)
{
    if (!m_pXvAsce || !m_pXvAsce->pRGBDump) {
        XTorvaSessionTrace("CXRVNViewSession::HandlePFWCmd() failed");
        return;
    }
    m_pXvAsce->pRGBDump->HandlePFWCmd(nCmd, lParam, wParam);
}

bool CXRVNViewSession::Initialize(uint32_t dwSessionId, IRVNCCPSECtl* pCCPSECtl, IRVNPlayCCSink* pPlayCCSink,
                                  IRVNCCPSESink** ppCCPSESink, IRVNPlayCCCtl** ppPlayCCCtl)
{
    return CAsRvn2Playback::Initialize(dwSessionId, pCCPSECtl, pPlayCCSink, ppCCPSESink, ppPlayCCCtl);
}

}  // namespace appshare
