// Timer queue logic and its ordered-list store.
#include "toolkit/CmTimerQueueBase.h"

#include <iterator>

#include "toolkit/CmReferenceControl.h"
#include "toolkit/CmTrace.h"

namespace {

// The count of a timer that fires without end.
const DWORD kCountForever = 0xFFFFFFFF;

}  // namespace

ICmTimerHandler::~ICmTimerHandler() = default;

ICmTimerQueue::~ICmTimerQueue() = default;

CCmTimerQueueBase::CCmTimerQueueBase(ICmObserver* aObserver) : m_pObserver(aObserver) {}

CCmTimerQueueBase::~CCmTimerQueueBase() = default;

CmResult CCmTimerQueueBase::ScheduleTimer(ICmTimerHandler* aEh, void* aToken, const CCmTimeValue& aInterval,
                                          DWORD aCount)
{
    CM_ASSERTE_RETURN(aEh, CM_ERROR_INVALID_ARG);
    CM_ASSERTE_RETURN(aInterval > CCmTimeValue::s_tvZero || aCount == 1, CM_ERROR_INVALID_ARG);

    int nRet;
    bool bWasEmpty = false;
    {
        CCmMutexGuardT<CCmMutexNullSingleThread> guard(m_Mutex);
        if (m_pObserver) {
            CCmTimeValue tvEarliest;
            bWasEmpty = GetEarliestTime_l(tvEarliest) == -1;
        }
        CNode node;
        node.m_pEh = aEh;
        node.m_pToken = aToken;
        node.m_tvInterval = aInterval;
        node.m_tvExpired = CCmTimeValue::GetTimeOfDay() + aInterval;
        node.m_dwCount = aCount == 0 ? kCountForever : aCount;
        nRet = PushNode_l(node);
    }

    if (bWasEmpty) {
        ICmObserver* pObserver = m_pObserver;
        if (pObserver)
            pObserver->OnObserve("TimerQueue", nullptr);
        else
            CM_ASSERTE(m_pObserver);
    }

    if (nRet == 0)
        return CM_OK;
    if (nRet == 1)
        return CM_ERROR_FOUND;
    return CM_ERROR_FAILURE;
}

CmResult CCmTimerQueueBase::CancelTimer(ICmTimerHandler* aEh)
{
    CM_ASSERTE_RETURN(aEh, CM_ERROR_INVALID_ARG);
    CCmMutexGuardT<CCmMutexNullSingleThread> guard(m_Mutex);
    const int nRet = EraseNode_l(aEh);
    if (nRet == 0)
        return CM_OK;
    if (nRet == 1)
        return CM_ERROR_NOT_FOUND;
    return CM_ERROR_FAILURE;
}

int CCmTimerQueueBase::CheckExpire(CCmTimeValue* aRemainTime)
{
    const CCmTimeValue tvNow = CCmTimeValue::GetTimeOfDay();
    int nFired = 0;
    for (;;) {
        CNode node;
        {
            CCmMutexGuardT<CCmMutexNullSingleThread> guard(m_Mutex);
            CCmTimeValue tvEarliest;
            if (GetEarliestTime_l(tvEarliest) == -1) {
                if (aRemainTime)
                    *aRemainTime = CCmTimeValue::s_tvMax;
                break;
            }
            if (tvEarliest > tvNow) {
                if (aRemainTime)
                    *aRemainTime = tvEarliest - tvNow;
                break;
            }

            const int nRet = PopFirstNode_l(node);
            CM_ASSERTE(nRet == 0);
            if (nRet != 0)
                break;
            if (node.m_dwCount != kCountForever)
                --node.m_dwCount;
            if (node.m_dwCount != 0 && node.m_tvInterval > CCmTimeValue::s_tvZero) {
                // Missed periods are dropped: the next expiry is the first
                // point of the timer's own grid that lies after now.
                do {
                    node.m_tvExpired += node.m_tvInterval;
                } while (node.m_tvExpired <= tvNow);
                RePushNode_l(node);
            }
        }

        if (node.m_pEh)
            node.m_pEh->OnTimeout(tvNow, node.m_pToken);
        else
            CM_ASSERTE(node.m_pEh);
        ++nFired;
    }
    return nFired;
}

