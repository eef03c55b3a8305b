// Mode a end to end: VoIP recordings of six senders in the five record
// forms (G.711 mu-law and A-law, G.722 and Opus from ffmpeg, iLBC from our
// encoder, espeak-ng speech), clear and encrypted, with a sox WAV, pauses
// and damage, converted by the built rvntool; the output is checked against
// ffmpeg's decoding of the same payloads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tools/converter/audio/tests/AudioTestMedia.h"
#include "tools/converter/audio/tests/AudioTestRecording.h"
#include "tools/converter/tests/ConverterTestUtil.h"
#include "tools/converter/sample/RecordingWriter.h"

namespace rvn_test {
namespace {

using namespace rvn_audio_test;

constexpr int kSlotMs = 1800;
constexpr int kFirstSlotMs = 4000;
constexpr int kSpeakMs = 1200;
constexpr int kRecordingMs = kFirstSlotMs + 6 * kSlotMs + 500;
constexpr int64_t kRecordingStart = 1342158344000;

// The six senders' media, made once for the whole program, each in its own
// slot.
const std::vector<Sender>& Senders()
{
    static const std::vector<Sender> senders = [] {
        std::vector<Sender> s = MakeSixSenders(NewTestDir("audio_media"), kSpeakMs);
        for (size_t i = 0; i < s.size(); ++i)
            s[i].startMs = kFirstSlotMs + static_cast<int>(i) * kSlotMs;
        return s;
    }();
    return senders;
}

void WriteVoip(const std::string& dir, const KeyDescription& key, const std::string& name,
               const std::function<Damage(int)>& damage = nullptr)
{
    WriteSenderRecording(dir, key, name, Senders(), damage);
}

// What one run of rvntool a gave: its status and text, and the PCM file it
// wrote with the recording time of its first sample (from its name).
struct AudioRun
{
    int status = -1;
    std::string out;
    std::string err;
    std::string pcmName;
    int startMs = -1;
    std::vector<int16_t> pcm;
};

AudioRun Convert(const std::string& dir, const std::string& config, const std::vector<std::string>& extra = {})
{
    WriteFile(dir + "/audiocfg.json", config);
    std::vector<std::string> args = {"a", "audiocfg.json", dir + "/out"};
    args.insert(args.end(), extra.begin(), extra.end());
    const ToolRun run = RunRvntool(args, dir);
    AudioRun result;
    result.status = run.status;
    result.out = run.out;
    result.err = run.err;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("out_", 0) == 0 && name.size() > 8 && name.compare(name.size() - 4, 4, ".pcm") == 0) {
            EXPECT_EQ(result.pcmName, "") << "a second output " << name;
            result.pcmName = name;
            result.startMs = std::stoi(name.substr(4));
            result.pcm = ReadPcm(entry.path().string());
        }
    }
    return result;
}

// Output sample n holds the recording's audio of the file name's start + n.
constexpr int kLagMs = 0;

// Each sender's slot: its frequency, and its correlation with ffmpeg's
// decoding of its payloads. shiftMs moves slots earlier (pauses).
void CheckSlots(const AudioRun& run, double minCorrelation, const std::vector<int>& senders = {0, 1, 2, 3, 4, 5},
                int shiftMs = 0)
{
    for (int k : senders) {
        const Sender& s = Senders()[static_cast<size_t>(k)];
        SCOPED_TRACE(s.name);
        const int start = s.startMs - shiftMs - run.startMs + kLagMs;
        const std::vector<int16_t> slot = Slice(run.pcm, start + 300, 700);
        if (s.hz > 0) {
            EXPECT_NEAR(DominantHz(slot), s.hz, 5);
        }
        // Half a second of the reference, looked for within 150 ms of where
        // it belongs.
        const std::vector<int16_t> hay = Slice(run.pcm, start + 50, 800);
        const std::vector<int16_t> needle = Slice(s.audio.reference, 200, 500);
        const double c = BestCorrelation(hay, needle);
        EXPECT_GE(c, minCorrelation);
        if (getenv("RVN_AUDIO_TEST_VERBOSE"))
            std::printf("%s: correlation %.3f\n", s.name, c);
    }
}

