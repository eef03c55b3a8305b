// The provider online over the real client media session against the fake
// recording server on 127.0.0.1: the join, the file list and init data into
// the cache, downloads with one completion each, bad responses, a stalled
// request cancelled and re-issued, a dropped link with its rejoin, the leave
// removing the cache and the saved cache playing locally.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "player/provider/tests/ProviderTestUtil.h"
#include "player/provider/tests/RequestTestUtil.h"
#include "player/provider/tests/RvnOnlineServer.h"

using namespace feeder_test;
using namespace online_test;
using provider_test::PumpUntil;

namespace {

constexpr WORD kBigRawID = 1020;
constexpr DWORD kBigRawSize = 200000;

// Pumps the heartbeat with the test clock moving 30 ms a beat, as the
// request managers' tick wants.
template <class Pred>
bool PumpTicking(Pred pred)
{
    return PumpUntil([&] {
        CCmTestClock::AdvanceMs(30);
        return pred();
    });
}

class OnlineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        provider_test::StartThreads();
        m_pClock.reset(new CCmTestClock::Scope);
        RvnSetServerSessionFactory(&PlainHttpSession);
        RvnSetSecondsClock(&ToolkitSeconds);
        const std::string container = PlayableCopy(MEETING_SVK);
        ASSERT_TRUE(server.Start(container));
        // A raw-data file that takes several responses.
        server.Command("rec addraw 20 " + std::to_string(kBigRawID) + " " + std::to_string(kBigRawSize));
        files = ContainerFiles(container);
        ASSERT_EQ(files.size(), 6u);
    }
    void TearDown() override
    {
        // What the session left in flight goes before the clock does.
        for (int i = 0; i < 5; ++i)
            Step(1000);
        RvnSetServerSessionFactory(nullptr);
        RvnSetSecondsClock(nullptr);
        m_pClock.reset();
    }

    // Joined with the init data complete in the cache.
    void JoinWithInit(CRVNProvider& p, DWORD record)
    {
        ASSERT_TRUE(JoinAndBind(p, server, sink, record)) << Statuses() << server.Dump();
        ASSERT_EQ(Download(p, std::string("\x01\x01\x00", 3)), 0u);
        ASSERT_NE(server.PumpLine("init-done 1"), "");
        ASSERT_TRUE(PumpUntil([&] { return !sink.data.empty() && sink.data.back() == std::string("\x01", 1); }))
            << Statuses();
    }

    // Moves the clock a second at a time (the check timer ticks every 15 s)
    // until the server prints a line that starts with aPrefix.
    bool TicksUntil(const std::string& aPrefix, std::string& aLine)
    {
        for (int i = 0; i < 90 && aLine.empty(); ++i) {
            Step(1000);
            aLine = server.PumpLine(aPrefix, 20);
        }
        return !aLine.empty();
    }

    // The link goes and stays refused: once the reliable connection gives
    // up its resumption (130 s of silence) the loss reaches the engine. The
    // session asks the ticket again after 2 s and joins with its command
    // link 5 s later; the provider reports the rejoin with status 0.
    void DropAndRejoin()
    {
        const size_t from = sink.statuses.size();
        server.CommandSync("mode drop");
        server.CommandSync("mode refuse");
        server.CommandSync("rec forget");
        int seconds = 0;
        while (std::find(sink.statuses.begin() + static_cast<std::ptrdiff_t>(from), sink.statuses.end(), 65002u) ==
                   sink.statuses.end() &&
               seconds < 200) {
            Step(1000);
            ++seconds;
        }
        ASSERT_LT(seconds, 200) << Statuses();
        server.CommandSync("mode accept");
        // The reconnect cycle asks again 2 s after the loss, then after
        // longer waits; a joined session is reported with status 0.
        const size_t lost = sink.statuses.size();
        for (seconds = 0; seconds < 200 && std::find(sink.statuses.begin() + static_cast<std::ptrdiff_t>(lost),
                                                     sink.statuses.end(), 0u) == sink.statuses.end();
             ++seconds)
            Step(1000);
        ASSERT_LT(seconds, 200) << Statuses();
    }

    std::string Statuses() const
    {
        std::string s;
        for (uint32_t v : sink.statuses)
            s += std::to_string(v) + " ";
        return s;
    }

    std::unique_ptr<CCmTestClock::Scope> m_pClock;
    RecordingServer server;
    RecordingProviderSink sink;
    std::map<std::string, std::string> files;
};

