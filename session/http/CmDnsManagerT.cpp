// The resolver logic shared by the IPv4 and IPv6 managers: cache, pending
// lookups on the resolver's own thread, observers and cache expiry.
#include "session/http/CmDnsManagerT.h"

#include <cstring>
#include <new>

#include "session/http/CmDns6Manager.h"
#include "session/http/CmDnsManager.h"
#include "toolkit/CmThread.h"
#include "toolkit/CmThreadManager.h"
#include "toolkit/CmTrace.h"

namespace {

// Finished lookups stay cached a little longer than this, checked at this period.
const CCmTimeValue kCacheLifetime(3, 0);

// Error handed out when a failed lookup is asked for again from the cache.
constexpr CmResult kErrorNotResolved = 20007;

}  // namespace

// Answers a request from the cache, by a lookup on the calling thread, or by one queued for the
// DNS thread whose outcome is delivered to observers on their own threads. A record waits idle in
// the pending list, is marked processing while the derived DoLookup_i runs, and is moved to the
// cache by Resolved_l as success or failure. m_Mutex guards the lists and the cache, and the _l
// methods expect it to be held. DoGetHostByName_l and DoCallback_l release it midway, so iterators
// into the shared containers must not be kept across them. Where m_ShutdownMutex is needed too, it
// is taken first.
#define DNS_TRACE(level, str) CM_T120TRACE(level, Derived::kClassName << str << " this=" << static_cast<const void*>(this))

// The time set here only fills the field; Resolved_l replaces it when the lookup ends, and cache
// expiry counts from that later moment.
CCmDnsRecordBase::CCmDnsRecordBase(const CCmString& aHostName)
    : m_strHostName(aHostName), m_State(RSV_IDLE), m_tvResolve(Now())
{
    CM_ASSERTE(!m_strHostName.empty());
    memset(m_szBuffer, 0, sizeof(m_szBuffer));
}

std::atomic<CCmDnsRecordBase::ClockFn> CCmDnsRecordBase::s_pfnClock{nullptr};

// Passing null returns to the system time. The release store pairs with the acquire load in Now(),
// so whatever the setter prepared for its clock is visible to a thread that calls it.
void CCmDnsRecordBase::SetClock(ClockFn aClock)
{
    s_pfnClock.store(aClock, std::memory_order_release);
}

CCmTimeValue CCmDnsRecordBase::Now()
{
    const ClockFn pfnClock = s_pfnClock.load(std::memory_order_acquire);
    return pfnClock ? pfnClock() : CCmTimeValue::GetTimeOfDay();
}

// Must run on the main thread. No DNS thread is created here; BeginResolve_l spawns it when the
// first lookup is queued.
template <class Derived, class RecordType>
CCmDnsManagerT<Derived, RecordType>::CCmDnsManagerT() : ICmEvent(0), m_pThreadDNS(nullptr), m_pThreadNetwork(nullptr)
{
    CM_ASSERTE(CCmThreadManager::IsEqualCurrentThread(CCmThreadManager::TT_MAIN));
    if (CCmThreadManager* pManager = CCmThreadManager::Instance())
        m_pThreadNetwork = pManager->GetThread(CCmThreadManager::TT_NETWORK);
    CM_ASSERTE(m_pThreadNetwork);
    m_TimerExpired.Schedule(this, kCacheLifetime, 0);
}

// An earlier explicit Shutdown does no harm: the second run finds no thread and empty containers.
template <class Derived, class RecordType>
CCmDnsManagerT<Derived, RecordType>::~CCmDnsManagerT()
{
    Shutdown();
}

// CM_OK means a cache hit, with a reference in aRecord for the caller to release.
// CM_ERROR_WOULD_BLOCK means aRecord is untouched and the outcome will reach the observer later.
// Even with aBypassCache set, a lookup of the same name that is already pending is joined, not
// repeated.
template <class Derived, class RecordType>
CmResult CCmDnsManagerT<Derived, RecordType>::AsyncResolve(RecordType*& aRecord, const CCmString& aHostName,
                                                           ICmObserver* aObserver, BOOL aBypassCache,
                                                           ACmThread* aThreadListener)
{
    CM_ASSERTE(!aRecord);
    DNS_TRACE(CM_TRACE_LEVEL_INFO, "::AsyncResolve, aHostName=" << aHostName
              << " aObserver=" << static_cast<const void*>(aObserver) << " aBypassCache=" << aBypassCache
              << " aThreadListener=" << static_cast<const void*>(aThreadListener));

    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
    // A cached failure is not CM_OK either, so it leads to a fresh lookup just as a miss does.
    if (!aBypassCache && FindInCache_l(aHostName, aRecord) == CM_OK)
        return CM_OK;

    // The lookup may start before the observer is registered, because finishing it needs m_Mutex,
    // which is held until this method returns.
    const CmResult rv = StartLookup_l(aHostName);
    // A null observer gives the same error code but is allowed: such a call just warms the cache.
    // An observer that is already registered also ends in CM_ERROR_WOULD_BLOCK.
    if (rv != CM_OK)
        return rv;
    // An observer without a thread to be told on is refused; the lookup
    // still fills the cache.
    if (TryAddObserver_l(aObserver, aThreadListener, aHostName) == CM_ERROR_INVALID_ARG && aObserver)
        return CM_ERROR_INVALID_ARG;
    return CM_ERROR_WOULD_BLOCK;
}

