// The per-host priority list: the default read from the file "pri" of the
// settings' home directory (clamped, never through a link, never blocked by
// a pipe), one entry per host moved in place and clamped, and the refusals
// of unknown and null host names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "session/transport/CmNetPriority.h"

namespace {

class CmNetPriorityTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Trace.IsLoaded());
        const char* pOld = std::getenv("TORVA_VDQ_HOME");
        m_strOldHome = pOld ? pOld : "";
        std::string tmpl = (std::filesystem::temp_directory_path() / "cmnetpri.XXXXXX").string();
        ASSERT_NE(mkdtemp(&tmpl[0]), nullptr);
        m_Home = tmpl;
        ASSERT_EQ(setenv("TORVA_VDQ_HOME", (m_Home.string() + "/").c_str(), 1), 0);
    }

    void TearDown() override
    {
        if (m_strOldHome.empty())
            unsetenv("TORVA_VDQ_HOME");
        else
            setenv("TORVA_VDQ_HOME", m_strOldHome.c_str(), 1);
        std::error_code ec;
        std::filesystem::remove_all(m_Home, ec);
    }

    std::filesystem::path File() const { return m_Home / CM_NET_PRIORITY_FILE; }

    void WriteFile(const std::string& aText)
    {
        std::filesystem::remove(File());
        std::ofstream(File()) << aText;
    }

    // A host name no other case has used: the list lives for the process.
    static std::string NewHost(const char* aCase)
    {
        static int s_nHosts = 0;
        return std::string(aCase) + "-" + std::to_string(++s_nHosts) + ".example";
    }

    TrvTraceDoubleClient m_Trace;
    std::filesystem::path m_Home;
    std::string m_strOldHome;
};

TEST_F(CmNetPriorityTest, NewHostsStartFromTheFilesFirstNumberClamped)
{
    // More blanks than one read of the file takes, and a number that
    // straddles the end of the first read.
    const std::string strFarNumber = std::string(5000, ' ') + "-33";
    const std::string strStraddling = std::string(4094, '\n') + "-123";
    struct Case
    {
        const char* name;
        const char* text;  // null: no file
        int priority;
    } const kCases[] = {
        {"no file", nullptr, 0},
        {"below the range", "-1000\n", -400},
        {"within the range", "250", 250},
        {"not a number", "garbage 12", 0},
        {"blanks first, text after", " \t\n 17 hosts", 17},
        {"plus sign", "+5", 5},
        {"above every integer", "99999999999999999999999", 400},
        {"below every integer", "-99999999999999999999999", -400},
        {"empty", "", 0},
        {"sign alone", "- 3", 0},
        {"far behind blanks", strFarNumber.c_str(), -33},
        {"across the first read", strStraddling.c_str(), -123},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        if (c.text)
            WriteFile(c.text);
        else
            std::filesystem::remove(File());
        const std::string strHost = NewHost("file");
        EXPECT_EQ(get_net_priority(strHost.c_str()), c.priority);
        // Remembered: the file is read for new hosts only.
        WriteFile("-7");
        EXPECT_EQ(get_net_priority(strHost.c_str()), c.priority);
    }
}

TEST_F(CmNetPriorityTest, TheFileIsReadOnlyAsARegularFileReachedWithoutALink)
{
    const std::filesystem::path target = m_Home / "elsewhere";
    std::ofstream(target) << "250";
    ASSERT_EQ(symlink(target.c_str(), File().c_str()), 0);
    m_Trace.Clear();
    EXPECT_EQ(get_from_config(), 0);
    EXPECT_TRUE(m_Trace.Contains("open file failed, errno: "));

    // A pipe in its place would block a plain open for ever.
    std::filesystem::remove(File());
    ASSERT_EQ(mkfifo(File().c_str(), 0600), 0);
    EXPECT_EQ(get_from_config(), 0);

    std::filesystem::remove(File());
    std::filesystem::create_directory(File());
    EXPECT_EQ(get_from_config(), 0);

    std::filesystem::remove(File());
    WriteFile("-30");
    m_Trace.Clear();
    EXPECT_EQ(get_from_config(), -30);
    EXPECT_TRUE(m_Trace.Contains("get configured priority: -30"));
}

