// What the conference manager's events reach of a viewing session beyond
// the session base (XAsEventHandler finds these faces on the session the
// event names), and of a recorded one: its packages, clear-screen and
// replay requests.
#pragma once

#include <cstdint>

namespace appshare {

class IXAsViewerEvents {
public:
    // The presenter's name, copied (null keeps the one there is).
    virtual void SetPresentName(const char* lpName) = 0;
    virtual void EnableAutoRequestInputControl(int n) = 0;
    virtual void SetEnableFileTransfer(int bEnable) = 0;
    virtual void SetViewScreenMode(int status) = 0;
    virtual void OnShowFullScreen(int status) = 0;
    // Tell the conference manager the window or full-screen view is shown.
    virtual void OnShowWindowViewCommit() = 0;
    virtual void OnShowFullScreenViewCommit() = 0;
    virtual void SetAutoRequestRemoteControl(int b) = 0;
    // Asks the presenter for remote control now, or after nMillisecond;
    // gives control back.
    virtual int RequestRemoteControl() = 0;
    virtual int RequestRemoteControl(int nMillisecond) = 0;
    virtual int StopRemoteControl() = 0;
    // The window's application and program menus are kept.
    virtual int RemoveAppListMenu() = 0;
    virtual int RemoveProgListMenu() = 0;
    virtual void SetQkHostMode(int b) = 0;
    virtual void SetQkCustomerMode(int b) = 0;
    // A user of the meeting list joined or left.
    virtual void CreateUser(uint32_t dwNodeId, uint32_t dwUserId, const char* lpName) = 0;
    virtual void DeleteUser(uint32_t dwNodeId, uint32_t dwUserId, const char* lpName) = 0;
    virtual void AllowAnnotationCSRMenu(int status) = 0;

protected:
    ~IXAsViewerEvents() = default;
};

class IXAsOfflineViewEvents {
public:
    virtual int HandleAsPduPackage(unsigned char* lpData, long lSize) = 0;
    virtual int HandleAsClearCacheRequest() = 0;
    virtual void HandleAsReplay() = 0;

protected:
    ~IXAsOfflineViewEvents() = default;
};

}  // namespace appshare
