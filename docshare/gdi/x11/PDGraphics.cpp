// Plane geometry of the drawing tools and annotations.
#include "docshare/gdi/x11/PDGraphics.h"

#include "docshare/common/pdcommon/PDGlobal.h"
#include "docshare/common/pdcommon/PDOS.h"
#include "docshare/gdi/x11/Mapping.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// The box test bounds the ends, because Distance measures to the endless line through the points.
// For (0,0)-(100,0), width 4 and the mouse at (50,3), the projection is (50,0) and the distance 3,
// a hit; (120,0) lies at distance 0 but fails the box. A negative width hits nothing.
bool PDGraphics::HitTestLine(const POINT& pt0, const POINT& pt1, const POINT& ptMouse, int nWidth)
{
    // 64 bits, so that growing the box near the ends of the coordinate range cannot overflow.
    const int64_t w = nWidth;
    if (ptMouse.x < std::min(pt0.x, pt1.x) - w || ptMouse.x > std::max(pt0.x, pt1.x) + w ||
        ptMouse.y < std::min(pt0.y, pt1.y) - w || ptMouse.y > std::max(pt0.y, pt1.y) + w)
        return false;
    if (pt0.x == pt1.x && pt0.y == pt1.y)
        return false;
    const tagDVVECTOR2D a = {double(ptMouse.x) - pt0.x, double(ptMouse.y) - pt0.y};
    const tagDVVECTOR2D b = {double(pt1.x) - pt0.x, double(pt1.y) - pt0.y};
    return Distance(&a, &b) <= double(nWidth);
}

bool PDGraphics::ArrowPoints(const POINT& pt1, const POINT& pt2, POINT* aPoints, double dblArrowLength,
                             double dblArrowWidth)
{
    if (!aPoints)
        return false;
    const double dx = double(pt2.x) - pt1.x, dy = double(pt2.y) - pt1.y;
    const double len = std::sqrt(dx * dx + dy * dy);
    if ((pt1.x == pt2.x && pt1.y == pt2.y) || len < 3.0)
        return false;
    // The head takes at most half the segment. The check below keeps a zero or negative length out
    // of the divisions by L.
    const double L = std::min(dblArrowLength, len * 0.5);
    if (L <= 0.0)
        return false;
    // (bx, by) is the middle of the head's base, L back from pt2; (px, py) lies dblArrowWidth
    // further along the shaft and is turned a quarter either way about the base to give the outer
    // corners. For (0,0)-(100,0), length 20 and width 10: base (80,0), corners (80,10) and
    // (80,-10), tip (102,0), a tenth of L past pt2.
    const int32_t bx = int32_t(pt2.x + (double(pt1.x) - pt2.x) * L / len);
    const int32_t by = int32_t(pt2.y + (double(pt1.y) - pt2.y) * L / len);
    const double ux = double(pt2.x) - bx, uy = double(pt2.y) - by;
    const int32_t px = int32_t(ux * dblArrowWidth / L + 0.5 + bx);
    const int32_t py = int32_t(uy * dblArrowWidth / L + 0.5 + by);
    aPoints[0] = {bx + by - py, by - bx + px};
    aPoints[1] = {int32_t(bx + 1.1 * ux + 0.5), int32_t(by + 1.1 * uy + 0.5)};
    aPoints[2] = {bx - by + py, by + bx - px};
    return true;
}

bool PDGraphics::CheckMarkPoints(const POINT& pt1, const POINT& pt2, POINT* aPoints)
{
    if (!aPoints)
        return false;
    // For (0,0)-(30,30) the mark runs (0,20), (15,30), (30,0). The midpoint is summed in 64 bits
    // so that two large x values cannot overflow.
    aPoints[0] = {pt1.x, int32_t(pt1.y + 2.0 * (double(pt2.y) - pt1.y) / 3.0)};
    aPoints[1] = {int32_t((int64_t(pt1.x) + pt2.x) / 2), pt2.y};
    aPoints[2] = {pt2.x, pt1.y};
    return true;
}

double PDGraphics::DotProduct(const tagDVVECTOR2D* a, const tagDVVECTOR2D* b)
{
    return a && b ? a->x * b->x + a->y * b->y : 0.0;
}

double PDGraphics::VectorSquared(const tagDVVECTOR2D* a)
{
    return a ? a->x * a->x + a->y * a->y : 0.0;
}

double PDGraphics::VectorMagnitude(const tagDVVECTOR2D* a)
{
    return std::sqrt(VectorSquared(a));
}

tagDVVECTOR2D* PDGraphics::SubtractVectors(const tagDVVECTOR2D* a, const tagDVVECTOR2D* b, tagDVVECTOR2D* result)
{
    if (!a || !b || !result)
        return nullptr;
    // Each component is read before it is written, so result may be a or b itself.
    result->x = a->x - b->x;
    result->y = a->y - b->y;
    return result;
}

