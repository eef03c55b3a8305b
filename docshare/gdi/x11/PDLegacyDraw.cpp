// The document primitives of the early drawing objects on X: paths by shape
// code (or, in clip mode, their outline combined into the clip), pattern
// fills, bitmap blits, region fills and clips.
#include "docshare/gdi/x11/PDLegacyDraw.h"

#include "docshare/gdi/x11/Blit.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/gdi/x11/PDLegacyConvert.h"
#include "docshare/gdi/x11/XDraw.h"
#include "docshare/object/PDResource.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace {

// The shape codes DrawPath switches on. A code not listed here draws nothing, and DrawPath still
// returns 1.
enum : uint8_t {
    kShapeEllipse = 1,
    kShapePie = 2,
    kShapeRect = 5,
    kShapeRoundRect = 6,
    kShapeLine = 8,
    kShapePolyline = 9,
    kShapePath10 = 10,
    kShapePolygon = 11,
    kShapePath12 = 12,
    kShapeBezier = 13,
    kShapePath15 = 15,
};

tagTSColor XColorOf(const tagPDColor& c)
{
    return {c.red, c.green, c.blue};
}

// The output target of the context pGC points at; null without one.
struct LegacyTarget {
    HDC hDC = 0;
    CGraphicContext* pGC = nullptr;
    tagXvAsce* pXv = nullptr;
    Display* dpy = nullptr;
    GC gc = nullptr;
    Drawable d = 0;
    tagXvPalette* pal = nullptr;
};

// Everything put into t is borrowed from the context, the palette pointer included, so t must not
// outlive it. The result is false unless display, GC and drawable are all there; t may then be
// partly filled.
bool LegacyTargetOf(PDGraphicContext* pGC, LegacyTarget& t)
{
    if (!pGC)
        return false;
    t.hDC = *pGC;
    t.pGC = DvGetGraphicContext(t.hDC);
    if (!t.pGC)
        return false;
    t.pXv = &t.pGC->m_struXvAsce;
    t.dpy = t.pXv->dpyOutput;
    t.gc = t.pXv->gc;
    t.d = XvGetOutput(t.pXv);
    t.pal = &t.pXv->palDefault;
    return t.dpy && t.gc && t.d;
}

unsigned long PixelOf(const LegacyTarget& t, const tagTSColor& c)
{
    return XGetColor(t.dpy, t.pal, c.c1, c.c2, c.c3);
}

unsigned long PixelOf(const LegacyTarget& t, const tagTSColorRGB& c)
{
    return XGetColor(t.dpy, t.pal, c.red, c.green, c.blue);
}

// The box of an ellipse or pie: a side of 0 or 1 pixel grows by 2.
int GrowSide(int v)
{
    return v <= 1 ? v + 2 : v;
}

// What DrawPath prepares once and its shape helpers share. The pointers are borrowed from
// DrawPath's locals, and pMaterial must be set before PathCall, FillSetUp or DrawPolygonShape
// runs, since they follow it unchecked.
struct PathState {
    LegacyTarget t;
    const tagTSPoint16* pts = nullptr;
    uint16_t n = 0;
    uint8_t pathMode = 0;
    // 2 for a MixMode of 1, else 1; the polygon's pattern fill passes the caller's raw MixMode
    // instead.
    uint8_t mixCode = 1;
    uint8_t fillRule = 0;
    tagTSColor bg = {};
    tagTSColor fg = {};
    uint8_t rop2 = 0;
    const tagTSPen* pen = nullptr;
    PDXBrushMaterial* pMaterial = nullptr;
    const tagTSRect16* pRects = nullptr;
};

// The modes are parameters rather than taken from s because callers differ: a filled rectangle
// passes a fixed draw mode of 3, a pattern polygon its raw mix and fill codes.
void PathCall(PathState& s, uint8_t mix, char drawMode, char fillMode, const tagTSPoint16* pts, uint16_t n,
              const uint8_t* types)
{
    const PDXBrushMaterial& m = *s.pMaterial;
    XWindowsDrawPath(s.t.pXv, mix, drawMode, fillMode, s.bg, s.fg, s.rop2, s.pen, 0, m.brush.get(), m.width,
                     m.height, m.bitsPerPixel, m.Table(), m.bits, n, pts, types, 1, s.pRects);
}

