// Level adaptation of the encode controller: the mode index, the levels the
// bandwidth and performance allow, pass-rate and base-loss driven steps, the
// switch to quality rate control, the downlink FEC share and the
// announcement of a new configuration. Callers hold the controller's lock.
#include <algorithm>

#include "video/engine/MvxEncodeControllerImp.h"
#include "video/platform/MvxTrace.h"
#include "video/rtp/MvxFecControl.h"

// Truncates rather than rounds, so a scaled limit is not rounded up past the product. For example,
// 1000000 with factor 0.85 gives 850000.
uint32_t CMvxEncodeController::xScaleBandwidth(uint32_t nBandwidth, float fFactor)
{
    const float fProduct = static_cast<float>(static_cast<int64_t>(nBandwidth)) * fFactor;
    // Written as a negated test so that a NaN factor ends at 0 along with zero and negative
    // products.
    if (!(fProduct > 0.0f))
        return 0;
    // The constant rounds to 2^32 as a float, so a product that passes this test is below 2^32 and
    // the conversion that follows stays in range.
    if (fProduct >= 4294967295.0f)
        return 0xFFFFFFFFu;
    return static_cast<uint32_t>(static_cast<int64_t>(fProduct));
}

// Picks the mode that indexes m_nEncodeLevel, so a changed setting here also changes which stored
// level is the current one. A shared source takes the generator's highest mode, capped by the
// performance profile; other sources take the lowest of several limits.
MvxVideoResolutionType CMvxEncodeController::xGetModeIdx()
{
    int nMode;
    if (xIsSharingSource()) {
        nMode = m_pParamGenerator ? m_pParamGenerator->GetModeNum() - 1 : 0;
        const int nCap = (m_nStaticPerformanceProfile == Performance_Profile_Low ||
                          m_nStaticPerformanceProfile == Performance_Profile_Medium)
                             ? 1
                             : 2;
        nMode = std::min(nMode, nCap);
    } else {
        // The weakest constraint wins, which works because these settings are compared on one
        // numeric scale. With capture, subscription and actual capture all at 720P (3) but
        // m_bHDByApplication unset, the result is at most 2.
        nMode = std::min({static_cast<int>(m_eCaptureVideoType), static_cast<int>(m_eSubscriptionStatus),
                          static_cast<int>(m_nStaticPerformanceProfile), static_cast<int>(m_cActualCaptureType),
                          m_bHDByApplication ? static_cast<int>(Video_Resolution_720P)
                                             : static_cast<int>(Video_Resolution_360P)});
    }
    // The level array has one entry per mode; settings outside their
    // enumerations must not index beyond it.
    nMode = std::max(0, std::min(nMode, MVX_ENCODE_MODE_NUM - 1));
    return static_cast<MvxVideoResolutionType>(nMode);
}

bool CMvxEncodeController::xIsBandwidthSupportHD()
{
    if (xIsSharingSource())
        return true;
    // The slower of the two links decides, and the comparison is strict: with several layers,
    // exactly 900000 is not enough.
    const uint32_t nBandwidth = std::min(m_nAvailableUpLinkBW, m_nDownlinkBandwidth);
    return nBandwidth > (m_bSingleLayerFlag ? 700000u : 900000u);
}

