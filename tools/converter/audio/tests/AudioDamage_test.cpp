// Mode a on recordings of plain RTP G.711 talk in bursts, clean and damaged
// (an index cut short, a wrong record time, keys that cannot decipher, pauses,
// several senders in one file and in overlapping files), converted by the
// built rvntool: every burst must come out whole at its own time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "audio/codecs/G711.h"
#include "audio/convert/AudioConvert.h"
#include "tools/converter/audio/tests/AudioTestMedia.h"
#include "tools/converter/tests/ConverterTestUtil.h"
#include "tools/converter/sample/RecordingWriter.h"

namespace rvn_test {
namespace audio_damage {

using namespace rvn_audio_test;

constexpr int64_t kRecordingStart = 1342158344000;
// Where the output puts a recording time: sample n of "<prefix>_<start>.pcm"
// holds the recording's audio of <start> + n ms (on the time line without
// pauses, for VoIP alone).
constexpr int kLagMs = 0;
constexpr int kFrameMs = 10;
// A record in the middle of the sixth 200 ms burst of a talker.
constexpr size_t kBurst5Record = 5 * (200 / kFrameMs) + 2;

// 8 kHz samples of one burst: noise low-passed well inside the band that
// every resampler of the path keeps, different for every seed, so that a
// burst is found by correlation at exactly one place.
std::vector<int16_t> BurstSamples(int ms, uint32_t seed, double gain = 1)
{
    std::vector<int16_t> out(static_cast<size_t>(ms) * 8);
    uint32_t x = seed * 2654435761u + 1;
    double a = 0, b = 0;
    for (int16_t& s : out) {
        x = x * 1664525u + 1013904223u;
        const double white = static_cast<double>(static_cast<int32_t>(x)) / 2147483648.0;
        a += 0.25 * (white - a);
        b += 0.25 * (a - b);
        s = static_cast<int16_t>(std::lround(b * 40000 * gain));
    }
    return out;
}

std::vector<int16_t> ToneSamples(int ms, double hz)
{
    std::vector<int16_t> out(static_cast<size_t>(ms) * 8);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<int16_t>(std::lround(12000 * std::sin(2 * M_PI * hz * static_cast<double>(i) / 8000)));
    return out;
}

// mu-law bytes of 8 kHz samples, and what a decoder makes of them at 16 kHz.
std::string MuLaw(const std::vector<int16_t>& pcm)
{
    std::string bytes;
    for (int16_t s : pcm)
        bytes += static_cast<char>(linear2ulaw(s));
    return bytes;
}

std::vector<int16_t> Decoded16k(const std::string& mulaw)
{
    std::vector<int16_t> out;
    for (size_t i = 0; i < mulaw.size(); ++i) {
        const int s = ulaw2linear(static_cast<unsigned char>(mulaw[i]));
        const int next = i + 1 < mulaw.size() ? ulaw2linear(static_cast<unsigned char>(mulaw[i + 1])) : s;
        out.push_back(static_cast<int16_t>(s));
        out.push_back(static_cast<int16_t>((s + next) / 2));
    }
    return out;
}

// One sender's talk: bursts of 20 ms packets with sequence numbers running on
// from burst to burst and RTP times following the recording's time.
struct Burst
{
    int startMs;
    int ms;
    double toneHz = 0;  // 0: noise
    double gain = 1;    // of the noise
};

struct Talker
{
    uint32_t ssrc;
    std::vector<Burst> bursts;
    int file = 0;  // data file the talk is recorded in
};

// What a recording of talkers is made of, record by record.
struct TalkRecord
{
    uint32_t ms;
    int file;
    std::string record;
};

// How a case writes its recording.
enum class Form
{
    PlainRtp,
    MultiFrame10ms,  // two 10 ms frames per record
};

std::vector<TalkRecord> TalkRecords(const std::vector<Talker>& talkers, Form form)
{
    std::vector<TalkRecord> out;
    for (size_t k = 0; k < talkers.size(); ++k) {
        const Talker& t = talkers[k];
        uint16_t seq = static_cast<uint16_t>(1000 + 7000 * k);
        for (size_t b = 0; b < t.bursts.size(); ++b) {
            const Burst& burst = t.bursts[b];
            const std::vector<int16_t> pcm = burst.toneHz > 0
                                                 ? ToneSamples(burst.ms, burst.toneHz)
                                                 : BurstSamples(burst.ms, static_cast<uint32_t>(k * 1000 + b + 1),
                                                                burst.gain);
            const std::string coded = MuLaw(pcm);
            const int step = form == Form::PlainRtp ? kFrameMs : 20;
            for (int at = 0; at + step <= burst.ms; at += step) {
                const uint32_t ms = static_cast<uint32_t>(burst.startMs + at);
                const uint32_t ts = 5000 + 8 * ms;
                const std::string payload = coded.substr(static_cast<size_t>(at) * 8, static_cast<size_t>(step) * 8);
                std::string record;
                if (form == Form::PlainRtp) {
                    record = RtpPacketBytes(0, seq++, ts, t.ssrc, payload);
                } else {
                    const uint16_t first = seq;
                    seq = static_cast<uint16_t>(seq + 2);
                    record = VoipMultiFrameRecord(
                        t.ssrc, ms, {{0, ts, first, payload.substr(0, 80)}, {0, ts + 80, static_cast<uint16_t>(first + 1), payload.substr(80)}});
                }
                out.push_back({ms, t.file, record});
            }
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const TalkRecord& a, const TalkRecord& b) { return a.ms < b.ms; });
    return out;
}

enum class Keying
{
    Clear,
    WithIV,
    NoIVNoDefault,  // a key without an IV of its own, and no default IV set
    Wrong,          // the index names another meeting's key
};

struct Case
{
    const char* name;
    std::vector<Talker> talkers;
    int recordingMs;
    Keying keying = Keying::WithIV;
    Form form = Form::PlainRtp;
    uint32_t indexUntilMs = UINT32_MAX;
    // A data record whose time field is changed: (record number, new time).
    std::vector<std::pair<size_t, uint32_t>> restamp;
    std::vector<std::pair<uint32_t, uint32_t>> pauses;
    // What must come out.
    int status = 0;
    const char* says = nullptr;
    int firstMs = 0;  // the output name's start
    // Bursts that cannot come out whole (a damaged record's), by talker and
    // burst number.
    std::vector<std::pair<size_t, size_t>> damaged;
};

Case Make(const char* name, std::vector<Talker> talkers, int recordingMs)
{
    Case c;
    c.name = name;
    c.talkers = std::move(talkers);
    c.recordingMs = recordingMs;
    return c;
}

struct Output
{
    int status = -1;
    std::string out;
    std::string err;
    std::string name;
    std::vector<int16_t> pcm;
};

Output Convert(const std::string& dir, const Case& c)
{
    const std::vector<TalkRecord> records = TalkRecords(c.talkers, c.form);
    int files = 0;
    for (const TalkRecord& r : records)
        files = std::max(files, r.file + 1);
    for (int f = 0; f < files; ++f) {
        KeyDescription key = c.keying == Keying::Clear ? MakeKey(16, 0, 0)
                             : c.keying == Keying::WithIV ? MakeKey(16, 16)
                             : c.keying == Keying::NoIVNoDefault ? MakeKey(16, 0)
                                                                 : MakeKey(16, 16);
        VoipRecording rec(key, DefaultIV());
        KeyDescription other = key;
        other.dwMeetingKey ^= 0x5A5A5A5A;
        VoipRecording named(c.keying == Keying::Wrong ? other : key, DefaultIV());
        for (const TalkRecord& r : records)
            if (r.file == f) {
                rec.Add(r.ms, {r.record});
                named.Add(r.ms, {r.record});
            }
        for (const auto& change : c.restamp)
            rec.Restamp(change.first, change.second);
        const std::string base = dir + "/voip_" + std::to_string(1000 * (f + 1));
        rec.Save(base + ".idx", base + ".dat", c.indexUntilMs);
        if (c.keying == Keying::Wrong)
            named.Save(base + ".idx", dir + "/unused.dat", c.indexUntilMs);
    }
    if (!c.pauses.empty())
        WritePauseFile(dir, c.pauses);
    std::string config = "{\"recording_starttime\":\"" + std::to_string(kRecordingStart) +
                         "\",\"recording_endtime\":\"" + std::to_string(kRecordingStart + c.recordingMs) +
                         "\",\"voip_files\":[";
    for (int f = 0; f < files; ++f)
        config += std::string(f ? "," : "") + "{\"idx_filename\":\"voip_" + std::to_string(1000 * (f + 1)) +
                  ".idx\",\"dat_filename\":\"voip_" + std::to_string(1000 * (f + 1)) + ".dat\"}";
    WriteFile(dir + "/audiocfg.json", config + "]}");
    const ToolRun run = RunRvntool({"a", "audiocfg.json", dir + "/out"}, dir);
    Output result;
    result.status = run.status;
    result.out = run.out;
    result.err = run.err;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("out_", 0) == 0) {
            result.name = name;
            result.pcm = ReadPcm(entry.path().string());
        }
    }
    return result;
}

