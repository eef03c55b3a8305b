// What the presenting session asks of its host window (the presenter's
// window with its menus, the application list, the prompts of remote
// control and annotation). The window itself is the UI library's; the
// session reaches it through this face, made by the factory the UI installs,
// and works without one (no parent widget, or no factory).
#pragma once

#include "docshare/gdi/x11/XTimerBase.h"

#include <X11/Xlib.h>

#include <cstdint>

namespace appshare {

class CXHostSession;
struct tagXhAppListStruct;
typedef CXhArray<tagXhAppListStruct, 16> CXhAppList;

// States of the window's control prompts.
enum RemoteControl : int {
    NOACTION = 0,
    REQUEST = 1,
    TAKEOVER = 2,
};

struct tagXhAnnoShellSizeStruct {
    int x = 0, y = 0, width = 0, height = 0;
};

// Ids of users waiting for an annotation answer, in the order they asked.
class CXhUserIdList : public CXhArray<unsigned long, 32> {};

class IXhSessionWindow {
public:
    virtual ~IXhSessionWindow() = default;

    virtual int Create(void* wiParent) = 0;
    virtual int Show() = 0;
    virtual void SetQkHostMode(int status) = 0;
    virtual void SetRequestAttendeeId(unsigned long id) = 0;
    virtual unsigned long GetRequestAttendeeId() = 0;
    virtual void EnableRemoteControl(int status) = 0;
    virtual void EnableAnnotationControl(int status) = 0;
    virtual CXhUserIdList& GetRequestAnnoUserList() = 0;
    // Moves the id to the end of the waiting list.
    virtual void AddCurrentRequestAnnoAttendeeId(unsigned long id) = 0;
    virtual tagXhAnnoShellSizeStruct* GetAnnoShellSize() = 0;
    virtual int GetCurrentColorIndex() = 0;
    virtual Window GetFrameWindow() = 0;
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
    virtual bool LocateAtSharedWindow() = 0;
    virtual void HandleMenuUsers() = 0;
    virtual void HandleMenuAnnoUsers() = 0;
    virtual void SetAnnoAllCtrlMenu() = 0;
    virtual void DisableAnnoRemoteCtrl(unsigned long id) = 0;
    virtual void CreateAnnoMenu(int flag) = 0;
    virtual void DestroyAnnoMenu() = 0;
    virtual void CreateAnnoTimer(int ms) = 0;
    virtual void ChangeViewWindowTitle(const char* title) = 0;
    virtual void EnableFileTransfer(int flag) = 0;
    virtual void UpdateAppQuitMenu() = 0;
    virtual void OnAnnoPopupMenu() = 0;
    virtual void CheckPopupWindow() = 0;
    virtual int HandleResponseAttendeeRemoteControlWindow(unsigned long id, const char* name) = 0;
    virtual RemoteControl GetCurrentAttendeeRemoteControlStatus() = 0;
    virtual RemoteControl GetCurrentAnnoAttendeeRemoteControlStatus() = 0;
    virtual void SetAttendeeRemoteControlStatus(RemoteControl state) = 0;
    virtual void SetAnnoAttendeeRemoteControlStatus(RemoteControl state) = 0;
    // The accept button of the control prompt.
    virtual void HandleRightRemoteControlCallbackButton() = 0;
    virtual void HandleResponseAttendeeAnnoControlWindow(unsigned long id, const char* name) = 0;
    virtual void HandleAllowAnnoControlUser(unsigned long id) = 0;
    virtual void HandleHideDoCtrlMsg() = 0;
};

// Makes the window of a session (null: none).
typedef IXhSessionWindow* (*PFN_XH_CREATE_SESSION_WINDOW)(CXHostSession* pSession);
void XhSetSessionWindowFactory(PFN_XH_CREATE_SESSION_WINDOW pfnCreate);
PFN_XH_CREATE_SESSION_WINDOW XhGetSessionWindowFactory();

}  // namespace appshare