// Turns bandwidth and performance into two level ceilings. Climbing is looked up at 85 percent of
// the bandwidth and stepping down at 105 percent, so 1000000 is matched as 850000 and 1050000. The
// gap keeps the level from flipping back and forth when the estimate wobbles a little.
int32_t CMvxEncodeController::xCalculateLevelLimitation()
{
    if (!m_pParamGenerator)
        return MVX_E_FAIL;
    const int nTop = std::max(0, m_pParamGenerator->GetTotalLevelNum() - 1);
    // Every link limit starts at the top level, so a link that is not evaluated below does not
    // constrain the minimum taken later.
    MVX_sLevelLimitation sLimit = {nTop, nTop, nTop, nTop, 0, 0};

    sLimit.nUplink_LevelUp_Max = m_pParamGenerator->GetMatchLevel(
        xScaleBandwidth(m_nAvailableUpLinkBW, LEVEL_UP_LIMITED_RATIO / 100.0f), m_eLaySelect);
    sLimit.nUplink_LevelDown_Max = m_pParamGenerator->GetMatchLevel(
        xScaleBandwidth(m_nAvailableUpLinkBW, LEVEL_DOWN_LIMITED_RATIO / 100.0f), m_eLaySelect);
    // Only single-layer mode bounds the level by the downlink. With several layers the downlink
    // limits stay at the top level.
    if (m_bSingleLayerFlag) {
        // The part of the downlink spent on FEC is not available for video. With m_fDownlinkFEC at
        // 0.2 and a bandwidth of 1000000, the climb limit is matched against about 680000.
        const float fShare = 1.0f - m_fDownlinkFEC;
        sLimit.nDownlink_LevelUp_Max = m_pParamGenerator->GetMatchLevel(
            xScaleBandwidth(m_nDownlinkBandwidth, fShare * LEVEL_UP_LIMITED_RATIO / 100), m_eLaySelect);
        sLimit.nDownlink_LevelDown_Max = m_pParamGenerator->GetMatchLevel(
            xScaleBandwidth(m_nDownlinkBandwidth, fShare * LEVEL_DOWN_LIMITED_RATIO / 100), m_eLaySelect);
    }
    const MvxVideoResolutionType eMode = xGetModeIdx();
    const int nPerformanceLimit = m_pParamGenerator->GetMaxLevel(eMode);
    // The mode's highest level bounds both ceilings, so a mode that shrinks not only stops climbs
    // but can also force a step down in xCalcDeltaLevel.
    sLimit.nLevelUp_Max = std::min({sLimit.nUplink_LevelUp_Max, sLimit.nDownlink_LevelUp_Max, nPerformanceLimit});
    sLimit.nLevelDown_Max =
        std::min({sLimit.nUplink_LevelDown_Max, sLimit.nDownlink_LevelDown_Max, nPerformanceLimit});

    // Unchanged limits skip the store and the trace, which keeps the log to real changes; the
    // return value is the same either way.
    const MVX_sLevelLimitation& o = m_sLevelLimit;
    if (o.nUplink_LevelUp_Max == sLimit.nUplink_LevelUp_Max &&
        o.nUplink_LevelDown_Max == sLimit.nUplink_LevelDown_Max &&
        o.nDownlink_LevelUp_Max == sLimit.nDownlink_LevelUp_Max &&
        o.nDownlink_LevelDown_Max == sLimit.nDownlink_LevelDown_Max && o.nLevelUp_Max == sLimit.nLevelUp_Max &&
        o.nLevelDown_Max == sLimit.nLevelDown_Max)
        return MVX_S_OK;
    m_sLevelLimit = sLimit;
    MVX_INFO_TRACE("[Encode Control] CMvxEncodeController::xCalculateLevelLimitation()"
                   << ", m_eSourceType =  " << static_cast<int>(m_eSourceType)
                   << ", m_nLevelUpLimitation = " << sLimit.nLevelUp_Max
                   << ", m_nLevelDownLimitation = " << sLimit.nLevelDown_Max
                   << ", m_nUplinkUpLimit = " << sLimit.nUplink_LevelUp_Max
                   << ", m_nUplinkDownLimit = " << sLimit.nUplink_LevelDown_Max
                   << ", m_nDownlinkUpLimit = " << sLimit.nDownlink_LevelUp_Max
                   << ", m_nDownlinkDownLimit = " << sLimit.nDownlink_LevelDown_Max
                   << ", nPerformanceLimitation = " << nPerformanceLimit << ", mode idx = " << static_cast<int>(eMode));
    return MVX_S_OK;
}

// The further the next lower level lies below this one, the more loss is tolerated before giving
// up quality. With 400000 below 600000 the ratio is 66 and the threshold 56; with 540000 below
// 600000 it would be 80 and is cut to 75.
int CMvxEncodeController::CalcLevelDownRatio(uint32_t nLowerBitRate, uint32_t nBitRate)
{
    if (nBitRate == 0)
        return LEVEL_DOWN_PASSRATE;
    // Unsigned on purpose: a level below at under a tenth of the rate wraps
    // and so ends at the ceiling as well.
    const uint32_t nRatio = nLowerBitRate * 100u / nBitRate - 10u;
    return static_cast<int>(std::min<uint32_t>(nRatio, LEVEL_DOWN_PASSRATE));
}

int CMvxEncodeController::xCalculateLevelDownRatio()
{
    const int nLevel = xCurrentLevel();
    // Level 0 has no neighbour below, and nLevel - 1 would turn into a huge unsigned index.
    if (nLevel <= 0 || !m_pParamGenerator)
        return LEVEL_DOWN_PASSRATE;
    return CalcLevelDownRatio(
        m_pParamGenerator->GetLevelBitRate(static_cast<unsigned int>(nLevel - 1), m_eLaySelect),
        m_pParamGenerator->GetLevelBitRate(static_cast<unsigned int>(nLevel), m_eLaySelect));
}

