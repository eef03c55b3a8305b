// The application's timers and what they run: the idle timer pumps the
// remote view's queues, the expose timer repaints, the page timer announces
// a long document's pages. All three are the viewer's own work (XTimer.h):
// converting, they run at the instant they are due. The opening's timers
// (pending files, clean-up after a failed import, configuration helper)
// are the application's too; their ticks go to the opening.
#include "docshare/viewer/DvApp.h"

#include "docshare/model/PDNotices.h"
#include "docshare/common/image/PDImageEngine.h"
#include "docshare/common/pdcommon/PDConvert.h"
#include "docshare/gdi/x11/XTimer.h"
#include "docshare/common/pdcommon/PDCrypto.h"
#include "docshare/gdi/x11/XFrameOutput.h"
#include "docshare/gdi/x11/XvAsce.h"

#include <new>

namespace {

constexpr unsigned long DV_TIMER_IDLE = 4178;
constexpr unsigned long DV_TIMER_IDLE_PERIOD = 300;
constexpr unsigned long DV_TIMER_EXPOSE = 4190;
constexpr unsigned long DV_TIMER_EXPOSE_PERIOD = 300;
constexpr unsigned long DV_TIMER_ADD_PAGE = 4191;
constexpr unsigned long DV_TIMER_ADD_PAGE_PERIOD = 120;
constexpr unsigned long DV_APP_TIMER_OPEN = 4192;
constexpr unsigned long DV_APP_TIMER_OPEN_PERIOD = 200;
constexpr unsigned long DV_APP_TIMER_KILL = 4187;
constexpr unsigned long DV_APP_TIMER_KILL_PERIOD = 30000;
constexpr unsigned long DV_APP_TIMER_CONFIG = 4188;
constexpr unsigned long DV_APP_TIMER_CONFIG_PERIOD = 100;

void StopAndDelete(CXPDTimer*& pTimer, unsigned long dwID)
{
    if (!pTimer)
        return;
    pTimer->StopTimer(dwID);
    delete pTimer;
    pTimer = nullptr;
}

// A new timer of the list in pTimer, started with the sink; the viewer's
// own work (bWork) runs at once when converting.
void StartIn(CXPDTimer*& pTimer, unsigned long dwID, unsigned long dwPeriod, IXAsTimerSink* pSink, bool bWork)
{
    StopAndDelete(pTimer, dwID);
    pTimer = new (std::nothrow) CXPDTimer(g_pDvDisplay);
    if (pTimer)
        pTimer->SetTimer(dwID, dwPeriod, pSink, bWork);
}

} // namespace

timeval CDvApp::TimeNow()
{
    const uint32_t nTick = XAsGetTick();
    timeval tv = {};
    tv.tv_sec = time_t(nTick / 1000);
    tv.tv_usec = suseconds_t(nTick % 1000) * 1000;
    return tv;
}

uint32_t CDvApp::MillisecondsSince(const timeval& tv)
{
    // On the tick's own 32 bits, so that a clock that wrapped still counts.
    const uint32_t nThen = uint32_t(uint64_t(tv.tv_sec) * 1000 + uint64_t(tv.tv_usec) / 1000);
    return XAsGetTick() - nThen;
}

void CDvApp::CreateTimers()
{
    if (m_pIdleTimer)
        return;
    StartIn(m_pIdleTimer, DV_TIMER_IDLE, DV_TIMER_IDLE_PERIOD, this, true);
    StartGtk2ExposeTimer();
}

void CDvApp::StartGtk2ExposeTimer()
{
    StartIn(m_pExposeTimer, DV_TIMER_EXPOSE, DV_TIMER_EXPOSE_PERIOD, this, true);
}

void CDvApp::StartOpenTimer()
{
    StartIn(m_pOpenTimer, DV_APP_TIMER_OPEN, DV_APP_TIMER_OPEN_PERIOD, this, false);
}

void CDvApp::EndOpenTimer()
{
    StopAndDelete(m_pOpenTimer, DV_APP_TIMER_OPEN);
}

void CDvApp::StartKillTimer()
{
    StartIn(m_pKillTimer, DV_APP_TIMER_KILL, DV_APP_TIMER_KILL_PERIOD, this, false);
}

void CDvApp::EndKillTimer()
{
    StopAndDelete(m_pKillTimer, DV_APP_TIMER_KILL);
}

void CDvApp::StartConfigTimer(int nPid)
{
    m_nConfigPid = nPid;
    StartIn(m_pConfigTimer, DV_APP_TIMER_CONFIG, DV_APP_TIMER_CONFIG_PERIOD, this, false);
}

void CDvApp::EndConfigTimer()
{
    StopAndDelete(m_pConfigTimer, DV_APP_TIMER_CONFIG);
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
    StartIn(m_pAddPageTimer, DV_TIMER_ADD_PAGE, DV_TIMER_ADD_PAGE_PERIOD, this, true);
}

void CDvApp::StopAddPageTimer()
{
    StopAndDelete(m_pAddPageTimer, DV_TIMER_ADD_PAGE);
    delete m_pAddPageRequest;
    m_pAddPageRequest = nullptr;
}

void CDvApp::OnTimerTick(DWORD dwID)
{
    switch (dwID) {
    case DV_TIMER_ADD_PAGE:
        AddNewDocPage();
        break;
    case DV_TIMER_IDLE:
        m_pRemote->Crack(0);
        OnIdle();
        break;
    case DV_APP_TIMER_OPEN:
    case DV_APP_TIMER_KILL:
    case DV_APP_TIMER_CONFIG:
        if (m_pDocOpening)
            m_pDocOpening->OnTimerTick(dwID);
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
    EndOpenTimer();
    StopAddPageTimer();
    EndKillTimer();
    EndConfigTimer();
    StopAndDelete(m_pIdleTimer, DV_TIMER_IDLE);
    StopAndDelete(m_pExposeTimer, DV_TIMER_EXPOSE);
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
