// The encode controller's interfaces and records: what a real-time source
// channel tells it (subscriptions, camera capabilities, performance, uplink
// and downlink statistics, packet pass/drop decisions) and the encoder
// configuration it hands back. The exported factory stands at the end. The
// camera capability and the uplink and filter records cross the sending
// channel's interface too and are declared with it
// (video/rtp/MvxEngineChannels.h).
#pragma once

#include <cstdint>

#include "video/codec/MvxDecoder.h"
#include "video/codec/MvxEncodeParam.h"
#include "video/codec/MvxEncoder.h"
#include "video/platform/KbUnknown.h"
#include "video/platform/MvxUnixCapPerf.h"
#include "video/platform/MvxVideoFormat.h"
#include "video/rtp/MvxEngineChannels.h"  // MvxCameraCapability, TUpLinkNetStat, CMvxFilterInfo
#include "video/rtp/MvxEngineInterface.h"
#include "video/rtp/MvxSendingControl.h"

enum MvxVideoSubscriptionStatus : int32_t
{
    Video_Subscription_90P = 0,
    Video_Subscription_180P = 1,
    Video_Subscription_360P = 2,
    Video_Subscription_720P = 3
};

enum MvxCaptureType : int32_t
{
    Video_Capture_90P = 0,
    Video_Capture_180P = 1,
    Video_Capture_360P = 2,
    Video_Capture_720P = 3
};

// The mode index: which resolution class the encoder's top layer serves.
enum MvxVideoResolutionType : int32_t
{
    Video_Resolution_90P = 0,
    Video_Resolution_180P = 1,
    Video_Resolution_360P = 2,
    Video_Resolution_720P = 3
};

enum MvxMeetingVideoQualityType : int32_t
{
    Meeting_Video_Quality_Standard = 0,
    Meeting_Video_Quality_High = 1,
    Meeting_Video_Quality_HD = 2
};

// The top bit marks a camera whose picture needs denoising. Forward-declared
// with the same underlying type in video/rtp/MvxEngineChannels.h.
enum MvxCameraPerformanceType : uint32_t
{
    Camera_Performance_UNKNOWN = 0,
    Camera_Performance_180P_ONLY = 1,
    Camera_Performance_360P_AVAILABLE = 2,
    Camera_Performance_720P_AVAILABLE_LOW_FPS = 3,
    Camera_Performance_720P_AVAILABLE_HIGH_FPS = 4,
    Camera_Denoise_Flag = 0x80000000u,
    Camera_Performace_Mask = 0x7FFFFFFFu
};

enum MvxEncodeControlOption : int32_t
{
    ENCODECONTROL_SUBSCRIPTION = 0,
    ENCODECONTROL_STATIC_PERFORMANCE = 1,
    ENCODECONTROL_DYNAMIC_PERFORMANCE = 2,
    ENCODECONTROL_MEETING_VIDEO_QUALITY = 3,
    ENCODECONTROL_HD_BY_APPLICATION = 4,
    ENCODECONTROL_CAMERA_PERFORMANCE = 5,
    ENCODECONTROL_SINGLELAYER_MODE = 6
};

enum MvxEncodeControllerType : int32_t
{
    EncodeController_V10 = 0,
    EncodeController_V20 = 2,
    EncodeController_Adaptor_Based = 3
};

// One receiver's wish; the controller reads width and height only.
struct video_subscription_struct_
{
    MvxVideoCodecType codec_type;
    int32_t width;
    int32_t height;
    float frame_rate;
    int32_t adaptation_mode;
};
typedef video_subscription_struct_ MvxVideoSubscription;

// Levels the bandwidth and performance allow: up to the *_LevelUp_Max the
// controller may climb; above the *_LevelDown_Max it must step down.
struct MVX_sLevelLimitation
{
    int32_t nUplink_LevelUp_Max;
    int32_t nUplink_LevelDown_Max;
    int32_t nDownlink_LevelUp_Max;
    int32_t nDownlink_LevelDown_Max;
    int32_t nLevelUp_Max;
    int32_t nLevelDown_Max;
};

