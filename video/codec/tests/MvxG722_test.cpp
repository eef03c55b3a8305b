// G.722 codec: bit-exactness against spandsp on real speech and on loud
// signals, ffmpeg decoding our stream, and the codec class's framing rules.
#include "video/codec/MvxG722.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "video/rtp/tests/MvxRtpTestTools.h"

using mvxrtptest::Bytes;

namespace {

// Pairs bytes low byte first, so 0x34, 0x12 becomes 0x1234 and 0xFF, 0xFF becomes -1. Halving the
// size drops an odd last byte: five bytes give two samples.
std::vector<int16_t> ToSamples(const Bytes& b)
{
    std::vector<int16_t> pcm(b.size() / 2);
    for (size_t i = 0; i < pcm.size(); i++)
        pcm[i] = (int16_t)(b[2 * i] | (b[2 * i + 1] << 8));
    return pcm;
}

// Inverse of ToSamples, low byte first: -2, which is 0xFFFE, is stored as 0xFE, 0xFF.
Bytes ToBytes(const std::vector<int16_t>& pcm)
{
    Bytes b;
    for (int16_t s : pcm) {
        b.push_back((uint8_t)(s & 0xFF));
        b.push_back((uint8_t)((uint16_t)s >> 8));
    }
    return b;
}

// Runs the codec class over the whole signal in 20 ms frames.
Bytes EncodeAll(CG722Codec& codec, const std::vector<int16_t>& pcm)
{
    Bytes code;
    // 320 samples are 20 ms at 16 kHz. A shorter tail is left out: 700 samples code as two frames
    // and the last 60 are dropped, so a caller that compares sizes has to pass whole frames.
    for (size_t pos = 0; pos + 320 <= pcm.size(); pos += 320) {
        void* out = nullptr;
        int outLen = 0;
        std::vector<int16_t> frame(pcm.begin() + pos, pcm.begin() + pos + 320);
        // Lengths are in bytes: 640 bytes are 320 samples, and two samples make one code byte,
        // hence 160. The check is an EXPECT because gtest's ASSERT macros need a function that
        // returns void.
        EXPECT_EQ(0, codec.EncodeFrame(frame.data(), 640, &out, outLen));
        EXPECT_EQ(160, outLen);
        // The code is copied before the next call, so nothing here depends on how long the codec's
        // output pointer stays good. The same codec object serves all frames because the coder's
        // adaptive state has to run on from one frame to the next.
        code.insert(code.end(), (uint8_t*)out, (uint8_t*)out + outLen);
    }
    return code;
}

// Counterpart of EncodeAll: 160 code bytes give 640 bytes of PCM. A tail shorter than 160 bytes is
// left out.
std::vector<int16_t> DecodeAll(CG722Codec& codec, const Bytes& code)
{
    std::vector<int16_t> pcm;
    for (size_t pos = 0; pos + 160 <= code.size(); pos += 160) {
        void* out = nullptr;
        int outLen = 0;
        Bytes frame(code.begin() + pos, code.begin() + pos + 160);
        EXPECT_EQ(0, codec.DecodeFrame(frame.data(), 160, &out, outLen));
        EXPECT_EQ(640, outLen);
        // outLen counts bytes, so it is halved to step over 16-bit samples.
        pcm.insert(pcm.end(), (int16_t*)out, (int16_t*)out + outLen / 2);
    }
    return pcm;
}

// Signal-to-noise ratio in dB of test against ref over their common length. Extra samples in the
// longer one are ignored, so a length mismatch has to be checked separately.
double SnrDb(const std::vector<int16_t>& ref, const std::vector<int16_t>& test)
{
    double sig = 0, err = 0;
    for (size_t i = 0; i < ref.size() && i < test.size(); i++) {
        sig += (double)ref[i] * ref[i];
        double d = (double)ref[i] - test[i];
        err += d * d;
    }
    // Identical signals would divide by zero, so they return 1000, above any limit used here; two
    // empty signals do so too. For example, ref {100} against test {99} gives 10000 / 1, which is
    // 40 dB.
    return err == 0 ? 1000.0 : 10.0 * std::log10(sig / err);
}

// Fixture for the comparison with outside tools, which exchange data with the test through files
// in one temporary directory. A missing tool fails the test rather than skipping it, and a fatal
// failure in SetUp keeps gtest from running the body.
class G722Interop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.ok());
        for (const char* tool : {"espeak-ng", "sox", "ffmpeg"})
            ASSERT_TRUE(mvxrtptest::HaveTool(tool)) << tool << " is missing";
    }

    // 16 kHz mono s16le made by the given shell command into $OUT.
    std::vector<int16_t> Make(const std::string& name, const std::string& command)
    {
        std::string out = dir.File(name + ".s16");
        // OUT and W are set as shell variables ahead of the command, so the commands in the case
        // table can name their files without knowing the directory. Both paths come from name, so
        // cases need different names.
        std::string cmd = "OUT='" + out + "' W='" + dir.File(name + ".wav") + "'; " + command;
        EXPECT_EQ(0, mvxrtptest::RunCommand(cmd)) << cmd;
        return ToSamples(mvxrtptest::ReadFile(out));
    }

    Bytes Spandsp(const char* op, const Bytes& in)
    {
        // op is both the harness's first argument and the suffix of the file names, so "enc" and
        // "dec" keep separate files. The next case overwrites them, which does no harm because the
        // result is read back before returning.
        std::string a = dir.File(std::string("sp_in_") + op), b = dir.File(std::string("sp_out_") + op);
        EXPECT_TRUE(mvxrtptest::WriteFile(a, in));
        EXPECT_EQ(0, mvxrtptest::RunCommand(std::string(SPANDSP_G722_HARNESS) + " " + op + " " + a + " " + b));
        return mvxrtptest::ReadFile(b);
    }

    mvxrtptest::TempDir dir;
};

