// The recorded-data player against a fake engine and framework: index and
// cache index deliveries, the requests an announcement makes (their file
// areas and range splits), blocks stored and delivered to the remote view's
// sinks, play commands, buffer reports, sync PDUs and the blocks that hold
// playback.
#include "docshare/model/PDDataBlock.h"
#include "docshare/playback/ArmSinks.h"
#include "docshare/playback/PDPduDkx.h"
#include "docshare/playback/PDRvnApp.h"
#include "docshare/playback/tests/EngineFakes.h"
#include "docshare/playback/tests/FakeDocView.h"
#include "player/audio/tests/PseRecordBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace enginefakes;

struct FakeFramework : IRVNPlayCCSink {
    RVNBOOL NotifyInfo(uint32_t n, const tagCCNotifyInfo* p) override
    {
        EXPECT_EQ(n, 1u);
        EXPECT_EQ(p->wdSubVer, 100);
        EXPECT_EQ(p->dwPduLen, 24u);
        if (p->dwInfoType == RVN_CC_PFW_INFO_PROBLEM) {
            problems.emplace_back(reinterpret_cast<const char*>(p->lpByte), p->dwInfoSize);
            return 1;
        }
        EXPECT_EQ(p->dwInfoType, 1u);
        EXPECT_EQ(p->dwInfoSize, 0u);
        EXPECT_EQ(p->lpByte, nullptr);
        shown.push_back(int(p->dwInfoParam));
        return 1;
    }
    std::vector<int> shown;
    std::vector<std::string> problems;
};

// A remote view's sink: the bytes of each block it is handed.
struct FakeSharedDataSink : IArmSharedDataSink {
    int32_t SharedDataReceived(uint32_t ape, uint32_t id, uint32_t handle, int16_t result) override
    {
        EXPECT_EQ(ape, 0u);
        if (result == kDvSharedDataDamaged) {
            lost.push_back(id);
            return names;
        }
        EXPECT_EQ(result, 0);
        CPDDataBlock block;
        block.FromHandle(handle);
        Bytes b(block.GetSize());
        block.Read(0, b.data(), uint32_t(b.size()));
        got.push_back({id, b});
        return 0;
    }
    std::vector<std::pair<uint32_t, Bytes>> got;
    std::vector<uint32_t> lost;
    // What SharedDataReceived answers for a lost block: 1, it named the
    // page that waits.
    int32_t names = 0;
};

Bytes CacheIndex(std::initializer_list<std::pair<uint32_t, uint32_t>> offsetsAndHandles)
{
    CPDMemArchive ar;
    for (const auto& oh : offsetsAndHandles) {
        CRVNCacheIndexRecord r;
        r.m_nFileOffset = oh.first;
        r.m_nCacheHandle = oh.second;
        r.m_nGroupID = kFakeDoc;
        EXPECT_TRUE(r.SerializeTo(ar));
    }
    return Bytes(ar.GetBuffer(), ar.GetBuffer() + ar.GetArchiveSize());
}

struct App {
    FakeEngine engine;
    FakeFramework framework;
    FakeDocView view;
    CPDRvnApp app;
    IRVNCCPSESink* sink = nullptr;
    IRVNPlayCCCtl* ctl = nullptr;

    App()
    {
        EXPECT_EQ(app.Initialize(6, &engine, &framework, &sink, &ctl), 1);
        app.AttachDocView(view);
    }
    uint32_t Deliver(uint32_t session, uint32_t type, const Bytes& b, uint32_t control = 0)
    {
        return sink->OnDataIndication(session, control, type, uint32_t(b.size()), b.data());
    }
    // A document with page 1 whose block is 0x55, shown from 40 on; the
    // cache index of file 9 lists 0x55 at 0 and 0x66 at 100.
    void PageOne()
    {
        Deliver(6, 1001,
                InitPdu(6, 1, true,
                        Concat({IndexRecord(10, 18, 2, kFakeDoc, PD_NO_ID, PD_NO_ID),
                              IndexRecord(20, 20, 2, kFakeDoc, PD_NO_ID, PD_NO_ID),
                              IndexRecord(30, 21, 3, kFakeDoc, 1, 0x55),
                              IndexRecord(40, 23, 3, kFakeDoc, 1, PD_NO_ID)})));
        Deliver(99, 1001, InitPdu(99, 9, true, CacheIndex({{0, 0x55}, {100, 0x66}})));
    }
};

