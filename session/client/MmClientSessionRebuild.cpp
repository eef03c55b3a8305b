// Rebuilding a session's data transports: on the application's request, on
// the same protocol or, for a protocol switch, through every session of the
// manager; a data transport that came up on a protocol the others do not
// use is connected again; the end of a rebuild reaches the sink. The
// manager's side routes the rebuild results and the QoS network reports of
// the data transports to the sessions that hold them.
#include "session/client/MmClientSession.h"

#include "session/client/ConSecOptBase.h"
#include "session/client/MmClientSessionManager.h"
#include "session/client/MmDataTransportProxy.h"
#include "toolkit/CmTrace.h"

namespace _NEWCS_ {

namespace {
// Restarts data transports on one of two paths. A request on the same protocol goes from
// RebuildDataTpt to RebuildImpl, which walks this session's transports and rebuilds or connects
// the matching ones. A protocol switch saves the new connection type in the manager and then has
// the sessions recovered through AllRebuildImp. Results come back to the manager with a transport,
// which passes them to the bound sessions holding it, and each of those tells its sink. Since
// sinks can end sessions, the manager asks IsAlive before it uses a session pointer.
constexpr BYTE kKindUnchanged = 255;
} // namespace

// Fills the three candidate addresses for a connection: UDP on the data port and two others on the
// MCS port. ApplyGateway is called for the first of those two, while addrNotUdp2 stays the plain
// server address.
void CMmClientSession::MakeDataAddrs(CCmInetAddr& addrUdp, CCmInetAddr& addrNotUdp, CCmInetAddr& addrNotUdp2)
{
    addrUdp = CCmInetAddr(m_pszMCSAddr, m_wPortData);
    addrNotUdp = CCmInetAddr(m_pszMCSAddr, m_wMCSPort);
    addrNotUdp2 = CCmInetAddr(m_pszMCSAddr, m_wMCSPort);
    ApplyGateway(addrNotUdp, FALSE);
}

CmResult CMmClientSession::RebuildDataTpt(const MmStRebuildInfo& rebuild_info)
{
    // A rebuild needs a bound session and the session's own user. A refusal here is reported
    // twice, to the sink through OnRebuildResult and to the caller by the return code.
    if (m_dwSessionStatus != MM_SESS_STATUS_BOUND || rebuild_info.m_user_id != m_UserID) {
        CM_ERROR_TRACE_THIS("CMmClientSession::RebuildDataTpt, status: " << m_dwSessionStatus << ", user_id: "
                                                                         << rebuild_info.m_user_id.GetBuffer()
                                                                         << ", sess_type: " << m_cSessionType);
        OnRebuildResult(CM_ERROR_FAILURE, kKindUnchanged);
        return CM_ERROR_FAILURE;
    }
    const DWORD app_data_type = FlowTypeMatch::AppDataType(rebuild_info.m_flow_type);
    if (app_data_type == 0 || !(app_data_type & m_dwAppDataType)) {
        CM_ERROR_TRACE_THIS("CMmClientSession::RebuildDataTpt, sess_type: "
                            << m_cSessionType << ", flow_type: " << rebuild_info.m_flow_type
                            << ", app_data_type: " << app_data_type << ", m_app_data: " << m_dwAppDataType);
        OnRebuildResult(CM_ERROR_FAILURE, kKindUnchanged);
        return CM_ERROR_FAILURE;
    }
    // For a switch the current protocol of the transport decides the new one: UDP leads to forced
    // TCP, whereas TCP leads to FORCE_CONNTYPE_NONE, not to forced UDP.
    if (rebuild_info.m_is_switch_protocol == 1) {
        CMmDataTransportProxy* data_tpt = GetDataTptByAppDataType(app_data_type);
        CM_ASSERTE_RETURN(data_tpt, CM_ERROR_FAILURE);
        DWORD forced_conn_type;
        if (data_tpt->UdpConnType()) {
            forced_conn_type = FORCE_CONNTYPE_TCP;
        } else if (data_tpt->TcpConnType()) {
            forced_conn_type = FORCE_CONNTYPE_NONE;
        } else {
            CM_ASSERTE(FALSE);
            return CM_ERROR_FAILURE;
        }
        CM_INFO_TRACE_THIS("CMmClientSession::RebuildDataTpt, protocol change, sess_type: "
                           << m_cSessionType << ", forced_conn_type: " << forced_conn_type
                           << ", data_type: " << app_data_type);
        if (m_pClientSessionManager) {
            // Saved before AllRebuildImp, so the manager already holds the new type when the
            // sessions start to recover.
            m_pClientSessionManager->SaveConnType(forced_conn_type);
            // Every session of the manager recovers, this one included.
            m_pClientSessionManager->AllRebuildImp();
        }
        return CM_OK;
    }
    // With protocol_change FALSE no transport is skipped for its protocol, so the expected_udp
    // argument has no effect here.
    RebuildImpl(app_data_type, FALSE, FALSE);
    return CM_OK;
}

// Returns the combined types of the transports that matched, or 0 if there were none. With
// transports of type 4 and 8 and a request for 12 the result is 12; a request for 4 gives 4 and
// leaves the other transport untouched.
DWORD CMmClientSession::RebuildImpl(DWORD app_data_type, BOOL protocol_change, BOOL expected_udp)
{
    if (m_data_tpts.empty() || !(app_data_type & m_dwAppDataType))
        return 0;
    CM_INFO_TRACE_THIS("CMmClientSession::RebuildImpl, data_type: "
                       << app_data_type << ", prot_change: " << protocol_change << ", expected_udp: " << expected_udp
                       << ", sess_type: " << m_cSessionType << ", data_tpts: " << m_data_tpts.size()
                       << ", this_app: " << m_dwAppDataType);
    // Identifies the session to Rebuild; the Connect branch does not use it.
    CsRebuildSessInfo info;
    info.m_user_id = m_UserID;
    info.m_sess_id = m_SessionID;
    info.m_sess_conf_id = m_dwSessionConfID;
    info.m_client_ver = m_dwClientVer;
    info.m_sess_type = m_cSessionType;
    info.m_prot_change = protocol_change;
    CCmInetAddr addrUdp;
    CCmInetAddr addrNotUdp;
    CCmInetAddr addrNotUdp2;
    MakeDataAddrs(addrUdp, addrNotUdp, addrNotUdp2);
    DWORD rebuilt = 0;
    // A rebuild result may reach the sink inside the loop: walk a copy.
    const std::list<CMmDataTransportProxy*> tpts = m_data_tpts;
    for (CMmDataTransportProxy* p : tpts) {
        if (!p) {
            CM_ERROR_TRACE_THIS("CMmClientSession::RebuildImpl, Null");
            continue;
        }
        if (!(p->GetAppDataType() & app_data_type))
            continue;
        // Counted before the protocol check, so a transport already on the expected protocol
        // appears in the result although nothing is done to it.
        rebuilt |= p->GetAppDataType();
        if (protocol_change && p->TheSameConnType(expected_udp)) {
            CM_WARNING_TRACE_THIS("CMmClientSession::RebuildImpl, tpt: " << (const void*)p);
            continue;
        }
        // Preset in case the transport has no forced type of its own to report. GetConnType then
        // turns it into the type used for this attempt.
        DWORD bound_type = FORCE_CONNTYPE_NONE;
        p->GetForceConnType(bound_type);
        const DWORD conn_type = GetConnType(bound_type);
        // A bound transport is rebuilt with the session's identity, while one that is not yet
        // bound simply starts connecting again.
        if (p->HasBinded())
            p->Rebuild(addrUdp, addrNotUdp, addrNotUdp2, m_cEncryptType, conn_type, m_byServerType, &m_glwHeader, info,
                       m_bDMZFlag, CCmString(m_strDMZMCSAddr));
        else
            p->Connect(addrUdp, addrNotUdp, addrNotUdp2, m_cEncryptType, conn_type, m_bDMZFlag,
                       CCmString(m_strDMZMCSAddr), m_byServerType, &m_glwHeader);
    }
    if (rebuilt == 0)
        CM_WARNING_TRACE_THIS("CMmClientSession::RebuildImpl, nothing");
    return rebuilt;
}

// Connects one transport again on the opposite protocol: TCP recommends UDP and UDP recommends
// TCP. If it is neither, the recommendation stays FORCE_CONNTYPE_NONE. A transport this session
// does not hold is ignored.
void CMmClientSession::ReConnDataTpt(IMmDataTptOwner* pTpt)
{
    CMmDataTransportProxy* proxy = GetDataTptByIt(pTpt);
    if (!proxy)
        return;
    DWORD recommend = FORCE_CONNTYPE_NONE;
    if (proxy->TcpConnType())
        recommend = FORCE_CONNTYPE_UDP;
    else if (proxy->UdpConnType())
        recommend = FORCE_CONNTYPE_TCP;
    ConnToDataTpt(proxy, TRUE, GetConnType(recommend));
}

void CMmClientSession::OnRebuildResult(CmResult res, BYTE conn_by_upper)
{
    if (!m_pSink) {
        CM_ERROR_TRACE_THIS("CMmClientSession::OnRebuildResult, pSink=NUll");
        return;
    }
    CM_INFO_TRACE_THIS("CMmClientSession::OnRebuildResult, res: " << res << ", sess_type: " << m_cSessionType
                                                                  << ", conn_type: " << conn_by_upper);
    // The sink learns the transport type before the result, and just on success. The value 255
    // marks a result that carries no type, as in the refusals of RebuildDataTpt.
    if (res == CM_OK && conn_by_upper != kKindUnchanged)
        m_pSink->OnNotifyDataTransptType(conn_by_upper);
    m_pSink->OnRebuildResult(m_UserID, res);
}

CmResult CMmClientSession::QueryDataTransptType(CMmDataTransportProxy* p_tpt, BYTE& btBeUdp) const
{
    if (!p_tpt)
        return CM_ERROR_FAILURE;
    return p_tpt->GetTransptType(btBeUdp);
}

// ---- the manager's side ----

void CMmClientSessionManager::OnRebuildResult(const CMmSID& user_id, CmResult res, BYTE conn_by_upper,
                                              IMmDataTptOwner* pProxy)
{
    CM_INFO_TRACE_THIS("CMmClientSessionManager::OnRebuildResult, user_id: "
                       << user_id.GetBuffer() << ", res: " << res << ", tpt: " << (const void*)pProxy
                       << ", con: " << conn_by_upper);
    // One transport can serve several sessions, so the result goes to each holder. IsAlive comes
    // first in the condition because an earlier sink call may have ended a later session, and the
    // pointer must not be followed then.
    for (CMmClientSession* pSess : HoldersOf(pProxy)) {
        if (IsAlive(pSess) && pSess->SessBindSuccess())
            pSess->OnRebuildResult(res, conn_by_upper);
    }
}

void CMmClientSessionManager::AllRebuildImp()
{
    CM_INFO_TRACE_THIS("CMmClientSessionManager::AllRebuildImp");
    // Recovering a session may change m_SessionVector, which would invalidate the iteration, hence
    // the copy. The copy can hold ended sessions, which IsAlive filters out; sessions without a
    // command transport are skipped.
    const std::vector<CMmClientSession*> sessions = m_SessionVector;
    for (CMmClientSession* pSess : sessions) {
        if (IsAlive(pSess) && pSess->GetComdTpt())
            pSess->RecoverImpl();
    }
}

void CMmClientSessionManager::OnMcsUplinkNetFeedBack(const UpLinkNetFeedBackInfo& uplink_info, IMmDataTptOwner* pProxy)
{
    for (CMmClientSession* pSess : HoldersOf(pProxy)) {
        // Uplink feedback goes to holders of type 8 alone, whereas OnMcsDownLinkStatus below
        // serves holders of any type.
        if (IsAlive(pSess) && pSess->m_cSessionType == 8)
            pSess->OnMcsUplinkNetFeedBack(uplink_info);
    }
}

void CMmClientSessionManager::OnMcsDownLinkStatus(DWORD dwDelay, DWORD dwLossRate, DWORD flowtype,
                                                  IMmDataTptOwner* pProxy)
{
    for (CMmClientSession* pSess : HoldersOf(pProxy)) {
        if (IsAlive(pSess))
            pSess->OnMcsDownLinkStatus(dwDelay, dwLossRate, flowtype);
    }
}

} // namespace _NEWCS_
