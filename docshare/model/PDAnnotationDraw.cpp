// Annotations drawn straight onto X over a page already drawn: lines with
// arrow heads, rectangles, ellipses, check and X marks, free-hand and
// highlighter strokes, and texts (through the application's pango layout,
// else X core fonts; only where the view is being repainted). Outside the slide sorter they go to the
// view's window shifted by the view origin, inside it to the context's
// output; turned texts always go to the output.
#include "docshare/gdi/x11/PDGraphics.h"
#include "docshare/gdi/gdiplus/PDGdipPango.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/gdi/x11/XUtil.h"
#include "docshare/gdi/x11/XvAsce.h"
#include "docshare/model/PDAnnotTurned.h"
#include "docshare/model/PDAnnotation.h"
#include "docshare/model/PDApp.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/DvCheckMark.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// What a drawing takes from the context.
struct AnnotTarget {
    HDC hDC = 0;
    Display* dpy = nullptr;
    GC gc = nullptr;
    Drawable d = 0;
    tagXvPalette* pal = nullptr;
    int depth = 0;
    // Subtracted from device coordinates (the view origin on the window).
    int ox = 0;
    int oy = 0;
};

bool TargetOf(PDGraphicContext* pGC, AnnotTarget& t)
{
    CGraphicContext* pContext = pGC ? DvGetGraphicContext(*pGC) : nullptr;
    if (!pContext)
        return false;
    tagXvAsce& xv = pContext->m_struXvAsce;
    t.hDC = *pGC;
    t.dpy = xv.dpyOutput;
    t.gc = xv.gc;
    t.pal = &xv.palDefault;
    t.depth = xv.visualDepth;
    if (!pContext->m_bSlideSort) {
        const tagPDPoint16 org = PDGetCurrentXWindowRefCoordinate(DvGetDrawApp(t.hDC));
        t.d = xv.winOutput;
        t.ox = org.x;
        t.oy = org.y;
    } else {
        t.d = XvGetOutput(&xv);
    }
    return t.dpy && t.gc && t.d;
}

// A point in device coordinates of the view, before the origin is taken off.
POINT ViewPoint(const AnnotTarget& t, int32_t x, int32_t y)
{
    return {int32_t(SIGNEDTWIPToX(x, t.hDC)), int32_t(SIGNEDTWIPToY(y, t.hDC))};
}

XPoint Point(const AnnotTarget& t, int32_t x, int32_t y)
{
    const POINT p = ViewPoint(t, x, y);
    return {short(p.x - t.ox), short(p.y - t.oy)};
}

// A stroke's point: the view origin taken off before the truncation.
XPoint StrokePoint(const AnnotTarget& t, int32_t x, int32_t y)
{
    return {short(int32_t(SIGNEDTWIPToX(x, t.hDC) - float(t.ox))),
            short(int32_t(SIGNEDTWIPToY(y, t.hDC) - float(t.oy)))};
}

void SetPen(const AnnotTarget& t, int16_t nWidth, const tagPDColor& c, int nCap, int nJoin, int nFunction)
{
    XSetLineAttributes(t.dpy, t.gc, unsigned(std::abs(TWIPX(nWidth, t.hDC))), LineSolid, nCap, nJoin);
    XSetForeground(t.dpy, t.gc, XGetColor(t.dpy, t.pal, c.red, c.green, c.blue));
    XSetFunction(t.dpy, t.gc, nFunction);
}

void Line(const AnnotTarget& t, XPoint a, XPoint b)
{
    XDrawLine(t.dpy, t.d, t.gc, a.x, a.y, b.x, b.y);
}

// The head at pt2 of the segment from pt1 (view points), filled: worked out
// before the origin is taken off, as the heads drawn without one.
void ArrowHead(const AnnotTarget& t, POINT pt1, POINT pt2)
{
    POINT head[3];
    // The head's lengths are converted without a context.
    const IPDDrawApp* pApp = PDModuleApp();
    if (!PDGraphics::ArrowPoints(pt1, pt2, head, int32_t(SIGNEDTWIPToX(226, pApp)), int32_t(SIGNEDTWIPToX(56, pApp))))
        return;
    XPoint poly[4];
    for (int i = 0; i < 3; ++i)
        poly[i] = {short(head[i].x - t.ox), short(head[i].y - t.oy)};
    poly[3] = poly[0];
    XFillPolygon(t.dpy, t.d, t.gc, poly, 4, Complex, CoordModeOrigin);
}