TEST(PDRvnApp, AnAnnouncementAsksForThePagesBlock)
{
    App a;
    a.PageOne();
    EXPECT_EQ(a.app.GetPlayer().GetPduMgr().GetPdus().size(), 4u);
    EXPECT_EQ(a.app.GetPlayer().GetPduMgr().GetPdus()[3]->GetIndex(), 4u);
    EXPECT_EQ(a.app.NotifyRequestData(7, 6, 0, 1000, 0), 0u);
    ASSERT_EQ(a.engine.requests.size(), 1u);
    const FakeEngine::Request& r = a.engine.requests[0];
    EXPECT_EQ(std::vector<uint32_t>({r.id, r.session, r.start, r.end, r.code, uint32_t(r.bytes.size())}),
              std::vector<uint32_t>({7, 99, 0, 1000, 1100, 26}));
    uint32_t session = 0;
    EXPECT_EQ(Areas(r.bytes, session), (std::vector<std::vector<uint32_t>>{{9, 0, 100}}));
    EXPECT_EQ(session, 6u);

    // The block comes: stored, and not asked for again.
    EXPECT_EQ(a.Deliver(99, 1006, CachePdu(0x55, {9, 8, 7})), 1u);
    EXPECT_TRUE(a.app.GetShareDataMgr().IsReady(0x55));
    a.engine.requests.clear();
    a.app.NotifyRequestData(8, 6, 0, 1000, 0);
    ASSERT_EQ(a.engine.requests.size(), 1u);
    EXPECT_EQ(a.engine.requests[0].id, 8u);
    EXPECT_TRUE(a.engine.requests[0].bytes.empty());
}

// Data the recording lacks or holds damaged reach the problem dialog: a
// block the cache index does not list (once), each page whose content does
// not read (once each) and the shared objects (once).
TEST(PDRvnApp, MissingAndDamagedDataAreToldOnce)
{
    App a;
    // PageOne's document, with a cache index that lacks page 1's block.
    a.Deliver(6, 1001,
              InitPdu(6, 1, true,
                      Concat({IndexRecord(10, 18, 2, kFakeDoc, PD_NO_ID, PD_NO_ID),
                              IndexRecord(20, 20, 2, kFakeDoc, PD_NO_ID, PD_NO_ID),
                              IndexRecord(30, 21, 3, kFakeDoc, 1, 0x55),
                              IndexRecord(40, 23, 3, kFakeDoc, 1, PD_NO_ID)})));
    a.Deliver(99, 1001, InitPdu(99, 9, true, CacheIndex({{100, 0x66}})));
    a.app.NotifyRequestData(7, 6, 0, 1000, 0);
    a.app.NotifyRequestData(8, 6, 0, 1000, 0);
    ASSERT_EQ(a.framework.problems.size(), 1u);
    EXPECT_NE(a.framework.problems[0].find("cache index lists no data"), std::string::npos);
    a.app.OnDataDamaged(kFakeDoc, 1);
    a.app.OnDataDamaged(kFakeDoc, 1);
    a.app.OnDataDamaged(kFakeDoc, 0);
    a.app.OnDataDamaged(kFakeDoc, -1);
    a.app.OnDataDamaged(kFakeDoc, -1);
    ASSERT_EQ(a.framework.problems.size(), 4u);
    EXPECT_EQ(a.framework.problems[1].rfind("Page 2 of a shared document is damaged", 0), 0u);
    EXPECT_EQ(a.framework.problems[2].rfind("Page 1 of a shared document", 0), 0u);
    EXPECT_NE(a.framework.problems[3].find("objects the pages share"), std::string::npos);
    // A page the module could not keep is the computer's problem, not the
    // recording's: said once, with the folder.
    a.app.OnPageNotKept(kFakeDoc, 2);
    a.app.OnPageNotKept(kFakeDoc, 3);
    ASSERT_EQ(a.framework.problems.size(), 5u);
    EXPECT_EQ(a.framework.problems[4].rfind("Page 3 of a shared document (and any after it) cannot be kept", 0), 0u)
        << a.framework.problems[4];
    EXPECT_NE(a.framework.problems[4].find(".torva/tmpfile cannot be made or written"), std::string::npos)
        << a.framework.problems[4];
    // Index records that name no PDU the view knows: said once, with their
    // count.
    for (int i = 0; i < 2; ++i)
        a.Deliver(6, 1001,
                  InitPdu(6, 1, true,
                          Concat({IndexRecord(50, 0, 0xEE, kFakeDoc, 1, PD_NO_ID),
                                  IndexRecord(60, 0, 0xEE, kFakeDoc, 1, PD_NO_ID)})));
    ASSERT_EQ(a.framework.problems.size(), 6u);
    EXPECT_EQ(a.framework.problems[5].rfind("The index of the shared documents is damaged: 2 records of it", 0), 0u)
        << a.framework.problems[5];
}

