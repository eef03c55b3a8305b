// Field dumps of every server-to-client session PDU class.
#include "session/pdu/tests/MmPduDump.h"

#include "session/pdu/MmQosControlPDU.h"
#include "session/pdu/MmSessionControlPDU.h"
#include "session/pdu/MmSessionDataPDU.h"
#include "session/pdu/tests/MmPduTestUtil.h"

namespace {

using Fields = MmDumpFields;

// Turns one received PDU into a line of text that can be compared. MmDecodeServerPdu reads the
// type through the base class, and its switch picks the PDU class and the words to print. Every
// decoded type but the combined VoIP PDU goes through DecodeWith, which runs the callback only
// after CM_OK and while the PDU still lives, so pointers taken from it stay usable there. The VoIP
// PDU has its own function because its packets are taken one by one. All decoding works on one
// shared block, so the base class must come first.
template <class Pdu, class Dump>
int32_t DecodeWith(CCmMessageBlock& aMb, std::string& aDump, Dump aFields)
{
    Pdu pdu;
    const int32_t rv = pdu.Decode(aMb);
    if (rv == CM_OK) {
        Fields f(aDump);
        aFields(pdu, f);
    }
    return rv;
}

// Serves both command types: the second class binds to this base reference, so the two dumps have
// the same words in the same order and differ only in their type. cmd_len comes from its own
// getter, apart from the bytes in cmd, so a disagreement between them shows: three bytes in step
// print as cmd=x544943 cmd_len=3.
void DumpCommand(CMmApplicationCommandPDURVN2& p, Fields& f)
{
    f.Num("send", p.GetSendType()).Num("peer", p.GetID()).Num("conf", p.GetConfID()).Num("record", p.GetRecordFlag());
    f.Bytes("cmd", p.GetCommand()).Num("cmd_len", p.GetCmdLength()).Num("session", p.GetSessionID());
}

// Appends the feed words in the middle of the caller's list. The SVC engine and media streaming
// dumps share it, so a word renamed here changes in both.
void DumpFeed(const IntelNetFeedInfo& aFeed, Fields& f)
{
    f.Num("seq", aFeed.m_wSequId).Num("ts", aFeed.m_dwTimeStamp).Num("pflag", aFeed.m_btProcessFlag);
}

// Takes every packet the count byte announces, as the receiving connection
// does; the flag bit is not a packet.
int32_t DecodeVoip(CCmMessageBlock& aMb, std::string& aDump)
{
    CMmVOIPDataCombinedPDUQ4 pdu;
    int32_t rv = pdu.Decode(aMb);
    if (rv != CM_OK)
        return rv;
    // Read once before a packet is taken, so the loop bound and the printed count stay the same
    // whatever GetPacket does to the PDU. The flag bit is still in it; the loop masks it out, the
    // dump prints it.
    const BYTE cCount = pdu.GetPacketNum();
    std::string packets;
    for (BYTE i = 0; i < (cCount & ~CMmVOIPDataCombinedPDUQ4::FLAG_BIT); ++i) {
        CCmString packet;
        // 0xFF cannot pass the check below, since cCount - i - 1 is at most 254. A GetPacket that
        // returned CM_OK without setting cLeft would therefore end in CM_ERROR_FAILURE.
        BYTE cLeft = 0xFF;
        rv = pdu.GetPacket(packet, &cLeft);
        if (rv != CM_OK)
            return rv;
        // The number left must fall by one with each packet: a count of 3 has to report 2, 1 and
        // 0. cCount is used unmasked here, so a set flag bit is expected in cLeft as well. The
        // subtraction is done in int and does not wrap.
        if (cLeft != cCount - i - 1)
            return CM_ERROR_FAILURE;
        // Commas separate the packets, as in packets=x41,x4243. A count of 0 leaves nothing after
        // the equals sign, while an empty packet still gives a lone x.
        packets += (i ? "," : "") + std::string("x") + MmToHex(packet);
    }
    // Nothing is written until every announced packet has been taken, so a failure above leaves
    // aDump as it came in.
    Fields f(aDump);
    f.Num("count", cCount).Num("channel", pdu.GetChannelID()).Num("mark", pdu.GetMarkPos());
    f.Num("record", pdu.GetRecordFlag()).Num("energy", pdu.GetEnergy()).Num("custom", pdu.GetCustomData());
    f.Num("seq", pdu.GetSeqID()).Num("ts", pdu.GetTimeStamp());
    aDump += " packets=" + packets;
    return CM_OK;
}

}  // namespace

