// Pens, brushes and path flattening on X graphics contexts.
#include "docshare/gdi/x11/PenBrush.h"

#include "base/OXTrace.h"
#include "docshare/gdi/x11/DIBImage.h"

namespace {

constexpr char kUnit[] = "PenBrush.cpp";
// Points per flattened Bezier, both ends included, so a curve becomes nine straight segments.
// Raising it lengthens the output of XCalcPolygonPoints, whose callers must size their buffer to
// match.
constexpr int kBezierPoints = 10;

// Dash lists in the form XSetDashes takes: alternating drawn and skipped lengths in pixels, none
// of which may be zero. Here 18 pixels are drawn and 6 skipped.
const char g_DashedLine[] = {18, 6};
const char g_DottedLine[] = {3, 3};
const char g_DashDotLine[] = {9, 6, 3, 6};
const char g_DashDotDotLine[] = {9, 3, 3, 3, 3, 3};
// X reads the lengths as unsigned bytes, so the cast value means 128: one pixel drawn, then 128
// skipped.
const char g_NullLine[] = {1, char(128)};

// Each of the eight bytes is one row, and Xlib takes the lowest bit as the leftmost pixel. The
// pixmap belongs to the caller; zero means that it could not be made.
Pixmap MakeStipple(Display* dpy, Drawable d, const uint8_t* rows)
{
    return XCreateBitmapFromData(dpy, d, reinterpret_cast<const char*>(rows), 8, 8);
}

// The stipple stays the set-up's: the undo reads it back from the GC and
// frees it. A set-up whose bitmap is refused leaves the GC's fill solid, so
// that no undo frees a stipple of before; an unknown hatch sets nothing.
void SetStipple(Display* dpy, GC gc, Pixmap stipple, int fillStyle, const tagTSBrush* brush)
{
    XSetStipple(dpy, gc, stipple);
    XSetFillStyle(dpy, gc, fillStyle);
    XSetTSOrigin(dpy, gc, brush->originX, brush->originY);
}

// Whether the brush's set-up puts a stipple of its own in the GC.
bool MakesStipple(const tagTSBrush* brush, uint8_t bitsPerPixel)
{
    // These conditions must stay in step with the branches of XCreateTsBrush that call SetStipple,
    // since the release trusts them to know whose stipple it frees. A depth of 0 counts as one bit
    // here, as it does there.
    return brush && ((brush->style >= 1 && brush->style <= 3) || (brush->style == 4 && bitsPerPixel <= 1));
}

// The module whose palette the operation draws with, told of its failures.
void Failed(const tagXvPalette* pal, XBaseDrawFailure what, int64_t a = 0, int64_t b = 0)
{
    XBaseDrawFailed(XvPaletteModule(pal), what, a, b);
}

// Whether the palette's module paints brushes in the sharing host's colours.
bool HostBrushColours(const tagXvPalette* pal)
{
    const tagXBaseModule* module = XvPaletteModule(pal);
    return module && module->bHostBrushColours;
}

// The components go in the places where the other overload passes red, green and blue, so c1, c2
// and c3 stand in that order.
unsigned long PixelOf(Display* dpy, tagXvPalette* pal, tagTSColor c)
{
    return XGetColor(dpy, pal, c.c1, c.c2, c.c3);
}

unsigned long PixelOf(Display* dpy, tagXvPalette* pal, tagTSColorRGB c)
{
    return XGetColor(dpy, pal, c.red, c.green, c.blue);
}

}  // namespace

// The hatch and null patterns are XPatterns.cpp's (the document-free
// library).

int XGetRop2(uint8_t rop2)
{
    if (rop2 < 1 || rop2 > 16) {
        OXAssert("FALSE", kUnit, __LINE__);
        return GXcopy;
    }
    const int v = rop2 - 1;
    return ((v & 1) << 3) | ((v & 2) << 1) | ((v & 4) >> 1) | ((v & 8) >> 3);
}

