// Outlines of the stars (91-96) and the two explosions (89, 90).
#include "docshare/shapes/PDShapeOutline.h"


#include <cmath>
#include <cstdint>

namespace {

// Computes the corner points of the star and explosion shapes inside a box, each in an array from
// PDShapeNewOutline or PDShapeFracOutline. The 8, 16, 24 and 32-point stars share NPointStar,
// which takes one quarter from sines and cosines and mirrors the rest, while the 4 and 5-point
// stars have formulas of their own. The explosions ignore the adjust values and look their corners
// up in tables of fractions, which Burst turns into coordinates. In the stars, tips and inner
// corners alternate, starting with a tip at index 0.
int32_t Round(double v)
{
    return PDShapeRound(v);
}

// Doubling c in 64 bits avoids an overflow for centres beyond half the 32-bit range. Mirroring 20
// about 50 gives 80.
int32_t Mirror(int32_t c, int32_t v)
{
    return int32_t(2 * int64_t(c) - v);
}

// An N-point star: 2N points clockwise from the top, the even ones on the
// box's ellipse, the odd ones on the ellipse shrunk by a0 on each side.
// Only the upper right quarter is computed; the rest is mirrored.
tagPDPoint* NPointStar(const char* pszName, int N, const tagPDRect& r, uint8_t nAdj, float* pAdj, DWORD* pn)
{
    if (!PDShapeHasAdjust(pszName, nAdj, pAdj, 1))
        return nullptr;
    tagPDPoint* p = PDShapeNewOutline(DWORD(2 * N), pn);
    if (!p)
        return nullptr;
    // The sides are subtracted in 64 bits, since right minus left can exceed 32 bits, and then cut
    // back to 32.
    const double w = int32_t(int64_t(r.right) - r.left), h = int32_t(int64_t(r.bottom) - r.top);
    const int32_t cx = PDShapeMidX(r), cy = PDShapeMidY(r);
    // This is the inner radius as a fraction of the full side: a0 = 0.125 leaves 0.375, and a0 =
    // 0.5 puts the inner points on the centre.
    const double inner = 0.5 - double(pAdj[0]);
    const double kStep = 3.14159265358979323846 / N;
    // The four axis points are set exactly, free of rounding from the sines. They must be tips, so
    // N / 2 has to be even; the callers' 8, 16, 24 and 32 all meet that.
    p[0] = {cx, r.top};
    p[N / 2] = {r.right, cy};
    p[N] = {cx, r.bottom};
    p[3 * N / 2] = {r.left, cy};
    // Angles start at the top and run clockwise, hence sine for x and cosine for y. For N = 8, a
    // 200 x 200 box at the origin and a0 = 0.125, k = 1 gives about (128.7, 30.7) before
    // PDShapeTrunc.
    for (int k = 1; k < N / 2; ++k) {
        const double f = (k % 2) ? inner : 0.5;
        const double s = std::sin(k * kStep), c = std::cos(k * kStep);
        p[k] = {PDShapeTrunc(cx + w * f * s), PDShapeTrunc(cy - h * f * c)};
    }
    // The lower right quarter copies the upper one: for N = 8, p[7] takes its x from p[1] and
    // mirrors its y.
    for (int k = N / 2 + 1; k < N; ++k)
        p[k] = {p[N - k].x, Mirror(cy, p[N - k].y)};
    // The left half reads points 1 to N - 1, so it must follow both loops above. The leftmost tip
    // is skipped because it is already exact; mirroring r.right about a centre rounded for an odd
    // width would miss r.left by one.
    for (int k = N + 1; k < 2 * N; ++k) {
        if (k != 3 * N / 2)
            p[k] = {Mirror(cx, p[2 * N - k].x), p[2 * N - k].y};
    }
    return p;
}

const float kGolden = 0.618f;
const float kGoldenRest = 1.0f - 0.618f;  // 0.38200003 in single precision

}  // namespace

