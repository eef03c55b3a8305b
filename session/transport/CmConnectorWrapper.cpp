// Connector front end: inner connectors per type, the IPv4/IPv6 race over the
// two resolvers, the outcome timer and the preamble.
#include "session/transport/CmConnectorWrapper.h"

#include <arpa/inet.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "session/transport/CmConnectorHooks.h"
#include "session/transport/CmConnectorOpenSslT.h"
#include "session/transport/CmConnectorTcpT.h"
#include "session/transport/CmConnectorUdpT.h"
#include "session/transport/CmNetPriority.h"
#include "session/transport/CmTransportTcp.h"
#include "session/transport/CmTransportUdp.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmSocket.h"
#include "toolkit/CmThread.h"
#include "toolkit/CmThreadManager.h"
#include "toolkit/CmTrace.h"

namespace {

// Both templates take this class as UpperType and report through OnConnectIndication with their
// own pointer as aId. That pointer is how the wrapper tells which family an outcome belongs to.
typedef CCmConnectorTcpT<CCmConnectorWrapper, CCmTransportTcp, CCmSocketTcp> CCmConnectorTcp;
typedef CCmConnectorUdpT<CCmConnectorWrapper, CCmTransportUdp, CCmSocketUdp> CCmConnectorUdp;

// Each family's attempt starts this much later per step of priority.
constexpr long kPriorityStepUsec = 10000;

// An IPv6 address written as text, bare or in brackets ("::1", "[::1]"):
// aAddr (a copy of the peer, keeping its name and user data) gets it.
bool TakeIpv6Literal(const CCmInetAddr& aPeer, CCmInetAddr& aAddr)
{
    // Brackets go only as a pair: "[::1]" has five characters, so substr(1, 3) leaves "::1". "[]"
    // leaves an empty text, which the test below turns away as not a literal.
    std::string strText = aPeer.GetHostName();
    if (strText.size() >= 2 && strText.front() == '[' && strText.back() == ']')
        strText = strText.substr(1, strText.size() - 2);
    sockaddr_in6 sa;
    memset(&sa, 0, sizeof(sa));
    sa.sin6_family = AF_INET6;
    // inet_pton returns 1 only for a complete IPv6 text, so a host name or a dotted IPv4 address
    // ends here with aAddr untouched.
    if (strText.empty() || inet_pton(AF_INET6, strText.c_str(), &sa.sin6_addr) != 1)
        return false;
    // The copy has to come before the address is set, or it would overwrite the parsed address
    // with the unresolved peer.
    aAddr = aPeer;
    return aAddr.SetIpAddrBySock(reinterpret_cast<const sockaddr*>(&sa), static_cast<int>(sizeof(sa))) == CM_OK;
}

// Packs the reason into the timer's argument itself, so a cancelled or replaced timer leaves
// nothing to free. OnTimeout reverses the two casts.
void* ReasonArg(CmResult aReason)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(aReason));
}

}  // namespace

// Starts in the closed state: AsycConnect asserts it, and a Close_i before the first attempt stops
// short of the inner connectors. Init must follow before a connect.
CCmConnectorWrapper::CCmConnectorWrapper()
    : m_pReactor(nullptr),
      m_pSink(nullptr),
      m_pConnector(nullptr),
      m_Type(0),
      m_bClosed(TRUE),
      m_bResolvingIpv4(FALSE),
      m_bResolvingIpv6(FALSE),
      m_use_timeout(0),
      m_use_localaddr(0),
      m_pConnector6(nullptr),
      m_pFirstConn(nullptr),
      m_addr_pri(0),
      m_conns(0),
      m_set_timeout(0),
      m_try_direct(0)
{
    CM_INFO_TRACE_THIS("CCmConnectorWrapper::CCmConnectorWrapper");
}

// Close_i needs the inner connectors alive, so they are deleted after it. The wrapper can be
// released from the sink while an inner connector is still reporting. For that reason
// CCmConnectorUdpT touches none of its members after its report.
CCmConnectorWrapper::~CCmConnectorWrapper()
{
    CM_INFO_TRACE_THIS("CCmConnectorWrapper::~CCmConnectorWrapper");
    Close_i(CM_OK);
    delete m_pConnector;
    delete m_pConnector6;
}

