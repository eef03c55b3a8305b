// The service wrapper and the data forwarder.
#include "session/qos/ServiceWrapper.h"

#include "session/qos/BandwidthEvaluator.h"
#include "session/qos/QoSPdu.h"
#include "session/qos/QoSTrace.h"
#include "session/qos/SmoothSender.h"
#include "toolkit/CmInetAddr.h"
#include "toolkit/CmMessageBlock.h"

namespace {

// Carries a service's blocks and options down the QoS chain. The wrapper passes calls to its data
// forwarder, which reads a flag byte from the block with a function set by the caller and gives
// the block to the flow control, together with the next forwarder: the smooth sender if there is
// one, else m_pForward. Options are routed by command to the flow control, the smooth sender or
// m_pForward. Blocks are refused until QoS_PEEK_FLAG_OPT has been set and while the forwarder is
// paused. The wrapper also turns network type and WiFi level options into PDUs for the peer.
const DWORD kSmoothThroughput = 0x20000;

}  // namespace

CDataForward::CDataForward(IFilter* pFilter, BYTE byPriority, CFlowControl* pFlowControl, IDataForward* pForward,
                           BOOL bSmooth)
    : m_pFilter(pFilter),
      m_byPriority(byPriority),
      m_pFlowControl(pFlowControl),
      m_PeekFlag(nullptr),
      m_pForward(pForward),
      m_bPause(FALSE)
{
    CM_INFO_TRACE_THIS("CDataForward::CDataForward pFilter = "
                       << static_cast<const void*>(pFilter) << ", pFlowControl = "
                       << static_cast<const void*>(pFlowControl) << ", byPriority = " << byPriority
                       << ", m_pForward = " << static_cast<const void*>(pForward) << ", bSmooth = " << bSmooth);
    if (!pForward)
        QOS_ASSERT_TEXT("m_pForward");
    // The smooth sender has to exist before RegisterFilter below, because NextForward then names
    // it as the filter's way out.
    if (bSmooth)
        m_pSmoothForward = new CSmoothSender(kSmoothThroughput, pForward);
    if (!m_pFlowControl.Get()) {
        QOS_ASSERT_TEXT("m_pFlowControl");
        return;
    }
    m_pFlowControl->RegisterFilter(m_pFilter, m_byPriority, NextForward());
}

CDataForward::~CDataForward()
{
    CM_INFO_TRACE_THIS("CDataForward::~CDataForward () filter = " << static_cast<const void*>(m_pFilter));
    // Undoes the registration of the constructor while m_pFlowControl is still held. The filter is
    // a plain pointer that is not deleted here, so its owner must keep it alive until this has
    // run.
    if (m_pFlowControl.Get())
        m_pFlowControl->UnregisterFilter(m_pFilter);
}

CmResult CDataForward::ForwardData(CCmMessageBlock& aData, DWORD dwNow)
{
    if (m_bPause) {
        QOS_ASSERT_TEXT("!m_bPause");
        return CM_ERROR_FAILURE;
    }
    if (!m_PeekFlag) {
        QOS_ASSERT_TEXT("m_PeekFlag");
        return CM_ERROR_NULL_POINTER;
    }
    BYTE byFlag = 0;
    // The callback fills byFlag and answers 0 on success; on any other answer the block is not
    // forwarded.
    if (m_PeekFlag(aData, byFlag) != 0) {
        QOS_ASSERT_TEXT("0 == rv");
        return CM_ERROR_FAILURE;
    }
    if (!m_pFlowControl.Get()) {
        QOS_ASSERT_TEXT("m_pFlowControl");
        return CM_ERROR_FAILURE;
    }
    return m_pFlowControl->ForwardData(byFlag, aData, dwNow, NextForward(), m_pFilter);
}

