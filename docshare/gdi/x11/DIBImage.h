// Device-independent bitmaps to X images and back, X images to pixmaps,
// monochrome DIBs to X bitmaps, the raw 32-bit repacking of the bitmap
// rotation, and a clipped read of a drawable. The picture conversions ask
// the module that converts with the palette they are given
// (tagXvPalette::pModule, XBaseModule.h) whether a picture fits, for the
// memory of what they hand out and to trace their failures.
#pragma once

#include "docshare/gdi/x11/XvAsce.h"

#include <cstdint>

// Results of the conversions.
constexpr int DIB_OK = 0;
constexpr int DIB_BAD_ARGUMENT = 1;
constexpr int DIB_NO_MEMORY = 2;
constexpr int DIB_NO_IMAGE = 3;
constexpr int DIB_NOT_SUPPORTED = 1000;

// Canonical channel masks of a depth; other depths leave the outputs alone.
void GetMask(int depth, unsigned long& rMask, unsigned long& gMask, unsigned long& bMask);

// A DIB of 0, 1, 4, 8, 16, 24 or 32 bits per pixel into a new image of the
// chosen visual. A negative stride means the default one; bOrder non-zero
// means top-down rows (1-bit sources are always read in memory order). 1 for
// bad sizes, a negative bit count, missing bits or colour table, or a stride
// shorter than a row; 3 when no image can be made; 1000 (and a null image)
// for a bit count or image depth no converter serves.
int XImageFromTsDIB(Display* display, tagXvPalette* pCTable, int nWidth, int nHeight, int nBitsPerPixel,
                    tagTSColor backgroundColor, tagTSColor foregroundColor, const tagTSColorRGB* pTsClrTable,
                    const uint8_t* lpTsBits, XImage** pImage, int nTsBytesPerLine, int bOrder);
// The pixels of a DIB of 1, 4, 8, 16, 24 or 32 bits per pixel (checked as
// above) written into an image of the chosen visual that the caller made;
// 1000 when no converter serves the image's format (the image unfilled).
int XFillImageFromTsDIB(Display* display, tagXvPalette* pCTable, int nWidth, int nHeight, int bits,
                        tagTSColor backgroundColor, tagTSColor foregroundColor, const tagTSColorRGB* pTsClrTable,
                        const uint8_t* lpTsBits, XImage* img, int nTsBytesPerLine, int bOrder);
int XImageFromDIB4(Display* display, tagXvPalette* pCTable, int nWidth, int nHeight, int nBitsPerPixel,
                   const tagTSColorRGB* pTsClrTable, const uint8_t* lpTsBits, XImage* pImage, int nTsBytesPerLine,
                   int bOrder);

// The pixel memory of an X image into a new 24-bit BGR DIB (PDAllocMem),
// bottom-up unless bOrder is set. 2 when out of memory, 1000 for a pixel
// size without converter, 1 for bad arguments.
int CreateDIB24FromXImage(Display* display, tagXvPalette* pCTable, int nWidth, int nHeight, int nBitsPerPixel,
                          const uint8_t* lpTsBits, uint8_t** pOutBits, int nTsBytesPerLine, int bOrder,
                          int bLbFirst);

// 0 and the pixmap; 1 image depth differs, 2 no pixmap, 3 no GC.
int XPixmapFromImage(Display* display, Drawable drawable, int nWidth, int nHeight, XImage* image,
                     Pixmap* pPixmap);
int XBitmapFromDIB(Display* display, Drawable drawable, int bitmapWidth, int bitmapHeight,
                   const uint8_t* bitmapData, Pixmap* pPixmap);
int XCreateBitmapFromDIB(Display* display, Drawable drawable, int bitmapWidth, int bitmapHeight,
                         const uint8_t* bitmapData, Pixmap* pPixmap);
uint8_t XRotateByte(uint8_t src);

// The rows repacked into a new 32-bit block (PDAllocMem). 2 when out of
// memory, 1 for bad sizes, missing bits, a pixel size outside 8-32 bits or a
// stride shorter than a row.
int RotateCreateDIB32FromXImage(int nWidth, int nHeight, int nBitsPerPixel, int nTsBytesPerLine,
                                const uint8_t* lpTsBits, uint8_t** pOutBits);
int RotateXPixmapFromDIB32(Display* display, Drawable drawable, int nWidth, int nHeight, const uint8_t* lpTsBits,
                           Pixmap* pPixmap);

// The part of the rectangle inside the drawable, all planes, Z format; null
// when nothing of it lies inside or the server refuses the read.
XImage* SafeXGetImage(Display* display, Drawable d, int x, int y, unsigned int width, unsigned int height,
                      unsigned long plane_mask, int format);
