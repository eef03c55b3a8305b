// Flow control: the priority ladder and bucket of the outgoing blocks, the
// filter registry, and the sharing of the bandwidth among the filters.
#include "session/qos/FlowControl.h"

#include <algorithm>

#include "session/qos/BandwidthEvaluator.h"
#include "session/qos/QoSTrace.h"
#include "toolkit/CmMessageBlock.h"

namespace {

// The ladder's size until QoS_PRIORITY_LEVELS_OPT changes it; m_Level always has m_byMaxPriority
// entries.
const BYTE kInitialLevels = 64;
// Limits the doubled bandwidth in OnAdjustment. Above a bandwidth of 128000 half the bandwidth is
// larger and takes over.
const DWORD kMaxBucketDepth = 64000;

// Every pacer may send this much above the whole bandwidth.
const float kPacerHeadroom = 1.2f;

}  // namespace

// Leaves a usable ladder but no evaluator; until OpenEvaluator provides one, the methods here
// check the pointer before using it.
CFlowControl::CFlowControl(DWORD dwThroughput)
    : m_dwRate(dwThroughput),
      m_dwPreOcc(0),
      m_PreTimes(0),
      m_pEvaluator(nullptr),
      m_byMaxPriority(kInitialLevels),
      m_byCurrentPassedPriority(0),
      m_bTight(FALSE),
      m_bStartProbe(FALSE),
      m_dwLastNetworkProbeStartTime(0),
      m_InputRate(0, 0.0f, 0.5f),
      m_OutputRate(0, 0.0f, 1.0f),
      m_aStat(0),
      m_bUDPMode(TRUE),
      m_bEvaConfirmed(TRUE),
      m_dwFilterTimes(0)
{
    CM_INFO_TRACE_THIS("CFlowControl::CFlowControl Throughput = " << dwThroughput);
    m_PreTimes = QoSNowMs();
    // The ladder must have its size before OnAdjustment runs, which gives up on an empty one.
    m_Level.resize(m_byMaxPriority, 0);
    OnAdjustment(0, m_dwRate, 0, 0.0f, 0, 0);
}

// The list holds plain pointers and nothing here deletes them, so filters and forwards belong to
// whoever registered them and must outlive their entry.
CFlowControl::~CFlowControl()
{
    CM_INFO_TRACE_THIS("CFlowControl::~CFlowControl(), filters = " << static_cast<DWORD>(m_FilterList.size()));
}

// The filter's address is its identity. RegisterFilter refuses duplicates, so at most one entry
// can match.
std::vector<CFlowControl::FilterEntry>::iterator CFlowControl::Find(IFilter* pFilter)
{
    return std::find_if(m_FilterList.begin(), m_FilterList.end(),
                        [pFilter](const FilterEntry& e) { return e.m_pFilter == pFilter; });
}

void CFlowControl::OpenEvaluator(void* pEvaluator, BOOL bConfirmed, DWORD dwLatestBW)
{
    CM_INFO_TRACE_THIS("CFlowControl::OpenEvaluator pEvaluator =  " << pEvaluator << ",bConfirmed = " << bConfirmed
                                                                    << ", dwLatestBW = " << dwLatestBW);
    // The void pointer must have been made from a CBandwidthEvaluator pointer, since the cast
    // adjusts nothing. The evaluator is borrowed, and null detaches it.
    m_pEvaluator = static_cast<CBandwidthEvaluator*>(pEvaluator);
    // An unconfirmed evaluator starts from the caller's latest bandwidth, which UnregisterFilter
    // later hands to a leaving filter. The ladder itself is not rebuilt before the next
    // OnAdjustment.
    if (!bConfirmed) {
        m_bEvaConfirmed = FALSE;
        m_dwRate = dwLatestBW;
    }
}

