// Loading the shipped module from the outside, and running outside tools
// over bytes, for the module tests.
#pragma once

#include "base/tests/OXTestSupport.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace appshare {
namespace test {

typedef std::vector<uint8_t> Bytes;
typedef int (*PFN_INIT)(char*);
typedef int (*PFN_VOID)();
typedef int (*PFN_GZIP)(unsigned char*, unsigned char*, uint32_t, uint32_t*);

struct Module {
    explicit Module(const std::string& path, int flags = RTLD_NOW | RTLD_LOCAL) { h = dlopen(path.c_str(), flags); }
    // Cleans the module up and leaves it loaded, as a host keeps it: the
    // base runtime's trace objects inside it forget their open trace files
    // by design, which an unload would leave behind as leaks.
    ~Module()
    {
        if (h)
            reinterpret_cast<PFN_VOID>(dlsym(h, "XAsCleanupModule"))();
    }
    template <typename Fn>
    Fn Get(const char* name) const
    {
        return reinterpret_cast<Fn>(dlsym(h, name));
    }
    void* h = nullptr;
};

inline Bytes RunTool(const std::string& command, const Bytes& in)
{
    const std::string src = OXTestHome() + "/mod_in.bin";
    const std::string dst = OXTestHome() + "/mod_out.bin";
    OXTestWriteFile(src, in.data(), in.size());
    std::string out;
    EXPECT_EQ(0, OXTestRun(command + " < " + src + " > " + dst, &out)) << command;
    return OXTestReadFile(dst);
}

inline Bytes Pattern(size_t n)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t((i * 13 + i / 97) & 0xFF);
    return b;
}

}  // namespace test
}  // namespace appshare
