// The drawing-data renderer's back end: library objects are made for one
// request and deleted before it returns; nothing is cached between records.
#include "docshare/gdi/gdiplus/PDDrawing.h"

#include "docshare/common/image/PDImageEngine.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/common/image/PDJpegAdapter.h"
#include "docshare/common/image/PDPictureLimit.h"
#include "docshare/format/data/PDBitmapMatrix.h"
#include "docshare/format/data/PDBrush.h"
#include "docshare/format/data/PDPen.h"
#include "docshare/format/data/PDVector.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/PDDrawApp.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <vector>

namespace {

// Lists are walked with 16-bit indexes: one list holds at most 65535.
constexpr uint32_t kMaxListItems = 65535;

// A longer list is cut, not refused: a count of 70000 becomes 65535 and the items past it are
// ignored.
uint32_t ListCount(uint32_t n)
{
    return n > kMaxListItems ? kMaxListItems : n;
}

// Edges become origin and size: 10, 20, 110, 70 gives X 10, Y 20, width 100, height 50. Inverted
// edges give a negative size, which is passed on as it is.
GpRect RectOf(const tagPDRect& rc)
{
    return GpRect{rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top};
}

GpPoint PointOf(const tagPDPoint& p)
{
    return GpPoint{p.x, p.y};
}

// The six values are taken unscaled, the last two being the offset. Brush, pen and gradient
// matrices go through here; the page scale reaches them through the world transform instead.
GpMatrix MatrixOf(CPDMatrix* pMatrix)
{
    const tagPDMatrix& m = pMatrix->GetMatrix();
    return GpMatrix{m.m11, m.m12, m.m21, m.m22, m.m31, m.m32};
}

// Values 0 to `last` are the library's own numbers and pass unchanged; a larger one becomes
// `fallback`. With last 4 and fallback 0, 3 stays 3 and 9 becomes 0.
int Mapped(uint8_t v, uint8_t last, int fallback)
{
    return v <= last ? v : fallback;
}

// Bits per pixel of a library pixel format.
int BitsPerPixel(PixelFormat f)
{
    // Bits 8 to 15 of the format value hold the count.
    return (f >> 8) & 0xFF;
}

// The arrow of a custom cap; null for a path cap or no cap.
CPDArrowCap* ArrowOf(CPDCustomLineCap* pCap)
{
    return pCap && pCap->IsThereArrowCap() ? pCap->GetArrowCap() : nullptr;
}

// The custom caps of a pen's start and end (null where there is none).
void CustomCapsOf(const CPDPen2* pPenConst, CPDCustomLineCap* apCaps[2])
{
    // The data classes' getters need a non-const object, hence the cast here and in the other
    // methods that take a const part.
    CPDPen2* pPen = const_cast<CPDPen2*>(pPenConst);
    CPDLineCap* caps = pPen && pPen->IsThereLineCap() ? pPen->GetLineCap() : nullptr;
    apCaps[0] = caps && caps->IsThereStartCustomCap() ? caps->GetStartCustomCap() : nullptr;
    apCaps[1] = caps && caps->IsThereEndCustomCap() ? caps->GetEndCustomCap() : nullptr;
}

// A null pen gives false: CustomCapsOf then leaves both entries null, and ArrowOf accepts null.
bool HasArrowCap(const CPDPen2* pPen)
{
    CPDCustomLineCap* caps[2];
    CustomCapsOf(pPen, caps);
    return ArrowOf(caps[0]) || ArrowOf(caps[1]);
}

// Whether the pen strokes in dashes: a custom pattern, or a dash style other
// than solid.
bool IsDashed(const CPDPen2* pPenConst)
{
    CPDPen2* pPen = const_cast<CPDPen2*>(pPenConst);
    CPDDash* dash = pPen && pPen->IsThereDash() ? pPen->GetLineDash() : nullptr;
    if (!dash)
        return false;
    CPDCustomDash* custom = dash->IsThereCustomDash() ? dash->GetCustomDash() : nullptr;
    // A custom pattern counts as dashed whatever the style says. An unknown style such as 9 is
    // mapped to 0, solid, so it does not count.
    return (custom && custom->GetPatterns()) || CPDDrawing::GdipDashStyle(dash->GetDashStyle()) != DashStyleSolid;
}

// The curved figures whose arrow caps the renderer draws itself are
// flattened here, in page units (twips), into polylines whose chords are
// about 8 units: well under a device pixel at any zoom the viewer offers,
// and short enough that the last chord gives the arrow the curve's
// direction at its end.
constexpr double kChord = 8.0;

// Rounds to whole page units and drops a point equal to the one before it, so neighbours in the
// list always differ. A tiny figure can therefore shrink to a single point, which callers must
// expect.
void AppendPoint(std::vector<GpPoint>& out, double x, double y)
{
    const GpPoint p{int(std::lround(x)), int(std::lround(y))};
    if (out.empty() || out.back().X != p.X || out.back().Y != p.Y)
        out.push_back(p);
}

void AppendBezier(std::vector<GpPoint>& out, const double (&x)[4], const double (&y)[4])
{
    // The length of the control polygon is never less than the curve's, so dividing it by kChord
    // gives enough steps: 800 units make 101. The upper bound of 1024 lets chords grow past 8
    // units on curves longer than about 8192.
    const double len = std::hypot(x[1] - x[0], y[1] - y[0]) + std::hypot(x[2] - x[1], y[2] - y[1]) +
                       std::hypot(x[3] - x[2], y[3] - y[2]);
    const int n = std::clamp(int(len / kChord) + 1, 4, 1024);
    // When curves are chained, this start equals the last point already in the list and
    // AppendPoint drops it.
    AppendPoint(out, x[0], y[0]);
    for (int i = 1; i <= n; ++i) {
        const double t = double(i) / n, u = 1 - t;
        // The Bernstein weights of the four control points. At i == n, t is exactly 1 and the
        // first three vanish, so the polyline ends on the curve's own end point.
        const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        AppendPoint(out, a * x[0] + b * x[1] + c * x[2] + d * x[3], a * y[0] + b * y[1] + c * y[2] + d * y[3]);
    }
}

void AppendBezier(std::vector<GpPoint>& out, const GpPoint& p0, const GpPoint& p1, const GpPoint& p2,
                  const GpPoint& p3)
{
    AppendBezier(out, {double(p0.X), double(p1.X), double(p2.X), double(p3.X)},
                 {double(p0.Y), double(p1.Y), double(p2.Y), double(p3.Y)});
}

// Cubic Béziers sharing their ends: 3n + 1 points.
std::vector<GpPoint> BeziersPolyline(const std::vector<GpPoint>& pts)
{
    std::vector<GpPoint> out;
    // A count that is not 3n + 1 gives an empty list, which StrokeWithArrows turns into
    // GenericError.
    if (pts.size() < 4 || (pts.size() - 1) % 3 != 0)
        return out;
    // The step of 3 makes the last point of one curve the first of the next: 7 points give the
    // curves 0 to 3 and 3 to 6.
    for (size_t i = 0; i + 3 < pts.size(); i += 3)
        AppendBezier(out, pts[i], pts[i + 1], pts[i + 2], pts[i + 3]);
    return out;
}

// An arc of the ellipse in `rc`, its angles in degrees measured as the
// drawing library measures them: the direction of the ray from the centre,
// clockwise on the page; the sweep is held to one turn.
std::vector<GpPoint> ArcPolyline(const GpRect& rc, double startDeg, double sweepDeg)
{
    std::vector<GpPoint> out;
    // An empty or inverted rectangle has no ellipse, and a non-finite angle would spoil the step
    // count below; both give an empty list.
    if (rc.Width <= 0 || rc.Height <= 0 || !std::isfinite(startDeg) || !std::isfinite(sweepDeg))
        return out;
    sweepDeg = std::clamp(sweepDeg, -360.0, 360.0);
    const double rx = rc.Width / 2.0, ry = rc.Height / 2.0, cx = rc.X + rx, cy = rc.Y + ry;
    const double kPi = 3.14159265358979323846;
    // The ellipse's own parameter of the ray at `deg`, kept within half a
    // turn of the ray's angle so that a sweep past 180 degrees runs on.
    auto parameter = [&](double deg) {
        // A point of the ellipse is (rx cos phi, ry sin phi), so the ray's angle is not phi unless
        // the radii are equal. With rx 200 and ry 100, a ray at 45 degrees has phi = atan2(2, 1),
        // about 63.4 degrees.
        const double a = deg * kPi / 180;
        double phi = std::atan2(rx * std::sin(a), ry * std::cos(a));
        // atan2 answers within half a turn of zero, so whole turns are added back: a ray at 270
        // degrees comes out as -90, and round((270 + 90) / 360) = 1 turn makes it 270 again.
        phi += 2 * kPi * std::round((a - phi) / (2 * kPi));
        return phi;
    };
    // Both ends are mapped as rays, not the sweep by itself, because equal sweeps cover different
    // ranges of phi. A negative sweep makes `to` smaller than `from`, and the steps below then run
    // backwards.
    const double from = parameter(startDeg), to = parameter(startDeg + sweepDeg);
    // Angle times the larger radius bounds the arc's length. A quarter of a circle of radius 800
    // is about 1257 units, which gives 158 steps.
    const int n = std::clamp(int(std::fabs(to - from) * std::max(rx, ry) / kChord) + 1, 4, 4096);
    for (int i = 0; i <= n; ++i) {
        const double phi = from + (to - from) * i / n;
        AppendPoint(out, cx + rx * std::cos(phi), cy + ry * std::sin(phi));
    }
    return out;
}

// An open cardinal spline through `pts` with `tension`, the `segments`
// segments from point `offset`, as the library makes it of Béziers: each
// point's tangent is tension / 3 of the chord between its neighbours (the
// point itself at the ends). Arguments the library refuses give nothing.
std::vector<GpPoint> CurvePolyline(const std::vector<GpPoint>& pts, int offset, int segments, double tension)
{
    std::vector<GpPoint> out;
    const int n = int(pts.size());
    // n points have n - 1 segments: with 5 points and offset 1, at most 3 segments can be asked
    // for. An empty result makes the stroke fail, as a refusal by the library would.
    if (n < 2 || offset < 0 || segments < 1 || offset + segments > n - 1 || !std::isfinite(tension))
        return out;
    // With tension 0 the tangents vanish, the control points fall on the ends and the segments
    // come out straight.
    const double k = tension / 3;
    std::vector<double> tx(static_cast<size_t>(n)), ty(static_cast<size_t>(n));
    // Tangents are worked out for the whole list, not just the segments drawn, so that part of a
    // curve has the same shape as it has within the whole.
    for (int i = 0; i < n; ++i) {
        const int r = std::min(i + 1, n - 1), l = std::max(i - 1, 0);
        tx[size_t(i)] = k * (pts[size_t(r)].X - pts[size_t(l)].X);
        ty[size_t(i)] = k * (pts[size_t(r)].Y - pts[size_t(l)].Y);
    }
    for (int i = offset; i < offset + segments; ++i) {
        const GpPoint& a = pts[size_t(i)];
        const GpPoint& b = pts[size_t(i + 1)];
        // The control points lie one tangent after `a` and one before `b`. Neighbouring segments
        // use the same tangent at their shared point, which keeps the join smooth.
        AppendBezier(out, {double(a.X), a.X + tx[size_t(i)], b.X - tx[size_t(i + 1)], double(b.X)},
                     {double(a.Y), a.Y + ty[size_t(i)], b.Y - ty[size_t(i + 1)], double(b.Y)});
    }
    return out;
}

// The figures of a path (points with the library's point types: 0 a
// figure's start, 1 a line, 3 a Bézier point, 0x80 closing the figure),
// each flattened. A Bézier short of its three points ends its figure there.
struct Figure
{
    // The flattened outline in page units. Its size is unrelated to `count`, since curves add
    // points and repeated points are dropped.
    std::vector<GpPoint> points;
    bool closed = false;
    // Where the figure stands among the stored points and types.
    size_t first = 0;
    // Counts stored entries, Bézier control points included, so the figure can be cut out of the
    // original arrays again.
    size_t count = 0;
};

std::vector<Figure> PathFigures(const std::vector<GpPoint>& pts, const uint8_t* types)
{
    std::vector<Figure> out;
    for (size_t i = 0; i < pts.size(); ++i) {
        const uint8_t kind = types[i] & 0x07;
        // A point after a closed figure opens a new one even when its type is not 0, and so does
        // the very first point. StrokePathWithArrows corrects the type of such a first point.
        if (kind == 0 || out.empty() || out.back().closed) {
            out.emplace_back();
            out.back().first = i;
        }
        Figure& f = out.back();
        // A curve needs a current point to start from and three stored points in a row of kind 3.
        // The index test comes before the types are read, so the look-ahead stays inside the list.
        if (kind == 3 && !f.points.empty() && i + 2 < pts.size() && (types[i + 1] & 0x07) == 3 &&
            (types[i + 2] & 0x07) == 3) {
            AppendBezier(f.points, f.points.back(), pts[i], pts[i + 1], pts[i + 2]);
            // With the loop's own increment this passes the three points. The closing flag below
            // is then read from the third, the curve's end.
            i += 2;
        } else {
            // A Bézier point that lacks its companions comes here as well and is joined by a
            // straight line.
            AppendPoint(f.points, pts[i].X, pts[i].Y);
        }
        if (types[i] & 0x80)
            f.closed = true;
        f.count = i + 1 - f.first;
    }
    return out;
}

// Shortens a polyline by `cut`, measured along it, at its end (or start);
// its other end remains, doubled when nothing else does.
void TrimFigure(std::vector<GpPoint>& pts, bool atEnd, double cut)
{
    // Trimming at the start is done as trimming at the end of the reversed list, which is turned
    // back afterwards.
    if (!atEnd)
        std::reverse(pts.begin(), pts.end());
    // Whole segments are removed until one is longer than what is left to cut. With last segments
    // of 30 and 10 and a cut of 25, the 10 goes, 15 remains, and the 30 is shortened by the factor
    // (30 - 15) / 30 = 0.5.
    while (cut > 0 && pts.size() >= 2) {
        const GpPoint a = pts[pts.size() - 2], b = pts.back();
        const double seg = std::hypot(double(b.X - a.X), double(b.Y - a.Y));
        if (seg > cut) {
            const double f = (seg - cut) / seg;
            pts.back() = GpPoint{int(std::lround(a.X + (b.X - a.X) * f)), int(std::lround(a.Y + (b.Y - a.Y) * f))};
            break;
        }
        // A segment exactly as long as the cut goes entirely, and the figure then ends at the
        // point before it.
        cut -= seg;
        pts.pop_back();
    }
    // A cut longer than the figure leaves one point; doubling it keeps the two points that a line
    // needs. An empty list stays empty.
    if (pts.size() == 1)
        pts.push_back(pts[0]);
    if (!atEnd)
        std::reverse(pts.begin(), pts.end());
}

// A bitmap's image for one request and the rows it reads: both go when the
// request ends.
struct BitmapImage {
    BitmapImage(CPDDrawing* pDrawing, const CPDBitmap2* pBitmap) : pImage(pDrawing->CreateGdipImage(pBitmap, &pPixels))
    {
    }
    // The image reads the rows in place, so it must go before they are freed.
    ~BitmapImage()
    {
        pImage.reset();
        PDFreeMem(pPixels);
    }
    // A copy would free the same rows a second time.
    BitmapImage(const BitmapImage&) = delete;
    BitmapImage& operator=(const BitmapImage&) = delete;

