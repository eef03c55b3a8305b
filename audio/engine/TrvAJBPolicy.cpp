// Jitter policy: playout estimates and the adaptive base delay.
#include "audio/engine/TrvAJBPolicy.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#include "audio/engine/TrvAeTrace.h"

// Works out, for each arriving RTP packet, the time at which to play it, and slowly adapts the
// base delay behind that time. JitterPolicy turns arrival and media spacing into jitter peaks, a
// smoothed average and an offset, then derives a target delay, the playback time and the next
// base. It compares each packet with state saved by the previous one, so packets must be passed in
// arrival order. SetDelay bounds the base, GetJitterInformation reports and restarts the
// statistics, and Reset prepares for a new stream. No method takes a lock, so callers must
// serialise calls on one object.
#define AJB_POLICY_TRACE(level, str) \
    TRVAE_TRACE(level, "[AJB policy]:" << str << " this=" << (const void*)this)
#define AJB_POLICY_TRACE_ABOVE(threshold, level, str) \
    TRVAE_TRACE_ABOVE(threshold, level, "[AJB policy]:" << str << " this=" << (const void*)this)

namespace {

const uint32_t kMaxSamplesPer10Ms = 480;
const int32_t kMaxDelayLimit = 10000;
// Transit differences and offsets from here on are not taken as jitter.
const int32_t kLargestHandled = 3499;
const int32_t kPeakFloor = 21;
const int32_t kInitialPeak = 20;
const int32_t kDecreaseAfter = 25;
const double kBufferFactor = 0.55;

// Media time in ms of an RTP timestamp span, in the 32-bit arithmetic of the
// clocks: the span wraps, and the division truncates toward zero.
int32_t MediaMs(uint32_t dwSpan, uint32_t samplesPer10MS)
{
    // A span of 240 at 160 samples per 10 ms gives 15 ms. The signed cast lets a timestamp older
    // than the reference give a negative time.
    return static_cast<int32_t>(dwSpan * 10u) / static_cast<int32_t>(samplesPer10MS);
}

// A long spike adds the jitter to the offset packet after packet; the sum
// stops at the ends of the 32-bit range instead of wrapping.
int32_t Saturated(int64_t value)
{
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Truncation toward zero of a product with a fraction, kept in range.
int32_t Truncated(double value)
{
    // The range is tested before the cast, since converting an out-of-range double to an integer
    // is undefined.
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// (arrival span) - 10 x (RTP span / samples per 10 ms), wrapping as the
// 32-bit clocks do.
int32_t TransitMs(uint32_t dwArrivalSpan, uint32_t dwRtpSpan, uint32_t samplesPer10MS)
{
    // Counts whole 10 ms steps only: a span of 240 at 160 samples per step counts as 10 ms here,
    // where MediaMs gives 15.
    const int32_t nSteps = static_cast<int32_t>(dwRtpSpan) / static_cast<int32_t>(samplesPer10MS);
    return static_cast<int32_t>(dwArrivalSpan - static_cast<uint32_t>(nSteps) * 10u);
}

}  // namespace

CTrvAJBPolicy::CTrvAJBPolicy()
{
    AJB_POLICY_TRACE(CM_TRACE_LEVEL_INFO, "CTrvAJBPolicy::CTrvAJBPolicy end!");
}

CTrvAJBPolicy::~CTrvAJBPolicy()
{
    AJB_POLICY_TRACE(CM_TRACE_LEVEL_INFO, "CTrvAJBPolicy::~CTrvAJBPolicy end!");
}

// Delays below 100 ms pass unchanged; of the part above 100 only 55 percent is kept, so 200
// becomes 155.
int32_t CTrvAJBPolicy::CalculateDelay(int32_t jitter)
{
    if (jitter < 100)
        return jitter;
    return static_cast<int32_t>(100 + (jitter - 100) * kBufferFactor);
}

int32_t CTrvAJBPolicy::JitterPolicy(uint32_t ssrc, uint32_t samplesPer10MS, uint32_t receivedTime,
                                    uint32_t rtpSequce, uint32_t rtpTimestamp, BOOL bFirstRTP,
                                    uint32_t& playbackTime)
{
    // Also keeps the divisions below from dividing by zero. Neither playbackTime nor the stored
    // state has been touched at this point.
    if (samplesPer10MS == 0 || samplesPer10MS > kMaxSamplesPer10Ms)
        return TRVAE_AJB_ERROR_OUT_OF_RANGE;

    // The first packet has nothing to be compared with, so it plays after the base delay alone and
    // becomes the reference for arrival time, timestamp and sequence.
    if (!m_bIsFirstFrameArrived) {
        m_bIsFirstFrameArrived = true;
        m_dwFirstArrivedTime = m_dwLastArrivedTime = receivedTime;
        m_dwFirstRTPTimeStamp = m_dwLastRTPTimeStamp = rtpTimestamp;
        m_wLastSequence = static_cast<uint16_t>(rtpSequce);
        playbackTime = receivedTime + static_cast<uint32_t>(m_nPlayTimeBase);
        m_dwTotalReceivedCount = 1;
        m_dwTotalLostCount = 0;
        m_dwReceivedMaxSeq = rtpSequce;
        m_nMaxJitter = m_nMinJitter = m_nAverageJitter = 0;
        m_nCurrentOff = m_nPreviousOff = 0;
        m_nCurrentAVGJitter = 0;
        m_nPreviousJitter = 0;
        m_nPreviousMAXJitter = kInitialPeak;
        m_dwFirstSequence = rtpSequce;
        m_dwFirstEstimate = playbackTime;
        AJB_POLICY_TRACE(CM_TRACE_LEVEL_INFO, "CTrvAJBPolicy::JitterPolicy, Rec ssrc:"
                                                  << ssrc << " first packet!, rtpSequce:" << rtpSequce
                                                  << ", rtpTimestamp:" << rtpTimestamp << ", receivedTime:"
                                                  << receivedTime << ", playbackTime:" << playbackTime);
        return 0;
    }

    ++m_dwTotalReceivedCount;

    // Transit difference against the previous packet.
    const int32_t nArrivalDiff = static_cast<int32_t>(receivedTime - m_dwLastArrivedTime);
    // A clock that steps back is only traced; the negative span still goes into the transit
    // difference.
    if (nArrivalDiff < 0)
        AJB_POLICY_TRACE(CM_TRACE_LEVEL_ERROR, "timer reserved! time diff:" << nArrivalDiff);
    // Positive when the packet came later than its media spacing. At 160 samples per 10 ms, a
    // timestamp 320 higher arriving 45 ms later gives 45 - 20 = 25.
    const int32_t nTransitDiff =
        TransitMs(receivedTime - m_dwLastArrivedTime, rtpTimestamp - m_dwLastRTPTimeStamp, samplesPer10MS);

    // Losses, with sequence numbers compared across their 16-bit wrap.
    const int16_t nGap = static_cast<int16_t>(static_cast<uint16_t>(rtpSequce - m_dwReceivedMaxSeq));
    // Only a newer number moves the maximum. After 65535, number 1 gives a gap of 2, which counts
    // one packet as lost.
    if (nGap > 0)
        m_dwReceivedMaxSeq = static_cast<uint16_t>(rtpSequce);
    // An older number is taken as a packet already counted as lost, so one loss is taken back. The
    // zero test stops the unsigned count from wrapping, for instance right after a report cleared
    // it.
    if (nGap > 1)
        m_dwTotalLostCount += static_cast<uint32_t>(nGap - 1);
    else if (nGap < 0 && m_dwTotalLostCount != 0)
        --m_dwTotalLostCount;

    // Peaks of the transit difference.
    DIRECTION newDirection = m_iJitterDirection;
    // An equal difference keeps the direction, so a plateau does not end a climb.
    if (nTransitDiff > m_nPreviousJitter)
        newDirection = DIRECTION_UP;
    else if (nTransitDiff < m_nPreviousJitter)
        newDirection = DIRECTION_DOWN;
    // A peak is recognised one packet late, when the difference first falls after rising: for 5,
    // 40, 10 the peak 40 is stored when 10 arrives. Peaks outside 21 to 3499 leave the stored one
    // in place.
    if (m_iJitterDirection == DIRECTION_UP && newDirection == DIRECTION_DOWN && m_nPreviousJitter >= kPeakFloor &&
        m_nPreviousJitter <= kLargestHandled)
        m_nPreviousMAXJitter = m_nPreviousJitter;

    // Each packet moves the average a sixteenth of the way to the last peak. Integer division
    // stops a climb up to 15 short: from 0 with peak 20 it goes 1, 2, 3, 4, 5 and stays at 5.
    m_nCurrentAVGJitter = (15 * m_nCurrentAVGJitter + std::abs(m_nPreviousMAXJitter)) / 16;
    if (m_nPreviousJitter > kLargestHandled + 1)
        AJB_POLICY_TRACE_ABOVE(0, CM_TRACE_LEVEL_WARNING, "cannot be handle m_nPreviousJitter=" << m_nPreviousJitter);
    // Updated only now, because the peak test above needs the previous direction and difference.
    m_iJitterDirection = newDirection;
    m_nPreviousJitter = nTransitDiff;

    // Offset against the start of the talk spurt; a marker starts a new one.
    if (bFirstRTP) {
        // Later offsets and media times are measured from this packet. The current offset keeps
        // the value left by the previous packet.
        m_dwFirstArrivedTime = receivedTime;
        m_dwFirstRTPTimeStamp = rtpTimestamp;
    } else {
        const int32_t nOffset =
            TransitMs(receivedTime - m_dwFirstArrivedTime, rtpTimestamp - m_dwFirstRTPTimeStamp, samplesPer10MS);
        // An offset above the limit is dropped and the value from the previous packet stands in
        // for it.
        if (nOffset <= kLargestHandled)
            m_nCurrentOff = nOffset;
        else
            AJB_POLICY_TRACE_ABOVE(0, CM_TRACE_LEVEL_WARNING, "cannot be handle CurrentOff=" << nOffset);
    }
    // Kept because the smoothing below overwrites m_nCurrentOff, while the choice of delay needs
    // the sign of the unsmoothed value.
    const int32_t nInstantOff = m_nCurrentOff;

    if (m_nCurrentAVGJitter < m_nMinJitter)
        m_nMinJitter = m_nCurrentAVGJitter;
    if (m_nCurrentAVGJitter > m_nMaxJitter)
        m_nMaxJitter = m_nCurrentAVGJitter;
    m_nAverageJitter = Truncated(0.95f * m_nAverageJitter + 0.05f * m_nCurrentAVGJitter);

    // Spike mode: entered when the jitter leaves the base far behind, left
    // when its halving average has come down again.
    if (m_AJBMode == AJB_MODE_NORMAL) {
        // Entering only clears the halving average; the exit test first runs on the next packet,
        // so spike mode lasts for at least this one.
        if (std::abs(m_nCurrentAVGJitter) > m_nThreshold1 + m_nPlayTimeBase) {
            m_AJBMode = AJB_MODE_SPIKE;
            m_dwVar = 0;
        }
    } else {
        m_dwVar = m_dwVar / 2 + m_nCurrentAVGJitter / 2;
        if (std::abs(m_dwVar) < m_nThreshold2)
            m_AJBMode = AJB_MODE_NORMAL;
    }
    // Uses the mode just decided, so the packet that starts a spike is already treated as one.
    // Normal mode moves a quarter of the way to the new offset: previous 40 and new 80 give 50.
    if (m_AJBMode == AJB_MODE_NORMAL) {
        m_nCurrentOff = Truncated(0.25f * m_nCurrentOff + 0.75f * m_nPreviousOff);
    } else {
        // In a spike the measured offset is ignored and the average jitter is added to the
        // previous offset.
        m_nCurrentOff = Saturated(static_cast<int64_t>(m_nPreviousOff) + m_nCurrentAVGJitter);
        AJB_POLICY_TRACE_ABOVE(0, CM_TRACE_LEVEL_WARNING, "change to spike mode!, m_nPreviousOff:"
                                                              << m_nPreviousOff << ", m_nCurrentAVGJitter:"
                                                              << m_nCurrentAVGJitter);
    }

    // An offset of 10 with average jitter 20 gives a target of 70. The 64-bit arithmetic keeps the
    // sum exact until it is saturated.
    int32_t nTarget = Saturated(static_cast<int64_t>(m_nCurrentOff) + 3 * static_cast<int64_t>(m_nCurrentAVGJitter));
    if (nTarget > m_nMaxDelay)
        nTarget = m_nMaxDelay;
    const int32_t nMediaTime = MediaMs(rtpTimestamp - m_dwFirstRTPTimeStamp, samplesPer10MS);

    // The base as it stood before this packet; the adjustment further down takes effect from the
    // next one.
    const int32_t nBase = m_nPlayTimeBase;
    int32_t nDelay;
    double dCandidate;
    // A target well above the base is used for this packet at once, while the base only creeps
    // after it: base 200 and target 400 give a delay of 265 and a candidate of 202.5. Otherwise
    // the delay comes from the base. Target 100 then gives 199.8, and when target and unsmoothed
    // offset are both negative the base falls faster, to about 194 for target -40.
    if (nTarget < 0 && nInstantOff < 0) {
        nDelay = CalculateDelay(nBase);
        dCandidate = 0.975 * nBase + 0.025 * nTarget;
    } else if (nTarget < 1.25 * nBase) {
        nDelay = CalculateDelay(nBase);
        dCandidate = 0.998 * nBase + 0.002 * nTarget;
    } else {
        nDelay = CalculateDelay(nTarget);
        dCandidate = 0.9875 * nBase + 0.0125 * nTarget;
    }
    // Unsigned addition wraps as the arrival clock does, and a negative media time still subtracts
    // correctly.
    playbackTime = m_dwFirstArrivedTime + static_cast<uint32_t>(nMediaTime) + static_cast<uint32_t>(nDelay);

    // Up at once; down only in steps after a long run of lower candidates.
    const int32_t nCandidate = Truncated(dCandidate);
    // Truncation matters here: base 200 with target 240 gives 200.08, which becomes 200 and counts
    // as not lower, so it ends a run of decreases.
    if (nCandidate >= m_nPlayTimeBase) {
        m_nPlayTimeBase = nCandidate;
        m_nJitConDecCon = 0;
        // The counter is compared before it is incremented, so the base drops on the 26th lower
        // candidate in a row. Successive drops are 1, 2, 3, 4 and 5 ms, then 5 ms up to the tenth
        // and 20 ms after that, until a candidate that is not lower restarts both counts.
        m_nConDecMultipleCnt = 0;
    } else if (m_nJitConDecCon++ >= kDecreaseAfter) {
        ++m_nConDecMultipleCnt;
        m_nPlayTimeBase -= m_nConDecMultipleCnt <= 5 ? m_nConDecMultipleCnt : (m_nConDecMultipleCnt <= 10 ? 5 : 20);
        m_nJitConDecCon = 0;
    }
    // The maximum is applied last, so it wins if the two limits cross.
    if (m_nPlayTimeBase < m_nMinDelay)
        m_nPlayTimeBase = m_nMinDelay;
    if (m_nPlayTimeBase > m_nMaxDelay)
        m_nPlayTimeBase = m_nMaxDelay;

    AJB_POLICY_TRACE_ABOVE(0, CM_TRACE_LEVEL_INFO,
                           "CTrvAJBPolicy::JitterPolicy, Rec ssrc:"
                               << ssrc << ", rtpSequce:" << rtpSequce << ", rtpTimestamp:" << rtpTimestamp
                               << ", receivedTime:" << receivedTime << ", first rtpTimestamp:" << m_dwFirstRTPTimeStamp
                               << ", first receivedTime:" << m_dwFirstArrivedTime << ", playbackTime:" << playbackTime
                               << ", to play, Base:" << m_nPlayTimeBase << ", BUFFER_FACTOR:" << kBufferFactor
                               << ", TFDifference:" << nTransitDiff << ", m_nPreviousMAXJitter:" << m_nPreviousMAXJitter
                               << ", target:" << nTarget << ", m_nCurrentOff:" << m_nCurrentOff
                               << ", instant offset:" << nInstantOff << ", m_nMinDelay:" << m_nMinDelay
                               << ", m_nCurrentAVGJitter:" << m_nCurrentAVGJitter << ", m_nMaxJitter:" << m_nMaxJitter
                               << ", m_nMinJitter:" << m_nMinJitter << ", m_nAverageJitter:" << m_nAverageJitter
                               << ", samplesPer10MS:" << samplesPer10MS);

    m_dwLastRTPTimeStamp = rtpTimestamp;
    m_wLastSequence = static_cast<uint16_t>(rtpSequce);
    m_dwLastArrivedTime = receivedTime;
    // Stores the smoothed or spike offset, not the measured one, as the starting point for the
    // next packet.
    m_nPreviousOff = m_nCurrentOff;
    return 0;
}

int32_t CTrvAJBPolicy::GetJitterInformation(tagTrvAEAJBStatistics& statistics)
{
    statistics.averageJitter = m_nAverageJitter;
    statistics.maxJitter = m_nMaxJitter;
    statistics.minJitter = m_nMinJitter;
    statistics.lostNums = m_dwTotalLostCount;
    statistics.receivedNums = m_dwTotalReceivedCount;
    // With 90 received and 10 lost the rate is 10 / 100 = 0.1. If either count is 0 the rate is 0,
    // even when packets were lost but none received.
    statistics.lostRate = (m_dwTotalLostCount && m_dwTotalReceivedCount)
                              ? static_cast<double>(m_dwTotalLostCount) /
                                    (static_cast<double>(m_dwTotalReceivedCount) + m_dwTotalLostCount)
                              : 0.0;
    // Each report covers the time since the previous one.
    m_nAverageJitter = m_nMaxJitter = m_nMinJitter = 0;
    // Sequence, timing and delay state stay, so the stream carries on unbroken across a report.
    m_dwTotalLostCount = m_dwTotalReceivedCount = 0;
    return 0;
}

int32_t CTrvAJBPolicy::SetDelay(int32_t nMinDelay, int32_t nMaxDelay)
{
    // A refused call leaves limits and base as they were.
    if (nMinDelay > kMaxDelayLimit || nMaxDelay > kMaxDelayLimit)
        return TRVAE_AJB_ERROR_DELAY_LIMIT;
    m_nMinDelay = nMinDelay;
    // The base restarts at the new minimum, which discards what has been adapted so far.
    m_nPlayTimeBase = nMinDelay;
    m_nMaxDelay = nMaxDelay;
    AJB_POLICY_TRACE(CM_TRACE_LEVEL_INFO, "CTrvAJBPolicy::SetDelay, m_nMinDelay:" << m_nMinDelay
                                                                               << ", m_nMaxDelay:" << m_nMaxDelay);
    return 0;
}

// Keeps the limits from SetDelay but makes the next packet count as the first, which sets the
// remaining references again.
int32_t CTrvAJBPolicy::Reset()
{
    m_nMaxJitter = m_nMinJitter = m_nAverageJitter = 0;
    m_dwTotalReceivedCount = m_dwTotalLostCount = 0;
    m_dwReceivedMaxSeq = 0;
    m_wLastSequence = 0;
    m_dwLastRTPTimeStamp = 0;
    m_bIsFirstFrameArrived = false;
    m_dwFirstRTPTimeStamp = m_dwFirstArrivedTime = 0;
    m_nCurrentAVGJitter = 0;
    m_nCurrentOff = m_nPreviousOff = 0;
    m_AJBMode = AJB_MODE_NORMAL;
    // A new stream keeps most of what the old one needed.
    const int32_t nKept = Truncated(0.85 * m_nPlayTimeBase);
    // A base of 200 restarts at 170, though never below the minimum; repeated resets keep lowering
    // it.
    m_nPlayTimeBase = nKept > m_nMinDelay ? nKept : m_nMinDelay;
    m_dwVar = 0;
    m_nJitConDecCon = 0;
    AJB_POLICY_TRACE(CM_TRACE_LEVEL_WARNING, "CTrvAJBPolicy::Reset, after reset m_nPlayTimeBase:" << m_nPlayTimeBase);
    return 0;
}

// The caller owns the object and gives it back through DestoryITrvJitterPolicy. When memory runs
// out, *ppPolicy is set to null and an error is returned.
int32_t CreateITrvJitterPolicy(ITrvJitterPolicy** ppPolicy)
{
    if (!ppPolicy)
        return TRVAE_AJB_ERROR_NULL_ARGUMENT;
    *ppPolicy = new (std::nothrow) CTrvAJBPolicy();
    if (!*ppPolicy)
        return TRVAE_ERROR_CREATE_FAILED;
    return 0;
}

int32_t DestoryITrvJitterPolicy(ITrvJitterPolicy* pPolicy)
{
    if (!pPolicy)
        return TRVAE_AJB_ERROR_NULL_ARGUMENT;
    // The pointer must not be used after this call.
    delete pPolicy;
    return 0;
}
