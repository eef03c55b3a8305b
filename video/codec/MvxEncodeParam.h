// The encode parameter record the encoders read, the level-list generator
// interface the encode controller drives and the factory that makes one
// generator per kind of video source.
#pragma once

#include "video/codec/MvxDecoder.h"
#include "video/platform/KbUnknown.h"
#include "video/platform/MvxVideoFormat.h"

enum MvxSourceType : int32_t
{
    SourceType_UNKNOWN = 0,
    SourceType_Meeting_SVC = 1,
    SourceType_Video_Sharing = 2,
    SourceType_Desktop_Sharing = 3
};

// Which layers of a level count when its bit-rate is summed or it is fetched.
enum MVXLAYSELECT : int32_t
{
    LAYSELECT_NONE = 0,
    LAYSELECT_ALL = 1,
    LAYSELECT_BOTTOM = 2,
    LAYSELECT_BOTTOM_EXCLUDED = 3,
    LAYSELECT_TOP = 4,
    LAYSELECT_TOP_EXCLUDED = 5,
    LAYSELECT_0 = 6,
    LAYSELECT_1 = 7,
    LAYSELECT_2 = 8,
    LAYSELECT_3 = 9
};

enum MvxPerformanceDetectionAlert : int32_t
{
    Warning_alert_Init = -1,
    Warning_alert_Green_Jmp = 0,
    Warning_alert_Green = 1,
    Warning_alert_Yellow = 2,
    Warning_alert_Red = 3,
    Warning_alert_Black = 4
};

#define MVX_MAX_SPATIAL_LAYER 4

// One level: up to four spatial layers, lowest first. Copied whole inside
// the process; elements at and above mode_num are 0.
struct tagMvxEncodeParam
{
    MvxVideoCodecType dwCodecType;
    MvxVideoType input_video_type;
    int32_t mode_num;
    int32_t mode_idx[MVX_MAX_SPATIAL_LAYER];
    uint32_t encode_width[MVX_MAX_SPATIAL_LAYER];
    uint32_t encode_height[MVX_MAX_SPATIAL_LAYER];
    float encode_frame_rate[MVX_MAX_SPATIAL_LAYER];
    int32_t max_target_bitrate[MVX_MAX_SPATIAL_LAYER]; // the layer's own share, bit/s
    int32_t max_quality_layer_num[MVX_MAX_SPATIAL_LAYER];
    int32_t rc_mode; // 1 bit-rate driven, 0 quality driven
    int32_t padding;
    bool enable_periodic_intra;
    int32_t idr_interval;
    int32_t enable_long_term_reference;
    bool enable_multiple_slice;
    int32_t nDenoiseType;
};
typedef tagMvxEncodeParam CMvxEncodeParam;

// One spatial configuration: the range of levels that vary the top layer of
// mode nModeIdx while the layers below stay at their standard values.
struct tagMvxSpatialLayerconfig
{
    uint32_t nModeIdx;
    uint32_t nLayerNum;
    uint32_t nWidth;
    uint32_t nHeight;
    float fQualityFactor;
    uint32_t nMinBitRate; // total of the first level
    uint32_t nMaxBitRate;
    float nMinFrameRate;
    float nMaxFrameRate;
    uint32_t nBitRateGap; // total step between levels
    uint32_t nLevelNum;
};
typedef tagMvxSpatialLayerconfig CMvxSpatialLayerConfig;

// The level list of one source, levels rising in total bit-rate. The slot
// order is part of the contract with the encode controller.
class IMvxEncodeParamGenerator : public IKbUnknown
{
public:
    virtual int32_t SetSourceResolution(int nWidth, int nHeight, float nFrameRate) = 0;
    // nCurLevel is the configuration index GetPerformanceFromEncodeLevel gave.
    // MVX_E_FAIL when the performance level would not change.
    virtual int32_t SetPerformanceStatus(int nStatus, unsigned int nCurLevel) = 0;
    virtual bool CheckPerformanceSupportHD() = 0;
    virtual int GetModeNum() = 0;
    virtual int GetTotalLevelNum() = 0;
    // LAYSELECT_TOP cuts a multi-layer level to its top layer in element 0.
    virtual int32_t GetEncodeParam(CMvxEncodeParam* pParam, unsigned int nLevel, MVXLAYSELECT laySelect) = 0;
    virtual uint32_t GetLevelBitRate(unsigned int nLevel, MVXLAYSELECT laySelect) = 0;
    // The highest level whose selected bit-rate does not exceed nBandwidth.
    virtual int GetMatchLevel(uint32_t nBandwidth, MVXLAYSELECT laySelect) = 0;
    virtual int GetMaxLevel(unsigned int nModeIdx) = 0;
    virtual int GetDefaultLevel(unsigned int nModeIdx) = 0;
    virtual int GetPerformanceLevel() = 0;
    virtual int32_t GetPerformanceFromEncodeLevel(unsigned int& nPerformanceLevel, unsigned int nLevel) = 0;
    virtual int32_t GenerateEncodeParamList() = 0;
    virtual bool IsSpatialMaxLevel(unsigned int nLevel) = 0;
    virtual bool IsSpatialSwitch(unsigned int nLevelOne, unsigned int nLevelTwo) = 0;
    virtual ~IMvxEncodeParamGenerator() = default;
};

class IMvxStaticPerformanceController;
class IMvxPerformanceAuditor;

// The engine's static performance controller and performance auditor, each
// handed out with one reference; MVX_E_INVALIDARG for a null out-pointer.
MVX_EXPORT int32_t CreateStaticPerformanceController(IMvxStaticPerformanceController** pp);
MVX_EXPORT int32_t CreatePerformanceAuditor(IMvxPerformanceAuditor** pp);

class CMvxEncodeParamFactory
{
public:
    // One reference for the caller, or null. The meeting generator holds its
    // levels on return; the others build them in SetSourceResolution.
    MVX_EXPORT static IMvxEncodeParamGenerator* Create(MvxSourceType eType);
    // Deletes the generator whatever its count and clears the pointer; 0.
    MVX_EXPORT static int32_t Destroy(IMvxEncodeParamGenerator*& pParam);
};
