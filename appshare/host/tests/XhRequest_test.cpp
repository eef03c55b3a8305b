// Requests to the extension as bytes, its screen and mask reports, desktop
// regions and key frames decoded by a receiving protocol engine, attendees
// joining, cache resets of both sharing methods, and the 8-bit colour table
// on private Xvfb screens of 8 and 24 bits.
#include "appshare/host/tests/XhEngineSupport.h"

#include "appshare/host/XhPixmap.h"
#include "appshare/protocol/tshapi/TsRcvEntry.h"
#include "appshare/protocol/tshapi/TsSendConn.h"
#include "docshare/gdi/x11/XvAsce.h"
#include "testing/CmAllocationCounter.h"
#include "testing/MvxX11TestSupport.h"

#include <algorithm>

namespace appshare {
namespace {

using namespace test;
using Bytes = std::vector<uint8_t>;

uint32_t g_now = 1000;
uint32_t TestTick()
{
    return g_now;
}

// The packets written to the extension since the last call, as (type, size).
std::vector<std::pair<int, int>> Written(SessionLog& session)
{
    std::vector<std::pair<int, int>> out;
    const uint8_t* p = session.out.GetBuffer();
    const int32_t n = session.out.GetBufferSize();
    for (int32_t at = 0; at + 6 <= n;) {
        const int size = p[at] | p[at + 1] << 8 | p[at + 2] << 16 | p[at + 3] << 24;
        out.emplace_back(p[at + 4] | p[at + 5] << 8, size);
        if (size < 6)
            break;
        at += size;
    }
    session.out.Seek(0, 0);
    session.out.Remove(n, 0);
    return out;
}

class XhRequestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        XAsSetTickSource(TestTick);
        XhInitPixmapCache();
    }
    void TearDown() override
    {
        XAsSetTickSource(nullptr);
        XhCleanupPixmapCache();
    }
    OpenEngine open;
};

TEST_F(XhRequestTest, OneRefreshUntilTheAnswer)
{
    CXhAsce& e = open.engine;
    const Pdu paint = Pdu(82).visual().u32(0).u32(0).u32(5).u32(5).box(0, 0, 10, 10).region({{0, 0, 10, 10}}).u8(0);
    e.RequestXRelayRefreshScreen();
    e.RequestXRelayRefreshScreen();
    EXPECT_EQ((std::vector<std::pair<int, int>>{{49, 18}}), Written(open.session));
    // Drawing waits for the extension's repaint.
    EXPECT_EQ(0, open.Feed(paint));
    open.Feed(Pdu(50).u32(0).u32(0).u32(0));
    EXPECT_EQ(0, e.IsInScreenRefresh());
    EXPECT_NE(0, open.Feed(paint));
    e.RequestXRelayRefreshScreen();
    EXPECT_EQ((std::vector<std::pair<int, int>>{{49, 18}}), Written(open.session));
    // No answer: drawing stays blocked until the next answer.
    g_now += 600000;
    e.OnIdle();
    EXPECT_EQ(1, e.IsInScreenRefresh());
    EXPECT_EQ(0, open.Feed(paint));
    open.Feed(Pdu(50).u32(0).u32(0).u32(0));
    EXPECT_EQ(0, e.IsInScreenRefresh());
    // A request that cannot go blocks nothing.
    open.session.connected = false;
    e.RequestXRelayRefreshScreen();
    open.session.connected = true;
    EXPECT_EQ(0, e.IsInScreenRefresh());

    // Resuming: the resume, then a refresh.
    e.RequestResumeSharing();
    EXPECT_EQ((std::vector<std::pair<int, int>>{{21, 18}, {49, 18}}), Written(open.session));
    e.RequestPauseSharing();
    e.RequestFlushXRelayOutput();
    e.RequestDgaImage();
    e.RequestEnableAnnotate(1);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{21, 18}, {48, 10}, {304, 18}, {320, 10}}), Written(open.session));

    // Configure: 56 bytes, field by field.
    e.ConfigureXRelay(1, 0, 0x01020304, 7);
    Bytes expected = {56, 0, 0, 0, 17, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 3, 2, 1, 7, 0, 0, 0};
    expected.resize(56, 0);
    EXPECT_EQ(expected, Bytes(open.session.out.GetBuffer(), open.session.out.GetBuffer() + 56));
}

