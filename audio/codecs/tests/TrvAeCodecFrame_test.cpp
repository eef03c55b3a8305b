// The adapter frame on the G.711 adapter: initialisation, buffer and length
// checks, resampling on both sides, the voice gate, parameter dispatch and
// payloads longer than the largest frame.
#include <gtest/gtest.h>

#include <cmath>

#include "audio/codecs/TrvAeCodecG711.h"
#include "audio/codecs/tests/CodecTestTools.h"
#include "platform/trvtrace/TrvTraceDoubleClient.h"

using namespace codectest;

namespace {

// A G.711 adapter whose detector cannot be made.
class G711WithoutDetector : public CTrvAeCodecG711
{
public:
    // Uses u-law, though the test that needs this class concerns the detector and not the law.
    G711WithoutDetector() : CTrvAeCodecG711(TRVAE_G711_TYPE_U_LAW) {}

protected:
    // A null result stands for a detector that could not be created, whatever the argument.
    ITorvaClientVad* NewVad(int) override { return nullptr; }
};

// A sine that starts at zero, by default loud enough to be plainly no silence.
std::vector<int16_t> Tone(size_t n, int rate, double hz = 440.0, double amplitude = 8000.0)
{
    std::vector<int16_t> v(n);
    for (size_t i = 0; i < n; i++)
        v[i] = static_cast<int16_t>(amplitude * std::sin(2 * M_PI * hz * static_cast<double>(i) / rate));
    return v;
}

}  // namespace

// Each case encodes one block on a fresh codec. The payload has one byte per sample at 8000 Hz:
// 320 samples at 16000 Hz give 160 bytes, and 441 at 44100 Hz give 80. 321 samples would give
// 160.5, so they fail. The buffer must hold 240 bytes, the largest frame, even when the payload is
// shorter.
TEST(TrvAeCodecFrame, EncoderBuffersLengthsAndRates)
{
    struct Case {
        const char* name;
        uint32_t rate;
        size_t samples;
        uint32_t dstSize;
        int32_t result;
        size_t payload;
        TRVAE_AUDIO_CODEC_ENCODED_TYPE type;
    } const kCases[] = {
        {"16 kHz 20 ms", 16000, 320, 240, 0, 160, TRVAE_AUDIO_CODEC_ENCODED_TYPE_NORMAL_FRAME},
        {"output buffer of 239 bytes", 16000, 320, 239, AUDIOCODEC_ERROR_INVALIDARG, 0,
         TRVAE_AUDIO_CODEC_ENCODED_TYPE_SILENCE_FRAME},
        {"321 samples do not resample exactly", 16000, 321, 240, AUDIOCODEC_ERROR_ENCODE_RESAMPLE_FAILED, 0,
         TRVAE_AUDIO_CODEC_ENCODED_TYPE_CNG_FRAME},
        {"10 ms at 44.1 kHz", 44100, 441, 240, 0, 80, TRVAE_AUDIO_CODEC_ENCODED_TYPE_NORMAL_FRAME},
        {"100 samples at 44.1 kHz", 44100, 100, 240, AUDIOCODEC_ERROR_ENCODE_RESAMPLE_FAILED, 0,
         TRVAE_AUDIO_CODEC_ENCODED_TYPE_CNG_FRAME},
        {"more than 30 ms", 16000, 482, 240, AUDIOCODEC_ERROR_INVALIDARG, 0,
         TRVAE_AUDIO_CODEC_ENCODED_TYPE_SILENCE_FRAME},
        {"8 kHz 30 ms directly", 8000, 240, 240, 0, 240, TRVAE_AUDIO_CODEC_ENCODED_TYPE_NORMAL_FRAME},
        {"8 kHz 10 ms follows at once", 8000, 80, 240, 0, 80, TRVAE_AUDIO_CODEC_ENCODED_TYPE_NORMAL_FRAME},
        // A byte but no sample: an empty frame, not a refusal.
        {"one byte of input", 8000, 0, 240, 0, 0, TRVAE_AUDIO_CODEC_ENCODED_TYPE_NORMAL_FRAME},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CTrvAeCodecG711 codec(TRVAE_G711_TYPE_U_LAW);
        // The interval stays at 20 ms for every case, although the blocks last 10, 20 or 30 ms;
        // the adapter is expected to take the size of the block it gets.
        ASSERT_EQ(0, codec.InitializeEncode(EncodePara(c.rate, 20)));
        std::vector<int16_t> pcm = Tone(c.samples, static_cast<int>(c.rate));
        // A sample vector cannot express a single byte, so that case starts from an empty result
        // and calls EncodeFrame itself below.
        Encoded e = c.samples ? Encode(&codec, pcm, c.dstSize) : Encoded{};
        if (!c.samples) {
            unsigned char one = 0, out[240];
            // Starts at 9, so the check for 0 shows that the codec has written the length.
            uint32_t len = 9;
            e.type = TRVAE_AUDIO_CODEC_ENCODED_TYPE_SILENCE_FRAME;
            e.result = codec.EncodeFrame(&one, 1, out, sizeof(out), len, e.type);
            EXPECT_EQ(0u, len);
        }
        EXPECT_EQ(c.result, e.result);
        EXPECT_EQ(c.payload, e.payload.size());
        EXPECT_EQ(c.type, e.type);
    }
}

