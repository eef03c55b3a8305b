// Home-directory paths under different HOME values, and the library file
// name handed to the loader.
#include "docshare/gdi/DvModulePath.h"

#include <gtest/gtest.h>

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
    const std::string tooLong = "/" + std::string(kDvPathSize, 'h');
    struct Case {
        const char* name;
        const char* home;
        const char* expectedHome;
        const char* expectedModule;
    } const kCases[] = {
        {"plain", "/home/u", "/home/u/", "/home/u/.torva/"},
        {"with slash", "/home/u/", "/home/u/", "/home/u/.torva/"},
        {"unset", nullptr, "/", "/.torva/"},
        {"empty", "", "/", "/.torva/"},
        {"too long for the buffers", tooLong.c_str(), "/", "/.torva/"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        SetHome(c.home);
        char achPath[kDvPathSize];
        EXPECT_EQ(XAsGetHomeDirectory(achPath), 0);
        EXPECT_STREQ(achPath, c.expectedHome);
        EXPECT_EQ(XAsGetOXModuleDownloadDirectory(achPath), 0);
        EXPECT_STREQ(achPath, c.expectedModule);

        char achTemp[kDvPathSize];
        std::memset(achTemp, 'x', sizeof(achTemp));
        GetTempPath(sizeof(achTemp), achTemp);
        EXPECT_STREQ(achTemp, c.expectedModule);
        EXPECT_EQ(achTemp[sizeof(achTemp) - 1], 0);
    }

    SetHome("/home/u");
    char achSmall[8];
    std::memset(achSmall, 'x', sizeof(achSmall));
    GetTempPath(sizeof(achSmall), achSmall);
    EXPECT_STREQ(achSmall, "");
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

}  // namespace
