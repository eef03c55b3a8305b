// The page view's annotation tools: the drawing manager that owns them and
// the drawing attributes they read, the tool bases with their gestures
// (two points, many points), and the tools that follow a gesture with
// rubber-band feedback on the page window and finish it as one annotation
// or pointer in page twips, handed to the view's drawing context. The text
// tool is DvTextTool.h. Only a live meeting drives them: in playback no
// input reaches a tool and no tool is current.
#pragma once

#include "docshare/common/pdcommon/DvWinTypes.h"
#include "docshare/model/PDCommands.h"
#include "docshare/object/PDArray.h"
#include "docshare/object/PDObject.h"

#include <X11/Xlib.h>

#include <cstdint>

typedef intptr_t LRESULT;
// A window of the tools' fields (unused: feedback goes to the page window).
typedef Window HWND;

class CDvDrawingMgr;
class CDvDrawingObject;

// The viewer's growable arrays: the document model's, growing by 16.
template <typename T, int N>
using CDvArrayBase = CPDArrayBase<T, N>;
class CPDView;
class CDvWbViewBase;

enum PDToolType : int {
    PD_NO_TOOL = -1,
    PD_TOOL_BASE = 0,
    PD_TOOL_POINTER_ARROW = 1,
    PD_TOOL_POINTER_LASER = 2,
    PD_TOOL_ANNOTATION_TEXT = 3,
    PD_TOOL_ANNOTATION_LINE = 4,
    PD_TOOL_ANNOTATION_LINE_SINGLE_ARROW = 5,
    PD_TOOL_ANNOTATION_LINE_DOUBLE_ARROW = 6,
    PD_TOOL_ANNOTATION_SHAPE_RECTANGLE = 7,
    PD_TOOL_ANNOTATION_SHAPE_ELLIPSE = 8,
    PD_TOOL_ANNOTATION_SHAPE_CHECKMARK = 9,
    PD_TOOL_ANNOTATION_SHAPE_XMARK = 10,
    PD_TOOL_ANNOTATION_PEN_HIGHLIGHTER = 11,
    PD_TOOL_ANNOTATION_PEN_PENCIL = 12,
    PD_TOOL_ERASER = 13,
    PD_TOOL_PICK = 13,
    PD_TOOL_ZOOM_IN = 14,
    PD_TOOL_ZOOM_OUT = 15,
};

// Messages the page view hands the current tool: wParam and lParam are the
// window x and y (signed 16-bit values widened), a key's keysym, a
// character, or for composed text the PDUTF16String (the caller's).
enum : unsigned {
    DV_TOOLMSG_LBUTTONDOWN = 1,
    DV_TOOLMSG_LBUTTONUP = 2,
    DV_TOOLMSG_MOUSEMOVE = 3,
    DV_TOOLMSG_KEYDOWN = 6,
    DV_TOOLMSG_SETFOCUS = 7,
    DV_TOOLMSG_KILLFOCUS = 8,
    DV_TOOLMSG_CHAR = 9,
    DV_TOOLMSG_RESET = 10,
    DV_TOOLMSG_TIMER = 11,
    DV_TOOLMSG_TEXTINPUT = 12,
};

// The places of the tools in the manager's list (SetCurrentTool's index).
enum : int {
    DV_TOOL_LINE = 0,
    DV_TOOL_RECTANGLE = 1,
    DV_TOOL_ELLIPSE = 2,
    DV_TOOL_CHECKMARK = 3,
    DV_TOOL_XMARK = 4,
    DV_TOOL_PENCIL = 5,
    DV_TOOL_HIGHLIGHTER = 6,
    DV_TOOL_TEXT = 7,
    DV_TOOL_POINTER = 8,
    DV_TOOL_ARROW_LINE = 9,
    DV_TOOL_DOUBLE_ARROW_LINE = 10,
    DV_TOOL_PICK = 11,
    DV_TOOL_LASER = 12,
    DV_TOOL_ZOOM = 13,
    DV_TOOL_ZOOM_2 = 14,
    DV_TOOL_COUNT = 15,
};

// What the pick tool's command PD_CMD_PICK_OBJECT to its context carries.
struct NS_PICK_OBJECT {
    POINT Pos;
    BOOL bDelete;
};

