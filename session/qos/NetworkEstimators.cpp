// RTT, jitter and loss estimators, the windowed least RTT and the lost-packet records.
#include "session/qos/NetworkEstimators.h"

#include <algorithm>
#include <new>

#include "session/qos/QoSTrace.h"
#include "toolkit/CmMessageBlock.h"

// Turns packet timings and sequence numbers into estimates of delay, jitter and loss. The RTT
// class smooths samples into an average kept near a five-minute minimum and derives a trend state
// from a fast and a slow deviation. The jitter class compares elapsed remote and local time
// against a reference packet that it moves now and then, while the loss class closes batches of
// packets and compares the count received with the sequence span. The jitter and loss histories
// recycle their list nodes through spare lists. The remaining classes own a held message chain and
// keep a ring of least RTT samples per time slot.
typedef CNetworkMonitorTypes::CRTT CRTT;
typedef CNetworkMonitorTypes::CJitter CJitter;
typedef CNetworkMonitorTypes::CLossRate CLossRate;
typedef CNetworkMonitorTypes::CCacheForLost CCacheForLost;

namespace {

const DWORD kRttFloorMs = 50;
const size_t kRttMinutes = 5;
const size_t kJitterPeriods = 6;
const WORD kLossBatch = 10;
// Widest distance in sequence numbers, forwards or backwards, that still counts as the same run of
// packets.
const WORD kSeqWindow = 100;

}  // namespace

CRTT::CRTT()
    : m_dwMaxRTT(50),
      m_dwMinRTT(50),
      m_dwAvgRTT(50),
      m_dwQofAvgRTT(12),
      m_dwHofAvgRTT(25),
      m_dwQofMinRTT(12),
      m_dwHofMinRTT(25),
      m_dwInstRTT(50),
      m_dwLatestRTT(50),
      m_dwFastRTT(25),
      m_dwSlowRTT(12),
      m_RTTChange(RTT_HOLD),
      m_bInited(FALSE)
{
}

void CRTT::SetFloor(DWORD dwMin)
{
    m_dwMinRTT = dwMin;
    m_dwHofMinRTT = dwMin >> 1;
    m_dwQofMinRTT = dwMin >> 2;
}

// Smooths how far the RTT lies above the average, never returning less than dwFloor. The old trend
// is an excess, so the average is added back before weighting. With a weight of 0.25, a sample of
// 200, a trend of 40 and an average of 100, v is 50 + 105 = 155 and the new trend is 55.
DWORD CRTT::Trend(DWORD dwInst, DWORD dwTrend, DWORD dwAvg, DWORD dwFloor, float fWeight)
{
    const double dWeight = fWeight;
    const DWORD v = QoSTruncDword(dwInst * dWeight + (static_cast<double>(dwTrend) + dwAvg) * (1.0 - dWeight));
    if (v >= dwAvg)
        return std::max(v - dwAvg, dwFloor);
    return dwFloor;
}