// Where a burst of the recording stands in the output, in 16 kHz samples.
int OutputSample(const Case& c, int recordingMs)
{
    int paused = 0;
    for (const auto& p : c.pauses)
        if (static_cast<int>(p.second) < recordingMs)
            paused += static_cast<int>(p.second - p.first);
    return (recordingMs - c.firstMs - paused + kLagMs) * 16;
}

bool InPause(const Case& c, const Burst& b)
{
    for (const auto& p : c.pauses)
        if (b.startMs + b.ms > static_cast<int>(p.first) && b.startMs <= static_cast<int>(p.second))
            return true;
    return false;
}

std::vector<int16_t> BurstReference(size_t talker, size_t burst, const Burst& b)
{
    return Decoded16k(MuLaw(b.toneHz > 0 ? ToneSamples(b.ms, b.toneHz)
                                          : BurstSamples(b.ms, static_cast<uint32_t>(talker * 1000 + burst + 1),
                                                         b.gain)));
}

// Each burst is looked for within 60 ms of its place in what the output
// should be (every talker's bursts at their places, mixed): it must be there,
// within 5 ms, and whole (every 10 ms of it as the decoder gives it).
void CheckBursts(const Case& c, const Output& run)
{
    std::vector<int16_t> expected(run.pcm.size() + 16000, 0);
    for (size_t k = 0; k < c.talkers.size(); ++k)
        for (size_t b = 0; b < c.talkers[k].bursts.size(); ++b) {
            const Burst& burst = c.talkers[k].bursts[b];
            if (InPause(c, burst))
                continue;
            const std::vector<int16_t> ref = BurstReference(k, b, burst);
            const size_t at = static_cast<size_t>(std::max(0, OutputSample(c, burst.startMs)));
            for (size_t i = 0; i < ref.size() && at + i < expected.size(); ++i)
                expected[at + i] = static_cast<int16_t>(std::clamp(expected[at + i] + ref[i], -32768, 32767));
        }
    for (size_t k = 0; k < c.talkers.size(); ++k) {
        const Talker& t = c.talkers[k];
        for (size_t b = 0; b < t.bursts.size(); ++b) {
            const Burst& burst = t.bursts[b];
            if (InPause(c, burst))
                continue;
            if (std::find(c.damaged.begin(), c.damaged.end(), std::make_pair(k, b)) != c.damaged.end()) {
                // The damaged record alone may be lost: every other 10 ms of
                // its burst is heard within 5 ms of its place.
                SCOPED_TRACE("damaged burst " + std::to_string(b) + " of talker " + std::to_string(k));
                const int at = OutputSample(c, burst.startMs);
                const int lostFrom = int(kBurst5Record % (200 / kFrameMs)) * kFrameMs * 16;
                for (int seg = 0; seg + 160 <= burst.ms * 16; seg += 160) {
                    if (seg + 160 > lostFrom && seg < lostFrom + kFrameMs * 16)
                        continue;
                    const int from = at + seg - 80, to = at + seg + 160 + 80;
                    ASSERT_GE(from, 0);
                    ASSERT_LE(to, static_cast<int>(run.pcm.size())) << "the output ends before the burst";
                    const std::vector<int16_t> part(expected.begin() + at + seg, expected.begin() + at + seg + 160);
                    const std::vector<int16_t> hay(run.pcm.begin() + from, run.pcm.begin() + to);
                    EXPECT_GE(BestCorrelation(hay, part), 0.8) << "10 ms at " << seg / 16 << " ms into the burst";
                }
                continue;
            }
            SCOPED_TRACE("talker " + std::to_string(k) + " burst " + std::to_string(b) + " at " +
                         std::to_string(burst.startMs) + " ms");
            const int at = OutputSample(c, burst.startMs);
            const int len = burst.ms * 16;
            const std::vector<int16_t> needle(expected.begin() + at, expected.begin() + at + len);
            const int from = std::max(0, at - 60 * 16);
            const int to = std::min(static_cast<int>(run.pcm.size()), at + 60 * 16 + len);
            ASSERT_GT(to - from, len) << "the output ends before the burst";
            const std::vector<int16_t> hay(run.pcm.begin() + from, run.pcm.begin() + to);
            int found = 0;
            const double corr = BestCorrelation(hay, needle, &found);
            const double lagMs = (from + found - at) / 16.0;
            if (getenv("RVN_AUDIO_TEST_VERBOSE"))
                std::printf("talker %zu burst %zu: lag %.2f ms, correlation %.3f\n", k, b, lagMs, corr);
            EXPECT_NEAR(lagMs, 0, 5);
            EXPECT_GE(corr, 0.95);
            // Every 10 ms of it where it was found: a frame lost or moved
            // shows here, not in the whole burst's figure.
            for (int seg = 0; seg + 160 <= len; seg += 160) {
                const std::vector<int16_t> part(needle.begin() + seg, needle.begin() + seg + 160);
                const std::vector<int16_t> got(hay.begin() + found + seg, hay.begin() + found + seg + 160);
                EXPECT_GE(BestCorrelation(got, part), 0.8) << "10 ms at " << seg / 16 << " ms into the burst";
            }
        }
    }
}

