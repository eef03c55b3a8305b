// Timer handles that bind to the timer queue of the thread of their first
// Schedule, and the deferred deletion of reference-counted objects through
// the releasing thread's timer queue.
#pragma once

#include "toolkit/CmDef.h"
#include "toolkit/CmReferenceControl.h"
#include "toolkit/CmTimeValue.h"
#include "toolkit/CmTimerQueueBase.h"
#include "toolkit/CmTrace.h"

class CCmTimerWrapperID;

class CM_OS_EXPORT CCmTimerWrapperIDSink
{
public:
    virtual void OnTimer(CCmTimerWrapperID* aId) = 0;

    virtual ~CCmTimerWrapperIDSink();
};

// Schedule, Cancel and destruction belong to the thread the wrapper bound to.
class CM_OS_EXPORT CCmTimerWrapperID : public ICmTimerHandler
{
public:
    CCmTimerWrapperID();
    ~CCmTimerWrapperID() override;

    // aCount firings, 0 meaning without end. CM_ERROR_FOUND when a scheduled
    // wrapper was re-armed; CM_ERROR_NULL_POINTER on a thread without a timer queue.
    CmResult Schedule(CCmTimerWrapperIDSink* aSink, const CCmTimeValue& aInterval, DWORD aCount = 0);
    CmResult Cancel();

    void OnTimeout(const CCmTimeValue& aCurTime, void* aArg) override;

    CCmTimerWrapperID(const CCmTimerWrapperID&) = delete;
    CCmTimerWrapperID& operator=(const CCmTimerWrapperID&) = delete;

private:
    BOOL m_bScheduled;
    ICmTimerQueue* m_pTimerQueue;
};

// The timer queue of the calling toolkit thread, or null; the thread manager
// is created by the first call in the process.
ICmTimerQueue* CmGetCurrentThreadTimerQueue();

// Deletes its owner from the timer queue of the thread that launches it.
template <class DeleteType>
class CCmTimerDeleteT : public ICmTimerHandler
{
public:
    explicit CCmTimerDeleteT(DeleteType* aDelete) : m_pDeleteType(aDelete), m_bHaveLaunched(FALSE)
    {
        CM_ASSERTE(m_pDeleteType);
        CM_ASSERTE(static_cast<void*>(aDelete) != static_cast<void*>(this));
    }

    CmResult Launch()
    {
        CM_ASSERTE_RETURN(!m_bHaveLaunched, CM_ERROR_ALREADY_INITIALIZED);
        m_bHaveLaunched = TRUE;
        CmResult rv = CM_ERROR_NULL_POINTER;
        if (ICmTimerQueue* pQueue = CmGetCurrentThreadTimerQueue()) {
            rv = pQueue->ScheduleTimer(this, nullptr, CCmTimeValue::s_tvZero, 1);
            if (rv == CM_ERROR_FOUND)
                rv = CM_OK;
        }
        if (rv != CM_OK)
            CM_ERROR_TRACE_THIS("CCmTimerDeleteT::Launch, ScheduleTimer() failde! rv=" << rv);
        return rv;
    }

    void OnTimeout(const CCmTimeValue& /*aCurTime*/, void* /*aArg*/) override
    {
        CM_ASSERTE(m_bHaveLaunched);
        delete m_pDeleteType;
    }

private:
    DeleteType* m_pDeleteType;
    BOOL m_bHaveLaunched;
};

// The last release deletes the object on the releasing thread's next timer
// check instead of inside the release call. The count must not be raised
// again once it reached 0.
template <class MutexType>
class CCmReferenceControlTimerDeleteT : public CCmReferenceControlT<MutexType>
{
public:
    CCmReferenceControlTimerDeleteT() : m_Delete(this) {}

protected:
    void OnReferenceDestory() override
    {
        // Without a timer queue the object stays: deleting it here would be
        // the very re-entrance this class exists to avoid.
        m_Delete.Launch();
    }

private:
    CCmTimerDeleteT<CCmReferenceControlTimerDeleteT> m_Delete;
};
