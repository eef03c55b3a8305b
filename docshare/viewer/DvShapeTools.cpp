// The shape and pen tools: rubber-band feedback straight onto the page
// window (two-point shapes in XOR, so that drawing it twice erases it; pen
// strokes drawn whole after each point) and the annotation each finished
// gesture becomes, in page twips.
#include "docshare/viewer/DvDrawingTools.h"

#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/gdi/x11/XvAsce.h"
#include "docshare/model/PDAnnotation.h"
#include "docshare/model/PDDocument.h"
#include "docshare/viewer/DvApp.h"
#include "docshare/model/DvCheckMark.h"
#include "docshare/viewer/DvGlobals.h"
#include "docshare/viewer/DvWbView.h"

#include "base/OXTrace.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

// Where feedback goes: the page window through the page view's screen
// graphic context, set up for one drawing.
struct Feedback {
    // The three handles are borrowed from the view's graphic context; nothing here frees them.
    Display* dpy = nullptr;
    Window win = 0;
    GC gc = nullptr;
    // False when any handle is missing. The drawing methods test this and then draw nothing.
    explicit operator bool() const { return dpy && win && gc; }
};

bool TransparentHighlighter()
{
    // Without an application the highlighter counts as transparent. Both the feedback and the
    // finished annotation ask here, so the two agree.
    CDvApp* pApp = DvGetApp();
    return !pApp || pApp->m_bTransparentHighlighter != 0;
}

// The highlighter's function: copy on an 8-bit visual, else AND while the
// highlighter is transparent.
constexpr int kHilightFunction = -1;

Feedback StartFeedback(CDvDrawingMgr* pMgr, CDvDrawingContext* pContext, int nWidth, COLORREF clr, bool bInvert,
                       int nFunction)
{
    // The settings below go onto the view's screen GC itself, not a copy, and are not restored
    // here. Each drawing therefore has to pass through this function first and cannot rely on what
    // an earlier one left.
    CDvWbViewBase* pView = DvToolView(pContext);
    CGraphicContext* pGC = pView ? pView->GetScreenGC() : nullptr;
    if (!pMgr || !pGC)
        return {};
    tagXvAsce& out = pGC->m_struXvAsce;
    Feedback f;
    f.dpy = out.dpyOutput;
    f.win = out.winOutput;
    f.gc = out.gc;
    if (!f)
        return {};
    // Over white, XOR with the inverted colour shows the colour itself.
    if (bInvert && out.visualDepth == 24)
        clr ^= 0x00FFFFFF;
    // The marker -1 is no X function (those run from 0 to 15), so it must be replaced before
    // XSetFunction. It is resolved here because the visual's depth is known only at this point.
    if (nFunction == kHilightFunction)
        nFunction = out.visualDepth == 8 ? GXcopy : TransparentHighlighter() ? GXand : GXcopy;
    // The colour holds red in its low byte. Red, 0x0000FF, becomes 0xFFFF00 when inverted, which
    // is red 0, green 255, blue 255; XOR of that with white leaves red 255, green 0, blue 0, the
    // colour chosen.
    const uint32_t pixel = XGetColor(f.dpy, &out.palDefault, uint8_t(clr & 0xFF), uint8_t((clr >> 8) & 0xFF),
                                     uint8_t((clr >> 16) & 0xFF));
    XSetForeground(f.dpy, f.gc, pixel);
    // A negative width is raised to 0, which X draws as its thinnest line, before the conversion
    // to unsigned could make it enormous.
    XSetLineAttributes(f.dpy, f.gc, unsigned(std::max(nWidth, 0)), LineSolid, CapRound, JoinRound);
    XSetFunction(f.dpy, f.gc, nFunction);
    return f;
}

// A new annotation of the kind with its record; null when it cannot be made.
template <typename Annot, typename Record>
CPDObject* NewAnnotation(const Record& rec, void (Annot::*pfnSet)(const Record&))
{
    // The setter passed in decides both the annotation class and the record type. The caller
    // receives the new object and has to take care of it.
    auto* p = new (std::nothrow) Annot;
    if (p)
        (p->*pfnSet)(rec);
    return p;
}

