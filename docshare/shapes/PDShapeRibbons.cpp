// The up ribbon (97) and the down ribbon (98): the two notched ends, the
// two folds in a darker shade, the band, and the band's left edge, with
// half-ellipse curls rounding the folds. The left half is built and
// mirrored about the centre for the right.
#include "docshare/shapes/PDShapeRibbons.h"

#include "docshare/shapes/PDShapeFrame.h"
#include "docshare/shapes/PDShapeOutline.h"

#include "docshare/render/PDPptFill.h"
#include "docshare/render/PDPptShade.h"
#include "docshare/render/PDPptShadow.h"
#include "docshare/render/PDPptStroke.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

// Sums are done in 64 bits and brought back here, so an outsized box pins at the limit instead of
// wrapping: 2147483650 becomes 2147483647.
int32_t Sat(int64_t v)
{
    return int32_t(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, v)));
}

// Samples part of the ellipse inscribed in the box l, t, r, b, with angles in degrees. On success
// out holds at least one point, which the down ribbon's edge relies on; on failure out is left as
// it was.
bool Curl(int32_t l, int32_t t, int32_t r, int32_t b, double from, double to, bool bFine, std::vector<POINT>& out)
{
    const GemArc arc = {l, t, r, b, from, to, 1};
    int n = 0;
    // The holder owns the returned array, so both returns release it.
    const PDShapeHeldPoints p(ArcToPolyline2(&arc, &n, bFine ? double(0.06f) : 0));
    if (!p || n <= 0)
        return false;
    out.clear();
    for (int i = 0; i < n; ++i)
        out.push_back({p.get()[i].x, p.get()[i].y});
    return true;
}

}  // namespace

