/*
 * Races several candidate connections and gives the requester's sink a single outcome.
 * AddConnection ranks candidates in the order they are added, and StartDetectionConnect counts and
 * starts them, so they must be added first. The top candidate wins as soon as it connects alive; a
 * lower one holds its transport for its delay and wins only if the race is still open. The items
 * share the owner's m_bGetHighestPriority flag and failure counters. Win and IsAllFailed both take
 * m_aSink away before calling it, which keeps the outcome single.
 */
#include "session/transport/CmDetectionConnector.h"

#include <new>

#include "session/transport/CmConnectionManager.h"
#include "toolkit/CmTrace.h"

CCmDetectionConnector::CConnectorItem::CConnectorItem(ICmConnector* pConnector, ICmConnector* pBackConnector,
                                                      DWORD aType, WORD wPriority, const CCmInetAddr& aAddrPeer,
                                                      CCmDetectionConnector* pOuterClass)
    : m_pConnector(pConnector),
      m_pBackConnector(pBackConnector),
      m_aReason(CM_OK),
      m_aType(aType),
      m_wPriority(wPriority),
      m_aAddrPeer(aAddrPeer),
      m_pOuterClass(pOuterClass),
      m_wStatus(STATUS_IDLE),
      m_bStartDelayConnecting(FALSE)
{
}

// Both timers call back into this item, so neither may stay armed once it is gone.
CCmDetectionConnector::CConnectorItem::~CConnectorItem()
{
    m_Timer.Cancel();
    m_StartDelayTimer.Cancel();
}

// The sign selects one of two delays. A value of -2 s makes the candidate start 2 s late; +2 s
// starts it with the others but holds its finished connection for 2 s. Null leaves both delays as
// they are.
void CCmDetectionConnector::CConnectorItem::SetDelay(CCmTimeValue* aTimeDelay)
{
    if (!aTimeDelay)
        return;
    if (*aTimeDelay < CCmTimeValue::s_tvZero)
        m_StartDelay = CCmTimeValue::s_tvZero - *aTimeDelay;
    else
        m_TimeDelay = *aTimeDelay;
}

void CCmDetectionConnector::CConnectorItem::AsycConnect(CCmTimeValue* aTimeout)
{
    if (m_StartDelay > CCmTimeValue::s_tvZero) {
        CM_INFO_TRACE_THIS("CCmDetectionConnector::CConnectorItem::AsycConnect, delay start connection, sec="
                           << m_StartDelay.GetSec() << " usec=" << m_StartDelay.GetUsec());
        // Copied, because the caller's time-out may be gone when the start timer fires.
        if (aTimeout)
            m_SavedTimeoutByStartDelay = *aTimeout;
        m_StartDelayTimer.Schedule(this, m_StartDelay, 1);
        return;
    }
    // Kept for the back connector, which may have to start later with the same bound. Zero stands
    // for no time-out and is turned back into a null pointer there.
    m_ConnectTimer = aTimeout ? *aTimeout : CCmTimeValue::s_tvZero;
    m_pConnector->AsycConnect(this, m_aAddrPeer, aTimeout, nullptr);
}

// Starts a delayed candidate, either when its timer fires or early, when the candidate ranked just
// before it fails. With a 5 s delay and that failure after 1 s, it starts at 1 s. It does nothing
// if it has started already, the race is won or every candidate has failed.
void CCmDetectionConnector::CConnectorItem::CheckAndBeginStartDelay()
{
    if (!(m_StartDelay > CCmTimeValue::s_tvZero) || m_bStartDelayConnecting || m_pOuterClass->m_bGetHighestPriority ||
        m_pOuterClass->m_dwConnFailedCnt >= m_pOuterClass->m_dwConnAddCnt)
        return;
    // The flag and the cancelled timer keep an early start from being followed by a second one
    // when the delay runs out.
    m_bStartDelayConnecting = TRUE;
    m_StartDelayTimer.Cancel();
    const bool bTimeout = m_SavedTimeoutByStartDelay > CCmTimeValue::s_tvZero;
    // The back connector gets the same time-out.
    m_ConnectTimer = bTimeout ? m_SavedTimeoutByStartDelay : CCmTimeValue::s_tvZero;
    m_pConnector->AsycConnect(this, m_aAddrPeer, bTimeout ? &m_SavedTimeoutByStartDelay : nullptr, nullptr);
}

