// Codecs of the SVC and subscription video PDUs.
#include "session/pdu/MmVideoSvcPdu.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "session/pdu/MmAppPduIo.h"

namespace {

// A copy of dwCount entries, or null (and a count of 0) without them.
template <class T>
T* CopyArray(const T* pList, DWORD& dwCount)
{
    if (!pList || dwCount == 0) {
        dwCount = 0;
        return nullptr;
    }
    T* pCopy = new (std::nothrow) T[dwCount];
    if (!pCopy) {
        dwCount = 0;
        return nullptr;
    }
    std::copy(pList, pList + dwCount, pCopy);
    return pCopy;
}

}  // namespace

CMmPduVideoClientInfoEx::CMmPduVideoClientInfoEx(const UserJoinInfoExt& aUserInfo) : m_stClientInfoEx(aUserInfo)
{
    BuildBlock<CMmPduWriter>(MM_PDU_TYPE_VIDEO_CLIENT_INFO_EX, 13, [this](CMmPduWriter& w) {
        w(m_stClientInfoEx.m_clientVersion.m_dwValue, m_stClientInfoEx.m_requiredVersion.m_dwValue,
          m_stClientInfoEx.m_profile);
    });
}

CMmPduVideoClientInfoEx::CMmPduVideoClientInfoEx(CCmMessageBlock& aMb)
{
    DecodeFields<CMmPduReader>(aMb, MM_PDU_TYPE_VIDEO_PACKET_BASE, [this](CMmPduReader& r) {
        // Every field is read even after one fell short, so that each failed
        // read is traced as with the fields of any other PDU.
        bool bVersionShort = false;
        for (CCmVersion* pVersion : {&m_stClientInfoEx.m_clientVersion, &m_stClientInfoEx.m_requiredVersion}) {
            if (pVersion->Decode(r.Block()) != CM_OK)
                bVersionShort = true;
        }
        r(m_stClientInfoEx.m_profile);
        if (bVersionShort)
            r.Fail();
    });
}

CMmPduActiveVideoUser::CMmPduActiveVideoUser(CMmSID SenderID, CMmSID ActiveUserID, BOOL bForwardByServer,
                                             CMmSID DummyUserID)
    : m_SenderID(SenderID), m_ActiveUserID(ActiveUserID), m_bForwardByServer(bForwardByServer),
      m_DummyUserID(DummyUserID)
{
    m_type = MM_PDU_TYPE_ACTIVE_VIDEO_USER;
}

BOOL CMmPduActiveVideoUser::Encode(CCmMessageBlock& aMb) const
{
    CMmPduWriter w(aMb);
    w(m_type, m_SenderID, m_ActiveUserID, m_bForwardByServer, m_DummyUserID);
    return w.IsGood() ? TRUE : FALSE;
}

CMmRemoteUserLeaveChannelNotify::CMmRemoteUserLeaveChannelNotify(CMmSID SenderID, CMmSID ChannelID, CMmSID UserID,
                                                                 CmResult Reason)
    : m_SenderID(SenderID), m_ChannelID(ChannelID), m_UserID(UserID), m_Reason(Reason)
{
    m_type = MM_PDU_TYPE_REMOTEUSER_LEAVECHANNEL_NOTIFY;
}

CMmSubscribeListSync::CMmSubscribeListSync(CMmSID SenderID, CMmSID ChannelID, const UserSubInfoNode* pSubInfoList,
                                           DWORD dwCount)
    : m_SenderID(SenderID), m_ChannelID(ChannelID), m_dwCount(dwCount)
{
    m_type = MM_PDU_TYPE_SUBSCRIBE_LIST_SYNC;
    m_pSubInfoList = CopyArray(pSubInfoList, m_dwCount);
}

CMmSubscribeListSync::~CMmSubscribeListSync()
{
    delete[] m_pSubInfoList;
}

CMmSVC_RTCP::CMmSVC_RTCP(CMmSID dwSenderId, DWORD dwLen, const BYTE* pData)
{
    if (!pData)
        return;
    m_dwSenderId = dwSenderId;
    m_dwDataLen = dwLen;
    BuildBlock<CMmPduWriter>(MM_APP_PDU_TYPE_SVC_RTCP, uint64_t{9} + dwLen, [&](CMmPduWriter& w) {
        w(m_dwSenderId, m_dwDataLen);
        w.Bytes(pData, m_dwDataLen);
    });
}

