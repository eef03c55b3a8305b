// Multiple data transport: QoS registrations per session type, media through
// QoS control and back to the proxy, the QoS PDUs both ways, and the fixed
// header positions of the media PDUs.
#include "session/client/MmMultipleDataTransport.h"

#include <sstream>

#include "session/pdu/MmQosControlPDU.h"
#include "session/qos/QoSControlManager.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmTrace.h"

namespace _NEWCS_ {

namespace {

// Byte positions, from the type byte, of the three header fields of a
// media PDU type; 0 where the type does not carry the field.
struct StFieldPos
{
    DWORD seq;
    DWORD tick;
    DWORD flag;
};

enum FieldKind
{
    FIELD_SEQ,
    FIELD_TICK,
    FIELD_FLAG
};

constexpr int kNoType = -1;
constexpr int kOtherType = -2;
constexpr int kNotCarried = 10001;
// The process flag that a voice PDU, which has none, reads as.
constexpr BYTE kVoiceFlag = 3;

// Where the field lies: 0 and the position, or one of the results above.
// A voice PDU's flag gives position 0 with result 0.
int FieldPos(CCmMessageBlock& aData, FieldKind aKind, DWORD aLen, BYTE& aType, DWORD& aPos)
{
    aPos = 0;
    const CmResult res = CMmSessionPDUBase::PeekType(aData, aType);
    if (res != CM_OK) {
        CM_ASSERTE(res == CM_OK);
        return kNoType;
    }
    StFieldPos pos{};
    BYTE sub = 0;
    switch (aType) {
    case MM_SESSION_PDU_TYPE_SVC_ENGINE_DATA:
        if (aData.Peek(&sub, 1, 1) != CM_OK || sub != 1)
            return kNotCarried;
        pos = {17, 19, 23};
        break;
    case MM_SESSION_PDU_TYPE_APP_MEDIA_STREAMING_DATA:
        pos = {18, 20, 24};
        break;
    case MM_SESSION_PDU_TYPE_VOIP_DATA_COMBINED_Q4:
        pos = {13, 15, 0};
        break;
    case MM_SESSION_PDU_ROOMLINK_VIDEO_DATA:
        pos = {14, 16, 24};
        if (aKind == FIELD_FLAG && (aData.Peek(&sub, 1, 1) != CM_OK || sub != 1))
            return kNotCarried;
        break;
    default:
        CM_ASSERTE(FALSE);
        return kOtherType;
    }
    aPos = aKind == FIELD_SEQ ? pos.seq : aKind == FIELD_TICK ? pos.tick : pos.flag;
    if (aPos == 0)
        return CM_OK;
    if (aData.GetChainedLength() < aPos + aLen)
        return kNotCarried;
    return CM_OK;
}

template <class T>
int PeekField(CCmMessageBlock& aData, FieldKind aKind, T& aValue, const char* aTrace)
{
    BYTE type = 0;
    DWORD pos = 0;
    const int rv = FieldPos(aData, aKind, sizeof(T), type, pos);
    if (rv == CM_OK && pos == 0) {
        aValue = static_cast<T>(kVoiceFlag);
        return CM_OK;
    }
    BYTE bytes[sizeof(T)] = {};
    if (rv == CM_OK && aData.Peek(bytes, sizeof(T), pos) == CM_OK) {
        DWORD v = 0;
        for (BYTE b : bytes)
            v = (v << 8) | b;
        aValue = static_cast<T>(v);
        return CM_OK;
    }
    if (rv == kNoType || rv == kOtherType)
        return rv;
    CM_ERROR_TRACE(aTrace << type);
    return kNotCarried;
}

template <class T>
int UpdateField(CCmMessageBlock& aData, FieldKind aKind, T aValue, const char* aTrace)
{
    BYTE type = 0;
    DWORD pos = 0;
    const int rv = FieldPos(aData, aKind, sizeof(T), type, pos);
    if (rv == CM_OK && pos == 0)
        return CM_OK;
    BYTE bytes[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<BYTE>(static_cast<DWORD>(aValue) >> (8 * (sizeof(T) - 1 - i)));
    if (rv == CM_OK && aData.Update(bytes, sizeof(T), pos) == CM_OK)
        return CM_OK;
    if (rv == kNoType || rv == kOtherType)
        return rv;
    CM_ERROR_TRACE(aTrace << type);
    return kNotCarried;
}

CCmString ConnTypeText(DWORD dwTptType)
{
    return dwTptType == CMmDataTransport::TPT_UDP ? ", conntype=udp" : ", conntype=tcp";
}

} // namespace

int CMmMultipleDataTransport::s_funPeekSequ(CCmMessageBlock& aData, WORD& wSeq)
{
    return PeekField(aData, FIELD_SEQ, wSeq,
                     "CMmMultipleDataTransport::s_funPeekSequ(), Peek SequId Error, base_type: ");
}

int CMmMultipleDataTransport::s_funPeekTick(CCmMessageBlock& aData, DWORD& nTick)
{
    return PeekField(aData, FIELD_TICK, nTick, "CMmMultipleDataTransport::s_funPeekTick(), Peek Tick Error, base_type: ");
}

int CMmMultipleDataTransport::s_funPeekFlag(CCmMessageBlock& aData, BYTE& byFlag)
{
    return PeekField(aData, FIELD_FLAG, byFlag,
                     "CMmMultipleDataTransport::s_funPeekFlag(), Peek ProcessFlag Error, base_type: ");
}

int CMmMultipleDataTransport::s_funUpdateSequ(CCmMessageBlock& aData, WORD wSeq)
{
    return UpdateField(aData, FIELD_SEQ, wSeq, "CMmMultipleDataTransport::s_funUpdateSequ(), Update SequId, base_type: ");
}

int CMmMultipleDataTransport::s_funUpdateTick(CCmMessageBlock& aData, DWORD nTick)
{
    return UpdateField(aData, FIELD_TICK, nTick,
                       "CMmMultipleDataTransport::s_funUpdateTick(), Update Tick Error, base_type: ");
}

int CMmMultipleDataTransport::s_funUpdateFlag(CCmMessageBlock& aData, BYTE byFlag)
{
    return UpdateField(aData, FIELD_FLAG, byFlag,
                       "CMmMultipleDataTransport::s_funUpdateFlag(), Update Flag Error, base_type: ");
}

CMmMultipleDataTransport::CMmMultipleDataTransport(IDataTransportProxy* pDataTransportProxy, DWORD dwAppDataType)
    : m_pDataTransportProxy(pDataTransportProxy), m_dwAppDataType(dwAppDataType), m_Refs(0)
{
}

CMmMultipleDataTransport::~CMmMultipleDataTransport()
{
    CMmMultipleDataTransport::Disconnect(CM_OK);
    m_pDataTransportProxy = nullptr;
}

DWORD CMmMultipleDataTransport::ReleaseReference()
{
    const DWORD refs = static_cast<DWORD>(--m_Refs);
    if (refs == 0)
        delete this;
    return refs;
}

CmResult CMmMultipleDataTransport::OpenWithSink(ICmTransportSink* /*aSink*/)
{
    return CM_ERROR_FAILURE;
}

CmResult CMmMultipleDataTransport::SetOption(DWORD aCommand, void* aArg)
{
    CM_ASSERTE_RETURN(m_pDataTransportProxy, CM_ERROR_FAILURE);
    return m_pDataTransportProxy->SetOption(aCommand, aArg);
}

CmResult CMmMultipleDataTransport::GetOption(DWORD aCommand, void* aArg)
{
    CM_ASSERTE_RETURN(m_pDataTransportProxy, CM_ERROR_FAILURE);
    return m_pDataTransportProxy->GetOption(aCommand, aArg);
}

CmResult CMmMultipleDataTransport::Disconnect(CmResult /*aReason*/)
{
    UninitQosControl();
    return CM_OK;
}

S_HANDLE CMmMultipleDataTransport::FindQosHandle(MM_SESSION_TYPE sess_type) const
{
    for (const QosParaPairType& item : m_qos_gather) {
        if (static_cast<MM_SESSION_TYPE>(item.m_SessType) == sess_type)
            return item.m_QosHandle;
    }
    return nullptr;
}

void CMmMultipleDataTransport::SetQosControlPara(const CsQosParamSets& qos_param, DWORD sess_type)
{
    CQoSControlMananger* pQosConlMan = CQoSControlMananger::Instance();
    if (S_HANDLE handle = FindQosHandle(static_cast<MM_SESSION_TYPE>(sess_type))) {
        CM_INFO_TRACE_THIS("CMmMultipleDataTransport::SetQosControlPara, sess_type: " << sess_type);
        DWORD resume = 0;
        if (pQosConlMan)
            pQosConlMan->SetOption(handle, QoS_PAUSE_OPT, &resume);
        return;
    }
    S_HANDLE handle = InitQosControl(qos_param);
    if (!handle) {
        CM_ERROR_TRACE_THIS("CMmMultipleDataTransport::SetQosControlPara, Null");
        return;
    }
    QosParaPairType item;
    item.m_QosHandle = handle;
    item.m_SessType = sess_type;
    m_qos_gather.push_back(std::move(item));
}

S_HANDLE CMmMultipleDataTransport::InitQosControl(const CsQosParamSets& qos_param)
{
    const MmQosControlPara& para = qos_param.m_QosParam;
    const BOOL bSmooth = (para.m_dwProcessFlag & 1) ? FALSE : TRUE;
    CQoSControlMananger* pQosConlMan = CQoSControlMananger::Instance();
    CM_ASSERTE_RETURN(pQosConlMan, nullptr);
    // A parameter set without a filter is refused by the QoS side: its
    // flow then goes out uncontrolled.
    S_HANDLE handle = nullptr;
    const CmResult rv =
        pQosConlMan->RegisterService(handle, static_cast<BYTE>(para.m_dwPrimaryPriority & 0xFF),
                                     para.m_dwTargetBandwidth, para.m_pFilterFunction, this, bSmooth, this);
    if (rv != CM_OK || !handle) {
        CM_ERROR_TRACE_THIS("CMmMultipleDataTransport::InitQosControl, Create QosControl Failed, " << rv);
        return nullptr;
    }
    f_UpdateTick pUpdateTick = &s_funUpdateTick;
    f_UpdateSeq pUpdateSeq = &s_funUpdateSequ;
    f_PeekFlag pPeekFlag = &s_funPeekFlag;
    f_UpdateFlag pUpdateFlag = &s_funUpdateFlag;
    DWORD confId = qos_param.m_confer_id;
    DWORD appType = para.m_dwFlowType;
    std::ostringstream desc;
    desc << "userid=" << qos_param.m_sevr_id;
    CCmString strDesc = desc.str() + ConnTypeText(m_dwTptType);
    pQosConlMan->SetOption(handle, QoS_UPDATE_TICK_OPT, reinterpret_cast<void*>(pUpdateTick));
    pQosConlMan->SetOption(handle, QoS_UPDATE_SEQ_OPT, reinterpret_cast<void*>(pUpdateSeq));
    pQosConlMan->SetOption(handle, QoS_PEEK_FLAG_OPT, reinterpret_cast<void*>(pPeekFlag));
    pQosConlMan->SetOption(handle, QoS_CONF_ID_OPT, &confId);
    pQosConlMan->SetOption(handle, QoS_UPDATE_FLAG_OPT, reinterpret_cast<void*>(pUpdateFlag));
    pQosConlMan->SetOption(handle, QoS_APPDATA_TYPE_OPT, &appType);
    pQosConlMan->SetOption(handle, QoS_EVA_ID, &strDesc);
    return handle;
}

void CMmMultipleDataTransport::SetQosOption(MM_SESSION_TYPE sess_type, DWORD opt_type, void* val_opt)
{
    S_HANDLE handle = FindQosHandle(sess_type);
    CQoSControlMananger* pQosConlMan = CQoSControlMananger::Instance();
    if (!handle || !pQosConlMan) {
        CM_ERROR_TRACE_THIS("CMmMultipleDataTransport::SetQosOption, sess_type: " << sess_type);
        return;
    }
    pQosConlMan->SetOption(handle, opt_type, val_opt);
}

void CMmMultipleDataTransport::QosControlReSet(DWORD sess_type)
{
    for (QosParaPairType& item : m_qos_gather) {
        if (item.m_SessType == sess_type) {
            DWORD pause = 1;
            if (CQoSControlMananger* pQosConlMan = CQoSControlMananger::Instance())
                pQosConlMan->SetOption(item.m_QosHandle, QoS_PAUSE_OPT, &pause);
            return;
        }
    }
    CM_WARNING_TRACE_THIS("CMmMultipleDataTransport::QosControlReSet, none, sess_type: " << sess_type);
}

void CMmMultipleDataTransport::UnRegisterQosControl(DWORD sess_type)
{
    for (auto it = m_qos_gather.begin(); it != m_qos_gather.end(); ++it) {
        if (it->m_SessType == sess_type) {
            if (CQoSControlMananger* pQosConlMan = CQoSControlMananger::Instance())
                pQosConlMan->UnregisterService(it->m_QosHandle);
            m_qos_gather.erase(it);
            return;
        }
    }
}

void CMmMultipleDataTransport::UninitQosControl()
{
    CQoSControlMananger* pQosConlMan = CQoSControlMananger::Instance();
    if (m_pNetFeedBackGen) {
        INetworkFeedbackGenerator* pGen = m_pNetFeedBackGen;
        m_pNetFeedBackGen = nullptr;
        if (pQosConlMan)
            pQosConlMan->DestroyGenerator(pGen);
    }
    // Each service goes before the filter it may call.
    while (!m_qos_gather.empty()) {
        if (pQosConlMan)
            pQosConlMan->UnregisterService(m_qos_gather.front().m_QosHandle);
        m_qos_gather.pop_front();
    }
}

CmResult CMmMultipleDataTransport::SendMultiMediaData(CCmMessageBlock* msg_block, DWORD sess_type)
{
    S_HANDLE handle = FindQosHandle(static_cast<MM_SESSION_TYPE>(sess_type));
    CQoSControlMananger* pQosConlMan = handle ? CQoSControlMananger::Instance() : nullptr;
    if (pQosConlMan && msg_block)
        return pQosConlMan->ForwardData(handle, *msg_block, QoSNowMs());
    return SendData(msg_block);
}

CmResult CMmMultipleDataTransport::SendData(CCmMessageBlock& aData, CCmTransportParameter* /*aPara*/)
{
    CM_ASSERTE_RETURN(m_pDataTransportProxy, CM_ERROR_FAILURE);
    return m_pDataTransportProxy->DispatchData(&aData);
}

CmResult CMmMultipleDataTransport::SendData(CCmMessageBlock* aData)
{
    CM_ASSERTE_RETURN(aData, CM_ERROR_FAILURE);
    CM_ASSERTE_RETURN(m_pDataTransportProxy, CM_ERROR_FAILURE);
    return m_pDataTransportProxy->DispatchData(aData);
}

CmResult CMmMultipleDataTransport::SendCommand(CCmMessageBlock* aData)
{
    CM_ASSERTE_RETURN(aData, CM_ERROR_FAILURE);
    CM_ASSERTE_RETURN(m_pDataTransportProxy, CM_ERROR_FAILURE);
    return m_pDataTransportProxy->DispatchCommand(aData);
}

CmResult CMmMultipleDataTransport::OnFeedback(CCmMessageBlock& msg, DWORD dwReserve)
{
    CMmQosControlPdu pdu(msg, m_dwAppDataType);
    CCmMessageBlock mb(pdu.GetLength());
    if (pdu.Encode(mb) != CM_OK) {
        CM_ERROR_TRACE_THIS("CMmMultipleDataTransport::OnFeedback, encode failed");
        return CM_ERROR_FAILURE;
    }
    if (dwReserve == 1)
        return SendCommand(&mb);
    if (dwReserve == 0)
        return SendData(&mb);
    CM_ASSERTE(FALSE);
    return CM_ERROR_FAILURE;
}

void CMmMultipleDataTransport::OnDataTptBindSucceed(DWORD _sev_id, DWORD _conf_id, DWORD dwTptType)
{
    m_dwTptType = dwTptType;
    CreateQosGenate(_sev_id, _conf_id);
}

void CMmMultipleDataTransport::CreateQosGenate(DWORD _sev_id, DWORD _conf_id)
{
    if (m_dwAppDataType == 8 || m_pNetFeedBackGen)
        return;
    CQoSControlMananger* pQosConlMan = CQoSControlMananger::Instance();
    CM_ASSERTE_RETURN_VOID(pQosConlMan);
    m_pNetFeedBackGen = pQosConlMan->CreateGenerator(&s_funPeekTick, &s_funPeekSequ, &s_funPeekFlag,
                                                     &s_funUpdateFlag, m_dwTptType == CMmDataTransport::TPT_UDP,
                                                     this);
    CM_ASSERTE_RETURN_VOID(m_pNetFeedBackGen);
    std::ostringstream id;
    id << "VDQQos, userid=" << _sev_id << ", confid=" << _conf_id;
    m_pNetFeedBackGen->SetID(CCmString(id.str()) + ConnTypeText(m_dwTptType));
}

DWORD CMmMultipleDataTransport::OnRecvAppDataNew(CCmMessageBlock* msg_block)
{
    if (!m_pNetFeedBackGen) {
        CM_WARNING_TRACE_THIS("CMmMultipleDataTransport::OnRecvAppData, Null");
        return 0;
    }
    INetworkFeedbackGenerator* pGen = m_pNetFeedBackGen;
    const int r = pGen->OnReceive(*msg_block, QoSNowMs());
    if (r != INetworkFeedbackGenerator::MONITOR_FEEDBACK)
        return static_cast<DWORD>(r);
    const DWORD jitter = pGen->GetJitter();
    const float loss = pGen->GetLossRate();
    const DWORD rate = pGen->GetReceiveRate();
    const DWORD hold = pGen->GetHoldTick();
    const DWORD latest = pGen->GetLatestTick();
    const DWORD loss1000 = QoSTruncDword(static_cast<double>(loss) * 1000.0);
    CMmQosControlParamPdu pdu(jitter, static_cast<WORD>(loss1000), latest, hold, rate);
    CCmMessageBlock mb(pdu.GetLength());
    const CmResult ret_code = pdu.Encode(mb);
    CM_ASSERTE_RETURN(ret_code == CM_OK, 0);
    SendData(&mb);
    const BYTE flow = FlowTypeMatch::FlowType(m_dwAppDataType);
    if (flow == 0)
        CM_ERROR_TRACE_THIS("CMmMultipleDataTransport::OnRecvAppData, app_type=" << m_dwAppDataType);
    if (m_pDataTransportProxy)
        m_pDataTransportProxy->OnMcsDownLinkStatus(jitter & 0xFFFF, loss1000, flow);
    return INetworkFeedbackGenerator::MONITOR_FEEDBACK;
}

void CMmMultipleDataTransport::OnRecvQosRept(CCmMessageBlock* msg_block)
{
    if (m_qos_gather.empty()) {
        CM_WARNING_TRACE_THIS("CMmMultipleDataTransport::OnRecvQosRept");
        return;
    }
    CMmQosControlParamPdu pdu;
    const CmResult res = pdu.Decode(*msg_block);
    CM_ASSERTE_RETURN_VOID(res == CM_OK);
    S_HANDLE this_handle = m_qos_gather.front().m_QosHandle;
    CM_ASSERTE_RETURN_VOID(this_handle);
    CQoSControlMananger* pQosConlMan = CQoSControlMananger::Instance();
    CM_ASSERTE_RETURN_VOID(pQosConlMan);
    const float loss = static_cast<float>(pdu.GetLossRate() / 1000.0);
    pQosConlMan->NetworkReport(this_handle, pdu.GetJitter(), loss, pdu.GetRecvedRate(), pdu.GetLastTick(),
                               pdu.GetHoldTick());
    DWORD rtt = 0;
    pQosConlMan->GetOption(this_handle, QoS_RTT_OPT, &rtt);
    if (m_pDataTransportProxy)
        m_pDataTransportProxy->OnMcsUplinkNetFeedBack(
            UpLinkNetFeedBackInfo(0, pdu.GetJitter() & 0xFFFF, rtt, pdu.GetRecvedRate(), loss));
}

void CMmMultipleDataTransport::OnRecvQosControlPdu(CCmMessageBlock* msg_block)
{
    CMmQosControlPdu pdu;
    const CmResult res = pdu.Decode(*msg_block);
    CM_ASSERTE_RETURN_VOID(res == CM_OK);
    OnRecvQosControlPduAnother(pdu.get_content());
}

void CMmMultipleDataTransport::OnRecvQosControlPduAnother(const CCmString& str_content)
{
    if (m_qos_gather.empty())
        return;
    S_HANDLE this_handle = m_qos_gather.front().m_QosHandle;
    CM_ASSERTE_RETURN_VOID(this_handle);
    CQoSControlMananger* pQosConlMan = CQoSControlMananger::Instance();
    CM_ASSERTE_RETURN_VOID(pQosConlMan);
    CCmMessageBlock mb(static_cast<DWORD>(str_content.size()), str_content.data(), CCmMessageBlock::DONT_DELETE,
                       static_cast<DWORD>(str_content.size()));
    pQosConlMan->Feedback(this_handle, mb, 0);
}

} // namespace _NEWCS_
