// The video and recording PDU factory that libmedialink hands to outside
// callers: one operation per PDU, the user information records and a decoder
// of received PDUs; and the C functions that build single PDUs, decode one
// PDU and encode a user information record.
//
// Every PDU an operation or function returns belongs to the caller, who
// deletes it through IStreamDataPacket's virtual destructor. Blocks returned
// by the operations that encode (41, 50, 51, 52) are single blocks the caller
// deletes; byte records are arrays the caller frees with delete[].
#pragma once

#include "session/pdu/MmRvnPdu.h"
#include "session/pdu/MmVideoControlPdu.h"
#include "session/pdu/MmVideoSessionPdu.h"
#include "session/pdu/MmVideoSvcPdu.h"

// The input of NewUserMessage.
struct tagStdUserInfo
{
    // NUL-terminated.
    char* m_strUserName = nullptr;
    DWORD m_dwNodeID = 0;
    DWORD m_dwRole = 0;
    // The struct has no destructor and holds raw pointers, so destroying it frees neither the name
    // nor this session information; whoever filled it in keeps both. It starts null, and
    // NewUserMessage answers 10005 while it stays null, so a record left at its defaults is
    // refused.
    tagMediaSessionInfo* pSessionInfo = nullptr;
};

// The slot order is part of the interface. There is no release operation:
// the object from MMGetVideoPduCreator lives until the process ends.
class IVideoPduCreator
{
public:
    // 17 to 37, 41 to 47 and 49 to 55 by their classes, read straight from
    // the caller's bytes; any other type (or no byte) gives a bare packet of
    // type 0.
    virtual IStreamDataPacket* DecodeVideoPdu(DWORD dwLength, BYTE* lpData) = 0;
    // User information records (no type byte), big-endian; a name of 65536
    // bytes or more makes no record (length 0, null).
    virtual void NewUserInfo(unsigned char* pUserName, DWORD dwNameLen, DWORD dwNodeID, DWORD dwRole,
                             BOOL bPresenter, WORD wVersion, WORD wSessionType, DWORD dwSessionID, int& iUserInfoLen,
                             BYTE*& lpUserInfo) = 0;
    // The name is passed with an explicit dwNameLen, and the limit applies to that number: 65535
    // is accepted, while 65536 leaves iUserInfoLen 0 and lpUserInfo null. Test for that before
    // using the bytes. dwSelfUserID comes after the two outputs, although it is an input.
    virtual void NewUserInfoEx(unsigned char* pUserName, DWORD dwNameLen, DWORD dwNodeID, DWORD dwRole,
                               BOOL bPresenter, WORD wVersion, WORD wSessionType, DWORD dwSessionID,
                               int& iUserInfoLen, BYTE*& lpUserInfo, DWORD dwSelfUserID) = 0;
    // This form takes no presenter flag, version or session fields, but two ids and a reserved
    // number instead. All three are plain DWORDs next to each other, so swapping dwNodeID and
    // dwUserID compiles without a warning.
    virtual void NewUserInfoRVN(unsigned char* pUserName, DWORD dwNameLen, DWORD dwNodeID, DWORD dwUserID,
                                DWORD dwReserved, int& iUserInfoLen, BYTE*& lpUserInfo) = 0;
    // The start data comes by pointer, while NewRVNInfoPdu takes its record by reference, so only
    // here can the type system let a null through.
    virtual CMmPduRVNStart* NewRVNStartPdu(tagRvnStartInfo* pStartInfo) = 0;
    // The token time stamp is 0.
    virtual CMmPduRVNStop* NewRVNStopPdu(CMmSID cmSenderId, DWORD dwReason) = 0;
    // The parameters are the same as those of NewRVNStopPdu. Only the name called and the class
    // returned tell a report from a stop, so a mix-up of the two shows at compile time only where
    // the result is stored in a typed pointer.
    virtual CMmPduRVNStatusReport* NewRVNStatusReportPdu(CMmSID cmSenderId, DWORD dwReason) = 0;
    // The status is a single byte placed before the reason. Swapping the two still compiles, and a
    // reason passed as the status keeps only its low 8 bits: 256 would become 0 and 10005 would
    // become 21.
    virtual CMmPduRVNStatus* NewRVNStatusPdu(CMmSID cmSenderId, BYTE byRVNStatus, DWORD dwReason) = 0;
    virtual CMmPduRVNInfo* NewRVNInfoPdu(tagRvnRecordInfo& recInfo) = 0;
    // Takes the same parameter types as NewRVNStatusPdu, but its byte is a pause status. Values
    // for the two operations are not told apart by the compiler.
    virtual CMmPduRVNPauseReport* NewRVNPauseReportPdu(CMmSID cmSenderId, BYTE byRVNPauseStatus, DWORD dwReason) = 0;
    virtual CMmPduMode* NewModePdu(CMmSID dwSenderId, DWORD dwMode, BOOL bForNewMCS) = 0;
    virtual CMmPduModeSync* NewPduModeSync(CMmSID dwSenderId, DWORD dwSenderRole, DWORD dwMode) = 0;
    virtual CMmPduSpvVideoSender* NewSpvVideoSenderPdu(CMmSID dwSenderId, CMmSID dwVideoSenderId, BOOL bForNewMCS) = 0;
    virtual CMmPduCongestionControl* NewCongestionControlPdu(CMmSID dwSenderId, DWORD dwControlLevel,
                                                             BOOL bForNewMCS) = 0;
    virtual CMmPduBilling* NewBillingPdu(CMmSID dwSenderId, BOOL bBilling) = 0;
    virtual CMmSubscribeVideo* NewSubscribeVideoPdu(CMmSID dwSenderId, BOOL bSubscribe) = 0;
    virtual CMmPduModeReq* NewModeRequirePdu(CMmSID dwSenderId, DWORD dwOption, BOOL bForNewMCS) = 0;
    // The exported function of the same name ends at dwPresenterid and fixes the rest: both
    // "received" flags 0, pause status 0 and no sync record. Use this operation when any of those
    // four must carry a real value.
    virtual CMmVideoSessionInfo* NewVideoSessionInfo(CMmSID dwSenderId, DWORD dwVideoMode, CMmSID spvselectId,
                                                     DWORD dwControlLevel, DWORD dwPresenterid,
                                                     BOOL bSpvSelectIdReceived, BOOL bControlLevelReceived,
                                                     BYTE bRvnPauseStatus, SYN_MPV_Info* pMpvSyncInfo) = 0;
    // dwTOCLen is the size that goes with pTOC; a bare byte pointer carries none of its own, so
    // the two must describe the same buffer. The length comes before the pointer, and one more
    // byte, the video mode, follows them.
    virtual CMmVideoIndex* NewVideoIndex(CMmSID dwSenderId, BYTE byEventType, DWORD dwTOCLen, BYTE* pTOC,
                                         BYTE byVideoMode) = 0;
    virtual CMmBroadcastStatus* NewBroadcastStatus(CMmSID dwSenderId, DWORD dwCount,
                                                   BroadcastStatusInfo* pBroadcastStatusInfo) = 0;
    // One record by pointer and no count, unlike NewBroadcastStatus just above, which takes a
    // count before its pointer.
    virtual CMmPausingVideo* NewPausingVideo(CMmSID dwSenderId, PausingVideoInfo* pPausingVideoInfo) = 0;
    virtual CMmSYN_MPV* NewSYN_MPV(CMmSID dwSenderId, SYN_MPV_Info* pSYN_MPV_Info) = 0;
    virtual CMmPduVideoRequect* NewPduVideoRequect(CMmSID dwSenderId, DWORD dwRequestType) = 0;
    // There is no sender id here: the first number is the status and the second is the length of
    // the pReserv bytes. Because both are DWORDs, passing an id first out of habit compiles and
    // shifts the meaning of the arguments.
    virtual CMmPduVideoServerStatus* NewPduVideoServerStatus(DWORD dwStatus, DWORD dwReservLen, LPBYTE pReserv) = 0;
    virtual CMmKeyFrameLostPdu* NewKeyFrameLostPdu(BYTE bTraffic, BYTE bflag, DWORD dwuid) = 0;
    // The sequence number, both ratios and the state are 16 bits wide, so a wider counter is cut
    // on the way in: 65535 stays 65535, but 65536 arrives as 0. Code that compares sequence
    // numbers has to allow for that wrap. The user is given as a plain DWORD, not as a CMmSID.
    virtual CMmPduQosParamPdu* NewPduQosParamPdu(DWORD dwUserId, BYTE bTrafficType, WORD wseq, WORD wUnloadRatio,
                                                 WORD wCongestedRatio, WORD wQosState, BYTE bIdrInterval,
                                                 BYTE bScaleLayers, DWORD dwReserved) = 0;
    virtual CMmRvnVersion* NewRvnVersion(CMmSID dwSenderId, DWORD dwRVNVersion) = 0;
    // The time comes before the sequence number. In NewSyncTimeReq, which has the same parameter
    // types, the conference id stands in the place of the time.
    virtual CMmPduLifeTime* NewPduLifeTime(CMmSID dwSenderId, DWORD dwTime, DWORD dwSeq) = 0;
    virtual CMmSyncTimeReq* NewSyncTimeReq(CMmSID dwSenderId, DWORD dwConfId, DWORD dwSeq) = 0;
    // Two operations share this name, and each has its own slot. Compilers do not all give
    // overloaded virtuals their slots in declaration order, so keep the pair adjacent and in this
    // order, and build callers and library with matching rules.
    virtual CMmPduVideoPingMcs* NewPduVideoPingMcs(DWORD dwSessType, DWORD dwUserID) = 0;
    virtual CMmPduVideoPingMcs* NewPduVideoPingMcs(CVideoPingMcsInfo* pPingInfo) = 0;
    // The name is a CCmString passed by value, so the caller and the library must agree on that
    // class's layout as well as on the slot order.
    virtual CMmPduVideoJitterStat* NewPduVideoJitterStat(DWORD confid, DWORD sess_type, DWORD sessid, DWORD userid,
                                                         CCmString username) = 0;
    virtual CMmSyncMpv4Server* NewSyncMpv4Server(CMmSID dwSenderId, SYN_MPV_Info* pSYN_MPV_Info) = 0;
    // The sender is a plain DWORD here, whereas the other recording operations that take a sender
    // use CMmSID.
    virtual CMmPduRVNStopByKDTReport* NewPduRVNStopByKDTReport(DWORD dwSenderID, DWORD dwReason) = 0;
    virtual CMmSVC_RTCP* NewSVC_RTCP(CMmSID dwSenderId, DWORD dwLen, BYTE* pData) = 0;
    // Three ids of the same type come in a row: subscriber, source, channel. The compiler cannot
    // catch a swap. The forward flag is last, after dwReserved; NewVideoSpecialMode has these two
    // the other way round.
    virtual CMmSVC_Subscribe_VideoSize* NewSVC_Subscribe_VideoSize(CMmSID dwSubscriberID, CMmSID dwSourceID,
                                                                   CMmSID dwChannelID, int iVideoSize,
                                                                   DWORD dwReserved, BOOL bForwardByServer) = 0;
    // The count comes first, then the list, then the channel. NewSubscribeListSync and
    // NewSVCSubscribeModeSize start with the ids and put the count after the pointer.
    virtual CMmSVC_Subscription_Report* NewSVC_Subscription_Report(DWORD dwVideoSizeModeNum,
                                                                   VideoSize_SubscriptionInfo* pInfoList,
                                                                   CMmSID ChannelID) = 0;
    // Takes what NewPduModeSync takes, plus a profile at the end, and returns a different class.
    // The two results are therefore not interchangeable, even when the first three arguments are
    // equal.
    virtual CMmPduModeSyncNew* NewPduModeSyncNew(CMmSID dwSenderId, DWORD dwSenderRole, DWORD dwMode,
                                                 DWORD dwProfile) = 0;
    // A non-const reference needs a named, modifiable object: a temporary or a const record does
    // not bind to it.
    virtual CMmPduVideoClientInfoEx* NewPduVideoClientInfoEx(UserJoinInfoExt& aUserInfo) = 0;
    // Channel first, then source, both as DWORDs. NewSVC_Subscribe_VideoSize takes the source
    // before the channel, so arguments copied from one call to the other end up reversed.
    virtual CMmPduSvcRequestSubMode* NewPduSvcRequestSubMode(DWORD dwChannelId, DWORD dwSrcId) = 0;
    // Encoded type 38.
    virtual CCmMessageBlock* NewPduActiveVideoUser(CMmSID SenderID, CMmSID ActiveUserID, BOOL bForwardByServer,
                                                   CMmSID DummyUserID) = 0;
    virtual CMmPduActiveVideoUserRequest* NewPduActiveVideoUserRequest(CMmSID SenderID, DWORD dwReserve,
                                                                       CCmString strReserve) = 0;
    // Two different numbers precede the data: dwInfoNum counts entries and dwDataLen is the length
    // of pData. pReserved is a void pointer, so an object pointer of whatever type is accepted
    // there without a check.
    virtual CMmPDU_SVC_Downlink_Info* NewPDU_SVC_Downlink_Info(DWORD dwInfoNum, DWORD dwDataLen, BYTE* pData,
                                                               void* pReserved) = 0;
    virtual CMmRemoteUserLeaveChannelNotify* NewRemoteUserLeaveChannelNotify(CMmSID SenderID, CMmSID ChannelID,
                                                                             CMmSID UserID, CmResult Reason) = 0;
    // The pointer comes before its count. Both must describe the same array, because the pointer
    // alone does not tell where the nodes end.
    virtual CMmSubscribeListSync* NewSubscribeListSync(CMmSID SenderID, CMmSID ChannelID,
                                                       UserSubInfoNode* pSubInfoList, DWORD dwCount) = 0;
    // The forward flag comes before dwReserved, the reverse of NewSVC_Subscribe_VideoSize. BOOL
    // and DWORD convert to each other silently, so the order needs checking at each call.
    virtual CMmVideoSpecialMode* NewVideoSpecialMode(CMmSID dwSenderId, DWORD dwMode, BOOL bForwardByServer,
                                                     DWORD dwReserved) = 0;
    // After the receiver come seven DWORDs in a row, and bBaseDropFlag is one of them in spite of
    // its prefix; only position tells them apart. The byte counts are 32 bits wide, so a larger
    // total is reduced modulo 4294967296.
    virtual CReceivingFilterInfo* NewReceivingFilterInfo(CMmSID dwReceiverID, DWORD inputBytes, DWORD outputBytes,
                                                         DWORD bBaseDropFlag, DWORD dwLastTs,
                                                         DWORD dwEstimatedBannwidth, DWORD dwDataLossRate,
                                                         DWORD dwReserved) = 0;
    // Returns a PDU object. NewSVCClientInfoCollection2 takes the same four arguments but returns
    // an already encoded block, so choose by whether the caller wants to hold a packet or bytes.
    virtual CMmSVCClientInfoCollection* NewSVCClientInfoCollection(CMmSID SenderID, const char* pClientInfo,
                                                                   DWORD ulLenOfInfo, DWORD ulReserved) = 0;
    // The forward-by-server flag is 0.
    virtual CMmSVCSubscribeModeSize* NewSVCSubscribeModeSize(CMmSID SenderID, CMmSID ChannelID,
                                                             SubscribeModeElement* pElement, DWORD dwCount) = 0;
    // Encoded type 70.
    virtual CCmMessageBlock* NewSVCClientInfoCollection2(CMmSID SenderID, const char* pClientInfo,
                                                         DWORD ulLenOfInfo, DWORD ulReserved) = 0;
    // Encoded type 69, forward-by-server flag 0.
    virtual CCmMessageBlock* NewSVCSubscribeModeSize2(CMmSID SenderID, CMmSID ChannelID,
                                                      SubscribeModeElement* pElement, DWORD dwCount) = 0;
    // Encoded type 75; the reserved number and string are always sent as 0
    // and empty.
    virtual CCmMessageBlock* NewVideoTracking(CMmSID SenderID, BYTE bEventType, DWORD dwNodeID, DWORD dwChannelID,
                                              DWORD dwReserved, CCmString strReserved) = 0;

protected:
    // Protected, so deleting the shared object through an interface pointer does not compile. Not
    // virtual, so it takes no slot in the table whose order callers depend on; making it virtual
    // would add entries there.
    ~IVideoPduCreator() = default;
};