    // Must stay declared before pImage. Members are initialised in this order, and CreateGdipImage
    // writes through &pPixels while pImage is being made; in the other order the nullptr would
    // overwrite the address and the rows would leak.
    uint8_t* pPixels = nullptr;
    std::unique_ptr<PDGdipImage> pImage;
};

}  // namespace

// --- Value mappings ----------------------------------------------------------

int CPDDrawing::GdipFillMode(uint8_t v)
{
    return Mapped(v, 1, 0);
}

int CPDDrawing::GdipWrapMode(uint8_t v)
{
    return Mapped(v, 4, 0);
}

int CPDDrawing::GdipDashStyle(uint8_t v)
{
    // The stored number for a custom style lies outside the run 0 to 4 and is translated by
    // itself; other numbers past 4 become solid.
    if (v == 15)
        return DashStyleCustom;
    return Mapped(v, 4, 0);
}

int CPDDrawing::GdipLineJoin(uint8_t v)
{
    // Joins 1 to 3 pass; 0 and unknown values give 0.
    return v >= 1 && v <= 3 ? v : 0;
}

int CPDDrawing::GdipPenAlignment(uint8_t v)
{
    return Mapped(v, 1, 0);
}

int CPDDrawing::GdipLineCap(uint8_t v)
{
    // The valid caps are not one run, so they are listed: 4 to 15 and 21 to 254 are gaps and
    // become 0, the flat cap.
    switch (v) {
    case 0: case 1: case 2: case 3: case 16: case 17: case 18: case 19: case 20: case 255:
        return v;
    default:
        return 0;
    }
}

int CPDDrawing::GdipDashCap(uint8_t v)
{
    // The dash caps skip 1, so Mapped cannot be used: 1 becomes 0 like other unknown values.
    return v == 2 || v == 3 ? v : 0;
}

int CPDDrawing::GdipHatchStyle(uint8_t v)
{
    return Mapped(v, 52, 0);
}

int CPDDrawing::GdipInterpolationMode(uint8_t v)
{
    return Mapped(v, 7, 0);
}