void CRTT::Update(DWORD dwPastTick, DWORD dwNow)
{
    // A past tick later than now counts as no time elapsed; the unsigned subtraction below would
    // otherwise give a huge RTT.
    if (dwNow < dwPastTick) {
        CM_WARNING_TRACE_THIS("CNetworkMonitor::CRTT::Update overflow, now = " << dwNow << ",dwPast = " << dwPastTick);
        dwPastTick = dwNow;
    }
    // A sample may be at most four times the previous one, so a lone spike is damped while a
    // lasting rise gets through. After 50, a sample of 900 counts as 200 and a second 900 as 800.
    // The 64-bit product cannot wrap.
    const uint64_t nLimit = static_cast<uint64_t>(m_dwInstRTT) * 4;
    const DWORD dwSample = dwNow - dwPastTick;
    m_dwInstRTT = dwSample < nLimit ? dwSample : static_cast<DWORD>(std::min<uint64_t>(nLimit, 0xFFFFFFFFu));

    // Both trends take the sample before it is raised to 50 and use the average from before this
    // sample, so these lines must stay ahead of the steps below.
    m_dwFastRTT = Trend(m_dwInstRTT, m_dwFastRTT, m_dwAvgRTT, m_dwQofAvgRTT, m_scfJFast);
    m_dwSlowRTT = Trend(m_dwInstRTT, m_dwSlowRTT, m_dwAvgRTT, m_dwHofAvgRTT, m_scfJSlow);

    if (m_dwInstRTT < kRttFloorMs)
        m_dwInstRTT = kRttFloorMs;
    if (m_dwInstRTT < m_dwMinRTT)
        SetFloor(m_dwInstRTT);

    // Each entry of the history is the least RTT of its minute.
    if (!m_RTTList.empty() && m_RTTList.back() > m_dwInstRTT)
        m_RTTList.back() = m_dwInstRTT;
    // A new minute starts a new entry and drops the oldest of five. The minimum is then recomputed
    // from the list, which lets it rise again once a low minute has left the window.
    if (m_RTTList.empty() || m_Hold.overtime_sec(60)) {
        if (m_RTTList.size() >= kRttMinutes)
            m_RTTList.pop_front();
        m_RTTList.push_back(m_dwInstRTT);
        m_dwMinRTT = *std::min_element(m_RTTList.begin(), m_RTTList.end());
        m_Hold.reset();
    }

    // The first sample sets the average, maximum and minimum outright, replacing the start values
    // instead of being blended with them.
    if (!m_bInited) {
        m_dwMaxRTT = m_dwInstRTT;
        m_dwAvgRTT = m_dwInstRTT;
        SetFloor(m_dwInstRTT);
        m_dwFastRTT = m_dwAvgRTT >> 2;
        m_dwSlowRTT = m_dwAvgRTT >> 1;
        m_RTTChange = RTT_HOLD;
        m_bInited = TRUE;
        CM_INFO_TRACE_THIS("CNetworkMonitor::CRTT::Update m_dwInstRTT = " << m_dwInstRTT << ", m_dwFastRTT = "
                                                                         << m_dwFastRTT << ", m_dwSlowRTT = "
                                                                         << m_dwSlowRTT);
        return;
    }

    if (m_dwInstRTT > m_dwMaxRTT)
        m_dwMaxRTT = m_dwInstRTT;
    else if (m_dwInstRTT < m_dwMinRTT || m_dwMinRTT == 0)
        SetFloor(m_dwInstRTT);

    // The average may exceed neither twice the minimum nor the minimum plus 100, and it may grow
    // by no more than the fast weight per sample. With a minimum of 80 the first limit is the
    // tighter, 160 against 180; with 300 it is the second, 400 against 600. The minimum is applied
    // last and so wins over the cap.
    const uint64_t nCap = std::min<uint64_t>({static_cast<uint64_t>(m_dwMinRTT) * 2,
                                              static_cast<uint64_t>(m_dwMinRTT) + 100,
                                              QoSTruncDword(m_dwAvgRTT * (1.0 + static_cast<double>(m_scfJFast)))});
    // The single-precision 0.98 widened to double, and one minus that.
    const double dOld = static_cast<double>(0.98f);
    m_dwAvgRTT = QoSTruncDword(m_dwAvgRTT * dOld + m_dwInstRTT * (1.0 - dOld));
    if (m_dwAvgRTT > nCap)
        m_dwAvgRTT = static_cast<DWORD>(nCap);
    if (m_dwAvgRTT < m_dwMinRTT)
        m_dwAvgRTT = m_dwMinRTT;
    m_dwHofAvgRTT = m_dwAvgRTT >> 1;
    m_dwQofAvgRTT = m_dwAvgRTT >> 2;

    if (m_dwFastRTT <= m_dwSlowRTT && m_dwSlowRTT <= m_dwAvgRTT) {
        m_RTTChange = RTT_DOWN;
    } else {
        // A zero slow trend makes the ratio infinite: above 1.2 when the fast one is not 0.
        const bool bRatio = m_dwSlowRTT == 0 ? m_dwFastRTT != 0
                                             : static_cast<float>(m_dwFastRTT) / static_cast<float>(m_dwSlowRTT) > 1.2f;
        // A sharp rise needs all three conditions. With an average of 100, a sample of 250, a fast
        // trend of 130 and a slow one of 100, the ratio is 1.3 and the state becomes RTT_UP. Two
        // trends above four times the minimum are enough without a sharp rise.
        const bool bSharp = bRatio &&
                            m_dwInstRTT > static_cast<uint64_t>(m_dwAvgRTT) * 2 && m_dwFastRTT > m_dwAvgRTT;
        const uint64_t nHigh = static_cast<uint64_t>(m_dwMinRTT) * 4;
        const bool bHigh = m_dwSlowRTT > nHigh && m_dwFastRTT > nHigh;
        m_RTTChange = (bSharp || bHigh) ? RTT_UP : RTT_HOLD;
    }
    m_dwLatestRTT = m_dwInstRTT;
}

