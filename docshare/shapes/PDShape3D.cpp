// The shapes with shaded faces: can, cube, bevel and folded corner. Their
// faces take the shape's fill and lighter or darker solid shades of it;
// none reads the 3-D record or the extended shadow.
#include "docshare/shapes/PDShapeFrame.h"

#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/render/PDPptFill.h"
#include "docshare/render/PDPptShade.h"
#include "docshare/render/PDPptShadow.h"
#include "docshare/render/PDPptStroke.h"

#include <algorithm>
#include <initializer_list>

void PDShapePlace(POINT* p, size_t n, BOOL bH, BOOL bV, POINT c)
{
    for (size_t i = 0; i < n; ++i) {
        int64_t x = p[i].x, y = p[i].y;
        if (bH)
            x = -x;
        if (bV)
            y = -y;
        p[i].x = PDShapeRound(double(x + c.x));
        p[i].y = PDShapeRound(double(y + c.y));
    }
}

SIZE PDShapeBoxSize(const tagPDRect& r)
{
    return {int32_t(int64_t(r.right) - r.left), int32_t(int64_t(r.bottom) - r.top)};
}

tagPDPoint* PDShapePlacedOutline(std::vector<POINT> pts, const tagPDRect& r, uint8_t bH, uint8_t bV,
                                 DWORD* pPointNum)
{
    const POINT c = {int32_t(r.left + ((int64_t(r.right) - r.left) >> 1)),
                     int32_t(r.top + ((int64_t(r.bottom) - r.top) >> 1))};
    PDShapePlace(pts.data(), pts.size(), bH, bV, c);
    auto* p = static_cast<tagPDPoint*>(PDAllocMem(DWORD(pts.size() * sizeof(tagPDPoint))));
    if (!p)
        return nullptr;
    for (size_t i = 0; i < pts.size(); ++i)
        p[i] = {pts[i].x, pts[i].y};
    if (pPointNum)
        *pPointNum = DWORD(pts.size());
    return p;
}

bool PDShapeAppendArc(std::vector<POINT>& out, int32_t l, int32_t t, int32_t r, int32_t b, POINT a, POINT e,
                      bool bClockwise, double dError, bool bWholeTurn)
{
    const GemIntArc8 arc = {l, t, r, b, a.x, a.y, e.x, e.y, uint8_t(bClockwise ? 1 : 0)};
    int n = 0;
    const PDShapeHeldPoints held(bWholeTurn ? ArcToPolyline3(&arc, &n, dError) : ArcToPolyline(&arc, &n, dError));
    const GemIntPoint* p = held.get();
    if (!p)
        return false;
    for (int i = 0; i < n; ++i)
        out.push_back({p[i].x, p[i].y});
    return true;
}

bool PDShapeAppendFitted(std::vector<POINT>& out, const std::vector<POINT>& samples, double dError)
{
    std::vector<GemIntPoint> g;
    for (const POINT& p : samples)
        g.push_back({p.x, p.y});
    int k = 0;
    const PDShapeHeldPoints held(FitPointsToPolyline(g.data(), int(g.size()), &k, dError));
    const GemIntPoint* curve = held.get();
    if (!curve)
        return false;
    for (int i = 0; i < k; ++i)
        out.push_back({curve[i].x, curve[i].y});
    return true;
}

bool PDShapeNoFill(const tagPDPptFillFormat* pFill)
{
    return pFill->nType == -2 || pFill->nType == 5;
}

bool PDShapeNoLine(const tagPDPptLineFormat* pLine)
{
    return pLine->nDashStyle == -2 && pLine->nPattern == -2;
}

bool PDShapeLegacyShadow(const tagPDPptShadowFormat* pShadow)
{
    return pShadow && pShadow->nType != -2 && pShadow->nType != 255;
}

BOOL PDShapeFill(HDC hDC, std::vector<POINT> pts, int nLevel, float fRotation, POINT ptCentroid, POINT ptPosition,
                 SIZE szSize, BOOL bH, BOOL bV, tagPDPptFillFormat* pFill)
{
    tagPDPptFillFormat shade = {};
    tagPDPptFillFormat* pUse = pFill;
    if (nLevel != 0) {
        shade = AdjustFillFormat(pFill, nLevel);
        pUse = &shade;
    }
    return FillWindowsPolygon(hDC, pts.data(), DWORD(pts.size()), ptPosition, szSize, pUse, fRotation, &ptCentroid,
                              uint8_t(bH ? 1 : 0), uint8_t(bV ? 1 : 0));
}

