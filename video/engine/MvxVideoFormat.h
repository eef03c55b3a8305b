// Pixel and stream types of the video engine and the format record that
// travels with every picture and every unit of input.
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
