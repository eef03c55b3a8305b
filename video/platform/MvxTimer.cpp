// Engine timer on a task thread of its own.
#include "video/platform/MvxTimer.h"

#include <new>

#include "video/platform/MvxTrace.h"

namespace {

class StartTimerEvent : public MVX_::IEvent
{
public:
    StartTimerEvent(CMvxTimer* aTimer, CMvxTimerSink* aSink, const MVX_::CCmTimeValue& aInterval, DWORD aCount)
        : IEvent(0), m_pTimer(aTimer), m_pSink(aSink), m_Interval(aInterval), m_Count(aCount)
    {
    }

    int32_t OnEventFire() override
    {
        m_pTimer->DoSchedule(m_pSink, m_Interval, m_Count);
        return 0;
    }

private:
    CMvxTimer* m_pTimer;
    CMvxTimerSink* m_pSink;
    MVX_::CCmTimeValue m_Interval;
    DWORD m_Count;
};

class StopTimerEvent : public MVX_::IEvent
{
public:
    explicit StopTimerEvent(CMvxTimer* aTimer) : IEvent(0), m_pTimer(aTimer) {}

    int32_t OnEventFire() override
    {
        if (m_pTimer)
            m_pTimer->DoUnSchedule();
        return 0;
    }

private:
    CMvxTimer* m_pTimer;
};

}  // namespace

std::atomic<int32_t> CMvxTimer::slRef(0);

CMvxTimer::CMvxTimer() : m_bScheduled(false), m_pThread(nullptr), m_pSink(nullptr)
{
    int32_t count = ++slRef;
    MVX_INFO_TRACE("CMvxTimer::CMvxTimer(),lref=" << count << ",this=" << this);
}

CMvxTimer::~CMvxTimer()
{
    Cancel();
    int32_t count = --slRef;
    MVX_INFO_TRACE("CMvxTimer::~CMvxTimer(),lref=" << count << ",this=" << this);
}

int32_t CMvxTimer::Schedule(CMvxTimerSink* aSink, const MVX_::CCmTimeValue& aInterval, DWORD aCount)
{
    CMvxTimerSink* pSink = aSink;
    MVX_ASSERTE_RETURN(pSink, MVX_E_POINTER);
    // The timer queue would refuse this on the timer thread, where nobody
    // hears of it; refuse it here instead.
    MVX_ASSERTE_RETURN(aInterval > MVX_::CCmTimeValue::s_tvZero || aCount == 1, MVX_E_INVALIDARG);

    m_pSink = aSink;
    if (!m_pThread) {
        m_pThread = new (std::nothrow) MVX_::ComTaskThread();
        MVX_ASSERTE_RETURN(m_pThread, MVX_E_OUTOFMEMORY);
        int32_t ret = m_pThread->Create(1, MVX_::TF_JOINABLE);
        if (ret != MVX_S_OK) {
            MVX_ASSERTE(ret == MVX_S_OK);
            m_pThread->Destory();
            m_pThread = nullptr;
            return MVX_E_FAIL;
        }
    }

    StartTimerEvent* pEvent = new (std::nothrow) StartTimerEvent(this, aSink, aInterval, aCount);
    if (!pEvent)
        return MVX_E_OUTOFMEMORY;
    // Marked before the post, which publishes it to the timer thread: a
    // callback may already Cancel there.
    bool wasScheduled = m_bScheduled;
    m_bScheduled = true;
    if (m_pThread->GetEventQueue()->PostEvent(pEvent) != MVX_S_OK) {
        m_bScheduled = wasScheduled;
        return MVX_E_FAIL;
    }
    return MVX_S_OK;
}

int32_t CMvxTimer::Cancel()
{
    if (!m_bScheduled)
        return MVX_S_OK;
    if (!m_pThread || !m_pThread->GetEventQueue())
        return MVX_E_FAIL;

    if (pthread_equal(pthread_self(), m_pThread->GetThreadId())) {
        // Inside OnTimer: the thread cannot join itself. The registration is
        // dropped here and now, and the thread frees itself when its loop
        // ends, so nothing it runs later refers to this timer.
        DoUnSchedule();
        m_pThread->Stop(nullptr);
        m_pThread->DestroyOnExit();
    } else {
        StopTimerEvent* pEvent = new (std::nothrow) StopTimerEvent(this);
        if (pEvent)
            m_pThread->GetEventQueue()->PostEvent(pEvent);
        m_pThread->Stop(nullptr);
        if (m_pThread->Join() == MVX_S_OK)
            m_pThread->Destory();
    }
    m_pThread = nullptr;
    m_bScheduled = false;
    return MVX_S_OK;
}

void CMvxTimer::DoSchedule(CMvxTimerSink* aSink, const MVX_::CCmTimeValue& aInterval, DWORD aCount)
{
    CMvxTimerSink* pSink = aSink;
    MVX_ASSERTE_RETURN_VOID(pSink);
    MVX_::ITimerQueue* pQueue = GetQueue();
    MVX_ASSERTE_RETURN_VOID(pQueue);
    pQueue->ScheduleTimer(this, aSink, aInterval, aCount);
}

void CMvxTimer::DoUnSchedule()
{
    MVX_::ITimerQueue* pQueue = GetQueue();
    MVX_ASSERTE_RETURN_VOID(pQueue);
    pQueue->CancelTimer(this);
}

void CMvxTimer::OnTimeout(const MVX_::CCmTimeValue&, void* aArg)
{
    void* pArg = aArg;
    MVX_ASSERTE_RETURN_VOID(pArg);
    static_cast<CMvxTimerSink*>(pArg)->OnTimer(this);
}

MVX_::ITimerQueue* CMvxTimer::GetQueue()
{
    MVX_ASSERTE_RETURN(m_pThread, nullptr);
    return m_pThread->GetTimerQueue();
}
