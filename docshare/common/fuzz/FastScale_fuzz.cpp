// Scaling of DIBs of any size and bit count to any wanted size.
#include "docshare/common/image/FastScale.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

// Input: source width and height, bit count, wanted width and height (one
// signed byte each), then the pixel bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    const int sw = int8_t(data[0]), sh = int8_t(data[1]), bits = data[2];
    int wantW = int8_t(data[3]);
    const int wantH = int8_t(data[4]);
    data += 5;
    size -= 5;
    const size_t need = size_t((std::abs(sw) * bits + 31) / 32 * 4) * size_t(std::abs(sh));
    std::vector<uint8_t> pixels(std::max(need, size) + 1);
    std::memcpy(pixels.data(), data, size);
    BitmapColor table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)};
    uint16_t outBits = 0;
    BitmapColor* outTable = nullptr;
    uint8_t* out = nullptr;
    if (FastScaleImage(sw, sh, uint16_t(bits), (sh & 1) ? nullptr : table, pixels.data(), &wantW, wantH, 0,
                       &outBits, &outTable, &out) == 0)
        std::free(out);
    return 0;
}
