// The timer manager: pending lists filled from any thread, walked lists
// fired and purged by the owner's Tick.
#include "base/OXTimerMgr.h"

#include "base/OXTick.h"
#include "base/OXTrace.h"

#include <algorithm>

namespace {

constexpr char kUnit[] = "oxtimer";
constexpr OXDWORD kEndless = 0xFFFFFFFF;

// Deletes and removes every item of list that pred accepts.
template <typename Pred>
void DeleteWhere(std::vector<COXTimerMgr::CTimerItem*>& list, Pred pred)
{
    auto it = std::stable_partition(list.begin(), list.end(),
                                    [&pred](COXTimerMgr::CTimerItem* pItem) { return !pred(pItem); });
    for (auto del = it; del != list.end(); ++del)
        delete *del;
    list.erase(it, list.end());
}

}  // namespace

COXTimerMgr::CTimerItem::CTimerItem(COXTimerObject* pTimerObject, OXDWORD dwPeriod)
    : CTimerItem(pTimerObject, dwPeriod, 0, 0)
{
}

COXTimerMgr::CTimerItem::CTimerItem(COXTimerObject* pTimerObject, OXDWORD dwPeriod, OXDWORD dwType,
                                    OXDWORD dwCount)
    : m_pTimerObject(pTimerObject),
      m_bDead(0),
      m_dwType(dwType),
      m_dwCount(dwCount),
      m_dwPeriod(dwPeriod),
      m_dwStamp(GetTickCount())
{
    OX_ASSERT(kUnit, pTimerObject);
    if (m_pTimerObject)
        m_pTimerObject->AddRef();
}

COXTimerMgr::CTimerItem::~CTimerItem()
{
    OX_ASSERT(kUnit, m_pTimerObject);
    if (m_pTimerObject)
        m_pTimerObject->ReleaseRef();
}

void COXTimerMgr::CTimerItem::TimerTick(OXDWORD dwNow)
{
    if (CalcSequenceDistance(m_dwStamp, dwNow) < m_dwPeriod)
        return;
    OX_ASSERT(kUnit, m_pTimerObject);
    OX_ASSERT(kUnit, m_pTimerObject->GetTimerMgr());
    if (m_pTimerObject->OnTick())
        m_dwStamp = dwNow;
}

void COXTimerMgr::CTimerItem::TimeOutTick(OXDWORD dwNow)
{
    if (CalcSequenceDistance(m_dwStamp, dwNow) < m_dwPeriod)
        return;
    OX_ASSERT(kUnit, m_pTimerObject);
    OX_ASSERT(kUnit, m_pTimerObject->GetTimerMgr());
    m_dwStamp = dwNow;
    if (m_dwCount == 0) {
        m_pTimerObject->OnTimeOut(m_dwType, kEndless);
        return;
    }
    --m_dwCount;
    if (!m_pTimerObject->OnTimeOut(m_dwType, m_dwCount))
        ++m_dwCount;
    if (m_dwCount == 0)
        SetDead(1);
}

COXTimerMgr::COXTimerMgr() : m_pfnTick(GetTickCount) {}

COXTimerMgr::~COXTimerMgr()
{
    Cleanup();
}

int COXTimerMgr::Initialize(OXDWORD)
{
    return 1;
}

int COXTimerMgr::SetTimer(COXTimerObject* pTimerObject, OXDWORD dwPeriod)
{
    COXLock guard(m_lock);
    OX_ASSERT(kUnit, pTimerObject);
    if (!pTimerObject)
        return 0;
    pTimerObject->SetTimerMgr(this);
    CTimerItem* pItem = new CTimerItem(pTimerObject, dwPeriod);
    pItem->SetStamp(m_pfnTick());
    return AddTimerItem(pTimerObject, pItem);
}

int COXTimerMgr::SetTimeOut(COXTimerObject* pTimerObject, OXDWORD dwType, OXDWORD dwPeriod, OXDWORD dwCount)
{
    COXLock guard(m_lock);
    OX_ASSERT(kUnit, pTimerObject);
    if (!pTimerObject)
        return 0;
    pTimerObject->SetTimerMgr(this);
    CTimerItem* pItem = new CTimerItem(pTimerObject, dwPeriod, dwType, dwCount);
    pItem->SetStamp(m_pfnTick());
    return AddTimeOutItem(pTimerObject, dwType, pItem);
}

void COXTimerMgr::KillTimer(COXTimerObject* pTimerObject)
{
    COXLock guard(m_lock);
    if (CTimerItem* pItem = FindTimerItem(pTimerObject))
        pItem->SetDead(1);
    KillTimerFromPreList(pTimerObject);
}

void COXTimerMgr::KillTimeOut(COXTimerObject* pTimerObject)
{
    COXLock guard(m_lock);
    for (CTimerItem* pItem : m_listTimeOut) {
        if (pItem->GetTimerObject() == pTimerObject)
            pItem->SetDead(1);
    }
    KillTimeOutFromPreList(pTimerObject);
}