DWORD CCmConnectorWrapper::AddReference()
{
    return CCmReferenceControlT<CCmMutexNullSingleThread>::AddReference();
}

DWORD CCmConnectorWrapper::ReleaseReference()
{
    return CCmReferenceControlT<CCmMutexNullSingleThread>::ReleaseReference();
}

BOOL CCmConnectorWrapper::IsConnector()
{
    return TRUE;
}

// One of these bits is enough, so a proxy type combined with CTYPE_SEND_USER_DATA is still a proxy
// type.
bool CCmConnectorWrapper::IsProxyType(DWORD aType)
{
    // 0x0080 is a back-connection type of the proxy family without a name.
    return (aType & (CCmConnectionManager::CTYPE_TCP_WITH_BROWER_PROXY | CCmConnectionManager::CTYPE_SSL_WITH_BROWER_PROXY |
                     0x0080 | CCmConnectionManager::CTYPE_TCP_TO_BROWER_PROXY)) != 0;
}

// On failure a connector already made is kept for the destructor to delete. A further Init then
// finds it and is refused, so a wrapper whose Init failed has to be dropped.
CmResult CCmConnectorWrapper::Init(DWORD aType)
{
    if (m_pConnector || m_pConnector6) {
        CM_ASSERTE(!m_pConnector);
        CM_ASSERTE(!m_pConnector6);
        return CM_ERROR_ALREADY_INITIALIZED;
    }
    m_Type = aType;
    CM_ASSERTE(!m_pReactor);
    CCmThreadManager* pManager = CCmThreadManager::Instance();
    m_pReactor = pManager ? pManager->GetThreadReactor(CCmThreadManager::TT_NETWORK) : nullptr;
    CM_ASSERTE_RETURN(m_pReactor, CM_ERROR_NOT_INITIALIZED);

    // The whole value is compared, not single bits. A new combination of flags needs a case label
    // of its own or it ends in the default branch.
    switch (aType) {
    case CCmConnectionManager::CTYPE_TCP:
    case CCmConnectionManager::CTYPE_TCP | CCmConnectionManager::CTYPE_SEND_USER_DATA:
    // With the user-data flag this type gets ordinary TCP connectors, not the hook's proxy
    // connector. AsycConnect still treats it as a proxy type and gives the peer to m_pConnector
    // alone.
    case CCmConnectionManager::CTYPE_TCP_TO_BROWER_PROXY | CCmConnectionManager::CTYPE_SEND_USER_DATA:
        m_pConnector = new (std::nothrow) CCmConnectorTcp(m_pReactor, *this);
        m_pConnector6 = new (std::nothrow) CCmConnectorTcp(m_pReactor, *this);
        break;
    case CCmConnectionManager::CTYPE_UDP:
        m_pConnector = new (std::nothrow) CCmConnectorUdp(m_pReactor, *this);
        m_pConnector6 = new (std::nothrow) CCmConnectorUdp(m_pReactor, *this);
        break;
    case CCmConnectionManager::CTYPE_SSL_DIRECT:
    case CCmConnectionManager::CTYPE_SSL_WITH_BROWER_PROXY:
    case CCmConnectionManager::CTYPE_SSL:
    case CCmConnectionManager::CTYPE_SSL_DIRECT | CCmConnectionManager::CTYPE_SEND_USER_DATA:
    case CCmConnectionManager::CTYPE_SSL_WITH_BROWER_PROXY | CCmConnectionManager::CTYPE_SEND_USER_DATA:
        m_pConnector = new (std::nothrow) CCmConnectorOpenSslT<CCmConnectorWrapper>(m_pReactor, *this, aType);
        m_pConnector6 = new (std::nothrow) CCmConnectorOpenSslT<CCmConnectorWrapper>(m_pReactor, *this, aType);
        break;
    case CCmConnectionManager::CTYPE_TCP_WITH_BROWER_PROXY:
    case CCmConnectionManager::CTYPE_TCP_TO_BROWER_PROXY: {
        // The proxy connector is the HTTP layer's; without that layer there
        // is none, and a connect is told at once that no path can start.
        const CmConnectorHooks hooks = CmGetConnectorHooks();
        // CM_OK with no connector is a valid state for these two types. AsycConnect finds
        // m_pConnector null, keeps its result at -1 and reports that through the outcome timer.
        if (!hooks.pfnCreateProxyConnector)
            return CM_OK;
        m_pConnector = hooks.pfnCreateProxyConnector(m_pReactor, *this,
                                                     aType == CCmConnectionManager::CTYPE_TCP_WITH_BROWER_PROXY);
        if (!m_pConnector) {
            Close_i(CM_OK);
            return CM_ERROR_OUT_OF_MEMORY;
        }
        return CM_OK;
    }
    default:
        CM_WARNING_TRACE_THIS("CCmConnectorWrapper::Init, error type=" << aType);
        Close_i(CM_OK);
        return CM_ERROR_INVALID_ARG;
    }

    // A race needs both families' connectors, so one failed allocation fails the whole Init.
    // Close_i only stops timers and lookups here, since nothing has been opened yet.
    if (!m_pConnector || !m_pConnector6) {
        Close_i(CM_OK);
        return CM_ERROR_OUT_OF_MEMORY;
    }
    return CM_OK;
}

