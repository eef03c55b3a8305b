// Handler table and the loop-independent part of the reactor.
#include "toolkit/CmReactorBase.h"

#include <sys/resource.h>

#include <cerrno>
#include <new>

#include "toolkit/CmTrace.h"

// Keeps one table slot per descriptor and turns socket readiness, posted events and due timers
// into calls on handlers. RegisterHandler() stores a handler with its mask, ProcessHandleEvent()
// delivers what happened to it, and a callback result other than 0 or -2 takes the handler out
// again. Posted events go into the inherited queue, and a notification with descriptor -1 has them
// run on the loop thread. Open() comes first, on the loop thread, because it sets the thread that
// later calls are checked against and creates the timer queue and the table.
CM_HANDLE ACmEventHandler::GetHandle() const
{
    CM_ASSERTE(!"ACmEventHandler::GetHandle()");
    return CM_INVALID_HANDLE;
}

// A handler overrides the callbacks that its registered masks can trigger. Reaching this default
// asserts, and its -1 makes ProcessHandleEvent() remove the handler.
int ACmEventHandler::OnInput(CM_HANDLE /*aFd*/)
{
    CM_ASSERTE(!"ACmEventHandler::OnInput()");
    return -1;
}

int ACmEventHandler::OnOutput(CM_HANDLE /*aFd*/)
{
    CM_ASSERTE(!"ACmEventHandler::OnOutput()");
    return -1;
}

int ACmEventHandler::OnException(CM_HANDLE /*aFd*/)
{
    CM_ASSERTE(!"ACmEventHandler::OnException()");
    return -1;
}

// The removal code ignores this result, as the slot is already free by the time it calls
// OnClose().
int ACmEventHandler::OnClose(CM_HANDLE /*aFd*/, MASK /*aMask*/)
{
    CM_ASSERTE(!"ACmEventHandler::OnClose()");
    return -1;
}

ACmEventHandler::~ACmEventHandler() = default;

ICmReactor::~ICmReactor() = default;

namespace {

// The open-file count the table asks for at least.
constexpr int kWantedOpenFiles = 512;

// Descriptor sets of a readable and a writable pass.
constexpr ACmEventHandler::MASK kReadMasks =
    ACmEventHandler::ACCEPT_MASK | ACmEventHandler::CONNECT_MASK | ACmEventHandler::READ_MASK;
// CONNECT_MASK is in both sets, so a pending connect is watched for reading and for writing.
constexpr ACmEventHandler::MASK kWriteMasks = ACmEventHandler::CONNECT_MASK | ACmEventHandler::WRITE_MASK;
// Every event bit with the OnClose request: the forced removal of a failed handler.
constexpr ACmEventHandler::MASK kRemoveAndClose = ACmEventHandler::ALL_EVENTS_MASK | ACmEventHandler::CALL_ONCLOSE_MASK;
// Posted events run at most this many per wake-up, so sockets are served between.
constexpr DWORD kEventsPerWakeUp = 5;
// Timer checks a closing reactor makes at most for deletions that let go of
// further objects.
constexpr int kCloseTimerChecks = 16;

}  // namespace

CCmEventHandlerRepository::CCmEventHandlerRepository() : m_pHandlers(nullptr), m_nMaxHandler(0) {}

CCmEventHandlerRepository::~CCmEventHandlerRepository()
{
    Close();
}

