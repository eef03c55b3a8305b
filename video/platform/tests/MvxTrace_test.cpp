// The engine trace: line formatting, number text, routing to the host's sink
// or the outside trace library, levels and assertion lines.
#include "video/platform/MvxTrace.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "video/platform/tests/MvxTraceRecorder.h"

namespace {

std::string Format(const std::function<void(CTextFormator&)>& append)
{
    char buf[MVX_MAX_TRACE_LEN];
    CTextFormator fmt(buf, sizeof(buf));
    append(fmt);
    return std::string(static_cast<char*>(fmt));
}

TEST(MvxTextFormatorTest, AppendsValuesAsTheTraceWritesThem)
{
    struct Case
    {
        const char* name;
        std::function<void(CTextFormator&)> append;
        const char* expected;
    } const kCases[] = {
        {"hex flag applies to one integer",
         [](CTextFormator& f) { f << "a" << 10 << CTextFormator::hex << 255 << 255; }, "a10ff255"},
        {"char is a number", [](CTextFormator& f) { f << 'A'; }, "65"},
        {"small integers widen", [](CTextFormator& f) { f << (unsigned char)200 << ' ' << (short)-3 << (unsigned short)7; },
         "20032-37"},
        {"null pointer", [](CTextFormator& f) { f << static_cast<void*>(nullptr); }, "0x0"},
        {"pointer in lower-case hex", [](CTextFormator& f) { f << reinterpret_cast<void*>(0xBEEF); }, "0xbeef"},
        {"pointer leaves no hex flag behind", [](CTextFormator& f) { f << reinterpret_cast<void*>(0x10) << 16; },
         "0x1016"},
        {"64-bit value keeps a pending hex flag",
         [](CTextFormator& f) { f << CTextFormator::hex << -5LL << 255; }, "-5ff"},
        {"decimal clears the flag", [](CTextFormator& f) { f << CTextFormator::hex << CTextFormator::decimal << 255; },
         "255"},
        {"unsigned and long in hex", [](CTextFormator& f) { f << CTextFormator::hex << 4294967295u << CTextFormator::hex << 255L; },
         "ffffffffff"},
        {"unsigned long in decimal", [](CTextFormator& f) { f << 18446744073709551615UL; }, "18446744073709551615"},
        {"floating values", [](CTextFormator& f) { f << 1.5f << " " << -0.25; }, "1.500000 -0.250000"},
        {"strings and null", [](CTextFormator& f) { f << std::string("ab") << static_cast<const char*>(nullptr) << "c"; },
         "abc"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Format(c.append), c.expected);
    }
}

TEST(MvxTextFormatorTest, KeepsTheLast64BytesFree)
{
    char buf[1024];
    memset(buf, 'x', sizeof(buf));
    CTextFormator fmt(buf, sizeof(buf));
    fmt << std::string(2000, 'a');
    EXPECT_EQ(strlen(buf), 960u);
    for (size_t i = 960; i < sizeof(buf); ++i)
        ASSERT_EQ(buf[i], '\0') << i;
    // Further text finds no room.
    fmt << "more" << 42;
    EXPECT_EQ(strlen(buf), 960u);

    char small[64];
    CTextFormator tiny(small, sizeof(small));
    tiny << "anything";
    EXPECT_STREQ(small, "");
}

TEST(MvxTextFormatorTest, MissingBufferTakesNothing)
{
    CTextFormator none(nullptr, 1024);
    none << "anything" << 42;
    none.reset();
    EXPECT_EQ(static_cast<char*>(none), nullptr);
}

TEST(MvxXtoaTrvTest, MatchesStandardDecimalText)
{
    char buf[65];
    struct Case
    {
        long long value;
    } const kCases[] = {{0}, {7}, {-5}, {LLONG_MAX}, {LLONG_MIN}, {-1000000}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.value);
        ASSERT_EQ(mvxtrace::xtoa_trv<long long>(c.value, buf, sizeof(buf)), MVX_S_OK);
        EXPECT_EQ(std::string(buf), std::to_string(c.value));
    }
    std::mt19937_64 rng(20240611);
    for (int i = 0; i < 1000; ++i) {
        long long value = static_cast<long long>(rng());
        ASSERT_EQ(mvxtrace::xtoa_trv<long long>(value, buf, sizeof(buf)), MVX_S_OK);
        ASSERT_EQ(std::string(buf), std::to_string(value));
    }
}

TEST(MvxXtoaTrvTest, RefusesBuffersThatAreMissingOrTooSmall)
{
    char buf[8];
    EXPECT_EQ(mvxtrace::xtoa_trv<long long>(1, buf, 2), MVX_E_INVALIDARG);
    EXPECT_EQ(mvxtrace::xtoa_trv<long long>(1, nullptr, 8), MVX_E_INVALIDARG);
    // Five bytes hold four digits and the terminator.
    EXPECT_EQ(mvxtrace::xtoa_trv<long long>(1234, buf, 5), MVX_S_OK);
    EXPECT_STREQ(buf, "1234");
    EXPECT_EQ(mvxtrace::xtoa_trv<long long>(12345, buf, 5), MVX_E_FAIL);
    EXPECT_EQ(mvxtrace::xtoa_trv<long long>(-1234, buf, 5), MVX_E_FAIL);
}

