// The saved-recording container: byte helpers, record decoders, the tag
// table through containers the converter tests' writer builds from the
// format, damaged containers, and reads of the contained files in both modes.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/LittleEndian.h"
#include "player/provider/PlayDataFile.h"
#include "player/provider/PlayFileHandler.h"
#include "player/provider/FileThreadManager.h"
#include "player/provider/tests/ProviderTestUtil.h"
#include "tools/converter/sample/RecordingWriter.h"

using namespace provider_test;
using rvn_test::RecordingFileHeader;
using rvn_test::SvkWriter;

namespace {

// The C++ standard fixes what mt19937 yields for a seed, so contents are the same on every run.
// Each fixture file has its own seed, so bytes served from the wrong file don't compare equal.
std::string Bytes(size_t n, uint32_t seed)
{
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(gen());
    return s;
}

// Overwrites four bytes in place without growing the string, so at + 4 must not exceed its size.
// The tests use it to change single header and entry fields of a finished container.
void PutLe32(std::string& bytes, size_t at, uint32_t v)
{
    LeWrite32(reinterpret_cast<uint8_t*>(&bytes[at]), v);
}

// The fixture recording: a group of two data-type-20 files (raw and index
// each), a conference file with its header, a single type-4 pair, a blank
// slot and a type-1 static file.
struct Fixture
{
    std::string raw20a = RecordingFileHeader(0x10000, 0) + Bytes(300, 1);
    std::string idx20a = RecordingFileHeader(0x10000, 0) + Bytes(40, 2);
    std::string raw20b = RecordingFileHeader(0x10000, 0) + Bytes(200, 3);
    std::string idx20b = RecordingFileHeader(0x10000, 0) + Bytes(30, 4);
    // The conference file's header differs from the others in version and time stamp, so a reader
    // that took these values from another file would be noticed.
    std::string conf = RecordingFileHeader(0x10001, 123456789) + Bytes(100, 5);
    std::string raw4 = RecordingFileHeader(0x10000, 0) + Bytes(90, 6);
    std::string idx4 = RecordingFileHeader(0x10000, 0) + Bytes(20, 7);
    std::string static1 = Bytes(50, 8);

    // With the blank slot the container has ten entries: the group, its four files, the conference
    // file, the type-4 pair, the blank and the static file. Without it there are nine.
    SvkWriter Writer(bool blank = true) const
    {
        SvkWriter w;
        w.Group(0x108, 2).File(0x10e, 0, raw20a).File(0x10f, 0, idx20a).File(0x10e, 1, raw20b).File(0x10f, 1, idx20b);
        w.File(0x112, 5, conf).File(0x10c, 0, raw4).File(0x10d, 0, idx4);
        if (blank)
            w.Blank();
        w.File(0x100, 0, static1);
        return w;
    }
};

// One row of the expected listing. It points at the content inside a Fixture, so the fixture must
// outlive the rows.
struct Expect
{
    WORD type;
    BYTE fileType;
    DWORD id;
    const std::string* bytes;
};

// Rows stand in container order, without the group and the blank slot, which name no file: eight
// of the ten entries. An id is the sequence times 1000 plus the data type, so the second type-20
// pair has 1 * 1000 + 20 = 1020. The conference file keeps id 100 although its sequence is 5.
std::vector<Expect> ExpectedFiles(const Fixture& f)
{
    return {{20, 4, 20, &f.raw20a},   {20, 1, 20, &f.idx20a}, {20, 4, 1020, &f.raw20b}, {20, 1, 1020, &f.idx20b},
            {100, 2, 100, &f.conf},   {4, 4, 4, &f.raw4},     {4, 1, 4, &f.idx4},       {1, 2, 1, &f.static1}};
}

// A synchronous reader with a recording parent.
class SyncReader
{
public:
    // The 0 makes the reader synchronous: results are in the parent's sink by the time ReadData
    // returns. Members are built in the order of their declaration, so the parent exists before
    // the reader is given it and is released after the reader.
    SyncReader() : m_parent(new RecordingReceiver()), m_reader(0) { m_reader.Initialize(m_parent.Get()); }
    ~SyncReader() { m_reader.Destroy(); }

    // Fills the public list, which a test can still look at when the open was refused.
    CmResult Open(const std::string& path) { return m_reader.OpenDownloadedFile(path, files); }
    CDownloadFileHandler& operator*() { return m_reader; }
    CDownloadFileHandler* operator->() { return &m_reader; }
    RecordingSink& Sink() { return m_parent->sink; }

