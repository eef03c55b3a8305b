// VoIP recordings of six senders for the audio mode's tests and its
// benchmark: G.711 mu-law in multi-frame records, A-law in counted records
// of form 0xB, G.722 in multi-frame records, Opus as plain RTP records, iLBC
// in counted records of form 0xA and espeak-ng speech as mu-law, each
// sender with its own RTP source, optionally damaged.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/converter/audio/tests/AudioTestMedia.h"
#include "tools/converter/sample/RecordingWriter.h"

namespace rvn_test {

// How a sender's records are damaged.
struct Damage
{
    int dropEvery = 0;       // drop every n-th record
    bool swapPairs = false;  // records 2k and 2k+1 change places (times kept)
    uint16_t firstSeq = 1;   // wrapped counters start near their end
    uint32_t firstTs = 1000;
};

struct Sender
{
    const char* name;
    double hz;  // 0: speech
    rvn_audio_test::CodedAudio audio;
    int startMs;  // recording time of its first record
    uint32_t ssrc = 0;  // 0: 3001 + its form
    int kind = -1;      // its form, as sender k of the six is in form k; -1: its index
};

// The six senders' media, ms long each (tones of 500, 700, 900, 1100 and
// 1300 Hz, then speech), all starting at 0.
std::vector<Sender> MakeSixSenders(const std::string& dir, int ms);

// Writes the senders (sender k in the form of kind k, or of its own kind) as <name>.idx and
// <name>.dat in dir; damage, when given, is asked per sender index. An index
// cut short names the records up to indexUntilMs only.
void WriteSenderRecording(const std::string& dir, const KeyDescription& key, const std::string& name,
                          const std::vector<Sender>& senders, const std::function<Damage(int)>& damage = nullptr,
                          uint32_t indexUntilMs = UINT32_MAX);

// An audiocfg.json of the recording's times, the VoIP sessions (each name
// standing for <name>.idx and <name>.dat) and the WAV files with their
// starts.
std::string AudioConfigJson(int64_t start, int64_t end, const std::vector<std::string>& voip,
                            const std::vector<std::pair<std::string, int64_t>>& wavs = {});

}  // namespace rvn_test
