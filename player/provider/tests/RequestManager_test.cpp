// The request manager: its 30 ms tick under a test clock, the intake of
// request PDUs, the init data read from containers and sent in batches of
// whole records, and cancels.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "player/provider/RequestManager.h"
#include "player/provider/tests/ProviderTestUtil.h"
#include "player/provider/tests/RequestTestUtil.h"
#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "toolkit/CmTestClock.h"
#include "tools/converter/sample/RecordingWriter.h"

using namespace provider_test;
using rvn_test::RecordingFileHeader;
using rvn_test::SvkWriter;

namespace {

// Records the order in which the managers' sinks were reached.
class OrderSink : public RecordingReqSink
{
public:
    OrderSink(std::string& log, char name) : m_log(log), m_name(name) { refuse = -1; }
    int OnDataReady(DWORD dwLength, const BYTE* pData) override
    {
        m_log.push_back(m_name);
        return RecordingReqSink::OnDataReady(dwLength, pData);
    }
    using RecordingReqSink::OnDataReady;

private:
    std::string& m_log;
    char m_name;
};

// An online manager with an init request and an empty file list: it tries
// the init-finished response on every tick, and its sink refuses it.
CRequestManager* RetryingManager(IReqManagerSink& sink)
{
    auto* m = new CRequestManager(CRequestManager::Mode_Online, 11, &sink, 1, nullptr);
    EXPECT_EQ(Append(*m, InitRequest(1)), 0);
    std::vector<RvnFileInfo1> none;
    EXPECT_EQ(m->SetCommand(CRequestManager::Cmd_SetFileList, &none), 0);
    return m;
}

}  // namespace

TEST(RequestManagerCtrlTest, TicksEveryThirtyMillisecondsInAppendOrder)
{
    StartThreads();
    CCmTestClock::Scope clock(1000000);
    OnlineHomeGuard home;
    CRequestManagerCtrl* ctrl = CRequestManagerCtrl::Instance();
    ASSERT_TRUE(ctrl);
    EXPECT_TRUE(ctrl->IsTimerStarted());

    std::string log;
    OrderSink a(log, 'a'), b(log, 'b');
    CRequestManager* ma = RetryingManager(a);
    CRequestManager* mb = RetryingManager(b);
    EXPECT_EQ(log, "ab");  // the first attempt, at once
    ctrl->Append(ma);
    ctrl->Append(nullptr);
    ctrl->Append(mb);
    ctrl->Append(ma);
    EXPECT_EQ(ctrl->GetManagerCount(), 3u);

    CCmTestClock::AdvanceMs(29);
    HeartBeat();
    EXPECT_EQ(log, "ab");
    CCmTestClock::AdvanceMs(1);
    HeartBeat();
    EXPECT_EQ(log, "ababa");  // listed twice, ticked twice

    // Remove takes off the first occurrence only; an unlisted manager is
    // not touched, and another timer's expiry does not tick.
    ctrl->Remove(ma);
    CRequestManager unlisted(CRequestManager::Mode_Local, 12, nullptr, 1, nullptr);
    ctrl->Remove(&unlisted);
    CCmTimerWrapperID other;
    ctrl->OnTimer(&other);
    EXPECT_EQ(log, "ababa");
    CCmTestClock::AdvanceMs(30);
    HeartBeat();
    EXPECT_EQ(log, "ababa" "ba");

    // Cleanup deletes what is still listed, a manager listed twice once.
    ctrl->Append(mb);
    CRequestManagerCtrl::CleanupOnlyOne();
    CRequestManagerCtrl::CleanupOnlyOne();
    CCmTestClock::AdvanceMs(60);
    HeartBeat();
    EXPECT_EQ(log, "abababa");

    CRequestManagerCtrl* fresh = CRequestManagerCtrl::Instance();
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->IsTimerStarted());
    EXPECT_EQ(fresh->GetManagerCount(), 0u);
    CCmTestClock::AdvanceMs(30);
    HeartBeat();  // a tick over no manager
    CRequestManagerCtrl::CleanupOnlyOne();
}