void Segment(const Feedback& f, POINT a, POINT b)
{
    // X carries window coordinates as signed 16-bit values, so points must lie within -32768 to
    // 32767; the casts wrap anything beyond.
    XDrawLine(f.dpy, f.win, f.gc, int16_t(a.x), int16_t(a.y), int16_t(b.x), int16_t(b.y));
}

// The head of an arrow at pt2 of the segment from pt1.
void ArrowHead(const Feedback& f, POINT pt1, POINT pt2)
{
    POINT head[3] = {};
    // The two head measures are given in twips and turned into window pixels. The middle point,
    // head[1], is shared by both strokes; when no head can be calculated the line stays bare.
    if (CalcArrowPoints(pt1, pt2, head, TWIPToX(226, DvGetApp()), TWIPToX(56, DvGetApp()))) {
        Segment(f, head[0], head[1]);
        Segment(f, head[2], head[1]);
    }
}

// The rectangle the two points span, normalised.
XRectangle Spanned(POINT a, POINT b)
{
    // A drag may run in any direction, but X wants the upper left corner and unsigned sizes. From
    // (30,10) to (10,40) this gives x 10, y 10, width 20, height 30.
    return {int16_t(std::min(a.x, b.x)), int16_t(std::min(a.y, b.y)), uint16_t(std::abs(a.x - b.x)),
            uint16_t(std::abs(a.y - b.y))};
}

bool Equal(POINT a, POINT b)
{
    return a.x == b.x && a.y == b.y;
}

// The rubber band of a two-point tool: its manager's pen and fore colour in
// XOR; none while the two points are one.
Feedback XorFeedback(const CDv2PointDrawingTool& tool)
{
    // The drawing and the erasing pass both skip this case, so XOR stays in step.
    if (Equal(tool.m_pt1, tool.m_pt2))
        return {};
    CDvDrawingMgr* pMgr = tool.m_pDrawingMgr;
    // The zeros for a missing manager are never drawn with, as StartFeedback returns an empty
    // result without one.
    return StartFeedback(pMgr, tool.m_pDrawingContext, pMgr ? pMgr->GetLineWidth() : 0,
                         pMgr ? pMgr->GetForeColor() : 0, true, GXxor);
}

bool HasManager(CDvDrawingMgr* pMgr)
{
    // The assertion reports the missing manager, and the false result makes the caller return null
    // before it dereferences the pointer.
    if (!pMgr)
        OXAssert("m_pDrawingMgr", __FILE__, __LINE__);
    return pMgr != nullptr;
}

// The record every two-point annotation starts from.
tagPDAnnotLine LineRecord(CDvDrawingMgr& mgr, POINT pt1, POINT pt2, uint8_t nFlag)
{
    // Clearing the record first leaves any field not set below at zero. The flag is the number of
    // arrow heads for lines and 0 for the two marks.
    tagPDAnnotLine rec = {};
    rec.Flag = nFlag;
    rec.StartPoint = DvToolToPage(pt1);
    rec.EndPoint = DvToolToPage(pt2);
    rec.Width = DvToolWidthTwips(mgr.GetLineWidth());
    rec.Color = XWindowColorToPDColor(mgr.GetForeColor());
    return rec;
}

tagPDAnnotRect RectRecord(CDvDrawingMgr& mgr, POINT pt1, POINT pt2)
{
    const tagPDPoint16 a = DvToolToPage(pt1), b = DvToolToPage(pt2);
    tagPDAnnotRect rec = {};
    rec.Flag = 1;
    // The corners are stored in drag order, not sorted as Spanned does for the screen, so the
    // second may lie left of or above the first.
    rec.Rect = {a.x, a.y, b.x, b.y};
    rec.Width = DvToolWidthTwips(mgr.GetLineWidth());
    rec.Color = XWindowColorToPDColor(mgr.GetForeColor());
    return rec;
}

