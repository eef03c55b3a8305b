// PNG and GIF files of picture shapes and fills through the image
// engine's drawing module.
#include "docshare/render/PDPptPictureFile.h"

#include "docshare/common/image/PDImageEngine.h"
#include "docshare/render/PDPptMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// Works out the upright box for a picture and hands the PNG or GIF block with it to the image
// engine. Both players call PDPptPictureBox first, which makes negative sizes positive and, for a
// turned picture, takes the box around the four turned corners; the angle, in radians, goes to the
// drawing call as well. The players answer 1 on every path, so a caller cannot tell from that
// whether something was drawn.
RECT PDPptPictureBox(POINT ptPosition, SIZE szSize, float fRotation, const POINT* pCentroid)
{
    // 64 bits, so that position plus size cannot wrap before the conversion and -w holds even for
    // the smallest 32-bit size.
    int64_t left = ptPosition.x, top = ptPosition.y, w = szSize.cx, h = szSize.cy;
    if (w < 0) {
        left += w;
        w = -w;
    }
    if (h < 0) {
        top += h;
        h = -h;
    }
    RECT rc = {PDPptTrunc(double(left)), PDPptTrunc(double(top)), PDPptTrunc(double(left + w)),
               PDPptTrunc(double(top + h))};
    if (fRotation == 0.0f)
        return rc;
    // Without a centre the box turns about its middle.
    const double cx0 = pCentroid ? pCentroid->x : (double(rc.left) + rc.right) / 2;
    const double cy0 = pCentroid ? pCentroid->y : (double(rc.top) + rc.bottom) / 2;
    const double s = std::sin(double(fRotation)), co = std::cos(double(fRotation));
    const double xs[4] = {double(rc.left), double(rc.left), double(rc.right), double(rc.right)};
    const double ys[4] = {double(rc.top), double(rc.bottom), double(rc.bottom), double(rc.top)};
    RECT out = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int i = 0; i < 4; ++i) {
        // Adding 0.5 before the cut absorbs tiny sine and cosine errors. A 100 x 50 box at (100,
        // 100) turned a quarter about (150, 125) gives 125 to 175 across and 75 to 175 down.
        const int32_t x = PDPptTrunc(cx0 + co * (xs[i] - cx0) - s * (ys[i] - cy0) + 0.5);
        const int32_t y = PDPptTrunc(cy0 + s * (xs[i] - cx0) + co * (ys[i] - cy0) + 0.5);
        out.left = std::min(out.left, x);
        out.top = std::min(out.top, y);
        out.right = std::max(out.right, x);
        out.bottom = std::max(out.bottom, y);
    }
    return out;
}

BOOL WindowPlayPng(HDC hDC, tagPDPptShapePicture* pPicture, POINT ptPosition, SIZE szSize, float fRotation,
                   POINT* pCentroid, uint8_t bHorizontalFlip, uint8_t bVerticalFlip)
{
    if (!pPicture)
        return 1;
    BOOL bH = bHorizontalFlip ? 1 : 0, bV = bVerticalFlip ? 1 : 0;
    // The box loses the sign of the size, so it is kept as a flip; a negative width together with
    // the flip flag cancels out.
    if (szSize.cx < 0)
        bH = !bH;
    if (szSize.cy < 0)
        bV = !bV;
    const RECT rc = PDPptPictureBox(ptPosition, szSize, fRotation, pCentroid);
    const tagPDPptPicture& p = pPicture->struPicture;
    // The module is handed the block as recorded (it refuses an empty one
    // itself); a size below 0 would be read as some 4 GiB.
    if (p.nPictureDataSize >= 0)
        PngDraw(hDC, rc.left, rc.top, rc.right, rc.bottom, PDPptTrunc(pPicture->fCropLeft),
                PDPptTrunc(pPicture->fCropTop), PDPptTrunc(pPicture->fCropRight), PDPptTrunc(pPicture->fCropBottom),
                fRotation, p.pPictureData, DWORD(p.nPictureDataSize), pPicture->nColorType, bH, bV);
    return 1;
}

BOOL WindowPlayGIF(HDC hDC, tagPDPptShapePicture* pPicture, POINT ptPosition, SIZE szSize, float fRotation,
                   POINT* pCentroid, LONG nTimeTick)
{
    if (!pPicture)
        return 1;
    // GIFDraw takes no flips, so a negative size moves the box but does not mirror the picture.
    const RECT rc = PDPptPictureBox(ptPosition, szSize, fRotation, pCentroid);
    const tagPDPptPicture& p = pPicture->struPicture;
    if (p.nPictureDataSize >= 0)
        GIFDraw(hDC, rc.left, rc.top, rc.right, rc.bottom, fRotation, p.pPictureData, DWORD(p.nPictureDataSize),
                DWORD(nTimeTick));
    return 1;
}
