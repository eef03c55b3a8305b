// Remote control of the pointer: an attendee holding control moves the
// presenter's pointer and presses its buttons, through XTest or, without it,
// through the sharing extension's input requests.
#include "appshare/host/XhAsce.h"

#include "appshare/common/AsTrace.h"
#include "appshare/common/XKeyMap.h"

#include <X11/extensions/XTest.h>

#include <algorithm>

namespace appshare {

namespace {

constexpr uint8_t kFlagDown = 0x10;
constexpr uint8_t kFlagDoubleClick = 0x20;

}  // namespace

uint32_t XhTsRemoteCtrlMouseEvent(LPTsAsce pAsce, uint32_t shareID, uint32_t eventTime, uint8_t flags, int16_t x,
                                  int16_t y)
{
    std::shared_ptr<CXhAsce> engine = XhEngineOf(pAsce);
    return engine ? uint32_t(engine->TsRemoteCtrlMouseEvent(shareID, eventTime, flags, x, y)) : 0;
}

void CXhAsce::InjectButton(unsigned button, bool press, int x, int y, uint16_t request)
{
    if (m_bXTestLoaded && m_dpy)
        XTestFakeButtonEvent(m_dpy, button, press ? True : False, CurrentTime);
    else if (m_bXRelayLoaded)
        WriteXRelayPdu(request, {uint32_t(x), uint32_t(y), 0, button});
}

int CXhAsce::TsRemoteCtrlMouseEvent(uint32_t senderId, uint32_t, uint8_t flags, int16_t pointX, int16_t pointY)
{
    // Only the attendee holding control moves the presenter's pointer.
    if (m_bSharingPaused || m_rCtrlUserID == 0 || senderId != m_rCtrlUserID) {
        XTorvaSessionTrace("Pointer event of %x refused (control is with %x)", senderId, m_rCtrlUserID);
        return 0;
    }
    if (InputWayDown())
        return 0;
    int x = pointX, y = pointY;
    if (x != m_nRemotePointerX || y != m_nRemotePointerY) {
        x = std::clamp(x, 0, std::max(0, m_nDesktopWidth - 1));
        y = std::clamp(y, 0, std::max(0, m_nDesktopHeight - 1));
        if (m_dpy) {
            XWarpPointer(m_dpy, None, RootWindow(m_dpy, DefaultScreen(m_dpy)), 0, 0, 0, 0, x, y);
            XSync(m_dpy, False);
        } else if (m_bXRelayLoaded) {
            WriteXRelayPdu(kXrPointerMotion, {uint32_t(x), uint32_t(y), 0, 0});
        }
        m_nRemotePointerX = pointX;
        m_nRemotePointerY = pointY;
        m_pHost->SetRemotePointerPos(x, y);
    }
    const unsigned button = XGetMouseButtonMaskByTsFlag(flags);
    if (button == 0)
        return 0;
    if (flags & kFlagDown) {
        if (m_nNumofButtonPressed > 0)
            return 0;
        ++m_nNumofButtonPressed;
        if (!m_pHost->HandleRemoteMouseButtonPress())
            return 0;
        InjectButton(button, true, x, y, kXrButtonPress);
    } else if (flags & kFlagDoubleClick) {
        if (!m_pHost->HandleRemoteMouseButtonPress())
            return 0;
        ++m_nNumofButtonPressed;
        if (m_bXTestLoaded && m_dpy) {
            InjectButton(button, true, x, y, kXrButtonPress);
            InjectButton(button, false, x, y, kXrButtonRelease);
            m_bBoolDoubleClick = 1;
        } else if (m_bXRelayLoaded) {
            WriteXRelayPdu(kXrDoubleClick, {uint32_t(x), uint32_t(y), 0, button});
        }
    } else {
        if (m_nNumofButtonPressed > 0)
            --m_nNumofButtonPressed;
        if (m_bBoolDoubleClick)
            m_bBoolDoubleClick = 0;
        else
            InjectButton(button, false, x, y, kXrButtonRelease);
    }
    if (m_dpy)
        XFlush(m_dpy);
    return 0;
}

int CXhAsce::SendMouseUpEvent()
{
    if (InputWayDown())
        return -1;
    for (unsigned button : {1u, 2u, 3u})
        InjectButton(button, false, 100, 100, kXrButtonRelease);
    if (m_dpy) {
        XUngrabServer(m_dpy);
        XFlush(m_dpy);
    }
    return 1;
}

}  // namespace appshare
