// Outlines of the straight block arrows (33-40, 43, 44, 50-52) and the
// arrow callouts (53-59): fixed point lists written as fractions of the
// box, mirrored by the flips each shape honours and listed again so that
// the outline keeps its winding.
#include "docshare/shapes/PDShapeOutline.h"

#include "docshare/common/pdcommon/PDMem.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using P = PDShapeFracPoint;
// A coordinate does not carry its axis: L and T are the same value, and the place in the pair
// decides which sides of the box it resolves against.
const PDShapeCoord L = kPDLow, R = kPDHigh, T = kPDLow, B = kPDHigh, CX = kPDMid, CY = kPDMid;

// F(0.5) is not a substitute for CX or CY. On a side of 5 pixels from 0 the fraction gives 2.5,
// rounded to 3, while the middle is 5 >> 1 = 2.
PDShapeCoord F(double f)
{
    return PDFrac(f);
}

// How a shape answers its flips: the listing order for H alone, V alone
// and both (null: the flag is ignored; "as H alone" repeats the H list).
struct FlipOrders {
    // Entry i is the index of the source point that becomes output point i, so a list needs as
    // many entries as the shape has points. A shape that sets both h and v must set hv, or a
    // double flip would keep the source order.
    const uint8_t* h;
    const uint8_t* v;
    const uint8_t* hv;
};

// The builders state the points of the unflipped shape; this picks the listing order and
// PDShapeFracOutline allocates and resolves them. A flag whose list is null is dropped here, so it
// changes neither the coordinates nor the order.
tagPDPoint* Build(const tagPDRect& r, const P* pts, size_t n, const FlipOrders& o, uint8_t bH, uint8_t bV,
                  DWORD* pn)
{
    // A shape that honours both flags has a list for both.
    const bool mx = bH && o.h, my = bV && o.v;
    const uint8_t* order = mx && my ? o.hv : mx ? o.h : my ? o.v : nullptr;
    return PDShapeFracOutline(r, pts, n, order, mx, my, pn);
}

// A single mirror reverses the winding, so these lists count down from a chosen start: kRightH is
// (3 - i) mod 7. It turns the right arrow's order into the left arrow's, tip first, and the left
// arrow's into the right's, so both use it.
const uint8_t kRightH[] = {3, 2, 1, 0, 6, 5, 4};
const uint8_t kUpV[] = {4, 3, 2, 1, 0, 6, 5};
const uint8_t kNotchedH[] = {3, 2, 1, 0, 7, 6, 5, 4};
const uint8_t kPentagonH[] = {2, 1, 0, 4, 3};
const uint8_t kChevronH[] = {2, 1, 0, 5, 4, 3};
const uint8_t kLeftUpH[] = {0, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
const uint8_t kLeftUpV[] = {6, 5, 4, 3, 2, 1, 0, 11, 10, 9, 8, 7};
// Two mirrors make a half turn, which keeps the winding, so this list counts up and just starts
// later: (i + 3) mod 12.
const uint8_t kLeftUpHV[] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 1, 2};
const uint8_t kBentUpH[] = {0, 8, 7, 6, 5, 4, 3, 2, 1};
const uint8_t kBentUpV[] = {4, 3, 2, 1, 0, 8, 7, 6, 5};
const uint8_t kBentUpHV[] = {3, 4, 5, 6, 7, 8, 0, 1, 2};
// Index 5 is the right callout's tip and the left callout's top right corner, so counting down
// from it turns either point order into the other.
const uint8_t kCalloutH[] = {5, 4, 3, 2, 1, 0, 10, 9, 8, 7, 6};
const uint8_t kCalloutV[] = {6, 5, 4, 3, 2, 1, 0, 10, 9, 8, 7};

const FlipOrders kNoFlips = {nullptr, nullptr, nullptr};

