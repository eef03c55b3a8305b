// Packet counting, the report rings and the smoothed pass rate the encode
// controller steers its level by.
#include "video/engine/MvxFilterStat.h"

#include <new>

#include "video/platform/MvxTrace.h"

// Measures how much of a sender's traffic really goes out. CMvxFilterStat adds up packet sizes and
// passes a report to the encode controller every half second, or sooner when a priority 0 packet
// is dropped. CMvxPassRateCalc files such reports in an uplink or a downlink ring, and each ring
// works out a rate that favours recent entries. CalcDataPassRate multiplies the two rates into a
// percentage, but it needs enough reports to fill its window first.
CMvxFilterStat* CMvxFilterStat::xCreate(IMvxEncodeControllerForEngine* pEncodeController)
{
    return new (std::nothrow) CMvxFilterStat(pEncodeController);
}

int32_t CMvxFilterStat::xDestroy(CMvxFilterStat*& pParam)
{
    // The object is deleted outright, not through Release, and the caller's own pointer is cleared
    // through the reference. A null pointer is fine, as deleting it does nothing.
    delete pParam;
    pParam = nullptr;
    return MVX_S_OK;
}

CMvxFilterStat::CMvxFilterStat(IMvxEncodeControllerForEngine* pEncodeController)
    : m_pEncodeController(pEncodeController),
      m_dwLastUpdateFilterTimestamp(0),
      m_dwLastBaseLossTimestamp(0),
      m_dwInputBytes(0),
      m_dwOutputBytes(0)
{
}

int32_t CMvxFilterStat::UpdateStat(uint32_t dwTimeStamp, MvxFilterType sType, int nLen, unsigned char ucPriority,
                                   bool bFECFlag)
{
    MVX_ASSERTE_RETURN(MVX_PACKET_NOUSE!=sType && nLen>0, MVX_E_INVALIDARG);

    CMvxMutexGuardT<CMvxMutex> guard(m_cMutexParam);
    MVX_ASSERTE_RETURN(m_pEncodeController, MVX_E_POINTER);

    uint32_t dwElapsed = 0;
    uint32_t dwBaseLossElapsed = 0;
    // Zero means that no interval has begun: the first packet starts one, and its elapsed time
    // stays 0.
    if (m_dwLastUpdateFilterTimestamp == 0) {
        m_dwLastUpdateFilterTimestamp = dwTimeStamp;
        m_dwInputBytes = 0;
        m_dwOutputBytes = 0;
    } else {
        dwElapsed = dwTimeStamp - m_dwLastUpdateFilterTimestamp;
    }

    const uint32_t nBytes = static_cast<uint32_t>(nLen);
    const bool bDropped = (sType == MVX_PACKET_DROP);
    // A dropped priority 0 packet counts as offered but not sent, even if it is an FEC packet. Its
    // elapsed time is measured from the last loss report, not from the last drop.
    if (bDropped && ucPriority == 0) {
        m_dwInputBytes += nBytes;
        dwBaseLossElapsed = dwTimeStamp - m_dwLastBaseLossTimestamp;
    } else if (ucPriority != MVX_LOWEST_PRIORITY && !bFECFlag) {
        // Lowest-priority and FEC packets are left out of the pass rate.
        m_dwInputBytes += nBytes;
        if (!bDropped)
            m_dwOutputBytes += nBytes;
    }

    CMvxFilterInfo info = {};
    info.timestamp = dwTimeStamp;
    // Loss reports are at least 400 apart: after one at 10000, a drop at 10300 sends none and a
    // drop at 10450 does. The report carries the flag with zero byte counts. The counters and the
    // interval start are left alone, so a regular report that was due goes out with a later
    // packet.
    if (dwBaseLossElapsed >= FILTER_INFO_UPDATE_BASE_LOST_INTERVAL) {
        info.BaseLostFlag = 1;
        m_dwLastBaseLossTimestamp = dwTimeStamp;
        m_pEncodeController->UpdateFilterInfo(1, &info);
    } else if (dwElapsed >= FILTER_INFO_UPDATE_INTERVAL) {
        info.inputBytes = m_dwInputBytes;
        info.outputBytes = m_dwOutputBytes;
        m_dwLastUpdateFilterTimestamp = dwTimeStamp;
        m_dwInputBytes = 0;
        m_dwOutputBytes = 0;
        m_pEncodeController->UpdateFilterInfo(1, &info);
    }
    return MVX_S_OK;
}

