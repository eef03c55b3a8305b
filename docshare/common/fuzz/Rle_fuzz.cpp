// Run-length data from outside bytes expanded into a small bitmap: runs,
// moves and absolute runs that reach past the edges or past the data's end
// stop there.
#include "docshare/common/image/PDBitmapCodec.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const bool rle4 = data[0] & 1;
    BITMAPINFOHEADER h = {40, 1 + data[1] % 80, 1 + data[2] % 40, 1, uint16_t(rle4 ? 4 : 8), rle4 ? 2u : 1u,
                          uint32_t(size - 3), 0, 0, 0, 0};
    uint8_t* rows = rle4 ? DecodeRLE4Bitmap(&h, data + 3) : DecodeRLE8Bitmap(&h, data + 3);
    if (!rows || h.biCompression != 0)
        abort();
    volatile uint8_t last = rows[h.biSizeImage - 1];
    (void)last;
    free(rows);
    return 0;
}
