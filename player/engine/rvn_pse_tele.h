// The telephony manager: telephone audio is recorded as files of fixed-size
// frames, not time-stamped packets. It knows those files and cuts the
// telephony data the engine receives into time-stamped raw records of
// session 5, skipping the recorded pauses and the gaps between files.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "player/framework/rvn_pfw_interface.h"

class CRVNDATAParser;

class CPSETeleMgr {
public:
    explicit CPSETeleMgr(CRVNDATAParser* pParser) : m_pParser(pParser) {}
    CPSETeleMgr(const CPSETeleMgr&) = delete;
    CPSETeleMgr& operator=(const CPSETeleMgr&) = delete;
    ~CPSETeleMgr() { ClearInfoVect(); }

    // Keeps the files whose end is after their start, moved across the
    // recorded pauses; the last one raises the meeting's end.
    void SetTeleParam(uint32_t dwCount, const TelephoneFileInfo* pInfos);
    bool IsGetAllTeleParam() const { return !m_vecTeleInfo.empty(); }
    void RestoreTeleVarible();
    uint32_t CalculateTeleTimeStamp();
    // The frame size at a record time (the last file holding it wins), 0
    // outside every file; sets the frame step.
    uint16_t CalculateTeleFrameSize(uint32_t dwTime);
    // Cuts a block into frames and sends each; -1 for no block, else the
    // result of the last send (-1 when none could be sent). A frame the
    // block ends inside goes on in the next block unless nFlag ends the
    // request: the provider's pieces end where its bytes do, not its frames.
    int HandleTelephonyData(const uint8_t* lpData, int32_t nLen, int32_t nFlag);
    uint32_t ModifyRequestTime(uint32_t dwTime, int bSub);
    void ClearInfoVect() { m_vecTeleInfo.clear(); }

    uint32_t GetTimeStamp() const { return m_dwTeleTimeStamp; }
    uint16_t GetTimeStep() const { return m_wTeleTimeStep; }
    size_t GetFileCount() const { return m_vecTeleInfo.size(); }
    const TelephoneFileInfo& GetFile(size_t i) const { return *m_vecTeleInfo[i]; }

private:
    CRVNDATAParser* m_pParser;
    uint32_t m_nTelePacketCount = 0;
    uint32_t m_dwTeleTimeStamp = 0;
    uint16_t m_wTeleTimeStep = 0;
    std::vector<std::unique_ptr<TelephoneFileInfo>> m_vecTeleInfo;
    // The front of a frame that the last block ended inside.
    std::vector<uint8_t> m_frameFront;
};
