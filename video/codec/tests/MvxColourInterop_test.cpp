// Colour conversion through the video processing and the real processing
// module, checked against ffmpeg's BT.601 limited-range conversion of the
// same smooth test image; the flipped input is pinned against the upright
// one with a picture whose top and bottom differ.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "testing/TestTempFolder.h"
#include "video/codec/MvxVideoProcessing.h"
#include "video/codec/tests/CodecTestUtil.h"
#include "video/platform/MvxI420Layout.h"

namespace {

// Both sides are even, as 4:2:0 needs for whole chroma planes. The ffmpeg commands below spell the
// size out as 64x48, so a change here has to be made there too.
const uint32_t kW = 64, kH = 48;

// Copies the sample's bytes while DeliverImage runs, so the picture stays readable after the
// sample goes back to its allocator. A later delivery overwrites the earlier one.
class CLastPicture : public IMvxVideoDeliverer, public CKbUnknown
{
public:
    uint32_t AddRef() override { return CKbUnknown::AddRef(); }
    uint32_t Release() override { return CKbUnknown::Release(); }
    uint32_t QueryInterface(const KBIID& iid, void** ppv) override { return CKbUnknown::QueryInterface(iid, ppv); }
    uint32_t DeliverImage(IMvxVideoSample* s) override
    {
        unsigned char* d = nullptr;
        uint32_t len = 0;
        s->GetDataPointer(&d);
        s->GetDataLength(&len);
        data.assign(d, d + len);
        return 0;
    }
    std::vector<unsigned char> data;
};

std::vector<unsigned char> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::vector<unsigned char>& data)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

class MvxColourInteropTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = m_folder.Path();
        MvxSetModuleDir(RealModuleDir().c_str());
        ASSERT_EQ(0u, CreateVideoSampleAllocator(16, &m_pAlloc));
        ASSERT_EQ(MVX_S_OK, CreateVideoProcessing(MvxRGB24, m_pAlloc, &m_pProc));
        // The output keeps the source's size, so no scaling mixes into the comparison and the
        // input type is what varies between conversions.
        MvxProcessingParam param{};
        param.out_format = {MvxI420, kW, kH, 25.0f, 0};
        param.method = FIT_METHORD;
        m_pProc->SetProcessParams(&param);
        // The sink is a member of the fixture, not a heap object. This reference is not given
        // back, so matched AddRef and Release calls from the provider cannot bring the count to
        // zero.
        m_sink.AddRef();
        void* p = nullptr;
        // QueryInterface hands out a reference of its own, which TearDown releases separately from
        // m_pProc.
        ASSERT_EQ(0u, m_pProc->QueryInterface(MVXIID_IMvxVideoProvider, &p));
        m_pProvider = static_cast<IMvxVideoProvider*>(p);
        m_pProvider->AppendVideoDeliverer(&m_sink);

        // Smooth gradients keep chroma subsampling filters from mattering;
        // green grows downwards, so top and bottom differ.
        m_rgb.resize(kW * kH * 3);
        // No channel wraps in its byte: red runs from 40 to 229, green from 20 to 208, and blue
        // falls from 200 to 90. A wrap would put a hard edge into the picture and make the filters
        // matter.
        for (uint32_t y = 0; y < kH; ++y)
            for (uint32_t x = 0; x < kW; ++x) {
                unsigned char* p = &m_rgb[(y * kW + x) * 3];
                p[0] = static_cast<unsigned char>(40 + x * 3);
                p[1] = static_cast<unsigned char>(20 + y * 4);
                p[2] = static_cast<unsigned char>(200 - x - y);
            }
        WriteAll(m_dir + "/in.rgb", m_rgb);
        Ffmpeg("-f rawvideo -pix_fmt rgb24 -s 64x48 -i " + m_dir + "/in.rgb " + kToI420 + m_dir + "/ref.yuv");
        m_reference = ReadAll(m_dir + "/ref.yuv");
        ASSERT_EQ(GetI420Layout(kW, kH).size, m_reference.size());
    }
    void TearDown() override
    {
        // The sink is detached while the provider still exists; the references are then given back
        // in the reverse of the order they were taken.
        m_pProvider->RemoveVideoDeliverer(&m_sink);
        m_pProvider->Release();
        m_pProc->Release();
        m_pAlloc->Release();
        MvxSetModuleDir(nullptr);
        // Covers the files of both tests; unlink on a name that a test did not create merely
        // fails.
        for (const char* f : {"/in.rgb", "/ref.yuv", "/in.yuy2", "/ref2.yuv"})
            unlink((m_dir + f).c_str());
    }

    // ASSERT leaves this helper but not its caller. The callers notice missing output themselves:
    // ReadAll then returns an empty vector, which the size checks or MaxDiff reject.
    void Ffmpeg(const std::string& args)
    {
        const std::string cmd = "ffmpeg -nostdin -v error -y " + args;
        ASSERT_EQ(0, system(cmd.c_str())) << "ffmpeg is needed: " << cmd;
    }

    // Takes the input by value because Process gets a writable pointer. Clearing the sink first
    // makes a conversion that delivers nothing return an empty vector instead of the previous
    // picture. The result is read straight after Process, so delivery has to happen within that
    // call.
    std::vector<unsigned char> Convert(MvxVideoType type, std::vector<unsigned char> in)
    {
        m_sink.data.clear();
        MvxVideoFormat f = {type, kW, kH, 25.0f, 0};
        EXPECT_EQ(static_cast<uint32_t>(MVX_S_OK),
                  m_pProc->Process(f, in.data(), static_cast<unsigned int>(in.size()), f, nullptr, 0));
        return m_sink.data;
    }

    // Two bytes differ by at most 255, so 256 for unequal sizes fails whatever tolerance a caller
    // uses.
    static int MaxDiff(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
    {
        if (a.size() != b.size())
            return 256;
        int m = 0;
        for (size_t i = 0; i < a.size(); ++i)
            m = std::max(m, std::abs(a[i] - b[i]));
        return m;
    }

    // Ends with a space because the callers append the output path directly.
    static constexpr const char* kToI420 =
        "-vf scale=out_color_matrix=bt601:out_range=tv:flags=area+accurate_rnd -pix_fmt yuv420p -f rawvideo ";

    const CTestTempFolder m_folder{"mvxcodec_colour"};
    std::string m_dir;
    IMvxVideoSampleAllocator* m_pAlloc = nullptr;
    IMvxVideoProcessing* m_pProc = nullptr;
    IMvxVideoProvider* m_pProvider = nullptr;
    CLastPicture m_sink;
    std::vector<unsigned char> m_rgb;
    std::vector<unsigned char> m_reference;
};