// From level 10 with a match of 3 the step is -7, cut to -4. From level 2 with a match of 5 it is
// still -1, because the caller has already decided to go down. At level 0 the last line turns the
// step into 0.
int CMvxEncodeController::CalcLevelDownStep(int nCurLevel, int nMatchLevel)
{
    int nDelta = nMatchLevel - nCurLevel;
    if (nDelta < 0)
        nDelta = std::max(nDelta, MAX_DOWN_LEVEL);
    else
        nDelta = -1;
    return std::max(nDelta, -nCurLevel);
}

int32_t CMvxEncodeController::xAdjustLevelDown(int nDownRate)
{
    const int nLevel = xCurrentLevel();
    m_CMvxEncodeParam.rc_mode = 1;
    if (!m_pParamGenerator)
        return MVX_E_FAIL;
    // Aims at a rate of which the bits that got through make up 80 percent. At 800000 with a pass
    // rate of 60, 480000 arrived and the target is 600000.
    const uint32_t nTarget = m_pParamGenerator->GetLevelBitRate(static_cast<unsigned int>(nLevel), m_eLaySelect) *
                             static_cast<uint32_t>(nDownRate) / LEVEL_DOWN_TO_PASSRATE;
    m_nDeltaLevel = CalcLevelDownStep(nLevel, m_pParamGenerator->GetMatchLevel(nTarget, m_eLaySelect));
    return MVX_S_OK;
}

// Decides the next step and leaves it in m_nDeltaLevel; the stored level is changed later by
// xAdjustEncodeLevel. The bandwidth ceiling comes first, then reported base loss, then the
// measured pass rate. Without a reason to move, m_nDeltaLevel keeps the 0 that xUpdateEncoderParam
// left there.
int32_t CMvxEncodeController::xCalcDeltaLevel(uint32_t dwCurTime)
{
    MvxDirection eDirection = Direction_Hold;
    const int nLevel = xCurrentLevel();
    xCalculateLevelLimitation();
    int nPassRate = 100;

    // While the padding flag is set the ceiling does not force a step down, and the loss and
    // pass-rate checks below decide instead.
    if (m_sLevelLimit.nLevelDown_Max < nLevel && !m_pPaddingStat.bPaddingFlag) {
        eDirection = Direction_Down;
        // Goes straight to the ceiling, without the four-level cap that CalcLevelDownStep puts on
        // loss-driven steps.
        m_nDeltaLevel = m_sLevelLimit.nLevelDown_Max - nLevel;
    } else {
        if (m_bBaseLossFlag) {
            MVX_INFO_TRACE("[Encode Control] CMvxEncodeController::xCalcDeltaLevel()"
                           << ", m_eSourceType =  " << static_cast<int>(m_eSourceType) << ", bBaseLoss is true!");
            // The flag is consumed here, so one report of base loss causes one step down rather
            // than one on each later pass.
            m_bBaseLossFlag = false;
            eDirection = Direction_Down;
            // No rate is measured on this path; the fixed 65 stands in for it, so a level of
            // 800000 is matched against 650000.
            nPassRate = BASE_LOST_PASSRATE;
        } else if (m_pCMvxPassRateCalc && m_pParamGenerator &&
                   dwCurTime - m_dwLastPassrateCalcTime > LEVEL_ADJUST_INTERVAL) {
            int nRate = 100;
            const int32_t hr = m_pCMvxPassRateCalc->CalcDataPassRate(&nRate, LEVEL_ADJUST_INTERVAL);
            // Set before the result is checked, so a failed calculation also waits a full interval
            // before the next attempt.
            m_dwLastPassrateCalcTime = dwCurTime;
            if (hr == MVX_S_OK) {
                nPassRate = nRate;
                const int nMax = m_pParamGenerator->GetMaxLevel(xGetModeIdx());
                // At level 0 there is nothing lower to move to, so a poor pass rate is not treated
                // as a step down.
                if (nLevel > 0 && nPassRate < xCalculateLevelDownRatio()) {
                    eDirection = Direction_Down;
                } else if (nPassRate >= LEVEL_UP_PASSRATE && nMax > nLevel) {
                    // A climb needs a pass rate of at least 98, room within the mode and room
                    // under the climb ceiling, and it goes one level at a time, whereas steps down
                    // may take several.
                    if (m_sLevelLimit.nLevelUp_Max > nLevel) {
                        m_nDeltaLevel = 1;
                        eDirection = Direction_Up;
                        // A climb restarts the wait for quality rate control, so the new level has
                        // to prove itself for a full LEVEL_QUALITY_INTERVAL first.
                        m_dwLastTryQualityModeTime = m_dwLastPassrateCalcTime;
                    } else {
                        m_nDeltaLevel = 0;
                    }
                }
            }
        }
        if (eDirection == Direction_Down)
            xAdjustLevelDown(nPassRate);
    }

    MVX_INFO_TRACE("[Encode Control] CMvxEncodeController::xCalcDeltaLevel()"
                   << ", m_eSourceType =  " << static_cast<int>(m_eSourceType) << ", m_nDeltaLevel = " << m_nDeltaLevel
                   << ", nCurLevel = " << nLevel << ", nTargetlevel = " << nLevel + m_nDeltaLevel
                   << ", nDirection = " << static_cast<int>(eDirection) << ", nPassRate = " << nPassRate
                   << ", m_bBaseLossFlag = " << static_cast<int>(m_bBaseLossFlag));
    return MVX_S_OK;
}