// Blocks the caller for the length of the lookup, though m_Mutex is free meanwhile. On CM_OK the
// caller owns a reference; a failed lookup is reported as kErrorNotResolved, not as the resolver's
// own code.
template <class Derived, class RecordType>
CmResult CCmDnsManagerT<Derived, RecordType>::SyncResolve(RecordType*& aRecord, const CCmString& aHostName,
                                                          BOOL aBypassCache)
{
    CM_ASSERTE(!aRecord);
    DNS_TRACE(CM_TRACE_LEVEL_INFO, "::SyncResolve, aHostName=" << aHostName << " aBypassCache=" << aBypassCache);

    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
    if (!aBypassCache && FindInCache_l(aHostName, aRecord) == CM_OK)
        return CM_OK;

    // A record still waiting for the DNS thread is taken over; one under
    // lookup there is left to it, and this call looks the name up anew.
    RecordPtr pRecord;
    // Only an idle record can be taken over, since a processing one is being written by another
    // thread without the lock. The event already posted for a record taken here finds nothing idle
    // and does no work for it.
    for (auto it = m_PendingRecords.begin(); it != m_PendingRecords.end(); ++it) {
        if ((*it)->m_strHostName == aHostName && (*it)->m_State == RecordType::RSV_IDLE) {
            DNS_TRACE(CM_TRACE_LEVEL_WARNING, "::SyncResolve, remove pending for hostname=" << aHostName);
            pRecord = *it;
            m_PendingRecords.erase(it);
            break;
        }
    }
    if (!pRecord.Get()) {
        pRecord = new (std::nothrow) RecordType(aHostName);
        if (!pRecord.Get())
            return CM_ERROR_OUT_OF_MEMORY;
    }
    // At the front, under lookup: the DNS thread skips it.
    m_PendingRecords.push_front(pRecord);
    const int nErr = DoGetHostByName_l(pRecord.Get());
    // Observers of the name are told here, as the DNS thread would have told
    // them: those that waited for a record taken over, and those that asked
    // while this lookup was under way and found it pending.
    Resolved_l(pRecord.Get(), nErr, TRUE);
    if (nErr != 0)
        return kErrorNotResolved;
    // pRecord gives up its reference on return, so the caller needs one of its own. The cache
    // cannot be relied on for it, as the mutex was released during the callbacks and the entry may
    // be gone.
    pRecord->AddReference();
    aRecord = pRecord.Get();
    return CM_OK;
}

// Registers no observer. CM_ERROR_WOULD_BLOCK is the good outcome here and says that a lookup is
// under way, either new or already pending.
template <class Derived, class RecordType>
CmResult CCmDnsManagerT<Derived, RecordType>::RefreshHost(const CCmString& aHostName)
{
    DNS_TRACE(CM_TRACE_LEVEL_INFO, "::RefreshHost, aHostName=" << aHostName);
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
    auto it = m_CacheRecords.find(aHostName);
    if (it != m_CacheRecords.end()) {
        RecordType* pOldRecord = it->second.Get();
        CM_ASSERTE(pOldRecord->m_State == RecordType::RSV_SUCCESS || pOldRecord->m_State == RecordType::RSV_FAILED);
        CM_ASSERTE(pOldRecord->m_strHostName == aHostName);
        // Drops only the cache's reference; callers that still hold the old record can go on
        // reading it.
        m_CacheRecords.erase(it);
    }

    const CmResult rv = StartLookup_l(aHostName);
    return rv == CM_OK ? CM_ERROR_WOULD_BLOCK : rv;
}

