// The text tool: a press opens a text box at the pointer; keys and composed
// text edit it line by line (lines break only at Enter) with a blinking
// caret drawn in XOR onto the page window; a finished box becomes one text
// annotation (its lines joined by U+000D) for the view's drawing context.
// Text is measured and drawn with the application's pango layout when the
// drawing library gave one, else with the X core font of the application's
// annotation font.
#pragma once

#include "docshare/common/pdcommon/PDUTF16String.h"
#include "docshare/viewer/DvDrawingTools.h"

#include <X11/Xlib.h>

#include <string>

class PDGdipPango;

// A zero-filled buffer of m_nSize elements at m_pHead that grows on demand;
// a text line keeps its characters zero-terminated in it.
template <typename T>
class CDvDynamicBuffer {
public:
    explicit CDvDynamicBuffer(int nSize) { Grow(nSize); }
    ~CDvDynamicBuffer() { delete[] m_pHead; }
    CDvDynamicBuffer(const CDvDynamicBuffer&) = delete;
    CDvDynamicBuffer& operator=(const CDvDynamicBuffer&) = delete;

    // A new zero-filled buffer of nNewSize elements that keeps the old
    // ones; false, and nothing changed, when memory runs out.
    bool Grow(int nNewSize);

    T* m_pHead = nullptr;
    int m_nSize = 0;
};

// One line of the text box, without line-break characters.
typedef CDvDynamicBuffer<wchar_t> CDvTextLine;
struct tagTSRect16;

// A font handle: the id of an X font.
typedef uint32_t HFONT;

class CDvTextTool : public CDvDrawingObject {
public:
    CDvTextTool();
    ~CDvTextTool() override;
    CDvTextTool(const CDvTextTool&) = delete;
    CDvTextTool& operator=(const CDvTextTool&) = delete;

    LRESULT OnMessage(CDvDrawingContext* pContext, unsigned uMsg, WPARAM wParam, LPARAM lParam,
                      BOOL& bHandled) override;
    // Input ends; the box stays open.
    void Reset() override { m_bInputState = 0; }
    virtual LRESULT OnLButtonDown(CDvDrawingContext* pContext, int nX, int nY);
    virtual LRESULT OnKeyDown(CDvDrawingContext* pContext, unsigned nKey);
    virtual LRESULT OnChar(CDvDrawingContext* pContext, wchar_t ch);
    virtual LRESULT OnSetFocus(CDvDrawingContext*) { return 0; }
    virtual LRESULT OnKillFocus(CDvDrawingContext*)
    {
        Reset();
        return 0;
    }
    // Lines 0 to the caret line of an open box that is not empty.
    virtual void Draw(HDC);
    void TestDraw(tagTSRect16*) { Draw(0); }
    // Builds the annotation, hands it to the box's context and returns it
    // (the context owns it); null when it cannot be made.
    virtual CPDObject* CreateObject();

    // An open box ends: the caret goes, the text becomes an annotation when
    // there is any and bCreate is set, the box is emptied and closed.
    void FinishDraw(BOOL bCreate);
    // The caret line repainted, the box emptied.
    void Clear();
    void Empty();
    bool IsEmpty() const;
    int GetLineCount() const { return m_aLines.GetCount(); }
    CDvTextLine& GetLine(int nLine);
    const CDvTextLine& GetLine(int nLine) const { return const_cast<CDvTextTool*>(this)->GetLine(nLine); }
    // Pixels of the line's first nCol characters (the right edge of the
    // last of them), or of the whole line.
    int GetLineLength(int nLine, int nCol);
    int GetLineLength(int nLine);
    // bForce toggles the caret (the view's blink); without, only a visible
    // caret is taken away.
    void UpdateCaretPos(BOOL bForce);
    // The font's width, height, descent and largest width, from the
    // application's annotation font at the document's zoom.
    void ResetFontWH();
    void OnFontChange();
    void OnColorChange();
    // The box's text, lines joined by U+000D; the caller owns it. 1.
    BOOL GetUnicodeTextandLength(PDUTF16String** ppUnicodeText) const;

