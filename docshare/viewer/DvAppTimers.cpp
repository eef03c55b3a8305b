// The application's timers: the idle timer pumps the remote view's queues.
#include "docshare/viewer/DvApp.h"

#include "docshare/gdi/x11/XTimer.h"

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
        m_pIdleTimer->SetTimer(DV_TIMER_IDLE, DV_TIMER_IDLE_PERIOD, m_pTimerSink);
}

void CDvApp::OnTimerTick(unsigned long dwID)
{
    if (dwID == DV_TIMER_IDLE && m_pRemote)
        m_pRemote->Crack(0);
}

void CDvApp::Cleanup()
{
    if (m_pIdleTimer) {
        m_pIdleTimer->StopTimer(DV_TIMER_IDLE);
        delete m_pIdleTimer;
        m_pIdleTimer = nullptr;
    }
    delete m_pTimerSink;
    m_pTimerSink = nullptr;
    if (m_pRemote)
        m_pRemote->Cleanup();
}
