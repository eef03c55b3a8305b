// The engine's image codecs: the JPEG and zip tables, filled with
// forwarders to the owner's modules (the owner's table every engine of the
// process reaches, TShEngineOwner), the whole-bitmap operations over them
// (the image library's, with this engine's choices, their traces to the
// owner's), the DLC codec's entry points, and a PNG table that nothing fills
// (PNG bitmaps are never sent; LoadPNGEngine answers 1 without loading
// anything). Blocks handed out are freed with TShFreeMem.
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

// The JPEG module's functions as the engine reaches them (FileDest stays
// empty).
struct JpegModule {
    decltype(ImgJpegFunctions::jpeg_std_error) StdError;
    decltype(ImgJpegFunctions::jpeg_CreateCompress) CreateCompress;
    decltype(ImgJpegFunctions::jpeg_destroy_compress) DestroyCompress;
    decltype(ImgJpegFunctions::jpeg_stdio_dest) StdioDest;
    decltype(ImgJpegFunctions::jpeg_stdio_dest) FileDest;
    decltype(ImgJpegFunctions::jpeg_set_defaults) SetDefaults;
    decltype(ImgJpegFunctions::jpeg_set_quality) SetQuality;
    decltype(ImgJpegFunctions::jpeg_start_compress) StartCompress;
    decltype(ImgJpegFunctions::jpeg_write_scanlines) WriteScanlines;
    decltype(ImgJpegFunctions::jpeg_finish_compress) FinishCompress;
    decltype(ImgJpegFunctions::jpeg_CreateDecompress) CreateDecompress;
    decltype(ImgJpegFunctions::jpeg_destroy_decompress) DestroyDecompress;
    decltype(ImgJpegFunctions::jpeg_read_header) ReadHeader;
    decltype(ImgJpegFunctions::jpeg_start_decompress) StartDecompress;
    decltype(ImgJpegFunctions::jpeg_read_scanlines) ReadScanlines;
    decltype(ImgJpegFunctions::jpeg_finish_decompress) FinishDecompress;
};

// The gzip module's Compress and Decompress; hModule 1 while filled.
struct ZipModule {
    uint32_t hModule;
    PFN_TSH_GZIP Compress;
    PFN_TSH_GZIP Decompress;
};

// Process-wide, as the module's C entry points (XAsInitModule,
// XAsCleanupModule) fill and clear them for every engine. g_hJpegEngine is
// 1 while the JPEG table is filled.
extern JpegModule g_jMod;
extern uint32_t g_hJpegEngine;
extern ZipModule g_ZipModule;
extern DLCModule g_DLCModule;
extern PNGModule g_pngEngine;

// The largest bitmap the receivers draw: a screen of 8192 x 8192 pixels at
// 32 bits (a stream's header may claim any size).
constexpr uint64_t kTsMaxBitmapBytes = 8192ull * 8192ull * 4;

// Fills the JPEG table with the forwarders and sets g_hJpegEngine;
// FreeJpegEngine clears g_hJpegEngine (the JPEG operations answer null).
void InitJpegEngine();
void FreeJpegEngine();
// Fills the zip table (hModule 1, the forwarders); 1. FreeZipEngine clears
// hModule (the zip operations answer null, the probe 0).
int InitZipEngine();
void FreeZipEngine();

// A JPEG stream of bottom-up rows of nBitCount bits, or null (also without
// the owner's JPEG module). 24- and 32-bit rows (blue, green, red) go to
// libjpeg as red, green, blue pixels, a 32-bit pixel's fourth byte left
// out; rows of other depths go as they stand, read as nBitmapWidth
// three-byte pixels. The colour table is not used. A negative quality keeps
// libjpeg's default.
uint8_t* JpegCompressBitmap(const uint8_t* lpRawBitmapBits, int nBitmapWidth, int nBitmapHeight, int nBitCount,
                            const uint32_t* colorTable, int quality, uint32_t* uCompressedSize);
// New bottom-up rows of nBitCount (24, 32 or 16) bits per pixel, with room
// for 32 pixels more per row; null for another bit count, a stream that
// fails or ends before its last row, or a picture whose block passes 32 bits
// of size.
// The stream's own width and height go to pWidth and pHeight when given;
// *pbCorrupt tells whether libjpeg read past corrupt data (rows may be
// wrong).
uint8_t* JpegDecompressBitmap(const uint8_t* lpCompressedBits, uint32_t CompressedBitsSize, int nBitCount,
                              uint32_t* pWidth = nullptr, uint32_t* pHeight = nullptr, bool* pbCorrupt = nullptr);
// A gzip block no larger than the input, or null.
uint8_t* ZipCompress(const uint8_t* lpUncompressedBits, uint32_t UncompressedBitsSize, uint32_t* pCompressedSize);
// UncompressedBitsSize bytes inflated from a gzip block, or null when the
// module fails or the block holds another size.
uint8_t* ZipDecompress(const uint8_t* lpCompressedBits, uint32_t CompressedBitsSize, uint32_t UncompressedBitsSize);
// 1 for a bitmap too small to test (under 5 rows, or a band of 1024 bytes or
// less), else the compression ratio of its middle 32 rows when it is 11 or
// more (8 or more under 32 rows), else 0.
uint32_t TestZipIsAcceptable(const uint8_t* lpBitmapBits, int bitmapWidth, int bitmapHeight, int bitmapBitsPerPixel);

// Fills the DLC table (Free stays empty) and starts the codec
// (DLCInitialize), whose gzip shims reach the owner's gzip at each call; 1.
int InitDLCEngine();
void FreeDLCEngine();
void InitPNGEngine();
int LoadPNGEngine();
void FreePNGEngine();

}  // namespace appshare
