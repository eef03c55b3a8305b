// The image library's operations under the options each caller takes, over
// the shipped oxjpeg.so and oxgzip.so: a cut JPEG stream decodes to its rows
// or fails, a picture over the bound is refused before its rows are made, a
// table whose coder takes no row ends the operation, the inflation slack and
// the probe's band and ratio.
#include "imaging/ImgJpeg.h"
#include "imaging/ImgZip.h"
#include "testing/TestCapture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

class ImgEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_jpegLib = dlopen(IMG_OXJPEG, RTLD_NOW);
        m_zipLib = dlopen(IMG_OXGZIP, RTLD_NOW);
        ASSERT_NE(m_jpegLib, nullptr) << dlerror();
        ASSERT_NE(m_zipLib, nullptr) << dlerror();
        ImgBindJpegFunctions(m_jpegLib, &jpeg);
        ImgBindZipCoders(m_zipLib, &zip);
        zip.hModule = m_zipLib;
        s_errors = 0;
    }
    void TearDown() override
    {
        if (m_jpegLib)
            dlclose(m_jpegLib);
        if (m_zipLib)
            dlclose(m_zipLib);
    }

    // A picture of colour ramps under a texture (so that most of its stream
    // is picture, not tables), bottom-up rows of 24 bits.
    static std::vector<uint8_t> Ramps(uint32_t w, uint32_t h)
    {
        const uint32_t stride = (w * 24 + 31) / 32 * 4;
        std::vector<uint8_t> rows(size_t(stride) * h);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                uint8_t* p = &rows[y * stride + x * 3];
                p[0] = uint8_t(x * 5);
                p[1] = uint8_t(y * 3);
                p[2] = uint8_t((x * 7919 + y * 104729) * 2654435761u >> 24);
            }
        return rows;
    }

    // Rows of 24 bits as the encoder takes them.
    static ImgJpegSource Source24(const std::vector<uint8_t>& rows, uint32_t w, uint32_t h)
    {
        ImgJpegSource source{};
        source.lpRows = rows.data();
        source.nWidth = w;
        source.nHeight = h;
        source.nStride = (w * 24 + 31) / 32 * 4;
        return source;
    }

    std::vector<uint8_t> Encode(uint32_t w, uint32_t h)
    {
        const std::vector<uint8_t> rows = Ramps(w, h);
        ImgJpegSource source{};
        source.lpRows = rows.data();
        source.nWidth = w;
        source.nHeight = h;
        source.nStride = (w * 24 + 31) / 32 * 4;
        uint32_t size = 0;
        uint8_t* s = ImgJpegEncode(jpeg, kFails, source, 90, &size);
        EXPECT_NE(s, nullptr);
        std::vector<uint8_t> out(s, s ? s + size : s);
        std::free(s);
        return out;
    }

    static void CountError(void*) { ++s_errors; }
    static int s_errors;

    ImgJpegFunctions jpeg{};
    ImgZipModule zip{};
    const ImgJpegOptions kEnds = {true, 1ull << 30, nullptr, CountError, nullptr, nullptr, nullptr};
    const ImgJpegOptions kFails = {false, 1ull << 30, nullptr, CountError, nullptr, nullptr, nullptr};

private:
    void* m_jpegLib = nullptr;
    void* m_zipLib = nullptr;
};

int ImgEngine::s_errors = 0;

// Cut after the rows of its first MCU band: with an end of image supplied
// every row is decoded, the upper ones as in the whole stream; without it
// the operation fails. Neither is a libjpeg error.
TEST_F(ImgEngine, CutStreamDecodesOrFailsAsAsked)
{
    const uint32_t w = 48, h = 64;
    const std::vector<uint8_t> stream = Encode(w, h);
    ImgJpegPicture whole{}, cut{};
    ASSERT_TRUE(ImgJpegDecode(jpeg, kFails, stream.data(), uint32_t(stream.size()), kImgJpegDibRows, 24, &whole));
    const uint32_t cutSize = uint32_t(stream.size() * 6 / 10);
    EXPECT_FALSE(ImgJpegDecode(jpeg, kFails, stream.data(), cutSize, kImgJpegDibRows, 24, &cut));
    ASSERT_TRUE(ImgJpegDecode(jpeg, kEnds, stream.data(), cutSize, kImgJpegDibRows, 24, &cut));
    ASSERT_EQ(cut.nStride, whole.nStride);
    // The top 8 rows (the last 8 in memory) are those of the whole stream;
    // the bottom row (the first) is what libjpeg makes of blocks without
    // data: mid grey.
    const size_t top = size_t(h - 8) * whole.nStride;
    EXPECT_EQ(0, std::memcmp(cut.lpRows + top, whole.lpRows + top, 8 * whole.nStride));
    EXPECT_EQ(std::vector<uint8_t>(cut.lpRows, cut.lpRows + w * 3), std::vector<uint8_t>(w * 3, 0x80));
    EXPECT_EQ(s_errors, 0);
    std::free(whole.lpRows);
    std::free(cut.lpRows);
}