// A sink that gives its own manager and another one up from inside the
// tick that reached it: the tick walks on over what is still listed, and
// each retired manager is deleted once its call has returned.
TEST(RequestManagerCtrlTest, ManagersRetiredFromInsideTheTick)
{
    StartThreads();
    CCmTestClock::Scope clock(1000000);
    OnlineHomeGuard home;
    CRequestManagerCtrl* ctrl = CRequestManagerCtrl::Instance();
    ASSERT_TRUE(ctrl);

    class RetiringSink : public OrderSink
    {
    public:
        RetiringSink(std::string& log, char name) : OrderSink(log, name) {}
        int OnDataReady(DWORD dwLength, const BYTE* pData) override
        {
            const int rv = OrderSink::OnDataReady(dwLength, pData);
            for (CRequestManager* m : retire)
                CRequestManagerCtrl::Instance()->Retire(m);
            retire.clear();
            return rv;
        }
        using OrderSink::OnDataReady;
        std::vector<CRequestManager*> retire;
    };
    std::string log;
    RetiringSink a(log, 'a'), b(log, 'b'), c(log, 'c');
    CRequestManager* ma = RetryingManager(a);
    CRequestManager* mb = RetryingManager(b);
    CRequestManager* mc = RetryingManager(c);
    log.clear();
    ctrl->Append(ma);
    ctrl->Append(mb);
    ctrl->Append(mc);
    // a gives up b (not yet ticked) and itself (in its call).
    a.retire = {mb, ma};
    CCmTestClock::AdvanceMs(30);
    HeartBeat();
    EXPECT_EQ(log, "ac");
    EXPECT_EQ(ctrl->GetManagerCount(), 1u);
    EXPECT_EQ(ctrl->GetRetiredCount(), 0u);  // deleted at the end of the tick
    CCmTestClock::AdvanceMs(30);
    HeartBeat();
    EXPECT_EQ(log, "acc");
    // Retired while idle: deleted at once.
    ctrl->Retire(mc);
    EXPECT_EQ(ctrl->GetManagerCount(), 0u);
    EXPECT_EQ(ctrl->GetRetiredCount(), 0u);
    ctrl->Retire(nullptr);
    CRequestManagerCtrl::CleanupOnlyOne();
}

