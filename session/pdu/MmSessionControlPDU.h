// Session control PDUs: joining and leaving sessions and channels, roles,
// binding data connections, and the server's reports on channels, roster,
// status, performance, receive quality, rejected users and the per-meeting
// encryption material. Requests are encoded, the server's PDUs decoded.
#pragma once

#include <memory>

#include "session/pdu/MmSessionPDU.h"

// Join request; the client sends it as type 49 or 205, never as 11. A PDU
// built for sending points at the caller's ticket and user information,
// which must stay alive until Encode has run.
class CMmSessionJoinPDURequest : public CMmSessionPDUBase
{
public:
    CMmSessionJoinPDURequest() : CMmSessionPDUBase(MM_SESSION_PDU_TYPE_JOIN_SESSION_RQST) {}

    // 2 more than Encode writes when there is no user information.
    DWORD GetLength() const { return 17 + m_wTicketLen + m_wUserInfoLen; }
    // Notes whether user information goes out, then writes the PDU.
    CmResult Encode(CCmMessageBlock& aMb);

protected:
    CMmSessionJoinPDURequest(BYTE cType, MM_SESSION_ENCRYPTION_TYPE cEncryptType, MM_SESSION_TYPE cSessionType,
                             WORD wSequence, const BYTE* lpTicket, WORD wTicketLen, const BYTE* lpUserInfo,
                             WORD wUserInfoLen, DWORD dwSeqOfCreate);

    const BYTE* m_lpTicket = nullptr;
    WORD m_wTicketLen = 0;
    const BYTE* m_lpUserInfo = nullptr;
    WORD m_wUserInfoLen = 0;
    MM_SESSION_ENCRYPTION_TYPE m_cEncryptType = 0;
    MM_SESSION_TYPE m_cSessionType = 0;
    WORD m_wSequence = 0;
    BOOL m_bHaveUserInfo = TRUE;
    DWORD m_dwSeqOfCreate = 0;
    // Only a request that was decoded would fill these.
    CCmString m_strTicket;
    CCmString m_strUserInfo;
};

// Join of a recording playback session (type 49).
class CMmSessionJoinPDURequestRVN2Play : public CMmSessionJoinPDURequest
{
public:
    CMmSessionJoinPDURequestRVN2Play(MM_SESSION_ENCRYPTION_TYPE cEncryptType, MM_SESSION_TYPE cSessionType,
                                     WORD wSequence, const BYTE* lpTicket, WORD wTicketLen, const BYTE* lpUserInfo,
                                     WORD wUserInfoLen, DWORD dwSeqOfCreate);
};

// The common join request (type 205), sent for every other session type.
class CMmCommPduJoinSessRequest : public CMmSessionPDUBase
{
public:
    CMmCommPduJoinSessRequest(MM_SESSION_ENCRYPTION_TYPE cEncryptType, MM_SESSION_TYPE cSessionType, WORD wSequence,
                              const BYTE* lpTicket, WORD wTicketLen, const BYTE* lpUserInfo, WORD wUserInfoLen,
                              DWORD dwSeqOfCreate, DWORD dwRequiredVer, DWORD dwClientVer, DWORD dwSessFeatures,
                              const StMmRevedInfo& stRevedInfo, BYTE btBoHost, BYTE btSubType);

    // 2 more than Encode writes when there is no user information.
    DWORD GetLength() const { return 31 + m_stRevedInfo.GetLength() + m_wTicketLen + m_wUserInfoLen; }
    // Notes whether user information goes out, then writes the PDU.
    CmResult Encode(CCmMessageBlock& aMb);

private:
    const BYTE* m_lpTicket;
    WORD m_wTicketLen;
    const BYTE* m_lpUserInfo;
    WORD m_wUserInfoLen;
    MM_SESSION_ENCRYPTION_TYPE m_cEncryptType;
    MM_SESSION_TYPE m_cSessionType;
    WORD m_wSequence;
    BOOL m_bHaveUserInfo = TRUE;
    DWORD m_dwSeqOfCreate;
    // Only a request that was decoded would fill these.
    CCmString m_strTicket;
    CCmString m_strUserInfo;
    DWORD m_dwRequiredVer;
    DWORD m_dwClientVer;
    DWORD m_dwSessFeatures;
    StMmRevedInfo m_stRevedInfo;
    BYTE m_btBoHost;
    BYTE m_btSubType;
};

