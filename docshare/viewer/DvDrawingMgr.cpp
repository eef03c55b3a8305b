// The drawing manager, the gestures of the tool bases, and the pointer,
// laser-pointer and pick tools.
#include "docshare/viewer/DvDrawingTools.h"

#include "docshare/model/PDRotate.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/gdi/x11/XvAsce.h"
#include "docshare/model/PDAnnotation.h"
#include "docshare/model/PDDocument.h"
#include "docshare/viewer/DvApp.h"
#include "docshare/viewer/DvGlobals.h"
#include "docshare/viewer/DvTextTool.h"
#include "docshare/viewer/DvWbView.h"

#include "base/OXTrace.h"

#include <cstring>
#include <new>

// Shared page arithmetic

namespace {

// A null context is reported here, but the function has no result, so the gesture code still tests
// the pointer before each use.
void AssertContext(CDvDrawingContext* pContext)
{
    if (!pContext)
        OXAssert("pDrawingContext", __FILE__, __LINE__);
}

} // namespace

// A zoom of zero or less also becomes 1, so callers can divide by the result without a test of
// their own.
double DvToolZoom()
{
    CDvApp* pApp = DvGetApp();
    CPDDocument* pDoc = pApp ? pApp->GetActiveDoc() : nullptr;
    const double dZoom = pDoc ? pDoc->GetDocZoomFactor() : 1.0;
    return dZoom > 0 ? dZoom : 1.0;
}

// The screen's width goes from millimetres to twips through 25.4 mm and 1440 twips to the inch,
// then is shared out over its pixels. A screen 508 mm and 1920 pixels wide is 20 inches or 28800
// twips, so 15 twips per pixel; at zoom 2 a window pixel covers 7.5 twips of the page.
double DvToolTwipsPerPixelX(bool bZoom)
{
    const tagDvScreenMetrics m = CDvWbView::ScreenMetrics();
    const double d = double(m.nWidthMm) * 1440.0 / (double(m.nWidthPx) * 25.4);
    return bZoom ? d / DvToolZoom() : d;
}

double DvToolTwipsPerPixelY(bool bZoom)
{
    const tagDvScreenMetrics m = CDvWbView::ScreenMetrics();
    const double d = double(m.nHeightMm) * 1440.0 / (double(m.nHeightPx) * 25.4);
    return bZoom ? d / DvToolZoom() : d;
}

int32_t DvToolToTwipsX(int32_t nPixel)
{
    return int32_t(double(nPixel) * DvToolTwipsPerPixelX());
}

int32_t DvToolToTwipsY(int32_t nPixel)
{
    return int32_t(double(nPixel) * DvToolTwipsPerPixelY());
}

// The sign is split off because the cast cuts toward zero: at 7.5 twips per pixel, 1 pixel gives 8
// and -1 gives -8, where adding 0.5 to both would turn -7.5 into -7.
int16_t DvToolWidthTwips(double dPixels)
{
    const double v = dPixels * DvToolTwipsPerPixelX();
    return int16_t(v > 0 ? int32_t(v + 0.5) : -int32_t(-v + 0.5));
}

// At 15 twips per pixel, origin 100 and window x 20 give 120 pixels, or 1800 twips. Page pixel
// 2184 gives 32760 and still fits; 2185 gives 32775, which the 16-bit cut turns into -32761. The
// two-point tools' move test relies on that negative sign.
tagPDPoint16 DvToolToPage(POINT pt)
{
    const tagPDPoint16 o = PDGetCurrentXWindowRefCoordinate(DvGetApp());
    return {int16_t(DvToolToTwipsX(int32_t(int16_t(o.x)) + pt.x)), int16_t(DvToolToTwipsY(int32_t(int16_t(o.y)) + pt.y))};
}