template <size_t N>
tagPDPoint* Build(const tagPDRect& r, const P (&pts)[N], const FlipOrders& o, uint8_t bH, uint8_t bV, DWORD* pn)
{
    return Build(r, pts, N, o, bH, bV, pn);
}

// The right arrow's seven points, which the notched one extends.
void RightArrowPoints(P* p, double a0, double a1)
{
    const P pts[7] = {{L, F(a1)}, {F(a0), F(a1)}, {F(a0), T}, {R, CY}, {F(a0), B}, {F(a0), F(1 - a1)},
                      {L, F(1 - a1)}};
    for (int i = 0; i < 7; ++i)
        p[i] = pts[i];
}

int32_t Round(double v)
{
    return PDShapeRound(v);
}

}  // namespace

tagPDPoint* GetAdjRightArrow(tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t bH, uint8_t bV, DWORD* pn)
{
    // The values are read after this check. If it fails, the result is null and *pn keeps what the
    // caller had in it; the builders below follow the same order.
    if (!PDShapeHasAdjust("right arrow", nAdj, pAdj, 2))
        return nullptr;
    P pts[7];
    RightArrowPoints(pts, pAdj[0], pAdj[1]);
    return Build(r, pts, {kRightH, nullptr, nullptr}, bH, bV, pn);
}

tagPDPoint* GetAdjLeftArrow(tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t bH, uint8_t bV, DWORD* pn)
{
    if (!PDShapeHasAdjust("left arrow", nAdj, pAdj, 2))
        return nullptr;
    // a0 is where the head ends and a1 the shaft's upper edge. In a 200 by 100 box at the origin
    // with both at 0.25, the tip is (0, 50), the head ends at x = 50 and the shaft runs from y =
    // 25 to 75.
    const double a0 = pAdj[0], a1 = pAdj[1];
    const P pts[] = {{L, CY},        {F(a0), T},         {F(a0), F(a1)}, {R, F(a1)},
                     {R, F(1 - a1)}, {F(a0), F(1 - a1)}, {F(a0), B}};
    return Build(r, pts, {kRightH, nullptr, nullptr}, bH, bV, pn);
}

tagPDPoint* GetAdjUpArrow(tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t bH, uint8_t bV, DWORD* pn)
{
    if (!PDShapeHasAdjust("up arrow", nAdj, pAdj, 2))
        return nullptr;
    const double a0 = pAdj[0], a1 = pAdj[1];
    const P pts[] = {{CX, T},   {R, F(a0)},     {F(1 - a1), F(a0)}, {F(1 - a1), B},
                     {F(a1), B}, {F(a1), F(a0)}, {L, F(a0)}};
    return Build(r, pts, {nullptr, kUpV, nullptr}, bH, bV, pn);
}

tagPDPoint* GetAdjDownArrow(tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t bH, uint8_t bV, DWORD* pn)
{
    if (!PDShapeHasAdjust("down arrow", nAdj, pAdj, 2))
        return nullptr;
    // a0 still counts from the top, so here it is the length of the shaft: 0.75 leaves the last
    // quarter for the head.
    const double a0 = pAdj[0], a1 = pAdj[1];
    const P pts[] = {{F(a1), T}, {F(1 - a1), T}, {F(1 - a1), F(a0)}, {R, F(a0)},
                     {CX, B},    {L, F(a0)},     {F(a1), F(a0)}};
    return Build(r, pts, {nullptr, kUpV, nullptr}, bH, bV, pn);
}

tagPDPoint* GetAdjLeftRightArrow(tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t bH, uint8_t bV, DWORD* pn)
{
    if (!PDShapeHasAdjust("left-right arrow", nAdj, pAdj, 2))
        return nullptr;
    const double a0 = pAdj[0], a1 = pAdj[1];
    const P pts[] = {{L, CY},           {F(a0), T},        {F(a0), F(a1)},     {F(1 - a0), F(a1)},
                     {F(1 - a0), T},    {R, CY},           {F(1 - a0), B},     {F(1 - a0), F(1 - a1)},
                     {F(a0), F(1 - a1)}, {F(a0), B}};
    return Build(r, pts, kNoFlips, bH, bV, pn);
}