    std::vector<tagFileDescriber> files;

private:
    CCmComAutoPtr<RecordingReceiver> m_parent;
    CDownloadFileHandler m_reader;
};

class PlayDataFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Threads and the trace double must be there before a reader is opened. Clearing the trace
        // drops lines from earlier tests, which a Contains check could otherwise match.
        StartThreads();
        ASSERT_TRUE(m_trace.IsLoaded()) << TrvTraceDoubleClient::LibraryPath();
        m_trace.Clear();
        m_dir = FreshDir("svk");
    }

    // The name is appended to the directory as it is, so m_dir has to end in a separator. Saving
    // under a name used before replaces that container.
    std::string Save(const std::string& name, const std::string& bytes)
    {
        WriteFile(m_dir + name, bytes);
        return m_dir + name;
    }

    TrvTraceDoubleClient m_trace;
    std::string m_dir;
};

}  // namespace

TEST(ContainerBytesTest, ByteHelpersAreLittleEndian)
{
    const BYTE two[] = {0x02, 0x01};
    // Low byte first: 0x02 + 0x01 * 256 = 258.
    EXPECT_EQ(ReadWord(two), 258);
    BYTE out[4] = {};
    WriteDword(out, 0x11223344);
    EXPECT_EQ(out[0], 0x44);
    EXPECT_EQ(out[3], 0x11);
    EXPECT_EQ(ReadDword(out), 0x11223344u);
    WriteWord(out, 258);
    EXPECT_EQ(out[0], 0x02);
    EXPECT_EQ(out[1], 0x01);
    WriteByte(out, 0xAB);
    EXPECT_EQ(ReadByte(out), 0xAB);
}

TEST(ContainerBytesTest, DecodersReadTheWritersFieldsAndRefuseShortBuffers)
{
    Fixture f;
    // Index mode 0 lays the entries out as a table: 32 bytes each, starting right behind the
    // 24-byte header.
    const std::string bytes = f.Writer().Build(0, 0x01020304);
    const BYTE* p = reinterpret_cast<const BYTE*>(bytes.data());

    tagSVKFileHeader h;
    ASSERT_EQ(CSVKFileBuilder::BuildSVKFileHeader(p, 24, h), CM_OK);
    EXPECT_EQ(h.m_wVersion, 2);
    EXPECT_EQ(h.m_dwCreateTime, 0x01020304u);
    EXPECT_EQ(h.m_dwFileSize, bytes.size());
    EXPECT_EQ(h.m_dwFileSizeHigh, 0u);
    // The count covers all entries, so the group and the blank slot are in it, although they are
    // later left out of the file list.
    EXPECT_EQ(h.m_dwEntryCount, 10u);
    EXPECT_EQ(h.m_dwIndexMode, 0u);

    tagSVKMRFD e;
    // Entry 3 counted from 0, at offset 24 + 96 = 120. The group and the first type-20 pair come
    // before it, so this is the second raw file, with sequence 1.
    ASSERT_EQ(CSVKFileBuilder::BuildSVKEntry(p + 24 + 32 * 3, 32, e), CM_OK);
    EXPECT_EQ(e.m_wTag, 0x10e);
    EXPECT_EQ(e.m_wEntryKind, 7);
    EXPECT_EQ(e.m_dwSequence, 1u);
    EXPECT_EQ(e.m_dwLength, f.raw20b.size());

    tagRVNFileHeader fh;
    ASSERT_EQ(CSVKFileBuilder::BuildEntryFileHeader(reinterpret_cast<const BYTE*>(f.conf.data()), 72, fh), CM_OK);
    EXPECT_EQ(fh.FileVersion(), 0x10001u);
    EXPECT_EQ(fh.CBTimeStamp(), 123456789u);
    // 72 bytes hold 18 fields of four bytes; index 17 is the last one, so this checks that
    // decoding reaches the end of the header.
    EXPECT_EQ(fh.m_adwField[17], 0xF000u + 17);

    tagSVKFileHeader keep;
    // A recognisable value put in beforehand shows that a refused decode leaves the caller's
    // structure alone.
    keep.m_dwEntryCount = 99;
    // 23, 31 and 71 are each one byte less than the 24, 32 and 72 that the decoders need.
    EXPECT_EQ(CSVKFileBuilder::BuildSVKFileHeader(p, 23, keep), FILEOP_ERROR_SYSTEM);
    EXPECT_EQ(keep.m_dwEntryCount, 99u);
    EXPECT_EQ(CSVKFileBuilder::BuildSVKEntry(p, 31, e), FILEOP_ERROR_SYSTEM);
    EXPECT_EQ(CSVKFileBuilder::BuildEntryFileHeader(p, 71, fh), FILEOP_ERROR_SYSTEM);
    EXPECT_EQ(CSVKFileBuilder::BuildEntryFileHeader(nullptr, 72, fh), FILEOP_ERROR_SYSTEM);
}

