// A temporary home for each test program under TMPDIR (else /tmp), set up
// before any static object of the library reads its settings, and removed at
// exit; a program that crashes leaves it in the run's temporary folder.
#include "base/tests/OXTestSupport.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

namespace {

class TestHome {
public:
    TestHome()
    {
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        std::string tmpl = (base / "oxbase-test-XXXXXX").string();
        if (ec || !mkdtemp(&tmpl[0]))
            abort();
        m_path = tmpl;
        mkdir((m_path + "/conf").c_str(), 0700);
        mkdir((m_path + "/logs").c_str(), 0700);
        setenv("TORVA_MS_HOME", m_path.c_str(), 1);
        setenv("TORVA_TRACE_KEY", kOXTestKeyHex, 1);
        setenv("TORVA_TRACE_IV", kOXTestIvHex, 1);
        m_owner = getpid();
    }

    ~TestHome()
    {
        // Forked children leave the folder to the process that made it.
        if (getpid() == m_owner) {
            std::error_code ec;
            std::filesystem::remove_all(m_path, ec);
        }
    }

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    pid_t m_owner = 0;
};

// Runs before the default-priority static objects of every unit, the
// library's "Log" trace object among them.
__attribute__((init_priority(101))) TestHome g_testHome;

}  // namespace

const std::string& OXTestHome()
{
    return g_testHome.Path();
}

void OXTestWriteConfig(const std::string& text)
{
    std::ofstream out(OXTestHome() + "/conf/torva.cfg", std::ios::binary | std::ios::trunc);
    out << text;
}

std::string OXTestScript(const char* name)
{
    return std::string(OX_TEST_SCRIPT_DIR) + "/" + name;
}

int OXTestRun(const std::string& command, std::string* output)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), pipe)) > 0) {
        if (output)
            output->append(buf, n);
    }
    int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool OXTestWriteFile(const std::string& path, const void* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

std::vector<uint8_t> OXTestReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string OXTestHex(const void* data, size_t size)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
        hex += kDigits[p[i] >> 4];
        hex += kDigits[p[i] & 15];
    }
    return hex;
}

std::vector<uint8_t> OXTestUnhex(const std::string& hex)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

bool OXTestEventually(const std::function<bool()>& pred)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
