// Client session: media data out. One call makes one data PDU of the
// session type's form (combined voice 72, video 80, media streaming 209) in
// one message block and hands it to the data transport of its application
// data type; voice payloads are enciphered after their clear header.
#include <memory>

#include "crypto/NewMultMediaEncrypt.h"
#include "session/client/MmClientSession.h"
#include "session/client/MmDataTransport.h"
#include "session/client/MmDataTransportProxy.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmTrace.h"

namespace _NEWCS_ {

namespace {

// The clear head of an enciphered voice payload.
constexpr DWORD kClearVoiceBytes = 17;
// The video and streaming PDUs carry the payload length in 16 bits.
constexpr DWORD kMaxPayload = 0xFFFF;

// The PDU in one block of its length; null (traced) when it does not encode.
template <class Pdu>
std::unique_ptr<CCmMessageBlock> Encoded(Pdu&& pdu)
{
    std::unique_ptr<CCmMessageBlock> mb(new CCmMessageBlock(pdu.GetLength()));
    const CmResult res = pdu.Encode(*mb);
    CM_ASSERTE_RETURN(res == CM_OK, nullptr);
    return mb;
}

} // namespace

CmResult CMmClientSession::SendData(CMmSID DestID, MM_SESSION_SEND_TYPE cSendType, MM_SESSION_FLOW_TYPE cFlowType,
                                    MM_SEESION_PRIORITY_TYPE cPriority, WORD wIndex, DWORD dwLength, BYTE* lpData,
                                    WORD wRVNFlag, WORD wEnergy)
{
    if (m_dwSessionStatus != MM_SESS_STATUS_BOUND)
        return CM_ERROR_FAILURE;
    const DWORD dwDataFlag = (m_cSessionType == 4 || m_cSessionType == 32) ? 1 : 0;
    return SendDataNew(DestID, cSendType, cFlowType, cPriority, wIndex, dwLength, lpData, wRVNFlag, wEnergy,
                       dwDataFlag);
}

CmResult CMmClientSession::SendDataNew(CMmSID DestID, MM_SESSION_SEND_TYPE cSendType, MM_SESSION_FLOW_TYPE cFlowType,
                                       MM_SEESION_PRIORITY_TYPE /*cPriority*/, WORD /*wIndex*/, DWORD dwLength,
                                       BYTE* lpData, WORD wRVNFlag, WORD wEnergy, DWORD dwDataFlag)
{
    if (m_dwSessionStatus != MM_SESS_STATUS_BOUND)
        return CM_ERROR_FAILURE;
    const DWORD app_data_type = FlowTypeMatch::AppDataType(cFlowType);
    if (app_data_type == 0 || !(app_data_type & m_dwAppDataType)) {
        CM_ERROR_TRACE_THIS("send_data, flow_type, " << cFlowType << ", sess_type: " << m_cSessionType
                                                     << ", app_data_type: " << app_data_type
                                                     << ", m_app_data_type: " << m_dwAppDataType);
        return CM_ERROR_FAILURE;
    }
    // A payload the PDU's length field cannot hold is refused, never cut.
    if (dwLength > kMaxPayload || (!lpData && dwLength)) {
        CM_ERROR_TRACE_THIS("send_data, length: " << dwLength << ", sess_type: " << m_cSessionType);
        return CM_ERROR_FAILURE;
    }
    const BYTE process_flag = static_cast<BYTE>(dwDataFlag & 0xFF);
    std::unique_ptr<CCmMessageBlock> mb;
    CMmDataTransportProxy* p_data_tpt = nullptr;
    switch (m_cSessionType) {
    case 8: {
        LPBYTE pPayload = lpData;
        DWORD dwPayload = dwLength;
        if (m_pDecryption) {
            const CmResult res =
                m_pDecryption->MultiMediaDataEncrypt(lpData, dwLength, pPayload, dwPayload, kClearVoiceBytes);
            CM_ASSERTE_RETURN(res == CM_OK, CM_ERROR_FAILURE);
            DataEncyFlagOpt::SetEncyFlag(wRVNFlag);
        }
        CMmVOIPDataCombinedPDUQ4 pdu(DestID, wRVNFlag, FALSE, wEnergy);
        const CmResult res = pdu.AddPacket(pPayload, dwPayload);
        CM_ASSERTE_RETURN(res == CM_OK, CM_ERROR_FAILURE);
        mb = Encoded(pdu);
        break;
    }
    case 4:
        mb = Encoded(CMmAppDataSvcEngine(wRVNFlag, m_UserID, DestID, cSendType, m_SessionID, lpData,
                                         static_cast<WORD>(dwLength), 1, cFlowType, process_flag));
        p_data_tpt = GetDataTpt();
        break;
    case 32:
        mb = Encoded(AppMediaStreamingData(wRVNFlag, cFlowType, m_SessionID, m_UserID, DestID, cSendType,
                                           static_cast<WORD>(dwLength), lpData, process_flag, 0));
        // The transport of the flow's own type, not of the session's set.
        p_data_tpt = GetDataTptByAppDataType(app_data_type);
        break;
    default:
        CM_ASSERTE_RETURN(FALSE, CM_ERROR_FAILURE);
    }
    if (!mb)
        return CM_ERROR_FAILURE;
    // Voice is handed to its transport under the send lock, which the reset
    // takes too.
    std::unique_ptr<CCmMutexGuardT<CCmMutexThread>> guard;
    if (m_cSessionType == 8) {
        guard.reset(new CCmMutexGuardT<CCmMutexThread>(m_SendMutex));
        p_data_tpt = GetDataTpt();
    }
    CM_ASSERTE_RETURN(p_data_tpt, CM_ERROR_NULL_POINTER);
    const CmResult res = p_data_tpt->SendMultiMediaData(mb.get(), m_cSessionType);
    CM_ASSERTE_RETURN(res == CM_OK, CM_ERROR_FAILURE);
    return CM_OK;
}

// RTCP reports have no PDU in this client: they are taken and dropped in
// every state.
CmResult CMmClientSession::SendRTCPData(CMmSID /*SourceID*/, WORD /*wLength*/, MM_SESSION_TRAFFIC_TYPE /*cTrafficType*/,
                                        BOOL /*bIsRR*/, BYTE* /*lpData*/)
{
    return CM_OK;
}

} // namespace _NEWCS_
