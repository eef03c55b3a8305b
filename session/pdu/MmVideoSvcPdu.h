// Video application PDUs of scalable (SVC) video: client version and profile
// (37), active video user (38), subscriptions, subscription reports, RTCP and
// downlink information, tracking, filtering reports and special modes.
// Failure type 16.
//
// How each class is built for sending differs: types 37, 43 to 48 and 67
// encode in their constructor; 38, 69, 70 and 75 keep their fields and
// encode into a caller's block with Encode; 39, 40, 66 and 68 keep their
// fields only. Types 37 and 43 to 47 are decoded.
#pragma once

#include "session/pdu/MmAppPduTypes.h"
#include "session/pdu/MmVideoControlPdu.h"

struct SubscribeModeElement
{
    int iMode = 0;
    DWORD dwSize = 0;
};

struct UserSubInfoNode
{
    CMmSID UserID;
    int iMode = 0;
};

struct VideoSize_SubscriptionInfo
{
    BYTE dwSizeMode = 255;
    DWORD dwSubscriptionNum = 0;
    DWORD dwReserved = 0;
};

struct UserJoinInfoExt
{
    CCmVersion m_clientVersion;
    CCmVersion m_requiredVersion;
    DWORD m_profile = 0;
};

// Type 37, 13 bytes: client version, required version (each its 32-bit
// value), profile.
class CMmPduVideoClientInfoEx : public IStreamDataPacket
{
public:
    explicit CMmPduVideoClientInfoEx(const UserJoinInfoExt& aUserInfo);
    explicit CMmPduVideoClientInfoEx(CCmMessageBlock& aMb);

    const UserJoinInfoExt& GetUserInfoEx() const { return m_stClientInfoEx; }

private:
    UserJoinInfoExt m_stClientInfoEx;
};

// Type 38, 17 bytes: sender, active user, forward by server, dummy user.
class CMmPduActiveVideoUser : public IStreamDataPacket
{
public:
    CMmPduActiveVideoUser(CMmSID SenderID, CMmSID ActiveUserID, BOOL bForwardByServer, CMmSID DummyUserID);

    CMmSID GetSenderID() const { return m_SenderID; }
    CMmSID GetActiveUserID() const { return m_ActiveUserID; }
    BOOL IsForwardByServer() const { return m_bForwardByServer; }
    CMmSID GetDummyUserID() const { return m_DummyUserID; }

    DWORD GetLength() const { return 17; }
    // Appends the PDU; false when a write fell short.
    BOOL Encode(CCmMessageBlock& aMb) const;

private:
    CMmSID m_SenderID;
    CMmSID m_ActiveUserID;
    BOOL m_bForwardByServer = FALSE;
    CMmSID m_DummyUserID;
};

// Type 39: fields only.
class CMmRemoteUserLeaveChannelNotify : public IStreamDataPacket
{
public:
    CMmRemoteUserLeaveChannelNotify(CMmSID SenderID, CMmSID ChannelID, CMmSID UserID, CmResult Reason);

    CMmSID GetSenderID() const { return m_SenderID; }
    CMmSID GetChannelID() const { return m_ChannelID; }
    CMmSID GetUserID() const { return m_UserID; }
    CmResult GetReason() const { return m_Reason; }

private:
    CMmSID m_SenderID;
    CMmSID m_ChannelID;
    CMmSID m_UserID;
    CmResult m_Reason = 0;
};

// Type 40: fields only; keeps a copy of the list.
class CMmSubscribeListSync : public IStreamDataPacket
{
public:
    CMmSubscribeListSync(CMmSID SenderID, CMmSID ChannelID, const UserSubInfoNode* pSubInfoList, DWORD dwCount);
    ~CMmSubscribeListSync() override;

    CMmSID GetSenderID() const { return m_SenderID; }
    CMmSID GetChannelID() const { return m_ChannelID; }
    DWORD GetCount() const { return m_dwCount; }
    const UserSubInfoNode* GetSubInfoList() const { return m_pSubInfoList; }

private:
    CMmSID m_SenderID;
    CMmSID m_ChannelID;
    UserSubInfoNode* m_pSubInfoList = nullptr;
    DWORD m_dwCount = 0;
};

// Type 43, 9 + n bytes: sender, n, n bytes of RTCP data. Without data nothing
// is built. A received length the bytes left cannot fill becomes 0.
class CMmSVC_RTCP : public IStreamDataPacket
{
public:
    CMmSVC_RTCP(CMmSID dwSenderId, DWORD dwLen, const BYTE* pData);
    explicit CMmSVC_RTCP(CCmMessageBlock& aMb);
    ~CMmSVC_RTCP() override;

    CMmSID GetSenderId() const { return m_dwSenderId; }
    DWORD GetDataLen() const { return m_dwDataLen; }
    const BYTE* GetDataPointer() const { return m_pData; }

private:
    CMmSID m_dwSenderId;
    DWORD m_dwDataLen = 0;
    BYTE* m_pData = nullptr;
};