// With 512 wanted, a soft limit of 256 and a hard limit of 4096 become 512 and 4096. If the hard
// limit is 256 as well, both are raised to 512; when that is refused with EPERM, the call still
// succeeds and reports 256.
CmResult CCmEventHandlerRepository::SetRlimit(int aResource, int aMaxNum, int& aActualNum)
{
    rlimit rl;
    if (getrlimit(aResource, &rl) == -1) {
        CM_ERROR_TRACE("CCmEventHandlerRepository::SetRlimit, getrlimit() failed! err=" << errno);
        return CM_ERROR_UNEXPECTED;
    }
    // An unlimited soft limit is more than enough (RLIM_INFINITY is the
    // largest value, so it takes the branch below).
    if (rl.rlim_cur >= static_cast<rlim_t>(aMaxNum)) {
        // Capped at the largest int, since an unlimited or very large rlim_t would not survive the
        // cast.
        aActualNum = rl.rlim_cur > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(rl.rlim_cur);
        return CM_OK;
    }

    // Only the soft limit is raised; the hard limit is the host's to lower,
    // and is touched only when it must grow (which needs privilege).
    rlimit rlNew = rl;
    rlNew.rlim_cur = static_cast<rlim_t>(aMaxNum);
    if (rlNew.rlim_max != RLIM_INFINITY && rlNew.rlim_max < rlNew.rlim_cur)
        rlNew.rlim_max = rlNew.rlim_cur;
    if (setrlimit(aResource, &rlNew) == 0) {
        aActualNum = aMaxNum;
        return CM_OK;
    }
    if (errno == EPERM) {
        CM_WARNING_TRACE("CCmEventHandlerRepository::SetRlimit, setrlimit() failed. you should use superuser to setrlimit(RLIMIT_NOFILE)!");
        // The old soft limit stays in force. It is below aMaxNum on this path, so it fits an int,
        // and Open() simply builds a smaller table.
        aActualNum = static_cast<int>(rl.rlim_cur);
        return CM_OK;
    }
    CM_WARNING_TRACE("CCmEventHandlerRepository::SetRlimit, setrlimit() failed! err=" << errno);
    return CM_ERROR_UNEXPECTED;
}

// The table has one slot per possible descriptor, so a descriptor is its own index. With a soft
// limit of 65536 and an FD_SETSIZE of 1024 it gets 1024 slots. A second Open() without a Close()
// between is refused.
CmResult CCmEventHandlerRepository::Open()
{
    CM_ASSERTE_RETURN(!m_pHandlers, CM_ERROR_ALREADY_INITIALIZED);

    int nMax = 0;
    CmResult rv = SetRlimit(RLIMIT_NOFILE, kWantedOpenFiles, nMax);
    if (rv != CM_OK)
        return rv;
    // A descriptor beyond the select set could not be watched anyway, and a
    // larger table would only lengthen every pass of the loop.
    if (nMax > FD_SETSIZE)
        nMax = FD_SETSIZE;

    m_pHandlers = new (std::nothrow) CElement[nMax];
    if (!m_pHandlers)
        return CM_ERROR_OUT_OF_MEMORY;
    m_nMaxHandler = nMax;
    return CM_OK;
}

CmResult CCmEventHandlerRepository::Close()
{
    delete[] m_pHandlers;
    m_pHandlers = nullptr;
    m_nMaxHandler = 0;
    return CM_OK;
}

CmResult CCmEventHandlerRepository::Find(CM_HANDLE aFd, CElement& aEle) const
{
    // Tested before the range: without a table m_nMaxHandler is 0, so every descriptor would
    // otherwise be reported as an invalid argument instead of as not initialised.
    if (!m_pHandlers)
        return CM_ERROR_NOT_INITIALIZED;
    CM_ASSERTE_RETURN(IsVaildHandle(aFd), CM_ERROR_INVALID_ARG);
    if (m_pHandlers[aFd].IsCleared())
        return CM_ERROR_NOT_FOUND;
    // The caller gets a copy, which keeps its handler and mask when the slot is later rebound or
    // cleared.
    aEle = m_pHandlers[aFd];
    return CM_OK;
}

CmResult CCmEventHandlerRepository::Bind(CM_HANDLE aFd, const CElement& aEle)
{
    CM_ASSERTE_RETURN(IsVaildHandle(aFd), CM_ERROR_INVALID_ARG);
    CM_ASSERTE_RETURN(!aEle.IsCleared(), CM_ERROR_INVALID_ARG);
    CM_ASSERTE_RETURN(m_pHandlers, CM_ERROR_NOT_INITIALIZED);
    // Noted before the slot is overwritten. The new element is stored in both cases, so
    // CM_ERROR_FOUND tells of a replacement, not of a refusal.
    const bool bReplaced = !m_pHandlers[aFd].IsCleared();
    m_pHandlers[aFd] = aEle;
    return bReplaced ? CM_ERROR_FOUND : CM_OK;
}

