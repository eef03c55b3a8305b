// The session's data transports: connecting the ones the session manager
// hands out after the join, the bind request and its response, the ready
// state once every transport is bound, and the data PDUs and data-link
// reports the manager routes to the session.
#include "session/client/MmClientSession.h"

#include "session/client/ConSecOptBase.h"
#include "session/client/MmClientSessionManager.h"
#include "session/client/MmCommandTransport.h"
#include "session/client/MmDataTransportProxy.h"
#include "session/pdu/MmSessionControlPDU.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmTrace.h"

namespace _NEWCS_ {

namespace {
// Servers from this version on take the extended data transports.
constexpr DWORD kMultiTcpServerVer = 0x03080200;
} // namespace

void CMmClientSession::StartDataTpts()
{
    DataTptAtContents contents;
    DWORD forced_conn_type = 0;
    const CmResult res = m_pClientSessionManager
                             ? m_pClientSessionManager->GetDataTpt(m_cSessionType, m_pCmdTransport, m_wPortData,
                                                                   m_dwAppDataType, contents, forced_conn_type,
                                                                   static_cast<DWORD>(m_lServerType))
                             : CM_ERROR_NULL_POINTER;
    if (res != CM_OK) {
        CM_ERROR_TRACE_THIS("CMmClientSession::OnMCSSessionJoin, Error");
        return;
    }
    forced_conn_type = GetConnType(forced_conn_type);
    for (const DataTptAt& at : contents) {
        if (at.m_new_created && at.m_ptpt)
            at.m_ptpt->SetInfo(m_UserID, m_dwConfID, m_dwServerVer >= kMultiTcpServerVer);
        if (!at.m_ptpt) {
            CM_ERROR_TRACE_THIS("CMmClientSession::OnMCSSessionJoin, Null");
            return;
        }
        ConnToDataTpt(at.m_ptpt, at.m_new_created, forced_conn_type);
        m_data_tpts.push_back(at.m_ptpt);
        if (at.m_ptpt->HasBinded())
            SetQosControlParaToTpt(at.m_ptpt);
    }
    if (AllDataTptBinded())
        OnBindSuccess();
    else if (AllDataTptConned())
        m_dwSessionStatus = MM_SESS_STATUS_BINDING;
    else
        m_dwSessionStatus = MM_SESS_STATUS_DATA_CONNECTING;
}

void CMmClientSession::ConnToDataTpt(CMmDataTransportProxy* p_data_tpt, BOOL new_connection, DWORD forced_conn_type)
{
    CM_ASSERTE_RETURN_VOID(p_data_tpt);
    if (!new_connection)
        return;
    m_dwSessionStatus = MM_SESS_STATUS_DATA_CONNECTING;
    CCmInetAddr addrUdp;
    CCmInetAddr addrNotUdp;
    CCmInetAddr addrNotUdp2;
    MakeDataAddrs(addrUdp, addrNotUdp, addrNotUdp2);
    const CmResult rv = p_data_tpt->Connect(addrUdp, addrNotUdp, addrNotUdp2, m_cEncryptType, forced_conn_type,
                                            m_bDMZFlag, CCmString(m_strDMZMCSAddr), m_byServerType, &m_glwHeader);
    if (rv != CM_OK)
        CM_ERROR_TRACE_THIS("CMmClientSession::ConnToDataTpt, Error");
}

DWORD CMmClientSession::GetConnType(DWORD recommed_conn_type) const
{
    if (EncryptFlagCheckOpt::IsConnPattSSL(m_cEncryptType))
        return FORCE_CONNTYPE_SSL;
    const DWORD managed = m_pClientSessionManager ? m_pClientSessionManager->GetConnType() : 0;
    return managed ? managed : recommed_conn_type;
}

void CMmClientSession::SendBindChannelRequest(CMmDataTransportProxy* p_data_tpt)
{
    CM_ASSERTE_RETURN_VOID(p_data_tpt);
    CM_INFO_TRACE_THIS("CMmClientSession::SendBind, sess_type: "
                       << m_cSessionType << ", status: " << m_dwSessionStatus << ", conf id: " << m_dwConfID
                       << ", cmd_tpt: " << (const void*)m_pCmdTransport << ", data_tpt: " << (const void*)p_data_tpt
                       << ", app_type: " << p_data_tpt->GetAppDataType());
    CmResult rv;
    if (m_cSessionType == 16) {
        CMmBindDataChannelRequest req(m_UserID, m_dwSessionConfID, m_SessionID);
        CCmMessageBlock mb(req.GetLength());
        rv = req.Encode(mb);
        if (rv == CM_OK)
            p_data_tpt->SendBindRequest(mb);
    } else {
        CMmBindRequestEx req(m_UserID, m_dwSessionConfID, m_SessionID, p_data_tpt->GetAppDataType(), m_dwClientVer,
                             StMmRevedInfo());
        req.SetCrcCheckFeature();
        req.SetNewKeyCheckFeature();
        CM_INFO_TRACE_THIS("CMmClientSession::SendBindChannelRequest, support new key");
        CCmMessageBlock mb(req.GetLength());
        rv = req.Encode(mb);
        if (rv == CM_OK)
            p_data_tpt->SendBindRequest(mb);
    }
    CM_ASSERTE_RETURN_VOID(rv == CM_OK);
    if (m_pSink)
        m_pSink->OnSessionStatus(m_SessionID, MM_SESS_PROGRESS_BIND_SENT);
}

void CMmClientSession::OnMCSBindDataChannel(const CMmBindDataChannelResponse* bdcResponse,
                                            CMmDataTransportProxy* pTransport, void* ptr)
{
    CM_ASSERTE_RETURN_VOID(bdcResponse);
    const CmResult code = bdcResponse->GetReturnCode();
    CM_INFO_TRACE_THIS("CMmClientSession::OnMCSBindDataChannel, sess_type: "
                       << m_cSessionType << ", return_code: " << code << ", status: " << m_dwSessionStatus);
    if (code != CM_OK) {
        CM_ERROR_TRACE_THIS("CMmClientSession::OnMCSBindDataChannel, Error");
        SilentLeave(0);
        return;
    }
    if (CMmDataTransportProxy* proxy = GetDataTptByIt(pTransport)) {
        proxy->OnDataTptBindSucceed(m_UserID, m_dwConfID, ptr);
        SetQosControlParaToTpt(proxy);
    }
    if (m_dwSessionStatus == MM_SESS_STATUS_BOUND)
        return;
    if (AllDataTptBinded())
        OnBindSuccess();
}

void CMmClientSession::OnBindSuccess()
{
    m_ResponseTimer.Cancel();
    StopReconnect();
    m_dwExtTimes = 0;
    CMmDataTransportProxy* ref = m_cSessionType == 32 ? GetDataTptByAppDataType(8) : GetDataTpt();
    BYTE kind = 0;
    if (ref && ref->GetTransptType(kind) == CM_OK) {
        CM_INFO_TRACE_THIS("CMmClientSession::OnBindSuccess: " << kind << ", sess_type: " << m_cSessionType
                                                               << ", status: " << m_dwSessionStatus
                                                               << ", tpt: " << (const void*)ref);
        if (m_pSink)
            m_pSink->OnNotifyDataTransptType(kind);
    } else {
        CM_ERROR_TRACE_THIS("CMmClientSession::OnBindSuccess, error, sess_type: " << m_cSessionType);
    }
    for (CMmDataTransportProxy* p : m_data_tpts) {
        if (!p) {
            CM_ERROR_TRACE_THIS("CMmClientSession::OnBindSuccess, Null");
            continue;
        }
        MmStConnInfo info;
        DWORD flow = 0;
        p->GetConnInfoFlowType(info, flow);
        OnDataConnInfoToMcs(info, flow);
    }
    // What is still saved had no data transport of its type.
    if (!m_QosControlParms.empty()) {
        CM_INFO_TRACE_THIS("CMmClientSession::OnBindSuccess, QosParams: " << m_QosControlParms.size());
        m_QosControlParms.clear();
    }
    if (!m_OptionsQos.empty()) {
        CM_INFO_TRACE_THIS("CMmClientSession::OnBindSuccess, OptNums: " << m_OptionsQos.size());
        m_OptionsQos.clear();
    }
    m_dwSessionStatus = MM_SESS_STATUS_BOUND;
    if (m_pSink)
        m_pSink->OnSessionStatus(m_SessionID, MM_SESS_PROGRESS_BOUND);
}

void CMmClientSession::OnMCSRVN2DataReceive(const CMmApplicationDataPDURVN2* adPDU,
                                            CMmSessionTransport* /*pTransport*/)
{
    CM_ASSERTE_RETURN_VOID(adPDU);
    CM_ASSERTE_RETURN_VOID(m_pSink);
    const CCmString& data = adPDU->GetData();
    m_pSink->OnReceiveData(adPDU->GetSessionID(), 0, 0, 0, static_cast<DWORD>(data.size()),
                           reinterpret_cast<BYTE*>(const_cast<char*>(data.data())));
}

CmResult CMmClientSession::SendCommand(CMmSID ID, MM_SESSION_SEND_TYPE cSendType, DWORD dwLength, BYTE* lpData,
                                       WORD wNeedRecord)
{
    CM_ASSERTE_RETURN(m_pCmdTransport, CM_ERROR_NULL_POINTER);
    CMmApplicationCommandPduQ4 pdu(m_SessionID, ID, m_dwSessionConfID, cSendType, dwLength, lpData, wNeedRecord);
    CCmMessageBlock mb(pdu.GetLength());
    // A command that does not fit its 16-bit length is refused, not cut.
    if ((!lpData && dwLength) || pdu.Encode(mb) != CM_OK)
        return CM_ERROR_FAILURE;
    CCmMutexGuardT<CCmMutexThread> guard(m_SendMutex);
    CM_ASSERTE_RETURN(m_pCmdTransport, CM_ERROR_NULL_POINTER);
    return m_pCmdTransport->Send(&mb);
}

CmResult CMmClientSession::SendPlayCommand(CMmSID ID, MM_SESSION_SEND_TYPE cSendType, DWORD dwLength, BYTE* lpData,
                                           WORD wNeedRecord)
{
    CMmApplicationCommandPDURVN2 pdu(m_SessionID, ID, m_dwSessionConfID, cSendType, dwLength, lpData, wNeedRecord);
    CCmMessageBlock mb(pdu.GetLength());
    if ((!lpData && dwLength) || pdu.Encode(mb) != CM_OK)
        return CM_ERROR_FAILURE;
    CM_ASSERTE_RETURN(m_pCmdTransport, CM_ERROR_NULL_POINTER);
    return m_pCmdTransport->Send(&mb);
}

void CMmClientSession::OnSendData(DWORD flow_type)
{
    if (m_pSink)
        m_pSink->OnSendDataNew(flow_type);
}

void CMmClientSession::OnMcsDownLinkReport(const MmDownLinkNetStatusForSvc& net_status, BYTE adjust_status,
                                           DWORD flowtype)
{
    if (m_pSink)
        m_pSink->OnDownlinkStatusRept(net_status, adjust_status, flowtype);
}

void CMmClientSession::OnDataConnInfoToMcs(const MmStConnInfo& conninfo, DWORD flowtype)
{
    if (!m_pSink) {
        CM_ERROR_TRACE_THIS("CMmClientSession::OnDataConnInfoToMcs, sink=null");
        return;
    }
    m_pSink->OnDataConnInfo(conninfo, flowtype);
}

void CMmClientSession::NotifyBadVideoData()
{
    if (!m_pSink)
        return;
    if (++m_dwBadMediaDataNums > 100) {
        m_dwBadMediaDataNums = 0;
        m_pSink->OnSessionStatus(m_SessionID, MM_SESS_STATUS_BAD_VIDEO_DATA);
    }
}

// TRUE when the list is not empty and every entry is there and passes.
template <class Pred>
static BOOL EveryDataTpt(const std::list<CMmDataTransportProxy*>& tpts, Pred pred, const char* aWhat,
                         const void* self)
{
    if (tpts.empty()) {
        CM_ERROR_TRACE("CMmClientSession::" << aWhat << ", Empty this=" << self);
        return FALSE;
    }
    for (CMmDataTransportProxy* p : tpts) {
        if (!p) {
            CM_ERROR_TRACE("CMmClientSession::" << aWhat << ", Null this=" << self);
            return FALSE;
        }
        if (!pred(p))
            return FALSE;
    }
    return TRUE;
}

BOOL CMmClientSession::AllDataTptConned() const
{
    return EveryDataTpt(
        m_data_tpts, [](CMmDataTransportProxy* p) { return p->IsConnected(); }, "AllDataTptConned", this);
}

BOOL CMmClientSession::AllDataTptBinded() const
{
    return EveryDataTpt(
        m_data_tpts, [](CMmDataTransportProxy* p) { return p->HasBinded(); }, "AllDataTptBinded", this);
}

BOOL CMmClientSession::IsSameDataTpt(const IMmDataTptOwner* p_tpt) const
{
    return p_tpt && GetDataTptByIt(p_tpt) != nullptr;
}

CMmDataTransportProxy* CMmClientSession::GetDataTptByIt(const IMmDataTptOwner* p_tpt) const
{
    if (!p_tpt) {
        CM_ERROR_TRACE_THIS("CMmClientSession::GetDataTptByIt, Null");
        return nullptr;
    }
    for (CMmDataTransportProxy* p : m_data_tpts) {
        if (p && static_cast<const IMmDataTptOwner*>(p) == p_tpt)
            return p;
    }
    return nullptr;
}

CMmDataTransportProxy* CMmClientSession::GetDataTptByAppDataType(DWORD app_data_type) const
{
    if (m_data_tpts.empty())
        return nullptr;
    for (CMmDataTransportProxy* p : m_data_tpts) {
        if (p && p->GetAppDataType() == app_data_type)
            return p;
    }
    CM_ERROR_TRACE_THIS("CMmClientSession::GetDataTpt, " << m_data_tpts.size() << ", AppType: " << m_dwAppDataType);
    return nullptr;
}

void CMmClientSession::AssignAppDataType()
{
    switch (m_cSessionType) {
    case 4:
        m_dwAppDataType = 4;
        break;
    case 8:
        m_dwAppDataType = 2;
        break;
    case 16:
        m_dwAppDataType = 1;
        break;
    case 32:
        m_dwAppDataType = 2 | 8;
        break;
    default:
        m_dwAppDataType = 0;
        CM_ERROR_TRACE_THIS("AssignAppDataType, " << m_cSessionType);
        break;
    }
}

} // namespace _NEWCS_
