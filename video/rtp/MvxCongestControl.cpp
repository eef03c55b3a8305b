// Congestion control: one bandwidth decision per receiver statistics report.
#include "video/rtp/MvxCongestControl.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "video/platform/MvxTrace.h"

namespace {

// Step and factor of the last bandwidth change, for the decision's trace
// line only; one pair per thread, as each control runs on one thread.
thread_local double g_s = 0.0;
// CorrCaled sets the pair and DoDec clears it after tracing, so a report that changes no rate
// traces zeros.
thread_local double g_fs = 0.0;

// A non-negative double product truncated toward zero, low 32 bits kept.
uint32_t MvxTrunc32(double v)
{
    // Converting a double beyond the uint32_t range directly is undefined, so the value passes
    // through int64_t, whose conversion to uint32_t wraps.
    return static_cast<uint32_t>(static_cast<int64_t>(v));
}

}  // namespace

// On failure pInstance keeps its old value, so the caller must test the result before using it.
// The caller owns the new control, but the control does not own the sink, which has to stay alive
// while reports arrive.
long IMvxCongestControlManger::CreateInstance(IMvxCongestControl*& pInstance, IMvxCongestControlSink* pSink,
                                              DWORD dwMaxBw, DWORD dwMinBw, DWORD dwInitBw)
{
    if (!pSink) {
        MVX_ERROR_TRACE("IMvxCongestControlManger::CreateInstance, Sink: Null");
        return -1;
    }
    MVX_INFO_TRACE("IMvxCongestControlManger::CreateInstance, Sink: " << static_cast<const void*>(pSink));
    CMvxCongestControlEx* p = new (std::nothrow) CMvxCongestControlEx(dwMaxBw, dwMinBw, dwInitBw);
    if (!p) {
        MVX_ERROR_TRACE("IMvxCongestControlManger::CreateInstance, Create Error");
        return -1;
    }
    p->SetSink(pSink);
    pInstance = p;
    return 0;
}

void IMvxCongestControlManger::DestroyInstance(IMvxCongestControl*& pInstance)
{
    MVX_INFO_TRACE("IMvxCongestControlManger::DestroyInstance");
    // Deleting null does nothing, and the reference is cleared below, so a second call only
    // traces.
    delete pInstance;
    pInstance = nullptr;
}

// The minimum delay starts at 0 with a delay unit of 20 ms, which gives usable levels before a
// baseline exists. The initial rate counts as already reported, so the sink hears only of rates
// that differ from it.
CMvxCongestControlEx::CMvxCongestControlEx(DWORD dwMaxBw, DWORD dwMinBw, DWORD dwInitBw)
    : m_pSink(nullptr),
      m_bStarted(FALSE),
      m_dwDelay(0),
      m_dwLastDelay(0),
      m_dwMinDelay(0),
      m_dwJitter(0),
      m_dwLastJitter(0),
      m_dwLossRate(0),
      m_dwLastLR(0),
      m_dwCriticalLR(400),
      m_dwConnMode(0),
      m_dwCaledCritiBW(0),
      m_dwMaxBW(dwMaxBw),
      m_dwMinBW(dwMinBw),
      m_dwBandWidth(dwInitBw),
      m_dwLastReportedBw(dwInitBw),
      m_dwStatisBW(0),
      m_dwDelayResultion(MVX_DELAY_MIN_UNIT),
      m_bUpdateMinDelay(FALSE),
      m_dwDecNums(0),
      m_dwConnId(0)
{
    MVX_INFO_TRACE("CMvxCongestControlEx::CMvxCongestControlEx, this: " << static_cast<const void*>(this));
}

CMvxCongestControlEx::~CMvxCongestControlEx()
{
    MVX_INFO_TRACE("CMvxCongestControlEx::~CMvxCongestControlEx, this: " << static_cast<const void*>(this));
    m_pSink = nullptr;
}

