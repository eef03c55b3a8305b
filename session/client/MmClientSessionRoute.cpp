// The session manager's side of the data links: data PDUs and data-link
// events of the data transport proxies go to the sessions that hold the
// proxy (or carry the PDU's session id).
#include "session/client/MmClientSessionManager.h"

#include <algorithm>

#include "session/client/MmClientSession.h"
#include "session/client/MmCommandTransport.h"
#include "session/client/MmDataTransportProxy.h"
#include "session/pdu/MmQosControlPDU.h"
#include "session/pdu/MmSessionControlPDU.h"
#include "session/pdu/MmSessionDataPDU.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmTrace.h"

namespace _NEWCS_ {

// Compares addresses only and does not dereference pSess, so it can be asked about a session that
// a callback has already deleted. The dispatch loops below ask it before they touch a pointer from
// their copied list.
BOOL CMmClientSessionManager::IsAlive(const CMmClientSession* pSess) const
{
    return std::find(m_SessionVector.begin(), m_SessionVector.end(), pSess) != m_SessionVector.end();
}

// Returns a copy, in list order, because a session's callback may add or remove sessions, which
// would invalidate iterators into m_SessionVector. One proxy can serve several sessions, hence a
// list; a null proxy gives an empty one.
std::vector<CMmClientSession*> CMmClientSessionManager::HoldersOf(const IMmDataTptOwner* pProxy) const
{
    std::vector<CMmClientSession*> holders;
    if (!pProxy)
        return holders;
    for (CMmClientSession* pSess : m_SessionVector) {
        if (pSess->IsSameDataTpt(pProxy))
            holders.push_back(pSess);
    }
    return holders;
}

// Both the id and the proxy have to match: a session with the right id on another proxy is passed
// over. The first match in list order wins, and null means there is none.
CMmClientSession* CMmClientSessionManager::FindBySessionAndData(const CMmSID& aSessionID,
                                                                const IMmDataTptOwner* pProxy) const
{
    for (CMmClientSession* pSess : m_SessionVector) {
        if (pSess->m_SessionID == aSessionID && pSess->IsSameDataTpt(pProxy))
            return pSess;
    }
    return nullptr;
}

// The registry does the work; the manager adds itself as an argument. at_contents and
// forced_conn_type are non-const references, so the registry can fill them for the caller.
CmResult CMmClientSessionManager::GetDataTpt(MM_SESSION_TYPE sess_type, const CMmCommandTransport* p_cmd_tpt,
                                             WORD data_tpt_port, DWORD app_data_type, DataTptAtContents& at_contents,
                                             DWORD& forced_conn_type, DWORD dwServerType)
{
    return m_tpt_manger.GetDataTpt(sess_type, p_cmd_tpt, data_tpt_port, app_data_type, this, at_contents,
                                   forced_conn_type, dwServerType);
}

void CMmClientSessionManager::ReleaseTptPair(MM_SESSION_TYPE sess_type, CMmCommandTransport* p_cmd_tpt,
                                             const TypeDataTpts& tpt_contents)
{
    m_tpt_manger.ReleaseTptPair(sess_type, p_cmd_tpt, tpt_contents);
}

CMmSessionTransport* CMmClientSessionManager::find_corresponding_cmd_tpt(IMmDataTptOwner* pProxy)
{
    // The registry holds the pair of every proxy handed out, whether or not
    // a session lists it; an owner that is no proxy has no pair.
    const auto* p = dynamic_cast<const CMmDataTransportProxy*>(pProxy);
    // The cast yields null both for a null pProxy and for an owner of another class. Only the
    // second case ends here; a null pProxy goes on to the overload, which decides what it means.
    if (pProxy && !p)
        return nullptr;
    return find_corresponding_cmd_tpt(p);
}

// ---- data-link events ----

void CMmClientSessionManager::OnConnect(CmResult aResult, BOOL bIsCmdTransport, IMmDataTptOwner* pProxy)
{
    CM_INFO_TRACE_THIS("CMmClientSessionManager::OnConnect, result = " << aResult << " bIsCmdTransport = "
                                                                       << bIsCmdTransport
                                                                       << " pTransport = " << (const void*)pProxy);
    const std::vector<CMmClientSession*> holders = HoldersOf(pProxy);
    // A data link on a protocol that the other links of its command
    // transport do not use is connected again, unreported.
    if (aResult == CM_OK && !holders.empty()) {
        // The holders share one proxy, so the first one stands for all of them in the protocol
        // check.
        CMmClientSession* pFirst = holders.front();
        CMmDataTransportProxy* p = pFirst->GetDataTptByIt(pProxy);
        if (p && !DataTptConsisent(pFirst->GetComdTpt(), p)) {
            CM_WARNING_TRACE_THIS("CMmClientSessionManager::OnConnect, ReConnDataTpt");
            // Reconnecting through one holder is enough for the shared proxy. The return keeps the
            // sessions from hearing of a connection that is being replaced.
            pFirst->ReConnDataTpt(pProxy);
            return;
        }
    }
    for (CMmClientSession* pSess : holders) {
        // An earlier turn of this loop ran session code that may have deleted a later holder, so
        // the pointer is checked before it is used.
        if (!IsAlive(pSess))
            continue;
        // A session lets go of its data transports when a connect fails.
        CMmDataTransportProxy* p = pSess->GetDataTptByIt(pProxy);
        if (p)
            pSess->OnConnect(aResult, static_cast<CMmSessionTransport*>(p));
    }
}

// The checks run in a fixed order: a null proxy is refused, then the switch to SSL is made without
// looking for holders, and only then is an ordinary disconnect passed to the sessions that hold
// the proxy.
void CMmClientSessionManager::OnDisconnect(CmResult aReason, BOOL bIsCmdTransport, IMmDataTptOwner* pProxy)
{
    if (!pProxy) {
        CM_ERROR_TRACE_THIS("CMmClientSessionManager::OnDisconnect, IsCmdTpt: " << bIsCmdTransport);
        return;
    }
    CM_INFO_TRACE_THIS("CMmClientSessionManager::OnDisconnect, bIsCmdTransport: "
                       << bIsCmdTransport << ", pTransport: " << (const void*)pProxy << ", res: " << aReason);
    // The SSL switch reaches every session whatever transport failed, one
    // that no session holds as well.
    if (aReason == CM_ERROR_NETWORK_RESET_TOO_OFTEN) {
        GoToSsl(pProxy);
        return;
    }
    const std::vector<CMmClientSession*> holders = HoldersOf(pProxy);
    if (holders.empty())
        return;
    // Looked up once, before any session reacts, because the first holder may drop the proxy or be
    // deleted during its own callback.
    CMmSessionTransport* pTpt = holders.front()->GetDataTptByIt(pProxy);
    for (CMmClientSession* pSess : holders) {
        // Holding the proxy is tested again as well as being alive: the callback of one session
        // may have made another let go of it since the list was built.
        if (IsAlive(pSess) && pSess->IsSameDataTpt(pProxy))
            pSess->OnDisconnect(aReason, pTpt);
    }
}

void CMmClientSessionManager::OnSendData(IMmDataTptOwner* pProxy, BYTE cFlowType)
{
    // The range-based for keeps the returned vector alive until the loop ends, so changes to
    // m_SessionVector inside a callback do not disturb it.
    for (CMmClientSession* pSess : HoldersOf(pProxy)) {
        if (IsAlive(pSess))
            pSess->OnSendData(cFlowType);
    }
}

// cFlowType can be 0 here: the data transport reports its connection even when its application
// data type has no flow type, whereas OnSendData is called only with a nonzero one.
void CMmClientSessionManager::OnDataConnInfoToMcs(const MmStConnInfo& conninfo, BYTE cFlowType,
                                                  IMmDataTptOwner* pProxy)
{
    for (CMmClientSession* pSess : HoldersOf(pProxy)) {
        if (IsAlive(pSess))
            pSess->OnDataConnInfoToMcs(conninfo, cFlowType);
    }
}

// ---- bind responses ----

// A bind request on a command transport comes without a proxy (pTransport
// null) and goes no further than the assertion.
void CMmClientSessionManager::OnMCSBindDataChannel(CCmMessageBlock* pmb, IMmDataTptOwner* pTransport,
                                                   CMmDataTransport* pDataTpt)
{
    CM_ASSERTE_RETURN_VOID(pTransport);
    CM_ASSERTE_RETURN_VOID(pmb);
    // Decoded once for all holders. The sessions get the address of this local object, so it is
    // valid only during their callback.
    CMmBindDataChannelResponse pdu;
    const CmResult res = pdu.Decode(*pmb);
    CM_ASSERTE_RETURN_VOID(res == CM_OK);
    const std::vector<CMmClientSession*> holders = HoldersOf(pTransport);
    if (holders.empty()) {
        CM_ERROR_TRACE_THIS("CMmClientSessionManager::OnMCSBindDataChannel, Error");
        return;
    }
    for (CMmClientSession* pSess : holders) {
        if (IsAlive(pSess))
            pSess->OnMCSBindDataChannel(&pdu, pSess->GetDataTptByIt(pTransport), pDataTpt);
    }
}

void CMmClientSessionManager::OnMcsBindRespNew(CCmMessageBlock* pmb, IMmDataTptOwner* pProxy,
                                               CMmDataTransport* pDataTpt)
{
    if (!pmb || !pProxy) {
        CM_ERROR_TRACE_THIS("CMmClientSessionManager::OnMcsBindRespNew, null");
        return;
    }
    CMmBindDataTptResponseNew pdu;
    if (pdu.Decode(*pmb) != CM_OK) {
        CM_ERROR_TRACE_THIS("CMmClientSessionManager::OnMcsBindRespNew, decode failed");
        return;
    }
    const std::vector<CMmClientSession*> holders = HoldersOf(pProxy);
    if (holders.empty()) {
        CM_ERROR_TRACE_THIS("CMmClientSessionManager::OnMcsBindRespNew, not found");
        return;
    }
    // The flags belong to the link rather than to a session, so they are set once, through the
    // first holder's proxy.
    CMmDataTransportProxy* proxy = holders.front()->GetDataTptByIt(pProxy);
    // The flags go in before any session hears of the bind, the same order as in
    // CMmDataTransport::ApplyBindResult: the transport reads them at the moment the bind succeeds,
    // and flags set later would miss it.
    if (pdu.IsCrcCheckEnabled())
        proxy->SetEnabledCrcCheck(pDataTpt);
    if (pdu.IsNewKeyCheckEnabled())
        proxy->SetEnabledNewKeyCheck(pdu.GetReserved1(), pDataTpt);
    // The newer response goes to the same session callback as the older one; what it has in
    // addition was dealt with above.
    for (CMmClientSession* pSess : holders) {
        if (IsAlive(pSess))
            pSess->OnMCSBindDataChannel(&pdu, pSess->GetDataTptByIt(pProxy), pDataTpt);
    }
}

// ---- data PDUs ----

void CMmClientSessionManager::OnMCSRVN2DataReceive(CCmMessageBlock* pmb, IMmDataTptOwner* pProxy)
{
    CM_ASSERTE_RETURN_VOID(pmb);
    CMmApplicationDataPDURVN2 pdu;
    // A PDU cut short still goes out with what it carried: the session id
    // read so far and the data actually read.
    (void)pdu.Decode(*pmb);
    BOOL bMatched = FALSE;
    // The whole list is copied, not just the holders, because the session id alone selects the
    // receivers here.
    const std::vector<CMmClientSession*> sessions = m_SessionVector;
    for (CMmClientSession* pSess : sessions) {
        // No break follows a match: two sessions with the same id both get the PDU, even if only
        // one of them holds pProxy.
        if (IsAlive(pSess) && pSess->m_SessionID == pdu.GetSessionID()) {
            bMatched = TRUE;
            pSess->OnMCSRVN2DataReceive(&pdu, pSess->GetDataTptByIt(pProxy));
        }
    }
    if (!bMatched)
        CM_WARNING_TRACE_THIS("CMmClientSessionManager::OnMCSRVN2DataReceive(), Doesn't match");
}

// Stricter than the RVN2 path: a PDU that fails to decode is dropped whole, and one session at
// most receives it, the first whose id and proxy both match.
void CMmClientSessionManager::OnMcsSvcCmdRecv(CCmMessageBlock* pmb, IMmDataTptOwner* pProxy)
{
    CM_ASSERTE_RETURN_VOID(pmb);
    CMmApplicationCommandPduQ4 pdu;
    const CmResult res = pdu.Decode(*pmb);
    if (res != CM_OK) {
        CM_ERROR_TRACE_THIS("CMmClientSessionManager::OnMcsSvcCmdRecv, Decode Error: " << res);
        return;
    }
    if (CMmClientSession* pSess = FindBySessionAndData(pdu.GetSessionID(), pProxy))
        pSess->OnMCSCommandReceive(&pdu, pSess->GetDataTptByIt(pProxy));
    else
        CM_WARNING_TRACE_THIS("CMmClientSessionManager::OnMcsSvcCmdRecv, Error");
}

void CMmClientSessionManager::OnMcsDownLinkReport(CCmMessageBlock* pmb, BYTE cFlowType, IMmDataTptOwner* pProxy)
{
    CM_ASSERTE_RETURN_VOID(pmb);
    CMmQosDownLinkReportPdu pdu;
    if (pdu.Decode(*pmb) != CM_OK) {
        CM_ERROR_TRACE_THIS("CMmClientSessionManager::OnMcsDownLinkReport, decode failed");
        return;
    }
    // The report is delivered by proxy, not by session id, so each holder gets the same two status
    // values. cFlowType is worked out by the transport from its application data type, for example
    // 200 for type 4.
    for (CMmClientSession* pSess : HoldersOf(pProxy)) {
        if (IsAlive(pSess))
            pSess->OnMcsDownLinkReport(pdu.GetNetStatus(), pdu.GetAdjustStatus(), cFlowType);
    }
}

} // namespace _NEWCS_