TEST(ContainerBytesTest, TagTable)
{
    // Columns are the input tag and sequence, then the expected result, data type, file type and
    // id. Ids follow sequence * 1000 + type: tag 0x104 with sequence 2 gives 2016. Types 100 and
    // 102 ignore the sequence, so 0x112 with 7 still gives 100. Tags 0x0ff and 0x120 test the
    // values just outside the range.
    struct Case
    {
        WORD tag;
        DWORD sequence;
        CmResult result;
        WORD type;
        BYTE fileType;
        DWORD id;
    } const kCases[] = {
        {0x100, 0, CM_OK, 1, 2, 1},       {0x104, 2, CM_OK, 16, 2, 2016},  {0x105, 1, CM_OK, 5, 4, 1005},
        {0x106, 0, CM_ERROR_FAILURE, 0, 0, 0},     {0x108, 0, CM_ERROR_FAILURE, 0, 0, 0},    {0x10e, 0, CM_OK, 20, 4, 20},
        {0x10f, 1, CM_OK, 20, 1, 1020},   {0x112, 7, CM_OK, 100, 2, 100},  {0x113, 0, CM_ERROR_FAILURE, 0, 0, 0},
        {0x115, 3, CM_OK, 6, 1, 3006},    {0x11b, 0, CM_ERROR_FAILURE, 0, 0, 0},    {0x11c, 4, CM_OK, 102, 2, 102},
        {0x11e, 0, CM_OK, 51, 4, 51},     {0x11f, 2, CM_OK, 51, 1, 2051},  {0x000, 0, CM_ERROR_FAILURE, 0, 0, 0},
        {0x0ff, 0, CM_ERROR_FAILURE, 0, 0, 0},     {0x120, 0, CM_ERROR_FAILURE, 0, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.tag);
        tagSVKMRFD e;
        e.m_wTag = c.tag;
        e.m_dwSequence = c.sequence;
        e.m_dwLength = 77;
        tagFileDescriber d;
        // Must survive a refused tag: the describer is to be written only when the tag names a
        // file.
        d.m_dwFileID = 0xDEAD;
        ASSERT_EQ(CSVKFileBuilder::MRFD2FileDescriber(e, d), c.result);
        if (c.result != CM_OK) {
            EXPECT_EQ(d.m_dwFileID, 0xDEADu);
            continue;
        }
        EXPECT_EQ(d.m_wDataType, c.type);
        EXPECT_EQ(d.m_bFileType, c.fileType);
        EXPECT_EQ(d.m_dwFileID, c.id);
        EXPECT_EQ(d.m_dwDataSize, 77u);
    }
}