tagPDPoint* GetAdjUpDownArrow(tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t bH, uint8_t bV, DWORD* pn)
{
    if (!PDShapeHasAdjust("up-down arrow", nAdj, pAdj, 2))
        return nullptr;
    // The values swap roles against the left-right arrow: a0 is the shaft's left edge, a fraction
    // of the width, and a1 the depth of a head, a fraction of the height.
    const double a0 = pAdj[0], a1 = pAdj[1];
    const P pts[] = {{CX, T},           {R, F(a1)},     {F(1 - a0), F(a1)}, {F(1 - a0), F(1 - a1)},
                     {R, F(1 - a1)},    {CX, B},        {L, F(1 - a1)},     {F(a0), F(1 - a1)},
                     {F(a0), F(a1)},    {L, F(a1)}};
    return Build(r, pts, kNoFlips, bH, bV, pn);
}

tagPDPoint* GetAdjQuadArrow(tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t bH, uint8_t bV, DWORD* pn)
{
    if (!PDShapeHasAdjust("quad arrow", nAdj, pAdj, 3))
        return nullptr;
    // a0 places a head's side corners, a1 the shaft's edges and a2 the head's base, alike on both
    // axes. The points go six to an arm, clockwise from the top tip. A head wider than its shaft
    // needs a0 < a1, and a2 above a1 would fold the shaft back.
    const double a0 = pAdj[0], a1 = pAdj[1], a2 = pAdj[2];
    const P pts[] = {{CX, T},
                     {F(1 - a0), F(a2)},
                     {F(1 - a1), F(a2)},
                     {F(1 - a1), F(a1)},
                     {F(1 - a2), F(a1)},
                     {F(1 - a2), F(a0)},
                     {R, CY},
                     {F(1 - a2), F(1 - a0)},
                     {F(1 - a2), F(1 - a1)},
                     {F(1 - a1), F(1 - a1)},
                     {F(1 - a1), F(1 - a2)},
                     {F(1 - a0), F(1 - a2)},
                     {CX, B},
                     {F(a0), F(1 - a2)},
                     {F(a1), F(1 - a2)},
                     {F(a1), F(1 - a1)},
                     {F(a2), F(1 - a1)},
                     {F(a2), F(1 - a0)},
                     {L, CY},
                     {F(a2), F(a0)},
                     {F(a2), F(a1)},
                     {F(a1), F(a1)},
                     {F(a1), F(a2)},
                     {F(a0), F(a2)}};
    return Build(r, pts, kNoFlips, bH, bV, pn);
}

