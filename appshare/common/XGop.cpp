// Arc geometry and drawing.
#include "appshare/common/XGop.h"

#include "appshare/common/AsTrace.h"
#include "base/OXTrace.h"
#include "docshare/gdi/x11/Blit.h"

#include <cmath>
#include <climits>

namespace appshare {

namespace {

// Draws the arcs, pies, chords and paths of the sharing orders with Xlib. For arc shapes, bounding
// box and radial points become a start angle and an extent in whole degrees, which are scaled to
// X's units when drawn. For paths, ForEachFigure flattens the typed point list into one point
// array per figure and hands each to a stroke or fill step. Colours, line attributes, function and
// clip are set on the caller's GC before drawing and are not restored here, apart from what the
// brush teardown does.
constexpr double kPi = 3.141592653589793;

// Converting an out-of-range double to int is undefined, so such values are clamped. The negated
// test also catches NaN, which ends up as INT_MIN.
int Truncate(double v)
{
    if (!(v > double(INT_MIN) && v < double(INT_MAX)))
        return v > 0 ? INT_MAX : INT_MIN;
    return int(v);
}

// Centre and half axes of a bounding box. a and b are computed from cx and cy, so the centre must
// stay declared before them. Taking the larger edge makes swapped edges give the same ellipse. The
// halving truncates: edges 0 and 5 give centre 2 and half axis 3.
struct Ellipse {
    long cx, cy, a, b;
    Ellipse(int left, int top, int right, int bottom)
        : cx((long(left) + right) / 2),
          cy((long(top) + bottom) / 2),
          a((left > right ? left : right) - cx),
          b((top > bottom ? top : bottom) - cy)
    {
    }
};

}  // namespace

// Angle of a point seen from the centre, in degrees from 0 to 359, counterclockwise from three
// o'clock. The horizontal offset is first scaled by b/a, which turns the ellipse into a circle; X
// measures arc angles in that same skewed way. In the box 0, 0, 200, 100 the point (200, 0) has
// its offset 100 scaled to 50, equal to its height above the centre, so the angle is 45.
int XCalcAngle(int left, int top, int right, int bottom, int x, int y)
{
    const Ellipse e(left, top, right, bottom);
    long xs = x;
    if (e.a > 0 && e.b > 0)
        xs = e.cx + Truncate(double(long(x) - e.cx) / (double(e.a) / double(e.b)));
    // A vertical radial would divide by zero below. The centre itself counts as 90.
    if (xs == e.cx)
        return y > e.cy ? 270 : 90;
    // y grows downwards on X, so cy - y makes angles above the centre positive.
    const int d = Truncate(std::atan(double(e.cy - y) / double(xs - e.cx)) * 180.0 / kPi);
    // atan covers only the right half; the left half is turned by 180 degrees.
    if (xs < e.cx)
        return d + 180;
    // Brings the lower right quarter into range: -45 becomes 315.
    return (d + 360) % 360;
}

// The reverse of XCalcAngle: the point of the ellipse at a skewed angle. For the box 0, 0, 200,
// 100 and angle 45 the tangent 1 is scaled to 0.5, dx is about 70.7 and dy about 35.4, which gives
// (170, 14).
void XCalculateArcPoint(int left, int top, int right, int bottom, int angle, int* pX, int* pY)
{
    const Ellipse e(left, top, right, bottom);
    const int whole = (angle + 360) % 360;
    // Only angles below -360 remain negative here; the outputs are then left as they were.
    if (whole < 0)
        return;
    const double theta = whole;
    double t = std::tan(theta * kPi / 180.0);
    // The axis ratio as a whole percentage; 0 stands for a flat ellipse or a ratio under 1/100,
    // and the tangent is then left unscaled.
    const long scale = e.b != 0 ? e.a * 100 / e.b : 0;
    if (whole % 90 != 0 && scale != 0)
        t = (t * 100.0) / double(scale);
    const double a2 = double(e.a) * double(e.a), b2 = double(e.b) * double(e.b);
    const double denominator = b2 + t * t * a2;
    // Intersects the line of slope t with the ellipse. A box without extent has a zero denominator
    // and yields its centre.
    const double dx = denominator > 0 ? std::sqrt(b2 * a2 / denominator) : 0.0;
    const double dy = std::fabs(t * dx);
    double x, y;
    // dx and dy carry no sign, so the quarter the angle lies in decides the side of the centre.
    if (theta <= 90) {
        x = double(e.cx) + dx;
        y = double(e.cy) - dy;
    } else if (theta <= 180) {
        x = double(e.cx) - dx;
        y = double(e.cy) - dy;
    } else if (theta <= 270) {
        x = double(e.cx) - dx;
        y = double(e.cy) + dy;
    } else {
        x = double(e.cx) + dx;
        y = double(e.cy) + dy;
    }
    if (pX)
        *pX = Truncate(x);
    if (pY)
        *pY = Truncate(y);
}

// Positive extents run counterclockwise, as X expects. From 90 to 0, direction 1 gives 270 and any
// other value gives -90.
void XCalcArcAngles(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2, int arcDirection,
                    int* pStart, int* pExtent)
{
    const int start = XCalcAngle(left, top, right, bottom, x1, y1);
    const int end = XCalcAngle(left, top, right, bottom, x2, y2);
    int extent;
    // Equal angles mean the full ellipse; the formulas below would give 0 and draw nothing.
    if (start == end)
        extent = 360;
    else if (arcDirection == 1)
        extent = (end - start + 360) % 360;
    else
        extent = (end - start - 360) % 360;
    if (pStart)
        *pStart = start;
    if (pExtent)
        *pExtent = extent;
}

namespace {

enum class ArcKind { Arc, Pie, Chord };

// A rectangle of negative width or height would be a huge arc as an X size;
// one of no width or height is a flat one.
bool Inverted(const tagTSRect16& r)
{
    return r.right < r.left || r.bottom < r.top;
}

// Shared body of the three stroke calls. It returns 0 whether or not something was drawn, so
// callers cannot tell a skipped order from a drawn one.
int StrokeArc(ArcKind kind, Display* display, GC gc, Drawable drawable, tagXvPalette* pCTable, tagTSRect16 rc,
              tagTSPoint16 first, tagTSPoint16 second, uint8_t arcDirection, tagTSColor bg, tagTSColor fg,
              uint8_t backMixMode, uint8_t rop2, const tagTSPen* pPen)
{
    if (!display || !gc || !drawable || !pPen || pPen->style == 5 || Inverted(rc))
        return 0;
    XSetForeground(display, gc, ::XGetColor(display, pCTable, fg.c1, fg.c2, fg.c3));
    XSetBackground(display, gc, ::XGetColor(display, pCTable, bg.c1, bg.c2, bg.c3));
    ::XSetLineAttr(display, gc, pCTable, pPen, backMixMode);
    XSetFunction(display, gc, ::XGetRop2(rop2));
    int start = 0, extent = 0;
    XCalcArcAngles(rc.left, rc.top, rc.right, rc.bottom, first.x, first.y, second.x, second.y, arcDirection, &start,
                   &extent);
    // X counts arc angles in 64ths of a degree: 90 becomes 5760.
    XDrawArc(display, drawable, gc, rc.left, rc.top, unsigned(rc.right - rc.left), unsigned(rc.bottom - rc.top),
             start * 64, extent * 64);
    // Halved as in Ellipse, so pie lines start at the centre the angles were measured from.
    const int cx = (rc.left + rc.right) / 2, cy = (rc.top + rc.bottom) / 2;
    if (kind == ArcKind::Pie) {
        XDrawLine(display, drawable, gc, cx, cy, first.x, first.y);
        XDrawLine(display, drawable, gc, cx, cy, second.x, second.y);
    } else if (kind == ArcKind::Chord) {
        XDrawLine(display, drawable, gc, first.x, first.y, second.x, second.y);
    }
    return 0;
}

}  // namespace

int XStrokeArc(Display* display, GC gc, Drawable drawable, tagXvPalette* pCTable, tagTSRect16 boundRect,
               tagTSPoint16 firstRadial, tagTSPoint16 secondRadial, uint8_t arcDirection,
               tagTSColor backgroundColor, tagTSColor foregroundColor, uint8_t backMixMode, uint8_t rop2,
               const tagTSPen* pPen)
{
    return StrokeArc(ArcKind::Arc, display, gc, drawable, pCTable, boundRect, firstRadial, secondRadial,
                     arcDirection, backgroundColor, foregroundColor, backMixMode, rop2, pPen);
}

int XStrokePie(Display* display, GC gc, Drawable drawable, tagXvPalette* pCTable, tagTSRect16 boundRect,
               tagTSPoint16 firstRadial, tagTSPoint16 secondRadial, uint8_t arcDirection,
               tagTSColor backgroundColor, tagTSColor foregroundColor, uint8_t backMixMode, uint8_t rop2,
               const tagTSPen* pPen)
{
    return StrokeArc(ArcKind::Pie, display, gc, drawable, pCTable, boundRect, firstRadial, secondRadial,
                     arcDirection, backgroundColor, foregroundColor, backMixMode, rop2, pPen);
}

int XStrokeChord(Display* display, GC gc, Drawable drawable, tagXvPalette* pCTable, tagTSRect16 boundRect,
                 tagTSPoint16 firstRadial, tagTSPoint16 secondRadial, uint8_t arcDirection,
                 tagTSColor backgroundColor, tagTSColor foregroundColor, uint8_t backMixMode, uint8_t rop2,
                 const tagTSPen* pPen)
{
    return StrokeArc(ArcKind::Chord, display, gc, drawable, pCTable, boundRect, firstRadial, secondRadial,
                     arcDirection, backgroundColor, foregroundColor, backMixMode, rop2, pPen);
}

// Fills with a brush that XCreateTsBrush sets up on the GC. Returns 2 when that fails, otherwise
// 0, also for an inverted rectangle. XFillArc follows the GC's arc mode, which is not set here;
// pie slices are X's default.
int XFillPie(Display* display, GC gc, Drawable drawable, tagXvPalette* pCTable, tagTSRect16 boundRect,
             tagTSPoint16 firstRadial, tagTSPoint16 secondRadial, uint8_t arcDirection, tagTSColor backgroundColor,
             tagTSColor foregroundColor, const tagTSBrush* pBrush, short brushBitmapWidth, short brushBitmapHeight,
             uint8_t brushBitmapBitsPerPixel, const tagTSColorRGB* brushColorTable, const uint8_t* brushBitmapData,
             IXBrushTiles* pPixmapCacheMgr)
{
    if (!display || !gc || !drawable)
        return 0;
    if (::XCreateTsBrush(display, drawable, gc, pCTable, backgroundColor, foregroundColor, pBrush, brushBitmapWidth,
                         brushBitmapHeight, brushBitmapBitsPerPixel, brushColorTable, brushBitmapData,
                         pPixmapCacheMgr) != 0) {
        XTorvaSessionTrace("XFillPie - create TS brush failed");
        return 2;
    }
    // Only the drawing is skipped for an inverted rectangle; the brush already exists and must
    // still be torn down below.
    if (!Inverted(boundRect)) {
        int start = 0, extent = 0;
        XCalcArcAngles(boundRect.left, boundRect.top, boundRect.right, boundRect.bottom, firstRadial.x,
                       firstRadial.y, secondRadial.x, secondRadial.y, arcDirection, &start, &extent);
        XSetFunction(display, gc, GXcopy);
        XFillArc(display, drawable, gc, boundRect.left, boundRect.top, unsigned(boundRect.right - boundRect.left),
                 unsigned(boundRect.bottom - boundRect.top), start * 64, extent * 64);
    }
    ::XDestroyTsBrush(display, gc, pBrush, brushBitmapBitsPerPixel);
    return 0;
}

// Samples a cubic curve at nPoints even steps, both end points included. With one point the loop
// does not run, so nPoints - 1 is never a zero divisor.
int XCalcBezierPoints(int x0, int y0, int x1, int y1, int x2, int y2, int x3, int y3, XPoint* pPoints, int nPoints)
{
    if (nPoints < 1 || !pPoints)
        return 0;
    pPoints[0].x = short(x0);
    pPoints[0].y = short(y0);
    for (int i = 1; i < nPoints; ++i) {
        // Single precision throughout, as the host's curves are flattened.
        const float t = float(i) / float(nPoints - 1);
        const float u = 1.0f - t;
        // The four weights add up to 1. For x values 0, 0, 90, 90 and 10 points, step 3 has t =
        // 1/3 and weights 8/27, 12/27, 6/27 and 1/27, so x is 23.33, stored as 23.
        const float w0 = u * u * u, w1 = 3.0f * t * u * u, w2 = 3.0f * t * t * u, w3 = t * t * t;
        pPoints[i].x = short(Truncate(float(x0) * w0 + float(x1) * w1 + float(x2) * w2 + float(x3) * w3));
        pPoints[i].y = short(Truncate(float(y0) * w0 + float(y1) * w1 + float(y2) * w2 + float(y3) * w3));
    }
    return 0;
}

// Flattens one figure starting at *index and returns its point count. With a null pPolyList it
// only counts and leaves *index alone, so a second call can fill a block of exactly that size. The
// filling call moves *index to the next figure's move-to or to pointCount. Types 6, 4, 4, 5 give 1
// point for the move, 10 for the curve and 1 for closing: 12.
int XCalcPolygonPoints(unsigned short pointCount, const tagTSPoint16* pointList, const uint8_t* typeList, int* index,
                       XPoint* pPolyList)
{
    if (!pointList || !typeList || !index)
        return 0;
    constexpr int kBezierPoints = 10;
    int i = *index;
    int produced = 0;
    bool begun = false;
    XPoint start = {0, 0}, current = {0, 0};
    auto emit = [&](XPoint p) {
        if (pPolyList)
            pPolyList[produced] = p;
        ++produced;
    };
    while (i < pointCount) {
        const uint8_t type = typeList[i];
        int last = i;
        // Bit 0 is the close flag, tested after the switch; the other bits choose the kind of
        // point.
        switch (type & 0xFE) {
        case 6:
            // A move-to begins the figure, or begins the next one.
            if (produced > 0) {
                // The move-to is not consumed, so the next call opens its figure with it.
                if (pPolyList)
                    *index = i;
                return produced;
            }
            current = start = {pointList[i].x, pointList[i].y};
            begun = true;
            emit(current);
            ++i;
            break;
        case 2:
            current = {pointList[i].x, pointList[i].y};
            emit(current);
            ++i;
            break;
        case 4: {
            // A group needs its three points; one cut short ends the path.
            if (i + 2 >= pointCount) {
                i = pointCount;
                continue;
            }
            // The curve starts at the current point, which was normally emitted before, so that
            // point appears twice in a row.
            XPoint curve[kBezierPoints];
            appshare::XCalcBezierPoints(current.x, current.y, pointList[i].x, pointList[i].y, pointList[i + 1].x,
                                        pointList[i + 1].y, pointList[i + 2].x, pointList[i + 2].y, curve,
                                        kBezierPoints);
            for (const XPoint& c : curve)
                emit(c);
            current = {pointList[i + 2].x, pointList[i + 2].y};
            // A curve carries its close flag on its third point, not on its first.
            last = i + 2;
            i += 3;
            break;
        }
        default:
            // Passed over, so the walk never stalls on it.
            XTorvaSessionTrace("XCalcPolygonPoints - unknow path type %x", unsigned(type));
            OXAssert("FALSE", "XGop.cpp", __LINE__);
            ++i;
            break;
        }
        // A closed figure returns to its start and goes on from there.
        if ((typeList[last] & 1) && begun) {
            emit(start);
            current = start;
        }
    }
    if (pPolyList)
        *index = i;
    return produced;
}

namespace {

// The figures of a path one by one, each flattened into a block of its own
// (Bezier runs as 10 points, closed figures with their start again) and
// handed to draw; a point of no known kind is told in the module trace.
// A figure without points ends the walk, and so does one whose block cannot
// be had (traced under the caller's name).
template <class Draw>
void ForEachFigure(const char* lpszCaller, unsigned short pointCount,
                   const tagTSPoint16* pointList, const uint8_t* typeList, Draw draw)
{
    if (!pointList || !typeList)
        return;
    int index = 0;
    while (index < pointCount) {
        int probe = index;
        // Counts on a copy of the index, so the filling pass below starts at the same point and
        // produces the same n.
        const int n = appshare::XCalcPolygonPoints(pointCount, pointList, typeList, &probe, nullptr);
        if (n <= 0)
            break;
        XPoint* figure = static_cast<XPoint*>(XAllocMem(int(size_t(n) * sizeof(XPoint))));
        if (!figure) {
            XTorvaSessionTrace("%s - alloc memory for %d points failed", lpszCaller, n);
            break;
        }
        const int before = index;
        appshare::XCalcPolygonPoints(pointCount, pointList, typeList, &index, figure);
        draw(figure, n);
        // The block lives only for the draw call; draw must not keep the pointer.
        XFreeMem(figure);
        // Guards the loop's end: an index that stood still would draw the same figure forever.
        if (index <= before)
            break;
    }
}

}  // namespace

int XStrokePath(Display* display, GC gc, Drawable drawable, tagXvPalette* pCTable, uint8_t backMixMode,
                tagTSColor backgroundColor, tagTSColor foregroundColor, uint8_t rop2, const tagTSPen* pPen,
                uint8_t, unsigned short pointCount, const tagTSPoint16* pointList, const uint8_t* typeList)
{
    if (!display || !gc || !drawable || !pPen || pPen->style == 5)
        return 0;
    XSetForeground(display, gc, ::XGetColor(display, pCTable, foregroundColor.c1, foregroundColor.c2,
                                            foregroundColor.c3));
    XSetBackground(display, gc, ::XGetColor(display, pCTable, backgroundColor.c1, backgroundColor.c2,
                                            backgroundColor.c3));
    ::XSetLineAttr(display, gc, pCTable, pPen, backMixMode);
    XSetFunction(display, gc, ::XGetRop2(rop2));
    // The figures share one GC setup, so it is done once before the walk.
    ForEachFigure("XStrokePath", pointCount, pointList, typeList,
                  [&](const XPoint* figure, int n) { ::XDrawPolygon(display, drawable, gc, figure, n, false); });
    return 0;
}

// Mode 1 paints a rectangle through a clip shaped like the path; mode 2 fills figure by figure.
// Returns 3 when mode 2 gets no brush, otherwise 0, also for other modes. The GC can leave with a
// new clip, so a caller that needs its own sets it again.
int XFillPath(Display* display, GC gc, Drawable drawable, tagXvPalette* pCTable, char fillPathMode,
              tagTSColor backgroundColor, tagTSColor foregroundColor, const tagTSBrush* pBrush,
              short brushBitmapWidth, short brushBitmapHeight, uint8_t brushBitmapBitsPerPixel,
              const tagTSColorRGB* brushColorTable, const uint8_t* brushBitmapData, unsigned short pointCount,
              const tagTSPoint16* pointList, const uint8_t* typeList, Region clipRegion,
              IXBrushTiles* pPixmapCacheMgr)
{
    if (!display || !gc || !drawable || (fillPathMode != 1 && fillPathMode != 2))
        return 0;
    if (fillPathMode == 1) {
        // Even-odd over all figures: the exclusive-or of their regions.
        Region path = XCreateRegion();
        ForEachFigure("XFillPath", pointCount, pointList, typeList, [&](XPoint* figure, int n) {
            Region r = XPolygonRegion(figure, n, EvenOddRule);
            // A square inside a larger one cancels out of the region and so becomes a hole.
            XXorRegion(path, r, path);
            XDestroyRegion(r);
        });
        XRectangle box;
        // Taken before the caller's clip is applied, so the painted rectangle depends on the path
        // alone; the clip only limits which of its pixels show.
        XClipBox(path, &box);
        if (clipRegion)
            XIntersectRegion(path, clipRegion, path);
        // Xlib copies the region into the GC, so it can be destroyed right after.
        XSetRegion(display, gc, path);
        XDestroyRegion(path);
        // A path without area leaves an empty box and nothing to paint.
        if (box.width && box.height)
            ::XBlt(display, gc, drawable, 0, pCTable, box.x, box.y, short(box.width), short(box.height), 0xF0, 0, 0,
                   foregroundColor, backgroundColor, pBrush, brushBitmapWidth, brushBitmapHeight,
                   brushBitmapBitsPerPixel, brushBitmapData, 0, 0, 0, brushColorTable, nullptr, pPixmapCacheMgr);
        return 0;
    }
    if (clipRegion)
        XSetRegion(display, gc, clipRegion);
    if (::XCreateTsBrush(display, drawable, gc, pCTable, foregroundColor, backgroundColor, pBrush, brushBitmapWidth,
                         brushBitmapHeight, brushBitmapBitsPerPixel, brushColorTable, brushBitmapData,
                         pPixmapCacheMgr) != 0) {
        XTorvaSessionTrace("XFillPath - create TS brush failed");
        return 3;
    }
    // Set after the brush, so whatever function the GC had before does not affect the fill.
    XSetFunction(display, gc, GXcopy);
    XSetFillRule(display, gc, WindingRule);
    ForEachFigure("XFillPath", pointCount, pointList, typeList, [&](XPoint* figure, int n) {
        // Complex is the shape hint that permits self-crossing outlines; a stricter hint would
        // make their result undefined.
        XFillPolygon(display, drawable, gc, figure, n, Complex, CoordModeOrigin);
    });
    ::XDestroyTsBrush(display, gc, pBrush, brushBitmapBitsPerPixel);
    return 0;
}

}  // namespace appshare
