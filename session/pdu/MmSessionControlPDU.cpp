// Codecs of the session control PDUs.
#include "session/pdu/MmSessionControlPDU.h"

#include <cstdint>
#include <new>

#include "session/pdu/MmPduStream.h"
#include "toolkit/CmTrace.h"

namespace {

// Join fields after the 205 header, and the whole body of 11 and 49.
CmResult EncodeJoinFields(CCmByteStreamNetwork& os, MM_SESSION_ENCRYPTION_TYPE cEncryptType,
                          MM_SESSION_TYPE cSessionType, WORD wSequence, const BYTE* lpTicket, WORD wTicketLen,
                          BOOL bHaveUserInfo, const BYTE* lpUserInfo, WORD wUserInfoLen, DWORD dwSeqOfCreate)
{
    // The fixed part is 1 + 1 + 2 bytes here, a 2-byte length before each string, then 4 bytes
    // each for the creation sequence and the flag. With a type byte in front and no user
    // information, a 10-byte ticket gives 25 bytes, while GetLength of the type 49 request returns
    // 27.
    os << cEncryptType << cSessionType << wSequence;
    os.WriteString(reinterpret_cast<const char*>(lpTicket), wTicketLen);
    os << dwSeqOfCreate << bHaveUserInfo;
    // The flag goes out first because it alone tells the receiver whether another length and
    // string follow; when it is FALSE, not even a zero length is written.
    if (bHaveUserInfo)
        os.WriteString(reinterpret_cast<const char*>(lpUserInfo), wUserInfoLen);
    return MmStreamResult(os);
}

// A list whose count comes from the wire: the count is held against the bytes
// left before anything is allocated, every record must decode whole, and the
// PDU's list is replaced only by a list that decoded.
template <class Record>
CmResult DecodeList(CCmMessageBlock& aMb, DWORD dwCount, bool bAllocateEmpty, std::unique_ptr<Record[]>& aList,
                    DWORD& dwListNum, const char* lpszWho, const void* pThis)
{
    // Counts what is left in the whole chain, not just the first block, since the records may be
    // spread over several blocks.
    const DWORD dwLeft = aMb.GetChainedLength();
    // The product is taken in 64 bits: a count of 0x40000000 with 4-byte records would wrap to 0
    // in 32 bits and pass. With a minimum of 10 and 95 bytes left, a count of 9 passes (90) and 10
    // is refused (100).
    if (static_cast<uint64_t>(dwCount) * Record::MIN_ENCODED_LENGTH > dwLeft) {
        CM_ERROR_TRACE(lpszWho << ", count beyond the data, count=" << dwCount << " left=" << dwLeft
                               << " this=" << pThis);
        return CM_ERROR_FAILURE;
    }
    std::unique_ptr<Record[]> list;
    // For a count of 0 the caller chooses between a null pointer and an empty array; new[] with
    // size 0 still returns a non-null pointer, which must not be dereferenced.
    if (dwCount != 0 || bAllocateEmpty) {
        list.reset(new (std::nothrow) Record[dwCount]);
        if (!list)
            return CM_ERROR_FAILURE;
    }
    for (DWORD i = 0; i < dwCount; ++i) {
        // The check above used the minimum length only, so longer records can still run out of
        // data here. The local list is then freed and the PDU keeps its former list and count, but
        // the block has already been read up to this point.
        if (list[i].Decode(aMb) != CM_OK) {
            CM_ERROR_TRACE(lpszWho << ", record cut short, index=" << i << " count=" << dwCount
                                   << " this=" << pThis);
            return CM_ERROR_FAILURE;
        }
    }
    // Nothing after this can fail, so list and count change together. The old array is freed here,
    // which leaves pointers handed out earlier by GetChannelInfo or GetRosterInfo dangling.
    aList = std::move(list);
    dwListNum = dwCount;
    return CM_OK;
}

}  // namespace

