// Field dumps of every application PDU class that a decoder gives back.
#include "session/pdu/tests/MmAppPduDump.h"

#include <sstream>
#include <typeinfo>

#include "session/pdu/MmAudioPduExports.h"
#include "session/pdu/MmVideoPduCreator.h"

namespace {

using Fields = MmDumpFields;

std::string Str(const CCmString& s)
{
    return std::string(s.data(), s.size());
}

template <class T>
std::string Join(const T* p, size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += (i ? "," : "") + std::to_string(static_cast<uint64_t>(p[i]));
    return s;
}

void Add(std::string& aOut, const std::string& aName, const std::string& aValue)
{
    aOut += " " + aName + "=" + aValue;
}

void DumpSync(const SYN_MPV_Info* p, std::string& out)
{
    Fields f(out);
    f.Num("sync", p ? 1 : 0);
    if (!p)
        return;
    f.Num("syn", static_cast<uint32_t>(p->m_bSYN_MPV)).Num("action", static_cast<uint32_t>(p->m_bActionForSaler));
    f.Num("n", p->m_dwNumOfPorts);
    std::string ids;
    for (DWORD i = 0; i < p->m_dwNumOfPorts; ++i)
        ids += (i ? "," : "") + std::to_string(p->m_pUserList[i].GetBuffer());
    Add(out, "ids", ids);
}

void DumpSessionEx(const char* aName, const VoIPSessionInfoEx* p, std::string& out)
{
    Fields f(out);
    const std::string k = std::string(aName) + ".";
    f.Num(aName, p ? 1 : 0);
    if (p) {
        f.Num(k + "version", p->dwVersion).Num(k + "hybrid", p->dwHybridEnabled).Num(k + "model", p->dwCallModel);
        f.Bytes(k + "macc", Str(p->strSelvoyMacc)).Bytes(k + "conf", Str(p->strSelvoyConfId));
        f.Bytes(k + "voip", Str(p->strMcsVoipId));
    }
}

template <class Entry>
void DumpIndexList(const Entry* p, size_t n, const char* aPrefix, std::string& out)
{
    Fields f(out);
    for (size_t i = 0; i < n; ++i) {
        const std::string k = aPrefix + std::to_string(i) + ".";
        f.Num(k + "user", p[i].m_dwUserId).Num(k + "node", p[i].m_dwNodeId).Num(k + "mute", p[i].m_bMute);
    }
}

// The class's short name and its fields, or false for another class.
template <class T, class Dump>
bool Try(const IStreamDataPacket& aPdu, const char* aName, std::string& out, Dump aDump)
{
    const T* p = dynamic_cast<const T*>(&aPdu);
    if (!p)
        return false;
    out = std::string("class=") + aName + " type=" + std::to_string(aPdu.GetType());
    Fields f(out);
    aDump(*p, f, out);
    return true;
}

bool DumpVideo(const IStreamDataPacket& a, std::string& out)
{
    return Try<CMmPduMode>(a, "mode", out,
                           [](auto& p, Fields& f, std::string&) {
                               f.Num("sender", p.GetSenderId()).Num("mode", p.GetVideoMode());
                               f.Num("newmcs", static_cast<uint32_t>(p.IsForNewMCS()));
                           }) ||
           Try<CMmPduSpvVideoSender>(a, "spv_sender", out,
                                     [](auto& p, Fields& f, std::string&) {
                                         f.Num("sender", p.GetSenderId()).Num("vsender", p.GetVideoSenderId());
                                         f.Num("newmcs", static_cast<uint32_t>(p.IsForNewMCS()));
                                     }) ||
           Try<CMmPduCongestionControl>(a, "congestion", out,
                                        [](auto& p, Fields& f, std::string&) {
                                            f.Num("sender", p.GetSenderId()).Num("level", p.GetControlLevel());
                                            f.Num("newmcs", static_cast<uint32_t>(p.IsForNewMCS()));
                                        }) ||
           Try<CMmPduBilling>(a, "billing", out,
                              [](auto& p, Fields& f, std::string&) {
                                  f.Num("sender", p.GetSenderId());
                                  f.Num("billing", static_cast<uint32_t>(p.GetBillingStatus()));
                              }) ||
           Try<CMmSubscribeVideo>(a, "subscribe", out,
                                  [](auto& p, Fields& f, std::string&) {
                                      f.Num("sender", p.GetSenderId());
                                      f.Num("subscribe", static_cast<uint32_t>(p.IsSubscribe()));
                                  }) ||
           Try<CMmPduModeReq>(a, "mode_req", out,
                              [](auto& p, Fields& f, std::string&) {
                                  f.Num("sender", p.GetSenderId()).Num("option", p.GetOption());
                                  f.Num("newmcs", static_cast<uint32_t>(p.IsForNewMCS()));
                              }) ||
           Try<CMmVideoSessionInfo>(a, "session_info", out,
                                    [](auto& p, Fields& f, std::string& o) {
                                        f.Num("sender", p.GetSenderId()).Num("mode", p.GetVideoMode());
                                        f.Num("spv", p.GetSpvSelectId()).Num("level", p.GetControlLevel());
                                        f.Num("user", p.GetUserId());
                                        f.Num("spv_rcv", static_cast<uint32_t>(p.IsSpvSelectIdReceived()));
                                        f.Num("level_rcv", static_cast<uint32_t>(p.IsControlLevelReceived()));
                                        f.Num("pause", p.GetRvnPauseStatus());
                                        DumpSync(p.GetSyncMpvInfo(), o);
                                    }) ||
           Try<CMmVideoIndex>(a, "index", out,
                              [](auto& p, Fields& f, std::string&) {
                                  f.Num("sender", p.GetSenderId()).Num("size", p.GetIndexSize());
                                  f.Num("event", p.GetEventType()).Num("toc_len", p.GetTocLen());
                                  f.Bytes("toc", p.GetTocInfo(), p.GetTocLen()).Num("vmode", p.GetVideoMode());
                              }) ||
           Try<CMmBroadcastStatus>(a, "broadcast", out,
                                   [](auto& p, Fields& f, std::string&) {
                                       f.Num("sender", p.GetSenderId()).Num("n", p.GetCount());
                                       for (DWORD i = 0; i < p.GetCount(); ++i) {
                                           const std::string k = "e" + std::to_string(i) + ".";
                                           f.Num(k + "sender", p.GetBrocastStatusInfo()[i].m_dwSenderId);
                                           f.Num(k + "status",
                                                 static_cast<uint32_t>(p.GetBrocastStatusInfo()[i].m_bBroadcastStatus));
                                       }
                                   }) ||
           Try<CMmPduVideoPingMcs>(a, "ping", out,
                                   [](auto& p, Fields& f, std::string&) {
                                       const CVideoPingMcsInfo* i = p.GetPingInfo();
                                       if (!i)
                                           return;
                                       f.Num("version", i->GetVersion()).Num("stype", i->GetSessionType());
                                       f.Num("conf", i->GetConfID()).Num("user", i->GetUserId());
                                       f.Num("ts", i->GetSndTimeStamp()).Num("seq", i->GetSeq());
                                   }) ||
           Try<CMmPduVideoJitterStat>(
               a, "jitter", out,
               [](auto& p, Fields& f, std::string&) {
                   const CVideoJitterStatusInfo* i = p.GetJitterStatInfo();
                   if (!i)
                       return;
                   f.Num("version", i->GetVersion()).Num("stype", i->GetSessionType()).Num("conf", i->GetConfID());
                   f.Num("session", i->GetSessionID()).Num("node", i->GetNodeID()).Num("user", i->GetUserID());
                   f.Bytes("name", Str(i->GetUserName())).Num("sent", i->GetTotalSend()).Num("lost", i->GetLost());
                   f.Num("avg_delay", i->GetAvgDelay()).Num("max_delay", i->GetMaxDelay());
                   f.Num("min_delay", i->GetMinDelay()).Num("avg_jitter", i->GetAvgJitter());
                   f.Num("max_jitter", i->GetMaxJitter()).Num("min_jitter", i->GetMinJitter());
                   f.Num("avg_cpu", i->GetAvgCPU()).Num("max_cpu", i->GetMaxCPU()).Num("min_cpu", i->GetMinCPU());
                   f.Num("n", i->GetResvLen());
                   for (DWORD k = 0; k < i->GetResvLen(); ++k) {
                       const std::string pre = "p" + std::to_string(k) + ".";
                       f.Bytes(pre + "name", i->GetResv()[k].szName, 8).Num(pre + "value", i->GetResv()[k].dwValue);
                   }
               }) ||
           Try<CMmPausingVideo>(a, "pausing", out,
                                [](auto& p, Fields& f, std::string&) {
                                    f.Num("sender", p.GetSenderId());
                                    const PausingVideoInfo* i = p.GetPausingVideoInfo();
                                    if (!i)
                                        return;
                                    f.Num("psender", i->m_dwSenderID);
                                    f.Num("pausing", static_cast<uint32_t>(i->m_bPausingVideo));
                                    f.Num("len", i->m_dwLengthOfPausingVideoData);
                                    f.Bytes("data", i->m_pPausingVideoData, i->m_dwLengthOfPausingVideoData);
                                }) ||
           Try<CMmSynMpvPdu>(a, "syn_mpv", out,
                             [](auto& p, Fields& f, std::string& o) {
                                 f.Num("sender", p.GetSenderId());
                                 DumpSync(p.GetSYN_MPV_Info(), o);
                             }) ||
           Try<CMmPduVideoRequect>(a, "request", out,
                                   [](auto& p, Fields& f, std::string&) {
                                       f.Num("sender", p.GetSenderId()).Num("request", p.GetRequestType());
                                   }) ||
           Try<CMmPduVideoServerStatus>(a, "server_status", out,
                                        [](auto& p, Fields& f, std::string&) {
                                            f.Num("status", p.GetStatus()).Num("len", p.GetReservLen());
                                            f.Bytes("reserv", p.GetReserv(), p.GetReservLen());
                                        }) ||
           Try<CMmKeyFrameLostPdu>(a, "key_frame_lost", out,
                                   [](auto& p, Fields& f, std::string&) {
                                       f.Num("traffic", p.GetTrafficType()).Num("flag", p.GetFlag());
                                       f.Num("user", p.GetUserID());
                                   }) ||
           Try<CMmPduQosParamPdu>(a, "qos_param", out,
                                  [](auto& p, Fields& f, std::string&) {
                                      f.Num("user", p.GetUserID()).Num("traffic", p.GetTrafficType());
                                      f.Num("seq", p.GetStartSeq()).Num("unload", p.GetUnloadedThreshold());
                                      f.Num("congested", p.GetCongestedThreshold()).Num("qos", p.GetQosLevel());
                                      f.Num("idr", p.GetIdrInterval()).Num("layers", p.GetIdrScaleLayers());
                                  }) ||
           Try<CMmRvnVersion>(a, "rvn_version", out,
                              [](auto& p, Fields& f, std::string&) {
                                  f.Num("sender", p.GetSenderId()).Num("version", p.GetRVNVersion());
                              }) ||
           Try<CMmPduModeSyncNew>(a, "mode_sync_new", out,
                                  [](auto& p, Fields& f, std::string&) {
                                      f.Num("sender", p.GetSenderId()).Num("role", p.GetSenderRole());
                                      f.Num("mode", p.GetVideoMode()).Num("profile", p.GetProfile());
                                  }) ||
           Try<CMmPduModeSync>(a, "mode_sync", out,
                               [](auto& p, Fields& f, std::string&) {
                                   f.Num("sender", p.GetSenderId()).Num("role", p.GetSenderRole());
                                   f.Num("mode", p.GetVideoMode());
                               }) ||
           Try<CMmPduVideoClientInfoEx>(a, "client_info_ex", out,
                                        [](auto& p, Fields& f, std::string&) {
                                            const UserJoinInfoExt& i = p.GetUserInfoEx();
                                            f.Num("client", i.m_clientVersion.m_dwValue);
                                            f.Bytes("client_parts", i.m_clientVersion.m_byteArr, 4);
                                            f.Num("required", i.m_requiredVersion.m_dwValue);
                                            f.Bytes("required_parts", i.m_requiredVersion.m_byteArr, 4);
                                            f.Num("profile", i.m_profile);
                                        }) ||
           Try<CMmPduLifeTime>(a, "life_time", out,
                               [](auto& p, Fields& f, std::string&) {
                                   f.Num("sender", p.GetSenderId()).Num("time", p.GetLifeTime());
                                   f.Num("seq", p.GetSeq());
                               }) ||
           Try<CMmSyncTimeReq>(a, "sync_time", out,
                               [](auto& p, Fields& f, std::string&) {
                                   f.Num("sender", p.GetSenderId()).Num("conf", p.GetConfId()).Num("seq", p.GetSeq());
                               }) ||
           Try<CMmSVC_RTCP>(a, "svc_rtcp", out,
                            [](auto& p, Fields& f, std::string&) {
                                f.Num("sender", p.GetSenderId()).Num("len", p.GetDataLen());
                                f.Bytes("data", p.GetDataPointer(), p.GetDataLen());
                            }) ||
           Try<CMmSVC_Subscribe_VideoSize>(a, "subscribe_size", out,
                                           [](auto& p, Fields& f, std::string&) {
                                               f.Num("subscriber", p.GetSubscriberId()).Num("source", p.GetSourceId());
                                               f.Num("channel", p.GetChannelID());
                                               f.Num("size", static_cast<uint32_t>(p.GetSubscriptionSize()));
                                               f.Num("fwd", static_cast<uint32_t>(p.IsForwardByServer()));
                                           }) ||
           Try<CMmSVC_Subscription_Report>(a, "subscription_report", out,
                                           [](auto& p, Fields& f, std::string&) {
                                               f.Num("n", p.GetSubscriptionSizeModeNum());
                                               for (DWORD i = 0; i < p.GetSubscriptionSizeModeNum(); ++i) {
                                                   const VideoSize_SubscriptionInfo& r = p.GetSubscriptionInfoList()[i];
                                                   const std::string k = "r" + std::to_string(i) + ".";
                                                   f.Num(k + "mode", r.dwSizeMode).Num(k + "num", r.dwSubscriptionNum);
                                                   f.Num(k + "res", r.dwReserved);
                                               }
                                               f.Num("channel", p.GetChannelID());
                                           }) ||
           Try<CMmPduSvcRequestSubMode>(a, "request_sub_mode", out, [](auto& p, Fields& f, std::string&) {
               f.Num("channel", p.GetChannelId()).Num("source", p.GetSourceId());
           });
}

bool DumpRecording(const IStreamDataPacket& a, std::string& out)
{
    return Try<CMmPduRVNStart>(a, "rvn_start", out,
                               [](auto& p, Fields& f, std::string&) {
                                   f.Num("sender", p.GetSenderId()).Num("ts", p.GetCBTimeStamp());
                                   f.Bytes("ip", Str(p.GetCbIp())).Num("loc_len", p.GetRecordLocationLen());
                                   f.Bytes("loc", Str(p.GetRecordLocation())).Num("flag", p.GetFlag());
                               }) ||
           Try<CMmPduRVNStop>(a, "rvn_stop", out,
                              [](auto& p, Fields& f, std::string&) {
                                  f.Num("sender", p.GetSenderId()).Num("reason", p.GetReason());
                                  f.Num("ts", p.GetCBTimeStamp());
                              }) ||
           Try<CMmPduRVNStatusReport>(a, "rvn_status_report", out,
                                      [](auto& p, Fields& f, std::string&) {
                                          f.Num("sender", p.GetSenderId()).Num("reason", p.GetReason());
                                      }) ||
           Try<CMmPduRVNStatus>(a, "rvn_status", out,
                                [](auto& p, Fields& f, std::string&) {
                                    f.Num("sender", p.GetSenderId()).Num("status", p.GetRvnStatus());
                                    f.Num("reason", p.GetReason());
                                }) ||
           Try<CMmPduRVNInfo>(a, "rvn_info", out,
                              [](auto& p, Fields& f, std::string&) {
                                  f.Num("sender", p.GetSenderId()).Num("status", p.GetRvnStatus());
                                  f.Num("ts", p.GetCbTimeStamp()).Bytes("ip", Str(p.GetCbIp()));
                                  f.Bytes("loc", Str(p.GetRecordLocation())).Bytes("primary", Str(p.GetPrimaryLocat()));
                                  f.Bytes("backup", Str(p.GetBackupLocat())).Num("dummy", p.GetRecorderDummyId());
                                  f.Num("presenter", p.GetPresenterId()).Num("flag", p.GetFlag());
                                  f.Num("reason", p.GetReason());
                              }) ||
           Try<CMmPduRVNPauseReport>(a, "rvn_pause", out,
                                     [](auto& p, Fields& f, std::string&) {
                                         f.Num("sender", p.GetSenderId()).Num("pause", p.GetRvnPauseStatus());
                                         f.Num("reason", p.GetReason());
                                     }) ||
           Try<CMmPduRVNStopByKDTReport>(a, "rvn_stop_kdt", out, [](auto& p, Fields& f, std::string&) {
               f.Num("sender", p.GetSenderId()).Num("reason", p.GetReason());
           });
}

bool DumpAudioFloor(const IStreamDataPacket& a, std::string& out)
{
    return Try<CMmPduMicUser>(a, "mic_user", out,
                              [](auto& p, Fields& f, std::string&) { f.Num("user", p.GetUserId()); }) ||
           Try<CMmPduMicUserList>(a, "mic_list", out,
                                  [](auto& p, Fields& f, std::string& o) {
                                      f.Num("n", p.GetUserCount());
                                      Add(o, "users", Join(p.GetUserList(), p.GetUserCount()));
                                  }) ||
           Try<CMmPduNewSpeaker>(a, "new_speaker", out,
                                 [](auto& p, Fields& f, std::string&) {
                                     f.Num("change", p.GetChangeType()).Num("n", p.GetUserCount());
                                     for (BYTE i = 0; i < p.GetUserCount(); ++i) {
                                         const std::string k = "s" + std::to_string(i) + ".";
                                         f.Num(k + "user", p.GetUserList()[i].m_dwUserId);
                                         f.Num(k + "channel", p.GetUserList()[i].m_uUserChannelId);
                                     }
                                 }) ||
           Try<CMmPduMuteMic>(a, "mute", out,
                              [](auto& p, Fields& f, std::string&) {
                                  f.Num("n", p.GetUserCount());
                                  for (BYTE i = 0; i < p.GetUserCount(); ++i) {
                                      const std::string k = "m" + std::to_string(i) + ".";
                                      f.Num(k + "user", p.GetMuteUserList()[i].m_dwUserId);
                                      f.Num(k + "mute", p.GetMuteUserList()[i].m_bMute);
                                      f.Num(k + "self", p.GetMuteUserList()[i].m_bMuteBySelf);
                                  }
                                  f.Num("sender", p.GetSenderId());
                              }) ||
           Try<CMmPduPresenter>(a, "presenter", out,
                                [](auto& p, Fields& f, std::string&) {
                                    f.Num("user", p.GetUserId());
                                    f.Num("presenter", static_cast<uint32_t>(p.GetSetPresenter()));
                                    f.Num("sender", p.GetSenderId());
                                }) ||
           Try<CMmPduSpeaker>(a, "speaker", out,
                              [](auto& p, Fields& f, std::string&) {
                                  f.Num("n", p.GetUserCount());
                                  for (BYTE i = 0; i < p.GetUserCount(); ++i) {
                                      const MM_SPEAKER_INFO_V2& s = p.GetUserList()[i];
                                      const std::string k = "s" + std::to_string(i) + ".";
                                      f.Num(k + "user", s.m_dwUserId).Num(k + "channel", s.m_uUserChannelId);
                                      f.Num(k + "speaker", s.m_bSpeaker).Num(k + "grab", s.m_bGrabFlag);
                                  }
                                  f.Num("sender", p.GetSenderId());
                              }) ||
           Try<CMmPduVoIPVersion>(a, "voip_version", out,
                                  [](auto& p, Fields& f, std::string& o) {
                                      f.Num("user", p.GetUserId()).Num("main", p.GetMainVersion());
                                      f.Num("sub", p.GetSubVersion());
                                      Add(o, "res", Join(p.GetReserve(), 4));
                                  }) ||
           Try<CMmPduVoipIndex>(a, "voip_index", out,
                                [](auto& p, Fields& f, std::string& o) {
                                    f.Num("sender", p.GetSenderId()).Num("size", p.GetIndexSize());
                                    f.Num("event", p.GetEventType()).Num("toc_len", p.GetTocSize());
                                    f.Bytes("toc", p.GetTocInfo()).Num("n", p.GetMicAmount());
                                    DumpIndexList(p.GetIndexInfoList(), p.GetMicAmount(), "m", o);
                                }) ||
           Try<CMmPduVoipMicStatus>(a, "mic_status", out,
                                    [](auto& p, Fields& f, std::string& o) {
                                        f.Num("n", p.GetMicAmount());
                                        DumpIndexList(p.GetIndexInfoList(), p.GetMicAmount(), "m", o);
                                        f.Num("sender", p.GetSenderid());
                                    }) ||
           Try<CMmPduPlayToneInfo>(a, "play_tone", out,
                                   [](auto& p, Fields& f, std::string&) {
                                       f.Num("user", p.GetUserId()).Num("beep", p.GetBeepType());
                                       f.Num("command", p.GetCommandType());
                                   }) ||
           Try<CMmPduActiveChangeNotify>(a, "active_change", out,
                                         [](auto& p, Fields& f, std::string&) {
                                             const SelectChangeType& l = *p.GetSelectChanges();
                                             f.Num("n", l.size());
                                             for (size_t i = 0; i < l.size(); ++i) {
                                                 const std::string k = "c" + std::to_string(i) + ".";
                                                 f.Num(k + "change", l[i].changeType).Num(k + "user", l[i].userId);
                                                 f.Num(k + "ts", l[i].timestamp);
                                             }
                                         }) ||
           Try<CMmPduFilterPrimarySelected>(a, "filter_primary", out, [](auto& p, Fields& f, std::string&) {
               const FilterPrimaryInfo* i = p.GetFilterPrimaryInfo();
               if (!i)
                   return;
               f.Num("dummy", i->m_dwDummyUserID).Num("count", i->m_dwUserCount);
               f.Num("glw", static_cast<uint32_t>(i->m_bIsGLW)).Num("glw_id", i->m_dwGLWID);
               f.Bytes("ip", Str(i->m_strServerIP));
           });
}

void DumpOptions(const MM_AUDIO_OPTION_INFO* p, size_t n, Fields& f)
{
    for (size_t i = 0; i < n; ++i) {
        const std::string k = "o" + std::to_string(i) + ".";
        f.Num(k + "name", p[i].optionName).Num(k + "value", p[i].optionValue);
    }
}

bool DumpAudioUser(const IStreamDataPacket& a, std::string& out)
{
    return Try<CMmPduUserInfoEx>(a, "user_info_ex", out,
                                 [](auto& p, Fields& f, std::string& o) {
                                     const VoIPUserInfoEx* u = p.GetUserInfo();
                                     if (!u)
                                         return;
                                     f.Bytes("name", Str(u->m_strUserName)).Num("node", u->m_dwNodeID);
                                     f.Num("codec", u->wCodecType).Num("present", static_cast<uint32_t>(u->m_isPresent));
                                     const tagMediaSessionInfo* m = u->pMediaSessionInfo;
                                     f.Num("media", m ? 1 : 0);
                                     if (m)
                                         f.Num("media.id", m->wSessionID).Num("media.stype", m->wSessionType).Num(
                                             "media.version", m->wVersion);
                                     DumpSessionEx("session", u->pSessionInfo, o);
                                 }) ||
           Try<CMmPduMediaSrvInfo>(a, "media_srv", out,
                                   [](auto& p, Fields&, std::string& o) {
                                       DumpSessionEx("session", p.GetMediaInfo(), o);
                                   }) ||
           Try<CMmPduSessionInfo>(a, "audio_session", out,
                                  [](auto& p, Fields& f, std::string&) {
                                      f.Num("o", p.GetOptionNum()).Num("s", p.GetSpeakerCount());
                                      DumpOptions(p.GetOptionList(), p.GetOptionNum(), f);
                                      for (BYTE i = 0; i < p.GetSpeakerCount(); ++i) {
                                          const std::string k = "s" + std::to_string(i) + ".";
                                          f.Num(k + "user", p.GetSpeakerList()[i].m_dwUserId);
                                          f.Num(k + "channel", p.GetSpeakerList()[i].m_uUserChannelId);
                                      }
                                      f.Num("presenter", p.GetPresenterId()).Num("pause", p.GetRvnPauseStatus());
                                  }) ||
           Try<CMmPduOption>(a, "option", out,
                             [](auto& p, Fields& f, std::string&) {
                                 f.Num("n", p.GetOptionNum());
                                 DumpOptions(p.GetOptionList(), p.GetOptionNum(), f);
                             }) ||
           Try<CMmPduOptionV2>(a, "option_v2", out,
                               [](auto& p, Fields& f, std::string&) {
                                   f.Num("n", p.GetOptionNum());
                                   DumpOptions(p.GetOptionList(), p.GetOptionNum(), f);
                                   f.Num("sender", p.GetSenderId());
                               }) ||
           Try<CMmPduCallAppSvrInfo>(a, "call_info", out,
                                     [](auto& p, Fields& f, std::string&) {
                                         f.Num("codec", p.GetCodecType()).Bytes("macc", Str(p.GetSelvoyMacc()));
                                         f.Bytes("conf", Str(p.GetSelvoyConfId()));
                                         f.Bytes("subconf", Str(p.GetSelvoySubConfId()));
                                         f.Bytes("voip", Str(p.GetMcsVoipId()));
                                     }) ||
           Try<CMmPduCallAppSvrResult>(a, "call_result", out, [](auto& p, Fields& f, std::string& o) {
               DumpSessionEx("session", p.GetVoipSessionInfo(), o);
               f.Num("result", p.GetResult());
               const BoSessionInfo* b = p.GetBosessionInfo();
               f.Num("bo", b ? 1 : 0);
               if (b) {
                   f.Num("bo.stype", b->wSessionType).Bytes("bo.subconf", Str(b->strSelvoySubConfID));
                   f.Num("bo.subid", b->dwMeetingSubConfID).Num("bo.r1", b->dwReserver1).Num("bo.r2", b->dwReserver2);
               }
           });
}

// The type byte a decoder reads first; no byte reads as type 0.
BYTE PeekType(const CCmMessageBlock& aMb)
{
    BYTE cType = 0;
    if (aMb.GetChainedLength() != 0)
        aMb.Peek(&cType, 1);
    return cType;
}

}  // namespace

