// Band gradients: a colour ramp laid over the shape as a sweep of thick X
// lines (horizontal, vertical and diagonal styles) or as rings shrinking
// onto a corner, the centre or from the outline to the centre, all under
// the fill region's clip. The gradient turns with the shape.
#include "docshare/common/image/gembase.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/Region.h"
#include "docshare/gdi/x11/XDraw.h"
#include "docshare/gdi/x11/XvAsce.h"
#include "docshare/render/PDPptGradient.h"
#include "docshare/render/PDPptMath.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// A value of 64-bit arithmetic held to 32 bits.
int32_t Held(int64_t v)
{
    // The range check belongs before the cast: a sum such as 2147483647 + 10 stays at 2147483647
    // instead of wrapping to a negative coordinate.
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

POINT At(int64_t x, int64_t y)
{
    // Callers form their sums in 64 bits and pass them here, so a bound near the 32-bit limits is
    // flattened against the limit and never jumps to the other side.
    return {Held(x), Held(y)};
}

// The bound with a positive width and height, and which of them was
// negative.
struct Bound {
    POINT pt;
    SIZE sz;
    // Set when the width came in negative. CornerRings reads both flags to mirror its target
    // corner, and PDPptLayBandGradient reads them to reverse the ramp of variants 1 and 2.
    bool invX = false;
    bool invY = false;
};

// The same area described from its other corner: point (100, 50) with size (-40, 30) becomes point
// (60, 50) with size (40, 30) and invX set. A second pass changes nothing but leaves both flags
// false, so the signs are known only to the first caller.
Bound Normalised(POINT pt, SIZE sz)
{
    Bound b{pt, sz};
    if (sz.cx < 0) {
        b.pt.x = Held(int64_t(pt.x) + sz.cx);
        // Negated in 64 bits because the most negative 32-bit width has no positive counterpart;
        // it ends up one short, at the 32-bit maximum.
        b.sz.cx = Held(-int64_t(sz.cx));
        b.invX = true;
    }
    if (sz.cy < 0) {
        b.pt.y = Held(int64_t(pt.y) + sz.cy);
        b.sz.cy = Held(-int64_t(sz.cy));
        b.invY = true;
    }
    return b;
}

// The corners (x, y), (x + cx, y), (x + cx, y + cy), (x, y + cy).
void Corners(POINT pt, SIZE sz, POINT* p)
{
    // The order is relied on elsewhere: LineBands takes 0 to 1 as the top edge and 0 to 3 as the
    // left one, and CornerRings picks its target by index.
    p[0] = pt;
    p[1] = At(int64_t(pt.x) + sz.cx, pt.y);
    p[2] = At(int64_t(pt.x) + sz.cx, int64_t(pt.y) + sz.cy);
    p[3] = At(pt.x, int64_t(pt.y) + sz.cy);
}

// Turns the points about the centre when asked; false when the turned copy
// cannot be made.
bool Turn(POINT* p, int n, float fAngle, POINT centre, bool bTurn)
{
    if (!bTurn)
        return true;
    // The rotation returns a new array, which the holder releases on every way out. The caller's
    // points are overwritten only once that array exists, so a failure leaves them unturned.
    PDPptOwned<GemIntPoint> turned(RotatePointByDegree(PDGem(p), n, PDGem(&centre), double(fAngle)));
    if (!turned)
        return false;
    std::memcpy(p, turned.get(), sizeof(POINT) * size_t(n));
    return true;
}

// The 8.8 step of a sweep spread over a ramp of n entries, two at a time.
int64_t Step(int64_t delta, int64_t n)
{
    // Both sweeps and rings move once for every two ramp entries, hence the factor 2; 256 gives
    // the fraction bits. A distance of 100 over 100 entries gives 512, or 2 pixels a move. The
    // division truncates, so 100 over 300 gives 170, and 150 moves end at 99 rather than 100. n
    // must not be zero.
    return 2 * delta * 256 / n;
}

int32_t Entry(int64_t i, int32_t n, bool bFromFirst)
{
    // Counting from the last colour mirrors the index: i = 3 of 10 entries gives 6. The clamp
    // keeps an index that has run up to n on a real entry, since the sink reads the ramp without a
    // check.
    const int64_t e = bFromFirst ? i : n - 1 - i;
    return int32_t(std::clamp<int64_t>(e, 0, n - 1));
}

// A record's colour 0x00BBGGRR as its channels.
tagPDColor ColourOf(uint32_t cr)
{
    return {uint8_t(cr), uint8_t(cr >> 8), uint8_t(cr >> 16)};
}

enum LineKind { kHorizontal, kVertical, kDiaUp, kDiaDown };

// Lines sweeping the bound, every second ramp entry, then the closing line.
bool LineBands(LineKind kind, POINT pt, SIZE sz, float fAngle, POINT centre, int32_t n, int32_t d, bool bFromFirst,
               PDPptBandSink& sink)
{
    // Each kind is a parallelogram: one edge is the first line drawn, and the opposite edge is
    // where the sweep ends. The bound is widened to 64 bits first so the corner sums cannot
    // overflow. n must be at least 1, which the callers ensure.
    const int64_t x = pt.x, y = pt.y, cx = sz.cx, cy = sz.cy;
    POINT p[4];
    switch (kind) {
    case kHorizontal:
    case kVertical: Corners(pt, sz, p); break;
    // The first line rises to the right through the top left corner. With d equal to the height
    // the last one passes the bottom right corner: a 100 x 50 bound at the origin gives (0, 0),
    // (100, -50), (100, 50), (0, 100). With d = 0 the sweep stops on the diagonal from bottom left
    // to top right.
    case kDiaUp: p[0] = At(x, y), p[1] = At(x + cx, y - cy), p[2] = At(x + cx, y + d), p[3] = At(x, y + cy + d); break;
    // The mirror case: the first line falls to the right through the top right corner, and with d
    // equal to the height the last passes the bottom left one. With d = 0 the sweep stops on the
    // diagonal from top left to bottom right.
    case kDiaDown: p[0] = At(x, y - cy), p[1] = At(x + cx, y), p[2] = At(x + cx, y + cy + d), p[3] = At(x, y + d); break;
    }
    // The vertical sweep turns only for positive angles.
    const bool bTurn = kind == kVertical ? fAngle > 0.01f : std::fabs(fAngle) > 0.01f;
    // The corners are turned before the steps are taken from them, so the sweep direction turns
    // along with the lines.
    if (!Turn(p, 4, fAngle, centre, bTurn))
        return false;
    const POINT a0 = p[0], b0 = kind == kVertical ? p[3] : p[1];
    const POINT sweepTo = kind == kVertical ? p[1] : p[3];
    // Opposite edges are parallel, so one offset serves both ends of the line. After a turn it has
    // an x and a y part even for the horizontal and vertical kinds.
    const int64_t sx = Step(int64_t(sweepTo.x) - p[0].x, n), sy = Step(int64_t(sweepTo.y) - p[0].y, n);
    // The lines must be wider than their spacing or the background shows between them. With one
    // entry per pixel of the longer side, upright lines lie at most 2 pixels apart. Diagonals
    // sweep twice the height, which puts them up to about 2.8 pixels apart, so they need 4.
    const int width = kind == kDiaUp || kind == kDiaDown ? 4 : 3;
    POINT line[2] = {a0, b0};
    int64_t accX = 0, accY = 0;
    // Position is always the start plus the accumulated 8.8 offset, never the previous rounded
    // position, so rounding to pixels does not build up along the sweep.
    for (int64_t i = 0; i < n; i += 2) {
        sink.Stroke(line, 2, Entry(i, n, bFromFirst), width);
        accX += sx;
        accY += sy;
        line[0] = At(a0.x + (accX >> 8), a0.y + (accY >> 8));
        line[1] = At(b0.x + (accX >> 8), b0.y + (accY >> 8));
    }
    // The horizontal sweep's closing line keeps the line attributes in
    // place (width 0 to the sink); the others are drawn 2 wide.
    const int closing = kind == kHorizontal && bFromFirst ? 0 : 2;
    // The loop stops one step before the far edge, and this line covers that edge. For 100 entries
    // the loop uses 0, 2 up to 98 and the closing line takes 99; read from the last colour, it
    // takes entry 0.
    const POINT last[2] = {kind == kVertical ? p[1] : p[3], p[2]};
    sink.Stroke(last, 2, bFromFirst ? n - 1 : 0, closing);
    return true;
}

// Rings of the four corners, each corner moving by its own 8.8 step.
struct Rings {
    // The corners as they stood before the first move. They stay fixed, and each drawn ring is
    // worked out from them and the running offsets.
    POINT from[4];
    int64_t step[4][2] = {};
    int64_t acc[4][2] = {};
    POINT ring[5];

    void Draw(PDPptBandSink& sink, int32_t entry)
    {
        // Fraction bits are dropped only for the drawn copy; the accumulators keep them for the
        // next ring.
        for (int i = 0; i < 4; ++i)
            ring[i] = At(from[i].x + (acc[i][0] >> 8), from[i].y + (acc[i][1] >> 8));
        // The fifth point repeats the first so that the polyline closes.
        ring[4] = ring[0];
        sink.Stroke(ring, 5, entry, 3);
    }
    void Advance()
    {
        // Must follow Draw, so that the first ring lies on the bound itself. A corner whose steps
        // are zero stays where it is.
        for (int i = 0; i < 4; ++i) {
            acc[i][0] += step[i][0];
            acc[i][1] += step[i][1];
        }
    }
};

bool CornerRings(POINT pt, SIZE sz, float fAngle, POINT centre, int32_t n, int direct, bool bFromFirst,
                 PDPptBandSink& sink)
{
    // Calls through PDPptLayBandGradient arrive already normalised, with both flags false. Only
    // the direct drawer, FillCorneEx, can bring in negative sides here.
    const Bound b = Normalised(pt, sz);
    Rings r;
    Corners(b.pt, b.sz, r.from);
    if (!Turn(r.from, 4, fAngle, centre, fAngle > 0.01f))
        return false;
    // Bit 0 means right and bit 1 means bottom, so directions 1 to 4 are top left, top right,
    // bottom left and bottom right. A negative side flips its bit: direction 2 with a negative
    // width gives 1 xor 1 = 0, the top left.
    const int code = ((b.invX ? 1 : 0) | (b.invY ? 2 : 0)) ^ (direct - 1);
    // Translates those bits to the corner order of Corners, which runs round the bound: bottom
    // left is index 3 and bottom right index 2. The mask at the lookup keeps a direction outside 1
    // to 4 inside the table.
    static constexpr int kCornerOf[4] = {0, 1, 3, 2};
    // Read after the turn, so the rings close on the turned corner. That corner's own step comes
    // out as zero, and the other three move towards it.
    const POINT target = r.from[kCornerOf[code & 3]];
    for (int i = 0; i < 4; ++i) {
        r.step[i][0] = Step(int64_t(target.x) - r.from[i].x, n);
        r.step[i][1] = Step(int64_t(target.y) - r.from[i].y, n);
    }
    // 100 entries give 50 rings, the last one drawn after 49 moves, 98 percent of the way to the
    // corner.
    for (int64_t k = 0; k < n; k += 2) {
        r.Draw(sink, Entry(k, n, bFromFirst));
        r.Advance();
    }
    return true;
}

// The centre serves twice, as the pivot of the turn and as the point all four corners run to, so
// an off-centre point pulls the rings there.
bool CentreRings(POINT pt, SIZE sz, float fAngle, POINT centre, int32_t n, bool bFromFirst, PDPptBandSink& sink)
{
    const Bound b = Normalised(pt, sz);
    Rings r;
    Corners(b.pt, b.sz, r.from);
    if (!Turn(r.from, 4, fAngle, centre, fAngle > 0.01f))
        return false;
    // A corner has only about half the bound to cross, so the moves are spread over half the ramp
    // length, which keeps the ring spacing at that of the other styles.
    const int32_t half = n >> 1;
    // A ramp of one entry has no half to spread over: one ring.
    if (half > 0)
        for (int i = 0; i < 4; ++i) {
            // Dividing by half lets the corners arrive at the centre on the last ring, where k
            // reaches half; the loop therefore includes its upper limit.
            r.step[i][0] = Step(int64_t(centre.x) - r.from[i].x, half);
            r.step[i][1] = Step(int64_t(centre.y) - r.from[i].y, half);
        }
    int64_t index = 0;
    for (int64_t k = 0; k <= half; k += 2) {
        r.Draw(sink, Entry(index, n, bFromFirst));
        r.Advance();
        // The whole ramp has to pass within half as many rings, so the index moves in fours. With
        // 100 entries, 26 rings read entries 0, 0, 4, 8 and so on up to 96.
        index = std::min<int64_t>(2 * k, n);
    }
    return true;
}

bool OutlineRings(const POINT* pPointData, DWORD nPointNum, SIZE sz, float fAngle, POINT centre, int32_t n,
                  bool bFromFirst, PDPptBandSink& sink)
{
    // Only the longer side of the bound counts here: it sets how many rings are built, while their
    // shape comes from the outline alone.
    const int64_t nMaxDistance = std::max<int64_t>(std::llabs(int64_t(sz.cx)), std::llabs(int64_t(sz.cy))) / 2;
    // At least 1, because the ring number is found further down by dividing by it; a ramp of one
    // entry would give zero.
    const int64_t half = std::max<int64_t>(n >> 1, 1);
    const POINT* outline = pPointData;
    PDPptOwned<GemIntPoint> turned;
    // The caller's outline is read only. A turned shape works from a copy of its own, and an
    // unturned one borrows the caller's points.
    if (fAngle > 0.01f) {
        turned.reset(RotatePointByDegree(PDGem(pPointData), int(nPointNum), PDGem(&centre), double(fAngle)));
        if (!turned)
            return false;
        outline = PDPoints(turned.get());
    }
    // A bound under two pixels has no ring.
    if (nMaxDistance < 1)
        return true;
    // Ring 0 is the outline and the last ring has shrunk onto the centre, so the ratio divides by
    // one less than the count. A distance of 1 would divide by zero and is given two rings, the
    // outline and the centre.
    const int64_t count = nMaxDistance == 1 ? 2 : nMaxDistance;
    const double ratio = nMaxDistance == 1 ? 1.0 : 1.0 / double(nMaxDistance - 1);
    // Every ring is built ahead, closed on its first point; rings that
    // cannot all be held fail the fill.
    const int64_t perRing = int64_t(nPointNum) + 1;
    // The allocator takes a 32-bit size. Without the check below, a larger product would be cut by
    // the cast and the rings written past the end of a block that is too small.
    const int64_t bytes = count * perRing * int64_t(sizeof(POINT));
    if (bytes > int64_t(UINT32_MAX))
        return false;
    auto* rings = static_cast<POINT*>(PDAllocMem0(DWORD(bytes)));
    if (!rings)
        return false;
    for (int64_t j = 0; j < count; ++j) {
        POINT* ring = rings + j * perRing;
        for (DWORD i = 0; i < nPointNum; ++i) {
            const POINT p = outline[i];
            // Each point moves along its own straight line to the centre, by the fraction j x
            // ratio. Working from the outline each time, not from the ring before, keeps
            // truncation from adding up.
            ring[i] = {PDPptTrunc(p.x + double((int64_t(centre.x) - p.x) * j) * ratio),
                       PDPptTrunc(p.y + double((int64_t(centre.y) - p.y) * j) * ratio)};
        }
        ring[nPointNum] = ring[0];
    }
    // The rings now hold everything needed, so the turned copy goes before the slow drawing
    // starts; outline must not be read after this.
    turned.reset();
    int64_t index = 0, acc = 0;
    for (int64_t k = 0; k <= half; k += 2) {
        // Spreads the built rings over the strokes. A ramp of 200 entries with 100 rings takes
        // rings 0, 2, 4 and so on; the final stroke works out as 100 and is held to 99, the
        // centre.
        const int64_t j = std::min(acc / half, count - 1);
        sink.Stroke(rings + j * perRing, int(perRing), Entry(index, n, bFromFirst), 3);
        acc += 2 * nMaxDistance;
        index = std::min<int64_t>(2 * k, n);
    }
    PDFreeMem(rings);
    return true;
}

bool KnownLayout(int32_t nStyle, int32_t nVariant, const POINT* pPointData)
{
    // Asked both by DrawBands before it picks a drawer and by PDPptLayBandGradient before it
    // draws, so a new style has to be added here as well as in both switches. Style 8 has no
    // layout, and styles 6, 7 and 9 have two variants where the others have four.
    switch (nStyle) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5: return nVariant >= 1 && nVariant <= 4;
    case 6:
    case 7: return nVariant == 1 || nVariant == 2;
    case 9: return pPointData && (nVariant == 1 || nVariant == 2);
    default: return false;
    }
}

