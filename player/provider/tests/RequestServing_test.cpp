// Serving from containers: the init data of a recording (telephony heads,
// static data without private records, index data in batches, the finish
// last), ranges of raw data in pieces, cancels, refused responses, and the
// paced serving with its availability sink.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "player/provider/RequestManager.h"
#include "player/provider/rvn_pse_provider.h"
#include "player/provider/tests/ProviderTestUtil.h"
#include "player/provider/tests/RequestTestUtil.h"
#include "tools/converter/sample/RecordingWriter.h"

using namespace provider_test;
using rvn_test::RecordingFileHeader;
using rvn_test::SvkWriter;

namespace {

std::string Pattern(size_t n, uint32_t seed)
{
    std::string s(n, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (char& c : s) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 16);
    }
    return s;
}

// A recording of every init kind: raw and index data of session 20, a
// single 9000-byte index record of session 4, a static file whose middle
// record is private, a conference file and a telephony file.
struct ServedRecording
{
    std::string raw20 = RecordingFileHeader(0x10000, 0) + Pattern(10000, 1);
    std::string idx20 = RecordingFileHeader(0x10000, 0) + IndexRecords(20, 1000);
    std::string raw4 = RecordingFileHeader(0x10000, 0) + Pattern(500, 2);
    std::string idx4 = RecordingFileHeader(0x10000, 0) + IndexRecords(1, 9000);
    std::string static1 = RecordingFileHeader(0x10000, 0) + DataRecord(0, "first") + DataRecord(2, "private") +
                          DataRecord(1, "third");
    std::string conf = RecordingFileHeader(0x10000, 5000) + DataRecord(0, "");
    std::string tel = RecordingFileHeader(0x10000, 0) + Pattern(928, 3);
    std::string doc = RecordingFileHeader(0x10000, 0) + Pattern(100, 4);

    std::string Save(const std::string& dir) const
    {
        SvkWriter w;
        w.File(0x10e, 0, raw20).File(0x10f, 0, idx20).File(0x10c, 0, raw4).File(0x10d, 0, idx4);
        w.File(0x100, 0, static1).File(0x112, 0, conf).File(0x105, 0, tel).File(0x10a, 0, doc);
        const std::string path = dir + "served.svk";
        w.Save(path);
        return path;
    }
};

class ServingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartThreads();
        m_path = m_rec.Save(FreshDir("serve"));
        m_manager = OpenLocal(m_path, m_sink);
        ASSERT_TRUE(m_manager);
    }
    void TearDown() override
    {
        m_manager.reset();
        for (int i = 0; i < 5; ++i)
            HeartBeat();
    }

    // Skips the init: stream serving at once.
    void StreamReady() { ASSERT_EQ(Append(*m_manager, InitStatus(1)), 0); }

    ServedRecording m_rec;
    std::string m_path;
    RecordingReqSink m_sink;
    std::unique_ptr<CRequestManager> m_manager;
};

}  // namespace

TEST_F(ServingTest, InitSendsEveryKindAndFinishesLast)
{
    EXPECT_EQ(m_manager->GetFileVersion(), 0x10000u);
    EXPECT_EQ(m_manager->GetCBTimeStamp(), 5000u);
    ASSERT_EQ(Append(*m_manager, InitRequest(0x0102)), 0);
    ASSERT_TRUE(TickUntilIdle(*m_manager));
    const std::vector<std::string> expected = {
        "type=2 num=258 session=5 file=5 end=1 len=300",   "type=3 num=258 session=1 file=1 end=1 len=30",
        "type=3 num=258 session=100 file=100 end=1 len=10", "type=2 num=258 session=20 file=20 end=0 len=8000",
        "type=2 num=258 session=20 file=20 end=0 len=8000", "type=2 num=258 session=20 file=20 end=1 len=4000",
        "type=2 num=258 session=4 file=4 end=1 len=9000",   "finished",
    };
    EXPECT_EQ(m_sink.Lines(), expected);
    ASSERT_EQ(m_sink.responses.size(), expected.size());
    EXPECT_EQ(m_sink.responses[0].data, m_rec.tel.substr(0, 300));
    EXPECT_EQ(m_sink.responses[1].data, DataRecord(0, "first") + DataRecord(1, "third"));
    EXPECT_EQ(m_sink.responses[3].data + m_sink.responses[4].data + m_sink.responses[5].data, m_rec.idx20.substr(72));
    EXPECT_TRUE(m_manager->IsStreamReady());

    // After the finish a further init request is not answered.
    ASSERT_EQ(Append(*m_manager, InitRequest(9)), 0);
    ASSERT_TRUE(TickUntilIdle(*m_manager));
    EXPECT_EQ(m_sink.responses.size(), expected.size());
}

