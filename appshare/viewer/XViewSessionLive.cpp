// What a live view session does beyond drawing: the view's pointer and
// keyboard events and the full view's panning, remote control of the
// presenter's desktop with its prompts and the tip that follows the pointer,
// annotation strokes, and the users, applications and programs of the
// window's menus.
#include "appshare/viewer/XViewSession.h"

#include "appshare/protocol/tshapi/TsSendConsole.h"
#include "appshare/common/AsTrace.h"
#include "appshare/viewer/XmAsApi.h"
#include "appshare/viewer/XvInput.h"
#include "appshare/viewer/XvPointer.h"
#include "appshare/common/XvLists.h"
#include "base/OXTrace.h"

#include <gdk/gdkkeysyms.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace appshare {

namespace {

const char kUnit[] = "XViewSessionLive";
constexpr int kMeetingType6 = 6;
// In milliseconds: Prompt passes it to PromptMessage as the time the text stays.
constexpr int kPromptMs = 10000;
constexpr const char* kTipText = "Click mouse to get control";
// The tip's size is fixed and nothing measures the text. WaitRequestRemoteControlProc draws
// kTipText's 26 characters from x 5 on baseline 10, which leaves about 155 pixels, roughly 6 for
// each character. A longer text or a wider font needs a wider window, or its end is cut off.
constexpr int kTipWidth = 160;
constexpr int kTipHeight = 15;

// Keys GTK would use to move the focus; the view keeps them.
bool IsFocusKey(guint keyval)
{
    // The range tests rely on the keysyms being consecutive: Left, Up, Right, Down, and the same
    // order for the keypad arrows. GDK_Tab is not next to them and is tested by itself.
    return keyval == GDK_Tab || (keyval >= GDK_Left && keyval <= GDK_Down) ||
           (keyval >= GDK_KP_Left && keyval <= GDK_KP_Down);
}

// The extended keys of the protocol.
unsigned ExtendedFlag(guint keyval)
{
    // Home to Begin is one run of keysyms that also holds the four arrows, Page Up, Page Down and
    // End, so GDK_Left gets the flag. The keypad twins have other keysyms and get 0, which keeps
    // GDK_KP_Left distinct from GDK_Left.
    const bool extended = (keyval >= GDK_Home && keyval <= GDK_Begin) || keyval == GDK_Insert || keyval == GDK_Delete;
    return extended ? kTsKeyExtended : 0;
}

}  // namespace

void CXViewSession::Prompt(const char* text)
{
    // The const is cast away because PromptMessage takes a plain char pointer. The callers here
    // pass string literals, so no override may write through it.
    PromptMessage(const_cast<char*>(text), kPromptMs);
}

void CXViewSession::SendNodeEvent(XmEventType type, uint32_t userId)
{
    XmEvent evt;
    // The event carries a node id, not the user id the callers hold; the attachment client does
    // the mapping. Without a client the event still goes out, with node 0.
    FillModuleEvent(evt, type, XmParam(m_pArmClient ? m_pArmClient->GetNodeIdByUserId(userId) : 0));
    SendModuleEvent(&evt);
}

// View events.

GtkWidget* CXViewSession::AsViewWidget() const
{
    return m_pSessionWin ? m_pSessionWin->GetAsViewWidget() : nullptr;
}

// Routes one widget event by mode. The order of the tests matters: wheel buttons are dropped
// first, annotation mode then takes the event, and what is left goes to the remote-control
// handlers. A null event is the one case that returns 1 by itself; otherwise the result is 0 or
// that of the handler called.
int CXViewSession::HandleAsViewEvent(GdkEvent* pEvt)
{
    if (!pEvt) {
        OX_ASSERT(kUnit, !"pEvt");
        return 1;
    }
    GtkWidget* wiAsView = AsViewWidget();
    // X reports wheel steps as buttons 4 and 5. They are dropped in both modes, so they neither
    // start a stroke nor reach the presenter.
    const bool wheel = (pEvt->type == GDK_BUTTON_PRESS || pEvt->type == GDK_2BUTTON_PRESS ||
                        pEvt->type == GDK_3BUTTON_PRESS || pEvt->type == GDK_BUTTON_RELEASE) &&
                       (pEvt->button.button == 4 || pEvt->button.button == 5);
    if (wheel)
        return 0;
    // This branch returns in every case, so while annotating no pointer or key event falls through
    // to the remote-control handlers. Key events end in the default case.
    if (m_bAnnoMode) {
        if (!m_pAnnoMgr)
            return 0;
        switch (pEvt->type) {
        case GDK_EXPOSE: {
            const int rc = HandleExposeEvent(&pEvt->expose);
            // The annotation manager gets its turn after the exposed area was handled; the other
            // way round, whatever it draws there could be painted over.
            m_pAnnoMgr->DoProcessExpose();
            return rc;
        }
        case GDK_MOTION_NOTIFY: {
            int x = 0, y = 0;
            // Takes the pointer's position at this moment, relative to the view's window, instead
            // of the one stored in the event. Panning below uses the event's root coordinates, as
            // it compares them with the local screen's size.
            gdk_window_get_pointer(wiAsView ? wiAsView->window : nullptr, &x, &y, nullptr);
            m_pAnnoMgr->DoProcessMotion(x, y);
            if (m_pSessionWin && m_pSessionWin->GetShowFullView())
                HandleFullViewMouseMove(int(pEvt->motion.x_root), int(pEvt->motion.y_root));
            return 0;
        }
        case GDK_BUTTON_PRESS:
        case GDK_2BUTTON_PRESS:
        case GDK_3BUTTON_PRESS: return HandleAnnoMouseButtonPressEvent(&pEvt->button);
        case GDK_BUTTON_RELEASE: {
            int x = 0, y = 0;
            gdk_window_get_pointer(wiAsView ? wiAsView->window : nullptr, &x, &y, nullptr);
            m_pAnnoMgr->DoProcessRelease(x, y);
            return 0;
        }
        default: return 0;
        }
    }
    // Exposures are dispatched before the test for a drawing state. The mouse and key handlers
    // below use m_pXvAsce without a test of their own and depend on the return that follows.
    if (pEvt->type == GDK_EXPOSE)
        return HandleExposeEvent(&pEvt->expose);
    if (!m_pXvAsce)
        return 0;
    switch (pEvt->type) {
    case GDK_MOTION_NOTIFY: return HandleMouseMoveEvent(&pEvt->motion);
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS: return HandleMouseButtonPressEvent(&pEvt->button);
    case GDK_BUTTON_RELEASE: return HandleMouseButtonReleaseEvent(&pEvt->button);
    case GDK_KEY_PRESS: return HandleKbdPressEvent(&pEvt->key);
    case GDK_KEY_RELEASE: return HandleKbdReleaseEvent(&pEvt->key);
    case GDK_FOCUS_CHANGE:
        // An Alt the presenter holds down goes up when the view loses focus.
        if (!pEvt->focus_change.in && m_pXvAsce->rcState == RcHasControl)
            XHandleShadowFocusOutEvent(m_pXvAsce.get());
        return 0;
    default: return 0;
    }
}