// libjpeg's messages (a corrupt stream's warning, a fatal error's text)
// reach the caller's trace, one line each, and never standard error, also
// without a trace; kept as libjpeg's own output they go to standard error,
// a fatal error's reason only when the caller wants it.
TEST_F(ImgEngine, LibjpegMessagesGoToTheTraceOnly)
{
    std::vector<uint8_t> stream = Encode(48, 64);
    // Cut inside its rows, the stream decodes with the end of image supplied,
    // and a warning.
    stream.resize(stream.size() * 6 / 10);
    const std::vector<uint8_t> notJpeg = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0};
    static std::vector<std::string> s_lines;
    struct Case {
        const char* name;
        const std::vector<uint8_t>* bytes;
        bool decodes;
        const char* line;
    } const kCases[] = {
        {"cut", &stream, true, "Corrupt JPEG data"},
        {"no JPEG", &notJpeg, false, "Not a JPEG file"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        for (bool traced : {true, false}) {
            ImgJpegOptions options = kEnds;
            void (*const keep)(void*, const char*) = [](void*, const char* line) { s_lines.push_back(line); };
            options.pfnTrace = traced ? keep : nullptr;
            s_lines.clear();
            ImgJpegPicture pic{};
            TestCaptureStderr();
            const bool decoded = ImgJpegDecode(jpeg, options, c.bytes->data(), uint32_t(c.bytes->size()),
                                               kImgJpegDibRows, 24, &pic);
            EXPECT_EQ(TestGetCapturedStderr(), "");
            EXPECT_EQ(decoded, c.decodes);
            std::free(decoded ? pic.lpRows : nullptr);
            if (!traced) {
                EXPECT_TRUE(s_lines.empty());
                continue;
            }
            ASSERT_EQ(s_lines.size(), 1u);
            EXPECT_NE(s_lines[0].find(c.line), std::string::npos) << s_lines[0];
        }
        // libjpeg's own output, as its defaults have it: the line on standard
        // error, none traced.
        ImgJpegOptions options = kEnds;
        options.pfnTrace = [](void*, const char* line) { s_lines.push_back(line); };
        options.bLibraryMessages = true;
        s_lines.clear();
        ImgJpegPicture pic{};
        TestCaptureStderr();
        const bool decoded = ImgJpegDecode(jpeg, options, c.bytes->data(), uint32_t(c.bytes->size()),
                                           kImgJpegDibRows, 24, &pic);
        const std::string err = TestGetCapturedStderr();
        EXPECT_EQ(decoded, c.decodes);
        std::free(decoded ? pic.lpRows : nullptr);
        EXPECT_TRUE(s_lines.empty());
        EXPECT_NE(err.find(c.line), std::string::npos) << err;
        EXPECT_EQ(1, std::count(err.begin(), err.end(), '\n')) << err;

        // Without a fatal error's reason, only the error handler hears of
        // it; a warning is still libjpeg's line.
        options.bFatalReason = false;
        options.pfnOnError = [](void*) { s_lines.push_back("exit"); };
        s_lines.clear();
        TestCaptureStderr();
        const bool quiet = ImgJpegDecode(jpeg, options, c.bytes->data(), uint32_t(c.bytes->size()),
                                         kImgJpegDibRows, 24, &pic);
        const std::string quietErr = TestGetCapturedStderr();
        EXPECT_EQ(quiet, c.decodes);
        std::free(quiet ? pic.lpRows : nullptr);
        EXPECT_EQ(s_lines, c.decodes ? std::vector<std::string>{} : std::vector<std::string>{"exit"});
        EXPECT_EQ(quietErr.find(c.line) != std::string::npos, c.decodes) << quietErr;
    }
}