// Clearing a slot that is already free also returns CM_OK.
CmResult CCmEventHandlerRepository::UnBind(CM_HANDLE aFd)
{
    CM_ASSERTE_RETURN(IsVaildHandle(aFd), CM_ERROR_INVALID_ARG);
    CM_ASSERTE_RETURN(m_pHandlers, CM_ERROR_NOT_INITIALIZED);
    m_pHandlers[aFd] = CElement();
    return CM_OK;
}

// Only adds bits, so the caller must clear the sets beforehand. The exception set is left
// untouched.
int CCmEventHandlerRepository::FillFdSets(fd_set& aFsRead, fd_set& aFsWrite, fd_set& /*aFsException*/)
{
    int nMaxFd = -1;
    for (int i = 0; i < m_nMaxHandler; ++i) {
        const CElement& ele = m_pHandlers[i];
        if (ele.IsCleared())
            continue;
        // The descriptor comes from the handler, not from the slot index, and can have become -1
        // since registration. FD_SET outside 0 to FD_SETSIZE - 1 would write out of bounds, so
        // such entries are skipped.
        const CM_HANDLE fd = ele.m_pEh->GetHandle();
        if (fd < 0 || fd >= FD_SETSIZE)
            continue;
        bool bSet = false;
        if (ele.m_Mask & kReadMasks) {
            FD_SET(fd, &aFsRead);
            bSet = true;
        }
        if (ele.m_Mask & kWriteMasks) {
            FD_SET(fd, &aFsWrite);
            bSet = true;
        }
        if (bSet && fd > nMaxFd)
            nMaxFd = fd;
    }
    return nMaxFd;
}

CCmReactorBase::CCmReactorBase(int32_t aProperty)
    : ICmReactor(aProperty), m_pTimerQueue(nullptr), m_bNotifyFailed(FALSE)
{
}

CCmReactorBase::~CCmReactorBase()
{
    delete m_pTimerQueue;
}

CmResult CCmReactorBase::PostEvent(ICmEvent* aEvent, EPriority aPri)
{
    CM_ASSERTE_RETURN(aEvent, CM_ERROR_INVALID_ARG);
    if (m_bStoppedFlag.load(std::memory_order_acquire)) {
        CM_ASSERTE(!CCmStopFlag::m_bStoppedFlag);
        // The queue owns the event from the post on, refused or not.
        aEvent->OnDestorySelf();
        return CM_ERROR_NOT_INITIALIZED;
    }

    DWORD dwOldSize = 0;
    CmResult rv = PostEventWithOldSize(aEvent, aPri, &dwOldSize);
    const BOOL bNotifyFailed = m_bNotifyFailed.load(std::memory_order_acquire);
    if (dwOldSize > 0 && bNotifyFailed)
        CM_WARNING_TRACE_THIS("CCmReactorBase::PostEvent dwOldSize = " << dwOldSize);
    // Only a post that finds the queue empty sends a wake-up: three quick posts see old sizes 0, 1
    // and 2, and the first one's notification serves them all. If that notification failed,
    // nothing would wake the loop for the queued events, so each later post tries again until one
    // gets through.
    if ((dwOldSize == 0 && rv == CM_OK) || bNotifyFailed) {
        // A refused post stays refused whatever the retried wake-up answers.
        const CmResult rvNotify = NotifyEventQueue_i();
        if (rv == CM_OK)
            rv = rvNotify;
    }
    return rv;
}

CmResult CCmReactorBase::SendEvent(ICmEvent* aEvent)
{
    // The qualified name selects the queue's version; a plain SendEvent() would call this override
    // again without end.
    return CCmEventQueueBase::SendEvent(aEvent);
}

DWORD CCmReactorBase::GetPendingEventsCount()
{
    return CCmEventQueueBase::GetPendingEventsCount();
}