// The horizontal flag is unnamed because the outline is symmetric about its vertical axis. The
// vertical flag picks a separate list, as some coordinates are fixed pixels, which
// PDShapeFracOutline does not mirror; Build therefore gets no flags.
tagPDPoint* GetAdjLeftRightUpArrow(tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t, uint8_t bV, DWORD* pn)
{
    if (!PDShapeHasAdjust("left-right-up arrow", nAdj, pAdj, 3))
        return nullptr;
    const double a0 = pAdj[0], a1 = pAdj[1], a2 = pAdj[2];
    const double h = double(int32_t(int64_t(r.bottom) - r.top)), w = double(int32_t(int64_t(r.right) - r.left));
    if (!bV) {
        // The side bar hangs from the up head's half-width measured on the
        // height: yM through the side tips, yU and b the side heads' ends,
        // yS and yD the bar's edges.
        const int32_t yM = Round(r.bottom - h * (0.5 - a0));
        // With a height of 100 from 0, a0 = 0.3 and a1 = 0.4: yM = 80, yU = 100 - 40 = 60, yS = 80
        // - 10 = 70 and yD = 80 + 10 = 90. The side heads span 60 to 100 and the bar 70 to 90,
        // both centred on 80.
        const int32_t yU = Round(r.bottom - 2 * h * (0.5 - a0));
        const int32_t yS = Round(r.bottom - h * (0.5 - a0) - h * (0.5 - a1));
        const int32_t yD = int32_t(int64_t(yM) + Round(h * (0.5 - a1)));
        const PDShapeCoord YM = PDFixed(yM), YU = PDFixed(yU), YS = PDFixed(yS), YD = PDFixed(yD);
        const P pts[] = {{CX, T},           {F(1 - a0), F(a2)}, {F(1 - a1), F(a2)}, {F(1 - a1), YS},
                         {F(1 - a2 / 2), YS}, {F(1 - a2 / 2), YU}, {R, YM},          {F(1 - a2 / 2), B},
                         {F(1 - a2 / 2), YD}, {F(a2 / 2), YD},   {F(a2 / 2), B},     {L, YM},
                         {F(a2 / 2), YU},   {F(a2 / 2), YS},     {F(a1), YS},        {F(a1), F(a2)},
                         {F(a0), F(a2)}};
        return Build(r, pts, kNoFlips, 0, 0, pn);
    }
    // Pointing down: the down head is half as deep, the side heads keep
    // their width and hang from the top.
    const int32_t xS = Round(r.left + w * (a2 / 2));
    // The right edge is xS reflected in the box instead of rounded anew, so both side heads are
    // equally deep to the pixel.
    const int32_t xS2 = int32_t(int64_t(r.left) + r.right - xS);
    const int32_t yM = Round(r.top + h * (0.5 - a0));
    const int32_t yS = Round(r.top + h * (0.5 - a0) - h * (0.5 - a1));
    // Both are reflections in the line yM. With top 0, height 100, a0 = 0.3 and a1 = 0.4: yM = 20,
    // yS = 10, yD = 30 and yU = 40. Here yU is the lower end of the side heads; in the branch
    // above it is the upper one.
    const int32_t yD = int32_t(2 * int64_t(yM) - yS), yU = int32_t(2 * int64_t(yM) - r.top);
    const PDShapeCoord XS = PDFixed(xS), XS2 = PDFixed(xS2), YM = PDFixed(yM), YS = PDFixed(yS), YD = PDFixed(yD),
                       YU = PDFixed(yU);
    const P pts[] = {{L, YM},          {XS, T},              {XS, YS},           {XS2, YS},
                     {XS2, T},         {R, YM},              {XS2, YU},          {XS2, YD},
                     {F(1 - a1), YD},  {F(1 - a1), F(1 - a2 / 2)}, {F(1 - a0), F(1 - a2 / 2)}, {CX, B},
                     {F(a0), F(1 - a2 / 2)}, {F(a1), F(1 - a2 / 2)}, {F(a1), YD}, {XS, YD},
                     {XS, YU}};
    return Build(r, pts, kNoFlips, 0, 0, pn);
}

tagPDPoint* GetAdjLeftUpArrow(tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t bH, uint8_t bV, DWORD* pn)
{
    if (!PDShapeHasAdjust("left-up arrow", nAdj, pAdj, 3))
        return nullptr;
    const double a0 = pAdj[0], a1 = pAdj[1], a2 = pAdj[2];
    // tip is halfway between a0 and 1, the head's corners, and back is a1 reflected in it. For a0
    // = 0.4 and a1 = 0.9 they are 0.7 and 0.5, so a shaft from 0.5 to 0.9 sits centred under a
    // head from 0.4 to 1.
    const double tip = (1 + a0) / 2, back = 1 + a0 - a1;
    const P pts[] = {{F(tip), T},  {R, F(a2)},        {F(a1), F(a2)},      {F(a1), F(a1)},
                     {F(a2), F(a1)}, {F(a2), B},      {L, F(tip)},         {F(a2), F(a0)},
                     {F(a2), F(back)}, {F(back), F(back)}, {F(back), F(a2)}, {F(a0), F(a2)}};
    return Build(r, pts, {kLeftUpH, kLeftUpV, kLeftUpHV}, bH, bV, pn);
}

