// XML gradients: linear, radial and rectangular ones through the drawing
// library's line and path brushes under the fill region, those following
// the outline through the own rasteriser; without the library the record
// goes to the band fills as an extended gradient record.
#include "docshare/common/image/gembase.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/gdi/gdiplus/PDGdipObjects.h"
#include "docshare/render/PDPptFill.h"
#include "docshare/render/PDPptGradient.h"
#include "docshare/render/PDPptMath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
// The longest side of an off-screen bitmap the drawing library can draw
// into: it makes a longer one, then aborts the process on the first
// drawing into it. One of no size it refuses.
constexpr int64_t kMostBitmapSide = 32767;

// Tests the upper limit alone: a size of zero or less passes here and is caught by the callers'
// test for a null bitmap.
bool WithinLibrarySides(int64_t w, int64_t h)
{
    return w <= kMostBitmapSide && h <= kMostBitmapSide;
}

// The in-place partition sort of positions with their colours, ascending
// or descending.
template <typename Position>
void SortStops(Position* pos, uint32_t* colors, int first, int last, bool bDescending)
{
    // The pivot is copied out, because the swaps below may move the entry it was read from.
    const Position pivot = pos[(first + last) / 2];
    int i = first, j = last;
    auto before = [bDescending](Position a, Position b) { return bDescending ? a > b : a < b; };
    for (;;) {
        while (before(pos[i], pivot) && i < last)
            ++i;
        while (before(pivot, pos[j]) && j > first)
            --j;
        // Each swap moves position and colour together, so the two arrays stay paired. Equal
        // positions are swapped as well, so stops that share a position may leave in another order
        // than they came.
        if (j > i) {
            std::swap(pos[i], pos[j]);
            std::swap(colors[i], colors[j]);
        }
        ++i;
        --j;
        // The indexes may stop on the same entry, as in {3, 2, 1}, where the swap of the ends
        // leaves both at 1. That entry then belongs to both halves below and still reaches its
        // place. Each half is shorter than the range, because both indexes have moved at least
        // once, so the recursion ends.
        if (j <= i)
            break;
    }
    if (j > first)
        SortStops(pos, colors, first, j, bDescending);
    if (i < last)
        SortStops(pos, colors, i, last, bDescending);
}

// True for a whole percentage strictly between the ends. A first or last stop of this kind needs
// an extra stop at 0 or 1, whereas 0, 100 and anything above 100 do not.
bool Inner(uint16_t p)
{
    return p >= 1 && p <= 99;
}

// One value per stop in a new array; the sorts index the stops with
// 16-bit signed values, which reach 32767 of them.
template <typename T, typename Value>
bool StopArray(const tagPDPptXMLGradFill* g, T** pp, uint16_t* pCount, Value value)
{
    // On failure neither output is written, so callers keep the null pointer and zero count they
    // started with. On success the array belongs to the caller, who releases it with PDFreeMem.
    if (!g || g->gsCount < 1 || !g->pGs || !pp || !pCount)
        return false;
    const int n = std::min<int32_t>(g->gsCount, INT16_MAX);
    auto* p = static_cast<T*>(PDAllocMem(DWORD(sizeof(T) * size_t(n))));
    if (!p)
        return false;
    for (int i = 0; i < n; ++i)
        p[i] = value(g->pGs[i]);
    *pp = p;
    *pCount = uint16_t(n);
    return true;
}

// The box of the bound turned about the centre.
void Turned(POINT& pt, SIZE& sz, float fRotation, POINT ptCentroid)
{
    // Position and size go in by address and are overwritten in place, so callers that need the
    // unturned box must use it before this call. The cast relies on SIZE and GemIntSize having the
    // same layout.
    if (std::fabs(fRotation) > 0.0f)
        BoundBox(PDGem(&pt), reinterpret_cast<GemIntSize*>(&sz), fRotation, PDGem(&ptCentroid));
}

POINT TurnedPoint(POINT p, float fRotation, POINT ptCentroid)
{
    // The rotated point comes back as an allocation that the owner releases on return. If there is
    // none, the unturned point is used.
    PDPptOwned<GemIntPoint> t(RotatePointByDegree(PDGem(&p), 1, PDGem(&ptCentroid), double(fRotation)));
    return t ? POINT{t->x, t->y} : p;
}

// Where a focus that is none of the corners lies: the bound's centre, and
// the circle about it that reaches the corners.
POINT BoundCentre(POINT pt, SIZE sz)
{
    return {PDPptTrunc(pt.x + sz.cx * 0.5), PDPptTrunc(pt.y + sz.cy * 0.5)};
}

