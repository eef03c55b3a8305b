// By hand: a 4000 x 3000 JPEG decoded by the adapter beside djpeg decoding the
// same file, and a 2000 x 1500 picture halved with the Mitchell filter beside
// ImageMagick's "convert -filter Mitchell -resize 50%". The outside tools
// run as processes, so their times include starting them.
#include "docshare/common/image/PDImageEngine.h"
#include "docshare/common/image/PDImageScale.h"
#include "docshare/common/image/PDJpegAdapter.h"
#include "testing/TestTempFolder.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The pictures' folder, under TMPDIR (else /tmp), removed as the program ends.
const std::string& Folder()
{
    // Made on the first call. The statics below call this while they are being initialised, so the
    // folder is complete before them and is destroyed after them.
    static const CTestTempFolder folder("pdimage-bench-");
    return folder.Path();
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The picture is drawn once per run, by the first benchmark that asks for it. ImageMagick's
// convert must be on the path; without the picture there is nothing to measure, so a failure ends
// the program.
const std::string& BigJpeg()
{
    static const std::string path = [] {
        const std::string p = Folder() + "/big.jpg";
        const std::string cmd = "convert -size 4000x3000 gradient:navy-orange -fill white -draw 'circle 2000,1500 "
                                "2600,1900' -quality 85 " + p;
        if (std::system(cmd.c_str()) != 0)
            std::abort();
        return p;
    }();
    return path;
}

void BM_JpegDecompressBitmap(benchmark::State& state)
{
    // Engine setup and reading the file stay outside the loop, so only the decoding and the
    // release of its result are timed.
    InitImageEngine(nullptr);
    const std::vector<uint8_t> stream = ReadFile(BigJpeg());
    for (auto _ : state) {
        uint8_t* rows = JpegDecompressBitmap(stream.data(), uint32_t(stream.size()), 24);
        if (!rows)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(rows);
        std::free(rows);
    }
}
BENCHMARK(BM_JpegDecompressBitmap)->Unit(benchmark::kMillisecond);

void BM_Djpeg(benchmark::State& state)
{
    // Calling BigJpeg() here keeps drawing the picture out of the timed loop. The decoding happens
    // in a child process, so compare the real time; the benchmark's CPU time does not include the
    // child's.
    const std::string cmd = "djpeg -bmp -outfile /dev/null " + BigJpeg();
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0)
            state.SkipWithError("djpeg failed");
}
BENCHMARK(BM_Djpeg)->Unit(benchmark::kMillisecond);

// bmi and bits point into block's storage. Moving a Source keeps them valid, but a copy's pointers
// would still refer to the first one's block.
struct Source {
    std::vector<uint8_t> block;
    BITMAPINFO* bmi;
    uint8_t* bits;
};

const Source& Picture2000()
{
    static Source src = [] {
        const int w = 2000, h = 1500;
        // Rows are padded to four bytes: 2000 x 24 bits is 1500 whole words, so 6000 bytes and no
        // padding here.
        const size_t stride = (size_t(w) * 24 + 31) / 32 * 4;
        Source s;
        s.block.resize(40 + stride * h);
        s.bmi = reinterpret_cast<BITMAPINFO*>(s.block.data());
        s.bmi->bmiHeader = {40, w, h, 1, 24, 0, uint32_t(stride * h), 0, 0, 0, 0};
        s.bits = s.block.data() + 40;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = s.bits + stride * y + size_t(x) * 3;
                // The first channel changes sharply from pixel to pixel while the other two are
                // slow ramps, which stay within a byte: 1999 / 8 = 249 and 1499 / 6 = 249.
                p[0] = uint8_t(x ^ y);
                p[1] = uint8_t(x / 8);
                p[2] = uint8_t(y / 6);
            }
        // The 14-byte BMP file header: the signature, then the file size, the reserved zero and
        // the pixel offset 14 + 40 = 54, each written low byte first.
        std::vector<uint8_t> file = {'B', 'M'};
        for (uint32_t v : {uint32_t(14 + s.block.size()), 0u, 54u})
            for (int i = 0; i < 4; ++i)
                file.push_back(uint8_t(v >> (8 * i)));
        file.insert(file.end(), s.block.begin(), s.block.end());
        // The temporary stream closes at the end of this statement, so the file is complete before
        // convert reads it.
        std::ofstream(Folder() + "/big.bmp", std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        return s;
    }();
    return src;
}

void BM_SizeDIBMitchell(benchmark::State& state)
{
    const Source& src = Picture2000();
    for (auto _ : state) {
        // Both pointers start null in each iteration and are released separately; free accepts
        // null should the scaling leave one unset.
        BITMAPINFO* bmi = nullptr;
        uint8_t* rows = nullptr;
        if (SizeDIB(src.bmi, src.bits, 1000, 750, 2, &bmi, &rows) != 0)
            state.SkipWithError("scaling failed");
        std::free(bmi);
        std::free(rows);
    }
}
BENCHMARK(BM_SizeDIBMitchell)->Unit(benchmark::kMillisecond);

void BM_ConvertMitchell(benchmark::State& state)
{
    // Called only for its side effect of writing big.bmp, which would be missing if this benchmark
    // were run alone.
    Picture2000();
    // The command also reads and writes its pictures as files, work that SizeDIB's time does not
    // contain.
    const std::string cmd = "convert " + Folder() + "/big.bmp -filter Mitchell -resize 50% " + Folder() + "/half.bmp";
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0)
            state.SkipWithError("convert failed");
}
BENCHMARK(BM_ConvertMitchell)->Unit(benchmark::kMillisecond);

}  // namespace
