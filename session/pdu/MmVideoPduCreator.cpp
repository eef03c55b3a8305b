// The video and recording PDU factory, its decoders and the C functions of
// libmedialink that build and decode single PDUs.
#include "session/pdu/MmVideoPduCreator.h"

#include <cstring>
#include <new>

#include "session/pdu/MmAppPduIo.h"
#include "toolkit/CmTrace.h"

namespace {

// The longest name a 16-bit length field carries.
constexpr DWORD kMaxUserName = 0xFFFF;

// A new array of exactly dwLength bytes written by aFields, or null.
template <class Fields>
BYTE* WriteRecord(DWORD dwLength, Fields aFields)
{
    // The array comes back uninitialised, which is why the checks after the writes matter: a byte
    // no field wrote would otherwise leave this function holding whatever the heap had there.
    BYTE* pRecord = new (std::nothrow) BYTE[dwLength];
    if (!pRecord)
        return nullptr;
    // The block spans exactly dwLength bytes of the array, so the writer has room for the computed
    // record and nothing more. The block ends with this function, while the array is handed on to
    // the caller.
    CCmMessageBlock mb(dwLength, reinterpret_cast<const char*>(pRecord));
    CMmPduWriter w(mb);
    aFields(w);
    // Both tests are needed. IsGood reports a write that failed, and the length test catches
    // fields that wrote less than dwLength, whose tail would be uninitialised. A caller that adds
    // a field to its lambda without raising its length constant therefore gets null for every
    // record.
    if (!w.IsGood() || mb.GetChainedLength() != dwLength) {
        delete[] pRecord;
        return nullptr;
    }
    // The caller now owns the array and must release it with delete[], since it came from new
    // BYTE[].
    return pRecord;
}

// The record of NewUserInfo, with the sender's own user id after it when
// pSelfUserID is given. False (and no record) for a name that a 16-bit
// length cannot carry.
bool WriteUserInfo(const unsigned char* pUserName, DWORD dwNameLen, DWORD dwNodeID, DWORD dwRole, BOOL bPresenter,
                   WORD wVersion, WORD wSessionType, DWORD dwSessionID, const DWORD* pSelfUserID, DWORD& dwLength,
                   BYTE*& lpRecord)
{
    // Both outputs are cleared before any check, so each early exit leaves the pair consistent:
    // length 0 with a null record.
    dwLength = 0;
    lpRecord = nullptr;
    // A null name is accepted only with length 0, which gives a record with an empty name. The
    // upper limit matters because the length is cast to WORD below: 65536 would be sent as 0,
    // followed by 65536 name bytes that a reader would take for the next fields.
    if (dwNameLen > kMaxUserName || (dwNameLen != 0 && !pUserName)) {
        CM_ERROR_TRACE("NewUserInfo, a name of " << dwNameLen << " bytes cannot be carried");
        return false;
    }
    // The 20 fixed bytes are name length 2, node id 4, role 4, presenter 4, version 2, session
    // type 2 and session id 2. A 5-byte name gives 25 bytes, or 29 with the sender's own id. The
    // name limit keeps this sum far from overflowing a DWORD.
    const DWORD dwLen = 20 + dwNameLen + (pSelfUserID ? 4 : 0);
    lpRecord = WriteRecord(dwLen, [&](CMmPduWriter& w) {
        w(static_cast<WORD>(dwNameLen));
        w.Bytes(pUserName, dwNameLen);
        // The types chosen here set the widths on the wire. The session id is cut to its low 16
        // bits, so 0x12345 goes out as 0x2345, and dropping the cast would write 4 bytes and make
        // the length test in WriteRecord fail.
        w(dwNodeID, dwRole, bPresenter, wVersion, wSessionType, static_cast<WORD>(dwSessionID));
        if (pSelfUserID)
            w(*pSelfUserID);
    });
    // The length is published only with a record, so a failed allocation or write still reports 0.
    if (lpRecord)
        dwLength = dwLen;
    return lpRecord != nullptr;
}

// Runs a temporary PDU's Encode into a new block of its length, which the
// caller deletes.
template <class Pdu>
CCmMessageBlock* EncodeToBlock(const Pdu& aPdu)
{
    // The block takes its size from GetLength, so a PDU's GetLength must agree with what its
    // Encode writes. The PDU itself is a temporary of the calling expression and is gone when the
    // creator method returns; the block is what survives. Null means the block could not be
    // allocated.
    CCmMessageBlock* pBlock = new (std::nothrow) CCmMessageBlock(aPdu.GetLength());
    if (pBlock)
        aPdu.Encode(*pBlock);
    return pBlock;
}

// Decoder C (the export) knows a subset of what decoder M (the creator) does.
bool KnownByExport(BYTE aType)
{
    // The gaps are deliberate cases to keep in mind: 26 (ping), 27 (jitter statistics) and 36
    // (mode sync) fall outside these ranges, as do 35 and 37 to 48. A type newly added to the
    // switch stays invisible to the export until it is added here too.
    return (aType >= 17 && aType <= 25) || (aType >= 28 && aType <= 34) || (aType >= 49 && aType <= 54);
}

}  // namespace

