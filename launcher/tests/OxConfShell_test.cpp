// The launcher's install folder, proxy discovery, browser command and
// process lookup, on folders of a private temporary HOME.
#include <gtest/gtest.h>  // ahead of X11, whose None macro would break it

#include "launcher/OxConfShell.h"

#include "launcher/OxConfText.h"
#include "launcher/oxconfapi.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Parameters that FakeGetParam answers from. The map is global because the callback is a plain
// function, so TearDown clears it to keep one test's parameters out of the next. A missing key and
// an empty value differ here: the first is answered with null, the second with a pointer to "".
std::map<std::string, std::string> g_mapParams;

// The pointer returned belongs to the string inside g_mapParams, so it holds only until that entry
// is changed or the map is cleared. The first argument is ignored. The name must not be null,
// because the lookup turns it into a std::string.
const char* FakeGetParam(void*, const char* pchName)
{
    auto it = g_mapParams.find(pchName);
    return it == g_mapParams.end() ? nullptr : it->second.c_str();
}

// Gives a test a folder of its own and a function table that answers from g_mapParams, and puts
// HOME back afterwards. SetUp only remembers HOME; a test that depends on it sets it itself, as it
// belongs to the whole process.
class OxConfShellTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the six X, so this has to be a writable array and
        // not a pointer to a literal.
        char achTemplate[] = "/tmp/oxconfshell-XXXXXX";
        ASSERT_NE(mkdtemp(achTemplate), nullptr);
        m_strDir = achTemplate;
        // The text is copied because a later setenv may invalidate the pointer from getenv.
        // m_bHadHome keeps an unset HOME apart from an empty one, which the string alone could
        // not.
        const char* pchHome = std::getenv("HOME");
        m_bHadHome = pchHome != nullptr;
        if (pchHome)
            m_strHome = pchHome;
        m_hbt.pfnGetParam = FakeGetParam;
    }
    void TearDown() override
    {
        OxDestroyNativeData(nullptr);
        g_mapParams.clear();
        if (m_bHadHome)
            setenv("HOME", m_strHome.c_str(), 1);
        else
            unsetenv("HOME");
        // The folder's name comes from the fixed template plus mkdtemp's letters and digits, so it
        // holds no quote that would end the quoting early.
        const std::string strCommand = "rm -rf '" + m_strDir + "'";
        ASSERT_EQ(std::system(strCommand.c_str()), 0);
    }
    // Writes the text and then sets the exact mode. The temporary stream is destroyed at the end
    // of its statement, so the file is closed before chmod; chmod is used because the mode of a
    // newly created file would depend on the umask.
    void MakeFile(const std::string& strPath, const std::string& strText, mode_t mode = 0644)
    {
        std::ofstream(strPath) << strText;
        ASSERT_EQ(chmod(strPath.c_str(), mode), 0);
    }
    // Builds .mozilla/firefox/<name> with a lock and a prefs.js below the test's folder. A failed
    // assertion in here returns from this helper only; the calling test goes on.
    void MakeProfile(const std::string& strName, int nPid, const std::string& strPrefs)
    {
        const std::string strApp = m_strDir + "/.mozilla/firefox";
        // The results of these two calls are ignored because a second profile finds the folders
        // already there. The profile's own folder must be new, which is why that one is asserted.
        mkdir((m_strDir + "/.mozilla").c_str(), 0700);
        mkdir(strApp.c_str(), 0700);
        const std::string strProfile = strApp + "/" + strName;
        ASSERT_EQ(mkdir(strProfile.c_str(), 0700), 0);
        ASSERT_EQ(symlink(("127.0.0.1:+" + std::to_string(nPid)).c_str(), (strProfile + "/lock").c_str()), 0);
        MakeFile(strProfile + "/prefs.js", strPrefs);
    }

    std::string m_strDir;
    std::string m_strHome;
    bool m_bHadHome = false;
    // The tests hand out this member's address, so the table lives exactly as long as the fixture
    // object of the running test.
    HBTInterface m_hbt = {};
};

