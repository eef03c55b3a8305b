// Timer wrapper bound to the timer queue of the thread of its first Schedule.
#include "toolkit/CmTimerWrapperID.h"

#include "toolkit/CmThread.h"
#include "toolkit/CmThreadManager.h"

// Connects a sink to a thread's timer queue: Schedule registers the wrapper as handler with the
// sink as token, and OnTimeout turns that token back into the sink and calls it.
CCmTimerWrapperIDSink::~CCmTimerWrapperIDSink() = default;

ICmTimerQueue* CmGetCurrentThreadTimerQueue()
{
    CCmThreadManager* pManager = CCmThreadManager::Instance();
    if (!pManager)
        return nullptr;
    ACmThread* pThread = pManager->GetThread(CCmThreadManager::TT_CURRENT);
    return pThread ? pThread->GetTimerQueue() : nullptr;
}

CCmTimerWrapperID::CCmTimerWrapperID() : m_bScheduled(FALSE), m_pTimerQueue(nullptr) {}

CCmTimerWrapperID::~CCmTimerWrapperID()
{
    // The queue was given a raw pointer to this object, so a pending timer must go before the
    // memory does.
    Cancel();
}

CmResult CCmTimerWrapperID::Schedule(CCmTimerWrapperIDSink* aSink, const CCmTimeValue& aInterval, DWORD aCount)
{
    CM_ASSERTE(aSink);
    // Looked up once: later calls reuse this queue, whichever thread makes them.
    if (!m_pTimerQueue)
        m_pTimerQueue = CmGetCurrentThreadTimerQueue();
    if (!m_pTimerQueue) {
        CM_ERROR_TRACE_THIS("CCmTimerWrapperID::Schedule, this thread doesn't suppport TimerQueue!");
        return CM_ERROR_NULL_POINTER;
    }

    CmResult rv = m_pTimerQueue->ScheduleTimer(this, aSink, aInterval, aCount);
    // CM_ERROR_FOUND counts as success, since the handler's earlier timer was replaced.
    if (rv == CM_OK || rv == CM_ERROR_FOUND)
        m_bScheduled = TRUE;
    return rv;
}

CmResult CCmTimerWrapperID::Cancel()
{
    if (!m_bScheduled)
        return CM_OK;
    // Cleared before the queue is asked, so a repeated Cancel returns CM_OK without reaching it.
    m_bScheduled = FALSE;
    if (!m_pTimerQueue)
        return CM_ERROR_NULL_POINTER;
    return m_pTimerQueue->CancelTimer(this);
}

void CCmTimerWrapperID::OnTimeout(const CCmTimeValue& /*aCurTime*/, void* aArg)
{
    CM_ASSERTE(m_bScheduled);
    CCmTimerWrapperIDSink* pSink = static_cast<CCmTimerWrapperIDSink*>(aArg);
    CM_ASSERTE_RETURN_VOID(pSink);
    pSink->OnTimer(this);
}