// The cut stream ended with a supplied end of image decodes with libjpeg's
// warning of data it missed, which the picture counts (a whole stream none);
// nothing reaches standard error.
TEST_F(ImgEngine, WarningsAreCounted)
{
    const std::vector<uint8_t> stream = Encode(48, 64);
    const ImgJpegOptions quiet = kEnds;
    ImgJpegPicture whole{}, cut{};
    ASSERT_TRUE(ImgJpegDecode(jpeg, quiet, stream.data(), uint32_t(stream.size()), kImgJpegDibRows, 24, &whole));
    EXPECT_EQ(whole.nWarnings, 0u);
    TestCaptureStderr();
    ASSERT_TRUE(ImgJpegDecode(jpeg, quiet, stream.data(), uint32_t(stream.size() * 6 / 10), kImgJpegDibRows, 24,
                              &cut));
    EXPECT_EQ(TestGetCapturedStderr(), "");
    EXPECT_GT(cut.nWarnings, 0u);
    std::free(whole.lpRows);
    std::free(cut.lpRows);
}

// A header that claims 65000 x 65000 pixels is refused by the bound before
// anything is allocated (the sanitizer's allocator would stop the test), or
// by the caller's own check, which hears of it.
TEST_F(ImgEngine, PictureOverTheBoundIsRefused)
{
    std::vector<uint8_t> stream = Encode(16, 16);
    size_t sof = 2;
    while (sof + 9 < stream.size() && !(stream[sof] == 0xFF && stream[sof + 1] == 0xC0))
        ++sof;
    ASSERT_LT(sof + 9, stream.size());
    for (size_t i : {sof + 5, sof + 7}) {
        stream[i] = 0xFD;
        stream[i + 1] = 0xE8;
    }
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(ImgJpegReadSize(jpeg, kFails, stream.data(), uint32_t(stream.size()), &w, &h));
    EXPECT_EQ(w, 65000u);
    EXPECT_EQ(h, 65000u);
    ImgJpegPicture pic{};
    for (ImgJpegLayout layout : {kImgJpegDibRows, kImgJpegTopDownBgra})
        EXPECT_FALSE(ImgJpegDecode(jpeg, kEnds, stream.data(), uint32_t(stream.size()), layout, 32, &pic));
    static int64_t s_asked = 0;
    ImgJpegOptions fits = kEnds;
    fits.nMaxBlockBytes = UINT64_MAX;
    fits.pfnPictureFits = [](int64_t pw, int64_t ph, const char*) {
        s_asked = pw * ph;
        return false;
    };
    EXPECT_FALSE(ImgJpegDecode(jpeg, fits, stream.data(), uint32_t(stream.size()), kImgJpegDibRows, 24, &pic));
    EXPECT_EQ(s_asked, 65000ll * 65000ll);
}

