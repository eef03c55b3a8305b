// The presenting session's remote control, annotation, pause and views:
// answers to the attendees' requests and their addressing, the watch that
// lets the presenter take the pointer back, the tips, the presenter's own
// annotation through the helper, pause and resume, full view and the
// meeting window.
#include "appshare/host/XhHostSession.h"

#include "appshare/protocol/tshapi/TsSendConsole.h"
#include "appshare/common/AsTrace.h"
#include "appshare/common/XAsSession.h"
#include "base/OXTrace.h"

#include <gdk/gdkx.h>

#include <cstring>
#include <memory>
#include <vector>

namespace appshare {

namespace {

constexpr char kUnit[] = "XhHostControl.cpp";
constexpr uint8_t kCmdRemoteControlAnswer = 135;
constexpr uint8_t kCmdAnnotationAnswer = 136;
constexpr uint8_t kAnswerYes = 1;
constexpr uint8_t kAnswerNo = 2;
constexpr uint32_t kWatchPeriod = 100;
constexpr uint32_t kAnnoPeriod = 10;
constexpr uint32_t kPointerPeriod = 300;
constexpr int kTipMs = 2000;
constexpr int kPromptMs = 10000;

}  // namespace

void CXHostSession::OnUserRequestRemoteControl(CXhUser* pUser)
{
    if (!pUser)
        return;
    const uint32_t userId = pUser->GetId();
    const char* who = pUser->GetName();
    if (GetMeetingType() == kXmSupportMeetingType) {
        char text[1100];
        std::snprintf(text, sizeof text, "Attendee: %s requests remote control", who ? who : "");
        Beep();
        PromptMessage(text, kPromptMs);
        DisplayTips(text, kTipMs);
        return;
    }
    if (m_pSessionWin)
        m_pSessionWin->HandleResponseAttendeeRemoteControlWindow(userId, who ? who : "");
}

void CXHostSession::OnUserTookRemoteControl(CXhUser* pUser)
{
    const char* who = pUser ? pUser->GetName() : nullptr;
    char text[1100];
    std::snprintf(text, sizeof text, "User %s just took the remote control", who ? who : "???");
    Beep();
    PromptMessage(text, kPromptMs);
}

void CXHostSession::ApproveControlWithUser(uint32_t id)
{
    if (GetMeetingType() == kXmSupportMeetingType || !m_nRequestAttendeeId || !m_pXhAsce)
        return;
    m_nRequestAttendeeId = uint32_t(id);
    TSAPI_ControlCommand(&m_pXhAsce->GetTsAsce(), kCmdRemoteControlAnswer, kAnswerYes, 0);
    FlushTSharePduBufferP0();
    if (m_bAnnoMode)
        OnAnnoMode(0);
    m_nRequestAttendeeId = 0;
}

void CXHostSession::DeclineControlWithUser(uint32_t id)
{
    if (GetMeetingType() == kXmSupportMeetingType || !m_pXhAsce)
        return;
    m_nRequestAttendeeId = uint32_t(id);
    TSAPI_ControlCommand(&m_pXhAsce->GetTsAsce(), kCmdRemoteControlAnswer, kAnswerNo, 0);
    FlushTSharePduBufferP0();
    m_nRequestAttendeeId = 0;
}

void CXHostSession::StartAutoPromptMsg(uint32_t id)
{
    if (GetMeetingType() == kXmSupportMeetingType || !m_pSessionWin)
        return;
    m_pSessionWin->SetAttendeeRemoteControlStatus(TAKEOVER);
    m_pSessionWin->SetRequestAttendeeId(id);
    m_pSessionWin->HandleRightRemoteControlCallbackButton();
}

void CXHostSession::ShareControlWithUser(uint32_t id)
{
    if (GetMeetingType() == kXmSupportMeetingType)
        SendEvent(XmeRemoteControlGranted, int32_t(GetNodeIdByUserId(uint32_t(id))));
    if (!m_pXhAsce)
        return;
    m_UserIdControled = int(id);
    m_pXhAsce->ShareControlWithUser(uint32_t(id));
}

void CXHostSession::UnshareControlWithUser(uint32_t id)
{
    if (!m_pXhAsce)
        return;
    if (GetMeetingType() == kXmSupportMeetingType)
        SendEvent(XmeRemoteControlTakenBack, int32_t(GetNodeIdByUserId(uint32_t(id))));
    m_UserIdControled = 0;
    m_pXhAsce->UnshareControlWithUser(uint32_t(id));
    SetRemoteControlStatus(0);
}

void CXHostSession::SetRemoteControlStatus(int id)
{
    m_dwRemoteCtrlUserId = uint32_t(id);
    if (!id) {
        StopSessionTimer(m_pQueryPointerPosTimer, kXhQueryPointerPosTimer);
        if (m_nShareMethod == 2)
            SetSessionTimer(m_pSharePointerPosTimer, kXhSharePointerPosTimer, kPointerPeriod);
        return;
    }
    for (PointerPosHis& h : m_nPointerPosHis)
        h = PointerPosHis{};
    m_nCurrentPointerPos = 0;
    XhQueryRootPointer(m_pDisplay, m_nRemoteCtrlPointerPosX, m_nRemoteCtrlPointerPosY);
    CXhUserMgr* users = GetUserMgr();
    if (CXhUser* user = users ? users->GetUser(uint32_t(id)) : nullptr) {
        const char* who = user->GetName();
        char text[1100];
        std::snprintf(text, sizeof text, "Passing mouse control to %s", who ? who : "");
        if (IsApplicationSharing())
            DisplayTips(text, kTipMs);
        // The presenter's pointer is watched while a known attendee drives it.
        StopSessionTimer(m_pQueryPointerPosTimer, kXhQueryPointerPosTimer);
        if (!SetSessionTimer(m_pQueryPointerPosTimer, kXhQueryPointerPosTimer, kWatchPeriod))
            XTorvaSessionTrace("launch the QueryPointer timer failed");
        if (m_nShareMethod == 2 && m_pSharePointerPosTimer)
            m_pSharePointerPosTimer->StopTimer(kXhSharePointerPosTimer);
    }
}

void CXHostSession::SetRemotePointerPos(int x, int y)
{
    m_nRemoteCtrlPointerPosX = x;
    m_nRemoteCtrlPointerPosY = y;
    m_nPointerPosHis[m_nCurrentPointerPos] = {x, y};
    m_nCurrentPointerPos = (m_nCurrentPointerPos + 1) % 20;
}

void CXHostSession::GetRemotePointerPos(int* x, int* y) const
{
    if (x)
        *x = m_nRemoteCtrlPointerPosX;
    if (y)
        *y = m_nRemoteCtrlPointerPosY;
}

void CXHostSession::QueryPointerPosition()
{
    if (!m_pDisplay)
        return;
    const Window rootWindow = RootWindow(m_pDisplay, DefaultScreen(m_pDisplay));
    Window child = 0;
    int rx = 0, ry = 0;
    if (!XhQueryRootPointer(m_pDisplay, rx, ry, &child))
        return;
    if (rx == m_nRemoteCtrlPointerPosX && ry == m_nRemoteCtrlPointerPosY)
        return;
    for (const PointerPosHis& h : m_nPointerPosHis)
        if (h.x == rx && h.y == ry)
            return;
    // The presenter moved the pointer.
    const int grab = XGrabPointer(m_pDisplay, child ? child : rootWindow, False, 0, GrabModeSync, GrabModeAsync,
                                  rootWindow, None, CurrentTime);
    if (grab == AlreadyGrabbed) {
        m_nRemoteCtrlPointerPosX = rx;
        m_nRemoteCtrlPointerPosY = ry;
        return;
    }
    if (grab == GrabSuccess)
        XUngrabPointer(m_pDisplay, CurrentTime);
    XFlush(m_pDisplay);
    if (IsApplicationSharing())
        DisplayTips("Click mouse to take back remote control", kTipMs);
    m_nPointerPosHis[19] = {rx, ry};
}

gboolean CXHostSession::OnTipsEvent(GtkWidget*, GdkEventButton*, gpointer session)
{
    if (session)
        static_cast<CXHostSession*>(session)->HandleTipsEvent();
    return TRUE;
}

void CXHostSession::HandleTipsEvent()
{
    if (m_pXhAsce) {
        if (!m_pXhAsce->AttendeeButtonReleased())
            m_pXhAsce->SendMouseUpEvent();
        m_pXhAsce->UnshareMouseControlWithUser(uint32_t(m_UserIdControled));
        SetRemoteControlStatus(0);
    }
    char text[400];
    std::snprintf(text, sizeof text, "%s taking back remote control", m_szNodeName);
    if (IsApplicationSharing())
        DisplayTips(text, kTipMs);
}

namespace {

// A yellow popup with one label at the pointer; null without GTK.
GtkWidget* MakeTip(Display* dpy, const char* text)
{
    if (!gdk_display_get_default())
        return nullptr;
    GtkWidget* tip = gtk_window_new(GTK_WINDOW_POPUP);
    GdkColor yellow{0, 0xFFFF, 0xFFFF, 0};
    gtk_widget_modify_bg(tip, GTK_STATE_NORMAL, &yellow);
    gtk_container_add(GTK_CONTAINER(tip), gtk_label_new(text));
    int x = 0, y = 0;
    XhQueryRootPointer(dpy, x, y);
    gtk_window_move(GTK_WINDOW(tip), x, y);
    return tip;
}

}  // namespace

void CXHostSession::DisplayTips(const char* text, int interval)
{
    RemoveTips();
    TipsWidget = MakeTip(m_pDisplay, text);
    if (TipsWidget) {
        gtk_widget_add_events(TipsWidget, GDK_BUTTON_PRESS_MASK);
        g_signal_connect(TipsWidget, "button_press_event", G_CALLBACK(OnTipsEvent), this);
        gtk_widget_show_all(TipsWidget);
    }
    if (m_pXDisplayTipsTimeout)
        m_pXDisplayTipsTimeout->CancelTimeOut();
    else
        m_pXDisplayTipsTimeout = std::make_unique<CXAsTimeOut>(kXhTipsTimeOut);
    m_pXDisplayTipsTimeout->SetTimeOut(this, unsigned(interval));
}

void CXHostSession::RemoveTips()
{
    if (TipsWidget)
        gtk_widget_destroy(TipsWidget);
    TipsWidget = nullptr;
}

void CXHostSession::ShowAnnoTip(const char* text)
{
    HideAnnoTip();
    TipsAnnoWidget = MakeTip(m_pDisplay, text);
    if (TipsAnnoWidget)
        gtk_widget_show_all(TipsAnnoWidget);
}

void CXHostSession::HideAnnoTip()
{
    if (TipsAnnoWidget)
        gtk_widget_destroy(TipsAnnoWidget);
    TipsAnnoWidget = nullptr;
}

int CXHostSession::HandleRemoteMouseButtonPress()
{
    if (m_bAnnoMode) {
        if (m_pSessionWin) {
            const XhAnnoShellSize* shell = m_pSessionWin->GetAnnoShellSize();
            if (shell && m_nRemoteCtrlPointerPosX >= shell->x && m_nRemoteCtrlPointerPosX <= shell->x + shell->width &&
                m_nRemoteCtrlPointerPosY >= shell->y && m_nRemoteCtrlPointerPosY <= shell->y + shell->height) {
                XTorvaSessionTrace("HandleRemoteMouseButtonPress,disable annotation menu");
                return 0;
            }
        }
        return 1;
    }
    const int type = GetSessionType();
    if (type == XmApplicationSharingSession || type == XmApplicationSharingBroviaSession)
        return m_pSessionWin && m_pSessionWin->LocateAtSharedWindow() ? 1 : 0;
    return 1;
}

int CXHostSession::GetRemoteControlPrivilege(uint32_t privilege)
{
    switch (GetSessionType()) {
    case XmDesktopSharingSession: return int(privilege & 4);
    case XmApplicationSharingBroviaSession: return int(privilege & 8);
    case XmApplicationSharingSession: return int(privilege & 2);
    default: return 1;
    }
}

uint32_t CXHostSession::GetUserIdByNodeId()
{
    if (!m_nShareUser)
        return 0;
    CXhUserMgr* users = GetUserMgr();
    if (!users) {
        OXAssert("user list", "XhHostControl.cpp", __LINE__);
        return 0;
    }
    for (int i = 0; i < users->GetUserNumber(); ++i) {
        CXhUser* u = users->GetUserAt(i);
        if (u && GetNodeIdByUserId(u->GetId()) == m_nShareUser)
            return u->GetId();
    }
    return 0;
}

int CXHostSession::IsHandleAttendeeRemoteContrl()
{
    if (GetMeetingType() == kXmSupportMeetingType)
        return 0;
    return m_pSessionWin ? int(m_pSessionWin->GetCurrentAttendeeRemoteControlStatus()) : 1;
}

int CXHostSession::IsHandleAttendeeAnnoRemoteContrl()
{
    // The window's control prompt answers for annotation requests too.
    return IsHandleAttendeeRemoteContrl();
}

void CXHostSession::OnUserRequestAnnoRemoteControl(CXhUser* pUser)
{
    if (!pUser)
        return;
    const uint32_t userId = pUser->GetId();
    if (IsOnCallSession()) {
        UnshareControlWithUser(userId);
        OnAnnoMode(1);
        ShareAnnoControlWithUser(userId);
    } else if (GetMeetingType() != kXmSupportMeetingType && m_pSessionWin) {
        const char* who = pUser->GetName();
        Beep();
        m_pSessionWin->HandleResponseAttendeeAnnoControlWindow(userId, who ? who : "");
        m_pSessionWin->CreateAnnoTimer(2000);
        return;
    } else {
        OnAnnoMode(1);
        ShareAnnoQkControlWithUser();
    }
    if (m_pSessionWin)
        m_pSessionWin->SetAnnoAllCtrlMenu();
}

void CXHostSession::AddCurrentRequestAnnoAttendeeId(uint32_t id)
{
    if (GetMeetingType() != kXmSupportMeetingType && m_pSessionWin)
        m_pSessionWin->AddCurrentRequestAnnoAttendeeId(id);
}

// Both answers go to every user waiting at the window; the waiting list is
// then empty.
void CXHostSession::ApproveAnnoControlWithUser(uint32_t)
{
    if (GetMeetingType() == kXmSupportMeetingType || !m_pSessionWin || !m_pXhAsce)
        return;
    const CXhAnnoRequestUserList& waiting = m_pSessionWin->GetAnnoRequests();
    if (waiting.GetCount() < 1)
        return;
    const std::vector<unsigned long> users(waiting.GetData(), waiting.GetData() + waiting.GetCount());
    for (unsigned long user : users) {
        m_nRequestAttendeeId = uint32_t(user);
        TSAPI_ControlCommand(&m_pXhAsce->GetTsAsce(), kCmdAnnotationAnswer, kAnswerYes, 0);
        FlushTSharePduBufferP0();
        ShareAnnoControlWithUser(uint32_t(user));
        FlushTSharePduBufferP0();
    }
    m_nRequestAttendeeId = 0;
    m_pSessionWin->ClearAnnoRequests();
}

void CXHostSession::DeclineAnnoControlWithUser(uint32_t)
{
    if (GetMeetingType() == kXmSupportMeetingType || !m_pSessionWin || !m_pXhAsce)
        return;
    const CXhAnnoRequestUserList& waiting = m_pSessionWin->GetAnnoRequests();
    const uint32_t previous = m_nRequestAttendeeId;
    const std::vector<unsigned long> users(waiting.GetData(), waiting.GetData() + waiting.GetCount());
    for (unsigned long user : users) {
        m_nRequestAttendeeId = uint32_t(user);
        TSAPI_ControlCommand(&m_pXhAsce->GetTsAsce(), kCmdAnnotationAnswer, kAnswerNo, 0);
        FlushTSharePduBufferP0();
    }
    m_nRequestAttendeeId = previous;
    m_pSessionWin->ClearAnnoRequests();
}

void CXHostSession::ShareAnnoControlWithUser(uint32_t id)
{
    if (!m_pXhAsce)
        return;
    if (m_pSessionWin)
        m_pSessionWin->HandleAllowAnnoControlUser(id);
    m_pXhAsce->ShareAnnoControlWithUser(uint32_t(id));
}

void CXHostSession::UnshareAnnoControlWithUser(uint32_t id)
{
    if (m_pXhAsce)
        m_pXhAsce->UnshareAnnoControlWithUser(uint32_t(id));
}

void CXHostSession::ShareAnnoQkControlWithUser()
{
    if (m_pXhAsce)
        m_pXhAsce->ShareAnnoQkControlWithUser();
}

void CXHostSession::DisableAnnoRemoteCtrl(uint32_t id)
{
    if (m_pSessionWin)
        m_pSessionWin->DisableAnnoRemoteCtrl(id);
}

int CXHostSession::OnAnnoMode(int status)
{
    XTorvaSessionTrace("CXHostSession::OnAnnoMode,status=%d", status);
    if (status == 1) {
        OX_ASSERT(kUnit, m_pXAnnoContainer);
        SendEvent(XmeHostStartAnnotation, 0);
        GetWholeImageforAnno();
        if (m_UserIdControled && m_pXhAsce)
            m_pXhAsce->UnshareControlWithUser(uint32_t(m_UserIdControled));
        DestroyAnno();
        if (m_nShareMethod == 2) {
            StopSampleTimers();
            m_bScrTimerPause = 1;
        }
        PositionSessionWindow(0, 0, 3);
        if (m_pDisplay)
            XSync(m_pDisplay, False);
        RefleshDocview();
        GrabKeyboardOfFocusWindow(1);
        if (m_pDisplay)
            XSync(m_pDisplay, False);
        XTorvaSessionTrace("CXHostSession::OnAnnoMode begin1");
        m_pXAnnoContainer = std::make_unique<CXhAnnoContainer>(this);
        SetSessionTimer(m_pXhAnnoTimer, kXhAnnoTimer, kAnnoPeriod);
        m_pXAnnoContainer->SetPresenter(1);
        if (m_pXAnnoContainer->Start() <= 0) {
            // No helper: annotation does not begin, and sampling goes on.
            XTorvaSessionTrace("CXHostSession::OnAnnoMode no annotation helper");
            m_pXAnnoContainer.reset();
            StopSessionTimer(m_pXhAnnoTimer, kXhAnnoTimer);
            if (m_nShareMethod == 2 && m_bScrTimerPause && !m_bSharingPaused) {
                RestartSampleTimers();
                m_bScrTimerPause = 0;
            }
            PositionSessionWindow(0, 0, 1);
            return -1;
        }
        m_bAnnoMode = 1;
        return 0;
    }
    SendEvent(XmeHostStopAnnotation, 0);
    GetWholeImageforAnno();
    UnShareAnnotation();
    SetAnnoState(0);
    if (m_pXAnnoContainer) {
        m_pXAnnoContainer->SendQuitMsg();
        DestroyAnno();
    }
    if (m_pXhAsce)
        m_pXhAsce->UnshareAnnotation();
    StopSessionTimer(m_pXhAnnoTimer, kXhAnnoTimer);
    if (m_nShareMethod == 1 && m_pXhAsce)
        m_pXhAsce->RequestRefreshScreen(2000);
    else if (m_nShareMethod == 2)
        GetWholeScrSmpImage();
    return 0;
}

int CXHostSession::GetWholeImageforAnno()
{
    if (!m_pScreenDumper)
        return 0;
    int last = 0;
    m_pScreenDumper->GetWholeAnnoImage(&m_nBitPerRGB, &m_nRedMask, &m_XhPixInfo, &m_nDestX, &m_nDestY, &m_nWidth,
                                       &m_nHeight, &m_pAnnotationImage, &last);
    m_iAnnoImageSize = m_pAnnotationImage ? m_pAnnotationImage->bytes_per_line * m_pAnnotationImage->height : 0;
    return 0;
}

void CXHostSession::DoShareAnnotation(Window window)
{
    OX_ASSERT("XhHostControl.cpp", window);
    if (m_pXhAsce)
        m_annowin = window;
    if (m_pScreenDumper)
        m_pScreenDumper->OnIdle(&m_appList, window);
    if (m_pSessionWin)
        m_pSessionWin->CheckPopupWindow();
    // The extension's share of the helper's client needs the engine, whose
    // confirmation sends the permit.
    if (XhIsApplicationSessionType(GetSessionType()) && m_nShareMethod == 1) {
        if (m_pXhAsce)
            m_pXhAsce->ShareConnection(XR_CLIENT_ID(window), 0, 0);
    } else {
        AckShareConnection(0);
    }
}

void CXHostSession::AckShareConnection(uint32_t)
{
    SendPermitMsg();
}

int CXHostSession::SendPermitMsg()
{
    if (!m_pXAnnoContainer)
        return -1;
    PositionSessionWindow(0, 0, 3);
    return 0;
}

void CXHostSession::AnnotationMapOver()
{
    if (m_nShareMethod == 2) {
        if (!m_bSharingPaused)
            RestartSampleTimers();
        m_bScrTimerPause = 0;
    }
}

void CXHostSession::CreateAnnoMenu()
{
    if (!m_pSessionWin)
        return;
    m_pSessionWin->CreateAnnoMenu(1);
    if (m_pXhAsce)
        m_pXhAsce->ShareAnnotation();
    PositionSessionWindow(0, 0, 4);
}

void CXHostSession::UnShareAnnotation()
{
    if (!m_annowin) {
        OXAssert("m_annowin", kUnit, __LINE__);
        XTorvaSessionTrace("CXHostSession::UnShareAnnotation no annowin");
        return;
    }
    if (!m_pXhAsce)
        return;
    if (m_pSessionWin) {
        m_pSessionWin->DestroyAnnoMenu();
        m_pSessionWin->ManageSessionWindow(0);
    }
    if (m_nShareMethod == 2 && m_bScrTimerPause) {
        if (!m_bSharingPaused)
            RestartSampleTimers();
        m_bScrTimerPause = 0;
    }
    UnGrabPointer();
    if (XhIsApplicationSessionType(GetSessionType()))
        m_pXhAsce->UnshareConnection(XR_CLIENT_ID(m_annowin));
    m_annowin = 0;
}

void CXHostSession::AnnoTimer(unsigned long id)
{
    if (m_bAnnoMode) {
        if (m_pXAnnoContainer)
            m_pXAnnoContainer->OnTimer(id);
        else
            OXAssert("m_pXAnnoContainer", "XhHostControl.cpp", __LINE__);
        return;
    }
    OnAnnoMode(0);
    if (m_pXAnnoContainer)
        DestroyAnno();
    StopSessionTimer(m_pXhAnnoTimer, kXhAnnoTimer);
}

int CXHostSession::DestroyAnno()
{
    if (!m_pXAnnoContainer)
        return -1;
    UnGrabPointer();
    XTorvaSessionTrace("CXHostSession::DestroyAnno");
    m_pXAnnoContainer->Stop();
    m_pXAnnoContainer.reset();
    m_bAnnoMode = 0;
    return 0;
}

void CXHostSession::UnGrabPointer()
{
    if (!m_pDisplay)
        return;
    XUngrabPointer(m_pDisplay, CurrentTime);
    if (m_cClock) {
        XFreeCursor(m_pDisplay, m_cClock);
        m_cClock = 0;
    }
}

void CXHostSession::GrabKeyboardOfFocusWindow(int)
{
    if (!m_pDisplay)
        return;
    XSetInputFocus(m_pDisplay, None, RevertToNone, CurrentTime);
    XSync(m_pDisplay, False);
}

void CXHostSession::OnAnnoSetColor(int index)
{
    if (m_pXAnnoContainer)
        m_pXAnnoContainer->SendColorChanged(index);
}

int CXHostSession::GetCurrentColorIndex()
{
    return m_pSessionWin ? m_pSessionWin->GetCurrentColorIndex() : -1;
}

void CXHostSession::HilightAnnotation(unsigned long shareID, void* pen, unsigned short count, void* points)
{
    if (!m_bAnnoMode || !m_pXAnnoContainer || !pen)
        return;
    const auto* tsPen = static_cast<const uint8_t*>(pen);
    XASPen copy{tsPen[0], tsPen[1], tsPen[2], tsPen[3], tsPen[4]};
    m_pXAnnoContainer->HilightAnnotation(shareID, &copy, count, static_cast<const XASPoint*>(points));
}

void CXHostSession::HilightAnnotation(uint32_t shareID, const TSPen& pen, uint16_t pointCount,
                                      const TSPoint16* pointList)
{
    if (!m_bAnnoMode || !m_pXAnnoContainer)
        return;
    XASPen copy{pen.style, pen.width, pen.color.c1, pen.color.c2, pen.color.c3};
    std::vector<XASPoint> points(pointList ? pointCount : 0);
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = XASPoint{pointList[i].x, pointList[i].y};
    m_pXAnnoContainer->HilightAnnotation(shareID, &copy, uint16_t(points.size()), points.data());
}

void CXHostSession::RefleshDocview()
{
    SendEvent(XmeRefreshDocView, 0);
}

void CXHostSession::OnAnnoPopupMenu()
{
    if (m_bAnnoMode && m_dwRemoteCtrlUserId) {
        XTorvaSessionTrace("OnAnnoPopupMenu,disable annotation menu while doing remote control");
        return;
    }
    if (m_pSessionWin)
        m_pSessionWin->OnAnnoPopupMenu();
}

int CXHostSession::OnPauseSharing(int bflagPause)
{
    if (m_pXhAsce)
        m_pXhAsce->SetSharingPausedStatus(bflagPause);
    m_bSharingPaused = bflagPause;
    if (bflagPause == 1) {
        if (m_pXhAsce)
            m_pXhAsce->UnshareControl();
        if (m_nShareMethod == 2) {
            StopSampleTimers();
            if (m_pSharePointerPosTimer)
                m_pSharePointerPosTimer->StopTimer(kXhSharePointerPosTimer);
        } else if (m_nShareMethod == 1) {
            PauseSharing();
        }
        return 0;
    }
    if (m_nShareMethod == 2) {
        if (m_bWholeImage) {
            m_bWholeImage = 0;
            GetWholeScrSmpImage();
        }
        RestartSampleTimers();
        SetSessionTimer(m_pSharePointerPosTimer, kXhSharePointerPosTimer, kPointerPeriod);
    } else if (m_nShareMethod == 1) {
        ResumeSharing();
    }
    return 0;
}

void CXHostSession::PauseSharing()
{
    if (m_pXhAsce)
        m_pXhAsce->RequestPauseSharing();
}

void CXHostSession::ResumeSharing()
{
    if (m_pXhAsce)
        m_pXhAsce->RequestResumeSharing();
}

void CXHostSession::OnShowFullView(int status)
{
    SendEvent(status == 1 ? XmeEnterFullView : XmeLeaveFullView, 1);
    if (m_pXhAsce)
        m_pXhAsce->ControlAttendeeFullView(status);
}

void CXHostSession::PositionMeetingWindow(int nPos)
{
    GtkWidget* parent = static_cast<GtkWidget*>(GetParent());
    if (!parent || !GTK_IS_WIDGET(parent) || !gtk_widget_get_window(parent) || !m_pDisplay)
        return;
    const Window window = GDK_WINDOW_XID(gtk_widget_get_window(parent));
    if (nPos == 0) {
        MinimizeMeetingWin();
        XIconifyWindow(m_pDisplay, window, DefaultScreen(m_pDisplay));
        if (wiNsWinClient)
            XIconifyWindow(m_pDisplay, wiNsWinClient, DefaultScreen(m_pDisplay));
    } else if (nPos == 1) {
        ReturnToMeetingWin();
        XMapRaised(m_pDisplay, window);
    }
}

void CXHostSession::ReturnToMeetingWin()
{
    SendEvent(XmeReturnToMeetingWin, 1);
}

void CXHostSession::MinimizeMeetingWin()
{
    SendEvent(XmeMinimizeMeetingWin, 1);
}

void CXHostSession::StartControlMsgDisppear()
{
    m_bDisppearPromptWindow = 1;
    m_nDisppearPromptWindow = 0;
}

void CXHostSession::EnableRemoteControl(int status)
{
    if (m_pSessionWin)
        m_pSessionWin->EnableRemoteControl(status);
}

void CXHostSession::EnableAnnotationControl(int status)
{
    if (m_pSessionWin)
        m_pSessionWin->EnableAnnotationControl(status);
}

}  // namespace appshare
