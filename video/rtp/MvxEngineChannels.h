// The video engine's channels and status sink as the engine object hands
// them out (video/rtp/MvxEngineInterface.h names them): the receiving
// channel and the sending channel with their owners' notify sinks, and the
// records and enumerations that cross them. Slot orders are part of the
// contract. The engine (video/engine/) implements them.
#pragma once

#include <cstdint>

#include "common/AVSyncInterfaces.h"
#include "video/platform/MvxDef.h"
#include "video/platform/MvxDelivererMgr.h"
#include "video/platform/MvxVideoFormat.h"
#include "video/rtp/MvxEngineInterface.h"

// Types the engine's own headers define in full (each with the underlying
// type these declarations fix).
enum MvxComponentID : int32_t;
enum MvxExtendedParam : int32_t;
enum MvxRCMode : int32_t;
enum MvxCameraPerformanceType : uint32_t;

// Set by the engine's user; the engine keeps it and makes no calls to it.
class IMvxEngineStatusSink
{
protected:
    ~IMvxEngineStatusSink() = default;
};

// The channel's configuration record; kept as given.
typedef struct st_MvxListenConfigParams
{
    uint32_t type;
    uint32_t mode;
    uint32_t aspect_x;
    uint32_t aspect_y;
    uint32_t dwPayloadType;
    uint32_t dwFecPayloadType;
} MvxListenConfigParams;

// Values of IMvxVideoListenChannelNotifySink::OnListenParameterChanged.
enum
{
    MVX_LISTEN_STAT_THROUGHPUT = 0,  // bytes per second over up to five seconds
    MVX_LISTEN_STAT_JITTER = 1,
    MVX_LISTEN_STAT_DELAY = 2,
    MVX_LISTEN_STAT_LOSSRATE = 3,
    MVX_LISTEN_STAT_PIC_SIZE = 4,    // width in the low 16 bits, height in the high 16
    MVX_LISTEN_STAT_RENDER_FPS = 5
};

// Implemented by the channel's owner (the transcoder). Calls come on the
// decoding thread (OnDecodedFrame) or on the status timer's thread (the rest).
class IMvxVideoListenChannelNotifySink
{
public:
    virtual int32_t OnKeyFrameLost(uint32_t iSrcID) = 0;
    virtual int32_t OnRenderBlocked(uint32_t dwSrcID, bool bBlocked) = 0;
    // One extracted bit-stream unit (bOutput true), or only its picture size
    // (data null, dwLen 0, bOutput false); data is valid during the call.
    virtual int32_t OnDecodedFrame(video_frame_struct_ videotype, unsigned char* data, uint32_t dwLen,
                                   bool bOutput) = 0;
    virtual int32_t OnListenParameterChanged(uint32_t dwSrc, uint32_t dwType, uint32_t dwValue) = 0;
    // A synchronous transcoding channel is about to decode the frame of
    // dwTimeStamp (ms), on the caller's thread; bKeyAfterLoss: a whole key
    // frame after frames were lost or damaged since the key frame before.
    // MVX_S_FALSE decodes the frame as a reference for the frames after it
    // without delivering its picture.
    virtual int32_t OnFrameDecoding(uint32_t /*dwTimeStamp*/, bool /*bKeyAfterLoss*/) { return MVX_S_OK; }

protected:
    ~IMvxVideoListenChannelNotifySink() = default;
};

// A90EEBEE-E671-4B08-99FD-FBF70D375BC9
inline constexpr KBIID MVXIID_IMvxVideoListenChannel =
    {0xA90EEBEE, 0xE671, 0x4B08, {0x99, 0xFD, 0xFB, 0xF7, 0x0D, 0x37, 0x5B, 0xC9}};