// Bursts of ms every period from first up to the end.
std::vector<Burst> Every(int first, int period, int ms, int end, double hz = 0)
{
    std::vector<Burst> out;
    for (int t = first; t + ms <= end; t += period)
        out.push_back({t, ms, hz});
    return out;
}

TEST(AudioDamageTest, EveryBurstAtItsTime)
{
    ConfigureDefaultIV(false);
    const std::vector<Case> kCases = [] {
        std::vector<Case> cases;
        cases.push_back(Make("bursts, clean", {{0x1111, Every(1000, 1000, 200, 20000)}}, 20000));
        cases.back().firstMs = 1000;
        {
            // The index stops after two seconds; the data goes on.
            Case c = Make("index cut short", {{0x1111, Every(1000, 1000, 200, 20000)}}, 20000);
            c.indexUntilMs = 2100;
            c.firstMs = 1000;
            cases.push_back(c);
        }
        {
            // A record of burst 5 says 9 minutes later.
            Case c = Make("one record time far off", {{0x1111, Every(1000, 1000, 200, 20000)}}, 20000);
            c.restamp = {{kBurst5Record, 540000}};
            c.damaged = {{0, 5}};
            c.firstMs = 1000;
            cases.push_back(c);
        }
        {
            Case c = Make("one record time a little off", {{0x1111, Every(1000, 1000, 200, 20000)}}, 20000);
            c.restamp = {{kBurst5Record, 6900}};
            c.damaged = {{0, 5}};
            c.firstMs = 1000;
            cases.push_back(c);
        }
        {
            Case c = Make("a pause from 5 to 8 s", {{0x1111, Every(1000, 1000, 200, 20000)}}, 17000);
            c.pauses = {{5000, 8000}};
            c.firstMs = 1000;
            cases.push_back(c);
        }
        {
            // The second talker overlaps the first by 100 ms of each burst.
            Case c = Make("two senders, overlapping",
                   {{0x1111, Every(1000, 1000, 200, 20000)}, {0x2222, Every(1100, 1000, 200, 20000)}},
                   20000);
            c.firstMs = 1000;
            cases.push_back(c);
        }
        {
            Case c = Make("two senders, the second from 3 s",
                   {{0x1111, Every(1000, 1000, 200, 20000)}, {0x2222, Every(3500, 1000, 200, 20000)}},
                   20000);
            c.firstMs = 1000;
            cases.push_back(c);
        }
        {
            Case c = Make("two senders, multi-frame records of 10 ms frames",
                   {{0x1111, Every(1000, 1000, 600, 20000)}, {0x2222, Every(1300, 1000, 600, 20000)}},
                   20000);
            c.form = Form::MultiFrame10ms;
            c.firstMs = 1000;
            cases.push_back(c);
        }
        {
            // Each sender recorded in its own data file; the files overlap.
            Case c = Make("two data files overlapping in time",
                   {{0x1111, Every(1000, 1000, 200, 20000), 0}, {0x2222, Every(3400, 1000, 200, 20000), 1}},
                   20000);
            c.firstMs = 1000;
            cases.push_back(c);
        }
        return cases;
    }();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string dir = NewTestDir("audio_damage");
        const Output run = Convert(dir, c);
        ASSERT_EQ(run.status, c.status) << run.out.substr(0, 4000);
        EXPECT_EQ(run.name, "out_" + std::to_string(c.firstMs) + ".pcm");
        CheckBursts(c, run);
    }
}