TEST_F(XhRequestTest, ScreenInfoMaskAndDesktopRegions)
{
    CXhAsce& e = open.engine;
    Pdu info(18);
    info.u32(1).u32(32).u32(32).u32(1).u32(2);
    info.u32(1024).u32(768).u16(2).u8(24).u8(8);
    info.u32(1280).u32(1024).u16(1).u8(24);
    open.Feed(info);
    EXPECT_EQ(1280, e.GetDesktopWidth());
    EXPECT_EQ(1024, e.GetDesktopHeight());
    EXPECT_EQ(1, XhGetServerImageFormat().imageByteOrder);
    EXPECT_EQ(32, XhGetServerImageFormat().bitmapScanlinePad);
    // The desktop size goes into the extended buffer (key-frame data):
    // 1280 and 1024 as 16-bit fields.
    uint8_t* mem = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(0, TShareGetBufferDataEx(&e.GetTsAsce(), &mem, &size));
    const Bytes body(mem, mem + size);
    const Bytes desktop = {0x00, 0x05, 0x00, 0x04};
    EXPECT_NE(body.end(), std::search(body.begin(), body.end(), desktop.begin(), desktop.end()));
    // A count past the packet: the screens it holds.
    Pdu lying(18);
    lying.u32(0).u32(32).u32(32).u32(0).u32(1000).u32(800).u32(600).u16(0);
    open.Feed(lying);
    EXPECT_EQ(800, e.GetDesktopWidth());
    // A count with no screen in the packet: the size stays.
    open.Feed(Pdu(18).u32(0).u32(32).u32(32).u32(0).u32(5));
    EXPECT_EQ(800, e.GetDesktopWidth());
    EXPECT_EQ(600, e.GetDesktopHeight());

    open.session.log.clear();
    open.Feed(Pdu(22).u32(21).u32(0x1FFFFF).u32(0x3FE00000).u32(0).u32(0).u32(0));
    EXPECT_EQ(21, e.GetClientMaskOffset());
    EXPECT_EQ(0x3FE00000u, e.GetClientMaskBits());
    EXPECT_EQ(std::vector<std::string>{"client mask"}, open.session.log);

    Received(e, open.viewer);
    open.Feed(Pdu(36).region({{5, 5, 5, 20}, {0, 0, 10, 10}, {30, 30, 20, 40}}));
    std::vector<std::string> orders = open.Orders();
    ASSERT_EQ(1u, orders.size());
    EXPECT_EQ(0u, orders[0].find("patblt 7 0 0 0 0 10 10 240 #000000 #000000 brush 000000000080800000000000000000"))
        << orders[0];
    open.Feed(Pdu(37).region({{0, 0, 10, 10}}));
    orders = open.Orders();
    ASSERT_EQ(1u, orders.size());
    EXPECT_EQ(0u, orders[0].find("patblt 7 0 0 0 0 10 10 240 #808080 #808080 brush 00000205ffff000000000000000000 "))
        << orders[0];

    open.session.log.clear();
    open.Feed(Pdu(39).u32(0x81).u32(0).u32(0));
    EXPECT_EQ(std::vector<std::string>{"ack connection 129"}, open.session.log);
}

