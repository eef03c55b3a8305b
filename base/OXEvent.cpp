// Events over caller or own storage, and named and unnamed semaphores.
#include "base/OXEvent.h"

#include "base/OXTick.h"
#include "base/OXTrace.h"

#include <errno.h>
#include <fcntl.h>
#include <time.h>

#include <cstring>

namespace {

constexpr char kUnit[] = "oxthread";
constexpr OXLONG kSemValueMax = 32767;
// Named semaphores are readable by all; sem_open always asks for read-write, so only the owner opens one.
constexpr mode_t kSemMode = 0644;
constexpr OXDWORD kWaitErrorPauseMs = 100;

void UnlockMutex(void* pMutex)
{
    pthread_mutex_unlock(static_cast<pthread_mutex_t*>(pMutex));
}

// The time of day dwTimeout milliseconds from now, counted from whole
// microseconds of the present time as the time of day gives it.
timespec DeadlineAfter(OXDWORD dwTimeout)
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    ts.tv_nsec -= ts.tv_nsec % 1000;
    int64_t llNanos = static_cast<int64_t>(ts.tv_nsec) + static_cast<int64_t>(dwTimeout % 1000) * 1000000;
    ts.tv_sec += static_cast<time_t>(dwTimeout / 1000) + static_cast<time_t>(llNanos / 1000000000);
    ts.tv_nsec = static_cast<long>(llNanos % 1000000000);
    return ts;
}

}  // namespace

int OXWaitSem(sem_t* pSem)
{
    while (sem_wait(pSem) != 0) {
        if (errno != EINTR)
            return 0;
    }
    return 1;
}

int COXProcessEvent::Create(int bManualReset, int bInitialState, void* pMutex, void* pCondition,
                            int* pConditionVariable)
{
    OX_ASSERT(kUnit, pMutex);
    OX_ASSERT(kUnit, pCondition);
    OX_ASSERT(kUnit, pConditionVariable);
    if (!pMutex || !pCondition || !pConditionVariable)
        return 0;
    // A second Create binds the new storage and writes its state word.
    m_pMutex = static_cast<pthread_mutex_t*>(pMutex);
    m_pCondition = static_cast<pthread_cond_t*>(pCondition);
    m_pnState = pConditionVariable;
    *m_pnState = (bManualReset ? kManualReset : 0) | (bInitialState ? kSignalled : 0);
    return 1;
}

void COXProcessEvent::SetEvent()
{
    OX_ASSERT(kUnit, m_pMutex);
    if (!m_pMutex)
        return;
    pthread_mutex_lock(m_pMutex);
    if (!(*m_pnState & kSignalled)) {
        *m_pnState |= kSignalled;
        if (*m_pnState & kManualReset)
            pthread_cond_broadcast(m_pCondition);
        else
            pthread_cond_signal(m_pCondition);
    }
    pthread_mutex_unlock(m_pMutex);
}

void COXProcessEvent::ResetEvent()
{
    OX_ASSERT(kUnit, m_pMutex);
    if (!m_pMutex)
        return;
    pthread_mutex_lock(m_pMutex);
    *m_pnState &= ~kSignalled;
    pthread_mutex_unlock(m_pMutex);
}

int COXProcessEvent::Wait(OXDWORD dwTimeout)
{
    OX_ASSERT(kUnit, m_pMutex);
    if (!m_pMutex)
        return 0;
    // One deadline for the whole call, so wake-ups that find the event
    // clear (spurious ones, or a signal another waiter took) do not stretch
    // the time-out.
    const timespec tsDeadline = DeadlineAfter(dwTimeout);
    int bSignalled = 1;
    pthread_mutex_lock(m_pMutex);
    // A thread cancelled while it waits must not leave the mutex held.
    pthread_cleanup_push(UnlockMutex, m_pMutex);
    while (!(*m_pnState & kSignalled)) {
        const int nReturn = dwTimeout == OX_INFINITE ? pthread_cond_wait(m_pCondition, m_pMutex)
                                                     : pthread_cond_timedwait(m_pCondition, m_pMutex, &tsDeadline);
        if (nReturn == 0 || nReturn == EINTR)
            continue;
        if (nReturn == ETIMEDOUT) {
            bSignalled = 0;
            break;
        }
        Sleep(kWaitErrorPauseMs);
        OXAssert("FALSE", kUnit, __LINE__);
    }
    pthread_cleanup_pop(0);
    if (bSignalled && !(*m_pnState & kManualReset))
        *m_pnState &= ~kSignalled;
    pthread_mutex_unlock(m_pMutex);
    return bSignalled;
}

