// The record in which the engine's callers name a codec: one row of the
// codec library's table (audio/codecs/), which fills it.
#pragma once

#include <cstdint>

#include "audio/engine/AudioJitterBuffer.h"  // TRVAE_AUDIO_PAYLOAD_TYPE

// The name is owned text of at most 31 characters, copied with the record.
struct tagTrvAECodecInst
{
    TRVAE_AUDIO_PAYLOAD_TYPE pltype = TRVAE_AUDIO_PAYLOAD_TYPE_NONE;
    char codecName[32] = {};
    int32_t plfreq = 0;      // Hz
    int32_t pacsize = 0;     // samples per packet at plfreq
    int32_t channels = 0;
    int32_t rate = 0;        // bit/s
    int32_t codecIndex = 0;  // row index in the codec table
};
typedef tagTrvAECodecInst TrvAECodecInst;