// What the tools reach of the page view (implemented by the view): the
// gesture's capture, the view, and the finished object, which the context
// takes.
class CDvDrawingContext : public CPDObject {
public:
    virtual void SetCapture(CDvDrawingObject*) {}
    virtual void ReleaseCapture(CDvDrawingObject*) {}
    virtual void PrepareHDC(HDC) {}
    virtual CPDView* GetView() { return nullptr; }
    virtual void OnDrawFinish(CPDObject* pObject) { delete pObject; }
    virtual void OnDrawCancel() {}
    virtual void OnInvalidateRect(RECT&, BOOL) {}
};

// The font record of the text tool.
struct tagDvLogFont {
    int32_t lfHeight = -352;
    int32_t lfWidth = 0;
    int32_t lfEscapement = 0;
    int32_t lfOrientation = 0;
    int32_t lfWeight = 0;
    uint8_t lfItalic = 0;
    uint8_t lfUnderline = 0;
    uint8_t lfStrikeOut = 0;
    uint8_t lfCharSet = 0;
    char lfFaceName[32] = {};
};

// The tool base: its manager, type and the point of the last message.
class CDvDrawingObject : public CPDObject {
public:
    ~CDvDrawingObject() override = default;
    // bHandled says whether the tool took the message; the base takes none.
    virtual LRESULT OnMessage(CDvDrawingContext* pContext, unsigned uMsg, WPARAM wParam, LPARAM lParam,
                              BOOL& bHandled);
    virtual void Reset() {}

    void SetDrawingMgr(CDvDrawingMgr* pMgr) { m_pDrawingMgr = pMgr; }
    CDvDrawingMgr* GetDrawingMgr() const { return m_pDrawingMgr; }
    void SetCurPoint(tagPDPoint16 pt) { m_pt = pt; }
    tagPDPoint16 GetCurPoint() const { return m_pt; }

    CDvDrawingMgr* m_pDrawingMgr = nullptr;
    PDToolType m_eToolType = PD_TOOL_BASE;
    tagPDPoint16 m_pt = {0, 0};
};

// A gesture from a start point to an end point (lines, shapes, marks, the
// zoom rectangle): feedback in XOR on the window while dragging, the object
// built from both points (turned back to the unrotated page) at release.
class CDv2PointDrawingTool : public CDvDrawingObject {
public:
    LRESULT OnMessage(CDvDrawingContext* pContext, unsigned uMsg, WPARAM wParam, LPARAM lParam,
                      BOOL& bHandled) override;
    // A drag stays open across a tool change: the tool's next press is
    // ignored and its next release finishes the old gesture.
    void Reset() override {}
    virtual LRESULT OnLButtonDown(CDvDrawingContext* pContext, int nX, int nY);
    virtual LRESULT OnMouseMove(CDvDrawingContext* pContext, int nX, int nY);
    virtual LRESULT OnLButtonUp(CDvDrawingContext* pContext);
    // A new object of the gesture (the caller hands it on), or null.
    virtual CPDObject* CreateObject() { return nullptr; }
    virtual void DrawFeedback(HDC) {}

    POINT m_pt1 = {0, 0};
    POINT m_pt2 = {0, 0};
    HDC m_hDC = 0;
    HWND m_hWnd = 0;
    CDvDrawingContext* m_pDrawingContext = nullptr;
    BOOL m_bCapture = 0;
    int m_nSavedDC = 0;
};

// A drag that records every point (pencil, highlighter): the whole stroke
// drawn again after each new point, the object built at release.
class CDvMultiPointDrawingTool : public CDvDrawingObject {
public:
    LRESULT OnMessage(CDvDrawingContext* pContext, unsigned uMsg, WPARAM wParam, LPARAM lParam,
                      BOOL& bHandled) override;
    // Ends a drag in progress; the points stay until the next press.
    void Reset() override;
    virtual LRESULT OnLButtonDown(CDvDrawingContext* pContext, int nX, int nY);
    virtual LRESULT OnMouseMove(CDvDrawingContext* pContext, int nX, int nY);
    virtual LRESULT OnLButtonUp(CDvDrawingContext* pContext);
    virtual CPDObject* CreateObject() { return nullptr; }
    virtual void DrawFeedback(HDC) {}

