// The page view's geometry as plain arithmetic on the screen's metrics: the
// fit zoom of a page in the drawing area, the clamping of the view origin,
// and the six values of the view-information notice. Products of pixels and
// millimetres are taken in 64 bits, so no window or screen size wraps them.
#pragma once

#include <cstdint>

// The default screen's size in pixels and in millimetres.
struct tagDvScreenMetrics {
    int32_t nWidthPx;
    int32_t nWidthMm;
    int32_t nHeightPx;
    int32_t nHeightMm;
};

// Zoom limits of the fit rule.
constexpr double DV_MAX_FIT_ZOOM = 4.0;
// A page without an announced frame: 8.5 x 11 inches.
constexpr uint32_t DV_DEFAULT_PAGE_WIDTH = 12240;
constexpr uint32_t DV_DEFAULT_PAGE_HEIGHT = 15840;

// The twips of n pixels: n x millimetres x 1440 / (pixels x 25.4), truncated
// toward zero; 0 for a screen without a size.
int64_t DvPixelsToTwipsX(const tagDvScreenMetrics& m, int64_t n);
int64_t DvPixelsToTwipsY(const tagDvScreenMetrics& m, int64_t n);

// The fit zoom of a page (twips, already turned for 90 and 270 degrees) in
// the drawing area (pixels). Type 1 fits the whole page, type 2 the width.
// False, *pZoom untouched, for any other type or a zero size (page,
// drawing area, or the area's twips); else the zoom, at most 4.0.
bool DvFitZoom(const tagDvScreenMetrics& m, uint32_t nPageW, uint32_t nPageH, int32_t nDrawW, int32_t nDrawH,
               int32_t nFitType, double* pZoom);

// The origin (pixels) kept on the page: at most page - drawing area when the
// page is wider than the area, else 0.
int64_t DvClampOrigin(int64_t nOrg, int64_t nPagePx, int64_t nDrawPx);

// The view-information notice: page width and height in pixels, zoom x 100
// truncated, origin x and y, fit mode; six u32, little-endian, 24 bytes.
void DvViewInfoBytes(uint32_t nPageW, uint32_t nPageH, double dZoom, int64_t nOrgX, int64_t nOrgY, int32_t nFit,
                     uint8_t out[24]);