CmResult CDataForward::SetOption(DWORD optCmd, void* optVal)
{
    switch (optCmd) {
    case QoS_PEEK_FLAG_OPT:
        if (!optVal) {
            QOS_ASSERT_TEXT("optVal");
            return CM_ERROR_INVALID_ARG;
        }
        // optVal is the function's address itself, not a pointer to a variable holding it, unlike
        // the options that are read through the pointer.
        m_PeekFlag = reinterpret_cast<f_PeekFlag>(optVal);
        return CM_OK;
    // These options end at the flow control and are not handed to the next forwarder.
    case QoS_BW_OPT:
    case QoS_DROP_FLAG_OPT:
    case QoS_PRIORITY_LEVELS_OPT:
    case QoS_TIGHT_PRIORITY_OPT:
    case QoS_NET_TYPE_OPT:
    case QoS_WIFI_LEVEL_OPT:
        if (!m_pFlowControl.Get()) {
            QOS_ASSERT_TEXT("m_pFlowControl");
            return CM_ERROR_FAILURE;
        }
        return m_pFlowControl->SetOption(optCmd, optVal);
    // This option goes to both: the flow control's answer is ignored, and after the break the
    // answer of m_pForward is returned.
    case QoS_EVA_ID:
        if (!m_pFlowControl.Get()) {
            QOS_ASSERT_TEXT("m_pFlowControl");
            return CM_ERROR_FAILURE;
        }
        m_pFlowControl->SetOption(optCmd, optVal);
        break;
    case QoS_MIN_OUTPUT_OPT:
    case QoS_MIN_CACHE_OPT:
    case QoS_DOWNSTREAM_OPT:
        // Without a smooth sender the setting is dropped with a warning and still answered CM_OK,
        // so a caller need not know whether smoothing is on. GetOption answers a failure in that
        // case.
        if (m_pSmoothForward.Get())
            m_pSmoothForward->SetOption(optCmd, optVal);
        else
            CM_WARNING_TRACE_THIS("CDataForward::SetOption smooth send has not been enabled, optCmd = " << optCmd);
        return CM_OK;
    default:
        break;
    }
    if (!m_pForward.Get()) {
        QOS_ASSERT_TEXT("m_pForward");
        return CM_ERROR_FAILURE;
    }
    return m_pForward->SetOption(optCmd, optVal);
}

CmResult CDataForward::GetOption(DWORD optCmd, void* optVal)
{
    switch (optCmd) {
    case QoS_BW_OPT:
    case QoS_PRIORITY_LEVELS_OPT:
    case QoS_TIGHT_PRIORITY_OPT:
    case QoS_INPUT_RATE_OPT:
    case QoS_OUTPUT_RATE_OPT:
        if (!m_pFlowControl.Get()) {
            QOS_ASSERT_TEXT("m_pFlowControl");
            return CM_ERROR_FAILURE;
        }
        return m_pFlowControl->GetOption(optCmd, optVal);
    case QoS_MAX_CACHE_OPT:
    case QoS_MIN_CACHE_OPT:
    case QoS_DOWNSTREAM_OPT:
        if (!m_pSmoothForward.Get()) {
            CM_WARNING_TRACE_THIS("CDataForward::GetOption smooth send has not been enabled, optCmd = " << optCmd);
            return CM_ERROR_FAILURE;
        }
        m_pSmoothForward->GetOption(optCmd, optVal);
        return CM_OK;
    case QoS_FLOW_CONTROL_OPT:
        // The caller receives the plain pointer and no reference is added here, so it must not
        // release it.
        if (!optVal) {
            QOS_ASSERT_TEXT("optVal");
            return CM_ERROR_FAILURE;
        }
        *static_cast<CFlowControl**>(optVal) = m_pFlowControl.Get();
        return CM_OK;
    default:
        if (!m_pForward.Get()) {
            QOS_ASSERT_TEXT("m_pForward");
            return CM_ERROR_FAILURE;
        }
        return m_pForward->GetOption(optCmd, optVal);
    }
}