// Join response (type 12); the server version at its end is optional.
class CMmSessionJoinPDUResponse : public CMmSessionPDUResponse
{
public:
    CMmSessionJoinPDUResponse() : CMmSessionPDUResponse(MM_SESSION_PDU_TYPE_JOIN_SESSION_RSPN) {}

    CmResult Decode(CCmMessageBlock& aMb);

    const CMmSID& GetSessionID() const { return m_SessionID; }
    const CMmSID& GetUserID() const { return m_UserID; }
    MM_SESSION_TYPE GetSessionType() const { return m_cSessionType; }
    MM_CONFERENCE_ID GetConfID() const { return m_dwConfID; }
    WORD GetPort() const { return m_wPort; }
    DWORD GetSeqOfCreate() const { return m_dwSeqOfCreate; }
    DWORD GetServerVer() const { return m_dwServerVer; }

private:
    CMmSID m_SessionID;
    CMmSID m_UserID;
    MM_SESSION_TYPE m_cSessionType = 0;
    MM_CONFERENCE_ID m_dwConfID = 0;
    WORD m_wPort = 0;
    DWORD m_dwSeqOfCreate = 0;
    DWORD m_dwServerVer = 0;
};

class CMmSessionLeavePDU : public CMmSessionPDUBase
{
public:
    DWORD GetLength() const { return 13; }

    const CMmSID& GetSessionID() const { return m_SessionID; }
    MM_CONFERENCE_ID GetConfID() const { return m_dwConfID; }
    DWORD GetReason() const { return m_dwReason; }

protected:
    CMmSID m_SessionID;
    MM_CONFERENCE_ID m_dwConfID = 0;
    DWORD m_dwReason = 0;
};

class CMmSessionLeavePDURequest : public CMmSessionLeavePDU
{
public:
    CMmSessionLeavePDURequest(const CMmSID& sessionId, MM_CONFERENCE_ID dwConfID, DWORD dwReason);

    CmResult Encode(CCmMessageBlock& aMb) const;
};

// Type 14 stands in the type field of the response base.
class CMmSessionLeavePDUResponse : public CMmSessionLeavePDU, public CMmSessionPDUResponse
{
public:
    CMmSessionLeavePDUResponse() : CMmSessionPDUResponse(MM_SESSION_PDU_TYPE_LEAVE_SESSION_RSPN) {}

    BYTE GetPDUType() const { return static_cast<const CMmSessionPDUResponse&>(*this).GetPDUType(); }
    // Return code, session and conference; no reason.
    CmResult Decode(CCmMessageBlock& aMb);
};

class CMmChannelJoinAndLeavePDU : public CMmSessionPDUBase
{
public:
    DWORD GetLength() const { return 17; }

    const CMmSID& GetSessionID() const { return m_SessionID; }
    const CMmSID& GetChannelID() const { return m_ChannelID; }
    const CMmSID& GetUserID() const { return m_UserID; }
    MM_CONFERENCE_ID GetConfID() const { return m_dwConfID; }

protected:
    CMmChannelJoinAndLeavePDU() = default;
    CMmChannelJoinAndLeavePDU(BYTE cType, const CMmSID& sessionId, const CMmSID& channelId, const CMmSID& userId,
                              MM_CONFERENCE_ID dwConfID);

    // Type, session, channel, user, conference and the request's last word.
    CmResult EncodeRequest(CCmMessageBlock& aMb, DWORD dwLast) const;

    CMmSID m_SessionID;
    MM_CONFERENCE_ID m_dwConfID = 0;
    CMmSID m_ChannelID;
    CMmSID m_UserID;
};

class CMmChannelJoinPDURequest : public CMmChannelJoinAndLeavePDU
{
public:
    CMmChannelJoinPDURequest(const CMmSID& sessionId, const CMmSID& channelId, const CMmSID& userId,
                             MM_CONFERENCE_ID dwConfID, BOOL bIsSrc);

    DWORD GetLength() const { return 21; }
    // The source flag travels as a 4-byte BOOL.
    CmResult Encode(CCmMessageBlock& aMb) const { return EncodeRequest(aMb, static_cast<DWORD>(m_bIsSrc)); }

private:
    BOOL m_bIsSrc;
};

class CMmChannelLeavePDURequest : public CMmChannelJoinAndLeavePDU
{
public:
    CMmChannelLeavePDURequest(const CMmSID& sessionId, const CMmSID& channelId, const CMmSID& userId,
                              MM_CONFERENCE_ID dwConfID, DWORD dwReason);