// The start flag and the learned values are not touched here; a null sink leaves mode and sink as
// they were.
void CMvxCongestControlEx::Initalize(int conn_type, IMvxCongestControlSink* _sink)
{
    MVX_ASSERTE_RETURN_VOID(_sink);
    MVX_INFO_TRACE("CMvxCongestControlEx::Initalize: conn_type: " << conn_type << ", Sink: "
                   << static_cast<const void*>(_sink) << ", this: " << static_cast<const void*>(this));
    m_dwConnMode = static_cast<uint32_t>(conn_type);
    m_pSink = _sink;
}

// Clearing the start flag makes the next report a seeding one again. Bandwidth, minimum delay,
// remembered critical rate and counters are kept.
void CMvxCongestControlEx::UnInitalize()
{
    MVX_INFO_TRACE("CMvxCongestControlEx::UnInitalize, this: " << static_cast<const void*>(this));
    m_bStarted = FALSE;
    m_pSink = nullptr;
}

// The default rate is stored without clamping, so it should lie between the two limits.
// m_dwLastReportedBw is not changed, so the next decision that moves the rate compares its result
// with the last value the sink was told.
void CMvxCongestControlEx::SetNetwork(MvxNetworkSetting& _network)
{
    m_dwMinBW = _network.m_dwMinBw;
    m_dwBandWidth = _network.m_dwDefBw;
    m_dwMaxBW = _network.m_dwMaxBw;
    m_dwConnMode = _network.m_dwConnType;
    MVX_INFO_TRACE("CMvxCongestControlEx::SetNetwork, MinBw: "
                   << m_dwMinBW << ", MaxBw: " << m_dwMaxBW << ", DefBw: " << m_dwBandWidth
                   << ", ConnType: " << m_dwConnMode << ", this: " << static_cast<const void*>(this));
}

void CMvxCongestControlEx::SetSink(IMvxCongestControlSink* _sink)
{
    MVX_INFO_TRACE("CMvxCongestControlEx::SetSink, " << static_cast<const void*>(_sink)
                                                      << ", this: " << static_cast<const void*>(this));
    m_pSink = _sink;
}

void CMvxCongestControlEx::SetOption(int option, void* value)
{
    if (!value)
        return;
    // The pointer is read as a uint32_t for each option, so it must point to at least four aligned
    // bytes.
    const uint32_t v = *static_cast<uint32_t*>(value);
    switch (option) {
    case MVX_MM_OPT_CONN_TYPE:
        MVX_INFO_TRACE("CMvxCongestControlEx::SetOption, ConnType: " << v);
        m_dwConnMode = v;
        break;
    case MVX_MM_OPT_MAX_BITRATE:
        MVX_INFO_TRACE("CMvxCongestControlEx::SetOption, MaxBw: " << v);
        m_dwMaxBW = v;
        break;
    case MVX_MM_OPT_MIN_BITRATE:
        MVX_INFO_TRACE("CMvxCongestControlEx::SetOption, MinBw: " << v);
        m_dwMinBW = v;
        break;
    case MVX_MM_OPT_INIT_BITRATE:
        MVX_INFO_TRACE("CMvxCongestControlEx::SetOption, Bw: " << m_dwBandWidth << " " << v);
        // A rate set from outside goes through the clamp and the check for a running series of
        // decreases.
        UpdateBandWidth(v);
        break;
    case MVX_MM_OPT_CRITICAL_LR:
        MVX_INFO_TRACE("CMvxCongestControlEx::SetOption, CritiLR: " << v);
        m_dwCriticalLR = v;
        break;
    case MVX_MM_OPT_PEER_RECVED_RATE:
        MVX_INFO_TRACE("CMvxCongestControlEx::SetOption, RecvedBw: " << v);
        // Holds only until the next report, which overwrites it with its own received rate.
        m_dwStatisBW = v;
        break;
    case MVX_MM_OPT_CONN_IDENTFY:
        m_dwConnId = v;
        break;
    default:
        MVX_INFO_TRACE("CMvxCongestControlEx::SetOption, Error");
        break;
    }
}