// Rebuilds the ladder for the new bandwidth, moves the bucket's fill level according to the state,
// and then shares the bandwidth among the filters. The order matters, as the fill level is taken
// from the new ladder but also depends on the old rate.
void CFlowControl::OnAdjustment(WORD aState, DWORD nBandwidth, DWORD nJitter, float fLossRate, DWORD nRTT,
                                DWORD nReceivedRate)
{
    m_aStat = aState;
    if (m_Level.empty()) {
        QOS_ASSERT_TEXT("m_Level.size() > 0");
        return;
    }
    // Starts the one second during which GetPriority answers 0 outside UDP mode.
    if (!m_bUDPMode && m_aStat == ADJUST_DROP)
        m_block_tick.reset();

    // Twice the bandwidth up to 32000, then 64000, above 128000 half of it.
    const DWORD dwB = std::max(static_cast<DWORD>(std::min<uint64_t>(2ull * nBandwidth, kMaxBucketDepth)),
                               nBandwidth / 2);
    if (m_pEvaluator) {
        // Preloaded with the present mode, so a GetOption that writes nothing leaves the mode
        // unchanged.
        DWORD dwUDPMode = m_bUDPMode;
        m_pEvaluator->GetOption(QoS_UDP_MODE_OPT, &dwUDPMode);
        m_bUDPMode = dwUDPMode ? TRUE : FALSE;
    }

    // The levels fall evenly from the full depth: with a depth of 64000 and 64 levels, level 0 is
    // 64000, level 1 is 63000 and level 63 is 1000. The product is formed in 64 bits because depth
    // times index can exceed a DWORD.
    const DWORD n = static_cast<DWORD>(m_Level.size());
    for (DWORD i = 0; i < n; ++i)
        m_Level[i] = dwB - static_cast<DWORD>(static_cast<uint64_t>(dwB) * i / n);

    // The whole state is compared, not single bits, so a combination not listed here leaves the
    // bucket's fill level alone.
    switch (aState) {
    case ADJUST_DROP:
        // The bucket counts as full, so the next blocks get priority 0 or close to it until it has
        // drained.
        m_dwPreOcc = m_Level[0];
        break;
    case ADJUST_RTT_RISE:
    case ADJUST_DOWN: {
        // m_dwRate is still the previous rate here. With 64 levels, a fall from 100000 to 50000
        // gives a depth of 64000 and 64 * 64000 / 100000 = 40. Half the ladder limits that to 32,
        // and a last passed priority of 20 limits it to 20, so the fill level becomes 44000.
        BYTE byPri = m_dwRate ? static_cast<BYTE>(static_cast<uint64_t>(n) * dwB / m_dwRate) : 0;
        byPri = std::min(byPri, static_cast<BYTE>(n / 2));
        byPri = std::min(byPri, m_byCurrentPassedPriority);
        m_dwPreOcc = m_Level[byPri];
        break;
    }
    case ADJUST_UP:
    case ADJUST_UP | ADJUST_REACH_MAX:
        // After a rise the bucket holds no more than one second of the new bandwidth.
        m_dwPreOcc = std::min(m_dwPreOcc, nBandwidth);
        break;
    default:
        break;
    }
    // Must follow the switch, which needs the old rate, and precede ReallocBW, which shares out
    // m_dwRate.
    m_dwRate = nBandwidth;
    ReallocBW(aState, nJitter, fLossRate, nRTT, nReceivedRate);
}

