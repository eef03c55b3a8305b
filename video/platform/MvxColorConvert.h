// Pixel arithmetic of the X11 renderers: YUV and RGB frame converters into
// the layouts of the X visuals, a bilinear scaler and the pixel packers.
#pragma once

#include <cstdint>

#include "video/platform/MvxDef.h"

// Images are tightly packed, rows top to bottom. A frame converter writes the
// whole target image into the caller's buffer and returns MVX_S_OK, or returns
// MVX_E_INVALIDARG and leaves the target untouched for a null pointer, a size
// that is not positive, a side above kMvxMaxFrameSide, or (for the 4:2:0 and
// 4:2:2 layouts, which work on pixel pairs) an odd size.
typedef int32_t (*MvxFrameConvertProc)(int width, int height, const uint8_t* pSrc, uint8_t* pDst);

inline constexpr int kMvxMaxFrameSide = 16384;

// The red, green and blue value of each YUV triple, at Y * 65536 + U * 256 + V
// (16 MiB each). Process-wide, zero until initLUT_ICCIRYUV_RGB fills them and
// only read after that: the 4:2:0 converters take their colours from them.
MVX_EXPORT extern uint8_t LUT_ICCIRYUV_R[1 << 24];
MVX_EXPORT extern uint8_t LUT_ICCIRYUV_G[1 << 24];
MVX_EXPORT extern uint8_t LUT_ICCIRYUV_B[1 << 24];

// Fills the three tables by the YUV formula; it must run before a 4:2:0 frame
// is converted to RGB. The first call fills them, later calls (from any
// thread) wait for that and change nothing.
MVX_EXPORT void initLUT_ICCIRYUV_RGB();

MVX_EXPORT void YUV_to_RGB(uint8_t Y, uint8_t U, uint8_t V, uint8_t* pR, uint8_t* pG, uint8_t* pB);
MVX_EXPORT void YCbCr_to_RGB(int Y, int Cb, int Cr, uint8_t* pR, uint8_t* pG, uint8_t* pB);
MVX_EXPORT uint8_t limitx(double value);
MVX_EXPORT void RGB_to_GRAY(uint8_t r, uint8_t g, uint8_t b, uint8_t* pGray);

inline uint32_t _RGB(uint8_t r, uint8_t g, uint8_t b)
{
    return (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
}
inline uint16_t _RGB16(uint8_t r, uint8_t g, uint8_t b)
{
    return uint16_t(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
}
inline uint16_t _RGB15(uint8_t r, uint8_t g, uint8_t b)
{
    return uint16_t(((r & 0xF8) << 7) | ((g & 0xF8) << 2) | (b >> 3));
}
// The cell 0..5 of the 6x6x6 colour cube nearest to a channel value.
inline int32_t CalculateColorCubeCell(int32_t colour)
{
    return (colour + 25) / 51;
}

// Bilinear scaling of a 3-byte-per-pixel picture: 1 when the sizes are equal
// and the picture was copied, 0 when it was scaled, MVX_E_INVALIDARG (target
// untouched) for null pointers, or a size that is not positive or above
// kMvxMaxFrameSide.
MVX_EXPORT int32_t ScaleImage(int srcWidth, int srcHeight, const uint8_t* pSrc, int dstWidth, int dstHeight,
                              uint8_t* pDst);

// Flips a 3-byte-per-pixel image upside down in place; MVX_E_INVALIDARG as
// for the frame converters.
MVX_EXPORT int32_t Rotation(int width, int height, uint8_t* pImage);

#define MVX_FRAME_CONVERTER(name) MVX_EXPORT int32_t name(int width, int height, const uint8_t* pSrc, uint8_t* pDst)
MVX_FRAME_CONVERTER(RGB24_to_RGB24);
MVX_FRAME_CONVERTER(BGR24_to_BGR24);
MVX_FRAME_CONVERTER(RGB24_to_BGR24);
MVX_FRAME_CONVERTER(BGR24_to_RGB24);
MVX_FRAME_CONVERTER(RGB24_to_RGB32);
MVX_FRAME_CONVERTER(BGR24_to_RGB32);
MVX_FRAME_CONVERTER(RGB24_to_BGR32);
MVX_FRAME_CONVERTER(BGR24_to_BGR32);
MVX_FRAME_CONVERTER(RGB24_to_RGB16);
MVX_FRAME_CONVERTER(BGR24_to_RGB16);
MVX_FRAME_CONVERTER(RGB24_to_BGR16);
MVX_FRAME_CONVERTER(BGR24_to_BGR16);
MVX_FRAME_CONVERTER(RGB24_to_RGB15);
MVX_FRAME_CONVERTER(BGR24_to_RGB15);
MVX_FRAME_CONVERTER(RGB24_to_BGR15);
MVX_FRAME_CONVERTER(BGR24_to_BGR15);
MVX_FRAME_CONVERTER(BGR15_to_BGR24);
MVX_FRAME_CONVERTER(RGB15_to_BGR24);
MVX_FRAME_CONVERTER(BGR16_to_BGR24);
MVX_FRAME_CONVERTER(RGB16_to_BGR24);
// Uses g_xPalette, which CreateDefault256Colormap must have filled.
MVX_FRAME_CONVERTER(RGB24_to_BGR8);
MVX_FRAME_CONVERTER(RGB32_to_RGB24);
MVX_FRAME_CONVERTER(RGB32_to_BGR24);
MVX_FRAME_CONVERTER(BGR32_to_BGR24);
MVX_FRAME_CONVERTER(YUV_to_RGB24);
MVX_FRAME_CONVERTER(YUV422P_to_YUV);
MVX_FRAME_CONVERTER(YUV422P_to_RGB24);
MVX_FRAME_CONVERTER(YUV422P_to_BGR24);
// The 4:2:0 members into RGB layouts take each pixel's colours from the
// tables (initLUT_ICCIRYUV_RGB must have run).
MVX_FRAME_CONVERTER(YUV420P_to_RGB24);
MVX_FRAME_CONVERTER(YUV420P_to_BGR24);
MVX_FRAME_CONVERTER(YUV420P_to_RGB32);
MVX_FRAME_CONVERTER(YUV420P_to_BGR32);
MVX_FRAME_CONVERTER(YUV420P_to_RGB16);
MVX_FRAME_CONVERTER(YUV420P_to_BGR16);
MVX_FRAME_CONVERTER(YUV420P_to_RGB15);
MVX_FRAME_CONVERTER(YUV420P_to_BGR15);
MVX_FRAME_CONVERTER(YUV420P_to_BGR8);
MVX_FRAME_CONVERTER(YUV420P_to_I420);
MVX_FRAME_CONVERTER(YUV420P_to_YUV);
MVX_FRAME_CONVERTER(YUV420P_to_GREY);
MVX_FRAME_CONVERTER(YUV420P_to_YV12);
MVX_FRAME_CONVERTER(YUV420P_to_UYVY);
MVX_FRAME_CONVERTER(YUV420P_to_YUY2);
// BT.601 studio range; each chroma sample is the rounded mean of its 2x2 block.
MVX_FRAME_CONVERTER(BGR24_to_I420);
MVX_FRAME_CONVERTER(BGR24_to_YV12);
MVX_FRAME_CONVERTER(BGR24_to_UYVY);
MVX_FRAME_CONVERTER(BGR24_to_YUY2);
#undef MVX_FRAME_CONVERTER
