// The page view's input of the local user (live meeting): mouse, keys and
// composed text become messages for the current annotation tool and the
// page; the tools' drawing context takes the objects they finish; the local
// presenter's laser pointer. The view's own timers pass through the same
// message handler in playback.
#include "docshare/viewer/DvWbView.h"

#include "docshare/common/pdcommon/PDConvert.h"
#include "docshare/model/PDNotices.h"
#include "docshare/model/PDRotate.h"
#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/common/pdcommon/PDUTF16String.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/gdi/x11/XTimer.h"
#include "docshare/gdi/x11/XUtil.h"
#include "docshare/model/PDAnnotation.h"
#include "docshare/model/PDAnnotationPage.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/viewer/DvGlobals.h"
#include "docshare/viewer/DvTextTool.h"

#include <X11/Xutil.h>

#include <cstdio>
#include <new>
#include <string>

namespace {

// The object types that OnDrawFinish and OnPickObject compare with GetObjectType(): a text or a
// pointer gets its own path there, other types the common one.
constexpr uint16_t kTypeText = 71;
constexpr uint16_t kTypePointer = 72;
// Rights are single bits given to CPDDocument::CanDo together with whether the local user is the
// presenter.
constexpr uint32_t kRightChangePage = 0x100;
constexpr uint32_t kRightAnnotate = 0x10000;
// The page's mouse events: press, release, move.
constexpr int kPageMouseDown = 2;
constexpr int kPageMouseUp = 1;
constexpr int kPageMouseMove = 4;
// A triple click: the page's own message (no tool takes it).
constexpr unsigned kToolMsgTripleClick = 5;

// The halves come back signed, so a position left of or above the window survives the packing:
// 0xFFFD is read as -3, not 65533.
int16_t Low16(uint32_t v)
{
    return int16_t(v & 0xFFFF);
}

int16_t High16(uint32_t v)
{
    return int16_t(v >> 16);
}

// Both values are cut to 16 bits before they are joined; without that a negative x would spread
// its sign bits over y. Pack(-3, 10) gives 0x000AFFFD, from which Low16 reads -3 and High16 reads
// 10.
uint32_t Pack(int x, int y)
{
    return (uint32_t(uint16_t(y)) << 16) | uint16_t(x);
}

// The position is -1 without a manager, so callers can compare it with a tool's place without
// testing the pointer first.
int CurrentToolPos(const CDvDrawingMgr* pMgr)
{
    return pMgr ? pMgr->GetCurrentToolPos() : -1;
}

// The text tool (its place in the list) when it is the current tool.
CDvTextTool* CurrentTextTool(const CDvDrawingMgr* pMgr)
{
    // This test also covers a null manager, whose position is -1, so pMgr is not dereferenced
    // below in that case. Callers must expect null whenever another tool is current, even if a
    // text is still unfinished.
    if (CurrentToolPos(pMgr) != DV_TOOL_TEXT)
        return nullptr;
    return dynamic_cast<CDvTextTool*>(pMgr->GetCurrentTool(DV_TOOL_TEXT));
}

} // namespace

// ---------------------------------------------------------------- context

uint8_t CDvWbView::CDvWbViewContext::OnCommand(int nCmd, LPARAM lParam)
{
    // Commands from a tool go on to the view's own OnCommand; a context without a view answers 0.
    if (!m_pView) {
        OXAssert("m_pView", __FILE__, __LINE__);
        return false;
    }
    return m_pView->OnCommand(nCmd, lParam);
}

// A tool's request for the mouse does nothing but check the view: no pointer grab is made, so a
// drag lives on the move and release messages that HandleToolbarMessage delivers.
void CDvWbView::CDvWbViewContext::SetCapture(CDvDrawingObject*)
{
    if (!m_pView)
        OXAssert("m_pView", __FILE__, __LINE__);
}

void CDvWbView::CDvWbViewContext::PrepareHDC(HDC)
{
    if (!m_pView)
        OXAssert("m_pView", __FILE__, __LINE__);
}

