// The DLC table reaches the codec: a picture round-trips through its
// entries, gzip included (the shipped oxgzip.so behind the owner's table);
// the PNG table stays empty. The JPEG and zip engines over the shipped
// oxjpeg.so and oxgzip.so, started as the module start does, checked
// against djpeg and Python's gzip module.
#include "appshare/protocol/tshapi/TsHooks.h"
#include "appshare/protocol/tshapi/TsImageEngine.h"
#include "appshare/protocol/tshapi/TsJpegHooks.h"
#include "appshare/protocol/tshapi/TsPduTypes.h"
#include "appshare/protocol/util/AsCacheItems.h"
#include "appshare/protocol/tshapi/tests/TsTestSupport.h"
#include "base/tests/OXTestSupport.h"
#include "testing/TestCapture.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace appshare;

namespace {

// The DLC table started, a picture both ways through it (gzip through the
// owner's table set), the table freed.
void ExpectDlcTableRoundTrips()
{
    ASSERT_EQ(InitDLCEngine(), 1);
    EXPECT_EQ(g_DLCModule.hModule, 1u);
    EXPECT_EQ(g_DLCModule.Free, nullptr);
    // A picture of stripes and a flat field, 32-bit, both ways: the true
    // colour mode and the gzip copy of quality 100.
    const int w = 40, h = 24;
    std::vector<uint32_t> px(w * h);
    for (int i = 0; i < w * h; ++i)
        px[i] = (i % w) / 5 % 2 ? 0x00336699 : 0x00FFFFFF;
    for (int quality : {75, 100}) {
        SCOPED_TRACE(quality);
        uint8_t bits = 0;
        uint32_t size = 0;
        uint8_t* s = g_DLCModule.Compress(11, w, h, 32, reinterpret_cast<uint8_t*>(px.data()), quality, 1, 1, &bits,
                                          &size);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s[13], quality == 100 ? kDlcGzip : kDlcLossless);
        uint8_t* out = g_DLCModule.Decompress(s, size, w * h * 4, 1, 1, w, h);
        ASSERT_NE(out, nullptr);
        for (int i = 0; i < w * h; ++i) {
            const uint8_t* p = out + (i / w) * DlcLineBytes24(w) + (i % w) * 3;
            ASSERT_EQ(uint32_t(p[0] | p[1] << 8 | p[2] << 16), px[i]) << i;
        }
        DLCFree(out);
        DLCFree(s);
    }
    EXPECT_EQ(g_DLCModule.GetClrTable(12)[0], 0u);
    FreeDLCEngine();
    EXPECT_EQ(g_DLCModule.hModule, 0u);
}

TEST(TsImageEngine, DlcTableRoundTrips)
{
    void* gzip = dlopen(TSH_OXGZIP, RTLD_NOW);
    ASSERT_NE(gzip, nullptr) << dlerror();
    TShareHooks hooks{};
    hooks.pfnGZipCompress = reinterpret_cast<PFN_TSH_GZIP>(dlsym(gzip, "Compress"));
    hooks.pfnGZipDecompress = reinterpret_cast<PFN_TSH_GZIP>(dlsym(gzip, "Decompress"));
    TShareSetOwner(&hooks);
    ExpectDlcTableRoundTrips();
    TShareSetOwner(nullptr);
    dlclose(gzip);
}

// The JPEG and zip tables hold forwarders (FileDest empty) that reach the
// functions of the owner's table set when they are called, not when the
// tables were filled; freeing the zip table clears its handle.
int g_stdErrors = 0, g_zips = 0;
jpeg_error_mgr* CountedStdError(jpeg_error_mgr* err)
{
    ++g_stdErrors;
    return err;
}
int CountedZip(unsigned char*, unsigned char*, uint32_t, uint32_t*)
{
    ++g_zips;
    return 7;
}