// If the name is already pending, BeginResolve_l reports success without storing the new record,
// and pRecord frees it on return.
template <class Derived, class RecordType>
CmResult CCmDnsManagerT<Derived, RecordType>::StartLookup_l(const CCmString& aHostName)
{
    RecordPtr pRecord(new (std::nothrow) RecordType(aHostName));
    if (!pRecord.Get())
        return CM_ERROR_OUT_OF_MEMORY;
    const int nErr = BeginResolve_l(pRecord.Get());
    // Observers are not called back for this failure, because the caller learns of it from the
    // return value.
    if (nErr != 0) {
        // Closed as failed at once, so the failure lands in the cache.
        Resolved_l(pRecord.Get(), nErr, FALSE);
        return CM_ERROR_FAILURE;
    }
    return CM_OK;
}

// Also serves as the claim on a registration: DoCallback_l and the queued event call it and go on
// to OnObserve only when it returns CM_OK. As removal happens under m_Mutex, one registration
// leads to one call at most. CM_ERROR_NOT_FOUND can therefore mean that the notification has
// already been made or is being made.
template <class Derived, class RecordType>
CmResult CCmDnsManagerT<Derived, RecordType>::CancelResolve(ICmObserver* aObserver)
{
    DNS_TRACE(CM_TRACE_LEVEL_INFO, "::CancelResolve, aObserver=" << static_cast<const void*>(aObserver));
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
    for (auto it = m_Observers.begin(); it != m_Observers.end(); ++it) {
        if (*it == aObserver) {
            m_Observers.erase(it);
            return CM_OK;
        }
    }
    return CM_ERROR_NOT_FOUND;
}

// Waiting observers are dropped without being told. The manager stays usable, since a null
// m_pThreadDNS makes the next queued lookup spawn a new thread.
template <class Derived, class RecordType>
CmResult CCmDnsManagerT<Derived, RecordType>::Shutdown()
{
    // OnEventFire takes the two mutexes in this same order; reversing it in one place could
    // deadlock the two. Because OnEventFire keeps m_ShutdownMutex for its whole run, a call from
    // another thread waits here until the pending lookups are done.
    CCmMutexGuardT<CCmMutexThreadRecursive> guardShutdown(m_ShutdownMutex);
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
    if (m_pThreadDNS) {
        m_pThreadDNS->Stop(nullptr);
        m_pThreadDNS = nullptr;
    }
    m_Observers.clear();
    m_PendingRecords.clear();
    m_CacheRecords.clear();
    if (IsKaven_RL())
        m_CurrentIPAdressForRoundRobin.clear();
    return CM_OK;
}

// Runs on the DNS thread and drains the pending list, so one event can serve several records and
// later events may find nothing left. m_ShutdownMutex stays held even while m_Mutex is released
// for a lookup, which keeps another thread's Shutdown from clearing the lists in mid-lookup.
template <class Derived, class RecordType>
CmResult CCmDnsManagerT<Derived, RecordType>::OnEventFire()
{
    CCmMutexGuardT<CCmMutexThreadRecursive> guardShutdown(m_ShutdownMutex);
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
    if (!m_pThreadDNS) {
        DNS_TRACE(CM_TRACE_LEVEL_INFO, "::OnEventFire() DNS thread already stopped!");
        return CM_ERROR_FAILURE;
    }
    CM_ASSERTE(CCmThreadManager::IsEqualCurrentThread(m_pThreadDNS->GetThreadId()));

    // The search restarts at the head each round, because the lookup and the callbacks release
    // m_Mutex and the list may have changed.
    for (;;) {
        // A record that a synchronous lookup resolves on its own thread is
        // skipped; that lookup finishes it.
        RecordPtr pRecord;
        for (const RecordPtr& pPending : m_PendingRecords) {
            if (pPending->m_State == RecordType::RSV_IDLE) {
                pRecord = pPending;
                break;
            }
        }
        if (!pRecord.Get())
            break;
        const int nErr = DoGetHostByName_l(pRecord.Get());
        Resolved_l(pRecord.Get(), nErr, TRUE);
    }
    return CM_OK;
}