// A connection can die while it is held back, so it is asked again just before it may win. A
// missing transport or a failed query counts as dead.
bool CCmDetectionConnector::CConnectorItem::IsAlive()
{
    BOOL bAlive = FALSE;
    return m_pITransport && m_pITransport->GetOption(CM_OPT_TRANSPORT_SOCK_ALIVE, &bAlive) == CM_OK && bAlive;
}

// The race is marked as won before the sink is called, so a candidate reporting during that call
// finds it over. The others are cancelled last, with this item left out, as cancelling it would
// disconnect the transport just handed over.
void CCmDetectionConnector::CConnectorItem::Win(CmResult aCancelReason)
{
    CCmDetectionConnector* pOwner = m_pOuterClass;
    pOwner->m_bGetHighestPriority = TRUE;
    pOwner->m_pChampionConnector = m_pConnector;
    m_wStatus = STATUS_WINNER;
    ICmAcceptorConnectorSink* pSink = pOwner->m_aSink;
    pOwner->m_aSink = nullptr;
    if (pSink)
        pSink->OnConnectIndication(m_aReason, m_pITransport.Get(), pOwner);
    pOwner->CancelConnect(this, aCancelReason);
}

void CCmDetectionConnector::CConnectorItem::OnTimer(CCmTimerWrapperID* aId)
{
    if (aId == &m_StartDelayTimer) {
        CM_ASSERTE(!m_bStartDelayConnecting);
        CheckAndBeginStartDelay();
        return;
    }
    if (aId != &m_Timer)
        return;
    // Another candidate won during the hold, so this connection is dropped although it succeeded.
    if (m_pOuterClass->m_bGetHighestPriority) {
        CM_INFO_TRACE_THIS("CConnectorItem::OnTimer(), Disconnect Priority = " << m_wPriority);
        if (m_pITransport)
            m_pITransport->Disconnect(CM_OK);
        m_wStatus = STATUS_IDLE;
    } else if (IsAlive()) {
        CM_INFO_TRACE_THIS("CConnectorItem::OnTimer(), Final connection Priority = " << m_wPriority);
        // The time-out reason goes to the losing candidates only. The sink gets m_aReason, which
        // is CM_OK because the hold timer is armed only after a success.
        Win(CM_ERROR_NETWORK_CONNECT_TIMEOUT);
    } else {
        CM_INFO_TRACE_THIS("CConnectorItem::OnTimer(), connection Priority = " << m_wPriority << "is not alive");
        // A connection that died during its hold counts as a failed candidate; otherwise the
        // failure count could never reach the total.
        m_pOuterClass->IsAllFailed(CM_ERROR_NETWORK_CONNECT_ERROR);
    }
}

