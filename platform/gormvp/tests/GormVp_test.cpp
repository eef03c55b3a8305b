// Checks the processing module, loaded as the engine loads it, against
// ffmpeg's BT.601 limited-range conversions and scaling.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gormdec/tests/FfmpegTool.h"
#include "platform/gormvp/MvxGormVP.h"

using gormtest::CScratchDir;

namespace {

// Loads the module afresh for each test, creates one IGormVP through its factory pair, and
// compares what Process writes with ffmpeg's result for the same synthetic picture. Pictures live
// in byte vectors; vPixMap records only point into them, so a vector must outlive the Process call
// that uses it. Reference pictures pass through raw files in a scratch directory, and a small
// largest-byte-difference limit absorbs rounding. The last two tests need no reference picture:
// they check refusals and the scale filter setting, though the shared set-up still demands ffmpeg.
class GormVpTest : public ::testing::Test
{
protected:
    // A failed assertion here skips the test body, but TearDown still runs, so it must cope with a
    // set-up that stopped half-way.
    void SetUp() override
    {
        ASSERT_TRUE(gormtest::HaveTool("ffmpeg")) << "ffmpeg is needed";
        // RTLD_NOW makes an unresolved symbol fail here rather than in the middle of a conversion.
        m_hModule = dlopen(MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_hModule, nullptr) << dlerror();
        m_pfnCreate = reinterpret_cast<CREATEVPINTERFACE>(dlsym(m_hModule, "CreateVpInterface"));
        m_pfnDestroy = reinterpret_cast<DESTROYVPINTERFACE>(dlsym(m_hModule, "DestroyVpInterface"));
        ASSERT_TRUE(m_pfnCreate && m_pfnDestroy);
        void* p = nullptr;
        ASSERT_EQ(m_pfnCreate(&p, GORMVP_INTERFACE_VERSION), 0);
        m_pVP = static_cast<IGormVP*>(p);
        ASSERT_NE(m_pVP, nullptr);
    }
    void TearDown() override
    {
        // The object goes before dlclose, because its virtual functions are code inside the
        // module.
        if (m_pVP) {
            EXPECT_EQ(m_pfnDestroy(m_pVP, GORMVP_INTERFACE_VERSION), 0);
        }
        if (m_hModule)
            dlclose(m_hModule);
    }

    // The null defaults tell TearDown how far SetUp got.
    void* m_hModule = nullptr;
    CREATEVPINTERFACE m_pfnCreate = nullptr;
    DESTROYVPINTERFACE m_pfnDestroy = nullptr;
    IGormVP* m_pVP = nullptr;
};

// The format is a plain integer so that callers can pass a code with the flip bit, or one outside
// the enum such as 99.
vPixMap Packed(uint8_t* p, int32_t stride, int32_t w, int32_t h, int32_t fmt)
{
    vPixMap m{};
    // A packed picture is read through plane 0; the other two entries merely repeat it.
    m.pPixel[0] = m.pPixel[1] = m.pPixel[2] = p;
    m.nSizeInBits = 8;
    m.nStride[0] = m.nStride[1] = m.nStride[2] = stride;
    // vRect starts with top and left, so width and height are the third and fourth values.
    m.Rect = {0, 0, w, h};
    m.eFormat = static_cast<vVideoFormat>(fmt);
    return m;
}

// An I420 picture laid out as ffmpeg's rawvideo writes it.
vPixMap Planar(uint8_t* p, int32_t w, int32_t h)
{
    vPixMap m{};
    m.pPixel[0] = p;
    // For 64 x 48 the U plane starts at 3072 and the V plane at 3840, 4608 bytes in all. Width and
    // height must be even, or the halved chroma sizes lose a column or row.
    m.pPixel[1] = p + w * h;
    m.pPixel[2] = p + w * h + (w / 2) * (h / 2);
    m.nSizeInBits = 8;
    m.nStride[0] = w;
    m.nStride[1] = m.nStride[2] = w / 2;
    m.Rect = {0, 0, w, h};
    m.eFormat = vVideoFormat_I420;
    return m;
}

// A smooth picture, so that filter differences in chroma sampling stay small
// and a mismatch of matrix, range or byte order stands out.
std::vector<uint8_t> SmoothRgb(int w, int h)
{
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* px = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            // Red runs from 30 to 220, green from 220 down to 40 and blue stays within 38 to 218,
            // so no value wraps in the cast. The divisions need a width and height of at least 2.
            px[0] = static_cast<uint8_t>(30 + 190 * x / (w - 1));
            px[1] = static_cast<uint8_t>(220 - 180 * y / (h - 1));
            px[2] = static_cast<uint8_t>(128 + 90 * std::sin((x + 2 * y) / 23.0));
        }
    return rgb;
}

