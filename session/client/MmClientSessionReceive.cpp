// Media data in: the session manager picks the session of a combined voice,
// video, room-video or media-streaming PDU by its session id and the data
// transport it came on (voice by the transport alone), and the session hands
// the payload to its sink, deciphering voice after its clear header.
#include "crypto/NewMultMediaEncrypt.h"
#include "session/client/MmClientSession.h"
#include "session/client/MmClientSessionManager.h"
#include "session/client/MmDataTransportProxy.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmTrace.h"

namespace _NEWCS_ {

namespace {

// The clear head of an enciphered voice payload, as the sender leaves it.
constexpr DWORD kClearVoiceBytes = 17;

// Gives the sinks the writable pointer type they take without copying the payload. The pointer
// lives as long as the string, and writing through it would change the string itself. Callers pass
// the length separately, so an empty string goes out with length 0.
BYTE* BytesOf(const CCmString& aText)
{
    return reinterpret_cast<BYTE*>(const_cast<char*>(aText.data()));
}

} // namespace

// ---- the session's handlers ----

void CMmClientSession::OnRecvData(CMmSID SourceID, MM_SESSION_FLOW_TYPE cFlowType, MM_SEESION_PRIORITY_TYPE cPriority,
                                  WORD wIndex, DWORD dwLength, BYTE* lpData)
{
    CM_ASSERTE_RETURN_VOID(m_pSink);
    m_pSink->OnReceiveData(SourceID, cFlowType, cPriority, wIndex, dwLength, lpData);
}

void CMmClientSession::OnMCSDataReceive(const CMmAppDataPduQ4* adPDU, CMmSessionTransport* /*pTransport*/)
{
    CM_ASSERTE_RETURN_VOID(adPDU);
    // A reference into the PDU, not a copy, so the bytes handed to the sink are valid while the
    // PDU lives.
    const CCmString& data = adPDU->GetData();
    OnRecvData(adPDU->GetID(), adPDU->GetFlowControlType(), adPDU->GetPriority(), adPDU->GetIndex(),
               static_cast<DWORD>(data.size()), BytesOf(data));
}

void CMmClientSession::OnMCSVoipDataCombinedReceive(CMmSID ChannelID, BOOL /*bFlag*/, DWORD dwRRNum,
                                                    const CCmString& pstrData, CMmSessionTransport* /*pTransport*/)
{
    BYTE* pData = BytesOf(pstrData);
    DWORD dwLen = static_cast<DWORD>(pstrData.size());
    // The flag is looked for in the low 16 bits alone: 0x00030001 is tested as 0x0001. If it is
    // not set, the payload goes to the sink as it came.
    if (DataEncyFlagOpt::GetEncyFlag(static_cast<WORD>(dwRRNum))) {
        // InitEncryptEx must have created the decryptor before a flagged packet arrives; otherwise
        // the packet is dropped.
        CM_ASSERTE_RETURN_VOID(m_pDecryption);
        LPBYTE pOut = nullptr;
        DWORD dwOut = 0;
        // The clear head is passed as a length so that the decryptor knows where the enciphered
        // part begins. In a packet of 117 bytes, 100 bytes follow the 17 clear ones.
        const CmResult res = m_pDecryption->MultiMediaDataDecrypt(pData, dwLen, pOut, dwOut, kClearVoiceBytes);
        // A packet that fails to decrypt is dropped here, so its enciphered bytes do not reach the
        // sink.
        CM_ASSERTE_RETURN_VOID(res == CM_OK);
        pData = pOut;
        dwLen = dwOut;
    }
    // Voice packets are reported with fixed values: flow type 1, priority 2 and index 0. Pointer
    // and length are those of the decrypted data if the packet was flagged.
    OnRecvData(ChannelID, 1, 2, 0, dwLen, pData);
}

void CMmClientSession::OnMcsRoomlinkDataRecv(const CMmPduRoomlinkVideoData* p_data,
                                             CMmSessionTransport* /*pTransport*/)
{
    CM_ASSERTE_RETURN_VOID(p_data);
    const CCmString& data = p_data->GetRecvedData();
    // Priority and index are passed as 0; the flow type is the one in the PDU.
    OnRecvData(p_data->GetID(), p_data->GetFlowType(), 0, 0, static_cast<DWORD>(data.size()), BytesOf(data));
}

// Uses the sink's separate video call, which takes the channel id as well as the source id,
// instead of going through OnRecvData.
void CMmClientSession::OnMcsRecvSvcData(CMmAppDataSvcEngine* svc_data)
{
    CM_ASSERTE_RETURN_VOID(svc_data);
    CM_ASSERTE_RETURN_VOID(m_pSink);
    const CCmString& data = svc_data->GetRecvedData();
    m_pSink->OnReceiveVideoData(svc_data->GetChannelId(), svc_data->GetSourceId(), 0, 0, 0,
                                static_cast<DWORD>(data.size()), BytesOf(data), 0);
}

void CMmClientSession::OnMcsRecvMediaStreamingData(AppMediaStreamingData* media_streaming_data)
{
    CM_ASSERTE_RETURN_VOID(media_streaming_data);
    CM_ASSERTE_RETURN_VOID(m_pSink);
    const CCmString& data = media_streaming_data->GetRecvedData();
    // Calls the sink directly with the arguments OnRecvData would pass, priority and index being
    // 0.
    m_pSink->OnReceiveData(media_streaming_data->GetSourceId(), media_streaming_data->GetFlowType(), 0, 0,
                           static_cast<DWORD>(data.size()), BytesOf(data));
}

void CMmClientSession::OnMCSRtcpDataReceive(const CMmApplicationRTCPDataPDU* arPDU,
                                            CMmSessionTransport* /*pTransport*/)
{
    CM_ASSERTE_RETURN_VOID(arPDU);
    CM_ASSERTE_RETURN_VOID(m_pSink);
    const CCmString& data = arPDU->GetData();
    m_pSink->OnReceiveRTCPData(arPDU->GetSourceID(), arPDU->GetTrafficType(), static_cast<WORD>(data.size()),
                               BytesOf(data));
}

// ---- the manager's routing ----

void CMmClientSessionManager::OnMCSVoipDataCombinedReceive(CCmMessageBlock* pmb, IMmDataTptOwner* pProxy,
                                                           CMmDataTransport* /*pDataTpt*/)
{
    CM_ASSERTE_RETURN_VOID(pmb);
    CM_ASSERTE_RETURN_VOID(pProxy);
    CMmVOIPDataCombinedPDUQ4 pdu;
    // The PDU is decoded once, before any session is chosen; on failure the message is logged and
    // dropped.
    if (pdu.Decode(*pmb) != CM_OK) {
        CM_ERROR_TRACE_THIS("CMmClientSessionManager::OnMCSVoipDataCombinedReceive, Decode Error");
        return;
    }
    CMmClientSession* pTarget = nullptr;
    for (CMmClientSession* pSess : m_SessionVector) {
        // The first session of type 8 on this transport takes the voice, so the search relies on a
        // transport having one such session.
        if (pSess->m_cSessionType == 8 && pSess->IsSameDataTpt(pProxy)) {
            pTarget = pSess;
            break;
        }
    }
    if (!pTarget) {
        CM_WARNING_TRACE_THIS("CMmClientSessionManager::OnMCSVoipDataCombinedReceive");
        return;
    }
    // Read once, as channel and record flag apply to every packet of the PDU. The flag is what the
    // session tests for encryption.
    const CMmSID channel = pdu.GetChannelID();
    const DWORD dwRecordFlag = pdu.GetRecordFlag();
    // Starts at 1 to enter the loop and is then set by GetPacket. If that reports 2, 1 and 0 in
    // turn, three packets are delivered and the loop ends.
    BYTE cLeft = 1;
    while (cLeft > 0) {
        CCmString packet;
        // A bad packet ends the loop, but the packets before it have already been delivered.
        if (pdu.GetPacket(packet, &cLeft) != CM_OK) {
            CM_ERROR_TRACE_THIS("CMmClientSessionManager::OnMCSVoipDataCombinedReceive, channid="
                                << channel.GetBuffer());
            return;
        }
        // The sink may end the session inside the call.
        if (!IsAlive(pTarget))
            return;
        pTarget->OnMCSVoipDataCombinedReceive(channel, FALSE, dwRecordFlag, packet, pTarget->GetDataTptByIt(pProxy));
    }
}

// Finds the video session by session id and transport together, so a PDU naming a session that
// does not hold this transport is logged and dropped.
void CMmClientSessionManager::OnMcsSvcEngineDataRecv(CCmMessageBlock* pmb, IMmDataTptOwner* pProxy)
{
    CM_ASSERTE_RETURN_VOID(pmb);
    CMmAppDataSvcEngine pdu;
    if (pdu.Decode(*pmb) != CM_OK) {
        CM_ERROR_TRACE_THIS("OnMcsSvcEngineDataRecv, Decode Error");
        // A PDU that cannot be decoded gives no session id to search by, so the notice is routed
        // by the transport alone.
        NotifyBadVideoData(pProxy);
        return;
    }
    if (CMmClientSession* pSess = FindBySessionAndData(pdu.GetSessionId(), pProxy)) {
        // The PDU is a local object, so the session and its sink can use its payload during this
        // call but not after it.
        pSess->OnMcsRecvSvcData(&pdu);
        return;
    }
    CM_ERROR_TRACE_THIS("OnMcsSvcEngineDataRecv, SessionId: " << pdu.GetSessionId().GetBuffer()
                                                              << ", SourceId: " << pdu.GetSourceId().GetBuffer());
}

void CMmClientSessionManager::NotifyBadVideoData(IMmDataTptOwner* p_Tpt)
{
    for (CMmClientSession* pSess : HoldersOf(p_Tpt)) {
        // The first holder of type 4 is told and the search stops; if there is none, nothing
        // happens.
        if (pSess->m_cSessionType == 4) {
            pSess->NotifyBadVideoData();
            return;
        }
    }
}

// Same routing as for SVC data, except that a decoding failure is logged without telling a
// session.
void CMmClientSessionManager::OnMcsRoomlinkDataRecv(CCmMessageBlock* pmb, IMmDataTptOwner* pProxy)
{
    CM_ASSERTE_RETURN_VOID(pmb);
    CMmPduRoomlinkVideoData pdu;
    if (pdu.Decode(*pmb) != CM_OK) {
        CM_ERROR_TRACE_THIS("CMmClientSessionManager::OnMcsRoomlinkDataRecv, Decode Error");
        return;
    }
    if (CMmClientSession* pSess = FindBySessionAndData(pdu.GetSessionID(), pProxy)) {
        pSess->OnMcsRoomlinkDataRecv(&pdu, pSess->GetDataTptByIt(pProxy));
        return;
    }
    CM_WARNING_TRACE_THIS("CMmClientSessionManager::OnMcsRoomlinkDataRecv, no session, sess_id: "
                          << pdu.GetSessionID().GetBuffer() << ", p_tpt: " << (const void*)pProxy);
}

void CMmClientSessionManager::OnMcsMediaStreamingDataRecv(CCmMessageBlock* pmb, IMmDataTptOwner* pProxy)
{
    CM_ASSERTE_RETURN_VOID(pmb);
    AppMediaStreamingData pdu;
    const CmResult res = pdu.Decode(*pmb);
    // A PDU that fails to decode is dropped before its session id is read.
    CM_ASSERTE_RETURN_VOID(res == CM_OK);
    if (CMmClientSession* pSess = FindBySessionAndData(pdu.GetSessionId(), pProxy)) {
        pSess->OnMcsRecvMediaStreamingData(&pdu);
        return;
    }
    CM_WARNING_TRACE_THIS("recv_media_streaming_data, error, sess_id: " << pdu.GetSessionId().GetBuffer()
                                                                        << ", p_tpt: " << (const void*)pProxy);
}

} // namespace _NEWCS_