    CDvArrayBase<int32_t, 16> m_aPointsX;
    CDvArrayBase<int32_t, 16> m_aPointsY;
    HDC m_hDC = 0;
    HWND m_hWnd = 0;
    CDvDrawingContext* m_pDrawingContext = nullptr;
    BOOL m_bCapture = 0;
};

class CDvPointerTool : public CDvDrawingObject {
public:
    LRESULT OnMessage(CDvDrawingContext* pContext, unsigned uMsg, WPARAM wParam, LPARAM lParam,
                      BOOL& bHandled) override;
    // The user's pointer at the point, in page twips.
    virtual LRESULT OnLButtonDown(CDvDrawingContext* pContext, int nX, int nY);
    void SetNodeName(const char* lpszName);
    const char* GetNodeName() const { return m_lpNodeName; }
    void Draw(int, int) {}

    char m_lpNodeName[256] = {};
};

class CDvLaserPointerTool : public CDvDrawingObject {
public:
    LRESULT OnMessage(CDvDrawingContext* pContext, unsigned uMsg, WPARAM wParam, LPARAM lParam,
                      BOOL& bHandled) override;
    // The page view moves and sends the presenter's laser pointer.
    virtual LRESULT OnMouseMove(CDvDrawingContext* pContext, int nX, int nY);
};

class CDvPickObjectTool : public CDvDrawingObject {
public:
    LRESULT OnMessage(CDvDrawingContext* pContext, unsigned uMsg, WPARAM wParam, LPARAM lParam,
                      BOOL& bHandled) override;
    // Asks the view to delete the annotation under the point (10141).
    virtual LRESULT OnLButtonDown(CDvDrawingContext* pContext, int nX, int nY);
};

class CDvLineTool : public CDv2PointDrawingTool {
public:
    LRESULT OnMouseMove(CDvDrawingContext* pContext, int nX, int nY) override
    {
        return CDv2PointDrawingTool::OnMouseMove(pContext, nX, nY);
    }
    CPDObject* CreateObject() override { return CreateLine(0); }
    void DrawFeedback(HDC) override { DrawLine(0); }

protected:
    // nArrows: 0 a line, 1 a head at the end point, 2 heads at both ends.
    CPDObject* CreateLine(uint8_t nArrows);
    void DrawLine(uint8_t nArrows);
};
class CDvArrowLineTool : public CDvLineTool {
public:
    CPDObject* CreateObject() override { return CreateLine(1); }
    void DrawFeedback(HDC) override { DrawLine(1); }
};
class CDvDoubleArrowLineTool : public CDvLineTool {
public:
    CPDObject* CreateObject() override { return CreateLine(2); }
    void DrawFeedback(HDC) override { DrawLine(2); }
};
class CDvRectangleTool : public CDv2PointDrawingTool {
public:
    LRESULT OnMouseMove(CDvDrawingContext* pContext, int nX, int nY) override
    {
        return CDv2PointDrawingTool::OnMouseMove(pContext, nX, nY);
    }
    CPDObject* CreateObject() override;
    void DrawFeedback(HDC) override;
};
class CDvEllipseTool : public CDvRectangleTool {
public:
    CPDObject* CreateObject() override;
    void DrawFeedback(HDC) override;
};
class CDvCheckMarkTool : public CDv2PointDrawingTool {
public:
    CPDObject* CreateObject() override;
    void DrawFeedback(HDC) override;
};
class CDvXMarkTool : public CDv2PointDrawingTool {
public:
    CPDObject* CreateObject() override;
    void DrawFeedback(HDC) override;
};
// Zooms the view to the dragged rectangle; builds no object.
class CDvZoomTool : public CDv2PointDrawingTool {
public:
    CPDObject* CreateObject() override;
    void DrawFeedback(HDC) override;
};
class CDvPolylineTool : public CDvMultiPointDrawingTool {
public:
    CPDObject* CreateObject() override;
    void DrawFeedback(HDC) override;
};
class CDvHilightTool : public CDvMultiPointDrawingTool {
public:
    CPDObject* CreateObject() override;
    void DrawFeedback(HDC) override;
};

// Owns the tools (in list order, DV_TOOL_*), knows the current one and
// holds the attributes every tool reads.
class CDvDrawingMgr : public CPDObject {
public:
    CDvDrawingMgr() = default;
    ~CDvDrawingMgr() override;
    CDvDrawingMgr(const CDvDrawingMgr&) = delete;
    CDvDrawingMgr& operator=(const CDvDrawingMgr&) = delete;

