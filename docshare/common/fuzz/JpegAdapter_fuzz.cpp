// JPEG streams from outside bytes through the adapter over libjpeg: fatal
// errors come back as failures, cut streams still give every row, and
// nothing runs past the blocks. Pictures larger than 4 megapixels are only
// read up to their header.
#include "docshare/common/image/PDImageEngine.h"
#include "docshare/common/image/PDJpegAdapter.h"

#include <cstdint>
#include <cstdlib>
#include <initializer_list>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int kBound = InitImageEngine(nullptr);
    (void)kBound;
    int w = 0, h = 0;
    if (!ReadHeaderInfoFromJpg(data, uint32_t(size), &w, &h) || int64_t(w) * h > (4 << 20))
        return 0;
    for (int bits : {24, 32, 16})
        free(JpegDecompressBitmap(data, uint32_t(size), bits));
    int stride = 0;
    free(JpegDecompressBitmapForGDIPLUS(data, uint32_t(size), &stride, &w, &h));
    return 0;
}
