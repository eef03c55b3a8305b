// The voice time of queued payloads: each codec's table, bytes its format
// does not allow, packets of real encoders (ffmpeg's libopus in Ogg, whose
// granule positions count the samples, and ffmpeg's G.722), and packets
// timed by the next of their source in the queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "audio/aqe/tests/AqeTestTools.h"
#include "player/audio/TrvAudioUtil.h"
#include "player/audio/VoiceTime.h"

namespace voice_time_test {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kPCMU = 0, kG7231 = 4, kPCMA = 8, kG722 = 9, kCN = 13, kOpus = 101, kILBC = 102, kISACWB = 103,
                   kISACSWB = 104, kRED = 127;

Bytes Fill(std::initializer_list<uint8_t> head, size_t total, uint8_t fill = 0x55)
{
    Bytes b(head);
    b.resize(std::max(total, b.size()), fill);
    return b;
}

uint32_t DurationUs(uint32_t type, const Bytes& payload)
{
    return TrvAudioPayloadDurationUs(type, payload.data(), static_cast<uint32_t>(payload.size()));
}

// An Opus table of contents: configuration, stereo flag 0, frame count code.
uint8_t Toc(int config, int code)
{
    return static_cast<uint8_t>(config << 3 | code);
}

// Three G.723.1 frames' first bytes and lengths: 6.3 kbit/s, 5.3 kbit/s, SID.
Bytes G7231(std::initializer_list<int> types)
{
    static const size_t kBytes[4] = {24, 20, 4, 1};
    Bytes b;
    for (int t : types) {
        const size_t at = b.size();
        b.resize(at + kBytes[t], 0x11);
        b[at] = static_cast<uint8_t>(0x10 | t);
    }
    return b;
}

// A redundant payload: one older block of the given type and bytes, then
// the primary's type and bytes.
Bytes Red(uint8_t olderType, const Bytes& older, uint8_t primaryType, const Bytes& primary)
{
    Bytes b = {static_cast<uint8_t>(0x80 | olderType), 0x01, static_cast<uint8_t>(0x40 | (older.size() >> 8)),
               static_cast<uint8_t>(older.size() & 0xFF), primaryType};
    b.insert(b.end(), older.begin(), older.end());
    b.insert(b.end(), primary.begin(), primary.end());
    return b;
}

}  // namespace voice_time_test

using namespace voice_time_test;