CmResult CCmReactorBase::NotifyEventQueue_i()
{
    CmResult rv = NotifyHandler(nullptr, ACmEventHandler::EVENTQUEUE_MASK);
    // Holds the outcome of the latest attempt, so one success ends the retries in PostEvent().
    m_bNotifyFailed.store(rv != CM_OK ? TRUE : FALSE, std::memory_order_release);
    return rv;
}

CmResult CCmReactorBase::Open()
{
    // Registration, timer calls and delivery all check against m_Est, so the reactor may be
    // constructed on another thread but must be opened on the one that runs the loop.
    m_Est.Reset2CurrentThreadId();
    Reset2CurrentThreadId();
    CCmStopFlag::m_Est.Reset2CurrentThreadId();

    // A queue left from an Open() whose table could not be made is used again.
    if (!m_pTimerQueue) {
        m_pTimerQueue = new (std::nothrow) CCmTimerQueueOrderedList(nullptr);
        if (!m_pTimerQueue)
            return CM_ERROR_OUT_OF_MEMORY;
    }
    return m_EhRepository.Open();
}

CmResult CCmReactorBase::RegisterHandler(ACmEventHandler* aEh, ACmEventHandler::MASK aMask)
{
    m_Est.EnsureSingleThread();
    CM_ASSERTE_RETURN(aEh, CM_ERROR_INVALID_ARG);

    // Only event bits are stored in the table; request bits such as CALL_ONCLOSE_MASK are stripped
    // before the null test.
    const ACmEventHandler::MASK maskNew = aMask & ACmEventHandler::ALL_EVENTS_MASK;
    if (maskNew == ACmEventHandler::NULL_MASK) {
        CM_WARNING_TRACE_THIS("CCmReactorBase::RegisterHandler, NULL_MASK. aMask=" << aMask);
        return CM_ERROR_INVALID_ARG;
    }

    // The table holds no slot past the select set, so the lookup refuses a
    // descriptor select() could not watch.
    const CM_HANDLE fdNew = aEh->GetHandle();
    CCmEventHandlerRepository::CElement eleFind;
    CmResult rv = m_EhRepository.Find(fdNew, eleFind);
    if (rv == CM_OK && eleFind.m_pEh == aEh && eleFind.m_Mask == maskNew) {
        CM_WARNING_TRACE_THIS("CCmReactorBase::RegisterHandler, mask is equal. aEh=" << static_cast<const void*>(aEh)
                              << " aMask=" << aMask << " fdNew=" << fdNew << " rv=" << rv);
        return CM_OK;
    }
    if (rv == CM_ERROR_NOT_INITIALIZED || rv == CM_ERROR_INVALID_ARG)
        return rv;

    // The hook runs only for a descriptor that is new to the table; a change of mask or handler
    // just rewrites the slot. It runs before Bind(), so a refusal by the concrete loop leaves no
    // entry behind.
    if (rv == CM_ERROR_NOT_FOUND) {
        // UDP_LINK_MASK is handed to the hook on top of the filtered events, while the table keeps
        // maskNew.
        ACmEventHandler::MASK maskHook = maskNew;
        if (aMask & ACmEventHandler::UDP_LINK_MASK)
            maskHook |= ACmEventHandler::UDP_LINK_MASK;
        CmResult rvHook = OnHandleRegister(fdNew, maskHook, aEh);
        if (rvHook != CM_OK)
            return rvHook;
    }
    // Returns CM_ERROR_FOUND when the descriptor already had an entry, with the new mask in force.
    return m_EhRepository.Bind(fdNew, CCmEventHandlerRepository::CElement(aEh, maskNew));
}

