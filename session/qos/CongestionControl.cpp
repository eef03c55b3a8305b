// Congest level, growth ratio and link characteristics of the evaluator.
#include "session/qos/CongestionControl.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "session/qos/QoSPdu.h"
#include "session/qos/QoSTrace.h"

typedef CBandwidthEvaluatorTypes::CongestionControl CongestionControl;
typedef CBandwidthEvaluatorTypes::CLinkChar CLinkChar;

// The level starts above 0 because GetAdjustmentRatio cannot work with a level of 0.
CongestionControl::CongestionControl()
    : m_dwCongestLevel(11264),
      m_fCongestSection(0.2f),
      m_fCongestLevelA_g(0.75f),
      m_bUDPMode(1),
      m_degree(CONGESTION_DEGREE_NONE)
{
}

void CongestionControl::AdjustCongestLevel(DWORD dwCurBW, DWORD dwTargetBW, DWORD dwRR, DWORD minBandwidth)
{
    // A receive rate below the bandwidth pulls the sample halfway towards it: 100000 with 60000
    // received gives 80000. The sum is made in 64 bits so that it cannot overflow.
    if (dwRR < dwCurBW)
        dwCurBW = static_cast<DWORD>((static_cast<uint64_t>(dwCurBW) + dwRR) / 2);

    const double dGain = m_fCongestLevelA_g;
    // With a factor of 0.75 the level falls slowly and rises fast. From 120000 towards 80000 it
    // keeps 30000 of the 40000 gap and lands at 110000; from 60000 towards 100000 it gains 30000
    // and lands at 90000.
    if (m_dwCongestLevel > dwCurBW) {
        const DWORD dwStep = QoSTruncDword(dGain * (m_dwCongestLevel - dwCurBW));
        m_dwCongestLevel = dwCurBW + std::min<DWORD>(dwStep, m_dwCongestLevel - dwCurBW);
    } else {
        const DWORD dwStep = QoSTruncDword(dGain * (dwCurBW - m_dwCongestLevel));
        // The second operand is the room left in a DWORD, so the sum cannot wrap.
        m_dwCongestLevel += std::min<DWORD>(dwStep, 0xFFFFFFFFu - m_dwCongestLevel);
    }

    // For a target of 50000 the level may reach 100000 in UDP mode and 200000 otherwise. The floor
    // is applied after this cap, so the minimum bandwidth wins if the two conflict.
    const uint64_t nCap = static_cast<uint64_t>(dwTargetBW) * (m_bUDPMode ? 2 : 4);
    if (m_dwCongestLevel > nCap)
        m_dwCongestLevel = static_cast<DWORD>(nCap);
    if (m_dwCongestLevel < minBandwidth)
        m_dwCongestLevel = minBandwidth;
}

void CongestionControl::Trigger(DWORD dwCurBW, DWORD dwTargetBW, float /*fLossRate*/, float /*fInsLossRate*/,
                                DWORD nReceivedRate, DWORD minBandwidth)
{
    const DWORD dwOld = m_dwCongestLevel;
    AdjustCongestLevel(dwCurBW, dwTargetBW, nReceivedRate, minBandwidth);
    PredictDuration(dwTargetBW, dwOld, m_dwCongestLevel, 0);
}

// Does nothing, so the new congest level is the whole effect of Trigger.
void CongestionControl::PredictDuration(DWORD, DWORD, DWORD, BOOL) {}

void CongestionControl::RestoreCongestLevel(DWORD dwCongestLevel, DWORD /*dwCurBW*/)
{
    // Takes the saved level as it is, without the smoothing, cap or floor of AdjustCongestLevel.
    m_dwCongestLevel = dwCongestLevel;
}

float CongestionControl::GetAdjustmentRatio(DWORD bandwidth, float fLossRate)
{
    // Written as a negated comparison so that a NaN section is refused as well.
    if (!(m_fCongestSection > 0.0f)) {
        QOS_ASSERT_TEXT("m_fCongestSection > 0.0f");
        return 0.0f;
    }
    if (m_dwCongestLevel == 0) {
        QOS_ASSERT_TEXT("m_dwCongestLevel > 0");
        return 0.0f;
    }
    // The unsigned difference is read back as signed, so 90000 against a level of 100000 gives
    // -10000 and then a distance of 10000.
    const int64_t nDiff = static_cast<int32_t>(bandwidth - m_dwCongestLevel);
    const double d = static_cast<double>(nDiff < 0 ? -nDiff : nDiff);
    const float g1 = static_cast<float>(d / (2.0 * m_dwCongestLevel));
    const float x = static_cast<float>(d / m_dwCongestLevel);
    const float g3 = x * x * x * x / m_fCongestSection;
    // Growth is smallest near the congest level. At a level of 100000 and a section of 0.2, a
    // bandwidth of 120000 gives g1 0.1 and g3 0.008, so 0.008 is used; at 150000 they are 0.25 and
    // 0.3125, and the limits below cut 0.25 down.
    float fRatio = std::min(g1, g3);
    if (m_bUDPMode) {
        // Loss lowers the cap: a loss rate of 0.10 leaves 0.05, and from 0.145 upwards the cap
        // stays at 0.005. The negated test catches a NaN loss rate too.
        float fCap = 0.15f - fLossRate;
        if (!(fCap >= 0.005f))
            fCap = 0.005f;
        else if (fCap > 0.15f)
            fCap = 0.15f;
        fRatio = std::max(fRatio, 0.005f);
        fRatio = std::min(fRatio, fCap);
    } else {
        fRatio = std::max(fRatio, 0.0025f);
        fRatio = std::min(fRatio, 0.02f);
    }
    return fRatio;
}