// View pixels become desktop pixels by dividing by the zoom factor, with fractions dropped before
// and after. At a factor of 0.5, x = 300.7 is cut to 300 and gives 600. The factors must not be
// zero.
void CXViewSession::ToDesktop(double x, double y, int* dx, int* dy) const
{
    *dx = int(float(int(x)) / zoomXFactor);
    *dy = int(float(int(y)) / zoomYFactor);
}

// Two states decide what a press does. Without rcState at RcHasControl it works the local window:
// a left double click calls HandleShowView, the right button opens the menu. With it, inputState
// decides whether the press is forwarded or used to ask for input control.
int CXViewSession::HandleMouseButtonPressEvent(GdkEventButton* pEvt)
{
    GtkWidget* wiAsView = AsViewWidget();
    // Key events go to the focused widget, so the view takes the focus on a press in either state,
    // before the early returns.
    if (wiAsView)
        gtk_widget_grab_focus(wiAsView);
    tagXvAsce* v = m_pXvAsce.get();

    if (v->rcState != RcHasControl) {
        if (!m_pSessionWin)
            return 0;
        if (pEvt->type == GDK_2BUTTON_PRESS && pEvt->button == 1)
            m_pSessionWin->HandleShowView();
        else if (pEvt->button == 3)
            m_pSessionWin->HandlePopupSharingMenu(pEvt);
        return 0;
    }
    if (v->inputState == IStHasControl) {
        int x = 0, y = 0;
        ToDesktop(pEvt->x, pEvt->y, &x, &y);
        XHandleShadowMouseButtonEvent(v, pEvt->state, pEvt->button, x, y);
    } else if (v->inputState == IStNoControl || v->inputState == IStWaitControl) {
        // A press asks for input control (in the support edition, or once
        // control was taken over).
        if (GetMeetingType() == kXmSupportMeetingType || m_bControl) {
            Prompt("Request mouse input control, please wait...");
            // The tip invites a click, and this was the click, so it is taken down before the
            // request is sent. The press itself is not forwarded. In IStWaitControl a further
            // press sends the request again.
            RemoveRequestRemoteControl();
            XRequestInput(v);
        }
    }
    return 0;
}

// Uses the same call as the press. An X event's state holds the buttons as they were just before
// it, so a left press comes without the button 1 bit and its release comes with it.
int CXViewSession::HandleMouseButtonReleaseEvent(GdkEventButton* pEvt)
{
    tagXvAsce* v = m_pXvAsce.get();
    if (v->rcState != RcHasControl || v->inputState != IStHasControl)
        return 0;
    int x = 0, y = 0;
    ToDesktop(pEvt->x, pEvt->y, &x, &y);
    XHandleShadowMouseButtonEvent(v, pEvt->state, pEvt->button, x, y);
    return 0;
}

int CXViewSession::HandleMouseMoveEvent(GdkEventMotion* pEvt)
{
    GtkWidget* wiAsView = AsViewWidget();
    // The event's own position is the fallback when the view has no window to query.
    int px = int(pEvt->x), py = int(pEvt->y);
    if (wiAsView && wiAsView->window)
        gdk_window_get_pointer(wiAsView->window, &px, &py, nullptr);
    // Panning comes before the control test, so a viewer without control can still move around a
    // desktop larger than the screen.
    if (m_pSessionWin && m_pSessionWin->GetShowFullView())
        HandleFullViewMouseMove(int(pEvt->x_root), int(pEvt->y_root));
    tagXvAsce* v = m_pXvAsce.get();
    if (v->rcState != RcHasControl || v->inputState != IStHasControl)
        return 0;
    int x = 0, y = 0;
    ToDesktop(px, py, &x, &y);
    XHandleShadowMouseMoveEvent(v, pEvt->state, x, y);
    return 0;
}

