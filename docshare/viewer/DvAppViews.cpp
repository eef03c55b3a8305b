// The views the application shows: attached and detached, refreshed, their
// snapshots dropped, full screen; and the X error handler of their display.
#include "docshare/viewer/DvApp.h"

#include "docshare/common/pdcommon/PDConvert.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/gdi/x11/XUtil.h"
#include "docshare/model/PDNotices.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/viewer/DvDrawingTools.h"
#include "docshare/viewer/DvGlobals.h"
#include "docshare/viewer/DvWbView.h"

#include <cstdio>
#include <cwchar>
#include <new>

int CDvApp::FullScreen(int bOn)
{
    CPDDocument* pDoc = m_pActiveDoc;
    if (!pDoc)
        return 0;
    m_bFullScreen = bOn;
    if (auto* pView = dynamic_cast<CDvWbView*>(m_pWbView))
        pView->InvalidateSnapShot();
    if (!pDoc->IsPresenter())
        return 0;
    pDoc->NotifyViews(m_pWbView, bOn ? PD_NOTIFY_FULL_SCREEN : PD_NOTIFY_EXIT_FULL_SCREEN, 0);
    return 1;
}

int CDvApp::AttachView(CPDView* pView, int)
{
    if (!pView) {
        OXAssert("pView", __FILE__, __LINE__);
        return 0;
    }
    if (m_pView && m_pView != pView)
        DetachView(1);
    m_pView = pView;
    SetActiveView(pView);
    pView->SetFrame(this);
    pView->OnFrameAttach(this);
    return 1;
}

void CDvApp::DetachView(int)
{
    if (!m_pView) {
        OXAssert("pView", __FILE__, __LINE__);
        return;
    }
    m_pView->OnFrameDetach(this);
    m_pView->SetFrame(nullptr);
}

void CDvApp::RefreshViews()
{
    if (m_pWbView)
        m_pWbView->InvalidateClient(nullptr, 0);
}

void CDvApp::InvalideAllPageSnapShot()
{
    for (CPDDocument* pDoc : m_aDocs)
        if (CPDWbPage* pPage = pDoc ? pDoc->GetCurrentPage() : nullptr)
            pPage->InvalidSnapShot(0);
}

void CDvApp::XInitialize()
{
    m_pfnOldXErrorHandler = XSetErrorHandler(X_ErrorHandler);
}