TEST_F(XhRequestTest, KeyFramesWhileAttendeesWantThem)
{
    CXhAsce& e = open.engine;
    e.TsAsceJoin(101, "Ann", 3);
    e.TsAsceJoin(102, "Bob", 3);
    open.Orders();
    // No memory for the timer: none and no key frame; the next request
    // tries again.
    const CmFailingRun run = CmCallWithOneAllocationFailingAfter(0, [&] { e.RequestGenerateKeyFrame(101, 1); });
    EXPECT_TRUE(run.bFailed);
    EXPECT_FALSE(run.bThrown);
    EXPECT_FALSE(e.HasKeyFrameTimer());
    EXPECT_TRUE(open.Orders().empty());
    e.RequestGenerateKeyFrame(101, 1);
    EXPECT_TRUE(e.HasKeyFrameTimer());
    EXPECT_EQ(std::vector<std::string>{Command(10, 0, 0)}, open.Orders());
    // A second attendee: the timer runs already, no extra key frame.
    e.RequestGenerateKeyFrame(102, 1);
    EXPECT_TRUE(open.Orders().empty());
    // The timer's tick makes one.
    e.OnTimerTick(kXhKeyFrameTimer);
    e.OnTimerTick(kXhRefreshScreenTimeOut);
    EXPECT_EQ(std::vector<std::string>{Command(10, 0, 0)}, open.Orders());
    e.RequestGenerateKeyFrame(101, 0);
    EXPECT_TRUE(e.HasKeyFrameTimer());
    e.UserLeft(102);
    EXPECT_FALSE(e.HasKeyFrameTimer());
    e.RequestGenerateKeyFrame(999, 1);
    EXPECT_FALSE(e.HasKeyFrameTimer());
}

TEST_F(XhRequestTest, AttendeesJoiningAndCacheResets)
{
    CXhAsce& e = open.engine;
    open.session.log.clear();
    e.TsAsceJoin(7, "gvk_ojb_370_xhgrjtsc-160 recorder", 33);
    EXPECT_EQ(0, e.GetUserMgr().GetUserNumber());
    e.GetDumbUserMgr().CreateUser(8, "")->SetRemoteCtrlPrivilege(4);
    e.TsAsceJoin(8, "Ann\0junk", 8);
    ASSERT_NE(nullptr, e.GetUserMgr().GetUser(8));
    EXPECT_STREQ("Ann", e.GetUserMgr().GetUser(8)->GetName());
    EXPECT_EQ(4, e.GetUserMgr().GetUser(8)->GetRemoteCtrlPrivilege());
    EXPECT_EQ(nullptr, e.GetDumbUserMgr().GetUser(8));
    e.TsAsceJoin(8, "Again", 5);
    EXPECT_EQ(1, e.GetUserMgr().GetUserNumber());
    EXPECT_EQ(std::vector<std::string>{"joined 8"}, open.session.log);
    // Only the first 24 characters count; fewer are another name.
    e.TsAsceJoin(9, "gvk_ojb_370_xhgrjtsc-16", 23);
    e.TsAsceJoin(10, "gvk_ojb_370_xhgrjtsc-160", 24);
    EXPECT_NE(nullptr, e.GetUserMgr().GetUser(9));
    EXPECT_EQ(nullptr, e.GetUserMgr().GetUser(10));
    // No name, or a length below 0: an empty name.
    e.TsAsceJoin(11, nullptr, 5);
    e.TsAsceJoin(12, "Dan", -1);
    for (uint32_t id : {11u, 12u}) {
        ASSERT_NE(nullptr, e.GetUserMgr().GetUser(id));
        EXPECT_STREQ("", e.GetUserMgr().GetUser(id)->GetName());
    }

    // Action 3: the pending buffer goes, caches reset, then a repaint.
    e.SetSyncCache(0);
    open.session.log.clear();
    Written(open.session);
    e.TsClearCache(3);
    EXPECT_EQ((std::vector<std::string>{"clear buffer -1", "caches cleared"}), open.session.log);
    EXPECT_EQ(1, e.GetSyncCache());
    EXPECT_EQ((std::vector<std::pair<int, int>>{{49, 18}}), Written(open.session));
}

}  // namespace
}  // namespace appshare

