// Level lists of encoder settings per video source, and the lookups the
// encode controller uses to pick a level from bandwidth and performance.
#include "video/codec/MvxEncodeParamGenerator.h"

#include <cmath>
#include <cstring>
#include <new>

#include "video/platform/MvxTrace.h"
#include "video/platform/MvxUnixCapPerf.h"

namespace {

// Taking the array by reference lets the compiler deduce N, so a plain pointer does not compile. A
// two-dimensional array has to be cleared row by row, because T() cannot be assigned to a row.
template <class T, size_t N>
void ClearArray(T (&a)[N])
{
    for (T& v : a)
        v = T();
}

// The largest picture side a source may have, as for every picture of the
// engine. It bounds the list: a level per bit-rate step up to the source's
// rate, which grows with its area.
const int kMaxSourceSide = 16384;

// Both comparisons are false for a NaN, which comes back unchanged.
float ClampFloat(float v, float lo, float hi)
{
    if (v > hi)
        return hi;
    if (v < lo)
        return lo;
    return v;
}

} // namespace

CMvxBaseEncodeParamGenerator::CMvxBaseEncodeParamGenerator()
    : m_fAlpha(0.5f),
      m_fBeta(0.8f),
      m_nPerformanceLevel(0),
      m_nTotalLevelNum(0),
      m_nModeNum(0),
      m_nSpatialNum(0),
      m_pParamList(nullptr),
      m_eSourceType(SourceType_Meeting_SVC)
{
    // Zero is a working value here: the desktop generator leaves this table alone, so its
    // performance level stays 0 whatever status arrives.
    ClearArray(m_nStandardPerformance);
    // This ends in delete[] on m_pParamList, so the initialiser list must already have set the
    // pointer to null.
    xClearLevels();
}

CMvxBaseEncodeParamGenerator::~CMvxBaseEncodeParamGenerator()
{
    xFreeList();
}

void CMvxBaseEncodeParamGenerator::xFreeList()
{
    delete[] m_pParamList;
    m_pParamList = nullptr;
}

// The mode count, the spatial count and the performance level are left as they are.
// SetSourceResolution sets the two counts again after calling this through xAcceptSource.
void CMvxBaseEncodeParamGenerator::xClearLevels()
{
    xFreeList();
    m_nTotalLevelNum = 0;
    ClearArray(m_nModeLevelMax);
    ClearArray(m_nModeLevelDefault);
    ClearArray(m_nSpatialLevelMax);
    ClearArray(m_nStandardFps);
    ClearArray(m_nStandardBitRate);
    for (auto& size : m_nStandardSize)
        ClearArray(size);
}

int32_t CMvxBaseEncodeParamGenerator::SetSourceResolution(int, int, float)
{
    return MVX_S_OK;
}

// The bit-rate grows with the area ratio to the power fBeta and with the frame-rate ratio to the
// power m_fAlpha, which is 0.5. Four times the anchor's area at the same frame rate gives an
// exponent of 0.85 and about 3.25 times the anchor's bit-rate.
int CMvxBaseEncodeParamGenerator::xCalcBitRate(int nWidth, int nHeight, float fFrameRate, int nAnchorWidth,
                                               int nAnchorHeight, int nAnchorBitRate, float fAnchorFrameRate,
                                               float fQuality)
{
    // 64-bit products keep huge source sizes defined; ordinary sizes give
    // the same values as 32-bit ones.
    const int64_t nArea = static_cast<int64_t>(nWidth) * nHeight;
    const int64_t nAnchorArea = static_cast<int64_t>(nAnchorWidth) * nAnchorHeight;
    // Writing the rate tests as !(x > 0) also turns away a NaN, which x <= 0 would let through.
    if (nArea <= 0 || nAnchorArea <= 0 || !(fFrameRate > 0.0f) || !(fAnchorFrameRate > 0.0f))
        return 0;
    const float fAreaRatio = static_cast<float>(static_cast<double>(nArea) / static_cast<double>(nAnchorArea));
    const float fFpsRatio = fFrameRate / fAnchorFrameRate;
    // Dividing log10 by 0.30103 gives log2, so each doubling of the area adds 0.025 to the
    // exponent and each halving takes 0.025 off. At the anchor's own size the exponent is exactly
    // m_fBeta.
    const float fBeta = static_cast<float>(m_fBeta + 0.025 * std::log10(fAreaRatio) / 0.3010299956639812);
    const float fResample = static_cast<float>(std::pow(static_cast<double>(fAreaRatio), static_cast<double>(fBeta)) *
                                               std::pow(static_cast<double>(fFpsRatio), static_cast<double>(m_fAlpha)));
    const double fResult = static_cast<double>(nAnchorBitRate) * fQuality * fResample;
    // A rate beyond 32 bits cannot be carried by a level; keep the
    // conversion defined.
    if (!(fResult < 2147483647.0))
        return 2147483647;
    if (!(fResult > 0.0))
        return 0;
    return static_cast<int>(fResult);
}

