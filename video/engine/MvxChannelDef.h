// Enumerations shared by the video engine's listen and source channels and
// their owners: thread modes, decode modes, pluggable components and the
// extended parameters of SetParams/GetParams. Values are part of the contract.
#pragma once

#include <cstdint>

// Forward-declared with the same underlying type in
// video/rtp/MvxEngineInterface.h.
enum MvxListenChannelThreadMode : int32_t
{
    Mvx_LCTM_Sync = 0,                      // everything on the caller's thread
    Mvx_LCTM_Split = 1,                     // input buffered, worked off on the data pump thread
    Mvx_LCTM_Split_PlaySyncAfterDecode = 2  // as 1, pictures paced by the render timer
};

enum MvxDecodeMode : int32_t
{
    Mvx_DM_SW = 0,
    Mvx_DM_AUTO = 1
};

// This and MvxExtendedParam are forward-declared with the same underlying
// type in video/rtp/MvxEngineChannels.h.
enum MvxComponentID : int32_t
{
    MVX_ENCODER = 0,
    MVX_CHANNEL_ENC = 1,
    MVX_SEND_CONTROL = 2,
    MVX_CRYPTION = 3,
    MVX_DECODER = 4,
    MVX_CHANNEL_DEC = 5,
    MVX_PALY_CONTROL = 6
};

enum MvxExtendedParam : int32_t
{
    MVX_P2P_PARAM = 0,
    MVX_SRC_CHANNEL_CUSTOM_TIMESTAMP = 1,
    MVX_PROBE_WIDTH = 2,
    MVX_VIDEO_MEETING_QUALITY = 3,
    MVX_HD_VIDEO_FLAG = 4,
    MVX_SVS_SOURCE_ID = 5,
    MVX_PERIAD_INTRA_CODING = 6,
    MVX_SOURCE_INFO = 7,
    MVX_GET_DROP = 8,
    MVX_BLOCK_THRESDHOLD = 9,
    MVX_BLOCK_STATUS = 10,
    MVX_STATISTIC_ONLY = 11,
    MVX_RL_BUFFER_STATUS = 12
};