BOOL PDShapeStroke(HDC hDC, const std::vector<POINT>& pts, bool bClosed, tagPDPptLineFormat* pLine, float fRotation,
                   POINT ptCentroid)
{
    if (bClosed)
        return StrokeWindowsPolygon(hDC, pts.data(), DWORD(pts.size()), pLine, fRotation, &ptCentroid);
    return StrokeWindowsPolyline(hDC, pts.data(), DWORD(pts.size()), pLine, fRotation, &ptCentroid);
}

void PDShapeCubePoints(SIZE sz, int32_t dw, int32_t dh, POINT p[7])
{
    const PDShapeFrame f(sz);
    p[0] = {PDShapeRound(dw - f.hx), f.Y0};
    p[1] = {f.X0, PDShapeRound(dh - f.hy)};
    p[2] = {f.X0, f.Y1};
    p[3] = {PDShapeRound(f.hx - dw), f.Y1};
    p[4] = {f.X1, PDShapeRound(f.hy - dh)};
    p[5] = {f.X1, f.Y0};
    p[6] = {PDShapeRound(f.hx - dw), PDShapeRound(dh - f.hy)};
}

void PDShapeBevelPoints(SIZE sz, double dx, double dy, POINT v[8])
{
    const PDShapeFrame f(sz);
    v[0] = {f.X0, f.Y0}, v[1] = {f.X0, f.Y1}, v[2] = {f.X1, f.Y1}, v[3] = {f.X1, f.Y0};
    v[4] = {PDShapeRound(-f.hx + dx), PDShapeRound(-f.hy + dy)};
    v[5] = {PDShapeRound(-f.hx + dx), PDShapeRound(f.hy - dy)};
    v[6] = {PDShapeRound(f.hx - dx), PDShapeRound(f.hy - dy)};
    v[7] = {PDShapeRound(f.hx - dx), PDShapeRound(-f.hy + dy)};
    // The inner corners stop at the centre lines.
    auto pos0 = [](LONG& c) { c = c > 0 ? 0 : c; };
    auto neg0 = [](LONG& c) { c = c < 0 ? 0 : c; };
    pos0(v[4].x), pos0(v[4].y), pos0(v[5].x), pos0(v[7].y);
    neg0(v[5].y), neg0(v[6].x), neg0(v[6].y), neg0(v[7].x);
}