// Takes ownership of pObject: each path either gives it to the document or deletes it, so a tool
// must not touch the object after this call. When AddAnnotationObject returns 0 the object was not
// taken over and is deleted here.
void CDvWbView::CDvWbViewContext::OnDrawFinish(CPDObject* pObject)
{
    if (!pObject)
        OXAssert("pObject", __FILE__, __LINE__);
    if (!m_pView)
        OXAssert("m_pView", __FILE__, __LINE__);
    CPDDocument* pDoc = m_pView ? m_pView->GetMasterDocument() : nullptr;
    auto* pID = dynamic_cast<CPDIDObject*>(pObject);
    if (!pDoc) {
        OXAssert("pDoc", __FILE__, __LINE__);
        delete pObject; // the context owns it
        return;
    }
    // m_pView cannot be null from here on, since pDoc was obtained through it.
    CDvApp* pApp = m_pView->GetApp();
    if (!pApp) {
        OXAssert("pApp", __FILE__, __LINE__);
        delete pObject;
        return;
    }
    if (!pID) {
        delete pObject;
        return;
    }
    // The document and the local user's node id are set before the object is added, so that it
    // already carries its owner when it enters the document.
    pID->SetPDDocument(pDoc);
    if (auto* pAnnotation = dynamic_cast<CPDAnnotation*>(pID))
        pAnnotation->SetNodeID(pDoc->GetUserId());
    const uint16_t nType = pID->GetObjectType();
    // Received data being applied: a text typed meanwhile is dropped.
    CDvRemoteView* pRemote = pDoc->GetRemoteView();
    // Without a remote view there is no output lock to ask about, and a text falls through to the
    // plain add at the end.
    if (nType == kTypeText && pRemote) {
        if (pRemote->GetOutputLockCount() == 0) {
            if (!pDoc->AddAnnotationObject(pID))
                delete pID;
        } else {
            delete pID;
        }
        return;
    }
    if (nType == kTypePointer) {
        // The user's earlier pointer goes before the new one is added, so the two never stand in
        // the document together.
        pDoc->DeleteLocalPointer();
        if (auto* pPointer = dynamic_cast<CPDPointer*>(pID)) {
            // The palette's colours are fixed: its table serves before the
            // X layer has made the module's.
            static const CDvPalette s_defaultPalette;
            const CDvPalette* pPalette = GetDvPalette() ? GetDvPalette() : &s_defaultPalette;
            pPointer->SetPointerColor(pPalette->GetColor(pApp->GetColorSet()));
            const PDUTF16String strLabel(pApp->m_strNodeName, PD_CP_UTF8);
            pPointer->SetPDPointerTextData(strLabel.c_str(), DWORD(strLabel.size()));
        }
    }
    if (!pDoc->AddAnnotationObject(pID))
        delete pID;
}

// ---------------------------------------------------------------- input

void CDvWbView::HandleMouseEvent(int nType, int x, int y)
{
    // Release is the default: 0x11004 and any type not matched below end up as a button release.
    unsigned nMsg = DV_TOOLMSG_LBUTTONUP;
    if (nType == 0x11003)
        nMsg = DV_TOOLMSG_LBUTTONDOWN;
    else if (nType == 0x11005 || nType == 0x11006)
        nMsg = DV_TOOLMSG_MOUSEMOVE;
    CPDDocument* pDoc = Doc();
    if (!pDoc)
        return;
    const int nTool = CurrentToolPos(m_pDrawingMgr);
    const bool bZoomTool = nTool == DV_TOOL_ZOOM || nTool == DV_TOOL_ZOOM_2;
    const bool bPanelist = m_pDvApp && m_pDvApp->IsPanelist();
    // Three ways lead past this test: a zoom tool, being a panelist, or the right to annotate. The
    // zoom tools are let through by their place in the list, so a new tool at another place needs
    // the right.
    if (!bZoomTool && !bPanelist && !pDoc->CanDo(pDoc->IsPresenter(), kRightAnnotate))
        return;
    HandleToolbarMessage(nMsg, Pack(x, y), 0, 0, nullptr);
}

namespace {

// Keys and text reach the tools of a panelist, of a user who may change
// pages, or of one who may annotate while the text tool is current.
bool MayType(CPDDocument& doc, CDvApp* pApp, const CDvDrawingMgr* pMgr)
{
    if (pApp && pApp->IsPanelist())
        return true;
    // Keys go on to the page after the tool, so the right to change pages is enough here whatever
    // tool is current.
    if (doc.CanDo(doc.IsPresenter(), kRightChangePage))
        return true;
    return doc.CanDo(doc.IsPresenter(), kRightAnnotate) && CurrentToolPos(pMgr) == DV_TOOL_TEXT;
}

} // namespace

