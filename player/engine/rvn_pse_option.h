// The playback options of the current recording as the engine uses them:
// the play range they ask for, the panel sessions they hide, and the
// options blob (type 102, code 5006) for the framework.
#pragma once

#include <cstdint>
#include <vector>

#include "player/framework/rvn_option.h"

// What the option manager needs of the engine's control object.
class IPSEOptionHost {
public:
    virtual ~IPSEOptionHost() {}
    virtual uint32_t GetRecordStartTime() = 0;
    virtual uint32_t GetRecordEndTime() = 0;
    virtual void SetPlayStartEndTime(uint32_t dwPlayStart, uint32_t dwPlayEnd) = 0;
    // Hands init data to the framework.
    virtual void SendPDUToPFW(uint32_t dwType, uint32_t dwCode, const uint8_t* pData, uint32_t dwLen) = 0;
};

// Shortest play range: a range that ends at or before its start plays this
// much before its end.
constexpr uint32_t RVN_PSE_MIN_PLAY_RANGE = 600;

class CPSEOptionMgr {
public:
    explicit CPSEOptionMgr(IPSEOptionHost* pApp) : m_pApp(pApp) {}
    CPSEOptionMgr(const CPSEOptionMgr&) = delete;
    CPSEOptionMgr& operator=(const CPSEOptionMgr&) = delete;
    ~CPSEOptionMgr() { delete m_pOption; }

    // A fresh default record; the shown panel sessions are kept. 1, or 0
    // when the record cannot be made.
    int Initialize();
    // Drops the record and every setting.
    void UnInitialize();
    // Reads an option packet: 0, or -1 for no bytes or no record. A packet
    // that does not read still answers 0, its panels listed from the record
    // as far as it read.
    int HandleOptionData(const uint8_t* lpData, int32_t dwLen);
    void UpdatePlayStartEndTime(uint32_t dwStart, uint32_t dwEnd)
    {
        m_dwOptionStart = dwStart;
        m_dwOptionEnd = dwEnd;
    }
    // Sets the engine's play range from the options and sends them.
    void CheckOptionPlayTime();
    // 1 when sent.
    int PackOptionDataToPFW();
    // 0 for a panel session the loaded options hide, else 1.
    int IsSessionNeedShow(uint32_t dwSessionId) const;

    int IsLoaded() const { return m_bLoaded; }
    int IsFullPlay() const { return m_bFullPlay; }
    int HasStartOffset() const { return m_bStartOffset; }
    int IncludesInterface() const { return m_bInterface; }
    uint32_t GetOptionStart() const { return m_dwOptionStart; }
    uint32_t GetOptionEnd() const { return m_dwOptionEnd; }

private:
    IPSEOptionHost* m_pApp;
    CRVNOptionInfo* m_pOption = nullptr;
    int m_bLoaded = 0;
    int m_bFullPlay = 1;
    int m_bStartOffset = 0;
    uint32_t m_dwOptionStart = 0;
    uint32_t m_dwOptionEnd = 0;
    int m_bInterface = 1;
    std::vector<uint32_t> m_vShownSessions;
};