// This solves the bit-rate model for the frame rate. The given bit-rate is compared with what the
// output size would need at fInputFps, and the square of that ratio scales fInputFps. Unlike
// xCalcBitRate, it uses m_fBeta without the correction for area.
float CMvxBaseEncodeParamGenerator::xCalcFrameRate(int nInputWidth, int nInputHeight, int nInputBitRate,
                                                   float fInputFps, int nOutputWidth, int nOutputHeight,
                                                   int nOutputBitRate, float fQuality)
{
    const int64_t nInputArea = static_cast<int64_t>(nInputWidth) * nInputHeight;
    const int64_t nOutputArea = static_cast<int64_t>(nOutputWidth) * nOutputHeight;
    if (nInputArea <= 0 || nInputBitRate <= 0 || !(fQuality > 0.0f))
        return 0.0f;
    const float fAreaRatio = static_cast<float>(static_cast<double>(nOutputArea) / static_cast<double>(nInputArea));
    const float fResample = static_cast<float>(std::pow(static_cast<double>(fAreaRatio), static_cast<double>(m_fBeta)));
    if (!(fResample > 0.0f))
        return 0.0f;
    const float fBitRateRatio = static_cast<float>(nOutputBitRate) / (static_cast<float>(nInputBitRate) * fResample);
    // The exponent 2.0 is the inverse of m_fAlpha = 0.5, so the two have to change together. For
    // 640x360 with 400000 of the standard 520000 bit/s, (400/520)^2 * 24 gives about 14.2 fps.
    return static_cast<float>(std::pow(static_cast<double>(fBitRateRatio), 2.0) * fInputFps / fQuality);
}

int32_t CMvxBaseEncodeParamGenerator::GenerateEncodeParamList()
{
    CMvxSpatialLayerConfig aCfg[MVX_MAX_SPATIAL_NUM];
    // A configuration that xGenerateCfg leaves unfilled keeps nLayerNum 0, which GenerateParamList
    // skips.
    memset(aCfg, 0, sizeof(aCfg));
    // This has to come first, because it sets the m_nTotalLevelNum from which GenerateParamList
    // sizes the list.
    xGenerateCfg(aCfg);
    return GenerateParamList(aCfg);
}

// Levels are numbered straight through the configurations in order, and the lookups depend on
// that: bit-rates must not fall from one level to the next, and configurations of the same mode
// must be neighbours.
int32_t CMvxBaseEncodeParamGenerator::GenerateParamList(CMvxSpatialLayerConfig* pCfg)
{
    MVX_ASSERTE_RETURN(pCfg, MVX_E_POINTER);

    xFreeList();
    if (m_nTotalLevelNum > 0) {
        // The trailing () value-initialises the records. The loop below writes just the first
        // mode_num layers, yet GetLevelBitRate can read higher ones for LAYSELECT_1 to
        // LAYSELECT_3.
        m_pParamList = new (std::nothrow) CMvxEncodeParam[m_nTotalLevelNum]();
        if (!m_pParamList) {
            // With the count at 0, the lookups treat the list as empty and do not index the null
            // pointer.
            m_nTotalLevelNum = 0;
            return MVX_E_OUTOFMEMORY;
        }
    }

    uint32_t k = 0;
    for (uint32_t i = 0; i < m_nSpatialNum && i < MVX_MAX_SPATIAL_NUM; ++i) {
        const CMvxSpatialLayerConfig& cfg = pCfg[i];
        const uint32_t m = cfg.nModeIdx;
        const uint32_t nLayers = cfg.nLayerNum;
        if (m >= MVX_MAX_MODE_NUM || nLayers == 0 || nLayers > MVX_MAX_SPATIAL_LAYER)
            continue;
        // The test on k keeps the writes inside the array even if the configurations' level counts
        // add up to more than m_nTotalLevelNum.
        for (uint32_t j = 0; j < cfg.nLevelNum && k < m_nTotalLevelNum; ++j, ++k) {
            CMvxEncodeParam& rec = m_pParamList[k];
            rec.mode_num = static_cast<int32_t>(nLayers);
            rec.rc_mode = 1;
            // T starts as the rate of the whole level, and the loop takes the lower layers'
            // standard rates off it, leaving the top layer's share. In the camera's 640x360
            // configuration, j = 3 gives 764000 - 64000 - 180000 = 520000. nMinBitRate must be at
            // least the sum of those lower rates, or the unsigned T wraps.
            uint32_t T = cfg.nMinBitRate + cfg.nBitRateGap * j;
            for (uint32_t l = 0; l + 1 < nLayers; ++l) {
                rec.mode_idx[l] = static_cast<int32_t>(l);
                rec.encode_width[l] = static_cast<uint32_t>(m_nStandardSize[l][0]);
                rec.encode_height[l] = static_cast<uint32_t>(m_nStandardSize[l][1]);
                rec.encode_frame_rate[l] = m_nStandardFps[l];
                rec.max_target_bitrate[l] = static_cast<int32_t>(m_nStandardBitRate[l]);
                rec.max_quality_layer_num[l] = 1;
                T -= m_nStandardBitRate[l];
            }
            const uint32_t t = nLayers - 1;
            rec.mode_idx[t] = static_cast<int32_t>(m);
            rec.encode_width[t] = cfg.nWidth;
            rec.encode_height[t] = cfg.nHeight;
            rec.max_target_bitrate[t] = static_cast<int32_t>(T);
            rec.max_quality_layer_num[t] = 1;
            // The reference is the standard layer of the configuration's mode, which may differ
            // from it in size. The camera's 480x270 configuration is measured against 640x360.
            const float fFps = xCalcFrameRate(m_nStandardSize[m][0], m_nStandardSize[m][1],
                                              static_cast<int>(m_nStandardBitRate[m]), m_nStandardFps[m],
                                              static_cast<int>(cfg.nWidth), static_cast<int>(cfg.nHeight),
                                              static_cast<int>(T), cfg.fQualityFactor);
            // At the top of the 480x270 range T is 400000, which works out at about 35.7 fps and
            // is held to 18. The next level has the same total rate but moves to 640x360 at about
            // 14.2 fps.
            rec.encode_frame_rate[t] = ClampFloat(fFps, cfg.nMinFrameRate, cfg.nMaxFrameRate);
        }
        // A later configuration of the same mode overwrites this, so the mode ends at the last
        // level of its last configuration. Camera mode 2 gets 12 from 480x270 and then 19 from
        // 640x360.
        m_nModeLevelMax[m] = k - 1;
        m_nSpatialLevelMax[i] = k - 1;
    }

    // A mode's default is the level that pays for its own standard rate and those of all modes
    // below it. The records must be complete by now, because GetMatchLevel reads them. The camera
    // sums 64000, 244000, 764000 and 2264000 give levels 1, 5, 16 and 31.
    for (uint32_t i = 0; i < m_nModeNum && i < MVX_MAX_MODE_NUM; ++i) {
        uint32_t nSum = 0;
        for (uint32_t l = 0; l <= i; ++l)
            nSum += m_nStandardBitRate[l];
        m_nModeLevelDefault[i] = static_cast<uint32_t>(GetMatchLevel(nSum, LAYSELECT_ALL));
    }

    // The two lowest camera modes never climb above their defaults.
    if (m_eSourceType != SourceType_Video_Sharing && m_eSourceType != SourceType_Desktop_Sharing) {
        // For the camera this lowers the limits from 2 to 1 and from 7 to 5. m_nSpatialLevelMax
        // keeps 2 and 7, so the lookups by configuration are not affected.
        m_nModeLevelMax[0] = m_nModeLevelDefault[0];
        m_nModeLevelMax[1] = m_nModeLevelDefault[1];
    }

    MVX_INFO_TRACE("[Encode Control] CMvxBaseEncodeParamGenerator::GenerateParamList()"
                   << ", SourceType = " << static_cast<int>(m_eSourceType)
                   << ", m_nTotalLevelNum =" << m_nTotalLevelNum);
    for (uint32_t i = 0; i < m_nModeNum && i < MVX_MAX_MODE_NUM; ++i)
        MVX_INFO_TRACE("[Encode Control] mode " << i << ": default level = " << m_nModeLevelDefault[i]
                                                << ", max level = " << m_nModeLevelMax[i]);
    for (uint32_t n = 0; n < m_nTotalLevelNum; ++n) {
        const CMvxEncodeParam& rec = m_pParamList[n];
        MVX_INFO_TRACE("[Encode Control] level " << n << ": mode_num = " << rec.mode_num);
        for (int32_t l = 0; l < rec.mode_num; ++l)
            MVX_INFO_TRACE("[Encode Control]   layer " << l << ": " << rec.encode_width[l] << "x"
                                                       << rec.encode_height[l] << ", fps = " << rec.encode_frame_rate[l]
                                                       << ", bitrate = " << rec.max_target_bitrate[l]);
    }
    return MVX_S_OK;
}

