// The reader's own timer manager: like the player modules' one, but each
// Tick spends at most about two seconds per list and resumes where it stopped.
#pragma once

#include "base/OXLock.h"
#include "base/OXTimerMgr.h"

#include <cstdint>
#include <vector>

namespace rvnarm {

// Millisecond clock the manager reads; GetTickCount unless a test injects one.
typedef uint32_t (*PFN_ARMTICK)();

// Registration and the pending lists are the player modules' manager's
// own; this class adds the walked lists and their time-bounded walk. Callers
// use this class directly, never through a base pointer, whose Tick would
// walk the (always empty) base lists.
class COXTimerMgr : public ::COXTimerMgr {
public:
    typedef ::COXTimerMgr::CTimerItem CTimerItem;
    // Longest time one walk of a list may take before it yields.
    static constexpr uint32_t kTickBudgetMs = 2000;

    COXTimerMgr();
    ~COXTimerMgr();

    // Initialize, SetTimer and SetTimeOut (dwCount 0 repeats without end)
    // are the base's: they fill its pending lists.
    void KillTimer(COXTimerObject* pTimerObject);
    void KillTimeOut(COXTimerObject* pTimerObject, uint32_t dwId);
    void KillTimeOut(COXTimerObject* pTimerObject);
    void Tick();
    void Cleanup();

    void SetTickSource(PFN_ARMTICK pfnTick);

private:
    typedef std::vector<CTimerItem*> ItemList;

    // Walks list from nResume within the budget; returns dead items seen.
    int WalkList(ItemList& list, int32_t& nResume, void (CTimerItem::*pfnFire)(uint32_t), uint32_t dwNow);
    static void DeleteWhere(ItemList& list, bool bAll);

    COXCriticalSection m_lockArm;
    int32_t m_nTimerResume;
    int32_t m_nTimeOutResume;
    ItemList m_listTimer;
    ItemList m_listTimeOut;
    PFN_ARMTICK m_pfnTick;
};

}  // namespace rvnarm
