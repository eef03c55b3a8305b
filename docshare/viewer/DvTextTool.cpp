// The text tool's box: editing, measuring and drawing its lines, the caret,
// and the text annotation it becomes.
#include "docshare/viewer/DvTextTool.h"

#include "docshare/common/pdcommon/PDConvert.h"
#include "docshare/model/PDRotate.h"
#include "docshare/gdi/gdiplus/PDGdipPango.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/gdi/x11/XUtil.h"
#include "docshare/gdi/x11/XvAsce.h"
#include "docshare/model/PDAnnotation.h"
#include "docshare/model/PDDocument.h"
#include "docshare/viewer/DvApp.h"
#include "docshare/viewer/DvGlobals.h"
#include "docshare/viewer/DvWbView.h"

#include "base/OXTrace.h"

#include <algorithm>
#include <cwchar>
#include <new>

namespace {

// Keys of the box (X keysyms, low 16 bits).
enum : unsigned {
    KEY_BACKSPACE = 0xFF08,
    KEY_TAB = 0xFF09,
    KEY_RETURN = 0xFF0D,
    KEY_KP_ENTER = 0xFF8D,
    KEY_ESCAPE = 0xFF1B,
    KEY_HOME = 0xFF50,
    KEY_LEFT = 0xFF51,
    KEY_UP = 0xFF52,
    KEY_RIGHT = 0xFF53,
    KEY_DOWN = 0xFF54,
    KEY_END = 0xFF57,
    KEY_DELETE = 0xFFFF,
};

// May be null; the callers here test it and fall back to their own defaults, such as a font size
// of 20.
CDvApp* App()
{
    return DvGetApp();
}

// The annotation font of the application on the tool's own layout; the box
// measures and draws with it until the metrics are taken again.
void ApplyPangoFont(IPDPangoText* pPango)
{
    CDvApp* pApp = App();
    const int nSize = pApp ? pApp->m_nAnnoFontSize : 20;
    const int nWeight = pApp ? pApp->m_nAnnoFontWeight : 0;
    const int nStyle = pApp ? pApp->m_nAnnoFontStyle : 0;
    char achFamily[] = "Sans";
    // The size follows the zoom and is cut to a whole number: size 20 at zoom 1.25 gives 25. Any
    // style other than 0 becomes italic.
    pPango->SetPangoLayoutAttr(int(DvToolZoom() * nSize), PangoWeight(nWeight), nStyle ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL,
                               achFamily);
}

// Reports a bad line but does not stop by itself. The result goes back so that the caller decides:
// EditedLine gives up on false, while DrawLineString and InvalidateLineBelow carry on.
bool AssertLine(bool bValid)
{
    if (!bValid)
        OXAssert("m_nCurLine >= 0 && m_nCurLine < m_aLines.GetCount()", __FILE__, __LINE__);
    return bValid;
}

// A new line's capacity.
constexpr int kLineSize = 256;

// Counts characters up to the first zero, not the capacity m_nSize. This relies on a zero inside
// the buffer after the text, which is why the editing methods keep one place free for it.
size_t LineLength(const CDvTextLine& line)
{
    return line.m_pHead ? std::wcslen(line.m_pHead) : 0;
}

// n characters as UTF-8, zeros kept as zero bytes.
std::string Utf8Run(const wchar_t* p, int n)
{
    // DvUtf8 stops at a zero, so the run is cut at its zeros and joined again with zero bytes. For
    // a, b, 0, 0, c with n = 5 the pieces are "ab", "" and "c", giving five bytes with the two
    // zeros in place.
    std::string out;
    for (int i = 0; i < n;) {
        int j = i;
        while (j < n && p[j] != 0)
            ++j;
        out += DvUtf8(std::wstring(p + i, p + j).c_str());
        if (j < n)
            out.push_back('\0');
        i = j + 1;
    }
    return out;
}

} // namespace

// Replaces the buffer by one of nNewSize elements and keeps what fits of the old content. Pointers
// taken from m_pHead earlier are invalid after a successful call.
template <typename T>
bool CDvDynamicBuffer<T>::Grow(int nNewSize)
{
    if (nNewSize <= 0)
        return false;
    // The trailing parentheses zero the new elements, so text copied into a larger buffer stays
    // terminated. When the allocation fails the old buffer and size are still in place, and
    // callers can drop the edit without loss.
    T* p = new (std::nothrow) T[size_t(nNewSize)]();
    if (!p)
        return false;
    if (m_pHead) {
        if (m_nSize <= 0)
            OXAssert("m_nSize > 0", __FILE__, __LINE__);
        else
            std::copy(m_pHead, m_pHead + std::min(m_nSize, nNewSize), p);
    }
    delete[] m_pHead;
    m_pHead = p;
    m_nSize = nNewSize;
    return true;
}

// The body of Grow is in this source file, so the wchar_t version is instantiated here for other
// files to link against.
template class CDvDynamicBuffer<wchar_t>;

// Gives null both for an index out of range and for an empty slot, and reports either one, so
// callers only need to test the pointer.
CDvTextLine* CDvTextTool::LineAt(int nLine) const
{
    CDvTextLine* pLine = nLine >= 0 && nLine < GetLineCount() ? m_aLines[nLine] : nullptr;
    if (!pLine)
        OXAssert("pLine", __FILE__, __LINE__);
    return pLine;
}