// The translated key travels in the x half of pt, cut to 16 bits. HandleToolbarMessage reads it as
// signed and casts it back, so Return, 0xFF0D, passes through as -243 and comes out as 0xFF0D
// again. The flag is 0, so the page sees no Control key from this path.
void CDvWbView::HandleKeyEvent(int nKeyCode, int nKeyChar)
{
    const int nKey = JvmKey2Xkey(nKeyCode, nKeyChar);
    CPDDocument* pDoc = Doc();
    if (!pDoc || !MayType(*pDoc, m_pDvApp, m_pDrawingMgr))
        return;
    HandleToolbarMessage(DV_TOOLMSG_KEYDOWN, uint32_t(nKey) & 0xFFFF, 0, 0, nullptr);
}

// The string travels as a pointer in the last argument, because pt has room for 32 bits only; the
// text tool receives it as its WPARAM.
void CDvWbView::HandleTextEvent(PDUTF16String* pText)
{
    CPDDocument* pDoc = Doc();
    if (!pDoc || !MayType(*pDoc, m_pDvApp, m_pDrawingMgr))
        return;
    HandleToolbarMessage(DV_TOOLMSG_TEXTINPUT, 0, 0, 0, pText);
}

// The press that SetInputFocus makes up is sent with XSendEvent, which marks it as sent; the test
// below keeps it from starting a drawing or a text.
void CDvWbView::OnLButtonDown(void*, XEvent* pEvent)
{
    // Events another client sent are not the user's.
    if (!pEvent || pEvent->xbutton.send_event)
        return;
    HandleToolbarMessage(DV_TOOLMSG_LBUTTONDOWN, Pack(pEvent->xbutton.x, pEvent->xbutton.y), 0, 0, nullptr);
}

void CDvWbView::OnLButtonUp(void*, XEvent* pEvent)
{
    if (pEvent)
        HandleToolbarMessage(DV_TOOLMSG_LBUTTONUP, Pack(pEvent->xbutton.x, pEvent->xbutton.y), 0, 0, nullptr);
}

void CDvWbView::OnMouseMove(void*, XEvent* pEvent)
{
    if (pEvent)
        HandleToolbarMessage(DV_TOOLMSG_MOUSEMOVE, Pack(pEvent->xmotion.x, pEvent->xmotion.y), 0, 0, nullptr);
}

void CDvWbView::OnKeyDown(void*, XKeyEvent* pEvent)
{
    if (!pEvent)
        return;
    char achBuffer[80];
    KeySym keysym = 0;
    // Only the keysym is used; the characters in the buffer are ignored. The Control bit of the
    // state, 4, goes along as the flag and reaches the page in its low byte.
    XLookupString(pEvent, achBuffer, sizeof(achBuffer), &keysym, nullptr);
    HandleToolbarMessage(DV_TOOLMSG_KEYDOWN, uint32_t(keysym) & 0xFFFF, 0, pEvent->state & ControlMask, nullptr);
}

