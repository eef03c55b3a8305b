// Client session: the server's notices on the command transport that go
// on to the sink (channels, roster, reports, rejection, encryption
// announcement).
#include "crypto/MediaConfTicketFormat.h"
#include "crypto/NewMultMediaEncrypt.h"
#include "session/client/MmClientSession.h"
#include "toolkit/CmTrace.h"

namespace _NEWCS_ {

// Turns server notices into calls on m_pSink: a handler checks the PDU pointer, reads the fields
// it needs and passes them on, and a notice that finds no sink is dropped. Two notices take
// another path: a channel join goes to OnChannJoinCfm, and a rejection with the silent reason ends
// in SilentLeave. The encryption announcement also changes session state, since for voice it
// replaces m_pDecryption through InitEncryptEx before the sink hears of it.
// OnMCSVoipDataCombinedReceive later needs that object for packets flagged as enciphered.
void CMmClientSession::OnMCSChannelJoin(const CMmChannelJoinPDUResponse* cjResponse,
                                        CMmSessionTransport* /*pTransport*/)
{
    CM_ASSERTE_RETURN_VOID(cjResponse);
    // The qualified name calls the base class's GetReturnCode directly, whatever a derived
    // response class declares under the same name.
    const CmResult code = cjResponse->CMmSessionPDUResponse::GetReturnCode();
    CM_INFO_TRACE_THIS("CMmClientSession::OnMCSChannelJoin(), Return code = "
                       << code << ", sess_type: " << m_cSessionType << ", conf id: " << m_dwConfID
                       << ", channel id: " << cjResponse->GetChannelID().GetBuffer());
    OnChannJoinCfm(code, cjResponse->GetChannelID());
}

void CMmClientSession::OnMCSChannelChange(const CMmChannelChangePDUResponse* ccResponse,
                                          CMmSessionTransport* /*pTransport*/)
{
    CM_ASSERTE_RETURN_VOID(ccResponse);
    // Starts as null, so the sink gets a null pointer rather than an indeterminate one if the
    // getter sets nothing. Nothing here frees the list, and its entry count travels separately as
    // GetChannelNum.
    CMmChannelInfo* pInfo = nullptr;
    ccResponse->GetChannelInfo(pInfo);
    CM_INFO_TRACE_THIS("CMmClientSession::OnMCSChannelChange, Session type = "
                       << m_cSessionType << ", ChangeType = " << ccResponse->GetChangeType()
                       << ", SessionID = " << ccResponse->GetSessionID().GetBuffer()
                       << ", ChannelNum = " << ccResponse->GetChannelNum());
    if (m_pSink)
        m_pSink->OnChannelChanged(ccResponse->GetChangeType(), ccResponse->GetSessionID(), pInfo,
                                  ccResponse->GetChannelNum());
}

void CMmClientSession::OnMCSChannelSubscribe(const CMmChannelSubscribePDUResponse* csResponse,
                                             CMmSessionTransport* /*pTransport*/)
{
    CM_ASSERTE_RETURN_VOID(csResponse);
    CM_INFO_TRACE_THIS("CMmClientSession::OnMCSChannelSubscribe, SessionType = "
                       << m_cSessionType << ", channel id = " << csResponse->GetChannelID().GetBuffer());
    if (m_pSink)
        m_pSink->OnChannelSubscribe(csResponse->GetChannelID(), csResponse->IsUsed());
}

void CMmClientSession::OnMCSRosterChange(const CMmRosterChangePDUResponse* rcResponse,
                                         CMmSessionTransport* /*pTransport*/)
{
    CM_ASSERTE_RETURN_VOID(rcResponse);
    // Same pattern as in OnMCSChannelChange: null until the getter sets it, passed on with its
    // count and not freed here.
    CMmRosterInfo* pInfo = nullptr;
    rcResponse->GetRosterInfo(pInfo);
    if (m_pSink)
        m_pSink->OnRosterChanged(rcResponse->GetChangeType(), pInfo, rcResponse->GetRosterNum());
}

void CMmClientSession::OnMCSPerfRpt(const CMmPerfReptPDU* pPerfRptPdu, CMmSessionTransport* /*pTransport*/)
{
    CM_ASSERTE_RETURN_VOID(pPerfRptPdu != NULL);
    // The sink gets the address of the report itself, with no copy made here, so it should not be
    // kept beyond the call.
    if (m_pSink)
        m_pSink->OnPerfRept(&pPerfRptPdu->GetRerfRept());
}

void CMmClientSession::OnMCSBandWidthAdjust(const CMmRecvStausRptPDU* pRecvStatPDU,
                                            CMmSessionTransport* /*pTransport*/)
{
    CM_ASSERTE_RETURN_VOID(pRecvStatPDU != NULL);
    if (m_pSink) {
        // The status is copied into a local because the sink takes a pointer to it. That pointer
        // dies when this handler returns, so a sink that wants the values later must copy them.
        StRecvStatus status = pRecvStatPDU->GetRecvStatus();
        m_pSink->OnBandwidthAdjust(&status);
    }
}

void CMmClientSession::OnMcsRejectUser(const CMmSessionRejectUserPDU* pRejectUserPdu,
                                       CMmSessionTransport* /*pTransport*/)
{
    CM_ASSERTE_RETURN_VOID(pRejectUserPdu);
    CM_INFO_TRACE_THIS("CMmClientSession::OnMcsRejectUser, sess_id: "
                       << pRejectUserPdu->GetSessionID().GetBuffer() << ", sess_type: " << m_cSessionType
                       << ", user_id: " << pRejectUserPdu->GetUserID().GetBuffer() << ", status: "
                       << m_dwSessionStatus << ", res: " << pRejectUserPdu->GetRejectReason());
    // Just the silent reason makes the session leave. Any other reason reaches the assertion
    // below, whose condition is then false, and the session status is left as it is.
    if (pRejectUserPdu->GetRejectReason() == static_cast<DWORD>(MM_SESS_ERROR_REJECT_SILENT))
        SilentLeave(MM_SESS_ERROR_REJECT_SILENT);
    else
        CM_ASSERTE(pRejectUserPdu->GetRejectReason() == static_cast<DWORD>(MM_SESS_ERROR_REJECT_SILENT));
}

// Builds a new decryptor from the announced random number, IV and key version together with the
// session's own conference, site and meeting numbers. The result of Initialize is handed back to
// the caller.
CmResult CMmClientSession::InitEncryptEx(const MmSessionEncryptInfoEx* pMcsEncryptInfo)
{
    CM_INFO_TRACE_THIS("CMmClientSession::InitEncryptEx");
    CM_ASSERTE_RETURN(pMcsEncryptInfo, CM_ERROR_NULL_POINTER);
    // The session owns m_pDecryption, so an earlier announcement's object is released before it is
    // replaced; deleting null on the first call does nothing. Pointers to the old object are
    // invalid from here on.
    delete m_pDecryption;
    m_pDecryption = new CNewMultMediaEncrypt();
    // Initialize wants a writable byte pointer while the info is const, hence the local copy. An
    // empty IV is passed as null with length 0, which avoids taking the address of a first element
    // that does not exist.
    CCmString iv = pMcsEncryptInfo->m_iv;
    return m_pDecryption->Initialize(1, pMcsEncryptInfo->m_randomNumber.c_str(), nullptr, m_dwConfID, m_dwSiteID,
                                     m_dwMeetingKey, FALSE, 1536,
                                     iv.empty() ? nullptr : reinterpret_cast<LPBYTE>(&iv[0]),
                                     static_cast<int>(iv.size()), pMcsEncryptInfo->m_keyVersion);
}

// Forwards to the static CNewMultMediaEncrypt::CreateIV and touches no session state, so it does
// not depend on InitEncryptEx having run. dwIVLength is a reference that the callee can update.
CmResult CMmClientSession::CreateIV(BYTE* lpRandomNum, DWORD dwLenRandomNum, DWORD dwConfID, DWORD dwSiteID,
                                    DWORD dwMeetingNumber, BYTE* pIV, DWORD& dwIVLength)
{
    return CNewMultMediaEncrypt::CreateIV(lpRandomNum, dwLenRandomNum, dwConfID, dwSiteID, dwMeetingNumber, pIV,
                                          dwIVLength);
}

CmResult CMmClientSession::GetTicketVersion(BYTE* strTicket, DWORD dwInLength, BYTE& version)
{
    return CMediaConfTicketFormat::GetVersion(reinterpret_cast<const char*>(strTicket), dwInLength, version);
}

void CMmClientSession::SetServerType(int32_t lServerType)
{
    CM_INFO_TRACE_THIS("CMmClientSession::SetServerType, Server Type: " << lServerType << " , 1 means Kaven client.");
    m_lServerType = lServerType;
    // The member is set first, so it already holds the new type while SetServerType_RL runs.
    SetServerType_RL(lServerType);
}

void CMmClientSession::OnMcsEncryptInfo(const CMmSessionServerEncryptInfoExPdu* pMcsEncryptInfoPdu,
                                        CMmSessionTransport* /*pTransport*/)
{
    // Without a sink the whole announcement is dropped, so no decryptor is built either.
    if (!m_pSink) {
        CM_WARNING_TRACE_THIS("CMmClientSession::OnMcsEncryptInfo, m_pSink: Null");
        return;
    }
    CM_ASSERTE_RETURN_VOID(pMcsEncryptInfoPdu);
    MmSessionEncryptInfoEx info = pMcsEncryptInfoPdu->GetEncryptInfoEx();
    // Bit 2 of the encryption type must be set and the session must be of type 8. An encryption
    // type of 3 passes, as 3 & 2 is 2, while 1 gives 0 and leaves the current decryptor alone.
    if ((m_cEncryptType & 2) && m_cSessionType == 8) {
        CM_INFO_TRACE_THIS("CMmClientSession::OnMcsEncryptInfo, use MCS encrypt INFO to encrypt voip data!");
        InitEncryptEx(&info);
    }
    // The sink is told whether or not a decryptor was built. It gets a pointer to the local copy,
    // valid during the call.
    m_pSink->OnMcsEncryptInfo(&info);
}

} // namespace _NEWCS_
