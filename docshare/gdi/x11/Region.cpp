// Regions, clip selection and polygon scan conversion.
#include "docshare/gdi/x11/Region.h"

#include "docshare/gdi/x11/GraphicContext.h"

#include <X11/Xregion.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Wraps Xlib regions in 32-bit handles for GDI-style callers, applies them as the clip of a
// graphic context, and turns polygons into regions. The handle constructors build an X region and
// pass it to Attach, which gives it to the handle table or destroys it when no handle comes back.
// Queries and combinations look the region up by handle and work on it directly. For polygons,
// PD_PolygonRegion runs CPolygonScanner, Build before Scan: edges are bucketed by top line, merged
// into a list sorted by x, and written out as span ends. UnionRects then joins the spans into one
// region.
ULONG Attach(Region rgn)
{
    if (!rgn)
        return 0;
    const ULONG h = DvAttachRegion(rgn);
    if (!h)
        XDestroyRegion(rgn);
    return h;
}

// A width or height of 0 leaves the region empty, because Xlib's union skips such a rectangle. A
// negative size would wrap (-1 becomes 65535), so the edges have to be in order before the call.
Region RectRegion(int x, int y, int w, int h)
{
    Region rgn = XCreateRegion();
    if (!rgn)
        return nullptr;
    XRectangle rc;
    rc.x = short(x);
    rc.y = short(y);
    rc.width = static_cast<unsigned short>(w);
    rc.height = static_cast<unsigned short>(h);
    XUnionRectWithRegion(&rc, rgn, rgn);
    return rgn;
}

// Non-positive sizes are dropped here because the cast to unsigned short would turn a negative one
// into a very large rectangle.
void AddRow(Region rgn, int x, int y, int w, int h)
{
    if (w <= 0 || h <= 0)
        return;
    XRectangle rc;
    rc.x = short(x);
    rc.y = short(y);
    rc.width = static_cast<unsigned short>(w);
    rc.height = static_cast<unsigned short>(h);
    XUnionRectWithRegion(&rc, rgn, rgn);
}

// Polygon scan conversion: one edge per polygon side, a Bresenham stepper
// for its x, the active edges sorted by x on every scan line.
struct BresInfo {
    int minor_axis;
    // Decision value: its sign picks between moving x by m1 and adding incr1, or moving x by m and
    // adding incr2.
    int d;
    int m;
    int m1;
    int incr1;
    int incr2;
};

// One non-horizontal polygon side. Its next link serves twice, first in the bucket of its top line
// and later in the active list, so a Scan uses up what Build has linked.
struct EdgeTableEntry {
    // Last scan line the edge covers, one above its bottom point.
    int ymax;
    BresInfo bres;
    EdgeTableEntry* next;
    EdgeTableEntry* back;
    EdgeTableEntry* nextWETE;
    // 1 when the side runs downwards in point order, 0 when it runs upwards; the winding count
    // goes up or down by it.
    int ClockWise;
};

// Bucket of the edges whose top lies on one scan line. Buckets are linked by rising scanline, the
// edges inside by rising x.
struct ScanLineList {
    int scanline;
    EdgeTableEntry* edgelist;
    ScanLineList* next;
};

struct EdgeTable {
    int ymax;
    int ymin;
    ScanLineList scanlines;
};

// Both limits lie outside the 16-bit range of XPoint, so the first real point replaces them and
// the list head sorts left of every edge.
constexpr int kLargeCoordinate = 1000000;
constexpr int kSmallCoordinate = -kLargeCoordinate;
constexpr size_t kScanLineBlock = 25;

// Needs dy > 0. The stepped x is the exact crossing rounded up, for both slopes: from x 0 with dy
// 2, dx 5 gives m 2, m1 3, d 2 and the positions 0, 3, 5; dx -5 gives m -2, m1 -3, d -2 and the
// positions 0, -2, -5. Polygons that share a side thus neither overlap nor leave a gap there.
void BresInitPolygon(int dy, int x1, int x2, BresInfo& b)
{
    const int dx = x2 - x1;
    b.minor_axis = x1;
    b.m = dx / dy;
    if (dx < 0) {
        b.m1 = b.m - 1;
        b.incr1 = -2 * dx + 2 * dy * b.m1;
        b.incr2 = -2 * dx + 2 * dy * b.m;
        b.d = 2 * b.m * dy - 2 * dx - 2 * dy;
    } else {
        b.m1 = b.m + 1;
        b.incr1 = 2 * dx - 2 * dy * b.m1;
        b.incr2 = 2 * dx - 2 * dy * b.m;
        b.d = -2 * b.m * dy + 2 * dx;
    }
}