// The radius is half the diagonal. A 60 by 80 bound at (0, 0) gives radius 50 and the square {-20,
// -10, 100, 100}, so the circle reaches past the bound on each side.
GpRect CircleAboutCentre(POINT pt, SIZE sz)
{
    const double cx = sz.cx, cy = sz.cy;
    const double r = std::sqrt(cx * 0.5 * cx * 0.5 + cy * 0.5 * cy * 0.5);
    const int32_t side = PDPptTrunc(2.0 * r);
    return {PDPptTrunc(pt.x + cx * 0.5 - r), PDPptTrunc(pt.y + cy * 0.5 - r), side, side};
}

// The stop arrays of a fill; an array that could not be made stays null
// and the blend empty.
struct Blend {
    // Owns both arrays. Pass it by reference: a copy would hold the same pointers and free them a
    // second time.
    uint32_t* colors = nullptr;
    float* positions = nullptr;
    uint16_t count = 0;
    ~Blend()
    {
        PDFreeMem(colors);
        PDFreeMem(positions);
    }
};

// A path brush on the path about the centre with the blend.
void PathBrush(PDGdipPath& path, GpPointF centre, const Blend& blend, std::unique_ptr<PDGdipPathBrush>& brush)
{
    brush.reset(new PDGdipPathBrush(&path));
    brush->SetCenterPoint(centre);
    brush->SetInterpolationColors(blend.colors, blend.positions, blend.count);
}

// The library's graphics on the context with the fill region as clip.
struct Canvas {
    // Declared before the clip, so the graphics exists when the constructor body sets its clip,
    // and it outlives the region. If the fill region converts to nothing, no clip is set here.
    PDGdipGraphics g;
    std::unique_ptr<PDGdipRegion> clip;
    Canvas(HDC hDC, ULONG hFillRgn) : g(hDC), clip(ConvertX11RegiontoGpRegion(hFillRgn))
    {
        g.SetSmoothingMode(2);
        if (clip)
            g.SetClipRegion(clip.get(), 0);
    }
};

// An off-screen bitmap made compatible with the screen's graphics.
class Offscreen : public PDGdipBitmap {
public:
    // A failed creation resets the image pointer to null, which is the one sign of failure callers
    // get. They must test m_pImage before drawing into the bitmap or from it.
    Offscreen(PDGdipGraphics& screen, int w, int h)
    {
        if (auto fn = PDGDIP_FN(GdipCreateBitmapFromGraphics))
            if (screen.m_pGraphics && fn(w, h, screen.m_pGraphics, &m_pImage) != Ok)
                m_pImage = nullptr;
    }
};

// The results are the library's rotate-and-flip values: 4 mirrors left to right, 6 mirrors top to
// bottom, and 2 is a half turn, which equals both mirrors together. 0 leaves the picture as it is.
int FlipType(uint8_t bH, uint8_t bV)
{
    if (bH && bV)
        return 2;
    if (bH)
        return 4;
    return bV ? 6 : 0;
}