TEST(TrvAudioVoiceTime, PayloadsTellTheirTime)
{
    struct Case
    {
        const char* name;
        uint32_t type;
        Bytes payload;
        uint32_t us;
    } const kCases[] = {
        {"G.711 20 ms", kPCMU, Fill({}, 160), 20000},
        {"A-law 10 ms", kPCMA, Fill({}, 80), 10000},
        {"G.711 of 100 bytes", kPCMU, Fill({}, 100), 12500},
        {"G.722 20 ms (16 kHz audio, 8 kHz clock)", kG722, Fill({}, 160), 20000},
        {"G.722 30 ms", kG722, Fill({}, 240), 30000},
        {"iLBC 20 ms", kILBC, Fill({}, 38), 20000},
        {"iLBC 30 ms", kILBC, Fill({}, 50), 30000},
        {"iLBC two 20 ms frames", kILBC, Fill({}, 76), 40000},
        {"iLBC three 30 ms frames", kILBC, Fill({}, 150), 90000},
        {"G.723.1 6.3 kbit/s", kG7231, G7231({0}), 30000},
        {"G.723.1 5.3 kbit/s", kG7231, G7231({1}), 30000},
        {"G.723.1 SID", kG7231, G7231({2}), 30000},
        {"G.723.1 two frames and a SID", kG7231, G7231({0, 1, 2}), 90000},
        {"Opus SILK NB 10 ms", kOpus, Fill({Toc(0, 0)}, 20), 10000},
        {"Opus SILK MB 20 ms", kOpus, Fill({Toc(5, 0)}, 20), 20000},
        {"Opus SILK WB 40 ms", kOpus, Fill({Toc(10, 0)}, 20), 40000},
        {"Opus SILK WB 60 ms", kOpus, Fill({Toc(11, 0)}, 20), 60000},
        {"Opus hybrid SWB 10 ms", kOpus, Fill({Toc(12, 0)}, 20), 10000},
        {"Opus hybrid FB 20 ms", kOpus, Fill({Toc(15, 0)}, 20), 20000},
        {"Opus CELT NB 2.5 ms", kOpus, Fill({Toc(16, 0)}, 20), 2500},
        {"Opus CELT WB 5 ms", kOpus, Fill({Toc(21, 0)}, 20), 5000},
        {"Opus CELT SWB 10 ms", kOpus, Fill({Toc(26, 0)}, 20), 10000},
        {"Opus CELT FB 20 ms", kOpus, Fill({Toc(31, 0)}, 20), 20000},
        {"Opus DTX frame (TOC only)", kOpus, {Toc(9, 0)}, 20000},
        {"Opus two equal 20 ms frames", kOpus, Fill({Toc(9, 1)}, 21), 40000},
        {"Opus two 10 ms frames of 1 and 3 bytes", kOpus, Fill({Toc(8, 2), 1}, 6), 20000},
        {"Opus code 3: three 20 ms frames", kOpus, Fill({Toc(1, 3), 3}, 2 + 3 * 10), 60000},
        {"Opus code 3: 48 frames of 2.5 ms", kOpus, Fill({Toc(16, 3), 48}, 2 + 48), 120000},
        {"Opus code 3 VBR with padding: two 20 ms frames", kOpus, Fill({Toc(31, 3), 0xC2, 2, 3}, 4 + 3 + 5 + 2), 40000},
        {"RED: G.711 primary behind an older block", kRED, Red(kPCMU, Fill({}, 160), kPCMU, Fill({}, 160)), 20000},
        {"RED: Opus 10 ms primary", kRED, Red(kOpus, Fill({Toc(8, 0)}, 30), kOpus, Fill({Toc(8, 0)}, 30)), 10000},
        {"RED: primary alone", kRED, Fill({kILBC}, 1 + 50), 30000},
        // Their payload does not tell.
        {"iSAC", kISACWB, Fill({}, 60), 0},
        {"comfort noise", kCN, Fill({}, 1), 0},
        {"an unknown type", 96, Fill({}, 160), 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DurationUs(c.type, c.payload), c.us);
    }
}

TEST(TrvAudioVoiceTime, BytesTheFormatDoesNotAllowTellNothing)
{
    // Read as no time (the drain passes them one a step); none reads past
    // the payload (the sanitizers watch).
    struct Case
    {
        const char* name;
        uint32_t type;
        Bytes payload;
    } const kCases[] = {
        {"empty G.711", kPCMU, {}},
        {"empty Opus", kOpus, {}},
        {"Opus code 3 without its count byte", kOpus, {Toc(9, 3)}},
        {"Opus code 3 with 0 frames", kOpus, Fill({Toc(9, 3), 0}, 10)},
        {"Opus code 3 with 49 frames of 2.5 ms", kOpus, Fill({Toc(16, 3), 49}, 2 + 49)},
        {"Opus code 3 with 63 frames of 60 ms", kOpus, Fill({Toc(3, 3), 63}, 2 + 63)},
        {"Opus code 3 over 120 ms: 3 frames of 60 ms", kOpus, Fill({Toc(11, 3), 3}, 2 + 30)},
        {"Opus code 3 CBR bytes no multiple of the count", kOpus, Fill({Toc(9, 3), 2}, 2 + 3)},
        {"Opus code 3 VBR length past the end", kOpus, Fill({Toc(9, 3), 0x82, 200}, 10)},
        {"Opus code 3 padding past the end", kOpus, Fill({Toc(9, 3), 0x41, 255, 255}, 8, 0xFF)},
        {"Opus code 1 with an odd body", kOpus, Fill({Toc(9, 1)}, 4)},
        {"Opus code 2 without its length", kOpus, {Toc(9, 2)}},
        {"Opus code 2 length past the end", kOpus, Fill({Toc(9, 2), 250}, 8)},
        {"Opus frame over 1275 bytes", kOpus, Fill({Toc(9, 0)}, 1277)},
        {"iLBC of 39 bytes", kILBC, Fill({}, 39)},
        {"iLBC of a length both modes divide", kILBC, Fill({}, 950)},
        {"G.723.1 frame cut short", kG7231, Fill({0x10}, 23)},
        {"G.723.1 with a byte over", kG7231, Fill({0x12}, 5, 0x12)},
        {"RED header cut short", kRED, {0x80, 0x01, 0x40}},
        {"RED without its primary's header", kRED, {0x80, 0x01, 0x40, 0x00}},
        {"RED block past the end", kRED, Fill({0x80, 0x01, 0x43, 0xFF, kPCMU}, 20)},
        {"RED inside RED", kRED, Fill({kRED, kPCMU}, 30)},
        {"RED with an empty primary", kRED, Red(kPCMU, Fill({}, 10), kPCMU, {})},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A copy of the exact length, so that a read past it is seen.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[c.payload.size() + 1]);
        std::copy(c.payload.begin(), c.payload.end(), exact.get());
        EXPECT_EQ(TrvAudioPayloadDurationUs(c.type, c.payload.empty() ? nullptr : exact.get(),
                                            static_cast<uint32_t>(c.payload.size())),
                  0u);
    }
    EXPECT_EQ(TrvAudioPayloadDurationUs(kPCMU, nullptr, 160), 0u);
}