int CPDDrawing::GdipPixelOffsetMode(uint8_t v)
{
    // An unknown value here falls back to a named mode, not to 0, and the same holds for smoothing
    // below.
    return Mapped(v, 4, PixelOffsetModeNone);
}

int CPDDrawing::GdipSmoothingMode(uint8_t v)
{
    return Mapped(v, 4, SmoothingModeAntiAlias);
}

int CPDDrawing::GdipCompositingMode(uint8_t v)
{
    return Mapped(v, 1, 0);
}

int CPDDrawing::GdipCompositingQuality(uint8_t v)
{
    return Mapped(v, 4, 0);
}

PixelFormat CPDDrawing::GdipPixelFormat(uint8_t v)
{
    // The stored number is the index into this table, so its order must not change: 7 is
    // Format24bppRgb. The 14 entries cover 0 to 13, and a larger number is taken as
    // Format32bppArgb.
    static const PixelFormat kFormats[] = {
        Format1bppIndexed, Format4bppIndexed, Format8bppIndexed, Format16bppArgb1555, Format16bppGrayScale,
        Format16bppRgb555, Format16bppRgb565, Format24bppRgb,    Format32bppArgb,     Format32bppPArgb,
        Format32bppRgb,    Format48bppRgb,    Format64bppArgb,   Format64bppPArgb};
    return v < sizeof(kFormats) / sizeof(kFormats[0]) ? kFormats[v] : Format32bppArgb;
}

ARGB CPDDrawing::GdipColor(const tagPDColorAlpha& c)
{
    // Alpha goes into the top byte: alpha 255, red 16, green 32, blue 48 gives 0xFF102030. The
    // casts come before the shifts because a promoted byte shifted by 24 could overflow a signed
    // int.
    return ARGB(c.alpha) << 24 | ARGB(c.red) << 16 | ARGB(c.green) << 8 | c.blue;
}

// --- Construction and state ----------------------------------------------------

CPDDrawing::CPDDrawing(PDGraphicContext* pGC)
{
    // Without a context the constructor stops before the graphics object, the scale and the view
    // origin are set.
    CGraphicContext* gc = pGC ? DvGetGraphicContext(*pGC) : nullptr;
    if (!gc)
        return;
    m_oGraphics.InitGraphicsObj(*pGC);
    // Starting values for the request; SetDrawingMode can replace them one by one.
    m_oGraphics.SetPixelOffsetMode(PixelOffsetModeHighQuality);
    m_oGraphics.SetSmoothingMode(SmoothingModeHighQuality);
    m_oGraphics.SetInterpolationMode(InterpolationModeHighQuality);
    m_oGraphics.SetCompositingQuality(CompositingQualityHighQuality);

    // Stands for 96 pixels per inch, and is kept when there is no display or when it reports no
    // physical size, which would otherwise be a division by zero.
    double w = 96, wmm = 25.4, h = 96, hmm = 25.4;
    if (Display* dpy = gc->m_struXvAsce.dpyOutput) {
        const int s = DefaultScreen(dpy);
        if (DisplayWidthMM(dpy, s) > 0 && DisplayHeightMM(dpy, s) > 0) {
            w = DisplayWidth(dpy, s);
            h = DisplayHeight(dpy, s);
            wmm = DisplayWidthMM(dpy, s);
            hmm = DisplayHeightMM(dpy, s);
        }
    }
    const float zoom = float(PDActiveDocZoom(*pGC));
    // Pixels per twip, with 1440 twips and 25.4 mm to the inch. At 96 pixels per 25.4 mm and zoom
    // 1 this is 96 / 1440, so an inch of 1440 units covers 96 pixels; at zoom 2 it covers 192. The
    // two axes are kept apart because the screen's resolution and the view zoom can differ.
    m_fhFactor = float(w * 25.4 / (wmm * 1440) * zoom * gc->m_viewzoomXFactor);
    m_fvFactor = float(h * 25.4 / (hmm * 1440) * zoom * gc->m_viewzoomYFactor);
    m_nViewOrgX = gc->m_nViewX;
    m_nViewOrgY = gc->m_nViewY;
    // Must follow the factors and the origin, which it turns into the world transform.
    ResetTransform();
}

bool CPDDrawing::SetTransform(const CPDMatrix* pMatrix)
{
    // A missing matrix is no error: the transform in force stays as it is.
    if (!pMatrix)
        return true;
    const tagPDMatrix& m = const_cast<CPDMatrix*>(pMatrix)->GetMatrix();
    const double fh = m_fhFactor, fv = m_fvFactor;
    // The record's offset is in page units and is scaled, while the view origin is added unscaled.
    // An offset of 1440 at 1/15 pixel per unit with an origin of 10 lands at 96 + 10 = 106.
    const GpMatrix world{m.m11 * fh, m.m12 * fh, m.m21 * fv, m.m22 * fv, fh * m.m31 + m_nViewOrgX,
                         fv * m.m32 + m_nViewOrgY};
    return m_oGraphics.SetWorldTransform(&world) == Ok;
}

bool CPDDrawing::ResetTransform()
{
    // The base state is the page scale with the view origin, not the identity, so that coordinates
    // are still read as page units after a reset.
    const GpMatrix base{m_fhFactor, 0, 0, m_fvFactor, double(m_nViewOrgX), double(m_nViewOrgY)};
    m_oGraphics.SetWorldTransform(&base);
    return false;
}

bool CPDDrawing::SetDrawingMode(unsigned char uMode, void* pMode)
{
    // For modes 0 to 4, pMode is no pointer but carries the value itself in its low byte. Modes 5
    // and 6 below use it as an address, so it must not be null there.
    const uint8_t v = uint8_t(reinterpret_cast<uintptr_t>(pMode) & 0xFF);
    switch (uMode) {
    case 0:
        return m_oGraphics.SetPixelOffsetMode(GdipPixelOffsetMode(v)) == Ok;
    case 1:
        return m_oGraphics.SetSmoothingMode(GdipSmoothingMode(v)) == Ok;
    case 2:
        return m_oGraphics.SetCompositingQuality(GdipCompositingQuality(v)) == Ok;
    case 3:
        return m_oGraphics.SetCompositingMode(GdipCompositingMode(v)) == Ok;
    case 4:
        return m_oGraphics.SetInterpolationMode(GdipInterpolationMode(v)) == Ok;
    case 5: {
        // Points to two 32-bit integers, x and then y.
        const int32_t* xy = static_cast<const int32_t*>(pMode);
        return m_oGraphics.SetRenderingOrigin(xy[0], xy[1]) == Ok;
    }
    case 6: {
        // Points to four bytes in the member order of tagPDColorAlpha. Unlike the other modes this
        // one draws at once: it fills the surface with the colour.
        const uint8_t* c = static_cast<const uint8_t*>(pMode);
        return m_oGraphics.Clear(GdipColor(tagPDColorAlpha{c[0], c[1], c[2], c[3]})) == Ok;
    }
    default:
        return false;
    }
}

bool CPDDrawing::SetClip(unsigned char, const CPDRegion2*)
{
    return false;
}

bool CPDDrawing::ResetClip()
{
    return m_oGraphics.ResetClip() == Ok;
}

bool CPDDrawing::TranslateClip(const tagPDPoint& offset)
{
    return m_oGraphics.TranslateClip(offset.x, offset.y) == Ok;
}

// --- Regions and paths ----------------------------------------------------------

bool CPDDrawing::FillRegion(const CPDRegion2* pRegion, const CPDBrush2* pBrush, IPDPageContext* pPage)
{
    // Both objects last for this call. When either cannot be made, nothing is drawn and the answer
    // is false.
    std::unique_ptr<PDGdipBrush> brush(CreateGdipBrush(pBrush, pPage));
    std::unique_ptr<PDGdipRegion> region(CreateGdipRegion(pRegion));
    if (!brush || !region)
        return false;
    return m_oGraphics.FillRegion(brush.get(), region.get()) == Ok;
}

PDGdipPath* CPDDrawing::CreateGdipGraphicsPath(CPDGraphicsPath* pPath)
{
    CPDPathData* data = pPath ? pPath->GetPathData() : nullptr;
    if (!data || !data->GetPoints() || !data->GetTypes())
        return nullptr;
    // The list may be cut to 65535 points, and the path is given the length after the cut. The
    // type array must hold at least that many bytes.
    const std::vector<GpPoint> pts = CreateGdipPoints(data->GetPoints(), data->GetPointsCount());
    return new (std::nothrow) PDGdipPath(pts.data(), data->GetTypes(), int(pts.size()),
                                         GdipFillMode(pPath->GetFillMode()));
}

