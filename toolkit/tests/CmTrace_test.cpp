// Tests of the trace: the line formatter, level filtering and the settings
// switches, seen through the recording trace double.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "toolkit/CmConfig.h"
#include "toolkit/CmString.h"
#include "toolkit/CmTrace.h"
#include "toolkit/tests/CmTestHome.h"
#include "toolkit/tests/CmTraceTestPeer.h"

namespace {

// Prepares the process before the first test runs: a home directory, then the trace singleton,
// which takes its settings while no test's configuration file exists.
class CmTraceHome : public CmTestHome
{
public:
    void SetUp() override
    {
        // The home must come first, because the singleton places its log directory below it.
        CmTestHome::SetUp();
        // The singleton loads here, before any test writes a configuration file.
        CCmT120Trace::instance();
    }
};

::testing::Environment* const kHome = ::testing::AddGlobalTestEnvironment(new CmTraceHome);

using Fmt = CCmT120Trace::Text_Formator;

// Runs one append step on a fresh formatter and returns the text as a copy, since the formatter
// writes into the local buffer. A plain function pointer is enough because the cases capture
// nothing.
std::string Format(void (*append)(Fmt&))
{
    char buf[1024];
    Fmt fmt(buf, sizeof(buf));
    append(fmt);
    return static_cast<char*>(fmt);
}

TEST(CmTraceFormator, WritesEachOperandType)
{
    // The hex cases show one rule: hex holds for the next integer up to long, a widened char
    // included, and is then used up. A long long prints in decimal without using it up, so hex,
    // 16LL, 16 gives "16" and then "10". A pointer prints in hex of its own and leaves the
    // following number decimal.
    struct Case
    {
        const char* name;
        void (*append)(Fmt&);
        const char* expected;
    } const kCases[] = {
        {"nothing", [](Fmt&) {}, ""},
        {"char is a number", [](Fmt& f) { f << static_cast<char>(65); }, "65"},
        {"unsigned char", [](Fmt& f) { f << static_cast<unsigned char>(200); }, "200"},
        {"short -1", [](Fmt& f) { f << static_cast<short>(-1); }, "-1"},
        {"unsigned short", [](Fmt& f) { f << static_cast<unsigned short>(65535); }, "65535"},
        {"int min", [](Fmt& f) { f << INT_MIN; }, "-2147483648"},
        {"unsigned int max", [](Fmt& f) { f << 4294967295u; }, "4294967295"},
        {"long", [](Fmt& f) { f << -12L; }, "-12"},
        {"unsigned long", [](Fmt& f) { f << 12UL; }, "12"},
        {"hex is one-shot", [](Fmt& f) { f << CCmT120Trace::hex << 255 << 255; }, "ff255"},
        {"hex on unsigned int", [](Fmt& f) { f << CCmT120Trace::hex << 0xABCDu; }, "abcd"},
        {"hex on long", [](Fmt& f) { f << CCmT120Trace::hex << 255L << 255L; }, "ff255"},
        {"hex consumed by widened char", [](Fmt& f) { f << CCmT120Trace::hex << static_cast<char>(10) << 10; }, "a10"},
        {"decimal clears hex", [](Fmt& f) { f << CCmT120Trace::hex << CCmT120Trace::decimal << 255; }, "255"},
        {"unknown ordix keeps hex",
         [](Fmt& f) { f << CCmT120Trace::hex << static_cast<CCmT120Trace::Ordix>(7) << 255; }, "ff"},
        {"long long leaves hex", [](Fmt& f) { f << CCmT120Trace::hex << 16LL << 16; }, "1610"},
        {"long long -5", [](Fmt& f) { f << -5LL; }, "-5"},
        {"long long 0", [](Fmt& f) { f << 0LL; }, "0"},
        {"long long min", [](Fmt& f) { f << static_cast<long long>(INT64_MIN); }, "-9223372036854775808"},
        {"unsigned long max", [](Fmt& f) { f << 18446744073709551615UL; }, "18446744073709551615"},
        {"pointer", [](Fmt& f) { f << reinterpret_cast<const void*>(0x10f0); }, "0x10f0"},
        {"null pointer", [](Fmt& f) { f << static_cast<const void*>(nullptr); }, "0x0"},
        {"pointer leaves no hex behind", [](Fmt& f) { f << reinterpret_cast<const void*>(0x10) << 16; }, "0x1016"},
        {"double", [](Fmt& f) { f << 1.5; }, "1.500000"},
        {"float", [](Fmt& f) { f << 0.25f; }, "0.250000"},
        {"null text", [](Fmt& f) { f << static_cast<const char*>(nullptr) << "x"; }, "x"},
        {"CCmString", [](Fmt& f) { f << CCmString("abc") << "d"; }, "abcd"},
        {"a line", [](Fmt& f) { f << "CCmX::Y, aMask=" << 3 << " rv=" << 10001; }, "CCmX::Y, aMask=3 rv=10001"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Format(c.append), c.expected);
    }
}

TEST(CmTraceFormator, KeepsTheLast64BytesFree)
{
    char buf[1024];
    // Filled with a visible byte, so that an empty text or a zero found later must have been
    // written by the formatter.
    std::memset(buf, 'x', sizeof(buf));
    Fmt fmt(buf, sizeof(buf));
    EXPECT_STREQ(static_cast<char*>(fmt), "");

    const std::string a2000(2000, 'a');
    fmt << a2000.c_str();
    // Of 1024 bytes 64 are held back, which leaves 960. Text that is too long is cut at that
    // point, not refused as a whole.
    EXPECT_EQ(std::string(static_cast<char*>(fmt)), std::string(960, 'a'));
    // Once the text is full, further operands of whatever type are dropped without an error.
    fmt << "more" << 12345 << 1.0;
    EXPECT_EQ(std::strlen(static_cast<char*>(fmt)), 960u);
    // The reserved bytes hold zeros instead of the fill byte, so the text is terminated however it
    // was cut.
    for (size_t i = 960; i < sizeof(buf); ++i)
        ASSERT_EQ(buf[i], '\0') << i;

    // After a reset the formatter takes text again from the start of the buffer.
    fmt.reset();
    fmt << "again";
    EXPECT_STREQ(static_cast<char*>(fmt), "again");
}

TEST(CmTraceFormator, BufferOf64BytesOrLessTakesNothing)
{
    // 64 bytes less the 64 held back leave no room at all, yet the text must still read as an
    // empty, terminated string.
    char buf[64];
    Fmt fmt(buf, sizeof(buf));
    fmt << "abc" << 1;
    EXPECT_STREQ(static_cast<char*>(fmt), "");
}

TEST(CmTraceFormator, HugeDoubleIsCutToItsScratchBuffer)
{
    char buf[1024];
    Fmt fmt(buf, sizeof(buf));
    fmt << 1e300;
    const std::string text = static_cast<char*>(fmt);
    // Written out, 1e300 has 301 digits before the point and would fit the 960 bytes of the line.
    // The cut to 79 characters therefore comes from the number's own conversion, not from the line
    // buffer.
    EXPECT_EQ(text.size(), 79u);
    EXPECT_EQ(text.substr(0, 4), "1000");
}

TEST(CmTraceXtoa, WritesOnlyWhenItFits)
{
    // The length counts the terminator: "-5" needs 3 and "123" needs 4. Lengths below 3 are
    // refused even where the digit would fit. INT64_MIN takes 20 characters and so needs 21, while
    // INT64_MAX has 19 digits and needs 20.
    struct Case
    {
        const char* name;
        long long value;
        int len;
        CmResult rv;
        const char* expected;  // buffer content afterwards
    } const kCases[] = {
        {"fits exactly", -5, 3, CM_OK, "-5"},
        {"too short for the terminator", 123, 3, CM_ERROR_FAILURE, "zzzzzzzz"},
        {"below 3 bytes", 1, 2, CM_ERROR_FAILURE, "zzzzzzzz"},
        {"most negative in 20", INT64_MIN, 20, CM_ERROR_FAILURE, "zzzzzzzz"},
        {"most negative in 21", INT64_MIN, 21, CM_OK, "-9223372036854775808"},
                {"max", INT64_MAX, 20, CM_OK, "9223372036854775807"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        char buf[65];
        std::memset(buf, 'z', sizeof(buf));
        // Ends the fill after eight characters, so an untouched buffer reads as "zzzzzzzz" and a
        // failed call is shown to have written nothing.
        buf[8] = '\0';
        EXPECT_EQ(xtoa_trv<long long>(c.value, buf, c.len), c.rv);
        EXPECT_STREQ(buf, c.expected);
    }
    EXPECT_EQ(xtoa_trv<long long>(1, nullptr, 10), CM_ERROR_FAILURE);
}

// Gives each test an empty record of the lines that reach the trace double. The record takes lines
// from the whole process, whichever trace object wrote them.
class CmTraceOutput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test passes merely because
        // nothing could be recorded.
        ASSERT_TRUE(m_double.IsLoaded()) << TrvTraceDoubleClient::LibraryPath();
        m_double.Clear();
    }
    // A configuration file left behind would be read by the next test that loads or refreshes a
    // trace.
    void TearDown() override { CmTestHome::RemoveConfig(); }

