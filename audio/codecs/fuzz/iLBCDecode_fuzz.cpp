// The iLBC decoder on outside frames: the first byte picks the frame size
// (bit 0), the enhancer (bit 1) and a loss before the frame (bit 2); the
// rest is cut into 38- or 50-byte frames, each decoded in turn. Every output
// sample must be finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "audio/codecs/ilbc/iLBC_define.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int mode = (data[0] & 1) ? 30 : 20;
    static iLBC_Dec_Inst_t dec;
    std::memset(&dec, 0, sizeof(dec));
    initDecode(&dec, mode, (data[0] & 2) ? 1 : 0);
    float out[BLOCKL_MAX];
    if (data[0] & 4)
        iLBC_decode(out, nullptr, &dec, 0);
    const size_t frame = static_cast<size_t>(dec.no_of_bytes);
    unsigned char bytes[NO_OF_BYTES_30MS];
    for (size_t pos = 1; pos + frame <= size; pos += frame) {
        std::memcpy(bytes, data + pos, frame);
        iLBC_decode(out, bytes, &dec, 1);
        for (int i = 0; i < dec.blockl; i++) {
            if (!std::isfinite(out[i]))
                std::abort();
        }
    }
    return 0;
}