// One codec is taken through good and bad set-ups in turn, so the order matters: a failed
// initialisation must also undo the earlier good one, which the frame calls after it show.
TEST(TrvAeCodecFrame, InitialisationChecks)
{
    CTrvAeCodecG711 codec(TRVAE_G711_TYPE_A_LAW);
    // Ready to decode 8 kHz at once, but no input rate to encode from; no
    // output format is named before InitializeDecode, so none is reported.
    EXPECT_EQ(AUDIOCODEC_ERROR_ENCODE_UNITIALIZED, Encode(&codec, Tone(160, 8000), 240).result);
    EXPECT_EQ(0u, codec.OutputSampleRate());
    Decoded d = Decode(&codec, Bytes(160, 0xD5));
    EXPECT_EQ(0, d.result);
    EXPECT_EQ(160u, d.pcm.size());
    EXPECT_EQ(0u, d.rate);
    CTrvAeCodecG711 named(TRVAE_G711_TYPE_A_LAW);
    // Naming the rate is enough for it to be reported; the decoder still has not been initialised.
    ASSERT_EQ(0, named.SetOutputSampleRate(8000));
    EXPECT_EQ(8000u, Decode(&named, Bytes(160, 0xD5)).rate);

    EXPECT_EQ(0, codec.InitializeEncode(EncodePara(16000, 30)));
    // Counted at the coding rate and not at the input rate: 30 ms at 8000 Hz are 240 samples.
    EXPECT_EQ(240u, codec.EncodingSampleNum());
    EXPECT_EQ(AUDIOCODEC_ERROR_FAIL, codec.InitializeEncode(EncodePara(16000, 31)));
    // The encoder was usable before the refused interval of 31 ms and no longer is.
    EXPECT_EQ(AUDIOCODEC_ERROR_ENCODE_UNITIALIZED, Encode(&codec, Tone(320, 16000), 240).result);

    // Two channels are refused, as is an input rate of 32000 Hz after it.
    tagTrvAEEncodePara stereo = EncodePara(16000, 20);
    stereo.ulInputChannelNumber = 2;
    EXPECT_EQ(AUDIOCODEC_ERROR_FAIL, codec.InitializeEncode(stereo));
    EXPECT_EQ(AUDIOCODEC_ERROR_FAIL, codec.InitializeEncode(EncodePara(32000, 20)));
    EXPECT_EQ(AUDIOCODEC_ERROR_FAIL, codec.InitializeDecode(DecodePara(11025)));
    // This decoder worked at the start of the test; the refused rate of 11025 Hz has taken it out
    // of use.
    EXPECT_EQ(AUDIOCODEC_ERROR_DECODE_UNITIALIZED, Decode(&codec, Bytes(160, 0xD5)).result);
    // Samples of 8 bits are refused even at a valid rate.
    EXPECT_EQ(AUDIOCODEC_ERROR_FAIL, codec.InitializeDecode(tagTrvAEDecodePara{1, 8, 8000}));

    // A law outside the two fails every frame.
    CTrvAeCodecG711 odd(static_cast<TRVAE_G711_TYPE>(5));
    // Initialisation does not look at the law, so the error first shows when a frame is coded.
    EXPECT_EQ(0, odd.InitializeEncode(EncodePara(8000, 20)));
    Encoded e = Encode(&odd, Tone(160, 8000), 240);
    EXPECT_EQ(AUDIOCODEC_ERROR_FAIL, e.result);
    // Encode starts with the silence type, so the codec has set this one before it failed.
    EXPECT_EQ(TRVAE_AUDIO_CODEC_ENCODED_TYPE_NORMAL_FRAME, e.type);
    EXPECT_EQ(AUDIOCODEC_ERROR_FAIL, Decode(&odd, Bytes(160, 0xFF)).result);
    // The setter accepts an unknown law too and returns 0; the next frame reports it.
    EXPECT_EQ(0, odd.SetG711CodecType(static_cast<TRVAE_G711_TYPE>(2)));
    EXPECT_EQ(AUDIOCODEC_ERROR_FAIL, Decode(&odd, Bytes(160, 0xFF)).result);
    // A valid law makes the same instance work again without another initialisation.
    EXPECT_EQ(0, odd.SetG711CodecType(TRVAE_G711_TYPE_U_LAW));
    EXPECT_EQ(0, Decode(&odd, Bytes(160, 0xFF)).result);
}

