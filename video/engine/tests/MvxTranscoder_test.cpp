// The transcoder contract: values its users rely on and the defaults.
#include "video/engine/MvxTranscoder.h"
#include "video/engine/MvxTranscoderPipeline.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The defaults as a transcoder writes them.
int32_t Defaults(MvxTranscoderParams* pParam)
{
    // The constructor gets a null pointer and Init is not called, so the defaults have to come
    // from GetDefaultTransParams alone.
    CMvxTranscoder transcoder(nullptr);
    return transcoder.GetDefaultTransParams(pParam);
}

// Checked while compiling: a renumbered enumerator stops the build instead of failing a test at
// run time.
static_assert(MvxAVCStream == 18 && MvxRTPStream == 16 && MvxSVCStream == 17, "stream types");
// videoCodecH264RL shares the value 3 with videoCodecH264TP, so one switch cannot have a case for
// both.
static_assert(videoCodecH264TP == 3 && videoCodecH264RL == videoCodecH264TP && videoCodecVp8 == 4, "codecs");
static_assert(MVX_FRAME_FLAG_IDR == 1 && MVX_FRAME_FLAG_RAW_OUTPUT == 2, "frame flags");
static_assert(MVX_RC_MODE_CBR == 2 && FIT_METHORD == 3 && CENTER_METHORD == 5, "rate control, resize");
static_assert(TRASCODER_OPTION_ENCRYPT == 1 && TRASCODER_OPTION_MODE == 2, "options");
static_assert(sizeof(MvxVideoCodecType) == 4 && sizeof(MvxFrameFlag) == 4 && sizeof(MvxResizeMethod) == 4,
              "32-bit enumerations");

TEST(MvxTranscoderContract, InterfaceIdentifiersDifferOnlyInTheLastByte)
{
    const KBIID* ids[] = {&MVXIID_IMvxTranscoder, &MVXIID_IMvxTranscoderEngine, &MVXIID_IMvxEngine};
    // In the same order as ids; each value is the eighth byte of that identifier's Data4.
    const uint8_t last[] = {0x11, 0xFF, 0xDF};
    const uint8_t common[] = {0xAA, 0x3C, 0x4F, 0x1D, 0xE4, 0xB1, 0x33};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ids[i]->Data1, 0x24366B2Du);
        EXPECT_EQ(ids[i]->Data2, 0x73A7);
        EXPECT_EQ(ids[i]->Data3, 0x41AD);
        // common has seven bytes, so this compares Data4[0] to Data4[6] and leaves index 7 to the
        // next check.
        EXPECT_EQ(0, memcmp(ids[i]->Data4, common, sizeof(common)));
        EXPECT_EQ(ids[i]->Data4[7], last[i]);
    }
}

TEST(MvxTranscoderContract, DefaultParameters)
{
    EXPECT_EQ(Defaults(nullptr), MVX_E_POINTER);

    // output_num 0, as both users call it: frame rate and resize method only.
    MvxTranscoderParams zero{};
    MvxTranscoderParams p{};
    ASSERT_EQ(Defaults(&p), MVX_S_OK);
    EXPECT_EQ(p.in_format.frame_rate, 30.0f);
    EXPECT_EQ(p.resize_mode, FIT_METHORD);
    // Clearing the two fields just checked lets one comparison with zero show that the call wrote
    // nothing else.
    p.in_format.frame_rate = 0;
    p.resize_mode = UNKNOWN_METHORD;
    EXPECT_EQ(0, memcmp(&p, &zero, sizeof(p)));

    struct Case
    {
        MvxVideoCodecType codec;
        bool filled;
    } const kCases[] = {
        {videoCodecH264AVC, true}, {videoCodecH264SVC, true}, {videoCodecVp8, true},
        {videoCodecH263, false},   {videoCodecH264TP, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.codec);
        MvxTranscoderParams q{};
        q.output_num = 2;
        // A codec that gets no defaults comes first, so a filled case also shows that the loop
        // goes on past such an output.
        q.output_settings[0].codec_type = videoCodecH263;
        q.output_settings[1].codec_type = c.codec;
        // 60 tells the outcomes apart: filling resets it to 0, while a skipped output keeps it.
        // uSSRC must survive both.
        q.output_settings[1].idr_interval = 60;
        q.output_settings[1].uSSRC = 0x1234;
        // Beyond output_num: left alone whatever its codec.
        q.output_settings[2].codec_type = videoCodecH264AVC;
        ASSERT_EQ(Defaults(&q), MVX_S_OK);
        EXPECT_EQ(q.output_settings[0].width, 0u);
        EXPECT_EQ(q.output_settings[2].width, 0u);
        const MvxOutputParam& o = q.output_settings[1];
        EXPECT_EQ(o.uSSRC, 0x1234u);
        if (c.filled) {
            EXPECT_EQ(o.width, 176u);
            EXPECT_EQ(o.height, 144u);
            EXPECT_EQ(o.frame_rate, 30.0f);
            EXPECT_EQ(o.idr_interval, 0u);
            EXPECT_EQ(o.rc_mode, MVX_RC_MODE_CBR);
            EXPECT_EQ(o.bitrate, 64000u);
        } else {
            EXPECT_EQ(o.width, 0u);
            EXPECT_EQ(o.idr_interval, 60u);
            EXPECT_EQ(o.rc_mode, MVX_RC_MODE_UNKNOWN);
        }
    }
}

TEST(MvxTranscoderContract, DefaultsNeverPassTheEightOutputs)
{
    MvxTranscoderParams p{};
    // Far more than the eight array elements: the call still succeeds, but may fill only indexes 0
    // to 7.
    p.output_num = 1000;
    for (MvxOutputParam& o : p.output_settings)
        o.codec_type = videoCodecH264AVC;
    // A marker outside the array, which a stray write reaching this field would change.
    p.thread_num = 0xDEADBEEF;
    ASSERT_EQ(Defaults(&p), MVX_S_OK);
    // The last element is filled too, so the bound is not one short.
    EXPECT_EQ(p.output_settings[7].bitrate, 64000u);
    EXPECT_EQ(p.thread_num, 0xDEADBEEFu);
    // The count is not cut down to eight in the caller's structure; Init is where nine outputs are
    // refused.
    EXPECT_EQ(p.output_num, 1000u);
}

} // namespace