namespace {

std::vector<POINT> Pick(const POINT* p, std::initializer_list<int> idx)
{
    std::vector<POINT> out;
    for (int i : idx)
        out.push_back(p[i]);
    return out;
}

BOOL PlayCube(HDC hDC, DWORD nWidth, DWORD nHeight, float fRotation, POINT c, POINT ptPosition, SIZE szSize, BOOL bH,
              BOOL bV, tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine, bool bXml)
{
    POINT p[7];
    // The depth comes as a DWORD of the builder's signed result: a negative
    // depth is read back as itself, not as some 4e9 that would put the
    // faces at the coordinate limit.
    PDShapeCubePoints(szSize, int32_t(nWidth), int32_t(nHeight), p);
    PDShapePlace(p, 7, bH, bV, c);
    if (!PDShapeNoFill(pFill)) {
        if (bXml && pFill->nType != 1) {
            PDShapeFill(hDC, Pick(p, {0, 1, 2, 3, 4, 5}), 0, fRotation, c, ptPosition, szSize, bH, bV, pFill);
        } else {
            PDShapeFill(hDC, Pick(p, {1, 2, 3, 6}), 0, fRotation, c, ptPosition, szSize, bH, bV, pFill);
            PDShapeFill(hDC, Pick(p, {0, 1, 6, 5}), 3, fRotation, c, ptPosition, szSize, bH, bV, pFill);
            PDShapeFill(hDC, Pick(p, {3, 4, 5, 6}), -3, fRotation, c, ptPosition, szSize, bH, bV, pFill);
        }
    }
    if (!PDShapeNoLine(pLine)) {
        PDShapeStroke(hDC, Pick(p, {0, 1, 2, 3, 4, 5}), true, pLine, fRotation, c);
        PDShapeStroke(hDC, Pick(p, {1, 6, 5}), false, pLine, fRotation, c);
        PDShapeStroke(hDC, Pick(p, {6, 3}), false, pLine, fRotation, c);
    }
    return 1;
}

// The folded corner's body about the box's centre, before mirroring: the
// box with its bottom-right corner cut, and the fold's five guide points.
void FoldedBody(SIZE szSize, double a0, bool bXml, std::vector<POINT>& body, POINT q[5])
{
    const PDShapeFrame f(szSize);
    const double cx = szSize.cx, cy = szSize.cy;
    body.assign(5, POINT{0, 0});
    body[0] = {f.X0, f.Y0};
    body[1] = {f.X0, f.Y1};
    body[4] = {f.X1, f.Y0};
    if (bXml) {
        const double d = std::min(cx, cy) * a0;
        body[2] = {PDShapeRound(f.hx - d), f.Y1};
        body[3] = {f.X1, PDShapeRound(f.hy - d)};
        const POINT tip = {PDShapeRound(f.hx - 0.8 * d), PDShapeRound(f.hy - 0.8 * d)};
        q[0] = q[1] = q[2] = q[3] = tip;
    } else {
        body[2] = {PDShapeRound((a0 - 0.5) * cx), f.Y1};
        body[3] = {f.X1, PDShapeRound((a0 - 0.5) * cy)};
        static const double kQ[4][2] = {{0.74, 0.4714}, {0.6171, 0.4357}, {0.4829, 0.4271}, {0.2486, 0.45}};
        for (int i = 0; i < 4; ++i)
            q[i] = {PDShapeRound((-kQ[i][0] * (1 - a0) + 0.5) * cx), PDShapeRound((a0 - kQ[i][1]) * cy)};
    }
    q[4] = body[3];
}

BOOL PlayFolded(HDC hDC, BYTE nAdj, float* pAdj, float fRotation, POINT c, POINT ptPosition, SIZE szSize, BOOL bH,
                BOOL bV, tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine, bool bXml)
{
    if (!PDShapeHasAdjust("folded corner", nAdj, pAdj, 1))
        return 0;
    std::vector<POINT> body;
    POINT q[5];
    FoldedBody(szSize, pAdj[0], bXml, body, q);
    std::vector<POINT> fold = {body[2]};
    if (!PDShapeAppendFitted(fold, std::vector<POINT>(q, q + 5)))
        return 0;
    PDShapePlace(body.data(), body.size(), bH, bV, c);
    PDShapePlace(fold.data(), fold.size(), bH, bV, c);
    if (!PDShapeNoFill(pFill)) {
        PDShapeFill(hDC, body, 0, fRotation, c, ptPosition, szSize, bH, bV, pFill);
        PDShapeFill(hDC, fold, -3, fRotation, c, ptPosition, szSize, bH, bV, pFill);
    }
    if (!PDShapeNoLine(pLine)) {
        PDShapeStroke(hDC, body, true, pLine, fRotation, c);
        PDShapeStroke(hDC, fold, false, pLine, fRotation, c);
    }
    return 1;
}

}  // namespace

tagPDPoint* GetAdjFoldedCorner(tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t bH, uint8_t bV, DWORD* pPointNum)
{
    if (!PDShapeHasAdjust("folded corner", nAdj, pAdj, 1))
        return nullptr;
    std::vector<POINT> body;
    POINT q[5];
    FoldedBody(PDShapeBoxSize(r), pAdj[0], false, body, q);
    return PDShapePlacedOutline(body, r, bH, bV, pPointNum);
}