// The class declares no data members, so calls share no state through the object and one instance
// can serve all callers. Each operation is marked override, which turns a signature that has
// drifted from the interface into a compile error instead of a new slot.
class CMmVideoPduCreator : public IVideoPduCreator
{
public:
    CMmVideoPduCreator() = default;

    // Within this class the operation names hide the global functions of the same name, so the
    // exported one is reached only as ::DecodeVideoPdu. The two differ: this one takes a DWORD
    // length and knows more types. A PDU of type 41 gets its own class here and a bare packet of
    // type 0 there.
    IStreamDataPacket* DecodeVideoPdu(DWORD dwLength, BYTE* lpData) override;
    void NewUserInfo(unsigned char* pUserName, DWORD dwNameLen, DWORD dwNodeID, DWORD dwRole, BOOL bPresenter,
                     WORD wVersion, WORD wSessionType, DWORD dwSessionID, int& iUserInfoLen,
                     BYTE*& lpUserInfo) override;
    void NewUserInfoEx(unsigned char* pUserName, DWORD dwNameLen, DWORD dwNodeID, DWORD dwRole, BOOL bPresenter,
                       WORD wVersion, WORD wSessionType, DWORD dwSessionID, int& iUserInfoLen, BYTE*& lpUserInfo,
                       DWORD dwSelfUserID) override;
    void NewUserInfoRVN(unsigned char* pUserName, DWORD dwNameLen, DWORD dwNodeID, DWORD dwUserID, DWORD dwReserved,
                        int& iUserInfoLen, BYTE*& lpUserInfo) override;
    CMmPduRVNStart* NewRVNStartPdu(tagRvnStartInfo* pStartInfo) override;
    CMmPduRVNStop* NewRVNStopPdu(CMmSID cmSenderId, DWORD dwReason) override;
    CMmPduRVNStatusReport* NewRVNStatusReportPdu(CMmSID cmSenderId, DWORD dwReason) override;
    CMmPduRVNStatus* NewRVNStatusPdu(CMmSID cmSenderId, BYTE byRVNStatus, DWORD dwReason) override;
    CMmPduRVNInfo* NewRVNInfoPdu(tagRvnRecordInfo& recInfo) override;
    CMmPduRVNPauseReport* NewRVNPauseReportPdu(CMmSID cmSenderId, BYTE byRVNPauseStatus, DWORD dwReason) override;
    CMmPduMode* NewModePdu(CMmSID dwSenderId, DWORD dwMode, BOOL bForNewMCS) override;
    CMmPduModeSync* NewPduModeSync(CMmSID dwSenderId, DWORD dwSenderRole, DWORD dwMode) override;
    CMmPduSpvVideoSender* NewSpvVideoSenderPdu(CMmSID dwSenderId, CMmSID dwVideoSenderId, BOOL bForNewMCS) override;
    CMmPduCongestionControl* NewCongestionControlPdu(CMmSID dwSenderId, DWORD dwControlLevel,
                                                     BOOL bForNewMCS) override;
    CMmPduBilling* NewBillingPdu(CMmSID dwSenderId, BOOL bBilling) override;
    CMmSubscribeVideo* NewSubscribeVideoPdu(CMmSID dwSenderId, BOOL bSubscribe) override;
    CMmPduModeReq* NewModeRequirePdu(CMmSID dwSenderId, DWORD dwOption, BOOL bForNewMCS) override;
    CMmVideoSessionInfo* NewVideoSessionInfo(CMmSID dwSenderId, DWORD dwVideoMode, CMmSID spvselectId,
                                             DWORD dwControlLevel, DWORD dwPresenterid, BOOL bSpvSelectIdReceived,
                                             BOOL bControlLevelReceived, BYTE bRvnPauseStatus,
                                             SYN_MPV_Info* pMpvSyncInfo) override;
    CMmVideoIndex* NewVideoIndex(CMmSID dwSenderId, BYTE byEventType, DWORD dwTOCLen, BYTE* pTOC,
                                 BYTE byVideoMode) override;
    CMmBroadcastStatus* NewBroadcastStatus(CMmSID dwSenderId, DWORD dwCount,
                                           BroadcastStatusInfo* pBroadcastStatusInfo) override;
    CMmPausingVideo* NewPausingVideo(CMmSID dwSenderId, PausingVideoInfo* pPausingVideoInfo) override;
    CMmSYN_MPV* NewSYN_MPV(CMmSID dwSenderId, SYN_MPV_Info* pSYN_MPV_Info) override;
    CMmPduVideoRequect* NewPduVideoRequect(CMmSID dwSenderId, DWORD dwRequestType) override;
    CMmPduVideoServerStatus* NewPduVideoServerStatus(DWORD dwStatus, DWORD dwReservLen, LPBYTE pReserv) override;
    CMmKeyFrameLostPdu* NewKeyFrameLostPdu(BYTE bTraffic, BYTE bflag, DWORD dwuid) override;
    CMmPduQosParamPdu* NewPduQosParamPdu(DWORD dwUserId, BYTE bTrafficType, WORD wseq, WORD wUnloadRatio,
                                         WORD wCongestedRatio, WORD wQosState, BYTE bIdrInterval, BYTE bScaleLayers,
                                         DWORD dwReserved) override;
    CMmRvnVersion* NewRvnVersion(CMmSID dwSenderId, DWORD dwRVNVersion) override;
    CMmPduLifeTime* NewPduLifeTime(CMmSID dwSenderId, DWORD dwTime, DWORD dwSeq) override;
    CMmSyncTimeReq* NewSyncTimeReq(CMmSID dwSenderId, DWORD dwConfId, DWORD dwSeq) override;
    CMmPduVideoPingMcs* NewPduVideoPingMcs(DWORD dwSessType, DWORD dwUserID) override;
    CMmPduVideoPingMcs* NewPduVideoPingMcs(CVideoPingMcsInfo* pPingInfo) override;
    CMmPduVideoJitterStat* NewPduVideoJitterStat(DWORD confid, DWORD sess_type, DWORD sessid, DWORD userid,
                                                 CCmString username) override;
    CMmSyncMpv4Server* NewSyncMpv4Server(CMmSID dwSenderId, SYN_MPV_Info* pSYN_MPV_Info) override;
    CMmPduRVNStopByKDTReport* NewPduRVNStopByKDTReport(DWORD dwSenderID, DWORD dwReason) override;
    CMmSVC_RTCP* NewSVC_RTCP(CMmSID dwSenderId, DWORD dwLen, BYTE* pData) override;
    CMmSVC_Subscribe_VideoSize* NewSVC_Subscribe_VideoSize(CMmSID dwSubscriberID, CMmSID dwSourceID,
                                                           CMmSID dwChannelID, int iVideoSize, DWORD dwReserved,
                                                           BOOL bForwardByServer) override;
    CMmSVC_Subscription_Report* NewSVC_Subscription_Report(DWORD dwVideoSizeModeNum,
                                                           VideoSize_SubscriptionInfo* pInfoList,
                                                           CMmSID ChannelID) override;
    CMmPduModeSyncNew* NewPduModeSyncNew(CMmSID dwSenderId, DWORD dwSenderRole, DWORD dwMode,
                                         DWORD dwProfile) override;
    CMmPduVideoClientInfoEx* NewPduVideoClientInfoEx(UserJoinInfoExt& aUserInfo) override;
    CMmPduSvcRequestSubMode* NewPduSvcRequestSubMode(DWORD dwChannelId, DWORD dwSrcId) override;
    // This is operation 41 when DecodeVideoPdu is counted as 1; the numbers 41, 50, 51 and 52 in
    // the header comment are such positions, not PDU types. The type encoded here is 38.
    CCmMessageBlock* NewPduActiveVideoUser(CMmSID SenderID, CMmSID ActiveUserID, BOOL bForwardByServer,
                                           CMmSID DummyUserID) override;
    CMmPduActiveVideoUserRequest* NewPduActiveVideoUserRequest(CMmSID SenderID, DWORD dwReserve,
                                                               CCmString strReserve) override;
    CMmPDU_SVC_Downlink_Info* NewPDU_SVC_Downlink_Info(DWORD dwInfoNum, DWORD dwDataLen, BYTE* pData,
                                                       void* pReserved) override;
    CMmRemoteUserLeaveChannelNotify* NewRemoteUserLeaveChannelNotify(CMmSID SenderID, CMmSID ChannelID, CMmSID UserID,
                                                                     CmResult Reason) override;
    CMmSubscribeListSync* NewSubscribeListSync(CMmSID SenderID, CMmSID ChannelID, UserSubInfoNode* pSubInfoList,
                                               DWORD dwCount) override;
    CMmVideoSpecialMode* NewVideoSpecialMode(CMmSID dwSenderId, DWORD dwMode, BOOL bForwardByServer,
                                             DWORD dwReserved) override;
    CReceivingFilterInfo* NewReceivingFilterInfo(CMmSID dwReceiverID, DWORD inputBytes, DWORD outputBytes,
                                                 DWORD bBaseDropFlag, DWORD dwLastTs, DWORD dwEstimatedBannwidth,
                                                 DWORD dwDataLossRate, DWORD dwReserved) override;
    CMmSVCClientInfoCollection* NewSVCClientInfoCollection(CMmSID SenderID, const char* pClientInfo,
                                                           DWORD ulLenOfInfo, DWORD ulReserved) override;
    CMmSVCSubscribeModeSize* NewSVCSubscribeModeSize(CMmSID SenderID, CMmSID ChannelID,
                                                     SubscribeModeElement* pElement, DWORD dwCount) override;
    // Operation 50, the encoding counterpart of NewSVCClientInfoCollection. The result is a
    // CCmMessageBlock and no IStreamDataPacket, so it cannot be handed to code that expects a
    // packet.
    CCmMessageBlock* NewSVCClientInfoCollection2(CMmSID SenderID, const char* pClientInfo, DWORD ulLenOfInfo,
                                                 DWORD ulReserved) override;
    // Operation 51. It takes the same arguments as NewSVCSubscribeModeSize, and neither form has a
    // parameter for the forward flag, which both fix at 0.
    CCmMessageBlock* NewSVCSubscribeModeSize2(CMmSID SenderID, CMmSID ChannelID, SubscribeModeElement* pElement,
                                              DWORD dwCount) override;
    // Operation 52, the last slot. A new operation belongs after it in the interface: one inserted
    // before NewSubscribeListSync, the 45th, would move slots 45 to 52 up by one, and callers
    // already built would reach the wrong function. The reserved arguments have no effect on the
    // bytes: a dwReserved of 5 still goes out as 0.
    CCmMessageBlock* NewVideoTracking(CMmSID SenderID, BYTE bEventType, DWORD dwNodeID, DWORD dwChannelID,
                                      DWORD dwReserved, CCmString strReserved) override;