// Converts milliseconds to whole delay units, rounding down: with a unit of 20, 119 ms becomes 5.
// Small delay noise inside one unit therefore disappears from the comparisons.
uint32_t CMvxCongestControlEx::GetDelayVal(uint32_t _val) const
{
    MVX_ASSERTE_RETURN(m_dwDelayResultion, 100);
    return _val / m_dwDelayResultion;
}

// Below this level the rate may rise. It is twice the minimum delay, at least 100 ms, and from
// 1000 ms on the minimum plus 1000, which joins the doubled value without a jump. A minimum of 40
// ms with unit 20 gives max(80, 100) / 20 = 5.
uint32_t CMvxCongestControlEx::AcceptDelay() const
{
    if (m_dwMinDelay < MVX_HEV_DELAY)
        return GetDelayVal(std::max(MVX_INIT_ACCE_COEFF * m_dwMinDelay, MVX_DEFAULT_ACCEPT_DELAY));
    if (m_dwMinDelay < MVX_SPI_DELAY)
        return GetDelayVal(MVX_INIT_ACCE_COEFF * m_dwMinDelay);
    return GetDelayVal(m_dwMinDelay + MVX_SPI_DELAY);
}

// The argument is already in units, so the first branch must not divide again: an accept level of
// 5 gives 15 >> 2 = 3. The second branch starts from milliseconds and converts.
uint32_t CMvxCongestControlEx::NearCongestDelay(uint32_t dwAcceptDelay) const
{
    if (m_dwMinDelay < MVX_SPI_DELAY)
        return (3 * dwAcceptDelay) >> 2;
    return GetDelayVal(m_dwMinDelay + MVX_HEV_DELAY);
}

// Above this level a delay that is not falling can force a decrease. The cap of 1500 ms makes the
// first range meet the second, as 3 * 500 is also 1500. A minimum of 40 ms with unit 20 gives 250
// / 20 = 12.
uint32_t CMvxCongestControlEx::CritiDelay() const
{
    if (m_dwMinDelay < MVX_HEV_DELAY)
        return GetDelayVal(std::min(std::max(MVX_INIT_CRI_COFF * m_dwMinDelay, MVX_DEFAULT_CRITICAL_DELAY), 1500u));
    if (m_dwMinDelay < MVX_SPI_DELAY)
        return GetDelayVal(MVX_HIGHER_CRI_COEFF * m_dwMinDelay);
    return GetDelayVal(m_dwMinDelay + 2 * MVX_SPI_DELAY);
}

// Keeps the lowest delay seen as the baseline for all levels; once set, it can only fall.
void CMvxCongestControlEx::SetMinDelay(uint32_t _delay, uint32_t _jitter)
{
    bool bChanged = false;
    if (!m_bUpdateMinDelay) {
        // The first baseline needs a calm report, as a delay measured under strong jitter would
        // set the levels too high. Later, a lower delay is taken whatever its jitter.
        if (_jitter < 60) {
            m_dwMinDelay = _delay;
            m_bUpdateMinDelay = TRUE;
            bChanged = true;
        }
    } else if (_delay < m_dwMinDelay) {
        m_dwMinDelay = _delay;
        bChanged = true;
    }
    // The unit is a fifth of the minimum delay, held between 20 and 100 ms: a minimum of 40 gives
    // 20, 300 gives 60 and 900 gives 100.
    if (bChanged)
        m_dwDelayResultion =
            std::min(std::max(std::max(m_dwMinDelay, 50u) / 5, MVX_DELAY_MIN_UNIT), MVX_DELAY_MAX_UNIT);
}