// Picks the class from the type byte and lets its constructor read the fields from aMb. The type
// byte is passed separately but is also still the first byte of aMb. The caller owns the result
// and releases aMb itself.
IStreamDataPacket* MmNewVideoPdu(MmVideoDecoder aDecoder, BYTE aType, CCmMessageBlock& aMb)
{
    // This filter runs before the recording range and the switch, so it limits both. For the
    // export, type 26 ends here as a plain IStreamDataPacket, while the creator goes on and builds
    // a ping from the same bytes.
    if (aDecoder == MmVideoDecoder::Export && !KnownByExport(aType))
        return new (std::nothrow) IStreamDataPacket;
    // Recording types are taken as one closed range and leave before the switch, so a case label
    // inside that range would never be reached.
    if (aType >= MMMSG_TYPE_RVN_APP_START && aType <= MMMSG_TYPE_RVN_STOP_BY_KDT_REPORT)
        return MmNewRvnPdu(aType, aMb);
    switch (aType) {
    case MM_PDU_TYPE_VIDEO_MODE:
        return new (std::nothrow) CMmPduMode(aMb);
    case MM_PDU_TYPE_VIDEO_SPV_SENDER:
        return new (std::nothrow) CMmPduSpvVideoSender(aMb);
    case MM_PDU_TYPE_VIDEO_CONGESTION_CONTROL:
        return new (std::nothrow) CMmPduCongestionControl(aMb);
    case MM_PDU_TYPE_VIDEO_BILLING:
        return new (std::nothrow) CMmPduBilling(aMb);
    case MM_PDU_TYPE_VIDEO_SUBSCRIBE:
        return new (std::nothrow) CMmSubscribeVideo(aMb);
    case MM_PDU_TYPE_VIDEO_MODE_REQUEST:
        return new (std::nothrow) CMmPduModeReq(aMb);
    case MM_PDU_TYPE_VIDEO_SESSION_INFO:
        return new (std::nothrow) CMmVideoSessionInfo(aMb);
    case MM_PDU_TYPE_VIDEO_INDEX:
        return new (std::nothrow) CMmVideoIndex(aMb);
    case MM_PDU_TYPE_VIDEO_BROADCAST_STATUS:
        return new (std::nothrow) CMmBroadcastStatus(aMb);
    // Only the creator's decoder gets this far for a ping, because the export filter rejects type
    // 26. The decoded object owns its information, so GetPingInfo stays valid only as long as the
    // PDU does.
    case MMMSG_TYPE_VIDEO_PING_MCS:
        return new (std::nothrow) CMmPduVideoPingMcs(aMb);
    // Also reached by the creator only, as type 27. A parameter count larger than the remaining
    // bytes can fill is read as 0, so a count of 3 with 24 bytes left, where 36 are needed, yields
    // no parameters.
    case MMMSG_TYPE_VIDEO_JITTER_STAT:
        return new (std::nothrow) CMmPduVideoJitterStat(aMb);
    case MM_PDU_TYPE_VIDEO_PAUSINGVIDEO_STATUS:
        return new (std::nothrow) CMmPausingVideo(aMb);
    case MM_PDU_TYPE_VIDEO_SYN_MPV_INFO:
        return new (std::nothrow) CMmSYN_MPV(aMb);
    case MM_PDU_TYPE_VIDEO_VIDEO_REQUEST:
        return new (std::nothrow) CMmPduVideoRequect(aMb);
    // The reserved length is checked against the bytes left: a PDU announcing 10 reserved bytes
    // with 4 remaining decodes with length 0, so the status can still be read.
    case MM_PDU_TYPE_VIDEO_SERVER_STATUS:
        return new (std::nothrow) CMmPduVideoServerStatus(aMb);
    case MM_PDU_TYPE_KFRM_LOS_RPT:
        return new (std::nothrow) CMmKeyFrameLostPdu(aMb);
    case MM_PDU_TYPE_QOS_PARAM_RPT:
        return new (std::nothrow) CMmPduQosParamPdu(aMb);
    case MM_PDU_TYPE_VIDEO_RVN_VERSION:
        return new (std::nothrow) CMmRvnVersion(aMb);
    case MM_PDU_TYPE_VIDEO_SYN_MPV_INFO_4SERVER:
        return new (std::nothrow) CMmSyncMpv4Server(aMb);
    case MM_PDU_TYPE_VIDEO_MODE_SYNC:
        return new (std::nothrow) CMmPduModeSync(aMb);
    case MM_PDU_TYPE_VIDEO_CLIENT_INFO_EX:
        return new (std::nothrow) CMmPduVideoClientInfoEx(aMb);
    case MM_PDU_TYPE_MEETING_LIFETIME:
        return new (std::nothrow) CMmPduLifeTime(aMb);
    case MM_PDU_TYPE_SYNCTIME_REQ:
        return new (std::nothrow) CMmSyncTimeReq(aMb);
    case MM_APP_PDU_TYPE_SVC_RTCP:
        return new (std::nothrow) CMmSVC_RTCP(aMb);
    case MM_APP_PDU_TYPE_SVC_SUBSCRIBE_VIDEOSIZE:
        return new (std::nothrow) CMmSVC_Subscribe_VideoSize(aMb);
    case MM_APP_PDU_TYPE_SVC_SUBSCRIPTION_REPORT:
        return new (std::nothrow) CMmSVC_Subscription_Report(aMb);
    case MM_PDU_TYPE_VIDEO_MODE_SYNC_NEW:
        return new (std::nothrow) CMmPduModeSyncNew(aMb);
    case MM_PDU_TYPE_SVC_REQUEST_SUBSCRIBE_MODE:
        return new (std::nothrow) CMmPduSvcRequestSubMode(aMb);
    // An unknown type gives a plain base packet instead of null. Callers must look at the packet
    // before casting it, since a non-null result does not mean the type was recognised; in this
    // switch null means that the allocation failed.
    default:
        return new (std::nothrow) IStreamDataPacket;
    }
}