int CXViewSession::HandleKbdPressEvent(GdkEventKey* pEvt)
{
    GtkWidget* wiAsView = AsViewWidget();
    // Stopping the emission keeps GTK's later handlers from moving the focus off the view. GLib
    // can only stop a signal that is being emitted, so this handler has to run from inside
    // key_press_event on this widget. It happens with or without remote control.
    if (IsFocusKey(pEvt->keyval) && wiAsView)
        g_signal_stop_emission_by_name(wiAsView, "key_press_event");
    // Keys need remote control only; buttons and motion also need inputState at IStHasControl.
    if (m_pXvAsce->rcState == RcHasControl)
        XHandleShadowKeyPressEvent(m_pXvAsce.get(), pEvt->keyval, ExtendedFlag(pEvt->keyval));
    return 0;
}

int CXViewSession::HandleKbdReleaseEvent(GdkEventKey* pEvt)
{
    GtkWidget* wiAsView = AsViewWidget();
    if (IsFocusKey(pEvt->keyval) && wiAsView)
        g_signal_stop_emission_by_name(wiAsView, "key_release_event");
    if (m_pXvAsce->rcState == RcHasControl)
        XHandleShadowKeyReleaseEvent(m_pXvAsce.get(), pEvt->keyval, ExtendedFlag(pEvt->keyval));
    return 0;
}

// Reached from HandleAsViewEvent, which has already checked m_pAnnoMgr; it is used here without a
// test.
int CXViewSession::HandleAnnoMouseButtonPressEvent(GdkEventButton* pEvt)
{
    GtkWidget* wiAsView = AsViewWidget();
    if (pEvt->button == 1 && pEvt->type == GDK_BUTTON_PRESS) {
        int x = 0, y = 0;
        gdk_window_get_pointer(wiAsView ? wiAsView->window : nullptr, &x, &y, nullptr);
        m_pAnnoMgr->DoProcessButton(x, y);
    } else if (pEvt->button == 1 && pEvt->type == GDK_2BUTTON_PRESS) {
        // GDK delivers the second click's plain press before the double-click event, so a stroke
        // has just been started. It is ended here before the view changes.
        m_pAnnoMgr->DoProcessRelease(0, 0);
        if (m_pSessionWin)
            m_pSessionWin->HandleShowView();
    } else if (pEvt->button == 3 && m_pSessionWin) {
        m_pSessionWin->HandlePopupSharingMenu(pEvt);
    }
    return 0;
}

// Keeps the drawing state and the annotation manager on the same offsets, so that strokes stay
// with the picture when the view pans. m_pXvAsce must be set; the callers check it. A manager made
// later copies the offsets in OnAnnoMode.
void CXViewSession::SetClipOffsets(int x, int y)
{
    m_pXvAsce->clipXOffset = x;
    m_pXvAsce->clipYOffset = y;
    if (m_bAnnoMode && m_pAnnoMgr) {
        m_pAnnoMgr->SetClipXOffset(x);
        m_pAnnoMgr->SetClipYOffset(y);
    }
}

// Each axis jumps between offset 0 and the full overhang instead of scrolling gradually. With a
// desktop 1280 wide on a screen of 1024 the overhang is 256: a pointer at x = 800 gives 1056 >
// 1024 and moves the offset to 256, and at x = 100 it is back to 0. Pointer positions between the
// two edge bands change nothing.
int CXViewSession::HandleFullViewMouseMove(int x, int y)
{
    tagXvAsce* v = m_pXvAsce.get();
    if (!v || !m_pSessionWin)
        return 0;
    const int view = m_pSessionWin->GetCurrentViewFlag();
    if (view == 1 || view == 3)
        return 0;
    const int localW = m_pSessionWin->GetDesktopWidth(), localH = m_pSessionWin->GetDesktopHeight();
    const int overX = v->width - localW, overY = v->height - localH;
    // A desktop twice the screen or more cannot be panned by edges alone.
    if ((overX <= 0 && overY <= 0) || overX >= localW || overY >= localH)
        return 0;
    int cx = v->clipXOffset, cy = v->clipYOffset;
    if (overX > 0) {
        // The second half of each test keeps the two bands apart when the overhang is more than
        // half the screen. With 1024 and an overhang of 700, x = 500 satisfies neither x > 700 nor
        // x < 324, so the offset stays put instead of flipping back and forth.
        if (x + overX > localW + cx && x > overX)
            cx = overX;
        else if (x < cx && x < localW - overX)
            cx = 0;
    }
    if (overY > 0) {
        if (y + overY > localH + cy && y > overY)
            cy = overY;
        else if (y < cy && y < localH - overY)
            cy = 0;
    }
    // Most motion does not change the offsets; returning here avoids invalidating the whole
    // visible part for each event.
    if (cx == v->clipXOffset && cy == v->clipYOffset)
        return 0;
    SetClipOffsets(cx, cy);
    // The rectangle is in desktop coordinates and uses the new offsets, so it names the part that
    // has just become visible. It only joins the invalid region; nothing is painted in this call.
    const XRectangle rc = {short(cx), short(cy), uint16_t(localW), uint16_t(localH)};
    InvalidateAsView(&rc);
    return 1;
}

void CXViewSession::OnHostPointerMove(int x, int y)
{
    if (m_pSessionWin && m_pSessionWin->GetShowFullView())
        HandleHostPointerMove(x, y);
    else if (m_pSessionWin)
        m_pSessionWin->HandleHostPointerMove(x, y);
}