// The rotation works in pixels and changes p in place. An unrotated page returns early, so its
// points come back exactly as they went in.
POINT DvToolRotateBack(POINT pt)
{
    const int nDegree = PDRotate::GetCurrentPageDegree();
    if (nDegree == 0)
        return pt;
    tagPDSize page = {0, 0}, client = {0, 0};
    PDRotate::GetPageAndClientSize(&page, &client);
    tagPDPoint p = {pt.x, pt.y};
    PDRotate::RotateOnePoint(&page, &client, &p, PDRotate::GetReverseDegree(nDegree));
    return {p.x, p.y};
}

// The point is cut to a whole pixel on the way, so even on an unrotated page the result can differ
// slightly from the input.
tagPDPoint DvToolRotateBackTwips(tagPDPoint pt)
{
    const IPDDrawApp* pApp = DvGetApp();
    POINT px = {int32_t(SIGNEDTWIPToX(pt.x, pApp)), int32_t(SIGNEDTWIPToY(pt.y, pApp))};
    px = DvToolRotateBack(px);
    return {SIGNEDXToTWIP(px.x, pApp), SIGNEDYToTWIP(px.y, pApp)};
}

// The context's own view wins; the application's view is used when there is no context or its view
// is not of this kind. The result can still be null, so callers must test it.
CDvWbViewBase* DvToolView(CDvDrawingContext* pContext)
{
    if (pContext)
        if (CDvWbViewBase* pView = CDvApp::AsWbView(pContext->GetView()))
            return pView;
    CDvApp* pApp = DvGetApp();
    return pApp ? pApp->GetWbView() : nullptr;
}

// Manager

CDvDrawingMgr::~CDvDrawingMgr()
{
    // Tools still in the list are deleted here, which is why one taken out with RemoveTool belongs
    // to its caller from then on.
    for (int i = 0; i < m_aTools.GetCount(); ++i) {
        CDvDrawingObject* pTool = m_aTools[i];
        if (!pTool)
            OXAssert("pDrawingObject", __FILE__, __LINE__);
        delete pTool;
    }
    m_aTools.RemoveAll();
    if (m_cursor)
        XFreeCursor(g_pDvDisplay, m_cursor);
}

void CDvDrawingMgr::AddStandardTools()
{
    // The type is set before the tool joins the list, and PD_TOOL_BASE leaves the one the
    // constructor gave. A tool the list could not take has no other owner, so it is deleted here.
    auto add = [this](CDvDrawingObject* pTool, PDToolType eType) {
        if (!pTool)
            return;
        if (eType != PD_TOOL_BASE)
            pTool->m_eToolType = eType;
        if (!AddTool(pTool))
            delete pTool;
    };
    // The order of these calls decides each tool's index and must match the DV_TOOL_* values, so a
    // tool added or moved here needs the same change in that enum.
    add(new (std::nothrow) CDvLineTool, PD_TOOL_ANNOTATION_LINE);
    add(new (std::nothrow) CDvRectangleTool, PD_TOOL_ANNOTATION_SHAPE_RECTANGLE);
    add(new (std::nothrow) CDvEllipseTool, PD_TOOL_ANNOTATION_SHAPE_ELLIPSE);
    add(new (std::nothrow) CDvCheckMarkTool, PD_TOOL_ANNOTATION_SHAPE_CHECKMARK);
    add(new (std::nothrow) CDvXMarkTool, PD_TOOL_ANNOTATION_SHAPE_XMARK);
    add(new (std::nothrow) CDvPolylineTool, PD_TOOL_ANNOTATION_PEN_PENCIL);
    add(new (std::nothrow) CDvHilightTool, PD_TOOL_ANNOTATION_PEN_HIGHLIGHTER);
    // The text and pick tools keep the base type.
    add(new (std::nothrow) CDvTextTool, PD_TOOL_BASE);
    add(new (std::nothrow) CDvPointerTool, PD_TOOL_POINTER_ARROW);
    add(new (std::nothrow) CDvArrowLineTool, PD_TOOL_ANNOTATION_LINE_SINGLE_ARROW);
    add(new (std::nothrow) CDvDoubleArrowLineTool, PD_TOOL_ANNOTATION_LINE_DOUBLE_ARROW);
    add(new (std::nothrow) CDvPickObjectTool, PD_TOOL_BASE);
    add(new (std::nothrow) CDvLaserPointerTool, PD_TOOL_POINTER_LASER);
    // Two separate instances fill DV_TOOL_ZOOM and DV_TOOL_ZOOM_2, each with its own points and
    // drag state.
    add(new (std::nothrow) CDvZoomTool, PD_TOOL_ZOOM_IN);
    add(new (std::nothrow) CDvZoomTool, PD_TOOL_ZOOM_IN);
    m_nCurTool = -1;
}

