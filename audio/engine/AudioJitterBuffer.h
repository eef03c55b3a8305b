// The adaptive jitter buffer of a playback channel: received RTP audio
// packets ordered by an unwrapped sequence number, deduplicated and filled
// from redundancy, and handed out one per decode step, or the kind of
// substitute frame to produce (concealment, comfort noise, silence).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>

#include "audio/engine/TrvAJBPolicy.h"
#include "audio/engine/TrvAudioEngine.h"
#include "toolkit/CmTimerWrapperID.h"

enum TRVAE_AJB_GET_FRAME_TYPE
{
    TRVAE_AJB_GET_FRAME_TYPE_NORMAL = 0,
    TRVAE_AJB_GET_FRAME_TYPE_PLC = 1,
    TRVAE_AJB_GET_FRAME_TYPE_ZERO = 2,
    TRVAE_AJB_GET_FRAME_TYPE_CNG = 3
};

enum TRVAE_AJB_BUFFER_STATUS
{
    TRVAE_AJB_BUFFER_STATUS_BUFFERING_WITHDATA = 0,
    TRVAE_AJB_BUFFER_STATUS_BUFFERING_EMPTY = 1,
    TRVAE_AJB_BUFFER_STATUS_PLAYING = 2
};

// RTP payload types the engine knows.
enum TRVAE_AUDIO_PAYLOAD_TYPE
{
    TRVAE_AUDIO_PAYLOAD_TYPE_NONE = -1,
    TRVAE_AUDIO_PAYLOAD_TYPE_G711_ULAW = 0,
    TRVAE_AUDIO_PAYLOAD_TYPE_G711_ALAW = 8,
    TRVAE_AUDIO_PAYLOAD_TYPE_G722 = 9,
    TRVAE_AUDIO_PAYLOAD_TYPE_WEBRTC_CNG_RFC3389 = 13,
    TRVAE_AUDIO_PAYLOAD_TYPE_WEBRTC_CNG_16K = 98,
    TRVAE_AUDIO_PAYLOAD_TYPE_WEBRTC_CNG_32K = 99,
    TRVAE_AUDIO_PAYLOAD_TYPE_OPUS = 101,
    TRVAE_AUDIO_PAYLOAD_TYPE_ILBC = 102,
    TRVAE_AUDIO_PAYLOAD_TYPE_WEBRTC_ISAC_WB = 103,
    TRVAE_AUDIO_PAYLOAD_TYPE_WEBRTC_ISAC_SWB = 104,
    TRVAE_AUDIO_PAYLOAD_TYPE_WEBRTC_RED = 127
};

typedef struct tagTrvAEPlayloadInfoPara
{
    char codecName[32];
    uint32_t ulPayloadType;
    uint32_t ulSampleRate;
    uint32_t ulPacketSize;
} TrvAEPlayloadInfoPara;

// One recovery slot: pData is array-new'd by GetPacketDataCopy and released
// by the next call on the same slot or by the slot's owner (delete[]).
typedef struct tagTrvAEFecRecoveStruct
{
    // Empty, so that a slot declared bare holds nothing the next call releases.
    tagTrvAEFecRecoveStruct() : usSequence(0), bHasRtpHeader(0), ulDataLen(0), pData(nullptr) {}

    uint16_t usSequence;
    BOOL bHasRtpHeader;
    uint32_t ulDataLen;
    BYTE* pData;
} TrvAEFecRecoveStruct;

// Stored-packet counts between two statistics reports; written by the input
// path and read and reset by the statistics timer on another thread.
struct tagBufferSizeInfo
{
    std::atomic<uint32_t> ulMaxBufferSize{0};
    std::atomic<uint32_t> ulMinBufferSize{5555};
    std::atomic<uint32_t> ulCurrentBufferSize{0};
};

// One stored packet with its own copy of the data (one byte longer than the
// data). Samples handed out by the buffer belong to the caller, who deletes them.
class CTrvAERTPSample
{
public:
    CTrvAERTPSample(const BYTE* pData, uint32_t ulDataLen, uint16_t usSequence, uint32_t ulRTPTimestamp,
                    uint8_t ucPayload, bool bHasRtpHeader, uint32_t ulReceivedTime, uint32_t ulEstimatedPlaybackTime,
                    uint32_t ulSampleSequence, bool bPrimaryData);
    ~CTrvAERTPSample();