// Follows the presenter's pointer when it leaves the visible part. Each axis is treated alone:
// with the offset at 256, x = 100 moves it to 100, while an axis that still contains the pointer
// keeps its offset. Negative positions are ignored.
void CXViewSession::HandleHostPointerMove(int x, int y)
{
    tagXvAsce* v = m_pXvAsce.get();
    if (x < 0 || y < 0 || !v || !m_pSessionWin)
        return;
    const int view = m_pSessionWin->GetCurrentViewFlag();
    if (view == 1 || view == 3)
        return;
    const int localW = m_pSessionWin->GetDesktopWidth(), localH = m_pSessionWin->GetDesktopHeight();
    int cx = v->clipXOffset, cy = v->clipYOffset;
    if (x >= cx && x < cx + localW && y >= cy && y < cy + localH)
        return;
    if (x >= cx + localW)
        cx = std::max(0, x - localW);
    else if (x < cx)
        cx = x;
    if (y >= cy + localH)
        cy = std::max(0, y - localH);
    else if (y < cy)
        cy = y;
    SetClipOffsets(cx, cy);
    const XRectangle rc = {short(cx), short(cy), uint16_t(localW), uint16_t(localH)};
    InvalidateAsView(&rc);
    // Painted at once, unlike the local panning above, so the picture does not lag behind the
    // presenter's pointer until the next timer tick.
    RepaintAsView(1);
}

void CXViewSession::HandleShowView(int status)
{
    if (status != 0 || !m_pXvAsce)
        return;
    // The offsets go back to zero before anything is invalidated or painted, because the repaint
    // reads them. The pointer is brought up to date ahead of its own repaint at the end.
    SetClipOffsets(0, 0);
    InvalidateAsView(nullptr);
    XasUpdateCursor(m_pXvAsce.get());
    RepaintAsView(1);
    RepaintAsCursor(1);
}

// Remote control.

int CXViewSession::GetRemoteControlStatus()
{
    return m_pXvAsce ? m_pXvAsce->rcState : 0;
}

int CXViewSession::RequestRemoteControl()
{
    if (!m_pXvAsce)
        return 0;
    // A request still waiting for its answer may be sent again; once control is held nothing is
    // sent. The support edition's event below goes out in either case.
    if (m_pXvAsce->rcState == RcNoControl || m_pXvAsce->rcState == RcWaitControl) {
        Prompt("Requesting Remote Control, please wait...");
        XRequestRemoteControl(m_pXvAsce.get());
        m_bQkRemoteControl = 1;
    }
    if (GetMeetingType() == kXmSupportMeetingType)
        SendNodeEvent(kXmeStartSharedUser, m_pXvAsce->shareID);
    return 0;
}

int CXViewSession::RequestRemoteControl(int nMillisecond)
{
    // At most one request time-out object exists. TimeOutHandler frees it when it fires, so the
    // next call makes a new one. A negative delay counts as 0.
    if (!m_pReqRCtrlTimeout)
        m_pReqRCtrlTimeout = std::make_unique<CXAsTimeOut>(kViewRequestControlTimeOut);
    m_pReqRCtrlTimeout->SetTimeOut(this, unsigned(std::max(0, nMillisecond)));
    return 0;
}

void CXViewSession::CreateFullScreenTimer()
{
    if (!m_pFullScreenTimeout)
        m_pFullScreenTimeout = std::make_unique<CXAsTimeOut>(kViewFullScreenTimeOut);
    m_pFullScreenTimeout->SetTimeOut(this, kViewFullScreenPeriod);
}

void CXViewSession::TimeOutHandler(CXAsTimeOut* pTimeOut)
{
    if (!pTimeOut)
        return;
    // The time-out object goes before its action, which may arm a new one.
    if (pTimeOut->m_ID == kViewRequestControlTimeOut && pTimeOut == m_pReqRCtrlTimeout.get()) {
        XTorvaSessionTrace("Timeout for requesting remote control");
        // This destroys the object pTimeOut points to, so nothing after it may read pTimeOut.
        // Resetting it after the action would instead destroy a time-out the action had just
        // armed.
        m_pReqRCtrlTimeout.reset();
        RequestRemoteControl();
    } else if (pTimeOut->m_ID == kViewFullScreenTimeOut && pTimeOut == m_pFullScreenTimeout.get()) {
        XTorvaSessionTrace("Timeout for full screen");
        m_pFullScreenTimeout.reset();
        if (GetHideStatus() == 1 && m_pSessionWin)
            m_pSessionWin->HandleShowView();
    }
}

int CXViewSession::StopRemoteControl()
{
    if (!m_pXvAsce)
        return 0;
    // Stopping is sent only while control is actually held; a request still waiting is left alone.
    // rcState is not changed here.
    if (m_pXvAsce->rcState == RcHasControl) {
        Prompt("Stopping Remote Control, please wait...");
        XStopRemoteControl(m_pXvAsce.get());
        m_bHasRequestRemoteControl = 0;
    }
    if (m_pSessionWin && GetMeetingType() == kXmSupportMeetingType)
        SendNodeEvent(kXmeStopSharedUser, m_pXvAsce->shareID);
    return 0;
}

int CXViewSession::RequestQkRemoteControl(uint32_t userId)
{
    if (!m_pXvAsce)
        return 0;
    // Addresses one user and does not look at rcState, unlike RequestRemoteControl. The event in
    // the support edition carries that user's node.
    XRequestQkRemoteControl(m_pXvAsce.get(), userId);
    if (GetMeetingType() == kXmSupportMeetingType)
        SendNodeEvent(kXmeStartSharedUser, userId);
    return 0;
}

int CXViewSession::StopQkRemoteControl(uint32_t userId)
{
    if (!m_pXvAsce)
        return 0;
    XStopQkRemoteControl(m_pXvAsce.get(), userId);
    if (GetMeetingType() == kXmSupportMeetingType)
        SendNodeEvent(kXmeStopSharedUser, userId);
    return 0;
}