void BresStep(BresInfo& b)
{
    // m1 is at least 1 for dx >= 0 and at most -1 otherwise, so its sign tells the slope. The tie
    // at d == 0 is settled in opposite ways, which keeps the rounding upwards on both.
    const bool step = b.m1 > 0 ? b.d > 0 : b.d >= 0;
    if (step) {
        b.minor_axis += b.m1;
        b.d += b.incr1;
    } else {
        b.minor_axis += b.m;
        b.d += b.incr2;
    }
}

class CPolygonScanner {
public:
    ~CPolygonScanner()
    {
        for (ScanLineList* p : m_blocks)
            delete[] p;
    }

    bool Build(const XPoint* pts, const int* count, int nbpolygons)
    {
        size_t total = 0;
        for (int i = 0; i < nbpolygons; ++i)
            total += size_t(std::max(count[i], 0));
        // Sized once for the largest case, one edge per point: the buckets hold raw pointers into
        // the vector, so it must not grow afterwards.
        m_edges.assign(total, EdgeTableEntry());
        m_et.ymax = kSmallCoordinate;
        m_et.ymin = kLargeCoordinate;
        m_et.scanlines.next = nullptr;
        m_aet = EdgeTableEntry();
        // The head doubles as a sentinel: InsertionSort walks back while x is greater than its own
        // and stops here at the latest.
        m_aet.bres.minor_axis = kSmallCoordinate;
        size_t e = 0;
        const XPoint* poly = pts;
        for (int k = 0; k < nbpolygons; ++k) {
            const int n = count[k];
            if (n <= 0)
                continue;
            // Starting from the last point makes the closing side the first edge, so the caller
            // need not repeat the first point.
            const XPoint* prev = &poly[n - 1];
            for (int i = 0; i < n; ++i) {
                const XPoint* curr = &poly[i];
                EdgeTableEntry& ete = m_edges[e];
                const XPoint *top, *bottom;
                if (prev->y > curr->y) {
                    bottom = prev;
                    top = curr;
                    ete.ClockWise = 0;
                } else {
                    bottom = curr;
                    top = prev;
                    ete.ClockWise = 1;
                }
                // Horizontal sides add no edge; e stays, and the next side reuses the slot.
                if (bottom->y != top->y) {
                    ete.ymax = bottom->y - 1;
                    BresInitPolygon(bottom->y - top->y, top->x, bottom->x, ete.bres);
                    if (!Insert(&ete, top->y))
                        return false;
                    // Looking at prev alone is enough, since a closed polygon leaves its highest
                    // and its lowest line by a sloping side that starts there.
                    m_et.ymax = std::max<int>(m_et.ymax, prev->y);
                    m_et.ymin = std::min<int>(m_et.ymin, prev->y);
                    ++e;
                }
                prev = curr;
            }
            poly += n;
        }
        return true;
    }

