// The data reader on generated data files: record delivery, progress,
// damaged records and the split files of the split-camera mode.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tools/converter/FilePtr.h"
#include "tools/converter/RawDataReader.h"
#include "tools/converter/tests/ConverterTestUtil.h"
#include "tools/converter/sample/RecordingWriter.h"

namespace rvn_test {
namespace {

// A session handler that keeps what it was given and answers with the
// record's length, or with a chosen answer for one record.
class RecordingHandler : public ISessionHandler
{
public:
    struct Record
    {
        WORD type;
        DWORD timestamp;
        std::string payload;
        int64_t posAfter;
    };

    explicit RecordingHandler(RawDataReader* reader = nullptr) : m_reader(reader) {}

    DWORD consume(WORD type, DWORD timestamp, BYTE* data, DWORD length) override
    {
        m_records.push_back({type, timestamp, std::string(reinterpret_cast<char*>(data), length),
                             m_reader ? m_reader->getCurrPos() : -1});
        const auto answer = m_answers.find(m_records.size());
        return answer != m_answers.end() ? answer->second : length;
    }

    // The answer to the recordNumber-th delivered record (from 1).
    void AnswerAt(size_t recordNumber, DWORD answer) { m_answers[recordNumber] = answer; }

    std::vector<Record> m_records;

private:
    RawDataReader* m_reader;
    std::map<size_t, DWORD> m_answers;
};

class RawDataReaderTest : public ::testing::Test
{
protected:
    // Streams the data file at path through a handler, capturing the output.
    int ReadPath(const std::string& path, RecordingHandler* handler = nullptr)
    {
        m_reader.reset(new RawDataReader(path.c_str()));
        EXPECT_EQ(m_reader->init(), 0);
        m_handler.reset(handler ? handler : new RecordingHandler(m_reader.get()));
        m_output.Start();
        const int rv = m_reader->readAll(m_handler.get());
        m_output.Stop();
        return rv;
    }

    int ReadAll(const DatWriter& dat, RecordingHandler* handler = nullptr)
    {
        const std::string path = NewTestDir("data") + "/session.dat";
        dat.Save(path);
        return ReadPath(path, handler);
    }

