// A host window that records what the presenting session asks of it, with
// the states of its prompts that tests set.
#pragma once

#include "appshare/host/XhHostSession.h"
#include "appshare/host/XhSessionWindow.h"

#include <string>
#include <vector>

namespace appshare {
namespace test {

// Stands in for the session window in tests: most calls the session makes are turned into a line
// of text in one log, in call order, while getters answer from public fields that tests set
// beforehand. A few calls change state instead of logging, such as the request id, the waiting
// list and the idle count. The control prompt and the accept button form the one real flow: the
// prompt stores the attendee and the state, and the button later reads both to choose which calls
// go back into the session.
class WindowDouble : public IXhSessionWindow {
public:
    explicit WindowDouble(CXHostSession* session) : m_session(session) { s_last = this; }
    ~WindowDouble() override
    {
        // A newer window may have taken over the pointer already, so an older one being destroyed
        // must leave it alone.
        if (s_last == this)
            s_last = nullptr;
    }
    // The object is handed over as a raw pointer and nothing in this class deletes it, so whoever
    // receives it owns it.
    static IXhSessionWindow* Make(CXHostSession* session) { return new WindowDouble(session); }
    // The window the factory made last, while it lives.
    static inline WindowDouble* s_last = nullptr;

    // Log returns void, so the comma operator supplies the result after the line is recorded.
    int Create(void*) override { return Log("create"), 0; }
    int Show() override { return Log("show"), 0; }
    void SetQkHostMode(int s) override { Log("qk host " + std::to_string(s)); }
    void SetRequestAttendeeId(uint32_t id) override { requestId = id; }
    uint32_t GetRequestAttendeeId() const override { return requestId; }
    void EnableRemoteControl(int s) override { Log("remote control " + std::to_string(s)); }
    void EnableAnnotationControl(int s) override { Log("annotation control " + std::to_string(s)); }
    const CXhAnnoRequestUserList& GetAnnoRequests() const override { return waiting; }
    void ClearAnnoRequests() override { waiting.RemoveAll(); }
    void AddCurrentRequestAnnoAttendeeId(uint32_t id) override
    {
        // Taking the id out first keeps a repeated request from being entered twice.
        waiting.Remove(id);
        waiting.Add(id);
    }
    XhAnnoShellSize* GetAnnoShellSize() override { return &shell; }
    int GetCurrentColorIndex() const override { return colorIndex; }
    Window GetFrameWindow() const override { return frame; }
    // Counted rather than logged, so idle calls don't crowd the log.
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
        // A null list is logged as "list -1", which tells it apart from an empty one, "list 0".
        Log("list " + std::to_string(list ? list->GetCount() : -1));
        return 0;
    }
    void OnApplicationShared(Window w) override { Log("shown shared " + std::to_string(w)); }
    void OnApplicationUnshared(Window w) override { Log("shown unshared " + std::to_string(w)); }
    int LocateAtSharedWindow() override { return overShared ? 1 : 0; }
    int HandleMenuUsers() override { return Log("users menu"), 0; }
    int HandleMenuAnnoUsers() override { return Log("anno users menu"), 0; }
    void SetAnnoAllCtrlMenu() override { Log("all attendees"); }
    void DisableAnnoRemoteCtrl(uint32_t id) override { Log("disable anno " + std::to_string(id)); }
    void CreateAnnoMenu(int flag) override { Log("anno menu " + std::to_string(flag)); }
    void DestroyAnnoMenu() override { Log("anno menu gone"); }
    int CreateAnnoTimer(int ms) override { return Log("anno timer " + std::to_string(ms)), 0; }
    void ChangeViewWindowTitle(const char* t) override { Log("title " + std::string(t)); }
    void EnableFileTransfer(int f) override { Log("file transfer " + std::to_string(f)); }
    void UpdateAppQuitMenu() override { Log("quit menu"); }
    void OnAnnoPopupMenu() override { Log("anno popup"); }
    void CheckPopupWindow() override { Log("check popup"); }
    int HandleResponseAttendeeRemoteControlWindow(uint32_t id, const char* name) override
    {
        // Both fields must be set here for a later accept to approve and share with this attendee;
        // id 7 named "Ann" logs "control prompt 7 Ann".
        requestId = id;
        control = REQUEST;
        return Log("control prompt " + std::to_string(id) + " " + name), 1;
    }
    RemoteControl GetCurrentAttendeeRemoteControlStatus() const override { return control; }
    RemoteControl GetCurrentAnnoAttendeeRemoteControlStatus() const override { return anno; }
    void SetAttendeeRemoteControlStatus(RemoteControl s) override { control = s; }
    void SetAnnoAttendeeRemoteControlStatus(RemoteControl s) override { anno = s; }
    // The accept button as the window's prompt runs it.
    int HandleRightRemoteControlCallbackButton() override
    {
        Log("accept");
        // A request is approved and then shared, a takeover is only approved, and any other state,
        // NOACTION included, only shares.
        if (control == REQUEST) {
            m_session->ApproveControlWithUser(requestId);
            m_session->ShareControlWithUser(requestId);
        } else if (control == TAKEOVER) {
            m_session->ApproveControlWithUser(requestId);
        } else {
            m_session->ShareControlWithUser(requestId);
        }
        m_session->StartControlMsgDisppear();
        // Reset after the session calls, so a state set during them is overwritten, and a second
        // accept without a new prompt takes the sharing branch.
        control = NOACTION;
        return 1;
    }
    int HandleResponseAttendeeAnnoControlWindow(uint32_t id, const char* name) override
    {
        // Unlike the control prompt, this leaves requestId and the anno state as they were.
        return Log("anno prompt " + std::to_string(id) + " " + name), 1;
    }
    int HandleAllowAnnoControlUser(uint32_t id) override { return Log("allow anno " + std::to_string(id)), 1; }
    void HandleHideDoCtrlMsg() override { Log("hide control prompt"); }

    // Matches whole lines only: "anno timer" does not find "anno timer 50". Order and repeats have
    // to be checked on the log itself.
    bool Has(const std::string& line) const
    {
        for (const std::string& l : log)
            if (l == line)
                return true;
        return false;
    }

    std::vector<std::string> log;
    uint32_t requestId = 0;
    CXhAnnoRequestUserList waiting;
    // GetAnnoShellSize hands out this field's address, so writes through that pointer show up
    // here.
    XhAnnoShellSize shell{};
    int colorIndex = 1;
    Window frame = 0;
    int idles = 0;
    bool overShared = true;
    RemoteControl control = NOACTION;
    RemoteControl anno = NOACTION;

private:
    void Log(const std::string& line) { log.push_back(line); }
    // Not owned; it is dereferenced only by the accept button, and must still be alive then.
    CXHostSession* m_session;
};

}  // namespace test
}  // namespace appshare