// Brush set up on the GC for an arc fill; false when there is no X brush.
// A brush whose stipple or pattern cannot be made still fills, with what
// the GC holds.
bool FillSetUp(PathState& s)
{
    const PDXBrushMaterial& m = *s.pMaterial;
    if (!m.brush)
        return false;
    XCreateTsBrush(s.t.dpy, s.t.d, s.t.gc, s.t.pal, s.bg, s.fg, m.brush.get(), m.width, m.height, m.bitsPerPixel,
                   m.Table(), m.bits);
    return true;
}

// Belongs after a FillSetUp that returned true, with the same brush and depth, as it reads the
// brush from the material again.
void FillTearDown(PathState& s)
{
    XDestroyTsBrush(s.t.dpy, s.t.gc, s.pMaterial->brush.get(), s.pMaterial->bitsPerPixel);
}

void SetFunction(PathState& s)
{
    XSetFunction(s.t.dpy, s.t.gc, XGetRop2(s.rop2));
}

// An ellipse is filled and then outlined. A pie gets one or the other: with a brush it is only
// filled, without one only its arc is drawn.
void DrawArcShape(PathState& s, bool bPie, bool bBrush, bool bDocPen, const tagTSPoint16* p)
{
    // A full circle is 360 * 64 = 23040 arc units; a pie replaces both angles.
    int x, y, w, h, start = 0, extent = 360 * 64;
    if (bPie) {
        x = p[0].x;
        y = p[0].y;
        w = GrowSide(std::abs(p[1].x - p[0].x));
        h = GrowSide(std::abs(p[1].y - p[0].y));
        PDPieArcAngles(p, &start, &extent);
    } else {
        // The smaller coordinates are taken, so an ellipse's corners may come in any order; the
        // pie above starts its box at p[0] as given.
        x = std::min(p[0].x, p[1].x);
        y = std::min(p[0].y, p[1].y);
        w = GrowSide(std::abs(p[0].x - p[1].x));
        h = GrowSide(std::abs(p[0].y - p[1].y));
    }
    if (bBrush) {
        if (bPie)
            SetFunction(s);
        if (FillSetUp(s)) {
            // Set after the brush setup, so the fill runs under rop2 whatever function the setup
            // left on the GC.
            SetFunction(s);
            XSetFillRule(s.t.dpy, s.t.gc, s.pathMode != 0 ? WindingRule : EvenOddRule);
            XFillArc(s.t.dpy, s.t.d, s.t.gc, x, y, unsigned(w), unsigned(h), start, extent);
            FillTearDown(s);
        }
        if (bPie)
            return;
    }
    // The ellipse's outline takes the document colours, so it needs no X pen.
    if (!bDocPen || (bPie && !s.pen))
        return;
    XSetForeground(s.t.dpy, s.t.gc, bPie ? PixelOf(s.t, s.pen->color) : PixelOf(s.t, s.fg));
    XSetBackground(s.t.dpy, s.t.gc, PixelOf(s.t, s.bg));
    SetFunction(s);
    XDrawArc(s.t.dpy, s.t.d, s.t.gc, x, y, unsigned(w), unsigned(h), start, extent);
}

// Lines from point to point (and back to the first); a line whose ends
// are equal draws its point.
void DrawLines(PathState& s, bool bClose, bool bPointWhenEqual)
{
    if (!s.pen)
        return;
    XSetBackground(s.t.dpy, s.t.gc, PixelOf(s.t, s.bg));
    XSetForeground(s.t.dpy, s.t.gc, PixelOf(s.t, s.pen->color));
    SetFunction(s);
    const tagTSPoint16* p = s.pts;
    // Reads p[1], so at least two points are needed; PointsNeeded sees to that for the line shape.
    // The point is drawn explicitly because whether X shows a zero-length line depends on line
    // width and cap style.
    if (bPointWhenEqual && p[0].x == p[1].x && p[0].y == p[1].y) {
        XDrawPoint(s.t.dpy, s.t.d, s.t.gc, p[0].x, p[0].y);
        return;
    }
    // The segments are separate requests, so corners show line caps, not joins. With one point the
    // loop draws nothing.
    for (uint16_t i = 0; i + 1 < s.n; ++i)
        XDrawLine(s.t.dpy, s.t.d, s.t.gc, p[i].x, p[i].y, p[i + 1].x, p[i + 1].y);
    if (bClose && s.n > 1)
        XDrawLine(s.t.dpy, s.t.d, s.t.gc, p[0].x, p[0].y, p[s.n - 1].x, p[s.n - 1].y);
}

