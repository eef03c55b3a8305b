// The G.722 adapter: frame and payload sizes taken at once, our payloads of
// espeak-ng speech decoded by ffmpeg as by us, and a stream cut into 20 and
// 30 ms pieces coded as one continuous stream.
#include "audio/codecs/TrvAeCodecG722.h"

#include <gtest/gtest.h>

#include <string>

#include "audio/aqe/tests/AqeTestTools.h"
#include "audio/codecs/tests/CodecTestTools.h"

using namespace codectest;

namespace {

// espeak-ng speech at 16 kHz, cut to whole 10 ms.
std::vector<int16_t> Speech()
{
    // The -R switch makes sox use the same random numbers on every run, so each call of this
    // function gives the same samples.
    std::vector<int16_t> pcm = aqetest::Pcm(
        "espeak-ng --stdout 'Seven quick brown foxes jumped over the lazy dog twice.' | "
        "sox -R -t wav - " + aqetest::Raw(16000) + " -");
    // 160 samples are 10 ms at 16 kHz, and the incomplete tail is dropped: 40100 samples would
    // become 40000. As the block sizes used below are multiples of 160 too, the shortened last
    // block is still whole 10 ms pieces.
    pcm.resize(pcm.size() / 160 * 160);
    return pcm;
}

// ffmpeg's decoding of a raw G.722 stream, 16 kHz.
std::vector<int16_t> FfmpegDecode(const TempDir& dir, const Bytes& stream)
{
    const std::string in = dir.File("stream.g722");
    EXPECT_TRUE(WriteFile(in, stream));
    std::string out;
    // The output is headerless 16-bit mono at the decoder's own rate, so the bytes from the pipe
    // can be compared sample by sample with ours.
    const std::string command = "ffmpeg -v error -f g722 -i '" + in + "' -f s16le -ar 16000 -ac 1 -";
    EXPECT_EQ(0, aqetest::RunCommand(command, &out)) << command;
    return ToSamples(Bytes(out.begin(), out.end()));
}

// Cuts pcm into blocks of the given sizes in turn and encodes each.
Bytes EncodeInBlocks(ITrvAeCodec* codec, const std::vector<int16_t>& pcm, const std::vector<size_t>& sizes,
                     std::vector<size_t>* payloadSizes = nullptr)
{
    Bytes stream;
    size_t pos = 0;
    for (size_t k = 0; pos < pcm.size(); k++) {
        // The sizes repeat in a cycle and the last block takes what is left: with {320}, 800
        // samples are cut into 320, 320 and 160.
        const size_t n = std::min(sizes[k % sizes.size()], pcm.size() - pos);
        // 480 bytes is the least payload room the encoder accepts; SizesAreTakenAtOnce shows 479
        // refused.
        Encoded e = Encode(codec, std::vector<int16_t>(pcm.begin() + pos, pcm.begin() + pos + n), 480);
        EXPECT_EQ(0, e.result) << "block at " << pos;
        // At 16 kHz two samples make one byte, so 320 samples must give exactly 160 bytes; any
        // other count means that samples were held back or padded.
        EXPECT_EQ(n / 2, e.payload.size()) << "block at " << pos;
        stream.insert(stream.end(), e.payload.begin(), e.payload.end());
        if (payloadSizes)
            payloadSizes->push_back(e.payload.size());
        pos += n;
    }
    return stream;
}

// The counterpart of EncodeInBlocks, with sizes in bytes. The cuts need not match the encoder's
// blocks, because the codec object carries its state from one payload to the next.
std::vector<int16_t> DecodeInPayloads(ITrvAeCodec* codec, const Bytes& stream, const std::vector<size_t>& sizes)
{
    std::vector<int16_t> pcm;
    size_t pos = 0;
    for (size_t k = 0; pos < stream.size(); k++) {
        const size_t n = std::min(sizes[k % sizes.size()], stream.size() - pos);
        Decoded d = Decode(codec, Bytes(stream.begin() + pos, stream.begin() + pos + n));
        EXPECT_EQ(0, d.result) << "payload at " << pos;
        EXPECT_EQ(2 * n, d.pcm.size()) << "payload at " << pos;
        pcm.insert(pcm.end(), d.pcm.begin(), d.pcm.end());
        pos += n;
    }
    return pcm;
}

}  // namespace

