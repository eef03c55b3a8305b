// The engine's sink for the two readers it loads: it hands each recorded
// record to the conference reader or the session data reader with the
// record's context, and turns what they call back with into module records
// and the conference information the engine needs before playback.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "player/framework/rvn_conf_info.h"
#include "player/sessreader/MmSessionReader.h"
#include "t120/RvnArm.h"

class CRVNDATAParser;

// Kind of the record being handled.
enum {
    RVN_ARM_KIND_NONE = 0,
    RVN_ARM_KIND_CONFERENCE = 1,
    RVN_ARM_KIND_CACHE = 2,
    RVN_ARM_KIND_SESSION = 3,
};

class CRVNArmDataParser : public IRVNARMSink, public IMmSessionReaderSink {
public:
    CRVNArmDataParser() = default;
    CRVNArmDataParser(const CRVNArmDataParser&) = delete;
    CRVNArmDataParser& operator=(const CRVNArmDataParser&) = delete;
    ~CRVNArmDataParser() override;

    // Binds the readers that are loaded to this sink; 1.
    int initialize(CRVNDATAParser* pParser);
    int32_t HandleConfeData(uint8_t* lpData, uint32_t dwLen, uint32_t dwTimeStamp);
    int32_t HandleCacheData(uint8_t* lpData, uint32_t dwLen, uint32_t dwTimeStamp);
    // Audio and video sessions go to the session data reader (result -1),
    // the others to the conference reader.
    int32_t HandleSessionData(uint32_t dwSessionType, uint8_t* lpData, uint32_t dwLen, uint32_t dwTimeStamp,
                              uint16_t wWord, int32_t nEnd);
    void ClearConfInfo();
    void ClearSessionIdMap() { m_mapSessionId.clear(); }
    IRVNARM** GetARMReaderPointer() { return &m_pArm; }
    IMmSessionReader** GetMMSReader() { return &m_pMms; }
    CConfInfo* GetConfInfo() { return m_pConfInfo.get(); }
    uint32_t GetFirstHostId() const { return m_dwFirstHostId; }
    // The context of the record being handled, as the callbacks see it.
    int32_t GetKind() const { return m_nKind; }
    uint32_t GetTimeStamp() const { return m_dwTimeStamp; }
    uint16_t GetWord() const { return m_wWord; }
    int32_t GetEndFlag() const { return m_nEnd; }
    // Whether the reader delivered a block of the last cache record.
    bool CacheUploaded() const { return m_bCacheUploaded; }

    // IRVNARMSink
    void on_conference_created(uint32_t conference_id, const char* conference_name, const char* conference_key,
                               const char* conference_password, uint8_t is_locked, uint32_t site_id,
                               uint32_t user_id, const char* user_name) override;
    void on_conference_lock_changed(uint8_t) override {}
    void on_conference_parameter_changed(uint16_t count, GCC_Resource_Update_Record** records) override;
    void on_conference_roster_changed(uint16_t carried, uint16_t in_array, uint16_t added, uint16_t removed,
                                      GCC_Node_Record** records) override;
    void on_conference_host_changed(uint32_t node_id) override;
    void on_conference_presentor_changed(uint32_t node_id) override;
    void on_conference_message_indication(uint32_t, uint32_t, uint8_t*, uint32_t) override {}
    void on_session_created(GCC_Session_Key* key, uint16_t count, GCC_Resource** resources, uint32_t) override;
    void on_session_closed(GCC_Session_Key* key, uint16_t) override;
    void on_session_parameter_changed(GCC_Session_Key* key, uint16_t count,
                                      GCC_Resource_Update_Record** records) override;
    void on_session_data_indication(GCC_Session_Key* key, uint32_t, uint32_t, uint8_t, uint16_t, uint8_t* data,
                                    uint32_t length) override;
    void on_session_data_ex_indication(GCC_Session_Key* key, uint32_t, uint32_t, uint8_t, uint16_t, uint8_t* data,
                                       uint32_t length, uint8_t* opt_data, uint32_t opt_length) override;
    void on_session_roster_changed(GCC_Session_Key*, uint16_t, uint16_t, uint16_t, uint16_t,
                                   GCC_APE_Record**) override
    {
    }
    void on_cache_upload(uint32_t cache_handle, uint32_t group_id, uint8_t* data, uint32_t length) override;
    void on_cc_cache_indication(GCC_Session_Key* key, uint32_t cache_handle, uint32_t group_id, uint32_t cache_id,
                                tagCacheAction action, uint8_t* data, uint32_t length) override;

    // IMmSessionReaderSink
    void OnReceiveCommand(uint32_t dwSession, uint8_t* lpData, uint32_t dwLen) override;
    void OnReceiveData(uint32_t dwSession, uint8_t* lpData, uint32_t dwLen) override;

    // The value of a resource "session_type" (big-endian), 0 without one.
    static uint32_t GetSessionDataFromResource(uint16_t count, GCC_Resource** resources);

private:
    // Hybrid meeting flag, and the telephony start (seconds, milliseconds).
    bool Check_Hybrid_Meeting(uint16_t count, GCC_Resource** resources, uint32_t& dwSeconds,
                              uint32_t& dwMilliSeconds);
    int32_t HandleArmRecord(int32_t nKind, int32_t (IRVNARM::*pfnHandle)(uint8_t*, uint32_t), uint8_t* lpData,
                            uint32_t dwLen, uint32_t dwTimeStamp);
    bool IsKind51(uint32_t dwChannelId) const;
    // A session reader's payload as a raw record of the session.
    void PackReceived(uint32_t dwSession, uint8_t* lpData, uint32_t dwLen);
    void ResetContext();

    CRVNDATAParser* m_pParser = nullptr;
    IRVNARM* m_pArm = nullptr;
    IMmSessionReader* m_pMms = nullptr;
    int32_t m_nKind = RVN_ARM_KIND_NONE;
    uint32_t m_dwTimeStamp = 0;
    uint16_t m_wWord = 0;
    int32_t m_nEnd = 0;
    bool m_bCacheUploaded = false;
    std::unique_ptr<CConfInfo> m_pConfInfo;
    uint32_t m_dwFirstHostId = 0;
    std::map<uint32_t, std::vector<uint32_t>> m_mapSessionId;
};