TEST(TsImageEngine, TablesForwardToTheOwnersFunctions)
{
    InitJpegEngine();
    ASSERT_EQ(InitZipEngine(), 1);
    EXPECT_EQ(g_hJpegEngine, 1u);
    EXPECT_EQ(g_ZipModule.hModule, 1u);
    EXPECT_EQ(g_jMod.FileDest, nullptr);
    const void* const entries[] = {
        reinterpret_cast<const void*>(g_jMod.StdError),         reinterpret_cast<const void*>(g_jMod.CreateCompress),
        reinterpret_cast<const void*>(g_jMod.DestroyCompress),  reinterpret_cast<const void*>(g_jMod.StdioDest),
        reinterpret_cast<const void*>(g_jMod.SetDefaults),      reinterpret_cast<const void*>(g_jMod.SetQuality),
        reinterpret_cast<const void*>(g_jMod.StartCompress),    reinterpret_cast<const void*>(g_jMod.WriteScanlines),
        reinterpret_cast<const void*>(g_jMod.FinishCompress),   reinterpret_cast<const void*>(g_jMod.CreateDecompress),
        reinterpret_cast<const void*>(g_jMod.DestroyDecompress), reinterpret_cast<const void*>(g_jMod.ReadHeader),
        reinterpret_cast<const void*>(g_jMod.StartDecompress),  reinterpret_cast<const void*>(g_jMod.ReadScanlines),
        reinterpret_cast<const void*>(g_jMod.FinishDecompress), reinterpret_cast<const void*>(g_ZipModule.Compress),
        reinterpret_cast<const void*>(g_ZipModule.Decompress),
    };
    for (const void* entry : entries)
        EXPECT_NE(entry, nullptr);
    // Set after the tables were filled.
    ImgJpegFunctions jpeg{};
    jpeg.jpeg_std_error = CountedStdError;
    TShareHooks hooks{};
    hooks.pJpeg = &jpeg;
    hooks.pfnGZipCompress = CountedZip;
    TShareSetOwner(&hooks);
    jpeg_error_mgr err{};
    EXPECT_EQ(g_jMod.StdError(&err), &err);
    uint8_t in[4] = {}, out[8] = {};
    uint32_t outSize = sizeof(out);
    EXPECT_EQ(g_ZipModule.Compress(in, out, sizeof(in), &outSize), 7);
    EXPECT_EQ(g_stdErrors, 1);
    EXPECT_EQ(g_zips, 1);
    // Missing functions of the owner do nothing.
    EXPECT_EQ(g_ZipModule.Decompress(in, out, sizeof(in), &outSize), 1);
    TShareSetOwner(nullptr);
    EXPECT_EQ(g_jMod.StdError(&err), nullptr);
    EXPECT_EQ(g_stdErrors, 1);
    FreeZipEngine();
    EXPECT_EQ(g_ZipModule.hModule, 0u);
    EXPECT_EQ(ZipCompress(in, sizeof(in), &outSize), nullptr);
    FreeJpegEngine();
    EXPECT_EQ(g_hJpegEngine, 0u);
}

TEST(TsImageEngine, PngTableStaysEmpty)
{
    InitPNGEngine();
    EXPECT_EQ(LoadPNGEngine(), 1);
    EXPECT_EQ(g_pngEngine.hModule, 0u);
    EXPECT_EQ(g_pngEngine.DIBtoPNG, nullptr);
    FreePNGEngine();
}

// The module start: the shipped modules opened, their entry points handed to
// the engine as the owner's table, the JPEG and zip engines started.
class TsEngines : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_gzip = dlopen(TSH_OXGZIP, RTLD_NOW);
        m_jpeg = dlopen(TSH_OXJPEG, RTLD_NOW);
        ASSERT_NE(m_gzip, nullptr) << dlerror();
        ASSERT_NE(m_jpeg, nullptr) << dlerror();
        InstallHooks();
    }
    // The owner's table over the opened modules (also given to a test
    // owner's engine), the JPEG and zip engines started.
    void InstallHooks()
    {
        ImgZipModule gzip{};
        ImgBindZipCoders(m_gzip, &gzip);
        ImgBindJpegFunctions(m_jpeg, &m_jpegTable);
        m_hooks = TShareHooks{};
        m_hooks.pfnTrace = [](const char* line) { appshare_test::Traces().emplace_back(line); };
        m_hooks.pfnGZipCompress = gzip.Compress;
        m_hooks.pfnGZipDecompress = gzip.Decompress;
        m_hooks.pJpeg = &m_jpegTable;
        TShareSetOwner(&m_hooks);
        InitJpegEngine();
        ASSERT_EQ(InitZipEngine(), 1);
        appshare_test::ClearTraces();
    }
    void TearDown() override
    {
        TShareSetOwner(nullptr);
        FreeJpegEngine();
        FreeZipEngine();
        if (m_jpeg)
            dlclose(m_jpeg);
        if (m_gzip)
            dlclose(m_gzip);
    }

    // A file of the test's own that is removed with the test.
    std::string TempFile(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = ::testing::TempDir() + "tsengines_" + std::to_string(getpid()) + "_" + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        m_files.push_back(path);
        return path;
    }
    ~TsEngines() override
    {
        for (const std::string& f : m_files)
            std::remove(f.c_str());
    }

    // The opened modules as the owner's table.
    TShareHooks m_hooks{};

private:
    void* m_gzip = nullptr;
    void* m_jpeg = nullptr;
    TShJpegHooks m_jpegTable{};
    std::vector<std::string> m_files;
};

std::vector<uint8_t> Output(const std::string& command)
{
    std::vector<uint8_t> out;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return out;
    uint8_t buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
        out.insert(out.end(), buf, buf + n);
    pclose(p);
    return out;
}