double PDGraphics::Distance(const tagDVVECTOR2D* a, const tagDVVECTOR2D* b)
{
    // A null b gives 0 here just as a zero vector does; the result is then the length of a, and 0
    // for a null a.
    const double bb = DotProduct(b, b);
    if (!a || bb == 0.0)
        return VectorMagnitude(a);
    // k is not held to 0..1, so the foot of the perpendicular may lie beyond either end of b.
    const double k = DotProduct(a, b) / bb;
    const tagDVVECTOR2D along = {b->x * k, b->y * k};
    tagDVVECTOR2D off;
    return VectorMagnitude(SubtractVectors(a, &along, &off));
}

bool PDGraphics::MMtoPX(POINT* lpPoints, int nPoints)
{
    for (int i = 0; lpPoints && i < nPoints; ++i) {
        // Division truncates toward zero: 49 becomes 1 and -24 becomes 0, so PXtoMM does not bring
        // back the remainder.
        lpPoints[i].x /= 25;
        lpPoints[i].y /= 25;
    }
    return true;
}

bool PDGraphics::PXtoMM(POINT* lpPoints, int nPoints)
{
    for (int i = 0; lpPoints && i < nPoints; ++i) {
        // Multiplied as unsigned, so that a large coordinate wraps instead of overflowing a signed
        // value.
        lpPoints[i].x = int32_t(uint32_t(lpPoints[i].x) * 25u);
        lpPoints[i].y = int32_t(uint32_t(lpPoints[i].y) * 25u);
    }
    return true;
}

bool PDGraphics::DoWeUseOurSizeImage(int nSrcWidth, int nSrcHeight, int nNewWidth, int nNewHeight)
{
    const int64_t src = int64_t(nSrcWidth) * nSrcHeight;
    const int64_t dst = int64_t(nNewWidth) * nNewHeight;
    // With a source of 400000 pixels the second test needs 1200000 > 4 * dst: a target of 250000
    // passes, one of 350000 does not. A source below 307200 needs only the first test.
    return dst <= 3 * src && (src < 307200 || 3 * src > 4 * dst);
}

int PDGraphics::PolyDraw(HDC hdc, const POINT* pointList, const uint8_t* typeList, int pointCount)
{
    for (int i = 0; pointList && typeList && i < pointCount; ++i) {
        const uint8_t type = typeList[i] & 0xFE;
        if (type == 6) {
            PDOS::MoveToEx(hdc, pointList[i].x, pointList[i].y, nullptr);
        } else if (type == 2) {
            PDOS::LineTo(hdc, pointList[i].x, pointList[i].y);
        } else if (type == 4 && i + 2 < pointCount) {
            // A curve uses this point and the next two; with fewer left, no curve is drawn. Moving
            // i on by 2 makes the close bit tested below that of the curve's last point.
            const PDPoint bezier[3] = {{pointList[i].x, pointList[i].y},
                                       {pointList[i + 1].x, pointList[i + 1].y},
                                       {pointList[i + 2].x, pointList[i + 2].y}};
            PDOS::PolyBezierTo(hdc, bezier, 3);
            i += 2;
        }
        if (typeList[i] & 1)
            PDOS::CloseFigure(hdc);
    }
    return pointCount;
}

HDC PDGraphics::MemoryDC()
{
    return g_hDCMem24;
}

BOOL PDGraphics::InitGraphics()
{
    return PDOS::InitGraphics();
}

void PDGraphics::CleanupGraphics()
{
    PDOS::CleanupGraphics();
}

DWORD PDGraphics::DesktopWnd()
{
    return PDOS::DesktopWnd();
}

HDC PDGraphics::CreateStdDC()
{
    return PDOS::CreateStdDC();
}

void PDGraphics::SetStdDC(HDC hDC)
{
    PDOS::SetStdDC(hDC);
}

void PDGraphics::ReleaseStdDC(HDC hDC)
{
    PDOS::DeleteStdDC(hDC);
}

int PDGraphics::DPSize(HDC hDC, int nLPSize, bool bHorz)
{
    // Taking the difference of two converted points cancels any offset the conversion adds. In map
    // mode 1 LPtoDP converts nothing and the size comes back as |nLPSize|, whereas LPSize converts
    // in every map mode.
    POINT pts[2] = {{0, 0}, {nLPSize, nLPSize}};
    if (!LPtoDP(hDC, pts, 2))
        return 0;
    return std::abs(bHorz ? pts[1].x - pts[0].x : pts[1].y - pts[0].y);
}

int PDGraphics::LPSize(HDC hDC, int nDPSize, bool bHorz)
{
    POINT pts[2] = {{0, 0}, {nDPSize, nDPSize}};
    if (!DPtoLP(hDC, pts, 2))
        return 0;
    return std::abs(bHorz ? pts[1].x - pts[0].x : pts[1].y - pts[0].y);
}