    // Appends the ends of the interior spans, left then right, line by line. A closed outline
    // crosses a scan line an even number of times, so the caller can pair the points without line
    // marks. With no sloping side at all, ymin stays above ymax and nothing is written.
    void Scan(int rule, std::vector<XPoint>& out)
    {
        ScanLineList* pSLL = m_et.scanlines.next;
        if (rule == 0) {
            for (int y = m_et.ymin; y < m_et.ymax; ++y) {
                if (pSLL && y == pSLL->scanline) {
                    LoadAET(pSLL->edgelist);
                    pSLL = pSLL->next;
                }
                EdgeTableEntry* pPrev = &m_aet;
                EdgeTableEntry* p = m_aet.next;
                while (p) {
                    out.push_back({short(p->bres.minor_axis), short(y)});
                    Advance(p, pPrev, y, nullptr);
                }
                // Edges may have crossed while stepping; a pair in the wrong order would give the
                // caller a negative width.
                InsertionSort();
            }
            return;
        }
        bool fixWAET = false;
        for (int y = m_et.ymin; y < m_et.ymax; ++y) {
            if (pSLL && y == pSLL->scanline) {
                LoadAET(pSLL->edgelist);
                ComputeWAET();
                pSLL = pSLL->next;
            }
            EdgeTableEntry* pPrev = &m_aet;
            EdgeTableEntry* p = m_aet.next;
            // The first active edge also heads the winding list, as the count leaves 0 there.
            EdgeTableEntry* pWETE = p;
            while (p) {
                if (pWETE == p) {
                    out.push_back({short(p->bres.minor_axis), short(y)});
                    pWETE = pWETE->nextWETE;
                }
                Advance(p, pPrev, y, &fixWAET);
            }
            // InsertionSort stands first so that the short circuit cannot skip it. A dropped or
            // moved edge makes the winding links stale, hence the rebuild.
            if (InsertionSort() || fixWAET) {
                ComputeWAET();
                fixWAET = false;
            }
        }
    }

private:
    // Files the edge under its top line and makes the bucket when there is none yet. Keeping the
    // bucket sorted by x lets LoadAET merge it in one forward pass.
    bool Insert(EdgeTableEntry* ete, int scanline)
    {
        ScanLineList* pPrevSLL = &m_et.scanlines;
        ScanLineList* pSLL = pPrevSLL->next;
        while (pSLL && pSLL->scanline < scanline) {
            pPrevSLL = pSLL;
            pSLL = pSLL->next;
        }
        if (!pSLL || pSLL->scanline > scanline) {
            if (m_nextFree == kScanLineBlock || m_blocks.empty()) {
                // The slot first: a block is never held by nothing.
                m_blocks.push_back(nullptr);
                ScanLineList* block = new (std::nothrow) ScanLineList[kScanLineBlock];
                if (!block) {
                    m_blocks.pop_back();
                    return false;
                }
                m_blocks.back() = block;
                m_nextFree = 0;
            }
            ScanLineList* tmp = &m_blocks.back()[m_nextFree++];
            tmp->next = pSLL;
            tmp->edgelist = nullptr;
            tmp->scanline = scanline;
            pPrevSLL->next = tmp;
            pSLL = tmp;
        }
        EdgeTableEntry* prev = nullptr;
        EdgeTableEntry* start = pSLL->edgelist;
        while (start && start->bres.minor_axis < ete->bres.minor_axis) {
            prev = start;
            start = start->next;
        }
        ete->next = start;
        if (prev)
            prev->next = ete;
        else
            pSLL->edgelist = ete;
        return true;
    }

    void LoadAET(EdgeTableEntry* ETEs)
    {
        EdgeTableEntry* pPrevAET = &m_aet;
        EdgeTableEntry* AET = m_aet.next;
        while (ETEs) {
            while (AET && AET->bres.minor_axis < ETEs->bres.minor_axis) {
                pPrevAET = AET;
                AET = AET->next;
            }
            // Saved first, because next is about to be relinked into the active list.
            EdgeTableEntry* tmp = ETEs->next;
            ETEs->next = AET;
            if (AET)
                AET->back = ETEs;
            ETEs->back = pPrevAET;
            pPrevAET->next = ETEs;
            pPrevAET = ETEs;
            ETEs = tmp;
        }
    }

    // Links the edges where the winding count leaves 0 or returns to it. Two nested outlines in
    // the same direction count 1, 2, 1, 0 and only the outer pair is linked; in opposite
    // directions they count 1, 0, 1, 0 and all four are, which leaves a hole.
    void ComputeWAET()
    {
        EdgeTableEntry* pWETE = &m_aet;
        EdgeTableEntry* AET = m_aet.next;
        // True while the walk is outside the shape and waits for a non-zero count.
        bool inside = true;
        int isInside = 0;
        m_aet.nextWETE = nullptr;
        while (AET) {
            isInside += AET->ClockWise ? 1 : -1;
            if ((!inside && !isInside) || (inside && isInside)) {
                pWETE->nextWETE = AET;
                pWETE = AET;
                inside = !inside;
            }
            AET = AET->next;
        }
        pWETE->nextWETE = nullptr;
    }

    // Drops an edge that ends on this scan line, else steps it.
    static void Advance(EdgeTableEntry*& p, EdgeTableEntry*& pPrev, int y, bool* pFix)
    {
        // On a drop pPrev stays where it is and p becomes the successor, so the caller's loop
        // skips nothing. The successor's back link is mended because InsertionSort follows it.
        if (p->ymax == y) {
            pPrev->next = p->next;
            p = pPrev->next;
            if (pFix)
                *pFix = true;
            if (p)
                p->back = pPrev;
        } else {
            BresStep(p->bres);
            pPrev = p;
            p = p->next;
        }
    }

