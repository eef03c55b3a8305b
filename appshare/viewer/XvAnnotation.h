// A live viewer's highlight strokes: drawn on the view with the mouse,
// kept until the presenter acknowledges them so that repaints can draw them
// again, and sent to the presenter in blocks of at most 250 points.
#pragma once

#include "appshare/common/XAsAnnoPen.h"
#include "appshare/common/XAsSession.h"
#include "docshare/object/PDArray.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace appshare {

class CXViewSession;

// The viewer's growable arrays: the document model's, growing by N, with
// Add and RemoveAt answering bool and GetIndex matching through Compare,
// a hook that compares the entries themselves. The pointer array owns
// nothing it points to.
template <typename T, int N>
class CDvArrayBase : public CPDArrayBase<T, N> {
    typedef CPDArrayBase<T, N> Base;

public:
    // False when the storage cannot grow or, with bCheckDuplicate, an entry
    // that Compare matches is present.
    bool Add(T item, unsigned char bCheckDuplicate = 0)
    {
        if (!Expand() || (bCheckDuplicate && GetIndex(item) >= 0))
            return false;
        return Base::Add(item) != 0;
    }
    // False when i is not an entry's index; later entries move down.
    bool RemoveAt(int i) { return Base::RemoveAt(i) != 0; }
    // Room for one more entry (N more when full); false without memory.
    bool Expand() { return Base::Expand() != 0; }
    // The first index whose entry Compare matches with item, -1 when none.
    int GetIndex(T item)
    {
        for (int i = 0; i < this->m_nUsed; ++i)
            if (Compare(&this->m_ppHead[i], &item))
                return i;
        return -1;
    }
    // Whether the two entries match: the same bytes.
    virtual bool Compare(T* item1, T* item2) { return std::memcmp(item1, item2, sizeof(T)) == 0; }
};
typedef CDvArrayBase<void*, 16> CDvArray;

// One point on one axis: in the view window and on the shared desktop (the
// window position plus the clip offset when it was taken).
struct CAsAnnoCoordinate {
    int localCoordinate;
    int remoteCoordinate;
};

// Points a stroke sends at once.
constexpr int kAnnoPointsPerBlock = 250;

class CAsAnnotationHilightObject {
public:
    explicit CAsAnnotationHilightObject(unsigned long color);
    CAsAnnotationHilightObject(const CAsAnnotationHilightObject&) = delete;
    CAsAnnotationHilightObject& operator=(const CAsAnnotationHilightObject&) = delete;
    virtual ~CAsAnnotationHilightObject();

    virtual void MouseLButtonUp(int, int) {}
    // Forgets earlier points and starts at (x, y).
    virtual void MouseLButtonDown(int x, int y, int xoffset, int yoffset);
    // Appends (x, y) when it differs from the last point, drawing the line.
    virtual void MouseMove(int x, int y, int xoffset, int yoffset);
    // The pixel the stroke is drawn with (the GC's foreground).
    virtual void SetColor(unsigned long color);
    virtual void SetPenWidth(int width);
    // Applies GXand whatever the argument (strokes darken like a marker).
    virtual void SetGCFunction(int function);
    virtual void SetLineStyle(int style);

    void SetRgbValues(int r, int g, int b);
    // Stores colour, width and style without touching the GC.
    void SetAttribute(int penColor, int penWidth, int penStyle);
    // Where to draw; sets the GC's line attributes (butt caps, round joins).
    void SetValues(Display* dpy, Window wnd, GC gc);
    // The polyline through the local points (nothing for fewer than two).
    void Redraw();
    // Fewer than two points on both axes.
    int IsEmpty() const;
    // To the presenter: the pen and the remote points divided by the zoom
    // factors, 250 points at a time.
    void SendData(CXViewSession* pSession);

    int GetPointCount() const { return m_paPointsX->GetCount(); }
    // A point's coordinate on one axis, null past the points.
    const CAsAnnoCoordinate* GetPointX(int i) const { return Coordinate(*m_paPointsX, i); }
    const CAsAnnoCoordinate* GetPointY(int i) const { return Coordinate(*m_paPointsY, i); }
    uint8_t GetObjectId() const { return m_ObjectId; }
    unsigned long GetColor() const { return m_color; }

private:
    // Line width and style with the given cap and join.
    void ApplyLine(int cap, int join);
    static const CAsAnnoCoordinate* Coordinate(const CDvArray& axis, int i)
    {
        return static_cast<const CAsAnnoCoordinate*>(axis[i]);
    }
    // Deletes an axis's coordinates and empties it.
    static void FreeCoordinates(CDvArray& axis);
    // Appends one point on both axes; false (nothing kept) when memory is
    // short.
    bool AddPoint(int x, int y, int xoffset, int yoffset);

