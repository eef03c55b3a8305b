// The container builder: an online cache written through the request
// manager saved as one container, its header and entries checked field by
// field, read back through the container reader, short and unreadable
// cached files, bad paths and a device that is full.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/LittleEndian.h"
#include "player/provider/FileOperation.h"
#include "player/provider/FileThreadManager.h"
#include "player/provider/PlayDataFile.h"
#include "player/provider/RequestManager.h"
#include "player/provider/tests/ProviderTestUtil.h"
#include "player/provider/tests/RequestTestUtil.h"
#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "toolkit/CmThread.h"
#include "toolkit/tests/CmTestEvent.h"
#include "tools/converter/sample/RecordingWriter.h"

using namespace provider_test;
using rvn_test::RecordingFileHeader;

namespace {

uint32_t Le32(const std::string& s, size_t at)
{
    return LeRead32(reinterpret_cast<const uint8_t*>(s.data()) + at);
}

uint16_t Le16(const std::string& s, size_t at)
{
    return LeRead16(reinterpret_cast<const uint8_t*>(s.data()) + at);
}

struct CachedFile
{
    WORD type;
    BYTE fileType;
    DWORD id;
    std::string bytes;
    DWORD declared = 0;  // 0: the length of the bytes
};

// An online manager whose cache holds the files, written as the provider
// writes what the server sends: the head, then the data after it.
class BuilderTest : public ::testing::Test
{
protected:
    void SetUp() override { StartThreads(); }

    void Cache(const std::vector<CachedFile>& files)
    {
        m_manager.reset(new CRequestManager(CRequestManager::Mode_Online, 41, &m_sink, 1, nullptr));
        int n = 0;
        for (const CachedFile& f : files) {
            tagFileDescriber d = Describer(f.type, f.id, f.fileType);
            d.m_dwDataSize = f.declared ? f.declared : static_cast<DWORD>(f.bytes.size());
            const size_t head = std::min<size_t>(72, f.bytes.size());
            const std::string name = "file" + std::to_string(n++);
            ASSERT_EQ(m_manager->WriteFileHead(name, d, reinterpret_cast<const BYTE*>(f.bytes.data()),
                                               static_cast<DWORD>(head)),
                      0);
            if (f.bytes.size() > head) {
                ASSERT_EQ(m_manager->WriteFileData(static_cast<BYTE>(f.type), f.id, f.fileType,
                                                   reinterpret_cast<const BYTE*>(f.bytes.data()) + head,
                                                   static_cast<DWORD>(f.bytes.size() - head), static_cast<DWORD>(head)),
                          0);
            }
        }
    }

    std::string Build(int expected = 0)
    {
        const std::string path = m_home.Dir() + "saved/out.svk";
        EXPECT_EQ(m_manager->BuildSvkFile(path), expected);
        return ReadFile(path);
    }

    struct Entry
    {
        uint16_t tag, kind;
        uint32_t sequence, length, offset;
    };
    static Entry EntryAt(const std::string& svk, size_t n)
    {
        const size_t at = 24 + 32 * n;
        return {Le16(svk, at), Le16(svk, at + 2), Le32(svk, at + 4), Le32(svk, at + 8), Le32(svk, at + 16)};
    }

    OnlineHomeGuard m_home;
    RecordingReqSink m_sink;
    std::unique_ptr<CRequestManager> m_manager;
};

}  // namespace

