// The encode-parameter generators: a common list builder and level lookups,
// and one subclass per source kind that supplies the spatial configurations.
#pragma once

#include "video/codec/MvxEncodeParam.h"

#define MVX_MAX_MODE_NUM 4
#define MVX_MAX_SPATIAL_NUM 8

class CMvxBaseEncodeParamGenerator : public IMvxEncodeParamGenerator, public CKbUnknown
{
public:
    CMvxBaseEncodeParamGenerator();
    ~CMvxBaseEncodeParamGenerator() override;

    CMvxBaseEncodeParamGenerator(const CMvxBaseEncodeParamGenerator&) = delete;
    CMvxBaseEncodeParamGenerator& operator=(const CMvxBaseEncodeParamGenerator&) = delete;

    uint32_t AddRef() override { return CKbUnknown::AddRef(); }
    uint32_t Release() override { return CKbUnknown::Release(); }
    uint32_t QueryInterface(const KBIID& iid, void** ppv) override { return CKbUnknown::QueryInterface(iid, ppv); }

    // The meeting generator's source never changes its levels.
    int32_t SetSourceResolution(int nWidth, int nHeight, float nFrameRate) override;
    int32_t SetPerformanceStatus(int nStatus, unsigned int nCurLevel) override;
    bool CheckPerformanceSupportHD() override { return false; }
    int GetModeNum() override { return static_cast<int>(m_nModeNum); }
    int GetTotalLevelNum() override { return static_cast<int>(m_nTotalLevelNum); }
    int32_t GetEncodeParam(CMvxEncodeParam* pParam, unsigned int nLevel, MVXLAYSELECT laySelect) override;
    uint32_t GetLevelBitRate(unsigned int nLevel, MVXLAYSELECT laySelect) override;
    int GetMatchLevel(uint32_t nBandwidth, MVXLAYSELECT laySelect) override;
    int GetMaxLevel(unsigned int nModeIdx) override;
    int GetDefaultLevel(unsigned int nModeIdx) override;
    int GetPerformanceLevel() override { return static_cast<int>(m_nPerformanceLevel); }
    int32_t GetPerformanceFromEncodeLevel(unsigned int& nPerformanceLevel, unsigned int nLevel) override;
    int32_t GenerateEncodeParamList() override;
    bool IsSpatialMaxLevel(unsigned int nLevel) override;
    bool IsSpatialSwitch(unsigned int nLevelOne, unsigned int nLevelTwo) override;

    int GetMinLevel(unsigned int nModeIdx);

protected:
    // Builds the level list from m_nSpatialNum configurations.
    virtual int32_t GenerateParamList(CMvxSpatialLayerConfig* pCfg);
    // Fills m_nSpatialNum configurations and sets m_nTotalLevelNum.
    virtual int32_t xGenerateCfg(CMvxSpatialLayerConfig* pCfg) = 0;

    // Bit-rate of a size and frame rate scaled from an anchor; 0 for a
    // degenerate size or rate.
    int xCalcBitRate(int nWidth, int nHeight, float fFrameRate, int nAnchorWidth, int nAnchorHeight,
                     int nAnchorBitRate, float fAnchorFrameRate, float fQuality);
    // Frame rate at which the output size spends nOutputBitRate as the input
    // spends nInputBitRate at fInputFps; 0 for a degenerate input.
    float xCalcFrameRate(int nInputWidth, int nInputHeight, int nInputBitRate, float fInputFps,
                         int nOutputWidth, int nOutputHeight, int nOutputBitRate, float fQuality);

    // Index of the configuration holding nLevel; m_nSpatialNum when none does.
    uint32_t xConfigOfLevel(unsigned int nLevel) const;
    void xFreeList();
    // Frees the list and clears every count and standard layer derived
    // from a source.
    void xClearLevels();

    const float m_fAlpha;
    const float m_fBeta;
    uint32_t m_nPerformanceLevel;
    uint32_t m_nStandardPerformance[MVX_MAX_MODE_NUM];
    uint32_t m_nTotalLevelNum;
    uint32_t m_nModeNum;
    uint32_t m_nSpatialNum;
    uint32_t m_nModeLevelMax[MVX_MAX_MODE_NUM];
    uint32_t m_nModeLevelDefault[MVX_MAX_MODE_NUM];
    uint32_t m_nSpatialLevelMax[MVX_MAX_SPATIAL_NUM];
    float m_nStandardFps[MVX_MAX_MODE_NUM];
    int32_t m_nStandardSize[MVX_MAX_MODE_NUM][2];
    uint32_t m_nStandardBitRate[MVX_MAX_MODE_NUM];
    CMvxEncodeParam* m_pParamList;
    MvxSourceType m_eSourceType;
};

// Meeting camera: four standard modes from 160x90 to 1280x720.
class CMvxEncodeParamCamera : public CMvxBaseEncodeParamGenerator
{
public:
    CMvxEncodeParamCamera();
    bool CheckPerformanceSupportHD() override;
};

// The camera's six fixed spatial configurations, 38 levels.
class CMvxEncodeParamSVC : public CMvxEncodeParamCamera
{
public:
    CMvxEncodeParamSVC();

protected:
    int32_t xGenerateCfg(CMvxSpatialLayerConfig* pCfg) override;
};

// What the shared-video and desktop generators have in common: a source
// size and rate, anchors to scale bit-rates from, and a list rebuilt on
// every new source.
class CMvxSourceEncodeParamGenerator : public CMvxBaseEncodeParamGenerator
{
protected:
    // The source a generator assumes before SetSourceResolution.
    CMvxSourceEncodeParamGenerator(int32_t nWidth, int32_t nHeight, float fFrameRate);

    void xSetAnchor(int i, int32_t nWidth, int32_t nHeight, int32_t nBitRate, float fFrameRate);

    // The argument checks of SetSourceResolution; frees the list and stores
    // the size when they pass.
    int32_t xAcceptSource(int nWidth, int nHeight, float nFrameRate);
    // GenerateEncodeParamList, a failure turned into MVX_E_FAIL.
    int32_t xRebuildList();

    int32_t m_nSourceWidth;
    int32_t m_nSourceHeight;
    float m_fFrameRate;
    int32_t m_nAnchorSize[MVX_MAX_MODE_NUM][2];
    int32_t m_nAnchorBitRate[MVX_MAX_MODE_NUM];
    float m_fAnchorFrameRate[MVX_MAX_MODE_NUM];
};

// Shared video: one mode, or two when the source is larger than twice the
// smallest anchor.
class CMvxEncodeParamSVS : public CMvxSourceEncodeParamGenerator
{
public:
    CMvxEncodeParamSVS();
    int32_t SetSourceResolution(int nWidth, int nHeight, float nFrameRate) override;

protected:
    int32_t xGenerateCfg(CMvxSpatialLayerConfig* pCfg) override;
    int xGetBitrateGap(int& nWidth, int& nHeight);
};

// Desktop sharing: one mode at the source size, at most 6 fps.
class CMvxEncodeParamDS : public CMvxSourceEncodeParamGenerator
{
public:
    CMvxEncodeParamDS();
    int32_t SetSourceResolution(int nWidth, int nHeight, float nFrameRate) override;

protected:
    int32_t xGenerateCfg(CMvxSpatialLayerConfig* pCfg) override;
    int xGetBitrateGap(int& nWidth, int& nHeight);
};