    DWORD GetLength() const { return 21; }
    CmResult Encode(CCmMessageBlock& aMb) const { return EncodeRequest(aMb, m_dwReason); }

private:
    DWORD m_dwReason;
};

// Type 16 stands in the type field of the response base.
class CMmChannelJoinPDUResponse : public CMmChannelJoinAndLeavePDU, public CMmSessionPDUResponse
{
public:
    CMmChannelJoinPDUResponse() : CMmSessionPDUResponse(MM_SESSION_PDU_TYPE_JOIN_CHANNEL_RSPN) {}

    BYTE GetPDUType() const { return static_cast<const CMmSessionPDUResponse&>(*this).GetPDUType(); }
    CmResult Decode(CCmMessageBlock& aMb);
};

// Type 18: the client accepts it without decoding.
class CMmChannelLeavePDUResponse : public CMmChannelJoinAndLeavePDU, public CMmSessionPDUResponse
{
public:
    CMmChannelLeavePDUResponse() : CMmSessionPDUResponse(MM_SESSION_PDU_TYPE_LEAVE_CHANNEL_RSPN) {}

    BYTE GetPDUType() const { return static_cast<const CMmSessionPDUResponse&>(*this).GetPDUType(); }
};

class CMmChangeRolePDU : public CMmSessionPDUBase
{
public:
    DWORD GetLength() const { return 17; }

protected:
    CMmSID m_SessionID;
    CMmSID m_UserID;
    DWORD m_dwRole = 0;
    MM_CONFERENCE_ID m_dwConfID = 0;
};

class CMmChangeRoleRequest : public CMmChangeRolePDU
{
public:
    CMmChangeRoleRequest(const CMmSID& sessionId, const CMmSID& userId, MM_CONFERENCE_ID dwConfID, DWORD dwRole);

    CmResult Encode(CCmMessageBlock& aMb) const;
};

// Binds a data connection in a recording playback session (type 21).
class CMmBindDataChannelRequest : public CMmSessionPDUBase
{
public:
    CMmBindDataChannelRequest(const CMmSID& userId, MM_CONFERENCE_ID dwConfID, const CMmSID& sessionId);

    DWORD GetLength() const { return 13; }
    CmResult Encode(CCmMessageBlock& aMb) const;

private:
    CMmSID m_UserID;
    CMmSID m_SessionID;
    MM_CONFERENCE_ID m_dwConfID;
};

// Binds a data connection in every other session (type 210).
class CMmBindRequestEx : public CMmSessionPDUBase
{
public:
    // Feature bits of the first reserved word.
    enum
    {
        REBUILD_TAG = 0x1,
        CRC_CHECK_FEATURE = 0x2,
        NEW_KEY_CHECK_FEATURE = 0x4,
    };

    CMmBindRequestEx(const CMmSID& userId, MM_CONFERENCE_ID dwConfId, const CMmSID& sessionId,
                     MM_SESS_APPDATA_TYPE dwAppDataType, DWORD dwClientVer, const StMmRevedInfo& resvedInfo);

    void SetTagByRebuildTpt() { m_resved_info.m_dwReved1 |= REBUILD_TAG; }
    void SetCrcCheckFeature() { m_resved_info.m_dwReved1 |= CRC_CHECK_FEATURE; }
    void SetNewKeyCheckFeature() { m_resved_info.m_dwReved1 |= NEW_KEY_CHECK_FEATURE; }

    DWORD GetLength() const { return 21 + m_resved_info.GetLength(); }
    CmResult Encode(CCmMessageBlock& aMb) const;

private:
    CMmSID m_user_id;
    CMmSID m_session_id;
    MM_CONFERENCE_ID m_dwConfId;
    MM_SESS_APPDATA_TYPE m_dwAppDataType;
    DWORD m_dwClientVer;
    StMmRevedInfo m_resved_info;
};

// Bind response (type 22).
class CMmBindDataChannelResponse : public CMmSessionPDUResponse
{
public:
    CMmBindDataChannelResponse() : CMmSessionPDUResponse(MM_SESSION_PDU_TYPE_BIND_DATA_CHANNEL_RSPN) {}

    CmResult Decode(CCmMessageBlock& aMb);

    const CMmSID& GetUserID() const { return m_UserID; }
    const CMmSID& GetSessionID() const { return m_SessionID; }
    MM_CONFERENCE_ID GetConfID() const { return m_dwConfID; }

protected:
    explicit CMmBindDataChannelResponse(BYTE cType) : CMmSessionPDUResponse(cType) {}

