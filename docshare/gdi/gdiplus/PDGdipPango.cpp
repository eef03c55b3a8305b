// The text layout helper over the drawing library's seven text functions.
#include "docshare/gdi/gdiplus/PDGdipPango.h"

#include "docshare/gdi/x11/XvAsce.h"

// Holds one text layout from construction to destruction and looks up the library slot again on
// each call. The layout is made on g_pDvDisplay, so that display must be set before an object is
// constructed. Callers set attributes and text, may then measure, and draw with RenderText.
PDGdipPango::PDGdipPango()
{
    MakePangoLayout();
}

PDGdipPango::~PDGdipPango()
{
    if (m_pPangoLayout)
        DeletePangoLayout();
}

void PDGdipPango::MakePangoLayout()
{
    if (auto fn = PDGDIP_FN(make_pango_layout))
        m_pPangoLayout = fn(g_pDvDisplay);
}

void PDGdipPango::DeletePangoLayout()
{
    auto fn = PDGDIP_FN(delete_pango_layout);
    if (m_pPangoLayout && fn)
        fn(m_pPangoLayout);
    // Cleared even if the slot was empty, so a later call or the destructor does not delete the
    // layout twice.
    m_pPangoLayout = nullptr;
}

void PDGdipPango::SetPangoLayoutAttr(int size, PangoWeight weight, PangoStyle style, char* family)
{
    auto fn = PDGDIP_FN(set_pango_layout_attr);
    if (m_pPangoLayout && fn)
        fn(m_pPangoLayout, size, weight, style, family);
}

void PDGdipPango::SetPangoLayoutText(const char* text, int length)
{
    auto fn = PDGDIP_FN(set_pango_layout_text);
    if (m_pPangoLayout && fn)
        fn(m_pPangoLayout, text, length);
}

// Without a layout or a slot the outputs are left untouched, so callers should initialise them.
void PDGdipPango::GetPangoLayoutFontInfo(int* ascent, int* descent, int* maxwidth)
{
    auto fn = PDGDIP_FN(get_pangolayout_font_info);
    if (m_pPangoLayout && fn)
        fn(m_pPangoLayout, ascent, descent, maxwidth);
}

void PDGdipPango::GetPangoLayoutIndexPos(int index, PangoRectangle* pos)
{
    auto fn = PDGDIP_FN(get_pango_layout_index_to_pos);
    if (m_pPangoLayout && fn)
        fn(m_pPangoLayout, index, pos);
}

void PDGdipPango::RenderText(Window win, GC gc, int x, int y, const char* text, int length)
{
    if (auto fn = PDGDIP_FN(render_text))
        fn(g_pDvDisplay, win, gc, m_pPangoLayout, x, y, text, length);
}