    bool InsertionSort()
    {
        bool changed = false;
        EdgeTableEntry* AET = m_aet.next;
        while (AET) {
            EdgeTableEntry* pInsert = AET;
            EdgeTableEntry* pChase = AET;
            // Equal x ends the walk, so ties keep their order and do not count as a change.
            while (pChase->back->bres.minor_axis > AET->bres.minor_axis)
                pChase = pChase->back;
            AET = AET->next;
            if (pChase != pInsert) {
                EdgeTableEntry* pChaseBack = pChase->back;
                pInsert->back->next = AET;
                if (AET)
                    AET->back = pInsert->back;
                pInsert->next = pChase;
                pChase->back->next = pInsert;
                pChase->back = pInsert;
                pInsert->back = pChaseBack;
                changed = true;
            }
        }
        return changed;
    }

    std::vector<EdgeTableEntry> m_edges;
    std::vector<ScanLineList*> m_blocks;
    size_t m_nextFree = 0;
    EdgeTable m_et;
    EdgeTableEntry m_aet;
};

// Union of span rectangles, halves first, so that large polygons do not
// grow one region a row at a time.
Region UnionRects(const std::vector<XRectangle>& rects, size_t begin, size_t end)
{
    // Short runs are added one by one. 20 spans split into 10 and 10, then into four runs of 5
    // joined by three unions.
    if (end - begin <= 8) {
        Region rgn = XCreateRegion();
        if (!rgn)
            return nullptr;
        for (size_t i = begin; i < end; ++i) {
            XRectangle rc = rects[i];
            XUnionRectWithRegion(&rc, rgn, rgn);
        }
        return rgn;
    }
    const size_t mid = begin + (end - begin) / 2;
    Region a = UnionRects(rects, begin, mid);
    Region b = a ? UnionRects(rects, mid, end) : nullptr;
    if (!b) {
        if (a)
            XDestroyRegion(a);
        return nullptr;
    }
    // Xlib allows the destination to be one of the sources, so a takes the union and only b has to
    // be freed.
    XUnionRegion(a, b, a);
    XDestroyRegion(b);
    return a;
}

// A fifth point is accepted when it repeats the first. Whichever side comes first, points 0 and 2
// are opposite corners, which PD_PolygonRegion relies on.
bool IsAxisBox(const XPoint* p, int n)
{
    if (!(n == 4 || (n == 5 && p[4].x == p[0].x && p[4].y == p[0].y)))
        return false;
    return (p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x) ||
           (p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y);
}

}  // namespace

ULONG CreateRectRgn(int left, int top, int right, int bottom)
{
    return Attach(RectRegion(left, top, right - left, bottom - top));
}

ULONG CreateRectRgnIndirect(const RECT* rc)
{
    if (!rc)
        return 0;
    return Attach(RectRegion(rc->left, rc->top, std::abs(rc->right - rc->left), std::abs(rc->bottom - rc->top)));
}

// Corner sizes lose their sign and are cut to the box. A box from 0, 0 to 4, 4 with a 4 x 4
// ellipse gives the rows [1, 3), [0, 4), [0, 4), [1, 3).
ULONG CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipse_width, int ellipse_height)
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    const int ew = std::min(right - left, std::abs(ellipse_width));
    const int eh = std::min(bottom - top, std::abs(ellipse_height));
    // Below 2 there is no curve to walk: the squared half axis, 1 * 1 / 4, would already be 0.
    if (ew < 2 || eh < 2)
        return CreateRectRgn(left, top, right, bottom);
    Region rgn = XCreateRegion();
    if (!rgn)
        return 0;
    // Midpoint ellipse walk: each step adds the current row at the top and
    // at the bottom and widens it by the ellipse's outline.
    const long asq = long(ew) * ew / 4;
    const long bsq = long(eh) * eh / 4;
    long yd = asq * eh;
    long xd = 0;
    long d = bsq + asq / 4 - yd / 2;
    int rx = left + ew / 2;
    int rw = right - left - ew;
    // Flat part of the arc: x moves on each step, and a row is written only when y is about to
    // move on, at the full width reached by then.
    while (yd > xd) {
        if (d > 0) {
            AddRow(rgn, rx, top, rw, 1);
            ++top;
            --bottom;
            AddRow(rgn, rx, bottom, rw, 1);
            yd -= 2 * asq;
            d -= yd;
        }
        --rx;
        rw += 2;
        xd += 2 * bsq;
        d += bsq + xd;
    }
    // Carries the decision value over to the steep part, where y moves on each step and x only
    // when d is negative.
    d += (3 * (asq - bsq) / 2 - (xd + yd)) / 2;
    while (yd >= 0) {
        AddRow(rgn, rx, top, rw, 1);
        ++top;
        --bottom;
        AddRow(rgn, rx, bottom, rw, 1);
        if (d < 0) {
            --rx;
            rw += 2;
            xd += 2 * bsq;
            d += xd;
        }
        yd -= 2 * asq;
        d += asq - yd;
    }
    // Fills the straight sides between the arcs; AddRow drops the call when no line is left.
    if (top <= bottom)
        AddRow(rgn, rx, top, rw, bottom - top);
    return Attach(rgn);
}