// False when memory runs out.
bool DrawPolygonShape(PathState& s, uint8_t MixMode, uint8_t FillMode)
{
    const tagTSBrush* b = s.pMaterial->brush.get();
    // A pattern fill hands the pen to the path routine along with the brush and returns, so the
    // outline code at the end is not reached.
    if (b && b->style == 4) {
        std::unique_ptr<uint8_t[]> types(new (std::nothrow) uint8_t[s.n]);
        if (!types)
            return false;
        std::fill(types.get(), types.get() + s.n, uint8_t(PT_LINETO));
        PathCall(s, MixMode, char(s.pathMode), char(FillMode), s.pts, s.n, types.get());
        return true;
    }
    XSetBackground(s.t.dpy, s.t.gc, PixelOf(s.t, s.bg));
    SetFunction(s);
    // A missing brush or one of style 1 leaves the inside unfilled, and only the outline follows.
    if (b && b->style != 1) {
        XSetFillRule(s.t.dpy, s.t.gc, s.fillRule ? WindingRule : EvenOddRule);
        // Hatches are not stippled here: hatch 2 fills with the background colour, the other codes
        // with the brush colour.
        XSetForeground(s.t.dpy, s.t.gc, b->hatch == 2 ? PixelOf(s.t, s.bg) : PixelOf(s.t, b->color));
        std::unique_ptr<XPoint[]> xp(new (std::nothrow) XPoint[s.n]);
        if (!xp)
            return false;
        for (uint16_t i = 0; i < s.n; ++i)
            xp[i] = {s.pts[i].x, s.pts[i].y};
        // Complex tells X that the outline may cross itself; a stricter hint would leave the
        // result of such a polygon undefined.
        XFillPolygon(s.t.dpy, s.t.d, s.t.gc, xp.get(), s.n, Complex, CoordModeOrigin);
    }
    if (s.pen && s.pen->style != 5)
        DrawLines(s, true, false);
    return true;
}

// The path's figures (types as stored) as one X region, overlaps cancelling
// out; null when memory runs out.
Region PathRegion(const tagTSPoint16* pts, uint16_t n, const uint8_t* types)
{
    Region rgn = XCreateRegion();
    if (!rgn)
        return nullptr;
    int index = 0;
    for (;;) {
        // The count is taken on a copy of the index, so the second call starts at the same figure
        // and fills the array sized by the first.
        int probe = index;
        const int count = XCalcPolygonPoints(n, pts, types, &probe, nullptr);
        // No further figure ends the walk; what has been gathered so far, perhaps an empty region,
        // is the result.
        if (count <= 0)
            break;
        std::unique_ptr<XPoint[]> figure(new (std::nothrow) XPoint[size_t(count)]);
        if (!figure) {
            XDestroyRegion(rgn);
            return nullptr;
        }
        XCalcPolygonPoints(n, pts, types, &index, figure.get());
        Region r = XPolygonRegion(figure.get(), count, EvenOddRule);
        if (r) {
            // Exclusive-or makes a nested figure a hole: a square 0..100 with another 25..75
            // inside it leaves a ring.
            XXorRegion(rgn, r, rgn);
            XDestroyRegion(r);
        }
        if (index >= n)
            break;
    }
    return rgn;
}

