// A split session made through libmedialink as a host loads it: it reaches
// the fake KDT and then the fake MCS over its command transport from the
// session task thread, and its callbacks reach the host only when the host
// pumps the heartbeat; its commands reach the MCS whole and in order.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "session/client/tests/MedialinkClientLib.h"
#include "session/client/tests/MmSessionTestHost.h"

namespace {

const char* const kMedialinkPath = MEDIALINK_LIBRARY;

TEST(MedialinkSplitSession, ASplitSessionReachesTheMcsAndReportsInTheHeartbeat)
{
    CMedialinkClientLib lib(kMedialinkPath);
    ASSERT_TRUE(lib.IsLoaded()) << dlerror();

    CMmFakeKdt kdt;
    ASSERT_TRUE(kdt.Start());
    CMmFakeMcs mcs;
    ASSERT_TRUE(mcs.Start());
    kdt.Answer("200\nhttp://127.0.0.1:" + std::to_string(mcs.Port()) + "/mcs?sequenceid=42");
    lib.beat(); // this thread becomes the library's main thread
    ASSERT_EQ(lib.setProxy("", "DIRECT"), CM_OK);

    CMmRecordingSink voice;
    CMmRecordingSink video;
    IMmClientSession* pVoice = nullptr;
    IMmClientSession* pVideo = nullptr;
    IMmClientSession* pAgain = nullptr;
    ASSERT_EQ(lib.create(8, &voice, pVoice, TRUE), CM_OK);
    ASSERT_NE(pVoice, nullptr);
    EXPECT_TRUE(pVoice->GetSplitedTag());
    ASSERT_EQ(lib.create(4, &video, pVideo, TRUE), CM_OK);
    EXPECT_EQ(lib.create(8, &voice, pAgain, TRUE), CM_ERROR_FAILURE);
    EXPECT_EQ(pAgain, nullptr);

    DWORD plain = 1;
    ASSERT_EQ(pVoice->SetOpt(10, &plain), CM_OK);
    ASSERT_EQ(MmJoinWithTicket(pVoice, kdt.Port()), CM_OK);
    // The session connects on its own thread, heartbeat or not (TCP after
    // the held-back SSL candidate to port 443 finds nobody).
    EXPECT_EQ(kdt.NextGet(), "/trvma.smi?ticket=TK&mcsip=&version=50594304");
    ASSERT_NE(mcs.WaitLine("conn tcp", 20000), "");
    ASSERT_EQ(mcs.WaitLine("join "), "join 1 8");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Only the direct ask for the user information came without a beat.
    EXPECT_EQ(voice.Lines(), std::vector<std::string>{"userinfo"});

    const bool joined = CmTestWaitUntil([&] {
        lib.beat();
        return voice.Has("join 0 0 1001 2001");
    });
    ASSERT_TRUE(joined) << voice.Dump();
    const std::vector<std::string> kOrder = {"userinfo", "status 0 55000", "status 0 55001", "status 0 55003",
                                             "join 0 0 1001 2001"};
    EXPECT_EQ(voice.Lines(), kOrder);

    // 1000 numbered commands from the host thread, each copied into an event
    // for the session's thread, reach the MCS once each and in the order sent:
    // type 76, send type, peer, conference, record flag, the counted text and
    // the session id last.
    const int kCommands = 1000;
    for (int i = 0; i < kCommands; ++i) {
        std::string text = "command " + std::to_string(i);
        ASSERT_EQ(pVoice->SendCommand(CMmSID(7), 2, static_cast<DWORD>(text.size()),
                                      reinterpret_cast<BYTE*>(&text[0]), 1),
                  CM_OK)
            << i;
    }
    for (int i = 0; i < kCommands; ++i) {
        const std::string text = "command " + std::to_string(i);
        const std::string expected = std::string("\x4c\x02", 2) + MmBe32(7) + MmBe32(77) + MmBe16(1) +
                                     MmBe16(static_cast<uint16_t>(text.size())) + text + MmBe32(1001);
        ASSERT_EQ(mcs.WaitLine("pdu tcp 76 "), "pdu tcp 76 " + HexOf(expected)) << "command " << i;
    }
    EXPECT_EQ(mcs.WaitLine("pdu tcp 76 ", 500), "");
    EXPECT_EQ(voice.Lines(), kOrder);

    EXPECT_EQ(lib.destroy(8, pVoice), CM_OK);
    EXPECT_EQ(pVoice, nullptr);
    EXPECT_EQ(lib.destroy(4, pVideo), CM_OK);
    for (int i = 0; i < 20; ++i) {
        lib.beat();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(voice.Lines(), kOrder);
    EXPECT_TRUE(video.Lines().empty()) << video.Dump();
    lib.cleanup();
}

} // namespace