// Removes finished records that have outlived kCacheLifetime. Callers that hold a reference to one
// are not affected.
template <class Derived, class RecordType>
void CCmDnsManagerT<Derived, RecordType>::OnTimer(CCmTimerWrapperID* /*aId*/)
{
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
    if (m_CacheRecords.empty())
        return;
    const CCmTimeValue tvCurrent = RecordType::Now();
    for (auto it = m_CacheRecords.begin(); it != m_CacheRecords.end();) {
        RecordType* pRecord = it->second.Get();
        DNS_TRACE(CM_TRACE_LEVEL_INFO, "::OnTimer,state=" << pRecord->m_State << ",tvCurrent=" << tvCurrent.GetSec()
                  << ",tvResolve=" << pRecord->m_tvResolve.GetSec());
        const bool bFinished =
            pRecord->m_State == RecordType::RSV_SUCCESS || pRecord->m_State == RecordType::RSV_FAILED;
        // The age has to exceed 3 seconds and is checked every 3 seconds. A record resolved 1
        // second after a check is 2 seconds old at the next one and stays, then 5 seconds old at
        // the following one and goes.
        if (bFinished && tvCurrent - pRecord->m_tvResolve > kCacheLifetime)
            it = m_CacheRecords.erase(it);
        else
            ++it;
    }
}

// On CM_OK aRecord carries a new reference for the caller; with other results it is left as it
// was.
template <class Derived, class RecordType>
CmResult CCmDnsManagerT<Derived, RecordType>::FindInCache_l(const CCmString& aHostName, RecordType*& aRecord)
{
    CM_ASSERTE(!aRecord);
    auto it = m_CacheRecords.find(aHostName);
    if (it == m_CacheRecords.end())
        return CM_ERROR_NOT_FOUND;

    RecordType* pRecord = it->second.Get();
    CM_ASSERTE_RETURN(pRecord, CM_ERROR_UNEXPECTED);
    CM_ASSERTE(aHostName == pRecord->m_strHostName);
    switch (pRecord->m_State) {
    case RecordType::RSV_SUCCESS:
        DNS_TRACE(CM_TRACE_LEVEL_INFO, "::FindInCache_l,find record for host " << aHostName);
        // Has to come before the erase below, which drops the cache's reference and could
        // otherwise free the record.
        pRecord->AddReference();
        aRecord = pRecord;
        // With the newer server generation every connection resolves anew.
        if (IsKaven_RL())
            m_CacheRecords.erase(it);
        return CM_OK;
    // Both resolve methods treat this like a miss and look the name up again, so the code itself
    // does not reach their callers from here.
    case RecordType::RSV_FAILED:
        return kErrorNotResolved;
    default:
        DNS_TRACE(CM_TRACE_LEVEL_WARNING, "::FindInCache_l, error state in m_CacheRecords aHostName="
                  << aHostName << " aRecord=" << static_cast<const void*>(pRecord) << " state=" << pRecord->m_State);
        CM_ASSERTE(FALSE);
        return CM_ERROR_UNEXPECTED;
    }
}

// Returns 0 when the record was queued or when a lookup of the same name is already pending, and
// nonzero when the DNS thread could not be started or notified.
template <class Derived, class RecordType>
int CCmDnsManagerT<Derived, RecordType>::BeginResolve_l(RecordType* aRecord)
{
    CM_ASSERTE_RETURN(aRecord, -999);
    // Processing records count as well, including one that SyncResolve is working on, since
    // Resolved_l will tell everyone waiting for that name.
    for (const RecordPtr& pPending : m_PendingRecords) {
        if (pPending->m_strHostName == aRecord->m_strHostName) {
            DNS_TRACE(Derived::kPendingTraceLevel, "::BeginResolve_l, pending for hostname=" << aRecord->m_strHostName);
            return 0;
        }
    }

    // Queued before the event is posted, so the DNS thread finds it. If a step below fails the
    // record is still in the list, and Resolved_l, called by StartLookup_l, takes it out.
    m_PendingRecords.push_back(RecordPtr(aRecord));
    if (!m_pThreadDNS && SpawnDnsThread_l() != CM_OK)
        return -1;
    ICmEventQueue* pQueue = m_pThreadDNS->GetEventQueue();
    if (!pQueue || pQueue->PostEvent(this, ICmEventQueue::EPRIORITY_NORMAL) != CM_OK)
        return -1;
    return 0;
}

