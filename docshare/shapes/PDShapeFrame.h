// What the painters that build their own outline share: points built
// around the origin from the shape's size, mirrored by the flips and moved
// to the centre of rotation, and the fill and stroke steps they take.
#pragma once

#include "docshare/shapes/PDShapeFamily.h"

#include "docshare/common/image/gembase.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

// The half sizes and the box's corners about the origin.
struct PDShapeFrame {
    double hx, hy;
    int32_t X0, X1, Y0, Y1;
    explicit PDShapeFrame(SIZE sz)
        : hx(double(sz.cx) / 2), hy(double(sz.cy) / 2), X0(PDShapeRound(-hx)), X1(PDShapeRound(hx)),
          Y0(PDShapeRound(-hy)), Y1(PDShapeRound(hy))
    {
    }
};

// Everything a painter takes besides its geometry, handed on to the
// painters it ends in.
struct PDShapeCall {
    HDC hDC;
    float fRotation;
    POINT c, pos;
    SIZE sz;
    BOOL bH, bV;
    tagPDPptFillFormat* pFill;
    tagPDPptLineFormat* pLine;
    tagPDPptShadowFormat* pShadow;
    tagPDPptThreeDFormat* p3D;
};

// A point array from the curve makers (malloc'ed), freed on every way out,
// a list that cannot grow while it is copied included.
struct PDShapeFreeArray {
    void operator()(void* p) const { std::free(p); }
};
using PDShapeHeldPoints = std::unique_ptr<GemIntPoint, PDShapeFreeArray>;

// Runs a painter whose lists live in vectors: a list that cannot be
// allocated or grown frees what is held and answers 0 instead of
// throwing out of the painter.
template <class Body>
BOOL PDShapeZeroWithoutMemory(Body&& body) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

// Mirrors the points by the flips about the origin, then moves them to c.
void PDShapePlace(POINT* p, size_t n, BOOL bH, BOOL bV, POINT c);
// The size of a builder's box.
SIZE PDShapeBoxSize(const tagPDRect& r);
// An outline about the origin placed in the box (mirrored by the flips about
// its integer middle) as a builder returns it: a PDAllocMem array of its
// points, null when it cannot be had.
tagPDPoint* PDShapePlacedOutline(std::vector<POINT> pts, const tagPDRect& r, uint8_t bH, uint8_t bV,
                                 DWORD* pPointNum);

// Appends the flattened arc of the box from a to b (the chord error, 0
// the default; over the whole turn when asked); false when the arc cannot
// be made.
bool PDShapeAppendArc(std::vector<POINT>& out, int32_t l, int32_t t, int32_t r, int32_t b, POINT a, POINT e,
                      bool bClockwise, double dError = 0.0, bool bWholeTurn = false);

// Appends the curve fitted through the samples (step 16 unless given);
// false when it cannot be made.
bool PDShapeAppendFitted(std::vector<POINT>& out, const std::vector<POINT>& samples, double dError = 16.0);

bool PDShapeNoFill(const tagPDPptFillFormat* pFill);
bool PDShapeNoLine(const tagPDPptLineFormat* pLine);
bool PDShapeLegacyShadow(const tagPDPptShadowFormat* pShadow);

// Fills the outline with the fill record shaded by the level (0: the fill
// itself); 1 done, 0 failed.
BOOL PDShapeFill(HDC hDC, std::vector<POINT> pts, int nLevel, float fRotation, POINT ptCentroid, POINT ptPosition,
                 SIZE szSize, BOOL bH, BOOL bV, tagPDPptFillFormat* pFill);
BOOL PDShapeStroke(HDC hDC, const std::vector<POINT>& pts, bool bClosed, tagPDPptLineFormat* pLine, float fRotation,
                   POINT ptCentroid);

// Outlines the painters of the shaded shapes build, about the origin and
// before the flips, for the painters and their tests.
void PDShapeCubePoints(SIZE sz, int32_t dw, int32_t dh, POINT out[7]);
void PDShapeBevelPoints(SIZE sz, double dx, double dy, POINT out[8]);