COXInprocessEvent::COXInprocessEvent() : m_nState(0)
{
    int nReturn = pthread_mutex_init(&m_mutex, nullptr);
    OX_ASSERT(kUnit, nReturn == 0);
    nReturn = pthread_cond_init(&m_cond, nullptr);
    OX_ASSERT(kUnit, nReturn == 0);
}

int COXInprocessEvent::Create(int bManualReset, int bInitialState)
{
    return COXProcessEvent::Create(bManualReset, bInitialState, &m_mutex, &m_cond, &m_nState);
}

COXInprocessEvent::~COXInprocessEvent()
{
    int nReturn = pthread_mutex_destroy(&m_mutex);
    OX_ASSERT(kUnit, nReturn == 0);
    nReturn = pthread_cond_destroy(&m_cond);
    OX_ASSERT(kUnit, nReturn == 0);
}

COXProcessSemaphore::~COXProcessSemaphore()
{
    if (m_sem != SEM_FAILED) {
        sem_close(m_sem);
        m_sem = SEM_FAILED;
    }
}

int COXProcessSemaphore::Create(OXLONG lInitialCount, OXLONG /*lMaxCount*/, const char* lpszName)
{
    // A second Create is reported and attempted all the same.
    OX_ASSERT(kUnit, m_sem == SEM_FAILED);
    OX_ASSERT(kUnit, lInitialCount <= kSemValueMax);
    if (!lpszName) {
        OXAssert("lpszName", kUnit, __LINE__);
        return 0;
    }
    OX_ASSERT(kUnit, lpszName[0] == '/');
    // The semaphore open before is closed first, so that it does not stay
    // mapped for the rest of the process.
    if (m_sem != SEM_FAILED) {
        sem_close(m_sem);
        m_sem = SEM_FAILED;
    }
    do {
        m_sem = sem_open(lpszName, O_CREAT | O_RDWR, kSemMode, static_cast<unsigned>(lInitialCount));
    } while (m_sem == SEM_FAILED && errno == EINTR);
    return m_sem != SEM_FAILED ? 1 : 0;
}

int COXProcessSemaphore::WaitSemaphore(OXDWORD, void*, OXDWORD)
{
    if (m_sem == SEM_FAILED) {
        OXAssert("m_sem != SEM_FAILED", kUnit, __LINE__);
        return 0;
    }
    return OXWaitSem(m_sem);
}

void COXProcessSemaphore::ReleaseSemaphore()
{
    if (m_sem == SEM_FAILED) {
        OXAssert("m_sem != SEM_FAILED", kUnit, __LINE__);
        return;
    }
    sem_post(m_sem);
}

COXInprocessSemaphore::COXInprocessSemaphore() : m_bCreated(0)
{
    std::memset(&m_sem, 0, sizeof(m_sem));
}

COXInprocessSemaphore::~COXInprocessSemaphore()
{
    if (m_bCreated)
        sem_destroy(&m_sem);
    m_bCreated = 0;
    std::memset(&m_sem, 0, sizeof(m_sem));
}

int COXInprocessSemaphore::Create(OXLONG lInitialCount, OXLONG /*lMaxCount*/)
{
    if (m_bCreated) {
        OXAssert("!m_bCreated", kUnit, __LINE__);
        return 0;
    }
    const int nReturn = sem_init(&m_sem, 0, static_cast<unsigned>(lInitialCount));
    if (nReturn != 0) {
        OX_ASSERT(kUnit, nReturn == 0);
        return 0;
    }
    m_bCreated = 1;
    return 1;
}

int COXInprocessSemaphore::WaitSemaphore(OXDWORD, void*, OXDWORD)
{
    return m_bCreated ? OXWaitSem(&m_sem) : 0;
}

void COXInprocessSemaphore::ReleaseSemaphore()
{
    if (m_bCreated)
        sem_post(&m_sem);
}
