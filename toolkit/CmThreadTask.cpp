// Loops of the task threads and the main thread's heartbeat.
#include "toolkit/CmThreadTask.h"

#include <new>

#include "toolkit/CmTrace.h"

namespace {

const DWORD kEventsPerPass = 5;

}  // namespace

CCmThreadTaskWithEventQueueOnly::CCmThreadTaskWithEventQueueOnly() = default;

CCmThreadTaskWithEventQueueOnly::~CCmThreadTaskWithEventQueueOnly() = default;

CmResult CCmThreadTaskWithEventQueueOnly::Stop(CCmTimeValue* /*aTimeout*/)
{
    CM_INFO_TRACE_THIS("CCmThreadTaskWithEventQueueOnly::Stop");
    CmResult rv = CCmEventStopT<CCmThreadTaskWithEventQueueOnly>::PostStopEvent(this);
    m_EventQueue.Stop();
    return rv;
}

void CCmThreadTaskWithEventQueueOnly::OnThreadInit()
{
    m_EventQueue.Reset2CurrentThreadId();
    m_Est.Reset2CurrentThreadId();
    SetStartFlag();
}

void CCmThreadTaskWithEventQueueOnly::OnThreadRun()
{
    CM_INFO_TRACE_THIS("CCmThreadTaskWithEventQueueOnly::OnThreadRun, Begin.");
    while (!IsFlagStopped()) {
        CCmEventQueueBase::EventsType events;
        if (m_EventQueue.PopOrWaitPendingEvents(events, nullptr, 0xFFFFFFFF) == CM_OK)
            m_EventQueue.ProcessEvents(events);
    }
    m_EventQueue.DestoryPendingEvents();
    CM_INFO_TRACE_THIS("CCmThreadTaskWithEventQueueOnly::OnThreadRun, End.");
}

ICmEventQueue* CCmThreadTaskWithEventQueueOnly::GetEventQueue()
{
    return &m_EventQueue;
}

CCmThreadTask::CCmThreadTask() : m_pTimerQueue(nullptr) {}

CCmThreadTask::~CCmThreadTask()
{
    delete m_pTimerQueue;
}

void CCmThreadTask::OnThreadInit()
{
    CM_ASSERTE(!m_pTimerQueue);
    if (!m_pTimerQueue) {
        m_pTimerQueue = new (std::nothrow) CCmTimerQueueOrderedList(nullptr);
        CM_ASSERTE(m_pTimerQueue);
    }
    CCmThreadTaskWithEventQueueOnly::OnThreadInit();
}

void CCmThreadTask::OnThreadRun()
{
    CM_INFO_TRACE_THIS("CCmThreadTask::OnThreadRun, Begin.");
    while (!IsFlagStopped()) {
        CCmTimeValue tvRemain = CCmTimeValue::s_tvMax;
        if (m_pTimerQueue)
            m_pTimerQueue->CheckExpire(&tvRemain);
        CCmTimeValue* pTimeout = tvRemain == CCmTimeValue::s_tvMax ? nullptr : &tvRemain;

        CCmEventQueueBase::EventsType events;
        if (m_EventQueue.PopOrWaitPendingEvents(events, pTimeout, kEventsPerPass) == CM_OK)
            m_EventQueue.ProcessEvents(events);
    }
    m_EventQueue.DestoryPendingEvents();
    CM_INFO_TRACE_THIS("CCmThreadTask::OnThreadRun, End.");
}

ICmTimerQueue* CCmThreadTask::GetTimerQueue()
{
    return m_pTimerQueue;
}

CCmThreadHeartBeat::CCmThreadHeartBeat() : m_pTimerQueue(nullptr) {}

CCmThreadHeartBeat::~CCmThreadHeartBeat()
{
    delete m_pTimerQueue;
}

CmResult CCmThreadHeartBeat::Stop(CCmTimeValue* /*aTimeout*/)
{
    return CM_OK;
}

void CCmThreadHeartBeat::OnThreadInit()
{
    CM_ASSERTE(!m_pTimerQueue);
    if (!m_pTimerQueue) {
        m_pTimerQueue = new (std::nothrow) CCmTimerQueueOrderedList(nullptr);
        CM_ASSERTE(m_pTimerQueue);
    }
    m_EventQueue.Reset2CurrentThreadId();
}

void CCmThreadHeartBeat::OnThreadRun()
{
    DoHeartBeat();
}

ICmEventQueue* CCmThreadHeartBeat::GetEventQueue()
{
    return &m_EventQueue;
}

ICmTimerQueue* CCmThreadHeartBeat::GetTimerQueue()
{
    return m_pTimerQueue;
}

void CCmThreadHeartBeat::FireDueTimers()
{
    if (m_pTimerQueue)
        m_pTimerQueue->CheckExpire(nullptr);
}

CmResult CCmThreadHeartBeat::DoHeartBeat()
{
    if (m_pTimerQueue)
        m_pTimerQueue->CheckExpire(nullptr);
    CCmEventQueueBase::EventsType events;
    if (m_EventQueue.PopPendingEventsWithoutWait(events, 0xFFFFFFFF, nullptr) == CM_OK)
        m_EventQueue.ProcessEvents(events);
    return CM_OK;
}
