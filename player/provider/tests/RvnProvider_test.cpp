// The provider object: its entry points, the local join over a container,
// and the online road through a recording session double (join, file list,
// init data, downloads with their completion, stalls, reconnection, leave).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "player/provider/RvnProvider.h"
#include "player/provider/tests/ProviderTestUtil.h"
#include "player/provider/tests/RequestTestUtil.h"
#include "player/provider/tests/RvnProviderTestUtil.h"
#include "session/http/CmHttpAuthInfoGetter.h"
#include "session/http/CmHttpProxyInfoGetter.h"
#include "session/qos/AVSyncController.h"

extern "C" uint32_t CreateRVNProvider(IRVNProviderSink* pSink, IRVNProvider** ppProvider);
extern "C" void DestroyRVNProvider(IRVNProvider* pProvider);
extern "C" uint32_t RVNSetHttpProxyServerAddress(const char* szAddr, uint16_t wPort, uint32_t dwType);
extern "C" uint32_t RVNGetAVSyncController(IMmAVSyncController** ppController);
extern "C" uint32_t RVNRegisterHttpProxyNotifaction(RVNHttpProxyNotifyFn pfn);
extern CCmString Proxies;

using namespace feeder_test;
using provider_test::HeartBeat;
using provider_test::PumpUntil;

namespace {

std::string WriteContainer(const std::string& name, uint32_t version)
{
    std::string conf = FileHeader(version) + std::string(10, 'c');
    std::string stat = FileHeader(version) + std::string(12, 's');
    const std::string path = provider_test::FreshDir("feeder") + name;
    provider_test::WriteFile(path, Container({{0x112, conf}, {0x100, stat}}));
    return path;
}

class ProviderFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        provider_test::StartThreads();
        RvnSetServerSessionFactory(&MakeFakeSession);
        RvnSetSecondsClock(&FakeClock);
    }
    void TearDown() override
    {
        RvnSetServerSessionFactory(nullptr);
        RvnSetSecondsClock(nullptr);
    }

    uint32_t JoinLocal(CRVNProvider& p, std::string path)
    {
        tagRVNSessionInfo info;
        info.pszAddr = &path[0];
        info.dwRecordID = 9;
        return p.JoinRVNProvider(info, 1);
    }

    uint32_t JoinOnline(CRVNProvider& p, DWORD recordID)
    {
        tagRVNSessionInfo info;
        std::string addr = "127.0.0.1";
        BYTE ticket[] = {0xAB, 0xCD};
        info.pszAddr = &addr[0];
        info.wPort = 443;
        info.cEncryptType = 2;
        info.lpTicket = ticket;
        info.dwTicketLen = 2;
        info.dwRecordID = recordID;
        return p.JoinRVNProvider(info, 0);
    }

    // Joined online with the init request sent.
    void JoinWithInit(CRVNProvider& p, DWORD recordID)
    {
        ASSERT_EQ(JoinOnline(p, recordID), 0u);
        p.OnSessionJoin(0, 0, CMmSID(7), CMmSID(8));
        ASSERT_EQ(Download(p, std::string("\x01\x01\x00", 3)), 0u);
    }

    // Joined online with raw file 20 of session 20 listed, the init data
    // ended, and download 5 of its 16 data bytes outstanding.
    void JoinWithDownload(CRVNProvider& p, DWORD recordID)
    {
        JoinWithInit(p, recordID);
        Receive(p, FileList({{20, 4, 20, 72 + 16, FileHeader(0x10000), "raw20"}}));
        Receive(p, std::string("\x01", 1));
        ASSERT_EQ(Download(p, RawRequest(5, {{20, 20, 72, 16}})), 0u);
    }

    void Receive(CRVNProvider& p, std::string bytes)
    {
        p.OnReceiveData(CMmSID(7), 0, 0, 0, static_cast<DWORD>(bytes.size()),
                        reinterpret_cast<BYTE*>(&bytes[0]));
    }

    uint32_t Download(CRVNProvider& p, std::string bytes)
    {
        return p.DownloadRequest(static_cast<uint32_t>(bytes.size()), reinterpret_cast<uint8_t*>(&bytes[0]));
    }

    RecordingProviderSink sink;
};