// Leaves one empty line, the normal state of an unused box. If the allocation or the Add fails
// there is no line at all, so code that edits or measures has to cope with a count of 0.
void CDvTextTool::ResetLines()
{
    DeleteLines();
    if (auto* pLine = new (std::nothrow) CDvTextLine(kLineSize)) {
        if (!m_aLines.Add(pLine))
            delete pLine;
    }
}

// The array holds plain pointers and the tool owns the lines, so they are deleted before RemoveAll
// forgets them.
void CDvTextTool::DeleteLines()
{
    for (int i = 0; i < m_aLines.GetCount(); ++i) {
        CDvTextLine* pLine = m_aLines[i];
        if (!pLine)
            OXAssert("pLine", __FILE__, __LINE__);
        delete pLine;
    }
    m_aLines.RemoveAll();
}

CDvTextTool::CDvTextTool()
{
    ResetLines();
    m_pPango = new (std::nothrow) PDGdipPango();
    // Chooses between the two text paths used below: Pango when a layout exists, otherwise a core
    // X font. Measuring, drawing and the vertical positions all depend on this flag.
    m_bHasPango = m_pPango && m_pPango->m_pPangoLayout ? 1 : 0;
}

CDvTextTool::~CDvTextTool()
{
    // The view's GC keeps no font that goes with the tool.
    if (m_nSavedDC != -1)
        RestoreToolDC();
    DropCoreFont();
    DeleteLines();
    delete m_pPango;
}

Display* CDvTextTool::Dpy() const
{
    return g_pDvDisplay;
}

// Falls back to the output window of stru_XvAsce when the context has no view or the view has no
// window yet.
Window CDvTextTool::Win() const
{
    CDvWbViewBase* pView = DvToolView(m_pDrawingContext);
    return pView && pView->m_hWnd ? pView->m_hWnd : stru_XvAsce.winOutput;
}

// Can be null without a view or a screen GC; the drawing code tests for this and then skips its X
// calls.
GC CDvTextTool::Gc()
{
    CDvWbViewBase* pView = DvToolView(m_pDrawingContext);
    CGraphicContext* pGC = pView ? pView->GetScreenGC() : nullptr;
    return pGC ? pGC->m_struXvAsce.gc : nullptr;
}

// Loads the font on first use and keeps it together with the display it was loaded on. A font
// belongs to one display connection, so a changed display drops it and loads another.
XFontStruct* CDvTextTool::CoreFont()
{
    if (m_pFont && m_pFontDisplay != Dpy())
        DropCoreFont();
    if (!m_pFont && Dpy()) {
        m_pFont = GetMatchFont(DvGetApp(), 0, 0, -1, -1);
        m_pFontDisplay = m_pFont ? Dpy() : nullptr;
    }
    return m_pFont;
}

void CDvTextTool::DropCoreFont()
{
    if (m_pFont && m_pFontDisplay)
        XFreeFont(m_pFontDisplay, m_pFont);
    m_pFont = nullptr;
    m_pFontDisplay = nullptr;
}

// Messages

LRESULT CDvTextTool::OnMessage(CDvDrawingContext* pContext, unsigned uMsg, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    if (!pContext)
        OXAssert("pDrawingContext", __FILE__, __LINE__);
    bHandled = 0;
    // Messages above the text input one are left unhandled for the caller.
    if (uMsg > DV_TOOLMSG_TEXTINPUT)
        return 0;
    switch (uMsg) {
    case DV_TOOLMSG_LBUTTONDOWN:
        OnLButtonDown(pContext, m_pt.x, m_pt.y);
        bHandled = 1;
        break;
    case DV_TOOLMSG_KEYDOWN:
        if (IsOpen()) {
            // The key is widened with its sign: 0xFF0D turns into 0xFFFFFF0D. OnKeyDown therefore
            // compares only the low 16 bits.
            OnKeyDown(pContext, unsigned(int32_t(int16_t(wParam))));
            bHandled = 1;
        }
        break;
    case DV_TOOLMSG_SETFOCUS:
        OnSetFocus(pContext);
        bHandled = 1;
        break;
    case DV_TOOLMSG_KILLFOCUS:
        OnKillFocus(pContext);
        bHandled = 1;
        break;
    case DV_TOOLMSG_CHAR:
        if (IsOpen()) {
            OnChar(pContext, wchar_t(wParam));
            bHandled = 1;
        }
        break;
    case DV_TOOLMSG_RESET:
        Reset();
        bHandled = 1;
        break;
    case DV_TOOLMSG_TEXTINPUT:
        // For this message wParam carries a pointer to the string; InsertString tests it for null.
        InsertString(reinterpret_cast<const PDUTF16String*>(wParam));
        bHandled = 1;
        break;
    default:
        break;
    }
    return 0;
}