void CCmDetectionConnector::CConnectorItem::OnConnectIndication(CmResult aReason, ICmTransport* aTrpt,
                                                                ICmAcceptorConnectorId* aRequestId)
{
    CM_INFO_TRACE_THIS("CCmDetectionConnector::CConnectorItem::OnConnectIndication aReason = "
                       << aReason << " aTrpt = " << static_cast<void*>(aTrpt)
                       << " aRequestId = " << static_cast<void*>(aRequestId) << " m_wPriority = " << m_wPriority);
    // The owner may go while the sink hears of the outcome.
    CCmComAutoPtr<CCmDetectionConnector> pOwner(m_pOuterClass);
    m_aReason = aReason;
    m_pITransport = aTrpt;
    if (m_pConnector.Get() != aRequestId && m_pBackConnector.Get() != aRequestId)
        CM_ASSERTE(m_pConnector.Get() == aRequestId || m_pBackConnector.Get() == aRequestId);

    // A missing proxy is not counted as a failure yet: the back connector tries the same peer with
    // the same time-out, and its report comes back through this method.
    if (aReason == CM_ERROR_NETWORK_NO_PROXY && m_pBackConnector) {
        const bool bTimeout = m_ConnectTimer > CCmTimeValue::s_tvZero;
        m_pBackConnector->AsycConnect(this, m_aAddrPeer, bTimeout ? &m_ConnectTimer : nullptr, nullptr);
        return;
    }
    if (aReason != CM_OK) {
        // The failure is counted before the next candidate is woken. If it was the last one, the
        // counters are equal and CheckAndBeginStartDelay starts nothing.
        m_pOuterClass->IsAllFailed(aReason);
        CConnectorItem* pNext = m_pOuterClass->FindByPriority(static_cast<WORD>(m_wPriority + 1));
        if (pNext)
            pNext->CheckAndBeginStartDelay();
        return;
    }
    // No better candidate can follow the top one, so it wins at once without a hold.
    if (m_wPriority == TOP_PRIORITY) {
        if (m_pOuterClass->m_bGetHighestPriority) {
            CM_WARNING_TRACE_THIS(
                "CConnectorItem::OnConnectIndication(), Priority = TOP_PRIORITY, have to Disconnect");
            m_pITransport->Disconnect(CM_OK);
            m_wStatus = STATUS_IDLE;
        } else if (IsAlive()) {
            CM_INFO_TRACE_THIS("CConnectorItem::OnConnectIndication(), Final connection Priority = TOP_PRIORITY");
            Win(CM_OK);
        } else {
            CM_WARNING_TRACE_THIS(
                "CConnectorItem::OnConnectIndication(), Final connection Priority = TOP_PRIORITY is not alive");
            m_pOuterClass->IsAllFailed(CM_ERROR_NETWORK_CONNECT_ERROR);
        }
        return;
    }
    if (m_pOuterClass->m_bGetHighestPriority) {
        CM_INFO_TRACE_THIS("CConnectorItem::OnConnectIndication(), Priority != TOP_PRIORITY, no chance");
        m_pITransport->Disconnect(CM_OK);
        m_wStatus = STATUS_IDLE;
        return;
    }
    CM_INFO_TRACE_THIS(
        "CConnectorItem::OnConnectIndication(), Priority != TOP_PRIORITY, have a chance, schedule timer");
    // A lower candidate waits to give better ones time to finish. Even a zero delay goes through
    // the timer, so the decision falls in OnTimer.
    m_Timer.Cancel();
    m_Timer.Schedule(this, m_TimeDelay, 1);
}

// Either connector may be the one running, so both are cancelled, along with the two timers that
// could restart or finish this candidate. A transport already held is disconnected too.
void CCmDetectionConnector::CConnectorItem::CancelConnect(CmResult aReason)
{
    CM_INFO_TRACE_THIS("CCmDetectionConnector::CConnectorItem::CancelConnect aReaon = " << aReason);
    if (m_pITransport)
        m_pITransport->Disconnect(CM_OK);
    m_pConnector->CancelConnect(aReason);
    if (m_pBackConnector)
        m_pBackConnector->CancelConnect(aReason);
    m_wStatus = STATUS_IDLE;
    m_Timer.Cancel();
    m_StartDelayTimer.Cancel();
}

void CCmDetectionConnector::CNoCandidateTimer::OnTimer(CCmTimerWrapperID*)
{
    ICmAcceptorConnectorSink* pSink = m_pOwner->m_aSink;
    m_pOwner->m_aSink = nullptr;
    if (pSink)
        pSink->OnConnectIndication(CM_ERROR_FAILURE, nullptr, m_pOwner);
}

