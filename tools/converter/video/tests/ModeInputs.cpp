// The mode inputs, from the test writer's recordings.
#include "tools/converter/video/tests/ModeInputs.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tools/converter/tests/ConverterTestUtil.h"
#include "tools/converter/sample/RecordingWriter.h"
#include "tools/converter/video/tests/FakeTranscoder.h"

namespace rvn_test {

// Writes the input files of each mode into a folder the caller names, under fixed file names. The
// camera, shared screen and room recordings all carry the one stream from ModeInputStream, so a
// test should check that it is not empty first. The camera and room recordings take their frame
// times from here: 100, 200, 300 and 400 ms.
std::vector<uint32_t> ModeInputTimes()
{
    std::vector<uint32_t> times;
    for (int i = 0; i < kModeInputFrames; ++i)
        times.push_back(100 + static_cast<uint32_t>(i) * 100);
    return times;
}

const std::string& ModeInputStream()
{
    // Made on the first call and kept for the whole process, an empty result after a failure
    // included.
    static const std::string s_stream =
        MakeAllIdrH264(CmTestHome::Dir() + "/mode_inputs.h264", kModeInputFrames, 64, 48);
    return s_stream;
}

void CameraInputs(const std::string& dir)
{
    CameraRecording rec = MakeCameraRecordingAt(ModeInputStream(), MakeKey(16, 16), DefaultIV(), 'P', ModeInputTimes());
    rec.idx.Save(dir + "/cam.idx");
    rec.dat.Save(dir + "/cam.dat");
}

void SharedScreenInputs(const std::string& dir)
{
    SvsRecording rec(MakeKey(20, 16), DefaultIV());
    rec.Action(1000, 0);
    const std::vector<std::string> units = SplitAccessUnits(ModeInputStream());
    // Four units land at 1100, 1200, 1300 and 1400 ms, all before the stop action.
    for (size_t i = 0; i < units.size(); ++i)
        rec.Video(1100 + static_cast<uint32_t>(i) * 100, units[i]);
    uint16_t seq = 0;
    // Twenty packets 20 ms apart, the last at 1380 ms, numbered from 0.
    for (uint32_t t = 1000; t < 1400; t += 20)
        rec.Audio(t, seq++, std::string(160, '\x55'));
    rec.Action(1500, 1);
    rec.Save(dir + "/svs.idx", dir + "/svs.dat");
}

void RoomVideoInputs(const std::string& dir)
{
    const RlRecording rec = MakeRlRecording(ModeInputStream(), ModeInputTimes(), 500);
    rec.idx.Save(dir + "/rl.idx");
    rec.dat.Save(dir + "/rl.dat");
    // The room mode's output prefix lies in this folder, and tests plant links there before the
    // run.
    std::filesystem::create_directories(dir + "/out");
}

void PcmInputs(const std::string& dir)
{
    // 3200 bytes for 100 ms, so 32 bytes per millisecond.
    WriteFile(dir + "/a_1000.pcm", std::string(3200, '\x01'));
}

void FillerInputs(const std::string& dir)
{
    // A failed assertion leaves only this function: the caller goes on, without the two files
    // below.
    ASSERT_TRUE(MakeH264(dir + "/sample.avc", 2)) << "ffmpeg with libx264 is needed by this test";
    WriteFile(dir + "/sample.off", "0\t\t0\t1200\n40\t\t40\t300\n");
    WriteFile(dir + "/spans.txt", "1000 5000\n");
}

void AudioInputs(const std::string& dir)
{
    VoipRecording rec(MakeKey(16, 16), DefaultIV());
    rec.Add(1000, {RtpPacketBytes(0, 1, 160, 7, std::string(160, '\xFF'))});
    rec.Save(dir + "/voip.idx", dir + "/voip.dat");
    WriteFile(dir + "/tel.wav", std::string(44, '\0'));
    // Left without its closing brace, which each of the three files adds after its own sources.
    // The sources are named without a folder.
    const std::string times = "{\"recording_starttime\": \"1000\", \"recording_endtime\": \"3000\"";
    WriteFile(dir + "/voip.json",
              times + ", \"voip_files\": [{\"idx_filename\": \"voip.idx\", \"dat_filename\": \"voip.dat\"}]}");
    WriteFile(dir + "/wav.json", times + ", \"wav_files\": [{\"filename\": \"tel.wav\", \"starttime\": \"1000\"}]}");
    WriteFile(dir + "/silent.json", times + "}");
}

}  // namespace rvn_test