LRESULT CDvTextTool::OnLButtonDown(CDvDrawingContext* pContext, int nX, int nY)
{
    m_bInputState = 1;
    HideCaret();
    // An untouched box has the caret at 0, 0 and a single line of no width. Anything else is
    // pending text, to be turned into an annotation before the new box starts.
    const bool bPristine = m_nCurCol == 0 && m_nCurLine == 0 && m_aLines.GetCount() == 1 && GetLineLength(0) == 0;
    if (!bPristine && m_pDrawingContext)
        CreateObject();
    const tagPDPoint16 o = PDGetCurrentXWindowRefCoordinate(DvGetApp());
    m_nOffsetX = o.x;
    m_nOffsetY = o.y;
    m_bTextExpose = 0;
    m_pDrawingContext = pContext;
    m_nAllCol = m_nCurLine = m_nCurCol = 0;
    m_clrCurColor = XWindowColorToPDColor(m_pDrawingMgr ? m_pDrawingMgr->GetForeColor() : 0);
    // A press at x 0 or y 0 keeps the previous start.
    if (nX != 0 && nY != 0) {
        m_nStartX = nX;
        m_nStartY = nY;
    }
    ResetLines();
    return 0;
}

LRESULT CDvTextTool::OnKeyDown(CDvDrawingContext* pContext, unsigned nKey)
{
    if (!IsOpen())
        return 0;
    const unsigned nLow = nKey & 0xFFFF;
    // Keypad digits and operators are their characters.
    if ((nLow >= 0xFFB0 && nLow <= 0xFFB9) || (nLow >= 0xFFAA && nLow <= 0xFFAF))
        nKey &= 0x3F;
    switch (nKey & 0xFFFF) {
    case KEY_BACKSPACE:
        Backspace();
        break;
    case KEY_TAB:
        // A tab is stored as seven separate spaces, so Backspace takes them away one at a time.
        for (int i = 0; i < 7; ++i)
            OnChar(pContext, L' ');
        break;
    case KEY_RETURN:
    case KEY_KP_ENTER:
        HideCaret();
        NewLine();
        break;
    case KEY_ESCAPE:
        // Escape discards the text but leaves the input state and the context alone, so typing can
        // go on at the same start point.
        if (!IsEmpty()) {
            Empty();
            if (CDvWbViewBase* pView = DvToolView(m_pDrawingContext))
                pView->InvalidateClient(nullptr, 0);
        }
        break;
    case KEY_HOME:
        MoveHome();
        break;
    case KEY_LEFT:
        // Compares pixels, using the x stored by the last caret update. MoveLeft changes only the
        // column and has its own test against 0.
        if (m_nStartX < m_nCurX)
            MoveLeft();
        break;
    case KEY_UP:
        MoveUp();
        break;
    case KEY_RIGHT:
        if (m_nCurX < m_nStartX + GetLineLength(m_nCurLine))
            MoveRight();
        break;
    case KEY_DOWN:
        MoveDown();
        break;
    case KEY_END:
        MoveEnd();
        break;
    case KEY_DELETE:
        Delete();
        break;
    default:
        if (nKey >= 0x20 && nKey <= 0x7E)
            OnChar(pContext, wchar_t(nKey));
        break;
    }
    return 0;
}

LRESULT CDvTextTool::OnChar(CDvDrawingContext*, wchar_t ch)
{
    // Line breaks are not stored as characters; a new line comes from the Return key through
    // NewLine.
    if (ch != 10 && ch != 13)
        InsertChar(ch);
    return 0;
}

// The box

void CDvTextTool::FinishDraw(BOOL bCreate)
{
    if (!IsOpen())
        return;
    // Without force this does something only while the caret is visible, so here it can erase the
    // caret but not draw it.
    UpdateCaretPos(0);
    if (!IsEmpty()) {
        // The annotation has to be made before Empty clears the lines and before the context is
        // set to null. With bCreate 0 the text is thrown away.
        if (bCreate)
            CreateObject();
        Empty();
    }
    m_bInputState = 0;
    m_pDrawingContext = nullptr;
}

void CDvTextTool::Clear()
{
    // Goes before Empty, since the area to repaint is measured from the text that is about to
    // vanish.
    InvalidateLine(m_nCurLine, 1);
    Empty();
}

void CDvTextTool::Empty()
{
    ResetLines();
    m_nCurLine = m_nCurCol = m_nCurX = m_nCurY = 0;
    m_bTextExpose = 0;
    m_nCurFillWidth = 0;
}

// Looks at characters only: a box of several blank lines counts as empty, and FinishDraw makes no
// annotation from it.
bool CDvTextTool::IsEmpty() const
{
    for (int i = 0; i < m_aLines.GetCount(); ++i) {
        const CDvTextLine* pLine = m_aLines[i];
        if (!pLine) {
            OXAssert("pLine", __FILE__, __LINE__);
            continue;
        }
        if (LineLength(*pLine) != 0)
            return false;
    }
    return true;
}

CDvTextLine& CDvTextTool::GetLine(int nLine)
{
    // Lets the method return a reference even for a bad index. The object is shared by all such
    // calls and is not part of the text.
    static CDvTextLine s_none(1);
    if (nLine < 0 || nLine >= GetLineCount() || !m_aLines[nLine]) {
        OXAssert("nLine >= 0 && nLine < m_aLines.GetCount()", __FILE__, __LINE__);
        return s_none;
    }
    return *m_aLines[nLine];
}

