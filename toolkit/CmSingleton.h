// Lazily created process-wide singletons and the list through which the
// toolkit's clean-up destroys them all together, newest first.
#pragma once

#include <atomic>

#include "toolkit/CmDef.h"
#include "toolkit/CmMutex.h"
#include "toolkit/CmThreadManager.h"
#include "toolkit/CmTrace.h"

class CM_OS_EXPORT CCmCleanUpBase
{
public:
    virtual ~CCmCleanUpBase();
    virtual void CleanUp();

    static void CleanupAll();

protected:
    // Links the object at the head of the process-wide list.
    CCmCleanUpBase();

    CCmCleanUpBase(const CCmCleanUpBase&) = delete;
    CCmCleanUpBase& operator=(const CCmCleanUpBase&) = delete;

private:
    // Removes the object from the list if it is still there; caller holds the lock.
    void Unlink_l();

    CCmCleanUpBase* m_pNext;
    static CCmCleanUpBase* s_pHeader;
};

// T's constructor may itself ask for another singleton: the lock is recursive.
template <class T>
class CCmSingletonT : public CCmCleanUpBase
{
public:
    static T* Instance()
    {
        if (CCmSingletonT* p = m_psInstance.load(std::memory_order_acquire))
            return &p->m_Instance;

        CCmMutexThreadRecursive* pMutex = nullptr;
        if (CCmThreadManager* pManager = CCmThreadManager::Instance())
            pManager->GetSingletonMutex(pMutex);
        if (pMutex) {
            CCmMutexGuardT<CCmMutexThreadRecursive> guard(*pMutex);
            if (!m_psInstance.load(std::memory_order_relaxed))
                m_psInstance.store(new CCmSingletonT(), std::memory_order_release);
        }

        CCmSingletonT* p = m_psInstance.load(std::memory_order_acquire);
        CM_ASSERTE_RETURN(p, nullptr);
        return &p->m_Instance;
    }

protected:
    CCmSingletonT() = default;

    ~CCmSingletonT() override
    {
        CM_INFO_TRACE_THIS("CCmSingletonT::~CCmSingletonT() instance = "
                           << static_cast<const void*>(m_psInstance.load(std::memory_order_relaxed)));
        m_psInstance.store(nullptr, std::memory_order_release);
    }

    T m_Instance;

    static std::atomic<CCmSingletonT*> m_psInstance;
};

template <class T>
std::atomic<CCmSingletonT<T>*> CCmSingletonT<T>::m_psInstance{nullptr};