// Shares m_dwRate in list order, lowest priority value first: minimums, then the room up to each
// maximum, then whatever is left. The evaluator then learns whether it was enough, and the running
// filters and their forwards get their new figures. Paused entries receive nothing and are not
// notified.
void CFlowControl::ReallocBW(WORD aState, DWORD nJitter, float fLossRate, DWORD nRTT, DWORD /*nReceivedRate*/)
{
    DWORD dwRate = m_dwRate;
    BOOL bEnoughBW = TRUE;
    // The end iterator means that no running filter has reported dropping data so far; otherwise
    // this stays at the first one that did.
    auto itN = m_FilterList.end();

    for (auto it = m_FilterList.begin(); it != m_FilterList.end(); ++it) {
        if (it->m_nPaused) {
            it->m_dwBandwidth = 0;
            continue;
        }
        // Registration refuses a null filter; should a running entry still
        // lack one, the reallocation ends here, so no later pass meets it.
        if (!it->m_pFilter) {
            QOS_ASSERT_TEXT("it->second.first.second.first");
            return;
        }
        DWORD min_bw = 0;
        it->m_pFilter->QueryRequire(1, &min_bw);
        // Earlier entries are served first. With 100000 to share and minimums of 60000, 50000 and
        // 10000, the filters get 60000, 40000 and 0, and the bandwidth is reported as not enough.
        if (dwRate < min_bw) {
            it->m_dwBandwidth = dwRate;
            dwRate = 0;
            bEnoughBW = FALSE;
        } else {
            it->m_dwBandwidth = min_bw;
            dwRate -= min_bw;
        }
        // GetDropFlag stands first in the condition so that every running filter is asked.
        // Swapping the operands would skip the question after the first hit.
        if (it->m_pFilter->GetDropFlag(TRUE) && itN == m_FilterList.end())
            itN = it;
    }

    if (dwRate > 0) {
        // Up to each maximum, in priority order; a maximum below the minimum
        // leaves the entry all that is left. Without a filter that says it is
        // dropping data, the last entry takes the rest whatever its maximum.
        for (auto it = m_FilterList.begin(); it != m_FilterList.end(); ++it) {
            if (it->m_nPaused)
                continue;
            DWORD max_bw = 0;
            DWORD min_bw = 0;
            it->m_pFilter->QueryRequire(0, &max_bw);
            it->m_pFilter->QueryRequire(1, &min_bw);
            // With a maximum of 0 and a minimum of 20000 the subtraction wraps to 4294947296, more
            // than is normally left, so std::min hands out the whole rest and the bandwidth counts
            // as not enough.
            const DWORD extra_bw = max_bw - min_bw;
            if (dwRate < extra_bw)
                bEnoughBW = FALSE;
            // Last means last in the list, paused or not. If that entry is paused it is skipped
            // above, and the rest waits for the pass after this loop.
            const bool bLast = it + 1 == m_FilterList.end();
            const DWORD dwGiven = bLast && itN == m_FilterList.end() ? dwRate : std::min(dwRate, extra_bw);
            it->m_dwBandwidth += dwGiven;
            dwRate -= dwGiven;
        }
    } else if (m_dwRate != 0 && !m_FilterList.empty()) {
        // The minimums used up everything. This counts as not enough even if each minimum was met
        // exactly.
        bEnoughBW = FALSE;
    }

    // What is still left goes to the filter that says it is dropping data,
    // else to the last entry that is not paused.
    if (dwRate > 0) {
        if (itN != m_FilterList.end()) {
            itN->m_dwBandwidth += dwRate;
        } else {
            // Reached when the last entry is paused, since a running one has already taken the
            // rest. If all entries are paused, the rest goes to nobody.
            for (auto r = m_FilterList.rbegin(); r != m_FilterList.rend(); ++r) {
                if (!r->m_nPaused) {
                    r->m_dwBandwidth += dwRate;
                    break;
                }
            }
        }
    }

    if (m_pEvaluator)
        m_pEvaluator->SetOption(QoS_ENOUGH_BW_OPT, &bEnoughBW);

    for (FilterEntry& e : m_FilterList) {
        if (e.m_nPaused)
            continue;
        // Starts from the loss rate of the whole link, which stays in use unless the evaluator
        // supplies one for this filter's own monitor.
        float fSelfLossRate = fLossRate;
        IMonitor* pMonitor = nullptr;
        if (e.m_pForward && e.m_pForward->GetOption(QoS_MONITOR_OPT, &pMonitor) == CM_OK) {
            if (m_pEvaluator)
                m_pEvaluator->GetLostRate(pMonitor, fSelfLossRate);
            else
                CM_WARNING_TRACE_THIS("CFlowControl::ReallocBW m_pEvaluator is NULL");
        }
        // The filter gets its own share as the bandwidth and the whole rate as the last argument.
        // ADJUST_NO_LOSS_UPDATE is masked out, so filters do not see that bit.
        e.m_pFilter->OnAdjustment(static_cast<WORD>(aState & ~ADJUST_NO_LOSS_UPDATE), e.m_dwBandwidth, nJitter,
                                  fSelfLossRate, nRTT, m_dwRate);
        if (e.m_pForward) {
            // The product is exact in extended precision; through a double it
            // could round up to the next whole byte from about 1.8 GB/s on.
            const long double ldTBW = static_cast<long double>(kPacerHeadroom) * m_dwRate;
            // At a rate of 100000 each forward may send 120000. A product beyond the DWORD range
            // is held at the largest value, because converting it would be undefined.
            DWORD dwTBW = ldTBW < 4294967295.0L ? static_cast<DWORD>(ldTBW) : 0xFFFFFFFFu;
            e.m_pForward->SetOption(QoS_THROUGHPUT_OPT, &dwTBW);
            e.m_pForward->SetOption(QoS_MAX_CACHE_OPT, &dwTBW);
            // Only this option carries the filter's own share; the throughput and cache limits
            // above are derived from the whole rate.
            DWORD dwShare = e.m_dwBandwidth;
            e.m_pForward->SetOption(QoS_BW_SAMPLE_OPT, &dwShare);
        }
    }
}

