// The iLBC adapter: block and payload sizes choosing the 20 or 30 ms codec,
// its refusals, concealment before any payload, output resampling of the
// float frame and its buffer that cannot be had, and our frames of real
// speech decoded by ffmpeg's own iLBC decoder.
#include "audio/codecs/TrvAeCodeciLBC.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "audio/aqe/TorvaClientVad.h"
#include "audio/aqe/tests/AqeTestTools.h"
#include "audio/codecs/TrvAECodecTrace.h"
#include "audio/codecs/tests/CodecTestTools.h"
#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "testing/CmAllocationCounter.h"
#include "testing/TestAtScopeEnd.h"

using namespace codectest;

namespace {

// Repeatable speech (sox -R, undithered) after 30 ms of digital silence.
// ffmpeg's decoder saturates on the first frame it decodes when that frame
// carries sound, whichever encoder state made it, and recovers after it; a
// silent first frame keeps that start-up out of the comparison.
std::vector<int16_t> IlbcSpeech()
{
    return aqetest::Pcm(
        "espeak-ng --stdout 'The quick brown fox jumps over the lazy dog. Testing the low bit rate codec.' | "
        "sox -R -D -t wav - " + aqetest::Raw(8000) + " - pad 0.03 0");
}

// Best normalised correlation of b against a delayed by 0 to maxLag samples.
double BestCorrelation(const std::vector<int16_t>& a, const std::vector<int16_t>& b, size_t maxLag)
{
    double best = -1.0;
    const size_t n = std::min(a.size(), b.size()) - maxLag;
    for (size_t lag = 0; lag <= maxLag; lag++) {
        double ab = 0, aa = 0, bb = 0;
        for (size_t i = 0; i < n; i++) {
            const double x = a[i], y = b[i + lag];
            ab += x * y;
            aa += x * x;
            bb += y * y;
        }
        if (aa > 0 && bb > 0) best = std::max(best, ab / std::sqrt(aa * bb));
    }
    return best;
}

TEST(TrvAeCodeciLBC, BlockSizesChooseTheCodec)
{
    CTrvAeCodeciLBC codec;
    ASSERT_EQ(0, codec.InitializeEncode(EncodePara(16000, 20)));
    struct Case {
        const char* name;
        size_t samples;
        uint32_t dstSize;
        int32_t result;
        size_t bytes;
    } const kCases[] = {
        {"320 at 16 kHz", 320, 5120, 0, 38},
        {"480 at 16 kHz", 480, 5120, 0, 50},
        {"400 at 16 kHz", 400, 5120, AUDIOCODEC_ERROR_INVALIDARG, 0},
        {"destination of 49 bytes", 320, 49, AUDIOCODEC_ERROR_INVALIDARG, 0},
        {"destination of 50 bytes", 320, 50, 0, 38},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Encoded e = Encode(&codec, Ramp(c.samples, -3000, 13), c.dstSize);
        EXPECT_EQ(c.result, e.result);
        EXPECT_EQ(c.bytes, e.payload.size());
        if (c.bytes) {
            EXPECT_EQ(0, e.payload.back() & 1);
        }
    }
}

TEST(TrvAeCodeciLBC, RefusedBlocksAreNamedInTheEncodersOwnLines)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    // Every refusal of a block names both frame sizes and the target; a block
    // the resampler cannot convert exactly gives the encoder's own short line.
    struct Case {
        const char* name;
        size_t samples;
        uint32_t dstSize;
        int32_t result;
        const char* head;  // the line up to the first address
        const char* tail;  // the line after the last address
    } const kCases[] = {
        {"destination of 49 bytes", 320, 49, AUDIOCODEC_ERROR_INVALIDARG,
         "AE_CODEC Error: [ILBC]:CTrvAeCodeciLBC::EncodeFrame, pSrcData:0x",
         ", ulDstBufferSize:49, m_ulEncodingSampleNum20ms:160, m_ulEncodingSampleNum30ms:240, targetSamples:160,this="},
        {"target above 240", 1000, 5120, AUDIOCODEC_ERROR_INVALIDARG,
         "AE_CODEC Error: [ILBC]:CTrvAeCodeciLBC::EncodeFrame, pSrcData:0x",
         ", ulDstBufferSize:5120, m_ulEncodingSampleNum20ms:160, m_ulEncodingSampleNum30ms:240, targetSamples:500,this="},
        {"321 samples do not resample exactly", 321, 5120, AUDIOCODEC_ERROR_ENCODE_RESAMPLE_FAILED,
         "AE_CODEC Error: [ILBC]:CTrvAeCodeciLBC::EncodeFrame, 1 0, target:160,this=0x", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CTrvAeCodeciLBC codec;
        ASSERT_EQ(0, codec.InitializeEncode(EncodePara(16000, 20)));
        trace.Clear();
        Encoded e = Encode(&codec, Ramp(c.samples, -3000, 13), c.dstSize);
        EXPECT_EQ(c.result, e.result);
        EXPECT_TRUE(e.payload.empty());
        const std::vector<TrvTraceRecord> errors = trace.Records("ERROR");
        ASSERT_EQ(1u, errors.size()) << "one line per refusal";
        const std::string line = errors[0].text;
        EXPECT_EQ(0u, line.find(c.head)) << line;
        EXPECT_NE(std::string::npos, line.find(c.tail)) << line;
    }
}

// A detector that answers the float form with a set value and records what
// it heard; the 16-bit form is never to be asked.
class ScriptedVad : public ITorvaClientVad
{
public:
    explicit ScriptedVad(int* answer, std::vector<float>* heard, int* shortCalls)
        : m_answer(answer), m_heard(heard), m_shortCalls(shortCalls)
    {
    }
    void Reset() override {}
    void SetVadLevel(int) override {}
    int GetVadType() override { return 0; }
    int GetVadFrame() override { return 240; }
    int Vad_Process(const short*, int) override
    {
        ++*m_shortCalls;
        return 1;
    }
    int Vad_Process(const float* src, int srclen) override
    {
        m_heard->assign(src, src + srclen);
        return *m_answer;
    }

private:
    int* m_answer;
    std::vector<float>* m_heard;
    int* m_shortCalls;
};

class IlbcWithScriptedVad : public CTrvAeCodeciLBC
{
public:
    int answer = 0;
    std::vector<float> heard;
    int shortCalls = 0;

protected:
    ITorvaClientVad* NewVad(int) override { return new ScriptedVad(&answer, &heard, &shortCalls); }
};

// The detector hears the frame as the floats the coder takes, resampled or
// not, and any answer but 0 is speech.
TEST(TrvAeCodeciLBC, DetectorHearsTheFloatFrame)
{
    struct Case {
        const char* name;
        uint32_t rate;
        int answer;
        uint32_t len;
    } const kCases[] = {
        {"8 kHz, answer 1", 8000, 1, NO_OF_BYTES_30MS},
        {"8 kHz, answer 2", 8000, 2, NO_OF_BYTES_30MS},
        {"8 kHz, answer -1", 8000, -1, NO_OF_BYTES_30MS},
        {"8 kHz, silence", 8000, 0, 0},
        {"16 kHz, answer 2", 16000, 2, NO_OF_BYTES_30MS},
        {"16 kHz, silence", 16000, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        IlbcWithScriptedVad codec;
        ASSERT_EQ(0, codec.InitializeEncode(EncodePara(c.rate, 30, true)));
        codec.answer = c.answer;
        const std::vector<int16_t> input = Ramp(c.rate * 30 / 1000, -3000, 11);
        Encoded e = Encode(&codec, input);
        EXPECT_EQ(0, e.result);
        EXPECT_EQ(c.len, e.payload.size());
        EXPECT_EQ(c.len ? TRVAE_AUDIO_CODEC_ENCODED_TYPE_NORMAL_FRAME : TRVAE_AUDIO_CODEC_ENCODED_TYPE_CNG_FRAME,
                  e.type);
        EXPECT_EQ(0, codec.shortCalls);
        ASSERT_EQ(static_cast<size_t>(BLOCKL_30MS), codec.heard.size());
        if (c.rate == 8000) {
            for (size_t i = 0; i < input.size(); i++)
                ASSERT_EQ(static_cast<float>(input[i]), codec.heard[i]) << i;
        }
    }
}

TEST(TrvAeCodeciLBC, FrameIntervals)
{
    // Only 20 and 30 ms name a frame of the codec: every other interval,
    // longer ones too, is the iLBC encoder's own refusal.
    struct Case {
        const char* name;
        tagTrvAEEncodePara para;
        int32_t result;
    } const kCases[] = {
        {"20 ms", EncodePara(8000, 20), 0},
        {"30 ms at 16 kHz", EncodePara(16000, 30), 0},
        {"25 ms", EncodePara(8000, 25), AUDIOCODEC_ERROR_ENCODE_ILBC_NOT_SUPPORTED_SAMPLERATE},
        {"31 ms", EncodePara(8000, 31), AUDIOCODEC_ERROR_ENCODE_ILBC_NOT_SUPPORTED_SAMPLERATE},
        {"40 ms", EncodePara(16000, 40), AUDIOCODEC_ERROR_ENCODE_ILBC_NOT_SUPPORTED_SAMPLERATE},
        {"60 ms", EncodePara(8000, 60), AUDIOCODEC_ERROR_ENCODE_ILBC_NOT_SUPPORTED_SAMPLERATE},
        {"10 ms", EncodePara(8000, 10), AUDIOCODEC_ERROR_ENCODE_ILBC_NOT_SUPPORTED_SAMPLERATE},
        {"11025 Hz", EncodePara(11025, 20), AUDIOCODEC_ERROR_FAIL},
        {"8 bits", [] {
             tagTrvAEEncodePara p = EncodePara(8000, 20);
             p.ulInputBitsPerSample = 8;
             return p;
         }(),
         AUDIOCODEC_ERROR_FAIL},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CTrvAeCodeciLBC codec;
        EXPECT_EQ(c.result, codec.InitializeEncode(c.para));
        const std::vector<int16_t> block = Ramp(c.para.ulInputSampleRate == 16000 ? 320 : 160);
        EXPECT_EQ(c.result == 0 ? 0 : AUDIOCODEC_ERROR_ENCODE_UNITIALIZED, Encode(&codec, block).result);
    }
    CTrvAeCodeciLBC codec;
    for (uint32_t ms : {20u, 30u}) {
        ASSERT_EQ(0, codec.InitializeEncode(EncodePara(8000, ms)));
        EXPECT_EQ(38u, Encode(&codec, Ramp(160)).payload.size());
        EXPECT_EQ(50u, Encode(&codec, Ramp(240)).payload.size());
    }
    // A detector made is named; with it the refused interval still refuses.
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    trace.Clear();
    EXPECT_EQ(AUDIOCODEC_ERROR_ENCODE_ILBC_NOT_SUPPORTED_SAMPLERATE, codec.InitializeEncode(EncodePara(8000, 35, true)));
    EXPECT_TRUE(trace.Contains("AE_CODEC Info: [ILBC]:CTrvAeCodeciLBC::InitializeEncode, create  encode vad ,  m_pVadInstance:0x"));
    EXPECT_TRUE(trace.Contains("AE_CODEC Error: [ILBC]:CTrvAeCodeciLBC::InitializeEncode, intial parameter failed, "
                               "ulEncodeFrameInterval:35, ulInputSampleRate:8000, m_ulEncodingSampleNum20ms:160, "
                               "m_ulEncodingSampleNum30ms:240,this="));
}

TEST(TrvAeCodeciLBC, DecodeFormatsRefusedWithTheDecodersCode)
{
    struct Case {
        const char* name;
        tagTrvAEDecodePara para;
        int32_t result;
    } const kCases[] = {
        {"8 kHz", DecodePara(8000), 0},
        {"48 kHz", DecodePara(48000), 0},
        {"11025 Hz", DecodePara(11025), AUDIOCODEC_ERROR_DECODE_ILBC_NOT_SUPPORTED_SAMPLERATE},
        {"32 kHz", DecodePara(32000), AUDIOCODEC_ERROR_DECODE_ILBC_NOT_SUPPORTED_SAMPLERATE},
        {"8 bits", tagTrvAEDecodePara{1, 8, 8000}, AUDIOCODEC_ERROR_DECODE_ILBC_NOT_SUPPORTED_SAMPLERATE},
        {"stereo", tagTrvAEDecodePara{2, 16, 16000}, AUDIOCODEC_ERROR_DECODE_ILBC_NOT_SUPPORTED_SAMPLERATE},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CTrvAeCodeciLBC codec;
        EXPECT_EQ(c.result, codec.InitializeDecode(c.para));
        EXPECT_EQ(c.result == 0 ? 0 : AUDIOCODEC_ERROR_DECODE_UNITIALIZED, Decode(&codec, Bytes(38, 0x11)).result);
    }
}

TEST(TrvAeCodeciLBC, OneTimeSetUpRunsBeforeTheFactorysChecks)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    trace.Clear();
    EXPECT_EQ(AUDIOCODEC_ERROR_FAIL, CreateiLBCodec(nullptr));
    std::vector<std::string> lines;
    for (const TrvTraceRecord& r : trace.Records())
        lines.push_back(r.text);
    ASSERT_EQ(2u, lines.size());
    // Plain function lines: the tag, no class and no address.
    EXPECT_EQ(0u, lines[0].find("AE_CODEC Info: [ILBC]:init(), before bIsInit:")) << lines[0];
    EXPECT_EQ("AE_CODEC Info: [ILBC]:init(), end bIsInit:1", lines[1]);

    ITrvAeCodec* pCodec = nullptr;
    trace.Clear();
    ASSERT_EQ(0, CreateiLBCodec(&pCodec));
    // The factory's call, then the constructor's.
    size_t nInit = 0;
    for (const TrvTraceRecord& r : trace.Records())
        nInit += std::string(r.text).find("[ILBC]:init(), end bIsInit:1") != std::string::npos;
    EXPECT_EQ(2u, nInit);
    EXPECT_EQ(0, DestroyiLBCCodec(pCodec));
}

TEST(TrvAeCodeciLBC, PayloadSizesChooseTheDecoder)
{
    CTrvAeCodeciLBC codec;
    ASSERT_EQ(0, codec.InitializeEncode(EncodePara(8000, 30)));
    ASSERT_EQ(0, codec.InitializeDecode(DecodePara(8000)));
    // A loss before any payload is concealed by the 30 ms decoder.
    Decoded lost = Decode(&codec, {}, 12000, true);
    EXPECT_EQ(0, lost.result);
    EXPECT_EQ(240u, lost.pcm.size());

    const Bytes p30 = Encode(&codec, Ramp(240, -2000, 17)).payload;
    const Bytes p20 = Encode(&codec, Ramp(160, -2000, 17)).payload;
    ASSERT_EQ(50u, p30.size());
    ASSERT_EQ(38u, p20.size());
    EXPECT_EQ(240u, Decode(&codec, p30).pcm.size());
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    trace.Clear();
    Decoded d20 = Decode(&codec, p20);
    EXPECT_TRUE(trace.Contains("m_ulLastDecodeSampleNum change to 160, before is 240")) << "no switch warning";
    EXPECT_EQ(1u, trace.Records("WARN").size());
    EXPECT_EQ(0, d20.result);
    EXPECT_EQ(160u, d20.pcm.size());
    EXPECT_EQ(160u, codec.LastDecodeSampleNum());
    EXPECT_EQ(160u, Decode(&codec, {}, 12000, true).pcm.size());
    EXPECT_EQ(AUDIOCODEC_ERROR_INVALIDARG, Decode(&codec, Bytes(40, 0x11)).result);
    EXPECT_EQ(160u, codec.LastDecodeSampleNum());
    EXPECT_EQ(AUDIOCODEC_ERROR_INVALIDARG, Decode(&codec, p30, 2000).result);
}

TEST(TrvAeCodeciLBC, OutputAt16k)
{
    CTrvAeCodeciLBC codec;
    ASSERT_EQ(0, codec.InitializeEncode(EncodePara(8000, 30)));
    ASSERT_EQ(0, codec.InitializeDecode(DecodePara(16000)));
    Decoded d = Decode(&codec, Encode(&codec, Ramp(240, 0, 31)).payload);
    EXPECT_EQ(0, d.result);
    EXPECT_EQ(480u, d.pcm.size());
    EXPECT_EQ(16000u, d.rate);
    EXPECT_EQ(0, codec.Reset());
}

// Three tones at 8000 Hz, well inside what the codec carries.
std::vector<int16_t> IlbcTones(size_t n)
{
    std::vector<int16_t> v(n);
    for (size_t i = 0; i < n; i++) {
        const double t = static_cast<double>(i) / 8000.0;
        v[i] = static_cast<int16_t>(6000 * std::sin(2 * M_PI * 300 * t) + 4000 * std::sin(2 * M_PI * 1100 * t) +
                                    2000 * std::sin(2 * M_PI * 2300 * t));
    }
    return v;
}

uint64_t IlbcAllocations()
{
    return CmAllocationCount() + CmArrayAllocationCount();
}

TEST(TrvAeCodeciLBC, FloatFrameResampledToTheOutputRate)
{
    struct Case {
        const char* name;
        uint32_t ms;
        uint32_t rate;
        size_t samples;  // per frame at the output rate
    } const kCases[] = {
        {"20 ms to 16 kHz", 20, 16000, 320},
        {"30 ms to 16 kHz", 30, 16000, 480},
        {"20 ms to 48 kHz", 20, 48000, 960},
        {"30 ms to 48 kHz", 30, 48000, 1440},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const size_t frame = c.ms * 8;
        CTrvAeCodeciLBC encoder, resampled, native;
        ASSERT_EQ(0, encoder.InitializeEncode(EncodePara(8000, c.ms)));
        ASSERT_EQ(0, resampled.InitializeDecode(DecodePara(c.rate)));
        ASSERT_EQ(0, native.InitializeDecode(DecodePara(8000)));
        // One 30 ms frame at the output rate; none at the native rate.
        EXPECT_EQ(c.rate * 240 / 8000, resampled.ResampleBufferLen());
        EXPECT_EQ(0u, native.ResampleBufferLen());
        // The 16-bit path: the native decode, resampled as 16-bit samples.
        trvaqe::CtrvResample reference(8000, static_cast<int>(c.rate));
        const std::vector<int16_t> tones = IlbcTones(frame * 25);
        std::vector<int16_t> ours, theirs;
        uint64_t allocations = 0;
        for (size_t pos = 0; pos < tones.size(); pos += frame) {
            const std::vector<int16_t> block(tones.begin() + pos, tones.begin() + pos + frame);
            Bytes payload = Encode(&encoder, block).payload;
            ASSERT_EQ(c.ms == 20 ? 38u : 50u, payload.size());
            Bytes out(CTrvAeCodecFrame::kMinDecodeBufferBytes);
            uint32_t len = 0, rate = 0;
            const uint64_t before = IlbcAllocations();
            ASSERT_EQ(0, resampled.DecodeFrame(payload.data(), static_cast<uint32_t>(payload.size()), out.data(),
                                               static_cast<uint32_t>(out.size()), len, rate, false, nullptr, 0));
            // The first 20 ms frame turns from the 30 ms decoder with a line.
            if (pos > 0)
                allocations += IlbcAllocations() - before;
            ASSERT_EQ(2 * c.samples, len);
            EXPECT_EQ(c.rate, rate);
            const std::vector<int16_t> frameOut = ToSamples(Bytes(out.begin(), out.begin() + len));
            ours.insert(ours.end(), frameOut.begin(), frameOut.end());

            Decoded d = Decode(&native, payload);
            ASSERT_EQ(frame, d.pcm.size());
            std::vector<int16_t> up(c.samples);
            ASSERT_EQ(static_cast<int>(c.samples), reference.resample(d.pcm.data(), static_cast<int>(frame), up.data(),
                                                                      static_cast<int>(c.samples)));
            theirs.insert(theirs.end(), up.begin(), up.end());
        }
        EXPECT_EQ(0u, allocations) << "decoding allocated";
        // The two paths part only by the 16-bit rounding before resampling.
        int worst = 0;
        for (size_t i = 0; i < ours.size(); i++) worst = std::max(worst, std::abs(ours[i] - theirs[i]));
        EXPECT_LE(worst, 3);
        EXPECT_GE(aqetest::SnrDb(theirs, ours, 0, 0, theirs.size()), 60.0);
        EXPECT_GE(BestCorrelation(theirs, ours, 0), 0.99999);
        // A loss is concealed at the output rate too.
        Decoded lost = Decode(&resampled, {}, CTrvAeCodecFrame::kMinDecodeBufferBytes, true);
        EXPECT_EQ(0, lost.result);
        EXPECT_EQ(c.samples, lost.pcm.size());
    }
}

TEST(TrvAeCodeciLBC, ResampleBufferThatCannotBeHad)
{
    // Error lines only, none of which these calls write: the trace double
    // keeps each line in storage of its own, which would fail with the rest.
    CTrvAECodecTrace* trace = CTrvAECodecTrace::instance();
    const int level = trace->GetTraceLevel();
    trace->SetTraceLevel(TRVAE_CODEC_TRACE_ERROR);
    TestAtScopeEnd restore([&] { trace->SetTraceLevel(level); });

    CTrvAeCodeciLBC encoder;
    ASSERT_EQ(0, encoder.InitializeEncode(EncodePara(8000, 30)));
    const Bytes payload = Encode(&encoder, IlbcTones(240)).payload;
    ASSERT_EQ(50u, payload.size());
    struct Case {
        const char* name;
        uint32_t initialRate;
        uint32_t newRate;  // 0: the initialisation itself cannot have the buffer
        int32_t decodeResult;
    } const kCases[] = {
        {"initialised at 16 kHz", 16000, 0, AUDIOCODEC_ERROR_DECODE_UNITIALIZED},
        {"initialised at 48 kHz", 48000, 0, AUDIOCODEC_ERROR_DECODE_UNITIALIZED},
        {"8 kHz retargeted to 16 kHz", 8000, 16000, AUDIOCODEC_ERROR_DECODE_NO_RESAMPLE},
        {"16 kHz retargeted to 48 kHz", 16000, 48000, AUDIOCODEC_ERROR_DECODE_NO_RESAMPLE},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const uint32_t rate = c.newRate ? c.newRate : c.initialRate;
        auto call = [&](CTrvAeCodeciLBC& codec) {
            if (!c.newRate)
                return codec.InitializeDecode(DecodePara(c.initialRate));
            return codec.SetParameter(SetPara(TRVAE_AUDIO_SET_PARAMETERS_DECODE_OUTPUT_SAMPLERATE, c.newRate));
        };
        // The buffer is the call's last allocation: a twin counts them.
        CTrvAeCodeciLBC twin, codec;
        if (c.newRate) {
            ASSERT_EQ(0, twin.InitializeDecode(DecodePara(c.initialRate)));
            ASSERT_EQ(0, codec.InitializeDecode(DecodePara(c.initialRate)));
        }
        const uint64_t before = IlbcAllocations();
        ASSERT_EQ(0, call(twin));
        const uint64_t made = IlbcAllocations() - before;
        ASSERT_EQ(rate * 240 / 8000, twin.ResampleBufferLen());
        ASSERT_GE(made, 2u);

        int32_t result = 0;
        const CmFailingRun run =
            CmCallWithAllocationsFailingAfter(static_cast<int64_t>(made) - 1, [&] { result = call(codec); });
        EXPECT_TRUE(run.bFailed);
        EXPECT_FALSE(run.bThrown);
        EXPECT_EQ(AUDIOCODEC_ERROR_OUTOFMEMORY, result);
        EXPECT_EQ(0u, codec.ResampleBufferLen());
        Decoded d = Decode(&codec, payload);
        EXPECT_EQ(c.decodeResult, d.result);
        EXPECT_TRUE(d.pcm.empty());
        if (c.decodeResult == AUDIOCODEC_ERROR_DECODE_NO_RESAMPLE) {
            EXPECT_EQ(0u, d.rate);
        }
        // Asked again with memory to be had, the codec resamples.
        EXPECT_EQ(0, call(codec));
        EXPECT_EQ(rate * 240 / 8000, codec.ResampleBufferLen());
        Decoded again = Decode(&codec, payload);
        EXPECT_EQ(0, again.result);
        EXPECT_EQ(rate * 30 / 1000, again.pcm.size());
        EXPECT_EQ(rate, again.rate);
    }
}

TEST(TrvAeCodeciLBC, BitRateLineEvery200Frames)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    CTrvAeCodeciLBC codec;
    ASSERT_EQ(0, codec.InitializeEncode(EncodePara(8000, 20)));
    trace.Clear();
    for (int i = 0; i < 199; i++) ASSERT_EQ(38u, Encode(&codec, Ramp(160, -500, 3 + i % 5)).payload.size());
    EXPECT_FALSE(trace.Contains("kbps"));
    Encode(&codec, Ramp(160));
    // 38 bytes x 200 x 8 / 1024 over 4 s.
    EXPECT_TRUE(trace.Contains("m_ulTotalEncodedBytes:7600, it's bitate is about :14.84375"));
    EXPECT_TRUE(trace.Contains(" kbps"));
}