TEST(ContainerTagTest, TagsOfFileAndGroupEntries)
{
    struct Case
    {
        WORD type;
        BYTE fileType;
        WORD tag;
    } const kCases[] = {{20, 4, 0x10e}, {20, 1, 0x10f}, {21, 4, 0x110}, {99, 4, 0x10a}, {99, 1, 0x10b},
                        {6, 4, 0x114},  {5, 4, 0x105},  {5, 1, 0},      {1, 4, 0x100},  {100, 4, 0x112},
                        {16, 4, 0x104}, {102, 4, 0x11c}, {16, 1, 0},    {20, 2, 0},     {7, 4, 0}};
    for (const Case& c : kCases)
        EXPECT_EQ(CRequestManager::GetSessionTag(c.type, c.fileType), c.tag) << c.type << "/" << int(c.fileType);
    const std::pair<WORD, WORD> kGroups[] = {{21, 0x106}, {99, 0x107}, {20, 0x108}, {4, 0x109}, {6, 0x113},
                                             {5, 0x116},  {1, 0x11b},  {51, 0x11d}, {100, 0},    {102, 0}};
    for (const auto& g : kGroups)
        EXPECT_EQ(CRequestManager::GetMRFDIndexTAg(g.first), g.second) << g.first;
}

TEST_F(BuilderTest, CacheHeadsEnableServingAndTheCacheGoesWithTheManager)
{
    m_manager.reset(new CRequestManager(CRequestManager::Mode_Online, 44, &m_sink, 1, nullptr));
    const std::string head = RecordingFileHeader(0x10000, 0);
    const BYTE* p = reinterpret_cast<const BYTE*>(head.data());
    EXPECT_EQ(m_manager->WriteFileHead("idx", Describer(20, 20, 1), p, 72), 0);
    EXPECT_EQ(m_manager->WriteFileHead("static", Describer(1, 1, 2), p, 72), 0);
    EXPECT_FALSE(m_manager->IsStreamReady());
    EXPECT_EQ(m_manager->WriteFileHead("raw", Describer(20, 20, 4), p, 72), 0);
    EXPECT_TRUE(m_manager->IsStreamReady());
    EXPECT_EQ(m_manager->GetFileDesc().size(), 1u);
    EXPECT_EQ(m_manager->GetCacheFiles().size(), 3u);
    EXPECT_EQ(m_manager->WriteFileHead("../raw", Describer(20, 30, 4), p, 72), 10001);
    EXPECT_EQ(m_sink.statuses, std::vector<DWORD>{4005});

    const std::string dir = m_home.Dir() + "44/";
    ASSERT_TRUE(PumpUntil([&]() { return ReadFile(dir + "raw").size() == 72; }));
    m_manager.reset();
    EXPECT_FALSE(Exists(dir + "raw"));
    EXPECT_FALSE(Exists(dir));
}

// A head of a file that the cache already holds (same session type and id,
// a file-type bit in common) is refused: the writes of its data would find
// the first file. The first file keeps its head and gets its data.
TEST_F(BuilderTest, AHeadOfAFileAlreadyCachedIsRefused)
{
    const std::string first = RecordingFileHeader(0x10000, 0);
    const std::string second(72, 'h');
    struct Case
    {
        const char* name;
        tagFileDescriber describer;
        int result;
    } const kCases[] = {
        {"the same file type", Describer(20, 7, 4), 10001},
        {"a file-type bit in common", Describer(20, 7, 5), 10001},
        {"an index of the same id", Describer(20, 7, 1), 0},
        {"another id", Describer(20, 8, 4), 0},
        {"another session type", Describer(21, 7, 4), 0},
    };
    const std::string dir = m_home.Dir() + "45/";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_manager.reset(new CRequestManager(CRequestManager::Mode_Online, 45, &m_sink, 1, nullptr));
        ASSERT_EQ(m_manager->WriteFileHead("first", Describer(20, 7, 4), reinterpret_cast<const BYTE*>(first.data()),
                                           72),
                  0);
        EXPECT_EQ(m_manager->WriteFileHead("second", c.describer, reinterpret_cast<const BYTE*>(second.data()), 72),
                  c.result);
        EXPECT_EQ(m_manager->GetCacheFiles().size(), c.result ? 1u : 2u);
        EXPECT_EQ(m_manager->GetFileDesc().size(), c.result || c.describer.m_bFileType != 4 ? 1u : 2u);
        ASSERT_EQ(m_manager->WriteFileData(20, 7, 4, reinterpret_cast<const BYTE*>("data"), 4, 72), 0);
        // The cache thread runs the opens and writes in order.
        EXPECT_TRUE(PumpUntil([&]() { return ReadFile(dir + "first") == first + "data"; }));
        if (c.result) {
            EXPECT_FALSE(Exists(dir + "second"));
        } else {
            EXPECT_TRUE(PumpUntil([&]() { return ReadFile(dir + "second") == second; }));
        }
        m_manager.reset();
    }
}

