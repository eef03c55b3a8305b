// Dashed strokes along polylines and Bézier lists, emitted as path actions on
// the GDI emulation's device context.
#include "docshare/gdi/x11/GemDash.h"

#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/gdi/x11/XDraw.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

// Cuts polylines and Bézier chains into dashes and gaps: even style entries draw, odd ones only
// move. The step functions work in logical units and hand each piece to the action functions,
// which map it to device units and draw through a replaceable table of GDI calls. The device
// context's current point is shared state, since lines and curves start from it, so the order of
// moves and draws matters. The user pointer passed along leads to the HDC.
static_assert(sizeof(GemIntPoint) == sizeof(POINT), "geometry points are GDI points");

namespace {

BOOL GdiLPtoDP(HDC hDC, GemIntPoint* pts, int n)
{
    // The cast needs the same field layout in both structs; the assertion above checks only their
    // size.
    return SIGNEDLPtoDP(hDC, reinterpret_cast<POINT*>(pts), n);
}

void GdiSetCurrentPoint(HDC hDC, GemIntPoint pt)
{
    SetCurrentPoint(hDC, POINTL{pt.x, pt.y});
}

void GdiGetCurrentPoint(HDC hDC, GemIntPoint* pt)
{
    POINTL p = {0, 0};
    GetCurrentPoint(hDC, &p);
    *pt = {p.x, p.y};
}

BOOL GdiPolyline(HDC hDC, const GemIntPoint* pts, int n)
{
    return Polyline(hDC, reinterpret_cast<const POINT*>(pts), n);
}

BOOL GdiPolyBezierTo(HDC hDC, const GemIntPoint* pts, int n)
{
    return PolyBezierTo(hDC, reinterpret_cast<const POINT*>(pts), n);
}

// LineToEx and Ellipse take no points, so they fit the table directly; the others need the
// adapters above for the point type.
const GemGdiCalls kGdiCalls = {GdiLPtoDP, GdiSetCurrentPoint, GdiGetCurrentPoint, LineToEx,
                               GdiPolyline, GdiPolyBezierTo, Ellipse};
const GemGdiCalls* g_pGdiCalls = &kGdiCalls;

// The argument is the address of an HDC, not the handle itself; null yields handle 0.
HDC ContextOf(void* user)
{
    return user ? *static_cast<const HDC*>(user) : 0;
}

// Summed in 64 bits because a few large 32-bit entries would wrap. Callers check style for null
// first.
uint64_t PatternSum(const uint32_t* style, int sys)
{
    uint64_t sum = 0;
    for (int i = 0; i < sys; ++i)
        sum += style[i];
    return sum;
}

// Draws the points as they are and leaves the current point at the last one.
void SolidStroke(const GemIntPoint* point, int pts, bool bBezier, void* user)
{
    // The actions convert points to device units in place, so they get a copy; the caller's array
    // stays logical and is read again below.
    std::vector<GemIntPoint> copy(point, point + pts);
    if (bBezier) {
        if (pts > 1)
            PolyBezierToAction(copy.data() + 1, pts - 1, user);
    } else {
        PolylineAction(copy.data(), pts, user);
    }
    // Polyline does not move the GDI current point, so it is set here explicitly.
    MoveToAction(point[pts - 1].x, point[pts - 1].y, user);
}

}  // namespace

// Only the pointer is kept, so the table must outlive its use. Null restores the built-in calls.
void GemSetGdiCalls(const GemGdiCalls* pCalls)
{
    g_pGdiCalls = pCalls ? pCalls : &kGdiCalls;
}

void MoveToAction(int x, int y, void* user)
{
    const HDC hdc = ContextOf(user);
    GemIntPoint p = {x, y};
    g_pGdiCalls->LPtoDP(hdc, &p, 1);
    g_pGdiCalls->SetCurrentPoint(hdc, p);
}

// Only the target is mapped: the current point is already in device units, as MoveToAction stored
// it.
void LineToAction(int x, int y, void* user)
{
    const HDC hdc = ContextOf(user);
    GemIntPoint p = {x, y}, from = {0, 0};
    g_pGdiCalls->LPtoDP(hdc, &p, 1);
    g_pGdiCalls->GetCurrentPoint(hdc, &from);
    g_pGdiCalls->LineToEx(hdc, from.x, from.y, p.x, p.y);
}

// Overwrites the array with device units, so a caller must not use it as logical points
// afterwards.
void PolylineAction(GemIntPoint* point, int pts, void* user)
{
    if (!point || pts < 1)
        return;
    const HDC hdc = ContextOf(user);
    g_pGdiCalls->LPtoDP(hdc, point, pts);
    g_pGdiCalls->Polyline(hdc, point, pts);
}

void PolyBezierToAction(GemIntPoint* point, int pts, void* user)
{
    if (!point || pts < 1)
        return;
    const HDC hdc = ContextOf(user);
    g_pGdiCalls->LPtoDP(hdc, point, pts);
    g_pGdiCalls->PolyBezierTo(hdc, point, pts);
}