// Stores the two pointers without copying the bytes. cType becomes the first byte on the wire,
// which lets derived requests share Encode and differ only in their type.
CMmSessionJoinPDURequest::CMmSessionJoinPDURequest(BYTE cType, MM_SESSION_ENCRYPTION_TYPE cEncryptType,
                                                   MM_SESSION_TYPE cSessionType, WORD wSequence,
                                                   const BYTE* lpTicket, WORD wTicketLen, const BYTE* lpUserInfo,
                                                   WORD wUserInfoLen, DWORD dwSeqOfCreate)
    : CMmSessionPDUBase(cType), m_lpTicket(lpTicket), m_wTicketLen(wTicketLen), m_lpUserInfo(lpUserInfo),
      m_wUserInfoLen(wUserInfoLen), m_cEncryptType(cEncryptType), m_cSessionType(cSessionType),
      m_wSequence(wSequence), m_dwSeqOfCreate(dwSeqOfCreate)
{
}

CmResult CMmSessionJoinPDURequest::Encode(CCmMessageBlock& aMb)
{
    // The pointer decides, not the length: a non-null pointer with length 0 sends TRUE and an
    // empty string, a null pointer sends FALSE and no string.
    m_bHaveUserInfo = m_lpUserInfo ? TRUE : FALSE;
    CCmByteStreamNetwork os(aMb);
    os << m_cType;
    return EncodeJoinFields(os, m_cEncryptType, m_cSessionType, m_wSequence, m_lpTicket, m_wTicketLen,
                            m_bHaveUserInfo, m_lpUserInfo, m_wUserInfoLen, m_dwSeqOfCreate);
}

CMmSessionJoinPDURequestRVN2Play::CMmSessionJoinPDURequestRVN2Play(
    MM_SESSION_ENCRYPTION_TYPE cEncryptType, MM_SESSION_TYPE cSessionType, WORD wSequence, const BYTE* lpTicket,
    WORD wTicketLen, const BYTE* lpUserInfo, WORD wUserInfoLen, DWORD dwSeqOfCreate)
    : CMmSessionJoinPDURequest(MM_SESSION_PDU_TYPE_JOIN_SESSION_RQST_RVN2_PLAY, cEncryptType, cSessionType, wSequence,
                               lpTicket, wTicketLen, lpUserInfo, wUserInfoLen, dwSeqOfCreate)
{
}

// m_stRevedInfo is a copy held by the PDU, unlike the ticket and the user information, which are
// only pointed at.
CMmCommPduJoinSessRequest::CMmCommPduJoinSessRequest(
    MM_SESSION_ENCRYPTION_TYPE cEncryptType, MM_SESSION_TYPE cSessionType, WORD wSequence, const BYTE* lpTicket,
    WORD wTicketLen, const BYTE* lpUserInfo, WORD wUserInfoLen, DWORD dwSeqOfCreate, DWORD dwRequiredVer,
    DWORD dwClientVer, DWORD dwSessFeatures, const StMmRevedInfo& stRevedInfo, BYTE btBoHost, BYTE btSubType)
    : CMmSessionPDUBase(MM_SESSION_PDU_TYPE_COMM_JOIN_REQUEST), m_lpTicket(lpTicket), m_wTicketLen(wTicketLen),
      m_lpUserInfo(lpUserInfo), m_wUserInfoLen(wUserInfoLen), m_cEncryptType(cEncryptType),
      m_cSessionType(cSessionType), m_wSequence(wSequence), m_dwSeqOfCreate(dwSeqOfCreate),
      m_dwRequiredVer(dwRequiredVer), m_dwClientVer(dwClientVer), m_dwSessFeatures(dwSessFeatures),
      m_stRevedInfo(stRevedInfo), m_btBoHost(btBoHost), m_btSubType(btSubType)
{
}

