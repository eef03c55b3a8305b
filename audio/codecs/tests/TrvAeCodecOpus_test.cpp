// The Opus adapter: its packets through a plain libopus decoder, the settings
// read back from the encoder, ffmpeg's libopus packets (split from the Ogg
// file by a Python reader) decoded as libopus decodes them, loss handling,
// discontinuous transmission, and the checks and clamps of the setters.
#include "audio/codecs/TrvAeCodecOpus.h"

#include <gtest/gtest.h>

#include <string>

#include "audio/aqe/tests/AqeTestTools.h"
#include "audio/codecs/tests/CodecTestTools.h"
#include "testing/CmAllocationCounter.h"

using namespace codectest;

namespace {

std::vector<int16_t> Speech(int rate)
{
    std::vector<int16_t> pcm = aqetest::Pcm(
        "espeak-ng --stdout 'Opus frames, twenty milliseconds each, one after the other.' | "
        "sox -R -t wav - " + aqetest::Raw(rate) + " -");
    // Cut to whole 20 ms frames, rate / 50 samples each: at 16 kHz 10000 samples become 9920, or
    // 31 frames of 320. EncodeAll then has no tail to leave out, and decoded lengths can be
    // compared with the speech.
    pcm.resize(pcm.size() / static_cast<size_t>(rate / 50) * static_cast<size_t>(rate / 50));
    return pcm;
}

// Gives one packet per whole frame, so that packets[i] belongs to frame i; a tail shorter than a
// frame is not encoded.
std::vector<Bytes> EncodeAll(CTrvAeCodecOpus& codec, const std::vector<int16_t>& pcm, size_t frame)
{
    std::vector<Bytes> packets;
    for (size_t pos = 0; pos + frame <= pcm.size(); pos += frame) {
        Encoded e = Encode(&codec, std::vector<int16_t>(pcm.begin() + pos, pcm.begin() + pos + frame));
        EXPECT_EQ(0, e.result);
        // A comfort noise frame has an empty payload and would put an empty packet into the list,
        // so only normal frames are accepted here.
        EXPECT_EQ(TRVAE_AUDIO_CODEC_ENCODED_TYPE_NORMAL_FRAME, e.type);
        packets.push_back(e.payload);
    }
    return packets;
}

// A plain libopus decoder at a rate.
class PlainDecoder
{
public:
    // The reference for the adapter's decoder. Opus decoding depends on all that went before, so a
    // test must give both decoders the same packets and losses in the same order, or their samples
    // drift apart.
    explicit PlainDecoder(int rate) : m_rate(rate)
    {
        int error = 0;
        m_dec = opus_decoder_create(rate, 1, &error);
        EXPECT_EQ(OPUS_OK, error);
    }
    ~PlainDecoder() { opus_decoder_destroy(m_dec); }
    // The object owns m_dec and destroys it; a copy would destroy the same decoder a second time.
    PlainDecoder(const PlainDecoder&) = delete;
    PlainDecoder& operator=(const PlainDecoder&) = delete;

    // A null packet asks libopus to conceal a loss of frameSize samples. With fec set to 1 it
    // reads from the packet the spare copy of the frame before it. For a loss or FEC frameSize is
    // the length wanted, for an ordinary packet only the room available.
    std::vector<int16_t> Decode(const Bytes* packet, int frameSize, int fec = 0)
    {
        // Room for 120 ms, the longest an Opus packet can last: 1920 samples at 16 kHz, 5760 at 48
        // kHz. frameSize must not go beyond it, as libopus writes straight into this buffer.
        std::vector<int16_t> pcm(static_cast<size_t>(m_rate) * 120 / 1000);
        const int n = opus_decode(m_dec, packet ? packet->data() : nullptr,
                                  packet ? static_cast<opus_int32>(packet->size()) : 0, pcm.data(), frameSize, fec);
        EXPECT_GT(n, 0);
        // libopus reports an error as a negative number, which would become a huge size if cast,
        // so a failure gives an empty vector.
        pcm.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return pcm;
    }

private:
    int m_rate;
    OpusDecoder* m_dec;
};

int32_t Get(OpusEncoder* enc, int request)
{
    // A start value that no setting here can have, so a request that wrote nothing cannot pass for
    // a real answer.
    opus_int32 value = -12345;
    EXPECT_EQ(OPUS_OK, opus_encoder_ctl(enc, request, &value));
    return value;
}

}  // namespace