// The box between two device corners in any order.
void Box(XPoint a, XPoint b, int* x, int* y, unsigned* w, unsigned* h)
{
    const int dx = b.x - a.x, dy = b.y - a.y;
    *x = dx < 0 ? b.x : a.x;
    *y = dy < 0 ? b.y : a.y;
    *w = unsigned(std::abs(dx));
    *h = unsigned(std::abs(dy));
}

// The target with the common pen of the two-point kinds set up and their
// converted points; false without a target.
bool TwoPointTarget(PDGraphicContext* pGC, const tagPDAnnotLine& r, AnnotTarget& t, XPoint& a, XPoint& b)
{
    if (!TargetOf(pGC, t))
        return false;
    SetPen(t, r.Width, r.Color, CapButt, JoinMiter, GXcopy);
    a = Point(t, r.StartPoint.x, r.StartPoint.y);
    b = Point(t, r.EndPoint.x, r.EndPoint.y);
    return true;
}

// The same for rectangles and ellipses, with their box.
bool BoxTarget(PDGraphicContext* pGC, const tagPDAnnotRect& r, AnnotTarget& t, int* x, int* y, unsigned* w,
               unsigned* h)
{
    if (!TargetOf(pGC, t))
        return false;
    SetPen(t, r.Width, r.Color, CapButt, JoinMiter, GXcopy);
    Box(Point(t, r.Rect.left, r.Rect.top), Point(t, r.Rect.right, r.Rect.bottom), x, y, w, h);
    return true;
}

}  // namespace

void CPDAnnotLine::Draw(PDGraphicContext* pGC, IPDPageContext*)
{
    AnnotTarget t;
    XPoint a, b;
    const tagPDAnnotLine& r = m_struRecord;
    if (!TwoPointTarget(pGC, r, t, a, b))
        return;
    Line(t, a, b);
    const POINT start = ViewPoint(t, r.StartPoint.x, r.StartPoint.y);
    const POINT end = ViewPoint(t, r.EndPoint.x, r.EndPoint.y);
    if (r.Flag != 0)
        ArrowHead(t, start, end);
    if (r.Flag > 1)
        ArrowHead(t, end, start);
}

void CPDAnnotRect::Draw(PDGraphicContext* pGC, IPDPageContext*)
{
    AnnotTarget t;
    int x, y;
    unsigned w, h;
    if (!BoxTarget(pGC, m_struRecord, t, &x, &y, &w, &h))
        return;
    XDrawRectangle(t.dpy, t.d, t.gc, x, y, w, h);
}

void CPDAnnotEllipse::Draw(PDGraphicContext* pGC, IPDPageContext*)
{
    AnnotTarget t;
    int x, y;
    unsigned w, h;
    if (!BoxTarget(pGC, m_struRecord, t, &x, &y, &w, &h))
        return;
    XDrawArc(t.dpy, t.d, t.gc, x, y, w, h, 90, 23040);
}

void CPDAnnotCheckMark::Draw(PDGraphicContext* pGC, IPDPageContext*)
{
    AnnotTarget t;
    XPoint a, b;
    const tagPDAnnotLine& r = m_struRecord;
    // Only quarter turns 0 to 3 give a mark.
    if (r.Flag > 3 || !TwoPointTarget(pGC, r, t, a, b))
        return;
    POINT pts[3] = {{int32_t(r.Flag) * 90, 0}, {0, 0}, {0, 0}};
    CalcCheckMarkPoints({std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}, pts);
    Line(t, {short(pts[0].x), short(pts[0].y)}, {short(pts[1].x), short(pts[1].y)});
    Line(t, {short(pts[1].x), short(pts[1].y)}, {short(pts[2].x), short(pts[2].y)});
}