TEST_F(ProviderFixture, EntryPointsKeepOneProviderAndTheProxyText)
{
    RecordingProviderSink other;
    IRVNProvider* first = nullptr;
    IRVNProvider* second = nullptr;
    DestroyRVNProvider(nullptr);  // before any create: nothing
    ASSERT_EQ(CreateRVNProvider(&sink, &first), 0u);
    ASSERT_EQ(CreateRVNProvider(&other, &second), 0u);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->SetRVNOpt(5, nullptr), 10001u);
    EXPECT_EQ(first->SendRVNData(0, nullptr), 0u);
    // A session factory a test installed stays the online join's.
    EXPECT_EQ(RvnSetServerSessionFactory(&MakeFakeSession), &MakeFakeSession);
    DestroyRVNProvider(first);
    // Without one, the library installs its own client media session.
    RvnSetServerSessionFactory(nullptr);
    IRVNProvider* third = nullptr;
    ASSERT_EQ(CreateRVNProvider(&other, &third), 0u);
    ASSERT_NE(third, nullptr);
    const RvnServerSessionFactory installed = RvnSetServerSessionFactory(&MakeFakeSession);
    EXPECT_NE(installed, nullptr);
    EXPECT_NE(installed, &MakeFakeSession);
    DestroyRVNProvider(third);

    EXPECT_EQ(RVNSetHttpProxyServerAddress("10.1.2.3", 8080, 1), 0u);
    EXPECT_EQ(std::string(Proxies.c_str()), "PROXY 10.1.2.3:8080");
    auto hasProxy = [] {
        for (const auto& item : CCmHttpProxyInfoGetterByUpperLayer::Instance()->GetAllItems("ANY"))
            if (item.first == "10.1.2.3:8080")
                return true;
        return false;
    };
    EXPECT_TRUE(hasProxy());
    EXPECT_EQ(RVNSetHttpProxyServerAddress(nullptr, 0, 0), 0u);
    EXPECT_TRUE(Proxies.empty());
    EXPECT_FALSE(hasProxy());  // the session layer's list is direct only

    // The audio module's A/V sync controller is the process's one.
    IMmAVSyncController* sync = nullptr;
    IMmAVSyncController* again = nullptr;
    EXPECT_EQ(RVNGetAVSyncController(&sync), 0u);
    EXPECT_EQ(RVNGetAVSyncController(&again), 0u);
    EXPECT_NE(sync, nullptr);
    EXPECT_EQ(sync, again);
}

// A null out pointer is refused before anything is made: the next create
// still makes the first provider, bound to its own sink.
TEST_F(ProviderFixture, NullOutPointersAreRefusedAndMakeNothing)
{
    EXPECT_EQ(CreateRVNProvider(&sink, nullptr), 10001u);
    EXPECT_EQ(RVNGetAVSyncController(nullptr), 10001u);
    RecordingProviderSink engine;
    IRVNProvider* provider = nullptr;
    ASSERT_EQ(CreateRVNProvider(&engine, &provider), 0u);
    ASSERT_NE(provider, nullptr);
    std::string path = WriteContainer("first.svk", 0x10000);
    tagRVNSessionInfo info;
    info.pszAddr = &path[0];
    info.dwRecordID = 9;
    EXPECT_EQ(provider->JoinRVNProvider(info, 1), 0u);
    EXPECT_EQ(engine.joins, std::vector<uint32_t>{0});
    EXPECT_TRUE(sink.joins.empty());
    EXPECT_EQ(provider->LeaveRVNProvider(0), 0u);
    DestroyRVNProvider(provider);
}

// The host's proxy notice callback hears the session layer's notices with
// their codes: 2 and the prompt when a proxy wants credentials, 3 and no text
// when the prompt is to close because nobody waits for it any more.
TEST_F(ProviderFixture, ProxyNoticesReachTheHostWithTheSessionLayersCodes)
{
    static std::vector<std::string> s_notices;
    s_notices.clear();
    const RVNHttpProxyNotifyFn notify = [](int nFlag, const void* pData) {
        s_notices.push_back(std::to_string(nFlag) + " " + (pData ? static_cast<const char*>(pData) : "(none)"));
    };
    ASSERT_EQ(RVNRegisterHttpProxyNotifaction(notify), 0u);
    CCmHttpAuthInfoGetterByUpperLayer* getter = CCmHttpAuthInfoGetterByUpperLayer::Instance();
    ASSERT_NE(getter, nullptr);
    // A connection waits for credentials on a thread of its own.
    std::thread waiter([getter] {
        CCmString user;
        CCmString password;
        getter->GetAuthInfoBlocked("feeder-proxy.test:3128\nrealm", 1, user, password, nullptr);
    });
    EXPECT_TRUE(PumpUntil([] { return !s_notices.empty(); }));
    getter->InterruptGetAuthInfoBlocked(nullptr, TRUE);
    EXPECT_TRUE(PumpUntil([] { return s_notices.size() >= 2; }));
    waiter.join();
    EXPECT_EQ(s_notices, (std::vector<std::string>{"2 feeder-proxy.test:3128\nrealm", "3 (none)"}));
    EXPECT_EQ(RVNRegisterHttpProxyNotifaction(nullptr), 0u);
}

