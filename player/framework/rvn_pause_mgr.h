// The recording's pauses and the conversion between record time (the
// meeting clock, pauses included) and play time (pauses left out). The
// engine fills it from the pause records, narrows it to the part to play
// and sends it to the framework as init blob 5007; the framework reads it
// back. Once checked, the play list is fixed and the record side frozen.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/trvbase/TRVMutex.h"
#include "platform/trvbase/TRVStream.h"
#include "player/framework/rvn_pfw_interface.h"

struct tagRECORDPAUSEINFO {
    uint32_t dwPauseTime = 0;   // record time the recording paused
    uint32_t dwResumeTime = 0;  // record time it resumed; 0 while open
};

// Where the manager reports out-of-sequence pause records (module name,
// level, text); none discards them.
typedef void (*RVNPauseLogFn)(const char* lpszModule, uint32_t dwLevel, const char* lpszText);

class CRVNPauseMgr {
public:
    typedef std::vector<tagRECORDPAUSEINFO*> PauseVect;

    explicit CRVNPauseMgr(RVNPauseLogFn pfnLog = nullptr) : m_pfnLog(pfnLog) {}
    CRVNPauseMgr(const CRVNPauseMgr&) = delete;
    CRVNPauseMgr& operator=(const CRVNPauseMgr&) = delete;
    ~CRVNPauseMgr() { ClearRecordPauseVect(); }

    void SetRecordStartEndTime(uint32_t dwRecordStartTime, uint32_t dwRecordEndTime);
    void SetPlayStartEndTime(uint32_t dwPlayStartTime, uint32_t dwPlayEndTime);
    // bPause 1: the recording paused at this time; 0: it resumed.
    void AddRecordPauseStatus(uint32_t dwPauseTime, int bPause);
    // Derives the play list; true when this call did it.
    bool CheckValidPauseInfo();
    void ClearRecordPauseVect();

    // A play-relative time inside a pause moves to the pause's end.
    uint32_t ModifyTimeDuringPlay(uint32_t dwPlayTime);
    // Play time to record time, and back. bPlay 1 works on the play list
    // from the play start (checked only), else on the record list from the
    // record start (not checked only).
    uint32_t ReCalcPlayTimePlusPause(uint32_t dwPlayTime, int bPlay);
    uint32_t ReCalcPlayTimeSubPause(uint32_t dwPlayTime, int bPlay);
    // The same over the play list for times of the meeting's clock itself
    // (the ones above count from the play start): a record time as play
    // time, a time inside a pause at the pause's start, and a play time as
    // record time. A time before the play start, or a list not checked,
    // is left as it is.
    uint32_t PlayTimeOf(uint32_t dwRecordTime);
    uint32_t RecordTimeOf(uint32_t dwPlayTime);
    // Closed pauses of the play list (bPlay 1) or the record list.
    uint32_t GetTotalPauseTime(int bPlay);

    bool SerializeTo(TRVDataStream& ds);
    bool SerializeFrom(TRVDataStream& ds);

    // The play list.
    uint32_t GetRecordPauseCount();
    bool GetRecordPauseInfo(uint32_t nIndex, tagRECORDPAUSEINFO& PauseInfo);

    // Keeps a telephone file's length in play time across the pauses.
    bool ResetTeleTimeInfo(TelephoneFileInfo* pTeleInfo);
    uint32_t ModifyTeleStartTime(uint32_t dwTeleStartTime);

    uint32_t SubtractPauseDuration(const PauseVect& vectPause, uint32_t dwPlayTime, uint32_t dwBaseTime);
    uint32_t PlusPauseDuration(const PauseVect& vectPause, uint32_t dwPlayTime, uint32_t dwBaseTime);
    uint32_t SubPauseByTotal(uint32_t dwPlayTime, uint32_t dwTeleStart);
    uint32_t PlusPauseByTotal(uint32_t dwPlayTime, uint32_t dwTeleStart);

    uint32_t GetPlayStartTime() const { return m_dwPlayStartTime; }
    uint32_t GetPlayEndTime() const { return m_dwPlayEndTime; }
    uint32_t GetRecordStartTime() const { return m_dwRecordStartTime; }
    bool IsChecked() const { return m_bChecked; }

private:
    static void FreeList(PauseVect& v);
    uint32_t Convert(uint32_t dwTime, int bPlay, bool bPlus);

    uint32_t m_dwRecordStartTime = 0;
    uint32_t m_dwRecordEndTime = 0;
    uint32_t m_dwPlayStartTime = 0;
    uint32_t m_dwPlayEndTime = 0;
    PauseVect m_VectRecordPause;
    TRVMutex m_Pauselock;
    bool m_bChecked = false;
    PauseVect m_VectPlayPause;
    RVNPauseLogFn m_pfnLog;
};