tagPDPoint* GetAdjBentUpArrow(tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t bH, uint8_t bV, DWORD* pn)
{
    if (!PDShapeHasAdjust("bent-up arrow", nAdj, pAdj, 3))
        return nullptr;
    const double a0 = pAdj[0], a1 = pAdj[1], a2 = pAdj[2];
    // foot gives the bar the shaft's thickness, as a fraction of the other side: 1 - (a1 - back).
    // With a0 = 0.4 and a1 = 0.8, back is 0.6, the shaft 0.2 and foot 0.8. In a box that is not
    // square the thicknesses in pixels differ.
    const double tip = (1 + a0) / 2, back = 1 + a0 - a1, foot = 2 + a0 - 2 * a1;
    const P pts[] = {{F(tip), T}, {R, F(a2)},    {F(a1), F(a2)},      {F(a1), B},    {L, B},
                     {L, F(foot)}, {F(back), F(foot)}, {F(back), F(a2)}, {F(a0), F(a2)}};
    return Build(r, pts, {kBentUpH, kBentUpV, kBentUpHV}, bH, bV, pn);
}

tagPDPoint* GetAdjNotchedRightArrow(tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t bH, uint8_t bV, DWORD* pn)
{
    if (!PDShapeHasAdjust("notched right arrow", nAdj, pAdj, 2))
        return nullptr;
    const double a0 = pAdj[0], a1 = pAdj[1];
    P pts[8];
    RightArrowPoints(pts, a0, a1);
    // The notch is cut parallel to the head's edges. The head spreads over half the height within
    // 1 - a0, and the shaft's half height is 1 - 2 * a1 of that, so the notch takes the same
    // share: 0.5 * 0.25 = 0.125 for a0 = 0.75 and a1 = 0.25.
    pts[7] = {F((1 - 2 * a1) * (1 - a0)), CY};
    return Build(r, pts, {kNotchedH, nullptr, nullptr}, bH, bV, pn);
}

tagPDPoint* GetAdjPentagon(tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t bH, uint8_t bV, DWORD* pn)
{
    if (!PDShapeHasAdjust("pentagon", nAdj, pAdj, 1))
        return nullptr;
    const double a0 = pAdj[0];
    const P pts[] = {{L, T}, {F(a0), T}, {R, CY}, {F(a0), B}, {L, B}};
    return Build(r, pts, {kPentagonH, nullptr, nullptr}, bH, bV, pn);
}

tagPDPoint* GetAdjChevron(tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t bH, uint8_t bV, DWORD* pn)
{
    if (!PDShapeHasAdjust("chevron", nAdj, pAdj, 1))
        return nullptr;
    const double a0 = pAdj[0];
    // This is the pentagon's list with one point added at the end. The notch is as deep as the
    // tip, 1 - a0, which keeps the back edges parallel to the front ones.
    const P pts[] = {{L, T}, {F(a0), T}, {R, CY}, {F(a0), B}, {L, B}, {F(1 - a0), CY}};
    return Build(r, pts, {kChevronH, nullptr, nullptr}, bH, bV, pn);
}

tagPDPoint* GetAdjRightArrowCallout(tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t bH, uint8_t bV, DWORD* pn)
{
    if (!PDShapeHasAdjust("right arrow callout", nAdj, pAdj, 4))
        return nullptr;
    // a0 is the box's inner side, a1 the head's corner, a2 the head's base and a3 the shaft's
    // edge. With 0.65, 0.25, 0.8 and 0.4 the box ends at 0.65 of the width, the shaft goes on to
    // 0.8 between heights 0.4 and 0.6, and the head spans 0.25 to 0.75.
    const double a0 = pAdj[0], a1 = pAdj[1], a2 = pAdj[2], a3 = pAdj[3];
    const P pts[] = {{L, T},         {F(a0), T},         {F(a0), F(a3)},     {F(a2), F(a3)},
                     {F(a2), F(a1)}, {R, CY},            {F(a2), F(1 - a1)}, {F(a2), F(1 - a3)},
                     {F(a0), F(1 - a3)}, {F(a0), B},     {L, B}};
    return Build(r, pts, {kCalloutH, nullptr, nullptr}, bH, bV, pn);
}

