// The configuration file: INI rules, value readers and the home directory.
#include "base/OXConfig.h"
#include "base/tests/OXTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

namespace {

// Restores the home variable a test changes.
class HomeGuard {
public:
    HomeGuard() = default;
    // Runs even when a failed ASSERT leaves the test early. The variable's name is put back before
    // its value, since a test may have switched to another variable.
    ~HomeGuard()
    {
        OXInitConfig("TORVA_MS_HOME");
        setenv("TORVA_MS_HOME", OXTestHome().c_str(), 1);
    }
};

// The first section is spelt "[ trace ]" and found as "Trace". "[Trace]" comes again after
// "[Other]", so a reader that went on past the first match would wrongly find Second.
constexpr char kConfig[] =
    "# comment before everything\n"
    "Orphan = before any section\n"
    "[ trace ]\n"
    "ENABLE = true\n"
    "Flag1 = 1\n"
    "Single = '  quoted  '\n"
    "Double = \"  spaced  \"\n"
    "Open = \"no close\n"
    "Lone = '\n"
    "Digits = 1234;\n"
    "Words = 56 # words\n"
    "Empty =\n"
    "Semi = ;\n"
    "Negative = -17\n"
    "Text = abc\n"
    "   # Hidden = in a comment line\n"
    "   \n"
    "a line without an equals sign\n"
    "[Other]\n"
    "X = y\n"
    "[Trace]\n"
    "Second = only in the second occurrence\n";

TEST(OXConfigTest, IniRulesOfTheConfigurationFile)
{
    OXTestWriteConfig(kConfig);
    struct Case {
        const char* name;
        const char* section;
        const char* key;
        int stringResult;
        const char* text;
        int boolResult;  // OXGetParamBool with the default 7
        int intResult;
    } const kCases[] = {
        {"section and key without case", "Trace", "Enable", 1, "true", 1, 0},
        {"only TRUE is true", "Trace", "Flag1", 1, "1", 0, 1},
        {"single quotes", "Trace", "Single", 1, "quoted", 0, 0},
        {"double quotes with blanks", "Trace", "Double", 1, "spaced", 0, 0},
        {"opening quote alone stays", "Trace", "Open", 1, "\"no close", 0, 0},
        {"a quote alone opens and does not close: stays", "Trace", "Lone", 1, "'", 0, 0},
        {"one trailing semicolon removed", "Trace", "Digits", 1, "1234", 0, 1234},
        {"no comments after a value", "Trace", "Words", 1, "56 # words", 0, 56},
        {"empty value is missing", "Trace", "Empty", 0, "", 7, 0},
        {"a lone semicolon is a value", "Trace", "Semi", 1, "", 0, 0},
        {"sign", "Trace", "Negative", 1, "-17", 0, -17},
        {"not a number", "Trace", "Text", 1, "abc", 0, 0},
        {"comment line", "Trace", "# Hidden", 0, "", 7, 0},
        {"second occurrence of a section", "Trace", "Second", 0, "", 7, 0},
        {"before any section", "Trace", "Orphan", 0, "", 7, 0},
        {"other section", "other", "x", 1, "y", 0, 0},
        {"missing section", "Nowhere", "X", 0, "", 7, 0},
    };
    // Each key goes through three readers. The default of 7 tells a missing key from one read as
    // false: "Digits = 1234;" loses its semicolon and gives "1234", 0 and 1234, while the empty
    // value gives "", 7 and 0.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        char buf[64];
        // The fill shows that OXGetParamString empties the buffer when nothing is found, where
        // ReadIni leaves it alone.
        std::memset(buf, 'Z', sizeof(buf));
        EXPECT_EQ(OXGetParamString(c.section, c.key, buf, sizeof(buf)), c.stringResult);
        EXPECT_STREQ(buf, c.text);
        EXPECT_EQ(OXGetParamBool(c.section, c.key, 7), c.boolResult);
        EXPECT_EQ(OXGetParamInt(c.section, c.key), c.intResult);
    }
    EXPECT_EQ(OXGetParamString("Trace", "Enable", nullptr, 10), 0);
}