// A second init request while the reads of the first are still under way
// reads everything again under its number; the reads of the first, the
// telephony head among them, still complete and count, so the init ends.
TEST_F(ServingTest, ASecondInitRequestWhileReadsAreUnderWayStillFinishes)
{
    ASSERT_EQ(Append(*m_manager, InitRequest(1)), 0);
    ASSERT_EQ(Append(*m_manager, InitRequest(2)), 0);
    ASSERT_TRUE(TickUntilIdle(*m_manager));
    const std::vector<std::string> lines = m_sink.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "finished");
    for (const char* head : {"type=2 num=1 session=5 file=5 end=1 len=300", "type=2 num=2 session=5 file=5 end=1 len=300"})
        EXPECT_EQ(std::count(lines.begin(), lines.end(), head), 1) << head;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "finished"), 1);
}

TEST_F(ServingTest, RefusedResponsesAreOfferedAgainOnTheNextTick)
{
    m_sink.refuse = 2;  // the telephony head, twice
    ASSERT_EQ(Append(*m_manager, InitRequest(1)), 0);
    ASSERT_TRUE(TickUntilIdle(*m_manager));
    ASSERT_EQ(m_sink.responses.size(), 8u);
    EXPECT_EQ(m_sink.responses.front().Line(), "type=2 num=1 session=5 file=5 end=1 len=300");
    EXPECT_TRUE(m_sink.responses.back().finished);

    // A stream response refused once comes on the next tick, once.
    m_sink.responses.clear();
    m_sink.refuse = 1;
    ASSERT_EQ(Append(*m_manager, RawRequest(3, {{20, 20, 72, 0}})), 0);
    ASSERT_TRUE(TickUntilIdle(*m_manager));
    ASSERT_EQ(m_sink.Lines(), std::vector<std::string>{"type=4 num=3 session=20 file=20 end=1 len=10000"});
    EXPECT_EQ(m_sink.responses[0].data, m_rec.raw20.substr(72));
}

TEST_F(ServingTest, StreamRangeTable)
{
    StreamReady();
    struct Case
    {
        const char* name;
        RawEntry entry;
        size_t from;  // in the file
        size_t len;
    } const kCases[] = {
        {"rest of the file from 72", {20, 20, 72, 0}, 72, 10000},
        {"rest of the file at its end", {20, 20, 10072, 0}, 0, 0},
        {"a range inside", {20, 20, 100, 50}, 100, 50},
        {"a range past the end stops there", {20, 20, 10000, 500}, 10000, 72},
        {"an offset past the end", {20, 20, 20000, 5}, 0, 0},
        {"a long range is checked too", {20, 20, 72, 0xA00001}, 72, 10000},
        {"unknown file, rest of it", {20, 999, 72, 0}, 0, 0},
        {"unknown file, a range the reader refuses", {20, 999, 72, 10}, 0, 0},
        {"another session's file", {4, 4, 72, 0}, 72, 500},
    };
    WORD num = 10;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_sink.responses.clear();
        ASSERT_EQ(Append(*m_manager, RawRequest(num, {c.entry})), 0);
        ASSERT_TRUE(TickUntilIdle(*m_manager));
        ASSERT_EQ(m_sink.responses.size(), 1u);
        const Response& r = m_sink.responses[0];
        EXPECT_EQ(r.type, 4u);
        EXPECT_EQ(r.num, num);
        EXPECT_EQ(r.session, c.entry.session);
        EXPECT_EQ(r.file, c.entry.file);
        EXPECT_EQ(r.end, 1u);
        const std::string& file = c.entry.session == 4 ? m_rec.raw4 : m_rec.raw20;
        EXPECT_EQ(r.data, c.len ? file.substr(c.from, c.len) : std::string());
        ++num;
    }
}

