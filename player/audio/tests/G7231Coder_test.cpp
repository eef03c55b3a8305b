// The G.723.1 coder object and its entry points: ffmpeg's encoding of
// espeak-ng speech, with hand-made SID, untransmitted, erased and 5.3 kbit/s
// frames, decodes as `ffmpeg -postfilter 0` decodes it (also through the
// codec family); our encoding is ffmpeg's and decodes in ffmpeg; the shared
// rate word, short frames, the float forms and a coder that cannot be made.
#include "player/audio/G7231Coder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "player/audio/FloatG7231Codec.h"
#include "player/audio/OXFloatG723Codec.h"
#include "player/audio/tests/CodecTestTools.h"
#include "testing/CmAllocationCounter.h"

extern "C" {
#include <libavutil/mem.h>
}

using namespace audcodectest;

namespace {

// Places n bits of value from bit pos on, least significant first.
void PutBits(Bytes& frame, int pos, int n, uint32_t value)
{
    for (int i = 0; i < n; i++, pos++) {
        if (value & (1u << i))
            frame[pos / 8] |= static_cast<uint8_t>(1u << (pos % 8));
    }
}

// A SID frame: type 2, the three LSP indices, the 6-bit gain index.
Bytes SidFrame(uint8_t lsp2, uint8_t lsp1, uint8_t lsp0, uint8_t gain)
{
    Bytes f(4, 0);
    PutBits(f, 0, 2, 2);
    PutBits(f, 2, 8, lsp2);
    PutBits(f, 10, 8, lsp1);
    PutBits(f, 18, 8, lsp0);
    PutBits(f, 26, 6, gain);
    return f;
}

// A 6.3 kbit/s frame whose first pitch lag holds the forbidden code 124.
Bytes ErasedFrame()
{
    Bytes f(24, 0x5A);
    f[0] = 0x00;
    f[3] &= 0x03;
    f[4] &= 0xFE;
    PutBits(f, 26, 7, 124);
    return f;
}

// A 5.3 kbit/s frame of fixed bytes with a valid first pitch lag.
Bytes LowRateFrame()
{
    Bytes f = {0x31, 0x9C, 0x47, 0x02, 0x66, 0x1F, 0x83, 0x5E, 0x29, 0xD4,
               0x70, 0x0B, 0xA8, 0x3C, 0x91, 0x6E, 0x14, 0xC7, 0x58, 0x2D};
    f[0] = static_cast<uint8_t>((f[0] & 0xFC) | 1);
    f[3] &= 0x03;
    f[4] &= 0xFE;
    return f;
}

struct CoderHolder
{
    explicit CoderHolder(G7231_RATE_Enum rate, G7231_BOOL_Enum vad = G7231_FALSE,
                         G7231_BOOL_Enum postFilter = G7231_FALSE)
    {
        EXPECT_EQ(1, CreateIG7231Coder(&coder, rate, vad, G7231_FALSE, postFilter));
    }
    ~CoderHolder() { DestroyIG7231Coder(&coder); }
    IG7231Coder* coder = nullptr;
};

std::vector<int16_t> DecodeOne(IG7231Coder* coder, const Bytes& frame, G7231_BOOL_Enum present = G7231_TRUE,
                               int* result = nullptr)
{
    std::vector<int16_t> pcm(kG7231FrameSamples, 0x1234);
    unsigned int len = 0;
    const int rc = coder->DecodeFFrame(reinterpret_cast<const unsigned short*>(frame.data()),
                                       static_cast<int>(frame.size()), pcm.data(), &len, present);
    if (result)
        *result = rc;
    else
        EXPECT_EQ(1, rc);
    if (rc) {
        EXPECT_EQ(240u, len);
    }
    return pcm;
}

int EncodeOne(IG7231Coder* coder, const int16_t* pcm, Bytes* out)
{
    out->assign(kG7231EncodedBytes, 0xA5);
    unsigned int len = 0;
    const int rc = coder->EncodeFFrame(reinterpret_cast<const unsigned short*>(pcm), kG7231FrameSamples, out->data(),
                                       &len);
    EXPECT_EQ(24u, len);
    return rc;
}

}  // namespace