// A drawing library that did not start reaches the problem dialog once, by
// its name, however often the viewer starts over it.
TEST(PDRvnApp, MissingDrawingLibraryIsToldOnce)
{
    App a;
    a.app.OnDrawingLibraryMissing("libgdiplus.so");
    a.app.OnDrawingLibraryMissing("libgdiplus.so");
    ASSERT_EQ(a.framework.problems.size(), 1u);
    EXPECT_EQ(a.framework.problems[0], "The drawing library libgdiplus.so did not start: documents are drawn "
                                       "without text layout, gradients or pictures.");
}

TEST(PDRvnApp, ManyAreasSplitOverTheRange)
{
    App a;
    // 600 blocks in file 9, 10 bytes apart.
    CPDMemArchive ar;
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < 600; ++i) {
        CRVNCacheIndexRecord r;
        r.m_nFileOffset = i * 10;
        r.m_nCacheHandle = 1000 + i;
        r.SerializeTo(ar);
        ids.push_back(1000 + i);
    }
    a.Deliver(99, 1001, InitPdu(99, 9, true, Bytes(ar.GetBuffer(), ar.GetBuffer() + ar.GetArchiveSize())));
    ASSERT_EQ(a.app.RequestShareDataToServer(7, 6, 1000, 2200, ids), 1);
    ASSERT_EQ(a.engine.requests.size(), 3u);
    struct Want {
        uint32_t id, start, end;
        size_t areas;
    } const kWant[] = {{7, 1000, 1510, 255}, {500, 1510, 2020, 255}, {501, 2020, 2200, 90}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const FakeEngine::Request& r = a.engine.requests[i];
        EXPECT_EQ(r.id, kWant[i].id);
        EXPECT_EQ(r.start, kWant[i].start);
        EXPECT_EQ(r.end, kWant[i].end);
        uint32_t session = 0;
        EXPECT_EQ(Areas(r.bytes, session).size(), kWant[i].areas);
        EXPECT_EQ(r.bytes.size(), 14 + 12 * kWant[i].areas);
    }
    // Areas in order: the last of the first request, the first of the next.
    uint32_t session = 0;
    EXPECT_EQ(Areas(a.engine.requests[1].bytes, session)[0], (std::vector<uint32_t>{9, 2550, 10}));
    // A range of nearly 2^32 ms: the parts stay inside it.
    a.engine.requests.clear();
    a.app.GetShareDataMgr().Clear();
    ASSERT_EQ(a.app.RequestShareDataToServer(7, 6, 0, 0xFFFFFF00, ids), 1);
    ASSERT_EQ(a.engine.requests.size(), 3u);
    EXPECT_EQ(a.engine.requests[0].end, uint32_t((uint64_t(0xFFFFFF00) * 255 + 599) / 600));
    EXPECT_EQ(a.engine.requests[2].end, 0xFFFFFF00u);
}

TEST(PDRvnApp, CacheIndexLengths)
{
    App a;
    // Two PDUs of file 9, then file 4: each area runs to the next one of
    // its file; the last of a file has length 0.
    a.Deliver(99, 1001, InitPdu(99, 9, false, CacheIndex({{0, 1}, {100, 2}})));
    EXPECT_TRUE(a.app.GetServerCacheMap().empty());
    a.Deliver(6, 1001, InitPdu(99, 9, false, CacheIndex({{250, 3}})));
    a.Deliver(99, 1001, InitPdu(99, 4, true, CacheIndex({{40, 4}, {10, 2}})));
    std::vector<std::vector<uint32_t>> got;
    for (const auto& e : a.app.GetServerCacheMap())
        got.push_back({e.first, e.second.m_nFileID, e.second.m_nFileOffset, e.second.m_nLength});
    EXPECT_EQ(got, (std::vector<std::vector<uint32_t>>{
                       {1, 9, 0, 100}, {2, 9, 100, 150}, {2, 4, 10, 0}, {3, 9, 250, 0}, {4, 4, 40, 0xFFFFFFE2}}));
    // An id with two areas is asked for with both, in index order.
    a.app.RequestShareDataToServer(7, 6, 0, 10, {2});
    uint32_t session = 0;
    EXPECT_EQ(Areas(a.engine.requests.at(0).bytes, session),
              (std::vector<std::vector<uint32_t>>{{9, 100, 150}, {4, 10, 0}}));
}

