// The wall clock over GLib, the stepped clock and the clock timer.
#include "player/framework/rvn_clock.h"

#include <glib.h>

#include <algorithm>
#include <ctime>

namespace {

uint32_t NextId(uint32_t& dwLast)
{
    if (++dwLast == 0)
        ++dwLast;
    return dwLast;
}

} // namespace

// CRVNWallClock

CRVNWallClock::~CRVNWallClock()
{
    for (auto& entry : m_timers) {
        g_source_remove(entry.second->nSource);
        delete entry.second;
    }
}

uint32_t CRVNWallClock::GetTickCount()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint32_t(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
}

uint32_t CRVNWallClock::StartTimer(uint32_t dwPeriod, IRVNClockSink* pSink, uint32_t)
{
    if (!dwPeriod || !pSink)
        return 0;
    uint32_t dwId = NextId(m_dwLastId);
    while (m_timers.count(dwId))
        dwId = NextId(m_dwLastId);
    Timer* pTimer = new Timer{this, dwId, pSink, 0, false};
    pTimer->nSource = g_timeout_add(dwPeriod, reinterpret_cast<GSourceFunc>(&CRVNWallClock::OnTimeout), pTimer);
    m_timers[dwId] = pTimer;
    return dwId;
}

void CRVNWallClock::StopTimer(uint32_t dwTimerId)
{
    auto it = m_timers.find(dwTimerId);
    if (it == m_timers.end())
        return;
    // Removed from its own callback, the source is only marked here; the
    // record goes once the callback has returned.
    Timer* pTimer = it->second;
    m_timers.erase(it);
    g_source_remove(pTimer->nSource);
    pTimer->nSource = 0;
    pTimer->pSink = nullptr;
    if (!pTimer->bInCallback)
        delete pTimer;
}

int CRVNWallClock::OnTimeout(void* pData)
{
    Timer* pTimer = static_cast<Timer*>(pData);
    pTimer->bInCallback = true;
    if (pTimer->pSink)
        pTimer->pSink->OnClockTimer(pTimer->dwId);
    pTimer->bInCallback = false;
    if (pTimer->nSource)
        return G_SOURCE_CONTINUE;
    delete pTimer;
    return G_SOURCE_REMOVE;
}

