// Task threads that sleep on their event queue (with or without a timer
// queue), the event that stops them, and the host's main thread as a
// pseudo-thread driven by the library's heartbeat.
#pragma once

#include <new>

#include "toolkit/CmDef.h"
#include "toolkit/CmEventQueueBase.h"
#include "toolkit/CmThread.h"
#include "toolkit/CmTimerQueueBase.h"
#include "toolkit/CmTrace.h"

class CM_OS_EXPORT CCmThreadTaskWithEventQueueOnly : public ACmThread, public CCmStopFlag
{
public:
    CCmThreadTaskWithEventQueueOnly();
    ~CCmThreadTaskWithEventQueueOnly() override;

    // Posts the stop event and closes the queue: events posted before still
    // run, later posts are refused. Does not wait; callers Join afterwards.
    CmResult Stop(CCmTimeValue* aTimeout = nullptr) override;
    void OnThreadInit() override;
    void OnThreadRun() override;
    ICmEventQueue* GetEventQueue() override;

protected:
    CCmEventQueueUsingConditionVariable m_EventQueue;
};

class CM_OS_EXPORT CCmThreadTask : public CCmThreadTaskWithEventQueueOnly
{
public:
    CCmThreadTask();
    ~CCmThreadTask() override;

    void OnThreadInit() override;
    // Timers, then at most five events, per pass.
    void OnThreadRun() override;
    ICmTimerQueue* GetTimerQueue() override;

private:
    CCmTimerQueueBase* m_pTimerQueue;
};

// Ends a task thread's loop after the batch in which it runs.
template <class TaskThread>
class CCmEventStopT : public ICmEvent
{
public:
    explicit CCmEventStopT(TaskThread* aQueue) : m_pQueue(aQueue) { CM_ASSERTE(m_pQueue); }

    CmResult OnEventFire() override
    {
        if (m_pQueue)
            m_pQueue->SetStopFlag();
        return CM_OK;
    }

    static CmResult PostStopEvent(TaskThread* aQueue)
    {
        CCmEventStopT* pEvent = new (std::nothrow) CCmEventStopT(aQueue);
        if (!pEvent)
            return CM_ERROR_OUT_OF_MEMORY;
        return aQueue->GetEventQueue()->PostEvent(pEvent, ICmEventQueue::EPRIORITY_NORMAL);
    }

private:
    TaskThread* m_pQueue;
};

// The host's main thread: no thread of its own; one pass per heartbeat call
// made by the host on that thread.
class CM_OS_EXPORT CCmThreadHeartBeat : public ACmThread
{
public:
    CCmThreadHeartBeat();
    ~CCmThreadHeartBeat() override;

    // The main thread is never stopped by the toolkit.
    CmResult Stop(CCmTimeValue* aTimeout = nullptr) override;
    void OnThreadInit() override;
    void OnThreadRun() override;
    ICmEventQueue* GetEventQueue() override;
    ICmTimerQueue* GetTimerQueue() override;

    // Due timers first, then every event queued at that moment; never blocks.
    CmResult DoHeartBeat();
    // Due timers only: the clean-up's last pass, so that objects released
    // since the host's last heartbeat are still deleted (deferred deletions).
    void FireDueTimers();

private:
    CCmEventQueueUsingMutex m_EventQueue;
    CCmTimerQueueBase* m_pTimerQueue;
};

// An event that stops the main thread when launched on the network thread;
// the one static instance is never deleted by a queue.
class CM_OS_EXPORT CCmSignalStop : public ICmEvent
{
public:
    static CCmSignalStop* Instance();

    CmResult Launch(int aSig);
    CmResult OnEventFire() override;
    void OnDestorySelf() override;

private:
    CCmSignalStop();

    // Built as the library is loaded, destroyed at exit.
    __attribute__((visibility("hidden"))) static CCmSignalStop s_instance;

    ACmThread* m_pThread;
};
