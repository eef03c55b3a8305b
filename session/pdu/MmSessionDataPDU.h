// Data PDUs: application commands and data, combined VoIP packets, SVC video
// data, media-streaming data and room-video data; and the static peek and
// patch of the sequence, time stamp and process flag inside encoded data
// PDUs, which the QoS layer uses instead of decoding them.
//
// The SVC, streaming and room-video PDUs end with a 16-bit payload length
// that must equal the bytes left after it. PDUs built for sending point at
// the caller's bytes, which must stay alive until Encode has run; decoded
// PDUs own copies.
#pragma once

#include "session/pdu/MmSessionPDU.h"

// Sequence (2 bytes), time stamp (4) and process flag (1) of the SVC and
// streaming PDUs.
class IntelNetFeedInfo
{
public:
    IntelNetFeedInfo() = default;
    explicit IntelNetFeedInfo(BYTE btProcessFlag) : m_btProcessFlag(btProcessFlag) {}

    static constexpr DWORD ENCODED_LENGTH = 7;

    CmResult Encode(CCmMessageBlock& aMb) const;
    CmResult Decode(CCmMessageBlock& aMb);

    // The fields of a feed block that starts start_index bytes after the
    // block's read position, read or overwritten in place: 0, or 10001 (and
    // nothing read or written) when the block is too short. They allocate nothing.
    static CmResult PeekSeqID(const CCmMessageBlock& aMb, WORD& wSeqID, DWORD start_index);
    static CmResult PeekTimeStamp(const CCmMessageBlock& aMb, DWORD& dwTimeStamp, DWORD start_index);
    static CmResult PeekProcessFlag(const CCmMessageBlock& aMb, BYTE& btProceFlag, DWORD start_index);
    static CmResult SetSeqID(CCmMessageBlock& aMb, WORD wSeqID, DWORD start_index);
    static CmResult SetTimeStamp(CCmMessageBlock& aMb, DWORD dwTimeStamp, DWORD start_index);
    static CmResult SetProcessFlag(CCmMessageBlock& aMb, BYTE btProceFlag, DWORD start_index);

    WORD m_wSequId = 0;
    DWORD m_dwTimeStamp = 0;
    BYTE m_btProcessFlag = 0;
};

// Application command (type 51); its subclass is type 76 with the same form.
// The session id comes last, and a command cut short inside it still decodes.
class CMmApplicationCommandPDURVN2 : public CMmSessionPDUBase
{
public:
    CMmApplicationCommandPDURVN2() : CMmSessionPDUBase(MM_SESSION_PDU_TYPE_APPLICATION_COMMAND_RVN2) {}
    CMmApplicationCommandPDURVN2(const CMmSID& sessionId, const CMmSID& peerId, MM_CONFERENCE_ID dwConfID,
                                 MM_SESSION_SEND_TYPE cSendType, DWORD dwLength, const BYTE* lpCmd,
                                 WORD wNeedRecord);

    // 2 more than Encode writes.
    DWORD GetLength() const { return 20 + m_dwLength; }
    CmResult Encode(CCmMessageBlock& aMb) const;
    CmResult Decode(CCmMessageBlock& aMb);

    DWORD GetCmdLength() const;
    const CCmString& GetCommand() const { return m_strCmd; }
    const CMmSID& GetID() const { return m_ID; }
    const CMmSID& GetSessionID() const { return m_SessionID; }
    MM_CONFERENCE_ID GetConfID() const { return m_dwConfID; }
    MM_SESSION_SEND_TYPE GetSendType() const { return m_SendType; }
    WORD GetRecordFlag() const { return m_wNeedRecord; }

protected:
    MM_SESSION_SEND_TYPE m_SendType = 0;
    CMmSID m_SessionID;
    CMmSID m_ID;
    MM_CONFERENCE_ID m_dwConfID = 0;
    DWORD m_dwLength = 0;
    const BYTE* m_lpCmd = nullptr;
    WORD m_wNeedRecord = 0;
    CCmString m_strCmd;
};

// Type 76; the empty object keeps type 10, since its decoder never reads the type.
class CMmApplicationCommandPduQ4 : public CMmApplicationCommandPDURVN2
{
public:
    CMmApplicationCommandPduQ4() { m_cType = MM_SESSION_PDU_TYPE_BASE; }
    CMmApplicationCommandPduQ4(const CMmSID& sessionId, const CMmSID& peerId, MM_CONFERENCE_ID dwConfID,
                               MM_SESSION_SEND_TYPE cSendType, DWORD dwLength, const BYTE* lpCmd, WORD wNeedRecord);
};