// Takes its argument by value, so the caller's picture keeps its order while the copy is swapped.
std::vector<uint8_t> SwapRB(std::vector<uint8_t> rgb)
{
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        std::swap(rgb[i], rgb[i + 2]);
    return rgb;
}

// rowBytes includes any padding, and the image must be a whole number of such rows. With 48 rows,
// row 0 moves to row 47.
std::vector<uint8_t> FlipRows(const std::vector<uint8_t>& img, size_t rowBytes)
{
    std::vector<uint8_t> out(img.size());
    const size_t rows = img.size() / rowBytes;
    for (size_t r = 0; r < rows; ++r)
        std::copy_n(&img[r * rowBytes], rowBytes, &out[(rows - 1 - r) * rowBytes]);
    return out;
}

// ffmpeg's conversion of a raw picture between two of its pixel formats.
std::vector<uint8_t> Ffmpeg(const CScratchDir& dir, const std::vector<uint8_t>& in, const char* inFmt,
                            const char* outFmt, int w, int h, const std::string& scale = "",
                            const char* flags = "bilinear+accurate_rnd")
{
    // The file names are fixed, so each call overwrites the files of the previous one and calls
    // sharing a directory must run one after another.
    gormtest::WriteFile(dir / "in.raw", in);
    // One filter thread: ffmpeg scales in slices, one per thread, and with
    // some thread counts the slice edges change chroma rows of the result.
    const std::string cmd = "ffmpeg -y -filter_threads 1 -f rawvideo -pix_fmt " + std::string(inFmt) + " -s " +
                            std::to_string(w) + "x" + std::to_string(h) + " -i " + (dir / "in.raw") + " " + scale +
                            " -sws_flags " + flags + " -f rawvideo -pix_fmt " + outFmt + " " +
                            (dir / "out.raw");
    // A non-fatal check, because gtest's ASSERT macros cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(gormtest::Run(cmd)) << cmd;
    return gormtest::ReadFile(dir / "out.raw");
}

int MaxDiff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    // 1000 lies above the largest possible byte difference of 255, so a size mismatch fails
    // whatever limit the caller sets.
    if (a.size() != b.size())
        return 1000;
    int m = 0;
    for (size_t i = 0; i < a.size(); ++i)
        m = std::max(m, std::abs(a[i] - b[i]));
    return m;
}

// The same bit as vVideoFormat_VFlip, as a plain integer that can be ORed onto a format code.
constexpr int32_t kFlip = INT32_MIN;