namespace appshare {
namespace {

TEST(XhCallbacks, AttendeesJoinLeaveAndResetCachesThroughTheProtocol)
{
    test::OpenEngine open;
    CXhAsce& e = open.engine;
    appshare_test::Owner attendee(55);
    attendee.KnowPeer(test::kShare);
    const uint8_t name[] = {'A', 'n', 'n'};
    TSAPI_AsceJoin(&attendee.asce, 2, 3, name, 0, nullptr);
    Deliver(attendee, e);
    ASSERT_NE(nullptr, e.GetUserMgr().GetUser(55));
    EXPECT_STREQ("Ann", e.GetUserMgr().GetUser(55)->GetName());

    e.SetSyncCache(0);
    open.session.log.clear();
    TSAPI_ClearCache(&attendee.asce, 1);
    Deliver(attendee, e);
    EXPECT_EQ(1, e.GetSyncCache());
    EXPECT_EQ(std::vector<std::string>{"caches cleared"}, open.session.log);

    TSAPI_AsceJoin(&attendee.asce, 1, 3, name, 0, nullptr);
    Deliver(attendee, e);
    EXPECT_EQ(nullptr, e.GetUserMgr().GetUser(55));

    // Both bits join; neither does nothing (a known attendee stays, an
    // unknown one is not added).
    TSAPI_AsceJoin(&attendee.asce, 3, 3, name, 0, nullptr);
    Deliver(attendee, e);
    ASSERT_NE(nullptr, e.GetUserMgr().GetUser(55));
    TSAPI_AsceJoin(&attendee.asce, 0, 3, name, 0, nullptr);
    Deliver(attendee, e);
    EXPECT_NE(nullptr, e.GetUserMgr().GetUser(55));
    appshare_test::Owner stranger(56);
    stranger.KnowPeer(test::kShare);
    TSAPI_AsceJoin(&stranger.asce, 0, 3, name, 0, nullptr);
    Deliver(stranger, e);
    EXPECT_EQ(nullptr, e.GetUserMgr().GetUser(56));
}

// A record whose owner word names no live engine (none set, or a gone
// one) or no record at all: every forwarding callback answers 0 and does
// nothing. A join without a name joins with an empty one.
TEST(XhCallbacks, RecordsWithoutALiveEngineAreAnsweredWithNothing)
{
    tagTsAsce orphan{};
    orphan.param = 0x7FFFFFF0;
    TSPen pen{};
    for (tagTsAsce* record : {&orphan, static_cast<tagTsAsce*>(nullptr)}) {
        SCOPED_TRACE(record ? "no engine" : "no record");
        EXPECT_EQ(0u, XhTsAsceJoin(record, 5, 2, 3, nullptr, 0, nullptr));
        EXPECT_EQ(0u, XhTsAsceJoin(record, 5, 1, 0, nullptr, 0, nullptr));
        EXPECT_EQ(0u, XhTsClearCache(record, 1));
        EXPECT_EQ(0u, XhTsInputControl(record, 1));
        EXPECT_EQ(0u, XhTsControlCommand(record, 5, 1, 1, 0));
        EXPECT_EQ(0u, XhTsHilightAnnotation(record, 5, 1, pen, 0, nullptr));
        EXPECT_EQ(0u, XhTsRemoteCtrlMouseEvent(record, 5, 0, 1, 3, 3));
        EXPECT_EQ(0u, XhTsRemoteCtrlVKeyEvent(record, 5, 0, 0, 65, 0));
        EXPECT_FALSE(XhFlushOwnEngine(record));
    }
    test::OpenEngine open;
    XhTsAsceJoin(&open.engine.GetTsAsce(), 60, 2, 5, nullptr, 0, nullptr);
    ASSERT_NE(nullptr, open.engine.GetUserMgr().GetUser(60));
    EXPECT_STREQ("", open.engine.GetUserMgr().GetUser(60)->GetName());
}

std::vector<tagTsAsce*> g_otherOwnerFlushed;

// The protocol's flush of the engine's record reaches the engine's own
// session whatever owner's table was set after the engine started (a
// viewer's, with its own flush or with none); other records still go to
// the table's flush.
TEST(XhCallbacks, TheEngineFlushesThroughItsSessionWhateverTableIsSet)
{
    test::OpenEngine open;
    CXhAsce& e = open.engine;
    TShareHooks viewer{};
    viewer.pfnFlushBuffers = [](tagTsAsce* pAsce) { g_otherOwnerFlushed.push_back(pAsce); };
    g_otherOwnerFlushed.clear();
    struct Case {
        const char* name;
        const TShareHooks* table;
    } const kCases[] = {{"a viewer's table", &viewer}, {"no flush", nullptr}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TShareSetOwner(c.table);
        const int before = open.session.flushes;
        HandleFlushTShareBuffer(&e.GetTsAsce());
        EXPECT_EQ(before + 1, open.session.flushes);
    }
    EXPECT_TRUE(g_otherOwnerFlushed.empty());
    tagTsAsce other{};
    TShareSetOwner(&viewer);
    HandleFlushTShareBuffer(&other);
    EXPECT_EQ(std::vector<tagTsAsce*>{&other}, g_otherOwnerFlushed);
    TShareSetOwner(&appshare_test::HostHooks());
}

}  // namespace
}  // namespace appshare

