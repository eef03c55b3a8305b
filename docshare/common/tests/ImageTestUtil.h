// Helpers of the image tests: a scratch folder, outside tools run through the
// shell, and BMP files read into plain 24-bit rows.
#pragma once

#include "base/tests/OXTestSupport.h"
#include "common/LittleEndian.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace imagetest {

inline const std::string& ScratchDir()
{
    static const std::string dir = [] {
        std::string d = OXTestHome() + "/image";
        std::string cmd = "mkdir -p '" + d + "'";
        OXTestRun(cmd, nullptr);
        return d;
    }();
    return dir;
}

inline std::string Scratch(const std::string& name)
{
    return ScratchDir() + "/" + name;
}

// Runs a command; its output in *out when given. Exit status.
inline int Shell(const std::string& cmd, std::string* out = nullptr)
{
    std::string sink;
    return OXTestRun(cmd, out ? out : &sink);
}

inline std::vector<uint8_t> Bytes(const std::string& path)
{
    return OXTestReadFile(path);
}

// A picture as blue, green, red triples, top row first, no padding.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bgr;
    const uint8_t* At(int x, int y) const { return &bgr[(size_t(y) * width + x) * 3]; }
};

// An uncompressed BMP file of 8 (palette), 24 or 32 bits.
inline bool ReadBmp(const std::vector<uint8_t>& f, Picture* pic)
{
    if (f.size() < 54 || f[0] != 'B' || f[1] != 'M')
        return false;
    const uint32_t off = LeRead32(&f[10]), hsize = LeRead32(&f[14]);
    const int32_t w = int32_t(LeRead32(&f[18])), h = int32_t(LeRead32(&f[22]));
    const int bits = f[28] | f[29] << 8;
    const int32_t absH = h < 0 ? -h : h;
    const size_t stride = (size_t(bits) * w + 31) / 32 * 4;
    if (f.size() < off + stride * absH)
        return false;
    pic->width = w;
    pic->height = absH;
    pic->bgr.resize(size_t(w) * absH * 3);
    const uint8_t* pal = &f[14 + hsize];
    for (int y = 0; y < absH; ++y) {
        const uint8_t* row = &f[off + stride * size_t(h < 0 ? y : absH - 1 - y)];
        for (int x = 0; x < w; ++x) {
            uint8_t* d = &pic->bgr[(size_t(y) * w + x) * 3];
            if (bits == 8)
                std::memcpy(d, pal + 4 * row[x], 3);
            else
                std::memcpy(d, row + size_t(x) * (bits / 8), 3);
        }
    }
    return true;
}

// Bottom-up DIB rows of 24 bits as a Picture.
inline Picture FromDib24(const uint8_t* rows, int w, int h)
{
    Picture p;
    p.width = w;
    p.height = h;
    p.bgr.resize(size_t(w) * h * 3);
    const size_t stride = (size_t(24) * w + 31) / 32 * 4;
    for (int y = 0; y < h; ++y)
        std::memcpy(&p.bgr[size_t(y) * w * 3], rows + stride * size_t(h - 1 - y), size_t(w) * 3);
    return p;
}

inline int MaxDifference(const Picture& a, const Picture& b)
{
    if (a.width != b.width || a.height != b.height)
        return 256;
    int m = 0;
    for (size_t i = 0; i < a.bgr.size(); ++i)
        m = std::max(m, std::abs(int(a.bgr[i]) - int(b.bgr[i])));
    return m;
}

// Python of the system (with Pillow and numpy) running a script of this folder.
inline int Python(const std::string& args, std::string* out = nullptr)
{
    return Shell("/usr/bin/python3 " + std::string(DOCSHARE_IMAGE_TEST_DIR) + "/image_model.py " + args + " 2>&1", out);
}

}  // namespace imagetest
