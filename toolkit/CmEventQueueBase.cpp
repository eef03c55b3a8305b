// Event base, queue logic with its slow-event and long-queue diagnostics,
// the two locked queues and the synchronous-send wrapper.
#include "toolkit/CmEventQueueBase.h"

#include <new>

#include "toolkit/CmTrace.h"

namespace {

// The queue-length check runs at most once per period and warns above the threshold.
const CCmTimeValue kQueueSizeCheckPeriod(3, 0);
constexpr DWORD kQueueSizeWarnThreshold = 100;

}  // namespace

ICmEvent::ICmEvent(EVENT_TYPE aEventType)
    : m_EventType(aEventType), m_Tid(CCmThreadManager::GetThreadSelfId())
{
}

void ICmEvent::OnDestorySelf()
{
    delete this;
}

ICmEvent::~ICmEvent() = default;

ICmEventQueue::~ICmEventQueue() = default;

const CCmTimeValue CCmEventQueueBase::s_tvReportInterval(0, 50000);

CCmEventQueueBase::CCmEventQueueBase()
    : m_dwSize(0), m_tvReportSize(CCmTimeValue::GetTimeOfDay()), m_Tid(0), m_bIsStopped(FALSE)
{
}

CCmEventQueueBase::~CCmEventQueueBase()
{
    CCmEventQueueBase::DestoryPendingEvents();
}

CmResult CCmEventQueueBase::PostEvent(ICmEvent* aEvent, EPriority /*aPri*/)
{
    CM_ASSERTE_RETURN(aEvent, CM_ERROR_INVALID_ARG);
    if (IsStopped()) {
        CM_WARNING_TRACE_THIS("CCmEventQueueBase::PostEvent, has been stopped.");
        aEvent->OnDestorySelf();
        return CM_ERROR_NOT_INITIALIZED;
    }

    m_Events.push_back(aEvent);
    const DWORD dwSize = m_dwSize.fetch_add(1, std::memory_order_relaxed) + 1;

    const CCmTimeValue tvNow = CCmTimeValue::GetTimeOfDay();
    if (tvNow - m_tvReportSize > kQueueSizeCheckPeriod) {
        if (dwSize > kQueueSizeWarnThreshold) {
            CM_WARNING_TRACE_THIS("CCmEventQueueBase::PostEvent, m_dwSize=" << dwSize << " m_Tid="
                                  << static_cast<unsigned long>(m_Tid.load(std::memory_order_relaxed)));
        }
        m_tvReportSize = tvNow;
    }
    return CM_OK;
}

CmResult CCmEventQueueBase::SendEvent(ICmEvent* aEvent)
{
    CM_ASSERTE_RETURN(aEvent, CM_ERROR_INVALID_ARG);
    if (IsStopped()) {
        CM_WARNING_TRACE_THIS("CCmEventQueueBase::SendEvent, has been stopped.");
        aEvent->OnDestorySelf();
        return CM_ERROR_NOT_INITIALIZED;
    }

    const CM_THREAD_ID tidOwner = m_Tid.load(std::memory_order_acquire);
    if (tidOwner != 0 && CCmThreadManager::IsEqualCurrentThread(tidOwner)) {
        CmResult rv = aEvent->OnEventFire();
        aEvent->OnDestorySelf();
        return rv;
    }

    CCmEventSynchronous* pSync = new (std::nothrow) CCmEventSynchronous(aEvent, this);
    if (!pSync) {
        aEvent->OnDestorySelf();
        return CM_ERROR_OUT_OF_MEMORY;
    }
    CmResult rv = PostEvent(pSync, EPRIORITY_NORMAL);
    if (rv != CM_OK && pSync->m_bHasDestoryed.load(std::memory_order_acquire)) {
        // The refusal destroyed the wrapped event and let go of the queue's
        // side; letting go of ours frees the wrapper.
        pSync->ReleaseSender();
        return rv;
    }
    // A reactor queues the event before its wake-up, and answers that
    // wake-up's failure: the event still runs later, and may write into the
    // sender's frame, so the sender waits for it as for any other.
    return pSync->WaitResultAndDeleteThis();
}

DWORD CCmEventQueueBase::GetPendingEventsCount()
{
    return m_dwSize.load(std::memory_order_relaxed);
}

void CCmEventQueueBase::Stop()
{
    m_bIsStopped.store(TRUE, std::memory_order_release);
}