void CongestionControl::CheckDegree(WORD aStat)
{
    // Severe is tested first and so wins when both bits are set. Each call replaces the degree, so
    // a state with neither bit returns it to none.
    if (aStat & ADJUST_SEVERE)
        m_degree = CONGESTION_DEGREE_SEVERE;
    else if (aStat & ADJUST_DOWN)
        m_degree = CONGESTION_DEGREE_SLIGHT;
    else
        m_degree = CONGESTION_DEGREE_NONE;
}

CLinkChar::CLinkChar(bool bIsUdp, const void* pOwner)
    : m_bIsUdp(bIsUdp),
      m_IsShaped(false),
      m_bCongested(false),
      m_blossy(false),
      m_loss(0.0f),
      m_ipv("v4"),
      m_pSink(nullptr),
      m_bReported(false),
      m_pOwner(pOwner)
{
}

void CLinkChar::OnRecvRate(int nRate)
{
    m_bwStat.Push(nRate);
}

void CLinkChar::OnRTT(int nRTT)
{
    if (m_bIsUdp)
        m_rttStat.Push(nRTT);
}

void CLinkChar::OnJitter(int nJitter)
{
    if (m_bIsUdp)
        m_jitterStat.Push(nJitter);
}

void CLinkChar::CheckShaped()
{
    // Shaping needs both signs: an RTT spread over 50 and a jitter peak over 50. RTTs from 40 to
    // 120 with a jitter peak of 60 qualify; with a peak of 30 the flag stays as it was.
    const double dRttVar = m_rttStat.Max() - m_rttStat.Min();
    CM_INFO_TRACE("CBandwidthEvaluator, CheckShaped: rtt_var = " << dRttVar << " this=" << Owner());
    if (dRttVar > 50) {
        const double dJitterMax = m_jitterStat.Max();
        CM_INFO_TRACE("CBandwidthEvaluator, CheckShaped: jitter_max = " << dJitterMax << " this=" << Owner());
        if (dJitterMax > 50)
            m_IsShaped = true;
    }
}

void CLinkChar::OnCongestion()
{
    // Only the first congestion is judged, so the shaping verdict is not reconsidered on later
    // calls.
    if (m_bCongested)
        return;
    CM_INFO_TRACE("CBandwidthEvaluator::CLinkChar::OnCongestion" << " this=" << Owner());
    CheckShaped();
    m_bCongested = true;
}

void CLinkChar::OnLossyLink(bool bloss, float loss)
{
    if (!m_bCongested)
        QOS_ASSERT_TEXT("m_bCongested");
    m_blossy = bloss;
    m_loss = loss;
    // The loss values above are stored in any case, but the report goes out once at most and not
    // before congestion was seen.
    if (!m_bCongested || m_bReported)
        return;

    CQoSAwareLog log(CQoSAwareLog::LOG_CHARACTER, 1, GetLinkCharLog());
    CCmMessageBlock mb(log.GetLength());
    log.Encode(mb);
    if (log.IsOK() && m_pSink) {
        CM_INFO_TRACE("CBandwidthEvaluator, SEND CQoSAwareLog::LOG_CHARACTER, " << log.GetLog() << " this=" << Owner());
        m_pSink->OnFeedback(mb, 0);
        // Set only after the log was handed to the sink. If encoding fails or no sink is set, a
        // later call tries again.
        m_bReported = true;
    } else {
        CM_WARNING_TRACE("CBandwidthEvaluator::CLinkChar::OnLossyLink, link characteristics not sent, m_pSink="
                         << static_cast<const void*>(m_pSink) << " this=" << Owner());
    }
}

CCmString CLinkChar::GetLinkCharLog() const
{
    std::ostringstream os;
    os << "bandwidth=" << m_bwStat.Max();
    if (m_bIsUdp) {
        // The smaller of the two peaks stands for the queue size, and the cast drops the fraction:
        // a jitter peak of 60.7 with an RTT peak of 120 is logged as 60.
        const double dQueue = std::min(m_jitterStat.Max(), m_rttStat.Max());
        os << ",limittype=" << (m_IsShaped ? "shape" : "police") << ",queuesize=" << static_cast<long long>(dQueue)
           << ",lossylink=" << m_loss;
    }
    return CCmString(os.str().c_str());
}
