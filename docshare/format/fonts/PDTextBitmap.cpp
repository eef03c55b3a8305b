// Scaling and rotation of text coverage bitmaps in Q15 fixed point with 6-bit
// bilinear weights, the blend over the background, and text rectangles.
#include "docshare/format/fonts/PDTextBitmap.h"

#include "docshare/common/image/gembase.h"
#include "docshare/common/pdcommon/PDMem.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

bool IsIdentity(const PDTransMatrix& m)
{
    return std::fabs(m.fXFactor) == 1.0f && std::fabs(m.fYFactor) == 1.0f && m.fRotate == 0.0f;
}

PDTextScaleBitmap* NewBitmap(int w, int h, int lineBytes, bool zero)
{
    auto* p = static_cast<PDTextScaleBitmap*>(PDAllocMem(sizeof(PDTextScaleBitmap)));
    if (!p)
        return nullptr;
    const DWORD n = static_cast<DWORD>(lineBytes) * static_cast<DWORD>(h);
    p->pBits = static_cast<uint8_t*>(PDAllocMem(n > 0 ? n : 1));
    if (!p->pBits) {
        PDFreeMem(p);
        return nullptr;
    }
    if (zero)
        PDZeroMem(p->pBits, n);
    p->nBitCount = 8;
    p->nWidth = w;
    p->nHeight = h;
    p->nLineBytes = lineBytes;
    return p;
}

void FreeBitmap(PDTextScaleBitmap* p)
{
    if (p) {
        PDFreeMem(p->pBits);
        PDFreeMem(p);
    }
}

}  // namespace

bool TransformTextBitmap(const PDTextScaleBitmap* pIn, const PDTransMatrix* pMatrix, PDTextScaleBitmap** ppOut)
{
    if (!pIn || !pMatrix || !ppOut || *ppOut || pIn->nBitCount != 8 || !pIn->pBits)
        return false;
    const int W = pIn->nWidth, H = pIn->nHeight, L = pIn->nLineBytes;
    const float fX = pMatrix->fXFactor, fY = pMatrix->fYFactor;
    if (IsIdentity(*pMatrix)) {
        PDTextScaleBitmap* p = NewBitmap(W, H, L, false);
        if (!p)
            return false;
        std::memcpy(p->pBits, pIn->pBits, static_cast<size_t>(L) * H);
        *ppOut = p;
        return true;
    }
    const float c = std::cos(pMatrix->fRotate), s = std::sin(pMatrix->fRotate);
    if (!(std::fabs(fX) == 1.0f && std::fabs(fY) == 1.0f) && (std::fabs(fX) < 0.001f || std::fabs(fY) < 0.001f))
        return false;

    const int W2 = W >> 1, H2 = H >> 1;
    auto fx = [&](float u, float v) { return c * fX * u - s * fY * v; };
    auto fy = [&](float u, float v) { return s * fX * u + c * fY * v; };
    const int Wn = static_cast<int>(std::max(std::fabs(fx(W2, -H2) - fx(-W2, H2)), std::fabs(fx(-W2, -H2) - fx(W2, H2))) + 0.5f);
    const int Hn = static_cast<int>(std::max(std::fabs(fy(W2, -H2) - fy(-W2, H2)), std::fabs(fy(-W2, -H2) - fy(W2, H2))) + 0.5f);
    const int Ln = PDTextLineBytes(Wn, 8);
    PDTextScaleBitmap* p = NewBitmap(Wn, Hn, Ln, true);
    if (!p)
        return false;
    auto* rows = static_cast<int32_t*>(PDAllocMem(static_cast<DWORD>(sizeof(int32_t)) * static_cast<DWORD>(H > 0 ? H : 1)));
    if (!rows) {
        FreeBitmap(p);
        return false;
    }
    for (int j = 0; j < H; ++j)
        rows[j] = j * L;

    const int32_t colDx = static_cast<int32_t>(32768 * (c / fX));
    const int32_t colDy = static_cast<int32_t>(32768 * (-s / fX));
    const int32_t rowDx = static_cast<int32_t>(32768 * (s / fY));
    const int32_t rowDy = static_cast<int32_t>(32768 * (c / fY));
    const float a = -(Wn - 1) / 2.0f, b = -(Hn - 1) / 2.0f;
    const float X0 = (W - 1) / 2.0f + a * c / fX + b * s / fY;
    const float Y0 = (H - 1) / 2.0f - a * s / fX + b * c / fY;
    // The first output pixel's centre on the source, moved on by half a
    // source pixel.
    int32_t rowX = static_cast<int32_t>(32768 * (X0 + 0.5f));
    int32_t rowY = static_cast<int32_t>(32768 * (Y0 + 0.5f));
    const uint8_t* P = pIn->pBits;
    for (int y = 0; y < Hn; ++y, rowX += rowDx, rowY += rowDy) {
        uint8_t* dst = p->pBits + static_cast<size_t>(y) * Ln;
        int32_t sx = rowX, sy = rowY;
        for (int x = 0; x < Wn; ++x, sx += colDx, sy += colDy) {
            // A position before the first column or row leaves the pixel 0.
            const int i = sx >> 15, j = sy >> 15;
            if (i < 0 || i >= W || j < 0 || j >= H)
                continue;
            if (i + 1 < W && j + 1 < H) {
                const int wx = (sx >> 9) - 64 * i, wy = (sy >> 9) - 64 * j;
                const uint8_t* r0 = P + rows[j];
                const uint8_t* r1 = P + rows[j + 1];
                const int A = r1[i] * wy + r0[i] * (64 - wy);
                const int B = r1[i + 1] * wy + r0[i + 1] * (64 - wy);
                dst[x] = static_cast<uint8_t>((B * wx + A * (64 - wx)) >> 12);
            } else {
                dst[x] = P[rows[j] + i];
            }
        }
    }
    PDFreeMem(rows);
    *ppOut = p;
    return true;
}