void CPDAnnotXCheckMark::Draw(PDGraphicContext* pGC, IPDPageContext*)
{
    AnnotTarget t;
    XPoint a, b;
    if (!TwoPointTarget(pGC, m_struRecord, t, a, b))
        return;
    Line(t, a, b);
    Line(t, {b.x, a.y}, {a.x, b.y});
}

void CPDAnnotStroke::DrawStroke(PDGraphicContext* pGC, int nFunction)
{
    const DWORD n = std::min<DWORD>(m_struRecord.PointCount, DWORD(m_aPointArray.GetCount()));
    AnnotTarget t;
    if (m_struRecord.PointCount < 2 || n < 2 || !TargetOf(pGC, t))
        return;
    SetPen(t, m_struRecord.Width, m_struRecord.Color, CapRound, JoinRound, nFunction);
    // Without memory for the points nothing is drawn; the pen stays set.
    std::unique_ptr<XPoint[]> pts(new (std::nothrow) XPoint[n]);
    if (!pts)
        return;
    for (DWORD i = 0; i < n; ++i)
        pts[i] = StrokePoint(t, m_aPointArray[int(i)].x, m_aPointArray[int(i)].y);
    XDrawLines(t.dpy, t.d, t.gc, pts.get(), int(n), CoordModeOrigin);
}

void CPDAnnotFreeHand::Draw(PDGraphicContext* pGC, IPDPageContext*)
{
    DrawStroke(pGC, GXcopy);
}

void CPDAnnotHilight::Draw(PDGraphicContext* pGC, IPDPageContext*)
{
    CGraphicContext* pContext = pGC ? DvGetGraphicContext(*pGC) : nullptr;
    const bool bEightBit = pContext && pContext->m_struXvAsce.visualDepth == 8;
    // The transparent marker darkens what is under it and shows through.
    DrawStroke(pGC, !bEightBit && m_struRecord.Flag == 0 ? GXand : GXcopy);
}

namespace {

// The font size of a text annotation from its height: the height divided by
// the screen's points per pixel (a screen that gives no size counts as 96
// dots per inch).
int TextFontSize(Display* dpy, int16_t nHeight)
{
    const int screen = DefaultScreen(dpy);
    const int px = DisplayHeight(dpy, screen);
    int mm = DisplayHeightMM(dpy, screen);
    if (mm <= 0)
        mm = int(px * 25.4 / 96.0 + 0.5);
    const int divisor = px > 0 ? (mm * 72) / px : 0;
    return divisor > 0 ? std::abs(int(nHeight)) / divisor : std::abs(int(nHeight));
}

// A line's width in pixels: where pango puts its end, or its bytes in core
// font cells.
int SegmentWidth(IPDPangoText* pPango, const std::string& segment, int nCharWidth)
{
    if (!pPango)
        return int(segment.size()) * nCharWidth;
    return PDPangoPixels(PDPangoEnd(pPango, segment.data(), int(segment.size())).x);
}

}  // namespace

