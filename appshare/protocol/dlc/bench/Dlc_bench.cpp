// DLC encode and decode of a 1920x1080 screen frame (text only, and text
// with a photograph), one core, beside libjpeg-turbo coding the same frame
// as a quality-75 JPEG (what cjpeg and djpeg run, in process so that program
// start-up does not count). The goal is 40 ms a frame for DLCDecompress.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include <jpeglib.h>

#include "appshare/protocol/dlc/Dlc.h"
#include "appshare/protocol/xpeg/tests/XpegTestPictures.h"

namespace {

using xpegtest::Kind;

// Every buffer and loop here assumes this size: 1920 x 1080 is 8,294,400 bytes at 4 bytes a pixel
// and 6,220,800 as RGB.
constexpr uint32_t kWidth = 1920, kHeight = 1080;

// Text everywhere, or with a photograph of 800 x 500 pasted in.
xpegtest::Picture& Frame(bool photo)
{
    // Both pictures are built on the first call, whichever is asked for, and kept, so the
    // benchmarks call this before their timed loops.
    static xpegtest::Picture text = xpegtest::MakePicture(Kind::Text, kWidth, kHeight, 1);
    static xpegtest::Picture mixed = [] {
        xpegtest::Picture p = xpegtest::MakePicture(Kind::Text, kWidth, kHeight, 1);
        xpegtest::Picture ph = xpegtest::MakePicture(Kind::Photo, kWidth, kHeight, 2);
        // Copies rows 300 to 799, columns 900 to 1699: each row starts 3600 bytes in and takes
        // 3200 bytes. The photograph is made at full frame size so the same offsets fit both
        // pictures.
        for (uint32_t row = 300; row < 800; ++row)
            std::memcpy(p.Line(row) + 4 * 900, ph.Line(row) + 4 * 900, 4 * 800);
        return p;
    }();
    return photo ? mixed : text;
}

std::vector<uint8_t> DlcStream(xpegtest::Picture& p)
{
    DLCImageInfo img{};
    img.dwWidth = p.width;
    img.dwHeight = p.height;
    img.dwLineBytes = p.lineBytes;
    img.pImageBits = p.pixels.data();
    DLCColorInfo clr{};
    clr.dwBitDepth = 32;
    uint8_t bits = 0;
    uint32_t size = 0;
    // Mode 11 is the true colour path, with the lossless and the lossy part both allowed. Quality
    // 75 matches the JPEG side.
    uint8_t* s = DLCCompressEx(11, &img, &clr, 75, 1, 1, &bits, &size);
    // A null result becomes an empty vector. The copy counts towards encode time, as the one in
    // JpegFile does.
    std::vector<uint8_t> out = s ? std::vector<uint8_t>(s, s + size) : std::vector<uint8_t>{};
    DLCFree(s);
    return out;
}

// Top-down RGB rows of the frame.
std::vector<uint8_t> Rgb(const xpegtest::Picture& p)
{
    std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
            const uint8_t* s = p.At(x, y);
            uint8_t* d = &rgb[(size_t(y) * kWidth + x) * 3];
            // The frame stores blue first and has a fourth byte, which is dropped.
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
        }
    return rgb;
}

std::vector<uint8_t> JpegFile(const std::vector<uint8_t>& rgb)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    // The standard handler ends the process on a fatal error, so the calls below return no status
    // to check.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buf = nullptr;
    unsigned long len = 0;
    // With a null buffer the library allocates and grows its own; buf and len are final only after
    // jpeg_finish_compress.
    jpeg_mem_dest(&cinfo, &buf, &len);
    cinfo.image_width = kWidth;
    cinfo.image_height = kHeight;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so it is set first; they also reset the quality
    // tables, so the quality comes after.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 75, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(rgb.data()) + size_t(cinfo.next_scanline) * kWidth * 3;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> out(buf, buf + len);
    // Destroying the compressor does not release the output buffer, which came from malloc.
    free(buf);
    return out;
}

void Counters(benchmark::State& state, size_t bytes)
{
    state.counters["KB"] = double(bytes) / 1024;
}

void BM_DlcEncode(benchmark::State& state)
{
    DLCInitialize();
    xpegtest::Picture& p = Frame(state.range(0));
    size_t bytes = 0;
    for (auto _ : state)
        bytes = DlcStream(p).size();
    Counters(state, bytes);
}

void BM_DlcDecompress(benchmark::State& state)
{
    DLCInitialize();
    // Encoded once, outside the timed loop.
    std::vector<uint8_t> s = DlcStream(Frame(state.range(0)));
    for (auto _ : state) {
        // The block is allocated and freed in each pass, so both count towards the time. The size
        // passed is the picture at 32 bits a pixel.
        uint8_t* out = DLCDecompress(s.data(), uint32_t(s.size()), kWidth * kHeight * 4, 1, 1, 0, 0);
        if (!out) {
            state.SkipWithError("decode failed");
            break;
        }
        DLCFree(out);
    }
    Counters(state, s.size());
}

void BM_JpegEncode(benchmark::State& state)
{
    // The colour conversion stays outside the timing.
    std::vector<uint8_t> rgb = Rgb(Frame(state.range(0)));
    size_t bytes = 0;
    for (auto _ : state)
        bytes = JpegFile(rgb).size();
    Counters(state, bytes);
}

// As djpeg: the default (integer) transform to RGB rows.
void BM_JpegDecode(benchmark::State& state)
{
    std::vector<uint8_t> file = JpegFile(Rgb(Frame(state.range(0))));
    // One output buffer serves all passes, unlike the DLC decoder's fresh block.
    std::vector<uint8_t> out(size_t(kWidth) * kHeight * 3);
    for (auto _ : state) {
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr err;
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, file.data(), file.size());
        jpeg_read_header(&cinfo, TRUE);
        jpeg_start_decompress(&cinfo);
        while (cinfo.output_scanline < cinfo.output_height) {
            // output_scanline advances with each read, so rows land one after another;
            // jpeg_finish_decompress needs all of them read.
            JSAMPROW row = out.data() + size_t(cinfo.output_scanline) * kWidth * 3;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
    }
    Counters(state, file.size());
}

// Argument: 0 text only, 1 text with a photograph.
BENCHMARK(BM_DlcDecompress)->Arg(0)->Arg(1)->ArgName("photo")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecode)->Arg(0)->Arg(1)->ArgName("photo")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DlcEncode)->Arg(0)->Arg(1)->ArgName("photo")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegEncode)->Arg(0)->Arg(1)->ArgName("photo")->Unit(benchmark::kMillisecond);

}  // namespace