// Width in pixels of the first nCol characters. An empty line gives 0 whatever nCol is, and so
// does a column of 0 or less.
int CDvTextTool::GetLineLength(int nLine, int nCol)
{
    const CDvTextLine* pLine = LineAt(nLine);
    if (!pLine)
        return 0;
    if (LineLength(*pLine) == 0 || nCol <= 0)
        return 0;
    // The first nCol places of the buffer, the empty ones past the text
    // included; never past the buffer's end.
    nCol = std::min(nCol, pLine->m_nSize);
    const std::string strPrefix = Utf8Run(pLine->m_pHead, nCol);
    if (m_bHasPango && m_pPango) {
        // The last character may take several bytes, and Pango wants the byte index where it
        // starts. For "aé" the prefix has 3 bytes and the last character 2, so the index is 1.
        const std::string strLast = Utf8Run(pLine->m_pHead + nCol - 1, 1);
        m_pPango->SetPangoLayoutText(strPrefix.c_str(), int(strPrefix.size()));
        PangoRectangle pos = {0, 0, 0, 0};
        m_pPango->GetPangoLayoutIndexPos(int(strPrefix.size() - strLast.size()), &pos);
        // Pango counts 1024 units to a pixel, and adding 512 before the shift rounds to the
        // nearest one. With x 5120 and width 1500 the result is 5 + 1 = 6.
        return ((pos.x + 512) >> 10) + ((pos.width + 512) >> 10);
    }
    XFontStruct* pFont = CoreFont();
    return pFont ? XTextWidth(pFont, strPrefix.c_str(), int(strPrefix.size())) : 0;
}

int CDvTextTool::GetLineLength(int nLine)
{
    const CDvTextLine* pLine = LineAt(nLine);
    return pLine ? GetLineLength(nLine, int(LineLength(*pLine))) : 0;
}

int CDvTextTool::GetEditWidth(HDC)
{
    int w = 0;
    for (int i = 0; i < GetLineCount(); ++i)
        w = std::max(w, GetLineLength(i));
    return w;
}

HFONT CDvTextTool::CreateFont(HDC)
{
    // Pango brings its own font, so 0 tells SetupToolDC to leave the GC alone. Otherwise the
    // handle is the id of the core font, which the tool still owns.
    if (m_bHasPango && m_pPango)
        return 0;
    const XFontStruct* pFont = CoreFont();
    return pFont ? HFONT(pFont->fid) : 0;
}

void CDvTextTool::GetCaretPos(long& nX, long& nY)
{
    nX = m_nStartX + GetLineLength(m_nCurLine, m_nCurCol);
    nY = GetLineDisplayPos(m_nCurLine);
}

void CDvTextTool::SetupToolDC()
{
    // A font set by an earlier call is put back first; otherwise the tool's own font would be
    // saved as the one to restore.
    RestoreToolDC();
    m_hWnd = Win();
    m_hFont = CreateFont(0);
    Display* dpy = Dpy();
    GC gc = dpy ? Gc() : nullptr;
    XGCValues values;
    if (!gc || !m_hFont || !XGetGCValues(dpy, gc, GCFont, &values))
        return;
    m_fidSaved = values.font;
    // Marks that m_fidSaved is valid. The value stays -1 when nothing was changed, and
    // RestoreToolDC then leaves the GC untouched.
    m_nSavedDC = 1;
    XSetFont(dpy, gc, Font(m_hFont));
}

void CDvTextTool::RestoreToolDC()
{
    if (m_nSavedDC != -1) {
        Display* dpy = Dpy();
        if (GC gc = dpy ? Gc() : nullptr)
            XSetFont(dpy, gc, m_fidSaved);
    }
    m_nSavedDC = -1;
    m_fidSaved = 0;
    m_hFont = 0;
    m_hWnd = 0;
}

void CDvTextTool::CreateToolCaret()
{
    if (!m_bShowTextCursor)
        UpdateCaretPos(1);
}

int CDvTextTool::LineTop(int nLine) const
{
    return m_bHasPango ? m_nStartY + (nLine - 1) * m_nHeight : m_nStartY + m_nDescent + (nLine - 1) * m_nHeight;
}

void CDvTextTool::Repaint(int16_t nLeft, int16_t nTop, int16_t nRight, int16_t nBottom)
{
    tagPDRect16 rc = {nLeft, nTop, nRight, nBottom};
    if (CDvWbViewBase* pView = DvToolView(m_pDrawingContext))
        pView->InvalidateClient(&rc, 1);
}

// Call this before changing the column, the line or the text ahead of the caret: the caret is
// erased by drawing it again, which works only at the same position.
void CDvTextTool::HideCaret()
{
    if (m_bShowTextCursor)
        UpdateCaretPos(1);
}

// Drawing