TEST_F(OnlineTest, InitDataAndDownloadsFillTheCacheThatLeavingRemovesAndSavingKeeps)
{
    provider_test::OnlineHomeGuard home;
    const std::string folder = home.Dir() + "41/";
    CRVNProvider p(&sink);
    JoinWithInit(p, 41);
    // The user-info block and the init request reached the server; index and
    // static responses went to the engine before the init-done notice.
    EXPECT_TRUE(server.Saw("play 010100"));
    EXPECT_TRUE(sink.statuses.end() == std::find(sink.statuses.begin(), sink.statuses.end(), 1003u)) << Statuses();
    ASSERT_GE(sink.data.size(), 4u);
    for (size_t i = 0; i + 1 < sink.data.size(); ++i)
        EXPECT_TRUE(sink.data[i][0] == 2 || sink.data[i][0] == 3) << i;
    for (const auto& f : files) {
        if (f.first.find("_4.dat") == std::string::npos) {
            EXPECT_EQ(provider_test::ReadFile(folder + f.first), f.second) << f.first;
        }
    }

    // Bad responses are dropped and the session stays: undefined types, a
    // raw-data response cut short, one for a request never made.
    for (const std::string& bad : {std::string("00"), std::string("06"), std::string("08"),
                                   Hex(DataResponse(4, 77, {{20, 20, 1, "xyz"}})).substr(0, 30),
                                   Hex(DataResponse(4, 77, {{20, 20, 1, "xyz"}}))})
        server.Command("rec play " + bad);
    // A file list whose name would leave the cache folder writes nothing.
    server.Command("rec play " + Hex(FileList({{20, 4, 9020, 80, FileHeader(0x10000), "../x"}})));
    ASSERT_TRUE(PumpUntil([&] { return !sink.statuses.empty() && sink.statuses.back() == FILEOP_ERROR_BAD_PATH; }))
        << Statuses();
    EXPECT_FALSE(std::filesystem::exists(home.Dir() + "x"));
    EXPECT_FALSE(std::filesystem::exists(folder + "x"));

    // One download per raw-data file, the whole rest of each: one completion
    // with the engine's number each, the cache equal to the server's files.
    ASSERT_EQ(Download(p, RawRequest(1, {{20, 20, 72, 0}})), 0u);
    ASSERT_EQ(Download(p, RawRequest(2, {{21, 21, 72, 0}})), 0u);
    ASSERT_EQ(Download(p, RawRequest(3, {{20, kBigRawID, 72, 0}})), 0u);
    ASSERT_TRUE(PumpUntil([&] { return sink.notifies.size() >= 3; })) << Statuses();
    for (int i = 0; i < 50; ++i)
        provider_test::HeartBeat();
    EXPECT_EQ(sink.notifies, (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(p.GetRequestList().Size(), 0u);
    EXPECT_TRUE(PumpUntil([&] {
        for (const auto& f : files) {
            if (provider_test::ReadFile(folder + f.first) != f.second)
                return false;
        }
        return provider_test::ReadFile(folder + "f1020_4.dat").size() == kBigRawSize;
    }));

    // Saved, left (the cache goes), and played locally byte for byte.
    std::string saved = home.Dir() + "saved.svk";
    ASSERT_EQ(p.RVNSave(&saved[0]), 0u);
    EXPECT_EQ(p.LeaveRVNProvider(0), 0u);
    EXPECT_TRUE(PumpUntil([&] { return !std::filesystem::exists(folder); }));

    RecordingProviderSink local;
    CRVNProvider q(&local);
    tagRVNSessionInfo info;
    info.pszAddr = &saved[0];
    info.dwRecordID = 42;
    ASSERT_EQ(q.JoinRVNProvider(info, 1), 0u);
    std::string init("\x01\x01\x00", 3);
    ASSERT_EQ(q.PlayRequest(3, reinterpret_cast<uint8_t*>(&init[0])), 0u);
    ASSERT_TRUE(PumpTicking([&] { return !local.data.empty() && local.data.back() == std::string("\x01", 1); }));
    for (const auto& raw : std::vector<std::pair<std::string, BYTE>>{{"f20_4.dat", 20}, {"f21_4.dat", 21}}) {
        const std::string& name = raw.first;
        const std::string& want = files[name];
        local.data.clear();
        std::string play = RawRequest(9, {{raw.second, raw.second, 72, 0}});
        ASSERT_EQ(q.PlayRequest(static_cast<uint32_t>(play.size()), reinterpret_cast<uint8_t*>(&play[0])), 0u);
        std::string got;
        ASSERT_TRUE(PumpTicking([&] {
            while (!local.data.empty()) {
                got += local.data.front().substr(17);
                local.data.erase(local.data.begin());
            }
            return got.size() >= want.size() - 72;
        }));
        EXPECT_EQ(got, want.substr(72)) << name;
    }
    q.LeaveRVNProvider(0);
}

TEST_F(OnlineTest, AStalledDownloadIsCancelledAndReissuedUnderItsNumberPlus1000)
{
    provider_test::OnlineHomeGuard home;
    const std::string folder = home.Dir() + "43/";
    CRVNProvider p(&sink);
    JoinWithInit(p, 43);
    server.CommandSync("rec stall");
    ASSERT_EQ(Download(p, RawRequest(7, {{20, kBigRawID, 72, 0}})), 0u);
    ASSERT_NE(server.PumpLine("stalled 7"), "");
    ASSERT_TRUE(PumpUntil([&] {
        const CRVNProvider::CReqTimeNode* node = p.GetRequestList().Find(7);
        return node && node->GetRealTotalOffset() > 72;
    }));

    // The first piece came; nothing more. The check timer sees no progress
    // over 15 s: the server gets the cancel, then the rest under 1007.
    std::string line;
    ASSERT_TRUE(TicksUntil("play 06", line)) << Statuses();
    EXPECT_EQ(line, "play 06070001000000070001" + Hex(std::string(1, 20)));
    line = server.PumpLine("play 04");
    const uint32_t next = 72 + 60000;
    EXPECT_EQ(line, "play " + Hex(RawRequest(1007, {{20, kBigRawID, next, 0}})));
    ASSERT_NE(server.PumpLine("served 1007"), "");
    ASSERT_TRUE(PumpUntil([&] { return !sink.notifies.empty(); }));
    EXPECT_EQ(sink.notifies, std::vector<uint32_t>{7});
    EXPECT_TRUE(PumpUntil([&] { return provider_test::ReadFile(folder + "f1020_4.dat").size() == kBigRawSize; }));
    p.LeaveRVNProvider(0);
}

TEST_F(OnlineTest, ADroppedLinkRejoinsAndSendsTheOutstandingRequestsAgain)
{
    provider_test::OnlineHomeGuard home;
    const std::string folder = home.Dir() + "44/";
    CRVNProvider p(&sink);
    JoinWithInit(p, 44);
    server.CommandSync("rec hold");
    const std::string request = RawRequest(9, {{20, 20, 72, 0}});
    ASSERT_EQ(Download(p, request), 0u);
    ASSERT_NE(server.PumpLine("play " + Hex(request)), "");

    const size_t from = sink.statuses.size();
    ASSERT_NO_FATAL_FAILURE(DropAndRejoin());
    EXPECT_EQ(sink.joins, std::vector<uint32_t>{0});
    // Init data complete: the init status 1, then the request again.
    EXPECT_NE(server.PumpLine("play 080101"), "");
    // Over the long silence the check timer re-issued the stalled request
    // under new numbers (the sends went nowhere); what the list holds now is
    // sent, for all of the file still.
    const std::string again = server.PumpLine("play 04");
    ASSERT_EQ(again.size(), 5 + request.size() * 2) << again;
    const unsigned num = static_cast<unsigned>(std::stoul(again.substr(9, 2) + again.substr(7, 2), nullptr, 16));
    EXPECT_EQ(num % 1000, 9u) << again;
    EXPECT_EQ(again.substr(11), Hex(request).substr(6));
    ASSERT_TRUE(WaitBound(sink, from)) << Statuses();
    server.CommandSync("rec release");
    ASSERT_TRUE(PumpUntil([&] { return !sink.notifies.empty(); })) << Statuses() << server.Dump();
    EXPECT_EQ(sink.notifies, std::vector<uint32_t>{9});
    EXPECT_TRUE(PumpUntil([&] { return provider_test::ReadFile(folder + "f20_4.dat") == files["f20_4.dat"]; }));
    p.LeaveRVNProvider(0);
}

TEST_F(OnlineTest, ADroppedLinkBeforeTheInitDataSendsTheInitRequestAgain)
{
    provider_test::OnlineHomeGuard home;
    CRVNProvider p(&sink);
    ASSERT_TRUE(JoinAndBind(p, server, sink, 45)) << Statuses();
    server.CommandSync("rec hold");
    ASSERT_EQ(Download(p, std::string("\x01\x02\x00", 3)), 0u);
    ASSERT_NE(server.PumpLine("play 010200"), "");
    const size_t from = sink.statuses.size();
    ASSERT_NO_FATAL_FAILURE(DropAndRejoin());
    // No init data yet: the init request itself goes again, not the status.
    EXPECT_NE(server.PumpLine("play 010200"), "");
    EXPECT_FALSE(server.Saw("play 080101"));
    ASSERT_TRUE(WaitBound(sink, from)) << Statuses();
    server.CommandSync("rec release");
    ASSERT_TRUE(PumpUntil([&] { return !sink.data.empty() && sink.data.back() == std::string("\x01", 1); }))
        << Statuses() << server.Dump();
    // The link went before any file list came: the list the re-sent request
    // brought makes the cache.
    for (const auto& f : files) {
        if (f.first.find("_4.dat") == std::string::npos) {
            EXPECT_TRUE(PumpUntil([&] { return provider_test::ReadFile(home.Dir() + "45/" + f.first) == f.second; }))
                << f.first;
        }
    }
    p.LeaveRVNProvider(0);
}

}  // namespace
