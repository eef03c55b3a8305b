// The viewer's input and control requests.
#include "appshare/viewer/XvInput.h"

#include "appshare/protocol/tshapi/TsSendConn.h"
#include "appshare/protocol/tshapi/TsSendConsole.h"
#include "appshare/common/AsTrace.h"
#include "appshare/common/XKeyMap.h"
#include "appshare/common/XvLists.h"
#include "appshare/viewer/XvPointer.h"
#include "base/OXTrace.h"

#include <cstring>

namespace appshare {

namespace {

// Turns the viewer's requests and local input into protocol calls on the engine in the drawing
// state, and applies the presenter's answers to that state. Requests set rcState and inputState to
// waiting or none; the presenter's callbacks find the record again through XvFromEngine and move
// the states on. Input control is negotiated only while rcState is RcHasControl, so a
// remote-control grant has to come first. The mouse and key handlers do not test these states,
// which leaves it to the caller to send local input only while control is held.
constexpr char kInputUnit[] = "XvInput";
constexpr uint8_t kCmdRemoteControl = 1;
constexpr uint8_t kCmdAnnotation = 5;
constexpr uint8_t kCmdPrivilege = 11;
constexpr uint8_t kCmdApplication = 7;
constexpr uint8_t kCmdShareClient = 21;
constexpr uint8_t kCmdUnshareClient = 22;
constexpr uint16_t kBinaryProgramName = 2;
constexpr uint8_t kCmdRequest = 3;
constexpr uint8_t kCmdStop = 4;
constexpr uint8_t kCmdRespond = 2;
// Input-control actions.
constexpr uint8_t kInputRequest = 1;
// The action numbers travel both ways: a received 1 is answered with 2, and a received 2 is
// answered with 4.
constexpr uint8_t kInputReply = 2;
constexpr uint8_t kInputGranted = 4;

// Set by an Alt press and cleared by an Alt release, whichever session the key went to; read when
// a view loses the focus.
bool g_bNeedTabReleased = false;

// Adds the clip offsets to a window position: x 100 with a clipXOffset of 40 goes out as 140. The
// sum is narrowed to a signed 16-bit value, so it has to lie within -32768 to 32767.
void SendPointer(tagXvAsce* pXvAsce, uint8_t flags, int x, int y)
{
    TSAPI_PointDeviceEvent(&pXvAsce->tsAsce, flags, int16_t(x + pXvAsce->clipXOffset),
                           int16_t(y + pXvAsce->clipYOffset));
}

void SendKey(tagXvAsce* pXvAsce, uint8_t flags, uint16_t vkey)
{
    TSAPI_VirtualKeyEvent(&pXvAsce->tsAsce, flags, vkey, 0);
}

bool IsLock(uint16_t vkey) { return vkey == kVKeyCapsLock || vkey == kVKeyNumLock; }

// Each of the protocol's keys of a key symbol (none for a symbol without
// any) handed to fn; 0.
template <class Fn>
int ForEachKey(KeySym keysym, Fn fn)
{
    // One symbol may stand for several protocol keys; press and release both walk them in the same
    // table order.
    if (const XAsKeycodePair* pair = XTranslateKbdSym(keysym))
        for (int i = 0; i < pair->nKeys; ++i)
            fn(pair->tsKeycode[i]);
    return 0;
}

int RequestRemote(tagXvAsce* pXvAsce, uint32_t id, const char* trace)
{
    XTorvaSessionTrace("%s", trace);
    pXvAsce->rcState = RcWaitControl;
    // Input control starts over with each remote-control request. XShadowInputControl takes a
    // grant only from the waiting or the held state, so XRequestInput has to follow once remote
    // control is granted.
    pXvAsce->inputState = IStNoControl;
    TSAPI_ControlCommand(&pXvAsce->tsAsce, kCmdRemoteControl, kCmdRequest, id);
    return 0;
}

int StopRemote(tagXvAsce* pXvAsce, uint32_t id)
{
    XTorvaSessionTrace("Stop remote control");
    // Control is given up locally without waiting for an answer; from here on XShadowInputControl
    // ignores the presenter's input actions.
    pXvAsce->rcState = RcNoControl;
    TSAPI_ControlCommand(&pXvAsce->tsAsce, kCmdRemoteControl, kCmdStop, id);
    pXvAsce->inputState = IStNoControl;
    return 0;
}

}  // namespace

int XRequestRemoteControl(tagXvAsce* pXvAsce)
{
    return RequestRemote(pXvAsce, pXvAsce->shareID, "Request remote control");
}

int XRequestQkRemoteControl(tagXvAsce* pXvAsce, uint32_t id)
{
    return RequestRemote(pXvAsce, id, "Request remote QK control");
}

int XStopQkRemoteControl(tagXvAsce* pXvAsce, uint32_t id) { return StopRemote(pXvAsce, id); }

int XStopRemoteControl(tagXvAsce* pXvAsce)
{
    StopRemote(pXvAsce, pXvAsce->shareID);
    // The session is told after both states are cleared, so it reads the new ones.
    // XStopQkRemoteControl leaves this notice out.
    if (pXvAsce->param)
        pXvAsce->param->UpdateRemoteControlStatus();
    return 0;
}

int XRequestInput(tagXvAsce* pXvAsce)
{
    XTorvaSessionTrace("Request input control to remote host");
    // Without the waiting state the presenter's reply would be ignored, because
    // XShadowInputControl does not accept a grant from IStNoControl.
    pXvAsce->inputState = IStWaitControl;
    TSAPI_InputControl(&pXvAsce->tsAsce, kInputRequest);
    return 0;
}

int XRequestAnnoRemoteControl(tagXvAsce* pXvAsce)
{
    // annoRcState stays as it is until XShadowControlCommand receives the grant.
    TSAPI_ControlCommand(&pXvAsce->tsAsce, kCmdAnnotation, kCmdRequest, pXvAsce->shareID);
    return 0;
}

int XStopAnnoRemoteControl(tagXvAsce* pXvAsce)
{
    pXvAsce->annoRcState = 0;
    TSAPI_ControlCommand(&pXvAsce->tsAsce, kCmdAnnotation, kCmdStop, pXvAsce->shareID);
    return 0;
}

int XRespondUserPrivilege(tagXvAsce* pXvAsce, uint32_t privilege)
{
    XTorvaSessionTrace("Respond user privilege");
    TSAPI_ControlCommand(&pXvAsce->tsAsce, kCmdPrivilege, kCmdRespond, privilege);
    return 0;
}

int XHilightAnnotation(tagXvAsce* pXvAsce, uint32_t, TSPen pen, uint16_t pointCount, const TSPoint16* pointList)
{
    TSAPI_HilightAnnotation(&pXvAsce->tsAsce, pXvAsce->shareID, pen, pointCount, pointList);
    return 0;
}

// Tells press from release by the button's own bit in state; other held buttons do not matter.
// Button1 with state 0 sends left and down, 0x02 | 0x10 = 0x12; Button1 with Button1Mask set sends
// 0x02 alone, the release.
int XHandleShadowMouseButtonEvent(tagXvAsce* pXvAsce, unsigned state, unsigned button, int x, int y)
{
    uint8_t flags;
    unsigned ownBit;
    switch (button) {
    case Button1:
        flags = kTsPointerLeft;
        ownBit = Button1Mask;
        break;
    case Button3:
        flags = kTsPointerRight;
        ownBit = Button3Mask;
        break;
    case Button2:
        flags = kTsPointerMiddle;
        ownBit = Button2Mask;
        break;
    case Button4:
    case Button5:
        // The wheel is not a button of the presenter's: sent as the left
        // button it clicked wherever the pointer was.
        return 0;
    default:
        // Told to the presenter without a button.
        XTorvaSessionTrace("XHandleShadowMouseButtonEvent - unknown button %u", button);
        OX_ASSERT(kInputUnit, !"button");
        SendPointer(pXvAsce, 0, x, y);
        return 0;
    }
    // The state is taken before the event: the button's own bit is clear
    // while it goes down.
    if (!(state & ownBit))
        flags |= kTsPointerDown;
    SendPointer(pXvAsce, flags, x, y);
    return 0;
}

int XHandleShadowMouseMoveEvent(tagXvAsce* pXvAsce, unsigned, int x, int y)
{
    // The shared pointer follows the local mouse at once, without a round trip to the presenter.
    // It is kept in window coordinates; the clip offsets go only into what is sent.
    pXvAsce->curInfo.x = x;
    pXvAsce->curInfo.y = y;
    XasUpdateCursor(pXvAsce);
    SendPointer(pXvAsce, kTsPointerMove, x, y);
    return 0;
}

int XHandleShadowKeyPressEvent(tagXvAsce* pXvAsce, KeySym keysym, unsigned extFlag)
{
    return ForEachKey(keysym, [&](uint16_t vkey) {
        if (vkey == kVKeyAlt)
            g_bNeedTabReleased = true;
        SendKey(pXvAsce, uint8_t(extFlag), vkey);
        // A lock key toggles on its press: it goes up at once.
        if (IsLock(vkey))
            SendKey(pXvAsce, kTsKeyUp, vkey);
    });
}

int XHandleShadowKeyReleaseEvent(tagXvAsce* pXvAsce, KeySym keysym, unsigned extFlag)
{
    // With the pair already sent on the press, one full stroke of a lock key reaches the presenter
    // as down, up, down, up.
    return ForEachKey(keysym, [&](uint16_t vkey) {
        if (vkey == kVKeyAlt)
            g_bNeedTabReleased = false;
        // The release of a lock key toggles it back: down and up again.
        if (IsLock(vkey))
            SendKey(pXvAsce, 0, vkey);
        // The up flag is joined to the extended mark: 32 | 12 = 44 for an extended key, 12 for a
        // plain one.
        SendKey(pXvAsce, uint8_t(extFlag | kTsKeyUp), vkey);
    });
}

int XHandleShadowFocusOutEvent(tagXvAsce* pXvAsce)
{
    if (g_bNeedTabReleased) {
        // Once the focus is gone, the real Alt release may go to another window, and the presenter
        // would take later keys as Alt combinations. The release is sent here instead, followed by
        // one complete Alt stroke.
        SendKey(pXvAsce, kTsKeyUp, kVKeyAlt);
        SendKey(pXvAsce, 0, kVKeyAlt);
        SendKey(pXvAsce, kTsKeyUp, kVKeyAlt);
    }
    return 0;
}

bool XvIsAltHeld() { return g_bNeedTabReleased; }

uint32_t XShadowInputControl(LPTsAsce pAsce, uint8_t action)
{
    XTorvaSessionTrace("Receive input control from remote host action=%d", action);
    tagXvAsce* pXvAsce = XvFromEngine(pAsce);
    if (!pXvAsce || pXvAsce->rcState != RcHasControl)
        return 0;
    // The earlier state is kept to notice a real change. A repeated grant while input is already
    // held is acknowledged to the presenter again, but the session is not told a second time.
    const XAsInputState before = pXvAsce->inputState;
    if (action == kInputRequest && before != IStLostControl) {
        // The presenter takes input back.
        pXvAsce->inputState = IStNoControl;
        TSAPI_InputControl(pAsce, kInputReply);
    } else if (action == kInputReply && (before == IStWaitControl || before == IStHasControl)) {
        // The presenter grants input.
        pXvAsce->inputState = IStHasControl;
        TSAPI_InputControl(pAsce, kInputGranted);
    }
    if (pXvAsce->inputState != before && pXvAsce->param)
        pXvAsce->param->UpdateInputControlStatus();
    return 0;
}

int XvShareRemoteApplication(tagXvAsce* pXvAsce, uint32_t id)
{
    CXTsApplicationList* apps = pXvAsce ? pXvAsce->pRemoteApp : nullptr;
    for (int i = 0; apps && i < apps->GetCount(); ++i) {
        const CXTsApplication* app = (*apps)[i];
        if (!app || app->GetID() != id)
            continue;
        // Flag 0 counts as not shared and sends 21, anything else sends 22. The flag is not
        // changed here, so a second call before the list is updated sends the same command again.
        const bool share = app->GetFlag() == 0;
        XTorvaSessionTrace(share ? "Z.Iror request share remote application id=%x, name=%s"
                                 : "Z.Iror request unshare remote application id=%x, name=%s",
                           id, app->GetName() ? app->GetName() : "");
        TSAPI_ControlCommand(&pXvAsce->tsAsce, kCmdApplication, share ? kCmdShareClient : kCmdUnshareClient, id);
        break;
    }
    return 0;
}

int XvShareRemoteProgram(tagXvAsce* pXvAsce, uint32_t id)
{
    CXTsProgramList* programs = pXvAsce ? pXvAsce->pRemoteProg : nullptr;
    for (int i = 0; programs && i < programs->GetCount(); ++i) {
        const CXTsApplication* program = (*programs)[i];
        // An entry without a name is passed over, since the name is all that is sent.
        if (!program || program->GetID() != id || !program->GetName())
            continue;
        const char* name = program->GetName();
        XTorvaSessionTrace("Z.Iror request share remote program id=%x, name=%s", id, name);
        // The terminating zero is counted, so a name of 4 characters goes out as 5 bytes. The same
        // length is passed twice because the name travels whole in one section.
        const uint32_t length = uint32_t(std::strlen(name) + 1);
        TSAPI_TransferBinaryData(&pXvAsce->tsAsce, kBinaryProgramName, 0, 0, length, length,
                                 reinterpret_cast<const uint8_t*>(name), 0);
    }
    return 0;
}

uint32_t XShadowControlCommand(LPTsAsce pAsce, uint32_t, uint8_t command, uint8_t param1, uint32_t param2)
{
    tagXvAsce* pXvAsce = XvFromEngine(pAsce);
    if (!pXvAsce)
        return 0;
    // param2 carries the share id a command is about; a grant of remote control for another id
    // must not change this viewer's state.
    const bool own = param2 == pXvAsce->shareID;
    constexpr uint8_t kGrant = 1, kRevoke = 2;
    if (command == kCmdRemoteControl && own && (param1 == kGrant || param1 == kRevoke)) {
        XTorvaSessionTrace("Remote control %s by the presenter", param1 == kGrant ? "granted" : "taken back");
        pXvAsce->rcState = param1 == kGrant ? RcHasControl : RcNoControl;
        pXvAsce->inputState = IStNoControl;
    } else if (command == kCmdAnnotation && (param1 == kGrant ? own || param2 == 0 : param1 == kRevoke && own)) {
        // A grant with param2 0 is accepted as well as one with the own id, while a revoke needs
        // the own id: (5, 1, 0) sets 1, but (5, 2, 0) changes nothing.
        pXvAsce->annoRcState = param1 == kGrant ? 1 : 0;
    } else if (!(command >= 133 && command <= 136) && !(command == 6 && own)) {
        // Commands that match no case end here, and the session does not hear of them. 133 to 136
        // pass with any param2, 6 only with the own id.
        return 0;
    }
    if (pXvAsce->param)
        pXvAsce->param->OnPresenterControlCommand(command, param1, param2);
    return 0;
}

uint32_t XShadowRequestCachePdu(LPTsAsce pAsce, uint32_t cachePduId, uint16_t cacheIndex)
{
    tagXvAsce* pXvAsce = XvFromEngine(pAsce);
    if (pXvAsce && pXvAsce->param)
        pXvAsce->param->OnRequestCachePdu(cachePduId, cacheIndex);
    return 0;
}

}  // namespace appshare
