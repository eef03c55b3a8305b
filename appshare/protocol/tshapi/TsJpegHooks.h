// The JPEG module's functions as the engine's image code calls them, with
// libjpeg's own signatures (the module is the libjpeg interface).
#pragma once

#include <cstdio>

#include <jpeglib.h>

namespace appshare {

struct TShJpegHooks {
    decltype(&::jpeg_std_error) jpeg_std_error;
    decltype(&::jpeg_CreateCompress) jpeg_CreateCompress;
    decltype(&::jpeg_destroy_compress) jpeg_destroy_compress;
    decltype(&::jpeg_stdio_dest) jpeg_stdio_dest;
    decltype(&::jpeg_set_defaults) jpeg_set_defaults;
    decltype(&::jpeg_set_quality) jpeg_set_quality;
    decltype(&::jpeg_start_compress) jpeg_start_compress;
    decltype(&::jpeg_write_scanlines) jpeg_write_scanlines;
    decltype(&::jpeg_finish_compress) jpeg_finish_compress;
    decltype(&::jpeg_CreateDecompress) jpeg_CreateDecompress;
    decltype(&::jpeg_destroy_decompress) jpeg_destroy_decompress;
    decltype(&::jpeg_read_header) jpeg_read_header;
    decltype(&::jpeg_start_decompress) jpeg_start_decompress;
    decltype(&::jpeg_read_scanlines) jpeg_read_scanlines;
    decltype(&::jpeg_finish_decompress) jpeg_finish_decompress;
};

}  // namespace appshare
