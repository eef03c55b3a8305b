// In-memory input files and a scratch directory for the fuzz targets.
#include "tools/converter/fuzz/FuzzFiles.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "testing/TestTempFolder.h"

namespace rvn_fuzz {

std::string InputFile(const uint8_t* data, size_t size)
{
    // One descriptor serves every call, so the file is cut to zero first; otherwise a 3-byte input
    // after a 10-byte one would keep 7 old bytes at its end.
    static const int s_fd = memfd_create("rvn_fuzz_input", 0);
    if (s_fd < 0 || ftruncate(s_fd, 0) != 0)
        std::abort();
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(s_fd, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0)
            std::abort();
        done += static_cast<size_t>(n);
    }
    // Opening this name makes a new file description that starts at offset 0, whatever was read
    // through an earlier one.
    return "/proc/self/fd/" + std::to_string(s_fd);
}

const std::string& WorkDir()
{
    static const CTestTempFolder s_dir("rvn_fuzz.");
    return s_dir.Path();
}

void QuietStdout()
{
    static const bool s_done = std::freopen("/dev/null", "w", stdout) != nullptr;
    (void)s_done;
}

void QuietStderr()
{
    static FILE* const s_null = std::fopen("/dev/null", "w");
    if (s_null)
        stderr = s_null;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    // fclose is part of the test because buffered bytes may fail to reach the file only when it
    // flushes them.
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0)
        std::abort();
}

std::vector<std::string> Parts(const uint8_t* data, size_t size, size_t count)
{
    std::vector<std::string> parts;
    size_t pos = 0;
    // Written as i + 1 < count so that a count of 0 does not wrap; it yields one part, like 1.
    for (size_t i = 0; i + 1 < count; ++i) {
        size_t length = 0;
        for (size_t b = 0; b < 4 && pos < size; ++b, ++pos)
            length |= size_t(data[pos]) << (8 * b);
        // With count 2, the bytes 05 00 00 00 61 62 give length 5, cut to the 2 left: the parts
        // are "ab" and an empty string.
        length = std::min(length, size - pos);
        parts.emplace_back(reinterpret_cast<const char*>(data + pos), length);
        pos += length;
    }
    parts.emplace_back(reinterpret_cast<const char*>(data + pos), size - pos);
    return parts;
}

void EmptyDir(const std::string& dir)
{
    // With ec, a directory that cannot be opened gives an empty range instead of an exception.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        std::filesystem::remove_all(e.path(), ec);
}

}  // namespace rvn_fuzz
