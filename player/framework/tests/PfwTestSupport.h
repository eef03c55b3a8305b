// Helpers of the framework's tests: hex, running a command, a folder of a
// test's own and its files, stream bytes.
#pragma once

#include <glob.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/trvbase/TRVStream.h"
#include "testing/TestScopedEnv.h"
#include "testing/TestTempFolder.h"

inline std::string PfwHex(const uint8_t* p, size_t n)
{
    std::string s;
    char b[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x", p[i]);
        s += b;
    }
    return s;
}

// Standard output of a shell command; its exit status in *pStatus.
inline std::string PfwRun(const std::string& command, int* pStatus = nullptr)
{
    std::string out;
    FILE* f = popen(command.c_str(), "r");
    if (!f) {
        if (pStatus)
            *pStatus = -1;
        return out;
    }
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    int rc = pclose(f);
    if (pStatus)
        *pStatus = rc;
    return out;
}

// A folder of its own under TMPDIR, removed with what it holds.
struct PfwTempDir {
    PfwTempDir() = default;
    PfwTempDir(const PfwTempDir&) = delete;
    PfwTempDir& operator=(const PfwTempDir&) = delete;
    // The paths in it that match pattern, sorted.
    std::vector<std::string> Glob(const std::string& pattern) const
    {
        std::vector<std::string> out;
        glob_t g;
        if (glob((path + "/" + pattern).c_str(), 0, nullptr, &g) == 0)
            for (size_t i = 0; i < g.gl_pathc; ++i)
                out.push_back(g.gl_pathv[i]);
        globfree(&g);
        return out;
    }
    const CTestTempFolder folder{"pfwtest"};
    std::string path = folder.Path();
};

// A file's bytes; empty when it cannot be read.
inline std::string PfwReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The bytes written through a data stream by fn.
template <typename Fn>
std::vector<uint8_t> PfwWrite(Fn fn)
{
    TRVMemoryOutputStream out;
    TRVDataStream ds(out);
    fn(ds);
    TRVStreamBuffer* b = out.GetOutputStreamBuffer();
    return std::vector<uint8_t>(b->GetBufferStart(), b->GetBufferStart() + b->GetBufferSize());
}

// Little-endian u32 words as bytes.
inline std::vector<uint8_t> PfwWords(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> bytes;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(w >> (8 * i)));
    return bytes;
}

using PfwEnvGuard = TestScopedEnv;