// Strokes drawn on the context's X output in the ramp's colours: a band
// line with one line request, a ring segment by segment (its corners
// capped, not joined), each with its own line attributes. Coordinates are
// held to what X's 16-bit wire coordinates reach.
class XBandSink : public PDPptBandSink {
public:
    // Target and ramp are borrowed and have to outlive the sink. The drawable is looked up once
    // and may be 0, so Ok must be asked before the first stroke.
    XBandSink(HDC hDC, tagXvAsce& t, const tagPDColor* pRamp)
        : m_hDC(hDC), m_t(t), m_d(XvGetOutput(&t)), m_pRamp(pRamp)
    {
    }
    void Stroke(const POINT* pts, int nPoints, int32_t nEntry, int nWidth) override
    {
        // No range check here: the layouts pass every index through Entry or use the first or last
        // entry directly.
        const tagPDColor c = m_pRamp[nEntry];
        XSetForeground(m_t.dpyOutput, m_t.gc, XGetColor(m_t.dpyOutput, &m_t.palDefault, c.red, c.green, c.blue));
        // Width 0 would mean a thin line to X; here it means that the attributes of the stroke
        // before stay, which for a closing line are the 3 pixels of its bands.
        if (nWidth > 0)
            XSetLineAttributes(m_t.dpyOutput, m_t.gc, unsigned(nWidth), LineSolid, CapRound, JoinMiter);
        // One buffer is kept for all strokes, so a gradient of many rings does not allocate for
        // each of them.
        m_points.resize(size_t(nPoints));
        // X would keep only the low 16 bits of a coordinate, turning 40000 into -25536 and sending
        // the line across the wrong side of the drawing.
        for (int i = 0; i < nPoints; ++i)
            m_points[size_t(i)] = {std::clamp<LONG>(pts[i].x, SHRT_MIN, SHRT_MAX),
                                   std::clamp<LONG>(pts[i].y, SHRT_MIN, SHRT_MAX)};
        if (nPoints == 2)
            XDrawLine(m_t.dpyOutput, m_d, m_t.gc, m_points[0].x, m_points[0].y, m_points[1].x, m_points[1].y);
        else
            Polyline(m_hDC, m_points.data(), nPoints);
    }
    bool Ok() const { return m_d != 0; }

private:
    HDC m_hDC;
    tagXvAsce& m_t;
    Drawable m_d;
    const tagPDColor* m_pRamp;
    std::vector<POINT> m_points;
};