CmResult CMmCommPduJoinSessRequest::Encode(CCmMessageBlock& aMb)
{
    m_bHaveUserInfo = m_lpUserInfo ? TRUE : FALSE;
    CCmByteStreamNetwork os(aMb);
    // The three version and feature words must stay ahead of the reserved record, whose length
    // varies; the fields that follow have no fixed offset from the start of the PDU.
    os << m_cType << m_dwRequiredVer << m_dwClientVer << m_dwSessFeatures;
    // A reserved string too long for its length field would leave the record
    // out of the PDU while the fields after it still went in.
    if (os.IsGood() && m_stRevedInfo.Encode(aMb) != CM_OK) {
        CM_ERROR_TRACE_THIS("CMmCommPduJoinSessRequest::Encode, encode resvinfo failed");
        return CM_ERROR_FAILURE;
    }
    os << m_btBoHost << m_btSubType;
    // The join fields come last and in the same layout as in type 49, so a change to
    // EncodeJoinFields alters both requests.
    return EncodeJoinFields(os, m_cEncryptType, m_cSessionType, m_wSequence, m_lpTicket, m_wTicketLen,
                            m_bHaveUserInfo, m_lpUserInfo, m_wUserInfoLen, m_dwSeqOfCreate);
}

// Reading starts at the return code, so the type byte must already have been consumed by the
// caller.
CmResult CMmSessionJoinPDUResponse::Decode(CCmMessageBlock& aMb)
{
    CCmByteStreamNetwork is(aMb);
    is >> m_cmReturnCode;
    // Each identifier takes its 4 bytes from the block through a separate stream. The order of the
    // statements is therefore the wire order, and reads through is cannot be merged across these
    // calls.
    m_SessionID.Decode(aMb);
    m_UserID.Decode(aMb);
    is >> m_cSessionType >> m_dwConfID >> m_wPort >> m_dwSeqOfCreate;
    // Older servers end the PDU here. The rest of the whole chain counts, so
    // the PDU decodes alike however its bytes are split over blocks.
    if (is.IsGood() && aMb.GetChainedLength() >= 4)
        is >> m_dwServerVer;
    // With fewer than 4 bytes left the server version keeps its earlier value, 0 in a new object,
    // and the decode can still succeed; 1 to 3 trailing bytes stay unread.
    return MmStreamResult(is);
}

CMmSessionLeavePDURequest::CMmSessionLeavePDURequest(const CMmSID& sessionId, MM_CONFERENCE_ID dwConfID,
                                                     DWORD dwReason)
{
    // These members belong to base classes, so they are assigned here; a constructor's initializer
    // list cannot name inherited members.
    m_cType = MM_SESSION_PDU_TYPE_LEAVE_SESSION_RQST;
    m_SessionID = sessionId;
    m_dwConfID = dwConfID;
    m_dwReason = dwReason;
}

// Writes 1 + 4 + 4 + 4 = 13 bytes, the value GetLength returns; a field added here has to be
// counted there too.
CmResult CMmSessionLeavePDURequest::Encode(CCmMessageBlock& aMb) const
{
    CCmByteStreamNetwork os(aMb);
    os << m_cType;
    m_SessionID.Encode(aMb);
    os << m_dwConfID << m_dwReason;
    return MmStreamResult(os);
}

// The wire form carries no reason, so GetReason on a decoded response returns the initial 0.
CmResult CMmSessionLeavePDUResponse::Decode(CCmMessageBlock& aMb)
{
    CCmByteStreamNetwork is(aMb);
    is >> m_cmReturnCode;
    m_SessionID.Decode(aMb);
    is >> m_dwConfID;
    return MmStreamResult(is);
}

CMmChannelJoinAndLeavePDU::CMmChannelJoinAndLeavePDU(BYTE cType, const CMmSID& sessionId, const CMmSID& channelId,
                                                     const CMmSID& userId, MM_CONFERENCE_ID dwConfID)
    : CMmSessionPDUBase(cType), m_SessionID(sessionId), m_dwConfID(dwConfID), m_ChannelID(channelId),
      m_UserID(userId)
{
}

// Writes 1 + 5 * 4 = 21 bytes. The 17 of the base class GetLength leaves out dwLast, which is why
// both requests define a GetLength of their own.
CmResult CMmChannelJoinAndLeavePDU::EncodeRequest(CCmMessageBlock& aMb, DWORD dwLast) const
{
    CCmByteStreamNetwork os(aMb);
    os << m_cType;
    m_SessionID.Encode(aMb);
    m_ChannelID.Encode(aMb);
    m_UserID.Encode(aMb);
    os << m_dwConfID << dwLast;
    return MmStreamResult(os);
}