CmResult CCmReactorBase::RemoveHandler(ACmEventHandler* aEh, ACmEventHandler::MASK aMask)
{
    m_Est.EnsureSingleThread();
    CM_ASSERTE_RETURN(aEh, CM_ERROR_INVALID_ARG);

    const ACmEventHandler::MASK maskNew = aMask & ACmEventHandler::ALL_EVENTS_MASK;
    if (maskNew == ACmEventHandler::NULL_MASK) {
        CM_WARNING_TRACE_THIS("CCmReactorBase::RemoveHandler, NULL_MASK. aMask=" << aMask);
        return CM_ERROR_INVALID_ARG;
    }

    // The entry is looked up by the handler's current descriptor, so a handler must be removed
    // before it gives up or resets its handle.
    const CM_HANDLE fdNew = aEh->GetHandle();
    CCmEventHandlerRepository::CElement eleFind;
    CmResult rv = m_EhRepository.Find(fdNew, eleFind);
    if (rv != CM_OK) {
        CM_WARNING_TRACE_THIS("CCmReactorBase::RemoveHandler, handle not registed. aEh="
                              << static_cast<const void*>(aEh) << " aMask=" << aMask << " fdNew=" << fdNew
                              << " rv=" << rv);
        return rv;
    }
    return RemoveHandleWithoutFinding_i(fdNew, eleFind, maskNew);
}

// Takes event bits away from an entry and frees the slot once none remain. With READ and WRITE
// registered, removing WRITE leaves READ bound, and removing both unbinds the descriptor. aEle
// must be the caller's copy and not a reference into the table, because UnBind() clears the slot
// while aEle is still needed for OnClose().
CmResult CCmReactorBase::RemoveHandleWithoutFinding_i(CM_HANDLE aFd, const CCmEventHandlerRepository::CElement& aEle,
                                                      ACmEventHandler::MASK aMask)
{
    const ACmEventHandler::MASK maskRemain = aEle.m_Mask & ~(aMask & ACmEventHandler::ALL_EVENTS_MASK);
    if (maskRemain == aEle.m_Mask) {
        CM_WARNING_TRACE_THIS("CCmReactorBase::RemoveHandleWithoutFinding_i, mask is equal. aMask=" << aMask);
        return CM_OK;
    }

    // OnClose() is not called while events remain, even if CALL_ONCLOSE_MASK was given.
    if (maskRemain != ACmEventHandler::NULL_MASK) {
        CmResult rvBind = m_EhRepository.Bind(aFd, CCmEventHandlerRepository::CElement(aEle.m_pEh, maskRemain));
        CM_ASSERTE(rvBind == CM_ERROR_FOUND);
        return rvBind;
    }

    CmResult rv = m_EhRepository.UnBind(aFd);
    if (rv != CM_OK) {
        CM_WARNING_TRACE_THIS("CCmReactorBase::RemoveHandleWithoutFinding_i, UnBind() failed! aFd="
                              << aFd << " aMask=" << aMask << " rv=" << rv);
    }
    // The slot is freed and the concrete loop told before OnClose(), so the handler can close its
    // descriptor or delete itself there. Nothing uses the handler after that call.
    OnHandleRemoved(aFd);
    if (aMask & ACmEventHandler::CALL_ONCLOSE_MASK)
        aEle.m_pEh->OnClose(aFd, aEle.m_Mask);
    return CM_OK;
}

CmResult CCmReactorBase::Close()
{
    // Nothing may be queued into a reactor whose loop is gone.
    CCmEventQueueBase::Stop();
    // Events still queued when the loop ended are destroyed unfired, and
    // timers already due still fire: above all the deferred deletions of
    // objects released in the loop's last turn or by those events, which
    // would otherwise be dropped with the timer queue. A deletion may let
    // go of further objects, whose own deletions are due at the next check:
    // checked until none fires.
    DestoryPendingEvents();
    if (m_pTimerQueue) {
        // CheckExpire() returning 0 ends the loop early. The limit of 16 checks keeps a timer that
        // is due again at each check from holding up the close for ever.
        for (int i = 0; i < kCloseTimerChecks && m_pTimerQueue->CheckExpire(nullptr) > 0; ++i)
            DestoryPendingEvents();
    }
    delete m_pTimerQueue;
    // Set to null so that ScheduleTimer() and CancelTimer() answer CM_ERROR_NOT_INITIALIZED from
    // here on instead of using the deleted queue.
    m_pTimerQueue = nullptr;
    m_EhRepository.Close();
    // A last sweep for events that were queued while the timers and the table were taken down.
    DestoryPendingEvents();
    return CM_OK;
}