TEST_F(CmNetPriorityTest, MovesStayWithinTheRangeAndTheNewestValueHolds)
{
    const std::string strHost = NewHost("moves");
    EXPECT_EQ(set_net_priority(strHost.c_str(), 7), 0);
    EXPECT_EQ(set_net_priority(strHost.c_str(), -2), 0);
    EXPECT_EQ(get_net_priority(strHost.c_str()), -2);

    struct Case
    {
        const char* name;
        int start;
        int (*move)(const char*);
        int priority;
    } const kCases[] = {
        {"up one", 3, &increase_net_priority, 4},
        {"down one", 3, &decrease_net_priority, 2},
        {"up at the top", 400, &increase_net_priority, 400},
        {"down at the bottom", -400, &decrease_net_priority, -400},
        {"zero down", 0, &decrease_net_priority, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(set_net_priority(strHost.c_str(), c.start), 0);
        EXPECT_EQ(c.move(strHost.c_str()), 0);
        EXPECT_EQ(get_net_priority(strHost.c_str()), c.priority);
    }
    EXPECT_EQ(set_net_priority(strHost.c_str(), INT_MIN), 0);
    EXPECT_EQ(get_net_priority(strHost.c_str()), -400);
    EXPECT_EQ(set_net_priority(strHost.c_str(), INT_MAX), 0);
    EXPECT_EQ(get_net_priority(strHost.c_str()), 400);

    // Names are kept to their first 255 characters, and compared whole: a
    // longer name never finds the entry it made, so it is unknown to a move
    // and starts from the file again.
    const std::string strLong = std::string(300, 'h');
    EXPECT_EQ(set_net_priority(strLong.c_str(), 9), 0);
    EXPECT_EQ(get_net_priority(strLong.substr(0, 255).c_str()), 9);
    EXPECT_EQ(increase_net_priority(strLong.c_str()), -1);
    EXPECT_EQ(get_net_priority(strLong.substr(0, 255).c_str()), 9);
    WriteFile("21");
    EXPECT_EQ(get_net_priority(strLong.c_str()), 21);
    EXPECT_EQ(get_net_priority(strLong.substr(0, 255).c_str()), 21);
    // Compared exactly, case included.
    EXPECT_EQ(set_net_priority("Case.Example", 11), 0);
    WriteFile("33");
    EXPECT_EQ(get_net_priority("case.example"), 33);
}

TEST_F(CmNetPriorityTest, UnknownAndNullHostsAreRefusedWithAWarning)
{
    const std::string strHost = NewHost("unknown");
    m_Trace.Clear();
    EXPECT_EQ(increase_net_priority(strHost.c_str()), -1);
    EXPECT_EQ(decrease_net_priority(strHost.c_str()), -1);
    EXPECT_TRUE(m_Trace.Contains("increase priority for hostname " + strHost + ", no entry in priority list"));
    EXPECT_TRUE(m_Trace.Contains("decrease priority for hostname " + strHost + ", no entry in priority list"));
    // Nothing was added: the host still starts from the file.
    WriteFile("250");
    EXPECT_EQ(get_net_priority(strHost.c_str()), 250);

    m_Trace.Clear();
    EXPECT_EQ(get_net_priority(nullptr), -1);
    EXPECT_EQ(set_net_priority(nullptr, 3), -1);
    EXPECT_EQ(increase_net_priority(nullptr), -1);
    EXPECT_EQ(decrease_net_priority(nullptr), -1);
    for (const char* text : {"get priority for NULL host name", "set priority for NULL host name",
                             "increase priority for NULL host name", "decrease priority for NULL host name"})
        EXPECT_TRUE(m_Trace.Contains(text)) << text;
}

}  // namespace