void CDvTextTool::UpdateCaretPos(BOOL bForce)
{
    // Each call that passes this test flips the caret: a shown one is erased, a hidden one is
    // drawn.
    if (!bForce && !m_bShowTextCursor)
        return;
    m_nCurX = m_nStartX + GetLineLength(m_nCurLine, m_nCurCol);
    m_nCurY = m_nStartY + m_nHeight * m_nCurLine;
    Display* dpy = Dpy();
    GC gc = dpy ? Gc() : nullptr;
    if (gc) {
        const int nDepth = stru_XvAsce.visualDepth;
        const unsigned long pixel = nDepth >= 9 ? 0xFFFFFF : nDepth == 8 ? XGetColor(dpy, &stru_XvAsce.palDefault, 0, 0, 0) : 0;
        XSetForeground(dpy, gc, pixel);
        XSetLineAttributes(dpy, gc, 1, LineSolid, CapRound, JoinRound);
        // XOR drawn twice restores the pixels beneath, so no background needs saving. The GC is
        // left in this mode, and DrawLineString sets GXcopy again before it draws text.
        XSetFunction(dpy, gc, GXxor);
        const int nTop = m_bHasPango ? m_nCurY - m_nHeight : m_nCurY + m_nDescent - m_nHeight;
        XDrawLine(dpy, Win(), gc, m_nCurX, nTop, m_nCurX, nTop + m_nHeight);
    }
    m_bShowTextCursor = !m_bShowTextCursor;
}

void CDvTextTool::Draw(HDC)
{
    if (!IsOpen() || IsEmpty() || m_nCurLine < 0)
        return;
    // Every line up to the caret's, held or not; counted so that the
    // caret's line at the top of int ends the loop.
    for (int i = 0;; ++i) {
        DrawLineString(i);
        if (i == m_nCurLine)
            break;
    }
}

void CDvTextTool::DrawLineString(int nLine)
{
    AssertLine(m_nCurLine >= 0 && m_nCurLine < GetLineCount());
    // The array answers null for a line it does not hold.
    const CDvTextLine* pLine = m_aLines[nLine];
    if (!pLine) {
        OXAssert("pLine", __FILE__, __LINE__);
        return;
    }
    Display* dpy = Dpy();
    GC gc = dpy ? Gc() : nullptr;
    if (LineLength(*pLine) == 0 || !gc)
        return;
    XSetForeground(dpy, gc,
                   XGetColor(dpy, &stru_XvAsce.palDefault, m_clrCurColor.red, m_clrCurColor.green, m_clrCurColor.blue));
    // The caret may have left the GC in XOR mode, which would mix the text with the background.
    XSetFunction(dpy, gc, GXcopy);
    const std::string strText = DvUtf8(pLine->m_pHead);
    if (m_bHasPango && m_pPango) {
        m_pPango->RenderText(Win(), gc, m_nStartX, m_nStartY + (nLine - 1) * m_nHeight, strText.c_str(),
                             int(strText.size()));
        return;
    }
    if (XFontStruct* pFont = CoreFont())
        XSetFont(dpy, gc, pFont->fid);
    // XDrawString takes the baseline as its y, while RenderText above gets a y one line height
    // higher.
    XDrawString(dpy, Win(), gc, m_nStartX, m_nStartY + nLine * m_nHeight, strText.c_str(), int(strText.size()));
}

void CDvTextTool::InvalidateLine(int nLine, BOOL)
{
    const CDvTextLine* pLine = LineAt(nLine);
    const int nLength = pLine ? int(LineLength(*pLine)) : 0;
    const int nTop = LineTop(nLine);
    const int nBottom = m_bHasPango ? nTop + (nLine + 1) * m_nHeight : nTop + m_nDescent + (nLine + 1) * m_nHeight;
    Repaint(int16_t(m_nStartX), int16_t(nTop), int16_t(m_nStartX + GetLineLength(m_nCurLine, nLength)),
            int16_t(nBottom));
    // Callers count on the caret being hidden when this returns: InsertAtCaret and NewLine move
    // the column right afterwards.
    if (m_bShowTextCursor)
        UpdateCaretPos(1);
}

void CDvTextTool::InvalidateLineBelow(int nLine, BOOL)
{
    AssertLine(m_nCurLine >= 0 && m_nCurLine < GetLineCount());
    const int nCount = GetLineCount();
    int w = 0;
    for (int i = nLine; i < nCount; ++i)
        w = std::max(w, GetLineLength(i));
    const int nTop = LineTop(nLine);
    // Covers one row more than there are lines, which clears the row left over when Delete has
    // joined two. With Pango, start 100, height 20, 3 lines and nLine 1, the area runs from 100 to
    // 160 although the text ends at 140.
    const int nBottom = nTop + (nCount + 1 - nLine) * m_nHeight + (m_bHasPango ? 0 : m_nDescent);
    Repaint(int16_t(m_nStartX), int16_t(nTop), int16_t(m_nStartX + w + 10), int16_t(nBottom));
    if (m_bShowTextCursor)
        UpdateCaretPos(1);
    for (int i = nLine; i < nCount; ++i)
        DrawLineString(i);
}

// Editing

void CDvTextTool::InsertChar(wchar_t ch)
{
    if (ch == 0) {
        OXAssert("ch != 0", __FILE__, __LINE__);
        return;
    }
    InsertAtCaret(&ch, 1, 16);
}

void CDvTextTool::InsertString(const PDUTF16String* pText)
{
    if (!pText) {
        OXAssert("utf16str != 0", __FILE__, __LINE__);
        return;
    }
    // Characters up to the first zero: a zero stored in the line would end
    // it there and hide the rest of it.
    const std::wstring strText(pText->c_str());
    const int k = int(strText.size());
    InsertAtCaret(strText.c_str(), k, k + 16);
}