TEST_F(BuilderTest, RawAndIndexOfOneSession)
{
    const std::string raw = RecordingFileHeader(0x10000, 0) + std::string(100, 'r');
    const std::string idx = RecordingFileHeader(0x10000, 0) + std::string(40, 'i');
    Cache({{20, 4, 20, raw}, {20, 1, 20, idx}});
    const std::string svk = Build();
    ASSERT_EQ(svk.size(), 88 + raw.size() + idx.size());
    EXPECT_EQ(Le16(svk, 0), 2);
    EXPECT_EQ(Le32(svk, 8), svk.size());
    EXPECT_EQ(Le32(svk, 12), 0u);
    EXPECT_EQ(Le32(svk, 16), 2u);
    EXPECT_EQ(Le32(svk, 20), 0u);
    const Entry e0 = EntryAt(svk, 0), e1 = EntryAt(svk, 1);
    EXPECT_EQ(e0.tag, 0x10e);
    EXPECT_EQ(e0.kind, 7);
    EXPECT_EQ(e0.sequence, 0u);
    EXPECT_EQ(e0.length, raw.size());
    EXPECT_EQ(e0.offset, 88u);
    EXPECT_EQ(e1.tag, 0x10f);
    EXPECT_EQ(e1.offset, 88 + raw.size());
    EXPECT_EQ(svk.substr(88), raw + idx);
}

TEST_F(BuilderTest, GroupsOrderedByFileIdAndReadBackByteForByte)
{
    std::vector<CachedFile> files = {
        {21, 4, 2021, RecordingFileHeader(0x10000, 0) + std::string(30, 'b')},
        {21, 4, 1021, RecordingFileHeader(0x10000, 0) + std::string(20, 'a')},
        {21, 1, 2021, RecordingFileHeader(0x10000, 0) + std::string(12, 'B')},
        {21, 1, 1021, RecordingFileHeader(0x10000, 0) + std::string(11, 'A')},
        {100, 2, 100, RecordingFileHeader(0x10000, 777) + DataRecord(0, "c")},
        {16, 2, 16, RecordingFileHeader(0x10000, 0) + DataRecord(0, "sixteen")},
        {5, 4, 5, RecordingFileHeader(0x10000, 0) + std::string(500, 't')},
    };
    Cache(files);
    const std::string svk = Build();
    ASSERT_GE(svk.size(), 24u);
    EXPECT_EQ(Le32(svk, 16), 8u);  // one group and seven files
    const Entry group = EntryAt(svk, 0);
    EXPECT_EQ(group.tag, 0x106);
    EXPECT_EQ(group.kind, 3);
    EXPECT_EQ(group.offset, 2u);
    const uint16_t tags[] = {0x110, 0x111, 0x110, 0x111, 0x112, 0x104, 0x105};
    const uint32_t sequences[] = {0, 0, 1, 1, 0, 0, 0};
    for (size_t n = 0; n < 7; ++n) {
        EXPECT_EQ(EntryAt(svk, n + 1).tag, tags[n]) << n;
        EXPECT_EQ(EntryAt(svk, n + 1).sequence, sequences[n]) << n;
    }

    // The reader gives the group's files new ids by sequence.
    RecordingReqSink sink;
    std::unique_ptr<CRequestManager> local = OpenLocal(m_home.Dir() + "saved/out.svk", sink, 42);
    ASSERT_TRUE(local);
    const std::vector<tagFileDescriber>& got = local->GetFileDesc();
    const struct
    {
        WORD type;
        BYTE fileType;
        DWORD id;
        size_t file;
    } kExpected[] = {{21, 4, 21, 1}, {21, 1, 21, 3}, {21, 4, 1021, 0}, {21, 1, 1021, 2},
                     {100, 2, 100, 4}, {16, 2, 16, 5}, {5, 4, 5, 6}};
    ASSERT_EQ(got.size(), 7u);
    ASSERT_EQ(Append(*local, InitStatus(1)), 0);
    for (size_t n = 0; n < 7; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(got[n].m_wDataType, kExpected[n].type);
        EXPECT_EQ(got[n].m_bFileType, kExpected[n].fileType);
        EXPECT_EQ(got[n].m_dwFileID, kExpected[n].id);
        EXPECT_EQ(got[n].m_dwDataSize, files[kExpected[n].file].bytes.size());
    }
    // Every raw-data file comes back whole through stream requests.
    ASSERT_EQ(Append(*local, RawRequest(1, {{21, 21, 0, 0}, {21, 1021, 0, 0}, {5, 5, 0, 0}})), 0);
    ASSERT_TRUE(TickUntilIdle(*local));
    ASSERT_EQ(sink.responses.size(), 3u);
    EXPECT_EQ(sink.responses[0].data, files[1].bytes);
    EXPECT_EQ(sink.responses[1].data, files[0].bytes);
    EXPECT_EQ(sink.responses[2].data, files[6].bytes);
}