// Decodes straight over the caller's buffer. Null or empty input yields a plain base packet, which
// also protects the read of lpData[0], the type byte.
IStreamDataPacket* CMmVideoPduCreator::DecodeVideoPdu(DWORD dwLength, BYTE* lpData)
{
    if (!lpData || dwLength == 0)
        return new (std::nothrow) IStreamDataPacket;
    // DONT_DELETE leaves the buffer with the caller. The block is a local that ends on return, so
    // a PDU constructor must not keep a reference to it.
    CCmMessageBlock mb(dwLength, reinterpret_cast<const char*>(lpData), CCmMessageBlock::DONT_DELETE, dwLength);
    return MmNewVideoPdu(MmVideoDecoder::Creator, lpData[0], mb);
}

// Returns nothing, so failure shows only as a null lpUserInfo with length 0. On success the caller
// owns the array and frees it with delete[].
void CMmVideoPduCreator::NewUserInfo(unsigned char* pUserName, DWORD dwNameLen, DWORD dwNodeID, DWORD dwRole,
                                     BOOL bPresenter, WORD wVersion, WORD wSessionType, DWORD dwSessionID,
                                     int& iUserInfoLen, BYTE*& lpUserInfo)
{
    DWORD dwLength = 0;
    WriteUserInfo(pUserName, dwNameLen, dwNodeID, dwRole, bPresenter, wVersion, wSessionType, dwSessionID, nullptr,
                  dwLength, lpUserInfo);
    iUserInfoLen = static_cast<int>(dwLength);
}

void CMmVideoPduCreator::NewUserInfoEx(unsigned char* pUserName, DWORD dwNameLen, DWORD dwNodeID, DWORD dwRole,
                                       BOOL bPresenter, WORD wVersion, WORD wSessionType, DWORD dwSessionID,
                                       int& iUserInfoLen, BYTE*& lpUserInfo, DWORD dwSelfUserID)
{
    DWORD dwLength = 0;
    // Passing the address of dwSelfUserID is what adds the 4 trailing bytes; NewUserInfo passes
    // null there. An id of 0 is therefore still written, and the two records differ in length for
    // the same name.
    WriteUserInfo(pUserName, dwNameLen, dwNodeID, dwRole, bPresenter, wVersion, wSessionType, dwSessionID,
                  &dwSelfUserID, dwLength, lpUserInfo);
    iUserInfoLen = static_cast<int>(dwLength);
}

void CMmVideoPduCreator::NewUserInfoRVN(unsigned char* pUserName, DWORD dwNameLen, DWORD dwNodeID, DWORD dwUserID,
                                        DWORD dwReserved, int& iUserInfoLen, BYTE*& lpUserInfo)
{
    iUserInfoLen = 0;
    lpUserInfo = nullptr;
    // The second test stops the sum below from wrapping: a length of UINT32_MAX - 15 plus 16 would
    // give 0, and a tiny array would be allocated for a huge name.
    if ((dwNameLen != 0 && !pUserName) || dwNameLen > UINT32_MAX - 16) {
        CM_ERROR_TRACE("NewUserInfoRVN, no name of " << dwNameLen << " bytes");
        return;
    }
    // Four 4-byte fields surround the name: user id, node id, name length and the reserved value,
    // so a 5-byte name gives 21 bytes. The name length is a DWORD here, so the 65535-byte limit of
    // the other user records does not apply.
    const DWORD dwLength = 16 + dwNameLen;
    lpUserInfo = WriteRecord(dwLength, [&](CMmPduWriter& w) {
        // The user id goes first on the wire although the node id comes first in the parameter
        // list. Both are DWORDs, so swapping them would compile and still pass the length test.
        w(dwUserID, dwNodeID, dwNameLen);
        w.Bytes(pUserName, dwNameLen);
        w(dwReserved);
    });
    if (lpUserInfo)
        iUserInfoLen = static_cast<int>(dwLength);
}

CMmPduRVNStart* CMmVideoPduCreator::NewRVNStartPdu(tagRvnStartInfo* pStartInfo)
{
    // The leading :: is essential in this and the similar forwarders below. Without it the name
    // would resolve to this member function, which would call itself without end.
    return ::NewRVNStartPdu(pStartInfo);
}

CMmPduRVNStop* CMmVideoPduCreator::NewRVNStopPdu(CMmSID cmSenderId, DWORD dwReason)
{
    return ::NewRVNStopPdu(cmSenderId, dwReason);
}

