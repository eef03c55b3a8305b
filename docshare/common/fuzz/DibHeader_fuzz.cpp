// Packed DIBs from outside bytes (header, palette or bit-field masks, rows or
// run-length data): only DIBs that the check passes go on to the readers,
// which must then stay inside the block. The check bounds the claimed size
// (run-length data may claim any): nothing here bounds it further.
#include "docshare/common/image/PDBitmapCodec.h"
#include "docshare/common/image/PDColorSpace.h"
#include "docshare/common/image/PDImageScale.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint64_t offset = 0;
    if (!PDCheckPackedDIB(data, size, &offset))
        return 0;
    // The readers take an aligned header they may rewrite: work on a copy.
    std::vector<uint32_t> aligned((size + 3) / 4);
    std::memcpy(aligned.data(), data, size);
    BITMAPINFO* bmi = reinterpret_cast<BITMAPINFO*>(aligned.data());
    uint8_t* bits = reinterpret_cast<uint8_t*>(aligned.data()) + offset;
    const BITMAPINFOHEADER h = bmi->bmiHeader;
    AverageDIBColor(bmi, bits);
    if (h.biCompression == 1 || h.biCompression == 2) {
        BITMAPINFOHEADER rle = h;
        uint8_t* rows = h.biCompression == 1 ? DecodeRLE8Bitmap(&rle, bits) : DecodeRLE4Bitmap(&rle, bits);
        free(rows);
        return 0;
    }
    if (h.biHeight > 0 && h.biCompression == 0) {
        BITMAPINFO* out = nullptr;
        uint8_t* rows = nullptr;
        if (SizeDIB(bmi, bits, 7, 5, 2, &out, &rows) == 0) {
            free(out);
            free(rows);
        }
    }
    int codec = 0, bitCount = 0;
    tagPDColor* table = nullptr;
    DWORD tableSize = 0, codedSize = 0;
    uint8_t* coded = nullptr;
    if (NoCompressWindowsDIB(bmi, bits, 0, &codec, &bitCount, &table, &tableSize, &coded, &codedSize)) {
        free(table);
        free(coded);
    }
    std::memcpy(aligned.data(), data, size);
    InvertWindowsDIB(&bmi->bmiHeader, bits);
    return 0;
}
