// The lock interface of the player modules, its scope guard, the recursive
// critical section and the wrappers of pthread mutexes.
#pragma once

#include "base/OXDef.h"

#include <pthread.h>

#include <atomic>

class COXThread;

// What every lock offers; the two links let a thread keep locks it must
// release when it is cancelled (see COXThread::RegCancelObject).
class OX_EXPORT COXLockable {
public:
    COXLockable() : m_pNext(nullptr), m_cRegCount(0) {}

    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    // 1 when the lock was taken, 0 when not.
    virtual int TryLock() = 0;
    // Gives back one level of the lock on behalf of a cancelled thread.
    virtual void Cancel();

protected:
    // Locks are not destroyed through this interface.
    ~COXLockable() = default;

private:
    friend class COXThread;
    COXLockable(const COXLockable&) = delete;
    COXLockable& operator=(const COXLockable&) = delete;

    COXLockable* m_pNext;
    int m_cRegCount;
};

// Holds a lock for the rest of a scope.
class OX_EXPORT COXLock {
public:
    explicit COXLock(COXLockable& lock) : m_pLock(&lock) { m_pLock->Lock(); }
    virtual ~COXLock() { m_pLock->Unlock(); }

private:
    COXLock(const COXLock&) = delete;
    COXLock& operator=(const COXLock&) = delete;

    COXLockable* m_pLock;
};

// Recursive lock owned by a thread. The inner mutex guards only the owner
// and depth, so a thread waiting for the section sleeps on the condition
// rather than on the mutex.
class OX_EXPORT COXCriticalSection : public COXLockable {
public:
    COXCriticalSection();
    void Lock() override;
    // A thread that does not own the section reports the misuse and changes
    // nothing: the depth belongs to the owner.
    void Unlock() override;
    // Can fail while another thread is inside Lock or Unlock bookkeeping,
    // even though the section itself is free.
    int TryLock() override;
    virtual ~COXCriticalSection();

private:
    pthread_mutex_t m_mutex;
    pthread_cond_t m_cond;
    pthread_t m_ownerThreadId;
    int m_nRefCount;
};

// The critical section under the name of a spinning lock; it does not spin.
class OX_EXPORT COXSpinCriticalSection : public COXCriticalSection {
public:
    COXSpinCriticalSection() = default;
    void Lock() override;
    void Unlock() override;
    int TryLock() override;
    ~COXSpinCriticalSection() override = default;
};

// A pthread mutex that the caller owns and has initialised, for instance one
// placed in memory shared between processes. Until Create binds one, Lock
// and Unlock do nothing and TryLock succeeds.
class OX_EXPORT COXProcessMutex : public COXLockable {
public:
    COXProcessMutex() : m_pMutex(nullptr) {}
    // Binds the mutex (a null one too, leaving the lock unbound); a second
    // Create binds in place of the first. 1 when a mutex is bound, else 0.
    int Create(void* pMutex);
    void Lock() override;
    void Unlock() override;
    int TryLock() override;
    virtual ~COXProcessMutex() {}

protected:
    int IsBound() const { return m_pMutex != nullptr; }

private:
    pthread_mutex_t* m_pMutex;
};

// A process mutex with a mutex of its own. It is not recursive (a relock by
// the holder blocks), and it knows its holder: an unlock by another thread
// is reported and refused instead of releasing someone else's lock.
class OX_EXPORT COXInprocessMutex : public COXProcessMutex {
public:
    COXInprocessMutex();
    int Create();
    void Lock() override;
    void Unlock() override;
    int TryLock() override;
    ~COXInprocessMutex() override;

private:
    int IsHeldByCaller() const;
    void TakeOwnership();

    pthread_mutex_t m_mutex;
    std::atomic<int> m_bHeld;
    std::atomic<pthread_t> m_holder;
};