TEST_F(GormVpTest, PackedToI420MatchesFfmpeg)
{
    CScratchDir dir;
    ASSERT_TRUE(dir.Ok());
    const int w = 64, h = 48;
    const std::vector<uint8_t> rgb = SmoothRgb(w, h);
    const std::vector<uint8_t> want = Ffmpeg(dir, rgb, "rgb24", "yuv420p", w, h);
    ASSERT_EQ(want.size(), static_cast<size_t>(w * h * 3 / 2));
    const std::vector<uint8_t> yuyv = Ffmpeg(dir, rgb, "rgb24", "yuyv422", w, h);
    // The YUY2 case has its own reference made from the YUY2 bytes: that picture has already lost
    // chroma across, so the one made directly from RGB is not its exact counterpart.
    const std::vector<uint8_t> wantFromYuyv = Ffmpeg(dir, yuyv, "yuyv422", "yuv420p", w, h);

    struct Case
    {
        const char* name;
        std::vector<uint8_t> input;
        int32_t format;
        int32_t bytesPerPixel;
        // Points at one of the two reference pictures above, which outlive the table.
        const std::vector<uint8_t>* expected;
    } const kCases[] = {
        {"RGB", rgb, vVideoFormat_RGB, 3, &want},
        {"BGR", SwapRB(rgb), vVideoFormat_BGR, 3, &want},
        {"RGB bottom-up", FlipRows(rgb, w * 3), vVideoFormat_RGB | kFlip, 3, &want},
        {"BGR bottom-up", FlipRows(SwapRB(rgb), w * 3), vVideoFormat_BGR | kFlip, 3, &want},
        {"YUY2", yuyv, vVideoFormat_YUY2, 2, &wantFromYuyv},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The table is const while vPixMap takes a writable pointer, hence the copy.
        std::vector<uint8_t> in = c.input;
        std::vector<uint8_t> out(want.size(), 0);
        vPixMap src = Packed(in.data(), w * c.bytesPerPixel, w, h, c.format);
        vPixMap dst = Planar(out.data(), w, h);
        ASSERT_EQ(m_pVP->Process(vMethods_ColorSpaceConvert, &src, &dst), vRet_Success);
        EXPECT_LE(MaxDiff(out, *c.expected), 2);
    }
}

TEST_F(GormVpTest, I420ToPackedMatchesFfmpeg)
{
    CScratchDir dir;
    ASSERT_TRUE(dir.Ok());
    const int w = 64, h = 48;
    // One I420 picture feeds both the module and ffmpeg, so the differences measured come from the
    // way back to packed pixels alone.
    std::vector<uint8_t> yuv = Ffmpeg(dir, SmoothRgb(w, h), "rgb24", "yuv420p", w, h);
    // The module repeats each chroma sample over its 2 x 2 pixels, as
    // ffmpeg's point sampling does.
    const char* kPoint = "neighbor+accurate_rnd+full_chroma_int";
    const std::vector<uint8_t> wantRgb = Ffmpeg(dir, yuv, "yuv420p", "rgb24", w, h, "", kPoint);
    const std::vector<uint8_t> wantYuyv = Ffmpeg(dir, yuv, "yuv420p", "yuyv422", w, h, "", kPoint);

    // For the bottom-up case it is the expected picture that is flipped, since the source is the
    // same I420 picture throughout.
    struct Case
    {
        const char* name;
        int32_t format;
        int32_t bytesPerPixel;
        std::vector<uint8_t> expected;
    } const kCases[] = {
        {"RGB", vVideoFormat_RGB, 3, wantRgb},
        {"BGR", vVideoFormat_BGR, 3, SwapRB(wantRgb)},
        {"RGB bottom-up", vVideoFormat_RGB | kFlip, 3, FlipRows(wantRgb, w * 3)},
        {"YUY2", vVideoFormat_YUY2, 2, wantYuyv},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> out(static_cast<size_t>(w) * h * c.bytesPerPixel, 0);
        vPixMap src = Planar(yuv.data(), w, h);
        vPixMap dst = Packed(out.data(), w * c.bytesPerPixel, w, h, c.format);
        ASSERT_EQ(m_pVP->Process(vMethods_ColorSpaceConvert, &src, &dst), vRet_Success);
        EXPECT_LE(MaxDiff(out, c.expected), 2);
    }
}