// A raw-data file without its index, and a document cache without the
// documents' index, are named when the init is read; whole recordings and
// telephony (which has no index) are not.
TEST(InitProblemTest, FilesWithoutTheirIndexAreNamed)
{
    StartThreads();
    const std::string head = RecordingFileHeader(0x10000, 0);
    const std::string conf = head + DataRecord(0, "conference"), raw = head + DataRecord(0, "data");
    const std::string index = head + IndexRecords(1, 20);
    struct Case {
        const char* name;
        std::vector<std::pair<uint16_t, std::string>> files;
        const char* says;  // a problem text holds this, "" for none
    } const kCases[] = {
        {"voice with its index", {{0x112, conf}, {0x10e, raw}, {0x10f, index}}, ""},
        {"voice without its index", {{0x112, conf}, {0x10e, raw}}, "The index of the voice (file 20 in"},
        {"documents with both indexes", {{0x112, conf}, {0x115, index}, {0x10b, index}, {0x10a, raw}}, ""},
        {"a document cache without its index", {{0x112, conf}, {0x115, index}, {0x10a, raw}},
         "The index of the shared documents' cache (file 99 in"},
        {"a document cache without the documents' index", {{0x112, conf}, {0x10b, index}, {0x10a, raw}},
         "The index of the shared documents is missing from the recording in"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SvkWriter w;
        for (const auto& f : c.files)
            w.File(f.first, 0, f.second);
        const std::string path = FreshDir("missing") + "meeting.svk";
        w.Save(path);
        RecordingReqSink sink;
        std::unique_ptr<CRequestManager> m = OpenLocal(path, sink);
        ASSERT_TRUE(m);
        ASSERT_EQ(Append(*m, InitRequest(1)), 0);
        ASSERT_TRUE(TickUntil(*m, [&] { return m->IsStreamReady() != 0; }));
        std::vector<std::string> texts;
        std::string text;
        while (m->TakeProblem(text))
            texts.push_back(text);
        if (*c.says) {
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_NE(texts[0].find(c.says), std::string::npos) << texts[0];
        } else {
            EXPECT_TRUE(texts.empty()) << (texts.empty() ? "" : texts[0]);
        }
    }
}

TEST(RequestIntakeTest, PduTable)
{
    StartThreads();
    RecordingReqSink sink;
    CRequestManager m(CRequestManager::Mode_Local, 21, &sink, 1, nullptr);
    EXPECT_EQ(m.AppendReq(3, nullptr), 10001);

    struct Case
    {
        const char* name;
        std::vector<BYTE> pdu;
        int result;
    } const kCases[] = {
        {"two bytes", {1, 1}, 10001},
        {"init request", {1, 1, 0}, 0},
        {"index type", {2, 1, 0}, 10001},
        {"static type", {3, 1, 0}, 10001},
        {"file list type", {5, 1, 0}, 10001},
        {"play status type", {7, 1, 0, 0, 0}, 10001},
        {"raw request of 7 bytes", {4, 1, 0, 1, 0, 0, 0}, 10001},
        {"8 bytes, count 1", {4, 1, 0, 1, 0, 0, 0, 9}, 10001},
        {"8 bytes, count 0", {4, 1, 0, 0, 0, 0, 0, 9}, 0},
        {"20 bytes, count 1", RawRequest(2, {{20, 20, 0, 1}}), 0},
        {"20 bytes, count 2", {4, 2, 0, 2, 0, 0, 0, 20, 20, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}, 10001},
        {"cancel", CancelRequest(3, {{2, 20}}), 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Append(m, c.pdu), c.result);
    }
    EXPECT_EQ(m.GetQueuedStreamCount(), 1u);

    // Six session types at most; the seventh's entry is refused.
    const std::vector<RawEntry> seven = {{1, 1, 72, 1}, {3, 3, 72, 1},  {4, 4, 72, 1}, {5, 5, 72, 1},
                                         {6, 6, 72, 1}, {20, 20, 72, 1}, {21, 21, 72, 1}};
    EXPECT_EQ(Append(m, RawRequest(4, seven)), 10001);
    EXPECT_EQ(m.GetQueuedStreamCount(), 7u);
    EXPECT_EQ(Append(m, RawRequest(5, {{20, 20, 72, 1}})), 0);
    EXPECT_EQ(m.GetQueuedStreamCount(), 8u);
}

TEST(RequestIntakeTest, ContainerThatDoesNotOpenLeavesTheInitUnanswered)
{
    StartThreads();
    RecordingReqSink sink;
    CRequestManager m(CRequestManager::Mode_Local, 23, &sink, 1, nullptr);
    EXPECT_EQ(m.GetFileVersion(), 0u);
    EXPECT_EQ(Append(m, InitRequest(1)), 0);
    std::string missing = FreshDir("none") + "missing.svk";
    EXPECT_EQ(m.SetCommand(CRequestManager::Cmd_OpenContainer, &missing[0]), 10001);
    ASSERT_EQ(sink.statuses.size(), 1u);
    EXPECT_EQ(sink.statuses[0], 4001u);
    for (int i = 0; i < 3; ++i)
        m.HandleRequest();
    EXPECT_TRUE(sink.responses.empty());
    EXPECT_EQ(m.SetCommand(99, nullptr), 0);
}

// An online manager whose cache was deleted has no file handler left:
// commands without their data, or needing the handler, fail, and a raw-data
// entry is told once as 3055 and answered empty rather than retried on
// every tick.
TEST(RequestIntakeTest, WithoutItsFileHandlerCommandsFailAndAnEntryIsAnsweredOnce)
{
    StartThreads();
    OnlineHomeGuard home;
    RecordingReqSink sink;
    CRequestManager m(CRequestManager::Mode_Online, 25, &sink, 1, nullptr);
    EXPECT_EQ(m.SetCommand(CRequestManager::Cmd_SetFileList, nullptr), 10001);
    EXPECT_EQ(m.SetCommand(CRequestManager::Cmd_OpenContainer, nullptr), 10001);
    const std::vector<RvnFileInfo1> none;
    ASSERT_EQ(m.SetCommand(CRequestManager::Cmd_SetFileList, const_cast<std::vector<RvnFileInfo1>*>(&none)), 0);
    ASSERT_EQ(m.SetCommand(CRequestManager::Cmd_OpenRawFile, nullptr), 0);
    EXPECT_TRUE(sink.statuses.empty());

    ASSERT_EQ(m.DeleteAllFile(), 0);
    std::string path = FreshDir("nohandler") + "any.svk";
    EXPECT_EQ(m.SetCommand(CRequestManager::Cmd_OpenContainer, &path[0]), 10001);
    EXPECT_EQ(sink.statuses, std::vector<DWORD>{3055});

    sink.statuses.clear();
    ASSERT_EQ(Append(m, InitStatus(1)), 0);
    ASSERT_EQ(Append(m, RawRequest(6, {{20, 20, 72, 10}})), 0);
    for (int i = 0; i < 3; ++i)
        m.HandleRequest();
    EXPECT_EQ(sink.statuses, std::vector<DWORD>{3055});
    EXPECT_EQ(sink.Lines(), std::vector<std::string>{"type=4 num=6 session=20 file=20 end=1 len=0"});
    EXPECT_EQ(m.GetQueuedStreamCount(), 0u);

    // A raw-data file listed with no handler to open it through.
    RvnFileInfo1 raw;
    raw.m_strFileName = "raw";
    raw.m_Describer = Describer(20, 20, 4);
    const std::vector<RvnFileInfo1> rawList = {raw};
    ASSERT_EQ(m.SetCommand(CRequestManager::Cmd_SetFileList, const_cast<std::vector<RvnFileInfo1>*>(&rawList)), 0);
    EXPECT_EQ(m.SetCommand(CRequestManager::Cmd_OpenRawFile, nullptr), 10001);
}

TEST(InitBatchTest, WholeRecordsInBatchesOfAtMost8192Bytes)
{
    RecordingReqSink sink;
    CRequestManager m(CRequestManager::Mode_Local, 22, &sink, 1, nullptr);
    struct Case
    {
        const char* name;
        bool index;
        std::string data;
        std::vector<std::string> lines;
    };
    const std::string big = IndexRecords(1, 9000);
    const Case kCases[] = {
        {"20000 bytes of 1000-byte records",
         true,
         IndexRecords(20, 1000),
         {"type=2 num=9 session=20 file=20 end=0 len=8000", "type=2 num=9 session=20 file=20 end=0 len=8000",
          "type=2 num=9 session=20 file=20 end=1 len=4000"}},
        {"a 9000-byte record alone", true, big, {"type=2 num=9 session=20 file=20 end=1 len=9000"}},
        {"a big record after a small one", true, IndexRecords(1, 100) + big,
         {"type=2 num=9 session=20 file=20 end=0 len=100", "type=2 num=9 session=20 file=20 end=1 len=9000"}},
        {"a record of length 0 ends the data", true, IndexRecords(8, 1024) + std::string(4, '\0') + "rest",
         {"type=2 num=9 session=20 file=20 end=1 len=8192"}},
        {"the walk ends right after a batch went out", true, big + std::string(4, '\0'),
         {"type=2 num=9 session=20 file=20 end=0 len=9000", "type=2 num=9 session=20 file=20 end=1 len=0"}},
        {"a record cut short", true, IndexRecords(2, 100) + IndexRecords(1, 500).substr(0, 300),
         {"type=2 num=9 session=20 file=20 end=1 len=200"}},
        {"static records", false, DataRecord(1, std::string(5000, 'x')) + DataRecord(1, std::string(5000, 'y')),
         {"type=3 num=9 session=20 file=20 end=0 len=5010", "type=3 num=9 session=20 file=20 end=1 len=5010"}},
        {"no data", false, "", {"type=3 num=9 session=20 file=20 end=1 len=0"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        sink.responses.clear();
        bool complete = false;
        const DWORD used = m.SendRecordBatches(c.index, 9, 20, 20, static_cast<DWORD>(c.data.size()),
                                               reinterpret_cast<const BYTE*>(c.data.data()), complete);
        EXPECT_TRUE(complete);
        EXPECT_EQ(used, c.data.size());
        EXPECT_EQ(sink.Lines(), c.lines);
        std::string sent;
        for (const Response& r : sink.responses)
            sent += r.data;
        EXPECT_EQ(sent, c.data.substr(0, sent.size()));
    }

    // A refused batch is offered again from where it began.
    sink.responses.clear();
    sink.refuse = 1;
    const std::string data = IndexRecords(20, 1000);
    bool complete = true;
    DWORD used = m.SendRecordBatches(true, 9, 20, 20, static_cast<DWORD>(data.size()),
                                     reinterpret_cast<const BYTE*>(data.data()), complete);
    EXPECT_FALSE(complete);
    EXPECT_EQ(used, 0u);
    sink.refuse = 0;
    used = m.SendRecordBatches(true, 9, 20, 20, static_cast<DWORD>(data.size()),
                               reinterpret_cast<const BYTE*>(data.data()), complete);
    EXPECT_TRUE(complete);
    EXPECT_EQ(sink.responses.size(), 3u);
}

TEST(InitBatchTest, RemovePrivateKeepsTheOtherRecordsInOrder)
{
    struct Case
    {
        const char* name;
        std::string in;
        std::string out;
    };
    const std::string r1 = DataRecord(0, "first"), p = DataRecord(2, "private"), r3 = DataRecord(1, "third");
    const Case kCases[] = {
        {"middle private", r1 + p + r3, r1 + r3},
        {"all private", p + DataRecord(0x12, "x"), ""},
        {"leading private", p + r1 + r3, r1 + r3},
        {"cut short after a record", r1 + p.substr(0, 12), r1},
        {"shorter than a head", "abc", ""},
        {"empty payload kept", DataRecord(0, "") + p, DataRecord(0, "")},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string buf = c.in;
        const DWORD kept = CRequestManager::RemovePrivate(static_cast<DWORD>(buf.size()), reinterpret_cast<BYTE*>(&buf[0]));
        ASSERT_LE(kept, buf.size());
        EXPECT_EQ(buf.substr(0, kept), c.out);
    }
    // Private records out of time order with their neighbours are damaged
    // heads: left out all the same, and their place told; those in order
    // are not told.
    auto at = [](uint32_t t, uint16_t type, const std::string& payload) {
        std::string rec = DataRecord(type, payload);
        for (int b = 0; b < 4; ++b)
            rec[4 + b] = static_cast<char>(t >> (8 * b));
        return rec;
    };
    const struct Timed
    {
        const char* name;
        std::string in;
        DWORD misplacedAt;
    } kTimed[] = {
        {"in order", at(100, 0, "a") + at(200, 2, "b") + at(300, 0, "c"), 0},
        {"later than the next", at(100, 0, "a") + at(0xFFFFFF00u, 0xFFFF, "b") + at(300, 0, "c"), 12},
        {"older than the one before", at(100, 0, "a") + at(50, 2, "b"), 12},
        {"out of order but not private", at(100, 0, "a") + at(5000, 0, "b") + at(300, 0, "c"), 0},
    };
    for (const Timed& c : kTimed) {
        SCOPED_TRACE(c.name);
        std::string buf = c.in;
        DWORD misplaced = 99;
        CRequestManager::RemovePrivate(static_cast<DWORD>(buf.size()), reinterpret_cast<BYTE*>(&buf[0]), &misplaced);
        EXPECT_EQ(misplaced, c.misplacedAt);
    }
    // A length field near 2^32 does not wrap into a small record.
    std::string huge = DataRecord(0, "x");
    huge[0] = huge[1] = huge[2] = huge[3] = '\xff';
    EXPECT_EQ(CRequestManager::RemovePrivate(static_cast<DWORD>(huge.size()), reinterpret_cast<BYTE*>(&huge[0])), 0u);
}

namespace {

// A static record (u32 payload length, u32 time, u16 type, payload) and an
// index record (u32 whole size, u32 data offset, u16 info, u32 time, tag).
std::string TimedRecord(uint32_t time, const std::string& payload)
{
    std::string rec = DataRecord(0, payload);
    for (int b = 0; b < 4; ++b)
        rec[4 + b] = static_cast<char>(time >> (8 * b));
    return rec;
}

std::string TimedIndexRecord(uint32_t time, const std::string& tag)
{
    std::string rec(14, '\0');
    const uint32_t size = static_cast<uint32_t>(14 + tag.size());
    for (int b = 0; b < 4; ++b) {
        rec[b] = static_cast<char>(size >> (8 * b));
        rec[10 + b] = static_cast<char>(time >> (8 * b));
    }
    return rec + tag;
}

}  // namespace

TEST(InitBatchTest, RepairRecordsLeavesOutDamagedSpans)
{
    const std::string a = TimedRecord(1000, "created"), b = TimedRecord(1500, "roster"),
                      c = TimedRecord(2000, "session"), d = TimedRecord(60000, "end");
    std::string broken = b;
    broken[3] = '\x7f';  // its length now runs past everything
    const std::string junk = "\x01\x02\x03\x04\x05\x06\x07\x08\x09";
    const std::string older = TimedRecord(500, "older");
    const std::string i1 = TimedIndexRecord(3000, "one"), i2 = TimedIndexRecord(4000, "two"),
                      i3 = TimedIndexRecord(5000, "three");
    std::string badIndex = i2;
    badIndex[0] = 5;  // shorter than an index head
    struct Case
    {
        const char* name;
        bool index;
        std::string in, out;
        DWORD skipped, at;
        bool tail;
    } const kCases[] = {
        {"whole records", false, a + b + c + d, a + b + c + d, 0, 0, false},
        {"a broken head in the middle", false, a + broken + c + d, a + c + d, DWORD(b.size()), DWORD(a.size()), false},
        {"bytes between records", false, a + junk + b + c, a + b + c, DWORD(junk.size()), DWORD(a.size()), false},
        {"cut short at the end", false, a + b + c.substr(0, 7), a + b, 7, DWORD(a.size() + b.size()), true},
        // Records after the damage that go back in time are not the
        // recording's: the rest is lost.
        {"no later place in time order", false, d + junk + older + a, d, DWORD(junk.size() + older.size() + a.size()),
         DWORD(d.size()), true},
        {"index records", true, i1 + badIndex + i3, i1 + i3, DWORD(i2.size()), DWORD(i1.size()), false},
        {"nothing", false, "", "", 0, 0, false},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        std::string buf = k.in;
        CRequestManager::RecordRepair repair;
        const DWORD kept = CRequestManager::RepairRecords(k.index, reinterpret_cast<BYTE*>(&buf[0]),
                                                          static_cast<DWORD>(buf.size()), repair);
        ASSERT_LE(kept, buf.size());
        EXPECT_EQ(buf.substr(0, kept), k.out);
        EXPECT_EQ(repair.dwSkipped, k.skipped);
        if (k.skipped) {
            EXPECT_EQ(repair.dwFirstAt, k.at);
            EXPECT_EQ(repair.bTail, k.tail);
        }
    }
}

// Online, the init reads open each listed file in the cache first; a file
// that cannot be opened (a name that would leave the cache folder) ends them
// with the line of its kind, after the list.
TEST(RequestManagerInitTest, OnlineInitLinesNameTheListAndTheFileThatCannotBeOpened)
{
    StartThreads();
    OnlineHomeGuard home;
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded()) << TrvTraceDoubleClient::LibraryPath();
    struct Case
    {
        const char* name;
        WORD type;
        BYTE fileType;
        const char* line;
    } const kCases[] = {
        {"../index", 20, 1, "CRequestManager::ReadonlineStatic():OpenRecordFile failed1,fileName=../index"},
        {"../telephony", 5, 4, "CRequestManager::ReadonlineStatic():OpenRecordFile failed1,fileName=../telephony"},
        {"../static", 1, 2, "CRequestManager::ReadOnlineStatic() OpenRecordFile failed4,fileName=../static"},
    };
    DWORD record = 60;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RecordingReqSink sink;
        CRequestManager m(CRequestManager::Mode_Online, ++record, &sink, 1, nullptr);
        ASSERT_EQ(Append(m, InitRequest(1)), 0);
        RvnFileInfo1 file;
        file.m_strFileName = c.name;
        file.m_Describer = Describer(c.type, c.type, c.fileType);
        file.m_Describer.m_dwDataSize = 172;
        const std::vector<RvnFileInfo1> list = {file};
        trace.Clear();
        EXPECT_EQ(m.SetCommand(CRequestManager::Cmd_SetFileList, const_cast<std::vector<RvnFileInfo1>*>(&list)),
                  10001);
        EXPECT_TRUE(trace.Contains("CRequestManager::ReadOnlineStatic(),m_FileList info: "));
        EXPECT_TRUE(trace.Contains("m_wDataType  = " + std::to_string(c.type) + ",m_bFileType  = "));
        EXPECT_TRUE(trace.Contains(",m_dwFileID   = " + std::to_string(c.type) + ",m_dwDataSize = 172"));
        EXPECT_TRUE(trace.Contains(c.line));
        EXPECT_FALSE(trace.Contains(" OpenRecordFile failed,"));
        EXPECT_EQ(sink.statuses, std::vector<DWORD>{4005});
    }
}

namespace {

struct ListedFile
{
    const char* name;
    tagFileDescriber describer;
    std::string bytes;  // also the listed size
};

// The init of an online recording whose cache holds the files as listed:
// the init request comes first, then the list. The responses' lines; the
// init must have finished with both counters back at 0.
std::vector<std::string> ServeOnlineInit(DWORD record, const std::vector<ListedFile>& files)
{
    RecordingReqSink sink;
    {
        CRequestManager m(CRequestManager::Mode_Online, record, &sink, 1, nullptr);
        const std::string dir = CCacheFileManager::Instance()->GetRecordDir(record);
        EXPECT_EQ(mkdir(dir.c_str(), 0700), 0);
        std::vector<RvnFileInfo1> list;
        for (const ListedFile& f : files) {
            WriteFile(dir + f.name, f.bytes);
            RvnFileInfo1 info;
            info.m_strFileName = f.name;
            info.m_Describer = f.describer;
            info.m_Describer.m_dwDataSize = static_cast<DWORD>(f.bytes.size());
            list.push_back(info);
        }
        EXPECT_EQ(Append(m, InitRequest(1)), 0);
        EXPECT_EQ(m.SetCommand(CRequestManager::Cmd_SetFileList, &list), 0);
        EXPECT_TRUE(TickUntilIdle(m));
        EXPECT_TRUE(m.IsStreamReady());
        EXPECT_EQ(m.GetIndexPending(), 0);
        EXPECT_EQ(m.GetStaticPending(), 0);
    }
    for (int i = 0; i < 5; ++i)
        HeartBeat();
    return sink.Lines();
}

}  // namespace

// Listed files the counting must not take twice or read past: a file that
// is both index and static is read once, as index; static files of the
// header alone or shorter have nothing to read.
TEST(RequestManagerInitTest, AnIndexThatIsAlsoStaticAndStaticFilesWithoutDataAreReadAtMostOnce)
{
    StartThreads();
    OnlineHomeGuard home;
    const std::string head = RecordingFileHeader(0x10000, 0);
    const std::vector<std::string> lines =
        ServeOnlineInit(70, {{"both", Describer(20, 20, 1 | 2), head + IndexRecords(2, 100)},
                             {"header", Describer(100, 100, 2), head},
                             {"short", Describer(1, 1, 2), head.substr(0, 40)}});
    EXPECT_EQ(lines, (std::vector<std::string>{"type=2 num=1 session=20 file=20 end=1 len=200", "finished"}));
}

// A static file of the telephony's data type: its head goes whole as
// telephony heads do, its static records in batches of whole records.
TEST(RequestManagerInitTest, AStaticFileOfTelephonyIsBatchedAsStaticData)
{
    StartThreads();
    OnlineHomeGuard home;
    const std::string records =
        DataRecord(0, std::string(4000, 'a')) + DataRecord(1, std::string(4000, 'b')) + DataRecord(0, std::string(4000, 'c'));
    const std::vector<std::string> lines =
        ServeOnlineInit(71, {{"tel", Describer(5, 5, 2 | 4), RecordingFileHeader(0x10000, 0) + records}});
    EXPECT_EQ(lines, (std::vector<std::string>{"type=2 num=1 session=5 file=5 end=1 len=300",
                                               "type=3 num=1 session=5 file=5 end=0 len=8020",
                                               "type=3 num=1 session=5 file=5 end=1 len=4010", "finished"}));
}