// Starts one attempt; the wrapper must be closed, either new or after an earlier outcome. Failures
// found during the call go to the outcome timer, so a caller may finish its own set-up after this
// returns.
void CCmConnectorWrapper::AsycConnect(ICmAcceptorConnectorSink* aSink, const CCmInetAddr& aAddrPeer,
                                      CCmTimeValue* aTimeout, CCmInetAddr* aAddrLocal)
{
    CM_ASSERTE(m_pConnector || IsProxyType(m_Type));
    CM_ASSERTE(IsProxyType(m_Type) || m_pConnector6);
    m_pSink = aSink;
    CM_ASSERTE(m_pSink);
    CM_ASSERTE(m_bClosed);
    m_bClosed = FALSE;

    // A peer that takes the connection and then says nothing would hold a
    // handshake (TLS, a proxy's answer) for good: a caller that names no
    // bound gets one. A UDP "connect" waits for nobody.
    CCmTimeValue tvDefault(kDefaultConnectTimeoutSec, 0);
    // tvDefault lives on this stack frame. aTimeout may point at it only because the value is used
    // or copied to m_aTimeout before the call returns.
    if (!aTimeout && CM_BIT_DISABLED(m_Type, CCmConnectionManager::CTYPE_UDP))
        aTimeout = &tvDefault;

    CM_INFO_TRACE_THIS("CCmConnectorWrapper::AsycConnect, addr=" << aAddrPeer.GetIpDisplayName()
                       << " port=" << aAddrPeer.GetPort() << " m_Type=" << m_Type
                       << " m_pConnector6=" << static_cast<const void*>(m_pConnector6)
                       << " m_pConnector=" << static_cast<const void*>(m_pConnector));

    // A proxy attempt has no race and no lookup here: the connector gets the peer as given, name
    // included. m_conns stays 0, which lets OnTimeout report a failure without waiting for another
    // family.
    if (IsProxyType(m_Type)) {
        if (CM_BIT_ENABLED(m_Type, CCmConnectionManager::CTYPE_SEND_USER_DATA))
            m_AddrPeer = aAddrPeer;
        int nRet = -1;
        if (m_pConnector && m_pSink)
            nRet = m_pConnector->Connect(aAddrPeer, aAddrLocal);
        // With IPv6 enabled, the first plain failure is turned into CM_ERROR_NETWORK_NO_PROXY. A
        // caller such as CConnectorItem answers that reason by starting its back connector, where
        // a connect error would count as final.
        if (nRet == -1 && ipv6_enabled() && !m_try_direct) {
            nRet = CM_ERROR_NETWORK_NO_PROXY;
            m_try_direct = TRUE;
        }
        if (nRet == -1) {
            CM_WARNING_TRACE_THIS("CCmConnectorWrapper::AsycConnect, connect failed. addr="
                                  << aAddrPeer.GetIpDisplayName() << " err=" << errno);
            ScheduleOutcome_i(CM_ERROR_NETWORK_CONNECT_ERROR, CCmTimeValue::s_tvZero);
        } else if (nRet == CM_ERROR_NETWORK_NO_PROXY) {
            CM_WARNING_TRACE_THIS("CCmConnectorWrapper::AsycConnect, connect failed. that have no proxy  addr="
                                  << aAddrPeer.GetIpDisplayName() << " err=" << errno);
            ScheduleOutcome_i(CM_ERROR_NETWORK_NO_PROXY, CCmTimeValue::s_tvZero);
        } else if (aTimeout) {
            ScheduleOutcome_i(CM_ERROR_NETWORK_CONNECT_TIMEOUT, *aTimeout);
        }
        return;
    }

    // The peer, local address and time-out are copied because lookups and the second family's
    // timer continue the attempt after the caller's pointers may be gone.
    m_AddrPeer = aAddrPeer;
    m_use_localaddr = aAddrLocal != nullptr;
    if (aAddrLocal)
        m_addrLocal = *aAddrLocal;
    m_use_timeout = aTimeout != nullptr;
    if (aTimeout)
        m_aTimeout = *aTimeout;

    CCmInetAddr addrLiteral6;
    // A resolved peer is judged by its family alone. The text is parsed only for an unresolved
    // one, so addrLiteral6 holds an address just in that case.
    const bool bLiteral6 = aAddrPeer.IsResolved() ? aAddrPeer.GetType() == AF_INET6
                                                  : TakeIpv6Literal(aAddrPeer, addrLiteral6);
    if (aAddrPeer.IsResolved() || bLiteral6) {
        CM_INFO_TRACE_THIS("connect with IP address: " << (bLiteral6 && !aAddrPeer.IsResolved()
                                                               ? addrLiteral6.GetIpDisplayName()
                                                               : aAddrPeer.GetIpDisplayName()));
        // The count must be set before start_connect, which can fail at once: FamilyFailed_i then
        // takes 1 to 0 and arms the outcome. With a count of 0 or 2 that bookkeeping would be
        // wrong.
        m_conns = 1;
        m_hostname = aAddrPeer.GetHostName();
        if (bLiteral6) {
            // An IPv6 peer needs no lookup: its own connector takes it.
            m_pFirstConn = m_pConnector6;
            m_addr6UnResolved = aAddrPeer.IsResolved() ? aAddrPeer : addrLiteral6;
            start_connect(m_addr6UnResolved);
        } else {
            m_pFirstConn = m_pConnector;
            m_addr4UnResolved = aAddrPeer;
            start_connect(m_addr4UnResolved);
        }
        return;
    }

    // Each family gets its own copy of the peer, because start_connect picks the lookup and
    // do_connect the connector by the address's type.
    m_addr4UnResolved = aAddrPeer;
    m_addr4UnResolved.SetType(AF_INET);
    m_addr6UnResolved = aAddrPeer;
    m_addr6UnResolved.SetType(AF_INET6);
    m_conns = 2;
    m_hostname = aAddrPeer.GetHostName();
    m_addr_pri = get_net_priority(m_hostname.c_str());
    CM_INFO_TRACE_THIS("hostname " << m_hostname << ", current priority is " << m_addr_pri);
    // The sign picks the family that starts first: below zero IPv4, zero or above IPv6. A host at
    // priority 0 therefore tries IPv6 first.
    if (m_addr_pri < 0) {
        m_pFirstConn = m_pConnector;
        start_connect(m_addr4UnResolved);
    } else {
        m_pFirstConn = m_pConnector6;
        start_connect(m_addr6UnResolved);
    }
    // Priority -30 gives 300000 microseconds, so IPv6 starts 0.3 s after IPv4. Priority 150 gives
    // 1500000, split into 1 s and 500000 microseconds. Priority 0 gives no delay, but the second
    // family still starts from the timer.
    const long nDelay = static_cast<long>(m_addr_pri < 0 ? -m_addr_pri : m_addr_pri) * kPriorityStepUsec;
    m_timer.Schedule(this, CCmTimeValue(nDelay / 1000000, nDelay % 1000000), 1);
}