// An odd-sized packed source converted into the even size below it, with
// rows padded to 4 bytes as the engine passes them.
TEST_F(GormVpTest, OddSourceConvertsTopLeftPart)
{
    CScratchDir dir;
    ASSERT_TRUE(dir.Ok());
    // Rows are rounded up to 32 bits: 37 * 24 = 888 bits, plus 31 gives 919, / 32 gives 28, * 4
    // gives 112 bytes. A row holds 111 bytes of pixels, so one byte is padding.
    const int w = 37, h = 29, stride = (w * 24 + 31) / 32 * 4;
    const std::vector<uint8_t> rgb = SmoothRgb(w, h);
    // The 0xEE filler shows up as wrong colours if padding is taken for pixels.
    std::vector<uint8_t> padded(static_cast<size_t>(stride) * h, 0xEE), top(static_cast<size_t>(36) * 28 * 3);
    for (int y = 0; y < h; ++y)
        std::copy_n(&rgb[static_cast<size_t>(y) * w * 3], w * 3, &padded[static_cast<size_t>(y) * stride]);
    // The reference input drops the last column and the last row before ffmpeg sees it, so no
    // scaling is involved.
    for (int y = 0; y < 28; ++y)
        std::copy_n(&rgb[static_cast<size_t>(y) * w * 3], 36 * 3, &top[static_cast<size_t>(y) * 36 * 3]);
    const std::vector<uint8_t> want = Ffmpeg(dir, top, "rgb24", "yuv420p", 36, 28);

    for (int32_t fmt : {int32_t(vVideoFormat_RGB), int32_t(vVideoFormat_RGB | kFlip)}) {
        SCOPED_TRACE(fmt);
        // Flipping all 29 rows puts the shown top row at memory row 28 and the row to be dropped
        // at memory row 0. A conversion that located the top from the destination's 28 rows would
        // be off by one row.
        std::vector<uint8_t> in = fmt == vVideoFormat_RGB ? padded : FlipRows(padded, stride);
        std::vector<uint8_t> out(want.size(), 0);
        vPixMap src = Packed(in.data(), stride, w, h, fmt);
        vPixMap dst = Planar(out.data(), 36, 28);
        ASSERT_EQ(m_pVP->Process(vMethods_ColorSpaceConvert, &src, &dst), vRet_Success);
        EXPECT_LE(MaxDiff(out, want), 2);
    }
}

TEST_F(GormVpTest, ScalesIntoWindowOnly)
{
    CScratchDir dir;
    ASSERT_TRUE(dir.Ok());
    const int w = 64, h = 48, ow = 32, oh = 24;
    std::vector<uint8_t> yuv = Ffmpeg(dir, SmoothRgb(w, h), "rgb24", "yuv420p", w, h);
    // The filter is left at the module's default, box, while ffmpeg uses its bilinear scaler;
    // halving a smooth picture keeps the two close.
    const std::vector<uint8_t> want = Ffmpeg(dir, yuv, "yuv420p", "yuv420p", w, h,
                                             "-vf scale=" + std::to_string(ow) + ":" + std::to_string(oh));

    // The scaled picture goes into a window at (8, 4) of a 48 x 32 picture;
    // everything outside the window keeps its marker value.
    const int bw = 48, bh = 32, x = 8, y = 4;
    std::vector<uint8_t> big(static_cast<size_t>(bw) * bh * 3 / 2, 0x5A);
    vPixMap src = Planar(yuv.data(), w, h);
    vPixMap win = Planar(big.data(), bw, bh);
    // Moves the luma pointer to row 4, column 8: 48 * 4 + 8 = 200. The strides stay those of the
    // large picture, so rows step over the area outside the window.
    win.pPixel[0] += bw * y + x;
    // Chroma rows are 24 bytes, so row 2, column 4 is 24 * 2 + 4 = 52, the same as 48 * 4 / 4 + 8
    // / 2. This holds only for an even x and y.
    win.pPixel[1] += (bw * y) / 4 + x / 2;
    win.pPixel[2] += (bw * y) / 4 + x / 2;
    // Only the size changes here; the window's position is already in the plane pointers.
    win.Rect = {0, 0, ow, oh};
    ASSERT_EQ(m_pVP->Process(vMethods_Downsample, &src, &win), vRet_Success);

    std::vector<uint8_t> got;
    size_t outside = 0;
    // Sorts one plane's bytes: those inside the window are appended to got, the others are counted
    // when they lost the marker.
    auto plane = [&](size_t base, int pw, int ph, int px, int py, int ww, int wh) {
        for (int r = 0; r < ph; ++r)
            for (int col = 0; col < pw; ++col) {
                const uint8_t v = big[base + static_cast<size_t>(r) * pw + col];
                if (r >= py && r < py + wh && col >= px && col < px + ww)
                    got.push_back(v);
                else
                    outside += v != 0x5A;
            }
    };
    // The planes must be visited in the order Y, U, V, so that got ends up laid out like ffmpeg's
    // raw output.
    plane(0, bw, bh, x, y, ow, oh);
    plane(static_cast<size_t>(bw) * bh, bw / 2, bh / 2, x / 2, y / 2, ow / 2, oh / 2);
    plane(static_cast<size_t>(bw) * bh * 5 / 4, bw / 2, bh / 2, x / 2, y / 2, ow / 2, oh / 2);
    EXPECT_EQ(outside, 0u);
    EXPECT_LE(MaxDiff(got, want), 3);
}