// A context's X output under a region's clip with the copy function, for
// the time of one drawing; false when the context cannot draw or there is
// no ramp.
class XBands {
public:
    XBands(HDC hDC, ULONG hFillRgn, const tagPDColor* pRamp) : m_hDC(hDC)
    {
        // The early returns leave m_ok false, so a context that was never clipped is not touched
        // by the destructor either.
        tagXvAsce* t = PDPptTarget(hDC);
        if (!t || !pRamp)
            return;
        // Built late because the sink holds a reference to the target, which is known to exist
        // only at this point.
        m_sink.emplace(hDC, *t, pRamp);
        if (!m_sink->Ok())
            return;
        SelectClipRgn(hDC, hFillRgn);
        XSetFunction(t->dpyOutput, t->gc, GXcopy);
        m_ok = true;
    }
    ~XBands()
    {
        // Removes the clip altogether; whatever clip was in force before the drawing does not come
        // back.
        if (m_ok)
            SelectClipRgn(m_hDC, 0);
    }
    // A copy would lift the clip on its own destruction while the first object is still drawing.
    XBands(const XBands&) = delete;
    XBands& operator=(const XBands&) = delete;
    explicit operator bool() const { return m_ok; }
    // Valid only after the object has tested true; before that the sink may not have been made.
    PDPptBandSink& Sink() { return *m_sink; }

private:
    HDC m_hDC;
    std::optional<XBandSink> m_sink;
    bool m_ok = false;
};

