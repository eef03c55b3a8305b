// Rebuild engine, and the data transport's side of a rebuild: starting it,
// taking the new connection over, and ending it with its report.
#include "session/client/MmRebuildEngine.h"

#include <new>

#include "session/client/ConSecOptBase.h"
#include "session/pdu/MmSessionControlPDU.h"
#include "session/transport/CmConnectionManager.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmTrace.h"

namespace _NEWCS_ {

namespace {

// Over TCP the bind goes out once and a single 15 s shot ends the wait. A lost datagram is
// expected over UDP, so the bind is repeated there instead.
const CCmTimeValue kTcpRespTimeout(15, 0);
const CCmTimeValue kUdpRespInterval(0, 200000);
// The first 999 ticks re-send and the 1000th reports failure, so at 0.2 s a tick the UDP wait
// lasts about 200 s. OnTimer compares against this same count; change the two together.
constexpr DWORD kUdpRespTimes = 1000;
// Goes to OnRebuildResult as the connection kind when none is reported: after a failure, without a
// protocol change, or when the kind cannot be read.
constexpr BYTE kKindUnchanged = 255;

} // namespace

// pUpper is a plain pointer to the data transport that creates and deletes this engine. Its media
// data type and server kind are copied here, before DoConn starts the connection.
CMmRebuildEngine::CMmRebuildEngine(CCmConnectionManager* /*pConnectionManager*/, CMmDataTransport* pUpper,
                                   DWORD dwSessType)
    : m_pUpper(pUpper)
{
    m_SessInfo.m_sess_type = dwSessType;
    m_bIsCmdTransport = FALSE;
    if (pUpper) {
        m_dwMediaDataType = pUpper->GetMediaDataType();
        m_dwServerType = pUpper->IsKaven() ? 1 : 0;
    }
    CM_INFO_TRACE_THIS("CMmRebuildEngine::CMmRebuildEngine, session_type=" << dwSessType
                                                                           << ", media_data_type=" << m_dwMediaDataType);
}

CMmRebuildEngine::~CMmRebuildEngine()
{
    CM_INFO_TRACE_THIS("CMmRebuildEngine::~CMmRebuildEngine");
    // The timer calls back into this object, so it must not outlive it.
    m_IntelRespTimer.Cancel();
}

// CM_OK only means that the attempt has started; the outcome comes through OnConnectIndication. On
// an error the engine stays as it is, and Rebuild takes it down through IntelDisc.
CmResult CMmRebuildEngine::DoConn(const CCmInetAddr& addrUdp, const CCmInetAddr& addrTcp, const CCmInetAddr& addrTcp2,
                                  MM_SESSION_ENCRYPTION_TYPE cEncryptType, DWORD dwForceConnType,
                                  MM_SESSION_SERVER_TYPE byServerType, BOOL bDMZ, const CCmString& strDMZ,
                                  const GLW_DATA_HEADER& glwHeader, const CsRebuildSessInfo& sess_info)
{
    CCmConnectionManager* pManager = CCmConnectionManager::Instance();
    if (!pManager) {
        CM_ERROR_TRACE_THIS("CMmRebuildEngine::DoConn, ConnManger, Null");
        return CM_ERROR_NULL_POINTER;
    }
    if (pManager->CreateDetectionConnectionClient(m_pConnector.ParaOut()) != CM_OK || !m_pConnector.Get()) {
        CM_ERROR_TRACE_THIS("CMmRebuildEngine::DoConn, Error");
        return CM_ERROR_FAILURE;
    }
    // Type 16 differs twice: it connects with the playback flag set here, and IntelSendBind gives
    // it a plain bind request without the rebuild tag.
    const BOOL bPlayback = m_SessInfo.m_sess_type == 16;
    // InConnDataTpt gets the header by a non-const address while the caller's is const, so a local
    // copy is passed.
    GLW_DATA_HEADER header(glwHeader);
    InConnDataTpt(addrUdp, addrTcp, addrTcp2, EncryptFlagCheckOpt::IsEncrypted(cEncryptType) != 0, bPlayback, FALSE,
                  dwForceConnType, byServerType, &header, bDMZ, strDMZ);
    m_BuildStatus = BUILD_CONNECTING;
    m_SessInfo.m_user_id = sess_info.m_user_id;
    m_SessInfo.m_sess_id = sess_info.m_sess_id;
    m_SessInfo.m_sess_conf_id = sess_info.m_sess_conf_id;
    m_SessInfo.m_client_ver = sess_info.m_client_ver;
    m_SessInfo.m_prot_change = sess_info.m_prot_change;
    m_bConnected = FALSE;
    return CM_OK;
}

// btBeUdp is written only on success, so a caller can preset the value it wants for the failure
// case, as IntelOnConn does.
CmResult CMmRebuildEngine::GetTransptType(BYTE& btBeUdp)
{
    DWORD type = 0;
    if (!m_pTransport.Get() || m_pTransport->GetOption(CM_OPT_TRANSPORT_TRAN_TYPE, &type) != CM_OK) {
        CM_ERROR_TRACE_THIS("CMmRebuildEngine::GetTransptType, Error");
        return CM_ERROR_FAILURE;
    }
    // Only the UDP bit counts: a type word without it gives 0, whatever other bits it has.
    btBeUdp = (type & CCmConnectionManager::CTYPE_UDP) ? 1 : 0;
    return CM_OK;
}

void CMmRebuildEngine::OnConnectIndication(CmResult aResult, ICmTransport* pTransport,
                                           ICmAcceptorConnectorId* aRequestID)
{
    CM_INFO_TRACE_THIS("CMmRebuildEngine::OnConnectIndication, pTpt: " << (const void*)pTransport
                                                                       << ", result: " << aResult);
    if (aResult == CM_OK && pTransport) {
        m_bConnected = TRUE;
        DWORD limit = 0;
        // The send buffer length is set to 0 before the base class takes the transport and before
        // the bind is sent.
        pTransport->SetOption(CM_OPT_TRANSPORT_SEND_BUF_LEN, &limit);
    } else {
        m_bConnected = FALSE;
    }
    // The base class has to run first: the bind goes out through m_pTransport, which the engine
    // itself never fills in.
    CMmSessionTransport::OnConnectIndication(aResult, pTransport, aRequestID);
    // A transport that could not be opened fails at the bind.
    IntelOnConn(aResult);
}

// Both failure paths return right after NotifyFailed because that call normally deletes the
// engine. The timer is scheduled only once the bind has gone out.
void CMmRebuildEngine::IntelOnConn(CmResult aResult)
{
    if (aResult != CM_OK) {
        CM_ERROR_TRACE_THIS("CMmRebuildEngine::IntelOnConn, Conn Error: " << aResult);
        NotifyFailed();
        return;
    }
    if (IntelSendBind() != CM_OK) {
        CM_ERROR_TRACE_THIS("CMmRebuildEngine::IntelOnConn, SendBind Error");
        NotifyFailed();
        return;
    }
    m_BuildStatus = BUILD_BIND_SENT;
    BYTE btBeUdp = 1;
    // An unreadable connection type counts as UDP, so the bind is then repeated rather than sent
    // once.
    m_IsTcpConnType = GetTransptType(btBeUdp) == CM_OK && btBeUdp == 0;
    CM_INFO_TRACE_THIS("CMmRebuildEngine::IntelOnConn, istcp=" << m_IsTcpConnType);
    m_dwIntelTimes = 0;
    m_IntelRespTimer.Cancel();
    if (m_IsTcpConnType)
        m_IntelRespTimer.Schedule(this, kTcpRespTimeout, 1);
    else
        m_IntelRespTimer.Schedule(this, kUdpRespInterval, kUdpRespTimes);
}

// Builds a fresh request on each call, since the first bind, the timer and OnSend all come through
// here. A user id of 0 is refused, as nothing could be bound or reported under it.
CmResult CMmRebuildEngine::IntelSendBind()
{
    if (m_SessInfo.m_user_id == 0 || !m_pTransport.Get()) {
        CM_ERROR_TRACE_THIS("CMmRebuildEngine::IntelSendBind, Error");
        return CM_ERROR_FAILURE;
    }
    CmResult res;
    CCmMessageBlock* pmb = nullptr;
    if (m_SessInfo.m_sess_type == 16) {
        CMmBindDataChannelRequest req(m_SessInfo.m_user_id, m_SessInfo.m_sess_conf_id, m_SessInfo.m_sess_id);
        pmb = new CCmMessageBlock(req.GetLength());
        res = req.Encode(*pmb);
    } else {
        CMmBindRequestEx req(m_SessInfo.m_user_id, m_SessInfo.m_sess_conf_id, m_SessInfo.m_sess_id,
                             m_pUpper ? m_pUpper->GetAppDataType() : 0, m_SessInfo.m_client_ver, StMmRevedInfo());
        // The tag and the two features are set before GetLength, so that the block is sized for
        // the same request that Encode writes. The response says which features the server took
        // up.
        req.SetTagByRebuildTpt();
        req.SetCrcCheckFeature();
        req.SetNewKeyCheckFeature();
        CM_INFO_TRACE_THIS("CMmRebuildEngine::IntelSendBind, support new key");
        pmb = new CCmMessageBlock(req.GetLength());
        res = req.Encode(*pmb);
    }
    if (res != CM_OK) {
        delete pmb;
        // The block is freed first because this macro leaves the method; its condition is already
        // known to be false here.
        CM_ASSERTE_RETURN(res == CM_OK, CM_ERROR_FAILURE);
    }
    // The block stays with this method whatever Send returns, so it is deleted before the result
    // is looked at.
    res = Send(pmb);
    delete pmb;
    if (res != CM_OK) {
        CM_ERROR_TRACE_THIS("CMmRebuildEngine::IntelSendBind, res: " << res);
        return res;
    }
    return CM_OK;
}

// Repeats the bind without counting it in m_dwIntelTimes. A failure here does not end the rebuild;
// the response timer still limits the wait.
void CMmRebuildEngine::OnSend(ICmTransport* /*pTransport*/, CCmTransportParameter* /*aPara*/)
{
    CM_INFO_TRACE_THIS("CMmRebuildEngine::OnSend");
    IntelSendBind();
}

void CMmRebuildEngine::OnTimer(CCmTimerWrapperID* aId)
{
    CM_INFO_TRACE_THIS("CMmRebuildEngine::OnTimer, intimes=" << m_dwIntelTimes << ", istcp=" << m_IsTcpConnType);
    if (aId != &m_IntelRespTimer)
        return;
    // The TCP timer is scheduled for one shot, so its first tick already means that no response
    // came in time.
    if (m_IsTcpConnType) {
        NotifyFailed();
        return;
    }
    // The count is raised before the test: tick 999 gives 999 > 999, false, and re-sends; tick
    // 1000 gives 1000 > 999 and fails. That is also the last tick the timer was scheduled for.
    if (++m_dwIntelTimes > kUdpRespTimes - 1) {
        CM_WARNING_TRACE_THIS("CMmRebuildEngine::OnTimer, inteltimes=" << m_dwIntelTimes);
        NotifyFailed();
        return;
    }
    // A failed re-send is only traced, as the next tick tries again.
    if (IntelSendBind() != CM_OK)
        CM_WARNING_TRACE_THIS("CMmRebuildEngine::OnTimer, Send Error");
}

void CMmRebuildEngine::OnReceive(CCmMessageBlock& Data, ICmTransport* /*pTransport*/, CCmTransportParameter* /*aPara*/)
{
    BYTE type = 0;
    if (CMmSessionPDUBase::PeekType(Data, type) != CM_OK) {
        CM_ERROR_TRACE_THIS("CMmRebuildEngine::OnReceive, Peek Error");
        NotifyFailed();
        return;
    }
    if (type == MM_SESSION_PDU_TYPE_BIND_DATA_CHANNEL_RSPN || type == MM_SESSPDU_BIND_DATATPT_RESPNEW) {
        CMmSessionPDUBase base(MM_SESSION_PDU_TYPE_BASE);
        StMmBindResult result;
        // The common part is decoded first and the response body after it from the same block; a
        // failure of the first skips the second.
        if (base.Decode(Data) != CM_OK || MmDecodeBindResponse(type, Data, result) != CM_OK) {
            if (type == MM_SESSION_PDU_TYPE_BIND_DATA_CHANNEL_RSPN)
                CM_ERROR_TRACE_THIS("CMmRebuildEngine::OnReceive, decode response failed");
            else
                CM_ERROR_TRACE_THIS("CMmRebuildEngine::OnReceive, decode new response failed");
            NotifyFailed();
            return;
        }
        IntelOnBindResp(result);
        return;
    }
    CM_WARNING_TRACE_THIS("CMmRebuildEngine::OnReceive, " << type);
    if (!m_pUpper) {
        CM_ASSERTE(m_pUpper);
        return;
    }
    // What is not a bind response is handled by the data transport as if it had come in on its own
    // connection, so PDUs that arrive early are not lost.
    m_pUpper->OnReceive(Data, m_pTransport.Get(), nullptr);
}

void CMmRebuildEngine::IntelOnBindResp(const StMmBindResult& aResult)
{
    CM_INFO_TRACE_THIS("CMmRebuildEngine::IntelBindChanResp, crcenabled=" << aResult.bCrcCheck);
    // The timer stops before anything else, since each way out of here that reports to the data
    // transport ends the engine.
    m_IntelRespTimer.Cancel();
    if (aResult.cmReturnCode != CM_OK) {
        CM_ERROR_TRACE_THIS("CMmRebuildEngine::IntelBindChanResp, failed, retcode=" << aResult.cmReturnCode);
        NotifyFailed();
        return;
    }
    if (!m_pUpper) {
        CM_ERROR_TRACE_THIS("CMmRebuildEngine::OnBindResp, upper null");
        return;
    }
    // Both features are handed over before OnRebuild, which applies the CRC setting to the new
    // transport. They are only switched on here: a response without them leaves the data
    // transport's settings alone.
    if (aResult.bCrcCheck)
        m_pUpper->SetEnabledCrcCheck(TRUE);
    if (aResult.bNewKeyCheck)
        m_pUpper->SetEnabledNewKeyCheck(aResult.strNewKey);
    // The data transport ends the rebuild in this call: nothing of the
    // engine is touched after it.
    m_pUpper->OnRebuild(m_pConnector.Get(), m_pTransport.Get(), m_SessInfo.m_user_id);
}

// Losing the new connection at any stage fails the rebuild. The old connection belongs to the data
// transport and is not touched here.
void CMmRebuildEngine::OnDisconnect(CmResult aReason, ICmTransport* pTransport)
{
    CM_INFO_TRACE_THIS("CMmRebuildEngine::OnDisconnect, pTransport: " << (const void*)pTransport
                                                                      << ", res: " << aReason);
    NotifyFailed();
}

// Must be the last thing a method does: OnRebuildFailed leads to IntelDisc, which deletes this
// engine. Any member used afterwards would be freed memory.
void CMmRebuildEngine::NotifyFailed()
{
    m_BuildStatus = BUILD_IDLE;
    if (m_pUpper)
        m_pUpper->OnRebuildFailed(m_SessInfo.m_user_id);
}

void CMmRebuildEngine::ReSetIntel()
{
    m_IntelRespTimer.Cancel();
    m_dwIntelTimes = 0;
    // With the pointer cleared, a disconnect reported while the connection is being closed cannot
    // reach the data transport a second time through NotifyFailed.
    m_pUpper = nullptr;
    m_bConnected = FALSE;
    m_BuildStatus = BUILD_IDLE;
    m_IsTcpConnType = FALSE;
}

CmResult CMmRebuildEngine::Intel_DisConn(BOOL bDisconnect)
{
    CM_INFO_TRACE_THIS("CMmRebuildEngine::Intel_DisConn, " << bDisconnect);
    ReSetIntel();
    if (bDisconnect) {
        CMmSessionTransport::Disconnect(CM_OK);
    } else {
        // The data transport holds them now.
        m_pTransport = nullptr;
        m_pConnector = nullptr;
    }
    return CM_OK;
}

// ---- the data transport's side ----

CmResult CMmDataTransport::Rebuild(const CCmInetAddr& addrUdp, const CCmInetAddr& addrTcp, const CCmInetAddr& addrTcp2,
                                   MM_SESSION_ENCRYPTION_TYPE cEncryptType, DWORD dwForceConnType,
                                   MM_SESSION_SERVER_TYPE byServerType, const GLW_DATA_HEADER& glwHeader,
                                   const CsRebuildSessInfo& sess_info, BOOL bDMZ, const CCmString& strDMZ)
{
    // One rebuild runs at a time. A second request returns CM_OK but its addresses and session
    // info are dropped; the running rebuild makes the only report.
    if (m_pIntelEngine) {
        CM_WARNING_TRACE_THIS("CMmDataTransport::Rebuild, IntelEngine: " << (const void*)m_pIntelEngine);
        return CM_OK;
    }
    CM_INFO_TRACE_THIS("CMmDataTransport::Rebuild, conn_type: " << dwForceConnType << ", sess_type: "
                                                                << m_cSessionType);
    m_pIntelEngine = new (std::nothrow) CMmRebuildEngine(m_pConnectionManager, this, m_cSessionType);
    CM_ASSERTE_RETURN(m_pIntelEngine, CM_ERROR_NULL_POINTER);
    const CmResult rv = m_pIntelEngine->DoConn(addrUdp, addrTcp, addrTcp2, cEncryptType, dwForceConnType, byServerType,
                                               bDMZ, strDMZ, glwHeader, sess_info);
    if (rv != CM_OK) {
        CM_ERROR_TRACE_THIS("CMmDataTransport, Rebuild Error: " << rv);
        // The id is taken from the caller's info because DoConn copies it into the engine only
        // after its own checks have passed. IntelDisc may delete this object, so only the local rv
        // is used afterwards.
        IntelDisc(TRUE, sess_info.m_user_id);
        return rv;
    }
    return CM_OK;
}

BOOL CMmDataTransport::RebuildingByProtChange() const
{
    return m_pIntelEngine && m_pIntelEngine->ProtocolChange();
}

void CMmDataTransport::OnRebuild(ICmDetectionConnector* pConnector, ICmTransport* pTransport, const CMmSID& user_id)
{
    // The new transport is opened on this object before the old one is closed, so a failure here
    // still leaves the old connection in place.
    if (!pTransport || pTransport->OpenWithSink(static_cast<ICmTransportSink*>(this)) != CM_OK) {
        CM_ERROR_TRACE_THIS("CMmDataTransport::IntelBindChanResp, OpenWithSink Error");
        IntelDisc(TRUE, user_id);
        return;
    }
    // Hold the new ones before the old ones go.
    CCmComAutoPtr<ICmDetectionConnector> newConnector(pConnector);
    CCmComAutoPtr<ICmTransport> newTransport(pTransport);
    // The base class version is named so that only the old connection is closed, with none of the
    // handling a virtual call might add.
    CMmSessionTransport::Disconnect(CM_OK);
    m_pConnector = newConnector.Get();
    m_pTransport = newTransport.Get();
    m_bConnected = TRUE;
    // Needs the engine for its protocol flag, so it must come before IntelDisc deletes it.
    if (m_pIntelEngine && m_pIntelEngine->ProtocolChange())
        AssignConnType(pTransport);
    EnableCrcFeatureToTp();
    // With FALSE the engine drops its references without closing the connection, and IntelDisc
    // does not reach its OnDisconnect step, so the connection report can still follow.
    IntelDisc(FALSE, user_id);
    ReptConnInfoForUpper();
}

void CMmDataTransport::OnRebuildFailed(const CMmSID& user_id)
{
    IntelDisc(TRUE, user_id);
}

// Common end of a rebuild: bDisconnect TRUE means failure and closes the new connection, FALSE
// means it was taken over. The engine goes first, then the session manager is told.
void CMmDataTransport::IntelDisc(BOOL bDisconnect, const CMmSID& aUserId)
{
    // aUserId may be the engine's own, which goes below.
    const CMmSID user_id = aUserId;
    BOOL bProtChange = FALSE;
    if (m_pIntelEngine) {
        bProtChange = m_pIntelEngine->ProtocolChange();
        CM_INFO_TRACE_THIS("CMmDataTransport::IntelDisc, " << bDisconnect << ", prot_change: " << bProtChange);
        CMmRebuildEngine* pEngine = m_pIntelEngine;
        // Cleared before the engine is shut down, so that code called during the shutdown sees no
        // rebuild in progress.
        m_pIntelEngine = nullptr;
        pEngine->Intel_DisConn(bDisconnect);
        delete pEngine;
    }
    // Without a user id nobody can be told, and the disconnect below is skipped as well.
    if (user_id == 0)
        return;
    BYTE kind = kKindUnchanged;
    // The kind matters only after a successful protocol change. It is set back on an error because
    // the failed call may have written to it.
    if (!bDisconnect && bProtChange && GetTransptType(kind) != CM_OK)
        kind = kKindUnchanged;
    if (m_pClientSessionManager)
        m_pClientSessionManager->OnRebuildResult(user_id, bDisconnect ? CM_ERROR_FAILURE : CM_OK, kind, m_pDataTpProxy);
    // A failed protocol change gives up the old connection too, while a failed ordinary rebuild
    // leaves it in use.
    if (bDisconnect && bProtChange) {
        CM_ERROR_TRACE_THIS("CMmDataTransport::IntelDisc, error, disconnect");
        ICmTransport* pTpt = m_pTransport.Get();
        OnDisconnect(CM_OK, pTpt); // may delete this
    }
}

} // namespace _NEWCS_
