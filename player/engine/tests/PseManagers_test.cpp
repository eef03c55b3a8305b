// The session activity, telephony and table-of-contents managers of the
// engine: their intervals, time stamps and play-time mapping, and the init
// blobs 5001 and 5002 byte for byte where the layout is fixed.
#include <gtest/gtest.h>

#include "player/engine/tests/PseIntakeSupport.h"
#include "player/framework/rvn_pause_mgr.h"
#include "testing/CmAllocationCounter.h"

namespace {

typedef std::vector<int32_t> Times;

const Times& Final(const CPSESessActMgr& sa, uint32_t type)
{
    static const Times none;
    auto it = sa.Final().find(type);
    return it == sa.Final().end() || !it->second ? none : *it->second;
}

const Times& Provisional(const CPSESessActMgr& sa, uint32_t type)
{
    static const Times none;
    auto it = sa.Provisional().find(type);
    return it == sa.Provisional().end() || !it->second ? none : *it->second;
}

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words)
{
    Le le;
    for (uint32_t w : words)
        le.u32(w);
    return le.b;
}

// The session activity manager of an engine with modules for the ids and a
// recording played whole from 1000 to 9000.
CPSESessActMgr* PlayedWhole(PseIntakeEngine& e, std::initializer_list<uint32_t> ids)
{
    e.Register(ids);
    e.app->SetRecordStartTime(1000);
    e.app->SetRecordEndTime(9000);
    e.app->SetPlayStartEndTime(1000, 9000);
    e.parser->CreateSessActMgr();
    return e.parser->GetSessActMgr();
}

struct SessActTest : ::testing::Test {
    PseIntakeEngine e;
    CPSESessActMgr* sa = nullptr;
    void SetUp() override
    {
        e.parser->CreateSessActMgr();
        sa = e.parser->GetSessActMgr();
        ASSERT_NE(sa, nullptr);
    }
};

TEST_F(SessActTest, ProvisionalIntervals)
{
    sa->AddTmpSADataInfo(1, 1000, 1);
    sa->AddTmpSADataInfo(1, 5000, 1);
    EXPECT_EQ(Provisional(*sa, 1), (Times{1000, 4999, 5000}));
    // A close before any creation, and a second polling session.
    sa->AddTmpSADataInfo(3, 700, 0);
    EXPECT_EQ(sa->Provisional().count(3), 0u);
    sa->AddTmpSADataInfo(8, 100, 1);
    sa->AddTmpSADataInfo(8, 200, 0);
    sa->AddTmpSADataInfo(8, 300, 1);
    EXPECT_EQ(Provisional(*sa, 8), (Times{100}));
}

