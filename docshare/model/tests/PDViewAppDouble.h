// The application side of a page's frame composition for tests and
// benchmarks on Xvfb: a page view on the module's output window (its window,
// client area and view origin as the viewer's page view gives them), the
// window context of that window, memory contexts, and snapshots that draw
// the page into a new pixmap of the window's size. PDGdipViewAppDouble has
// the shipped drawing library loaded as well (include PDGdipAppDouble.h).
#pragma once

#include "docshare/gdi/x11/Blit.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/gdi/x11/XvAsce.h"
#include "docshare/common/pdcommon/PDGlobal.h"
#include "docshare/object/PDView.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/PDWbPageHeader.h"
#include "docshare/model/tests/PDAppDouble.h"

#include <X11/Xlib.h>

// The page view's answers: its window is the module's output window, its
// client area that window's size, its origin the shown document's.
template <class Base>
class PDPageViewAppT : public Base {
public:
    CPDView* GetWbView() const override { return m_pWbView; }
    Window GetWbViewWindow() const override { return m_pWbView ? stru_XvAsce.winOutput : 0; }
    bool GetWbViewClientRect(RECT& rc) const override
    {
        if (!m_pWbView)
            return false;
        rc = {0, 0, 0, 0};
        Window root = 0;
        int x = 0, y = 0;
        unsigned w = 0, h = 0, border = 0, depth = 0;
        if (g_pDvDisplay && stru_XvAsce.winOutput &&
            XGetGeometry(g_pDvDisplay, stru_XvAsce.winOutput, &root, &x, &y, &w, &h, &border, &depth)) {
            rc.right = int32_t(w);
            rc.bottom = int32_t(h);
        }
        return true;
    }
    bool GetWbViewOrg(long& x, long& y) const override
    {
        if (!m_pWbView)
            return false;
        const auto* pDoc = static_cast<const CPDDocument*>(m_pWbView->GetMasterDoc());
        x = pDoc ? TWIPToX(pDoc->m_ZoomContext.m_nOrgX, HDC(0)) : 0;
        y = pDoc ? TWIPToY(pDoc->m_ZoomContext.m_nOrgY, HDC(0)) : 0;
        return true;
    }

    CPDView* m_pWbView = nullptr;
};

// With the window context, memory contexts and snapshots of a page of the
// window's size.
template <class Base>
class PDViewAppDoubleT : public PDPageViewAppT<Base> {
public:
    PDViewAppDoubleT(int nWidth, int nHeight) : m_nWidth(nWidth), m_nHeight(nHeight) {}

    HDC CreateGC(void*) override
    {
        m_gc.m_struXvAsce = stru_XvAsce;
        m_gc.m_struXvAsce.gc = XCreateGC(g_pDvDisplay, stru_XvAsce.winOutput, 0, nullptr);
        m_gc.m_struXvAsce.nDrawableType = 0;
        m_gc.m_pDrawApp = this;
        return m_hWindow = DvAttachGraphicContext(&m_gc);
    }
    void ReleaseGC(void*, HDC* pGC) override
    {
        const HDC h = pGC ? *pGC : 0;
        if (!h || h != m_hWindow)
            return;
        DvDetachGraphicContext(h);
        XFreeGC(g_pDvDisplay, m_gc.m_struXvAsce.gc);
        m_gc.m_struXvAsce.gc = nullptr;
        m_hWindow = 0;
    }
    HDC CreateMemoryGC(void*) override { return CreateCompatibleDC(0, this); }
    uint32_t CreateSnapShot(void*) override
    {
        HDC h = CreateCompatibleDC(0, this);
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

    // Makes the application the document's, showing the document in the view,
    // with a new page 0 of 4800 x 3600 twips (320 x 240 pixels at 96 dpi)
    // that the caller owns.
    CPDWbPage* ShowNewPage(CPDDocument* pDoc, CPDView* pView)
    {
        this->m_pActiveDoc = pDoc;
        this->m_pWbView = pView;
        if (pDoc)
            pDoc->SetApp(this);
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

class PDGdipAppDouble;
using PDPageViewApp = PDPageViewAppT<PDAppDouble>;
using PDGdipPageViewApp = PDPageViewAppT<PDGdipAppDouble>;
using PDViewAppDouble = PDViewAppDoubleT<PDAppDouble>;
using PDGdipViewAppDouble = PDViewAppDoubleT<PDGdipAppDouble>;