std::unique_ptr<IStreamDataPacket> MmDecodeAppBytes(char aDecoder, const uint8_t* aData, size_t aSize)
{
    BYTE* pData = const_cast<BYTE*>(aData);
    switch (aDecoder) {
    case 'M': {
        // The creator lives until the process ends.
        static IVideoPduCreator* const s_pCreator = [] {
            IVideoPduCreator* p = nullptr;
            MMGetVideoPduCreator(p);
            return p;
        }();
        return std::unique_ptr<IStreamDataPacket>(s_pCreator->DecodeVideoPdu(static_cast<DWORD>(aSize), pData));
    }
    case 'C':
        return std::unique_ptr<IStreamDataPacket>(DecodeVideoPdu(static_cast<WORD>(aSize), pData));
    default:
        return std::unique_ptr<IStreamDataPacket>(
            DecodeAudioPdu(static_cast<DWORD>(aSize), pData, 0, static_cast<DWORD>(aSize)));
    }
}

std::unique_ptr<IStreamDataPacket> MmDecodeAppChain(char aDecoder, CCmMessageBlock& aMb)
{
    const BYTE cType = PeekType(aMb);
    if (aMb.GetChainedLength() == 0)
        return std::make_unique<IStreamDataPacket>();
    switch (aDecoder) {
    case 'M':
        return std::unique_ptr<IStreamDataPacket>(MmNewVideoPdu(MmVideoDecoder::Creator, cType, aMb));
    case 'C':
        return std::unique_ptr<IStreamDataPacket>(MmNewVideoPdu(MmVideoDecoder::Export, cType, aMb));
    default:
        return std::unique_ptr<IStreamDataPacket>(MmNewAudioPdu(cType, aMb));
    }
}

