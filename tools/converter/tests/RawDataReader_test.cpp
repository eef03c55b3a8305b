// The data reader on generated data files: record delivery, progress,
// damaged records and the split files of the split-camera mode.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "tools/converter/RawDataReader.h"
#include "tools/converter/tests/ConverterTestUtil.h"
#include "tools/converter/tests/RecordingWriter.h"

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
        if (m_records.size() == m_answerAt)
            return m_answer;
        return length;
    }

    void AnswerAt(size_t recordNumber, DWORD answer)
    {
        m_answerAt = recordNumber;
        m_answer = answer;
    }

    std::vector<Record> m_records;

private:
    RawDataReader* m_reader;
    size_t m_answerAt = 0;
    DWORD m_answer = 0;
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

TEST_F(RawDataReaderTest, TruncatedLastRecord)
{
    struct Case
    {
        const char* present;
        size_t delivered;
        const char* message;
    } const kCases[] = {
        {"abc", 2, "fread 3!=100\n"},
        // Nothing after the head: nothing to hand on.
        {"", 1, "fread 0!=100\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.message);
        DatWriter dat;
        dat.Record(0x40, 1, "whole");
        dat.TruncatedRecord(0x40, 2, 100, c.present);
        ASSERT_EQ(ReadAll(dat), 1);
        ASSERT_EQ(m_handler->m_records.size(), c.delivered);
        EXPECT_EQ(m_handler->m_records.back().payload, c.delivered == 2 ? c.present : "whole");
        EXPECT_NE(m_output.out().find(c.message), std::string::npos) << m_output.out();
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
    EXPECT_NE(m_output.out().find("claims 104857600 bytes, more than a record can hold; reading ends."),
              std::string::npos)
        << m_output.out();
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

TEST_F(RawDataReaderTest, MissingFile)
{
    RawDataReader reader("/nonexistent/session.dat");
    RecordingHandler handler;
    CapturedOutput output;
    output.Start();
    EXPECT_EQ(reader.init(), 1);
    EXPECT_EQ(reader.readAll(&handler), 1);
    output.Stop();
    EXPECT_EQ(reader.getDataSize(), -1);
    EXPECT_EQ(reader.getCurrPos(), -1);
    EXPECT_NE(output.out().find("]error file open /nonexistent/session.dat\n"), std::string::npos) << output.out();
}

TEST_F(RawDataReaderTest, SplitFiles)
{
    DatWriter dat;
    dat.Record(0x40, 1, "r1");
    dat.Record(0x40, 2, "");
    dat.Record(0x40, 3, "r3");
    dat.Record(0x40, 4, "r4");
    dat.Record(0x40, 5, "r5");
    const std::string dir = NewTestDir("split");
    const std::string path = dir + "/session.dat";
    dat.Save(path);

    RawDataReader reader(path.c_str());
    ASSERT_EQ(reader.init(), 0);
    const std::string prefix = dir + "/part";
    reader.setMode(RVN_READER_SPLIT, prefix.c_str());
    // The first split file exists from setMode on.
    EXPECT_EQ(access((prefix + ".dat").c_str(), F_OK), 0);
    RecordingHandler handler;
    handler.AnswerAt(2, kSessionSplitHere);  // the second delivered record is the third in the file
    CapturedOutput output;
    output.Start();
    EXPECT_EQ(reader.readAll(&handler), 1);
    output.Stop();

    // Records 1 to 3 (the empty one included) stay in the first file; record
    // 4 begins the second, after its own 72 zero bytes.
    const std::string& all = dat.bytes();
    const size_t firstPart = 10 + 2 + 10 + 10 + 2;
    const std::string zeros(72, '\0');
    EXPECT_EQ(ReadFile(prefix + ".dat"), zeros + all.substr(72, firstPart));
    EXPECT_EQ(ReadFile(prefix + ".dat_1_.dat"), zeros + all.substr(72 + firstPart));
    EXPECT_NE(access((prefix + ".dat_2_.dat").c_str(), F_OK), 0);
}

}  // namespace
}  // namespace rvn_test
