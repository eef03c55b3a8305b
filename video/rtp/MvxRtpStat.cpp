// Receive statistics calculators of the RTP monitor.
#include "video/rtp/MvxRtpStat.h"

#include <cstdlib>

#include "video/platform/MvxTrace.h"

namespace {

// Numbers at most this far ahead count as newer (see MvxSeqOpt).
const WORD kSeqNewerWindow = 62534;

// Delay estimator thresholds (ms, samples).
const INT kSteadySpacing = 19;
const DWORD kRebaseAfter = 5000;
const DWORD kHighLevelRebaseAfter = 75000;
const DWORD kRebaseMinSteady = 20;
const DWORD kHighLevelMinSteady = 300;
const INT kLowDelay = 100;
const INT kHighBand = 300;

// Loss calculator: span of cycles kept (ms), longest tail (ms), sequence
// jumps that restart a cycle, and the span the loss is taken over.
const DWORD kHistorySpan = 6000;
const DWORD kMaxTail = 500;
const WORD kMaxBehind = 100;
const WORD kMaxAhead = 3000;
const WORD kMinLossSpan = 100;
const DWORD kDefaultStatCycle = 1000;

}  // namespace

MVX_BOOL MvxSeqOpt::MoreThan(WORD _a, WORD _b)
{
    if (_a > _b)
        return static_cast<WORD>(_a - _b) <= kSeqNewerWindow;
    if (_a < _b)
        return static_cast<WORD>(_b - _a) > kSeqNewerWindow;
    return FALSE;
}

// ---------------------------------------------------------------------------

CMvxRtpThruputStat::CMvxRtpThruputStat(DWORD dwIntevl)
    : m_dwTraffSum(0), m_dwTick(0), m_dwStatisInteval(dwIntevl), m_dwLastTraff(0), m_bStarted(FALSE)
{
    MVX_ASSERTE(dwIntevl != 0);
}

MVX_BOOL CMvxRtpThruputStat::OnTraffIn(DWORD dwLen, DWORD dwNow, MVX_BOOL _smooth, double _f)
{
    if (!m_bStarted) {
        m_bStarted = TRUE;
        m_dwTick = dwNow;
    }
    m_dwTraffSum += dwLen;

    if (m_dwTick > dwNow) {
        MVX_WARNING_TRACE("rtp_bit_rate_cal, now " << dwNow << ", last " << m_dwTick);
        m_dwTick = dwNow;
        m_dwTraffSum = dwLen;
    }

    DWORD dwTime = dwNow - m_dwTick;
    // A zero interval would otherwise divide by zero below.
    if (dwTime < m_dwStatisInteval || dwTime == 0)
        return FALSE;

    // In 64 bits: 8000 times the bytes of an interval passes 32 bits from
    // about 4.3 Mbit/s on; a rate beyond 32 bits saturates.
    const uint64_t qwRes = static_cast<uint64_t>(m_dwTraffSum) * 8000u / dwTime;
    const DWORD dwRes = qwRes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(qwRes);
    if (_smooth && m_dwLastTraff != 0)
        m_dwLastTraff = static_cast<DWORD>(dwRes * (1.0 - _f) + m_dwLastTraff * _f);
    else
        m_dwLastTraff = dwRes;

    m_dwTick = dwNow;
    m_dwTraffSum = 0;
    return TRUE;
}

// ---------------------------------------------------------------------------

CMvxDelayCal::CMvxDelayCal()
    : m_bStartedFlag(FALSE),
      m_standreferdelay(0),
      m_calrefererdelay(0),
      m_dwLatestUpdateTick(0),
      m_dwLatestTick(0),
      m_dwLatestStamp(0),
      m_caldelay(0),
      m_dwCount(0),
      m_dwExtCount(0),
      m_dwCycleExtNum(0),
      m_dwCycleNum(0),
      m_dwValFlag(0),
      m_iNowRef(0)
{
}

