// A data parser for the engine's managers: it delivers buffered blocks
// through the buffer manager, writes nothing to a provider and records the
// requests and init-data calls it is asked for.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "player/engine/rvn_pse_buffer.h"
#include "player/engine/rvn_pse_parser.h"
#include "player/engine/rvn_pse_pdu.h"
#include "player/engine/rvn_pse_req_mgr.h"

// Stands in for the real data parser so that tests can steer the engine's managers and see what
// they ask of it. Tests preset the answer fields, which the init-data methods return unchanged
// while adding a line to calls. Play, download, cancel and sync requests go to their own lists and
// leave no line in calls, so their order against the other steps is not kept. Blocks are delivered
// only once buffers is set, by Initialize or directly.
struct PseFakeParser : IPSEDataParser {
    CRVNPSEBufferMgr* buffers = nullptr;
    std::vector<std::string> calls;
    // What the init-data steps answer.
    int allInit = 0, saResult = 0, userResult = 0, allTele = 1, hasTele = 0;
    // Requests the play and download packers were given.
    std::vector<uint32_t> played, downloaded, cancelled;
    // The windows of the play requests, from the play start.
    std::vector<std::pair<uint32_t, uint32_t>> playedWindows;
    uint32_t initRequests = 0;
    // Files per download request; each registers a download.
    CRVNPSEReqMgr* reqMgr = nullptr;
    uint32_t downloadFiles = 1;

    int Initialize(CRVNPSEBufferMgr* b, CRVNPSESCCMgr*) override
    {
        buffers = b;
        return 1;
    }
    int ParseData(const uint8_t* p, uint32_t n) override
    {
        // Logs only the first byte, so an empty delivery and one starting with 0 both read "parse
        // 0".
        calls.push_back("parse " + std::to_string(n ? p[0] : 0));
        return 0;
    }
    // Hands out the address of the slot, so a caller can install or replace the reader through it.
    IRVNARM** GetARMReaderPointer() override { return &arm; }
    IMmSessionReader** GetMMSReader() override { return &mms; }
    int SendPDUToCC(uint32_t s, const CPSEDataBlock* b, uint32_t cmd) override
    {
        // Without a buffer manager or a block nothing is delivered and the answer is 1; a
        // delivered block answers 0.
        if (!buffers || !b)
            return 1;
        buffers->SendPDUToCC(s, cmd, b->m_dwPduType, b->m_dwLength, b->m_pData);
        return 0;
    }
    IPSESessBeginSink* GetSessActMgr() override { return sessAct; }
    uint32_t PackInitDataRequest(uint32_t id) override
    {
        ++initRequests;
        calls.push_back("init request " + std::to_string(id));
        return 0;
    }
    uint32_t PackCancelRequest(PSERequestMap& m, uint32_t) override
    {
        for (auto it = m.begin(); it != m.end();) {
            cancelled.push_back(it->first);
            // Every id in the map is recorded, but only requests with play flag 1 are freed and
            // erased; the others stay in the map with their memory intact.
            if (it->second->dwPlayFlag == 1) {
                delete it->second;
                // erase returns the next entry, so the loop must not advance again here.
                it = m.erase(it);
            } else {
                ++it;
            }
        }
        return 0;
    }
    int PackRawDataPlayRequest(PSE_REQUEST_INFO* p) override
    {
        played.push_back(p->dwRequestId);
        playedWindows.push_back({p->dwStart, p->dwEnd});
        return 0;
    }
    int PackRawDataDownloadRequest(PSE_REQUEST_INFO* p) override
    {
        downloaded.push_back(p->dwRequestId);
        p->dwDownloadCount = downloadFiles;
        // With downloadFiles 3, one request registers three ids; without reqMgr the count is still
        // set but no id is made.
        for (uint32_t i = 0; reqMgr && i < downloadFiles; ++i)
            downloadIds.push_back(reqMgr->AddNewDownloadReqInfo(p->dwRequestId));
        return 0;
    }
    int IsGetAllInitData() override { return allInit; }
    int PackRecordVersionData() override
    {
        calls.push_back("record version");
        return 1;
    }
    int SendSAInfoDataPDU() override
    {
        calls.push_back("session activity");
        return saResult;
    }
    int PackUserDataPDU() override
    {
        calls.push_back("user");
        return userResult;
    }
    int PackHostInfoToPFW() override
    {
        calls.push_back("host");
        return 1;
    }
    int PackSyncDataToCC(uint32_t t, uint32_t s) override
    {
        // Stored with the second argument first: a call with (5000, 21) is kept as {21, 5000}.
        syncs.push_back({s, t});
        return 0;
    }
    void CreateTeleMgr(uint32_t n, const TelephoneFileInfo*) override
    {
        calls.push_back("tele " + std::to_string(n));
        hasTele = 1;
    }
    void DestroyTeleMgr() override
    {
        calls.push_back("tele gone");
        hasTele = 0;
    }
    int HasTeleMgr() override { return hasTele; }
    int IsGetAllTeleParam() override { return allTele; }
    void RestoreTeleVarible() override {}
    // With teleShift 200, time 1000 becomes 800 when bSub is set and 1200 otherwise; a shift
    // larger than the time wraps, as both are unsigned.
    uint32_t ModifyRequestTime(uint32_t t, int bSub) override { return bSub ? t - teleShift : t + teleShift; }
    void ClearConfDataInfo() override { calls.push_back("clear conf"); }

    IRVNARM* arm = nullptr;
    IMmSessionReader* mms = nullptr;
    IPSESessBeginSink* sessAct = nullptr;
    std::vector<uint32_t> downloadIds;
    std::vector<std::pair<uint32_t, uint32_t>> syncs;
    uint32_t teleShift = 0;
};
