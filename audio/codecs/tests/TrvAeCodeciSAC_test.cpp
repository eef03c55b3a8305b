// The iSAC adapter over the stand-in library built beside these tests (the
// same fourteen entry points; its packets carry each 10 ms step's first
// sample, see FakeIsac.cpp), and the two iSAC rows when no library is found.
#include "audio/codecs/TrvAeCodeciSAC.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "audio/codecs/TrvAECodecTrace.h"
#include "audio/codecs/tests/CodecTestTools.h"
#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "testing/CmAllocationCounter.h"
#include "testing/TestAtScopeEnd.h"

using namespace codectest;

namespace {

// These tests drive the iSAC adapter from its factory through encoding, decoding, the redundant
// copy, parameters and failures. The fixture names the library in an environment variable before
// each test body runs, so the variable must be in place before an adapter is made. Parse and
// FakePacketOf read and write one packet layout, so a sample fed to the encoder can be recognised
// in the payload, and a hand-built packet can be recognised in the decoded samples. The last test
// uses no fixture and sets or clears the variable itself for each case.
class IsacTest : public ::testing::Test
{
protected:
    // The final 1 makes setenv replace a value inherited from the shell, so the tests load the
    // same library on every machine.
    void SetUp() override { setenv("RVN_ISAC_LIBRARY", FAKE_ISAC_LIBRARY, 1); }
    void TearDown() override { unsetenv("RVN_ISAC_LIBRARY"); }

    // The caller owns the adapter. The result is null when the factory made nothing or an object
    // of another class, since a failed EXPECT does not stop the test; check it before the first
    // use.
    static std::unique_ptr<CTrvAeCodeciSAC> Make(ISAC_BANDWIDTHMODE mode)
    {
        ITrvAeCodec* codec = nullptr;
        EXPECT_EQ(0, CreateISACCodec(&codec, mode));
        return std::unique_ptr<CTrvAeCodeciSAC>(dynamic_cast<CTrvAeCodeciSAC*>(codec));
    }

    // The first rate is that of the caller's samples, the second the one the codec works at, and
    // the interval is in milliseconds: 16000 and 30 describe frames of 480 samples.
    static tagTrvAEEncodePara Para(uint32_t rate, uint32_t internal, uint32_t interval, bool vad = false)
    {
        tagTrvAEEncodePara p = EncodePara(rate, interval, vad);
        p.ulmaxInternalSampleRate = internal;
        p.ulEncodeBitrate = 32000;
        return p;
    }
};

// The fake packet's fields.
struct FakePacket
{
    // The band is in kHz, 16 or 32 in these tests, and a step is 10 ms of sound.
    int band, steps;
    std::vector<int16_t> firsts;
};

// Layout: 'I', the band, the step count, then one little-endian 16-bit sample per step. Input that
// is too short or has another first byte gives zeros and no samples, so the caller's comparison
// fails instead of reading past the end.
FakePacket Parse(const Bytes& p)
{
    FakePacket f{0, 0, {}};
    if (p.size() < 3 || p[0] != 'I')
        return f;
    f.band = p[1];
    f.steps = p[2];
    // 4 + 2 * i is the index of a sample's high byte, so a pair is read only when both bytes
    // exist. Three steps need 9 bytes: for i = 2 the high byte is at 8. A packet cut short gives
    // fewer samples than its step count says.
    for (int i = 0; i < f.steps && 4 + 2 * i < static_cast<int>(p.size()); i++)
        f.firsts.push_back(static_cast<int16_t>(p[3 + 2 * i] | (p[4 + 2 * i] << 8)));
    return f;
}

// The inverse of Parse. The count is stored in one byte, so a packet can describe at most 255
// steps.
Bytes FakePacketOf(int band, const std::vector<int16_t>& firsts)
{
    Bytes p = {'I', static_cast<uint8_t>(band), static_cast<uint8_t>(firsts.size())};
    for (int16_t s : firsts) {
        // Going through uint16_t splits negative samples by their bit pattern: -500 is 0xFE0C and
        // is stored as 0x0C, 0xFE.
        p.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) & 0xFF));
        p.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
    }
    return p;
}

}  // namespace