void CCmEventQueueBase::Reset2CurrentThreadId()
{
    m_Tid.store(CCmThreadManager::GetThreadSelfId(), std::memory_order_release);
}

CmResult CCmEventQueueBase::ProcessEvents(const EventsType& aEvents)
{
    for (ICmEvent* pEvent : aEvents)
        ProcessOneEvent(pEvent);
    return CM_OK;
}

CmResult CCmEventQueueBase::ProcessOneEvent(ICmEvent* aEvent)
{
    CM_ASSERTE_RETURN(aEvent, CM_ERROR_INVALID_ARG);

    const CCmTimeValue tvStart = CCmTimeValue::GetTimeOfDay();
    aEvent->OnEventFire();
    aEvent->OnDestorySelf();
    const CCmTimeValue tvSpan = CCmTimeValue::GetTimeOfDay() - tvStart;
    if (tvSpan > s_tvReportInterval) {
        CM_WARNING_TRACE_THIS("CCmEventQueueBase::ProcessOneEvent, report, sec="
                              << tvSpan.GetSec() << " usec=" << tvSpan.GetUsec()
                              << " aEvent=" << static_cast<const void*>(aEvent)
                              << " m_dwSize=" << GetPendingEventsCount());
    }
    return CM_OK;
}

void CCmEventQueueBase::DestoryPendingEvents()
{
    DestroyPendingUnder(nullptr);
}

void CCmEventQueueBase::DestroyPendingUnder(CCmMutexThread* aMutex)
{
    EventsType events;
    if (aMutex)
        aMutex->Lock();
    events.swap(m_Events);
    m_dwSize.store(0, std::memory_order_relaxed);
    if (aMutex)
        aMutex->UnLock();
    for (ICmEvent* pEvent : events)
        pEvent->OnDestorySelf();
}

CmResult CCmEventQueueBase::PopPendingEvents(EventsType& aEvents, DWORD aMaxCount, DWORD* aRemainSize)
{
    CM_ASSERTE(aEvents.empty());
    CM_ASSERTE(aMaxCount > 0);

    const DWORD dwSize = m_dwSize.load(std::memory_order_relaxed);
    if (dwSize == 0)
        return CM_ERROR_NOT_FOUND;

    if (aMaxCount < dwSize) {
        auto itEnd = m_Events.begin();
        std::advance(itEnd, aMaxCount);
        aEvents.splice(aEvents.end(), m_Events, m_Events.begin(), itEnd);
        m_dwSize.store(dwSize - aMaxCount, std::memory_order_relaxed);
    } else {
        aEvents.swap(m_Events);
        m_dwSize.store(0, std::memory_order_relaxed);
    }
    if (aRemainSize)
        *aRemainSize = m_dwSize.load(std::memory_order_relaxed);
    return CM_OK;
}

CmResult CCmEventQueueBase::PopOnePendingEvent(ICmEvent*& aEvent, DWORD* aRemainSize)
{
    CM_ASSERTE(!aEvent);
    if (m_Events.empty())
        return CM_ERROR_NOT_FOUND;
    aEvent = m_Events.front();
    m_Events.pop_front();
    const DWORD dwRemain = m_dwSize.fetch_sub(1, std::memory_order_relaxed) - 1;
    if (aRemainSize)
        *aRemainSize = dwRemain;
    return CM_OK;
}

CCmEventQueueUsingMutex::~CCmEventQueueUsingMutex()
{
    DestoryPendingEvents();
}

CmResult CCmEventQueueUsingMutex::PostEvent(ICmEvent* aEvent, EPriority aPri)
{
    CCmMutexGuardT<CCmMutexThread> guard(m_Mutex);
    return CCmEventQueueBase::PostEvent(aEvent, aPri);
}

CmResult CCmEventQueueUsingMutex::PostEventWithOldSize(ICmEvent* aEvent, EPriority aPri, DWORD* aOldSize)
{
    CCmMutexGuardT<CCmMutexThread> guard(m_Mutex);
    if (aOldSize)
        *aOldSize = m_dwSize.load(std::memory_order_relaxed);
    return CCmEventQueueBase::PostEvent(aEvent, aPri);
}

CmResult CCmEventQueueUsingMutex::PopPendingEventsWithoutWait(EventsType& aEvents, DWORD aMaxCount,
                                                             DWORD* aRemainSize)
{
    CCmMutexGuardT<CCmMutexThread> guard(m_Mutex);
    return PopPendingEvents(aEvents, aMaxCount, aRemainSize);
}

