// The jitter policy: estimates every primary packet's playback time from the
// arrival times and RTP timestamps, and moves the buffer's playout base delay
// between its limits (up at once, down in small steps).
#pragma once

#include <cstdint>

#include "audio/engine/TrvAudioEngine.h"

// Result codes of the jitter buffer and its policy.
#define TRVAE_AJB_ERROR_NULL_ARGUMENT 70000
#define TRVAE_AJB_ERROR_EMPTY_PAYLOAD_TABLE 70001
#define TRVAE_AJB_ERROR_NO_RECOVERY_SLOTS 70002
#define TRVAE_AJB_ERROR_DELAY_LIMIT 70004
#define TRVAE_AJB_ERROR_OUT_OF_RANGE 70005
#define TRVAE_AJB_ERROR_UNKNOWN_PAYLOAD 70006
#define TRVAE_AJB_ERROR_NO_POLICY 70007
#define TRVAE_AJB_ERROR_RED_REFUSED 70008

// Jitter statistics since the previous report.
typedef struct tagTrvAEAJBStatistics
{
    uint32_t receivedNums;
    uint32_t lostNums;
    int32_t maxJitter;
    int32_t minJitter;
    int32_t averageJitter;
    double lostRate;
} TrvAEAJBStatistics;

class ITrvJitterPolicy
{
public:
    virtual ~ITrvJitterPolicy() {}
    // bFirstRTP is the packet's marker bit; playbackTime receives the estimate.
    virtual int32_t JitterPolicy(uint32_t ssrc, uint32_t samplesPer10MS, uint32_t receivedTime, uint32_t rtpSequce,
                                 uint32_t rtpTimestamp, BOOL bFirstRTP, uint32_t& playbackTime) = 0;
    virtual int32_t GetJitterInformation(tagTrvAEAJBStatistics& statistics) = 0;
    virtual int32_t SetDelay(int32_t nMinDelay, int32_t nMaxDelay) = 0;
    virtual int32_t Reset() = 0;
    // The base delay: the buffer's target delay in ms.
    virtual int32_t GetAverageDelay() = 0;
};

enum DIRECTION
{
    DIRECTION_UP = 0,
    DIRECTION_DOWN = 1
};

enum AJB_MODE
{
    AJB_MODE_NORMAL = 0,
    AJB_MODE_SPIKE = 1
};

class CTrvAJBPolicy : public ITrvJitterPolicy
{
public:
    CTrvAJBPolicy();
    ~CTrvAJBPolicy() override;

    int32_t JitterPolicy(uint32_t ssrc, uint32_t samplesPer10MS, uint32_t receivedTime, uint32_t rtpSequce,
                         uint32_t rtpTimestamp, BOOL bFirstRTP, uint32_t& playbackTime) override;
    int32_t GetJitterInformation(tagTrvAEAJBStatistics& statistics) override;
    int32_t SetDelay(int32_t nMinDelay, int32_t nMaxDelay) override;
    int32_t Reset() override;
    int32_t GetAverageDelay() override { return m_nPlayTimeBase; }

    // The playout delay for a base or target delay.
    static int32_t CalculateDelay(int32_t jitter);

    CTrvAJBPolicy(const CTrvAJBPolicy&) = delete;
    CTrvAJBPolicy& operator=(const CTrvAJBPolicy&) = delete;

protected:
    int32_t m_nMaxJitter = 0;
    int32_t m_nMinJitter = 0;
    int32_t m_nAverageJitter = 0;
    uint32_t m_dwTotalReceivedCount = 0;
    uint32_t m_dwTotalLostCount = 0;
    uint32_t m_dwReceivedMaxSeq = 0;
    uint16_t m_wLastSequence = 0;
    uint32_t m_dwLastRTPTimeStamp = 0;
    uint32_t m_dwLastArrivedTime = 0;
    bool m_bIsFirstFrameArrived = false;
    uint32_t m_dwFirstRTPTimeStamp = 0;
    uint32_t m_dwFirstArrivedTime = 0;
    int32_t m_nCurrentAVGJitter = 0;
    int32_t m_nPreviousJitter = 0;
    int32_t m_nPreviousMAXJitter = 20;
    DIRECTION m_iJitterDirection = DIRECTION_UP;
    int32_t m_nCurrentOff = 0;
    int32_t m_nPreviousOff = 0;
    AJB_MODE m_AJBMode = AJB_MODE_NORMAL;
    int32_t m_nMinDelay = 60;
    int32_t m_nMaxDelay = 5000;
    int32_t m_nPlayTimeBase = 60;
    int32_t m_nJitConDecCon = 0;
    int32_t m_nConDecMultipleCnt = 0;
    int32_t m_nThreshold1 = 750;
    int32_t m_nThreshold2 = 60;
    int32_t m_dwVar = 0;
    // For trace lines only.
    uint32_t m_dwFirstSequence = 0;
    uint32_t m_dwFirstEstimate = 0;
};

extern "C" {
int32_t CreateITrvJitterPolicy(ITrvJitterPolicy** ppPolicy);
int32_t DestoryITrvJitterPolicy(ITrvJitterPolicy* pPolicy);
}