// The pixels of a binary PPM (P6, 255) as bytes, or nothing.
std::vector<uint8_t> PpmPixels(const std::vector<uint8_t>& ppm, int w, int h)
{
    const std::string head = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    if (ppm.size() != head.size() + size_t(w) * h * 3 || std::string(ppm.begin(), ppm.begin() + head.size()) != head)
        return {};
    return std::vector<uint8_t>(ppm.begin() + head.size(), ppm.end());
}

uint32_t Stride(int bits, int w)
{
    return uint32_t((w * bits + 31) / 32 * 4);
}

// 24-bit rows of noise from the seed.
std::vector<uint8_t> NoiseRows(int w, int h, uint32_t seed)
{
    std::vector<uint8_t> rows(Stride(24, w) * h);
    std::mt19937 rng(seed);
    for (uint8_t& b : rows)
        b = uint8_t(rng());
    return rows;
}

// A flat picture of 10 x 6 pixels of 24 bits, its bytes b0 b1 b2 per pixel
// (blue, green, red), the two filler bytes of each row something else.
// Channel values sit in the middle of a 5-bit step, so that the coding's
// loss does not move the 16-bit form.
TEST_F(TsEngines, JpegCodesTheRowsColoursAndDecodesThemBack)
{
    const int w = 10, h = 6;
    const uint8_t cases[][3] = {{0x24, 0x84, 0xE4}, {0xF4, 0x14, 0x64}, {0x04, 0x04, 0xFC}, {0x9C, 0xDC, 0x3C}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c[0]) << " " << int(c[1]) << " " << int(c[2]));
        std::vector<uint8_t> rows(Stride(24, w) * h, 0xAA);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                std::copy(c, c + 3, rows.begin() + y * Stride(24, w) + x * 3);
        uint32_t size = 0;
        uint8_t* jpeg = JpegCompressBitmap(rows.data(), w, h, 24, nullptr, 90, &size);
        ASSERT_NE(jpeg, nullptr);
        const std::vector<uint8_t> stream(jpeg, jpeg + size);
        TShFreeMem(jpeg);

        // djpeg reads the stream's red, green, blue: the pixel's bytes
        // reversed.
        const std::vector<uint8_t> rgb = PpmPixels(Output("djpeg -pnm " + TempFile("flat.jpg", stream)), w, h);
        ASSERT_EQ(rgb.size(), size_t(w) * h * 3);
        for (size_t i = 0; i < rgb.size(); ++i)
            ASSERT_NEAR(rgb[i], c[2 - i % 3], 2) << i;

        // Decoded as DIB rows, each pixel's bytes come back as they were.
        for (int bits : {24, 32, 16}) {
            SCOPED_TRACE(bits);
            uint8_t* dib = JpegDecompressBitmap(stream.data(), uint32_t(stream.size()), bits);
            ASSERT_NE(dib, nullptr);
            for (int y = 0; y < h; ++y) {
                const uint8_t* p = dib + y * Stride(bits, w);
                for (int x = 0; x < w; ++x) {
                    if (bits == 16) {
                        const unsigned word = p[2 * x] | p[2 * x + 1] << 8;
                        EXPECT_EQ(word, unsigned((c[2] >> 3) << 10 | (c[1] >> 3) << 5 | (c[0] >> 3))) << x;
                        continue;
                    }
                    const uint8_t* q = p + x * (bits / 8);
                    EXPECT_NEAR(q[0], c[0], 2);
                    EXPECT_NEAR(q[1], c[1], 2);
                    EXPECT_NEAR(q[2], c[2], 2);
                    if (bits == 32) {
                        EXPECT_EQ(q[3], 0);
                    }
                }
            }
            TShFreeMem(dib);
        }
    }
}