tagPDPoint* GetAdj4PointStar(tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t, uint8_t, DWORD* pn, SIZE* pOrgnl)
{
    if (!PDShapeHasAdjust("4-point star", nAdj, pAdj, 1))
        return nullptr;
    tagPDPoint* p = PDShapeNewOutline(8, pn);
    if (!p)
        return nullptr;
    const int64_t w = int32_t(int64_t(r.right) - r.left), h = int32_t(int64_t(r.bottom) - r.top);
    const int32_t cx = PDShapeMidX(r), cy = PDShapeMidY(r);
    const double a0 = pAdj[0];
    // The recorded 0.496 (a float just below the double 0.496) already
    // puts the inner points on the centre.
    if (!(a0 < double(0.496f))) {
        // The negated test also sends a NaN adjustment here, so it never reaches the square roots
        // and conversions below.
        p[0] = {cx, r.top}, p[1] = {cx, cy}, p[2] = {r.right, cy}, p[3] = {cx, cy};
        p[4] = {cx, r.bottom}, p[5] = {cx, cy}, p[6] = {r.left, cy}, p[7] = {cx, cy};
        return p;
    }
    // The inner points lie on the diagonals at the fraction f from the
    // corners. Sides are squared in 64 bits; a box that is a single point
    // puts them on its centre.
    auto Fraction = [a0](int64_t x, int64_t y) {
        // For 100 x 100 and a0 = 0.125, d is 141 and the fraction is -0.375 * 100 / 141 + 0.5,
        // about 0.234. Multiplied by the side and rounded, that sets the inner points 23 units in
        // from the box's edges.
        const double d = Round(std::sqrt(double(x * x + y * y)));
        return d == 0 ? 0.5 : (a0 - 0.5) * std::sqrt(std::fabs(double(x * y))) / d + 0.5;
    };
    // An original size gives the ratios, a side of 0 counting as 1; one
    // with a single negative side gives none (its sides' product has no
    // root): the box's own formula then.
    int32_t dx = 0, dy = 0;
    const int64_t ocx = pOrgnl && pOrgnl->cx != 0 ? pOrgnl->cx : 1, ocy = pOrgnl && pOrgnl->cy != 0 ? pOrgnl->cy : 1;
    if (pOrgnl && (ocx < 0) == (ocy < 0)) {
        const double f = Fraction(ocx, ocy);
        // The insets are rounded in original units first and then scaled per axis. An original of
        // 200 x 100 with a0 = 0.125 gives 53 and 26; drawn at 400 x 100 they become 106 and 26.
        // Two negative sides cancel out in the division.
        const double dx0 = Round(f * double(ocx)), dy0 = Round(f * double(ocy));
        dx = Round(dx0 * double(w) / double(ocx));
        dy = Round(dy0 * double(h) / double(ocy));
    } else {
        const double f = Fraction(w, h);
        dx = PDShapeTrunc(double(w) * f + 0.5);
        dy = PDShapeTrunc(double(h) * f + 0.5);
    }
    const int32_t xr = int32_t(int64_t(r.right) - dx), xl = int32_t(int64_t(r.left) + dx);
    const int32_t yt = int32_t(int64_t(r.top) + dy), yb = int32_t(int64_t(r.bottom) - dy);
    p[0] = {cx, r.top}, p[1] = {xr, yt}, p[2] = {r.right, cy}, p[3] = {xr, yb};
    p[4] = {cx, r.bottom}, p[5] = {xl, yb}, p[6] = {r.left, cy}, p[7] = {xl, yt};
    return p;
}

// The adjust values are ignored. The horizontal flip is ignored too, as the star is symmetric left
// to right; a vertical flip selects a separate set of points.
tagPDPoint* GetAdj5PointStar(tagPDRect r, uint8_t, float*, uint8_t, uint8_t bV, DWORD* pn)
{
    tagPDPoint* p = PDShapeNewOutline(10, pn);
    if (!p)
        return nullptr;
    const double w = int32_t(int64_t(r.right) - r.left), h = int32_t(int64_t(r.bottom) - r.top);
    const double hw = int32_t(w) >> 1;
    const int32_t cx = PDShapeMidX(r);
    auto X = [&](double f) { return Round(r.left + w * f); };
    auto Y = [&](double f) { return Round(r.top + h * f); };
    // The lower tips and the inner corners beside them are measured from the sides in whole
    // half-widths. A width of 100 gives 19 and 31 from the left, 81 and 69 from the right.
    const int32_t lRest = Round(r.left + double(kGoldenRest) * hw), lGold = Round(r.left + double(kGolden) * hw);
    const int32_t rRest = Round(r.right - double(kGoldenRest) * hw), rGold = Round(r.right - double(kGolden) * hw);
    if (!bV) {
        // y1 is the height of the arms, and the lower middle notch is measured from its rounded
        // value: for a height of 100, y1 is 38 and the notch lies at 38 + 38 = 76.
        const int32_t y1 = Y(kGoldenRest);
        p[0] = {cx, r.top}, p[1] = {X(kGolden), y1}, p[2] = {r.right, y1}, p[3] = {rGold, Y(kGolden)};
        p[4] = {rRest, r.bottom}, p[5] = {cx, int32_t(int64_t(y1) + Round(double(kGolden) * (double(r.bottom) - y1)))};
        p[6] = {lRest, r.bottom}, p[7] = {lGold, Y(kGolden)}, p[8] = {r.left, y1}, p[9] = {X(kGoldenRest), y1};
    } else {
        // The flipped star also runs clockwise but starts at its upper left tip, so an index does
        // not name the same corner in both forms.
        p[0] = {lRest, r.top}, p[1] = {cx, Y(double(kGoldenRest) * double(kGolden))}, p[2] = {rRest, r.top};
        p[3] = {rGold, Y(kGoldenRest)}, p[4] = {r.right, Y(kGolden)}, p[5] = {X(kGolden), Y(kGolden)};
        p[6] = {cx, r.bottom}, p[7] = {X(kGoldenRest), Y(kGolden)}, p[8] = {r.left, Y(kGolden)};
        p[9] = {lGold, Y(kGoldenRest)};
    }
    return p;
}

