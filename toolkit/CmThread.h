// The toolkit's thread object: a POSIX thread with a type under which the
// thread manager registers it, a start-up handshake, and the per-thread
// queues other code reaches through it. Also the reactor (network) thread
// and the dummy that stands for another thread under a second type.
#pragma once

#include <pthread.h>

#include <atomic>

#include "toolkit/CmAtomicOperation.h"
#include "toolkit/CmDef.h"
#include "toolkit/CmThreadManager.h"

class CCmEventThread;
class CCmTimeValue;
class ICmReactor;
class ICmEventQueue;
class ICmTimerQueue;

class CM_OS_EXPORT ACmThread
{
public:
    ACmThread();

    // Starts the thread (any type but 0) or adopts the calling thread (type
    // 0), waits until the new thread has run OnThreadInit, then registers it.
    virtual CmResult Create(int aType, CCmThreadManager::TFlag aFlag = CCmThreadManager::TF_JOINABLE);
    // Asks the thread to end and returns at once.
    virtual CmResult Stop(CCmTimeValue* aTimeout = nullptr);
    virtual void OnThreadInit();
    virtual void OnThreadRun() = 0;
    virtual ICmReactor* GetReactor();
    virtual ICmEventQueue* GetEventQueue();
    virtual ICmTimerQueue* GetTimerQueue();
    virtual void SetStop();
    virtual BOOL GetStopFlag();

    virtual ~ACmThread();

    CM_THREAD_ID GetThreadId() const { return m_Tid.load(std::memory_order_acquire); }
    int GetThreadType() const { return m_Type; }
    CM_THREAD_ID GetThreadHandle() const { return m_Handle; }

    CmResult Join();
    // Unregisters the thread and deletes the object (a detached one once
    // both this and the end of its run have happened).
    CmResult Destory(CmResult aReason);
    CmResult Terminate();

    ACmThread(const ACmThread&) = delete;
    ACmThread& operator=(const ACmThread&) = delete;

protected:
    static void* ThreadProc(void* aPara);

    std::atomic<CM_THREAD_ID> m_Tid;
    CM_THREAD_ID m_Handle;
    int m_Type;
    CCmThreadManager::TFlag m_Flag;
    CCmEventThread* m_pEvent4Start;
    // Set by the new thread when its OnThreadInit is done; the creator waits
    // for it rather than for a single wake-up, which may come spuriously.
    std::atomic<bool> m_bInitDone;
    BOOL m_bRegistered;
    CCmAtomicOperationT<CCmMutexThread> m_NeedDelete;
    std::atomic<BOOL> m_bStopFlag;

private:
    // Deletes a detached thread object on the second of its two releases.
    void ReleaseDetached();
};

// The network thread: runs a reactor's loop; owns the reactor.
class CM_OS_EXPORT CCmThreadReactor : public ACmThread
{
public:
    CCmThreadReactor();
    ~CCmThreadReactor() override;

    CmResult Init(ICmReactor* aReactor);

    CmResult Create(int aType, CCmThreadManager::TFlag aFlag = CCmThreadManager::TF_JOINABLE) override;
    CmResult Stop(CCmTimeValue* aTimeout = nullptr) override;
    void OnThreadInit() override;
    void OnThreadRun() override;
    ICmReactor* GetReactor() override;
    ICmEventQueue* GetEventQueue() override;
    ICmTimerQueue* GetTimerQueue() override;

private:
    ICmReactor* m_pReactor;
};

// Stands for an existing thread under a second type.
class CM_OS_EXPORT CCmThreadDummy : public ACmThread
{
public:
    CCmThreadDummy();
    ~CCmThreadDummy() override;

    CmResult Init(ACmThread* aThread, int aType);

    CmResult Create(int aType, CCmThreadManager::TFlag aFlag = CCmThreadManager::TF_JOINABLE) override;
    CmResult Stop(CCmTimeValue* aTimeout = nullptr) override;
    void OnThreadRun() override;
    ICmReactor* GetReactor() override;
    ICmEventQueue* GetEventQueue() override;
    ICmTimerQueue* GetTimerQueue() override;

private:
    ACmThread* m_pActualThread;
};