void CMvxDelayCal::OnTickIn(DWORD dwTimeStamp, DWORD dwNow)
{
    INT d = static_cast<INT>(dwNow - dwTimeStamp);
    if (!m_bStartedFlag) {
        m_bStartedFlag = TRUE;
        m_standreferdelay = m_calrefererdelay = m_iNowRef = d;
        m_dwLatestUpdateTick = m_dwLatestTick = dwNow;
        m_dwLatestStamp = dwTimeStamp;
        return;
    }

    if (d < m_standreferdelay) {
        m_standreferdelay = m_calrefererdelay = m_iNowRef = d;
        m_dwLatestUpdateTick = dwNow;
    } else {
        UpdateReference(dwNow, d);
    }

    // Worked in 64 bits so that a clock jump of weeks cannot overflow; the
    // smoothed value stays within what the 32-bit result can carry.
    int64_t dev = std::llabs(static_cast<int64_t>(d) - m_standreferdelay);
    int64_t smoothed = (static_cast<int64_t>(m_caldelay) * 15 + dev) / 16;
    m_caldelay = smoothed > INT32_MAX ? INT32_MAX : static_cast<INT>(smoothed);

    INT v = static_cast<INT>((dwNow - m_dwLatestTick) - (dwTimeStamp - m_dwLatestStamp));
    bool steady = v >= -kSteadySpacing && v <= kSteadySpacing;
    m_dwLatestTick = dwNow;
    m_dwLatestStamp = dwTimeStamp;

    if (m_caldelay <= kLowDelay) {
        if (steady) {
            m_calrefererdelay = d / 4 + (m_calrefererdelay / 4) * 3;
            ++m_dwCount;
            if (m_dwCount > 14)
                m_dwExtCount = 0;
        } else {
            ReSet();
        }
        return;
    }

    ReSet();
    if (steady) {
        DWORD flag = dev > kHighBand ? 2 : 1;
        if (m_dwValFlag != 0 && m_dwValFlag != flag)
            m_dwCycleNum = m_dwCycleExtNum = 0;
        m_dwValFlag = flag;
        m_iNowRef = (m_iNowRef / 8) * 7 + d / 8;
        ++m_dwCycleNum;
        if (m_dwCycleNum > 199)
            m_dwCycleExtNum = 0;
    } else {
        ++m_dwCycleExtNum;
        if (m_dwCycleExtNum > 19 && m_dwCycleNum < kHighLevelMinSteady)
            m_dwCycleNum = m_dwCycleExtNum = 0;
    }
}

void CMvxDelayCal::UpdateReference(DWORD dwNow, INT /*_delay*/)
{
    MVX_ASSERTE_RETURN_VOID(dwNow >= m_dwLatestUpdateTick);
    DWORD e = dwNow - m_dwLatestUpdateTick;
    if (e < kRebaseAfter)
        return;
    if (m_dwCount >= kRebaseMinSteady) {
        m_standreferdelay = m_iNowRef = m_calrefererdelay;
        m_dwLatestUpdateTick = dwNow;
        m_dwCount = m_dwExtCount = 0;
    } else if (e >= kHighLevelRebaseAfter && m_dwCycleNum >= kHighLevelMinSteady) {
        m_standreferdelay = m_calrefererdelay = m_iNowRef;
        m_dwValFlag = m_dwCycleNum = m_dwCycleExtNum = m_dwCount = m_dwExtCount = 0;
        m_dwLatestUpdateTick = dwNow;
    }
}

void CMvxDelayCal::ReSet()
{
    ++m_dwExtCount;
    if (m_dwExtCount > 3 && m_dwCount < kRebaseMinSteady)
        m_dwCount = m_dwExtCount = 0;
}

// ---------------------------------------------------------------------------

CMmLossRateCal::CMmLossRateCal(DWORD dwStatCycle)
    : m_wOldSeqId(0),
      m_wNewSeqId(0),
      m_wLossRate(0),
      m_bSeqTag(FALSE),
      m_wCurRcvNum(0),
      m_wNextRcvNum(0),
      m_wNextTailSeq(0),
      m_wCurrSeqId(0),
      m_dwLaunchTime(0),
      m_dwStatCycle(dwStatCycle),
      m_dwMaxCycleNums(0)
{
    if (m_dwStatCycle == 0) {
        MVX_WARNING_TRACE("CMmLossRateCal::CMmLossRateCal, Error");
        m_dwStatCycle = kDefaultStatCycle;
    }
    m_dwMaxCycleNums = kHistorySpan / m_dwStatCycle;
    MVX_INFO_TRACE("CMmLossRateCal::CMmLossRateCal, statcycle=" << m_dwStatCycle << ", numscyc=" << m_dwMaxCycleNums
                                                                << ", this=" << static_cast<const void*>(this));
}

