/*
 * Turns the records of a recording into calls on the parser and the application. A Handle method
 * stores the record's kind, time stamp and, for session data, its word and end flag as context,
 * then passes the bytes to the m_pArm or m_pMms reader. The reader reports what it found through
 * the on_ and OnReceive callbacks, which take time and flags from that context, since their
 * arguments lack them. Many callbacks drop what comes under another kind, so the context must be
 * set before a reader runs. Conference records yield roster, host and session times; session and
 * cache records yield packed data blocks.
 */
#include "player/engine/rvn_pse_arm_sink.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "common/BigEndian.h"
#include "common/RvnSessionType.h"
#include "player/engine/rvn_pse_app.h"
#include "player/engine/rvn_pse_data_parser.h"
#include "player/engine/rvn_pse_event_render.h"
#include "player/engine/rvn_pse_log.h"
#include "player/engine/rvn_pse_sess_act.h"

namespace {

// Status code queued through SetProviderStatus when a recording is newer than kPlayControlVersion.
constexpr uint32_t kVersionMismatch = 1003;
// Highest record version that raises no mismatch. It is kept as text and read with strtod just as
// the record's own version is, so equal texts give equal numbers and "1.91" does not count as
// newer.
constexpr const char* kPlayControlVersion = "1.91";

// The compare is bounded by the id field's size, so an id that fills the field without a
// terminator is still handled. A null resource matches nothing.
bool IsId(const GCC_Resource* r, const char* id)
{
    return r && strncmp(r->rsc_key.rsc_id, id, sizeof r->rsc_key.rsc_id) == 0;
}

// The first at most 63 bytes of a parameter as text.
std::string ParameterText(const GCC_Resource* r)
{
    // The caller must have checked that data is not null. The length bounds the read because the
    // bytes need not end in a zero; the text is then cut at the first zero, if there is one.
    const uint32_t n = r->u.parameter.length < 63 ? r->u.parameter.length : 63;
    std::string text(reinterpret_cast<const char*>(r->u.parameter.data), n);
    return text.substr(0, text.find('\0'));
}

}  // namespace

CRVNArmDataParser::~CRVNArmDataParser()
{
    ClearConfInfo();
    ClearSessionIdMap();
}

// Either reader may be absent, and the result is 1 even then; the Handle methods check for the
// reader they need. The parser is set before the readers are given this sink, so a callback finds
// it in place.
int CRVNArmDataParser::initialize(CRVNDATAParser* pParser)
{
    m_pParser = pParser;
    if (m_pArm)
        m_pArm->Init(this);
    if (m_pMms)
        m_pMms->Initlize(this);
    return 1;
}

// With the kind at NONE, callbacks that check for a kind drop whatever arrives until the next
// record sets the context.
void CRVNArmDataParser::ResetContext()
{
    m_nKind = RVN_ARM_KIND_NONE;
    m_dwTimeStamp = 0;
    m_wWord = 0;
    m_nEnd = 0;
}

int32_t CRVNArmDataParser::HandleConfeData(uint8_t* lpData, uint32_t dwLen, uint32_t dwTimeStamp)
{
    return HandleArmRecord(RVN_ARM_KIND_CONFERENCE, &IRVNARM::HandlConfeData, lpData, dwLen, dwTimeStamp);
}

int32_t CRVNArmDataParser::HandleCacheData(uint8_t* lpData, uint32_t dwLen, uint32_t dwTimeStamp)
{
    return HandleArmRecord(RVN_ARM_KIND_CACHE, &IRVNARM::HandleCacheData, lpData, dwLen, dwTimeStamp);
}

// Shared path of conference and cache records, which differ in the kind and in the reader method
// passed as pfnHandle. The result is the reader's own, or -1 when there is no data or no reader;
// in that case the earlier context is left untouched.
int32_t CRVNArmDataParser::HandleArmRecord(int32_t nKind, int32_t (IRVNARM::*pfnHandle)(uint8_t*, uint32_t),
                                           uint8_t* lpData, uint32_t dwLen, uint32_t dwTimeStamp)
{
    if (!lpData || !dwLen || !m_pArm)
        return -1;
    // Only a session record clears the context after it.
    m_nKind = nKind;
    m_dwTimeStamp = dwTimeStamp;
    // Cleared for each record and set by on_cache_upload, so after the call it tells whether this
    // record delivered cache data.
    m_bCacheUploaded = false;
    return (m_pArm->*pfnHandle)(lpData, dwLen);
}