TEST(TrvAeCodecOpus, PacketsDecodeWithPlainLibopus)
{
    ASSERT_TRUE(aqetest::HaveTool("espeak-ng") && aqetest::HaveTool("sox"));
    const std::vector<int16_t> speech = Speech(16000);
    CTrvAeCodecOpus encoder, decoder;
    ASSERT_EQ(0, encoder.InitializeEncode(EncodePara(16000, 20)));
    ASSERT_EQ(0, decoder.InitializeDecode(DecodePara(16000)));
    const std::vector<Bytes> packets = EncodeAll(encoder, speech, 320);
    // More than 50 packets of 320 samples also keep the unsigned speech.size() - 3200 at the end
    // from wrapping round.
    ASSERT_GT(packets.size(), 50u);

    PlainDecoder plain(16000);
    std::vector<int16_t> all;
    for (const Bytes& p : packets) {
        Decoded d = Decode(&decoder, p);
        ASSERT_EQ(0, d.result);
        EXPECT_EQ(16000u, d.rate);
        // 960 samples are only the room offered, 60 ms at 16 kHz; each packet fills 320 of them.
        // The samples must be equal, not just close, since both sides run libopus on the same
        // packets.
        EXPECT_EQ(plain.Decode(&p, 960), d.pcm);
        all.insert(all.end(), d.pcm.begin(), d.pcm.end());
    }
    // The speech itself came through (Opus is not waveform-exact).
    ASSERT_EQ(speech.size(), all.size());
    // The floor is far below the 15 dB asked of G.722: Opus keeps the sound rather than the
    // waveform, and a decoder giving noise or silence would still miss 3 dB.
    EXPECT_GE(aqetest::AlignedSnrDb(speech, all, 400, 1600, speech.size() - 3200), 3.0);
}