void CMvxCongestControlEx::UpdateNetStatus(TNetStat& stat)
{
    m_dwStatisBW = stat.recv_rate;
    // Must run before DoDec, which computes its levels from the minimum delay and unit set here.
    SetMinDelay(stat.delay, stat.jitter);
    // The first report only seeds the current values, since no earlier one exists to compare with.
    if (!m_bStarted) {
        m_dwDelay = stat.delay;
        m_dwJitter = stat.jitter;
        m_dwLossRate = stat.loss_ratio;
        NotifyNetworkChange();
        m_bStarted = TRUE;
        return;
    }
    // The old values must be saved before the new ones overwrite them, or no change would ever
    // show.
    m_dwLastDelay = m_dwDelay;
    m_dwLastJitter = m_dwJitter;
    m_dwLastLR = m_dwLossRate;
    m_dwDelay = stat.delay;
    m_dwJitter = stat.jitter;
    m_dwLossRate = stat.loss_ratio;
    NotifyNetworkChange();
    DoDec();
}

void CMvxCongestControlEx::NotifyNetworkChange()
{
    MVX_ASSERTE_RETURN_VOID(m_pSink);
    // The previous values start at zero, so a first report with zero delay or loss sends no call
    // for it.
    if (m_dwDelay != m_dwLastDelay)
        m_pSink->OnDelayChange(m_dwDelay);
    if (m_dwLossRate != m_dwLastLR)
        m_pSink->OnLossrateChange(m_dwLossRate);
}

// Limits for learning or dropping the critical rate: up to 19 per mille on TCP, below
// m_dwCriticalLR on UDP.
bool CMvxCongestControlEx::IsLossAcceptable() const
{
    if (m_dwConnMode == MVX_CONN_TCP && m_dwLossRate > 19)
        return false;
    if (m_dwConnMode == MVX_CONN_UDP && m_dwLossRate >= m_dwCriticalLR)
        return false;
    return true;
}