// Brings the prompt and the tip in line with rcState. It changes no control state itself and can
// be called repeatedly, since StartControlTip ignores a second start.
void CXViewSession::UpdateRemoteControlStatus()
{
    if (!m_pXvAsce)
        return;
    XTorvaSessionTrace("UpdateRemoteControlStatus begin,RControl status is %d", int(m_pXvAsce->rcState));
    if (IsRemoteAccessSession())
        return;
    if (m_pXvAsce->rcState != RcHasControl) {
        RemoveRequestRemoteControl();
        // In meeting type 6 with the privilege withdrawn, a blank replaces the hint, so the user
        // is not sent to the menu for something already refused.
        Prompt(GetMeetingType() == kMeetingType6 && m_nRemoteControlPrivilege == 0
                   ? " "
                   : "Choose Request Remote Control menu to get remote control");
    } else if (!m_bAnnoMode) {
        Prompt("Remote control is on, click mouse button to get mouse control");
        StartControlTip();
    } else {
        // No tip while annotating: a click draws then and does not ask for the mouse.
        Prompt("Choose Stop Remote Control menu to stop remote control");
    }
}

void CXViewSession::UpdateInputControlStatus()
{
    if (!m_pXvAsce || m_pXvAsce->rcState != RcHasControl)
        return;
    if (m_pXvAsce->inputState == IStHasControl) {
        Prompt("Choose Stop Remote Control menu to stop remote control");
        RemoveRequestRemoteControl();
        return;
    }
    Prompt(m_bAnnoMode ? "Choose Stop Remote Control menu to stop remote control"
                       : "Remote control is on, click mouse button to get mouse control");
    // Also reached in annotation mode. The timer then runs, but WaitRequestRemoteControlProc
    // returns early and shows nothing until annotation ends.
    StartControlTip();
}

// PauseRemoteControl and ResetRemoteControl are a pair with the same condition: remote control
// held, input control not. Only then is there a tip to take down or put back.
void CXViewSession::PauseRemoteControl()
{
    if (!m_pXvAsce || m_pXvAsce->rcState != RcHasControl || m_pXvAsce->inputState == IStHasControl)
        return;
    RemoveRequestRemoteControl();
    Prompt("Choose Stop Remote Control menu to stop remote control");
}

void CXViewSession::ResetRemoteControl()
{
    if (!m_pXvAsce || m_pXvAsce->rcState != RcHasControl || m_pXvAsce->inputState == IStHasControl)
        return;
    StartControlTip();
    Prompt("Remote control is on, click mouse button to get mouse control");
}

void CXViewSession::EnableRemoteControl(int status)
{
    if (m_pSessionWin)
        m_pSessionWin->EnableRemoteControl(status);
    // Withdrawing control withdraws the privilege in every meeting type
    // (the support edition kept 15 and still accepted control).
    m_nRemoteControlPrivilege = status ? kViewFullPrivilege : 0;
    // Sent after the field is updated, so the presenter gets the new value: 15 for any nonzero
    // status, else 0.
    if (m_pXvAsce)
        XRespondUserPrivilege(m_pXvAsce.get(), m_nRemoteControlPrivilege);
}

void CXViewSession::StartControlTip()
{
    // The timer's existence is the mark that the tip is active. RemoveRequestRemoteControl must
    // therefore destroy it, not just stop it, or the tip could not be started again.
    if (m_pRemoteControlTimer)
        return;
    m_pRemoteControlTimer = std::make_unique<CXAsTimer>(GetTimerDisplay(), GetTimerClock());
    m_pRemoteControlTimer->SetTimer(kViewControlTipTimer, kViewControlTipPeriod, this);
    // -1 differs from any position inside the view, so the direct call below takes the pointer as
    // moved and can show the tip at once instead of after the first 2000 ms.
    m_nMsgMouseX = -1;
    m_nMsgMouseY = -1;
    WaitRequestRemoteControlProc();
}

// Creates the tip window once and leaves it unmapped; a second call returns because m_msgWindow is
// set. Without the view's window there is nothing to attach it to, so the view must exist first.
void CXViewSession::InitRequestRemoteControlMsg()
{
    if (!m_dpy || !m_viewWindow || m_msgWindow)
        return;
    XWindowAttributes parent;
    if (!XGetWindowAttributes(m_dpy, m_viewWindow, &parent))
        return;
    XColor yellow, exact;
    const Colormap cmap = m_cmap ? m_cmap : DefaultColormap(m_dpy, DefaultScreen(m_dpy));
    XSetWindowAttributes a{};
    // If yellow cannot be allocated the zeroed structure leaves pixel 0 as the background, and the
    // window is still made.
    if (XAllocNamedColor(m_dpy, cmap, "yellow", &yellow, &exact))
        a.background_pixel = yellow.pixel;
    a.override_redirect = True;
    // Depth and visual are taken from the view's window, which need not use the screen's defaults;
    // X refuses a window whose depth and visual do not match.
    m_msgWindow = XCreateWindow(m_dpy, m_viewWindow, 0, 0, kTipWidth, kTipHeight, 1, parent.depth, InputOutput,
                                parent.visual, CWBackPixel | CWOverrideRedirect, &a);
    m_bMapped = false;
}