CMmPduRVNStatusReport* CMmVideoPduCreator::NewRVNStatusReportPdu(CMmSID cmSenderId, DWORD dwReason)
{
    return ::NewRVNStatusReportPdu(cmSenderId, dwReason);
}

CMmPduRVNStatus* CMmVideoPduCreator::NewRVNStatusPdu(CMmSID cmSenderId, BYTE byRVNStatus, DWORD dwReason)
{
    return ::NewRVNStatusPdu(cmSenderId, byRVNStatus, dwReason);
}

CMmPduRVNInfo* CMmVideoPduCreator::NewRVNInfoPdu(tagRvnRecordInfo& recInfo)
{
    return ::NewRVNInfoPdu(recInfo);
}

CMmPduRVNPauseReport* CMmVideoPduCreator::NewRVNPauseReportPdu(CMmSID cmSenderId, BYTE byRVNPauseStatus,
                                                               DWORD dwReason)
{
    return ::NewRVNPauseReportPdu(cmSenderId, byRVNPauseStatus, dwReason);
}

CMmPduMode* CMmVideoPduCreator::NewModePdu(CMmSID dwSenderId, DWORD dwMode, BOOL bForNewMCS)
{
    return ::NewModePdu(dwSenderId, dwMode, bForNewMCS);
}

CMmPduModeSync* CMmVideoPduCreator::NewPduModeSync(CMmSID dwSenderId, DWORD dwSenderRole, DWORD dwMode)
{
    // Built directly, as there is no free function of this name to forward to. Role and mode are
    // both DWORDs and go out in this order after the sender, so exchanged arguments would not be
    // noticed by the compiler.
    return new (std::nothrow) CMmPduModeSync(dwSenderId, dwSenderRole, dwMode);
}

CMmPduSpvVideoSender* CMmVideoPduCreator::NewSpvVideoSenderPdu(CMmSID dwSenderId, CMmSID dwVideoSenderId,
                                                               BOOL bForNewMCS)
{
    return ::NewSpvVideoSenderPdu(dwSenderId, dwVideoSenderId, bForNewMCS);
}

CMmPduCongestionControl* CMmVideoPduCreator::NewCongestionControlPdu(CMmSID dwSenderId, DWORD dwControlLevel,
                                                                     BOOL bForNewMCS)
{
    return ::NewCongestionControlPdu(dwSenderId, dwControlLevel, bForNewMCS);
}

CMmPduBilling* CMmVideoPduCreator::NewBillingPdu(CMmSID dwSenderId, BOOL bBilling)
{
    return ::NewBillingPdu(dwSenderId, bBilling);
}

CMmSubscribeVideo* CMmVideoPduCreator::NewSubscribeVideoPdu(CMmSID dwSenderId, BOOL bSubscribe)
{
    return ::NewSubscribeVideoPdu(dwSenderId, bSubscribe);
}

CMmPduModeReq* CMmVideoPduCreator::NewModeRequirePdu(CMmSID dwSenderId, DWORD dwOption, BOOL bForNewMCS)
{
    return ::NewModeRequirePdu(dwSenderId, dwOption, bForNewMCS);
}

CMmVideoSessionInfo* CMmVideoPduCreator::NewVideoSessionInfo(CMmSID dwSenderId, DWORD dwVideoMode,
                                                             CMmSID spvselectId, DWORD dwControlLevel,
                                                             DWORD dwPresenterid, BOOL bSpvSelectIdReceived,
                                                             BOOL bControlLevelReceived, BYTE bRvnPauseStatus,
                                                             SYN_MPV_Info* pMpvSyncInfo)
{
    // Passes on the received flags, pause status and MPV information. The free NewVideoSessionInfo
    // takes five arguments and fills these four with 0 and null, so forwarding to it would lose
    // them.
    return new (std::nothrow) CMmVideoSessionInfo(dwSenderId, dwVideoMode, spvselectId, dwControlLevel,
                                                  dwPresenterid, bSpvSelectIdReceived, bControlLevelReceived,
                                                  bRvnPauseStatus, pMpvSyncInfo);
}

CMmVideoIndex* CMmVideoPduCreator::NewVideoIndex(CMmSID dwSenderId, BYTE byEventType, DWORD dwTOCLen, BYTE* pTOC,
                                                 BYTE byVideoMode)
{
    return ::NewVideoIndex(dwSenderId, byEventType, dwTOCLen, pTOC, byVideoMode);
}

CMmBroadcastStatus* CMmVideoPduCreator::NewBroadcastStatus(CMmSID dwSenderId, DWORD dwCount,
                                                           BroadcastStatusInfo* pBroadcastStatusInfo)
{
    // The free function ends in Pdu while this method does not; a search for one name alone misses
    // half of the path.
    return ::NewBroadcastStatusPdu(dwSenderId, dwCount, pBroadcastStatusInfo);
}

CMmPausingVideo* CMmVideoPduCreator::NewPausingVideo(CMmSID dwSenderId, PausingVideoInfo* pPausingVideoInfo)
{
    return ::NewPausingVideo(dwSenderId, pPausingVideoInfo);
}

CMmSYN_MPV* CMmVideoPduCreator::NewSYN_MPV(CMmSID dwSenderId, SYN_MPV_Info* pSYN_MPV_Info)
{
    return ::NewSYN_MPV(dwSenderId, pSYN_MPV_Info);
}

