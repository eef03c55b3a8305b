// Shapes whose corners are quarter ellipses: double bracket, double brace,
// plaque, single bracket and single brace. One corner is traced and the
// others are its mirror images.
#include "docshare/shapes/PDShapeFrame.h"

#include "docshare/render/PDPptFill.h"
#include "docshare/render/PDPptStroke.h"

#include <algorithm>

namespace {

// Half a corner size, held where the corner arithmetic stays within 32
// bits (X draws 16-bit coordinates).
int32_t Half(DWORD v)
{
    // Odd sizes lose their half unit: 5 gives 2. Clamping before the cast also keeps a huge
    // unsigned value from turning negative.
    return int32_t(std::min<DWORD>(v >> 1, 1u << 24));
}

// A whole corner size, held likewise.
int32_t Whole(DWORD v)
{
    // The limit is twice that of Half, so a clamped whole and its half still agree.
    return int32_t(std::min<DWORD>(v, 1u << 25));
}

// 2 round(min(w, h) a0) on both axes, or measured on the original size and
// scaled per axis.
void Corners(const char* pszShape, tagPDRect r, uint8_t nAdj, float* pAdj, int32_t* pW, int32_t* pH, SIZE* pOrgnl)
{
    // On failure *pW and *pH keep whatever the caller put there.
    if (!PDShapeHasAdjust(pszShape, nAdj, pAdj, 1))
        return;
    const double w = double(r.right) - r.left, h = double(r.bottom) - r.top, a0 = pAdj[0];
    // A zero original size takes the other branch, which also keeps the divisions below from
    // dividing by zero.
    if (pOrgnl && pOrgnl->cx != 0 && pOrgnl->cy != 0) {
        // The corner is sized on the original and stretched with the shape. An original of 100 by
        // 100 with a0 = 0.18 gives n = 36; drawn at 200 by 100, the corner is 72 wide and 36 high.
        const double n = 2.0 * PDShapeRound(std::min(pOrgnl->cx, pOrgnl->cy) * a0);
        *pW = PDShapeRound(w / pOrgnl->cx * n);
        *pH = PDShapeRound(n * h / pOrgnl->cy);
    } else {
        *pW = *pH = PDShapeRound(2.0 * PDShapeRound(std::min(w, h) * a0));
    }
}

// The top-left piece Q mirrored into the four corners: Q, then each next
// piece the previous one mirrored (vertically, horizontally, vertically)
// and reversed.
std::vector<POINT> FourCorners(const std::vector<POINT>& q)
{
    // The piece must run from the top edge to the left edge. With (-90,-50), (-100,-40) the result
    // goes on (-100,40), (-90,50), then (90,50), (100,40), then (100,-40), (90,-50). The first
    // half is thus the left side and the second half the right, which DrawOpen relies on.
    std::vector<POINT> out(q);
    std::vector<POINT> piece(q);
    for (int k = 0; k < 3; ++k) {
        for (POINT& p : piece) {
            if (k == 1)
                p.x = -p.x;
            else
                p.y = -p.y;
        }
        // A mirror image runs the opposite way round; reversing it makes each piece start on the
        // side where the last one ended.
        std::reverse(piece.begin(), piece.end());
        out.insert(out.end(), piece.begin(), piece.end());
    }
    return out;
}

// Square corners: the box filled and its two sides stroked.
BOOL SquarePair(HDC hDC, float fRotation, POINT c, POINT pos, SIZE sz, BOOL bH, BOOL bV, tagPDPptFillFormat* pFill,
                tagPDPptLineFormat* pLine)
{
    // These are device points already, and flipping a box about its own centre does not change it,
    // so PDShapePlace is not needed.
    const int32_t r = PDShapeRound(double(pos.x) + sz.cx), b = PDShapeRound(double(pos.y) + sz.cy);
    // Starts at 0, so a shape without a fill answers 0 even when both sides are stroked.
    BOOL ok = 0;
    if (!PDShapeNoFill(pFill))
        ok = PDShapeFill(hDC, {pos, {r, pos.y}, {r, b}, {pos.x, b}}, 0, fRotation, c, pos, sz, bH, bV, pFill);
    if (!PDShapeNoLine(pLine)) {
        // Both sides are stroked before the results are joined, so a failure of the first does not
        // skip the second.
        const BOOL a = PDShapeStroke(hDC, {pos, {pos.x, b}}, false, pLine, fRotation, c);
        const BOOL e = PDShapeStroke(hDC, {{r, pos.y}, {r, b}}, false, pLine, fRotation, c);
        ok = ok && a && e;
    } else {
        ok = 0;
    }
    return ok;
}

// The outline placed and filled closed, then stroked open as one line
// (single shapes) or as its two halves (double shapes); 1 only when every
// step was drawn and succeeded.
BOOL DrawOpen(HDC hDC, std::vector<POINT> line, bool bHalves, float fRotation, POINT c, POINT pos, SIZE sz, BOOL bH,
              BOOL bV, tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine)
{
    // The points must arrive relative to the centre. The vector is a copy, so placing it leaves
    // the caller's points alone.
    PDShapePlace(line.data(), line.size(), bH, bV, c);
    BOOL ok = 0;
    if (!PDShapeNoFill(pFill))
        ok = PDShapeFill(hDC, line, 0, fRotation, c, pos, sz, bH, bV, pFill);
    // Without a line the answer is 0 even if the fill was drawn.
    if (PDShapeNoLine(pLine))
        return 0;
    if (!bHalves)
        return PDShapeStroke(hDC, line, false, pLine, fRotation, c) && ok;
    // Double shapes come from FourCorners, four pieces of equal length, so the middle falls
    // between left and right: 36 points split into 18 and 18. The top and bottom edges are filled
    // up to but not stroked.
    const size_t half = line.size() / 2;
    const BOOL a =
        PDShapeStroke(hDC, std::vector<POINT>(line.begin(), line.begin() + half), false, pLine, fRotation, c);
    const BOOL e = PDShapeStroke(hDC, std::vector<POINT>(line.begin() + half, line.end()), false, pLine, fRotation, c);
    return ok && a && e;
}

// Square single shapes: device points mirrored about the centre, stroked.
// There is no fill, so the answer is 0 as for any shape whose fill step
// was not drawn.
BOOL SquareOpen(HDC hDC, std::vector<POINT> line, float fRotation, POINT c, BOOL bH, BOOL bV,
                tagPDPptLineFormat* pLine)
{
    // PDShapePlace expects points about the centre, so device points are mirrored here instead:
    // with c.x = 100, 60 becomes 140. Working in double keeps 2 c.x from overflowing.
    for (POINT& p : line) {
        if (bH)
            p.x = PDShapeRound(2.0 * c.x - p.x);
        if (bV)
            p.y = PDShapeRound(2.0 * c.y - p.y);
    }
    if (!PDShapeNoLine(pLine))
        PDShapeStroke(hDC, line, false, pLine, fRotation, c);
    return 0;
}

}  // namespace

