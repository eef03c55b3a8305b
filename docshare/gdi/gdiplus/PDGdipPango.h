// Anti-aliased text through the drawing library's text-layout functions:
// one pango layout per helper, with its font and text, metrics, character
// positions and drawing onto an X drawable. Every call does nothing when the
// library lacks its function; callers that find no layout draw with X core
// fonts instead.
#pragma once

#include "docshare/gdi/gdiplus/PDGdipFlat.h"

// What texts drawn with the application's layout use of the helper. Pure,
// so that the document model calls it without linking the adapter.
class IPDPangoText {
public:
    virtual ~IPDPangoText() = default;
    // Size in points, family such as "Sans" or "Courier".
    virtual void SetPangoLayoutAttr(int size, PangoWeight weight, PangoStyle style, char* family) = 0;
    virtual void SetPangoLayoutText(const char* text, int length) = 0;
    // In device pixels; outputs left alone when nothing answers.
    virtual void GetPangoLayoutFontInfo(int* ascent, int* descent, int* maxwidth) = 0;
    // The rectangle of the character at a byte index, in pango units.
    virtual void GetPangoLayoutIndexPos(int index, PangoRectangle* pos) = 0;
    // The UTF-8 text in the GC's foreground with the layout's top left
    // corner at (x, y).
    virtual void RenderText(Window win, GC gc, int x, int y, const char* text, int length) = 0;
};

class PDGdipPango : public IPDPangoText {
public:
    PDGdipPango();
    ~PDGdipPango() override;
    PDGdipPango(const PDGdipPango&) = delete;
    PDGdipPango& operator=(const PDGdipPango&) = delete;

    void MakePangoLayout();
    void DeletePangoLayout();
    void SetPangoLayoutAttr(int size, PangoWeight weight, PangoStyle style, char* family) override;
    void SetPangoLayoutText(const char* text, int length) override;
    void GetPangoLayoutFontInfo(int* ascent, int* descent, int* maxwidth) override;
    void GetPangoLayoutIndexPos(int index, PangoRectangle* pos) override;
    void RenderText(Window win, GC gc, int x, int y, const char* text, int length) override;

    PDPangoLayout* m_pPangoLayout = nullptr;
};
