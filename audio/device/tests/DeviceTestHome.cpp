// Sets up the private home of the device tests before the first test.
#include "audio/device/tests/DeviceTestHome.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace trvae_test {
namespace {

// Returns an empty string when there is no temporary directory or mkdtemp fails, which SetUp turns
// into a test failure. mkdtemp writes the final name over the X's, so it needs the string's own
// buffer.
std::string MakeHome()
{
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "trvae_device_XXXXXX").string();
    const char* dir = ec ? nullptr : mkdtemp(&pattern[0]);
    if (!dir)
        return std::string();
    const std::string home = std::string(dir) + "/";
    std::ofstream rc(home + ".asoundrc");
    rc << "pcm.!default {\n"
          "  type file\n"
          "  slave.pcm \"null\"\n"
          "  file \"" << home << "play.raw\"\n"
          "  infile \"" << home << "capture.raw\"\n"
          "  format \"raw\"\n"
          "}\n";
    // Closing flushes the text; the stream would otherwise hold it until the function returns.
    rc.close();
    // The infile exists from the start, empty, and a capture test puts its own bytes in it.
    WriteFile(home + "capture.raw", std::string());
    // ALSA finds .asoundrc through HOME, so this must come before the first PCM is opened.
    setenv("HOME", home.c_str(), 1);
    return home;
}

class HomeEnvironment : public ::testing::Environment
{
public:
    // Normally the first call of TestHome, so the folder is made here, before a test can start
    // threads.
    void SetUp() override { ASSERT_FALSE(TestHome().empty()); }
    void TearDown() override
    {
        const std::string cmd = "rm -rf '" + TestHome() + "'";
        if (std::system(cmd.c_str()) != 0)
            std::fprintf(stderr, "could not remove %s\n", TestHome().c_str());
    }
};

::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new HomeEnvironment);

}  // namespace

const std::string& TestHome()
{
    // Made once, on the first call, so that each later path lies in the same folder.
    static const std::string home = MakeHome();
    return home;
}

std::string PlayFile()
{
    return TestHome() + "play.raw";
}

std::string CaptureFile()
{
    return TestHome() + "capture.raw";
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A file that is missing or empty reads as an empty string, so a caller cannot tell the two apart.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

}  // namespace trvae_test
