// Threads with deferred cancellation, their cancel registries and exit
// events.
#include "base/OXThread.h"

#include "base/OXTrace.h"

#include <limits.h>

#include <atomic>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr char kUnit[] = "oxthread";
constexpr int kStackMin = 16384;

// Whether s_key exists; the key itself is an opaque value that may be 0.
std::atomic<int> g_bKeyCreated{0};

// A cancelled thread's stack is unwound past frames that never clear their
// AddressSanitizer redzones, and the sanitizer's own handling of the next
// landing pad then trips over that stale shadow. Clearing the shadow below
// the clean-up's frame keeps sanitizer builds usable; other builds do
// nothing here.
void ForgetUnwoundFrames()
{
#if defined(__SANITIZE_ADDRESS__)
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return;
    void* pStackLow = nullptr;
    size_t nStackSize = 0;
    const int ret = pthread_attr_getstack(&attr, &pStackLow, &nStackSize);
    pthread_attr_destroy(&attr);
    char* pFrame = static_cast<char*>(__builtin_frame_address(0));
    char* pLow = static_cast<char*>(pStackLow);
    if (ret == 0 && pFrame > pLow)
        __asan_unpoison_memory_region(pLow, static_cast<size_t>(pFrame - pLow));
#endif
}

}  // namespace

pthread_key_t COXThread::s_key;

COXThread::COXThread()
    : m_threadID(), m_nExitState(0), m_pCancelList(nullptr), m_bDetached(0), m_bStarted(0)
{
    pthread_mutex_init(&m_mutexExit, nullptr);
    pthread_cond_init(&m_condExit, nullptr);
    m_eventExit.Create(1, 0, &m_mutexExit, &m_condExit, &m_nExitState);
}

COXThread::~COXThread()
{
    Stop(OX_INFINITE);
    pthread_cond_destroy(&m_condExit);
    pthread_mutex_destroy(&m_mutexExit);
}

int COXThread::Create(int bSystemScope, int bDetached, int nStackSize)
{
    if (m_threadID) {
        OXAssert("m_threadID == NULL", kUnit, __LINE__);
        return 0;
    }
    // A thread that outlived a timed-out Stop still owns the exit event.
    if (m_bStarted) {
        if (!m_eventExit.Wait(0)) {
            OXAssert("!m_bStarted", kUnit, __LINE__);
            return 0;
        }
        m_bStarted = 0;
    }
    m_eventExit.ResetEvent();

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setscope(&attr, bSystemScope ? PTHREAD_SCOPE_SYSTEM : PTHREAD_SCOPE_PROCESS);
    pthread_attr_setdetachstate(&attr, bDetached ? PTHREAD_CREATE_DETACHED : PTHREAD_CREATE_JOINABLE);
    if (nStackSize > 0) {
        OX_ASSERT(kUnit, nStackSize >= kStackMin);
        pthread_attr_setstacksize(&attr, static_cast<size_t>(nStackSize));
    }
    m_bDetached = bDetached ? 1 : 0;
    m_bStarted = 1;
    const int ret = pthread_create(&m_threadID, &attr, ThreadProc, this);
    pthread_attr_destroy(&attr);
    OX_ASSERT(kUnit, ret == 0);
    if (ret != 0) {
        m_threadID = pthread_t();
        m_bStarted = 0;
    }
    OX_ASSERT(kUnit, m_threadID);
    return m_threadID ? 1 : 0;
}

void* COXThread::ThreadProc(void* lpvParam)
{
    OX_ASSERT(kUnit, lpvParam);
    if (!lpvParam)
        return nullptr;
    pthread_setcanceltype(PTHREAD_CANCEL_DEFERRED, nullptr);
    pthread_cleanup_push(ThreadCleanupProc, lpvParam);
    static_cast<COXThread*>(lpvParam)->ThreadRun();
    pthread_cleanup_pop(1);
    return nullptr;
}

void COXThread::ThreadCleanupProc(void* pThread)
{
    OX_ASSERT(kUnit, pThread);
    if (!pThread)
        return;
    // A cancellation that arrives after ThreadRun returned must not cut the
    // clean-up short: the locks and the exit event depend on it.
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
    ForgetUnwoundFrames();
    COXThread* pThis = static_cast<COXThread*>(pThread);
    pThis->DoCancel();
    pThis->m_eventExit.SetEvent();
}

