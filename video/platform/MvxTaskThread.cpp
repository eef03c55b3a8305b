// Thread base and task thread of the video engine's task framework.
#include "video/platform/MvxTaskThread.h"

#include <new>

#include "video/platform/MvxTrace.h"

namespace MVX_ {

namespace {
// Events run per pass, so that a due timer waits at most for five events.
const DWORD kMaxEventsPerPass = 5;
}  // namespace

// Starts a POSIX thread, holds its creator back until the thread has initialised itself, and then
// fires due timers and queued events in turn on that thread. ThreadProc leads through
// OnThreadInit, the start signal and OnThreadRun. A stop request travels through the event queue
// like other work, so the stop flag changes on the thread itself. The object must outlive its
// thread, which uses it until ThreadProc is done.
BaseThread::BaseThread() : m_Tid(), m_Handle(static_cast<pthread_t>(-1)), m_Type(0), m_Flag(0), m_pEvent4Start(nullptr), m_bDestroyOnExit(false) {}

BaseThread::~BaseThread()
{
    delete m_pEvent4Start;
}

int32_t BaseThread::Create(DWORD aType, DWORD aFlag)
{
    MVX_INFO_TRACE("BaseThread::Create, aType=" << aType << " aFlag=" << aFlag);
    MVX_ASSERTE_RETURN(aFlag == TF_JOINABLE || aFlag == TF_DETACHED, -1);

    m_Type = aType;
    m_Flag = aFlag;
    MVX_ASSERTE(!m_pEvent4Start);
    delete m_pEvent4Start;
    m_pEvent4Start = new (std::nothrow) ComEvent(FALSE, FALSE, nullptr);
    if (!m_pEvent4Start)
        return MVX_E_FAIL;

    // A thread that did not start leaves its start event to the destructor.
    const int32_t rv = StartThread();
    if (rv != 0)
        return rv;
    m_Handle = m_Tid;
    // The thread may signal before this wait begins; the automatic-reset event then keeps the
    // signal, so either order works.
    m_pEvent4Start->Wait(nullptr);
    delete m_pEvent4Start;
    m_pEvent4Start = nullptr;
    return rv;
}

int32_t BaseThread::StartThread()
{
    pthread_attr_t attr;
    int err = pthread_attr_init(&attr);
    if (err != 0) {
        MVX_ERROR_TRACE("BaseThread::Create, pthread_attr_init() failed! err=" << err);
        return MVX_E_FAIL;
    }
    // Create admits just the two flags, so a thread that is not joinable is detached here.
    int detachState = (m_Flag & TF_JOINABLE) ? PTHREAD_CREATE_JOINABLE : PTHREAD_CREATE_DETACHED;
    err = pthread_attr_setdetachstate(&attr, detachState);
    if (err != 0) {
        MVX_ERROR_TRACE("BaseThread::Create, pthread_attr_setdetachstate() failed! err=" << err);
    } else {
        err = pthread_create(&m_Tid, &attr, ThreadProc, this);
        if (err != 0)
            MVX_ERROR_TRACE("BaseThread::Create, pthread_create() failed! err=" << err);
    }
    pthread_attr_destroy(&attr);
    return err == 0 ? 0 : MVX_E_FAIL;
}

void BaseThread::OnThreadInit() {}

IEventQueue* BaseThread::GetEventQueue()
{
    return nullptr;
}

ITimerQueue* BaseThread::GetTimerQueue()
{
    return nullptr;
}

// Valid once, and only for a joinable thread; after DestroyOnExit the thread is detached and must
// not be joined.
int32_t BaseThread::Join()
{
    int err = pthread_join(m_Tid, nullptr);
    if (err != 0) {
        MVX_ERROR_TRACE("BaseThread::Join, pthread_join() failed! err=" << err);
        return MVX_E_FAIL;
    }
    return MVX_S_OK;
}

int32_t BaseThread::Destory()
{
    MVX_INFO_TRACE("BaseThread::Destory");
    delete this;
    return 0;
}

void BaseThread::DestroyOnExit()
{
    // Detaching a thread twice is undefined, so one that is already detached is skipped; updating
    // m_Flag makes a repeated call harmless too.
    if (m_Flag != TF_DETACHED)
        pthread_detach(pthread_self());
    m_Flag = TF_DETACHED;
    m_bDestroyOnExit = true;
}

void* BaseThread::ThreadProc(void* aPara)
{
    BaseThread* pThread = static_cast<BaseThread*>(aPara);
    MVX_ASSERTE_RETURN(pThread, nullptr);

    pThread->OnThreadInit();
    MVX_ASSERTE(pThread->m_pEvent4Start);
    if (pThread->m_pEvent4Start)
        pThread->m_pEvent4Start->Signal();
    // Create deletes the start event once it is signalled, so nothing from here on may use it.
    pThread->OnThreadRun();
    // Only the thread itself sets this, so no other thread can race it.
    if (pThread->m_bDestroyOnExit)
        delete pThread;
    return nullptr;
}

ComTaskThread::ComTaskThread() : m_pTimerQueue(nullptr), m_bStopFlag(true) {}

ComTaskThread::~ComTaskThread()
{
    delete m_pTimerQueue;
    m_pTimerQueue = nullptr;
}

// The time-out is ignored. A refused stop event, as on a second call, is traced but still gives 0.
int32_t ComTaskThread::Stop(CCmTimeValue*)
{
    MVX_INFO_TRACE("ComTaskThread::Stop");
    StopThreadEvent* pEvent = new (std::nothrow) StopThreadEvent(this);
    MVX_ASSERTE_RETURN(pEvent, -1);
    if (m_EventQueue.PostLastEventAndStop(pEvent) != MVX_S_OK)
        MVX_ERROR_TRACE("ComTaskThread::Stop, PostEvent Failed");
    return 0;
}

void ComTaskThread::OnThreadInit()
{
    MVX_ASSERTE(!m_pTimerQueue);
    delete m_pTimerQueue;
    m_pTimerQueue = new (std::nothrow) TimerQueueOrderedList(nullptr);
    MVX_ASSERTE(m_pTimerQueue);
    // A Stop that comes before this line is not lost: it waits as an event in the queue and sets
    // the flag only when it fires.
    m_bStopFlag = false;
}

void ComTaskThread::OnThreadRun()
{
    MVX_INFO_TRACE("ComTaskThread::OnThreadRun, Begin.");
    while (!m_bStopFlag) {
        CCmTimeValue remain = CCmTimeValue::s_tvMax;
        if (m_pTimerQueue)
            m_pTimerQueue->CheckExpire(&remain);
        // With no timer pending the wait gets no limit, rather than a deadline computed from
        // s_tvMax.
        CCmTimeValue* limit = remain == CCmTimeValue::s_tvMax ? nullptr : &remain;

        EventsType events;
        // Twelve waiting events run in passes of 5, 5 and 2, with the timers checked in between.
        // On a time-out nothing is popped, and the next pass fires the timer that ended the wait.
        if (m_EventQueue.PopOrWaitPendingEvents(events, limit, kMaxEventsPerPass) == MVX_S_OK)
            EventQueueBase::ProcessEvents(events);
    }
    // The stop event is the last one queued, but events can remain when the flag was set another
    // way; they are ended without firing.
    m_EventQueue.DestoryPendingEvents();
    MVX_INFO_TRACE("ComTaskThread::OnThreadRun, End.");
}

IEventQueue* ComTaskThread::GetEventQueue()
{
    return &m_EventQueue;
}

ITimerQueue* ComTaskThread::GetTimerQueue()
{
    return m_pTimerQueue;
}

// The flag is a plain bool without a lock, so this belongs on the task thread. The loop reads it
// between passes: set by the second of five popped events, it still lets the other three fire.
void ComTaskThread::SetStopFlag()
{
    m_bStopFlag = true;
}

int32_t StopThreadEvent::OnEventFire()
{
    if (m_pThread)
        m_pThread->SetStopFlag();
    return 0;
}

}  // namespace MVX_