// Moves rc_mode from 1 to 0 only when the level is the highest of its mode, no level change is
// pending and the pass rate over the last 15 seconds was exactly 100.
bool CMvxEncodeController::xTryChangeToQualityRCmode(uint32_t dwCurTime)
{
    if (m_CMvxEncodeParam.rc_mode != 1 || !m_pParamGenerator || !m_pCMvxPassRateCalc || m_nDeltaLevel != 0)
        return false;
    if (xCurrentLevel() != m_pParamGenerator->GetMaxLevel(xGetModeIdx()))
        return false;
    // The unsigned difference stays correct when the 32-bit millisecond clock wraps between the
    // two readings.
    if (dwCurTime - m_dwLastTryQualityModeTime <= LEVEL_QUALITY_INTERVAL)
        return false;
    int nRate = 0;
    const int32_t hr = m_pCMvxPassRateCalc->CalcDataPassRate(&nRate, LEVEL_QUALITY_INTERVAL);
    // Recorded whatever the outcome, so an unsuccessful try is repeated only after another full
    // interval.
    m_dwLastTryQualityModeTime = dwCurTime;
    if (hr != MVX_S_OK || nRate != 100)
        return false;
    m_CMvxEncodeParam.rc_mode = 0;
    return true;
}

int32_t CMvxEncodeController::xAdjustEncodeLevel()
{
    const uint32_t dwNow = m_pfnClock();
    // Has to run before the quality check, which refuses to switch while m_nDeltaLevel is not 0.
    xCalcDeltaLevel(dwNow);
    const bool bSwitchRCmode = xTryChangeToQualityRCmode(dwNow);
    if (m_nDeltaLevel == 0 && !bSwitchRCmode)
        return MVX_S_OK;

    // A reference into the stored levels: the addition below is what actually moves the current
    // mode's level.
    int& nLevel = xCurrentLevel();
    const int nOldLevel = nLevel;
    nLevel += m_nDeltaLevel;
    MVX_INFO_TRACE("[Encode Control] CMvxEncodeController::xAdjustEncodeLevel()"
                   << ", m_eSourceType =  " << static_cast<int>(m_eSourceType) << ", m_nDeltaLevel = " << m_nDeltaLevel
                   << ", bSwitchRCmode = " << static_cast<int>(bSwitchRCmode) << ", nCurLevel = " << nOldLevel);
    // With false and a zero delta, xUpdateEncoderParam leaves rc_mode alone, so a switch to 0 made
    // just above survives.
    xUpdateEncoderParam(false);
    return MVX_S_OK;
}

