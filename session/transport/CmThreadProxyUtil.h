// What the two thread proxies share to move work between the user thread
// and the network thread: posting to a thread, and the event that deletes a
// reference-counted object on the network thread.
#pragma once

#include <mutex>
#include <new>

#include "toolkit/CmEventQueueBase.h"
#include "toolkit/CmReferenceControl.h"
#include "toolkit/CmThread.h"
#include "toolkit/CmThreadManager.h"
#include "toolkit/CmTrace.h"

inline bool CmIsCurrentThread(ACmThread* aThread)
{
    return aThread && CCmThreadManager::IsEqualCurrentThread(aThread->GetThreadId());
}

// The process-wide task thread of aType, made (joinable, with a timer queue)
// when there is none yet; bCreated tells which. The lock keeps two first
// callers from making two. The thread lives until the thread manager goes.
inline CmResult CmGetSharedTaskThread(int aType, ACmThread*& aThread, bool& bCreated)
{
    static std::mutex s_Mutex;
    std::lock_guard<std::mutex> guard(s_Mutex);
    bCreated = false;
    aThread = nullptr;
    CCmThreadManager* pManager = CCmThreadManager::Instance();
    if (!pManager)
        return CM_ERROR_NULL_POINTER;
    aThread = pManager->GetThread(aType);
    if (aThread)
        return CM_OK;
    const CmResult rv = pManager->CreateUserTaskThread(aThread, CCmThreadManager::TF_JOINABLE, TRUE, aType);
    bCreated = rv == CM_OK && aThread;
    return rv;
}

// Posts aEvent to aThread's queue: the post's result. A null event is
// CM_ERROR_OUT_OF_MEMORY (a failed allocation); an event that cannot be
// posted is destroyed, as a refusing queue does.
inline CmResult CmPostToThread(ACmThread* aThread, ICmEvent* aEvent)
{
    if (!aEvent)
        return CM_ERROR_OUT_OF_MEMORY;
    ICmEventQueue* pQueue = aThread ? aThread->GetEventQueue() : nullptr;
    if (!pQueue) {
        aEvent->OnDestorySelf();
        return CM_ERROR_NULL_POINTER;
    }
    return pQueue->PostEvent(aEvent, ICmEventQueue::EPRIORITY_NORMAL);
}

// The base of a thread proxy's events: each holds its proxy, so a pending
// event keeps the proxy alive.
template <class ProxyType>
class CCmThreadProxyEventT : public ICmEvent
{
public:
    explicit CCmThreadProxyEventT(ProxyType* aProxy) : ICmEvent(0), m_pOwnerThreadProxy(aProxy)
    {
        CM_ASSERTE(m_pOwnerThreadProxy.Get());
    }

protected:
    CCmComAutoPtr<ProxyType> m_pOwnerThreadProxy;
};

// Deletes a reference-counted object on another thread: posted there, it
// deletes the object only if nobody has taken a new reference meanwhile.

template <class DeleteType>
class CCmEventDeleteRefT : public ICmEvent
{
public:
    explicit CCmEventDeleteRefT(DeleteType* aDelete)
        : ICmEvent(0), m_pDeleteType(aDelete), m_bHaveDeleted(FALSE), m_bHaveLaunched(FALSE), m_bHaveFired(FALSE)
    {
        CM_ASSERTE(m_pDeleteType);
        CM_ASSERTE(static_cast<void*>(aDelete) != static_cast<void*>(this));
    }

    // An event that never fired (its queue went away, or it could not be
    // posted) still deletes an unreferenced object, on the thread that
    // destroys it. One that fired has had its say: a reference taken and
    // dropped since then started a deletion of its own.
    ~CCmEventDeleteRefT() override
    {
        if (!m_bHaveFired && !m_bHaveDeleted && m_pDeleteType && m_pDeleteType->GetReference() == 0)
            delete m_pDeleteType;
    }

    // Posts the event to aThread. An event that cannot be posted there (no
    // thread, or a thread without an event queue) is destroyed at once; a
    // refused post destroys it as well (the queue does). Not to be touched
    // after a call that did not answer CM_ERROR_ALREADY_INITIALIZED.
    CmResult Launch(ACmThread* aThread)
    {
        CM_ASSERTE_RETURN(!m_bHaveLaunched, CM_ERROR_ALREADY_INITIALIZED);
        m_bHaveLaunched = TRUE;
        if (!aThread) {
            CM_ASSERTE(aThread);
            OnDestorySelf();
            return CM_ERROR_INVALID_ARG;
        }
        const void* pThis = this;
        const CmResult rv = CmPostToThread(aThread, this);
        if (rv != CM_OK)
            CM_ERROR_TRACE("CCmEventDeleteRefT::Launch, PostEvent() failed! rv=" << rv << " this=" << pThis);
        return rv;
    }

    CmResult OnEventFire() override
    {
        CM_ASSERTE(m_bHaveLaunched);
        CM_ASSERTE(!m_bHaveDeleted);
        m_bHaveFired = TRUE;
        if (m_bHaveDeleted || m_pDeleteType->GetReference() != 0)
            return CM_OK;
        m_bHaveDeleted = TRUE;
        delete m_pDeleteType;
        return CM_OK;
    }

private:
    DeleteType* m_pDeleteType;
    BOOL m_bHaveDeleted;
    BOOL m_bHaveLaunched;
    BOOL m_bHaveFired;
};