// One style's variant drawn on the context.
BOOL FillWithStyle(int32_t nStyle, HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fAngle, POINT centre,
                   int32_t nVariant, const tagPDColor* pRamp, int32_t nColors, const POINT* pPointData = nullptr,
                   DWORD nPointNum = 0)
{
    if (!pRamp)
        return 0;
    // The clip lasts as long as this object, so it is lifted on success and on failure alike,
    // after the layout has finished.
    XBands x(hDC, hFillRgn, pRamp);
    if (!x)
        return 0;
    return PDPptLayBandGradient(nStyle, nVariant, ptPoint, szSize, fAngle, centre, nColors, pPointData, nPointNum,
                                x.Sink());
}

// The ramp of a record, zeroed first, handed to the drawer of its style
// under the region's clip. The legacy record's transparency ramp is
// dropped as soon as it is made, and the legacy entry takes the clip before
// anything else, the extended one once its ramps are filled. A style or
// variant without a drawer, style 9 without an outline, or a context that
// cannot draw fails after the ramps; every way out frees them and clears
// the clip.
template <typename Record, typename Fill>
BOOL DrawBands(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fAngle, POINT ptCentroid,
               const Record& g, const POINT* pPointData, DWORD nPointNum, Fill fill, bool bKeepTransparency)
{
    const bool bLegacy = !bKeepTransparency;
    if (bLegacy)
        SelectClipRgn(hDC, hFillRgn);
    // The ramp has to be sized before it is filled, because the fill spreads the record's colours
    // over exactly this many entries.
    const int32_t n = PDPptBandRampLength(szSize);
    // A bound of no size has no ramp: nothing to draw.
    if (n < 1) {
        SelectClipRgn(hDC, 0);
        return 1;
    }
    // Three bytes for each colour and four for each float, at most 32768 entries. Zeroing matters
    // because the ramp builders may leave entries unwritten, and those then read as black instead
    // of stray memory.
    auto* pRamp = static_cast<tagPDColor*>(PDAllocMem0(DWORD(3 * n)));
    auto* pTransparency = static_cast<float*>(PDAllocMem0(DWORD(4 * n)));
    BOOL result = 0;
    // Both allocations are tested together, and a colour type the builder rejects ends here too;
    // the cleanup below serves all of these cases.
    if (pRamp && pTransparency && fill(pRamp, pTransparency, uint32_t(n), &g)) {
        if (bLegacy) {
            PDFreeMem(pTransparency);
            // Cleared so that the common cleanup does not release the block a second time. The
            // drawers receive the null pointer but do not read that parameter.
            pTransparency = nullptr;
        } else {
            SelectClipRgn(hDC, hFillRgn);
        }
        const int32_t v = g.nGradientVariants;
        // Anything that cannot be drawn is folded into case 0, which leaves the result at 0. What
        // passes is one of 1 to 7 or 9, so the default case can only be style 9.
        switch (KnownLayout(g.nGradientStyle, v, pPointData) && PDPptTarget(hDC) ? g.nGradientStyle : 0) {
        case 0: break;
        case 1:
            result = FillWithHorizontalGradientEx(hDC, hFillRgn, ptPoint, szSize, fAngle, ptCentroid, v, pRamp,
                                                  pTransparency, n);
            break;
        case 2:
            result = FillWithVerticalGradientEx(hDC, hFillRgn, ptPoint, szSize, fAngle, ptCentroid, v, pRamp,
                                                pTransparency, n);
            break;
        case 3:
            result = FillWithDiaUpGradientEx(hDC, hFillRgn, ptPoint, szSize, fAngle, ptCentroid, v, pRamp,
                                             pTransparency, n);
            break;
        case 4:
            result = FillWithDiaDownGradientEx(hDC, hFillRgn, ptPoint, szSize, fAngle, ptCentroid, v, pRamp,
                                               pTransparency, n);
            break;
        case 5:
            result = FillWithCorneGradientEx(hDC, hFillRgn, ptPoint, szSize, fAngle, ptCentroid, v, pRamp,
                                             pTransparency, n);
            break;
        case 6:
        // Styles 6 and 7 share one drawer and come out alike.
        case 7:
            result = FillWithCenterGradientEx(hDC, hFillRgn, ptPoint, szSize, fAngle, ptCentroid, v, pRamp,
                                              pTransparency, n);
            break;
        default:
            result = FillWithCustomCenterGradientEx(hDC, hFillRgn, ptPoint, szSize, fAngle, ptCentroid, v, pRamp,
                                                    pTransparency, n, pPointData, nPointNum);
            break;
        }
    }
    PDFreeMem(pTransparency);
    PDFreeMem(pRamp);
    SelectClipRgn(hDC, 0);
    return result ? 1 : 0;
}

}  // namespace

