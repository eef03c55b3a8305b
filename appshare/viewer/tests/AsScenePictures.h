// The pictures of the sharing scenes: bitmaps and pointer shapes made from
// a seed, the same that appshare_scene.py draws with Pillow for the
// reference frames. Pixels are given top-down here and handed over in the
// protocol's form: rows bottom-up, padded to 4 bytes, 24-bit pixels blue,
// green, red; mono pointer masks top row first.
#pragma once

#include "docshare/gdi/x11/TsRecords.h"

#include <cstdint>
#include <vector>

namespace appshare {

// The viewer's text flags "at x, top".
constexpr uint32_t kSceneTextFlags = 0x500;
constexpr uint16_t kScenePointerSize = 32;

struct ScenePicture {
    std::vector<uint8_t> bits;
    std::vector<TSColorRGB> table;
};

// A triangle wave over [0, 255]: v from 0 to 511 goes up and down again.
inline uint8_t SceneWave(int v)
{
    v &= 511;
    return uint8_t(v < 256 ? v : 511 - v);
}

// The 24-bit pattern: smooth waves across, down and along the diagonal.
inline void SceneRgb(int x, int y, int w, int h, int seed, uint8_t rgb[3])
{
    rgb[0] = SceneWave(x * 512 / w + seed * 37);
    rgb[1] = SceneWave(y * 512 / h + seed * 71);
    rgb[2] = SceneWave((x + y) * 256 / (w + h) + seed * 13);
}

inline int SceneIndex8(int x, int y, int seed)
{
    return (x / 4 + (y / 4) * 7 + seed) & 255;
}

inline int SceneBit1(int x, int y, int seed)
{
    return ((x / 3) ^ (y / 2) ^ seed) & 1;
}

// A bitmap of 1, 8 or 24 bits a pixel (with its colour table for 8 bits);
// empty for another depth or size.
inline ScenePicture ScenePattern(int bpp, int w, int h, int seed)
{
    ScenePicture p;
    if ((bpp != 1 && bpp != 8 && bpp != 24) || w < 1 || h < 1 || w > 8192 || h > 8192)
        return p;
    const size_t row = (size_t(w) * size_t(bpp) + 31) / 32 * 4;
    p.bits.assign(row * size_t(h), 0);
    for (int y = 0; y < h; ++y) {
        uint8_t* r = p.bits.data() + size_t(h - 1 - y) * row;
        for (int x = 0; x < w; ++x) {
            if (bpp == 1) {
                if (SceneBit1(x, y, seed))
                    r[x / 8] = uint8_t(r[x / 8] | (0x80 >> (x % 8)));
            } else if (bpp == 8) {
                r[x] = uint8_t(SceneIndex8(x, y, seed));
            } else {
                uint8_t rgb[3];
                SceneRgb(x, y, w, h, seed, rgb);
                r[3 * x] = rgb[2];
                r[3 * x + 1] = rgb[1];
                r[3 * x + 2] = rgb[0];
            }
        }
    }
    if (bpp == 8)
        for (int i = 0; i < 256; ++i)
            p.table.push_back(TSColorRGB{uint8_t(i), uint8_t((i * 5 + seed) & 255), uint8_t(255 - i)});
    return p;
}

// The pointer's opaque part: a triangle in the top left corner.
inline bool ScenePointerInside(int x, int y)
{
    return x + y < 24;
}

struct ScenePointer {
    std::vector<uint8_t> andMask;
    std::vector<uint8_t> xorMask;
};

// A 32 x 32 pointer. Mono: inside the triangle black and white squares,
// outside transparent but for column 20 (rows 0 to 27), which inverts the
// screen. Colour: the triangle in colours, the rest transparent. Masks
// bottom-up like every bitmap of the protocol.
inline ScenePointer ScenePointerShape(bool colour, int seed)
{
    const int n = kScenePointerSize;
    ScenePointer p;
    p.andMask.assign(size_t(n) * 4, 0);
    p.xorMask.assign(colour ? size_t(n) * n * 3 : size_t(n) * 4, 0);
    for (int y = 0; y < n; ++y) {
        const int row = n - 1 - y;
        for (int x = 0; x < n; ++x) {
            const bool inside = ScenePointerInside(x, y);
            if (!inside)
                p.andMask[size_t(row) * 4 + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
            if (colour) {
                if (inside) {
                    uint8_t* q = &p.xorMask[(size_t(row) * n + size_t(x)) * 3];
                    q[0] = uint8_t((seed * 40) & 255);
                    q[1] = uint8_t(y * 8);
                    q[2] = uint8_t(x * 8);
                }
            } else if (inside ? ((x ^ y ^ seed) & 4) != 0 : (x == 20 && y < 28)) {
                p.xorMask[size_t(row) * 4 + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
            }
        }
    }
    return p;
}

}  // namespace appshare
