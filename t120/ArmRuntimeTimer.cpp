// Timer manager of the reader: walks of its lists are bounded in time and
// take turns across ticks.
#include "t120/ArmRuntimeTimer.h"

#include "base/OXTick.h"
#include "base/OXTrace.h"

#include <algorithm>

namespace rvnarm {

namespace {
constexpr char kUnit[] = "armtimer";
}

COXTimerMgr::COXTimerMgr() : m_nTimerResume(0), m_nTimeOutResume(0), m_pfnTick(GetTickCount) {}

COXTimerMgr::~COXTimerMgr()
{
    Cleanup();
}

void COXTimerMgr::SetTickSource(PFN_ARMTICK pfnTick)
{
    m_pfnTick = pfnTick;
    ::COXTimerMgr::SetTickSource(pfnTick);
}

void COXTimerMgr::KillTimer(COXTimerObject* pTimerObject)
{
    COXLock guard(m_lockArm);
    for (CTimerItem* pItem : m_listTimer) {
        if (pItem->GetTimerObject() == pTimerObject) {
            pItem->SetDead(1);
            break;
        }
    }
    KillTimerFromPreList(pTimerObject);
}

void COXTimerMgr::KillTimeOut(COXTimerObject* pTimerObject, uint32_t dwId)
{
    COXLock guard(m_lockArm);
    for (CTimerItem* pItem : m_listTimeOut) {
        if (pItem->GetTimerObject() == pTimerObject && pItem->GetTimeOutType() == dwId) {
            pItem->SetDead(1);
            break;
        }
    }
    KillTimeOutFromPreList(pTimerObject, dwId);
}

void COXTimerMgr::KillTimeOut(COXTimerObject* pTimerObject)
{
    COXLock guard(m_lockArm);
    for (CTimerItem* pItem : m_listTimeOut) {
        if (pItem->GetTimerObject() == pTimerObject)
            pItem->SetDead(1);
    }
    KillTimeOutFromPreList(pTimerObject);
}

int COXTimerMgr::WalkList(ItemList& list, int32_t& nResume, void (CTimerItem::*pfnFire)(uint32_t), uint32_t dwNow)
{
    // Only the owner's thread changes the walked lists, so the walk runs
    // without the lock while callbacks register and kill.
    const size_t n = list.size();
    if (n == 0) {
        nResume = 0;
        return 0;
    }
    size_t pos = static_cast<size_t>(nResume < 0 ? 0 : nResume) % n;
    const uint32_t dwStart = m_pfnTick();
    int nDead = 0;
    for (size_t visited = 0; visited < n && CalcSequenceDistance(dwStart, m_pfnTick()) <= kTickBudgetMs;
         ++visited) {
        CTimerItem* pItem = list[pos];
        if (pItem->IsDead())
            ++nDead;
        else
            (pItem->*pfnFire)(dwNow);
        pos = (pos + 1 == n) ? 0 : pos + 1;
    }
    nResume = static_cast<int32_t>(pos);
    return nDead;
}

void COXTimerMgr::Tick()
{
    const uint32_t dwNow = m_pfnTick();
    {
        // Kills walk the active lists under this lock from other threads.
        COXLock guard(m_lockArm);
        while (void* pItem = GetNextPreTimerItem())
            m_listTimer.push_back(static_cast<CTimerItem*>(pItem));
        while (void* pItem = GetNextPreTimeOutItem())
            m_listTimeOut.push_back(static_cast<CTimerItem*>(pItem));
    }
    int nDead = WalkList(m_listTimer, m_nTimerResume, &CTimerItem::TimerTick, dwNow);
    nDead += WalkList(m_listTimeOut, m_nTimeOutResume, &CTimerItem::TimeOutTick, dwNow);
    if (nDead == 0)
        return;
    COXLock guard(m_lockArm);
    DeleteWhere(m_listTimer, false);
    DeleteWhere(m_listTimeOut, false);
}

// Deletes the dead items of list, or all of them; each releases its object.
void COXTimerMgr::DeleteWhere(ItemList& list, bool bAll)
{
    auto it = std::stable_partition(list.begin(), list.end(),
                                    [bAll](CTimerItem* p) { return !bAll && !p->IsDead(); });
    for (auto del = it; del != list.end(); ++del)
        delete *del;
    list.erase(it, list.end());
}

void COXTimerMgr::Cleanup()
{
    {
        COXLock guard(m_lockArm);
        DeleteWhere(m_listTimer, true);
        DeleteWhere(m_listTimeOut, true);
        m_nTimerResume = 0;
        m_nTimeOutResume = 0;
    }
    ::COXTimerMgr::Cleanup();
}

}  // namespace rvnarm