CCmTimeValue CCmTimerQueueBase::GetEarliestTime()
{
    CCmMutexGuardT<CCmMutexNullSingleThread> guard(m_Mutex);
    CCmTimeValue tvEarliest;
    if (GetEarliestTime_l(tvEarliest) == -1)
        return CCmTimeValue::s_tvMax;
    return tvEarliest;
}

CCmTimerQueueOrderedList::CCmTimerQueueOrderedList(ICmObserver* aObserver) : CCmTimerQueueBase(aObserver) {}

CCmTimerQueueOrderedList::~CCmTimerQueueOrderedList() = default;

int CCmTimerQueueOrderedList::PushNode_l(const CNode& aNode)
{
    bool bFoundEqual = false;
    bool bInserted = false;
    auto it = m_Nodes.begin();
    while (it != m_Nodes.end()) {
        if (it->m_pEh == aNode.m_pEh) {
            CM_ASSERTE(!bFoundEqual);
            it = RemoveNode_l(it);
            bFoundEqual = true;
            if (bInserted)
                break;
            continue;
        }
        if (!bInserted && it->m_tvExpired >= aNode.m_tvExpired) {
            InsertNode_l(it, aNode);
            bInserted = true;
            if (bFoundEqual)
                break;
        }
        ++it;
    }
    if (!bInserted)
        InsertNode_l(m_Nodes.end(), aNode);
    EnsureSorted();
    return bFoundEqual ? 1 : 0;
}

int CCmTimerQueueOrderedList::EraseNode_l(ICmTimerHandler* aEh)
{
    for (auto it = m_Nodes.begin(); it != m_Nodes.end(); ++it) {
        if (it->m_pEh == aEh) {
            RemoveNode_l(it);
            return 0;
        }
    }
    return 1;
}

int CCmTimerQueueOrderedList::RePushNode_l(const CNode& aNode)
{
    auto it = m_Nodes.begin();
    while (it != m_Nodes.end() && it->m_tvExpired < aNode.m_tvExpired)
        ++it;
    InsertNode_l(it, aNode);
    return 0;
}

int CCmTimerQueueOrderedList::PopFirstNode_l(CNode& aNode)
{
    CM_ASSERTE_RETURN(!m_Nodes.empty(), -1);
    aNode = m_Nodes.front();
    RemoveNode_l(m_Nodes.begin());
    return 0;
}

void CCmTimerQueueOrderedList::InsertNode_l(std::list<CNode>::iterator aPos, const CNode& aNode)
{
    if (m_Spare.empty()) {
        m_Nodes.insert(aPos, aNode);
        return;
    }
    m_Spare.front() = aNode;
    m_Nodes.splice(aPos, m_Spare, m_Spare.begin());
}

std::list<CCmTimerQueueBase::CNode>::iterator CCmTimerQueueOrderedList::RemoveNode_l(std::list<CNode>::iterator aPos)
{
    if (m_Spare.size() >= kSpareNodes)
        return m_Nodes.erase(aPos);
    auto next = std::next(aPos);
    m_Spare.splice(m_Spare.begin(), m_Nodes, aPos);
    return next;
}

int CCmTimerQueueOrderedList::GetEarliestTime_l(CCmTimeValue& aEarliest) const
{
    if (m_Nodes.empty())
        return -1;
    aEarliest = m_Nodes.front().m_tvExpired;
    return 0;
}

void CCmTimerQueueOrderedList::EnsureSorted()
{
    if (m_Nodes.empty())
        return;
    auto iter1 = m_Nodes.begin();
    CCmTimeValue tvMin = iter1->m_tvExpired;
    for (++iter1; iter1 != m_Nodes.end(); ++iter1) {
        if (!((*iter1).m_tvExpired >= tvMin)) {
            CM_ASSERTE((*iter1).m_tvExpired >= tvMin);
            return;
        }
        tvMin = iter1->m_tvExpired;
    }
}
