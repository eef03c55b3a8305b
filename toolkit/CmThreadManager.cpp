// Thread identity and the single-thread guards built on it.
#include "toolkit/CmThreadManager.h"

#include "toolkit/CmTrace.h"

CM_THREAD_ID CCmThreadManager::GetThreadSelfId()
{
    return pthread_self();
}

BOOL CCmThreadManager::IsThreadEqual(CM_THREAD_ID aId1, CM_THREAD_ID aId2)
{
    return pthread_equal(aId1, aId2) != 0;
}

BOOL CCmThreadManager::IsEqualCurrentThread(CM_THREAD_ID aId)
{
    return IsThreadEqual(aId, GetThreadSelfId());
}

CCmEnsureSingleThread::CCmEnsureSingleThread() : m_ThreadIdOpen(CCmThreadManager::GetThreadSelfId()) {}

void CCmEnsureSingleThread::EnsureSingleThread() const
{
    CM_THREAD_ID tidCur = CCmThreadManager::GetThreadSelfId();
    CM_ASSERTE(CCmThreadManager::IsThreadEqual(m_ThreadIdOpen, tidCur));
}

void CCmEnsureSingleThread::Reset2CurrentThreadId()
{
    m_ThreadIdOpen = CCmThreadManager::GetThreadSelfId();
}

void CCmEnsureSingleThread::Reset2ThreadId(CM_THREAD_ID aTid)
{
    m_ThreadIdOpen = aTid;
}

void CCmStopFlag::SetStopFlag()
{
    m_Est.EnsureSingleThread();
    m_bStoppedFlag = TRUE;
}

void CCmStopFlag::SetStartFlag()
{
    m_Est.EnsureSingleThread();
    CM_ASSERTE(m_bStoppedFlag);
    m_bStoppedFlag = FALSE;
}

BOOL CCmStopFlag::IsFlagStopped() const
{
    m_Est.EnsureSingleThread();
    return m_bStoppedFlag;
}
