// What the IPv4 and IPv6 resolvers share: the record base, the cache of
// finished lookups, the pending list run on the resolver's own thread, the
// observers told on their chosen threads and the cache-expiry timer.
#pragma once

#include <netdb.h>
#include <sys/socket.h>

#include <atomic>
#include <cstring>
#include <list>
#include <map>
#include <vector>

#include "toolkit/CmDef.h"
#include "toolkit/CmEventQueueBase.h"
#include "toolkit/CmMutex.h"
#include "toolkit/CmReferenceControl.h"
#include "toolkit/CmString.h"
#include "toolkit/CmTimeValue.h"
#include "toolkit/CmTimerWrapperID.h"
#include "toolkit/CmTrace.h"

class ACmThread;

// One lookup's record, shared by reference counting.
class CCmDnsRecordBase : public CCmReferenceControlT<CCmMutexThread>
{
public:
    enum
    {
        RSV_IDLE = 0,
        RSV_PROCESSING = 1,
        RSV_SUCCESS = 2,
        RSV_FAILED = 3
    };

    CCmString GetHostName() const { return m_strHostName; }
    int GetState() const { return m_State; }

    static constexpr size_t kBufferSize = 1024;

    // The wall clock that stamps records and ages them in the cache; null
    // restores the system's. For tests that age records without waiting.
    typedef CCmTimeValue (*ClockFn)();
    static void SetClock(ClockFn aClock);
    static CCmTimeValue Now();

protected:
    explicit CCmDnsRecordBase(const CCmString& aHostName);

    template <class Derived, class RecordType>
    friend class CCmDnsManagerT;

    CCmString m_strHostName;
    int m_State;
    CCmTimeValue m_tvResolve;
    // Aligned so that the resolver's result structure can sit at its start.
    alignas(8) char m_szBuffer[kBufferSize];

private:
    static std::atomic<ClockFn> s_pfnClock;
};

// A record with the address chosen for connecting, of the resolver's family.
template <class SockAddr>
class CCmDnsRecordT : public CCmDnsRecordBase
{
public:
    // In RSV_SUCCESS: the chosen address, its size in *len; null otherwise.
    sockaddr_storage* GetSockAddr(int /*family*/, int* len)
    {
        if (m_State != RSV_SUCCESS) {
            CM_WARNING_TRACE_THIS("failed DNS resolve record");
            return nullptr;
        }
        if (!len)
            return nullptr;
        *len = sizeof(SockAddr);
        return reinterpret_cast<sockaddr_storage*>(&m_addr);
    }

protected:
    explicit CCmDnsRecordT(const CCmString& aHostName) : CCmDnsRecordBase(aHostName)
    {
        memset(&m_addr, 0, sizeof(m_addr));
    }

    template <class Derived, class RecordType>
    friend class CCmDnsManagerT;

    SockAddr m_addr;
};

// Derived supplies the record type, its names and thread type, and the
// lookup itself (DoLookup_i, run without the manager's lock).
template <class Derived, class RecordType>
class CCmDnsManagerT : public ICmEvent, public CCmTimerWrapperIDSink
{
public:
    // Runs the pending lookups on the resolver's thread.
    CmResult OnEventFire() override;
    // The manager outlives every posting of itself.
    void OnDestorySelf() override {}
    ~CCmDnsManagerT() override;
    // Cache expiry.
    void OnTimer(CCmTimerWrapperID* aId) override;

    // 0 with aRecord (one reference for the caller) from the cache;
    // CM_ERROR_WOULD_BLOCK when a lookup runs and aObserver will be told on
    // aThreadListener (null: the calling toolkit thread); CM_ERROR_FAILURE
    // when no lookup could be started.
    CmResult AsyncResolve(RecordType*& aRecord, const CCmString& aHostName, ICmObserver* aObserver = nullptr,
                          BOOL aBypassCache = FALSE, ACmThread* aThreadListener = nullptr);

    // CM_OK when a registration of the observer was removed, else CM_ERROR_NOT_FOUND.
    CmResult CancelResolve(ICmObserver* aObserver);

    // Looks the name up again in a new record (one that callers hold is
    // never rewritten): CM_ERROR_WOULD_BLOCK started, CM_ERROR_FAILURE not.
    // The result reaches the cache and whoever already waits for the name.
    CmResult RefreshHost(const CCmString& aHostName);

    // Stops the resolver's thread (without joining it) and empties every
    // container; waiting observers are never told.
    CmResult Shutdown();

protected:
    CCmDnsManagerT();

    // One waiting caller; a heap copy of it carries the result to the caller's thread.
    class CObserverAndListener : public ICmEvent
    {
    public:
        CObserverAndListener(Derived* aDnsManager, ICmObserver* aObserver, ACmThread* aThreadListener,
                             int aError, const CCmString& aHostName);
        CObserverAndListener(const CObserverAndListener& aOther) = default;
        CObserverAndListener& operator=(const CObserverAndListener& aOther) = default;

        bool operator==(const CObserverAndListener& aOther) const { return m_pObserver == aOther.m_pObserver; }
        bool operator==(ICmObserver* aObserver) const { return m_pObserver == aObserver; }

        CmResult OnEventFire() override;
        ~CObserverAndListener() override = default;

        Derived* m_pDnsManager;
        ICmObserver* m_pObserver;
        ACmThread* m_pThreadListener;
        int m_nError;
        CCmString m_strHostName;
    };

    typedef CCmComAutoPtr<RecordType> RecordPtr;

    // Resolves on the calling thread: 0 with aRecord (one reference for the
    // caller), 20007 when the name does not resolve.
    CmResult SyncResolve(RecordType*& aRecord, const CCmString& aHostName, BOOL aBypassCache = FALSE);

    CmResult FindInCache_l(const CCmString& aHostName, RecordType*& aRecord);
    // Queues a lookup of aHostName in a new record (or finds one pending):
    // 0, else CM_ERROR_FAILURE with the failure cached, or out of memory.
    CmResult StartLookup_l(const CCmString& aHostName);
    int BeginResolve_l(RecordType* aRecord);
    CmResult TryAddObserver_l(ICmObserver* aObserver, ACmThread* aThreadListener, const CCmString& aHostName);
    CmResult Resolved_l(RecordType* aRecord, int aError, BOOL aCallback);
    CmResult DoCallback_l(int aError, const CCmString& aHostName);
    int DoGetHostByName_l(RecordType* aRecord);
    CmResult SpawnDnsThread_l();

    Derived& Self() { return static_cast<Derived&>(*this); }

    std::map<CCmString, RecordPtr> m_CacheRecords;
    std::list<RecordPtr> m_PendingRecords;
    std::map<CCmString, CCmString> m_CurrentIPAdressForRoundRobin;
    std::vector<CObserverAndListener> m_Observers;
    CCmMutexThreadRecursive m_Mutex;
    ACmThread* m_pThreadDNS;
    ACmThread* m_pThreadNetwork;
    CCmTimerWrapperID m_TimerExpired;
    CCmMutexThreadRecursive m_ShutdownMutex;
};
