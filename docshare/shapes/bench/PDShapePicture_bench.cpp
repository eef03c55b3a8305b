// A 1920 x 1080 picture drawn at 1280 x 720: each scaler of the picture
// painter alone (the filtered SizeDIB and the nearest-pixel ZoomImage) on
// the 24-bit working image, each followed by the turn of 0.3 rad, and the
// whole picture painter onto a pixmap, straight and turned; beside them
// Pillow resizing (bilinear) and rotating the same pixels
// (bench_picture_pillow.py, timed there and reported here). And 100 tiles
// of a texture fill on a 1024 x 768 bound beside pycairo's repeating
// pattern fill of the same picture. On a private Xvfb of depth 24.
#include <benchmark/benchmark.h>

#include "docshare/common/image/PDImageGeom.h"
#include "docshare/common/image/PDImageScale.h"
#include "docshare/gdi/tests/GdiX11PixmapTarget.h"
#include "docshare/gdi/x11/Region.h"
#include "docshare/render/PDPptPictureFill.h"
#include "docshare/shapes/PDShapeFamily.h"
#include "imaging/PDImageTone.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Times picture scaling, turning and painting on generated pixels and reports the Pillow and cairo
// timings beside them. Picture makes the source bitmap, which WorkingImage turns into the scalers'
// input and the painter benchmarks use directly. The painter benchmarks draw on pixmaps that
// persist between runs and wait for the X server in each iteration. The comparison figures come
// from one run of a Python script, kept by PillowSeconds and replayed by BM_Pillow as manual
// times.
constexpr int kSrcW = 1920, kSrcH = 1080, kDstW = 1280, kDstH = 720;
constexpr float kTurn = 0.3f;

// A packed 24-bit DIB of w x h, smooth with some detail.
std::vector<uint8_t> Picture(int w, int h)
{
    // Rows are padded to a multiple of four bytes, as a DIB requires: 103 pixels need 309 bytes
    // and get 312.
    const uint32_t stride = uint32_t((24 * w + 31) / 32 * 4);
    std::vector<uint8_t> d(40 + size_t(stride) * size_t(h), 0);
    const uint32_t v[] = {40, uint32_t(w), uint32_t(h)};
    std::memcpy(d.data(), v, sizeof(v));
    // Bytes 12 and 14 are the low bytes of the 16-bit plane count and bit depth. The other header
    // fields stay zero, which means uncompressed.
    d[12] = 1;
    d[14] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &d[40 + size_t(y) * stride + 3 * size_t(x)];
            p[0] = uint8_t(x * 255 / w);
            p[1] = uint8_t(y * 255 / h);
            // The exclusive or changes sharply between neighbouring pixels and supplies the detail
            // over the two smooth ramps.
            p[2] = uint8_t((x ^ y) & 0xFF);
        }
    return d;
}

// The source bitmap is built once, but each call makes a new image that the caller must release
// with PDFreeImage.
tagPDImage* WorkingImage()
{
    static std::vector<uint8_t> dib = Picture(kSrcW, kSrcH);
    tagPDImage* img = nullptr;
    if (!PreProcessImage(kSrcW, kSrcH, 24, nullptr, dib.data() + 40, &img))
        std::abort();
    return img;
}

std::map<std::string, double>& PillowSeconds()
{
    // The static initialiser runs the script once, on first use, however many benchmarks ask for a
    // figure.
    static std::map<std::string, double> t = [] {
        std::map<std::string, double> out;
        FILE* p = popen("/usr/bin/python3 " DOCSHARE_SHAPES_BENCH_DIR "/bench_picture_pillow.py", "r");
        char name[64];
        double s;
        // Each line is a name and a number of seconds; reading stops at the first line that does
        // not fit. The width 63 leaves room for the terminator in name.
        while (p && fscanf(p, "%63s %lf", name, &s) == 2)
            out[name] = s;
        // A missing script does not make popen fail, as the shell still starts; it shows up as
        // empty output.
        if (!p || out.empty())
            std::abort();
        pclose(p);
        return out;
    }();
    return t;
}