// One step of the tip: moves it to a pointer that has moved, hides it when the pointer has rested
// since the last step. It depends on m_msgWindow from InitRequestRemoteControlMsg.
void CXViewSession::WaitRequestRemoteControlProc()
{
    if (m_bAnnoMode || !m_dpy || !m_msgWindow || !m_viewWindow)
        return;
    // The flag set by StopTips counts only outside the support edition, where the tip is shown
    // regardless.
    if (GetMeetingType() != kXmSupportMeetingType && m_bWaitDisplayTips)
        return;
    Window root, child;
    int rx, ry, x = 0, y = 0;
    unsigned mask;
    // Gives the position relative to the view, as the tip is its child. The call returns False
    // when the pointer is on another screen, and the tip is then left as it is.
    if (!XQueryPointer(m_dpy, m_viewWindow, &root, &child, &rx, &ry, &x, &y, &mask))
        return;
    if (x == m_nMsgMouseX && y == m_nMsgMouseY) {
        // The pointer rested for a tip period: the tip goes.
        if (m_bMapped) {
            XUnmapWindow(m_dpy, m_msgWindow);
            m_bMapped = false;
        }
        return;
    }
    XMoveWindow(m_dpy, m_msgWindow, x + 5, y + 5);
    // Mapping comes before drawing, because X discards output to an unmapped window. The later
    // clear fills in the background and removes the previous text.
    XMapRaised(m_dpy, m_msgWindow);
    m_bMapped = true;
    const Colormap cmap = m_cmap ? m_cmap : DefaultColormap(m_dpy, DefaultScreen(m_dpy));
    XColor black, exact;
    XGCValues values{};
    if (XAllocNamedColor(m_dpy, cmap, "black", &black, &exact))
        values.foreground = black.pixel;
    GC gc = XCreateGC(m_dpy, m_msgWindow, GCForeground, &values);
    XClearWindow(m_dpy, m_msgWindow);
    XDrawString(m_dpy, m_msgWindow, gc, 5, 10, kTipText, int(std::strlen(kTipText)));
    // The GC is made anew at each step, so it has to be freed here or each tick would leave one
    // behind on the server.
    XFreeGC(m_dpy, gc);
    XFlush(m_dpy);
    m_nMsgMouseX = x;
    m_nMsgMouseY = y;
}

// Safe to call when no tip is active. The window is only unmapped and is used again by the next
// StartControlTip.
void CXViewSession::RemoveRequestRemoteControl()
{
    if (m_pRemoteControlTimer) {
        m_pRemoteControlTimer->StopTimer(kViewControlTipTimer);
        m_pRemoteControlTimer.reset();
    }
    if (m_bMapped && m_dpy && m_msgWindow)
        XUnmapWindow(m_dpy, m_msgWindow);
    m_bMapped = false;
}

void CXViewSession::TakeOverInputControl()
{
    if (m_pXvAsce)
        XRequestInput(m_pXvAsce.get());
    // From now on a press in the view asks for input control in the other meeting types too; see
    // HandleMouseButtonPressEvent.
    m_bControl = 1;
}

// Turns the presenter's answers into state and prompts. For the grant, annotation and answer
// commands 1 means yes; the two approval commands are acted on only at 2, a refusal. Unknown
// commands are ignored.
void CXViewSession::OnPresenterControlCommand(uint8_t command, uint8_t param1, uint32_t)
{
    constexpr uint8_t kRemoteControl = 1, kAnnotation = 5, kHighlight = 6;
    constexpr uint8_t kControlAnswer = 133, kAnnoAnswer = 134, kControlApproval = 135, kAnnoApproval = 136;
    switch (command) {
    case kRemoteControl:
        // Runs before the window's prompt because HostGrantRemoteControlWindow calls StopTips. In
        // this order the tip can still be placed once while the flag is 0.
        UpdateRemoteControlStatus();
        if (param1 == 1)
            HostGrantRemoteControlWindow();
        else
            HostCancelRemoteControlWindow();
        break;
    case kAnnotation:
        // The mode is switched first, so the manager exists and the window knows the mode before
        // the user is told to start drawing. Any value other than 1 ends annotation.
        OnAnnoMode(param1 == 1 ? 1 : 0);
        UpdateAnnoRemoteControl(param1 == 1 ? 1 : 0);
        if (param1 == 1)
            ConfirmDoAnnoMsg();
        break;
    case kHighlight: OnAnnotationReply(); break;
    case kControlAnswer:
        if (param1 == 1) {
            PromptSentRequestRemoteControlMsg();
        } else if (m_pXvAsce) {
            // Another participant asked first.
            m_pXvAsce->rcState = RcNoControl;
            AgainRequestRemoteControlWindow();
        }
        break;
    case kControlApproval:
        if (param1 == 2 && m_pXvAsce) {
            // The request is over, so the state leaves the waiting stage before the user is told.
            m_pXvAsce->rcState = RcNoControl;
            DeclineRequestRemoteControlWindow();
        }
        break;
    case kAnnoAnswer:
        if (param1 == 1)
            PromptSentRequestRemoteAnnoControlMsg();
        break;
    case kAnnoApproval:
        if (param1 == 2)
            DeclineRequestRemoteAnnoWindow();
        break;
    default: break;
    }
}

void CXViewSession::PromptSentRequestRemoteControlMsg()
{
    if (m_pSessionWin && GetMeetingType() != kXmSupportMeetingType)
        m_pSessionWin->HandlePromptSentRequestRemoteControlMsg();
}

void CXViewSession::AgainRequestRemoteControlWindow()
{
    if (m_pSessionWin && GetMeetingType() != kXmSupportMeetingType)
        m_pSessionWin->HandleAgainRequestRemoteControlWindow();
}

void CXViewSession::TakeOverRemoteControlWindow()
{
    if (m_pSessionWin && GetMeetingType() != kXmSupportMeetingType)
        m_pSessionWin->HandleTakeOverRemoteControlWindow();
}