TEST(TrvAeCodecOpus, SettingsReadBackFromTheEncoder)
{
    struct Case {
        const char* name;
        TRVAE_AUDIO_CODEC_OPUS_CODEC_MODE mode;
        TRVAE_AUDIO_CODEC_OPUS_BANDWIDTH_MODE bandwidth;
        int application, signal;
        bool vad, fec;
        int vbr;
        uint32_t complexity, bitrate, loss;
        int wantBandwidth;  // after one frame
    } const kCases[] = {
        {"engine: voice, wideband", TRVAE_AUDIO_CODEC_OPUS_CODEC_MODE_VOICE,
         TRVAE_AUDIO_CODEC_OPUS_BANDWIDTH_MODE_WIDEBAND, OPUS_APPLICATION_VOIP, OPUS_SIGNAL_VOICE, true, true, 1, 2,
         25000, 20, OPUS_BANDWIDTH_WIDEBAND},
        {"converter: automatic", TRVAE_AUDIO_CODEC_OPUS_CODEC_MODE_AUTO, TRVAE_AUDIO_CODEC_OPUS_BANDWIDTH_MODE_AUTO,
         OPUS_APPLICATION_VOIP, OPUS_AUTO, false, false, 0, 1, 35000, 0, -1},
        {"audio, narrowband", TRVAE_AUDIO_CODEC_OPUS_CODEC_MODE_AUDIO,
         TRVAE_AUDIO_CODEC_OPUS_BANDWIDTH_MODE_NARROWBAND, OPUS_APPLICATION_AUDIO, OPUS_SIGNAL_MUSIC, false, true, 1,
         10, 16000, 5, OPUS_BANDWIDTH_NARROWBAND},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // EncodePara fills the common fields, and the lines below replace those the case is about.
        // All must be set before InitializeEncode, as this test uses no setter afterwards.
        tagTrvAEEncodePara p = EncodePara(16000, 20, c.vad);
        p.opusMode = c.mode;
        p.opusBandwidthMode = c.bandwidth;
        p.bFECEnabled = c.fec;
        p.nOpusUseVBR = c.vbr;
        p.ulEncodeComplex = c.complexity;
        p.ulEncodeBitrate = c.bitrate;
        p.ulMaxLostRate = c.loss;
        CTrvAeCodecOpus codec;
        ASSERT_EQ(0, codec.InitializeEncode(p));
        OpusEncoder* enc = codec.Encoder();
        ASSERT_NE(nullptr, enc);
        // The voice and automatic modes share the VOIP application and differ only in the signal
        // hint, OPUS_SIGNAL_VOICE against OPUS_AUTO; the audio mode changes both.
        EXPECT_EQ(c.application, Get(enc, OPUS_GET_APPLICATION_REQUEST));
        EXPECT_EQ(c.signal, Get(enc, OPUS_GET_SIGNAL_REQUEST));
        EXPECT_EQ(static_cast<int32_t>(c.bitrate), Get(enc, OPUS_GET_BITRATE_REQUEST));
        EXPECT_EQ(c.vbr, Get(enc, OPUS_GET_VBR_REQUEST));
        EXPECT_EQ(static_cast<int32_t>(c.complexity), Get(enc, OPUS_GET_COMPLEXITY_REQUEST));
        EXPECT_EQ(c.fec ? 1 : 0, Get(enc, OPUS_GET_INBAND_FEC_REQUEST));
        // The voice activity flag of the parameters arrives in libopus as its discontinuous
        // transmission setting.
        EXPECT_EQ(c.vad ? 1 : 0, Get(enc, OPUS_GET_DTX_REQUEST));
        EXPECT_EQ(static_cast<int32_t>(c.loss), Get(enc, OPUS_GET_PACKET_LOSS_PERC_REQUEST));
        // The bandwidth in use is known only once a frame has been coded, so one is encoded first.
        // The automatic case has -1 and is skipped, because libopus then chooses for itself.
        if (c.wantBandwidth > 0) {
            ASSERT_EQ(0, Encode(&codec, Ramp(320, -3000, 19)).result);
            EXPECT_EQ(c.wantBandwidth, Get(enc, OPUS_GET_BANDWIDTH_REQUEST));
        }
    }
}