// An observer can have one registration at a time. Only the observer is compared, so
// CM_ERROR_FOUND leaves the existing entry with its own host name and listener thread.
template <class Derived, class RecordType>
CmResult CCmDnsManagerT<Derived, RecordType>::TryAddObserver_l(ICmObserver* aObserver, ACmThread* aThreadListener,
                                                               const CCmString& aHostName)
{
    if (!aObserver)
        return CM_ERROR_INVALID_ARG;
    // Without a given listener, the observer is told on the thread that made the request.
    if (!aThreadListener) {
        if (CCmThreadManager* pManager = CCmThreadManager::Instance())
            aThreadListener = pManager->GetThread(CCmThreadManager::TT_CURRENT);
        // A thread the toolkit does not know has no queue to be told on.
        CM_ASSERTE_RETURN(aThreadListener, CM_ERROR_INVALID_ARG);
    }
    for (const CObserverAndListener& registration : m_Observers) {
        if (registration == aObserver) {
            DNS_TRACE(CM_TRACE_LEVEL_WARNING, "::TryAddObserver_l, observer already exist. aObserver="
                      << static_cast<const void*>(aObserver)
                      << " aThreadListener=" << static_cast<const void*>(aThreadListener));
            return CM_ERROR_FOUND;
        }
    }
    // The error starts at 0 here; DoCallback_l sets the real one on the copy it posts.
    m_Observers.push_back(CObserverAndListener(&Self(), aObserver, aThreadListener, 0, aHostName));
    return CM_OK;
}

// Stores the result before calling observers, so one that asks for the same name from its callback
// can find it in the cache. With aCallback set, m_Mutex is released for a while inside this call.
template <class Derived, class RecordType>
CmResult CCmDnsManagerT<Derived, RecordType>::Resolved_l(RecordType* aRecord, int aError, BOOL aCallback)
{
    CM_ASSERTE_RETURN(aRecord, CM_ERROR_FAILURE);
    CM_ASSERTE(aRecord->m_State == RecordType::RSV_PROCESSING);
    DNS_TRACE(CM_TRACE_LEVEL_INFO, "::Resolved_l, pRecord=" << static_cast<const void*>(aRecord)
              << " hostname=" << aRecord->m_strHostName << " aError=" << aError);

    // Keeps the record alive while it moves from the pending list to the cache.
    RecordPtr pRecord(aRecord);
    aRecord->m_State = aError ? RecordType::RSV_FAILED : RecordType::RSV_SUCCESS;
    aRecord->m_tvResolve = RecordType::Now();
    // Replaces an earlier result for the same name; the record that finishes last is the one kept.
    m_CacheRecords[aRecord->m_strHostName] = pRecord;

    bool bFound = false;
    // Matches the record itself, not its name, because SyncResolve can add a second pending record
    // for a name the DNS thread is already resolving.
    for (auto it = m_PendingRecords.begin(); it != m_PendingRecords.end(); ++it) {
        if (it->Get() == aRecord) {
            m_PendingRecords.erase(it);
            bFound = true;
            break;
        }
    }
    if (!bFound) {
        DNS_TRACE(CM_TRACE_LEVEL_WARNING, "::Resolved_l, can't find pending. maybe it's removed due to Sync and Aysnc resolve the same hostname. hsotname"
                  << aRecord->m_strHostName);
        CM_ASSERTE(FALSE);
    }

    // pRecord also keeps the host name passed here valid while the mutex is released.
    if (aCallback)
        DoCallback_l(aError, aRecord->m_strHostName);
    return CM_OK;
}

// Tells the observers of one name, directly when their listener is the current thread and through
// an event otherwise. Listener threads are used through plain pointers, so a thread has to outlive
// the registrations made for it.
template <class Derived, class RecordType>
CmResult CCmDnsManagerT<Derived, RecordType>::DoCallback_l(int aError, const CCmString& aHostName)
{
    if (m_Observers.empty())
        return CM_OK;

    // Works on a copy, since observers may be added or cancelled as soon as the mutex is released.
    // The release lets a callback enter the manager again without holding up other threads.
    const std::vector<CObserverAndListener> observers(m_Observers);
    m_Mutex.UnLock();
    for (const CObserverAndListener& registration : observers) {
        if (registration.m_strHostName != aHostName)
            continue;
        if (CCmThreadManager::IsEqualCurrentThread(registration.m_pThreadListener->GetThreadId())) {
            // Claimed before the call, so an observer cancelled since the copy was made is left
            // alone.
            if (CancelResolve(registration.m_pObserver) == CM_OK) {
                // The registration still carries the 0 it was created with, so the actual error is
                // passed through a local.
                int nError = aError;
                registration.m_pObserver->OnObserve(Derived::kTopic, &nError);
            }
            continue;
        }
        ICmEventQueue* pQueue = registration.m_pThreadListener->GetEventQueue();
        if (!pQueue)
            continue;
        CObserverAndListener* pEvent = new (std::nothrow) CObserverAndListener(registration);
        if (!pEvent)
            continue;
        // Has to be set before posting, as the listener thread may run the event at once. The
        // registration stays in the list until that event claims it.
        pEvent->m_nError = aError;
        pQueue->PostEvent(pEvent, ICmEventQueue::EPRIORITY_NORMAL);
    }
    // The caller's guard will unlock on leaving its scope, so the mutex must be held again by
    // then.
    m_Mutex.Lock();
    return CM_OK;
}

