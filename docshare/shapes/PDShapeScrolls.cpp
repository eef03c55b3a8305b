// The vertical scroll (101) and the horizontal scroll (102): a sheet with
// a roll at each end, made of three arcs near the top-left corner and
// their reflections through two centres, drawn as five faces.
#include "docshare/shapes/PDShapeScrolls.h"

#include "docshare/shapes/PDShapeFrame.h"
#include "docshare/shapes/PDShapeOutline.h"

#include "docshare/render/PDPptFill.h"
#include "docshare/render/PDPptShade.h"
#include "docshare/render/PDPptShadow.h"
#include "docshare/render/PDPptStroke.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// Builds a scroll's outlines as lists of points and paints them in a fixed order. PDScrollFaces
// sizes the roll, samples its arcs through Arc and maps the points into a silhouette and five
// closed faces, without drawing anything. PlayScroll mirrors those outlines for the flips, casts
// the shadow from the silhouette, then fills and strokes the faces; the two public painters differ
// only in the type they pass. Coordinates are worked out in 64 bits and pass through Sat, which
// clamps them to the 32-bit limits, so an extreme position or size stops at the limit instead of
// wrapping.
int32_t Sat(int64_t v)
{
    return int32_t(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, v)));
}

// Appends the arc's points to out without clearing it first. An arc that yields no points counts
// as a failure, because the face code indexes the first and last point of each arc unchecked.
bool Arc(const tagPDRect& box, double from, double to, bool bFine, std::vector<POINT>& out)
{
    const GemArc arc = {box.left, box.top, box.right, box.bottom, from, to, 1};
    int n = 0;
    const PDShapeHeldPoints p(ArcToPolyline2(&arc, &n, bFine ? double(0.06f) : 0));
    if (!p || n <= 0)
        return false;
    for (int i = 0; i < n; ++i)
        out.push_back({p.get()[i].x, p.get()[i].y});
    return true;
}

}  // namespace