CMmPduVideoRequect* CMmVideoPduCreator::NewPduVideoRequect(CMmSID dwSenderId, DWORD dwRequestType)
{
    return ::NewPduVideoRequect(dwSenderId, dwRequestType);
}

CMmPduVideoServerStatus* CMmVideoPduCreator::NewPduVideoServerStatus(DWORD dwStatus, DWORD dwReservLen,
                                                                     LPBYTE pReserv)
{
    return ::NewPduVideoServerStatus(dwStatus, dwReservLen, pReserv);
}

CMmKeyFrameLostPdu* CMmVideoPduCreator::NewKeyFrameLostPdu(BYTE bTraffic, BYTE bflag, DWORD dwuid)
{
    return ::NewKeyFrameLostPdu(bTraffic, bflag, dwuid);
}

CMmPduQosParamPdu* CMmVideoPduCreator::NewPduQosParamPdu(DWORD dwUserId, BYTE bTrafficType, WORD wseq,
                                                         WORD wUnloadRatio, WORD wCongestedRatio, WORD wQosState,
                                                         BYTE bIdrInterval, BYTE bScaleLayers, DWORD dwReserved)
{
    return ::NewPduQosParamPdu(dwUserId, bTrafficType, wseq, wUnloadRatio, wCongestedRatio, wQosState, bIdrInterval, bScaleLayers, dwReserved);
}

CMmRvnVersion* CMmVideoPduCreator::NewRvnVersion(CMmSID dwSenderId, DWORD dwRVNVersion)
{
    return ::NewRvnVersion(dwSenderId, dwRVNVersion);
}

CMmPduLifeTime* CMmVideoPduCreator::NewPduLifeTime(CMmSID dwSenderId, DWORD dwTime, DWORD dwSeq)
{
    return ::NewPduLifeTime(dwSenderId, dwTime, dwSeq);
}

CMmSyncTimeReq* CMmVideoPduCreator::NewSyncTimeReq(CMmSID dwSenderId, DWORD dwConfId, DWORD dwSeq)
{
    return ::NewSyncTimeReq(dwSenderId, dwConfId, dwSeq);
}

CMmPduVideoPingMcs* CMmVideoPduCreator::NewPduVideoPingMcs(DWORD dwSessType, DWORD dwUserID)
{
    // Only the low 8 bits of the session type are sent, so 0x102 goes out as 2. The built PDU
    // keeps no information object, and GetPingInfo returns null on it.
    return new (std::nothrow) CMmPduVideoPingMcs(dwSessType, dwUserID);
}

CMmPduVideoPingMcs* CMmVideoPduCreator::NewPduVideoPingMcs(CVideoPingMcsInfo* pPingInfo)
{
    // A null pPingInfo still returns a PDU object, but one with nothing built in it, so a non-null
    // result does not prove there is a ping to send. The information stays the caller's.
    return new (std::nothrow) CMmPduVideoPingMcs(pPingInfo);
}

CMmPduVideoJitterStat* CMmVideoPduCreator::NewPduVideoJitterStat(DWORD confid, DWORD sess_type, DWORD sessid,
                                                                 DWORD userid, CCmString username)
{
    // There is no way to pass statistics here: the PDU carries the identity with every counter 0.
    // With a 5-byte user name and no extra parameters it takes 69 + 5 = 74 bytes.
    return new (std::nothrow) CMmPduVideoJitterStat(confid, sess_type, sessid, userid, username);
}

CMmSyncMpv4Server* CMmVideoPduCreator::NewSyncMpv4Server(CMmSID dwSenderId, SYN_MPV_Info* pSYN_MPV_Info)
{
    // Takes the same arguments as NewSYN_MPV but builds a different class with its own case in the
    // decoder, so the two are not interchangeable.
    return new (std::nothrow) CMmSyncMpv4Server(dwSenderId, pSYN_MPV_Info);
}

CMmPduRVNStopByKDTReport* CMmVideoPduCreator::NewPduRVNStopByKDTReport(DWORD dwSenderID, DWORD dwReason)
{
    return new (std::nothrow) CMmPduRVNStopByKDTReport(dwSenderID, dwReason);
}

CMmSVC_RTCP* CMmVideoPduCreator::NewSVC_RTCP(CMmSID dwSenderId, DWORD dwLen, BYTE* pData)
{
    return new (std::nothrow) CMmSVC_RTCP(dwSenderId, dwLen, pData);
}

CMmSVC_Subscribe_VideoSize* CMmVideoPduCreator::NewSVC_Subscribe_VideoSize(CMmSID dwSubscriberID, CMmSID dwSourceID,
                                                                           CMmSID dwChannelID, int iVideoSize,
                                                                           DWORD dwReserved, BOOL bForwardByServer)
{
    return new (std::nothrow)
        CMmSVC_Subscribe_VideoSize(dwSubscriberID, dwSourceID, dwChannelID, iVideoSize, dwReserved, bForwardByServer);
}

CMmSVC_Subscription_Report* CMmVideoPduCreator::NewSVC_Subscription_Report(DWORD dwVideoSizeModeNum,
                                                                           VideoSize_SubscriptionInfo* pInfoList,
                                                                           CMmSID ChannelID)
{
    return new (std::nothrow) CMmSVC_Subscription_Report(dwVideoSizeModeNum, pInfoList, ChannelID);
}