CCmDetectionConnector::CCmDetectionConnector()
    : m_wPriority(TOP_PRIORITY),
      m_bGetHighestPriority(FALSE),
      m_aSink(nullptr),
      m_dwConnFailedCnt(0),
      m_dwConnAddCnt(0),
      m_NoCandidate(this)
{
}

// The sink is dropped first so that nothing is reported during the teardown. Items are cancelled
// while the list still holds them, because they reach back into this object.
CCmDetectionConnector::~CCmDetectionConnector()
{
    m_aSink = nullptr;
    m_NoCandidate.m_Timer.Cancel();
    for (auto& item : m_conn_list)
        item->CancelConnect(CM_OK);
    m_pChampionConnector = nullptr;
    m_conn_list.clear();
}

DWORD CCmDetectionConnector::AddReference()
{
    return CCmReferenceControlTimerDeleteT<CCmMutexNullSingleThread>::AddReference();
}

DWORD CCmDetectionConnector::ReleaseReference()
{
    return CCmReferenceControlTimerDeleteT<CCmMutexNullSingleThread>::ReleaseReference();
}

// Gives the type to fall back on when no proxy is found, or 0 if there is none. Only the bits that
// name the type change: in the second case 0x20 becomes 0x10, in the third 0x80 becomes 0x40, and
// other flags stay.
DWORD CCmDetectionConnector::BackType(DWORD aType)
{
    if (aType & CCmConnectionManager::CTYPE_SSL_WITH_BROWER_PROXY)
        return (aType & ~static_cast<DWORD>(0xC)) | CCmConnectionManager::CTYPE_SSL_DIRECT;
    if (aType & 0x20)
        return (aType & ~static_cast<DWORD>(0x30)) | 0x10;
    if (aType & 0x80)
        return (aType & ~static_cast<DWORD>(0xC0)) | 0x40;
    if (aType & CCmConnectionManager::CTYPE_TCP_TO_BROWER_PROXY)
        return (aType & ~static_cast<DWORD>(0x8001)) | CCmConnectionManager::CTYPE_TCP;
    return 0;
}

CmResult CCmDetectionConnector::AddConnection(DWORD aType, const CCmInetAddr& aAddrPeer, CCmTimeValue* aTimeDelay)
{
    CM_INFO_TRACE_THIS("CCmDetectionConnector::AddConnection type = " << aType << " addr = "
                                                                      << aAddrPeer.GetIpDisplayName()
                                                                      << " port = " << aAddrPeer.GetPort());
    CCmConnectionManager* pManager = CCmConnectionManager::Instance();
    if (!pManager) {
        CM_ERROR_TRACE_THIS("CCmDetectionConnector::AddConnection Connection manager cannot got");
        return CM_ERROR_FAILURE;
    }
    // The back-connection flag only matters to this class, so it is removed before the connection
    // manager sees the type.
    const DWORD dwType = aType & ~static_cast<DWORD>(CCmConnectionManager::CTYPE_WITH_BACK_CONNECTION);
    CCmComAutoPtr<ICmConnector> pConnector;
    CmResult rv = pManager->CreateConnectionClient(dwType, pConnector.ParaOut());
    if (rv != CM_OK) {
        CM_ERROR_TRACE_THIS("CCmDetectionConnector::AddConnection create connection failed, rv = " << rv);
        return CM_ERROR_FAILURE;
    }
    CCmComAutoPtr<ICmConnector> pBack;
    const DWORD dwBackType = BackType(dwType);
    if ((aType & CCmConnectionManager::CTYPE_WITH_BACK_CONNECTION) && dwBackType) {
        // A failed back connector is only logged; the candidate is still added on the strength of
        // its main connector.
        rv = pManager->CreateConnectionClient(dwBackType, pBack.ParaOut());
        if (rv != CM_OK)
            CM_ERROR_TRACE_THIS("CCmDetectionConnector::AddConnection back connection failed, rv = " << rv);
    }
    CCmComAutoPtr<CConnectorItem> pItem(new (std::nothrow) CConnectorItem(pConnector.Get(), pBack.Get(), aType,
                                                                          m_wPriority, aAddrPeer, this));
    if (!pItem)
        return CM_ERROR_OUT_OF_MEMORY;
    // Raised only once the item exists, so the ranks have no gaps. The search for rank + 1 after a
    // failure depends on that.
    ++m_wPriority;
    pItem->SetDelay(aTimeDelay);
    m_conn_list.push_back(pItem);
    return CM_OK;
}