// At least one entry is allocated because the capacity is used as a divisor when the index wraps.
CMvxFilterStatistcs::CMvxFilterStatistcs(unsigned int nMaxInfoNum, unsigned int nInfoInterval, float fSmoothFactor)
    : m_cFilterInfo(new (std::nothrow) sFilterInfo[nMaxInfoNum ? nMaxInfoNum : 1]()),
      m_nCurInfoIdx(0),
      m_nCurInfoNum(0),
      m_nMaxFilterInfoNum(nMaxInfoNum ? nMaxInfoNum : 1),
      m_nFilterInfoInterval(nInfoInterval),
      m_fSmoothFactor(fSmoothFactor)
{
}

int32_t CMvxFilterStatistcs::UpdateFilterInfo(CMvxFilterInfo* pFilterInfo)
{
    MVX_ASSERTE_RETURN(pFilterInfo, MVX_E_POINTER);
    if (!m_cFilterInfo)
        return MVX_E_POINTER;
    // The index moves before the write, so it always names the newest entry. A ring of 4 fills
    // slots 1, 2, 3, 0 and then overwrites slot 1, its oldest.
    m_nCurInfoIdx = (m_nCurInfoIdx + 1) % m_nMaxFilterInfoNum;
    sFilterInfo& entry = m_cFilterInfo[m_nCurInfoIdx];
    entry.inputBytes = pFilterInfo->inputBytes;
    entry.outputBytes = pFilterInfo->outputBytes;
    entry.timestamp = pFilterInfo->timestamp;
    if (m_nCurInfoNum < m_nMaxFilterInfoNum)
        ++m_nCurInfoNum;
    return MVX_S_OK;
}

int32_t CMvxFilterStatistcs::CalcFilterPassRate(float* pCombinedRate, unsigned int dwInterval)
{
    if (!pCombinedRate)
        return MVX_E_POINTER;
    *pCombinedRate = 1.0f;
    if (!m_cFilterInfo || m_nCurInfoNum == 0)
        return MVX_E_POINTER;
    // A window of 2000 with reports every 500 needs 4 of them. The count stops at the ring's size,
    // so a ring of 4 can never serve a window of 2500.
    const uint32_t nNeeded = m_nFilterInfoInterval ? dwInterval / m_nFilterInfoInterval : 0;
    if (m_nCurInfoNum < nNeeded)
        return MVX_E_FAIL;

    // Starting both sums at one byte makes an idle sender count as passing
    // everything.
    float fIn = 1.0f;
    float fOut = 1.0f;
    // Divided once in advance, so that the multiplication in the loop gives the newest entry
    // weight 1. With 0.8 the next ones get 0.8 and 0.64. The factor must not be zero.
    float fWeight = 1.0f / m_fSmoothFactor;
    const uint32_t nNewest = m_cFilterInfo[m_nCurInfoIdx].timestamp;
    for (uint32_t i = 0; i < m_nCurInfoNum; ++i) {
        const sFilterInfo& entry =
            m_cFilterInfo[(m_nCurInfoIdx + m_nMaxFilterInfoNum - i) % m_nMaxFilterInfoNum];
        // Entries are visited from newest to oldest, so the first one that is too old ends the
        // walk. An entry exactly dwInterval old still counts, and the unsigned difference stays
        // right when the clock wraps.
        if (nNewest - entry.timestamp > dwInterval)
            break;
        fWeight *= m_fSmoothFactor;
        fIn += static_cast<float>(entry.inputBytes) * fWeight;
        // If the newest report has 500 of 1000 bytes sent and the one before it 1000 of 1000, the
        // sums are 1301 and 1801 and the rate is about 0.72.
        fOut += static_cast<float>(entry.outputBytes) * fWeight;
    }
    *pCombinedRate = fOut / fIn;
    return MVX_S_OK;
}

int32_t CMvxFilterStatistcs::ResetFilterStatistcs()
{
    // The old entries stay in memory, but a count of zero keeps them from being read.
    m_nCurInfoIdx = 0;
    m_nCurInfoNum = 0;
    return MVX_S_OK;
}

// Half as many reports at twice the spacing cover the same time: 10 uplink reports and 5 downlink
// reports both span 5 s.
CMvxPassRateCalc::CMvxPassRateCalc(unsigned int dwMaxFilterInfoNum)
    : m_pUplinkFilterStatistcs(new (std::nothrow) CMvxFilterStatistcs(dwMaxFilterInfoNum, 500, 0.8f)),
      m_pDownlinkFilterStatistcs(new (std::nothrow) CMvxFilterStatistcs(dwMaxFilterInfoNum / 2, 1000, 0.8f)),
      m_eSourceType(SourceType_Meeting_SVC),
      m_bSingleLayerFlag(false)
{
}