// Offers a message to the current tool first and to the focus page second. The caller's bHandled
// is discarded at once. For a timer message lFlag is the timer's id; for a key its low byte is the
// Control state, and bit 0x100 lets the key reach the page although a text is being typed.
BOOL CDvWbView::HandleToolbarMessage(unsigned nMsg, uint32_t pt, BOOL bHandled, unsigned long lFlag, void* ptr)
{
    bHandled = 0;
    CPDDocument* pDoc = Doc();
    if (!pDoc || (m_pDvApp && m_pDvApp->IsInfoDoc(pDoc)))
        return 0;
    CPDWbPage* pPage = pDoc->GetFocusPage();
    if (!pPage)
        return 0;
    const int nTool = CurrentToolPos(m_pDrawingMgr);
    const int16_t x = Low16(pt), y = High16(pt);
    // Presses and moves left of or above the page (or past 32767 twips)
    // are dropped.
    if (nMsg == DV_TOOLMSG_LBUTTONDOWN || nMsg == DV_TOOLMSG_MOUSEMOVE) {
        // Releases are not tested, so a drag that began on the page still gets its end when the
        // button comes up outside it.
        const tagPDPoint16 r = PDGetCurrentXWindowRefCoordinate(m_pDvApp);
        if (int16_t(XToTWIP(m_hScreenDC, r.x + x)) < 0 || int16_t(YToTWIP(m_hScreenDC, r.y + y)) < 0)
            return 0;
    }
    const DWORD nPages = pDoc->GetPageCount();
    CDvDrawingObject* pTool = m_pDrawingMgr ? m_pDrawingMgr->GetCurrentTool() : nullptr;
    if (pTool && nPages != 0 && pDoc->m_nCurPagePos != -1) {
        // For a key, x holds a keysym and not a position, so it must not become the tool's current
        // point.
        if (nMsg != DV_TOOLMSG_KEYDOWN)
            pTool->SetCurPoint({x, y});
        if (nMsg != DV_TOOLMSG_TIMER) {
            if (nMsg == DV_TOOLMSG_TEXTINPUT)
                pTool->OnMessage(&m_drawContext, nMsg, reinterpret_cast<WPARAM>(ptr), y, bHandled);
            else
                pTool->OnMessage(&m_drawContext, nMsg, WPARAM(intptr_t(x)), y, bHandled);
            // HandleViewFocus returns early while the text tool is not in its input state, so it
            // has to run after the tool has seen the press.
            if (nMsg == DV_TOOLMSG_LBUTTONDOWN && nTool == DV_TOOL_TEXT)
                HandleViewFocus(1);
        }
    }
    if (nMsg == DV_TOOLMSG_TIMER && lFlag == DV_TIMER_ANIMATION && IsCurrentView()) {
        bHandled = pPage->OnTimerXP(this, DV_TIMER_ANIMATION, 0);
        if (bHandled)
            return bHandled;
    }
    int nKey = 0;
    if (nMsg == DV_TOOLMSG_KEYDOWN) {
        nKey = GetPDKey(uint16_t(x));
        // The text being typed takes the keys, unless the flag says
        // otherwise.
        const CDvTextTool* pText = CurrentTextTool(m_pDrawingMgr);
        // The tool has already had the key above; returning here keeps typed characters from also
        // acting as page keys.
        if (pText && pText->m_bInputState && !(lFlag & 0x100))
            return bHandled;
    }
    POINT p = {0, 0};
    // Other messages carry no position in pt, so their point stays (0, 0) and no conversion is
    // made.
    if (nMsg == DV_TOOLMSG_LBUTTONDOWN || nMsg == DV_TOOLMSG_LBUTTONUP || nMsg == DV_TOOLMSG_MOUSEMOVE ||
        nMsg == kToolMsgTripleClick)
        p = MakeMouseLogicalPosition(LPARAM(pt));
    // The page takes nothing numbered above the timer message; such messages end with the tool.
    if (nMsg > DV_TOOLMSG_TIMER)
        return bHandled;
    const PDPoint pp = {p.x, p.y};
    switch (nMsg) {
    case DV_TOOLMSG_LBUTTONDOWN:
        // The page's answer is kept for a press and a key; a release, a move and a triple click
        // leave bHandled as it was.
        bHandled = pPage->OnMouseEvent(this, kPageMouseDown, 1, pp, 0, nullptr);
        break;
    case DV_TOOLMSG_LBUTTONUP:
        pPage->OnMouseEvent(this, kPageMouseUp, 1, pp, 0, nullptr);
        break;
    case DV_TOOLMSG_MOUSEMOVE:
        pPage->OnMouseEvent(this, kPageMouseMove, 1, pp, 0, nullptr);
        break;
    case kToolMsgTripleClick:
        // A triple click reaches the page as a press with a click count of 3 instead of 1.
        pPage->OnMouseEvent(this, kPageMouseDown, 3, pp, 0, nullptr);
        break;
    case DV_TOOLMSG_KEYDOWN: {
        char achLine[64];
        std::snprintf(achLine, sizeof(achLine), "Key=%d  Control=%u", nKey, unsigned(lFlag & 0xFF));
        g_traceObjZivArirad.TraceString(PD_TRACE_INFO, achLine);
        bHandled = pPage->OnKeyEvent(this, nKey, 0, LPARAM(lFlag & 0xFF));
        break;
    }
    case DV_TOOLMSG_TIMER:
        if (!IsCurrentView())
            break;
        // Timers other than the animation's reach the page only for the presenter or while the
        // application reports an agenda state.
        if (lFlag == DV_TIMER_ANIMATION)
            pPage->OnTimerXP(this, DV_TIMER_ANIMATION, 0);
        else if ((m_pDvApp && m_pDvApp->m_bPresenter) || (m_pDvApp && m_pDvApp->GetAgendaState()))
            pPage->OnTimer(this, WPARAM(lFlag), 0);
        break;
    default:
        break;
    }
    return bHandled;
}

