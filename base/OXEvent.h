// Events with manual or automatic reset and counting semaphores, each over
// storage the caller supplies (shareable between processes) or of its own.
#pragma once

#include "base/OXDef.h"

#include <pthread.h>
#include <semaphore.h>

// A wait time-out of this many milliseconds has no limit.
constexpr OXDWORD OX_INFINITE = 0xFFFFFFFF;

// An event over a mutex, a condition and a state word that the caller owns
// and has initialised (process-shared ones to share it between processes).
class OX_EXPORT COXProcessEvent {
public:
    // Bits of the state word.
    static constexpr int kManualReset = 1;
    static constexpr int kSignalled = 2;

    COXProcessEvent() : m_pMutex(nullptr), m_pCondition(nullptr), m_pnState(nullptr) {}
    virtual ~COXProcessEvent() {}

    // 0, binding nothing, when a pointer is null; otherwise binds the
    // storage (in place of any bound before), writes the state word and
    // returns 1.
    int Create(int bManualReset, int bInitialState, void* pMutex, void* pCondition, int* pConditionVariable);
    // A second set before a wait releases only one automatic-reset waiter.
    void SetEvent();
    void ResetEvent();
    // 1 when the event was signalled within dwTimeout milliseconds
    // (OX_INFINITE: no limit), 0 when the time ran out or the event is
    // unbound. A satisfied wait consumes an automatic-reset signal.
    int Wait(OXDWORD dwTimeout);

private:
    COXProcessEvent(const COXProcessEvent&) = delete;
    COXProcessEvent& operator=(const COXProcessEvent&) = delete;

    pthread_mutex_t* m_pMutex;
    pthread_cond_t* m_pCondition;
    int* m_pnState;
};

// An event that carries its own mutex, condition and state word; unbound
// until Create.
class OX_EXPORT COXInprocessEvent : public COXProcessEvent {
public:
    COXInprocessEvent();
    int Create(int bManualReset, int bInitialState);
    ~COXInprocessEvent() override;

private:
    pthread_mutex_t m_mutex;
    pthread_cond_t m_cond;
    int m_nState;
};

// A named POSIX semaphore. The name stays in the system after close.
class OX_EXPORT COXProcessSemaphore {
public:
    COXProcessSemaphore() : m_sem(SEM_FAILED) {}
    virtual ~COXProcessSemaphore();

    // Opens lpszName ("/name"), creating it with mode 0644 and lInitialCount
    // when it is missing; an existing one keeps its count. There is no
    // maximum (lMaxCount is not used). A second Create is reported, closes
    // the semaphore open before and opens the one named. 1 when a semaphore
    // is open, 0 when nothing could be opened or no name is given.
    int Create(OXLONG lInitialCount, OXLONG lMaxCount, const char* lpszName);
    // Takes one count, without limit; the arguments are not used. 1 when
    // taken, 0 when no semaphore is open or the wait failed.
    int WaitSemaphore(OXDWORD dwTimeout, void* pReserved, OXDWORD dwReserved);
    void ReleaseSemaphore();

private:
    COXProcessSemaphore(const COXProcessSemaphore&) = delete;
    COXProcessSemaphore& operator=(const COXProcessSemaphore&) = delete;

    sem_t* m_sem;
};

// An unnamed semaphore private to the process; silent when not created.
class OX_EXPORT COXInprocessSemaphore {
public:
    COXInprocessSemaphore();
    virtual ~COXInprocessSemaphore();

    // 0 when the semaphore could not be initialised, and for a second
    // Create, which keeps the first count.
    int Create(OXLONG lInitialCount, OXLONG lMaxCount);
    // As COXProcessSemaphore::WaitSemaphore.
    int WaitSemaphore(OXDWORD dwTimeout, void* pReserved, OXDWORD dwReserved);
    void ReleaseSemaphore();

private:
    COXInprocessSemaphore(const COXInprocessSemaphore&) = delete;
    COXInprocessSemaphore& operator=(const COXInprocessSemaphore&) = delete;

    int m_bCreated;
    sem_t m_sem;
};

// Takes one count of a semaphore, going on through interruptions; 0 when
// the wait failed otherwise.
int OXWaitSem(sem_t* pSem);