// Returns 0 when the GC is ready for the pen and 1 for a null pen or an unknown style. The
// foreground is set before the style is looked at, so an unknown style still leaves the pen's
// colour in the GC.
int XSetLineAttr(Display* display, GC gc, tagXvPalette* pal, const tagTSPen* pen, uint8_t backMixMode)
{
    if (!pen)
        return 1;
    XSetForeground(display, gc, PixelOf(display, pal, pen->color));
    // Mode 1 leaves the gaps between dashes undrawn. Other modes paint them in the GC's
    // background, which is not set here and so must already hold the wanted colour.
    const int dashKind = backMixMode == 1 ? LineOnOffDash : LineDoubleDash;
    switch (pen->style) {
    case 0:
    case 6:
        XSetLineAttributes(display, gc, pen->width, LineSolid, CapRound, JoinRound);
        return 0;
    case 1:
        XSetDashes(display, gc, 0, g_DashedLine, sizeof(g_DashedLine));
        break;
    case 2:
        XSetDashes(display, gc, 0, g_DottedLine, sizeof(g_DottedLine));
        break;
    case 3:
        XSetDashes(display, gc, 0, g_DashDotLine, sizeof(g_DashDotLine));
        break;
    case 4:
        XSetDashes(display, gc, 0, g_DashDotDotLine, sizeof(g_DashDotDotLine));
        break;
    case 5:
        XSetDashes(display, gc, 0, g_NullLine, sizeof(g_NullLine));
        // This style returns early so that its long gaps stay undrawn whatever the mix mode; a
        // double dash would paint them in the background colour.
        XSetLineAttributes(display, gc, pen->width, LineOnOffDash, CapRound, JoinRound);
        return 0;
    default:
        Failed(pal, kXBasePenStyle, pen->style);
        OXAssert("FALSE", kUnit, __LINE__);
        return 1;
    }
    XSetLineAttributes(display, gc, pen->width, dashKind, CapRound, JoinRound);
    return 0;
}