namespace voice_time_test {

// The packets of the first logical stream of an Ogg file, each with the
// granule position of the page it ends on when it is that page's last
// packet (-1 otherwise), and whether that page ends the stream.
struct OggPacket
{
    Bytes data;
    int64_t granule;
    bool last;
};

std::vector<OggPacket> OggPackets(const std::string& file)
{
    std::vector<OggPacket> out;
    Bytes pending;
    size_t at = 0;
    while (at + 27 <= file.size() && file.compare(at, 4, "OggS") == 0) {
        const auto byte = [&](size_t i) { return static_cast<uint8_t>(file[at + i]); };
        const bool eos = (byte(5) & 0x04) != 0;
        int64_t granule = 0;
        for (int i = 7; i >= 0; --i)
            granule = granule << 8 | byte(6 + static_cast<size_t>(i));
        const size_t segments = byte(26);
        size_t data = at + 27 + segments;
        std::vector<size_t> ends;
        for (size_t s = 0; s < segments && data <= file.size(); ++s) {
            const size_t lace = byte(27 + s);
            pending.insert(pending.end(), file.begin() + static_cast<long>(data),
                           file.begin() + static_cast<long>(std::min(file.size(), data + lace)));
            data += lace;
            if (lace < 255) {
                out.push_back(OggPacket{pending, -1, false});
                pending.clear();
                ends.push_back(out.size() - 1);
            }
        }
        if (!ends.empty()) {
            out[ends.back()].granule = granule;
            out[ends.back()].last = eos;
        }
        at = data;
    }
    return out;
}

}  // namespace voice_time_test

TEST(TrvAudioVoiceTime, OpusPacketsOfARealEncoderTellTheirTime)
{
    if (!aqetest::HaveTool("ffmpeg"))
        FAIL() << "ffmpeg is missing";
    // Speech-rate SILK and full-band CELT (whose 40 and 60 ms packets hold
    // several frames), each frame duration the encoder offers.
    struct Mode
    {
        const char* options;
        std::vector<double> frameMs;
    } const kModes[] = {
        {"-application voip -b:a 12k", {10, 20, 40, 60, 120}},
        {"-application audio -b:a 64k", {2.5, 5, 20, 40, 60}},
    };
    for (const Mode& mode : kModes) {
        for (double frameMs : mode.frameMs) {
            // Pages of 100 ms, so that several of them tell their position.
            const std::string command =
                std::string("ffmpeg -v error -f lavfi -i 'sine=frequency=300:sample_rate=48000:duration=1' ") +
                "-af 'volume=0.5' -c:a libopus " + mode.options + " -frame_duration " + std::to_string(frameMs) +
                " -page_duration 100000 -f ogg -";
            SCOPED_TRACE(command);
            std::string ogg;
            ASSERT_EQ(aqetest::RunCommand(command, &ogg), 0);
            const std::vector<OggPacket> packets = OggPackets(ogg);
            // The identification and comment headers, then voice.
            ASSERT_GT(packets.size(), 3u);
            ASSERT_EQ(std::string(packets[0].data.begin(), packets[0].data.begin() + 8), "OpusHead");
            const uint32_t frameUs = static_cast<uint32_t>(frameMs * 1000);
            int64_t samples = 0;
            size_t checkedPages = 0;
            for (size_t i = 2; i < packets.size(); ++i) {
                const uint32_t us = DurationUs(kOpus, packets[i].data);
                EXPECT_EQ(us, frameUs) << "packet " << i;
                samples += us * 48 / 1000;
                // The last page's position may trim the end.
                if (packets[i].granule >= 0 && !packets[i].last) {
                    EXPECT_EQ(samples, packets[i].granule) << "page ending at packet " << i;
                    ++checkedPages;
                }
            }
            EXPECT_GT(checkedPages, 0u);
        }
    }
}