CJitter::CJitter() : m_dwJitter(0), m_dwStartRemoteTick(0), m_dwStartLocalTick(0) {}

// Measures how much later a packet arrives than the reference packet's timing predicts. Only
// differences within the same clock are used, so the two clocks need not agree on the time.
void CJitter::Notify(DWORD dwTickIn, DWORD dwTickNow, BOOL bSync)
{
    // One clock reading serves every stopwatch of this packet.
    const int64_t nNow = low_tick_policy::now();
    const bool bNoReference = m_dwStartRemoteTick == 0 && m_dwStartLocalTick == 0;
    // Two zero ticks mean that no reference exists yet. Ticks behind the reference start a new
    // one, because their differences would wrap as unsigned values.
    if (bNoReference || dwTickIn < m_dwStartRemoteTick || dwTickNow < m_dwStartLocalTick) {
        m_dwStartRemoteTick = dwTickIn;
        m_dwStartLocalTick = dwTickNow;
        m_dwJitter = 0;
    } else {
        // Making this packet the reference sets both differences below to zero, so the jitter is
        // halved rather than cleared. The branch for jitter below 50 restarts the same stopwatch
        // after 5 seconds, so 120 seconds pass only while jitter stays high or packets are absent.
        if (bSync || m_sync_ticker.overtime_sec(120, nNow)) {
            m_sync_ticker.reset(nNow);
            m_dwStartRemoteTick = dwTickIn;
            m_dwStartLocalTick = dwTickNow;
        } else if (m_dwJitter < 50 && m_sync_ticker.overtime_sec(5, nNow)) {
            m_sync_ticker.reset(nNow);
            if (m_MinJitterList.empty()) {
                m_dwStartRemoteTick = dwTickIn;
                m_dwStartLocalTick = dwTickNow;
            } else {
                // The least jitter among the first ten periods; the oldest of equal ones.
                auto itBest = m_MinJitterList.begin();
                int nLooked = 0;
                for (auto it = m_MinJitterList.begin(); it != m_MinJitterList.end() && nLooked < 10; ++it, ++nLooked) {
                    if (it->first < itBest->first)
                        itBest = it;
                }
                m_dwStartRemoteTick = itBest->second.first;
                m_dwStartLocalTick = itBest->second.second;
            }
        }
        const DWORD dwRemote = dwTickIn - m_dwStartRemoteTick;
        const DWORD dwLocal = dwTickNow - m_dwStartLocalTick;
        // An early packet halves the jitter; a late one averages in its delay. With a jitter of
        // 10, 130 local and 100 remote, the result is (10 + 30) / 2 = 20.
        if (dwLocal < dwRemote)
            m_dwJitter >>= 1;
        else
            m_dwJitter = (m_dwJitter + dwLocal - dwRemote) / 2;
    }

    const Sample sample(m_dwJitter, std::make_pair(dwTickIn, dwTickNow));
    if (m_MinJitterList.empty()) {
        Append(sample);
        m_Hold.reset(nNow);
    } else if (m_Hold.overtime_sec(6, nNow)) {
        m_Hold.reset(nNow);
        // Fullness is read before Append changes the size. The oldest node is spared afterwards,
        // so the list settles at six periods and one spare node serves the next append.
        const bool bFull = m_MinJitterList.size() >= kJitterPeriods;
        Append(sample);
        if (bFull)
            m_SpareSamples.splice(m_SpareSamples.end(), m_MinJitterList, m_MinJitterList.begin());
    } else if (m_dwJitter <= m_MinJitterList.back().first) {
        // Within a period the sample of least jitter is kept, and the newer one on a tie, which
        // gives the reference search more recent ticks.
        m_MinJitterList.back() = sample;
    }
}

