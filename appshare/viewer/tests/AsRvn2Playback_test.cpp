// The recorded-sharing playback against a fake engine that reads every
// request back with the engine's own request reader.
#include "appshare/viewer/AsRvn2Playback.h"
#include "appshare/viewer/tests/AsRvn2Fixtures.h"

#include "base/tests/OXTestSupport.h"
#include "testing/CmAllocationCounter.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

namespace appshare {
namespace {

using namespace test;

constexpr uint32_t kSid = 4;
constexpr uint32_t kReq = 77;

// A playback that records what it passes to the view session.
class RecordingPlayback : public CAsRvn2Playback {
public:
    int HandleAsPDU(const uint8_t* p, uint32_t n, const uint8_t* opt, uint32_t nOpt, bool) override
    {
        packages.emplace_back(p, p + n);
        optional.emplace_back(opt, opt + nOpt);
        return 0;
    }
    void ClearScreen() override { ++clears; }
    bool OnPlay(uint32_t t) override
    {
        plays.push_back(t);
        return true;
    }
    std::vector<Bytes> packages;
    std::vector<Bytes> optional;
    std::vector<uint32_t> plays;
    int clears = 0;
};

class PlaybackTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(playback.Initialize(kSid, &engine, nullptr, &sink, &ctl)); }

    void Sessions(const std::vector<std::pair<uint32_t, uint32_t>>& ranges)
    {
        Bytes pdu = SessionActivityPdu(kSid, ranges);
        ASSERT_EQ(0u, sink->OnDataIndication(kSid, 0, RVN_PSE_SEND_CC_SESSION_INFO_DATA, uint32_t(pdu.size()), pdu.data()));
    }
    void Index(uint32_t dwFileId, const std::vector<Bytes>& records)
    {
        Bytes all;
        for (const Bytes& r : records)
            all.insert(all.end(), r.begin(), r.end());
        Bytes pdu = InitPdu(kSid, dwFileId, all);
        sink->OnDataIndication(kSid, 0, RVN_PSE_SEND_CC_INDEX_DATA, uint32_t(pdu.size()), pdu.data());
    }
    const Request& Ask(uint32_t start, uint32_t end, bool online = false)
    {
        sink->NotifyRequestData(kReq, kSid, start, end, online);
        return engine.requests.back();
    }

    FakeEngine engine;
    RecordingPlayback playback;
    IRVNCCPSESink* sink = nullptr;
    IRVNPlayCCCtl* ctl = nullptr;
};

std::string Files(const Request& r)
{
    std::string s;
    for (const tagReqFileInfo& f : r.files)
        s += "{" + std::to_string(f.dwFileId) + "," + std::to_string(f.dwOffset) + "," + std::to_string(f.dwLength) +
             "}";
    return s;
}

std::string Range(const Request& r)
{
    return "[" + std::to_string(r.dwStartTime) + "," + std::to_string(r.dwEndTime) + "]";
}

