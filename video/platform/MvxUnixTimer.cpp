// Polled timers and the per-thread timer managers of the video engine.
#include "video/platform/MvxUnixTimer.h"

#include <sys/time.h>

#include "video/platform/MvxTrace.h"

std::vector<CMvxUnixTimerMgr*> g_listTimerMgr;
CMvxMutex g_lockTimerMgr;

namespace {
DWORD IntervalAsStored(DWORD dwInterval)
{
    return dwInterval == 0 ? 1 : dwInterval;
}

// Thread ids are traced as unsigned decimal numbers.
unsigned long ThreadIdForTrace(pthread_t tid)
{
    return static_cast<unsigned long>(tid);
}
}  // namespace

CMvxUnixTimer::CMvxUnixTimer(DWORD dwTimerId, DWORD dwInterval, pTimerCallback pfnCallback, void* pdata)
    : m_dwTimerRef(0),
      m_dwNowSecond(GetTickCount()),
      m_dwTimerId(dwTimerId),
      m_dwInterval(IntervalAsStored(dwInterval)),
      m_pdata(pdata),
      m_pfnCallback(pfnCallback)
{
    MVX_INFO_TRACE("CMvxUnixTimer::CMvxUnixTimer() dwTimerId = " << dwTimerId << ", dwInterval = " << dwInterval);
}

CMvxUnixTimer::~CMvxUnixTimer()
{
    MVX_INFO_TRACE("CMvxUnixTimer::~CMvxUnixTimer() dwTimerId = " << m_dwTimerId << ", dwInterval = " << m_dwInterval);
    m_dwTimerRef = 0;
}

void CMvxUnixTimer::OnTimer(DWORD dwTimerId, DWORD)
{
    if (m_pfnCallback)
        m_pfnCallback(dwTimerId, m_pdata);
}

DWORD CMvxUnixTimer::GetTickCount()
{
    timeval tv;
    if (gettimeofday(&tv, nullptr) != 0)
        return 0;
    return static_cast<DWORD>(tv.tv_sec) * 1000u + static_cast<DWORD>(tv.tv_usec / 1000);
}

DWORD CMvxUnixTimer::AddTimerRef()
{
    return ++m_dwTimerRef;
}

DWORD CMvxUnixTimer::DecTimerRef()
{
    if (m_dwTimerRef > 0)
        --m_dwTimerRef;
    return m_dwTimerRef;
}

MVX_BOOL CMvxUnixTimer::IsExist(DWORD dwTimerId, DWORD dwInterval, pTimerCallback pfnCallback, void* pdata) const
{
    return m_dwTimerId == dwTimerId && m_dwInterval == dwInterval && m_pfnCallback == pfnCallback && m_pdata == pdata
               ? TRUE
               : FALSE;
}

void CMvxUnixTimer::Reset()
{
    m_dwNowSecond = GetTickCount();
}

MVX_BOOL CMvxUnixTimer::Timer()
{
    // Unsigned difference: correct across the wrap of the millisecond count.
    DWORD elapsed = GetTickCount() - m_dwNowSecond;
    if (elapsed < m_dwInterval)
        return FALSE;
    OnTimer(m_dwTimerId, m_dwInterval);
    m_dwNowSecond = GetTickCount();
    return TRUE;
}

CMvxUnixTimerMgr::CMvxUnixTimerMgr() : m_dwTimerRef(0), m_threadId(pthread_self()), m_nPollDepth(0)
{
    MVX_INFO_TRACE("CMvxUnixTimerMgr::CMvxUnixTimerMgr() threadId = " << ThreadIdForTrace(m_threadId));
}

CMvxUnixTimerMgr::~CMvxUnixTimerMgr()
{
    Release();
    MVX_INFO_TRACE("CMvxUnixTimerMgr::~CMvxUnixTimerMgr() threadId = " << ThreadIdForTrace(pthread_self()));
}

void CMvxUnixTimerMgr::Unlink_l(std::list<CMvxUnixTimer*>::iterator aEntry)
{
    if (m_nPollDepth > 0)
        *aEntry = nullptr;
    else
        m_listTimer.erase(aEntry);
}

void CMvxUnixTimerMgr::Compact_l()
{
    m_listTimer.remove(nullptr);
    std::list<CMvxUnixTimer*> retired;
    retired.swap(m_listRetired);
    for (CMvxUnixTimer* timer : retired)
        delete timer;
}

void CMvxUnixTimerMgr::Release()
{
    CMvxMutexGuardT<CMvxMutex> guard(m_listLock);
    for (auto it = m_listTimer.begin(); it != m_listTimer.end(); ++it) {
        if (!*it)
            continue;
        if (m_nPollDepth > 0)
            m_listRetired.push_back(*it);
        else
            delete *it;
        *it = nullptr;
    }
    if (m_nPollDepth == 0)
        m_listTimer.clear();
}