// The sizes written are those of the whole corner ellipse, twice the radius; the painters halve
// them again.
void GetAdjDoubleBracket(tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t, uint8_t, int32_t* pW, int32_t* pH,
                         SIZE* pOrgnl)
{
    Corners("double bracket", r, nAdj, pAdj, pW, pH, pOrgnl);
}

void GetAdjDoubleBrace(tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t, uint8_t, int32_t* pW, int32_t* pH,
                       SIZE* pOrgnl)
{
    Corners("double brace", r, nAdj, pAdj, pW, pH, pOrgnl);
}

void GetAdjPlaque(tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t, uint8_t, int32_t* pW, int32_t* pH, SIZE* pOrgnl)
{
    Corners("plaque", r, nAdj, pAdj, pW, pH, pOrgnl);
}

void GetAdjSingleBracket(uint8_t, tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t, uint8_t, int32_t* pW, int32_t* pH)
{
    if (!PDShapeHasAdjust("bracket", nAdj, pAdj, 1))
        return;
    // The ellipse is twice as wide as the box, so one quarter of it spans the full width. A box of
    // 40 by 200 with a value of 0.08 gives 80 and 32.
    const double w = double(r.right) - r.left, h = double(r.bottom) - r.top;
    *pW = PDShapeRound(2.0 * w);
    *pH = PDShapeRound(2.0 * PDShapeRound(h * pAdj[0]));
}

void GetAdjSingleBrace(uint8_t, tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t, uint8_t, int32_t* pW, int32_t* pH,
                       int32_t* pHeight)
{
    if (!PDShapeHasAdjust("brace", nAdj, pAdj, 2))
        return;
    // Each quarter ellipse covers half the width, so the whole ellipse is as wide as the box.
    // *pHeight is the distance of the point from the top: 100 for a height of 200 and a second
    // value of 0.5.
    const double w = double(r.right) - r.left, h = double(r.bottom) - r.top;
    *pW = PDShapeRound(w);
    *pH = PDShapeRound(2.0 * PDShapeRound(h * pAdj[0]));
    *pHeight = PDShapeRound(h * pAdj[1]);
}