// Makes a library region from one unit; the caller owns the result. Null means that the unit has
// no usable data or an unknown type, which differs from a valid region that is empty.
PDGdipRegion* CPDDrawing::CreateGdipRegion(CPDRegionUnit* pUnit)
{
    if (!pUnit)
        return nullptr;
    switch (pUnit->GetType()) {
    case PD_RGN_EMPTY: {
        PDGdipRegion* r = new (std::nothrow) PDGdipRegion();
        if (r)
            r->MakeEmpty();
        return r;
    }
    case PD_RGN_INFINITE:
        // A new library region is infinite, so this case needs nothing more, and the empty and
        // rectangle cases have to call MakeEmpty first.
        return new (std::nothrow) PDGdipRegion();
    case PD_RGN_RECTS: {
        CPDRects* rects = pUnit->GetRects();
        if (!rects || !rects->GetRects())
            return nullptr;
        PDGdipRegion* r = new (std::nothrow) PDGdipRegion();
        if (!r)
            return nullptr;
        // Joining rectangles to an infinite region would leave it infinite. A list with no
        // rectangles thus ends as an empty region, not as null.
        r->MakeEmpty();
        for (uint32_t i = 0; i < ListCount(rects->GetRectsNum()); ++i)
            r->Union(RectOf(rects->GetRects()[i]));
        return r;
    }
    case PD_RGN_PATH: {
        std::unique_ptr<PDGdipPath> path(CreateGdipGraphicsPath(pUnit->GetPath()));
        return path ? new (std::nothrow) PDGdipRegion(path.get()) : nullptr;
    }
    default:
        return nullptr;
    }
}

PDGdipRegion* CPDDrawing::CreateGdipRegion(const CPDRegion2* pRegionConst)
{
    CPDRegion2* pRegion = const_cast<CPDRegion2*>(pRegionConst);
    if (!pRegion || pRegion->GetUnitCount() == 0)
        return nullptr;
    std::unique_ptr<PDGdipRegion> current;
    try {
        // Units are applied in stored order, each acting on the result of those before it, so
        // their order matters. A unit that cannot be read is passed over.
        for (uint32_t i = 0; i < ListCount(pRegion->GetUnitCount()); ++i) {
            CPDRegionUnit* unit = nullptr;
            uint8_t action = 0;
            if (!pRegion->GetUnit(i, unit, action) || !unit)
                continue;
            // Actions 0 and 1 start afresh and drop what was built so far. If this unit gives no
            // region, `current` is null and the combining units after it are skipped until another
            // one starts anew.
            if (action <= 1) {
                current.reset(CreateGdipRegion(unit));
            } else if (action <= 6 && current) {
                // Actions 2 to 6 become modes 1 to 5, which GDI+ numbers intersect, union, xor,
                // exclude and complement. Mode 0, replace, is what actions 0 and 1 do above.
                const int mode = action - 1;
                if (unit->GetType() == PD_RGN_PATH) {
                    std::unique_ptr<PDGdipPath> path(CreateGdipGraphicsPath(unit->GetPath()));
                    if (path)
                        current->CombineRegionPath(path.get(), mode);
                } else if (unit->GetType() == PD_RGN_RECTS && unit->GetRects() && unit->GetRects()->GetRects() &&
                           unit->GetRects()->GetRectsNum() > 0) {
                    // A combination takes the first rectangle of the list and does not look at the
                    // rest.
                    const GpRect rc = RectOf(unit->GetRects()->GetRects()[0]);
                    current->CombineRegionRectI(&rc, mode);
                }
            } else if (action == 7 && current && unit->GetType() == PD_RGN_RECTS && unit->GetRects() &&
                       unit->GetRects()->GetRects() && unit->GetRects()->GetRectsNum() > 0) {
                // For a shift the rectangle is just a carrier: left and top are the distances, and
                // right and bottom are not read.
                const tagPDRect& rc = unit->GetRects()->GetRects()[0];
                current->Translate(int(rc.left), int(rc.top));
            }
        }
    } catch (...) {
        // Building the point lists can run out of memory and throw. The unique_ptr frees the
        // partial region, and the caller sees null as for other failures.
        return nullptr;
    }
    // Ownership passes to the caller. The result is null when no unit ever started a region.
    return current.release();
}

// --- Brushes and pens -------------------------------------------------------------

PDGdipBrush* CPDDrawing::CreateGdipBrush(const CPDBrush2* pBrushConst, IPDPageContext* pPage)
{
    CPDBrush2* pBrush = const_cast<CPDBrush2*>(pBrushConst);
    if (!pBrush)
        return nullptr;
    // The caller owns the brush. A null result, for a missing part or an unknown type, is read by
    // the drawing methods as "no fill". pPage is passed on to the kinds that fetch a bitmap or a
    // matrix through it.
    switch (pBrush->GetType()) {
    case PD_BRUSH_SOLID:
        return new (std::nothrow) PDGdipSolidBrush(GdipColor(pBrush->GetColor()));
    case PD_BRUSH_HATCH: {
        CPDHatchBrush* h = pBrush->GetHatchBrush();
        if (!h)
            return nullptr;
        return new (std::nothrow)
            PDGdipHatchBrush(GdipHatchStyle(h->GetStyle()), GdipColor(h->GetForeColor()), GdipColor(h->GetBackColor()));
    }
    case PD_BRUSH_TEXTURE:
        return CreateGdipTextureBrush(pBrush, pPage);
    case PD_BRUSH_PATH_GRADIENT:
        return CreateGdipPathGradientBrush(pBrush, pPage);
    case PD_BRUSH_LINEAR_GRADIENT:
        return CreateGdipLinearGradientBrush(pBrush, pPage);
    default:
        return nullptr;
    }
}

namespace {

// Colours and positions are set together or not at all. The positions must hold at least as many
// values as there are colours, since the colour count is used for both.
template <typename Brush>
void SetInterpolation(Brush* b, CPDGradientBase* g)
{
    CPDInterpColors* ic = g->IsThereInterpColors() ? g->GetInterpColors() : nullptr;
    if (!ic || !ic->GetColors())
        return;
    const std::vector<ARGB> colors = CPDDrawing::CreateGdipColors(ic->GetColors(), ic->GetCount());
    if (!colors.empty() && ic->GetBlendPositions())
        b->SetInterpolationColors(colors.data(), ic->GetBlendPositions(), int(colors.size()));
}

// Bell and triangular blends of a path gradient are stored times 1000.
template <typename Brush>
void SetBlend(Brush* b, CPDGradientBase* g, float divisor)
{
    // At most one blend is applied, chosen by the stored type; when its data is missing the brush
    // keeps the blend it was made with.
    switch (g->GetBlendType()) {
    case PD_BLEND_BELL:
        // The X and Y values are the focus and scale of the library call. With the path gradient's
        // divisor of 1000 a stored 500 becomes 0.5; the linear gradient passes 1 and keeps its
        // values.
        if (CPDScaleColors* s = g->GetBellShapeBlend())
            b->SetBlendBellShape(s->GetXScaleFactors() / divisor, s->GetYScaleFactors() / divisor);
        break;
    case PD_BLEND_TRIANGULAR:
        if (CPDScaleColors* s = g->GetTriangularShapeBlend())
            b->SetBlendTriangularShape(s->GetXScaleFactors() / divisor, s->GetYScaleFactors() / divisor);
        break;
    // Factors and positions are passed undivided, and both lists must hold the blend count.
    case PD_BLEND_FACTORS:
        if (CPDFactorsBlend* f = g->GetFactorsBlend())
            if (f->GetBlendFactors() && f->GetBlendPositions())
                b->SetBlend(f->GetBlendFactors(), f->GetBlendPositions(), int(ListCount(f->GetBlendCount())));
        break;
    default:
        break;
    }
}

// A part's matrix, its six values as they are, onto a library object.
template <typename Target>
void SetMatrix(Target* t, CPDMatrix* m)
{
    // Without a matrix the object keeps the transform it was made with.
    if (!m)
        return;
    const GpMatrix gm = MatrixOf(m);
    t->SetTransform(&gm);
}

// What both gradients share, in order: wrap mode, interpolation colours,
// blend and matrix.
template <typename Brush>
void SetGradientParts(Brush* b, CPDGradientBase* g, IPDPageContext* pPage, float divisor)
{
    b->SetWrapMode(CPDDrawing::GdipWrapMode(g->GetWrapMode()));
    SetInterpolation(b, g);
    SetBlend(b, g, divisor);
    if (g->IsThereTransform())
        SetMatrix(b, g->GetTransform(pPage));
}

}  // namespace

PDGdipBrush* CPDDrawing::CreateGdipLinearGradientBrush(CPDBrush2* pBrush, IPDPageContext* pPage)
{
    CPDLinearGradientBrush* g = pBrush->GetLinearGradientBrush();
    if (!g)
        return nullptr;
    PDGdipLineBrush* b =
        new (std::nothrow) PDGdipLineBrush(PointOf(g->GetStartPoint()), PointOf(g->GetEndPoint()),
                                           GdipColor(g->GetStartColor()), GdipColor(g->GetEndColor()));
    if (!b)
        return nullptr;
    // The two end colours given above stay in force unless interpolation colours are stored. The
    // divisor of 1 leaves blend values as they are.
    SetGradientParts(b, g, pPage, 1.0f);
    if (g->GetGammaCorrection())
        b->SetGammaCorrection(1);
    return b;
}

