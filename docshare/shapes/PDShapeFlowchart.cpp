// Flowchart outlines built from the box alone (no adjust values): the
// decision, data, preparation, manual input and operation, off-page
// connector, card, collate, extract and merge symbols.
#include "docshare/shapes/PDShapeFamily.h"

#include "docshare/common/pdcommon/PDMem.h"

#include <initializer_list>

namespace {

// The box's landmarks: sides, integer middles and the fifths.
struct Marks {
    int32_t L, T, R, B, mx, my, x2, x8, y2, y8;
    // The middles are taken in int64_t so that a box spanning most of the int32_t range cannot
    // overflow the difference, and the shift drops the odd half: left 0 and right 5 give mx 2. The
    // fifths are worked out in double and then rounded: left 10 and right 110 give x2 30 and x8
    // 90.
    explicit Marks(const tagPDRect& r)
        : L(r.left), T(r.top), R(r.right), B(r.bottom),
          mx(int32_t(int64_t(r.left) + ((int64_t(r.right) - r.left) >> 1))),
          my(int32_t(int64_t(r.top) + ((int64_t(r.bottom) - r.top) >> 1))),
          x2(PDShapeRound(r.left + 0.2f * (double(r.right) - r.left))),
          x8(PDShapeRound(r.left + 0.8f * (double(r.right) - r.left))),
          y2(PDShapeRound(r.top + 0.2f * (double(r.bottom) - r.top))),
          y8(PDShapeRound(r.top + 0.8f * (double(r.bottom) - r.top)))
    {
    }
};

// The array belongs to the caller. The count is stored before the allocation, so it holds the
// number of points even when null comes back; only the pointer tells a failure.
tagPDPoint* Outline(std::initializer_list<tagPDPoint> pts, DWORD* pn)
{
    *pn = DWORD(pts.size());
    auto* p = static_cast<tagPDPoint*>(PDAllocMem(DWORD(pts.size() * sizeof(tagPDPoint))));
    if (!p)
        return nullptr;
    DWORD i = 0;
    for (const tagPDPoint& q : pts)
        p[i++] = q;
    return p;
}

}  // namespace

// A diamond mirrors onto itself, so the flips go unnamed and unread.
tagPDPoint* GetAdjDecision(tagPDRect r, uint8_t, float*, uint8_t, uint8_t, DWORD* pn)
{
    const Marks m(r);
    return Outline({{m.mx, m.T}, {m.R, m.my}, {m.mx, m.B}, {m.L, m.my}}, pn);
}

tagPDPoint* GetAdjData(tagPDRect r, uint8_t, float*, uint8_t bH, uint8_t bV, DWORD* pn)
{
    const Marks m(r);
    // A parallelogram mirrored both ways is itself again, so only a single flip changes the slant.
    // In a box from (0,0) to (100,50) the plain outline is (20,0) (100,0) (80,50) (0,50); with one
    // flip it is (0,0) (80,0) (100,50) (20,50).
    if (bool(bH) != bool(bV))
        return Outline({{m.L, m.T}, {m.x8, m.T}, {m.R, m.B}, {m.x2, m.B}}, pn);
    return Outline({{m.x2, m.T}, {m.R, m.T}, {m.x8, m.B}, {m.L, m.B}}, pn);
}

tagPDPoint* GetAdjPreparation(tagPDRect r, uint8_t, float*, uint8_t, uint8_t, DWORD* pn)
{
    const Marks m(r);
    return Outline({{m.x2, m.T}, {m.x8, m.T}, {m.R, m.my}, {m.x8, m.B}, {m.x2, m.B}, {m.L, m.my}}, pn);
}