// Key frames of the first format at 1000, 2000 and 3000 in file 9, offsets
// 0, 500 and 900; one session [0, 5000].
TEST_F(PlaybackTest, KeyFrameRequests)
{
    Sessions({{0, 5000}});
    Index(9, {IndexRecord(0, 1000, EVENT_AS_KEYFRAME), IndexRecord(500, 2000, EVENT_AS_KEYFRAME),
              IndexRecord(900, 3000, EVENT_AS_KEYFRAME)});
    struct Case {
        const char* name;
        uint32_t skipAt;  // 0: playing
        uint32_t start, end;
        const char* files;
        const char* moved;  // the range moved to the key frames' bounds
        const char* range;  // the request's: the announced one widened to it
    } const kCases[] = {
        {"play from a key frame on", 0, 1500, 2500, "{9,500,400}", "[2000,2999]", "[1500,2999]"},
        {"skip starts at the key frame before", 1500, 1500, 2500, "{9,0,900}", "[1000,2999]", "[1000,2999]"},
        {"the last key frame is open-ended to the session end", 0, 2500, 4000, "{9,900,0}", "[3000,5000]",
         "[2500,5000]"},
        {"skip past the last key frame", 4000, 4000, 4500, "{9,900,0}", "[3000,5000]", "[3000,5000]"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ctl->HandlePlayCmd(c.skipAt ? RVN_PFW_CC_CMD_SKIP : RVN_PFW_CC_CMD_PLAY, c.skipAt);
        const Request& r = Ask(c.start, c.end);
        EXPECT_TRUE(r.bRead);
        EXPECT_EQ(uint32_t(RVN_CC_REQUEST_PSE_RAW_DATA), r.dwCode);
        EXPECT_EQ(kReq, r.dwRequestId);
        EXPECT_EQ(c.files, Files(r));
        EXPECT_EQ(c.range, Range(r));
        // u16 version, u32 length, session, count, then 12 bytes a file.
        EXPECT_EQ(14 + 12 * r.files.size(), r.raw.size());

        uint32_t start = c.start, end = c.end;
        ReqFileList files;
        playback.GetSessionAt(0)->NotifyRequestData(kReq, kSid, start, end, files, c.skipAt != 0, c.skipAt, false,
                                                    false);
        EXPECT_EQ(c.moved, "[" + std::to_string(start) + "," + std::to_string(end) + "]");
    }

    // The engine's record tool reads each request and writes it back the
    // same; the first is also Python's struct packing of the layout.
    std::string lines, expected;
    for (const Request& r : engine.requests) {
        lines += "1100 " + OXTestHex(r.raw.data(), r.raw.size()) + "\n";
        expected += OXTestHex(r.raw.data(), r.raw.size()) + "\n";
    }
    std::string out;
    ASSERT_EQ(0, OXTestRun("printf '" + lines + "' | " + std::string(PSE_PDU_DUMP) + " read", &out));
    EXPECT_EQ(expected, out);
    out.clear();
    ASSERT_EQ(0, OXTestRun("python3 -c 'import struct; print(struct.pack(\"<HIIIIII\", 1, 24, 4, 1, 9, 500, 400).hex())'",
                           &out));
    EXPECT_EQ(out, OXTestHex(engine.requests[0].raw.data(), engine.requests[0].raw.size()) + "\n");
}

// Key frames that arrive out of time order are read in time order.
TEST_F(PlaybackTest, KeyFramesOutOfOrder)
{
    Sessions({{0, 5000}});
    Index(9, {IndexRecord(900, 3000, EVENT_AS_KEYFRAME), IndexRecord(0, 1000, EVENT_AS_KEYFRAME)});
    Index(9, {IndexRecord(500, 2000, EVENT_AS_KEYFRAME)});
    ctl->HandlePlayCmd(RVN_PFW_CC_CMD_PLAY, 0);
    EXPECT_EQ("{9,500,400}", Files(Ask(1500, 2500)));
    // A second file whose list starts earlier than the first file's.
    Sessions({{6000, 9000}});
    Index(2, {IndexRecord(0, 7000, EVENT_AS_ASPKEYFRAME, 1, 0, AspKeyFramePayload({1})),
              IndexRecord(40, 7500, EVENT_AS_ASPDATAINDEX, 0, 0, AspDataIndexPayload(2, {}))});
    Index(1, {IndexRecord(0, 6500, EVENT_AS_ASPKEYFRAME, 3, 0, AspKeyFramePayload({3})),
              IndexRecord(30, 6600, EVENT_AS_ASPDATAINDEX, 0, 0, AspDataIndexPayload(4, {}))});
    // In start-time order the file-2 list comes last: its key frame at 7000
    // is the one before a skip to 7100 (read in arrival order, file 1's
    // would be taken, at 6500). The earlier key frame's PDU (file 1) is
    // asked for as well.
    ctl->HandlePlayCmd(RVN_PFW_CC_CMD_SKIP, 7100);
    const Request& r = Ask(7100, 7600);
    EXPECT_EQ("[7000,7600]", Range(r));
    EXPECT_EQ("{1,0,30}{2,0,40}{2,40,0}", Files(r));
}

// A range's length is the next offset minus its own only while offsets
// grow; otherwise the range stays open-ended rather than wrapping into a
// near-4 GiB or short one, and an open-ended range is never shortened.
TEST_F(PlaybackTest, OffsetsThatDoNotGrowLeaveRangesOpen)
{
    Sessions({{0, 20000}, {30000, 40000}, {50000, 60000}});
    // A key frame whose successor in the same file lies before it.
    Index(9, {IndexRecord(500, 1000, EVENT_AS_KEYFRAME), IndexRecord(200, 2000, EVENT_AS_KEYFRAME)});
    // File 7's first range is open-ended (file 8 follows it), then file 7
    // comes back with growing offsets.
    Index(7, {IndexRecord(0, 3000, EVENT_AS_KEYFRAME)});
    Index(8, {IndexRecord(0, 4000, EVENT_AS_KEYFRAME)});
    Index(7, {IndexRecord(100, 5000, EVENT_AS_KEYFRAME), IndexRecord(300, 6000, EVENT_AS_KEYFRAME)});
    // Second format: PDU 2's next entry lies before it.
    Index(1, {IndexRecord(0, 30010, EVENT_AS_ASPKEYFRAME, 1, 0, AspKeyFramePayload({1})),
              IndexRecord(300, 30100, EVENT_AS_ASPDATAINDEX, 0, 0, AspDataIndexPayload(2, {})),
              IndexRecord(200, 30150, EVENT_AS_ASPDATAINDEX, 0, 0, AspDataIndexPayload(3, {})),
              IndexRecord(400, 30300, EVENT_AS_ASPDATAINDEX, 0, 0, AspDataIndexPayload(4, {}))});
    // A mixed session whose second-format data begins before its last key
    // frame.
    Index(5, {IndexRecord(400, 50100, EVENT_AS_KEYFRAME),
              IndexRecord(300, 50500, EVENT_AS_ASPDATAINDEX, 0, 0, AspDataIndexPayload(6, {}))});
    ctl->HandlePlayCmd(RVN_PFW_CC_CMD_PLAY, 0);
    struct Case {
        const char* name;
        uint32_t start, end;
        const char* files;
    } const kCases[] = {
        {"next key frame before it", 500, 1500, "{9,500,0}"},
        {"an open-ended range stays open", 2500, 5500, "{7,0,0}{8,0,0}"},
        {"next entry before it", 30050, 30120, "{1,300,0}"},
        {"second-format data before the last key frame: nothing", 50000, 50400, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.files, Files(Ask(c.start, c.end)));
    }
}

// A mixed session (first-format key frames, then second-format data from
// A = 3000 on): the first format serves [start, A - 1], its last range
// ending where the second-format data begins, the second format [A, end].
TEST_F(PlaybackTest, MixedSessionsSplitAtTheSecondFormatsStart)
{
    Sessions({{0, 10000}});
    Index(9, {IndexRecord(0, 1000, EVENT_AS_KEYFRAME), IndexRecord(500, 2000, EVENT_AS_KEYFRAME),
              IndexRecord(900, 3000, EVENT_AS_ASPDATAINDEX, 0, 0, AspDataIndexPayload(2, {})),
              IndexRecord(1200, 4000, EVENT_AS_ASPKEYFRAME, 3, 0, AspKeyFramePayload({2, 3})),
              IndexRecord(1500, 4100, EVENT_AS_ASPDATAINDEX, 0, 0, AspDataIndexPayload(4, {}))});
    ASSERT_EQ(3000u, playback.GetSessionAt(0)->GetASPStartTime());
    ctl->HandlePlayCmd(RVN_PFW_CC_CMD_PLAY, 0);
    struct Case {
        const char* name;
        uint32_t start, end;
        const char* files;
        const char* moved;
    } const kCases[] = {
        {"before A: the last key frame runs to the second format's first entry", 1500, 2500, "{9,500,400}",
         "[2000,2999]"},
        {"across A: both formats", 1500, 4050, "{9,500,400}{9,900,300}{9,1200,300}", "[2000,4050]"},
        {"from A on: the second format alone", 3500, 4050, "{9,1200,300}", "[3500,4050]"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        uint32_t start = c.start, end = c.end;
        ReqFileList files;
        playback.GetSessionAt(0)->NotifyRequestData(kReq, kSid, start, end, files, false, 0, false, false);
        std::string got;
        for (const tagReqFileInfo& f : files)
            got += "{" + std::to_string(f.dwFileId) + "," + std::to_string(f.dwOffset) + "," +
                   std::to_string(f.dwLength) + "}";
        EXPECT_EQ(c.files, got);
        EXPECT_EQ(c.moved, "[" + std::to_string(start) + "," + std::to_string(end) + "]");
    }
}

// A host's key frame keeps only the latest PDU of each kind: a skip asks the
// PDUs of the session's earlier key frames too (each once, with their
// caches, in file order), so that what the last key frame left out but the
// picture still shows is drawn. Later key frames are not asked.
TEST_F(PlaybackTest, SkipAsksThePdusOfEveryEarlierKeyFrame)
{
    Sessions({{0, 10000}});
    // PDUs 1 to 3 at 100, key frame 4 (1, 2, 3) at 100; PDU 5 depending on
    // cache 6 at 200; key frame 7 at 300 keeps 1, 2 and 5 (not 3); PDU 8 at
    // 400; key frame 9 at 500 keeps 8 only.
    Index(1, {IndexRecord(0, 100, EVENT_AS_ASPDATAINDEX, 0, 0, AspDataIndexPayload(1, {})),
              IndexRecord(10, 100, EVENT_AS_ASPDATAINDEX, 0, 0, AspDataIndexPayload(2, {})),
              IndexRecord(20, 100, EVENT_AS_ASPDATAINDEX, 0, 0, AspDataIndexPayload(3, {})),
              IndexRecord(30, 100, EVENT_AS_ASPKEYFRAME, 4, 0, AspKeyFramePayload({3, 2, 1})),
              IndexRecord(40, 200, EVENT_AS_ASPCACHE, 0, 0, AspDataIndexPayload(6, {})),
              IndexRecord(50, 200, EVENT_AS_ASPDATAINDEX, 0, 0, AspDataIndexPayload(5, {6})),
              IndexRecord(60, 300, EVENT_AS_ASPKEYFRAME, 7, 0, AspKeyFramePayload({5, 2, 1})),
              IndexRecord(70, 400, EVENT_AS_ASPDATAINDEX, 0, 0, AspDataIndexPayload(8, {})),
              IndexRecord(80, 500, EVENT_AS_ASPKEYFRAME, 9, 0, AspKeyFramePayload({8})),
              IndexRecord(90, 600, EVENT_AS_ASPDATAINDEX, 0, 0, AspDataIndexPayload(10, {}))});
    struct Case {
        const char* name;
        uint32_t skipTo;
        const char* range;
        const char* files;
    } const kCases[] = {
        // Its PDUs, then everything from it on.
        {"after the first key frame", 150, "[100,400]", "{1,0,80}"},
        // 1, 2, 3 (the first's), cache 6 and 5 (the second's), then the
        // second key frame itself and 8.
        {"after the second: the first's PDU 3 too", 350, "[300,400]", "{1,0,30}{1,40,40}"},
        // 1, 2, 3, cache 6, 5 and 8 of the three lists, each once, then the
        // last key frame itself and 10.
        {"after the last: every key frame's PDUs", 550, "[500,700]", "{1,0,30}{1,40,20}{1,70,20}{1,90,0}"},
    };
    ctl->HandlePlayCmd(RVN_PFW_CC_CMD_PLAY, 0);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ctl->HandlePlayCmd(RVN_PFW_CC_CMD_SKIP, c.skipTo);
        const uint32_t end = c.skipTo == 550 ? 700 : 400;
        const Request& r = Ask(c.skipTo, end);
        EXPECT_EQ(c.range, Range(r));
        EXPECT_EQ(c.files, Files(r));
    }
}

// A skip takes every PDU of the earlier key frames of every file; a key
// frame whose list was kept as what it changes of the one before it, when
// that one is later than the skip's key frame, still gives the PDUs it
// copies of it.
TEST_F(PlaybackTest, SkipTakesTheCopiedPdusOfAKeyFrameAfterALaterOne)
{
    Sessions({{0, 10000}});
    // File 1: PDUs 1 to 4, key frames 11 at 100 {1, 2}, 12 at 900 {1, 2,
    // 3} and 13 at 200 {1, 2, 3, 4}, in that order. File 2: PDU 5, key
    // frame 21 at 500 {5}, PDU 6.
    Index(1, {IndexRecord(0, 100, EVENT_AS_ASPDATAINDEX, 0, 0, AspDataIndexPayload(1, {})),
              IndexRecord(10, 100, EVENT_AS_ASPDATAINDEX, 0, 0, AspDataIndexPayload(2, {})),
              IndexRecord(20, 100, EVENT_AS_ASPKEYFRAME, 11, 0, AspKeyFramePayload({1, 2})),
              IndexRecord(30, 150, EVENT_AS_ASPDATAINDEX, 0, 0, AspDataIndexPayload(3, {})),
              IndexRecord(40, 900, EVENT_AS_ASPKEYFRAME, 12, 0, AspKeyFramePayload({1, 2, 3})),
              IndexRecord(50, 180, EVENT_AS_ASPDATAINDEX, 0, 0, AspDataIndexPayload(4, {})),
              IndexRecord(60, 200, EVENT_AS_ASPKEYFRAME, 13, 0, AspKeyFramePayload({1, 2, 3, 4}))});
    Index(2, {IndexRecord(0, 450, EVENT_AS_ASPDATAINDEX, 0, 0, AspDataIndexPayload(5, {})),
              IndexRecord(10, 500, EVENT_AS_ASPKEYFRAME, 21, 0, AspKeyFramePayload({5})),
              IndexRecord(20, 600, EVENT_AS_ASPDATAINDEX, 0, 0, AspDataIndexPayload(6, {}))});
    ctl->HandlePlayCmd(RVN_PFW_CC_CMD_PLAY, 0);
    ctl->HandlePlayCmd(RVN_PFW_CC_CMD_SKIP, 550);
    const Request& r = Ask(550, 700);
    EXPECT_EQ("[500,700]", Range(r));
    // 1 and 2 (11's), 3 and 4 (13's), 5 (21's), then 21 itself and 6.
    EXPECT_EQ("{1,0,20}{1,30,10}{1,50,10}{2,0,20}{2,20,0}", Files(r));
}

// A file's key frames read back exactly as they came, in arrival order,
// from lists made by the edits a host's key frames go through (PDUs added,
// PDUs replaced, lists begun anew); the file's list ends at the last key
// frame that came, wherever its time lies.
TEST(KeyFrameLists, EveryListReadsBackAsItCame)
{
    struct Case {
        const char* name;
        int frames;
        // Per key frame: ids added at the end, ids removed (at random
        // places), whether the list is begun anew.
        int add, remove, anewEvery;
    } const kCases[] = {
        {"a block typed per update, its place's old PDU replaced", 800, 1, 1, 0},
        {"several PDUs an update, a full desktop every 300", 800, 4, 3, 300},
        {"lists growing only", 700, 2, 0, 0},
        {"many replaced at once", 400, 30, 30, 0},
        {"every list new", 50, 20, 0, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(1234);
        CASPKeyFramePerFile frames(7, 5);
        std::vector<std::vector<uint32_t>> lists;
        std::vector<uint32_t> list;
        uint32_t next = 1;
        for (int n = 0; n < c.frames; ++n) {
            if (n == 0 || (c.anewEvery && n % c.anewEvery == 0)) {
                list.clear();
                for (int i = 0; i < 200; ++i)
                    list.push_back(next++);
            }
            for (int i = 0; i < c.remove && !list.empty(); ++i)
                list.erase(list.begin() + long(random() % list.size()));
            for (int i = 0; i < c.add; ++i)
                list.push_back(next++);
            lists.push_back(list);
            auto kf = std::make_unique<tagASPKeyFrame>();
            kf->fileid = 7;
            // Every seventh key frame's time lies before the one before.
            kf->timestamp = n % 7 == 6 ? uint32_t(10 * n - 15) : uint32_t(10 * n);
            kf->ASPDataIndexCount = uint16_t(list.size());
            kf->pPduList.reset(new uint32_t[list.size()]);
            std::copy(list.begin(), list.end(), kf->pPduList.get());
            const uint32_t t = kf->timestamp;
            ASSERT_TRUE(frames.AddASPKeyFrame(std::move(kf)));
            EXPECT_EQ(t, frames.GetEndTime());
        }
        EXPECT_EQ(5u, frames.GetStartTime());
        ASSERT_EQ(lists.size(), frames.GetKeyFrameCount());
        for (uint32_t n = 0; n < frames.GetKeyFrameCount(); ++n) {
            const tagASPKeyFrame* kf = frames.GetKeyFrameAt(n);
            ASSERT_EQ(lists[n], std::vector<uint32_t>(kf->pPduList.get(), kf->pPduList.get() + kf->ASPDataIndexCount))
                << n;
        }
        EXPECT_EQ(nullptr, frames.GetKeyFrameAt(frames.GetKeyFrameCount()));
    }
}

// A key-frame record read while memory runs out, wherever it does, is
// dropped or kept whole: nothing escapes the reader, and a later key frame
// that lists the same PDUs is asked for with those that were kept.
TEST(KeyFrameLists, RecordsReadWithoutMemoryAreKeptOrDropped)
{
    const Bytes first = AspKeyFramePayload({1, 2, 3});
    const Bytes second = AspKeyFramePayload({1, 2, 3, 4, 5});
    bool failed = true;
    for (int64_t n = 0; failed && n < 100; ++n) {
        SCOPED_TRACE(n);
        CAsRvn2Session session(0, 10000);
        session.SetASPMode(true);
        for (uint32_t id : {1u, 2u}) {
            const Bytes entry = AspDataIndexPayload(id, {});
            ASSERT_TRUE(session.ParseASPDataIndexData(EVENT_AS_ASPDATAINDEX, 1, 10 * id, 100, entry.data(),
                                                      uint32_t(entry.size()), false));
        }
        bool kept = false;
        const CmFailingRun run = CmCallWithAllocationsFailing(CmFailOneAllocationAfter, n, [&] {
            kept = session.ParseASPKeyFrameData(1, 30, 200, first.data(), uint32_t(first.size()), 3, 0);
        });
        failed = run.bFailed;
        EXPECT_FALSE(run.bThrown);
        // Key frame 5 lists 1 to 4 and itself; PDU 4 is never indexed.
        ASSERT_TRUE(session.ParseASPKeyFrameData(1, 40, 300, second.data(), uint32_t(second.size()), 5, 0));
        ReqFileList files;
        uint32_t start = 350, end = 400;
        session.NotifyRequestData(0, 0, start, end, files, true, 350, false, false);
        std::string got;
        for (const tagReqFileInfo& f : files)
            got += "{" + std::to_string(f.dwOffset) + "," + std::to_string(f.dwLength) + "}";
        EXPECT_TRUE(!kept || session.SearchASPDataIndex(3));
        // 1 and 2 (the first key frame's, when kept, and the second's), the
        // first's own PDU 3 when it was kept (else 2 runs to it when only its
        // listing was kept, or to 5), and 5, which is also the range's.
        const std::string kWithThree = "{10,10}{20,10}{30,10}{40,0}{40,0}";
        const std::set<std::string> kWithout = {"{10,10}{20,10}{40,0}{40,0}", "{10,10}{20,20}{40,0}{40,0}"};
        if (session.SearchASPDataIndex(3))
            EXPECT_EQ(kWithThree, got);
        else
            EXPECT_EQ(1u, kWithout.count(got)) << got;
        EXPECT_EQ(300u, start);
        session.Cleanup();
    }
    EXPECT_FALSE(failed);
}

// A data-index record or a first-format key frame read without memory is
// kept or dropped and throws nothing: the request then runs over what was
// kept, the cache of a kept entry asked for with it.
TEST(KeyFrameLists, IndexEntriesReadWithoutMemoryAreKeptOrDropped)
{
    const Bytes keyFrame = AspKeyFramePayload({1});
    const Bytes cache = AspDataIndexPayload(7, {});
    const Bytes second = AspDataIndexPayload(2, {7});
    const Bytes third = AspDataIndexPayload(3, {});
    bool failed = true;
    for (int64_t n = 0; failed && n < 100; ++n) {
        SCOPED_TRACE(n);
        CASPCacheMap played;
        CAsRvn2Session session(0, 10000);
        session.SetASPPlaybackedCacheMap(&played);
        session.SetASPMode(true);
        ASSERT_TRUE(session.ParseASPKeyFrameData(1, 10, 100, keyFrame.data(), uint32_t(keyFrame.size()), 1, 0));
        ASSERT_TRUE(session.ParseASPDataIndexData(EVENT_AS_ASPCACHE, 2, 0, 150, cache.data(),
                                                  uint32_t(cache.size()), false));
        bool kept = false;
        const CmFailingRun run = CmCallWithAllocationsFailing(CmFailOneAllocationAfter, n, [&] {
            kept = session.ParseASPDataIndexData(EVENT_AS_ASPDATAINDEX, 1, 20, 200, second.data(),
                                                 uint32_t(second.size()), false);
        });
        failed = run.bFailed;
        EXPECT_FALSE(run.bThrown);
        ASSERT_TRUE(session.ParseASPDataIndexData(EVENT_AS_ASPDATAINDEX, 1, 30, 300, third.data(),
                                                  uint32_t(third.size()), false));
        ReqFileList files;
        uint32_t start = 180, end = 400;
        session.NotifyRequestData(0, 0, start, end, files, false, 0, false, false);
        std::string got;
        for (const tagReqFileInfo& f : files)
            got += "{" + std::to_string(f.dwFileId) + "," + std::to_string(f.dwOffset) + "," +
                   std::to_string(f.dwLength) + "}";
        if (kept)
            EXPECT_EQ("{2,0,0}{1,20,10}{1,30,0}", got);
        else
            EXPECT_EQ(1u, std::set<std::string>({"{1,30,0}", "{1,20,10}{1,30,0}", "{2,0,0}{1,20,10}{1,30,0}"})
                              .count(got))
                << got;
        session.Cleanup();
    }
    EXPECT_FALSE(failed);

    failed = true;
    for (int64_t n = 0; failed && n < 100; ++n) {
        SCOPED_TRACE(n);
        CAsRvn2Session session(0, 10000);
        ASSERT_TRUE(session.ParseKeyFrameData(1, 0, 1000, nullptr, 0));
        bool kept = false;
        const CmFailingRun run = CmCallWithAllocationsFailing(CmFailOneAllocationAfter, n, [&] {
            kept = session.ParseKeyFrameData(1, 500, 2000, nullptr, 0);
        });
        failed = run.bFailed;
        EXPECT_FALSE(run.bThrown);
        EXPECT_EQ(kept ? 2u : 1u, session.GetKeyFrameCount());
    }
    EXPECT_FALSE(failed);
}

// A session made without the played-back cache map still asks for the
// caches its key frame's PDUs draw from; one cleaned up holds no entries
// and asks for nothing.
TEST(KeyFrameLists, WithoutACacheMapAndAfterCleanup)
{
    CAsRvn2Session session(0, 10000);
    session.SetASPMode(true);
    const Bytes cache = AspDataIndexPayload(9, {});
    ASSERT_TRUE(session.ParseASPDataIndexData(EVENT_AS_ASPCACHE, 1, 5, 50, cache.data(), uint32_t(cache.size()),
                                              false));
    for (uint32_t id : {1u, 2u}) {
        const Bytes entry = AspDataIndexPayload(id, id == 1 ? std::vector<uint32_t>{9} : std::vector<uint32_t>{});
        ASSERT_TRUE(session.ParseASPDataIndexData(EVENT_AS_ASPDATAINDEX, 1, 10 * id, 100, entry.data(),
                                                  uint32_t(entry.size()), false));
    }
    const Bytes frame = AspKeyFramePayload({1, 2});
    ASSERT_TRUE(session.ParseASPKeyFrameData(1, 30, 200, frame.data(), uint32_t(frame.size()), 2, 0));
    auto ask = [&] {
        ReqFileList files;
        uint32_t start = 250, end = 400;
        session.NotifyRequestData(0, 0, start, end, files, true, 250, false, false);
        std::string got;
        for (const tagReqFileInfo& f : files)
            got += "{" + std::to_string(f.dwOffset) + "}";
        return got;
    };
    EXPECT_NE(std::string::npos, ask().find("{5}"));
    EXPECT_EQ(3u, session.GetIndexDataCount());

    session.Cleanup();
    EXPECT_EQ(0u, session.GetIndexDataCount());
    for (uint32_t id : {1u, 2u, 9u})
        EXPECT_EQ(nullptr, session.SearchASPDataIndex(id)) << id;
    EXPECT_EQ("", ask());
}

TEST_F(PlaybackTest, RangesOutsideAndAcrossSessions)
{
    Sessions({{0, 1999}, {3000, 5000}});
    Index(1, {IndexRecord(40, 100, EVENT_AS_KEYFRAME)});
    Index(2, {IndexRecord(60, 3000, EVENT_AS_KEYFRAME)});

    // Touching no session: an empty request carrying the announced range.
    const Request& none = Ask(6000, 7000);
    EXPECT_EQ(0u, none.dwSize);
    EXPECT_TRUE(none.raw.empty());
    EXPECT_EQ("[6000,7000]", Range(none));
    EXPECT_EQ((std::vector<std::string>{"request"}), engine.events);

    // In a skip the empty request follows the readiness.
    engine.events.clear();
    ctl->HandlePlayCmd(RVN_PFW_CC_CMD_SKIP, 6000);
    Ask(6000, 7000);
    EXPECT_EQ((std::vector<std::string>{"ready 4", "request"}), engine.events);
    ctl->HandlePlayCmd(RVN_PFW_CC_CMD_PLAY, 0);

    // Both sessions asked; the range runs from the first key frame to the
    // second session's end; entering the second session clears the view.
    const int clears = playback.clears;
    const Request& both = Ask(500, 4000);
    EXPECT_EQ("{1,40,0}{2,60,0}", Files(both));
    EXPECT_EQ("[100,5000]", Range(both));
    EXPECT_EQ(clears + 1, playback.clears);

    // No request for an empty or reversed range, nor another session's.
    const size_t n = engine.requests.size();
    EXPECT_EQ(0u, sink->NotifyRequestData(kReq, kSid, 10, 10, 0));
    EXPECT_EQ(0u, sink->NotifyRequestData(kReq, kSid + 1, 10, 20, 0));
    EXPECT_EQ(n, engine.requests.size());
}

TEST(MergeFileRanges, JoinsOnlyContinuedClosedRanges)
{
    struct Case {
        const char* name;
        std::vector<tagReqFileInfo> in;
        const char* out;
    } const kCases[] = {
        {"continued", {{3, 150, 30}, {3, 100, 50}}, "{3,100,80}"},
        {"open-ended stays apart", {{3, 100, 50}, {3, 150, 0}}, "{3,100,50}{3,150,0}"},
        {"gap", {{3, 100, 50}, {3, 151, 30}}, "{3,100,50}{3,151,30}"},
        {"other file", {{4, 150, 30}, {3, 100, 50}}, "{3,100,50}{4,150,30}"},
        {"three in a row", {{1, 0, 10}, {1, 20, 5}, {1, 10, 10}}, "{1,0,25}"},
        {"a range asked twice is sent once", {{1, 0, 50}, {1, 50, 30}, {1, 0, 50}}, "{1,0,80}"},
        {"within the one before", {{1, 0, 80}, {1, 50, 30}}, "{1,0,80}"},
        {"open-ended asked twice", {{1, 90, 0}, {1, 90, 0}}, "{1,90,0}"},
        {"a sum past 32 bits stays apart", {{1, 0, 0xFFFFFFF0u}, {1, 0xFFFFFFF0u, 0x20}},
         "{1,0,4294967280}{1,4294967280,32}"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ReqFileList v = c.in;
        MergeFileRanges(v);
        Request r;
        r.files = v;
        EXPECT_EQ(c.out, Files(r));
    }
}

// Second format: a key frame (PDU 5) in file 1, cache 7 alone in file 2, and
// PDUs 8 and 9 of file 1 that depend on it.
TEST_F(PlaybackTest, AspCacheAskedOnceUntilSkip)
{
    Sessions({{0, 10000}});
    Index(1, {IndexRecord(0, 50, EVENT_AS_ASPKEYFRAME, 5, 0, AspKeyFramePayload({7}))});
    Index(2, {IndexRecord(0, 100, EVENT_AS_ASPCACHE, 0, 0, AspDataIndexPayload(7, {}))});
    Index(1, {IndexRecord(50, 200, EVENT_AS_ASPDATAINDEX, 0, 0, AspDataIndexPayload(8, {7})),
              IndexRecord(80, 3000, EVENT_AS_ASPDATAINDEX, 0, 0, AspDataIndexPayload(9, {7})),
              IndexRecord(120, 5000, EVENT_AS_ASPDATAINDEX, 0, 0, AspDataIndexPayload(10, {}))});
    ctl->HandlePlayCmd(RVN_PFW_CC_CMD_PLAY, 0);
    EXPECT_EQ("{1,50,30}{2,0,0}", Files(Ask(150, 1000)));
    EXPECT_EQ("{1,80,40}", Files(Ask(1000, 4000)));
    // A skip empties the played-back caches: the key frame's cache comes
    // again, then everything from the key frame on.
    ctl->HandlePlayCmd(RVN_PFW_CC_CMD_SKIP, 2500);
    const Request& skip = Ask(2500, 4000);
    EXPECT_EQ("{1,0,120}{2,0,0}", Files(skip));
    EXPECT_EQ("[50,4000]", Range(skip));
}

// Entering a session (a range that starts at its start) empties the
// played-back caches as a skip does.
TEST_F(PlaybackTest, AspCacheAskedAgainInANewSession)
{
    Sessions({{0, 999}, {1000, 5000}});
    Index(1, {IndexRecord(0, 1000, EVENT_AS_ASPKEYFRAME, 5, 0, AspKeyFramePayload({5}))});
    Index(2, {IndexRecord(0, 1050, EVENT_AS_ASPCACHE, 0, 0, AspDataIndexPayload(7, {}))});
    Index(1, {IndexRecord(50, 1100, EVENT_AS_ASPDATAINDEX, 0, 0, AspDataIndexPayload(8, {7})),
              IndexRecord(80, 2000, EVENT_AS_ASPDATAINDEX, 0, 0, AspDataIndexPayload(9, {7})),
              IndexRecord(120, 3000, EVENT_AS_ASPDATAINDEX, 0, 0, AspDataIndexPayload(10, {}))});
    ctl->HandlePlayCmd(RVN_PFW_CC_CMD_PLAY, 0);
    const int clears = playback.clears;
    EXPECT_EQ("{1,0,80}{2,0,0}", Files(Ask(1000, 1500)));
    EXPECT_EQ(clears + 1, playback.clears);
    EXPECT_EQ("{1,80,40}", Files(Ask(1500, 2500)));
    EXPECT_EQ("{1,0,80}{2,0,0}", Files(Ask(1000, 1500)));
}

TEST_F(PlaybackTest, AspRepeatAndCountChecks)
{
    Sessions({{0, 10000}});
    Index(1, {IndexRecord(0, 50, EVENT_AS_ASPKEYFRAME, 5, 0, AspKeyFramePayload({5})),
              IndexRecord(50, 200, EVENT_AS_ASPDATAINDEX, 0, 0, AspDataIndexPayload(8, {})),
              // Same offset again: a repeat, dropped.
              IndexRecord(50, 250, EVENT_AS_ASPDATAINDEX, 0, 0, AspDataIndexPayload(11, {})),
              // Counts beyond the payload: dropped.
              IndexRecord(60, 260, EVENT_AS_ASPDATAINDEX, 0, 0, Bytes{12, 0, 0, 0, 3, 0, 1, 0}),
              IndexRecord(70, 270, EVENT_AS_ASPKEYFRAME, 13, 0, Bytes{2, 0, 1, 0, 0, 0}),
              IndexRecord(90, 300, EVENT_AS_ASPDATAINDEX, 0, 0, AspDataIndexPayload(14, {}))});
    EXPECT_EQ(3u, playback.GetSessionAt(0)->GetIndexDataCount());
    EXPECT_EQ(nullptr, playback.GetSessionAt(0)->SearchASPDataIndex(11));
    EXPECT_EQ(nullptr, playback.GetSessionAt(0)->SearchASPDataIndex(12));
    EXPECT_EQ(nullptr, playback.GetSessionAt(0)->SearchASPDataIndex(13));
    ctl->HandlePlayCmd(RVN_PFW_CC_CMD_PLAY, 0);
    EXPECT_EQ("{1,0,90}{1,90,0}", Files(Ask(40, 400)));
}

TEST_F(PlaybackTest, DummyEntryClosesTheLastSessionsRange)
{
    Sessions({{0, 999}, {1000, 2000}});
    Index(1, {IndexRecord(0, 10, EVENT_AS_ASPKEYFRAME, 1, 0, AspKeyFramePayload({1})),
              IndexRecord(100, 500, EVENT_AS_ASPDATAINDEX, 0, 0, AspDataIndexPayload(2, {})),
              IndexRecord(300, 1000, EVENT_AS_ASPDATAINDEX, 0, 0, AspDataIndexPayload(3, {}))});
    ctl->HandlePlayCmd(RVN_PFW_CC_CMD_PLAY, 0);
    // PDU 2 ends where the next session's first PDU begins.
    EXPECT_EQ("{1,100,200}", Files(Ask(400, 999)));
    // The dummy itself is never asked for.
    EXPECT_EQ(3u, playback.GetSessionAt(0)->GetIndexDataCount());
}

TEST_F(PlaybackTest, OnlineDownloadJoinsEntriesOfAFile)
{
    Sessions({{0, 10000}});
    Index(1, {IndexRecord(0, 50, EVENT_AS_ASPKEYFRAME, 5, 0, AspKeyFramePayload({5})),
              IndexRecord(50, 200, EVENT_AS_ASPDATAINDEX, 0, 0, AspDataIndexPayload(8, {})),
              IndexRecord(80, 300, EVENT_AS_ASPDATAINDEX, 0, 0, AspDataIndexPayload(9, {})),
              IndexRecord(120, 400, EVENT_AS_ASPDATAINDEX, 0, 0, AspDataIndexPayload(10, {}))});
    // The first online notice runs in skip mode from its own start.
    const Request& first = Ask(60, 250, true);
    EXPECT_EQ("{1,0,80}", Files(first));
    EXPECT_EQ("[50,250]", Range(first));
    // Later ones without the cache check take one range per file.
    EXPECT_EQ("{1,80,0}", Files(Ask(250, 500, true)));
}

TEST_F(PlaybackTest, VersionAboveThreeReportedOnce)
{
    Sessions({{0, 5000}});
    Index(1, {IndexRecord(0, 100, EVENT_AS_VERSION, 4)});
    Index(1, {IndexRecord(0, 200, EVENT_AS_VERSION, 4)});
    EXPECT_EQ((std::vector<std::string>{"error 4 1 0"}), engine.events);
    EXPECT_EQ(4u, playback.GetVersion());

    // Without an engine face there is nobody to tell; the version is kept.
    RecordingPlayback alone;
    IRVNCCPSESink* aloneSink = nullptr;
    IRVNPlayCCCtl* aloneCtl = nullptr;
    ASSERT_TRUE(alone.Initialize(kSid, nullptr, nullptr, &aloneSink, &aloneCtl));
    const Bytes sessions = SessionActivityPdu(kSid, {{0, 5000}});
    aloneSink->OnDataIndication(kSid, 0, RVN_PSE_SEND_CC_SESSION_INFO_DATA, uint32_t(sessions.size()), sessions.data());
    const Bytes pdu = InitPdu(kSid, 1, IndexRecord(0, 100, EVENT_AS_VERSION, 4));
    EXPECT_EQ(0u, aloneSink->OnDataIndication(kSid, 0, RVN_PSE_SEND_CC_INDEX_DATA, uint32_t(pdu.size()), pdu.data()));
    EXPECT_EQ(4u, alone.GetVersion());
}

TEST_F(PlaybackTest, RecordedDataAndSkipEnd)
{
    // An empty 1004 with 2002: one readiness and nothing else.
    EXPECT_EQ(0u, sink->OnDataIndication(kSid, RVN_PSE_CTRL_CMD_BUFFER_END_DATA, RVN_PSE_SEND_CC_RAW_DATA, 0, nullptr));
    EXPECT_EQ((std::vector<std::string>{"ready 4"}), engine.events);
    EXPECT_TRUE(playback.packages.empty());
    EXPECT_EQ((std::vector<uint32_t>{0}), playback.plays);

    // Data while playing is passed on as it is; no readiness.
    const Bytes package = {1, 0, 1, 0, 0, 0, 0, 0, 0xAB};
    Bytes pdu = RawPdu(kSid, package);
    EXPECT_EQ(0u, sink->OnDataIndication(kSid, RVN_PSE_CTRL_CMD_DISPLAY_DATA, RVN_PSE_SEND_CC_RAW_DATA, uint32_t(pdu.size()), pdu.data()));
    ASSERT_EQ(1u, playback.packages.size());
    EXPECT_EQ(package, playback.packages[0]);
    EXPECT_EQ(1u, engine.events.size());

    // Other sessions and types are refused.
    EXPECT_EQ(1u, sink->OnDataIndication(kSid + 1, RVN_PSE_CTRL_CMD_DISPLAY_DATA, RVN_PSE_SEND_CC_RAW_DATA, uint32_t(pdu.size()), pdu.data()));
    EXPECT_EQ(1u, sink->OnDataIndication(kSid, 0, 1005, uint32_t(pdu.size()), pdu.data()));
    EXPECT_EQ(1u, sink->OnDataIndication(kSid, 0, RVN_PSE_SEND_CC_SESSION_INFO_DATA, 0, nullptr));
    // A cut record is dropped; one with 2002 still ends the skip (the
    // engine would wait for the readiness for ever).
    EXPECT_EQ(0u, sink->OnDataIndication(kSid, RVN_PSE_CTRL_CMD_DISPLAY_DATA, RVN_PSE_SEND_CC_RAW_DATA, uint32_t(pdu.size() - 1), pdu.data()));
    EXPECT_EQ(1u, playback.packages.size());
    EXPECT_EQ(0u, sink->OnDataIndication(kSid, RVN_PSE_CTRL_CMD_BUFFER_END_DATA, RVN_PSE_SEND_CC_RAW_DATA, uint32_t(pdu.size() - 1), pdu.data()));
    EXPECT_EQ(1u, playback.packages.size());
    EXPECT_EQ((std::vector<std::string>{"ready 4", "ready 4"}), engine.events);
}

// A request whose list cannot be had whole is not sent: the engine gets
// the whole list or nothing, wherever the memory runs out.
TEST_F(PlaybackTest, NoRequestWithoutMemoryForItsList)
{
    Sessions({{0, 5000}});
    Index(9, {IndexRecord(0, 1000, EVENT_AS_KEYFRAME), IndexRecord(500, 2000, EVENT_AS_KEYFRAME),
              IndexRecord(900, 3000, EVENT_AS_KEYFRAME)});
    ctl->HandlePlayCmd(RVN_PFW_CC_CMD_SKIP, 3500);
    const Request& first = Ask(1500, 4500);
    ASSERT_EQ("{9,0,0}", Files(first));
    const uint32_t whole = first.dwSize;
    bool failed = true;
    for (int64_t n = 0; failed && n < 1000; ++n) {
        SCOPED_TRACE(n);
        engine.requests.reserve(engine.requests.size() + 1);
        const size_t before = engine.requests.size();
        uint32_t result = 1;
        const CmFailingRun run = CmCallWithAllocationsFailing(CmFailOneAllocationAfter, n, [&] {
            result = sink->NotifyRequestData(kReq, kSid, 1500, 4500, false);
        });
        failed = run.bFailed;
        EXPECT_FALSE(run.bThrown);
        EXPECT_EQ(0u, result);
        // What the fake engine makes of it may fail on its own.
        if (engine.requests.size() != before) {
            EXPECT_EQ(whole, engine.requests.back().dwSize);
        }
    }
    EXPECT_FALSE(failed);
}

// Packages the view session cannot read whole are told to the framework
// once, with the recording time of the first; readable ones tell nothing.
// The framework's sink that keeps the problem texts.
class ProblemFramework : public IRVNPlayCCSink {
public:
    RVNBOOL NotifyInfo(uint32_t n, const tagCCNotifyInfo* p) override
    {
        for (uint32_t i = 0; i < n; ++i)
            if (p[i].dwInfoType == RVN_CC_PFW_INFO_PROBLEM)
                texts.emplace_back(reinterpret_cast<const char*>(p[i].lpByte), p[i].dwInfoSize);
        return 1;
    }
    std::vector<std::string> texts;
};

// Index records whose sizes do not fit them, or whose time lies in no
// session, point to nothing that can be asked for: the framework hears of
// it once, with the sharing's time where the record's own is whole; whole
// records are taken as before.
TEST(PlaybackProblemTest, DamagedIndexRecordsAreToldOnce)
{
    const Bytes good = IndexRecord(0, 12000, EVENT_AS_KEYFRAME, 0, 0, {});
    auto with = [&good](size_t at, uint32_t v) {
        Bytes b = good;
        for (int i = 0; i < 4; ++i)
            b[at + size_t(i)] = uint8_t(v >> (8 * i));
        return b;
    };
    // The record's length, then its table-of-contents size at 22 and its
    // session data's size at 34.
    const Bytes tocPast = with(22, 0xFFFFFFFF), sessionPast = with(34, 1000);
    const struct Case {
        const char* name;
        Bytes record;
        const char* says;  // null: nothing told
    } kCases[] = {
        {"whole", good, nullptr},
        {"a table of contents past the record", tocPast, "The index of the application sharing is damaged: "},
        {"session data past the record", sessionPast, "damaged at 0:02 of the sharing: a record of it"},
        {"a time in no session", IndexRecord(0, 5000, EVENT_AS_KEYFRAME, 0, 0, {}), "sharing is damaged: "},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ProblemFramework framework;
        RecordingPlayback playback;
        FakeEngine engine;
        IRVNCCPSESink* sink = nullptr;
        IRVNPlayCCCtl* ctl = nullptr;
        ASSERT_TRUE(playback.Initialize(kSid, &engine, &framework, &sink, &ctl));
        const Bytes sessions = SessionActivityPdu(kSid, {{10000, 20000}});
        sink->OnDataIndication(kSid, 0, RVN_PSE_SEND_CC_SESSION_INFO_DATA, uint32_t(sessions.size()), sessions.data());
        Bytes all = c.record;
        all.insert(all.end(), c.record.begin(), c.record.end());
        const Bytes pdu = InitPdu(kSid, 1, all);
        sink->OnDataIndication(kSid, 0, RVN_PSE_SEND_CC_INDEX_DATA, uint32_t(pdu.size()), pdu.data());
        if (!c.says) {
            EXPECT_TRUE(framework.texts.empty());
            continue;
        }
        ASSERT_EQ(framework.texts.size(), 1u);
        EXPECT_NE(framework.texts[0].find(c.says), std::string::npos) << framework.texts[0];
        EXPECT_NE(framework.texts[0].find("is left out"), std::string::npos) << framework.texts[0];
    }
}

// A package the view session cannot read is told once, with its time and
// the span what it drew is missing for: until that part is drawn again, at
// the latest the session's next key frame, or its end.
TEST(PlaybackProblemTest, UnreadablePackagesAreToldOnce)
{
    const struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, uint32_t>> sessions;
        std::vector<uint32_t> keyFrames;
        const char* until;
    } kCases[] = {
        {"a key frame after it", {{60000, 90000}}, {61000, 75000, 80000},
         "drawn again, at the latest 1:05 (the next key frame or the sharing's end). The rest plays."},
        {"a key frame only before it", {{60000, 90000}}, {61000}, "drawn again, at the latest 1:20 (the next"},
        {"in no session", {}, {}, "drawn again. The rest plays."},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ProblemFramework framework;
        // The view session reads packages whose first byte is not 0xEE.
        class Picky : public RecordingPlayback {
        public:
            int HandleAsPDU(const uint8_t* p, uint32_t n, const uint8_t* opt, uint32_t nOpt, bool b) override
            {
                RecordingPlayback::HandleAsPDU(p, n, opt, nOpt, b);
                return n && p[0] == 0xEE ? 1 : 0;
            }
        } playback;
        FakeEngine engine;
        IRVNCCPSESink* sink = nullptr;
        IRVNPlayCCCtl* ctl = nullptr;
        ASSERT_TRUE(playback.Initialize(kSid, &engine, &framework, &sink, &ctl));
        const Bytes user = UserPdu(10000, 90000, 10000);
        sink->OnDataIndication(kSid, 0, RVN_PSE_SEND_CC_USER_DATA, uint32_t(user.size()), user.data());
        if (!c.sessions.empty()) {
            const Bytes sessions = SessionActivityPdu(kSid, c.sessions);
            sink->OnDataIndication(kSid, 0, RVN_PSE_SEND_CC_SESSION_INFO_DATA, uint32_t(sessions.size()), sessions.data());
            Bytes records;
            for (uint32_t t : c.keyFrames) {
                const Bytes r = IndexRecord(0, t, EVENT_AS_KEYFRAME);
                records.insert(records.end(), r.begin(), r.end());
            }
            const Bytes index = InitPdu(kSid, 1, records);
            sink->OnDataIndication(kSid, 0, RVN_PSE_SEND_CC_INDEX_DATA, uint32_t(index.size()), index.data());
        }
        auto deliver = [&](Bytes package, uint32_t stamp) {
            const Bytes pdu = RawPdu(kSid, package, stamp);
            sink->OnDataIndication(kSid, RVN_PSE_CTRL_CMD_DISPLAY_DATA, RVN_PSE_SEND_CC_RAW_DATA, uint32_t(pdu.size()), pdu.data());
        };
        deliver({1, 0, 1, 0, 0, 0, 0, 0, 0xAB}, 12000);
        EXPECT_TRUE(framework.texts.empty());
        deliver({0xEE, 0, 1, 0}, 93000 - 30000);
        deliver({0xEE, 0, 1, 0}, 70000);
        ASSERT_EQ(framework.texts.size(), 1u);
        EXPECT_NE(framework.texts[0].find("about 0:53 into the recording"), std::string::npos) << framework.texts[0];
        EXPECT_NE(framework.texts[0].find("cannot be read"), std::string::npos) << framework.texts[0];
        EXPECT_NE(framework.texts[0].find(c.until), std::string::npos) << framework.texts[0];
        EXPECT_EQ(playback.packages.size(), 3u);
    }
}

TEST_F(PlaybackTest, IndexWalkDropsWhatDoesNotFit)
{
    Sessions({{0, 5000}});
    Bytes tocPast = IndexRecord(0, 100, EVENT_AS_KEYFRAME, 0, 0, {}, {1, 2, 3, 4});
    tocPast[22] = 0xFF;  // TOC size past the record
    Bytes sessionPast = IndexRecord(0, 200, EVENT_AS_KEYFRAME);
    sessionPast[4 + 30] = 0x40;  // session data size past the record
    Bytes shortRecord = {4, 0, 0, 0};
    Index(1, {tocPast, sessionPast, IndexRecord(10, 300, EVENT_AS_KEYFRAME), IndexRecord(20, 9000, EVENT_AS_KEYFRAME),
              shortRecord, IndexRecord(30, 400, EVENT_AS_KEYFRAME)});
    // Only the record at 300 is kept: the one at 9000 lies outside every
    // session and the short record ends the walk.
    EXPECT_EQ(1u, playback.GetSessionAt(0)->GetKeyFrameCount());

    // The user PDU fills an open end and tells an edited recording.
    Sessions({{6000, 0}});
    Bytes user = UserPdu(0, 8000, 10);
    sink->OnDataIndication(kSid, 0, RVN_PSE_SEND_CC_USER_DATA, uint32_t(user.size()), user.data());
    EXPECT_EQ(8000u, playback.GetSessionAt(1)->GetEndTime());
    EXPECT_TRUE(playback.IsEditedFile());
}

// A pointer the framework gives as null reads nothing whatever length comes
// with it, a null index body is refused, and session times need at least
// one whole start and end.
TEST_F(PlaybackTest, NullAndShortInputsReadNothing)
{
    for (uint32_t type : {RVN_PSE_SEND_CC_INDEX_DATA, RVN_PSE_SEND_CC_USER_DATA, RVN_PSE_SEND_CC_RAW_DATA,
                          RVN_PSE_SEND_CC_ASP_DATA, RVN_PSE_SEND_CC_SESSION_INFO_DATA})
        sink->OnDataIndication(kSid, RVN_PSE_CTRL_CMD_DISPLAY_DATA, type, 4096, nullptr);
    EXPECT_TRUE(playback.packages.empty());
    EXPECT_EQ(0u, playback.GetSessionCount());
    EXPECT_FALSE(playback.ParseIndexData(nullptr, 64, 1));

    const Bytes times = {0x10, 0, 0, 0, 0x20, 0, 0, 0, 0x30, 0, 0, 0};
    for (uint32_t n = 1; n < 8; ++n)
        EXPECT_FALSE(playback.OnSetSessionTime(0, n, times.data())) << n << " bytes";
    EXPECT_EQ(0u, playback.GetSessionCount());
    // A piece of a second pair is left out.
    EXPECT_TRUE(playback.OnSetSessionTime(0, 12, times.data()));
    ASSERT_EQ(1u, playback.GetSessionCount());
    EXPECT_EQ(0x10u, playback.GetSessionAt(0)->GetStartTime());
    EXPECT_EQ(0x20u, playback.GetSessionAt(0)->GetEndTime());
}

TEST(PlaybackFaces, InitializeAndUnbound)
{
    CAsRvn2Playback playback;
    IRVNCCPSESink* sink = nullptr;
    IRVNPlayCCCtl* ctl = nullptr;
    EXPECT_FALSE(playback.Initialize(1, nullptr, nullptr, nullptr, &ctl));
    EXPECT_FALSE(playback.Initialize(1, nullptr, nullptr, &sink, nullptr));
    EXPECT_TRUE(playback.Initialize(1, nullptr, nullptr, &sink, &ctl));
    // Without an engine face nothing is asked.
    EXPECT_EQ(0u, sink->NotifyRequestData(1, 1, 0, 100, 0));
    CAsRvn2PSESink unbound;
    EXPECT_EQ(0u, unbound.OnDataIndication(1, 0, RVN_PSE_SEND_CC_RAW_DATA, 0, nullptr));
    CAsRvn2PlayCtl unboundCtl;
    EXPECT_EQ(0, unboundCtl.HandlePlayCmd(1, 0));
}

}  // namespace
}  // namespace appshare