// Application data of the recording playback session (type 39).
class CMmApplicationDataPDURVN2 : public CMmSessionPDUBase
{
public:
    CMmApplicationDataPDURVN2() : CMmSessionPDUBase(MM_SESSION_PDU_TYPE_APPLICATION_DATA_RVN2) {}
    CMmApplicationDataPDURVN2(const CMmSID& sessionId, DWORD dwDataLength, const BYTE* lpData);

    DWORD GetLength() const { return 7 + m_dwDataLength; }
    virtual CmResult Encode(CCmMessageBlock& aMb);
    // The stored data with its last dwDataLen bytes taken from lpData instead.
    virtual CmResult Encode(CCmMessageBlock& aMb, DWORD dwDataLen, const BYTE* lpData);
    virtual CmResult Decode(CCmMessageBlock& aMb);

    DWORD GetDataLength() const;
    const CMmSID& GetSessionID() const { return m_SessionID; }
    const CCmString& GetData() const { return m_strData; }

private:
    CMmSID m_SessionID;
    CCmString m_strData;
    DWORD m_dwDataLength = 0;
    const BYTE* m_lpData = nullptr;
};

// Application data of the newer release (type 71), decoded only.
class CMmAppDataPduQ4 : public CMmSessionPDUBase
{
public:
    CmResult Decode(CCmMessageBlock& aMb);

    const CMmSID& GetID() const { return m_ID; }
    const CMmSID& GetSessionID() const { return m_SessionID; }
    MM_SESSION_SEND_TYPE GetSendType() const { return m_cSendType; }
    MM_SESSION_FLOW_TYPE GetFlowControlType() const { return m_cFlowType; }
    MM_SEESION_PRIORITY_TYPE GetPriority() const { return m_cPriority; }
    WORD GetIndex() const { return m_wIndex; }
    DWORD GetRR() const { return m_dwRR; }
    WORD GetRecordFlag() const { return m_wNeedRecord; }
    WORD GetSeqID() const { return m_wSeqID; }
    DWORD GetTimeStamp() const { return m_dwTimeStamp; }
    const CCmString& GetData() const { return m_strData; }
    DWORD GetDataLength() const;

private:
    CMmSID m_SessionID;
    CMmSID m_ID;
    MM_SESSION_SEND_TYPE m_cSendType = 0;
    MM_SESSION_FLOW_TYPE m_cFlowType = 0;
    MM_SEESION_PRIORITY_TYPE m_cPriority = 0;
    WORD m_wIndex = 0;
    DWORD m_dwLength = 0;
    const BYTE* m_lpData = nullptr;
    BOOL m_bSetFlag = FALSE;
    DWORD m_dwRR = 0;
    WORD m_wNeedRecord = 0;
    CCmString m_strData;
    WORD m_wSeqID = 0;
    DWORD m_dwTimeStamp = 0;
};

// The RTCP data record (types 29 and 30) that the session hands to its RTCP
// callback; it has no wire form.
class CMmApplicationRTCPDataPDU : public CMmSessionPDUBase
{
public:
    CMmApplicationRTCPDataPDU() = default;
    CMmApplicationRTCPDataPDU(const CMmSID& sessionId, const CMmSID& sourceId, MM_CONFERENCE_ID dwConfID,
                              MM_SESSION_TRAFFIC_TYPE cTrafficType, WORD wLength, const BYTE* lpData);

    const CMmSID& GetSessionID() const { return m_SessionID; }
    const CMmSID& GetSourceID() const { return m_SourceID; }
    MM_CONFERENCE_ID GetConfID() const { return m_dwConfID; }
    MM_SESSION_TRAFFIC_TYPE GetTrafficType() const { return m_cTrafficType; }
    WORD GetDataLength() const { return m_wLength; }
    const CCmString& GetData() const { return m_strData; }

private:
    CMmSID m_SessionID;
    CMmSID m_SourceID;
    MM_CONFERENCE_ID m_dwConfID = 0;
    MM_SESSION_TRAFFIC_TYPE m_cTrafficType = 0;
    WORD m_wLength = 0;
    const BYTE* m_lpData = nullptr;  // the caller's bytes, as given
    CCmString m_strData;
};