int32_t PDPptBandRampLength(SIZE szSize)
{
    // No drawable is wider than X's 16-bit coordinates reach.
    constexpr int64_t kMost = 1 << 15;
    // Signs are ignored, so 300 x -120 gives 300 entries. A side of 50000 is held to 32768, and
    // only a bound with both sides zero gives 0.
    return int32_t(std::min<int64_t>(kMost, std::max<int64_t>(std::llabs(int64_t(szSize.cx)), std::llabs(int64_t(szSize.cy)))));
}

BOOL PDPptLayBandGradient(int32_t nStyle, int32_t nVariant, POINT ptPoint, SIZE szSize, float fRotateRadian,
                          POINT ptCentroid, int32_t nColors, const POINT* pPointData, DWORD nPointNum,
                          PDPptBandSink& sink)
{
    // Tested before the empty ramp, so an unknown style fails even when there would be nothing to
    // draw.
    if (!KnownLayout(nStyle, nVariant, pPointData))
        return 0;
    if (nColors < 1)
        return 1;
    // From here on the layouts see positive sides, and the signs survive only in the two flags.
    const Bound b = Normalised(ptPoint, szSize);
    const int64_t x = b.pt.x, y = b.pt.y, cx = b.sz.cx, cy = b.sz.cy;
    const float a = fRotateRadian;
    const POINT c = ptCentroid;
    const int32_t n = nColors;
    // Variants 3 and 4 draw two halves with the whole ramp each, the
    // second only when the first was drawn.
    auto halves = [&](LineKind kind, bool bFirstFromFirst) {
        // The halves read the ramp in opposite directions, so the same colour meets on both sides
        // of the seam: the last entry for variant 3, the first for variant 4. The result is
        // symmetric, which is why a negative side makes no difference to them.
        POINT p1 = b.pt, p2 = b.pt;
        SIZE s = b.sz;
        int32_t d = 0;
        if (kind == kHorizontal) {
            // One pixel more than half, so that the halves overlap and leave no gap at the seam.
            // For a height of 101 each half is 51 high, and the second starts at 50.
            s.cy = Held(cy / 2 + 1);
            p2.y = Held(y + cy / 2);
        } else if (kind == kVertical) {
            s.cx = Held(cx / 2 + 1);
            p2.x = Held(x + cx / 2);
        } else {
            // Diagonal halves keep the full size. With d = 0 each sweeps one height, and moving
            // the second down by the height starts it on the diagonal where the first ended.
            p2.y = Held(y + cy);
        }
        return LineBands(kind, p1, s, a, c, n, d, bFirstFromFirst, sink) &&
               LineBands(kind, p2, s, a, c, n, d, !bFirstFromFirst, sink);
    };
    auto lines = [&](LineKind kind, bool bInverted) {
        // The extra height makes an undivided diagonal sweep cover both corner triangles, twice
        // the height in all.
        const int32_t d = kind == kDiaUp || kind == kDiaDown ? b.sz.cy : 0;
        switch (nVariant) {
        // Variants 1 and 2 are the same sweep with the ramp reversed. A negative side reverses it
        // once more, so variant 1 of a flipped shape looks like variant 2 of an upright one.
        case 1: return LineBands(kind, b.pt, b.sz, a, c, n, d, !bInverted, sink);
        case 2: return LineBands(kind, b.pt, b.sz, a, c, n, d, bInverted, sink);
        case 3: return halves(kind, true);
        default: return halves(kind, false);
        }
    };
    bool ok = false;
    switch (nStyle) {
    case 1: ok = lines(kHorizontal, b.invY); break;
    case 2: ok = lines(kVertical, b.invX); break;
    case 3: ok = lines(kDiaUp, b.invY); break;
    case 4: ok = lines(kDiaDown, b.invY); break;
    // The corner rings close on the variant's corner of the normalised
    // bound, whatever the signs of the shape's sides.
    case 5: ok = CornerRings(b.pt, b.sz, a, c, n, nVariant, false, sink); break;
    case 6:
    // Variant 1 has the last colour outside and heads for the first at the centre; variant 2 is
    // the other way round. Style 9 below follows the same rule.
    case 7: ok = CentreRings(b.pt, b.sz, a, c, n, nVariant == 2, sink); break;
    default: ok = OutlineRings(pPointData, nPointNum, b.sz, a, c, n, nVariant == 2, sink); break;
    }
    return ok ? 1 : 0;
}

