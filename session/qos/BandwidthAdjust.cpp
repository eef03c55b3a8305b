// The bandwidth decision of one adjustment cycle: severe congestion, the TCP
// and UDP decreases with the UDP confirmation window and roll back, damped
// increases paced while probing, and holds.
#include <algorithm>

#include "session/qos/BandwidthEvaluator.h"
#include "session/qos/QoSTrace.h"

namespace {

const DWORD MIN_UDP_INC_GAP = 384;
const DWORD MIN_TCP_INC_GAP = 128;
const double sfMapBW = 38400.0;

// One rate is enough, and both limits are exclusive: an fLossRate of exactly 0.4 with an
// fInsLossRate of exactly 0.5 does not count as heavy.
bool IsHeavyLoss(float fLossRate, float fInsLossRate)
{
    return fInsLossRate > 0.5f || fLossRate > 0.4f;
}

// Compares b with the room left above a, because a + b itself could wrap. For a = 0xFFFFFFF0 and b
// = 0x20 the room is 0xF, so the result is 0xFFFFFFFF.
DWORD SaturatingAdd(DWORD a, DWORD b)
{
    return b > 0xFFFFFFFFu - a ? 0xFFFFFFFFu : a + b;
}

}  // namespace

// nLine is the caller's line, so the trace shows which path reported the link as not lossy.
void CBandwidthEvaluator::LinkClean(int nLine)
{
    CM_INFO_TRACE_THIS("OnLossyLink(false, 0), line:" << nLine);
    m_linkchar.OnLossyLink(false, 0);
}

void CBandwidthEvaluator::LinkLossy(float fLossRate, int nLine)
{
    CM_INFO_TRACE_THIS("OnLossyLink(true, " << fLossRate << "), line:" << nLine);
    m_linkchar.OnLossyLink(true, fLossRate);
}

// Goes back to the oldest record, the state before the first recorded decrease, so one call undoes
// the whole series. If 100000 was cut to 75000 and then to 60000, it returns to 100000. At least
// one record must exist, and callers clear the list only afterwards.
void CBandwidthEvaluator::RollBackUdpDecrease()
{
    const UdpAdjustSnapshot& oldest = m_UdpAdjustSnapshot.front();
    m_dwBandwidth = oldest.m_dwBW;
    m_congestionControl.RestoreCongestLevel(oldest.m_dwCongestLevel, m_dwBandwidth);
}

// CompositiveStat carries the requested action in and the outcome out. The decrease helpers return
// true when the common tail should apply the target, and false when they have already settled
// bandwidth and status themselves. Each case ends in AdjustEpilogue, so the monitors get the final
// status, not the requested one.
void CBandwidthEvaluator::Adjust(WORD& CompositiveStat, DWORD dwReceiveRate, float fLossRate, float fInsLossRate)
{
    CCmMutexGuardT<CCmMutexNullSingleThread> guard(m_Mutex);

    float fUpLimite = 0.1f;
    // The headroom over the input rate widens near the minimum, so that a small stream can still
    // grow. With a minimum of 11264, a bandwidth of 20000 lies within 22528 and gets 0.2; an input
    // rate of 20000 then gives a limit of 24000. The 64-bit product keeps the doubling from
    // wrapping.
    if (m_dwBandwidth <= m_dwMinBandwidth)
        fUpLimite = 0.35f;
    else if (static_cast<uint64_t>(m_dwBandwidth) <= 2ull * m_dwMinBandwidth)
        fUpLimite = 0.2f;
    AdjustCall call;
    // The target starts at the current bandwidth, so a path that computes no target of its own
    // leaves the bandwidth unchanged.
    call.dwTargetBandwidth = m_dwBandwidth;
    call.dwUpLimitation = QoSTruncDword((1.0 + fUpLimite) * m_dwInputStreamRate);
    call.dwProbingAdjustInterval = 0;

    switch (CompositiveStat) {
    case ADJUST_SEVERE: {
        // The old value is kept because AdjustCongestLevel takes both ends of the change.
        const DWORD dwOld = m_dwBandwidth;
        m_dwBandwidth = std::max(dwReceiveRate, m_dwMinBandwidth);
        m_congestionControl.AdjustCongestLevel(dwOld, m_dwBandwidth, dwReceiveRate, m_dwMinBandwidth);
        if (m_pOscDamper)
            m_pOscDamper->Decrease(m_dwBandwidth);
        break;
    }
    case ADJUST_DOWN:
    case ADJUST_DROP:
        if (m_bUDPMode ? AdjustDecreaseUdp(CompositiveStat, call, dwReceiveRate, fLossRate, fInsLossRate)
                       : AdjustDecreaseTcp(CompositiveStat, call, dwReceiveRate, fLossRate, fInsLossRate))
            AdjustDecreaseTail(CompositiveStat, call);
        break;
    case ADJUST_UP:
        AdjustIncrease(CompositiveStat, call, fLossRate, fInsLossRate);
        break;
    default:
        AdjustHold(CompositiveStat, call, fLossRate, fInsLossRate);
        break;
    }
    AdjustEpilogue(CompositiveStat);
}

