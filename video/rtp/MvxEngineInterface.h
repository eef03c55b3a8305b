// The video engine object's interface and its outbound transport as the
// transport layer sees them: the RTCP controller reports feedback up through
// IMvxEngine and sends through the engine's IMvxTransportSink. The engine
// (the layer above) implements both; its public header includes this one.
#pragma once

#include <cstdint>

#include "video/platform/KbUnknown.h"

// Types the engine's own headers define in full (each with a 32-bit
// underlying type, which these declarations fix).
enum MvxVideoType : int32_t;
enum MvxVideoCodecType : int32_t;
enum MvxFrameFlag : int32_t;
enum MvxListenChannelThreadMode : int32_t;
enum MvxAppType : int32_t;
enum MvxPerformanceProfileType : int32_t;
// The status sink and the channels the engine hands out
// (MvxEngineChannels.h), and the video samples' allocator (video/platform/).
class IMvxEngineStatusSink;
class IMvxVideoListenChannel;
class IMvxVideoSourceChannel;
class IMvxVideoSampleAllocator;

// A receiver's view of the path to a sender, handed to the engine.
typedef struct tagNetStat
{
    uint32_t loss_ratio;  // per mille
    uint32_t delay;       // round-trip time, ms
    uint32_t jitter;
    uint32_t recv_rate;   // bit/s
} TNetStat;

// The outbound side of a video channel or of the engine's RTCP; the slot
// order is part of the contract.
class IMvxTransportSink
{
public:
    // One encoded frame of an elementary-stream output.
    virtual int32_t SendData(MvxVideoType type, uint32_t time_stamp, unsigned char* data, int len,
                             MvxFrameFlag dwFlag) = 0;
    virtual int32_t SendRtpPacket(uint32_t dwType, unsigned char* data, int len) = 0;
    // One RTCP packet, copied or sent during the call.
    virtual int32_t SendRtcpPacket(unsigned char* data, int len, bool bReliable) = 0;

protected:
    ~IMvxTransportSink() = default;
};

// 24366B2D-73A7-41AD-AA3C-4F1DE4B133DF
inline constexpr KBIID MVXIID_IMvxEngine =
    {0x24366B2D, 0x73A7, 0x41AD, {0xAA, 0x3C, 0x4F, 0x1D, 0xE4, 0xB1, 0x33, 0xDF}};

// The engine object; the slot order after the root's three is part of the
// contract. Only the engine's last Release destroys it.
class IMvxEngine : public IKbUnknown
{
public:
    virtual int32_t GetVersion(int& major, int& minor) = 0;
    virtual int32_t SetRtcpTransportSink(IMvxTransportSink* pSink) = 0;
    // The sink last set, or null.
    virtual IMvxTransportSink* GetRtcpTransportSink() = 0;
    virtual int32_t EnableRTCP(bool bEnable) = 0;
    virtual bool IsRTCPEnabled() = 0;
    virtual int32_t InputRTCPPacket(unsigned char* pData, int iLen, uint32_t dwRecvTime) = 0;
    virtual int32_t SetEngineStatusSink(IMvxEngineStatusSink* pSink) = 0;
    virtual int32_t CreateVideoListenChannel(uint32_t dwSSRC, MvxListenChannelThreadMode lctm, MvxVideoType type,
                                             MvxVideoCodecType CodecType, MvxAppType dwAppType,
                                             IMvxVideoSampleAllocator* pAlloc,
                                             IMvxVideoListenChannel** ppListenChannel) = 0;
    virtual int32_t DestroyVideoListenChannel(uint32_t dwSSRC) = 0;
    virtual int32_t CreateVideoSourceChannel(uint32_t dwID, MvxAppType dwAppType, IMvxTransportSink* pSink,
                                             IMvxVideoSourceChannel** ppSrcChannel) = 0;
    virtual int32_t DestroyVideoSourceChannel(uint32_t dwID) = 0;
    // Uplink statistic for the source channel that sends dwSSRC.
    virtual int32_t UpdateNetStat(uint32_t dwSSRC, TNetStat& stat) = 0;
    // A peer lost a picture of dwSSRC: that source channel owes a key frame.
    virtual int32_t KeyFrameLostIndication(uint32_t dwSSRC) = 0;
    // The record (LTR_Recover_Request_s, LTR_Marking_Feedback_s) is only read
    // during the call.
    virtual int32_t LTRRecoveryRequestIndication(uint32_t dwSSRC, void* sLTR_Recover_Request) = 0;
    virtual int32_t LTRMarkingFeedbackIndication(uint32_t dwSSRC, void* sLTR_Marking_Feedback) = 0;
    virtual int32_t SetStaticPerformanceProfile(MvxPerformanceProfileType profile) = 0;
    virtual int32_t SetPerformanceStatus(int status) = 0;

protected:
    ~IMvxEngine() = default;
};
