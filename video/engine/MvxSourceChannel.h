// The video engine's sending channel as its owners see it: the enumerations
// of what the channel reports and the buffer record. The channel and
// notify-sink interfaces with their configuration and link records are
// declared where the engine object hands them out
// (video/rtp/MvxEngineChannels.h).
#pragma once

#include <cstdint>

#include "video/engine/MvxChannelDef.h"
#include "video/engine/MvxEncodeController.h"
#include "video/engine/MvxTranscoder.h"
#include "video/platform/MvxDelivererMgr.h"
#include "video/platform/MvxVideoFormat.h"
#include "video/rtp/MvxEngineChannels.h"
#include "video/rtp/MvxEngineInterface.h"

// Fill levels of the owner's reliable-link and TCP send buffers.
struct tagBufferStatus
{
    uint32_t rl_max_buffer_size;
    uint32_t rl_cur_buffer_size;
    uint32_t tcp_max_buffer_size;
    uint32_t tcp_cur_buffer_size;
};
typedef tagBufferStatus TBufferStatus;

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