void GetAdjCube(tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t, uint8_t, tagPDRect* pBase, int32_t* pWidth,
                int32_t* pHeight, SIZE* pOrgnl)
{
    if (!PDShapeHasAdjust("cube", nAdj, pAdj, 1))
        return;
    const double w = double(r.right) - r.left, h = double(r.bottom) - r.top, a0 = pAdj[0];
    if (pOrgnl && pOrgnl->cx != 0 && pOrgnl->cy != 0) {
        const double n = PDShapeRound(std::min(pOrgnl->cx, pOrgnl->cy) * a0);
        *pWidth = PDShapeRound(w / pOrgnl->cx * n);
        *pHeight = PDShapeRound(n * h / pOrgnl->cy);
    } else {
        *pWidth = *pHeight = PDShapeRound(std::min(w, h) * a0);
    }
    // The front face; the painters place the cube from its size alone.
    *pBase = {r.left, PDShapeRound(r.top + double(*pHeight)), PDShapeRound(r.right - double(*pWidth)), r.bottom};
}

// The can's top ellipse, as high as the first adjust value's share of the
// box; the painter draws the can from its adjust values alone.
void GetAdjCan(tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t, uint8_t, tagPDRect* pEllipse, int32_t* pHeight)
{
    if (!PDShapeHasAdjust("can", nAdj, pAdj, 1))
        return;
    *pHeight = PDShapeRound((double(r.bottom) - r.top) * pAdj[0]);
    *pEllipse = {r.left, r.top, r.right, PDShapeRound(double(r.top) + *pHeight)};
}

BOOL WindowsPlayCube(HDC hDC, RECT, DWORD nWidth, DWORD nHeight, float fRotation, POINT c, POINT ptPosition,
                     SIZE szSize, BOOL bH, BOOL bV, tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine,
                     tagPDPptShadowFormat*, tagPDPptThreeDFormat*)
{
    return PlayCube(hDC, nWidth, nHeight, fRotation, c, ptPosition, szSize, bH, bV, pFill, pLine, false);
}

BOOL WindowsPlayCubeXML(HDC hDC, RECT, DWORD nWidth, DWORD nHeight, float fRotation, POINT c, POINT ptPosition,
                        SIZE szSize, BOOL bH, BOOL bV, tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine,
                        tagPDPptShadowFormat*, tagPDPptThreeDFormat*)
{
    return PlayCube(hDC, nWidth, nHeight, fRotation, c, ptPosition, szSize, bH, bV, pFill, pLine, true);
}

BOOL WindowsPlayBevel(HDC hDC, DWORD nDistance, float fRotation, POINT c, POINT ptPosition, SIZE szSize, BOOL bH,
                      BOOL bV, tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow,
                      tagPDPptThreeDFormat*, SIZE* pOrgnl)
{
    // Unsigned: an inset past half the box puts the inner corners on the
    // centre lines.
    double dx = nDistance, dy = nDistance;
    if (pOrgnl && pOrgnl->cx != 0 && pOrgnl->cy != 0) {
        dx = float(szSize.cx) / float(pOrgnl->cx) * dx;
        dy = float(szSize.cy) / float(pOrgnl->cy) * dy;
    }
    if (PDShapeLegacyShadow(pShadow)) {
        const POINT x0 = ptPosition;
        POINT box[4] = {x0,
                        {PDShapeRound(double(x0.x) + szSize.cx), x0.y},
                        {PDShapeRound(double(x0.x) + szSize.cx), PDShapeRound(double(x0.y) + szSize.cy)},
                        {x0.x, PDShapeRound(double(x0.y) + szSize.cy)}};
        ShadowWindowsPolygon(hDC, box, 4, ptPosition, szSize, pFill, pLine, pShadow, fRotation, &c);
    }
    POINT v[8];
    PDShapeBevelPoints(szSize, dx, dy, v);
    PDShapePlace(v, 8, bH, bV, c);
    if (!PDShapeNoFill(pFill)) {
        PDShapeFill(hDC, Pick(v, {0, 1, 2, 3}), 0, fRotation, c, ptPosition, szSize, bH, bV, pFill);
        PDShapeFill(hDC, Pick(v, {0, 1, 5, 4}), 5, fRotation, c, ptPosition, szSize, bH, bV, pFill);
        PDShapeFill(hDC, Pick(v, {1, 2, 6, 5}), -3, fRotation, c, ptPosition, szSize, bH, bV, pFill);
        PDShapeFill(hDC, Pick(v, {2, 3, 7, 6}), -5, fRotation, c, ptPosition, szSize, bH, bV, pFill);
        PDShapeFill(hDC, Pick(v, {3, 0, 4, 7}), 3, fRotation, c, ptPosition, szSize, bH, bV, pFill);
    }
    if (!PDShapeNoLine(pLine)) {
        PDShapeStroke(hDC, Pick(v, {0, 1, 2, 3}), true, pLine, fRotation, c);
        PDShapeStroke(hDC, Pick(v, {4, 5, 6, 7}), true, pLine, fRotation, c);
        for (int i = 0; i < 4; ++i)
            PDShapeStroke(hDC, Pick(v, {i, i + 4}), false, pLine, fRotation, c);
    }
    return 1;
}