tagPDPoint* GetAdjLeftArrowCallout(tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t bH, uint8_t bV, DWORD* pn)
{
    if (!PDShapeHasAdjust("left arrow callout", nAdj, pAdj, 4))
        return nullptr;
    // a0 and a2 still count from the left, so the head's base comes before the box: a2 < a0, the
    // reverse of the right callout.
    const double a0 = pAdj[0], a1 = pAdj[1], a2 = pAdj[2], a3 = pAdj[3];
    const P pts[] = {{L, CY},        {F(a2), F(a1)},     {F(a2), F(a3)},     {F(a0), F(a3)},
                     {F(a0), T},     {R, T},             {R, B},             {F(a0), B},
                     {F(a0), F(1 - a3)}, {F(a2), F(1 - a3)}, {F(a2), F(1 - a1)}};
    return Build(r, pts, {kCalloutH, nullptr, nullptr}, bH, bV, pn);
}

tagPDPoint* GetAdjUpArrowCallout(tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t bH, uint8_t bV, DWORD* pn)
{
    if (!PDShapeHasAdjust("up arrow callout", nAdj, pAdj, 4))
        return nullptr;
    const double a0 = pAdj[0], a1 = pAdj[1], a2 = pAdj[2], a3 = pAdj[3];
    const P pts[] = {{CX, T},            {F(1 - a1), F(a2)}, {F(1 - a3), F(a2)}, {F(1 - a3), F(a0)},
                     {R, F(a0)},         {R, B},             {L, B},             {L, F(a0)},
                     {F(a3), F(a0)},     {F(a3), F(a2)},     {F(a1), F(a2)}};
    return Build(r, pts, {nullptr, kCalloutV, nullptr}, bH, bV, pn);
}

tagPDPoint* GetAdjDownArrowCallout(tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t bH, uint8_t bV, DWORD* pn)
{
    if (!PDShapeHasAdjust("down arrow callout", nAdj, pAdj, 4))
        return nullptr;
    const double a0 = pAdj[0], a1 = pAdj[1], a2 = pAdj[2], a3 = pAdj[3];
    const P pts[] = {{L, T},             {R, T},             {R, F(a0)},     {F(1 - a3), F(a0)},
                     {F(1 - a3), F(a2)}, {F(1 - a1), F(a2)}, {CX, B},        {F(a1), F(a2)},
                     {F(a3), F(a2)},     {F(a3), F(a0)},     {L, F(a0)}};
    return Build(r, pts, {nullptr, kCalloutV, nullptr}, bH, bV, pn);
}

tagPDPoint* GetAdjLeftRightArrowCallout(tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t bH, uint8_t bV, DWORD* pn)
{
    if (!PDShapeHasAdjust("left-right arrow callout", nAdj, pAdj, 4))
        return nullptr;
    // The box lies between a0 and 1 - a0, so it needs a0 below 0.5, and the shafts need a2 below
    // a0 to have a length.
    const double a0 = pAdj[0], a1 = pAdj[1], a2 = pAdj[2], a3 = pAdj[3];
    const P pts[] = {{L, CY},
                     {F(a2), F(a1)},
                     {F(a2), F(a3)},
                     {F(a0), F(a3)},
                     {F(a0), T},
                     {F(1 - a0), T},
                     {F(1 - a0), F(a3)},
                     {F(1 - a2), F(a3)},
                     {F(1 - a2), F(a1)},
                     {R, CY},
                     {F(1 - a2), F(1 - a1)},
                     {F(1 - a2), F(1 - a3)},
                     {F(1 - a0), F(1 - a3)},
                     {F(1 - a0), B},
                     {F(a0), B},
                     {F(a0), F(1 - a3)},
                     {F(a2), F(1 - a3)},
                     {F(a2), F(1 - a1)}};
    return Build(r, pts, kNoFlips, bH, bV, pn);
}