// Makes one decision: convert delays to units, feed the trend counters, choose raise, cut or hold,
// then update the remembered critical rate and tell the sink. A delay cut comes first; without
// one, the loss rules of the transport can veto a raise or force a cut.
void CMvxCongestControlEx::DoDec()
{
    if ((m_dwConnMode != MVX_CONN_TCP && m_dwConnMode != MVX_CONN_UDP) || !m_bStarted) {
        MVX_ERROR_TRACE("CMvxCongestControlEx::Dodec, ConnType: " << m_dwConnMode << ", bStarted: "
                        << static_cast<int>(m_bStarted) << ", this: " << static_cast<const void*>(this));
        return;
    }
    const uint32_t dwCurrDelay = GetDelayVal(m_dwDelay);
    // The last delay is converted again with the current unit, so a change of unit cannot pass for
    // a change of delay.
    const uint32_t dwLastDelay = GetDelayVal(m_dwLastDelay);
    const uint32_t dwAcceptDelay = AcceptDelay();
    const uint32_t dwCritiDelay = CritiDelay();
    const uint32_t dwUp = NearCongestDelay(dwAcceptDelay);

    m_delay_watch.MattIn(dwLastDelay, dwCurrDelay);
    m_delay_nums.InValue(dwCurrDelay, dwUp, 0);
    // This count goes to the trace line alone and has no part in the decision.
    m_congest_delays.TheValue(dwCurrDelay, dwUp + 1);
    m_loss_rate_watch.MattIn(m_dwLastLR / 10, m_dwLossRate / 10);

    bool bIncrse = false;
    bool bDecrse = false;
    const bool bCanInc = m_dwBandWidth < m_dwMaxBW && m_dwJitter < MVX_CRI_RELATIVE_DELAY && dwCurrDelay < dwAcceptDelay;
    if (bCanInc) {
        // Three falls allow a raise at once and three rises forbid it; with neither trend, the
        // delay must have been low often enough.
        if (m_delay_watch.GetDecrTimes() > 2)
            bIncrse = true;
        else if (m_delay_watch.GetIncrTimes() > 2)
            bIncrse = false;
        else
            bIncrse = m_delay_nums.IsGood();
    }
    // A cut for delay also needs jitter of at least 100, so a long but steady delay does not lower
    // the rate by itself.
    const bool bCanDec = !bIncrse && m_dwBandWidth > m_dwMinBW && m_dwJitter > 99;
    if (bCanDec)
        bDecrse = dwCurrDelay > dwCritiDelay && dwCurrDelay >= dwLastDelay;

    if (bDecrse) {
        DecAccDelay(dwCurrDelay, dwCritiDelay);
    } else if (m_dwConnMode == MVX_CONN_TCP) {
        // On TCP a single lost per mille stops a raise, and more than 20 forces a cut. Because the
        // first test covers the second, raise and cut cannot both be set.
        if (m_dwLossRate != 0)
            bIncrse = false;
        if (m_dwLossRate > 20) {
            bDecrse = true;
            DecAccLossRate();
        }
        if (bIncrse)
            IncAccDelay(dwCurrDelay, dwLastDelay, dwAcceptDelay);
    } else if (m_dwLossRate < m_dwCriticalLR) {
        // Below the UDP critical level loss never cuts, but 200 per mille or a third rise in steps
        // of 10 per mille stops a raise.
        if (m_dwLossRate > 199 || m_loss_rate_watch.GetIncrTimes() > 2)
            bIncrse = false;
        if (bIncrse)
            IncAccDelay(dwCurrDelay, dwLastDelay, dwAcceptDelay);
    } else if (m_dwDecNums <= 5 || m_loss_rate_watch.GetDecrTimes() > 1) {
        // At or above the critical level, up to six cuts follow each other. The next report then
        // leaves the rate alone, unless loss has fallen at least twice, and the count starts again
        // from 0.
        bIncrse = false;
        bDecrse = true;
        DecAccLossRate();
    }

    MVX_ASSERTE_RETURN_VOID(!(bIncrse && bDecrse));
    int state = 0;
    if (bIncrse) {
        state = 2;
        m_dwDecNums = 0;
        AdjustCriticalRate(true);
    } else if (bDecrse) {
        state = 1;
        // Counted before AdjustCriticalRate, which tests the length of the series including this
        // cut.
        ++m_dwDecNums;
        AdjustCriticalRate(false);
    } else {
        m_dwDecNums = 0;
    }
    // The critical rate is learned only from reports that leave the rate alone, when delay and
    // rate belong together.
    if (state == 0)
        CriticalSave(dwCurrDelay, dwAcceptDelay, dwCritiDelay);
    else
        NotifyUpper();

    MVX_INFO_TRACE("Congest " << state << " bw " << m_dwBandWidth << " " << m_dwStatisBW << " " << m_dwCaledCritiBW
                   << " curde " << dwCurrDelay << " " << m_dwDelay << " " << m_dwMinDelay << " [" << dwAcceptDelay
                   << " " << dwUp << " " << dwCritiDelay << "]"
                   << " jit " << m_dwJitter << " s " << g_s << " fs " << g_fs << " loss " << m_dwLossRate << " "
                   << m_dwCriticalLR << " resut " << m_dwDelayResultion << " [" << m_dwMinBW << " " << m_dwMaxBW
                   << "]"
                   << " conn " << m_dwConnMode << " " << m_dwDecNums << " " << m_loss_rate_watch.GetIncrTimes() << " "
                   << m_delay_nums.GetNums() << " " << m_congest_delays.GetNums() << " sink "
                   << static_cast<const void*>(m_pSink) << " th " << static_cast<const void*>(this));
    g_s = 0.0;
    g_fs = 0.0;
}

