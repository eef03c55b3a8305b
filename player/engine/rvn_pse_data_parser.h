// The engine's data parser: it takes the provider's deliveries apart (init
// data done, index data, recorded data), splits the recorded streams into
// records and sends each where it belongs (the conference and session
// readers through its sink, telephony to the telephony manager, options to
// the option manager, index records to the table of contents, index files
// to the modules); it keeps the conference information until it goes out as
// init data, owns the session activity and telephony managers, and writes
// the module records, the framework's init blobs and the provider requests.
// It parses on the host's thread only: a delivery on another thread is
// copied into a queue, the only state shared between threads (under its
// lock), and parsed on the next tick or before the next delivery on the
// host's thread, in the order the deliveries came.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/trvbase/TRVString.h"
#include "player/engine/rvn_pse_arm_sink.h"
#include "player/engine/rvn_pse_parser.h"
#include "player/engine/rvn_pse_pdu.h"
#include "player/engine/rvn_pse_sess_act.h"
#include "player/engine/rvn_pse_tele.h"

class CRVNPSEApp;
struct tagRVNTOCItem;

// One change of host or presenter: kind (1 host, 2 presenter), node id,
// conference time stamp.
struct tagRosterChange {
    uint32_t dwKind = 0;
    uint32_t dwNodeId = 0;
    uint32_t dwTimeStamp = 0;
};

// Delivery kinds (the first byte).
enum : uint8_t {
    RVN_PSE_DELIVERY_INIT_DONE = 1,
    RVN_PSE_DELIVERY_INDEX = 2,
    RVN_PSE_DELIVERY_RAW = 3,
    RVN_PSE_DELIVERY_RAW_MORE = 4,
};

class CRVNDATAParser : public IPSEDataParser {
public:
    explicit CRVNDATAParser(CRVNPSEApp* pApp);
    ~CRVNDATAParser() override;
    static IPSEDataParser* Create(CRVNPSEApp* pApp);

    int Initialize(CRVNPSEBufferMgr* pBufferMgr, CRVNPSESCCMgr* pSCCMgr) override;
    // 1 for a null or empty delivery (or one off the host thread that
    // cannot be copied); 0 for one off the host thread, queued; else the
    // handler's result (0 for an unknown kind).
    int ParseData(const uint8_t* lpData, uint32_t dwLen) override;
    void ParseQueuedData() override;
    IRVNARM** GetARMReaderPointer() override { return m_sink.GetARMReaderPointer(); }
    IMmSessionReader** GetMMSReader() override { return m_sink.GetMMSReader(); }
    int SendPDUToCC(uint32_t dwSessionId, const CPSEDataBlock* pBlock, uint32_t nCtlCmd) override;
    CPSESessActMgr* GetSessActMgr() override { return m_pSessActMgr.get(); }

    uint32_t PackInitDataRequest(uint32_t dwRequestId) override;
    uint32_t PackCancelRequest(PSERequestMap& requests, uint32_t dwRequestId) override;
    int PackRawDataPlayRequest(PSE_REQUEST_INFO* pInfo) override;
    int PackRawDataDownloadRequest(PSE_REQUEST_INFO* pInfo) override;

    int IsGetAllInitData() override { return m_bAllInitData; }
    int PackRecordVersionData() override;
    int SendSAInfoDataPDU() override;
    int PackUserDataPDU() override;
    int PackHostInfoToPFW() override;
    int PackSyncDataToCC(uint32_t dwSyncTime, uint32_t dwSessionId) override;

    void CreateTeleMgr(uint32_t dwCount, const TelephoneFileInfo* pInfo) override;
    void DestroyTeleMgr() override { m_pTeleMgr.reset(); }
    int HasTeleMgr() override { return m_pTeleMgr ? 1 : 0; }
    int IsGetAllTeleParam() override { return m_pTeleMgr ? (m_pTeleMgr->IsGetAllTeleParam() ? 1 : 0) : 1; }
    void RestoreTeleVarible() override;
    uint32_t ModifyRequestTime(uint32_t dwTime, int bSub) override;

    void ClearConfDataInfo() override;