    CMmSID m_UserID;
    CMmSID m_SessionID;
    MM_CONFERENCE_ID m_dwConfID = 0;
};

// Bind response with the reserved record (type 215): the server grants the
// CRC check with bit 0x1 and the new-key check with bit 0x4.
class CMmBindDataTptResponseNew : public CMmBindDataChannelResponse
{
public:
    CMmBindDataTptResponseNew() : CMmBindDataChannelResponse(MM_SESSPDU_BIND_DATATPT_RESPNEW) {}

    CmResult Decode(CCmMessageBlock& aMb);

    BOOL IsCrcCheckEnabled() const { return (m_reserved_info.m_dwReved1 & 0x1) != 0; }
    BOOL IsNewKeyCheckEnabled() const { return (m_reserved_info.m_dwReved1 & 0x4) != 0; }
    const CCmString& GetReserved1() const { return m_reserved_info.m_strReved1; }
    const StMmRevedInfo& GetReservedInfo() const { return m_reserved_info; }

private:
    StMmRevedInfo m_reserved_info;
};

// Channel-change list (type 23). A decode replaces the list; a count of 0
// leaves an allocated empty array.
class CMmChannelChangePDUResponse : public CMmSessionPDUBase
{
public:
    CMmChannelChangePDUResponse() : CMmSessionPDUBase(MM_SESSION_PDU_TYPE_CHANNEL_CHANGED) {}

    CmResult Decode(CCmMessageBlock& aMb);

    const CMmSID& GetSessionID() const { return m_SessionID; }
    MM_CONFERENCE_ID GetConfID() const { return m_dwConfID; }
    MM_SESSION_CHANGE_TYPE GetChangeType() const { return m_cChangeType; }
    // The PDU keeps the array.
    void GetChannelInfo(CMmChannelInfo*& pInfo) const { pInfo = m_pChannelInfo.get(); }
    DWORD GetChannelNum() const { return m_dwChannelNum; }

private:
    CMmSID m_SessionID;
    MM_CONFERENCE_ID m_dwConfID = 0;
    MM_SESSION_CHANGE_TYPE m_cChangeType = 0;
    std::unique_ptr<CMmChannelInfo[]> m_pChannelInfo;
    DWORD m_dwChannelNum = 0;
    // TRUE once a decode has filled the list.
    BOOL m_bDecode = FALSE;
};

class CMmChannelSubscribePDUResponse : public CMmSessionPDUBase
{
public:
    CMmChannelSubscribePDUResponse() : CMmSessionPDUBase(MM_SESSION_PDU_TYPE_CHANNEL_SUBSCRIBE) {}

    CmResult Decode(CCmMessageBlock& aMb);

    const CMmSID& GetSessionID() const { return m_SessionID; }
    const CMmSID& GetChannelID() const { return m_ChannelID; }
    MM_CONFERENCE_ID GetConfID() const { return m_dwConfID; }
    BOOL IsUsed() const { return m_bUse; }

private:
    CMmSID m_SessionID;
    CMmSID m_ChannelID;
    MM_CONFERENCE_ID m_dwConfID = 0;
    BOOL m_bUse = FALSE;
};

// Roster-change list (type 25). A decode replaces the list; a count of 0
// leaves no array.
class CMmRosterChangePDUResponse : public CMmSessionPDUBase
{
public:
    CMmRosterChangePDUResponse() : CMmSessionPDUBase(MM_SESSION_PDU_TYPE_ROSTER_CHANGED) {}

    CmResult Decode(CCmMessageBlock& aMb);

    const CMmSID& GetSessionID() const { return m_SessionID; }
    MM_CONFERENCE_ID GetConfID() const { return m_dwConfID; }
    MM_SESSION_CHANGE_TYPE GetChangeType() const { return m_cChangeType; }
    // The PDU keeps the array.
    void GetRosterInfo(CMmRosterInfo*& pInfo) const { pInfo = m_pRosterInfo.get(); }
    DWORD GetRosterNum() const { return m_dwRosterNum; }

private:
    MM_SESSION_CHANGE_TYPE m_cChangeType = 0;
    std::unique_ptr<CMmRosterInfo[]> m_pRosterInfo;
    DWORD m_dwRosterNum = 0;
    CMmSID m_SessionID;
    MM_CONFERENCE_ID m_dwConfID = 0;
    // TRUE once a decode has filled the list.
    BOOL m_bDecode = FALSE;
};