// Applies a step to the bandwidth and keeps it in its limits. _s is the relative step, _rs the
// share of the received rate used as a floor for cuts, and dwBaseUpdate the smallest raise in
// bit/s.
uint32_t CMvxCongestControlEx::CorrCaled(bool bDec, double _s, double _rs, uint32_t dwBaseUpdate)
{
    const uint32_t dwCorrBw = m_dwStatisBW ? MvxTrunc32(m_dwStatisBW * _rs) : 0;
    if (bDec) {
        // The milder of two cuts wins, and a cut never raises the rate. From 500000 with step 0.16
        // the first candidate is about 420000; a received rate of 600000 at 0.8 gives about
        // 480000, which is taken.
        const uint32_t dwTmp = MvxTrunc32((1.0 - _s) * m_dwBandWidth);
        if (dwCorrBw)
            m_dwBandWidth = dwTmp > dwCorrBw ? dwTmp : std::min(m_dwBandWidth, dwCorrBw);
        else
            m_dwBandWidth = dwTmp;
        m_dwBandWidth = std::max(m_dwBandWidth, m_dwMinBW);
        g_s = -_s;
    } else {
        uint32_t upp_val = MvxTrunc32(m_dwBandWidth * _s);
        if (dwBaseUpdate)
            upp_val = std::max(upp_val, dwBaseUpdate);
        // The sum is formed in 64 bits so that it cannot wrap before the upper limit applies. From
        // 100000, a step of 0.05 gives 5000, a minimum raise of 10240 wins, and the result is
        // 110240.
        m_dwBandWidth = static_cast<uint32_t>(
            std::min<uint64_t>(static_cast<uint64_t>(m_dwBandWidth) + upp_val, m_dwMaxBW));
        g_s = _s;
    }
    g_fs = _rs;
    return m_dwBandWidth;
}

// Relative distance of _cur from _thes: 450 against 500 gives 0.1. A zero reference returns false
// and leaves coeff untouched.
bool CMvxCongestControlEx::GetCoeff(double& coeff, uint32_t _cur, uint32_t _thes)
{
    if (_thes == 0)
        return false;
    // The unsigned difference may wrap; the signed cast restores a negative distance as long as it
    // fits in 31 bits.
    const int32_t diff = static_cast<int32_t>(_cur - _thes);
    coeff = std::abs(static_cast<double>(diff)) / _thes;
    return true;
}

// Near the remembered critical rate the step comes from UpCriticalSection; elsewhere it depends on
// the delay level and the current rate.
void CMvxCongestControlEx::IncAccDelay(uint32_t dwCurrDelay, uint32_t /*dwLastDelay*/, uint32_t dwAcceptDelay)
{
    double step = 0.0;
    uint32_t dwBaseUpdate = 0;
    if (UpCriticalSection(step)) {
        dwBaseUpdate = 512;
    } else {
        if (dwCurrDelay >= NearCongestDelay(dwAcceptDelay)) {
            step = 0.02;
            dwBaseUpdate = 5120;
        } else {
            step = 0.1;
            dwBaseUpdate = 10240;
        }
        // The cap decides the step for low delays: 0.1 becomes 0.05 up to 307200 bit/s and 0.03
        // above. The 0.02 step passes unchanged.
        step = std::min(step, m_dwBandWidth <= 307200 ? 0.05 : 0.03);
    }
    // At exactly the critical rate the computed step is 0; this floor keeps the rate probing
    // upward.
    step = std::max(step, 0.003);
    CorrCaled(false, step, 0.85, dwBaseUpdate);
}

bool CMvxCongestControlEx::UpCriticalSection(double& step)
{
    double coeff = 0.0;
    if (m_dwCaledCritiBW && GetCoeff(coeff, m_dwBandWidth, m_dwCaledCritiBW) && coeff <= 0.1) {
        // Within 10 percent the approach slows: 475000 against 500000 is 0.05 away and gets step
        // 0.025, while 525000, beyond the critical rate, gets 3 * 0.0025 = 0.0075.
        step = m_dwBandWidth < m_dwCaledCritiBW ? coeff / 2 : 3 * coeff * coeff;
        return true;
    }
    if (m_dwBandWidth != 0 && m_dwBandWidth < m_dwCaledCritiBW) {
        // Further below, a gap small enough is closed in one step: 100000 against 120000 gives
        // 20000 / 100000 = 0.2.
        const uint32_t dwDiff = m_dwCaledCritiBW - m_dwBandWidth;
        if ((step < 0.2 && dwDiff < 30720) || dwDiff < 10240) {
            step = static_cast<double>(dwDiff) / m_dwBandWidth;
            return true;
        }
    }
    return false;
}