tagPDPoint* GetAdj8PointStar(tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t, uint8_t, DWORD* pn)
{
    return NPointStar("8-point star", 8, r, nAdj, pAdj, pn);
}

tagPDPoint* GetAdj16PointStar(tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t, uint8_t, DWORD* pn)
{
    return NPointStar("16-point star", 16, r, nAdj, pAdj, pn);
}

tagPDPoint* GetAdj24PointStar(tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t, uint8_t, DWORD* pn)
{
    return NPointStar("24-point star", 24, r, nAdj, pAdj, pn);
}

tagPDPoint* GetAdj32PointStar(tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t, uint8_t, DWORD* pn)
{
    return NPointStar("32-point star", 32, r, nAdj, pAdj, pn);
}

namespace {

// Burst vertices as fractions of the box; edges and the middle exact.
struct Vertex {
    float fx, fy;
};
// Markers in place of a fraction.
const float kLeft = -1, kRight = -2, kTop = -1, kBottom = -2, kMidX = -3;

// Exact comparison is sound because the tables hold these very constants. The markers are
// negative, so they cannot collide with a fraction from 0 to 1. Left and top share a value, as do
// right and bottom, which lets one function serve both axes.
PDShapeCoord Coord(float f)
{
    if (f == kLeft)
        return kPDLow;
    if (f == kRight)
        return kPDHigh;
    if (f == kMidX)
        return kPDMid;
    return PDFrac(f);
}

// N is deduced from the table, so the point count always matches its length.
template <size_t N>
tagPDPoint* Burst(const tagPDRect& r, const Vertex (&v)[N], uint8_t bH, uint8_t bV, DWORD* pn)
{
    PDShapeFracPoint pts[N];
    for (size_t k = 0; k < N; ++k)
        pts[k] = {Coord(v[k].fx), Coord(v[k].fy)};
    return PDShapeFracOutline(r, pts, N, nullptr, bH != 0, bV != 0, pn);
}

// Corners run clockwise with tips at even indices and notches at odd ones; the order is the
// outline itself, so entries cannot be rearranged.
const Vertex kExplosion1[24] = {
    {0.0163f, 0.1071f}, {0.337f, 0.2857f},  {0.3858f, 0.1071f}, {kMidX, 0.2678f},   {0.6739f, kTop},
    {0.6521f, 0.25f},   {0.8478f, 0.2053f}, {0.7771f, 0.3393f}, {0.9783f, 0.375f},  {0.8152f, 0.4821f},
    {kRight, 0.6071f},  {0.7826f, 0.6f},    {0.8424f, 0.8393f}, {0.6521f, 0.6785f}, {0.6141f, 0.9107f},
    {0.4891f, 0.6964f}, {0.3913f, kBottom}, {0.3586f, 0.7142f}, {0.2174f, 0.8214f}, {0.2608f, 0.6428f},
    {kLeft, 0.6785f},   {0.1739f, 0.5446f}, {kLeft, 0.3928f},   {0.2174f, 0.3571f}};

const Vertex kExplosion2[28] = {
    {0.685f, kTop},     {0.67f, 0.26f},     {0.835f, 0.146f},   {0.76f, 0.302f},   {kRight, 0.302f},
    {0.79f, 0.4375f},   {0.8461f, 0.5227f}, {0.76f, 0.5625f},   {0.875f, 0.7187f}, {0.68f, 0.6667f},
    {0.695f, 0.7917f},  {0.565f, 0.7396f},  {0.54f, 0.875f},    {0.46f, 0.7917f},  {0.4f, 0.9167f},
    {0.345f, 0.8333f},  {0.225f, kBottom},  {0.22f, 0.8437f},   {0.06f, 0.8229f},  {0.155f, 0.7083f},
    {kLeft, 0.5937f},   {0.18f, 0.5417f},   {0.06f, 0.3854f},   {0.25f, 0.3542f},  {0.205f, 0.1667f},
    {0.395f, 0.2917f},  {0.45f, 0.0833f},   {0.53f, 0.2083f}};

}  // namespace

tagPDPoint* GetAdjExplosion1(tagPDRect r, uint8_t, float*, uint8_t bH, uint8_t bV, DWORD* pn)
{
    return Burst(r, kExplosion1, bH, bV, pn);
}

tagPDPoint* GetAdjExplosion2(tagPDRect r, uint8_t, float*, uint8_t bH, uint8_t bV, DWORD* pn)
{
    return Burst(r, kExplosion2, bH, bV, pn);
}