// On false, f may already hold new roll sizes and boxes, but its silhouette and faces are
// untouched, so they must not be drawn.
bool PDScrollFaces(int nType, POINT pos, SIZE sz, const float* pAdj, const SIZE* pOrgnl, bool bFine,
                   tagPDScrollFaces* f)
{
    if (!pAdj || (nType != 101 && nType != 102))
        return false;
    const bool bVert = nType == 101;
    const int64_t L = pos.x, T = pos.y, W = sz.cx, H = sz.cy;
    const double a0 = pAdj[0];
    if (pOrgnl) {
        // A side of 0 counts as 1; any other side, negative too, scales.
        const double ocx = pOrgnl->cx == 0 ? 1 : pOrgnl->cx, ocy = pOrgnl->cy == 0 ? 1 : pOrgnl->cy;
        // The roll is rounded once in original units and then scaled separately for each axis.
        // With a0 = 0.125, an original of 400 x 200 gives 25; drawn at 800 x 200 that makes DA 50
        // and DB 25, so the roll stretches with the shape. Without an original size both would be
        // 25.
        const double factor = PDShapeRound(std::min(ocx, ocy) * a0);
        f->DA = PDShapeRound(double(W) / ocx * factor);
        f->DB = PDShapeRound(double(H) / ocy * factor);
    } else {
        f->DA = f->DB = PDShapeRound(double(std::min(W, H)) * a0);
    }
    const int64_t DA = f->DA, DB = f->DB, rA = DA >> 1, rB = DB >> 1;
    auto Box = [](int64_t l, int64_t t, int64_t r, int64_t b) { return tagPDRect{Sat(l), Sat(t), Sat(r), Sat(b)}; };
    if (bVert) {
        f->roll = Box(L + DA, T, L + 2 * DA, T + DB);
        // The curl is half the roll's size and centred across it. With L = T = 0 and DA = DB = 40
        // the roll spans x 40 to 80 and y 0 to 40, the curl x 50 to 70 and y 20 to 40.
        f->curl = Box(L + DA + rA - (DA >> 2), T + rB, L + DA + 2 * rA - (DA >> 2), T + 2 * rB);
        f->X2 = 2 * (L + DA), f->Y2 = 2 * T + H, f->G = W - 2 * DA;
    } else {
        f->roll = Box(L, T + DB, L + DA, T + 2 * DB);
        f->curl = Box(L + rA, T + DB + rB - (DB >> 2), L + 2 * rA, T + DB + 2 * rB - (DB >> 2));
        f->X2 = 2 * L + W, f->Y2 = 2 * (T + DB), f->G = H - 2 * DB;
    }
    std::vector<POINT> a, b, c;
    const bool ok = bVert ? Arc(f->curl, -90, -270, bFine, a) && Arc(f->roll, -270, -90, bFine, b) &&
                                Arc(f->roll, -180, -270, bFine, c)
                          : Arc(f->curl, -180, -360, bFine, a) && Arc(f->roll, 0, -180, bFine, b) &&
                                Arc(f->roll, -180, -270, bFine, c);
    if (!ok)
        return false;
    const int N0 = int(a.size()), N1 = int(b.size()), N2 = int(c.size()), hb = N1 >> 1;
    f->N0 = N0, f->N1 = N1, f->N2 = N2;
    const int64_t X2 = f->X2, Y2 = f->Y2, G = f->G, CX2 = 2 * L + W, CY2 = 2 * T + H;
    auto Pt = [](int64_t x, int64_t y) { return POINT{Sat(x), Sat(y)}; };
    // P reflects a point through (X2 / 2, Y2 / 2), C through the centre of the box, and S slides
    // it by G along the sheet. For the vertical scroll P takes the top roll to the bottom left
    // corner, and S moves it until its right side meets the box's right edge.
    auto P = [&](POINT q) { return Pt(X2 - q.x, Y2 - q.y); };
    auto C = [&](POINT q) { return Pt(CX2 - q.x, CY2 - q.y); };
    auto S = [&](POINT q) { return bVert ? Pt(int64_t(q.x) + G, q.y) : Pt(q.x, int64_t(q.y) + G); };
    auto Add = [&](POINT q, int64_t dx, int64_t dy) { return Pt(int64_t(q.x) + dx, int64_t(q.y) + dy); };
    // Runs of an arc: forwards from i to j inclusive, or backwards.
    auto Run = [](std::vector<POINT>& out, const std::vector<POINT>& src, int i, int j, auto map) {
        // The direction comes from comparing i and j, so an empty range cannot be expressed: 0 to
        // -1 would run backwards and read index -1. Calls whose range can shrink to nothing need a
        // guard on the count.
        if (i <= j) {
            for (int k = i; k <= j; ++k)
                out.push_back(map(src[size_t(k)]));
        } else {
            for (int k = i; k >= j; --k)
                out.push_back(map(src[size_t(k)]));
        }
    };
    auto Id = [](POINT q) { return q; };
    std::vector<POINT>& s = f->silhouette;
    std::vector<POINT>* F = f->face;
    // The outlines are cleared because Run only appends; a reused f would otherwise keep its old
    // points.
    s.clear();
    for (int i = 0; i < 5; ++i)
        F[i].clear();
    if (bVert) {
        Run(s, b, 0, N1 - 1, P);
        s.push_back(Add(P(b[size_t(N1 - 1)]), rA, 0));
        Run(s, c, 0, N2 - 1, Id);
        Run(s, b, 0, N1 - 1, S);
        s.push_back(Pt(C(c[0]).x, S(b[size_t(N1 - 1)]).y));
        if (N2 >= 2)
            Run(s, c, 0, N2 - 2, C);
        // Each outline ends on its own first point, since the stroke is drawn as an open polyline
        // and would leave a gap without it.
        s.push_back(P(b[0]));

        Run(F[0], a, 0, N0 - 1, P);
        F[0].insert(F[0].end(), {Add(P(a[size_t(N0 - 1)]), DA, 0), Add(P(a[0]), DA, 0), P(a[0])});

        Run(F[1], a, 0, N0 - 1, P);
        F[1].push_back(Add(P(a[size_t(N0 - 1)]), rA, 0));
        Run(F[1], c, 0, N2 - 1, P);
        Run(F[1], b, 0, N1 - 1, P);
        F[1].push_back(P(a[0]));

        Run(F[2], c, N2 - 1, 0, Id);
        Run(F[2], c, 0, N2 - 1, P);
        Run(F[2], c, N2 - 1, 0, C);
        if (N2 >= 2)
            Run(F[2], c, 0, N2 - 2, S);
        F[2].push_back(c[size_t(N2 - 1)]);
    } else {
        Run(s, c, 0, N2 - 1, Id);
        s.push_back(Add(P(b[0]), 0, rB));
        Run(s, b, 0, N1 - 1, P);
        Run(s, c, 0, N2 - 1, C);
        s.push_back(Pt(b[0].x, C(c[size_t(N2 - 1)]).y));
        if (N1 >= 2)
            Run(s, b, 0, N1 - 2, S);
        s.push_back(c[0]);

        Run(F[0], a, 0, N0 - 1, P);
        F[0].insert(F[0].end(), {Pt(P(a[size_t(N0 - 1)]).x, c[size_t(N2 - 1)].y),
                                 Pt(P(a[0]).x, c[size_t(N2 - 1)].y), P(a[0])});

        Run(F[1], a, 0, N0 - 1, P);
        Run(F[1], b, 0, N1 - 1, P);
        Run(F[1], c, 0, N2 - 1, P);
        F[1].insert(F[1].end(), {Add(P(a[0]), 0, rB), P(a[0])});

        Run(F[2], c, 0, N2 - 1, Id);
        Run(F[2], c, N2 - 1, 0, P);
        Run(F[2], c, 0, N2 - 1, C);
        F[2].push_back(Pt(b[0].x, C(c[size_t(N2 - 1)]).y));
        Run(F[2], b, 0, N1 - 1, Id);
        F[2].push_back(c[0]);
    }
    Run(F[3], b, 0, N1 - 1, Id);
    // With a single point the range N1 - 1 to 1 would be 0 to 1, a forward run past the end of b.
    if (N1 >= 2)
        Run(F[3], b, N1 - 1, 1, S);
    F[3].push_back(b[0]);

    Run(F[4], a, 0, N0 - 1, Id);
    // The last face joins the curl to one half of the roll's arc. With N1 = 9, hb is 4: the
    // vertical scroll takes points 4 to 7 and the horizontal one 0 to 3. An odd count leaves the
    // final point out of the vertical run.
    if (hb > 0)
        Run(F[4], b, bVert ? hb : 0, bVert ? 2 * hb - 1 : hb - 1, Id);
    F[4].push_back(a[0]);
    return true;
}