// Only computes the target; AdjustDecreaseTail writes it. A drop halves the bandwidth, a plain
// decrease takes off m_fDecreaseStep, and neither result may exceed the output rate.
bool CBandwidthEvaluator::AdjustDecreaseTcp(WORD& stat, AdjustCall& call, DWORD dwReceiveRate, float fLossRate,
                                            float fInsLossRate)
{
    const double dFactor = stat == ADJUST_DROP ? 0.5 : 1.0 - m_fDecreaseStep;
    call.dwTargetBandwidth = std::min(QoSTruncDword(m_dwBandwidth * dFactor), m_dwOutputStreamRate);
    const double dLossPart = 1.0 - std::max(fInsLossRate, 0.15f);
    // The receive rate bounds the target from above. With an output rate of 90000, a receive rate
    // of 40000 and no loss, the larger of 32000 and about 76500 is taken, and it stays below the
    // cap of 80000. A target of 90000 would thus become about 76500.
    const DWORD dwRcvLimitation =
        std::min(QoSTruncDword(2.0 * dwReceiveRate),
                 std::max(QoSTruncDword(0.8 * dwReceiveRate), QoSTruncDword(dLossPart * m_dwOutputStreamRate)));
    call.dwTargetBandwidth = std::max(std::min(call.dwTargetBandwidth, dwRcvLimitation), m_dwMinBandwidth);
    m_congestionControl.Trigger(m_dwBandwidth, call.dwTargetBandwidth, fLossRate, fInsLossRate, dwReceiveRate,
                                m_dwMinBandwidth);
    LinkClean(__LINE__);
    return true;
}