void COXTimerMgr::KillTimeOut(COXTimerObject* pTimerObject, OXDWORD dwType)
{
    COXLock guard(m_lock);
    if (CTimerItem* pItem = FindTimeOutItem(pTimerObject, dwType))
        pItem->SetDead(1);
    KillTimeOutFromPreList(pTimerObject, dwType);
}

void COXTimerMgr::Tick()
{
    const OXDWORD dwNow = m_pfnTick();
    int nDeadSeen = 0;
    TransferPreList();
    // Only this thread changes the two walked lists, so they are walked
    // without the lock; callbacks may register and kill meanwhile.
    nDeadSeen += FireList(m_listTimer, &CTimerItem::TimerTick, dwNow);
    nDeadSeen += FireList(m_listTimeOut, &CTimerItem::TimeOutTick, dwNow);
    if (nDeadSeen == 0)
        return;
    COXLock guard(m_lock);
    Purge(m_listTimer);
    Purge(m_listTimeOut);
}

int COXTimerMgr::FireList(ItemList& list, void (CTimerItem::*pfnFire)(OXDWORD), OXDWORD dwNow)
{
    int nDeadSeen = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        CTimerItem* pItem = list[i];
        OX_ASSERT(kUnit, pItem);
        if (pItem->IsDead())
            ++nDeadSeen;
        else
            (pItem->*pfnFire)(dwNow);
    }
    return nDeadSeen;
}

void COXTimerMgr::Purge(ItemList& list)
{
    DeleteWhere(list, [](CTimerItem* pItem) { return pItem->IsDead(); });
}

void COXTimerMgr::DeleteAll(ItemList& list)
{
    for (CTimerItem* pItem : list) {
        OX_ASSERT(kUnit, pItem);
        delete pItem;
    }
    list.clear();
}

void COXTimerMgr::Cleanup()
{
    DeleteAll(m_listTimer);
    DeleteAll(m_listTimeOut);
    DeleteAll(m_listPreTimer);
    DeleteAll(m_listPreTimeOut);
}

COXTimerMgr::CTimerItem* COXTimerMgr::FindTimerItem(COXTimerObject* pTimerObject)
{
    for (CTimerItem* pItem : m_listTimer) {
        OX_ASSERT(kUnit, pItem);
        if (pItem->GetTimerObject() == pTimerObject)
            return pItem;
    }
    return nullptr;
}

COXTimerMgr::CTimerItem* COXTimerMgr::FindTimeOutItem(COXTimerObject* pTimerObject, OXDWORD dwType)
{
    for (CTimerItem* pItem : m_listTimeOut) {
        if (pItem->GetTimerObject() == pTimerObject && pItem->GetTimeOutType() == dwType)
            return pItem;
    }
    return nullptr;
}

int COXTimerMgr::AddTimerItem(COXTimerObject*, CTimerItem* pItem)
{
    OX_ASSERT(kUnit, pItem);
    if (!pItem)
        return 0;
    COXLock guard(m_lock);
    m_listPreTimer.push_back(pItem);
    return 1;
}

int COXTimerMgr::AddTimeOutItem(COXTimerObject*, OXDWORD, CTimerItem* pItem)
{
    OX_ASSERT(kUnit, pItem);
    if (!pItem)
        return 0;
    COXLock guard(m_lock);
    m_listPreTimeOut.push_back(pItem);
    return 1;
}

void COXTimerMgr::KillTimerFromPreList(COXTimerObject* pTimerObject)
{
    COXLock guard(m_lock);
    DeleteWhere(m_listPreTimer, [pTimerObject](CTimerItem* pItem) { return pItem->GetTimerObject() == pTimerObject; });
}

void COXTimerMgr::KillTimeOutFromPreList(COXTimerObject* pTimerObject)
{
    COXLock guard(m_lock);
    DeleteWhere(m_listPreTimeOut,
                [pTimerObject](CTimerItem* pItem) { return pItem->GetTimerObject() == pTimerObject; });
}

void COXTimerMgr::KillTimeOutFromPreList(COXTimerObject* pTimerObject, OXDWORD dwType)
{
    COXLock guard(m_lock);
    DeleteWhere(m_listPreTimeOut, [pTimerObject, dwType](CTimerItem* pItem) {
        return pItem->GetTimerObject() == pTimerObject && pItem->GetTimeOutType() == dwType;
    });
}

void* COXTimerMgr::PopFront(ItemList& list)
{
    if (list.empty())
        return nullptr;
    CTimerItem* pItem = list.front();
    list.erase(list.begin());
    return pItem;
}

void* COXTimerMgr::GetNextPreTimerItem()
{
    COXLock guard(m_lock);
    return PopFront(m_listPreTimer);
}

void* COXTimerMgr::GetNextPreTimeOutItem()
{
    COXLock guard(m_lock);
    return PopFront(m_listPreTimeOut);
}

void COXTimerMgr::TransferPreList()
{
    COXLock guard(m_lock);
    m_listTimer.insert(m_listTimer.end(), m_listPreTimer.begin(), m_listPreTimer.end());
    m_listPreTimer.clear();
    m_listTimeOut.insert(m_listTimeOut.end(), m_listPreTimeOut.begin(), m_listPreTimeOut.end());
    m_listPreTimeOut.clear();
}
