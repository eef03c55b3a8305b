// Outlines written as fractions of the box: every coordinate is an edge,
// the integer middle, a fraction of the side (rounded half away from zero)
// or a value worked out already. Mirroring an axis turns a fraction f into
// 1 - f (computed, not the rounded value mirrored), swaps the two edges and
// keeps the middle; the block arrows, arrow callouts and explosions are
// written this way.
#pragma once

#include "docshare/shapes/PDShapeFamily.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct PDShapeCoord {
    enum Kind : uint8_t { FRACTION, LOW, HIGH, MIDDLE, FIXED };
    Kind k;
    double f;
    int32_t v;
};

inline PDShapeCoord PDFrac(double f)
{
    return {PDShapeCoord::FRACTION, f, 0};
}
inline PDShapeCoord PDFixed(int32_t v)
{
    return {PDShapeCoord::FIXED, 0, v};
}
constexpr PDShapeCoord kPDLow = {PDShapeCoord::LOW, 0, 0};
constexpr PDShapeCoord kPDHigh = {PDShapeCoord::HIGH, 0, 0};
constexpr PDShapeCoord kPDMid = {PDShapeCoord::MIDDLE, 0, 0};

struct PDShapeFracPoint {
    PDShapeCoord x, y;
};

// The new outline of n points (count stored first, as every builder does):
// point i is src[order[i]] (src[i] when order is null), mirrored across the
// box by bMirrorX and bMirrorY. Null when the allocation fails.
tagPDPoint* PDShapeFracOutline(const tagPDRect& r, const PDShapeFracPoint* src, size_t n, const uint8_t* order,
                               bool bMirrorX, bool bMirrorY, DWORD* pPointNum);

// A new outline array of n points from PDAllocMem, its count stored first
// (it stands even when the allocation fails).
tagPDPoint* PDShapeNewOutline(DWORD n, DWORD* pPointNum);

// The box's integer middles: low + (side shifted right by 1).
int32_t PDShapeMidX(const tagPDRect& r);
int32_t PDShapeMidY(const tagPDRect& r);

// Toward zero, held to 32 bits (NaN gives 0).
int32_t PDShapeTrunc(double v);

// Mirrors the points about c by the flips: x becomes 2 c.x - x, y 2 c.y - y
// (held to 32 bits).
void PDShapeMirrorAbout(std::vector<POINT>& pts, POINT c, BOOL bH, BOOL bV);
