// Tests of the configuration readers, the home directory and file name, the
// program name and the trace-file registry.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "toolkit/CmConfig.h"
#include "toolkit/CmUtilExports.h"
#include "toolkit/CmString.h"
#include "toolkit/CmTraceFile.h"
#include "toolkit/tests/CmTestHome.h"

// POSIX leaves the declaration of this variable to the program; it hands the spawned child the
// same environment as this process.
extern char** environ;

namespace {

// While set, nanosleep fails with EINVAL (for at most three calls, so that a
// loop over the failure still ends); every call is counted.
std::atomic<bool> g_bSleepFails{false};
// Grows only while g_bSleepFails is set; a call that goes through to the kernel leaves it alone.
std::atomic<int> g_nSleepCalls{0};

} // namespace

// The process's nanosleep, which the toolkit's sleep reaches.
extern "C" int nanosleep(const struct timespec* req, struct timespec* rem)
{
    // This definition serves every thread of the test program, hence the atomic flag and the
    // atomic counter.
    if (g_bSleepFails.load()) {
        // Calls one, two and three fail, and the third clears the flag, so a fourth would really
        // sleep. A flag still set afterwards therefore means fewer than three calls.
        if (++g_nSleepCalls >= 3)
            g_bSleepFails = false;
        errno = EINVAL;
        return -1;
    }
    // The raw system call is used because calling nanosleep here would come straight back into
    // this function. It returns -1 and sets errno as the library function does, so a caller still
    // sees EINTR and the remaining time.
    return static_cast<int>(syscall(SYS_nanosleep, req, rem));
}