CMmPduModeSyncNew* CMmVideoPduCreator::NewPduModeSyncNew(CMmSID dwSenderId, DWORD dwSenderRole, DWORD dwMode,
                                                         DWORD dwProfile)
{
    return new (std::nothrow) CMmPduModeSyncNew(dwSenderId, dwSenderRole, dwMode, dwProfile);
}

CMmPduVideoClientInfoEx* CMmVideoPduCreator::NewPduVideoClientInfoEx(UserJoinInfoExt& aUserInfo)
{
    return new (std::nothrow) CMmPduVideoClientInfoEx(aUserInfo);
}

CMmPduSvcRequestSubMode* CMmVideoPduCreator::NewPduSvcRequestSubMode(DWORD dwChannelId, DWORD dwSrcId)
{
    return new (std::nothrow) CMmPduSvcRequestSubMode(dwChannelId, dwSrcId);
}

CCmMessageBlock* CMmVideoPduCreator::NewPduActiveVideoUser(CMmSID SenderID, CMmSID ActiveUserID,
                                                           BOOL bForwardByServer, CMmSID DummyUserID)
{
    // Unlike most methods here this returns an encoded block and not a PDU. The PDU is a temporary
    // that ends with this statement, and the caller deletes the block.
    return EncodeToBlock(CMmPduActiveVideoUser(SenderID, ActiveUserID, bForwardByServer, DummyUserID));
}

CMmPduActiveVideoUserRequest* CMmVideoPduCreator::NewPduActiveVideoUserRequest(CMmSID SenderID, DWORD dwReserve,
                                                                               CCmString strReserve)
{
    return new (std::nothrow) CMmPduActiveVideoUserRequest(SenderID, dwReserve, strReserve);
}

CMmPDU_SVC_Downlink_Info* CMmVideoPduCreator::NewPDU_SVC_Downlink_Info(DWORD dwInfoNum, DWORD dwDataLen,
                                                                       BYTE* pData, void* pReserved)
{
    return new (std::nothrow) CMmPDU_SVC_Downlink_Info(dwInfoNum, dwDataLen, pData, pReserved);
}

CMmRemoteUserLeaveChannelNotify* CMmVideoPduCreator::NewRemoteUserLeaveChannelNotify(CMmSID SenderID,
                                                                                     CMmSID ChannelID, CMmSID UserID,
                                                                                     CmResult Reason)
{
    return new (std::nothrow) CMmRemoteUserLeaveChannelNotify(SenderID, ChannelID, UserID, Reason);
}

CMmSubscribeListSync* CMmVideoPduCreator::NewSubscribeListSync(CMmSID SenderID, CMmSID ChannelID,
                                                               UserSubInfoNode* pSubInfoList, DWORD dwCount)
{
    return new (std::nothrow) CMmSubscribeListSync(SenderID, ChannelID, pSubInfoList, dwCount);
}

CMmVideoSpecialMode* CMmVideoPduCreator::NewVideoSpecialMode(CMmSID dwSenderId, DWORD dwMode, BOOL bForwardByServer,
                                                             DWORD dwReserved)
{
    return new (std::nothrow) CMmVideoSpecialMode(dwSenderId, dwMode, bForwardByServer, dwReserved);
}

CReceivingFilterInfo* CMmVideoPduCreator::NewReceivingFilterInfo(CMmSID dwReceiverID, DWORD inputBytes,
                                                                 DWORD outputBytes, DWORD bBaseDropFlag,
                                                                 DWORD dwLastTs, DWORD dwEstimatedBannwidth,
                                                                 DWORD dwDataLossRate, DWORD dwReserved)
{
    // Seven DWORDs follow the receiver id, so the compiler cannot detect two exchanged values;
    // keep this order in step with the constructor.
    return new (std::nothrow) CReceivingFilterInfo(dwReceiverID, inputBytes, outputBytes, bBaseDropFlag, dwLastTs,
                                                   dwEstimatedBannwidth, dwDataLossRate, dwReserved);
}

CMmSVCClientInfoCollection* CMmVideoPduCreator::NewSVCClientInfoCollection(CMmSID SenderID, const char* pClientInfo,
                                                                           DWORD ulLenOfInfo, DWORD ulReserved)
{
    return new (std::nothrow) CMmSVCClientInfoCollection(SenderID, pClientInfo, ulLenOfInfo, ulReserved);
}

CMmSVCSubscribeModeSize* CMmVideoPduCreator::NewSVCSubscribeModeSize(CMmSID SenderID, CMmSID ChannelID,
                                                                     SubscribeModeElement* pElement, DWORD dwCount)
{
    // The last argument is fixed to FALSE and cannot be chosen by the caller.
    // NewSVCSubscribeModeSize2 passes the same value, so change both together or the object and
    // block forms will differ.
    return new (std::nothrow) CMmSVCSubscribeModeSize(SenderID, ChannelID, pElement, dwCount, FALSE);
}

