// Module paths, traces and small system helpers.
// GoogleTest ahead of the X headers, whose None macro it would meet.
#include <gtest/gtest.h>

#include "appshare/common/AsTrace.h"
#include "appshare/common/tests/ViewerTestSupport.h"

#include "base/tests/OXTestSupport.h"


#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace appshare {
namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(AsTrace, ValidatePath)
{
    struct Case {
        const char* in;
        const char* out;
    } const kCases[] = {{"", "/"}, {"/home/u", "/home/u/"}, {"/home/u/", "/home/u/"}, {"a", "a/"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.in);
        char buf[64];
        std::strcpy(buf, c.in);
        XAsValidatePath(buf);
        EXPECT_STREQ(c.out, buf);
    }
    XAsValidatePath(nullptr);
}

TEST(AsTrace, ByteOrder)
{
    EXPECT_EQ(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? XAS_LITTLE_ENDIAN : XAS_BIG_ENDIAN,
              XAsGetMachineByteOrder());
    unsigned char b[4] = {1, 2, 3, 4};
    XAsSwapByteOrder(b, 4, XAS_BIG_ENDIAN, XAS_BIG_ENDIAN);
    EXPECT_EQ(0, std::memcmp(b, "\1\2\3\4", 4));
    XAsSwapByteOrder(b, 4, XAS_BIG_ENDIAN, XAS_LITTLE_ENDIAN);
    EXPECT_EQ(0, std::memcmp(b, "\4\3\2\1", 4));
    unsigned char odd[3] = {1, 2, 3};
    XAsSwapByteOrder(odd, 3, 1, 0);
    EXPECT_EQ(0, std::memcmp(odd, "\3\2\1", 3));
    // No data to turn: nothing read.
    XAsSwapByteOrder(nullptr, 4, 1, 0);
}

// Blocks of any size from 0 up; a negative size gets none.
TEST(AsTrace, ModuleMemory)
{
    void* empty = XAllocMem(0);
    EXPECT_NE(nullptr, empty);
    XFreeMem(empty);
    EXPECT_EQ(nullptr, XAllocMem(-1));
}

// The date record is UTC whatever the machine's zone; checked against the
// date command line.
TEST(AsTrace, LocalTimeIsUtc)
{
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    setenv("TZ", "Asia/Kolkata", 1);
    tzset();
    std::string before, after;
    ASSERT_EQ(0, OXTestRun("date -u +%Y-%m-%d-%H", &before));
    SYSTEMTIME st;
    GetLocalTime(&st);
    ASSERT_EQ(0, OXTestRun("date -u +%Y-%m-%d-%H", &after));
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    char mine[32];
    std::snprintf(mine, sizeof(mine), "%04d-%02d-%02d-%02d\n", st.wYear, st.wMonth, st.wDay, st.wHour);
    EXPECT_TRUE(before == mine || after == mine) << mine << " against " << before;
    EXPECT_EQ(0, st.wMilliseconds);
    EXPECT_LT(st.wDayOfWeek, 7);
}

// "oxascli.tra" in the home directory: written only when it is there, never
// through a link, each call one line with the message as it stands.
TEST(AsTrace, DebugTraceOnlyIntoAnExistingFile)
{
    // The name is looked up at the first line, under this home.
    const std::string home = OXTestHome() + "/user";
    ASSERT_EQ(0, mkdir(home.c_str(), 0700));
    const char* old = std::getenv("HOME");
    const bool hadHome = old != nullptr;
    const std::string saved = hadHome ? old : "";
    setenv("HOME", home.c_str(), 1);
    const std::string name = home + "/oxascli.tra";
    XSessionDebugTrace("nothing %d", 1);
    struct stat st;
    EXPECT_NE(0, stat(name.c_str(), &st));

    // A link at the name: the file it points at stays untouched.
    const std::string target = home + "/elsewhere";
    OXTestWriteFile(target, "x", 1);
    ASSERT_EQ(0, symlink(target.c_str(), name.c_str()));
    XSessionDebugTrace("through a link");
    EXPECT_EQ("x", ReadAll(target));
    unlink(name.c_str());

    OXTestWriteFile(name, "", 0);
    XSessionDebugTrace("first %s", "100%d");
    XSessionDebugTrace("second");
    const std::string text = ReadAll(name);
    const std::regex line(R"(XASCLI:\d{4}/\d{1,2}/\d{1,2}/\d{1,2}:\d{1,2}:\d{1,2}:0===>first 100%d
XASCLI:\d{4}/\d{1,2}/\d{1,2}/\d{1,2}:\d{1,2}:\d{1,2}:0===>second
)");
    EXPECT_TRUE(std::regex_match(text, line)) << text;

    // A message longer than the line buffer is cut, not written past it.
    const std::string longText(5000, 'a');
    XSessionDebugTrace("%s", longText.c_str());
    EXPECT_LT(ReadAll(name).size(), text.size() + 1200);
    unlink(name.c_str());
    unlink(target.c_str());
    rmdir(home.c_str());
    if (hadHome)
        setenv("HOME", saved.c_str(), 1);
    else
        unsetenv("HOME");
}

TEST(AsTrace, ModuleTraceReachesRvn2asLog)
{
    const size_t from = test::ModuleTraceTexts().size();
    XTorvaSessionTrace("Arm.SetState - ASCE change state to %d", 3);
    const std::string longText(3000, 'b');
    XTorvaSessionTrace("%s", longText.c_str());
    const std::vector<std::string> texts = test::ModuleTraceTexts();
    ASSERT_EQ(from + 2, texts.size());
    EXPECT_EQ("Arm.SetState - ASCE change state to 3\n", texts[from]);
    // Cut to the 511 characters of the line builder.
    EXPECT_EQ(std::string(511, 'b'), texts[from + 1]);
    // The module's start was recorded when the library loaded.
    EXPECT_EQ("AsClientModule started", test::ModuleTraceTexts().front());
}

TEST(AsTrace, ModulePathName)
{
    char exe[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof(exe) - 1), 0);
    std::string dir(exe);
    dir = dir.substr(0, dir.rfind('/') + 1);
    char path[4096];
    ASSERT_EQ(0, TorvaModulePathName("oxgzip.so", path, sizeof(path)));
    EXPECT_EQ(dir + "oxgzip.so", path);
    char small[4];
    EXPECT_EQ(1, TorvaModulePathName("oxgzip.so", small, sizeof(small)));
    EXPECT_STREQ("", small);
}

}  // namespace
}  // namespace appshare