TEST_F(MvxColourInteropTest, PackedRgbFamilyMatchesFfmpeg)
{
    std::vector<unsigned char> bgr = m_rgb, flipped(m_rgb.size()), flippedBgr(m_rgb.size());
    for (size_t i = 0; i < bgr.size(); i += 3)
        std::swap(bgr[i], bgr[i + 2]);
    for (uint32_t y = 0; y < kH; ++y) {
        // Row y lands at kH - 1 - y, so row 0 becomes row 47.
        std::copy_n(&m_rgb[y * kW * 3], kW * 3, &flipped[(kH - 1 - y) * kW * 3]);
        std::copy_n(&bgr[y * kW * 3], kW * 3, &flippedBgr[(kH - 1 - y) * kW * 3]);
    }
    const std::vector<unsigned char> rgb = Convert(MvxRGB24, m_rgb);
    // Two independent converters round differently, hence the tolerance of 2; the upright and
    // flipped forms below go through the same module and must match exactly.
    EXPECT_LE(MaxDiff(rgb, m_reference), 2);
    EXPECT_LE(MaxDiff(Convert(MvxBGR24, bgr), m_reference), 2);
    // Bottom-up rows give the same upright picture: the top luma row is the
    // darker-green one.
    const std::vector<unsigned char> up = Convert(MvxRGB24Flip, flipped);
    EXPECT_EQ(rgb, up);
    ASSERT_EQ(rgb.size(), up.size());
    EXPECT_LT(up[0], up[(kH - 1) * kW]);
    // The flipped BGR form has no conversion.
    MvxVideoFormat f = {MvxBGR24Flip, kW, kH, 25.0f, 0};
    EXPECT_EQ(static_cast<uint32_t>(MVX_E_FAIL),
              m_pProc->Process(f, flippedBgr.data(), static_cast<unsigned int>(flippedBgr.size()), f, nullptr, 0));
}

TEST_F(MvxColourInteropTest, Yuy2MatchesFfmpeg)
{
    Ffmpeg("-f rawvideo -pix_fmt rgb24 -s 64x48 -i " + m_dir +
           "/in.rgb -vf scale=out_color_matrix=bt601:out_range=tv -pix_fmt yuyv422 -f rawvideo " + m_dir +
           "/in.yuy2");
    // The reference starts from the YUY2 file, not from in.rgb, so what the 4:2:2 step already
    // lost is the same on both sides of the comparison.
    Ffmpeg("-f rawvideo -pix_fmt yuyv422 -s 64x48 -i " + m_dir + "/in.yuy2 " + kToI420 + m_dir + "/ref2.yuv");
    const std::vector<unsigned char> yuy2 = ReadAll(m_dir + "/in.yuy2");
    ASSERT_EQ(kW * kH * 2, yuy2.size());
    EXPECT_LE(MaxDiff(Convert(MvxYUY2, yuy2), ReadAll(m_dir + "/ref2.yuv")), 2);
}

}  // namespace
