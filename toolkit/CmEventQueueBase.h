// Events that carry work between toolkit threads and the queues their owner
// threads drain: the common queue logic, the two locked variants and the
// wrapper that carries a synchronous send.
#pragma once

#include <atomic>
#include <list>

#include "toolkit/CmConditionVariable.h"
#include "toolkit/CmDef.h"
#include "toolkit/CmMutex.h"
#include "toolkit/CmThreadManager.h"
#include "toolkit/CmTimeValue.h"

// Slot order is part of the contract: OnEventFire, OnDestorySelf, destructor pair.
class CM_OS_EXPORT ICmEvent
{
public:
    typedef DWORD EVENT_TYPE;

    explicit ICmEvent(EVENT_TYPE aEventType = 0);
    ICmEvent(const ICmEvent& aOther) = default;
    ICmEvent& operator=(const ICmEvent& aOther) = default;

    virtual CmResult OnEventFire() = 0;

    // Called exactly once, after firing or instead of it; the queue owns the
    // event from the post on. Objects that must outlive it override this.
    virtual void OnDestorySelf();

    virtual ~ICmEvent();

protected:
    EVENT_TYPE m_EventType;
    CM_THREAD_ID m_Tid;
};

class CM_OS_EXPORT ICmEventQueue
{
public:
    // Accepted and not used: every queue is strictly first in, first out.
    enum EPriority
    {
        EPRIORITY_HIGH = 0,
        EPRIORITY_NORMAL = 1,
        EPRIORITY_LOW = 2
    };

    virtual CmResult PostEvent(ICmEvent* aEvent, EPriority aPri = EPRIORITY_NORMAL) = 0;
    virtual CmResult SendEvent(ICmEvent* aEvent) = 0;
    virtual DWORD GetPendingEventsCount() = 0;

    virtual ~ICmEventQueue();
};

// The queue logic without a lock; the derived classes lock around it.
class CM_OS_EXPORT CCmEventQueueBase : public ICmEventQueue
{
public:
    typedef std::list<ICmEvent*> EventsType;

    CCmEventQueueBase();
    ~CCmEventQueueBase() override;

    // Caller holds the queue's lock.
    CmResult PostEvent(ICmEvent* aEvent, EPriority aPri = EPRIORITY_NORMAL) override;
    CmResult SendEvent(ICmEvent* aEvent) override;
    DWORD GetPendingEventsCount() override;

    // From now on posts and sends are refused with CM_ERROR_NOT_INITIALIZED.
    void Stop();

    void Reset2CurrentThreadId();

    CmResult ProcessEvents(const EventsType& aEvents);
    CmResult ProcessOneEvent(ICmEvent* aEvent);

    // Destroys every queued event unfired. The locked variants detach the
    // events under their lock first.
    virtual void DestoryPendingEvents();

    static const CCmTimeValue s_tvReportInterval;

protected:
    // Caller holds the lock. CM_ERROR_NOT_FOUND when the queue is empty.
    CmResult PopPendingEvents(EventsType& aEvents, DWORD aMaxCount = 0xFFFFFFFF, DWORD* aRemainSize = nullptr);
    CmResult PopOnePendingEvent(ICmEvent*& aEvent, DWORD* aRemainSize = nullptr);

    // Detaches the whole content in one step (under aMutex when given), then
    // destroys the events outside the lock.
    void DestroyPendingUnder(CCmMutexThread* aMutex);

    EventsType m_Events;
    std::atomic<DWORD> m_dwSize;
    CCmTimeValue m_tvReportSize;
    std::atomic<CM_THREAD_ID> m_Tid;
    std::atomic<BOOL> m_bIsStopped;

private:
    BOOL IsStopped() const { return m_bIsStopped.load(std::memory_order_acquire); }
};

class CM_OS_EXPORT CCmEventQueueUsingMutex : public CCmEventQueueBase
{
public:
    CCmEventQueueUsingMutex() = default;
    ~CCmEventQueueUsingMutex() override;

    CmResult PostEvent(ICmEvent* aEvent, EPriority aPri = EPRIORITY_NORMAL) override;

    // Also tells how many events were queued before this one.
    CmResult PostEventWithOldSize(ICmEvent* aEvent, EPriority aPri = EPRIORITY_NORMAL, DWORD* aOldSize = nullptr);

    CmResult PopPendingEventsWithoutWait(EventsType& aEvents, DWORD aMaxCount = 0xFFFFFFFF,
                                         DWORD* aRemainSize = nullptr);

    void DestoryPendingEvents() override;

private:
    CCmMutexThread m_Mutex;
};

class CM_OS_EXPORT CCmEventQueueUsingConditionVariable : public CCmEventQueueBase
{
public:
    CCmEventQueueUsingConditionVariable();
    ~CCmEventQueueUsingConditionVariable() override;

    CmResult PostEvent(ICmEvent* aEvent, EPriority aPri = EPRIORITY_NORMAL) override;

    // Waits once (aTimeout relative, null without limit) when the queue is
    // empty, then takes up to aMaxCount events. CM_ERROR_NOT_FOUND when it
    // is still empty; the caller simply asks again.
    CmResult PopOrWaitPendingEvents(EventsType& aEvents, CCmTimeValue* aTimeout = nullptr,
                                    DWORD aMaxCount = 0xFFFFFFFF);

    void DestoryPendingEvents() override;

private:
    CCmMutexThread m_Mutex;
    CCmConditionVariableThread m_Condition;
};

// Carries a sent event to the owner thread and its result back. Two sides
// hold it: the queue, until its OnDestorySelf (after firing it, or unfired,
// or on refusing it), and the sender, until it has taken the result.
// Whichever lets go last frees it, so neither frees it while the other may
// still touch it, and the woken sender never touches the queue again: the
// owner may end and destroy its queue as soon as the sender is woken.
class CM_OS_EXPORT CCmEventSynchronous : public ICmEvent
{
public:
    CCmEventSynchronous(ICmEvent* aEventPost, CCmEventQueueBase* aEventQueue);

    CmResult OnEventFire() override;
    void OnDestorySelf() override;
    ~CCmEventSynchronous() override;

    // Sender side, after a successful post: waits for the result and lets go
    // of the sender's side.
    CmResult WaitResultAndDeleteThis();

private:
    friend class CCmEventQueueBase;

    // Sender side, after a refused post: lets go without waiting.
    void ReleaseSender();
    void Release();

    ICmEvent* m_pEventPost;
    CmResult m_Result;
    CCmEventQueueBase* m_pEventQueue;
    // Whether the queue's OnDestorySelf (which destroys the wrapped event)
    // has begun: after a failed post it tells a refusal from an event left
    // queued. m_nHolders decides who deletes the wrapper and m_bSignalled
    // whether the sender still waits.
    std::atomic<BOOL> m_bHasDestoryed;
    std::atomic<int> m_nHolders;
    // Set before the sender is signalled; the sender waits for it rather than
    // for a single wake-up, which may come spuriously.
    std::atomic<BOOL> m_bSignalled;
    CCmEventThread m_SendEvent;
};
