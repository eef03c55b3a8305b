// JPEG streams in memory through the libjpeg functions bound from "oxjpeg.so"
// (the image library's JPEG operations, with the module's choices: a cut
// stream decodes to the rows it holds, and DIB rows of any depth are
// converted to RGB for the encoder).
#pragma once

#include "docshare/common/image/PDImageEngine.h"

#include <cstdint>

// Colour table entry of the encoder's palette input.
struct tagJpegColorRGB {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

// 1 with the stream's width and height, 0 when the module is not loaded, the
// header cannot be read or a side is 0.
int ReadHeaderInfoFromJpg(const uint8_t* lpCompressedBits, DWORD CompressedBitsSize, int* pWidth, int* pHeight);
// New bottom-up DIB rows of nBitCount (24, 32 or 16) bits per pixel, or null.
// A stream that ends early still gives every row: the source supplies an
// end-of-image marker where the bytes run out.
uint8_t* JpegDecompressBitmap(const uint8_t* lpCompressedBits, DWORD CompressedBitsSize, int nBitCount);
// The same decoded to rows of width + 32 four-byte pixels (blue, green, red,
// 255) top-down, with the stride, width and height reported.
uint8_t* JpegDecompressBitmapForGDIPLUS(const uint8_t* lpCompressedBits, DWORD CompressedBitsSize,
                                        int* nBitmapStride, int* nBitmapWidth, int* nBitmapHeight);
// Bottom-up rows of 1, 4, 8 (with colorTable), 16, 24 or 32 bits per pixel as an
// RGB JPEG stream (a C-heap block) of *uCompressedSize bytes, or null.
uint8_t* JpegCompressBitmap(const uint8_t* lpRawBitmapBits, int nBitmapWidth, int nBitmapHeight, int nBitCount,
                            const tagJpegColorRGB* colorTable, int quality, DWORD* uCompressedSize);

// As JpegDecompressBitmap, with the picture's width and height reported for
// callers that match them against a record's own size: 1, or 0 and nothing.
int PDJpegDecodeToRows(const uint8_t* lpCompressedBits, DWORD CompressedBitsSize, int nBitCount,
                       uint8_t** ppRows, int* pWidth, int* pHeight);

// One JPEG line from DIB row (height - 1 - scan line): RGB triples.
void ConvertWindowsDIBtoTrueColorJpegDIB(const uint8_t* lpRawBitmapBits, uint8_t* lpJpegBitmapBits, int nScanLineNo,
                                         int nBitmapWidth, int nBitmapHeight, int nBitCount,
                                         const tagJpegColorRGB* colorTable);
// Decoded line nScanLineNo (1 for the first) into bottom-up DIB rows of
// nBitCount (16, 24 or 32) bits per pixel: the line counted from the top goes
// to row (height - scan line).
void ConvertJpegDIBtoWindowsDIB(jpeg_decompress_struct* cinfo, const uint8_t* lpJpegBitmapBits,
                                uint8_t* lpRawBitmapBits, int nScanLineNo, int nBitmapWidth, int nBitmapHeight,
                                int nBitCount);