// Audio and both video types go to m_pMms, the others to m_pArm under a key made from the type
// with session id 0. The result comes from m_pArm alone; it stays -1 for the media types and when
// m_pArm is absent.
int32_t CRVNArmDataParser::HandleSessionData(uint32_t dwSessionType, uint8_t* lpData, uint32_t dwLen,
                                             uint32_t dwTimeStamp, uint16_t wWord, int32_t nEnd)
{
    m_nKind = RVN_ARM_KIND_SESSION;
    m_dwTimeStamp = dwTimeStamp;
    m_wWord = wWord;
    m_nEnd = nEnd;
    int32_t nResult = -1;
    if (dwSessionType == APPSVR_PROTOCOLTYPE_AUDIO || dwSessionType == APPSVR_PROTOCOLTYPE_VIDEO ||
        dwSessionType == APPSVR_PROTOCOLTYPE_SECOND_VIDEO) {
        if (m_pMms)
            m_pMms->HandleMmSessionData(dwSessionType, lpData, dwLen);
    } else if (m_pArm) {
        GCC_Session_Key key;
        key.application_protocol_type = uint16_t(dwSessionType);
        key.session_id = 0;
        nResult = m_pArm->HandleSessionData(key, lpData, dwLen);
    }
    // Must come after the reader's call, because the callbacks read the stamp, word and end flag
    // while it runs.
    ResetContext();
    return nResult;
}

// Forgets the first host too, so that the next conference's first host change is taken as its
// first.
void CRVNArmDataParser::ClearConfInfo()
{
    m_pConfInfo.reset();
    m_dwFirstHostId = 0;
}

void CRVNArmDataParser::on_conference_created(uint32_t conference_id, const char* conference_name,
                                              const char* conference_key, const char* conference_password,
                                              uint8_t is_locked, uint32_t site_id, uint32_t, const char*)
{
    // Replaces the info of an earlier conference. The allocation does not throw, so m_pConfInfo
    // can be null afterwards.
    m_pConfInfo.reset(new (std::nothrow) CConfInfo(conference_id, conference_name, conference_key,
                                                   conference_password, is_locked, site_id, 0, nullptr));
}

// Looks at the first record alone and acts on two ids, the record version and the player status.
// The kind is not checked here, so a pause entry takes the stamp of whatever record is current.
void CRVNArmDataParser::on_conference_parameter_changed(uint16_t count, GCC_Resource_Update_Record** records)
{
    CRVNPSEApp* pApp = m_pParser ? m_pParser->GetPSEApp() : nullptr;
    if (!pApp || !records || !count || !records[0])
        return;
    const GCC_Resource* r = records[0]->rsc;
    if (!r || !r->u.parameter.data)
        return;
    if (IsId(r, "RVN2_RECORD_VERSION")) {
        const std::string text = ParameterText(r);
        m_pParser->SetRecordVersion(TRVString(text.c_str()));
        const double dRecord = strtod(text.c_str(), nullptr);
        const double dPlay = strtod(kPlayControlVersion, nullptr);
        RVNPseLog(1,
                  "Record version info (on_conference_parameter_changed),record control version = %f, play control "
                  "version= %f",
                  dRecord, dPlay);
        // Versions compare as decimal numbers: "1.92" raises the mismatch, "1.91" and "1.9" do
        // not. Text that is no number reads as 0 and raises nothing.
        if (dRecord > dPlay)
            pApp->SetProviderStatus(kVersionMismatch);
    } else if (IsId(r, "RSC_PLAYER_STATUS")) {
        const std::string text = ParameterText(r);
        // Pause is the default: a text other than RVN_PLAY is entered as a pause, and one that is
        // not RVN_PAUSE either is logged as well.
        int bPause = 1;
        if (text == "RVN_PLAY")
            bPause = 0;
        else if (text != "RVN_PAUSE")
            RVNPseLog(3, "Wrong pause info received! %s", text.c_str());
        pApp->AddRecordPauseInfo(m_dwTimeStamp, bPause);
        RVNPseLog(1, "Record pause info (on_conference_parameter_changed),status = %s, timestamp = %d", text.c_str(),
                  int32_t(m_dwTimeStamp));
    }
}