TEST_F(IsacTest, WidebandEncodesThirtyMillisecondsInThreeSteps)
{
    auto codec = Make(ISAC_BANDWIDTHMODE_WB);
    ASSERT_TRUE(codec);
    // Wideband takes neither a 20 ms interval nor an 8000 Hz internal rate. Both refusals come
    // first, which also shows that they do not spoil the valid setup after them.
    EXPECT_EQ(AUDIOCODEC_ERROR_FAIL, codec->InitializeEncode(Para(16000, 16000, 20)));
    EXPECT_EQ(AUDIOCODEC_ERROR_FAIL, codec->InitializeEncode(Para(16000, 8000, 30)));
    ASSERT_EQ(0, codec->InitializeEncode(Para(16000, 16000, 30)));
    EXPECT_EQ(480u, codec->EncodingSampleNum());

    const std::vector<int16_t> ramp = Ramp(480, 100, 3);
    Encoded e = Encode(codec.get(), ramp, 500);
    ASSERT_EQ(0, e.result);
    const FakePacket f = Parse(e.payload);
    EXPECT_EQ(16, f.band);
    EXPECT_EQ(3, f.steps);
    // At 16 kHz a 10 ms step is 160 samples, so the three steps must start at samples 0, 160 and
    // 320 of the frame.
    EXPECT_EQ((std::vector<int16_t>{ramp[0], ramp[160], ramp[320]}), f.firsts);

    // The encoder wants room for 500 bytes whatever the packet's real size: this frame's packet
    // takes only 9, yet 499 is refused.
    EXPECT_EQ(AUDIOCODEC_ERROR_INVALIDARG, Encode(codec.get(), ramp, 499).result);
    // 10 ms does not divide into a 30 ms frame's three steps: nothing is
    // encoded, and the size follows until a 480-sample call restores it.
    Encoded shortFrame = Encode(codec.get(), Ramp(160), 500);
    EXPECT_EQ(AUDIOCODEC_ERROR_FAIL, shortFrame.result);
    EXPECT_TRUE(shortFrame.payload.empty());
    EXPECT_EQ(160u, codec->EncodingSampleNum());
    EXPECT_EQ(0, Encode(codec.get(), ramp, 500).result);
    EXPECT_EQ(480u, codec->EncodingSampleNum());

    // The redundant copy, checked against the caller's buffer.
    Bytes red(64);
    // The 99 is a marker that the call must overwrite. The last successful encode was of the same
    // ramp, so its copy has the size of the first payload.
    uint32_t redLen = 99;
    EXPECT_EQ(0, codec->GetRedPayload(red.data(), static_cast<uint32_t>(red.size()), redLen));
    EXPECT_EQ(e.payload.size(), redLen);
    // redLen - 1 is evaluated before the call writes to redLen, so the buffer is declared one byte
    // too small. The refusal must also reset the length to 0.
    EXPECT_EQ(-1, codec->GetRedPayload(red.data(), redLen - 1, redLen));
    EXPECT_EQ(0u, redLen);
}