BOOL CDvDrawingMgr::AddTool(CDvDrawingObject* pDrawingObj)
{
    if (!pDrawingObj) {
        OXAssert("pDrawingObj", __FILE__, __LINE__);
        return 0;
    }
    // A tool already listed skips the Add and only has its manager set again. On a failed Add the
    // caller keeps ownership.
    if (m_aTools.GetIndex(pDrawingObj) < 0 && !m_aTools.Add(pDrawingObj))
        return 0;
    pDrawingObj->SetDrawingMgr(this);
    return 1;
}

void CDvDrawingMgr::RemoveTool(CDvDrawingObject* pDrawingObj)
{
    if (!pDrawingObj) {
        OXAssert("pDrawingObj", __FILE__, __LINE__);
        return;
    }
    m_aTools.Remove(pDrawingObj);
}

CDvDrawingObject* CDvDrawingMgr::GetCurrentTool(int nIndex) const
{
    return m_aTools[nIndex];
}

void CDvDrawingMgr::SetCurrentTool(int nIndex)
{
    // The reset must come before the new index is stored, because it finds the outgoing tool
    // through m_nCurTool. Choosing the current tool again resets it too.
    ResetCurrentTool();
    m_nCurTool = nIndex;
}

void CDvDrawingMgr::ResetCurrentTool()
{
    if (CDvDrawingObject* pTool = GetCurrentTool())
        pTool->Reset();
}

// This takes pObject over in either case: the context receives it, or it is deleted when there is
// none. The gestures in this file call the context directly and do not pass through here.
void CDvDrawingMgr::OnDrawFinish(CDvDrawingContext* pDrawingContext, CDvDrawingObject*, CPDObject* pObject)
{
    if (!pDrawingContext) {
        OXAssert("pDrawingContext", __FILE__, __LINE__);
        delete pObject;
        return;
    }
    pDrawingContext->OnDrawFinish(pObject);
}

void CDvDrawingMgr::OnDrawCancel(CDvDrawingContext* pDrawingContext, CDvDrawingObject*)
{
    if (!pDrawingContext) {
        OXAssert("pDrawingContext", __FILE__, __LINE__);
        return;
    }
    pDrawingContext->OnDrawCancel();
}

// Tool base

LRESULT CDvDrawingObject::OnMessage(CDvDrawingContext*, unsigned, WPARAM, LPARAM, BOOL& bHandled)
{
    bHandled = 0;
    return 0;
}

// Two-point gestures

LRESULT CDv2PointDrawingTool::OnMessage(CDvDrawingContext* pContext, unsigned uMsg, WPARAM, LPARAM, BOOL& bHandled)
{
    AssertContext(pContext);
    // The position comes from m_pt and not from the message parameters, so the caller must call
    // SetCurPoint before each mouse message.
    switch (uMsg) {
    case DV_TOOLMSG_LBUTTONDOWN:
        bHandled = 1;
        return OnLButtonDown(pContext, m_pt.x, m_pt.y);
    case DV_TOOLMSG_LBUTTONUP:
        bHandled = 1;
        return OnLButtonUp(pContext);
    case DV_TOOLMSG_MOUSEMOVE: {
        // The move counts as handled even when it is dropped or no drag is open, unlike a move in
        // the many-point tools.
        bHandled = 1;
        // Moves left of or above the page, or past 32767 twips, are dropped.
        const tagPDPoint16 t = DvToolToPage({m_pt.x, m_pt.y});
        if (t.x < 0 || t.y < 0)
            return 0;
        return OnMouseMove(pContext, m_pt.x, m_pt.y);
    }
    default:
        bHandled = 0;
        return 0;
    }
}