// Type 44, 25 bytes: subscriber, source, channel, video size, reserved,
// forward by server.
class CMmSVC_Subscribe_VideoSize : public IStreamDataPacket
{
public:
    CMmSVC_Subscribe_VideoSize(CMmSID dwSubscriberID, CMmSID dwSourceID, CMmSID dwChannelID, int iVideoSize,
                               DWORD dwReserved, BOOL bForwardByServer);
    explicit CMmSVC_Subscribe_VideoSize(CCmMessageBlock& aMb);

    CMmSID GetSubscriberId() const { return m_dwSubscriberId; }
    CMmSID GetSourceId() const { return m_dwSourceId; }
    CMmSID GetChannelID() const { return m_dwChannelID; }
    int GetSubscriptionSize() const { return m_iVideoSize; }
    BOOL IsForwardByServer() const { return m_bForwardByServer; }

private:
    template <class Io>
    void Fields(Io& io)
    {
        io(m_dwSubscriberId, m_dwSourceId, m_dwChannelID, m_iVideoSize, m_dwReserved, m_bForwardByServer);
    }

    CMmSID m_dwSubscriberId;
    CMmSID m_dwSourceId;
    CMmSID m_dwChannelID;
    int m_iVideoSize = 0;
    DWORD m_dwReserved = 0;
    BOOL m_bForwardByServer = FALSE;
};

// Type 45, 9 + 9n bytes: n, n records (size mode, subscription count,
// reserved), channel. A count the bytes left cannot fill fails the PDU.
class CMmSVC_Subscription_Report : public IStreamDataPacket
{
public:
    CMmSVC_Subscription_Report(DWORD dwVideoSizeModeNum, const VideoSize_SubscriptionInfo* pInfoList,
                               CMmSID ChannelID);
    explicit CMmSVC_Subscription_Report(CCmMessageBlock& aMb);
    ~CMmSVC_Subscription_Report() override;

    DWORD GetSubscriptionSizeModeNum() const { return m_dwVideoSizeModeNum; }
    const VideoSize_SubscriptionInfo* GetSubscriptionInfoList() const { return m_pInfoList; }
    CMmSID GetChannelID() const { return m_ChannelID; }

private:
    DWORD m_dwVideoSizeModeNum = 0;
    VideoSize_SubscriptionInfo* m_pInfoList = nullptr;
    CMmSID m_ChannelID;
};

// Type 46, 17 bytes: the mode sync fields, then the profile.
class CMmPduModeSyncNew : public CMmPduModeSync
{
public:
    CMmPduModeSyncNew(CMmSID dwSenderId, DWORD dwSenderRole, DWORD dwMode, DWORD dwProfile);
    explicit CMmPduModeSyncNew(CCmMessageBlock& aMb);

    DWORD GetProfile() const { return m_dwProfile; }
    void SetProfile(DWORD dwProfile) { m_dwProfile = dwProfile; }

private:
    template <class Io>
    void FieldsNew(Io& io)
    {
        Fields(io);
        io(m_dwProfile);
    }

    DWORD m_dwProfile = 0;
};

// Type 47, 9 bytes: channel id, source id.
class CMmPduSvcRequestSubMode : public IStreamDataPacket
{
public:
    CMmPduSvcRequestSubMode(DWORD dwChannelId, DWORD dwSrcId);
    explicit CMmPduSvcRequestSubMode(CCmMessageBlock& aMb);

    DWORD GetChannelId() const { return m_dwChannelId; }
    DWORD GetSourceId() const { return m_dwSrcId; }

private:
    template <class Io>
    void Fields(Io& io)
    {
        io(m_dwChannelId, m_dwSrcId);
    }

    // Plain numbers travelling as identifiers.
    CMmSID m_dwChannelId;
    CMmSID m_dwSrcId;
};

// Type 48, 9 + n bytes: information count, n, n bytes. Without data, length
// or count both count and length go as 0. Sets its type member when built.
class CMmPDU_SVC_Downlink_Info : public IStreamDataPacket
{
public:
    CMmPDU_SVC_Downlink_Info(DWORD dwInfoNum, DWORD dwDataLen, const BYTE* pData, void* pReserved);

    DWORD GetInfoNum() const { return m_dwInfoNum; }
    const BYTE* GetData(DWORD& len) const
    {
        len = m_dwDataLen;
        return m_pData;
    }

private:
    DWORD m_dwInfoNum = 0;
    BYTE* m_pData = nullptr;
    DWORD m_dwDataLen = 0;
};

// Type 66: fields only.
class CMmPduActiveVideoUserRequest : public IStreamDataPacket
{
public:
    CMmPduActiveVideoUserRequest(CMmSID SenderID, DWORD dwReserve, const CCmString& strReserve);

    CMmSID GetSenderID() const { return m_SenderID; }
    DWORD GetdwReserve() const { return m_dwReserve; }
    const CCmString& GetStrReserve() const { return m_strReserve; }

private:
    CMmSID m_SenderID;
    DWORD m_dwReserve = 0;
    CCmString m_strReserve;
};