void CCmEventQueueUsingMutex::DestoryPendingEvents()
{
    DestroyPendingUnder(&m_Mutex);
}

CCmEventQueueUsingConditionVariable::CCmEventQueueUsingConditionVariable() : m_Condition(m_Mutex) {}

CCmEventQueueUsingConditionVariable::~CCmEventQueueUsingConditionVariable()
{
    DestoryPendingEvents();
}

CmResult CCmEventQueueUsingConditionVariable::PostEvent(ICmEvent* aEvent, EPriority aPri)
{
    CmResult rv;
    {
        CCmMutexGuardT<CCmMutexThread> guard(m_Mutex);
        rv = CCmEventQueueBase::PostEvent(aEvent, aPri);
    }
    if (rv == CM_OK)
        m_Condition.Signal();
    return rv;
}

CmResult CCmEventQueueUsingConditionVariable::PopOrWaitPendingEvents(EventsType& aEvents, CCmTimeValue* aTimeout,
                                                                    DWORD aMaxCount)
{
    CCmMutexGuardT<CCmMutexThread> guard(m_Mutex);
    if (m_Events.empty()) {
        CmResult rvWait = m_Condition.Wait(aTimeout);
        if (rvWait != CM_OK && rvWait != CM_ERROR_TIMEOUT) {
            CM_ERROR_TRACE_THIS("CCmEventQueueUsingConditionVariable::PopOrWaitPendingEvents,m_Events is not empty. nSize="
                                << GetPendingEventsCount() << " rv=" << rvWait);
        }
    }
    return PopPendingEvents(aEvents, aMaxCount, nullptr);
}

void CCmEventQueueUsingConditionVariable::DestoryPendingEvents()
{
    DestroyPendingUnder(&m_Mutex);
}

CCmEventSynchronous::CCmEventSynchronous(ICmEvent* aEventPost, CCmEventQueueBase* aEventQueue)
    : ICmEvent(0),
      m_pEventPost(aEventPost),
      m_Result(CM_ERROR_NOT_AVAILABLE),
      m_pEventQueue(aEventQueue),
      m_bHasDestoryed(FALSE),
      m_nHolders(2),
      m_bSignalled(FALSE),
      m_SendEvent(FALSE, FALSE)
{
    CM_ASSERTE(m_pEventPost);
    CM_ASSERTE(m_pEventQueue);
}

CmResult CCmEventSynchronous::OnEventFire()
{
    m_Result = m_pEventPost ? m_pEventPost->OnEventFire() : CM_ERROR_NULL_POINTER;
    m_bSignalled.store(TRUE, std::memory_order_release);
    m_SendEvent.Signal();
    return m_Result;
}

void CCmEventSynchronous::OnDestorySelf()
{
    m_bHasDestoryed.store(TRUE, std::memory_order_release);
    if (m_pEventPost) {
        m_pEventPost->OnDestorySelf();
        m_pEventPost = nullptr;
    }
    // Destroyed unfired (the owner's loop ended with it still queued, or the
    // post was refused): the sender would otherwise wait for ever. It wakes
    // with CM_ERROR_NOT_AVAILABLE.
    if (!m_bSignalled.load(std::memory_order_relaxed)) {
        m_bSignalled.store(TRUE, std::memory_order_release);
        m_SendEvent.Signal();
    }
    Release();
}

CCmEventSynchronous::~CCmEventSynchronous()
{
    if (m_pEventPost)
        m_pEventPost->OnDestorySelf();
}

void CCmEventSynchronous::Release()
{
    if (m_nHolders.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void CCmEventSynchronous::ReleaseSender()
{
    Release();
}

CmResult CCmEventSynchronous::WaitResultAndDeleteThis()
{
    CmResult rv = CM_OK;
    while (rv == CM_OK && !m_bSignalled.load(std::memory_order_acquire))
        rv = m_SendEvent.Wait();
    if (rv != CM_OK) {
        CM_WARNING_TRACE_THIS("CCmEventSynchronous::WaitResultAndDeleteThis, m_SendEvent.Wait() failed!");
        Release();
        return rv;
    }
    const CmResult rvEvent = m_Result;
    // The queue is not touched again: once the sender is woken its owner may
    // end and destroy it. Letting go of our side frees the wrapper when the
    // queue has let go of its side, or leaves it to the queue.
    Release();
    return rvEvent;
}