// libjpeg's fatal errors end the operation through the error manager, and
// the caller hears of each; a table without a function it needs, or whose
// coder takes or gives no row, ends it without a call that could not return.
TEST_F(ImgEngine, FailuresEndTheOperation)
{
    std::vector<uint8_t> stream = Encode(16, 16);
    stream[2] = 0xFF;
    stream[3] = 0xD9;  // an end of image before any picture
    ImgJpegPicture pic{};
    EXPECT_FALSE(ImgJpegDecode(jpeg, kFails, stream.data(), uint32_t(stream.size()), kImgJpegDibRows, 24, &pic));
    EXPECT_EQ(s_errors, 1);

    const std::vector<uint8_t> rows = Ramps(16, 16);
    ImgJpegSource source{};
    source.lpRows = rows.data();
    source.nWidth = 16;
    source.nHeight = 16;
    source.nStride = 48;
    uint32_t size = 0;
    ImgJpegFunctions lacking = jpeg;
    lacking.jpeg_set_quality = nullptr;
    EXPECT_EQ(ImgJpegEncode(lacking, kFails, source, 90, &size), nullptr);
    ImgJpegFunctions stuck = jpeg;
    stuck.jpeg_write_scanlines = [](jpeg_compress_struct*, unsigned char**, unsigned int) { return 0u; };
    EXPECT_EQ(ImgJpegEncode(stuck, kFails, source, 90, &size), nullptr);

    const std::vector<uint8_t> good = Encode(16, 16);
    stuck = jpeg;
    stuck.jpeg_read_scanlines = [](jpeg_decompress_struct*, unsigned char**, unsigned int) { return 0u; };
    EXPECT_FALSE(ImgJpegDecode(stuck, kEnds, good.data(), uint32_t(good.size()), kImgJpegDibRows, 24, &pic));
    EXPECT_EQ(s_errors, 1);
    // A module without one of the decoder's entry points decodes nothing and
    // reads no size: the call would go through a null pointer.
    lacking = jpeg;
    lacking.jpeg_start_decompress = nullptr;
    EXPECT_FALSE(ImgJpegDecode(lacking, kEnds, good.data(), uint32_t(good.size()), kImgJpegDibRows, 24, &pic));
    lacking = jpeg;
    lacking.jpeg_read_header = nullptr;
    uint32_t w = 0, h = 0;
    EXPECT_FALSE(ImgJpegReadSize(lacking, kEnds, good.data(), uint32_t(good.size()), &w, &h));
}

// A marker segment after the last scan that claims more bytes than the
// stream holds is skipped to the stream's end, whatever is left to skip:
// the end of image supplied after it is read whole, never half of it as
// stray data.
TEST_F(ImgEngine, SegmentPastTheEndSkipsToTheEnd)
{
    std::vector<uint8_t> stream = Encode(16, 16);
    ImgJpegPicture whole{};
    ASSERT_TRUE(ImgJpegDecode(jpeg, kEnds, stream.data(), uint32_t(stream.size()), kImgJpegDibRows, 24, &whole));
    ASSERT_EQ(stream[stream.size() - 1], 0xD9);
    stream.resize(stream.size() - 2);
    // Lengths of an APP1 segment whose body is missing: odd and even counts
    // of bytes to skip, one past a 4096-byte read.
    for (uint16_t length : {5, 6, 0x1001}) {
        SCOPED_TRACE(length);
        std::vector<uint8_t> cut = stream;
        cut.insert(cut.end(), {0xFF, 0xE1, uint8_t(length >> 8), uint8_t(length)});
        ImgJpegPicture pic{};
        ASSERT_TRUE(ImgJpegDecode(jpeg, kEnds, cut.data(), uint32_t(cut.size()), kImgJpegDibRows, 24, &pic));
        EXPECT_EQ(pic.nWarnings, 0u);
        EXPECT_EQ(0, std::memcmp(pic.lpRows, whole.lpRows, size_t(whole.nStride) * 16));
        std::free(pic.lpRows);
    }
    std::free(whole.lpRows);
    EXPECT_EQ(s_errors, 0);
}

// Calls the decoder cannot fill are refused before anything is read: a
// depth its rows are not made for, no stream, no picture or size to hand
// back; the encoder likewise without rows or a size.
TEST_F(ImgEngine, CallsWithoutWhatTheyNeedAreRefused)
{
    const std::vector<uint8_t> good = Encode(16, 16);
    ImgJpegPicture pic{};
    struct Case {
        const char* name;
        const uint8_t* data;
        uint32_t size;
        int nBitCount;
        ImgJpegPicture* picture;
    } const kCases[] = {
        {"0 bits", good.data(), uint32_t(good.size()), 0, &pic},
        {"1 bit", good.data(), uint32_t(good.size()), 1, &pic},
        {"8 bits", good.data(), uint32_t(good.size()), 8, &pic},
        {"15 bits", good.data(), uint32_t(good.size()), 15, &pic},
        {"48 bits", good.data(), uint32_t(good.size()), 48, &pic},
        {"no stream", nullptr, uint32_t(good.size()), 24, &pic},
        {"no picture", good.data(), uint32_t(good.size()), 24, nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ImgJpegDecode(jpeg, kEnds, c.data, c.size, kImgJpegDibRows, c.nBitCount, c.picture));
    }
    uint32_t w = 0, h = 0;
    EXPECT_FALSE(ImgJpegReadSize(jpeg, kEnds, nullptr, uint32_t(good.size()), &w, &h));
    EXPECT_FALSE(ImgJpegReadSize(jpeg, kEnds, good.data(), uint32_t(good.size()), nullptr, &h));
    EXPECT_FALSE(ImgJpegReadSize(jpeg, kEnds, good.data(), uint32_t(good.size()), &w, nullptr));

    const std::vector<uint8_t> rows = Ramps(16, 16);
    ImgJpegSource source = Source24(rows, 16, 16);
    EXPECT_EQ(ImgJpegEncode(jpeg, kFails, source, 90, nullptr), nullptr) << "no size";
    source.lpRows = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(ImgJpegEncode(jpeg, kFails, source, 90, &size), nullptr) << "no rows";
}

