// Encodes ffmpeg's test pattern through the VP8 encoder module, loaded as the
// engine loads it, and has ffprobe and ffmpeg read the result back as IVF.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/gormdec/tests/FfmpegTool.h"
#include "platform/vpxenc/MvxVp8EncoderApi.h"
#include "platform/vpxenc/tests/VpxTestTools.h"

using gormtest::CScratchDir;

namespace {

// Checks the encoder module end to end, using only its two exported functions and the shared
// header. One fixture for the whole suite holds the loaded module, a scratch directory and 50 raw
// pictures generated by ffmpeg. The tests push these pictures through an encoder and collect the
// output in a recording sink. They then inspect flags, timestamps and header bytes directly, or
// write an IVF file for ffprobe and ffmpeg to read. Further tests cover refused parameters, the
// default settings and the error texts.
struct CFrame
{
    std::vector<uint8_t> bytes;
    uint32_t flags;
    vpx_pts_t pts;
};

class CRecordingSink : public IQZ7VpxEncSink
{
public:
    qz7_vpx_encoder_err_t OnEncoded(vpx_bs_t* bs, unsigned int len, vpx_frame_flags_t flags, vpx_pts_t pts,
                                    vp8_rational_t) override
    {
        // The bytes are copied because the encoder's buffer is only valid until the next encode,
        // while the tests look at frames after the whole run.
        frames.push_back({std::vector<uint8_t>(bs, bs + len), flags, pts});
        return vpx_encoder_err_none;
    }
    std::vector<CFrame> frames;
};

class CModule
{
public:
    CModule()
    {
        // RTLD_NOW resolves every symbol at load time, so a missing dependency shows up here and
        // not in the middle of a test.
        m_h = dlopen(MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        if (m_h) {
            // The names must match the module's extern "C" exports. If loading or lookup fails,
            // the pointers stay null and SetUp reports it.
            create = reinterpret_cast<CreateVp8Encoder>(dlsym(m_h, "create_vpx_encoder"));
            destroy = reinterpret_cast<DestroyVp8Encoder>(dlsym(m_h, "destroy_vpx_encoder"));
        }
    }
    ~CModule()
    {
        // Both function pointers are invalid after this, so every encoder must be destroyed before
        // the module object goes.
        if (m_h)
            dlclose(m_h);
    }
    CreateVp8Encoder create = nullptr;
    DestroyVp8Encoder destroy = nullptr;

private:
    void* m_h = nullptr;
};

std::vector<std::vector<uint8_t>> Payloads(const std::vector<CFrame>& frames)
{
    std::vector<std::vector<uint8_t>> v;
    for (const CFrame& f : frames)
        v.push_back(f.bytes);
    return v;
}

// These must agree with the size and frame count written out in MakeSource's ffmpeg command.
constexpr uint32_t kW = 320, kH = 240, kFrames = 50;

struct Fixture
{
    CModule mod;
    CScratchDir dir;
    std::vector<uint8_t> yuv; // kFrames I420 pictures of testsrc2
};

Fixture* MakeSource()
{
    auto* f = new Fixture;
    const std::string src = f->dir / "src.yuv";
    // EXPECT is used because ASSERT needs a function returning void. If the command fails, the
    // size check in SetUp stops the tests.
    EXPECT_TRUE(gormtest::Run("ffmpeg -v error -f lavfi -i testsrc2=size=320x240:rate=30 -frames:v 50 "
                              "-pix_fmt yuv420p -f rawvideo -y " + src));
    f->yuv = gormtest::ReadFile(src);
    return f;
}

class Qz7VpxEncoderTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // A failed ASSERT returns before s_f is set; each test then fails in SetUp instead of
        // using a null fixture.
        ASSERT_TRUE(gormtest::HaveTool("ffmpeg")) << "ffmpeg is needed";
        ASSERT_TRUE(gormtest::HaveTool("ffprobe")) << "ffprobe is needed";
        s_f = MakeSource();
    }
    static void TearDownTestSuite()
    {
        delete s_f;
        s_f = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_f && s_f->mod.create && s_f->mod.destroy);
        // 320 * 240 * 3 / 2 is 115200 bytes per picture, 5760000 for all 50. Encode steps through
        // the buffer by that size without checking its end.
        ASSERT_EQ(s_f->yuv.size(), size_t{kW} * kH * 3 / 2 * kFrames);
    }

    static vpx_brief_encoding_parameter_t Brief(uint32_t bitrate)
    {
        // The rate is 30 pictures per second, which makes 33 ticks per picture with the default
        // time base.
        return {kW, kH, colorFormatI420, bitrate, {30000, 1000}};
    }

    // Encodes every source picture; a key frame is forced before picture `key`.
    std::vector<CFrame> Encode(vpx_brief_encoding_parameter_t brief, uint32_t key = kFrames)
    {
        CRecordingSink sink;
        IQZ7VpxEncoder* enc = nullptr;
        EXPECT_EQ(s_f->mod.create(&enc, &sink), vpx_encoder_err_none);
        vpx_encoding_settings_t settings;
        fill_default_settings(&settings);
        settings.deadline = vpx_dl_realtime;
        EXPECT_EQ(enc->initialize(&brief, &settings, 0), vpx_encoder_err_none);
        EXPECT_EQ(enc->start_pass(0), vpx_encoder_err_none);
        const size_t picture = size_t{kW} * kH * 3 / 2;
        for (uint32_t i = 0; i < kFrames; ++i) {
            // The default for key is kFrames, a value i does not reach, so no key frame is
            // requested unless the test names a picture.
            if (i == key) {
                EXPECT_EQ(enc->force_key_frame(), vpx_encoder_err_none);
            }
            int got = 0;
            EXPECT_EQ(enc->encode(s_f->yuv.data() + i * picture, &got), vpx_encoder_err_none);
            // One frame per picture is expected because the encoder runs without look-ahead and
            // the default settings leave the frame-drop threshold at 0.
            EXPECT_EQ(got, 1);
        }
        EXPECT_EQ(enc->uninitialize(), vpx_encoder_err_none);
        // Destroyed while the sink is still in scope, since the encoder holds a plain pointer to
        // it.
        s_f->mod.destroy(enc);
        return sink.frames;
    }

    static Fixture* s_f;
};