// An index past the end is an error here, whereas GetLevelBitRate falls back to the last level.
// LAYSELECT_TOP is the one selection that changes the result; the others return the complete
// record.
int32_t CMvxBaseEncodeParamGenerator::GetEncodeParam(CMvxEncodeParam* pParam, unsigned int nLevel,
                                                     MVXLAYSELECT laySelect)
{
    MVX_ASSERTE_RETURN(nLevel<m_nTotalLevelNum, MVX_E_INVALIDARG);
    MVX_ASSERTE_RETURN(pParam, MVX_E_INVALIDARG);
    MVX_ASSERTE_RETURN(m_pParamList, MVX_E_INVALIDARG);

    CMvxEncodeParam rec = m_pParamList[nLevel];
    if (laySelect == LAYSELECT_TOP && rec.mode_num >= 2 && rec.mode_num <= MVX_MAX_SPATIAL_LAYER) {
        const int t = rec.mode_num - 1;
        // The copy is needed because the arrays of rec are cleared before its top layer is moved
        // into slot 0. mode_idx[0] then still holds the layer's original mode index, so camera
        // level 16 yields one 640x360 layer with mode_idx 2.
        const CMvxEncodeParam full = rec;
        ClearArray(rec.mode_idx);
        ClearArray(rec.encode_width);
        ClearArray(rec.encode_height);
        ClearArray(rec.encode_frame_rate);
        ClearArray(rec.max_target_bitrate);
        ClearArray(rec.max_quality_layer_num);
        rec.mode_idx[0] = full.mode_idx[t];
        rec.encode_width[0] = full.encode_width[t];
        rec.encode_height[0] = full.encode_height[t];
        rec.encode_frame_rate[0] = full.encode_frame_rate[t];
        rec.max_target_bitrate[0] = full.max_target_bitrate[t];
        rec.max_quality_layer_num[0] = full.max_quality_layer_num[t];
        rec.mode_num = 1;
    }
    *pParam = rec;
    return MVX_S_OK;
}

