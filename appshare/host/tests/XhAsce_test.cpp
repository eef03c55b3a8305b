// The presenter side's engine: the version check and drawing gate over
// packets written field by field, the packets written back to the
// extension as bytes, control announcements decoded by a receiving
// protocol engine, and the screen saver and extensions on a private Xvfb.
#include "appshare/host/tests/XhEngineSupport.h"
#include "testing/CmAllocationCounter.h"
#include "testing/MvxX11TestSupport.h"

#include <string>
#include <vector>

namespace appshare {
namespace {

using namespace test;

std::vector<uint8_t> Version(uint16_t major)
{
    return Pdu(kXrVersion).u16(major).u16(2).u32(0).get();
}

int Feed(CXhAsce& engine, const std::vector<uint8_t>& pdu)
{
    return engine.HandleXRelayPdu(pdu.data(), int(pdu.size()), 3);
}

TEST(XhAsceGate, VersionCheckAndDrawingGate)
{
    const std::vector<uint8_t> paint = Pdu(80).u32(0x400001).u32(0).u32(0).get();
    SessionLog session;
    CXhAsce engine(&session);
    ASSERT_EQ(0, engine.Initialize(nullptr, kShare, "presenter"));
    engine.SetSyncCache(1);

    // Nothing passes before the extension told its version.
    EXPECT_EQ(0, Feed(engine, paint));
    for (uint16_t major : {16, 18}) {
        SCOPED_TRACE(major);
        session.log.clear();
        EXPECT_EQ(0, Feed(engine, Version(major)));
        EXPECT_EQ(0, Feed(engine, paint));
        EXPECT_EQ(std::vector<std::string>{"incompatible"}, session.log);
    }
    // A version packet cut inside its major version reads 0: incompatible.
    session.log.clear();
    const std::vector<uint8_t> cut = {7, 0, 0, 0, 16, 0, 17};
    EXPECT_EQ(0, Feed(engine, cut));
    EXPECT_EQ(std::vector<std::string>{"incompatible"}, session.log);

    session.log.clear();
    Feed(engine, Version(17));
    EXPECT_EQ(std::vector<std::string>{"compatible"}, session.log);
    EXPECT_TRUE(engine.IsCompatibleXRelayVersion());

    struct Case {
        const char* name;
        int sync, refresh, sharing;
        bool passes;
    } const kGate[] = {
        {"open", 1, 0, 1, true},
        {"caches not synchronised", 0, 0, 1, false},
        {"refresh pending", 1, 1, 1, false},
        {"not sharing applications", 1, 0, 0, false},
    };
    const std::vector<uint8_t> unknown = Pdu(999).u32(1).get();
    for (const Case& c : kGate) {
        SCOPED_TRACE(c.name);
        engine.SetSyncCache(c.sync);
        engine.SetInScreenRefresh(c.refresh);
        session.sharing = c.sharing;
        EXPECT_EQ(c.passes ? int(paint.size()) : 0, Feed(engine, paint));
        EXPECT_EQ(c.passes ? int(unknown.size()) : 0, Feed(engine, unknown));
    }

    // The server version reaches the session whatever the gate says.
    session.log.clear();
    engine.SetSyncCache(0);
    EXPECT_EQ(0, Feed(engine, Pdu(kXrXServerVersion).u16(11).u16(0).u16(1).u16(2).u32(3).get()));
    EXPECT_EQ(std::vector<std::string>{"server 11"}, session.log);
    EXPECT_EQ(11, engine.GetXServerMajorVersion());

    // The end of the session: 0, even with the gate open.
    session.log.clear();
    engine.SetSyncCache(1);
    session.sharing = 1;
    EXPECT_EQ(0, Feed(engine, Pdu(kXrEndSession).get()));
    EXPECT_EQ(std::vector<std::string>{"destroy"}, session.log);

    // Shorter than a packet head: zero fields, type 0, which no handler
    // takes; its bytes are counted and it passes the open gate.
    const uint32_t received = engine.GetReceivedDataSize();
    EXPECT_EQ(5, engine.HandleXRelayPdu(paint.data(), 5, 3));
    EXPECT_EQ(received + 5, engine.GetReceivedDataSize());
    // No bytes at all: nothing counted.
    EXPECT_EQ(0, engine.HandleXRelayPdu(nullptr, 20, 3));
    EXPECT_EQ(0, engine.HandleXRelayPdu(paint.data(), -4, 3));
    EXPECT_EQ(received + 5, engine.GetReceivedDataSize());
}

TEST(XhAscePdus, PacketsToTheExtensionAreWrittenFieldByField)
{
    using Bytes = std::vector<uint8_t>;
    struct Case {
        const char* name;
        void (*write)(CXhAsce&);
        Bytes bytes;
    } const kCases[] = {
        {"share desktop", [](CXhAsce& e) { e.ShareDesktop(); },
         {18, 0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"unshare desktop", [](CXhAsce& e) { e.UnshareDesktop(); },
         {18, 0, 0, 0, 33, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // Clean-up unshares even an engine never started; its time-outs
        // outlive it.
        {"clean-up",
         [](CXhAsce& e) {
             e.Cleanup();
             e.RequestClearTShareCache(10);
             e.RequestRefreshScreen(10);
         },
         {18, 0, 0, 0, 33, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"share connection", [](CXhAsce& e) { e.ShareConnection(0x01020304, 0x400005, 0x400009); },
         {18, 0, 0, 0, 34, 0, 4, 3, 2, 1, 5, 0, 0x40, 0, 9, 0, 0x40, 0}},
        {"unshare connection", [](CXhAsce& e) { e.UnshareConnection(0x81); },
         {18, 0, 0, 0, 35, 0, 0x81, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"window manager client", [](CXhAsce& e) { e.UpdateWMClientID(0xA0B0C0D0); },
         {14, 0, 0, 0, 38, 0, 0xD0, 0xC0, 0xB0, 0xA0, 0, 0, 0, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SessionLog session;
        CXhAsce engine(&session);
        c.write(engine);
        EXPECT_EQ(c.bytes, Bytes(session.out.GetBuffer(), session.out.GetBuffer() + session.out.GetBufferSize()));
        // The link down: nothing is written, nothing breaks.
        SessionLog down;
        down.connected = false;
        CXhAsce quiet(&down);
        c.write(quiet);
        EXPECT_EQ(0, down.out.GetBufferSize());
    }
}

class XhAsceControl : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(0, m_engine.Initialize(nullptr, kShare, "presenter"));
        ASSERT_EQ(std::vector<std::string>{Command(11, 1, 0)}, Received(m_engine, m_viewer));
        m_engine.GetUserMgr().CreateUser(101, "Ann");
        m_engine.GetUserMgr().CreateUser(102, "Bob");
    }
    SessionLog m_session;
    CXhAsce m_engine{&m_session};
    appshare_test::Viewer m_viewer{kShare};
};

TEST_F(XhAsceControl, RemoteControlGoesToOneUserAtATime)
{
    m_engine.ShareControlWithUser(101);
    EXPECT_EQ(std::vector<std::string>{Command(1, 1, 101)}, Received(m_engine, m_viewer));
    EXPECT_EQ(101u, m_engine.GetControlUserID());

    // The holder again: taken back, then granted.
    m_engine.ShareControlWithUser(101);
    EXPECT_EQ((std::vector<std::string>{Command(1, 2, 101), Command(1, 1, 101)}), Received(m_engine, m_viewer));
    EXPECT_EQ(101u, m_engine.GetControlUserID());

    // An unknown user: the holder loses control, nobody gains it.
    m_engine.ShareControlWithUser(999);
    EXPECT_EQ(std::vector<std::string>{Command(1, 2, 101)}, Received(m_engine, m_viewer));
    EXPECT_EQ(0u, m_engine.GetControlUserID());
    EXPECT_EQ(0, m_engine.GetUserMgr().GetUser(101)->GetRemoteCtrl());

    m_engine.GetUserMgr().GetUser(102)->SetRemoteRequest(1);
    m_engine.ShareControlWithUser(102);
    EXPECT_EQ(0, m_engine.GetUserMgr().GetUser(102)->GetRemoteRequest());
    Received(m_engine, m_viewer);
    m_engine.UnshareControl();
    EXPECT_EQ(std::vector<std::string>{Command(1, 2, 102)}, Received(m_engine, m_viewer));
    EXPECT_EQ(0u, m_engine.GetControlUserID());
    // A user without control: nothing goes, unless the session is on call.
    m_engine.UnshareControlWithUser(102);
    EXPECT_TRUE(Received(m_engine, m_viewer).empty());
    m_session.onCall = 1;
    m_engine.UnshareControlWithUser(102);
    EXPECT_EQ(std::vector<std::string>{Command(1, 2, 102)}, Received(m_engine, m_viewer));
}

TEST_F(XhAsceControl, AnnotationViewsColourAndLeavingUsers)
{
    m_engine.ShareAnnoControlWithUser(102);
    m_engine.ShareAnnoControlWithUser(102);  // already granted: nothing more
    m_engine.UnshareAnnoControlWithUser(102);
    m_engine.UnshareAnnoControlWithUser(102);  // already taken back
    m_engine.ShareAnnoQkControlWithUser();
    m_engine.ControlAttendeeFullView(5);
    m_engine.ControlAttendeeFullView(0);
    m_engine.ChangeColorMode(16);
    EXPECT_EQ((std::vector<std::string>{Command(5, 1, 102), Command(5, 2, 102), Command(5, 1, 0), Command(2, 1, 0),
                                        Command(2, 2, 0), Command(7, 35, 16)}),
              Received(m_engine, m_viewer));

    // The controlling user leaves: the session forgets it, control goes back.
    m_engine.ShareControlWithUser(101);
    Received(m_engine, m_viewer);
    m_engine.GetDumbUserMgr().CreateUser(101, "");
    m_engine.UserLeft(101);
    EXPECT_EQ(std::vector<std::string>{Command(1, 2, 101)}, Received(m_engine, m_viewer));
    EXPECT_EQ((std::vector<std::string>{"shared user 0", "control status 0"}), m_session.log);
    EXPECT_EQ(nullptr, m_engine.GetUserMgr().GetUser(101));
    EXPECT_EQ(nullptr, m_engine.GetDumbUserMgr().GetUser(101));
    EXPECT_EQ(1, m_engine.GetUserMgr().GetUserNumber());
}

TEST_F(XhAsceControl, ApplicationNamesGoWithTheirLengthTakenTo8Bits)
{
    struct Case {
        size_t length;
        size_t sent;  // characters the attendees receive
    } const kCases[] = {{0, 0}, {5, 5}, {127, 127}, {128, 0}, {200, 72}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.length);
        std::string name(c.length, 'a');
        for (size_t i = 0; i < c.length; ++i)
            name[i] = char('a' + i % 26);
        m_engine.UpdateShareApplicationInfo(0x10042, name.c_str());
        std::vector<uint8_t> chars;
        chars.reserve(1);
        for (size_t i = 0; i < c.sent; ++i) {
            chars.push_back(uint8_t(name[i]));
            chars.push_back(0);
        }
        EXPECT_EQ(std::vector<std::string>{Call("hostapp", kShare, 0x42, Span{chars.data(), chars.size()})},
                  Received(m_engine, m_viewer));
    }
    // No name at all: an empty one.
    m_engine.UpdateShareApplicationInfo(0x10042, nullptr);
    EXPECT_EQ(std::vector<std::string>{Call("hostapp", kShare, 0x42, Span{"", 0})},
              Received(m_engine, m_viewer));
    // No list, no display for the colour table: nothing sent, nothing read.
    m_engine.UpdateLocalAppListToRemote(nullptr);
    m_engine.InitTShare256Colormap();
    EXPECT_EQ(std::vector<std::string>{}, Received(m_engine, m_viewer));
    EXPECT_EQ(0, m_engine.GetTShare256Colormap()[1].red);
    // No memory for the characters: nothing goes out, nothing is thrown.
    const CmFailingRun run = CmCallWithOneAllocationFailingAfter(0, [&] {
        m_engine.UpdateShareApplicationInfo(0x10042, "editor");
    });
    EXPECT_TRUE(run.bFailed);
    EXPECT_FALSE(run.bThrown);
    EXPECT_EQ(std::vector<std::string>{}, Received(m_engine, m_viewer));
}

TEST_F(XhAsceControl, ClearDesktopPaintsTealOverTheDesktop)
{
    m_engine.ClearDesktop();
    const std::vector<std::string> got = Received(m_engine, m_viewer);
    ASSERT_EQ(1u, got.size());
    ::TSBrush brush{};
    brush.color = ::TSColorRGB{0, 128, 128};
    const ::TSRect16 clip{0, 0, 1152, 900};
    EXPECT_EQ(Call("patblt", kShare, 0, 0, 0, 0, 1152, 900, 0xF0, ::TSColor{}, ::TSColor{}, &brush, 0, 0, 0,
                   appshare_test::ColorTable{0, nullptr}, Span{nullptr, 0}, appshare_test::RectList{1, &clip}, 0),
              got[0]);
}

TEST(XhAsceX, ScreenSaverOffForTheEngineAndExtensionsAsTheServerHasThem)
{
    mvxtest::XvfbServer xvfb;
    ASSERT_TRUE(xvfb.Start(24, 640, 480, 0));
    Display* dpy = XOpenDisplay(xvfb.Display().c_str());
    ASSERT_NE(nullptr, dpy);
    XSetScreenSaver(dpy, 600, 30, DontPreferBlanking, AllowExposures);
    {
        SessionLog session;
        CXhAsce engine(&session);
        ASSERT_EQ(0, engine.Initialize(dpy, kShare, "presenter"));
        int timeout = -1, interval = -1, blanking = -1, exposures = -1;
        XGetScreenSaver(dpy, &timeout, &interval, &blanking, &exposures);
        EXPECT_EQ(0, timeout);
        EXPECT_EQ(30, interval);
        EXPECT_EQ(DontPreferBlanking, blanking);
        EXPECT_EQ(AllowExposures, exposures);
        EXPECT_EQ(640, engine.GetDesktopWidth());
        EXPECT_EQ(480, engine.GetDesktopHeight());
        // Xvfb has XTest but no sharing extension.
        EXPECT_EQ(2, engine.IsExtensionLoaded());
    }
    int timeout = -1, interval = -1, blanking = -1, exposures = -1;
    XGetScreenSaver(dpy, &timeout, &interval, &blanking, &exposures);
    EXPECT_EQ(600, timeout);
    EXPECT_EQ(30, interval);
    // Restoring before any save puts back the start values: timeout and
    // interval 0, the server's default blanking and exposures.
    CScreenSaverManager unsaved;
    unsaved.Restore(dpy);
    XGetScreenSaver(dpy, &timeout, &interval, &blanking, &exposures);
    EXPECT_EQ(0, timeout);
    EXPECT_EQ(0, interval);
    XCloseDisplay(dpy);
}

TEST(XhUserMgr, ListRules)
{
    CXhUserMgr users;
    CXhUser* ann = users.CreateUser(5, "Ann");
    EXPECT_EQ(ann, users.CreateUser(5, "Other"));
    EXPECT_STREQ("Ann", users.GetUser(5)->GetName());
    EXPECT_EQ(1, users.GetUserNumber());
    EXPECT_EQ(nullptr, users.GetUserAt(users.GetUserNumber()));
    EXPECT_EQ(nullptr, users.GetUserAt(-1));
    users.CreateUser(6, "Bob")->SetGenerateKeyFrame(1);
    users.CreateUser(7, "Cid")->SetGenerateKeyFrame(1);
    EXPECT_EQ(2, users.GetReqKeyFrameUserNumber());
    users.SetUserRemoteCtrl(6, 1);
    users.SetUserRemoteCtrl(99, 1);
    EXPECT_EQ(1, users.GetUser(6)->GetRemoteCtrl());
    users.DisableAllUsersRemoteCtrl();
    EXPECT_EQ(0, users.GetUser(6)->GetRemoteCtrl());
    users.DeleteUser(6);
    users.DeleteUser(6);
    users.DeleteUserAt(7);
    EXPECT_EQ(2, users.GetUserNumber());
    EXPECT_EQ(7u, users.GetUserAt(1)->GetId());
}

}  // namespace
}  // namespace appshare
