// The engine's image codecs: JPEG and zip through the modules of the owner
// each call is given (the image library's operations over the owner's
// functions, its traces to the owner's trace), the DLC codec's entry points,
// and a PNG table that nothing fills (PNG bitmaps are never sent;
// LoadPNGEngine answers 1 without loading anything). Blocks handed out are
// freed with TShFreeMem.
#pragma once

#include "appshare/protocol/dlc/Dlc.h"
#include "appshare/protocol/tshapi/TsHooks.h"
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

// Whether the module's JPEG and zip codecs are started: process-wide, as the
// module's C entry points (XAsInitModule, XAsCleanupModule) start and stop
// them for every engine; the functions are each call's owner's.
extern uint32_t g_hJpegEngine;
extern uint32_t g_hZipEngine;
extern DLCModule g_DLCModule;
extern PNGModule g_pngEngine;

// The largest bitmap the engine decodes or codes: a screen of 8192 x 8192
// pixels at 32 bits (a stream's header may claim any size).
constexpr uint64_t kTsMaxBitmapBytes = 8192ull * 8192ull * 4;

// Marks the JPEG codec started (the owner's functions it lacks stay empty,
// and the operations refuse to run without them); FreeJpegEngine marks it
// stopped, and the operations answer null.
void InitJpegEngine();
void FreeJpegEngine();
// Marks the zip codec started; 1. FreeZipEngine stops it (the operations
// answer null, the test 0).
int InitZipEngine();
void FreeZipEngine();

// A JPEG stream of bottom-up rows of nBitCount bits, or null. Each row goes
// to libjpeg unchanged as nBitmapWidth three-byte pixels: only 24-bit rows
// are coded faithfully (their pixels decode with the bytes reversed), and the
// colour table is not used. A negative quality keeps libjpeg's default.
uint8_t* JpegCompressBitmap(const TShOwner& owner, const uint8_t* lpRawBitmapBits, int nBitmapWidth, int nBitmapHeight,
                            int nBitCount, const uint32_t* colorTable, int quality, uint32_t* uCompressedSize);
// New bottom-up rows of nBitCount (24, 32 or 16) bits per pixel, with room
// for 32 pixels more per row; null for another bit count, a stream that
// fails or ends before its last row, or a picture over kTsMaxBitmapBytes.
// The stream's own width and height go to pWidth and pHeight when given;
// *pbCorrupt tells whether libjpeg read past corrupt data (rows may be
// wrong).
uint8_t* JpegDecompressBitmap(const TShOwner& owner, const uint8_t* lpCompressedBits, uint32_t CompressedBitsSize,
                              int nBitCount, uint32_t* pWidth = nullptr, uint32_t* pHeight = nullptr,
                              bool* pbCorrupt = nullptr);
// A gzip block no larger than the input, or null.
uint8_t* ZipCompress(const TShOwner& owner, const uint8_t* lpUncompressedBits, uint32_t UncompressedBitsSize,
                     uint32_t* pCompressedSize);
// UncompressedBitsSize bytes inflated from a gzip block, or null when the
// module fails or the block holds another size.
uint8_t* ZipDecompress(const TShOwner& owner, const uint8_t* lpCompressedBits, uint32_t CompressedBitsSize,
                       uint32_t UncompressedBitsSize);
// 1 for a bitmap too small to test (under 5 rows, or a band of 1024 bytes or
// less), else the compression ratio of its middle 32 rows when it is 11 or
// more (8 or more under 32 rows), else 0.
uint32_t TestZipIsAcceptable(const TShOwner& owner, const uint8_t* lpBitmapBits, int bitmapWidth, int bitmapHeight,
                             int bitmapBitsPerPixel);

// Fills the DLC table (Free stays empty) and starts the codec with the
// owner's gzip functions (DLCInitialize); 1.
int InitDLCEngine(const TShOwner& owner);
void FreeDLCEngine();
void InitPNGEngine();
int LoadPNGEngine();
void FreePNGEngine();

}  // namespace appshare