// Both texts have the same length, so the second read sees the new value only if the contents are
// read again.
TEST(OXConfigTest, ChangesTakeEffectAtTheNextRead)
{
    OXTestWriteConfig("[Trace]\nLevel = 1\n");
    EXPECT_EQ(OXGetParamInt("Trace", "Level"), 1);
    OXTestWriteConfig("[Trace]\nLevel = 2\n");
    EXPECT_EQ(OXGetParamInt("Trace", "Level"), 2);
}

// A FIFO at the profile's name is no profile: the default comes back at
// once instead of a wait for a writer that never comes.
TEST(OXConfigTest, FifoAsTheProfileGivesTheDefaultAtOnce)
{
    const std::string fifo = OXTestHome() + "/profile.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    char buf[16] = {};
    uint32_t got = 0;
    std::atomic<bool> done{false};
    // The call runs in a thread of its own, so a reader that blocks becomes a failed test instead
    // of a hung program.
    std::thread reader([&] {
        got = GetPrivateProfileString("S", "K", "dflt", buf, sizeof(buf), fifo.c_str());
        done = true;
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!done && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Noted before the rescue below, because a reader that is let go sets done as well.
    const bool atOnce = done;
    if (!atOnce) {
        // A writer that comes and goes lets a reader held in its open end.
        const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            close(fd);
    }
    // Joined before any assertion can return, since destroying a joinable thread ends the program.
    // The join also makes got and buf ready to be read here.
    reader.join();
    unlink(fifo.c_str());
    ASSERT_TRUE(atOnce);
    EXPECT_EQ(got, 4u);
    EXPECT_STREQ(buf, "dflt");
}

TEST(OXConfigTest, ProfileReadersOnANamedFile)
{
    const std::string path = OXTestHome() + "/profile.ini";
    const std::string text = "[S]\nLong = abcdefghij\nNum = 42abc\nBad = x42\n";
    ASSERT_TRUE(OXTestWriteFile(path, text.data(), text.size()));

    // Five bytes hold four characters and the terminator, so "abcdefghij" comes back as "abcd"
    // with a length of 4. A default is cut in the same way.
    char buf[5];
    EXPECT_EQ(GetPrivateProfileString("S", "Long", "dflt", buf, sizeof(buf), path.c_str()), 4u);
    EXPECT_STREQ(buf, "abcd");
    EXPECT_EQ(GetPrivateProfileString("S", "None", "default", buf, sizeof(buf), path.c_str()), 4u);
    EXPECT_STREQ(buf, "defa");
    EXPECT_EQ(GetPrivateProfileString("S", "Long", "dflt", buf, sizeof(buf), "/nonexistent/x.ini"), 4u);
    EXPECT_STREQ(buf, "dflt");
    // A buffer of no size is not written, the key found or not; a canary of
    // one byte on the heap shows any write.
    std::unique_ptr<char[]> canary(new char[1]{'#'});
    EXPECT_EQ(GetPrivateProfileString("S", "Long", "dflt", canary.get(), 0, path.c_str()), 0u);
    EXPECT_EQ(GetPrivateProfileString("S", "None", "dflt", canary.get(), 0, path.c_str()), 0u);
    EXPECT_EQ(OXGetParamString("Trace", "Level", canary.get(), 0), 0);
    EXPECT_EQ(canary[0], '#');

    // Leading digits are enough: "42abc" gives 42. "x42" has none and gives the default, as a
    // missing key does.
    EXPECT_EQ(GetPrivateProfileInt("S", "Num", 9, path.c_str()), 42);
    EXPECT_EQ(GetPrivateProfileInt("S", "Bad", 9, path.c_str()), 9);
    EXPECT_EQ(GetPrivateProfileInt("S", "None", 9, path.c_str()), 9);
    // A directory is not a configuration file.
    EXPECT_EQ(GetPrivateProfileInt("S", "Num", 9, OXTestHome().c_str()), 9);

    // Missing arguments find nothing and write nothing.
    const auto readIniWithout = [&](bool bFile, const char* lpszSection, const char* lpszKey, bool bBuffer) {
        FILE* file = bFile ? fopen(path.c_str(), "r") : nullptr;
        EXPECT_EQ(file != nullptr, bFile);
        // The eight bytes hold "abcdefg" when the key is found; in the other cases "same" must
        // survive.
        char value[8] = "same";
        const int result = ReadIni(file, lpszSection, lpszKey, bBuffer ? value : nullptr, sizeof(value));
        EXPECT_STREQ(value, result ? "abcdefg" : "same");
        if (file)
            fclose(file);
        return result;
    };
    EXPECT_EQ(readIniWithout(false, "S", "Long", true), 0) << "no file";
    EXPECT_EQ(readIniWithout(true, nullptr, "Long", true), 0) << "no section";
    EXPECT_EQ(readIniWithout(true, "S", nullptr, true), 0) << "no key";
    EXPECT_EQ(readIniWithout(true, "S", "Long", false), 0) << "no buffer";
    // The call with nothing left out proves that the zeros above come from the missing argument
    // and not from the file.
    EXPECT_EQ(readIniWithout(true, "S", "Long", true), 1) << "all given";
    EXPECT_EQ(IsCommentLine(nullptr), 0);
    EXPECT_EQ(GetTorvaConfigFileName(nullptr), nullptr);
    // A null default counts as an empty string.
    EXPECT_EQ(GetPrivateProfileString("S", "None", nullptr, buf, sizeof(buf), path.c_str()), 0u);
    EXPECT_STREQ(buf, "");
}

TEST(OXConfigTest, LongPhysicalLinesAreReadInPieces)
{
    // 2047 characters fill one read; the rest of the line is a line of its own.
    std::string text = "[S]\n" + std::string(2047, 'x') + "Key = piece\n";
    FILE* file = fmemopen(text.data(), text.size(), "r");
    ASSERT_NE(file, nullptr);
    char buf[16] = "untouched";
    // Found only because the second piece starts exactly at "Key"; read as one line, the key would
    // begin with the run of x.
    EXPECT_EQ(ReadIni(file, "S", "Key", buf, sizeof(buf)), 1);
    EXPECT_STREQ(buf, "piece");
    fclose(file);

    file = fmemopen(text.data(), text.size(), "r");
    ASSERT_NE(file, nullptr);
    std::strcpy(buf, "untouched");
    // ReadIni does not touch the buffer when the key is missing, so callers must set their own
    // default first.
    EXPECT_EQ(ReadIni(file, "S", "Missing", buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "untouched");
    fclose(file);
}

TEST(OXConfigTest, CommentLinesAndTrimming)
{
    struct Case {
        const char* line;
        int comment;
    } const kCases[] = {
        {"# x", 1}, {" \t\r\n#x", 1}, {"", 0}, {"  \t\n", 0}, {"a # b", 0}, {"[#]", 0},
    };
    // Only a # that is the first character after the leading blanks makes a comment, so "a # b"
    // and "[#]" do not count.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        std::string line = c.line;
        EXPECT_EQ(IsCommentLine(line.data()), c.comment);
    }
    char text[] = " \t value \r\n";
    EXPECT_STREQ(TrimString(text), "value");
    EXPECT_EQ(TrimString(nullptr), nullptr);
}

TEST(OXConfigTest, ConfigurationPathFromTheHomeVariable)
{
    HomeGuard guard;
    char path[kOXConfigPathSize];
    setenv("TORVA_MS_HOME", "/srv/torva", 1);
    // The slash before conf is added only when the home lacks one, while GetTorvaHomeDir gives the
    // variable's value unchanged.
    EXPECT_STREQ(GetTorvaConfigFileName(path), "/srv/torva/conf/torva.cfg");
    setenv("TORVA_MS_HOME", "/srv/torva/", 1);
    EXPECT_STREQ(GetTorvaConfigFileName(path), "/srv/torva/conf/torva.cfg");
    EXPECT_STREQ(GetTorvaHomeDir(), "/srv/torva/");

    // A path that does not fit gives the defaults.
    setenv("TORVA_MS_HOME", std::string(600, 'h').c_str(), 1);
    EXPECT_STREQ(GetTorvaConfigFileName(path), "");
    EXPECT_EQ(OXGetParamInt("Trace", "Anything"), 0);

    // Unset: the private per-user folder under /tmp, when it is safe.
    unsetenv("TORVA_MS_HOME");
    EXPECT_EQ(GetTorvaHomeDir(), nullptr);
    char fallback[kOXConfigPathSize];
    // Whether the fallback folder exists depends on the machine, so both outcomes are accepted.
    // The file lies directly in that folder, without the conf level used under a home.
    if (OXGetFallbackHome(fallback, sizeof(fallback), 0))
        EXPECT_EQ(std::string(GetTorvaConfigFileName(path)), std::string(fallback) + "/torva.cfg");
    else
        EXPECT_STREQ(GetTorvaConfigFileName(path), "");
}

// An empty home variable is a home at the root: the paths are read there,
// and nothing is made there (the tests run as root).
TEST(OXConfigTest, AnEmptyHomeIsTheRootAndMakesNothingThere)
{
    HomeGuard guard;
    struct stat st;
    // A machine may already have /logs, so its state is noted first and only a newly made folder
    // counts as a failure.
    const bool bLogsWereThere = lstat("/logs", &st) == 0;
    setenv("TORVA_MS_HOME", "", 1);
    // A variable that is set but empty gives "", whereas an unset one gives a null pointer.
    ASSERT_NE(GetTorvaHomeDir(), nullptr);
    EXPECT_STREQ(GetTorvaHomeDir(), "");
    char path[kOXConfigPathSize];
    EXPECT_STREQ(GetTorvaConfigFileName(path), "/conf/torva.cfg");
    EXPECT_EQ(OXGetLogsDir(path, sizeof(path)), 1);
    EXPECT_STREQ(path, "/logs");
    if (!bLogsWereThere) {
        EXPECT_NE(lstat("/logs", &st), 0);
    }
}

TEST(OXConfigTest, VariableNameLimits)
{
    HomeGuard guard;
    const std::string name510(510, 'N');
    // A different letter is used so that this name, if cut to 510 characters, would match no
    // variable and could not pass for the one before it.
    const std::string name511(511, 'M');
    setenv(name510.c_str(), "/home510", 1);
    setenv(name511.c_str(), "/home511", 1);

    OXInitConfig(name510.c_str());
    EXPECT_STREQ(GetTorvaHomeDir(), "/home510");
    // A name of 511 characters is ignored rather than cut, as is a null one; the name set before
    // stays in use.
    OXInitConfig(name511.c_str());
    EXPECT_STREQ(GetTorvaHomeDir(), "/home510");
    OXInitConfig(nullptr);
    EXPECT_STREQ(GetTorvaHomeDir(), "/home510");

    // SetTorvaHomeEnv takes a long name cut to 511 characters.
    SetTorvaHomeEnv((name511 + "tail").c_str());
    EXPECT_STREQ(GetTorvaHomeDir(), "/home511");
    unsetenv(name510.c_str());
    unsetenv(name511.c_str());
}

TEST(OXConfigTest, PrivateFallbackFolder)
{
    const std::string base = OXTestHome() + "/tmpbase";
    ASSERT_EQ(mkdir(base.c_str(), 0777), 0);
    // The folder's name carries the effective user id, so each user has a folder of their own
    // below a shared base.
    const std::string own = base + "/torva-" + std::to_string(geteuid());
    char path[kOXConfigPathSize];

    // Not there and not to be created: refused.
    EXPECT_EQ(OXGetPrivateHome(base.c_str(), path, sizeof(path), 0), 0);
    EXPECT_STREQ(path, "");

    ASSERT_EQ(OXGetPrivateHome(base.c_str(), path, sizeof(path), 1), 1);
    EXPECT_EQ(path, own);
    struct stat st;
    ASSERT_EQ(lstat(own.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The mode must be exactly 0700 after creation, whatever else the base folder allows.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Opened up by someone: taken back to 0700.
    ASSERT_EQ(chmod(own.c_str(), 0777), 0);
    ASSERT_EQ(OXGetPrivateHome(base.c_str(), path, sizeof(path), 1), 1);
    ASSERT_EQ(lstat(own.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A planted link or a plain file in its place is refused.
    ASSERT_EQ(rmdir(own.c_str()), 0);
    const std::string elsewhere = base + "/elsewhere";
    // The link's target is a proper folder with mode 0700, so only the link itself can be the
    // reason for the refusal.
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
    ASSERT_EQ(symlink(elsewhere.c_str(), own.c_str()), 0);
    EXPECT_EQ(OXGetPrivateHome(base.c_str(), path, sizeof(path), 1), 0);
    EXPECT_STREQ(path, "");
    ASSERT_EQ(unlink(own.c_str()), 0);
    ASSERT_TRUE(OXTestWriteFile(own, "x", 1));
    EXPECT_EQ(OXGetPrivateHome(base.c_str(), path, sizeof(path), 1), 0);
}

TEST(OXConfigTest, LogsFolderUnderTheHome)
{
    HomeGuard guard;
    const std::string home = OXTestHome() + "/loghome";
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    char path[kOXConfigPathSize];
    struct Case {
        const char* name;
        std::string value;
        int result;
        std::string path;
    } const kCases[] = {
        {"named when missing", home, 1, home + "/logs"},
        {"one slash after the home", home + "/", 1, home + "/logs"},
        {"a home that does not exist", home + "/none", 1, home + "/none/logs"},
        {"a path too long", std::string(600, 'h'), 0, ""},
    };
    // The result says only that the path fits: a home that does not exist still gives 1, while 600
    // characters give 0 and an empty path.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        setenv("TORVA_MS_HOME", c.value.c_str(), 1);
        EXPECT_EQ(OXGetLogsDir(path, sizeof(path)), c.result);
        EXPECT_EQ(std::string(path), c.path);
    }
    // Looked for only: neither the folder nor a missing home is made.
    struct stat st;
    // Checked after all the cases, so a folder made by any one of them would show.
    EXPECT_NE(lstat((home + "/logs").c_str(), &st), 0);
    EXPECT_NE(lstat((home + "/none").c_str(), &st), 0);
}

// The program's test home is made under TMPDIR, so a test program that dies
// (a crash, a sanitizer's stop, a timeout's kill) leaves it in the run's
// temporary folder rather than in /tmp. The child is this program again,
// running the disabled case below, with a TMPDIR of this test's own.
TEST(OXTestHomeTest, IsMadeUnderTmpdirAndADeadProgramLeavesItThere)
{
    std::error_code ec;
    const std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
    ASSERT_FALSE(ec);
    EXPECT_EQ(std::filesystem::path(OXTestHome()).parent_path(), tmp);

    std::string run = (tmp / "testhome-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it is given the string's own storage.
    ASSERT_NE(mkdtemp(&run[0]), nullptr);
    std::string output;
    // The program is named by this process's id because /proc/self would mean whichever process
    // looks it up, not necessarily the test. The filter picks the one disabled case, which would
    // not run without the extra flag.
    const int status = OXTestRun("TMPDIR='" + run + "' ASAN_OPTIONS=detect_leaks=0 /proc/" +
                                     std::to_string(getpid()) +
                                     "/exe --gtest_also_run_disabled_tests"
                                     " --gtest_filter=OXTestHomeTest.DISABLED_DiesInItsHome 2>/dev/null",
                                 &output);
    EXPECT_NE(status, 0);
    // The position is asserted before it is used, as substr would throw on a missing mark. The 5
    // skips "home=" and the name ends at the line break.
    const std::string::size_type at = output.find("home=");
    ASSERT_NE(at, std::string::npos) << output;
    const std::string home = output.substr(at + 5, output.find('\n', at) - at - 5);
    EXPECT_EQ(std::filesystem::path(home).parent_path(), std::filesystem::path(run));
    // The folder must still be there after the child's end, which shows that no cleanup ran;
    // remove_all then clears what was left.
    EXPECT_TRUE(std::filesystem::is_directory(home + "/logs"));
    std::filesystem::remove_all(run, ec);
}

// The DISABLED_ prefix keeps this case out of ordinary runs, where it would end the whole program.
TEST(OXTestHomeTest, DISABLED_DiesInItsHome)
{
    printf("home=%s\n", OXTestHome().c_str());
    // _exit does not flush stdio, and output to a pipe is held in a buffer, so without this the
    // parent would never see the line.
    fflush(stdout);
    // Ends at once without exit handlers or static destructors, so no cleanup tied to them can
    // remove the home, much as in a crash.
    _exit(3);
}

}  // namespace
