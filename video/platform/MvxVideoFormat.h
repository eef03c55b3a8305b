// Pixel, stream and codec types of the video engine, the ways a picture is
// fitted into another size, and the format record that travels with every
// picture and every unit of input.
#pragma once

#include "video/platform/MvxDef.h"

// Values are part of the engine's contract with its users: 1 to 15 are raw
// frames, 16 and 17 compressed input streams, 18 the compressed output.
enum MvxVideoType : int32_t
{
    MvxUnknown = 0,
    MvxRGB24 = 1,
    MvxI420 = 2,
    MvxYUY2 = 3,
    MvxBGR24 = 4,
    MvxYV12 = 5,
    MvxRGB24Flip = 6,
    MvxBGR24Flip = 7,
    MvxRGBA32 = 8,
    MvxBGRA32 = 9,
    MvxARGB32 = 10,
    MvxABGR32 = 11,
    MvxRGBA32Flip = 12,
    MvxBGRA32Flip = 13,
    MvxARGB32Flip = 14,
    MvxABGR32Flip = 15,
    MvxRTPStream = 16,
    MvxSVCStream = 17,
    MvxAVCStream = 18
};

enum MvxVideoCodecType : int32_t
{
    videoCodecH264AVC = 0,
    videoCodecH264SVC = 1,
    videoCodecH263 = 2,
    videoCodecH264TP = 3,
    // The decoders' name for the same codec: H.264 without the QP delta limit.
    videoCodecH264RL = videoCodecH264TP,
    videoCodecVp8 = 4
};

// How a picture is fitted into another size.
enum MvxResizeMethod : int32_t
{
    UNKNOWN_METHORD = 0,
    CROP_METHORD = 1,
    STRETCH_METHORD = 2,
    FIT_METHORD = 3,
    CLIP_METHORD = 4,
    CENTER_METHORD = 5
};

// One picture's or one input unit's format, passed by value or by pointer
// inside the process (never written to a file or the wire as it stands).
struct video_frame_struct_
{
    MvxVideoType video_type;
    uint32_t width;
    uint32_t height;
    float frame_rate;    // frames per second
    uint32_t time_stamp; // milliseconds
};
typedef video_frame_struct_ MvxVideoFormat;