void BM_Scaler(benchmark::State& state)
{
    // The first argument picks the scaler: 0 is the filtered SizeDIB, 1 the nearest-pixel
    // ZoomImage. The second adds the turn.
    const bool bFiltered = state.range(0) == 0, bTurn = state.range(1) != 0;
    tagPDImage* src = WorkingImage();
    BITMAPINFOHEADER bmi = {};
    bmi.biSize = 40;
    bmi.biWidth = kSrcW;
    bmi.biHeight = kSrcH;
    bmi.biPlanes = 1;
    bmi.biBitCount = 24;
    for (auto _ : state) {
        tagPDImage* out = nullptr;
        if (bFiltered) {
            BITMAPINFO* pOutBmi = nullptr;
            uint8_t* pOutBits = nullptr;
            SizeDIB(reinterpret_cast<const BITMAPINFO*>(&bmi), src->pBits, kDstW, kDstH, 1, &pOutBmi, &pOutBits);
            // SizeDIB returns loose buffers, so its pixels are copied into an image that
            // RotateImage can take. That copy and the releases count towards the filtered time.
            out = PDCreateImage(kDstW, kDstH);
            std::memcpy(out->pBits, pOutBits, out->nSizeImage);
            std::free(pOutBmi);
            std::free(pOutBits);
        } else {
            ZoomImage(src, &out, kDstW, kDstH);
        }
        if (bTurn) {
            tagPDImage* turned = nullptr;
            RotateImage(out, &turned, -kTurn, 0xFFFFFF);
            PDFreeImage(turned);
        }
        PDFreeImage(out);
    }
    PDFreeImage(src);
}
BENCHMARK(BM_Scaler)->ArgNames({"zoom", "turned"})->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

// The target has a margin of 200 on each side. Turned by 0.3 rad, the 1280 x 720 picture spans
// about 1436 x 1066, which still fits in 1680 x 1120.
void BM_PicturePainter(benchmark::State& state)
{
    static GdiX11PixmapTarget target(kDstW + 400, kDstH + 400);
    static std::vector<uint8_t> dib = Picture(kSrcW, kSrcH);
    tagPDPptShapePicture rec = {};
    rec.nColorType = 1;
    rec.fBrightness = rec.fContrast = 0.5f;
    rec.struPicture = {0, 0, 0, 0, kSrcW, kSrcH, 24, 0, int32_t(dib.size()), dib.data()};
    const float fTurn = state.range(0) ? kTurn : 0.0f;
    POINT centre = {200 + kDstW / 2, 200 + kDstH / 2};
    for (auto _ : state) {
        if (!WindowsPlayPicture(target.hdc, &rec, {200, 200}, {kDstW, kDstH}, nullptr, nullptr, nullptr, 0.0f, fTurn,
                                &centre, 0, 0, 0)) {
            // SkipWithError does not leave the loop by itself, so the break is needed.
            state.SkipWithError("the picture was not drawn");
            break;
        }
        // The clip is reset so that one left behind by the painter cannot limit the next
        // iteration.
        SelectClipRgn(target.hdc, 0);
        // X requests are queued, so without waiting for the server only the sending would be
        // timed.
        XSync(target.dpy, False);
    }
}
BENCHMARK(BM_PicturePainter)->ArgName("turned")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TextureHundredTiles(benchmark::State& state)
{
    static GdiX11PixmapTarget target(1024, 768);
    // 103 x 77 tiles: 10 columns and 10 rows cover 1024 x 768.
    static std::vector<uint8_t> dib = Picture(103, 77);
    tagPDPptPicture pic = {0, 0, 0, 0, 103, 77, 24, 0, int32_t(dib.size()), dib.data()};
    // The region is created once outside the timed loop and reused; a break on failure still
    // reaches the DeleteObject below.
    const ULONG rgn = CreateRectRgn(0, 0, 1024, 768);
    for (auto _ : state) {
        if (!TextureWindowsRegion(target.hdc, rgn, {0, 0}, {1024, 768}, &pic)) {
            state.SkipWithError("the texture was not drawn");
            break;
        }
        XSync(target.dpy, False);
    }
    DeleteObject(rgn);
}
BENCHMARK(BM_TextureHundredTiles)->Unit(benchmark::kMillisecond);

void BM_Pillow(benchmark::State& state, const char* name)
{
    // A name that the script did not print makes at throw instead of reporting a zero. The lookup,
    // and with it the first script run, stays outside the loop.
    const double t = PillowSeconds().at(name);
    for (auto _ : state)
        state.SetIterationTime(t);
}
// One iteration is enough because the stored time is only replayed. The quoted name must match the
// script's output, while the bare one labels the benchmark.
BENCHMARK_CAPTURE(BM_Pillow, resize_bilinear, "resize_bilinear")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pillow, resize_nearest, "resize_nearest")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pillow, resize_bilinear_rotate, "resize_bilinear_rotate")->UseManualTime()->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pillow, resize_nearest_rotate, "resize_nearest_rotate")->UseManualTime()->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pillow, cairo_pattern_tiles, "cairo_pattern_tiles")->UseManualTime()->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