// The line holding the caret, or null after a report when m_nCurLine is out of range. The editing
// methods begin with it and do nothing on null.
CDvTextLine* CDvTextTool::EditedLine() const
{
    if (!AssertLine(m_nCurLine >= 0 && m_nCurLine < GetLineCount()))
        return nullptr;
    return LineAt(m_nCurLine);
}

// Common path of typed characters and inserted strings. nGrow is the number of places to add when
// the text does not fit, and it must be greater than k so that the terminating zero fits too.
void CDvTextTool::InsertAtCaret(const wchar_t* pText, int k, int nGrow)
{
    CDvTextLine* pLine = EditedLine();
    if (!pLine)
        return;
    if (!pLine->m_pHead)
        OXAssert("lpsz", __FILE__, __LINE__);
    const int n = int(LineLength(*pLine));
    // A caret past the end would leave a gap of zeros that hides the new text, so it is pulled
    // back to the end.
    if (n < m_nCurCol) {
        OXAssert("nLength >= m_nCurCol", __FILE__, __LINE__);
        m_nCurCol = n;
    }
    // A line that cannot grow leaves the edit undone; a line without
    // buffer (capacity 0) gets one here.
    if (n + k >= pLine->m_nSize && !pLine->Grow(pLine->m_nSize + nGrow))
        return;
    // Read only now, since Grow may have replaced the buffer.
    wchar_t* lpsz = pLine->m_pHead;
    // Moves the tail right by k, from its end, because the ranges can overlap. No zero is written
    // after it: places past the text must already be zero, which Grow, NewLine and Delete see to.
    std::copy_backward(lpsz + m_nCurCol, lpsz + n, lpsz + n + k);
    // Runs before the column moves, so the caret is erased where it was drawn; the shift above did
    // not touch the characters ahead of it.
    InvalidateLine(m_nCurLine, 1);
    std::copy(pText, pText + k, lpsz + m_nCurCol);
    m_nCurCol += k;
    m_nAllCol += k;
    m_nCurX = m_nStartX + GetLineLength(m_nCurLine, m_nCurCol);
    m_nCurY = m_nStartY + m_nHeight * m_nCurLine;
    if (n + k > m_nCurCol) {
        // Not at the end: the whole line again.
        const int nRight = m_nStartX + GetLineLength(m_nCurLine, n + k);
        if (m_bHasPango)
            Repaint(int16_t(m_nStartX), int16_t(m_nCurY - m_nHeight), int16_t(nRight), int16_t(m_nCurY));
        else
            Repaint(int16_t(m_nStartX), int16_t(m_nCurY + m_nDescent - m_nHeight), int16_t(nRight),
                    int16_t(m_nCurY + 2 * m_nDescent));
    }
    // On the last line nothing below can change, so the line is drawn directly and the caret,
    // hidden by InvalidateLine, is shown again.
    if (m_nCurLine == GetLineCount() - 1) {
        DrawLineString(m_nCurLine);
        m_nCurFillWidth = 0;
        UpdateCaretPos(1);
    } else {
        InvalidateLineBelow(m_nCurLine, 1);
    }
}

void CDvTextTool::NewLine()
{
    CDvTextLine* pLine = EditedLine();
    if (!pLine)
        return;
    InvalidateLine(m_nCurLine, 1);
    const int n = int(LineLength(*pLine));
    const int nCol = std::min(m_nCurCol, n);
    // Room for the part behind the caret and its zero, but at least the usual size: a tail of 300
    // characters gets 301 places.
    auto* pNew = new (std::nothrow) CDvTextLine(std::max(kLineSize, n - nCol + 1));
    if (!pNew || !pNew->m_pHead) {
        delete pNew;
        return;
    }
    // The new line is in the array before any text moves, so a failure up to here leaves the old
    // line whole.
    if (!m_aLines.InsertAt(m_nCurLine + 1, pNew)) {
        delete pNew;
        return;
    }
    std::copy(pLine->m_pHead + nCol, pLine->m_pHead + n, pNew->m_pHead);
    // Zeros the whole moved part, not just its first place, to keep the rest of the buffer clear
    // for later inserts. "hello" split at column 2 becomes "he" and "llo".
    std::fill(pLine->m_pHead + nCol, pLine->m_pHead + n, L'\0');
    m_nAllCol = n - nCol;
    const int nPrevious = m_nCurLine;
    ++m_nCurLine;
    m_nCurCol = 0;
    m_nCurX = m_nStartX;
    m_nCurY = m_nStartY + m_nCurLine * m_nHeight;
    // Starts at the line that was split, because its moved part has to disappear from the screen
    // as well.
    InvalidateLineBelow(nPrevious, 1);
    m_nAllCol = 0;
}