// Fills the bound with a path brush, directly or through an off-screen
// frame holding the bound and the frame's points: the brush is made for
// the frame, the bound's part of it taken, flipped and drawn onto the
// bound.
template <typename MakeBrush>
void FillWithPathBrush(PDGdipGraphics& screen, const GpRect& bound, bool bOffscreen, const std::vector<POINT>& frame,
                       int nFlip, MakeBrush makeBrush)
{
    // Without a frame the brush is built in the screen's own coordinates, hence the zero offsets.
    if (!bOffscreen) {
        std::unique_ptr<PDGdipPath> path;
        std::unique_ptr<PDGdipPathBrush> brush;
        makeBrush(0, 0, path, brush);
        screen.FillRectangle(brush.get(), bound);
        return;
    }
    // The frame is the smallest box around the bound and the given points. With a bound at (10,
    // 10) and a point at (-20, -15), the frame starts at (-20, -15) and the bound lies at (30, 25)
    // inside it. Sums are kept in 64 bits so that far coordinates do not overflow before the size
    // check.
    int64_t x0 = bound.X, y0 = bound.Y, x1 = x0, y1 = y0;
    for (POINT p : frame) {
        x0 = std::min<int64_t>(x0, p.x), y0 = std::min<int64_t>(y0, p.y);
        x1 = std::max<int64_t>(x1, p.x), y1 = std::max<int64_t>(y1, p.y);
    }
    x1 = std::max<int64_t>(x1, int64_t(bound.X) + bound.Width);
    y1 = std::max<int64_t>(y1, int64_t(bound.Y) + bound.Height);
    const int64_t fw = x1 - x0, fh = y1 - y0;
    // Too large a frame or bound means nothing is drawn, and the caller is not told. The check
    // must precede the two bitmaps and the narrowing of the frame's size to int.
    if (!WithinLibrarySides(fw, fh) || !WithinLibrarySides(bound.Width, bound.Height))
        return;
    Offscreen whole(screen, static_cast<int>(fw), static_cast<int>(fh));
    Offscreen part(screen, bound.Width, bound.Height);
    if (!whole.m_pImage || !part.m_pImage)
        return;
    {
        // Each inner scope ends the graphics on its bitmap before that bitmap is used as a source
        // or flipped.
        PDGdipGraphics g(&whole);
        std::unique_ptr<PDGdipPathBrush> brush;
        std::unique_ptr<PDGdipPath> path;
        // The brush maker subtracts the frame's origin from its path and focus, which moves them
        // from screen to frame coordinates. The fill on the next line shifts the bound by the same
        // amount, so the two stay aligned.
        makeBrush(int32_t(x0), int32_t(y0), path, brush);
        g.FillRectangle(brush.get(), int(bound.X - x0), int(bound.Y - y0), bound.Width, bound.Height);
    }
    {
        PDGdipGraphics g(&part);
        g.DrawImage(&whole, {0, 0, bound.Width, bound.Height}, int(bound.X - x0), int(bound.Y - y0), bound.Width,
                    bound.Height, 2, nullptr);
    }
    // The flip is applied to the cut-out part and not to the whole frame, so it mirrors about the
    // bound's middle. Flipping the frame would mirror about the frame's middle and move the
    // picture off the bound.
    part.RotateFlip(nFlip);
    screen.DrawImage(&part, bound, 0, 0, bound.Width, bound.Height, 2, nullptr);
}

// The shipped library reads the blend of a rectangle's path brush from the
// focus (0) to the edge (1), that of an ellipse's from the edge: the
// rectangle's stops go to it ascending and uninverted, which puts the
// first stop at the focus and the last at the edge, as the descending,
// inverted blend does on the ellipse.
constexpr bool kRectangleBlendDescending = false;

// A record with stops starts a fill; its blend is made as far as memory
// allows.
bool Frame(const tagPDPptXMLGradFill* g, Blend& blend, bool bDescending)
{
    // The result tells whether there are stops, not whether the blend was made: PDPptXmlBlend's
    // own result is dropped, and after a failure the arrays stay null with a count of 0.
    if (!g || g->gsCount < 1 || !g->pGs)
        return false;
    PDPptXmlBlend(g, bDescending, &blend.colors, &blend.positions, &blend.count);
    return true;
}

}  // namespace

// Draws straight onto the canvas unless the gradient turns with the shape and the shape is
// flipped. In that case the gradient is painted unflipped into a bitmap of the bound's size, and
// the bitmap is flipped and copied over. Returns 0 only for a record without stops; a bitmap that
// cannot be made still gives 1.
BOOL GradientLinearFill(HDC hDC, ULONG hFillRgn, POINT pt, SIZE sz, float fRotation, POINT ptCentroid,
                        const tagPDPptXMLGradFill* g, const POINT*, DWORD, uint8_t bH, uint8_t bV)
{
    Blend blend;
    if (!Frame(g, blend, false))
        return 0;
    Turned(pt, sz, fRotation, ptCentroid);
    double angle = g->gradientMode.lin.ang / 10.0;
    // The record's angle is in tenths of a degree and the rotation in radians, so both are brought
    // to degrees first. An angle of 900 with a rotation of half pi gives 90 - 90 = 0.
    if (g->rotWithShape)
        angle -= double(fRotation) / kPi * 180.0;
    Canvas c(hDC, hFillRgn);
    const bool bFlipped = g->rotWithShape && (bH || bV);
    // For the flipped case the brush is laid out from (0, 0), because it paints the bitmap and not
    // the screen.
    const GpRectF rc = {bFlipped ? 0.0f : float(pt.x), bFlipped ? 0.0f : float(pt.y), float(sz.cx), float(sz.cy)};
    // The two end colours only satisfy the constructor; the blend set next supplies the stops'
    // colours.
    PDGdipLineBrush brush(&rc, 0xFF000000, 0xFFFFFFFF, REAL(angle), 1, 0);
    brush.SetInterpolationColors(blend.colors, blend.positions, blend.count);
    if (!bFlipped) {
        c.g.FillRectangle(&brush, pt.x, pt.y, sz.cx, sz.cy);
        return 1;
    }
    Offscreen bitmap(c.g, sz.cx, sz.cy);
    if (!bitmap.m_pImage)
        return 1;
    {
        PDGdipGraphics g2(&bitmap);
        g2.FillRectangle(&brush, 0, 0, sz.cx, sz.cy);
    }
    bitmap.RotateFlip(FlipType(bH, bV));
    c.g.DrawImage(&bitmap, {pt.x, pt.y, sz.cx, sz.cy}, 0, 0, sz.cx, sz.cy, 2, nullptr);
    return 1;
}

