// Fuzzes the xpeg stream reader on both paths.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "appshare/protocol/xpeg/Xpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Pictures beyond a few megapixels only cost time here.
    if (size >= 5 && uint32_t(data[1] << 8 | data[2]) * uint32_t(data[3] << 8 | data[4]) > (1u << 16))
        return 0;
    std::vector<uint8_t> in(data, data + size);
    for (uint32_t cpu : {0u, kXpegCpuSse2}) {
        g_cpu = cpu;
        uint32_t out = 0;
        uint8_t* picture = DLCXpegDecompress(in.data(), uint32_t(in.size()), &out);
        // A picture of no pixels has no last byte.
        if (picture && out) {
            volatile uint8_t sink = picture[out - 1];
            (void)sink;
        }
        DLCXpegMemFree(picture);
    }
    return 0;
}
