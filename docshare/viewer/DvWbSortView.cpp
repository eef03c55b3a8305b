// The slide sorter's few operations with an effect.
#include "docshare/viewer/DvWbSortView.h"

#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/XTimer.h"
#include "docshare/gdi/x11/XvAsce.h"

CDvWbSortView::~CDvWbSortView()
{
    g_traceObjZivArirad.TraceString(PD_TRACE_INFO, "begin CDvWbSortView::~CDvWbSortView()");
    if (m_pUpdateViewTimer) {
        StopTimer();
        delete m_pUpdateViewTimer;
        m_pUpdateViewTimer = nullptr;
    }
    if (m_exposeBitmap && g_pDvDisplay)
        XFreePixmap(g_pDvDisplay, m_exposeBitmap);
    m_exposeBitmap = 0;
    DvDeleteGraphicContext(m_pMemGC);
    g_traceObjZivArirad.TraceString(PD_TRACE_INFO, "end CDvWbSortView::~CDvWbSortView()");
}

void CDvWbSortView::PrepareDC(PDGraphicContext* pGC)
{
    if (CGraphicContext* pContext = pGC ? DvGetGraphicContext(*pGC) : nullptr)
        pContext->SetMapMode(8);
}

void CDvWbSortView::EndDCUsage(PDGraphicContext* pGC)
{
    if (CGraphicContext* pContext = pGC ? DvGetGraphicContext(*pGC) : nullptr)
        pContext->SetMapMode(1);
}
