// The session activity manager: collects when each session of the meeting
// was created and closed and when its recorded data begin, turns that into
// activity intervals once the init data are in, and sends them as init blob
// 5002, as the table of contents (blob 5001) and, for application sharing and
// telephony, as session-activity records to the modules.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "player/engine/rvn_pse_parser.h"

class CRVNDATAParser;
class CRVNEventRender;

class CPSESessActMgr : public IPSESessBeginSink {
public:
    // Begin, end, begin, end, ...; an odd count leaves the last one open.
    typedef std::vector<int32_t> TimeList;
    typedef std::map<uint32_t, std::unique_ptr<TimeList>> TimeMap;

    explicit CPSESessActMgr(CRVNDATAParser* pParser) : m_pParser(pParser) {}
    CPSESessActMgr(const CPSESessActMgr&) = delete;
    CPSESessActMgr& operator=(const CPSESessActMgr&) = delete;
    ~CPSESessActMgr() override { CleanUp(); }

    // Takes the engine's event renderer.
    void initialize(uint32_t dwTokenTime);
    void SetHybridFlag() { m_bHybrid = true; }
    // A session was created (bStart 1) or closed (0) at the time.
    void AddTmpSADataInfo(uint32_t dwType, uint32_t dwTime, int bStart);
    // A recorded data item of the session lies at the time.
    void CalSessionbeginTime(uint32_t dwType, uint32_t dwTime) override;
    void CheckSADataInfoMap(uint32_t dwType);
    // Sends the session activity and the table of contents; false without
    // the managers it needs. No session left in Final() means nothing can be
    // played.
    bool PrepareSAInfo();
    bool PackSAdataToPFW();
    bool PackTOCdataToPFW();
    bool PackSAInfoDataPDU();
    void RemoveTmpSADataInfo(uint32_t dwType) { m_mapTmpSAInfo.erase(dwType); }
    void ClearSADataInfo();
    void CleanUp() { ClearSADataInfo(); }

    const TimeMap& Final() const { return m_mapSAInfo; }
    const TimeMap& Provisional() const { return m_mapTmpSAInfo; }
    bool IsHybrid() const { return m_bHybrid; }

private:
    CRVNDATAParser* m_pParser;
    TimeMap m_mapSAInfo;
    TimeMap m_mapTmpSAInfo;
    CRVNEventRender* m_pEventRender = nullptr;
    bool m_bHybrid = false;
};