// At 48000 Hz each payload byte becomes six 16-bit samples, 12 bytes. The buffer must hold 2880
// bytes, the largest frame of 240, even if the payload is shorter. Longer payloads need their full
// size: 1000 bytes fill 12000 exactly, while 1001 would need 12012.
TEST(TrvAeCodecFrame, DecoderBuffersLossAndLongPayloads)
{
    CTrvAeCodecG711 codec(TRVAE_G711_TYPE_U_LAW);
    ASSERT_EQ(0, codec.InitializeDecode(DecodePara(48000)));
    struct Case {
        const char* name;
        size_t payload;
        uint32_t dstSize;
        bool lost;
        int32_t result;
        size_t samples;
    } const kCases[] = {
        {"20 ms to 48 kHz", 160, 2880, false, 0, 960},
        {"buffer of 2879 bytes", 160, 2879, false, AUDIOCODEC_ERROR_INVALIDARG, 0},
        {"lost packet", 0, 2880, true, 0, 0},
        {"empty payload", 0, 2880, false, AUDIOCODEC_ERROR_INVALIDARG, 0},
        {"30 ms", 240, 2880, false, 0, 1440},
        // Longer than the largest frame: whole when the buffer holds it, else refused.
        {"300 bytes into 12000", 300, 12000, false, 0, 1800},
        {"300 bytes into 2880", 300, 2880, false, AUDIOCODEC_ERROR_INVALIDARG, 0},
        {"1000 bytes into 12000", 1000, 12000, false, 0, 6000},
        {"1001 bytes into 12000", 1001, 12000, false, AUDIOCODEC_ERROR_INVALIDARG, 0},
    };
    // One codec serves all cases, so a refused or lost packet must not spoil the ones that follow.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A lost packet succeeds without samples, whereas the same empty payload without the flag
        // is an error.
        Decoded d = Decode(&codec, Bytes(c.payload, 0x80), c.dstSize, c.lost);
        EXPECT_EQ(c.result, d.result);
        EXPECT_EQ(c.samples, d.pcm.size());
        // The reported rate is checked just for the cases that yield samples.
        if (c.samples) {
            EXPECT_EQ(48000u, d.rate);
        }
    }

    // A long payload decodes as its frames would one after the other.
    const Bytes codes = [] {
        // 37 is odd, so the products run through all 256 byte values before they repeat.
        Bytes b(640);
        for (size_t i = 0; i < b.size(); i++)
            b[i] = static_cast<uint8_t>(i * 37);
        return b;
    }();
    // Two decoders, so that neither takes over resampling state from the other.
    CTrvAeCodecG711 whole(TRVAE_G711_TYPE_U_LAW), parts(TRVAE_G711_TYPE_U_LAW);
    // 44100 Hz is no whole multiple of 8000, which makes any break in the resampling between
    // frames show up in the samples.
    ASSERT_EQ(0, whole.InitializeDecode(DecodePara(44100)));
    ASSERT_EQ(0, parts.InitializeDecode(DecodePara(44100)));
    Decoded w = Decode(&whole, codes);
    ASSERT_EQ(0, w.result);
    std::vector<int16_t> joined;
    // Cuts the 640 bytes into 240, 240 and 160, which give 1323, 1323 and 882 samples.
    for (size_t pos = 0; pos < codes.size(); pos += 240) {
        Bytes part(codes.begin() + pos, codes.begin() + std::min(codes.size(), pos + 240));
        Decoded p = Decode(&parts, part);
        ASSERT_EQ(0, p.result);
        joined.insert(joined.end(), p.pcm.begin(), p.pcm.end());
    }
    // The sum is 3528 samples, with none lost to rounding at the frame borders.
    EXPECT_EQ(640u * 44100 / 8000, w.pcm.size());
    EXPECT_EQ(joined, w.pcm);
}