// Told that a new encoder configuration is ready. Called with the
// controller's lock held: record the news and fetch the configuration later
// with GetEncodeConfiguration; never wait for another thread here.
class IMvxEncodeUpdateParamSink
{
public:
    virtual int32_t OnEncodeParamModified() = 0;

protected:
    ~IMvxEncodeUpdateParamSink() = default;
};

// The capture owner's receiver of new camera parameters; 0 accepts them.
class IMvxEncodeControllerSink
{
public:
    virtual int32_t OnCaptureParamModified(MvxCameraCapability param) = 0;

protected:
    ~IMvxEncodeControllerSink() = default;
};

// The controller's face for the owner of the source; slot order is part of
// the contract.
class IMvxEncodeController : public IKbUnknown
{
public:
    virtual int32_t SetCaptureCameraCapability(int nCapNum, MvxCameraCapability* caps,
                                               MvxCameraPerformanceType perf) = 0;
    virtual int32_t GetCaptureCapability(int nCapNum, MvxCameraCapability* caps, MvxCameraPerformanceType perf,
                                         MvxCameraCapability* pParam) = 0;
    virtual int32_t SetSubscription(int nSubNum, MvxVideoSubscription* subscription) = 0;
    virtual int32_t SetMeetingVideoQuality(MvxMeetingVideoQualityType type) = 0;
    virtual int32_t SetP2Pmode(bool bP2Pmode) = 0;
    virtual int32_t SetStaticPerformanceProfile(MvxPerformanceProfileType profile) = 0;
    virtual int32_t SetPerformanceStatus(int status) = 0;
    virtual int32_t SetEncodeControllerSink(IMvxEncodeControllerSink* pSink) = 0;
    virtual int32_t UpdateUpLinkStat(TUpLinkNetStat* pStat, int nFECLevel) = 0;
    virtual int32_t EnablePeriodicIntraCoding(uint32_t nFlag) = 0;
    virtual int32_t SetHDVideoFlag(int32_t dwFlag) = 0;

protected:
    ~IMvxEncodeController() = default;
};

// Receiver of the send controller's per-packet decisions.
class IMvxFilterStat : public IKbUnknown
{
public:
    virtual int32_t UpdateStat(uint32_t dwTimeStamp, MvxFilterType sType, int nLen, unsigned char ucPriority,
                               bool bFECFlag) = 0;
    virtual ~IMvxFilterStat() = default;
};

// The source channel's face of the controller.
class IMvxEncodeControllerForEngine : public IMvxFilterStat
{
public:
    // nSrcID 1: the sender's own report; 0: a receiver's (single-layer only).
    virtual int32_t UpdateFilterInfo(int32_t nSrcID, CMvxFilterInfo* pFilterInfo) = 0;
    virtual int32_t SetFecRedunancy(float FecRendunancy, bool bReset, bool bActualNeeded) = 0;
    virtual int32_t SetPaddingStat(MvxPaddingStat* pPaddingStat) = 0;
    virtual int32_t SetEncodeUpdateParamSink(IMvxEncodeUpdateParamSink* pSink) = 0;
    virtual int32_t SetSourceInfo(MvxVideoSourceInfoType* pSourceInfo) = 0;
    virtual int32_t IsReachMaxMode(bool& bReachMaxMode) = 0;
    virtual int32_t IsReachMinMode(bool& bReachMinMode) = 0;
    virtual int32_t GetEncodeConfiguration(CMvxEncodeParam* pParam) = 0;
    virtual int32_t GetMinMaxLevelBitrate(uint32_t& dwMinBitrate, uint32_t& dwMaxBitrate) = 0;
    virtual int32_t SetActualCaptureSize(MvxVideoFormat& format) = 0;
};

// A controller with one reference for the caller (every type yields the
// same controller), or null when it or one of its parts cannot be
// allocated. The object behind the face is a CMvxEncodeController
// (video/engine/MvxEncodeControllerImp.h).
extern "C" MVX_EXPORT IMvxEncodeController* CreateEncodeController(MvxEncodeControllerType type);