void CMvxUnixTimerMgr::SetTimer(DWORD dwTimerId, DWORD dwInterval, pTimerCallback pfnCallback, void* pdata)
{
    MVX_INFO_TRACE("CMvxUnixTimerMgr::SetTimer() dwTimerId = " << dwTimerId << ", dwInterval = " << dwInterval);
    CMvxMutexGuardT<CMvxMutex> guard(m_listLock);
    CMvxUnixTimer* timer = FindTimer(dwTimerId, dwInterval, pfnCallback, pdata);
    if (timer) {
        timer->AddTimerRef();
        return;
    }
    timer = new CMvxUnixTimer(dwTimerId, dwInterval, pfnCallback, pdata);
    timer->AddTimerRef();
    AddTimer(timer);
}

void CMvxUnixTimerMgr::KillTimer(DWORD dwTimerId, DWORD dwInterval, pTimerCallback pfnCallback, void* pdata)
{
    MVX_INFO_TRACE("CMvxUnixTimerMgr::KillTimer() dwTimerId = " << dwTimerId << ", dwInterval = " << dwInterval);
    CMvxMutexGuardT<CMvxMutex> guard(m_listLock);
    CMvxUnixTimer* timer = FindTimer(dwTimerId, dwInterval, pfnCallback, pdata);
    if (!timer || timer->DecTimerRef() != 0)
        return;
    RemoveTimer(timer);
    // A timer whose own callback kills it is still running: it goes only
    // once the poll has ended.
    if (m_nPollDepth > 0)
        m_listRetired.push_back(timer);
    else
        delete timer;
}

void CMvxUnixTimerMgr::HeartBeat()
{
    CMvxMutexGuardT<CMvxMutex> guard(m_listLock);
    ++m_nPollDepth;
    // Timers appended by a callback are looked at in the same walk; killed
    // ones leave an empty entry behind, so the walk's position stays valid.
    for (auto it = m_listTimer.begin(); it != m_listTimer.end(); ++it) {
        if (*it)
            (*it)->Timer();
    }
    if (--m_nPollDepth == 0)
        Compact_l();
}

CMvxUnixTimer* CMvxUnixTimerMgr::FindTimer(DWORD dwTimerId, DWORD dwInterval, pTimerCallback pfnCallback, void* pdata)
{
    DWORD interval = IntervalAsStored(dwInterval);
    for (CMvxUnixTimer* timer : m_listTimer) {
        if (timer && timer->IsExist(dwTimerId, interval, pfnCallback, pdata))
            return timer;
    }
    return nullptr;
}

void CMvxUnixTimerMgr::AddTimer(CMvxUnixTimer* pTimer)
{
    m_listTimer.push_back(pTimer);
}

void CMvxUnixTimerMgr::RemoveTimer(CMvxUnixTimer* pTimer)
{
    for (auto it = m_listTimer.begin(); it != m_listTimer.end(); ++it) {
        if (*it == pTimer) {
            Unlink_l(it);
            return;
        }
    }
}

CMvxUnixTimerMgr* GetUnixTimerMgr(signed char bCreate)
{
    pthread_t self = pthread_self();
    for (CMvxUnixTimerMgr* mgr : g_listTimerMgr) {
        if (pthread_equal(mgr->GetThreadId(), self))
            return mgr;
    }
    if (!bCreate)
        return nullptr;
    CMvxUnixTimerMgr* mgr = new CMvxUnixTimerMgr();
    g_listTimerMgr.push_back(mgr);
    return mgr;
}

namespace {
void DestroyAllManagers_l()
{
    std::vector<CMvxUnixTimerMgr*> managers;
    managers.swap(g_listTimerMgr);
    for (CMvxUnixTimerMgr* mgr : managers)
        delete mgr;
}
}  // namespace

void SetVideoTimer(DWORD dwTimerId, DWORD dwInterval, pTimerCallback pfnCallback, void* pdata)
{
    CMvxMutexGuardT<CMvxMutex> guard(g_lockTimerMgr);
    GetUnixTimerMgr(1)->SetTimer(dwTimerId, dwInterval, pfnCallback, pdata);
}

void KillVideoTimer(DWORD dwTimerId, DWORD dwInterval, pTimerCallback pfnCallback, void* pdata)
{
    CMvxMutexGuardT<CMvxMutex> guard(g_lockTimerMgr);
    CMvxUnixTimerMgr* mgr = GetUnixTimerMgr(0);
    if (mgr)
        mgr->KillTimer(dwTimerId, dwInterval, pfnCallback, pdata);
}

void TimerHeartBeat()
{
    CMvxMutexGuardT<CMvxMutex> guard(g_lockTimerMgr);
    CMvxUnixTimerMgr* mgr = GetUnixTimerMgr(0);
    if (mgr)
        mgr->HeartBeat();
}

void InitalizeVideoTimer()
{
    MVX_INFO_TRACE("InitalizeVideoTimer() threadId = " << ThreadIdForTrace(pthread_self()));
    CMvxMutexGuardT<CMvxMutex> guard(g_lockTimerMgr);
    // Forgotten managers would be lost for good: destroy them instead.
    DestroyAllManagers_l();
}

void ReleaseVideoTimer()
{
    MVX_INFO_TRACE("ReleaseVideoTimer() threadId = " << ThreadIdForTrace(pthread_self()));
    CMvxMutexGuardT<CMvxMutex> guard(g_lockTimerMgr);
    DestroyAllManagers_l();
}
