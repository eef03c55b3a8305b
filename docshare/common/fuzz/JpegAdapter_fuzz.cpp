// JPEG streams from outside bytes through the adapter over libjpeg: fatal
// errors come back as failures, cut streams still give every row, nothing
// runs past the blocks, and a header larger than the picture limit is
// refused before any row is made. Rows cost libjpeg time whatever the
// stream holds (a cut stream's missing rows are made too): a picture above
// 512 x 512 pixels is decoded in one of the four output forms (by the
// input's length), one above a megapixel and within the limit not at all
// (its header is read; up to seconds of rows under the sanitizers).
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
    const int64_t pixels = int64_t(w) * h;
    const bool large = pixels > (1 << 18);
    if (pixels > (1 << 20) && pixels <= int64_t(8192) * 8192)
        return 0;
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