// Several audio packets of one channel (type 72), each a 4-byte length and
// its bytes. A PDU the client sends holds its packets from offset 19; one the
// server delivers has a 4-byte RR value there first, which decoding skips.
class CMmVOIPDataCombinedPDUQ4 : public CMmSessionPDUBase
{
public:
    static constexpr BYTE FLAG_BIT = 0x80;
    static constexpr BYTE MAX_PACKETS = 0x7F;

    CMmVOIPDataCombinedPDUQ4() = default;
    CMmVOIPDataCombinedPDUQ4(const CMmSID& channelId, WORD wNeedRecord, BOOL bSetFlag, WORD wEnergy);

    // Appends one packet and stores the new count in *pcPacketAdded when
    // given; 10001 (nothing added) once MAX_PACKETS are held, since the count
    // shares its byte with the flag bit.
    CmResult AddPacket(const BYTE* lpPacket, DWORD dwLength, BYTE* pcPacketAdded = nullptr);
    // The next packet of a decoded PDU; the count left goes to *pcPacketLeft
    // when given. 10001 when none is left or the data runs short.
    CmResult GetPacket(CCmString& strPacket, BYTE* pcPacketLeft = nullptr);

    DWORD GetLength() const { return 19 + static_cast<DWORD>(m_strBuffer.length()); }
    // With the flag set, the flag bit goes into the stored count first (so
    // no packet can be added after it).
    CmResult Encode(CCmMessageBlock& aMb);
    CmResult Decode(CCmMessageBlock& aMb);

    const CMmSID& GetChannelID() const { return m_ChannelID; }
    WORD GetRecordFlag() const { return m_wNeedRecord; }
    // The count byte as it came, flag bit included.
    BYTE GetPacketNum() const { return m_cNumOfPacket; }
    BYTE GetMarkPos() const { return m_cMarkPos; }
    WORD GetEnergy() const { return m_wEnergy; }
    WORD GetCustomData() const { return m_wCustomData; }
    WORD GetSeqID() const { return m_wSeqID; }
    DWORD GetTimeStamp() const { return m_dwTimeStamp; }

    // Header fields of an encoded PDU in place. Peeks look at any PDU (with
    // bSkipPduType TRUE the type byte is taken as consumed); patches need type
    // 72 at the read position. 0 or 10001; nothing is allocated.
    static CmResult PeekSeqID(const CCmMessageBlock& aMb, WORD& wSeqID, BOOL bSkipPduType = FALSE);
    static CmResult PeekTimeStamp(const CCmMessageBlock& aMb, DWORD& dwTimeStamp, BOOL bSkipPduType = FALSE);
    static CmResult SetSeqID(CCmMessageBlock& aMb, WORD wSeqID);
    static CmResult SetTimeStamp(CCmMessageBlock& aMb, DWORD dwTimeStamp);

private:
    static CmResult CheckType(const CCmMessageBlock& aMb);

    CCmString m_strBuffer;
    // Offsets of the packets' start and of the end of a decoded buffer.
    CCmString::size_type m_iterBegin = 0;
    CCmString::size_type m_iterEnd = 0;
    DWORD m_dwSmallPacketLength = 0;
    BYTE m_cNumOfPacket = 0;
    CMmSID m_ChannelID;
    BOOL m_bSetFlag = FALSE;
    BOOL m_bRemoveHead = FALSE;
    BYTE m_cMarkPos = 0;
    BOOL m_bGetRRNum = FALSE;
    BOOL m_bFirstAddPacket = FALSE;
    WORD m_wNeedRecord = 0;
    WORD m_wEnergy = 0;
    WORD m_wCustomData = 0;
    WORD m_wSeqID = 0;
    DWORD m_dwTimeStamp = 0;
    DWORD m_dwIndex = 0;
};

// SVC engine data (type 80). Sub type 1 carries the feed information and the
// flow type after the session id; sub type 0 neither; other sub types fail
// (the encode after writing the header).
class CMmAppDataSvcEngine : public CMmSessionPDUBase
{
public:
    CMmAppDataSvcEngine() : CMmSessionPDUBase(MM_SESSION_PDU_TYPE_SVC_ENGINE_DATA) {}
    CMmAppDataSvcEngine(WORD wRecordFlag, const CMmSID& sourceId, const CMmSID& channelId,
                        MM_SESSION_SEND_TYPE cSendType, const CMmSID& sessionId, const BYTE* pData, WORD wDataLen,
                        BYTE btSubPduType, BYTE btFlowType, BYTE btProcessFlag);