void CXViewSession::DeclineRequestRemoteControlWindow()
{
    if (m_pSessionWin && GetMeetingType() != kXmSupportMeetingType)
        m_pSessionWin->HandleDeclineRequestRemoteControlWindow();
}

void CXViewSession::HostGrantRemoteControlWindow()
{
    // Returns before StopTips as well, so the support edition's flag is not touched here.
    if (GetMeetingType() == kXmSupportMeetingType)
        return;
    if (m_pSessionWin)
        m_pSessionWin->HandleHostGrantRemoteControlWindow();
    StopTips();
}

void CXViewSession::HostCancelRemoteControlWindow()
{
    if (m_pSessionWin && GetMeetingType() != kXmSupportMeetingType)
        m_pSessionWin->HandleHostCancelRemoteControlWindow();
}

void CXViewSession::PromptSentRequestRemoteAnnoControlMsg()
{
    if (m_pSessionWin && GetMeetingType() != kXmSupportMeetingType)
        m_pSessionWin->HandlePromptSentRequestRemoteAnnoControlMsg();
}

void CXViewSession::DeclineRequestRemoteAnnoWindow()
{
    if (m_pSessionWin && GetMeetingType() != kXmSupportMeetingType)
        m_pSessionWin->HandleDeclineRequestRemoteAnnoWindow();
}

void CXViewSession::ConfirmDoAnnoMsg()
{
    if (m_pSessionWin && GetMeetingType() != kXmSupportMeetingType)
        m_pSessionWin->HandleConfirmDoAnnoMsg();
}

// Annotation.

int CXViewSession::RequestAnnoRemoteControl()
{
    if (m_pXvAsce)
        XRequestAnnoRemoteControl(m_pXvAsce.get());
    return 0;
}

int CXViewSession::StopAnnoRemoteControl()
{
    // Nothing is sent when no annotation control is held or pending, that is, when annoRcState is
    // 0.
    if (m_pXvAsce && m_pXvAsce->annoRcState)
        XStopAnnoRemoteControl(m_pXvAsce.get());
    return 0;
}

void CXViewSession::UpdateAnnoRemoteControl(int status)
{
    if (m_pSessionWin)
        m_pSessionWin->UpdateAnnoRemoteControl(status);
}

void CXViewSession::EnableAnnotationControl(int status)
{
    if (m_pSessionWin)
        m_pSessionWin->EnableAnnotationControl(status);
}

// Switches annotation on or off. Starting again while it is on replaces the manager and its
// strokes' state; -1 means the manager could not be allocated.
int CXViewSession::OnAnnoMode(int status)
{
    XTorvaSessionTrace("OnAnnoMode,status is %d", status);
    if (status) {
        m_pAnnoMgr.reset(new (std::nothrow) CAsAnnotationMgr(this));
        if (!m_pAnnoMgr)
            return -1;
        m_pAnnoMgr->Initialize(m_dpy, m_viewWindow);
        // Both come from the session window and are -1 without one.
        m_pAnnoMgr->SetColor(GetCurrentColor());
        m_pAnnoMgr->SetColorIndex(GetCurrentColorIndex());
        if (m_pXvAsce) {
            // The view may already be panned, and SetClipOffsets only informs a manager that
            // exists at that moment.
            m_pAnnoMgr->SetClipXOffset(m_pXvAsce->clipXOffset);
            m_pAnnoMgr->SetClipYOffset(m_pXvAsce->clipYOffset);
        }
        if (m_pSessionWin)
            m_pSessionWin->SetAnnoMode(1);
        // Set last: HandleAsViewEvent routes by this flag, and by now the manager has its window,
        // colour and offsets.
        m_bAnnoMode = 1;
        return 0;
    }
    // Runs while the manager still exists; it is destroyed only after the window and the flag have
    // left annotation mode.
    UnShareAnnotation();
    if (m_pSessionWin)
        m_pSessionWin->SetAnnoMode(0);
    SetAnnoState(0);
    m_pAnnoMgr.reset();
    // The repaint takes the strokes off the screen.
    if (m_pXvAsce && m_pSessionWin) {
        const XRectangle rc = {short(m_pXvAsce->clipXOffset), short(m_pXvAsce->clipYOffset),
                               uint16_t(m_pSessionWin->GetClipWidth()), uint16_t(m_pSessionWin->GetClipHeight())};
        InvalidateAsView(&rc);
    }
    return 0;
}

// Drops the manager and the mode without informing the window or invalidating the view, which
// OnAnnoMode(0) does. Returns -1 if there was no manager.
int CXViewSession::DestroyAnno()
{
    if (!m_pAnnoMgr)
        return -1;
    m_pAnnoMgr.reset();
    m_bAnnoMode = 0;
    return 0;
}

void CXViewSession::DoShareAnnotation(Window window)
{
    OX_ASSERT(kUnit, window);
    m_annowin = window;
    SendPermitMsg();
}

void CXViewSession::OnAnnoSetColor(unsigned long color)
{
    if (m_pAnnoMgr)
        m_pAnnoMgr->SetColor(long(color));
}

void CXViewSession::OnAnnoSetColorIndex(int index)
{
    if (m_pAnnoMgr)
        m_pAnnoMgr->SetColorIndex(index);
}

int CXViewSession::GetCurrentColor()
{
    return m_pSessionWin ? int(m_pSessionWin->GetCurrentColor()) : -1;
}

int CXViewSession::GetCurrentColorIndex()
{
    return m_pSessionWin ? m_pSessionWin->GetCurrentColorIndex() : -1;
}

