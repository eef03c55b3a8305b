// Bitmap records of recorded documents: raw rows (codec 0), a JPEG stream
// (codec 8) or a gzip stream of the rows (codec 16), turned back into DIBs or
// coded from raw rows; run-length coded DIBs expanded; top-down DIBs turned.
// Every block handed out is a C-heap block the caller frees with free.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"
#include "docshare/common/pdcommon/DvWinTypes.h"

#include <cstdint>

constexpr int kPDCodecRaw = 0;
constexpr int kPDCodecJpeg = 8;
constexpr int kPDCodecGzip = 16;

// 0 on success, 1 on failure. rawBitsSize is stride(BitCount, Width) x Height
// (24-bit rows for codec 8); raw rows shorter than that are padded with zeros.
// Up to 8 bits the colour table's copy comes first: a record whose rows fail
// still hands it back (the caller frees it).
int DecompressBitmap(int Width, int Height, int BitCount, const tagPDColor* ColorTable, DWORD ColorTableSize,
                     const uint8_t* Bits, DWORD BitsSize, int CompressionType, int* rawBitCount,
                     tagPDColor** rawColorTable, DWORD* rawColorTableSize, uint8_t** rawBits, DWORD* rawBitsSize);
// 1 with a new bottom-up DIB header (and 2^BitCount palette entries up to 8
// bits, black past the colour table's end) and new rows; 0 on failure.
int DecompressWindowsDIB(int Width, int Height, int BitCount, const tagPDColor* ColorTable, DWORD ColorTableSize,
                         const uint8_t* Bits, DWORD BitsSize, int CompressionType, BITMAPINFO** bmi, uint8_t** bits);
// Chooses a coding for raw rows; 0 on success, 1 when nothing could be made.
// PerferQuality is the JPEG quality; 0 forbids JPEG.
int CompressBitmap(int rawWidth, int rawHeight, int rawBitCount, const tagPDColor* rawColorTable,
                   DWORD rawColorTableSize, const uint8_t* rawBits, DWORD rawBitsSize, int PerferQuality,
                   int* CompressionType, int* BitCount, tagPDColor** ColorTable, DWORD* ColorTableSize,
                   uint8_t** Bits, DWORD* BitsSize);
// The same palette and depth decisions, always codec 0.
int NoCompressBitmap(int rawWidth, int rawHeight, int rawBitCount, const tagPDColor* rawColorTable,
                     DWORD rawColorTableSize, const uint8_t* rawBits, DWORD rawBitsSize, int PerferQuality,
                     int* CompressionType, int* BitCount, tagPDColor** ColorTable, DWORD* ColorTableSize,
                     uint8_t** Bits, DWORD* BitsSize);
// A DIB prepared for CompressBitmap / NoCompressBitmap: bit-field pictures of
// 16 or 32 bits go to 24 bits first (the rows start 12 bytes after bits, past
// the masks of a packed DIB). 1 on success, 0 on failure.
int CompressWindowsDIB(BITMAPINFO* bmi, const uint8_t* bits, int PerferQuality, int* CompressionType, int* BitCount,
                       tagPDColor** ColorTable, DWORD* ColorTableSize, uint8_t** Bits, DWORD* BitsSize);
int NoCompressWindowsDIB(BITMAPINFO* bmi, const uint8_t* bits, int PerferQuality, int* CompressionType,
                         int* BitCount, tagPDColor** ColorTable, DWORD* ColorTableSize, uint8_t** Bits,
                         DWORD* BitsSize);

int MaskToRShift(DWORD mask);
int MaskToLShift(DWORD mask);

// Expanded rows of an RLE8 (compression 1, 8 bits) or RLE4 (compression 2,
// 4 bits) DIB holding biSizeImage bytes of run-length data; the header is
// rewritten to compression 0 and the rows' size. Runs and moves stop at the
// bitmap's edges. Null for any other header.
uint8_t* DecodeRLE8Bitmap(BITMAPINFOHEADER* bmi, const uint8_t* bits);
uint8_t* DecodeRLE4Bitmap(BITMAPINFOHEADER* bmi, const uint8_t* bits);
void SetOneByteInRLE8(int x, int y, int width, uint8_t data, uint8_t* lpBuffer);
void SetOneByteInRLE4(int x, int y, int width, uint8_t data, uint8_t* lpBuffer);

// Reverses the rows of a top-down DIB in place: 1; 0 for a bottom-up DIB or
// without scratch memory. biHeight is left for the caller to flip.
int InvertWindowsDIB(BITMAPINFOHEADER* bmi, uint8_t* bits);

// For DIBs that arrive from outside: true when a header, its palette or
// masks and its rows (or run-length data) lie inside a block of nSize bytes
// (rows from nBitsOffset on), so that the functions above may read them.
bool PDCheckPackedDIB(const uint8_t* pData, uint64_t nSize, uint64_t* pBitsOffset);