// Builds the parts unflipped and unturned; the painter applies the flips. A false return comes
// before p is first written, so the caller's parts are then unchanged. The vectors may throw when
// memory runs out, which the play functions deal with.
bool PDRibbonParts(int nType, POINT c, POINT pos, SIZE sz, const float* pAdj, bool bFine, tagPDRibbonParts* p)
{
    if (!pAdj || (nType != 97 && nType != 98))
        return false;
    const bool bUp = nType == 97;
    // X2 is twice the centre, so x mirrors to X2 - x without halving anything.
    const int64_t L = pos.x, T = pos.y, W = sz.cx, H = sz.cy, B = T + H, X2 = 2 * int64_t(c.x);
    const double a0 = pAdj[0], a1 = pAdj[1];
    // The ends' offset from the top (up) or the bottom (down).
    const int64_t U = PDShapeRound(bUp ? (1 - a1) * double(H) : a1 * double(H));
    const int64_t d = U >> 1, r = d >> 1, rect = H - U;
    // The notch sits halfway down the end, which spans T + U to B when up and T to B - U when
    // down. With the numbers above, the down ribbon's notch is at T + 350.
    const int64_t triY = bUp ? T + U + ((H - U) >> 1) : T + ((H - U) >> 1);
    const POINT tri = {Sat(L + (W >> 3)), Sat(triY)};
    const int64_t xa = PDShapeRound(double(L) + a0 * double(W));
    // At 0.375 the two folds should meet on the centre line, which separate rounding can miss: L
    // 0, W 110 and c.x 55 give xa 41 and 41 + 13 = 54. The centre is therefore taken directly. The
    // test is against the float value, as pAdj holds floats.
    const int64_t xb = pAdj[0] == 0.375f ? int64_t(c.x) : xa + (W >> 3);
    const int64_t w16 = W >> 4;
    std::vector<POINT> A, Bc;
    // The two curls are stacked, one d high each, and sweep in opposite senses. The slices below
    // depend on that point order, so changing an angle means reworking each of them.
    const bool ok = bUp ? Curl(Sat(xa), Sat(B - 2 * d), Sat(xa + w16), Sat(B - d), -90, -270, bFine, A) &&
                              Curl(Sat(xb - w16), Sat(B - d), Sat(xb), Sat(B), -270, -90, bFine, Bc)
                        : Curl(Sat(xa), Sat(T + d), Sat(xa + w16), Sat(T + 2 * d), -90, -270, bFine, A) &&
                              Curl(Sat(xb - w16), Sat(T), Sat(xb), Sat(T + d), -270, -90, bFine, Bc);
    if (!ok)
        return false;
    // Halves round down: with 9 points ha is 4, and the slices 0 to 3 and 4 to 7 leave point 8
    // out.
    const int na = int(A.size()), nb = int(Bc.size()), ha = na >> 1, hb = nb >> 1;
    p->nCurlA = na;
    p->nCurlB = nb;
    auto M = [X2](POINT q) { return POINT{Sat(X2 - q.x), q.y}; };
    auto Up = [rect](POINT q) { return POINT{q.x, Sat(int64_t(q.y) - rect)}; };
    auto Down = [rect](POINT q) { return POINT{q.x, Sat(int64_t(q.y) + rect)}; };
    auto At = [](int64_t x, int64_t y) { return POINT{Sat(x), Sat(y)}; };
    // With no offset the curls have no height, and the painter uses the banner alone.
    p->bBanner = U == 0;
    p->end.clear();
    p->fold.clear();
    p->band.clear();
    p->silhouette.clear();
    const int64_t endTop = bUp ? T + U : T;
    if (bUp) {
        // The end is the curl's second half, the outer bottom corner, the notch, then the top edge
        // in to xb.
        p->end.assign(Bc.begin() + hb, Bc.begin() + 2 * hb);
        p->end.insert(p->end.end(), {At(L, B), tri, At(L, endTop), At(xb, endTop)});
        for (int i = na; i-- > 0;)
            p->fold.push_back(A[size_t(i)]);
        p->fold.insert(p->fold.end(), Bc.begin(), Bc.begin() + hb);
        // Fixes the size so that the last slot is the corner. With 9 points in each curl the list
        // already has 13, and the corner replaces the last curl point; with 8 it has 12 and grows
        // by one.
        p->fold.resize(size_t(2 * ha + hb + 1));
        p->fold.back() = At(xb, B - 2 * d);
        // Four runs of the same half curl: as it is, mirrored, mirrored and raised, raised. Every
        // second run goes backwards so that each starts beside the point where the last one ended.
        for (int i = ha; i < 2 * ha; ++i)
            p->band.push_back(A[size_t(i)]);
        for (int i = 2 * ha; i-- > ha;)
            p->band.push_back(M(A[size_t(i)]));
        for (int i = ha; i < 2 * ha; ++i)
            p->band.push_back(Up(M(A[size_t(i)])));
        for (int i = 2 * ha; i-- > ha;)
            p->band.push_back(Up(A[size_t(i)]));
        // The band's left side, from the lower curl's edge to the same point rect higher.
        p->edge = {At(xa, B - 2 * d + r), At(xa, T + U - 2 * d + r)};
        // One closed outline of the whole ribbon for the shadow: left end, top of the band, right
        // end, and back to the first point.
        std::vector<POINT>& s = p->silhouette;
        s.push_back(At(xb, B - 2 * d));
        // This slice starts one point sooner than the end's: with hb 4 it takes 3 to 6, where the
        // end takes 4 to 7. The mirrored run on the right must use the same bounds to stay
        // symmetrical.
        for (int i = hb - 1; i <= 2 * hb - 2; ++i)
            s.push_back(Bc[size_t(i)]);
        s.insert(s.end(), {At(L, B), tri, At(L, endTop), At(xa, endTop)});
        for (int i = ha; i < 2 * ha; ++i)
            s.push_back(Up(A[size_t(i)]));
        for (int i = 2 * ha; i-- > ha;)
            s.push_back(Up(M(A[size_t(i)])));
        s.insert(s.end(), {At(X2 - xa, endTop), At(X2 - L, endTop), M(tri), At(X2 - L, B)});
        for (int i = 2 * hb - 2; i >= hb - 1; --i)
            s.push_back(M(Bc[size_t(i)]));
        s.insert(s.end(), {At(X2 - xb, B - 2 * d), At(xb, B - 2 * d)});
    } else {
        // The top edge stops r short of xb, and the curl's points from the second one on round the
        // corner. The repeated point adds no area.
        p->end = {At(L, T), At(xb - r, T), At(xb - r, T)};
        p->end.insert(p->end.end(), Bc.begin() + 1, Bc.begin() + hb);
        p->end.insert(p->end.end(), {At(xb, B - U), At(L, B - U), tri, At(L, T)});
        p->fold = A;
        // The curl is read from its far end backwards, to carry on from where A stops.
        for (int i = nb - 1; i >= nb - hb; --i)
            p->fold.push_back(Bc[size_t(i)]);
        p->fold.resize(size_t(2 * ha + hb + 1));
        p->fold.back() = At(xb, T + 2 * d);
        // The same four runs as the up ribbon, but from the curl's first half and moved down by
        // rect.
        for (int i = ha; i-- > 0;)
            p->band.push_back(A[size_t(i)]);
        for (int i = 0; i < ha; ++i)
            p->band.push_back(M(A[size_t(i)]));
        for (int i = ha; i-- > 0;)
            p->band.push_back(Down(M(A[size_t(i)])));
        for (int i = 0; i < ha; ++i)
            p->band.push_back(Down(A[size_t(i)]));
        // With a single-point curl ha is 0, so the first point stands in and the index stays in
        // range.
        const POINT last = ha > 0 ? A[size_t(ha - 1)] : A[0];
        p->edge = {last, Down(last)};
        std::vector<POINT>& s = p->silhouette;
        // Starts at the band's lower left, goes round the left end and along the top to the right,
        // and is closed by repeating the first point.
        for (int i = 0; i < ha; ++i)
            s.push_back(Down(A[size_t(i)]));
        s.insert(s.end(), {At(last.x, B - U), At(L, B - U), tri, At(L, T)});
        s.insert(s.end(), Bc.begin(), Bc.begin() + hb);
        s.insert(s.end(), {At(xb, T + 2 * d), At(X2 - xb, T + 2 * d)});
        for (int i = hb; i-- > 0;)
            s.push_back(M(Bc[size_t(i)]));
        s.insert(s.end(), {At(X2 - L, T), M(tri), At(X2 - L, B - U), At(X2 - last.x, B - U)});
        for (int i = ha; i-- > 0;)
            s.push_back(Down(M(A[size_t(i)])));
        s.push_back(s.front());
    }
    // The banner's list last of all.
    if (p->bBanner) {
        // The two forms differ by a pixel when c.x is a rounded middle: L 0, W 101 and c.x 50 give
        // 89 for up and 88 for down.
        const POINT right = {Sat(bUp ? L + W - (W >> 3) : X2 - (W >> 3) - L), tri.y};
        // A banner that cannot be had is left empty: the painter then
        // draws nothing more and still answers 1.
        try {
            p->banner = {At(L, T), tri, At(L, B), At(L + W, B), right, At(L + W, T), At(L, T)};
        } catch (const std::bad_alloc&) {
            p->banner.clear();
        }
    }
    return true;
}