// The timers, lookups and inner connectors are stopped before the sink is dropped, so none of them
// is left to report to a null sink.
void CCmConnectorWrapper::CancelConnect(CmResult aReason)
{
    Close_i(aReason);
    m_pSink = nullptr;
}

// The second family is the one m_pFirstConn does not name. It starts even when the first has
// failed already, which is why m_conns still counts it. A finished attempt never gets here, since
// Close_i cancels m_timer.
void CCmConnectorWrapper::OnTimer(CCmTimerWrapperID* /*aId*/)
{
    if (m_pFirstConn == m_pConnector6)
        start_connect(m_addr4UnResolved);
    else
        start_connect(m_addr6UnResolved);
}

// Reached from AsycConnect, from OnTimer and again from OnObserve once a lookup has ended. addr is
// one of the wrapper's own address members, so it outlives a lookup that runs on after the return.
void CCmConnectorWrapper::start_connect(CCmInetAddr& addr)
{
    const int nFamily = addr.GetType();
    CM_INFO_TRACE_THIS("start connect for ip type: " << nFamily);
    if (addr.IsResolved()) {
        do_connect(addr);
        return;
    }

    const CmConnectorHooks hooks = CmGetConnectorHooks();
    // The flag goes to the hook by reference so that a running lookup can be marked there. Close_i
    // cancels only the families whose flag is set.
    BOOL& bResolving = nFamily == AF_INET6 ? m_bResolvingIpv6 : m_bResolvingIpv4;
    // Without a resolver the call takes the same path as a failed lookup, so the family is counted
    // off and the sink still gets an outcome.
    const CmResult rv = hooks.pfnLookUp ? hooks.pfnLookUp(addr, this, bResolving) : CM_ERROR_NULL_POINTER;
    // A pending lookup is no failure: m_conns keeps counting this family and OnObserve takes it up
    // again.
    if (rv == CM_ERROR_WOULD_BLOCK)
        return;
    if (rv == CM_OK) {
        do_connect(addr);
        return;
    }
    if (rv == CM_ERROR_NOT_FOUND)
        CM_ERROR_TRACE_THIS("not get address struct for type : " << nFamily);
    else
        CM_ERROR_TRACE_THIS("DNS resolve for " << nFamily << " failed, host name = " << addr.GetHostName());
    FamilyFailed_i(CM_ERROR_NETWORK_DNS_FAILURE);
}