TEST(TrvAeCodecOpus, SettersClampAndReachTheEncoder)
{
    CTrvAeCodecOpus codec;
    tagTrvAEEncodePara p = EncodePara(16000, 20);
    p.ulEncodeComplex = 15;
    ASSERT_EQ(0, codec.InitializeEncode(p));
    // Initialisation limits 15 to the highest complexity, 10. The setter below treats the same 15
    // differently: the encoder then reads back 0.
    EXPECT_EQ(10u, codec.EncodeParameters().ulEncodeComplex);
    EXPECT_EQ(0, codec.SetParameter(SetPara(TRVAE_AUDIO_SET_PARAMETERS_ENCODE_COMPLEX, 15)));
    EXPECT_EQ(0, Get(codec.Encoder(), OPUS_GET_COMPLEXITY_REQUEST));

    // 40000 is the ceiling and also stands in for 0. 64000 comes down to it, while 39999 and even
    // 1 are kept as they are.
    struct Bitrate {
        uint32_t in, stored;
    } const kBitrates[] = {{0, 40000}, {64000, 40000}, {39999, 39999}, {1, 1}};
    for (const Bitrate& b : kBitrates) {
        EXPECT_EQ(0, codec.SetParameter(SetPara(TRVAE_AUDIO_SET_PARAMETERS_ENCODE_BITRATE, b.in)));
        EXPECT_EQ(b.stored, codec.EncodeParameters().ulEncodeBitrate) << b.in;
    }
    // The loop left the bitrate at 1, so reading 39999 proves that this call itself reached the
    // encoder. The lambda sets and reads within one expression.
    EXPECT_EQ(39999, [&] {
        codec.SetEncodeTargetBitrate(39999);
        return Get(codec.Encoder(), OPUS_GET_BITRATE_REQUEST);
    }());

    // A small loss of 5 is raised to 10, the impossible 150 becomes 20, and 30 stays. FEC is on
    // for each stored rate but 0, and both values must show up in the encoder as well as in the
    // stored parameters.
    struct Loss {
        uint32_t in, stored;
        bool fec;
    } const kLosses[] = {{5, 10, true}, {150, 20, true}, {30, 30, true}, {0, 0, false}};
    for (const Loss& l : kLosses) {
        EXPECT_EQ(0, codec.SetParameter(SetPara(TRVAE_AUDIO_SET_PARAMETERS_ENCODE_LOSSRATE, l.in)));
        EXPECT_EQ(l.stored, codec.EncodeParameters().ulMaxLostRate) << l.in;
        EXPECT_EQ(l.fec, codec.EncodeParameters().bFECEnabled) << l.in;
        EXPECT_EQ(static_cast<int32_t>(l.stored), Get(codec.Encoder(), OPUS_GET_PACKET_LOSS_PERC_REQUEST));
        EXPECT_EQ(l.fec ? 1 : 0, Get(codec.Encoder(), OPUS_GET_INBAND_FEC_REQUEST));
    }
    // The FEC flag follows the loss rate, not its own argument.
    EXPECT_EQ(0, codec.SetParameter(SetPara(TRVAE_AUDIO_SET_PARAMETERS_ENCODE_FEC, 30, false)));
    // The last row of kLosses left the flag false and the rate 0, so both values seen here come
    // from this one call.
    EXPECT_TRUE(codec.EncodeParameters().bFECEnabled);
    EXPECT_EQ(30u, codec.EncodeParameters().ulMaxLostRate);

    EXPECT_EQ(0, codec.SetParameter(SetPara(TRVAE_AUDIO_SET_PARAMETERS_ENCODE_VAD_ENABLE, 3, true)));
    // The level 3 is not kept; what counts is the flag beside it, which switches DTX on in the
    // encoder.
    EXPECT_EQ(0u, codec.EncodeParameters().ulVadLevel);
    EXPECT_EQ(1, Get(codec.Encoder(), OPUS_GET_DTX_REQUEST));

    EXPECT_EQ(AUDIOCODEC_ERROR_FAIL, codec.SetParameter(SetPara(TRVAE_AUDIO_SET_PARAMETERS_ENCODE_OPUS_MODE, 0)));
    EXPECT_EQ(AUDIOCODEC_ERROR_FAIL, codec.SetEncodeMaxInternalSampleRate(48000));
    OpusEncoder* before = codec.Encoder();
    EXPECT_EQ(0, codec.SetParameter(SetPara(TRVAE_AUDIO_SET_PARAMETERS_ENCODE_MAX_INTERNAL_SAMPLERATE, 24000)));
    // A top internal rate of 24000 Hz is turned into the matching Opus bandwidth: super-wideband
    // reaches 12 kHz, half that rate.
    EXPECT_EQ(TRVAE_AUDIO_CODEC_OPUS_BANDWIDTH_MODE_SUPERWIDEBAND, codec.EncodeParameters().opusBandwidthMode);
    EXPECT_EQ(24000u, codec.EncodeParameters().ulmaxInternalSampleRate);
    EXPECT_NE(nullptr, codec.Encoder());
    (void)before;
}

