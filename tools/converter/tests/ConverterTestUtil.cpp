// Shared set-up of the converter's tests.
#include "tools/converter/tests/ConverterTestUtil.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "testing/TestCapture.h"

namespace rvn_test {

namespace {

// One private home for the whole test program: the crypto settings are read
// from the environment only, never from the user's configuration.
::testing::Environment* const kHome = ::testing::AddGlobalTestEnvironment(new CmTestHome);

std::string Quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

}  // namespace

std::string NewTestDir(const std::string& name)
{
    const std::string dir = CmTestHome::Dir() + "/" + name;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir);
    return dir;
}

namespace {

ToolRun RunCommand(const std::string& prefix, const std::vector<std::string>& args, const std::string& dir,
                   const std::string& program)
{
    static int s_count = 0;
    const std::string errPath = CmTestHome::Dir() + "/rvntool_err" + std::to_string(++s_count);
    std::string cmd = "cd " + Quote(dir) + " && " + prefix + Quote(program);
    for (const std::string& a : args)
        cmd += " " + Quote(a);
    cmd += " 2>" + Quote(errPath);
    ToolRun run;
    run.status = RunTool(cmd, &run.out);
    run.err = ReadFile(errPath);
    return run;
}

}  // namespace

ToolRun RunRvntool(const std::vector<std::string>& args, const std::string& dir, const std::string& program)
{
    return RunCommand("", args, dir, program);
}

ToolRun RunRvntoolUnprivileged(const std::vector<std::string>& args, const std::string& dir)
{
    // Root is mapped to an ordinary user of a user namespace of its own: it
    // still owns what root owns, but holds no capability there, so the owner
    // bits decide as they do for anyone.
    const std::string prefix = geteuid() == 0 ? "unshare --user --map-user=65534 --map-group=65534 " : "";
    return RunCommand(prefix, args, dir, RVNTOOL_PATH);
}

std::vector<std::string> ErrorLines(const std::string& err)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < err.size()) {
        size_t end = err.find('\n', at);
        if (end == std::string::npos)
            end = err.size();
        std::string line = err.substr(at, end - at);
        const size_t cr = line.rfind('\r');
        if (cr != std::string::npos)
            line = line.substr(cr + 1);
        if (!line.empty())
            lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

void CapturedOutput::Start()
{
    std::fflush(stdout);
    std::fflush(stderr);
    TestCaptureStdout();
    TestCaptureStderr();
}

void CapturedOutput::Stop()
{
    std::fflush(stdout);
    std::fflush(stderr);
    m_out = TestGetCapturedStdout();
    m_err = TestGetCapturedStderr();
}

std::string DefaultIV()
{
    return crypto_test::FromHex(crypto_test::kDefaultIVHex);
}

void ConfigureDefaultIV(bool bSet)
{
    if (bSet)
        setenv(CM_CRYPTO_DEFAULT_IV_ENV, crypto_test::kDefaultIVHex, 1);
    else
        unsetenv(CM_CRYPTO_DEFAULT_IV_ENV);
    CCmCryptoSettings::Reload();
}

}  // namespace rvn_test