// A scan line that cannot be allocated ends the operation with the libjpeg
// object released as well as the stream or rows (the leak check holds the
// test to it).
TEST_F(ImgEngine, LineBlockRefusedReleasesTheCoder)
{
    static const char* s_refused = nullptr;
    ImgJpegOptions options = kFails;
    options.pfnBlock = [](void*, const char* lpszBlock, void* lpOld, uint64_t nBytes) -> void* {
        if (std::strcmp(lpszBlock, s_refused) == 0)
            return nullptr;
        return lpOld ? std::realloc(lpOld, size_t(nBytes)) : std::malloc(size_t(nBytes));
    };
    const std::vector<uint8_t> good = Encode(16, 16);
    s_refused = "lpJpegScanLine";
    ImgJpegPicture pic{};
    EXPECT_FALSE(ImgJpegDecode(jpeg, options, good.data(), uint32_t(good.size()), kImgJpegDibRows, 24, &pic));
    const std::vector<uint8_t> rows = Ramps(16, 16);
    uint32_t size = 0;
    s_refused = "lpJpegScanLineBits";
    EXPECT_EQ(ImgJpegEncode(jpeg, options, Source24(rows, 16, 16), 90, &size), nullptr);
    EXPECT_EQ(s_errors, 0);
}

std::vector<uint8_t> Gzip(const ImgZipModule& zip, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> out(data.size() + 4096);
    uint32_t n = uint32_t(out.size());
    EXPECT_EQ(zip.Compress(const_cast<uint8_t*>(data.data()), out.data(), uint32_t(data.size()), &n), 0);
    out.resize(n);
    return out;
}

// A stream holding 10 bytes more than asked: taken with room to spare,
// refused without; a size deflate cannot make of the stream is refused
// before anything is allocated, with a line that says so.
TEST_F(ImgEngine, InflationSlackAndBound)
{
    const std::vector<uint8_t> data(1010, 0x61);
    const std::vector<uint8_t> gz = Gzip(zip, data);
    ImgZipOptions options{};
    options.nMaxBytes = 1ull << 30;
    static std::vector<std::string> s_lines;
    options.pfnTrace = [](void*, const char* line) { s_lines.emplace_back(line); };
    for (uint32_t slack : {0u, 9u, 10u, 64u}) {
        SCOPED_TRACE(slack);
        options.nInflateSlack = slack;
        uint8_t* out = ImgZipDecompress(zip, options, gz.data(), uint32_t(gz.size()), 1000);
        EXPECT_EQ(out != nullptr, slack >= 10);
        std::free(out);
    }
    EXPECT_TRUE(s_lines.empty());
    EXPECT_EQ(ImgZipDecompress(zip, options, gz.data(), uint32_t(gz.size()), uint32_t(gz.size()) * 1032 + 1), nullptr);
    EXPECT_EQ(s_lines, std::vector<std::string>{"ZipDecompress: " + std::to_string(gz.size()) +
                                                " bytes cannot inflate to " + std::to_string(gz.size() * 1032 + 1)});
}