TEST_F(GormVpTest, RefusesBadRequests)
{
    // 12288 bytes each, enough for the largest picture described below, the 66 x 48 I420 one with
    // 4752 bytes.
    std::vector<uint8_t> a(64 * 48 * 4), b(64 * 48 * 4);
    vPixMap rgb = Packed(a.data(), 64 * 3, 64, 48, vVideoFormat_RGB);
    vPixMap i420 = Planar(b.data(), 64, 48);
    vPixMap big = Planar(b.data(), 66, 48);
    // 191 bytes per row where 64 RGB pixels need 192.
    vPixMap shortStride = Packed(a.data(), 64 * 3 - 1, 64, 48, vVideoFormat_RGB);
    vPixMap flippedI420 = Planar(b.data(), 64, 48);
    flippedI420.eFormat = static_cast<vVideoFormat>(vVideoFormat_I420 | kFlip);
    vPixMap unknown = Packed(a.data(), 64 * 3, 64, 48, 99);
    vPixMap deep = rgb;
    deep.nSizeInBits = 16;

    // Each row pairs one unacceptable property with otherwise usable arguments, so the expected
    // code can be tied to that property.
    struct Case
    {
        const char* name;
        int32_t method;
        vPixMap* src;
        vPixMap* dst;
        vResult want;
    } const kCases[] = {
        {"null source", vMethods_ColorSpaceConvert, nullptr, &i420, vRet_InvalidParam},
        {"destination larger than source", vMethods_ColorSpaceConvert, &rgb, &big, vRet_InvalidParam},
        {"stride shorter than a row", vMethods_ColorSpaceConvert, &shortStride, &i420, vRet_InvalidParam},
        {"flipped planar", vMethods_ColorSpaceConvert, &rgb, &flippedI420, vRet_NotSupported},
        {"unknown format", vMethods_ColorSpaceConvert, &unknown, &i420, vRet_NotSupported},
        {"16-bit samples", vMethods_ColorSpaceConvert, &deep, &i420, vRet_NotSupported},
        {"scaling packed", vMethods_Downsample, &rgb, &i420, vRet_NotSupported},
        {"unknown method", 7, &i420, &i420, vRet_NotSupported},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m_pVP->Process(c.method, c.src, c.dst), c.want);
    }

    void* p = nullptr;
    // One below the version the module is asked for in SetUp; the refusal must also leave the
    // caller's pointer null.
    EXPECT_NE(m_pfnCreate(&p, 0x8100), 0);
    EXPECT_EQ(p, nullptr);
}

TEST_F(GormVpTest, ScaleFilterParameter)
{
    // Starts at a value that is no filter, so the check on 3 proves that Get wrote to it.
    int32_t v = -1;
    EXPECT_EQ(m_pVP->Get(vParam_ScaleFilter, &v), vRet_Success);
    EXPECT_EQ(v, 3);
    // Filters run from 0 to 3, so 4 is the first value past the end. The refused Set must leave
    // the earlier 0 in place.
    int32_t nearest = 0, bad = 4;
    EXPECT_EQ(m_pVP->Set(vParam_ScaleFilter, &nearest), vRet_Success);
    EXPECT_EQ(m_pVP->Set(vParam_ScaleFilter, &bad), vRet_InvalidParam);
    EXPECT_EQ(m_pVP->Get(vParam_ScaleFilter, &v), vRet_Success);
    EXPECT_EQ(v, 0);
    // Init puts the default back, which the next Get sees as 3 instead of 0.
    EXPECT_EQ(m_pVP->Init(0, nullptr), vRet_Success);
    EXPECT_EQ(m_pVP->Get(vParam_ScaleFilter, &v), vRet_Success);
    EXPECT_EQ(v, 3);
    EXPECT_EQ(m_pVP->Get(42, &v), vRet_NotSupported);
}

} // namespace
