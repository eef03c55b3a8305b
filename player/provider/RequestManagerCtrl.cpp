// The process-wide tick of the request managers.
#include <algorithm>
#include <new>
#include <set>

#include "player/provider/RequestManager.h"
#include "toolkit/CmTrace.h"

CRequestManagerCtrl* CRequestManagerCtrl::s_pInstance = nullptr;

CRequestManagerCtrl* CRequestManagerCtrl::Instance()
{
    if (!s_pInstance)
        s_pInstance = new (std::nothrow) CRequestManagerCtrl();
    return s_pInstance;
}

void CRequestManagerCtrl::CleanupOnlyOne()
{
    delete s_pInstance;
    s_pInstance = nullptr;
}

CRequestManagerCtrl::CRequestManagerCtrl()
{
    StartTimer();
}

CRequestManagerCtrl::~CRequestManagerCtrl()
{
    EndTimer();
    RemoveAll();
}

int CRequestManagerCtrl::StartTimer()
{
    if (m_bTimerStarted)
        return 1;
    if (m_Timer.Schedule(this, CCmTimeValue(0, kTickMicroseconds), 0) != CM_OK) {
        CM_ERROR_TRACE_THIS("ReqMngCtrl Starttimer():StartTimer failed");
        return 0;
    }
    m_bTimerStarted = 1;
    return 1;
}

int CRequestManagerCtrl::EndTimer()
{
    if (m_bTimerStarted) {
        m_Timer.Cancel();
        m_bTimerStarted = 0;
    }
    return 1;
}

void CRequestManagerCtrl::OnTimer(CCmTimerWrapperID* aId)
{
    if (aId == &m_Timer)
        HandleReqManager();
}

void CRequestManagerCtrl::HandleReqManager()
{
    for (auto it = m_ReqManagerList.begin(); it != m_ReqManagerList.end(); ++it)
        (*it)->HandleRequest();
}

void CRequestManagerCtrl::Append(CRequestManager* pReqManager)
{
    if (!pReqManager) {
        CM_ERROR_TRACE_THIS("CRequestManagerCtrl Append(): bad Param,pReqManager=NULL");
        return;
    }
    m_ReqManagerList.push_back(pReqManager);
}

void CRequestManagerCtrl::Remove(CRequestManager* pReqManager)
{
    auto it = std::find(m_ReqManagerList.begin(), m_ReqManagerList.end(), pReqManager);
    if (it != m_ReqManagerList.end())
        m_ReqManagerList.erase(it);
}

void CRequestManagerCtrl::RemoveAll()
{
    // A manager listed twice is deleted once.
    std::set<CRequestManager*> deleted;
    while (!m_ReqManagerList.empty()) {
        CRequestManager* pManager = m_ReqManagerList.front();
        m_ReqManagerList.pop_front();
        if (deleted.insert(pManager).second)
            delete pManager;
    }
}