TEST(PDRvnApp, BlocksReachTheSinksThatWait)
{
    App a;
    a.PageOne();
    FakeSharedDataSink first, second;
    EXPECT_EQ(a.app.ApeRequestSharedData(0, 0x66, nullptr), -1);
    // Never asked for and no sink: 0.
    EXPECT_EQ(a.app.ApeRequestSharedDataFirst(0, 0x66), 0);
    EXPECT_EQ(a.app.ApeRequestSharedData(0, 0x66, &first), 0);
    EXPECT_EQ(a.app.ApeRequestSharedData(0, 0x66, &second), 0);
    ASSERT_EQ(a.engine.requests.size(), 2u);
    uint32_t session = 0;
    EXPECT_EQ(Areas(a.engine.requests[1].bytes, session), (std::vector<std::vector<uint32_t>>{{9, 100, 0}}));
    EXPECT_EQ(session, 6u);
    // An id the index does not list: nothing asked, no sink kept.
    EXPECT_EQ(a.app.ApeRequestSharedData(0, 0x77, &first), 0);
    EXPECT_EQ(a.engine.requests.size(), 2u);

    // The block wakes the second sink only, once.
    a.Deliver(99, 1006, CachePdu(0x66, {1, 2, 3}));
    EXPECT_TRUE(first.got.empty());
    ASSERT_EQ(second.got.size(), 1u);
    EXPECT_EQ(second.got[0], (std::pair<uint32_t, Bytes>{0x66, {1, 2, 3}}));
    a.Deliver(99, 1006, CachePdu(0x66, {4, 5}));
    EXPECT_EQ(second.got.size(), 1u);
    // Stored: handed over at once, the first block kept.
    EXPECT_EQ(a.app.ApeRequestSharedData(0, 0x66, &first), 0);
    ASSERT_EQ(first.got.size(), 1u);
    EXPECT_EQ(first.got[0].second, (Bytes{1, 2, 3}));

    // Asked for before, no sink on its entry: -1.
    a.app.RequestShareDataToServer(9, 6, 0, 0, {0x55});
    EXPECT_EQ(a.app.ApeRequestSharedDataFirst(0, 0x55), -1);
}

// A block the recording lost (it comes without data) is not kept: the sink
// that waits hears so, and so does one that asks later, without a request
// that would never be answered; a block under an id the cache index does
// not list is told of once.
TEST(PDRvnApp, LostBlocksAreToldToTheirSinks)
{
    App a;
    a.PageOne();
    FakeSharedDataSink waiting, later;
    EXPECT_EQ(a.app.ApeRequestSharedData(0, 0x66, &waiting), 0);
    const size_t asked = a.engine.requests.size();
    a.Deliver(99, 1006, CachePdu(0x66, {}));
    EXPECT_EQ(waiting.lost, std::vector<uint32_t>{0x66});
    EXPECT_TRUE(waiting.got.empty());
    EXPECT_FALSE(a.app.GetShareDataMgr().IsReady(0x66));
    EXPECT_EQ(a.app.ApeRequestSharedData(0, 0x66, &later), 0);
    EXPECT_EQ(later.lost, std::vector<uint32_t>{0x66});
    EXPECT_EQ(a.engine.requests.size(), asked);
    EXPECT_TRUE(a.framework.problems.empty());
    a.Deliver(99, 1006, CachePdu(0x12345, {1}));
    a.Deliver(99, 1006, CachePdu(0x12346, {1}));
    ASSERT_EQ(a.framework.problems.size(), 1u);
    EXPECT_NE(a.framework.problems[0].find("cache index does not list"), std::string::npos);
}

