// Filtered image scaling: a separable two-pass resampler (Box, Triangle or
// Mitchell filter) in 20-bit fixed point with per-destination weight tables,
// the readers that bring DIB rows of any supported depth into its 24-bit
// working image and the writers that hand the result back as rows or a DIB.
#pragma once

#include "docshare/common/pdcommon/DvWinTypes.h"
#include "docshare/common/image/FastScale.h"

#include <cstdint>

// One pixel of an Image row.
struct PixelPacket {
    uint8_t blue;
    uint8_t green;
    uint8_t red;
};

// One filter tap: source index and weight (1048576 is 1.0).
struct ContributionInfo {
    int pixel;
    int32_t weight;
};

struct ScaleColorRGB {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

typedef double (*ScaleFilterFunction)(double x);

double Box(double x);
double Triangle(double x);
double Mitchell(double x);

// A new image of the given size with its own uninitialised pixels; null on
// a zero or oversized size or without memory.
Image* CloneImage(const Image* image, uint32_t columns, uint32_t rows);
void DestroyImage(Image** image);
// The picture resampled to columns x rows with filter 0 (Box), 1 (Triangle)
// or any other (Mitchell); null for a zero size or without memory.
Image* ZoomImageCore(const Image* image, uint32_t columns, uint32_t rows, int filter);
// One pass; width is the filter's support. contribution_info holds the taps
// of one destination column (row); false when it is too small for them.
bool HorizontalFilter(const Image* source, Image* destination, double x_factor, ScaleFilterFunction FilterFunction,
                      ContributionInfo* contribution_info, const uint8_t* range_limit, double width);
bool VerticalFilter(const Image* source, Image* destination, double y_factor, ScaleFilterFunction FilterFunction,
                    ContributionInfo* contribution_info, const uint8_t* range_limit, double width);

// Rows of 1, 4, 8 (with a colour table), 16, 24 or 32 bits, bottom-up order
// kept; null otherwise.
Image* ReadImage(int nWidth, int nHeight, int nBitCount, const ScaleColorRGB* pColorTable, const uint8_t* pBits);
// The same from a bottom-up DIB; a top-down one (negative height) is refused.
Image* ReadImageFromDIB(const BITMAPINFO* pBmi, const uint8_t* pBits);
// 24 bits, no colour table, a copy of the rows: 1, or 0 without memory.
int WriteImage(const Image* pImage, int* pBitCount, ScaleColorRGB** ppColorTable, uint8_t** ppBits, int nQuality);
// A 44-byte header block (24 bits, 2925 pixels a metre) and a copy of the rows.
int WriteImageToDIB(const Image* pImage, BITMAPINFO** ppBmi, uint8_t** ppBits, int nQuality);

// Read, zoom (quality 0 Box, 1 Triangle, 2 Mitchell, 3 or more Triangle),
// write: 0 on success, 2 on any failure.
int SizeImage(int nSrcWidth, int nSrcHeight, int nSrcBitCount, const ScaleColorRGB* pSrcColorTable,
              const uint8_t* pSrcBits, int nScaledWidth, int nScaledHeight, int nQuality, int* pScaledBitCount,
              ScaleColorRGB** ppScaledColorTable, uint8_t** ppScaledBits);
int SizeDIB(const BITMAPINFO* pSrcBmi, const uint8_t* pSrcBits, int nScaledWidth, int nScaledHeight, int nQuality,
            BITMAPINFO** ppScaledBmi, uint8_t** ppScaledBits);
// The same by factors: the new size is trunc(side x factor + 0.5), which
// ScaleImage reports (a side within int's range) also when it refuses it.
int ScaleImage(int nSrcWidth, int nSrcHeight, int nSrcBitCount, const ScaleColorRGB* pSrcColorTable,
               const uint8_t* pSrcBits, double fXFactor, double fYFactor, int nQuality, int* pScaledWidth,
               int* pScaledHeight, int* pScaledBitCount, ScaleColorRGB** ppScaledColorTable,
               uint8_t** ppScaledBits);
int ScaleDIB(const BITMAPINFO* pSrcBmi, const uint8_t* pSrcBits, double fXFactor, double fYFactor, int nQuality,
             BITMAPINFO** ppScaledBmi, uint8_t** ppScaledBits);
// Scaling of a drawing-layer bitmap by its handle: not done here, 0.
int ScaleBitmap(HBITMAP hBitmap, int nWidth, int nHeight);
int SizeBitmap(HBITMAP hBitmap, int nWidth, int nHeight);
