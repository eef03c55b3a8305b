// Data transport proxy: main and extended data transports, the bound list,
// round-robin sending and the rebuild timer of multi-TCP sending.
#include "session/client/MmDataTransportProxy.h"

#include <algorithm>

#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmTrace.h"

namespace _NEWCS_ {

namespace {

const CCmTimeValue kRebuildInterval(5, 0);
constexpr int kTicksBeforeRebuild = 3;

} // namespace

CMmDataTransportProxy::CMmDataTransportProxy(CCmConnectionManager* pConnectionManager, IMmDataLinkRouter* pRouter,
                                             MM_SESSION_TYPE SessionType, DWORD dwAppType, DWORD dwServerType)
    : m_pClientSessionManager(pRouter),
      m_pConnectionManager(pConnectionManager),
      m_SessionType(SessionType),
      m_dwAppDataType(dwAppType)
{
    m_dwServerType = dwServerType;
    m_pMultipleDataTransport = new CMmMultipleDataTransport(this, m_dwAppDataType);
}

CMmDataTransportProxy::~CMmDataTransportProxy()
{
    CMmDataTransportProxy::Disconnect(CM_OK);
    m_bJoinFine = FALSE;
    m_ReconnectTimer.Cancel();
    if (m_pMultipleDataTransport.Get())
        m_pMultipleDataTransport->ReleaseSink();
    m_pClientSessionManager = nullptr;
    m_pConnectionManager = nullptr;
    m_pMultipleDataTransport = nullptr;
}

void CMmDataTransportProxy::DeleteLater()
{
    Disconnect(CM_OK);
    m_pClientSessionManager = nullptr;
    MmDeleteTransportLater(this);
}

CMmDataTransport* CMmDataTransportProxy::NewDataTp()
{
    auto* p = new CMmDataTransport(m_pConnectionManager, m_pClientSessionManager, m_SessionType, m_dwAppDataType,
                                   static_cast<MM_SESSION_SERVER_TYPE>(m_dwServerType));
    p->SetDataTpProxy(this);
    return p;
}

void CMmDataTransportProxy::DropDataTp(CMmDataTransport*& pSlot)
{
    if (!pSlot)
        return;
    CMmDataTransport* p = pSlot;
    pSlot = nullptr;
    RemoveBindDataTpt(p);
    p->Disconnect(CM_OK);
    p->SetDataTpProxy(nullptr);
    delete p;
}

CMmDataTransport** CMmDataTransportProxy::SlotOf(const CMmDataTransport* pDataTpt)
{
    if (!pDataTpt)
        return nullptr;
    if (pDataTpt == m_dataTp)
        return &m_dataTp;
    for (CMmDataTransport*& slot : m_dataTpEx) {
        if (slot == pDataTpt)
            return &slot;
    }
    return nullptr;
}

CmResult CMmDataTransportProxy::Connect(const CCmInetAddr& MCSAddrUDP, const CCmInetAddr& MCSAddrNotUDP,
                                        const CCmInetAddr& McsAddrNotUdp_2, MM_SESSION_ENCRYPTION_TYPE cEncryptType,
                                        DWORD dwForceConnType, BOOL bDMZ, CCmString strDMZ,
                                        MM_SESSION_SERVER_TYPE byType, GLW_DATA_HEADER* pParam)
{
    Disconnect(CM_OK);
    m_MCSAddrUDP = MCSAddrUDP;
    m_MCSAddrNotUDP = MCSAddrNotUDP;
    m_McsAddrNotUdp_2 = McsAddrNotUdp_2;
    m_cEncryptType = cEncryptType;
    m_dwForceConnType = dwForceConnType;
    m_bDMZ = bDMZ;
    m_strDMZ = strDMZ;
    m_byType = byType;
    if (pParam)
        m_glwHeader = *pParam;
    m_sev_id = 0;
    m_conf_id = 0;
    m_dataTp = NewDataTp();
    if (!m_dataTp) {
        CM_ERROR_TRACE_THIS("CMmDataTransportProxy::Connect() fail, dataTp=" << (const void*)m_dataTp);
        return CM_ERROR_FAILURE;
    }
    return m_dataTp->Connect(m_MCSAddrUDP, m_MCSAddrNotUDP, m_McsAddrNotUdp_2, m_cEncryptType, m_dwForceConnType,
                             m_bDMZ, m_strDMZ, m_byType, m_glwHeader);
}

void CMmDataTransportProxy::SetInfo(DWORD sev_id, DWORD conf_id, BOOL bSupportMultiTCP)
{
    m_sev_id = sev_id;
    m_conf_id = conf_id;
    m_bSupportMultiTCP = bSupportMultiTCP;
}

void CMmDataTransportProxy::BuildDataTp(CMmDataTransport*& pDataTpt)
{
    if (pDataTpt)
        pDataTpt->Disconnect(CM_OK);
    else
        pDataTpt = NewDataTp();
    CM_INFO_TRACE_THIS("CMmDataTransportProxy::BuildDataTp create Data channel");
    pDataTpt->SetDataTpProxy(this);
    // Extended and rebuilt transports go over SSL only.
    pDataTpt->Connect(m_MCSAddrUDP, m_MCSAddrNotUDP, m_McsAddrNotUdp_2, m_cEncryptType, FORCE_CONNTYPE_SSL, m_bDMZ,
                      m_strDMZ, m_byType, m_glwHeader);
}

void CMmDataTransportProxy::SendStoredBind(CMmDataTransport* pDataTpt)
{
    CCmMessageBlock mb(static_cast<DWORD>(m_bind_mess.size()), m_bind_mess.data(), CCmMessageBlock::DONT_DELETE,
                       static_cast<DWORD>(m_bind_mess.size()));
    pDataTpt->SendBindRequest(mb);
}

void CMmDataTransportProxy::OnConnect(CmResult aResult, CMmDataTransport* pDataTpt)
{
    if (pDataTpt && pDataTpt == m_dataTp && !m_bJoinFine) {
        if (m_pClientSessionManager)
            m_pClientSessionManager->OnConnect(aResult, FALSE, this);
        if (!m_dataTp)
            return;
        if (aResult == CM_OK && m_dataTp->IsConnected() && m_dataTp->TcpConnType() && m_dwAppDataType == 2 &&
            m_bSupportMultiTCP) {
            m_bMultiSend = TRUE;
            CM_INFO_TRACE_THIS("CMmDataTransportProxy::OnConnect create multiple Data channel Default"
                               << ", MAX_DATA_TP_NUM=" << MAX_DATA_TP_NUM);
            for (CMmDataTransport*& slot : m_dataTpEx)
                BuildDataTp(slot);
        } else {
            m_bMultiSend = FALSE;
        }
        return;
    }
    CM_ASSERTE(m_bMultiSend);
    CMmDataTransport** pSlot = SlotOf(pDataTpt);
    if (!pSlot)
        return;
    if (pSlot == &m_dataTp)
        CM_INFO_TRACE_THIS("CMmDataTransportProxy::OnConnect, reconnect for main DataTp");
    if (aResult != CM_OK)
        DropDataTp(*pSlot);
    else
        SendStoredBind(pDataTpt);
}

void CMmDataTransportProxy::SendBindRequest(CCmMessageBlock& mess_block)
{
    m_bind_mess = mess_block.FlattenChained();
    if (m_dataTp)
        m_dataTp->SendBindRequest(mess_block);
    CM_INFO_TRACE_THIS("CMmDataTransportProxy::SendBindRequest(), size=" << m_bind_mess.size());
}

BOOL CMmDataTransportProxy::IsSameDataTpt(const CMmDataTransport* pDataTpt) const
{
    if (!m_bMultiSend || !pDataTpt)
        return FALSE;
    for (const CMmDataTransport* slot : m_dataTpEx) {
        if (slot == pDataTpt)
            return TRUE;
    }
    return FALSE;
}

void CMmDataTransportProxy::OnMCSBindDataChannel(CCmMessageBlock& msg, CMmDataTransport* pDataTpt)
{
    if (pDataTpt && pDataTpt == m_dataTp) {
        if (m_pClientSessionManager)
            m_pClientSessionManager->OnMCSBindDataChannel(&msg, this, pDataTpt);
        return;
    }
    if (IsSameDataTpt(pDataTpt)) {
        StMmBindResult result;
        const CmResult res = MmDecodeBindResponse(MM_SESSION_PDU_TYPE_BIND_DATA_CHANNEL_RSPN, msg, result);
        CM_ASSERTE_RETURN_VOID(res == CM_OK);
        CompleteBind(result, pDataTpt);
        return;
    }
    CM_ERROR_TRACE_THIS("CMmDataTransportProxy::OnMCSBindDataChannel, not found, pDataTpt=" << (const void*)pDataTpt);
}

void CMmDataTransportProxy::OnMcsBindRespNew(CCmMessageBlock& msg, CMmDataTransport* pDataTpt)
{
    if (pDataTpt && pDataTpt == m_dataTp && !m_bJoinFine) {
        if (m_pClientSessionManager)
            m_pClientSessionManager->OnMcsBindRespNew(&msg, this, pDataTpt);
        return;
    }
    if ((pDataTpt && pDataTpt == m_dataTp) || IsSameDataTpt(pDataTpt)) {
        StMmBindResult result;
        if (MmDecodeBindResponse(MM_SESSPDU_BIND_DATATPT_RESPNEW, msg, result) != CM_OK) {
            CM_ERROR_TRACE_THIS("CMmDataTransportProxy::OnMcsBindRespNew, decode failed");
            return;
        }
        if (result.bCrcCheck)
            pDataTpt->SetEnabledCrcCheck(TRUE);
        if (result.bNewKeyCheck)
            pDataTpt->SetEnabledNewKeyCheck(result.strNewKey);
        CompleteBind(result, pDataTpt);
        return;
    }
    CM_ERROR_TRACE_THIS("CMmDataTransportProxy::OnMcsBindRespNew, not found, pDataTpt=" << (const void*)pDataTpt);
}

void CMmDataTransportProxy::CompleteBind(const StMmBindResult& aResult, CMmDataTransport* pDataTpt)
{
    CM_INFO_TRACE_THIS("CMmDataTransportProxy::OnMCSBindDataChannel, app_data_type: "
                       << m_dwAppDataType << ", return_code: " << aResult.cmReturnCode);
    if (aResult.cmReturnCode != CM_OK) {
        CM_ERROR_TRACE_THIS("CMmDataTransportProxy::OnMCSBindDataChannel, Error");
        CMmDataTransport** pSlot = SlotOf(pDataTpt);
        if (pSlot)
            DropDataTp(*pSlot);
        return;
    }
    AddBindDataTpt(pDataTpt);
    pDataTpt->OnDataTptBindSucceed(CMmSID(m_sev_id), m_conf_id);
    if (!m_bJoinFine) {
        CM_INFO_TRACE_THIS("CMmDataTransportProxy::OnMCSBindDataChannel, create rebuild connection Timer");
        m_bJoinFine = TRUE;
        m_ReconnectTimer.Cancel();
        m_ReconnectTimer.Schedule(this, kRebuildInterval, 0);
    }
}

void CMmDataTransportProxy::OnDataTptBindSucceed(DWORD sev_id, DWORD conf_id, void* ptr)
{
    CM_ASSERTE(NULL != ptr);
    m_sev_id = sev_id;
    m_conf_id = conf_id;
    if (!ptr)
        return;
    auto* pDataTpt = static_cast<CMmDataTransport*>(ptr);
    AddBindDataTpt(pDataTpt);
    if (pDataTpt == m_dataTp) {
        m_dataTp->OnDataTptBindSucceed(CMmSID(sev_id), conf_id);
        if (m_pMultipleDataTransport.Get())
            m_pMultipleDataTransport->OnDataTptBindSucceed(sev_id, conf_id, m_dataTp->GetDataTptType());
    } else {
        CM_ERROR_TRACE_THIS("CMmDataTransportProxy::OnDataTptBindSucceed(), m_dataTp=" << (const void*)m_dataTp);
    }
}

void CMmDataTransportProxy::SetEnabledCrcCheck(void* ptr)
{
    auto* p = static_cast<CMmDataTransport*>(ptr);
    if (p && (p == m_dataTp || IsSameDataTpt(p)))
        p->SetEnabledCrcCheck(TRUE);
}

void CMmDataTransportProxy::SetEnabledNewKeyCheck(const CCmString& strNewKey, void* ptr)
{
    auto* p = static_cast<CMmDataTransport*>(ptr);
    if (p && (p == m_dataTp || IsSameDataTpt(p)))
        p->SetEnabledNewKeyCheck(strNewKey);
}

void CMmDataTransportProxy::AddBindDataTpt(CMmDataTransport* pDataTpt)
{
    CM_ASSERTE_RETURN_VOID(NULL != pDataTpt);
    CM_ASSERTE_RETURN_VOID(!pDataTpt->HasBinded());
    if (std::find(m_multipleDataList.begin(), m_multipleDataList.end(), pDataTpt) != m_multipleDataList.end()) {
        CM_INFO_TRACE_THIS("CMmDataTransportProxy::AddBindDataTpt(), add same data tpt, size="
                           << m_multipleDataList.size());
        return;
    }
    m_multipleDataList.push_back(pDataTpt);
}

void CMmDataTransportProxy::RemoveBindDataTpt(CMmDataTransport* pDataTpt)
{
    auto it = std::find(m_multipleDataList.begin(), m_multipleDataList.end(), pDataTpt);
    if (it == m_multipleDataList.end())
        return;
    m_multipleDataList.erase(it);
    CM_INFO_TRACE_THIS("CMmDataTransportProxy::RemoveBindDataTpt(), data tpt size=" << m_multipleDataList.size());
}

CMmDataTransport* CMmDataTransportProxy::GetPollTpt()
{
    const DWORD iCount = static_cast<DWORD>(m_multipleDataList.size());
    CM_ASSERTE_RETURN(iCount > 0, nullptr);
    // A transport that is no longer bound (being built again in its slot)
    // is passed over for the next one in turn: its block would be lost.
    for (DWORD tried = 0; tried < iCount; ++tried) {
        const DWORD index = m_dwSendDataIndex % iCount;
        ++m_dwSendDataIndex;
        CMmDataTransport* p = m_multipleDataList[index];
        if (p->HasBinded())
            return p;
        CM_WARNING_TRACE_THIS("CMmDataTransportProxy::GetPollTpt, bBind=" << p->HasBinded());
    }
    return nullptr;
}

CmResult CMmDataTransportProxy::DispatchData(CCmMessageBlock* pData)
{
    if (!m_bMultiSend)
        return m_dataTp ? m_dataTp->Send(pData) : CM_ERROR_FAILURE;
    CMmDataTransport* p = GetPollTpt();
    return p ? p->Send(pData) : CM_ERROR_FAILURE;
}

CmResult CMmDataTransportProxy::DispatchCommand(CCmMessageBlock* pData)
{
    CM_ASSERTE_RETURN(NULL != m_pClientSessionManager, CM_ERROR_FAILURE);
    CMmSessionTransport* cmd_tpt = m_pClientSessionManager->find_corresponding_cmd_tpt(this);
    CM_ASSERTE_RETURN(NULL != cmd_tpt, CM_ERROR_FAILURE);
    return cmd_tpt->Send(pData);
}

CmResult CMmDataTransportProxy::SendMultiMediaData(CCmMessageBlock* msg_block, DWORD sess_type)
{
    CM_ASSERTE_RETURN(m_pMultipleDataTransport.Get(), CM_ERROR_FAILURE);
    return m_pMultipleDataTransport->SendMultiMediaData(msg_block, sess_type);
}

CmResult CMmDataTransportProxy::Rebuild(const CCmInetAddr& MCSAddrUDP, const CCmInetAddr& MCSAddrNotUDP,
                                        const CCmInetAddr& McsAddrNotUdp_2, MM_SESSION_ENCRYPTION_TYPE cEncryptType,
                                        DWORD dwForceConnType, DWORD dwServerType, GLW_DATA_HEADER* pGlwHeader,
                                        const CsRebuildSessInfo& sess_info, BOOL bDMZ, CCmString strDMZ)
{
    if (m_bMultiSend) {
        CM_INFO_TRACE_THIS("CMmDataTransportProxy::Rebuild create Data channel, when multiple tcp, don't need rebuild");
        return CM_ERROR_FAILURE;
    }
    CM_ASSERTE_RETURN(m_dataTp, CM_ERROR_FAILURE);
    const GLW_DATA_HEADER header = pGlwHeader ? *pGlwHeader : GLW_DATA_HEADER();
    return m_dataTp->Rebuild(MCSAddrUDP, MCSAddrNotUDP, McsAddrNotUdp_2, cEncryptType, dwForceConnType,
                             static_cast<MM_SESSION_SERVER_TYPE>(dwServerType), header, sess_info, bDMZ, strDMZ);
}

BOOL CMmDataTransportProxy::RebuildingByProtChange() const
{
    if (m_bMultiSend || !m_dataTp)
        return FALSE;
    return m_dataTp->RebuildingByProtChange();
}

void CMmDataTransportProxy::SetQosControlPara(const CsQosParamSets& qos_param, DWORD sess_type)
{
    if (m_pMultipleDataTransport.Get())
        m_pMultipleDataTransport->SetQosControlPara(qos_param, sess_type);
}

void CMmDataTransportProxy::SetQosOption(MM_SESSION_TYPE sess_type, DWORD opt_type, void* val_opt)
{
    if (m_pMultipleDataTransport.Get())
        m_pMultipleDataTransport->SetQosOption(sess_type, opt_type, val_opt);
}

void CMmDataTransportProxy::QosControlReSet(DWORD sess_type)
{
    if (m_pMultipleDataTransport.Get())
        m_pMultipleDataTransport->QosControlReSet(sess_type);
}

void CMmDataTransportProxy::UnRegisterQosControl(DWORD sess_type)
{
    if (m_pMultipleDataTransport.Get())
        m_pMultipleDataTransport->UnRegisterQosControl(sess_type);
}

void CMmDataTransportProxy::OnRecvQosControlPduAnother(const CCmString& str_content)
{
    if (m_pMultipleDataTransport.Get())
        m_pMultipleDataTransport->OnRecvQosControlPduAnother(str_content);
}

void CMmDataTransportProxy::OnMcsUplinkNetFeedBack(const UpLinkNetFeedBackInfo& uplink_info)
{
    CM_ASSERTE_RETURN_VOID(NULL != m_pClientSessionManager);
    m_pClientSessionManager->OnMcsUplinkNetFeedBack(uplink_info, this);
}

void CMmDataTransportProxy::OnMcsDownLinkStatus(DWORD dwDelay, DWORD dwLossRate, DWORD flowtype)
{
    CM_ASSERTE_RETURN_VOID(NULL != m_pClientSessionManager);
    m_pClientSessionManager->OnMcsDownLinkStatus(dwDelay, dwLossRate, flowtype, this);
}

void CMmDataTransportProxy::OnTimer(CCmTimerWrapperID* aId)
{
    if (aId != &m_ReconnectTimer || !m_bMultiSend || !m_bJoinFine)
        return;
    if (m_multipleDataList.size() > MAX_DATA_TP_NUM)
        return;
    ++m_iNoEnoughTpCount;
    CM_INFO_TRACE_THIS("CMmDataTransportProxy::OnTimer, bMultiSend=" << m_bMultiSend << " validTpNum="
                                                                     << m_multipleDataList.size()
                                                                     << " m_iNoEnoughTpCount=" << m_iNoEnoughTpCount);
    if (m_iNoEnoughTpCount <= kTicksBeforeRebuild)
        return;
    if (!m_dataTp) {
        CM_INFO_TRACE_THIS("CMmDataTransportProxy::OnTimer, rebuild for main data Tp");
        BuildDataTp(m_dataTp);
        m_iNoEnoughTpCount = 0;
        return;
    }
    for (int i = 0; i < MAX_DATA_TP_NUM; ++i) {
        if (!m_dataTpEx[i]) {
            CM_INFO_TRACE_THIS("CMmDataTransportProxy::OnTimer, rebuild for Extend data Tp i=" << i);
            BuildDataTp(m_dataTpEx[i]);
            m_iNoEnoughTpCount = 0;
            return;
        }
    }
}

void CMmDataTransportProxy::OnDisconnect(CmResult aReason, CMmDataTransport* pDataTpt)
{
    CM_ASSERTE_RETURN_VOID(m_pClientSessionManager);
    if (m_bMultiSend) {
        CMmDataTransport** pSlot = SlotOf(pDataTpt);
        if (pSlot)
            DropDataTp(*pSlot);
        RemoveBindDataTpt(pDataTpt);
        const bool empty = m_multipleDataList.empty();
        CM_INFO_TRACE_THIS("CMmDataTransportProxy::OnDisconnect, notify up"
                           << ", emtpy=" << empty);
        if (!empty)
            return;
    }
    // Disconnect also stops the rebuild timer. The report comes last: the
    // session may let go of this proxy in it.
    Disconnect(CM_OK);
    m_pClientSessionManager->OnDisconnect(aReason, FALSE, this);
}

CmResult CMmDataTransportProxy::Disconnect(CmResult aReason)
{
    if (m_pMultipleDataTransport.Get())
        m_pMultipleDataTransport->Disconnect(aReason);
    Reset();
    m_multipleDataList.clear();
    if (m_dataTp) {
        CMmDataTransport* p = m_dataTp;
        m_dataTp = nullptr;
        p->Disconnect(aReason);
        p->SetDataTpProxy(nullptr);
        delete p;
    }
    for (CMmDataTransport*& slot : m_dataTpEx) {
        if (slot) {
            CMmDataTransport* p = slot;
            slot = nullptr;
            p->Disconnect(aReason);
            p->SetDataTpProxy(nullptr);
            delete p;
        }
    }
    m_bJoinFine = FALSE;
    m_ReconnectTimer.Cancel();
    return CM_OK;
}

void CMmDataTransportProxy::Reset()
{
    m_cEncryptType = 0;
    m_dwForceConnType = 0;
    m_bDMZ = FALSE;
    m_byType = 0;
    m_glwHeader = GLW_DATA_HEADER();
    m_bMultiSend = FALSE;
    m_dwSendDataIndex = 0;
    m_strDMZ.clear();
    m_bind_mess.clear();
}

const CMmDataTransport* CMmDataTransportProxy::FirstConnected() const
{
    if (m_dataTp && m_dataTp->IsConnected())
        return m_dataTp;
    if (!m_bMultiSend)
        return nullptr;
    for (CMmDataTransport* slot : m_dataTpEx) {
        if (slot && slot->IsConnected())
            return slot;
    }
    return nullptr;
}

const CMmDataTransport* CMmDataTransportProxy::FirstBound() const
{
    if (m_dataTp && m_dataTp->HasBinded())
        return m_dataTp;
    if (!m_bMultiSend)
        return nullptr;
    for (const CMmDataTransport* slot : m_dataTpEx) {
        if (slot && slot->HasBinded())
            return slot;
    }
    return nullptr;
}

BOOL CMmDataTransportProxy::IsConnected()
{
    if (m_dataTp && m_dataTp->IsConnected())
        return TRUE;
    return m_bMultiSend && FirstBound() != nullptr;
}

BOOL CMmDataTransportProxy::HasBinded() const
{
    return FirstBound() != nullptr;
}

BOOL CMmDataTransportProxy::TcpConnType() const
{
    const CMmDataTransport* p = FirstConnected();
    return p ? p->TcpConnType() : FALSE;
}

BOOL CMmDataTransportProxy::UdpConnType() const
{
    const CMmDataTransport* p = FirstConnected();
    return p ? p->UdpConnType() : FALSE;
}

BOOL CMmDataTransportProxy::TheSameConnType(BOOL expected_udp) const
{
    const CMmDataTransport* p = FirstConnected();
    return p ? p->TheSameConnType(expected_udp) : FALSE;
}

BOOL CMmDataTransportProxy::GetForceConnType(DWORD& forced_conn_type) const
{
    const CMmDataTransport* p = FirstBound();
    return p ? p->GetForceConnType(forced_conn_type) : FALSE;
}

CmResult CMmDataTransportProxy::GetTransptType(BYTE& btBeUdp) const
{
    if (m_dataTp && m_dataTp->IsConnected() && m_dataTp->GetTransptType(btBeUdp) == CM_OK)
        return CM_OK;
    if (m_bMultiSend) {
        for (CMmDataTransport* slot : m_dataTpEx) {
            if (slot && slot->IsConnected() && slot->GetTransptType(btBeUdp) == CM_OK)
                return CM_OK;
        }
    }
    return CM_ERROR_FAILURE;
}

void CMmDataTransportProxy::GetConnInfoFlowType(MmStConnInfo& conninfo, DWORD& flowtype)
{
    auto* p = const_cast<CMmDataTransport*>(FirstConnected());
    if (p)
        p->GetConnInfoFlowType(conninfo, flowtype);
}

CmResult CMmDataTransportProxy::GetOption(DWORD aCommand, void* aArg)
{
    CMmDataTransport* order[1 + MAX_DATA_TP_NUM] = {m_dataTp, nullptr, nullptr, nullptr};
    if (m_bMultiSend)
        std::copy(std::begin(m_dataTpEx), std::end(m_dataTpEx), order + 1);
    for (CMmDataTransport* p : order) {
        ICmTransport* pTpt = nullptr;
        if (p && p->IsConnected() && p->GetTransport(pTpt) == CM_OK && pTpt)
            return pTpt->GetOption(aCommand, aArg);
    }
    return CM_ERROR_FAILURE;
}

CmResult CMmDataTransportProxy::SetOption(DWORD aCommand, void* aArg)
{
    ICmTransport* pTpt = nullptr;
    if (m_dataTp && m_dataTp->GetTransport(pTpt) == CM_OK && pTpt)
        pTpt->SetOption(aCommand, aArg);
    for (CMmDataTransport* slot : m_dataTpEx) {
        pTpt = nullptr;
        if (slot && slot->IsConnected() && slot->GetTransport(pTpt) == CM_OK && pTpt)
            pTpt->SetOption(aCommand, aArg);
    }
    return CM_OK;
}

} // namespace _NEWCS_
