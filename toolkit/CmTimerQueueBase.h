// Per-thread timer queues: a timer is its handler object, scheduled at most
// once per queue; the owner's loop fires due timers through CheckExpire.
#pragma once

#include <list>

#include "toolkit/CmDef.h"
#include "toolkit/CmMutex.h"
#include "toolkit/CmTimeValue.h"

class ICmObserver;

class CM_OS_EXPORT ICmTimerHandler
{
public:
    virtual void OnTimeout(const CCmTimeValue& aCurTime, void* aArg) = 0;

    virtual ~ICmTimerHandler();
};

class CM_OS_EXPORT ICmTimerQueue
{
public:
    // aCount firings, 0 meaning without end; the first is due aInterval
    // from now. CM_ERROR_FOUND when the handler's timer was replaced.
    virtual CmResult ScheduleTimer(ICmTimerHandler* aEh, void* aToken, const CCmTimeValue& aInterval,
                                   DWORD aCount) = 0;
    virtual CmResult CancelTimer(ICmTimerHandler* aEh) = 0;

    virtual ~ICmTimerQueue();
};

class CM_OS_EXPORT CCmTimerQueueBase : public ICmTimerQueue
{
public:
    struct CNode
    {
        ICmTimerHandler* m_pEh = nullptr;
        void* m_pToken = nullptr;
        CCmTimeValue m_tvExpired;
        CCmTimeValue m_tvInterval;
        // Firings still due; 0xFFFFFFFF means without end.
        DWORD m_dwCount = 0;
    };

    explicit CCmTimerQueueBase(ICmObserver* aObserver);
    ~CCmTimerQueueBase() override;

    CmResult ScheduleTimer(ICmTimerHandler* aEh, void* aToken, const CCmTimeValue& aInterval,
                           DWORD aCount) override;
    CmResult CancelTimer(ICmTimerHandler* aEh) override;

    // Fires every due timer once and returns how many fired; aRemainTime
    // receives the time to the next expiry, or s_tvMax when none is left.
    int CheckExpire(CCmTimeValue* aRemainTime = nullptr);

    CCmTimeValue GetEarliestTime();

protected:
    // All called with the lock held.
    virtual int PushNode_l(const CNode& aNode) = 0;
    virtual int EraseNode_l(ICmTimerHandler* aEh) = 0;
    virtual int RePushNode_l(const CNode& aNode) = 0;
    virtual int PopFirstNode_l(CNode& aNode) = 0;
    virtual int GetEarliestTime_l(CCmTimeValue& aEarliest) const = 0;

    CCmMutexNullSingleThread m_Mutex;
    ICmObserver* m_pObserver;
};

// Nodes in non-decreasing order of expiry; a node goes before every node with
// an equal expiry, so among timers due together the last scheduled fires first.
class CM_OS_EXPORT CCmTimerQueueOrderedList : public CCmTimerQueueBase
{
public:
    explicit CCmTimerQueueOrderedList(ICmObserver* aObserver = nullptr);
    ~CCmTimerQueueOrderedList() override;

protected:
    int PushNode_l(const CNode& aNode) override;
    int EraseNode_l(ICmTimerHandler* aEh) override;
    int RePushNode_l(const CNode& aNode) override;
    int PopFirstNode_l(CNode& aNode) override;
    int GetEarliestTime_l(CCmTimeValue& aEarliest) const override;

private:
    void EnsureSorted();
    // Links aNode in before aPos, in a list node kept from an earlier
    // removal when there is one.
    void InsertNode_l(std::list<CNode>::iterator aPos, const CNode& aNode);
    // Moves the list node at aPos to the spare nodes (or frees it when
    // enough are kept); the next node.
    std::list<CNode>::iterator RemoveNode_l(std::list<CNode>::iterator aPos);

    std::list<CNode> m_Nodes;
    // List nodes of removed timers, reused by the next insertions: a
    // periodic timer's firing moves its node within the queue instead of
    // freeing and allocating one.
    std::list<CNode> m_Spare;
    static constexpr size_t kSpareNodes = 16;
};
