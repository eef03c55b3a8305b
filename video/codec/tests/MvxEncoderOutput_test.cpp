// What the two encoder adapters hand out when their module gives less than a
// whole frame, against the scripted fake encoder modules: pause pictures with
// layers that cannot be copied, and VP8 calls that produce nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "video/codec/MvxH264SvcEncoder.h"
#include "video/codec/MvxQz7Vp8Encoder.h"
#include "video/codec/tests/CodecTestUtil.h"

namespace {

class CNullEncoderSink : public IMvxEncoderSink
{
public:
    int32_t OnEncodeParamChanged(void*) override { return MVX_S_OK; }
    int32_t OnInputFrameRateChanged(float) override { return MVX_S_OK; }
};

class CRecordingDataSink : public IMvxDataSink
{
public:
    int32_t OnOutputData(CMvxEncoderOutput& o) override
    {
        outs.emplace_back(o.pDataStream, o.pDataStream + o.nTotalLen);
        return MVX_S_OK;
    }
    std::vector<std::vector<unsigned char>> outs;
};

constexpr uint32_t kW = 64, kH = 48;

CMvxEncodeParam OneMode(MvxVideoCodecType codec)
{
    CMvxEncodeParam p{};
    p.dwCodecType = codec;
    p.input_video_type = MvxI420;
    p.mode_num = 1;
    p.encode_width[0] = kW;
    p.encode_height[0] = kH;
    p.encode_frame_rate[0] = 15.0f;
    p.max_target_bitrate[0] = 100000;
    p.rc_mode = 1;
    return p;
}

// Layer i of the fake's pause picture: a start code, an IDR header byte and
// 4 + i bytes of fill + i.
std::vector<unsigned char> PauseLayer(int i, int fill)
{
    std::vector<unsigned char> bytes = {0, 0, 0, 1, 0x65};
    bytes.resize(bytes.size() + 4 + static_cast<size_t>(i), static_cast<unsigned char>(fill + i));
    return bytes;
}

class EncoderOverFakesTest : public ::testing::Test
{
protected:
    void SetUp() override { MvxSetModuleDir(FakeModuleDir().c_str()); }
    void TearDown() override { MvxSetModuleDir(nullptr); }

    CNullEncoderSink m_sink;
    CRecordingDataSink m_data;
    std::vector<unsigned char> m_picture = std::vector<unsigned char>(kW * kH * 3 / 2, 0x80);
};

// The pause picture holds the layers that were copied and nothing after
// them; a picture of which no layer could be copied is a failure.
TEST_F(EncoderOverFakesTest, PausePictureHoldsOnlyTheCopiedLayers)
{
    CMvxH264SvcEncoder* enc = new CMvxH264SvcEncoder;
    enc->AddRef();
    CMvxEncodeParam p = OneMode(videoCodecH264SVC);
    ASSERT_EQ(MVX_S_OK, enc->Init(&p, &m_sink, 1));
    FakeModuleScript* script = ScriptOf(g_pEncModule);
    ASSERT_NE(nullptr, script);

    struct Case
    {
        const char* name;
        int layers;
        int kinds; // two bits a layer: 0 good, 1 no buffer, 2 bad first byte
        int32_t result;
        std::vector<int> copied;
    } const kCases[] = {
        {"three good layers", 3, 0, MVX_S_OK, {0, 1, 2}},
        {"middle layer without buffer", 3, 1 << 2, MVX_S_OK, {0, 2}},
        {"first layer not a stream", 3, 2, MVX_S_OK, {1, 2}},
        {"last layer without buffer", 3, 1 << 4, MVX_S_OK, {0, 1}},
        {"no layer copied", 2, 1 | 2 << 2, MVX_E_FAIL, {}},
        {"no layer at all", 0, 0, MVX_E_FAIL, {}},
    };
    int fill = 0x10;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each picture fills its layers differently, so bytes left from the
        // one before would show.
        fill += 0x10;
        script->pauseLayerNum = c.layers;
        script->pauseLayerKinds = c.kinds;
        script->pauseFill = fill;
        MvxVideoFormat f{MvxI420, kW, kH, 15.0f, 0};
        unsigned char* out = nullptr;
        unsigned int len = 12345;
        EXPECT_EQ(c.result, enc->GetPauseFrame(f, m_picture.data(), static_cast<int>(m_picture.size()), &out, len));
        if (c.result != MVX_S_OK) {
            EXPECT_EQ(nullptr, out);
            EXPECT_EQ(12345u, len);
            continue;
        }
        std::vector<unsigned char> expected;
        for (int i : c.copied) {
            const std::vector<unsigned char> layer = PauseLayer(i, fill);
            expected.insert(expected.end(), layer.begin(), layer.end());
        }
        ASSERT_NE(nullptr, out);
        EXPECT_EQ(expected, std::vector<unsigned char>(out, out + len));
    }
    enc->Uninit();
    enc->Release();
}