TEST_F(BuilderTest, ShortCachedFileIsZeroFilledAndTheNextStaysAligned)
{
    const std::string raw = RecordingFileHeader(0x10000, 0) + std::string(100, 'r');
    const std::string idx = RecordingFileHeader(0x10000, 0) + std::string(40, 'i');
    Cache({{20, 4, 20, raw, static_cast<DWORD>(raw.size() + 100)}, {20, 1, 20, idx}});
    const std::string svk = Build();
    ASSERT_EQ(svk.size(), 88 + raw.size() + 100 + idx.size());
    EXPECT_EQ(svk.substr(88, raw.size()), raw);
    EXPECT_EQ(svk.substr(88 + raw.size(), 100), std::string(100, '\0'));
    EXPECT_EQ(EntryAt(svk, 1).offset, 88 + raw.size() + 100);
    EXPECT_EQ(svk.substr(88 + raw.size() + 100), idx);
}

// Each piece of 512 KiB a file is copied in is announced as a warning naming
// the file's one copy buffer.
TEST_F(BuilderTest, EveryCopiedPieceIsAnnounced)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded()) << TrvTraceDoubleClient::LibraryPath();
    const std::string raw = RecordingFileHeader(0x10000, 0) + std::string(2 * 524288 + 100, 'r');
    const std::string idx = RecordingFileHeader(0x10000, 0) + std::string(40, 'i');
    Cache({{20, 4, 20, raw}, {20, 1, 20, idx}});
    trace.Clear();
    const std::string svk = Build();
    EXPECT_EQ(svk.substr(88, raw.size()), raw);
    const std::string kLine = "CRequestManager::MoveData():new a buffer to read data,address=";
    std::vector<std::string> addresses;
    for (const TrvTraceRecord& r : trace.Records("WARN")) {
        const std::string text = r.text;
        const size_t at = text.find(kLine);
        if (at == std::string::npos)
            continue;
        const size_t end = text.find(" this=", at);
        ASSERT_NE(end, std::string::npos) << text;
        addresses.push_back(text.substr(at + kLine.size(), end - at - kLine.size()));
    }
    // Three pieces of the raw data, one of the index.
    ASSERT_EQ(addresses.size(), 4u);
    EXPECT_EQ(addresses[0], addresses[1]);
    EXPECT_EQ(addresses[1], addresses[2]);
    EXPECT_EQ(addresses[0].rfind("0x", 0), 0u) << addresses[0];
}