    const BYTE* GetDataPtr() const { return m_pReceivedData; }
    uint32_t GetDataLen() const { return m_ulReceivedDataLen; }
    uint16_t GetRTPSequence() const { return m_usRTPSequence; }
    bool SetRTPSequence(uint16_t usSequence);
    uint32_t GetSampleSequence() const { return m_ulSampleSequence; }
    bool SetSampleSequence(uint32_t ulSequence);
    uint32_t GetReceivedTime() const { return m_ulReceivedTime; }
    bool SetReceivedTime(uint32_t ulTime);
    uint32_t GetEstimatedPlaybackTime() const { return m_ulEstimatedPlaybackTime; }
    bool SetEstimatedPlaybackTime(uint32_t ulTime);
    bool GetRTPHeadFlag() const { return m_bHasRtpHeader; }
    bool SetRTPHeadFlag(bool bFlag);
    bool GetPrimarydataFlag() const { return m_bPrimaryData; }
    bool SetPrimarydataFlag(bool bFlag);
    int32_t SetRTPTimestamp(uint32_t ulTimestamp);
    int32_t GetRTPTimestamp(uint32_t& ulTimestamp) const;
    int32_t SetPayloadType(uint8_t ucPayload);
    uint8_t GetPayloadType() const { return m_ucRTPPayload; }

    CTrvAERTPSample(const CTrvAERTPSample&) = delete;
    CTrvAERTPSample& operator=(const CTrvAERTPSample&) = delete;

private:
    BYTE* m_pReceivedData;
    uint32_t m_ulReceivedDataLen;
    uint16_t m_usRTPSequence;
    uint32_t m_ulRTPTimestamp;
    uint32_t m_ulReceivedTime;
    uint32_t m_ulEstimatedPlaybackTime;
    uint32_t m_ulSampleSequence;
    uint8_t m_ucRTPPayload;
    bool m_bHasRtpHeader;
    bool m_bPrimaryData;
};

class ITrvAdaptiveJitterBuffer
{
public:
    virtual ~ITrvAdaptiveJitterBuffer() {}
    virtual int32_t InitialJitterBuffer(const TrvAEPlayloadInfoPara* pPayloadInfoPara,
                                        uint32_t ulPayloadInfoParaNum) = 0;
    virtual int32_t SetExternalJitterPolicy(ITrvJitterPolicy* pJitterPolicy, bool bEnableExternal) = 0;
    virtual int32_t InputPacket(const BYTE* pReceivedData, uint32_t ulDataLen, bool bHaveRtpHeader,
                                bool bPrimaryData) = 0;
    // The packet to decode (the caller's to delete) or null; type says what to play.
    virtual CTrvAERTPSample* GetOutputPacket(TRVAE_AJB_GET_FRAME_TYPE& type) = 0;
    virtual int32_t GetPacketDataCopy(uint16_t nStartedSequnce, tagTrvAEFecRecoveStruct* pFecRecoveStruct,
                                      uint32_t ulStructNum) = 0;
    virtual int32_t RemoveFirstPacket() = 0;
    virtual int32_t AdjustPlaytime(int32_t nAdjustTime) = 0;
    virtual int32_t SetDelay(int32_t nMinDelay, int32_t nMaxDelay) = 0;
    virtual int32_t Empty() = 0;
    virtual int32_t Size() = 0;
    virtual int32_t GetStatus(TRVAE_AJB_BUFFER_STATUS& status) = 0;
    virtual int32_t GetStatistics(tagTrvAEAJBStatistics& statistics) = 0;
    virtual int32_t GetEstimationDelay() = 0;
    virtual int32_t Reset() = 0;
};

class CAudioJitterBuffer : public ITrvAdaptiveJitterBuffer, public CCmTimerWrapperIDSink
{
public:
    // The buffer's clock: wall-clock milliseconds, wrapping at 2^32.
    typedef uint32_t (*ClockFn)(void* pContext);

    CAudioJitterBuffer();
    ~CAudioJitterBuffer() override;