// Maps the bucket's fill level to a priority between dwEnd, when empty, and 0, when full. With
// m_Level[0] at 64000 and the range 0 to 63, a cursor of 0 gives 63, 32000 gives 32 and 64000
// gives 0.
BYTE CFlowControl::GetPriority(DWORD dwCursor, DWORD dwStart, DWORD dwEnd)
{
    if (dwEnd < dwStart) {
        QOS_ASSERT_TEXT("dwEnd >= dwStart");
        return 0;
    }
    // Also catches an empty ladder: ForwardData's size minus one then wraps to 0xFFFFFFFF and ends
    // here, before m_Level[0] is read.
    if (dwEnd >= m_Level.size()) {
        QOS_ASSERT_TEXT("dwEnd < m_Level.size()");
        return 0;
    }
    // On TCP every block is offered level 0 for up to a second after a drop.
    if ((!m_bUDPMode && m_aStat == ADJUST_DROP && !m_block_tick.overtime_sec(1)) || dwCursor >= m_Level[0] ||
        m_Level[0] == 0)
        return 0;
    return static_cast<BYTE>(dwEnd - static_cast<DWORD>(static_cast<uint64_t>(dwEnd - dwStart) * dwCursor / m_Level[0]));
}

// Drains the bucket for the time passed, turns the fill level into a priority, lets the filter
// decide on the block, and passes on what survives. Measured rates and drop flags go to the
// evaluator along the way.
CmResult CFlowControl::ForwardData(BYTE byFlag, CCmMessageBlock& aData, DWORD dwNow, IDataForward* pForward,
                                   IFilter* pFilter)
{
    const DWORD dwDataLen = aData.GetChainedLength();
    // The input rate counts every block offered, including those the filter then drops; the output
    // rate further down leaves the dropped ones out.
    if (m_InputRate.measure(dwDataLen, dwNow) == 1 && m_pEvaluator) {
        DWORD dwInputRate = m_InputRate.GetRate();
        m_pEvaluator->SetOption(QoS_INPUT_RATE_OPT, &dwInputRate);
    }

    DWORD Time_Interval = 0;
    if (m_PreTimes > dwNow) {
        CM_WARNING_TRACE_THIS("CFlowControl::ForwardData,tick overflow,now=" << dwNow << ",pre=" << m_PreTimes);
        // When the clock seems to run backwards, 10 ms are assumed; the unsigned difference would
        // be huge and would empty the bucket at once.
        Time_Interval = 10;
    } else {
        Time_Interval = dwNow - m_PreTimes;
    }
    m_PreTimes = dwNow;

    DWORD dwNewOcc = dwDataLen;
    if (m_dwPreOcc != 0) {
        // The rate divided by 1000 is the drain per millisecond: at 100000, a gap of 20 ms removes
        // 2000, so 5000 becomes 3000. The fill level stops at 0 and does not wrap.
        const uint64_t reduceSize = static_cast<uint64_t>(m_dwRate / 1000) * Time_Interval;
        dwNewOcc = reduceSize < m_dwPreOcc ? m_dwPreOcc - static_cast<DWORD>(reduceSize) : 0;
    }

    BOOL bFilterFlag = FALSE;
    // A block with this flag is not offered to the filter, so pFilter may be null for it, and the
    // last passed priority keeps its value. It still adds to the bucket below.
    if (!(byFlag & QOS_FLAG_PASS_FILTER)) {
        const BYTE byPriority = GetPriority(dwNewOcc, 0, static_cast<DWORD>(m_Level.size()) - 1);
        // Remembered for OnAdjustment, which uses it to limit the fill level when the bandwidth
        // goes down.
        m_byCurrentPassedPriority = byPriority;
        if (!pFilter) {
            QOS_ASSERT_TEXT("pFilter");
            return CM_ERROR_FAILURE;
        }
        pFilter->Filter(aData, byPriority, bFilterFlag, dwNow);
    }

    if (bFilterFlag) {
        // A dropped block does not fill the bucket; only the drain is kept.
        m_dwPreOcc = dwNewOcc;
        m_dwFilterTimes = dwNow;
        if (m_pEvaluator)
            m_pEvaluator->SetOption(QoS_DROP_FLAG_OPT, &bFilterFlag);
        else
            QOS_ASSERT_TEXT("m_pEvaluator");
        return CM_ERROR_QOS_FILTER_DROPPED;
    }

    // Counted before the block is sent, so a failed send fills the bucket as well. The sum stops
    // at the DWORD maximum.
    m_dwPreOcc = static_cast<DWORD>(std::min<uint64_t>(static_cast<uint64_t>(dwNewOcc) + dwDataLen, 0xFFFFFFFFu));
    if (!pForward) {
        QOS_ASSERT_TEXT("pForward");
        return CM_ERROR_INVALID_ARG;
    }
    const CmResult rv = pForward->ForwardData(aData, dwNow);
    if (pFilter) {
        // The filter is asked again after the send, because it may report dropping although it let
        // this block through. The evaluator is told only when the flag is set; this method does
        // not send it a cleared one.
        bFilterFlag = pFilter->GetDropFlag(FALSE);
        if (bFilterFlag && m_pEvaluator)
            m_pEvaluator->SetOption(QoS_DROP_FLAG_OPT, &bFilterFlag);
    }
    if (m_OutputRate.measure(dwDataLen, dwNow) == 1) {
        DWORD dwOutputRate = m_OutputRate.GetRate();
        // The warning starts a quarter above the rate: at 100000, an output rate of 125000 is
        // still quiet and 125001 is traced.
        if (dwOutputRate > m_dwRate + m_dwRate / 4)
            CM_WARNING_TRACE_THIS("CFlowControl::ForwardData evaulated bandwidth = "
                                  << m_dwRate << ", but passed data rate =" << dwOutputRate);
        if (m_pEvaluator)
            m_pEvaluator->SetOption(QoS_OUTPUT_RATE_OPT, &dwOutputRate);
    }
    return rv;
}