// The switch is a list of its own beside the library's type table. A type newly marked as decoded
// in that table needs a case here too, or it ends in the default failure although
// MmServerDecodedTypes names it.
int32_t MmDecodeServerPdu(CCmMessageBlock& aMb, std::string& aDump)
{
    aDump.clear();
    CMmSessionPDUBase head;
    int32_t rv = head.Decode(aMb);
    if (rv != CM_OK)
        return rv;
    const BYTE cType = head.GetPDUType();
    // Written before the class decodes, so a later failure still leaves the type word in aDump.
    // Only a failure of the head leaves it empty.
    Fields(aDump).Num("type", cType);
    // Kept apart from aDump so that a failed decode adds nothing to it. Fields puts a space only
    // before a word that follows another, so this list starts without one and the join at the end
    // supplies it.
    std::string fields;
    switch (cType) {
    case MM_SESSION_PDU_TYPE_JOIN_SESSION_RSPN:
        rv = DecodeWith<CMmSessionJoinPDUResponse>(aMb, fields, [](auto& p, Fields& f) {
            // Num takes 64 bits without sign, so a negative int would be widened and -1 would
            // print as 18446744073709551615. The cast holds the code to 32 bits and prints
            // 4294967295. The other return codes below are cast for the same reason.
            f.Num("code", static_cast<uint32_t>(p.GetReturnCode())).Num("session", p.GetSessionID());
            f.Num("user", p.GetUserID()).Num("stype", p.GetSessionType()).Num("conf", p.GetConfID());
            f.Num("port", p.GetPort()).Num("seq_create", p.GetSeqOfCreate()).Num("server_ver", p.GetServerVer());
        });
        break;
    case MM_SESSION_PDU_TYPE_LEAVE_SESSION_RSPN:
        rv = DecodeWith<CMmSessionLeavePDUResponse>(aMb, fields, [](auto& p, Fields& f) {
            f.Num("code", static_cast<uint32_t>(p.GetReturnCode())).Num("session", p.GetSessionID());
            f.Num("conf", p.GetConfID()).Num("reason", p.GetReason());
        });
        break;
    case MM_SESSION_PDU_TYPE_JOIN_CHANNEL_RSPN:
        rv = DecodeWith<CMmChannelJoinPDUResponse>(aMb, fields, [](auto& p, Fields& f) {
            f.Num("code", static_cast<uint32_t>(p.GetReturnCode())).Num("session", p.GetSessionID());
            f.Num("channel", p.GetChannelID()).Num("user", p.GetUserID()).Num("conf", p.GetConfID());
        });
        break;
    case MM_SESSION_PDU_TYPE_BIND_DATA_CHANNEL_RSPN:
        rv = DecodeWith<CMmBindDataChannelResponse>(aMb, fields, [](auto& p, Fields& f) {
            f.Num("code", static_cast<uint32_t>(p.GetReturnCode())).Num("user", p.GetUserID());
            f.Num("session", p.GetSessionID()).Num("conf", p.GetConfID());
        });
        break;
    case MM_SESSPDU_BIND_DATATPT_RESPNEW:
        rv = DecodeWith<CMmBindDataTptResponseNew>(aMb, fields, [](auto& p, Fields& f) {
            const StMmRevedInfo& r = p.GetReservedInfo();
            f.Num("code", static_cast<uint32_t>(p.GetReturnCode())).Num("user", p.GetUserID());
            f.Num("session", p.GetSessionID()).Num("conf", p.GetConfID());
            f.Num("reved1", r.m_dwReved1).Num("reved2", r.m_dwReved2).Bytes("rstr1", p.GetReserved1());
            f.Bytes("rstr2", r.m_strReved2).Num("crc", p.IsCrcCheckEnabled()).Num("newkey", p.IsNewKeyCheckEnabled());
        });
        break;
    case MM_SESSION_PDU_TYPE_CHANNEL_CHANGED:
        rv = DecodeWith<CMmChannelChangePDUResponse>(aMb, fields, [](auto& p, Fields& f) {
            f.Num("session", p.GetSessionID()).Num("conf", p.GetConfID()).Num("change", p.GetChangeType());
            f.Num("count", p.GetChannelNum());
            // GetChannelInfo sets the pointer through its argument. With a count of 0 the loop
            // does not index it, so a pointer that stays null is not followed.
            CMmChannelInfo* pInfo = nullptr;
            p.GetChannelInfo(pInfo);
            for (DWORD i = 0; i < p.GetChannelNum(); ++i) {
                // The index keeps the records apart from each other and from the PDU's own words:
                // the second channel prints ch1.session, while the plain session word belongs to
                // the PDU.
                const std::string k = "ch" + std::to_string(i) + ".";
                f.Num(k + "session", pInfo[i].m_SessionId).Num(k + "channel", pInfo[i].m_ChannalId);
                f.Num(k + "owner", pInfo[i].m_UserOwnerId).Bytes(k + "desc", pInfo[i].m_strDescription);
                f.Num(k + "traffic", pInfo[i].m_TrafficType);
            }
        });
        break;
    case MM_SESSION_PDU_TYPE_CHANNEL_SUBSCRIBE:
        rv = DecodeWith<CMmChannelSubscribePDUResponse>(aMb, fields, [](auto& p, Fields& f) {
            f.Num("session", p.GetSessionID()).Num("channel", p.GetChannelID()).Num("conf", p.GetConfID());
            f.Num("used", static_cast<uint32_t>(p.IsUsed()));
        });
        break;
    case MM_SESSION_PDU_TYPE_ROSTER_CHANGED:
        rv = DecodeWith<CMmRosterChangePDUResponse>(aMb, fields, [](auto& p, Fields& f) {
            f.Num("change", p.GetChangeType()).Num("session", p.GetSessionID()).Num("conf", p.GetConfID());
            f.Num("count", p.GetRosterNum());
            // Works like the channel list, with ro as the prefix: two users give count=2 and then
            // the words from ro0.node to ro1.role.
            CMmRosterInfo* pInfo = nullptr;
            p.GetRosterInfo(pInfo);
            for (DWORD i = 0; i < p.GetRosterNum(); ++i) {
                const std::string k = "ro" + std::to_string(i) + ".";
                f.Num(k + "node", pInfo[i].m_dwNodeId).Num(k + "tuser", pInfo[i].m_dwTicketUserId);
                f.Num(k + "tsite", pInfo[i].m_dwTicketSiteId).Num(k + "user", pInfo[i].m_UserId);
                f.Bytes(k + "name", pInfo[i].m_strUserName).Num(k + "role", pInfo[i].m_dwRole);
            }
        });
        break;
    case MM_SESSION_PDU_TYPE_SESSION_STATUS:
        rv = DecodeWith<CMmSessionStatusPUDResponse>(aMb, fields, [](auto& p, Fields& f) {
            f.Num("session", p.GetSessionID()).Num("conf", p.GetConfID()).Num("status", p.GetSessionStatus());
        });
        break;
    case MM_SESSION_PDU_TYPE_APPLICATION_DATA_RVN2:
        rv = DecodeWith<CMmApplicationDataPDURVN2>(aMb, fields, [](auto& p, Fields& f) {
            // The bytes 27 00000039 0004 55534552 come out as type=39 session=57 data=x55534552
            // data_len=4, the hex numbers turned to decimal and the data left in hex.
            f.Num("session", p.GetSessionID()).Bytes("data", p.GetData()).Num("data_len", p.GetDataLength());
        });
        break;
    case MM_SESSION_PDU_TYPE_APPLICATION_COMMAND_RVN2:
        rv = DecodeWith<CMmApplicationCommandPDURVN2>(aMb, fields, DumpCommand);
        break;
    case MM_SESSION_PDU_TYPE_APP_CMD_Q4:
        rv = DecodeWith<CMmApplicationCommandPduQ4>(aMb, fields, DumpCommand);
        break;
    case MM_SESSION_PDU_TYPE_PERF_RPT:
        rv = DecodeWith<CMmPerfReptPDU>(aMb, fields, [](auto& p, Fields& f) {
            f.Num("delay", p.GetRerfRept().m_wDelay).Num("loss", p.GetRerfRept().m_wLossRate);
        });
        break;
    case MM_SESSION_PDU_TYPE_REJECT_USER:
        rv = DecodeWith<CMmSessionRejectUserPDU>(aMb, fields, [](auto& p, Fields& f) {
            f.Num("session", p.GetSessionID()).Num("user", p.GetUserID()).Num("reason", p.GetRejectReason());
            f.Num("ext_flag", p.GetExtFlag()).Num("ext_value", p.GetExtValue()).Bytes("ext_string", p.GetExtString());
        });
        break;
    case MM_SESSION_PDU_TYPE_RECV_STATUS_RPT:
        rv = DecodeWith<CMmRecvStausRptPDU>(aMb, fields, [](auto& p, Fields& f) {
            const StRecvStatus& s = p.GetRecvStatus();
            f.Num("flow", s.m_btFlowType).Num("conf", p.GetConfId()).Num("server", p.GetServerId());
            f.Num("remote", p.GetRemoteServerID()).Num("user", p.GetUserId());
            f.Num("tcp_good", s.m_wTcpGoodNum).Num("tcp_normal", s.m_wTcpNormalNum).Num("tcp_bad", s.m_wTcpBadNum);
            f.Num("udp_good", s.m_wUdpGoodNum).Num("udp_normal", s.m_wUdpNormalNum).Num("udp_bad", s.m_wUdpBadNum);
        });
        break;
    case MM_SESSION_PDU_TYPE_APPLICATION_DATA_Q4:
        rv = DecodeWith<CMmAppDataPduQ4>(aMb, fields, [](auto& p, Fields& f) {
            f.Num("send", p.GetSendType()).Num("rr", p.GetRR()).Num("id", p.GetID());
            f.Num("flow", p.GetFlowControlType()).Num("prio", p.GetPriority()).Num("index", p.GetIndex());
            f.Num("record", p.GetRecordFlag()).Num("seq", p.GetSeqID()).Num("ts", p.GetTimeStamp());
            f.Num("session", p.GetSessionID()).Bytes("data", p.GetData()).Num("data_len", p.GetDataLength());
        });
        break;
    case MM_SESSION_PDU_TYPE_VOIP_DATA_COMBINED_Q4:
        rv = DecodeVoip(aMb, fields);
        break;
    case MM_SESSION_PDU_TYPE_SVC_ENGINE_DATA:
        rv = DecodeWith<CMmAppDataSvcEngine>(aMb, fields, [](auto& p, Fields& f) {
            f.Num("sub", p.GetSubType()).Num("record", p.GetRecordFlag()).Num("source", p.GetSourceId());
            f.Num("channel", p.GetChannelId()).Num("send", p.GetSendType()).Num("session", p.GetSessionId());
            // Printed for every sub type. The sub type 0 form has no feed values on the wire, and
            // the dump then shows whatever the decoded object holds for them.
            DumpFeed(p.GetNetFeedInfo(), f);
            f.Num("flow", p.GetFlowType()).Num("data_len", p.GetRecvedDataLen()).Bytes("data", p.GetRecvedData());
        });
        break;
    case MM_SESSION_PDU_TYPE_SERVER_ENCRYPT_INFO_EX:
        rv = DecodeWith<CMmSessionServerEncryptInfoExPdu>(aMb, fields, [](auto& p, Fields& f) {
            // The random number and the IV get no length word; their size is half the number of
            // hex digits after the x.
            const MmSessionEncryptInfoEx info = p.GetEncryptInfoEx();
            f.Num("session", p.GetSessionId()).Num("kv_time", info.m_keyVersionTime).Num("kv", info.m_keyVersion);
            f.Num("rn_time", info.m_randomNumberTime).Bytes("rn", info.m_randomNumber);
            f.Num("iv_time", info.m_ivTime).Bytes("iv", info.m_iv);
        });
        break;
    case MM_SESSION_PDU_ROOMLINK_VIDEO_DATA:
        rv = DecodeWith<CMmPduRoomlinkVideoData>(aMb, fields, [](auto& p, Fields& f) {
            f.Num("ver", p.GetVersion()).Num("session", p.GetSessionID()).Num("channel", p.GetID());
            f.Num("send", p.GetSendType()).Num("flow", p.GetFlowType()).Num("record", p.GetRecordFlag());
            f.Num("seq", p.GetSeqID()).Num("ts", p.GetTimeStamp()).Num("source", p.GetSourceID());
            f.Num("pflag", p.GetProcessFlag()).Num("data_len", p.GetRecvedDataLen()).Bytes("data", p.GetRecvedData());
        });
        break;
    case MM_SESSION_PDU_TYPE_APP_MEDIA_STREAMING_DATA:
        rv = DecodeWith<AppMediaStreamingData>(aMb, fields, [](auto& p, Fields& f) {
            f.Num("sub", p.GetSubType()).Num("flow", p.GetFlowType()).Num("record", p.GetRecordFlag());
            f.Num("session", p.GetSessionId()).Num("source", p.GetSourceId()).Num("sendid", p.GetSendId());
            f.Num("send", p.GetSendType());
            DumpFeed(p.GetNetFeedInfo(), f);
            f.Num("data_len", p.GetRecvedDataLen()).Bytes("data", p.GetRecvedData());
        });
        break;
    case MM_SESSION_PDU_TYPE_QOS_CONTROL_PARAM:
        rv = DecodeWith<CMmQosControlParamPdu>(aMb, fields, [](auto& p, Fields& f) {
            f.Num("sub", p.GetSubType()).Num("jitter", p.GetJitter()).Num("loss", p.GetLossRate());
            f.Num("last", p.GetLastTick()).Num("hold", p.GetHoldTick()).Num("rate", p.GetRecvedRate());
        });
        break;
    case MM_SESSION_PDU_DOWNLINK_REPT_NETSTATUE:
        rv = DecodeWith<CMmQosDownLinkReportPdu>(aMb, fields, [](auto& p, Fields& f) {
            const MmDownLinkNetStatusForSvc& s = p.GetNetStatus();
            f.Num("sub", p.GetSubType()).Num("jitter", s.m_jitter).Num("rtt", s.m_rtt).Num("loss", s.m_loss_rate);
            f.Num("expected", s.m_expected_bandwidth).Num("detected", s.m_detected_bandwidth);
            f.Num("adjust", p.GetAdjustStatus()).Num("res1", p.GetReserve1()).Num("res2", p.GetReserve2());
        });
        break;
    case MM_SESSION_PDU_QOSCONTROL:
        rv = DecodeWith<CMmQosControlPdu>(aMb, fields, [](auto& p, Fields& f) {
            f.Num("sub", p.GetSubType()).Num("app", p.get_app_data_type()).Bytes("content", p.get_content());
        });
        break;
    default:
        // A type without a case fails only after its type word is written: 0x28 leaves type=40 in
        // aDump.
        rv = CM_ERROR_FAILURE;
        break;
    }
    if (rv != CM_OK)
        return rv;
    aDump += " " + fields;
    return CM_OK;
}

// Keeps the order of the table. The dump tool prints this list for the line "types", and the wire
// test demands a vector for each entry.
std::vector<uint8_t> MmServerDecodedTypes()
{
    std::vector<uint8_t> types;
    DWORD dwCount = 0;
    // Sets dwCount through its argument, which is the only bound the loop has; a count of 0 gives
    // an empty list.
    const MmSessionPduTypeInfo* pTable = MmGetSessionPduTypeTable(dwCount);
    for (DWORD i = 0; i < dwCount; ++i) {
        if (pTable[i].m_eReceipt == MM_PDU_RECV_DECODED)
            types.push_back(pTable[i].m_cType);
    }
    return types;
}