    TrvTraceDoubleClient m_double;
};

TEST_F(CmTraceOutput, LevelsWithAnOutputReachTheirEntry)
{
    // A level selects a row by index. Rows without an output drop the line even when they are on,
    // and so do levels past the last row, 25, up to the largest DWORD.
    struct Case
    {
        const char* name;
        DWORD level;
        const char* entry;  // null: no call
    } const kCases[] = {
        {"error", CM_TRACE_LEVEL_ERROR, "ERROR"},
        {"server: on, no output", 1, nullptr},
        {"NA row", 5, nullptr},
        {"warning", CM_TRACE_LEVEL_WARNING, "WARN"},
        {"statistic: on, no output", 14, nullptr},
        {"info", CM_TRACE_LEVEL_INFO, "INFO"},
        {"state", CM_TRACE_LEVEL_STATE, nullptr},
        {"func", CM_TRACE_LEVEL_FUNC, nullptr},
        {"outside the table", 26, nullptr},
        {"far outside the table", 0xFFFFFFFFu, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_double.Clear();
        CM_T120TRACE(c.level, "CmTraceTest::Level " << c.name << " n=" << 7);
        const std::vector<TrvTraceRecord> got = m_double.Records();
        if (!c.entry) {
            EXPECT_TRUE(got.empty());
            continue;
        }
        // Must be fatal, since the checks below index the first record.
        ASSERT_EQ(got.size(), 1u);
        EXPECT_STREQ(got[0].entry, c.entry);
        EXPECT_STREQ(got[0].module, "UNIX");
        // The message travels as the argument of "%s", so a percent sign in it is not read as a
        // conversion.
        EXPECT_STREQ(got[0].format, "%s");
        EXPECT_EQ(std::string(got[0].text), std::string("CmTraceTest::Level ") + c.name + " n=7");
    }
}

TEST_F(CmTraceOutput, MacrosAndAssertionsWriteTheirLines)
{
    CM_WARNING_TRACE_THIS("CmTraceTest::Macro value=" << 3);
    // The assertion must stay on the line directly below this one, because its trace text carries
    // its own line number.
    const int kLine = __LINE__ + 1;
    CM_ASSERTE(1 + 1 == 3);
    // The scope tracer adds no record: the two counted below come from the warning and the
    // assertion. The records are read while it is still in scope, so only its construction is
    // covered.
    CCmT120FuncTracer tracer("CmTraceTest::Scope");

    const std::vector<TrvTraceRecord> got = m_double.Records();
    ASSERT_EQ(got.size(), 2u);
    char self[32];
    std::snprintf(self, sizeof(self), "%p", static_cast<void*>(this));
    EXPECT_EQ(std::string(got[0].text), std::string("CmTraceTest::Macro value=3 this=") + self);
    EXPECT_STREQ(got[1].entry, "ERROR");
    // An assertion's line names the file without its directory, then the line number and the
    // expression as written.
    EXPECT_EQ(std::string(got[1].text), "CmTrace_test.cpp:" + std::to_string(kLine) + " Assert failed: 1 + 1 == 3");
}

TEST_F(CmTraceOutput, RefreshRereadsTheSingletonsSettings)
{
    const std::string process = get_process_name();
    // The key carries the program's name, so the setting applies to this process alone.
    CmTestHome::WriteConfig("[Trace]\n" + process + ".Info = FALSE\n");
    refresh_trace_config();
    CM_INFO_TRACE("CmTraceTest::Refresh off");
    EXPECT_EQ(m_double.Count(), 0);

    // Besides proving the way back, this leaves Info switched on in the shared singleton, which
    // later tests that trace at that level depend on.
    CmTestHome::WriteConfig("[Trace]\n" + process + ".Info = TRUE\n");
    refresh_trace_config();
    CM_INFO_TRACE("CmTraceTest::Refresh on");
    EXPECT_EQ(m_double.Count(), 1);
}

TEST(CmTraceSingleton, CreatesItsTraceDirectoryPrivately)
{
    CCmT120Trace* trace = CCmT120Trace::instance();
    EXPECT_EQ(std::string(trace->get_trace_dir()), CmTestHome::Dir() + "/logs");
    struct stat st;
    ASSERT_EQ(stat(trace->get_trace_dir(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The mask removes the file type bits; what remains must grant access to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(CCmT120Trace2::instance(), CCmT120Trace2::instance());
    // The two singletons are separate objects; the cast gives both pointers one type for the
    // comparison.
    EXPECT_NE(static_cast<CCmT120Trace*>(CCmT120Trace2::instance()), trace);
}

TEST_F(CmTraceOutput, ThreadsMeetOneSingletonAndTraceWhileItRereads)
{
    // Sized before the threads start, so each thread writes its own element without a lock and no
    // element moves.
    std::vector<CCmT120Trace2*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < seen.size(); ++t) {
        threads.emplace_back([&seen, t] {
            seen[t] = CCmT120Trace2::instance();
            for (int i = 0; i < 50; ++i)
                CM_INFO_TRACE("CmTraceTest::Threads t=" << static_cast<int>(t) << " i=" << i);
        });
    }
    // A ninth thread rereads the settings while the other eight trace. No configuration file
    // exists at this point, so Info stays on throughout.
    threads.emplace_back([] {
        for (int i = 0; i < 5; ++i)
            refresh_trace_config();
    });
    for (std::thread& th : threads)
        th.join();
    // Checked apart from the loop, since eight equal null pointers would also pass it.
    ASSERT_NE(seen[0], nullptr);
    for (CCmT120Trace2* p : seen)
        EXPECT_EQ(p, seen[0]);
    // Eight threads with 50 lines each give 400: a line written during a reread may be neither
    // lost nor doubled.
    EXPECT_EQ(m_double.Count(), 8 * 50);
}

// A trace of the test's own, so that switching levels and closing leave the
// process's singleton as it was. Every row starts on.
class CmOwnTrace : public CmTraceOutput
{
protected:
    // The position is the level, so the order matters: Error is 0, Warning 10 and Info 20. "NA"
    // stands at 2 to 9 and at 15 to 19, 13 rows in all.
    static constexpr const char* kNames[CM_T120TRACE_MAP_ENTRIES] = {
        "Error", "Server", "NA", "NA",        "NA", "NA", "NA", "NA", "NA",    "NA",   "Warning", "Meeting", "Session",
        "User",  "Statistic", "NA", "NA",    "NA", "NA", "NA", "Info", "State", "PDU", "Func",    "Tick",    "Detail"};

    // Sets the configuration file first and then every row of the table, because load applies the
    // file on top of the rows. An empty config means no file, in which case the rows keep the
    // given state.
    std::unique_ptr<CCmT120Trace> Make(const std::string& config, uint8_t on = 1)
    {
        if (config.empty())
            CmTestHome::RemoveConfig();
        else
            CmTestHome::WriteConfig(config);
        for (DWORD i = 0; i < CM_T120TRACE_MAP_ENTRIES; ++i)
            m_table[i] = CCmT120TraceMapEntry{i, kNames[i], on};
        std::unique_ptr<CCmT120Trace> trace(new CCmT120Trace("Test", m_table, nullptr, 0));
        EXPECT_EQ(trace->load(nullptr), 1);
        return trace;
    }

    // Counts what a single line at the given level produces. It clears the record first, so
    // earlier lines do not count.
    int Calls(CCmT120Trace& trace, DWORD level)
    {
        m_double.Clear();
        trace.trace_string(level, "CmTraceTest::Own");
        return m_double.Count();
    }

    // Reads the fixture's table directly, which works because the trace switches these very rows
    // and not a copy of them.
    int NaRowsOn() const
    {
        int n = 0;
        for (const CCmT120TraceMapEntry& row : m_table)
            n += std::strcmp(row.m_lpszMaskDescription, "NA") == 0 && row.m_bEnable;
        return n;
    }

    // The trace uses this table for as long as it lives. Each test holds its trace in a local
    // variable, so the trace is gone before the fixture and its table are.
    CCmT120TraceMapEntry m_table[CM_T120TRACE_MAP_ENTRIES];
};

TEST_F(CmOwnTrace, OnlyTrueSwitchesOn)
{
    // Enable governs all rows, and a value other than true, in whatever letter case, switches them
    // off; a trailing semicolon is tolerated. A key with a program name counts only for that
    // program and only inside the [Trace] section.
    const std::string process = get_process_name();
    struct Case
    {
        const char* name;
        std::string config;
        int errorCalls;
        int warnCalls;
    } const kCases[] = {
        {"no file", "", 1, 1},
        {"Enable=1 is off", "[Trace]\nEnable=1\n", 0, 0},
        {"Enable=yes is off", "[Trace]\nEnable=yes\n", 0, 0},
        {"Enable=tRuE", "[Trace]\nEnable = tRuE\n", 1, 1},
        {"Enable=TRUE;", "[Trace]\nEnable=TRUE;\n", 1, 1},
        {"warnings off for this program", "[Trace]\n" + process + ".Warning=FALSE\n", 1, 0},
        {"warnings off for another program", "[Trace]\nrvntool.Warning=FALSE\n", 1, 1},
        {"warnings key in a later section", "[Other]\n" + process + ".Warning=FALSE\n", 1, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CCmT120Trace> trace = Make(c.config);
        EXPECT_EQ(Calls(*trace, CM_TRACE_LEVEL_ERROR), c.errorCalls);
        EXPECT_EQ(Calls(*trace, CM_TRACE_LEVEL_WARNING), c.warnCalls);
    }
}

TEST_F(CmOwnTrace, NullTextWritesNothing)
{
    std::unique_ptr<CCmT120Trace> trace = Make("");
    m_double.Clear();
    // A null text is dropped even on a level that is on; the call after it shows that the trace
    // still works.
    trace->trace_string(CM_TRACE_LEVEL_ERROR, nullptr);
    EXPECT_EQ(m_double.Count(), 0);
    EXPECT_EQ(Calls(*trace, CM_TRACE_LEVEL_ERROR), 1);
}

TEST_F(CmOwnTrace, NaKeySwitchesAllThirteenNaRows)
{
    const std::string process = get_process_name();
    // The rows start off here, so each one counted as on was switched by the single NA key.
    std::unique_ptr<CCmT120Trace> trace = Make("[Trace]\n" + process + ".NA=TRUE\n", 0);
    EXPECT_EQ(NaRowsOn(), 13);
    EXPECT_FALSE(m_table[CM_TRACE_LEVEL_WARNING].m_bEnable);

    // The same table is switched again by rereading the file: one key turns the 13 rows off, the
    // other turns on Info, which had been off since the start.
    CmTestHome::WriteConfig("[Trace]\n" + process + ".NA=false\n" + process + ".Info=TRUE\n");
    trace->read_config();
    EXPECT_EQ(NaRowsOn(), 0);
    EXPECT_TRUE(m_table[CM_TRACE_LEVEL_INFO].m_bEnable);
    EXPECT_EQ(Calls(*trace, CM_TRACE_LEVEL_INFO), 1);
}

TEST_F(CmOwnTrace, CloseDropsEveryLine)
{
    std::unique_ptr<CCmT120Trace> trace = Make("");
    EXPECT_EQ(Calls(*trace, CM_TRACE_LEVEL_ERROR), 1);
    trace->Close();
    EXPECT_EQ(Calls(*trace, CM_TRACE_LEVEL_ERROR), 0);
    EXPECT_EQ(Calls(*trace, CM_TRACE_LEVEL_INFO), 0);
    // Closing a closed trace must be harmless.
    trace->Close();
    // Opened again (the toolkit started after a clean-up), lines go out.
    CCmT120TraceTestPeer::Open(*trace);
    // A second open changes nothing: the line below is recorded once, not twice.
    CCmT120TraceTestPeer::Open(*trace);
    EXPECT_EQ(Calls(*trace, CM_TRACE_LEVEL_ERROR), 1);
    trace->Close();
}

// The type set last is kept between the calls and read by IsKaven_RL. 1 alone answers yes; 0 and 2
// both answer no.
TEST(CmServerType, OnlyOneIsKaven)
{
    EXPECT_EQ(SetServerType_RL(1), 1);
    EXPECT_TRUE(IsKaven_RL());
    SetServerType_RL(2);
    EXPECT_FALSE(IsKaven_RL());
    SetServerType_RL(0);
    EXPECT_FALSE(IsKaven_RL());
}

}  // namespace