// Sources of less than three bytes a pixel: the rest of each line is coded
// as zeros, never as what the heap held. A 16-bit row of width 10 is 20
// bytes: pixels 7 to 9 (bytes 21 to 29) come out black.
TEST_F(TsEngines, JpegOfShortRowsCodesZerosPastThem)
{
    const int w = 10, h = 8;
    std::vector<uint8_t> rows(Stride(16, w) * h, 0xC4);
    uint32_t size = 0;
    uint8_t* jpeg = JpegCompressBitmap(rows.data(), w, h, 16, nullptr, 100, &size);
    ASSERT_NE(jpeg, nullptr);
    const std::vector<uint8_t> stream(jpeg, jpeg + size);
    TShFreeMem(jpeg);
    const std::vector<uint8_t> rgb = PpmPixels(Output("djpeg -pnm " + TempFile("short.jpg", stream)), w, h);
    ASSERT_EQ(rgb.size(), size_t(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        EXPECT_NEAR(rgb[(y * w + 3) * 3], 0xC4, 8) << y;
        EXPECT_NEAR(rgb[(y * w + 9) * 3 + 2], 0, 8) << y;
    }
}

// A stream cut anywhere before its end gives null (the source has no more
// data, it supplies no end of image); a broken one traces and asserts.
TEST_F(TsEngines, JpegCutOrBrokenGivesNull)
{
    const int w = 40, h = 64;
    const std::vector<uint8_t> rows = NoiseRows(w, h, 7);
    uint32_t size = 0;
    uint8_t* jpeg = JpegCompressBitmap(rows.data(), w, h, 24, nullptr, 75, &size);
    ASSERT_NE(jpeg, nullptr);
    uint8_t* whole = JpegDecompressBitmap(jpeg, size, 24);
    EXPECT_NE(whole, nullptr);
    TShFreeMem(whole);
    for (uint32_t cut : {20u, size / 2, size - 40}) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(JpegDecompressBitmap(jpeg, cut, 24), nullptr);
    }
    EXPECT_TRUE(appshare_test::Traces().empty());

    // A fatal error reaches the engine's exit alone: the owner's trace gets
    // its line, and nothing says libjpeg's reason.
    std::vector<uint8_t> broken(jpeg, jpeg + size);
    broken[2] = 0xFF;  // an end of image right after the start: no picture
    broken[3] = 0xD9;
    const std::vector<uint8_t> notJpeg = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0};
    const struct {
        const std::vector<uint8_t>* stream;
        const char* why;
    } kBroken[] = {{&broken, "contains no image"}, {&notJpeg, "Not a JPEG file"}};
    for (const auto& c : kBroken) {
        SCOPED_TRACE(c.why);
        appshare_test::ClearTraces();
        TestCaptureStderr();
        EXPECT_EQ(JpegDecompressBitmap(c.stream->data(), uint32_t(c.stream->size()), 24), nullptr);
        EXPECT_EQ(TestGetCapturedStderr(), "") << c.why;
        EXPECT_EQ(appshare_test::Traces(), std::vector<std::string>{"Jpeg encounters an error\r\n"});
        EXPECT_EQ(appshare_test::LastAssertedTexts(1), std::vector<std::string>{"0"});
    }
    // Bit counts the rows have no form for.
    EXPECT_EQ(JpegDecompressBitmap(jpeg, size, 8), nullptr);
    // Nor is a picture of no size, or of no or more than 32 bits a pixel,
    // coded (its rows are not read).
    for (const auto& bad : {std::array<int, 3>{-1, h, 24}, std::array<int, 3>{w, -1, 24},
                            std::array<int, 3>{w, h, 0}, std::array<int, 3>{w, h, 33}}) {
        SCOPED_TRACE(bad[0] * 1000 + bad[1] * 100 + bad[2]);
        EXPECT_EQ(JpegCompressBitmap(rows.data(), bad[0], bad[1], bad[2], nullptr, 75, &size), nullptr);
    }
    TShFreeMem(jpeg);

    // Without the engine started, or without the owner's module.
    FreeJpegEngine();
    EXPECT_EQ(JpegCompressBitmap(rows.data(), w, h, 24, nullptr, 75, &size), nullptr);
    InitJpegEngine();
    TShareSetOwner(nullptr);
    EXPECT_EQ(JpegCompressBitmap(rows.data(), w, h, 24, nullptr, 75, &size), nullptr);
}

// The engine's memory failing at the n-th block it is asked for (0: never).
int g_failAt = 0;
int g_blocks = 0;
void* FailingAlloc(uint32_t size)
{
    return ++g_blocks == g_failAt ? nullptr : std::malloc(size);
}
void* FailingRealloc(void* p, uint32_t size)
{
    return ++g_blocks == g_failAt ? nullptr : std::realloc(p, size);
}

