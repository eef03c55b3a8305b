// The VP8 encoder adapter over the real VP8 module built beside the engine:
// its output read back by ffprobe and ffmpeg, its contract with the front.
#include "video/codec/MvxQz7Vp8Encoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gormdec/tests/FfmpegTool.h"
#include "platform/vpxenc/tests/VpxTestTools.h"
#include "video/codec/MvxModule.h"
#include "video/platform/MvxDef.h"

namespace {

constexpr uint32_t kW = 320, kH = 240, kFrames = 50;
// Bytes of one I420 picture: a full luma plane and two chroma planes of a quarter each, here 320 *
// 240 * 3 / 2 = 115200. The first factor is widened so that the product is formed in size_t.
constexpr size_t kPicture = size_t{kW} * kH * 3 / 2;

// Init refuses a null encoder sink, so the tests pass this one, which accepts both notices and
// keeps nothing.
class CNullEncoderSink : public IMvxEncoderSink
{
public:
    int32_t OnEncodeParamChanged(void*) override { return MVX_S_OK; }
    int32_t OnInputFrameRateChanged(float) override { return MVX_S_OK; }
};

struct COut
{
    std::vector<uint8_t> bytes;
    int32_t nalCount, codecType, streamId;
};

class CRecordingDataSink : public IMvxDataSink
{
public:
    int32_t OnOutputData(CMvxEncoderOutput& o) override
    {
        // The bytes are copied, so the recorded outputs do not depend on what happens to the
        // encoder's buffer after the call.
        outs.push_back({std::vector<uint8_t>(o.pDataStream, o.pDataStream + o.nTotalLen), o.nal_count,
                        static_cast<int32_t>(o.codec_type), o.stream_id});
        return MVX_S_OK;
    }
    std::vector<COut> outs;
};

CMvxEncodeParam Param(uint32_t w, uint32_t h, int32_t bitrate, int32_t rcMode)
{
    CMvxEncodeParam p;
    // Fields not set below are zero. Index 0 is the one entry filled in the per-stream arrays,
    // which goes with mode_num 1.
    std::memset(static_cast<void*>(&p), 0, sizeof p);
    p.dwCodecType = videoCodecVp8;
    p.input_video_type = MvxI420;
    p.mode_num = 1;
    p.encode_width[0] = w;
    p.encode_height[0] = h;
    p.encode_frame_rate[0] = 30.0f;
    p.max_target_bitrate[0] = bitrate;
    p.rc_mode = rcMode;
    return p;
}

MvxVideoFormat Format(uint32_t w, uint32_t h, MvxVideoType type = MvxI420)
{
    MvxVideoFormat f{};
    f.video_type = type;
    f.width = w;
    f.height = h;
    f.frame_rate = 30.0f;
    return f;
}

class MvxQz7Vp8EncoderTest : public ::testing::Test
{
protected:
    void SetUp() override { MvxSetModuleDir(REAL_MODULE_DIR); }
    // The folder is a process-wide setting, so it is reset for the tests that follow.
    void TearDown() override { MvxSetModuleDir(nullptr); }
};

// The converter's transcoder asks for rate-control mode 0 and bit rate 0.
TEST_F(MvxQz7Vp8EncoderTest, FiftyFramesDecodeWithFfmpeg)
{
    // A missing tool fails the test instead of skipping it.
    ASSERT_TRUE(gormtest::HaveTool("ffmpeg")) << "ffmpeg is needed";
    ASSERT_TRUE(gormtest::HaveTool("ffprobe")) << "ffprobe is needed";
    gormtest::CScratchDir dir;
    ASSERT_TRUE(dir.Ok());
    const std::string src = dir / "src.yuv";
    ASSERT_TRUE(gormtest::Run("ffmpeg -v error -f lavfi -i testsrc2=size=320x240:rate=30 -frames:v 50 "
                              "-pix_fmt yuv420p -f rawvideo -y " + src));
    std::vector<uint8_t> yuv = gormtest::ReadFile(src);
    // The encode loop steps through this buffer by i * kPicture, so the size of 50 * 115200 =
    // 5760000 bytes is settled before any frame is read from it.
    ASSERT_EQ(yuv.size(), kPicture * kFrames);

    // Both sinks are declared before the encoder and are therefore destroyed after it, so the
    // pointers it was given stay valid for its whole life.
    CNullEncoderSink encSink;
    CRecordingDataSink dataSink;
    CMvxQz7Vp8Encoder enc;
    CMvxEncodeParam p = Param(kW, kH, 0, 0);
    ASSERT_EQ(enc.Init(&p, &encSink, 1), MVX_S_OK);
    // A repeated Init on a running adapter is accepted and opens no second codec: the count stays
    // 1.
    EXPECT_EQ(enc.Init(&p, &encSink, 1), MVX_S_OK);
    EXPECT_EQ(enc.GetCodecNum(), 1);
    enc.SetDataSink(&dataSink);
    for (uint32_t i = 0; i < kFrames; ++i) {
        // The format is built anew for each frame because EncodeFrame can write to it, as the
        // frame rate check in ContractWithTheFront shows.
        MvxVideoFormat f = Format(kW, kH);
        ASSERT_EQ(enc.EncodeFrame(f, yuv.data() + i * kPicture, static_cast<int>(kPicture)), MVX_S_OK);
    }
    // On the first start of an adapter in mode 0 no frame is dropped; RestartedAdapterPacesFrames
    // shows the other behaviour.
    ASSERT_EQ(dataSink.outs.size(), kFrames);
    std::vector<std::vector<uint8_t>> frames;
    for (const COut& o : dataSink.outs) {
        EXPECT_EQ(o.nalCount, 0);
        EXPECT_EQ(o.codecType, videoCodecVp8);
        EXPECT_EQ(o.streamId, 0);
        EXPECT_FALSE(o.bytes.empty());
        frames.push_back(o.bytes);
    }
    EXPECT_EQ(enc.Uninit(), MVX_S_OK);
    EXPECT_EQ(enc.GetCodecNum(), 0);

    const std::string ivf = dir / "out.ivf";
    // The encoder gives bare VP8 frames, which carry no sizes or times for a file reader. The IVF
    // wrapping adds them so that the tools can split the stream.
    gormtest::WriteFile(ivf, vpxtest::WrapIvf(frames, kW, kH, 30));
    EXPECT_EQ(vpxtest::Capture("ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height "
                               "-of csv=p=0 " + ivf),
              "vp8,320,240\n");
    // With -v error the tool prints only problems, and -xerror makes it stop at one, so empty
    // output means that the stream decoded throughout.
    EXPECT_EQ(vpxtest::Capture("ffmpeg -nostdin -v error -xerror -i " + ivf + " -f null -"), "");
}

TEST_F(MvxQz7Vp8EncoderTest, ContractWithTheFront)
{
    CNullEncoderSink encSink;
    CRecordingDataSink dataSink;
    CMvxQz7Vp8Encoder enc;
    std::vector<uint8_t> pic(kPicture, 100);
    CMvxEncodeParam p = Param(kW, kH, 300000, 0);
    MvxVideoFormat f = Format(kW, kH);

    // Before Init.
    EXPECT_EQ(enc.EncodeKeyFrame(), MVX_E_FAIL);
    EXPECT_EQ(enc.SetEncodeParam(&p, 1), MVX_E_POINTER);
    EXPECT_EQ(enc.EncodeFrame(f, pic.data(), static_cast<int>(pic.size())), MVX_E_POINTER);
    // Starts as another codec, so that the check proves the method wrote the value; it answers
    // without Init.
    MvxVideoCodecType type = videoCodecH264SVC;
    EXPECT_EQ(enc.GetCodecType(type, 3), MVX_S_OK);
    EXPECT_EQ(type, videoCodecVp8);
    // These two refusals must leave the adapter usable, since the Init after them has to succeed.
    EXPECT_EQ(enc.Init(&p, nullptr, 1), MVX_E_INVALIDARG);
    EXPECT_EQ(enc.Init(nullptr, &encSink, 1), MVX_E_POINTER);

    ASSERT_EQ(enc.Init(&p, &encSink, 1), MVX_S_OK);
    enc.SetDataSink(&dataSink);
    EXPECT_EQ(enc.EncodeFrame(f, nullptr, 10), MVX_E_INVALIDARG);
    EXPECT_EQ(enc.EncodeFrame(f, pic.data(), 0), MVX_E_INVALIDARG);
    // A rate of 5 is raised to 6 in the caller's own structure, and the frame is still encoded.
    // The next call passes the raised rate on.
    f.frame_rate = 5.0f;
    EXPECT_EQ(enc.EncodeFrame(f, pic.data(), static_cast<int>(pic.size())), MVX_S_OK);
    EXPECT_EQ(f.frame_rate, 6.0f);
    // This only places a request; the key frame comes out of the next EncodeFrame, as the second
    // output. The two refused calls above gave none.
    EXPECT_EQ(enc.EncodeKeyFrame(), MVX_S_OK);
    EXPECT_EQ(enc.EncodeFrame(f, pic.data(), static_cast<int>(pic.size())), MVX_S_OK);
    ASSERT_EQ(dataSink.outs.size(), 2u);
    // A VP8 key frame has bit 0 of its first byte clear.
    EXPECT_EQ(dataSink.outs[1].bytes[0] & 1, 0);

    // Mode 3 is taken by the running encoder, but the change to mode 0 after it is refused. The
    // encoder goes on working, as the later frame shows.
    CMvxEncodeParam cq = Param(kW, kH, 300000, 3);
    EXPECT_EQ(enc.SetEncodeParam(&cq, 1), MVX_S_OK);
    CMvxEncodeParam quality = Param(kW, kH, 300000, 0);
    EXPECT_EQ(enc.SetEncodeParam(&quality, 1), MVX_E_FAIL);
    EXPECT_EQ(enc.SetEncodeParam(nullptr, 1), MVX_E_POINTER);
    // An unsupported input type is refused by the mapping, and the frame is
    // still handed to the module as it stands.
    MvxVideoFormat yuy2 = Format(kW, kH, MvxYUY2);
    EXPECT_EQ(enc.EncodeFrame(yuy2, pic.data(), static_cast<int>(pic.size())), MVX_S_OK);
    EXPECT_EQ(dataSink.outs.size(), 3u);

}

TEST_F(MvxQz7Vp8EncoderTest, AnswersOnlyTheEncoderFace)
{
    // Made on the heap because the last Release destroys it. AddRef gives 1 and the answered query
    // 2, so the releases return 1 and 0; a reference added by the refused query would show up
    // there.
    auto* enc = new CMvxQz7Vp8Encoder;
    enc->AddRef();
    void* face = nullptr;
    ASSERT_EQ(enc->QueryInterface(MVXIID_IMvxEncoder, &face), static_cast<uint32_t>(MVX_S_OK));
    EXPECT_EQ(face, static_cast<IMvxEncoder*>(enc));
    EXPECT_NE(enc->QueryInterface(MVXIID_IMvxEncoderLTR, &face), static_cast<uint32_t>(MVX_S_OK));
    EXPECT_EQ(enc->Release(), 1u);
    EXPECT_EQ(enc->Release(), 0u);
}

// A restarted adapter works for real-time use: frames arriving at once are
// paced, but a requested key frame always goes through.
TEST_F(MvxQz7Vp8EncoderTest, RestartedAdapterPacesFrames)
{
    CNullEncoderSink encSink;
    CRecordingDataSink dataSink;
    CMvxQz7Vp8Encoder enc;
    CMvxEncodeParam p = Param(176, 144, 100000, 1);
    ASSERT_EQ(enc.Init(&p, &encSink, 1), MVX_S_OK);
    ASSERT_EQ(enc.Uninit(), MVX_S_OK);
    ASSERT_EQ(enc.Init(&p, &encSink, 1), MVX_S_OK);
    enc.SetDataSink(&dataSink);
    std::vector<uint8_t> pic(176 * 144 * 3 / 2, 80);
    MvxVideoFormat f = Format(176, 144);
    // A frame dropped by the pacing also answers MVX_S_OK, so the loss can be seen only in the
    // number of outputs. That number depends on the speed of the machine, hence the bounds instead
    // of an exact value.
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(enc.EncodeFrame(f, pic.data(), static_cast<int>(pic.size())), MVX_S_OK);
    const size_t paced = dataSink.outs.size();
    EXPECT_GE(paced, 1u);
    EXPECT_LT(paced, 10u);
    ASSERT_EQ(enc.EncodeKeyFrame(), MVX_S_OK);
    ASSERT_EQ(enc.EncodeFrame(f, pic.data(), static_cast<int>(pic.size())), MVX_S_OK);
    ASSERT_EQ(dataSink.outs.size(), paced + 1);
    EXPECT_EQ(dataSink.outs.back().bytes[0] & 1, 0);
}

TEST_F(MvxQz7Vp8EncoderTest, ZeroSizeStartsAtQcif)
{
    CNullEncoderSink encSink;
    CRecordingDataSink dataSink;
    CMvxQz7Vp8Encoder enc;
    CMvxEncodeParam p = Param(0, 0, 300000, 0);
    ASSERT_EQ(enc.Init(&p, &encSink, 1), MVX_S_OK);
    enc.SetDataSink(&dataSink);
    std::vector<uint8_t> pic(176 * 144 * 3 / 2, 50);
    MvxVideoFormat f = Format(176, 144);
    ASSERT_EQ(enc.EncodeFrame(f, pic.data(), static_cast<int>(pic.size())), MVX_S_OK);
    ASSERT_EQ(dataSink.outs.size(), 1u);
    const std::vector<uint8_t>& k = dataSink.outs[0].bytes;
    // The start of a VP8 key frame takes ten bytes, with width and height in bytes 6 to 9, low
    // byte first. The upper two bits of each pair hold a scale, which 0x3fff masks off: 0xB0, 0x00
    // gives 176.
    ASSERT_GE(k.size(), 10u);
    EXPECT_EQ((k[6] | k[7] << 8) & 0x3fff, 176);
    EXPECT_EQ((k[8] | k[9] << 8) & 0x3fff, 144);
}

// A size the module refuses fails Init and gives the module use back; a
// second Init on the same adapter fails as well.
TEST_F(MvxQz7Vp8EncoderTest, RefusedSizeFailsInitAndGivesTheModuleBack)
{
    CNullEncoderSink encSink;
    // The count is compared with its earlier value, so the check does not rely on the module being
    // unused elsewhere.
    const int usesBefore = g_Vp8EncModuleRefCount;
    CMvxQz7Vp8Encoder enc;
    // VP8 stores a side in 14 bits, at most 16383, so 16384 is the first width that does not fit.
    CMvxEncodeParam p = Param(16384, kH, 300000, 1);
    EXPECT_EQ(enc.Init(&p, &encSink, 1), -1);
    EXPECT_EQ(g_Vp8EncModuleRefCount, usesBefore);
    EXPECT_EQ(enc.GetCodecNum(), 0);
    EXPECT_EQ(enc.Init(&p, &encSink, 1), -1);
    EXPECT_EQ(g_Vp8EncModuleRefCount, usesBefore);
    std::vector<uint8_t> pic(kPicture, 0);
    MvxVideoFormat f = Format(kW, kH);
    // After a failed Init a frame is answered with MVX_E_FAIL, not with the MVX_E_POINTER of an
    // adapter that was never initialised.
    EXPECT_EQ(enc.EncodeFrame(f, pic.data(), static_cast<int>(pic.size())), MVX_E_FAIL);
}

TEST_F(MvxQz7Vp8EncoderTest, MissingModuleFailsInitAndEveryFrame)
{
    gormtest::CScratchDir empty;
    // Replaces the folder chosen in SetUp by one without modules; TearDown resets it.
    MvxSetModuleDir((empty / "").c_str());
    CNullEncoderSink encSink;
    CMvxQz7Vp8Encoder enc;
    CMvxEncodeParam p = Param(kW, kH, 300000, 1);
    EXPECT_EQ(enc.Init(&p, &encSink, 1), MVX_E_FAIL);
    std::vector<uint8_t> pic(kPicture, 0);
    MvxVideoFormat f = Format(kW, kH);
    EXPECT_EQ(enc.EncodeFrame(f, pic.data(), static_cast<int>(pic.size())), MVX_E_FAIL);
    EXPECT_EQ(enc.GetCodecNum(), 0);
}

} // namespace