// The expected path is HOME, then the product root or ".torva" if there is none, then the version
// if given, with single slashes between and one at the end. A root or version that could leave or
// split the folder name is refused.
TEST_F(OxConfShellTest, InstallDirectory)
{
    // Sized for the length limit, which counts both slashes: 200 + 1 + 53 + 1 = 255 is accepted,
    // while a version of 54 makes 256 and is refused. The limit on the whole path is tested apart:
    // a HOME of 1015 plus the 10 characters of "/apps/1.0/" makes 1025.
    const std::string strLong(200, 'r');
    struct Case {
        const char* name;
        std::optional<std::string> home;  // none: unset
        std::optional<std::string> root;  // none: absent
        std::optional<std::string> version;
        bool bTable;
        std::string strExpected;  // "": refused
    } const kCases[] = {
        {"no table, no HOME", {}, {}, {}, false, "/.torva/"},
        {"no table", "/home/ann", {}, {}, false, "/home/ann/.torva/"},
        {"no table, parameters ignored", "/home/ann", "apps", "1.0", false, "/home/ann/.torva/"},
        {"empty HOME", "", "apps", {}, true, "/apps/"},
        {"root and version", "/home/ann/", "apps", "1.0", true, "/home/ann/apps/1.0/"},
        {"version only", "/home/ann", {}, "2", true, "/home/ann/.torva/2/"},
        {"empty root", "/home/ann", "", "2", true, "/home/ann/.torva/2/"},
        {"root ..", "/home/ann", "..", {}, true, ""},
        {"root .", "/home/ann", ".", {}, true, ""},
        {"root with a slash", "/home/ann", "a/b", {}, true, ""},
        {"root with a newline", "/home/ann", "x\n", {}, true, ""},
        {"version ../..", "/home/ann", "apps", "../..", true, ""},
        {"255 characters together", "/h", strLong, std::string(53, 'v'), true,
         "/h/" + strLong + "/" + std::string(53, 'v') + "/"},
        {"256 characters together", "/h", strLong, std::string(54, 'v'), true, ""},
        {"300-character root", "/h", std::string(300, 'r'), {}, true, ""},
        {"path over 1023", std::string(1015, 'h'), "apps", "1.0", true, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        if (c.home)
            setenv("HOME", c.home->c_str(), 1);
        else
            unsetenv("HOME");
        // Without this, "version only" would still see the root "apps" left by the case before it.
        g_mapParams.clear();
        if (c.root)
            g_mapParams["HbtProductRoot"] = *c.root;
        if (c.version)
            g_mapParams["HbtProductVersion"] = *c.version;
        // HOME and the parameters are in place before the table is handed over, so a case does not
        // depend on whether they are read now or in GetInstallDirectory.
        OxConfSetHbtInterface(nullptr, c.bTable ? &m_hbt : nullptr);
        // Starting from "x" shows that a refusal writes the empty path itself; a buffer left
        // untouched would fail the comparison.
        char achPath[kOxPathSize] = "x";
        // Refused: 0 all the same, with an empty path.
        EXPECT_EQ(GetInstallDirectory(achPath), 0);
        EXPECT_EQ(achPath, c.strExpected);
    }
    // A null buffer is the case reported by the return value; a refused path returns 0 and shows
    // only as an empty string.
    EXPECT_EQ(GetInstallDirectory(nullptr), -1);
    EXPECT_EQ(GetTorvaDirectory(nullptr), -1);
    // 1020 characters plus the 10 of "/.mozilla/" make 1030, over the 1023 that a path may have,
    // so the result is empty rather than cut.
    setenv("HOME", std::string(1020, 'h').c_str(), 1);
    char achLong[kOxPathSize] = "x";
    EXPECT_EQ(GetMozillaDirectory(achLong), 0);
    EXPECT_STREQ(achLong, "");
    unsetenv("HOME");
    char achPath[kOxPathSize];
    ASSERT_EQ(GetTorvaDirectory(achPath), 0);
    EXPECT_STREQ(achPath, "/.torva/");
    setenv("HOME", "/home/ann", 1);
    ASSERT_EQ(GetMozillaDirectory(achPath), 0);
    EXPECT_STREQ(achPath, "/home/ann/.mozilla/");
}

// A profile counts as the browser's when the number in its lock is the id of this process or of
// its parent. The test therefore writes its own ids into locks and sees from the host returned
// which prefs.js was read.
TEST_F(OxConfShellTest, ProxyProfiles)
{
    // Points the search at the test's folder, so that the profiles of the user running the test
    // have no influence.
    setenv("HOME", m_strDir.c_str(), 1);
    const std::string strManual =
        "user_pref(\"network.proxy.type\", 1);\nuser_pref(\"network.proxy.http\", \"10.1.1.1\");\n"
        "user_pref(\"network.proxy.http_port\", 3128);\n";
    struct Case {
        const char* name;
        int nPid;
        const char* http;
    } const kCases[] = {
        {"ours", static_cast<int>(getpid()), "10.1.1.1"},
        {"our parent", static_cast<int>(getppid()), "10.1.1.1"},
        {"another browser", 999999, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // MakeProfile insists on creating the profile folder, so the one from the previous case
        // has to go first.
        ASSERT_EQ(std::system(("rm -rf '" + m_strDir + "/.mozilla'").c_str()), 0);
        MakeProfile("p.default", c.nPid, strManual);
        // New empty buffers for each case: for a foreign profile the test expects them to stay
        // empty, and a host left from the case before would hide a failure or cause one.
        char achType[kOxProxyTypeSize] = "", achHttp[kOxProxyHostSize] = "", achPort[kOxProxyPortSize] = "";
        char achSsl[kOxProxyHostSize] = "", achSslPort[kOxProxyPortSize] = "";
        GetProxyInfo(achType, achHttp, achPort, achSsl, achSslPort);
        EXPECT_STREQ(achHttp, c.http);
        EXPECT_STREQ(achPort, c.http[0] ? "3128" : "");
    }

    // Two profiles of ours: the first in directory order is read, and only
    // that one; "plugins" and plain files are passed over.
    ASSERT_EQ(std::system(("rm -rf '" + m_strDir + "/.mozilla'").c_str()), 0);
    // The three hosts differ, so the one that comes back names the profile that was read.
    MakeProfile("one", static_cast<int>(getpid()), "user_pref(\"network.proxy.http\", \"first\");\n");
    MakeProfile("two", static_cast<int>(getpid()), "user_pref(\"network.proxy.http\", \"second\");\n");
    MakeProfile("three", 999999, "user_pref(\"network.proxy.http\", \"other\");\n");
    mkdir((m_strDir + "/.mozilla/plugins").c_str(), 0700);
    MakeFile(m_strDir + "/.mozilla/profiles.ini", "[General]\n");
    std::string strFirst;
    // The order in which readdir returns entries is up to the file system, so the test finds out
    // here which of the two comes first. That holds as long as the folder does not change before
    // GetProxyInfo runs.
    DIR* pDir = opendir((m_strDir + "/.mozilla/firefox").c_str());
    ASSERT_NE(pDir, nullptr);
    while (const dirent* pEntry = readdir(pDir)) {
        const std::string strName = pEntry->d_name;
        if (strFirst.empty() && (strName == "one" || strName == "two"))
            strFirst = strName;
    }
    closedir(pDir);
    char achType[kOxProxyTypeSize] = "", achHttp[kOxProxyHostSize] = "", achPort[kOxProxyPortSize] = "";
    char achSsl[kOxProxyHostSize] = "", achSslPort[kOxProxyPortSize] = "";
    GetProxyInfo(achType, achHttp, achPort, achSsl, achSslPort);
    EXPECT_STREQ(achHttp, strFirst == "one" ? "first" : "second");

    // Without a parent in its pid namespace getppid() is 0: a lock that
    // holds no number (read as 0) is then not taken for the browser's.
    ASSERT_EQ(std::system(("rm -rf '" + m_strDir + "/.mozilla'").c_str()), 0);
    MakeProfile("nonumber", 999999, "user_pref(\"network.proxy.http\", \"nobody's\");\n");
    const std::string strLock = m_strDir + "/.mozilla/firefox/nonumber/lock";
    // MakeProfile can only write a lock with a number, so the link is replaced by one that ends at
    // the colon.
    ASSERT_EQ(unlink(strLock.c_str()), 0);
    ASSERT_EQ(symlink("127.0.0.1:", strLock.c_str()), 0);
    // Two forks are needed: unshare(CLONE_NEWPID) leaves the caller where it is and puts only its
    // later children into the new namespace. The first child keeps the change away from the test
    // process; the second is the one whose parent lies outside, so its getppid() is 0.
    const pid_t nChild = fork();
    ASSERT_GE(nChild, 0);
    if (nChild == 0) {
        // A user of its own lets a process without privileges in.
        if (unshare(CLONE_NEWPID) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWPID) != 0)
            _exit(2);
        const pid_t nInner = fork();
        if (nInner == 0) {
            char achT[kOxProxyTypeSize] = "", achH[kOxProxyHostSize] = "", achP[kOxProxyPortSize] = "";
            char achS[kOxProxyHostSize] = "", achSP[kOxProxyPortSize] = "";
            GetProxyInfo(achT, achH, achP, achS, achSP);
            // Exit 3 means the parent's id was visible after all, so the case proved nothing; 1
            // means a host was read from the numberless lock; 0 is the wanted result. _exit skips
            // the exit handlers and buffered output inherited from the test program.
            _exit(getppid() != 0 ? 3 : achH[0] ? 1 : 0);
        }
        // Failures around the inner process become code 4, and otherwise its own code is passed
        // on, so the test sees one status for both levels.
        int nInnerStatus = 0;
        if (nInner < 0 || waitpid(nInner, &nInnerStatus, 0) != nInner || !WIFEXITED(nInnerStatus))
            _exit(4);
        _exit(WEXITSTATUS(nInnerStatus));
    }
    int nStatus = 0;
    ASSERT_EQ(waitpid(nChild, &nStatus, 0), nChild);
    ASSERT_TRUE(WIFEXITED(nStatus));
    EXPECT_EQ(WEXITSTATUS(nStatus), 0) << "1: the lock without a number was taken; 2-4: no pid namespace";

    // No .mozilla at all: every field stays empty.
    setenv("HOME", (m_strDir + "/nowhere").c_str(), 1);
    // achHttp still holds the host from the two-profile check, so it is emptied before the call
    // that must not fill it.
    achHttp[0] = '\0';
    GetProxyInfo(achType, achHttp, achPort, achSsl, achSslPort);
    EXPECT_STREQ(achHttp, "");
    // With a null buffer the call just has to return; there is nothing to compare.
    GetProxyInfo(nullptr, achHttp, achPort, achSsl, achSslPort);
}

// Lays out a small system tree in the test's folder and checks which command is chosen for a given
// browser executable, and which remote client is found beside it.
TEST_F(OxConfShellTest, BrowserCommand)
{
    const std::string strLib = m_strDir + "/usr/lib";
    const std::string strBin = m_strDir + "/usr/bin";
    // mkdir makes one level at a time, so parents are listed before their children.
    for (const std::string& strDir : {m_strDir + "/usr", strLib, strBin, strLib + "/firefox-3.6",
                                      m_strDir + "/opt", m_strDir + "/opt/web", m_strDir + "/opt/moz"})
        ASSERT_EQ(mkdir(strDir.c_str(), 0755), 0);
    // Empty files will do, because the expected answers depend on names, places and the executable
    // bit, not on contents.
    MakeFile(strBin + "/firefox", "", 0755);
    MakeFile(strLib + "/firefox-3.6/firefox-bin", "", 0755);
    MakeFile(m_strDir + "/opt/web/browser-bin", "", 0755);
    MakeFile(m_strDir + "/opt/moz/mozilla-bin", "", 0755);
    MakeFile(m_strDir + "/opt/moz/run-mozilla.sh", "", 0755);
    MakeFile(m_strDir + "/opt/moz/firefox-xremote-client", "", 0755);
    MakeFile(m_strDir + "/opt/web/mozilla-xremote-client", "", 0644);  // not executable
    struct Case {
        const char* name;
        std::string strExe;
        std::string strCommand;
        bool bUnknown;
    } const kCases[] = {
        {"library folder to bin", strLib + "/firefox-3.6/firefox-bin", strBin + "/firefox", false},
        {"unknown browser", m_strDir + "/opt/web/browser-bin", "browser", true},
        {"through run-mozilla.sh", m_strDir + "/opt/moz/mozilla-bin",
         m_strDir + "/opt/moz/run-mozilla.sh " + m_strDir + "/opt/moz/mozilla-bin", false},
        {"program as it is", strBin + "/firefox", strBin + "/firefox", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        char achCommand[kOxPathSize];
        bool bUnknown = false;
        // The library and bin folders are arguments, which lets the test use its own tree in place
        // of the system's. A program below the first is expected to be started by its name in the
        // second.
        OxBrowserCommand(c.strExe.c_str(), achCommand, sizeof(achCommand), strLib.c_str(), strBin.c_str(), &bUnknown);
        EXPECT_EQ(achCommand, c.strCommand);
        EXPECT_EQ(bUnknown, c.bUnknown);
    }
    char achClient[kOxPathSize];
    // The client's name need not match the browser's: mozilla-bin gets firefox-xremote-client
    // because it is the executable client in the same folder.
    ASSERT_TRUE(OxBrowserClient((m_strDir + "/opt/moz/mozilla-bin").c_str(), achClient, sizeof(achClient)));
    EXPECT_EQ(std::string(achClient), m_strDir + "/opt/moz/firefox-xremote-client");
    // A client does lie in this folder, but with mode 0644, so it does not count.
    EXPECT_FALSE(OxBrowserClient((m_strDir + "/opt/web/browser-bin").c_str(), achClient, sizeof(achClient)));
}

// Ends the children a test started, also when an assertion returns early.
class ChildGuard {
public:
    // SIGKILL cannot be ignored, so the wait that follows ends soon. Until that wait a finished
    // child keeps its id, so the signal cannot reach some other process that was given the same
    // number.
    ~ChildGuard()
    {
        for (pid_t pid : m_vecPids) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    std::vector<pid_t> m_vecPids;
};

TEST_F(OxConfShellTest, ProcessLookup)
{
    // Two children of ours running the same program with a mark of their own:
    // the seconds carry this process's id in a fixed width, so that no other
    // process (another copy of this test beside it) shows the same words,
    // nor a mark that holds ours. The pipe's end closes in each child at its
    // exec.
    char achMark[32];
    // Process id 4242 gives "0000004242", so the argument becomes "31.41590000004242": still a
    // number of seconds that sleep accepts, and long enough to find the children running.
    std::snprintf(achMark, sizeof(achMark), "%010d", static_cast<int>(getpid()));
    const std::string strSeconds = std::string("31.4159") + achMark;
    const std::string strOther = std::string("27.1828") + achMark;
    int anPipe[2];
    // Used as a signal that the children have reached their exec. Close-on-exec shuts their copies
    // of the writing end, and a child whose exec fails shuts them by exiting, so the read below
    // ends either way.
    ASSERT_EQ(pipe2(anPipe, O_CLOEXEC), 0);
    ChildGuard children;
    for (int i = 0; i < 2; ++i) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The program's first argument is the full path, which is what "/bin/sleep" is matched
            // against and what "/usr/bin/sleep" must not match.
            execl("/bin/sleep", "/bin/sleep", strSeconds.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // Recorded at once, so that an assertion failing later still has this child ended by the
        // guard.
        children.m_vecPids.push_back(pid);
    }
    // The parent's own writing end must be closed first; as long as it is open the read would wait
    // forever.
    close(anPipe[1]);
    char cByte;
    // Nothing is ever written, so 0 means end of file: no child holds the writing end any more.
    ASSERT_EQ(read(anPipe[0], &cByte, 1), 0);
    close(anPipe[0]);
    // The pipe closes early in each exec, before the new program's arguments
    // are in place: until then its command line reads empty.
    for (pid_t pid : children.m_vecPids) {
        const std::string strPath = "/proc/" + std::to_string(pid) + "/cmdline";
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::string strLine;
        // The file is opened anew in each round to see its present content. The deadline turns a
        // child that never gets its arguments, such as one whose exec failed, into a failed
        // assertion instead of an endless loop.
        while (strLine.find(strSeconds) == std::string::npos && std::chrono::steady_clock::now() < end) {
            std::ifstream in(strPath);
            strLine.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            if (strLine.find(strSeconds) == std::string::npos)
                std::this_thread::yield();
        }
        ASSERT_NE(strLine.find(strSeconds), std::string::npos) << "child " << pid << " never showed its arguments";
    }
    int anPid[4];
    int nNum = 0;
    const passwd* pUser = getpwuid(geteuid());
    const char* pchUser = pUser ? pUser->pw_name : nullptr;
    const std::string strByName = "sleep " + strSeconds;
    // A parent of 0 accepts any parent. The words are compared whole, so "sleeper" does not match
    // sleep; a name without a folder matches whatever folder the program was started from.
    struct Case {
        const char* name;
        std::string file;
        int nPPid;
        int nCapacity;
        int nExpected;
    } const kCases[] = {
        {"by name", strByName, static_cast<int>(getpid()), 4, 2},
        {"any parent", strByName, 0, 4, 2},
        {"by full path", "/bin/" + strByName, 0, 4, 2},
        {"other full path", "/usr/bin/" + strByName, 0, 4, 0},
        {"other parent", strByName, 1, 4, 0},
        {"other argument", "sleep " + strOther, 0, 4, 0},
        {"other program", "sleeper " + strSeconds, 0, 4, 0},
        // Only blanks part the words.
        {"a tab is no separator", "sleep\t" + strSeconds, 0, 4, 0},
        {"capacity one", strByName, 0, 1, 1},
        {"capacity none", strByName, 0, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The count goes both ways: capacity of the array on entry, ids found on return. It must
        // be set again before each call. With two children running, a capacity of 1 gives 1, so
        // the result never exceeds the array.
        nNum = c.nCapacity;
        EXPECT_EQ(IsRunning(c.file.c_str(), nullptr, c.nPPid, anPid, &nNum), c.nExpected);
        EXPECT_EQ(nNum, c.nExpected);
    }
    nNum = 4;
    EXPECT_EQ(IsRunning(strByName.c_str(), "no-such-user-here", 0, anPid, &nNum), 0);
    // A null user accepts any user, as the calls above show, so without a name the next call would
    // pass without testing the user at all.
    ASSERT_NE(pchUser, nullptr);
    nNum = 4;
    EXPECT_EQ(IsRunning(strByName.c_str(), pchUser, 0, anPid, &nNum), 2);
    std::vector<pid_t> vecFound(anPid, anPid + 2);
    // Sorted on both sides because only the set of ids matters, not the order in which the
    // processes were found or started.
    std::sort(vecFound.begin(), vecFound.end());
    std::vector<pid_t> vecOurs = children.m_vecPids;
    std::sort(vecOurs.begin(), vecOurs.end());
    EXPECT_EQ(vecFound, vecOurs) << "the ids found are those of our children";

    // Null arguments find nothing and touch nothing.
    nNum = 4;
    EXPECT_EQ(IsRunning(nullptr, nullptr, 0, anPid, &nNum), 0);
    // The count is still written: 4 goes in and 0 comes out, so a caller never takes its own
    // capacity for a number of hits.
    EXPECT_EQ(nNum, 0);
    nNum = 4;
    EXPECT_EQ(IsRunning(strByName.c_str(), nullptr, 0, nullptr, &nNum), 0);
    EXPECT_EQ(nNum, 0);
    EXPECT_EQ(IsRunning(strByName.c_str(), nullptr, 0, anPid, nullptr), 0);
}

// The object handed out is the address 1, a mark that differs from null and must not be
// dereferenced. Both ways of creating it agree, and a null place to store it is accepted.
TEST(OxConfShellExports, NativeDataIsADummy)
{
    void* pObject = nullptr;
    OxCreateNativeDataEx(&pObject);
    EXPECT_EQ(pObject, reinterpret_cast<void*>(1));
    OxCreateNativeDataEx(nullptr);
    EXPECT_EQ(OxCreateNativeData(), reinterpret_cast<void*>(1));
}

}  // namespace