// Derives the adjusted priorities from the registered ones and depends on the list being sorted by
// priority. The first entry keeps its own value in both modes.
void CFlowControl::AdjustPriority(BOOL bTight)
{
    if (m_FilterList.empty())
        return;
    auto preIt = m_FilterList.begin();
    preIt->m_byAdjustedPriority = preIt->m_byPriority;
    for (auto it = preIt + 1; it != m_FilterList.end(); preIt = it++) {
        if (!bTight) {
            // Without tight priorities all filters share the value of the first one.
            it->m_byAdjustedPriority = m_FilterList.front().m_byPriority;
            continue;
        }
        if (it->m_byPriority < preIt->m_byPriority) {
            QOS_ASSERT_TEXT("it->second.first.first.first >= preIt->second.first.first.first");
            return;
        }
        // In tight mode each step between neighbours shrinks by one: 10, 20 and 30 become 10, 19
        // and 28.
        it->m_byAdjustedPriority =
            static_cast<BYTE>(preIt->m_byAdjustedPriority + (it->m_byPriority - preIt->m_byPriority) - 1);
    }
}

// Adds a filter in priority order and shares the bandwidth again at once, so the new filter and
// the others hear their shares before this returns.
CmResult CFlowControl::RegisterFilter(IFilter* pFilter, BYTE byPriority, IDataForward* pForward)
{
    CM_INFO_TRACE_THIS("CFlowControl::RegisterFilter pFilter = " << static_cast<const void*>(pFilter)
                                                                 << ", pForward = " << static_cast<const void*>(pForward)
                                                                 << ", filter list size = "
                                                                 << static_cast<DWORD>(m_FilterList.size()));
    if (!pFilter) {
        QOS_ASSERT_TEXT("pFilter");
        return CM_ERROR_INVALID_ARG;
    }
    if (Find(pFilter) != m_FilterList.end()) {
        CM_WARNING_TRACE_THIS("CFlowControl::RegisterFilter pFilter = " << static_cast<const void*>(pFilter)
                                                                        << " already available in the list");
        return CM_ERROR_FAILURE;
    }
    // Inserts before the first larger priority, so filters of equal priority stay in the order of
    // their registration.
    auto pos = std::find_if(m_FilterList.begin(), m_FilterList.end(),
                            [byPriority](const FilterEntry& e) { return e.m_byPriority > byPriority; });
    m_FilterList.insert(pos, FilterEntry{0, byPriority, 0, pFilter, pForward, 0});
    AdjustPriority(m_bTight);
    // Goes straight to the sharing and not through OnAdjustment, so the ladder and the bucket keep
    // their state.
    ReallocBW(ADJUST_CONGEST_END, 0, 0.0f, 0, 0);
    return CM_OK;
}