BOOL WindowsPlayCan(HDC hDC, BYTE nAdj, float* pAdj, float fRotation, POINT c, POINT ptPosition, SIZE szSize, BOOL bH,
                    BOOL bV, tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow,
                    tagPDPptThreeDFormat*)
{
    if (!PDShapeHasAdjust("can", nAdj, pAdj, 1))
        return 0;
    const PDShapeFrame f(szSize);
    const double a0 = pAdj[0];
    const int32_t yt = PDShapeRound((0.5 * a0 - 0.5) * szSize.cy), yb = PDShapeRound((-0.5 * a0 + 0.5) * szSize.cy);
    const GemIntEllipse4 top = {f.X0, f.Y0, f.X1, PDShapeRound(2.0 * yt - f.Y0)};
    int n = 0;
    GemIntPoint* e = EllipseToPolygon(&top, &n, 0.0);
    if (!e)
        return 0;
    std::vector<POINT> ellipse;
    for (int i = 0; i < n; ++i)
        ellipse.push_back({e[i].x, e[i].y});
    std::free(e);
    std::vector<POINT> body = {{f.X0, yt}};
    if (!PDShapeAppendArc(body, f.X0, PDShapeRound(2.0 * yb - f.Y1), f.X1, f.Y1, {f.X0, yb}, {f.X1, yb}, false))
        return 0;
    body.push_back({f.X1, yt});
    std::vector<POINT> silhouette(ellipse.begin() + n / 2, ellipse.begin() + n / 2 + n / 2);
    silhouette.insert(silhouette.end(), body.begin(), body.end());
    PDShapePlace(ellipse.data(), ellipse.size(), bH, bV, c);
    PDShapePlace(body.data(), body.size(), bH, bV, c);
    PDShapePlace(silhouette.data(), silhouette.size(), bH, bV, c);
    if (PDShapeLegacyShadow(pShadow))
        ShadowWindowsPolygon(hDC, silhouette.data(), DWORD(silhouette.size()), ptPosition, szSize, pFill, pLine,
                             pShadow, fRotation, &c);
    if (!PDShapeNoFill(pFill)) {
        PDShapeFill(hDC, body, 0, fRotation, c, ptPosition, szSize, bH, bV, pFill);
        PDShapeFill(hDC, ellipse, 3, fRotation, c, ptPosition, szSize, bH, bV, pFill);
    }
    if (!PDShapeNoLine(pLine)) {
        PDShapeStroke(hDC, ellipse, true, pLine, fRotation, c);
        PDShapeStroke(hDC, body, false, pLine, fRotation, c);
    }
    return 1;
}

BOOL WindowsPlayFoldedCorner(HDC hDC, BYTE nAdj, float* pAdj, float fRotation, POINT c, POINT ptPosition, SIZE szSize,
                             BOOL bH, BOOL bV, tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine,
                             tagPDPptShadowFormat*, tagPDPptThreeDFormat*)
{
    return PlayFolded(hDC, nAdj, pAdj, fRotation, c, ptPosition, szSize, bH, bV, pFill, pLine, false);
}

BOOL WindowsPlayFoldedCornerXML(HDC hDC, BYTE nAdj, float* pAdj, float fRotation, POINT c, POINT ptPosition,
                                SIZE szSize, BOOL bH, BOOL bV, tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine,
                                tagPDPptShadowFormat*, tagPDPptThreeDFormat*)
{
    return PlayFolded(hDC, nAdj, pAdj, fRotation, c, ptPosition, szSize, bH, bV, pFill, pLine, true);
}