// The rate is changed between frames on one decoder, without initialising it again.
TEST(TrvAeCodecFrame, OutputRateFollowsSetOutputSampleRate)
{
    CTrvAeCodecG711 codec(TRVAE_G711_TYPE_A_LAW);
    ASSERT_EQ(0, codec.InitializeDecode(DecodePara(8000)));
    EXPECT_EQ(0, codec.SetOutputSampleRate(8000));
    // A refused rate must leave the decoder usable for the calls below.
    EXPECT_EQ(AUDIOCODEC_ERROR_FAIL, codec.SetOutputSampleRate(22050));
    // The generic parameter call has the same effect as the setter.
    EXPECT_EQ(0, codec.SetParameter(SetPara(TRVAE_AUDIO_SET_PARAMETERS_DECODE_OUTPUT_SAMPLERATE, 44100)));
    Decoded d = Decode(&codec, Bytes(160, 0x55));
    EXPECT_EQ(0, d.result);
    // 160 samples at 8000 Hz are 20 ms, which is 882 samples at 44100 Hz.
    EXPECT_EQ(882u, d.pcm.size());
    EXPECT_EQ(44100u, d.rate);
    EXPECT_EQ(0, codec.SetOutputSampleRate(8000));
    // Going back to 8000 Hz gives one sample per code again.
    d = Decode(&codec, Bytes(160, 0x55));
    EXPECT_EQ(160u, d.pcm.size());
    EXPECT_EQ(8000u, d.rate);
}

// The steps share one codec and its detector, so they depend on their order: silence closes the
// gate, noise opens it, and then the detector is reconfigured and switched off.
TEST(TrvAeCodecFrame, VoiceGateAndParameters)
{
    CTrvAeCodecG711 codec(TRVAE_G711_TYPE_U_LAW);
    ASSERT_EQ(0, codec.InitializeEncode(EncodePara(16000, 20, true)));
    EXPECT_TRUE(codec.HasVad());
    // Silence is never encoded: no payload, a CNG frame, success (once the
    // detector's hangover of 12 frames from its start has passed).
    for (int i = 0; i < 15; i++) {
        Encoded e = Encode(&codec, std::vector<int16_t>(320, 0), 240);
        EXPECT_EQ(0, e.result);
        // Frames 0 to 11 are encoded in full; 12 to 14 come back empty.
        EXPECT_EQ(i < 12 ? 160u : 0u, e.payload.size()) << i;
        EXPECT_EQ(i < 12 ? TRVAE_AUDIO_CODEC_ENCODED_TYPE_NORMAL_FRAME : TRVAE_AUDIO_CODEC_ENCODED_TYPE_CNG_FRAME,
                  e.type);
    }
    // Loud speech-band noise opens the gate within a few frames.
    bool spoke = false;
    // The fixed seed makes the noise the same on every run.
    uint32_t seed = 1;
    for (int i = 0; i < 20 && !spoke; i++) {
        std::vector<int16_t> noise(320);
        for (int16_t& s : noise) {
            seed = seed * 1103515245u + 12345u;
            // The upper 16 bits modulo 12000, less 6000, give samples from -6000 to 5999.
            s = static_cast<int16_t>(static_cast<int32_t>(seed >> 16) % 12000 - 6000);
        }
        Encoded e = Encode(&codec, noise, 240);
        // One full frame of 160 bytes is enough, and the loop stops there; a codec that stays shut
        // for 20 frames fails.
        spoke = e.result == 0 && e.payload.size() == 160;
    }
    EXPECT_TRUE(spoke);

    // A level of 4 is accepted, but the codec then reports level 0.
    EXPECT_EQ(0, codec.SetParameter(SetPara(TRVAE_AUDIO_SET_PARAMETERS_ENCODE_VAD_ENABLE, 4, true)));
    EXPECT_EQ(0u, codec.VadLevel());
    EXPECT_EQ(0, codec.SetVadStatus(false, 1));
    EXPECT_FALSE(codec.HasVad());
    // With the detector off, the same silence that was held back before is encoded in full.
    EXPECT_EQ(160u, Encode(&codec, std::vector<int16_t>(320, 0), 240).payload.size());

    // These settings have no meaning for G.711, whose rate is fixed, and the adapter must refuse
    // them instead of ignoring them.
    for (auto type : {TRVAE_AUDIO_SET_PARAMETERS_ENCODE_BITRATE, TRVAE_AUDIO_SET_PARAMETERS_ENCODE_COMPLEX,
                      TRVAE_AUDIO_SET_PARAMETERS_ENCODE_LOSSRATE, TRVAE_AUDIO_SET_PARAMETERS_ENCODE_MAX_INTERNAL_SAMPLERATE})
        EXPECT_EQ(AUDIOCODEC_ERROR_FAIL, codec.SetParameter(SetPara(type, 32000)));
    EXPECT_EQ(0, codec.Reset());
    uint32_t len = 5;
    unsigned char buf[16];
    // The adapter offers no redundant payload, so both calls fail.
    EXPECT_EQ(-1, codec.GetRedPayload(buf, sizeof(buf), len));
    EXPECT_EQ(-1, codec.RestructRedPayload(buf, 4, buf, sizeof(buf), len, len));
}