uint32_t CMvxBaseEncodeParamGenerator::GetLevelBitRate(unsigned int nLevel, MVXLAYSELECT laySelect)
{
    MVX_ASSERTE_RETURN(m_pParamList, 0);
    if (m_nTotalLevelNum == 0)
        return 0;
    // The empty list was dealt with above, so the subtraction cannot wrap.
    if (nLevel >= m_nTotalLevelNum)
        nLevel = m_nTotalLevelNum - 1;

    const CMvxEncodeParam& rec = m_pParamList[nLevel];
    const int n = rec.mode_num;
    if (n <= 0)
        return 0;
    // The selection becomes a half-open range [first, last) of layers, and an empty range sums to
    // 0. With a single layer, LAYSELECT_BOTTOM_EXCLUDED gives [1, 1) and so 0.
    int first = 0;
    int last = n;
    switch (laySelect) {
    case LAYSELECT_NONE: last = 0; break;
    case LAYSELECT_BOTTOM:
    case LAYSELECT_0: last = 1; break;
    case LAYSELECT_BOTTOM_EXCLUDED: first = 1; break;
    case LAYSELECT_TOP: first = n - 1; break;
    case LAYSELECT_TOP_EXCLUDED: last = n - 1; break;
    case LAYSELECT_1: first = 1; last = 2; break;
    case LAYSELECT_2: first = 2; last = 3; break;
    case LAYSELECT_3: first = 3; last = 4; break;
    default: break;
    }
    if (last > MVX_MAX_SPATIAL_LAYER)
        last = MVX_MAX_SPATIAL_LAYER;
    uint32_t nSum = 0;
    for (int l = first; l < last; ++l)
        nSum += static_cast<uint32_t>(rec.max_target_bitrate[l]);
    return nSum;
}

// Finds the highest level whose rate fits in nBandwidth, by a scan that stops at the first rate
// above it. An exact hit returns the first level with that rate: camera levels 12 and 13 both
// total 644000, so 644000 gives 12 while 650000 gives 13.
int CMvxBaseEncodeParamGenerator::GetMatchLevel(uint32_t nBandwidth, MVXLAYSELECT laySelect)
{
    uint32_t nLevel = 0;
    for (; nLevel < m_nTotalLevelNum; ++nLevel) {
        const uint32_t nRate = GetLevelBitRate(nLevel, laySelect);
        if (nRate == nBandwidth)
            return static_cast<int>(nLevel);
        if (nRate > nBandwidth)
            break;
    }
    // Level 0 is also the answer when even the lowest rate exceeds the bandwidth or the list is
    // empty, so the result does not prove that the rate fits.
    return nLevel == 0 ? 0 : static_cast<int>(nLevel - 1);
}

int CMvxBaseEncodeParamGenerator::GetMaxLevel(unsigned int nModeIdx)
{
    MVX_ASSERTE_RETURN(nModeIdx<m_nModeNum, 0);
    // A performance level beyond the last mode caps nothing.
    const uint32_t nPerf = m_nPerformanceLevel < MVX_MAX_MODE_NUM ? m_nPerformanceLevel : MVX_MAX_MODE_NUM - 1;
    const uint32_t nMax = m_nModeLevelMax[nModeIdx];
    const uint32_t nCap = m_nModeLevelMax[nPerf];
    // The performance level is used as a mode index whose last level caps the result. The camera
    // starts at performance level 2, so mode 3 is held to level 19 instead of 37.
    return static_cast<int>(nMax < nCap ? nMax : nCap);
}

int CMvxBaseEncodeParamGenerator::GetMinLevel(unsigned int nModeIdx)
{
    MVX_ASSERTE_RETURN(nModeIdx<m_nModeNum, 0);
    if (nModeIdx == 0)
        return 0;
    // A mode begins right after the last level of the mode below it. For a 640x480 source of
    // shared video at 24 fps, mode 0 ends at level 12 and mode 1 begins at 13.
    return static_cast<int>(m_nModeLevelMax[nModeIdx - 1] + 1);
}

int CMvxBaseEncodeParamGenerator::GetDefaultLevel(unsigned int nModeIdx)
{
    MVX_ASSERTE_RETURN(nModeIdx<m_nModeNum, 0);
    return static_cast<int>(m_nModeLevelDefault[nModeIdx]);
}

uint32_t CMvxBaseEncodeParamGenerator::xConfigOfLevel(unsigned int nLevel) const
{
    uint32_t i = 0;
    // The first configuration whose last level is not below nLevel holds it, which needs ascending
    // maxima. With the camera's 2, 7, 12, 19, 26 and 37, level 8 passes two of them and gives 2.
    while (i < m_nSpatialNum && i < MVX_MAX_SPATIAL_NUM && m_nSpatialLevelMax[i] < nLevel)
        ++i;
    return i;
}

// The value handed back is a configuration index and not a mode index: camera level 13 gives 3
// although its mode is 2. On failure nPerformanceLevel is left untouched.
int32_t CMvxBaseEncodeParamGenerator::GetPerformanceFromEncodeLevel(unsigned int& nPerformanceLevel,
                                                                    unsigned int nLevel)
{
    // Testing for zero first keeps m_nSpatialNum - 1 from wrapping in the index.
    if (m_nSpatialNum == 0 || m_nSpatialNum > MVX_MAX_SPATIAL_NUM ||
        nLevel > m_nSpatialLevelMax[m_nSpatialNum - 1]) {
        MVX_ASSERT_FAILED("(nLevel <= m_nSpatialLevelMax[m_nSpatialNum - 1])");
        return MVX_E_INVALIDARG;
    }
    nPerformanceLevel = xConfigOfLevel(nLevel);
    return MVX_S_OK;
}

