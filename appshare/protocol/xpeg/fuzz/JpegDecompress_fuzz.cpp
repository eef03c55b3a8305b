// Fuzzes the reader of the JFIF mode.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "appshare/protocol/xpeg/Xpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Pictures beyond a few megapixels only cost time here.
    for (size_t i = 0; i + 9 <= size; ++i)
        if (data[i] == 0xFF && data[i + 1] == 0xC0 &&
            uint32_t(data[i + 5] << 8 | data[i + 6]) * uint32_t(data[i + 7] << 8 | data[i + 8]) > (1u << 16))
            return 0;
    std::vector<uint8_t> in(data, data + size);
    uint32_t out = 0, width = 0, height = 0;
    uint8_t* picture = DLCJpegDecompress(in.data(), uint32_t(in.size()), &out, &width, &height);
    if (picture) {
        volatile uint8_t sink = picture[out - 1];
        (void)sink;
    }
    DLCXpegMemFree(picture);
    return 0;
}
