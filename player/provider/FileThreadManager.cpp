// File threads: made on demand, stopped and joined on request, freed when
// nothing refers to them any more.
#include "player/provider/FileThreadManager.h"

#include <new>
#include <vector>

#include "toolkit/CmEventQueueBase.h"
#include "toolkit/CmSingleton.h"
#include "toolkit/CmThread.h"
#include "toolkit/CmThreadManager.h"
#include "toolkit/CmTrace.h"

// Listed with the toolkit's singletons: the toolkit's clean-up joins and
// frees every thread it still holds, so the manager must not keep pointing
// at them (nor free them a second time) afterwards.
class CFileThreadManager::CCleanUp : public CCmCleanUpBase
{
public:
    void CleanUp() override
    {
        if (CFileThreadManager* pThreads = CFileThreadManager::Instance())
            pThreads->ForgetThreads();
        delete this;
    }
};

CFileThreadManager* CFileThreadManager::Instance()
{
    static CFileThreadManager* s_pInstance = nullptr;
    if (!s_pInstance) {
        s_pInstance = new (std::nothrow) CFileThreadManager();
        CM_ASSERTE(s_pInstance || !"Low memory to create a CFileThreadManager instance");
    }
    return s_pInstance;
}

ACmThread* CFileThreadManager::GetSlotThread(ACmThread*& pSlot, const char* lpszError)
{
    JoinEndedThreads();
    // Made outside m_Lock: the clean-up takes the toolkit's singleton lock
    // before m_Lock.
    if (!m_bCleanUpListed.exchange(true)) {
        if (!new (std::nothrow) CCleanUp())
            m_bCleanUpListed = false;
    }
    std::lock_guard<std::mutex> guard(m_Lock);
    if (pSlot)
        return pSlot;
    CCmThreadManager* pManager = CCmThreadManager::Instance();
    ACmThread* pThread = nullptr;
    const CmResult rv = pManager ? pManager->CreateUserTaskThread(pThread, CCmThreadManager::TF_JOINABLE, FALSE)
                                 : CM_ERROR_NOT_INITIALIZED;
    if (rv != CM_OK || !pThread) {
        CM_ERROR_TRACE_THIS(lpszError << " rv=" << rv);
        return nullptr;
    }
    pSlot = pThread;
    return pSlot;
}

ACmThread* CFileThreadManager::GetPrimaryNFSThread()
{
    return GetSlotThread(m_pPrimaryNFSThread, "CFileThreadManager::GetPrimaryNFSThread->Start Primary NFS Thread error");
}

ACmThread* CFileThreadManager::GetBackupNFSThread()
{
    return GetSlotThread(m_pBackupNFSThread, "CFileThreadManager::GetBackupNFSThread->Start Backup NFS Thread error");
}

ACmThread* CFileThreadManager::GetLocalRWThread()
{
    return GetSlotThread(m_pLocalRWThread, "CFileThreadManager::GetLocalRWThread->Start Local R/W Thread error");
}

namespace {

// Runs nothing; its turn on a queue marks everything before it as done.
class CFileThreadIdleEvent : public ICmEvent
{
public:
    CFileThreadIdleEvent() : ICmEvent(0) {}
    CmResult OnEventFire() override { return CM_OK; }
};

}  // namespace

CmResult CFileThreadManager::WaitLocalRWIdle()
{
    ACmThread* pThread = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        pThread = m_pLocalRWThread;
    }
    ICmEventQueue* pQueue = pThread ? pThread->GetEventQueue() : nullptr;
    if (!pQueue)
        return CM_OK;
    CFileThreadIdleEvent* pEvent = new (std::nothrow) CFileThreadIdleEvent();
    if (!pEvent)
        return FILEOP_ERROR_NO_OBJECT;
    return pQueue->SendEvent(pEvent);
}

ACmThread* CFileThreadManager::GetCallerThread()
{
    if (!CCmThreadManager::HaveInstance())
        return nullptr;
    return CCmThreadManager::Instance()->GetThread(CCmThreadManager::TT_CURRENT);
}