// A cache record lost before its block's handle could be read (an upload
// of no data under the unknown handle): the first block asked for that has
// not come is the one lost, and its sink, asked to name the page that waits
// for it, is told; the block stays asked for (it is not taken as lost). With
// no block outstanding, or a sink that finds no page waiting, the line says
// which page it was cannot be known, once.
TEST(PDRvnApp, ABlockLostWithItsHandleNamesTheBlockAskedFor)
{
    App a;
    a.PageOne();
    FakeSharedDataSink sink;
    sink.names = 1;
    a.app.RequestShareDataToServer(9, 6, 0, 0, {0x55, 0x66});
    EXPECT_EQ(a.app.ApeRequestSharedData(0, 0x66, &sink), 0);
    // 0x55 came; 0x66's record was lost with its handle.
    a.Deliver(99, 1006, CachePdu(0x55, {1}));
    a.Deliver(99, 1006, CachePdu(kDvUnknownCacheHandle, {}));
    EXPECT_EQ(sink.lost, std::vector<uint32_t>{0x66});
    EXPECT_TRUE(a.framework.problems.empty());
    // Not taken as lost: asked again, it is asked for and comes.
    const size_t asked = a.engine.requests.size();
    EXPECT_EQ(a.app.ApeRequestSharedData(0, 0x66, &sink), 0);
    EXPECT_EQ(a.engine.requests.size(), asked + 1);
    a.Deliver(99, 1006, CachePdu(0x66, {2}));
    ASSERT_EQ(sink.got.size(), 1u);
    // Nothing outstanding: which block cannot be known, said once.
    a.Deliver(99, 1006, CachePdu(kDvUnknownCacheHandle, {}));
    a.Deliver(99, 1006, CachePdu(kDvUnknownCacheHandle, {}));
    ASSERT_EQ(a.framework.problems.size(), 1u);
    EXPECT_NE(a.framework.problems[0].find("cannot be known"), std::string::npos) << a.framework.problems[0];
    EXPECT_EQ(sink.lost.size(), 1u);
}

// A video on a shared page that notes the times its media is resumed.
struct ResumedVideo : CPDOxsyncvd {
    using CPDOxsyncvd::CPDOxsyncvd;
    bool Resume(uint32_t t, IRVNDocView&) override
    {
        resumes.push_back(t);
        return true;
    }
    std::vector<uint32_t> resumes;
};

TEST(PDRvnApp, PlayCommandsAndBufferReports)
{
    App a;
    for (const FakeRecord& r : {Rec(2, 18, 10, kFakeDoc, PD_NO_ID, 'D'), Rec(3, 21, 20, kFakeDoc, 0, 'P', 1000)})
        a.app.GetPlayer().AddPduIntp(MakeFakeIntp(r));
    CPDPduPage* page = a.app.GetPlayer().GetPduMgr().FindDoc(kFakeDoc)->FindPage(0);
    ASSERT_NE(page, nullptr);
    auto owned = std::make_unique<ResumedVideo>(*page, 42, 30);
    ResumedVideo& video = *owned;
    ASSERT_TRUE(page->AddDKXObject(std::move(owned)));
    struct Step {
        const char* name;
        uint32_t command;  // 0: a buffer report of `level`
        uint32_t level;
        int result;
        uint32_t status;
        uint32_t playerStatus;
        bool buffering;
        bool resumed;  // the documents' media resumed
    } const kSteps[] = {
        {"play", 1, 0, 1, 1, 1, false, false},
        {"buffer low", 0, 50, 0, 1, 2, true, false},
        {"buffer still low", 0, 60, 1, 1, 2, true, false},
        {"resume while buffering", 3, 0, 1, 1, 2, true, false},
        {"buffer full", 0, 100, 0, 1, 1, false, true},
        {"pause", 2, 0, 1, 2, 2, false, false},
        {"buffer low while paused", 0, 50, 1, 2, 2, false, false},
        {"buffer full while paused", 0, 100, 1, 2, 2, false, false},
        {"seek while paused", 5, 0, 1, 5, 2, false, false},
        {"play after the seek", 1, 0, 1, 1, 1, false, true},
        {"seek while playing", 5, 0, 1, 5, 1, false, false},
        {"play after a seek from play", 1, 0, 1, 1, 1, false, false},
        // The player is reset by its stop: idle.
        {"stop", 4, 0, 1, 4, 0, false, false},
        {"command 7", 7, 0, 1, 4, 0, false, false},
        {"play after stop", 1, 0, 1, 1, 1, false, true},
    };
    for (const Step& s : kSteps) {
        SCOPED_TRACE(s.name);
        video.resumes.clear();
        const int result =
            s.command ? a.ctl->HandlePlayCmd(s.command, 100) : a.ctl->HandleCtlInfo(5, s.level, 0, nullptr);
        EXPECT_EQ(result, s.result);
        EXPECT_EQ(a.app.GetStatus(), s.status);
        EXPECT_EQ(a.app.GetPlayer().GetStatus(), s.playerStatus);
        EXPECT_EQ(a.app.IsBuffering(), s.buffering);
        EXPECT_EQ(!video.resumes.empty(), s.resumed);
    }
    EXPECT_EQ(a.ctl->HandleCtlInfo(4, 50, 0, nullptr), 0);
}

