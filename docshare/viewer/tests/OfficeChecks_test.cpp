// The office checks on folders built here, the shipped office helpers over
// LibreOffice and poppler, the child processes they run, and the exporter's
// status file.
#include <gtest/gtest.h>
#include "docshare/viewer/tests/OfficeTestHome.h"
#include "base/tests/OXFallbackHomeGuard.h"

#include "docshare/viewer/OfficeChecks.h"
#include "docshare/viewer/OfficeProcess.h"
#include "docshare/viewer/OfficeStatusFile.h"

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

const std::string kHelpers = OFFICE_HELPER_DIR;

class OfficeDir : public OfficeTestHome {
protected:
    std::string Put(const std::string& rel, const std::string& text, mode_t mode = 0644)
    {
        std::string path = m_dir + rel;
        std::string parent = path.substr(0, path.rfind('/'));
        std::string cmd = "mkdir -p '" + parent + "'";
        EXPECT_EQ(0, std::system(cmd.c_str()));
        std::ofstream(path, std::ios::binary) << text;
        chmod(path.c_str(), mode);
        return path;
    }
    void Dir(const std::string& rel)
    {
        std::string cmd = "mkdir -p '" + m_dir + rel + "'";
        ASSERT_EQ(0, std::system(cmd.c_str()));
    }
};

using OfficePaths = OfficeDir;

TEST_F(OfficePaths, CheckOfficeCodes)
{
    Put("ok/soffice", "#!/bin/sh\n", 0755);
    Put("noexec/soffice", "", 0644);
    Dir("missing");
    Dir("dirprog/soffice");
    Put("prog", "", 0700);
    Put("prog-ro", "", 0400);
    struct Case {
        const char* rel; // null: a null path
        int code;
    } const kCases[] = {
        {nullptr, -1}, {"nothing-here", -2}, {"ok", 0}, {"noexec", -4}, {"missing", -5},
        {"dirprog", -5}, {"prog", 0},        {"prog-ro", -9},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.rel != nullptr ? c.rel : "(null)");
        std::string path = c.rel != nullptr ? m_dir + c.rel : "";
        EXPECT_EQ(c.code, CheckOffice(c.rel != nullptr ? path.c_str() : nullptr));
    }
    EXPECT_EQ(-10, CheckOffice("/dev/null"));
}

TEST_F(OfficePaths, CheckJVMCodes)
{
    Put("jdk/java", "", 0755);
    Put("jdk-noexec/java", "", 0644);
    Dir("jdk-dir/java");
    Dir("jdk-empty");
    Put("javaprog", "", 0755);
    Put("javaprog-ro", "", 0644);
    // An office tree with every class file at its first place.
    for (const char* f : {"office/ure-link/share/java/jurt.jar", "office/program/classes/unoil.jar",
                          "office/ure-link/share/java/ridl.jar", "office/ure-link/share/java/juh.jar"})
        Put(f, "");
    // The same files at their second places, one of them missing or a folder.
    for (const char* f : {"second/jurt.jar", "second/unoil.jar", "second/ridl.jar", "second/juh.jar"})
        Put(f, "");
    for (const char* f : {"noridl/jurt.jar", "noridl/unoil.jar", "noridl/juh.jar"})
        Put(f, "");
    Put("dirjuh/jurt.jar", "");
    Put("dirjuh/unoil.jar", "");
    Put("dirjuh/ridl.jar", "");
    Dir("dirjuh/juh.jar");
    Dir("empty-office");
    Put("office-file", "");
    struct Case {
        const char* jvm;
        const char* office;
        int code;
    } const kCases[] = {
        {"jdk", "office", 0},
        {"javaprog", "office", 0},
        {"jdk", "second", 0}, // a jar at its second place is taken
        {"nothing", "office", -2},
        {"jdk-empty", "office", -3},
        {"jdk-dir", "office", -4},
        {"jdk-noexec", "office", -5},
        {"javaprog-ro", "office", -6},
        {"jdk", "nothing", -8},
        {"jdk", "office-file", -9},
        {"jdk", "empty-office", -10},
        {"jdk", "noridl", -14},
        {"jdk", "dirjuh", -19},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.jvm) + " " + c.office);
        EXPECT_EQ(c.code, CheckJVM((m_dir + c.jvm).c_str(), (m_dir + c.office).c_str()));
    }
    EXPECT_EQ(-1, CheckJVM(nullptr, (m_dir + "office").c_str()));
    EXPECT_EQ(-1, CheckJVM((m_dir + "jdk").c_str(), nullptr));
    EXPECT_EQ(-7, CheckJVM("/dev/null", (m_dir + "office").c_str()));
}

