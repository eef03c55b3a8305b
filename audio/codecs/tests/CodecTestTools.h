// Helpers of the codec tests: the engine's encoder and decoder parameters,
// one-call wrappers over EncodeFrame and DecodeFrame on sample vectors, and
// the Python interpreter to run.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "audio/codecs/TrvAeCodec.h"
#include "video/rtp/tests/MvxRtpTestTools.h"

namespace codectest {

using mvxrtptest::Bytes;
using mvxrtptest::TempDir;
using mvxrtptest::WriteFile;

// What the engine's record channel passes, with the rate and interval given.
inline tagTrvAEEncodePara EncodePara(uint32_t rate, uint32_t intervalMs, bool vad = false)
{
    // Fields not set below stay zero.
    tagTrvAEEncodePara p = {};
    p.ulInputChannelNumber = 1;
    p.ulInputBitsPerSample = 16;
    p.ulInputSampleRate = rate;
    p.ulmaxInternalSampleRate = 16000;
    p.ulEncodeBitrate = 25000;
    p.ulEncodeComplex = 2;
    p.ulEncodeFrameInterval = intervalMs;
    p.ulMaxLostRate = 20;
    p.bVadEnabled = vad;
    p.ulVadLevel = 2;
    p.bFECEnabled = true;
    p.opusMode = TRVAE_AUDIO_CODEC_OPUS_CODEC_MODE_VOICE;
    p.opusBandwidthMode = TRVAE_AUDIO_CODEC_OPUS_BANDWIDTH_MODE_WIDEBAND;
    p.nOpusUseVBR = 1;
    return p;
}

// One channel of 16-bit samples, at the output rate given.
inline tagTrvAEDecodePara DecodePara(uint32_t rate)
{
    return tagTrvAEDecodePara{1, 16, rate};
}

// flag reaches the codec for the voice detection and FEC types; for the others it is ignored and
// value alone is passed.
inline tagTrvAESetCodecPara SetPara(TRVAE_AUDIO_SET_PARAMETERS_TYPE type, uint32_t value, bool flag = false)
{
    tagTrvAESetCodecPara p = {};
    p.parametersType = type;
    switch (type) {
    case TRVAE_AUDIO_SET_PARAMETERS_ENCODE_VAD_ENABLE:
        p.SetCodecPara.vadPara = {flag, value};
        break;
    case TRVAE_AUDIO_SET_PARAMETERS_ENCODE_FEC:
        p.SetCodecPara.fecPara = {flag, value};
        break;
    default:
        // The one-field members share their first word.
        p.SetCodecPara.sampleRatePara.ulSampleRate = value;
        break;
    }
    return p;
}

// The outcome of one EncodeFrame call, with the payload cut to the length the codec reported.
struct Encoded
{
    int32_t result;
    Bytes payload;
    TRVAE_AUDIO_CODEC_ENCODED_TYPE type;
};

// Sixteen guard bytes of 0xA5 follow the dstSize bytes the codec is told about, and a changed one
// fails the test. The type starts as a silence frame, so a call that leaves it alone returns that
// value.
inline Encoded Encode(ITrvAeCodec* codec, const std::vector<int16_t>& pcm, uint32_t dstSize = 5120)
{
    Encoded e{0, Bytes(dstSize + 16, 0xA5), TRVAE_AUDIO_CODEC_ENCODED_TYPE_SILENCE_FRAME};
    // A length left unset stays at 57005 and fails the check against the usual, smaller dstSize.
    uint32_t len = 0xDEAD;
    // EncodeFrame takes a pointer to non-const data, so it gets a copy.
    std::vector<int16_t> src(pcm);
    e.result = codec->EncodeFrame(reinterpret_cast<unsigned char*>(src.data()), static_cast<uint32_t>(2 * src.size()),
                                  e.payload.data(), dstSize, len, e.type);
    EXPECT_LE(len, dstSize);
    for (size_t i = dstSize; i < e.payload.size(); i++)
        EXPECT_EQ(0xA5, e.payload[i]) << "written past the buffer";
    // A reported length beyond the buffer gives an empty payload instead of exposing the guard
    // bytes.
    e.payload.resize(len <= dstSize ? len : 0);
    return e;
}

// The outcome of one DecodeFrame call; pcm is empty when the codec reported fewer than two bytes
// or more than the buffer holds.
struct Decoded
{
    int32_t result;
    std::vector<int16_t> pcm;
    uint32_t rate;
};

// Uses the same guard bytes as Encode. The lost flag and the FEC array go to the codec unchanged.
inline Decoded Decode(ITrvAeCodec* codec, const Bytes& payload, uint32_t dstSize = 12000, bool lost = false,
                      tagTrvAEFecRecoveStruct* fec = nullptr, uint32_t fecNum = 0)
{
    Bytes out(dstSize + 16, 0xA5);
    Bytes in(payload);
    // Both start at odd marker values: an unset length is caught below, and an unset rate comes
    // back to the caller as 0xBEEF.
    uint32_t len = 0xDEAD, rate = 0xBEEF;
    Decoded d{0, {}, 0};
    // An empty payload is passed as a null pointer with length 0.
    d.result = codec->DecodeFrame(in.empty() ? nullptr : in.data(), static_cast<uint32_t>(in.size()), out.data(),
                                  dstSize, len, rate, lost, fec, fecNum);
    EXPECT_NE(0xDEADu, len) << "length not set";
    EXPECT_LE(len, dstSize);
    for (size_t i = dstSize; i < out.size(); i++)
        EXPECT_EQ(0xA5, out[i]) << "written past the buffer";
    if (len <= dstSize && len >= 2) {
        // An odd length drops its last byte: 5 bytes give 2 samples.
        d.pcm.resize(len / 2);
        std::memcpy(d.pcm.data(), out.data(), len & ~1u);
    }
    d.rate = rate;
    return d;
}

// A 16-bit ramp of n samples starting at from.
inline std::vector<int16_t> Ramp(size_t n, int from = 0, int step = 7)
{
    // Values beyond 16 bits wrap round in the cast, so long or steep ramps jump from one end of
    // the range to the other.
    std::vector<int16_t> v(n);
    for (size_t i = 0; i < n; i++)
        v[i] = static_cast<int16_t>(from + static_cast<int>(i) * step);
    return v;
}

// Keeps the byte order of the host.
inline Bytes ToBytes(const std::vector<int16_t>& pcm)
{
    Bytes b(pcm.size() * 2);
    if (!b.empty())
        std::memcpy(b.data(), pcm.data(), b.size());
    return b;
}

// Reads samples in the host's byte order and ignores an odd last byte.
inline std::vector<int16_t> ToSamples(const Bytes& b)
{
    std::vector<int16_t> pcm(b.size() / 2);
    if (!pcm.empty())
        std::memcpy(pcm.data(), b.data(), pcm.size() * 2);
    return pcm;
}

// The system's Python interpreter where there is one: a version manager's
// launcher on the path costs seconds per start. Either has audioop (3.11).
inline std::string PythonCommand()
{
    // The bare name leaves the choice to the search path.
    return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

}  // namespace codectest
