// Small recordings and files of each of rvntool's modes, written into a test
// folder under the names the modes' command lines use, for the tests that run
// every mode over the same inputs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rvn_test {

// Frames of the stream the recordings carry, and their recording times
// (100 ms apart from 100 ms).
constexpr int kModeInputFrames = 4;
std::vector<uint32_t> ModeInputTimes();
// The stream: 64x48, every frame a key frame (made once by ffmpeg; empty
// when ffmpeg fails).
const std::string& ModeInputStream();

// cam.idx and cam.dat: an encrypted camera recording.
void CameraInputs(const std::string& dir);
// svs.idx and svs.dat: a start action at 1000 ms, the stream's frames from
// 1100 ms, 400 ms of audio from 1000 ms, a stop at 1500 ms.
void SharedScreenInputs(const std::string& dir);
// rl.idx and rl.dat, and the output folder out/.
void RoomVideoInputs(const std::string& dir);
// a_1000.pcm: 100 ms of PCM.
void PcmInputs(const std::string& dir);
// The filler sample (sample.avc from libx264, sample.off) and spans.txt
// asking for one span, 1000 to 5000 ms.
void FillerInputs(const std::string& dir);

// voip.idx and voip.dat, one VoIP record at 1000 ms; tel.wav, a WAV header
// without audio; voip.json and wav.json, a recording from 1000 to 3000 ms of
// either, and silent.json, one without sources.
void AudioInputs(const std::string& dir);

}  // namespace rvn_test