TEST_F(OfficePaths, ResultFiles)
{
    struct Case {
        const char* text;
        int value;
    } const kCases[] = {
        {"0\n", 0}, {"3\n", 3}, {"-19", -19}, {"  7 trailing", 7}, {"x1", 0}, {"", 0}, {"99999999999", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        std::string path = Put(".TRVRS", c.text);
        EXPECT_EQ(path, OfficeResultFilePath(".TRVRS"));
        EXPECT_EQ(c.value, OfficeReadResultFile(path, false));
        EXPECT_TRUE(Exists(path));
        EXPECT_EQ(c.value, OfficeReadResultFile(path, true));
        EXPECT_FALSE(Exists(path));
    }
    EXPECT_EQ(0, OfficeReadResultFile(m_dir + ".none", true));
    // Without HOME the files are the working directory's.
    const COXFallbackHomeGuard fallbackGuard;
    unsetenv("HOME");
    EXPECT_EQ("./.TRVRS", OfficeResultFilePath(".TRVRS"));
}

// A process of this user named "soffice.bin" counts; one whose command is
// "sh" mentioning it does not. Each process is judged on its own, since
// other tests may run LibreOffice at the same time.
TEST_F(OfficePaths, RunningSuiteOfThisUser)
{
    struct passwd* pw = getpwuid(geteuid());
    ASSERT_NE(nullptr, pw);
    const char* old = std::getenv("LOGNAME");
    std::string oldName = old != nullptr ? old : "";
    setenv("LOGNAME", pw->pw_name, 1);
    uid_t uid = 1;
    ASSERT_TRUE(OfficeUserId(uid));
    EXPECT_EQ(geteuid(), uid);

    // A shell whose command line starts with the word "sh".
    pid_t sh = OfficeStartChild({"/bin/bash", "-c", "exec -a sh /bin/sh -c 'sleep 30; : soffice.bin'"}, "");
    ASSERT_GT(sh, 0);
    std::string dummy = Put("bin/soffice.bin", "", 0755);
    ASSERT_EQ(0, std::system(("cp /bin/sleep '" + dummy + "'").c_str()));
    // Until the exec shows, the /proc entry may still be the fork.
    auto shown = [](pid_t pid, const char* what) {
        for (int i = 0; i < 500; ++i) {
            std::string cmd = Read("/proc/" + std::to_string(pid) + "/cmdline");
            if (cmd.find(what) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    };
    ASSERT_TRUE(shown(sh, "soffice.bin"));
    // Until bash's exec shows, the command line is bash's own.
    for (int i = 0; i < 500 && Read("/proc/" + std::to_string(sh) + "/cmdline").rfind("sh", 0) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(OfficeIsSuiteProcess(sh, uid));
    // The first word is taken as it stands: "/bin/sh" is not "sh".
    pid_t wrapper = OfficeStartChild({"/bin/sh", "-c", "sleep 30; : soffice.bin"}, "");
    ASSERT_GT(wrapper, 0);
    ASSERT_TRUE(shown(wrapper, "soffice.bin"));
    EXPECT_TRUE(OfficeIsSuiteProcess(wrapper, uid));
    OfficeStopChild(wrapper);

    pid_t bin = OfficeStartChild({dummy, "30"}, "");
    ASSERT_GT(bin, 0);
    ASSERT_TRUE(shown(bin, "soffice.bin"));
    EXPECT_TRUE(OfficeIsSuiteProcess(bin, uid));
    EXPECT_FALSE(OfficeIsSuiteProcess(bin, uid + 1)); // another user's
    EXPECT_EQ(1, IsStarOfficeRunning());
    setenv("LOGNAME", "no-such-user-here", 1);
    EXPECT_EQ(0, IsStarOfficeRunning());
    EXPECT_FALSE(OfficeUserId(uid));
    unsetenv("LOGNAME");
    EXPECT_EQ(0, IsStarOfficeRunning());

    OfficeStopChild(bin);
    OfficeStopChild(sh);
    EXPECT_FALSE(OfficeChildRunning(bin));
    EXPECT_FALSE(OfficeIsSuiteProcess(bin, geteuid()));
    if (old != nullptr)
        setenv("LOGNAME", oldName.c_str(), 1);
}

TEST_F(OfficePaths, ChildrenAreStoppedWithTheirGroupOnlyWhenOurs)
{
    // The helper's own child runs in its group and goes with it.
    std::string pidFile = m_dir + "grandchild.pid";
    pid_t child = OfficeStartChild({"/bin/sh", "-c", "sleep 60 & echo $! > '" + pidFile + "'; wait"}, "");
    ASSERT_GT(child, 0);
    pid_t grandchild = 0;
    for (int i = 0; i < 1000 && grandchild == 0; ++i) {
        grandchild = std::atoi(Read(pidFile).c_str());
        if (grandchild == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GT(grandchild, 0);
    EXPECT_TRUE(OfficeChildRunning(child));
    OfficeStopChild(child);
    EXPECT_FALSE(OfficeChildRunning(child));
    bool gone = false;
    for (int i = 0; i < 500 && !gone; ++i) {
        gone = kill(grandchild, 0) != 0;
        if (!gone)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(gone);

    // A process that this module did not start is never signalled.
    pid_t other = fork();
    if (other == 0) {
        execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(other, 0);
    EXPECT_FALSE(OfficeChildRunning(other));
    OfficeStopChild(other);
    int status = 0;
    EXPECT_EQ(0, waitpid(other, &status, WNOHANG));
    kill(other, SIGKILL);
    waitpid(other, &status, 0);

    // Run and wait: exit status, a program that cannot start.
    EXPECT_EQ(3, OfficeRunAndWait({"/bin/sh", "-c", "exit 3"}, "", false));
    EXPECT_EQ(127, OfficeRunAndWait({m_dir + "no-such-program"}, "", true));
    // The host's text stays one argument; HOME is the one asked for.
    EXPECT_EQ(0, OfficeRunAndWait({"/bin/sh", "-c", "[ $# = 1 ] && [ \"$1\" = 'a b; rm -rf x' ] && [ \"$HOME\" = /h ]",
                                   "sh", "a b; rm -rf x"},
                                  "/h", false));
}

// The shipped helpers' checks over the installed LibreOffice and poppler.
TEST_F(OfficePaths, ShippedHelpersCheckTheSuite)
{
    EXPECT_EQ(0, OfficeCheckSuite(kHelpers, 7000));
    EXPECT_FALSE(Exists(m_dir + ".TRVRS")); // read and deleted
    EXPECT_EQ(0, OfficeCheckExporter(kHelpers, 7000));
    EXPECT_EQ("0\n", Read(m_dir + ".TRVRE")); // kept
    EXPECT_EQ(0, OfficeRunConfig(kHelpers, "/usr/bin/java"));
    EXPECT_FALSE(Exists(m_dir + ".TRVRC"));
}

// Helpers of our own making: their answers are what the checks return; a
// helper that writes nothing leaves an old exporter answer to be read again.
// The exporter's trial output goes to a file of a private folder, not to a
// shared name under /tmp, and is gone after the check.
TEST_F(OfficePaths, HelperAnswersAndStaleResults)
{
    std::string helpers = m_dir + "helpers/";
    Put("helpers/runsoffice", "#!/bin/sh\n[ \"$1 $2 $3\" = 'localhost 7001 1' ] || exit 9\necho 3 > \"$HOME/.TRVRS\"\n", 0755);
    Put("helpers/runexport", "#!/bin/sh\nprintf '%s\\n' \"$3\" > \"$0.out\"\necho x > \"$3\"\n", 0755);
    Put("helpers/runconfig", "#!/bin/sh\n[ \"$1\" = 'a path; with text' ] && echo 2 > \"$HOME/.TRVRC\"\n", 0755);
    EXPECT_EQ(3, OfficeCheckSuite(helpers, 7001));
    Put(".TRVRE", "5\n");
    EXPECT_EQ(5, OfficeCheckExporter(helpers, 7001));
    std::string out = Read(helpers + "runexport.out");
    ASSERT_FALSE(out.empty());
    out.pop_back();
    EXPECT_NE("/tmp/a.dat", out);
    EXPECT_FALSE(Exists(out));
    struct stat st{};
    ASSERT_EQ(0, lstat(out.substr(0, out.rfind('/')).c_str(), &st)) << out;
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(0700u, st.st_mode & 07777u) << out;
    EXPECT_EQ(geteuid(), st.st_uid);
    EXPECT_EQ(5, OfficeCheckExporter(helpers, 7001));
    EXPECT_EQ(2, OfficeRunConfig(helpers, "a path; with text"));
    // No helper at all and no result file: success, as the result files decide.
    EXPECT_EQ(0, OfficeCheckSuite(m_dir + "none/", 7001));
}

using OfficeStatus = OfficeDir;

TEST_F(OfficeStatus, StatusFileTable)
{
    const std::string folder = m_dir + "imp/";
    Dir("imp");
    CParseDestConfFile status("/some/where/deck.odp", folder.c_str());
    EXPECT_EQ(folder + "deck.odp.dat", status.GetConfigFilename());
    const std::string p1 = folder + "page1.jpg", p2 = folder + "page2.jpg", p10 = folder + "page10.jpg";
    struct Case {
        const char* name;
        std::string text; // empty: no file
        int state;
        int count;
        std::string page1; // empty: none
        std::string page2;
    } const kCases[] = {
        {"no file", "", -1, -1, "", ""},
        {"9 bytes", "1|a|1|1|x", -1, -1, "", ""},
        {"10 bytes", "1|a|1|0|xx", 1, 0, "", ""},
        {"no bar", "1234567890123", -1, -1, "", ""},
        {"failed", "0|deck.odp|100|0|", 0, 0, "", ""},
        {"office unusable", "2|deck.odp|100|0|", 2, 0, "", ""},
        {"running", "1|deck.odp|100|3|TITLE1|" + p1 + "|", 1, 3, p1, ""},
        {"two", "1|deck.odp|100|3|TITLE1|" + p1 + "|TITLE2|" + p2 + "|", 1, 3, p1, p2},
        {"page 10 first", "1|d|1|12|TITLE10|" + p10 + "|TITLE1|" + p1 + "|", 1, 12, p1, ""},
        {"cut entry", "1|deck.odp|100|3|TITLE1|" + p1, 1, 3, "", ""},
        {"empty path", "1|deck.odp|100|3|TITLE1||", 1, 3, "", ""},
        {"negative count", "1|deck.odp|100|-3|TITLE1|" + p1 + "|", 1, -1, "", ""},
        {"count no number", "1|deck.odp|100|x|TITLE1|" + p1 + "|", 1, -1, "", ""},
        {"three bars", "1|deck.odp|100|3", 1, -1, "", ""},
        {"outside", "1|deck.odp|100|3|TITLE1|/etc/passwd|TITLE2|" + folder + "../x.jpg|", 1, 3, "", ""},
        {"subfolder", "1|deck.odp|100|3|TITLE1|" + folder + "sub/p.jpg|", 1, 3, "", ""},
        {"state no number", "abc|deck.odp|100|3|", 0, 3, "", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        unlink(status.GetConfigFilename().c_str());
        if (!c.text.empty())
            Put("imp/deck.odp.dat", c.text);
        EXPECT_EQ(c.state, status.IsNormal());
        EXPECT_EQ(c.count, status.GetFilePageCount());
        // The text stays the reader's until its next query.
        const char* got = status.GetCurrentFilename(0);
        EXPECT_EQ(c.page1, got != nullptr ? std::string(got) : "");
        got = status.GetCurrentFilename(1);
        EXPECT_EQ(c.page2, got != nullptr ? std::string(got) : "");
        EXPECT_EQ(nullptr, status.GetCurrentFilename(-1));
        EXPECT_EQ(nullptr, status.GetCurrentFilename(c.count < 0 ? 0 : c.count));
    }
    Put("imp/deck.odp.dat", "1|deck.odp|100|1|");
    status.DeleteConfFile();
    EXPECT_FALSE(Exists(folder + "deck.odp.dat"));
    // A link in the status file's place is not followed.
    Put("elsewhere.dat", "1|deck.odp|100|1|TITLE1|" + p1 + "|");
    ASSERT_EQ(0, symlink((m_dir + "elsewhere.dat").c_str(), status.GetConfigFilename().c_str()));
    EXPECT_EQ(-1, status.IsNormal());
}

// The exporter over LibreOffice: a three-slide deck made from flat XML,
// pages compared with poppler's drawing of LibreOffice's own PDF.
class OfficeExport : public OfficeDir {
protected:
    int Sh(const std::string& cmd) { return std::system(cmd.c_str()); }
};

TEST_F(OfficeExport, DeckToPagesStopAndCutFile)
{
    const std::string deck = m_dir + "deck.fodp";
    ASSERT_EQ(0, Sh("python3 '" + std::string(OFFICE_TEST_DIR) + "/office_deck.py' '" + deck + "' 3"));
    // The .odp and the reference PDF, side by side with profiles of their own.
    ASSERT_EQ(0, Sh("cd '" + m_dir + "' && (soffice --headless --norestore '-env:UserInstallation=file://" + m_dir +
                    "p1' --convert-to odp deck.fodp >/dev/null 2>&1 & soffice --headless --norestore "
                    "'-env:UserInstallation=file://" +
                    m_dir + "p2' --convert-to pdf deck.fodp >/dev/null 2>&1; wait)"));
    const std::string odp = m_dir + "deck.odp";
    ASSERT_TRUE(Exists(odp));
    ASSERT_TRUE(Exists(m_dir + "deck.pdf"));

    Dir("imp dir"); // a folder name with a space
    const std::string folder = m_dir + "imp dir";
    ASSERT_EQ(0, OfficeRunAndWait({kHelpers + "runexport", "localhost", "7000", odp, "100", "0", folder}, m_dir, true));
    CParseDestConfFile status(odp.c_str(), folder.c_str());
    EXPECT_EQ("1|deck.odp|100|3|TITLE1|" + folder + "/page1.jpg|TITLE2|" + folder + "/page2.jpg|TITLE3|" + folder +
                  "/page3.jpg|",
              Read(status.GetConfigFilename()));
    EXPECT_EQ(1, status.IsNormal());
    ASSERT_EQ(3, status.GetFilePageCount());
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n + 1);
        const char* page = status.GetCurrentFilename(n);
        ASSERT_NE(nullptr, page);
        std::string ref = m_dir + "ref" + std::to_string(n + 1);
        ASSERT_EQ(0, Sh("pdftoppm -png -r 96 -f " + std::to_string(n + 1) + " -l " + std::to_string(n + 1) +
                        " -singlefile '" + m_dir + "deck.pdf' '" + ref + "'"));
        EXPECT_GE(Psnr(page, ref + ".png"), 30.0);
    }
    // Slides differ: page 1 against page 2 is far from a match.
    EXPECT_LT(Psnr(status.GetCurrentFilename(0), m_dir + "ref2.png"), 30.0);

    // "STOP" in the flag file: no page is made.
    Dir("stop");
    Put("stop/deck.odp.flg", "STOP");
    ASSERT_EQ(0, OfficeRunAndWait({kHelpers + "runexport", "localhost", "7000", odp, "100", "0", m_dir + "stop"}, m_dir,
                                  true));
    EXPECT_FALSE(Exists(m_dir + "stop/page1.jpg"));

    // A cut file ends in the failed state without pages.
    Dir("cut");
    std::string cut = m_dir + "cut/cut.odp";
    ASSERT_EQ(0, Sh("head -c 3000 '" + odp + "' > '" + cut + "'"));
    EXPECT_NE(0, OfficeRunAndWait({kHelpers + "runexport", "localhost", "7000", cut, "100", "0", m_dir + "cut"}, m_dir,
                                  true));
    CParseDestConfFile cutStatus(cut.c_str(), (m_dir + "cut").c_str());
    EXPECT_EQ(0, cutStatus.IsNormal());
    EXPECT_EQ(nullptr, cutStatus.GetCurrentFilename(0));
    EXPECT_FALSE(Exists(m_dir + "cut/page1.jpg"));
}

} // namespace