TEST_F(SessActTest, FirstDataOpensTheFinalInterval)
{
    struct Case {
        const char* name;
        uint32_t type;
        Times provisional;
        uint32_t data;
        Times final, left;
    } const kCases[] = {
        {"chat data inside", 1, {1000, 9000}, 3000, {3000, 9000}, {1000, 9000}},
        {"chat data before", 1, {1000, 9000}, 500, {}, {1000, 9000}},
        {"video data before", 21, {1000, 9000}, 500, {1000, 9000}, {1000, 9000}},
        {"open interval", 3, {1000}, 2500, {2500}, {1000}},
        {"second interval", 16, {1000, 2000, 5000, 9000}, 6000, {6000, 9000}, {5000, 9000}},
        {"past every interval", 10, {1000, 2000}, 6000, {}, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        sa->ClearSADataInfo();
        for (size_t i = 0; i < c.provisional.size(); ++i)
            sa->AddTmpSADataInfo(c.type, uint32_t(c.provisional[i]), i % 2 == 0);
        sa->CalSessionbeginTime(c.type, c.data);
        EXPECT_EQ(Final(*sa, c.type), c.final);
        EXPECT_EQ(Provisional(*sa, c.type), c.left);
        // Later data of an interval that has its final one changes nothing.
        sa->CalSessionbeginTime(c.type, c.data + 10);
        EXPECT_EQ(Final(*sa, c.type), c.final);
    }
}

// An index record's time opens the final interval of an audio or video
// session only: the other sessions' intervals begin with their buffered
// data, which the preparation runs through once the init data are in.
TEST_F(SessActTest, IndexRecordsOpenOnlyTheAudioAndVideoIntervals)
{
    const uint32_t kTypes[] = {1, 3, 8, 10, 16, 20, 21};
    for (uint32_t type : kTypes) {
        sa->AddTmpSADataInfo(type, 1000, 1);
        sa->AddTmpSADataInfo(type, 9000, 0);
    }
    std::vector<PseItem> indexes;
    for (uint32_t type : kTypes)
        indexes.push_back({uint8_t(type), type, 1, PseIndexRecord(3000, PseTag(0, "event"))});
    EXPECT_EQ(e.Parse(PseDelivery(2, 1, indexes)), 0);
    for (uint32_t type : kTypes) {
        SCOPED_TRACE(type);
        EXPECT_EQ(Final(*sa, type), type >= 20 ? (Times{3000, 9000}) : Times{});
    }
}

// A time that cannot be recorded for want of memory throws nothing to the
// reader's callback or the tick and leaves the lists as they were, or as
// they would be with memory to spare: never an interval half appended. Each
// allocation of the call fails alone in turn.
TEST_F(SessActTest, TimesThatCannotBeRecordedLeaveTheListsWhole)
{
    typedef std::map<uint32_t, Times> Lists;
    auto lists = [](const CPSESessActMgr::TimeMap& m) {
        Lists l;
        for (const auto& entry : m)
            if (entry.second)
                l[entry.first] = *entry.second;
        return l;
    };
    struct Case {
        const char* name;
        void (*setup)(CPSESessActMgr&);
        void (*call)(CPSESessActMgr&);
    } const kCases[] = {
        {"first creation", [](CPSESessActMgr&) {}, [](CPSESessActMgr& m) { m.AddTmpSADataInfo(1, 1000, 1); }},
        {"creation while one is open", [](CPSESessActMgr& m) { m.AddTmpSADataInfo(1, 1000, 1); },
         [](CPSESessActMgr& m) { m.AddTmpSADataInfo(1, 5000, 1); }},
        {"first data", [](CPSESessActMgr& m) {
             m.AddTmpSADataInfo(1, 1000, 1);
             m.AddTmpSADataInfo(1, 9000, 0);
         },
         [](CPSESessActMgr& m) { m.CalSessionbeginTime(1, 3000); }},
        {"video from its creation", [](CPSESessActMgr& m) {
             m.AddTmpSADataInfo(21, 1000, 1);
             m.AddTmpSADataInfo(21, 9000, 0);
         },
         [](CPSESessActMgr& m) { m.CalSessionbeginTime(21, 500); }},
        {"sharing taken as created", [](CPSESessActMgr& m) { m.AddTmpSADataInfo(4, 2000, 1); },
         [](CPSESessActMgr& m) { m.CheckSADataInfoMap(4); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        sa->ClearSADataInfo();
        c.setup(*sa);
        const Lists before[2] = {lists(sa->Final()), lists(sa->Provisional())};
        c.call(*sa);
        const Lists after[2] = {lists(sa->Final()), lists(sa->Provisional())};
        ASSERT_TRUE(after[0] != before[0] || after[1] != before[1]);
        int nLeft = 0;
        for (int64_t k = 0;; ++k) {
            ASSERT_LT(k, 50);
            sa->ClearSADataInfo();
            c.setup(*sa);
            const CmFailingRun run = CmCallWithOneAllocationFailingAfter(k, [&] { c.call(*sa); });
            ASSERT_FALSE(run.bThrown) << "allocation " << k;
            const Lists now[2] = {lists(sa->Final()), lists(sa->Provisional())};
            const bool bBefore = now[0] == before[0] && now[1] == before[1];
            EXPECT_TRUE(bBefore || (now[0] == after[0] && now[1] == after[1])) << "allocation " << k;
            if (!run.bFailed)
                break;
            nLeft += bBefore;
        }
        EXPECT_GT(nLeft, 0);
    }
    // Nor does making the intervals once the init data are in.
    static const uint8_t data[4] = {1, 2, 3, 4};
    // The framework's blobs are counted, not kept: its double allocates nothing.
    const std::map<uint32_t, std::vector<uint8_t>> none;
    CmFailingSweep sweep;
    for (int64_t k = 0; !sweep.bComplete && k < 500; ++k) {
        PseIntakeEngine one;
        CPSESessActMgr* m = PlayedWhole(one, {1, 4});
        m->AddTmpSADataInfo(1, 1000, 1);
        m->AddTmpSADataInfo(4, 2000, 1);
        one.parser->PackRawDataPDU(data, 1, 4, 3000, 0, 0);
        one.parser->PackRawDataPDU(data, 4, 4, 4500, 0, 0);
        one.pfw.pWhole = &none;
        sweep.Run(true, k, [&] { m->PrepareSAInfo(); });
        ASSERT_FALSE(sweep.bThrown) << "allocation " << k;
    }
    EXPECT_TRUE(sweep.bComplete);
}

// The shared documents' cache index is kept for session 6 as their own
// index is: without their own, no page can be shown and the session is left
// out (a conversion of its time then has nothing to convert).
TEST(SessActDocuments, DocumentsWithoutTheirOwnIndexAreLeftOut)
{
    struct Case {
        const char* name;
        std::vector<PseItem> indexes;
        bool kept;
    } const kCases[] = {
        {"both indexes", {{6, 6, 1, PseIndexRecord(3000, PseTag(0, "Page 1"))}, {99, 99, 1, PseIndexRecord(3000, {})}},
         true},
        {"the documents' own index alone", {{6, 6, 1, PseIndexRecord(3000, PseTag(0, "Page 1"))}}, true},
        {"the cache's index alone", {{99, 99, 1, PseIndexRecord(3000, {})}}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PseIntakeEngine e;
        CPSESessActMgr* sa = PlayedWhole(e, {4, 6});
        ASSERT_NE(sa, nullptr);
        sa->AddTmpSADataInfo(6, 2500, 1);
        sa->AddTmpSADataInfo(4, 2000, 1);
        EXPECT_EQ(e.Parse(PseDelivery(2, 1, c.indexes)), 0);
        const uint8_t data[4] = {1, 2, 3, 4};
        e.parser->PackRawDataPDU(data, 4, 4, 2500, 0, 0);
        ASSERT_TRUE(sa->PrepareSAInfo());
        EXPECT_EQ(sa->Final().count(6), c.kept ? 1u : 0u);
        EXPECT_EQ(sa->Final().count(4), 1u);
    }
    // A recording of documents alone without their index has no session
    // left: nothing of it plays (the engine closes it).
    PseIntakeEngine e;
    e.Register({6});
    e.parser->CreateSessActMgr();
    CPSESessActMgr* sa = e.parser->GetSessActMgr();
    sa->AddTmpSADataInfo(6, 2500, 1);
    EXPECT_EQ(e.Parse(PseDelivery(2, 1, {{99, 99, 1, PseIndexRecord(3000, {})}})), 0);
    EXPECT_TRUE(sa->PrepareSAInfo());
    EXPECT_TRUE(sa->Final().empty());
    // With all the init data the framework hears why, and the recording closes.
    e.parser->GetArmSink().on_conference_created(1234, "Weekly.1234", "123456789", "", 0, 7, 55, "someone");
    EXPECT_EQ(e.Parse({1}), 0);
    const auto& told = e.pfw.blobs[RVN_PFW_PSE_INIT_DATA_TYPE_PROBLEM];
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(std::string(told[0].begin(), told[0].end()).rfind("Nothing of this recording can be played", 0), 0u);
    EXPECT_EQ(e.app->GetWorkStatus(), RVN_PSE_STATUS_CLOSING);
}

TEST_F(SessActTest, GoldenBlobs)
{
    e.Register({1, 3, 4});
    e.app->SetRecordStartTime(1000);
    e.app->SetRecordEndTime(9000);
    e.app->SetPlayStartEndTime(1000, 9000);
    // Chat: created 1000, closed 9000, first data at 3000. Q&A: no data.
    // Application sharing: taken as created, left open.
    sa->AddTmpSADataInfo(1, 1000, 1);
    sa->AddTmpSADataInfo(1, 9000, 0);
    sa->AddTmpSADataInfo(3, 2000, 1);
    sa->AddTmpSADataInfo(4, 4000, 1);
    // Notes with data, hidden by the recording's options (chat shown).
    Le options;
    for (uint32_t v : {11u, 68u, 21u, 36u, 1001u, 4u, 1u, 1002u, 4u, 1u, 1005u, 4u, 0u, 22u, 12u, 1021u, 4u, 1u})
        options.u32(v);
    const std::vector<uint8_t> optionRecord = PseRecord(options.b, 0);
    ASSERT_EQ(e.parser->HanldeOptionData(optionRecord.data(), uint32_t(optionRecord.size())), 0);
    sa->AddTmpSADataInfo(16, 1000, 1);
    const uint8_t data[4] = {1, 2, 3, 4};
    e.parser->PackRawDataPDU(data, 16, 4, 3000, 0, 0);
    e.parser->PackRawDataPDU(data, 1, 4, 3000, 0, 0);
    e.parser->PackRawDataPDU(data, 4, 4, 4500, 0, 0);
    ASSERT_TRUE(sa->PrepareSAInfo());
    // Six header words (size, base time = token time, start, end, count,
    // header size), then per item its size, type, 0 and the times.
    const std::vector<uint8_t> kBlob5002 = Words({24 + 20 + 20, 777, 1000, 9000, 2, 24,  //
                                                  20, 1, 0, 3000, 9000,                 //
                                                  20, 4, 0, 4000, 9000});
    ASSERT_EQ(e.pfw.blobs[5002].size(), 1u);
    EXPECT_EQ(e.pfw.blobs[5002][0], kBlob5002);
    // The contents: recording start and end at their record times, the sessions.
    ASSERT_EQ(e.pfw.blobs[5001].size(), 1u);
    TRVMemoryInputStream in(e.pfw.blobs[5001][0].data(), e.pfw.blobs[5001][0].size());
    TRVDataStream ds(in);
    CRVNTocInfo toc;
    ASSERT_TRUE(toc.SerializeFrom(ds));
    std::vector<std::pair<uint32_t, uint32_t>> got;
    for (uint32_t i = 0; i < toc.GetTocInfoItemCount(); ++i)
        got.push_back({toc.GetTocInfoItem(i)->dwSessionType, toc.GetTocInfoItem(i)->dwEventTime});
    EXPECT_EQ(got.front(), (std::pair<uint32_t, uint32_t>{100, 1000}));
    EXPECT_EQ(got.back(), (std::pair<uint32_t, uint32_t>{100, 9000}));
    EXPECT_NE(std::find(got.begin(), got.end(), std::pair<uint32_t, uint32_t>{1, 3000}), got.end());
    for (uint32_t absent : {3u, 16u})
        EXPECT_EQ(std::count_if(got.begin(), got.end(), [&](const auto& p) { return p.first == absent; }), 0);
    // The contents are drawn by the renderer the manager took when it was
    // initialised: one never initialised has none and sends nothing.
    CPSESessActMgr bare(e.parser);
    EXPECT_FALSE(bare.PackTOCdataToPFW());
    EXPECT_EQ(e.pfw.blobs[5001].size(), 1u);
    // The sharing intervals go to its module as a session-activity record.
    EXPECT_EQ(e.parser->SendSAInfoDataPDU(), 0);
    ASSERT_EQ(e.modules[4]->pdus.size(), 1u);
    EXPECT_EQ(e.modules[4]->pdus[0].type, 1008u);
    EXPECT_EQ(e.modules[4]->pdus[0].cmd, 2005u);
    EXPECT_TRUE(e.modules[1]->pdus.empty());
}

// The renderer's play range S = 1000, E = 61000.
// An option item whose record does not frame brings no options: every
// panel stays shown, and options an earlier item brought stay as they were.
TEST(PseOptionRecords, RecordsThatDoNotFrameHideNothing)
{
    Le options;  // chat hidden, Q&A and notes shown
    for (uint32_t v : {11u, 68u, 21u, 36u, 1001u, 4u, 0u, 1002u, 4u, 1u, 1005u, 4u, 1u, 22u, 12u, 1021u, 4u, 1u})
        options.u32(v);
    const std::vector<uint8_t> good = PseRecord(options.b, 0);
    std::vector<uint8_t> zero = good, past = good;
    zero[0] = zero[1] = zero[2] = zero[3] = 0;
    past[0] = uint8_t(good.size());  // runs 10 bytes past the item
    const std::vector<uint8_t> shortHead(good.begin(), good.begin() + 7);
    struct Case {
        const char* name;
        const std::vector<uint8_t>* record;
    } const kCases[] = {{"length 0", &zero}, {"length past the item", &past}, {"shorter than a head", &shortHead}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PseIntakeEngine e;
        CPSEOptionMgr& mgr = *e.app->GetOptionMgr();
        EXPECT_EQ(e.parser->HanldeOptionData(c.record->data(), uint32_t(c.record->size())), -1);
        for (uint32_t id : {1u, 3u, 8u, 10u, 16u, 21u})
            EXPECT_EQ(mgr.IsSessionNeedShow(id), 1) << "session " << id;
        EXPECT_FALSE(mgr.IsLoaded());
        EXPECT_EQ(mgr.PackOptionDataToPFW(), 0);
        // After options that came whole, they stay, and so does the options
        // blob the framework is sent.
        ASSERT_EQ(e.parser->HanldeOptionData(good.data(), uint32_t(good.size())), 0);
        ASSERT_EQ(mgr.PackOptionDataToPFW(), 1);
        EXPECT_EQ(e.parser->HanldeOptionData(c.record->data(), uint32_t(c.record->size())), -1);
        EXPECT_EQ(mgr.IsSessionNeedShow(1), 0);
        EXPECT_EQ(mgr.IsSessionNeedShow(3), 1);
        ASSERT_EQ(mgr.PackOptionDataToPFW(), 1);
        ASSERT_EQ(e.pfw.blobs[5006].size(), 2u);
        EXPECT_EQ(e.pfw.blobs[5006][1], e.pfw.blobs[5006][0]);
    }
}

struct TocRender : ::testing::Test {
    CRVNEventRender r;
    TRVString empty;
    void SetUp() override { ASSERT_TRUE(r.Initialize()); }
    void Tag(uint32_t session, uint32_t event, uint32_t time, const char* text = "")
    {
        tagRVNTOCItem item{24, time, session, event, 0, 0};
        r.AddTagItem(&item, TRVString(text));
    }
    std::vector<uint32_t> Keys() const
    {
        std::vector<uint32_t> v;
        for (const auto& e : r.NewEvents())
            v.push_back(e.first);
        return v;
    }
};

TEST_F(TocRender, PlayTimeWithoutPauses)
{
    for (uint32_t t : {500u, 31000u, 70000u})
        Tag(4, 0, t);
    Tag(3, 17, 2000);  // not shown
    EXPECT_EQ(r.OrgEvents().size(), 3u);
    r.SetOption(1000, 61000);
    EXPECT_EQ(Keys(), (std::vector<uint32_t>{0, 30000, 60000}));
    TRVMemoryOutputStream out;
    TRVDataStream ds(out);
    ASSERT_TRUE(r.GetRenderToc(ds));
    TRVStreamBuffer* b = out.GetOutputStreamBuffer();
    TRVMemoryInputStream in(b->GetBufferStart(), b->GetBufferSize());
    TRVDataStream rd(in);
    CRVNTocInfo toc;
    ASSERT_TRUE(toc.SerializeFrom(rd));
    ASSERT_EQ(toc.GetTocInfoItemCount(), 3u);
    // Ordered by play time, the items keep their record times.
    EXPECT_EQ(toc.GetTocInfoItem(1)->dwEventTime, 31000u);
    EXPECT_EQ(toc.GetTocInfoItem(2)->dwEventTime, 70000u);
    // A table of contents its stream cannot hold whole is not reported
    // written (its header would count items the bytes do not hold).
    CRVNEventRender cut;
    ASSERT_TRUE(cut.Initialize());
    for (uint32_t t : {500u, 31000u, 70000u}) {
        tagRVNTOCItem item{24, t, 4, 0, 0, 0};
        cut.AddTagItem(&item, empty);
    }
    cut.SetOption(1000, 61000);
    uint8_t room[40];
    TRVMemoryOutputStream small(room, sizeof room);
    TRVDataStream cutDs(small);
    EXPECT_FALSE(cut.GetRenderToc(cutDs));
}

TEST_F(TocRender, PausesAndDocumentEvents)
{
    CRVNPauseMgr pause;
    pause.SetRecordStartEndTime(1000, 61000);
    pause.AddRecordPauseStatus(11000, 1);
    pause.AddRecordPauseStatus(21000, 0);
    pause.SetPlayStartEndTime(1000, 61000);
    pause.CheckValidPauseInfo();
    r.SetPauseMgr(&pause);
    EXPECT_EQ(r.BaseToPlaytime(500), 0u);
    r.SetOption(1000, 61000);
    EXPECT_EQ(r.BaseToPlaytime(31000), 20000u);
    EXPECT_EQ(r.BaseToPlaytime(70000), 50000u);
    // Two documents shown where the pause begins: the later stays. One at
    // the very end of the played part is dropped.
    Tag(6, 20, 10900, "first");
    Tag(6, 20, 15000, "second");
    Tag(6, 20, 61000, "last");
    Tag(6, 20, 31000, "middle");
    r.SetOption(1000, 61000);
    ASSERT_EQ(Keys(), (std::vector<uint32_t>{9900, 10000, 20000}));
    EXPECT_STREQ(r.NewEvents().find(10000)->second->text.c_str(), "second");
    // A session wholly inside the pause passes the collection only.
    const std::vector<int32_t> inside{12000, 15000};
    r.RenderSession(1, &inside);
    EXPECT_EQ(Keys().size(), 3u);
    EXPECT_EQ(r.OrgEvents().count(12000), 1u);
    // The pause, the recording start and end.
    r.RenderConfEvent();
    EXPECT_EQ(r.OrgEvents().count(11000), 1u);
    EXPECT_EQ(r.OrgEvents().find(11000)->second->head.dwReserved, 10000u);
    EXPECT_EQ(Keys(), (std::vector<uint32_t>{0, 9900, 10000, 10000, 20000, 50000}));
    r.SetPauseMgr(nullptr);
}

struct TeleTest : ::testing::Test {
    PseIntakeEngine e;
    void SetUp() override { e.Register({5}); }
    std::vector<uint32_t> Stamps() const
    {
        std::vector<uint32_t> v;
        for (const auto& p : e.modules.at(5)->pdus) {
            TRVMemoryInputStream in(p.bytes.data(), p.bytes.size());
            TRVDataStream ds(in);
            CPSESendRawPDU pdu;
            EXPECT_TRUE(pdu.SerializeFrom(ds));
            v.push_back(pdu.GetTimeStamp());
        }
        return v;
    }
};

TEST_F(TeleTest, FramesAfterARestoreWhilePlaying)
{
    const TelephoneFileInfo files[] = {{1000, 5000, 64000, 1, 20, 160}, {7000, 6000, 0, 2, 20, 160}};
    e.app->SetTeleParam(2, files);
    CPSETeleMgr* tele = e.parser->GetTeleMgr();
    ASSERT_NE(tele, nullptr);
    EXPECT_EQ(tele->GetFileCount(), 1u);  // an end before its start is dropped
    e.app->SetWorkStatus(RVN_PSE_STATUS_PLAYING);
    e.parser->RestoreTeleVarible();
    std::vector<uint8_t> block(480, 0x55);
    EXPECT_EQ(e.parser->HandleTelephonyData(block.data(), 480, 1), 1);
    EXPECT_EQ(Stamps(), (std::vector<uint32_t>{1000, 1020, 1040}));
    EXPECT_EQ(e.modules[5]->pdus[0].cmd, 2003u);
    EXPECT_EQ(e.modules[5]->pdus[0].type, 1004u);
}

TEST_F(TeleTest, GapsBetweenFilesAndTheEnd)
{
    const TelephoneFileInfo files[] = {{1000, 5000, 0, 1, 1000, 10}, {8000, 12000, 0, 2, 1000, 10}};
    e.app->SetTeleParam(2, files);
    e.app->SetWorkStatus(RVN_PSE_STATUS_BUFFERING);
    std::vector<uint8_t> block(110, 1);
    e.parser->HandleTelephonyData(block.data(), 110, 0);
    // 6000 moves to the next file's start, 13000 stays at the last end.
    EXPECT_EQ(Stamps(),
              (std::vector<uint32_t>{1000, 2000, 3000, 4000, 5000, 8000, 9000, 10000, 11000, 12000, 12000}));
    EXPECT_EQ(e.modules[5]->pdus[0].cmd, 2001u);
}

// A frame time inside a pause of the play list goes on at the pause's end;
// the list counts from the play start, so a time before it (a telephone
// file that begins before the play) is not looked up there, even where a
// pause lies before the play start.
TEST_F(TeleTest, PausesMoveFramesOnlyFromThePlayStartOn)
{
    e.app->SetRecordStartTime(1000);
    e.app->SetRecordEndTime(9000);
    e.app->SetPlayStartEndTime(1000, 9000);
    for (uint32_t t : {500u, 800u, 1200u, 1500u})
        e.app->AddRecordPauseInfo(t, t == 500 || t == 1200);
    e.app->CheckOptionAndPauseInfo();
    ASSERT_NE(e.app->GetPauseMgr(), nullptr);
    const TelephoneFileInfo files[] = {{100, 5000, 0, 1, 100, 10}};
    e.app->SetTeleParam(1, files);
    e.app->SetWorkStatus(RVN_PSE_STATUS_BUFFERING);
    std::vector<uint8_t> block(130, 1);
    e.parser->HandleTelephonyData(block.data(), 130, 0);
    EXPECT_EQ(Stamps(), (std::vector<uint32_t>{100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100, 1500, 1600}));
}

// The provider's pieces end anywhere in a frame: the frames come out as
// those of the uncut data, each whole with its own time, the frame a piece
// ends inside going on in the next piece of the request.
TEST_F(TeleTest, FramesCutByPiecesComeWhole)
{
    e.app->SetWorkStatus(RVN_PSE_STATUS_PLAYING);
    for (uint16_t wFrame : {24, 33, 160}) {
        const TelephoneFileInfo files[] = {{1000, 60000, 0, 1, 20, wFrame}};
        e.app->SetTeleParam(1, files);
        std::vector<uint8_t> block(size_t(wFrame) * 6);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = uint8_t(i * 7 + i / wFrame);
        auto serve = [&](std::vector<size_t> cuts) {
            e.parser->RestoreTeleVarible();
            e.modules.at(5)->pdus.clear();
            cuts.push_back(block.size());
            size_t at = 0;
            for (size_t cut : cuts) {
                e.parser->HandleTelephonyData(block.data() + at, uint32_t(cut - at), cut == block.size());
                at = cut;
            }
            std::vector<std::pair<uint32_t, std::vector<uint8_t>>> out;
            for (const auto& p : e.modules.at(5)->pdus)
                out.emplace_back(p.cmd, p.bytes);
            return out;
        };
        const auto whole = serve({});
        ASSERT_EQ(whole.size(), 6u);
        // A piece ending 1 to a frame's size before a frame's end, and two
        // cuts inside one frame.
        for (size_t j = 1; j <= wFrame; ++j) {
            SCOPED_TRACE(std::to_string(wFrame) + "-byte frames, cut " + std::to_string(j) + " before a frame's end");
            EXPECT_TRUE(serve({3 * size_t(wFrame) - j}) == whole);
        }
        EXPECT_TRUE(serve({size_t(wFrame) + 1, 2 * size_t(wFrame) - 1}) == whole);
    }
}

TEST_F(TeleTest, OverlapsSkipsAndNoFile)
{
    const TelephoneFileInfo files[] = {{1000, 5000, 0, 1, 20, 160}, {3000, 4000, 0, 2, 10, 80}};
    e.app->SetTeleParam(2, files);
    CPSETeleMgr* tele = e.parser->GetTeleMgr();
    EXPECT_EQ(tele->CalculateTeleFrameSize(3500), 80u);
    EXPECT_EQ(tele->GetTimeStep(), 10u);
    EXPECT_EQ(tele->CalculateTeleFrameSize(4500), 160u);
    EXPECT_EQ(tele->CalculateTeleFrameSize(6000), 0u);
    EXPECT_EQ(tele->GetTimeStep(), 20u);
    // A skip to before the first file starts at its start.
    e.app->SetWorkStatus(RVN_PSE_STATUS_SKIPPING);
    e.parser->RestoreTeleVarible();
    std::vector<uint8_t> frame(160, 2);
    e.parser->HandleTelephonyData(frame.data(), 160, 0);
    EXPECT_EQ(Stamps(), (std::vector<uint32_t>{1000}));
    // Without a telephony manager the parser refuses the block.
    e.app->RemoveAudioSession();
    EXPECT_EQ(e.parser->HandleTelephonyData(frame.data(), 160, 0), -1);
}

}  // namespace
