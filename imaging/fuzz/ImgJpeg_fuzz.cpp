// JPEG streams from outside bytes through the image library's decoder with
// the sharing engine's choice (a source that supplies no end of image, so a
// cut stream fails) in every row layout: fatal errors come back as failures,
// nothing runs past the blocks, and a header over the bound is refused before
// any row is made. Rows cost libjpeg time whatever the stream holds: a
// picture above 512 x 512 pixels is decoded in one layout (by the input's
// length), one above a megapixel and within the bound not at all (its
// header is read; up to seconds of rows under the sanitizers).
#include "imaging/ImgJpeg.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ImgJpegFunctions f{};
    f.jpeg_std_error = jpeg_std_error;
    f.jpeg_CreateDecompress = jpeg_CreateDecompress;
    f.jpeg_destroy_decompress = jpeg_destroy_decompress;
    f.jpeg_read_header = jpeg_read_header;
    f.jpeg_start_decompress = jpeg_start_decompress;
    f.jpeg_read_scanlines = jpeg_read_scanlines;
    f.jpeg_finish_decompress = jpeg_finish_decompress;
    const ImgJpegOptions options = {false, 8192ull * 8192ull * 4, nullptr, nullptr, nullptr, nullptr, nullptr};
    uint32_t w = 0, h = 0;
    if (!ImgJpegReadSize(f, options, data, uint32_t(size), &w, &h))
        return 0;
    const uint64_t pixels = uint64_t(w) * h;
    const bool large = pixels > (1u << 18);
    if (pixels > (1u << 20) && pixels <= 8192ull * 8192ull)
        return 0;
    const int kBits[] = {24, 32, 16, 32};
    for (int form = 0; form < 4; ++form) {
        if (large && form != int(size % 4))
            continue;
        ImgJpegPicture pic{};
        if (ImgJpegDecode(f, options, data, uint32_t(size), form < 3 ? kImgJpegDibRows : kImgJpegTopDownBgra,
                          kBits[form], &pic))
            std::free(pic.lpRows);
    }
    return 0;
}
