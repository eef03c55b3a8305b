// Request manager: play or download for each answered window, downloads
// counted per file, and the session's downloaded time they advance.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "player/engine/tests/PseFakeParser.h"

namespace {

// Drives the request manager between a host double, which holds the local and complete flags and
// the downloaded times, and a fake parser that records what it is told to send. A test adds a
// window with AddNewRequestInfo and answers it with RequestRawData, which returns 1 for play and 0
// for a download or a refusal. While a download is packed, the parser calls back into the manager
// for download ids, and OnDwonloadNotify on those ids ends the request and raises the session's
// downloaded time. Manager and parser must therefore know each other before the first answer.
struct ReqHostDouble : IPSEReqHost {
    int local = 0, complete = 0;
    std::map<uint32_t, uint32_t> downloaded;
    int IsLocal() override { return local; }
    int IsDownloadComplete() override { return complete; }
    uint32_t GetSessionDownloadedTime(uint32_t s) override { return downloaded[s]; }
    void SetSessionDownloadedTime(uint32_t s, uint32_t t) override
    {
        // The time only rises: 3000 told after 5000 leaves 5000. A session not seen before starts
        // at 0.
        if (t > downloaded[s])
            downloaded[s] = t;
    }
};

// The manager keeps the host's address, so host stays declared before mgr and outlives it.
struct ReqFixture : ::testing::Test {
    ReqHostDouble host;
    CRVNPSEReqMgr mgr{&host};
    PseFakeParser parser;
    const uint8_t request[4] = {1, 2, 3, 4};
    ReqFixture()
    {
        parser.reqMgr = &mgr;
        mgr.Initialize(&parser);
    }
    // Returns the manager's play flag. An empty answer passes length 0 and a null pointer
    // together.
    uint32_t Answer(uint32_t id, uint32_t session, uint32_t s, uint32_t e, bool empty = false)
    {
        return mgr.RequestRawData(id, session, s, e, 1100, empty ? 0 : 4, empty ? nullptr : request);
    }
};

TEST_F(ReqFixture, RequestAndDownloadIdsCountApartFromOne)
{
    EXPECT_EQ(mgr.GetNewRequestId(), 1u);
    EXPECT_EQ(mgr.GetNewRequestId(), 2u);
    EXPECT_EQ(mgr.GetNewDownloadId(), 1u);
    // Request id 0 is refused without using up a download id: the counter stood at 1, and the next
    // call gets 2. That call names request 7, which was never added, and still gets an id.
    EXPECT_EQ(mgr.AddNewDownloadReqInfo(0), 0u);
    EXPECT_EQ(mgr.AddNewDownloadReqInfo(7), 2u);
}

TEST_F(ReqFixture, PlayOrDownloadByWhatIsDownloaded)
{
    // The limit is inclusive: a window ending at 5000 plays, one ending at 5001 is downloaded. No
    // case sends a download notice, so 5000 holds for all of them.
    host.downloaded[20] = 5000;
    struct Case {
        const char* name;
        int local, complete;
        uint32_t end, flag;
    } const kCases[] = {
        {"within the downloaded time", 0, 0, 5000, 1},
        {"beyond it online", 0, 0, 5001, 0},
        {"beyond it, saved recording", 1, 0, 9000, 1},
        {"beyond it, all downloaded", 0, 1, 9000, 1},
    };
    // Each case needs an id of its own, because adding under a present id would keep the earlier
    // record.
    uint32_t id = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        host.local = c.local;
        host.complete = c.complete;
        ++id;
        ASSERT_EQ(mgr.AddNewRequestInfo(id, 20, 100, c.end), id);
        EXPECT_EQ(Answer(id, 20, 100, c.end), c.flag);
        EXPECT_EQ(c.flag ? parser.played.back() : parser.downloaded.back(), id);
    }
}

TEST_F(ReqFixture, RefusedAndUnknownRequests)
{
    // A window that starts after its end leaves no record, so the 0 from the answer below means
    // refused, not download. The parser's empty lists tell the two apart.
    EXPECT_EQ(mgr.AddNewRequestInfo(1, 20, 200, 100), 0u);
    EXPECT_EQ(mgr.HasRequest(1), 0);
    EXPECT_EQ(Answer(1, 20, 0, 10), 0u);
    ASSERT_EQ(mgr.AddNewRequestInfo(2, 20, 0, 10), 2u);
    EXPECT_EQ(mgr.RequestRawData(2, 20, 0, 10, 1004, 4, request), 0u);  // not a raw-data request
    EXPECT_TRUE(parser.played.empty() && parser.downloaded.empty());
    // A second record under a present id keeps the first.
    host.local = 1;
    // The first record was made while the host was online. A new one would now play and answer 1,
    // so the 0 shows that the old one stayed.
    EXPECT_EQ(mgr.AddNewRequestInfo(2, 20, 0, 10), 2u);
    EXPECT_EQ(Answer(2, 20, 0, 10), 0u);
}