// ---------------------------------------------------------------- tools

void CDvWbView::SetAnnotationMode(int nMode)
{
    if (!m_pDrawingMgr)
        return;
    // The old tool is read before anything changes, since the steps below depend on what is being
    // left.
    const int nTool = m_pDrawingMgr->GetCurrentToolPos();
    // Leaving the laser tool, or choosing it again, first sends the others a pointer message with
    // bCreate 0.
    if (nTool == DV_TOOL_LASER && m_pDvApp)
        if (CDvRemoteView* pRemote = m_pDvApp->GetRemoteView())
            pRemote->OnSendLaserPointer(0, 0, 0);
    // This must come before SetCurrentTool: FinishAnnotationText finds the text tool only while it
    // is current, so after the switch the typed text would stay unfinished and its caret timer
    // running.
    if (nTool == DV_TOOL_TEXT && nMode != DV_TOOL_TEXT)
        FinishAnnotationText();
    if (!(nTool == DV_TOOL_TEXT && nMode == DV_TOOL_TEXT) && nMode != nTool)
        m_pDrawingMgr->SetCurrentTool(nMode);
    if (nMode == DV_TOOL_LASER) {
        InitSectorValue();
        ProcessLaserTimer(1);
    } else {
        ProcessLaserTimer(0);
    }
}

void CDvWbView::SetAnnotationColor(long nPixel)
{
    if (!m_pDrawingMgr)
        return;
    // All three colours get the same value, so a tool draws in the chosen colour whichever of them
    // it reads.
    m_pDrawingMgr->SetForeColor(COLORREF(nPixel));
    m_pDrawingMgr->SetBackColor(COLORREF(nPixel));
    m_pDrawingMgr->SetHilightColor(COLORREF(nPixel));
}

void CDvWbView::SetAnnotationAttribe()
{
    CPDDocument* pDoc = Doc();
    if (!pDoc)
        return;
    if (m_pDrawingMgr) {
        // The pen is two units wide at zoom 1.0 and follows the zoom, cut to a whole number: 1.5
        // gives 3, while 0.4 gives 0.8, cut to 0 and raised to 1 so that a line never has zero
        // width.
        const int nWidth = int(2 * pDoc->GetDocZoomFactor());
        m_pDrawingMgr->SetLineWidth(nWidth ? nWidth : 1);
    }
    ResetFontWH();
}

void CDvWbView::ResetFontWH()
{
    if (CDvTextTool* pText = CurrentTextTool(m_pDrawingMgr))
        pText->ResetFontWH();
}

// ---------------------------------------------------------------- text entry

void CDvWbView::HandleViewFocus(BOOL bEnable)
{
    if (CurrentToolPos(m_pDrawingMgr) != DV_TOOL_TEXT)
        return;
    if (const CDvTextTool* pText = CurrentTextTool(m_pDrawingMgr); pText && !pText->m_bInputState)
        return;
    if (bEnable) {
        if (!m_pCursorTimer)
            m_pCursorTimer = new (std::nothrow) CXPDTimer(g_pDvDisplay);
        if (m_pCursorTimer)
            m_pCursorTimer->SetTimer(DV_TIMER_CURSOR, 500, this);
        SetAnnotationAttribe();
        CPDDocument* pDoc = Doc();
        // The document and page where typing began are kept, so that HandleTextInput can tell when
        // the view has moved on since.
        m_dwTextDocID = pDoc ? pDoc->GetDocID() : 0;
        m_dwTextPageID = pDoc ? DWORD(pDoc->m_nFocusPagePos) : 0;
    } else {
        FinishAnnotationText();
        m_dwTextDocID = m_dwTextPageID = 0;
    }
    FlashCursor(bEnable);
}

