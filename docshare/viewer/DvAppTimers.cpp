// The application's timers and what they run: the idle timer pumps the
// remote view's queues, the expose timer repaints, the page timer announces
// a long document's pages. All three are the viewer's own work (XTimer.h):
// converting, they run at the instant they are due.
#include "docshare/viewer/DvApp.h"

#include "docshare/model/PDNotices.h"
#include "docshare/common/image/PDImageEngine.h"
#include "docshare/common/pdcommon/PDConvert.h"
#include "docshare/gdi/x11/XTimer.h"
#include "docshare/common/pdcommon/PDCrypto.h"
#include "docshare/gdi/x11/XFrameOutput.h"
#include "docshare/gdi/x11/XvAsce.h"

#include <new>

// The application as the timer list's sink.
struct CDvAppTimerSink final : public IXAsTimerSink {
    explicit CDvAppTimerSink(CDvApp& app) : m_app(app) {}
    void OnTimerTick(unsigned long dwID) override { m_app.OnTimerTick(dwID); }
    CDvApp& m_app;
};

namespace {

constexpr unsigned long DV_TIMER_IDLE = 4178;
constexpr unsigned long DV_TIMER_IDLE_PERIOD = 300;
constexpr unsigned long DV_TIMER_EXPOSE = 4190;
constexpr unsigned long DV_TIMER_EXPOSE_PERIOD = 300;
constexpr unsigned long DV_TIMER_ADD_PAGE = 4191;
constexpr unsigned long DV_TIMER_ADD_PAGE_PERIOD = 120;

void StopAndDelete(CXPDTimer*& pTimer, unsigned long dwID)
{
    if (!pTimer)
        return;
    pTimer->StopTimer(dwID);
    delete pTimer;
    pTimer = nullptr;
}

} // namespace

void CDvApp::CreateTimers()
{
    if (m_pIdleTimer)
        return;
    if (!m_pTimerSink)
        m_pTimerSink = new (std::nothrow) CDvAppTimerSink(*this);
    if (!m_pTimerSink)
        return;
    m_pIdleTimer = new (std::nothrow) CXPDTimer(g_pDvDisplay);
    if (m_pIdleTimer)
        m_pIdleTimer->SetTimer(DV_TIMER_IDLE, DV_TIMER_IDLE_PERIOD, m_pTimerSink, true);
    StartGtk2ExposeTimer();
}

void CDvApp::StartGtk2ExposeTimer()
{
    EndGtk2ExposeTimer();
    if (!m_pTimerSink)
        return;
    m_pExposeTimer = new (std::nothrow) CXPDTimer(g_pDvDisplay);
    if (m_pExposeTimer)
        m_pExposeTimer->SetTimer(DV_TIMER_EXPOSE, DV_TIMER_EXPOSE_PERIOD, m_pTimerSink, true);
}

void CDvApp::EndGtk2ExposeTimer()
{
    StopAndDelete(m_pExposeTimer, DV_TIMER_EXPOSE);
}

void CDvApp::StartAddPageTimer(int nFirst, DWORD nPageCount, DWORD dwDocID)
{
    StopAndDelete(m_pAddPageTimer, DV_TIMER_ADD_PAGE);
    if (!m_pAddPageRequest)
        m_pAddPageRequest = new (std::nothrow) tagAddPageRequest;
    if (!m_pAddPageRequest)
        return;
    *m_pAddPageRequest = {dwDocID, DWORD(nFirst), nPageCount};
    if (!m_pTimerSink)
        m_pTimerSink = new (std::nothrow) CDvAppTimerSink(*this);
    if (!m_pTimerSink)
        return;
    m_pAddPageTimer = new (std::nothrow) CXPDTimer(g_pDvDisplay);
    if (m_pAddPageTimer)
        m_pAddPageTimer->SetTimer(DV_TIMER_ADD_PAGE, DV_TIMER_ADD_PAGE_PERIOD, m_pTimerSink, true);
}

void CDvApp::StopAddPageTimer()
{
    delete m_pAddPageRequest;
    m_pAddPageRequest = nullptr;
    StopAndDelete(m_pAddPageTimer, DV_TIMER_ADD_PAGE);
}

void CDvApp::OnTimerTick(unsigned long dwID)
{
    switch (dwID) {
    case DV_TIMER_ADD_PAGE:
        // Through the module's application, which knows its documents.
        if (m_pfnAddPageTick)
            m_pfnAddPageTick(*this);
        break;
    case DV_TIMER_IDLE:
        if (m_pRemote)
            m_pRemote->Crack(0);
        OnIdle();
        break;
    case DV_TIMER_EXPOSE:
        // One repaint for each expose, however often the timer fires.
        if (g_gtk2expose_flag) {
            g_gtk2expose_flag = 0;
            if (m_pWbView)
                m_pWbView->InvalidateClient(nullptr, 0);
        }
        break;
    default:
        break;
    }
}

void CDvApp::Cleanup()
{
    StopAddPageTimer();
    StopAndDelete(m_pIdleTimer, DV_TIMER_IDLE);
    StopAndDelete(m_pExposeTimer, DV_TIMER_EXPOSE);
    delete m_pTimerSink;
    m_pTimerSink = nullptr;
    if (m_pfnOldXErrorHandler)
        XSetErrorHandler(m_pfnOldXErrorHandler);
    m_pfnOldXErrorHandler = nullptr;
    // The module's X output goes down here (a second shutting down by the
    // module's entry finds nothing left), then the image engine, the crypto
    // module and the character-set converter; the remote view last.
    XvUnInitialize(&stru_XvAsce);
    DestroyImageEngine();
    FreeCryptoEngine();
    CloseIconv();
    if (m_pRemote)
        m_pRemote->Cleanup();
}

void CDvApp::AddNewDocPage()
{
    if (!m_pAddPageRequest)
        return;
    auto* pDoc = dynamic_cast<CPDDocument*>(GetDocByDocID(m_pAddPageRequest->dwDocID));
    if (!pDoc)
        return;
    DWORD aNotice[2] = {m_pAddPageRequest->dwDocID, m_pAddPageRequest->nNext};
    pDoc->NotifyViews(nullptr, PD_NOTIFY_NEW_PAGE, reinterpret_cast<LPARAM>(aNotice));
    if (++m_pAddPageRequest->nNext < m_pAddPageRequest->nCount)
        return;
    StopAddPageTimer();
}
