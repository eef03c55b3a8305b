// Receive statistics of one video stream: wrap-aware sequence comparisons and
// the four calculators behind the RTP monitor (receive rate, queuing delay,
// loss per cycle of sequence numbers, and the sequence/jitter counters).
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "video/platform/MvxDef.h"

// Comparisons of 16-bit sequence numbers. The window is not symmetric: a
// number up to 62534 ahead counts as newer, so only 1001 numbers count as
// behind.
class MVX_EXPORT MvxSeqOpt
{
public:
    // a is newer than b.
    static MVX_BOOL MoreThan(WORD _a, WORD _b);
    static MVX_BOOL LessThan(WORD _a, WORD _b) { return MoreThan(_b, _a); }
    // _end directly follows _begin.
    static MVX_BOOL Neighbour(WORD _end, WORD _begin) { return static_cast<WORD>(_begin + 1) == _end; }
    // Inclusive count from _be to _en: DistanceEx(x, x) = 1, (x, x - 1) = 0.
    static WORD DistanceEx(WORD _be, WORD _en) { return static_cast<WORD>(_en - _be + 1); }
};

// Receive rate in bit/s over fixed intervals, optionally smoothed with the
// previous interval's rate.
class MVX_EXPORT CMvxRtpThruputStat
{
public:
    // dwIntevl is the interval length in ms and must not be 0.
    explicit CMvxRtpThruputStat(DWORD dwIntevl);

    // Counts dwLen bytes at dwNow; TRUE when an interval closed and a new
    // rate was taken. With _smooth the new rate weighs (1 - _f).
    MVX_BOOL OnTraffIn(DWORD dwLen, DWORD dwNow, MVX_BOOL _smooth, double _f);
    DWORD GetThruput() const { return m_dwLastTraff; }

private:
    DWORD m_dwTraffSum;
    DWORD m_dwTick;
    DWORD m_dwStatisInteval;
    DWORD m_dwLastTraff;
    MVX_BOOL m_bStarted;
};

// Queuing delay from the sender's send times: the smoothed distance of the
// one-way difference (arrival - send, clock offset included) from a reference
// that follows the smallest difference seen, is re-based to the steady low
// level every 5 s, and after a long steady high phase accepts that level.
class MVX_EXPORT CMvxDelayCal
{
public:
    CMvxDelayCal();

    void OnTickIn(DWORD dwTimeStamp, DWORD dwNow);
    DWORD GetDelay() const { return static_cast<DWORD>(m_caldelay); }

    void UpdateReference(DWORD dwNow, INT _delay);
    void ReSet();

private:
    MVX_BOOL m_bStartedFlag;
    INT m_standreferdelay;
    INT m_calrefererdelay;
    DWORD m_dwLatestUpdateTick;
    DWORD m_dwLatestTick;
    DWORD m_dwLatestStamp;
    INT m_caldelay;
    DWORD m_dwCount;
    DWORD m_dwExtCount;
    DWORD m_dwCycleExtNum;
    DWORD m_dwCycleNum;
    DWORD m_dwValFlag;
    INT m_iNowRef;
};

// One closed loss cycle.
struct HistoryRecvInfo
{
    WORD m_wHistSeqLen;
    WORD m_wHistRevNum;
    WORD m_wCycleStartSeq;
};
typedef std::deque<HistoryRecvInfo> HistRecvInfos;

// Loss per mille over the latest cycles of sequence numbers that span at
// least 100 numbers. A cycle's tail (its last third, at most 500 ms) already
// counts newer packets for the next cycle, so reordering near the cycle's end
// is not taken as loss.
class MVX_EXPORT CMmLossRateCal
{
public:
    explicit CMmLossRateCal(DWORD dwStatCycle);
    ~CMmLossRateCal();

    CMmLossRateCal(const CMmLossRateCal&) = delete;
    CMmLossRateCal& operator=(const CMmLossRateCal&) = delete;

    void OnSeqIn(WORD wSeqId, DWORD dwNowTime);
    WORD GetLossRate() const { return m_wLossRate; }
    // Loss in 1/256. A total loss reads 255, the largest value the byte holds.
    BYTE GetLossRateEx() const;

private:
    MVX_BOOL InInterval(DWORD dwTimeElapsed) const;
    MVX_BOOL DoCal();
    void UpdateLastSeqInfo(WORD _total);
    void CalImpl();
    void PrintInfo(const std::string& logdesc, WORD _total) const;
    void DumpHistory() const;

