// Command transport: candidates of the command connection and the dispatch
// of received session PDUs by type to the session manager.
#include "session/client/MmCommandTransport.h"

#include "session/client/ConSecOptBase.h"
#include "session/client/MmClientSessionManager.h"
#include "session/client/MmDataTransportProxy.h"
#include "session/pdu/MmQosControlPDU.h"
#include "session/transport/CmConnectionManager.h"
#include "toolkit/CmTimerWrapperID.h"
#include "toolkit/CmTrace.h"

namespace _NEWCS_ {

CMmCommandTransport::CMmCommandTransport(CCmConnectionManager* pConnectionManager,
                                         CMmClientSessionManager* pClientSessionManager, DWORD dwServerType)
    : m_pConnectionManager(pConnectionManager),
      m_pClientSessionManager(pClientSessionManager),
      m_BasePDU(MM_SESSION_PDU_TYPE_BASE)
{
    // These two members belong to the base class, so they cannot be set in the initializer list
    // above.
    m_bIsCmdTransport = TRUE;
    m_dwServerType = dwServerType;
    CM_INFO_TRACE_THIS("CMmCommandTransport::CMmCommandTransport()");
    CM_INFO_TRACE_THIS("CMmCommandTransport::CMmCommandTransport, ServerType " << dwServerType);
}

CMmCommandTransport::~CMmCommandTransport()
{
    CM_INFO_TRACE_THIS("CMmCommandTransport::~CMmCommandTransport()");
    // The qualified name fixes the call to this class's version, the one that is still valid while
    // the object is being destroyed.
    CMmCommandTransport::Disconnect(CM_OK);
}

// Only starts the attempt: CM_OK means that the candidates are running, and the outcome arrives
// later in OnConnectIndication. Types 1 and 2 go through a gateway and need pParam; other types
// connect directly and ignore pParam, bDMZ and strDMZ.
CmResult CMmCommandTransport::Connect(const CCmInetAddr& MCSAddr, MM_SESSION_ENCRYPTION_TYPE cEncryptType,
                                      DWORD dwConnType, BOOL bDMZ, CCmString strDMZ, MM_SESSION_SERVER_TYPE byType,
                                      void* pParam)
{
    CM_INFO_TRACE_THIS("CMmCommandTransport::Connect, conn_type: " << dwConnType << ", address: "
                                                                    << MCSAddr.GetHostName()
                                                                    << ", port: " << MCSAddr.GetPort());
    // The detection connector is created on the first call and kept for later ones. The second
    // Get() test covers a create call that reports success but leaves the pointer empty.
    if (!m_pConnector.Get()) {
        if (!m_pConnectionManager ||
            m_pConnectionManager->CreateDetectionConnectionClient(m_pConnector.ParaOut()) != CM_OK ||
            !m_pConnector.Get()) {
            CM_ERROR_TRACE_THIS("CMmCommandTransport::Connect(),create dectection client failed.");
            return CM_ERROR_FAILURE;
        }
    }
    if (byType != 1 && byType != 2) {
        CCmTimeValue now(0, 0);
        // If SSL is forced or the session is encrypted, no plain TCP candidate is offered, so the
        // detection cannot settle on one.
        if (dwConnType == FORCE_CONNTYPE_SSL || EncryptFlagCheckOpt::IsEncrypted(cEncryptType)) {
            m_pConnector->AddConnection(MM_CTYPE_CMD_SSL, MCSAddr, &now);
        } else {
            // TCP ranks first; SSL starts at once and TCP five seconds later
            // (the detection connector reads a negative delay as a start delay).
            CCmTimeValue later(-5, 0);
            m_pConnector->AddConnection(MM_CTYPE_CMD_TCP, MCSAddr, &later);
            m_pConnector->AddConnection(MM_CTYPE_CMD_SSL, MCSAddr, &now);
        }
    } else {
        // Checked before the cast below, which dereferences pParam as a GLW_DATA_HEADER.
        if (!pParam) {
            CM_ERROR_TRACE_THIS("CMmCommandTransport::Connect(),Param is needed for GLW or sslgateway.");
            return CM_ERROR_FAILURE;
        }
        CCmString preamble;
        // The preamble is built and validated before any candidate is added, so a header with
        // unacceptable text starts no connection.
        if (!MmBuildGlwPreamble(*static_cast<GLW_DATA_HEADER*>(pParam), bDMZ, strDMZ, IsKaven(), 0, preamble)) {
            CM_ERROR_TRACE_THIS("CMmCommandTransport::Connect(), control byte in the gateway facts");
            return CM_ERROR_FAILURE;
        }
        // MCSAddr is const and belongs to the caller, so the preamble is attached to a copy. Both
        // gateway candidates use this copy and start with no delay, unlike the staggered direct
        // pair.
        CCmInetAddr addr(MCSAddr);
        addr.SetUserData(preamble);
        addr.Lock();
        CCmTimeValue now(0, 0);
        m_pConnector->AddConnection(MM_CTYPE_GLW_SSL_FIRST, addr, &now);
        m_pConnector->AddConnection(MM_CTYPE_GLW_SSL_SECOND, addr, &now);
    }
    // The detection as a whole is given fifteen seconds, which leaves the TCP candidate about ten
    // after its five-second wait.
    CCmTimeValue timeout(15, 0);
    m_pConnector->StartDetectionConnect(this, &timeout);
    // Stays false until OnConnectIndication reports success; starting the detection does not count
    // as being connected.
    m_bConnected = FALSE;
    return CM_OK;
}

CmResult CMmCommandTransport::Disconnect(CmResult aReason)
{
    CM_INFO_TRACE_THIS("CMmCommandTransport::Disconnect, " << aReason);
    // The flag drops before the base class closes the connection, so code that runs during the
    // close already finds the transport unconnected.
    m_bConnected = FALSE;
    return CMmSessionTransport::Disconnect(aReason);
}

CmResult CMmCommandTransport::Send(CCmMessageBlock* pmbBlock)
{
    return CMmSessionTransport::Send(pmbBlock);
}

// The flag is set and the base class takes the transport before the manager is told, so whatever
// the manager does in response finds this object up to date. A failed attempt takes the same path,
// with the flag false.
void CMmCommandTransport::OnConnectIndication(CmResult aResult, ICmTransport* pTransport,
                                              ICmAcceptorConnectorId* aRequestID)
{
    CM_INFO_TRACE_THIS("CMmCommandTransport::OnConnectIndication(),aResult " << aResult << ",pTransport = "
                                                                              << (const void*)pTransport);
    m_bConnected = aResult == CM_OK;
    CMmSessionTransport::OnConnectIndication(aResult, pTransport, aRequestID);
    // The pointer is null once DeleteLater has run; a late result then goes no further.
    if (m_pClientSessionManager)
        m_pClientSessionManager->OnConnect(aResult, TRUE, this);
}

void CMmCommandTransport::OnReceive(CCmMessageBlock& Data, ICmTransport* /*pTransport*/,
                                    CCmTransportParameter* /*aPara*/)
{
    // A block too short for its type byte carries no PDU.
    if (m_BasePDU.Decode(Data) != CM_OK) {
        CM_WARNING_TRACE_THIS("CMmCommandTransport::OnReceive(), empty block dropped");
        return;
    }
    // Null after DeleteLater: PDUs that still arrive before the deletion are dropped here.
    CMmClientSessionManager* pMan = m_pClientSessionManager;
    if (!pMan)
        return;
    // The type byte alone selects the handler. Apart from the QoS control PDU, each handler gets
    // the block itself and does its own decoding.
    const BYTE type = m_BasePDU.GetPDUType();
    switch (type) {
    case MM_SESSION_PDU_TYPE_JOIN_SESSION_RSPN:
        CM_INFO_TRACE_THIS("CMmCommandTransport::OnReceive(),MM_SESSION_PDU_TYPE_JOIN_SESSION_RSPN,type = " << type);
        pMan->OnMCSSessionJoin(&Data, this);
        break;
    case MM_SESSION_PDU_TYPE_LEAVE_SESSION_RSPN:
        CM_INFO_TRACE_THIS("CMmCommandTransport::OnReceive(),MM_SESSION_PDU_TYPE_LEAVE_SESSION_RSPN,type = " << type);
        pMan->OnMCSSessionLeave(&Data, this);
        break;
    case MM_SESSION_PDU_TYPE_JOIN_CHANNEL_RSPN:
        CM_INFO_TRACE_THIS("CMmCommandTransport::OnReceive(),MM_SESSION_PDU_TYPE_JOIN_CHANNEL_RSPN,type = " << type);
        pMan->OnMCSChannelJoin(&Data, this);
        break;
    case MM_SESSION_PDU_TYPE_LEAVE_CHANNEL_RSPN:
        CM_INFO_TRACE_THIS("CMmCommandTransport::OnReceive(),MM_SESSION_PDU_TYPE_LEAVE_CHANNEL_RSPN,type = " << type);
        pMan->OnMCSChannelLeave(&Data, this);
        break;
    case MM_SESSION_PDU_TYPE_CHANNEL_CHANGED:
        CM_INFO_TRACE_THIS("CMmCommandTransport::OnReceive(),MM_SESSION_PDU_TYPE_CHANNEL_CHANGED,type = " << type);
        pMan->OnMCSChannelChange(&Data, this);
        break;
    case MM_SESSION_PDU_TYPE_CHANNEL_SUBSCRIBE:
        CM_INFO_TRACE_THIS("CMmCommandTransport::OnReceive(),MM_SESSION_PDU_TYPE_CHANNEL_SUBSCRIBE,type = " << type);
        pMan->OnMCSChannelSubscribe(&Data, this);
        break;
    case MM_SESSION_PDU_TYPE_ROSTER_CHANGED:
        pMan->OnMCSRosterChange(&Data, this);
        break;
    case MM_SESSION_PDU_TYPE_BIND_DATA_CHANNEL_RQST:
        CM_INFO_TRACE_THIS("CMmCommandTransport::OnReceive(),MM_SESSION_PDU_TYPE_BIND_DATA_CHANNEL_RQST,type = "
                           << type);
        CM_ERROR_TRACE_THIS("CMmCommandTransport::OnReceive(),MM_SESSION_PDU_TYPE_BIND_DATA_CHANNEL_RQST,type = "
                            << type);
        // With a null proxy the manager returns before it decodes the block, so no session sees
        // this PDU.
        pMan->OnMCSBindDataChannel(&Data, nullptr, nullptr);
        break;
    case MM_SESSION_PDU_TYPE_SESSION_STATUS:
        CM_INFO_TRACE_THIS("CMmCommandTransport::OnReceive(),MM_SESSION_PDU_TYPE_SESSION_STATUS,type = " << type);
        pMan->OnMCSSessionStatus(&Data, this);
        break;
    // Dropped without a trace; the separate case keeps this type from being logged as unknown
    // below.
    case 31:
        break;
    // Both command forms share one manager handler, which gets the block without being told which
    // type it was.
    case MM_SESSION_PDU_TYPE_APPLICATION_COMMAND_RVN2:
    case MM_SESSION_PDU_TYPE_APP_CMD_Q4:
        pMan->OnMCSCommandReceive(&Data, this);
        break;
    case MM_SESSION_PDU_TYPE_PERF_RPT:
        pMan->OnMCSPerfRpt(&Data, this);
        break;
    case MM_SESSION_PDU_TYPE_REJECT_USER:
        pMan->OnMcsRejectUser(&Data, this);
        break;
    case MM_SESSION_PDU_TYPE_RECV_STATUS_RPT:
        CM_INFO_TRACE_THIS("[PLC:SE]CMmCommandTransport::OnReceive(), MM_SESSION_PDU_TYPE_RECV_STATUS_RPT, In Q4");
        pMan->OnMCSBandWidthAdjust(&Data, this);
        break;
    case MM_SESSION_PDU_TYPE_SERVER_ENCRYPT_INFO_EX:
        pMan->OnMcsEncryptInfo(&Data, this);
        break;
    case MM_SESSION_PDU_QOSCONTROL:
        OnRecvQosControlPdu(Data);
        break;
    // An unknown type costs only its own block: the connection stays up and the next PDU is
    // handled as usual.
    default:
        CM_WARNING_TRACE_THIS("CMmCommandTransport::OnReceive(), Unknow head type = " << type);
        break;
    }
}

// Carries QoS control that arrived on the command link over to a data link. The application data
// type in the PDU picks the data proxy that belongs to this command transport, and only the
// content is passed on, without the PDU around it.
void CMmCommandTransport::OnRecvQosControlPdu(CCmMessageBlock& msg_block)
{
    CMmQosControlPdu pdu;
    const CmResult res = pdu.Decode(msg_block);
    CM_ASSERTE_RETURN_VOID(res == CM_OK);
    // A missing manager and a proxy that is not found both end up as null, so the single check
    // below covers the two.
    CMmDataTransportProxy* pDataTpt =
        m_pClientSessionManager
            ? m_pClientSessionManager->find_its_data_tpt(this, pdu.get_app_data_type())
            : nullptr;
    if (!pDataTpt) {
        CM_ERROR_TRACE_THIS("CMmCommandTransport::OnRecvQosControlPdu, app_type: " << pdu.get_app_data_type());
        return;
    }
    pDataTpt->OnRecvQosControlPduAnother(pdu.get_content());
}

void CMmCommandTransport::DeleteLater()
{
    // Cleared before the deletion is queued. The object lives on until the timer check, and its
    // callbacks test this pointer, so from here on they report nothing to a manager that may
    // itself be going away.
    m_pClientSessionManager = nullptr;
    MmDeleteTransportLater(this);
}

// This class keeps no message for a later try, so there is nothing to do when the connection can
// send again. The data transport uses the same callback to repeat its bind.
void CMmCommandTransport::OnSend(ICmTransport* /*pTransport*/, CCmTransportParameter* /*aPara*/)
{
}

void CMmCommandTransport::OnDisconnect(CmResult aReason, ICmTransport* pTransport)
{
    CM_INFO_TRACE_THIS("CMmCommandTransport::OnDisconnect() ,aReason = " << aReason << ",pTransport = "
                                                                          << (const void*)pTransport);
    // TRUE marks the failed link as the command connection. The reason is passed on unchanged, and
    // nothing is reported once DeleteLater has cleared the pointer.
    if (m_pClientSessionManager)
        m_pClientSessionManager->OnDisconnect(aReason, TRUE, this);
}

} // namespace _NEWCS_