// The probe's choices side by side on the same bitmaps: the smallest height
// tested, the band, and the ratio's divisor.
TEST_F(ImgEngine, ProbeChoices)
{
    ImgZipOptions engine{};
    engine.nMaxBytes = 1ull << 30;
    engine.nProbeMinHeight = 5;
    ImgZipOptions scaled = engine;
    scaled.nProbeMinHeight = 0;
    scaled.bProbeScaledBand = true;
    scaled.bProbeRatioPlusOne = true;

    // Four rows of noise, 4800 bytes: too low to test, or tested and refused.
    std::mt19937 rng(5);
    std::vector<uint8_t> noise(4 * 1200);
    for (uint8_t& b : noise)
        b = uint8_t(rng());
    EXPECT_EQ(ImgZipProbe(zip, engine, noise.data(), 400, 4, 24), 1u);
    EXPECT_EQ(ImgZipProbe(zip, scaled, noise.data(), 400, 4, 24), 0u);

    // 400 rows of 400 bytes, flat but for noise in the middle 32 rows: the
    // 32-row band sees only noise, the 50-row band (an eighth) some flat rows.
    std::vector<uint8_t> bits(400 * 400, 0x33);
    for (size_t i = 184 * 400; i < 216 * 400; ++i)
        bits[i] = uint8_t(rng());
    EXPECT_EQ(ImgZipProbe(zip, engine, bits.data(), 100, 400, 32), 0u);
    const std::vector<uint8_t> band(bits.begin() + 175 * 400, bits.begin() + 225 * 400);
    const uint32_t ratio = uint32_t(band.size() / (Gzip(zip, band).size() + 1));
    EXPECT_EQ(ImgZipProbe(zip, scaled, bits.data(), 100, 400, 32), ratio >= 11 ? ratio : 0u);

    // A flat band: the divisor's extra byte shows in the ratio.
    const std::vector<uint8_t> flat(400 * 40, 0x33);
    const size_t gz = Gzip(zip, std::vector<uint8_t>(400 * 32, 0x33)).size();
    EXPECT_EQ(ImgZipProbe(zip, engine, flat.data(), 100, 40, 32), 400 * 32 / gz);
    ImgZipOptions plusOne = engine;
    plusOne.bProbeRatioPlusOne = true;
    EXPECT_EQ(ImgZipProbe(zip, plusOne, flat.data(), 100, 40, 32), 400 * 32 / (gz + 1));

    // Without a coder nothing pays off.
    EXPECT_EQ(ImgZipProbe(ImgZipModule{}, engine, flat.data(), 100, 40, 32), 0u);

    // An empty bitmap's band is 0 bytes: small enough, whatever its rows
    // (none are read); a band to compress needs them.
    struct Empty {
        const char* name;
        int nWidth, nHeight;
        const uint8_t* lpBits;
        uint32_t nAnswer;
    } const kEmpty[] = {
        {"no columns", 0, 10, flat.data(), 1},
        {"no rows", 10, 0, flat.data(), 1},
        {"no columns, no rows given", 0, 10, nullptr, 1},
        {"rows to read, none given", 100, 40, nullptr, 0},
        {"negative columns", -1, 40, flat.data(), 0},
        // In 32-bit arithmetic this width would name a 400-byte line and a band
        // far past the pixels.
        {"negative columns naming a short line", -134217628, 800, flat.data(), 0},
    };
    for (const auto& c : kEmpty) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.nAnswer, ImgZipProbe(zip, scaled, c.lpBits, c.nWidth, c.nHeight, 32));
    }
    EXPECT_EQ(0u, ImgZipProbe(zip, scaled, flat.data(), -1, 40, 24));
    EXPECT_EQ(0u, ImgZipProbe(zip, scaled, flat.data(), 100, 40, -8));
}

// A stream that outgrows the block bound ends the encoding with no stream:
// the growth that fails abandons it (no pause the encoder would wait out for
// ever, and no library error: the caller's error function is not told);
// without the bound the stream encodes.
TEST_F(ImgEngine, StreamPastTheBlockBoundEndsTheEncoding)
{
    std::mt19937 rng(11);
    std::vector<uint8_t> noise(256 * 256 * 3);
    for (uint8_t& b : noise)
        b = uint8_t(rng());
    ImgJpegSource source{};
    source.lpRows = noise.data();
    source.nWidth = 256;
    source.nHeight = 256;
    source.nStride = 256 * 3;
    ImgJpegOptions bounded = kFails;
    bounded.nMaxBlockBytes = 1024;
    s_errors = 0;
    uint32_t size = 0;
    TestCaptureStderr();
    EXPECT_EQ(nullptr, ImgJpegEncode(jpeg, bounded, source, 100, &size));
    EXPECT_EQ(TestGetCapturedStderr(), "");
    EXPECT_EQ(0, s_errors);
    uint8_t* whole = ImgJpegEncode(jpeg, kFails, source, 100, &size);
    ASSERT_NE(nullptr, whole);
    EXPECT_GT(size, 65536u) << "the stream needs the block to grow";
    std::free(whole);
    s_errors = 0;
}