TEST_F(ServingTest, MissingDataIsToldOncePerFile)
{
    StreamReady();
    struct Case
    {
        const char* name;
        RawEntry entry;
        const char* says;  // null: nothing is missing
    } const kCases[] = {
        {"a range inside", {20, 20, 100, 50}, nullptr},
        {"an offset past the end", {20, 20, 20000, 5},
         "The voice (file 20 in served.svk) has an index entry that points past its end, to byte 20000 of its 10072 "
         "bytes."},
        {"the same file again", {20, 20, 10000, 500}, nullptr},
        {"a range past another file's end", {4, 4, 500, 100},
         "The application sharing (file 4 in served.svk) is cut short: only 72 of the 100 bytes its index points to "
         "at byte 500 are there."},
        {"an unknown file", {20, 999, 72, 0}, "The voice (file 999 in served.svk) is not in the recording"},
    };
    WORD num = 30;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_sink.statuses.clear();
        ASSERT_EQ(Append(*m_manager, RawRequest(num++, {c.entry})), 0);
        ASSERT_TRUE(TickUntilIdle(*m_manager));
        std::string text;
        EXPECT_EQ(m_manager->TakeProblem(text), c.says != nullptr) << text;
        EXPECT_EQ(m_sink.statuses.size(), c.says ? 1u : 0u);
        if (c.says) {
            EXPECT_NE(text.find(c.says), std::string::npos) << text;
            EXPECT_EQ(m_sink.statuses[0], RVN_PROVIDER_STATUS_PROBLEM);
        }
        EXPECT_FALSE(m_manager->TakeProblem(text));
    }
}

// A container whose entry claims more of its last file than it holds: what
// is there is served (it once served none of a range through the end, and
// said none of its bytes were there), and the shortfall is told.
TEST(ServingCutTest, AnEntryClaimingMoreThanTheContainerHoldsServesWhatIsThere)
{
    StartThreads();
    ServedRecording rec;
    const std::string path = rec.Save(FreshDir("claim"));
    std::string svk = ReadFile(path);
    const uint32_t count = uint32_t(uint8_t(svk[16])) | uint32_t(uint8_t(svk[17])) << 8;
    for (uint32_t n = 0; n < count; ++n) {
        const size_t at = 24 + 32 * size_t(n);
        if (uint8_t(svk[at]) != 0x0a || uint8_t(svk[at + 1]) != 0x01)
            continue;
        uint32_t length = 0;
        for (int b = 0; b < 4; ++b)
            length |= uint32_t(uint8_t(svk[at + 8 + size_t(b)])) << (8 * b);
        length += 1000;
        for (int b = 0; b < 4; ++b)
            svk[at + 8 + size_t(b)] = char(length >> (8 * b));
    }
    WriteFile(path, svk);
    RecordingReqSink sink;
    std::unique_ptr<CRequestManager> manager;
    struct Case {
        const char* name;
        RawEntry entry;
        size_t from, len;
        const char* says;  // null: nothing is missing
    } const kCases[] = {
        {"a range inside", {99, 99, 100, 50}, 100, 50, nullptr},
        {"the rest of the file", {99, 99, 72, 0}, 72, 100,
         "is cut short: only 100 of the 1100 bytes its index points to at byte 72 are there."},
        {"a range through its end", {99, 99, 150, 500}, 150, 22,
         "is cut short: only 22 of the 500 bytes its index points to at byte 150 are there."},
    };
    WORD num = 40;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        sink.responses.clear();
        // Each case its own file's first problem.
        manager = OpenLocal(path, sink);
        ASSERT_TRUE(manager);
        ASSERT_EQ(Append(*manager, InitStatus(1)), 0);
        ASSERT_EQ(Append(*manager, RawRequest(num++, {c.entry})), 0);
        ASSERT_TRUE(TickUntilIdle(*manager));
        ASSERT_EQ(sink.responses.size(), 1u);
        EXPECT_EQ(sink.responses[0].data, rec.doc.substr(c.from, c.len));
        std::string text;
        EXPECT_EQ(manager->TakeProblem(text), c.says != nullptr) << text;
        if (c.says) {
            EXPECT_NE(text.find(c.says), std::string::npos) << text;
        }
    }
    manager.reset();
    for (int i = 0; i < 5; ++i)
        HeartBeat();
}