// Builds a node list of its own from the reader's records and hands it to the parser with the
// counts and the stamp. If the list or its array cannot be allocated, the roster change is
// dropped.
void CRVNArmDataParser::on_conference_roster_changed(uint16_t carried, uint16_t in_array, uint16_t added,
                                                     uint16_t removed, GCC_Node_Record** records)
{
    if (!in_array || !m_pParser || m_nKind != RVN_ARM_KIND_CONFERENCE)
        return;
    tagConfRosterInfo info;
    info.timestamp = m_dwTimeStamp;
    info.number_of_total_nodes = carried;
    info.number_of_node_instances = in_array;
    info.number_of_added_nodes = added;
    info.number_of_removed_nodes = removed;
    std::shared_ptr<CPSENodeList> nodes(new (std::nothrow) CPSENodeList);
    if (!nodes)
        return;
    // At least one element is allocated, so a roster of zero nodes still has an array; count
    // remains 0.
    nodes->nodes.reset(new (std::nothrow) GCC_Node_Record[carried ? carried : 1]);
    if (!nodes->nodes)
        return;
    nodes->count = carried;
    if (records && records[0] && carried) {
        // The reader's array holds in_array records; the others stay empty.
        const uint32_t n = carried < in_array ? carried : in_array;
        // Copies up to the smaller count and stops at the first null record. With carried 5 and
        // in_array 3, three nodes are filled while count says 5.
        for (uint32_t i = 0; i < n && records[i]; ++i) {
            const GCC_Node_Record& from = *records[i];
            GCC_Node_Record& to = nodes->nodes[i];
            to.node_id = from.node_id;
            to.node_type = from.node_type;
            memcpy(to.node_name, from.node_name, sizeof to.node_name);
            // Ends the text even when the source fills the whole field; the last byte of such a
            // name is lost. The address below is treated the same way.
            to.node_name[sizeof to.node_name - 1] = 0;
            memcpy(to.node_ip_addr, from.node_ip_addr, sizeof to.node_ip_addr);
            to.node_ip_addr[sizeof to.node_ip_addr - 1] = 0;
            to.capability_flag = from.capability_flag;
            to.user_id = from.user_id;
            to.enroll_flag = from.enroll_flag;
            // The info bytes are copied rather than shared, so the list does not point into the
            // reader's record. The length is set only once the copy exists; when the allocation
            // fails the node is kept without its info.
            if (from.node_info && from.node_info_length) {
                to.node_info = new (std::nothrow) uint8_t[from.node_info_length];
                if (to.node_info) {
                    memcpy(to.node_info, from.node_info, from.node_info_length);
                    to.node_info_length = from.node_info_length;
                }
            }
        }
    }
    m_pParser->AddRosterInfo(info, std::move(nodes));
}

void CRVNArmDataParser::on_conference_host_changed(uint32_t node_id)
{
    if (m_nKind != RVN_ARM_KIND_CONFERENCE || !m_pParser)
        return;
    // The leading 1 marks a host change; on_conference_presentor_changed enters 2 in the same
    // list.
    m_pParser->AddHostInfo(tagRosterChange{1, node_id, m_dwTimeStamp});
    // Zero means no host seen yet, so later host changes leave the first id in place.
    if (!m_dwFirstHostId)
        m_dwFirstHostId = node_id;
}

void CRVNArmDataParser::on_conference_presentor_changed(uint32_t node_id)
{
    if (m_nKind != RVN_ARM_KIND_CONFERENCE || !m_pParser)
        return;
    m_pParser->AddHostInfo(tagRosterChange{2, node_id, m_dwTimeStamp});
}

// Returns the first session_type value of at least four bytes, read as big-endian, or 0 when none
// is found.
uint32_t CRVNArmDataParser::GetSessionDataFromResource(uint16_t count, GCC_Resource** resources)
{
    for (uint16_t i = 0; resources && i < count; ++i) {
        const GCC_Resource* r = resources[i];
        if (IsId(r, "session_type") && r->u.parameter.data && r->u.parameter.length >= 4)
            return BeRead32(r->u.parameter.data);
    }
    return 0;
}