// The record times of the user PDU; one that does not read gives none.
TEST(PDRvnApp, UserPdusGiveTheRecordTimes)
{
    App a;
    CPSESendUserPDU user;
    user.SetTimes(5, 1000, 9000, 0, 0);
    const std::string b = PseRecordBytes(user);
    Bytes bytes(b.begin(), b.end());
    EXPECT_EQ(a.Deliver(6, 1003, bytes), 1u);
    EXPECT_EQ(a.app.GetRecordStartTime(), 1000u);
    EXPECT_EQ(a.app.GetRecordEndTime(), 9000u);
    bytes.resize(9);
    a.Deliver(6, 1003, bytes);
    EXPECT_EQ(a.app.GetRecordStartTime(), 0u);
    EXPECT_EQ(a.app.GetRecordEndTime(), 0u);
}

TEST(PDRvnApp, SyncPdusMoveTheClockAndEndFarBlocks)
{
    App a;
    a.PageOne();
    a.ctl->HandlePlayCmd(1, 1000);
    a.Deliver(6, 1005, SyncPdu(1000));
    EXPECT_EQ(a.app.GetPlayer().GetPlayTime(), 1000u);
    // A sync that does not read leaves the clock.
    Bytes cut = SyncPdu(5);
    cut.resize(9);
    a.Deliver(6, 1005, cut);
    EXPECT_EQ(a.app.GetPlayer().GetPlayTime(), 1000u);
    EXPECT_EQ(a.app.GetCurPlayTime(), 1000u);

    // The page's block is missing: playback waits for it.
    EXPECT_TRUE(a.app.Block(kFakeDoc, 1, 3));
    EXPECT_TRUE(a.app.IsSyncBlocked());
    EXPECT_TRUE(a.app.GetPlayer().IsPaused());
    EXPECT_EQ(a.engine.log, std::vector<std::string>{"wait 6"});
    a.Deliver(6, 1005, SyncPdu(1150));
    EXPECT_TRUE(a.app.IsSyncBlocked());
    a.Deliver(6, 1005, SyncPdu(1400));
    EXPECT_FALSE(a.app.IsSyncBlocked());
    EXPECT_FALSE(a.app.GetPlayer().IsPaused());
    EXPECT_EQ(a.engine.log, (std::vector<std::string>{"wait 6", "ready 6"}));
    // An object without any shared data plays on.
    EXPECT_TRUE(a.app.Block(0x30000, 0, 0));
    EXPECT_FALSE(a.app.IsSyncBlocked());
}

TEST(PDRvnApp, SeeksEndWithTheirData)
{
    App a;
    a.PageOne();
    a.ctl->HandlePlayCmd(1, 0);
    // Not seeking: an empty delivery with the seek's end does nothing.
    EXPECT_EQ(a.sink->OnDataIndication(6, 2002, 1004, 0, nullptr), 0u);
    EXPECT_TRUE(a.engine.log.empty());
    // A seek to a time the document is shown: its block is asked for, and
    // the seek ends when it comes.
    a.ctl->HandlePlayCmd(5, 500);
    EXPECT_TRUE(a.app.IsSkipBlocked());
    a.app.NotifyRequestData(11, 6, 500, 1500, 0);
    EXPECT_TRUE(a.app.IsSkipBlocked());
    a.Deliver(99, 1006, CachePdu(0x55, {1}));
    EXPECT_FALSE(a.app.IsSkipBlocked());
    EXPECT_EQ(a.engine.log, std::vector<std::string>{"ready 6"});
    // A seek whose range needs nothing ends at its announcement.
    a.ctl->HandlePlayCmd(5, 700);
    a.app.NotifyRequestData(12, 6, 700, 1700, 0);
    EXPECT_FALSE(a.app.IsSkipBlocked());
    EXPECT_EQ(a.engine.requests.back().id, 12u);
    EXPECT_TRUE(a.engine.requests.back().bytes.empty());
    // The seek's end marker.
    a.ctl->HandlePlayCmd(5, 800);
    a.sink->OnDataIndication(6, 2002, 1004, 0, nullptr);
    EXPECT_FALSE(a.app.IsSkipBlocked());
    EXPECT_EQ(a.engine.log.size(), 3u);
    // A cache PDU that does not read, while a seek waits for no block,
    // ends the seek as any block would.
    a.ctl->HandlePlayCmd(5, 900);
    ASSERT_TRUE(a.app.IsSkipBlocked());
    const uint8_t kShort[] = {1, 0, 2};
    EXPECT_EQ(a.sink->OnDataIndication(99, 0, 1006, sizeof kShort, kShort), 1u);
    EXPECT_FALSE(a.app.IsSkipBlocked());
    EXPECT_EQ(a.engine.log.size(), 4u);
    // So does a cache record lost with its block's handle.
    a.ctl->HandlePlayCmd(5, 950);
    ASSERT_TRUE(a.app.IsSkipBlocked());
    a.Deliver(99, 1006, CachePdu(kDvUnknownCacheHandle, {}));
    EXPECT_FALSE(a.app.IsSkipBlocked());
    EXPECT_EQ(a.engine.log.size(), 5u);
}

