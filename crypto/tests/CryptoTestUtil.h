// Helpers of the crypto tests: running the outside tools (openssl, python3)
// that check our results, hex and file helpers, and the crypto settings the
// tests supply themselves.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "crypto/CmBase64Algorithm.h"
#include "crypto/CmCryptoSettings.h"
#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "toolkit/tests/CmTestHome.h"

namespace crypto_test {

// Every crypto test program runs in a private home directory.
inline ::testing::Environment* const kTestHome = ::testing::AddGlobalTestEnvironment(new CmTestHome);

// The default AES IV the tests configure.
constexpr const char* kDefaultIVHex = "000102030405060708090a0b0c0d0e0f";
constexpr const char* kTicketRN = "test-only built-in random-number text of the version-1 tickets";
constexpr const char* kRandomSeed = "test-only\tseed\ttext";

inline std::string TempPath(const std::string& name)
{
    return CmTestHome::Dir() + "/" + name;
}

// Runs a shell command; its standard output goes to *out. Returns the exit
// status, or -1 when the command could not be started.
inline int RunTool(const std::string& cmd, std::string* out = nullptr)
{
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe)
        return -1;
    std::string text;
    char buf[4096];
    size_t n = 0;
    while ((n = fread(buf, 1, sizeof(buf), pipe)) > 0)
        text.append(buf, n);
    const int status = pclose(pipe);
    if (out)
        *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a python3 program given as text and returns its standard output
// without the trailing line break; fails the test when python3 fails.
inline std::string Python(const std::string& program)
{
    static int s_count = 0;
    const std::string path = TempPath("prog" + std::to_string(++s_count) + ".py");
    WriteFile(path, program);
    std::string out;
    const int rc = RunTool("python3 " + path, &out);
    EXPECT_EQ(rc, 0) << "python3 failed:\n" << program;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

inline std::string Hex(const void* data, size_t len)
{
    static const char kDigits[] = "0123456789abcdef";
    const unsigned char* p = static_cast<const unsigned char*>(data);
    std::string s;
    for (size_t i = 0; i < len; ++i) {
        s += kDigits[p[i] >> 4];
        s += kDigits[p[i] & 15];
    }
    return s;
}

inline std::string Hex(const std::string& bytes)
{
    return Hex(bytes.data(), bytes.size());
}

inline std::string FromHex(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

inline LPBYTE Bytes(const std::string& s)
{
    return reinterpret_cast<LPBYTE>(const_cast<char*>(s.data()));
}

// What `openssl enc <args>` makes of data.
inline std::string OpensslEnc(const std::string& args, const std::string& data)
{
    const std::string in = TempPath("enc.in");
    const std::string out = TempPath("enc.out");
    WriteFile(in, data);
    const std::string cmd = "openssl enc " + args + " -in " + in + " -out " + out;
    EXPECT_EQ(RunTool(cmd), 0) << cmd;
    return ReadFile(out);
}

// Deterministic test bytes.
inline std::string Pattern(size_t len, unsigned seed = 1)
{
    std::string s(len, '\0');
    for (size_t i = 0; i < len; ++i)
        s[i] = static_cast<char>((i * 131 + seed * 17 + (i >> 3)) & 0xFF);
    return s;
}

// Sets or clears the three crypto settings in the environment and makes the
// library look again.
inline void ConfigureSecrets(bool bSet)
{
    if (bSet) {
        setenv(CM_CRYPTO_DEFAULT_IV_ENV, kDefaultIVHex, 1);
        setenv(CM_CRYPTO_TICKET_RN_ENV, kTicketRN, 1);
        setenv(CM_CRYPTO_RANDOM_SEED_ENV, kRandomSeed, 1);
    } else {
        unsetenv(CM_CRYPTO_DEFAULT_IV_ENV);
        unsetenv(CM_CRYPTO_TICKET_RN_ENV);
        unsetenv(CM_CRYPTO_RANDOM_SEED_ENV);
    }
    CCmCryptoSettings::Reload();
}

// A test with the crypto settings supplied and the recording trace cleared.
class CryptoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ConfigureSecrets(true);
        ASSERT_TRUE(m_trace.IsLoaded()) << TrvTraceDoubleClient::LibraryPath();
        m_trace.Clear();
    }
    void TearDown() override { ConfigureSecrets(false); }

    TrvTraceDoubleClient m_trace;
};

}  // namespace crypto_test
