// The drawing-library object wrappers: one slot of the function table per
// operation, nothing called when the slot is empty.
#include "docshare/gdi/gdiplus/PDGdipObjects.h"

#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/XvAsce.h"

#include <new>
#include <vector>

namespace {

// Copies colours for the library; false when the copy cannot be made.
bool CopyColors(const ARGB* colors, int count, std::vector<ARGB>& out)
{
    // The range must not run backwards, so both callers turn away a negative count before they get
    // here. Only a failed allocation is turned into false. A count of zero succeeds and leaves
    // `out` empty.
    try {
        out.assign(colors, colors + count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace

// --- Graphics --------------------------------------------------------------

PDGdipGraphics::PDGdipGraphics(unsigned long hDC)
{
    // A constructor has no return value, so the status of InitGraphicsObj is dropped here. A
    // failure shows later, when the draw calls find no handle in m_pGraphics and answer
    // GenericError.
    InitGraphicsObj(hDC);
}

// Drawing through this object goes into the picture itself and not to a window. The image handle
// is only lent: the image wrapper still owns it and disposes of it.
PDGdipGraphics::PDGdipGraphics(PDGdipImage* image)
{
    if (image)
        if (auto fn = PDGDIP_FN(GdipGetImageGraphicsContext))
            fn(image->m_pImage, &m_pGraphics);
}

PDGdipGraphics::~PDGdipGraphics()
{
    // PDGdipLib::FreeLib empties the function table, so a wrapper destroyed after it finds no slot
    // and makes no call. Destroy the wrappers first if their handles are to be released through
    // the library.
    if (auto fn = PDGDIP_FN(GdipDeleteGraphics))
        if (m_pGraphics)
            fn(m_pGraphics);
}

// Turns a device context into a library graphics object in two steps: the context record gives the
// X display, and XvGetOutput gives the drawable on it. Each missing piece ends in GenericError
// before the library is called.
GpStatus PDGdipGraphics::InitGraphicsObj(unsigned long hDC)
{
    CGraphicContext* pGC = DvGetGraphicContext(HDC(hDC));
    // The null test on pGC has to come first, because the next operand reads through it. The
    // creating function is a pointer of its own outside the slot table, bound by InitFunctionTable
    // and cleared by FreeLib, so it is tested by name here.
    if (!pGC || !pGC->m_struXvAsce.dpyOutput || !gfGdipCreateFromXDrawable)
        return GenericError;
    const Drawable d = XvGetOutput(&pGC->m_struXvAsce);
    // Zero is X11's None, which names no drawable.
    if (!d)
        return GenericError;
    return gfGdipCreateFromXDrawable(d, pGC->m_struXvAsce.dpyOutput, &m_pGraphics);
}

// Calls the slot with the graphics handle first; `ifNone` without an object
// or function.
#define PD_GRAPHICS_CALL(name, ifNone, ...)                                                                        \
    do {                                                                                                           \
        auto fn = PDGDIP_FN(name);                                                                                 \
        if (!m_pGraphics || !fn)                                                                                   \
            return ifNone;                                                                                         \
        return fn(m_pGraphics, __VA_ARGS__);                                                                       \
    } while (0)

// The world transform calls hand the handle over as it is, null or not: the
// library answers for a graphics object it was not given.
#define PD_TRANSFORM_CALL(name, ...)                                                                               \
    do {                                                                                                           \
        auto fn = PDGDIP_FN(name);                                                                                 \
        return fn ? fn(m_pGraphics, __VA_ARGS__) : GenericError;                                                   \
    } while (0)

// `order` is the library's matrix order: 0 puts the new step before the existing transform, 1
// after it. With a scale of 2 already set, a translation of 10 moves the origin to 20 under order
// 0 and to 10 under order 1. ScaleWorldTransform takes the same argument.
GpStatus PDGdipGraphics::TranslateTransform(REAL dx, REAL dy, int order)
{
    PD_TRANSFORM_CALL(GdipTranslateWorldTransform, dx, dy, order);
}

GpStatus PDGdipGraphics::ScaleWorldTransform(REAL sx, REAL sy, int order)
{
    PD_TRANSFORM_CALL(GdipScaleWorldTransform, sx, sy, order);
}

// Replaces the whole transform, where the translate and scale calls above build on the one already
// set.
GpStatus PDGdipGraphics::SetWorldTransform(const GpMatrix* matrix)
{
    PD_TRANSFORM_CALL(GdipSetWorldTransform, matrix);
}

GpStatus PDGdipGraphics::ReSetWorldTransform()
{
    // This call has no argument after the handle, so it cannot go through PD_TRANSFORM_CALL, whose
    // expansion would leave a comma before the closing bracket.
    auto fn = PDGDIP_FN(GdipResetWorldTransform);
    return fn ? fn(m_pGraphics) : GenericError;
}

#undef PD_TRANSFORM_CALL

// The mode is passed as a plain number with no range check, here and in the four mode setters that
// follow, so judging a value is left to the library. Its answer is returned unchanged.
GpStatus PDGdipGraphics::SetPixelOffsetMode(int mode)
{
    PD_GRAPHICS_CALL(GdipSetPixelOffsetMode, GenericError, mode);
}

GpStatus PDGdipGraphics::SetSmoothingMode(int mode)
{
    PD_GRAPHICS_CALL(GdipSetSmoothingMode, GenericError, mode);
}

GpStatus PDGdipGraphics::SetInterpolationMode(int mode)
{
    PD_GRAPHICS_CALL(GdipSetInterpolationMode, GenericError, mode);
}

GpStatus PDGdipGraphics::SetCompositingQuality(int mode)
{
    PD_GRAPHICS_CALL(GdipSetCompositingQuality, GenericError, mode);
}

GpStatus PDGdipGraphics::SetCompositingMode(int mode)
{
    PD_GRAPHICS_CALL(GdipSetCompositingMode, GenericError, mode);
}

GpStatus PDGdipGraphics::SetRenderingOrigin(int x, int y)
{
    PD_GRAPHICS_CALL(GdipSetRenderingOrigin, GenericError, x, y);
}

GpStatus PDGdipGraphics::Clear(ARGB color)
{
    // Clear is bound to its own pointer beside the slot table, so PDGDIP_FN is not used. Both
    // tests are needed, since the pointer is null before the library starts and again after
    // FreeLib.
    if (!m_pGraphics || !gfGdipGraphicsClear)
        return GenericError;
    return gfGdipGraphicsClear(m_pGraphics, color);
}

// Draw and fill calls: 1 when the graphics handle or the argument wrapper is
// missing; the handle inside the argument wrapper is passed as it is.
#define PD_DRAW_CALL(name, arg, ...)                                                                               \
    do {                                                                                                           \
        auto fn = PDGDIP_FN(name);                                                                                 \
        if (!m_pGraphics || !(arg) || !fn)                                                                         \
            return GenericError;                                                                                   \
        return fn(m_pGraphics, __VA_ARGS__);                                                                       \
    } while (0)

// Angles are in degrees, clockwise from the positive x axis because y grows downwards: start 0
// with sweep 90 draws the lower right quarter of the ellipse that fits in rc. DrawPie and FillPie
// read their angles the same way.
GpStatus PDGdipGraphics::DrawArc(PDGdipPen* pen, const GpRect& rc, REAL start, REAL sweep)
{
    // Reading pen->m_pPen in the argument list is sound for a null pen, because the macro tests
    // its second argument and returns before the remaining arguments are evaluated. Keep that
    // order when changing PD_DRAW_CALL, as the other draw and fill methods rely on it too.
    PD_DRAW_CALL(GdipDrawArcI, pen, pen->m_pPen, rc.X, rc.Y, rc.Width, rc.Height, start, sweep);
}

// The curve starts at p1 and ends at p4; p2 and p3 are control points that pull it and in general
// do not lie on it.
GpStatus PDGdipGraphics::DrawBezier(PDGdipPen* pen, const GpPoint& p1, const GpPoint& p2, const GpPoint& p3,
                                    const GpPoint& p4)
{
    PD_DRAW_CALL(GdipDrawBezierI, pen, pen->m_pPen, p1.X, p1.Y, p2.X, p2.Y, p3.X, p3.Y, p4.X, p4.Y);
}

// Neighbouring curves share an end point, so the library expects 3n + 1 points: 4 points give one
// curve, 7 give two. The count is not checked here.
GpStatus PDGdipGraphics::DrawBeziers(PDGdipPen* pen, const GpPoint* pts, int count)
{
    PD_DRAW_CALL(GdipDrawBeziersI, pen, pen->m_pPen, pts, count);
}

// Tension sets how far the curve bends between points; 0 gives straight edges.
GpStatus PDGdipGraphics::DrawClosedCurve(PDGdipPen* pen, const GpPoint* pts, int count, REAL tension)
{
    PD_DRAW_CALL(GdipDrawClosedCurve2I, pen, pen->m_pPen, pts, count, tension);
}

// This slot takes neither a tension nor a fill mode, so the library's defaults apply. An outline
// from DrawClosedCurve with a different tension therefore need not follow the filled edge.
GpStatus PDGdipGraphics::FillClosedCurve(PDGdipBrush* brush, const GpPoint* pts, int count)
{
    PD_DRAW_CALL(GdipFillClosedCurveI, brush, brush->m_pBrush, pts, count);
}

// `offset` is the index of the point where drawing starts and `segments` the number of pieces
// drawn. With count 5, offset 1 and segments 2 the line runs from pts[1] to pts[3], while the
// points outside that stretch still shape its ends. offset + segments must stay below count.
GpStatus PDGdipGraphics::DrawCurve(PDGdipPen* pen, const GpPoint* pts, int count, int offset, int segments,
                                   REAL tension)
{
    PD_DRAW_CALL(GdipDrawCurve3I, pen, pen->m_pPen, pts, count, offset, segments, tension);
}

// x and y are the corner of the bounding box, not the centre: x 10 with w 20 puts the centre at
// 20.
GpStatus PDGdipGraphics::DrawEllipse(PDGdipPen* pen, int x, int y, int w, int h)
{
    PD_DRAW_CALL(GdipDrawEllipseI, pen, pen->m_pPen, x, y, w, h);
}

GpStatus PDGdipGraphics::FillEllipse(PDGdipBrush* brush, int x, int y, int w, int h)
{
    PD_DRAW_CALL(GdipFillEllipseI, brush, brush->m_pBrush, x, y, w, h);
}

GpStatus PDGdipGraphics::DrawLine(PDGdipPen* pen, const GpPoint& p1, const GpPoint& p2)
{
    PD_DRAW_CALL(GdipDrawLineI, pen, pen->m_pPen, p1.X, p1.Y, p2.X, p2.Y);
}

GpStatus PDGdipGraphics::DrawLines(PDGdipPen* pen, const GpPoint* pts, int count)
{
    PD_DRAW_CALL(GdipDrawLinesI, pen, pen->m_pPen, pts, count);
}

GpStatus PDGdipGraphics::DrawPath(PDGdipPen* pen, PDGdipPath* path)
{
    // Both wrappers are tested together because both are read in the argument list. A wrapper
    // whose creation failed still passes this test, and its empty handle goes to the library,
    // which answers for it.
    PD_DRAW_CALL(GdipDrawPath, pen && path, pen->m_pPen, path->m_pGpPath);
}

GpStatus PDGdipGraphics::FillPath(PDGdipBrush* brush, PDGdipPath* path)
{
    PD_DRAW_CALL(GdipFillPath, brush && path, brush->m_pBrush, path->m_pGpPath);
}

GpStatus PDGdipGraphics::DrawPie(PDGdipPen* pen, const GpRect& rc, REAL start, REAL sweep)
{
    PD_DRAW_CALL(GdipDrawPieI, pen, pen->m_pPen, rc.X, rc.Y, rc.Width, rc.Height, start, sweep);
}

GpStatus PDGdipGraphics::FillPie(PDGdipBrush* brush, const GpRect& rc, REAL start, REAL sweep)
{
    PD_DRAW_CALL(GdipFillPieI, brush, brush->m_pBrush, rc.X, rc.Y, rc.Width, rc.Height, start, sweep);
}

GpStatus PDGdipGraphics::DrawPolygon(PDGdipPen* pen, const GpPoint* pts, int count)
{
    PD_DRAW_CALL(GdipDrawPolygonI, pen, pen->m_pPen, pts, count);
}

// fillMode matters where the outline crosses itself: 0 (alternate) leaves areas enclosed an even
// number of times unfilled, 1 (winding) goes by the direction of the edges.
GpStatus PDGdipGraphics::FillPolygon(PDGdipBrush* brush, const GpPoint* pts, int count, int fillMode)
{
    PD_DRAW_CALL(GdipFillPolygonI, brush, brush->m_pBrush, pts, count, fillMode);
}

GpStatus PDGdipGraphics::DrawRectangle(PDGdipPen* pen, const GpRect& rc)
{
    PD_DRAW_CALL(GdipDrawRectangleI, pen, pen->m_pPen, rc.X, rc.Y, rc.Width, rc.Height);
}

GpStatus PDGdipGraphics::FillRectangle(PDGdipBrush* brush, int x, int y, int w, int h)
{
    auto fn = PDGDIP_FN(GdipFillRectangleI);
    // The handle and the brush are tested apart from the slot because the results differ: a
    // missing object gives GenericError, an empty slot gives Ok with nothing painted. The overload
    // taking a GpRect answers GenericError in both cases, so swapping one for the other changes
    // what a caller that tests the status sees.
    if (!m_pGraphics || !brush)
        return GenericError;
    return fn ? fn(m_pGraphics, brush->m_pBrush, x, y, w, h) : Ok;
}

GpStatus PDGdipGraphics::FillRectangle(PDGdipBrush* brush, const GpRect& rc)
{
    PD_DRAW_CALL(GdipFillRectangleI, brush, brush->m_pBrush, rc.X, rc.Y, rc.Width, rc.Height);
}

GpStatus PDGdipGraphics::DrawRectangles(PDGdipPen* pen, const GpRect* rcs, int count)
{
    PD_DRAW_CALL(GdipDrawRectanglesI, pen, pen->m_pPen, rcs, count);
}

GpStatus PDGdipGraphics::FillRectangles(PDGdipBrush* brush, const GpRect* rcs, int count)
{
    PD_DRAW_CALL(GdipFillRectanglesI, brush, brush->m_pBrush, rcs, count);
}

GpStatus PDGdipGraphics::FillRegion(PDGdipBrush* brush, PDGdipRegion* region)
{
    PD_DRAW_CALL(GdipFillRegion, brush && region, brush->m_pBrush, region->m_pGpRegion);
}

// The whole picture is scaled to w by h, so its proportions change unless the caller works them
// out first.
GpStatus PDGdipGraphics::DrawImage(PDGdipImage* image, int x, int y, int w, int h)
{
    PD_DRAW_CALL(GdipDrawImageRectI, image, image->m_pImage, x, y, w, h);
}

GpStatus PDGdipGraphics::DrawImage(PDGdipImage* image, const GpPoint* pts, int count)
{
    // Tested before the handle, image and slot, so a wrong count gives InvalidParameter even on an
    // empty graphics object. Three points are the upper left, upper right and lower left corners
    // of a parallelogram, and the fourth follows from them: (0,0), (100,0), (20,50) imply
    // (120,50).
    if (count != 3 && count != 4)
        return InvalidParameter;
    PD_DRAW_CALL(GdipDrawImagePointsI, image, image->m_pImage, pts, count);
}

// Draws only the source part given by srcx, srcy, srcw and srch, measured in `unit`, stretched to
// dest. Colour adjustments are optional: a null attr draws the picture as it is.
GpStatus PDGdipGraphics::DrawImage(PDGdipImage* image, const GpRect& dest, int srcx, int srcy, int srcw, int srch,
                                   int unit, const PDGdipImageAttri* attr)
{
    // The last two nulls are the library's abort callback and its data, so a drawing once begun
    // cannot be cancelled by the caller.
    PD_DRAW_CALL(GdipDrawImageRectRectI, image, image->m_pImage, dest.X, dest.Y, dest.Width, dest.Height, srcx, srcy,
                 srcw, srch, unit, attr ? attr->m_pImageAttri : nullptr, nullptr, nullptr);
}

// Combines the source part of the overload above with a parallelogram as target. The number of
// points is not checked here, unlike in the short point overload, so a count other than 3 or 4
// reaches the library.
GpStatus PDGdipGraphics::DrawImage(PDGdipImage* image, const GpPoint* pts, int count, int srcx, int srcy, int srcw,
                                   int srch, int unit, const PDGdipImageAttri* attr)
{
    PD_DRAW_CALL(GdipDrawImagePointsRectI, image, image->m_pImage, pts, count, srcx, srcy, srcw, srch, unit,
                 attr ? attr->m_pImageAttri : nullptr, nullptr, nullptr);
}

// `mode` tells how the region meets the clip already set: 0 replaces it, 1 keeps only the common
// area. The region wrapper keeps ownership of its handle.
GpStatus PDGdipGraphics::SetClipRegion(PDGdipRegion* region, int mode)
{
    PD_DRAW_CALL(GdipSetClipRegion, region, region->m_pGpRegion, mode);
}

GpStatus PDGdipGraphics::ResetClip()
{
    auto fn = PDGDIP_FN(GdipResetClip);
    return m_pGraphics && fn ? fn(m_pGraphics) : GenericError;
}

GpStatus PDGdipGraphics::TranslateClip(int dx, int dy)
{
    PD_GRAPHICS_CALL(GdipTranslateClipI, GenericError, dx, dy);
}

REAL PDGdipGraphics::GetDpiX()
{
    // There are two different fallbacks. Without a graphics object the result is 1, and with one
    // but no slot it is 96. The status is not looked at, so a call that fails without writing also
    // leaves 96. GetDpiY follows the same rule.
    REAL dpi = 96.0f;
    if (!m_pGraphics)
        return 1.0f;
    if (auto fn = PDGDIP_FN(GdipGetDpiX))
        fn(m_pGraphics, &dpi);
    return dpi;
}

REAL PDGdipGraphics::GetDpiY()
{
    REAL dpi = 96.0f;
    if (!m_pGraphics)
        return 1.0f;
    if (auto fn = PDGDIP_FN(GdipGetDpiY))
        fn(m_pGraphics, &dpi);
    return dpi;
}

// --- Pens ------------------------------------------------------------------

PDGdipPen::PDGdipPen(const ARGB& color, REAL width)
{
    // UnitWorld measures the width in world units, so the world transform scales the line too:
    // width 2 under a scale of 3 draws 6 wide.
    if (auto fn = PDGDIP_FN(GdipCreatePen1))
        fn(color, width, UnitWorld, &m_pPen);
}

// The pen paints with the brush's pattern or gradient instead of a flat colour. Only the pen
// handle belongs to this object, and the brush wrapper still frees its own. A null brush creates
// no pen.
PDGdipPen::PDGdipPen(PDGdipBrush* brush, REAL width)
{
    if (brush)
        if (auto fn = PDGDIP_FN(GdipCreatePen2))
            fn(brush->m_pBrush, width, UnitWorld, &m_pPen);
}

PDGdipPen::~PDGdipPen()
{
    if (auto fn = PDGDIP_FN(GdipDeletePen))
        if (m_pPen)
            fn(m_pPen);
}

// Pen setters hand the handle over untested; the library answers a null one.
#define PD_PEN_CALL(name, ...)                                                                                     \
    do {                                                                                                           \
        if (auto fn = PDGDIP_FN(name))                                                                             \
            fn(m_pPen, __VA_ARGS__);                                                                               \
    } while (0)

// The pen setters drop the library's status, so a caller cannot tell from them whether a value was
// refused.
void PDGdipPen::SetWidth(REAL width)
{
    PD_PEN_CALL(GdipSetPenWidth, width);
}

// The limit is a ratio to the pen width, not a length: with limit 10 and width 3, a pointed corner
// may reach 30 before it is cut off.
void PDGdipPen::SetMiterLimit(REAL limit)
{
    PD_PEN_CALL(GdipSetPenMiterLimit, limit);
}

void PDGdipPen::SetAlignment(int alignment)
{
    // The flat interface calls the alignment "pen mode"; the slot has to keep that name to be
    // found in the library.
    PD_PEN_CALL(GdipSetPenMode, alignment);
}

void PDGdipPen::SetLineJoin(int join)
{
    PD_PEN_CALL(GdipSetPenLineJoin, join);
}

// Entries alternate between dash and gap and count in pen widths: {3, 1} at width 2 gives dashes
// of 6 and gaps of 2. Setting a pattern switches the pen to the custom dash style, so a later
// SetDashStyle with a predefined style puts the pattern aside.
void PDGdipPen::SetDashPattern(const REAL* pattern, int count)
{
    PD_PEN_CALL(GdipSetPenDashArray, pattern, count);
}

void PDGdipPen::SetDashStyle(int style)
{
    PD_PEN_CALL(GdipSetPenDashStyle, style);
}

void PDGdipPen::SetDashCap(int cap)
{
    // The digits are part of the name. InitFunctionTable looks each slot up by its spelled name,
    // so a tidied name would leave this slot empty and the cap unset.
    PD_PEN_CALL(GdipSetPenDashCap197819, cap);
}

void PDGdipPen::SetDashOffset(REAL offset)
{
    PD_PEN_CALL(GdipSetPenDashOffset, offset);
}

GpStatus PDGdipPen::SetStartCap(int cap)
{
    PD_PEN_CALL(GdipSetPenStartCap, cap);
    // The macro returns nothing and discards the library's answer, so Ok comes back in every case,
    // even when no call was made.
    return Ok;
}

void PDGdipPen::SetEndCap(int cap)
{
    PD_PEN_CALL(GdipSetPenEndCap, cap);
}

// Takes the library's raw cap handle and not the wrapper object. The pen destructor deletes the
// pen handle alone, so the cap still has to be freed by whoever made it.
void PDGdipPen::SetCustomStartCap(GpCustomLineCap* cap)
{
    PD_PEN_CALL(GdipSetPenCustomStartCap, cap);
}

void PDGdipPen::SetCustomEndCap(GpCustomLineCap* cap)
{
    PD_PEN_CALL(GdipSetPenCustomEndCap, cap);
}

// Values are fractions of the pen width in rising order, read as pairs of start and end of each
// stripe. {0, 0.3, 0.7, 1} at width 10 draws two stripes of 3 with a gap of 4 between them, so
// count must be even.
void PDGdipPen::SetCompoundArray(const REAL* values, int count)
{
    PD_PEN_CALL(GdipSetPenCompoundArray, values, count);
}

void PDGdipPen::SetTransform(const GpMatrix* matrix)
{
    PD_PEN_CALL(GdipSetPenTransform, matrix);
}

// --- Brushes ---------------------------------------------------------------

PDGdipBrush::~PDGdipBrush()
{
    // Frees the handle for the derived brushes as well: their constructors store it in the shared
    // m_pBrush, and the library's delete call takes a brush of whatever kind. A derived class that
    // freed it too would release it twice.
    if (auto fn = PDGDIP_FN(GdipDeleteBrush))
        if (m_pBrush)
            fn(m_pBrush);
}

PDGdipSolidBrush::PDGdipSolidBrush(const ARGB& color)
{
    if (auto fn = PDGDIP_FN(GdipCreateSolidFill))
        fn(color, &m_pBrush);
}

PDGdipHatchBrush::PDGdipHatchBrush(int style, ARGB fore, ARGB back)
{
    // `fore` colours the lines of the hatch and `back` the space between them.
    if (auto fn = PDGDIP_FN(GdipCreateHatchBrush))
        fn(style, fore, back, &m_pBrush);
}

PDGdipLineBrush::PDGdipLineBrush(const GpPoint& p1, const GpPoint& p2, ARGB c1, ARGB c2)
{
    // The gradient runs from c1 at p1 to c2 at p2. Beyond those points the pattern repeats,
    // because tiling is fixed here; SetWrapMode changes it afterwards.
    if (auto fn = PDGDIP_FN(GdipCreateLineBrushI))
        fn(&p1, &p2, c1, c2, WrapModeTile, &m_pBrush);
}

// The direction comes from an angle in degrees and the extent from the rectangle. With
// isAngleScalable set, the library adapts the angle to the rectangle's proportions.
PDGdipLineBrush::PDGdipLineBrush(const GpRectF* rect, ARGB c1, ARGB c2, REAL angle, GpBOOL isAngleScalable, int wrap)
{
    if (auto fn = PDGDIP_FN(GdipCreateLineBrushFromRectWithAngle))
        fn(rect, c1, c2, angle, isAngleScalable, wrap, &m_pBrush);
}

// For setters that report: either branch returns, so nothing written after the macro in the same
// function would run. An absent brush and an empty slot give the same GenericError.
#define PD_BRUSH_STATUS_CALL(name, ...)                                                                            \
    do {                                                                                                           \
        auto fn = PDGDIP_FN(name);                                                                                 \
        if (!m_pBrush || !fn)                                                                                      \
            return GenericError;                                                                                   \
        return fn(m_pBrush, __VA_ARGS__);                                                                          \
    } while (0)

// The silent counterpart: a missing brush or slot skips the call, the status is dropped and
// control goes on after the macro. GetSurroundColorCount depends on that to reach its return
// statement.
#define PD_BRUSH_CALL(name, ...)                                                                                   \
    do {                                                                                                           \
        auto fn = PDGDIP_FN(name);                                                                                 \
        if (m_pBrush && fn)                                                                                        \
            fn(m_pBrush, __VA_ARGS__);                                                                             \
    } while (0)

GpStatus PDGdipLineBrush::SetWrapMode(int wrap)
{
    PD_BRUSH_STATUS_CALL(GdipSetLineWrapMode, wrap);
}

// `focus` is the place along the gradient, from 0 to 1, where the end colour peaks, and `scale` is
// how much of that colour is reached there. The bell shape eases in and out of the peak, and the
// triangular one below changes evenly.
GpStatus PDGdipLineBrush::SetBlendBellShape(REAL focus, REAL scale)
{
    PD_BRUSH_STATUS_CALL(GdipSetLineSigmaBlend, focus, scale);
}

// With focus 0.25 and scale 1 on a gradient 100 long, the end colour is reached at 25 and the
// start colour returns by 100.
GpStatus PDGdipLineBrush::SetBlendTriangularShape(REAL focus, REAL scale)
{
    PD_BRUSH_STATUS_CALL(GdipSetLineLinearBlend, focus, scale);
}

// Both arrays need `count` entries that belong together by index, with positions rising from 0 to
// 1. A factor of 0.3 at position 0.5 means that the midpoint has 30 percent of the end colour.
GpStatus PDGdipLineBrush::SetBlend(const REAL* factors, const REAL* positions, int count)
{
    PD_BRUSH_STATUS_CALL(GdipSetLineBlend, factors, positions, count);
}

GpStatus PDGdipLineBrush::SetTransform(const GpMatrix* matrix)
{
    PD_BRUSH_STATUS_CALL(GdipSetLineTransform, matrix);
}

GpStatus PDGdipLineBrush::SetGammaCorrection(GpBOOL on)
{
    PD_BRUSH_STATUS_CALL(GdipSetLineGammaCorrection, on);
}

namespace {

// Shared by the line and path brushes, whose slots take the same arguments. It is a free function,
// so each caller hands in its own handle and slot. The order of the tests fixes the status: no
// brush gives GenericError, then no colours or a count below 1 gives InvalidParameter.
template <typename Fn>
GpStatus PresetBlend(GpBrush* brush, Fn fn, const ARGB* colors, const REAL* positions, int count)
{
    if (!brush)
        return GenericError;
    if (count < 1 || !colors)
        return InvalidParameter;
    std::vector<ARGB> copy;
    // The slot is tested first, so no copy is made when nothing could use it. An empty slot and a
    // failed copy both come back as OutOfMemory, so that status need not mean a shortage of
    // memory.
    if (!fn || !CopyColors(colors, count, copy))
        return OutOfMemory;
    // Only the colours are copied; `positions` is handed on as given and must have `count`
    // entries. The copy lasts until the call returns.
    return fn(brush, copy.data(), positions, count);
}

}  // namespace

GpStatus PDGdipLineBrush::SetInterpolationColors(const ARGB* colors, const REAL* positions, int count)
{
    return PresetBlend(m_pBrush, PDGDIP_FN(GdipSetLinePresetBlend), colors, positions, count);
}

// The path gives the outline from which colours blend inwards to the centre. Its handle is
// borrowed for the call and stays with the path wrapper.
PDGdipPathBrush::PDGdipPathBrush(PDGdipPath* path)
{
    if (path)
        if (auto fn = PDGDIP_FN(GdipCreatePathGradientFromPath))
            fn(path->m_pGpPath, &m_pBrush);
}

void PDGdipPathBrush::SetCenterColor(const ARGB& color)
{
    PD_BRUSH_CALL(GdipSetPathGradientCenterColor, color);
}

void PDGdipPathBrush::SetCenterPoint(const GpPointF& pt)
{
    PD_BRUSH_CALL(GdipSetPathGradientCenterPoint, &pt);
}

void PDGdipPathBrush::SetWrapMode(int wrap)
{
    PD_BRUSH_CALL(GdipSetPathGradientWrapMode, wrap);
}

void PDGdipPathBrush::SetBlendBellShape(REAL focus, REAL scale)
{
    PD_BRUSH_CALL(GdipSetPathGradientSigmaBlend, focus, scale);
}

void PDGdipPathBrush::SetBlendTriangularShape(REAL focus, REAL scale)
{
    PD_BRUSH_CALL(GdipSetPathGradientLinearBlend, focus, scale);
}

void PDGdipPathBrush::SetBlend(const REAL* factors, const REAL* positions, int count)
{
    PD_BRUSH_CALL(GdipSetPathGradientBlend, factors, positions, count);
}

void PDGdipPathBrush::SetTransform(const GpMatrix* matrix)
{
    PD_BRUSH_CALL(GdipSetPathGradientTransform, matrix);
}

void PDGdipPathBrush::SetFocusScales(REAL xScale, REAL yScale)
{
    PD_BRUSH_CALL(GdipSetPathGradientFocusScales, xScale, yScale);
}

int PDGdipPathBrush::GetSurroundColorCount()
{
    // Zero is the answer when there is no brush or no slot, since the macro then skips the call
    // that would fill n.
    int n = 0;
    PD_BRUSH_CALL(GdipGetPathGradientSurroundColorCount, &n);
    return n;
}

// `count` goes both ways: in, it is the number of entries in `colors`; out, after success, the
// number the library reports back.
GpStatus PDGdipPathBrush::SetSurroundColors(const ARGB* colors, int* count)
{
    if (!colors || !count)
        return InvalidParameter;
    auto fn = PDGDIP_FN(GdipSetPathGradientSurroundColorsWithCount);
    std::vector<ARGB> copy;
    // The sign test must stay to the left of CopyColors, which relies on a count that is not
    // negative. The four conditions share one status, so OutOfMemory also stands for a missing
    // brush or slot.
    if (!m_pBrush || !fn || *count < 0 || !CopyColors(colors, *count, copy))
        return OutOfMemory;
    // The library writes to this local copy, so the caller's count keeps its value when the call
    // fails.
    int n = *count;
    const GpStatus st = fn(m_pBrush, copy.data(), &n);
    if (st == Ok)
        *count = n;
    return st;
}

GpStatus PDGdipPathBrush::SetInterpolationColors(const ARGB* colors, const REAL* positions, int count)
{
    return PresetBlend(m_pBrush, PDGDIP_FN(GdipSetPathGradientPresetBlend), colors, positions, count);
}

PDGdipTextureBrush::PDGdipTextureBrush(PDGdipImage* image, int wrap)
{
    if (image)
        if (auto fn = PDGDIP_FN(GdipCreateTexture))
            fn(image->m_pImage, wrap, &m_pBrush);
}

PDGdipTextureBrush::PDGdipTextureBrush(PDGdipImage* image, const GpRect& rc, PDGdipImageAttri* attr)
{
    // The rectangle picks the part of the picture that is repeated, and the optional attributes
    // adjust its colours. The brush does not take over either handle.
    if (image)
        if (auto fn = PDGDIP_FN(GdipCreateTextureIAI))
            fn(image->m_pImage, attr ? attr->m_pImageAttri : nullptr, rc.X, rc.Y, rc.Width, rc.Height, &m_pBrush);
}

void PDGdipTextureBrush::SetWrapMode(unsigned int wrap)
{
    // Values 1 to 4 pass unchanged and the rest become tiling: 3 stays 3, while 0 and 7 give
    // WrapModeTile. A negative number converted to unsigned is very large and so ends as tiling
    // too.
    PD_BRUSH_CALL(GdipSetTextureWrapMode, wrap >= 1 && wrap <= 4 ? int(wrap) : int(WrapModeTile));
}

void PDGdipTextureBrush::SetWrapMode(GpWrapMode wrap)
{
    // Unlike the overload above, this one checks neither the range nor the handle.
    if (auto fn = PDGDIP_FN(GdipSetTextureWrapMode))
        fn(m_pBrush, wrap);
}

// Texture transforms hand the handle over untested.
#define PD_TEXTURE_CALL(name, ...)                                                                                 \
    do {                                                                                                           \
        if (auto fn = PDGDIP_FN(name))                                                                             \
            fn(m_pBrush, __VA_ARGS__);                                                                             \
    } while (0)

void PDGdipTextureBrush::SetTransform(const GpMatrix* matrix)
{
    PD_TEXTURE_CALL(GdipSetTextureTransform, matrix);
}

GpStatus PDGdipTextureBrush::MultiplyTransform(const GpMatrix* matrix, int order)
{
    PD_TEXTURE_CALL(GdipMultiplyTextureTransform, matrix, order);
    // Ok is returned whatever the library answered, because the macro keeps no status. The order
    // argument here and in the three methods below works as in the world transform calls.
    return Ok;
}

void PDGdipTextureBrush::RotateTransform(REAL angle, int order)
{
    PD_TEXTURE_CALL(GdipRotateTextureTransform, angle, order);
}

void PDGdipTextureBrush::ScaleTransform(REAL sx, REAL sy, int order)
{
    PD_TEXTURE_CALL(GdipScaleTextureTransform, sx, sy, order);
}

void PDGdipTextureBrush::TranslateTransform(REAL dx, REAL dy, int order)
{
    PD_TEXTURE_CALL(GdipTranslateTextureTransform, dx, dy, order);
}

// --- Paths and regions -----------------------------------------------------

PDGdipPath::PDGdipPath(int fillMode)
{
    if (auto fn = PDGDIP_FN(GdipCreatePath))
        fn(fillMode, &m_pGpPath);
}

// `types` has one entry per point: 0 starts a figure, 1 ends a line, 3 belongs to a Bezier curve,
// and adding 0x80 closes the figure. Three points with 0, 1 and 0x81 make a closed triangle. Both
// arrays need `count` entries.
PDGdipPath::PDGdipPath(const GpPointF* pts, const uint8_t* types, int count, int fillMode)
{
    if (auto fn = PDGDIP_FN(GdipCreatePath2))
        fn(pts, types, count, fillMode, &m_pGpPath);
}

PDGdipPath::PDGdipPath(const GpPoint* pts, const uint8_t* types, int count, int fillMode)
{
    if (auto fn = PDGDIP_FN(GdipCreatePath2I))
        fn(pts, types, count, fillMode, &m_pGpPath);
}

PDGdipPath::~PDGdipPath()
{
    if (auto fn = PDGDIP_FN(GdipDeletePath))
        if (m_pGpPath)
            fn(m_pGpPath);
}

// GenericError means there is no path. Once there is one, Ok follows even if the slot is empty or
// the library refuses the figure, so the status does not prove that something was added.
#define PD_PATH_ADD(name, ...)                                                                                     \
    do {                                                                                                           \
        if (!m_pGpPath)                                                                                            \
            return GenericError;                                                                                   \
        if (auto fn = PDGDIP_FN(name))                                                                             \
            fn(m_pGpPath, __VA_ARGS__);                                                                            \
        return Ok;                                                                                                 \
    } while (0)

GpStatus PDGdipPath::AddEllipse(const GpRectF& rc)
{
    PD_PATH_ADD(GdipAddPathEllipse, rc.X, rc.Y, rc.Width, rc.Height);
}

GpStatus PDGdipPath::AddEllipse(const GpRect& rc)
{
    PD_PATH_ADD(GdipAddPathEllipseI, rc.X, rc.Y, rc.Width, rc.Height);
}

GpStatus PDGdipPath::AddRectangle(const GpRect& rc)
{
    PD_PATH_ADD(GdipAddPathRectangleI, rc.X, rc.Y, rc.Width, rc.Height);
}

// When the path's last figure is still open, the library joins its end to pts[0] with a line.
GpStatus PDGdipPath::AddLines(const GpPoint* pts, int count)
{
    PD_PATH_ADD(GdipAddPathLine2I, pts, count);
}

PDGdipRegion::PDGdipRegion()
{
    // A new region covers the whole plane; it is not empty. Uniting a rectangle with it changes
    // nothing, so call MakeEmpty first when a region is to be built up from parts.
    if (auto fn = PDGDIP_FN(GdipCreateRegion))
        fn(&m_pGpRegion);
}

PDGdipRegion::PDGdipRegion(PDGdipPath* path)
{
    if (path)
        if (auto fn = PDGDIP_FN(GdipCreateRegionPath))
            fn(path->m_pGpPath, &m_pGpRegion);
}

PDGdipRegion::~PDGdipRegion()
{
    if (auto fn = PDGDIP_FN(GdipDeleteRegion))
        if (m_pGpRegion)
            fn(m_pGpRegion);
}

// `mode` is the library's combine mode. For a region spanning 0 to 10 and a rectangle spanning 5
// to 15, mode 1 (intersect) leaves 5 to 10 and mode 2 (union) gives 0 to 15. The region handle is
// passed on untested.
GpStatus PDGdipRegion::CombineRegionRectI(const GpRect* rc, int mode)
{
    auto fn = PDGDIP_FN(GdipCombineRegionRectI);
    return fn ? fn(m_pGpRegion, rc, mode) : GenericError;
}

GpStatus PDGdipRegion::CombineRegionPath(PDGdipPath* path, int mode)
{
    auto fn = PDGDIP_FN(GdipCombineRegionPath);
    // A null path or an empty slot leaves the region as it was and counts as Ok, whereas the
    // rectangle version reports an empty slot as GenericError.
    return path && fn ? fn(m_pGpRegion, path->m_pGpPath, mode) : Ok;
}

GpStatus PDGdipRegion::MakeEmpty()
{
    auto fn = PDGDIP_FN(GdipSetEmpty);
    return fn ? fn(m_pGpRegion) : GenericError;
}

GpStatus PDGdipRegion::Translate(int dx, int dy)
{
    auto fn = PDGDIP_FN(GdipTranslateRegionI);
    return fn ? fn(m_pGpRegion, dx, dy) : GenericError;
}

// Both arguments must have the same type to choose between the two overloads: one int together
// with one float is ambiguous and does not compile.
GpStatus PDGdipRegion::Translate(REAL dx, REAL dy)
{
    auto fn = PDGDIP_FN(GdipTranslateRegion);
    return fn ? fn(m_pGpRegion, dx, dy) : GenericError;
}

// --- Custom line caps ------------------------------------------------------

PDGdipCustomLineCap::PDGdipCustomLineCap(PDGdipPath* fill, PDGdipPath* stroke, int baseCap, REAL baseInset)
{
    // One of the two outlines is enough, and the absent one goes to the library as null. With
    // neither, no cap is created, and the setters below then answer GenericError.
    if (fill || stroke)
        if (auto fn = PDGDIP_FN(GdipCreateCustomLineCap))
            fn(fill ? fill->m_pGpPath : nullptr, stroke ? stroke->m_pGpPath : nullptr, baseCap, baseInset,
               &m_pGpCustomLineCap);
}

PDGdipCustomLineCap::~PDGdipCustomLineCap()
{
    // Also releases arrow caps, which keep their handle in the same inherited member and need no
    // destructor code of their own.
    if (auto fn = PDGDIP_FN(GdipDeleteCustomLineCap))
        if (m_pGpCustomLineCap)
            fn(m_pGpCustomLineCap);
}

#define PD_CAP_CALL(name, ...)                                                                                     \
    do {                                                                                                           \
        auto fn = PDGDIP_FN(name);                                                                                 \
        if (!m_pGpCustomLineCap || !fn)                                                                            \
            return GenericError;                                                                                   \
        return fn(m_pGpCustomLineCap, __VA_ARGS__);                                                                \
    } while (0)

GpStatus PDGdipCustomLineCap::SetStrokeCaps(int start, int end)
{
    PD_CAP_CALL(GdipSetCustomLineCapStrokeCaps, start, end);
}

GpStatus PDGdipCustomLineCap::SetStrokeJoin(int join)
{
    PD_CAP_CALL(GdipSetCustomLineCapStrokeJoin, join);
}

// The factor scales the cap relative to the width of the pen that uses it.
GpStatus PDGdipCustomLineCap::SetWidthScale(REAL scale)
{
    PD_CAP_CALL(GdipSetCustomLineCapWidthScale, scale);
}

PDGdipAdjustableArrowCap::PDGdipAdjustableArrowCap(REAL height, REAL width, bool isFilled)
{
    // Height and width count in pen widths: 5 and 4 on a pen 2 wide give an arrow 10 long and 8
    // across. The C++ bool is turned into the library's integer flag.
    if (auto fn = PDGDIP_FN(GdipCreateAdjustableArrowCap))
        fn(height, width, isFilled ? 1 : 0, &m_pGpCustomLineCap);
}

GpStatus PDGdipAdjustableArrowCap::SetHeight(REAL v)
{
    PD_CAP_CALL(GdipSetAdjustableArrowCapHeight, v);
}

// Sets how far the middle of the arrow's back edge is moved along its axis; 0 leaves that edge
// straight.
GpStatus PDGdipAdjustableArrowCap::SetMiddleInset(REAL v)
{
    PD_CAP_CALL(GdipSetAdjustableArrowCapMiddleInset, v);
}

GpStatus PDGdipAdjustableArrowCap::SetWidth(REAL v)
{
    PD_CAP_CALL(GdipSetAdjustableArrowCapWidth, v);
}

// --- Images ----------------------------------------------------------------

PDGdipImage::PDGdipImage(void* stream, int size)
{
    // The status is dropped, as in the file constructor below. Callers that need to know whether
    // loading worked can look at m_pImage afterwards.
    LoadImageFromStream(stream, size);
}

PDGdipImage::PDGdipImage(const wchar_t* path)
{
    LoadImageFromFile(path);
}

PDGdipImage::~PDGdipImage()
{
    if (auto fn = PDGDIP_FN(GdipDisposeImage))
        if (m_pImage)
            fn(m_pImage);
}

// Wraps pixels in memory. The library does not copy a buffer that is passed in, so scan0 must stay
// valid until the picture is disposed of. `stride` is the number of bytes from one row to the next
// and a multiple of 4: 5 pixels of 3 bytes take 15, so the stride is 16.
GpStatus PDGdipImage::LoadImageFromScan0(int width, int height, int stride, PixelFormat format, void* scan0)
{
    if (auto fn = PDGDIP_FN(GdipCreateBitmapFromScan0))
        fn(width, height, stride, format, static_cast<uint8_t*>(scan0), &m_pImage);
    // Ok does not depend on the library's answer, so whether a picture was made has to be read
    // from m_pImage.
    return Ok;
}

// The size argument is unnamed and unused: how much is read is settled between the library and the
// stream.
GpStatus PDGdipImage::LoadImageFromStream(void* stream, int)
{
    auto fn = PDGDIP_FN(GdipLoadImageFromStream);
    return fn ? fn(stream, &m_pImage) : GenericError;
}

GpStatus PDGdipImage::LoadImageFromBuffer(const unsigned char* data, int size)
{
    auto fn = PDGDIP_FN(GdipLoadImageFromBuffer);
    return fn ? fn(data, size, &m_pImage) : GenericError;
}

// The library's file names are UTF-16.
GpStatus PDGdipImage::LoadImageFromFile(const wchar_t* path)
{
    auto fn = PDGDIP_FN(GdipLoadImageFromFile);
    // With no function or no path, nothing is loaded and m_pImage is untouched, yet the result is
    // Ok.
    if (!fn || !path)
        return Ok;
    std::vector<uint16_t> name;
    for (const wchar_t* p = path; *p; ++p) {
        const uint32_t c = uint32_t(*p);
        // wchar_t has 32 bits on Linux, so characters above 0xFFFF must be split into a surrogate
        // pair. For 0x1F600 the offset is 0xF600: its upper bits, 0x3D, give 0xD83D and its lower
        // ten bits, 0x200, give 0xDE00.
        if (c >= 0x10000 && c <= 0x10FFFF) {
            name.push_back(uint16_t(0xD800 + ((c - 0x10000) >> 10)));
            name.push_back(uint16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            // Values past the Unicode range become the replacement character 0xFFFD instead of
            // being cut to 16 bits, which would name some other character.
            name.push_back(uint16_t(c <= 0xFFFF ? c : 0xFFFD));
        }
    }
    // No length goes along with the name, so the library finds its end by this zero.
    name.push_back(0);
    fn(name.data(), &m_pImage);
    return Ok;
}

unsigned PDGdipImage::GetWidth()
{
    // Zero stands for an unknown width: it remains when the slot is empty or the library writes
    // nothing. GetHeight and GetPixelFormat work the same way.
    unsigned v = 0;
    if (auto fn = PDGDIP_FN(GdipGetImageWidth))
        fn(m_pImage, &v);
    return v;
}

unsigned PDGdipImage::GetHeight()
{
    unsigned v = 0;
    if (auto fn = PDGDIP_FN(GdipGetImageHeight))
        fn(m_pImage, &v);
    return v;
}

PixelFormat PDGdipImage::GetPixelFormat()
{
    PixelFormat f = 0;
    if (auto fn = PDGDIP_FN(GdipGetImagePixelFormat))
        fn(m_pImage, &f);
    return f;
}

GpStatus PDGdipImage::GetBounds(GpRectF& rc, int& unit)
{
    if (!m_pImage)
        return GenericError;
    // With an empty slot rc and unit keep what the caller put in them although Ok is returned, so
    // set them beforehand.
    if (auto fn = PDGDIP_FN(GdipGetImageBounds))
        fn(m_pImage, &rc, &unit);
    return Ok;
}

// Changes the picture in place. A quarter turn swaps width and height, so sizes read earlier no
// longer hold.
GpStatus PDGdipImage::RotateFlip(int type)
{
    if (!m_pImage)
        return GenericError;
    auto fn = PDGDIP_FN(GdipImageRotateFlip);
    return fn ? fn(m_pImage, type) : Ok;
}

GpStatus PDGdipImage::Save(void* stream, const GpGUID* encoder, const void* params)
{
    if (!m_pImage)
        return GenericError;
    auto fn = PDGDIP_FN(GdipSaveImageToStream);
    // An empty slot gives Ok with nothing written to the stream.
    return fn ? fn(m_pImage, stream, encoder, params) : Ok;
}

// The index starts at 0. For a picture of several frames, the usual sequence is
// GetFrameDimensionsCount, GetFrameDimensionsList with room for that many entries, GetFrameCount
// for one of them, then this call; later drawing and reading use the chosen frame.
GpStatus PDGdipImage::SelectActiveFrame(const GpGUID* dimension, unsigned index)
{
    auto fn = PDGDIP_FN(GdipImageSelectActiveFrame);
    return fn ? fn(m_pImage, dimension, index) : Ok;
}

GpStatus PDGdipImage::GetFrameCount(const GpGUID* dimension, unsigned* count)
{
    // The library writes the result straight to the caller's variable. Ok also comes back when
    // nothing was written, so start `count` at 0. The same holds for GetFrameDimensionsCount and
    // GetPropertyItemSize.
    if (auto fn = PDGDIP_FN(GdipImageGetFrameCount))
        fn(m_pImage, dimension, count);
    return Ok;
}

GpStatus PDGdipImage::GetFrameDimensionsCount(unsigned* count)
{
    if (auto fn = PDGDIP_FN(GdipImageGetFrameDimensionsCount))
        fn(m_pImage, count);
    return Ok;
}

GpStatus PDGdipImage::GetFrameDimensionsList(GpGUID* list, unsigned count)
{
    if (auto fn = PDGDIP_FN(GdipImageGetFrameDimensionsList))
        fn(m_pImage, list, count);
    return Ok;
}

GpStatus PDGdipImage::GetPropertyItemSize(int id, unsigned* size)
{
    if (auto fn = PDGDIP_FN(GdipGetPropertyItemSize))
        fn(m_pImage, uint32_t(id), size);
    return Ok;
}

// Call GetPropertyItemSize first and pass the same size here. The buffer holds the item and,
// behind it, the data its value points to, so room for the structure alone is generally too
// little.
GpStatus PDGdipImage::GetPropertyItem(int id, unsigned size, GpPropertyItem* item)
{
    if (auto fn = PDGDIP_FN(GdipGetPropertyItem))
        fn(m_pImage, uint32_t(id), size, item);
    return Ok;
}

PDGdipBitmap::PDGdipBitmap(int width, int height)
{
    // The new handle arrives in a local variable and is stored only on success, so a failed call
    // leaves nothing half made in m_pImage. No graphics object is given as a model for the
    // resolution.
    GpImage* bitmap = nullptr;
    if (auto fn = PDGDIP_FN(GdipCreateBitmapFromGraphics))
        if (fn(width, height, nullptr, &bitmap) == Ok)
            m_pImage = bitmap;
}

PDGdipBitmap::PDGdipBitmap(PDGdipImage& image)
{
    m_pImage = image.m_pImage;
    // The handle moves from the source to this bitmap. Without this line both destructors would
    // dispose of the same picture. The source wrapper is empty afterwards.
    image.m_pImage = nullptr;
}

GpStatus PDGdipBitmap::Clone(int x, int y, int width, int height, PixelFormat format, PDGdipBitmap* source)
{
    auto fn = PDGDIP_FN(GdipCloneBitmapArea);
    if (!source || !fn)
        return GenericError;
    GpImage* clone = nullptr;
    const GpStatus st = fn(REAL(x), REAL(y), REAL(width), REAL(height), format, source->m_pImage, &clone);
    // The old picture is released only after the copy exists. A failed clone thus keeps the
    // current picture, and `source` may be this very object, since its handle is still valid while
    // it is being read.
    if (st == Ok) {
        if (auto dispose = PDGDIP_FN(GdipDisposeImage))
            if (m_pImage)
                dispose(m_pImage);
        m_pImage = clone;
    }
    return st;
}

// Pair each successful lock with UnlockBits on the same data. Pixels written while locked are sure
// to be in the bitmap only after unlocking, because the library may hand out a converted copy when
// `format` differs from the bitmap's own.
GpStatus PDGdipBitmap::LockBits(const GpRect* rc, unsigned flags, PixelFormat format, GdipBitmapData* data)
{
    auto fn = PDGDIP_FN(GdipBitmapLockBits);
    return fn ? fn(m_pImage, rc, flags, format, data) : Ok;
}

GpStatus PDGdipBitmap::UnlockBits(GdipBitmapData* data)
{
    auto fn = PDGDIP_FN(GdipBitmapUnlockBits);
    return fn ? fn(m_pImage, data) : Ok;
}

GpStatus PDGdipBitmap::GetPixel(int x, int y, ARGB* color)
{
    auto fn = PDGDIP_FN(GdipBitmapGetPixel);
    if (!fn)
        return Ok;
    // The result goes through a local variable, so *color changes only on success, and a null
    // color is allowed.
    ARGB v = 0;
    const GpStatus st = fn(m_pImage, x, y, &v);
    if (st == Ok && color)
        *color = v;
    return st;
}

GpStatus PDGdipBitmap::SetPixel(int x, int y, const ARGB& color)
{
    auto fn = PDGDIP_FN(GdipBitmapSetPixel);
    return fn ? fn(m_pImage, x, y, color) : Ok;
}

// --- Image attributes ------------------------------------------------------

PDGdipImageAttri::PDGdipImageAttri()
{
    NewInstance();
}

PDGdipImageAttri::PDGdipImageAttri(PDGdipImage&)
{
    // The image argument is not used; this constructor gives the same plain attributes as the
    // default one.
    NewInstance();
}

PDGdipImageAttri::~PDGdipImageAttri()
{
    if (auto fn = PDGDIP_FN(GdipDisposeImageAttributes))
        fn(m_pImageAttri);
}

GpStatus PDGdipImageAttri::NewInstance()
{
    auto fn = PDGDIP_FN(GdipCreateImageAttributes);
    return fn ? fn(&m_pImageAttri) : Ok;
}

GpStatus PDGdipImageAttri::SetColorMatrix(const GpColorMatrix* matrix, int flags, int type)
{
    auto fn = PDGDIP_FN(GdipSetImageAttributesColorMatrix);
    // The library's order differs from this method's: type comes second and flags last. The 1
    // switches the adjustment on, and the null means there is no separate matrix for greys.
    return fn ? fn(m_pImageAttri, type, 1, matrix, nullptr, flags) : Ok;
}

// Colours whose components all lie between those of low and high are drawn transparent. With
// 0xFFF0F0F0 and 0xFFFFFFFF, 0xFFF8F0FF disappears, but 0xFFEFFFFF stays because its red is below
// the range.
GpStatus PDGdipImageAttri::SetColorKey(const ARGB& low, const ARGB& high, int type)
{
    if (auto fn = PDGDIP_FN(GdipSetImageAttributesColorKeys))
        fn(m_pImageAttri, type, 1, low, high);
    return Ok;
}

GpStatus PDGdipImageAttri::ClearColorKey(int type)
{
    // Same slot as SetColorKey, with the enable flag at 0: the key for this type is switched off,
    // and the two zero colours have no effect.
    if (auto fn = PDGDIP_FN(GdipSetImageAttributesColorKeys))
        fn(m_pImageAttri, type, 0, 0, 0);
    return Ok;
}
