// JPEG streams in memory through the libjpeg functions bound from "oxjpeg.so":
// a memory source, a growing memory destination, an error manager that
// returns control to the adapter, and the pixel conversions between DIB rows
// and JPEG scan lines.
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

// libjpeg callbacks of the memory source and destination.
void JpegInitBitmapSrc(struct jpeg_decompress_struct* cinfo);
int JpegReadBitmapSrc(struct jpeg_decompress_struct* cinfo);
void JpegSkipBitmapSrcData(struct jpeg_decompress_struct* cinfo, long count);
int JpegRestartBitmapSrc(struct jpeg_decompress_struct* cinfo, int desired);
void JpegTermBitmapSrc(struct jpeg_decompress_struct* cinfo);
void JpegInitBitmapDest(struct jpeg_compress_struct* cinfo);
int JpegEmptyBitmapDest(struct jpeg_compress_struct* cinfo);
void JpegTermBitmapDest(struct jpeg_compress_struct* cinfo);
// Installs PDJpegErrorExit as the fatal-error handler over jpeg_std_error's defaults.
void PDJpegSetErrorMgr(struct jpeg_error_mgr* err);
// Jumps back to the operation that libjpeg was running for.
void PDJpegErrorExit(struct jpeg_common_struct* cinfo);

// One JPEG line from DIB row (height - 1 - scan line): RGB triples.
void ConvertWindowsDIBtoTrueColorJpegDIB(const uint8_t* lpRawBitmapBits, uint8_t* lpJpegBitmapBits, int nScanLineNo,
                                         int nBitmapWidth, int nBitmapHeight, int nBitCount,
                                         const tagJpegColorRGB* colorTable);
// One decoded line (scan line counted from 1) into DIB row (height - scan line).
void ConvertJpegDIBtoWindowsDIB(struct jpeg_decompress_struct* cinfo, const uint8_t* lpJpegBitmapBits, uint8_t* lpRawBitmapBits,
                                int nScanLineNo, int nBitmapWidth, int nBitmapHeight, int nBitCount);