    // The engine and its token time.
    CRVNPSEApp* GetPSEApp() const { return m_pApp; }
    uint32_t GetRVNTokenTime() const;
    void ClearRVNTokenTime();
    CPSETeleMgr* GetTeleMgr() { return m_pTeleMgr.get(); }
    CRVNArmDataParser& GetArmSink() { return m_sink; }
    // Makes the session activity manager once the provider is there.
    void CreateSessActMgr();
    int ParseSessionbeginTime(uint32_t dwSessionId);
    int IsEmptySession(uint32_t dwSessionId);
    // Whether index records of the shared documents' own came: without them
    // the index of their cache, kept for the same session, names no page.
    bool HasDocumentIndex() const { return m_bDocumentIndex; }

    // Recorded data, one item of a delivery each.
    int ParseIndexRecord(uint32_t dwSessionType, const uint8_t* lpData, uint32_t dwLen);
    int ParseTagPayload(uint32_t dwSessionType, uint32_t dwTime, const uint8_t* lpData, uint32_t dwLen);
    // " from about M:SS until ..." for a loss of the application sharing at
    // dwStamp, empty for any other session or a time not in the recording.
    std::string SharingLossSpan(uint32_t dwSessionType, uint32_t dwStamp) const;
    // A cache record lost before the reader named its block, told to the
    // document module.
    void NoteUnreadCacheBlock();
    int HandleSessionData(uint32_t dwSessionType, const uint8_t* lpData, uint32_t dwLen, int32_t nEnd);
    int HandleCacheData(const uint8_t* lpData, uint32_t dwLen);
    int HandleConfeData(const uint8_t* lpData, uint32_t dwLen);
    int HandleTelephonyData(const uint8_t* lpData, uint32_t dwLen, int32_t nEnd);
    int HanldeOptionData(const uint8_t* lpData, uint32_t dwLen);

    // What the conference sink collects.
    void AddRosterInfo(const tagConfRosterInfo& info, std::shared_ptr<CPSENodeList> nodes);
    void AddHostInfo(const tagRosterChange& change) { m_hostChanges.push_back(change); }
    void SetRecordVersion(const TRVString& s) { m_strRecordVersion = s; }
    const TRVString& GetRecordVersion() const { return m_strRecordVersion; }
    TRVString GetHostNameByID(uint32_t dwNodeId) const;
    // A record of the session type that the conference reader could not
    // read (of the record time dwStamp) is left out and told of once per
    // session type.
    void CheckArmParseResult(int32_t nResult, uint32_t dwSessionType, uint32_t dwStamp);
    // What the reader made of a record whose length was wrong, read to where
    // the next records begin or to the end of the data: its reader's result
    // (the conference reader's; the voice and camera reader tells nothing).
    enum class RecordRead
    {
        kWhole,    // nothing of it is lost
        kPart,     // read only in part
        kLost,     // it could not be read
        kUnknown,  // what its reader took is not told
    };
    RecordRead ReadOutcome(uint32_t dwSessionType, int32_t nResult) const;
    // Records of a session's data whose heads are broken (dwBytes passed
    // over about the record time dwStamp, 0 for none; or, with dwBytes 0,
    // one record of time dwStamp whose length was wrong and read to where
    // the next records begin, or with bAtEnd to the end of the data) are
    // told of once per session type: a loss, and apart from it a wrong
    // length that lost nothing.
    void NoteDamagedRecords(uint32_t dwSessionType, uint32_t dwBytes, uint32_t dwStamp,
                            RecordRead eRead = RecordRead::kLost, bool bAtEnd = false);
    // A record the end of the data cuts, read to that end: damaged unless
    // the data end where the container cuts their file (the provider told of
    // that cut, and the record is the one it goes through).
    void NoteCutRecord(uint32_t dwSessionType, uint32_t dwStamp, RecordRead eRead);
    // The latest record time stamp believed: a little past the recording's
    // end once that is known.
    uint32_t StampLimit() const;
    void CalculateMaxTimeStamp(uint32_t dwTime, int bUpdateMeeting);
    uint32_t GetMaxTimeStamp() const { return m_dwMaxTimeStamp; }
    size_t GetRosterCount() const { return m_roster.size(); }
    const std::vector<tagRosterChange>& GetHostChanges() const { return m_hostChanges; }

