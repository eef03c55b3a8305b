// Encode speed of the encoder module at 720p30, single layer.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <memory>
#include <vector>

#include "video/codec/MvxSvcEncoderApi.h"

static void BM_Encode720p30SingleLayer(benchmark::State& state)
{
    void* handle = dlopen(MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        state.SkipWithError("module not found");
        return;
    }
    auto create = reinterpret_cast<CreateH264Encoder>(dlsym(handle, "CreateSVCEncoder"));
    auto destroy = reinterpret_cast<DestroyH264Encoder>(dlsym(handle, "DestroySVCEncoder"));
    ISVCEncoder* enc = nullptr;
    create(&enc, nullptr);
    SVCEncodingParam p{};
    p.pic_width = 1280;
    p.pic_height = 720;
    p.spatial_layer_num = 1;
    p.temporal_layer_num = 3;
    p.frame_rate = 30.0f;
    p.rc_mode = 1;
    p.target_bitrate = 1500000;
    p.input_csp = videoFormatI420;
    p.spatial_layers[0].video_width = 1280;
    p.spatial_layers[0].video_height = 720;
    p.spatial_layers[0].frame_rate = 30.0f;
    p.spatial_layers[0].spatial_bitrate = 1500000;
    enc->Initialize(&p, 0);
    std::vector<uint8_t> pic(1280 * 720 * 3 / 2);
    std::unique_ptr<FrameBSInfo> info(new FrameBSInfo);
    uint32_t n = 0;
    for (auto _ : state) {
        // A moving gradient, so every picture has something to code.
        for (size_t i = 0; i < 1280 * 720; i += 7)
            pic[i] = static_cast<uint8_t>(i + n * 3);
        ++n;
        benchmark::DoNotOptimize(enc->EncodePicture(pic.data(), info.get()));
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    destroy(enc);
    dlclose(handle);
}
BENCHMARK(BM_Encode720p30SingleLayer)->Unit(benchmark::kMillisecond);
