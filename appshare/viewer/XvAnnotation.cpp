// A live viewer's highlight strokes and their manager.
#include "appshare/viewer/XvAnnotation.h"

#include "appshare/viewer/XAsSessionWindow.h"
#include "appshare/viewer/XViewSession.h"
#include "appshare/protocol/tshapi/TsWire.h"
#include "appshare/common/AsTrace.h"

#include <algorithm>
#include <new>

namespace appshare {

namespace {

// Each new stroke takes the next id, wrapping after 255.
uint8_t g_ObjectNum = 0;

constexpr int kPenWidth = 10;
// The pencil of X's cursor font.
constexpr unsigned kPencilCursor = 86;

struct Rgb {
    uint8_t r, g, b;
};
// SetColorIndex takes entries 0 to 13 only; GetRgbValues can read all sixteen.
constexpr Rgb kColors[16] = {
    {255, 0, 0},   {0, 255, 0},   {0, 0, 255},     {128, 0, 0},     {0, 128, 0},     {0, 0, 128},
    {255, 255, 0}, {255, 0, 255}, {0, 255, 255},   {128, 128, 0},   {128, 0, 128},   {0, 128, 128},
    {128, 128, 128}, {192, 192, 192}, {0, 0, 0}, {28, 109, 200},
};

}  // namespace

// The increment comes first, so the first stroke of the process has id 1, and the one after 255
// has id 0.
CAsAnnotationHilightObject::CAsAnnotationHilightObject(unsigned long color)
    : m_clr(int(color)), m_ObjectId(++g_ObjectNum)
{
}

CAsAnnotationHilightObject::~CAsAnnotationHilightObject()
{
    FreeCoordinates(*m_paPointsX);
    FreeCoordinates(*m_paPointsY);
}

// The array holds untyped pointers and the stroke owns what they point to, so each is cast back to
// its real type for the delete before the array is emptied.
void CAsAnnotationHilightObject::FreeCoordinates(CDvArray& axis)
{
    for (void* p : axis)
        delete static_cast<CAsAnnoCoordinate*>(p);
    axis.RemoveAll();
}

// Stores each axis twice: as drawn in the window and shifted by the offset for sending. With x =
// 40 and xoffset = 100 the pair is 40 and 140. Both arrays must have room before either gets an
// entry, so a failure returns with neither changed and the axes keep matching indexes.
bool CAsAnnotationHilightObject::AddPoint(int x, int y, int xoffset, int yoffset)
{
    std::unique_ptr<CAsAnnoCoordinate> px(new (std::nothrow) CAsAnnoCoordinate{x, x + xoffset});
    std::unique_ptr<CAsAnnoCoordinate> py(new (std::nothrow) CAsAnnoCoordinate{y, y + yoffset});
    if (!px || !py || !m_paPointsX->Expand() || !m_paPointsY->Expand())
        return false;
    m_paPointsX->Add(px.release());
    m_paPointsY->Add(py.release());
    return true;
}

void CAsAnnotationHilightObject::ApplyLine(int cap, int join)
{
    if (m_dpy && m_gc)
        XSetLineAttributes(m_dpy, m_gc, unsigned(m_nLineWidth), m_nLineStyle, cap, join);
}

void CAsAnnotationHilightObject::MouseLButtonDown(int x, int y, int xoffset, int yoffset)
{
    FreeCoordinates(*m_paPointsX);
    FreeCoordinates(*m_paPointsY);
    AddPoint(x, y, xoffset, yoffset);
}

void CAsAnnotationHilightObject::MouseMove(int x, int y, int xoffset, int yoffset)
{
    ApplyLine(CapRound, JoinMiter);
    const CAsAnnoCoordinate* lastPx = Coordinate(*m_paPointsX, m_paPointsX->GetCount() - 1);
    const CAsAnnoCoordinate* lastPy = Coordinate(*m_paPointsY, m_paPointsY->GetCount() - 1);
    const int lastX = lastPx ? lastPx->localCoordinate : 0;
    const int lastY = lastPy ? lastPy->localCoordinate : 0;
    // A repeated position is not stored, so a press and release on one spot leaves a single point,
    // which IsEmpty reports as empty.
    if (x == lastX && y == lastY)
        return;
    // The segment is drawn only once its end point is stored, so the screen shows nothing that
    // Redraw could not repeat. Without a display, window or GC the point is still kept.
    if (AddPoint(x, y, xoffset, yoffset) && m_dpy && m_wnd && m_gc)
        XDrawLine(m_dpy, m_wnd, m_gc, lastX, lastY, x, y);
}

void CAsAnnotationHilightObject::SetColor(unsigned long color)
{
    m_color = color;
    if (m_dpy && m_gc)
        XSetForeground(m_dpy, m_gc, color);
}

void CAsAnnotationHilightObject::SetPenWidth(int width)
{
    m_nLineWidth = width;
    ApplyLine(CapRound, JoinMiter);
}

// The argument is ignored and the function is GXand whatever is passed. On a true-colour screen,
// ANDing keeps dark text readable under the stroke: white 0xFFFFFF becomes the pen colour, while
// black 0 stays black.
void CAsAnnotationHilightObject::SetGCFunction(int)
{
    m_gcfunction = GXand;
    if (m_dpy && m_gc)
        XSetFunction(m_dpy, m_gc, GXand);
}

void CAsAnnotationHilightObject::SetLineStyle(int style)
{
    m_nLineStyle = style;
    ApplyLine(CapRound, JoinMiter);
}

void CAsAnnotationHilightObject::SetRgbValues(int r, int g, int b)
{
    m_lR = r;
    m_lG = g;
    m_lB = b;
}

void CAsAnnotationHilightObject::SetAttribute(int penColor, int penWidth, int penStyle)
{
    m_clr = penColor;
    m_nLineWidth = penWidth;
    m_nLineStyle = penStyle;
}

// The GC belongs to the manager and is shared by its strokes, so a stroke borrows it and never
// frees it. The cap and join set here last only until the next SetPenWidth, SetLineStyle,
// MouseMove or Redraw.
void CAsAnnotationHilightObject::SetValues(Display* dpy, Window wnd, GC gc)
{
    m_dpy = dpy;
    m_wnd = wnd;
    m_gc = gc;
    ApplyLine(CapButt, JoinRound);
}

void CAsAnnotationHilightObject::Redraw()
{
    const int count = std::min(m_paPointsX->GetCount(), m_paPointsY->GetCount());
    // A line needs two points, and the shorter axis sets the count so that every index is valid in
    // both arrays.
    if (count < 2 || !m_dpy || !m_wnd || !m_gc)
        return;
    // The shared GC may still carry another stroke's colour and width, so both are set again
    // before drawing.
    XSetForeground(m_dpy, m_gc, m_color);
    ApplyLine(CapRound, JoinMiter);
    std::vector<XPoint> points(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        points[size_t(i)] = XPoint{short(GetPointX(i)->localCoordinate), short(GetPointY(i)->localCoordinate)};
    XDrawLines(m_dpy, m_wnd, m_gc, points.data(), int(points.size()), CoordModeOrigin);
}

int CAsAnnotationHilightObject::IsEmpty() const
{
    return m_paPointsX->GetCount() < 2 && m_paPointsY->GetCount() < 2;
}

// Sends the stroke in order as blocks of at most kAnnoPointsPerBlock points, each with the same
// pen. A stroke one point longer than a block goes out as a full block and a block of one.
void CAsAnnotationHilightObject::SendData(CXViewSession* pSession)
{
    if (!pSession)
        return;
    XASPen pen{uint8_t(m_nLineStyle), uint8_t(m_nLineWidth), uint8_t(m_lR), uint8_t(m_lG), uint8_t(m_lB)};
    int originX = 0, originY = 0;
    pSession->GetPointXY(&originX, &originY);
    const size_t count = size_t(std::min(m_paPointsX->GetCount(), m_paPointsY->GetCount()));
    for (size_t at = 0; at < count; at += kAnnoPointsPerBlock) {
        const size_t n = std::min<size_t>(kAnnoPointsPerBlock, count - at);
        // Without memory for a block the rest of the stroke is not sent.
        std::unique_ptr<TSPoint16[]> block(new (std::nothrow) TSPoint16[n]);
        if (!block)
            return;
        for (size_t i = 0; i < n; ++i) {
            // Dividing by the zoom turns a shifted window position into an unzoomed one: 300 at a
            // factor of 1.5 is sent as 200.
            const float x = float(GetPointX(int(at + i))->remoteCoordinate) / zoomXFactor;
            const float y = float(GetPointY(int(at + i))->remoteCoordinate) / zoomYFactor;
            // Clamped before narrowing to 16 bits, so 40000 goes out as 32767 instead of wrapping
            // to a negative position. The fraction is cut off.
            block[i].x = int16_t(std::clamp(x, -32768.0f, 32767.0f));
            block[i].y = int16_t(std::clamp(y, -32768.0f, 32767.0f));
        }
        pSession->HilightAnnotation(1, &pen, static_cast<unsigned short>(n), block.get());
    }
}

CAsAnnotationMgr::CAsAnnotationMgr(CXViewSession* pSession) : m_pSession(pSession) {}

// The cursor is detached from the window before it is freed, and the GC goes last, after the
// strokes that hold it. The display and window are left to the caller.
CAsAnnotationMgr::~CAsAnnotationMgr()
{
    if (m_dpy && m_wAnnoWin && m_cursor) {
        XUndefineCursor(m_dpy, m_wAnnoWin);
        XFreeCursor(m_dpy, m_cursor);
    }
    m_pDrawingObject.reset();
    for (void* p : m_AnnotationObjectList)
        delete static_cast<CAsAnnotationHilightObject*>(p);
    m_AnnotationObjectList.RemoveAll();
    if (m_dpy && gcANNO)
        XFreeGC(m_dpy, gcANNO);
}

int CAsAnnotationMgr::Initialize(Display* dpy, Window wnd)
{
    m_dpy = dpy;
    m_wAnnoWin = wnd;
    if (!dpy || !wnd)
        return 0;
    createGC(wnd, &gcANNO);
    SetCursor();
    return 1;
}

void CAsAnnotationMgr::SetColorIndex(int index)
{
    // An index outside the range leaves the current colour as it was.
    if (index < 0 || index > 13)
        return;
    m_R = kColors[index].r;
    m_G = kColors[index].g;
    m_B = kColors[index].b;
}

void CAsAnnotationMgr::SetRgbValues(int r, int g, int b)
{
    m_R = uint8_t(r);
    m_G = uint8_t(g);
    m_B = uint8_t(b);
}

void CAsAnnotationMgr::GetRgbValues(int index, int* r, int* g, int* b)
{
    // An index outside the table gives entry 0, red. Each output pointer may be null and is then
    // skipped.
    const Rgb& c = index >= 0 && index < 16 ? kColors[index] : kColors[0];
    if (r)
        *r = c.r;
    if (g)
        *g = c.g;
    if (b)
        *b = c.b;
}

int CAsAnnotationMgr::createGC(Window wnd, GC* gc)
{
    if (!m_dpy || !gc)
        return 0;
    *gc = XCreateGC(m_dpy, wnd, 0, nullptr);
    if (!*gc)
        return 0;
    // At depth 8 pixels are normally colormap indexes, and ANDing two indexes would give an
    // unrelated colour, so the pen overwrites there instead.
    XSetFunction(m_dpy, *gc, DefaultDepth(m_dpy, DefaultScreen(m_dpy)) == 8 ? GXcopy : GXand);
    XSetLineAttributes(m_dpy, *gc, kPenWidth, LineSolid, CapRound, JoinMiter);
    XSetForeground(m_dpy, *gc, 0);
    XSetBackground(m_dpy, *gc, 0xFFFFFF);
    return 1;
}

void CAsAnnotationMgr::SetCursor()
{
    if (!m_dpy || !m_wAnnoWin)
        return;
    // The cursor is created once and reused by later calls; the destructor frees it.
    if (!m_cursor)
        m_cursor = XCreateFontCursor(m_dpy, kPencilCursor);
    XDefineCursor(m_dpy, m_wAnnoWin, m_cursor);
}

void CAsAnnotationMgr::DoProcessButton(int x, int y)
{
    m_bMouseDown = 1;
    MouseLButtonDown(x, y);
}

void CAsAnnotationMgr::DoProcessMotion(int x, int y)
{
    m_bMouseMove = 1;
    MouseMove(x, y);
}

void CAsAnnotationMgr::DoProcessRelease(int x, int y)
{
    m_bMouseDown = 0;
    m_bMouseMove = 0;
    MouseLButtonUp(x, y);
}

void CAsAnnotationMgr::DoProcessExpose()
{
    // RefreshScreen ends a stroke in progress, so an expose during drawing must not reach it.
    if (!IsDrawing())
        RefreshScreen();
}

// A stroke still unfinished from an earlier press is destroyed here unsent. SetValues has to come
// before SetEnvironment: without the display and GC, the colour and line settings would be stored
// but not reach the GC.
void CAsAnnotationMgr::MouseLButtonDown(int x, int y)
{
    m_pDrawingObject = std::make_unique<CAsAnnotationHilightObject>(static_cast<unsigned long>(m_color));
    m_pDrawingObject->SetValues(m_dpy, m_wAnnoWin, gcANNO);
    m_pDrawingObject->MouseLButtonDown(x, y, m_nClipXOffset, m_nClipYOffset);
    SetEnvironment();
}

void CAsAnnotationMgr::MouseMove(int x, int y)
{
    if (m_pDrawingObject)
        m_pDrawingObject->MouseMove(x, y, m_nClipXOffset, m_nClipYOffset);
}

// Returns the index of the newest kept stroke, so 2 when three are held, or -1 when none was being
// drawn or none is held. A stroke of one point is dropped without being sent.
int CAsAnnotationMgr::MouseLButtonUp(int x, int y)
{
    if (!m_pDrawingObject)
        return -1;
    m_pDrawingObject->MouseLButtonUp(x, y);
    // Moved out first, so no stroke counts as being drawn while this one is stored and sent.
    std::unique_ptr<CAsAnnotationHilightObject> stroke = std::move(m_pDrawingObject);
    if (!stroke->IsEmpty()) {
        CAsAnnotationHilightObject* kept = stroke.get();
        // The raw pointer is used only after AddObject succeeds, when the list owns the stroke; on
        // failure the stroke is already destroyed.
        if (AddObject(std::move(stroke)))
            kept->SendData(m_pSession);
    }
    return m_AnnotationObjectList.GetCount() - 1;
}

void CAsAnnotationMgr::SetEnvironment()
{
    if (!m_pDrawingObject)
        return;
    // The local line is drawn with the pixel value m_currentColor, while the pen sent to the
    // session carries m_R, m_G and m_B.
    m_pDrawingObject->SetColor(m_currentColor);
    m_pDrawingObject->SetRgbValues(m_R, m_G, m_B);
    m_pDrawingObject->SetPenWidth(kPenWidth);
    m_pDrawingObject->SetLineStyle(LineSolid);
}

void CAsAnnotationMgr::ClearDrawingObject()
{
    m_pDrawingObject.reset();
}

void CAsAnnotationMgr::SetGCFunction(int function)
{
    if (m_pDrawingObject)
        m_pDrawingObject->SetGCFunction(function);
}

bool CAsAnnotationMgr::AddObject(std::unique_ptr<CAsAnnotationHilightObject> obj)
{
    if (!obj || !m_AnnotationObjectList.Add(obj.get()))
        return false;
    // Ownership is given up only after the list has taken the pointer; on a failed add the
    // unique_ptr still deletes the stroke.
    obj.release();
    return true;
}

// Each call drops the oldest stroke, the one at index 0, and does nothing on an empty list. The
// stroke is deleted by hand because the list holds bare pointers. Nothing is erased on screen
// here; the stroke is just absent from the next RefreshScreen.
void CAsAnnotationMgr::OnAnnotationReply()
{
    if (m_AnnotationObjectList.GetCount() == 0)
        return;
    delete static_cast<CAsAnnotationHilightObject*>(m_AnnotationObjectList[0]);
    m_AnnotationObjectList.RemoveAt(0);
}

void CAsAnnotationMgr::RefreshScreen()
{
    // A stroke in progress is finished first, which stores and sends it if it has two points or
    // more, so the loop below redraws it with the others.
    if (m_pDrawingObject)
        MouseLButtonUp(0, 0);
    for (void* p : m_AnnotationObjectList)
        static_cast<CAsAnnotationHilightObject*>(p)->Redraw();
    // Xlib buffers requests, so the flush gets the redrawn strokes to the server without waiting
    // for a later call.
    if (m_dpy)
        XFlush(m_dpy);
}

}  // namespace appshare