CmResult CDataForward::SetPaused(BOOL bPause)
{
    // Pausing twice, or resuming while not paused, is refused, so the flow control sees
    // alternating Pause and UnPause calls from here.
    if (m_bPause == bPause) {
        const char* pszExpr = bPause ? "!m_bPause" : "m_bPause";
        QOS_ASSERT_TEXT(pszExpr);
        return CM_ERROR_FAILURE;
    }
    m_bPause = bPause;
    if (!m_pFlowControl.Get()) {
        QOS_ASSERT_TEXT("m_pFlowControl");
        return CM_ERROR_FAILURE;
    }
    if (!m_pFilter) {
        QOS_ASSERT_TEXT("m_pFilter");
        return CM_ERROR_FAILURE;
    }
    if (bPause)
        m_pFlowControl->Pause(m_pFilter);
    else
        m_pFlowControl->UnPause(m_pFilter);
    // The pause goes straight to m_pForward, past the smooth sender, and its answer does not
    // change the result.
    if (m_pForward.Get()) {
        BOOL bValue = bPause;
        m_pForward->SetOption(QoS_PAUSE_OPT, &bValue);
    }
    return CM_OK;
}

CmResult CDataForward::Pause()
{
    return SetPaused(TRUE);
}

CmResult CDataForward::UnPause()
{
    return SetPaused(FALSE);
}

CmResult CDataForward::WithEvaluator(BOOL bCreate, BOOL bNotify)
{
    if (!m_pFlowControl.Get()) {
        QOS_ASSERT_TEXT("m_pFlowControl");
        return CM_ERROR_FAILURE;
    }
    // Starts as null because GetOption writes the evaluator through the address; if nothing is
    // written, the check below catches it.
    CBandwidthEvaluator* pEva = nullptr;
    m_pFlowControl->GetOption(QoS_BW_EVALUATOR_OPT, &pEva);
    if (!pEva) {
        QOS_ASSERT_TEXT("pEva");
        return CM_ERROR_FAILURE;
    }
    if (bCreate)
        pEva->CreateSnapshot(bNotify);
    else
        pEva->RecoverLatestSnapshot(bNotify);
    return CM_OK;
}

CmResult CDataForward::CreateSnapshot(BOOL bNotify)
{
    return WithEvaluator(TRUE, bNotify);
}

CmResult CDataForward::RecoverLatestSnapshot(BOOL bNotify)
{
    return WithEvaluator(FALSE, bNotify);
}

CServiceWrapper::CServiceWrapper(IDataForwardEx* pDataForward, ICmTransport* pTransport,
                                 IQoSFeedbackSink* pQoSFeedbackSink)
    : m_pDataForward(pDataForward),
      m_pTransport(pTransport),
      m_dwIp4Addr(0),
      m_bUDPMode(FALSE),
      m_pQoSFeedbackSink(pQoSFeedbackSink),
      m_NetType(CQoSControlManangerDefs::LAN_NET),
      m_nLevel(0)
{
    CM_INFO_TRACE_THIS("CServiceWrapper::CServiceWrapper pDataForward = "
                       << static_cast<const void*>(pDataForward) << ", pTransport = "
                       << static_cast<const void*>(pTransport)
                       << ", pQoSFeedbackSink = " << static_cast<const void*>(pQoSFeedbackSink));
    if (!pDataForward)
        QOS_ASSERT_TEXT("m_pDataForward");
    if (!pTransport) {
        QOS_ASSERT_TEXT("m_pTransport");
        return;
    }
    // The answer of GetOption is not checked, so the zero start value makes a transport that
    // reports no type count as not UDP.
    DWORD dwType = 0;
    pTransport->GetOption(CM_OPT_TRANSPORT_TRAN_TYPE, &dwType);
    // Only bit 0x2 decides: a type of 6 sets the flag, a type of 5 does not.
    m_bUDPMode = (dwType & 0x2) ? TRUE : FALSE;
    // For a peer that is not IPv4, m_dwIp4Addr stays 0 and GetKeyInfo answers 0; GetPeerAddr still
    // gives the address that was read.
    if (pTransport->GetOption(CM_OPT_TRANSPORT_PEER_ADDR, &m_PeerAddr) == CM_OK && m_PeerAddr.GetType() == AF_INET)
        m_dwIp4Addr = m_PeerAddr.GetIpAddrIn4Bytes();
}