// Each signal is coded by our codec and by spandsp, and the code bytes must be equal. Our bytes
// then go through three decoders: ours and spandsp's are compared sample by sample, ffmpeg's by
// noise level.
TEST_F(G722Interop, MatchesSpandspAndFfmpegDecodesOurStream)
{
    struct Case {
        const char* name;
        const char* command;
    } const kCases[] = {
        {"speech",
         "espeak-ng -w \"$W\" 'The quick brown fox jumps over the lazy dog, seven times.' && "
         "sox \"$W\" -r 16000 -c 1 -b 16 -e signed-integer -t raw \"$OUT\""},
        // Full-scale sweep and noise drive the band limiters and saturation.
        {"loud_sweep", "sox -n -r 16000 -c 1 -b 16 -e signed-integer -t raw \"$OUT\" synth 1 sine 50-7900 vol 0.999"},
        {"loud_noise", "sox -n -r 16000 -c 1 -b 16 -e signed-integer -t raw \"$OUT\" synth 1 whitenoise vol 0.999"},
        {"square", "sox -n -r 16000 -c 1 -b 16 -e signed-integer -t raw \"$OUT\" synth 0.5 square 440 vol 0.999"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<int16_t> pcm = Make(c.name, c.command);
        // Cut to whole frames, because EncodeAll drops a partial one while spandsp gets the entire
        // signal, and the code sizes would differ. 16100 samples become 16000, or 50 frames.
        pcm.resize(pcm.size() / 320 * 320);
        // More than ten frames must remain. With an empty signal the comparisons below would pass
        // without testing anything.
        ASSERT_GT(pcm.size(), 3200u);

        CG722Codec codec;
        ASSERT_EQ(0, codec.Initialize());
        Bytes ours = EncodeAll(codec, pcm);
        Bytes theirs = Spandsp("enc", ToBytes(pcm));
        ASSERT_EQ(theirs.size(), ours.size());
        EXPECT_TRUE(ours == theirs) << "code bytes differ";

        std::vector<int16_t> decodedOurs = DecodeAll(codec, ours);
        std::vector<int16_t> decodedTheirs = ToSamples(Spandsp("dec", ours));
        // Fatal, because the loop below indexes both vectors by the length of ours.
        ASSERT_EQ(decodedTheirs.size(), decodedOurs.size());
        // spandsp lets an overloaded output wrap around where ours saturates;
        // every sample off the rails must agree.
        size_t differing = 0;
        for (size_t i = 0; i < decodedOurs.size(); i++) {
            // The test looks at our value: a sum of 33000 saturates to 32767 here but wraps to
            // -32536 in spandsp, and such a sample is not counted.
            bool railed = decodedOurs[i] == 32767 || decodedOurs[i] == -32768;
            if (!railed && decodedOurs[i] != decodedTheirs[i])
                differing++;
        }
        EXPECT_EQ(0u, differing) << "decoded samples differ";

        std::string g722 = dir.File(std::string(c.name) + ".g722");
        std::string ff = dir.File(std::string(c.name) + ".ff.s16");
        ASSERT_TRUE(mvxrtptest::WriteFile(g722, ours));
        ASSERT_EQ(0, mvxrtptest::RunCommand("ffmpeg -v error -y -f g722 -i " + g722 + " -f s16le -ac 1 " + ff));
        std::vector<int16_t> byFfmpeg = ToSamples(mvxrtptest::ReadFile(ff));
        EXPECT_EQ(decodedOurs.size(), byFfmpeg.size());
        // Above 40 dB the error energy is less than a ten-thousandth of the signal's. The sizes
        // are compared first because SnrDb ignores a missing tail.
        EXPECT_GT(SnrDb(decodedOurs, byFfmpeg), 40.0);
        if (std::string(c.name) == "speech") {
            // The two filter banks together delay the signal by 22 samples.
            std::vector<int16_t> delayed(pcm.size(), 0);
            // The input is moved to where the decoder puts it: pcm[0] lands at index 22, the first
            // 22 samples stay zero, and the last 22 are dropped to keep the length. Unshifted, the
            // ratio would measure the delay instead of the coding error.
            std::copy(pcm.begin(), pcm.end() - 22, delayed.begin() + 22);
            EXPECT_GT(SnrDb(delayed, decodedOurs), 20.0) << "speech does not survive the round trip";
        }
    }
}

// Sine at a 16 kHz sample rate; 1000 Hz repeats every 16 samples. The cast does not clamp, so amp
// has to stay within the 16-bit range.
std::vector<int16_t> Tone(size_t n, double freq, double amp, double phase = 0)
{
    std::vector<int16_t> pcm(n);
    for (size_t i = 0; i < n; i++)
        pcm[i] = (int16_t)(amp * std::sin(2 * M_PI * freq * i / 16000.0 + phase));
    return pcm;
}

TEST(G722Codec, MonoAndStereoFraming)
{
    std::vector<int16_t> left = Tone(320, 440, 8000), right = Tone(320, 1000, 5000, 1.0);
    CG722Codec mono;
    mono.Initialize();
    void* out = nullptr;
    int outLen = 0;
    ASSERT_EQ(0, mono.EncodeFrame(left.data(), 640, &out, outLen));
    ASSERT_EQ(160, outLen);
    // Kept as a copy because the same codec object decodes it below and hands out its result
    // through the same pointer.
    Bytes monoLeft((uint8_t*)out, (uint8_t*)out + 160);
    // The right channel gets its own codec, so its coding starts from the reset state, as each
    // channel of the stereo codec does.
    CG722Codec monoR;
    monoR.Initialize();
    ASSERT_EQ(0, monoR.EncodeFrame(right.data(), 640, &out, outLen));
    Bytes monoRight((uint8_t*)out, (uint8_t*)out + 160);
    ASSERT_EQ(0, mono.DecodeFrame(monoLeft.data(), 160, &out, outLen));
    EXPECT_EQ(640, outLen);

    // Stereo code interleaves like the samples: each channel codes as alone.
    std::vector<int16_t> both;
    for (size_t i = 0; i < 320; i++) {
        both.push_back(left[i]);
        both.push_back(right[i]);
    }
    CG722Codec stereo;
    stereo.Initialize();
    CMvxAudioCodecProperty prop{64000, 16000, 2};
    ASSERT_EQ(0, stereo.SetProperty(&prop));
    // 1280 bytes are 640 samples, 320 a channel, so each channel yields 160 code bytes.
    ASSERT_EQ(0, stereo.EncodeFrame(both.data(), 1280, &out, outLen));
    ASSERT_EQ(320, outLen);
    Bytes code((uint8_t*)out, (uint8_t*)out + 320);
    for (size_t i = 0; i < 160; i++) {
        ASSERT_EQ(monoLeft[i], code[2 * i]) << i;
        ASSERT_EQ(monoRight[i], code[2 * i + 1]) << i;
    }
    ASSERT_EQ(0, stereo.DecodeFrame(code.data(), 320, &out, outLen));
    EXPECT_EQ(1280, outLen);

    // Re-initialising keeps the configured channel count.
    ASSERT_EQ(0, stereo.Initialize());
    ASSERT_EQ(0, stereo.EncodeFrame(both.data(), 1280, &out, outLen));
    // Equal bytes show that the coder state was reset as well as the channel count kept. The
    // length alone would not tell: coding the 640 samples as mono also gives 320 bytes.
    EXPECT_EQ(0, memcmp(out, code.data(), 320));
}

TEST(G722Codec, OddSampleCountsStayInsideTheBuffers)
{
    // Exactly sized heap copies let ASan catch any read past the input.
    struct Case {
        const char* name;
        int channels;
        int samples;
        // Each channel codes only whole pairs of its own samples. Seven mono samples give 3 bytes;
        // six stereo samples are three a channel, so one byte each; two stereo samples are one a
        // channel and give none.
        int codeBytes;
    } const kCases[] = {
        {"mono_odd", 1, 7, 3},
        {"stereo_three_frames", 2, 6, 2},
        {"stereo_one_frame", 2, 2, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CG722Codec codec;
        codec.Initialize();
        CMvxAudioCodecProperty prop{0, 16000, c.channels};
        ASSERT_EQ(0, codec.SetProperty(&prop));
        std::unique_ptr<int16_t[]> pcm(new int16_t[c.samples]());
        void* out = nullptr;
        // Starts at -1, so the expected 0 of the last case shows that the call wrote it.
        int outLen = -1;
        ASSERT_EQ(0, codec.EncodeFrame(pcm.get(), c.samples * 2, &out, outLen));
        EXPECT_EQ(c.codeBytes, outLen);
        std::unique_ptr<uint8_t[]> code(new uint8_t[3]());
        ASSERT_EQ(0, codec.DecodeFrame(code.get(), 3, &out, outLen));
        // Three mono codes give six samples, 12 bytes. In stereo one code a channel is used and
        // the third byte is left over: two samples for each of two channels, 8 bytes.
        EXPECT_EQ(c.channels == 1 ? 12 : 8, outLen);
    }
}

TEST(G722Codec, EmptyPayloadsAreRefused)
{
    // An empty payload or PCM block (a null buffer or no bytes) carries no
    // frame: it is refused before any channel's offset is applied to it.
    uint8_t code = 0x55;
    struct Case {
        const char* name;
        int channels;
        uint8_t* data;
        int len;
    } const kCases[] = {
        {"stereo, null", 2, nullptr, 0},
        {"mono, null", 1, nullptr, 0},
        {"stereo, no bytes", 2, &code, 0},
        {"stereo, negative length", 2, &code, -4},
        {"stereo, null with a length", 2, nullptr, 8},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CG722Codec codec;
        codec.Initialize();
        CMvxAudioCodecProperty prop{0, 16000, c.channels};
        ASSERT_EQ(0, codec.SetProperty(&prop));
        // Both outputs start with values a refused call must replace, so the checks show that they
        // are cleared and not merely left alone.
        void* out = &code;
        int outLen = -1;
        EXPECT_EQ(-2, codec.DecodeFrame(c.data, c.len, &out, outLen));
        EXPECT_EQ(0, outLen);
        EXPECT_EQ(nullptr, out);
        out = &code;
        outLen = -1;
        EXPECT_EQ(-2, codec.EncodeFrame(c.data, c.len, &out, outLen));
        EXPECT_EQ(0, outLen);
        EXPECT_EQ(nullptr, out);
    }
}

TEST(G722Codec, PropertiesAndDescription)
{
    struct Case {
        const char* name;
        CMvxAudioCodecProperty prop;
        int result;
        // The channel count expected after the call, not the one asked for: a refused property
        // leaves the default of 1, and a request for 0 channels is accepted as 1.
        int channels;
    } const kCases[] = {
        {"default_rate", {0, 16000, 0}, 0, 1},
        {"stereo_128k", {128000, 16000, 2}, 0, 2},
        {"rate_8000", {64000, 8000, 1}, -2, 1},
        {"three_channels", {64000, 16000, 3}, -2, 1},
        {"bps_56000", {56000, 16000, 1}, -2, 1},
        {"negative_channels", {64000, 16000, -1}, -2, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CG722Codec codec;
        CMvxAudioCodecProperty prop = c.prop;
        EXPECT_EQ(c.result, codec.SetProperty(&prop));
        MvxAudioSampleFormat fmt{};
        ASSERT_EQ(0, codec.GetDecodeFormat(&fmt));
        EXPECT_EQ(1, fmt.nFormat_tag);
        EXPECT_EQ(16000, fmt.nSamplerate);
        EXPECT_EQ(c.channels, fmt.nChannels);
        EXPECT_EQ(16, fmt.nBitsPerSample);
        CMvxAudioCodecPropertyArray arr{};
        ASSERT_EQ(0, codec.GetPropertyArray(&arr));
        EXPECT_STREQ("G.722", arr.szName);
        // 9 is the static RTP payload type for G.722.
        EXPECT_EQ(9u, arr.uPayloadType);
        EXPECT_FALSE(arr.bSupportVBR);
        ASSERT_EQ(1, arr.nSupportFormatNum);
        // The reported rate stays 64000 even for the stereo case that was set with 128000.
        EXPECT_EQ(64000, arr.pProperty[0].nBps);
        EXPECT_EQ(c.channels, arr.pProperty[0].nChannels);
    }
    CG722Codec codec;
    EXPECT_EQ(9, codec.GetPayLoadType());
    EXPECT_EQ(-2, codec.SetProperty(nullptr));
    EXPECT_EQ(-2, codec.GetDecodeFormat(nullptr));
    EXPECT_EQ(-2, codec.GetPropertyArray(nullptr));
}

TEST(G722Core, NullArgumentsAndDecoderModes)
{
    g722Encoder enc;
    g722Decoder dec;
    g722_reset_encoder(&enc);
    g722_reset_decoder(&dec);
    // A null state must be tolerated; reaching the next line is the check.
    g722_reset_encoder(nullptr);
    g722_reset_decoder(nullptr);
    EXPECT_EQ(32, enc.detl);
    EXPECT_EQ(8, enc.deth);
    EXPECT_EQ(320, enc.frameSampleSize);
    EXPECT_EQ(1, dec.channels);
    EXPECT_EQ(G722_DECODER_64K, dec.mode);
    short pcm[4] = {0};
    unsigned char data[2] = {0};
    // Errors share the return value with the output count: 1 for a null state, 3 for a null
    // buffer. Four samples would code to 2 bytes and two bytes decode to 4 samples, so neither
    // error can be mistaken for success here.
    EXPECT_EQ(1, g722_encode(pcm, data, 4, nullptr));
    EXPECT_EQ(3, g722_encode(nullptr, data, 4, &enc));
    EXPECT_EQ(3, g722_encode(pcm, nullptr, 4, &enc));
    EXPECT_EQ(1, g722_decode(data, pcm, 0, 2, nullptr));
    EXPECT_EQ(3, g722_decode(nullptr, pcm, 0, 2, &dec));
    EXPECT_EQ(3, g722_decode(data, nullptr, 0, 2, &dec));

    // Lower modes ignore the low bits of the low-band code: codes differing
    // only there decode alike, and differ at 64 kbit/s.
    std::vector<int16_t> tone = Tone(640, 700, 9000);
    std::vector<unsigned char> code(320);
    g722_reset_encoder(&enc);
    ASSERT_EQ(320, g722_encode(tone.data(), code.data(), 640, &enc));
    struct Case {
        const char* name;
        int mode;
        // Bits flipped in every code byte. 56k drops bit 0 and 48k drops bits 0 and 1, so masks
        // 0x01 and 0x03 change nothing there, while 0x02 still reaches the 56k decoder.
        unsigned char mask;
        bool same;
    } const kCases[] = {
        {"64k", G722_DECODER_64K, 0x01, false},
        {"56k", G722_DECODER_56K, 0x01, true},
        {"48k", G722_DECODER_48K, 0x03, true},
        {"56k_sees_bit1", G722_DECODER_56K, 0x02, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> flipped(code);
        for (unsigned char& b : flipped)
            b ^= c.mask;
        std::vector<short> a(640), b(640);
        // Both decodes must start from the same state, or they could differ for reasons other than
        // the flipped bits. The reset also puts mode back to 64K, so mode is set after it.
        g722_reset_decoder(&dec);
        dec.mode = c.mode;
        ASSERT_EQ(640, g722_decode(code.data(), a.data(), 0, 320, &dec));
        g722_reset_decoder(&dec);
        dec.mode = c.mode;
        // The third argument is 5 here and 0 above, so the cases that expect equal output also
        // show that it does not affect the samples.
        ASSERT_EQ(640, g722_decode(flipped.data(), b.data(), 5, 320, &dec));
        EXPECT_EQ(c.same, a == b);
    }
}

}  // namespace