// Returns 0 only when a region cannot be made, and 1 otherwise, even for a Rop2 above 4, which
// leaves the clip as it was.
int ClipPath(const LegacyTarget& t, const tagTSPoint16* pts, uint16_t n, const uint8_t* types, uint8_t Rop2)
{
    // A target without a clip gets one of its whole surface first; it stays
    // when the path's region cannot be made.
    tagXvAsce* pXv = t.pXv;
    if (!pXv->rgnClip) {
        pXv->rgnClip = XCreateRegion();
        if (!pXv->rgnClip)
            return 0;
        XRectangle all = {0, 0, static_cast<unsigned short>(pXv->width), static_cast<unsigned short>(pXv->height)};
        XUnionRectWithRegion(&all, pXv->rgnClip, pXv->rgnClip);
    }
    Region path = PathRegion(pts, n, types);
    if (!path)
        return 0;
    Region clip = pXv->rgnClip;
    switch (Rop2) {
    case 0:
        // Subtracting the clip from itself empties it in place, so rgnClip stays the same region;
        // the union then makes it equal to the path.
        XSubtractRegion(clip, clip, clip);
        XUnionRegion(clip, path, clip);
        break;
    case 1:
        XUnionRegion(clip, path, clip);
        break;
    case 2:
        XIntersectRegion(clip, path, clip);
        break;
    case 3:
        XXorRegion(clip, path, clip);
        break;
    case 4:
        // Takes the path out of the clip: columns 0..100 less a path over 20..40 leave 0..20 and
        // 40..100.
        XSubtractRegion(clip, path, clip);
        break;
    default:
        break;
    }
    // The GC holds its own copy of the clip, so a changed region has to be set again; the path can
    // be freed afterwards.
    XSetRegion(t.dpy, t.gc, clip);
    XDestroyRegion(path);
    return 1;
}

// A brush argument that is a 32-bit value with its top seven bits set is a
// colour (red in bits 0-7, green 8-15, blue 16-23) standing for a solid
// brush. A wider value is the address of a brush, whatever its low bits.
bool IsInlineColour(const CPDBrush* p)
{
    // Looks at the pointer's value alone, so it can run before anything follows the pointer, as
    // DrawPath requires.
    const uintptr_t v = reinterpret_cast<uintptr_t>(p);
    return v <= 0xFFFFFFFFu && (v & 0xFE000000u) == 0xFE000000u;
}

// The points each shape needs before it reads them.
uint16_t PointsNeeded(uint8_t nShape)
{
    switch (nShape) {
    // Two box corners, then the start and end points.
    case kShapePie:
        return 4;
    // Two box corners, then the point that carries the corner size.
    case kShapeRoundRect:
        return 3;
    case kShapeEllipse:
    case kShapeRect:
    case kShapeLine:
        return 2;
    default:
        return 1;
    }
}

} // namespace

// Bits 0-1 are the fill mode, 2-3 the mix mode and 4-7 the path mode: 0x46 gives fill 2, mix 1 and
// path 4, the last being DrawPath's clip mode.
void DetachMode(uint8_t PathModeAndFillAndMixMode, uint8_t* pPathMode, uint8_t* pFillMode, uint8_t* pMixMode)
{
    *pFillMode = PathModeAndFillAndMixMode & 3;
    *pMixMode = (PathModeAndFillAndMixMode >> 2) & 3;
    *pPathMode = PathModeAndFillAndMixMode >> 4;
}