CmResult CFlowControl::UnregisterFilter(IFilter* pFilter)
{
    CM_INFO_TRACE_THIS("CFlowControl::UnregisterFilter pFilter = "
                       << static_cast<const void*>(pFilter) << ", filter list size = "
                       << static_cast<DWORD>(m_FilterList.size()) << ", m_bEvaConfirmed = " << m_bEvaConfirmed
                       << ", m_dwRate = " << m_dwRate);
    if (!pFilter) {
        QOS_ASSERT_TEXT("pFilter");
        return CM_ERROR_INVALID_ARG;
    }
    // The leaving filter hears the restore whether or not it is registered.
    DWORD dwBW = m_bEvaConfirmed ? 0 : m_dwRate;
    // If this object's own flag is unconfirmed, the evaluator is not asked and dwBW stays at
    // m_dwRate; otherwise dwBW starts at 0 and goes to IsConfirmed.
    if (!m_bEvaConfirmed || (m_pEvaluator && !m_pEvaluator->IsConfirmed(dwBW))) {
        CM_INFO_TRACE_THIS("CFlowControl::UnregisterFilter the BW has not been confirmed, so use the latest value");
        pFilter->OnAdjustment(ADJUST_RESTORE, 0, 0, 0.0f, 0, dwBW);
    }
    auto it = Find(pFilter);
    if (it == m_FilterList.end()) {
        CM_WARNING_TRACE_THIS("CFlowControl::UnregisterFilter pFilter = " << static_cast<const void*>(pFilter)
                                                                          << " is not available in the list");
        return CM_ERROR_FAILURE;
    }
    // Erased before the sharing, so that the freed bandwidth goes to the remaining filters and the
    // leaving one is not called again.
    m_FilterList.erase(it);
    AdjustPriority(m_bTight);
    ReallocBW(ADJUST_CONGEST_END, 0, 0.0f, 0, 0);
    return CM_OK;
}

CmResult CFlowControl::Pause(IFilter* pFilter)
{
    CM_INFO_TRACE_THIS("CFlowControl::Pause pFilter = " << static_cast<const void*>(pFilter)
                                                        << ", filter list size = "
                                                        << static_cast<DWORD>(m_FilterList.size()));
    return SetPaused(pFilter, 1);
}