PDGdipBrush* CPDDrawing::CreateGdipPathGradientBrush(CPDBrush2* pBrush, IPDPageContext* pPage)
{
    CPDPathGradientBrush* g = pBrush->GetPathGradientBrush();
    if (!g)
        return nullptr;
    // The path is the shape of the gradient, so without one there is no brush and the figure stays
    // unfilled.
    std::unique_ptr<PDGdipPath> path(CreateGdipGraphicsPath(g->GetPath()));
    if (!path)
        return nullptr;
    PDGdipPathBrush* b = new (std::nothrow) PDGdipPathBrush(path.get());
    path.reset();
    if (!b)
        return nullptr;
    b->SetCenterColor(GdipColor(g->GetCenterColor()));
    b->SetCenterPoint(GpPointF{REAL(g->GetCenterPoint().x), REAL(g->GetCenterPoint().y)});
    const std::vector<ARGB> surround = CreateGdipColors(g->GetSurroundColors(), g->GetSurroundColorsCount());
    // The library takes the count by address, so it needs a variable of its own here. An empty
    // list is not sent at all.
    if (!surround.empty()) {
        int n = int(surround.size());
        b->SetSurroundColors(surround.data(), &n);
    }
    SetGradientParts(b, g, pPage, 1000.0f);
    // The focus scales are fractions stored times 1000: 250 and 500 become 0.25 and 0.5.
    if (g->IsThereScaleColors())
        if (CPDScaleColors* s = g->GetScaleColors())
            b->SetFocusScales(s->GetXScaleFactors() / 1000.0f, s->GetYScaleFactors() / 1000.0f);
    return b;
}

PDGdipBrush* CPDDrawing::CreateGdipTextureBrush(CPDBrush2* pBrush, IPDPageContext* pPage)
{
    CPDTextureBrush* t = pBrush->GetTextureBrush();
    if (!t)
        return nullptr;
    // Holds the image and its rows until this method returns. A bitmap that cannot be turned into
    // an image gives no brush.
    BitmapImage image(this, t->GetBitmap(pPage));
    PDGdipTextureBrush* b = nullptr;
    if (image.pImage) {
        b = new (std::nothrow) PDGdipTextureBrush(image.pImage.get(), GdipWrapMode(t->GetWrapMode()));
        if (b && t->IsThereTransform())
            SetMatrix(b, t->GetTransform(pPage));
    }
    return b;
}

// Builds the library's cap from either an arrow or a path and sets it on one end of the pen. When
// the cap or one of its parts is missing, the pen is left unchanged.
void CPDDrawing::SetCustomLineCap(PDGdipPen* pPen, CPDCustomLineCap* pCap, bool bStart)
{
    if (!pCap)
        return;
    std::unique_ptr<PDGdipCustomLineCap> cap;
    if (pCap->IsThereArrowCap()) {
        CPDArrowCap* a = pCap->GetArrowCap();
        if (!a)
            return;
        // Height comes before width in this constructor. Both are in pen widths, like the sizes
        // that StrokeWithArrows works with.
        PDGdipAdjustableArrowCap* arrow = new (std::nothrow)
            PDGdipAdjustableArrowCap(REAL(a->GetHeight()), REAL(a->GetWidth()), a->GetFillState() != 0);
        if (!arrow)
            return;
        arrow->SetMiddleInset(REAL(a->GetMiddleInset()));
        cap.reset(arrow);
    } else {
        // GetPathCap sets this flag, which tells whether the path is to be filled or stroked.
        bool bFill = true;
        CPDPathCap* pc = pCap->GetPathCap(bFill);
        if (!pc)
            return;
        std::unique_ptr<PDGdipPath> path(CreateGdipGraphicsPath(pc->GetFillOrStrokePath()));
        if (!path)
            return;
        // The path goes into one of the first two arguments and the other is null, depending on
        // bFill.
        cap.reset(new (std::nothrow) PDGdipCustomLineCap(bFill ? path.get() : nullptr, bFill ? nullptr : path.get(),
                                                         GdipLineCap(pc->GetBaseCap()), REAL(pc->GetInset())));
    }
    if (!cap)
        return;
    cap->SetStrokeCaps(GdipLineCap(pCap->GetStartCapStyle()), GdipLineCap(pCap->GetEndCapStyle()));
    cap->SetStrokeJoin(GdipLineJoin(pCap->GetJoinStyle()));
    // The scale is stored in hundredths: 150 makes the cap 1.5 times as large. StrokeWithArrows
    // applies the same factor to the arrows it draws.
    cap->SetWidthScale(pCap->GetWidthStyle() * 0.01f);
    if (bStart)
        pPen->SetCustomStartCap(cap->m_pGpCustomLineCap);
    else
        pPen->SetCustomEndCap(cap->m_pGpCustomLineCap);
}

// The pen with its arrows as library caps; the caller owns it and null means "no stroke". Dashed
// open figures with arrows use BuildPen with arrows apart instead.
PDGdipPen* CPDDrawing::CreateGdipPen(const CPDPen2* pPenConst, IPDPageContext* pPage)
{
    return BuildPen(pPenConst, pPage, false);
}

PDGdipPen* CPDDrawing::BuildPen(const CPDPen2* pPenConst, IPDPageContext* pPage, bool bArrowsApart)
{
    CPDPen2* pPen = const_cast<CPDPen2*>(pPenConst);
    if (!pPen)
        return nullptr;
    PDGdipPen* pen = nullptr;
    // Style 0 is a plain colour. Other styles paint with a brush, and if that cannot be made there
    // is no pen either. The width of 1 is replaced below.
    if (pPen->GetStyle() == 0) {
        pen = new (std::nothrow) PDGdipPen(GdipColor(pPen->GetColor()), 1.0f);
    } else {
        std::unique_ptr<PDGdipBrush> brush(CreateGdipBrush(pPen->GetBrush(pPage), pPage));
        if (!brush)
            return nullptr;
        pen = new (std::nothrow) PDGdipPen(brush.get(), 1.0f);
    }
    if (!pen)
        return nullptr;
    // The width is in page units; the world transform scales it with the figure.
    pen->SetWidth(REAL(pPen->GetWidth()));
    // The limit is stored in hundredths: 1000 becomes 10.
    pen->SetMiterLimit(pPen->GetMeterLimit() / 100.0f);
    pen->SetAlignment(GdipPenAlignment(pPen->GetAlignment()));
    pen->SetLineJoin(GdipLineJoin(pPen->GetJoinStyle()));
    if (CPDDash* dash = pPen->IsThereDash() ? pPen->GetLineDash() : nullptr) {
        CPDCustomDash* custom = dash->IsThereCustomDash() ? dash->GetCustomDash() : nullptr;
        // A custom pattern wins over the stored dash style. Its lengths are in multiples of the
        // pen width.
        if (custom && custom->GetPatterns())
            pen->SetDashPattern(custom->GetPatterns(), int(ListCount(custom->GetPatternsCount())));
        else
            pen->SetDashStyle(GdipDashStyle(dash->GetDashStyle()));
        pen->SetDashCap(GdipDashCap(dash->GetCapStyle()));
        pen->SetDashOffset(REAL(dash->GetDashOffset()));
    }
    // A custom cap takes precedence over the plain cap style of the same end, and the two ends are
    // decided independently.
    if (CPDLineCap* caps = pPen->IsThereLineCap() ? pPen->GetLineCap() : nullptr) {
        CPDCustomLineCap* start = caps->IsThereStartCustomCap() ? caps->GetStartCustomCap() : nullptr;
        CPDCustomLineCap* end = caps->IsThereEndCustomCap() ? caps->GetEndCustomCap() : nullptr;
        // An arrow drawn apart leaves its end of the stroke flat.
        if (bArrowsApart && ArrowOf(start))
            pen->SetStartCap(LineCapFlat);
        else if (start)
            SetCustomLineCap(pen, start, true);
        else
            pen->SetStartCap(GdipLineCap(caps->GetStartCapStyle()));
        if (bArrowsApart && ArrowOf(end))
            pen->SetEndCap(LineCapFlat);
        else if (end)
            SetCustomLineCap(pen, end, false);
        else
            pen->SetEndCap(GdipLineCap(caps->GetEndCapStyle()));
    }
    // Without a stored compound list the pen draws one solid band across its width.
    if (CPDCompound* c = pPen->IsThereCompound() ? pPen->GetLineCompound() : nullptr)
        if (c->GetCompounds())
            pen->SetCompoundArray(c->GetCompounds(), int(ListCount(c->GetCompoundsCount())));
    if (pPen->IsThereTransform())
        SetMatrix(pen, pPen->GetTransform(pPage));
    return pen;
}