void CJitter::Append(const Sample& sample)
{
    if (m_SpareSamples.empty()) {
        m_MinJitterList.push_back(sample);
    } else {
        m_MinJitterList.splice(m_MinJitterList.end(), m_SpareSamples, m_SpareSamples.begin());
        m_MinJitterList.back() = sample;
    }
}

CLossRate::CLossRate() : m_fLossRate(0.0f), m_wPacketReceived(0), m_wStartSequence(0), m_dwRemainSize(0) {}

void CLossRate::PushBatch(WORD wFirst, WORD wLast, WORD wCount, int64_t nNow)
{
    if (m_SpareBatches.empty())
        m_ReceiveHistory.emplace_back();
    else
        m_ReceiveHistory.splice(m_ReceiveHistory.end(), m_SpareBatches, m_SpareBatches.begin());
    Batch& batch = m_ReceiveHistory.back();
    batch.m_wFirst = wFirst;
    batch.m_wLast = wLast;
    batch.m_wCount = wCount;
    batch.m_closed.reset(nNow);
}

void CLossRate::PopOldest()
{
    m_SpareBatches.splice(m_SpareBatches.end(), m_ReceiveHistory, m_ReceiveHistory.begin());
}

void CLossRate::ClearHistory()
{
    m_SpareBatches.splice(m_SpareBatches.end(), m_ReceiveHistory);
}

// Counts the sequence numbers from start to end, both included, across the 16-bit wrap: 65530 to 4
// gives 11. An end up to 100 behind the start is taken as a late packet and gives the plain
// distance, so 50 to 45 gives 5.
WORD CLossRate::ElapsedSeq(WORD wStartSeq, WORD wEndSeq)
{
    if (wEndSeq >= wStartSeq)
        return static_cast<WORD>(wEndSeq - wStartSeq + 1);
    if (static_cast<WORD>(wStartSeq - wEndSeq) <= kSeqWindow)
        return static_cast<WORD>(wStartSeq - wEndSeq);
    return static_cast<WORD>(wEndSeq - wStartSeq + 1);
}

BOOL CLossRate::IsInvalid(WORD wSequenceId)
{
    if (ElapsedSeq(m_wStartSequence, wSequenceId) > kSeqWindow) {
        CM_WARNING_TRACE_THIS("CNetworkMonitor::CLossRate::IsInvalid overflow wSequenceId = "
                              << wSequenceId << ", m_wPacketReceived = " << m_wPacketReceived
                              << ",m_wStartSequence = " << m_wStartSequence);
        m_wPacketReceived = 0;
        m_wStartSequence = wSequenceId;
        return TRUE;
    }
    // Number 0 begins a new round and is itself not counted. Notify clears the history on TRUE, so
    // no span joins batches from both sides of it.
    if (wSequenceId == 0) {
        CM_INFO_TRACE_THIS("CNetworkMonitor::CLossRate::IsInvalid new round wSequenceId = "
                           << wSequenceId << ", m_wPacketReceived = " << m_wPacketReceived
                           << ",m_wStartSequence = " << m_wStartSequence);
        m_wPacketReceived = 0;
        m_wStartSequence = 1;
        return TRUE;
    }
    return FALSE;
}