TEST(MvxTraceTest, SinkReceivesLinesWithPrefixLevelAndLength)
{
    RecordingTraceSink sink;
    MVX_INFO_TRACE("sink info " << 5);
    MVX_WARNING_TRACE("sink warning");
    MVX_ERROR_TRACE("sink error");

    struct Case
    {
        const char* text;
        uint32_t level;
    } const kCases[] = {
        {"MVX Info: sink info 5", MVX_TRACE_LEVEL_INFO},
        {"MVX Warning: sink warning", MVX_TRACE_LEVEL_WARNING},
        {"MVX Error: sink error", MVX_TRACE_LEVEL_ERROR},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        std::vector<RecordingTraceSink::Line> lines = sink.Matching(c.text);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].text, c.text);
        EXPECT_EQ(lines[0].level, c.level);
        EXPECT_EQ(lines[0].length, static_cast<int32_t>(strlen(c.text)));
    }
}

TEST(MvxTraceTest, StateLinesAreNotWrittenAtTheDefaultLevel)
{
    RecordingTraceSink sink;
    EXPECT_EQ(CMvxTrace::instance()->GetTraceLevel(), MVX_TRACE_LEVEL_INFO);
    int evaluated = 0;
    MVX_STATE_TRACE("state line " << ++evaluated);
    EXPECT_EQ(evaluated, 0) << "arguments of a statement above the level are not evaluated";
    EXPECT_FALSE(sink.Contains("state line"));

    // A sink still gets whatever level it is handed directly.
    char line[] = "MVX State: direct";
    CMvxTrace::instance()->trace_string(MVX_TRACE_LEVEL_STATE, line);
    std::vector<RecordingTraceSink::Line> lines = sink.Matching("direct");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, static_cast<uint32_t>(MVX_TRACE_LEVEL_STATE));
}

TEST(MvxTraceTest, WithoutSinkTheTraceLibraryReceivesTheLine)
{
    TrvTraceDoubleClient library;
    ASSERT_TRUE(library.IsLoaded()) << TrvTraceDoubleClient::LibraryPath();
    {
        RecordingTraceSink sink;
        library.Clear();
        MVX_INFO_TRACE("to the sink only");
        EXPECT_FALSE(library.Contains("to the sink only"));
        EXPECT_TRUE(sink.Contains("to the sink only"));
    }

    library.Clear();
    MVX_ERROR_TRACE("library error %s %n");
    MVX_WARNING_TRACE("library warning");
    MVX_INFO_TRACE("library info " << 3);
    CMvxTrace::instance()->trace_string(MVX_TRACE_LEVEL_STATE, "MVX State: dropped");

    struct Case
    {
        const char* entry;
        const char* text;
    } const kCases[] = {
        {"ERROR", "MVX Error: library error %s %n"},
        {"WARN", "MVX Warning: library warning"},
        {"INFO", "MVX Info: library info 3"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.entry);
        std::vector<TrvTraceRecord> records = library.Records(c.entry, "Engine");
        ASSERT_EQ(records.size(), 1u);
        EXPECT_STREQ(records[0].format, "%s");
        EXPECT_STREQ(records[0].text, c.text);
    }
    EXPECT_FALSE(library.Contains("dropped"));

    library.Clear();
    CMvxTrace::instance()->trace_string(MVX_TRACE_LEVEL_ERROR, nullptr);
    EXPECT_TRUE(library.Records("ERROR", "Engine").empty());
}

TEST(MvxTraceTest, AssertionLineNamesSourceLineAndExpression)
{
    RecordingTraceSink sink;
    int value = 1;
    MVX_ASSERTE(value == 2);
    const int assertLine = __LINE__ - 1;

    std::string path = __FILE__;
    path.erase(path.rfind('.'));
    std::string expected = "MVX Error: " + path + ":" + std::to_string(assertLine) + " Assert failed: value == 2";
    std::vector<RecordingTraceSink::Line> lines = sink.Matching("Assert failed: value == 2");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, expected);
    EXPECT_EQ(lines[0].level, static_cast<uint32_t>(MVX_TRACE_LEVEL_ERROR));

    auto returning = [](int* p) -> int {
        MVX_ASSERTE_RETURN(p, -7);
        return 0;
    };
    EXPECT_EQ(returning(nullptr), -7);
    EXPECT_TRUE(sink.Contains(" Assert failed: (p)"));
}

TEST(MvxTraceTest, ProcessNameIsTheProgramsFileName)
{
    EXPECT_STREQ(CMvxTrace::instance()->get_process_name(), program_invocation_short_name);
    EXPECT_STREQ(CMvxTrace::instance()->get_exec_name(), program_invocation_name);
    EXPECT_TRUE(CMvxTrace::instance()->load());
}

// A null directory is stored as the empty text, not copied from null, and
// the trace goes on writing.
TEST(MvxTraceTest, NullDirectoryIsTheEmptyText)
{
    RecordingTraceSink sink;
    CMvxTrace::instance()->SetDir(nullptr);
    CMvxTrace::instance()->SetDir("");
    MVX_ERROR_TRACE("MvxTraceTest after a null directory");
    EXPECT_TRUE(sink.Contains("MvxTraceTest after a null directory"));
}

}  // namespace