// Compares when a block of a new length changes the frame size. At 8000 Hz this happens even if
// the gate then holds the block back; with resampling it takes a block that is encoded.
TEST(TrvAeCodecFrame, BlocksAtTheNativeRateSetTheFrameSizeSilentOrNot)
{
    TrvTraceDoubleClient trace;
    // The trace messages can be checked only if the double is in place.
    ASSERT_TRUE(trace.IsLoaded());
    CTrvAeCodecG711 codec(TRVAE_G711_TYPE_U_LAW);
    ASSERT_EQ(0, codec.InitializeEncode(EncodePara(8000, 20, true)));
    // Past the detector's hangover silence is no longer encoded.
    for (int i = 0; i < 15; i++)
        Encode(&codec, std::vector<int16_t>(160, 0), 240);
    // Drops the messages of the preceding frames, so the one looked for below must come from the
    // next call.
    trace.Clear();
    Encoded e = Encode(&codec, std::vector<int16_t>(80, 0), 240);
    EXPECT_EQ(0, e.result);
    EXPECT_TRUE(e.payload.empty());
    EXPECT_EQ(TRVAE_AUDIO_CODEC_ENCODED_TYPE_CNG_FRAME, e.type);
    // The size has fallen from 160 to 80 although nothing was encoded.
    EXPECT_EQ(80u, codec.EncodingSampleNum());
    // The text is matched up to the object's address, which changes from run to run.
    EXPECT_TRUE(trace.Contains("AE_CODEC Error: [G711]:CTrvAeCodecG711::EncodeFrame,m_ulEncodingSampleNum change to :80,this="));

    // Resampled blocks still take their size only when they are encoded.
    ASSERT_EQ(0, codec.InitializeEncode(EncodePara(16000, 20, true)));
    // The first 12 of these frames are still encoded and set the size to 160; the later ones leave
    // the gate shut.
    for (int i = 0; i < 15; i++)
        Encode(&codec, std::vector<int16_t>(320, 0), 240);
    ASSERT_EQ(160u, codec.EncodingSampleNum());
    // 160 samples at 16000 Hz would be 80 after resampling, but the block is silent and held back,
    // so the size stays at 160.
    EXPECT_TRUE(Encode(&codec, std::vector<int16_t>(160, 0), 240).payload.empty());
    EXPECT_EQ(160u, codec.EncodingSampleNum());
}

// The encoder cannot start with voice detection when no detector can be made, yet it must still
// work without one.
TEST(TrvAeCodecFrame, MissingDetectorIsReported)
{
    G711WithoutDetector codec;
    EXPECT_EQ(AUDIOCODEC_ERROR_ENCODE_NO_VAD, codec.InitializeEncode(EncodePara(16000, 20, true)));
    // The failed initialisation leaves the encoder unusable, not running without a gate.
    EXPECT_EQ(AUDIOCODEC_ERROR_ENCODE_UNITIALIZED, Encode(&codec, Tone(320, 16000), 240).result);
    ASSERT_EQ(0, codec.InitializeEncode(EncodePara(16000, 20, false)));
    // Asking for the detector later fails with the same error, but this time the encoder stays
    // initialised.
    EXPECT_EQ(AUDIOCODEC_ERROR_ENCODE_NO_VAD, codec.SetVadStatus(true, 2));
    // The gate is off again, so frames are encoded.
    EXPECT_EQ(160u, Encode(&codec, Tone(320, 16000), 240).payload.size());
}