TEST_F(PlayDataFileTest, WritersContainerListsItsFilesInBothIndexModes)
{
    Fixture f;
    const std::vector<Expect> expected = ExpectedFiles(f);
    for (uint32_t mode : {0u, 1u}) {
        SCOPED_TRACE(mode);
        SyncReader reader;
        // The blank slot would end a chain, so the chained form goes without it.
        ASSERT_EQ(reader.Open(Save("fixture" + std::to_string(mode) + ".svk", f.Writer(mode == 0).Build(mode))), CM_OK);
        ASSERT_EQ(reader.files.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(reader.files[i].m_wDataType, expected[i].type);
            EXPECT_EQ(reader.files[i].m_bFileType, expected[i].fileType);
            EXPECT_EQ(reader.files[i].m_dwFileID, expected[i].id);
            EXPECT_EQ(reader.files[i].m_dwDataSize, expected[i].bytes->size());
        }
        // Both values come from the conference file's header; the version in the other fixture
        // headers is 0x10000.
        EXPECT_EQ(reader->GetFileVersion(), 0x10001u);
        EXPECT_EQ(reader->GetCBTimeStamp(), 123456789u);

        // Every file reads back whole, and a piece of it from inside.
        for (const Expect& e : expected) {
            const DWORD size = static_cast<DWORD>(e.bytes->size());
            // The sink keeps the notices of all reads so far, so each round looks only at the two
            // it has added.
            const size_t before = reader.Sink().Data().size();
            ASSERT_EQ(reader->ReadData(Address(e.type, e.id, e.fileType), NewBuffer(size), 0, size), CM_OK);
            // The last five bytes: a read that ends exactly at the file's end is still inside it.
            ASSERT_EQ(reader->ReadData(Address(e.type, e.id, e.fileType), NewBuffer(5), size - 5, 5), CM_OK);
            const std::vector<Notice> data = reader.Sink().Data();
            ASSERT_EQ(data.size(), before + 2);
            EXPECT_EQ(data[before].bytes, *e.bytes);
            EXPECT_EQ(data[before + 1].bytes, e.bytes->substr(size - 5));
        }
    }
    // Both modes together must leave no buffer outstanding.
    EXPECT_EQ(g_nBuffersOut.load(), 0);
}

TEST_F(PlayDataFileTest, ContainerWithoutConferenceFileOrWithOnlySkippedEntries)
{
    SyncReader plain;
    ASSERT_EQ(plain.Open(Save("noconf.svk", SvkWriter().File(0x10e, 0, Bytes(80, 9)).Build())), CM_OK);
    EXPECT_EQ(plain.files.size(), 1u);
    // Without a conference entry there is no header to take these from, so both stay 0 and the
    // open still succeeds.
    EXPECT_EQ(plain->GetFileVersion(), 0u);
    EXPECT_EQ(plain->GetCBTimeStamp(), 0u);

    SyncReader skipped;
    // Groups of no files and a blank slot are valid entries that name nothing, so the result is
    // success with an empty list and not an error.
    ASSERT_EQ(skipped.Open(Save("skipped.svk", SvkWriter().Group(0x108, 0).Blank().Group(0x11b, 0).Build())), CM_OK);
    EXPECT_TRUE(skipped.files.empty());
}

TEST_F(PlayDataFileTest, FileTypeBitsPickTheFirstMatchingEntry)
{
    const std::string idx = Bytes(40, 10);
    const std::string raw = Bytes(60, 11);
    const std::string dup = Bytes(60, 12);
    SyncReader reader;
    // All three entries have data type 20 and id 20. The index file comes first, and the last two
    // share their file type as well.
    ASSERT_EQ(reader.Open(Save("bits.svk",
                               SvkWriter().File(0x10f, 0, idx).File(0x10e, 0, raw).File(0x10e, 0, dup).Build())),
              CM_OK);
    ASSERT_EQ(reader.files.size(), 3u);
    // The file type works as a bit mask and the first entry in container order that matches wins.
    // 1 | 4 fits all three and gets the index file; 4 alone passes over that and gets the first
    // raw file, not its duplicate.
    ASSERT_EQ(reader->ReadData(Address(20, 20, 1 | 4), NewBuffer(10), 0, 10), CM_OK);
    ASSERT_EQ(reader->ReadData(Address(20, 20, 4), NewBuffer(10), 0, 10), CM_OK);
    ASSERT_EQ(reader.Sink().Data().size(), 2u);
    EXPECT_EQ(reader.Sink().Data()[0].bytes, idx.substr(0, 10));
    EXPECT_EQ(reader.Sink().Data()[1].bytes, raw.substr(0, 10));
}

