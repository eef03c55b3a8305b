// The iLBC encoder on extreme blocks: the first byte picks the frame size
// (bit 0) and how the rest becomes samples (bits 1-2: raw 16-bit samples,
// each byte as a full-scale square wave sign, as a DC level, or silence
// with single bytes as clicks). Every frame is decoded again; its bytes
// stay within the frame and every output sample is finite.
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
    const int kind = (data[0] >> 1) & 3;
    static iLBC_Enc_Inst_t enc;
    static iLBC_Dec_Inst_t dec;
    std::memset(&enc, 0, sizeof(enc));
    std::memset(&dec, 0, sizeof(dec));
    initEncode(&enc, mode);
    initDecode(&dec, mode, 1);
    const size_t per = kind == 0 ? 2 : 1;
    const size_t chunk = static_cast<size_t>(enc.blockl) * per;
    for (size_t pos = 1; pos + chunk <= size; pos += chunk) {
        float block[BLOCKL_MAX];
        for (int i = 0; i < enc.blockl; i++) {
            const uint8_t b = data[pos + static_cast<size_t>(i) * per];
            switch (kind) {
            case 0: {
                int16_t s;
                std::memcpy(&s, data + pos + 2 * static_cast<size_t>(i), 2);
                block[i] = s;
                break;
            }
            case 1: block[i] = (b & 0x80) ? 32767.0f : -32768.0f; break;
            case 2: block[i] = static_cast<float>((data[pos] - 128) * 256); break;
            default: block[i] = b == 0xFF ? 32767.0f : 0.0f; break;
            }
        }
        unsigned char bytes[NO_OF_BYTES_30MS + 2];
        std::memset(bytes, 0xA5, sizeof(bytes));
        iLBC_encode(bytes, block, &enc);
        if (bytes[enc.no_of_bytes] != 0xA5 || (bytes[enc.no_of_bytes - 1] & 1))
            std::abort();
        float out[BLOCKL_MAX];
        iLBC_decode(out, bytes, &dec, 1);
        for (int i = 0; i < dec.blockl; i++) {
            if (!std::isfinite(out[i]))
                std::abort();
        }
    }
    return 0;
}