void CDvTextTool::Delete()
{
    CDvTextLine* pLine = EditedLine();
    if (!pLine)
        return;
    const int n = int(LineLength(*pLine));
    if (m_nCurCol < n) {
        HideCaret();
        const int y = m_nStartY + m_nHeight * m_nCurLine;
        // Measured before the character goes, so that the area still covers the old, longer text.
        const int nRight = m_nStartX + GetLineLength(m_nCurLine, n) + 5;
        if (m_bHasPango)
            Repaint(int16_t(m_nStartX), int16_t(y - m_nHeight), int16_t(nRight), int16_t(y));
        else
            Repaint(int16_t(m_nStartX + GetLineLength(m_nCurLine, m_nCurCol)), int16_t(y + m_nDescent - m_nHeight),
                    int16_t(nRight), int16_t(y + 2 * m_nDescent));
        wchar_t* lpsz = pLine->m_pHead;
        // Closes the gap from the left, then clears the doubled last place: "abcd" at column 1
        // becomes "acdd" and then "acd".
        std::copy(lpsz + m_nCurCol + 1, lpsz + n, lpsz + m_nCurCol);
        lpsz[n - 1] = 0;
        DrawLineString(m_nCurLine);
        return;
    }
    if (m_nCurLine + 1 >= GetLineCount())
        return;
    // At the end of a line: the next one joins it.
    CDvTextLine* pNextLine = m_aLines[m_nCurLine + 1];
    if (!pNextLine) {
        OXAssert("pNextLine", __FILE__, __LINE__);
        return;
    }
    const int nNext = int(LineLength(*pNextLine));
    // Both texts and one zero must fit: 200 and 100 characters need 301 places. If the buffer
    // cannot grow, both lines stay as they were.
    if (n + nNext + 1 > pLine->m_nSize && !pLine->Grow(n + nNext + 1))
        return;
    if (nNext > 0)
        std::copy(pNextLine->m_pHead, pNextLine->m_pHead + nNext, pLine->m_pHead + n);
    // Taken out of the array before it is deleted, so the array does not keep a pointer to freed
    // memory.
    m_aLines.RemoveAt(m_nCurLine + 1);
    delete pNextLine;
    InvalidateLineBelow(m_nCurLine, 1);
}

void CDvTextTool::Backspace()
{
    if (!IsOpen())
        return;
    // Built from the other moves: one step left and Delete removes the character before the caret.
    // At column 0 the caret goes to the end of the line above, where Delete joins the two lines.
    if (m_nCurCol >= 1) {
        MoveLeft();
        Delete();
    } else if (m_nCurLine > 0) {
        MoveUp();
        MoveEnd();
        Delete();
    }
}

void CDvTextTool::MoveLeft()
{
    if (m_nCurCol <= 0)
        return;
    HideCaret();
    // Only the column changes here; UpdateCaretPos works out the pixel position from it the next
    // time the caret is drawn.
    --m_nCurCol;
}

void CDvTextTool::MoveRight()
{
    const CDvTextLine* pLine = LineAt(m_nCurLine);
    if (!pLine || m_nCurCol >= int(LineLength(*pLine)))
        return;
    HideCaret();
    ++m_nCurCol;
}

void CDvTextTool::MoveHome()
{
    if (m_nCurCol == 0)
        return;
    HideCaret();
    m_nCurCol = 0;
}

void CDvTextTool::MoveEnd()
{
    const CDvTextLine* pLine = LineAt(m_nCurLine);
    if (!pLine)
        return;
    const int n = int(LineLength(*pLine));
    if (m_nCurCol == n)
        return;
    HideCaret();
    m_nCurCol = n;
}

void CDvTextTool::MoveUp()
{
    if (m_nCurLine <= 0)
        return;
    HideCaret();
    --m_nCurLine;
    AdjustCurColPos();
}

void CDvTextTool::MoveDown()
{
    if (m_nCurLine >= GetLineCount() - 1)
        return;
    HideCaret();
    ++m_nCurLine;
    AdjustCurColPos();
}

// Does not keep the column when the caret changes lines but puts it at the end of the new one:
// from column 2 to a line of 9 characters, it lands at column 9.
void CDvTextTool::AdjustCurColPos()
{
    if (m_nCurCol < 0)
        OXAssert("m_nCurCol >= 0", __FILE__, __LINE__);
    if (const CDvTextLine* pLine = LineAt(m_nCurLine))
        m_nCurCol = int(LineLength(*pLine));
}

// Font, colour, text

void CDvTextTool::ResetFontWH()
{
    m_nMaxWidth = 0;
    if (m_bHasPango && m_pPango) {
        ApplyPangoFont(m_pPango);
        int nAscent = 0, nDescent = 0, nMax = 0;
        m_pPango->GetPangoLayoutFontInfo(&nAscent, &nDescent, &nMax);
        m_nHeight = nAscent + nDescent;
        m_nDescent = nDescent;
        m_nMaxWidth = nMax;
        return;
    }
    // The font follows the zoom and the application's settings: loaded anew.
    DropCoreFont();
    XFontStruct* pFont = CoreFont();
    if (!pFont)
        return;
    long nSum = 0, nCount = 0;
    const unsigned nFirst = pFont->min_char_or_byte2, nLast = pFont->max_char_or_byte2;
    if (pFont->per_char) {
        for (unsigned c = nFirst; c <= nLast; ++c) {
            const XCharStruct& m = pFont->per_char[c - nFirst];
            // In Xlib a glyph whose metrics are all zero does not exist, so it is left out of the
            // average. Widths 6 and 9 with one such gap give 15 / 2 = 7 and a maximum of 9.
            if (m.lbearing || m.rbearing || m.width || m.ascent || m.descent || m.attributes) {
                nSum += m.width;
                ++nCount;
                m_nMaxWidth = std::max<int>(m_nMaxWidth, m.width);
            }
        }
    } else {
        // All glyphs alike: the font's bounds give the width.
        nSum = pFont->max_bounds.width;
        nCount = 1;
        m_nMaxWidth = pFont->max_bounds.width;
    }
    // No glyph with a metric keeps the previous average width.
    if (nCount > 0)
        m_nWidth = int(nSum / nCount);
    m_nHeight = pFont->ascent + pFont->descent;
    m_nDescent = pFont->descent;
    // The font set earlier may be the one dropped above, so the GC gets the id of the new one.
    if (GC gc = Gc())
        XSetFont(Dpy(), gc, pFont->fid);
}