TEST_F(PlayDataFileTest, DamagedContainersAreRefusedWithAClearCode)
{
    Fixture f;
    const std::string good = f.Writer().Build();
    // Returns a copy of the good container with one 32-bit field changed. Header offsets used
    // below are 8 for the size, 12 for its high word, 16 for the entry count and 20 for the index
    // mode.
    auto patched = [&](size_t at, uint32_t v) {
        std::string b = good;
        PutLe32(b, at, v);
        return b;
    };
    // The header and only six bytes of the first entry. A claimed size of 1000 and a count of 1
    // get it past the header checks, so the refusal comes from reading the entry.
    std::string header30 = good.substr(0, 30);
    PutLe32(header30, 8, 1000);
    PutLe32(header30, 16, 1);
    // A chain of 24, 88, 56 whose last entry points back at 88, with a
    // count that asks for one entry more.
    std::string loop =
        SvkWriter().File(0x10e, 0, Bytes(100, 14)).File(0x10f, 0, Bytes(100, 15)).File(0x10c, 0, Bytes(100, 16)).Build(1);
    PutLe32(loop, 16, 4);
    // 24 + 32 + 24 = 80 is the link to the next entry inside the entry at 56; it is set to 24 + 64
    // = 88.
    PutLe32(loop, 24 + 32 * 1 + 24, 24 + 32 * 2);
    // A chain of entries (index mode 1) that could not fit into the size.
    std::string chainTooLong = patched(20, 1);
    // 0x10000000 entries of 32 bytes are 0x200000000 bytes. Kept in 32 bits that product would be
    // 0 and would seem to fit, so the check has to hold for the full value.
    PutLe32(chainTooLong, 16, 0x10000000);
    // The conference entry's data lies beyond the end of the file.
    std::string confOut = SvkWriter().File(0x112, 0, RecordingFileHeader(1, 2)).Build();
    // Offset 16 within an entry is where its data starts. Placed ten bytes before the end of the
    // file, it leaves ten bytes of header to read, which the trace reports.
    PutLe32(confOut, 24 + 16, static_cast<uint32_t>(confOut.size() - 10));

    // All of these end in the same result code, so the trace text is what shows which check
    // refused the container.
    struct Case
    {
        const char* name;
        std::string bytes;
        CmResult result;
        const char* trace;
    } const kCases[] = {
        {"empty file", "", FILEOP_ERROR_BAD_FILE, "Read File header error, HeadLen=0"},
        {"short header", good.substr(0, 20), FILEOP_ERROR_BAD_FILE, "Read File header error, HeadLen=20"},
        {"size 0", patched(8, 0), FILEOP_ERROR_BAD_FILE, "Bad file type"},
        {"high word 1", patched(12, 1), FILEOP_ERROR_BAD_FILE, "Bad file type"},
        {"count 0", patched(16, 0), FILEOP_ERROR_BAD_FILE, "Bad file type"},
        {"index mode 2", patched(20, 2), FILEOP_ERROR_BAD_FILE, "Bad file type"},
        {"chain count beyond the size", chainTooLong, FILEOP_ERROR_BAD_FILE, "Bad file type"},
        {"30 bytes with one entry", header30, FILEOP_ERROR_BAD_FILE, "Read MRFD error, RetLen=6"},
        {"looping chain", loop, FILEOP_ERROR_BAD_FILE, "Entry chain returns to offset=88"},
        {"truncated index", good.substr(0, 24 + 32 * 4 + 10), FILEOP_ERROR_BAD_FILE, "Read MRFD error, RetLen=10"},
        {"conference header cut", confOut, FILEOP_ERROR_BAD_FILE, "Read Conf fileheader error,dwHeaderLen=10"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that a line left by the one before can't satisfy the check.
        m_trace.Clear();
        SyncReader reader;
        EXPECT_EQ(reader.Open(Save("bad.svk", c.bytes)), c.result);
        EXPECT_TRUE(m_trace.Contains(c.trace)) << c.trace;
    }

    SyncReader missing;
    // A missing file has its own code, apart from the one for a damaged container.
    EXPECT_EQ(missing.Open(m_dir + "no-such.svk"), FILEOP_ERROR_NOT_EXIST);
}

// A table of entries (index mode 0) whose count runs past the end of the
// file is read up to the entry cut short there: 4002, and the files of the
// whole entries before it are listed (here the files' zero bytes read as
// entries of tag 0, which name no file).
TEST_F(PlayDataFileTest, ATableCountPastTheEndKeepsTheEntriesBeforeIt)
{
    const std::string zeros(100, '\0');
    // Header and three entries take 24 + 96 = 120 bytes, and 300 zero bytes of content follow.
    // Read on as entries, these make nine whole ones (288 bytes) and a rest of 12, the length
    // named in the trace.
    std::string svk = SvkWriter().File(0x10e, 0, zeros).File(0x10f, 0, zeros).File(0x112, 0, zeros).Build();
    PutLe32(svk, 16, 0x10000000);
    SyncReader reader;
    EXPECT_EQ(reader.Open(Save("long-table.svk", svk)), FILEOP_ERROR_BAD_FILE);
    EXPECT_TRUE(m_trace.Contains("Read MRFD error, RetLen=12"));
    ASSERT_EQ(reader.files.size(), 3u);
    EXPECT_EQ(reader.files[0].m_dwFileID, 20u);
    EXPECT_EQ(reader.files[0].m_bFileType, 4);
    EXPECT_EQ(reader.files[1].m_bFileType, 1);
    EXPECT_EQ(reader.files[2].m_dwFileID, 100u);
}

TEST_F(PlayDataFileTest, ReadsStayInsideTheirFileAndNeedAKnownAddress)
{
    Fixture f;
    SyncReader reader;
    // One buffer serves all the refused reads: a ReadData that returns an error leaves it with the
    // caller. The first read that succeeds takes it over, and it must not be used after that.
    unsigned char* buf = NewBuffer(64);
    EXPECT_EQ(reader->ReadData(Address(20, 20, 4), buf, 0, 4), FILEOP_ERROR_NOT_OPEN);
    ASSERT_EQ(reader.Open(Save("reads.svk", f.Writer().Build())), CM_OK);

    const DWORD size20 = static_cast<DWORD>(f.raw20a.size());
    struct Case
    {
        const char* name;
        tagDataInfo info;
        DWORD offset;
        DWORD length;
        CmResult result;
    } const kCases[] = {
        {"unknown id", Address(20, 2020, 4), 0, 4, FILEOP_ERROR_INVALID_ARG},
        {"wrong file type", Address(4, 4, 2), 0, 4, FILEOP_ERROR_INVALID_ARG},
        {"past the file into the next", Address(20, 20, 4), size20 - 4, 8, FILEOP_ERROR_INVALID_ARG},
        {"offset wraps", Address(20, 20, 4), 0xFFFFFFF0u, 32, FILEOP_ERROR_INVALID_ARG},
        {"zero length", Address(20, 20, 4), 0, 0, FILEOP_ERROR_INVALID_ARG},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reader->ReadData(c.info, buf, c.offset, c.length), c.result);
    }
    EXPECT_EQ(reader->ReadData(Address(20, 20, 4), nullptr, 0, 4), FILEOP_ERROR_INVALID_ARG);
    EXPECT_TRUE(m_trace.Contains("Cann't find MRFD for DataInfo FileID=2020"));
    EXPECT_TRUE(reader.Sink().Data().empty());
    // The last bytes of a file are served.
    ASSERT_EQ(reader->ReadData(Address(20, 20, 4), buf, size20 - 4, 4), CM_OK);
    EXPECT_EQ(reader.Sink().Data().at(0).bytes, f.raw20a.substr(size20 - 4));

    // A file entry whose data runs past the container's length.
    std::string cut = SvkWriter().File(0x10e, 0, Bytes(100, 13)).Build();
    // The stated size is made 50 less than the real one: 24 + 32 + 100 = 156 becomes 106. The
    // file's data starts at 56, so only its first 50 bytes lie within the container.
    PutLe32(cut, 8, static_cast<uint32_t>(cut.size() - 50));
    SyncReader shortReader;
    ASSERT_EQ(shortReader.Open(Save("cut.svk", cut)), CM_OK);
    buf = NewBuffer(64);
    // Offsets 60 to 100 are inside the entry's own length and on disk, but beyond the stated size.
    // Opening still succeeds; the limit is applied when reading.
    EXPECT_EQ(shortReader->ReadData(Address(20, 20, 4), buf, 60, 40), FILEOP_ERROR_INVALID_ARG);
    // The refused read did not take the buffer, so it is freed here and the count can return to
    // zero.
    FreeBuffer(buf);
    EXPECT_EQ(g_nBuffersOut.load(), 0);
}

