// Anti-aliased text through the drawing library's text-layout functions:
// one pango layout per helper, with its font and text, metrics, character
// positions and drawing onto an X drawable. Every call does nothing when the
// library lacks its function; callers that find no layout draw with X core
// fonts instead.
#pragma once

#include "docshare/gdi/gdiplus/PDGdipFlat.h"

class PDGdipPango {
public:
    PDGdipPango();
    virtual ~PDGdipPango();
    PDGdipPango(const PDGdipPango&) = delete;
    PDGdipPango& operator=(const PDGdipPango&) = delete;

    void MakePangoLayout();
    void DeletePangoLayout();
    // Size in points, family such as "Sans" or "Courier".
    void SetPangoLayoutAttr(int size, PangoWeight weight, PangoStyle style, char* family);
    void SetPangoLayoutText(const char* text, int length);
    // In device pixels; outputs left alone when nothing answers.
    void GetPangoLayoutFontInfo(int* ascent, int* descent, int* maxwidth);
    // The rectangle of the character at a byte index, in pango units.
    void GetPangoLayoutIndexPos(int index, PangoRectangle* pos);
    // The UTF-8 text in the GC's foreground with the layout's top left
    // corner at (x, y).
    void RenderText(Window win, GC gc, int x, int y, const char* text, int length);

    PDPangoLayout* m_pPangoLayout = nullptr;
};