// --- Images -----------------------------------------------------------------------

// The library reads Format24bppRgb rows as 4 bytes a pixel: 3-byte rows
// are spread into 4-byte cells (blue, green, red, 255), which it would
// otherwise read askew and past their end. No rows when memory runs out.
void CPDDrawing::WidenRgbRows(tagPDDecodedBitmap& d)
{
    // Worked out in 64 bits because the product of two large sides overflows 32; a result past
    // 0x7FFFFFFF is treated like a failed allocation.
    const uint64_t nWide = 4 * uint64_t(d.nWidth) * uint64_t(d.nHeight);
    auto* wide = nWide <= 0x7FFFFFFF ? static_cast<uint8_t*>(PDAllocMem(DWORD(nWide))) : nullptr;
    if (wide) {
        for (int32_t y = 0; y < d.nHeight; ++y) {
            // Source rows are nStride apart and may be padded, while the new rows are packed. At
            // least 3 * nWidth bytes must be readable in each, which DecodeBitmap checks before it
            // calls this.
            const uint8_t* s = d.pRows + int64_t(y) * d.nStride;
            uint8_t* o = wide + int64_t(y) * 4 * d.nWidth;
            for (int32_t x = 0; x < d.nWidth; ++x, s += 3, o += 4) {
                o[0] = s[0];
                o[1] = s[1];
                o[2] = s[2];
                o[3] = 0xFF;
            }
        }
    }
    // The narrow rows are freed whether or not the wide ones were made, so `d` owns one buffer or
    // none.
    PDFreeMem(d.pRows);
    d.pRows = wide;
    d.nStride = 4 * d.nWidth;
}

// The rows a gzip-coded memory bitmap or a JPEG stream decodes to (none when
// they do not), bounded by what a page shows and, for the gzip stream, by
// what its bytes can inflate to.
tagPDDecodedBitmap CPDDrawing::DecodeBitmap(CPDBitmap2* pBitmap)
{
    tagPDDecodedBitmap d;
    if (pBitmap->IsMemoryBitmap()) {
        const int width = pBitmap->GetSize().width;
        const int height = pBitmap->GetSize().height;
        const PixelFormat format = GdipPixelFormat(pBitmap->GetPixelFormat());
        // In 64 bits, so that the products in the test below do not overflow for ordinary values.
        // A row of 10 pixels at 24 bits needs 240 bits: a stride of 30 passes and 29 is refused.
        const uint64_t stride = pBitmap->GetStride();
        // Rows shorter than the format's pixels, or fewer bytes than the
        // rows, would be read past their end by the library.
        if (width <= 0 || height <= 0 || stride * 8 < uint64_t(width) * uint64_t(BitsPerPixel(format)) ||
            stride * uint64_t(height) > 0x7FFFFFFF || !PDPictureFits(width, height, "memory bitmap"))
            return d;
        // The size asked for is exactly the stored rows, stride times height, which the test above
        // keeps within 31 bits.
        d.pRows = ZipDecompress(pBitmap->GetBits(), pBitmap->GetBitsSize(), DWORD(stride * uint64_t(height)));
        d.nWidth = width;
        d.nHeight = height;
        d.nStride = int32_t(stride);
        d.nFormat = format;
        // nFormat stays Format24bppRgb after the rows are widened, because four bytes a pixel is
        // how the library reads that format.
        if (format == Format24bppRgb && d.pRows)
            WidenRgbRows(d);
        return d;
    }
    int stride = 0, w = 0, h = 0;
    // The decoder reports the stride and the size from the stream itself; the size recorded with
    // the bitmap is not used here.
    d.pRows = JpegDecompressBitmapForGDIPLUS(pBitmap->GetBits(), pBitmap->GetBitsSize(), &stride, &w, &h);
    d.nWidth = w;
    d.nHeight = h;
    d.nStride = stride;
    // Four bytes a pixel (blue, green, red, 255): the library reads this
    // format's rows so, the fourth byte ignored.
    d.nFormat = Format24bppRgb;
    return d;
}

PDGdipImage* CPDDrawing::CreateGdipImage(const CPDBitmap2* pBitmapConst, uint8_t** ppPixels)
{
    // Refused because decoded rows would have nobody to free them. Otherwise *ppPixels is null or
    // holds rows that the caller frees with PDFreeMem, after deleting the image.
    if (!ppPixels)
        return nullptr;
    *ppPixels = nullptr;
    CPDBitmap2* pBitmap = const_cast<CPDBitmap2*>(pBitmapConst);
    if (!pBitmap || !pBitmap->GetBits() || pBitmap->GetBitsSize() == 0)
        return nullptr;
    // Raw memory bitmaps and JPEG streams are decoded here into rows that the image then reads.
    // Other kinds go to the library's own loader as encoded bytes, and *ppPixels stays null.
    if (pBitmap->IsMemoryBitmap() || pBitmap->GetType() == PD_BMP_JPEG) {
        const tagPDDecodedBitmap d = DecodeBitmap(pBitmap);
        if (!d.pRows)
            return nullptr;
        PDGdipImage* image = new (std::nothrow) PDGdipImage();
        if (!image) {
            // *ppPixels has not been set yet, so the caller could not free these rows.
            PDFreeMem(d.pRows);
            return nullptr;
        }
        image->LoadImageFromScan0(d.nWidth, d.nHeight, d.nStride, PixelFormat(d.nFormat), d.pRows);
        *ppPixels = d.pRows;
        return image;
    }
    std::unique_ptr<PDGdipImage> image(new (std::nothrow) PDGdipImage());
    if (!image || image->LoadImageFromBuffer(pBitmap->GetBits(), int(pBitmap->GetBitsSize())) != Ok)
        return nullptr;
    return image.release();
}

bool CPDDrawing::DrawImage(const CPDBitmap2* pBitmap, const tagPDPoint& UL, const tagPDPoint& UR,
                           const tagPDPoint& LL, const tagPDPoint& OrgPosition, const tagPDSize& OrgSize)
{
    BitmapImage image(this, pBitmap);
    if (!image.pImage)
        return false;
    // Three corners fix a parallelogram, which allows turned and slanted pictures; the fourth is
    // UR + LL - UL. Corners (0, 0), (100, 0) and (20, 50) put it at (120, 50).
    const GpPoint pts[3] = {PointOf(UL), PointOf(UR), PointOf(LL)};
    // The source rectangle is counted in pixels of the image, not in page units.
    return m_oGraphics.DrawImage(image.pImage.get(), pts, 3, OrgPosition.x, OrgPosition.y, OrgSize.width, OrgSize.height,
                                 UnitPixel, nullptr) == Ok;
}

namespace {

// The library's form of each item of a list (at most kMaxListItems); none
// for a missing list.
template <class Out, class In, class Convert>
std::vector<Out> ListOf(const In* items, uint32_t n, Convert convert)
{
    std::vector<Out> out;
    // A null list gives an empty result whatever count is stored with it.
    if (!items)
        return out;
    out.reserve(ListCount(n));
    for (uint32_t i = 0; i < ListCount(n); ++i)
        out.push_back(convert(items[i]));
    return out;
}

}  // namespace

std::vector<GpPoint> CPDDrawing::CreateGdipPoints(const tagPDPoint* pts, uint32_t n)
{
    return ListOf<GpPoint>(pts, n, PointOf);
}

std::vector<GpRect> CPDDrawing::CreateGdipRects(const tagPDRect* rects, uint32_t n)
{
    return ListOf<GpRect>(rects, n, RectOf);
}

std::vector<ARGB> CPDDrawing::CreateGdipColors(const tagPDColorAlpha* colors, uint32_t n)
{
    return ListOf<ARGB>(colors, n, GdipColor);
}

// --- Vectors ------------------------------------------------------------------------

