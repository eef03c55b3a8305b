// One 20 ms frame encoded and one decoded as the engine runs its codecs
// (16 kHz in and out), per codec; the share of real time a frame costs is
// real_time_percent, and allocs_per_frame the heap allocations per frame
// after warm-up (-1 where this build cannot count them).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "audio/codecs/TrvAeCodec.h"
#include "audio/engine/tests/TrvAeAllocCount.h"
#include "cmake/BenchMediaTime.h"

namespace {

// Times the encoding or decoding of single 20 ms frames through the ITrvAeCodec interface. Each
// run builds one codec from its row, encodes a second of synthetic signal into packets, warms up
// the chosen direction and then times it. Both directions share that one codec, and the packets
// are made in encode runs too, so either direction starts from the same history. Allocations are
// counted as the difference of two readings around the timed loop.
const uint32_t kRate = 16000;
// 16000 / 50 = 320 samples; the codec calls take bytes, hence kFrame * 2 below.
const uint32_t kFrame = kRate / 50;

std::vector<int16_t> Signal()
{
    // A vowel-like sum of harmonics with a little noise, one second long.
    std::vector<int16_t> v(kRate);
    // A fixed seed gives each run the same samples, so timings can be compared.
    uint32_t seed = 7;
    for (size_t i = 0; i < v.size(); i++) {
        double s = 0;
        // The harmonics sum to at most 2500 * (1 + 1/2 + ... + 1/8), about 6795; with noise from
        // -200 to 199 the result fits int16_t.
        for (int h = 1; h <= 8; h++)
            s += std::sin(2 * M_PI * 140.0 * h * static_cast<double>(i) / kRate) * 2500.0 / h;
        seed = seed * 1103515245u + 12345u;
        v[i] = static_cast<int16_t>(s + static_cast<double>((seed >> 16) % 400) - 200.0);
    }
    return v;
}

// Returns a codec set up for both directions. The caller owns it and ends it with
// DestroyTrvAECodecInstance.
ITrvAeCodec* MakeCodec(uint32_t row)
{
    tagTrvAECodecInst inst;
    EnumerateTrvAECodec(inst, row);
    ITrvAeCodec* codec = nullptr;
    CreateTrvAECodecInstance(&codec, inst);
    tagTrvAEEncodePara p = {};
    p.ulInputChannelNumber = 1;
    p.ulInputBitsPerSample = 16;
    p.ulInputSampleRate = kRate;
    p.ulmaxInternalSampleRate = 16000;
    // The rate comes from the enumerated entry, so each row runs at its own bitrate.
    p.ulEncodeBitrate = static_cast<uint32_t>(inst.rate);
    p.ulEncodeComplex = 2;
    p.ulEncodeFrameInterval = 20;
    p.ulMaxLostRate = 20;
    p.bFECEnabled = true;
    p.opusMode = TRVAE_AUDIO_CODEC_OPUS_CODEC_MODE_VOICE;
    p.opusBandwidthMode = TRVAE_AUDIO_CODEC_OPUS_BANDWIDTH_MODE_WIDEBAND;
    p.nOpusUseVBR = 1;
    codec->InitializeEncode(p);
    codec->InitializeDecode(tagTrvAEDecodePara{1, 16, kRate});
    return codec;
}

void Frames(benchmark::State& state, uint32_t row, bool decode)
{
    ITrvAeCodec* codec = MakeCodec(row);
    std::vector<int16_t> pcm = Signal();
    std::vector<unsigned char> payload(5120), out(12000);
    std::vector<std::vector<unsigned char>> packets;
    size_t pos = 0;
    auto encodeOne = [&]() {
        uint32_t len = 0;
        TRVAE_AUDIO_CODEC_ENCODED_TYPE type;
        codec->EncodeFrame(reinterpret_cast<unsigned char*>(pcm.data() + pos), kFrame * 2, payload.data(),
                           static_cast<uint32_t>(payload.size()), len, type);
        // 16000 is 50 whole frames of 320, so pos lands exactly on 0 again and a frame does not
        // run past the end.
        pos = (pos + kFrame) % pcm.size();
        return len;
    };
    // One second of packets to decode in turn.
    for (size_t i = 0; i < pcm.size() / kFrame; i++) {
        const uint32_t len = encodeOne();
        // Copies just the len bytes written, because the next encode overwrites payload.
        packets.emplace_back(payload.begin(), payload.begin() + len);
    }
    size_t next = 0;
    auto decodeOne = [&]() {
        uint32_t len = 0, rate = 0;
        std::vector<unsigned char>& p = packets[next];
        codec->DecodeFrame(p.data(), static_cast<uint32_t>(p.size()), out.data(), static_cast<uint32_t>(out.size()),
                           len, rate, false, nullptr, 0);
        next = (next + 1) % packets.size();
        return len;
    };
    // Two rounds over the 50 frames, which keeps first-use allocations out of the count.
    for (int i = 0; i < 100; i++)
        benchmark::DoNotOptimize(decode ? decodeOne() : encodeOne());

    const bool counting = TrvAeAllocCount::Available();
    const uint64_t before = TrvAeAllocCount::Count();
    const BenchMediaTime media;
    for (auto _ : state)
        benchmark::DoNotOptimize(decode ? decodeOne() : encodeOne());
    // Read before the counters are filled in, as adding entries to them can itself allocate.
    const uint64_t allocations = TrvAeAllocCount::Count() - before;
    state.counters["allocs_per_frame"] =
        counting ? static_cast<double>(allocations) / static_cast<double>(state.iterations()) : -1.0;
    // 20 ms frames.
    media.SetShare(state, "real_time_percent", 0.02 * static_cast<double>(state.iterations()));
    DestroyTrvAECodecInstance(codec);
}

}  // namespace

// The number selects the enumerated codec row; the name is only a label.
BENCHMARK_CAPTURE(Frames, G711_ulaw_encode, 0u, false);
BENCHMARK_CAPTURE(Frames, G711_ulaw_decode, 0u, true);
BENCHMARK_CAPTURE(Frames, G722_encode, 10u, false);
BENCHMARK_CAPTURE(Frames, G722_decode, 10u, true);
BENCHMARK_CAPTURE(Frames, Opus_c2_encode, 3u, false);
BENCHMARK_CAPTURE(Frames, Opus_c2_decode, 3u, true);