// A coder that fails, makes nothing or makes more than it was given leaves
// no compressed block.
TEST_F(ImgEngine, CompressFailuresGiveNoBlock)
{
    struct Case {
        const char* name;
        PFN_IMG_ZIPCODER Compress;
        bool bBlock;
    } const kCases[] = {
        {"fails", [](uint8_t*, uint8_t*, uint32_t, uint32_t* n) { *n = 5; return 1; }, false},
        {"makes nothing", [](uint8_t*, uint8_t*, uint32_t, uint32_t* n) { *n = 0; return 0; }, false},
        {"makes more", [](uint8_t*, uint8_t*, uint32_t in, uint32_t* n) { *n = in + 1; return 0; }, false},
        {"makes less", [](uint8_t*, uint8_t*, uint32_t, uint32_t* n) { *n = 5; return 0; }, true},
        {"makes as much", [](uint8_t*, uint8_t*, uint32_t in, uint32_t* n) { *n = in; return 0; }, true},
    };
    const std::vector<uint8_t> data(100, 0x61);
    ImgZipOptions options{};
    options.nMaxBytes = 1ull << 30;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ImgZipModule coder{};
        coder.hModule = &coder;
        coder.Compress = c.Compress;
        uint32_t n = 0;
        uint8_t* block = ImgZipCompress(coder, options, data.data(), uint32_t(data.size()), &n);
        EXPECT_EQ(c.bBlock, block != nullptr);
        std::free(block);
    }
    // A block larger than allowed is refused, with the room it needed told.
    ImgZipModule coder{};
    coder.hModule = &coder;
    coder.Compress = kCases[3].Compress;
    options.nMaxBytes = 1000;
    uint32_t n = 0;
    EXPECT_EQ(ImgZipCompress(coder, options, data.data(), uint32_t(data.size()), &n), nullptr);
    EXPECT_EQ(n, data.size() + 4096);
    // Nor is a size whose room passes 32 bits, whatever the bound: the coder
    // is never handed it (its rows are never read).
    options.nMaxBytes = UINT64_MAX;
    coder.Compress = [](uint8_t*, uint8_t*, uint32_t, uint32_t* n) {
        ADD_FAILURE() << "coder called";
        *n = 5;
        return 0;
    };
    EXPECT_EQ(ImgZipCompress(coder, options, data.data(), UINT32_MAX - 4095, &n), nullptr);
}

// An inflation the coder reports failed, or that makes fewer bytes than
// asked, leaves no block, however much of the block the coder wrote.
TEST_F(ImgEngine, DecompressFailuresGiveNoBlock)
{
    // The coder's result and the bytes it says it made of the 100 asked.
    static const struct Answer {
        const char* name;
        int rc;
        uint32_t produced;
    } kAnswers[] = {
        {"fails with the block full", 1, 100},
        {"makes one byte short", 0, 99},
        {"makes all", 0, 100},
    };
    static const Answer* s_answer = nullptr;
    ImgZipModule coder{};
    coder.hModule = &coder;
    coder.Decompress = [](uint8_t*, uint8_t* out, uint32_t, uint32_t* n) {
        std::memset(out, 0x5A, *n);
        *n = s_answer->produced;
        return s_answer->rc;
    };
    const uint8_t stream[4] = {0x1F, 0x8B, 0x08, 0x00};  // never read by the coder above
    ImgZipOptions options{};
    options.nMaxBytes = 1ull << 30;
    for (const Answer& a : kAnswers) {
        SCOPED_TRACE(a.name);
        s_answer = &a;
        uint8_t* block = ImgZipDecompress(coder, options, stream, sizeof(stream), 100);
        EXPECT_EQ(block != nullptr, a.rc == 0 && a.produced == 100);
        std::free(block);
    }
}

}  // namespace