TEST_F(ReqFixture, ThreeFileDownloadCompletesOnTheThirdNotice)
{
    // One request is split into three files, each with its own download id.
    parser.downloadFiles = 3;
    ASSERT_EQ(mgr.AddNewRequestInfo(1, 21, 0, 40000), 1u);
    EXPECT_EQ(Answer(1, 21, 0, 40000), 0u);
    ASSERT_EQ(parser.downloadIds.size(), 3u);
    EXPECT_EQ(mgr.IsDownloadNotify(), 0);
    mgr.OnDwonloadNotify(999);  // never registered
    mgr.OnDwonloadNotify(parser.downloadIds[0]);
    mgr.OnDwonloadNotify(parser.downloadIds[1]);
    // Two of three notices, and one for an unknown id, must move nothing; the third then raises
    // the time to the window's end, 40000.
    EXPECT_EQ(host.downloaded[21], 0u);
    EXPECT_EQ(mgr.HasRequest(1), 1);
    mgr.OnDwonloadNotify(parser.downloadIds[2]);
    EXPECT_EQ(host.downloaded[21], 40000u);
    EXPECT_EQ(mgr.HasRequest(1), 0);
    EXPECT_EQ(mgr.IsDownloadNotify(), 1);
}

// A download's last notice raises its session's downloaded time while its
// request is still there: a host looking at both in between never sees the
// window neither requested nor downloaded.
TEST(ReqOrder, DownloadedTimeGoesUpBeforeTheRequestGoes)
{
    struct CountingHost : ReqHostDouble {
        CRVNPSEReqMgr* mgr = nullptr;
        std::vector<size_t> requestsSeen;
        void SetSessionDownloadedTime(uint32_t s, uint32_t t) override
        {
            // Counts the requests before passing the time on, so the list holds what a host would
            // see at that moment.
            requestsSeen.push_back(mgr->GetRequestCount());
            ReqHostDouble::SetSessionDownloadedTime(s, t);
        }
    } host;
    CRVNPSEReqMgr mgr{&host};
    host.mgr = &mgr;
    PseFakeParser parser;
    parser.reqMgr = &mgr;
    mgr.Initialize(&parser);
    const uint8_t request[4] = {1, 2, 3, 4};
    ASSERT_EQ(mgr.AddNewRequestInfo(1, 20, 0, 3000), 1u);
    EXPECT_EQ(mgr.RequestRawData(1, 20, 0, 3000, 1100, sizeof request, request), 0u);
    ASSERT_EQ(parser.downloadIds.size(), 1u);
    mgr.OnDwonloadNotify(parser.downloadIds[0]);
    // One entry of 1: the time was set once, with the request still present. Were the request
    // removed first, the entry would be 0.
    EXPECT_EQ(host.requestsSeen, std::vector<size_t>{1});
    EXPECT_EQ(host.downloaded[20], 3000u);
    EXPECT_EQ(mgr.GetRequestCount(), 0u);
}

// The provider's thread ends downloads while the host's thread answers the
// requests they belong to: every request ends once, none is used after it
// is freed (the address and thread sanitizer runs tell).
TEST(ReqRace, DownloadsEndedWhileTheirRequestsAreAnswered)
{
    // Both threads reach this map, and operator[] may insert even in the getter, so reads take the
    // lock too.
    struct LockedHost : IPSEReqHost {
        std::mutex lock;
        std::map<uint32_t, uint32_t> downloaded;
        int IsLocal() override { return 0; }
        int IsDownloadComplete() override { return 0; }
        uint32_t GetSessionDownloadedTime(uint32_t s) override
        {
            std::lock_guard<std::mutex> guard(lock);
            return downloaded[s];
        }
        void SetSessionDownloadedTime(uint32_t s, uint32_t t) override
        {
            std::lock_guard<std::mutex> guard(lock);
            if (t > downloaded[s])
                downloaded[s] = t;
        }
    } host;
    CRVNPSEReqMgr mgr{&host};
    PseFakeParser parser;  // one file a request; what it records is the host thread's
    parser.reqMgr = &mgr;
    mgr.Initialize(&parser);
    const uint8_t request[4] = {1, 2, 3, 4};
    constexpr uint32_t kRounds = 1000;
    std::atomic<bool> done{false};
    // Sweeps all the ids without knowing which are registered, so a notice can come before, during
    // or after the answer. Notices for ids not yet registered are lost.
    std::thread provider([&] {
        while (!done)
            for (uint32_t id = 1; id <= kRounds; ++id)
                mgr.OnDwonloadNotify(id);
    });
    for (uint32_t round = 0; round < kRounds; ++round) {
        const uint32_t id = mgr.GetNewRequestId();
        // Each window ends beyond what can be downloaded so far, so every round is a download:
        // round 3 asks for 30 to 40 while the time is at most 30.
        mgr.AddNewRequestInfo(id, 20, round * 10, round * 10 + 10);
        mgr.RequestRawData(id, 20, round * 10, round * 10 + 10, 1100, sizeof request, request);
    }
    done = true;
    provider.join();
    // Ends the downloads whose notices came too early, once the other thread has stopped. With one
    // file a request, download ids run from 1 to kRounds.
    for (uint32_t id = 1; id <= kRounds; ++id)
        mgr.OnDwonloadNotify(id);
    EXPECT_EQ(mgr.GetRequestCount(), 0u);
    // The last window, round 999, ends at 999 * 10 + 10 = 10000.
    EXPECT_EQ(host.GetSessionDownloadedTime(20), kRounds * 10);
}

