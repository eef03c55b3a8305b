// Home-directory paths under different HOME values, and the library file
// name handed to the loader.
#include "imaging/DvModulePath.h"

#include "base/OXConfig.h"
#include "base/tests/OXFallbackHomeGuard.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Sets HOME for one test and puts the old value back.
class HomeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* lpszHome = std::getenv("HOME");
        m_bHadHome = lpszHome != nullptr;
        if (lpszHome)
            m_strHome = lpszHome;
    }
    void TearDown() override
    {
        if (m_bHadHome)
            setenv("HOME", m_strHome.c_str(), 1);
        else
            unsetenv("HOME");
    }

    static void SetHome(const char* lpszHome)
    {
        if (lpszHome)
            setenv("HOME", lpszHome, 1);
        else
            unsetenv("HOME");
    }

    bool m_bHadHome = false;
    std::string m_strHome;
};

TEST_F(HomeTest, HomeAndModuleDirectories)
{
    // An unset or empty HOME is the root; one too long for the paths is
    // replaced by the private per-user folder.
    const COXFallbackHomeGuard fallbackGuard;
    char achFallback[kDvPathSize];
    ASSERT_TRUE(OXGetFallbackHome(achFallback, sizeof(achFallback), 1));
    const std::string fallback = std::string(achFallback) + "/";
    const std::string longest = "/" + std::string(size_t(kDvPathSize) - 21, 'h');
    const std::string tooLong = "/" + std::string(size_t(kDvPathSize) - 20, 'h');
    const std::string fourKiB = "/" + std::string(4096, 'h');
    struct Case {
        const char* name;
        const char* home;
        std::string expectedHome;
    } const kCases[] = {
        {"plain", "/home/u", "/home/u/"},
        {"with slash", "/home/u/", "/home/u/"},
        {"unset", nullptr, "/"},
        {"empty", "", "/"},
        {"longest that fits", longest.c_str(), longest + "/"},
        {"one too long", tooLong.c_str(), fallback},
        {"4 KiB", fourKiB.c_str(), fallback},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        SetHome(c.home);
        struct Path {
            int (*fn)(char*);
            const char* suffix;
        } const kPaths[] = {
            {XAsGetHomeDirectory, ""},
            {XAsGetOXModuleDownloadDirectory, ".torva/"},
            {XAsGetNSPlugInDirectory, ".netscape/plugins/"},
            {XAsGetTraceFilename, "oxascli.log"},
            {XAsGetDebugTraceFilename, "oxascli.tra"},
        };
        for (const Path& p : kPaths) {
            // A guard after the buffer shows that nothing writes past it.
            char achPath[kDvPathSize + 16];
            std::memset(achPath, 'x', sizeof(achPath));
            EXPECT_EQ(p.fn(achPath), 0);
            EXPECT_EQ(std::string(achPath), c.expectedHome + p.suffix);
            EXPECT_EQ(achPath[kDvPathSize], 'x');
        }

        char achTemp[kDvPathSize];
        std::memset(achTemp, 'x', sizeof(achTemp));
        GetTempPath(sizeof(achTemp), achTemp);
        EXPECT_EQ(std::string(achTemp), c.expectedHome + ".torva/");
        EXPECT_EQ(achTemp[sizeof(achTemp) - 1], 0);
    }

    SetHome("/home/u");
    char achSmall[8];
    std::memset(achSmall, 'x', sizeof(achSmall));
    GetTempPath(sizeof(achSmall), achSmall);
    EXPECT_STREQ(achSmall, "");
}

// When a home too long for the paths cannot be replaced by the private
// folder either (a file of its name is in its place) the home is the root,
// so that no path is taken relative to the current directory. The child
// that looks has a /tmp of its own.
TEST_F(HomeTest, NoSafeFolderGivesTheRoot)
{
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    // The child keeps its own ids inside its user namespace.
    const auto writeTo = [](const char* lpszFile, const std::string& text) {
        FILE* pFile = std::fopen(lpszFile, "w");
        const bool ok = pFile && std::fputs(text.c_str(), pFile) >= 0;
        return pFile && std::fclose(pFile) == 0 && ok;
    };
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !writeTo("/proc/self/setgroups", "deny") ||
            !writeTo("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1") ||
            !writeTo("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("none", "/tmp", "tmpfs", 0, nullptr) != 0)
            _exit(2);
        char achFallback[kDvPathSize];
        if (!OXGetFallbackHome(achFallback, sizeof(achFallback), 1) || rmdir(achFallback) != 0)
            _exit(3);
        FILE* pFile = std::fopen(achFallback, "w");
        if (!pFile)
            _exit(3);
        std::fclose(pFile);
        setenv("HOME", ("/" + std::string(size_t(kDvPathSize), 'h')).c_str(), 1);
        char achPath[kDvPathSize];
        XAsGetDebugTraceFilename(achPath);
        _exit(std::strcmp(achPath, "/oxascli.tra") == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2)
        GTEST_SKIP() << "no private /tmp for a child here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(DvGetDllFilePath, BareNameWithinTheBuffer)
{
    char achPath[kDvPathSize];
    std::memset(achPath, 'x', sizeof(achPath));
    EXPECT_EQ(DvGetDllFilePath("oxgzip.so", achPath, sizeof(achPath)), 0);
    EXPECT_STREQ(achPath, "oxgzip.so");
    EXPECT_EQ(achPath[sizeof(achPath) - 1], 0);

    char achSmall[6];
    EXPECT_EQ(DvGetDllFilePath("oxgzip.so", achSmall, sizeof(achSmall)), 0);
    EXPECT_STREQ(achSmall, "oxgzi");
    EXPECT_EQ(DvGetDllFilePath(nullptr, achSmall, sizeof(achSmall)), 0);
    EXPECT_STREQ(achSmall, "");
}

// No buffer, or a size of 0 or below, leaves everything as it was.
TEST(DvGetDllFilePath, NoBufferOrNoRoomDoesNothing)
{
    void* self = dlopen(nullptr, RTLD_NOW);
    ASSERT_NE(self, nullptr);
    for (const int nSize : {0, -1}) {
        SCOPED_TRACE(nSize);
        char achKept[] = "kept";
        EXPECT_EQ(DvGetDllFilePath("oxgzip.so", achKept, nSize), 0);
        EXPECT_STREQ(achKept, "kept");
        GetTempPath(nSize, achKept);
        EXPECT_STREQ(achKept, "kept");
        EXPECT_EQ(findlibpath(self, "libX11", achKept, nSize), 0);
        EXPECT_STREQ(achKept, "kept");
    }
    EXPECT_EQ(DvGetDllFilePath("oxgzip.so", nullptr, kDvPathSize), 0);
    GetTempPath(kDvPathSize, nullptr);
    EXPECT_EQ(findlibpath(self, "libX11", nullptr, kDvPathSize), 0);
    dlclose(self);
}

}  // namespace
