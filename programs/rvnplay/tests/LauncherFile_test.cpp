// The launcher's parameter file as rvnplay reads it: the names that give
// each of the 22 launch texts, a saved recording or an online one, the
// file removed only when it is this launch's own, and what cannot be read.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <string>
#include <vector>

#include "programs/rvnplay/LauncherFile.h"
#include "session/http/tests/CmHttpTestPeers.h"

namespace {

// Runs the reader in a folder of its own and goes back where the test was.
class LauncherFileTest : public ::testing::Test
{
protected:
    // A successful read moves the whole process into the install folder, so the starting folder is
    // kept for Read and TearDown to return to. m_strOwn joins the install folder, the fixed file
    // name and this process's id, the combination the reader takes as this launch's own file.
    void SetUp() override
    {
        char achCwd[PATH_MAX];
        ASSERT_NE(getcwd(achCwd, sizeof(achCwd)), nullptr);
        m_strCwd = achCwd;
        m_strFolder = m_Dir.File("inst");
        ASSERT_EQ(mkdir(m_strFolder.c_str(), 0700), 0);
        m_strOwn = m_strFolder + "/torvaparameters.txt" + std::to_string(getpid());
    }
    // The working directory belongs to the process, not to the fixture; without the way back a
    // later test would start in this one's folder.
    void TearDown() override { ASSERT_EQ(chdir(m_strCwd.c_str()), 0); }

    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the reader opens the file. An existing file is overwritten.
    void Write(const std::string& aPath, const std::string& aText)
    {
        std::ofstream(aPath) << aText;
    }

    // The old message is cleared first, so that a failure is judged by its own text and not by an
    // earlier case's. Going back after the call keeps one case from changing where the next one
    // starts.
    bool Read(const std::string& aFile)
    {
        m_Problem.clear();
        const bool bRead = ReadLauncherFile(aFile.c_str(), m_strFolder.c_str(), m_Items, m_Present, m_Problem);
        EXPECT_EQ(chdir(m_strCwd.c_str()), 0);
        return bRead;
    }

    // Item n (1-based) as the framework gets it: "(null)" when absent.
    std::string Item(int n) const { return m_Present[n - 1] ? m_Items[n - 1] : "(null)"; }

    CmTestTempDir m_Dir;
    std::string m_strCwd;
    std::string m_strFolder;
    std::string m_strOwn;
    std::vector<std::string> m_Items;
    // Runs parallel to m_Items and tells an absent item from one whose text is empty.
    std::vector<bool> m_Present;
    std::string m_Problem;
};

TEST_F(LauncherFileTest, NamesGiveTheLaunchTexts)
{
    struct Case {
        const char* name;
        std::string text;
        // Item n stands at index n - 1, in the framework's order and not the file's. Items 6, 8
        // and 12 are the lengths of the texts beside them: "TICKET" gives 6, "RANDOM9" 7, "AAEC"
        // 4, and a missing text gives 0 online. Item 4 falls back to 2 without an encryptiontype.
        // Item 11 is 1 for a saved recording and 0 for an online one; a saved recording leaves the
        // server's items absent but keeps the browser.
        std::vector<std::string> items;
    } const kCases[] = {
        {"online, every field",
         "HbtProductRoot = apps\nserveraddress = 10.0.0.5\nserverport = 443\nencryptiontype = 0\n"
         "ticket = TICKET\nrandomnumber = RANDOM9\nsiteid = 2\nrecordid = 46\nplayoptions = AAEC\n"
         "browserexecname = /usr/bin/firefox\nproxyhttpip = 10.0.0.8\nproxyhttpport = 3128\n"
         "proxyhttpsip = tls.example\nproxyhttpsport = 8443\nhomepageurl = aG9tZQ==\n"
         "playbackurl1 = b25l\nplaybackurl2 = dHdv\nclientversion = MS4w\nrunmode = 1\n",
         {"1", "10.0.0.5", "443", "0", "TICKET", "6", "RANDOM9", "7", "2", "46", "0", "4", "AAEC", "10.0.0.8",
          "3128", "tls.example", "8443", "/usr/bin/firefox", "aG9tZQ==", "b25l", "dHdv", "MS4w"}},
        {"online, the least",
         "serveraddress = kdt.example\n",
         {"1", "kdt.example", "(null)", "2", "(null)", "0", "(null)", "0", "(null)", "(null)", "0", "0",
          "(null)", "(null)", "(null)", "(null)", "(null)", "(null)", "(null)", "(null)", "(null)", "(null)"}},
        // The first line of a name counts, as the launcher's reader has it.
        {"a saved recording, which wins over a server",
         "recordingfile = /srv/meeting.svk\nrecordingfile = /elsewhere.svk\nserveraddress = kdt.example\n"
         "ticket = T\nbrowserexecname = firefox\n",
         {"1", "/srv/meeting.svk", "(null)", "(null)", "(null)", "(null)", "(null)", "(null)", "(null)",
          "(null)", "1", "(null)", "(null)", "(null)", "(null)", "(null)", "(null)", "firefox", "(null)", "(null)",
          "(null)", "(null)"}},
    };
    // The cases share one path, and a successful read removes the file, so each case writes its
    // own again.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Write(m_strOwn, c.text);
        ASSERT_TRUE(Read(m_strOwn)) << m_Problem;
        std::vector<std::string> items;
        for (int n = 1; n <= kLaunchItems; ++n)
            items.push_back(Item(n));
        // Whole lists are compared, so one failure shows all the items and a shifted one is easy
        // to spot.
        EXPECT_EQ(items, c.items);
        // Read: the launch's file is gone.
        EXPECT_NE(access(m_strOwn.c_str(), F_OK), 0);
    }
}