// Loads the brush into the GC's fill state. A result of 0 means that the GC can be painted with,
// which includes some fallbacks to a solid fill; -1 is a null brush and positive values are
// failures. A stipple set here stays allocated until XDestroyTsBrush or XReleaseTsBrushBitmap is
// called with the same brush and bit depth, so each set-up needs its undo before the next one
// replaces the stipple.
int XCreateTsBrush(Display* display, Drawable drawable, GC gc, tagXvPalette* pal, tagTSColor backgroundColor,
                   tagTSColor foregroundColor, const tagTSBrush* brush, short brushBitmapWidth,
                   short brushBitmapHeight, uint8_t brushBitmapBitsPerPixel, const tagTSColorRGB* brushColorTable,
                   const uint8_t* brushBitmapData, IXBrushTiles* pPixmapCacheMgr)
{
    if (!brush)
        return -1;
    switch (brush->style) {
    case 0:
        XSetFillStyle(display, gc, FillSolid);
        XSetForeground(display, gc, PixelOf(display, pal, brush->color));
        return 0;
    case 1: {
        Pixmap stipple = MakeStipple(display, drawable, g_NullPattern.bits);
        if (!stipple) {
            Failed(pal, kXBaseBrushNullStipple);
            XSetFillStyle(display, gc, FillSolid);
            return 1;
        }
        // FillStippled paints just the set bits and leaves the other pixels as they were, unlike
        // the opaque stipples of the later styles. No colour is set, so the GC's current
        // foreground applies.
        SetStipple(display, gc, stipple, FillStippled, brush);
        return 0;
    }
    case 2: {
        if (brush->hatch > 5) {
            Failed(pal, kXBaseBrushHatch, brush->hatch);
            OXAssert("FALSE", kUnit, __LINE__);
            return 2;
        }
        Pixmap stipple = MakeStipple(display, drawable, g_HatchPattern[brush->hatch].bits);
        // Set ahead of the stipple test so that the solid fallback below already has the brush's
        // colour.
        XSetForeground(display, gc, PixelOf(display, pal, brush->color));
        if (!stipple) {
            Failed(pal, kXBaseBrushHatchBitmap);
            XSetFillStyle(display, gc, FillSolid);
            return 0;
        }
        SetStipple(display, gc, stipple, FillOpaqueStippled, brush);
        XSetBackground(display, gc, PixelOf(display, pal, backgroundColor));
        return 0;
    }
    case 3: {
        // A size of zero passes without a report. The size is only checked, not used: the pattern
        // is taken from the eight bytes held in the brush.
        if (brushBitmapWidth && brushBitmapHeight && !(brushBitmapWidth == 8 && brushBitmapHeight == 8)) {
            Failed(pal, kXBaseBrushPatternSize, brushBitmapWidth, brushBitmapHeight);
            OXAssert("brushBitmapWidth==8 && brushBitmapHeight==8", kUnit, __LINE__);
        }
        uint8_t rows[8];
        for (int i = 0; i < 8; ++i)
            rows[i] = XRotateByte(brush->pattern[i]);
        Pixmap stipple = MakeStipple(display, drawable, rows);
        if (!stipple) {
            Failed(pal, kXBaseBrushPatternBitmap);
            XSetFillStyle(display, gc, FillSolid);
            XSetForeground(display, gc, PixelOf(display, pal, brush->color));
            return 0;
        }
        SetStipple(display, gc, stipple, FillOpaqueStippled, brush);
        // Set bits are the stipple's foreground.
        const bool host = HostBrushColours(pal);
        // Without the module's flag, set bits take the foreground colour and clear bits the
        // background colour; with it, the two trade places.
        XSetBackground(display, gc, PixelOf(display, pal, host ? foregroundColor : backgroundColor));
        XSetForeground(display, gc, PixelOf(display, pal, host ? backgroundColor : foregroundColor));
        return 0;
    }
    case 4: {
        if (brushBitmapWidth <= 0)
            OXAssert("brushBitmapWidth>0", kUnit, __LINE__);
        if (brushBitmapHeight <= 0)
            OXAssert("brushBitmapHeight>0", kUnit, __LINE__);
        if (brushBitmapBitsPerPixel <= 0)
            OXAssert("brushBitmapBitsPerPixel>0", kUnit, __LINE__);
        if (!brushBitmapData)
            OXAssert("brushBitmapData", kUnit, __LINE__);
        // Bitmaps of up to one bit become stipples coloured through the GC, while deeper ones
        // carry their own colours and become tiles.
        if (brushBitmapBitsPerPixel <= 1) {
            Pixmap bitmap = 0;
            // A nonzero result is a failure here, as it is for XImageFromTsDIB below.
            if (XBitmapFromDIB(display, drawable, brushBitmapWidth, brushBitmapHeight, brushBitmapData, &bitmap)) {
                Failed(pal, kXBaseBrushBitmap);
                XSetFillStyle(display, gc, FillSolid);
                return 3;
            }
            SetStipple(display, gc, bitmap, FillOpaqueStippled, brush);
            if (brushBitmapBitsPerPixel == 1 && !brushColorTable && HostBrushColours(pal)) {
                // With no colour table under the host's colours, both set and clear bits come out
                // black.
                const tagTSColor black = {0, 0, 0};
                XSetForeground(display, gc, PixelOf(display, pal, black));
                XSetBackground(display, gc, PixelOf(display, pal, black));
            } else if (brushBitmapBitsPerPixel == 0 || !brushColorTable) {
                XSetForeground(display, gc, PixelOf(display, pal, foregroundColor));
                XSetBackground(display, gc, PixelOf(display, pal, backgroundColor));
            } else {
                // Table entry 1 colours the set bits and entry 0 the clear ones.
                XSetForeground(display, gc, PixelOf(display, pal, brushColorTable[1]));
                XSetBackground(display, gc, PixelOf(display, pal, brushColorTable[0]));
            }
            return 0;
        }
        if (pPixmapCacheMgr) {
            // The cache's tile, read in the cache's colours; it stays the
            // cache's.
            const Pixmap tile = pPixmapCacheMgr->BrushTile(display, drawable, pal, brushBitmapWidth,
                                                           brushBitmapHeight, brushBitmapBitsPerPixel,
                                                           backgroundColor, foregroundColor, brushColorTable,
                                                           brushBitmapData);
            // This return comes before any change to the GC, so the fill of before stays in force.
            if (!tile) {
                Failed(pal, kXBaseBrushPixmap);
                return 4;
            }
            XSetTile(display, gc, tile);
            XSetFillStyle(display, gc, FillTiled);
            XSetTSOrigin(display, gc, brush->originX, brush->originY);
            XSetForeground(display, gc, PixelOf(display, pal, foregroundColor));
            XSetBackground(display, gc, PixelOf(display, pal, backgroundColor));
            return 0;
        }
        XImage* image = nullptr;
        if (XImageFromTsDIB(display, pal, brushBitmapWidth, brushBitmapHeight, brushBitmapBitsPerPixel,
                            backgroundColor, foregroundColor, brushColorTable, brushBitmapData, &image, -1, 0)) {
            Failed(pal, kXBaseBrushPixmap);
            return 4;
        }
        Pixmap tile = 0;
        if (XPixmapFromImage(display, drawable, brushBitmapWidth, brushBitmapHeight, image, &tile) == 0) {
            XSetTile(display, gc, tile);
            XSetFillStyle(display, gc, FillTiled);
            XSetTSOrigin(display, gc, brush->originX, brush->originY);
            XSetForeground(display, gc, PixelOf(display, pal, foregroundColor));
            XSetBackground(display, gc, PixelOf(display, pal, backgroundColor));
            // Freeing at once is allowed because the X server keeps the pixmap's storage while a
            // GC still refers to it. The tile therefore needs no undo, and MakesStipple leaves
            // deeper bitmaps out.
            XFreePixmap(display, tile);
        }
        XDestroyImage(image);
        return 0;
    }
    default:
        Failed(pal, kXBaseBrushStyle, brush->style);
        OXAssert("FALSE", kUnit, __LINE__);
        return 5;
    }
}

