// Plane geometry of the drawing tools and annotations: hitting a line, the
// points of arrow heads and check marks, small vector arithmetic, and the
// pass-through drawing-context entries of the module.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"
#include "docshare/common/pdcommon/DvWinTypes.h"

struct tagDVVECTOR2D {
    double x;
    double y;
};

class PDGraphics {
public:
    // Inside the segment's box grown by nWidth, and at most nWidth from the
    // line through the points; a zero-length segment is never hit.
    static bool HitTestLine(const POINT& pt0, const POINT& pt1, const POINT& ptMouse, int nWidth);
    // The three points of an arrow head at pt2; false for equal points or a
    // segment shorter than 3.
    static bool ArrowPoints(const POINT& pt1, const POINT& pt2, POINT* aPoints, double dblArrowLength,
                            double dblArrowWidth);
    static bool CheckMarkPoints(const POINT& pt1, const POINT& pt2, POINT* aPoints);

    static double DotProduct(const tagDVVECTOR2D* a, const tagDVVECTOR2D* b);
    static double VectorSquared(const tagDVVECTOR2D* a);
    static double VectorMagnitude(const tagDVVECTOR2D* a);
    // result = a - b; null when a or b is null.
    static tagDVVECTOR2D* SubtractVectors(const tagDVVECTOR2D* a, const tagDVVECTOR2D* b, tagDVVECTOR2D* result);
    // The distance of the point a from the line through the origin along b.
    static double Distance(const tagDVVECTOR2D* a, const tagDVVECTOR2D* b);

    static bool MMtoPX(POINT* lpPoints, int nPoints);
    static bool PXtoMM(POINT* lpPoints, int nPoints);
    static bool DoWeUseOurSizeImage(int nSrcWidth, int nSrcHeight, int nNewWidth, int nNewHeight);
    // Walks the point types (6 move, 2 line, 4 Bézier through three points,
    // bit 0 closes) through the module's OS layer; returns pointCount.
    static int PolyDraw(HDC hdc, const POINT* pointList, const uint8_t* typeList, int pointCount);

    static HDC MemoryDC();
    static BOOL InitGraphics();
    static void CleanupGraphics();
    static DWORD DesktopWnd();
    static HDC CreateStdDC();
    static void SetStdDC(HDC hDC);
    static void ReleaseStdDC(HDC hDC);
    // A size in logical units as device units and back: |dx| (horizontal)
    // or |dy| of (0, 0)-(n, n) converted; 0 when the conversion fails.
    static int DPSize(HDC hDC, int nLPSize, bool bHorz);
    static int LPSize(HDC hDC, int nDPSize, bool bHorz);
};