// Ten VoIP sessions, one sender each, talk at once, more than the converter
// first has slots for (six) and than one engine plays (nine besides the
// telephone): each sender bursts for 600 ms every second, the next one 40 ms
// later, so that all of them sound at once for a while each second
// (quietly, so that the mix stays clear of the limiter).
TEST(AudioDamageTest, TenSendersTalkingAtOnceEachKeepEveryBurst)
{
    ConfigureDefaultIV(false);
    std::vector<Talker> talkers;
    for (int k = 0; k < 10; ++k) {
        std::vector<Burst> bursts = Every(1000 + 40 * k, 1000, 600, 4000);
        for (Burst& b : bursts)
            b.gain = 0.3;
        talkers.push_back({static_cast<uint32_t>(0x1000 + k), bursts, k});
    }
    Case c = Make("ten senders at once", talkers, 4000);
    c.firstMs = 1000;
    const std::string dir = NewTestDir("audio_senders");
    const Output run = Convert(dir, c);
    ASSERT_EQ(run.status, 0) << run.out.substr(0, 4000);
    EXPECT_EQ(run.err.find("left out"), std::string::npos) << run.err;
    EXPECT_EQ(run.name, "out_1000.pcm");
    CheckBursts(c, run);
}

// Seventy senders talking at once, six more than the converter keeps apart:
// the warning counts and names only the senders whose audio is left out, by
// the ids they were recorded with, each once, and says when their audio is
// missing from: when the 65th sender began (the senders beyond the limit
// take each other's slots packet by packet from then on, not at the last
// time one was taken).
TEST(AudioDamageTest, MoreSendersThanSlotsNameOnlyThoseLeftOut)
{
    ConfigureDefaultIV(false);
    constexpr int kSenders = 70;
    std::vector<Talker> talkers;
    for (int k = 0; k < kSenders; ++k) {
        std::vector<Burst> bursts = {{1000 + 5 * k, 1200 - 5 * k}};
        bursts[0].gain = 0.05;
        talkers.push_back({static_cast<uint32_t>(0x7000 + k), bursts, k % 8});
    }
    Case c = Make("seventy senders at once", talkers, 2400);
    c.firstMs = 1000;
    const std::string dir = NewTestDir("audio_many_senders");
    const Output run = Convert(dir, c);
    ASSERT_EQ(run.status, 0) << run.out.substr(0, 4000);
    std::vector<std::string> named;
    int more = 0;
    for (const std::string& line : ErrorLines(run.err)) {
        const size_t at = line.find("the audio of sender ");
        if (at != std::string::npos) {
            named.push_back(line.substr(at + 20, line.find(' ', at + 20) - at - 20));
            const size_t time = line.find(" at once at ");
            ASSERT_NE(time, std::string::npos) << line;
            const long ms = std::atol(line.c_str() + time + 12);
            EXPECT_GE(ms, 1000 + 5 * VOIP_MAX_SENDERS) << line;
            EXPECT_LT(ms, 1000 + 5 * kSenders + 100) << line;
            continue;
        }
        if (line.find("more VoIP sender") != std::string::npos)
            more = std::atoi(line.c_str() + line.find("and ") + 4);
    }
    ASSERT_FALSE(named.empty()) << run.err;
    EXPECT_EQ(static_cast<int>(named.size()) + more, kSenders - VOIP_MAX_SENDERS) << run.err;
    std::sort(named.begin(), named.end());
    EXPECT_EQ(std::unique(named.begin(), named.end()), named.end()) << run.err;
    for (const std::string& id : named) {
        const long ssrc = std::atol(id.c_str());
        EXPECT_TRUE(ssrc >= 0x7000 && ssrc < 0x7000 + kSenders) << id;
    }
}