// pen must point to an XASPen and pointList to pointCount TSPoint16 entries, as neither is checked
// beyond null. A null list is sent as zero points whatever pointCount says; a null pen sends
// nothing.
void CXViewSession::HilightAnnotation(unsigned long shareID, void* pen, unsigned short pointCount, void* pointList)
{
    if (!m_pXvAsce || !pen)
        return;
    const XASPen* p = static_cast<const XASPen*>(pen);
    TSPen tsPen{};
    tsPen.style = p->style;
    tsPen.width = p->width;
    tsPen.color = TSColor{p->c1, p->c2, p->c3};
    XHilightAnnotation(m_pXvAsce.get(), uint32_t(shareID), tsPen, pointList ? pointCount : 0,
                       static_cast<const TSPoint16*>(pointList));
}

void CXViewSession::OnAnnotationReply()
{
    if (!m_pAnnoMgr)
        return;
    m_pAnnoMgr->OnAnnotationReply();
    // Null marks the whole desktop, not only the visible part.
    InvalidateAsView(nullptr);
}

// Users, applications and programs.

int CXViewSession::UpdateRemoteUserList()
{
    if (!m_pXvAsce || !m_pSessionWin)
        return 0;
    // The begin and end calls bracket the refill of the menu, so no return may be added between
    // them. Empty slots in the user list are skipped.
    m_pSessionWin->BeginUpdateRemoteUserList();
    CXrUserMgr& users = m_pXvAsce->m_UserMgr;
    for (int i = 0; i < users.GetUserNumber(); ++i)
        if (CXrUser* u = users.GetUserAt(i))
            m_pSessionWin->UpdateRemoteUserList(u->GetId(), u->GetName(), u->GetRemoteCtrl());
    m_pSessionWin->EndUpdateRemoteUserList();
    return 0;
}

int CXViewSession::GetSharingUserCount()
{
    return m_pXvAsce ? m_pXvAsce->m_UserMgr.GetUserNumber() : 0;
}

int CXViewSession::GetSharingUserControl(uint32_t id)
{
    CXrUser* u = m_pXvAsce ? m_pXvAsce->m_UserMgr.GetUserById(id) : nullptr;
    // -1 stands for an unknown user or no drawing state, which a caller must tell apart from a
    // user without control.
    return u ? u->GetRemoteCtrl() : -1;
}

void CXViewSession::SetSharingUserControl(uint32_t id, int bCtrl)
{
    if (CXrUser* u = m_pXvAsce ? m_pXvAsce->m_UserMgr.GetUserById(id) : nullptr)
        u->SetRemoteCtrl(bCtrl);
}

int CXViewSession::UpdateRemoteApplicationList()
{
    // Only an on-call session has this menu filled, and pRemoteApp can be null, in which case the
    // window's list stays as it was.
    if (!IsOnCallSession() || !m_pSessionWin || !m_pXvAsce || !m_pXvAsce->pRemoteApp)
        return 0;
    CXTsApplicationList& apps = *m_pXvAsce->pRemoteApp;
    m_pSessionWin->BeginUpdateRemoteApplicationList();
    for (int i = 0; i < apps.GetCount(); ++i)
        if (const CXTsApplication* a = apps[i])
            m_pSessionWin->UpdateRemoteApplicationList(a->GetID(), a->GetName(), int(a->GetFlag()));
    m_pSessionWin->EndUpdateRemoteApplicationList();
    return 0;
}

int CXViewSession::UpdateRemoteProgramList()
{
    if (!IsOnCallSession() || !m_pSessionWin || !m_pXvAsce || !m_pXvAsce->pRemoteProg)
        return 0;
    // Program entries have the same type as application entries; only the list and the window
    // calls differ.
    CXTsProgramList& programs = *m_pXvAsce->pRemoteProg;
    m_pSessionWin->BeginUpdateRemoteProgramList();
    for (int i = 0; i < programs.GetCount(); ++i)
        if (const CXTsApplication* p = programs[i])
            m_pSessionWin->UpdateRemoteProgramList(p->GetID(), p->GetName(), int(p->GetFlag()));
    m_pSessionWin->EndUpdateRemoteProgramList();
    return 0;
}

int CXViewSession::ShareRemoteApplication(uint32_t id)
{
    if (m_pXvAsce)
        XvShareRemoteApplication(m_pXvAsce.get(), id);
    return 0;
}

int CXViewSession::ShareRemoteProgram(uint32_t id)
{
    if (m_pXvAsce)
        XvShareRemoteProgram(m_pXvAsce.get(), id);
    return 0;
}

void CXViewSession::ChangeColorDepth(int depth)
{
    constexpr uint8_t kCmdApplication = 7, kColorMode = 35;
    // Only tells the presenter; the session's own m_depth is not changed here.
    if (m_pXvAsce)
        TSAPI_ControlCommand(&m_pXvAsce->tsAsce, kCmdApplication, kColorMode, uint32_t(depth));
}

int CXViewSession::ReturnToMeetingWin()
{
    XmEvent evt;
    FillModuleEvent(evt, kXmeReturnToMeetingWin, 0);
    SendModuleEvent(&evt);
    return 0;
}

int CXViewSession::DestroySession()
{
    XTorvaSessionTrace("DestroySession - instance=%x", GetHandle());
    XmEvent evt;
    FillModuleEvent(evt, kXmeSessionClosed, 0);
    // The event must go out before the delete, since sending it uses this object.
    SendModuleEvent(&evt);
    // The session deletes itself, so it must have been made with new and have no other owner that
    // deletes it. After this call the caller may not touch it again. The virtual destructor makes
    // this right for the derived kinds too.
    delete this;
    return 0;
}

}  // namespace appshare