CServiceWrapper::~CServiceWrapper()
{
    CM_INFO_TRACE_THIS("CServiceWrapper::~CServiceWrapper");
}

void CServiceWrapper::GetKeyInfo(DWORD& dwIp4Addr, BOOL& bUDP) const
{
    dwIp4Addr = m_dwIp4Addr;
    bUDP = m_bUDPMode;
}

CmResult CServiceWrapper::ForwardData(CCmMessageBlock& aData, DWORD dwNow)
{
    if (!m_pDataForward.Get()) {
        QOS_ASSERT_TEXT("m_pDataForward");
        return CM_ERROR_FAILURE;
    }
    return m_pDataForward->ForwardData(aData, dwNow);
}

// The sink is used unchecked, so the caller must have tested it, as SetOption does. The length
// comes from the caller because GetLength is static: asked through the base type it would answer
// 5, not the 6 bytes of these two PDUs.
void CServiceWrapper::NotifyPeer(CQoSPduBase& pdu, DWORD dwLength, const char* pszWhat)
{
    CCmMessageBlock block(dwLength);
    pdu.Encode(block);
    if (pdu.IsOK())
        m_pQoSFeedbackSink->OnFeedback(block, 1);
    else
        CM_ERROR_TRACE_THIS("CServiceWrapper::SetOption encode " << pszWhat << " PDU failed");
}

CmResult CServiceWrapper::SetOption(DWORD optCmd, void* optVal)
{
    if (!m_pDataForward.Get()) {
        QOS_ASSERT_TEXT("m_pDataForward");
        return CM_ERROR_FAILURE;
    }
    if (!optVal) {
        QOS_ASSERT_TEXT("optVal");
        return CM_ERROR_FAILURE;
    }
    // The peer is told first, then the same option goes to the forwarder at the end, even if the
    // PDU could not be encoded.
    if (optCmd == QoS_NET_TYPE_OPT || optCmd == QoS_WIFI_LEVEL_OPT) {
        if (!m_pQoSFeedbackSink) {
            QOS_ASSERT_TEXT("m_pQoSFeedbackSink");
            return CM_ERROR_FAILURE;
        }
        if (optCmd == QoS_NET_TYPE_OPT) {
            // The network type is read as a DWORD and cut to its low byte for the PDU, while the
            // WiFi level below is read as a single BYTE. Callers must pass a pointer to the
            // matching size.
            CQoSNetTypeNotify pdu(static_cast<BYTE>(*static_cast<DWORD*>(optVal)), 0, CQoSPduBase::QoS_NET_TYPE);
            NotifyPeer(pdu, CQoSNetTypeNotify::GetLength(), "Notification");
        } else {
            CQoSWIFIEng pdu(*static_cast<BYTE*>(optVal), 0, CQoSPduBase::QoS_WIFI_ENG);
            NotifyPeer(pdu, CQoSWIFIEng::GetLength(), "wifi energy");
        }
    } else if (optCmd == QoS_TRANSPORT) {
        // Setting the same transport again is only traced. In both cases the option travels on,
        // and CDataForward's default case hands it to m_pForward.
        if (m_pTransport == optVal)
            QOS_ASSERT_TEXT("m_pTransport != optVal");
        m_pTransport = static_cast<ICmTransport*>(optVal);
    }
    return m_pDataForward->SetOption(optCmd, optVal);
}

