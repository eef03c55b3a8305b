// JPEG streams from outside bytes through the adapter over libjpeg: fatal
// errors come back as failures, cut streams still give every row, nothing
// runs past the blocks, and a header larger than the picture limit is
// refused before any row is made. Every picture size is decoded; a picture
// above 4 megapixels in one of the four output forms (chosen by the
// input's length) rather than all four, to keep each input quick.
#include "docshare/common/image/PDImageEngine.h"
#include "docshare/common/image/PDJpegAdapter.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int kBound = InitImageEngine(nullptr);
    (void)kBound;
    int w = 0, h = 0;
    if (!ReadHeaderInfoFromJpg(data, uint32_t(size), &w, &h))
        return 0;
    const bool large = int64_t(w) * h > (4 << 20);
    const int kBits[] = {24, 32, 16};
    for (int form = 0; form < 4; ++form) {
        if (large && form != int(size % 4))
            continue;
        if (form < 3) {
            free(JpegDecompressBitmap(data, uint32_t(size), kBits[form]));
        } else {
            int stride = 0;
            free(JpegDecompressBitmapForGDIPLUS(data, uint32_t(size), &stride, &w, &h));
        }
    }
    return 0;
}