// Places a circle by the fill-to rectangle, makes an elliptical path brush from it and fills the
// turned bound. The circle is worked out from the bound as given and, for a positive rotation,
// again from the turned box; rotWithShape decides which one is used.
BOOL GradientRadialFill(HDC hDC, ULONG hFillRgn, POINT pt, SIZE sz, float fRotation, POINT ptCentroid,
                        const tagPDPptXMLGradFill* g, const POINT*, DWORD, uint8_t bH, uint8_t bV)
{
    Blend blend;
    if (!Frame(g, blend, true))
        return 0;
    // CalCircleRect reads the origin of the rectangle it is given and keeps it for a focus that
    // GetFillDirection does not know, so the rectangle must be set beforehand. Both calls have to
    // come before Turned, which overwrites the bound.
    GpRect s1 = CircleAboutCentre(pt, sz);
    CalCircleRect(pt, sz, g, nullptr, &s1);
    Turned(pt, sz, fRotation, ptCentroid);
    GpRect ellipse = s1;
    if (fRotation > 0.0f) {
        ellipse = CircleAboutCentre(pt, sz);
        CalCircleRect(pt, sz, g, nullptr, &ellipse);
    }
    GpPointF centre = {float(ellipse.X + ellipse.Width * 0.5), float(ellipse.Y + ellipse.Height * 0.5)};
    // A gradient that turns with its shape keeps the size of the unturned circle; only the
    // circle's centre is rotated about the centroid, and the box is laid around the new centre.
    if (g->rotWithShape) {
        const POINT c = TurnedPoint({PDPptTrunc(s1.X + s1.Width * 0.5), PDPptTrunc(s1.Y + s1.Height * 0.5)},
                                    fRotation, ptCentroid);
        ellipse = {PDPptTrunc(c.x - s1.Width * 0.5), PDPptTrunc(c.y - s1.Height * 0.5), s1.Width, s1.Height};
        centre = {float(c.x), float(c.y)};
    }
    const auto& f = g->gradientMode.path.filltoRect;
    // The focus scale is the share of the side left between the insets. Insets of 20 and 30 leave
    // 0.5; 50 and 50 leave 0, a single point. Insets that add up to more than 100 are held at 0.
    const float fx = std::max(0.0f, float(100.0 - f.left - f.right) / 100.0f);
    const float fy = std::max(0.0f, float(100.0 - f.top - f.bottom) / 100.0f);
    auto make = [&](int32_t dx, int32_t dy, std::unique_ptr<PDGdipPath>& path,
                    std::unique_ptr<PDGdipPathBrush>& brush) {
        path.reset(new PDGdipPath(0));
        path->AddEllipse(GpRect{ellipse.X - dx, ellipse.Y - dy, ellipse.Width, ellipse.Height});
        PathBrush(*path, {centre.X - float(dx), centre.Y - float(dy)}, blend, brush);
        brush->SetFocusScales(fx, fy);
    };
    Canvas c(hDC, hFillRgn);
    const GpRect bound = {pt.x, pt.y, sz.cx, sz.cy};
    const int32_t ex = ellipse.X, ey = ellipse.Y, ew = ellipse.Width, eh = ellipse.Height;
    // The frame takes in the centre and the four corners of the ellipse's box, so the whole path
    // has coordinates of zero or more in the off-screen bitmap. The bitmap is used only when a
    // flip has to be applied.
    FillWithPathBrush(
        c.g, bound, (bH || bV) && g->rotWithShape,
        {{PDPptTrunc(centre.X), PDPptTrunc(centre.Y)}, {ex, ey}, {ex + ew, ey}, {ex + ew, ey + eh}, {ex, ey + eh}},
        FlipType(bH, bV), make);
    return 1;
}

