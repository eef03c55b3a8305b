// The viewer side of a page's frame composition for tests and benchmarks on
// Xvfb: the window context of the module's output window, memory contexts,
// and snapshots that draw the page into a new pixmap of the window's size.
#pragma once

#include "docshare/gdi/x11/Blit.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/common/pdcommon/PDGlobal.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/PDWbPageHeader.h"
#include "docshare/viewer/DvApp.h"

#include <X11/Xlib.h>

class PDViewAppDouble : public CDvApp {
public:
    PDViewAppDouble(int nWidth, int nHeight) : m_nWidth(nWidth), m_nHeight(nHeight) {}

    HDC CreateGC(void*) override
    {
        m_gc.m_struXvAsce = stru_XvAsce;
        m_gc.m_struXvAsce.gc = XCreateGC(g_pDvDisplay, stru_XvAsce.winOutput, 0, nullptr);
        m_gc.m_struXvAsce.nDrawableType = 0;
        return m_hWindow = DvAttachGraphicContext(&m_gc);
    }
    void ReleaseGC(void*, HDC h) override
    {
        if (h != m_hWindow)
            return;
        DvDetachGraphicContext(h);
        XFreeGC(g_pDvDisplay, m_gc.m_struXvAsce.gc);
        m_gc.m_struXvAsce.gc = nullptr;
        m_hWindow = 0;
    }
    HDC CreateMemoryGC(void*) override { return CreateCompatibleDC(0); }
    uint32_t CreateSnapShot(void*) override
    {
        HDC h = CreateCompatibleDC(0);
        // Prepared as the page view prepares its contexts: logical twips.
        SetMapMode(h, 8);
        const uint32_t px = CreateCompatibleBitmap(h, m_nWidth, m_nHeight);
        SelectObject(h, px);
        if (m_pPage)
            m_pPage->Draw(&h);
        ++m_snapshots;
        DeleteDC(h);
        return px;
    }

    // Makes the application the module's, showing the document in the view,
    // with a new page 0 of 4800 x 3600 twips (320 x 240 pixels at 96 dpi)
    // that the caller owns.
    CPDWbPage* ShowNewPage(CPDDocument* pDoc, CDvWbView* pView)
    {
        m_pActiveDoc = pDoc;
        m_pWbView = pView;
        PDGlobal::SetApp(this);
        m_pPage = new CPDWbPage(pDoc);
        m_pPage->SetPDPageHeader(new CPDWbPageHeader, 1);
        m_pPage->SetPageNo(0);
        m_pPage->GetPDPageHeader()->SetPageFrame({0, 0, 4800, 3600});
        m_pPage->GetPDPageHeader()->SetPageSize(100);
        return m_pPage;
    }

    CPDWbPage* m_pPage = nullptr;
    int m_snapshots = 0;

private:
    int m_nWidth;
    int m_nHeight;
    CGraphicContext m_gc;
    HDC m_hWindow = 0;
};