BOOL GradientWindowsRegion(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotateRadian,
                           POINT ptCentroid, const tagPDPptGradientFill* pGradient, const POINT* pPointData,
                           DWORD nPointNum)
{
    if (!pGradient) {
        // Even without a record the context is left unclipped, as after a drawing; the extended
        // entry leaves the clip alone in this case.
        SelectClipRgn(hDC, 0);
        return 0;
    }
    return DrawBands(hDC, hFillRgn, ptPoint, szSize, fRotateRadian, ptCentroid, *pGradient, pPointData, nPointNum,
                     RepairOldVersonGradientData, false);
}

BOOL GradientWindowsRegionEx(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotateRadian,
                             POINT ptCentroid, const tagPDPptGradientFillEx* pGradient, const POINT* pPointData,
                             DWORD nPointNum)
{
    // The unsigned cast rejects negative styles with the same comparison. Styles 0, 8 and 10 to 16
    // pass it but match neither range below and fail at the end.
    if (!pGradient || uint32_t(pGradient->nGradientStyle) > 22)
        return 0;
    const int32_t style = pGradient->nGradientStyle;
    if ((style >= 1 && style <= 7) || style == 9)
        return GradientWindowsRegionExPPT(hDC, hFillRgn, ptPoint, szSize, fRotateRadian, ptCentroid, pGradient,
                                          pPointData, nPointNum);
    if (style >= 17)
        return GradientWindowsRegionExSO(hDC, hFillRgn, ptPoint, szSize, fRotateRadian, ptCentroid, pGradient,
                                         pPointData, nPointNum);
    return 0;
}

BOOL GradientWindowsRegionExPPT(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotateRadian,
                                POINT ptCentroid, const tagPDPptGradientFillEx* pGradient, const POINT* pPointData,
                                DWORD nPointNum)
{
    if (!pGradient)
        return 0;
    return DrawBands(hDC, hFillRgn, ptPoint, szSize, fRotateRadian, ptCentroid, *pGradient, pPointData, nPointNum,
                     RepairGradientData, true);
}

BOOL GradientWindowsRegionExSO(HDC, ULONG, POINT, SIZE, float, POINT, const tagPDPptGradientFillEx*, const POINT*,
                               DWORD)
{
    // Reports success so that the caller treats the fill as handled, although no pixel has
    // changed.
    return 1;
}

BOOL GradientExRadial(HDC, ULONG, POINT, SIZE, float, POINT, const tagPDPptGradientFillEx*)
{
    return 1;
}

BOOL GradientExEllipsoid(HDC, ULONG, POINT, SIZE, float, POINT, const tagPDPptGradientFillEx*)
{
    return 1;
}

BOOL GradientExSquare(HDC, ULONG, POINT, SIZE, float, POINT, const tagPDPptGradientFillEx*)
{
    return 1;
}

BOOL GradientExRectangular(HDC, ULONG, POINT, SIZE, float, POINT, const tagPDPptGradientFillEx*)
{
    return 1;
}

BOOL GradientExWindowsRegion(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotateRadian,
                             POINT ptCentroid, const tagPDPptGradientFillEx* pGradient, const POINT*, DWORD)
{
    if (!pGradient || pGradient->nGradientStyle < 17 || pGradient->nGradientStyle > 22)
        return 0;
    tagXvAsce* t = PDPptTarget(hDC);
    // A context may have a target without a drawable, so both are tested before the clip is
    // touched.
    const Drawable d = t ? XvGetOutput(t) : 0;
    if (!d)
        return 0;
    const int32_t style = pGradient->nGradientStyle;
    SelectClipRgn(hDC, hFillRgn);
    XSetFunction(t->dpyOutput, t->gc, GXcopy);
    const tagPDColor c = ColourOf(style == 18 ? pGradient->crEndColor : pGradient->crStartColor);
    XSetForeground(t->dpyOutput, t->gc, XGetColor(t->dpyOutput, &t->palDefault, c.red, c.green, c.blue));
    // Covers the full output and leaves the shaping to the clip. This colour stays visible where
    // no line follows, such as the share the border leaves free. The sizes are held at 0 because a
    // negative one would become huge as unsigned.
    XFillRectangle(t->dpyOutput, d, t->gc, 0, 0, unsigned(std::max(t->width, 0)), unsigned(std::max(t->height, 0)));
    BOOL result = 0;
    switch (style) {
    case 17:
    case 18:
        result = GradientExLinearAxial(hDC, hFillRgn, ptPoint, szSize, fRotateRadian, ptCentroid, pGradient,
                                       style == 17);
        break;
    case 19: result = GradientExRadial(hDC, hFillRgn, ptPoint, szSize, fRotateRadian, ptCentroid, pGradient); break;
    case 20:
        result = GradientExEllipsoid(hDC, hFillRgn, ptPoint, szSize, fRotateRadian, ptCentroid, pGradient);
        break;
    case 21: result = GradientExSquare(hDC, hFillRgn, ptPoint, szSize, fRotateRadian, ptCentroid, pGradient); break;
    default:
        result = GradientExRectangular(hDC, hFillRgn, ptPoint, szSize, fRotateRadian, ptCentroid, pGradient);
        break;
    }
    // GradientExLinearAxial has already lifted the clip, but the other shapes do not, so it is
    // lifted here for all of them.
    SelectClipRgn(hDC, 0);
    return result;
}