// Pauses or resumes a text being typed without finishing it: off stops the blinking and hides the
// caret, on draws the text again and restarts the timer. It does nothing unless the text tool is
// in its input state.
void CDvWbView::HandleTextInput(BOOL bEnable)
{
    CDvTextTool* pText = CurrentTextTool(m_pDrawingMgr);
    if (!pText || !pText->m_bInputState)
        return;
    CPDDocument* pDoc = Doc();
    if (pDoc && (pDoc->GetDocID() != m_dwTextDocID || DWORD(pDoc->m_nFocusPagePos) != m_dwTextPageID)) {
        // The text belongs to another page: it ends without its caret.
        if (m_pCursorTimer)
            m_pCursorTimer->StopTimer(DV_TIMER_CURSOR);
        pText->FinishDraw(0);
        m_dwTextDocID = m_dwTextPageID = 0;
        return;
    }
    if (bEnable) {
        pText->Draw(0);
        if (!m_pCursorTimer)
            m_pCursorTimer = new (std::nothrow) CXPDTimer(g_pDvDisplay);
        if (m_pCursorTimer)
            m_pCursorTimer->SetTimer(DV_TIMER_CURSOR, 500, this);
    } else if (m_pCursorTimer) {
        m_pCursorTimer->StopTimer(DV_TIMER_CURSOR);
    }
    FlashCursor(bEnable);
}

void CDvWbView::FlashCursor(BOOL bDisplay)
{
    if (CDvTextTool* pText = CurrentTextTool(m_pDrawingMgr))
        pText->UpdateCaretPos(bDisplay);
}

void CDvWbView::FinishAnnotationText()
{
    CDvTextTool* pText = CurrentTextTool(m_pDrawingMgr);
    if (!pText)
        return;
    // The caret's timer stops before the text is finished, so that no blink follows. The timer
    // object is kept for the next text.
    if (m_pCursorTimer)
        m_pCursorTimer->StopTimer(DV_TIMER_CURSOR);
    pText->FinishDraw(1);
}

// ---------------------------------------------------------------- others

POINT CDvWbView::MakeMouseLogicalPosition(LPARAM lParam)
{
    POINT pt = {LONG(uint32_t(lParam) & 0xFFFF), LONG((uint32_t(lParam) >> 16) & 0xFFFF)};
    // A short-lived context is given the view's mapping by PrepareDC; without that step DPtoLP
    // would convert with the new context's own mapping and ignore the view's.
    HDC hDC = CreateCompatibleDC(0, m_pDvApp);
    PrepareDC(&hDC);
    DPtoLP(hDC, &pt, 1);
    DeleteDC(hDC);
    return pt;
}

// The order matters: the undo record and the notice to the views both use pObject and must come
// before the deletion. After DeleteAnnotationObjectByID the pointer must not be used.
void CDvWbView::OnPickObject(const NS_PICK_OBJECT* pPick)
{
    CPDDocument* pDoc = Doc();
    CPDAnnotationPage* pAnnotPage = pDoc ? pDoc->GetCurrentAnnotationPage() : nullptr;
    if (!pPick || !pAnnotPage)
        return;
    CPDIDObject* pObject = pAnnotPage->FindObjectFromPoint(pPick->Pos.x, pPick->Pos.y);
    if (!pObject)
        return;
    // The stack keeps the object's record: undoing brings it back.
    if (pObject->GetObjectType() != kTypePointer) {
        // A new action makes the undone ones obsolete, so the redo stack is emptied. The entry is
        // pushed as a creation, which is what undoing a deletion has to perform.
        pDoc->ClearRedoStack();
        pDoc->PushToUndoStack(PDActCreateObject, pDoc->m_nCurPagePos, pObject);
    }
    pDoc->SetModifiedFlag(1);
    // The record lies on this function's stack and points at the live object, so a view may use it
    // only during the notification.
    const tagNS_OBJDELETE rec = {int32_t(pDoc->GetCurrentPageNo()), pObject, pDoc->GetDocID()};
    pDoc->NotifyViews(nullptr, PD_NOTIFY_OBJECT_DELETE, reinterpret_cast<LPARAM>(&rec));
    pAnnotPage->DeleteAnnotationObjectByID(pObject->GetObjectID(), PDAnnotationNodeOf(pObject));
    // This view's own handler runs last and without a record, when the object has already left the
    // page.
    OnObjectDelete(nullptr);
}