class CMmSessionStatusPUDResponse : public CMmSessionPDUBase
{
public:
    CMmSessionStatusPUDResponse() : CMmSessionPDUBase(MM_SESSION_PDU_TYPE_SESSION_STATUS) {}

    CmResult Decode(CCmMessageBlock& aMb);

    const CMmSID& GetSessionID() const { return m_SessionID; }
    MM_CONFERENCE_ID GetConfID() const { return m_dwConfID; }
    BYTE GetSessionStatus() const { return m_cStatus; }

private:
    CMmSID m_SessionID;
    MM_CONFERENCE_ID m_dwConfID = 0;
    BYTE m_cStatus = 0;
};

struct StPerfRept
{
    WORD m_wDelay = 0;
    WORD m_wLossRate = 0;
};

class CMmPerfReptPDU : public CMmSessionPDUBase
{
public:
    CMmPerfReptPDU() : CMmSessionPDUBase(MM_SESSION_PDU_TYPE_PERF_RPT) {}
    CMmPerfReptPDU(WORD wDelay, WORD wLossRate);

    CmResult Decode(CCmMessageBlock& aMb);

    const StPerfRept& GetRerfRept() const { return m_stPerfRept; }

private:
    StPerfRept m_stPerfRept;
};

// Reject-user notice (type 69); extension flag 0 none, 1 a number, 2 a string.
class CMmSessionRejectUserPDU : public CMmSessionPDUBase
{
public:
    CMmSessionRejectUserPDU() : CMmSessionPDUBase(MM_SESSION_PDU_TYPE_REJECT_USER) {}

    CmResult Decode(CCmMessageBlock& aMb);

    const CMmSID& GetSessionID() const { return m_SessionID; }
    const CMmSID& GetUserID() const { return m_UserID; }
    DWORD GetRejectReason() const { return m_dwRejectReason; }
    BYTE GetExtFlag() const { return m_btExtFlag; }
    DWORD GetExtValue() const { return m_dwExted; }
    const CCmString& GetExtString() const { return m_strExted; }

private:
    CMmSID m_SessionID;
    CMmSID m_UserID;
    DWORD m_dwRejectReason = 0;
    BYTE m_btExtFlag = 0;
    DWORD m_dwExted = 0;
    CCmString m_strExted;
};

struct StRecvStatus
{
    DWORD m_dwUserId = 0;
    WORD m_wTcpGoodNum = 0;
    WORD m_wTcpNormalNum = 0;
    WORD m_wTcpBadNum = 0;
    WORD m_wUdpGoodNum = 0;
    WORD m_wUdpNormalNum = 0;
    WORD m_wUdpBadNum = 0;
    BYTE m_btFlowType = 0;
};

// The server's report of how well it receives the client (type 70).
class CMmRecvStausRptPDU : public CMmSessionPDUBase
{
public:
    CMmRecvStausRptPDU() : CMmSessionPDUBase(MM_SESSION_PDU_TYPE_RECV_STATUS_RPT) {}

    CmResult Decode(CCmMessageBlock& aMb);

    const StRecvStatus& GetRecvStatus() const { return m_stRecvStatus; }
    DWORD GetUserId() const { return m_stRecvStatus.m_dwUserId; }
    const CMmSID& GetConfId() const { return m_ConfId; }
    const CMmSID& GetServerId() const { return m_ServerId; }
    const CMmSID& GetRemoteServerID() const { return m_RemoteServerID; }

private:
    CMmSID m_ConfId;
    CMmSID m_ServerId;
    CMmSID m_RemoteServerID;
    StRecvStatus m_stRecvStatus;
};

// The per-meeting material the media payload cipher derives its key from.
struct MmSessionEncryptInfoEx
{
    WORD m_keyVersion = 1;
    DWORD m_keyVersionTime = 0;
    CCmString m_randomNumber;
    DWORD m_randomNumberTime = 0;
    CCmString m_iv;
    DWORD m_ivTime = 0;
};

// Encryption information (type 81).
class CMmSessionServerEncryptInfoExPdu : public CMmSessionPDUBase
{
public:
    CMmSessionServerEncryptInfoExPdu() : CMmSessionPDUBase(MM_SESSION_PDU_TYPE_SERVER_ENCRYPT_INFO_EX) {}

    CmResult Decode(CCmMessageBlock& aMb);

    MmSessionEncryptInfoEx GetEncryptInfoEx() const { return m_encryptInfo; }
    const CMmSID& GetSessionId() const { return m_sessionId; }

private:
    CMmSID m_sessionId;
    MmSessionEncryptInfoEx m_encryptInfo;
};