// Severity sets both the step and the floor. A rate of 2 gives step 0.16 and factor 0.8, unless
// the critical rate is close and DownCriticalSection supplies the step.
void CMvxCongestControlEx::DecAccDelay(uint32_t dwCurrDelay, uint32_t dwCritiDelay)
{
    double rcs = 0.8;
    uint32_t dwRate = 1;
    const bool _sk = CompCongestDelay(dwCurrDelay, dwCritiDelay, dwRate);
    if (_sk) {
        rcs = std::max(1.0 - 0.1 * dwRate, 0.65);
    } else {
        MVX_ERROR_TRACE("congest dec_acc_delay, " << dwCurrDelay << " " << dwCritiDelay << " " << m_dwJitter
                                                  << " th " << static_cast<const void*>(this));
        dwRate = 0;
    }
    double step = 0.0;
    if (!DownCriticalSection(step, dwRate))
        step = std::min(_sk ? 0.08 * dwRate : 0.05, 0.5);
    CorrCaled(true, step, rcs, 0);
}

// Turns the excess delay into a whole severity number, by a different scale for each range of the
// minimum delay. False means that neither delay nor jitter shows congestion.
bool CMvxCongestControlEx::CompCongestDelay(uint32_t dwCurrDelay, uint32_t dwCritiDelay, uint32_t& dwRate)
{
    if (dwCurrDelay > dwCritiDelay && dwCritiDelay > 0) {
        if (m_dwMinDelay < MVX_HEV_DELAY) {
            dwRate = dwCurrDelay / dwCritiDelay;
        } else if (m_dwMinDelay >= MVX_SPI_DELAY) {
            // The critical level lies above the accept level, so this subtraction cannot wrap.
            dwRate = (dwCurrDelay - AcceptDelay()) / 10;
        } else {
            const uint32_t dwMinVal = GetDelayVal(m_dwMinDelay);
            MVX_ASSERTE_RETURN(dwMinVal, false);
            // The critical level here is three times the minimum, so the difference stays
            // positive: a minimum of 7 units and a delay of 30 give (30 - 14) / 7 = 2.
            dwRate = (dwCurrDelay - 2 * dwMinVal) / dwMinVal;
        }
        return true;
    }
    if (m_dwJitter > MVX_CONGEST_RELATIVE_DELAY) {
        dwRate = m_dwJitter / MVX_CONGEST_RELATIVE_DELAY;
        return true;
    }
    return false;
}

// Within 10 percent of the critical rate the cut grows with the square of the distance. False
// leaves step at 0 for the caller to fill.
bool CMvxCongestControlEx::DownCriticalSection(double& step, uint32_t dwRate)
{
    step = 0.0;
    double coeff = 0.0;
    if (!m_dwCaledCritiBW || !GetCoeff(coeff, m_dwBandWidth, m_dwCaledCritiBW) || coeff > 0.1)
        return false;
    // A distance of 0.1 with dwRate 2 gives 4 * 0.01 * 3 = 0.12; a severity above 3 lifts the step
    // to at least 0.4.
    step = 4 * coeff * coeff * (dwRate + 1);
    if (dwRate > 3)
        step = std::max(step, 0.4);
    step = std::min(std::max(step, 0.02), 0.5);
    return true;
}

void CMvxCongestControlEx::DecAccLossRate()
{
    double step = 0.1;
    double rcs = 0.8;
    if (m_dwConnMode == MVX_CONN_TCP && m_dwLossRate != 0) {
        // Half the loss share is taken off: 400 per mille gives step 0.2 and factor 0.8.
        step = std::min(m_dwLossRate / 1000.0 / 2, 0.5);
        rcs = std::min(1 - step, 0.85);
    } else if (m_dwConnMode == MVX_CONN_UDP && m_dwCriticalLR != 0 && m_dwLossRate >= m_dwCriticalLR) {
        // Scaled by how far loss exceeds the critical level: 600 against 400 gives step 0.15 and
        // factor 0.85.
        step = std::min(static_cast<double>(m_dwLossRate) / m_dwCriticalLR * 0.1, 0.5);
        rcs = std::min(1 - step, 0.85);
    }
    CorrCaled(true, step, rcs, 0);
}