namespace {

BOOL PlayScroll(int nType, HDC hDC, BYTE nAdj, float* pAdj, float fRotation, POINT c, POINT pos, SIZE sz, BOOL bH,
                BOOL bV, tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow,
                tagPDPptThreeDFormat* p3D, SIZE* pOrgnl)
{
    if (!PDShapeHasAdjust(nType == 101 ? "vertical scroll" : "horizontal scroll", nAdj, pAdj, 1))
        return 0;
    tagPDScrollFaces f;
    // A three-D format with a nonzero preset asks for the finer arcs; a null p3D gives the plain
    // ones.
    if (!PDScrollFaces(nType, pos, sz, pAdj, pOrgnl, p3D && p3D->nPresetThreeDFormat != 0, &f))
        return 0;
    // The shadow goes first so that the faces cover it. The silhouette is mirrored only here, as
    // nothing else uses it.
    if (PDShapeLegacyShadow(pShadow)) {
        PDShapeMirrorAbout(f.silhouette, c, bH, bV);
        ShadowWindowsPolygon(hDC, f.silhouette.data(), DWORD(f.silhouette.size()), pos, sz, pFill, pLine, pShadow,
                             fRotation, &c);
    }
    // Faces are filled and stroked one after another, so a later face hides the lines of an
    // earlier one where they overlap; drawing all fills before all strokes would show those lines.
    // Each face is mirrored in place exactly once.
    for (int i = 0; i < 5; ++i) {
        std::vector<POINT>& pts = f.face[i];
        PDShapeMirrorAbout(pts, c, bH, bV);
        const bool bDarker = i == 1 || i == 4;
        // The shade is a local copy, so the caller's fill stays unchanged for the faces that use
        // it directly.
        tagPDPptFillFormat shade = {};
        if (bDarker)
            shade = AdjustFillFormat(pFill, -3);
        tagPDPptFillFormat* pUse = bDarker ? &shade : pFill;
        if (!PDShapeNoFill(pUse))
            FillWindowsPolygon(hDC, pts.data(), DWORD(pts.size()), pos, sz, pUse, fRotation, &c, uint8_t(bH ? 1 : 0),
                               uint8_t(bV ? 1 : 0));
        if (!PDShapeNoLine(pLine))
            StrokeWindowsPolyline(hDC, pts.data(), DWORD(pts.size()), pLine, fRotation, &c);
    }
    return 1;
}

}  // namespace

BOOL WindowsPlayVerticalScroll(HDC hDC, BYTE nAdj, float* pAdj, float fRotation, POINT c, POINT pos, SIZE sz,
                               BOOL bH, BOOL bV, tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine,
                               tagPDPptShadowFormat* pShadow, tagPDPptThreeDFormat* p3D, SIZE* pOrgnl)
{
    // The vectors built inside can throw when memory runs out, so the whole painting runs within
    // this wrapper.
    return PDShapeZeroWithoutMemory(
        [&] { return PlayScroll(101, hDC, nAdj, pAdj, fRotation, c, pos, sz, bH, bV, pFill, pLine, pShadow, p3D, pOrgnl); });
}

BOOL WindowsPlayHorizontalScroll(HDC hDC, BYTE nAdj, float* pAdj, float fRotation, POINT c, POINT pos, SIZE sz,
                                 BOOL bH, BOOL bV, tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine,
                                 tagPDPptShadowFormat* pShadow, tagPDPptThreeDFormat* p3D, SIZE* pOrgnl)
{
    return PDShapeZeroWithoutMemory(
        [&] { return PlayScroll(102, hDC, nAdj, pAdj, fRotation, c, pos, sz, bH, bV, pFill, pLine, pShadow, p3D, pOrgnl); });
}