// The caller must hold both a reference to the record, which may leave the pending list in the
// meantime, and m_Mutex at a single level. The mutex is recursive, so with a second level held the
// UnLock below would not let other threads in.
template <class Derived, class RecordType>
int CCmDnsManagerT<Derived, RecordType>::DoGetHostByName_l(RecordType* aRecord)
{
    CM_ASSERTE_RETURN(aRecord, -1);
    CM_ASSERTE(aRecord->m_State == RecordType::RSV_IDLE);
    // Set while the mutex is still held: this mark makes OnEventFire and SyncResolve pass over the
    // record once the lock is released.
    aRecord->m_State = RecordType::RSV_PROCESSING;
    // Clears the result areas so that a failed lookup leaves null pointers and a zero address
    // instead of leftover data.
    memset(aRecord->m_szBuffer, 0, sizeof(aRecord->m_szBuffer));
    memset(&aRecord->m_addr, 0, sizeof(aRecord->m_addr));

    // Callers are never held up behind the network.
    m_Mutex.UnLock();
    const int nErr = Self().DoLookup_i(aRecord);
    m_Mutex.Lock();
    return nErr;
}

// BeginResolve_l uses m_pThreadDNS unchecked after CM_OK. The derived class supplies the thread
// type, which keeps the IPv4 and IPv6 lookups on separate threads, and also the trace level for a
// failure.
template <class Derived, class RecordType>
CmResult CCmDnsManagerT<Derived, RecordType>::SpawnDnsThread_l()
{
    CM_ASSERTE(!m_pThreadDNS);
    CCmThreadManager* pManager = CCmThreadManager::Instance();
    CmResult rv = pManager ? pManager->CreateUserTaskThread(m_pThreadDNS, CCmThreadManager::TF_JOINABLE, FALSE,
                                                            Derived::kThreadType)
                           : CM_ERROR_FAILURE;
    if (rv == CM_OK)
        DNS_TRACE(CM_TRACE_LEVEL_INFO, "::SpawnDnsThread_l, create DNS thread.");
    else
        DNS_TRACE(Derived::kSpawnFailTraceLevel, "::SpawnDnsThread_l, create DNS thread failed!");
    return rv;
}

// The same type serves as the entry in m_Observers and, as a heap copy, as the event posted to the
// listener's queue. That is why it carries everything needed for delivery, including the manager
// through which the registration is claimed.
template <class Derived, class RecordType>
CCmDnsManagerT<Derived, RecordType>::CObserverAndListener::CObserverAndListener(Derived* aDnsManager,
                                                                                ICmObserver* aObserver,
                                                                                ACmThread* aThreadListener,
                                                                                int aError,
                                                                                const CCmString& aHostName)
    : ICmEvent(0),
      m_pDnsManager(aDnsManager),
      m_pObserver(aObserver),
      m_pThreadListener(aThreadListener),
      m_nError(aError),
      m_strHostName(aHostName)
{
    CM_ASSERTE(m_pDnsManager);
    CM_ASSERTE(m_pObserver);
    CM_ASSERTE(m_pThreadListener);
}

// Runs on the listener's thread with m_Mutex not held during OnObserve, so the observer may start
// another lookup from there. Claiming the registration first also means it can register itself
// again in that call.
template <class Derived, class RecordType>
CmResult CCmDnsManagerT<Derived, RecordType>::CObserverAndListener::OnEventFire()
{
    CM_ASSERTE(CCmThreadManager::IsEqualCurrentThread(m_pThreadListener->GetThreadId()));
    // Cancelled meanwhile, or an earlier delivery already took the registration.
    if (m_pDnsManager->CancelResolve(m_pObserver) != CM_OK)
        return CM_OK;
    m_pObserver->OnObserve(Derived::kTopic, &m_nError);
    return CM_OK;
}

// The member bodies are visible only in this source file, so the code for both managers has to be
// generated here. A further manager type would need its own line, or its users would fail to link.
template class CCmDnsManagerT<CCmDnsManager, CCmDnsRecord>;
template class CCmDnsManagerT<CCmDns6Manager, CCmDns6Record>;