TEST(TrvAeCodecOpus, InitialisationAndBufferChecks)
{
    // Each failing row breaks one requirement, so the error code tells which check refused it; the
    // 48 kHz row shows the accepted case. The mode is a plain integer because 1999 must be cast
    // into the enumeration.
    struct Case {
        const char* name;
        uint32_t rate, channels;
        int32_t mode;
        int32_t result;
    } const kCases[] = {
        {"44.1 kHz", 44100, 1, 2001, AUDIOCODEC_ERROR_ENCODE_OPUS_NOT_SUPPORTED_SAMPLERATE},
        {"mode 1999", 16000, 1, 1999, AUDIOCODEC_ERROR_ENCODE_OPUS_WRONG_BANDWIDTH_MODE},
        {"two channels", 16000, 2, 2001, AUDIOCODEC_ERROR_ENCODE_OPUS_NOT_SUPPORTED_FORMAT},
        {"48 kHz", 48000, 1, 2002, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CTrvAeCodecOpus codec;
        tagTrvAEEncodePara p = EncodePara(c.rate, 20);
        p.ulInputChannelNumber = c.channels;
        p.opusMode = static_cast<TRVAE_AUDIO_CODEC_OPUS_CODEC_MODE>(c.mode);
        EXPECT_EQ(c.result, codec.InitializeEncode(p));
    }

    CTrvAeCodecOpus codec;
    EXPECT_EQ(AUDIOCODEC_ERROR_ENCODE_UNITIALIZED, Encode(&codec, Ramp(960)).result);
    ASSERT_EQ(0, codec.InitializeEncode(EncodePara(48000, 10)));
    EXPECT_EQ(1024u, codec.MinEncodeBufferSize());
    // Less than the 480 samples of the 10 ms set up is refused as an invalid argument. The 500
    // samples below are enough to pass that check and fail in libopus instead, hence the other
    // error code.
    EXPECT_EQ(AUDIOCODEC_ERROR_INVALIDARG, Encode(&codec, Ramp(479)).result);
    EXPECT_EQ(0, Encode(&codec, Ramp(480)).result);
    // The room is compared with MinEncodeBufferSize, not with the packet, so one byte below 1024
    // is refused however short the packet would be.
    EXPECT_EQ(AUDIOCODEC_ERROR_INVALIDARG, Encode(&codec, Ramp(480), 1023).result);
    // Not an Opus frame duration: libopus refuses, and so does the adapter.
    Encoded bad = Encode(&codec, Ramp(500));
    EXPECT_EQ(AUDIOCODEC_ERROR_FAIL, bad.result);
    EXPECT_TRUE(bad.payload.empty());
    // The whole input goes to libopus, which answers lengths past its
    // longest frame itself.
    struct Length {
        // One codec goes through all rows in order. At 48 kHz 120 ms are 5760 samples; the last
        // row, an ordinary 20 ms frame, shows that the refusals before it leave the encoder
        // usable.
        const char* name;
        size_t samples;
        int32_t result;
    } const kLengths[] = {
        {"120 ms, the longest frame", 5760, 0},
        {"one sample more", 5761, AUDIOCODEC_ERROR_FAIL},
        {"240 ms", 11520, AUDIOCODEC_ERROR_FAIL},
        {"20 ms after them", 960, 0},
    };
    for (const Length& l : kLengths) {
        SCOPED_TRACE(l.name);
        Encoded e = Encode(&codec, Ramp(l.samples));
        EXPECT_EQ(l.result, e.result);
        EXPECT_EQ(l.result == 0, !e.payload.empty());
    }
    ASSERT_EQ(0, codec.InitializeEncode(EncodePara(16000, 60)));
    // The minimum follows the initialisation: 1024 bytes for 10 ms at 48 kHz above, 3072 for 60 ms
    // at 16 kHz here. A caller has to ask again after initialising anew.
    EXPECT_EQ(3072u, codec.MinEncodeBufferSize());

    EXPECT_EQ(AUDIOCODEC_ERROR_DECODE_OPUS_NOT_SUPPORTED_SAMPLERATE, codec.InitializeDecode(DecodePara(44100)));
    EXPECT_EQ(AUDIOCODEC_ERROR_DECODE_OPUS_INITIAL_FAILED, codec.InitializeDecode(tagTrvAEDecodePara{2, 16, 16000}));
    ASSERT_EQ(0, codec.InitializeDecode(DecodePara(16000)));
    Decoded d = Decode(&codec, Bytes(1, 0x08));
    // A payload of a single byte counts as an invalid argument, and no output rate is reported for
    // it.
    EXPECT_EQ(AUDIOCODEC_ERROR_INVALIDARG, d.result);
    EXPECT_EQ(0u, d.rate);
    // The output must have room for 60 ms whatever the packet holds: 960 samples at 16 kHz, or
    // 1920 bytes. One byte less is refused.
    EXPECT_EQ(AUDIOCODEC_ERROR_INVALIDARG, Decode(&codec, Bytes(40, 0x08), 1919).result);
    EXPECT_EQ(0, Decode(&codec, Bytes(40, 0x08), 1920).result);
    // A packet libopus cannot parse: length 0 and the failure, no stale bytes.
    const Bytes broken = {0x0B, 0xFF, 0xFF, 0xFF};
    d = Decode(&codec, broken);
    EXPECT_EQ(AUDIOCODEC_ERROR_FAIL, d.result);
    EXPECT_TRUE(d.pcm.empty());
    // The 7 is a marker: the refused call must leave the caller's length untouched.
    uint32_t len = 7;
    EXPECT_EQ(-1, codec.GetRedPayload(nullptr, 0, len));
    EXPECT_EQ(7u, len);
}

// An input there is no memory to take is refused as one of a wrong size,
// and taken once there is.
TEST(TrvAeCodecOpus, InputWithoutMemoryIsRefused)
{
    CTrvAeCodecOpus codec;
    // Done before the failing run, so that only the allocations of EncodeFrame are made to fail.
    ASSERT_EQ(0, codec.InitializeEncode(EncodePara(48000, 20)));
    std::vector<int16_t> pcm = Ramp(960);
    Bytes payload(5120);
    // The length and the type start with values a good call would not give, so the checks below
    // prove that EncodeFrame wrote them.
    uint32_t len = 0xDEAD;
    TRVAE_AUDIO_CODEC_ENCODED_TYPE type = TRVAE_AUDIO_CODEC_ENCODED_TYPE_SILENCE_FRAME;
    // Calls EncodeFrame directly with buffers made beforehand, because the Encode helper builds
    // vectors of its own that would fail first. Lengths are in bytes: 960 samples are 1920.
    auto encode = [&] {
        return codec.EncodeFrame(reinterpret_cast<unsigned char*>(pcm.data()), static_cast<uint32_t>(2 * pcm.size()),
                                 payload.data(), static_cast<uint32_t>(payload.size()), len, type);
    };
    int32_t result = 0;
    // With 0 the very first allocation fails. bFailed shows that one was really attempted, without
    // which the test would prove nothing, and bThrown that no exception came out of the adapter.
    const CmFailingRun run = CmCallWithAllocationsFailingAfter(0, [&] { result = encode(); });
    EXPECT_TRUE(run.bFailed);
    EXPECT_FALSE(run.bThrown);
    EXPECT_EQ(AUDIOCODEC_ERROR_INVALIDARG, result);
    EXPECT_EQ(0u, len);
    EXPECT_EQ(0, encode());
    EXPECT_GT(len, 0u);
    EXPECT_EQ(TRVAE_AUDIO_CODEC_ENCODED_TYPE_NORMAL_FRAME, type);
}

TEST(TrvAeCodecOpus, LossGivesOneFrameConcealedOrFromFec)
{
    ASSERT_TRUE(aqetest::HaveTool("espeak-ng") && aqetest::HaveTool("sox"));
    const std::vector<int16_t> speech = Speech(16000);
    CTrvAeCodecOpus encoder;
    ASSERT_EQ(0, encoder.InitializeEncode(EncodePara(16000, 20)));
    const std::vector<Bytes> packets = EncodeAll(encoder, speech, 320);
    ASSERT_GT(packets.size(), 20u);

    CTrvAeCodecOpus decoder;
    ASSERT_EQ(0, decoder.InitializeDecode(DecodePara(16000)));
    // From here on each call to the adapter's decoder has its twin on this one, losses included;
    // leaving one out would make all later comparisons fail.
    PlainDecoder plain(16000);
    // Before any packet: 20 ms of concealment.
    Decoded first = Decode(&decoder, {}, 12000, true);
    EXPECT_EQ(0, first.result);
    EXPECT_EQ(320u, first.pcm.size());
    EXPECT_EQ(plain.Decode(nullptr, 320), first.pcm);

    for (size_t i = 0; i < 10; i++)
        EXPECT_EQ(plain.Decode(&packets[i], 960), Decode(&decoder, packets[i]).pcm);
    // Packet 10 lost, 11 at hand: rebuilt from 11's in-band FEC.
    tagTrvAEFecRecoveStruct next = {};
    // Twelve bytes are the length of an RTP header without extras, and 0x80 in the first marks
    // version 2. With bHasRtpHeader set, the adapter has to step over them to find the Opus
    // packet. The vector must live until Decode returns, since pData points into it.
    Bytes withHeader(12, 0x80);
    withHeader.insert(withHeader.end(), packets[11].begin(), packets[11].end());
    next.bHasRtpHeader = 1;
    next.pData = withHeader.data();
    next.ulDataLen = static_cast<uint32_t>(withHeader.size());
    Decoded rebuilt = Decode(&decoder, {}, 12000, true, &next, 1);
    EXPECT_EQ(0, rebuilt.result);
    EXPECT_EQ(320u, rebuilt.pcm.size());
    // The length asked for is that of the lost packet 10, 320 samples, not the size of packet 11.
    EXPECT_EQ(plain.Decode(&packets[11], 320, 1), rebuilt.pcm);
    // Packet 11 is decoded again, now as itself: the FEC step took only the copy of packet 10 out
    // of it.
    EXPECT_EQ(plain.Decode(&packets[11], 960), Decode(&decoder, packets[11]).pcm);
    // Packet 12 lost with nothing after it: concealed, one frame.
    Decoded concealed = Decode(&decoder, {}, 12000, true);
    EXPECT_EQ(320u, concealed.pcm.size());
    EXPECT_EQ(plain.Decode(nullptr, 320), concealed.pcm);
    // Packet 13 lost with a count of one record but no records: concealed too.
    Decoded unnamed = Decode(&decoder, {}, 12000, true, nullptr, 1);
    EXPECT_EQ(0, unnamed.result);
    EXPECT_EQ(320u, unnamed.pcm.size());
    EXPECT_EQ(plain.Decode(nullptr, 320), unnamed.pcm);
}

TEST(TrvAeCodecOpus, LossAfterFortyMillisecondPacketsGivesFortyAndRateChangesFollow)
{
    CTrvAeCodecOpus encoder, decoder;
    ASSERT_EQ(0, encoder.InitializeEncode(EncodePara(16000, 40)));
    ASSERT_EQ(0, decoder.InitializeDecode(DecodePara(8000)));
    // 640 samples at 16 kHz are 40 ms. The decoder runs at 8 kHz, which Opus allows for any
    // packet, so 320 samples come out.
    Encoded e = Encode(&encoder, Ramp(640, -4000, 11));
    ASSERT_EQ(0, e.result);
    // At 8 kHz the largest frame is 480 samples; after a change to 48 kHz it is 2880.
    Decoded d = Decode(&decoder, e.payload);
    EXPECT_EQ(320u, d.pcm.size());
    // The gap is as long as the last packet, 40 ms, and not a fixed 20 ms, which would be 160
    // samples.
    EXPECT_EQ(320u, Decode(&decoder, {}, 12000, true).pcm.size());
    EXPECT_EQ(0, decoder.SetParameter(SetPara(TRVAE_AUDIO_SET_PARAMETERS_DECODE_OUTPUT_SAMPLERATE, 48000)));
    // The room needed grows with the new rate: 2880 samples of two bytes are 5760, so 5759 is one
    // too few.
    EXPECT_EQ(AUDIOCODEC_ERROR_INVALIDARG, Decode(&decoder, e.payload, 5759).result);
    d = Decode(&decoder, e.payload);
    EXPECT_EQ(0, d.result);
    EXPECT_EQ(1920u, d.pcm.size());
    EXPECT_EQ(48000u, d.rate);
    // The 40 ms are remembered as a duration across the change of rate: 320 samples at 8 kHz have
    // become 1920 at 48 kHz.
    EXPECT_EQ(1920u, Decode(&decoder, {}, 12000, true).pcm.size());
}

TEST(TrvAeCodecOpus, DiscontinuousTransmissionGivesEmptyCngFrames)
{
    CTrvAeCodecOpus codec;
    ASSERT_EQ(0, codec.InitializeEncode(EncodePara(16000, 20, true)));
    int cng = 0;
    // 50 frames of 20 ms make one second of digital silence.
    for (int i = 0; i < 50; i++) {
        Encoded e = Encode(&codec, std::vector<int16_t>(320, 0));
        ASSERT_EQ(0, e.result);
        if (e.type == TRVAE_AUDIO_CODEC_ENCODED_TYPE_CNG_FRAME) {
            // The call succeeds with nothing to send, so a caller has to go by the type and not
            // take the empty payload for a failure.
            EXPECT_TRUE(e.payload.empty());
            cng++;
        } else {
            // libopus marks a frame that need not be sent by a packet of two bytes or less, so a
            // normal frame must be longer.
            EXPECT_GT(e.payload.size(), 2u);
        }
    }
    // Not all 50 can be comfort noise: the encoder codes some frames before it goes quiet and
    // sends a refresh now and then.
    EXPECT_GT(cng, 30);
}

TEST(TrvAeCodecOpus, FfmpegPacketsDecodeAsLibopusDecodesThem)
{
    for (const char* tool : {"espeak-ng", "sox", "ffmpeg"})
        ASSERT_TRUE(aqetest::HaveTool(tool)) << tool << " is missing";
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string ogg = dir.File("speech.opus");
    const std::string command = "espeak-ng -w '" + dir.File("speech.wav") +
                                "' 'Packets made by ffmpeg with libopus.' && ffmpeg -v error -i '" +
                                dir.File("speech.wav") + "' -ar 48000 -ac 1 -c:a libopus -b:a 32k -frame_duration 20 '" +
                                ogg + "'";
    ASSERT_EQ(0, aqetest::RunCommand(command)) << command;
    std::string split;
    ASSERT_EQ(0, aqetest::RunCommand(PythonCommand() + " " + OGG_PACKETS_SCRIPT + " '" + ogg + "'", &split));

    std::vector<Bytes> packets;
    // The script's output is read as records, each a length of four bytes, lowest first, and then
    // the packet: 2C 01 00 00 announces 300 bytes.
    for (size_t pos = 0; pos + 4 <= split.size();) {
        // The casts to uint8_t keep a negative char from spreading its sign into the higher bits.
        // The top byte is widened to uint32_t first, as shifting it by 24 could overflow an int.
        const uint32_t len = static_cast<uint8_t>(split[pos]) | (static_cast<uint8_t>(split[pos + 1]) << 8) |
                             (static_cast<uint8_t>(split[pos + 2]) << 16) | (static_cast<uint32_t>(static_cast<uint8_t>(split[pos + 3])) << 24);
        // Checked before the copy, since a wrong length would make the iterators below run past
        // the end of split.
        ASSERT_LE(pos + 4 + len, split.size());
        packets.emplace_back(split.begin() + static_cast<long>(pos + 4), split.begin() + static_cast<long>(pos + 4 + len));
        pos += 4 + len;
    }
    ASSERT_GT(packets.size(), 20u);

    CTrvAeCodecOpus decoder;
    ASSERT_EQ(0, decoder.InitializeDecode(DecodePara(48000)));
    PlainDecoder plain(48000);
    size_t samples = 0;
    for (const Bytes& p : packets) {
        Decoded d = Decode(&decoder, p);
        ASSERT_EQ(0, d.result);
        EXPECT_EQ(960u, d.pcm.size());
        // 2880 samples are the room for 60 ms at 48 kHz; each packet fills 960.
        EXPECT_EQ(plain.Decode(&p, 2880), d.pcm);
        samples += d.pcm.size();
    }
    // Each packet counts in full, the first included: the lead-in that an Ogg player skips is not
    // trimmed by the adapter.
    EXPECT_EQ(packets.size() * 960, samples);
}
