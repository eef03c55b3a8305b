// Encode and decode speed of xpeg per path on 1920x1080 screen and photo
// pictures, beside libjpeg-turbo's integer decode (what `djpeg -dct int`
// runs) of the JFIF-mode file of the same picture. Counters: Mpixel/s, and
// the codec's buffer reallocations after the first call (goal: none).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include "appshare/protocol/xpeg/Xpeg.h"
#include "appshare/protocol/xpeg/XpegBuffers.h"
#include "appshare/protocol/xpeg/tests/XpegTestPictures.h"

namespace {

using xpegtest::Kind;

// Times whole-picture calls and reports them as megapixels per second. Inputs are built before
// each timed loop, so only codec work, and the release of decoded pictures, is measured. The xpeg
// runs choose their path through the global g_cpu and watch the codec's shared buffers for new
// addresses; the libjpeg run does neither.
constexpr uint32_t kWidth = 1920, kHeight = 1080;

// The first call builds both pictures, whichever kind is asked for; later calls return the same
// objects.
xpegtest::Picture& PictureOf(Kind kind)
{
    static xpegtest::Picture screen = xpegtest::MakePicture(Kind::Text, kWidth, kHeight, 1);
    static xpegtest::Picture photo = xpegtest::MakePicture(Kind::Photo, kWidth, kHeight, 1);
    return kind == Kind::Text ? screen : photo;
}

Kind KindOf(const benchmark::State& state)
{
    return state.range(0) ? Kind::Photo : Kind::Text;
}

// Counts changes of the buffer set's two blocks between iterations.
struct BufferWatch {
    uint8_t* large = nullptr;
    uint8_t* out = nullptr;
    // Starts at -1 so that the first Look, which sees null turn into real addresses, brings it to
    // 0. Both blocks moving in one call count once.
    int changes = -1;
    void Look()
    {
        if (g_xpegBuffers.m_pOneLargeBuf != large || g_xpegBuffers.m_pOutStream != out)
            ++changes;
        large = g_xpegBuffers.m_pOneLargeBuf;
        out = g_xpegBuffers.m_pOutStream;
    }
};

std::vector<uint8_t> Encode(Kind kind, bool jpeg)
{
    xpegtest::Picture& p = PictureOf(kind);
    // One byte per 8x8 block, rounded up: 240 x 135 = 32400 entries. All are 0, so no block is
    // hollow and the whole picture is coded.
    std::vector<uint8_t> table(((kWidth + 7) / 8) * ((kHeight + 7) / 8), 0);
    tagXpegSetting s = xpegtest::SettingFor(p, 75, table.data());
    uint32_t len = 0;
    uint8_t* out = jpeg ? DLCJpegCompress(&s, p.pixels.data(), &len) : DLCXpegCompress(&s, p.pixels.data(), &len);
    // Copied because the result lies in the codec's kept output buffer, which the next call
    // overwrites. A failed encode gives an empty vector.
    return out ? std::vector<uint8_t>(out, out + len) : std::vector<uint8_t>{};
}

void Finish(benchmark::State& state, const BufferWatch* watch)
{
    // The rate multiplies this per-iteration value by the iterations and divides by the time:
    // 2.0736 Mpixel at 10 ms each shows about 207.
    state.counters["Mpixel/s"] =
        benchmark::Counter(double(kWidth) * kHeight * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
    if (watch)
        state.counters["reallocs"] = watch->changes;
}

void BM_XpegEncode(benchmark::State& state)
{
    g_cpu = state.range(1) ? kXpegCpuSse2 : 0;
    xpegtest::Picture& p = PictureOf(KindOf(state));
    std::vector<uint8_t> table(((kWidth + 7) / 8) * ((kHeight + 7) / 8), 0);
    tagXpegSetting s = xpegtest::SettingFor(p, 75, table.data());
    BufferWatch watch;
    for (auto _ : state) {
        uint32_t len = 0;
        // The result is not freed: it belongs to the codec's buffer set.
        benchmark::DoNotOptimize(DLCXpegCompress(&s, p.pixels.data(), &len));
        watch.Look();
    }
    Finish(state, &watch);
}

void BM_XpegDecode(benchmark::State& state)
{
    // Set before Encode, so the stream comes from the same path that decodes it.
    g_cpu = state.range(1) ? kXpegCpuSse2 : 0;
    std::vector<uint8_t> stream = Encode(KindOf(state), false);
    BufferWatch watch;
    for (auto _ : state) {
        uint32_t size = 0;
        uint8_t* picture = DLCXpegDecompress(stream.data(), uint32_t(stream.size()), &size);
        if (!picture) {
            // SkipWithError does not leave the loop by itself, hence the break.
            state.SkipWithError("decode failed");
            break;
        }
        DLCXpegMemFree(picture);
        watch.Look();
    }
    Finish(state, &watch);
}

// libjpeg-turbo's integer decode of the JFIF-mode file, as djpeg -dct int.
void BM_DjpegIntDecode(benchmark::State& state)
{
    std::vector<uint8_t> file = Encode(KindOf(state), true);
    std::vector<uint8_t> out(size_t(kWidth) * kHeight * 3);
    for (auto _ : state) {
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr err;
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, file.data(), file.size());
        jpeg_read_header(&cinfo, TRUE);
        // Must stand between jpeg_read_header, which resets the decoding defaults, and
        // jpeg_start_decompress, which acts on them.
        cinfo.dct_method = JDCT_ISLOW;
        jpeg_start_decompress(&cinfo);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = out.data() + size_t(cinfo.output_scanline) * kWidth * 3;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
    }
    Finish(state, nullptr);
}

// Arguments: picture (0 screen, 1 photo), path (0 plain, 1 SSE2).
BENCHMARK(BM_XpegEncode)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"photo", "sse2"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XpegDecode)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"photo", "sse2"})->Unit(benchmark::kMillisecond);
// One argument only, so this benchmark must not read range(1).
BENCHMARK(BM_DjpegIntDecode)->Arg(0)->Arg(1)->ArgName("photo")->Unit(benchmark::kMillisecond);

}  // namespace