// Writes the two times only when their resources are present, so the caller must set them to 0
// beforehand to recognise a missing one.
bool CRVNArmDataParser::Check_Hybrid_Meeting(uint16_t count, GCC_Resource** resources, uint32_t& dwSeconds,
                                             uint32_t& dwMilliSeconds)
{
    bool bHybrid = false;
    for (uint16_t i = 0; resources && i < count; ++i) {
        const GCC_Resource* r = resources[i];
        if (!r)
            continue;
        if (IsId(r, "session_type")) {
            if (r->u.parameter.length == 4 && r->u.parameter.data)
                bHybrid = (BeRead32(r->u.parameter.data) & 0x4) != 0;
        } else if (IsId(r, "timestamp_low")) {
            dwSeconds = r->u.dw_value;
            RVNPseLog(1, "Telephony session start record time (seconds) = %d", int32_t(dwSeconds));
        } else if (IsId(r, "timestamp_hight")) {
            // A present value of 0 becomes 1, because the caller takes 0 for missing and accepts 1
            // to 999.
            dwMilliSeconds = r->u.dw_value ? r->u.dw_value : 1;
            RVNPseLog(1, "Telephony session start record time (milli-seconds) = %d", int32_t(dwMilliSeconds));
        }
    }
    return bHybrid;
}

// Tells whether on_session_created noted this id as second video. The close callback gets no
// resources to read the subtype from, so it has to be remembered here.
bool CRVNArmDataParser::IsKind51(uint32_t dwChannelId) const
{
    auto it = m_mapSessionId.find(APPSVR_PROTOCOLTYPE_SECOND_VIDEO);
    if (it == m_mapSessionId.end())
        return false;
    for (uint32_t id : it->second)
        if (id == dwChannelId)
            return true;
    return false;
}

// Works out when the session began, moves the recording's start back if this is earlier, and
// enters the opening with the session activity manager. Telephony takes its time from its own
// resources where they are usable, other types from the record's stamp.
void CRVNArmDataParser::on_session_created(GCC_Session_Key* key, uint16_t count, GCC_Resource** resources, uint32_t)
{
    if (!m_pParser || !key || m_nKind != RVN_ARM_KIND_CONFERENCE)
        return;
    CRVNPSEApp* pApp = m_pParser->GetPSEApp();
    CPSESessActMgr* pSessAct = m_pParser->GetSessActMgr();
    uint32_t dwType = key->application_protocol_type;
    uint32_t dwTime = 0;
    if (dwType == APPSVR_PROTOCOLTYPE_TELEPHONY) {
        uint32_t dwSeconds = 0, dwMilli = 0;
        const bool bHybrid = Check_Hybrid_Meeting(count, resources, dwSeconds, dwMilli);
        if (pApp) {
            const uint32_t dwToken = pApp->GetRVNTokenTime();
            // The telephony start must not lie before the token time, which also keeps the
            // subtraction of seconds from wrapping.
            if (dwToken && dwToken <= dwSeconds && dwMilli >= 1 && dwMilli <= 999) {
                // Milliseconds since the token time, less 200. Token 1000, seconds 1002 and
                // milliseconds 350 give 2000 + 350 - 200 = 2150.
                dwTime = (dwSeconds - dwToken) * 1000u + dwMilli - 200u;
                // Zero stands for no telephony time further down, so an exact 0 (same second, 200
                // ms) is raised to 1.
                if (!dwTime)
                    dwTime = 1;
                // A session cannot begin after the record that announces it, so a later time is
                // pulled back to the record's stamp. A result below zero has wrapped to a huge
                // value and ends here too.
                if (dwTime > m_dwTimeStamp) {
                    RVNPseLog(2, "Tele server is not sync with CB server? Tele time %d and CB time is %d",
                              int32_t(dwTime), int32_t(m_dwTimeStamp));
                    dwTime = m_dwTimeStamp;
                }
            } else {
                RVNPseLog(3, "Can't get valid tele action time!");
            }
        }
        if (bHybrid) {
            if (pSessAct)
                pSessAct->SetHybridFlag();
            if (pApp && pApp->GetEventRender())
                pApp->GetEventRender()->SetHybridFlag();
        }
    }
    if (pApp) {
        if (!dwTime)
            dwTime = m_dwTimeStamp;
        // Keeps the earliest start over the sessions, with 0 meaning not set yet: after 5000 a
        // session at 2150 moves the start to 2150, one at 7000 changes nothing.
        if (!pApp->GetRecordStartTime() || pApp->GetRecordStartTime() > dwTime)
            pApp->SetRecordStartTime(dwTime);
    }
    // Second video arrives under the video type and is told apart by the session_type value 2. The
    // id is stored so that the close can be mapped to the same type.
    if (dwType == APPSVR_PROTOCOLTYPE_VIDEO && GetSessionDataFromResource(count, resources) == 2) {
        m_mapSessionId[APPSVR_PROTOCOLTYPE_SECOND_VIDEO].push_back(key->session_id);
        dwType = APPSVR_PROTOCOLTYPE_SECOND_VIDEO;
    }
    RVNPseLog(1, "on_session_created, session type = %d, timestamp = %d", int32_t(dwType), int32_t(dwTime));
    // The RVN2 session gets no activity entry; its close sets the recording's end instead.
    if (dwType != APPSVR_PROTOCOLTYPE_RVN2 && pSessAct)
        pSessAct->AddTmpSADataInfo(dwType, dwTime, 1);
}