bool CMvxBaseEncodeParamGenerator::IsSpatialMaxLevel(unsigned int nLevel)
{
    if (nLevel >= m_nTotalLevelNum)
        return false;
    for (uint32_t i = 0; i < m_nSpatialNum && i < MVX_MAX_SPATIAL_NUM; ++i) {
        if (m_nSpatialLevelMax[i] == nLevel)
            return true;
    }
    return false;
}

bool CMvxBaseEncodeParamGenerator::IsSpatialSwitch(unsigned int nLevelOne, unsigned int nLevelTwo)
{
    MVX_ASSERTE_RETURN(nLevelOne<m_nTotalLevelNum && nLevelTwo<m_nTotalLevelNum, false);
    // Configurations are compared, not modes, so going from camera level 12 to 13 counts as a
    // switch: the size changes from 480x270 to 640x360 within mode 2.
    return xConfigOfLevel(nLevelOne) != xConfigOfLevel(nLevelTwo);
}

// Green moves one step up to at most P[3], and Red one step down, kept between P[0] and P[2]. The
// step starts from nCurLevel, which the caller supplies, and not from the stored level.
int32_t CMvxBaseEncodeParamGenerator::SetPerformanceStatus(int nStatus, unsigned int nCurLevel)
{
    const uint32_t* P = m_nStandardPerformance;
    uint32_t nNew;
    switch (nStatus) {
    case Warning_alert_Green:
        nNew = nCurLevel + 1 < P[3] ? nCurLevel + 1 : P[3];
        break;
    case Warning_alert_Red:
        // Handled apart because nCurLevel - 1 would wrap to a huge value, which the upper limit
        // would then turn into P[2].
        if (nCurLevel == 0) {
            nNew = P[0];
        } else {
            nNew = nCurLevel - 1;
            if (nNew < P[0])
                nNew = P[0];
            if (nNew > P[2])
                nNew = P[2];
        }
        break;
    case Warning_alert_Init: nNew = P[2]; break;
    case Warning_alert_Green_Jmp: nNew = P[3]; break;
    default: nNew = nCurLevel; break;
    }
    // MVX_E_FAIL here means that the level did not change, so callers can tell whether there is
    // anything to react to.
    if (nNew == m_nPerformanceLevel)
        return MVX_E_FAIL;
    m_nPerformanceLevel = nNew;
    MVX_INFO_TRACE("[Encode Control] CMvxEncodeParamCamera::SetPerformanceStatus()"
                   << ", SourceType = " << static_cast<int>(m_eSourceType)
                   << ", m_nPerformanceLevel = " << m_nPerformanceLevel);
    return MVX_S_OK;
}

// ---- meeting camera ----

CMvxEncodeParamCamera::CMvxEncodeParamCamera()
{
    struct Mode {
        int32_t width, height;
        float fps;
        uint32_t bitrate;
    };
    // Each bit-rate is for that layer alone. A level of mode 2 also carries modes 0 and 1, which
    // makes its standard total 764000.
    static constexpr Mode kModes[MVX_MAX_MODE_NUM] = {
        {160, 90, 6.0f, 64000}, {320, 180, 12.0f, 180000}, {640, 360, 24.0f, 520000}, {1280, 720, 24.0f, 1500000}};
    m_eSourceType = SourceType_Meeting_SVC;
    m_nPerformanceLevel = 2;
    for (uint32_t i = 0; i < MVX_MAX_MODE_NUM; ++i) {
        m_nStandardPerformance[i] = i;
        m_nStandardSize[i][0] = kModes[i].width;
        m_nStandardSize[i][1] = kModes[i].height;
        m_nStandardFps[i] = kModes[i].fps;
        m_nStandardBitRate[i] = kModes[i].bitrate;
    }
}

bool CMvxEncodeParamCamera::CheckPerformanceSupportHD()
{
    // The table holds 0 to 3, so this becomes true at performance level 3, one above the starting
    // level. A Green status at level 2 gets there.
    return m_nPerformanceLevel > m_nStandardPerformance[2];
}

CMvxEncodeParamSVC::CMvxEncodeParamSVC()
{
    m_nModeNum = 4;
    m_nSpatialNum = 6;
}