    int32_t InitialJitterBuffer(const TrvAEPlayloadInfoPara* pPayloadInfoPara, uint32_t ulPayloadInfoParaNum) override;
    int32_t SetExternalJitterPolicy(ITrvJitterPolicy* pJitterPolicy, bool bEnableExternal) override;
    int32_t InputPacket(const BYTE* pReceivedData, uint32_t ulDataLen, bool bHaveRtpHeader, bool bPrimaryData) override;
    CTrvAERTPSample* GetOutputPacket(TRVAE_AJB_GET_FRAME_TYPE& type) override;
    int32_t GetPacketDataCopy(uint16_t nStartedSequnce, tagTrvAEFecRecoveStruct* pFecRecoveStruct,
                              uint32_t ulStructNum) override;
    int32_t RemoveFirstPacket() override;
    int32_t AdjustPlaytime(int32_t nAdjustTime) override;
    int32_t SetDelay(int32_t nMinDelay, int32_t nMaxDelay) override;
    int32_t Empty() override;
    int32_t Size() override;
    int32_t GetStatus(TRVAE_AJB_BUFFER_STATUS& status) override;
    int32_t GetStatistics(tagTrvAEAJBStatistics& statistics) override;
    int32_t GetEstimationDelay() override;
    int32_t Reset() override;

    // The statistics timer, once a second on the timer queue of the thread
    // that made the buffer: every fifth tick reports the stored counts. A
    // thread without a timer queue gets no timer and no report. It touches
    // only counters the input and output paths keep atomic.
    void OnTimer(CCmTimerWrapperID* aId) override;

    // The policy's target delay in ms.
    uint32_t GetOptBufferSize() const { return m_ulAverageDelay; }
    uint32_t GetCurrentMs();
    // Replaces the wall clock (null restores it); tests drive time with it.
    void SetClock(ClockFn pfnClock, void* pContext);

    // Time-line playout (the engine's ReceivedRTPPacketAt): the next packet
    // put in arrived at arrivalMs of the clock, and from now on the buffer
    // keeps its packets by play time: a talk spurt's first packet at its
    // arrival, the others at their RTP distance from it, a packet whose
    // distance and arrival disagree by more than kTimelineReanchorMs starting
    // a spurt of its own.
    void SetArrivalTime(uint32_t arrivalMs);
    bool OnTimeline() const { return m_bTimeline; }
    // The stored packet due first, left in the buffer or taken out of it (the
    // caller's to delete); null when none is stored.
    CTrvAERTPSample* PeekTimed();
    CTrvAERTPSample* TakeTimed();
    // The RTP sequence number of the packet taken last, and whether one was.
    uint16_t GetLastPlayedSeq() const { return m_usLastPlaySeq; }
    // The frame length of the stream in ms.
    uint32_t GetFrameInterval() const { return m_ulFrameInterVal; }

    CAudioJitterBuffer(const CAudioJitterBuffer&) = delete;
    CAudioJitterBuffer& operator=(const CAudioJitterBuffer&) = delete;

private:
    friend struct CAudioJitterBufferTestPeer;

    // A packet whose RTP distance from its spurt's first and arrival disagree
    // by more than this starts a spurt of its own.
    static const int32_t kTimelineReanchorMs = 120;
    // Packets dropped because their play time had passed: refused on input
    // as behind the playout, or skipped when a talk spurt resumed after the
    // buffer ran dry.
    uint32_t GetLatePackets() const { return m_ulLatePackets; }
    // How long a talk spurt whose buffer ran dry keeps its time line: a head
    // further off it than this, or more dry pulls than frames in it, starts
    // playout over as a new spurt would.
    static const int32_t kResumeWindowMs = 500;

    // Keyed by unwrapped sequence number, or on the time line by play time
    // and arrival.
    typedef std::map<uint64_t, CTrvAERTPSample*> TrvAESampleMap;

    int32_t InputPrimaryPacket(const BYTE* pData, uint32_t ulLen, bool bHaveRtpHeader);
    int32_t InputRedPacket(const BYTE* pData, uint32_t ulLen, bool bHaveRtpHeader);
    bool FindSameTimestamp(uint32_t ulTimestamp, uint64_t& ulKey, bool bRemove);
    // Key distance of a sequence number from the key, the timestamp deciding
    // the direction of a sequence wrap.
    int32_t KeyDistance(uint16_t usSequence, uint32_t ulTimestamp) const;
    bool SetPayloadTiming(uint32_t ulPayloadType, uint32_t ulPayloadLen);
    void StoreSample(const BYTE* pData, uint32_t ulLen, uint16_t usSequence, uint32_t ulTimestamp, uint8_t ucPayload,
                     bool bHaveRtpHeader, uint32_t ulNow, uint32_t ulEst, uint64_t ulKey, bool bPrimary);
    void NoteBufferSize();
    void InformPoliciesOfDelay();
    // Where the stream's RTP clock puts a timestamp on the playout's time
    // line: one frame after the last packet played for the next one.
    int32_t SlotOffset(uint32_t ulTimestamp, uint32_t ulNow) const;
    // After the buffer ran dry in a talk spurt: drops the stored packets
    // whose place on the time line has passed and says whether the head is
    // due now; false with m_bResuming cleared when the time line is lost.
    bool ResumeOnTimeline(uint32_t ulNow, bool& bDue);
    void ForgetTimeline();