namespace appshare {
namespace {

TEST(XhScreenSampling, CacheResetsOfTheSamplingMethod)
{
    test::OpenEngine open;
    CXhAsce& e = open.engine;
    open.session.shareMethod = 2;
    open.session.log.clear();
    e.SetSyncCache(0);
    e.TsClearCache(1);
    // The samples' caches go too, and the desktop's size is sent again.
    EXPECT_EQ((std::vector<std::string>{"clearcache 0", "clearcache 16", "desktop 7 1152 900"}), open.Orders());
    EXPECT_EQ((std::vector<std::string>{"whole sample", "caches cleared"}), open.session.log);
    EXPECT_EQ(1, e.GetSyncCache());
    open.session.log.clear();
    e.TsClearCache(2);
    EXPECT_EQ((std::vector<std::string>{"whole sample", "caches cleared"}), open.session.log);
    EXPECT_EQ(std::vector<std::string>{"desktop 7 1152 900"}, open.Orders());

    e.TsClearScreenSampleCache();
    EXPECT_EQ(std::vector<std::string>{"clearcache 0"}, open.Orders());
    e.SwitchToSS();
    EXPECT_EQ(std::vector<std::string>{"clearcache 16"}, open.Orders());
    // The extension's method samples nothing.
    open.session.shareMethod = 1;
    open.session.log.clear();
    e.TsClearCache(1);
    EXPECT_EQ(std::vector<std::string>{"clearcache 0"}, open.Orders());
    EXPECT_EQ(std::vector<std::string>{"caches cleared"}, open.session.log);
}

// The 8-bit colour table: the server's default colormap on an 8-bit screen,
// the session's palette on a deeper one.
TEST(XhScreenSampling, ColourTableOf8BitPixels)
{
    for (int depth : {8, 24}) {
        SCOPED_TRACE(depth);
        mvxtest::XvfbServer xvfb;
        ASSERT_TRUE(xvfb.Start(depth, 320, 240, 0));
        Display* dpy = XOpenDisplay(xvfb.Display().c_str());
        ASSERT_NE(nullptr, dpy);
        {
            test::SessionLog session;
            tagXvPalette palette{};
            XColor orange{};
            if (depth == 8) {
                orange.red = 0xFF00;
                orange.green = 0x8000;
                orange.blue = 0x1234;
                ASSERT_TRUE(XAllocColor(dpy, DefaultColormap(dpy, 0), &orange));
            } else {
                orange.pixel = 77;
                palette.pe[77] = {0xFF, 0x80, 0x12, 0};
                palette.map[77] = 77;
                session.palette = &palette;
            }
            CXhAsce engine(&session);
            ASSERT_EQ(0, engine.Initialize(dpy, test::kShare, "presenter"));
            engine.InitTShare256Colormap();
            const TSColorRGB got = engine.GetTShare256Colormap()[orange.pixel];
            EXPECT_EQ(0xFF, got.red);
            EXPECT_EQ(0x80, got.green);
            EXPECT_EQ(0x12, got.blue);
        }
        XCloseDisplay(dpy);
    }
}

}  // namespace
}  // namespace appshare
