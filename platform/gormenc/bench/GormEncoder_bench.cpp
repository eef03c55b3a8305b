// Encode speed of the encoder module at 720p30: one layer, and the camera
// configuration of three spatial layers (180p, 360p, 720p) by three
// temporal layers.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <memory>
#include <vector>

#include "platform/gormenc/MvxSvcEncoderApi.h"

static void BM_Encode720p30(benchmark::State& state)
{
    const int nSpatial = static_cast<int>(state.range(0));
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
    p.spatial_layer_num = nSpatial;
    p.temporal_layer_num = 3;
    p.frame_rate = 30.0f;
    p.rc_mode = 1;
    p.input_csp = videoFormatI420;
    // Lowest layer first; each layer below the top halves the one above it.
    for (int i = 0; i < nSpatial; ++i) {
        const int shift = nSpatial - 1 - i;
        p.spatial_layers[i].video_width = 1280 >> shift;
        p.spatial_layers[i].video_height = 720 >> shift;
        p.spatial_layers[i].frame_rate = 30.0f;
        p.spatial_layers[i].spatial_bitrate = 1500000 >> shift;
        p.target_bitrate += p.spatial_layers[i].spatial_bitrate;
    }
    if (enc->Initialize(&p, 0) != 0) {
        state.SkipWithError("configuration refused");
        destroy(enc);
        dlclose(handle);
        return;
    }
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
BENCHMARK(BM_Encode720p30)->Arg(1)->Arg(3)->ArgName("spatial_layers")->Unit(benchmark::kMillisecond);