int CCmConnectorWrapper::do_connect(CCmInetAddr& addr)
{
    ACmConnectorInternal* pConnector = addr.GetType() == AF_INET6 ? m_pConnector6 : m_pConnector;
    // Both families are offered the same local address. The UDP connector returns -1 when a
    // specific local address is of the other family, so binding to an IPv4 address makes the IPv6
    // attempt count as failed.
    const int nRet = pConnector->Connect(addr, m_use_localaddr ? &m_addrLocal : nullptr);
    if (nRet == -1) {
        CM_WARNING_TRACE_THIS("CCmConnectorWrapper::do_connect, connect failed. addr=" << addr.GetIpDisplayName()
                              << " err=" << errno);
        FamilyFailed_i(CM_ERROR_NETWORK_CONNECT_ERROR);
    } else if (nRet == CM_ERROR_NETWORK_NO_PROXY) {
        CM_WARNING_TRACE_THIS("CCmConnectorWrapper::do_connect, connect failed. that have no proxy  addr="
                              << addr.GetIpDisplayName() << " err=" << errno);
        // This reason ends the attempt for both families: it takes the outcome timer over from the
        // time-out, and OnTimeout sets m_conns to 0 before it reports.
        ScheduleOutcome_i(CM_ERROR_NETWORK_NO_PROXY, CCmTimeValue::s_tvZero);
    } else if (m_use_timeout && !m_set_timeout) {
        // The time-out counts from the first attempt that got under way.
        m_set_timeout = TRUE;
        ScheduleOutcome_i(CM_ERROR_NETWORK_CONNECT_TIMEOUT, m_aTimeout);
    }
    return nRet;
}