// The library draws an arrow cap as a path stroked with the pen, dashes
// and all: a dashed line ends in a notched blob. For a dashed pen the
// renderer draws the arrow itself instead, as a polygon filled (or, for an open arrow,
// outlined with the pen undashed) the way polygon fills are drawn, and the
// dashes end where the arrow's middle begins. Sizes are in pen widths times
// the cap's width scale, the tip at the line's end.
GpStatus CPDDrawing::StrokeWithArrows(const CPDPen2* pPenData, IPDPageContext* pPage, std::vector<GpPoint> pts)
{
    // Arrow ends of this pen are flat. Lacking them, the library would add its own caps to the
    // arrows drawn below.
    std::unique_ptr<PDGdipPen> pen(BuildPen(pPenData, pPage, true));
    if (!pen || pts.size() < 2)
        return GenericError;
    CPDCustomLineCap* caps[2];
    CustomCapsOf(pPenData, caps);
    struct Head {
        std::vector<GpPoint> polygon;
        bool filled;
    };
    // The arrowheads are collected first and painted after the stroke, so they lie over its ends.
    std::vector<Head> heads;
    const double width = const_cast<CPDPen2*>(pPenData)->GetWidth();
    // Both arrows stand on the figure as given; the stroke is shortened
    // after.
    double cuts[2] = {0, 0};
    // Pass 0 handles the start of the figure and pass 1 its end. An end without an arrow keeps a
    // cut of 0 and so its full length.
    for (int e = 0; e < 2; ++e) {
        CPDArrowCap* arrow = ArrowOf(caps[e]);
        if (!arrow)
            continue;
        const size_t tip = e ? pts.size() - 1 : 0;
        // The direction comes from the nearest point that differs from the tip.
        size_t from = tip;
        for (size_t i = 1; i < pts.size(); ++i) {
            const size_t k = e ? tip - i : tip + i;
            if (pts[k].X != pts[tip].X || pts[k].Y != pts[tip].Y) {
                from = k;
                break;
            }
        }
        // When the points all coincide there is no direction to point in, and the arrow is left
        // out.
        if (from == tip)
            continue;
        // From the inside of the line towards the tip, made one unit long below; len cannot be 0
        // because the two points differ.
        const double dx = pts[tip].X - pts[from].X, dy = pts[tip].Y - pts[from].Y;
        const double len = std::hypot(dx, dy);
        const double ux = dx / len, uy = dy / len;
        // The size of one cap unit on the page. A pen 20 wide at scale 100 gives 20, so an arrow
        // of height 3, width 4 and inset 1 is 60 long, 40 to either side, with its middle 40
        // behind the tip.
        const double unit = width * caps[e]->GetWidthStyle() * 0.01;
        const double height = arrow->GetHeight() * unit, half = arrow->GetWidth() * unit / 2;
        const double middle = height - arrow->GetMiddleInset() * unit;
        const double tx = pts[tip].X, ty = pts[tip].Y;
        auto at = [&](double back, double side) {
            // `back` runs from the tip into the line and `side` across it. For a line running
            // right, at(60, 40) is 60 left of the tip and 40 below it.
            return GpPoint{int(std::lround(tx - ux * back - uy * side)), int(std::lround(ty - uy * back + ux * side))};
        };
        // The order is tip, one barb, middle, other barb. An inset of 0 puts the middle on the
        // base and gives a plain triangle; a positive one notches it.
        heads.push_back({{at(0, 0), at(height, half), at(middle, 0), at(height, -half)}, arrow->GetFillState() != 0});
        // An inset larger than the height puts the middle beyond the tip; the stroke is then left
        // whole, not lengthened.
        cuts[e] = std::max(middle, 0.0);
    }
    for (int e = 0; e < 2; ++e)
        TrimFigure(pts, e == 1, cuts[e]);
    GpStatus st = m_oGraphics.DrawLines(pen.get(), pts.data(), int(pts.size()));
    if (heads.empty())
        return st;
    CPDPen2* pPen = const_cast<CPDPen2*>(pPenData);
    // Filled heads take the pen's own paint, its colour or its brush, so that they match the line.
    std::unique_ptr<PDGdipBrush> brush(pPen->GetStyle() == 0
                                           ? new (std::nothrow) PDGdipSolidBrush(GdipColor(pPen->GetColor()))
                                           : CreateGdipBrush(pPen->GetBrush(pPage), pPage));
    // The same pen outlines the open heads. It may lose its dashes now because the stroke has
    // already been drawn.
    pen->SetDashStyle(DashStyleSolid);
    for (const Head& h : heads) {
        // A filled head without a brush counts as a failure but does not stop the other head from
        // being drawn.
        const GpStatus s = h.filled ? (brush ? m_oGraphics.FillPolygon(brush.get(), h.polygon.data(),
                                                                       int(h.polygon.size()), FillModeAlternate)
                                             : GenericError)
                                    : m_oGraphics.DrawPolygon(pen.get(), h.polygon.data(), int(h.polygon.size()));
        // Keeps the first failure, so a later success cannot hide it.
        if (st == Ok)
            st = s;
    }
    return st;
}

// A path's figures under a pen with arrow caps: an open figure ends in its
// arrows (StrokeWithArrows); a closed one has no ends and is stroked as a
// path of its own with the pen.
GpStatus CPDDrawing::StrokePathWithArrows(const CPDPen2* pPenData, IPDPageContext* pPage, CPDGraphicsPath* pPath)
{
    CPDPathData* data = pPath ? pPath->GetPathData() : nullptr;
    if (!data || !data->GetPoints() || !data->GetTypes())
        return GenericError;
    const std::vector<GpPoint> pts = CreateGdipPoints(data->GetPoints(), data->GetPointsCount());
    // Stays Ok when no figure has two distinct points, so a path with nothing to stroke counts as
    // drawn.
    GpStatus st = Ok;
    std::unique_ptr<PDGdipPen> pen;
    for (const Figure& f : PathFigures(pts, data->GetTypes())) {
        if (f.points.size() < 2)
            continue;
        GpStatus s = GenericError;
        if (!f.closed) {
            s = StrokeWithArrows(pPenData, pPage, f.points);
        } else {
            // Made when the first closed figure turns up and then shared by those after it; a path
            // of open figures never needs it.
            if (!pen)
                pen.reset(CreateGdipPen(pPenData, pPage));
            // The closed figure is cut from the stored points and types, not from the polyline, so
            // the library still draws true curves.
            std::vector<uint8_t> types(data->GetTypes() + f.first, data->GetTypes() + f.first + f.count);
            // The first point of a path must be a start, kind 0, but one that follows a closed
            // figure can carry another kind. Clearing the low three bits turns 0x01 into 0x00 and
            // keeps the flags above them.
            types[0] = uint8_t(types[0] & ~0x07);
            PDGdipPath figure(pts.data() + f.first, types.data(), int(f.count), GdipFillMode(pPath->GetFillMode()));
            if (pen)
                s = m_oGraphics.DrawPath(pen.get(), &figure);
        }
        if (st == Ok)
            st = s;
    }
    return st;
}

namespace {

// Whether a pen's arrow caps are drawn apart from its stroke (StrokeWithArrows):
// a dashed pen with an arrow at an end. Any other pen carries its arrows as
// the library's caps.
bool ArrowsApart(const CPDPen2* pPen)
{
    return HasArrowCap(pPen) && IsDashed(pPen);
}

}  // namespace

// An open figure: its polyline with the arrows drawn apart, or the library's
// figure with the pen. False without a pen.
bool CPDDrawing::StrokeOpenFigure(const CPDPen2* pPenData, IPDPageContext* pPage,
                                  const std::function<GpStatus(PDGdipPen*)>& draw,
                                  const std::function<std::vector<GpPoint>()>& polyline)
{
    if (!pPenData)
        return false;
    // The polyline is worked out in this case alone; otherwise the library gets the original
    // figure through `draw`.
    if (ArrowsApart(pPenData))
        return StrokeWithArrows(pPenData, pPage, polyline()) == Ok;
    std::unique_ptr<PDGdipPen> pen(CreateGdipPen(pPenData, pPage));
    return pen && draw(pen.get()) == Ok;
}

// A figure with an inside: filled when the brush can be made, then stroked
// when the pen can; the last operation's status decides, false when neither
// ran.
bool CPDDrawing::FillAndStroke(const CPDPen2* pPenData, const CPDBrush2* pBrushData, IPDPageContext* pPage,
                               const std::function<GpStatus(PDGdipBrush*)>& fill,
                               const std::function<GpStatus(PDGdipPen*)>& stroke)
{
    std::unique_ptr<PDGdipPen> pen(CreateGdipPen(pPenData, pPage));
    std::unique_ptr<PDGdipBrush> brush(CreateGdipBrush(pBrushData, pPage));
    GpStatus st = GenericError;
    // The fill comes first so that the outline lies on top of it.
    if (brush)
        st = fill(brush.get());
    if (pen)
        st = stroke(pen.get());
    return (brush || pen) && st == Ok;
}

bool CPDDrawing::DrawArc(CPDArc2* pArc, const CPDPen2* pPen, IPDPageContext* pPage)
{
    if (!pArc)
        return false;
    const tagPDArc2& arc = pArc->GetArc();
    const GpRect rc = RectOf(arc.BoundRectangle);
    // Angles are stored in hundredths of a degree: 9000 is 90 degrees. The same values go to the
    // library and to ArcPolyline, so both ways draw the same arc.
    const float start = arc.StartAngle * 0.01f, sweep = arc.SweepAngle * 0.01f;
    return StrokeOpenFigure(
        pPen, pPage, [&](PDGdipPen* pen) { return m_oGraphics.DrawArc(pen, rc, start, sweep); },
        [&] { return ArcPolyline(rc, start, sweep); });
}

