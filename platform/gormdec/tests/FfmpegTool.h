// Test helpers shared by the codec module tests: a scratch folder, whole-file
// reads and writes, and running ffmpeg/ffprobe, which the tests need.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace gormtest {

// A private folder under the system's temporary folder, removed on exit.
class CScratchDir
{
public:
    CScratchDir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "gormtestXXXXXX").string();
        if (mkdtemp(tmpl.data()))
            m_Path = tmpl;
    }
    ~CScratchDir()
    {
        std::error_code ec;
        if (!m_Path.empty())
            std::filesystem::remove_all(m_Path, ec);
    }
    std::string operator/(const std::string& name) const { return (m_Path / name).string(); }
    bool Ok() const { return !m_Path.empty(); }

private:
    std::filesystem::path m_Path;
};

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::string ReadText(const std::string& path)
{
    const std::vector<uint8_t> b = ReadFile(path);
    return std::string(b.begin(), b.end());
}

// True when the tool runs; the tests fail, not skip, without it.
inline bool HaveTool(const char* tool)
{
    const std::string cmd = std::string(tool) + " -version >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// Runs a shell command line made only of our own fixed arguments and paths
// inside the scratch folder; true on exit status 0.
inline bool Run(const std::string& cmd)
{
    return std::system((cmd + " </dev/null >/dev/null 2>&1").c_str()) == 0;
}

} // namespace gormtest