BOOL WindowsPlayDoubleBracket(HDC hDC, DWORD ew, DWORD eh, float fRotation, POINT c, POINT pos, SIZE sz, BOOL bH,
                              BOOL bV, tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine, tagPDPptShadowFormat*,
                              tagPDPptThreeDFormat*)
{
    // Below 3 the half size is at most 1, too little for a curve, so the corner is drawn square.
    if (ew < 3 || eh < 3)
        return SquarePair(hDC, fRotation, c, pos, sz, bH, bV, pFill, pLine);
    const PDShapeFrame f(sz);
    const int32_t hw = Half(ew), hh = Half(eh);
    std::vector<POINT> q;
    // The quarter runs from the ellipse's top to its left, the order FourCorners needs.
    if (!PDShapeAppendArc(q, f.X0, f.Y0, f.X0 + 2 * hw, f.Y0 + 2 * hh, {f.X0 + hw, f.Y0}, {f.X0, f.Y0 + hh}, false))
        return 0;
    return DrawOpen(hDC, FourCorners(q), true, fRotation, c, pos, sz, bH, bV, pFill, pLine);
}

BOOL WindowsPlayDoubleBrace(HDC hDC, DWORD ew, DWORD eh, float fRotation, POINT c, POINT pos, SIZE sz, BOOL bH,
                            BOOL bV, tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine, tagPDPptShadowFormat*,
                            tagPDPptThreeDFormat*)
{
    if (ew < 3 || eh < 3)
        return SquarePair(hDC, fRotation, c, pos, sz, bH, bV, pFill, pLine);
    const PDShapeFrame f(sz);
    // Both sizes are needed for odd widths: for 21, W is 21 and hw is 10, and the ellipse from hw
    // to 2 W - hw, 10 to 32, still has its centre at 21, where the arc starts.
    const int32_t W = Whole(ew), hw = Half(ew), hh = Half(eh);
    std::vector<POINT> q;
    // The first arc curls from the top edge down to the upright at f.X0 + hw; the second leaves
    // the upright at -hh and bends outward to the point at mid-height, y = 0. The straight upright
    // is just the step between the two arcs, and mirroring adds the lower half.
    if (!PDShapeAppendArc(q, f.X0 + hw, f.Y0, f.X0 + 2 * W - hw, f.Y0 + 2 * hh, {f.X0 + W, f.Y0},
                          {f.X0 + hw, f.Y0 + hh}, false) ||
        !PDShapeAppendArc(q, f.X0 - hw, -2 * hh, f.X0 + hw, 0, {f.X0 + hw, -hh}, {f.X0, 0}, true))
        return 0;
    return DrawOpen(hDC, FourCorners(q), true, fRotation, c, pos, sz, bH, bV, pFill, pLine);
}

BOOL WindowsPlayPlaque(HDC hDC, DWORD ew, DWORD eh, float fRotation, POINT c, POINT pos, SIZE sz, BOOL bH, BOOL bV,
                       tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow,
                       tagPDPptThreeDFormat* p3D)
{
    const PDShapeFrame f(sz);
    const int32_t hw = Half(ew), hh = Half(eh);
    std::vector<POINT> q;
    // The ellipse is centred on the corner itself, so the quarter from its right to its bottom
    // cuts into the box and the corner is hollow.
    if (!PDShapeAppendArc(q, f.X0 - hw, f.Y0 - hh, f.X0 + hw, f.Y0 + hh, {f.X0 + hw, f.Y0}, {f.X0, f.Y0 + hh}, true))
        return 0;
    std::vector<POINT> outline = FourCorners(q);
    PDShapePlace(outline.data(), outline.size(), bH, bV, c);
    // Unlike the brackets and braces, the plaque is a closed polygon, so shadow and 3D formats are
    // passed on with fill and line.
    return WindowsPlayPolygon(hDC, DWORD(outline.size()), outline.data(), fRotation, c, pos, sz, bH, bV, pFill, pLine,
                              pShadow, p3D);
}

BOOL WindowsPlaySingleBracket(HDC hDC, DWORD ew, DWORD eh, float fRotation, POINT c, POINT pos, SIZE sz, BOOL bH,
                              BOOL bV, tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine, tagPDPptShadowFormat*,
                              tagPDPptThreeDFormat*)
{
    const int32_t r = PDShapeRound(double(pos.x) + sz.cx), b = PDShapeRound(double(pos.y) + sz.cy);
    // The path starts and ends on the right, leaving that side open; SquareOpen turns it for a
    // flipped bracket.
    if (ew < 3 || eh < 3)
        return SquareOpen(hDC, {{r, pos.y}, pos, {pos.x, b}, {r, b}}, fRotation, c, bH, bV, pLine);
    const PDShapeFrame f(sz);
    const int32_t hh = Half(eh);
    std::vector<POINT> line;
    // The ellipse's right edge is 2 f.X1 - f.X0, which puts its centre at f.X1 and lets the
    // quarter span the whole width. ew serves only for the test above.
    if (!PDShapeAppendArc(line, f.X0, f.Y0, 2 * f.X1 - f.X0, f.Y0 + 2 * hh, {f.X1, f.Y0}, {f.X0, f.Y0 + hh}, false))
        return 0;
    // The lower half is the upper one reversed and mirrored, so the line runs on from the left
    // side to the lower right. It needs its own vector, because inserting a vector's own range
    // into itself is not allowed.
    std::vector<POINT> lower(line.rbegin(), line.rend());
    for (POINT& p : lower)
        p.y = -p.y;
    line.insert(line.end(), lower.begin(), lower.end());
    return DrawOpen(hDC, line, false, fRotation, c, pos, sz, bH, bV, pFill, pLine);
}