namespace {

// Draws from back to front: shadow, ends, folds, band, edge. Each part is flipped in place just
// before use, so a part must not be flipped a second time. Answers 0 when the adjustments or the
// parts cannot be had.
BOOL PlayRibbon(int nType, HDC hDC, BYTE nAdj, float* pAdj, float fRotation, POINT c, POINT pos, SIZE sz, BOOL bH,
                BOOL bV, tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow,
                tagPDPptThreeDFormat* p3D)
{
    if (!PDShapeHasAdjust(nType == 97 ? "up ribbon" : "down ribbon", nAdj, pAdj, 2))
        return 0;
    tagPDRibbonParts parts;
    // A 3-D format with a nonzero preset asks for the finer curl setting.
    if (!PDRibbonParts(nType, c, pos, sz, pAdj, p3D && p3D->nPresetThreeDFormat != 0, &parts))
        return 0;
    const uint8_t h = uint8_t(bH ? 1 : 0), v = uint8_t(bV ? 1 : 0);
    auto Fill = [&](std::vector<POINT>& pts, tagPDPptFillFormat* pUse) {
        if (!PDShapeNoFill(pUse))
            FillWindowsPolygon(hDC, pts.data(), DWORD(pts.size()), pos, sz, pUse, fRotation, &c, h, v);
    };
    auto Stroke = [&](const std::vector<POINT>& pts) {
        if (!PDShapeNoLine(pLine))
            StrokeWindowsPolyline(hDC, pts.data(), DWORD(pts.size()), pLine, fRotation, &c);
    };
    // The right-hand copy of a part already flipped.
    auto Right = [&](std::vector<POINT>& pts) { PDShapeMirrorAbout(pts, c, 1, 0); };
    // The silhouette is shadowed as one polygon and comes first so that the parts cover it.
    if (PDShapeLegacyShadow(pShadow)) {
        PDShapeMirrorAbout(parts.silhouette, c, bH, bV);
        ShadowWindowsPolygon(hDC, parts.silhouette.data(), DWORD(parts.silhouette.size()), pos, sz, pFill, pLine,
                             pShadow, fRotation, &c);
    }
    if (parts.bBanner) {
        if (parts.banner.empty())
            return 1;
        PDShapeMirrorAbout(parts.banner, c, bH, bV);
        Fill(parts.banner, pFill);
        Stroke(parts.banner);
        return 1;
    }
    PDShapeMirrorAbout(parts.end, c, bH, bV);
    Fill(parts.end, pFill);
    Stroke(parts.end);
    // Mirrors the points already flipped, so the copy lands on the opposite side whichever way the
    // shape is flipped.
    Right(parts.end);
    Fill(parts.end, pFill);
    Stroke(parts.end);
    PDShapeMirrorAbout(parts.fold, c, bH, bV);
    // One shaded copy of the fill serves both folds and has to live until the second is filled.
    tagPDPptFillFormat shade = AdjustFillFormat(pFill, -3);
    Fill(parts.fold, &shade);
    Stroke(parts.fold);
    Right(parts.fold);
    Fill(parts.fold, &shade);
    Stroke(parts.fold);
    // The band is symmetrical about the centre, so it is drawn once, over the inner parts of the
    // folds.
    PDShapeMirrorAbout(parts.band, c, bH, bV);
    Fill(parts.band, pFill);
    Stroke(parts.band);
    PDShapeMirrorAbout(parts.edge, c, bH, bV);
    Stroke(parts.edge);
    return 1;
}

}  // namespace