    // Virtual here but not in the interface, so its entry follows the inherited operations and
    // leaves their positions as they are.
    virtual ~CMmVideoPduCreator() = default;
};

// Which decoder knows a video or recording type.
enum class MmVideoDecoder
{
    // The wider set, as listed at IVideoPduCreator::DecodeVideoPdu: 17 to 37, 41 to 47 and 49 to
    // 55.
    Creator,
    // The set of the exported DecodeVideoPdu, wholly contained in the creator's. It lacks 26, 27,
    // 35 to 37, 41 to 47 and 55; for example, type 26 decodes to its class with Creator and to a
    // bare packet of type 0 with Export.
    Export,
};
// A new PDU of aType's class decoded from aMb, or a bare packet of type 0
// for a type that decoder does not know; null without memory.
IStreamDataPacket* MmNewVideoPdu(MmVideoDecoder aDecoder, BYTE aType, CCmMessageBlock& aMb);

extern "C" {
// The object comes back through the reference and the return value reports the outcome, so check
// the result before using the pointer.
CM_OS_EXPORT CmResult MMGetVideoPduCreator(IVideoPduCreator*& pVideoPduCreator);

// Decodes one PDU of 17 to 25, 28 to 34 or 49 to 54 from a private copy of
// the bytes; any other type gives a bare packet of type 0. Null only when
// the copy cannot be made.
CM_OS_EXPORT IStreamDataPacket* DecodeVideoPdu(WORD wLength, BYTE* lpData);

// A user information record as NewUserInfo writes it, from the record and
// the presenter flag. 10005 without a record or its session information,
// 10008 for a name of 65536 bytes or more, 10007 without memory.
CM_OS_EXPORT CmResult NewUserMessage(tagStdUserInfo* pUserInfo, BOOL bPresenter, DWORD& dwLength, BYTE*& lpData);

// C linkage leaves parameter types out of the symbol. If a parameter changes, callers built
// earlier still link and pass the old arguments, so treat these signatures as fixed. It also rules
// out overloads in this block. NewBroadcastStatusPdu, outside it, has its parameter types in its
// symbol.
CM_OS_EXPORT CMmPduMode* NewModePdu(CMmSID dwSenderId, DWORD dwMode, BOOL bForNewMCS);
CM_OS_EXPORT CMmPduSpvVideoSender* NewSpvVideoSenderPdu(CMmSID dwSenderId, CMmSID dwVideoSenderId, BOOL bForNewMCS);
CM_OS_EXPORT CMmPduCongestionControl* NewCongestionControlPdu(CMmSID dwSenderId, DWORD dwControlLevel,
                                                              BOOL bForNewMCS);
CM_OS_EXPORT CMmPduBilling* NewBillingPdu(CMmSID dwSenderId, BOOL bBilling);
CM_OS_EXPORT CMmSubscribeVideo* NewSubscribeVideoPdu(CMmSID dwSenderId, BOOL bSubscribe);
CM_OS_EXPORT CMmPduModeReq* NewModeRequirePdu(CMmSID dwSenderId, DWORD dwOption, BOOL bForNewMCS);
// The "received" flags and the pause status 0, no sync record.
CM_OS_EXPORT CMmVideoSessionInfo* NewVideoSessionInfo(CMmSID dwSenderId, DWORD dwVideoMode, CMmSID spvselectId,
                                                      DWORD dwControlLevel, DWORD dwPresenterid);
// The same parameters in the same order as the creator's operation, so a caller can move between
// the two without rearranging arguments.
CM_OS_EXPORT CMmVideoIndex* NewVideoIndex(CMmSID dwSenderId, BYTE byEventType, DWORD dwTOCLen, BYTE* pTOC,
                                          BYTE byVideoMode);
CM_OS_EXPORT CMmPausingVideo* NewPausingVideo(CMmSID dwSenderId, PausingVideoInfo* pPausingVideoInfo);
CM_OS_EXPORT CMmSYN_MPV* NewSYN_MPV(CMmSID dwSenderId, SYN_MPV_Info* pSYN_MPV_Info);
CM_OS_EXPORT CMmPduVideoRequect* NewPduVideoRequect(CMmSID dwSenderId, DWORD dwRequestType);
CM_OS_EXPORT CMmPduVideoServerStatus* NewPduVideoServerStatus(DWORD dwStatus, DWORD dwReservLen, LPBYTE pReserv);
CM_OS_EXPORT CMmKeyFrameLostPdu* NewKeyFrameLostPdu(BYTE bTraffic, BYTE bflag, DWORD dwuid);
// The 16-bit and 8-bit parameters narrow their arguments exactly as in the creator's operation of
// this name.
CM_OS_EXPORT CMmPduQosParamPdu* NewPduQosParamPdu(DWORD dwUserId, BYTE bTrafficType, WORD wseq, WORD wUnloadRatio,
                                                  WORD wCongestedRatio, WORD wQosState, BYTE bIdrInterval,
                                                  BYTE bScaleLayers, DWORD dwReserved);
CM_OS_EXPORT CMmRvnVersion* NewRvnVersion(CMmSID dwSenderId, DWORD dwRVNVersion);
CM_OS_EXPORT CMmPduLifeTime* NewPduLifeTime(CMmSID dwSenderId, DWORD dwTime, DWORD dwSeq);
// The plain functions follow the creator only this far. From NewPduVideoPingMcs to
// NewVideoTracking this header offers the operations through IVideoPduCreator alone, as it does
// for NewPduModeSync and most of the recording PDUs.
CM_OS_EXPORT CMmSyncTimeReq* NewSyncTimeReq(CMmSID dwSenderId, DWORD dwConfId, DWORD dwSeq);
}

// Exported under its C++ name.
CM_OS_EXPORT CMmBroadcastStatus* NewBroadcastStatusPdu(CMmSID dwSenderId, DWORD dwCount,
                                                       BroadcastStatusInfo* pBroadcastStatusInfo);
