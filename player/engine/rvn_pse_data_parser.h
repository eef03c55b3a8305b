// The engine's data parser: provider requests (init data, cancel, play and
// download of file ranges), the PDUs the engine core sends itself (sync,
// record version, user list, host changes) and the end of the init data.
// The readers of index and recorded data, the conference sink, the session
// activity and telephony managers join it with the recorded-data issue;
// until then a delivery of index or recorded data is refused with a log line.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/trvbase/TRVString.h"
#include "player/engine/rvn_pse_parser.h"

class CRVNPSEApp;

// One change of host or presenter: kind (1 host, 2 presenter), node id,
// conference time stamp.
struct tagRosterChange {
    uint32_t dwKind = 0;
    uint32_t dwNodeId = 0;
    uint32_t dwTimeStamp = 0;
};

class CRVNDATAParser : public IPSEDataParser {
public:
    explicit CRVNDATAParser(CRVNPSEApp* pApp) : m_pApp(pApp) {}
    static IPSEDataParser* Create(CRVNPSEApp* pApp);

    int Initialize(CRVNPSEBufferMgr* pBufferMgr, CRVNPSESCCMgr* pSCCMgr) override;
    int ParseData(const uint8_t* lpData, uint32_t dwLen) override;
    IRVNARM** GetARMReaderPointer() override { return &m_pArm; }
    IMmSessionReader** GetMMSReader() override { return &m_pMms; }
    int SendPDUToCC(uint32_t dwSessionId, const CPSEDataBlock* pBlock, uint32_t nCtlCmd) override;
    IPSESessBeginSink* GetSessActMgr() override { return nullptr; }

    uint32_t PackInitDataRequest(uint32_t dwRequestId) override;
    uint32_t PackCancelRequest(PSERequestMap& requests, uint32_t dwRequestId) override;
    int PackRawDataPlayRequest(PSE_REQUEST_INFO* pInfo) override;
    int PackRawDataDownloadRequest(PSE_REQUEST_INFO* pInfo) override;

    int IsGetAllInitData() override { return m_bAllInitData; }
    int PackRecordVersionData() override;
    // -1: there is no session activity yet.
    int SendSAInfoDataPDU() override { return -1; }
    int PackUserDataPDU() override;
    int PackHostInfoToPFW() override;
    int PackSyncDataToCC(uint32_t dwSyncTime, uint32_t dwSessionId) override;

    // The telephony files wait for the telephony manager.
    void CreateTeleMgr(uint32_t dwCount, const TelephoneFileInfo* pInfo) override;
    void DestroyTeleMgr() override {}
    int HasTeleMgr() override { return 0; }
    int IsGetAllTeleParam() override { return 1; }
    void RestoreTeleVarible() override {}
    uint32_t ModifyRequestTime(uint32_t dwTime, int) override { return dwTime; }

    void ClearConfDataInfo() override;

    void PutDataIntoBuffer(CPSEDataBlock* pBlock);
    void AddHostInfo(const tagRosterChange& change) { m_hostChanges.push_back(change); }
    void SetRecordVersion(const TRVString& s) { m_strRecordVersion = s; }
    void CalculateMaxTimeStamp(uint32_t dwTime, int bUpdateMeeting);

private:
    int LoadCCByPFW();
    // The conference information goes with the conference sink; 0 now.
    int PackConfInfoToPFW() { return 0; }
    uint32_t Send(const std::vector<uint8_t>& bytes, int bPlay);

    CRVNPSEApp* m_pApp;
    CRVNPSEBufferMgr* m_pBufferMgr = nullptr;
    CRVNPSESCCMgr* m_pSCCMgr = nullptr;
    IRVNARM* m_pArm = nullptr;
    IMmSessionReader* m_pMms = nullptr;
    int m_bAllInitData = 0;
    uint32_t m_dwMaxTimeStamp = 0;
    std::vector<tagRosterChange> m_hostChanges;
    TRVString m_strRecordVersion;
};