void CDvWbView::SetInputFocus()
{
    if (!m_hWnd || !g_pDvDisplay)
        return;
    XWindowAttributes attr = {};
    XGetWindowAttributes(g_pDvDisplay, m_hWnd, &attr);
    XEvent ev = {};
    ev.xbutton.type = ButtonPress;
    ev.xbutton.send_event = True;
    ev.xbutton.display = g_pDvDisplay;
    ev.xbutton.window = m_hWnd;
    ev.xbutton.root = RootWindow(g_pDvDisplay, DefaultScreen(g_pDvDisplay));
    ev.xbutton.x = ev.xbutton.y = 1;
    ev.xbutton.x_root = ev.xbutton.y_root = attr.x + 1;
    ev.xbutton.state = Button1Mask;
    ev.xbutton.button = Button1;
    ev.xbutton.same_screen = True;
    // With propagation on, a press that no client selected on this window passes up to its
    // ancestors.
    XSendEvent(g_pDvDisplay, m_hWnd, True, ButtonPressMask, &ev);
    XFlush(g_pDvDisplay);
    // Waits until the server has processed the event; False keeps the events already queued, which
    // True would throw away.
    XSync(g_pDvDisplay, False);
}

void CDvWbView::OnTabBtnClick(int nDocID)
{
    if (m_pDvApp)
        m_pDvApp->OnCommand(PD_CMD_SWITCH_DOCUMENT, LPARAM(nDocID));
    // The focus is asked for after the document has been switched, and also when there is no
    // application to switch it.
    SetInputFocus();
}

// ---------------------------------------------------------------- laser

void CDvWbView::HandleLaserPointer(int x, int y)
{
    // The window position is shifted by the reference offset before conversion, as in
    // HandleToolbarMessage, so that the pointer and the tools agree on the place on the page.
    const tagPDPoint16 r = PDGetCurrentXWindowRefCoordinate(m_pDvApp);
    const int nDegree = PDRotate::GetCurrentPageDegree();
    if (nDegree != 0) {
        tagPDSize page = {0, 0}, client = {0, 0};
        PDRotate::GetPageAndClientSize(&page, &client);
        // On a turned page the point is turned back first, so the stored position is in the page's
        // unturned coordinates. The signed conversions are used here, and the test for x and y
        // below 1 applies to the unturned page only.
        tagPDPoint pt = {r.x + x, r.y + y};
        PDRotate::RotateOnePoint(&page, &client, &pt, PDRotate::GetReverseDegree(nDegree));
        m_nLPCurrentX = SIGNEDXToTWIP(int(pt.x), m_hScreenDC);
        m_nLPCurrentY = SIGNEDYToTWIP(int(pt.y), m_hScreenDC);
    } else {
        if (x < 1 || y < 1)
            return;
        // The position is only stored here. Each move overwrites the last, so between two ticks of
        // the laser timer only the newest position counts.
        m_nLPCurrentX = XToTWIP(m_hScreenDC, r.x + x);
        m_nLPCurrentY = YToTWIP(m_hScreenDC, r.y + y);
    }
    // Panning works with the window position as it came, not with the turned or converted one.
    PanLaserPointer(x, y);
}

// Does nothing without an application or a remote view, so callers need not test for a connection.
void CDvWbView::SendLaserPointer(int x, int y, BOOL bCreate)
{
    if (CDvRemoteView* pRemote = m_pDvApp ? m_pDvApp->GetRemoteView() : nullptr)
        pRemote->OnSendLaserPointer(x, y, bCreate);
}

void CDvWbView::ProcessLaserTimer(BOOL bStartOrStop)
{
    if (bStartOrStop) {
        if (!m_pLaserTimer)
            m_pLaserTimer = new (std::nothrow) CXPDTimer(g_pDvDisplay);
        // Starting again while the timer exists sets the same one anew instead of making a second.
        if (m_pLaserTimer)
            m_pLaserTimer->SetTimer(DV_TIMER_LASER, 500, this);
        return;
    }
    // SetAnnotationMode comes here for every tool but the laser, often with no timer made, so
    // StopAndDelete has to accept a null pointer.
    StopAndDelete(m_pLaserTimer, DV_TIMER_LASER);
}