// Finds the stipple by asking the GC, so it must run while the fill style is still the one from
// the set-up. It leaves that style in place; a second call before the style is reset would free
// the same pixmap again.
int XReleaseTsBrushBitmap(Display* display, GC gc, const tagTSBrush* brush, uint8_t nBitsPerPixel)
{
    if (!display || !gc || !MakesStipple(brush, nBitsPerPixel))
        return 0;
    // Only a stipple the set-up put in the GC: a set-up that fell back to a
    // solid fill left the GC's stipple of before, freed already.
    XGCValues values;
    // Xlib answers from its own copy of the GC values, in which a stipple that was never set reads
    // as all ones; that value is no pixmap to free.
    if (!XGetGCValues(display, gc, GCFillStyle | GCStipple, &values) ||
        (values.fill_style != FillStippled && values.fill_style != FillOpaqueStippled) || values.stipple == 0 ||
        values.stipple == ~Pixmap(0))
        return 0;
    XFreePixmap(display, values.stipple);
    return 0;
}

int XDestroyTsBrush(Display* display, GC gc, const tagTSBrush* brush, uint8_t nBitsPerPixel)
{
    // Only the styles whose set-up changed the fill style are undone; a
    // deeper brush bitmap's tile is let go at the set-up or stays the
    // cache's.
    if (!brush || brush->style < 1 || brush->style > 4)
        return 0;
    // Must come before the reset to a solid fill, because the release takes a solid fill as the
    // sign that there is no stipple to free.
    XReleaseTsBrushBitmap(display, gc, brush, nBitsPerPixel);
    XSetFillStyle(display, gc, FillSolid);
    return 0;
}

// Evaluates the cubic at n evenly spaced parameter values, the first and last being the end
// points. Results are cut toward zero, not rounded: with x values 0, 0, 90, 90 and n of 10, point
// 3 has t = 1/3 and x = 23.33, stored as 23. With n of 1 only the start is written, and the
// division by n - 1 is not reached.
int XCalcBezierPoints(int x0, int y0, int x1, int y1, int x2, int y2, int x3, int y3, XPoint* pts, int n)
{
    if (n < 1 || !pts)
        return 0;
    pts[0].x = short(x0);
    pts[0].y = short(y0);
    for (int i = 1; i < n; ++i) {
        const double t = double(i) / (n - 1);
        const double u = 1 - t;
        const double a = u * u * u, b = 3 * t * u * u, c = 3 * t * t * u, d = t * t * t;
        pts[i].x = short(int(a * x0 + b * x1 + c * x2 + d * x3));
        pts[i].y = short(int(a * y0 + b * y1 + c * y2 + d * y3));
    }
    return 0;
}