TEST_F(IsacTest, SuperWidebandUpsamplesToNineHundredSixty)
{
    auto codec = Make(ISAC_BANDWIDTHMODE_SWB);
    ASSERT_TRUE(codec);
    // Super-wideband refuses 60 ms and accepts 30 ms, at the same two rates.
    EXPECT_EQ(AUDIOCODEC_ERROR_FAIL, codec->InitializeEncode(Para(16000, 32000, 60)));
    ASSERT_EQ(0, codec->InitializeEncode(Para(16000, 32000, 30)));
    // The size counts samples at the internal rate: 30 ms at 32 kHz is 960, although the caller
    // passes 480 at 16 kHz.
    EXPECT_EQ(960u, codec->EncodingSampleNum());
    // The second pass shows that a frame still comes out whole, with three steps, after the
    // resampler has already been used once.
    for (int i = 0; i < 2; i++) {
        Encoded e = Encode(codec.get(), std::vector<int16_t>(480, 1000), 500);
        ASSERT_EQ(0, e.result);
        const FakePacket f = Parse(e.payload);
        EXPECT_EQ(32, f.band);
        EXPECT_EQ(3, f.steps);
    }
    // Unlike the wideband case with a 160-sample call, feeding 480 samples here must not change
    // the reported size.
    EXPECT_EQ(960u, codec->EncodingSampleNum());
}

TEST_F(IsacTest, DetectorReadsEightKilohertz)
{
    // 8 kHz input: the detector reads the caller's samples; silence is not
    // sent once its hangover of 12 frames from the start has passed. 16 kHz
    // at the encoding rate: the detector gets 240 samples at 8 kHz.
    for (uint32_t rate : {8000u, 16000u}) {
        SCOPED_TRACE(rate);
        auto codec = Make(ISAC_BANDWIDTHMODE_WB);
        ASSERT_EQ(0, codec->InitializeEncode(Para(rate, 16000, 30, true)));
        for (int i = 0; i < 14; i++) {
            // 30 ms is 240 samples at 8 kHz and 480 at 16 kHz.
            Encoded e = Encode(codec.get(), std::vector<int16_t>(rate * 30 / 1000, 0), 500);
            EXPECT_EQ(0, e.result);
            // Frames 0 to 11 are sent; 12 and 13 return 0 with an empty payload and the CNG type.
            // Withheld silence is thus a success, and callers must look at the length or the type,
            // not just the result.
            EXPECT_EQ(i < 12, !e.payload.empty()) << i;
            EXPECT_EQ(i < 12 ? TRVAE_AUDIO_CODEC_ENCODED_TYPE_NORMAL_FRAME : TRVAE_AUDIO_CODEC_ENCODED_TYPE_CNG_FRAME,
                      e.type);
        }
    }
}

// A setup without the detector keeps the detector's resampler of the one
// before: the detector switched on again reads speech at 8 kHz, and the
// frame is sent.
TEST_F(IsacTest, DetectorSwitchedOnAfterASetupWithoutItStillHearsSpeech)
{
    auto codec = Make(ISAC_BANDWIDTHMODE_WB);
    ASSERT_EQ(0, codec->InitializeEncode(Para(16000, 16000, 30, true)));
    ASSERT_EQ(0, codec->InitializeEncode(Para(16000, 16000, 30, false)));
    // The detector is switched on by parameter, with no InitializeEncode afterwards. Whatever it
    // needs must therefore have survived the second setup.
    ASSERT_EQ(0, codec->SetParameter(SetPara(TRVAE_AUDIO_SET_PARAMETERS_ENCODE_VAD_ENABLE, 0, true)));
    std::vector<int16_t> tone(480);
    // A 440 Hz tone at 16 kHz, a little over 13 periods in the 480 samples.
    for (size_t i = 0; i < tone.size(); i++)
        tone[i] = static_cast<int16_t>(8000.0 * std::sin(2.0 * M_PI * 440.0 * static_cast<double>(i) / 16000.0));
    Encoded e = Encode(codec.get(), tone, 500);
    EXPECT_EQ(0, e.result);
    EXPECT_FALSE(e.payload.empty());
    EXPECT_EQ(TRVAE_AUDIO_CODEC_ENCODED_TYPE_NORMAL_FRAME, e.type);
}