TEST_F(PlayDataFileTest, EveryFileReadsBackThroughTheProxyInHalfMegabytePieces)
{
    // Files larger than a piece, so each takes several reads.
    const std::string big1 = RecordingFileHeader(1, 2) + Bytes(1300 * 1024, 21);
    const std::string big2 = Bytes(700 * 1024 + 3, 22);
    const std::string conf = RecordingFileHeader(0x10000, 987654) + Bytes(5000, 23);
    const std::string path =
        Save("big.svk", SvkWriter().File(0x10e, 0, big1).File(0x10f, 0, big2).File(0x112, 0, conf).Build(1));

    RecordingSink sink;
    CPlayFileHandler* handler = CCacheFileManager::Instance()->CreatePlayFileHandler(31, 1, 1);
    ASSERT_NE(handler, nullptr);
    ASSERT_EQ(handler->Initialize(&sink), CM_OK);
    std::vector<tagFileDescriber> files;
    ASSERT_EQ(handler->OpenDownloadedFile(path, files), CM_OK);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(handler->GetCBTimeStamp(), 987654u);
    EXPECT_EQ(handler->GetFileVersion(), 0x10000u);

    constexpr DWORD kPiece = 512 * 1024;
    const std::string* contents[] = {&big1, &big2, &conf};
    size_t pieces = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        tagDataInfo info = Address(files[i].m_wDataType, files[i].m_dwFileID, files[i].m_bFileType);
        for (DWORD off = 0; off < files[i].m_dwDataSize; off += kPiece) {
            // The last piece is only what is left: for the 716803 bytes of the second file, 524288
            // and then 192515.
            const DWORD len = std::min(kPiece, files[i].m_dwDataSize - off);
            info.m_wRequestID = static_cast<WORD>(pieces++);
            ASSERT_EQ(handler->ReadData(info, NewBuffer(len), off, len), CM_OK);
        }
    }
    // Asynchronous: nothing has arrived before the heartbeat runs.
    EXPECT_TRUE(sink.Data().empty());
    ASSERT_TRUE(PumpUntil([&] { return sink.Data().size() == pieces; }));
    std::string back[3];
    for (const Notice& n : sink.Data()) {
        for (size_t i = 0; i < files.size(); ++i)
            if (n.info.m_dwFileID == files[i].m_dwFileID && (n.info.m_bFileType & files[i].m_bFileType))
                back[i] += n.bytes;
    }
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(back[i] == *contents[i]) << i;

    // Reads queued before Destroy come back to the handler, which frees them.
    tagDataInfo info = Address(20, 20, 4);
    // Plain arrays instead of NewBuffer ones, because it is the handler and not the sink that will
    // free them.
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(handler->ReadData(info, new unsigned char[1000], 1000 * i, 1000), CM_OK);
    // The extra reference keeps the handler alive after Destroy, while the queued reads still come
    // back to it; it is dropped only after the heartbeats have run.
    handler->AddReference();
    EXPECT_EQ(handler->Destroy(), CM_OK);
    for (int i = 0; i < 50; ++i)
        HeartBeat();
    // An unchanged count shows that the sink hears nothing more once the handler is destroyed.
    EXPECT_EQ(sink.Data().size(), pieces);
    handler->ReleaseReference();
    EXPECT_EQ(g_nBuffersOut.load(), 0);
}