void CPDAnnotText::Draw(PDGraphicContext* pGC, IPDPageContext*)
{
    AnnotTarget t;
    CGraphicContext* pContext = pGC ? DvGetGraphicContext(*pGC) : nullptr;
    if (!pContext || !TargetOf(pGC, t) || !pContext->m_struXvAsce.winOutput)
        return;
    const tagPDFontDescriptor& fd = m_struPDAnnotText.FontDescriptor;
    GC gc = XCreateGC(t.dpy, pContext->m_struXvAsce.winOutput, 0, nullptr);
    if (!gc)
        return;
    XCopyGC(t.dpy, t.gc, 0xFFFFFF, gc);
    XSetFunction(t.dpy, gc, GXcopy);
    const int nSize = TextFontSize(t.dpy, fd.Height);
    IPDPangoText* pPango = PDAppPango(pGC);
    int nCharWidth = 0, nLine = 0;
    if (pPango) {
        IPDApp* pApp = PDAppOf(*pGC);
        const double fZoom = pApp && pApp->GetActiveDoc() ? pApp->GetActiveDoc()->GetDocZoomFactor() : 1.0;
        pPango->SetPangoLayoutAttr(int(nSize * fZoom), PangoWeight(fd.Weight),
                                   fd.Style ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL, const_cast<char*>("Sans"));
        int nAscent = 0, nDescent = 0, nMaxWidth = 0;
        pPango->GetPangoLayoutFontInfo(&nAscent, &nDescent, &nMaxWidth);
        nLine = nAscent + nDescent;
        nCharWidth = nMaxWidth;
    } else {
        XSetLineAttributes(t.dpy, gc, 0, LineSolid, CapButt, JoinMiter);
        XFontStruct* pFont = GetMatchFont(DvGetDrawApp(t.hDC), pContext->m_bSlideSort, nSize, fd.Weight, fd.Style);
        if (!pFont) {
            XFreeGC(t.dpy, gc);
            return;
        }
        XSetFont(t.dpy, gc, pFont->fid);
        nCharWidth = pFont->max_bounds.width;
        nLine = pFont->ascent + pFont->descent;
        XFreeFont(t.dpy, pFont);
    }
    XSetForeground(t.dpy, gc, XGetColor(t.dpy, t.pal, m_struPDAnnotText.Color.red, m_struPDAnnotText.Color.green,
                                        m_struPDAnnotText.Color.blue));

    // Segments between carriage returns; the widest sets the extent.
    const std::string text = m_strText.toUTF8();
    std::vector<std::string> segments(1);
    for (char ch : text) {
        if (ch == '\r')
            segments.emplace_back();
        else
            segments.back() += ch;
    }
    const int n = int(segments.size()) - 1;
    int W = 0;
    for (size_t k = 0; k < segments.size(); ++k) {
        if (k + 1 < segments.size() || !segments[k].empty())
            W = std::max(W, SegmentWidth(pPango, segments[k], nCharWidth));
    }
    const int32_t x = m_struPDAnnotText.StartPoint.x, y = m_struPDAnnotText.StartPoint.y;
    const int o = fd.Orientation / 10;
    // Turned extents are lengths converted without a context: the zoom of
    // the module's application, without a view.
    const IPDDrawApp* pApp = PDModuleApp();
    const int nTall = (n + 2) * nLine;
    if (o == 0 && !pContext->m_bSlideSort)
        m_rcBound = {x, y, x + XToTWIP(t.hDC, W), y + YToTWIP(t.hDC, nTall)};
    else if (o == 90)
        m_rcBound = {x, y - YToTWIP(pApp, W), x + XToTWIP(pApp, nTall), y};
    else if (o == 180)
        m_rcBound = {x - XToTWIP(pApp, W), y - YToTWIP(pApp, nTall), x, y};
    else if (o == 270)
        m_rcBound = {x - XToTWIP(pApp, nTall), y, x, y + YToTWIP(pApp, W)};
    const tagPDRect rcDevice = PDDeviceExtent(pApp, m_rcBound);
    if (!PDInDrawRect(pApp, rcDevice)) {
        XFreeGC(t.dpy, gc);
        return;
    }

    // Lines top down from (x0, y0): pango places a line by its top, a core
    // font by its baseline, one line lower.
    auto drawLines = [&](Drawable d, int x0, int y0) {
        for (size_t k = 0; k < segments.size(); ++k) {
            if (segments[k].empty())
                continue;
            if (pPango)
                pPango->RenderText(d, gc, x0, y0 + nLine * int(k), segments[k].data(), int(segments[k].size()));
            else
                XDrawString(t.dpy, d, gc, x0, y0 + nLine * int(k + 1), segments[k].data(),
                            int(segments[k].size()));
        }
    };
    if (o == 0) {
        const XPoint start = Point(t, x, y);
        drawLines(t.d, start.x, start.y);
    } else {
        // Turned text is written upright into the turned copy of its extent
        // on the context's output.
        PDDrawTurned(pGC, rcDevice, o, [&](const PDTurnedTarget& turned) { drawLines(turned.d, 0, 0); });
    }
    XFreeGC(t.dpy, gc);
}