    int m_gcfunction = 0;
    int m_clr;
    int m_nLineWidth = 8;
    int m_nLineStyle = 0;
    unsigned long m_color = 0;
    int m_lR = 255;
    int m_lG = 0;
    int m_lB = 0;
    // One owned coordinate per point and axis.
    const std::unique_ptr<CDvArray> m_paPointsX = std::make_unique<CDvArray>();
    const std::unique_ptr<CDvArray> m_paPointsY = std::make_unique<CDvArray>();
    uint8_t m_ObjectId;
    Display* m_dpy = nullptr;
    Window m_wnd = 0;
    GC m_gc = nullptr;
};

// The strokes of one annotation mode of a viewer session.
class CAsAnnotationMgr {
public:
    explicit CAsAnnotationMgr(CXViewSession* pSession);
    CAsAnnotationMgr(const CAsAnnotationMgr&) = delete;
    CAsAnnotationMgr& operator=(const CAsAnnotationMgr&) = delete;
    virtual ~CAsAnnotationMgr();

    // The view window strokes are drawn on: its GC and the pencil cursor.
    int Initialize(Display* dpy, Window wnd);
    void SetColor(long color) { m_currentColor = static_cast<unsigned long>(color); }
    // Indexes 0 to 13 choose the colour sent with new strokes.
    void SetColorIndex(int index);
    void SetRgbValues(int r, int g, int b);
    // The colour of a colour index (red for 0 and unknown ones).
    static void GetRgbValues(int index, int* r, int* g, int* b);
    // GXcopy on 8-bit screens, else GXand; width 10, solid, round caps,
    // miter joins, foreground 0, background white. 1, or 0 without a GC.
    int createGC(Window wnd, GC* gc);
    void SetCursor();
    void SetPresenter(int b) { m_bPresenter = b; }
    void SetClipXOffset(int x) { m_nClipXOffset = x; }
    void SetClipYOffset(int y) { m_nClipYOffset = y; }
    int GetClipXOffset() const { return m_nClipXOffset; }
    int GetClipYOffset() const { return m_nClipYOffset; }
    // The button is down and the mouse moved since.
    bool IsDrawing() const { return m_bMouseDown && m_bMouseMove; }

    void DoProcessButton(int x, int y);
    void DoProcessMotion(int x, int y);
    void DoProcessRelease(int x, int y);
    // Draws the kept strokes again, unless a stroke is being drawn.
    void DoProcessExpose();
    void DoProcessKeyPress(XKeyEvent*) {}
    void MouseLButtonDown(int x, int y);
    void MouseMove(int x, int y);
    // Keeps and sends a stroke of two points or more; the index of the last
    // kept stroke, -1 when none was being drawn.
    int MouseLButtonUp(int x, int y);
    void SetEnvironment();
    void ClearDrawingObject();
    void SetGCFunction(int function);
    // Keeps the stroke; false (the stroke deleted) when memory is short.
    bool AddObject(std::unique_ptr<CAsAnnotationHilightObject> obj);
    // The presenter acknowledged a stroke: the oldest kept one goes.
    void OnAnnotationReply();
    // Finishes a stroke being drawn, then draws every kept stroke.
    void RefreshScreen();

    int GetObjectCount() const { return m_AnnotationObjectList.GetCount(); }
    // A kept stroke, null past them.
    const CAsAnnotationHilightObject* GetObject(int i) const
    {
        return static_cast<const CAsAnnotationHilightObject*>(m_AnnotationObjectList[i]);
    }
    const CAsAnnotationHilightObject* GetDrawingObject() const { return m_pDrawingObject.get(); }
    GC GetGC() const { return gcANNO; }

private:
    std::unique_ptr<CAsAnnotationHilightObject> m_pDrawingObject;
    long m_color = 0;
    // The kept strokes, owned, oldest first.
    CDvArray m_AnnotationObjectList;
    Display* m_dpy = nullptr;
    Window m_wAnnoWin = 0;
    GC gcANNO = nullptr;
    Cursor m_cursor = 0;
    uint8_t m_R = 255;
    uint8_t m_G = 0;
    uint8_t m_B = 0;
    unsigned long m_currentColor = 0;
    int m_bPresenter = 0;
    CXViewSession* m_pSession;
    int m_bMouseDown = 0;
    int m_bMouseMove = 0;
    int m_nClipXOffset = 0;
    int m_nClipYOffset = 0;
};

}  // namespace appshare
