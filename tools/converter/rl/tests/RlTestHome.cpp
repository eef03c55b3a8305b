// The test program's home directory and trace readers.
#include "tools/converter/rl/tests/RlTestHome.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "tools/converter/rl/T120Trace.h"

namespace rltest {

namespace {

// Makes a throwaway home directory for the test program and reads back what the trace writes
// there. The first Home() call creates the tree and points TORVA_MS_HOME at it; the registered
// gtest environment makes sure of that call, installs the trace, and removes the tree after the
// tests. NewInfoLines compares two readings of the info log taken around a callback. RunChild
// starts this same executable through a symlink; a process that finds RL_CHILD_HOME set uses that
// directory as it is and leaves its removal to the parent.
std::string MakeHome()
{
    // A child started by RunChild keeps the home its parent made for it.
    if (const char* home = std::getenv("RL_CHILD_HOME"))
        return home;
    std::string home = (std::filesystem::temp_directory_path() / "rl_tests_XXXXXX").string();
    if (!mkdtemp(&home[0]))
        std::abort();
    mkdir((home + "/logs").c_str(), 0700);
    mkdir((home + "/conf").c_str(), 0700);
    WriteText(home + "/conf/torva.cfg", "[Trace]\nFlushPerLines=1\n");
    setenv("TORVA_MS_HOME", home.c_str(), 1);
    return home;
}

class HomeEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Home() comes first because it sets TORVA_MS_HOME and writes the configuration before the
        // trace is installed.
        Home();
        rvntool::InstallT120Trace();
    }
    void TearDown() override
    {
        if (!std::getenv("RL_CHILD_HOME")) {
            std::error_code ec;
            std::filesystem::remove_all(Home(), ec);
        }
    }
};

// Initialising this at namespace scope registers the environment before the tests run; gtest then
// owns the object and deletes it.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new HomeEnvironment);

}  // namespace

const std::string& Home()
{
    static const std::string home = MakeHome();
    return home;
}

std::string Today()
{
    const time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char text[32];
    std::snprintf(text, sizeof(text), "%02d%02d%04d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
    return text;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // If the file cannot be opened, nothing is inserted and the result is empty, so a log not yet
    // written counts as size 0 in NewInfoLines.
    text << in.rdbuf();
    return text.str();
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> FilesStartingWith(const std::string& dir, const std::string& prefix)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string InfoLog()
{
    rvntool::T120_Trace::instance();
    const std::string name = std::string(rvntool::T120_Trace::get_process_name()) + "_info_" + Today() + "_0." +
                             std::to_string(getpid()) + ".log";
    return ReadText(Home() + "/logs/" + name);
}

std::string NewInfoLines(const std::function<void()>& f)
{
    const size_t before = InfoLog().size();
    f();
    const std::string after = InfoLog();
    // The trace marker may stand before the first new line; a fresh file has
    // none before it.
    const size_t marker = std::strlen(rvntool::kTraceMarker);
    // With a marker of 8 bytes, say, a log that held 100 bytes is cut from byte 92, so the result
    // can begin with 8 old bytes.
    const size_t from = before >= marker ? before - marker : 0;
    return after.size() > before ? after.substr(from) : std::string();
}

// RL_CHILD_HOME is not set here: unless env carries it, the child makes a home of its own.
int RunChild(const std::string& link_name, const std::string& env, const std::string& test)
{
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (n <= 0)
        return -1;
    exe[n] = '\0';
    std::string dir = Home() + "/link_XXXXXX";
    if (!mkdtemp(&dir[0]))
        return -1;
    const std::string link = dir + "/" + link_name;
    if (symlink(exe, link.c_str()) != 0)
        return -1;
    // The child runs its one test whole, whatever shard of the tests this
    // program runs: the shard it would inherit may not hold that test.
    const std::string cmd = "GTEST_TOTAL_SHARDS=1 GTEST_SHARD_INDEX=0 " + env + " " + link +
                            " --gtest_also_run_disabled_tests --gtest_filter=" + test + " >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    // -1 marks a failed setup or a shell that did not exit normally; a real exit status lies in 0
    // to 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace rltest