TEST(PDRvnApp, TheModuleStandsInForTheNodeController)
{
    App a;
    EXPECT_TRUE(a.app.GetPlayer().IsTimerRunning());
    const uint8_t pdu[] = {1, 2, 3};
    EXPECT_EQ(a.app.ApeSendData(0, 1, 0, pdu, 3, 0, 1), 1);
    EXPECT_EQ(a.app.ApeSendData(0, 1, 0, nullptr, 3, 0, 1), 0);
    EXPECT_EQ(a.app.ApeSendData(0, 1, 0, pdu, 0, 0, 1), 0);
    EXPECT_EQ(a.app.GetPlayer().GetQueuedPduCount(), 1u);
    // The short form sends the first buffer only, the long one nothing.
    const uint8_t extra[] = {9};
    EXPECT_EQ(a.app.ApeSendDataEx(0, 1, 0, pdu, 3, extra, 1, 0), 1);
    EXPECT_EQ(a.app.ApeSendDataEx(0, 1, 0, nullptr, 0, extra, 1, 0), 0);
    EXPECT_EQ(a.app.GetPlayer().GetQueuedPduCount(), 2u);
    IArmNodeController& arm = a.app;
    EXPECT_EQ(arm.ApeSendDataEx(0, 1, 0, pdu, 3, extra, 1, 0, 0, 0), 0);
    EXPECT_EQ(a.app.GetPlayer().GetQueuedPduCount(), 2u);
    EXPECT_EQ(a.app.AttachDocView(a.view), 1);
    // Clear forgets records, index and blocks, and shows the information.
    a.PageOne();
    a.Deliver(99, 1006, CachePdu(0x55, {1}));
    a.ctl->HandlePlayCmd(6, 0);
    EXPECT_TRUE(a.app.GetPlayer().GetPduMgr().GetPdus().empty());
    EXPECT_TRUE(a.app.GetServerCacheMap().empty());
    EXPECT_FALSE(a.app.GetShareDataMgr().IsReady(0x55));
    EXPECT_EQ(a.framework.shown, std::vector<int>{1});
    // The store takes blocks again after the clear.
    a.PageOne();
    a.Deliver(99, 1006, CachePdu(0x55, {2}));
    FakeSharedDataSink s;
    a.app.ApeRequestSharedData(0, 0x55, &s);
    ASSERT_EQ(s.got.size(), 1u);
    EXPECT_EQ(s.got[0].second, Bytes{2});
    // Sessions and types: other sessions 0, unknown types of ours 1.
    EXPECT_EQ(a.Deliver(7, 1001, Bytes{1}), 0u);
    EXPECT_EQ(a.Deliver(6, 1234, Bytes{1}), 1u);
    EXPECT_EQ(a.Deliver(99, 1004, Bytes{1}), 1u);
}

}  // namespace