TEST_F(ServingTest, EntriesOfOneRequestAreReadInOneTickAndAnsweredInOrder)
{
    StreamReady();
    ASSERT_EQ(Append(*m_manager, RawRequest(7, {{20, 20, 72, 1000}, {20, 20, 5000, 0}, {20, 20, 1072, 10}})), 0);
    m_manager->HandleRequest();
    EXPECT_EQ(m_manager->GetReadsInFlight(), 3u);
    ASSERT_TRUE(TickUntilIdle(*m_manager));
    const std::vector<std::string> expected = {"type=4 num=7 session=20 file=20 end=0 len=1000",
                                               "type=4 num=7 session=20 file=20 end=0 len=5072",
                                               "type=4 num=7 session=20 file=20 end=1 len=10"};
    EXPECT_EQ(m_sink.Lines(), expected);
    EXPECT_EQ(m_sink.responses[1].data, m_rec.raw20.substr(5000));

    // An empty entry behind one that is read waits for it: the end flag
    // stays on the last response of the request.
    m_sink.responses.clear();
    ASSERT_EQ(Append(*m_manager, RawRequest(8, {{20, 20, 72, 100}, {20, 20, 10072, 0}})), 0);
    ASSERT_TRUE(TickUntilIdle(*m_manager));
    EXPECT_EQ(m_sink.Lines(), (std::vector<std::string>{"type=4 num=8 session=20 file=20 end=0 len=100",
                                                        "type=4 num=8 session=20 file=20 end=1 len=0"}));
}

// A read the container refuses (a file it does not hold) in the middle of a
// request: that entry is answered empty in its turn, the request goes on,
// and only its last response carries the end flag.
TEST_F(ServingTest, ARefusedReadInsideARequestLeavesTheEndToItsLastEntry)
{
    StreamReady();
    ASSERT_EQ(Append(*m_manager, RawRequest(9, {{20, 20, 100, 50}, {20, 999, 72, 10}, {20, 20, 200, 30}})), 0);
    ASSERT_TRUE(TickUntilIdle(*m_manager));
    const std::vector<std::string> expected = {"type=4 num=9 session=20 file=20 end=0 len=50",
                                               "type=4 num=9 session=20 file=999 end=0 len=0",
                                               "type=4 num=9 session=20 file=20 end=1 len=30"};
    EXPECT_EQ(m_sink.Lines(), expected);
    ASSERT_EQ(m_sink.responses.size(), 3u);
    EXPECT_EQ(m_sink.responses[2].data, m_rec.raw20.substr(200, 30));
}

// A raw-data completion that answers no read issued is dropped, the line
// naming its number and that of the entry heading its session's queue.
TEST_F(ServingTest, ACompletionOfNoIssuedReadNamesTheQueuedRequest)
{
    StreamReady();
    ASSERT_EQ(Append(*m_manager, RawRequest(9, {{20, 20, 72, 10}})), 0);
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded()) << TrvTraceDoubleClient::LibraryPath();
    const struct
    {
        WORD session;
        const char* line;
    } kCases[] = {
        {20, "the Queue sequence is confuse,Received NUm=77,currentNum=9"},
        {21, "the Queue sequence is confuse,Received NUm=77,currentNum=0"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.session);
        trace.Clear();
        tagDataInfo info = Address(c.session, c.session, 4);
        info.m_wRequestID = 77;
        info.m_dwDataSize = 4;
        m_manager->OnDataReady(new unsigned char[4](), 4, info);
        EXPECT_TRUE(trace.Contains(c.line));
    }
    EXPECT_TRUE(m_sink.responses.empty());
    EXPECT_EQ(m_manager->GetQueuedStreamCount(), 1u);
}