// Every recorded window point of a stroke in page twips.
CPDPointArray StrokePoints(const CDvArrayBase<int32_t, 16>& aX, const CDvArrayBase<int32_t, 16>& aY)
{
    // The origin and scale are fetched once, so all points of a stroke are converted alike.
    const tagPDPoint16 o = PDGetCurrentXWindowRefCoordinate(DvGetApp());
    const double fx = DvToolTwipsPerPixelX(), fy = DvToolTwipsPerPixelY();
    CPDPointArray aPoints;
    // The view origin is added in pixels before scaling: with origin 100, a point at 20 and 15
    // twips per pixel, the result is (100 + 20) * 15 = 1800. Fractions are dropped toward zero.
    for (int i = 0; i < aX.GetCount() && i < aY.GetCount(); ++i)
        aPoints.Add({int32_t(double(int32_t(int16_t(o.x)) + aX[i]) * fx),
                     int32_t(double(int32_t(int16_t(o.y)) + aY[i]) * fy)});
    return aPoints;
}

// The whole stroke as one connected polyline.
void DrawStroke(const Feedback& f, const CDvArrayBase<int32_t, 16>& aX, const CDvArrayBase<int32_t, 16>& aY)
{
    const int n = std::min(aX.GetCount(), aY.GetCount());
    if (!f || n == 0)
        return;
    std::vector<XPoint> aPoints;
    // Running out of memory costs only this redraw; the recorded points are untouched and the
    // annotation can still be made from them.
    try {
        aPoints.resize(size_t(n));
    } catch (const std::bad_alloc&) {
        return;
    }
    for (int i = 0; i < n; ++i)
        aPoints[i] = {int16_t(aX[i]), int16_t(aY[i])};
    // One request for the whole stroke lets X apply the round joins between segments, which
    // separate lines would not get. The points are relative to the window, not to each other.
    XDrawLines(f.dpy, f.win, f.gc, aPoints.data(), int(n), CoordModeOrigin);
}

} // namespace

// Feedback of the two-point tools

void CDvLineTool::DrawLine(uint8_t nArrows)
{
    const Feedback f = XorFeedback(*this);
    if (!f)
        return;
    // Zero arrows gives a plain line, one adds a head at the end point, and two or more add one at
    // the start as well, by passing the points in reverse. A repeat call must use the same count,
    // or the XOR leaves part of the arrow behind.
    Segment(f, m_pt1, m_pt2);
    if (nArrows >= 1)
        ArrowHead(f, m_pt1, m_pt2);
    if (nArrows >= 2)
        ArrowHead(f, m_pt2, m_pt1);
}

void CDvRectangleTool::DrawFeedback(HDC)
{
    const Feedback f = XorFeedback(*this);
    if (!f)
        return;
    const XRectangle r = Spanned(m_pt1, m_pt2);
    XDrawRectangle(f.dpy, f.win, f.gc, r.x, r.y, r.width, r.height);
    char achLine[512];
    // The manager needs no test here: a usable Feedback is only returned when there is one.
    std::snprintf(achLine, sizeof(achLine), "CDvRectangleTool::DrawFeedback clr=%um_pDrawingMgr->GetLineWidth()%d",
                  unsigned(m_pDrawingMgr->GetForeColor()), m_pDrawingMgr->GetLineWidth());
    g_traceObjZivArirad.TraceString(PD_TRACE_INFO, achLine);
}

void CDvEllipseTool::DrawFeedback(HDC)
{
    const Feedback f = XorFeedback(*this);
    if (!f)
        return;
    const XRectangle r = Spanned(m_pt1, m_pt2);
    // X measures arcs in 64ths of a degree, so the extent 23040 is 360 * 64, the full ellipse.
    XDrawArc(f.dpy, f.win, f.gc, r.x, r.y, r.width, r.height, 90, 23040);
}

