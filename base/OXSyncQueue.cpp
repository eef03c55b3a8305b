// The synchronised queue with its priority lane.
#include "base/OXSyncQueue.h"

#include "base/OXTrace.h"

#include <errno.h>

namespace {

// Hands pointers from producers to consumers through two lists under one lock, with a semaphore
// for sleeping. Put stores the item and then posts; Get waits and then takes through TakeHead,
// which RemoveHead also uses without touching the semaphore.
constexpr char kUnit[] = "oxthread";

}  // namespace

COXSyncQueue::COXSyncQueue() : m_nSize(0)
{
    const int nReturn = sem_init(&m_sem, 0, 0);
    OX_ASSERT(kUnit, nReturn == 0);
}

COXSyncQueue::~COXSyncQueue()
{
    m_listNormal.clear();
    m_listPriority.clear();
    const int nReturn = sem_destroy(&m_sem);
    OX_ASSERT(kUnit, nReturn == 0);
}

int COXSyncQueue::Put(void* pItem, int bPriority)
{
    {
        COXLock guard(m_lock);
        if (bPriority)
            m_listPriority.push_back(pItem);
        else
            m_listNormal.push_back(pItem);
        ++m_nSize;
        OX_ASSERT(kUnit, m_nSize >= 0);
    }
    // Posted after the item is stored and the lock released, so a woken consumer can find the
    // item.
    const int ret = sem_post(&m_sem);
    OX_ASSERT(kUnit, ret == 0);
    return 1;
}

void* COXSyncQueue::Get(void*)
{
    // A signal can end the wait without a count being taken, so the wait is repeated.
    while (sem_wait(&m_sem) != 0) {
        const int nRet = errno;
        OXAssert("nRet == 0", kUnit, __LINE__);
        if (nRet != EINTR && nRet != EAGAIN)
            OXAssert("FALSE", kUnit, __LINE__);
    }
    return TakeHead();
}

void* COXSyncQueue::RemoveHead()
{
    return TakeHead();
}

void* COXSyncQueue::TakeHead()
{
    COXLock guard(m_lock);
    // Normal A, priority B, then normal C come out as B, A, C.
    std::deque<void*>* pList = !m_listPriority.empty() ? &m_listPriority : &m_listNormal;
    if (pList->empty())
        return nullptr;
    void* pItem = pList->front();
    pList->pop_front();
    --m_nSize;
    OX_ASSERT(kUnit, m_nSize >= 0);
    return pItem;
}

// The item stays queued, so another consumer may take it before the caller acts on it.
void* COXSyncQueue::Peek()
{
    COXLock guard(m_lock);
    if (!m_listPriority.empty())
        return m_listPriority.front();
    return m_listNormal.empty() ? nullptr : m_listNormal.front();
}

int COXSyncQueue::GetQueueSize()
{
    COXLock guard(m_lock);
    return m_nSize;
}