LRESULT CDv2PointDrawingTool::OnLButtonDown(CDvDrawingContext* pContext, int nX, int nY)
{
    if (m_bCapture)
        return 0;
    m_bCapture = 1;
    m_pDrawingContext = pContext;
    // Both points start out equal, so a press and release without a move builds its object from a
    // single point.
    m_pt1 = m_pt2 = {nX, nY};
    return 0;
}

LRESULT CDv2PointDrawingTool::OnMouseMove(CDvDrawingContext*, int nX, int nY)
{
    if (!m_bCapture || (nX == m_pt2.x && nY == m_pt2.y))
        return 0;
    // The old feedback goes (XOR), the new one is drawn.
    DrawFeedback(m_hDC);
    // DrawFeedback is given no points, so m_pt2 has to change exactly between the two calls: the
    // first must still see the old end point to take the old shape out.
    m_pt2 = {nX, nY};
    DrawFeedback(m_hDC);
    return 0;
}

// The release position is not read. The gesture ends at the last move that was accepted, which
// m_pt2 holds.
LRESULT CDv2PointDrawingTool::OnLButtonUp(CDvDrawingContext*)
{
    if (!m_bCapture)
        return 0;
    m_hDC = 0;
    m_bCapture = 0;
    // The points are turned in place before CreateObject, which takes no arguments and finds them
    // in the members. Until now they were window points, as the feedback needs.
    m_pt1 = DvToolRotateBack(m_pt1);
    m_pt2 = DvToolRotateBack(m_pt2);
    CPDObject* pObject = CreateObject();
    const int nDegree = PDRotate::GetCurrentPageDegree();
    if (pObject && m_eToolType == PD_TOOL_ANNOTATION_SHAPE_CHECKMARK && nDegree != 0) {
        // The mark's orientation on the unrotated page, in quarter turns.
        if (auto* pMark = dynamic_cast<CPDAnnotCheckMark*>(pObject)) {
            // The record is read, changed and written back whole, so its other fields survive. A
            // reverse degree of 270 gives Flag 3.
            tagPDAnnotCheckMark rec = pMark->GetPDAnnotCheckMarkStru();
            rec.Flag = uint8_t(PDRotate::GetReverseDegree(nDegree) / 90);
            pMark->SetPDAnnotCheckMarkStru(rec);
        }
    }
    // The object goes to the context stored at the press, which then owns it. A null object, as
    // from the zoom tool, simply ends the gesture.
    if (pObject) {
        if (m_pDrawingContext)
            m_pDrawingContext->OnDrawFinish(pObject);
        else
            delete pObject;
    }
    m_pDrawingContext = nullptr;
    return 0;
}

// Many-point gestures

LRESULT CDvMultiPointDrawingTool::OnMessage(CDvDrawingContext* pContext, unsigned uMsg, WPARAM, LPARAM,
                                            BOOL& bHandled)
{
    AssertContext(pContext);
    switch (uMsg) {
    case DV_TOOLMSG_LBUTTONDOWN:
        bHandled = 1;
        return OnLButtonDown(pContext, m_pt.x, m_pt.y);
    case DV_TOOLMSG_LBUTTONUP:
        bHandled = 1;
        return OnLButtonUp(pContext);
    case DV_TOOLMSG_MOUSEMOVE:
        // The move is reported as unhandled even when its point is recorded, so the caller cannot
        // tell from the flag whether a stroke is growing.
        bHandled = 0;
        return OnMouseMove(pContext, m_pt.x, m_pt.y);
    default:
        bHandled = 0;
        return 0;
    }
}

void CDvMultiPointDrawingTool::Reset()
{
    if (!m_bCapture)
        return;
    m_hDC = 0;
    m_hWnd = 0;
    m_pDrawingContext = nullptr;
    m_bCapture = 0;
}

