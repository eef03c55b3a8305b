// Telephone WAV headers (a fixture, and files made by sox and ffmpeg) and the plan of
// which byte ranges of which files cover a time range.
#include "audio/convert/IndexManager.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "audio/convert/tests/PyVector.h"
#include "testing/CmAllocationCounter.h"
#include "testing/TestTempFolder.h"

namespace {

using rvn_test::PyBytes;

// The 44-byte header of an 8000 Hz mono 8-bit PCM file; the format tag
// (offset 20), bits per sample (34) and data length (40) are set per use.
constexpr uint8_t kWav8k[44] = {
    'R', 'I', 'F', 'F', 0, 0, 0, 0,    'W', 'A', 'V', 'E',  // RIFF header
    'f', 'm', 't', ' ', 16, 0, 0, 0,   1, 0, 1, 0,          // format chunk: PCM, mono
    0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0, 1, 0, 8, 0,         // 8000 Hz, 8000 B/s, align 1, 8 bits
    'd', 'a', 't', 'a', 0, 0, 0, 0,                         // data chunk
};

// The result is the 44 header bytes alone, with no samples behind them, so dataLen is only what
// the header claims. The rate, byte rate and align fields stay those of 8-bit mono whatever tag
// and bits say. A 16-bit header therefore still states 8000 bytes per second.
std::vector<uint8_t> Header(DWORD dataLen, int tag = 1, int bits = 8)
{
    std::vector<uint8_t> h(kWav8k, kWav8k + sizeof(kWav8k));
    // The RIFF size leaves out its own tag and size field, 8 bytes: 44 - 8 = 36, plus the data.
    WriteDword(h.data() + 4, 36 + dataLen);
    WriteWord(h.data() + 20, static_cast<WORD>(tag));
    WriteWord(h.data() + 34, static_cast<WORD>(bits));
    WriteDword(h.data() + 40, dataLen);
    return h;
}

// At 8 bytes per millisecond, file 1's 160000 bytes last 20000 ms, just its span of 10000 to
// 30000, and file 2's 80000 bytes last 10000 ms. The default secondStart leaves a gap of 10000 ms
// between the files, while a start below 30000 makes them overlap. The checks are EXPECT because
// gtest's fatal assertions cannot be used in a constructor.
struct Plan
{
    CIndexManager m;
    explicit Plan(bool withSecond, DWORD secondStart = 40000)
    {
        std::vector<uint8_t> h1 = Header(160000);
        EXPECT_EQ(m.DecodeWAVFile(static_cast<DWORD>(h1.size()), h1.data(), 1), 1);
        int count = 1;
        SessionInfo spans[2] = {{10000, 30000}, {secondStart, secondStart + 10000}};
        if (withSecond) {
            std::vector<uint8_t> h2 = Header(80000);
            EXPECT_EQ(m.DecodeWAVFile(static_cast<DWORD>(h2.size()), h2.data(), 2), 1);
            count = 2;
        }
        EXPECT_EQ(m.CreateTelFileInfo(count, spans, -1), 1);
    }
};

// Lengths come in frames of 160 bytes, 20 ms each. For 12000 to 15000 in file 1, the start lies
// 2000 ms in, so the offset is 2000 * 8 + 44 = 16044. The frame holding the end is included: 3000
// * 8 + 160 = 24160 bytes, and the real end is 15000 + 19 = 15019. At the end of a file there is
// no such extra frame: up to 30000 gives 18000 * 8 = 144000 bytes and a real end of 29999.
TEST(TelSession, OffsetTable)
{
    struct Case
    {
        const char* name;
        bool two;
        DWORD s, e;
        BOOL ok;
        // When one file covers the range, id2 repeats id1 and off2 and len2 are 0, so a caller has
        // to look at len2 and not at id2 to learn whether there is a second piece. For a start
        // inside the gap the call fails, but realStart still gives the next file's start (40000)
        // and realEnd the end of the file before (30000).
        DWORD realStart, realEnd, id1, off1, len1, id2, off2, len2;
    } const kCases[] = {
        {"one file, inside", false, 12000, 15000, 1, 12000, 15019, 1, 16044, 24160, 1, 0, 0},
        {"one file, to its end", false, 12000, 30000, 1, 12000, 29999, 1, 16044, 144000, 1, 0, 0},
        // File 1 from 25000 to its end (250 frames), file 2 from its start.
        {"across two files", true, 25000, 45000, 1, 25000, 45019, 1, 120044, 40000, 2, 44, 40160},
        {"across two files, to the second's end", true, 25000, 50000, 1, 25000, 49999, 1, 120044, 40000, 2, 44,
         80000},
        {"ending in the gap after a file", true, 25000, 35000, 1, 25000, 29999, 1, 120044, 40000, 1, 0, 0},
        {"inside the gap", true, 32000, 35000, 0, 40000, 30000, 2, 44, 0, 1, 0, 0},
        {"before the file", false, 1000, 5000, 0, 10000, 0, 1, 44, 0, 1, 0, 0},
        {"after every file", true, 60000, 70000, 0, 60000, 70000, 0, 0, 0, 0, 0, 0},
        // The last file up to its end: 5000 ms, 250 frames.
        {"past the last end", true, 45000, 60000, 1, 45000, 49999, 2, 40044, 40000, 2, 0, 0},
        {"start equal to end", true, 5000, 5000, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Plan p(c.two);
        DWORD rs = 0, re = 0, id1 = 0, off1 = 0, len1 = 0, id2 = 0, off2 = 0, len2 = 0;
        ASSERT_EQ(p.m.GetTelOffset(c.s, c.e, rs, re, id1, off1, len1, id2, off2, len2), c.ok);
        EXPECT_EQ(rs, c.realStart);
        EXPECT_EQ(re, c.realEnd);
        // A refused row compares the two real times, and off1 only where the table holds a nonzero
        // value. Its other columns are not compared.
        if (c.ok || c.off1 != 0) {
            EXPECT_EQ(off1, c.off1);
        }
        if (!c.ok)
            continue;
        EXPECT_EQ(id1, c.id1);
        EXPECT_EQ(len1, c.len1);
        EXPECT_EQ(id2, c.id2);
        EXPECT_EQ(off2, c.off2);
        EXPECT_EQ(len2, c.len2);
    }
}

TEST(TelSession, PlanRepairsOverlapsSortsAndDropsShortSpans)
{
    // File 2 starts at 25000, inside file 1's span, so file 1 is cut to end one millisecond
    // earlier, at 24999. Its length follows from the new span: 14999 ms * 8 = 119992 bytes. File 2
    // keeps its own span.
    Plan overlap(true, 25000);
    int count = 0;
    const TelSessionFileInfo* t = overlap.m.GetTelSession(count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(t[0].dwEndTime, 24999u);
    EXPECT_EQ(t[0].dwWaveLen, 119992u);
    EXPECT_EQ(t[1].dwEndTime, 35000u);

    CIndexManager m;
    std::vector<uint8_t> h2 = Header(80000), h1 = Header(160000);
    ASSERT_EQ(m.DecodeWAVFile(static_cast<DWORD>(h2.size()), h2.data(), 2), 1);
    ASSERT_EQ(m.DecodeWAVFile(static_cast<DWORD>(h1.size()), h1.data(), 1), 1);
    // Both the files and the spans are given with the later one first. The span of 100 to 600
    // lasts only 500 ms and is dropped, which leaves two spans for the two decoded files.
    SessionInfo spans[3] = {{40000, 60000}, {100, 600}, {10000, 30000}};
    count = 3;
    ASSERT_EQ(m.CreateTelFileInfo(count, spans, -1), 1);
    // The count goes in as 3 and comes back as the number of spans kept, so callers must use the
    // value after the call.
    EXPECT_EQ(count, 2);
    t = m.GetTelSession(count);
    EXPECT_EQ(t[0].dwFileID, 1u);
    EXPECT_EQ(t[0].dwStartTime, 10000u);
    EXPECT_EQ(t[1].dwFileID, 2u);
    EXPECT_EQ(t[1].dwStartTime, 40000u);
    // The lookup is by file ID and not by position in the table, and an ID that is not there gives
    // 0.
    EXPECT_EQ(m.GetTelSessionOffset(2), 44);
    EXPECT_EQ(m.GetTelSessionOffset(7), 0);
}

TEST(TelSession, FrameSizesAndBadHeaders)
{
    struct Case
    {
        int tag, bits;
        // In each row frequence equals the frame's duration in milliseconds at 8000 Hz: 160 bytes
        // of 8 bits make 20, 240 make 30, and 320 bytes of 16 bits make 20 again.
        DWORD frameSize, frequence;
    } const kCases[] = {{1, 8, 160, 20}, {20, 8, 240, 30}, {6, 8, 160, 20}, {7, 8, 160, 20}, {1, 16, 320, 20}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.tag);
        CIndexManager m;
        std::vector<uint8_t> h = Header(1000, c.tag, c.bits);
        ASSERT_EQ(m.DecodeWAVFile(static_cast<DWORD>(h.size()), h.data(), 1), 1);
        DWORD frameSize = 0, frequence = 0, codec = 0;
        ASSERT_EQ(m.GetWAVInfo(frameSize, frequence, codec), 1);
        EXPECT_EQ(codec, static_cast<DWORD>(c.tag));
        EXPECT_EQ(frameSize, c.frameSize);
        EXPECT_EQ(frequence, c.frequence);
    }
    CIndexManager m;
    std::vector<uint8_t> h = Header(1000);
    // The buffer holds the whole header, so only the length argument limits the decoder. With 35
    // bytes the bits-per-sample field at 34 is cut in half; with 36 the format chunk is complete
    // but no data chunk follows.
    EXPECT_EQ(m.DecodeWAVFile(35, h.data(), 1), 0);
    EXPECT_EQ(m.DecodeWAVFile(36, h.data(), 1), 0);
    EXPECT_EQ(m.GetTelSessionFileInfo(), nullptr);

    // Zero bits per sample: planned and queried without dividing by zero.
    std::vector<uint8_t> silent = Header(1000, 1, 0);
    ASSERT_EQ(m.DecodeWAVFile(static_cast<DWORD>(silent.size()), silent.data(), 1), 1);
    SessionInfo span = {0, 5000};
    int count = 1;
    ASSERT_EQ(m.CreateTelFileInfo(count, &span, -1), 1);
    // len1 starts at 9 so that the 0 expected below must have been written by the call. The other
    // outputs are not read.
    DWORD rs, re, id1, off1, len1 = 9, id2, off2, len2;
    EXPECT_EQ(m.GetTelOffset(0, 10, rs, re, id1, off1, len1, id2, off2, len2), 1);
    EXPECT_EQ(len1, 0u);
}

TEST(TelSession, DataPastTheSixteenBitOffsetIsRefused)
{
    // The data offset is kept in 16 bits: a data chunk that a long chunk
    // before it pushes past 65535 would be read from the wrong place.
    struct Case
    {
        const char* name;
        // A size of 0 still leaves an empty LIST chunk of 8 bytes in the file, so the data starts
        // at 36 + 8 + 8 = 52 and not at 44. In general the offset is 52 + listSize: 65483 gives
        // 65535, the last that fits, and 65484 gives 65536.
        DWORD listSize;  // of a "LIST" chunk between the format and the data
        BOOL taken;
        DWORD offset;
    } const kCases[] = {
        {"no chunk between", 0, 1, 52},
        {"data at 65535", 65483, 1, 65535},
        {"data at 65536", 65484, 0, 0},
        {"data near 4 GiB", 0xFFFFFF00u, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> wav = Header(1000);
        // The first 36 bytes are the RIFF header and the format chunk, so the LIST chunk takes the
        // place where the data chunk stood.
        std::vector<uint8_t> h(wav.begin(), wav.begin() + 36);
        const uint8_t list[8] = {'L', 'I', 'S', 'T', 0, 0, 0, 0};
        h.insert(h.end(), list, list + 8);
        WriteDword(h.data() + h.size() - 4, c.listSize);
        // Data chunk header right after the list (inside the header given
        // when the list fits in it).
        const size_t dataAt = 44 + (c.listSize < 0x10000 ? c.listSize : 0);
        // For the size near 4 GiB the data header is put at 44, directly after the LIST header. A
        // decoder that ignored the claimed size would find it there and accept the file, so the
        // refusal shows that the size is respected. The 16 zero bytes behind the data header are
        // far fewer than the 1000 it announces, which does not matter for decoding.
        h.resize(dataAt + 8 + 16, 0);
        std::copy(wav.begin() + 36, wav.begin() + 44, h.begin() + static_cast<long>(dataAt));
        CIndexManager m;
        EXPECT_EQ(m.DecodeWAVFile(static_cast<DWORD>(h.size()), h.data(), 3), c.taken);
        const TelSessionFileInfo* info = m.GetTelSessionFileInfo();
        if (!c.taken) {
            EXPECT_EQ(info, nullptr);
            continue;
        }
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->dwOffSet, c.offset);
        EXPECT_EQ(info->dwWaveLen, 1000u);
    }
}

TEST(TelSession, TableCapacityIsEnforced)
{
    CIndexManager m;
    std::vector<uint8_t> h = Header(1000);
    for (int i = 1; i <= RVN_TEL_DEFAULT_CAPACITY; ++i)
        ASSERT_EQ(m.DecodeWAVFile(static_cast<DWORD>(h.size()), h.data(), i), 1);
    // The table is full after the loop, so one more file is refused. The ID 11 and the eleven
    // spans below are written for a default capacity of 10 and have to follow if
    // RVN_TEL_DEFAULT_CAPACITY changes.
    EXPECT_EQ(m.DecodeWAVFile(static_cast<DWORD>(h.size()), h.data(), 11), 0);
    // The table is enlarged while full, and the entries must survive it: the plan below needs
    // eleven files for its eleven spans.
    m.SetTelSessionFileInfoMaxCount(12);
    EXPECT_EQ(m.DecodeWAVFile(static_cast<DWORD>(h.size()), h.data(), 11), 1);
    SessionInfo spans[11];
    for (int i = 0; i < 11; ++i)
        spans[i] = {static_cast<DWORD>(i * 10000), static_cast<DWORD>(i * 10000 + 5000)};
    int count = 11;
    ASSERT_EQ(m.CreateTelFileInfo(count, spans, -1), 1);
    EXPECT_EQ(m.GetTelSessionOffset(11), 44);
}

// A larger table that finds no memory leaves the one there is, with its
// entries and its capacity.
TEST(TelSession, ATableThatCannotGrowKeepsTheOldOne)
{
    CIndexManager m;
    std::vector<uint8_t> h = Header(1000);
    for (int i = 1; i <= 3; ++i)
        ASSERT_EQ(m.DecodeWAVFile(static_cast<DWORD>(h.size()), h.data(), i), 1);
    BOOL result = 0;
    const CmFailingRun run = CmCallWithAllocationsFailingAfter(0, [&] { result = m.SetTelSessionFileInfoMaxCount(40); });
    // bFailed confirms that an allocation was really attempted and failed, without which the rest
    // would prove nothing. bThrown shows that the failure did not leave the call as an exception.
    EXPECT_TRUE(run.bFailed);
    EXPECT_FALSE(run.bThrown);
    // The call returns 1 even though the table did not grow, so its result cannot be used to tell
    // whether the new capacity holds. The refusal of file 11 below is what shows the old one still
    // applies.
    EXPECT_EQ(result, 1);
    const TelSessionFileInfo* kept = m.GetTelSessionFileInfo();
    ASSERT_NE(kept, nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(kept[i].dwFileID, static_cast<DWORD>(i + 1));
    for (int i = 4; i <= RVN_TEL_DEFAULT_CAPACITY; ++i)
        ASSERT_EQ(m.DecodeWAVFile(static_cast<DWORD>(h.size()), h.data(), i), 1);
    EXPECT_EQ(m.DecodeWAVFile(static_cast<DWORD>(h.size()), h.data(), 11), 0);
    // With memory the same call grows it.
    EXPECT_EQ(m.SetTelSessionFileInfoMaxCount(40), 1);
    EXPECT_EQ(m.DecodeWAVFile(static_cast<DWORD>(h.size()), h.data(), 11), 1);
}

// Missing places are refused without being read, and a table of INT_MAX
// files, whose size would not even fit the count, is not asked for.
TEST(TelSession, MissingPlacesAndAnUnsizableTableAreRefused)
{
    CIndexManager m;
    std::vector<uint8_t> h = Header(1000);
    EXPECT_EQ(m.DecodeWAVFile(static_cast<DWORD>(h.size()), nullptr, 1), 0);
    EXPECT_EQ(m.GetTelSessionFileInfo(), nullptr);

    // A request for 1 also returns 1, yet the loop below still stores the full default number of
    // files, so a smaller maximum does not shrink the table.
    EXPECT_EQ(m.SetTelSessionFileInfoMaxCount(1), 1);
    EXPECT_EQ(m.SetTelSessionFileInfoMaxCount(INT_MAX), 1);
    // The table is the one of before: its capacity still holds.
    for (int i = 1; i <= RVN_TEL_DEFAULT_CAPACITY; ++i)
        ASSERT_EQ(m.DecodeWAVFile(static_cast<DWORD>(h.size()), h.data(), i), 1);
    EXPECT_EQ(m.DecodeWAVFile(static_cast<DWORD>(h.size()), h.data(), 11), 0);

    int count = 2;
    EXPECT_EQ(m.RemoveAnInvalidSessionInfo(count, nullptr), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(m.CreateTelFileInfo(count, nullptr, -1), 0);
    EXPECT_EQ(count, 2);
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // The empty braces make a default istreambuf_iterator, which marks the end of the stream. A
    // file that cannot be opened gives an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Offset and length of the data chunk by a RIFF walk in python3.
std::pair<DWORD, DWORD> PythonDataChunk(const std::string& path)
{
    // The walk starts at 12, behind the RIFF header, and steps over each chunk by its 8 header
    // bytes plus its size. Without a data chunk it runs off the end, where unpack raises an error
    // and no 8 bytes come back. The path is pasted into a quoted Python string, so it must hold no
    // quote or backslash.
    const std::vector<uint8_t> r = PyBytes("d = open('" + path +
                                           "', 'rb').read()\npos = 12\n"
                                           "while d[pos:pos+4] != b'data':\n"
                                           "    pos += 8 + struct.unpack('<I', d[pos+4:pos+8])[0]\n"
                                           "out = struct.pack('<II', pos + 8, struct.unpack('<I', d[pos+4:pos+8])[0])");
    if (r.size() != 8)
        return {0, 0};
    return {static_cast<DWORD>(r[0] | r[1] << 8 | r[2] << 16 | r[3] << 24),
            static_cast<DWORD>(r[4] | r[5] << 8 | r[6] << 16 | r[7] << 24)};
}

TEST(TelSession, HeadersOfSoxAndFfmpegAgreeWithAPythonRiffWalk)
{
    const CTestTempFolder folder("rvn_wav");
    const std::string& d = folder.Path();
    struct Case
    {
        const char* name;
        std::string command;
        std::string file;
    } const kCases[] = {
        {"sox 8-bit u-law", "sox -n -r 8000 -c 1 -e u-law " + d + "/a.wav synth 1.5 sine 440", d + "/a.wav"},
        {"sox 16-bit", "sox -n -r 8000 -c 1 -b 16 " + d + "/b.wav synth 0.5 sine 300", d + "/b.wav"},
        {"ffmpeg a-law", "ffmpeg -loglevel error -f lavfi -i sine=frequency=500:sample_rate=8000:duration=1 "
                         "-c:a pcm_alaw -bitexact " + d + "/c.wav",
         d + "/c.wav"},
        {"ffmpeg 16-bit", "ffmpeg -loglevel error -f lavfi -i sine=frequency=500:sample_rate=16000:duration=1 "
                          "-c:a pcm_s16le -bitexact " + d + "/e.wav",
         d + "/e.wav"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A missing tool fails the test and does not skip it, so sox and ffmpeg are requirements
        // of this suite. The path goes to the shell unquoted and must hold no spaces.
        ASSERT_EQ(std::system(c.command.c_str()), 0) << "sox or ffmpeg missing or failed";
        const std::vector<uint8_t> wav = ReadFile(c.file);
        const auto expected = PythonDataChunk(c.file);
        ASSERT_NE(expected.first, 0u);
        CIndexManager m;
        // Only the first 80 bytes are handed over, or fewer for a shorter file. The data length
        // must therefore come from the chunk's size field and not from counting the samples
        // present.
        const DWORD headLen = static_cast<DWORD>(std::min<size_t>(80, wav.size()));
        ASSERT_EQ(m.DecodeWAVFile(headLen, wav.data(), 1), 1);
        const TelSessionFileInfo* info = m.GetTelSessionFileInfo();
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->dwOffSet, expected.first);
        EXPECT_EQ(info->dwWaveLen, expected.second);
        std::remove(c.file.c_str());
    }
}

}  // namespace