// A download the provider ends while its request is still being sent (the
// parser goes on with the record after registering the download) frees the
// record only once the sending is over: the provider's thread waits for it.
TEST(ReqRace, ADownloadEndedWhileItsRequestIsSentWaitsForTheSending)
{
    struct SlowParser : PseFakeParser {
        std::thread provider;
        uint32_t dwEndSeen = 0;
        explicit SlowParser(CRVNPSEReqMgr& m)
        {
            reqMgr = &m;
            m.Initialize(this);
        }
        // Runs inside RequestRawData, so the record is still in use while the other thread sends
        // its notice.
        int PackRawDataDownloadRequest(PSE_REQUEST_INFO* p) override
        {
            // Set before the thread starts, since the notice may come at once.
            p->dwDownloadCount = 1;
            const uint32_t dwDownloadId = reqMgr->AddNewDownloadReqInfo(p->dwRequestId);
            CRVNPSEReqMgr* pMgr = reqMgr;
            provider = std::thread([pMgr, dwDownloadId] { pMgr->OnDwonloadNotify(dwDownloadId); });
            // Gives the notice time to arrive before the record is read again; a record freed too
            // early would show in dwEnd.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            dwEndSeen = p->dwEnd;
            return 0;
        }
    };
    ReqHostDouble host;
    CRVNPSEReqMgr mgr{&host};
    SlowParser parser(mgr);
    static const uint8_t kFileRange[2] = {5, 6};
    ASSERT_EQ(mgr.AddNewRequestInfo(1, 20, 0, 3000), 1u);
    EXPECT_EQ(mgr.RequestRawData(1, 20, 0, 3000, 1100, sizeof kFileRange, kFileRange), 0u);
    ASSERT_TRUE(parser.provider.joinable());
    // Joined only after RequestRawData has returned: the notice waits for the sending to end, so a
    // join inside the override would never finish.
    parser.provider.join();
    EXPECT_EQ(parser.dwEndSeen, 3000u);
    EXPECT_EQ(mgr.GetRequestCount(), 0u);
    EXPECT_EQ(host.downloaded[20], 3000u);
}

TEST_F(ReqFixture, EmptyAnswersCompleteAtOnce)
{
    ASSERT_EQ(mgr.AddNewRequestInfo(1, 6, 0, 12000), 1u);
    EXPECT_EQ(Answer(1, 6, 0, 12000, true), 0u);
    // With no file to fetch, no notice will come, so the answer itself raises the time and removes
    // the request.
    EXPECT_EQ(host.downloaded[6], 12000u);
    EXPECT_EQ(mgr.HasRequest(1), 0);
    EXPECT_EQ(mgr.IsDownloadNotify(), 1);
    host.local = 1;
    ASSERT_EQ(mgr.AddNewRequestInfo(2, 6, 0, 20000), 2u);
    EXPECT_EQ(Answer(2, 6, 0, 20000, true), 1u);
    EXPECT_EQ(mgr.HasRequest(2), 0);
    // The played window is removed too, but nothing was downloaded, so the time stays at 12000 and
    // not 20000.
    EXPECT_EQ(host.downloaded[6], 12000u);
}

TEST_F(ReqFixture, CancelListsEveryRequestAndKeepsDownloads)
{
    mgr.AddNewRequestInfo(mgr.GetNewRequestId(), 20, 0, 10);  // online, not downloaded: download
    // Switched between the two adds: at the cancel the host is local for both, yet the first
    // request is still kept as a download.
    host.local = 1;
    mgr.AddNewRequestInfo(mgr.GetNewRequestId(), 1, 0, 10);  // play
    mgr.CancelRequest();
    EXPECT_EQ(parser.cancelled, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(mgr.HasRequest(1), 1);
    EXPECT_EQ(mgr.HasRequest(2), 0);
    // The cancel took the next id.
    EXPECT_EQ(mgr.GetNewRequestId(), 4u);
    // This notice removes the kept download request as well.
    mgr.OnPlayRequestEndNotify(1);
    EXPECT_EQ(mgr.GetRequestCount(), 0u);
}

TEST_F(ReqFixture, InitRequestTakesTheCounterOfItsPath)
{
    mgr.RequestInitData();
    host.local = 1;
    mgr.RequestInitData();
    // Both get 1 because each path counts apart; with a shared counter the second would be 2.
    EXPECT_EQ(parser.calls, (std::vector<std::string>{"init request 1", "init request 1"}));
    EXPECT_EQ(mgr.GetNewRequestId(), 2u);
    EXPECT_EQ(mgr.GetNewDownloadId(), 2u);
}

}  // namespace