bool MakeDisplayBitmap(PDTextScaleBitmap* pOut, const PDTransMatrix* pMatrix, const PDTextScaleBitmap* pText,
                       uint8_t red, uint8_t green, uint8_t blue, uint8_t)
{
    if (!pOut || !pMatrix || !pText || pText->nBitCount != 8 || !pOut->pBits || !pText->pBits)
        return false;
    PDTextScaleBitmap* pMade = nullptr;
    const PDTextScaleBitmap* t = pText;
    if (!IsIdentity(*pMatrix)) {
        if (!TransformTextBitmap(pText, pMatrix, &pMade))
            return false;
        t = pMade;
    }
    const int rows = std::min(t->nHeight, pOut->nHeight), cols = std::min(t->nWidth, pOut->nWidth);
    for (int y = 0; y < rows; ++y) {
        const uint8_t* src = t->pBits + static_cast<size_t>(y) * t->nLineBytes;
        uint8_t* dst = pOut->pBits + static_cast<size_t>(y) * pOut->nLineBytes;
        for (int x = 0; x < cols; ++x, dst += 3) {
            const unsigned a = PDCoverageWeight(src[x]);
            if (a == 0)
                continue;
            dst[0] = static_cast<uint8_t>((dst[0] * (256 - a) + blue * a) >> 8);
            dst[1] = static_cast<uint8_t>((dst[1] * (256 - a) + green * a) >> 8);
            dst[2] = static_cast<uint8_t>((dst[2] * (256 - a) + red * a) >> 8);
        }
    }
    FreeBitmap(pMade);
    return true;
}

tagPDRect TextRectZoom(tagPDRect rc, tagPDPoint ptCenter, float fXFactor, float fYFactor)
{
    const float cx = static_cast<float>(ptCenter.x), cy = static_cast<float>(ptCenter.y);
    tagPDRect r;
    r.left = static_cast<int32_t>(cx + (rc.left - cx) * fXFactor);
    r.right = static_cast<int32_t>(cx + (rc.right - cx) * fXFactor);
    r.top = static_cast<int32_t>(cy + (rc.top - cy) * fYFactor);
    r.bottom = static_cast<int32_t>(cy + (rc.bottom - cy) * fYFactor);
    return r;
}

tagPDRect TextRectRotate(tagPDRect rc, tagPDPoint ptCenter, float fAngle)
{
    if (fAngle == 0.0f)
        return rc;
    const GemIntRect4 r4 = {rc.left, rc.top, rc.right, rc.bottom};
    const GemIntPoint c = {ptCenter.x, ptCenter.y};
    int n = 0;
    GemIntPoint* p = RotateRectToPolygon(&r4, &c, fAngle * 0.01745329, &n);
    if (!p)
        return rc;
    tagPDRect out = {p[0].x, p[0].y, p[0].x, p[0].y};
    for (int i = 1; i < 4; ++i) {
        out.left = std::min(out.left, p[i].x);
        out.top = std::min(out.top, p[i].y);
        out.right = std::max(out.right, p[i].x);
        out.bottom = std::max(out.bottom, p[i].y);
    }
    PDFreeMem(p);
    return out;
}