    // The fifteen tools of the page view, in list order; no tool current.
    void AddStandardTools();
    // Appends a tool once (the manager takes it); true, also for one
    // already there. Null is refused.
    BOOL AddTool(CDvDrawingObject* pDrawingObj);
    // Takes the tool out of the list without deleting it.
    void RemoveTool(CDvDrawingObject* pDrawingObj);
    int GetToolCount() const { return m_aTools.GetCount(); }
    // The current tool, or the one at an index; null outside the list.
    CDvDrawingObject* GetCurrentTool() const { return GetCurrentTool(m_nCurTool); }
    CDvDrawingObject* GetCurrentTool(int nIndex) const;
    int GetCurrentToolPos() const { return m_nCurTool; }
    // The outgoing tool is reset first; the index is not checked.
    void SetCurrentTool(int nIndex);
    void ResetCurrentTool();

    COLORREF GetForeColor() const { return m_clrForeColor; }
    void SetForeColor(COLORREF clr) { m_clrForeColor = clr; }
    COLORREF GetBackColor() const { return m_clrBackColor; }
    void SetBackColor(COLORREF clr) { m_clrBackColor = clr; }
    COLORREF GetHilightColor() const { return m_clrHilightColor; }
    void SetHilightColor(COLORREF clr) { m_clrHilightColor = clr; }
    // The user's annotation colour set (0 to 11), as the application chose.
    int GetColorSet() const { return m_nColorSet; }
    void SetColorSet(int n) { m_nColorSet = n; }
    int GetPointerType() const { return m_nCurPointerType; }
    void SetPointerType(int n) { m_nCurPointerType = n; }
    int GetLineWidth() const { return m_nLineWidth; }
    void SetLineWidth(int n) { m_nLineWidth = n; }
    int GetLineStyle() const { return m_nLineStyle; }
    void SetLineStyle(int n) { m_nLineStyle = n; }
    void GetLogFont(tagDvLogFont* pLf) const
    {
        if (pLf)
            *pLf = m_lf;
    }
    // The text tool's font follows the application's settings instead.
    void SetLogFont(const tagDvLogFont*) {}

    virtual void OnDrawFinish(CDvDrawingContext* pDrawingContext, CDvDrawingObject* pDrawingObject,
                              CPDObject* pObject);
    virtual void OnDrawCancel(CDvDrawingContext* pDrawingContext, CDvDrawingObject* pDrawingObject);

private:
    CDvArrayBase<CDvDrawingObject*, 16> m_aTools;
    int m_nCurTool = -1;
    COLORREF m_clrForeColor = 0x000000FF;
    COLORREF m_clrBackColor = 0x00FFFFFF;
    COLORREF m_clrHilightColor = 0x0000FFFF;
    int m_nColorSet = 0;
    int m_nLineWidth = 28;
    int m_nLineStyle = 0;
    int m_nCurPointerType = 0;
    tagDvLogFont m_lf;
    Cursor m_cursor = 0;
};

// The active document's zoom (1 without one).
double DvToolZoom();
// What every tool shares of the page: twips per window pixel at the
// document's zoom (with bZoom) or without, from the default screen of the
// module's display.
double DvToolTwipsPerPixelX(bool bZoom = true);
double DvToolTwipsPerPixelY(bool bZoom = true);
// A page pixel in twips, truncated toward zero.
int32_t DvToolToTwipsX(int32_t nPixel);
int32_t DvToolToTwipsY(int32_t nPixel);
// A pen width in pixels as twips, rounded half away from zero.
int16_t DvToolWidthTwips(double dPixels);
// A window point of a gesture in page twips: the view origin (each value
// cut to 16 bits) added, the twips cut to 16 bits.
tagPDPoint16 DvToolToPage(POINT pt);
// A window point turned back by the reverse of the current page rotation
// within the page and client sizes.
POINT DvToolRotateBack(POINT pt);
// A page point in twips turned back the same way: through its window pixel.
tagPDPoint DvToolRotateBackTwips(tagPDPoint pt);
// The page window the tools draw on and the application's page view.
CDvWbViewBase* DvToolView(CDvDrawingContext* pContext);