// A tone of 10 s from 1 s into an 11 s recording: the file holds all of it,
// from its first sample to its last, at the stated lag.
TEST(AudioDamageTest, ToneOnsetAndEnd)
{
    Case c = Make("tone", {{0x1111, {{1000, 10000, 440}}}}, 11000);
    c.firstMs = 1000;
    const std::string dir = NewTestDir("audio_tone");
    const Output run = Convert(dir, c);
    ASSERT_EQ(run.status, 0) << run.out.substr(0, 4000);
    ASSERT_EQ(run.name, "out_1000.pcm") << run.out.substr(0, 3000);
    // The envelope: the largest magnitude over a period of the tone.
    size_t onset = run.pcm.size(), end = 0;
    for (size_t i = 0; i < run.pcm.size(); ++i)
        if (std::abs(run.pcm[i]) > 6000) {
            onset = std::min(onset, i);
            end = i;
        }
    ASSERT_LT(onset, run.pcm.size()) << "no tone";
    EXPECT_NEAR(onset / 16.0, kLagMs, 5);
    EXPECT_NEAR((end - onset) / 16.0, 10000, 20);
    EXPECT_NEAR(run.pcm.size() / 16.0, 10000 + kLagMs, 20);
}

// A telephone leg keeps the same time line: sample n holds the recording's
// audio of the name's start + n.
TEST(AudioDamageTest, WavBurstsAtTheirTime)
{
    const std::string dir = NewTestDir("audio_wav_time");
    // A mu-law WAV from 2 s on: silence with bursts 600 ms and 1900 ms in.
    std::vector<int16_t> leg(8 * 3000, 0);
    const std::vector<Burst> wavBursts = {{600, 200, 0}, {1900, 300, 0}};
    for (size_t b = 0; b < wavBursts.size(); ++b) {
        const std::vector<int16_t> burst = BurstSamples(wavBursts[b].ms, static_cast<uint32_t>(500 + b));
        std::copy(burst.begin(), burst.end(), leg.begin() + wavBursts[b].startMs * 8);
    }
    const std::string coded = MuLaw(leg);
    ByteWriter wav;
    wav.raw("RIFF").le32(static_cast<uint32_t>(36 + coded.size())).raw("WAVEfmt ").le32(16);
    wav.le16(7).le16(1).le32(8000).le32(8000).le16(1).le16(8).raw("data").le32(static_cast<uint32_t>(coded.size()));
    WriteFile(dir + "/leg.wav", wav.str() + coded);
    WriteFile(dir + "/audiocfg.json", "{\"recording_starttime\":\"" + std::to_string(kRecordingStart) +
                                          "\",\"recording_endtime\":\"" + std::to_string(kRecordingStart + 6000) +
                                          "\",\"wav_files\":[{\"filename\":\"leg.wav\",\"starttime\":\"" +
                                          std::to_string(kRecordingStart + 2000) + "\"}]}");
    const ToolRun run = RunRvntool({"a", "audiocfg.json", dir + "/out"}, dir);
    ASSERT_EQ(run.status, 0) << run.out.substr(0, 3000);
    // Telephone audio is planned from the recording's start.
    const std::vector<int16_t> pcm = ReadPcm(dir + "/out_0.pcm");
    EXPECT_EQ(pcm.size(), 6000u * 16);
    for (size_t b = 0; b < wavBursts.size(); ++b) {
        SCOPED_TRACE(b);
        const std::vector<int16_t> needle = Decoded16k(MuLaw(BurstSamples(wavBursts[b].ms, static_cast<uint32_t>(500 + b))));
        const int at = (2000 + wavBursts[b].startMs) * 16;
        const std::vector<int16_t> hay(pcm.begin() + at - 60 * 16, pcm.begin() + at + 60 * 16 + static_cast<long>(needle.size()));
        int found = 0;
        EXPECT_GE(BestCorrelation(hay, needle, &found), 0.95);
        EXPECT_NEAR((found - 60 * 16) / 16.0, kLagMs, 5);
    }
}

TEST(AudioDamageTest, KeysThatCannotDecipherEndTheRun)
{
    struct KeyCase
    {
        const char* name;
        Keying keying;
        const char* says;
    } const kKeyCases[] = {
        {"a key without its IV and no default IV", Keying::NoIVNoDefault, "no default IV is configured"},
        {"another meeting's key", Keying::Wrong, "does not decipher"},
    };
    ConfigureDefaultIV(false);
    for (const KeyCase& k : kKeyCases) {
        SCOPED_TRACE(k.name);
        Case c = Make(k.name, {{0x1111, Every(1000, 1000, 200, 8000)}}, 8000);
        c.keying = k.keying;
        const std::string dir = NewTestDir("audio_key");
        const Output run = Convert(dir, c);
        EXPECT_EQ(run.status, 2) << run.out.substr(0, 4000);
        EXPECT_NE(run.out.find(k.says), std::string::npos) << run.out.substr(0, 4000);
        // The one line on standard error names the cause too.
        EXPECT_EQ(run.err.rfind("rvntool: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(k.says), std::string::npos) << run.err;
        EXPECT_EQ(run.name, "");
    }
}

}  // namespace audio_damage
}  // namespace rvn_test
