// The page view's geometry arithmetic.
#include "docshare/viewer/DvViewGeometry.h"

#include "common/LittleEndian.h"

#include <cmath>

namespace {

// n x mm x 1440 / (px x 25.4) = n x mm x 14400 / (px x 254), exact in 64 bits
// for 32-bit inputs up to the sizes a screen has; larger products saturate.
int64_t PixelsToTwips(int64_t n, int32_t nPx, int32_t nMm)
{
    if (nPx <= 0 || nMm <= 0)
        return 0;
    const long double v = (long double)n * nMm * 14400.0L / ((long double)nPx * 254.0L);
    if (v >= (long double)INT64_MAX)
        return INT64_MAX;
    if (v <= (long double)INT64_MIN)
        return INT64_MIN;
    return int64_t(v);
}

}  // namespace

int64_t DvPixelsToTwipsX(const tagDvScreenMetrics& m, int64_t n)
{
    return PixelsToTwips(n, m.nWidthPx, m.nWidthMm);
}

int64_t DvPixelsToTwipsY(const tagDvScreenMetrics& m, int64_t n)
{
    return PixelsToTwips(n, m.nHeightPx, m.nHeightMm);
}

bool DvFitZoom(const tagDvScreenMetrics& m, uint32_t nPageW, uint32_t nPageH, int32_t nDrawW, int32_t nDrawH,
               int32_t nFitType, double* pZoom)
{
    if (!pZoom || nPageW == 0 || nPageH == 0 || nDrawW <= 0 || nDrawH <= 0)
        return false;
    const int64_t dw = DvPixelsToTwipsX(m, nDrawW), dh = DvPixelsToTwipsY(m, nDrawH);
    if (dw <= 0 || dh <= 0)
        return false;
    double zoom;
    if (nFitType == 1) {
        const double page = double(nPageW) / double(nPageH), area = double(nDrawW) / double(nDrawH);
        zoom = page >= area ? double(dw) / nPageW : double(dh) / nPageH;
    } else if (nFitType == 2) {
        zoom = double(dw) / nPageW;
    } else {
        return false;
    }
    *pZoom = zoom > DV_MAX_FIT_ZOOM ? DV_MAX_FIT_ZOOM : zoom;
    return true;
}

int64_t DvClampOrigin(int64_t nOrg, int64_t nPagePx, int64_t nDrawPx)
{
    if (nPagePx > nDrawPx)
        return nOrg > nPagePx - nDrawPx ? nPagePx - nDrawPx : nOrg;
    return 0;
}

void DvViewInfoBytes(uint32_t nPageW, uint32_t nPageH, double dZoom, int64_t nOrgX, int64_t nOrgY, int32_t nFit,
                     uint8_t out[24])
{
    const double z = dZoom * 100.0;
    // Truncated toward zero; a value out of range (or not a number) is 0.
    const uint32_t nZoom = std::isfinite(z) && z > -2147483648.0 && z < 4294967296.0
                               ? (z < 0 ? uint32_t(int32_t(z)) : uint32_t(z))
                               : 0;
    LeWrite32(out, nPageW);
    LeWrite32(out + 4, nPageH);
    LeWrite32(out + 8, nZoom);
    LeWrite32(out + 12, uint32_t(nOrgX));
    LeWrite32(out + 16, uint32_t(nOrgY));
    LeWrite32(out + 20, uint32_t(nFit));
}
