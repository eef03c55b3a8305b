// Events, event queues and ordered timer queues of the video engine's task
// threads. Any thread may post to an event queue; a timer queue has no lock
// and is used only on the thread that owns it.
#pragma once

#include <pthread.h>

#include <list>

#include "video/platform/MvxDef.h"
#include "video/platform/MvxMutex.h"
#include "video/platform/MvxTaskSync.h"
#include "video/platform/MvxTimeValue.h"

namespace MVX_ {

// A unit of work for a task thread. Once handed to a queue it belongs to the
// queue, which ends it with OnDestorySelf after it fired or instead of firing.
class MVX_EXPORT IEvent
{
public:
    explicit IEvent(DWORD aEventType);

    // The work itself, on the queue's thread; the queue ignores the result.
    virtual int32_t OnEventFire() = 0;
    // Deletes the event by default.
    virtual void OnDestorySelf();
    virtual ~IEvent();

protected:
    DWORD m_EventType;
    pthread_t m_Tid;
};

class MVX_EXPORT IEventQueue
{
public:
    // The queue owns aEvent from this call on, whatever the result: an event
    // the queue refuses (it is stopped) is destroyed through OnDestorySelf
    // before the call returns, so the caller must not touch it afterwards.
    virtual int32_t PostEvent(IEvent* aEvent) = 0;
    // Not supported: always -1; the event is neither run nor destroyed and
    // stays the caller's.
    virtual int32_t SendEvent(IEvent* aEvent) = 0;
    virtual DWORD GetPendingEventsCount() = 0;
    virtual ~IEventQueue() = default;
};

typedef std::list<IEvent*> EventsType;

// The queue without a lock of its own; its owner serialises every call.
class MVX_EXPORT EventQueueBase : public IEventQueue
{
public:
    EventQueueBase();

    int32_t PostEvent(IEvent* aEvent) override;
    int32_t SendEvent(IEvent* aEvent) override;
    DWORD GetPendingEventsCount() override;
    ~EventQueueBase() override;

    // Later posts are refused (and their events destroyed).
    virtual void Stop();
    // Ends every queued event without firing it, oldest first.
    virtual void DestoryPendingEvents();

    // Moves up to aMaxCount events, oldest first, to the end of the caller's
    // empty list; MVX_E_FAIL when the queue is empty.
    int32_t PopPendingEvents(EventsType& aEvents, DWORD aMaxCount, DWORD* aRemainSize);
    // Takes the oldest event into aEvent, which must be null on entry.
    int32_t PopOnePendingEvent(IEvent*& aEvent, DWORD* aRemainSize);

    // Fire, then end, each event in list order.
    static int32_t ProcessEvents(const EventsType& aEvents);
    static int32_t ProcessOneEvent(IEvent* aEvent);

protected:
    // Appends unless the queue is stopped; a refused event is left to the
    // caller, who ends it through RefuseEvent outside any lock.
    bool AppendEvent_l(IEvent* aEvent);
    static void RefuseEvent(IEvent* aEvent);
    // Ends the events of a list that was taken out of the queue.
    static void DestroyEvents(EventsType& aEvents);

    EventsType m_Events;
    DWORD m_dwSize;
    bool m_bIsStopped;
};

// The queue of a task thread: posts from any thread wake the waiting owner.
class MVX_EXPORT EventQueueUsingConditionVariable : public EventQueueBase
{
public:
    EventQueueUsingConditionVariable();
    ~EventQueueUsingConditionVariable() override;

    int32_t PostEvent(IEvent* aEvent) override;
    DWORD GetPendingEventsCount() override;
    void Stop() override;
    void DestoryPendingEvents() override;

    // Waits once, up to aTimeout (null: no limit), when the queue is empty,
    // then takes up to aMaxCount events; MVX_E_FAIL and no events when the
    // queue is still empty (time-out or early wake-up).
    int32_t PopOrWaitPendingEvents(EventsType& aEvents, CCmTimeValue* aTimeout, DWORD aMaxCount);

private:
    friend class ComTaskThread;