tagPDPoint* GetAdjUpDownArrowCallout(tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t bH, uint8_t bV, DWORD* pn)
{
    if (!PDShapeHasAdjust("up-down arrow callout", nAdj, pAdj, 4))
        return nullptr;
    const double a0 = pAdj[0], a1 = pAdj[1], a2 = pAdj[2], a3 = pAdj[3];
    const P pts[] = {{CX, T},
                     {F(1 - a1), F(a2)},
                     {F(1 - a3), F(a2)},
                     {F(1 - a3), F(a0)},
                     {R, F(a0)},
                     {R, F(1 - a0)},
                     {F(1 - a3), F(1 - a0)},
                     {F(1 - a3), F(1 - a2)},
                     {F(1 - a1), F(1 - a2)},
                     {CX, B},
                     {F(a1), F(1 - a2)},
                     {F(a3), F(1 - a2)},
                     {F(a3), F(1 - a0)},
                     {L, F(1 - a0)},
                     {L, F(a0)},
                     {F(a3), F(a0)},
                     {F(a3), F(a2)},
                     {F(a1), F(a2)}};
    return Build(r, pts, kNoFlips, bH, bV, pn);
}

tagPDPoint* GetAdjQuadArrowCallout(tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t bH, uint8_t bV, DWORD* pn)
{
    if (!PDShapeHasAdjust("quad arrow callout", nAdj, pAdj, 4))
        return nullptr;
    // a0 bounds the box on both axes. The points go eight to an arm, and the box's corners, such
    // as (1 - a0, a0), join one arm to the next.
    const double a0 = pAdj[0], a1 = pAdj[1], a2 = pAdj[2], a3 = pAdj[3];
    const P pts[] = {{CX, T},
                     {F(1 - a1), F(a2)},
                     {F(1 - a3), F(a2)},
                     {F(1 - a3), F(a0)},
                     {F(1 - a0), F(a0)},
                     {F(1 - a0), F(a3)},
                     {F(1 - a2), F(a3)},
                     {F(1 - a2), F(a1)},
                     {R, CY},
                     {F(1 - a2), F(1 - a1)},
                     {F(1 - a2), F(1 - a3)},
                     {F(1 - a0), F(1 - a3)},
                     {F(1 - a0), F(1 - a0)},
                     {F(1 - a3), F(1 - a0)},
                     {F(1 - a3), F(1 - a2)},
                     {F(1 - a1), F(1 - a2)},
                     {CX, B},
                     {F(a1), F(1 - a2)},
                     {F(a3), F(1 - a2)},
                     {F(a3), F(1 - a0)},
                     {F(a0), F(1 - a0)},
                     {F(a0), F(1 - a3)},
                     {F(a2), F(1 - a3)},
                     {F(a2), F(1 - a1)},
                     {L, CY},
                     {F(a2), F(a1)},
                     {F(a2), F(a3)},
                     {F(a0), F(a3)},
                     {F(a0), F(a0)},
                     {F(a3), F(a0)},
                     {F(a3), F(a2)},
                     {F(a1), F(a2)}};
    return Build(r, pts, kNoFlips, bH, bV, pn);
}

// The count is set before the allocation is known to have worked, so success shows in the pointer
// and not in the count. The points are left for the caller to fill, and the block then belongs to
// whoever asked for the outline.
tagPDPoint* PDShapeNewOutline(DWORD n, DWORD* pPointNum)
{
    *pPointNum = n;
    return static_cast<tagPDPoint*>(PDAllocMem(n * DWORD(sizeof(tagPDPoint))));
}