    WORD m_wOldSeqId;
    WORD m_wNewSeqId;
    WORD m_wLossRate;
    MVX_BOOL m_bSeqTag;
    WORD m_wCurRcvNum;
    WORD m_wNextRcvNum;
    WORD m_wNextTailSeq;
    WORD m_wCurrSeqId;
    HistRecvInfos m_Historys;
    DWORD m_dwLaunchTime;
    DWORD m_dwStatCycle;
    DWORD m_dwMaxCycleNums;
};

// Receiver counters of one packet, kept in members of these names by the RTP
// monitor (its report-block statistics) and by CMvxRtpStat: base and highest
// sequence with a drop of more than 3000 taken as a wrap, received and
// expected counts, the fraction lost since the last report in 1/256 and the
// interarrival jitter on millisecond times.
template <typename Counters>
void MvxCountReceivedPacket(Counters& s, unsigned short seq, uint32_t send_time, uint32_t recv_time);

// Jitter on the sender's millisecond send times of the congestion-feedback
// element, with the sequence counters kept alongside.
class MVX_EXPORT CMvxRtpStat
{
public:
    CMvxRtpStat();

    // send_time and recv_time in ms; returns 0.
    int32_t InputData(unsigned short seq, uint32_t send_time, uint32_t recv_time);
    uint32_t GetJitter() const { return static_cast<uint32_t>(m_jitter); }

private:
    template <typename Counters>
    friend void MvxCountReceivedPacket(Counters& s, unsigned short seq, uint32_t send_time, uint32_t recv_time);

    uint32_t m_base_sequence;
    uint16_t m_highest_sequence;
    uint32_t m_circle_count;
    uint32_t m_received_packets;
    uint32_t m_expected_packets;
    uint32_t m_last_received_packets;
    uint32_t m_last_expected_packets;
    uint32_t m_loss_rate;
    // Not used by any operation, nor are the sender-report times below.
    uint32_t m_last_loss_stat_window;
    int32_t m_jitter;
    uint32_t m_last_rtp_sended_time;
    uint32_t m_last_rtp_received_time;
    uint32_t m_last_sr_sended_time;
    uint32_t m_last_sr_received_time;
};

template <typename Counters>
void MvxCountReceivedPacket(Counters& s, unsigned short seq, uint32_t send_time, uint32_t recv_time)
{
    // A drop of the highest sequence by more than this is a wrap.
    const uint16_t kSeqWrapGap = 3000;
    if (s.m_received_packets == 0)
        s.m_base_sequence = seq;
    if (seq > s.m_highest_sequence) {
        s.m_highest_sequence = seq;
    } else if (static_cast<uint16_t>(s.m_highest_sequence - seq) > kSeqWrapGap) {
        s.m_highest_sequence = seq;
        s.m_circle_count += 65536u;
    }
    ++s.m_received_packets;
    ++s.m_last_received_packets;
    s.m_expected_packets = s.m_circle_count + s.m_highest_sequence - s.m_base_sequence + 1;

    uint32_t expectedInterval = s.m_expected_packets - s.m_last_expected_packets;
    int32_t lostInterval = static_cast<int32_t>(expectedInterval - s.m_last_received_packets);
    // The product in 64 bits: past 8,388,607 lost packets it leaves 31.
    if (expectedInterval != 0 && lostInterval > 0)
        s.m_loss_rate = static_cast<uint32_t>(static_cast<uint64_t>(lostInterval) * 256u / expectedInterval);
    else
        s.m_loss_rate = 0;

    int32_t d = 0;
    if (s.m_received_packets != 1)
        d = static_cast<int32_t>((recv_time - s.m_last_rtp_received_time) + (s.m_last_rtp_sended_time - send_time));
    // |d| in 64 bits: a swing of exactly 2^31 ms stays positive.
    int64_t magnitude = d < 0 ? -static_cast<int64_t>(d) : d;
    s.m_jitter = static_cast<int32_t>(s.m_jitter + (magnitude - s.m_jitter) / 16);
    s.m_last_rtp_received_time = recv_time;
    s.m_last_rtp_sended_time = send_time;
}
