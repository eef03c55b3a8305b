// The tests' application with the shipped drawing library loaded as the
// viewer loads it when it starts: the library's loader, general shapes drawn
// through it, and its pango layout for texts when it gave one.
#pragma once

#include "docshare/gdi/gdiplus/PDGdipLib.h"
#include "docshare/gdi/gdiplus/PDGdipPango.h"
#include "docshare/gdi/gdiplus/PDRendering.h"
#include "docshare/model/PDPPTRender.h"
#include "docshare/model/tests/PDAppDouble.h"

#include <memory>

class PDGdipAppDouble : public PDAppDouble {
public:
    ~PDGdipAppDouble() override
    {
        if (m_pGdipLib)
            PDTestPresentation().pfTablesDrawer = nullptr;
    }

    // Once; the loader stays for the application's life.
    void LoadDrawingLibrary()
    {
        if (m_pGdipLib)
            return;
        m_pGdipLib = std::make_unique<PDGdipLib>();
        PDTestPresentation().pfTablesDrawer = &PDDrawTablesThroughRendering;
        PDGdipPango* pPango = m_pGdipLib->m_pPangoModule;
        if (pPango && pPango->m_pPangoLayout)
            m_pPangoText = pPango;
    }

    PDGdipLib* GetGdipLib() const override { return m_pGdipLib.get(); }
    IPDPangoText* GetPangoText() const override { return m_pPangoText; }
    // A test's layout in place of the library's (one that records what it
    // is handed, say).
    void SetPangoText(IPDPangoText* p) { m_pPangoText = p; }

private:
    std::unique_ptr<PDGdipLib> m_pGdipLib;
    IPDPangoText* m_pPangoText = nullptr;
};