// A container that opens but holds no session's files answers the engine's
// init request at once with the end of the init data, so that the engine can
// say that nothing plays instead of waiting for files that never come (the
// fuzzer's container of a file of an unknown tag waited for ever).
TEST_F(ProviderFixture, InitOfAContainerWithoutSessionFilesEndsAtOnce)
{
    const std::string version = FileHeader(0x10000);
    struct Case {
        const char* name;
        std::vector<std::pair<uint16_t, std::string>> files;
    } const kCases[] = {
        {"a file of a tag no session has", {{0x16E, version}}},
        {"that and a conference file", {{0x112, version + std::string(10, 'c')}, {0x16E, version}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string path = provider_test::FreshDir("feeder") + "empty.svk";
        provider_test::WriteFile(path, Container(c.files));
        RecordingProviderSink engine;
        CRVNProvider p(&engine);
        if (JoinLocal(p, path) != 0u)
            continue;  // a container the join refuses has nothing to ask
        ASSERT_EQ(p.PlayRequest(3, reinterpret_cast<uint8_t*>(const_cast<char*>("\x01\x01\x00"))), 0u);
        EXPECT_TRUE(PumpUntil([&] { return !engine.data.empty() && engine.data.back() == "\x01"; }));
        EXPECT_EQ(p.LeaveRVNProvider(0), 0u);
    }
}

TEST_F(ProviderFixture, LocalJoinChecksTheVersionAndLeavesTheContainer)
{
    const std::string good = WriteContainer("good.svk", 0x10000);
    {
        CRVNProvider p(&sink);
        ASSERT_EQ(JoinLocal(p, good), 0u);
        EXPECT_EQ(sink.joins, std::vector<uint32_t>{0});
        EXPECT_EQ(JoinLocal(p, good), 10001u);  // a second join without a leave
        void* stamp = nullptr;
        DWORD value = 0xFFFFFFFF;
        stamp = &value;
        EXPECT_EQ(p.GetRVNOpt(1, stamp), 0u);
        EXPECT_EQ(value, p.GetRequestManager()->GetCBTimeStamp());
        void* nowhere = nullptr;
        EXPECT_EQ(p.GetRVNOpt(1, nowhere), 10001u);  // no place to copy the stamp to
        void* other = &value;
        EXPECT_EQ(p.GetRVNOpt(7, other), 0u);  // no session: null
        EXPECT_EQ(other, nullptr);
        EXPECT_EQ(p.LeaveRVNProvider(0), 0u);
        EXPECT_TRUE(sink.leaves.empty());
        EXPECT_TRUE(provider_test::Exists(good));
        ASSERT_EQ(JoinLocal(p, good), 0u);  // joined again after the leave
        EXPECT_EQ(p.LeaveRVNProvider(0), 0u);
    }
    RecordingProviderSink newer;
    {
        CRVNProvider p(&newer);
        EXPECT_EQ(JoinLocal(p, WriteContainer("newer.svk", 0x10001)), 10001u);
        EXPECT_EQ(newer.statuses, std::vector<uint32_t>{1003});
        EXPECT_TRUE(newer.joins.empty());
    }
    RecordingProviderSink missing;
    {
        CRVNProvider p(&missing);
        EXPECT_NE(JoinLocal(p, provider_test::TestHome() + "none.svk"), 0u);
        EXPECT_TRUE(missing.joins.empty());
        EXPECT_FALSE(missing.statuses.empty());
    }
}

TEST_F(ProviderFixture, ResponsesReachTheEngineHeadFirst)
{
    CRVNProvider p(&sink);
    BYTE head[17] = {4, 1, 0};
    BYTE data[100];
    for (int i = 0; i < 100; ++i)
        data[i] = static_cast<BYTE>(i);
    EXPECT_EQ(p.OnDataReady(117, head, 100, data), 0);
    ASSERT_EQ(sink.data.size(), 1u);
    EXPECT_EQ(sink.data[0], std::string(reinterpret_cast<char*>(head), 17) + std::string(reinterpret_cast<char*>(data), 100));
    // Data longer than the whole response leaves no room for a head: refused,
    // nothing reaches the engine.
    EXPECT_EQ(p.OnDataReady(4, head, 10, data), 10001);
    EXPECT_EQ(sink.data.size(), 1u);
    p.OnStatus(3058);
    EXPECT_EQ(sink.statuses, std::vector<uint32_t>{3058});
}

// The user-info block: name length with its NUL, the name, node 0, then the
// media session record version 2, type 16, id 0, all big-endian.
TEST_F(ProviderFixture, OnlineJoinSendsTheUserInfoAndReportsTheFirstJoin)
{
    provider_test::OnlineHomeGuard home;
    CRVNProvider p(&sink);
    ASSERT_EQ(JoinOnline(p, 31), 0u);
    ASSERT_NE(g_pSession, nullptr);
    EXPECT_EQ(g_pSession->joinAddr, "127.0.0.1");
    EXPECT_EQ(g_pSession->joinTicket, "abcd");
    EXPECT_EQ(g_pSession->joinRecordID, 31u);
    const std::string name = p.GetUserName().c_str();
    EXPECT_EQ(name.rfind("RVNPlayer-", 0), 0u);
    EXPECT_EQ(g_pSession->joinUserInfo, Hex(std::string{0, static_cast<char>(name.size() + 1)}) + Hex(name) + "00" +
                                            "00000000" + "0002" + "0010" + "0000");
    BYTE* info = nullptr;
    DWORD len = 0;
    EXPECT_EQ(p.GetUserInfo(info, len), 0);
    EXPECT_EQ(Hex(info, len), g_pSession->joinUserInfo);
    delete[] info;

    p.OnSessionJoin(65002, 0, 0, 0);
    EXPECT_EQ(sink.statuses, std::vector<uint32_t>{65002});
    EXPECT_TRUE(sink.joins.empty());
    p.OnSessionJoin(0, 0, CMmSID(7), CMmSID(8));
    EXPECT_EQ(sink.joins, std::vector<uint32_t>{0});

    void* value = nullptr;
    EXPECT_EQ(p.GetRVNOpt(7, value), 0u);
    EXPECT_EQ(g_pSession->options.back(), "get 7");
    EXPECT_EQ(p.LeaveRVNProvider(0), 0u);
    EXPECT_EQ(g_pSession, nullptr);
}

TEST_F(ProviderFixture, OnlineInitDataAndDownloadsFillTheCache)
{
    provider_test::OnlineHomeGuard home;
    const std::string folder = home.Dir() + "32/";
    CRVNProvider p(&sink);
    JoinWithInit(p, 32);
    EXPECT_EQ(g_pSession->sent.back(), "010100");

    const std::string confHead = FileHeader(0x10000);
    const std::string idxHead = FileHeader(0x10000);
    const std::string rawHead = FileHeader(0x10000);
    Receive(p, FileList({{1, 2, 100, 72 + 10, confHead, "conf"},
                         {20, 1, 20, 72 + 8, idxHead, "idx20"},
                         {20, 4, 20, 72 + 16, rawHead, "raw20"}}));
    Receive(p, DataResponse(2, 1, {{20, 20, 1, "IIIIIIII"}}));
    Receive(p, DataResponse(3, 1, {{1, 100, 1, "SSSSSSSSSS"}}));
    Receive(p, std::string("\x01", 1));
    ASSERT_EQ(sink.data.size(), 3u);
    EXPECT_EQ(sink.data[2], std::string("\x01", 1));
    EXPECT_TRUE(sink.statuses.empty());

    // One download, answered in two pieces: one notice with its number.
    ASSERT_EQ(Download(p, RawRequest(7, {{20, 20, 72, 16}})), 0u);
    EXPECT_EQ(Download(p, RawRequest(7, {{20, 20, 72, 16}})), 3081u);
    Receive(p, DataResponse(4, 7, {{20, 20, 0, "0123456789"}}));
    EXPECT_TRUE(sink.notifies.empty());
    Receive(p, DataResponse(4, 7, {{20, 20, 1, "abcdef"}}));
    EXPECT_EQ(sink.notifies, std::vector<uint32_t>{7});
    EXPECT_EQ(p.GetRequestList().Size(), 0u);

    EXPECT_TRUE(PumpUntil([&] {
        return provider_test::ReadFile(folder + "raw20") == rawHead + "0123456789abcdef" &&
               provider_test::ReadFile(folder + "idx20") == idxHead + "IIIIIIII" &&
               provider_test::ReadFile(folder + "conf") == confHead + "SSSSSSSSSS";
    }));

    // The cache folder is the record id's under the working folder, private.
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);

    // The cache saved as a container opens locally.
    std::string saved = home.Dir() + "saved.svk";
    EXPECT_EQ(p.RVNSave(&saved[0]), 0u);
    EXPECT_EQ(sink.saves, 0);
    EXPECT_EQ(p.LeaveRVNProvider(0), 0u);
    EXPECT_TRUE(PumpUntil([&] { return !std::filesystem::exists(folder + "raw20"); }));
    RecordingProviderSink local;
    CRVNProvider q(&local);
    EXPECT_EQ(JoinLocal(q, saved), 0u);
    EXPECT_EQ(local.joins, std::vector<uint32_t>{0});
    // The downloaded bytes play back from the saved container as they came.
    std::string init("\x01\x01\x00", 3);
    ASSERT_EQ(q.PlayRequest(3, reinterpret_cast<uint8_t*>(&init[0])), 0u);
    ASSERT_TRUE(PumpUntil([&] { return !local.data.empty() && local.data.back() == std::string("\x01", 1); }));
    local.data.clear();
    std::string play = RawRequest(2, {{20, 20, 72, 16}});
    ASSERT_EQ(q.PlayRequest(static_cast<uint32_t>(play.size()), reinterpret_cast<uint8_t*>(&play[0])), 0u);
    ASSERT_TRUE(PumpUntil([&] { return !local.data.empty(); }));
    ASSERT_EQ(local.data[0].size(), 17u + 16u);
    EXPECT_EQ(local.data[0].substr(17), "0123456789abcdef");
    q.LeaveRVNProvider(0);
}

TEST_F(ProviderFixture, AReconnectionsFileListCountsOnlyWhenNoneCameBefore)
{
    provider_test::OnlineHomeGuard home;
    const std::string folder = home.Dir() + "37/";
    CRVNProvider p(&sink);
    JoinWithInit(p, 37);
    // The link went before any file list: the init request goes again and
    // its list makes the cache.
    p.OnSessionJoin(0, 0, CMmSID(7), CMmSID(8));
    EXPECT_EQ(g_pSession->sent.back(), "010100");
    const std::string head = FileHeader(0x10000);
    Receive(p, FileList({{20, 1, 20, 72 + 4, head, "idx20"}}));
    Receive(p, DataResponse(2, 1, {{20, 20, 1, "IIII"}}));
    EXPECT_TRUE(PumpUntil([&] { return provider_test::ReadFile(folder + "idx20") == head + "IIII"; }));
    // A later reconnection's list changes nothing.
    p.OnSessionJoin(0, 0, CMmSID(7), CMmSID(8));
    Receive(p, FileList({{20, 1, 21, 72 + 4, head, "idx21"}}));
    for (int i = 0; i < 20; ++i)
        HeartBeat();
    EXPECT_FALSE(std::filesystem::exists(folder + "idx21"));
    p.LeaveRVNProvider(0);
}

TEST_F(ProviderFixture, LeavingByOptionThreeGivesOneLeaveNotice)
{
    provider_test::OnlineHomeGuard home;
    CRVNProvider p(&sink);
    ASSERT_EQ(JoinOnline(p, 36), 0u);
    p.OnSessionJoin(0, 0, CMmSID(7), CMmSID(8));
    EXPECT_EQ(p.SetRVNOpt(3, nullptr), 0u);
    EXPECT_EQ(g_pSession, nullptr);  // left and destroyed at once
    p.OnSessionLeave(0, 0, CMmSID(7));  // the session's own notice is ignored
    EXPECT_TRUE(sink.leaves.empty());
    EXPECT_EQ(p.LeaveRVNProvider(0), 0u);
    EXPECT_EQ(sink.leaves, std::vector<uint32_t>{0});
}

TEST_F(ProviderFixture, FileNamesThatWouldLeaveTheCacheFolderAreRefused)
{
    provider_test::OnlineHomeGuard home;
    CRVNProvider p(&sink);
    ASSERT_EQ(JoinOnline(p, 33), 0u);
    p.OnSessionJoin(0, 0, CMmSID(7), CMmSID(8));
    for (const std::string& name : {std::string("../x"), std::string("a/b"), std::string("a\\b"), std::string(".."),
                                    std::string("a\0b", 3), std::string(".")}) {
        sink.statuses.clear();
        Receive(p, FileList({{20, 4, 20, 72 + 16, FileHeader(0x10000), name}}));
        EXPECT_EQ(sink.statuses, std::vector<uint32_t>{4005}) << Hex(name);
    }
    for (int i = 0; i < 20; ++i)
        HeartBeat();
    EXPECT_FALSE(std::filesystem::exists(home.Dir() + "x"));
    EXPECT_FALSE(std::filesystem::exists(home.Dir() + "33/x"));
    sink.statuses.clear();
    Receive(p, FileList({{20, 4, 20, 72 + 16, FileHeader(0x10001), "ok"}}));
    EXPECT_EQ(sink.statuses, std::vector<uint32_t>{1003});
    p.LeaveRVNProvider(0);
}

// The version is read after each head of a file list: the first head of a
// recording newer than this reader is told once and the files after it are
// not cached.
TEST_F(ProviderFixture, ANewerRecordingsFileListStopsAfterTheHeadThatShowsIt)
{
    provider_test::OnlineHomeGuard home;
    const std::string folder = home.Dir() + "41/";
    CRVNProvider p(&sink);
    JoinWithInit(p, 41);
    const std::string head = FileHeader(0x20000);
    Receive(p, FileList({{20, 4, 20, 72 + 16, head, "raw20"}, {21, 4, 21, 72 + 16, head, "raw21"}}));
    EXPECT_EQ(sink.statuses, std::vector<uint32_t>{1003});
    EXPECT_TRUE(PumpUntil([&] { return provider_test::ReadFile(folder + "raw20") == head; }));
    for (int i = 0; i < 20; ++i)
        HeartBeat();
    EXPECT_FALSE(std::filesystem::exists(folder + "raw21"));
    EXPECT_EQ(p.LeaveRVNProvider(0), 0u);
}

TEST_F(ProviderFixture, StalledDownloadIsCancelledAndReissuedUnderANewNumber)
{
    provider_test::OnlineHomeGuard home;
    CRVNProvider p(&sink);
    JoinWithDownload(p, 34);
    Receive(p, DataResponse(4, 5, {{20, 20, 0, "0123"}}));

    g_tNow += 15;
    g_pSession->sent.clear();
    p.OnTimer(p.GetCheckTimer());  // progress since the listing: not expired
    EXPECT_TRUE(g_pSession->sent.empty());
    g_tNow += 15;
    p.OnTimer(p.GetCheckTimer());
    ASSERT_EQ(g_pSession->sent.size(), 2u);
    EXPECT_EQ(g_pSession->sent[0], "060500" "01000000" "0500" "01" "14");
    EXPECT_EQ(g_pSession->sent[1], Hex(RawRequest(1005, {{20, 20, 76, 12}})));
    Receive(p, DataResponse(4, 1005, {{20, 20, 1, "456789abcdef"}}));
    EXPECT_EQ(sink.notifies, std::vector<uint32_t>{5});

    // A reconnection after the init data: init status 1, the outstanding
    // requests again, status 0; later file lists change nothing.
    ASSERT_EQ(Download(p, RawRequest(6, {{20, 20, 72, 4}})), 0u);
    g_pSession->sent.clear();
    p.OnSessionJoin(0, 0, CMmSID(7), CMmSID(8));
    ASSERT_EQ(g_pSession->sent.size(), 2u);
    EXPECT_EQ(g_pSession->sent[0], "080101");
    EXPECT_EQ(g_pSession->sent[1], Hex(RawRequest(6, {{20, 20, 72, 4}})));
    EXPECT_EQ(sink.statuses.back(), 0u);
    p.LeaveRVNProvider(0);
}

TEST_F(ProviderFixture, OverdueInitDataAndShortFilesGive3082)
{
    provider_test::OnlineHomeGuard home;
    CRVNProvider p(&sink);
    JoinWithInit(p, 35);
    g_tNow += 120;
    p.OnTimer(p.GetCheckTimer());
    EXPECT_TRUE(sink.statuses.empty());
    g_tNow += 15;
    p.OnTimer(p.GetCheckTimer());
    g_tNow += 15;
    p.OnTimer(p.GetCheckTimer());
    EXPECT_EQ(sink.statuses, (std::vector<uint32_t>{3082, 3082}));

    // Index file 7 listed with 100 data bytes; only 10 arrive before file 8.
    sink.statuses.clear();
    Receive(p, FileList({{20, 1, 7, 172, FileHeader(0x10000), "i7"}, {21, 1, 8, 82, FileHeader(0x10000), "i8"}}));
    for (int round = 0; round < 3; ++round)
        Receive(p, DataResponse(2, 1, {{20, 7, 0, std::string(10, 'a')}, {21, 8, 1, std::string(10, 'b')}}));
    EXPECT_EQ(sink.statuses, (std::vector<uint32_t>{3082, 3082}));  // twice per join
    // The third shortfall passes: the init data end and reach the engine.
    Receive(p, std::string("\x01", 1));
    EXPECT_EQ(sink.data.back(), std::string("\x01", 1));
    EXPECT_EQ(sink.statuses, (std::vector<uint32_t>{3082, 3082}));
    p.LeaveRVNProvider(0);
}

// An online join the session layer makes no session for answers with the
// session layer's reason, or with a failure where it gave none.
TEST_F(ProviderFixture, AnOnlineJoinWithoutASessionAnswersWhyThereIsNone)
{
    provider_test::OnlineHomeGuard home;
    struct Case
    {
        const char* name;
        RvnServerSessionFactory factory;
        uint32_t result;
    } const kCases[] = {
        {"no session manager", [](CRVNProvider*, IRvnServerSession*& pSession) -> CmResult {
             pSession = nullptr;
             return CM_ERROR_NULL_POINTER;
         }, 10005},
        {"success without a session", [](CRVNProvider*, IRvnServerSession*& pSession) -> CmResult {
             pSession = nullptr;
             return CM_OK;
         }, 10001},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RvnSetServerSessionFactory(c.factory);
        RecordingProviderSink engine;
        CRVNProvider p(&engine);
        EXPECT_EQ(JoinOnline(p, 39), c.result);
        EXPECT_TRUE(engine.joins.empty());
        p.LeaveRVNProvider(0);
    }
}

// An empty request or response carries nothing to act on: the engine's are
// refused with 10001 and reach no server, the server's are dropped.
TEST_F(ProviderFixture, EmptyRequestsAndResponsesAreRefusedOrDropped)
{
    provider_test::OnlineHomeGuard home;
    CRVNProvider p(&sink);
    JoinWithInit(p, 38);
    ASSERT_NE(g_pSession, nullptr);
    const size_t sent = g_pSession->sent.size();
    const size_t given = sink.data.size();
    BYTE init[] = {1, 1, 0};  // an init request's bytes, also the init-done response's type
    struct Case
    {
        const char* name;
        BYTE* data;
    } const kCases[] = {{"no bytes", nullptr}, {"a length of 0", init}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(p.DownloadRequest(0, c.data), 10001u);
        EXPECT_EQ(p.PlayRequest(0, c.data), 10001u);
        p.OnReceiveData(CMmSID(7), 0, 0, 0, 0, c.data);
    }
    EXPECT_EQ(g_pSession->sent.size(), sent);
    EXPECT_EQ(sink.data.size(), given);
    EXPECT_TRUE(sink.statuses.empty());
    EXPECT_EQ(p.LeaveRVNProvider(0), 0u);
}

// A cut cancel or play status is dropped whole. The cancel still goes to the
// server, but none of its entries is cancelled here: the entry the cut falls
// in has a session count and no session bytes. A play status without its
// value is not taken for status 0, which tells the engine that the link came
// back.
TEST_F(ProviderFixture, CutCancelsAndPlayStatusesChangeNothing)
{
    provider_test::OnlineHomeGuard home;
    CRVNProvider p(&sink);
    JoinWithDownload(p, 42);
    std::string cancel = Cancel(9, {{5, "\x14"}, {6, "\x14\x15"}});
    cancel.pop_back();  // the second entry's last session byte
    ASSERT_EQ(Download(p, cancel), 0u);
    EXPECT_EQ(g_pSession->sent.back(), Hex(cancel));
    EXPECT_EQ(p.GetRequestList().Size(), 1u);
    Receive(p, DataResponse(4, 5, {{20, 20, 1, std::string(16, 'r')}}));
    EXPECT_EQ(sink.notifies, std::vector<uint32_t>{5});

    for (const std::string& status : {std::string("\x07", 1), std::string("\x07\x00\x00\x00", 4)})
        Receive(p, status);
    EXPECT_TRUE(sink.statuses.empty());
    Receive(p, std::string("\x07\x2A\x00\x00\x00", 5));
    EXPECT_EQ(sink.statuses, std::vector<uint32_t>{42});
    EXPECT_EQ(p.LeaveRVNProvider(0), 0u);
}

// The shortfalls told are counted per online join: a later recording of the
// same provider with a short index file is told of too.
TEST_F(ProviderFixture, EveryOnlineJoinTellsOfItsOwnShortFiles)
{
    provider_test::OnlineHomeGuard home;
    CRVNProvider p(&sink);
    for (const DWORD recordID : {36u, 37u}) {
        SCOPED_TRACE(recordID);
        sink.statuses.clear();
        JoinWithInit(p, recordID);
        Receive(p, FileList({{20, 1, 7, 172, FileHeader(0x10000), "i7"}, {21, 1, 8, 82, FileHeader(0x10000), "i8"}}));
        for (int round = 0; round < 3; ++round)
            Receive(p, DataResponse(2, 1, {{20, 7, 0, std::string(10, 'a')}, {21, 8, 1, std::string(10, 'b')}}));
        EXPECT_EQ(sink.statuses, (std::vector<uint32_t>{3082, 3082}));
        EXPECT_EQ(p.LeaveRVNProvider(0), 0u);
    }
}

// The init-done response checks the last index file and the conference file
// both: when both came short, both are told, and the init data do not end.
TEST_F(ProviderFixture, InitDoneTellsOfBothShortLastFiles)
{
    provider_test::OnlineHomeGuard home;
    CRVNProvider p(&sink);
    JoinWithInit(p, 40);
    Receive(p, FileList({{20, 1, 7, 172, FileHeader(0x10000), "i7"}, {1, 2, 100, 172, FileHeader(0x10000), "conf"}}));
    Receive(p, DataResponse(2, 1, {{20, 7, 0, std::string(10, 'a')}}));
    Receive(p, DataResponse(3, 1, {{1, 100, 0, std::string(10, 's')}}));
    EXPECT_TRUE(sink.statuses.empty());
    Receive(p, std::string("\x01", 1));
    EXPECT_EQ(sink.statuses, (std::vector<uint32_t>{3082, 3082}));
    EXPECT_NE(sink.data.back(), std::string("\x01", 1));
    EXPECT_EQ(p.LeaveRVNProvider(0), 0u);
}

// An engine that gives the recording up from inside the provider's answer
// (the init-finished response with nothing playable, an index it cannot
// use, raw data): the leave comes while the request manager is still in
// the call that answered. Nothing reaches the engine after its leave, the
// manager goes at the end of that tick, and the problem texts of the
// recording are still there for the engine to take.
TEST_F(ProviderFixture, AnEngineLeavingFromInsideAnAnswerLeavesNothingBehind)
{
    // Index records: size, data offset, info, time stamp, then the tag.
    auto indexRecord = [](uint32_t offset, uint32_t time) {
        std::string r;
        PutU32(r, 18);
        PutU32(r, offset);
        PutU16(r, 0);
        PutU32(r, time);
        r += "tag!";
        return r;
    };
    std::string raw;
    PutU32(raw, 6);
    PutU32(raw, 1000);
    PutU16(raw, 0);
    raw += "pixels";
    const std::string conf = FileHeader(0x10000) + raw;
    const std::string goodIndex = FileHeader(0x10000) + indexRecord(72, 1000) + indexRecord(72, 2000);
    const std::string badIndex = FileHeader(0x10000) + std::string(40, '\x7f');
    const std::string data = FileHeader(0x10000) + raw;
    struct Case
    {
        const char* name;
        std::string index;
        char leaveOn;    // the response type whose arrival makes the engine leave (1: init finished)
        bool askRaw;     // the engine asks for raw data after the init
        const char* says;  // what the problem text names, or nothing
    } const kCases[] = {
        {"nothing playable: the leave on the init-finished response", badIndex, 1, false, "is damaged"},
        {"the leave on the first index response", goodIndex, 2, false, ""},
        {"the leave on a raw-data response", goodIndex, 4, true, ""},
        {"an emptied index", FileHeader(0x10000), 1, false, "holds no records"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        class LeavingSink : public RecordingProviderSink
        {
        public:
            void OnPlayRVNData(uint32_t n, uint8_t* d) override
            {
                RecordingProviderSink::OnPlayRVNData(n, d);
                if (left)
                    ++afterLeave;
                else if (n && d[0] == leaveOn && (leaveOn != 1 || n == 1)) {
                    left = true;
                    provider->LeaveRVNProvider(0);
                }
            }
            CRVNProvider* provider = nullptr;
            char leaveOn = 0;
            bool left = false;
            int afterLeave = 0;
        } engine;
        engine.leaveOn = c.leaveOn;
        const std::string path = provider_test::FreshDir("leaving") + "meeting.svk";
        provider_test::WriteFile(path, Container({{0x112, conf}, {0x10D, c.index}, {0x10C, data}}));
        CRVNProvider p(&engine);
        engine.provider = &p;
        ASSERT_EQ(JoinLocal(p, path), 0u);
        CRequestManagerCtrl* ctrl = CRequestManagerCtrl::Instance();
        ASSERT_EQ(p.PlayRequest(3, reinterpret_cast<uint8_t*>(const_cast<char*>("\x01\x01\x00"))), 0u);
        if (c.askRaw) {
            ASSERT_TRUE(provider_test::PumpUntil([&] { return !engine.data.empty() && engine.data.back() == "\x01"; }));
            std::string ask = RawRequest(2, {{4, 4, 72, 16}});
            ASSERT_EQ(p.PlayRequest(uint32_t(ask.size()), reinterpret_cast<uint8_t*>(&ask[0])), 0u);
        }
        ASSERT_TRUE(provider_test::PumpUntil([&] { return engine.left; }));
        EXPECT_EQ(p.GetRequestManager(), nullptr);
        EXPECT_EQ(ctrl->GetManagerCount(), 0u);
        // A further tick deletes what was retired and sends nothing more.
        ASSERT_TRUE(provider_test::PumpUntil([&] { return ctrl->GetRetiredCount() == 0; }));
        for (int i = 0; i < 5; ++i)
            provider_test::HeartBeat();
        EXPECT_EQ(engine.afterLeave, 0);
        void* text = nullptr;
        EXPECT_EQ(p.GetRVNOpt(RVN_PROVIDER_OPT_PROBLEM, text), 0u);
        if (*c.says) {
            ASSERT_NE(text, nullptr);
            EXPECT_NE(std::string(static_cast<const char*>(text)).find(c.says), std::string::npos)
                << static_cast<const char*>(text);
            EXPECT_NE(std::string(static_cast<const char*>(text)).find("application sharing"), std::string::npos);
        } else {
            EXPECT_EQ(text, nullptr) << static_cast<const char*>(text);
        }
        // The provider joins again after such a leave.
        ASSERT_EQ(JoinLocal(p, path), 0u);
        EXPECT_EQ(p.LeaveRVNProvider(0), 0u);
    }
}

// A container cut inside its last file: the raw data the provider hands
// over up to the cut say so while they are handed over (the engine then
// takes the record they end inside as the cut's, told of already, not as a
// damaged one); data that end where they were asked, and the time outside a
// delivery, do not.
TEST_F(ProviderFixture, RawDataThatEndAtTheCutSaySo)
{
    std::string record;
    PutU32(record, 40);
    PutU32(record, 1000);
    PutU16(record, 0);
    record += std::string(40, 'p');
    const std::string data = FileHeader(0x10000) + record + record;
    std::string svk = Container({{0x112, FileHeader(0x10000) + record}, {0x10C, data}});
    // The second record loses its last 30 bytes with the container's end.
    svk.resize(svk.size() - 30);
    const std::string path = provider_test::FreshDir("cutraw") + "meeting.svk";
    provider_test::WriteFile(path, svk);
    class CutSink : public RecordingProviderSink
    {
    public:
        void OnPlayRVNData(uint32_t n, uint8_t* d) override
        {
            RecordingProviderSink::OnPlayRVNData(n, d);
            uint32_t dwCut = 7;
            void* value = &dwCut;
            EXPECT_EQ(provider->GetRVNOpt(RVN_PROVIDER_OPT_CUT, value), 0u);
            cuts.push_back(dwCut);
        }
        CRVNProvider* provider = nullptr;
        std::vector<uint32_t> cuts;
    } engine;
    CRVNProvider p(&engine);
    engine.provider = &p;
    ASSERT_EQ(JoinLocal(p, path), 0u);
    ASSERT_EQ(p.PlayRequest(3, reinterpret_cast<uint8_t*>(const_cast<char*>("\x01\x01\x00"))), 0u);
    ASSERT_TRUE(PumpUntil([&] { return !engine.data.empty() && engine.data.back() == "\x01"; }));
    struct Case
    {
        const char* name;
        uint32_t offset, length;  // 0: the rest of the file
        size_t got;               // the data bytes handed over
        uint32_t cut;
    } const kCases[] = {
        {"the first record, whole", 72, 50, 50, 0},
        {"the rest of the file, to the cut", 72, 0, 70, 1},
        {"the second record, cut", 122, 50, 20, 1},
    };
    WORD num = 2;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        engine.data.clear();
        engine.cuts.clear();
        std::string ask = RawRequest(num++, {{4, 4, c.offset, c.length}});
        ASSERT_EQ(p.PlayRequest(uint32_t(ask.size()), reinterpret_cast<uint8_t*>(&ask[0])), 0u);
        ASSERT_TRUE(PumpUntil([&] { return !engine.data.empty(); }));
        ASSERT_EQ(engine.data.size(), 1u);
        // The response's 17-byte head, then the data.
        EXPECT_EQ(engine.data[0].size(), 17 + c.got);
        EXPECT_EQ(engine.cuts, std::vector<uint32_t>{c.cut});
    }
    uint32_t dwCut = 7;
    void* value = &dwCut;
    EXPECT_EQ(p.GetRVNOpt(RVN_PROVIDER_OPT_CUT, value), 0u);
    EXPECT_EQ(dwCut, 0u);
    EXPECT_EQ(p.LeaveRVNProvider(0), 0u);
}

}  // namespace