CNetworkMonitorTypes::LOSS_RATE_RESULT CLossRate::Notify(WORD wSequenceId, BOOL bReset)
{
    if (bReset) {
        CM_INFO_TRACE_THIS("CNetworkMonitor::CLossRate::Notify that source already switched, so clear all status before");
        m_wPacketReceived = 1;
        ClearHistory();
        m_wStartSequence = wSequenceId;
        m_fLossRate = 0.0f;
        m_dwRemainSize = 0;
        m_count_ticker.reset();
        return LOSS_RATE_PENDING;
    }

    // The first packet of a batch sets its start, unless a surplus was carried over from the last
    // result. Packets lost between two batches still count, because the span runs from the oldest
    // batch's first number to the newest one's last.
    if (m_wPacketReceived == 0)
        m_wStartSequence = wSequenceId;
    ++m_wPacketReceived;
    if (IsInvalid(wSequenceId)) {
        ClearHistory();
        m_fLossRate = 0.0f;
        return LOSS_RATE_PENDING;
    }
    if (m_wPacketReceived < kLossBatch)
        return LOSS_RATE_PENDING;

    // From here on one clock reading serves every stopwatch.
    const int64_t nNow = low_tick_policy::now();
    PushBatch(m_wStartSequence, wSequenceId, m_wPacketReceived, nNow);
    m_wPacketReceived = 0;
    m_wStartSequence = static_cast<WORD>(wSequenceId + 1);

    if ((m_dwRemainSize != 0 && m_ReceiveHistory.size() > 10) || IsOld(m_ReceiveHistory.front(), nNow)) {
        PopOldest();
        if (m_dwRemainSize != 0)
            --m_dwRemainSize;
    }

    const bool bSecond = m_count_ticker.overtime_mills(1000, nNow);
    // After a second, a result needs the history size to differ from the number of batches carried
    // over. After 250 ms it needs at least ten batches, with at most four of them carried over.
    const bool bDue = bSecond ? m_dwRemainSize != m_ReceiveHistory.size()
                              : m_count_ticker.overtime_mills(250, nNow) && m_ReceiveHistory.size() >= 10 &&
                                    m_dwRemainSize <= 4;
    if (!bDue || m_ReceiveHistory.empty())
        return LOSS_RATE_PENDING;

    WORD wReceived = 0;
    for (const Batch& batch : m_ReceiveHistory)
        wReceived = static_cast<WORD>(wReceived + batch.m_wCount);
    const WORD wSpan = ElapsedSeq(m_ReceiveHistory.front().m_wFirst, m_ReceiveHistory.back().m_wLast);
    // With 100 packets received over a span of 120, the loss is 20 / 120, about 0.17. A zero span
    // cannot reach the division, since no count is below zero. Duplicates can push the count above
    // the span; the surplus then goes to the next batch.
    if (wReceived < wSpan) {
        m_fLossRate = static_cast<float>(static_cast<double>(wSpan - wReceived) / wSpan);
    } else {
        m_fLossRate = 0.0f;
        m_wPacketReceived = static_cast<WORD>(wReceived - wSpan);
    }

    // Below half loss, up to nine recent batches stay so that results overlap. From half upwards
    // the history is dropped and the next result rests on new packets alone.
    if (m_fLossRate < 0.5f) {
        while (!m_ReceiveHistory.empty() && (m_ReceiveHistory.size() > 9 || IsOld(m_ReceiveHistory.front(), nNow))) {
            PopOldest();
            m_dwRemainSize = static_cast<DWORD>(m_ReceiveHistory.size());
        }
    } else {
        ClearHistory();
        m_wStartSequence = wSequenceId;
        m_dwRemainSize = 0;
    }
    m_count_ticker.reset(nNow);
    return LOSS_RATE_OK;
}

CCacheForLost::CCacheForLost() : m_pMB(nullptr), m_wID(0), m_wCount(0) {}

CCacheForLost::CCacheForLost(CCacheForLost&& aOther) noexcept
    : m_pMB(aOther.m_pMB), m_wID(aOther.m_wID), m_wCount(aOther.m_wCount), m_tick(aOther.m_tick)
{
    // Ownership of the chain moves, so the source must forget it or both destructors would destroy
    // it.
    aOther.m_pMB = nullptr;
}

CCacheForLost& CCacheForLost::operator=(CCacheForLost&& aOther) noexcept
{
    if (this != &aOther) {
        Release();
        m_pMB = aOther.m_pMB;
        aOther.m_pMB = nullptr;
        m_wID = aOther.m_wID;
        m_wCount = aOther.m_wCount;
        m_tick = aOther.m_tick;
    }
    return *this;
}

