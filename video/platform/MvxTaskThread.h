// Threads of the video engine's task framework: a POSIX thread base with a
// start handshake, and the task thread that alternates between firing its
// due timers and running at most five queued events per pass.
#pragma once

#include <pthread.h>

#include "video/platform/MvxDef.h"
#include "video/platform/MvxTaskBase.h"
#include "video/platform/MvxTaskSync.h"
#include "video/platform/MvxTimeValue.h"

namespace MVX_ {

enum { TF_JOINABLE = 1, TF_DETACHED = 2 };

class MVX_EXPORT BaseThread
{
public:
    BaseThread();

    // Starts the thread and returns once it has run OnThreadInit: 0, -1 for a
    // flag other than TF_JOINABLE or TF_DETACHED, MVX_E_FAIL when a POSIX call
    // fails. The type is only stored.
    virtual int32_t Create(DWORD aType, DWORD aFlag);
    virtual int32_t Stop(CCmTimeValue* aTimeout) = 0;
    // Runs on the new thread before Create returns; must not wait for the
    // creating thread.
    virtual void OnThreadInit();
    virtual void OnThreadRun() = 0;
    virtual IEventQueue* GetEventQueue();
    virtual ITimerQueue* GetTimerQueue();
    virtual ~BaseThread();

    BaseThread(const BaseThread&) = delete;
    BaseThread& operator=(const BaseThread&) = delete;

    int32_t Join();
    // Deletes the object; the thread must have ended.
    int32_t Destory();
    pthread_t GetThreadId() const { return m_Tid; }

    // For a thread that is told to end from its own code, where nobody can
    // join it: detaches it and has it delete its object once OnThreadRun has
    // returned. Called only on the thread itself.
    void DestroyOnExit();

    static void* ThreadProc(void* aPara);

protected:
    pthread_t m_Tid;
    // -1 until the thread is created, then a copy of m_Tid.
    pthread_t m_Handle;
    DWORD m_Type;
    DWORD m_Flag;
    ComEvent* m_pEvent4Start;

private:
    // pthread_create with the attributes of m_Flag; 0 or MVX_E_FAIL.
    int32_t StartThread();

    bool m_bDestroyOnExit;
};

// A thread with an event queue any thread may post to and a timer queue used
// on the thread itself. It sleeps in one wait whose limit is the time to its
// next timer.
class MVX_EXPORT ComTaskThread : public BaseThread
{
public:
    ComTaskThread();
    ~ComTaskThread() override;

    // Posts the stop event behind the events already queued and stops the
    // queue; later posts are refused. Does not wait: the owner calls Join()
    // and then Destory(). 0, or -1 when the stop event cannot be allocated.
    int32_t Stop(CCmTimeValue* aTimeout) override;
    void OnThreadInit() override;
    void OnThreadRun() override;
    IEventQueue* GetEventQueue() override;
    // Null until the thread has initialised (that is, until Create returned).
    ITimerQueue* GetTimerQueue() override;

    void SetStopFlag();

protected:
    TimerQueueBase* m_pTimerQueue;
    EventQueueUsingConditionVariable m_EventQueue;
    bool m_bStopFlag;
};

// The last event of a stopping task thread: ends the thread's loop after the
// pass it runs in.
class MVX_EXPORT StopThreadEvent : public IEvent
{
public:
    explicit StopThreadEvent(ComTaskThread* aThread) : IEvent(0), m_pThread(aThread) {}
    int32_t OnEventFire() override;

private:
    ComTaskThread* m_pThread;
};

}  // namespace MVX_