CmResult CFlowControl::UnPause(IFilter* pFilter)
{
    CM_INFO_TRACE_THIS("CFlowControl::UnPause pFilter = "
                       << static_cast<const void*>(pFilter) << ", filter list size = "
                       << static_cast<DWORD>(m_FilterList.size()) << ", m_bEvaConfirmed = " << m_bEvaConfirmed
                       << ", m_dwRate = " << m_dwRate);
    return SetPaused(pFilter, 0);
}

// Pauses do not nest: a second Pause returns CM_OK without effect, and one UnPause ends them all.
// The flag has to change before ReallocBW, which gives a paused filter 0 without notifying it and
// shares the bandwidth among the others.
CmResult CFlowControl::SetPaused(IFilter* pFilter, int nPaused)
{
    const char* pszWho = nPaused ? "CFlowControl::Pause" : "CFlowControl::UnPause";
    if (!pFilter) {
        QOS_ASSERT_TEXT("pFilter");
        return CM_ERROR_INVALID_ARG;
    }
    auto it = Find(pFilter);
    if (it == m_FilterList.end()) {
        if (nPaused) {
            CM_ERROR_TRACE_THIS(pszWho << " filter " << static_cast<const void*>(pFilter)
                                       << " has no available in the list");
        } else {
            CM_WARNING_TRACE_THIS(pszWho << " pFilter = " << static_cast<const void*>(pFilter)
                                         << " is not available in the list");
        }
        return CM_ERROR_FAILURE;
    }
    if (it->m_nPaused == nPaused) {
        CM_WARNING_TRACE_THIS(pszWho << " filter " << static_cast<const void*>(pFilter)
                                     << (nPaused ? " already paused" : " already unpaused"));
        return CM_OK;
    }
    it->m_nPaused = nPaused;
    ReallocBW(ADJUST_CONGEST_END, 0, 0.0f, 0, 0);
    return CM_OK;
}

CmResult CFlowControl::SetOption(DWORD optCmd, void* optVal)
{
    switch (optCmd) {
    case QoS_BW_OPT:
        if (!optVal) {
            QOS_ASSERT_TEXT("optVal");
            return CM_ERROR_FAILURE;
        }
        // A rate of 0 is refused before the evaluator or m_dwRate is touched.
        if (*static_cast<DWORD*>(optVal) == 0) {
            QOS_ASSERT_TEXT("*(DWORD *)optVal > 0");
            return CM_ERROR_FAILURE;
        }
        if (!m_pEvaluator) {
            QOS_ASSERT_TEXT("m_pEvaluator");
            return CM_ERROR_FAILURE;
        }
        m_pEvaluator->SetOption(optCmd, optVal);
        m_dwRate = *static_cast<DWORD*>(optVal);
        CM_INFO_TRACE_THIS("CFlowControl::SetOption, optCmd = " << optCmd << ", BW = " << m_dwRate);
        // State 0 matches no case in OnAdjustment, so the ladder and shares follow the new rate
        // while the bucket keeps its fill level.
        OnAdjustment(0, m_dwRate, 0, 0.0f, 0, 0);
        return CM_OK;
    case QoS_DROP_FLAG_OPT:
    case QoS_EVA_ID:
    case QoS_CONF_ID_OPT:
        if (!m_pEvaluator) {
            QOS_ASSERT_TEXT("m_pEvaluator");
            return CM_ERROR_FAILURE;
        }
        // A null value may pass here, since the evaluator does its own check; its result goes back
        // to the caller.
        return m_pEvaluator->SetOption(optCmd, optVal);
    case QoS_PRIORITY_LEVELS_OPT: {
        if (!optVal) {
            QOS_ASSERT_TEXT("optVal");
            return CM_ERROR_INVALID_ARG;
        }
        const BYTE byLevels = *static_cast<BYTE*>(optVal);
        // Zero levels would empty the ladder, which OnAdjustment and GetPriority both refuse to
        // work with.
        if (!(byLevels > 0 && byLevels <= QoS_MAX_PRI_VALUE)) {
            QOS_ASSERT_TEXT("*(static_cast<BYTE *>(optVal)) > 0 && *(static_cast<BYTE *>(optVal)) <= "
                            "CQoSControlMananger::QoS_MAX_PRI_VALUE");
            return CM_ERROR_INVALID_ARG;
        }
        m_byMaxPriority = byLevels;
        m_Level.resize(m_byMaxPriority, 0);
        // Resizing adds entries of 0 or cuts the ladder short, so the levels are spread anew over
        // the unchanged rate.
        OnAdjustment(ADJUST_CONGEST_END, m_dwRate, 0, 0.0f, 0, 0);
        return CM_OK;
    }
    case QoS_TIGHT_PRIORITY_OPT:
        if (!optVal) {
            QOS_ASSERT_TEXT("optVal");
            return CM_ERROR_INVALID_ARG;
        }
        // Only stored here. The adjusted priorities change at the next AdjustPriority, that is,
        // when a filter is registered or unregistered.
        m_bTight = static_cast<BOOL>(*static_cast<DWORD*>(optVal));
        return CM_OK;
    case QoS_NET_TYPE_OPT:
    case QoS_WIFI_LEVEL_OPT:
        if (!m_pEvaluator) {
            QOS_ASSERT_TEXT("m_pEvaluator");
            return CM_ERROR_FAILURE;
        }
        // The evaluator's answer is not passed on; the caller gets CM_OK once an evaluator exists.
        m_pEvaluator->SetOption(optCmd, optVal);
        return CM_OK;
    case QoS_START_PROBE_OPT:
        if (!optVal) {
            QOS_ASSERT_TEXT("optVal");
            return CM_ERROR_INVALID_ARG;
        }
        m_bStartProbe = static_cast<BOOL>(*static_cast<DWORD*>(optVal));
        m_dwLastNetworkProbeStartTime = QoSNowMs();
        return CM_OK;
    default:
        CM_WARNING_TRACE_THIS("CFlowControl::SetOption, invalid optCmd = " << optCmd);
        return CM_ERROR_FAILURE;
    }
}