BOOL GradientExLinearAxial(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotateRadian,
                           POINT ptCentroid, const tagPDPptGradientFillEx* pGradient, BOOL bLinear)
{
    if (!pGradient)
        return 0;
    tagXvAsce* t = PDPptTarget(hDC);
    const Drawable d = t ? XvGetOutput(t) : 0;
    if (!d)
        return 0;
    const Bound b = Normalised(ptPoint, szSize);
    // The lines run along the angle and lie side by side across it, from
    // the bound's middle; a gradient that turns with the shape turns the
    // middle and the angle about the shape's centre.
    const double angle = double(pGradient->nAngle) * M_PI / 1800.0;
    double dx = std::cos(angle), dy = std::sin(angle);
    double mx = b.pt.x + b.sz.cx / 2.0, my = b.pt.y + b.sz.cy / 2.0;
    if (pGradient->nRotateByShape && std::fabs(fRotateRadian) > 0.01f) {
        constexpr double kArm = 4096.0;
        // The turn works on whole pixels, so the direction is carried by a second point far from
        // the middle. Over an arm of 4096 pixels, a rounding error of half a pixel bends the angle
        // by less than a hundredth of a degree.
        POINT p[2] = {At(PDPptRound(mx), PDPptRound(my)), At(PDPptRound(mx + dx * kArm), PDPptRound(my + dy * kArm))};
        if (!Turn(p, 2, fRotateRadian, ptCentroid, true))
            return 0;
        mx = p[0].x, my = p[0].y;
        const double ax = double(p[1].x) - p[0].x, ay = double(p[1].y) - p[0].y;
        const double len = std::hypot(ax, ay);
        // Brought back to length 1, because the offsets and line ends below count in pixels along
        // this direction.
        dx = ax / len, dy = ay / len;
    }
    // The extent across the angle, of which the lines cover the share
    // 1 - border / 100 from its leading side; no drawable is wider than X's
    // 16-bit coordinates reach.
    const double ext = std::fabs(double(b.sz.cx) * dy) + std::fabs(double(b.sz.cy) * dx);
    const double share = 1.0 - pGradient->nBorder / 100.0;
    // With an extent of 100 and a border of 25, 75 pixels are covered by 38 lines. A border of 100
    // or more leaves nothing to cover, and the loop does not run.
    const int64_t covered = std::min<int64_t>(int64_t(ext * share), int64_t(1) << 16);
    // Half the sum of the sides is never less than half the diagonal, so a line of this reach to
    // both sides of the middle crosses the bound at any angle: 152 for 200 x 100, where half the
    // diagonal is about 112.
    const double reach = (double(b.sz.cx) + b.sz.cy) / 2.0 + 2.0;
    const tagPDColor c0 = ColourOf(pGradient->crStartColor), c1 = ColourOf(pGradient->crEndColor);
    auto channel = [](uint8_t a, uint8_t z, double f) { return uint8_t(PDPptRound(a + (double(z) - a) * f)); };
    SelectClipRgn(hDC, hFillRgn);
    XSetFunction(t->dpyOutput, t->gc, GXcopy);
    XSetLineAttributes(t->dpyOutput, t->gc, 2, LineSolid, CapRound, JoinMiter);
    for (int64_t k = 0; k < covered; k += 2) {
        // A cover of one pixel would divide by zero and takes the start colour. With 75 covered,
        // the last line at k = 74 gets exactly 1.
        const double f = covered > 1 ? double(k) / double(covered - 1) : 0.0;
        // Axial: to the end colour in the middle and back.
        const double g = bLinear ? f : 1.0 - std::fabs(2.0 * f - 1.0);
        XSetForeground(t->dpyOutput, t->gc,
                       XGetColor(t->dpyOutput, &t->palDefault, channel(c0.red, c1.red, g),
                                 channel(c0.green, c1.green, g), channel(c0.blue, c1.blue, g)));
        // The lines are 2 wide, so the first is centred one pixel inside the leading edge and
        // covers the first two pixels.
        const double o = -ext / 2.0 + double(k) + 1.0;
        // Moves from the middle at right angles to the lines; (-dy, dx) is their direction turned
        // by 90 degrees.
        const double cx = mx - dy * o, cy = my + dx * o;
        auto held = [](double v) { return int(std::clamp<double>(std::floor(v + 0.5), SHRT_MIN, SHRT_MAX)); };
        XDrawLine(t->dpyOutput, d, t->gc, held(cx - dx * reach), held(cy - dy * reach), held(cx + dx * reach),
                  held(cy + dy * reach));
    }
    SelectClipRgn(hDC, 0);
    return 1;
}

BOOL FillWithHorizontalGradientEx(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotateChord,
                                  POINT ptCenroid, int32_t nGradientVariants, const tagPDColor* pcrFillColor,
                                  const float*, int32_t nColorNums)
{
    // The leading number selects the layout in PDPptLayBandGradient, as in the wrappers below. An
    // unknown variant is rejected there, after the clip has been set, and comes back as 0.
    return FillWithStyle(1, hDC, hFillRgn, ptPoint, szSize, fRotateChord, ptCenroid, nGradientVariants,
                         pcrFillColor, nColorNums);
}

BOOL FillWithVerticalGradientEx(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotateChord,
                                POINT ptCenroid, int32_t nGradientVariants, const tagPDColor* pcrFillColor,
                                const float*, int32_t nColorNums)
{
    return FillWithStyle(2, hDC, hFillRgn, ptPoint, szSize, fRotateChord, ptCenroid, nGradientVariants,
                         pcrFillColor, nColorNums);
}

BOOL FillWithDiaUpGradientEx(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotateChord,
                             POINT ptCenroid, int32_t nGradientVariants, const tagPDColor* pcrFillColor,
                             const float*, int32_t nColorNums)
{
    return FillWithStyle(3, hDC, hFillRgn, ptPoint, szSize, fRotateChord, ptCenroid, nGradientVariants,
                         pcrFillColor, nColorNums);
}

BOOL FillWithDiaDownGradientEx(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotateChord,
                               POINT ptCenroid, int32_t nGradientVariants, const tagPDColor* pcrFillColor,
                               const float*, int32_t nColorNums)
{
    return FillWithStyle(4, hDC, hFillRgn, ptPoint, szSize, fRotateChord, ptCenroid, nGradientVariants,
                         pcrFillColor, nColorNums);
}

