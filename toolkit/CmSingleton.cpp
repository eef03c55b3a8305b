// The process-wide clean-up list of singletons.
#include "toolkit/CmSingleton.h"

CCmCleanUpBase* CCmCleanUpBase::s_pHeader = nullptr;

namespace {

CCmMutexThreadRecursive* SingletonMutex()
{
    CCmMutexThreadRecursive* pMutex = nullptr;
    if (CCmThreadManager* pManager = CCmThreadManager::Instance())
        pManager->GetSingletonMutex(pMutex);
    return pMutex;
}

}  // namespace

CCmCleanUpBase::CCmCleanUpBase() : m_pNext(nullptr)
{
    CCmMutexThreadRecursive* pMutex = SingletonMutex();
    CM_ASSERTE_RETURN_VOID(pMutex);
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(*pMutex);
    m_pNext = s_pHeader;
    s_pHeader = this;
}

CCmCleanUpBase::~CCmCleanUpBase()
{
    // During the manager's own destruction the instance is still set, so
    // this finds the same lock CleanupAll holds.
    if (!CCmThreadManager::HaveInstance()) {
        Unlink_l();
        return;
    }
    CCmMutexThreadRecursive* pMutex = SingletonMutex();
    if (!pMutex) {
        Unlink_l();
        return;
    }
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(*pMutex);
    Unlink_l();
}

void CCmCleanUpBase::CleanUp()
{
    delete this;
}

void CCmCleanUpBase::Unlink_l()
{
    for (CCmCleanUpBase** pp = &s_pHeader; *pp; pp = &(*pp)->m_pNext) {
        if (*pp == this) {
            *pp = m_pNext;
            m_pNext = nullptr;
            return;
        }
    }
}

void CCmCleanUpBase::CleanupAll()
{
    CCmMutexThreadRecursive* pMutex = SingletonMutex();
    CM_ASSERTE_RETURN_VOID(pMutex);
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(*pMutex);
    // Each object is taken off the list before its CleanUp, so one that
    // creates another singleton while it goes still leaves that one listed.
    while (CCmCleanUpBase* pHead = s_pHeader) {
        s_pHeader = pHead->m_pNext;
        pHead->m_pNext = nullptr;
        pHead->CleanUp();
    }
}