TEST_F(PlayDataFileTest, AsyncReaderOpenFromANonToolkitThreadGets4010)
{
    const std::string path = Save("outside.svk", SvkWriter().File(0x10e, 0, "abc").Build());
    // Starts as success, so the check after join holds only if the open really ran and was
    // refused. The reader is created, used and destroyed on the outside thread.
    CmResult rv = CM_OK;
    std::thread outside([&] {
        CCmComAutoPtr<RecordingReceiver> parent(new RecordingReceiver());
        CDownloadFileHandler reader(1);
        reader.Initialize(parent.Get());
        std::vector<tagFileDescriber> files;
        rv = reader.OpenDownloadedFile(path, files);
        reader.Destroy();
    });
    outside.join();
    EXPECT_EQ(rv, FILEOP_ERROR_NOT_ALLOWED);
}

TEST_F(PlayDataFileTest, AsyncOpenOfAMissingContainerReportsTheOpenError)
{
    RecordingSink sink;
    CPlayFileHandler* handler = CCacheFileManager::Instance()->CreatePlayFileHandler(32, 1, 1);
    handler->Initialize(&sink);
    std::vector<tagFileDescriber> files;
    EXPECT_EQ(handler->OpenDownloadedFile(m_dir + "missing.svk", files), FILEOP_ERROR_NOT_EXIST);
    // The error is reported twice: the open returns it directly, and a status notice carries it to
    // the sink once the heartbeat runs. GetFileStatus also keeps giving it afterwards.
    ASSERT_TRUE(PumpUntil([&] { return !sink.Statuses().empty(); }));
    EXPECT_EQ(sink.Statuses()[0].op, CCacheFileManager::Op_Open);
    EXPECT_EQ(sink.Statuses()[0].result, FILEOP_ERROR_NOT_EXIST);
    EXPECT_EQ(handler->GetFileStatus(CCacheFileManager::Link_Local), FILEOP_ERROR_NOT_EXIST);
    handler->Destroy();
}

