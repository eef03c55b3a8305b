// The video engine's sending channel as its owners see it: the channel and
// notify-sink interfaces, the configuration record and the enumerations of
// what the channel reports. Slot orders are part of the contract.
#pragma once

#include <cstdint>

#include "session/qos/AVSyncInterfaces.h"
#include "video/engine/MvxChannelDef.h"
#include "video/engine/MvxEncodeController.h"
#include "video/engine/MvxTranscoder.h"
#include "video/platform/MvxDelivererMgr.h"
#include "video/platform/MvxVideoFormat.h"
#include "video/rtp/MvxEngineInterface.h"

enum
{
    MVX_SOURCE_MAX_OUTPUTS = 8,
    // Outputs beyond this count are cut off by SetConfigParams.
    MVX_SOURCE_USED_OUTPUTS = 4
};

// What a source channel encodes and how it sends it.
struct st_MvxSourceConfigParams
{
    MvxVideoFormat in_format;
    uint32_t output_num; // 1-8 accepted, at most 4 used
    MvxOutputParam output_settings[MVX_SOURCE_MAX_OUTPUTS];
    int32_t dwFECMode;   // kept and returned; the channel's FEC ignores it
    int32_t dwFECLevel;
    uint32_t dwPayloadType;
    uint32_t dwFecPayloadType;
};
typedef st_MvxSourceConfigParams MvxSourceConfigParams;

// Fill levels of the owner's reliable-link and TCP send buffers.
struct tagBufferStatus
{
    uint32_t rl_max_buffer_size;
    uint32_t rl_cur_buffer_size;
    uint32_t tcp_max_buffer_size;
    uint32_t tcp_cur_buffer_size;
};
typedef tagBufferStatus TBufferStatus;

// What a receiver reports of the path to it; the source channel ignores it.
struct tagDownLinkNetStat
{
    TNetStat NetStat;
};
typedef tagDownLinkNetStat TDownLinkNetStat;

// Second argument of IMvxVideoSourceChannelNotifySink::OnSourceParameterChanged.
enum MvxSourceChannelChangedParamType : uint32_t
{
    MVX_SOURCE_CHANNEL_BANDWIDTH = 0,          // bytes per second sent
    MVX_SOURCE_CHANNEL_ENCODED_PIC_SIZE = 1,   // height << 16 | width of the top mode
    MVX_SOURCE_CHANNEL_ENCODED_FPS = 2,
    MVX_SOURCE_CHANNEL_ENCODED__TARGET_BITRATE = 3,
    MVX_SOURCE_CHANNEL_CAPTURED_PIC_SIZE = 4,
    MVX_SOURCE_CHANNEL_INPUT_FPS = 5,
    MVX_SOURCE_CHANNEL_FEC_LEVEL = 6,
    MVX_SOURCE_CHANNEL_ENCODED_PARAMETER = 7   // value: address of the CMvxEncodeParam in force
};

// Class of an RTP packet handed to IMvxTransportSink::SendRtpPacket.
enum MvxH264NalType : uint32_t
{
    MvxH264SPS = 7,
    MvxH264NonSPS = 100,
    MvxXorFEC = 101,
    MvxRsFEC = 102
};

// The channel owner's receiver of notifications; no destructor slot.
class IMvxVideoSourceChannelNotifySink
{
public:
    virtual int32_t OnKeyFrameRequested(uint32_t dwSourceID) = 0;
    // value is pointer-wide because type 7 carries an address; every other
    // type carries a 32-bit number.
    virtual int32_t OnSourceParameterChanged(uint32_t dwSourceID, uint32_t dwType, uintptr_t value) = 0;
    virtual int32_t OnSourceBitrateStat(int nBitrate) { (void)nBitrate; return MVX_S_OK; }
    // The bandwidth the channel needs, in bytes per second.
    virtual int32_t OnNotifySourceBitrateInfo(uint32_t dwMin, uint32_t dwMax) = 0;
    virtual int32_t OnCaptureParameterChanged(MvxCameraCapability capability) = 0;

protected:
    ~IMvxVideoSourceChannelNotifySink() = default;
};

// The sending channel the engine hands out; DeliverImage takes raw pictures.
class IMvxVideoSourceChannel : public IMvxVideoDeliverer
{
public:
    virtual uint32_t GetSourceID() = 0;
    virtual int32_t SetSourceID(uint32_t dwID) = 0;
    virtual int32_t StartSend() = 0;
    virtual int32_t StopSend() = 0;
    virtual int32_t SetSourceChannelSink(IMvxVideoSourceChannelNotifySink* pSink) = 0;
    virtual int32_t ForceKeyFrame() = 0;
    // output_num above 4 is cut to 4 in the caller's record.
    virtual int32_t SetConfigParams(MvxSourceConfigParams* pParam) = 0;
    virtual int32_t GetConfigParams(MvxSourceConfigParams* pParam) = 0;
    // MVX_ENCODER: an IMvxEncoder*; MVX_CRYPTION: an IMvxEncryptSink*.
    virtual int32_t RegisterComponent(MvxComponentID id, void* pComponent, void* pParam) = 0;
    virtual int32_t UnRegisterComponent(MvxComponentID id, void* pComponent) = 0;
    virtual int32_t GetComponent(MvxComponentID id, void** ppComponent) = 0;
    virtual int32_t SetComponentStatus(MvxComponentID id, int32_t nStatus) = 0;
    virtual int32_t SetParams(MvxExtendedParam id, uint32_t& value, void* pData, uint32_t size) = 0;
    virtual int32_t GetParams(MvxExtendedParam id, uint32_t& value, void* pData, uint32_t size) = 0;
    // Raw frames are encoded, stream types 16-18 forwarded as they are; the
    // output arguments are not used. Always MVX_S_OK.
    virtual int32_t InputMediaFrame(MvxVideoFormat& format, unsigned char* data, uint32_t len,
                                    unsigned char* pOutBuf, uint32_t& outLen) = 0;
    virtual int32_t SetAVSyncSourceController(IAVSyncSourceController* pController) = 0;
    virtual int32_t UpdateUpLinkStat(TUpLinkNetStat& stat, int nFecLevel) = 0;
    virtual int32_t UpdateDownLinkStat(TDownLinkNetStat& stat) = 0;
    virtual int32_t UpdateFilterInfo(int32_t nSrcID, CMvxFilterInfo* pFilterInfo) = 0;
    virtual int32_t SetCaptureCameraCapability(int nCapNum, MvxCameraCapability* caps,
                                               MvxCameraPerformanceType perf) = 0;
    virtual int32_t GetCaptureCapability(int nCapNum, MvxCameraCapability* caps, MvxCameraPerformanceType perf,
                                         MvxCameraCapability* pParam) = 0;

protected:
    ~IMvxVideoSourceChannel() = default;
};