TEST(AudioModeTest, SixSendersClearAndEncryptedGiveTheSamePcm)
{
    const std::string clearDir = NewTestDir("audio_clear");
    const std::string keyDir = NewTestDir("audio_encrypted");
    WriteVoip(clearDir, MakeKey(16, 0, 0), "voip_1000");
    WriteVoip(keyDir, MakeKey(16, 16), "voip_1000");
    const std::string config = AudioConfigJson(kRecordingStart, kRecordingStart + kRecordingMs, {"voip_1000"});
    const AudioRun clear = Convert(clearDir, config);
    const AudioRun encrypted = Convert(keyDir, config);
    // A key without an IV of its own takes the configured default IV.
    const std::string defaultIVDir = NewTestDir("audio_default_iv");
    WriteVoip(defaultIVDir, MakeKey(16, 0), "voip_1000");
    ConfigureDefaultIV(true);
    const AudioRun withDefaultIV = Convert(defaultIVDir, config);
    ConfigureDefaultIV(false);
    EXPECT_TRUE(clear.pcm == withDefaultIV.pcm);
    ASSERT_EQ(clear.status, 0) << clear.out.substr(0, 3000);
    ASSERT_EQ(encrypted.status, 0) << encrypted.out.substr(0, 3000);
    EXPECT_NE(encrypted.out.find("Successfully get key from index file!"), std::string::npos);
    // The first window starts where the recorded audio does.
    EXPECT_EQ(clear.pcmName, "out_4000.pcm");
    // The covered time, to the recording's end.
    EXPECT_EQ(clear.pcm.size(), static_cast<size_t>(kRecordingMs - clear.startMs) * 16);
    EXPECT_TRUE(clear.pcm == encrypted.pcm);
    CheckSlots(clear, 0.9);
}

TEST(AudioModeTest, LostReorderedAndWrappedPackets)
{
    const std::string dir = NewTestDir("audio_damaged");
    // mu-law and Opus lose every seventh record; A-law and G.722 have
    // neighbouring records swapped; iLBC and the speech start with sequence
    // numbers and timestamps just short of their wrap.
    WriteVoip(dir, MakeKey(16, 16), "voip_1000", [](int k) {
        Damage d;
        if (k == 0 || k == 3)
            d.dropEvery = 7;
        else if (k == 1 || k == 2)
            d.swapPairs = true;
        else
            d = Damage{0, false, 65500, 0xFFFFFFFFu - 3000};
        return d;
    });
    const AudioRun run = Convert(dir, AudioConfigJson(kRecordingStart, kRecordingStart + kRecordingMs, {"voip_1000"}));
    ASSERT_EQ(run.status, 0) << run.out.substr(0, 3000);
    EXPECT_EQ(run.pcmName, "out_4000.pcm");
    EXPECT_EQ(run.pcm.size(), static_cast<size_t>(kRecordingMs - run.startMs) * 16);
    CheckSlots(run, 0.9, {1, 2, 4, 5});
    // Lost packets are concealed: the tone stays, the waveform suffers.
    CheckSlots(run, 0.5, {0, 3});
}

// A sox mu-law WAV of a 1500 Hz tone (with a LIST chunk of comments before
// its data), its start and ffmpeg's decoding of it.
struct WavTone
{
    std::string path;
    std::vector<int16_t> reference;
};

WavTone SoxTone(const std::string& dir, const char* name, int ms, const std::string& options = "-e mu-law -b 8")
{
    WavTone w;
    w.path = dir + "/" + name;
    EXPECT_EQ(RunTool("sox -n -r 8000 -c 1 " + options + " --comment 'telephone leg' " + w.path + " synth " +
                      std::to_string(ms / 1000.0) + " sine 1500"),
              0);
    const std::string ref = w.path + ".ref.pcm";
    EXPECT_EQ(RunTool("ffmpeg -y -loglevel error -i " + w.path + " -ar 16000 -ac 1 -f s16le " + ref), 0);
    w.reference = ReadPcm(ref);
    return w;
}

TEST(AudioModeTest, PausesAreSkippedForVoipAloneAndPlayWithAWav)
{
    const std::string dir = NewTestDir("audio_pause");
    WriteVoip(dir, MakeKey(16, 0, 0), "voip_1000");
    WritePauseFile(dir, {{5000, 9000}});
    const WavTone wav = SoxTone(dir, "tel.wav", 1000);
    const int64_t end = kRecordingStart + kRecordingMs;

    const AudioRun voip = Convert(dir, AudioConfigJson(kRecordingStart, end, {"voip_1000"}));
    ASSERT_EQ(voip.status, 0) << voip.out.substr(0, 3000);
    EXPECT_EQ(voip.pcmName, "out_4000.pcm");
    // The senders inside the pause are gone, the later ones move 4 s earlier.
    CheckSlots(voip, 0.9, {0, 3, 4, 5}, 4000);
    std::filesystem::remove(dir + "/" + voip.pcmName);

    const AudioRun both = Convert(dir, AudioConfigJson(kRecordingStart, end, {"voip_1000"}, {{"tel.wav", kRecordingStart + 2000}}));
    ASSERT_EQ(both.status, 0) << both.out.substr(0, 3000);
    // The WAV's header walk reaches "data" past the comments.
    EXPECT_NE(both.out.find("duration:[1000]"), std::string::npos);
    EXPECT_EQ(both.pcmName, "out_2000.pcm");
    const std::vector<int16_t> tel = Slice(both.pcm, 100, 600);
    EXPECT_NEAR(DominantHz(tel), 1500, 5);
    EXPECT_GE(BestCorrelation(Slice(both.pcm, 0, 900), Slice(wav.reference, 300, 400)), 0.9);
    // With a WAV the pause plays: every sender in place, and the output runs
    // 4 s longer than that of the VoIP alone.
    CheckSlots(both, 0.9);
    const double voipEnd = voip.startMs + voip.pcm.size() / 16.0;
    const double bothEnd = both.startMs + both.pcm.size() / 16.0;
    EXPECT_EQ(bothEnd - voipEnd, 4000);
}