// With two families running, the first failure takes m_conns from 2 to 1 and stays silent. The
// second takes it to 0, and its reason is the one reported.
void CCmConnectorWrapper::FamilyFailed_i(CmResult aReason)
{
    if (m_conns > 0)
        --m_conns;
    // While the other family runs, a time-out already armed stays: a new
    // schedule would replace it.
    if (m_conns == 0)
        ScheduleOutcome_i(aReason, CCmTimeValue::s_tvZero);
}

// The wrapper is the timer's handler for every outcome, so one reason is pending at a time and the
// latest wins. CM_ERROR_FOUND is accepted because a time-out may be armed already when an
// immediate failure follows.
void CCmConnectorWrapper::ScheduleOutcome_i(CmResult aReason, const CCmTimeValue& aDelay)
{
    CM_ASSERTE_RETURN_VOID(m_pReactor);
    const CmResult rv = m_pReactor->ScheduleTimer(this, ReasonArg(aReason), aDelay, 1);
    CM_ASSERTE(rv == CM_OK || rv == CM_ERROR_FOUND);
}

// Picks up the family that start_connect left waiting, or counts it off. The topic alone tells
// which resolver speaks, and a notice without a result counts as a failed lookup.
void CCmConnectorWrapper::OnObserve(const char* aTopic, void* aData)
{
    CM_ASSERTE(CCmThreadManager::IsEqualCurrentThread(CCmThreadManager::TT_NETWORK));
    const bool bIpv6 = aTopic && !strcmp(aTopic, "Dns6Manager");
    CM_ASSERTE(bIpv6 || (aTopic && !strcmp(aTopic, "DnsManager")));
    const int nErr = aData ? *static_cast<int*>(aData) : -1;
    // The resolver has dropped the registration it told.
    if (bIpv6)
        m_bResolvingIpv6 = FALSE;
    else
        m_bResolvingIpv4 = FALSE;

    // The outcome can go to the sink directly, as this runs on a later turn than AsycConnect. The
    // count is taken down here first; OnConnectIndication does not take it below 0. The last
    // argument, 1, keeps a UDP failure out of the network version filter.
    if (nErr != 0) {
        if (m_conns > 0)
            --m_conns;
        if (m_conns == 0)
            OnConnectIndication(CM_ERROR_NETWORK_DNS_FAILURE, nullptr, m_pConnector, 1);
        return;
    }
    // The record is cached now, so the lookup answers at once.
    start_connect(bIpv6 ? m_addr6UnResolved : m_addr4UnResolved);
}