int32_t CMvxEncodeParamSVC::xGenerateCfg(CMvxSpatialLayerConfig* pCfg)
{
    MVX_ASSERTE_RETURN(pCfg, MVX_E_POINTER);
    struct Config {
        uint32_t mode, width, height;
        float minFps, maxFps;
        uint32_t minRate, maxRate, gap;
    };
    // The rates are totals that include the standard rates of the lower layers: mode 1 starts at
    // 184000, of which 64000 belongs to layer 0 and 120000 to the 320x180 layer. Rows must stay in
    // ascending order of mode and rate for the level lookups to work.
    static constexpr Config kConfigs[] = {
        {0, 160, 90, 6.0f, 12.0f, 44000, 84000, 20000},
        {1, 320, 180, 6.0f, 18.0f, 184000, 304000, 30000},
        {2, 480, 270, 12.0f, 18.0f, 484000, 644000, 40000},
        {2, 640, 360, 12.0f, 30.0f, 644000, 884000, 40000},
        {3, 960, 540, 12.0f, 18.0f, 1514000, 1934000, 70000},
        {3, 1280, 720, 15.0f, 30.0f, 1934000, 2734000, 80000},
    };
    static_assert(sizeof(kConfigs) / sizeof(kConfigs[0]) <= MVX_MAX_SPATIAL_NUM, "too many configurations");
    // The loop adds to this count, so it must restart at 0 each time the list is generated.
    m_nTotalLevelNum = 0;
    for (uint32_t i = 0; i < m_nSpatialNum && i < sizeof(kConfigs) / sizeof(kConfigs[0]); ++i) {
        const Config& c = kConfigs[i];
        CMvxSpatialLayerConfig& cfg = pCfg[i];
        cfg.nModeIdx = c.mode;
        cfg.nLayerNum = c.mode + 1;
        cfg.nWidth = c.width;
        cfg.nHeight = c.height;
        cfg.fQualityFactor = 1.0f;
        cfg.nMinBitRate = c.minRate;
        cfg.nMaxBitRate = c.maxRate;
        cfg.nMinFrameRate = c.minFps;
        cfg.nMaxFrameRate = c.maxFps;
        cfg.nBitRateGap = c.gap;
        // Both ends of the range are levels.
        cfg.nLevelNum = c.gap ? (c.maxRate - c.minRate) / c.gap + 1 : 1;
        // The six rows contribute 3, 5, 5, 7, 7 and 11 levels, 38 in all.
        m_nTotalLevelNum += cfg.nLevelNum;
    }
    return MVX_S_OK;
}

// ---- sources with a size of their own ----

CMvxSourceEncodeParamGenerator::CMvxSourceEncodeParamGenerator(int32_t nWidth, int32_t nHeight, float fFrameRate)
    : m_nSourceWidth(nWidth), m_nSourceHeight(nHeight), m_fFrameRate(fFrameRate)
{
    for (auto& size : m_nAnchorSize)
        ClearArray(size);
    ClearArray(m_nAnchorBitRate);
    ClearArray(m_fAnchorFrameRate);
}

void CMvxSourceEncodeParamGenerator::xSetAnchor(int i, int32_t nWidth, int32_t nHeight, int32_t nBitRate,
                                                float fFrameRate)
{
    m_nAnchorSize[i][0] = nWidth;
    m_nAnchorSize[i][1] = nHeight;
    m_nAnchorBitRate[i] = nBitRate;
    m_fAnchorFrameRate[i] = fFrameRate;
}

// All checks come before the clearing, so a rejected source leaves the previous list in use. The
// frame rate is checked but not stored, because each subclass limits it in its own way.
int32_t CMvxSourceEncodeParamGenerator::xAcceptSource(int nWidth, int nHeight, float nFrameRate)
{
    MVX_ASSERTE_RETURN(nWidth>0, MVX_E_INVALIDARG);
    MVX_ASSERTE_RETURN(nHeight>0, MVX_E_INVALIDARG);
    MVX_ASSERTE_RETURN(nWidth<=kMaxSourceSide, MVX_E_INVALIDARG);
    MVX_ASSERTE_RETURN(nHeight<=kMaxSourceSide, MVX_E_INVALIDARG);
    MVX_ASSERTE_RETURN(nFrameRate>0.0f, MVX_E_INVALIDARG);
    // Nothing of the old source may survive into the new list's lookups.
    xClearLevels();
    m_nSourceWidth = nWidth;
    m_nSourceHeight = nHeight;
    return MVX_S_OK;
}

int32_t CMvxSourceEncodeParamGenerator::xRebuildList()
{
    // Any failure, running out of memory included, reaches the caller as MVX_E_FAIL.
    const int32_t hr = GenerateEncodeParamList();
    MVX_ASSERTE_RETURN((MVX_S_OK == hr), MVX_E_FAIL);
    return MVX_S_OK;
}

// ---- shared video ----

CMvxEncodeParamSVS::CMvxEncodeParamSVS() : CMvxSourceEncodeParamGenerator(640, 480, 24.0f)
{
    m_eSourceType = SourceType_Video_Sharing;
    m_nPerformanceLevel = 1;
    m_nStandardPerformance[0] = 0;
    // There are at most two modes, so the upper entries repeat 1 and no Green status climbs past
    // it.
    m_nStandardPerformance[1] = 1;
    m_nStandardPerformance[2] = 1;
    m_nStandardPerformance[3] = 1;
    xSetAnchor(0, 160, 120, 96000, 24.0f);
    xSetAnchor(1, 320, 240, 260000, 24.0f);
    xSetAnchor(2, 640, 480, 720000, 24.0f);
}