// Expects the new level to be stored already and m_nDeltaLevel to still hold the step that led to
// it. True marks a restart at a default level, which is handled like a change of picture size.
int32_t CMvxEncodeController::xUpdateEncoderParam(bool bResetLevelSwitchStatus)
{
    // The sink is told before rc_mode is settled below, which is one more reason for it to fetch
    // the configuration later and not inside this call.
    if (m_pUpdateParamSink)
        m_pUpdateParamSink->OnEncodeParamModified();

    const int nLevel = xCurrentLevel();
    bool bSpatialSwitch = false;
    // The previous level is recovered from the step: at level 6 after a step of -2, levels 8 and 6
    // are compared.
    if (!bResetLevelSwitchStatus && m_pParamGenerator && m_nDeltaLevel != 0)
        bSpatialSwitch = m_pParamGenerator->IsSpatialSwitch(static_cast<unsigned int>(nLevel - m_nDeltaLevel),
                                                            static_cast<unsigned int>(nLevel));
    if (bSpatialSwitch || bResetLevelSwitchStatus) {
        m_CMvxEncodeParam.rc_mode = 1;
        // Pass rates gathered under the old layout would otherwise count against the new one.
        if (m_pCMvxPassRateCalc)
            m_pCMvxPassRateCalc->ResetRassRateCalc();
    }
    if (m_nDeltaLevel != 0)
        m_CMvxEncodeParam.rc_mode = 1;

    xTraceLevelInformation(nLevel);
    // Cleared only after the trace has printed it. A leftover value would be applied again by the
    // next xAdjustEncodeLevel even if nothing called for a change.
    m_nDeltaLevel = 0;
    return MVX_S_OK;
}

// Brings the current mode to its starting level, counted from nBackupLevel. The target is the
// higher of the mode's stored and default levels, held to the mode's maximum.
int32_t CMvxEncodeController::xUpdateDefaultLevel(int nBackupLevel)
{
    if (!m_pParamGenerator)
        return MVX_E_FAIL;
    const MvxVideoResolutionType eMode = xGetModeIdx();
    int nTarget = std::max(m_nEncodeLevel[eMode], m_pParamGenerator->GetDefaultLevel(eMode));
    nTarget = std::min(nTarget, m_pParamGenerator->GetMaxLevel(eMode));

    xCalculateLevelLimitation();
    // When the climb ceiling lies below the target, the mode's stored level stays as it is and
    // nothing is announced.
    if (m_sLevelLimit.nLevelUp_Max >= nTarget) {
        // Single-layer mode without HD takes over nBackupLevel unchanged. Otherwise a backup level
        // of 3 and a target of 5 give a step of 2, which ends at 5 and is announced.
        m_nDeltaLevel = (m_bSingleLayerFlag && !m_bHDByApplication) ? 0 : nTarget - nBackupLevel;
        m_nEncodeLevel[eMode] = nBackupLevel + m_nDeltaLevel;
        if (m_nDeltaLevel != 0)
            xUpdateEncoderParam(true);
    }
    MVX_INFO_TRACE("[Encode Control] CMvxEncodeController::xUpdateDefaultLevel()"
                   << ", SourceType = " << static_cast<int>(m_eSourceType)
                   << ", level = " << m_nEncodeLevel[eMode]);
    return MVX_S_OK;
}

int CMvxEncodeController::CalcRedundancyPercent(const CMvxEncodeParam& sParam, int nLossRate, int nBandwidth,
                                                int64_t& nFec, int64_t& nTotal)
{
    // The FEC state counts in steps of ten percent: a state of 2 gives a base of 20, which the
    // layer factors below then raise or lower.
    const int nBase = CMvxFecControl::GetFecState(static_cast<unsigned int>(nLossRate)) * 10;
    // Wider sums than the 32 bits the rates fit in, so that no table can
    // overflow them.
    int64_t nData = 0;
    nFec = 0;
    nTotal = 0;
    // mode_num is held to the size of the per-layer arrays, so a larger value cannot index past
    // them.
    const int nLayers = std::min(sParam.mode_num, static_cast<int32_t>(MVX_MAX_SPATIAL_LAYER));
    for (int l = 0; l < nLayers; ++l) {
        // Small layers get relatively more protection.
        float fFactor = 0.6f;
        if (sParam.encode_width[l] <= 240 && sParam.encode_height[l] <= 135)
            fFactor = 1.1f;
        else if (sParam.encode_width[l] <= 480 && sParam.encode_height[l] <= 270)
            fFactor = 0.8f;
        nData += sParam.max_target_bitrate[l];
        // With a base of 20, a small layer of 100000 adds 22000 of FEC, since its factor is 1.1.
        nFec += static_cast<int64_t>(nBase * fFactor * sParam.max_target_bitrate[l] / 100.0);
        nTotal += nData + nFec;
        if (nTotal > nBandwidth)
            break;
    }
    // The share is taken of data and FEC together, not of data alone. One large layer of 1000000
    // at base 20 has 120000 of FEC in a total of 1120000, which gives 10. No layers or zero rates
    // give 0.
    const int64_t nRatio = nTotal ? nFec * 100 / nTotal : 0;
    return static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(nRatio, 70)));
}