TEST_F(IsacTest, MissingDetectorFailsEveryFrame)
{
    // The override works only because the detector is requested after construction: a virtual call
    // made inside the base constructor would reach the base version.
    class WithoutDetector : public CTrvAeCodeciSAC
    {
    public:
        using CTrvAeCodeciSAC::CTrvAeCodeciSAC;

    protected:
        ITorvaClientVad* NewVad(int) override { return nullptr; }
    };
    std::string error;
    WithoutDetector codec(ISAC_BANDWIDTHMODE_WB, CTrvIsacLibrary::Open(&error));
    // Setup succeeds without a detector; the error shows up only when a frame is encoded.
    ASSERT_EQ(0, codec.InitializeEncode(Para(16000, 16000, 30, true)));
    Encoded e = Encode(&codec, Ramp(480), 500);
    EXPECT_EQ(AUDIOCODEC_ERROR_ENCODE_NO_VAD, e.result);
    EXPECT_TRUE(e.payload.empty());
    // The type is written even on failure, so the result has to be checked before the type is
    // trusted.
    EXPECT_EQ(TRVAE_AUDIO_CODEC_ENCODED_TYPE_CNG_FRAME, e.type);
}

TEST_F(IsacTest, DecodingResamplesEverySampleDecoded)
{
    auto codec = Make(ISAC_BANDWIDTHMODE_WB);
    EXPECT_EQ(AUDIOCODEC_ERROR_DECODE_UNITIALIZED, Decode(codec.get(), FakePacketOf(16, {1, 2, 3})).result);
    ASSERT_EQ(0, codec->InitializeDecode(DecodePara(48000)));
    struct Case {
        const char* name;
        std::vector<int16_t> steps;
        // Buffer sizes are in bytes while the expected counts are in samples. Three steps are 480
        // samples at 16 kHz, 1440 at 48 kHz, and so 2880 bytes; six steps need 5760.
        uint32_t dstSize;
        int32_t result;
        size_t samples;
    } const kCases[] = {
        {"30 ms to 48 kHz", {500, -500, 500}, 2880, 0, 1440},
        {"60 ms resampled whole", {1, 2, 3, 4, 5, 6}, 5760, 0, 2880},
        {"60 ms into 2880 bytes: refused, not cut", {1, 2, 3, 4, 5, 6}, 2880, AUDIOCODEC_ERROR_DECODE_RESAMPLE_FAILED,
         0},
        {"buffer of 1919 bytes", {1, 2, 3}, 1919, AUDIOCODEC_ERROR_INVALIDARG, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Decoded d = Decode(codec.get(), FakePacketOf(16, c.steps), c.dstSize);
        EXPECT_EQ(c.result, d.result);
        EXPECT_EQ(c.samples, d.pcm.size());
        if (c.samples) {
            EXPECT_EQ(48000u, d.rate);
        }
    }

    // A frame reported lost succeeds with no samples but still gives the output rate. The same
    // empty payload without the lost flag is an argument error.
    Decoded lost = Decode(codec.get(), {}, 2880, true);
    EXPECT_EQ(0, lost.result);
    EXPECT_TRUE(lost.pcm.empty());
    EXPECT_EQ(48000u, lost.rate);
    EXPECT_EQ(AUDIOCODEC_ERROR_INVALIDARG, Decode(codec.get(), {}, 2880).result);
    // A payload the library refuses is a failure, not an empty success.
    Bytes broken = FakePacketOf(16, {1, 2, 3});
    // Byte 1 is the band, and the library beside these tests refuses this value. The rest of the
    // packet stays well formed.
    broken[1] = 0xEE;
    EXPECT_EQ(AUDIOCODEC_ERROR_DECODE_ISAC_DECODE_FAILED, Decode(codec.get(), broken).result);

    // At the decoding rate, samples are copied: 960 of a 60 ms packet.
    ASSERT_EQ(0, codec->InitializeDecode(DecodePara(16000)));
    // Six steps of 160 samples fill the 1920 bytes exactly. The first sample comes from the first
    // step and sample 959 from the sixth, so both ends of the copy are checked.
    Decoded direct = Decode(codec.get(), FakePacketOf(16, {7, 7, 7, 8, 8, 8}), 1920);
    EXPECT_EQ(0, direct.result);
    ASSERT_EQ(960u, direct.pcm.size());
    EXPECT_EQ(7, direct.pcm[0]);
    EXPECT_EQ(8, direct.pcm[959]);
    // Copied output that does not fit the caller's buffer is refused whole,
    // the redundant copy's as the packet's.
    struct Room {
        const char* name;
        uint32_t dstSize;
        int32_t result;
        uint32_t len;
    } const kRooms[] = {
        {"70 ms into 1920 bytes", 1920, AUDIOCODEC_ERROR_INVALIDARG, 0},
        {"70 ms into 2239 bytes", 2239, AUDIOCODEC_ERROR_INVALIDARG, 0},
        {"70 ms into 2240 bytes", 2240, 0, 2240},
    };
    const Bytes seventy = FakePacketOf(16, {1, 1, 1, 1, 1, 1, 9});
    for (const Room& r : kRooms) {
        SCOPED_TRACE(r.name);
        Decoded d = Decode(codec.get(), seventy, r.dstSize);
        EXPECT_EQ(r.result, d.result);
        EXPECT_EQ(r.len / 2, d.pcm.size());
        if (!d.pcm.empty()) {
            // The 9 is only in the last step, so finding it at the end shows that the tail was not
            // cut.
            EXPECT_EQ(9, d.pcm.back());
        }
        Bytes red = seventy;
        Bytes copy(r.dstSize);
        // The marker length shows that a refusal writes 0 and does not just leave the variable
        // alone.
        uint32_t redLen = 0xDEAD, redRate = 0;
        EXPECT_EQ(r.result, codec->RestructRedPayload(red.data(), static_cast<uint32_t>(red.size()), copy.data(),
                                                      r.dstSize, redLen, redRate));
        EXPECT_EQ(r.len, redLen);
    }

    // The redundant copy decodes the same way; the library's refusal has its own code.
    uint32_t len = 0, rate = 0;
    Bytes out(2880);
    Bytes packet = FakePacketOf(16, {4, 4, 4});
    EXPECT_EQ(0, codec->RestructRedPayload(packet.data(), static_cast<uint32_t>(packet.size()), out.data(),
                                           static_cast<uint32_t>(out.size()), len, rate));
    // The length is in bytes: 480 samples of two bytes each.
    EXPECT_EQ(960u, len);
    EXPECT_EQ(16000u, rate);
    EXPECT_EQ(AUDIOCODEC_ERROR_DECODE_ISAC_DECODE_RED_FAILED,
              codec->RestructRedPayload(broken.data(), static_cast<uint32_t>(broken.size()), out.data(),
                                        static_cast<uint32_t>(out.size()), len, rate));
    EXPECT_EQ(0u, len);
}

TEST_F(IsacTest, RefusalsWriteTheirOwnLineOrNone)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    auto codec = Make(ISAC_BANDWIDTHMODE_WB);
    // Output at 48 kHz makes the 60 ms packet need 5760 bytes, twice the buffer, so the resampling
    // step is the one that fails.
    ASSERT_EQ(0, codec->InitializeDecode(DecodePara(48000)));
    Bytes broken = FakePacketOf(16, {1, 2, 3});
    broken[1] = 0xEE;
    const Bytes sixty = FakePacketOf(16, {1, 2, 3, 4, 5, 6});
    Bytes out(2880);
    struct Case {
        const char* name;
        bool redundant;
        const Bytes* payload;  // null: none
        int32_t result;
        const char* line;  // the one Error line, null for none
    } const kCases[] = {
        {"redundant copy that cannot be resampled into the buffer", true, &sixty,
         AUDIOCODEC_ERROR_DECODE_RESAMPLE_FAILED,
         "AE_CODEC Error: [ISAC]:CTrvAeCodeciSAC::DecodeRestructRedPayloadFrame, resampled failed,this="},
        {"packet that cannot be resampled into the buffer", false, &sixty, AUDIOCODEC_ERROR_DECODE_RESAMPLE_FAILED,
         "AE_CODEC Error: [ISAC]:CTrvAeCodeciSAC::DecodeFrame, resampled failed,this="},
        {"redundant copy without bytes", true, nullptr, AUDIOCODEC_ERROR_INVALIDARG, nullptr},
        {"packet without bytes", false, nullptr, AUDIOCODEC_ERROR_INVALIDARG,
         "AE_CODEC Error: [ISAC]:CTrvAeCodeciSAC::DecodeFrame,pEncodedData:0x0, ulEncodedDataLen:0,this="},
        {"redundant copy the library refuses", true, &broken, AUDIOCODEC_ERROR_DECODE_ISAC_DECODE_RED_FAILED, nullptr},
        {"packet the library refuses", false, &broken, AUDIOCODEC_ERROR_DECODE_ISAC_DECODE_FAILED, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Bytes in = c.payload ? *c.payload : Bytes();
        // A null pointer is passed explicitly because data() of an empty vector need not be null,
        // and one expected line prints the pointer as 0x0.
        unsigned char* data = c.payload ? in.data() : nullptr;
        uint32_t len = 9, rate = 0;
        // Clearing just before the call leaves only this case's lines to count.
        trace.Clear();
        const int32_t result =
            c.redundant ? codec->RestructRedPayload(data, static_cast<uint32_t>(in.size()), out.data(), 2880, len, rate)
                        : codec->DecodeFrame(data, static_cast<uint32_t>(in.size()), out.data(), 2880, len, rate, false,
                                             nullptr, 0);
        EXPECT_EQ(c.result, result);
        EXPECT_EQ(0u, len);
        const std::vector<TrvTraceRecord> errors = trace.Records("ERROR");
        // This must stop the test on a mismatch, as the first record is read next.
        ASSERT_EQ(c.line ? 1u : 0u, errors.size());
        if (c.line) {
            // Position 0 means the line starts with the expected text. Only the start is compared
            // because the object's address follows "this=" and changes between runs.
            EXPECT_EQ(0u, std::string(errors[0].text).find(c.line)) << errors[0].text;
        }
    }

    // A refused format names the bits and the channels.
    trace.Clear();
    EXPECT_EQ(AUDIOCODEC_ERROR_FAIL, codec->InitializeEncode(Para(16000, 8000, 30)));
    ASSERT_EQ(1u, trace.Records("ERROR").size());
    EXPECT_TRUE(trace.Contains("CTrvAeCodeciSAC::InitializeEncode, intial error,  ulInputBitsPerSample:16, "
                               "ulInputChannelNumber:1,this="));
}

TEST_F(IsacTest, SuperWidebandDecodesNineHundredSixtyPerFrame)
{
    auto codec = Make(ISAC_BANDWIDTHMODE_SWB);
    ASSERT_EQ(0, codec->InitializeDecode(DecodePara(16000)));
    Decoded d = Decode(codec.get(), FakePacketOf(32, {10, 20, 30}));
    EXPECT_EQ(0, d.result);
    // Three steps are 960 samples at 32 kHz, halved to 480 for the 16 kHz output.
    EXPECT_EQ(480u, d.pcm.size());
}

TEST_F(IsacTest, ParametersReachTheLibrary)
{
    auto codec = Make(ISAC_BANDWIDTHMODE_WB);
    // The bitrate is accepted before any InitializeEncode, so the library instance already exists
    // at this point.
    EXPECT_EQ(0, codec->SetParameter(SetPara(TRVAE_AUDIO_SET_PARAMETERS_ENCODE_BITRATE, 32000)));
    EXPECT_EQ(-1, codec->SetParameter(SetPara(TRVAE_AUDIO_SET_PARAMETERS_ENCODE_BITRATE, 1000)));
    EXPECT_EQ(AUDIOCODEC_ERROR_FAIL, codec->SetParameter(SetPara(TRVAE_AUDIO_SET_PARAMETERS_ENCODE_LOSSRATE, 5)));
    EXPECT_EQ(0, codec->SetDecodeMaxInternalSamplerate(32000));
    uint32_t len = 5;
    unsigned char buf[64];
    // Nothing encoded yet: no redundant copy.
    EXPECT_EQ(-1, codec->GetRedPayload(buf, sizeof(buf), len));
    EXPECT_EQ(0u, len);
}

// Stand-ins for two of the library's entry points.
int g_setMaxRateCalls = 0;
// The out pointer is left untouched, so the adapter cannot rely on the library to null it.
int16_t CreateFails(ISACStruct**)
{
    return -1;
}
int16_t CountSetMaxRate(ISACStruct*, int32_t)
{
    g_setMaxRateCalls++;
    return 0;
}

TEST_F(IsacTest, AnInstanceTheLibraryCannotMakeLeavesTheAdapterRefusing)
{
    std::unique_ptr<CTrvIsacLibrary> library = CTrvIsacLibrary::Open(nullptr);
    ASSERT_TRUE(library);
    // The entry points are replaced before the library moves into the adapter; after the move this
    // test's pointer is null.
    library->Create = CreateFails;
    library->SetMaxRate = CountSetMaxRate;
    CTrvAeCodeciSAC codec(ISAC_BANDWIDTHMODE_WB, std::move(library));
    // Zeroed after construction, so only calls caused by the requests below are counted.
    g_setMaxRateCalls = 0;
    // The library is not asked to set a ceiling on an instance it has not made.
    EXPECT_EQ(AUDIOCODEC_ERROR_FAIL, codec.SetParameter(SetPara(TRVAE_AUDIO_SET_PARAMETERS_ENCODE_BITRATE, 32000)));
    EXPECT_EQ(AUDIOCODEC_ERROR_FAIL, codec.SetMaxEncodeBitrate(40000));
    EXPECT_EQ(0, g_setMaxRateCalls);
    EXPECT_EQ(AUDIOCODEC_ERROR_FAIL, codec.InitializeEncode(Para(16000, 16000, 30)));
    EXPECT_EQ(AUDIOCODEC_ERROR_FAIL, codec.InitializeDecode(DecodePara(16000)));
    uint32_t len = 5;
    unsigned char buf[64];
    EXPECT_EQ(-1, codec.GetRedPayload(buf, sizeof(buf), len));
    EXPECT_EQ(0u, len);
}

TEST_F(IsacTest, DecoderWithoutItsResamplerStaysUninitialised)
{
    // Error lines only: the trace double's storage would fail with the rest
    // and move the failure off the resampler.
    CTrvAECodecTrace* trace = CTrvAECodecTrace::instance();
    const int level = trace->GetTraceLevel();
    trace->SetTraceLevel(TRVAE_CODEC_TRACE_ERROR);
    // The trace object is shared by the whole process, so the level is put back on every way out
    // of the test, or later tests would lose their lines.
    TestAtScopeEnd restore([&] { trace->SetTraceLevel(level); });

    // Made before allocations start to fail, so that only InitializeDecode meets the shortage.
    auto codec = Make(ISAC_BANDWIDTHMODE_WB);
    int32_t result = 0;
    const CmFailingRun run = CmCallWithAllocationsFailingAfter(0, [&] { result = codec->InitializeDecode(DecodePara(48000)); });
    // The first check shows that an allocation really was refused, the second that the adapter
    // turned this into an error code and let no exception out.
    EXPECT_TRUE(run.bFailed);
    EXPECT_FALSE(run.bThrown);
    EXPECT_EQ(AUDIOCODEC_ERROR_DECODE_NO_RESAMPLE, result);
    Decoded d = Decode(codec.get(), FakePacketOf(16, {1, 2, 3}), 2880);
    // The buffer is big enough for the packet, so the refusal comes from the failed setup: no
    // half-ready decoder is left behind.
    EXPECT_EQ(AUDIOCODEC_ERROR_DECODE_UNITIALIZED, d.result);
    EXPECT_TRUE(d.pcm.empty());
    // Memory back: the same call initialises it.
    EXPECT_EQ(0, codec->InitializeDecode(DecodePara(48000)));
    EXPECT_EQ(1440u, Decode(codec.get(), FakePacketOf(16, {1, 2, 3}), 2880).pcm.size());
}

TEST(IsacWithoutLibrary, RowsMakeAdaptersThatRefuseToStartNamingTheLibrary)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    struct Case {
        const char* name;
        const char* variable;  // null: unset
        const char* named;     // text the line must hold
    } const kCases[] = {
        {"nothing beside the library or on the loader path", nullptr, "libisac.so"},
        {"a named file that is not there", "/nonexistent/libisac-test.so", "/nonexistent/libisac-test.so"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        if (c.variable)
            setenv("RVN_ISAC_LIBRARY", c.variable, 1);
        else
            unsetenv("RVN_ISAC_LIBRARY");
        // Rows 4 and 5 are the two iSAC rows, wideband and super-wideband. Creating them succeeds
        // even without the library, and the missing file is named in the trace at that moment.
        for (uint32_t row : {4u, 5u}) {
            trace.Clear();
            tagTrvAECodecInst inst;
            ASSERT_EQ(0, EnumerateTrvAECodec(inst, row));
            ITrvAeCodec* codec = nullptr;
            EXPECT_EQ(0, CreateTrvAECodecInstance(&codec, inst));
            ASSERT_NE(nullptr, codec) << row;
            EXPECT_TRUE(trace.Contains("no iSAC codec library")) << row;
            EXPECT_TRUE(trace.Contains(c.named)) << row;
            // No instance: nothing starts, nothing is coded, and nothing reaches a library.
            const uint32_t internal = row == 4 ? 16000 : 32000;
            tagTrvAEEncodePara para = EncodePara(16000, 30);
            para.ulmaxInternalSampleRate = internal;
            EXPECT_EQ(AUDIOCODEC_ERROR_FAIL, codec->InitializeEncode(para)) << row;
            EXPECT_EQ(AUDIOCODEC_ERROR_FAIL, codec->InitializeDecode(DecodePara(16000))) << row;
            EXPECT_EQ(AUDIOCODEC_ERROR_ENCODE_UNITIALIZED, Encode(codec, Ramp(480)).result) << row;
            EXPECT_EQ(AUDIOCODEC_ERROR_DECODE_UNITIALIZED, Decode(codec, FakePacketOf(16, {1, 2, 3})).result) << row;
            EXPECT_EQ(AUDIOCODEC_ERROR_FAIL,
                      codec->SetParameter(SetPara(TRVAE_AUDIO_SET_PARAMETERS_ENCODE_BITRATE, 32000))) << row;
            uint32_t len = 5;
            unsigned char buf[64];
            EXPECT_EQ(-1, codec->GetRedPayload(buf, sizeof(buf), len)) << row;
            EXPECT_EQ(0u, len) << row;
            EXPECT_EQ(0, DestroyTrvAECodecInstance(codec));
        }
        // Other codecs' rows must still produce an instance while the iSAC library cannot be
        // found.
        for (uint32_t row : {0u, 1u, 3u, 10u}) {
            tagTrvAECodecInst inst;
            ASSERT_EQ(0, EnumerateTrvAECodec(inst, row));
            ITrvAeCodec* codec = nullptr;
            EXPECT_EQ(0, CreateTrvAECodecInstance(&codec, inst));
            EXPECT_NE(nullptr, codec) << row;
            EXPECT_EQ(0, DestroyTrvAECodecInstance(codec));
        }
    }
    unsetenv("RVN_ISAC_LIBRARY");
}