// Decreases here are provisional when the loss is notable: each one is recorded, and once the
// window has passed the loss tells whether they helped. If not, the loss is taken as a property of
// the link and the old bandwidth returns.
bool CBandwidthEvaluator::AdjustDecreaseUdp(WORD& stat, AdjustCall& call, DWORD dwReceiveRate, float fLossRate,
                                            float fInsLossRate)
{
    // Heavy loss turns the switch back on, so the decrease goes ahead even after an earlier roll
    // back had turned it off.
    if (IsHeavyLoss(fLossRate, fInsLossRate)) {
        m_bUdpAdjustSwitch = TRUE;
        if (m_dwBandwidth > m_dwInputStreamRate)
            m_dwBandwidth = m_dwInputStreamRate;
        m_dwBandwidth = std::max(m_dwBandwidth, m_dwMinBandwidth);
        ApplyGeneUpdate(TRUE);
    }
    // With the switch off, a decrease request is answered without lowering the bandwidth; only the
    // status is rewritten.
    if (!m_bUdpAdjustSwitch) {
        stat = m_dwBandwidth > call.dwUpLimitation ? static_cast<WORD>(stat | ADJUST_REACH_MAX) : 0;
        return false;
    }

    m_dwUdpReceiveRate = QoSTruncDword(0.95 * dwReceiveRate);
    const DWORD dwCap = QoSTruncDword(2.0 * m_dwUdpReceiveRate);
    // The window starts with the first decrease of a series. Later recorded ones do not restart
    // it, so they share one deadline.
    if (m_UdpAdjustSnapshot.empty())
        m_UdpAdjustTick.reset();
    const double dLossPart = 1.0 - std::max(fInsLossRate, 0.15f);
    // For a receive rate of 50000, an output rate of 100000 and an fInsLossRate of 0.25, the start
    // is 47500, the cap 95000 and the loss part 75000, so 75000 results. The next statement also
    // demands at least a 5 percent cut, unless the minimum is higher.
    m_dwUdpReceiveRate =
        std::min(dwCap, std::max(m_dwUdpReceiveRate, QoSTruncDword(dLossPart * m_dwOutputStreamRate)));
    m_dwUdpReceiveRate =
        std::max(std::min(m_dwUdpReceiveRate, QoSTruncDword(0.95 * m_dwBandwidth)), m_dwMinBandwidth);

    if (m_UdpAdjustTick.elapsed_sec() < static_cast<int64_t>(m_dwSnapshotLimitation)) {
        if (m_UdpAdjustSnapshot.size() > 3) {
            // The window allows four decreases; later ones wait for it to close.
            stat = ADJUST_DOWN;
            return false;
        }
        // The record must be taken before the bandwidth changes, since it holds the values to
        // return to. At a loss of 0.15 or less the decrease still happens but leaves no record.
        if (fLossRate > 0.15f)
            m_UdpAdjustSnapshot.push_back(
                UdpAdjustSnapshot{m_dwBandwidth, m_congestionControl.GetCongestLevel(), std::max(fLossRate, fInsLossRate)});
        call.dwTargetBandwidth = m_dwUdpReceiveRate;
        m_congestionControl.Trigger(m_dwBandwidth, call.dwTargetBandwidth, fLossRate, fInsLossRate, dwReceiveRate,
                                    m_dwMinBandwidth);
        stat = ADJUST_DOWN;
    } else if (!m_UdpAdjustSnapshot.empty()) {
        // The decrease has to halve the worst recorded loss. With records of 0.2 and 0.3, a
        // current loss of 0.16 rolls back, while 0.1 confirms.
        float fMaxLossRate = 0.0f;
        for (const UdpAdjustSnapshot& s : m_UdpAdjustSnapshot)
            fMaxLossRate = std::max(fMaxLossRate, s.m_fLossRate);
        if (fLossRate > 0.5f * fMaxLossRate) {
            RollBackUdpDecrease();
            CM_INFO_TRACE_THIS("CBandwidthEvaluator::Adjust has no effect on the loss rate, roll back BW to "
                               << m_dwBandwidth);
            LinkLossy(fLossRate, __LINE__);
            m_UdpAdjustSnapshot.clear();
            // With the switch off, the next UDP decrease request does not repeat a cut that has
            // just proved useless.
            m_bUdpAdjustSwitch = FALSE;
            stat = ADJUST_RESTORE;
            return false;
        }
        CM_INFO_TRACE_THIS("CBandwidthEvaluator::Adjust has affect on the loss rate, confirm the bandwidth "
                           << m_dwBandwidth);
        // On confirmation the target is still the bandwidth from the start of the call, so the
        // tail makes no further cut.
        m_UdpAdjustSnapshot.clear();
        LinkClean(__LINE__);
        ApplyGeneUpdate(FALSE);
        m_bUdpAdjustSwitch = TRUE;
    }
    if (m_UdpAdjustSnapshot.empty())
        LinkClean(__LINE__);
    return true;
}

// Lowers only: a target at or above the current bandwidth changes nothing. A drop status is kept,
// so that it stays distinct from a plain decrease.
void CBandwidthEvaluator::AdjustDecreaseTail(WORD& stat, const AdjustCall& call)
{
    if (m_dwBandwidth > call.dwTargetBandwidth)
        m_dwBandwidth = call.dwTargetBandwidth;
    if (m_pOscDamper)
        m_pOscDamper->Decrease(m_dwBandwidth);
    if (!(stat & ADJUST_DROP))
        stat = ADJUST_DOWN;
}