void CCmConnectorWrapper::OnTimeout(const CCmTimeValue& /*aCurTime*/, void* aArg)
{
    const CmResult rvReason = static_cast<CmResult>(reinterpret_cast<intptr_t>(aArg));
    CM_ASSERTE_RETURN_VOID(m_pSink);
    // While the host's credential prompt for a proxy is open, a proxy
    // attempt runs without a time limit.
    if (rvReason == CM_ERROR_NETWORK_CONNECT_TIMEOUT && IsProxyType(m_Type)) {
        const CmConnectorHooks hooks = CmGetConnectorHooks();
        // The timer was armed for a single shot, so after this return no time-out is pending. The
        // attempt then ends by the connector's report or by CancelConnect.
        if (hooks.pfnProxyPromptOpen && hooks.pfnProxyPromptOpen()) {
            CM_INFO_TRACE_THIS("CCmConnectorWrapper::OnTimeout() the auth dialog popup, waiting for user action");
            return;
        }
    }
    CM_INFO_TRACE_THIS("CCmConnectorWrapper::OnTimeout, connect failed. rvReason = " << rvReason
                       << " sink = " << static_cast<const void*>(m_pSink) << ", type = " << m_Type);
    switch (rvReason) {
    case CM_ERROR_NETWORK_NO_PROXY:
        m_conns = 0;
        break;
    case CM_ERROR_NETWORK_CONNECT_ERROR:
    case CM_ERROR_NETWORK_CONNECT_TIMEOUT:
    case CM_ERROR_NETWORK_DNS_FAILURE:
        break;
    default:
        CM_ASSERTE(FALSE);
        return;
    }
    // A time-out ends the attempt even while families are still running. The other reasons count
    // only once no family is left.
    if (m_conns == 0 || rvReason == CM_ERROR_NETWORK_CONNECT_TIMEOUT) {
        // Closing first leaves the wrapper idle when the sink hears of the failure, so the sink
        // may start a new attempt from inside the call.
        Close_i(rvReason);
        // The sink may release this wrapper: nothing follows the call.
        m_pSink->OnConnectIndication(rvReason, nullptr, this);
    }
}

// Every inner connector's report ends here. A failure is passed on only when no other family is
// left; a success closes the rest of the race, sends the preamble if the type asks for it and then
// reaches the sink.
int CCmConnectorWrapper::OnConnectIndication(CmResult aReason, ICmTransport* aTrpt, ACmConnectorInternal* aId,
                                             int dns_fail)
{
    CM_ASSERTE_RETURN(m_pSink, CM_ERROR_NULL_POINTER);
    CM_ASSERTE(aId == m_pConnector || aId == m_pConnector6);
    if (m_conns > 0)
        --m_conns;

    // A UDP connect sends nothing, so its success says nothing about the path and both families
    // can report one. The layer above chooses by its network version. A transport turned down here
    // is released by the inner connector that still holds it.
    if (CM_BIT_ENABLED(m_Type, CCmConnectionManager::CTYPE_UDP) && !dns_fail) {
        const int nVersion = aId == m_pConnector6 ? 6 : 4;
        const CmConnectorHooks hooks = CmGetConnectorHooks();
        // Without the layer above nobody names the network's version: any
        // family that reports counts.
        if (hooks.pfnNetworkVersion && nVersion != hooks.pfnNetworkVersion())
            return 0;
    }

    CCmInetAddr addrLocal;
    if (aTrpt)
        aTrpt->GetOption(CM_OPT_TRANSPORT_LOCAL_ADDR, &addrLocal);
    CM_INFO_TRACE_THIS("CCmConnectorWrapper::OnConnectIndication, aReason=" << aReason
                       << " aTrpt=" << static_cast<const void*>(aTrpt) << " aId=" << static_cast<const void*>(aId)
                       << (aTrpt ? " local ip = " : "") << (aTrpt ? addrLocal.GetIpDisplayName() : CCmString())
                       << (aTrpt ? " port = " : "") << (aTrpt ? addrLocal.GetPort() : 0));

    // Kept until the call ends, whatever the sink does with it.
    CCmComAutoPtr<ICmTransport> pTransport(aTrpt);
    ICmAcceptorConnectorSink* pSink = m_pSink;
    if (aReason != CM_OK) {
        // If IPv4 is refused while IPv6 still runs, m_conns goes from 2 to 1 and the sink hears
        // nothing. A later IPv6 success is then the only outcome it sees.
        if (m_conns == 0) {
            Close_i(CM_OK);
            pSink->OnConnectIndication(aReason, nullptr, this);
        }
        return 0;
    }

    UpdatePriority_i(aId);
    if (CM_BIT_DISABLED(m_Type, CCmConnectionManager::CTYPE_UDP)) {
        const CmConnectorHooks hooks = CmGetConnectorHooks();
        // The family that just won is handed to the layer whose network version decides between
        // the two UDP reports above.
        if (hooks.pfnSetNetworkVersion)
            hooks.pfnSetNetworkVersion(aId == m_pConnector6 ? 6 : 4);
    }
    // This stops the losing family, its lookup and the time-out. The winning transport survives
    // it: pTransport holds a reference, and CCmConnectorUdpT clears its own pointer before it
    // reports.
    Close_i(CM_OK);

    if (CM_BIT_ENABLED(m_Type, CCmConnectionManager::CTYPE_SEND_USER_DATA)) {
        const CCmString& strUserData = m_AddrPeer.GetUserData();
        // The type promises a preamble, so a connection without one is reported as an error
        // although it was made. pTransport releases the transport on return.
        if (strUserData.empty()) {
            CM_WARNING_TRACE_THIS("CCmConnectorWrapper::OnConnectIndication, No user data");
            pSink->OnConnectIndication(CM_ERROR_NETWORK_NO_USER_DATA, nullptr, this);
            return 0;
        }
        // The preamble goes out before the sink gets the transport, so nothing the sink sends can
        // come ahead of it. A partial send is a failure too, because the peer could not tell where
        // the preamble ends.
        if (aTrpt) {
            CCmMessageBlock mbUserData(static_cast<DWORD>(strUserData.size()));
            mbUserData.Write(strUserData.data(), static_cast<DWORD>(strUserData.size()));
            // The peer must see the whole preamble before anything else.
            const CmResult rvSend = aTrpt->SendData(mbUserData);
            if (rvSend != CM_OK) {
                CM_WARNING_TRACE_THIS("CCmConnectorWrapper::OnConnectIndication, user data not sent whole. rv="
                                      << rvSend << " left=" << mbUserData.GetChainedLength());
                pSink->OnConnectIndication(CM_ERROR_NETWORK_SOCKET_ERROR, nullptr, this);
                return 0;
            }
        }
    }
    pSink->OnConnectIndication(CM_OK, aTrpt, this);
    return 0;
}