// A block that cannot be had ends the operation with null and the assertion
// that names it, and nothing else: a stream's growth failing ends libjpeg's
// coding without its error exit.
TEST_F(TsEngines, BlocksThatCannotBeHadAreAssertedByName)
{
    // Noise coded at quality 100 outgrows the stream's first 65536 bytes.
    const int w = 200, h = 200;
    const std::vector<uint8_t> rows = NoiseRows(w, h, 134);
    uint32_t size = 0;
    uint8_t* jpeg = JpegCompressBitmap(rows.data(), w, h, 24, nullptr, 100, &size);
    ASSERT_NE(jpeg, nullptr);
    ASSERT_GT(size, 65536u);
    const std::vector<uint8_t> stream(jpeg, jpeg + size);
    TShFreeMem(jpeg);
    uint32_t zippedSize = 0;
    const std::vector<uint8_t> flat(20000, 0x5A);
    uint8_t* zipped = ZipCompress(flat.data(), uint32_t(flat.size()), &zippedSize);
    ASSERT_NE(zipped, nullptr);
    const std::vector<uint8_t> zip(zipped, zipped + zippedSize);
    TShFreeMem(zipped);

    const std::function<uint8_t*()> code = [&] {
        uint32_t n = 0;
        return JpegCompressBitmap(rows.data(), w, h, 24, nullptr, 100, &n);
    };
    const std::function<uint8_t*()> decode = [&] {
        return JpegDecompressBitmap(stream.data(), uint32_t(stream.size()), 24);
    };
    const std::function<uint8_t*()> compress = [&] {
        uint32_t n = 0;
        return ZipCompress(flat.data(), uint32_t(flat.size()), &n);
    };
    const std::function<uint8_t*()> inflate = [&] {
        return ZipDecompress(zip.data(), uint32_t(zip.size()), uint32_t(flat.size()));
    };
    struct Case {
        const char* name;
        const std::function<uint8_t*()>* op;
        int failAt;
        std::vector<std::string> asserted;
    } const kCases[] = {
        {"the JPEG stream", &code, 1, {"lpCompressedBits"}},
        {"the coder's line", &code, 2, {"lpJpegScanLineBits"}},
        {"the stream grown", &code, 3, {"lpMem"}},
        {"the decoded rows", &decode, 1, {"lpBitmapBits"}},
        {"the decoder's line", &decode, 2, {"lpJpegScanLine"}},
        {"the zip block", &compress, 1, {"lpCompressedBits"}},
        {"the inflated block", &inflate, 1, {"lpUncompressedBits"}},
    };
    TShPSetMemoryFunctions(FailingAlloc, FailingRealloc);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        g_blocks = 0;
        g_failAt = c.failAt;
        appshare_test::ClearTraces();
        EXPECT_EQ((*c.op)(), nullptr);
        EXPECT_EQ(appshare_test::LastAssertedTexts(c.asserted.size()), c.asserted);
        EXPECT_FALSE(appshare_test::Traced("Jpeg encounters an error\r\n"));
        // The same call with the memory there succeeds.
        g_failAt = 0;
        uint8_t* done = (*c.op)();
        EXPECT_NE(done, nullptr);
        TShFreeMem(done);
    }
    TShPSetMemoryFunctions(nullptr, nullptr);
}

// Pictures and blocks past what receivers draw are asked of the engine's
// memory like any other, up to what its 32-bit sizes can hold.
TEST_F(TsEngines, LargeBlocksAreAskedForUpToThirtyTwoBits)
{
    const std::vector<uint8_t> rows = NoiseRows(8, 8, 3);
    uint32_t size = 0;
    uint8_t* jpeg = JpegCompressBitmap(rows.data(), 8, 8, 24, nullptr, 75, &size);
    ASSERT_NE(jpeg, nullptr);
    const std::vector<uint8_t> small(jpeg, jpeg + size);
    TShFreeMem(jpeg);
    // The frame header (FF C0, length, precision) gives height and width.
    const uint8_t kFrame[] = {0xFF, 0xC0};
    const auto sof = std::search(small.begin(), small.end(), std::begin(kFrame), std::end(kFrame));
    ASSERT_NE(sof, small.end());
    const size_t at = size_t(sof - small.begin()) + 5;
    const auto claiming = [&](uint16_t w, uint16_t h) {
        std::vector<uint8_t> s = small;
        s[at] = uint8_t(h >> 8);
        s[at + 1] = uint8_t(h);
        s[at + 2] = uint8_t(w >> 8);
        s[at + 3] = uint8_t(w);
        return s;
    };
    // Enough bytes to inflate to 300 MB (deflate gives at most 1032 a byte).
    const std::vector<uint8_t> zip(300000, 0x1F);
    struct Case {
        const char* name;
        std::function<uint8_t*()> op;
        uint64_t asked;  // the block asked for; 0: none past 64 MiB
    } const kCases[] = {
        {"a 8200 x 8200 JPEG at 32 bits", [&] { return JpegDecompressBitmap(claiming(8200, 8200).data(), size, 32); },
         uint64_t(8200 + 32) * 4 * 8200},
        {"a 65500 x 65500 JPEG at 32 bits", [&] {
             return JpegDecompressBitmap(claiming(65500, 65500).data(), size, 32);
         }, 0},
        {"300 MB inflated", [&] { return ZipDecompress(zip.data(), uint32_t(zip.size()), 300000000); }, 300000000},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        appshare_test::ResetBlocksAsked();
        EXPECT_EQ(c.op(), nullptr);
        if (c.asked) {
            EXPECT_EQ(appshare_test::LargestBlockAsked(), c.asked);
        } else {
            EXPECT_LE(appshare_test::LargestBlockAsked(), uint64_t(64) << 20);
        }
    }
    appshare_test::StopRecordingBlocks();
}