int32_t CMvxPassRateCalc::UpdateFilterInfo(int32_t nSrcID, CMvxFilterInfo* pFilterInfo)
{
    MVX_ASSERTE_RETURN(pFilterInfo, MVX_E_INVALIDARG);
    // Source 0 is the downlink and 1 the uplink, the number CMvxFilterStat reports under. Any
    // other number, or a ring that could not be allocated, ends in the error trace and
    // MVX_S_FALSE.
    if (nSrcID == 0 && m_pDownlinkFilterStatistcs) {
        m_pDownlinkFilterStatistcs->UpdateFilterInfo(pFilterInfo);
        return MVX_S_OK;
    }
    if (nSrcID == 1 && m_pUplinkFilterStatistcs) {
        m_pUplinkFilterStatistcs->UpdateFilterInfo(pFilterInfo);
        return MVX_S_OK;
    }
    MVX_ERROR_TRACE("[Encode Control] CMvxPassRateCalc::UpdateFilterInfo()"
                    << ", m_eSourceType" << static_cast<int>(m_eSourceType)
                    << ", m_bSingleLayerFlag = " << static_cast<int>(m_bSingleLayerFlag) << ", error filter ID");
    return MVX_S_FALSE;
}

int CMvxPassRateCalc::xCombinePassRate(float fUplinkPassRate, float fDownlinkPassRate)
{
    // Adding a half makes the later truncation round: 0.9 and 0.84 give about 76.1 and so 76.
    const float fPercent = fUplinkPassRate * fDownlinkPassRate * 100.0f + 0.5f;
    // Clamped before the conversion so that no float outside int is converted.
    if (!(fPercent > 0.0f))
        return 0;
    if (fPercent >= 100.0f)
        return 100;
    return static_cast<int>(fPercent);
}

int32_t CMvxPassRateCalc::CalcDataPassRate(int* pCombinedRate, unsigned int nInterval)
{
    MVX_ASSERTE_RETURN(pCombinedRate, MVX_S_FALSE);

    float fUplink = 1.0f;
    float fDownlink = 1.0f;
    if (m_pUplinkFilterStatistcs) {
        const int32_t hr = m_pUplinkFilterStatistcs->CalcFilterPassRate(&fUplink, nInterval);
        // Here an empty ring is a failure too, so no percentage is given before the first uplink
        // report.
        if (hr != MVX_S_OK)
            return hr;
    }
    if (m_bSingleLayerFlag && m_pDownlinkFilterStatistcs) {
        // An empty downlink ring counts as passing everything.
        if (m_pDownlinkFilterStatistcs->CalcFilterPassRate(&fDownlink, nInterval) == MVX_E_FAIL)
            return MVX_E_FAIL;
    }
    *pCombinedRate = xCombinePassRate(fUplink, fDownlink);
    MVX_INFO_TRACE("[Encode Control] CMvxEncodeController::xCalcDataPassRate()"
                   << ", SourceType = " << static_cast<int>(m_eSourceType) << ", fUplinkPassRate = " << fUplink
                   << ", fDownlinkPassRate = " << fDownlink << ", combinedPassRate = " << *pCombinedRate
                   << ", nInterval = " << nInterval);
    return MVX_S_OK;
}

int32_t CMvxPassRateCalc::ResetRassRateCalc()
{
    // Both histories go, while the layer mode and source type stay. CalcDataPassRate then fails
    // until new uplink reports have filled its window again.
    if (m_pUplinkFilterStatistcs)
        m_pUplinkFilterStatistcs->ResetFilterStatistcs();
    if (m_pDownlinkFilterStatistcs)
        m_pDownlinkFilterStatistcs->ResetFilterStatistcs();
    return MVX_S_OK;
}

int32_t CMvxPassRateCalc::SetSingleLayerFlag(bool bSingleLayerFlag)
{
    // Downlink reports are collected in either mode, so switching the flag on can use the history
    // already there.
    m_bSingleLayerFlag = bSingleLayerFlag;
    return MVX_S_OK;
}

int32_t CMvxPassRateCalc::SetSourceType(MvxSourceType eSourceType)
{
    m_eSourceType = eSourceType;
    return MVX_S_OK;
}