// The first switch sorts out unknown codes and null pointers, and the second writes the value. The
// caller's storage must match the code: BYTE for the priority levels, an evaluator pointer for
// QoS_BW_EVALUATOR_OPT, DWORD for the others.
CmResult CFlowControl::GetOption(DWORD optCmd, void* optVal)
{
    switch (optCmd) {
    case QoS_BW_OPT:
    case QoS_PRIORITY_LEVELS_OPT:
    case QoS_TIGHT_PRIORITY_OPT:
    case QoS_INPUT_RATE_OPT:
    case QoS_OUTPUT_RATE_OPT:
        if (!optVal) {
            QOS_ASSERT_TEXT("optVal");
            return CM_ERROR_FAILURE;
        }
        break;
    case QoS_BW_EVALUATOR_OPT:
        if (!optVal) {
            QOS_ASSERT_TEXT("optVal");
            return CM_ERROR_INVALID_ARG;
        }
        if (!m_pEvaluator) {
            QOS_ASSERT_TEXT("m_pEvaluator");
            return CM_ERROR_FAILURE;
        }
        *static_cast<CBandwidthEvaluator**>(optVal) = m_pEvaluator;
        return CM_OK;
    default:
        CM_WARNING_TRACE_THIS("CFlowControl::GetOption, invalid optCmd = " << optCmd);
        return CM_ERROR_FAILURE;
    }
    switch (optCmd) {
    case QoS_BW_OPT:
        *static_cast<DWORD*>(optVal) = m_dwRate;
        break;
    case QoS_PRIORITY_LEVELS_OPT:
        *static_cast<BYTE*>(optVal) = m_byMaxPriority;
        break;
    case QoS_TIGHT_PRIORITY_OPT:
        *static_cast<DWORD*>(optVal) = m_bTight;
        break;
    case QoS_INPUT_RATE_OPT:
        *static_cast<DWORD*>(optVal) = m_InputRate.GetRate();
        break;
    // Stands for QoS_OUTPUT_RATE_OPT. A code added to the first switch needs its own case here, or
    // it would return the output rate.
    default:
        *static_cast<DWORD*>(optVal) = m_OutputRate.GetRate();
        break;
    }
    return CM_OK;
}