void CFileThreadManager::StopThread(ACmThread* pThread)
{
    if (!pThread)
        return;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        if (pThread == m_pLocalRWThread)
            m_pLocalRWThread = nullptr;
        else if (pThread == m_pPrimaryNFSThread)
            m_pPrimaryNFSThread = nullptr;
        else if (pThread == m_pBackupNFSThread)
            m_pBackupNFSThread = nullptr;
        else
            return;
    }
    pThread->Stop(nullptr);
    // The last reference to a file object may go on the file thread itself;
    // a thread cannot wait for its own end, so it stays listed, with the
    // toolkit too, until a later getter finds it ended or the toolkit's
    // clean-up joins it.
    if (CCmThreadManager::IsEqualCurrentThread(pThread->GetThreadId())) {
        CM_WARNING_TRACE_THIS("CFileThreadManager::StopThread->stopped from its own thread, thread=" << (const void*)pThread);
        std::lock_guard<std::mutex> guard(m_Lock);
        m_setUnjoined.insert(pThread);
        return;
    }
    JoinAndRelease(pThread);
}

void CFileThreadManager::JoinEndedThreads()
{
    std::vector<ACmThread*> ended;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        for (auto it = m_setUnjoined.begin(); it != m_setUnjoined.end();) {
            // Its stop flag is set once its run is over: the join does not wait.
            if ((*it)->GetStopFlag() && !CCmThreadManager::IsEqualCurrentThread((*it)->GetThreadId())) {
                ended.push_back(*it);
                it = m_setUnjoined.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (ACmThread* pThread : ended)
        JoinAndRelease(pThread);
}

void CFileThreadManager::ForgetThreads()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_pPrimaryNFSThread = m_pBackupNFSThread = m_pLocalRWThread = nullptr;
    m_setUnjoined.clear();
    m_setStopped.clear();
    m_bCleanUpListed = false;
}

void CFileThreadManager::JoinAndRelease(ACmThread* pThread)
{
    pThread->Join();
    bool bFree = false;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        if (m_mapProxies.count(pThread) == 0)
            bFree = true;
        else
            m_setStopped.insert(pThread);
    }
    if (bFree)
        pThread->Destory(CM_OK);
}

void CFileThreadManager::AddLocalRWUser()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    ++m_nLocalRWUsers;
}

void CFileThreadManager::ReleaseLocalRWUser()
{
    ACmThread* pStop = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        CM_ASSERTE_RETURN_VOID(m_nLocalRWUsers > 0);
        if (--m_nLocalRWUsers == 0)
            pStop = m_pLocalRWThread;
    }
    StopThread(pStop);
}

void CFileThreadManager::AttachProxy(ACmThread* pThread)
{
    if (!pThread)
        return;
    std::lock_guard<std::mutex> guard(m_Lock);
    ++m_mapProxies[pThread];
}

void CFileThreadManager::DetachProxy(ACmThread* pThread)
{
    if (!pThread)
        return;
    bool bFree = false;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        auto it = m_mapProxies.find(pThread);
        CM_ASSERTE_RETURN_VOID(it != m_mapProxies.end());
        if (--it->second > 0)
            return;
        m_mapProxies.erase(it);
        bFree = m_setStopped.erase(pThread) != 0;
    }
    if (bFree)
        pThread->Destory(CM_OK);
}

void CLocalRWThreadUser::Acquire()
{
    if (m_bRegistered)
        return;
    if (CFileThreadManager* pThreads = CFileThreadManager::Instance()) {
        pThreads->AddLocalRWUser();
        m_bRegistered = true;
    }
}

void CLocalRWThreadUser::Release()
{
    if (!m_bRegistered)
        return;
    m_bRegistered = false;
    CFileThreadManager::Instance()->ReleaseLocalRWUser();
}

CmResult CFileThreadManager::CheckNFSStatus(CCacheFileManager::LinkType)
{
    return CM_ERROR_NOT_IMPLEMENTED;
}

CmResult CFileThreadManager::CheckTempFiles()
{
    return CM_ERROR_NOT_IMPLEMENTED;
}