TEST(TrvAudioVoiceTime, G722OfARealEncoderTellsItsTime)
{
    if (!aqetest::HaveTool("ffmpeg"))
        FAIL() << "ffmpeg is missing";
    // Two seconds of 16 kHz audio, as 20 ms packets of the encoder's bytes.
    std::string g722;
    ASSERT_EQ(aqetest::RunCommand("ffmpeg -v error -f lavfi -i 'sine=frequency=500:sample_rate=16000:duration=2' "
                                  "-c:a g722 -f g722 -",
                                  &g722),
              0);
    ASSERT_EQ(g722.size() % 160, 0u);
    uint64_t us = 0;
    for (size_t at = 0; at < g722.size(); at += 160)
        us += TrvAudioPayloadDurationUs(kG722, reinterpret_cast<const uint8_t*>(g722.data() + at), 160);
    EXPECT_EQ(us, 2000000u);
}

namespace voice_time_test {

AUDIO_DATA* TimedPacket(uint32_t source, uint16_t seq, uint32_t ts, uint32_t clockHz)
{
    AUDIO_DATA* p = new AUDIO_DATA();
    p->dwSource = source;
    p->wSequence = seq;
    p->dwTimestamp = ts;
    p->byPayloadType = kISACWB;
    p->dwClockHz = clockHz;
    p->dwLength = 4;
    p->pData = new unsigned char[4]();
    return p;
}

std::vector<uint32_t> Durations(CTrvAudioQueue& q)
{
    std::vector<uint32_t> out;
    for (AUDIO_DATA* p = q.GetFirst(); p; p = q.GetNext(p))
        out.push_back(p->dwDurationUs);
    return out;
}

}  // namespace voice_time_test

TEST(TrvAudioVoiceTime, ATimedPacketTakesItsTimeFromTheNextOfItsSource)
{
    EXPECT_EQ(TrvAudioTimestampClockHz(kISACWB), 16000u);
    EXPECT_EQ(TrvAudioTimestampClockHz(kISACSWB), 32000u);
    EXPECT_EQ(TrvAudioTimestampClockHz(kOpus), 0u);
    EXPECT_EQ(TrvAudioTimestampClockHz(kCN), 0u);

    // In order, out of order, across the wraps of sequence and timestamp;
    // a lost packet, a pause in the talk and another source between leave
    // the time unknown, and so does a packet with nothing behind it yet.
    CTrvAudioQueue q(0);
    q.Add(TimedPacket(7, 65534, 0xFFFFFE20u, 16000));    // 30 ms to the next
    q.Add(TimedPacket(7, 65535, 0x0u, 16000));           // 60 ms to the next
    q.Add(TimedPacket(7, 1, 0x3C0u + 960u, 16000));      // after a lost packet
    q.Add(TimedPacket(7, 0, 0x3C0u, 16000));             // the lost one, late: 60 ms
    q.Add(TimedPacket(7, 2, 0x3C0u + 960u + 1440u, 16000));  // a pause of 90 ms behind 1
    q.Add(TimedPacket(7, 3, 0x3C0u + 960u + 1440u + 480u, 32000));  // 15 ms at 32 kHz
    EXPECT_EQ(Durations(q), (std::vector<uint32_t>{30000, 60000, 60000, 0, 30000, 0}));

    CTrvAudioQueue mixed(0);
    mixed.Append(TimedPacket(1, 10, 0, 16000));
    mixed.Append(TimedPacket(2, 11, 480, 16000));
    mixed.Append(TimedPacket(2, 12, 960, 16000));
    mixed.Append(TimedPacket(2, 13, 960, 16000));  // no time between the two
    EXPECT_EQ(Durations(mixed), (std::vector<uint32_t>{0, 30000, 0, 0}));

    // A time the payload told is kept.
    CTrvAudioQueue told(0);
    AUDIO_DATA* first = TimedPacket(3, 0, 0, 16000);
    first->dwDurationUs = 20000;
    told.Add(first);
    told.Add(TimedPacket(3, 1, 480, 16000));
    EXPECT_EQ(Durations(told), (std::vector<uint32_t>{20000, 0}));
}