CCmMessageBlock* CMmVideoPduCreator::NewSVCClientInfoCollection2(CMmSID SenderID, const char* pClientInfo,
                                                                 DWORD ulLenOfInfo, DWORD ulReserved)
{
    return EncodeToBlock(CMmSVCClientInfoCollection(SenderID, pClientInfo, ulLenOfInfo, ulReserved));
}

CCmMessageBlock* CMmVideoPduCreator::NewSVCSubscribeModeSize2(CMmSID SenderID, CMmSID ChannelID,
                                                              SubscribeModeElement* pElement, DWORD dwCount)
{
    return EncodeToBlock(CMmSVCSubscribeModeSize(SenderID, ChannelID, pElement, dwCount, FALSE));
}

CCmMessageBlock* CMmVideoPduCreator::NewVideoTracking(CMmSID SenderID, BYTE bEventType, DWORD dwNodeID,
                                                      DWORD dwChannelID, DWORD /*dwReserved*/,
                                                      CCmString /*strReserved*/)
{
    // The two reserved parameters are unnamed and ignored: 0 and an empty string go to the PDU
    // whatever the caller passes.
    return EncodeToBlock(CMmVideoTracking(SenderID, bEventType, dwNodeID, dwChannelID, 0, CCmString()));
}

CmResult MMGetVideoPduCreator(IVideoPduCreator*& pVideoPduCreator)
{
    // Each call creates a separate creator that belongs to the caller. The output is assigned in
    // both cases, so it is null when the out-of-memory code is returned.
    pVideoPduCreator = new (std::nothrow) CMmVideoPduCreator;
    return pVideoPduCreator ? CM_OK : CM_ERROR_OUT_OF_MEMORY;
}

// Differs from the creator's method of the same name in three ways: the length is 16 bits, fewer
// types are recognised, and decoding runs on a duplicated block.
IStreamDataPacket* DecodeVideoPdu(WORD wLength, BYTE* lpData)
{
    if (!lpData || wLength == 0)
        return new (std::nothrow) IStreamDataPacket;
    CCmMessageBlock wrap(wLength, reinterpret_cast<const char*>(lpData), CCmMessageBlock::DONT_DELETE, wLength);
    CCmMessageBlock* pCopy = wrap.DuplicateChained();
    // Null here means the duplicate could not be made, whereas empty input above still gives a
    // base packet.
    if (!pCopy)
        return nullptr;
    IStreamDataPacket* pPdu = MmNewVideoPdu(MmVideoDecoder::Export, lpData[0], *pCopy);
    // The duplicate is released before the PDU is handed out and also when the PDU is null, so no
    // path leaks it. Whatever the PDU needs must have been taken over in its constructor.
    pCopy->DestroyChained();
    return pPdu;
}

CmResult NewUserMessage(tagStdUserInfo* pUserInfo, BOOL bPresenter, DWORD& dwLength, BYTE*& lpData)
{
    // On each failure path dwLength and lpData keep the values the caller had in them; the results
    // are held in locals and assigned only at the end. Callers must test the return code, not the
    // pointer.
    if (!pUserInfo || !pUserInfo->pSessionInfo) {
        CM_ERROR_TRACE("NewUserMessage, no user record or no session information");
        return CM_ERROR_NULL_POINTER;
    }
    const char* pName = pUserInfo->m_strUserName;
    // A null name counts as empty. The length stays a size_t until it has been checked, because
    // casting first could turn an overlong 64-bit length into a small valid one.
    const size_t nameLen = pName ? std::strlen(pName) : 0;
    if (nameLen > kMaxUserName) {
        CM_ERROR_TRACE("NewUserMessage, a name of " << static_cast<uint64_t>(nameLen) << " bytes cannot be carried");
        return CM_ERROR_INVALID_ARG;
    }
    const tagMediaSessionInfo& session = *pUserInfo->pSessionInfo;
    DWORD dwLen = 0;
    BYTE* pRecord = nullptr;
    // Name pointer and length were already checked, so the rejections inside WriteUserInfo cannot
    // occur here. What remains is a failed allocation or an incomplete write, and both are
    // reported as out of memory. No own user id is passed, so the record is 20 bytes plus the
    // name.
    if (!WriteUserInfo(reinterpret_cast<const unsigned char*>(pName), static_cast<DWORD>(nameLen),
                       pUserInfo->m_dwNodeID, pUserInfo->m_dwRole, bPresenter, session.wVersion,
                       session.wSessionType, session.wSessionID, nullptr, dwLen, pRecord))
        return CM_ERROR_OUT_OF_MEMORY;
    dwLength = dwLen;
    lpData = pRecord;
    return CM_OK;
}

// The creator's method of the same name forwards here, so a change affects both entry points. As
// with the functions below, the caller owns the PDU, and nothrow turns a failed allocation of the
// object into null; it does not cover exceptions thrown inside a constructor.
CMmPduMode* NewModePdu(CMmSID dwSenderId, DWORD dwMode, BOOL bForNewMCS)
{
    return new (std::nothrow) CMmPduMode(dwSenderId, dwMode, bForNewMCS);
}

CMmPduSpvVideoSender* NewSpvVideoSenderPdu(CMmSID dwSenderId, CMmSID dwVideoSenderId, BOOL bForNewMCS)
{
    return new (std::nothrow) CMmPduSpvVideoSender(dwSenderId, dwVideoSenderId, bForNewMCS);
}