// A block Python's gzip module made inflates to its bytes; ours inflates in
// Python; a changed byte, a changed check sum, a cut stream or another size
// fail.
TEST_F(TsEngines, ZipAgreesWithPythonAndRefusesCorruptBlocks)
{
    std::vector<uint8_t> rows;
    for (int i = 0; i < 20000; ++i)
        rows.push_back(uint8_t(i % 251 < 200 ? 0xFF : i));
    const std::string raw = TempFile("rows.bin", rows);
    const std::vector<uint8_t> python =
        Output("python3 -c \"import gzip,sys; sys.stdout.buffer.write(gzip.compress(open('" + raw + "','rb').read()))\"");
    ASSERT_GT(python.size(), 18u);
    uint8_t* back = ZipDecompress(python.data(), uint32_t(python.size()), uint32_t(rows.size()));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(back, back + rows.size()), rows);
    TShFreeMem(back);

    uint32_t zsize = 0;
    uint8_t* z = ZipCompress(rows.data(), uint32_t(rows.size()), &zsize);
    ASSERT_NE(z, nullptr);
    const std::vector<uint8_t> ours(z, z + zsize);
    TShFreeMem(z);
    EXPECT_EQ(Output("python3 -c \"import gzip,sys; sys.stdout.buffer.write(gzip.decompress(open('" +
                  TempFile("ours.gz", ours) + "','rb').read()))\""),
              rows);

    struct Case {
        const char* what;
        size_t at;
        int size;
        int32_t sizeDelta;
    };
    const Case cases[] = {
        {"deflate byte", ours.size() / 2, 0, 0},
        {"check sum", ours.size() - 6, 0, 0},
        {"cut", 0, int(ours.size()) - 9, 0},
        {"one byte more asked", 0, 0, 1},
        {"one byte fewer asked", 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = ours;
        if (c.at)
            bad[c.at] ^= 0x5A;
        const uint32_t n = c.size ? uint32_t(c.size) : uint32_t(bad.size());
        EXPECT_EQ(ZipDecompress(bad.data(), n, uint32_t(int64_t(rows.size()) + c.sizeDelta)), nullptr);
    }

    // Noise that does not shrink, and arguments that are not there.
    std::vector<uint8_t> noise(1000);
    std::mt19937 rng(3);
    for (uint8_t& b : noise)
        b = uint8_t(rng());
    EXPECT_EQ(ZipCompress(noise.data(), uint32_t(noise.size()), &zsize), nullptr);
    EXPECT_EQ(ZipCompress(nullptr, 10, &zsize), nullptr);
    EXPECT_EQ(ZipCompress(rows.data(), 0, &zsize), nullptr);
    EXPECT_EQ(ZipCompress(rows.data(), 10, nullptr), nullptr);
    EXPECT_EQ(appshare_test::LastAssertedTexts(3),
              (std::vector<std::string>{"lpUncompressedBits", "UncompressedBitsSize", "pCompressedSize"}));
    EXPECT_EQ(ZipDecompress(ours.data(), uint32_t(ours.size()), 0), nullptr);
    EXPECT_EQ(appshare_test::LastAssertedTexts(1), std::vector<std::string>{"UncompressedBitsSize"});

    // Without the owner's gzip module.
    TShareSetOwner(nullptr);
    EXPECT_EQ(ZipCompress(rows.data(), uint32_t(rows.size()), &zsize), nullptr);
    EXPECT_EQ(ZipDecompress(ours.data(), uint32_t(ours.size()), uint32_t(rows.size())), nullptr);
}