// An ellipse is the round rectangle whose corners take up the whole box. A reversed RECT works
// too, as CreateRoundRectRgn puts order and signs right.
ULONG CreateEllipticRgnIndirect(const RECT* rc)
{
    if (!rc)
        return 0;
    return CreateRoundRectRgn(rc->left, rc->top, rc->right, rc->bottom, rc->right - rc->left, rc->bottom - rc->top);
}

// Without points the result is the handle of an empty region, not 0.
ULONG CreatePolygonRgn(const POINT* pts, int n, int)
{
    if (!pts || n <= 0)
        return Attach(XCreateRegion());
    std::vector<XPoint> xp(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        xp[size_t(i)] = {short(pts[i].x), short(pts[i].y)};
    return Attach(XPolygonRegion(xp.data(), n, EvenOddRule));
}

Region XvCreateRegion(tagXvAsce*, short n, const tagTSRect16* rects)
{
    int flag = 0;
    Region rgn = AS_MakeRgnData(n, rects, &flag);
    return flag == -1 ? XCreateRegion() : rgn;
}

// The destination has to be an existing region and may also be one of the sources. The result is 1
// in each case, so it tells nothing about the outcome.
int CombineRgn(ULONG dest, ULONG src1, ULONG src2, int mode)
{
    Region d = DvGetRegion(dest), a = DvGetRegion(src1), b = DvGetRegion(src2);
    if (!d || !a || !b)
        return 1;
    switch (mode) {
    case 1:
        XIntersectRegion(a, b, d);
        break;
    case 2:
        XUnionRegion(a, b, d);
        break;
    case 3:
        XXorRegion(a, b, d);
        break;
    case 4:
        XSubtractRegion(a, b, d);
        break;
    default:
        break;
    }
    return 1;
}

int GetRgnBox(ULONG rgn, RECT* rc)
{
    Region r = DvGetRegion(rgn);
    if (!r || !rc)
        return 0;
    XRectangle box;
    XClipBox(r, &box);
    *rc = {box.x, box.y, box.x + box.width, box.y + box.height};
    return rc->bottom;
}

// Call it with null data first to learn the size: 3 rectangles need 32 + 8 * 3 = 56 bytes.
DWORD GetRegionData(ULONG rgn, DWORD count, RGNDATA* data)
{
    Region r = DvGetRegion(rgn);
    if (!r)
        return 0;
    const DWORD nRects = DWORD(r->numRects);
    const DWORD size = 32 + 8 * nRects;
    if (!data)
        return size;
    if (count < size)
        return 0;
    data->rdh.dwSize = 32;
    data->rdh.iType = 1;
    data->rdh.nCount = nRects;
    data->rdh.nRgnSize = 8 * nRects;
    data->rdh.rcBound = {r->extents.x1, r->extents.y1, r->extents.x2, r->extents.y2};
    for (DWORD i = 0; i < nRects; ++i) {
        // Xlib's box keeps its members as x1, x2, y1, y2, so the corners are put in left, top,
        // right, bottom order by hand instead of being copied whole.
        const int16_t v[4] = {r->rects[i].x1, r->rects[i].y1, r->rects[i].x2, r->rects[i].y2};
        std::memcpy(data->Buffer + 8 * i, v, sizeof(v));
    }
    return size;
}

// The context owns rgnClip, and null there means unclipped; rgn is only read.
int DvExtSelectClipRegion(CGraphicContext* pGC, Region rgn, int mode)
{
    if (!pGC || !pGC->m_struXvAsce.gc)
        return 0;
    tagXvAsce& t = pGC->m_struXvAsce;
    if (!rgn) {
        if (mode != 0)
            return 0;
        if (t.rgnClip)
            XDestroyRegion(t.rgnClip);
        t.rgnClip = nullptr;
        XGCValues values;
        values.clip_mask = None;
        XChangeGC(t.dpyOutput, t.gc, GCClipMask, &values);
        return 2;
    }
    if (mode == 0 && t.rgnClip) {
        XDestroyRegion(t.rgnClip);
        t.rgnClip = nullptr;
    }
    if (!t.rgnClip) {
        // An unclipped context counts as its full area. Subtracting from no clip thus leaves the
        // area minus rgn, and replacing becomes an intersection with that area.
        t.rgnClip = RectRegion(0, 0, t.width, t.height);
        if (!t.rgnClip)
            return 0;
    }
    switch (mode) {
    case 0:
    case 3:
        XIntersectRegion(t.rgnClip, rgn, t.rgnClip);
        break;
    case 1:
        XSubtractRegion(t.rgnClip, rgn, t.rgnClip);
        break;
    case 2:
        XUnionRegion(t.rgnClip, rgn, t.rgnClip);
        break;
    case 4:
        XXorRegion(t.rgnClip, rgn, t.rgnClip);
        break;
    default:
        break;
    }
    // XSetRegion copies the rectangles into the GC, so rgnClip stays ours for later combinations.
    XSetRegion(t.dpyOutput, t.gc, t.rgnClip);
    return 3;
}

int ExtSelectClipRgn(HDC hDC, ULONG rgn, int mode)
{
    Region r = DvGetRegion(rgn);
    // Handle 0 means "remove the clip", so a non-zero handle that finds no region must stop here,
    // or it would remove the clip in mode 0.
    if (rgn && !r)
        return 0;
    return DvExtSelectClipRegion(DvGetGraphicContext(hDC), r, mode);
}

int SelectClipRgn(HDC hDC, ULONG rgn)
{
    return ExtSelectClipRgn(hDC, rgn, 0);
}

// Null, its memory released, when the edge table, the end points or the
// spans cannot be allocated.
Region PD_PolygonRegion(const XPoint* pts, const int* count, int nbpolygons, int rule)
try {
    if (!pts || !count || nbpolygons <= 0)
        return XCreateRegion();
    // A plain box needs no scan; it covers the same [x1, x2) by [y1, y2) area, and AddRow leaves
    // the region empty when a side is 0.
    if (nbpolygons == 1 && IsAxisBox(pts, count[0])) {
        const int x1 = std::min(pts[0].x, pts[2].x), x2 = std::max(pts[0].x, pts[2].x);
        const int y1 = std::min(pts[0].y, pts[2].y), y2 = std::max(pts[0].y, pts[2].y);
        Region rgn = XCreateRegion();
        if (rgn)
            AddRow(rgn, x1, y1, x2 - x1, y2 - y1);
        return rgn;
    }
    CPolygonScanner scanner;
    if (!scanner.Build(pts, count, nbpolygons))
        return nullptr;
    std::vector<XPoint> ends;
    scanner.Scan(rule, ends);
    // Each pair of end points is one span [x1, x2) of its scan line.
    std::vector<XRectangle> spans;
    spans.reserve(ends.size() / 2);
    for (size_t i = 0; i + 1 < ends.size(); i += 2) {
        if (ends[i].x == ends[i + 1].x)
            continue;
        XRectangle rc;
        rc.x = ends[i].x;
        rc.y = ends[i].y;
        rc.width = static_cast<unsigned short>(ends[i + 1].x - ends[i].x);
        rc.height = 1;
        if (!spans.empty()) {
            // Identical spans on consecutive scan lines become one rectangle.
            XRectangle& last = spans.back();
            // Only the last span is compared, so this joins lines with a single span, such as
            // those of an upright side pair; lines with several spans are left to the unions.
            if (last.x == rc.x && last.width == rc.width && last.y + last.height == rc.y) {
                ++last.height;
                continue;
            }
        }
        spans.push_back(rc);
    }
    if (spans.empty())
        return XCreateRegion();
    return UnionRects(spans, 0, spans.size());
} catch (const std::bad_alloc&) {
    // The scanner and the vectors are already destroyed when the handler runs, so nothing is left
    // to free here.
    return nullptr;
}
