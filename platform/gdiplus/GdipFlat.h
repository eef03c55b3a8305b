// The few functions and types of the GDI+ flat interface that this layer
// calls in the distribution's drawing library, declared from the interface's
// published argument lists.
#pragma once

#include <cstdint>

#include "platform/gdiplus/GdipMatrix.h"
#include "platform/gdiplus/GdipPoint.h"

extern "C" {

typedef int GpStatus;
typedef int PixelFormat;
struct GpImage;
struct GpGraphics;
struct GpBrush;
struct GpImageAttributes;

constexpr PixelFormat kFormat32bppArgb = 0x26200A;

GpStatus GdipCreateBitmapFromScan0(int width, int height, int stride, PixelFormat format, uint8_t* scan0,
                                   GpImage** bitmap);
GpStatus GdipCloneImage(GpImage* image, GpImage** clone);
GpStatus GdipDisposeImage(GpImage* image);
// The distribution's loader over stream callbacks (its GIF codec keeps every
// frame and its delay).
typedef int (*GdipGetHeaderDelegate)(uint8_t*, int);
typedef int (*GdipGetBytesDelegate)(uint8_t*, int, int);
typedef int (*GdipPutBytesDelegate)(uint8_t*, int);
typedef long (*GdipSeekDelegate)(int, int);
typedef void (*GdipCloseDelegate)();
typedef long (*GdipSizeDelegate)();
GpStatus GdipLoadImageFromDelegate_linux(GdipGetHeaderDelegate getHeader, GdipGetBytesDelegate getBytes,
                                         GdipPutBytesDelegate putBytes, GdipSeekDelegate seek,
                                         GdipCloseDelegate close, GdipSizeDelegate size, GpImage** image);
}
