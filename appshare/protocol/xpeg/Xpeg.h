// The xpeg image codec of the sharing module: its own DCT stream (the lossy
// part of DLC bitmaps) and a baseline JFIF mode, with the exported entry points.
#pragma once

#include <cstdint>

#define XPEG_EXPORT extern "C" __attribute__((visibility("default")))

// Processor features (bit 8: SSE2); the xpeg entry points take their SSE2
// paths only when it says so.
extern uint32_t g_cpu;
constexpr uint32_t kXpegCpuSse2 = 8;

struct tagXpegSetting {
    uint32_t dwWidth;
    uint32_t dwHeight;
    uint32_t dwBits;
    uint32_t dwQuality;
    uint32_t dwLineBytes;
    int32_t bHollowTable;
    uint8_t* pHollowTable;
    int32_t bArithCoder;
    int32_t bAutoDisableSubsampling;
};

// Values of the stream's first byte.
enum XPEG_Version : int32_t {
    OPEN_SOURCE_JPEG = -1,
    REMOVE_FIXED_JPEGHDR = 0,
    JPEG_HOLLOW_TABLE = 1,
    JPEG_HOLLOW_TBL_CMP = 2,
    XPEG_JPEG = 3,
};

// Compressed results lie in the codec's own output buffer and stay valid
// until the next call of any entry point; decoded pictures are allocator
// blocks the caller frees with DLCXpegMemFree.
XPEG_EXPORT uint8_t* DLCXpegCompress(tagXpegSetting* setting, uint8_t* pInBuf, uint32_t* dwOutSize);
XPEG_EXPORT uint8_t* DLCXpegDecompress(uint8_t* pInBuf, uint32_t dwInSize, uint32_t* dwOutSize);
XPEG_EXPORT void* DLCXpegMemAlloc(int32_t size);
XPEG_EXPORT void DLCXpegMemFree(void* pMem);
XPEG_EXPORT uint8_t* DLCJpegCompress(tagXpegSetting* setting, uint8_t* pInBuf, uint32_t* dwOutSize);
XPEG_EXPORT uint8_t* DLCJpegDecompress(uint8_t* pInBuf, uint32_t dwInSize, uint32_t* dwOutSize,
                                       uint32_t* dwWidth, uint32_t* dwHeight);
