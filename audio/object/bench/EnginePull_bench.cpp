// The no-device engine's 10 ms raw pull with six playing channels, three
// G.711 and three Opus, each fed one 20 ms packet every second pull: the
// whole speaker path (channels, mixer, quality engine, playback object) on
// one core. Reports the multiple of real time and the heap allocations per
// pull after warm-up.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "audio/engine/tests/TrvAeAllocCount.h"
#include "audio/engine/tests/TrvAeRtpHeader.h"
#include "audio/object/TrvAudioEngineImpl.h"
#include "cmake/BenchMediaTime.h"

namespace {

// An empty payloads list marks a failed encode. Otherwise step is the RTP timestamp advance from
// one packet to the next.
struct EncodedStream
{
    uint8_t pt = 0;
    uint32_t step = 0;
    std::vector<std::vector<BYTE>> payloads;
};

// One second of a tone, encoded 20 ms at a time by the codec of that row.
EncodedStream Encode(int pltype, double hz)
{
    EncodedStream s;
    uint32_t rows = 0;
    TrvAEGetSupportedCodecNum(rows);
    tagTrvAECodecInst row;
    for (uint32_t i = 0; i < rows; ++i)
        if (EnumerateTrvAECodec(row, i) == 0 && row.pltype == pltype)
            break;
    ITrvAeCodec* codec = nullptr;
    if (CreateTrvAECodecInstance(&codec, row) != 0 || !codec)
        return s;
    tagTrvAEEncodePara para{};
    para.ulInputChannelNumber = 1;
    para.ulInputBitsPerSample = 16;
    para.ulInputSampleRate = 16000;
    para.ulmaxInternalSampleRate = 16000;
    para.ulEncodeBitrate = static_cast<uint32_t>(row.rate);
    para.ulEncodeComplex = 2;
    para.ulEncodeFrameInterval = 20;
    para.opusMode = TRVAE_AUDIO_CODEC_OPUS_CODEC_MODE_VOICE;
    para.opusBandwidthMode = TRVAE_AUDIO_CODEC_OPUS_BANDWIDTH_MODE_WIDEBAND;
    codec->InitializeEncode(para);
    s.pt = static_cast<uint8_t>(pltype);
    s.step = static_cast<uint32_t>(row.pacsize);
    // 320 samples are 20 ms at 16 kHz, the 640 bytes handed to EncodeFrame below.
    std::vector<int16_t> pcm(320);
    // n runs on across frames, so the tone's phase never jumps between packets. The 50 frames make
    // 16000 samples; at a whole-number hz that is a whole count of periods, so the tone also joins
    // up when the payloads repeat.
    int n = 0;
    for (int f = 0; f < 50; ++f) {
        for (int16_t& x : pcm)
            x = static_cast<int16_t>(6000 * std::sin(2 * M_PI * hz * n++ / 16000.0));
        std::vector<BYTE> out(1500);
        uint32_t len = 0;
        TRVAE_AUDIO_CODEC_ENCODED_TYPE type;
        codec->EncodeFrame(reinterpret_cast<unsigned char*>(pcm.data()), 640, out.data(), 1500, len, type);
        out.resize(len);
        s.payloads.push_back(out);
    }
    DestroyTrvAECodecInstance(codec);
    return s;
}

void BM_RawPullSixChannels(benchmark::State& state)
{
    ITrvAudioEngine* e = nullptr;
    if (CreateAudioEngineInstEx(&e, TRVAE_DEVICE_MODE_NONE) != 0 || e->Init() != 0) {
        state.SkipWithError("no engine");
        return;
    }
    std::vector<EncodedStream> streams;
    for (int i = 0; i < 3; ++i) {
        streams.push_back(Encode(TRVAE_AUDIO_PAYLOAD_TYPE_G711_ULAW, 300.0 + 100 * i));
        streams.push_back(Encode(TRVAE_AUDIO_PAYLOAD_TYPE_OPUS, 350.0 + 100 * i));
    }
    for (size_t c = 0; c < streams.size(); ++c) {
        // The index c serves as channel number from here on, so the engine must number its
        // channels from 0 in order. Turning away an empty stream also keeps the modulo in step
        // from dividing by zero.
        if (streams[c].payloads.empty() || e->CreatePlaybackChannel() != static_cast<int>(c) ||
            e->StartPlayback(static_cast<int>(c)) != 0) {
            state.SkipWithError("no channel");
            DeleteAudioEngineInst(e);
            return;
        }
    }
    std::vector<BYTE> packet(1536);
    uint64_t pulls = 0;
    unsigned char out[960];
    int got = 0;
    auto step = [&]() {
        // Packets go in before the pull: pulls 0 and 1 share frame 0, pulls 2 and 3 frame 1.
        if (pulls % 2 == 0) {
            const uint32_t frame = static_cast<uint32_t>(pulls / 2);
            for (size_t c = 0; c < streams.size(); ++c) {
                // Payloads repeat after 50 frames but the header counts on: frame 50 sends payload
                // 0 again with sequence number 50 and timestamp 50 * step, so it isn't a
                // duplicate.
                const std::vector<BYTE>& payload = streams[c].payloads[frame % streams[c].payloads.size()];
                WriteRtpHeader(packet.data(), streams[c].pt, false, static_cast<uint16_t>(frame),
                               streams[c].step * frame, 0x1000u + static_cast<uint32_t>(c));
                // The payload follows the 12-byte RTP header. Reusing one buffer keeps the bench's
                // own copying out of the allocation count.
                std::copy(payload.begin(), payload.end(), packet.begin() + 12);
                e->ReceivedRTPPacket(static_cast<int>(c), packet.data(), static_cast<unsigned int>(12 + payload.size()));
            }
        }
        e->GetPlayBackRawData(out, sizeof(out), got);
        ++pulls;
    };
    // 2000 pulls are 20 s of audio, 1000 packets per channel, run before the allocation count and
    // the clock are read.
    for (int i = 0; i < 2000; ++i)
        step();

    const bool bCounting = TrvAeAllocCount::Available();
    const uint64_t before = TrvAeAllocCount::Count();
    const uint64_t firstPull = pulls;
    const BenchMediaTime media;
    for (auto _ : state)
        step();
    // Only the timed pulls count, since pulls already stands at 2000 when firstPull is taken.
    const double n = static_cast<double>(pulls - firstPull);
    // Feeding counts too: six allocations in each feeding pull would show as about 3. A result of
    // -1 means no counting was available, as distinct from a true zero.
    state.counters["allocs_per_pull"] =
        bCounting ? static_cast<double>(TrvAeAllocCount::Count() - before) / n : -1.0;
    // 10 ms of audio per pull.
    media.SetMultiple(state, "x_realtime", 0.01 * n);
    DeleteAudioEngineInst(e);
}

}  // namespace

BENCHMARK(BM_RawPullSixChannels)->Unit(benchmark::kMicrosecond);