// The receiving channel as the engine hands it out; the slot order is part of
// the contract.
class IMvxVideoListenChannel : public IMvxVideoProvider
{
public:
    virtual int32_t SetSourceID(uint32_t id) = 0;
    virtual uint32_t GetSourceID() = 0;
    virtual int32_t SetConfigParams(MvxListenConfigParams* pParams) = 0;
    virtual int32_t GetConfigParams(MvxListenConfigParams* pParams) = 0;
    virtual int32_t StartReceive(MvxVideoType type, MvxVideoCodecType CodecType, MvxListenChannelThreadMode lctm) = 0;
    virtual int32_t StopReceive() = 0;
    // dwPacketType MVX_RTP (one RTP packet) or MVX_ENCODED_FRAME (one whole
    // frame, dwRecvTime its timestamp).
    virtual int32_t InputPacket(unsigned char* data, int len, uint32_t dwRecvTime, uint32_t dwPacketType) = 0;
    virtual int32_t Reset() = 0;
    virtual int32_t Flush() = 0;
    virtual int32_t SetListenChannelSink(IMvxVideoListenChannelNotifySink* pSink) = 0;
    // MVX_CRYPTION: pComponent is an IMvxEncryptSink*, kept without a
    // reference. MVX_DECODER: pComponent is an IMvxDecoder* whose reference
    // the channel takes over.
    virtual int32_t RegisterComponent(MvxComponentID id, void* pComponent, void* pParam) = 0;
    virtual int32_t UnRegisterComponent(MvxComponentID id, void* pComponent) = 0;
    virtual int32_t GetComponent(MvxComponentID id, void** ppComponent) = 0;
    virtual int32_t SetComponentStatus(MvxComponentID id, uint32_t status) = 0;
    virtual int32_t SetParams(MvxExtendedParam ParamId, uint32_t dwValue, void* pParam, uint32_t size) = 0;
    virtual int32_t GetParams(MvxExtendedParam ParamId, uint32_t& dwValue, void* pParam, uint32_t size) = 0;
    virtual uint32_t GetRenderFrameCount() = 0;
    virtual uint32_t GetCurrentRenderFrameTimeStamp() = 0;
    virtual uint32_t Now() = 0;
    virtual int32_t SetMaxRtpBufferSize(uint32_t dwMaxSize) = 0;
    virtual int32_t SetAVSyncListenController(IAVSyncListenController* pController, AV_SYNC_ID_TYPE idType) = 0;
    virtual int32_t EnableSmoothPlay(bool bEnable) = 0;
    virtual int32_t SetMeetingType(uint32_t dwType) = 0;

protected:
    ~IMvxVideoListenChannel() = default;
};

// The transcoder's output record, which a sending channel's configuration
// holds too.
enum
{
    MVX_TRANSCODER_MAX_OUTPUTS = 8,
    MVX_TRANSCODER_RESERVED_WORDS = 16
};

// One output of a transcoder.
struct st_MvxOutputParam
{
    uint32_t output_id;
    MvxVideoType type;             // MvxAVCStream for H.264 output
    MvxVideoCodecType codec_type;
    uint32_t width;
    uint32_t height;
    float frame_rate;
    uint32_t profile;
    uint32_t level;
    uint32_t idr_interval;         // frames between IDR frames; 0: none
    MvxRCMode rc_mode;
    union
    {
        uint32_t qp;               // MVX_RC_MODE_FIX_QP
        uint32_t bitrate;          // bit/s, every other mode
    };
    uint32_t uSSRC;
    uint32_t reserved[MVX_TRANSCODER_RESERVED_WORDS];
};
typedef st_MvxOutputParam MvxOutputParam;

// One capture format a camera offers.
struct MvxCameraCapability
{
    MvxVideoType type;
    uint32_t width;
    uint32_t height;
    float MinFPS;
    float MaxFPS;
};

// Bits of TUpLinkNetStat::nCongestStatus.
enum MvxNetworkCongestStatus
{
    Network_Bandwidth_Hold = 0,
    Network_Bandwidth_Up = 1,
    Network_Bandwidth_Down = 2,
    Network_Bandwidth_Block = 4,
    Network_Bandwidth_Realloc = 8,
    Network_Bandwidth_ReachMax = 16,
    Network_Bandwidth_Rtt_Inc = 64,
    Network_Bandwidth_Probing = 256
};

struct tagUpLinkNetStat
{
    TNetStat NetStat;
    uint32_t dwEvaluateBandwidth; // bit/s
    uint32_t nCongestStatus;      // MvxNetworkCongestStatus bits
};
typedef tagUpLinkNetStat TUpLinkNetStat;

// A filter report: the sender's own every half second (or at once on a
// dropped base-layer packet), or one built from a receiver's feedback.
struct tagMvxFilterInfo
{
    uint32_t timestamp; // ms
    uint32_t BaseLostFlag;
    uint32_t inputBytes;
    uint32_t outputBytes;
    uint32_t estimatedBannwidth; // downlink: bytes per second, 0 unknown
    uint32_t dataLossRate;       // downlink: 0 none
};
typedef tagMvxFilterInfo CMvxFilterInfo;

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

// What a receiver reports of the path to it; the source channel ignores it.
struct tagDownLinkNetStat
{
    TNetStat NetStat;
};
typedef tagDownLinkNetStat TDownLinkNetStat;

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

// EA751378-C778-41D6-A3DE-81EC3D0DF3F5
inline constexpr KBIID MVXIID_IMvxVideoSourceChannel =
    {0xEA751378, 0xC778, 0x41D6, {0xA3, 0xDE, 0x81, 0xEC, 0x3D, 0x0D, 0xF3, 0xF5}};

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