// Returns 0 when memory for the points, types or solid brush runs out or a clip region cannot be
// made. Having nothing to draw, no target or no pattern counts as done and gives 1. Points are
// converted first, since clip mode needs them but neither pen nor brush; pen, brush material and
// line attributes must be ready before the switch.
int DrawPath(PDGraphicContext* pGC, uint8_t OriginalShape, uint16_t PointNumber, const uint8_t* pControlType,
             const tagPDPoint* pControlPoint, uint8_t PathMode, uint8_t FillMode, uint8_t MixMode, tagPDColor BkColor,
             tagPDColor FrColor, uint8_t Rop2, CPDPen* pPen, CPDBrush* pBrush)
{
    PathState s;
    if (!LegacyTargetOf(pGC, s.t))
        return 1;
    // A clip of no points is an empty path region, combined all the same.
    if (PathMode == 4 && PointNumber == 0)
        return ClipPath(s.t, nullptr, 0, pControlType, Rop2);
    // The type bytes go to the X layer as given: a figure walk without them
    // finds no figure.
    if (PointNumber == 0 || !pControlPoint)
        return 1;
    s.bg = XColorOf(BkColor);
    s.fg = XColorOf(FrColor);
    s.mixCode = MixMode == 1 ? 2 : 1;
    s.fillRule = FillMode == 1 ? 1 : 0;
    s.pathMode = PathMode;
    s.rop2 = Rop2;
    // These four shapes take the signed conversion of their points; the others, a clip path of
    // such a shape included, follow the same choice by shape code.
    const bool bSigned = OriginalShape == kShapeRect || OriginalShape == kShapeLine ||
                         OriginalShape == kShapePolyline || OriginalShape == kShapePolygon;
    std::unique_ptr<tagTSPoint16[]> pts(PDPointsToXPoints(s.t.hDC, pControlPoint, PointNumber, bSigned ? 1 : 0));
    if (!pts)
        return 0;
    s.pts = pts.get();
    s.n = PointNumber;

    if (PathMode == 4)
        return ClipPath(s.t, s.pts, s.n, pControlType, Rop2);

    // The single rectangle that PathCall passes on with a count of 1; it covers the whole host
    // desktop.
    const tagTSRect16 desktop = {0, 0, int16_t(s.t.pXv->nHostDesktopWidth), int16_t(s.t.pXv->nHostDesktopHeight)};
    s.pRects = &desktop;
    // A null pen must not go through the conversion, which would answer with the default black
    // pen. A document pen that the conversion refuses leaves s.pen null, and the line attributes
    // and pen outlines are then skipped.
    std::unique_ptr<tagTSPen> pen = pPen ? PDPentoXWindowsTSPen(pPen, s.t.hDC)
                                         : std::unique_ptr<tagTSPen>(new (std::nothrow) tagTSPen{5, 1, 2, 1, {}});
    s.pen = pen.get();
    std::unique_ptr<CPDBrush> solid;
    if (IsInlineColour(pBrush)) {
        const uintptr_t v = reinterpret_cast<uintptr_t>(pBrush);
        solid.reset(new (std::nothrow) CPDBrush(tagPDColor{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)}));
        if (!solid)
            return 0;
        pBrush = solid.get();
    }
    PDXBrushMaterial material;
    if (!PDMakeXBrushMaterial(s.t.hDC, pBrush, material))
        return 1;
    s.pMaterial = &material;
    if (s.pen)
        XSetLineAttr(s.t.dpy, s.t.gc, s.t.pal, s.pen, s.mixCode);

    const bool bBrush = pBrush != nullptr;
    // Kept apart from s.pen, which is set even without a document pen, so that arcs are outlined
    // only for a real one.
    const bool bDocPen = pPen != nullptr;
    if (PointNumber >= PointsNeeded(OriginalShape)) {
        switch (OriginalShape) {
        case kShapeEllipse:
        case kShapePie:
            DrawArcShape(s, OriginalShape == kShapePie, bBrush, bDocPen, s.pts);
            break;
        case kShapeRect:
            // Without a brush the rectangle is an outline in the document's foreground colour, not
            // the pen's; the pen counts only through the line attributes set above.
            if (!bBrush) {
                const tagTSPoint16* p = s.pts;
                XSetForeground(s.t.dpy, s.t.gc, PixelOf(s.t, s.fg));
                XSetBackground(s.t.dpy, s.t.gc, PixelOf(s.t, s.bg));
                SetFunction(s);
                XDrawRectangle(s.t.dpy, s.t.d, s.t.gc, std::min(p[0].x, p[1].x), std::min(p[0].y, p[1].y),
                               unsigned(std::abs(p[1].x - p[0].x)), unsigned(std::abs(p[1].y - p[0].y)));
            } else {
                const tagTSPoint16* p = s.pts;
                // The corners run round the box, (x0,y0), (x0,y1), (x1,y1), (x1,y0); listed in
                // another order the sides would cross. The draw mode is 3 whatever PathMode says.
                const tagTSPoint16 corners[4] = {p[0], {p[0].x, p[1].y}, p[1], {p[1].x, p[0].y}};
                const uint8_t types[5] = {PT_LINETO, PT_LINETO, PT_LINETO, PT_LINETO, PT_CLOSEFIGURE};
                PathCall(s, s.mixCode, 3, char(s.fillRule), corners, 4, types);
            }
            break;
        case kShapeRoundRect: {
            const PDXBrushMaterial& m = material;
            // The third point is passed as two values converted straight from the twips of the
            // control point, not taken from s.pts[2].
            XRoundRect(s.t.pXv, s.mixCode, char(PathMode), char(s.fillRule), s.bg, s.fg, Rop2, s.pen, 0,
                       m.brush.get(), m.width, m.height, m.bitsPerPixel, m.Table(), m.bits, s.pts[0].x, s.pts[0].y,
                       s.pts[1].x, s.pts[1].y, TWIPX(pControlPoint[2].x, s.t.hDC), TWIPY(pControlPoint[2].y, s.t.hDC));
            break;
        }
        case kShapeLine:
            // Points after the second are ignored for a single line.
            s.n = 2;
            DrawLines(s, false, true);
            break;
        case kShapePolyline:
            DrawLines(s, false, false);
            break;
        case kShapePolygon:
            if (!DrawPolygonShape(s, MixMode, FillMode))
                return 0;
            break;
        case kShapeBezier: {
            std::unique_ptr<uint8_t[]> types(new (std::nothrow) uint8_t[PointNumber]);
            if (!types)
                return 0;
            // The first point starts the curve and the rest are curve points, so a chain of k
            // curves has 3k + 1 points: 7 make two curves.
            std::fill(types.get(), types.get() + PointNumber, uint8_t(PT_BEZIERTO));
            types[0] = PT_MOVETO;
            PathCall(s, s.mixCode, char(PathMode), char(s.fillRule), s.pts, s.n, types.get());
            break;
        }
        case kShapePath10:
        case kShapePath12:
        case kShapePath15:
            PathCall(s, s.mixCode, char(PathMode), char(s.fillRule), s.pts, s.n, pControlType);
            break;
        default:
            break;
        }
    }
    // The GC outlives this call, and a brush may have left a stipple or tile style on it; later
    // drawing starts from solid again.
    XSetFillStyle(s.t.dpy, s.t.gc, FillSolid);
    return 1;
}

