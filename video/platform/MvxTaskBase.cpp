// Event queues and the ordered timer queue of the task framework.
#include "video/platform/MvxTaskBase.h"

#include "video/platform/MvxTimeValueUsec.h"
#include "video/platform/MvxTrace.h"

namespace MVX_ {

namespace {
// Queues events for a task thread and fires timers when they are due. Posted events wait in a
// list, are popped in order of arrival, then run and ended; a stopped queue refuses new ones but
// still gives out those it holds. EventQueueUsingConditionVariable adds a lock and a wait to the
// plain queue. CheckExpire drives the timers: it takes due nodes from a list sorted by expiry,
// puts repeating ones back and calls the handlers. The timer code takes no lock of its own, so its
// users must keep threads apart.
const DWORD kCountWithoutEnd = 0xFFFFFFFF;
}  // namespace

IEvent::IEvent(DWORD aEventType) : m_EventType(aEventType), m_Tid(pthread_self()) {}

IEvent::~IEvent() = default;

void IEvent::OnDestorySelf()
{
    // This form needs an event made with new.
    delete this;
}

EventQueueBase::EventQueueBase() : m_dwSize(0), m_bIsStopped(false) {}

EventQueueBase::~EventQueueBase()
{
    EventQueueBase::DestoryPendingEvents();
}

// Takes no lock, so Post calls it with m_Mutex held. On false the event still belongs to the
// caller.
bool EventQueueBase::AppendEvent_l(IEvent* aEvent)
{
    if (m_bIsStopped)
        return false;
    m_Events.push_back(aEvent);
    ++m_dwSize;
    return true;
}

void EventQueueBase::RefuseEvent(IEvent* aEvent)
{
    MVX_WARNING_TRACE("EventQueueBase::PostEvent, has been stopped.");
    aEvent->OnDestorySelf();
}

void EventQueueBase::DestroyEvents(EventsType& aEvents)
{
    for (IEvent* event : aEvents)
        event->OnDestorySelf();
    aEvents.clear();
}

// Takes ownership of a non-null event whatever the result: a refused one is already ended when
// MVX_E_FAIL comes back, so the poster must not use it again.
int32_t EventQueueBase::PostEvent(IEvent* aEvent)
{
    MVX_ASSERTE_RETURN(aEvent, MVX_E_FAIL);
    if (!AppendEvent_l(aEvent)) {
        RefuseEvent(aEvent);
        return MVX_E_FAIL;
    }
    return MVX_S_OK;
}

int32_t EventQueueBase::SendEvent(IEvent*)
{
    // The event is neither run nor ended and stays with the caller.
    return -1;
}

DWORD EventQueueBase::GetPendingEventsCount()
{
    return m_dwSize;
}

void EventQueueBase::Stop()
{
    m_bIsStopped = true;
}

void EventQueueBase::DestoryPendingEvents()
{
    EventsType events;
    // Swapped out first, so an event that posts another while it ends does not change the list
    // being walked.
    events.swap(m_Events);
    m_dwSize = 0;
    DestroyEvents(events);
}

int32_t EventQueueBase::PopPendingEvents(EventsType& aEvents, DWORD aMaxCount, DWORD* aRemainSize)
{
    MVX_ASSERTE(aEvents.empty());
    MVX_ASSERTE(aMaxCount > 0);
    if (m_dwSize == 0)
        return MVX_E_FAIL;

    // With five events, a maximum of 3 moves three and leaves 2; a maximum of 5 or more splices
    // the whole list over in one step.
    if (m_dwSize > aMaxCount) {
        for (DWORD i = 0; i < aMaxCount; ++i) {
            aEvents.push_back(m_Events.front());
            m_Events.pop_front();
            --m_dwSize;
        }
    } else {
        aEvents.splice(aEvents.end(), m_Events);
        m_dwSize = 0;
    }
    if (aRemainSize)
        *aRemainSize = m_dwSize;
    return MVX_S_OK;
}

int32_t EventQueueBase::PopOnePendingEvent(IEvent*& aEvent, DWORD* aRemainSize)
{
    MVX_ASSERTE(!aEvent);
    if (m_dwSize == 0)
        return MVX_E_FAIL;
    aEvent = m_Events.front();
    m_Events.pop_front();
    --m_dwSize;
    if (aRemainSize)
        *aRemainSize = m_dwSize;
    return MVX_S_OK;
}

int32_t EventQueueBase::ProcessEvents(const EventsType& aEvents)
{
    // The list keeps its pointers although the events have been ended, so the caller must clear it
    // before popping into it again.
    for (IEvent* event : aEvents)
        ProcessOneEvent(event);
    return MVX_S_OK;
}

int32_t EventQueueBase::ProcessOneEvent(IEvent* aEvent)
{
    MVX_ASSERTE_RETURN(aEvent, MVX_E_FAIL);
    aEvent->OnEventFire();
    // Ended here, so OnEventFire must not destroy the event itself.
    aEvent->OnDestorySelf();
    return MVX_S_OK;
}

EventQueueUsingConditionVariable::EventQueueUsingConditionVariable() : m_Condition(m_Mutex) {}

EventQueueUsingConditionVariable::~EventQueueUsingConditionVariable()
{
    EventQueueUsingConditionVariable::DestoryPendingEvents();
}

int32_t EventQueueUsingConditionVariable::PostEvent(IEvent* aEvent)
{
    return Post(aEvent, false);
}

int32_t EventQueueUsingConditionVariable::Post(IEvent* aEvent, bool aStopAfter)
{
    MVX_ASSERTE_RETURN(aEvent, MVX_E_FAIL);
    bool accepted;
    {
        // The wake-up is given under the lock: once the lock is released the
        // task thread may run the event, end, and have its queue destroyed.
        CMvxMutexGuardT<CMvxMutex> guard(m_Mutex);
        accepted = AppendEvent_l(aEvent);
        // Set in the same hold of the lock as the append, so no other post can land behind the
        // last event.
        if (aStopAfter)
            m_bIsStopped = true;
        if (accepted)
            m_Condition.Signal();
    }
    // A refused event is ended outside the lock: its destructor is the
    // poster's code and may take locks of its own.
    if (!accepted) {
        RefuseEvent(aEvent);
        return MVX_E_FAIL;
    }
    return MVX_S_OK;
}

DWORD EventQueueUsingConditionVariable::GetPendingEventsCount()
{
    CMvxMutexGuardT<CMvxMutex> guard(m_Mutex);
    return m_dwSize;
}

void EventQueueUsingConditionVariable::Stop()
{
    CMvxMutexGuardT<CMvxMutex> guard(m_Mutex);
    m_bIsStopped = true;
}

void EventQueueUsingConditionVariable::DestoryPendingEvents()
{
    EventsType events;
    {
        CMvxMutexGuardT<CMvxMutex> guard(m_Mutex);
        events.swap(m_Events);
        m_dwSize = 0;
    }
    DestroyEvents(events);
}

int32_t EventQueueUsingConditionVariable::PostLastEventAndStop(IEvent* aEvent)
{
    return Post(aEvent, true);
}

int32_t EventQueueUsingConditionVariable::PopOrWaitPendingEvents(EventsType& aEvents, CCmTimeValue* aTimeout,
                                                                 DWORD aMaxCount)
{
    CMvxMutexGuardT<CMvxMutex> guard(m_Mutex);
    if (m_Events.empty()) {
        // A single wait, not a loop: after a timeout or a wake-up without events the pop below
        // returns MVX_E_FAIL, and the caller has to call again.
        int32_t rv = m_Condition.Wait(aTimeout);
        if (rv != MVX_S_OK && rv != MVX_TASK_WAIT_TIMEOUT) {
            MVX_ERROR_TRACE("EventQueueUsingConditionVariable::PopOrWaitPendingEvents, m_Events is not empty. nSize="
                            << m_dwSize << " rv=" << rv);
        }
    }
    return PopPendingEvents(aEvents, aMaxCount, nullptr);
}

TimerQueueBase::TimerQueueBase(IObserver* aObserver) : m_pObserver(aObserver) {}

TimerQueueBase::~TimerQueueBase() = default;

int32_t TimerQueueBase::ScheduleTimer(ITimerHandler* aEh, void* aToken, const CCmTimeValue& aInterval, DWORD aCount)
{
    MVX_ASSERTE_RETURN(aEh, MVX_E_FAIL);
    // A repeating timer needs an interval above zero, as CheckExpire divides by it; zero is
    // accepted for a single shot.
    MVX_ASSERTE_RETURN(aInterval > CCmTimeValue::s_tvZero || aCount == 1, MVX_E_FAIL);

    bool wasEmpty = false;
    if (m_pObserver) {
        CCmTimeValue earliest;
        // Taken before the push, because the observer is told only of a timer that enters an empty
        // queue.
        wasEmpty = GetEarliestTime_l(earliest) != 0;
    }

    CNode node;
    node.m_pEh = aEh;
    node.m_pToken = aToken;
    node.m_tvInterval = aInterval;
    node.m_tvExpired = CCmTimeValue::GetTimeOfDay() + aInterval;
    node.m_dwCount = aCount == 0 ? kCountWithoutEnd : aCount;
    int pushed = PushNode_l(node);

    if (m_pObserver && wasEmpty)
        m_pObserver->OnObserve("TimerQueue", nullptr);
    return pushed == 0 ? MVX_S_OK : MVX_E_FAIL;
}

int32_t TimerQueueBase::CancelTimer(ITimerHandler* aEh)
{
    MVX_ASSERTE_RETURN(aEh, MVX_E_FAIL);
    return EraseNode_l(aEh) == 0 ? MVX_S_OK : MVX_E_FAIL;
}

int TimerQueueBase::CheckExpire(CCmTimeValue* aRemainTime)
{
    // Read once, so a repeating timer put back past this moment is not due again within the same
    // call.
    const CCmTimeValue now = CCmTimeValue::GetTimeOfDay();
    int fired = 0;
    for (;;) {
        CCmTimeValue earliest;
        if (GetEarliestTime_l(earliest) != 0) {
            if (aRemainTime)
                *aRemainTime = CCmTimeValue::s_tvMax;
            return fired;
        }
        if (earliest > now) {
            if (aRemainTime)
                *aRemainTime = earliest - now;
            return fired;
        }

        CNode node;
        int nRet = PopFirstNode_l(node);
        MVX_ASSERTE(nRet == 0);
        if (node.m_dwCount != kCountWithoutEnd)
            --node.m_dwCount;

        if (node.m_dwCount != 0 && node.m_tvInterval > CCmTimeValue::s_tvZero) {
            // The first period boundary after now: periods missed while the
            // thread was busy are skipped, not made up.
            int64_t interval = MvxTotalUsec(node.m_tvInterval);
            int64_t behind = MvxTotalUsec(now) - MvxTotalUsec(node.m_tvExpired);
            // Interval 100, due at 1000, now 1250: 250 / 100 + 1 = 3 periods, so it is next due at
            // 1300. Exactly on time gives 1 period.
            int64_t periods = behind / interval + 1;
            node.m_tvExpired = MvxTimeValueFromUsec(MvxTotalUsec(node.m_tvExpired) + periods * interval);
            // Put back before OnTimeout, so that a handler can cancel or reschedule itself from
            // there; done afterwards, the push would undo its cancel.
            RePushNode_l(node);
        }

        ITimerHandler* pEh = node.m_pEh;
        MVX_ASSERTE_RETURN(pEh, MVX_E_POINTER);
        pEh->OnTimeout(now, node.m_pToken);
        ++fired;
    }
}

CCmTimeValue TimerQueueBase::GetEarliestTime()
{
    CCmTimeValue earliest;
    if (GetEarliestTime_l(earliest) != 0)
        return CCmTimeValue::s_tvMax;
    return earliest;
}

TimerQueueOrderedList::TimerQueueOrderedList(IObserver* aObserver) : TimerQueueBase(aObserver) {}

TimerQueueOrderedList::~TimerQueueOrderedList() = default;

int TimerQueueOrderedList::PushNode_l(const CNode& aNode)
{
    bool bFoundEqual = false;
    bool inserted = false;
    // One pass does both jobs: it drops the handler's older node and inserts the new one before
    // the first that expires no earlier. With A at 10 and B at 20, pushing A again for 30 leaves
    // B, A and returns 1.
    for (auto it = m_Nodes.begin(); it != m_Nodes.end();) {
        if (it->m_pEh == aNode.m_pEh) {
            MVX_ASSERTE(!bFoundEqual);
            it = m_Nodes.erase(it);
            bFoundEqual = true;
        } else {
            // Among equal times the newest node comes first.
            if (!inserted && it->m_tvExpired >= aNode.m_tvExpired) {
                m_Nodes.insert(it, aNode);
                inserted = true;
            }
            ++it;
        }
        if (bFoundEqual && inserted)
            break;
    }
    if (!inserted)
        m_Nodes.push_back(aNode);
    return bFoundEqual ? 1 : 0;
}

int TimerQueueOrderedList::EraseNode_l(ITimerHandler* aEh)
{
    for (auto it = m_Nodes.begin(); it != m_Nodes.end(); ++it) {
        // PushNode_l keeps one node per handler, so the first match is the only one.
        if (it->m_pEh == aEh) {
            m_Nodes.erase(it);
            return 0;
        }
    }
    return 1;
}

int TimerQueueOrderedList::RePushNode_l(const CNode& aNode)
{
    // No search for the same handler is needed: CheckExpire popped its node just before.
    for (auto it = m_Nodes.begin(); it != m_Nodes.end(); ++it) {
        if (it->m_tvExpired >= aNode.m_tvExpired) {
            m_Nodes.insert(it, aNode);
            return 0;
        }
    }
    m_Nodes.push_back(aNode);
    return 0;
}

int TimerQueueOrderedList::PopFirstNode_l(CNode& aNode)
{
    MVX_ASSERTE_RETURN(!m_Nodes.empty(), -1);
    aNode = m_Nodes.front();
    m_Nodes.pop_front();
    return 0;
}

int TimerQueueOrderedList::GetEarliestTime_l(CCmTimeValue& aEarliest)
{
    if (m_Nodes.empty())
        return -1;
    // Both push methods keep the list sorted by expiry, so the front is the earliest.
    aEarliest = m_Nodes.front().m_tvExpired;
    return 0;
}

}  // namespace MVX_