Fixture* Qz7VpxEncoderTest::s_f = nullptr;

TEST_F(Qz7VpxEncoderTest, FiftyFramesReadBackByFfmpeg)
{
    struct Case
    {
        const char* name;
        uint32_t bitrate;
        // Lowest accepted average PSNR in dB; the quality-driven case has to come closer to the
        // source than the rate-limited one.
        double minPsnr;
    } const kCases[] = {
        {"cbr 520 kbit/s", 520000, 30.0},
        // Quality-driven coding, as the transcoder asks with a bit rate of 0.
        {"bit rate 0", 0, 35.0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<CFrame> frames = Encode(Brief(c.bitrate));
        ASSERT_EQ(frames.size(), kFrames);
        EXPECT_TRUE(frames[0].flags & vpx_frame_is_key);
        const std::string ivf = s_f->dir / "out.ivf";
        gormtest::WriteFile(ivf, vpxtest::WrapIvf(Payloads(frames), kW, kH, 30));
        // Capture also returns the error stream, so a warning from ffprobe breaks this exact
        // comparison too.
        EXPECT_EQ(vpxtest::Capture("ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height "
                          "-of csv=p=0 " + ivf),
                  "vp8,320,240\n");
        // The framemd5 output has one line per decoded frame, after header lines that begin with
        // '#'. Counting the other lines gives the number of frames ffmpeg could decode.
        const std::string md5 = s_f->dir / "out.md5";
        ASSERT_TRUE(gormtest::Run("ffmpeg -v error -xerror -i " + ivf + " -f framemd5 -y " + md5));
        const std::string text = gormtest::ReadText(md5);
        size_t decoded = 0;
        for (size_t p = 0; p < text.size(); p = text.find('\n', p) + 1) {
            if (text[p] != '#')
                ++decoded;
            // If the last line has no newline, find returns npos, and adding 1 would wrap p to 0
            // and start the count again. The break prevents that.
            if (text.find('\n', p) == std::string::npos)
                break;
        }
        EXPECT_EQ(decoded, kFrames);
        // Closeness to the source, as ffmpeg's PSNR filter measures it.
        const std::string log = vpxtest::Capture("ffmpeg -nostdin -i " + ivf +
                                        " -f rawvideo -pix_fmt yuv420p -s 320x240 -framerate 30 -i " +
                                        (s_f->dir / "src.yuv") + " -lavfi psnr -f null -");
        const size_t at = log.find("average:");
        ASSERT_NE(at, std::string::npos) << log;
        // The 8 skips the length of "average:"; atof then reads the number and stops at the text
        // behind it.
        EXPECT_GT(std::atof(log.c_str() + at + 8), c.minPsnr);
    }
}

TEST_F(Qz7VpxEncoderTest, KeyFrameRequestMakesNextFrameKey)
{
    const std::vector<CFrame> frames = Encode(Brief(300000), 17);
    ASSERT_EQ(frames.size(), kFrames);
    // Starts at 1 because picture 0 is a key frame in any case and has no earlier timestamp to
    // compare with.
    for (uint32_t i = 1; i < kFrames; ++i) {
        SCOPED_TRACE(i);
        // Checks both directions: picture 17 is a key frame and no other one is. The default
        // kf_max_dist of 128 is longer than the 50 pictures, so the distance limit forces none.
        EXPECT_EQ((frames[i].flags & vpx_frame_is_key) != 0, i == 17);
        EXPECT_GT(frames[i].pts, frames[i - 1].pts);
    }
}

TEST_F(Qz7VpxEncoderTest, NewSizeThroughOptionStartsNewStream)
{
    CRecordingSink sink;
    IQZ7VpxEncoder* enc = nullptr;
    ASSERT_EQ(s_f->mod.create(&enc, &sink), vpx_encoder_err_none);
    vpx_brief_encoding_parameter_t brief = Brief(300000);
    brief.picture_width = 640;
    brief.picture_height = 480;
    vpx_encoding_settings_t settings;
    fill_default_settings(&settings);
    settings.deadline = vpx_dl_realtime;
    ASSERT_EQ(enc->initialize(&brief, &settings, 0), vpx_encoder_err_none);
    // One plain grey 640x480 picture, 460800 bytes. It is only there so that a stream is running
    // when the size changes.
    std::vector<uint8_t> big(640 * 480 * 3 / 2, 128);
    int got = 0;
    ASSERT_EQ(enc->encode(big.data(), &got), vpx_encoder_err_none);
    brief = Brief(300000);
    // The different size makes set_option close and reopen the codec, so the next frame has to be
    // a key frame.
    EXPECT_EQ(enc->set_option(VPX_OPT_BRIEF_PARAM, &brief), vpx_encoder_err_none);
    settings.rc_end_usage = vp8_cq;
    // Size and layout are unchanged here, so the running codec is reconfigured in place. No key
    // frame is expected from this call, as the check on frames[2] confirms.
    EXPECT_EQ(enc->set_option(VPX_OPT_ENCODE_SETTINGS, &settings), vpx_encoder_err_none);
    ASSERT_EQ(enc->encode(s_f->yuv.data(), &got), vpx_encoder_err_none);
    ASSERT_EQ(enc->encode(s_f->yuv.data() + kW * kH * 3 / 2, &got), vpx_encoder_err_none);
    ASSERT_EQ(sink.frames.size(), 3u);
    EXPECT_TRUE(sink.frames[1].flags & vpx_frame_is_key);
    EXPECT_FALSE(sink.frames[2].flags & vpx_frame_is_key);
    // A VP8 key frame carries its size at bytes 6..9 (14 bits each).
    const std::vector<uint8_t>& k = sink.frames[1].bytes;
    // Ten bytes cover the 3-byte frame tag, the 3-byte start code and the two 16-bit size fields.
    ASSERT_GE(k.size(), 10u);
    // The fields are little-endian and the mask removes the two scaling bits on top. A width of
    // 320 is 0x0140, stored as 0x40 0x01.
    EXPECT_EQ((k[6] | k[7] << 8) & 0x3fff, int(kW));
    EXPECT_EQ((k[8] | k[9] << 8) & 0x3fff, int(kH));
    s_f->mod.destroy(enc);
}

TEST_F(Qz7VpxEncoderTest, BadParametersAreRefused)
{
    struct Case
    {
        const char* name;
        uint32_t w, h;
        vpx_colorspace_format_t fmt;
        vp8_coding_pass_mode_t pass;
        // 0 means that the case adds no control to the list.
        int32_t ctrlId;
        qz7_vpx_encoder_err_t want;
    } const kCases[] = {
        {"zero width", 0, 240, colorFormatI420, vp8_rc_one_pass, 0, vpx_encoder_err_invalid_argv},
        {"zero height", 320, 0, colorFormatI420, vp8_rc_one_pass, 0, vpx_encoder_err_invalid_argv},
        {"too wide", 20000, 240, colorFormatI420, vp8_rc_one_pass, 0, vpx_encoder_err_invalid_argv},
        {"BGR input", 320, 240, colorFormatBGR, vp8_rc_one_pass, 0, vpx_encoder_err_feature_unsupport},
        {"YUY2 input", 320, 240, colorFormatYUY2, vp8_rc_one_pass, 0, vpx_encoder_err_feature_unsupport},
        {"two passes", 320, 240, colorFormatI420, vp8_rc_two_pass, 0, vpx_encoder_err_feature_unsupport},
        {"unknown control", 320, 240, colorFormatI420, vp8_rc_one_pass, 9999, vpx_encoder_err_invalid_opt_id},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CRecordingSink sink;
        IQZ7VpxEncoder* enc = nullptr;
        ASSERT_EQ(s_f->mod.create(&enc, &sink), vpx_encoder_err_none);
        vpx_brief_encoding_parameter_t brief = {c.w, c.h, c.fmt, 300000, {30000, 1000}};
        vpx_encoding_settings_t settings;
        fill_default_settings(&settings);
        settings.g_pass = c.pass;
        if (c.ctrlId) {
            settings.ctrl_list[0] = {c.ctrlId, 1};
            settings.ctrl_cnt = 1;
        }
        // Most cases fail in Check, before a codec exists. The unknown control fails later, in
        // ApplyControls, so the calls below also show that Open closed the codec again.
        EXPECT_EQ(enc->initialize(&brief, &settings, 0), c.want);
        // Starts at 1 so that the later check proves encode cleared it even though it failed.
        int got = 1;
        EXPECT_EQ(enc->encode(s_f->yuv.data(), &got), vpx_encoder_err_no_init);
        EXPECT_EQ(got, 0);
        EXPECT_EQ(enc->start_pass(0), vpx_encoder_err_no_init);
        EXPECT_EQ(enc->force_key_frame(), vpx_encoder_err_no_init);
        s_f->mod.destroy(enc);
    }
    CRecordingSink sink;
    IQZ7VpxEncoder* enc = nullptr;
    EXPECT_EQ(s_f->mod.create(nullptr, &sink), vpx_encoder_err_invalid_null_ptr);
    ASSERT_EQ(s_f->mod.create(&enc, &sink), vpx_encoder_err_none);
    vpx_brief_encoding_parameter_t brief = Brief(300000);
    EXPECT_EQ(enc->initialize(&brief, nullptr, 0), vpx_encoder_err_invalid_null_ptr);
    // The option id is checked whether or not the encoder is open, so this works before
    // initialize.
    EXPECT_EQ(enc->set_option(7, &brief), vpx_encoder_err_invalid_opt_id);
    vpx_encoding_settings_t settings;
    fill_default_settings(&settings);
    ASSERT_EQ(enc->initialize(&brief, &settings, 0), vpx_encoder_err_none);
    EXPECT_EQ(enc->encode(nullptr, nullptr), vpx_encoder_err_invalid_null_ptr);
    // A refused option must leave the old parameters in force. The encode below still reads a
    // 320x240 picture and delivers a frame.
    brief.picture_width = 0;
    EXPECT_EQ(enc->set_option(VPX_OPT_BRIEF_PARAM, &brief), vpx_encoder_err_invalid_argv);
    int got = 0;
    EXPECT_EQ(enc->encode(s_f->yuv.data(), &got), vpx_encoder_err_none);
    EXPECT_EQ(got, 1);
    s_f->mod.destroy(enc);
}

// A plain TEST without the fixture: it uses only inline functions from the header, so it runs
// without ffmpeg or the module.
TEST(Qz7VpxEncoderApi, DefaultsAndErrorTexts)
{
    vpx_encoding_settings_t s;
    fill_default_settings(&s);
    EXPECT_EQ(s.g_timebase.num, 1);
    EXPECT_EQ(s.g_timebase.den, 1000);
    EXPECT_EQ(s.rc_max_quantizer, 63u);
    EXPECT_EQ(s.kf_max_dist, 128u);
    EXPECT_EQ(s.deadline, vpx_dl_good);
    EXPECT_STREQ(Qz7errTypeToChar(vpx_encoder_err_fail_encoding), "Failed to encoding");
    // The cast makes a value outside the enum, to reach the return after the switch.
    EXPECT_STREQ(Qz7errTypeToChar(static_cast<qz7_vpx_encoder_err_t>(42)), "Unknown err");
}

} // namespace
