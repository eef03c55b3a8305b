/*
 * Checks where OX_TRACE messages go: to the trace library while the day's file is absent, and to
 * that file once it exists. The fixture points TORVA_MS_HOME at a fresh folder and asks for the
 * file's name there, so a test starts without the file and creates it when it wants file output.
 * The tests also cover dropped levels, the cut of long messages, failed sleeps and links.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "player/audio/TrvAudioUtil.h"

namespace {

class TrvAudioTraceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this must be a writable array.
        char tmpl[] = "/tmp/trvaudiotraceXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_home = tmpl;
        const char* old = getenv("TORVA_MS_HOME");
        // Kept apart from the value, since a variable set to an empty text differs from one that
        // is unset.
        m_hadOld = old != nullptr;
        if (old)
            m_old = old;
        setenv("TORVA_MS_HOME", m_home.c_str(), 1);
        char name[700];
        // Must come after setenv, because the name is built from that folder.
        TrvAudioTraceFileName(name, sizeof(name));
        m_file = name;
    }
    void TearDown() override
    {
        // The file goes first, as rmdir removes only an empty folder. If a link stands at the
        // name, unlink removes the link and not its target.
        unlink(m_file.c_str());
        rmdir(m_home.c_str());
        if (m_hadOld)
            setenv("TORVA_MS_HOME", m_old.c_str(), 1);
        else
            unsetenv("TORVA_MS_HOME");
    }
    std::string ReadFile() const
    {
        std::ifstream in(m_file);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    std::string m_home, m_file, m_old;
    bool m_hadOld = false;
};

}  // namespace

TEST_F(TrvAudioTraceTest, FileLivesInTheRuntimeHome)
{
    // Searching backward from position 0 can only match there, so this is a test for a prefix.
    ASSERT_EQ(m_file.rfind(m_home + "/trv_audio_", 0), 0u) << m_file;
    EXPECT_EQ(m_file.size(), m_home.size() + std::string("/trv_audio_YYYYMMDD.log").size());
}

TEST_F(TrvAudioTraceTest, LibraryTakesMessagesUntilTheFileExists)
{
    TrvTraceDoubleClient lib;
    if (!lib.IsLoaded())
        GTEST_SKIP() << "trace double not beside the test program";
    lib.Clear();
    OX_TRACE(1, "Unit::Call ===> value = %d", 42);
    ASSERT_EQ(lib.Count(), 1);
    TrvTraceRecord r;
    ASSERT_TRUE(lib.Get(0, &r));
    EXPECT_STREQ(r.entry, "RAW");
    // Level 1 in the macro reaches the library as 2.
    EXPECT_EQ(r.level, 2);
    EXPECT_STREQ(r.module, "RvnAudio");
    EXPECT_EQ(r.flags, 0);
    EXPECT_STREQ(r.text, "Unit::Call ===> value = 42");
    struct stat st;
    // Tracing must not create the file by itself.
    EXPECT_NE(stat(m_file.c_str(), &st), 0);

    // Once the day's file exists, it receives every message.
    { std::ofstream touch(m_file); }
    // Sets the mode explicitly, so it does not depend on the umask.
    chmod(m_file.c_str(), 0600);
    lib.Clear();
    OX_TRACE(2, "to the file %s", "now");
    EXPECT_EQ(lib.Count(), 0);
    const std::string text = ReadFile();
    EXPECT_NE(text.find("] -> to the file now\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" PID = " + std::to_string(getpid()) + " TID = "), std::string::npos);
}

// The clock refuses the first request (errno 22), is interrupted by a signal
// on the second, and sleeps on the third.
static int RefusingThenInterruptedNanosleep(const timespec*, timespec* pRemaining)
{
    // The count is static because a plain function pointer carries no state. After every third
    // call the sequence starts again with the refusal.
    static int s_nCall = 0;
    switch (s_nCall++ % 3) {
    case 0:
        errno = EINVAL;
        return -1;
    // Fills in the time left, as nanosleep does when a signal interrupts it.
    case 1:
        *pRemaining = {0, 1000};
        errno = EINTR;
        return -1;
    default:
        return 0;
    }
}

TEST_F(TrvAudioTraceTest, AFailedSleepIsTracedWithItsErrno)
{
    { std::ofstream touch(m_file); }
    trvaudio::Sleep(5, RefusingThenInterruptedNanosleep);
    const std::string text = ReadFile();
    EXPECT_NE(text.find("] -> Sleep ===> errno = 22\n"), std::string::npos) << text;
    // 4 is EINTR on Linux; an interruption is not to be reported as a failure.
    EXPECT_EQ(text.find("errno = 4\n"), std::string::npos) << text;
}

TEST_F(TrvAudioTraceTest, LevelAboveFiveIsDroppedAndLongMessagesAreCut)
{
    { std::ofstream touch(m_file); }
    OX_TRACE(6, "dropped");
    EXPECT_EQ(ReadFile(), "");
    OX_TRACE(0, "%s", std::string(600, 'm').c_str());
    const std::string text = ReadFile();
    const size_t arrow = text.find("] -> ");
    ASSERT_NE(arrow, std::string::npos);
    // Skips the five characters of the arrow text and compares all the rest: 511 of the 600
    // characters, still closed by a newline.
    EXPECT_EQ(text.substr(arrow + 5), std::string(511, 'm') + "\n");
}

TEST_F(TrvAudioTraceTest, NoLinkIsFollowed)
{
    const std::string target = m_home + "/target";
    { std::ofstream t(target); }
    ASSERT_EQ(symlink(target.c_str(), m_file.c_str()), 0);
    OX_TRACE(1, "must not land in the target");
    std::ifstream in(target);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), "");
    // TearDown removes only the link, and the folder must be empty for rmdir.
    unlink(target.c_str());
}