int32_t CMvxEncodeParamSVS::SetSourceResolution(int nWidth, int nHeight, float nFrameRate)
{
    const int32_t hr = xAcceptSource(nWidth, nHeight, nFrameRate);
    if (hr != MVX_S_OK)
        return hr;
    // A source at 60 fps is planned at 24 and one at 2 fps at 6. This must precede the bit-rate
    // calculations below, which use the limited value.
    m_fFrameRate = ClampFloat(nFrameRate, 6.0f, 24.0f);

    const uint32_t nAnchor0Area = static_cast<uint32_t>(m_nAnchorSize[0][0] * m_nAnchorSize[0][1]);
    // The threshold is 2 * 160 * 120 = 38400 pixels. With sides of at most 16384, a source above
    // it is at least 3 pixels on its shorter side, so halving it once for mode 0 cannot give 0.
    const uint32_t nModes =
        static_cast<uint32_t>(nWidth) * static_cast<uint32_t>(nHeight) > 2 * nAnchor0Area ? 2 : 1;
    m_nModeNum = m_nSpatialNum = nModes;

    int w = nWidth;
    int h = nHeight;
    for (int mode = static_cast<int>(nModes) - 1; mode >= 0; --mode, w >>= 1, h >>= 1) {
        // A single mode scales from the smallest anchor, while two modes scale from the second and
        // third. A 640x480 source at 24 fps matches anchor 2 exactly for mode 1 and, halved,
        // anchor 1 for mode 0, giving 720000 and 260000.
        const int a = nModes == 1 ? 0 : mode + 1;
        m_nStandardSize[mode][0] = w;
        m_nStandardSize[mode][1] = h;
        m_nStandardFps[mode] = m_fFrameRate;
        m_nStandardBitRate[mode] = static_cast<uint32_t>(xCalcBitRate(w, h, m_fFrameRate, m_nAnchorSize[a][0],
                                                                      m_nAnchorSize[a][1], m_nAnchorBitRate[a],
                                                                      m_fAnchorFrameRate[a], 1.0f));
    }
    // The list comes last because xGenerateCfg reads the mode count, the source size and the
    // standard rates set above.
    return xRebuildList();
}

// Larger pictures take coarser steps, so the list grows more slowly than the rate. The limits are
// 38400 and 153600 pixels, twice the areas of the first two anchors.
int CMvxEncodeParamSVS::xGetBitrateGap(int& nWidth, int& nHeight)
{
    const int64_t nArea = static_cast<int64_t>(nWidth) * nHeight;
    if (nArea < 2 * static_cast<int64_t>(m_nAnchorSize[0][0]) * m_nAnchorSize[0][1])
        return 15000;
    if (nArea < 2 * static_cast<int64_t>(m_nAnchorSize[1][0]) * m_nAnchorSize[1][1])
        return 20000;
    return 25000;
}

int32_t CMvxEncodeParamSVS::xGenerateCfg(CMvxSpatialLayerConfig* pCfg)
{
    MVX_ASSERTE_RETURN(pCfg, MVX_E_POINTER);
    const uint32_t* S = m_nStandardBitRate;
    // Before a source is set m_nModeNum is 0 and this wraps. The cast to int below then gives -1,
    // the loop does not run and the list is empty.
    const uint32_t nTop = m_nModeNum - 1;
    int w = m_nSourceWidth;
    int h = m_nSourceHeight;
    m_nTotalLevelNum = 0;
    // The halving must match the one in SetSourceResolution, so that each configuration has the
    // size of its mode's standard layer.
    for (int mode = static_cast<int>(nTop); mode >= 0; --mode, w >>= 1, h >>= 1) {
        const uint32_t i = static_cast<uint32_t>(mode);
        CMvxSpatialLayerConfig& cfg = pCfg[i];
        cfg.nModeIdx = i;
        cfg.nLayerNum = i + 1;
        cfg.nWidth = static_cast<uint32_t>(w);
        cfg.nHeight = static_cast<uint32_t>(h);
        cfg.fQualityFactor = 1.0f;
        // Neighbouring modes meet at three quarters of the lower rate plus a quarter of the upper
        // one. With 260000 and 720000 both give 375000, before the lower layer's 260000 is added
        // to mode 1.
        cfg.nMinBitRate = i == 0 ? S[0] / 2 : 3 * S[i - 1] / 4 + S[i] / 4;
        cfg.nMaxBitRate = i == nTop ? 5 * S[i] / 4 : 3 * S[i] / 4 + S[i + 1] / 4;
        // Every level of this configuration carries the layers below it.
        for (uint32_t j = 0; j < i; ++j) {
            cfg.nMinBitRate += S[j];
            cfg.nMaxBitRate += S[j];
        }
        cfg.nMinFrameRate = m_fFrameRate / 2;
        cfg.nMaxFrameRate = m_fFrameRate;
        cfg.nBitRateGap = static_cast<uint32_t>(xGetBitrateGap(w, h));
        // Rounding up leaves the upper end out unless the range is empty. From 130000 to 375000 in
        // steps of 20000 there are 13 levels, the last at 370000.
        cfg.nLevelNum = (cfg.nMaxBitRate - cfg.nMinBitRate + cfg.nBitRateGap - 1) / cfg.nBitRateGap;
        m_nTotalLevelNum += cfg.nLevelNum;
    }
    return MVX_S_OK;
}

// ---- desktop sharing ----

CMvxEncodeParamDS::CMvxEncodeParamDS() : CMvxSourceEncodeParamGenerator(1920, 1080, 6.0f)
{
    m_eSourceType = SourceType_Desktop_Sharing;
    m_nPerformanceLevel = 0;
    xSetAnchor(0, 1920, 1080, 2097152, 6.0f);
}