CMmSVC_RTCP::CMmSVC_RTCP(CCmMessageBlock& aMb)
{
    DecodeFields<CMmPduReader>(aMb, MM_PDU_TYPE_VIDEO_PACKET_BASE, [this](CMmPduReader& r) {
        r(m_dwSenderId, m_dwDataLen);
        if (!r.IsGood() || !r.Fits(m_dwDataLen, 1))
            m_dwDataLen = 0;
        if (m_dwDataLen == 0)
            return;
        m_pData = new (std::nothrow) BYTE[m_dwDataLen];
        if (!m_pData) {
            m_dwDataLen = 0;
            r.Fail();
            return;
        }
        r.Bytes(m_pData, m_dwDataLen);
    });
}

CMmSVC_RTCP::~CMmSVC_RTCP()
{
    delete[] m_pData;
}

CMmSVC_Subscribe_VideoSize::CMmSVC_Subscribe_VideoSize(CMmSID dwSubscriberID, CMmSID dwSourceID,
                                                       CMmSID dwChannelID, int iVideoSize, DWORD dwReserved,
                                                       BOOL bForwardByServer)
    : m_dwSubscriberId(dwSubscriberID), m_dwSourceId(dwSourceID), m_dwChannelID(dwChannelID),
      m_iVideoSize(iVideoSize), m_dwReserved(dwReserved), m_bForwardByServer(bForwardByServer)
{
    BuildBlock<CMmPduWriter>(MM_APP_PDU_TYPE_SVC_SUBSCRIBE_VIDEOSIZE, 25, [this](CMmPduWriter& w) { Fields(w); });
}

CMmSVC_Subscribe_VideoSize::CMmSVC_Subscribe_VideoSize(CCmMessageBlock& aMb)
{
    DecodeFields<CMmPduReader>(aMb, MM_PDU_TYPE_VIDEO_PACKET_BASE, [this](CMmPduReader& r) { Fields(r); });
}

CMmSVC_Subscription_Report::CMmSVC_Subscription_Report(DWORD dwVideoSizeModeNum,
                                                       const VideoSize_SubscriptionInfo* pInfoList, CMmSID ChannelID)
    : m_dwVideoSizeModeNum(dwVideoSizeModeNum), m_ChannelID(ChannelID)
{
    m_pInfoList = CopyArray(pInfoList, m_dwVideoSizeModeNum);
    const uint64_t qwLength = 9 + uint64_t{9} * dwVideoSizeModeNum;
    // Records that are missing (or could not be copied) leave the PDU
    // without a block, its length still the one computed for them.
    if (m_dwVideoSizeModeNum != dwVideoSizeModeNum) {
        m_dwLength = static_cast<DWORD>(qwLength);
        return;
    }
    BuildBlock<CMmPduWriter>(MM_APP_PDU_TYPE_SVC_SUBSCRIPTION_REPORT, qwLength, [this](CMmPduWriter& w) {
        w(m_dwVideoSizeModeNum);
        for (DWORD i = 0; i < m_dwVideoSizeModeNum; ++i)
            w(m_pInfoList[i].dwSizeMode, m_pInfoList[i].dwSubscriptionNum, m_pInfoList[i].dwReserved);
        w(m_ChannelID);
    });
}

CMmSVC_Subscription_Report::CMmSVC_Subscription_Report(CCmMessageBlock& aMb)
{
    DecodeFields<CMmPduReader>(aMb, MM_PDU_TYPE_VIDEO_PACKET_BASE, [this](CMmPduReader& r) {
        // A count that fell short is 0 here, which fits: the channel is
        // still read, so that its failed read is traced too.
        r(m_dwVideoSizeModeNum);
        if (!r.Fits(m_dwVideoSizeModeNum, 9)) {
            m_dwVideoSizeModeNum = 0;
            r.Fail();
            return;
        }
        if (m_dwVideoSizeModeNum != 0) {
            m_pInfoList = new (std::nothrow) VideoSize_SubscriptionInfo[m_dwVideoSizeModeNum];
            if (!m_pInfoList) {
                m_dwVideoSizeModeNum = 0;
                r.Fail();
                return;
            }
        }
        for (DWORD i = 0; i < m_dwVideoSizeModeNum; ++i)
            r(m_pInfoList[i].dwSizeMode, m_pInfoList[i].dwSubscriptionNum, m_pInfoList[i].dwReserved);
        r(m_ChannelID);
    });
}