    ITrvJitterPolicy* m_pInternalPolicy = nullptr;
    bool m_bExternalPolicyEnabled = false;
    ITrvJitterPolicy* m_pExternalPolicy = nullptr;
    TrvAEPlayloadInfoPara* m_pPayloadInfo = nullptr;
    uint32_t m_ulPayloadInfoSize = 0;
    TrvAESampleMap m_sampleMap;
    uint32_t m_ulInsertMapSeq = 0;
    uint16_t m_usLastPlaySeq = 0;
    bool m_bHasPlayed = false;
    int32_t m_nMinDelay = 60;
    int32_t m_nMaxDelay = 5000;
    int32_t m_nMaxBufferSize = 250;
    int32_t m_payLoadType = TRVAE_AUDIO_PAYLOAD_TYPE_NONE;
    // Read by the statistics timer as well.
    std::atomic<uint32_t> m_ulLastSSRCid{0};
    uint32_t m_ulTimestampInterval10ms = 0;
    uint32_t m_ulFrameInterVal = 20;
    uint32_t m_ulPreRecvFrameTC = 0;
    uint32_t m_ulPreRecvFrameTimestamp = 0;
    uint16_t m_usPreRecvFrameSeq = 0;
    bool m_bFirstFrameComing = false;
    int32_t m_nAdjustPlayTime = 0;
    uint32_t m_ulMapLastEstPlayTime = 0;
    uint32_t m_ulLastResetTC = 0;
    uint32_t m_ulContinuePlayPLCCount = 0;
    CCmTimerWrapperID m_TimerForPrintInfo;
    tagBufferSizeInfo m_BufferSizeInfo;
    std::atomic<uint32_t> m_ulTimerCount{0};
    std::atomic<uint32_t> m_ulTotalStatisticsBufferSize{0};
    std::atomic<uint32_t> m_ulAverageDelay{30};
    bool m_bFirstPlayed = false;
    bool m_bRedEnabled = false;
    // The playout's time line: when the last packet played and its RTP
    // timestamp. Kept while the buffer runs dry inside a talk spurt
    // (m_bResuming), so that the spurt goes on at its own timestamps.
    bool m_bPlayAnchored = false;
    bool m_bResuming = false;
    uint32_t m_ulPlayAnchorMs = 0;
    uint32_t m_ulPlayAnchorTs = 0;
    uint32_t m_ulDryPulls = 0;
    // Read by the statistics timer as well.
    std::atomic<uint32_t> m_ulLatePackets{0};
    // For trace lines only.
    uint32_t m_ulLastPLCTime = 0;
    uint32_t m_ulLastNotZeroTime = 0;
    uint32_t m_ulMaxEstPlayTime = 0;
    uint32_t m_ulLastPlayedEstTime = 0;

    ClockFn m_pfnClock = nullptr;
    void* m_pClockContext = nullptr;

    // Time-line playout.
    uint32_t TimelinePlayTime(uint32_t ulTimestamp, bool bMayStartSpurt);
    // Learns the RTP clock of a stream whose codec is sent on two clocks.
    void NoteTimestampClock(uint16_t usSequence, uint32_t ulTimestamp, uint32_t ulPayloadLen);
    uint32_t m_ulPrevPayloadLen = 0;
    bool m_bTimeline = false;
    uint32_t m_ulArrival = 0;
    bool m_bAnchored = false;
    uint32_t m_ulAnchorArrival = 0;
    uint32_t m_ulAnchorTimestamp = 0;
    uint32_t m_ulTimelineCount = 0;
};

extern "C" {
int32_t CreateITrvAdaptiveJitterBuffer(ITrvAdaptiveJitterBuffer** ppJitterBuffer);
int32_t DestroyITrvAdaptiveJitterBuffer(ITrvAdaptiveJitterBuffer* pJitterBuffer);
}