BOOL WindowsPlayUpRibbon(HDC hDC, BYTE nAdj, float* pAdj, float fRotation, POINT c, POINT pos, SIZE sz, BOOL bH,
                         BOOL bV, tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow,
                         tagPDPptThreeDFormat* p3D)
{
    // PlayRibbon's vectors can throw when memory runs out, so it is run through this wrapper
    // instead of being called directly.
    return PDShapeZeroWithoutMemory(
        [&] { return PlayRibbon(97, hDC, nAdj, pAdj, fRotation, c, pos, sz, bH, bV, pFill, pLine, pShadow, p3D); });
}

BOOL WindowsPlayDownRibbon(HDC hDC, BYTE nAdj, float* pAdj, float fRotation, POINT c, POINT pos, SIZE sz, BOOL bH,
                           BOOL bV, tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine,
                           tagPDPptShadowFormat* pShadow, tagPDPptThreeDFormat* p3D)
{
    return PDShapeZeroWithoutMemory(
        [&] { return PlayRibbon(98, hDC, nAdj, pAdj, fRotation, c, pos, sz, bH, bV, pFill, pLine, pShadow, p3D); });
}

// The curved ribbons: every curved edge is a piece of one bow, a quadratic
// curve from the outer corner to the centre mirrored for the right half,
// moved up or down.
bool PDCurvedRibbonParts(int nType, POINT c, POINT pos, SIZE sz, const float* pAdj, tagPDCurvedRibbonParts* p)
{
    // Both kinds share one construction: type 99 measures from the bottom upward, 100 from the top
    // downward, and s carries that direction into every vertical move.
    if (!pAdj || (nType != 99 && nType != 100))
        return false;
    const bool bUp = nType == 99;
    const int64_t s = bUp ? -1 : 1;
    const int64_t L = pos.x, T = pos.y, W = sz.cx, H = sz.cy, B = T + H, X2 = 2 * int64_t(c.x);
    const double a0 = pAdj[0], a1 = pAdj[1], a2 = pAdj[2], h = double(H);
    // RH is the bow's height, V the shift from the ends to the band, E the ends' height and F the
    // band's. Down with H 800, a1 0.25 and a2 0.875 gives RH 100, V 100, E 600 and F 600.
    const int64_t RH = PDShapeRound(bUp ? a2 * h : (1 - a2) * h);
    const int64_t V = PDShapeRound(bUp ? (1 - a1 - a2) * h : a1 * h - double(RH));
    const int64_t E = PDShapeRound(bUp ? (1 - a2) * h - double(V) : a2 * h - double(V));
    const int64_t F = H - RH - V;
    // HW is the band's width and CW the gap between the ends. W 800 and a0 0.25 give HW 400 and CW
    // 200.
    const int64_t CW = PDShapeRound(2 * (0.374815 - a0) * double(W)), HW = PDShapeRound(2 * (0.5 - a0) * double(W));
    // No band width means no shape. A width W of 0 stops here too, before the divisions by Wf.
    if (HW == 0)
        return false;
    const int64_t Y0 = bUp ? B : T;
    const POINT notch = {Sat(L + (W >> 3)), bUp ? Sat(PDShapeRound(double((2 * B - E) >> 1) - 0.5 * a2 * double(E)))
                                                : Sat(PDShapeRound(double((2 * T + E) >> 1) + 0.5 * (1 - a2) * double(E)))};
    // The last two control points share a height, so the curve is level at the centre and its
    // mirrored half joins without a corner.
    const GemPoint ctl[3] = {{double(L), double(Y0)},
                             {double((L + c.x) >> 1), double(Y0 + s * RH)},
                             {double(c.x), double(Y0 + s * RH)}};
    GemIntPoint* buf = static_cast<GemIntPoint*>(std::malloc(sizeof(GemIntPoint) * 100));
    if (!buf)
        return false;
    int half = 0;
    // The call gets the address of buf and may change it, so the holder takes the pointer
    // afterwards.
    BezierToPolygon(ctl, &half, 0.1f, &buf);
    const PDShapeHeldPoints held(buf);
    if (!buf || half <= 0)
        return false;
    std::vector<POINT> left;
    for (int k = 0; k < half; ++k)
        left.push_back({buf[k].x, buf[k].y});
    auto M = [X2](POINT q) { return POINT{Sat(X2 - q.x), q.y}; };
    auto Move = [](POINT q, int64_t dy) { return POINT{q.x, Sat(int64_t(q.y) + dy)}; };
    // The mirrored half is added backwards, so the bow runs left to right and its middle point
    // appears twice.
    std::vector<POINT> bow = left;
    for (int k = 0; k < half; ++k)
        bow.push_back(M(left[size_t(half - 1 - k)]));
    const int N = 2 * half;
    // The counts come from the float width as the shape's design has them.
    const float Wf = float(W);
    // Counts of 0 or past the bow (values outside the design's range) leave
    // nothing to draw.
    const int64_t n0 = (int64_t(N) - PDShapeRound(double(float(CW) / Wf * float(N)))) >> 1;
    const int64_t n1 = PDShapeRound(double(float(HW) / Wf * float(N)));
    const int64_t s0 = (int64_t(N) - n1) >> 1;
    // Keeps the slices below inside the bow, including a band count raised to 2.
    if (n0 <= 0 || n1 <= 0 || n0 > N || n1 > N || s0 < 0 || s0 + std::max<int64_t>(n1, 2) > N)
        return false;
    const int m0 = int(std::max<int64_t>(n0, 2)), m1 = int(std::max<int64_t>(n1, 2));
    // The bow's height at x: the first of the closest left-half points.
    auto HeightAt = [&left](int64_t x) {
        size_t best = 0;
        for (size_t k = 1; k < left.size(); ++k) {
            if (std::llabs(left[k].x - x) < std::llabs(left[best].x - x))
                best = k;
        }
        return left[best].y;
    };
    std::vector<POINT> p0(bow.begin(), bow.begin() + m0), p1(bow.begin() + s0, bow.begin() + s0 + m1);
    const int64_t xEnd = int64_t(c.x) - (CW >> 1);
    // Point counts land near the wanted x, not on it, so the inner end and the band's left edge
    // are set exactly, each with the height of the nearest bow point.
    p0.back() = {Sat(xEnd), HeightAt(xEnd)};
    const int64_t xBand = PDShapeRound(double(L) + double(Wf) * a0);
    p1.front() = {Sat(xBand), HeightAt(xBand)};
    for (POINT& q : p1)
        q = Move(q, s * V);
    // Must follow the move, because the mirror keeps y and would otherwise leave the right end V
    // off.
    p1.back() = M(p1.front());
    p->N = N, p->m0 = m0, p->m1 = m1, p->s0 = int(s0);

    std::vector<POINT>& sil = p->silhouette;
    sil.clear();
    // Builds the left half from the fold's corner out to the end, around the notch, and in along
    // the far edge to the middle of the band.
    sil.push_back(Move(p0.back(), s * V));
    sil.insert(sil.end(), p0.rbegin(), p0.rend());
    sil.insert(sil.end(), {POINT{Sat(L), Sat(Y0)}, notch, POINT{Sat(L), Sat(Y0 + s * E)}});
    for (int64_t i = 0; i < std::min<int64_t>(s0, m0); ++i)
        sil.push_back(Move(p0[size_t(i)], s * E));
    // A vertical step at the band's edge, from the end's far edge to the band's.
    sil.push_back({p1.front().x, sil.back().y});
    for (int i = 0; i < (m1 >> 1); ++i)
        sil.push_back(Move(p1[size_t(i)], s * E));
    // The count is fixed before mirroring because the loop appends to the list it reads.
    const size_t nLeft = sil.size();
    for (size_t i = nLeft; i-- > 0;)
        sil.push_back(M(sil[i]));
    // Repeats the point just added, so the outline keeps its form.
    if (m1 & 1)
        sil.push_back(M(sil.front()));
    sil.push_back(sil.front());

    p->end = p0;
    for (size_t i = p0.size(); i-- > 0;)
        p->end.push_back(Move(p0[i], s * E));
    p->end.push_back(notch);
    p->end.push_back(p0.front());

    p->fold.clear();
    // With V 0 the band lies level with the ends, and the empty list tells the painter to skip the
    // folds.
    if (V != 0)
        p->fold = {p1.front(), p0.back(), Move(p0.back(), s * F), Move(p1.front(), s * F), p1.front()};

    p->band = p1;
    for (size_t i = p1.size(); i-- > 0;)
        p->band.push_back(Move(p1[i], s * F));
    p->band.push_back(p1.front());
    return true;
}