// Position and size are both input and output: twips come in and pixels go out, so the same
// variables must not be passed in again as twips.
int DrawPattern(PDGraphicContext* pGC, tagPDPoint& PatternPosition, tagPDSize& PatternSize, tagPDColor BkColor,
                tagPDColor ForeColor, uint8_t pdRop3, CPDBrush* pCPDBrush)
{
    if (!pGC)
        return 1;
    // The pixel rectangle goes back to the caller even when there is nothing
    // to draw it on: the conversion needs only the handle.
    const HDC hDC = *pGC;
    PatternPosition.x = int16_t(int32_t(SIGNEDTWIPToX(PatternPosition.x, hDC)));
    PatternPosition.y = int16_t(int32_t(SIGNEDTWIPToY(PatternPosition.y, hDC)));
    // Adding 0.5 before the cut rounds a positive size to the nearest pixel: 10.6 becomes 11. A
    // negative size loses its sign, while the position stays put.
    PatternSize.width = std::abs(int32_t(0.5f + SIGNEDTWIPToX(PatternSize.width, hDC)));
    PatternSize.height = std::abs(int32_t(0.5f + SIGNEDTWIPToY(PatternSize.height, hDC)));
    LegacyTarget t;
    if (!LegacyTargetOf(pGC, t))
        return 1;
    PDXBrushMaterial m;
    if (!PDMakeXBrushMaterial(t.hDC, pCPDBrush, m))
        return 1;
    // There is no source bitmap, hence the zero source values and the null at the end; the brush
    // is the only material.
    XBlt(t.dpy, t.gc, t.d, t.pXv->pxTempOutput, t.pal, short(PatternPosition.x), short(PatternPosition.y),
         short(PatternSize.width), short(PatternSize.height), pdRop3, 0, 0, XColorOf(BkColor), XColorOf(ForeColor),
         m.brush.get(), m.width, m.height, m.bitsPerPixel, m.bits, 0, 0, 0, m.Table(), nullptr);
    return 1;
}