// The path is the turned bound itself, and the focus is a corner or the centre picked by the
// fill-to rectangle. The stops run from the focus to the edge.
BOOL GradientRectangularFill(HDC hDC, ULONG hFillRgn, POINT pt, SIZE sz, float fRotation, POINT ptCentroid,
                             const tagPDPptXMLGradFill* g, const POINT*, DWORD, uint8_t bH, uint8_t bV)
{
    Blend blend;
    if (!Frame(g, blend, kRectangleBlendDescending))
        return 0;
    // Set to the centre first, because CalRctangleCenter leaves the point alone when it does not
    // recognise the focus. It has to be taken before Turned replaces the bound.
    POINT unturned = BoundCentre(pt, sz);
    CalRctangleCenter(pt, sz, g, nullptr, &unturned);
    Turned(pt, sz, fRotation, ptCentroid);
    POINT focus = unturned;
    if (fRotation > 0.0f) {
        focus = BoundCentre(pt, sz);
        CalRctangleCenter(pt, sz, g, nullptr, &focus);
    }
    // Rotates the focus of the unturned bound, so that it follows the shape's own corner and not
    // the corner of the enclosing box.
    if (g->rotWithShape)
        focus = TurnedPoint(unturned, fRotation, ptCentroid);
    const GpRect bound = {pt.x, pt.y, sz.cx, sz.cy};
    auto make = [&](int32_t dx, int32_t dy, std::unique_ptr<PDGdipPath>& path,
                    std::unique_ptr<PDGdipPathBrush>& brush) {
        path.reset(new PDGdipPath(0));
        path->AddRectangle({bound.X - dx, bound.Y - dy, bound.Width, bound.Height});
        PathBrush(*path, {float(focus.x - dx), float(focus.y - dy)}, blend, brush);
    };
    Canvas c(hDC, hFillRgn);
    // Goes through the off-screen frame whenever the gradient turns with the shape, even if
    // neither flip is set; the flip type is then 0 and changes nothing.
    FillWithPathBrush(c.g, bound, g->rotWithShape != 0, {focus}, FlipType(bH, bV), make);
    return 1;
}

// The fill region's clip already selected on the context stays in force;
// the flips are not read.
BOOL GradientPathFill(HDC hDC, ULONG, POINT pt, SIZE sz, float fRotation, POINT ptCentroid,
                      const tagPDPptXMLGradFill* g, const POINT* pPointData, DWORD nPointNum, uint8_t, uint8_t)
{
    Blend blend;
    if (!Frame(g, blend, true))
        return 0;
    Turned(pt, sz, fRotation, ptCentroid);
    const POINT centre = {PDPptTrunc(pt.x + sz.cx * 0.5), PDPptTrunc(pt.y + sz.cy * 0.5)};
    // Fills the shared colour table that DrawXMLPathGradient reads, so it must run directly before
    // it. With the descending, inverted blend, entry 0 holds the stop with the highest position,
    // drawn at the outline, and entry 1023 the one with the lowest, drawn at the centre.
    RepaireXMLColors(blend.colors, blend.positions, blend.count);
    DrawXMLPathGradient(hDC, pt, sz, centre, pPointData, nPointNum, fRotation);
    return 1;
}

