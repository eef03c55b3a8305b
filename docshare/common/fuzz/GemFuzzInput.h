// The inputs of the geometry library's fuzz targets: an operation byte, an
// arc (eight page coordinates in twips and a direction byte), an error byte
// and up to 64 points. A coordinate takes three bytes (within about
// +-2^20), 0 once the input is used up.
#pragma once

#include "docshare/common/image/gembase.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct GemFuzzInput {
    uint8_t op = 0;
    GemIntArc8 arc = {};
    double error = 0;
    std::vector<GemIntPoint> pts;
};

// False for an input shorter than 2 or longer than 600 bytes.
inline bool GemReadFuzzInput(const uint8_t* data, size_t size, GemFuzzInput* pIn)
{
    if (size < 2 || size > 600)
        return false;
    const uint8_t* p = data + 1;
    size_t n = size - 1;
    auto coord = [&]() -> int32_t {
        if (n < 3)
            return 0;
        const int32_t v = int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2] & 0x1F) << 16) - (1 << 20);
        p += 3;
        n -= 3;
        return v;
    };
    auto byte = [&]() -> uint8_t {
        if (n < 1)
            return 0;
        --n;
        return *p++;
    };
    pIn->op = data[0];
    // In the order the fields are read.
    const int32_t ltx = coord() >> 8, lty = coord() >> 8, rbx = coord() >> 8, rby = coord() >> 8;
    const int32_t fax = coord() >> 8, fay = coord() >> 8, sax = coord() >> 8, say = coord() >> 8;
    pIn->arc = {ltx, lty, rbx, rby, fax, fay, sax, say, uint8_t(byte() & 1)};
    pIn->error = (byte() % 50) / 10.0;
    pIn->pts.clear();
    while (n >= 6 && pIn->pts.size() < 64) {
        const int32_t x = coord();
        pIn->pts.push_back({x, coord()});
    }
    return true;
}