int32_t PDShapeMidX(const tagPDRect& r)
{
    return int32_t(int64_t(r.left) + (int32_t(int64_t(r.right) - r.left) >> 1));
}

int32_t PDShapeMidY(const tagPDRect& r)
{
    return int32_t(int64_t(r.top) + (int32_t(int64_t(r.bottom) - r.top) >> 1));
}

// Cuts towards zero, 2.9 to 2 and -2.9 to -2. Converting NaN or a value out of range to an integer
// is undefined, so NaN is answered by 0 and the rest by the nearer limit.
int32_t PDShapeTrunc(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (v <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

namespace {

// Rounds half away from zero as PDShapeRound does, from an extended value:
// a ratio times a 32-bit side is exact there, so no sum is rounded twice.
int32_t RoundExtended(long double v)
{
    // The range test is negated so that NaN, which fails both comparisons, lands here too and ends
    // as 0.
    if (!(v > -2147483648.0L && v < 2147483647.0L))
        return v > 0 ? INT32_MAX : (v < 0 ? INT32_MIN : 0);
    // For -2.5 this is -(3) = -3. The negative side goes through 64 bits because a value just
    // above the lower limit can reach 2147483648 before the sign is put back.
    return v > 0 ? int32_t(v + 0.5L) : int32_t(-int64_t(0.5L - v));
}

}  // namespace

// The mirrors move coordinates and the order moves points, independently: a single mirror without
// a list turns the winding round. A null order keeps the source order.
tagPDPoint* PDShapeFracOutline(const tagPDRect& r, const PDShapeFracPoint* src, size_t n, const uint8_t* order,
                               bool bMirrorX, bool bMirrorY, DWORD* pPointNum)
{
    tagPDPoint* p = PDShapeNewOutline(DWORD(n), pPointNum);
    if (!p)
        return nullptr;
    const double w = int32_t(int64_t(r.right) - r.left), h = int32_t(int64_t(r.bottom) - r.top);
    // Edges swap instead of being computed, so they fall exactly on the box. The middle and fixed
    // pixels ignore the mirror.
    auto eval = [](const PDShapeCoord& c, bool bMirror, int32_t lo, int32_t hi, int32_t mid, double side) {
        switch (c.k) {
        case PDShapeCoord::FRACTION:
            // The fraction is mirrored before rounding. On a side of 5 from 0, 0.5 gives 3 with or
            // without the mirror, while reflecting the rounded 3 would give 2.
            return RoundExtended(lo + (long double)side * (bMirror ? 1 - c.f : c.f));
        case PDShapeCoord::LOW: return bMirror ? hi : lo;
        case PDShapeCoord::HIGH: return bMirror ? lo : hi;
        case PDShapeCoord::MIDDLE: return mid;
        default: return c.v;
        }
    };
    const int32_t cx = PDShapeMidX(r), cy = PDShapeMidY(r);
    for (size_t i = 0; i < n; ++i) {
        const PDShapeFracPoint& s = src[order ? order[i] : i];
        p[i].x = eval(s.x, bMirrorX, r.left, r.right, cx, w);
        p[i].y = eval(s.y, bMirrorY, r.top, r.bottom, cy, h);
    }
    return p;
}

void PDShapeMirrorAbout(std::vector<POINT>& pts, POINT c, BOOL bH, BOOL bV)
{
    auto Mirror = [](int32_t m, int32_t v) {
        // About 50, a value of 20 becomes 80. Twice the centre can pass the 32-bit range, hence
        // the 64 bits and the clamp.
        const int64_t r = 2 * int64_t(m) - v;
        return int32_t(r < INT32_MIN ? INT32_MIN : r > INT32_MAX ? INT32_MAX : r);
    };
    for (POINT& p : pts) {
        if (bH)
            p.x = Mirror(c.x, p.x);
        if (bV)
            p.y = Mirror(c.y, p.y);
    }
}