std::string MmDumpAppPdu(const IStreamDataPacket& aPdu)
{
    std::string out;
    if (typeid(aPdu) == typeid(IStreamDataPacket))
        return "class=bare type=" + std::to_string(aPdu.GetType());
    if (DumpVideo(aPdu, out) || DumpRecording(aPdu, out) || DumpAudioFloor(aPdu, out) || DumpAudioUser(aPdu, out))
        return out;
    return "class=unknown";
}

std::map<std::string, std::string> MmParseDump(const std::string& aDump)
{
    std::map<std::string, std::string> d;
    std::istringstream in(aDump);
    std::string word;
    while (in >> word) {
        const size_t eq = word.find('=');
        d[word.substr(0, eq)] = eq == std::string::npos ? "" : word.substr(eq + 1);
    }
    return d;
}

std::vector<uint8_t> MmAppDecodedTypes(char aDecoder)
{
    std::vector<uint8_t> types;
    for (int t = 1; t < 256; ++t) {
        const uint8_t b = static_cast<uint8_t>(t);
        std::unique_ptr<IStreamDataPacket> p = MmDecodeAppBytes(aDecoder, &b, 1);
        const IStreamDataPacket* pPdu = p.get();
        if (pPdu && typeid(*pPdu) != typeid(IStreamDataPacket))
            types.push_back(b);
    }
    return types;
}

uint8_t MmAppFailureType(uint8_t aType)
{
    if (aType == MMMSG_TYPE_RVN_STOP_BY_KDT_REPORT)
        return MMMSG_TYPE_RVN_STOP_BY_KDT_FAILED;
    if (aType >= MMMSG_TYPE_RVN_APP_START && aType <= MMMSG_TYPE_RVN_APP_PAUSE_REPORT)
        return MMMSG_TYPE_RVN_APP_BASE;
    if (aType >= MMMSG_TYPE_AUDIO_BASE)
        return MMMSG_TYPE_AUDIO_BASE;
    return MM_PDU_TYPE_VIDEO_PACKET_BASE;
}