// Turns a stop's colour, which has red in the low byte, into ARGB with blue there, and its
// transparency into alpha. Colour 0x00112233 with transparency 0 becomes 0xFF332211; transparency
// 1 gives alpha 0. No stop gives opaque white.
uint32_t MakeARGB(const tagPDPptgs* pStop)
{
    if (!pStop)
        return 0xFFFFFFFF;
    const uint32_t alpha = uint8_t(int16_t(PDPptTrunc((1.0 - double(pStop->Transparency)) * 255.0)));
    const uint32_t c = pStop->Color;
    return alpha << 24 | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

bool GenerateColorArr(const tagPDPptXMLGradFill* pGradient, uint32_t** ppColors, uint16_t* pCount)
{
    return StopArray(pGradient, ppColors, pCount, [](const tagPDPptgs& gs) { return MakeARGB(&gs); });
}

bool GeneratePositionArr(const tagPDPptXMLGradFill* pGradient, uint16_t** ppPositions, uint16_t* pCount)
{
    return StopArray(pGradient, ppPositions, pCount, [](const tagPDPptgs& gs) { return uint16_t(gs.Position); });
}

// The guard covers null arrays and an empty or negative range. It cannot see the arrays' lengths,
// so the caller must keep nLast inside both of them.
void QuickSort(uint16_t* pPositions, uint32_t* pColors, int16_t nFirst, int16_t nLast)
{
    if (pPositions && pColors && nFirst >= 0 && nFirst <= nLast)
        SortStops(pPositions, pColors, nFirst, nLast, false);
}

void ReverseQuickSort(uint16_t* pPositions, uint32_t* pColors, int16_t nFirst, int16_t nLast)
{
    if (pPositions && pColors && nFirst >= 0 && nFirst <= nLast)
        SortStops(pPositions, pColors, nFirst, nLast, true);
}

void QuickSortF(float* pPositions, uint32_t* pColors, int16_t nFirst, int16_t nLast)
{
    if (pPositions && pColors && nFirst >= 0 && nFirst <= nLast)
        SortStops(pPositions, pColors, nFirst, nLast, false);
}

// Turns percentages into fractions and adds 0 or 1 where an end stop lies inside the range, since
// the library wants a blend to start at 0 and end at 1. Inversion expects descending input: {80,
// 20} becomes {0, 0.2, 0.8, 1}. The caller owns the new array.
bool AdjustPositionInfo(const tagPDPptXMLGradFill*, const uint16_t* pPositions, uint16_t nCount, float** ppfPositions,
                        uint16_t* pfCount, bool bInvert, bool)
{
    if (!pPositions || nCount == 0 || !ppfPositions || !pfCount)
        return false;
    const bool bPadFirst = Inner(pPositions[0]), bPadLast = Inner(pPositions[nCount - 1]);
    const int out = nCount + (bPadFirst ? 1 : 0) + (bPadLast ? 1 : 0);
    auto* pp = static_cast<float*>(PDAllocMem(DWORD(sizeof(float) * size_t(out))));
    if (!pp)
        return false;
    int k = 0;
    if (bPadFirst)
        pp[k++] = 0.0f;
    for (int i = 0; i < nCount; ++i) {
        const float p = float(pPositions[i]) / 100.0f;
        pp[k++] = bInvert ? 1.0f - p : p;
    }
    if (bPadLast)
        pp[k++] = 1.0f;
    *ppfPositions = pp;
    *pfCount = uint16_t(out);
    return true;
}

bool AdjustColorInfo(const tagPDPptXMLGradFill*, const uint32_t* pColors, uint16_t nCount,
                     const uint16_t* pPositions, uint16_t nPositions, const float*, uint16_t, uint32_t** ppColors,
                     uint16_t* pColorCount, bool)
{
    if (!pColors || nCount == 0 || !pPositions || nPositions < nCount || !ppColors || !pColorCount)
        return false;
    // These must be the same tests on the same positions as in AdjustPositionInfo, or the colours
    // and positions would differ in number. Each added end repeats the colour of its neighbour, so
    // {80, 20} with colours A, B gives A, A, B, B.
    const bool bPadFirst = Inner(pPositions[0]), bPadLast = Inner(pPositions[nCount - 1]);
    const int out = nCount + (bPadFirst ? 1 : 0) + (bPadLast ? 1 : 0);
    auto* pc = static_cast<uint32_t*>(PDAllocMem(DWORD(sizeof(uint32_t) * size_t(out))));
    if (!pc)
        return false;
    int k = 0;
    if (bPadFirst)
        pc[k++] = pColors[0];
    for (int i = 0; i < nCount; ++i)
        pc[k++] = pColors[i];
    if (bPadLast)
        pc[k++] = pColors[nCount - 1];
    *ppColors = pc;
    *pColorCount = uint16_t(out);
    return true;
}

// Builds both arrays in one pass from the record, with the same end padding, but does not sort:
// the stops keep the record's order. The outputs are written only once both allocations have
// succeeded, and then belong to the caller.
bool MakeColorPosInfo(const tagPDPptXMLGradFill* pGradient, uint32_t** ppColors, float** ppPositions,
                      uint16_t* pCount, bool bInvert)
{
    if (!pGradient || pGradient->gsCount < 1 || !pGradient->pGs || !ppColors || !ppPositions || !pCount)
        return false;
    const int n = std::min<int32_t>(pGradient->gsCount, INT16_MAX);
    const tagPDPptgs* gs = pGradient->pGs;
    const bool bPadFirst = Inner(uint16_t(gs[0].Position)), bPadLast = Inner(uint16_t(gs[n - 1].Position));
    const int out = n + (bPadFirst ? 1 : 0) + (bPadLast ? 1 : 0);
    auto* pc = static_cast<uint32_t*>(PDAllocMem(DWORD(sizeof(uint32_t) * size_t(out))));
    auto* pp = static_cast<float*>(PDAllocMem(DWORD(sizeof(float) * size_t(out))));
    if (!pc || !pp) {
        PDFreeMem(pc);
        PDFreeMem(pp);
        return false;
    }
    int k = 0;
    // The index moves on in the second assignment, after the colour is stored, so both values land
    // in the same slot.
    auto put = [&](uint32_t c, float p) { pc[k] = c, pp[k++] = p; };
    if (bPadFirst)
        put(MakeARGB(&gs[0]), 0.0f);
    for (int i = 0; i < n; ++i) {
        const float p = float(uint16_t(gs[i].Position)) / 100.0f;
        put(MakeARGB(&gs[i]), bInvert ? 1.0f - p : p);
    }
    if (bPadLast)
        put(MakeARGB(&gs[n - 1]), 1.0f);
    *ppColors = pc;
    *ppPositions = pp;
    *pCount = uint16_t(out);
    return true;
}

// Copies colours and positions out of the record, sorts them as pairs, then pads and scales them
// into the arrays handed out. A descending sort goes with inversion, so the resulting fractions
// ascend either way. The outputs are written only when every step succeeds, and the caller frees
// them.
bool PDPptXmlBlend(const tagPDPptXMLGradFill* pGradient, bool bDescending, uint32_t** ppColors, float** ppPositions,
                   uint16_t* pCount)
{
    if (!ppColors || !ppPositions || !pCount)
        return false;
    uint32_t* colors = nullptr;
    uint16_t* positions = nullptr;
    uint16_t n = 0, np = 0;
    // Both arrays come from the same record under the same limit, so n and np are equal. That
    // limit of 32767 also keeps n - 1 within the sorts' signed 16-bit index.
    bool ok = GenerateColorArr(pGradient, &colors, &n) && GeneratePositionArr(pGradient, &positions, &np);
    if (ok) {
        (bDescending ? ReverseQuickSort : QuickSort)(positions, colors, 0, int16_t(n - 1));
        float* pf = nullptr;
        uint32_t* pc = nullptr;
        uint16_t nf = 0, nc = 0;
        ok = AdjustPositionInfo(pGradient, positions, np, &pf, &nf, bDescending, false) &&
             AdjustColorInfo(pGradient, colors, n, positions, np, pf, nf, &pc, &nc, false);
        if (ok) {
            *ppColors = pc;
            *ppPositions = pf;
            *pCount = nc;
        } else {
            // Reached with a position array when the colours could not be made; it was not handed
            // out, so it is released here.
            PDFreeMem(pf);
        }
    }
    // The unpadded working arrays are released on success and failure alike, including when only
    // the colours were made.
    PDFreeMem(colors);
    PDFreeMem(positions);
    return ok;
}

// Reads only the left and top insets: 0 stands for the bottom right corner, 1 bottom left, 2 the
// centre, 3 top right and 4 top left, as the two Cal functions use them. Any other pair gives -1,
// as does a missing record.
int GetFillDirection(POINT, SIZE, const tagPDPptXMLGradFill* pGradient, const POINT*)
{
    if (!pGradient)
        return -1;
    const auto& f = pGradient->gradientMode.path.filltoRect;
    if (f.left == 100 && f.top == 100)
        return 0;
    if (f.left == 0 && f.top == 100)
        return 1;
    if (f.left == 50 && f.top == 50)
        return 2;
    if (f.left == 100 && f.top == 0)
        return 3;
    if (f.left == 0 && f.top == 0)
        return 4;
    return -1;
}

void CalRctangleCenter(POINT ptPoint, SIZE szSize, const tagPDPptXMLGradFill* pGradient, const POINT* pPointData,
                       POINT* pFocus)
{
    if (!pFocus)
        return;
    const int64_t x = ptPoint.x, y = ptPoint.y, cx = szSize.cx, cy = szSize.cy;
    // The corner sums are made in 64 bits and held to the 32-bit range, so a bound near the limit
    // does not wrap to the opposite side.
    auto at = [](int64_t px, int64_t py) {
        return POINT{int32_t(std::clamp<int64_t>(px, INT32_MIN, INT32_MAX)),
                     int32_t(std::clamp<int64_t>(py, INT32_MIN, INT32_MAX))};
    };
    switch (GetFillDirection(ptPoint, szSize, pGradient, pPointData)) {
    case 0: *pFocus = at(x + cx, y + cy); break;
    case 1: *pFocus = at(x, y + cy); break;
    case 2: *pFocus = {PDPptTrunc(x + cx * 0.5), PDPptTrunc(y + cy * 0.5)}; break;
    case 3: *pFocus = at(x + cx, y); break;
    case 4: *pFocus = at(x, y); break;
    default: break;
    }
}

void CalCircleRect(POINT ptPoint, SIZE szSize, const tagPDPptXMLGradFill* pGradient, const POINT* pPointData,
                   GpRect* pRect)
{
    if (!pRect)
        return;
    const double x = ptPoint.x, y = ptPoint.y, cx = szSize.cx, cy = szSize.cy;
    // The radius is held as a float.
    float r = float(std::sqrt(cx * cx + cy * cy));
    double ox = pRect->X, oy = pRect->Y;
    switch (GetFillDirection(ptPoint, szSize, pGradient, pPointData)) {
    case 0: ox = x + cx - r, oy = y + cy - r; break;
    case 1: ox = x - r, oy = y + cy - r; break;
    case 2:
        r = float(std::sqrt(cx * 0.5 * cx * 0.5 + cy * 0.5 * cy * 0.5));
        ox = x + cx * 0.5 - r, oy = y + cy * 0.5 - r;
        break;
    case 3: ox = x + cx - r, oy = y - r; break;
    case 4: ox = x - r, oy = y - r; break;
    default: break;
    }
    const int32_t side = PDPptTrunc(2.0 * r);
    *pRect = {PDPptTrunc(ox), PDPptTrunc(oy), side, side};
}

// Chooses between the library fills and the band fills. With the library loaded it returns 1 even
// for an unknown style or a fill that returned 0; without it, the result is that of
// GradientWindowsRegionEx.
BOOL GradientXmlWindowsRegion(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotation,
                              POINT ptCentroid, const tagPDPptXMLGradFill* pGradient, const POINT* pPointData,
                              DWORD nPointNum, uint8_t bHorizontalFlip, uint8_t bVerticalFlip)
{
    if (!pGradient)
        return 0;
    if (!PDPptGdipLoaded()) {
        // Without stops there is no first or last colour: nothing to draw.
        if (pGradient->gsCount < 1 || !pGradient->pGs)
            return 0;
        tagPDPptGradientFillEx ex = {};
        ex.nGradientColorType = pGradient->GradientType;
        ex.nGradientStyle = pGradient->GradientStyle;
        ex.nGradientVariants = pGradient->GradientVariants;
        // The band record holds two colours, so only the record's first and last stops are used,
        // in the order they are stored; stops between them have no effect.
        const tagPDPptgs& first = pGradient->pGs[0];
        const tagPDPptgs& last = pGradient->pGs[pGradient->gsCount - 1];
        ex.crStartColor = first.Color;
        ex.fForeColorTransparency = first.Transparency;
        ex.crEndColor = last.Color;
        ex.fBackColorTransparency = last.Transparency;
        ex.cx = szSize.cx;
        ex.cy = szSize.cy;
        return GradientWindowsRegionEx(hDC, hFillRgn, ptPoint, szSize, fRotation, ptCentroid, &ex, pPointData,
                                       nPointNum);
    }
    // An outline takes precedence over the bound passed in. Points spanning (10, 20) to (110, 70)
    // give position (10, 20) and size 100 by 50.
    if (pPointData && nPointNum > 0) {
        const GemIntPoint lo = MinimumPoint(PDGem(pPointData), int(nPointNum));
        const GemIntPoint hi = MaximumPoint(PDGem(pPointData), int(nPointNum));
        ptPoint = {lo.x, lo.y};
        szSize = {PDPptTrunc(double(hi.x) - lo.x), PDPptTrunc(double(hi.y) - lo.y)};
    }
    // The four fills share one signature so that a single call serves them; a style not listed
    // leaves the pointer null and draws nothing.
    PDPptXmlFill* fill = nullptr;
    switch (pGradient->GradientStyle) {
    case 17: fill = GradientLinearFill; break;
    case 19: fill = GradientRadialFill; break;
    case 22: fill = GradientRectangularFill; break;
    case 23: fill = GradientPathFill; break;
    default: break;
    }
    if (fill)
        fill(hDC, hFillRgn, ptPoint, szSize, fRotation, ptCentroid, pGradient, pPointData, nPointNum, bHorizontalFlip,
             bVerticalFlip);
    return 1;
}