CmResult CServiceWrapper::GetOption(DWORD optCmd, void* optVal)
{
    // Answered from the wrapper's own member before the forwarder is checked, so it works without
    // a forwarder.
    if (optCmd == QoS_TRANSPORT) {
        if (!optVal)
            return CM_ERROR_FAILURE;
        *static_cast<ICmTransport**>(optVal) = m_pTransport;
        return CM_OK;
    }
    if (!m_pDataForward.Get()) {
        QOS_ASSERT_TEXT("m_pDataForward");
        return CM_ERROR_FAILURE;
    }
    return m_pDataForward->GetOption(optCmd, optVal);
}

CmResult CServiceWrapper::Pause()
{
    if (!m_pDataForward.Get()) {
        QOS_ASSERT_TEXT("m_pDataForward");
        return CM_ERROR_FAILURE;
    }
    // CDataForward answers a second Pause without an UnPause between them with a failure, which is
    // passed back unchanged.
    return m_pDataForward->Pause();
}

CmResult CServiceWrapper::UnPause()
{
    if (!m_pDataForward.Get()) {
        QOS_ASSERT_TEXT("m_pDataForward");
        return CM_ERROR_FAILURE;
    }
    return m_pDataForward->UnPause();
}

CmResult CServiceWrapper::CreateSnapshot(BOOL bNotify)
{
    if (!m_pDataForward.Get()) {
        QOS_ASSERT_TEXT("m_pDataForward");
        return CM_ERROR_FAILURE;
    }
    // CDataForward takes this to the bandwidth evaluator that it asks its flow control for.
    return m_pDataForward->CreateSnapshot(bNotify);
}

CmResult CServiceWrapper::RecoverLatestSnapshot(BOOL bNotify)
{
    if (!m_pDataForward.Get()) {
        QOS_ASSERT_TEXT("m_pDataForward");
        return CM_ERROR_FAILURE;
    }
    return m_pDataForward->RecoverLatestSnapshot(bNotify);
}

CmResult CServiceWrapper::SetNetType(CQoSControlManangerDefs::QOS_NET_TYPE aType)
{
    if (!m_pDataForward.Get()) {
        QOS_ASSERT_TEXT("m_pDataForward");
        return CM_ERROR_FAILURE;
    }
    // LAN_NET is the starting value, so setting it first changes nothing and sends no option.
    if (aType == m_NetType)
        return CM_OK;
    CM_INFO_TRACE_THIS("CServiceWrapper::SetNetType aType = " << static_cast<int>(aType)
                                                              << ", m_NetType = " << static_cast<int>(m_NetType));
    m_NetType = aType;
    DWORD dwType = m_NetType;
    // Goes to the forwarder directly and not through this class's SetOption, so no PDU is sent to
    // the peer. The option is read through a DWORD pointer, hence the local copy of the enum.
    return m_pDataForward->SetOption(QoS_NET_TYPE_OPT, &dwType);
}

CmResult CServiceWrapper::SetWiFiEng(BYTE nLevel)
{
    // A level is accepted only after SetNetType has set WIFI_NET.
    if (m_NetType != CQoSControlManangerDefs::WIFI_NET) {
        QOS_ASSERT_TEXT("m_NetType == CQoSControlMananger::WIFI_NET");
        return CM_ERROR_FAILURE;
    }
    if (!m_pDataForward.Get()) {
        QOS_ASSERT_TEXT("m_pDataForward");
        return CM_ERROR_FAILURE;
    }
    // The level starts at 0, so a first call with 0 answers CM_OK without sending the option.
    if (nLevel == m_nLevel)
        return CM_OK;
    CM_INFO_TRACE_THIS("CServiceWrapper::SetWiFiEng nLevel = " << nLevel << ", m_nLevel = " << m_nLevel);
    m_nLevel = nLevel;
    // Like SetNetType, this leaves the peer untold; the option takes the address of a BYTE, which
    // m_nLevel is.
    return m_pDataForward->SetOption(QoS_WIFI_LEVEL_OPT, &m_nLevel);
}
