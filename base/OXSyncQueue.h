// A queue of untyped pointers between producer and consumer threads, with a
// priority lane served first and a semaphore consumers sleep on.
#pragma once

#include "base/OXDef.h"
#include "base/OXLock.h"

#include <semaphore.h>

#include <deque>

// The queue neither owns nor frees its items; a null item cannot be told
// apart from an empty queue.
class OX_EXPORT COXSyncQueue {
public:
    COXSyncQueue();
    virtual ~COXSyncQueue();

    // Wakes at most one consumer; returns 1.
    int Put(void* pItem, int bPriority);
    // Blocks until an item was put, then takes the next one: every priority
    // item in the order put, then the normal ones. The argument is not used.
    void* Get(void* pReserved = nullptr);
    // Takes the next item without waiting; null when empty. Its count stays
    // in the semaphore, so a later Get may pass its wait and return null.
    void* RemoveHead();
    void* Peek();
    int GetQueueSize();

private:
    COXSyncQueue(const COXSyncQueue&) = delete;
    COXSyncQueue& operator=(const COXSyncQueue&) = delete;

    void* TakeHead();

    int m_nSize;
    std::deque<void*> m_listNormal;
    std::deque<void*> m_listPriority;
    COXCriticalSection m_lock;
    sem_t m_sem;
};