// 0xFF marks a stream queue that serves no session yet: an entry of that
// session type is refused rather than queued where the next new session
// type would join it.
TEST_F(ServingTest, AnEntryOfTheUnassignedSessionTypeTakesNoQueue)
{
    StreamReady();
    EXPECT_EQ(Append(*m_manager, RawRequest(11, {{0xFF, 20, 72, 10}})), 10001);
    EXPECT_EQ(m_manager->GetQueuedStreamCount(), 0u);
    ASSERT_EQ(Append(*m_manager, RawRequest(12, {{20, 20, 72, 10}})), 0);
    ASSERT_EQ(Append(*m_manager, RawRequest(13, {{4, 4, 72, 0}})), 0);
    ASSERT_TRUE(TickUntilIdle(*m_manager));
    EXPECT_EQ(m_sink.Lines(), (std::vector<std::string>{"type=4 num=12 session=20 file=20 end=1 len=10",
                                                        "type=4 num=13 session=4 file=4 end=1 len=500"}));
}

TEST_F(ServingTest, CancelsComeBeforeTheStreamQueuesAndReachDocumentSharing)
{
    StreamReady();
    // Document sharing: 99 in the request, 6 in the engine's cancel.
    ASSERT_EQ(Append(*m_manager, RawRequest(5, {{99, 99, 72, 0}})), 0);
    ASSERT_EQ(Append(*m_manager, RawRequest(6, {{20, 20, 72, 10}})), 0);
    ASSERT_EQ(Append(*m_manager, CancelRequest(30, {{5, 6}, {6, 4}})), 0);
    ASSERT_TRUE(TickUntilIdle(*m_manager));
    EXPECT_EQ(m_sink.Lines(), std::vector<std::string>{"type=4 num=6 session=20 file=20 end=1 len=10"});

    // Reads under way when their request is cancelled are dropped, and the
    // next request is served as usual.
    m_sink.responses.clear();
    ASSERT_EQ(Append(*m_manager, RawRequest(40, {{20, 20, 72, 100}, {20, 20, 172, 100}})), 0);
    m_manager->HandleRequest();
    ASSERT_EQ(m_manager->GetReadsInFlight(), 2u);
    ASSERT_EQ(Append(*m_manager, CancelRequest(31, {{40, 20}})), 0);
    ASSERT_EQ(Append(*m_manager, RawRequest(41, {{99, 99, 72, 0}})), 0);
    ASSERT_TRUE(TickUntilIdle(*m_manager));
    EXPECT_EQ(m_sink.Lines(), std::vector<std::string>{"type=4 num=41 session=99 file=99 end=1 len=100"});
    EXPECT_EQ(m_sink.responses[0].data, m_rec.doc.substr(72));
}

TEST(InitFailureTest, AReadThatCannotStartIsNotWaitedFor)
{
    StartThreads();
    const std::string dir = FreshDir("initfail");
    const std::string idx20 = RecordingFileHeader(0x10000, 0) + IndexRecords(3, 100);
    const std::string idx4 = RecordingFileHeader(0x10000, 0) + IndexRecords(2, 100);
    SvkWriter w;
    w.File(0x10f, 0, idx20).File(0x10d, 0, idx4);
    std::string svk = w.Build();
    // The container's length ends inside the second file: its read is refused.
    const uint32_t cut = w.FileOffset(1) + 100;
    for (int b = 0; b < 4; ++b)
        svk[8 + b] = static_cast<char>(cut >> (8 * b));
    WriteFile(dir + "cut.svk", svk);

    RecordingReqSink sink;
    std::unique_ptr<CRequestManager> m = OpenLocal(dir + "cut.svk", sink);
    ASSERT_TRUE(m);
    EXPECT_EQ(Append(*m, InitRequest(3)), 10001);
    ASSERT_TRUE(TickUntilIdle(*m));
    EXPECT_EQ(sink.Lines(), (std::vector<std::string>{"type=2 num=3 session=20 file=20 end=1 len=300", "finished"}));
    EXPECT_EQ(sink.statuses, (std::vector<DWORD>{4009, 3058}));
}