CMmSVC_Subscription_Report::~CMmSVC_Subscription_Report()
{
    delete[] m_pInfoList;
}

CMmPduModeSyncNew::CMmPduModeSyncNew(CMmSID dwSenderId, DWORD dwSenderRole, DWORD dwMode, DWORD dwProfile)
    : m_dwProfile(dwProfile)
{
    m_dwSenderId = dwSenderId;
    m_dwSenderRole = dwSenderRole;
    m_dwMode = dwMode;
    BuildBlock<CMmPduWriter>(MM_PDU_TYPE_VIDEO_MODE_SYNC_NEW, 17, [this](CMmPduWriter& w) { FieldsNew(w); });
}

CMmPduModeSyncNew::CMmPduModeSyncNew(CCmMessageBlock& aMb)
{
    DecodeFields<CMmPduReader>(aMb, MM_PDU_TYPE_VIDEO_PACKET_BASE, [this](CMmPduReader& r) { FieldsNew(r); });
}

CMmPduSvcRequestSubMode::CMmPduSvcRequestSubMode(DWORD dwChannelId, DWORD dwSrcId)
    : m_dwChannelId(dwChannelId), m_dwSrcId(dwSrcId)
{
    BuildBlock<CMmPduWriter>(MM_PDU_TYPE_SVC_REQUEST_SUBSCRIBE_MODE, 9, [this](CMmPduWriter& w) { Fields(w); });
}

CMmPduSvcRequestSubMode::CMmPduSvcRequestSubMode(CCmMessageBlock& aMb)
{
    DecodeFields<CMmPduReader>(aMb, MM_PDU_TYPE_VIDEO_PACKET_BASE, [this](CMmPduReader& r) { Fields(r); });
}

CMmPDU_SVC_Downlink_Info::CMmPDU_SVC_Downlink_Info(DWORD dwInfoNum, DWORD dwDataLen, const BYTE* pData,
                                                   void* /*pReserved*/)
{
    const bool bData = pData && dwDataLen != 0 && dwInfoNum != 0;
    const DWORD dwNum = bData ? dwInfoNum : 0;
    const DWORD dwLen = bData ? dwDataLen : 0;
    BuildBlock<CMmPduWriter>(MM_PDU_TYPE_RECEIVER_DOWNLINKINFO, uint64_t{9} + dwLen, [&](CMmPduWriter& w) {
        w(dwNum, dwLen);
        w.Bytes(pData, dwLen);
    });
    m_type = MM_PDU_TYPE_RECEIVER_DOWNLINKINFO;
}

CMmPduActiveVideoUserRequest::CMmPduActiveVideoUserRequest(CMmSID SenderID, DWORD dwReserve,
                                                           const CCmString& strReserve)
    : m_SenderID(SenderID), m_dwReserve(dwReserve), m_strReserve(strReserve)
{
    m_type = MM_PDU_TYPE_ACTIVE_VIDEO_USER_REQUEST;
}

CMmVideoSpecialMode::CMmVideoSpecialMode(CMmSID dwSenderId, DWORD dwMode, BOOL bForwardByServer, DWORD dwReserved)
    : m_dwSenderId(dwSenderId), m_dwMode(dwMode), m_bForwardByServer(bForwardByServer), m_dwReserved(dwReserved)
{
    BuildBlock<CMmPduWriter>(MM_PDU_TYPE_VIDEO_SPECIAL_MODE, 17, [this](CMmPduWriter& w) {
        w(m_dwSenderId, m_dwMode, m_bForwardByServer, m_dwReserved);
    });
}