void CDvCheckMarkTool::DrawFeedback(HDC)
{
    const Feedback f = XorFeedback(*this);
    if (!f)
        return;
    // The corners are sorted so that the mark stands upright whichever way the mouse was dragged.
    const POINT p = {std::min(m_pt1.x, m_pt2.x), std::min(m_pt1.y, m_pt2.y)};
    const POINT q = {std::max(m_pt1.x, m_pt2.x), std::max(m_pt1.y, m_pt2.y)};
    POINT aMark[3] = {{0, 0}, {0, 0}, {0, 0}};
    CalcCheckMarkPoints(p, q, aMark);
    Segment(f, aMark[0], aMark[1]);
    Segment(f, aMark[1], aMark[2]);
}

void CDvXMarkTool::DrawFeedback(HDC)
{
    const Feedback f = XorFeedback(*this);
    if (!f)
        return;
    Segment(f, m_pt1, m_pt2);
    // The second stroke joins the other two corners: for a drag from (10,10) to (30,40) it runs
    // from (30,10) to (10,40).
    Segment(f, {m_pt2.x, m_pt1.y}, {m_pt1.x, m_pt2.y});
}

void CDvZoomTool::DrawFeedback(HDC)
{
    // A click shows a 2 x 2 rectangle (and keeps the enlarged end point).
    if (Equal(m_pt1, m_pt2))
        m_pt2 = {m_pt1.x + 2, m_pt1.y + 2};
    // The frame is one pixel wide whatever the pen width, which is why XorFeedback is not used.
    // After a click at (50,60) the end point is (52,62), and CreateObject later zooms to that
    // small area.
    const Feedback f = StartFeedback(m_pDrawingMgr, m_pDrawingContext, 1,
                                     m_pDrawingMgr ? m_pDrawingMgr->GetForeColor() : 0, true, GXxor);
    if (!f)
        return;
    const XRectangle r = Spanned(m_pt1, m_pt2);
    XDrawRectangle(f.dpy, f.win, f.gc, r.x, r.y, r.width, r.height);
}

// Feedback of the pen tools

void CDvPolylineTool::DrawFeedback(HDC)
{
    if (!m_pDrawingMgr)
        return;
    // The stroke is painted in plain copy mode, so drawing it again over itself changes nothing
    // and no erasing pass is needed.
    DrawStroke(StartFeedback(m_pDrawingMgr, m_pDrawingContext, m_pDrawingMgr->GetLineWidth(),
                             m_pDrawingMgr->GetForeColor(), false, GXcopy),
               m_aPointsX, m_aPointsY);
}

void CDvHilightTool::DrawFeedback(HDC)
{
    if (!m_pDrawingMgr)
        return;
    // The width follows the zoom and is cut to whole pixels: 0.75 gives 15. Repeating the stroke
    // does not darken it, since AND with the same colour twice equals doing it once.
    DrawStroke(StartFeedback(m_pDrawingMgr, m_pDrawingContext, int(DvToolZoom() * 20), m_pDrawingMgr->GetHilightColor(),
                             false, kHilightFunction),
               m_aPointsX, m_aPointsY);
}

// The objects

CPDObject* CDvLineTool::CreateLine(uint8_t nArrows)
{
    // The points are compared first, so a mere click returns null without raising the manager
    // assertion.
    if (Equal(m_pt1, m_pt2) || !HasManager(m_pDrawingMgr))
        return nullptr;
    return NewAnnotation(LineRecord(*m_pDrawingMgr, m_pt1, m_pt2, nArrows), &CPDAnnotLine::SetPDAnnotLineStru);
}

CPDObject* CDvRectangleTool::CreateObject()
{
    if (Equal(m_pt1, m_pt2) || !HasManager(m_pDrawingMgr))
        return nullptr;
    return NewAnnotation(RectRecord(*m_pDrawingMgr, m_pt1, m_pt2), &CPDAnnotRect::SetPDAnnotRectStru);
}