TEST_F(LauncherFileTest, ARelativeRecordingIsTheStartingFoldersAndThePlayerWorksInTheInstallFolder)
{
    // This must come before the relative Write below, which puts the recording in the starting
    // folder and not in the install folder.
    ASSERT_EQ(chdir(m_Dir.Path().c_str()), 0);
    Write("meeting.svk", "x");
    Write(m_strOwn, "recordingfile = meeting.svk\n");
    // The reader is called directly because Read would change back to the old folder and hide
    // where the reader left the process.
    std::string problem;
    ASSERT_TRUE(ReadLauncherFile(m_strOwn.c_str(), m_strFolder.c_str(), m_Items, m_Present, problem)) << problem;
    char achCwd[PATH_MAX];
    ASSERT_NE(getcwd(achCwd, sizeof(achCwd)), nullptr);
    // getcwd gives a path with links resolved, so the expected paths go through realpath too;
    // otherwise a temporary folder reached through a link would fail the comparison.
    char achFolder[PATH_MAX];
    ASSERT_NE(realpath(m_strFolder.c_str(), achFolder), nullptr);
    EXPECT_STREQ(achCwd, achFolder);
    char achMeeting[PATH_MAX];
    ASSERT_NE(realpath(m_Dir.File("meeting.svk").c_str(), achMeeting), nullptr);
    EXPECT_EQ(Item(2), achMeeting);
}

TEST_F(LauncherFileTest, OnlyTheLaunchsOwnFileIsRemoved)
{
    // Right folder, wrong number; the next path has the right name in the wrong folder. Together
    // they show that both parts must match before a file is removed, though all three are read.
    const std::string other = m_strFolder + "/torvaparameters.txt1";
    const std::string elsewhere = m_Dir.File("torvaparameters.txt" + std::to_string(getpid()));
    struct Case {
        const char* name;
        std::string path;
        bool removed;
    } const kCases[] = {
        {"this launch's", m_strOwn, true},
        {"another process's", other, false},
        {"outside the install folder", elsewhere, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Write(c.path, "serveraddress = kdt.example\n");
        ASSERT_TRUE(Read(c.path)) << m_Problem;
        EXPECT_EQ(access(c.path.c_str(), F_OK) != 0, c.removed);
    }
}

TEST_F(LauncherFileTest, WhatCannotBeReadIsSaidAndLeftAlone)
{
    // The target holds a valid recordingfile line, so following the link would make the read
    // succeed and the case fail.
    const std::string victim = m_Dir.File("victim");
    Write(victim, "recordingfile = /etc/passwd\n");
    struct Case {
        const char* name;
        // Makes what stands at the launch's name; empty: nothing.
        std::string kind;
        const char* problem;
        // Whether something stands at the name afterwards. A link or FIFO is left in place, while
        // a regular file that was read but names nothing to play is removed.
        bool stays;
    } const kCases[] = {
        {"missing", "", "cannot read the parameter file", false},
        {"a planted link", "link", "cannot read the parameter file", true},
        {"a FIFO", "fifo", "not a regular file", true},
        {"nothing to play", "file", "names neither a recording file (recordingfile) nor a server (serveraddress)",
         false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before left, since symlink and mkfifo fail on a name that exists.
        // In the first case there is nothing to remove, and the result is not checked.
        unlink(m_strOwn.c_str());
        // An ordinary blocking open of a FIFO without a writer would wait forever, so the FIFO
        // case also shows that the reader returns.
        if (c.kind == "link")
            ASSERT_EQ(symlink(victim.c_str(), m_strOwn.c_str()), 0);
        else if (c.kind == "fifo")
            ASSERT_EQ(mkfifo(m_strOwn.c_str(), 0600), 0);
        else if (c.kind == "file")
            Write(m_strOwn, "HbtProductRoot = apps\nmeeting = 7\n");
        EXPECT_FALSE(Read(m_strOwn));
        EXPECT_NE(m_Problem.find(c.problem), std::string::npos) << m_Problem;
        struct stat st;
        // lstat looks at the link itself, where stat would report on its target.
        EXPECT_EQ(lstat(m_strOwn.c_str(), &st) == 0, c.stays);
    }
    std::ifstream in(victim);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "recordingfile = /etc/passwd\n");
}

}  // namespace