// An index file without its raw-data file is counted, in the entries and
// the size, but gets no entry: its slot stays zero and no data is written
// for it. A cache of such files alone has nothing to save.
TEST_F(BuilderTest, EntriesCountEveryCachedFile)
{
    const std::string raw = RecordingFileHeader(0x10000, 0) + std::string(10, 'r');
    const std::string lone = RecordingFileHeader(0x10000, 0) + std::string(10, 'i');
    Cache({{20, 4, 20, raw}, {4, 1, 4, lone}});
    const std::string svk = Build();
    EXPECT_EQ(Le32(svk, 16), 2u);
    EXPECT_EQ(Le32(svk, 8), 88 + raw.size() + lone.size());
    ASSERT_EQ(svk.size(), 88 + raw.size());
    EXPECT_EQ(EntryAt(svk, 0).tag, 0x10e);
    EXPECT_EQ(EntryAt(svk, 0).offset, 88u);
    EXPECT_EQ(svk.substr(56, 32), std::string(32, '\0'));
    EXPECT_EQ(svk.substr(88), raw);

    // The saved container still plays.
    RecordingReqSink sink;
    std::unique_ptr<CRequestManager> local = OpenLocal(m_home.Dir() + "saved/out.svk", sink, 46);
    ASSERT_TRUE(local);
    ASSERT_EQ(local->GetFileDesc().size(), 1u);
    EXPECT_EQ(local->GetFileDesc()[0].m_dwDataSize, raw.size());

    Cache({{4, 1, 4, lone}, {5, 1, 5, lone}});
    EXPECT_EQ(m_manager->BuildSvkFile(m_home.Dir() + "index-only.svk"), 10001);
    EXPECT_FALSE(Exists(m_home.Dir() + "index-only.svk"));
}

// An index file gets one entry, beside the first raw-data file of its id,
// and none beside a static file; the table holds only the entries counted and
// the data after it is whole.
TEST_F(BuilderTest, AnIndexFileIsWrittenOnceAndOnlyBesideRawData)
{
    const std::string a = RecordingFileHeader(0x10000, 0) + std::string(40, 'a');
    const std::string b = RecordingFileHeader(0x10000, 0) + std::string(30, 'b');
    const std::string idx = RecordingFileHeader(0x10000, 0) + std::string(20, 'i');
    struct Case
    {
        const char* name;
        std::vector<CachedFile> files;
        std::vector<uint16_t> tags;  // the entries in table order
        std::string data;            // what follows the table
    } const kCases[] = {
        {"two raw files of one id", {{20, 4, 7, a}, {21, 4, 7, b}, {20, 1, 7, idx}}, {0x10e, 0x10f, 0x110}, a + idx + b},
        {"a static file", {{100, 2, 9, a}, {100, 1, 9, idx}}, {0x112}, a},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Cache(c.files);
        const std::string svk = Build();
        const uint32_t count = Le32(svk, 16);
        ASSERT_GE(count, c.tags.size());
        const size_t dataStart = 24 + 32 * count;
        ASSERT_EQ(svk.size(), dataStart + c.data.size());
        size_t cached = 0;
        for (const CachedFile& file : c.files)
            cached += file.bytes.size();
        EXPECT_EQ(Le32(svk, 8), dataStart + cached);
        std::vector<uint16_t> tags;
        for (uint32_t n = 0; n < count; ++n)
            if (EntryAt(svk, n).tag != 0)
                tags.push_back(EntryAt(svk, n).tag);
        EXPECT_EQ(tags, c.tags);
        EXPECT_EQ(svk.substr(dataStart), c.data);
    }
}

