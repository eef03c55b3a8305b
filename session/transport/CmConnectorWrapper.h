// The connector front end of every plain connection type. One AsycConnect
// becomes the right inner connectors: a peer given by name is resolved for
// IPv4 and IPv6 at once and the two families race, the one the host's
// priority names first starting |priority| x 10 ms before the other; the
// requester's time-out is enforced; the user data of the peer address is
// sent first when the type asks for it; exactly one outcome reaches the
// requester's sink, never from inside AsycConnect. Network thread only.
#pragma once

#include "session/transport/CmConnectionInterface.h"
#include "toolkit/CmInetAddr.h"
#include "toolkit/CmMutex.h"
#include "toolkit/CmReactorInterface.h"
#include "toolkit/CmString.h"
#include "toolkit/CmTimeValue.h"
#include "toolkit/CmTimerWrapperID.h"

class CCmConnectorWrapper : public ICmConnector,
                            public ICmTimerHandler,
                            public CCmReferenceControlT<CCmMutexNullSingleThread>,
                            public CCmTimerWrapperIDSink,
                            public ICmObserver
{
public:
    static constexpr int32_t kDefaultConnectTimeoutSec = 60;

    CCmConnectorWrapper();
    ~CCmConnectorWrapper() override;

    DWORD AddReference() override;
    // The last release deletes the wrapper at once.
    DWORD ReleaseReference() override;
    BOOL IsConnector() override;
    // The time-out runs from the first inner attempt that got under way
    // (lookups do not count); without aTimeout a connection other than UDP
    // is given up after kDefaultConnectTimeoutSec.
    void AsycConnect(ICmAcceptorConnectorSink* aSink, const CCmInetAddr& aAddrPeer, CCmTimeValue* aTimeout = nullptr,
                     CCmInetAddr* aAddrLocal = nullptr) override;
    // No indication follows.
    void CancelConnect(CmResult aReason = CM_OK) override;
    // The end of a lookup of the IPv4 ("DnsManager") or IPv6 ("Dns6Manager") resolver.
    void OnObserve(const char* aTopic, void* aData = nullptr) override;
    // The outcome timer; aArg carries the reason.
    void OnTimeout(const CCmTimeValue& aCurTime, void* aArg) override;
    // Starts the second family.
    void OnTimer(CCmTimerWrapperID* aId) override;

    // Once, right after construction: makes the inner connectors of aType.
    // CM_ERROR_ALREADY_INITIALIZED the second time, CM_ERROR_NOT_INITIALIZED
    // without a network thread, CM_ERROR_INVALID_ARG for a type without
    // connectors, CM_ERROR_OUT_OF_MEMORY.
    CmResult Init(DWORD aType);

    // From the inner connectors (dns_fail 0) and from a failed lookup (1).
    int OnConnectIndication(CmResult aReason, ICmTransport* aTrpt, ACmConnectorInternal* aId, int dns_fail = 0);

    CCmConnectorWrapper(const CCmConnectorWrapper&) = delete;
    CCmConnectorWrapper& operator=(const CCmConnectorWrapper&) = delete;

private:
    // Types whose attempt goes to the one inner connector with the peer as given.
    static bool IsProxyType(DWORD aType);

    // Resolves addr's family when needed, then connects it.
    void start_connect(CCmInetAddr& addr);
    int do_connect(CCmInetAddr& addr);
    // A family that cannot go on counts as one failed attempt.
    void FamilyFailed_i(CmResult aReason);
    // Arms the outcome timer with aReason after aDelay.
    void ScheduleOutcome_i(CmResult aReason, const CCmTimeValue& aDelay);
    // Moves the host's priority towards the family of aId after a success.
    void UpdatePriority_i(ACmConnectorInternal* aId);
    void Close_i(CmResult aReason);

    ICmReactor* m_pReactor;
    ICmAcceptorConnectorSink* m_pSink;
    // The IPv4-side inner connector, or the only one of a proxy type.
    ACmConnectorInternal* m_pConnector;
    DWORD m_Type;
    CCmInetAddr m_AddrPeer;
    BOOL m_bClosed;
    CCmInetAddr m_addr4UnResolved;
    CCmInetAddr m_addr6UnResolved;
    CCmInetAddr m_addrLocal;
    BOOL m_bResolvingIpv4;
    BOOL m_bResolvingIpv6;
    CCmTimeValue m_aTimeout;
    int m_use_timeout;
    int m_use_localaddr;
    ACmConnectorInternal* m_pConnector6;
    ACmConnectorInternal* m_pFirstConn;
    int m_addr_pri;
    // Attempts still expected to report.
    int m_conns;
    // The time-out timer has been armed for this attempt.
    int m_set_timeout;
    CCmTimerWrapperID m_timer;
    int m_try_direct;
    CCmString m_hostname;
};