namespace {

// An animated page through the engine's deliveries: a document with pages 1
// and 2 (made at 30 and 35), page 1 shown at 40 with animation events at
// 100, 200 and 300 and an annotation at 250, page 2 shown at 400, page 1
// again at 500 with events at 600 and 700.
const uint32_t kAnimEvents[] = {100, 200, 300, 600, 700};

void AnimatedPage(App& a)
{
    auto rec = [](uint32_t t, uint8_t event, uint8_t type, uint32_t page, char kind) {
        return IndexRecord(t, event, type, kFakeDoc, page, PD_NO_ID,
                           FakeDocView::Pdu(kind, kFakeDoc, page == PD_NO_ID ? 0 : page, t));
    };
    Bytes all = Concat({rec(10, 18, 2, PD_NO_ID, 'D'), rec(20, 20, 2, PD_NO_ID, '-'), rec(30, 21, 3, 1, 'P'),
                        rec(35, 21, 3, 2, 'P'), rec(40, 23, 3, 1, '-')});
    for (const Bytes& b : {rec(100, 1, 24, 1, '-'), rec(200, 1, 24, 1, '-'), rec(250, 1, 4, 1, '-'),
                           rec(300, 1, 24, 1, '-'), rec(400, 23, 3, 2, '-'), rec(500, 23, 3, 1, '-'),
                           rec(600, 1, 24, 1, '-'), rec(700, 1, 24, 1, '-')})
        all.insert(all.end(), b.begin(), b.end());
    a.Deliver(6, 1001, InitPdu(6, 1, true, all));
}

// The animation events page 1 shows at the end of the log: those replayed
// since the page was last made current or its animations cleared.
std::vector<uint32_t> ShownEvents(const std::vector<std::string>& log)
{
    std::vector<uint32_t> shown;
    for (const std::string& s : log) {
        if (s == "page 131077 1" || s == "clear animations 131077 1") {
            shown.clear();
            continue;
        }
        for (uint32_t t : kAnimEvents) {
            if (s == "pdu " + std::to_string(t))
                shown.push_back(t);
        }
    }
    return shown;
}

}  // namespace

// Play started inside the animated page (a seek) replays the page's
// animation events as continuous play up to that time has them shown: only
// those of the page's latest showing, in their recorded order; the
// annotation of its first showing is drawn once all the same. A seek from
// the first showing on into the second starts the page's animation over.
TEST(PDRvnApp, ASeekIntoAnAnimatedPageReplaysWhatPlayFromTheStartShows)
{
    const struct {
        uint32_t t;
        std::vector<uint32_t> shown;
        uint32_t nSeekBefore;  // 0: none
    } kCases[] = {{260, {100, 200}, 0}, {350, {100, 200, 300}, 0}, {650, {600}, 0}, {650, {600}, 350}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.t) + " after " + std::to_string(c.nSeekBefore));
        App played;
        AnimatedPage(played);
        played.ctl->HandlePlayCmd(1, 0);
        for (uint32_t t = 0; t <= c.t; t += 20) {
            played.Deliver(6, 1005, SyncPdu(t));
            played.app.GetPlayer().OnTimer();
        }
        played.Deliver(6, 1005, SyncPdu(c.t));
        for (int i = 0; i < 5; ++i)
            played.app.GetPlayer().OnTimer();
        const std::vector<std::string> playedLog = played.view.Take();
        EXPECT_EQ(ShownEvents(playedLog), c.shown) << "played from the start";

        App sought;
        AnimatedPage(sought);
        if (c.nSeekBefore) {
            sought.ctl->HandlePlayCmd(5, c.nSeekBefore - 1);
            sought.ctl->HandlePlayCmd(1, c.nSeekBefore);
            sought.Deliver(6, 1005, SyncPdu(c.nSeekBefore));
            sought.app.GetPlayer().OnTimer();
        }
        sought.ctl->HandlePlayCmd(5, c.t - 1);
        sought.ctl->HandlePlayCmd(1, c.t);
        sought.Deliver(6, 1005, SyncPdu(c.t));
        for (int i = 0; i < 5; ++i)
            sought.app.GetPlayer().OnTimer();
        const std::vector<std::string> soughtLog = sought.view.Take();
        EXPECT_EQ(ShownEvents(soughtLog), c.shown) << "sought";
        // Drawn once since the page's annotations were last cleared.
        const auto cleared = std::find(soughtLog.rbegin(), soughtLog.rend(), "clear annotations 131077 1");
        EXPECT_EQ(std::count(soughtLog.rbegin(), cleared, "pdu 250"), c.t > 250 ? 1 : 0);
        EXPECT_EQ(sought.view.current[kFakeDoc], 1);
        // Play goes on alike from there: nothing twice, nothing left out.
        std::vector<std::string> playedOn = playedLog, soughtOn = soughtLog;
        for (uint32_t t = c.t + 20; t <= c.t + 160; t += 20) {
            for (App* a : {&played, &sought}) {
                a->Deliver(6, 1005, SyncPdu(t));
                a->app.GetPlayer().OnTimer();
            }
            const std::vector<std::string> p = played.view.Take(), q = sought.view.Take();
            playedOn.insert(playedOn.end(), p.begin(), p.end());
            soughtOn.insert(soughtOn.end(), q.begin(), q.end());
        }
        EXPECT_EQ(ShownEvents(soughtOn), ShownEvents(playedOn));
    }
}
