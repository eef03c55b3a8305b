// What the attachment client and the module's roster actions ask of a
// presenting session beyond the session base: the start of sharing when the
// presenter's own join arrives, the switch to screen sampling when an
// attendee cannot take the extension's orders, and the flush of the send
// buffers; and what the conference manager's events set on it: automatic
// grants of remote control, file transfer, the quick host mode, the window
// to share with the web-browse window, the node allowed remote control.
// The host's presenting session (appshare/host/XhHostSession.h) has this
// face; a viewing session has not (dynamic_cast gives null).
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

namespace appshare {

class IXAsPresentingSession {
public:
    virtual void StartSharingSession() = 0;
    virtual void OnSwitchToSS() = 0;
    virtual void FlushTShareBuffers() = 0;
    virtual void EnableAutoRemoteControl(int b) = 0;
    virtual void SetEnableFileTransfer(int flag) = 0;
    virtual void SetQkHostMode(int status) = 0;
    // The desktop's top-level windows listed again (1 when the list
    // changed); the application of a frame window shared (0, or -1 when the
    // window is not listed); the browser window of a co-browsing session.
    virtual int UpdateApplicationList() = 0;
    virtual int ShareConnection(Window frame) = 0;
    virtual void SetWebBrowseWindow(Window window) = 0;
    // The node allowed remote control, and the user id of that node's
    // attendee (0 while none has joined); control given to a user (0 takes
    // it back from whoever holds it).
    virtual void SetAllowShareUser(uint32_t node) = 0;
    virtual uint32_t GetUserIdByNodeId() = 0;
    virtual void ShareControlWithUser(uint32_t userId) = 0;
    // The conference manager's choice of method (the session keeps its own).
    virtual void SetShareMethod(int method) = 0;

protected:
    ~IXAsPresentingSession() = default;
};

}  // namespace appshare