CMmChannelJoinPDURequest::CMmChannelJoinPDURequest(const CMmSID& sessionId, const CMmSID& channelId,
                                                   const CMmSID& userId, MM_CONFERENCE_ID dwConfID, BOOL bIsSrc)
    : CMmChannelJoinAndLeavePDU(MM_SESSION_PDU_TYPE_JOIN_CHANNEL_RQST, sessionId, channelId, userId, dwConfID),
      m_bIsSrc(bIsSrc)
{
}

// The reason travels in the slot where a join request has its source flag; only the type byte
// tells the receiver how to read that last word.
CMmChannelLeavePDURequest::CMmChannelLeavePDURequest(const CMmSID& sessionId, const CMmSID& channelId,
                                                     const CMmSID& userId, MM_CONFERENCE_ID dwConfID,
                                                     DWORD dwReason)
    : CMmChannelJoinAndLeavePDU(MM_SESSION_PDU_TYPE_LEAVE_CHANNEL_RQST, sessionId, channelId, userId, dwConfID),
      m_dwReason(dwReason)
{
}

// Reads the identifiers in the order EncodeRequest writes them, but with the return code in front
// and no last word after the conference.
CmResult CMmChannelJoinPDUResponse::Decode(CCmMessageBlock& aMb)
{
    CCmByteStreamNetwork is(aMb);
    is >> m_cmReturnCode;
    m_SessionID.Decode(aMb);
    m_ChannelID.Decode(aMb);
    m_UserID.Decode(aMb);
    is >> m_dwConfID;
    return MmStreamResult(is);
}

CMmChangeRoleRequest::CMmChangeRoleRequest(const CMmSID& sessionId, const CMmSID& userId,
                                           MM_CONFERENCE_ID dwConfID, DWORD dwRole)
{
    m_cType = MM_SESSION_PDU_TYPE_CHANGE_ROLE_RQST;
    m_SessionID = sessionId;
    m_UserID = userId;
    m_dwConfID = dwConfID;
    m_dwRole = dwRole;
}

CmResult CMmChangeRoleRequest::Encode(CCmMessageBlock& aMb) const
{
    CCmByteStreamNetwork os(aMb);
    os << m_cType;
    m_SessionID.Encode(aMb);
    m_UserID.Encode(aMb);
    // The conference goes before the role, although the members are declared the other way round;
    // the wire order is set here and not by the class layout.
    os << m_dwConfID << m_dwRole;
    return MmStreamResult(os);
}

CMmBindDataChannelRequest::CMmBindDataChannelRequest(const CMmSID& userId, MM_CONFERENCE_ID dwConfID,
                                                     const CMmSID& sessionId)
    : CMmSessionPDUBase(MM_SESSION_PDU_TYPE_BIND_DATA_CHANNEL_RQST), m_UserID(userId), m_SessionID(sessionId),
      m_dwConfID(dwConfID)
{
}

CmResult CMmBindDataChannelRequest::Encode(CCmMessageBlock& aMb) const
{
    CCmByteStreamNetwork os(aMb);
    os << m_cType;
    // The user comes before the session here, the reverse of the leave, channel and role requests.
    // All of these fields are 4 bytes wide, so swapping them would not change the length or fail
    // to encode.
    m_UserID.Encode(aMb);
    m_SessionID.Encode(aMb);
    os << m_dwConfID;
    return MmStreamResult(os);
}

// Keeps its own copy of the reserved record. The Set methods add their bits to that copy, so they
// must run before Encode; REBUILD_TAG and NEW_KEY_CHECK_FEATURE together add 0x5, and bits the
// caller had already set remain.
CMmBindRequestEx::CMmBindRequestEx(const CMmSID& userId, MM_CONFERENCE_ID dwConfId, const CMmSID& sessionId,
                                   MM_SESS_APPDATA_TYPE dwAppDataType, DWORD dwClientVer,
                                   const StMmRevedInfo& resvedInfo)
    : CMmSessionPDUBase(MM_SESSION_PDU_TYPE_BINDCHANN_REQUEST_EX), m_user_id(userId), m_session_id(sessionId),
      m_dwConfId(dwConfId), m_dwAppDataType(dwAppDataType), m_dwClientVer(dwClientVer), m_resved_info(resvedInfo)
{
}