void CMvxCongestControlEx::IncAccLossRate()
{
    CorrCaled(false, 0.1, 0.85, 0);
}

// Learns the rate at which delay starts to build up, for later steps to slow down around it.
void CMvxCongestControlEx::CriticalSave(uint32_t dwCurrDelay, uint32_t dwAcceptDelay, uint32_t dwCritiDelay)
{
    // Wants a delay above the near level but below twice the critical one. After a long low run,
    // the first high report leaves the count at 2 and is skipped; the second brings it to 1 and
    // passes.
    if (m_delay_nums.GetNums() > 1 || dwCurrDelay <= NearCongestDelay(dwAcceptDelay) ||
        2 * dwCritiDelay <= dwCurrDelay || !IsLossAcceptable())
        return;
    double coeff = 0.0;
    if (!GetCoeff(coeff, m_dwStatisBW, m_dwBandWidth) || coeff >= 0.3)
        return;
    // Later samples move the value by a tenth: 500000 with a new 400000 becomes 490000. Dividing
    // first keeps the products within 32 bits.
    m_dwCaledCritiBW = m_dwCaledCritiBW ? m_dwCaledCritiBW / 10 * 9 + m_dwBandWidth / 10 : m_dwBandWidth;
}

// Forgets the critical rate once the bandwidth has clearly moved away from it, so it no longer
// shapes steps.
void CMvxCongestControlEx::AdjustCriticalRate(bool bInc)
{
    if (!IsLossAcceptable() || !m_dwCaledCritiBW)
        return;
    if (bInc) {
        const uint32_t lev = m_dwBandWidth - m_dwBandWidth / 5;
        if (m_dwStatisBW && m_dwBandWidth > m_dwStatisBW) {
            // If the receiver gets far less than is allowed, the higher rate is unproven and the
            // critical rate stays.
            const uint32_t dwDiff = m_dwBandWidth - m_dwStatisBW;
            if (dwDiff > 102400 || (dwDiff > 40960 && dwDiff >= m_dwBandWidth / 2))
                return;
        }
        // Needs a low-delay count of at least 12 and a critical rate below 80 percent of the
        // current one.
        if (m_delay_nums.GetNums() > 11 && m_dwCaledCritiBW < lev)
            m_dwCaledCritiBW = 0;
    } else if (m_dwDecNums > 3 && m_dwCaledCritiBW > m_dwBandWidth + m_dwBandWidth / 3) {
        // Reached from the fourth cut in a row: at 300000 bit/s, a remembered rate above 400000 is
        // dropped.
        m_dwCaledCritiBW = 0;
    }
}

// The sink is called only when the rate differs from the last one reported, so cuts held at the
// minimum stay silent.
void CMvxCongestControlEx::NotifyUpper()
{
    if (m_dwBandWidth == m_dwLastReportedBw)
        return;
    if (m_pSink)
        m_pSink->OnCongestChange(m_dwBandWidth);
    else
        MVX_WARNING_TRACE("congest, sink 0, th " << static_cast<const void*>(this));
    m_dwLastReportedBw = m_dwBandWidth;
}

void CMvxCongestControlEx::UpdateBandWidth(uint32_t dwRate)
{
    const uint32_t v = std::min(std::max(dwRate, m_dwMinBW), m_dwMaxBW);
    // Recorded as reported because the caller already knows the rate it asked for.
    m_dwLastReportedBw = v;
    // A raise during a series of cuts is refused: at 300000 with a request for 500000, the rate
    // stays and the sink is told 300000, as that differs from the value just recorded.
    if (m_dwBandWidth != 0 && m_dwBandWidth < v && m_dwDecNums != 0)
        NotifyUpper();
    else
        m_dwBandWidth = v;
}