CMmPduCongestionControl* NewCongestionControlPdu(CMmSID dwSenderId, DWORD dwControlLevel, BOOL bForNewMCS)
{
    return new (std::nothrow) CMmPduCongestionControl(dwSenderId, dwControlLevel, bForNewMCS);
}

CMmPduBilling* NewBillingPdu(CMmSID dwSenderId, BOOL bBilling)
{
    return new (std::nothrow) CMmPduBilling(dwSenderId, bBilling);
}

CMmSubscribeVideo* NewSubscribeVideoPdu(CMmSID dwSenderId, BOOL bSubscribe)
{
    return new (std::nothrow) CMmSubscribeVideo(dwSenderId, bSubscribe);
}

CMmPduModeReq* NewModeRequirePdu(CMmSID dwSenderId, DWORD dwOption, BOOL bForNewMCS)
{
    return new (std::nothrow) CMmPduModeReq(dwSenderId, dwOption, bForNewMCS);
}

CMmVideoSessionInfo* NewVideoSessionInfo(CMmSID dwSenderId, DWORD dwVideoMode, CMmSID spvselectId,
                                         DWORD dwControlLevel, DWORD dwPresenterid)
{
    // The three zeros stand for the two received flags and the pause status, and the null for the
    // MPV information; callers that have these values need the creator's nine-argument method.
    return new (std::nothrow)
        CMmVideoSessionInfo(dwSenderId, dwVideoMode, spvselectId, dwControlLevel, dwPresenterid, 0, 0, 0, nullptr);
}

CMmVideoIndex* NewVideoIndex(CMmSID dwSenderId, BYTE byEventType, DWORD dwTOCLen, BYTE* pTOC, BYTE byVideoMode)
{
    return new (std::nothrow) CMmVideoIndex(dwSenderId, byEventType, dwTOCLen, pTOC, byVideoMode);
}

CMmPausingVideo* NewPausingVideo(CMmSID dwSenderId, PausingVideoInfo* pPausingVideoInfo)
{
    return new (std::nothrow) CMmPausingVideo(dwSenderId, pPausingVideoInfo);
}

CMmSYN_MPV* NewSYN_MPV(CMmSID dwSenderId, SYN_MPV_Info* pSYN_MPV_Info)
{
    return new (std::nothrow) CMmSYN_MPV(dwSenderId, pSYN_MPV_Info);
}

CMmPduVideoRequect* NewPduVideoRequect(CMmSID dwSenderId, DWORD dwRequestType)
{
    return new (std::nothrow) CMmPduVideoRequect(dwSenderId, dwRequestType);
}

CMmPduVideoServerStatus* NewPduVideoServerStatus(DWORD dwStatus, DWORD dwReservLen, LPBYTE pReserv)
{
    // The length on the wire is 9 bytes plus the reserved ones: type 1, status 4, reserved length
    // 4. Three reserved bytes give 12.
    return new (std::nothrow) CMmPduVideoServerStatus(dwStatus, dwReservLen, pReserv);
}

CMmKeyFrameLostPdu* NewKeyFrameLostPdu(BYTE bTraffic, BYTE bflag, DWORD dwuid)
{
    // Traffic type and flag are adjacent BYTEs, so swapped arguments compile and yield a 7-byte
    // PDU of correct length with wrong contents.
    return new (std::nothrow) CMmKeyFrameLostPdu(bTraffic, bflag, dwuid);
}

CMmPduQosParamPdu* NewPduQosParamPdu(DWORD dwUserId, BYTE bTrafficType, WORD wseq, WORD wUnloadRatio,
                                     WORD wCongestedRatio, WORD wQosState, BYTE bIdrInterval, BYTE bScaleLayers,
                                     DWORD dwReserved)
{
    // Four WORDs in a row (sequence, unloaded ratio, congested ratio, state) make the order easy
    // to break unnoticed. The total is 1 + 4 + 1 + 4 x 2 + 1 + 1 + 4 = 20 bytes.
    return new (std::nothrow) CMmPduQosParamPdu(dwUserId, bTrafficType, wseq, wUnloadRatio, wCongestedRatio,
                                                wQosState, bIdrInterval, bScaleLayers, dwReserved);
}

CMmRvnVersion* NewRvnVersion(CMmSID dwSenderId, DWORD dwRVNVersion)
{
    return new (std::nothrow) CMmRvnVersion(dwSenderId, dwRVNVersion);
}

CMmPduLifeTime* NewPduLifeTime(CMmSID dwSenderId, DWORD dwTime, DWORD dwSeq)
{
    return new (std::nothrow) CMmPduLifeTime(dwSenderId, dwTime, dwSeq);
}

CMmSyncTimeReq* NewSyncTimeReq(CMmSID dwSenderId, DWORD dwConfId, DWORD dwSeq)
{
    return new (std::nothrow) CMmSyncTimeReq(dwSenderId, dwConfId, dwSeq);
}

CMmBroadcastStatus* NewBroadcastStatusPdu(CMmSID dwSenderId, DWORD dwCount, BroadcastStatusInfo* pBroadcastStatusInfo)
{
    return new (std::nothrow) CMmBroadcastStatus(dwSenderId, dwCount, pBroadcastStatusInfo);
}