TEST(AudioModeTest, WithoutSourcesTheOutputIsSilence)
{
    struct Case
    {
        const char* name;
        bool pause;
        size_t bytes;
    } const kCases[] = {
        {"no pause", false, 6000 * 32},
        {"pause of 2 s", true, 4000 * 32},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string dir = NewTestDir("audio_silent");
        if (c.pause)
            WritePauseFile(dir, {{1000, 3000}});
        const AudioRun run = Convert(dir, AudioConfigJson(kRecordingStart, kRecordingStart + 6000, {}));
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.pcmName, "out_0.pcm");
        EXPECT_EQ(run.pcm.size() * 2, c.bytes);
        EXPECT_EQ(Rms(run.pcm), 0);
    }
}

TEST(AudioModeTest, RefusedInputsNameTheirCause)
{
    const std::string dir = NewTestDir("audio_refused");
    VoipRecording small(MakeKey(16, 0, 0), DefaultIV());
    small.Add(4000, {RtpPacketBytes(0, 1, 160, 7, std::string(160, '\x55'))});
    small.Save(dir + "/voip_1000.idx", dir + "/voip_1000.dat");
    SoxTone(dir, "early.wav", 200);
    SoxTone(dir, "linear.wav", 200, "-e signed -b 16");
    // A VoIP index without a key record.
    IdxWriter noKey;
    noKey.Point(4000, 72);
    noKey.Save(dir + "/nokey.idx");
    WriteFile(dir + "/nokey.dat", ReadFile(dir + "/voip_1000.dat"));
    const int64_t end = kRecordingStart + 6000;
    struct Case
    {
        const char* name;
        std::string config;
        int status;
        // On standard output, or on standard error when it starts with a line
        // break (the cause after the "bad input json!" lines).
        const char* says;
    } const kCases[] = {
        {"a WAV before the recording", AudioConfigJson(kRecordingStart, end, {}, {{"early.wav", kRecordingStart - 1}}), 1,
         "ERROR! wav["},
        {"a configuration that is no JSON", "{\"recording_starttime\": ", 1,
         "\naudiocfg.json: not JSON (it does not parse)\n"},
        {"a WAV that is not G.711", AudioConfigJson(kRecordingStart, end, {}, {{"linear.wav", kRecordingStart}}), 1,
         "format tag 1 is not G.711"},
        {"a WAV that does not exist", AudioConfigJson(kRecordingStart, end, {}, {{"none.wav", kRecordingStart}}), 1,
         "error wav file path: "},
        {"a VoIP index without a key", AudioConfigJson(kRecordingStart, end, {"nokey"}), 2, "no usable key description"},
        {"a VoIP data file that does not exist", AudioConfigJson(kRecordingStart, end, {"voip_1000", "voip_2000"}), 1,
         "init_voip failed! mission terminal."},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        if (c.name == std::string("a VoIP data file that does not exist"))
            IdxWriter().Save(dir + "/voip_2000.idx");
        const AudioRun run = Convert(dir, c.config);
        EXPECT_EQ(run.status, c.status);
        const std::string& text = c.says[0] == '\n' ? run.err : run.out;
        EXPECT_NE(text.find(c.says), std::string::npos) << run.out << run.err;
        EXPECT_EQ(run.pcmName, "");
    }
    // Four arguments are one too many.
    EXPECT_EQ(RunRvntool({"a", "audiocfg.json", "out", "x", "y"}, dir).status, 1);
    // A folder given as the configuration.
    std::filesystem::create_directories(dir + "/config.d");
    const ToolRun folder = RunRvntool({"a", "config.d", dir + "/out"}, dir);
    EXPECT_EQ(folder.status, 1);
    EXPECT_EQ(folder.err, "bad input json!\n: Is a directory\nconfig.d: not a regular file (a directory)\n");
    EXPECT_NE(folder.out.find("is not a regular file"), std::string::npos) << folder.out;
}

}  // namespace
}  // namespace rvn_test