LRESULT CDvMultiPointDrawingTool::OnLButtonDown(CDvDrawingContext* pContext, int nX, int nY)
{
    if (m_bCapture)
        return 0;
    m_bCapture = 1;
    if (pContext)
        pContext->SetCapture(this);
    m_aPointsX.RemoveAll();
    m_aPointsY.RemoveAll();
    // When the y cannot be stored, its x is removed as well and both arrays are empty again. The
    // drag stays open, and the next move can supply the first point.
    if (m_aPointsX.Add(nX) && !m_aPointsY.Add(nY))
        m_aPointsX.RemoveAll();
    return 0;
}

LRESULT CDvMultiPointDrawingTool::OnMouseMove(CDvDrawingContext*, int nX, int nY)
{
    if (!m_bCapture)
        return 0;
    const int nLast = m_aPointsX.GetCount() - 1;
    // A stroke without its first point goes on: the arrays answer 0 for a
    // point they do not hold, so the move starts the stroke.
    if (nLast < 0)
        OXAssert("m_aPointsX.GetCount() > 0", __FILE__, __LINE__);
    // A repeat of the last point is dropped. In an empty stroke the comparison is with 0, 0, so a
    // move to exactly that point adds nothing.
    if (m_aPointsX[nLast] == nX && m_aPointsY[nLast] == nY)
        return 0;
    // A y the stroke has no room for takes its x back out, so that the two
    // arrays stay in step.
    if (!m_aPointsX.Add(nX))
        return 0;
    if (!m_aPointsY.Add(nY)) {
        // The x just added sits at nLast + 1: with three points held, nLast is 2 and the new x is
        // at index 3.
        m_aPointsX.RemoveAt(nLast + 1);
        return 0;
    }
    DrawFeedback(m_hDC);
    return 0;
}

LRESULT CDvMultiPointDrawingTool::OnLButtonUp(CDvDrawingContext* pContext)
{
    if (!m_bCapture)
        return 0;
    // Reset closes the drag but leaves the point arrays alone, and the code below still needs
    // them.
    Reset();
    // A click without a move holds one point and makes no annotation.
    if (m_aPointsX.GetCount() < 2)
        return 0;
    // Unlike in the two-point gesture, the object is built first and its stored points are turned
    // afterwards.
    CPDObject* pObject = CreateObject();
    if (!pObject)
        return 0;
    // The stroke's points turned back to the unrotated page, each through
    // its page pixel.
    auto turn = [](CPDPointArray* pPoints) {
        // The array passed in is used up: it is deleted here, so the getters below must return one
        // the caller owns. A null array gives an empty stroke.
        CPDPointArray aTurned;
        for (int i = 0; pPoints && i < pPoints->GetCount(); ++i)
            aTurned.Add(DvToolRotateBackTwips((*pPoints)[i]));
        delete pPoints;
        return aTurned;
    };
    if (m_eToolType == PD_TOOL_ANNOTATION_PEN_HIGHLIGHTER) {
        if (auto* pHilight = dynamic_cast<CPDAnnotHilight*>(pObject))
            pHilight->SetPDAnnotHilightData(turn(pHilight->GetPDAnnotHilightData()));
    } else if (m_eToolType == PD_TOOL_ANNOTATION_PEN_PENCIL) {
        if (auto* pFree = dynamic_cast<CPDAnnotFreeHand*>(pObject))
            pFree->SetPDAnnotFreeHandData(turn(pFree->GetPDAnnotFreeHandData()));
    }
    // The context of the release is used, since Reset has already cleared m_pDrawingContext.
    if (pContext)
        pContext->OnDrawFinish(pObject);
    else
        delete pObject;
    return 0;
}

// Pointer, laser pointer, pick

void CDvPointerTool::SetNodeName(const char* lpszName)
{
    // The buffer is zeroed and at most 255 bytes are copied, so the last byte stays zero and a
    // longer name is cut. A null name leaves an empty string.
    std::memset(m_lpNodeName, 0, sizeof(m_lpNodeName));
    if (lpszName)
        std::strncpy(m_lpNodeName, lpszName, sizeof(m_lpNodeName) - 1);
}

