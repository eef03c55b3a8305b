// Remote control of the keyboard: the attendee holding control types on the
// presenter's display through XTest or, without it, through the sharing
// extension's key requests. Shift, Control and the locks stay down until
// the attendee releases them, or until control or the desktop share ends.
#include "appshare/host/XhAsce.h"

#include "appshare/common/AsTrace.h"
#include "appshare/common/XKeyMap.h"

#include <X11/extensions/XTest.h>

#include <algorithm>

namespace appshare {

namespace {

// Keys that stay down through XTest between their press and their
// release: Control, Shift and the locks (Alt goes up with its press).
bool IsHeldKey(uint16_t vkey)
{
    return vkey == kVKeyControl || vkey == kVKeyShift || vkey == kVKeyCapsLock || vkey == kVKeyNumLock;
}

}  // namespace

uint32_t XhTsRemoteCtrlVKeyEvent(LPTsAsce pAsce, uint32_t shareID, uint32_t eventTime, uint8_t flags,
                                 uint16_t virtualKey, uint16_t)
{
    std::shared_ptr<CXhAsce> engine = XhEngineOf(pAsce);
    return engine ? uint32_t(engine->TsRemoteCtrlVKeyEvent(shareID, eventTime, flags, virtualKey)) : 0;
}

void CXhAsce::InjectKey(uint16_t vkey, bool press, bool releaseAtOnce)
{
    unsigned long state = 0, keycode = 0;
    if (press)
        XVKeyPressToKeycode(m_dpy, vkey, &state, &keycode);
    else
        XVKeyReleaseToKeycode(m_dpy, vkey, &state, &keycode);
    // A key without a symbol on this keyboard has nothing to press (code 0
    // is not a key; XTest refuses it with an error).
    if (keycode == 0)
        return;
    if (m_bXTestLoaded && m_dpy) {
        XTestFakeKeyEvent(m_dpy, unsigned(keycode), press ? True : False, CurrentTime);
        if (press && releaseAtOnce)
            XTestFakeKeyEvent(m_dpy, unsigned(keycode), False, CurrentTime);
        return;
    }
    if (!m_bXRelayLoaded)
        return;
    int rootX = 0, rootY = 0;
    if (m_dpy) {
        Window root, child;
        int winX, winY;
        unsigned mask;
        XQueryPointer(m_dpy, RootWindow(m_dpy, DefaultScreen(m_dpy)), &root, &child, &rootX, &rootY, &winX, &winY,
                      &mask);
    }
    WriteXRelayPdu(press ? kXrKeyPress : kXrKeyRelease,
                   {uint32_t(rootX), uint32_t(rootY), uint32_t(state), uint32_t(keycode)});
    if (press && releaseAtOnce)
        InjectKey(vkey, false);
}

int CXhAsce::TsRemoteCtrlVKeyEvent(uint32_t senderId, uint32_t, uint8_t flags, uint16_t virtualKey)
{
    // Only the attendee holding control types on the presenter's display.
    if (m_bSharingPaused || m_rCtrlUserID == 0 || senderId != m_rCtrlUserID) {
        XTorvaSessionTrace("Key event of %x refused (control is with %x)", senderId, m_rCtrlUserID);
        return 0;
    }
    const bool viaExtension = InputViaExtension();
    if (InputWayDown())
        return 0;
    if (!m_bXTestLoaded && !m_bXRelayLoaded)
        return 0;
    const uint8_t kind = flags & 0x0F;
    const uint16_t vkey = virtualKey & 0xFF;
    const bool held = IsHeldKey(vkey);
    auto at = std::find(m_heldRemoteKeys.begin(), m_heldRemoteKeys.end(), vkey);
    if (kind == 0 || kind == 2) {
        if (vkey == kVKeyAlt)
            m_bAltFlag = 1;
        if (vkey == kVKeyCapsLock)
            m_bCapsLockStatus = 1;
        if (vkey == kVKeyNumLock)
            m_bNumLockStatus = 1;
        // Through XTest other keys go up at once; the extension is told of
        // the release when it comes.
        InjectKey(vkey, true, !viaExtension && !held);
        if (held && at == m_heldRemoteKeys.end())
            m_heldRemoteKeys.push_back(vkey);
    } else {
        if (vkey == kVKeyAlt)
            m_bAltFlag = 0;
        // Through XTest other keys went up with their press.
        if (viaExtension || held)
            InjectKey(vkey, false);
        if (at != m_heldRemoteKeys.end())
            m_heldRemoteKeys.erase(at);
    }
    if (m_dpy)
        XFlush(m_dpy);
    return 0;
}

void CXhAsce::ReleaseRemoteKeys()
{
    if (m_heldRemoteKeys.empty())
        return;
    XTorvaSessionTrace("Releasing %zu keys held by remote control", m_heldRemoteKeys.size());
    if (!InputWayDown()) {
        for (auto it = m_heldRemoteKeys.rbegin(); it != m_heldRemoteKeys.rend(); ++it)
            InjectKey(*it, false);
    }
    m_heldRemoteKeys.clear();
    m_bAltFlag = 0;
    if (m_dpy)
        XFlush(m_dpy);
}

void CXhAsce::ReleaseModifierKeys()
{
    if (!m_bXTestLoaded || !m_dpy)
        return;
    for (uint16_t vkey : {kVKeyShift, kVKeyControl, kVKeyAlt}) {
        unsigned long state = 0, keycode = 0;
        XVKeyReleaseToKeycode(m_dpy, vkey, &state, &keycode);
        // Code 0 is no key: XTest answers it with an error the session's
        // handler does not forgive. A key that is not down is let be by
        // the server.
        if (keycode == 0)
            continue;
        XTestFakeKeyEvent(m_dpy, unsigned(keycode), False, CurrentTime);
        m_heldRemoteKeys.erase(std::remove(m_heldRemoteKeys.begin(), m_heldRemoteKeys.end(), vkey),
                               m_heldRemoteKeys.end());
    }
    XFlush(m_dpy);
}

}  // namespace appshare
