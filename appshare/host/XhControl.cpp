// What the attendees ask of the presenter: control and annotation requests
// and their giving back, input control, application requests, key-frame
// wishes and remote-control privileges; and the presenter's own annotation
// and application-share announcements.
#include "appshare/host/XhAsce.h"

#include "appshare/protocol/tshapi/TsSendConsole.h"
#include "appshare/common/AsTrace.h"
#include "appshare/common/XAsSession.h"
#include "appshare/common/XKeyMap.h"

#include <X11/extensions/XTest.h>

#include <algorithm>

namespace appshare {

namespace {

// Session types in which an attendee giving annotation back takes control
// again.
bool TakesControlAfterAnnotation(int sessionType)
{
    return sessionType == XmOCApplicationSharingSession || sessionType == XmOCDesktopSharingSession;
}

}  // namespace

uint32_t XhTsInputControl(LPTsAsce pAsce, uint8_t action)
{
    // The shared pointer keeps the engine alive until the call returns. Without an engine the
    // callback answers 0.
    std::shared_ptr<CXhAsce> engine = XhEngineOf(pAsce);
    return engine ? uint32_t(engine->TsInputControl(action)) : 0;
}

uint32_t XhTsControlCommand(LPTsAsce pAsce, uint32_t shareID, uint8_t command, uint8_t cmdParam1, uint32_t cmdParam2)
{
    std::shared_ptr<CXhAsce> engine = XhEngineOf(pAsce);
    return engine ? uint32_t(engine->TsControlCommand(shareID, command, cmdParam1, cmdParam2)) : 0;
}

uint32_t XhTsHilightAnnotation(LPTsAsce pAsce, uint32_t shareID, uint32_t objectID, TSPen pen, uint16_t pointCount,
                               TSPoint16* pointList)
{
    if (std::shared_ptr<CXhAsce> engine = XhEngineOf(pAsce))
        engine->TsHilightAnnotation(shareID, objectID, pen, pointCount, pointList);
    return 0;
}

int CXhAsce::TsControlCommand(uint32_t shareId, uint8_t command, uint8_t cmdParam1, uint32_t cmdParam2)
{
    // While sharing is paused, requests and give-backs are dropped unanswered; only the command
    // that carries privilege changes still gets through.
    if (m_bSharingPaused && command != kXhCmdHostReady)
        return 0;
    // Its meaning depends on the command: the attendee's id for control and annotation, a
    // connection or colour mode for the sharing commands, privilege bits for the host-ready
    // command.
    const uint32_t u = cmdParam2;
    switch (command) {
    case kXhCmdRemoteControl:
        if (cmdParam1 == kXhCmdRequest) {
            if (m_pHost->GetMeetingType() != kXmSupportMeetingType) {
                // The requester hears at once, privately, whether its
                // request waits (1) or another prompt is showing (2).
                const uint32_t current = m_pHost->GetCurrentRequestAttendeeId();
                // With a prompt already showing for attendee 5, a request from 7 is answered 2 and
                // a repeated one from 5 is answered 1. The id is switched to the requester only
                // for this answer. The flush has to come before the id is put back, because the id
                // decides who receives what is sent.
                if (m_pHost->IsHandleAttendeeRemoteContrl()) {
                    m_pHost->SetCurrentRequestAttendeeId(u);
                    SendControlCommand(kXhCmdControlAnswer, u == current ? 1 : 2, 0);
                    m_pHost->FlushTShareBuffers();
                    m_pHost->SetCurrentRequestAttendeeId(current);
                    return 0;
                }
                // Here the id stays on the requester after the answer, so that a later request is
                // compared with it.
                m_pHost->SetCurrentRequestAttendeeId(u);
                SendControlCommand(kXhCmdControlAnswer, 1, 0);
                m_pHost->FlushTShareBuffers();
            }
            CXhUser* user = m_UserMgr.GetUser(u);
            // Three ways on: without application sharing the host is asked, unless the user
            // already holds control; with automatic control it is granted at once; otherwise the
            // request is marked on the user and the host is asked.
            if (!m_pHost->IsApplicationSharing()) {
                if (user && !user->GetRemoteCtrl())
                    m_pHost->OnUserRequestRemoteControl(user);
            } else if (m_pHost->IsAutoRemoteControl()) {
                m_pHost->StartAutoPromptMsg(u);
                // The old holder loses control before the new one gets it. TakeControlBack zeroes
                // the holder's id and clears the control mark of all users, so the new id and mark
                // must be set after it. With 5 in control and 7 asking, 5 is sent the revoke, then
                // 7 the grant.
                if (m_rCtrlUserID && m_rCtrlUserID != u)
                    TakeControlBack();
                SendControlCommand(kXhCmdRemoteControl, kXhCmdGrant, u);
                m_rCtrlUserID = u;
                m_UserMgr.SetUserRemoteCtrl(u, 1);
                // An id without a user entry is still recorded as the holder; only the steps that
                // need the entry are left out.
                if (user) {
                    user->SetRemoteRequest(0);
                    m_pHost->SetSharedUserID(u);
                    m_pHost->OnUserTookRemoteControl(user);
                }
            } else if (user && !user->GetRemoteCtrl()) {
                user->SetRemoteRequest(1);
                m_pHost->OnUserRequestRemoteControl(user);
            }
        } else if (cmdParam1 == kXhCmdGiveBack) {
            // Only the current holder can give control back. A late message from an earlier holder
            // is just traced, so it cannot take control from the present one.
            if (u == m_rCtrlUserID) {
                TakeControlBack();
                m_pHost->SetRemoteControlStatus(0);
            } else {
                XTorvaSessionTrace("User give up input control isn't the user which has input control currently,give "
                                   "up user is %x,old user is %x",
                                   u, m_rCtrlUserID);
            }
        }
        break;
    case kXhCmdAnnotation:
        if (cmdParam1 == kXhCmdRequest) {
            if (m_pHost->GetMeetingType() != kXmSupportMeetingType) {
                // Unlike the control request, this one puts the previous id back after the private
                // answer, so an annotation request does not disturb a control request that is
                // waiting.
                const uint32_t current = m_pHost->GetCurrentRequestAttendeeId();
                m_pHost->SetCurrentRequestAttendeeId(u);
                SendControlCommand(kXhCmdAnnoAnswer, 1, 0);
                m_pHost->FlushTShareBuffers();
                m_pHost->SetCurrentRequestAttendeeId(current);
            }
            m_pHost->AddCurrentRequestAnnoAttendeeId(u);
            if (CXhUser* user = m_UserMgr.GetUser(u)) {
                user->SetAnnoRemoteRequest(1);
                m_pHost->OnUserRequestAnnoRemoteControl(user);
            }
        } else if (cmdParam1 == kXhCmdGiveBack) {
            // The user may already be gone. The annotation mode is still ended in a call session,
            // but control is handed over only to a user who is still listed.
            CXhUser* user = m_UserMgr.GetUser(u);
            if (user) {
                user->SetAnnoRemoteCtrl(0);
                DisableAnnoRemoteCtrl(u);
            }
            if (m_pHost->IsOnCallSession()) {
                m_pHost->OnAnnoMode(0);
                if (user && TakesControlAfterAnnotation(m_pHost->GetSessionType()))
                    m_pHost->ShareControlWithUser(u);
            }
        }
        break;
    case kXhCmdColorMode:
        // This command carries several unrelated actions, chosen by the first parameter; unknown
        // ones are ignored.
        switch (cmdParam1) {
        case kXhCmdProgramList: UpdateLocalProgramToRemote(); break;
        case kXhCmdShareClient: m_pHost->ShareConnection(u); break;
        case kXhCmdUnshareClient: m_pHost->UnshareConnection(u); break;
        case kXhCmdSetColorMode: m_pHost->ChangeColorMode(u); break;
        default: break;
        }
        break;
    case kXhCmdKeyFrameWish:
        RequestGenerateKeyFrame(u, cmdParam1);
        CheckKeyFrameTimer();
        break;
    case kXhCmdHostReady:
        // The attendee concerned is named by the share id here, not by the second parameter, which
        // holds the privilege bits.
        if (cmdParam1 == kXhCmdPrivilege)
            OnUserPrivilege(shareId, u);
        break;
    default: break;
    }
    return 0;
}

void CXhAsce::TakeControlBack()
{
    // The revoke needs the holder's id, so it is sent before the id is cleared. With no holder
    // nothing is sent, but keys, pointer owner and user marks are still reset. The host's control
    // status is left to the caller.
    if (m_rCtrlUserID)
        SendControlCommand(kXhCmdRemoteControl, kXhCmdRevoke, m_rCtrlUserID);
    ReleaseRemoteKeys();
    m_rCtrlUserID = 0;
    m_rMouseCtrlUserID = 0;
    m_UserMgr.DisableAllUsersRemoteCtrl();
}

int CXhAsce::TsInputControl(int action)
{
    // The reply is let through during a pause because it returns the pointer to the presenter;
    // dropping it would leave the attendee recorded as the pointer's owner.
    if (m_bSharingPaused && action != kXhInputReply)
        return 0;
    // The answers go to everybody.
    const uint32_t current = m_pHost->GetCurrentRequestAttendeeId();
    m_pHost->SetCurrentRequestAttendeeId(0);
    // Confirms to the attendees and gives the pointer back to the presenter. The control holder's
    // id is kept, so the attendee can receive the pointer again without a new grant.
    auto reply = [this] {
        XTorvaSessionTrace("TsInputControl - input control reply, %x,%x", m_rMouseCtrlUserID, m_rCtrlUserID);
        if (m_bTsStarted)
            TSAPI_InputControl(&m_tsAsce, kXhInputReceived);
        m_rMouseCtrlUserID = 0;
        m_pHost->SetRemoteControlStatus(0);
    };
    switch (action) {
    case kXhInputReply: reply(); break;
    case kXhInputReceived:
        XTorvaSessionTrace("TsInputControl - Receive input control, %x,%x", m_rMouseCtrlUserID, m_rCtrlUserID);
        // The pointer goes to whoever holds control; if nobody does, the owner becomes 0 and the
        // status with it.
        m_rMouseCtrlUserID = m_rCtrlUserID;
        m_pHost->SetRemoteControlStatus(int(m_rMouseCtrlUserID));
        break;
    case kXhInputRequest:
        XTorvaSessionTrace("TsInputControl - remote request input control, %x, %x", m_rMouseCtrlUserID,
                           m_rCtrlUserID);
        // The request is answered with a reply. Without application sharing the pointer is also
        // released at once, so the confirmation follows as a second message.
        if (m_bTsStarted)
            TSAPI_InputControl(&m_tsAsce, kXhInputReply);
        if (!m_pHost->IsApplicationSharing())
            reply();
        break;
    default: break;
    }
    // Flushed while the id is still 0; restoring the id first would send the buffered answers to a
    // single attendee.
    m_pHost->FlushTShareBuffers();
    m_pHost->SetCurrentRequestAttendeeId(current);
    return 0;
}

void CXhAsce::CheckPreRemoteUser(uint32_t dwUserId)
{
    // The attendee must already be in the user list, so this check has to run after the join has
    // been handled.
    if (!m_UserMgr.GetUser(dwUserId))
        return;
    const uint32_t allowed = m_pHost->GetAllowShareUser();
    XTorvaSessionTrace("Pre allowed user node id = %d", int(allowed));
    // Zero means nobody is allowed in advance. Stopping here also keeps a node id of 0 from
    // counting as a match.
    if (allowed == 0)
        return;
    const uint32_t node = m_pHost->GetNodeIdByUserId(dwUserId);
    XTorvaSessionTrace("New joined user node id = %d", int(node));
    // The advance permission names a node, not a user id, hence the lookup before comparing.
    if (node == allowed) {
        m_pHost->StartAutoPromptMsg(dwUserId);
        m_pHost->ShareControlWithUser(dwUserId);
    }
}

void CXhAsce::DisablePreRemoteUser(uint32_t dwUserId)
{
    const uint32_t allowed = m_pHost->GetAllowShareUser();
    XTorvaSessionTrace("Pre allowed user node id = %d", int(allowed));
    if (allowed == 0)
        return;
    const uint32_t node = m_pHost->GetNodeIdByUserId(dwUserId);
    XTorvaSessionTrace("New left user node id = %d", int(node));
    // The permission ends when its attendee leaves, so a later join from the same node is not
    // granted control by it.
    if (node == allowed)
        m_pHost->SetAllowShareUser(0);
}

void CXhAsce::OnUserPrivilege(uint32_t shareId, uint32_t privilege)
{
    // A notice about the presenter's own id is ignored.
    if (shareId == m_shareID)
        return;
    XTorvaSessionTrace("OnUserPrivilege,UserId=%x,privilege=%x", shareId, privilege);
    const int allowed = m_pHost->GetRemoteControlPrivilege(privilege) ? 1 : 0;
    CXhUser* user = m_UserMgr.GetUser(shareId);
    if (user) {
        XTorvaSessionTrace("This user has joined the session");
        // Losing the privilege also ends control that is being used; gaining it grants nothing by
        // itself.
        if (user->GetRemoteCtrl() && !allowed)
            UnshareControlWithUser(shareId);
    } else {
        XTorvaSessionTrace("This user hasn't joined the session");
        // The privilege can arrive before the attendee joins. It is then kept under the id in a
        // separate list with an empty name, where GetUserRCtrlPrivilege finds it.
        user = m_dumbUserMgr.CreateUser(shareId, "");
    }
    if (user)
        user->SetRemoteCtrlPrivilege(allowed);
}

int CXhAsce::GetUserRCtrlPrivilege(uint32_t userId)
{
    // Looks only among the attendees noted before their join; an id not noted there counts as
    // having no privilege.
    const CXhUser* user = m_dumbUserMgr.GetUser(userId);
    return user ? user->GetRemoteCtrlPrivilege() : 0;
}

void CXhAsce::TsHilightAnnotation(uint32_t shareID, uint32_t objectID, TSPen pen, uint16_t pointCount,
                                  const TSPoint16* pointList)
{
    // A null list is passed on with a count of 0, so that no points are read from it.
    m_pHost->HilightAnnotation(shareID, pen, pointList ? pointCount : 0, pointList);
    // The object id travels in an 8-bit parameter, so only its low byte is sent: 0x1234 goes out
    // as 0x34.
    SendControlCommand(kXhCmdHilight, uint8_t(objectID), shareID);
}

void CXhAsce::ShareAnnotation()
{
    SendControlCommand(kXhCmdAnnotation, kXhCmdShareAnno, 0);
}

void CXhAsce::UnshareAnnotation()
{
    SendControlCommand(kXhCmdAnnotation, kXhCmdUnshareAnno, 0);
}

void CXhAsce::OnActiveAppSharing()
{
    // Travels under the same command number as the program list and colour mode; the first
    // parameter tells them apart.
    SendControlCommand(kXhCmdColorMode, kXhCmdActiveAppShare, 1);
}

void CXhAsce::DisableAnnoRemoteCtrl(uint32_t userId)
{
    m_pHost->DisableAnnoRemoteCtrl(userId);
}

void CXhAsce::UnshareMouseControlWithUser(uint32_t id)
{
    // An Alt key the attendee still holds is released before the pointer is asked back; otherwise
    // the presenter's own clicks and keys would act as if Alt were down.
    if (m_bAltFlag) {
        unsigned long state = 0, keycode = 0;
        XVKeyReleaseToKeycode(m_dpy, kVKeyAlt, &state, &keycode);
        if (m_bXTestLoaded && m_dpy) {
            // Code 0 is no key: XTest answers it with an error the
            // session's handler does not forgive.
            if (keycode)
                XTestFakeKeyEvent(m_dpy, unsigned(keycode), False, CurrentTime);
        } else if (m_bXRelayLoaded) {
            // If the release cannot be written, the method stops: the key stays listed as held and
            // the pointer is not asked back.
            if (!WriteXRelayPdu(kXrKeyRelease, {0, 0, uint32_t(state), uint32_t(keycode)}))
                return;
        }
        // Released: nothing to release again when control ends. The flag
        // stays until the attendee's own Alt key-up.
        m_heldRemoteKeys.erase(std::remove(m_heldRemoteKeys.begin(), m_heldRemoteKeys.end(), kVKeyAlt),
                               m_heldRemoteKeys.end());
    }
    CXhUser* user = m_UserMgr.GetUser(id);
    if (user && user->GetRemoteCtrl()) {
        // The name may be null, which must not reach a %s format.
        XTorvaSessionTrace("Ask %u %s to give the pointer back", id, user->GetName() ? user->GetName() : "");
        if (m_bTsStarted)
            TSAPI_InputControl(&m_tsAsce, kXhInputRequest);
    } else {
        XTorvaSessionTrace("User %u holds no remote control", id);
    }
}

}  // namespace appshare
