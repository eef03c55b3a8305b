// The few functions and types of the GDI+ flat interface that this layer
// calls in the distribution's drawing library, declared from the interface's
// published argument lists.
#pragma once

#include <cstdint>

extern "C" {

typedef int GpStatus;
typedef int PixelFormat;
struct GpImage;
struct GpGraphics;
struct GpMatrix;
struct GpPoint {
    int X;
    int Y;
};
struct GpRect {
    int X;
    int Y;
    int Width;
    int Height;
};
struct BitmapData {
    unsigned Width;
    unsigned Height;
    int Stride;
    ::PixelFormat PixelFormat;
    void* Scan0;
    uintptr_t Reserved;
};

constexpr PixelFormat kFormat32bppArgb = 0x26200A;
constexpr unsigned kImageLockModeWrite = 2;

GpStatus GdipCreateBitmapFromScan0(int width, int height, int stride, PixelFormat format, uint8_t* scan0,
                                   GpImage** bitmap);
GpStatus GdipBitmapLockBits(GpImage* bitmap, const GpRect* rect, unsigned flags, PixelFormat format,
                            BitmapData* data);
GpStatus GdipBitmapUnlockBits(GpImage* bitmap, BitmapData* data);
GpStatus GdipDisposeImage(GpImage* image);
}