float CMvxEncodeController::xCalculateRedundancyRatio(int nLossRate, int nBandwidth)
{
    // Zeroed first, so without a generator mode_num is 0, no layer is summed and the ratio comes
    // out as 0.
    CMvxEncodeParam sParam = {};
    if (m_pParamGenerator)
        m_pParamGenerator->GetEncodeParam(&sParam, static_cast<unsigned int>(xCurrentLevel()), m_eLaySelect);
    int64_t nFec = 0;
    int64_t nTotal = 0;
    const int nRatio = CalcRedundancyPercent(sParam, nLossRate, nBandwidth, nFec, nTotal);
    MVX_INFO_TRACE("[Encode Control] CMvxEncodeController::xCalculateRedundancyRatio()"
                   << ", SourceType = " << static_cast<int>(m_eSourceType) << ", nFecRatio = " << nRatio
                   << ", nLossRate = " << nLossRate << ", nBandwidth = " << nBandwidth << ", nFecRate = " << nFec
                   << ", nTotalBitrate = " << nTotal);
    return static_cast<float>(nRatio) / 100.0f;
}

// Layer sizes and rates are read from the generator's table for nLevel, while rc_mode and the
// intra flag come from the live configuration. It has to run before m_nDeltaLevel is cleared to
// show the step.
int32_t CMvxEncodeController::xTraceLevelInformation(int nLevel)
{
    MVX_ASSERTE_RETURN(m_pParamGenerator, MVX_E_INVALIDARG);
    MVX_ASSERTE_RETURN(nLevel>=0 && nLevel<m_pParamGenerator->GetTotalLevelNum(), MVX_E_INVALIDARG);
    // Leaves before the table lookup and the per-layer loop when the trace level would not print
    // them.
    if (CMvxTrace::instance()->GetTraceLevel() < MVX_TRACE_LEVEL_INFO)
        return MVX_S_OK;

    CMvxEncodeParam sParam = {};
    m_pParamGenerator->GetEncodeParam(&sParam, static_cast<unsigned int>(nLevel), m_eLaySelect);
    MVX_INFO_TRACE("[Encode Control] CMvxEncodeController::xTraceLevelInformation"
                   << ", SourceType = " << static_cast<int>(m_eSourceType) << ", meeting level = " << nLevel
                   << ", m_nDeltaLevel = " << m_nDeltaLevel << ", mode_num = " << sParam.mode_num
                   << ", rc = " << m_CMvxEncodeParam.rc_mode
                   << ", enable_periodic_intra = " << static_cast<int>(m_CMvxEncodeParam.enable_periodic_intra)
                   << ", enable_long_term_reference = " << (m_bSingleLayerFlag ? 1 : 0)
                   << ", enable_multiple_slice = " << static_cast<int>(!m_bSingleLayerFlag && sParam.mode_num == 4)
                   << ", m_nPerformanceLevel = " << m_pParamGenerator->GetPerformanceLevel()
                   << ", m_nUplinkBandwidth = " << m_nUplinkBandwidth << ", m_fUplinkFec = " << m_fUplinkFec
                   << ", m_fSmoothUplinkFEC = " << m_fSmoothUplinkFEC << ", m_nDownlinkBandwidth = "
                   << m_nDownlinkBandwidth << ", m_fDownlinkFEC = " << m_fDownlinkFEC
                   << ", m_nUplinkUpLimit = " << m_sLevelLimit.nUplink_LevelUp_Max
                   << ", m_nDownlinkUpLimit = " << m_sLevelLimit.nDownlink_LevelUp_Max
                   << ", padding = " << sParam.padding);
    const int nLayers = std::min(sParam.mode_num, static_cast<int32_t>(MVX_MAX_SPATIAL_LAYER));
    for (int l = 0; l < nLayers; ++l)
        MVX_INFO_TRACE("[Encode Control] CMvxEncodeController::xTraceLevelInformation"
                       << ", meeting level, layer = " << l << ", width = " << sParam.encode_width[l]
                       << ", height = " << sParam.encode_height[l] << ", bitrate = " << sParam.max_target_bitrate[l]
                       << ", fps = " << sParam.encode_frame_rate[l]);
    return MVX_S_OK;
}