void CBandwidthEvaluator::AdjustIncrease(WORD& stat, AdjustCall& call, float fLossRate, float fInsLossRate)
{
    // A pending UDP decrease must be settled before any increase, or the loss could no longer be
    // tied to that decrease.
    if (m_bUDPMode) {
        const int64_t nEpisodeSec = m_UdpAdjustTick.elapsed_sec();
        if (!m_UdpAdjustSnapshot.empty()) {
            const float fOldLoss = m_UdpAdjustSnapshot.front().m_fLossRate;
            // Success can be accepted after a quarter of the window. With a window of 60 seconds
            // and a first recorded loss of 0.3, that means 15 seconds and a loss below 0.15. Here
            // the oldest record counts, not the worst one.
            if (nEpisodeSec >= static_cast<int64_t>(m_dwSnapshotLimitation / 4) && fLossRate < 0.5f * fOldLoss) {
                if (CQoSControlManangerDefs::IsExportTrace())
                    CM_INFO_TRACE_THIS("CBandwidthEvaluator::Adjust loss rate has been down after downgrade "
                                       "bandwidth, current loss = "
                                       << fLossRate << ", adjust loss = " << fOldLoss);
                LinkClean(__LINE__);
                m_UdpAdjustSnapshot.clear();
            } else if (nEpisodeSec >= static_cast<int64_t>(m_dwSnapshotLimitation)) {
                RollBackUdpDecrease();
                CM_INFO_TRACE_THIS("CBandwidthEvaluator::Adjust has no affect on the loss rate, rollback "
                                   << m_dwBandwidth << ", current = " << fLossRate
                                   << ", adjust lossrate = " << fOldLoss);
                m_UdpAdjustSnapshot.clear();
                m_bUdpAdjustSwitch = FALSE;
                stat = ADJUST_RESTORE;
                LinkLossy(fLossRate, __LINE__);
                ApplyGeneUpdate(FALSE);
                return;
            } else {
                if (CQoSControlManangerDefs::IsExportTrace())
                    CM_INFO_TRACE_THIS("CBandwidthEvaluator::Adjust loss rate has been down but not enough, avg "
                                       "loss = "
                                       << fLossRate << ", adjust loss = " << fOldLoss
                                       << ", need more time to confirm");
                // Still undecided: the bandwidth is held and the status says decrease, although an
                // increase was requested.
                stat = ADJUST_DOWN;
                return;
            }
        }
        if ((fInsLossRate <= 0.002f || fLossRate <= 0.05f) && !m_bUdpAdjustSwitch) {
            LinkClean(__LINE__);
            CM_INFO_TRACE_THIS("CBandwidthEvaluator::Adjust loss rate has been down very low, enable adjust switch");
            m_bUdpAdjustSwitch = TRUE;
        }
    }

    if (m_bEnoughBW && m_dwBandwidth > m_dwInputStreamRate) {
        stat |= ADJUST_REACH_MAX;
        return;
    }

    if (m_bUdpAdjustSwitch) {
        const float g = m_congestionControl.GetAdjustmentRatio(m_dwBandwidth, fLossRate);
        if (m_pOscDamper) {
            DWORD dwDampingFactor = m_pOscDamper->GetDampingFactor();
            // A factor of 0 would divide by zero below.
            if (dwDampingFactor == 0)
                dwDampingFactor = 1;
            const DWORD dwGDelta = QoSTruncDword(static_cast<double>(m_dwBandwidth) * g);
            const DWORD dwMinStep = m_bUDPMode ? MIN_UDP_INC_GAP : MIN_TCP_INC_GAP;
            // The minimum applies before damping. In UDP mode at 20000, a raw step of 156 is
            // lifted to 384, and a factor of 4 leaves 96, giving a target of 20096. A result of 0
            // is replaced by 1, so damping cannot stop growth entirely.
            const DWORD dwDelta = std::max(dwGDelta, dwMinStep);
            const DWORD dwDampedDelta = dwDelta / dwDampingFactor;
            call.dwTargetBandwidth = SaturatingAdd(m_dwBandwidth, dwDampedDelta ? dwDampedDelta : 1);
            if (CQoSControlManangerDefs::IsExportTrace())
                CM_INFO_TRACE_THIS("CBandwidthEvaluator::Adjust UP: g = "
                                   << g << ", gDelta = " << dwGDelta << ", dwDelta = " << dwDelta
                                   << ", dwDampingFactor = " << dwDampingFactor << ", dwDampedDelta = "
                                   << dwDampedDelta << ", dwTargetBandwidth = " << call.dwTargetBandwidth);
        }
        if (m_bProbing) {
            const float fSmallRatio = m_bUDPMode ? 0.005f : 0.0025f;
            if (m_congestionControl.GetCongestLevel() <= 30720 || g <= fSmallRatio)
                call.dwProbingAdjustInterval = 0;
            else
                call.dwProbingAdjustInterval = (m_bUDPMode && g >= 0.15f) ? 700 : 500;
            CM_INFO_TRACE_THIS("CBandwidthEvaluator::Adjust,dwProbingAdjustInterval = " << call.dwProbingAdjustInterval);
        }
    }

    // While probing, a step is applied only after the interval has passed; otherwise the bandwidth
    // stays as it is. The tick restarts on each application, also when not probing.
    if (!m_bProbing || m_ProbingAdjustTick.overtime_mills(call.dwProbingAdjustInterval)) {
        m_ProbingAdjustTick.reset();
        if (call.dwTargetBandwidth > call.dwUpLimitation) {
            call.dwTargetBandwidth = call.dwUpLimitation;
            stat |= ADJUST_REACH_MAX;
        }
        // Even a target clamped to the limit cannot lower the bandwidth here; it is only reported
        // as having reached the maximum.
        if (m_dwBandwidth < call.dwTargetBandwidth)
            m_dwBandwidth = call.dwTargetBandwidth;
        else
            stat |= ADJUST_REACH_MAX;
    }
    if (m_pOscDamper)
        m_pOscDamper->Increase(m_dwBandwidth);
}