// An entry, and the container's header, that claim far more than the file
// on disk holds (2 GiB): the init reads what is there, names the file cut
// short, and asks for no buffer of the claim (found by the init's fuzz
// target, which ran out of memory).
TEST(InitFailureTest, AClaimPastTheDiskReadsWhatIsThere)
{
    StartThreads();
    const std::string dir = FreshDir("initclaim");
    const std::string idx20 = RecordingFileHeader(0x10000, 0) + IndexRecords(3, 100);
    SvkWriter w;
    w.File(0x10f, 0, idx20);
    std::string svk = w.Build();
    const uint32_t claim = 0x80000000u;
    for (int b = 0; b < 4; ++b) {
        svk[8 + b] = static_cast<char>(claim >> (8 * b));       // the container's size
        svk[24 + 8 + b] = static_cast<char>(claim >> (8 * b));  // the entry's length
    }
    WriteFile(dir + "claim.svk", svk);
    RecordingReqSink sink;
    std::unique_ptr<CRequestManager> m = OpenLocal(dir + "claim.svk", sink);
    ASSERT_TRUE(m);
    EXPECT_EQ(Append(*m, InitRequest(3)), 0);
    ASSERT_TRUE(TickUntilIdle(*m));
    EXPECT_EQ(sink.Lines(), (std::vector<std::string>{"type=2 num=3 session=20 file=20 end=1 len=300", "finished"}));
    std::string text;
    ASSERT_TRUE(m->TakeProblem(text));
    EXPECT_NE(text.find("is cut short: only 300 of its"), std::string::npos) << text;
    EXPECT_LE(sink.largest, 300u);
}

TEST(LargeStreamTest, RestOfFileComesInPiecesOfOneMebibyte)
{
    StartThreads();
    const std::string dir = FreshDir("large");
    const size_t kData = 3500u * 1000;
    {
        std::string raw = RecordingFileHeader(0x10000, 0);
        raw.resize(72 + kData, '\0');
        for (size_t at = 72; at < raw.size(); at += 4096)
            raw[at] = static_cast<char>(at >> 12);
        SvkWriter w;
        w.File(0x10e, 0, raw);
        w.Save(dir + "large.svk");
    }
    RecordingReqSink sink;
    std::unique_ptr<CRequestManager> m = OpenLocal(dir + "large.svk", sink);
    ASSERT_TRUE(m);
    ASSERT_EQ(Append(*m, InitStatus(1)), 0);
    ASSERT_EQ(Append(*m, RawRequest(2, {{20, 20, 72, 0}})), 0);
    ASSERT_TRUE(TickUntilIdle(*m));
    ASSERT_EQ(sink.responses.size(), (kData + (1u << 20) - 1) >> 20);
    size_t total = 0;
    for (size_t i = 0; i < sink.responses.size(); ++i) {
        const Response& r = sink.responses[i];
        EXPECT_EQ(r.end, i + 1 == sink.responses.size() ? 1u : 0u);
        for (size_t at = 0; at < r.data.size(); at += 4096)
            ASSERT_EQ(r.data[at], static_cast<char>((72 + total + at) >> 12)) << total + at;
        total += r.data.size();
    }
    EXPECT_EQ(total, kData);
    EXPECT_EQ(sink.largest, 1u << 20);
}