    void AssureType() { m_cType = MM_SESSION_PDU_TYPE_SVC_ENGINE_DATA; }

    // 0 (with a trace) for a sub type other than 0 and 1.
    DWORD GetLength() const;
    CmResult Encode(CCmMessageBlock& aMb) const;
    // Refuses a second decode of the same object.
    CmResult Decode(CCmMessageBlock& aMb);

    BYTE GetSubType() const { return m_btSubPduType; }
    WORD GetRecordFlag() const { return m_wRecordFlag; }
    CMmSID& GetSourceId() { return m_SourceId; }
    CMmSID& GetChannelId() { return m_ChannelId; }
    CMmSID& GetSessionId() { return m_SessionId; }
    MM_SESSION_SEND_TYPE GetSendType() const { return m_SendType; }
    const IntelNetFeedInfo& GetNetFeedInfo() const { return m_NetFeedInfo; }
    BYTE GetFlowType() const { return m_btFlowType; }
    WORD GetRecvedDataLen() const { return m_wDataLen; }
    const CCmString& GetRecvedData() const { return m_recved_data; }

    // Valid on type 80 of sub type 1 only; peeks with bSkipPduType TRUE take
    // the type byte as consumed and skip the check. 0 or 10001, no allocation.
    static BOOL IsDataSvc2(const CCmMessageBlock& aMb);
    static CmResult PeekSeqID(const CCmMessageBlock& aMb, WORD& wSeqID, BOOL bSkipPduType = FALSE);
    static CmResult PeekTimeStamp(const CCmMessageBlock& aMb, DWORD& dwTimeStamp, BOOL bSkipPduType = FALSE);
    static CmResult PeekProcessFlag(const CCmMessageBlock& aMb, BYTE& btProceFlag, BOOL bSkipPduType = FALSE);
    static CmResult SetSeqID(CCmMessageBlock& aMb, WORD wSeqID);
    static CmResult SetTimeStamp(CCmMessageBlock& aMb, DWORD dwTimeStamp);
    static CmResult SetProcessFlag(CCmMessageBlock& aMb, BYTE btProceFlag);

private:
    BYTE m_btSubPduType = 0;
    WORD m_wRecordFlag = 0;
    CMmSID m_SourceId;
    CMmSID m_ChannelId;
    MM_SESSION_SEND_TYPE m_SendType = 0;
    CMmSID m_SessionId;
    IntelNetFeedInfo m_NetFeedInfo;
    BYTE m_btFlowType = 200;
    WORD m_wDataLen = 0;
    const BYTE* m_pEncodeData = nullptr;
    CCmString m_recved_data;
};

// Media-streaming data (type 209); always carries the feed information.
class AppMediaStreamingData : public CMmSessionPDUBase
{
public:
    AppMediaStreamingData() : CMmSessionPDUBase(MM_SESSION_PDU_TYPE_APP_MEDIA_STREAMING_DATA) {}
    AppMediaStreamingData(WORD wRvnFlag, BYTE btFlowType, const CMmSID& sessionId, const CMmSID& sourceId,
                          const CMmSID& sendId, BYTE btSendType, WORD wDataLen, const BYTE* pData,
                          BYTE btProcessFlag, BYTE btSubPduType);

    void AssignType() { m_cType = MM_SESSION_PDU_TYPE_APP_MEDIA_STREAMING_DATA; }

    // 0 (with a trace) for a sub type other than 0.
    DWORD GetLength() const;
    CmResult Encode(CCmMessageBlock& aMb) const;
    // Refuses a second decode of the same object.
    CmResult Decode(CCmMessageBlock& aMb);

    BYTE GetSubType() const { return m_btSubPduType; }
    WORD GetRecordFlag() const { return m_wRvnFlag; }
    CMmSID& GetSessionId() { return m_SessionId; }
    CMmSID& GetSourceId() { return m_SourceId; }
    const CMmSID& GetSendId() const { return m_SendId; }
    BYTE GetSendType() const { return m_btSendType; }
    BYTE GetFlowType() const { return m_btFlowType; }
    const IntelNetFeedInfo& GetNetFeedInfo() const { return m_NetFeedInfo; }
    WORD GetRecvedDataLen() const { return m_wDataLen; }
    const CCmString& GetRecvedData() const { return m_recved_data; }