CPDObject* CDvEllipseTool::CreateObject()
{
    if (Equal(m_pt1, m_pt2) || !HasManager(m_pDrawingMgr))
        return nullptr;
    // The ellipse shares the rectangle's record; its two points are the corners of the enclosing
    // box.
    return NewAnnotation(RectRecord(*m_pDrawingMgr, m_pt1, m_pt2), &CPDAnnotEllipse::SetPDAnnotEllipseStru);
}

CPDObject* CDvCheckMarkTool::CreateObject()
{
    // A click without a drag still marks.
    if (!HasManager(m_pDrawingMgr))
        return nullptr;
    // With a click both points of the record are the same. The feedback shows nothing in that
    // case, so the mark first appears with the annotation.
    return NewAnnotation(LineRecord(*m_pDrawingMgr, m_pt1, m_pt2, 0), &CPDAnnotCheckMark::SetPDAnnotCheckMarkStru);
}

CPDObject* CDvXMarkTool::CreateObject()
{
    if (!HasManager(m_pDrawingMgr))
        return nullptr;
    return NewAnnotation(LineRecord(*m_pDrawingMgr, m_pt1, m_pt2, 0), &CPDAnnotXCheckMark::SetPDAnnotXCheckMarkStru);
}

CPDObject* CDvZoomTool::CreateObject()
{
    CDvApp* pApp = DvGetApp();
    // The corners go to the view sorted and still in window pixels, unlike the page twips of the
    // annotations.
    if (CDvWbViewBase* pView = pApp ? pApp->GetWbView() : nullptr)
        pView->OnToolZoom({std::min(m_pt1.x, m_pt2.x), std::min(m_pt1.y, m_pt2.y)},
                          {std::max(m_pt1.x, m_pt2.x), std::max(m_pt1.y, m_pt2.y)});
    // Null is the normal result here, not a failure: zooming acts on the view and leaves no
    // annotation.
    return nullptr;
}

CPDObject* CDvPolylineTool::CreateObject()
{
    // A single point makes no stroke, so a click with the pen returns null.
    if (m_aPointsX.GetCount() < 2 || !HasManager(m_pDrawingMgr))
        return nullptr;
    tagPDAnnotFreeHand rec = {};
    rec.Width = DvToolWidthTwips(m_pDrawingMgr->GetLineWidth());
    rec.Color = XWindowColorToPDColor(m_pDrawingMgr->GetForeColor());
    // The count comes from the x array, while StrokePoints stops at the shorter of the two. The x
    // and y arrays must therefore grow together, or the record would announce more points than it
    // gets.
    rec.PointCount = uint32_t(m_aPointsX.GetCount());
    auto* pStroke = new (std::nothrow) CPDAnnotFreeHand;
    if (!pStroke)
        return nullptr;
    pStroke->SetPDAnnotFreeHandStru(rec);
    pStroke->SetPDAnnotFreeHandData(StrokePoints(m_aPointsX, m_aPointsY));
    return pStroke;
}

CPDObject* CDvHilightTool::CreateObject()
{
    if (m_aPointsX.GetCount() < 2 || !HasManager(m_pDrawingMgr))
        return nullptr;
    tagPDAnnotHilight rec = {};
    // Flag 0 records a transparent highlighter and 1 an opaque one, matching the AND or copy
    // drawing of the feedback on visuals deeper than 8 bits.
    rec.Flag = TransparentHighlighter() ? 0 : 1;
    // 20 pixels at any zoom.
    rec.Width = DvToolWidthTwips(20.0 * DvToolZoom());
    rec.Color = XWindowColorToPDColor(m_pDrawingMgr->GetHilightColor());
    rec.PointCount = uint32_t(m_aPointsX.GetCount());
    auto* pStroke = new (std::nothrow) CPDAnnotHilight;
    if (!pStroke)
        return nullptr;
    pStroke->SetPDAnnotHilightStru(rec);
    pStroke->SetPDAnnotHilightData(StrokePoints(m_aPointsX, m_aPointsY));
    return pStroke;
}