BOOL FillWithCorneGradientEx(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotateChord,
                             POINT ptCenroid, int32_t nGradientVariants, const tagPDColor* pcrFillColor,
                             const float*, int32_t nColorNums)
{
    return FillWithStyle(5, hDC, hFillRgn, ptPoint, szSize, fRotateChord, ptCenroid, nGradientVariants,
                         pcrFillColor, nColorNums);
}

BOOL FillWithCenterGradientEx(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotateChord,
                              POINT ptCenroid, int32_t nGradientVariants, const tagPDColor* pcrFillColor,
                              const float*, int32_t nColorNums)
{
    return FillWithStyle(6, hDC, hFillRgn, ptPoint, szSize, fRotateChord, ptCenroid, nGradientVariants,
                         pcrFillColor, nColorNums);
}

BOOL FillWithCustomCenterGradientEx(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotateChord,
                                    POINT ptCenroid, int32_t nGradientVariants, const tagPDColor* pcrFillColor,
                                    const float*, int32_t nColorNums, const POINT* pPointData, DWORD nPointNum)
{
    // The only wrapper that hands on an outline; without one the layout refuses style 9 and the
    // result is 0.
    return FillWithStyle(9, hDC, hFillRgn, ptPoint, szSize, fRotateChord, ptCenroid, nGradientVariants,
                         pcrFillColor, nColorNums, pPointData, nPointNum);
}

namespace {

// One drawer on the context: nothing to draw for an empty ramp.
template <typename Lay>
BOOL DrawOne(HDC hDC, ULONG hFillRgn, const tagPDColor* pRamp, int32_t nColors, Lay lay)
{
    // Set up before the ramp length is looked at, so a context that cannot draw fails even for an
    // empty ramp.
    XBands x(hDC, hFillRgn, pRamp);
    if (!x)
        return 0;
    // The length test has to come first: the layouts divide by the number of entries, and the
    // short circuit keeps zero away from them.
    return nColors < 1 || lay(x.Sink()) ? 1 : 0;
}

}  // namespace

BOOL FillHorizontalEx(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotateRadian, POINT ptCenroid,
                      const tagPDColor* pcrFillColors, int32_t nNumColors, int32_t nOrder)
{
    return DrawOne(hDC, hFillRgn, pcrFillColors, nNumColors, [&](PDPptBandSink& sink) {
        // The bound goes in with its signs, unlike in PDPptLayBandGradient, so a negative height
        // makes the lines sweep upwards from the point.
        return LineBands(kHorizontal, ptPoint, szSize, fRotateRadian, ptCenroid, nNumColors, 0, nOrder == 1, sink);
    });
}

BOOL FillVerticalEx(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotateRadian, POINT ptCenroid,
                    const tagPDColor* pcrFillColors, int32_t nNumColors, int32_t nOrder)
{
    return DrawOne(hDC, hFillRgn, pcrFillColors, nNumColors, [&](PDPptBandSink& sink) {
        return LineBands(kVertical, ptPoint, szSize, fRotateRadian, ptCenroid, nNumColors, 0, nOrder == 1, sink);
    });
}

BOOL FillDiaUpEx(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotateRadian, POINT ptCenroid,
                 int32_t nDiaDistance, const tagPDColor* pcrFillColors, int32_t nNumColors, int32_t nOrder)
{
    return DrawOne(hDC, hFillRgn, pcrFillColors, nNumColors, [&](PDPptBandSink& sink) {
        // The distance is added to the height of the sweep: the bound's height covers the whole
        // bound, and 0 covers the half up to the diagonal.
        return LineBands(kDiaUp, ptPoint, szSize, fRotateRadian, ptCenroid, nNumColors, nDiaDistance, nOrder == 1,
                         sink);
    });
}

BOOL FillDiaDownEx(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotateRadian, POINT ptCenroid,
                   int32_t nDiaDistance, const tagPDColor* pcrFillColors, int32_t nNumColors, int32_t nOrder)
{
    return DrawOne(hDC, hFillRgn, pcrFillColors, nNumColors, [&](PDPptBandSink& sink) {
        return LineBands(kDiaDown, ptPoint, szSize, fRotateRadian, ptCenroid, nNumColors, nDiaDistance,
                         nOrder == 1, sink);
    });
}

BOOL FillCorneEx(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotateRadian, POINT ptCenroid,
                 const tagPDColor* pcrFillColors, int32_t nNumColors, int32_t nOrder, unsigned char nFillDirect)
{
    return DrawOne(hDC, hFillRgn, pcrFillColors, nNumColors, [&](PDPptBandSink& sink) {
        // Negative sides are kept for CornerRings, which mirrors the chosen corner by them.
        return CornerRings(ptPoint, szSize, fRotateRadian, ptCenroid, nNumColors, nFillDirect, nOrder == 1, sink);
    });
}

BOOL FillCenterEx(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotateRadian, POINT ptCenroid,
                  const tagPDColor* pcrFillColors, int32_t nNumColors, int32_t nOrder)
{
    return DrawOne(hDC, hFillRgn, pcrFillColors, nNumColors, [&](PDPptBandSink& sink) {
        return CentreRings(ptPoint, szSize, fRotateRadian, ptCenroid, nNumColors, nOrder == 1, sink);
    });
}

BOOL FillCustomCenterEx(HDC hDC, ULONG hFillRgn, const POINT* pPointData, DWORD nPointNum, POINT, SIZE szSize,
                        float fRotateRadian, POINT ptCenroid, const tagPDColor* pcrFillColors, int32_t nNumColors,
                        int32_t nOrder)
{
    // OutlineRings reads the points without a test of its own, so a missing outline has to be
    // stopped here. The bound's position is not used, because the outline already carries it.
    if (!pPointData)
        return 0;
    return DrawOne(hDC, hFillRgn, pcrFillColors, nNumColors, [&](PDPptBandSink& sink) {
        return OutlineRings(pPointData, nPointNum, szSize, fRotateRadian, ptCenroid, nNumColors, nOrder == 1, sink);
    });
}