void CRVNArmDataParser::on_session_closed(GCC_Session_Key* key, uint16_t)
{
    if (!m_pParser || !key || m_nKind != RVN_ARM_KIND_CONFERENCE)
        return;
    uint32_t dwType = key->application_protocol_type;
    // Maps the type as the opening did, so that the open and close entries carry the same type.
    if (dwType == APPSVR_PROTOCOLTYPE_VIDEO && IsKind51(key->session_id))
        dwType = APPSVR_PROTOCOLTYPE_SECOND_VIDEO;
    RVNPseLog(1, "on_session_closed, session type = %d, timestamp = %d", int32_t(dwType), int32_t(m_dwTimeStamp));
    if (dwType == APPSVR_PROTOCOLTYPE_RVN2) {
        if (CRVNPSEApp* pApp = m_pParser->GetPSEApp())
            pApp->SetRecordEndTime(m_dwTimeStamp);
    } else if (CPSESessActMgr* pSessAct = m_pParser->GetSessActMgr()) {
        pSessAct->AddTmpSADataInfo(dwType, m_dwTimeStamp, 0);
    }
}

// Passes NoteTake values on as raw data blocks, but only while a conference record is being read;
// entries without data are logged and skipped.
void CRVNArmDataParser::on_session_parameter_changed(GCC_Session_Key* key, uint16_t count,
                                                     GCC_Resource_Update_Record** records)
{
    if (!m_pParser || !key || !records || !count)
        return;
    for (uint16_t i = 0; i < count; ++i) {
        const GCC_Resource* r = records[i] ? records[i]->rsc : nullptr;
        if (!r || r->rsc_key.rsc_type == 8)
            continue;
        if (!IsId(r, "NoteTake"))
            return;
        if (!r->u.parameter.data || !r->u.parameter.length) {
            RVNPseLog(3, "! error : lost data (on_session_parameter_changed), session id = %d",
                      int32_t(key->application_protocol_type));
            continue;
        }
        if (m_nKind != RVN_ARM_KIND_CONFERENCE)
            return;
        // The record's action travels in the argument that session data fill with their word, and
        // the end flag is 0.
        m_pParser->PackRawDataPDU(r->u.parameter.data, key->application_protocol_type, r->u.parameter.length,
                                  m_dwTimeStamp, uint16_t(records[i]->action), 0);
    }
}