    // Valid on type 209; peeks with bSkipPduType TRUE take the type byte as
    // consumed and skip the check. 0 or 10001, no allocation.
    static BOOL IsGood(const CCmMessageBlock& aMb);
    static CmResult PeekSeqID(const CCmMessageBlock& aMb, WORD& wSeqID, BOOL bSkipPduType = FALSE);
    static CmResult PeekTimeStamp(const CCmMessageBlock& aMb, DWORD& dwTimeStamp, BOOL bSkipPduType = FALSE);
    static CmResult PeekProcessFlag(const CCmMessageBlock& aMb, BYTE& btProceFlag, BOOL bSkipPduType = FALSE);
    static CmResult SetSeqID(CCmMessageBlock& aMb, WORD wSeqID);
    static CmResult SetTimeStamp(CCmMessageBlock& aMb, DWORD dwTimeStamp);
    static CmResult SetProcessFlag(CCmMessageBlock& aMb, BYTE btProceFlag);

private:
    BYTE m_btSubPduType = 0;
    IntelNetFeedInfo m_NetFeedInfo;
    BYTE m_btFlowType = 0;
    WORD m_wRvnFlag = 0;
    CMmSID m_SessionId;
    CMmSID m_SourceId;
    CMmSID m_SendId;
    BYTE m_btSendType = 0;
    WORD m_wDataLen = 0;
    const BYTE* m_pEncodeData = nullptr;
    CCmString m_recved_data;
};

// Room-video data (type 201), decoded only. Version 1 carries a process flag
// before the payload length; version 0 does not; other versions fail.
class CMmPduRoomlinkVideoData : public CMmSessionPDUBase
{
public:
    CMmPduRoomlinkVideoData() : CMmSessionPDUBase(MM_SESSION_PDU_ROOMLINK_VIDEO_DATA) {}

    // Refuses a second decode of the same object.
    CmResult Decode(CCmMessageBlock& aMb);

    BYTE GetVersion() const { return m_ver; }
    const CMmSID& GetSessionID() const { return m_session_id; }
    const CMmSID& GetID() const { return m_channel_id; }
    const CMmSID& GetSourceID() const { return m_source_id; }
    MM_SESSION_SEND_TYPE GetSendType() const { return m_send_type; }
    MM_SESSION_FLOW_TYPE GetFlowType() const { return m_flow_type; }
    WORD GetRecordFlag() const { return m_wRecordFlag; }
    WORD GetSeqID() const { return m_wSeqId; }
    DWORD GetTimeStamp() const { return m_dwTimeStamp; }
    BYTE GetProcessFlag() const { return m_btProcessFlag; }
    WORD GetRecvedDataLen() const { return m_wDataLen; }
    const CCmString& GetRecvedData() const { return m_recved_data; }

    // Sequence and time stamp need type 201; the process flag also version 1.
    // 0 or 10001, no allocation.
    static BOOL IsGood(const CCmMessageBlock& aMb);
    static BOOL IsRlDataIntegratedBySvc2(const CCmMessageBlock& aMb);
    static CmResult PeekSeqID(const CCmMessageBlock& aMb, WORD& wSeqID, BOOL bSkipPduType = FALSE);
    static CmResult PeekTimeStamp(const CCmMessageBlock& aMb, DWORD& dwTimeStamp, BOOL bSkipPduType = FALSE);
    static CmResult PeekProcessFlag(const CCmMessageBlock& aMb, BYTE& btProceFlag);
    static CmResult SetSeqID(CCmMessageBlock& aMb, WORD wSeqID);
    static CmResult SetTimeStamp(CCmMessageBlock& aMb, DWORD dwTimeStamp);
    static CmResult SetProcessFlag(CCmMessageBlock& aMb, BYTE btProceFlag);

private:
    CMmSID m_session_id;
    CMmSID m_channel_id;
    MM_SESSION_SEND_TYPE m_send_type = 0;
    MM_SESSION_FLOW_TYPE m_flow_type = 0;
    WORD m_wRecordFlag = 0;
    WORD m_wSeqId = 0;
    DWORD m_dwTimeStamp = 0;
    WORD m_wDataLen = 0;
    const BYTE* m_pEncodeData = nullptr;
    CCmString m_recved_data;
    BYTE m_ver = 0;
    BYTE m_btProcessFlag = 0;
    CMmSID m_source_id;
};