void CDvTextTool::OnFontChange()
{
    if (IsOpen())
        InvalidateLineBelow(0, 1);
}

void CDvTextTool::OnColorChange()
{
    if (IsOpen())
        InvalidateLineBelow(0, 0);
}

// Joins the lines with a carriage return between them and none at the end, so "ab" and "cd" give
// five characters. The result is 1 even when no string was made, so callers must test the pointer,
// and they own the string.
BOOL CDvTextTool::GetUnicodeTextandLength(PDUTF16String** ppUnicodeText) const
{
    if (m_aLines.GetCount() == 0 || !ppUnicodeText)
        return 1;
    auto text = [](const CDvTextLine* pLine) { return pLine && pLine->m_pHead ? pLine->m_pHead : L""; };
    auto* pText = new (std::nothrow) PDUTF16String(std::wstring(text(m_aLines[0])));
    if (!pText)
        return 1;
    for (int i = 1; i < m_aLines.GetCount(); ++i) {
        *pText += wchar_t(0x000D);
        *pText += text(m_aLines[i]);
    }
    *ppUnicodeText = pText;
    return 1;
}

// Reads the lines, start point, colour and context without clearing them; callers reset the box
// afterwards.
CPDObject* CDvTextTool::CreateObject()
{
    tagDvLogFont lf;
    if (m_pDrawingMgr)
        m_pDrawingMgr->GetLogFont(&lf);
    CDvApp* pApp = App();
    const tagDvScreenMetrics screen = CDvWbView::ScreenMetrics();
    const int nAnnoSize = pApp ? pApp->m_nAnnoFontSize : 20;
    const double dTwips = DvToolTwipsPerPixelX(false);
    tagPDFontDescriptor fd = {};
    fd.Height = int16_t(int16_t(screen.nHeightMm * 72 / screen.nHeightPx) * nAnnoSize);
    fd.CharSet = 0;
    fd.AveCharWidth = int16_t(double(int16_t(m_nWidth)) * dTwips);
    fd.MaxCharWidth = int16_t(double(int16_t(m_nMaxWidth)) * dTwips);
    fd.Weight = uint16_t(pApp ? pApp->m_nAnnoFontWeight : 0);
    fd.Style = uint8_t((pApp ? pApp->m_nAnnoFontStyle : 0) & 1);
    fd.Orientation = 0;
    tagPDAnnotText rec = {};
    rec.Flag = 0;
    rec.Color = m_clrCurColor;
    // The top of line 0.
    rec.StartPoint = DvToolToPage({m_nStartX, m_nStartY - m_nHeight});
    rec.FontDescriptor = fd;
    // Stays null when there are no lines or no memory for the string; the annotation is then made
    // without text.
    PDUTF16String* pText = nullptr;
    GetUnicodeTextandLength(&pText);
    auto* pAnnot = new (std::nothrow) CPDAnnotText;
    if (!pAnnot) {
        delete pText;
        return nullptr;
    }
    pAnnot->SetPDAnnotTextStru(rec);
    // 65001 is the code page number of UTF-8, the encoding given for the face name.
    pAnnot->SetPDAnnotTextFontName(PDUTF16String(lf.lfFaceName, 65001));
    if (pText)
        pAnnot->SetPDAnnotTextExtraData(*pText);
    delete pText;
    const int nDegree = PDRotate::GetCurrentPageDegree();
    if (PDRotate::GetReverseDegree(nDegree) != 0) {
        // On a turned page the start point is turned back, and the record is set a second time
        // with it. The orientation is in tenths of a degree, so 90 becomes 900.
        const tagPDPoint turned = DvToolRotateBackTwips({rec.StartPoint.x, rec.StartPoint.y});
        rec.StartPoint = {int16_t(turned.x), int16_t(turned.y)};
        rec.FontDescriptor.Orientation = int16_t(nDegree * 10);
        pAnnot->SetPDAnnotTextStru(rec);
    }
    if (m_pDrawingContext) {
        m_pDrawingContext->OnDrawFinish(pAnnot);
    } else {
        // Without a context nobody would receive the annotation, so it is deleted here and the
        // caller gets null.
        delete pAnnot;
        pAnnot = nullptr;
    }
    return pAnnot;
}
