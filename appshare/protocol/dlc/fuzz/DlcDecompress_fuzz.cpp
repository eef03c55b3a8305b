// Fuzzes the DLC stream reader: both decoders over one stream. The first
// byte steers: bit 0 keeps the stream's own total (else it is set to the
// input's size), bits 1 and 2 hide the lossless and the lossy part, the high
// nibble adds to the uncompressed size the picture needs.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "appshare/protocol/dlc/Dlc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    uint8_t control = data[0];
    std::vector<uint8_t> in(data + 1, data + size);
    if (in.size() >= 12) {
        // Pictures beyond a quarter megapixel only cost time here.
        uint32_t w = in[8] | in[9] << 8, h = in[10] | in[11] << 8;
        if (uint64_t(w) * h > (1u << 18))
            return 0;
        if (!(control & 1)) {
            uint32_t n = uint32_t(in.size());
            for (int i = 0; i < 4; ++i)
                in[i] = uint8_t(n >> (8 * i));
        }
    }
    uint32_t w = in.size() >= 12 ? uint32_t(in[8] | in[9] << 8) : 0;
    uint32_t h = in.size() >= 12 ? uint32_t(in[10] | in[11] << 8) : 0;
    uint32_t uncompressed = w * h * 4 + (control >> 4) * 64;
    int lossless = !(control & 2), lossy = !(control & 4);
    uint8_t* picture = DLCDecompress(in.data(), uint32_t(in.size()), uncompressed, lossless, lossy, 0, 0);
    if (picture) {
        volatile uint8_t sink = picture[size_t(DlcLineBytes24(w)) * h - 1];
        (void)sink;
    }
    DLCFree(picture);
    picture = DLCDecompress2(in.data(), uint32_t(in.size()), uncompressed, lossless, lossy);
    if (picture) {
        volatile uint8_t sink = picture[size_t(w) * h * 4 - 1];
        (void)sink;
    }
    DLCFree(picture);
    return 0;
}
