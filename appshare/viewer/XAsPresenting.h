// What the attachment client and the module's roster actions ask of a
// presenting session beyond the session base: the start of sharing when the
// presenter's own join arrives, the switch to screen sampling when an
// attendee cannot take the extension's orders, and the flush of the send
// buffers; and what the conference manager's events set on it: automatic
// grants of remote control, file transfer, the quick host mode. The host's presenting session (appshare/host/XhHostSession.h)
// has this face; a viewing session has not (dynamic_cast gives null).
#pragma once

namespace appshare {

class IXAsPresentingSession {
public:
    virtual void StartSharingSession() = 0;
    virtual void OnSwitchToSS() = 0;
    virtual void FlushTShareBuffers() = 0;
    virtual void EnableAutoRemoteControl(int b) = 0;
    virtual void SetEnableFileTransfer(int flag) = 0;
    virtual void SetQkHostMode(int status) = 0;

protected:
    ~IXAsPresentingSession() = default;
};

}  // namespace appshare