CmResult CMmBindRequestEx::Encode(CCmMessageBlock& aMb) const
{
    CCmByteStreamNetwork os(aMb);
    os << m_cType;
    m_user_id.Encode(aMb);
    m_session_id.Encode(aMb);
    os << m_dwConfId << m_dwAppDataType << m_dwClientVer;
    // The stream has to be checked now, because from here on the result comes from the reserved
    // record alone and would not show that a fixed field was lost.
    if (!os.IsGood()) {
        CM_ERROR_TRACE_THIS("CMmBindRequestEx::Encode, failed");
        return CM_ERROR_FAILURE;
    }
    // If this fails, the 21 bytes of fixed fields are already in the block, so the block does not
    // hold a whole PDU.
    const CmResult rv = m_resved_info.Encode(aMb);
    if (rv != CM_OK) {
        CM_ERROR_TRACE_THIS("CMmBindRequestEx::Encode, encode resvinfo failed");
        return rv;
    }
    return CM_OK;
}

// Also serves as the first part of type 215, so a field added here would shift the reserved record
// that the derived class reads next.
CmResult CMmBindDataChannelResponse::Decode(CCmMessageBlock& aMb)
{
    CCmByteStreamNetwork is(aMb);
    is >> m_cmReturnCode;
    m_UserID.Decode(aMb);
    m_SessionID.Decode(aMb);
    is >> m_dwConfID;
    return MmStreamResult(is);
}

CmResult CMmBindDataTptResponseNew::Decode(CCmMessageBlock& aMb)
{
    // The qualified name is needed: a plain Decode would call this same method again without end.
    CmResult rv = CMmBindDataChannelResponse::Decode(aMb);
    if (rv != CM_OK) {
        CM_ERROR_TRACE_THIS("CMmBindDataTptResponseNew::Decode, decode base failed");
        return rv;
    }
    // The record directly follows the conference, so it can be read only after the base part. The
    // two feature queries have meaning only once this has succeeded.
    rv = m_reserved_info.Decode(aMb);
    if (rv != CM_OK) {
        CM_ERROR_TRACE_THIS("CMmBindDataTptResponseNew::Decode, decode resvinfo failed");
        return rv;
    }
    return CM_OK;
}

CmResult CMmChannelChangePDUResponse::Decode(CCmMessageBlock& aMb)
{
    CCmByteStreamNetwork is(aMb);
    m_SessionID.Decode(aMb);
    DWORD dwCount = 0;
    is >> m_dwConfID >> m_cChangeType >> dwCount;
    // dwCount comes from the wire and must not be used unless it was read whole.
    if (!is.IsGood())
        return CM_ERROR_FAILURE;
    // Passing true makes an empty list a non-null array, so callers must go by GetChannelNum and
    // not by the pointer. On failure the session, conference and change type are already new while
    // the list is still the former one.
    const CmResult rv = DecodeList(aMb, dwCount, true, m_pChannelInfo, m_dwChannelNum,
                                   "CMmChannelChangePDUResponse::Decode", this);
    if (rv == CM_OK)
        m_bDecode = TRUE;
    return rv;
}

CmResult CMmChannelSubscribePDUResponse::Decode(CCmMessageBlock& aMb)
{
    CCmByteStreamNetwork is(aMb);
    m_SessionID.Decode(aMb);
    m_ChannelID.Decode(aMb);
    is >> m_dwConfID >> m_bUse;
    return MmStreamResult(is);
}