CmResult CCmReactorBase::ScheduleTimer(ICmTimerHandler* aEh, void* aToken, const CCmTimeValue& aInterval,
                                       DWORD aCount)
{
    m_Est.EnsureSingleThread();
    // Null before Open() as well as after Close().
    if (!m_pTimerQueue) {
        CM_WARNING_TRACE_THIS("CCmReactorBase::ScheduleTimer, m_pTimerQueue not inited or closed.");
        return CM_ERROR_NOT_INITIALIZED;
    }
    return m_pTimerQueue->ScheduleTimer(aEh, aToken, aInterval, aCount);
}

CmResult CCmReactorBase::CancelTimer(ICmTimerHandler* aEh)
{
    m_Est.EnsureSingleThread();
    if (!m_pTimerQueue) {
        CM_WARNING_TRACE_THIS("CCmReactorBase::CancelTimer, m_pTimerQueue not inited or closed.");
        return CM_ERROR_NOT_INITIALIZED;
    }
    return m_pTimerQueue->CancelTimer(aEh);
}

void CCmReactorBase::OnHandleRemoved(CM_HANDLE /*aFd*/) {}

// CM_OK lets RegisterHandler() go on to bind the entry; a concrete loop overrides this to watch
// the descriptor itself and can refuse it with an error.
CmResult CCmReactorBase::OnHandleRegister(CM_HANDLE /*aFd*/, ACmEventHandler::MASK /*aMask*/,
                                          ACmEventHandler* /*aEh*/)
{
    return CM_OK;
}