namespace {

// Says a range is there once it was asked for.
class AvailabilitySink : public IDataRequestSink
{
public:
    int CheckData(DWORD dwFileID, BYTE bFileType, DWORD, DWORD, DWORD) override
    {
        EXPECT_EQ(bFileType, 4);
        return ids.count(dwFileID) ? 0 : 1;
    }
    int RequestData(DWORD dwFileID, BYTE, DWORD, DWORD) override
    {
        ++requested;
        ids.insert(dwFileID);
        return 0;
    }
    std::set<DWORD> ids;
    int requested = 0;
};

}  // namespace

TEST(PacedServingTest, BatchesPerTickBySessionType)
{
    StartThreads();
    OnlineHomeGuard home;
    RecordingReqSink sink;
    AvailabilitySink avail;
    CRequestManager m(CRequestManager::Mode_Online, 31, &sink, 0, &avail);

    // Telephony data in chunks of 8192 bytes, document sharing and audio in
    // batches of whole records; 100, 3 and 2 responses a tick.
    std::string doc, audio;
    for (int i = 0; i < 104; ++i)
        doc += DataRecord(0, std::string(4990, static_cast<char>(i)));
    for (int i = 0; i < 5; ++i)
        audio += DataRecord(0, std::string(4990, static_cast<char>(i)));
    const std::string tel = Pattern(20000, 9);
    const struct
    {
        BYTE type;
        const std::string* data;
    } files[] = {{5, &tel}, {6, &doc}, {20, &audio}};
    for (const auto& f : files) {
        const std::string head = RecordingFileHeader(0x10000, 0);
        tagFileDescriber d = Describer(f.type, f.type, 4);
        d.m_dwDataSize = static_cast<DWORD>(72 + f.data->size());
        ASSERT_EQ(m.WriteFileHead("raw" + std::to_string(f.type), d, reinterpret_cast<const BYTE*>(head.data()), 72), 0);
        ASSERT_EQ(m.WriteFileData(f.type, f.type, 4, reinterpret_cast<const BYTE*>(f.data->data()),
                                  static_cast<DWORD>(f.data->size()), 72),
                  0);
    }
    ASSERT_TRUE(m.IsStreamReady());
    const std::string dir = CCacheFileManager::Instance()->GetRecordDir(31);
    ASSERT_TRUE(PumpUntil([&]() { return ReadFile(dir + "raw6").size() == 72 + doc.size(); }));

    ASSERT_EQ(Append(m, RawRequest(1, {{5, 5, 72, 0}})), 0);
    ASSERT_EQ(Append(m, RawRequest(2, {{6, 6, 72, 0}})), 0);
    ASSERT_EQ(Append(m, RawRequest(3, {{20, 20, 72, 0}})), 0);
    m.HandleRequest();  // asks for the ranges
    EXPECT_EQ(avail.requested, 3);
    EXPECT_TRUE(sink.responses.empty());
    m.HandleRequest();  // reads them
    ASSERT_TRUE(PumpUntil([&]() { return m.GetReadsInFlight() == 0; }));

    auto countBy = [&](unsigned session) {
        size_t n = 0;
        for (const Response& r : sink.responses)
            n += r.session == session;
        return n;
    };
    m.HandleRequest();
    EXPECT_EQ(countBy(6), 100u);
    EXPECT_EQ(countBy(20), 2u);
    EXPECT_EQ(countBy(5), 3u);
    m.HandleRequest();
    EXPECT_EQ(countBy(6), 104u);
    EXPECT_EQ(countBy(20), 4u);
    ASSERT_TRUE(TickUntilIdle(m));
    EXPECT_EQ(countBy(20), 5u);

    std::vector<std::string> telLines;
    std::string docData;
    for (const Response& r : sink.responses) {
        if (r.session == 5)
            telLines.push_back(r.Line());
        if (r.session == 6)
            docData += r.data;
    }
    EXPECT_EQ(telLines, (std::vector<std::string>{"type=4 num=1 session=5 file=5 end=0 len=8192",
                                                  "type=4 num=1 session=5 file=5 end=0 len=8192",
                                                  "type=4 num=1 session=5 file=5 end=1 len=3616"}));
    EXPECT_EQ(docData, doc);
    EXPECT_EQ(sink.responses.back().end, 1u);
}