namespace {

BOOL PlaySingleBrace(HDC hDC, DWORD ew, DWORD eh, DWORD nHeight, float fRotation, POINT c, POINT pos, SIZE sz,
                     BOOL bH, BOOL bV, tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine, bool bXml)
{
    // The height is a signed value carried in a DWORD: 0xFFFFFFF6 becomes -10, a point above the
    // top. The limits keep the sums below within 32 bits.
    const int32_t height = std::max(-(1 << 24), std::min(int32_t(nHeight), 1 << 24));
    if (ew < 3 || eh < 3) {
        const int32_t r = PDShapeRound(double(pos.x) + sz.cx), b = PDShapeRound(double(pos.y) + sz.cy);
        const int32_t yp = PDShapeRound(double(pos.y) + height);
        // The path goes out to the point at pos.x and back along the same line, so the point is a
        // single spur on the upright at c.x.
        return SquareOpen(hDC, {{r, pos.y}, {c.x, pos.y}, {c.x, yp}, {pos.x, yp}, {c.x, yp}, {c.x, b}, {r, b}},
                          fRotation, c, bH, bV, pLine);
    }
    const PDShapeFrame f(sz);
    const int32_t hh = Half(eh);
    // DrawOpen flips the finished outline, so a vertically flipped brace measures the point from
    // the other end beforehand. For a box 200 high and a height of 60, t is 140, and the flip
    // brings the point back to 60 below the top.
    const int32_t t = bV ? PDShapeRound(double(sz.cy) - height) : height;
    const int32_t Yt = PDShapeRound(double(f.Y0) + t);
    // The lower half of the point: as long as the upper one in newer
    // documents, the ellipse's height longer in older ones.
    const int32_t e = bXml ? PDShapeRound(double(Yt) + hh) : PDShapeRound(double(Yt) + Whole(eh) + hh);
    std::vector<POINT> line;
    // Four quarters run from upper right to lower right along the upright x = 0. With f.Y0 = -100,
    // f.Y1 = 100, Yt = 0 and hh = 10, the first reaches the upright at -90, the second leaves it
    // at -10 for the point, the third returns to it at e, and the fourth leaves it at 90. The gaps
    // become straight lines. If one arc fails, nothing is drawn.
    if (!PDShapeAppendArc(line, 0, f.Y0, 2 * f.X1, f.Y0 + 2 * hh, {f.X1, f.Y0}, {0, f.Y0 + hh}, false) ||
        !PDShapeAppendArc(line, 2 * f.X0, Yt - 2 * hh, 0, Yt, {0, Yt - hh}, {f.X0, Yt}, true) ||
        !PDShapeAppendArc(line, 2 * f.X0, Yt, 0, PDShapeRound(2.0 * e - Yt), {f.X0, Yt}, {0, e}, true) ||
        !PDShapeAppendArc(line, 0, f.Y1 - 2 * hh, 2 * f.X1, f.Y1, {0, f.Y1 - hh}, {f.X1, f.Y1}, false))
        return 0;
    return DrawOpen(hDC, line, false, fRotation, c, pos, sz, bH, bV, pFill, pLine);
}

}  // namespace

// Older form: with eh = 20 and the point at 0, the lower curve returns to the upright at 0 + 20 +
// 10 = 30.
BOOL WindowsPlaySingleBrace(HDC hDC, DWORD ew, DWORD eh, DWORD nHeight, float fRotation, POINT c, POINT pos, SIZE sz,
                            BOOL bH, BOOL bV, tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine,
                            tagPDPptShadowFormat*, tagPDPptThreeDFormat*)
{
    return PlaySingleBrace(hDC, ew, eh, nHeight, fRotation, c, pos, sz, bH, bV, pFill, pLine, false);
}

// Newer form: for the same sizes the lower curve returns at 10, matching the upper one, which
// leaves at -10.
BOOL WindowsPlaySingleBraceXML(HDC hDC, DWORD ew, DWORD eh, DWORD nHeight, float fRotation, POINT c, POINT pos,
                               SIZE sz, BOOL bH, BOOL bV, tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine,
                               tagPDPptShadowFormat*, tagPDPptThreeDFormat*)
{
    return PlaySingleBrace(hDC, ew, eh, nHeight, fRotation, c, pos, sz, bH, bV, pFill, pLine, true);
}