// Missing data are logged whatever the kind; a block is packed only during a session record, with
// that record's stamp, word and end flag.
void CRVNArmDataParser::on_session_data_indication(GCC_Session_Key* key, uint32_t, uint32_t, uint8_t, uint16_t,
                                                   uint8_t* data, uint32_t length)
{
    const uint32_t dwType = key ? key->application_protocol_type : 0;
    if (!data || !length) {
        RVNPseLog(3, "! error : lost data (on_session_data_indication), session id = %d", int32_t(dwType));
        return;
    }
    if (m_pParser && key && m_nKind == RVN_ARM_KIND_SESSION)
        m_pParser->PackRawDataPDU(data, dwType, length, m_dwTimeStamp, m_wWord, m_nEnd);
}

void CRVNArmDataParser::on_session_data_ex_indication(GCC_Session_Key* key, uint32_t, uint32_t, uint8_t, uint16_t,
                                                      uint8_t* data, uint32_t length, uint8_t* opt_data,
                                                      uint32_t opt_length)
{
    const uint32_t dwType = key ? key->application_protocol_type : 0;
    if (!data || !length) {
        RVNPseLog(3, "! error : lost data (on_session_data_ex_indication), session id = %d", int32_t(dwType));
        return;
    }
    // Only the main data were checked; the optional part goes on as it came, so it may be null or
    // empty.
    if (m_pParser && key && m_nKind == RVN_ARM_KIND_SESSION)
        m_pParser->PackASPDataPDU(data, length, opt_data, opt_length, dwType, m_dwTimeStamp, m_wWord, m_nEnd);
}

void CRVNArmDataParser::on_cache_upload(uint32_t cache_handle, uint32_t group_id, uint8_t* data, uint32_t length)
{
    // An upload without data delivers no block: a lost cache is told by the
    // reader's result for its record.
    if (!data || !length) {
        RVNPseLog(3, "! error : lost data (on_cache_upload)");
        return;
    }
    // Set before the parser and kind are checked: it records that the reader delivered data, not
    // that a block was packed.
    m_bCacheUploaded = true;
    if (m_pParser && m_nKind == RVN_ARM_KIND_CACHE)
        m_pParser->PackCacheDataPDU(data, length, cache_handle, group_id);
}

void CRVNArmDataParser::on_cc_cache_indication(GCC_Session_Key* key, uint32_t cache_handle, uint32_t group_id,
                                               uint32_t cache_id, tagCacheAction action, uint8_t* data,
                                               uint32_t length)
{
    // Returns before anything is logged, since the messages below read the type from the key.
    if (!key)
        return;
    if (!data || !length) {
        RVNPseLog(3, "! error : lost data (on_cc_cache_indication), session id = %d",
                  int32_t(key->application_protocol_type));
        return;
    }
    // Here the cache ids and the action go along with the record's stamp and word; the end flag is
    // not passed.
    if (m_pParser && m_nKind == RVN_ARM_KIND_SESSION)
        m_pParser->PackCommonCacheDataPDU(data, key->application_protocol_type, length, m_dwTimeStamp, m_wWord,
                                          cache_handle, group_id, cache_id, uint8_t(action));
}

// Commands and data both end in PackReceived with the same arguments, so the packed block does not
// show which of the two it was; only the log text differs.
void CRVNArmDataParser::OnReceiveCommand(uint32_t dwSession, uint8_t* lpData, uint32_t dwLen)
{
    if (!lpData || !dwLen)
        RVNPseLog(3, "! error : lost data (OnReceiveCommand),session id = %d", int32_t(dwSession));
    else
        PackReceived(dwSession, lpData, dwLen);
}

void CRVNArmDataParser::OnReceiveData(uint32_t dwSession, uint8_t* lpData, uint32_t dwLen)
{
    if (!lpData || !dwLen)
        RVNPseLog(3, "! error : lost data (OnReceiveData), session id = %d", int32_t(dwSession));
    else
        PackReceived(dwSession, lpData, dwLen);
}

// Relies on its two callers for the check that data is present. HandleSessionData sets the session
// kind before it calls m_pMms, so blocks reported during that call pass.
void CRVNArmDataParser::PackReceived(uint32_t dwSession, uint8_t* lpData, uint32_t dwLen)
{
    if (m_pParser && m_nKind == RVN_ARM_KIND_SESSION)
        m_pParser->PackRawDataPDU(lpData, dwSession, dwLen, m_dwTimeStamp, m_wWord, m_nEnd);
}
