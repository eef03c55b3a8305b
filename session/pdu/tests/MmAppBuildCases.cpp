// Every application PDU builder and user information writer called once (or
// in each of its forms) with fixed arguments; the struct script holds the
// bytes each must give, written from the offset tables.
#include <cstring>
#include <functional>

#include "session/pdu/MmAudioPduExports.h"
#include "session/pdu/MmVideoPduCreator.h"
#include "session/pdu/tests/MmAppPduDump.h"

namespace {

// Calls the PDU builders with fixed arguments and gathers their output as a list of named byte
// strings. Four Add functions each append one group to the same vector, and MmAppBuildCases runs
// them in a fixed order. FromPdu, FromBlock and FromRecord bring the three kinds of result into
// one form and free the original, so a case keeps only its own copy of the bytes. Some builders
// are free functions, others are members of the one creator object that Creator hands out.
IVideoPduCreator& Creator()
{
    // The lambda runs once, on the first call; later calls reuse the same object, which is not
    // deleted here.
    static IVideoPduCreator* const s_pCreator = [] {
        IVideoPduCreator* p = nullptr;
        MMGetVideoPduCreator(p);
        return p;
    }();
    return *s_pCreator;
}

MmBuildCase FromPdu(const std::string& aName, IStreamDataPacket* pPdu)
{
    // The case takes over the PDU, which is freed on return, after its bytes have been copied.
    std::unique_ptr<IStreamDataPacket> pdu(pPdu);
    // The declared length is kept apart from the bytes, so a PDU that declares another length than
    // it encodes can be noticed.
    MmBuildCase c{aName, {}, pdu->GetPDULength()};
    // A PDU without a data block gives a case with no bytes but still with its declared length.
    if (pdu->GetPDUData())
        c.bytes = MmReadable(*pdu->GetPDUData());
    return c;
}

MmBuildCase FromBlock(const std::string& aName, CCmMessageBlock* pBlock)
{
    std::unique_ptr<CCmMessageBlock> block(pBlock);
    const MmBytes bytes = MmReadable(*block);
    // A bare block declares no length of its own, so the number of readable bytes is used.
    return {aName, bytes, bytes.size()};
}

MmBuildCase FromRecord(const std::string& aName, BYTE* pRecord, uint64_t dwLength)
{
    // The bytes are copied before the array is deleted. A null record gives no bytes but keeps the
    // reported length.
    MmBuildCase c{aName, pRecord ? MmBytes(pRecord, pRecord + dwLength) : MmBytes(), dwLength};
    delete[] pRecord;
    return c;
}

BYTE* Text(const char* s)
{
    // String literals are read-only, so the result may only go to builders that read the text and
    // do not write through the pointer.
    return reinterpret_cast<BYTE*>(const_cast<char*>(s));
}

void AddVideo(std::vector<MmBuildCase>& v)
{
    IVideoPduCreator& m = Creator();
    // 0x01020304 has four different bytes, so a wrong byte order shows in the output. Most cases
    // give neighbouring arguments different values for the same reason: two swapped fields then
    // change the bytes.
    v.push_back(FromPdu("17_mode", NewModePdu(0x01020304, 5, TRUE)));
    v.push_back(FromPdu("18_spv_sender", NewSpvVideoSenderPdu(11, 12, FALSE)));
    v.push_back(FromPdu("19_congestion", NewCongestionControlPdu(13, 3, TRUE)));
    v.push_back(FromPdu("20_billing", NewBillingPdu(14, TRUE)));
    v.push_back(FromPdu("21_subscribe", NewSubscribeVideoPdu(15, FALSE)));
    v.push_back(FromPdu("22_mode_req", NewModeRequirePdu(16, 0x11223344, TRUE)));
    v.push_back(FromPdu("23_session_info", NewVideoSessionInfo(21, 2, 22, 3, 23)));
    // The array has five ids but the first case announces only two, so ids 33 to 35 do not belong
    // to its list.
    CMmSID ids[5] = {31, 32, 33, 34, 35};
    SYN_MPV_Info on;
    on.m_bSYN_MPV = TRUE;
    on.m_bActionForSaler = TRUE;
    on.m_dwNumOfPorts = 2;
    on.m_pUserList = ids;
    // A suffix in the name tells several forms of one builder apart, here the session info without
    // sync data, with it on and with it off.
    v.push_back(FromPdu("23_session_info_sync", m.NewVideoSessionInfo(21, 2, 22, 3, 23, TRUE, TRUE, 7, &on)));
    // Sets no flags and so takes the struct's defaults, yet still lists all five ids.
    SYN_MPV_Info off;
    off.m_dwNumOfPorts = 5;
    off.m_pUserList = ids;
    v.push_back(FromPdu("23_session_info_sync_off", m.NewVideoSessionInfo(21, 2, 22, 3, 23, FALSE, FALSE, 0, &off)));
    v.push_back(FromPdu("24_index", NewVideoIndex(0x0A0B0C0D, 4, 3, Text("abc"), 9)));
    BroadcastStatusInfo entries[2];
    entries[0].m_dwSenderId = 42;
    entries[0].m_bBroadcastStatus = TRUE;
    // The second entry leaves its status at the default, so the two entries differ in the flag as
    // well as in the sender.
    entries[1].m_dwSenderId = 43;
    v.push_back(FromPdu("25_broadcast", NewBroadcastStatusPdu(41, 2, entries)));
    v.push_back(FromPdu("26_ping", m.NewPduVideoPingMcs(511, 77)));
    // The second form of the ping builder takes a filled object; the values 2 to 7 are all
    // different, so each field can be told apart in the bytes.
    CVideoPingMcsInfo ping;
    ping.SetVersion(2);
    ping.SetSessionType(3);
    ping.SetConfID(4);
    ping.SetUserId(5);
    ping.SetSndTimeStamp(6);
    ping.SetSeq(7);
    v.push_back(FromPdu("26_ping_info", m.NewPduVideoPingMcs(&ping)));
    v.push_back(FromPdu("27_jitter", m.NewPduVideoJitterStat(0x100, 0x1FF, 0x200, 0x300, "alice")));
    PausingVideoInfo pausing;
    pausing.m_dwSenderID = 52;
    pausing.m_bPausingVideo = TRUE;
    // 3 is the length of "xyz" without its terminator; the builders here that take text and a
    // length are given the count in this way.
    pausing.m_dwLengthOfPausingVideoData = 3;
    pausing.m_pPausingVideoData = Text("xyz");
    v.push_back(FromPdu("28_pausing", NewPausingVideo(51, &pausing)));
    SYN_MPV_Info two;
    two.m_bSYN_MPV = TRUE;
    two.m_dwNumOfPorts = 2;
    // The struct holds only a pointer to the ids, so the array has to live until the builder has
    // run.
    CMmSID twoIds[2] = {62, 63};
    two.m_pUserList = twoIds;
    v.push_back(FromPdu("29_syn_mpv", NewSYN_MPV(61, &two)));
    v.push_back(FromPdu("30_request", NewPduVideoRequect(71, 8)));
    v.push_back(FromPdu("31_server_status", NewPduVideoServerStatus(0xDEAD, 3, Text("res"))));
    // A length of 5 with no data behind it covers the null pointer.
    v.push_back(FromPdu("31_server_status_null", NewPduVideoServerStatus(5, 5, nullptr)));
    v.push_back(FromPdu("32_key_frame_lost", NewKeyFrameLostPdu(2, 1, 0x01020304)));
    v.push_back(FromPdu("33_qos_param", NewPduQosParamPdu(0x0A, 1, 0x1234, 0x2345, 0x3456, 0x4567, 5, 3, 0x99)));
    v.push_back(FromPdu("34_rvn_version", NewRvnVersion(81, 3)));
    SYN_MPV_Info one;
    one.m_bSYN_MPV = TRUE;
    one.m_bActionForSaler = TRUE;
    one.m_dwNumOfPorts = 1;
    CMmSID oneId[1] = {83};
    one.m_pUserList = oneId;
    v.push_back(FromPdu("35_sync_mpv_server", m.NewSyncMpv4Server(82, &one)));
    v.push_back(FromPdu("36_mode_sync", m.NewPduModeSync(84, 0x80000000, 2)));
    UserJoinInfoExt join;
    join.m_clientVersion = CCmVersion(0x01020304);
    join.m_requiredVersion = CCmVersion(0x05060708);
    join.m_profile = 9;
    v.push_back(FromPdu("37_client_info_ex", m.NewPduVideoClientInfoEx(join)));
    // This builder returns a message block and not a PDU object, so it needs FromBlock, as do 69,
    // 70 and 75 below.
    v.push_back(FromBlock("38_active_video_user", m.NewPduActiveVideoUser(91, 92, TRUE, 93)));
    v.push_back(FromPdu("41_life_time", NewPduLifeTime(94, 3600, 7)));
    v.push_back(FromPdu("42_sync_time", NewSyncTimeReq(95, 96, 8)));
    // The third of the four bytes is zero, so the length has to be passed; a string length would
    // stop at 2.
    v.push_back(FromPdu("43_svc_rtcp", m.NewSVC_RTCP(97, 4, Text("\x80\xc8\x00\x06"))));
    // The -1 shows how a negative argument is written out.
    v.push_back(FromPdu("44_subscribe_size", m.NewSVC_Subscribe_VideoSize(101, 102, 103, -1, 0x55, TRUE)));
    // The first entry keeps the default of dwReserved and the second sets it to 1, so both forms
    // appear in one PDU.
    VideoSize_SubscriptionInfo report[2];
    report[0].dwSizeMode = 3;
    report[0].dwSubscriptionNum = 10;
    report[1].dwSizeMode = 5;
    report[1].dwSubscriptionNum = 20;
    report[1].dwReserved = 1;
    v.push_back(FromPdu("45_subscription_report", m.NewSVC_Subscription_Report(2, report, 104)));
    v.push_back(FromPdu("46_mode_sync_new", m.NewPduModeSyncNew(105, 1, 2, 3)));
    v.push_back(FromPdu("47_request_sub_mode", m.NewPduSvcRequestSubMode(7, 9)));
    // Gives the text "abc" with its length 3 and leaves the last pointer null.
    v.push_back(FromPdu("48_downlink", m.NewPDU_SVC_Downlink_Info(2, 3, Text("abc"), nullptr)));
    v.push_back(FromPdu("67_special_mode", m.NewVideoSpecialMode(106, 4, TRUE, 0x77)));
    SubscribeModeElement modes[2];
    modes[0].iMode = 1;
    modes[0].dwSize = 100;
    // A negative mode next to a positive one shows how the sign is encoded.
    modes[1].iMode = -2;
    modes[1].dwSize = 200;
    v.push_back(FromBlock("69_mode_size", m.NewSVCSubscribeModeSize2(107, 108, modes, 2)));
    v.push_back(FromBlock("70_client_info", m.NewSVCClientInfoCollection2(109, "abc", 3, 0x66)));
    v.push_back(FromBlock("75_tracking", m.NewVideoTracking(110, 2, 111, 112, 0x99, "ignored")));
}

void AddRecording(std::vector<MmBuildCase>& v)
{
    RVNStartInfo start;
    start.cmSenderId = 121;
    start.cbToken.dwCbTimeStamp = 1000;
    start.cbToken.chCBIP = const_cast<char*>("10.0.0.1");
    // Counts "/rec" without its terminator.
    start.dwRcdLocationLen = 4;
    start.lpRcdLocation = Text("/rec");
    start.byFlag = 1;
    v.push_back(FromPdu("49_rvn_start", NewRVNStartPdu(&start)));
    v.push_back(FromPdu("50_rvn_stop", NewRVNStopPdu(122, 5)));
    v.push_back(FromPdu("51_rvn_status_report", NewRVNStatusReportPdu(123, 6)));
    v.push_back(FromPdu("52_rvn_status", NewRVNStatusPdu(124, 2, 7)));
    RvnRecordInfo info;
    info.cmSenderId = 125;
    info.byStatus = 3;
    info.dwCBTimeStamp = 2000;
    // The texts of this struct are assigned without separate lengths, unlike the location in the
    // start information above.
    info.cmCBIp = "1.2.3.4";
    info.cmRcdLocation = "loc";
    info.cmPrimaryRcdLocat = "p";
    info.cmRecorderDummyId = 126;
    info.cmPresenterId = 127;
    info.byFlag = 1;
    info.dwReason = 9;
    v.push_back(FromPdu("53_rvn_info", NewRVNInfoPdu(info)));
    v.push_back(FromPdu("54_rvn_pause", NewRVNPauseReportPdu(128, 1, 10)));
    // The only recording PDU here that is built through the creator object; the others come from
    // free functions.
    v.push_back(FromPdu("55_rvn_stop_kdt", Creator().NewPduRVNStopByKDTReport(129, 11)));
}

void AddAudio(std::vector<MmBuildCase>& v)
{
    v.push_back(FromPdu("151_grab_mic", NewGrabMicPdu(7)));
    v.push_back(FromPdu("152_give_up_mic", NewGiveUpMicPdu(7)));
    v.push_back(FromPdu("153_request_mic", NewRequestMicPdu(8)));
    // The count passed with an array must not be larger than the array: three users here, one in
    // the next case.
    DWORD users[3] = {1, 2, 3};
    v.push_back(FromPdu("154_pass_mic", NewPassMicPdu(users, 3)));
    DWORD back[1] = {4};
    v.push_back(FromPdu("155_pass_back_mic", NewPassBackMicPdu(back, 1)));
    MM_SPEAKER_INFO speakers[2] = {{5, 1}, {6, 2}};
    v.push_back(FromPdu("156_new_speaker", NewNewSpeakerPdu(2, 2, speakers)));
    // The two entries have their flags the opposite way round, 1, 0 and 0, 1, so mixing the two up
    // changes the bytes. The entries of speakers2 below do the same.
    MM_MUTE_INFO mutes[2] = {{7, 1, 0}, {8, 0, 1}};
    v.push_back(FromPdu("158_mute", NewMuteMicPdu(mutes, 2, 9)));
    v.push_back(FromPdu("159_presenter", NewPresenterPdu(10, TRUE, 11)));
    MM_SPEAKER_INFO_V2 speakers2[2] = {{12, 1, 1, 0}, {13, 2, 0, 1}};
    v.push_back(FromPdu("160_speaker", NewSpeakerPdu(2, speakers2, 14)));
    v.push_back(FromPdu("163_voip_version", NewVoipVersionPdu(15, 2, 7)));
    MM_INDEX_INFO index[1] = {{16, 17, 1}};
    v.push_back(FromPdu("171_voip_index", NewVoipIndexPdu(3, 3, const_cast<char*>("toc"), 1, index)));
    MM_INDEX_INFO mics[1] = {{18, 19, 0}};
    v.push_back(FromPdu("172_mic_status", NewVoipMicStatusPdu(1, mics, 20)));
    MM_AUDIO_OPTION_INFO options[2] = {{1, 2}, {3, 4}};
    v.push_back(FromPdu("157_option", NewOptionPdu(2, options)));
    MM_AUDIO_OPTION_INFO option2[1] = {{5, 6}};
    v.push_back(FromPdu("161_option_v2", NewOptionV2Pdu(1, option2, 21)));
    MM_AUDIO_OPTION_INFO option3[1] = {{7, 8}};
    MM_SPEAKER_INFO speaker3[1] = {{22, 3}};
    v.push_back(FromPdu("170_session_info", NewSessionInfoPdu(1, option3, 1, speaker3, 23)));

    // Used again as the session information of userEx below, so a change here alters the bytes of
    // 174_media_srv and of 249_user_info_ex.
    VoIPSessionInfoEx server;
    server.dwVersion = 1;
    server.dwHybridEnabled = 2;
    server.dwCallModel = 3;
    server.strSelvoyMacc = "m";
    server.strSelvoyConfId = "cf";
    server.strMcsVoipId = "v";
    v.push_back(FromPdu("174_media_srv", NewMediaSrvInfoPdu(&server)));
    // The same builder with a null pointer, to fix what it gives when there is no information at
    // all.
    v.push_back(FromPdu("174_media_srv_null", NewMediaSrvInfoPdu(nullptr)));

    // Shared by the user information of both kinds: user and userEx each point to it in their full
    // form.
    tagMediaSessionInfo media;
    media.wVersion = 1;
    media.wSessionType = 2;
    media.wSessionID = 3;
    tagVoIPSessionInfo session;
    session.dwVersion = 4;
    session.dwHybridEnabled = 5;
    session.dwMeetingNumber = 6;
    session.strAppSrvAddr = "a";
    session.strTeleNumber = "12";
    // First encoded with neither session pointer set here, then again with both, so the bare and
    // the full case differ only in those optional parts. The pointers must therefore be set after
    // the bare cases.
    VoIPUserInfo user;
    user.m_strUserName = "bob";
    user.m_dwNodeID = 24;
    user.wCodecType = MMMSG_AUDIO_CODEC_ILBC_20MS;
    user.m_isPresent = TRUE;
    v.push_back(FromPdu("250_user_info", NewUserInfoPdu(&user)));
    v.push_back(FromPdu("247_user_info_role", NewUserInfoWithRolePdu(&user, 0x40000000)));
    user.pMediaSessionInfo = &media;
    user.pSessionInfo = &session;
    v.push_back(FromPdu("250_user_info_full", NewUserInfoPdu(&user)));

    VoIPUserInfoEx userEx;
    userEx.m_strUserName = "bob";
    userEx.m_dwNodeID = 24;
    userEx.wCodecType = MMMSG_AUDIO_CODEC_ILBC_20MS;
    userEx.m_isPresent = TRUE;
    v.push_back(FromPdu("249_user_info_ex_bare", NewUserInfoExPdu(&userEx)));
    // Six values but a count of 2: 0xA and 0xB stand out from 3 to 6, so the bytes show which of
    // them were written.
    DWORD reserved[6] = {0xA, 0xB, 3, 4, 5, 6};
    v.push_back(FromPdu("246_user_info_ex_role", NewUserInfoExWithRolePdu(&userEx, 5, 2, reserved)));
    // Both pointers are null while the count is 7, which covers a count with no array behind it.
    v.push_back(FromPdu("246_user_info_ex_role_null", NewUserInfoExWithRolePdu(nullptr, 5, 7, nullptr)));
    // Set only now, since the bare and the role cases above are meant to be built without session
    // data.
    userEx.pMediaSessionInfo = &media;
    userEx.pSessionInfo = &server;
    v.push_back(FromPdu("249_user_info_ex", NewUserInfoExPdu(&userEx)));

    // Optional part of the user information below; it has to stay alive until NewUserInfoBoExPdu
    // has read it through the pointer.
    BoSessionInfo bo;
    bo.wSessionType = 2;
    bo.strSelvoySubConfID = "sc";
    bo.dwMeetingSubConfID = 77;
    bo.dwReserver1 = 1;
    bo.dwReserver2 = 2;
    VoIPUserInfoBoEx userBo;
    userBo.m_strUserName = "bob";
    userBo.m_dwNodeID = 24;
    userBo.wCodecType = MMMSG_AUDIO_CODEC_ILBC_20MS;
    userBo.m_isPresent = TRUE;
    userBo.pBoSessionInfo = &bo;
    v.push_back(FromPdu("248_user_info_bo_ex", NewUserInfoBoExPdu(&userBo)));
    // Removes the optional part, so the role form is built from the user fields alone.
    userBo.pBoSessionInfo = nullptr;
    // Here the count equals the array size, so all six values are offered, in contrast to the
    // count of 2 above.
    DWORD six[6] = {1, 2, 3, 4, 5, 6};
    v.push_back(FromPdu("245_user_info_bo_ex_role", NewUserInfoBoExWithRolePdu(&userBo, 6, 6, six)));
}

void AddUserRecords(std::vector<MmBuildCase>& v)
{
    IVideoPduCreator& m = Creator();
    // The writers return the record and its length through these two references; the record is a
    // new array that FromRecord copies and deletes.
    int iLen = 0;
    BYTE* pRecord = nullptr;
    m.NewUserInfo(Text("alice"), 5, 1, 2, TRUE, 3, 4, 0x12345678, iLen, pRecord);
    v.push_back(FromRecord("user_info", pRecord, static_cast<uint64_t>(iLen)));
    // The arguments equal those of the call before except for the 99 at the end, so the two
    // records differ only through the extended form.
    m.NewUserInfoEx(Text("alice"), 5, 1, 2, TRUE, 3, 4, 0x12345678, iLen, pRecord, 99);
    v.push_back(FromRecord("user_info_ex", pRecord, static_cast<uint64_t>(iLen)));
    m.NewUserInfoRVN(Text("bob"), 3, 1, 2, 3, iLen, pRecord);
    v.push_back(FromRecord("user_info_rvn", pRecord, static_cast<uint64_t>(iLen)));
    tagMediaSessionInfo session;
    session.wVersion = 7;
    session.wSessionType = 8;
    session.wSessionID = 9;
    tagStdUserInfo std;
    std.m_strUserName = const_cast<char*>("carol");
    std.m_dwNodeID = 5;
    std.m_dwRole = 6;
    std.pSessionInfo = &session;
    DWORD dwLen = 0;
    // FromRecord has already deleted the previous record, so the pointer is cleared and the next
    // writer does not receive a stale one.
    pRecord = nullptr;
    NewUserMessage(&std, FALSE, dwLen, pRecord);
    v.push_back(FromRecord("user_message", pRecord, dwLen));
}

}  // namespace

std::vector<MmBuildCase> MmAppBuildCases()
{
    std::vector<MmBuildCase> v;
    // The order of these calls is the order of the cases in the returned list.
    AddVideo(v);
    AddRecording(v);
    AddAudio(v);
    AddUserRecords(v);
    return v;
}