bool CPDDrawing::DrawBezier(CPDBezier* pBezier, const CPDPen2* pPen, IPDPageContext* pPage)
{
    if (!pBezier)
        return false;
    // Must point to four control points: the start, two handles and the end.
    const tagPDPoint* p = pBezier->GetBezier().ControlPoint;
    const GpPoint a = PointOf(p[0]), b = PointOf(p[1]), c = PointOf(p[2]), d = PointOf(p[3]);
    return StrokeOpenFigure(
        pPen, pPage, [&](PDGdipPen* pen) { return m_oGraphics.DrawBezier(pen, a, b, c, d); },
        [&] { return BeziersPolyline({a, b, c, d}); });
}

bool CPDDrawing::DrawBeziers(CPDBeziers* pBeziers, const CPDPen2* pPen, IPDPageContext* pPage)
{
    if (!pBeziers || !pBeziers->GetPoints())
        return false;
    const std::vector<GpPoint> pts = CreateGdipPoints(pBeziers->GetPoints(), pBeziers->GetPointsNum());
    return StrokeOpenFigure(
        pPen, pPage, [&](PDGdipPen* pen) { return m_oGraphics.DrawBeziers(pen, pts.data(), int(pts.size())); },
        [&] { return BeziersPolyline(pts); });
}

bool CPDDrawing::DrawClosedCurve(CPDClosedCurve* pCurve, const CPDPen2* pPen, const CPDBrush2* pBrush,
                                 IPDPageContext* pPage)
{
    if (!pCurve || !pCurve->GetPoints())
        return false;
    const std::vector<GpPoint> pts = CreateGdipPoints(pCurve->GetPoints(), pCurve->GetPointsNum());
    // Tension is stored in hundredths: 50 becomes 0.5.
    const float tension = pCurve->GetTension() * 0.01f;
    return FillAndStroke(
        pPen, pBrush, pPage,
        [&](PDGdipBrush* brush) { return m_oGraphics.FillClosedCurve(brush, pts.data(), int(pts.size())); },
        [&](PDGdipPen* pen) { return m_oGraphics.DrawClosedCurve(pen, pts.data(), int(pts.size()), tension); });
}

bool CPDDrawing::DrawCurve(CPDCurve* pCurve, const CPDPen2* pPen, IPDPageContext* pPage)
{
    if (!pCurve || !pCurve->GetPoints())
        return false;
    const std::vector<GpPoint> pts = CreateGdipPoints(pCurve->GetPoints(), pCurve->GetPointsNum());
    // The offset is the index of the first point drawn and the other value the number of segments
    // from there. Neither is checked here; CurvePolyline and the library do that.
    const int offset = int(pCurve->GetOffset()), segments = int(pCurve->GetSegmentsNum());
    const float tension = pCurve->GetTension() * 0.01f;
    return StrokeOpenFigure(
        pPen, pPage,
        [&](PDGdipPen* pen) {
            return m_oGraphics.DrawCurve(pen, pts.data(), int(pts.size()), offset, segments, tension);
        },
        [&] { return CurvePolyline(pts, offset, segments, tension); });
}

bool CPDDrawing::DrawEllipse(CPDEllipse* pEllipse, const CPDPen2* pPen, const CPDBrush2* pBrush,
                             IPDPageContext* pPage)
{
    if (!pEllipse)
        return false;
    const GpRect rc = RectOf(pEllipse->GetRect());
    return FillAndStroke(
        pPen, pBrush, pPage,
        [&](PDGdipBrush* brush) { return m_oGraphics.FillEllipse(brush, rc.X, rc.Y, rc.Width, rc.Height); },
        [&](PDGdipPen* pen) { return m_oGraphics.DrawEllipse(pen, rc.X, rc.Y, rc.Width, rc.Height); });
}

bool CPDDrawing::DrawLine(CPDLine* pLine, const CPDPen2* pPen, IPDPageContext* pPage)
{
    if (!pLine)
        return false;
    const GpPoint a = PointOf(pLine->GetLine().Point[0]), b = PointOf(pLine->GetLine().Point[1]);
    return StrokeOpenFigure(
        pPen, pPage, [&](PDGdipPen* pen) { return m_oGraphics.DrawLine(pen, a, b); },
        [&] { return std::vector<GpPoint>{a, b}; });
}

bool CPDDrawing::DrawLines(CPDLines* pLines, const CPDPen2* pPen, IPDPageContext* pPage)
{
    if (!pLines || !pLines->GetPoints())
        return false;
    const std::vector<GpPoint> pts = CreateGdipPoints(pLines->GetPoints(), pLines->GetPointsNum());
    return StrokeOpenFigure(
        pPen, pPage, [&](PDGdipPen* pen) { return m_oGraphics.DrawLines(pen, pts.data(), int(pts.size())); },
        [&] { return pts; });
}

// A path's open figures under a dashed pen with arrow caps end in arrows
// drawn apart (StrokePathWithArrows), after the fill.
bool CPDDrawing::DrawPath(CPDGraphicsPath* pPath, const CPDPen2* pPen, const CPDBrush2* pBrush,
                          IPDPageContext* pPage)
{
    const bool arrowsApart = ArrowsApart(pPen);
    // No pen is made when the arrows are drawn apart; the whole path would otherwise be stroked a
    // second time with the library's caps.
    std::unique_ptr<PDGdipPen> pen(arrowsApart ? nullptr : CreateGdipPen(pPen, pPage));
    std::unique_ptr<PDGdipBrush> brush(CreateGdipBrush(pBrush, pPage));
    std::unique_ptr<PDGdipPath> path(CreateGdipGraphicsPath(pPath));
    if (!path)
        return false;
    // Later steps overwrite this status, so the result is that of the last one that ran. With
    // neither brush nor pen it stays GenericError.
    GpStatus st = GenericError;
    if (brush)
        st = m_oGraphics.FillPath(brush.get(), path.get());
    if (pen)
        st = m_oGraphics.DrawPath(pen.get(), path.get());
    // Goes back to the stored path, because the library's object does not give the separate
    // figures that the arrows need.
    if (arrowsApart)
        st = StrokePathWithArrows(pPen, pPage, pPath);
    return (brush || pen || arrowsApart) && st == Ok;
}

bool CPDDrawing::DrawPie(CPDPie* pPie, const CPDPen2* pPen, const CPDBrush2* pBrush, IPDPageContext* pPage)
{
    if (!pPie)
        return false;
    const tagPDArc2& arc = pPie->GetArc();
    const GpRect rc = RectOf(arc.BoundRectangle);
    return FillAndStroke(
        pPen, pBrush, pPage,
        [&](PDGdipBrush* brush) { return m_oGraphics.FillPie(brush, rc, arc.StartAngle, arc.SweepAngle); },
        [&](PDGdipPen* pen) { return m_oGraphics.DrawPie(pen, rc, arc.StartAngle, arc.SweepAngle); });
}

bool CPDDrawing::DrawPolygon(CPDPolygon* pPolygon, const CPDPen2* pPen, const CPDBrush2* pBrush,
                             IPDPageContext* pPage)
{
    if (!pPolygon || !pPolygon->GetPoints())
        return false;
    const std::vector<GpPoint> pts = CreateGdipPoints(pPolygon->GetPoints(), pPolygon->GetPointsNum());
    return FillAndStroke(
        pPen, pBrush, pPage,
        [&](PDGdipBrush* brush) {
            return m_oGraphics.FillPolygon(brush, pts.data(), int(pts.size()), FillModeAlternate);
        },
        [&](PDGdipPen* pen) { return m_oGraphics.DrawPolygon(pen, pts.data(), int(pts.size())); });
}

bool CPDDrawing::DrawRect(CPDRect* pRect, const CPDPen2* pPen, const CPDBrush2* pBrush, IPDPageContext* pPage)
{
    if (!pRect)
        return false;
    const GpRect rc = RectOf(pRect->GetRect());
    return FillAndStroke(
        pPen, pBrush, pPage, [&](PDGdipBrush* brush) { return m_oGraphics.FillRectangle(brush, rc); },
        [&](PDGdipPen* pen) { return m_oGraphics.DrawRectangle(pen, rc); });
}

bool CPDDrawing::DrawRects(CPDRects* pRects, const CPDPen2* pPen, const CPDBrush2* pBrush, IPDPageContext* pPage)
{
    if (!pRects || !pRects->GetRects())
        return false;
    // Cut to 65535 rectangles like the other lists; fill and outline use this same copy.
    const std::vector<GpRect> rcs = CreateGdipRects(pRects->GetRects(), pRects->GetRectsNum());
    return FillAndStroke(
        pPen, pBrush, pPage,
        [&](PDGdipBrush* brush) { return m_oGraphics.FillRectangles(brush, rcs.data(), int(rcs.size())); },
        [&](PDGdipPen* pen) { return m_oGraphics.DrawRectangles(pen, rcs.data(), int(rcs.size())); });
}
