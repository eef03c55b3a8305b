// Bitmap records of every codec from outside bytes: the first bytes choose
// the codec, the depth and the size, the rest are the record's bits. A record
// decodes to a DIB of its stated size or fails; nothing is read or written
// outside the blocks.
#include "docshare/common/image/PDBitmapCodec.h"
#include "docshare/common/image/PDImageEngine.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int kBound = InitImageEngine(nullptr);
    (void)kBound;
    if (size < 4)
        return 0;
    const int kCodecs[3] = {kPDCodecRaw, kPDCodecJpeg, kPDCodecGzip};
    const int kDepths[7] = {1, 4, 8, 16, 24, 32, 7};
    const int codec = kCodecs[data[0] % 3];
    const int bits = codec == kPDCodecJpeg ? 24 : kDepths[data[1] % 7];
    const int w = 1 + data[2] % 64, h = 1 + data[3] % 64;
    const uint8_t* body = data + 4;
    const DWORD bodySize = DWORD(size - 4);
    // A colour table from the body's first bytes, as long as they last.
    const DWORD tableSize = bits <= 8 ? DWORD(bodySize < 30 ? bodySize : 30) : 0;
    BITMAPINFO* bmi = nullptr;
    uint8_t* rows = nullptr;
    if (DecompressWindowsDIB(w, h, bits, reinterpret_cast<const tagPDColor*>(body), tableSize, body, bodySize, codec,
                             &bmi, &rows)) {
        const uint32_t stride = uint32_t((bmi->bmiHeader.biBitCount * w + 31) / 32 * 4);
        if (bmi->bmiHeader.biSizeImage != stride * uint32_t(h))
            abort();
        volatile uint8_t sink = rows[bmi->bmiHeader.biSizeImage - 1];
        (void)sink;
        free(bmi);
        free(rows);
    }
    return 0;
}
