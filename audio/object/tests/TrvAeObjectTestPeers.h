// What the audio object's tests reach of the engine's and its channels'
// private parts.
#pragma once

#include "audio/object/TrvAeAudioChannel.h"
#include "audio/object/TrvAePlaybackChannel.h"
#include "audio/object/TrvAudioEngineImpl.h"

// Forwards static calls to private members of the engine and its channels, holding no state of its
// own; the forwarding compiles only while each reached class names its peer a friend.
struct CTrvAudioEngineImplTestPeer
{
    // seq is the number CreatePlaybackChannel returned, so 0 reaches the first channel made.
    static CTrvAePlaybackChannel* PlaybackChannelAt(CTrvAudioEngineImpl& e, int seq)
    {
        return e.PlaybackChannelAt(seq);
    }
    static CTrvAeRecordChannel* RecordChannel(CTrvAudioEngineImpl& e) { return e.RecordChannel(); }
    static CTRVAE_AQE* QualityEngine(CTrvAudioEngineImpl& e) { return e.QualityEngine(); }
};

struct CTrvAeRecordChannelTestPeer
{
    static DWORD GetSSRC(const CTrvAeRecordChannel& c) { return c.GetSSRC(); }
    static bool HasEncodeThread(const CTrvAeRecordChannel& c) { return c.HasEncodeThread(); }
};

struct CTrvAePlaybackChannelTestPeer
{
    // PlaySpeedCal moves this average: from 120, a reading of 760 adds 640 / 16 and gives 160.
    static DWORD GetAverageBufferSize(const CTrvAePlaybackChannel& c) { return c.GetAverageBufferSize(); }
};