    std::unique_ptr<RawDataReader> m_reader;
    std::unique_ptr<RecordingHandler> m_handler;
    CapturedOutput m_output;
};

TEST_F(RawDataReaderTest, HeaderOnlyFile)
{
    EXPECT_EQ(ReadAll(DatWriter()), 1);
    EXPECT_TRUE(m_handler->m_records.empty());
    EXPECT_EQ(m_output.err(), "");
    EXPECT_EQ(m_reader->getDataSize(), 72);
}

TEST_F(RawDataReaderTest, RecordsInFileOrder)
{
    DatWriter dat;
    dat.Record(0x40, 1000, "first");
    dat.Record(0x01, 1040, "");
    dat.Record(0x4002, 0xFFFFFFF0u, std::string(300, 'x'));
    ASSERT_EQ(ReadAll(dat), 1);

    const std::vector<RecordingHandler::Record>& got = m_handler->m_records;
    ASSERT_EQ(got.size(), 2u);  // the empty record reaches no handler
    EXPECT_EQ(got[0].type, 0x40);
    EXPECT_EQ(got[0].timestamp, 1000u);
    EXPECT_EQ(got[0].payload, "first");
    EXPECT_EQ(got[0].posAfter, 72 + 10 + 5);
    EXPECT_EQ(got[1].type, 0x4002);
    EXPECT_EQ(got[1].timestamp, 0xFFFFFFF0u);
    EXPECT_EQ(got[1].payload, std::string(300, 'x'));
    EXPECT_EQ(got[1].posAfter, static_cast<int64_t>(dat.bytes().size()));

    EXPECT_EQ(m_output.err().rfind("progress 0.00%\r", 0), 0u) << m_output.err();
    EXPECT_EQ(m_output.err().find('\n'), std::string::npos);
    EXPECT_EQ(m_output.out(), "");
}

// The figure goes out before every record, however little it moved.
TEST_F(RawDataReaderTest, ProgressBeforeEveryRecord)
{
    DatWriter dat;
    for (DWORD t : {1000u, 1040u, 1080u})
        dat.Record(0x40, t, "a");
    dat.Record(0x40, 1120, std::string(10000, 'x'));
    ASSERT_EQ(ReadAll(dat), 1);
    EXPECT_EQ(m_handler->m_records.size(), 4u);
    // Of 10043 bytes: before 0, 11, 22 and 33 of them.
    EXPECT_EQ(m_output.err(), "progress 0.00%\rprogress 0.11%\rprogress 0.22%\rprogress 0.33%\r");
}

TEST_F(RawDataReaderTest, TruncatedLastRecordIsSkipped)
{
    struct Case
    {
        const char* present;
    } const kCases[] = {{"abc"}, {""}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.present);
        DatWriter dat;
        dat.Record(0x40, 1, "whole");
        dat.TruncatedRecord(0x40, 2, 100, c.present);
        ASSERT_EQ(ReadAll(dat), 1);
        // A record that runs past the end is never handed on half.
        ASSERT_EQ(m_handler->m_records.size(), 1u);
        EXPECT_EQ(m_handler->m_records.back().payload, "whole");
        EXPECT_NE(m_output.out().find("record at 87 claims 100 bytes, runs past the end of the file; skipped, reading "
                                      "ends.\n"),
                  std::string::npos)
            << m_output.out();
    }
}

TEST_F(RawDataReaderTest, CutRecordHeadEndsReading)
{
    DatWriter dat;
    dat.Record(0x40, 1, "whole");
    const std::string bytes = dat.bytes() + std::string("\x05\x00\x00", 3);
    const std::string path = NewTestDir("cut_head") + "/cut.dat";
    WriteFile(path, bytes);
    EXPECT_EQ(ReadPath(path), 1);
    EXPECT_EQ(m_handler->m_records.size(), 1u);
    EXPECT_NE(m_output.out().find("is cut short (3 of 10 bytes)"), std::string::npos) << m_output.out();
}

TEST_F(RawDataReaderTest, RecordLongerThanAnyRecordEndsReading)
{
    // The claimed length lies inside a (sparse) file, but no record is that
    // long: reported, nothing allocated, the records before it delivered.
    DatWriter dat;
    dat.Record(0x40, 1, "whole");
    dat.TruncatedRecord(0x40, 2, 100u << 20, "");
    const std::string path = NewTestDir("huge") + "/huge.dat";
    dat.Save(path);
    ASSERT_EQ(truncate(path.c_str(), 120 << 20), 0);
    EXPECT_EQ(ReadPath(path), 1);
    ASSERT_EQ(m_handler->m_records.size(), 1u);
    EXPECT_NE(m_output.out().find("claims 104857600 bytes, more than a record can hold; skipped, reading ends."),
              std::string::npos)
        << m_output.out();
}

// Ten records "r0".."r9" (record i at time 100 + i, 12 bytes each) with an
// index point for every even record, one damaged as a case says; the reader
// must report the stretch once, go on at the first record after it that
// reads whole (or the next point that holds) and deliver every other record.
TEST_F(RawDataReaderTest, DamagedRecordIsSkippedToTheNextRecord)
{
    struct Case
    {
        const char* name;
        int damaged;         // record whose length is changed; -1 none
        uint32_t length;     // its new length
        int badPoint;        // index point (by record) whose time is wrong; -1 none
        std::string message;
        std::string stretch;  // the warning, after the file's name
        std::vector<int> delivered;
    } const kCases[] = {
        {"first record past the end", 0, 0xFFFFFFFF, -1,
         "record at 72 claims 4294967295 bytes, runs past the end of the file; skipped to the next record that reads "
         "whole at 84.",
         "damaged data skipped from byte 72 to byte 84 (12 bytes), before the record of 101 ms (the record at 72 "
         "claims 4294967295 bytes, runs past the end of the file).",
         {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"a record running over the next point", 3, 30, -1,
         "record at 108 claims 30 bytes, runs over the record the index places at 120; skipped to the next indexed "
         "record at 120.",
         "damaged data skipped from byte 108 to byte 120 (12 bytes), between the records of 102 ms and 104 ms (the "
         "record at 108 claims 30 bytes, runs over the record the index places at 120).",
         {0, 1, 2, 4, 5, 6, 7, 8, 9}},
        {"a middle record past the end", 5, 1000, -1,
         "record at 132 claims 1000 bytes, runs past the end of the file; skipped to the next indexed record at 144.",
         "damaged data skipped from byte 132 to byte 144 (12 bytes), between the records of 104 ms and 106 ms (the "
         "record at 132 claims 1000 bytes, runs past the end of the file).",
         {0, 1, 2, 3, 4, 6, 7, 8, 9}},
        {"an odd record past the end, its next record unindexed", 4, 1000, -1,
         "record at 120 claims 1000 bytes, runs past the end of the file; skipped to the next record that reads whole "
         "at 132.",
         "damaged data skipped from byte 120 to byte 132 (12 bytes), between the records of 103 ms and 105 ms (the "
         "record at 120 claims 1000 bytes, runs past the end of the file).",
         {0, 1, 2, 3, 5, 6, 7, 8, 9}},
        {"the last record past the end, no point after it", 9, 3, -1,
         "record at 180 claims 3 bytes, runs past the end of the file; skipped, reading ends.",
         "damaged data skipped from byte 180 to the end of the file (12 bytes), after the record of 108 ms (the "
         "record at 180 claims 3 bytes, runs past the end of the file).",
         {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        // A shortened record is handed on short (its handler checks its own
        // lengths); the bytes after it are no record and are skipped.
        {"a shortened record", 3, 1, -1,
         "record at 119 claims 563 bytes, runs past the end of the file; skipped to the next indexed record at 120.",
         "damaged data skipped from byte 119 to byte 120 (1 bytes), between the records of 103 ms and 104 ms (the "
         "record at 119 claims 563 bytes, runs past the end of the file).",
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        // A point whose time the data file does not show is no record start:
        // neither a reason to refuse a record nor a place to go on.
        {"a point that does not hold", 3, 30, 4,
         "record at 108 claims 30 bytes, runs over the record the index places at 144; skipped to the next record "
         "that reads whole at 120.",
         "damaged data skipped from byte 108 to byte 120 (12 bytes), between the records of 102 ms and 104 ms (the "
         "record at 108 claims 30 bytes, runs over the record the index places at 144).",
         {0, 1, 2, 4, 5, 6, 7, 8, 9}},
        {"no damage, a point that does not hold", -1, 0, 4, "", "", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        DatWriter dat;
        std::vector<rvntool::CRecordPoint> points;
        for (int i = 0; i < 10; ++i) {
            const uint32_t at = dat.Record(0x40, 100 + i, "r" + std::to_string(i));
            if (i % 2 == 0)
                points.push_back({at, i == c.badPoint ? 7u : 100u + i});
        }
        std::string bytes = dat.bytes();
        if (c.damaged >= 0) {
            const size_t at = 72 + static_cast<size_t>(c.damaged) * 12;
            for (int b = 0; b < 4; ++b)
                bytes[at + b] = static_cast<char>(c.length >> (8 * b));
        }
        const std::string dir = NewTestDir("damaged");
        const std::string path = dir + "/damaged.dat";
        WriteFile(path, bytes);
        // The same points in an index file, read from it as the reading goes.
        IdxWriter idx;
        for (const rvntool::CRecordPoint& point : points)
            idx.Point(point.timestamp, static_cast<uint32_t>(point.offset));
        idx.Save(dir + "/damaged.idx");

        for (const bool fromIndex : {false, true}) {
            SCOPED_TRACE(fromIndex ? "points read from the index file" : "points handed in");
            m_reader.reset(new RawDataReader(path.c_str()));
            ASSERT_EQ(m_reader->init(), 0);
            RawIndexReader index((dir + "/damaged.idx").c_str(), RVN_SESSION_CAMERA);
            if (fromIndex) {
                ASSERT_EQ(index.init(), 0);
                m_reader->setRecordIndex(index);
            } else {
                // Unsorted and with a point in the header: the reader sorts
                // and drops.
                std::vector<rvntool::CRecordPoint> unsorted = points;
                unsorted.push_back({10, 0});
                std::reverse(unsorted.begin(), unsorted.end());
                m_reader->setRecordPoints(unsorted);
            }
            RecordingHandler handler;
            m_output.Start();
            // Two passes, as mode v makes: the damage is reported once.
            EXPECT_EQ(m_reader->readAll(&handler), 1);
            EXPECT_EQ(m_reader->readAll(&handler), 1);
            m_output.Stop();

            std::vector<int> got;
            for (const RecordingHandler::Record& r : handler.m_records)
                got.push_back(static_cast<int>(r.timestamp) - 100);
            std::vector<int> expected = c.delivered;
            expected.insert(expected.end(), c.delivered.begin(), c.delivered.end());
            EXPECT_EQ(got, expected);
            EXPECT_EQ(m_output.out(), c.message.empty() ? "" : path + ": " + c.stretch + "\n" + c.message + "\n");
            EXPECT_EQ(m_reader->damaged(), !c.message.empty());
        }
    }
}

// Without index points the reader finds its way on by the records' framing
// alone: the next place whose record and the two after it read whole, with
// lengths that fit and times close together and close to the records before.
TEST_F(RawDataReaderTest, DamageWithoutIndexFindsTheNextRecord)
{
    // Twelve records "payload-NN" at base + 40 i ms.
    const auto recording = [](uint32_t base, std::vector<uint32_t>& offsets) {
        DatWriter dat;
        for (int i = 0; i < 12; ++i) {
            char text[16];
            std::snprintf(text, sizeof(text), "payload-%02d", i);
            offsets.push_back(dat.Record(0x40, base + 40 * static_cast<uint32_t>(i), text));
        }
        return dat.bytes();
    };
    // Times late on the 32-bit time line, far from those of a run of zeros.
    constexpr uint32_t kLate = 3000000000u;
    std::vector<uint32_t> at;
    const std::string clean = recording(1000, at);
    const std::string late = recording(kLate, at);
    const auto le32 = [](uint32_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 24)};
    };
    struct Case
    {
        const char* name;
        std::string bytes;
        std::vector<int> delivered;
        std::string stretch;  // the start of the warning after the name
        uint32_t base = 1000;
    } const kCases[] = {
        {"a length past the end", clean.substr(0, at[4]) + le32(0x7FFFFFFF) + clean.substr(at[4] + 4),
         {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11},
         "damaged data skipped from byte 152 to byte 172 (20 bytes), between the records of 1120 ms and 1200 ms"},
        // Bytes that are no record between two records: the record after
        // them is found whole.
        {"garbage between records", clean.substr(0, at[6]) + std::string("\xFF\xFF\x7F\x00garbage!", 12) +
                                        clean.substr(at[6]),
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
         "damaged data skipped from byte 192 to byte 204 (12 bytes), between the records of 1200 ms and 1240 ms"},
        // A hole of zero bytes reads as records without payload (which no
        // handler sees) up to the bytes of record 8 it left, which are none;
        // the stretch named begins with the hole.
        {"a zero-filled hole", clean.substr(0, at[3]) + std::string(at[8] - at[3] + 5, '\0') + clean.substr(at[8] + 5),
         {0, 1, 2, 9, 10, 11},
         "damaged data skipped from byte 132 to byte 252 (120 bytes), between the records of 1080 ms and 1360 ms"},
        {"a zero-filled hole late in the time line",
         late.substr(0, at[3]) + std::string(at[8] - at[3] + 5, '\0') + late.substr(at[8] + 5),
         {0, 1, 2, 9, 10, 11},
         "damaged data skipped from byte 132 to byte 252 (120 bytes), between the records of 3000000080 ms and "
         "3000000360 ms",
         kLate},
        // The time of a place that would frame as a record is far from the
        // records before: no record.
        {"a record whose time is far off", clean.substr(0, at[2]) + le32(0x7FFFFFFF) + clean.substr(at[2] + 4, 16) +
                                               le32(2) + le32(0x40000000) + std::string("\x40\x00zz", 4) +
                                               clean.substr(at[3]),
         {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11},
         "damaged data skipped from byte 112 to byte 144 (32 bytes), between the records of 1040 ms and 1120 ms"},
        {"cut inside the last record", clean.substr(0, at[11] + 14), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         "damaged data skipped from byte 292 to the end of the file (14 bytes), after the record of 1400 ms"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string path = NewTestDir("resync") + "/resync.dat";
        WriteFile(path, c.bytes);
        ASSERT_EQ(ReadPath(path), 1);
        std::vector<int> got;
        for (const RecordingHandler::Record& r : m_handler->m_records) {
            const int i = static_cast<int>((r.timestamp - c.base) / 40);
            got.push_back(i);
            char text[16];
            std::snprintf(text, sizeof(text), "payload-%02d", i);
            EXPECT_EQ(r.payload, text);
        }
        EXPECT_EQ(got, c.delivered);
        EXPECT_EQ(m_output.out().rfind(path + ": " + c.stretch, 0), 0u) << m_output.out();
    }
}

// A record whose framing reads whole but whose time lies far outside those
// of the records around it is delivered with the time of the record after
// it; records a little out of order (streams recorded side by side) stay as
// they are.
TEST_F(RawDataReaderTest, TimeFarOutOfLineIsTakenFromTheRecordAfter)
{
    struct Case
    {
        const char* name;
        std::vector<uint32_t> times;
        std::vector<uint32_t> delivered;
    } const kCases[] = {
        {"a changed third byte", {1000, 1040, 1080, 1120 + 0x10000, 1160, 1200}, {1000, 1040, 1080, 1160, 1160, 1200}},
        {"a changed second byte, behind",
         {100000, 100040, 100080, 100120 - 0x2000, 100160},
         {100000, 100040, 100080, 100160, 100160}},
        {"the first record far ahead", {1000 + 0x1000000, 1040, 1080, 1120}, {1040, 1040, 1080, 1120}},
        {"a little behind the one before", {1000, 1040, 1025, 1080, 1120}, {1000, 1040, 1025, 1080, 1120}},
        {"a little ahead of the one after", {1000, 1040, 1090, 1080, 1120}, {1000, 1040, 1090, 1080, 1120}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        DatWriter dat;
        for (uint32_t t : c.times)
            dat.Record(0x40, t, "payload");
        ASSERT_EQ(ReadAll(dat), 1);
        std::vector<uint32_t> got;
        for (const RecordingHandler::Record& r : m_handler->m_records)
            got.push_back(r.timestamp);
        EXPECT_EQ(got, c.delivered);
        const bool mended = c.delivered != c.times;
        EXPECT_EQ(m_output.out().find("out of line with the records around it: read as") != std::string::npos, mended)
            << m_output.out();
    }
}

TEST_F(RawDataReaderTest, HandlerCanStopTheReading)
{
    DatWriter dat;
    dat.Record(0x40, 1, "one");
    dat.Record(0x40, 2, "two");
    dat.Record(0x40, 3, "three");
    RecordingHandler* handler = new RecordingHandler();
    handler->AnswerAt(2, kSessionStop);
    EXPECT_EQ(ReadAll(dat, handler), 1);
    EXPECT_EQ(m_handler->m_records.size(), 2u);
    EXPECT_EQ(m_output.out(), "");
}

TEST_F(RawDataReaderTest, HandlerUsingLessIsReported)
{
    DatWriter dat;
    dat.Record(0x40, 1, "0123456789");
    RecordingHandler* handler = new RecordingHandler();
    handler->AnswerAt(1, 4);
    ASSERT_EQ(ReadAll(dat, handler), 1);
    EXPECT_NE(m_output.out().find("session handler consumes only 4 but actually there's 10 bytes data.\n"),
              std::string::npos);
}

TEST_F(RawDataReaderTest, SpanOfTheFile)
{
    DatWriter dat;
    dat.Record(0x40, 1, "one");
    const uint32_t second = dat.Record(0x40, 2, "two");
    const uint32_t third = dat.Record(0x40, 3, "three");
    const std::string path = NewTestDir("span") + "/span.dat";
    dat.Save(path);
    RawDataReader reader(path.c_str());
    ASSERT_EQ(reader.init(), 0);
    RecordingHandler handler;
    CapturedOutput output;
    output.Start();
    EXPECT_EQ(reader.read(&handler, second, third - second), 1);
    EXPECT_EQ(reader.read(&handler, reader.getDataSize(), 100), 1);
    output.Stop();
    ASSERT_EQ(handler.m_records.size(), 1u);
    EXPECT_EQ(handler.m_records[0].payload, "two");
}

TEST_F(RawDataReaderTest, FileThatCannotBeRead)
{
    // A FIFO is opened without waiting for a writer.
    const std::string fifo = NewTestDir("data_not_read") + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case
    {
        std::string path;
        std::string message;
    } const kCases[] = {
        {"/nonexistent/session.dat",
         "]error file open /nonexistent/session.dat\n/nonexistent/session.dat: No such file or directory\n"},
        {"/tmp", "]error file open /tmp\n/tmp: not a regular file (a directory)\n"},
        {fifo, "]error file open " + fifo + "\n" + fifo + ": not a regular file (a FIFO)\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        RawDataReader reader(c.path.c_str());
        RecordingHandler handler;
        CapturedOutput output;
        output.Start();
        EXPECT_EQ(reader.init(), 1);
        EXPECT_EQ(reader.readAll(&handler), 0);
        output.Stop();
        EXPECT_EQ(reader.getDataSize(), -1);
        EXPECT_EQ(reader.getCurrPos(), -1);
        EXPECT_NE(output.out().find(c.message), std::string::npos) << output.out();
    }
}

// A file that shrinks after it was opened fails the read at the record it
// no longer holds whole: the run is no success.
TEST_F(RawDataReaderTest, FileCutWhileOpenFailsTheRead)
{
    DatWriter dat;
    dat.Record(0x40, 1000, "first");
    // Longer than the file's buffer, which the size taken at the open fills
    // with the file's end.
    dat.Record(0x40, 1040, std::string(rvntool::CFileBuffer::kSize + 40000, 'x'));
    const std::string path = NewTestDir("data_cut_while_open") + "/session.dat";
    dat.Save(path);
    RawDataReader reader(path.c_str());
    RecordingHandler handler(&reader);
    ASSERT_EQ(reader.init(), 0);
    // The second record's payload, at 97, keeps 100 of its bytes.
    ASSERT_EQ(truncate(path.c_str(), 72 + 15 + 10 + 100), 0);
    CapturedOutput output;
    output.Start();
    EXPECT_EQ(reader.readAll(&handler), 0);
    output.Stop();
    ASSERT_EQ(handler.m_records.size(), 1u);
    EXPECT_EQ(handler.m_records[0].payload, "first");
    EXPECT_NE(output.out().find("reading " + path + " failed at 97: the file ended early\n"), std::string::npos)
        << output.out();
}

TEST_F(RawDataReaderTest, SplitFiles)
{
    DatWriter dat;
    dat.Record(0x40, 1, "r1");
    dat.Record(0x40, 2, "");
    dat.Record(0x40, 3, "r3");
    dat.Record(0x40, 4, "r4");
    dat.Record(0x40, 5, "r5");
    // A record running past the end is not copied either: the split files
    // keep the framing of a data file.
    dat.TruncatedRecord(0x40, 6, 100, "r6");
    const std::string dir = NewTestDir("split");
    const std::string path = dir + "/session.dat";
    dat.Save(path);

    const std::string prefix = dir + "/part";
    {
        RawDataReader reader(path.c_str());
        ASSERT_EQ(reader.init(), 0);
        reader.setMode(RVN_READER_SPLIT, prefix.c_str());
        // The first split file is made from setMode on, and takes its name
        // only when it is whole.
        EXPECT_NE(access((prefix + ".dat").c_str(), F_OK), 0);
        RecordingHandler handler;
        handler.AnswerAt(1, kSessionSplitHere);  // nothing copied yet: no empty part
        handler.AnswerAt(2, kSessionSplitHere);  // the second delivered record is the third in the file
        CapturedOutput output;
        output.Start();
        EXPECT_EQ(reader.readAll(&handler), 1);
        output.Stop();
        // The first is closed, the last still being written.
        EXPECT_EQ(access((prefix + ".dat").c_str(), F_OK), 0);
        EXPECT_NE(access((prefix + ".dat_1_.dat").c_str(), F_OK), 0);
    }
    // As the end of a run that went well puts it in place.
    EXPECT_TRUE(rvntool::CommitOutputs().empty());

    // Records 1 and 2 (the empty one included) stay in the first file; record
    // 3, which asked for the cut, begins the second, after its own 72 zero
    // bytes.
    const std::string& all = dat.bytes();
    const size_t firstPart = 10 + 2 + 10;
    const std::string zeros(72, '\0');
    EXPECT_EQ(ReadFile(prefix + ".dat"), zeros + all.substr(72, firstPart));
    EXPECT_EQ(ReadFile(prefix + ".dat_1_.dat"), zeros + all.substr(72 + firstPart, 3 * 12));
    EXPECT_NE(access((prefix + ".dat_2_.dat").c_str(), F_OK), 0);
}

}  // namespace
}  // namespace rvn_test
