// The shared screen's audio converter: reordering, duplicates, and keeping the
// file in step with the recording clock.
#include "tools/converter/video/SVSAudioConverter.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tools/converter/tests/ConverterTestUtil.h"
#include "tools/converter/sample/RecordingWriter.h"
#include "testing/CmAllocationCounter.h"

namespace rvn_test {
namespace {

// 160 bytes of G.722 decode to 20 ms: 640 bytes of PCM.
constexpr size_t kPayload = 160;
constexpr size_t kPcmPerPacket = 640;

std::string AudioPacket(uint16_t seq, size_t payload = kPayload)
{
    ByteWriter w;
    w.u8(0x80).u8(9).be16(seq).be32(seq * 320u).be32(0x99).fill(payload, 0x55);
    return w.str();
}

void Feed(SVSAudioConverter& audio, uint32_t time, uint16_t seq)
{
    const std::string packet = AudioPacket(seq);
    audio.inputData(time, reinterpret_cast<const BYTE*>(packet.data()), static_cast<DWORD>(packet.size()));
}

TEST(SVSAudioConverterTest, WindowPutsPacketsBackInSequenceAndDropsDuplicates)
{
    SVSAudioConverter audio;
    CapturedOutput output;
    output.Start();
    for (uint16_t seq : {5, 3, 4, 4, 65535, 0}) {
        const std::string packet = AudioPacket(seq);
        EXPECT_EQ(1, audio.add_pack(10, reinterpret_cast<const BYTE*>(packet.data()),
                                    static_cast<DWORD>(packet.size())));
    }
    output.Stop();
    EXPECT_EQ("duplicated 4\n", output.out());
    EXPECT_EQ(0, audio.add_pack(10, nullptr, 4));
    std::vector<int> order;
    rtp_window_s element;
    while (audio.pop_pack(element))
        order.push_back(element.wSeq);
    // Numbers compare as serial numbers: 65535 comes before 0, and both
    // within half the number space before 3.
    EXPECT_EQ((std::vector<int>{65535, 0, 3, 4, 5}), order);
    EXPECT_EQ(0, audio.getPackCount());
}

TEST(SVSAudioConverterTest, WindowOrderAcrossTheWrap)
{
    struct Case
    {
        const char* name;
        std::vector<int> arrival;
        std::vector<int> order;
    } const kCases[] = {
        {"in order across the wrap", {65534, 65535, 0, 1}, {65534, 65535, 0, 1}},
        {"0 before 65535", {65534, 0, 65535, 1}, {65534, 65535, 0, 1}},
        {"low numbers first", {1, 0, 65535, 65534}, {65534, 65535, 0, 1}},
        // 32768 apart the newer one is the one that arrives later.
        {"half the space apart", {0, 32768}, {0, 32768}},
        {"a duplicate after the wrap", {65535, 0, 0}, {65535, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SVSAudioConverter audio;
        CapturedOutput output;
        output.Start();
        for (int seq : c.arrival) {
            const std::string packet = AudioPacket(static_cast<uint16_t>(seq));
            audio.add_pack(10, reinterpret_cast<const BYTE*>(packet.data()), static_cast<DWORD>(packet.size()));
        }
        output.Stop();
        std::vector<int> order;
        rtp_window_s element;
        while (audio.pop_pack(element))
            order.push_back(element.wSeq);
        EXPECT_EQ(c.order, order);
    }
}

TEST(SVSAudioConverterTest, NothingIsDecodedBeforeTheWindowHoldsMoreThanAHundredPackets)
{
    const std::string dir = NewTestDir("svs_audio_window");
    SVSAudioConverter audio;
    audio.new_outputs((dir + "/a").c_str());
    for (uint16_t i = 0; i < 100; ++i)
        Feed(audio, 1000 + i * 20u, i);
    EXPECT_EQ("", ReadFile(dir + "/a_1000.pcm"));
    Feed(audio, 3000, 100);
    EXPECT_EQ(100, audio.getPackCount());
    audio.flush();
    EXPECT_EQ(101 * kPcmPerPacket, ReadFile(dir + "/a_1000.pcm").size());
}

TEST(SVSAudioConverterTest, StepKeepingTable)
{
    struct Case
    {
        const char* name;
        std::vector<uint32_t> times;  // one packet each, in sequence order
        size_t bytes;
    } const kCases[] = {
        {"20 ms apart with 20 ms each", {1000, 1020, 1040, 1060}, 4 * kPcmPerPacket},
        // Second packet: 1280 bytes written against 290 ms expected, 250 ms behind.
        {"250 ms behind gets 50 ms of silence", {1000, 1290}, 2 * kPcmPerPacket + 1600},
        {"200 ms behind gets none", {1000, 1240}, 2 * kPcmPerPacket},
        // Eleven packets at the start, the last 20 ms in: 200 ms ahead.
        {"200 ms ahead drops the next packet",
         {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1020, 1040},
         11 * kPcmPerPacket},
        {"199 ms ahead drops nothing",
         {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1021, 1041},
         12 * kPcmPerPacket},
        // 2999 ms after the last adjustment: one second of silence at most.
        {"a gap of 2999 ms keeps step-keeping on", {1000, 3999}, 2 * kPcmPerPacket + 32000},
        {"a gap of 3000 ms turns it off", {1000, 4000, 4020}, 3 * kPcmPerPacket},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string dir = NewTestDir("svs_audio_step");
        SVSAudioConverter audio;
        audio.new_outputs((dir + "/a").c_str());
        for (size_t i = 0; i < c.times.size(); ++i)
            Feed(audio, c.times[i], static_cast<uint16_t>(i + 1));
        audio.flush();
        EXPECT_EQ(c.bytes, ReadFile(dir + "/a_1000.pcm").size());
    }
}

// A prefix past 1024 bytes names the file whole, beside the outputs that
// other converters write under the same prefix.
TEST(SVSAudioConverterTest, LongPrefixesAreKeptWhole)
{
    std::string prefix = NewTestDir("svs_audio_prefix");
    while (prefix.size() < 1100) {
        prefix += "/" + std::string(200, 'd');
        ASSERT_EQ(0, mkdir(prefix.c_str(), 0700)) << prefix;
    }
    prefix += "/a";
    SVSAudioConverter audio;
    audio.new_outputs(prefix.c_str());
    Feed(audio, 1000, 1);
    audio.flush();
    EXPECT_EQ(kPcmPerPacket, ReadFile(prefix + "_1000.pcm").size());
}

// A packet with an empty payload writes nothing but counts as one that came:
// the file keeps step at its time, or it is the one a pending drop takes.
TEST(SVSAudioConverterTest, EmptyPacketsKeepStepAndTakeAPendingDrop)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<uint32_t, size_t>> packets;  // time, payload bytes
        size_t bytes;
    } const kCases[] = {
        // 290 ms expected against 20 ms written: 270 ms behind, 70 ms of silence.
        {"an empty packet 290 ms in gets silence", {{1000, kPayload}, {1290, 0}}, kPcmPerPacket + 2240},
        {"the drop goes to the empty packet",
         {{1000, kPayload}, {1000, kPayload}, {1000, kPayload}, {1000, kPayload}, {1000, kPayload},
          {1000, kPayload}, {1000, kPayload}, {1000, kPayload}, {1000, kPayload}, {1000, kPayload},
          {1020, kPayload}, {1040, 0}, {1060, kPayload}},
         12 * kPcmPerPacket},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string dir = NewTestDir("svs_audio_empty");
        SVSAudioConverter audio;
        audio.new_outputs((dir + "/a").c_str());
        for (size_t i = 0; i < c.packets.size(); ++i) {
            const std::string packet = AudioPacket(static_cast<uint16_t>(i + 1), c.packets[i].second);
            audio.inputData(c.packets[i].first, reinterpret_cast<const BYTE*>(packet.data()),
                            static_cast<DWORD>(packet.size()));
        }
        audio.flush();
        EXPECT_EQ(c.bytes, ReadFile(dir + "/a_1000.pcm").size());
    }
}

TEST(SVSAudioConverterTest, InvalidPacketsAddNothingAndAFlushStartsANewFile)
{
    const std::string dir = NewTestDir("svs_audio_invalid");
    SVSAudioConverter audio;
    audio.new_outputs((dir + "/a").c_str());
    CapturedOutput output;
    output.Start();
    Feed(audio, 500, 1);
    std::string version1 = AudioPacket(2);
    version1[0] = 0x40;
    audio.inputData(520, reinterpret_cast<const BYTE*>(version1.data()), static_cast<DWORD>(version1.size()));
    const BYTE shortPacket[5] = {0x80, 9, 0, 3, 1};
    audio.inputData(540, shortPacket, sizeof(shortPacket));
    audio.flush();
    audio.new_outputs((dir + "/b").c_str());
    Feed(audio, 700, 4);
    audio.flush();
    output.Stop();
    EXPECT_EQ(kPcmPerPacket, ReadFile(dir + "/a_500.pcm").size());
    EXPECT_EQ(kPcmPerPacket, ReadFile(dir + "/b_700.pcm").size());
    EXPECT_NE(output.out().find("invalidate\t640\t2\n"), std::string::npos) << output.out();
    EXPECT_NE(output.out().find("invalidate\t0\t0\n"), std::string::npos) << output.out();
}

// A file that cannot be created is named on standard output, then the
// run's failure says why; the packet is refused.
TEST(SVSAudioConverterTest, OutputThatCannotBeCreatedIsNamed)
{
    const std::string dir = NewTestDir("svs_audio_nodir");
    SVSAudioConverter audio;
    audio.new_outputs((dir + "/nodir/a").c_str());
    CapturedOutput output;
    output.Start();
    const std::string packet = AudioPacket(1);
    const int result =
        audio.inputData(500, reinterpret_cast<const BYTE*>(packet.data()), static_cast<DWORD>(packet.size()));
    output.Stop();
    rvntool::ForgetRunFiles();
    EXPECT_EQ(result, -1);
    const std::string name = dir + "/nodir/a_500.pcm";
    const size_t said = output.out().find("open output file " + name + " failed\n");
    ASSERT_NE(said, std::string::npos) << output.out();
    EXPECT_LT(said, output.out().find("creating " + name + " failed")) << output.out();
}

// A packet that finds no memory for its copy or its place in the window is
// named and lost; nothing of it stays behind and the run goes on.
TEST(SVSAudioConverterTest, PacketsWithoutMemoryAreNamedAndLost)
{
    const std::string packet = AudioPacket(2);
    const std::string dir = NewTestDir("svs_audio_nomem");
    SVSAudioConverter audio;
    audio.new_outputs((dir + "/a").c_str());
    // The first packet opens the file: what the second one allocates is its place in the window.
    Feed(audio, 1000, 1);
    CapturedOutput output;
    output.Start();
    CmFailingSweep sweep;
    for (int64_t k = 0; !sweep.bComplete && k < 32; ++k) {
        int result = -2;
        sweep.Run(true, k, [&] {
            result =
                audio.inputData(1020, reinterpret_cast<const BYTE*>(packet.data()), static_cast<DWORD>(packet.size()));
        });
        EXPECT_FALSE(sweep.bThrown) << "allocation " << k;
        EXPECT_EQ(0, result) << "allocation " << k;
    }
    audio.flush();
    output.Stop();
    EXPECT_TRUE(sweep.bComplete);
    // The copy and the window's place for it.
    EXPECT_GE(sweep.nFailures, 2);
    size_t named = 0;
    for (size_t at = output.out().find("WRONG 2\n"); at != std::string::npos;
         at = output.out().find("WRONG 2\n", at + 1))
        ++named;
    EXPECT_EQ(static_cast<size_t>(sweep.nFailures), named) << output.out();
    EXPECT_EQ(std::string::npos, output.out().find("duplicated")) << output.out();
    EXPECT_EQ(2 * kPcmPerPacket, ReadFile(dir + "/a_1000.pcm").size());
}

}  // namespace
}  // namespace rvn_test