// A file whose copy fails keeps its declared slot: the next file's entry
// points past it, not to where the copy stopped. The process may write no
// file beyond a few bytes past the table for the time of the build.
TEST_F(BuilderTest, AFailedCopyKeepsTheFilesSlot)
{
    const std::string a = RecordingFileHeader(0x10000, 0) + std::string(128, 'a');
    const std::string b = RecordingFileHeader(0x10000, 0) + std::string(28, 'b');
    Cache({{20, 4, 20, a}, {21, 4, 21, b}});
    ASSERT_EQ(CFileThreadManager::Instance()->WaitLocalRWIdle(), 0);
    const std::string path = m_home.Dir() + "saved/limited.svk";
    ASSERT_EQ(CFilePathBuilder::BuildPath(path), 0);

    constexpr size_t kLimit = 88 + 50;
    int rv = 0;
    WithFileSizeLimit(kLimit, [&] { rv = m_manager->BuildSvkFile(path); });

    EXPECT_EQ(rv, FILEOP_ERROR_SYSTEM);
    const std::string svk = ReadFile(path);
    ASSERT_EQ(svk.size(), kLimit);
    EXPECT_EQ(Le32(svk, 16), 2u);
    EXPECT_EQ(EntryAt(svk, 0).offset, 88u);
    EXPECT_EQ(EntryAt(svk, 1).tag, 0x110);
    EXPECT_EQ(EntryAt(svk, 1).offset, 88 + a.size());
    EXPECT_EQ(EntryAt(svk, 1).length, b.size());
}

// Writes still queued for the cache on the file thread land before the
// build copies the cache: the file thread is held back until the build has
// opened its output, just before the copy, with the head and data of a raw
// file queued behind.
TEST_F(BuilderTest, QueuedCacheWritesLandBeforeTheCopy)
{
    Cache({});
    ACmThread* pThread = CFileThreadManager::Instance()->GetLocalRWThread();
    ASSERT_NE(pThread, nullptr);
    const std::string output = m_home.Dir() + "saved/out.svk";
    ASSERT_FALSE(Exists(output));
    ASSERT_EQ(pThread->GetEventQueue()->PostEvent(new CFnEvent([output] {
                  WaitFor([&output] { return Exists(output); });
                  return CM_OK;
              })),
              0);
    const std::string raw = RecordingFileHeader(0x10000, 0) + std::string(60, 'r');
    tagFileDescriber d = Describer(20, 20, 4);
    d.m_dwDataSize = static_cast<DWORD>(raw.size());
    const BYTE* p = reinterpret_cast<const BYTE*>(raw.data());
    const int rvHead = m_manager->WriteFileHead("raw", d, p, 72);
    const int rvData = m_manager->WriteFileData(20, 20, 4, p + 72, static_cast<DWORD>(raw.size() - 72), 72);
    const std::string svk = Build();
    EXPECT_EQ(rvHead, 0);
    EXPECT_EQ(rvData, 0);
    ASSERT_EQ(svk.size(), 56 + raw.size());
    EXPECT_EQ(svk.substr(56), raw);
}

// Once the cache is deleted nothing can be read from it: every file is told
// as 3055, its slot is zero-filled to its declared length and the build says
// it failed.
TEST_F(BuilderTest, WithoutAPlayFileHandlerTheSlotsAreZeroAndTheBuildFails)
{
    const std::string raw = RecordingFileHeader(0x10000, 0) + std::string(28, 'r');
    const std::string idx = RecordingFileHeader(0x10000, 0) + std::string(8, 'i');
    Cache({{20, 4, 20, raw}, {20, 1, 20, idx}});
    ASSERT_EQ(m_manager->DeleteAllFile(), 0);
    m_sink.statuses.clear();
    const std::string path = m_home.Dir() + "saved/unread.svk";
    EXPECT_EQ(m_manager->BuildSvkFile(path), 3055);
    EXPECT_EQ(m_sink.statuses, (std::vector<DWORD>{3055, 3055}));
    const std::string svk = ReadFile(path);
    ASSERT_EQ(svk.size(), 88 + raw.size() + idx.size());
    EXPECT_EQ(Le32(svk, 8), svk.size());
    EXPECT_EQ(EntryAt(svk, 1).offset, 88 + raw.size());
    EXPECT_EQ(svk.substr(88), std::string(raw.size() + idx.size(), '\0'));
}