TEST(G7231Coder, EntryPoints)
{
    EXPECT_EQ(0, CreateIG7231Coder(nullptr, G7231_RATE_63, G7231_FALSE, G7231_FALSE, G7231_FALSE));
    EXPECT_EQ(0, CreateCG7231Coder(nullptr, G7231_RATE_63, G7231_FALSE, G7231_FALSE, G7231_FALSE));
    EXPECT_EQ(0, DestroyIG7231Coder(nullptr));
    IG7231Coder* coder = nullptr;
    EXPECT_EQ(0, DestroyCG7231Coder(&coder));

    ASSERT_EQ(1, CreateCG7231Coder(&coder, G7231_RATE_53, G7231_FALSE, G7231_FALSE, G7231_FALSE));
    ASSERT_NE(nullptr, coder);
    EXPECT_EQ(G7231_RATE_53, coder->GetCodecType());
    EXPECT_EQ(1, DestroyCG7231Coder(&coder));
    EXPECT_EQ(nullptr, coder);

    // Another rate value is reported as given and codes at 6.3 kbit/s.
    CoderHolder odd(static_cast<G7231_RATE_Enum>(7));
    EXPECT_EQ(7, odd.coder->GetCodecType());
    Bytes out;
    EXPECT_EQ(1, EncodeOne(odd.coder, Speech8k().data(), &out));
    EXPECT_EQ(0, out[0] & 3);
}

