// A view session double for the window's tests: it records what the window
// asks of it, one line a call, and answers from fields the test sets.
#pragma once

#include "appshare/viewer/XAsSessionWindow.h"

#include <map>
#include <string>
#include <vector>

namespace appshare {
namespace test {

class ViewHooksLog : public IXAsViewHooks {
public:
    int HandleAsViewEvent(GdkEvent* e) override
    {
        events.push_back(e->type);
        return eventResult;
    }
    tagXvAsce* GetXAsce() override { return viewer; }
    void ResizeFitAsView() override { ++fitShown; }
    int GetRemoteControlStatus() override { return ownControl; }
    int RequestRemoteControl() override { return Log("request control"); }
    int StopRemoteControl() override { return Log("stop control"); }
    int RequestQkRemoteControl(uint32_t id) override { return Log("request control of " + std::to_string(id)); }
    int StopQkRemoteControl(uint32_t id) override { return Log("stop control of " + std::to_string(id)); }
    int GetQkRemoteControl() override { return qkControl; }
    void RemoveRequestRemoteControl() override { Log("remove tip"); }
    void ResetRemoteControl() override { Log("reset control"); }
    void TakeOverInputControl() override { Log("take over input"); }
    void StartTips() override { Log("start tips"); }
    void StopTips() override { Log("stop tips"); }
    int UpdateRemoteUserList() override { return Log("update users"); }
    int GetSharingUserCount() override { return int(users.size()); }
    int GetSharingUserControl(uint32_t id) override
    {
        const auto it = users.find(id);
        return it == users.end() ? -1 : it->second;
    }
    void SetSharingUserControl(uint32_t id, int b) override
    {
        users[id] = b;
        Log("user " + std::to_string(id) + " control " + std::to_string(b));
    }
    int ShareRemoteApplication(uint32_t id) override { return Log("share application " + std::to_string(id)); }
    int ShareRemoteProgram(uint32_t id) override { return Log("share program " + std::to_string(id)); }
    int GetAnnoState() override { return annotating; }
    int RequestAnnoRemoteControl() override { return Log("request annotation"); }
    int StopAnnoRemoteControl() override { return Log("stop annotation"); }
    void OnAnnoSetColor(unsigned long pixel) override { Log("colour pixel " + std::to_string(pixel)); }
    void OnAnnoSetColorIndex(int i) override { Log("colour index " + std::to_string(i)); }
    void GetColorIndexFromConf(int* index) override
    {
        Log("colour from conference");
        *index = confColorIndex;
    }
    int GetSupportAnnotation() override { return supportAnnotation; }
    void ChangeColorDepth(int depth) override { Log("colour depth " + std::to_string(depth)); }
    int ReturnToMeetingWin() override { return Log("return"); }
    int DestroySession() override { return Log("destroy session"); }

    int Log(const std::string& line)
    {
        log.push_back(line);
        return 0;
    }

    std::vector<GdkEventType> events;
    // What the session answers for a view event.
    int eventResult = 0;
    // The viewer state the fitted views scale, and how often the scaled
    // output was to be shown.
    tagXvAsce* viewer = nullptr;
    int fitShown = 0;
    std::vector<std::string> log;
    int ownControl = 0;
    int qkControl = 0;
    int annotating = 0;
    int supportAnnotation = 1;
    int confColorIndex = 3;
    // Sharing users by id and their control flags.
    std::map<uint32_t, int> users;
};

}  // namespace test
}  // namespace appshare