// Does not change the bandwidth. It can confirm a pending decrease early, but an expired window is
// rolled back only by the increase and decrease paths.
void CBandwidthEvaluator::AdjustHold(WORD& stat, const AdjustCall& call, float fLossRate, float fInsLossRate)
{
    if (m_bUDPMode) {
        if (!m_UdpAdjustSnapshot.empty()) {
            const float fOldLoss = m_UdpAdjustSnapshot.front().m_fLossRate;
            if (m_UdpAdjustTick.elapsed_sec() >= static_cast<int64_t>(m_dwSnapshotLimitation / 4) &&
                fLossRate < 0.5f * fOldLoss) {
                if (CQoSControlManangerDefs::IsExportTrace())
                    CM_INFO_TRACE_THIS("CBandwidthEvaluator::Adjust loss rate has been down after down grade "
                                       "bandwidth, avg loss = "
                                       << fLossRate << ", adjust loss = " << fOldLoss);
                m_UdpAdjustSnapshot.clear();
                LinkClean(__LINE__);
                ApplyGeneUpdate(FALSE);
            } else {
                stat = ADJUST_DOWN;
                return;
            }
        }
        if (IsHeavyLoss(fLossRate, fInsLossRate))
            ApplyGeneUpdate(TRUE);
        if (fLossRate <= 0.002f && !m_bUdpAdjustSwitch) {
            CM_INFO_TRACE_THIS("CBandwidthEvaluator::Adjust loss rate has been down very low, enable adjust switch");
            LinkClean(__LINE__);
            m_bUdpAdjustSwitch = TRUE;
        }
    }
    // A rising round trip time re-enables adjustment, so that a following decrease request is not
    // ignored.
    if (stat == ADJUST_RTT_RISE && !m_bUdpAdjustSwitch)
        m_bUdpAdjustSwitch = TRUE;
    if (m_dwBandwidth > call.dwUpLimitation)
        stat |= ADJUST_REACH_MAX;
    else if (stat != ADJUST_RTT_RISE)
        stat = 0;
}

void CBandwidthEvaluator::AdjustEpilogue(WORD stat)
{
    m_bDropFlag = FALSE;
    // The window for later checks follows from the new bandwidth: 25600 gives 38400 / 25600 * 60 =
    // 90 seconds, and 11264 would give about 204, which is cut to 120. The zero test protects the
    // division.
    if (m_bUDPMode && stat != 0 && m_dwBandwidth != 0) {
        // Lower bandwidths get longer confirmation windows, 60 to 120 seconds.
        if (m_dwBandwidth > sfMapBW)
            m_dwSnapshotLimitation = 60;
        else
            m_dwSnapshotLimitation = std::min<DWORD>(120, QoSTruncDword(sfMapBW / m_dwBandwidth * 60.0));
    }
    ApplyStatUpdate(stat);
}
