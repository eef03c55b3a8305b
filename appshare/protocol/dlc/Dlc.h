// DLC, the sharing engine's mixed image codec: the exported entry points, the
// argument records and the codec's memory blocks. A stream carries one
// picture as a lossless part (few-colour areas) and a lossy part (xpeg);
// in the lossless part the pixels of the lossy part carry the special colour.
#pragma once

#include <cstdint>

#define DLC_EXPORT extern "C" __attribute__((visibility("default")))

// Argument records: they hold real pointers and never reach bytes.
struct tagDLCImageInfo {
    uint32_t dwSize;
    uint32_t dwWidth;
    uint32_t dwHeight;
    uint32_t dwLineBytes;
    uint32_t cTransparentColor;  // kept lossless by the encoder; 0 = none
    uint8_t* pImageBits;
};
typedef tagDLCImageInfo DLCImageInfo;
typedef tagDLCImageInfo* PDLCImageInfo;

struct tagDLCColorInfo {
    uint32_t dwSize;
    uint32_t dwRMask;
    uint32_t dwGMask;
    uint32_t dwBMask;
    uint32_t dwBitDepth;
    uint32_t* pColorTable;  // 0x00RRGGBB entries of indexed pixels, or null
};
typedef tagDLCColorInfo DLCColorInfo;
typedef tagDLCColorInfo* PDLCColorInfo;

// The gzip engine: source, destination, source length, destination capacity
// in and produced length out; 0 on success.
typedef int (*fnZipCompress)(uint8_t* lpInData, uint8_t* lpOutData, uint32_t dwInSize, uint32_t* pdwOutSize);

struct tagDLCZipModule {
    uint32_t hModule;
    fnZipCompress Compress;
    fnZipCompress Decompress;
};
typedef tagDLCZipModule DLCZipModule;
// The gzip functions DLCInitialize binds. Process-wide: the codec's
// exported C entry points (DLCCompressEx, DLCDecompress and the others)
// take no context to carry them, and serve every caller in the process.
extern DLCZipModule g_DLCZipModule;

// Part modes of the stream header.
enum : uint8_t {
    kDlcStored = 0,
    kDlcXpeg = 1,
    kDlcGzip = 2,
    kDlcLossless = 10,
};
constexpr uint32_t kDlcHeaderSize = 23;

// Processor features in g_cpu (Xpeg.h): bit values.
enum : uint32_t {
    kDlcCpuMmx = 1,
    kDlcCpuMmxExt = 2,
    kDlcCpuSse = 4,
    kDlcCpuSse2 = 8,
    kDlcCpu3DNow = 16,
};

struct tCPUID_reg {
    uint32_t eax, ebx, ecx, edx;
};
typedef tCPUID_reg CPUID_reg;

// Starts the codec: finds the processor's features and binds the gzip
// shims TsGZipCompress and TsGZipDecompress (tshapi/TsHooks.h), which reach
// their owner's gzip functions at each call; 1.
DLC_EXPORT int DLCInitialize();
DLC_EXPORT void DLCUninitialize();

// Decoders: a 24-bit picture (lines padded to 4 bytes) or, DLCDecompress2, a
// 32-bit one; null on failure. Free the result with DLCFree.
DLC_EXPORT uint8_t* DLCDecompress(uint8_t* lpInData, uint32_t dwInSize, uint32_t UncompressedBitsSize,
                                  int bShowLossless, int bShowLossy, int width, int height);
DLC_EXPORT uint8_t* DLCDecompressEx(uint8_t* lpInData, uint32_t dwInSize, uint32_t UncompressedBitsSize,
                                    int bShowLossless, int bShowLossy, DLCImageInfo* pImageInfo);
DLC_EXPORT uint8_t* DLCDecompress2(uint8_t* lpInData, uint32_t dwInSize, uint32_t UncompressedBitsSize,
                                   int bShowLossless, int bShowLossy);
uint8_t* DLCDecompressInternal(uint8_t* lpInData, uint32_t dwInSize, uint32_t UncompressedBitsSize,
                               int bShowLossless, int bShowLossy, int nImageWidth, int nImageHeight);
// Stores nothing unless the stream's total size is dwInSize (at least 18).
DLC_EXPORT void DLCGetInfoFromCompressedBitStream(uint8_t* lpInData, uint32_t dwInSize, uint32_t* pdwImageWidth,
                                                  uint32_t* pdwImageHeight, uint32_t* pdwColorBits,
                                                  uint32_t* pdwLosslessSize);
DLC_EXPORT void DLCFree(uint8_t* p);

// Encoders (DlcCompress.cpp).
DLC_EXPORT uint8_t* DLCCompressEx(int dwCompressMode, PDLCImageInfo pImageInfo, PDLCColorInfo pColorInfo,
                                  int nPicQuality, int bShowLossless, int bShowLossy, uint8_t* pbmpBitCount,
                                  uint32_t* pdwOutSize);
DLC_EXPORT uint8_t* DLCCompress(int dwMode, int dwImageWidth, int dwImageHeight, uint8_t bitmapBitsPerPixel,
                                uint8_t* bitmapData, int nPictureQuality, int bShowLossless, int bShowLossy,
                                uint8_t* pbmpBitCount, uint32_t* pdwOutSize);
DLC_EXPORT const uint32_t* DLCGetClrTable(int dwCompressMode);
DLC_EXPORT int DLCGetLosslessImageMask(uint32_t* lpRawBitmapBits, int dwImageWidth, int dwImageHeight,
                                       uint8_t* lpLosslessImageMask);
DLC_EXPORT int DLCGetFlashBmp(uint8_t* lpBmp, int nWidth, int nHeight, int nClrBits, uint32_t* pTransparentColor);

// Codec blocks: 64-byte aligned, the layout of the xpeg allocator's, so that
// either codec frees the other's.
void* dlc_malloc(uint32_t i_size);
void dlc_free(void* p);

// Through g_DLCZipModule; null when the engine is missing or fails, and
// (compressing) when the result is larger than the input. Compressing sets
// *pCompressedSize to the input size + 4096 (the block's capacity) before
// the engine reports its length there.
uint8_t* DLCZipCompress(uint8_t* lpUncompressedBits, uint32_t UncompressedBitsSize, uint32_t* pCompressedSize);
uint8_t* DLCZipDecompress(uint8_t* lpCompressedBits, uint32_t CompressedBitsSize, uint32_t UncompressedBitsSize);
// As DLCZipDecompress, with the inflated length reported.
uint8_t* DlcZipInflate(const uint8_t* lpCompressedBits, uint32_t CompressedBitsSize, uint32_t capacity,
                       uint32_t* pProduced);

// 24-bit lines padded to 4 bytes to and from 32-bit lines of 4 x width bytes;
// the destination's fourth bytes and padding are left as they were.
int Convert24BitsTo32BitsColor(uint8_t* pDstData, const uint8_t* pSrcData, int width, int height);
int Convert32BitsTo24BitsColor(uint8_t* pDstData, const uint8_t* pSrcData, int width, int height);
inline uint32_t DlcLineBytes24(uint32_t width)
{
    return (24 * width + 31) / 32 * 4;
}

// Processor detection (DlcCpu.cpp).
uint32_t dlc_cpu_detect();
// The features that a processor's CPUID answers give (query returns the
// four registers of one leaf).
uint32_t dlc_cpu_features(const tCPUID_reg* (*query)(uint32_t leaf));
void dlc_cpu_restore(uint32_t cpu);
int dlc_get_cpu_type();
const tCPUID_reg* dlc_get_cpu_id(uint32_t leaf);
void dlc_emms();