// A coder that cannot be made, for want of memory for the object or for
// libavcodec's coders beneath it, is no coder: 0, and the place stays empty.
TEST(G7231Coder, ACoderThatCannotBeMadeIsNone)
{
    struct Case
    {
        const char* name;
        bool objectFails;
    } const kCases[] = {{"the coder object", true}, {"libavcodec's coders", false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        IG7231Coder* coder = nullptr;
        int rc = -1;
        CmFailingRun run{false, false};
        if (c.objectFails) {
            run = CmCallWithAllocationsFailingAfter(
                0, [&] { rc = CreateCG7231Coder(&coder, G7231_RATE_63, G7231_FALSE, G7231_FALSE, G7231_FALSE); });
            EXPECT_TRUE(run.bFailed);
        } else {
            av_max_alloc(1);
            rc = CreateCG7231Coder(&coder, G7231_RATE_63, G7231_FALSE, G7231_FALSE, G7231_FALSE);
            av_max_alloc(INT_MAX);
        }
        EXPECT_FALSE(run.bThrown);
        EXPECT_EQ(0, rc);
        EXPECT_EQ(nullptr, coder);
        DestroyCG7231Coder(&coder);
    }
}

TEST(G7231Coder, DecodesLikeFfmpegWithoutPostfilter)
{
    ASSERT_TRUE(HaveTools({"espeak-ng", "sox", "ffmpeg"}));
    const std::vector<Bytes> speech = SplitFrames(FfmpegEncoded(Speech8k()));
    ASSERT_GE(speech.size(), 60u);

    // Speech, then silence compression (SID, untransmitted frames, a second
    // SID), speech again with three erased frames in a row, a 5.3 kbit/s
    // frame and speech to the end.
    std::vector<Bytes> frames(speech.begin(), speech.begin() + 20);
    const size_t sid = frames.size();
    frames.push_back(SidFrame(0x12, 0x34, 0x56, 20));
    frames.push_back({0x03});
    frames.push_back({0x03});
    frames.push_back(SidFrame(0x40, 0x80, 0x20, 44));
    frames.push_back({0x03});
    frames.insert(frames.end(), speech.begin() + 20, speech.begin() + 40);
    const size_t erased = frames.size();
    for (int i = 0; i < 3; i++)
        frames.push_back(ErasedFrame());
    frames.insert(frames.end(), speech.begin() + 40, speech.begin() + 50);
    frames.push_back(LowRateFrame());
    frames.insert(frames.end(), speech.begin() + 50, speech.end());
    Bytes stream;
    for (const Bytes& f : frames)
        stream.insert(stream.end(), f.begin(), f.end());

    const std::vector<int16_t> expected = FfmpegDecoded(stream, false);
    ASSERT_EQ(frames.size() * 240, expected.size());

    // Through the codec family as the module decodes recorded frames, and
    // through the coder with the erased frames given as lost.
    COXFloatG723Codec family;
    CoderHolder direct(G7231_RATE_63);
    std::vector<int16_t> viaFamily, viaCoder;
    for (size_t i = 0; i < frames.size(); i++) {
        unsigned char out[480];
        EXPECT_EQ(1, family.DecodeBuf(frames[i].data(), static_cast<int>(frames[i].size()), out, sizeof(out))) << i;
        const std::vector<int16_t> pcm = ToSamples(Bytes(out, out + sizeof(out)));
        viaFamily.insert(viaFamily.end(), pcm.begin(), pcm.end());
        const bool lost = i >= erased && i < erased + 3;
        const std::vector<int16_t> direct1 = DecodeOne(direct.coder, frames[i], lost ? G7231_FALSE : G7231_TRUE);
        viaCoder.insert(viaCoder.end(), direct1.begin(), direct1.end());
    }
    EXPECT_TRUE(viaFamily == expected);
    EXPECT_TRUE(viaCoder == expected);

    // The SID frames give comfort noise, the erased ones concealment.
    double noise = 0, concealed = 0;
    for (size_t i = sid * 240; i < (sid + 5) * 240; i++)
        noise += std::abs(expected[i]);
    for (size_t i = erased * 240; i < (erased + 1) * 240; i++)
        concealed += std::abs(expected[i]);
    EXPECT_GT(noise, 0);
    EXPECT_GT(concealed, 0);

    // With the postfilter on the coder follows ffmpeg's default.
    const std::vector<int16_t> filtered = FfmpegDecoded(stream, true);
    CoderHolder post(G7231_RATE_63, G7231_FALSE, G7231_TRUE);
    std::vector<int16_t> viaPost;
    for (const Bytes& f : frames) {
        const std::vector<int16_t> pcm = DecodeOne(post.coder, f);
        viaPost.insert(viaPost.end(), pcm.begin(), pcm.end());
    }
    EXPECT_TRUE(viaPost == filtered);
    EXPECT_FALSE(filtered == expected);
}

TEST(G7231Coder, OurEncodingIsFfmpegsAndDecodesInFfmpeg)
{
    ASSERT_TRUE(HaveTools({"espeak-ng", "sox", "ffmpeg"}));
    std::vector<int16_t> pcm = Speech8k();
    pcm.resize((pcm.size() + 239) / 240 * 240, 0);
    const Bytes reference = FfmpegEncoded(pcm);

    CoderHolder enc(G7231_RATE_63);
    Bytes stream;
    for (size_t at = 0; at < pcm.size(); at += 240) {
        Bytes frame;
        ASSERT_EQ(1, EncodeOne(enc.coder, pcm.data() + at, &frame));
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    EXPECT_TRUE(stream == reference);

    const std::vector<int16_t> decoded = FfmpegDecoded(stream, false);
    ASSERT_EQ(pcm.size(), decoded.size());
    CoderHolder dec(G7231_RATE_63);
    std::vector<int16_t> ours;
    for (const Bytes& f : SplitFrames(stream)) {
        const std::vector<int16_t> one = DecodeOne(dec.coder, f);
        ours.insert(ours.end(), one.begin(), one.end());
    }
    EXPECT_TRUE(ours == decoded);
    // The decoded speech follows the input, behind the coder's delay.
    double best = 0;
    for (size_t lag = 0; lag <= 300; lag += 1) {
        double xy = 0, xx = 0, yy = 0;
        for (size_t i = 0; i + lag < pcm.size(); i++) {
            xy += double(pcm[i]) * decoded[i + lag];
            xx += double(pcm[i]) * pcm[i];
            yy += double(decoded[i + lag]) * decoded[i + lag];
        }
        best = std::max(best, xy / std::sqrt(xx * yy));
    }
    EXPECT_GT(best, 0.5);
}

TEST(G7231Coder, RateWordFollowsDecodedFramesAndLeftOutEncodingsFail)
{
    const std::vector<int16_t> speech(240, 1000);
    Bytes out;
    CoderHolder coder(G7231_RATE_63);
    ASSERT_EQ(1, EncodeOne(coder.coder, speech.data(), &out));
    const Bytes active63 = out;

    DecodeOne(coder.coder, LowRateFrame());
    EXPECT_EQ(0, EncodeOne(coder.coder, speech.data(), &out));
    EXPECT_TRUE(out == Bytes(24, 0));
    EXPECT_EQ(G7231_RATE_63, coder.coder->GetCodecType());
    // SID and lost frames leave the rate; a 6.3 kbit/s frame restores it.
    DecodeOne(coder.coder, SidFrame(1, 2, 3, 4));
    DecodeOne(coder.coder, {}, G7231_FALSE);
    EXPECT_EQ(0, EncodeOne(coder.coder, speech.data(), &out));
    DecodeOne(coder.coder, active63);
    EXPECT_EQ(1, EncodeOne(coder.coder, speech.data(), &out));

    CoderHolder low(G7231_RATE_53);
    EXPECT_EQ(0, EncodeOne(low.coder, speech.data(), &out));
    CoderHolder vad(G7231_RATE_63, G7231_TRUE);
    EXPECT_EQ(0, EncodeOne(vad.coder, speech.data(), &out));
    unsigned int len = 0;
    EXPECT_EQ(0, vad.coder->EncodeFFrame(static_cast<const unsigned short*>(nullptr), 240, out.data(), &len));
}

TEST(G7231Coder, ShortFramesNeverReachTheDecoder)
{
    CoderHolder coder(G7231_RATE_63);
    struct Case
    {
        const char* name;
        uint8_t first;
        int len;
    } const kCases[] = {{"6.3 kbit/s", 0x00, 23}, {"5.3 kbit/s", 0x01, 19}, {"SID", 0x02, 3}, {"untransmitted", 0x03, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Bytes frame(24, 0);
        frame[0] = c.first;
        int rc = -1;
        const std::vector<int16_t> pcm =
            DecodeOne(coder.coder, Bytes(frame.begin(), frame.begin() + c.len), G7231_TRUE, &rc);
        EXPECT_EQ(0, rc);
        EXPECT_EQ(std::vector<int16_t>(240, 0x1234), pcm);
    }
    unsigned int len = 0;
    short pcm[240];
    const Bytes frame(24, 0);
    EXPECT_EQ(0, coder.coder->DecodeFFrame(nullptr, 24, pcm, &len, G7231_TRUE));
    EXPECT_EQ(0, coder.coder->DecodeFFrame(reinterpret_cast<const unsigned short*>(frame.data()), 24,
                                           static_cast<short*>(nullptr), &len, G7231_TRUE));
    // A lost frame reads no input.
    EXPECT_EQ(1, coder.coder->DecodeFFrame(nullptr, 0, pcm, &len, G7231_FALSE));

    // The family's owner passes the real length: a 23-byte block is silence
    // with result 0, and so is a missing output.
    COXFloatG723Codec family;
    unsigned char out[480];
    std::memset(out, 0x55, sizeof(out));
    EXPECT_EQ(0, family.DecodeBuf(frame.data(), 23, out, sizeof(out)));
    EXPECT_EQ(Bytes(480, 0), Bytes(out, out + 480));
    EXPECT_EQ(0, family.DecodeBuf(frame.data(), 24, out, 479));
    cFloatG7231Codec none;
    EXPECT_EQ(0, none.Decod(pcm, frame.data(), 24, 0));
    EXPECT_EQ(0, none.Coder(pcm, out));
}

// An empty frame is refused before its first byte is looked at: the block
// behind the pointer may hold no byte at all.
TEST(G7231Coder, AnEmptyFrameReadsNoByte)
{
    CoderHolder coder(G7231_RATE_63);
    struct Case
    {
        const char* name;
        size_t bytes;
        int len;
    } const kCases[] = {{"empty block", 0, 0}, {"one byte, length 0", 1, 0}, {"negative length", 1, -1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A heap block of exactly the size given, so that a read past it is seen.
        std::unique_ptr<unsigned char[]> block(new unsigned char[c.bytes]);
        std::memset(block.get(), 0x00, c.bytes);
        std::vector<short> pcm(kG7231FrameSamples, 0x1234);
        std::vector<float> fpcm(kG7231FrameSamples, 7.0f);
        unsigned int len = 99;
        const unsigned short* in = reinterpret_cast<const unsigned short*>(block.get());
        EXPECT_EQ(0, coder.coder->DecodeFFrame(in, c.len, pcm.data(), &len, G7231_TRUE));
        EXPECT_EQ(0, coder.coder->DecodeFFrame(in, c.len, fpcm.data(), &len, G7231_TRUE));
        EXPECT_EQ(99u, len);
        EXPECT_EQ(std::vector<short>(kG7231FrameSamples, 0x1234), pcm);
        EXPECT_EQ(std::vector<float>(kG7231FrameSamples, 7.0f), fpcm);
    }
}

// A short count replaces only the first samples of the frame: the rest are
// the previous frame's, and before any frame they are silence.
TEST(G7231Coder, AShortCountKeepsThePreviousFramesTail)
{
    std::vector<int16_t> first(240), second(240);
    for (int i = 0; i < 240; i++) {
        first[i] = static_cast<int16_t>(6000 * std::sin(2 * M_PI * 450 * i / 8000.0));
        second[i] = static_cast<int16_t>(9000 * std::sin(2 * M_PI * 700 * i / 8000.0 + 1));
    }
    struct Case
    {
        const char* name;
        int count;
    } const kCases[] = {{"100 samples", 100}, {"1 sample", 1}, {"239 samples", 239}, {"none", 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CoderHolder shortCount(G7231_RATE_63), whole(G7231_RATE_63);
        Bytes a, b;
        ASSERT_EQ(1, EncodeOne(shortCount.coder, first.data(), &a));
        ASSERT_EQ(1, EncodeOne(whole.coder, first.data(), &b));
        ASSERT_TRUE(a == b);
        std::vector<int16_t> merged(first);
        std::copy(second.begin(), second.begin() + c.count, merged.begin());
        Bytes got(24), want;
        unsigned int len = 0;
        ASSERT_EQ(1, shortCount.coder->EncodeFFrame(reinterpret_cast<const unsigned short*>(second.data()), c.count,
                                                    got.data(), &len));
        ASSERT_EQ(1, EncodeOne(whole.coder, merged.data(), &want));
        EXPECT_TRUE(got == want);
    }
    // Before any frame the tail is silence.
    CoderHolder fresh(G7231_RATE_63), padded(G7231_RATE_63);
    std::vector<int16_t> zeros(240, 0);
    std::copy(second.begin(), second.begin() + 100, zeros.begin());
    Bytes got(24), want;
    unsigned int len = 0;
    ASSERT_EQ(1, fresh.coder->EncodeFFrame(reinterpret_cast<const unsigned short*>(second.data()), 100, got.data(), &len));
    ASSERT_EQ(1, EncodeOne(padded.coder, zeros.data(), &want));
    EXPECT_TRUE(got == want);
}

// Without a place for the length every form gives 0 and writes nothing.
TEST(G7231Coder, NoPlaceForTheLengthGivesNothing)
{
    CoderHolder coder(G7231_RATE_63);
    IG7231Coder* c = coder.coder;
    const std::vector<unsigned short> pcm(240, 1000);
    std::vector<float> floats(240, 1000.0f);
    Bytes frame(24, 0);
    std::vector<short> shorts(240, 0x1234);
    std::vector<float> decoded(240, 7.0f);
    struct Case
    {
        const char* name;
        std::function<int()> call;
    } const kCases[] = {
        {"encode 16-bit", [&] { return c->EncodeFFrame(pcm.data(), 240, frame.data(), nullptr); }},
        {"encode float", [&] { return c->EncodeFFrame(floats.data(), 240, frame.data(), nullptr); }},
        {"decode 16-bit",
         [&] {
             return c->DecodeFFrame(reinterpret_cast<const unsigned short*>(frame.data()), 24, shorts.data(), nullptr,
                                    G7231_TRUE);
         }},
        {"decode float",
         [&] {
             return c->DecodeFFrame(reinterpret_cast<const unsigned short*>(frame.data()), 24, decoded.data(), nullptr,
                                    G7231_TRUE);
         }},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(0, k.call());
        EXPECT_EQ(Bytes(24, 0), frame);
        EXPECT_EQ(std::vector<short>(240, 0x1234), shorts);
        EXPECT_EQ(std::vector<float>(240, 7.0f), decoded);
    }
}

TEST(G7231Coder, ResetFloatFormsAndConversions)
{
    ASSERT_TRUE(HaveTools({"espeak-ng", "sox"}));
    const std::vector<int16_t>& speech = Speech8k();
    ASSERT_GE(speech.size(), 2400u);
    CoderHolder a(G7231_RATE_63), b(G7231_RATE_63);
    std::vector<float> floats(speech.begin(), speech.begin() + 240);
    for (int i = 0; i < 8; i++) {
        Bytes fa, fb(24);
        ASSERT_EQ(1, EncodeOne(a.coder, speech.data() + 240 * i, &fa));
        std::vector<float> f(speech.begin() + 240 * i, speech.begin() + 240 * (i + 1));
        unsigned int len = 0;
        ASSERT_EQ(1, b.coder->EncodeFFrame(f.data(), 240, fb.data(), &len));
        EXPECT_TRUE(fa == fb) << i;

        b.coder->Reset();
        const std::vector<int16_t> sa = DecodeOne(a.coder, fa);
        std::vector<float> sb(240);
        ASSERT_EQ(1, b.coder->DecodeFFrame(reinterpret_cast<const unsigned short*>(fb.data()), 24, sb.data(), &len,
                                           G7231_TRUE));
        for (int k = 0; k < 240; k++)
            ASSERT_EQ(static_cast<float>(sa[k]), sb[k]) << i << " " << k;
    }

    const float in[] = {32767.9f, -32768.7f, 1.9f, -1.9f, 40000.0f, NAN};
    short out[6];
    ChangeFloat2Short(in, out, 6);
    EXPECT_EQ(32767, out[0]);
    EXPECT_EQ(-32768, out[1]);
    EXPECT_EQ(1, out[2]);
    EXPECT_EQ(-1, out[3]);
    EXPECT_EQ(32767, out[4]);
    EXPECT_EQ(0, out[5]);
}