CMmLossRateCal::~CMmLossRateCal()
{
    MVX_INFO_TRACE("CMmLossRateCal::~CMmLossRateCal, this=" << static_cast<const void*>(this));
}

BYTE CMmLossRateCal::GetLossRateEx() const
{
    double v = m_wLossRate / 1000.0 * 256.0;
    return v >= 255.0 ? 255 : static_cast<BYTE>(v);
}

void CMmLossRateCal::OnSeqIn(WORD wSeqId, DWORD dwNowTime)
{
    WORD s = wSeqId;
    WORD p = m_wCurrSeqId;
    WORD jump = MvxSeqOpt::MoreThan(s, p) ? MvxSeqOpt::DistanceEx(p, s) : MvxSeqOpt::DistanceEx(s, p);
    if (jump > 10)
        PrintInfo("seqbreak", 0);
    m_wCurrSeqId = s;

    if (!m_bSeqTag) {
        m_bSeqTag = TRUE;
        m_wNewSeqId = m_wOldSeqId = m_wNextTailSeq = s;
        m_dwLaunchTime = dwNowTime;
        return;
    }

    WORD n = m_wNewSeqId;
    bool broken = (MvxSeqOpt::LessThan(s, n) && MvxSeqOpt::DistanceEx(s, n) > kMaxBehind) ||
                  (MvxSeqOpt::MoreThan(s, n) && MvxSeqOpt::DistanceEx(n, s) > kMaxAhead);
    if (broken) {
        PrintInfo("sequbreak2", 0);
        m_wNextRcvNum = m_wCurRcvNum = 0;
        m_wNextTailSeq = m_wOldSeqId = m_wNewSeqId = s;
        m_dwLaunchTime = dwNowTime;
        return;
    }

    if (m_dwLaunchTime > dwNowTime) {
        MVX_ERROR_TRACE("CMmLossRateCal::OnSeqIn, Error, LaunchTime=" << m_dwLaunchTime << ", NowTime=" << dwNowTime
                                                                      << ", this=" << static_cast<const void*>(this));
        m_dwLaunchTime = dwNowTime;
        return;
    }

    DWORD t = dwNowTime - m_dwLaunchTime;
    if (InInterval(t)) {
        if (MvxSeqOpt::MoreThan(s, n))
            m_wNewSeqId = m_wNextTailSeq = s;
        ++m_wCurRcvNum;
    } else if (MvxSeqOpt::MoreThan(s, n)) {
        ++m_wNextRcvNum;
        if (MvxSeqOpt::MoreThan(s, m_wNextTailSeq))
            m_wNextTailSeq = s;
    } else if (MvxSeqOpt::LessThan(m_wOldSeqId, s)) {
        ++m_wCurRcvNum;
    }

    if (t >= m_dwStatCycle) {
        DoCal();
        m_dwLaunchTime = dwNowTime;
        if (m_wLossRate > 500)
            PrintInfo("largeloss", 0);
    }
}

MVX_BOOL CMmLossRateCal::InInterval(DWORD dwTimeElapsed) const
{
    DWORD tail = m_dwStatCycle / 3;
    if (tail > kMaxTail)
        tail = kMaxTail;
    if (m_dwStatCycle <= tail) {
        MVX_ERROR_TRACE("CMmLossRateCal::InInterval, Error, StatCycle: " << m_dwStatCycle << ", Interval: " << tail);
        return TRUE;
    }
    return dwTimeElapsed <= m_dwStatCycle - tail;
}