CCacheForLost::~CCacheForLost()
{
    Release();
}

void CCacheForLost::Release()
{
    if (m_pMB) {
        m_pMB->DestroyChained();
        m_pMB = nullptr;
    }
}

// Takes ownership of pDuplicate and destroys the chain held before, so the two must not be the
// same chain.
void CCacheForLost::Hold(CCmMessageBlock* pDuplicate, WORD wID)
{
    Release();
    m_pMB = pDuplicate;
    m_wID = wID;
    m_wCount = 0;
    m_tick.reset();
}

BaseRTT::BaseRTT(int nSlots, int tPerSlot) : m_nPosition(0), m_tLastSlot(-1), m_nSlots(0), m_tPerSlot(0)
{
    if (nSlots <= 0 || tPerSlot <= 0) {
        QOS_ASSERT_TEXT("nSlots > 0 && tPerSlot > 0");
        return;
    }
    m_pHistory.reset(new (std::nothrow) DWORD[nSlots]);
    m_pTimes.reset(new (std::nothrow) DWORD[nSlots]);
    if (!m_pHistory || !m_pTimes) {
        m_pHistory.reset();
        m_pTimes.reset();
        return;
    }
    // The sizes are set only once both arrays exist. Otherwise the slot count stays 0, Clear does
    // nothing, Add ignores samples and GetBaseRTT returns -1.
    m_nSlots = nSlots;
    m_tPerSlot = tPerSlot;
    Clear();
}

BaseRTT::~BaseRTT() = default;

void BaseRTT::Clear()
{
    for (int i = 0; i < m_nSlots; ++i) {
        m_pHistory[i] = kEmpty;
        m_pTimes[i] = 0;
    }
    m_nPosition = 0;
    m_tLastSlot = -1;
}

void BaseRTT::Add(unsigned int sample, int now_ms)
{
    if (!m_pHistory || sample == 0)
        return;
    const DWORD dwNow = static_cast<DWORD>(now_ms);
    // The difference is taken unsigned and read as signed, so it survives a tick wrap. With 1000
    // ms slots, one opened at 5000 takes samples up to 5999 and keeps the least; 6000 opens the
    // next, overwriting the oldest once the ring is full.
    if (m_tLastSlot == -1 || static_cast<int32_t>(dwNow - static_cast<DWORD>(m_tLastSlot)) >= m_tPerSlot) {
        m_nPosition = (m_nPosition + 1) % m_nSlots;
        m_pTimes[m_nPosition] = dwNow;
        m_pHistory[m_nPosition] = sample;
        m_tLastSlot = now_ms;
    } else if (sample < m_pHistory[m_nPosition]) {
        m_pHistory[m_nPosition] = sample;
    }
}

int BaseRTT::GetBaseRTT(int last_tick, int period_ms) const
{
    if (!m_pHistory)
        return -1;
    const DWORD dwLast = static_cast<DWORD>(last_tick);
    const DWORD dwPer = static_cast<DWORD>(m_tPerSlot);
    DWORD dwCutoff = dwLast - static_cast<DWORD>(period_ms);
    // Slots carry their opening time, so a short period could miss the slot still being filled.
    // When both ends fall in one slot, the cutoff moves to its start: with 1000 ms slots, a last
    // tick of 5700 and a period of 300, it goes from 5400 to 5000.
    if (dwCutoff / dwPer == dwLast / dwPer)
        dwCutoff = dwLast / dwPer * dwPer;
    DWORD dwBest = kEmpty;
    for (int i = 0; i < m_nSlots; ++i) {
        if (m_pHistory[i] == kEmpty)
            continue;
        const DWORD t = m_pTimes[i];
        if (!QoSTimeBefore(t, dwCutoff) && !QoSTimeBefore(dwLast, t) && m_pHistory[i] < dwBest)
            dwBest = m_pHistory[i];
    }
    return dwBest == kEmpty ? -1 : static_cast<int>(dwBest);
}
