// Mode s over synthetic shared-screen recordings: the G.722 audio against
// ffmpeg's decoder, the outputs that sharing actions produce, the duration
// limit and the switch times.
#include "tools/converter/video/SVSRawHandler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "tools/converter/tests/ConverterTestUtil.h"
#include "tools/converter/sample/RecordingWriter.h"
#include "tools/converter/video/tests/VideoTestRecordings.h"

namespace rvn_test {
namespace {

constexpr size_t kG722Packet = 160;  // 20 ms

// A trailing odd byte is dropped: 641 bytes give 320 samples, and the copy length comes from that
// rounded count, so it stays inside both buffers. The bytes are taken in the host's own order,
// which matches ffmpeg's s16le output on a little-endian machine.
std::vector<int16_t> Samples(const std::string& bytes)
{
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// Signal energy of ref over the energy of the difference, in decibels. Only the common length is
// compared, so a truncated test signal can still score well, and identical or empty input gives
// 1000. Callers therefore check the sample counts separately.
double SnrDb(const std::vector<int16_t>& ref, const std::vector<int16_t>& test)
{
    double signal = 0;
    double noise = 0;
    for (size_t i = 0; i < ref.size() && i < test.size(); ++i) {
        signal += static_cast<double>(ref[i]) * ref[i];
        const double d = static_cast<double>(ref[i]) - test[i];
        noise += d * d;
    }
    return noise == 0 ? 1000.0 : 10.0 * std::log10(signal / noise);
}

class SharedScreenModeTest : public ::testing::Test
{
protected:
    // Both inputs are made once and shared, unchanged, by all the tests. Six seconds of G.722 at
    // 160 bytes per 20 ms come to 300 packets. If ffmpeg fails, s_g722 stays empty and SetUp
    // reports it in each test.
    static void SetUpTestSuite()
    {
        ConfigureDefaultIV(true);
        s_stream = MakeIdrOnceH264(CmTestHome::Dir() + "/svs_video.h264", 8, 64, 48);
        const std::string g722 = CmTestHome::Dir() + "/svs_audio.g722";
        if (RunTool("ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:sample_rate=16000:duration=6 "
                    "-ac 1 -ar 16000 -c:a g722 -f g722 '" + g722 + "'") == 0)
            s_g722 = ReadFile(g722);
    }

    void SetUp() override
    {
        ASSERT_FALSE(s_stream.empty());
        // Audio() picks its payload by seq % 100, so it reads up to packet 99; a shorter stream
        // would give it short payloads or make substr throw.
        ASSERT_GE(s_g722.size(), 100 * kG722Packet);
        m_units = SplitAccessUnits(s_stream);
    }

    // Runs mode s in this process from dir (where the filler sample lives).
    static int RunSvs(const std::string& dir, const SvsRecording& rec, std::string* out = nullptr)
    {
        rec.Save(dir + "/svs.idx", dir + "/svs.dat");
        // The engine and the working directory are set up before the handler, so they are
        // destroyed after it and are still in place while it shuts down.
        ScopedFakeEngine engine(FakeConfigFor(s_stream, 64, 48));
        ScopedCwd cwd(dir);
        SVSRawHandler handler((dir + "/svs.idx").c_str(), (dir + "/svs.dat").c_str(), (dir + "/out").c_str(), 48,
                              64);
        return RunHandler(handler, out);
    }

    // Audio packets every 20 ms over [from, to), numbered on from seq.
    void Audio(SvsRecording& rec, uint32_t from, uint32_t to, uint16_t& seq, std::string* payloads = nullptr)
    {
        for (uint32_t t = from; t < to; t += 20) {
            // The number also selects the payload, so the sound starts over after 100 packets:
            // numbers 5 and 105 carry the same bytes. Since seq is a reference, a later call goes
            // on with the next number, as one stream would across several sharing segments.
            const std::string payload = s_g722.substr((seq % 100) * kG722Packet, kG722Packet);
            rec.Audio(t, seq++, payload);
            if (payloads)
                *payloads += payload;
        }
    }

    static std::string s_stream;
    static std::string s_g722;
    std::vector<std::string> m_units;
};

std::string SharedScreenModeTest::s_stream;
std::string SharedScreenModeTest::s_g722;

TEST_F(SharedScreenModeTest, AudioDecodesAsFfmpegDecodesTheSamePayloads)
{
    struct Case
    {
        const char* name;
        uint8_t bEncryption;
        size_t ivLen;
    } const kCases[] = {
        {"not encrypted", 0, 0},
        {"encrypted with an IV", 6, 16},
        {"encrypted without an IV", 2, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The cipher byte differs in every case, which gives each its own directory.
        const std::string dir = NewTestDir(std::string("svs_audio_") + std::to_string(c.bEncryption));
        SvsRecording rec(MakeKey(20, c.ivLen, c.bEncryption), DefaultIV());
        rec.Action(1000, 0);
        uint16_t seq = 0;
        std::string payloads;
        Audio(rec, 1000, 2000, seq, &payloads);
        rec.Action(2000, 1);
        std::string out;
        // The segment has audio only and no filler sample lies in dir; the run must still end with
        // status 0.
        ASSERT_EQ(0, RunSvs(dir, rec, &out)) << out;

        WriteFile(dir + "/sent.g722", payloads);
        ASSERT_EQ(0, RunTool("ffmpeg -nostdin -v error -y -f g722 -i '" + dir + "/sent.g722' -f s16le -ac 1 '" +
                             dir + "/ffmpeg.pcm'"));
        const std::vector<int16_t> ours = Samples(ReadFile(dir + "/out_1000.pcm"));
        const std::vector<int16_t> theirs = Samples(ReadFile(dir + "/ffmpeg.pcm"));
        // The range [1000, 2000) in steps of 20 ms holds 50 packets, and each decodes to 320
        // samples at 16 kHz.
        EXPECT_EQ(50u * 320u, ours.size());
        EXPECT_EQ(theirs.size(), ours.size());
        // Above 40 dB the difference carries less than a ten-thousandth of the signal's energy.
        // Small rounding differences between the decoders pass, while a lost, repeated or wrongly
        // deciphered packet should not.
        EXPECT_GT(SnrDb(theirs, ours), 40.0);
    }
}

TEST_F(SharedScreenModeTest, AudioAcrossTheSequenceWrapDecodesAsWithoutIt)
{
    // 300 packets of 20 ms numbered from 1000 and from 65500 (numbers 65535
    // and 0 are packets 35 and 36); neighbours (1, 2), (3, 4) ... arrive
    // swapped, so 0 comes in before 65535.
    constexpr size_t kPackets = 300;
    // SetUp only guarantees 100 packets. This test takes each payload by its own position with no
    // repeats, so it needs the full six seconds.
    ASSERT_GE(s_g722.size(), kPackets * kG722Packet);
    std::string pcm[2];
    for (const uint16_t first : {uint16_t(1000), uint16_t(65500)}) {
        SCOPED_TRACE(first);
        const std::string dir = NewTestDir("svs_audio_wrap_" + std::to_string(first));
        SvsRecording rec(MakeKey(20, 0, 0), DefaultIV());
        rec.Action(1000, 0);
        for (size_t k = 0; k < kPackets; ++k) {
            // Packet 0 stays first, then each pair is exchanged: k = 1 gives (0 ^ 1) + 1 = 2 and k
            // = 2 gives (1 ^ 1) + 1 = 1. At the wrap k = 35 sends packet 36 (number 0) and k = 36
            // sends packet 35 (number 65535). The last, k = 299, has no partner: it would give
            // 300, so it keeps its own place.
            size_t j = k == 0 ? 0 : ((k - 1) ^ 1) + 1;
            if (j >= kPackets)
                j = k;
            // The time follows the order of arrival while number and payload follow j, so only the
            // sequence numbers tell the right order. The cast wraps the number: 65500 + 36 becomes
            // 0.
            rec.Audio(1000 + static_cast<uint32_t>(k) * 20, static_cast<uint16_t>(first + j),
                      s_g722.substr(j * kG722Packet, kG722Packet));
        }
        rec.Action(1000 + kPackets * 20, 1);
        std::string out;
        ASSERT_EQ(0, RunSvs(dir, rec, &out)) << out;
        EXPECT_EQ(out.find("duplicated"), std::string::npos) << out;
        // Slot 0 holds the run without a wrap, the reference for slot 1.
        pcm[first == 1000 ? 0 : 1] = ReadFile(dir + "/out_1000.pcm");
    }
    ASSERT_EQ(kPackets * 640, pcm[0].size());
    // Compared as a bool, so that a mismatch does not print two strings of 192000 bytes.
    EXPECT_TRUE(pcm[0] == pcm[1]) << "the numbers across the wrap decode differently";

    const std::string dir = NewTestDir("svs_audio_wrap_ffmpeg");
    // ffmpeg gets the packets in their proper order, not as they arrived. G.722 decoding carries
    // state from one sample to the next, so a pair left swapped would show in the comparison
    // below. It also catches an error that both runs above have in common.
    WriteFile(dir + "/sent.g722", s_g722.substr(0, kPackets * kG722Packet));
    ASSERT_EQ(0, RunTool("ffmpeg -nostdin -v error -y -f g722 -i '" + dir + "/sent.g722' -f s16le -ac 1 '" + dir +
                         "/ffmpeg.pcm'"));
    const std::vector<int16_t> theirs = Samples(ReadFile(dir + "/ffmpeg.pcm"));
    const std::vector<int16_t> ours = Samples(pcm[1]);
    EXPECT_EQ(theirs.size(), ours.size());
    EXPECT_GT(SnrDb(theirs, ours), 40.0);
}

TEST_F(SharedScreenModeTest, SharingActionsCutPairsPcmFilesAndFillers)
{
    const std::string dir = NewTestDir("svs_actions");
    // The filler sample: three frames at 0, 40 and 80 ms.
    WriteFile(dir + "/sample.off", "0\t\t0\t4\n40\t\t0\t4\n80\t\t0\t4\n");
    // Twelve bytes for three frames of 4 bytes each, as the index lists them. They are not H.264,
    // so the filler pair is checked by its times only and never given to ffprobe.
    WriteFile(dir + "/sample.avc", "abcdefghijkl");

    SvsRecording rec(MakeKey(20, 16), DefaultIV());
    uint16_t seq = 0;
    // In these recordings action 0 starts sharing, 1 stops it and 2 pauses it. The optional third
    // argument is the flag word that the start line prints after the time: 1u << 25 shows as
    // 33554432.
    rec.Action(1000, 0);
    for (uint32_t i = 0; i < 3; ++i)
        rec.Video(1100 + i * 100, m_units[i]);
    Audio(rec, 1000, 2000, seq);
    rec.Action(2000, 1);  // a segment with video: no filler
    rec.Action(3000, 0);
    Audio(rec, 3000, 5000, seq);
    rec.Action(5000, 2);  // audio only: a filler from 3500 to 5000
    rec.Action(6000, 0, 1u << 25);
    Audio(rec, 6000, 7000, seq);
    rec.Action(7000, 1);  // audio only, but the flag keeps the filler out
    // Of the three application records only 'Q' (81) is reported; 'Y' (89) and 'R' (82) must leave
    // no line.
    rec.App(7100, 'Y');
    rec.App(7100, 'R');
    rec.App(7200, 'Q');
    std::string out;
    ASSERT_EQ(0, RunSvs(dir, rec, &out)) << out;

    EXPECT_NE(out.find("Action[start] at 1000:0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Action[pause] at 5000:0\n"), std::string::npos);
    EXPECT_NE(out.find("Action[start] at 6000:33554432\n"), std::string::npos);
    EXPECT_NE(out.find("apppdu 81 at 7200\n"), std::string::npos);
    EXPECT_EQ(out.find("apppdu 89"), std::string::npos);
    EXPECT_EQ(out.find("apppdu 82"), std::string::npos);

    // The whole listing is compared, so a leftover working name or a filler for the segment at
    // 6000 would fail here. Pairs are named by their first and last frame times, PCM files by the
    // start of their audio.
    EXPECT_EQ((std::vector<std::string>{"out_1000.pcm", "out_1100_1300.avc", "out_1100_1300.off", "out_3000.pcm",
                                        "out_3500_5000.avc", "out_3500_5000.off", "out_6000.pcm"}),
              ListFiles(dir, "out_"));
    const std::vector<OutputPair> pairs = ListPairs(dir, "out");
    ASSERT_EQ(2u, pairs.size());
    ASSERT_EQ(3u, pairs[0].lines.size());
    EXPECT_EQ(1100u, pairs[0].lines[0].time);
    EXPECT_EQ(1300u, pairs[0].lines[2].time);
    EXPECT_EQ(3, FfprobeFrameCount(pairs[0].avc));
    // The filler begins 500 ms after the start at 3000. Its first two frames keep the sample's
    // spacing (3500 + 0 and 3500 + 40), but the last is placed at the segment's end, 5000, instead
    // of 3580.
    ASSERT_EQ(3u, pairs[1].lines.size());
    EXPECT_EQ(3500u, pairs[1].lines[0].time);
    EXPECT_EQ(3540u, pairs[1].lines[1].time);
    EXPECT_EQ(5000u, pairs[1].lines[2].time);
    EXPECT_EQ(50u * 640u, ReadFile(dir + "/out_1000.pcm").size());
    EXPECT_EQ(100u * 640u, ReadFile(dir + "/out_3000.pcm").size());
    EXPECT_EQ(50u * 640u, ReadFile(dir + "/out_6000.pcm").size());
    // Every pair change but the first re-created the transcoder only while
    // no video had been written: start at 1000 and start at 3000 and 6000.
    for (bool refresh : GetFakeLog().inputRefresh)
        EXPECT_TRUE(refresh);
}

TEST_F(SharedScreenModeTest, FailuresEndTheConversionWithTheirStatus)
{
    struct Case
    {
        const char* name;
        const char* prefix;
        bool wrongKey;
        int status;
        const char* message;
    } const kCases[] = {
        {"an output folder that does not exist", "missing/out", false, RVN_EXIT_OUTPUT,
         "missing/out_0.avc failed: No such file or directory"},
        // The PCM file's name is taken by a folder.
        {"a PCM file that cannot be created", "out", false, RVN_EXIT_OUTPUT, "out_1000.pcm failed"},
        {"a key that deciphers nothing", "out", true, RVN_EXIT_NO_KEY,
         "the key from the index file does not decipher this recording"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string dir = NewTestDir("svs_failures");
        // A folder at this name makes creating the PCM file fail for the prefix "out". The first
        // case writes under "missing/" and never gets to it.
        std::filesystem::create_directories(dir + "/out_1000.pcm");
        SvsRecording rec(MakeKey(20, 16), DefaultIV());
        rec.Action(1000, 0);
        uint16_t seq = 0;
        Audio(rec, 1000, 1100, seq);
        for (uint32_t i = 0; i < 4; ++i)
            rec.Video(1100 + i * 100, m_units[i]);
        rec.Action(2000, 1);
        rec.Save(dir + "/svs.idx", dir + "/svs.dat");
        // Only the index is replaced, after saving, so the data stays enciphered with the original
        // key. The blocking folder is removed as well, or the PCM failure could end the run with
        // the wrong status.
        if (c.wrongKey) {
            KeyDescription other = MakeKey(20, 16);
            other.dwSiteID ^= 0x77;
            const std::string block = "block";
            IdxWriter().KeyRecord(0x40, 21, 1000, other.Encode(), &block).Save(dir + "/svs.idx");
            std::filesystem::remove(dir + "/out_1000.pcm");
        }
        // RunSvs cannot be used here: it would save the index again over the wrong key, and its
        // prefix is fixed to "out".
        ScopedFakeEngine engine(FakeConfigFor(s_stream, 64, 48));
        ScopedCwd cwd(dir);
        SVSRawHandler handler((dir + "/svs.idx").c_str(), (dir + "/svs.dat").c_str(), (dir + "/" + c.prefix).c_str(),
                              48, 64);
        std::string out;
        EXPECT_EQ(c.status, RunHandler(handler, &out)) << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_EQ(out.find("Succesfully finished"), std::string::npos) << out;
    }
}

TEST_F(SharedScreenModeTest, DurationLimitAndSwitchTimes)
{
    struct Case
    {
        const char* name;
        // A null duration or timeList means that its file is not written at all.
        const char* duration;
        const char* timeList;
        // Frame times of each expected pair, in order. A switch takes effect at the first packet
        // at or after its time: 1150 opens a pair at 1200, and 1350 one at 1400.
        std::vector<std::vector<uint32_t>> pairs;
    } const kCases[] = {
        {"no side files", nullptr, nullptr, {{1100, 1200, 1300, 1400}}},
        {"a limit keeps the record at it", "1300\n", nullptr, {{1100, 1200, 1300}}},
        {"a limit that is not positive", "0\n", nullptr, {{1100, 1200, 1300, 1400}}},
        {"a switch time equal to a packet's time", nullptr, "1200\n", {{1100}, {1200, 1300, 1400}}},
        {"the list ends at a value below 1", nullptr, "1200\n0\n1300\n", {{1100}, {1200, 1300, 1400}}},
        {"two switch times", nullptr, "1150\n1350\n", {{1100}, {1200, 1300}, {1400}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string dir = NewTestDir("svs_limits");
        if (c.duration)
            WriteFile(dir + "/mp4duration.txt", c.duration);
        if (c.timeList)
            WriteFile(dir + "/time_list.txt", c.timeList);
        SvsRecording rec(MakeKey(20, 16), DefaultIV());
        rec.Action(1000, 0);
        for (uint32_t i = 0; i < 4; ++i)
            rec.Video(1100 + i * 100, m_units[i]);
        rec.Action(2000, 1);
        std::string out;
        ASSERT_EQ(0, RunSvs(dir, rec, &out)) << out;
        const std::vector<OutputPair> pairs = ListPairs(dir, "out");
        ASSERT_EQ(c.pairs.size(), pairs.size()) << out;
        for (size_t i = 0; i < pairs.size(); ++i) {
            std::vector<uint32_t> times;
            for (const OffLine& line : pairs[i].lines)
                times.push_back(line.time);
            EXPECT_EQ(c.pairs[i], times);
        }
    }
}

TEST_F(SharedScreenModeTest, PausesShiftTimesFromTheNextStartOn)
{
    const std::string dir = NewTestDir("svs_pause");
    // The pause lasts 1000 ms. The shift is taken up at a start action, so the frame at 1600 keeps
    // its time, while the one at 3100, after the start at 3000, comes out at 2100.
    WritePauseFile(dir, {{1500, 2500}});
    SvsRecording rec(MakeKey(20, 16), DefaultIV());
    rec.Action(1000, 0);
    rec.Video(1100, m_units[0]);
    rec.Video(1600, m_units[1]);  // inside the pause: converted, not shifted yet
    rec.Action(1700, 2);
    rec.Action(3000, 0);
    rec.Video(3100, m_units[2]);
    rec.Action(3200, 1);
    std::string out;
    ASSERT_EQ(0, RunSvs(dir, rec, &out)) << out;
    const std::vector<OutputPair> pairs = ListPairs(dir, "out");
    ASSERT_EQ(2u, pairs.size());
    EXPECT_EQ(1100u, pairs[0].first);
    EXPECT_EQ(1600u, pairs[0].last);
    EXPECT_EQ(2100u, pairs[1].first);
}

TEST_F(SharedScreenModeTest, ARecordingWithoutAStopKeepsItsLastFrame)
{
    // The transcoder holds each frame until a later one begins, so the last
    // frame comes out only when the end of the recording flushes it.
    const std::string dir = NewTestDir("svs_no_stop");
    SvsRecording rec(MakeKey(20, 16), DefaultIV());
    rec.Action(1000, 0);
    for (uint32_t i = 0; i < 3; ++i)
        rec.Video(1100 + i * 100, m_units[i]);
    std::string out;
    ASSERT_EQ(0, RunSvs(dir, rec, &out)) << out;
    const std::vector<OutputPair> pairs = ListPairs(dir, "out");
    ASSERT_EQ(1u, pairs.size()) << out;
    // Fatal, because the next check reads the third line; a run that lost the held frame would
    // list only two.
    ASSERT_EQ(3u, pairs[0].lines.size()) << out;
    EXPECT_EQ(1300u, pairs[0].lines[2].time);
    EXPECT_EQ(3, FfprobeFrameCount(pairs[0].avc));
}

}  // namespace
}  // namespace rvn_test