TEST(TrvAeCodecG722, SizesAreTakenAtOnce)
{
    struct Case {
        const char* name;
        TRVAE_G722_TYPE mode;
        uint32_t rate;
        uint32_t interval;
        std::vector<size_t> blocks;    // samples per EncodeFrame
        std::vector<size_t> payloads;  // bytes each gives
    } const kCases[] = {
        {"20 ms mode, 20 ms", G722_MODE_20MS, 16000, 20, {320, 320}, {160, 160}},
        {"a first 30 ms block directly", G722_MODE_20MS, 16000, 20, {480, 320}, {240, 160}},
        {"48 kHz initialised for 10 ms, 20 ms blocks", G722_MODE_20MS, 48000, 10, {960, 960}, {160, 160}},
        {"30 ms mode, 10 ms then 30 ms at 24 kHz", G722_MODE_30MS, 24000, 30, {240, 720}, {80, 240}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A fresh codec for each case, so that the first block really is the first one the adapter
        // sees.
        CTrvAeCodecG722 codec(c.mode);
        ASSERT_EQ(0, codec.InitializeEncode(EncodePara(c.rate, c.interval)));
        for (size_t i = 0; i < c.blocks.size(); i++) {
            Encoded e = Encode(&codec, Ramp(c.blocks[i], -2000, 13), 480);
            EXPECT_EQ(0, e.result);
            // The payload depends on the duration, not on the input rate: 960 samples at 48 kHz
            // are 20 ms, so 160 bytes, and 720 at 24 kHz are 30 ms, so 240 bytes.
            EXPECT_EQ(c.payloads[i], e.payload.size());
        }
    }

    CTrvAeCodecG722 codec(G722_MODE_20MS);
    ASSERT_EQ(0, codec.InitializeEncode(EncodePara(16000, 20)));
    // The room is checked against a fixed minimum: 479 bytes are refused although this block needs
    // only 160.
    EXPECT_EQ(AUDIOCODEC_ERROR_INVALIDARG, Encode(&codec, Ramp(320), 479).result);
    // 482 samples are 30.125 ms. The payload room is sufficient here, so the refusal is about the
    // input length.
    EXPECT_EQ(AUDIOCODEC_ERROR_INVALIDARG, Encode(&codec, Ramp(482), 480).result);
    EXPECT_EQ(AUDIOCODEC_ERROR_FAIL, codec.InitializeEncode(EncodePara(16000, 31)));

    CTrvAeCodecG722 decoder(G722_MODE_20MS);
    // Must come before InitializeDecode, since it checks the error of a decoder that was never set
    // up.
    EXPECT_EQ(AUDIOCODEC_ERROR_DECODE_UNITIALIZED, Decode(&decoder, Bytes(160, 0x3C)).result);
    ASSERT_EQ(0, decoder.InitializeDecode(DecodePara(16000)));
    // One decoder takes all these sizes in turn, even 300 bytes, whose 600 samples are 37.5 ms and
    // no whole number of 10 ms blocks.
    const size_t kPayloads[] = {160, 80, 80, 240, 160, 300};
    for (size_t n : kPayloads) {
        SCOPED_TRACE(n);
        Decoded d = Decode(&decoder, Bytes(n, 0x3C));
        EXPECT_EQ(0, d.result);
        EXPECT_EQ(2 * n, d.pcm.size());
        EXPECT_EQ(16000u, d.rate);
    }
    // A payload marked as lost gives no samples, even with 160 bytes at hand; this adapter
    // conceals nothing, unlike the Opus one.
    EXPECT_EQ(0u, Decode(&decoder, Bytes(160, 0x3C), 12000, true).pcm.size());
}

TEST(TrvAeCodecG722, FfmpegDecodesOurSpeechAsWeDo)
{
    for (const char* tool : {"espeak-ng", "sox", "ffmpeg"})
        ASSERT_TRUE(aqetest::HaveTool(tool)) << tool << " is missing";
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::vector<int16_t> speech = Speech();
    // More than a second of speech also keeps the unsigned speech.size() - 3200 below from
    // wrapping round.
    ASSERT_GT(speech.size(), 16000u);

    CTrvAeCodecG722 encoder(G722_MODE_20MS);
    ASSERT_EQ(0, encoder.InitializeEncode(EncodePara(16000, 20)));
    const Bytes stream = EncodeInBlocks(&encoder, speech, {320});

    CTrvAeCodecG722 decoder(G722_MODE_20MS);
    ASSERT_EQ(0, decoder.InitializeDecode(DecodePara(16000)));
    const std::vector<int16_t> ours = DecodeInPayloads(&decoder, stream, {160});
    const std::vector<int16_t> theirs = FfmpegDecode(dir, stream);
    ASSERT_EQ(speech.size(), ours.size());
    ASSERT_EQ(ours.size(), theirs.size());
    // 40 dB means that the difference holds at most a ten-thousandth of the signal's power.
    EXPECT_GE(aqetest::SnrDb(theirs, ours, 0, 0, theirs.size()), 40.0);
    // And the speech survives the codec itself (its delay is 22 samples).
    EXPECT_GE(aqetest::AlignedSnrDb(speech, ours, 40, 1600, speech.size() - 3200), 15.0);
}

TEST(TrvAeCodecG722, TwentyAndThirtyMillisecondPiecesLoseNoFrame)
{
    for (const char* tool : {"espeak-ng", "sox", "ffmpeg"})
        ASSERT_TRUE(aqetest::HaveTool(tool)) << tool << " is missing";
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::vector<int16_t> speech = Speech();

    // One continuous stream, and the same signal in changing block sizes.
    CTrvAeCodecG722 steady(G722_MODE_20MS), changing(G722_MODE_20MS);
    ASSERT_EQ(0, steady.InitializeEncode(EncodePara(16000, 20)));
    ASSERT_EQ(0, changing.InitializeEncode(EncodePara(16000, 20)));
    const Bytes continuous = EncodeInBlocks(&steady, speech, {320});
    // One round of these sizes is 1760 samples, or 110 ms. An encoder that reset or padded itself
    // at a change of size would give other bytes than the steady one.
    const Bytes pieces = EncodeInBlocks(&changing, speech, {320, 480, 480, 320, 160});
    EXPECT_EQ(continuous, pieces);

    CTrvAeCodecG722 decoder(G722_MODE_30MS);
    ASSERT_EQ(0, decoder.InitializeDecode(DecodePara(16000)));
    // The cuts fall elsewhere than the encoder's: its first payload had 160 bytes, while the
    // decoder's first takes 240.
    const std::vector<int16_t> decoded = DecodeInPayloads(&decoder, pieces, {240, 160, 160, 240, 80});
    // Exact equality, stricter than the 40 dB asked for above. ffmpeg gets the steady stream and
    // our decoder the pieces, which hold the same bytes.
    EXPECT_EQ(FfmpegDecode(dir, continuous), decoded);
}
