// Helpers of the converter's tests: a private directory per test, running
// the built rvntool, and capturing what the in-process readers print.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/tests/CryptoTestUtil.h"

namespace rvn_test {

using crypto_test::ReadFile;
using crypto_test::RunTool;
using crypto_test::WriteFile;

// A new empty directory under the test program's private home.
std::string NewTestDir(const std::string& name);

struct ToolRun
{
    int status = -1;
    std::string out;
    std::string err;
};
// Runs the built rvntool (or the copy of it at program) with the given
// arguments (each quoted for the shell) in the working directory dir.
ToolRun RunRvntool(const std::vector<std::string>& args, const std::string& dir = ".",
                   const std::string& program = RVNTOOL_PATH);
// The same as a user whom permission bits bind, also when the tests run as
// root (which reads and writes whatever the bits say).
ToolRun RunRvntoolUnprivileged(const std::vector<std::string>& args, const std::string& dir);

// The lines of a run's standard error, without the progress lines that a
// carriage return overwrites.
std::vector<std::string> ErrorLines(const std::string& err);

// Standard output and standard error of the code run between Start and Stop.
class CapturedOutput
{
public:
    void Start();
    void Stop();
    const std::string& out() const { return m_out; }
    const std::string& err() const { return m_err; }

private:
    std::string m_out;
    std::string m_err;
};

// The test default IV, as bytes, configured for the crypto layer.
std::string DefaultIV();
void ConfigureDefaultIV(bool bSet);

}  // namespace rvn_test