CReceivingFilterInfo::CReceivingFilterInfo(CMmSID dwReceiverID, DWORD inputBytes, DWORD outputBytes,
                                           DWORD bBaseDropFlag, DWORD dwLastTs, DWORD dwEstimatedBannwidth,
                                           DWORD dwDataLossRate, DWORD dwReserved)
    : m_dwReceiverID(dwReceiverID), m_dwInput(inputBytes), m_dwOutput(outputBytes), m_bBaseDropFlag(bBaseDropFlag),
      m_dwLastTs(dwLastTs), m_dwReserved(dwReserved), m_dwEstimatedBannwidth(dwEstimatedBannwidth),
      m_dwDataLossRate(dwDataLossRate)
{
    m_type = MM_PDU_TYPE_VIDEO_RECEIVE_FILTERINFO;
    m_dwLength = 33;
}

CMmSVCSubscribeModeSize::CMmSVCSubscribeModeSize(CMmSID SenderID, CMmSID ChannelID,
                                                 const SubscribeModeElement* pElement, DWORD dwCount,
                                                 BOOL bForwardByServer)
    : m_SenderID(SenderID), m_ChannelID(ChannelID), m_dwCount(dwCount), m_bForwardByServer(bForwardByServer)
{
    m_type = MM_PDU_TYPE_VIDEO_SUBSCRIBE_MODE_SIZE;
    m_pElement = CopyArray(pElement, m_dwCount);
}

CMmSVCSubscribeModeSize::~CMmSVCSubscribeModeSize()
{
    delete[] m_pElement;
}

BOOL CMmSVCSubscribeModeSize::Encode(CCmMessageBlock& aMb) const
{
    CMmPduWriter w(aMb);
    w(m_type, m_SenderID, m_ChannelID, m_dwCount);
    for (DWORD i = 0; i < m_dwCount; ++i)
        w(m_pElement[i].iMode, m_pElement[i].dwSize);
    w(m_bForwardByServer);
    return w.IsGood() ? TRUE : FALSE;
}

CMmSVCClientInfoCollection::CMmSVCClientInfoCollection(CMmSID SenderID, const char* pClientInfo, DWORD ulLenOfInfo,
                                                       DWORD ulReserved)
    : m_SenderID(SenderID), m_ulReserved(ulReserved)
{
    m_type = MM_PDU_TYPE_VIDEO_CLIENT_INFO_COLLECTION;
    if (!pClientInfo || ulLenOfInfo == 0 || ulLenOfInfo == UINT32_MAX)
        return;
    m_pClientInfo = new (std::nothrow) char[ulLenOfInfo + 1];
    if (!m_pClientInfo)
        return;
    std::memcpy(m_pClientInfo, pClientInfo, ulLenOfInfo);
    m_pClientInfo[ulLenOfInfo] = '\0';
    m_ulLenOfInfo = ulLenOfInfo + 1;
}

CMmSVCClientInfoCollection::~CMmSVCClientInfoCollection()
{
    delete[] m_pClientInfo;
}

BOOL CMmSVCClientInfoCollection::Encode(CCmMessageBlock& aMb) const
{
    CMmPduWriter w(aMb);
    w(m_type, m_SenderID, m_ulLenOfInfo);
    if (m_pClientInfo)
        w.Bytes(m_pClientInfo, m_ulLenOfInfo);
    w(m_ulReserved);
    return w.IsGood() ? TRUE : FALSE;
}

CMmVideoTracking::CMmVideoTracking(CMmSID SenderID, BYTE bEventType, DWORD dwNodeID, DWORD dwChannelID,
                                   DWORD dwReserved, const CCmString& strReserved)
    : m_SenderID(SenderID), m_bEventType(bEventType), m_dwNodeID(dwNodeID), m_dwChannelID(dwChannelID),
      m_dwReserved(dwReserved), m_strReserved(strReserved)
{
    m_type = MM_PDU_TYPE_VIDEO_TRACKING;
}

BOOL CMmVideoTracking::Encode(CCmMessageBlock& aMb) const
{
    CMmPduWriter w(aMb);
    w(m_type, m_SenderID, m_bEventType, m_dwNodeID, m_dwChannelID, m_dwReserved, m_strReserved);
    return w.IsGood() ? TRUE : FALSE;
}
