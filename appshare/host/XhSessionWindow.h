// What the presenting session asks of its host window (the presenter's
// window with its menus, the application list, the prompts of remote
// control and annotation). The presenter's window of the UI library
// (CXhSessionWindow) is one; the session makes it through a factory and
// works without one (no parent widget, or a factory that makes none).
#pragma once

#include "appshare/common/XAsRCWindow.h"
#include "docshare/gdi/x11/XTimerBase.h"

#include <X11/Xlib.h>

#include <cstdint>

namespace appshare {

class CXHostSession;
struct tagXhAppListStruct;
typedef CXhArray<tagXhAppListStruct, 16> CXhAppList;

// Where the annotation bar stands.
struct tagXhAnnoShellSizeStruct {
    int x, y, width, height;
};
typedef tagXhAnnoShellSizeStruct XhAnnoShellSize;

// Ids of users waiting for an annotation answer, in the order they asked.
typedef CXhArray<unsigned long, 32> CXhAnnoRequestUserList;

class IXhSessionWindow {
public:
    virtual ~IXhSessionWindow() = default;

    virtual int Create(void* wiParent) = 0;
    virtual int Show() = 0;
    virtual void SetQkHostMode(int status) = 0;
    virtual void SetRequestAttendeeId(uint32_t id) = 0;
    virtual uint32_t GetRequestAttendeeId() const = 0;
    virtual void EnableRemoteControl(int status) = 0;
    virtual void EnableAnnotationControl(int status) = 0;
    // The users waiting for an annotation answer; the session empties the
    // list once it has answered them all.
    virtual const CXhAnnoRequestUserList& GetAnnoRequests() const = 0;
    virtual void ClearAnnoRequests() = 0;
    // Moves the id to the end of the waiting list.
    virtual void AddCurrentRequestAnnoAttendeeId(uint32_t id) = 0;
    virtual XhAnnoShellSize* GetAnnoShellSize() = 0;
    virtual int GetCurrentColorIndex() const = 0;
    virtual Window GetFrameWindow() const = 0;
    // Ticks the prompts' time-outs.
    virtual void OnIdle() = 0;
    virtual int PromptMessage(const char* text, int ms) = 0;
    virtual int ErrorMsgBox(const char* text) = 0;
    // 0 iconify, 1 show, 3 unmap, 4 map and iconify.
    virtual void PositionWindow(int x, int y, int code) = 0;
    virtual void ManageSessionWindow(int flag) = 0;
    virtual void DisableShareMenu() = 0;
    virtual void EnableShareMenu() = 0;
    virtual void SetSwitchToMenuSensitive(int toSS, int toExt) = 0;
    virtual int UpdateApplicationList(CXhAppList* list) = 0;
    virtual void OnApplicationShared(Window frame) = 0;
    virtual void OnApplicationUnshared(Window frame) = 0;
    // 1 when the pointer is over a shared window.
    virtual int LocateAtSharedWindow() = 0;
    virtual int HandleMenuUsers() = 0;
    virtual int HandleMenuAnnoUsers() = 0;
    virtual void SetAnnoAllCtrlMenu() = 0;
    virtual void DisableAnnoRemoteCtrl(uint32_t id) = 0;
    virtual void CreateAnnoMenu(int flag) = 0;
    virtual void DestroyAnnoMenu() = 0;
    virtual int CreateAnnoTimer(int ms) = 0;
    virtual void ChangeViewWindowTitle(const char* title) = 0;
    virtual void EnableFileTransfer(int flag) = 0;
    virtual void UpdateAppQuitMenu() = 0;
    virtual void OnAnnoPopupMenu() = 0;
    virtual void CheckPopupWindow() = 0;
    virtual int HandleResponseAttendeeRemoteControlWindow(uint32_t id, const char* name) = 0;
    virtual RemoteControl GetCurrentAttendeeRemoteControlStatus() const = 0;
    virtual RemoteControl GetCurrentAnnoAttendeeRemoteControlStatus() const = 0;
    virtual void SetAttendeeRemoteControlStatus(RemoteControl state) = 0;
    virtual void SetAnnoAttendeeRemoteControlStatus(RemoteControl state) = 0;
    // The accept button of the control prompt.
    virtual int HandleRightRemoteControlCallbackButton() = 0;
    virtual int HandleResponseAttendeeAnnoControlWindow(uint32_t id, const char* name) = 0;
    virtual int HandleAllowAnnoControlUser(uint32_t id) = 0;
    virtual void HandleHideDoCtrlMsg() = 0;
};

// Makes the window of a session (null: none). The default makes the
// presenter's window when the session has a parent widget.
typedef IXhSessionWindow* (*PFN_XH_CREATE_SESSION_WINDOW)(CXHostSession* pSession);
void XhSetSessionWindowFactory(PFN_XH_CREATE_SESSION_WINDOW pfnCreate);
PFN_XH_CREATE_SESSION_WINDOW XhGetSessionWindowFactory();

}  // namespace appshare