// Flattens one figure per call, starting at *index, and returns its number of points. With a null
// out it only counts and leaves *index alone, so a caller can size the buffer, call again to fill
// it, and then go on to the next figure from the advanced index. The fill has no bounds check: out
// must hold the whole count. A move, a line and a closing line give 4 points, the start being
// repeated at the end.
int XCalcPolygonPoints(unsigned short count, const tagTSPoint16* points, const uint8_t* types, int* index,
                       XPoint* out, const tagXBaseModule* pModule)
{
    if (!points || !types || !index)
        return 0;
    int i = *index;
    int produced = 0;
    bool haveStart = false;
    XPoint start = {0, 0}, current = {0, 0};
    auto emit = [&](XPoint p) {
        if (out)
            out[produced] = p;
        ++produced;
    };
    bool finished = false;
    while (i < count && !finished) {
        const uint8_t type = types[i];
        const XPoint p = {points[i].x, points[i].y};
        // The lowest bit is the close flag, so it is masked off to leave the kind of point.
        switch (type & 0xFE) {
        case PT_MOVETO:
            // A move after points have been produced begins the next figure. It is not consumed,
            // so the next call starts on it.
            if (produced > 0) {
                finished = true;
                continue;
            }
            emit(p);
            start = current = p;
            haveStart = true;
            ++i;
            break;
        case PT_LINETO:
            emit(p);
            current = p;
            ++i;
            break;
        case PT_BEZIERTO: {
            if (i + 2 >= count) {
                // A Bezier segment needs three points; a cut one ends the path.
                i = count;
                continue;
            }
            XPoint curve[kBezierPoints];
            XCalcBezierPoints(current.x, current.y, points[i].x, points[i].y, points[i + 1].x, points[i + 1].y,
                              points[i + 2].x, points[i + 2].y, curve, kBezierPoints);
            // The curve's first point repeats the current point, so one Bezier adds ten points: a
            // move and a curve give 11, or 12 when closed.
            for (const XPoint& c : curve)
                emit(c);
            current = {points[i + 2].x, points[i + 2].y};
            i += 2;
            // Only the close bit on the curve's end point counts; those on its two control points
            // are passed over.
            const uint8_t last = types[i];
            ++i;
            if ((last & PT_CLOSEFIGURE) && haveStart) {
                emit(start);
                finished = true;
            }
            continue;
        }
        default:
            // Skipped, yet its close bit still finishes the figure.
            XBaseDrawFailed(pModule, kXBasePathPointType, type);
            OXAssert("FALSE", kUnit, __LINE__);
            ++i;
            break;
        }
        // Closing needs a start from a move in this same call. Without one the bit is ignored and
        // the figure runs on.
        if ((type & PT_CLOSEFIGURE) && haveStart) {
            emit(start);
            finished = true;
        }
    }
    if (out)
        *index = i;
    return produced;
}

// Counts Bezier points, not curves: a single curve contributes 3. Null types give 0.
int XReferenceFillBezier(unsigned short count, const uint8_t* types)
{
    int n = 0;
    for (int i = 0; types && i < count; ++i)
        if ((types[i] & 0xFE) == PT_BEZIERTO)
            ++n;
    return n;
}

// Draws each segment as a request of its own, so X applies no line joins between them and starts
// the dash pattern afresh at every point. Fewer than two points draw nothing. The result is n - 1
// even when the closing line is drawn as well.
int XDrawPolygon(Display* display, Drawable d, GC gc, const XPoint* pts, int n, bool bClose)
{
    if (!pts || n < 2)
        return 0;
    for (int i = 0; i + 1 < n; ++i)
        XDrawLine(display, d, gc, pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y);
    if (bClose)
        XDrawLine(display, d, gc, pts[n - 1].x, pts[n - 1].y, pts[0].x, pts[0].y);
    return n - 1;
}