// Returns CM_OK when the callbacks are content or nothing matched, CM_ERROR_WOULD_BLOCK when the
// last callback answered -2, and CM_ERROR_FAILURE once the delivery has failed or the descriptor
// was closed.
CmResult CCmReactorBase::ProcessHandleEvent(CM_HANDLE aFd, ACmEventHandler::MASK aMask, CmResult aReason,
                                            BOOL aIsNotify, BOOL aDropConnect)
{
    m_Est.EnsureSingleThread();

    if (aFd == CM_INVALID_HANDLE) {
        CM_ASSERTE(aMask == ACmEventHandler::EVENTQUEUE_MASK);
        EventsType events;
        DWORD dwRemain = 0;
        CmResult rv = PopPendingEventsWithoutWait(events, kEventsPerWakeUp, &dwRemain);
        if (rv != CM_OK)
            return rv;
        rv = ProcessEvents(events);
        // PostEvent() does not notify while the queue is not empty, so the remainder needs a
        // notification from here or it would sit until some later wake-up. Twelve queued events
        // with no new posts run as 5, 5 and 2 over three wake-ups.
        if (dwRemain > 0)
            rv = NotifyEventQueue_i();
        return rv;
    }

    const CCmTimeValue tvStart = CCmTimeValue::GetTimeOfDay();
    CCmEventHandlerRepository::CElement eleFind;
    CmResult rv = m_EhRepository.Find(aFd, eleFind);
    if (rv != CM_OK) {
        // With aDropConnect an unknown descriptor is returned as an error without a warning.
        if (!aDropConnect) {
            CM_WARNING_TRACE_THIS("CCmReactorBase::ProcessHandleEvent, handle not registed. aFd="
                                  << aFd << " aMask=" << aMask << " aReason=" << aReason << " rv=" << rv);
        }
        return rv;
    }

    // A delivery that took too long is reported, its OnClose included.
    const auto reportSlow = [&](CmResult aResult) {
        const CCmTimeValue tvSpan = CCmTimeValue::GetTimeOfDay() - tvStart;
        if (tvSpan > s_tvReportInterval) {
            // The handler may have deleted itself in OnClose(), so it is printed as an address
            // from the local copy and not dereferenced.
            CM_WARNING_TRACE_THIS("CCmReactorBase::ProcessHandleEvent, report, sec="
                                  << tvSpan.GetSec() << " usec=" << tvSpan.GetUsec() << " aFd=" << aFd
                                  << " aMask=" << aMask << " maskFind=" << eleFind.m_Mask
                                  << " ehFind=" << static_cast<const void*>(eleFind.m_pEh) << " aReason=" << aReason);
        }
        return aResult;
    };

    // Tested on aMask itself, before it is narrowed to the registered events, so a close reaches
    // the handler whatever it had asked for.
    if (aMask & ACmEventHandler::CLOSE_MASK) {
        RemoveHandleWithoutFinding_i(aFd, eleFind, kRemoveAndClose);
        return reportSlow(CM_ERROR_FAILURE);
    }

    // A descriptor reported readable and writable for a handler that registered only READ_MASK
    // leads to OnInput() alone.
    const ACmEventHandler::MASK maskFlags = aMask & eleFind.m_Mask;
    if (maskFlags == ACmEventHandler::NULL_MASK) {
        // A notification can arrive after its event was deregistered, so it passes without a
        // warning; either way this is no error.
        if (!aIsNotify) {
            CM_WARNING_TRACE_THIS("CCmReactorBase::ProcessHandleEvent, mask not registed. aFd="
                                  << aFd << " aMask=" << aMask << " m_Mask=" << eleFind.m_Mask
                                  << " aReason=" << aReason);
        }
        return CM_OK;
    }

    int nOnCall = 0;
    if (aDropConnect && (maskFlags & ACmEventHandler::CONNECT_MASK)) {
        CM_WARNING_TRACE_THIS("CCmReactorBase::ProcessHandleEvent, drop connect. aFd="
                              << aFd << " aMask=" << aMask << " m_Mask=" << eleFind.m_Mask);
        // Takes the failure path below: the handler is removed and gets OnClose() without
        // OnOutput() having reported a connection.
        nOnCall = -1;
    } else {
        bool bCalledInput = false;
        if (maskFlags & (ACmEventHandler::ACCEPT_MASK | ACmEventHandler::READ_MASK)) {
            nOnCall = eleFind.m_pEh->OnInput(aFd);
            bCalledInput = true;
        }
        // Input goes first. Output follows only if input was not called or answered 0 or -2, since
        // another result means the handler is about to be removed and may no longer be usable. A
        // finished connect is reported through OnOutput() too.
        if ((!bCalledInput || nOnCall == 0 || nOnCall == -2) &&
            (maskFlags & (ACmEventHandler::CONNECT_MASK | ACmEventHandler::WRITE_MASK))) {
            nOnCall = eleFind.m_pEh->OnOutput(aFd);
        }
    }

    if (nOnCall == 0) {
        rv = CM_OK;
    } else if (nOnCall == -2) {
        rv = CM_ERROR_WOULD_BLOCK;
    } else {
        CCmEventHandlerRepository::CElement eleAgain;
        // The callback may have removed its handler or put another one on the same descriptor. The
        // slot is therefore read again, and OnClose() is called only if the same handler still
        // holds it, with the mask it has now.
        if (m_EhRepository.Find(aFd, eleAgain) == CM_OK && eleAgain.m_pEh == eleFind.m_pEh)
            RemoveHandleWithoutFinding_i(aFd, eleAgain, kRemoveAndClose);
        else
            CM_ASSERTE(FALSE);
        rv = CM_ERROR_FAILURE;
    }
    return reportSlow(rv);
}

// Fires the timers that are due, on the loop thread. The time is taken over the whole check and
// not per timer, because the sockets wait until all of them have returned.
CmResult CCmReactorBase::ProcessTimerTick()
{
    m_Est.EnsureSingleThread();
    CM_ASSERTE_RETURN(m_pTimerQueue, CM_ERROR_NOT_INITIALIZED);
    const CCmTimeValue tvStart = CCmTimeValue::GetTimeOfDay();
    m_pTimerQueue->CheckExpire(nullptr);
    const CCmTimeValue tvSpan = CCmTimeValue::GetTimeOfDay() - tvStart;
    if (tvSpan > s_tvReportInterval) {
        CM_WARNING_TRACE_THIS("CCmReactorBase::ProcessTimerTick, report, sec=" << tvSpan.GetSec()
                              << " usec=" << tvSpan.GetUsec());
    }
    return CM_OK;
}