int32_t CMvxEncodeParamDS::SetSourceResolution(int nWidth, int nHeight, float nFrameRate)
{
    const int32_t hr = xAcceptSource(nWidth, nHeight, nFrameRate);
    if (hr != MVX_S_OK)
        return hr;
    // There is an upper limit but no lower one, so a source at 2 fps stays at 2.
    m_fFrameRate = nFrameRate < 6.0f ? nFrameRate : 6.0f;
    m_nModeNum = m_nSpatialNum = 1;
    MVX_INFO_TRACE("SetSourceResolution spatial num = " << m_nSpatialNum << "mode num = " << m_nModeNum);
    m_nStandardSize[0][0] = nWidth;
    m_nStandardSize[0][1] = nHeight;
    m_nStandardFps[0] = m_fFrameRate;
    m_nStandardBitRate[0] = static_cast<uint32_t>(xCalcBitRate(nWidth, nHeight, m_fFrameRate, m_nAnchorSize[0][0],
                                                               m_nAnchorSize[0][1], m_nAnchorBitRate[0],
                                                               m_fAnchorFrameRate[0], 1.0f));
    return xRebuildList();
}

int CMvxEncodeParamDS::xGetBitrateGap(int&, int&)
{
    return 50000;
}

int32_t CMvxEncodeParamDS::xGenerateCfg(CMvxSpatialLayerConfig* pCfg)
{
    MVX_ASSERTE_RETURN(pCfg, MVX_E_POINTER);
    // The largest accepted source, 16384x16384 at 6 fps, gives about 241 million here, so 3 * S0
    // still fits in 32 bits.
    const uint32_t S0 = m_nStandardBitRate[0];
    CMvxSpatialLayerConfig& cfg = pCfg[0];
    cfg.nModeIdx = 0;
    cfg.nLayerNum = 1;
    cfg.nWidth = static_cast<uint32_t>(m_nSourceWidth);
    cfg.nHeight = static_cast<uint32_t>(m_nSourceHeight);
    cfg.fQualityFactor = 1.0f;
    cfg.nMinBitRate = S0 / 4;
    cfg.nMaxBitRate = 3 * S0 / 2;
    // Equal limits pin every level to the source's frame rate, so levels differ in bit-rate alone.
    cfg.nMinFrameRate = m_fFrameRate;
    cfg.nMaxFrameRate = m_fFrameRate;
    cfg.nBitRateGap = static_cast<uint32_t>(xGetBitrateGap(m_nSourceWidth, m_nSourceHeight));
    // At 1920x1080 and 6 fps the range runs from 524288 to 3145728, which makes 53 levels with the
    // last at 3124288.
    cfg.nLevelNum = (cfg.nMaxBitRate - cfg.nMinBitRate + cfg.nBitRateGap - 1) / cfg.nBitRateGap;
    m_nTotalLevelNum = cfg.nLevelNum;
    return MVX_S_OK;
}

// ---- factory ----

IMvxEncodeParamGenerator* CMvxEncodeParamFactory::Create(MvxSourceType eType)
{
    CMvxBaseEncodeParamGenerator* pGen = nullptr;
    switch (eType) {
    case SourceType_Video_Sharing: pGen = new (std::nothrow) CMvxEncodeParamSVS(); break;
    case SourceType_Desktop_Sharing: pGen = new (std::nothrow) CMvxEncodeParamDS(); break;
    case SourceType_Meeting_SVC: pGen = new (std::nothrow) CMvxEncodeParamSVC(); break;
    default: pGen = new (std::nothrow) CMvxEncodeParamSVS(); break;
    }
    IMvxEncodeParamGenerator* pParam = pGen;
    if (pParam) {
        pParam->AddRef();
        // The meeting generator's levels do not depend on its source.
        if (eType != SourceType_Video_Sharing && eType != SourceType_Desktop_Sharing &&
            pParam->GenerateEncodeParamList() != MVX_S_OK) {
            // Gives back the reference taken above; the null pointer then leads into the same
            // failure path as a failed allocation.
            pParam->Release();
            pParam = nullptr;
        }
    }
    if (!pParam) {
        MVX_ERROR_TRACE("[Encode Control] CMvxEncodeParamFactory::Create()"
                        << ", SourceType = " << static_cast<int>(eType) << ", create failed");
        MVX_ASSERTE(pParam);
        return nullptr;
    }
    MVX_INFO_TRACE("[Encode Control] CMvxEncodeParamFactory::Create()"
                   << ", SourceType = " << static_cast<int>(eType) << ", create success");
    return pParam;
}

// Deletes the generator whatever its reference count, so nobody else may still hold it or call
// Release afterwards. The caller's pointer is set to null, and a null one is accepted.
int32_t CMvxEncodeParamFactory::Destroy(IMvxEncodeParamGenerator*& pParam)
{
    if (pParam) {
        delete pParam;
        pParam = nullptr;
    }
    return 0;
}

namespace {

// TObject must convert to TFace. The caller owns the one reference taken here, and *pp is not
// written on failure.
template <class TObject, class TFace>
int32_t MvxCreateReferenced(TFace** pp)
{
    if (!pp)
        return MVX_E_INVALIDARG;
    TObject* pObject = new (std::nothrow) TObject();
    if (!pObject)
        return MVX_E_OUTOFMEMORY;
    pObject->AddRef();
    *pp = pObject;
    return MVX_S_OK;
}

}  // namespace

int32_t CreateStaticPerformanceController(IMvxStaticPerformanceController** pp)
{
    return MvxCreateReferenced<CMvxUnixPerformanceController>(pp);
}

int32_t CreatePerformanceAuditor(IMvxPerformanceAuditor** pp)
{
    return MvxCreateReferenced<Dynamic_performance_audit_Unix>(pp);
}
