// Test helpers of the VP8 tests: IVF wrapping of encoded frames for ffmpeg
// and ffprobe, and capturing what a tool prints.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vpxtest {

inline void Put32(std::vector<uint8_t>& v, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

// IVF container: a 32-byte file header, then a 12-byte header per frame.
inline std::vector<uint8_t> WrapIvf(const std::vector<std::vector<uint8_t>>& frames, uint16_t w, uint16_t h, uint32_t rate)
{
    std::vector<uint8_t> v = {'D', 'K', 'I', 'F', 0, 0, 32, 0, 'V', 'P', '8', '0',
                              uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8)};
    Put32(v, rate);
    Put32(v, 1);
    Put32(v, static_cast<uint32_t>(frames.size()));
    Put32(v, 0);
    uint32_t index = 0;
    for (const std::vector<uint8_t>& f : frames) {
        Put32(v, static_cast<uint32_t>(f.size()));
        Put32(v, index++);
        Put32(v, 0);
        v.insert(v.end(), f.begin(), f.end());
    }
    return v;
}

// Runs a command line of our own fixed arguments and returns what it printed.
inline std::string Capture(const std::string& cmd)
{
    std::string out;
    if (FILE* p = popen((cmd + " </dev/null 2>&1").c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

} // namespace vpxtest