void CircleAction(int x, int y, int diameter, void* user)
{
    const HDC hdc = ContextOf(user);
    // Halving drops the odd unit: diameter 5 gives radius 2, and 0 or 1 is raised to radius 1 so
    // that the box is not empty.
    int r = diameter / 2;
    if (r == 0)
        r = 1;
    GemIntPoint lt = {x - r, y - r}, rb = {x + r, y + r};
    g_pGdiCalls->LPtoDP(hdc, &lt, 1);
    g_pGdiCalls->LPtoDP(hdc, &rb, 1);
    g_pGdiCalls->Ellipse(hdc, lt.x, lt.y, rb.x, rb.y);
}

namespace {

// Carries index (the style entry in progress) and used (units of it already spent) from segment to
// segment, so the pattern runs on around corners instead of restarting.
int DashLineSteps(const GemIntPoint* point, int pts, const uint32_t* style, int sys, int round, int closed,
                  void* user)
{
    if (!point || !style || pts < 1 || (closed && pts < 2))
        return 0;
    MoveToAction(point[0].x, point[0].y, user);
    const uint64_t sum = PatternSum(style, sys);
    // A single entry has no gap, and a zero sum would be a divisor below; both are stroked solid.
    if (sys <= 1 || sum == 0) {
        SolidStroke(point, pts, false, user);
        return 1;
    }
    const int dot = int(style[0]);
    std::vector<GemIntPoint> dash;
    dash.reserve(2);
    dash.push_back(point[0]);
    GemIntPoint cur = point[0];
    int index = 0;
    int64_t used = 0;
    if (round)
        CircleAction(point[0].x, point[0].y, dot, user);

    // Ends entry j at a point. A gap's end moves there, ready for the next dash, and in round mode
    // puts the dot there; a plain dash's end draws from the current point.
    auto complete = [&](int j, const GemIntPoint& at) {
        if (j & 1) {
            MoveToAction(at.x, at.y, user);
            if (round)
                CircleAction(at.x, at.y, dot, user);
        } else if (round) {
            MoveToAction(at.x, at.y, user);
        } else {
            LineToAction(at.x, at.y, user);
        }
    };

    for (int i = 0; i + 1 < pts; ++i) {
        const GemIntPoint S = point[i], E = point[i + 1];
        const double dx = double(E.x) - S.x, dy = double(E.y) - S.y;
        const float len = float(std::sqrt(dx * dx + dy * dy));
        const int64_t L = int64_t(len);
        // Offsets are truncated toward S: from (0,0) to (30,40), length 50, p = 20 gives (12,16).
        // A zero length returns S rather than dividing by it.
        auto pointAt = [&](double p) {
            if (len == 0)
                return S;
            return GemIntPoint{int32_t(S.x + std::trunc(dx * p / len)), int32_t(S.y + std::trunc(dy * p / len))};
        };
        double p = 0;
        if (index == 0 && used == 0) {
            cur = S;
        } else {
            const int64_t rem = int64_t(style[index]) - used;
            // The entry outlasts this segment, so E becomes a corner of the running dash. With
            // entry 10, used 4 and L 5, used becomes 9 and nothing is drawn yet.
            if (rem >= L) {
                dash.push_back(E);
                used += L;
                cur = S;
                continue;
            }
            p = double(rem);
            cur = pointAt(p);
            dash.push_back(cur);
            if (index & 1) {
                complete(index, cur);
            } else if (round) {
                MoveToAction(cur.x, cur.y, user);
            } else {
                // Draws the carried dash with its corners. The list then holds device units and is
                // refilled before its next use.
                PolylineAction(dash.data(), int(dash.size()), user);
            }
            index = (index + 1) % sys;
            // Plays out the rest of the pattern so that whole ones can be counted next. For style
            // {10,5} with 7 used and a segment of 20, the dash ends at 3, the gap at 8, and index
            // wraps to 0.
            while (index < sys && double(style[index]) <= std::trunc(len - p)) {
                p += style[index];
                cur = pointAt(p);
                complete(index, cur);
                ++index;
            }
            if (index == sys)
                index = 0;
        }
        const double R = std::hypot(double(E.x) - cur.x, double(E.y) - cur.y);
        // Whole patterns in the rest: 100 units with a sum of 15 give 6 repeats, leaving 10 for
        // the countdown.
        const uint64_t k = uint64_t(R / double(sum));
        for (uint64_t n = 0; n < k; ++n) {
            const GemIntPoint from = pointAt(p);
            MoveToAction(from.x, from.y, user);
            for (int j = 0; j < sys; ++j) {
                p += style[j];
                cur = pointAt(p);
                complete(j, cur);
            }
        }
        if (k > 0)
            index = 0;
        // The units left count down the entries in turn; an entry completes
        // when its countdown reaches exactly 0, so one of length 0 (or one met
        // a second time) holds the rest of the segment. Whole stretches are
        // counted at once.
        std::vector<int64_t> countdown(style, style + sys);
        for (int64_t u = int64_t(L - p); u > 0;) {
            int64_t& c = countdown[size_t(index)];
            if (c <= 0)
                break;
            // A partly spent entry stays current for the next segment. An exact fit completes
            // instead, so the next segment opens with the following entry.
            if (u < c) {
                c -= u;
                break;
            }
            u -= c;
            c = 0;
            p += style[index];
            cur = pointAt(p);
            complete(index, cur);
            index = (index + 1) % sys;
        }
        used = int64_t(std::trunc(len - p));
        // A dash still open at the corner starts where the last entry ended and passes through E.
        dash.assign({cur, E});
    }
    if ((index & 1) == 0 && !round) {
        if (closed) {
            const double dx = double(point[1].x) - point[0].x, dy = double(point[1].y) - point[0].y;
            const float len0 = float(std::sqrt(dx * dx + dy * dy));
            // The closing dash runs over the joint and up to one first entry along the first
            // segment, but no farther than its end: entry 10 on a segment of 6 gives 6.
            const double q = std::fmin(double(style[0]), std::trunc(len0));
            const GemIntPoint Q = len0 == 0 ? point[0]
                                            : GemIntPoint{int32_t(point[0].x + std::trunc(dx * q / len0)),
                                                          int32_t(point[0].y + std::trunc(dy * q / len0))};
            GemIntPoint tail[3] = {cur, point[0], Q};
            PolylineAction(tail, 3, user);
        } else if (dash.size() > 2) {
            // A last dash that turned corners follows them.
            PolylineAction(dash.data(), int(dash.size()), user);
        } else {
            LineToAction(point[pts - 1].x, point[pts - 1].y, user);
        }
    }
    return 1;
}

// The pieces (dashes and gaps) of one dashed curve: a crafted curve far
// longer than its pattern stops there instead of making billions of drawing
// calls. Four for every vertex a list may hold leaves any stroke a page
// draws whole.
constexpr int kGemMaxDashPieces = 4 * kGemMaxVertices;

// The list is a start point followed by groups of three, each segment starting at the previous
// one's end. Seven controls make two segments; with six, the last two are ignored.
int DashBezierSteps(const GemIntPoint* bezier, int controls, const uint32_t* style, int sys, int round, void* user)
{
    if (!bezier || !style || controls < 1)
        return 0;
    MoveToAction(bezier[0].x, bezier[0].y, user);
    if (sys <= 1 || PatternSum(style, sys) == 0) {
        SolidStroke(bezier, controls, true, user);
        return 1;
    }
    // Units left in the current entry, updated by TAtLength. Kept outside the segment loop so that
    // dashes cross segment joints.
    uint32_t remaining = style[0];
    int index = 0;
    int pieces = 0;
    for (int i = 1; i + 2 < controls && pieces < kGemMaxDashPieces; i += 3) {
        GemPoint seg[4];
        for (int k = 0; k < 4; ++k)
            seg[k] = {double(bezier[i - 1 + k].x), double(bezier[i - 1 + k].y)};
        // Entries met in a row without moving along the segment: a whole
        // pattern of them would repeat for ever (a short entry whose snapped
        // length comes to nothing), so the segment ends there.
        int idle = 0;
        while (pieces++ < kGemMaxDashPieces) {
            const double t = TAtLength(seg, &remaining);
            GemPoint piece[4];
            // Later passes cut seg again, so it must hold the rest of the curve after the split.
            // It stays in doubles; only the drawn copy is rounded, so rounding errors do not add
            // up.
            TSplit(seg, piece, t);
            GemIntPoint ip[4];
            for (int k = 0; k < 4; ++k)
                ip[k] = {GemRound(piece[k].x), GemRound(piece[k].y)};
            // Saved before drawing, because PolyBezierToAction turns ip into device units.
            const GemIntPoint end = ip[3];
            if (index & 1) {
                MoveToAction(end.x, end.y, user);
            } else if (round) {
                CircleAction(end.x, end.y, int(style[index]), user);
            } else {
                PolyBezierToAction(ip + 1, 3, user);
                // The dash goes on in the next segment from where this piece ended.
                if (remaining != 0)
                    MoveToAction(end.x, end.y, user);
            }
            // A non-zero rest means the segment ran out first; the same entry continues on the
            // next one.
            if (remaining != 0)
                break;
            idle = t > 0 ? 0 : idle + 1;
            // With two entries, the third piece in a row without progress ends the segment.
            if (idle > sys)
                break;
            index = (index + 1) % sys;
            remaining = style[index];
        }
    }
    return 1;
}

}  // namespace

// The dash lists are the C++ heap's: out of memory the line is not drawn
// further and the call answers 0, no exception leaving the library.
int DashLine(const GemIntPoint* point, int pts, const uint32_t* style, int sys, int round, int closed, void* user)
{
    try {
        return DashLineSteps(point, pts, style, sys, round, closed, user);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

// In the steps themselves only the solid stroke's copy allocates; the dashed path uses fixed
// arrays.
int DashBezier(const GemIntPoint* bezier, int controls, const uint32_t* style, int sys, int round, void* user)
{
    try {
        return DashBezierSteps(bezier, controls, style, sys, round, user);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}