// Our frames in an RFC 3952 file, decoded by ffmpeg's native decoder.
TEST(TrvAeCodeciLBC, FfmpegDecodesOurFrames)
{
    for (const char* tool : {"espeak-ng", "sox", "ffmpeg"}) ASSERT_TRUE(aqetest::HaveTool(tool)) << tool;
    const std::vector<int16_t> speech = IlbcSpeech();
    ASSERT_GT(speech.size(), 8000u);
    struct Case {
        uint32_t ms;
        double withOurs;
        double withSource;
    } const kCases[] = {
        // Measured: 0.985 against our decoder (whose enhancer ffmpeg's lacks)
        // and 0.852 (20 ms) / 0.848 (30 ms) against the source.
        {20, 0.97, 0.83},
        {30, 0.97, 0.83},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.ms);
        const size_t frame = c.ms * 8;
        CTrvAeCodeciLBC codec;
        ASSERT_EQ(0, codec.InitializeEncode(EncodePara(8000, c.ms)));
        ASSERT_EQ(0, codec.InitializeDecode(DecodePara(8000)));
        // The bare decoder without the enhancer, as ffmpeg decodes.
        static iLBC_Dec_Inst_t plainDecoder;
        std::memset(&plainDecoder, 0, sizeof(plainDecoder));
        initDecode(&plainDecoder, static_cast<int>(c.ms), 0);
        std::string file = c.ms == 20 ? "#!iLBC20\n" : "#!iLBC30\n";
        std::vector<int16_t> ours, plain;
        size_t frames = 0;
        for (size_t pos = 0; pos + frame <= speech.size(); pos += frame, frames++) {
            Encoded e = Encode(&codec, std::vector<int16_t>(speech.begin() + pos, speech.begin() + pos + frame));
            ASSERT_EQ(0, e.result);
            file.append(e.payload.begin(), e.payload.end());
            Decoded d = Decode(&codec, e.payload);
            ours.insert(ours.end(), d.pcm.begin(), d.pcm.end());
            float block[BLOCKL_MAX];
            iLBC_decode(block, e.payload.data(), &plainDecoder, 1);
            int16_t pcm[BLOCKL_MAX];
            ASSERT_TRUE(ChangeFloat2Short(block, pcm, static_cast<int>(frame)));
            plain.insert(plain.end(), pcm, pcm + frame);
        }
        TempDir dir;
        WriteFile(dir.File("speech.lbc"), Bytes(file.begin(), file.end()));
        std::string out;
        const std::string command = "ffmpeg -hide_banner -loglevel error -i '" + dir.File("speech.lbc") +
                                    "' -f s16le -ar 8000 -";
        ASSERT_EQ(0, aqetest::RunCommand(command, &out)) << command;
        std::vector<int16_t> theirs(out.size() / 2);
        std::memcpy(theirs.data(), out.data(), theirs.size() * 2);
        EXPECT_EQ(frames * frame, theirs.size());
        // Our decoder's enhancer delays by 40 (20 ms) or 80 (30 ms) samples.
        EXPECT_GE(BestCorrelation(theirs, ours, 80), c.withOurs);
        EXPECT_GE(BestCorrelation(speech, theirs, 80), c.withSource);
        // Without it both decoders read every field alike and differ only in
        // arithmetic (measured 0.99996, 41 dB apart).
        EXPECT_GE(BestCorrelation(theirs, plain, 0), 0.9995);
    }
}

}  // namespace