// The probe: too small to test, then the ratio of the middle 32 rows (the
// whole bitmap under 32 rows) as Python's gzip module sizes them, 0 below 11
// (below 8 under 32 rows).
TEST_F(TsEngines, TestZipIsAcceptableOnTheMiddleRows)
{
    struct Case {
        const char* what;
        int width, height, bits;
        int period;  // rows repeat a random pattern of this many bytes; 0: noise
    };
    const Case cases[] = {
        {"4 rows", 400, 4, 24, 0},
        {"100 rows of 8 bytes", 2, 100, 32, 0},
        {"noise", 100, 100, 32, 0},
        {"flat", 100, 100, 32, 1},
        {"short period", 100, 100, 32, 24},
        {"longer period", 100, 100, 32, 600},
        {"20 rows, short period", 100, 20, 32, 24},
        {"20 rows, longer period", 100, 20, 32, 600},
        {"16-bit, 300 rows", 333, 300, 16, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t stride = Stride(c.bits, c.width);
        std::vector<uint8_t> bits(size_t(stride) * c.height);
        std::mt19937 rng(11);
        std::vector<uint8_t> pattern(c.period ? c.period : bits.size());
        for (uint8_t& b : pattern)
            b = uint8_t(rng());
        for (size_t i = 0; i < bits.size(); ++i)
            bits[i] = pattern[i % pattern.size()];
        const uint32_t got = TestZipIsAcceptable(bits.data(), c.width, c.height, c.bits);
        const int rows = c.height < 32 ? c.height : 32;
        const size_t band = size_t(stride) * rows;
        if (c.height < 5 || band <= 1024) {
            EXPECT_EQ(got, 1u);
            continue;
        }
        const std::vector<uint8_t> sample(bits.begin() + size_t((c.height - rows) / 2) * stride,
                                          bits.begin() + size_t((c.height - rows) / 2) * stride + band);
        const std::vector<uint8_t> gz = Output("python3 -c \"import gzip,sys; sys.stdout.buffer.write(gzip.compress(open('" +
                                            TempFile("band.bin", sample) + "','rb').read()))\"");
        ASSERT_FALSE(gz.empty());
        const uint32_t ratio = gz.size() > band ? 0 : uint32_t(band / gz.size());
        const uint32_t least = c.height > 31 ? 11 : 8;
        EXPECT_EQ(got, ratio >= least ? ratio : 0u) << "band " << band << " gzip " << gz.size();
    }
    // Bitmaps the probe cannot sample are not worth zipping: a negative
    // width, no rows, or a band past 32 bits (none of them read).
    const std::vector<uint8_t> tiny(64, 0);
    EXPECT_EQ(TestZipIsAcceptable(tiny.data(), -1, 100, 1), 0u);
    EXPECT_EQ(TestZipIsAcceptable(nullptr, 400, 100, 8), 0u);
    EXPECT_EQ(TestZipIsAcceptable(tiny.data(), 200000000, 100, 32), 0u);
}

// The DLC table round-trips beside the JPEG and zip engines, its gzip parts
// through the same forwarders.
// What the memory blit's callback was handed: width, height, depth and the
// bytes of its rows.
struct BlitSeen {
    int w = -1, h = -1, bpp = -1;
    std::vector<uint8_t> bytes;
};
BlitSeen& Seen()
{
    static BlitSeen seen;
    return seen;
}
uint32_t RecordBlit(appshare::LPTsAsce, uint32_t, uint16_t, uint16_t, int16_t, int16_t, int16_t, int16_t, uint8_t,
                    int16_t, int16_t, TSColor, TSColor, int16_t w, int16_t h, uint8_t bpp,
                    TSColorRGB*, int32_t, uint8_t* data, int16_t, TSRect16*, TSColor)
{
    Seen() = {w, h, bpp, std::vector<uint8_t>(data, data + appshare::TSRowBytes(uint16_t(w), bpp) * uint16_t(h))};
    return 0;
}

// A bitmap coded as JPEG (by Pillow), zip (by Python's gzip) and DLC, cached
// and drawn by a memory blit: the callback gets the decoded rows.
TEST_F(TsEngines, MemoryBltDecodesCodedBitmaps)
{
    using appshare_test::Bytes;
    using appshare_test::Packet;
    appshare_test::Owner owner;
    TShareSetOwner(&m_hooks);
    owner.KnowPeer(9);
    owner.asce.g_pfnRegCallBack.pfnMemoryBlt = RecordBlit;
    owner.Receive(Packet(kTSUpdateRegionOrder, Bytes().u32(9).u8(1).u16(1).u16(0).u16(0).u16(16).u16(8)));
    const auto blit = [&owner](uint16_t w, uint16_t h, uint8_t bpp, uint8_t flag, const std::vector<uint8_t>& data) {
        Seen() = {};
        owner.Receive(appshare_test::Join({Packet(kTSCacheBitmapOrder, Bytes().u32(9).u8(2).u16(w).u16(h).u8(bpp)
                                                            .u32(uint32_t(data.size()))
                                                            .u8(3)
                                                            .u8(flag)
                                                            .raw(data)),
                            Packet(kTSMemoryBltOrder, Bytes().u32(9).u16(0).u16(0).u8(0).u8(2).u16(0).u16(0).u16(w)
                                                          .u16(h)
                                                          .u8(0xCC)
                                                          .u8(0)
                                                          .u8(0)
                                                          .u16(0)
                                                          .u16(0)
                                                          .u8(3)
                                                          .u8(1))}));
        return Seen();
    };

    // JPEG: Pillow codes a 16 x 8 gradient and decodes it again; our rows
    // are its scan lines bottom-up, each pixel's bytes reversed.
    const std::string jpeg = TempFile("blit.jpg", {});
    const std::string pixels = TempFile("blit.rgb", {});
    std::string out;
    ASSERT_EQ(OXTestRun("/usr/bin/python3 -c \"from PIL import Image; im = Image.new('RGB', (16, 8)); "
                        "im.putdata([(x * 16, y * 32, 255 - x * 8) for y in range(8) for x in range(16)]); "
                        "im.save('" + jpeg + "', quality=95); "
                        "open('" + pixels + "', 'wb').write(Image.open('" + jpeg + "').convert('RGB').tobytes())\" 2>&1",
                        &out),
              0)
        << out;
    const std::vector<uint8_t> coded = OXTestReadFile(jpeg), rgb = OXTestReadFile(pixels);
    ASSERT_EQ(rgb.size(), 16u * 8 * 3);
    BlitSeen seen = blit(16, 8, 24, 1, coded);
    ASSERT_EQ(seen.bytes.size(), rgb.size());
    int worst = 0;
    for (size_t p = 0; p < 16 * 8; ++p) {
        const size_t line = 7 - p / 16, pixel = line * 16 + p % 16;
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(int(seen.bytes[p * 3 + c]) - int(rgb[pixel * 3 + 2 - c])));
    }
    EXPECT_LE(worst, 1);
    // A stream of another picture size than the entry's is not drawn.
    EXPECT_EQ(blit(16, 7, 24, 1, coded).w, -1);
    // Nor is an entry past 8192 x 8192 x 4 bytes decoded: the stream's
    // header claiming its size asks for no block of rows.
    std::vector<uint8_t> claiming = coded;
    const uint8_t kFrame[] = {0xFF, 0xC0};
    const auto sof = std::search(claiming.begin(), claiming.end(), std::begin(kFrame), std::end(kFrame));
    ASSERT_NE(sof, claiming.end());
    const uint8_t kSize[] = {0x20, 0x08, 0x20, 0x08};  // 8200 x 8200
    std::copy(std::begin(kSize), std::end(kSize), sof + 5);
    appshare_test::ResetBlocksAsked();
    EXPECT_EQ(blit(8200, 8200, 32, 1, claiming).w, -1);
    EXPECT_LE(appshare_test::LargestBlockAsked(), uint64_t(64) << 20);
    appshare_test::StopRecordingBlocks();

    // Zip: Python's gzip block of the 2 x 2 rows.
    const std::vector<uint8_t> rows = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    const std::string raw = TempFile("blit.raw", rows);
    const std::vector<uint8_t> gz =
        Output("python3 -c \"import gzip,sys; sys.stdout.buffer.write(gzip.compress(open('" + raw + "','rb').read()))\"");
    seen = blit(2, 2, 24, 2, gz);
    EXPECT_EQ(seen.bytes, rows);
    EXPECT_EQ(blit(2, 3, 24, 2, gz).w, -1);
    // Past 8192 x 8192 x 32 bits nothing is decoded, however well the
    // stream would inflate: 256 MiB of rows, the first 2 MiB noise.
    const std::string huge = TempFile("blit.huge.gz", {});
    ASSERT_EQ(OXTestRun("/usr/bin/python3 -c \"import gzip, random; r = random.Random(1); "
                        "f = gzip.GzipFile('', 'wb', 1, open('" + huge + "', 'wb'), 0); "
                        "[f.write(r.randbytes(8193 * 4) if i < 64 else bytes(8193 * 4)) for i in range(8192)]; "
                        "f.close()\" 2>&1",
                        &out),
              0)
        << out;
    EXPECT_EQ(blit(8193, 8192, 32, 2, OXTestReadFile(huge)).w, -1);

    // DLC: stripes through the codec's lossless mode, decoded as 24-bit rows.
    ASSERT_EQ(InitDLCEngine(), 1);
    const int w = 40, h = 8;
    std::vector<uint32_t> px(w * h);
    for (int i = 0; i < w * h; ++i)
        px[i] = (i % w) / 5 % 2 ? 0x00336699 : 0x00FFFFFF;
    uint8_t bits = 0;
    uint32_t size = 0;
    uint8_t* s = DLCCompress(11, w, h, 32, reinterpret_cast<uint8_t*>(px.data()), 75, 1, 1, &bits, &size);
    ASSERT_NE(s, nullptr);
    const std::vector<uint8_t> dlc(s, s + size);
    DLCFree(s);
    seen = blit(w, h, 24, kTSBitmapDlc, dlc);
    ASSERT_EQ(seen.bytes.size(), size_t(DlcLineBytes24(w) * h));
    for (int i = 0; i < w * h; ++i) {
        const uint8_t* p = seen.bytes.data() + (i / w) * DlcLineBytes24(w) + (i % w) * 3;
        ASSERT_EQ(uint32_t(p[0] | p[1] << 8 | p[2] << 16), px[i]) << i;
    }
    // A stream of another picture than the entry's is not drawn.
    EXPECT_EQ(blit(w, h + 2, 24, kTSBitmapDlc, dlc).w, -1);
    FreeDLCEngine();
}

TEST_F(TsEngines, DlcTableRoundTripsBesideThem)
{
    ExpectDlcTableRoundTrips();
}

}  // namespace