// Unlike the other drawing calls here, this returns 0 when there is no target, no pattern or no
// decodable bitmap. The unnamed size is not used.
int DrawBitmap(PDGraphicContext* pGC, tagPDPoint pdPosition, tagPDPoint pdOrgPoint, tagPDSize pdSize, tagPDSize,
               tagPDColor pdBkColor, tagPDColor pdFrColor, uint8_t pdRop3, CPDBrush* pCPDBrush, CPDBitmap* pCPDBitmap)
{
    LegacyTarget t;
    if (!LegacyTargetOf(pGC, t))
        return 0;
    // Adds as unsigned, so that a position and size near the end of the range wrap instead of
    // overflowing a signed value.
    auto add = [](int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); };
    const int x0 = int16_t(int32_t(SIGNEDTWIPToX(pdPosition.x, t.hDC)));
    const int y0 = int16_t(int32_t(SIGNEDTWIPToY(pdPosition.y, t.hDC)));
    const int sx = int16_t(TWIPX(pdOrgPoint.x, t.hDC));
    const int sy = int16_t(TWIPY(pdOrgPoint.y, t.hDC));
    // The far corner is converted on its own and the size taken as the pixel difference, so
    // neighbours meet. At 15 twips to the pixel and no origin, a bitmap at 10 of width 10 runs
    // from 0 to 1 (0.67 and 1.33 cut), and one at 20 starts at 1.
    const int x1 = int16_t(int32_t(SIGNEDTWIPToX(add(pdPosition.x, pdSize.width), t.hDC)));
    const int y1 = int16_t(int32_t(SIGNEDTWIPToY(add(pdPosition.y, std::abs(pdSize.height)), t.hDC)));
    PDXBrushMaterial m;
    if (!PDMakeXBrushMaterial(t.hDC, pCPDBrush, m))
        return 0;
    PDDibPtr pInfo;
    PDBitsPtr pBits;
    short bw = 0, bh = 0;
    uint8_t bpp = 0;
    std::vector<tagTSColorRGB> table;
    // A bitmap is optional: without one the source size, depth and bits stay zero or null and the
    // operation works from the brush alone.
    if (pCPDBitmap) {
        if (!ConvertCPDBitmaptoBitmap(pCPDBitmap, &pInfo, &pBits))
            return 0;
        bw = short(pInfo->bmiHeader.biWidth);
        bh = short(pInfo->bmiHeader.biHeight);
        bpp = uint8_t(pInfo->bmiHeader.biBitCount);
        table = PDDibColorTable(pInfo.get());
    }
    XWindowsDrawBitmap(t.pXv, short(x0), short(y0), short(std::abs(x1 - x0)), short(std::abs(y1 - y0)), pdRop3,
                       short(sx), short(sy), XColorOf(pdBkColor), XColorOf(pdFrColor), m.brush.get(), m.width,
                       m.height, m.bitsPerPixel, m.bits, bw, bh, bpp, table.empty() ? nullptr : table.data(),
                       pBits.get());
    return 1;
}

int DrawRegion(PDGraphicContext* pGC, uint8_t DrawMode, int32_t Width, int32_t Height, tagPDColor BkColor,
               tagPDColor FrColor, uint8_t Rop2, CPDBrush* pBrush, CPDRegion* pRegion)
{
    LegacyTarget t;
    if (!LegacyTargetOf(pGC, t))
        return 1;
    PDXBrushMaterial m;
    if (!PDMakeXBrushMaterial(t.hDC, pBrush, m))
        return 1;
    // No region gives no record and so draws nothing. The rectangles in the record are still
    // unconverted, as the region stores them.
    PDRegionRecord rec = PDRegiontoWindowsRegion(pRegion);
    if (!rec)
        return 1;
    const tagTSRect16 desktop = {0, 0, int16_t(t.pXv->nHostDesktopWidth), int16_t(t.pXv->nHostDesktopHeight)};
    XWindowsDrawRegion(t.hDC, t.pXv, DrawMode, short(Width), short(Height), XColorOf(BkColor), XColorOf(FrColor),
                       Rop2, m.brush.get(), m.width, m.height, m.bitsPerPixel, m.Table(), m.bits, 1, &desktop,
                       PDRegionData(rec));
    return 1;
}

int DrawClip(PDGraphicContext* pGC, uint8_t Action, CPDRegion* pRegion)
{
    // Needs only the context, not a display, GC or drawable, so LegacyTargetOf is not used.
    CGraphicContext* pContext = pGC ? DvGetGraphicContext(*pGC) : nullptr;
    if (!pContext)
        return 1;
    PDRegionRecord rec;
    // The marker is compared by address and not converted: it leaves rec null. A null region means
    // an empty clip for actions 0 and 3, and for other actions it also passes null.
    if (pRegion && pRegion != PDClipRemoveMarker())
        rec = PDRegiontoWindowsRegion(pRegion);
    else if (!pRegion && (Action == 0 || Action == 3))
        rec = PDEmptyRegionRecord();
    XWindowsDrawClip(*pGC, &pContext->m_struXvAsce, Action, rec ? PDRegionData(rec) : nullptr);
    return 1;
}
