// The H.264 encoder adapter and the encoder front over the real encoder
// module: the parameter translation, the output records and their stream
// masks, key frames and refusals; ffmpeg decodes what comes out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gormdec/tests/FfmpegTool.h"
#include "video/codec/MvxH264SvcEncoder.h"
#include "video/codec/MvxModule.h"
#include "video/codec/MvxVideoEncoder.h"
#include "video/rtp/MvxFBMsg.h"

// Forwards to two members of the adapter so that tests can check the translation itself instead of
// inferring it from the bitstream. The pointer from GetSvcEncodingParam refers to the adapter's
// own record, not a snapshot, so read it after the call under test and before the last Release.
struct CMvxH264SvcEncoderTestPeer
{
    static const SVCEncodingParam* GetSvcEncodingParam(const CMvxH264SvcEncoder& e)
    {
        return e.GetSvcEncodingParam();
    }
    static int VideoTypeToVideoFormat(MvxVideoType& t) { return CMvxH264SvcEncoder::VideoTypeToVideoFormat(t); }
};

using gormtest::CScratchDir;

namespace {

class CRecordingEncoderSink : public IMvxEncoderSink
{
public:
    // Stores only the address it is given. The record behind it belongs to the encoder, so m_pLast
    // is good for comparing addresses while that encoder is alive.
    int32_t OnEncodeParamChanged(void* p) override
    {
        ++m_nParamChanged;
        m_pLast = p;
        return 0;
    }
    int32_t OnInputFrameRateChanged(float) override { return 0; }
    int m_nParamChanged = 0;
    void* m_pLast = nullptr;
};

// One output as it left the encoder, with a copy of its bytes.
struct COutput
{
    // The copied record still holds the pDataStream pointer from the time of the call; tests must
    // read the payload from bytes, not through that pointer.
    CMvxEncoderOutput rec;
    std::vector<uint8_t> bytes;
};

class CRecordingDataSink : public IMvxDataSink
{
public:
    // The bytes are copied inside the call because the pointer is only relied on until it returns.
    // In desktop sharing this runs on the module's thread and there is no lock here, so a test may
    // look at m_Outputs only once that thread has been drained.
    int32_t OnOutputData(CMvxEncoderOutput& o) override
    {
        COutput c{o, std::vector<uint8_t>(o.pDataStream, o.pDataStream + o.nTotalLen)};
        m_Outputs.push_back(c);
        return 0;
    }
    std::vector<COutput> m_Outputs;
};

// Each inner list must hold all four numbers, since they are read by position without a check. The
// order of the lists becomes mode_idx, so tests list the smallest mode first and the top mode
// last.
CMvxEncodeParam Modes(std::vector<std::vector<int>> modes) // width, height, fps, bit/s
{
    CMvxEncodeParam p{};
    p.dwCodecType = videoCodecH264SVC;
    p.input_video_type = MvxI420;
    p.mode_num = static_cast<int32_t>(modes.size());
    for (size_t i = 0; i < modes.size(); ++i) {
        p.mode_idx[i] = static_cast<int32_t>(i);
        p.encode_width[i] = static_cast<uint32_t>(modes[i][0]);
        p.encode_height[i] = static_cast<uint32_t>(modes[i][1]);
        p.encode_frame_rate[i] = static_cast<float>(modes[i][2]);
        p.max_target_bitrate[i] = modes[i][3];
    }
    // Init also leaves rate control mode 1 in the adapter, so a test that wants to see this field
    // take effect has to set another value.
    p.rc_mode = 1;
    p.enable_long_term_reference = 1;
    return p;
}

class EncoderTest : public ::testing::Test
{
protected:
    // The module directory is set through a free function and so outlasts a single test. Setting
    // it before and clearing it after each test keeps a test that points it elsewhere from
    // affecting the next one.
    void SetUp() override { MvxSetModuleDir(REAL_MODULE_DIR); }
    void TearDown() override { MvxSetModuleDir(nullptr); }
};

// Feeds one grey I420 picture of the size so the adapter takes it as the
// capture format.
int32_t Feed(IMvxEncoder& e, uint32_t w, uint32_t h, MvxVideoType type = MvxI420)
{
    // Four bytes per pixel cover the 32-bit formats as well as I420: 320x180 gets 230416 bytes
    // where I420 needs 86400. The extra 16 keep the buffer non-empty for a zero width, so a
    // refusal then comes from the size and not from an empty buffer.
    std::vector<uint8_t> pic(static_cast<size_t>(w) * h * 4 + 16, 128);
    MvxVideoFormat f{type, w, h, 30.0f, 0};
    return e.EncodeFrame(f, pic.data(), static_cast<int>(pic.size()));
}

// Each case goes through Init, the application type, SetEncodeParam and one fed picture before the
// module record is read. The picture is needed because the expected layers depend on the capture
// size as well as on the requested modes.
TEST_F(EncoderTest, TranslationOfTheEncodeParameters)
{
    struct Layer
    {
        // Expected layer after the fit to the capture. With a capture 320 wide, a requested width
        // of 352 is kept and 354 is cut to 320. A mode that is dropped has no entry here: 1280x720
        // over a 640x360 capture leaves one layer, whose bitrate rises from 300000 to 400000.
        int w, h, bitrate, sliceMode;
        // With several modes the layer rates are halvings of the top rate: 5, 10 and 30 fps asked
        // give 6, 12 and 24, that is 24/4, 24/2 and 24. A single mode at 15 or 18 fps keeps its
        // own rate.
        float fps;
    };
    struct Case
    {
        const char* name;
        CMvxEncodeParam param;
        uint32_t capW, capH;
        // 15 fps and exactly 18 fps give 2 temporal layers and 24 fps gives 3, so 18 still counts
        // to the lower group.
        int temporal;
        float fps;
        // Equals the sum of the bitrates of the layers that remain, for example 100000 + 200000 +
        // 500000 = 800000, not the sum of what was requested.
        int target;
        std::vector<Layer> layers;
    };
    CMvxEncodeParam slices = Modes({{160, 90, 24, 100000}, {320, 180, 24, 200000}, {640, 360, 24, 500000}});
    slices.enable_multiple_slice = true;
    CMvxEncodeParam periodic = Modes({{320, 180, 15, 200000}});
    periodic.idr_interval = 120;
    // The copy has to be taken before the flag is set on the next line. It keeps idr_interval 120
    // with the flag off, which shows that the interval alone does not switch periodic intra on.
    CMvxEncodeParam noPeriodic = periodic;
    periodic.enable_periodic_intra = true;
    // Fields of the packed module record are read through a copy (unary +).
    // The capture rate stays at the adapter's 24 fps outside real-time use.
    const Case kCases[] = {
        {"second mode larger than the capture raises the first",
         Modes({{640, 360, 24, 300000}, {1280, 720, 24, 900000}}), 640, 360, 3, 24.0f, 400000,
         {{640, 360, 400000, 0, 24.0f}}},
        {"first mode larger than the capture takes the capture size", Modes({{640, 360, 24, 300000}}), 320, 180, 3,
         24.0f, 300000, {{320, 180, 300000, 0, 24.0f}}},
        {"32 pixels wider still encoded", Modes({{352, 180, 24, 300000}}), 320, 180, 3, 24.0f, 300000,
         {{352, 180, 300000, 0, 24.0f}}},
        {"33 pixels wider cut to the capture", Modes({{354, 180, 24, 300000}}), 320, 180, 3, 24.0f, 300000,
         {{320, 180, 300000, 0, 24.0f}}},
        {"15 fps asked: 2 temporal layers", Modes({{320, 180, 15, 200000}}), 320, 180, 2, 15.0f, 200000,
         {{320, 180, 200000, 0, 15.0f}}},
        {"exactly 18 fps: 2 temporal layers", Modes({{320, 180, 18, 200000}}), 320, 180, 2, 18.0f, 200000,
         {{320, 180, 200000, 0, 18.0f}}},
        {"dyadic layer rates", Modes({{160, 90, 5, 100000}, {320, 180, 10, 200000}, {640, 360, 30, 500000}}), 640,
         360, 3, 24.0f, 800000,
         {{160, 90, 100000, 0, 6.0f}, {320, 180, 200000, 0, 12.0f}, {640, 360, 500000, 0, 24.0f}}},
        {"multiple slices on the top mode", slices, 640, 360, 3, 24.0f, 800000,
         {{160, 90, 100000, 0, 24.0f}, {320, 180, 200000, 0, 24.0f}, {640, 360, 500000, 1, 24.0f}}},
        {"periodic intra", periodic, 320, 180, 2, 15.0f, 200000, {{320, 180, 200000, 0, 15.0f}}},
        {"no periodic intra", noPeriodic, 320, 180, 2, 15.0f, 200000, {{320, 180, 200000, 0, 15.0f}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CRecordingEncoderSink sink;
        CMvxH264SvcEncoder* enc = new CMvxH264SvcEncoder;
        enc->AddRef();
        // The table is const while Init and SetEncodeParam take a pointer to a mutable record, so
        // each case works on its own copy.
        CMvxEncodeParam p = c.param;
        ASSERT_EQ(enc->Init(&p, &sink, 1), MVX_S_OK);
        MvxAppType app = MVX_TRANSCODING_APP;
        ASSERT_EQ(enc->SetOption(ENCODER_CONFIG_REALTIME_APP, &app), MVX_S_OK);
        ASSERT_EQ(enc->SetEncodeParam(&p, 1), MVX_S_OK);
        ASSERT_EQ(Feed(*enc, c.capW, c.capH), MVX_S_OK);
        const SVCEncodingParam& P = *CMvxH264SvcEncoderTestPeer::GetSvcEncodingParam(*enc);
        // EXPECT_EQ binds its arguments to references, which a packed field does not allow; the
        // plus sign yields a temporary that can be bound.
        EXPECT_EQ(+P.pic_width, static_cast<int32_t>(c.capW));
        EXPECT_EQ(+P.input_csp, videoFormatI420);
        EXPECT_EQ(+P.temporal_layer_num, c.temporal);
        EXPECT_FLOAT_EQ(+P.frame_rate, c.fps);
        EXPECT_EQ(+P.target_bitrate, c.target);
        // The interval reaches the module only together with the flag; in the other cases the
        // period must be 0.
        EXPECT_EQ(+P.intra_period, p.enable_periodic_intra ? 120 : 0);
        // Fatal on a mismatch, because the loop below indexes both layer lists with this count.
        ASSERT_EQ(+P.spatial_layer_num, static_cast<int32_t>(c.layers.size()));
        for (size_t i = 0; i < c.layers.size(); ++i) {
            SCOPED_TRACE(i);
            const SpatialLayerConfig& l = P.spatial_layers[i];
            EXPECT_EQ(+l.video_width, c.layers[i].w);
            EXPECT_EQ(+l.video_height, c.layers[i].h);
            EXPECT_EQ(+l.spatial_bitrate, c.layers[i].bitrate);
            EXPECT_FLOAT_EQ(+l.frame_rate, c.layers[i].fps);
            EXPECT_EQ(+l.slice_cfg.slice_mode, c.layers[i].sliceMode);
            // The slice count is compared only where slicing is expected. In the case with
            // multiple slices that is the 640x360 layer alone; the two lower ones stay at mode 0.
            if (c.layers[i].sliceMode == 1) {
                EXPECT_EQ(+l.slice_cfg.slice_argument.slice_num, 4);
            }
        }
        // The sink must have been handed the adapter's own record, so addresses are compared
        // rather than contents.
        EXPECT_EQ(sink.m_pLast, static_cast<const void*>(&P));
        enc->Uninit();
        enc->Release();
    }
}

// For the six RGB types, the plain type has the same number as its Flip variant with the top bit
// set: MvxRGB24Flip is 1 and MvxRGB24 is 0x80000001. Types that describe no raw picture map to 0.
TEST_F(EncoderTest, PixelTypeTable)
{
    struct Case
    {
        MvxVideoType type;
        // Unsigned, because values with the top bit set would be negative as the int that the
        // function returns; the check casts the result to match.
        uint32_t csp;
    } const kCases[] = {
        {MvxRGB24, 0x80000001u},     {MvxI420, 23},           {MvxYUY2, 20},          {MvxBGR24, 0x80000005u},
        {MvxYV12, 24},               {MvxRGB24Flip, 1},       {MvxBGR24Flip, 5},      {MvxRGBA32, 0x80000002u},
        {MvxBGRA32, 0x80000006u},    {MvxARGB32, 0x80000008u}, {MvxABGR32, 0x80000007u}, {MvxRGBA32Flip, 2},
        {MvxBGRA32Flip, 6},          {MvxARGB32Flip, 8},      {MvxABGR32Flip, 7},     {MvxRTPStream, 0},
        {MvxUnknown, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        // The function takes a non-const reference, so the const table entry cannot be passed
        // directly.
        MvxVideoType t = c.type;
        EXPECT_EQ(static_cast<uint32_t>(CMvxH264SvcEncoderTestPeer::VideoTypeToVideoFormat(t)), c.csp);
    }
}

TEST_F(EncoderTest, RateControlAfterInitIsBitRateWithoutPadding)
{
    CRecordingEncoderSink sink;
    CMvxH264SvcEncoder* enc = new CMvxH264SvcEncoder;
    enc->AddRef();
    CMvxEncodeParam p = Modes({{320, 180, 15, 200000}});
    // Both values are the opposite of what Init is expected to leave behind, so the checks can
    // tell the values Init sets from the caller's.
    p.rc_mode = 0;
    p.padding = 1;
    ASSERT_EQ(enc->Init(&p, &sink, 1), MVX_S_OK);
    EXPECT_EQ(+CMvxH264SvcEncoderTestPeer::GetSvcEncodingParam(*enc)->rc_mode, 1);
    EXPECT_EQ(+CMvxH264SvcEncoderTestPeer::GetSvcEncodingParam(*enc)->padding_flag, 0);
    // Only this call carries the caller's rate control and padding over. No picture is needed for
    // these two fields, unlike for the layer sizes.
    ASSERT_EQ(enc->SetEncodeParam(&p, 1), MVX_S_OK);
    EXPECT_EQ(+CMvxH264SvcEncoderTestPeer::GetSvcEncodingParam(*enc)->rc_mode, 0);
    EXPECT_EQ(+CMvxH264SvcEncoderTestPeer::GetSvcEncodingParam(*enc)->padding_flag, 1);
    enc->Release();
}

TEST_F(EncoderTest, BadInputIsRefused)
{
    CRecordingEncoderSink sink;
    CMvxH264SvcEncoder* enc = new CMvxH264SvcEncoder;
    enc->AddRef();
    CMvxEncodeParam p = Modes({{320, 180, 15, 200000}});
    // The two refused calls must leave the object usable, since the same encoder is then
    // initialised successfully.
    EXPECT_EQ(enc->Init(&p, nullptr, 1), MVX_E_INVALIDARG);
    EXPECT_EQ(enc->Init(nullptr, &sink, 1), MVX_E_POINTER);
    ASSERT_EQ(enc->Init(&p, &sink, 1), MVX_S_OK);
    MvxAppType app = MVX_TRANSCODING_APP;
    ASSERT_EQ(enc->SetOption(ENCODER_CONFIG_REALTIME_APP, &app), MVX_S_OK);
    // Exactly one 320x180 I420 picture, 86400 bytes. This is the smallest length accepted below;
    // one byte less is refused.
    std::vector<uint8_t> pic(320 * 180 * 3 / 2, 0);
    MvxVideoFormat f{MvxI420, 320, 180, 15.0f, 0};
    // Pointer and length are made invalid one at a time, so each check is shown to work without
    // the other.
    EXPECT_EQ(enc->EncodeFrame(f, nullptr, 100), MVX_E_INVALIDARG);
    EXPECT_EQ(enc->EncodeFrame(f, pic.data(), 0), MVX_E_INVALIDARG);
    EXPECT_EQ(enc->EncodeFrame(f, pic.data(), static_cast<int>(pic.size()) - 1), MVX_E_INVALIDARG);
    EXPECT_EQ(enc->EncodeFrame(f, pic.data(), static_cast<int>(pic.size())), MVX_S_OK);
    // An odd capture size and a stream type are refused by the translation;
    // no picture reaches the module afterwards.
    EXPECT_EQ(Feed(*enc, 321, 180), MVX_E_FAIL);
    EXPECT_EQ(Feed(*enc, 0, 180), MVX_E_FAIL);
    EXPECT_EQ(Feed(*enc, 320, 180, MvxRTPStream), MVX_E_FAIL);
    // The refused stream type has left its table value 0 in the record. The good picture that
    // follows shows that the adapter recovers by translating again.
    EXPECT_EQ(+CMvxH264SvcEncoderTestPeer::GetSvcEncodingParam(*enc)->input_csp, 0);
    EXPECT_EQ(Feed(*enc, 320, 180), MVX_S_OK);
    EXPECT_EQ(enc->SetLTRRecoverRequest(nullptr), MVX_E_INVALIDARG);
    EXPECT_EQ(enc->OnDataDropped(FRAMEIDC_T0, 3, 0), MVX_S_OK);
    enc->Release();

    CMvxVideoEncoder* front = new CMvxVideoEncoder;
    front->AddRef();
    // An unsupported codec type must fail before an encoder is added, hence the count of 0 after
    // each attempt on the same front.
    for (MvxVideoCodecType t : {videoCodecH263, videoCodecH264RL}) {
        CMvxEncodeParam bad = p;
        bad.dwCodecType = t;
        EXPECT_EQ(front->Init(&bad, &sink, 1), MVX_E_INVALID_PARAMS);
        EXPECT_EQ(front->GetCodecNum(), 0);
    }
    EXPECT_EQ(front->Init(nullptr, &sink, 1), MVX_E_POINTER);
    EXPECT_EQ(front->SetEncodeParam(nullptr, 1), MVX_E_POINTER);
    front->Release();
}

// The front passes on what its encoder reports: a refused picture, option
// or pause picture is not turned into success, and a front without an
// encoder encodes nothing.
TEST_F(EncoderTest, FrontReportsWhatItsEncoderRefuses)
{
    CRecordingEncoderSink sink;
    CMvxEncodeParam p = Modes({{320, 180, 15, 200000}});
    CMvxVideoEncoder* front = new CMvxVideoEncoder;
    front->AddRef();
    std::vector<uint8_t> pic(320 * 180 * 3 / 2, 0);
    MvxVideoFormat f{MvxI420, 320, 180, 15.0f, 0};
    unsigned char* out = nullptr;
    unsigned int outLen = 0;
    MvxAppType app = MVX_TRANSCODING_APP;
    // Before Init the front holds no encoder to pass these calls to, so a valid picture and a
    // valid option both fail.
    EXPECT_EQ(front->EncodeFrame(f, pic.data(), static_cast<int>(pic.size())), MVX_E_FAIL);
    EXPECT_EQ(front->SetOption(ENCODER_CONFIG_REALTIME_APP, &app), MVX_E_FAIL);

    ASSERT_EQ(front->Init(&p, &sink, 1), MVX_S_OK);
    EXPECT_EQ(front->SetOption(ENCODER_CONFIG_REALTIME_APP, &app), MVX_S_OK);
    // The same option has just been accepted with a value, so the failure is due to the null
    // pointer alone.
    EXPECT_EQ(front->SetOption(ENCODER_CONFIG_REALTIME_APP, nullptr), -1);
    EXPECT_EQ(front->SetEncodeParam(&p, 1), MVX_S_OK);
    EXPECT_EQ(front->EncodeFrame(f, nullptr, 100), MVX_E_INVALIDARG);
    EXPECT_EQ(front->EncodeFrame(f, pic.data(), static_cast<int>(pic.size()) - 1), MVX_E_INVALIDARG);
    EXPECT_EQ(front->EncodeFrame(f, pic.data(), static_cast<int>(pic.size())), MVX_S_OK);
    // The refused call comes first with out still null, so the non-null pointer checked further
    // down is the result of the accepted call.
    EXPECT_EQ(front->GetPauseFrame(f, nullptr, 100, &out, outLen), MVX_E_INVALIDARG);
    EXPECT_EQ(front->GetPauseFrame(f, pic.data(), static_cast<int>(pic.size()), &out, outLen), MVX_S_OK);
    EXPECT_NE(out, nullptr);
    EXPECT_GT(outLen, 0u);
    front->Uninit();
    front->Release();
}

// An encoder that cannot start (its module is not in the folder) is
// reported by the front's Init; the adapter gives its module reference back,
// so the next front with the module in place starts.
TEST_F(EncoderTest, FrontReportsAnEncoderThatDoesNotStart)
{
    CRecordingEncoderSink sink;
    CMvxEncodeParam p = Modes({{320, 180, 30, 200000}});
    MvxSetModuleDir("/nonexistent/");
    CMvxVideoEncoder* front = new CMvxVideoEncoder;
    front->AddRef();
    EXPECT_NE(front->Init(&p, &sink, 1), MVX_S_OK);
    // The encoder that failed to start stays in the front's list, so Uninit is still needed after
    // a failed Init.
    EXPECT_EQ(front->GetCodecNum(), 1);
    front->Uninit();
    front->Release();

    MvxSetModuleDir(REAL_MODULE_DIR);
    front = new CMvxVideoEncoder;
    front->AddRef();
    EXPECT_EQ(front->Init(&p, &sink, 1), MVX_S_OK);
    front->Uninit();
    front->Release();
}

// The converter's request: two modes, 2 spatial x 3 temporal layers,
// through the front to a data sink. Every record carries its mode and the
// stream mask of its layer; the base layer alone decodes.
TEST_F(EncoderTest, FrontOutputsCarryModesAndStreamMasks)
{
    // A missing ffmpeg fails the test instead of skipping it, as both the source pictures and the
    // final decode depend on it.
    ASSERT_TRUE(gormtest::HaveTool("ffmpeg"));
    CScratchDir dir;
    ASSERT_TRUE(dir.Ok());
    const int w = 320, h = 240, frames = 100;
    const std::string raw = dir / "src.yuv";
    ASSERT_TRUE(gormtest::Run("ffmpeg -y -f lavfi -i testsrc2=size=320x240:rate=30 -frames:v 100 -pix_fmt yuv420p "
                              "-f rawvideo " + raw));
    const std::vector<uint8_t> src = gormtest::ReadFile(raw);
    // 320x240 I420 takes 115200 bytes per picture, so 100 frames give 11520000. A short file would
    // make the encode loop read past the end of src.
    ASSERT_EQ(src.size(), static_cast<size_t>(frames) * w * h * 3 / 2);

    CRecordingEncoderSink sink;
    CRecordingDataSink data;
    CMvxVideoEncoder* front = new CMvxVideoEncoder;
    front->AddRef();
    CMvxEncodeParam p = Modes({{160, 120, 30, 150000}, {320, 240, 30, 400000}});
    ASSERT_EQ(front->Init(&p, &sink, 1), MVX_S_OK);
    EXPECT_EQ(front->GetCodecNum(), 1);
    MvxAppType app = MVX_TRANSCODING_APP;
    front->SetOption(ENCODER_CONFIG_REALTIME_APP, &app);
    front->SetEncodeParam(&p, 1);
    // The sink has to be in place before the first picture, or the first parameter sets and the
    // IDR would be missing from the collected base stream.
    front->SetDataSink(&data);
    for (int f = 0; f < frames; ++f) {
        // Steps of 33 give each frame its own time stamp, which is how the records are matched to
        // their source frame later.
        MvxVideoFormat fmt{MvxI420, static_cast<uint32_t>(w), static_cast<uint32_t>(h), 30.0f,
                           static_cast<uint32_t>(f * 33)};
        front->EncodeFrame(fmt, const_cast<uint8_t*>(src.data()) + static_cast<size_t>(w) * h * 3 / 2 * f,
                           w * h * 3 / 2);
        // The request is made after frame 50 has been encoded, so it takes effect on frame 51.
        if (f == 50)
            front->EncodeKeyFrame();
    }
    EXPECT_EQ(sink.m_nParamChanged, 0); // the front keeps these to itself

    std::vector<uint8_t> base;
    // vcl counts picture records per mode. paramSets counts records that start with a parameter
    // set or SEI, not single NAL units.
    int vcl[2] = {0, 0}, paramSets = 0;
    for (size_t i = 0; i < data.m_Outputs.size(); ++i) {
        const CMvxEncoderOutput& o = data.m_Outputs[i].rec;
        SCOPED_TRACE(i);
        EXPECT_EQ(o.codec_type, videoCodecH264SVC);
        EXPECT_EQ(o.nStartByteCount, 4);
        EXPECT_EQ(o.max_priority, 15);
        EXPECT_EQ(o.eFrame_Idc, FRAMEIDC_INVALID);
        int sum = 0;
        // A record can hold several NAL units; their lengths must add up to the total, with no
        // bytes left over between them.
        for (int n = 0; n < o.nal_count; ++n)
            sum += o.nLen[n];
        EXPECT_EQ(sum, o.nTotalLen);
        // The start code takes four bytes, so byte 4 is the NAL header and its low five bits are
        // the type. In H.264, 7 is an SPS, 8 a PPS and 6 SEI. Only the first unit of the record is
        // looked at.
        const uint8_t nalType = data.m_Outputs[i].bytes[4] & 0x1F;
        if (nalType == 7 || nalType == 8 || nalType == 6) {
            // All four stream bits are set because parameter sets are needed whichever layer a
            // receiver takes. They do not end a frame, so lastFlag stays off.
            EXPECT_EQ(o.stream_id, 15);
            EXPECT_FALSE(o.lastFlag);
            ++paramSets;
        } else {
            ASSERT_TRUE(o.mode_idx == 0 || o.mode_idx == 1);
            // Mode 0 has bit 0. Mode 1 is the top mode and takes the remaining bits as well: 2 + 4
            // + 8 = 14.
            EXPECT_EQ(o.stream_id, o.mode_idx == 0 ? 1 : 14);
            EXPECT_TRUE(o.lastFlag);
            ++vcl[o.mode_idx];
        }
        // The base layer needs the shared records too; without the parameter sets its pictures
        // could not be decoded.
        if (o.stream_id == 15 || o.mode_idx == 0)
            base.insert(base.end(), data.m_Outputs[i].bytes.begin(), data.m_Outputs[i].bytes.end());
        // The key-frame request makes the next frame an IDR.
        if (i > 0 && o.time_stamp == 51 * 33) {
            // Frame 51 has time stamp 51 * 33 = 1683. The check covers each record with that
            // stamp, parameter sets and both modes alike.
            EXPECT_EQ(o.frameType, videoFrameTypeIDR);
        }
    }
    // One picture record per mode and input frame, so neither layer may skip a frame or split it
    // over two records.
    EXPECT_EQ(vcl[0], frames);
    EXPECT_EQ(vcl[1], frames);
    EXPECT_GE(paramSets, 2); // the first frame and the requested IDR

    const std::string es = dir / "base.h264", out = dir / "base.yuv";
    gormtest::WriteFile(es, base);
    ASSERT_TRUE(gormtest::Run("ffmpeg -y -f h264 -i " + es + " -f rawvideo -pix_fmt yuv420p " + out));
    // 160x120 I420 is 28800 bytes, so 100 frames make 2880000. The size shows both that no frame
    // was lost and that the pictures have the base layer's dimensions.
    EXPECT_EQ(gormtest::ReadFile(out).size(), static_cast<size_t>(frames) * 160 * 120 * 3 / 2);

    front->Uninit();
    EXPECT_EQ(front->GetCodecNum(), 0);
    front->Release();
}

// Calls the front's output handler directly, with no encoder behind it, since the mask follows
// from the mode count and the mode index. Mode i gets the bit 1 << i and the last mode also takes
// the bits above it: of three modes, mode 2 gets 4 + 8 = 12, and a single mode gets 15. A record
// that arrives with 15 keeps it.
TEST_F(EncoderTest, FrontStreamMasks)
{
    struct Case
    {
        int totalMode, modeIdx, streamIn, streamOut;
    } const kCases[] = {
        {3, 0, 0, 1}, {3, 1, 0, 2}, {3, 2, 0, 12}, {1, 0, 0, 15}, {2, 1, 15, 15}, {4, 3, 0, 8}, {2, 1, 0, 14},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.totalMode * 10 + c.modeIdx);
        CMvxVideoEncoder* front = new CMvxVideoEncoder;
        front->AddRef();
        CRecordingDataSink data;
        front->SetDataSink(&data);
        // The case with four modes never sets parameters, so it also covers a front still at its
        // initial mode count, where mode 3 gets bit 8 alone.
        if (c.totalMode != 4) {
            CMvxEncodeParam p{};
            p.mode_num = c.totalMode;
            front->SetEncodeParam(&p, 1);
        }
        // A four-byte start code and the header of an IDR slice, the least that looks like a
        // picture record.
        uint8_t bytes[5] = {0, 0, 0, 1, 0x65};
        CMvxEncoderOutput o{};
        o.pDataStream = bytes;
        o.nTotalLen = 5;
        o.stream_id = c.streamIn;
        o.mode_idx = c.modeIdx;
        EXPECT_EQ(front->OnOutputData(o), MVX_S_OK);
        ASSERT_EQ(data.m_Outputs.size(), 1u);
        EXPECT_EQ(data.m_Outputs[0].rec.stream_id, c.streamOut);
        front->Release();
    }
}

TEST_F(EncoderTest, FrontForwardsLongTermReferenceRequests)
{
    CRecordingEncoderSink sink;
    CMvxVideoEncoder* front = new CMvxVideoEncoder;
    front->AddRef();
    CMvxEncodeParam p = Modes({{320, 180, 15, 200000}});
    ASSERT_EQ(front->Init(&p, &sink, 1), MVX_S_OK);
    void* pv = nullptr;
    // The cast goes by way of IMvxEncoder to pick one definite IKbUnknown base of the front. The
    // result comes back as void*, so it may only be cast to the interface that was asked for.
    ASSERT_EQ(static_cast<IKbUnknown*>(static_cast<IMvxEncoder*>(front))->QueryInterface(MVXIID_IMvxEncoderLTR, &pv),
              MVX_S_OK);
    IMvxEncoderLTR* ltr = static_cast<IMvxEncoderLTR*>(pv);
    LTR_Recover_Request_s req{1, 0, 0, 1};
    LTR_Marking_Feedback_s mark{1, 0, 0};
    EXPECT_EQ(ltr->SetLTRRecoverRequest(&req), MVX_S_OK);
    EXPECT_EQ(ltr->SetLTRMarkingFeedback(&mark), MVX_S_OK);
    // Gives back the reference that QueryInterface added; the front itself is released separately
    // below.
    ltr->Release();
    EXPECT_EQ(front->OnEncodeParamChanged(nullptr), MVX_S_OK);
    front->Uninit();
    front->Release();
}


// Desktop sharing: the module is re-created with the callback sink and its
// frames come back on the module's thread, carrying the encoder's frame
// class; leaving desktop sharing re-creates it without the sink.
TEST_F(EncoderTest, DesktopSharingEncodesThroughTheCallback)
{
    CRecordingEncoderSink sink;
    CRecordingDataSink data;
    CMvxH264SvcEncoder* enc = new CMvxH264SvcEncoder;
    enc->AddRef();
    CMvxEncodeParam p = Modes({{320, 180, 10, 300000}});
    ASSERT_EQ(enc->Init(&p, &sink, 1), MVX_S_OK);
    enc->SetDataSink(&data);
    MvxAppType app = MVX_TRANSCODING_APP;
    ASSERT_EQ(enc->SetOption(ENCODER_CONFIG_REALTIME_APP, &app), MVX_S_OK);
    MvxVideoSourceInfoType ds{SourceType_Desktop_Sharing, 320, 180, 10.0f};
    // Changing the source type is what re-creates the module, so the pictures must be fed after
    // this call to take the callback path.
    ASSERT_EQ(enc->SetOption(ENCODER_CONFIG_SOURCE_INFO, &ds), MVX_S_OK);
    for (int f = 0; f < 5; ++f)
        ASSERT_EQ(Feed(*enc, 320, 180), MVX_S_OK);
    {
        const SVCEncodingParam& P = *CMvxH264SvcEncoderTestPeer::GetSvcEncodingParam(*enc);
        // Desktop sharing uses 4 temporal layers even at 10 fps, where a camera source at 15 fps
        // gets 2.
        EXPECT_EQ(+P.temporal_layer_num, 4);
        EXPECT_EQ(+P.ltr_ref_num, 4);
        EXPECT_EQ(+P.enable_screen_content_signal, 1);
        EXPECT_EQ(+P.prefix_nal_adding_ctrl, 0);
    }
    MvxVideoSourceInfoType cam{SourceType_Meeting_SVC, 320, 180, 10.0f};
    // Has to come before m_Outputs is read: until the switch is done, the module's thread may
    // still be adding to the vector.
    ASSERT_EQ(enc->SetOption(ENCODER_CONFIG_SOURCE_INFO, &cam), MVX_S_OK); // drains the callback thread
    EXPECT_EQ(+CMvxH264SvcEncoderTestPeer::GetSvcEncodingParam(*enc)->enable_screen_content_signal, 0);
    ASSERT_FALSE(data.m_Outputs.empty());
    // Marks where the callback's records end, so that the next picture's output can be told apart
    // from them.
    size_t async = data.m_Outputs.size();
    EXPECT_EQ(data.m_Outputs[0].rec.eFrame_Idc, FRAMEIDC_IDR);
    EXPECT_EQ(data.m_Outputs[0].rec.priority, 0);
    // The record names the adapter as the receiver of drop notices, the interface behind
    // OnDataDropped. The cast is needed to compare with the address of that base.
    EXPECT_EQ(data.m_Outputs[0].rec.pIDataDropNotifySink, static_cast<IDataDropNotifySink*>(enc));
    ASSERT_EQ(Feed(*enc, 320, 180), MVX_S_OK); // synchronous again
    // Checked straight after Feed without waiting, which holds only if the output was delivered
    // during the call.
    ASSERT_GT(data.m_Outputs.size(), async);
    // The frame class is filled in on the callback path only; a synchronous record goes back to
    // the invalid value.
    EXPECT_EQ(data.m_Outputs.back().rec.eFrame_Idc, FRAMEIDC_INVALID);
    enc->Uninit();
    enc->Release();
}

} // namespace