void CCmDetectionConnector::StartDetectionConnect(ICmAcceptorConnectorSink* aSink, CCmTimeValue* aTimeout)
{
    // The totals and the sink must be in place before the walk, since a candidate may fail inside
    // its own start and IsAllFailed compares the two counters.
    m_dwConnAddCnt = static_cast<DWORD>(m_conn_list.size());
    m_bGetHighestPriority = FALSE;
    m_aSink = aSink;
    m_dwConnFailedCnt = 0;
    if (m_conn_list.empty()) {
        CM_ASSERTE(!m_conn_list.empty());
        // Nothing can connect: the sink hears so, outside this call.
        m_NoCandidate.m_Timer.Cancel();
        m_NoCandidate.m_Timer.Schedule(&m_NoCandidate, CCmTimeValue::s_tvZero, 1);
        return;
    }
    // A candidate's failure inside its own start must not end the walk.
    CCmComAutoPtr<CCmDetectionConnector> self(this);
    // The copy holds references of its own, so the loop stays valid if a callback changes
    // m_conn_list or releases the connector.
    const std::list<CCmComAutoPtr<CConnectorItem>> items = m_conn_list;
    for (const auto& item : items)
        item->AsycConnect(aTimeout);
}

void CCmDetectionConnector::AsycConnect(ICmAcceptorConnectorSink* aSink, const CCmInetAddr& aAddrPeer,
                                        CCmTimeValue* aTimeout, CCmInetAddr* aAddrLocal)
{
    if (aAddrLocal)
        CM_ASSERTE(!aAddrLocal);
    // The one peer given here replaces the address each candidate got in AddConnection.
    // StartDetectionConnect called directly keeps the separate addresses.
    for (auto& item : m_conn_list)
        item->SetPeerAddr(aAddrPeer);
    StartDetectionConnect(aSink, aTimeout);
}

void CCmDetectionConnector::CancelConnect(CmResult aReason)
{
    CM_INFO_TRACE_THIS("CCmDetectionConnector::CancelConnect cancel all");
    m_NoCandidate.m_Timer.Cancel();
    for (auto& item : m_conn_list)
        item->CancelConnect(aReason);
}

void CCmDetectionConnector::CancelConnect(CConnectorItem* pExclude, CmResult aReason)
{
    CM_INFO_TRACE_THIS("CCmDetectionConnector::CancelConnect item = " << static_cast<void*>(pExclude));
    for (auto& item : m_conn_list) {
        if (item.Get() != pExclude)
            item->CancelConnect(aReason);
    }
}

// With three candidates the first two failures only raise the count. The third makes it equal to
// the total, and the sink gets that last reason, not the earlier ones.
void CCmDetectionConnector::IsAllFailed(CmResult aReason)
{
    ++m_dwConnFailedCnt;
    if (m_dwConnFailedCnt != m_dwConnAddCnt)
        return;
    ICmAcceptorConnectorSink* pSink = m_aSink;
    m_aSink = nullptr;
    if (pSink)
        pSink->OnConnectIndication(aReason, nullptr, this);
    CancelConnect(CM_OK);
}

// Returns null when no candidate has that rank, as happens after the last one fails.
CCmDetectionConnector::CConnectorItem* CCmDetectionConnector::FindByPriority(WORD wPriority)
{
    for (auto& item : m_conn_list) {
        if (item->GetPriority() == wPriority)
            return item.Get();
    }
    return nullptr;
}
