// Encodes ffmpeg's testsrc2 pattern through the encoder module, loaded as the
// engine loads it, and has ffmpeg decode the result.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/gormdec/tests/FfmpegTool.h"
#include "platform/gormenc/MvxSvcEncoderApi.h"

using gormtest::CScratchDir;

namespace {

// A multiple of four, so the four-picture temporal pattern checked below runs 25 whole times.
const int kFrames = 100;

struct CModule
{
    // A failed load or lookup leaves null pointers instead of stopping here; Create() and the
    // export test check for them.
    CModule()
    {
        // RTLD_NOW resolves the module's undefined functions at load, so a missing dependency
        // shows up as a null handle here and not as a crash in the middle of an encode. RTLD_LOCAL
        // keeps its symbols out of global lookup, so the entry points have to come from dlsym.
        handle = dlopen(MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        if (handle) {
            create = reinterpret_cast<CreateH264Encoder>(dlsym(handle, "CreateSVCEncoder"));
            destroy = reinterpret_cast<DestroyH264Encoder>(dlsym(handle, "DestroySVCEncoder"));
        }
    }
    // Runs at program exit. Encoder code lives in the module, so every EncoderPtr must be gone by
    // then; the tests hold theirs as locals.
    ~CModule()
    {
        if (handle)
            dlclose(handle);
    }
    void* handle = nullptr;
    CreateH264Encoder create = nullptr;
    DestroyH264Encoder destroy = nullptr;
};

// The function-local static loads the module once, on first use, and shares it between the tests.
CModule& Module()
{
    static CModule m;
    return m;
}

struct CEncoderDeleter
{
    // unique_ptr calls this only for a non-null pointer. The encoder goes back to the module that
    // allocated it and is not deleted here.
    void operator()(ISVCEncoder* p) const { Module().destroy(p); }
};
using EncoderPtr = std::unique_ptr<ISVCEncoder, CEncoderDeleter>;

// Returns an empty pointer when the entry point is missing or the module creates nothing. A sink
// is passed in once, at creation, and has to outlive the encoder.
EncoderPtr Create(IEncoderSink* pSink = nullptr)
{
    ISVCEncoder* p = nullptr;
    if (Module().create)
        Module().create(&p, pSink);
    return EncoderPtr(p);
}

// Smallest accepted setup: one spatial and one temporal layer, with the layer the same size as the
// picture. Fields not named here keep their value-initialised state, so bit rate and frame rate
// are zero unless a test sets them.
SVCEncodingParam Param(int w, int h, int32_t csp)
{
    SVCEncodingParam p{};
    p.pic_width = w;
    p.pic_height = h;
    p.spatial_layer_num = 1;
    p.temporal_layer_num = 1;
    p.input_csp = csp;
    p.spatial_layers[0].video_width = w;
    p.spatial_layers[0].video_height = h;
    p.enable_sps_pps_id_addition = 1;
    p.prefix_nal_adding_ctrl = 1;
    return p;
}

// testsrc2 as raw pictures of one pixel format, back to back.
std::vector<uint8_t> MakeSource(const CScratchDir& dir, int w, int h, const char* pixFmt, int frames)
{
    // The pixel format in the name keeps two sources made in the same directory apart.
    const std::string out = dir / (std::string("src_") + pixFmt);
    const std::string cmd = "ffmpeg -y -f lavfi -i testsrc2=size=" + std::to_string(w) + "x" + std::to_string(h) +
                            ":rate=30 -frames:v " + std::to_string(frames) + " -pix_fmt " + pixFmt +
                            " -f rawvideo " + out;
    // Fatal gtest assertions need a void function, so a failure is only recorded here; callers
    // that index several frames check the returned size themselves.
    EXPECT_TRUE(gormtest::Run(cmd)) << cmd;
    return gormtest::ReadFile(out);
}

// The layer's NAL units lie back to back in bs_buf, so the sum of their lengths is the number of
// bytes to copy: lengths 10, 20 and 30 copy 60 bytes. Copying matters because the same FrameBSInfo
// is reused for the next picture.
void Append(std::vector<uint8_t>& out, const LayerBSInfo& l)
{
    size_t len = 0;
    for (int n = 0; n < l.nal_count; ++n)
        len += static_cast<size_t>(l.nal_length_in_byte[n]);
    out.insert(out.end(), l.bs_buf, l.bs_buf + len);
}

// ffmpeg's decoding of an Annex B stream as raw I420, and the size it saw.
struct CDecoded
{
    std::vector<uint8_t> yuv;
    std::string size;
};

CDecoded Decode(const CScratchDir& dir, const std::vector<uint8_t>& es)
{
    const std::string in = dir / "enc.h264", out = dir / "dec.yuv", probe = dir / "probe.txt";
    gormtest::WriteFile(in, es);
    CDecoded d;
    EXPECT_TRUE(gormtest::Run("ffmpeg -y -f h264 -i " + in + " -f rawvideo -pix_fmt yuv420p " + out));
    // These options make ffprobe print just width and height joined by an x, such as 160x120,
    // which the shell redirects into the probe file.
    EXPECT_TRUE(std::system(("ffprobe -v error -f h264 -select_streams v:0 -show_entries stream=width,height -of "
                             "csv=p=0:s=x " + in + " >" + probe)
                                .c_str()) == 0);
    d.yuv = gormtest::ReadFile(out);
    d.size = gormtest::ReadText(probe);
    // The trailing line end would otherwise break the exact string comparison in the tests.
    while (!d.size.empty() && (d.size.back() == '\n' || d.size.back() == '\r'))
        d.size.pop_back();
    return d;
}

// One figure over every byte of all planes and frames. Mismatched or empty input gives 0.0, which
// fails any minimum; identical input gives 99.0, avoiding a division by zero. A mean squared error
// of 16.25 gives 10 * log10(65025 / 16.25), about 36.0 dB.
double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    if (a.size() != b.size() || a.empty())
        return 0.0;
    double se = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = static_cast<double>(a[i]) - b[i];
        se += d * d;
    }
    const double mse = se / static_cast<double>(a.size());
    return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

TEST(GormEncoder, ModuleExportsBothEntryPoints)
{
    // CModule makes no further dl call after a failed dlopen, so dlerror still holds the reason.
    ASSERT_NE(Module().handle, nullptr) << dlerror();
    EXPECT_NE(Module().create, nullptr);
    EXPECT_NE(Module().destroy, nullptr);
}

// Rate-control mode 0 with no bit rate and no frame rate, as the converter
// asks: every picture comes out, visually clean.
TEST(GormEncoder, SingleLayerI420AndBgr24DecodeWithFfmpeg)
{
    ASSERT_TRUE(gormtest::HaveTool("ffmpeg"));
    CScratchDir dir;
    ASSERT_TRUE(dir.Ok());
    const int w = 160, h = 120;
    const std::vector<uint8_t> i420 = MakeSource(dir, w, h, "yuv420p", kFrames);
    const std::vector<uint8_t> bgr = MakeSource(dir, w, h, "bgr24", kFrames);
    // The encode loop steps through the source by frame size, so a short file would be read past
    // its end. I420 needs 100 * 28800 = 2880000 bytes, BGR24 twice that.
    ASSERT_EQ(i420.size(), static_cast<size_t>(kFrames) * w * h * 3 / 2);
    ASSERT_EQ(bgr.size(), static_cast<size_t>(kFrames) * w * h * 3);

    // Both cases are measured against the I420 source. The BGR24 pictures also go through colour
    // conversion, which adds error to the coding loss, hence the lower minimum.
    struct Case
    {
        const char* name;
        int32_t csp;
        const std::vector<uint8_t>* src;
        size_t frameSize;
        double minPsnr;
    } const kCases[] = {
        {"I420", videoFormatI420, &i420, static_cast<size_t>(w) * h * 3 / 2, 36.0},
        {"BGR24", videoFormatBGR, &bgr, static_cast<size_t>(w) * h * 3, 30.0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EncoderPtr enc = Create();
        ASSERT_TRUE(enc);
        SVCEncodingParam p = Param(w, h, c.csp);
        ASSERT_EQ(enc->Initialize(&p, 0), GORMENC_OK);
        std::unique_ptr<FrameBSInfo> info(new FrameBSInfo);
        std::vector<uint8_t> es;
        for (int f = 0; f < kFrames; ++f) {
            const int32_t type = enc->EncodePicture(c.src->data() + c.frameSize * f, info.get());
            ASSERT_NE(type, videoFrameTypeInvalid);
            // A skipped picture would leave the decoded stream short and pair later pictures with
            // the wrong source frames.
            ASSERT_NE(type, videoFrameTypeSkip);
            if (f == 0) {
                EXPECT_EQ(type, videoFrameTypeIDR);
            }
            for (int l = 0; l < info->layer_num; ++l)
                Append(es, info->layer_info[l]);
        }
        const CDecoded d = Decode(dir, es);
        EXPECT_EQ(d.size, "160x120");
        ASSERT_EQ(d.yuv.size(), i420.size());
        EXPECT_GT(Psnr(d.yuv, i420), c.minPsnr);
    }
}

// 2 spatial x 3 temporal layers: each frame's layers carry their ids and the
// base layer alone is a stream ffmpeg decodes.
TEST(GormEncoder, TwoSpatialThreeTemporalBaseLayerDecodes)
{
    ASSERT_TRUE(gormtest::HaveTool("ffmpeg"));
    CScratchDir dir;
    ASSERT_TRUE(dir.Ok());
    const int w = 320, h = 240;
    const std::vector<uint8_t> src = MakeSource(dir, w, h, "yuv420p", kFrames);
    ASSERT_EQ(src.size(), static_cast<size_t>(kFrames) * w * h * 3 / 2);
    EncoderPtr enc = Create();
    ASSERT_TRUE(enc);
    SVCEncodingParam p = Param(w, h, videoFormatI420);
    p.spatial_layer_num = 2;
    p.temporal_layer_num = 3;
    p.frame_rate = 30.0f;
    // Copy first, shrink second: layer 1 takes the full 320x240 before layer 0 drops to 160x120.
    // In the other order both would be small.
    p.spatial_layers[1] = p.spatial_layers[0];
    p.spatial_layers[0].video_width = 160;
    p.spatial_layers[0].video_height = 120;
    p.spatial_layers[0].frame_rate = 30.0f;
    p.spatial_layers[1].frame_rate = 30.0f;
    ASSERT_EQ(enc->Initialize(&p, 0), GORMENC_OK);
    std::unique_ptr<FrameBSInfo> info(new FrameBSInfo);
    std::vector<uint8_t> base;
    // Indexed by frame number modulo 4: frame 6 gives index 2, temporal layer 1. Level 2 holds
    // every odd frame, so leaving it out would halve the frame rate.
    const int kTemporal[4] = {0, 2, 1, 2}; // dyadic pattern of three levels
    for (int f = 0; f < kFrames; ++f) {
        SCOPED_TRACE(f);
        ASSERT_NE(enc->EncodePicture(src.data() + static_cast<size_t>(w) * h * 3 / 2 * f, info.get()),
                  videoFrameTypeInvalid);
        // Coded picture layers seen per spatial id; each frame must bring exactly one of each.
        int vcl[2] = {0, 0};
        for (int l = 0; l < info->layer_num; ++l) {
            const LayerBSInfo& li = info->layer_info[l];
            ASSERT_GT(li.nal_count, 0);
            if (li.layer_type == 1) {
                // Fatal, because the id indexes the two-entry array on the next line.
                ASSERT_LT(li.spatial_id, 2);
                ++vcl[li.spatial_id];
                EXPECT_EQ(li.temporal_id, kTemporal[f % 4]);
                EXPECT_EQ(info->temporal_id, kTemporal[f % 4]);
            }
            for (int n = 0; n < li.nal_count; ++n)
                ASSERT_GT(li.nal_length_in_byte[n], 4);
            // The OR is zero only if all three bytes are; with the 1 after them they form the
            // four-byte start code 00 00 00 01. That is why each NAL length above must exceed 4.
            EXPECT_EQ(li.bs_buf[0] | li.bs_buf[1] | li.bs_buf[2], 0);
            EXPECT_EQ(li.bs_buf[3], 1);
            // Layers that are not coded pictures, such as parameter sets, are kept whatever their
            // spatial id, since the decoder needs them. Only the upper layer's picture data is
            // dropped.
            if (li.layer_type != 1 || li.spatial_id == 0)
                Append(base, li);
        }
        EXPECT_EQ(vcl[0], 1);
        EXPECT_EQ(vcl[1], 1);
    }
    const CDecoded d = Decode(dir, base);
    EXPECT_EQ(d.size, "160x120");
    // All temporal levels stay in the base stream, so all 100 pictures must come out, at the small
    // size.
    EXPECT_EQ(d.yuv.size(), static_cast<size_t>(kFrames) * 160 * 120 * 3 / 2);
}

TEST(GormEncoder, IntraRequestMakesNextFrameIdr)
{
    const int w = 64, h = 48;
    std::vector<uint8_t> pic(static_cast<size_t>(w) * h * 3 / 2, 128);
    EncoderPtr enc = Create();
    ASSERT_TRUE(enc);
    SVCEncodingParam p = Param(w, h, videoFormatI420);
    ASSERT_EQ(enc->Initialize(&p, 0), GORMENC_OK);
    std::unique_ptr<FrameBSInfo> info(new FrameBSInfo);
    EXPECT_EQ(enc->EncodePicture(pic.data(), info.get()), videoFrameTypeIDR);
    for (int f = 0; f < 5; ++f) {
        // Changes one luma byte per picture, too little to call for a new IDR. The encoder may
        // code it as P or skip it, so the IDR after the request can be put down to the request.
        pic[static_cast<size_t>(f)] = static_cast<uint8_t>(f * 40);
        const int32_t t = enc->EncodePicture(pic.data(), info.get());
        EXPECT_TRUE(t == videoFrameTypeP || t == videoFrameTypeSkip) << t;
    }
    ASSERT_EQ(enc->RequestIntraFrame(1), GORMENC_OK);
    EXPECT_EQ(enc->EncodePicture(pic.data(), info.get()), videoFrameTypeIDR);
}

TEST(GormEncoder, BadParametersAreRefused)
{
    // Each edit breaks one thing in an otherwise valid 64x48 I420 setup, so the expected code
    // belongs to that fault: GORMENC_E_PARAM for sizes, counts and rates, GORMENC_E_FORMAT for
    // pixel codes.
    struct Case
    {
        const char* name;
        void (*edit)(SVCEncodingParam&);
        int32_t expect;
    } const kCases[] = {
        {"zero width", [](SVCEncodingParam& p) { p.pic_width = 0; }, GORMENC_E_PARAM},
        {"odd height", [](SVCEncodingParam& p) { p.pic_height = 47; }, GORMENC_E_PARAM},
        {"odd layer width", [](SVCEncodingParam& p) { p.spatial_layers[0].video_width = 63; }, GORMENC_E_PARAM},
        {"no spatial layer", [](SVCEncodingParam& p) { p.spatial_layer_num = 0; }, GORMENC_E_PARAM},
        {"five spatial layers", [](SVCEncodingParam& p) { p.spatial_layer_num = 5; }, GORMENC_E_PARAM},
        {"five temporal layers", [](SVCEncodingParam& p) { p.temporal_layer_num = 5; }, GORMENC_E_PARAM},
        {"negative bit rate", [](SVCEncodingParam& p) { p.target_bitrate = -1; }, GORMENC_E_PARAM},
        {"unknown pixel code", [](SVCEncodingParam& p) { p.input_csp = videoFormatUnknown; }, GORMENC_E_FORMAT},
        {"YVYU", [](SVCEncodingParam& p) { p.input_csp = videoFormatYVYU; }, GORMENC_E_FORMAT},
        {"AVC input", [](SVCEncodingParam& p) { p.input_csp = videoFormatAVC; }, GORMENC_E_FORMAT},
        {"layers shrink upward",
         [](SVCEncodingParam& p) {
             p.spatial_layer_num = 2;
             // Layer 1 starts as a copy of the 64-wide layer 0, so the narrower width set next is
             // its only fault.
             p.spatial_layers[1] = p.spatial_layers[0];
             p.spatial_layers[1].video_width = 32;
         },
         GORMENC_E_PARAM},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EncoderPtr enc = Create();
        ASSERT_TRUE(enc);
        SVCEncodingParam p = Param(64, 48, videoFormatI420);
        c.edit(p);
        EXPECT_EQ(enc->Initialize(&p, 0), c.expect);
        std::vector<uint8_t> pic(64 * 48 * 4, 0);
        FrameBSInfo* none = nullptr;
        // A refused Initialize must leave the encoder unusable: encoding reports an invalid frame
        // and the intra request a state error.
        EXPECT_EQ(enc->EncodePicture(pic.data(), none), videoFrameTypeInvalid);
        EXPECT_EQ(enc->RequestIntraFrame(1), GORMENC_E_STATE);
    }
}

// Counts the frames the callback thread hands back.
class CCountingSink : public IEncoderSink
{
public:
    int32_t OnFrameEncoded(FrameBSInfo* pInfo, VIDEO_FRAME_TYPE type, GORM_FRAME_IDC idc, uint32_t ts) override
    {
        // The count rises only for frames with layers, so the first type and idc are overwritten
        // until such a frame arrives.
        if (m_nFrames == 0) {
            m_FirstType = type;
            m_FirstIdc = idc;
        }
        m_LastTs = ts;
        if (pInfo->layer_num > 0)
            ++m_nFrames;
        return 0;
    }
    // Atomic because the callback thread writes it. The plain fields below are read only after
    // Uninitialize has drained the queue.
    std::atomic<int> m_nFrames{0};
    VIDEO_FRAME_TYPE m_FirstType = videoFrameTypeInvalid;
    GORM_FRAME_IDC m_FirstIdc = FRAMEIDC_INVALID;
    uint32_t m_LastTs = 0;
};

TEST(GormEncoder, AsynchronousFramesComeBackThroughTheSink)
{
    const int w = 64, h = 48;
    std::vector<uint8_t> pic(static_cast<size_t>(w) * h * 3, 60);
    // Declared before the encoder so that it is destroyed after it; callbacks never reach a dead
    // sink.
    CCountingSink sink;
    EncoderPtr enc = Create(&sink);
    ASSERT_TRUE(enc);
    // The flip flag is combined with the pixel code in the same field, marking a bottom-up BGR
    // picture.
    SVCEncodingParam p = Param(w, h, videoFormatBGR | videoFormatVFlip);
    p.enable_screen_content_signal = 1;
    p.temporal_layer_num = 4;
    ASSERT_EQ(enc->Initialize(&p, 0), GORMENC_OK);
    for (uint32_t f = 0; f < 10; ++f) {
        pic[f] = static_cast<uint8_t>(f * 20);
        // Timestamps run from 1000 in steps of 100, so the tenth picture carries 1900, the value
        // expected from the sink at the end.
        ASSERT_EQ(enc->EncodePictureAsync(pic.data(), 1000 + f * 100), GORMENC_OK);
    }
    // Has to come before the sink is read; until it returns, frames may still be on their way.
    ASSERT_EQ(enc->Uninitialize(), GORMENC_OK); // drains the queue
    EXPECT_EQ(sink.m_nFrames.load(), 10);
    EXPECT_EQ(sink.m_FirstType, videoFrameTypeIDR);
    EXPECT_EQ(sink.m_FirstIdc, FRAMEIDC_IDR);
    EXPECT_EQ(sink.m_LastTs, 1900u);

    // The same parameters initialise without a sink, but asynchronous encoding is then refused, as
    // there is nowhere to deliver frames.
    EncoderPtr noSink = Create();
    ASSERT_EQ(noSink->Initialize(&p, 0), GORMENC_OK);
    EXPECT_EQ(noSink->EncodePictureAsync(pic.data(), 0), GORMENC_E_STATE);
}

TEST(GormEncoder, PausePictureIsAStandaloneIdrOfTheBaseLayer)
{
    ASSERT_TRUE(gormtest::HaveTool("ffmpeg"));
    CScratchDir dir;
    ASSERT_TRUE(dir.Ok());
    const int w = 320, h = 240;
    const std::vector<uint8_t> src = MakeSource(dir, w, h, "yuv420p", 1);
    EncoderPtr enc = Create();
    SVCEncodingParam p = Param(w, h, videoFormatI420);
    p.spatial_layer_num = 2;
    p.spatial_layers[1] = p.spatial_layers[0];
    p.spatial_layers[0].video_width = 160;
    p.spatial_layers[0].video_height = 120;
    ASSERT_EQ(enc->Initialize(&p, 0), GORMENC_OK);
    std::unique_ptr<FrameBSInfo> info(new FrameBSInfo);
    // Called with no picture encoded before it, so the result cannot lean on an earlier reference.
    // The input is still the full 320x240 picture.
    ASSERT_EQ(enc->EncodePausePicture(src.data(), info.get()), GORMENC_OK);
    EXPECT_EQ(info->frame_type, videoFrameTypeIDR);
    std::vector<uint8_t> es;
    // Every layer is appended without filtering, so the decoded size of 160x120 shows that the
    // output itself holds the base layer.
    for (int l = 0; l < info->layer_num; ++l)
        Append(es, info->layer_info[l]);
    const CDecoded d = Decode(dir, es);
    EXPECT_EQ(d.size, "160x120");
    // 28800 bytes, exactly one I420 picture.
    EXPECT_EQ(d.yuv.size(), static_cast<size_t>(160) * 120 * 3 / 2);
}

} // namespace