    // Module records: 0 when built and handed on, 1 when there was nothing
    // to hand on (each says where it differs).
    int PackIndexDataPDU(const uint8_t* lpData, uint32_t dwSessionType, uint32_t dwLen, uint32_t dwFileId, int32_t nEnd);
    // Sessions 20 and 5 go out at once and give 1.
    int PackRawDataPDU(const uint8_t* lpData, uint32_t dwSessionType, uint32_t dwLen, uint32_t dwTimeStamp,
                       uint16_t wDataFlag, int32_t nEnd);
    int PackASPDataPDU(const uint8_t* lpData, uint32_t dwLen, const uint8_t* lpOpt, uint32_t dwOptLen,
                       uint32_t dwSessionType, uint32_t dwTimeStamp, uint16_t wDataFlag, int32_t nEnd);
    int PackCacheDataPDU(const uint8_t* lpData, uint32_t dwLen, uint32_t dwCacheHandle, uint32_t dwGroupId);
    int PackCommonCacheDataPDU(const uint8_t* lpData, uint32_t dwSessionType, uint32_t dwLen, uint32_t dwTimeStamp,
                               uint16_t wDataFlag, uint32_t dwCacheHandle, uint32_t dwGroupId, uint32_t dwCacheId,
                               uint8_t nAction);
    // -1 without an engine or for a session other than 4 and 5.
    int PackSAInfoDataPDU(const uint8_t* lpInfo, uint32_t dwSessionId, uint32_t dwLen);
    // 1 when sent.
    int PackConfInfoToPFW();

    void PutDataIntoBuffer(CPSEDataBlock* pBlock);

private:
    // One delivery, on the host's thread.
    int ParseHere(const uint8_t* lpData, uint32_t dwLen);
    int ParseIndexData(const uint8_t* lpData, uint32_t dwLen);
    int ParseRawData(const uint8_t* lpData, uint32_t dwLen);
    int LoadCCByPFW();
    uint32_t Send(const std::vector<uint8_t>& bytes, int bPlay);
    // The playing control command of an immediate delivery.
    uint32_t PlayingCommand() const;
    // Writes the record into a block of the session's buffer; 1 when it
    // cannot be written.
    int BufferPdu(uint32_t dwSession, uint32_t dwTimeStamp, uint32_t dwType, int32_t nEnd, CRVNPduObject& pdu);
    int DeliverPdu(uint32_t dwSession, uint32_t nCtlCmd, uint32_t dwType, const std::vector<uint8_t>& bytes);
    void FreeRoster();

    struct RosterEntry {
        tagConfRosterInfo info;
        std::shared_ptr<CPSENodeList> nodes;
    };

    CRVNPSEApp* m_pApp;
    CRVNPSEBufferMgr* m_pBufferMgr = nullptr;
    CRVNPSESCCMgr* m_pSCCMgr = nullptr;
    CRVNArmDataParser m_sink;
    int m_bAllInitData = 0;
    bool m_bDocumentIndex = false;
    // Session types whose damaged records the user was told of, and those
    // whose records the reader could not read.
    std::set<uint32_t> m_damagedSessions;
    // Sessions told of a wrong length that lost nothing.
    std::set<uint32_t> m_wrongLengthSessions;
    std::set<uint32_t> m_undecodableSessions;
    // Times (record clock) at which the application sharing's index says the
    // shared screen is drawn whole again or a sharing begins or ends: what a
    // loss took from the screen is back by the first of them after it.
    std::set<uint32_t> m_sharingRedraws;
    std::vector<RosterEntry> m_roster;
    uint32_t m_dwMaxTimeStamp = 0;
    std::unique_ptr<CPSETeleMgr> m_pTeleMgr;
    std::unique_ptr<CPSESessActMgr> m_pSessActMgr;
    std::vector<tagRosterChange> m_hostChanges;
    TRVString m_strRecordVersion;
    std::thread::id m_hostThread;
    // Deliveries that came on another thread, oldest first.
    std::mutex m_queueLock;
    std::deque<std::vector<uint8_t>> m_queued;
    // A record's payload, copied for the readers, which take writable bytes.
    std::vector<uint8_t> m_record;
};