namespace {

::testing::Environment* const kHome = ::testing::AddGlobalTestEnvironment(new CmTestHome);

class CmConfig : public ::testing::Test
{
protected:
    // Runs also when an ASSERT ended the test early, so no test of this fixture leaves its
    // configuration to the next one.
    void TearDown() override { CmTestHome::RemoveConfig(); }
};

TEST_F(CmConfig, MissingFileGivesTheDefaults)
{
    CmTestHome::RemoveConfig();
    // Asked with both defaults, since a reader that gave a constant would pass one of the two.
    EXPECT_EQ(get_bool_param("Trace", "Enable", 1), 1);
    EXPECT_EQ(get_bool_param("Trace", "Enable", 0), 0);
    EXPECT_EQ(get_int_param("Trace", "FlushPerLines"), 0);
    EXPECT_EQ(get_uint32_param("Trace", "FlushPerLines"), 0u);
    // The buffer is filled first to show that a failed read still clears it. This differs from
    // read_init_file, which leaves the buffer as it was when the key is not found.
    char value[16] = "untouched";
    EXPECT_EQ(get_string_param("Trace", "Enable", value, sizeof(value)), 0);
    EXPECT_STREQ(value, "");
}

// A sleep that fails other than by an interruption is given up after its
// assertion, not asked again.
TEST_F(CmConfig, SleepThatFailsIsNotRetried)
{
    g_nSleepCalls = 0;
    g_bSleepFails = true;
    ms_sleep(5);
    // The flag is read and cleared in one step, so whatever the outcome the sleeps of later tests
    // work again. It must still be set, as one call alone does not reach the limit of three.
    const bool stillFailing = g_bSleepFails.exchange(false);
    EXPECT_EQ(g_nSleepCalls.load(), 1);
    EXPECT_TRUE(stillFailing);
}

// A FIFO or a folder at the file's name is no configuration: the readers
// give the defaults at once instead of waiting for a writer that never comes.
TEST_F(CmConfig, WhatIsNoRegularFileGivesTheDefaults)
{
    struct Case
    {
        const char* name;
        bool fifo;
    } const kCases[] = {{"FIFO", true}, {"folder", false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // These values differ from the defaults asked for below (FALSE against 1, 3 against 7), so
        // settings remembered from this file would show. The file is then removed because mkfifo
        // and mkdir fail on a name already in use.
        CmTestHome::WriteConfig("[Trace]\nEnable=FALSE\nFlushPerLines=3\n");
        CmTestHome::RemoveConfig();
        const std::string path = CmTestHome::ConfigPath();
        ASSERT_EQ(c.fifo ? mkfifo(path.c_str(), 0600) : mkdir(path.c_str(), 0700), 0);
        EXPECT_EQ(get_bool_param("Trace", "Enable", 1), 1);
        EXPECT_EQ(get_int_from_profile("Trace", "FlushPerLines", 7, path.c_str()), 7);
        char value[16];
        // The result is the length of the default that was copied, 4 for "dflt", not a found flag.
        EXPECT_EQ(get_string_from_profile("Trace", "Enable", "dflt", value, sizeof(value), path.c_str()), 4u);
        EXPECT_STREQ(value, "dflt");
        // A folder needs rmdir, as unlink does not remove one. The name must be free again before
        // the next case creates its own entry there.
        c.fifo ? unlink(path.c_str()) : rmdir(path.c_str());
    }
}

TEST_F(CmConfig, ReadsOneKey)
{
    struct Case
    {
        const char* name;
        const char* file;
        const char* section;
        const char* key;
        // False expects the result 0 and an untouched buffer; the value column is then not looked
        // at.
        bool found;
        const char* value;
    } const kCases[] = {
        {"plain", "[Trace]\nKey=value\n", "Trace", "Key", true, "value"},
        {"blanks trimmed", "  [  Trace  ]  \r\n\t Key \t=  some value \r\n", "Trace", "Key", true, "some value"},
        {"names without case", "[tRACE]\nkEY=v\n", "Trace", "Key", true, "v"},
        {"first of two keys wins", "[Trace]\nKey=first\nKey=second\n", "Trace", "Key", true, "first"},
        {"second Trace section not searched", "[Trace]\nA=1\n[Other]\nB=2\n[Trace]\nKey=3\n", "Trace", "Key", false,
         ""},
        {"key of another section", "[Other]\nKey=x\n[Trace]\nA=1\n", "Trace", "Key", false, ""},
        {"key before every section", "Key=x\n[Trace]\n", "Trace", "Key", false, ""},
        {"brackets in a value end the section", "[Trace]\nA=[x]\nKey=1\n", "Trace", "Key", false, ""},
        {"bracketed value is no setting", "[Trace]\nKey=[x]\n", "Trace", "Key", false, ""},
        {"reversed brackets end the section", "[Trace]\nA=]x[\nKey=1\n", "Trace", "Key", false, ""},
        {"comment lines skipped", "[Trace]\n  # [Other]\n#Key=no\nKey=yes\n", "Trace", "Key", true, "yes"},
        {"line without = ignored", "[Trace]\nKey\nKey=1\n", "Trace", "Key", true, "1"},
        {"value up to the end, = included", "[Trace]\nKey=a=b\n", "Trace", "Key", true, "a=b"},
        {"double quotes keep inner blanks", "[Trace]\nKey = \"a   b\"\n", "Trace", "Key", true, "a   b"},
        {"single quotes, trimmed again", "[Trace]\nKey='  x y  '\n", "Trace", "Key", true, "x y"},
        {"unbalanced quote kept", "[Trace]\nKey=\"abc\n", "Trace", "Key", true, "\"abc"},
        {"lone quote kept", "[Trace]\nKey=\"\n", "Trace", "Key", true, "\""},
        {"empty value", "[Trace]\nKey=\n", "Trace", "Key", true, ""},
        {"no line end", "[Trace]\nKey=last", "Trace", "Key", true, "last"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Reads the text of the case as a stream without a file on disk. Casting away const is
        // acceptable because a stream opened with "r" does not write to its memory.
        FILE* f = fmemopen(const_cast<char*>(c.file), std::strlen(c.file), "r");
        ASSERT_NE(f, nullptr);
        char value[64] = "untouched";
        EXPECT_EQ(read_init_file(f, c.section, c.key, value, sizeof(value)), c.found ? 1 : 0);
        // The stream belongs to the caller: read_init_file has finished with it here but has not
        // closed it.
        std::fclose(f);
        // A key that is found with an empty value gives "", while a key that is not found leaves
        // "untouched"; the two must stay distinguishable.
        EXPECT_STREQ(value, c.found ? c.value : "untouched");
    }
}

TEST_F(CmConfig, TypedReaders)
{
    // One file for all the typed readers, with values inside and outside the range of each type.
    // The names are unique, so the order of the lines does not matter.
    CmTestHome::WriteConfig(
        "# trace settings\n"
        "[Trace]\n"
        "On = TrUe\n"
        "Semi = TRUE;\n"
        "Two = abc;;\n"
        "One = 1\n"
        "Yes = yes\n"
        "Int = -7\n"
        "Big = 99999999999\n"
        "Small = -99999999999\n"
        "Word = abc\n"
        "U32 = 4294967295\n"
        "U32Neg = -1\n"
        "U32Big = 5000000000\n"
        "U16 = 70000\n"
        "Long = abcdefgh\n");
    // Only the word true, in any case, gives 1. A trailing semicolon is dropped before the
    // comparison.
    EXPECT_EQ(get_bool_param("Trace", "On", 0), 1);
    EXPECT_EQ(get_bool_param("Trace", "Semi", 0), 1);
    // "1" and "yes" give 0 although the default is 1: the default stands in for an absent key, not
    // for a value that is not understood.
    EXPECT_EQ(get_bool_param("Trace", "One", 1), 0);
    EXPECT_EQ(get_bool_param("Trace", "Yes", 1), 0);
    EXPECT_EQ(get_bool_param("Trace", "Absent", 1), 1);
    EXPECT_EQ(get_int_param("Trace", "Int"), -7);
    // A value outside the range stops at the nearest limit: 99999999999 gives the largest int and
    // its negative the smallest.
    EXPECT_EQ(get_int_param("Trace", "Big"), 2147483647);
    // Written as a subtraction because 2147483648 is no int literal, so the plain negative number
    // would have a wider type.
    EXPECT_EQ(get_int_param("Trace", "Small"), -2147483647 - 1);
    EXPECT_EQ(get_int_param("Trace", "Word"), 0);
    EXPECT_EQ(get_uint32_param("Trace", "U32"), 4294967295u);
    // A negative number wraps round, -1 to 4294967295, whereas the too large 5000000000 on the
    // next line is held at the maximum. Both give the same result by different ways.
    EXPECT_EQ(get_uint32_param("Trace", "U32Neg"), 4294967295u);
    EXPECT_EQ(get_uint32_param("Trace", "U32Big"), 4294967295u);
    // The 16-bit reader does not stop at its limit: it keeps the low 16 bits, and 70000 - 65536 =
    // 4464.
    EXPECT_EQ(get_uint16_param("Trace", "U16"), 70000 - 65536);

    char value[8];
    // Just one semicolon is taken off the end, so "abc;;" becomes "abc;".
    EXPECT_EQ(get_string_param("Trace", "Two", value, sizeof(value)), 1);
    EXPECT_STREQ(value, "abc;");
    // Room for four holds three characters and the terminator. A value that had to be cut still
    // counts as found.
    EXPECT_EQ(get_string_param("Trace", "Long", value, 4), 1);
    EXPECT_STREQ(value, "abc");
    EXPECT_EQ(get_string_param("Trace", "Long", nullptr, 4), 0);
}

TEST_F(CmConfig, NamedFileReaders)
{
    const std::string path = CmTestHome::Dir() + "/profile.ini";
    std::ofstream(path) << "[App]\nN = 42\nS = hello\nW = word\n";
    // Four bytes, to make each string below longer than the three characters that fit.
    char value[4];
    // The result counts the characters copied without the terminator: 3 of the 5 in "hello".
    EXPECT_EQ(get_string_from_profile("App", "S", "dflt", value, sizeof(value), path.c_str()), 3u);
    EXPECT_STREQ(value, "hel");
    // The default is cut to the buffer in the same way as a value from the file.
    EXPECT_EQ(get_string_from_profile("App", "X", "defaultish", value, sizeof(value), path.c_str()), 3u);
    EXPECT_STREQ(value, "def");
    // A null default is taken as an empty one.
    EXPECT_EQ(get_string_from_profile("App", "S", nullptr, value, sizeof(value), "/nonexistent/x.ini"), 0u);
    EXPECT_STREQ(value, "");
    EXPECT_EQ(get_int_from_profile("App", "N", -1, path.c_str()), 42);
    EXPECT_EQ(get_int_from_profile("App", "X", -1, path.c_str()), -1);
    EXPECT_EQ(get_int_from_profile("App", "W", -1, path.c_str()), 0);  // no number: 0, not the default
    EXPECT_EQ(get_int_from_profile("App", "N", -1, "/nonexistent/x.ini"), -1);
    std::remove(path.c_str());
}

TEST(CmConfigText, TrimAndCommentLines)
{
    struct Case
    {
        const char* in;
        const char* trimmed;
        unsigned char comment;
    } const kCases[] = {
        {"", "", 0},     {" \t\r\n", "", 0}, {"  a b \r\n", "a b", 0},
        {"\t# x", "# x", 1}, {"x # y", "x # y", 0}, {"#", "#", 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.in);
        // Leading blanks do not hide a comment, but a "#" after other text does not start one: "x
        // # y" is an ordinary line.
        EXPECT_EQ(is_comment_line(c.in), c.comment);
        // trim_string takes a writable buffer and the case holds a string literal, so it is given
        // a copy. The copy must live until the comparison, as the result may point into it.
        std::string copy = c.in;
        EXPECT_STREQ(trim_string(&copy[0]), c.trimmed);
    }
    EXPECT_EQ(is_comment_line(nullptr), 0);
    EXPECT_EQ(trim_string(nullptr), nullptr);

    // The readers take null places and a zero-length buffer without writing.
    char buf[4] = {'x', 'x', 'x', 'x'};
    // With no length there is not even room for a terminator, so the first byte has to stay.
    EXPECT_EQ(get_string_param("Trace", "Enable", buf, 0), 0);
    EXPECT_EQ(buf[0], 'x');
    EXPECT_EQ(get_string_param("Trace", "Enable", nullptr, 4), 0);
    EXPECT_EQ(read_init_file(nullptr, "Trace", "Enable", buf, sizeof(buf)), 0);
    // There is nothing to compare: the test passes when the call comes back.
    get_config_file_name(nullptr);
}

TEST(CmConfigHome, FromTheNamedVariableElseTheUsersHome)
{
    EXPECT_EQ(std::string(get_torva_home_dir()), CmTestHome::Dir());
    char file[CM_CONFIG_FILE_NAME_LEN];
    get_config_file_name(file);
    EXPECT_EQ(std::string(file), CmTestHome::Dir() + "/conf/torva.cfg");

    // The name is kept for the whole process and is joined to the home directory at each query. It
    // is put back below because the other tests expect torva.cfg.
    set_torva_config_file_name(CCmString("other.cfg"));
    get_config_file_name(file);
    EXPECT_EQ(std::string(file), CmTestHome::Dir() + "/conf/other.cfg");
    set_torva_config_file_name(CCmString("torva.cfg"));

    // Copied into a string, since the pointer from getenv may become invalid once setenv changes
    // the variable.
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    // This passes the name of an environment variable, not a folder. As that variable is not set,
    // the home falls back to ".torva/" under HOME.
    init_config("CMCONFIG_TEST_UNSET_HOME");
    ASSERT_EQ(setenv("HOME", "/home/someone", 1), 0);
    EXPECT_STREQ(get_torva_home_dir(), "/home/someone/.torva/");
    get_config_file_name(file);
    // The fallback home ends in a slash and the named one does not; the path has a single slash
    // before "conf" in either case.
    EXPECT_STREQ(file, "/home/someone/.torva/conf/torva.cfg");
    // A variable that is set but empty counts as not set.
    ASSERT_EQ(setenv("CMCONFIG_TEST_UNSET_HOME", "", 1), 0);
    EXPECT_STREQ(get_torva_home_dir(), "/home/someone/.torva/");
    // HOME is already a slash here, and the result must not begin with two.
    ASSERT_EQ(setenv("HOME", "/", 1), 0);
    EXPECT_STREQ(get_torva_home_dir(), "/.torva/");

    // Too long for init_config, and null: the name stays.
    init_config(std::string(511, 'A').c_str());
    init_config(nullptr);
    EXPECT_STREQ(get_torva_home_dir(), "/.torva/");

    // set_torva_home_env cuts instead of refusing.
    set_torva_home_env(std::string(600, 'B').c_str());
    // Of the 600 characters 511 are kept. Setting the variable of exactly that length proves it,
    // because a name cut anywhere else would not find "/cut".
    ASSERT_EQ(setenv(std::string(511, 'B').c_str(), "/cut", 1), 0);
    EXPECT_STREQ(get_torva_home_dir(), "/cut");
    // A null name is ignored: the cut one stays.
    set_torva_home_env(nullptr);
    EXPECT_STREQ(get_torva_home_dir(), "/cut");
    unsetenv(std::string(511, 'B').c_str());

    // A home too long for the caller's buffer gives no path rather than a cut one.
    setenv("CMCONFIG_TEST_LONG_HOME", ("/" + std::string(600, 'h')).c_str(), 1);
    set_torva_home_env("CMCONFIG_TEST_LONG_HOME");
    // Filled without a terminator, so the empty string checked below must have been written by the
    // call.
    std::memset(file, 'x', sizeof(file));
    get_config_file_name(file);
    EXPECT_STREQ(file, "");

    // The variable's name, the test variables and HOME are all process-wide, so they are put back
    // here; the last check confirms that the tests which follow get their own home again.
    set_torva_home_env("TORVA_VDQ_HOME");
    unsetenv("CMCONFIG_TEST_UNSET_HOME");
    unsetenv("CMCONFIG_TEST_LONG_HOME");
    setenv("HOME", savedHome.c_str(), 1);
    EXPECT_EQ(std::string(get_torva_home_dir()), CmTestHome::Dir());
}

TEST(CmConfigProcess, NameIsTheLastPathPart)
{
    const std::string exec = get_exec_name();
    ASSERT_FALSE(exec.empty());
    // Without a slash rfind gives npos, and npos + 1 is 0, so the whole name is then expected.
    EXPECT_EQ(std::string(get_process_name()), exec.substr(exec.rfind('/') + 1));
    // This compares the pointers, not the text: repeated calls give the same buffer.
    EXPECT_EQ(get_exec_name(), get_exec_name());
}

// Run by the test below in a child started as /usr/local/bin/rvntool.
TEST(CmConfigProcess, DISABLED_PrintNames)
{
    // The two lines are the child's answer; the test below searches for them word for word, so
    // both places must change together.
    std::printf("exec=%s\nprocess=%s\n", get_exec_name(), get_process_name());
}

TEST(CmConfigProcess, NameOfAProgramStartedByPath)
{
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These actions run in the child before the program starts: its standard output becomes the
    // write end of the pipe, and it closes the read end, which it does not need.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // The program run is this test binary, through /proc/self/exe, but it is told this name. The
    // names reported must follow the first argument and not the file that was executed.
    char arg0[] = "/usr/local/bin/rvntool";
    char arg1[] = "--gtest_filter=CmConfigProcess.DISABLED_PrintNames";
    char arg2[] = "--gtest_also_run_disabled_tests";
    char* argv[] = {arg0, arg1, arg2, nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent kept its own write end open, the read loop would not see the end of the
    // data and would wait for ever.
    close(out[1]);
    std::string text;
    char buf[512];
    ssize_t n;
    // The output is read to its end before the wait below; a child blocked on a full pipe could
    // not finish and the wait would not return.
    while ((n = read(out[0], buf, sizeof(buf))) > 0)
        text.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
    EXPECT_NE(text.find("exec=/usr/local/bin/rvntool\n"), std::string::npos) << text;
    EXPECT_NE(text.find("process=rvntool\n"), std::string::npos) << text;
}

TEST(CmTraceFileRegistry, OneRecordPerName)
{
    CCmT120TraceFileMgr& mgr = CCmT120TraceFileMgr::instance();
    // The registry is shared by the whole process and other tests may have used it, so counts are
    // compared with this start value.
    const int32_t before = mgr.m_cCount;
    const std::string name = CmTestHome::Dir() + "/logs/registry_Trace.txt";

    void* a = T120_Open_Trace_Dev(name.c_str(), 4096, 0, 1);
    // The name is already registered, so this gives the first record back and the new settings are
    // ignored: the size stays 4096.
    void* b = T120_Open_Trace_Dev(name.c_str(), 8192, 1, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(mgr.m_cCount, before + 1);
    CCmT120TraceFile* record = static_cast<CCmT120TraceFile*>(a);
    EXPECT_EQ(record->m_lMaxSize, 4096u);
    EXPECT_EQ(record->m_nFlushFreq, 1);
    EXPECT_EQ(record->m_nMagicNumber, CM_T120TRACE_FILE_MAGIC);

    // A name that differs only in its ending gets a record of its own.
    void* other = T120_Open_Trace_Dev((name + ".2").c_str(), 0, 0, 1);
    EXPECT_NE(other, a);
    EXPECT_EQ(mgr.m_cCount, before + 2);

    // The new size reaches records that are already open. A flush frequency of 0 means no change,
    // so it stays 1.
    T120_Refresh_Settings(100000, 0);
    EXPECT_EQ(record->m_lMaxSize, 100000u);
    EXPECT_EQ(record->m_nFlushFreq, 1);
    T120_Refresh_Settings(200000, 5);
    EXPECT_EQ(record->m_nFlushFreq, 5);
    // A flush frequency is bounded: each record holds that many lines.
    T120_Refresh_Settings(200000, 1000000);
    EXPECT_EQ(record->m_nFlushFreq, 1000);
    T120_Refresh_Settings(200000, 5);
    T120_Write_Trace_Dev(a, "UNIX", "Info", "a line");
    // A null handle is accepted and does nothing.
    T120_Write_Trace_Dev(nullptr, "UNIX", "Info", "a line");

    // The address of something that is no record. Closing it or null must leave the registry as it
    // was, since both real records are closed right after.
    int unknown = 0;
    T120_Close_Trace_Dev(&unknown);
    T120_Close_Trace_Dev(nullptr);
    T120_Close_Trace_Dev(a);
    T120_Close_Trace_Dev(other);
    // Same name as before, but its record was closed, so a new one is made. The count rises to
    // three although two were closed: it counts the records ever created, not those open.
    void* again = T120_Open_Trace_Dev(name.c_str(), 0, 0, 1);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(mgr.m_cCount, before + 3);
    T120_Close_Trace_Dev(again);
}

// A record given a stream, as the trace never gives one in this system.
class CmTraceFileStream : public ::testing::Test
{
protected:
    // A regular expression for 25 + 21 + 25 characters and two line ends, 73 bytes in the file.
    // The tests subtract that 73 to find where the marker starts, so a change of the text changes
    // it too.
    static constexpr const char* kMarker =
        "\\*{25} Current Trace Point \\*{25}\n\n";
    // The stamp holds the time and the process and thread ids, which differ from run to run, so
    // lines are matched as patterns instead of compared.
    static constexpr const char* kStamp =
        "\\[\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d\\.\\d{3} pid=\\d+ tid=\\d+\\] ";

    // Gives a record writing to a file in the test home, or null after reporting a failure, which
    // the caller must check. The constructor does not take the flush frequency, so
    // refresh_settings sets it before any line is written.
    std::unique_ptr<CCmT120TraceFile> Attach(const char* aName, DWORD lMaxSize, unsigned char bShared, int nFreq)
    {
        // Contents and Put use this path too, so after a second Attach they refer to the newer
        // file.
        m_path = CmTestHome::Dir() + "/" + aName;
        std::unique_ptr<CCmT120TraceFile> record(new CCmT120TraceFile(m_path.c_str(), lMaxSize, bShared, 1));
        record->refresh_settings(lMaxSize, nFreq);
        if (!AttachTo(record.get()))
            return nullptr;
        return record;
    }

    // Opens m_path as a trace file is opened: no link followed, private.
    bool AttachTo(CCmT120TraceFile* aRecord) const
    {
        // The file is created when absent but not emptied, as there is no O_TRUNC; tests that
        // prepare contents beforehand depend on that.
        const int fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        aRecord->m_pFile = fd >= 0 ? ::fdopen(fd, "r+") : nullptr;
        if (!aRecord->m_pFile) {
            // When only fdopen failed the descriptor is still open and has no other owner, so it
            // is closed here.
            if (fd >= 0)
                ::close(fd);
            ADD_FAILURE() << "cannot open " << m_path;
            return false;
        }
        // The record keeps the descriptor next to the stream made from it; both name the same open
        // file.
        aRecord->m_nFileHandle = fd;
        return true;
    }

    void Put(const std::string& aText) const
    {
        std::ofstream(m_path, std::ios::binary | std::ios::trunc) << aText;
    }

    // Opens the file anew by its name, so it shows what has really reached the file and not what
    // the record still holds in memory.
    std::string Contents() const
    {
        std::ifstream in(m_path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    // The 32 bytes at the start of a trace file: the offset in decimal, filled with blanks to 31,
    // and a line end. Header(32) is "32", 29 blanks and the line end. The fixed width lets a new
    // offset replace the old one in place.
    static std::string Header(size_t offset)
    {
        std::string h = std::to_string(offset);
        h.resize(31, ' ');
        return h + "\n";
    }

    std::string m_path;
};

TEST_F(CmTraceFileStream, BufferedLinesGoAfterTheHeaderAtEachFlush)
{
    // With a frequency of 2 the first line waits in memory and the second sends both to the file.
    // A size limit of 0 means none.
    std::unique_ptr<CCmT120TraceFile> record = Attach("buffered_Trace.txt", 0, 0, 2);
    ASSERT_NE(record, nullptr);
    record->write("UNIX", "Info", "first");
    EXPECT_EQ(Contents(), "");
    EXPECT_EQ(record->m_current_line, 1);
    // Without a first argument the line gets no "Info:" in front, as the expected text below
    // shows.
    record->write(nullptr, "Info", "second");
    EXPECT_EQ(record->m_pos, 0u);
    EXPECT_EQ(record->m_current_line, 0);
    const std::string text = Contents();
    ASSERT_GT(text.size(), 32u);
    const std::string body = text.substr(32);
    EXPECT_TRUE(std::regex_match(body, std::regex(std::string(kStamp) + "Info:first\n" + kStamp + "second\n" + kMarker)))
        << body;
    // The offset in the header is where the next line goes, the start of the marker: the body
    // without its 73 bytes, plus the 32 of the header.
    const size_t offset = body.size() - 73 + 32;
    EXPECT_EQ(text.substr(0, 32), Header(offset));

    // The next flush overwrites the marker.
    record->write("UNIX", "Warn", "third");
    // One line is less than the frequency of 2, so it would stay in memory without this call.
    record->flush_buffer();
    const std::string after = Contents();
    // The lines before the old offset are unchanged; the new line begins exactly there, in place
    // of the marker.
    EXPECT_EQ(after.substr(32, offset - 32), body.substr(0, offset - 32));
    EXPECT_TRUE(std::regex_match(after.substr(offset), std::regex(std::string(kStamp) + "Warn:third\n" + kMarker)))
        << after;
    EXPECT_EQ(record->m_bMaxReached, 0);
}

TEST_F(CmTraceFileStream, SizeLimitMarksFullOrStartsAgainWhenShared)
{
    // The header alone takes 32 of the 40 bytes, so the first line passes the limit. It is still
    // written whole; the limit only decides what happens afterwards.
    std::unique_ptr<CCmT120TraceFile> full = Attach("full_Trace.txt", 40, 0, 1);
    ASSERT_NE(full, nullptr);
    full->write("UNIX", "Info", "over the limit");
    EXPECT_EQ(full->m_bMaxReached, 1);
    const std::string text = Contents();
    EXPECT_EQ(text.substr(0, 32), Header(text.size() - 73));
    // A full file takes no more lines, buffered or not.
    full->write("UNIX", "Info", "after the limit");
    // A frequency of 2 sends the next line down the buffered way, so that both ways are shown to
    // respect the full mark.
    full->refresh_settings(40, 2);
    full->write("UNIX", "Info", "buffered after the limit");
    full->flush_buffer();
    EXPECT_EQ(Contents(), text);

    std::unique_ptr<CCmT120TraceFile> shared = Attach("shared_Trace.txt", 40, 1, 1);
    ASSERT_NE(shared, nullptr);
    shared->write("UNIX", "Info", "one");
    // A shared record keeps no lines back, and on reaching the limit it sets the offset to 32
    // again instead of marking itself full.
    EXPECT_EQ(shared->m_pos, 0u);
    const std::string once = Contents();
    EXPECT_EQ(once.substr(0, 32), Header(32));
    EXPECT_TRUE(std::regex_match(once.substr(32), std::regex(std::string(kStamp) + "Info:one\n" + kMarker))) << once;
    shared->write("UNIX", "Info", "two");
    // "two" has taken the place of "one". Both lines have the same length, so nothing of the older
    // text remains behind the marker and the whole body can be matched.
    const std::string twice = Contents();
    EXPECT_EQ(twice.substr(0, 32), Header(32));
    EXPECT_TRUE(std::regex_match(twice.substr(32), std::regex(std::string(kStamp) + "Info:two\n" + kMarker))) << twice;
    EXPECT_EQ(shared->m_bMaxReached, 0);
    struct stat st;
    ASSERT_EQ(stat(m_path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A cut line still ends in a line end, and the lines after it are written.
TEST_F(CmTraceFileStream, OverLongLineIsCutAndEndsItsLine)
{
    const std::string longText(3000, 'x');
    // Shared and buffered records are both tried, as the cut has to hold for either.
    for (unsigned char bShared : {0, 1}) {
        SCOPED_TRACE(bShared ? "shared" : "buffered");
        std::unique_ptr<CCmT120TraceFile> record =
            Attach(bShared ? "long_shared_Trace.txt" : "long_Trace.txt", 0, bShared, 2);
        ASSERT_NE(record, nullptr);
        record->write("UNIX", "Info", longText.c_str());
        record->write("UNIX", "Info", "short");
        record->flush_buffer();
        const std::string text = Contents();
        ASSERT_GT(text.size(), 32u);
        std::istringstream in(text.substr(32));
        std::string cut, next;
        ASSERT_TRUE(std::getline(in, cut));
        ASSERT_TRUE(std::getline(in, next));
        // Only the first 60 characters go through the regular expression, which would be costly
        // over thousands. The next check covers the rest: after the 5 characters of "Info:" there
        // is nothing but x.
        EXPECT_TRUE(std::regex_match(cut.substr(0, 60), std::regex(std::string(kStamp) + "Info:x+"))) << cut.substr(0, 60);
        EXPECT_EQ(cut.find_first_not_of('x', cut.find("Info:") + 5), std::string::npos);
        EXPECT_LE(cut.size(), 2u * T120TRACE_MAX_TRACE_LEN);
        EXPECT_TRUE(std::regex_match(next, std::regex(std::string(kStamp) + "Info:short"))) << next.substr(0, 80);
    }
}

// The record writes only into a file it can take for its own trace file.
TEST_F(CmTraceFileStream, WritesOnlyIntoItsOwnTraceFile)
{
    struct Case
    {
        const char* what;
        std::string before;  // the file's contents before the write
        bool hardLink;
        // True expects the file byte for byte as it was; false expects the record to write,
        // starting over right after the header.
        bool untouched;
    };
    // Longer than the 32 bytes of a header, so it is refused for what it says and not for being
    // short.
    const std::string plain = "a user's own text, not a trace file header\nmore\n";
    const Case cases[] = {
        {"not a header", plain, false, true},
        {"header of letters", std::string(31, 'a') + "\n", false, true},
        {"second name", "", true, true},
        {"offset beyond the end", Header(3000) + "old\n", false, false},
        {"offset at the limit", Header(5000) + std::string(6000, 'o'), false, false},
    };
    for (unsigned char bShared : {0, 1}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (bShared ? " shared" : " buffered"));
            m_path = CmTestHome::Dir() + "/own_Trace.txt";
            // Both names go first: an old link would make the link call below fail, and it would
            // also give the file a second name in cases that want one.
            std::filesystem::remove(m_path);
            const std::string link = m_path + ".link";
            std::filesystem::remove(link);
            Put(c.before);
            if (c.hardLink) {
                ASSERT_EQ(::link(m_path.c_str(), link.c_str()), 0);
            }
            // The limit of 4000 gives the last two cases their meaning: 3000 is below it but past
            // the end of a short file, while 5000 is inside a file of 6032 bytes but past the
            // limit.
            std::unique_ptr<CCmT120TraceFile> record(new CCmT120TraceFile(m_path.c_str(), 4000, bShared, 1));
            ASSERT_TRUE(AttachTo(record.get()));
            record->write("UNIX", "Info", "line");
            record->flush_buffer();
            // The record is destroyed before the file is read, so anything written at its end
            // would be seen as well.
            record.reset();
            const std::string text = Contents();
            if (c.untouched) {
                EXPECT_EQ(text, c.before);
            } else {
                // Written from the first offset; the file did not grow past what it held.
                EXPECT_TRUE(std::regex_match(text.substr(32, text.find('\n', 32) - 32 + 1),
                                             std::regex(std::string(kStamp) + "Info:line\n")))
                    << text.substr(0, 120);
                // The long file may stay at its 6032 bytes. The short one may grow to 232, the
                // header and 200 bytes for the line and the marker; writing at offset 3000 would
                // go far beyond that.
                EXPECT_LE(text.size(), std::max<size_t>(c.before.size(), 32 + 200));
            }
            std::filesystem::remove(link);
        }
    }
}

// Writes through the registry while other threads change the settings and
// close records: no write runs on a freed record or buffer, and no line is
// lost or torn.
TEST_F(CmTraceFileStream, RegistryWritesAreSerialisedWithRefreshAndClose)
{
    m_path = CmTestHome::Dir() + "/threads_Trace.txt";
    void* handle = T120_Open_Trace_Dev(m_path.c_str(), 0, 0, 1);
    ASSERT_NE(handle, nullptr);
    // The stream is attached before any thread starts, because this sets the record's fields
    // directly and not through the registry.
    ASSERT_TRUE(AttachTo(static_cast<CCmT120TraceFile*>(handle)));
    constexpr int kThreads = 4;
    constexpr int kLines = 300;
    std::atomic<bool> stop(false);
    std::thread refresher([&] {
        for (int i = 0; !stop.load(); ++i) {
            // The frequency runs through 1, 2 and 3, so the buffer is resized while lines may be
            // waiting in it.
            T120_Refresh_Settings(0, 1 + i % 3);
            // Opening and closing another record in each turn changes the registry while the
            // writers use it.
            void* spare = T120_Open_Trace_Dev((m_path + ".spare").c_str(), 0, 0, 1);
            T120_Write_Trace_Dev(spare, "UNIX", "Info", "spare");
            T120_Close_Trace_Dev(spare);
        }
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([handle] {
            for (int i = 0; i < kLines; ++i)
                T120_Write_Trace_Dev(handle, "UNIX", "Info", "threaded line");
        });
    }
    for (std::thread& w : writers)
        w.join();
    // Set only after the writers have ended, so the refreshing covers their whole run.
    stop = true;
    refresher.join();
    T120_Refresh_Settings(0, 1);
    T120_Close_Trace_Dev(handle);
    // A closed handle writes nothing.
    T120_Write_Trace_Dev(handle, "UNIX", "Info", "after close");

    const std::string text = Contents();
    // A file shorter than the header would make substr throw; with the smaller offset the test
    // fails on the line count instead.
    std::istringstream in(text.substr(std::min<size_t>(32, text.size())));
    std::string line;
    int lines = 0;
    const std::regex one(std::string(kStamp) + "Info:threaded line");
    while (std::getline(in, line) && line.find("Current Trace Point") == std::string::npos) {
        EXPECT_TRUE(std::regex_match(line, one)) << line;
        ++lines;
    }
    // 4 threads of 300 lines make 1200. A lost line lowers the count, and a torn one fails the
    // match above.
    EXPECT_EQ(lines, kThreads * kLines);
}

// The filter file is read only where it is meant to be: an absolute path,
// no link, a regular file; a blank line adds no pattern; an over-long line
// turns the filter off.
TEST_F(CmTraceFileStream, FilterFileIsReadOnlyWhenSafe)
{
    CCmT120TraceFileMgr& mgr = CCmT120TraceFileMgr::instance();
    const std::string conf = CmTestHome::Dir() + "/conf";
    std::filesystem::create_directories(conf);
    const std::string filter = conf + "/torvaexp.filter";
    const std::string elsewhere = CmTestHome::Dir() + "/patterns.txt";
    // Holds the pattern the good case uses, so if the link were followed, "Debug" would be dropped
    // and the case would fail.
    std::ofstream(elsewhere, std::ios::trunc) << "^Debug$\n";

    struct Case
    {
        const char* what;
        int kind;  // 0 text, 1 link to a pattern file, 2 FIFO, 3 relative home
        std::string text;
        // The expected result of init_reg_filter: 1 when patterns are in force, 0 when the filter
        // is off.
        unsigned char loaded;
        bool debugDropped;
        bool otherDropped;
    };
    const Case cases[] = {
        {"blank lines", 0, "\n^Debug$\n\r\n\n", 1, true, false},
        {"over-long line", 0, "^Debug$\n" + std::string(1500, 'z') + "\n", 0, false, false},
        {"link", 1, "", 0, false, false},
        {"FIFO", 2, "", 0, false, false},
        {"relative home", 3, "^Debug$\n", 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes a link itself and not the file it points to, so the pattern file outlives its
        // case.
        std::filesystem::remove(filter);
        if (c.kind == 0 || c.kind == 3)
            std::ofstream(filter, std::ios::binary | std::ios::trunc) << c.text;
        else if (c.kind == 1)
            std::filesystem::create_symlink(elsewhere, filter);
        else
            ASSERT_EQ(::mkfifo(filter.c_str(), 0600), 0);
        const std::string savedCwd = std::filesystem::current_path().string();
        if (c.kind == 3) {
            // From here "." names the very folder that holds the filter file. The file could be
            // found, so a refusal is due to the relative path alone.
            std::filesystem::current_path(CmTestHome::Dir());
            ASSERT_EQ(setenv("TORVA_VDQ_HOME", ".", 1), 0);
        }
        // Were the FIFO opened for reading the open would wait for a writer:
        // one comes after two seconds, so the test ends either way.
        std::promise<void> done;
        std::thread writer;
        if (c.kind == 2) {
            writer = std::thread([&filter, ready = done.get_future()]() {
                if (ready.wait_for(std::chrono::seconds(2)) == std::future_status::ready)
                    return;
                // Without a reader this open fails at once instead of waiting; with one that is
                // stuck it succeeds and lets that reader go on.
                const int fd = ::open(filter.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
            });
        }
        const auto start = std::chrono::steady_clock::now();
        const unsigned char loaded = mgr.init_reg_filter();
        const auto spent = std::chrono::steady_clock::now() - start;
        // Wakes the helper thread immediately, so a good run does not spend the two seconds.
        done.set_value();
        if (writer.joinable())
            writer.join();
        if (c.kind == 3) {
            // The folder and the variable are restored before the checks, so nothing after this
            // point runs with the relative home.
            ASSERT_EQ(setenv("TORVA_VDQ_HOME", CmTestHome::Dir().c_str(), 1), 0);
            std::filesystem::current_path(savedCwd);
        }
        EXPECT_EQ(loaded, c.loaded);
        // One second is less than the two the helper waits, so an open that had to be released by
        // it is caught here.
        EXPECT_LT(spent, std::chrono::seconds(1));

        std::unique_ptr<CCmT120TraceFile> record = Attach("filter_cases_Trace.txt", 0, 0, 1);
        ASSERT_NE(record, nullptr);
        // All cases use the same file, so the lines of the one before are emptied out first.
        Put("");
        record->write("UNIX", "Debug", "d");
        record->write("UNIX", "Other", "o");
        const std::string text = Contents();
        EXPECT_EQ(text.find("Debug:d\n") == std::string::npos, c.debugDropped) << text;
        EXPECT_EQ(text.find("Other:o\n") == std::string::npos, c.otherDropped) << text;
    }
    std::filesystem::remove(filter);
    std::filesystem::remove(elsewhere);
    // With the file gone, loading again switches the filter off; the manager is shared, and later
    // tests would otherwise lose lines.
    EXPECT_EQ(mgr.init_reg_filter(), 0);
}

TEST_F(CmTraceFileStream, DescriptionFilterDropsMatchingLines)
{
    CCmT120TraceFileMgr& mgr = CCmT120TraceFileMgr::instance();
    std::filesystem::create_directories(CmTestHome::Dir() + "/conf");
    const std::string filter = CmTestHome::Dir() + "/conf/torvaexp.filter";
    // Two patterns, one per line. The first is tied to both ends, so it takes "Deb" and "Debug"
    // but not "Debugger", which is kept below.
    std::ofstream(filter, std::ios::trunc) << "^Deb(ug)?$\nNoise|Chatter\n";
    EXPECT_EQ(mgr.init_reg_filter(), 1);

    std::unique_ptr<CCmT120TraceFile> record = Attach("filtered_Trace.txt", 0, 0, 1);
    ASSERT_NE(record, nullptr);
    record->write("UNIX", "Debug", "dropped");
    record->write("UNIX", "Chatter", "dropped");
    // A dropped line leaves no trace at all: not even the header or the marker is written.
    EXPECT_EQ(Contents(), "");
    record->write("UNIX", "Debugger", "kept");
    EXPECT_NE(Contents().find("Debugger:kept\n"), std::string::npos);

    // A pattern that does not compile turns the whole filter off.
    std::ofstream(filter, std::ios::trunc) << "Debug\n(unclosed\n";
    // "Debug" alone is a good pattern, but it is given up together with the bad one. The record
    // already open follows at once, because the filter belongs to the manager and not to the
    // record.
    EXPECT_EQ(mgr.init_reg_filter(), 0);
    record->write("UNIX", "Debug", "now kept");
    EXPECT_NE(Contents().find("Debug:now kept\n"), std::string::npos);
    std::filesystem::remove(filter);
    EXPECT_EQ(mgr.init_reg_filter(), 0);
}

// Empty, but it has to be there: by default SIGALRM ends the process, and an ignored signal would
// not interrupt the sleep.
void OnAlarm(int) {}

TEST(CmConfigSleep, SleepsTheFullTimeThroughSignals)
{
    struct sigaction sa;
    std::memset(&sa, 0, sizeof(sa));
    sa.sa_handler = OnAlarm;  // no SA_RESTART: the sleep is interrupted
    struct sigaction old;
    ASSERT_EQ(sigaction(SIGALRM, &sa, &old), 0);
    struct itimerval tick;
    std::memset(&tick, 0, sizeof(tick));
    // The first signal comes after 5 ms and then one every 5 ms, so a sleep of 40 ms is
    // interrupted about eight times.
    tick.it_value.tv_usec = 5000;
    tick.it_interval.tv_usec = 5000;
    ASSERT_EQ(setitimer(ITIMER_REAL, &tick, nullptr), 0);

    const auto start = std::chrono::steady_clock::now();
    ms_sleep(40);
    const auto spent = std::chrono::steady_clock::now() - start;

    // A zero value stops the timer. This comes before the old handler returns, because a late
    // signal would then meet the default action and end the process.
    std::memset(&tick, 0, sizeof(tick));
    setitimer(ITIMER_REAL, &tick, nullptr);
    sigaction(SIGALRM, &old, nullptr);
    // A sleep given up at its first interruption would last about 5 ms. The upper bound is wide to
    // allow for a busy machine while still catching a sleep that grows with each signal.
    EXPECT_GE(spent, std::chrono::milliseconds(40));
    EXPECT_LT(spent, std::chrono::milliseconds(1000));
}

}  // namespace
