// The module C interface with a recording session: event dispatch by the
// session's handle, parameters that stand for bytes, and the session calls.
// GoogleTest ahead of the X headers, whose None macro it would meet.
#include <gtest/gtest.h>

#include "appshare/viewer/XmAsApi.h"
#include "appshare/viewer/tests/SessionDouble.h"

#include "platform/trvbase/TRVHandleTable.h"

#include <memory>
#include <string>
#include <vector>

namespace appshare {
namespace {

// A session that records the event handler's calls.
class EventSession : public test::RecordingSession {
public:
    EventSession() : RecordingSession(XmASOfflineViewSession) {}
    void PositionSessionWindow(int, int, int n) override { log.push_back("position " + std::to_string(n)); }
    void EnableRemoteControl(int n) override { log.push_back("remote " + std::to_string(n)); }
    void EnableAnnotationControl(int n) override { log.push_back("annotation " + std::to_string(n)); }
    void SetSupportAnnotation(int n) override { log.push_back("support " + std::to_string(n)); }
    void SetViewPresentAnnotation(int n) override { log.push_back("present " + std::to_string(n)); }
    void ChangeViewWindowTitle(char* t) override { log.push_back(std::string("title ") + t); }
    void SetAESKey(unsigned char* k) override { log.push_back("key " + std::to_string(k[31])); }
    void SetAESIVKey(unsigned char* k) override { log.push_back("iv " + std::to_string(k[15])); }
    void SetAESFlag(int n) override { log.push_back("flag " + std::to_string(n)); }
    void SetCoSessionType(int n) override { log.push_back("cotype " + std::to_string(n)); }
    void SetCoBrowserWindowTitle(char* t) override { log.push_back(std::string("cotitle ") + t); }
    int GetShareMethod() override { return 7; }
};

uint32_t Bytes(const std::string& s, bool terminated = true)
{
    auto v = std::make_shared<std::vector<uint8_t>>(s.begin(), s.end());
    if (terminated)
        v->push_back(0);
    return TRVHandleRegister(kXmParamBytesKind, v);
}

TEST(XmAsApiEvents, DispatchByType)
{
    EventSession session;
    const uint32_t title = Bytes("Shared screen");
    const uint32_t unterminated = Bytes("no end", false);
    const uint32_t key = Bytes(std::string(31, 'k') + "\x05", false);
    const uint32_t shortKey = Bytes(std::string(16, 'k'), false);
    const uint32_t iv = Bytes(std::string(15, 'v') + "\x09", false);
    struct Case {
        const char* name;
        int32_t type;
        int32_t param;
        std::vector<std::string> log;
    } const kCases[] = {
        {"restore window", 3, 1, {"position 1"}},
        {"remote control", 262, 1, {"remote 1"}},
        {"support annotation, then annotation control", 1033, 5, {"support 1", "annotation 5"}},
        {"annotation control", 317, 0, {"annotation 0"}},
        {"start annotation", 318, 0, {"present 1"}},
        {"stop annotation", 319, 0, {"present 0"}},
        {"window title", 313, int32_t(title), {"title Shared screen"}},
        {"title without its end", 313, int32_t(unterminated), {}},
        {"title of a dead handle", 313, 0x7FFFFFF0, {}},
        {"session key", 769, int32_t(key), {"key 5"}},
        {"session key of 16 bytes", 769, int32_t(shortKey), {}},
        {"iv", 771, int32_t(iv), {"iv 9"}},
        {"end-to-end flag", 770, 1, {"flag 1"}},
        {"co-browser session", 2053, 0, {"cotype 15"}},
        {"co-browser title: presenter only", 2051, int32_t(title), {}},
        {"nothing for 1029", 1029, 0, {}},
        {"unknown type", 9999, 0, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        session.log.clear();
        XmEvent e = {XmConfMgr, 0, XmAppSharing, session.GetHandle(), c.type, c.param};
        EXPECT_EQ(0, XAsEventHandler(&e));
        EXPECT_EQ(c.log, session.log);
    }
    for (uint32_t h : {title, unterminated, key, shortKey, iv})
        TRVHandleRelease(h);

    EXPECT_EQ(1, XAsEventHandler(nullptr));
    XmEvent dead = {XmConfMgr, 0, XmAppSharing, session.GetHandle() + 1000, 3, 0};
    EXPECT_EQ(2, XAsEventHandler(&dead));
    // The tick needs no session.
    XmEvent tick = {XmConfMgr, 0, XmAppSharing, 0, 286, 0};
    EXPECT_EQ(0, XAsEventHandler(&tick));
}

TEST(XmAsApiEvents, SessionCalls)
{
    auto* session = new EventSession;
    EXPECT_EQ(0, XAsEnrollSession(session, const_cast<char*>("cb"), const_cast<char*>("node"), 3, 1, 1));
    EXPECT_EQ("enroll cb node 3", session->log.back());
    EXPECT_EQ(1, XAsEnrollSession(nullptr, nullptr, nullptr, 0, 0, 0));
    EXPECT_EQ(-1, XAsGetShareMethod(session)) << "a viewer";
    EXPECT_EQ(-1, XAsGetShareMethod(nullptr));
    EXPECT_EQ(-1, XAsSetShareMethod(session, 2));
    EXPECT_EQ(1, XAsSetShareMethod(nullptr, 2));
    EXPECT_EQ(nullptr, XAsCreateInstance(nullptr, nullptr, 0, 88, 1));
    const uint32_t handle = session->GetHandle();
    EXPECT_EQ(0, XAsDestroyInstance(session));
    EXPECT_EQ(nullptr, XAsSessionFromHandle(handle));
    EXPECT_EQ(1, XAsDestroyInstance(nullptr));
    XmEventHandler handler = [](XmEvent*) -> XmResult { return 1; };
    EXPECT_EQ(0, XAsSetConfMgrEventHandler(handler));
    EXPECT_EQ(handler, CXAsSession::s_pEventDispatcher);
    CXAsSession::s_pEventDispatcher = nullptr;
}

}  // namespace
}  // namespace appshare