tagPDPoint* GetAdjManualInput(tagPDRect r, uint8_t, float*, uint8_t bH, uint8_t bV, DWORD* pn)
{
    const Marks m(r);
    // Both flips are tested first, because either single test below would also accept them. The
    // sloping edge is the top one, low on the left, until the vertical flip makes it the bottom
    // one.
    if (bH && bV)
        return Outline({{m.L, m.T}, {m.R, m.T}, {m.R, m.y8}, {m.L, m.B}}, pn);
    if (bH)
        return Outline({{m.L, m.T}, {m.R, m.y2}, {m.R, m.B}, {m.L, m.B}}, pn);
    if (bV)
        return Outline({{m.L, m.T}, {m.R, m.T}, {m.R, m.B}, {m.L, m.y8}}, pn);
    return Outline({{m.L, m.y2}, {m.R, m.T}, {m.R, m.B}, {m.L, m.B}}, pn);
}

tagPDPoint* GetAdjManualOperation(tagPDRect r, uint8_t, float*, uint8_t, uint8_t bV, DWORD* pn)
{
    const Marks m(r);
    // The trapezoid is symmetric left to right, so only the vertical flip matters.
    if (bV)
        return Outline({{m.x2, m.T}, {m.x8, m.T}, {m.R, m.B}, {m.L, m.B}}, pn);
    return Outline({{m.L, m.T}, {m.R, m.T}, {m.x8, m.B}, {m.x2, m.B}}, pn);
}

tagPDPoint* GetAdjOffpageConnector(tagPDRect r, uint8_t, float*, uint8_t, uint8_t bV, DWORD* pn)
{
    const Marks m(r);
    if (bV)
        return Outline({{m.mx, m.T}, {m.R, m.y2}, {m.R, m.B}, {m.L, m.B}, {m.L, m.y2}}, pn);
    return Outline({{m.L, m.T}, {m.R, m.T}, {m.R, m.y8}, {m.mx, m.B}, {m.L, m.y8}}, pn);
}

tagPDPoint* GetAdjCard(tagPDRect r, uint8_t, float*, uint8_t bH, uint8_t bV, DWORD* pn)
{
    const Marks m(r);
    // The cut corner starts at the top left and follows the flips, here to the bottom right.
    if (bH && bV)
        return Outline({{m.L, m.T}, {m.R, m.T}, {m.R, m.y8}, {m.x8, m.B}, {m.L, m.B}}, pn);
    if (bH)
        return Outline({{m.L, m.T}, {m.x8, m.T}, {m.R, m.y2}, {m.R, m.B}, {m.L, m.B}}, pn);
    if (bV)
        return Outline({{m.L, m.T}, {m.R, m.T}, {m.R, m.B}, {m.x2, m.B}, {m.L, m.y8}}, pn);
    return Outline({{m.x2, m.T}, {m.R, m.T}, {m.R, m.B}, {m.L, m.B}, {m.L, m.y2}}, pn);
}

tagPDPoint* GetAdjCollate(tagPDRect r, uint8_t, float*, uint8_t, uint8_t, DWORD* pn)
{
    const Marks m(r);
    // The middle is listed twice: the outline crosses itself there, and its closing edge runs from
    // the middle back to the top left, which leaves two triangles meeting at a point.
    return Outline({{m.L, m.T}, {m.R, m.T}, {m.mx, m.my}, {m.R, m.B}, {m.L, m.B}, {m.mx, m.my}}, pn);
}

tagPDPoint* GetAdjExtract(tagPDRect r, uint8_t, float*, uint8_t, uint8_t bV, DWORD* pn)
{
    const Marks m(r);
    if (bV)
        return Outline({{m.L, m.T}, {m.R, m.T}, {m.mx, m.B}}, pn);
    return Outline({{m.mx, m.T}, {m.R, m.B}, {m.L, m.B}}, pn);
}

tagPDPoint* GetAdjMerge(tagPDRect r, uint8_t, float*, uint8_t, uint8_t bV, DWORD* pn)
{
    const Marks m(r);
    // Flipped, this is the upright triangle of GetAdjExtract, whose own flip gives this one's
    // plain form.
    if (bV)
        return Outline({{m.mx, m.T}, {m.R, m.B}, {m.L, m.B}}, pn);
    return Outline({{m.L, m.T}, {m.R, m.T}, {m.mx, m.B}}, pn);
}
