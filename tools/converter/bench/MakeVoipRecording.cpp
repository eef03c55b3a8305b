// Writes the audio mode's benchmark inputs with their audiocfg.json:
//   rvn_voip_recording <folder> [seconds] [index-seconds]
// a VoIP recording of six senders talking at once for the given number of
// seconds (the tests' six forms and codecs, encrypted behind their 17 clear
// bytes; a longer recording repeats the first minute of its media); with
// index-seconds, an index that names only that first part of the data, as
// an index whose writing stopped early.
//   rvn_voip_recording <folder> sessions=<n> [seconds-each] [at-once]
// n VoIP sessions (voip_1.dat to voip_<n>.dat), each of one mu-law sender
// with a source of its own talking for seconds-each (default 3), one after
// another, or with at-once of them talking at any time (session k starts
// at k * seconds-each / at-once).
//   rvn_voip_recording <folder> senders=<n> [seconds]
// n VoIP sessions of one sender each, in the forms and codecs of the six but
// A-law's (whose form names no sender), in three groups: group g talks from
// g * seconds / 4 for seconds / 2 (default 80), so that two thirds of them
// talk at once at most.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "tools/converter/audio/tests/AudioTestRecording.h"
#include "tools/converter/tests/ConverterTestUtil.h"

namespace {

constexpr long long kRecordingStart = 1342158344000LL;
// Media longer than this is the first minute again.
constexpr int kMediaMs = 60000;

void WriteConfig(const std::string& dir, long long lengthMs, const std::string& voipFiles)
{
    rvn_test::WriteFile(dir + "/audiocfg.json", "{\"recording_starttime\":\"" + std::to_string(kRecordingStart) +
                                                    "\",\"recording_endtime\":\"" +
                                                    std::to_string(kRecordingStart + lengthMs) +
                                                    "\",\"voip_files\":[" + voipFiles + "]}");
}

std::string VoipEntry(const std::string& name)
{
    return "{\"idx_filename\":\"" + name + ".idx\",\"dat_filename\":\"" + name + ".dat\"}";
}

// The frames of a sender's first kMediaMs again and again, for ms of audio.
void Repeat(rvn_test::Sender& sender, int ms)
{
    std::vector<std::string>& frames = sender.audio.frames;
    const size_t want = static_cast<size_t>(static_cast<double>(frames.size()) * ms / kMediaMs);
    const size_t have = frames.size();
    for (size_t i = have; i < want && have > 0; ++i)
        frames.push_back(frames[i % have]);
    sender.audio.reference.clear();
}

int Sessions(const std::string& dir, int count, int seconds, int atOnce)
{
    const rvn_audio_test::Source tone{700, seconds * 1000, ""};
    const std::vector<rvn_audio_test::CodedAudio> media =
        rvn_audio_test::MakeMedia(dir, {{rvn_audio_test::Codec::MuLaw20, tone}});
    std::string entries;
    const long long stepMs = static_cast<long long>(seconds) * 1000 / atOnce;
    for (int k = 0; k < count; ++k) {
        const rvn_test::Sender sender{"session", 700, media[0], static_cast<int>(k * stepMs),
                                      5000 + static_cast<uint32_t>(k)};
        const std::string name = "voip_" + std::to_string(k + 1);
        rvn_test::WriteSenderRecording(dir, rvn_test::MakeKey(16, 16), name, {sender});
        entries += (k ? "," : "") + VoipEntry(name);
    }
    WriteConfig(dir, (count - 1) * stepMs + static_cast<long long>(seconds) * 1000, entries);
    return 0;
}

int Senders(const std::string& dir, int count, int seconds)
{
    const int talkMs = seconds * 500;
    std::vector<rvn_test::Sender> six = rvn_test::MakeSixSenders(dir, std::min(talkMs, kMediaMs));
    if (talkMs > kMediaMs)
        for (rvn_test::Sender& sender : six)
            Repeat(sender, talkMs);
    // The forms whose records name their sender (A-law's form 0xB does not).
    const int kinds[] = {0, 2, 3, 4, 5};
    std::string entries;
    for (int k = 0; k < count; ++k) {
        const int kind = kinds[k % 5];
        rvn_test::Sender sender = six[static_cast<size_t>(kind)];
        sender.startMs = (k % 3) * seconds * 250;
        sender.ssrc = 7000 + static_cast<uint32_t>(k);
        sender.kind = kind;
        const std::string name = "voip_" + std::to_string(k + 1);
        rvn_test::WriteSenderRecording(dir, rvn_test::MakeKey(16, 16), name, {sender});
        entries += (k ? "," : "") + VoipEntry(name);
    }
    WriteConfig(dir, static_cast<long long>(seconds) * 1000, entries);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder> [seconds] [index-seconds]\n"
                             "       %s <folder> sessions=<n> [seconds-each] [at-once]\n"
                             "       %s <folder> senders=<n> [seconds]\n",
                     argv[0], argv[0], argv[0]);
        return 1;
    }
    const std::string dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "%s: cannot create %s: %s\n", argv[0], dir.c_str(), ec.message().c_str());
        return 1;
    }
    if (argc > 2 && std::strncmp(argv[2], "sessions=", 9) == 0) {
        const int count = std::atoi(argv[2] + 9);
        const int seconds = argc > 3 ? std::atoi(argv[3]) : 3;
        const int atOnce = argc > 4 ? std::atoi(argv[4]) : 1;
        if (count <= 0 || seconds <= 0 || atOnce <= 0) {
            std::fprintf(stderr, "%s: the sessions, seconds and senders at once must be whole numbers above 0\n",
                         argv[0]);
            return 1;
        }
        return Sessions(dir, count, seconds, atOnce);
    }
    if (argc > 2 && std::strncmp(argv[2], "senders=", 8) == 0) {
        const int count = std::atoi(argv[2] + 8);
        const int seconds = argc > 3 ? std::atoi(argv[3]) : 80;
        if (count <= 0 || seconds < 4) {
            std::fprintf(stderr, "%s: the senders must be a whole number above 0, the seconds 4 or more\n", argv[0]);
            return 1;
        }
        return Senders(dir, count, seconds);
    }
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 600;
    const int indexSeconds = argc > 3 ? std::atoi(argv[3]) : 0;
    if (seconds <= 0 || indexSeconds < 0) {
        std::fprintf(stderr, "%s: the seconds must be whole numbers above 0\n", argv[0]);
        return 1;
    }
    const int ms = seconds * 1000;
    std::vector<rvn_test::Sender> senders = rvn_test::MakeSixSenders(dir, std::min(ms, kMediaMs));
    if (ms > kMediaMs)
        for (rvn_test::Sender& sender : senders)
            Repeat(sender, ms);
    rvn_test::WriteSenderRecording(dir, rvn_test::MakeKey(16, 16), "voip_1000", senders, nullptr,
                                   indexSeconds > 0 ? static_cast<uint32_t>(indexSeconds) * 1000 : UINT32_MAX);
    WriteConfig(dir, static_cast<long long>(ms), VoipEntry("voip_1000"));
    return 0;
}