// Type 67, 17 bytes: sender, mode, forward by server, reserved.
class CMmVideoSpecialMode : public IStreamDataPacket
{
public:
    CMmVideoSpecialMode(CMmSID dwSenderId, DWORD dwMode, BOOL bForwardByServer, DWORD dwReserved);

    CMmSID GetSenderId() const { return m_dwSenderId; }
    DWORD GetVideoSpecialMode() const { return m_dwMode; }
    BOOL IsForwardByServer() const { return m_bForwardByServer; }

private:
    CMmSID m_dwSenderId;
    DWORD m_dwMode = 0;
    BOOL m_bForwardByServer = FALSE;
    DWORD m_dwReserved = 0;
};

// Type 68: fields only, length 33.
class CReceivingFilterInfo : public IStreamDataPacket
{
public:
    CReceivingFilterInfo(CMmSID dwReceiverID, DWORD inputBytes, DWORD outputBytes, DWORD bBaseDropFlag,
                         DWORD dwLastTs, DWORD dwEstimatedBannwidth, DWORD dwDataLossRate, DWORD dwReserved);

    CMmSID GetReceiverID() const { return m_dwReceiverID; }
    DWORD GetInputBytes() const { return m_dwInput; }
    DWORD GetOutputBytes() const { return m_dwOutput; }
    DWORD GetBaseDropFlag() const { return m_bBaseDropFlag; }
    DWORD GetLastTs() const { return m_dwLastTs; }
    DWORD GetReserved() const { return m_dwReserved; }
    DWORD GetEstimatedBandwidth() const { return m_dwEstimatedBannwidth; }
    DWORD GetDataLossRate() const { return m_dwDataLossRate; }

private:
    CMmSID m_dwReceiverID;
    DWORD m_dwInput = 0;
    DWORD m_dwOutput = 0;
    DWORD m_bBaseDropFlag = 0;
    DWORD m_dwLastTs = 0;
    DWORD m_dwReserved = 0;
    DWORD m_dwEstimatedBannwidth = 0;
    DWORD m_dwDataLossRate = 0;
};

// Type 69, 17 + 8n bytes: sender, channel, n, n elements (mode, size),
// forward by server. Keeps a copy of the elements.
class CMmSVCSubscribeModeSize : public IStreamDataPacket
{
public:
    CMmSVCSubscribeModeSize(CMmSID SenderID, CMmSID ChannelID, const SubscribeModeElement* pElement, DWORD dwCount,
                            BOOL bForwardByServer);
    ~CMmSVCSubscribeModeSize() override;

    CMmSID GetSenderID() const { return m_SenderID; }
    CMmSID GetChannelID() const { return m_ChannelID; }
    DWORD GetCount() const { return m_dwCount; }
    const SubscribeModeElement* GetModeElementList() const { return m_pElement; }
    BOOL IsForwardByServer() const { return m_bForwardByServer; }

    DWORD GetLength() const { return 17 + 8 * m_dwCount; }
    BOOL Encode(CCmMessageBlock& aMb) const;

private:
    CMmSID m_SenderID;
    CMmSID m_ChannelID;
    DWORD m_dwCount = 0;
    SubscribeModeElement* m_pElement = nullptr;
    BOOL m_bForwardByServer = FALSE;
};

// Type 70, 13 + m bytes: sender, m, m bytes of client information (the
// given text and a 0 byte), reserved. Keeps a copy of the text.
class CMmSVCClientInfoCollection : public IStreamDataPacket
{
public:
    CMmSVCClientInfoCollection(CMmSID SenderID, const char* pClientInfo, DWORD ulLenOfInfo, DWORD ulReserved);
    ~CMmSVCClientInfoCollection() override;

    CMmSID GetSenderID() const { return m_SenderID; }

    DWORD GetLength() const { return 13 + m_ulLenOfInfo; }
    BOOL Encode(CCmMessageBlock& aMb) const;

private:
    CMmSID m_SenderID;
    char* m_pClientInfo = nullptr;
    DWORD m_ulLenOfInfo = 0;
    DWORD m_ulReserved = 0;
};

// Type 75, 20 + S bytes: sender, event type, node id, channel id, reserved,
// reserved string.
class CMmVideoTracking : public IStreamDataPacket
{
public:
    CMmVideoTracking(CMmSID SenderID, BYTE bEventType, DWORD dwNodeID, DWORD dwChannelID, DWORD dwReserved,
                     const CCmString& strReserved);

    CMmSID GetSenderID() const { return m_SenderID; }
    BYTE GetEventType() const { return m_bEventType; }
    DWORD GetNodeID() const { return m_dwNodeID; }
    DWORD GetChannelID() const { return m_dwChannelID; }
    DWORD GetReserved() const { return m_dwReserved; }
    const CCmString& GetStrReserved() const { return m_strReserved; }

    DWORD GetLength() const { return static_cast<DWORD>(20 + m_strReserved.size()); }
    BOOL Encode(CCmMessageBlock& aMb) const;

private:
    CMmSID m_SenderID;
    BYTE m_bEventType = 0;
    DWORD m_dwNodeID = 0;
    DWORD m_dwChannelID = 0;
    DWORD m_dwReserved = 0;
    CCmString m_strReserved;
};