    // Editing at the caret.
    void InsertChar(wchar_t ch);
    void InsertString(const PDUTF16String* pText);
    void NewLine();
    void Delete();
    void Backspace();
    void MoveLeft();
    void MoveRight();
    void MoveUp();
    void MoveDown();
    void MoveHome();
    void MoveEnd();
    void AdjustCurColPos();
    void DrawLineString(int nLine);
    void InvalidateLine(int nLine, BOOL bErase);
    void InvalidateLineBelow(int nLine, BOOL bErase);

    bool IsOpen() const { return m_pDrawingContext != nullptr; }
    BOOL IsCaptured() const { return IsOpen() ? 1 : 0; }
    BOOL IsShowTextCursor() const { return m_bShowTextCursor; }
    BOOL IsInputState() const { return m_bInputState; }
    // The box's font: the X core font's id it measures and draws with (0
    // with the text layout, or when no font matches).
    HFONT CreateFont(HDC);
    // The font's line height and average character width in pixels.
    int GetLineHeight(HDC, BOOL) { return m_nHeight; }
    int GetCharWidth(HDC) { return m_nWidth; }
    // The pixels of the box's widest line.
    int GetEditWidth(HDC);
    // Window y of line nLine: its baseline for the core font, its bottom
    // with the text layout.
    int GetLineDisplayPos(int nLine) { return m_nStartY + GetLineHeight(0, 0) * nLine; }
    // The caret's window point at the current line and column (y as
    // GetLineDisplayPos).
    void GetCaretPos(long& nX, long& nY);
    // The page window and the box's font taken for drawing, the font put
    // into the view's GC; RestoreToolDC gives the GC its font back and
    // lets them go.
    void SetupToolDC();
    void RestoreToolDC();
    // The caret drawn when hidden; taken away when drawn.
    void CreateToolCaret();
    void DestroyToolCaret() { HideCaret(); }
    bool HasPango() const { return m_bHasPango != 0; }
    int GetCurLine() const { return m_nCurLine; }
    int GetCurCol() const { return m_nCurCol; }

    // The lines, owned; at least one.
    CDvArrayBase<CDvTextLine*, 16> m_aLines;
    int m_nCurLine = 0;
    int m_nCurCol = 0;
    int32_t m_nStartX = 0;
    int32_t m_nStartY = 0;
    CDvDrawingContext* m_pDrawingContext = nullptr;
    HDC m_hDC = 0;
    HWND m_hWnd = 0;
    HFONT m_hFont = 0;
    int m_nSavedDC = -1;
    int m_nCurX = 0;
    int m_nCurY = 0;
    int m_nWidth = 9;
    int m_nHeight = 15;
    int m_nMaxWidth = 0;
    int m_nDescent = 6;
    int m_nAllCol = 0;
    int m_nCurFillWidth = 0;
    BOOL m_bTextExpose = 0;
    int m_nOffsetX = 0;
    int m_nOffsetY = 0;
    tagPDColor m_clrCurColor = {0, 0, 0};
    BOOL m_bInputState = 0;
    BOOL m_bShowTextCursor = 0;
    BOOL m_bHasPango = 0;
    // The tool's own text layout, made and deleted with it.
    PDGdipPango* m_pPango = nullptr;

private:
    // The window, the manager's GC and the core font of the text.
    Display* Dpy() const;
    Window Win() const;
    GC Gc();
    XFontStruct* CoreFont();
    void DropCoreFont();
    // A visible caret taken away.
    void HideCaret();
    void Repaint(int16_t nLeft, int16_t nTop, int16_t nRight, int16_t nBottom);
    int LineTop(int nLine) const;
    // The line at the index, or null (its assertion written) when the
    // index is outside the lines or the entry is empty.
    CDvTextLine* LineAt(int nLine) const;
    // The lines discarded; one empty line of capacity 256 in their place.
    void ResetLines();
    // Every line deleted and the list emptied.
    void DeleteLines();
    // The caret line to edit, its assertions written; null when it is
    // outside the lines or its entry is empty.
    CDvTextLine* EditedLine() const;
    // The characters moved in at the caret, the line grown by nGrow when
    // they do not fit; the repaints of an insertion.
    void InsertAtCaret(const wchar_t* pText, int k, int nGrow);

    XFontStruct* m_pFont = nullptr;
    Display* m_pFontDisplay = nullptr;
    // The view GC's font before SetupToolDC, while m_nSavedDC is not -1.
    Font m_fidSaved = 0;
};
