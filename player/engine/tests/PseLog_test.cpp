// The engine log in a scratch working directory: the switch file and its
// level, no log without it, the file's mode, a link under the log's name,
// long messages and two logs of one minute.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "player/engine/rvn_pse_log.h"
#include "testing/TestTempFolder.h"

namespace {

// Runs the test in a fresh directory and goes back after.
class PseLogDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old directory is saved before the change, because TearDown needs it to leave the
        // scratch folder again.
        ASSERT_NE(getcwd(m_szOld, sizeof m_szOld), nullptr);
        m_dir = m_folder.Path();
        ASSERT_EQ(chdir(m_dir.c_str()), 0);
    }
    void TearDown() override
    {
        // Full paths are used here, so the cleanup does not depend on the working directory. For a
        // symbolic link, unlink removes the link itself and not its target.
        for (const std::string& f : Files())
            unlink((m_dir + "/" + f).c_str());
        EXPECT_EQ(chdir(m_szOld), 0);
    }
    static void Switch(const char* content)
    {
        // The temporary stream is destroyed at the end of the statement, so the content is flushed
        // and closed before a test builds its rvntrace. Earlier content is replaced.
        std::ofstream("log.log") << content;
    }
    std::vector<std::string> Files() const
    {
        std::vector<std::string> v;
        DIR* d = opendir(m_dir.c_str());
        // If opendir failed, the condition yields null at once and the result is an empty list.
        while (dirent* e = d ? readdir(d) : nullptr) {
            std::string n = e->d_name;
            if (n != "." && n != "..")
                v.push_back(n);
        }
        if (d)
            closedir(d);
        return v;
    }
    std::string LogName() const
    {
        // rfind with position 0 matches only at the start of the name, so "log.log" and "target"
        // are passed over. With several matches the first in directory order wins, and that order
        // is unspecified.
        for (const std::string& f : Files())
            if (f.rfind("RVN2_", 0) == 0)
                return f;
        return "";
    }
    std::string LogText() const
    {
        // The name is relative, so this works only while the scratch folder is the working
        // directory.
        std::ifstream in(LogName());
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    char m_szOld[PATH_MAX];
    const CTestTempFolder m_folder{"pselog"};
    std::string m_dir;
};

TEST_F(PseLogDir, NoSwitchFileNoLog)
{
    rvntrace t;
    EXPECT_EQ(t.GetLevelFilter(), -1);
    EXPECT_EQ(t.rvnlog("rvn_pse", 1, "hello %d", 1), 0);
    EXPECT_TRUE(Files().empty());
}

TEST_F(PseLogDir, SwitchFileChoosesTheLevel)
{
    struct Case {
        const char* content;
        // Whether a message of level 1, 2 or 3 is expected in the log. A positive switch value
        // picks exactly that level: "2" lets through neither 1 nor 3. Zero, a negative number or a
        // word lets all three through.
        bool l1, l2, l3;
    };
    const Case cases[] = {
        {"2", false, true, false}, {"0", true, true, true}, {"-4", true, true, true},
        {"none", true, true, true}, {"3\n", false, false, true},
    };
    for (const Case& c : cases) {
        // The previous case's log must go first, since a log of the same minute is appended to and
        // its lines would show up in this case.
        for (const std::string& f : Files())
            unlink(f.c_str());
        Switch(c.content);
        {
            rvntrace t;
            EXPECT_EQ(t.rvnlog("rvn_pse", 1, "line-one") > 0, c.l1) << c.content;
            EXPECT_EQ(t.rvnlog("rvn_pse", 2, "line-two %s", "x") > 0, c.l2) << c.content;
            // A written message returns its own length without the line's prefix: "line-three" has
            // 10 characters. A filtered one returns 0.
            EXPECT_EQ(t.rvnlog("rvn_pse", 3, "line-three"), c.l3 ? 10 : 0) << c.content;
        }
        std::string text = LogText();
        EXPECT_EQ(text.find("line-one") != std::string::npos, c.l1) << c.content;
        EXPECT_EQ(text.find("line-two x") != std::string::npos, c.l2) << c.content;
        EXPECT_EQ(text.find("line-three") != std::string::npos, c.l3) << c.content;
    }
    // The line's shape.
    Switch("2");
    for (const std::string& f : Files())
        if (f != "log.log")
            unlink(f.c_str());
    {
        // The inner scope destroys the logger before the text is read back.
        rvntrace t;
        t.rvnlog("rvn_pse", 2, "shape");
    }
    std::string text = LogText();
    ASSERT_GE(text.size(), 30u);
    EXPECT_EQ(text.substr(0, 5), "[02][");
    EXPECT_NE(text.find("][rvn_pse]   shape\n"), std::string::npos);
    struct stat st;
    ASSERT_EQ(stat(LogName().c_str(), &st), 0);
    // The mask drops the file type bits, leaving the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(PseLogDir, LongMessagesAreCutWithAMark)
{
    Switch("0");
    std::string big(10000, 'a');
    {
        rvntrace t;
        EXPECT_EQ(t.rvnlog("rvn_pse", 1, "%s", big.c_str()), int(RVN_PSE_LOG_MESSAGE_MAX));
        t.rvnlog("rvn_pse", 1, "after");
    }
    std::string text = LogText();
    size_t mark = text.find(RVN_PSE_LOG_CUT_MARK "\n");
    ASSERT_NE(mark, std::string::npos);
    // Searching from the mark onward shows that the next message still lands after the cut line.
    EXPECT_NE(text.find("after", mark), std::string::npos);
}

TEST_F(PseLogDir, NoWriteThroughALinkAndOneFilePerMinute)
{
    Switch("0");
    std::string first, second;
    {
        rvntrace a;
        rvntrace b;  // a second engine of the same minute appends
        a.rvnlog("rvn_pse", 1, "from-a");
        b.rvnlog("rvn_pse", 1, "from-b");
        first = LogName();
    }
    std::string text = LogText();
    // If the minute turned between the two constructors there can be two files, so the texts are
    // compared only when the name found is still the first one.
    if (LogName() == first) {
        EXPECT_NE(text.find("from-a"), std::string::npos);
        EXPECT_NE(text.find("from-b"), std::string::npos);
    }
    // A link placed under the log's name is not followed.
    unlink(first.c_str());
    std::ofstream("target") << "keep";
    ASSERT_EQ(symlink("target", first.c_str()), 0);
    {
        rvntrace t;
        if (LogName() == first) {
            EXPECT_EQ(t.rvnlog("rvn_pse", 1, "through the link"), 0);
        }
    }
    std::ifstream in("target");
    std::string kept;
    in >> kept;
    // Extraction stops at whitespace, and a log line starts with "[", so an appended line would
    // make this word longer than "keep".
    EXPECT_EQ(kept, "keep");
}

}  // namespace