// The change type comes ahead of the session here, whereas the channel list has it after the
// conference; the two decoders cannot share their header code.
CmResult CMmRosterChangePDUResponse::Decode(CCmMessageBlock& aMb)
{
    CCmByteStreamNetwork is(aMb);
    is >> m_cChangeType;
    m_SessionID.Decode(aMb);
    DWORD dwCount = 0;
    is >> m_dwConfID >> dwCount;
    if (!is.IsGood())
        return CM_ERROR_FAILURE;
    // Passing false leaves a null pointer for a count of 0, which also drops the list of an
    // earlier decode.
    const CmResult rv = DecodeList(aMb, dwCount, false, m_pRosterInfo, m_dwRosterNum,
                                   "CMmRosterChangePDUResponse::Decode", this);
    if (rv == CM_OK)
        m_bDecode = TRUE;
    return rv;
}

CmResult CMmSessionStatusPUDResponse::Decode(CCmMessageBlock& aMb)
{
    CCmByteStreamNetwork is(aMb);
    m_SessionID.Decode(aMb);
    is >> m_dwConfID >> m_cStatus;
    return MmStreamResult(is);
}

CMmPerfReptPDU::CMmPerfReptPDU(WORD wDelay, WORD wLossRate) : CMmSessionPDUBase(MM_SESSION_PDU_TYPE_PERF_RPT)
{
    m_stPerfRept.m_wDelay = wDelay;
    m_stPerfRept.m_wLossRate = wLossRate;
}

CmResult CMmPerfReptPDU::Decode(CCmMessageBlock& aMb)
{
    CCmByteStreamNetwork is(aMb);
    is >> m_stPerfRept.m_wDelay >> m_stPerfRept.m_wLossRate;
    return MmStreamResult(is);
}

CmResult CMmSessionRejectUserPDU::Decode(CCmMessageBlock& aMb)
{
    CCmByteStreamNetwork is(aMb);
    m_SessionID.Decode(aMb);
    m_UserID.Decode(aMb);
    is >> m_dwRejectReason >> m_btExtFlag;
    // The flag selects how the rest is read, so a short header must end the decode before the
    // switch.
    if (!is.IsGood())
        return CM_ERROR_FAILURE;
    switch (m_btExtFlag) {
    case 0:
        // Without an extension, the number and the string keep their former values; GetExtFlag
        // tells which of them belongs to this PDU.
        break;
    case 1:
        is >> m_dwExted;
        break;
    case 2:
        is >> m_strExted;
        break;
    // The form of an unknown extension, for example flag 3, cannot be told, so the PDU is refused
    // even though its identifiers and reason were read.
    default:
        CM_ASSERTE(FALSE);
        return CM_ERROR_FAILURE;
    }
    return MmStreamResult(is);
}

// The body is 1 + 3 * 4 + 4 + 6 * 2 = 29 bytes. The flow type comes first on the wire but last in
// StRecvStatus, so the structure cannot be filled by one block copy.
CmResult CMmRecvStausRptPDU::Decode(CCmMessageBlock& aMb)
{
    CCmByteStreamNetwork is(aMb);
    is >> m_stRecvStatus.m_btFlowType;
    m_ConfId.Decode(aMb);
    m_ServerId.Decode(aMb);
    m_RemoteServerID.Decode(aMb);
    is >> m_stRecvStatus.m_dwUserId >> m_stRecvStatus.m_wTcpGoodNum >> m_stRecvStatus.m_wTcpNormalNum
        >> m_stRecvStatus.m_wTcpBadNum >> m_stRecvStatus.m_wUdpGoodNum >> m_stRecvStatus.m_wUdpNormalNum
        >> m_stRecvStatus.m_wUdpBadNum;
    return MmStreamResult(is);
}

// Each time stamp comes before the value it belongs to, the reverse of the member order in
// MmSessionEncryptInfoEx. The fields are stored one by one, so after a failure the structure may
// mix new and former values.
CmResult CMmSessionServerEncryptInfoExPdu::Decode(CCmMessageBlock& aMb)
{
    CCmByteStreamNetwork is(aMb);
    m_sessionId.Decode(aMb);
    is >> m_encryptInfo.m_keyVersionTime >> m_encryptInfo.m_keyVersion >> m_encryptInfo.m_randomNumberTime
        >> m_encryptInfo.m_randomNumber >> m_encryptInfo.m_ivTime >> m_encryptInfo.m_iv;
    return MmStreamResult(is);
}
