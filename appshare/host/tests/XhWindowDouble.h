// A host window that records what the presenting session asks of it, with
// the states of its prompts that tests set.
#pragma once

#include "appshare/host/XhHostSession.h"
#include "appshare/host/XhSessionWindow.h"

#include <string>
#include <vector>

namespace appshare {
namespace test {

class WindowDouble : public IXhSessionWindow {
public:
    explicit WindowDouble(CXHostSession* session) : m_session(session) { s_last = this; }
    ~WindowDouble() override
    {
        if (s_last == this)
            s_last = nullptr;
    }
    static IXhSessionWindow* Make(CXHostSession* session) { return new WindowDouble(session); }
    // The window the factory made last, while it lives.
    static inline WindowDouble* s_last = nullptr;

    int Create(void*) override { return Log("create"), 0; }
    int Show() override { return Log("show"), 0; }
    void SetQkHostMode(int s) override { Log("qk host " + std::to_string(s)); }
    void SetRequestAttendeeId(unsigned long id) override { requestId = id; }
    unsigned long GetRequestAttendeeId() override { return requestId; }
    void EnableRemoteControl(int s) override { Log("remote control " + std::to_string(s)); }
    void EnableAnnotationControl(int s) override { Log("annotation control " + std::to_string(s)); }
    CXhUserIdList& GetRequestAnnoUserList() override { return waiting; }
    void AddCurrentRequestAnnoAttendeeId(unsigned long id) override
    {
        waiting.Remove(id);
        waiting.Add(id);
    }
    tagXhAnnoShellSizeStruct* GetAnnoShellSize() override { return &shell; }
    int GetCurrentColorIndex() override { return colorIndex; }
    Window GetFrameWindow() override { return frame; }
    void OnIdle() override { ++idles; }
    int PromptMessage(const char* text, int ms) override { return Log("prompt " + std::string(text) + " " + std::to_string(ms)), 0; }
    int ErrorMsgBox(const char* text) override { return Log("error " + std::string(text)), 0; }
    void PositionWindow(int, int, int code) override { Log("position " + std::to_string(code)); }
    void ManageSessionWindow(int flag) override { Log("manage " + std::to_string(flag)); }
    void DisableShareMenu() override { Log("share menu off"); }
    void EnableShareMenu() override { Log("share menu on"); }
    void SetSwitchToMenuSensitive(int a, int b) override { Log("switch menu " + std::to_string(a) + " " + std::to_string(b)); }
    int UpdateApplicationList(CXhAppList* list) override
    {
        Log("list " + std::to_string(list ? list->GetCount() : -1));
        return 0;
    }
    void OnApplicationShared(Window w) override { Log("shown shared " + std::to_string(w)); }
    void OnApplicationUnshared(Window w) override { Log("shown unshared " + std::to_string(w)); }
    bool LocateAtSharedWindow() override { return overShared; }
    void HandleMenuUsers() override { Log("users menu"); }
    void HandleMenuAnnoUsers() override { Log("anno users menu"); }
    void SetAnnoAllCtrlMenu() override { Log("all attendees"); }
    void DisableAnnoRemoteCtrl(unsigned long id) override { Log("disable anno " + std::to_string(id)); }
    void CreateAnnoMenu(int flag) override { Log("anno menu " + std::to_string(flag)); }
    void DestroyAnnoMenu() override { Log("anno menu gone"); }
    void CreateAnnoTimer(int ms) override { Log("anno timer " + std::to_string(ms)); }
    void ChangeViewWindowTitle(const char* t) override { Log("title " + std::string(t)); }
    void EnableFileTransfer(int f) override { Log("file transfer " + std::to_string(f)); }
    void UpdateAppQuitMenu() override { Log("quit menu"); }
    void OnAnnoPopupMenu() override { Log("anno popup"); }
    void CheckPopupWindow() override { Log("check popup"); }
    int HandleResponseAttendeeRemoteControlWindow(unsigned long id, const char* name) override
    {
        requestId = id;
        control = REQUEST;
        return Log("control prompt " + std::to_string(id) + " " + name), 1;
    }
    RemoteControl GetCurrentAttendeeRemoteControlStatus() override { return control; }
    RemoteControl GetCurrentAnnoAttendeeRemoteControlStatus() override { return anno; }
    void SetAttendeeRemoteControlStatus(RemoteControl s) override { control = s; }
    void SetAnnoAttendeeRemoteControlStatus(RemoteControl s) override { anno = s; }
    // The accept button as the window's prompt runs it.
    void HandleRightRemoteControlCallbackButton() override
    {
        Log("accept");
        if (control == REQUEST) {
            m_session->ApproveControlWithUser(requestId);
            m_session->ShareControlWithUser(requestId);
        } else if (control == TAKEOVER) {
            m_session->ApproveControlWithUser(requestId);
        } else {
            m_session->ShareControlWithUser(requestId);
        }
        m_session->StartControlMsgDisppear();
        control = NOACTION;
    }
    void HandleResponseAttendeeAnnoControlWindow(unsigned long id, const char* name) override
    {
        Log("anno prompt " + std::to_string(id) + " " + name);
    }
    void HandleAllowAnnoControlUser(unsigned long id) override { Log("allow anno " + std::to_string(id)); }
    void HandleHideDoCtrlMsg() override { Log("hide control prompt"); }

    bool Has(const std::string& line) const
    {
        for (const std::string& l : log)
            if (l == line)
                return true;
        return false;
    }

    std::vector<std::string> log;
    unsigned long requestId = 0;
    CXhUserIdList waiting;
    tagXhAnnoShellSizeStruct shell;
    int colorIndex = 1;
    Window frame = 0;
    int idles = 0;
    bool overShared = true;
    RemoteControl control = NOACTION;
    RemoteControl anno = NOACTION;

private:
    void Log(const std::string& line) { log.push_back(line); }
    CXHostSession* m_session;
};

}  // namespace test
}  // namespace appshare