void CCmConnectorWrapper::UpdatePriority_i(ACmConnectorInternal* aId)
{
    // The family that was given the head start also won, so the priority moves further its way: up
    // for IPv6, down for IPv4.
    if (aId == m_pFirstConn) {
        if (m_pFirstConn == m_pConnector6)
            increase_net_priority(m_hostname.c_str());
        else
            decrease_net_priority(m_hostname.c_str());
        return;
    }
    // The later family won, so the head start is halved: 40 becomes 20 and -40 becomes -20.
    // Division drops the fraction, so 1 and -1 both become 0. As 0 means IPv6 first, an IPv4 win
    // is stored as -1 instead.
    m_addr_pri /= 2;
    if (aId == m_pConnector && m_addr_pri == 0)
        m_addr_pri = -1;
    CM_INFO_TRACE_THIS("set priority " << m_addr_pri << " to host " << m_hostname);
    set_net_priority(m_hostname.c_str(), m_addr_pri);
}

// Brings the wrapper back to idle and may be called at any time. Timers, lookups and counters are
// cleared on every call, the inner connectors only when an attempt was open. m_pSink is left
// alone, since callers still report to it afterwards.
void CCmConnectorWrapper::Close_i(CmResult aReason)
{
    if (m_pReactor)
        m_pReactor->CancelTimer(this);
    const CmConnectorHooks hooks = CmGetConnectorHooks();
    if (m_bResolvingIpv4) {
        if (hooks.pfnCancelLookUp)
            hooks.pfnCancelLookUp(AF_INET, this);
        m_bResolvingIpv4 = FALSE;
    }
    if (m_bResolvingIpv6) {
        if (hooks.pfnCancelLookUp)
            hooks.pfnCancelLookUp(AF_INET6, this);
        m_bResolvingIpv6 = FALSE;
    }
    m_timer.Cancel();
    m_conns = 0;
    m_try_direct = 0;
    m_set_timeout = 0;

    if (m_bClosed)
        return;
    // Set before the inner connectors are closed, so a nested call returns at the test above and
    // does not close them twice.
    m_bClosed = TRUE;
    if (m_pConnector)
        m_pConnector->Close(aReason);
    if (m_pConnector6)
        m_pConnector6->Close(aReason);
}