LRESULT CDvPointerTool::OnMessage(CDvDrawingContext* pContext, unsigned uMsg, WPARAM, LPARAM, BOOL& bHandled)
{
    // Every message is claimed, including the moves and releases this tool does nothing with.
    bHandled = 1;
    if (uMsg == DV_TOOLMSG_LBUTTONDOWN)
        return OnLButtonDown(pContext, m_pt.x, m_pt.y);
    return 0;
}

LRESULT CDvPointerTool::OnLButtonDown(CDvDrawingContext* pContext, int nX, int nY)
{
    CDvApp* pApp = DvGetApp();
    const tagPDPoint16 o = PDGetCurrentXWindowRefCoordinate(pApp);
    // Measured with the page window's context: its view zoom and origin.
    CDvWbViewBase* pView = DvToolView(pContext);
    const HDC hScreen = pView ? pView->GetScreenDC() : HDC(0);
    tagPDPointer rec = {};
    rec.Position = {int16_t(XToTWIP(hScreen, int16_t(o.x) + nX)), int16_t(YToTWIP(hScreen, int16_t(o.y) + nY))};
    auto* pPointer = new (std::nothrow) CPDPointer;
    if (!pPointer)
        return 0;
    pPointer->SetPDPointerStru(rec);
    // The turn takes twips and passes through whole pixels. The result is cut to 16 bits again and
    // replaces the record stored just before.
    const tagPDPoint turned = DvToolRotateBackTwips({rec.Position.x, rec.Position.y});
    rec.Position = {int16_t(turned.x), int16_t(turned.y)};
    rec.PointShapeID = 128;
    pPointer->SetPDPointerStru(rec);
    if (pContext)
        pContext->OnDrawFinish(pPointer);
    else
        delete pPointer;
    return 0;
}

LRESULT CDvLaserPointerTool::OnMessage(CDvDrawingContext* pContext, unsigned uMsg, WPARAM, LPARAM, BOOL& bHandled)
{
    AssertContext(pContext);
    // Other messages leave the handled flag as it was.
    if (uMsg != DV_TOOLMSG_MOUSEMOVE)
        return 0;
    bHandled = 1;
    return OnMouseMove(pContext, m_pt.x, m_pt.y);
}

LRESULT CDvLaserPointerTool::OnMouseMove(CDvDrawingContext*, int nX, int nY)
{
    CDvApp* pApp = DvGetApp();
    CDvWbViewBase* pView = pApp ? pApp->GetWbView() : nullptr;
    if (!pView) {
        OXAssert("pView", __FILE__, __LINE__);
        return 0;
    }
    // The view gets the plain window point, with neither the view origin nor the page rotation
    // applied.
    pView->HandleLaserPointer(nX, nY);
    return 0;
}

LRESULT CDvPickObjectTool::OnMessage(CDvDrawingContext* pContext, unsigned uMsg, WPARAM, LPARAM, BOOL& bHandled)
{
    AssertContext(pContext);
    if (uMsg != DV_TOOLMSG_LBUTTONDOWN) {
        bHandled = 0;
        return 0;
    }
    bHandled = 1;
    return OnLButtonDown(pContext, m_pt.x, m_pt.y);
}

LRESULT CDvPickObjectTool::OnLButtonDown(CDvDrawingContext* pContext, int nX, int nY)
{
    const tagPDPoint16 o = PDGetCurrentXWindowRefCoordinate(DvGetApp());
    // The position stays in pixels: the view origin is added first, then the page rotation is
    // undone. The 1 sets bDelete.
    NS_PICK_OBJECT pick = {DvToolRotateBack({int16_t(o.x) + nX, int16_t(o.y) + nY}), 1};
    // The command carries the address of a local variable, so the receiver must finish with it
    // before OnCommand returns.
    if (pContext)
        pContext->OnCommand(PD_CMD_PICK_OBJECT, reinterpret_cast<LPARAM>(&pick));
    return 0;
}
