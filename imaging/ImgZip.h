// Whole blocks through a gzip module's table: compress, inflate to a known
// size, and a probe whether a bitmap is worth compressing. Where the callers
// want different things, the options say which. Blocks handed out are C-heap
// blocks the caller frees with free.
#pragma once

#include "imaging/ImgModules.h"

#include <cstdint>

struct ImgZipOptions {
    // The largest block handed to the module (the output of a compression is
    // the input size and 4096 bytes of room).
    uint64_t nMaxBytes;
    // Inflating: room past the expected size, so that a stream holding up to
    // that many bytes more still yields the expected ones.
    uint32_t nInflateSlack;
    // Optional: one line on a refused inflation, with lpContext.
    void (*pfnTrace)(void* lpContext, const char* lpszLine);
    // The probe: heights below it are too small to test (answer 1).
    int nProbeMinHeight;
    // The probe's band of rows from the middle: false takes 32 rows; true
    // takes more of a tall bitmap (an eighth of it above 263 rows, 100 rows
    // from 800 on).
    bool bProbeScaledBand;
    // The probe's ratio divides by the compressed size and 1.
    bool bProbeRatioPlusOne;
    // Handed to pfnTrace and pfnBlock: whose they are.
    void* lpContext;
    // Optional: where the blocks handed out come from (ImgModules.h), named
    // "lpCompressedBits" compressing and "lpUncompressedBits" inflating.
    // Without it the C heap.
    PFN_IMG_BLOCK pfnBlock;
};

// The block gzip-coded with its size in *pCompressedSize, or null when the
// table has no Compress, the module fails or the stream is larger than the
// input (a stream of the input's size is taken).
uint8_t* ImgZipCompress(const ImgZipModule& zip, const ImgZipOptions& options, const uint8_t* lpData, uint32_t nSize,
                        uint32_t* pCompressedSize);
// UncompressedSize bytes inflated from a gzip stream; null when the table has
// no Decompress, the module fails or yields fewer bytes, or the size is more
// than deflate makes of the stream's bytes.
uint8_t* ImgZipDecompress(const ImgZipModule& zip, const ImgZipOptions& options, const uint8_t* lpData,
                          uint32_t nSize, uint32_t nUncompressedSize);
// 1 when the bitmap is too small to test (its band 1024 bytes or less, as an
// empty bitmap's, whose rows are not read), 0 when gzip does not pay off on a
// band of rows from its middle (a ratio below 11, below 8 for a bitmap under
// 32 rows) or fails, else that ratio.
uint32_t ImgZipProbe(const ImgZipModule& zip, const ImgZipOptions& options, const uint8_t* lpBits, int nWidth,
                     int nHeight, int nBitsPerPixel);