MVX_BOOL CMmLossRateCal::DoCal()
{
    if (MvxSeqOpt::Neighbour(m_wOldSeqId, m_wNewSeqId)) {
        PrintInfo("nopacketcoming", 0);
    } else {
        WORD total = MvxSeqOpt::DistanceEx(m_wOldSeqId, m_wNewSeqId);
        if (total == 0 || m_wCurRcvNum > total)
            PrintInfo("toomuchdisorder", total);
        UpdateLastSeqInfo(total);
        CalImpl();
    }

    m_wOldSeqId = static_cast<WORD>(m_wNewSeqId + 1);
    m_wCurRcvNum = m_wNextRcvNum;
    m_wNextRcvNum = 0;
    if (MvxSeqOpt::MoreThan(m_wNextTailSeq, m_wNewSeqId))
        m_wNewSeqId = m_wNextTailSeq;
    else
        m_wNextTailSeq = m_wNewSeqId;
    return TRUE;
}

void CMmLossRateCal::UpdateLastSeqInfo(WORD _total)
{
    MVX_ASSERTE_RETURN_VOID(m_dwMaxCycleNums);
    while (!m_Historys.empty() && m_Historys.size() >= m_dwMaxCycleNums)
        m_Historys.pop_front();
    m_Historys.push_back({_total, m_wCurRcvNum, m_wOldSeqId});
}

void CMmLossRateCal::CalImpl()
{
    WORD total = 0;
    WORD received = 0;
    uint32_t count = 0;
    for (auto it = m_Historys.rbegin(); it != m_Historys.rend(); ++it) {
        total = static_cast<WORD>(total + it->m_wHistSeqLen);
        received = static_cast<WORD>(received + it->m_wHistRevNum);
        ++count;
        if (total >= kMinLossSpan)
            break;
    }

    if (total != 0 && total >= received) {
        m_wLossRate = static_cast<WORD>((static_cast<uint32_t>(total) - received) * 1000u / total);
        return;
    }
    MVX_WARNING_TRACE("MvxLossRate CalImpl, total=" << total << ", RecvNum=" << received << ", ElemNum=" << count
                                                    << ", this=" << static_cast<const void*>(this));
    m_wLossRate = 0;
    PrintInfo("warning", total);
}

void CMmLossRateCal::PrintInfo(const std::string& logdesc, WORD _total) const
{
    MVX_INFO_TRACE("CMmLossRateCal::PrintInfo, desc=" << logdesc << ", oldsequ=" << m_wOldSeqId
                                                      << ", newsequ=" << m_wNewSeqId << ", currnum=" << m_wCurRcvNum
                                                      << ", nextnum=" << m_wNextRcvNum
                                                      << ", nexttail=" << m_wNextTailSeq
                                                      << ", currseq=" << m_wCurrSeqId << ", total=" << _total
                                                      << ", lossrate=" << m_wLossRate
                                                      << ", launchtime=" << m_dwLaunchTime
                                                      << ", statcycle=" << m_dwStatCycle
                                                      << ", this=" << static_cast<const void*>(this));
}

void CMmLossRateCal::DumpHistory() const
{
    for (auto it = m_Historys.rbegin(); it != m_Historys.rend(); ++it) {
        MVX_INFO_TRACE("MvxLossRate Dump: seq_len=" << it->m_wHistSeqLen << ", recv_num=" << it->m_wHistRevNum
                                                    << ", start_seq=" << it->m_wCycleStartSeq
                                                    << ", this=" << static_cast<const void*>(this));
    }
}

// ---------------------------------------------------------------------------

CMvxRtpStat::CMvxRtpStat()
    : m_base_sequence(0),
      m_highest_sequence(0),
      m_circle_count(0),
      m_received_packets(0),
      m_expected_packets(0),
      m_last_received_packets(0),
      m_last_expected_packets(0),
      m_loss_rate(0),
      m_last_loss_stat_window(0),
      m_jitter(0),
      m_last_rtp_sended_time(0),
      m_last_rtp_received_time(0),
      m_last_sr_sended_time(0),
      m_last_sr_received_time(0)
{
}

int32_t CMvxRtpStat::InputData(unsigned short seq, uint32_t send_time, uint32_t recv_time)
{
    MvxCountReceivedPacket(*this, seq, send_time, recv_time);
    return 0;
}
