// The handler table indexed by descriptor and the reactor logic shared by
// every event loop: registration, delivery of one event, posting with a
// wake-up, and the timer queue of the loop thread.
#pragma once

#include <sys/select.h>

#include <atomic>

#include "toolkit/CmDef.h"
#include "toolkit/CmEventQueueBase.h"
#include "toolkit/CmReactorInterface.h"
#include "toolkit/CmThreadManager.h"
#include "toolkit/CmTimerQueueBase.h"

class CM_OS_EXPORT CCmEventHandlerRepository
{
public:
    struct CElement
    {
        ACmEventHandler* m_pEh = nullptr;
        ACmEventHandler::MASK m_Mask = ACmEventHandler::NULL_MASK;

        CElement() = default;
        CElement(ACmEventHandler* aEh, ACmEventHandler::MASK aMask) : m_pEh(aEh), m_Mask(aMask) {}
        bool IsCleared() const { return m_pEh == nullptr; }
    };

    CCmEventHandlerRepository();
    ~CCmEventHandlerRepository();

    // Sizes the table from the open-file limit, never beyond what a select
    // set can hold.
    CmResult Open();
    CmResult Close();

    // CM_ERROR_NOT_FOUND for a free slot.
    CmResult Find(CM_HANDLE aFd, CElement& aEle) const;
    // CM_ERROR_FOUND when an entry was replaced.
    CmResult Bind(CM_HANDLE aFd, const CElement& aEle);
    CmResult UnBind(CM_HANDLE aFd);

    bool IsVaildHandle(CM_HANDLE aFd) const { return aFd >= 0 && aFd < m_nMaxHandler; }
    int GetMaxHandlers() const { return m_nMaxHandler; }
    CElement* GetElement() { return m_pHandlers; }

    // The highest descriptor set, -1 when none.
    int FillFdSets(fd_set& aFsRead, fd_set& aFsWrite, fd_set& aFsException);

    // Raises the soft limit of aResource to aMaxNum when it is lower, without
    // ever lowering the hard limit; aActualNum is the soft limit in force.
    static CmResult SetRlimit(int aResource, int aMaxNum, int& aActualNum);

    CCmEventHandlerRepository(const CCmEventHandlerRepository&) = delete;
    CCmEventHandlerRepository& operator=(const CCmEventHandlerRepository&) = delete;

private:
    CElement* m_pHandlers;
    int m_nMaxHandler;
};

class CM_OS_EXPORT CCmReactorBase : public ICmReactor, public CCmStopFlag, public CCmEventQueueUsingMutex
{
public:
    explicit CCmReactorBase(int32_t aProperty);
    ~CCmReactorBase() override;

    // Any thread. A post to a stopped reactor is refused and the event destroyed.
    CmResult PostEvent(ICmEvent* aEvent, EPriority aPri = EPRIORITY_NORMAL) override;
    CmResult SendEvent(ICmEvent* aEvent) override;
    DWORD GetPendingEventsCount() override;

    CmResult Open() override;
    CmResult RegisterHandler(ACmEventHandler* aEh, ACmEventHandler::MASK aMask) override;
    CmResult RemoveHandler(ACmEventHandler* aEh, ACmEventHandler::MASK aMask = ACmEventHandler::ALL_EVENTS_MASK) override;
    CmResult Close() override;

    CmResult ScheduleTimer(ICmTimerHandler* aEh, void* aToken, const CCmTimeValue& aInterval, DWORD aCount) override;
    CmResult CancelTimer(ICmTimerHandler* aEh) override;

    // Hooks for the concrete loop.
    virtual void OnHandleRemoved(CM_HANDLE aFd);
    virtual CmResult OnHandleRegister(CM_HANDLE aFd, ACmEventHandler::MASK aMask, ACmEventHandler* aEh);

    // Delivers one event on the loop thread; aFd -1 runs posted events.
    CmResult ProcessHandleEvent(CM_HANDLE aFd, ACmEventHandler::MASK aMask, CmResult aReason, BOOL aIsNotify,
                                BOOL aDropConnect = FALSE);
    CmResult ProcessTimerTick();

protected:
    CmResult RemoveHandleWithoutFinding_i(CM_HANDLE aFd, const CCmEventHandlerRepository::CElement& aEle,
                                          ACmEventHandler::MASK aMask);
    // Sends the {-1, EVENTQUEUE_MASK} record and tracks whether it failed.
    CmResult NotifyEventQueue_i();

    CCmEnsureSingleThread m_Est;
    CCmTimerQueueBase* m_pTimerQueue;
    std::atomic<BOOL> m_bNotifyFailed;
    CCmEventHandlerRepository m_EhRepository;
};
