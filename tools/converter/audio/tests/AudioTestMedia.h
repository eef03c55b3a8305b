// Media of the audio mode's tests: codec payloads made by ffmpeg, espeak-ng
// and our iLBC encoder, ffmpeg's decoding of the same payloads, and the
// measures the tests take of 16 kHz PCM (dominant frequency, best
// correlation after alignment).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rvn_audio_test {

// Codec payloads of one sender and ffmpeg's decoding of them (16 kHz 16-bit
// mono samples).
struct CodedAudio
{
    std::vector<std::string> frames;
    std::vector<int16_t> reference;
};

// Source: a sine tone (hz > 0) of ms milliseconds, or, with hz 0, espeak-ng
// speech of the text (cut or padded to ms).
struct Source
{
    double hz = 0;
    int ms = 1000;
    std::string speech;
};

enum class Codec
{
    MuLaw20,  // G.711 mu-law, 20 ms frames
    ALaw10,   // G.711 A-law, 10 ms frames
    G722,     // 20 ms frames made by ffmpeg -c:a g722
    Opus,     // 20 ms packets made by ffmpeg -c:a libopus (48 kHz), out of its Ogg stream
    Ilbc,     // 30 ms frames (50 bytes) made by our own encoder, decoded by ffmpeg's
};

// The payloads of each source in its codec, and ffmpeg's decoding of them:
// one ffmpeg run encodes all, one decodes all.
std::vector<CodedAudio> MakeMedia(const std::string& dir, const std::vector<std::pair<Codec, Source>>& specs);

// The samples of a 16 kHz 16-bit mono PCM file.
std::vector<int16_t> ReadPcm(const std::string& path);
// The sub-range [fromMs, fromMs + ms) of 16 kHz samples (clipped).
std::vector<int16_t> Slice(const std::vector<int16_t>& pcm, int fromMs, int ms);
// The frequency (1 Hz steps, 50 to 7000 Hz) of most power.
double DominantHz(const std::vector<int16_t>& pcm);
double Rms(const std::vector<int16_t>& pcm);
// The highest normalised correlation of needle against hay at any offset
// (the needle lies wholly inside hay); offset receives where it was found.
double BestCorrelation(const std::vector<int16_t>& hay, const std::vector<int16_t>& needle, int* offset = nullptr);

}  // namespace rvn_audio_test