namespace {

// Same drawing order as the straight ribbons, without the separate edge line. The fold is skipped
// when its list is empty, and the band is drawn last over the ends and folds.
BOOL PlayCurvedRibbon(int nType, HDC hDC, BYTE nAdj, float* pAdj, float fRotation, POINT c, POINT pos, SIZE sz,
                      BOOL bH, BOOL bV, tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine,
                      tagPDPptShadowFormat* pShadow)
{
    if (!PDShapeHasAdjust(nType == 99 ? "curved up ribbon" : "curved down ribbon", nAdj, pAdj, 3))
        return 0;
    tagPDCurvedRibbonParts parts;
    if (!PDCurvedRibbonParts(nType, c, pos, sz, pAdj, &parts))
        return 0;
    const uint8_t h = uint8_t(bH ? 1 : 0), v = uint8_t(bV ? 1 : 0);
    // Fills before stroking so that the line stays on top. The points are already flipped; h and v
    // are passed for the fill.
    auto Draw = [&](std::vector<POINT>& pts, tagPDPptFillFormat* pUse) {
        if (!PDShapeNoFill(pUse))
            FillWindowsPolygon(hDC, pts.data(), DWORD(pts.size()), pos, sz, pUse, fRotation, &c, h, v);
        if (!PDShapeNoLine(pLine))
            StrokeWindowsPolyline(hDC, pts.data(), DWORD(pts.size()), pLine, fRotation, &c);
    };
    // A left-hand part and its right-hand copy, the copy made after the flips.
    auto Pair = [&](std::vector<POINT>& pts, tagPDPptFillFormat* pUse) {
        PDShapeMirrorAbout(pts, c, bH, bV);
        Draw(pts, pUse);
        PDShapeMirrorAbout(pts, c, 1, 0);
        Draw(pts, pUse);
    };
    if (PDShapeLegacyShadow(pShadow)) {
        PDShapeMirrorAbout(parts.silhouette, c, bH, bV);
        ShadowWindowsPolygon(hDC, parts.silhouette.data(), DWORD(parts.silhouette.size()), pos, sz, pFill, pLine,
                             pShadow, fRotation, &c);
    }
    Pair(parts.end, pFill);
    if (!parts.fold.empty()) {
        tagPDPptFillFormat shade = AdjustFillFormat(pFill, -3);
        Pair(parts.fold, &shade);
    }
    PDShapeMirrorAbout(parts.band, c, bH, bV);
    Draw(parts.band, pFill);
    return 1;
}

}  // namespace

BOOL WindowsPlayCurvedUpRibbon(HDC hDC, BYTE nAdj, float* pAdj, float fRotation, POINT c, POINT pos, SIZE sz,
                               BOOL bH, BOOL bV, tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine,
                               tagPDPptShadowFormat* pShadow, tagPDPptThreeDFormat*)
{
    // The 3-D format is not used here: the curved builder has no fine setting.
    return PDShapeZeroWithoutMemory(
        [&] { return PlayCurvedRibbon(99, hDC, nAdj, pAdj, fRotation, c, pos, sz, bH, bV, pFill, pLine, pShadow); });
}

BOOL WindowsPlayCurvedDownRibbon(HDC hDC, BYTE nAdj, float* pAdj, float fRotation, POINT c, POINT pos, SIZE sz,
                                 BOOL bH, BOOL bV, tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine,
                                 tagPDPptShadowFormat* pShadow, tagPDPptThreeDFormat*)
{
    return PDShapeZeroWithoutMemory(
        [&] { return PlayCurvedRibbon(100, hDC, nAdj, pAdj, fRotation, c, pos, sz, bH, bV, pFill, pLine, pShadow); });
}
