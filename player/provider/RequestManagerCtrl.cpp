// The process-wide tick of the request managers.
#include <algorithm>
#include <new>
#include <set>

#include "player/provider/RequestManager.h"
#include "toolkit/CmTrace.h"

// Keeps one shared controller whose timer, while running, drives HandleRequest() on the listed
// managers. Instance() creates it on demand, and its constructor starts the timer. Append() and
// Remove() only change the list, while Retire() also takes over deletion: at once for an idle
// manager, or through m_Retired for a busy one. DeleteRetired() ends each tick by freeing those no
// longer busy.
CRequestManagerCtrl* CRequestManagerCtrl::s_pInstance = nullptr;

CRequestManagerCtrl* CRequestManagerCtrl::Instance()
{
    // If the allocation fails the result is null, and the next call tries again.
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
    // The timer stops first, so that no tick walks the lists while their managers are deleted.
    EndTimer();
    RemoveAll();
    for (CRequestManager* pManager : m_Retired)
        delete pManager;
}

int CRequestManagerCtrl::StartTimer()
{
    if (m_bTimerStarted)
        return 1;
    // A failed start leaves m_bTimerStarted unset, so a later call can try again.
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
    // A manager's answer may make the engine leave its recording, which
    // takes that manager (or another) off the list: the walk goes over the
    // list as it was and ticks only those still on it.
    const std::vector<CRequestManager*> managers(m_ReqManagerList.begin(), m_ReqManagerList.end());
    // With A and B listed, A's tick may retire an idle B: the copy still holds B's pointer, but it
    // is only compared, not followed.
    for (CRequestManager* pManager : managers)
        if (std::find(m_ReqManagerList.begin(), m_ReqManagerList.end(), pManager) != m_ReqManagerList.end())
            pManager->HandleRequest();
    DeleteRetired();
}

void CRequestManagerCtrl::Retire(CRequestManager* pReqManager)
{
    if (!pReqManager)
        return;
    // Drops every entry of this manager, where Remove() erases just the first.
    m_ReqManagerList.remove(pReqManager);
    if (!pReqManager->IsBusy()) {
        // The caller's pointer is dangling from here on.
        delete pReqManager;
        return;
    }
    CM_INFO_TRACE_THIS("CRequestManagerCtrl::Retire(), deleted after its call, pReqManager="
                       << static_cast<const void*>(pReqManager));
    pReqManager->Detach();
    // A second Retire() of a busy manager must not list it twice, or DeleteRetired() would delete
    // it twice.
    if (std::find(m_Retired.begin(), m_Retired.end(), pReqManager) == m_Retired.end())
        m_Retired.push_back(pReqManager);
}

void CRequestManagerCtrl::DeleteRetired()
{
    for (auto it = m_Retired.begin(); it != m_Retired.end();) {
        if ((*it)->IsBusy()) {
            ++it;
            continue;
        }
        delete *it;
        it = m_Retired.erase(it);
    }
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
        // Popped before the delete, so the loop holds no iterator that a change to the list could
        // invalidate.
        m_ReqManagerList.pop_front();
        if (deleted.insert(pManager).second)
            delete pManager;
    }
}