TEST_F(PlayDataFileTest, ReadsAfterTheFileThreadStoppedAreRefusedAndTheBufferStaysTheCallers)
{
    const std::string path = Save("stop.svk", SvkWriter().File(0x10e, 0, Bytes(100, 30)).Build());
    RecordingSink sink;
    CPlayFileHandler* handler = CCacheFileManager::Instance()->CreatePlayFileHandler(33, 1, 1);
    handler->Initialize(&sink);
    std::vector<tagFileDescriber> files;
    ASSERT_EQ(handler->OpenDownloadedFile(path, files), CM_OK);
    // Stopped after a successful open, so the container is known and the read below is refused for
    // the missing thread alone.
    CFileThreadManager::Instance()->StopThread(CFileThreadManager::Instance()->GetLocalRWThread());
    unsigned char* buf = NewBuffer(10);
    EXPECT_EQ(handler->ReadData(Address(20, 20, 4), buf, 0, 10), CM_ERROR_NOT_INITIALIZED);
    FreeBuffer(buf);
    // The notice of the earlier open still arrives, although the file thread has been stopped by
    // now.
    ASSERT_TRUE(PumpUntil([&] { return !sink.Statuses().empty(); }));
    EXPECT_EQ(sink.Statuses()[0].op, CCacheFileManager::Op_Open);
    handler->Destroy();
    EXPECT_EQ(g_nBuffersOut.load(), 0);
}

// Two asynchronous readers share the local read/write thread: destroying
// the first leaves it running for the second, whose reads, queued before
// and made after, come back; destroying the second, its last user, stops
// it.
TEST_F(PlayDataFileTest, TheLocalThreadRunsUntilItsLastAsyncReaderIsDestroyed)
{
    // Linux lists one directory per thread of the process here, so the number of entries is the
    // number of threads.
    auto threads = [] {
        const std::filesystem::directory_iterator tasks("/proc/self/task");
        return std::distance(begin(tasks), end(tasks));
    };
    const std::string raw = Bytes(100, 31);
    const std::string path = Save("shared.svk", SvkWriter().File(0x10e, 0, raw).Build());
    RecordingSink first, second;
    CPlayFileHandler* a = CCacheFileManager::Instance()->CreatePlayFileHandler(34, 1, 1);
    CPlayFileHandler* b = CCacheFileManager::Instance()->CreatePlayFileHandler(35, 1, 1);
    ASSERT_EQ(a->Initialize(&first), CM_OK);
    ASSERT_EQ(b->Initialize(&second), CM_OK);
    std::vector<tagFileDescriber> filesA, filesB;
    ASSERT_EQ(a->OpenDownloadedFile(path, filesA), CM_OK);
    ASSERT_EQ(b->OpenDownloadedFile(path, filesB), CM_OK);
    // Taken when both readers are open, so the shared thread is in it. Threads of the rest of the
    // process are counted too, which is why only differences from this number are checked.
    const auto running = threads();

    // Queued before the first reader goes; it would be lost if that reader's Destroy stopped the
    // thread.
    ASSERT_EQ(b->ReadData(Address(20, 20, 4), NewBuffer(10), 5, 10), CM_OK);
    EXPECT_EQ(a->Destroy(), CM_OK);
    EXPECT_EQ(threads(), running);
    ASSERT_EQ(b->ReadData(Address(20, 20, 4), NewBuffer(20), 50, 20), CM_OK);
    ASSERT_TRUE(PumpUntil([&] { return second.Data().size() == 2; }));
    EXPECT_EQ(second.Data()[0].bytes, raw.substr(5, 10));
    EXPECT_EQ(second.Data()[1].bytes, raw.substr(50, 20));

    EXPECT_EQ(b->Destroy(), CM_OK);
    // The thread may take a moment to end, so the test polls for one thread less instead of
    // checking once.
    EXPECT_TRUE(PumpUntil([&] { return threads() == running - 1; }));
    EXPECT_EQ(g_nBuffersOut.load(), 0);
}
