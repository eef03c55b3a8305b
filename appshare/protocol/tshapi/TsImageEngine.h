// The engine's image codecs: JPEG and zip through the modules its owner
// loaded (the image library's tables and operations, filled with the owner's
// forwarders), the DLC codec's entry points, and a PNG table that nothing
// fills (PNG bitmaps are never sent; LoadPNGEngine answers 1 without loading
// anything). Blocks handed out are freed with TShFreeMem.
#pragma once

#include "appshare/protocol/dlc/Dlc.h"
#include "imaging/ImgModules.h"

#include <cstdint>

namespace appshare {

struct DLCModule {
    uint32_t hModule;
    decltype(&::DLCCompress) Compress;
    decltype(&::DLCCompressEx) CompressEx;
    decltype(&::DLCDecompress) Decompress;
    decltype(&::DLCGetClrTable) GetClrTable;
    decltype(&::DLCFree) Free;
    decltype(&::DLCInitialize) Initialize;
    decltype(&::DLCUninitialize) Uninitialize;
};

// A PNG engine's entry points: a device-independent bitmap to a PNG stream
// and the release of that stream.
struct PNGModule {
    uint32_t hModule;
    uint8_t* (*DIBtoPNG)(const uint8_t* lpBits, int nWidth, int nHeight, int nBitCount, uint32_t* pdwSize);
    void (*PNGFreeMemory)(uint8_t* p);
};

extern ImgJpegFunctions g_jMod;
extern uint32_t g_hJpegEngine;
extern ImgZipModule g_ZipModule;
extern DLCModule g_DLCModule;
extern PNGModule g_pngEngine;

// The largest bitmap the engine decodes or codes: a screen of 8192 x 8192
// pixels at 32 bits (a stream's header may claim any size).
constexpr uint64_t kTsMaxBitmapBytes = 8192ull * 8192ull * 4;

// Fills the JPEG table with the owner's functions (those it lacks stay
// empty, and the operations refuse to run without them) and marks the engine
// started; FreeJpegEngine marks it stopped.
void InitJpegEngine();
void FreeJpegEngine();
// Fills the zip table with the gzip forwarders; 1. FreeZipEngine empties it.
int InitZipEngine();
void FreeZipEngine();

// A JPEG stream of bottom-up rows of nBitCount bits, or null. Each row goes
// to libjpeg unchanged as nBitmapWidth three-byte pixels: only 24-bit rows
// are coded faithfully (their pixels decode with the bytes reversed), and the
// colour table is not used. A negative quality keeps libjpeg's default.
uint8_t* JpegCompressBitmap(const uint8_t* lpRawBitmapBits, int nBitmapWidth, int nBitmapHeight, int nBitCount,
                            const uint32_t* colorTable, int quality, uint32_t* uCompressedSize);
// New bottom-up rows of nBitCount (24, 32 or 16) bits per pixel, with room
// for 32 pixels more per row; null for another bit count, a stream that
// fails or ends before its last row, or a picture over kTsMaxBitmapBytes.
// The stream's own width and height go to pWidth and pHeight when given;
// *pbCorrupt tells whether libjpeg read past corrupt data (rows may be
// wrong).
uint8_t* JpegDecompressBitmap(const uint8_t* lpCompressedBits, uint32_t CompressedBitsSize, int nBitCount,
                              uint32_t* pWidth = nullptr, uint32_t* pHeight = nullptr,
                              bool* pbCorrupt = nullptr);
// A gzip block no larger than the input, or null.
uint8_t* ZipCompress(const uint8_t* lpUncompressedBits, uint32_t UncompressedBitsSize, uint32_t* pCompressedSize);
// UncompressedBitsSize bytes inflated from a gzip block, or null when the
// module fails or the block holds another size.
uint8_t* ZipDecompress(const uint8_t* lpCompressedBits, uint32_t CompressedBitsSize, uint32_t UncompressedBitsSize);
// 1 for a bitmap too small to test (under 5 rows, or a band of 1024 bytes or
// less), else the compression ratio of its middle 32 rows when it is 11 or
// more (8 or more under 32 rows), else 0.
uint32_t TestZipIsAcceptable(const uint8_t* lpBitmapBits, int bitmapWidth, int bitmapHeight, int bitmapBitsPerPixel);

// Fills the DLC table (Free stays empty) and starts the codec; 1.
int InitDLCEngine();
void FreeDLCEngine();
void InitPNGEngine();
int LoadPNGEngine();
void FreePNGEngine();

}  // namespace appshare