// A VP8 call that produced no frame delivers nothing: the buffer of the frame
// before is the module's and gone by then. Asking for a pause picture, which
// the module cannot make, is a failure.
TEST_F(EncoderOverFakesTest, Vp8CallWithoutFrameDeliversNothing)
{
    CMvxQz7Vp8Encoder* enc = new CMvxQz7Vp8Encoder;
    enc->AddRef();
    CMvxEncodeParam p = OneMode(videoCodecVp8);
    ASSERT_EQ(MVX_S_OK, enc->Init(&p, &m_sink, 1));
    enc->SetDataSink(&m_data);
    FakeModuleScript* script = ScriptOf(g_pVp8EncModule);
    ASSERT_NE(nullptr, script);
    MvxVideoFormat f{MvxI420, kW, kH, 30.0f, 0};
    const int len = static_cast<int>(m_picture.size());

    ASSERT_EQ(MVX_S_OK, enc->EncodeFrame(f, m_picture.data(), len));
    script->vpxProduce = 0;
    EXPECT_EQ(MVX_S_OK, enc->EncodeFrame(f, m_picture.data(), len));
    script->vpxProduce = 1;
    EXPECT_EQ(MVX_S_OK, enc->EncodeFrame(f, m_picture.data(), len));
    EXPECT_EQ(3, script->vpxEncodeCalls);
    // The fake fills each frame with the number of its call.
    ASSERT_EQ(2u, m_data.outs.size());
    EXPECT_EQ(std::vector<unsigned char>(64, 1), m_data.outs[0]);
    EXPECT_EQ(std::vector<unsigned char>(64, 3), m_data.outs[1]);

    // Nor does the module make pause pictures.
    unsigned char* out = nullptr;
    unsigned int outLen = 7;
    EXPECT_EQ(MVX_E_NOTIMPL, enc->GetPauseFrame(f, m_picture.data(), len, &out, outLen));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(7u, outLen);
    enc->Uninit();
    enc->Release();
}

// A frame the module reports with no bytes or without a buffer is not handed
// on; the frames around it are.
TEST_F(EncoderOverFakesTest, Vp8FrameWithoutBytesIsNotDelivered)
{
    struct Case
    {
        const char* name;
        int32_t produce;
    } const kCases[] = {{"no bytes", 2}, {"no buffer", 3}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CMvxQz7Vp8Encoder* enc = new CMvxQz7Vp8Encoder;
        enc->AddRef();
        CMvxEncodeParam p = OneMode(videoCodecVp8);
        ASSERT_EQ(MVX_S_OK, enc->Init(&p, &m_sink, 1));
        m_data.outs.clear();
        enc->SetDataSink(&m_data);
        FakeModuleScript* script = ScriptOf(g_pVp8EncModule);
        ASSERT_NE(nullptr, script);
        script->vpxEncodeCalls = 0;
        MvxVideoFormat f{MvxI420, kW, kH, 30.0f, 0};
        const int len = static_cast<int>(m_picture.size());
        for (int32_t produce : {1, c.produce, 1}) {
            script->vpxProduce = produce;
            EXPECT_EQ(MVX_S_OK, enc->EncodeFrame(f, m_picture.data(), len));
        }
        script->vpxProduce = 1;
        EXPECT_EQ(3, script->vpxEncodeCalls);
        ASSERT_EQ(2u, m_data.outs.size());
        EXPECT_EQ(std::vector<unsigned char>(64, 1), m_data.outs[0]);
        EXPECT_EQ(std::vector<unsigned char>(64, 3), m_data.outs[1]);
        script->vpxEncodeCalls = 0;
        enc->Uninit();
        enc->Release();
    }
}

}  // namespace