void CRVNWallClock::Wait(uint32_t dwMilliseconds)
{
    struct timespec ts = {time_t(dwMilliseconds / 1000), long(dwMilliseconds % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0) {
    }
}

IRVNClock& RVNWallClock()
{
    static CRVNWallClock s_clock;
    return s_clock;
}

// CRVNSteppedClock

CRVNSteppedClock::CRVNSteppedClock(uint64_t qwStart) : m_qwNow(qwStart), m_dwTick(uint32_t(qwStart)) {}

CRVNSteppedClock::~CRVNSteppedClock()
{
    if (m_nSource)
        g_source_remove(m_nSource);
}

void CRVNSteppedClock::SetNow(uint64_t qwNow)
{
    m_qwNow = qwNow;
    m_dwTick.store(uint32_t(qwNow), std::memory_order_relaxed);
}

uint64_t CRVNSteppedClock::NextDue(uint32_t dwPeriod) const
{
    const uint64_t qwPeriod = (uint64_t(dwPeriod) + RVN_CLOCK_STEP_MS - 1) / RVN_CLOCK_STEP_MS * RVN_CLOCK_STEP_MS;
    return (m_qwNow / qwPeriod + 1) * qwPeriod;
}

uint32_t CRVNSteppedClock::StartTimer(uint32_t dwPeriod, IRVNClockSink* pSink, uint32_t dwOrder)
{
    if (!dwPeriod || !pSink)
        return 0;
    uint32_t dwId = NextId(m_dwLastId);
    while (std::any_of(m_timers.begin(), m_timers.end(), [dwId](const Timer& t) { return t.dwId == dwId; }))
        dwId = NextId(m_dwLastId);
    m_timers.push_back(Timer{dwId, dwPeriod, dwOrder, ++m_qwSeq, NextDue(dwPeriod), pSink});
    UpdateDriver();
    return dwId;
}

void CRVNSteppedClock::StopTimer(uint32_t dwTimerId)
{
    m_timers.erase(std::remove_if(m_timers.begin(), m_timers.end(),
                                  [dwTimerId](const Timer& t) { return t.dwId == dwTimerId; }),
                   m_timers.end());
    UpdateDriver();
}

CRVNSteppedClock::Timer* CRVNSteppedClock::NextToFire(uint64_t qwLimit, bool bCaptureOnly)
{
    Timer* pBest = nullptr;
    for (Timer& t : m_timers) {
        if (t.qwDue > qwLimit || (bCaptureOnly && t.dwOrder < RVN_CLOCK_ORDER_CAPTURE))
            continue;
        if (!pBest) {
            pBest = &t;
            continue;
        }
        const bool bBefore = bCaptureOnly ? (t.qwDue < pBest->qwDue || (t.qwDue == pBest->qwDue && t.qwSeq < pBest->qwSeq))
                                          : (t.dwOrder < pBest->dwOrder ||
                                             (t.dwOrder == pBest->dwOrder && t.qwSeq < pBest->qwSeq));
        if (bBefore)
            pBest = &t;
    }
    return pBest;
}

void CRVNSteppedClock::Fire(Timer& timer)
{
    // Once an instant: the next call comes at the next multiple after now.
    timer.qwDue = NextDue(timer.dwPeriod);
    const uint32_t dwId = timer.dwId;
    IRVNClockSink* pSink = timer.pSink;
    // The sink may start and stop timers, which moves the records.
    pSink->OnClockTimer(dwId);
}

bool CRVNSteppedClock::Step()
{
    if (m_nHolds > 0 || m_timers.empty() || m_nWaitDepth > 0)
        return false;
    uint64_t qwNext = m_timers.front().qwDue;
    for (const Timer& t : m_timers)
        qwNext = std::min(qwNext, t.qwDue);
    if (qwNext > m_qwNow)
        SetNow(qwNext);
    // A hold taken by a callback keeps the rest of this instant's timers
    // for the step after its release.
    while (m_nHolds == 0) {
        Timer* pTimer = NextToFire(m_qwNow, false);
        if (!pTimer)
            break;
        Fire(*pTimer);
    }
    return true;
}

void CRVNSteppedClock::Wait(uint32_t dwMilliseconds)
{
    const uint64_t qwTarget = m_qwNow + dwMilliseconds;
    // A picture taken meanwhile does not wait itself. The one due at the
    // instant waited for comes after what the caller draws then: at its
    // next wait, or once its callback has returned.
    if (m_nWaitDepth == 0 && qwTarget > 0) {
        ++m_nWaitDepth;
        while (Timer* pTimer = NextToFire(qwTarget - 1, true)) {
            SetNow(std::max(m_qwNow, pTimer->qwDue));
            Fire(*pTimer);
        }
        --m_nWaitDepth;
    }
    SetNow(std::max(m_qwNow, qwTarget));
}

void CRVNSteppedClock::Hold()
{
    ++m_nHolds;
    UpdateDriver();
}

void CRVNSteppedClock::Release()
{
    if (m_nHolds > 0)
        --m_nHolds;
    UpdateDriver();
}

void CRVNSteppedClock::DriveOnMainLoop(bool bDrive)
{
    m_bDrive = bDrive;
    UpdateDriver();
}

void CRVNSteppedClock::UpdateDriver()
{
    const bool bRun = m_bDrive && m_nHolds == 0 && !m_timers.empty();
    if (bRun && !m_nSource)
        m_nSource = g_idle_add(reinterpret_cast<GSourceFunc>(&CRVNSteppedClock::OnIdle), this);
    else if (!bRun && m_nSource) {
        g_source_remove(m_nSource);
        m_nSource = 0;
    }
}

int CRVNSteppedClock::OnIdle(void* pData)
{
    CRVNSteppedClock* self = static_cast<CRVNSteppedClock*>(pData);
    const unsigned int nSource = self->m_nSource;
    // Several instants a turn of the loop, so that its own round (its
    // poll, the X connection's checks) costs little; X events and wall
    // timers come between turns.
    const gint64 end = g_get_monotonic_time() + 2000;
    while (self->m_nSource == nSource && self->Step() && g_get_monotonic_time() < end) {
    }
    // A hold, the last timer stopped or the driving stopped removed the
    // source meanwhile.
    return self->m_nSource == nSource ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

// CRVNClockTimer

void CRVNClockTimer::SetClock(IRVNClock* pClock)
{
    Stop();
    m_pClock = pClock;
}

bool CRVNClockTimer::Start(uint32_t dwPeriod, uint32_t dwOrder)
{
    Stop();
    if (!dwPeriod)
        return false;
    m_dwPeriod = dwPeriod;
    m_dwId = GetClock().StartTimer(dwPeriod, this, dwOrder);
    return m_dwId != 0;
}

void CRVNClockTimer::Stop()
{
    if (!m_dwId)
        return;
    const uint32_t dwId = m_dwId;
    m_dwId = 0;
    GetClock().StopTimer(dwId);
}

void CRVNClockTimer::OnClockTimer(uint32_t dwTimerId)
{
    if (dwTimerId == m_dwId)
        Notify();
}