    // Posts aEvent as the last event the queue takes and stops the queue,
    // within one hold of the queue's mutex so that no post gets in between.
    int32_t PostLastEventAndStop(IEvent* aEvent);
    int32_t Post(IEvent* aEvent, bool aStopAfter);

    CMvxMutex m_Mutex;
    ComConditionVariable m_Condition;
};

class MVX_EXPORT ITimerHandler
{
public:
    virtual void OnTimeout(const CCmTimeValue& aCurTime, void* aArg) = 0;
    virtual ~ITimerHandler() = default;
};

class MVX_EXPORT ITimerQueue
{
public:
    // aCount firings (0: without end), the first one aInterval from now.
    // MVX_E_FAIL for a null handler, for an interval that is not positive
    // with a count other than 1, and when the handler was already scheduled
    // (its registration is replaced all the same).
    virtual int32_t ScheduleTimer(ITimerHandler* aEh, void* aToken, const CCmTimeValue& aInterval, DWORD aCount) = 0;
    // MVX_E_FAIL for a null handler or one that is not scheduled.
    virtual int32_t CancelTimer(ITimerHandler* aEh) = 0;
    virtual ~ITimerQueue() = default;
};

class MVX_EXPORT IObserver
{
public:
    virtual void OnObserve(const char* aTopic, void* aData) = 0;
    virtual ~IObserver() = default;
};

class MVX_EXPORT TimerQueueBase : public ITimerQueue
{
public:
    // One scheduled handler; a queue holds at most one node per handler.
    struct CNode
    {
        ITimerHandler* m_pEh = nullptr;
        void* m_pToken = nullptr;
        CCmTimeValue m_tvExpired;
        CCmTimeValue m_tvInterval;
        // Firings left; 0xFFFFFFFF means without end.
        DWORD m_dwCount = 0;
    };

    explicit TimerQueueBase(IObserver* aObserver);

    int32_t ScheduleTimer(ITimerHandler* aEh, void* aToken, const CCmTimeValue& aInterval, DWORD aCount) override;
    int32_t CancelTimer(ITimerHandler* aEh) override;
    ~TimerQueueBase() override;

    // Calls every handler that is due, earliest first, each after its node
    // has been re-queued and with no lock held, so a handler may schedule or
    // cancel any timer of this queue, itself included. Missed periods are
    // skipped. Stores the time to the next expiry (s_tvMax when none) and
    // returns the number of handlers called.
    int CheckExpire(CCmTimeValue* aRemainTime);
    // The earliest expiry, or s_tvMax when the queue is empty.
    CCmTimeValue GetEarliestTime();

protected:
    // 1 when an old node of the same handler was replaced, else 0.
    virtual int PushNode_l(const CNode& aNode) = 0;
    // 0 when the handler's node was removed, 1 when there was none.
    virtual int EraseNode_l(ITimerHandler* aEh) = 0;
    virtual int RePushNode_l(const CNode& aNode) = 0;
    // 0 with the first node taken out, -1 when empty.
    virtual int PopFirstNode_l(CNode& aNode) = 0;
    // 0 with the first node's expiry, -1 when empty.
    virtual int GetEarliestTime_l(CCmTimeValue& aEarliest) = 0;

    IObserver* m_pObserver;
};

// Nodes kept in order of expiry, earliest first; among equal expiry times the
// node pushed last comes first.
class MVX_EXPORT TimerQueueOrderedList : public TimerQueueBase
{
public:
    explicit TimerQueueOrderedList(IObserver* aObserver);
    ~TimerQueueOrderedList() override;

protected:
    int PushNode_l(const CNode& aNode) override;
    int EraseNode_l(ITimerHandler* aEh) override;
    int RePushNode_l(const CNode& aNode) override;
    int PopFirstNode_l(CNode& aNode) override;
    int GetEarliestTime_l(CCmTimeValue& aEarliest) override;

private:
    std::list<CNode> m_Nodes;
};

}  // namespace MVX_