// A cached file that cannot be read (a folder took its place before the
// file thread opened it) fails the build with the read's code, told to the
// sink too; its slot is zero-filled to its declared length and the next
// file is copied where its entry says.
TEST_F(BuilderTest, AnUnreadableCachedFileFailsTheBuildAndKeepsItsSlot)
{
    Cache({});
    ASSERT_TRUE(std::filesystem::create_directories(m_home.Dir() + "41/raw"));
    const std::string raw = RecordingFileHeader(0x10000, 0) + std::string(28, 'r');
    const std::string idx = RecordingFileHeader(0x10000, 0) + std::string(8, 'i');
    // The file thread waits until the writes are queued: a failed open that
    // ran before would refuse the raw file's data already when it is given.
    ACmThread* pThread = CFileThreadManager::Instance()->GetLocalRWThread();
    ASSERT_NE(pThread, nullptr);
    // Shared: a failed assertion below leaves the event still waiting.
    const auto queued = std::make_shared<std::atomic<bool>>(false);
    ASSERT_EQ(pThread->GetEventQueue()->PostEvent(new CFnEvent([queued] {
                  WaitFor([&queued] { return queued->load(); });
                  return CM_OK;
              })),
              0);
    for (const auto& file : {std::make_pair(std::string("raw"), &raw), std::make_pair(std::string("idx"), &idx)}) {
        const std::string& bytes = *file.second;
        tagFileDescriber d = Describer(20, 20, file.first == "raw" ? 4 : 1);
        d.m_dwDataSize = static_cast<DWORD>(bytes.size());
        const BYTE* p = reinterpret_cast<const BYTE*>(bytes.data());
        ASSERT_EQ(m_manager->WriteFileHead(file.first, d, p, 72), 0);
        ASSERT_EQ(m_manager->WriteFileData(20, 20, d.m_bFileType, p + 72, static_cast<DWORD>(bytes.size() - 72), 72),
                  0);
    }
    *queued = true;
    ASSERT_EQ(CFileThreadManager::Instance()->WaitLocalRWIdle(), 0);
    m_sink.statuses.clear();
    const std::string svk = Build(FILEOP_ERROR_SYSTEM);
    EXPECT_EQ(m_sink.statuses, std::vector<DWORD>{FILEOP_ERROR_SYSTEM});
    ASSERT_EQ(svk.size(), 88 + raw.size() + idx.size());
    EXPECT_EQ(EntryAt(svk, 1).offset, 88 + raw.size());
    EXPECT_EQ(svk.substr(88), std::string(raw.size(), '\0') + idx);
}

TEST_F(BuilderTest, PathsAndFailures)
{
    Cache({{20, 4, 20, RecordingFileHeader(0x10000, 0) + "data"}});
    EXPECT_EQ(m_manager->BuildSvkFile("no-slash.svk"), 10001);
    EXPECT_FALSE(Exists("no-slash.svk"));

    // A device without space: the write's code, to the caller and the sink.
    m_sink.statuses.clear();
    EXPECT_EQ(m_manager->BuildSvkFile("/dev/full"), 4003);
    ASSERT_FALSE(m_sink.statuses.empty());
    EXPECT_EQ(m_sink.statuses.front(), 4003u);

    // A second build writes a whole container again.
    const std::string first = Build();
    const std::string second = Build();
    EXPECT_EQ(first.substr(8), second.substr(8));

    // Contents of 4 GiB or more cannot be addressed: refused before writing.
    Cache({{20, 4, 20, RecordingFileHeader(0x10000, 0), 0x80000000u}, {21, 4, 21, RecordingFileHeader(0x10000, 0),
                                                                     0x80000000u}});
    EXPECT_EQ(m_manager->BuildSvkFile(m_home.Dir() + "huge.svk"), 10001);
    EXPECT_FALSE(Exists(m_home.Dir() + "huge.svk"));

    // Nothing cached: nothing to save.
    CRequestManager empty(CRequestManager::Mode_Online, 43, &m_sink, 1, nullptr);
    EXPECT_EQ(empty.BuildSvkFile(m_home.Dir() + "empty.svk"), 10001);
    EXPECT_FALSE(Exists(m_home.Dir() + "empty.svk"));
}