void COXThread::DoCancel()
{
    while (m_pCancelList) {
        COXLockable* pObject = m_pCancelList;
        for (int i = 0; i < pObject->m_cRegCount; ++i)
            pObject->Cancel();
        m_pCancelList = pObject->m_pNext;
        pObject->m_pNext = nullptr;
        pObject->m_cRegCount = 0;
    }
}

void COXThread::RegCancelObject(COXLockable* pObject)
{
    OX_ASSERT(kUnit, pObject);
    if (!pObject)
        return;
    if (!m_pCancelList) {
        OX_ASSERT(kUnit, !pObject->m_pNext);
        OX_ASSERT(kUnit, pObject->m_cRegCount == 0);
        pObject->m_cRegCount = 1;
        m_pCancelList = pObject;
        return;
    }
    COXLockable* pPrev = nullptr;
    for (COXLockable* pCur = m_pCancelList; pCur; pCur = pCur->m_pNext) {
        if (pCur == pObject) {
            OX_ASSERT(kUnit, pCur->m_cRegCount >= 1);
            ++pCur->m_cRegCount;
            return;
        }
        pPrev = pCur;
    }
    OX_ASSERT(kUnit, pPrev);
    OX_ASSERT(kUnit, !pObject->m_pNext);
    OX_ASSERT(kUnit, pObject->m_cRegCount == 0);
    pObject->m_cRegCount = 1;
    pPrev->m_pNext = pObject;
}

void COXThread::UnregCancelObject(COXLockable* pObject)
{
    OX_ASSERT(kUnit, pObject);
    COXLockable* pPrev = nullptr;
    COXLockable* pCur = m_pCancelList;
    while (pCur && pCur != pObject) {
        pPrev = pCur;
        pCur = pCur->m_pNext;
    }
    if (!pCur || !pObject) {
        OXAssert("FALSE", kUnit, __LINE__);
        return;
    }
    OX_ASSERT(kUnit, pCur->m_cRegCount >= 1);
    if (--pCur->m_cRegCount > 0)
        return;
    if (pPrev)
        pPrev->m_pNext = pCur->m_pNext;
    else
        m_pCancelList = pCur->m_pNext;
    pCur->m_pNext = nullptr;
}

int COXThread::Stop(OXDWORD dwTimeout)
{
    if (m_threadID && pthread_equal(m_threadID, pthread_self())) {
        OXAssert("m_threadID != pthread_self()", kUnit, __LINE__);
        if (dwTimeout == OX_INFINITE)
            OXAssert("FALSE", kUnit, __LINE__);
        return 0;
    }
    if (m_threadID) {
        // Holding the exit event's mutex keeps the thread from passing its
        // clean-up (and, when detached, from ending and giving its id away)
        // while it is cancelled; one that has ended is not cancelled.
        pthread_mutex_lock(&m_mutexExit);
        if (!(m_nExitState & COXProcessEvent::kSignalled))
            pthread_cancel(m_threadID);
        pthread_mutex_unlock(&m_mutexExit);
    }
    if (!m_bStarted) {
        m_threadID = pthread_t();
        return 1;
    }
    const int bEnded = m_eventExit.Wait(dwTimeout);
    if (m_threadID && !m_bDetached) {
        if (bEnded)
            pthread_join(m_threadID, nullptr);
        else
            pthread_detach(m_threadID);
    }
    m_threadID = pthread_t();
    if (bEnded)
        m_bStarted = 0;
    return bEnded;
}

int COXThread::Suspend()
{
    OXAssert("FALSE", kUnit, __LINE__);
    return -1;
}

int COXThread::Resume()
{
    OXAssert("FALSE", kUnit, __LINE__);
    return -1;
}

void COXThread::SetThreadObject()
{
    if (!g_bKeyCreated.load()) {
        OXAssert("s_key", kUnit, __LINE__);
        return;
    }
    pthread_setspecific(s_key, this);
}

void* COXThread::GetThreadObject()
{
    return g_bKeyCreated.load() ? pthread_getspecific(s_key) : nullptr;
}

void COXThread::Initialize()
{
    if (!g_bKeyCreated.load()) {
        if (pthread_key_create(&s_key, nullptr) != 0) {
            OXAssert("FALSE", kUnit, __LINE__);
            return;
        }
        g_bKeyCreated.store(1);
    }
    pthread_setspecific(s_key, nullptr);
}

void COXThread::Cleanup()
{
    if (g_bKeyCreated.exchange(0))
        pthread_key_delete(s_key);
}
