// Audio pre-processing: a 1 kHz tone keeps its level and gains no images
// through the resampler, sample width and channel conversions, and the
// argument checks.
#include "video/codec/MvxAudioResample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct ToneFit {
    double amplitude;
    double residualDb;  // everything that is not the tone, relative to it
};

// Least-squares fit of a 1 kHz sinusoid at 16 kHz over whole periods.
ToneFit FitTone(const std::vector<double>& y)
{
    size_t n = y.size() / 16 * 16;
    double cs = 0, sn = 0;
    for (size_t i = 0; i < n; i++) {
        cs += y[i] * std::cos(2 * M_PI * i / 16.0);
        sn += y[i] * std::sin(2 * M_PI * i / 16.0);
    }
    cs *= 2.0 / n;
    sn *= 2.0 / n;
    double tone = 0, rest = 0;
    for (size_t i = 0; i < n; i++) {
        double fit = cs * std::cos(2 * M_PI * i / 16.0) + sn * std::sin(2 * M_PI * i / 16.0);
        tone += fit * fit;
        rest += (y[i] - fit) * (y[i] - fit);
    }
    return ToneFit{std::hypot(cs, sn), 10 * std::log10(rest / tone)};
}

TEST(SamplePreProcess, ToneKeepsLevelWithoutImages)
{
    struct Case {
        const char* name;
        int inRate;
        int inChannels;
        int outChannels;
        int bits;
        int block;  // frames per call
    } const kCases[] = {
        {"44100_to_16000", 44100, 1, 1, 16, 441},
        {"8000_to_16000", 8000, 1, 1, 16, 160},
        {"44100_stereo_float", 44100, 2, 2, 32, 1024},
        {"48000_to_16000_odd_blocks", 48000, 1, 1, 16, 333},
        // Blocks shorter than the filter must wait for more input.
        {"44100_tiny_blocks", 44100, 1, 1, 16, 3},
    };
    const double kAmp = 10000;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CSamplePreProcess pre;
        MvxAudioSampleFormat in{1, c.inRate, c.inChannels, c.bits};
        MvxAudioSampleFormat out{1, 16000, c.outChannels, 16};
        ASSERT_EQ(0, pre.SetFormat(&in, &out));

        const int frames = c.inRate / 2;
        std::vector<std::vector<double>> got(c.outChannels);
        for (int pos = 0; pos < frames; pos += c.block) {
            int len = std::min(c.block, frames - pos);
            std::vector<unsigned char> raw((size_t)len * c.inChannels * (c.bits / 8));
            for (int f = 0; f < len; f++) {
                double v = kAmp * std::sin(2 * M_PI * 1000.0 * (pos + f) / c.inRate);
                for (int ch = 0; ch < c.inChannels; ch++) {
                    size_t idx = (size_t)f * c.inChannels + ch;
                    if (c.bits == 16) {
                        int16_t s = (int16_t)std::lrint(v);
                        memcpy(&raw[2 * idx], &s, 2);
                    } else {
                        float s = (float)v;
                        memcpy(&raw[4 * idx], &s, 4);
                    }
                }
            }
            void* outData = nullptr;
            int outLen = -1;
            ASSERT_EQ(0, pre.DoProcess(raw.data(), len, &outData, outLen));
            ASSERT_EQ(0, outLen % 2);
            const short* pcm = static_cast<const short*>(outData);
            for (int f = 0; f < outLen; f++)
                for (int ch = 0; ch < c.outChannels; ch++)
                    got[ch].push_back(pcm[(size_t)f * c.outChannels + ch]);
        }
        for (int ch = 0; ch < c.outChannels; ch++) {
            SCOPED_TRACE(ch);
            EXPECT_NEAR(8000.0, (double)got[ch].size(), 40.0);
            // Skip the filter's start-up before measuring.
            std::vector<double> steady(got[ch].begin() + 64, got[ch].end());
            ToneFit fit = FitTone(steady);
            EXPECT_LT(std::fabs(20 * std::log10(fit.amplitude / kAmp)), 0.1);
            EXPECT_LT(fit.residualDb, -40.0);
        }
    }
}

TEST(SamplePreProcess, WidthAndChannelConversion)
{
    // Equal rates: conversion only. Means truncate toward zero.
    struct Case {
        const char* name;
        int inChannels;
        int outChannels;
        int bits;
        std::vector<float> input;  // one frame repeated 16 times, on the sample scale
        std::vector<short> expected;
    } const kCases[] = {
        {"pcm8_mono", 1, 1, 8, {0}, {-32768}},
        {"pcm8_top", 1, 1, 8, {255}, {32512}},
        {"float_truncates", 1, 1, 32, {-3.75f}, {-3}},
        {"float_clamps", 1, 1, 32, {40000.0f}, {32767}},
        {"stereo_to_mono", 2, 1, 16, {-3, 0}, {-1}},
        {"three_to_mono", 3, 1, 16, {10, 20, 31}, {20}},
        {"four_to_stereo", 4, 2, 16, {100, 200, -5, -6}, {150, -5}},
        {"five_to_stereo", 5, 2, 16, {7, 9, 1, 2, 3}, {8, 2}},
        {"stereo_kept", 2, 2, 16, {-7, 1234}, {-7, 1234}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CSamplePreProcess pre;
        MvxAudioSampleFormat in{1, 16000, c.inChannels, c.bits};
        MvxAudioSampleFormat out{1, 16000, c.outChannels, 16};
        ASSERT_EQ(0, pre.SetFormat(&in, &out));
        const int frames = 16;
        std::vector<unsigned char> raw;
        for (int f = 0; f < frames; f++) {
            for (float v : c.input) {
                if (c.bits == 8) {
                    raw.push_back((unsigned char)v);
                } else if (c.bits == 16) {
                    int16_t s = (int16_t)v;
                    raw.insert(raw.end(), (unsigned char*)&s, (unsigned char*)&s + 2);
                } else {
                    raw.insert(raw.end(), (unsigned char*)&v, (unsigned char*)&v + 4);
                }
            }
        }
        void* outData = nullptr;
        int outLen = 0;
        ASSERT_EQ(0, pre.DoProcess(raw.data(), frames, &outData, outLen));
        ASSERT_EQ(frames, outLen);
        const short* pcm = static_cast<const short*>(outData);
        for (int f = 0; f < frames; f++)
            for (int ch = 0; ch < c.outChannels; ch++)
                ASSERT_EQ(c.expected[ch], pcm[f * c.outChannels + ch]) << "frame " << f;
    }
}

TEST(SamplePreProcess, RefusesBadFormatsAndLengths)
{
    struct Case {
        const char* name;
        MvxAudioSampleFormat in;
        MvxAudioSampleFormat out;
        int result;
    } const kCases[] = {
        {"ok", {1, 44100, 2, 16}, {1, 16000, 1, 16}, 0},
        {"no_input_channels", {1, 44100, 0, 16}, {1, 16000, 1, 16}, -2},
        {"three_output_channels", {1, 44100, 4, 16}, {1, 16000, 3, 16}, -2},
        {"more_out_than_in", {1, 44100, 1, 16}, {1, 16000, 2, 16}, -2},
        {"not_pcm_in", {2, 44100, 1, 16}, {1, 16000, 1, 16}, -2},
        {"not_pcm_out", {1, 44100, 1, 16}, {3, 16000, 1, 16}, -2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CSamplePreProcess pre;
        MvxAudioSampleFormat in = c.in, out = c.out;
        EXPECT_EQ(c.result, pre.SetFormat(&in, &out));
    }
    CSamplePreProcess pre;
    MvxAudioSampleFormat fmt{1, 16000, 1, 16};
    EXPECT_EQ(-2, pre.SetFormat(nullptr, &fmt));
    EXPECT_EQ(-2, pre.SetFormat(&fmt, nullptr));
    unsigned int est = 0;
    EXPECT_EQ(-2, pre.EstimateOutLen(100, est));
    short pcm[32] = {0};
    void* outData = nullptr;
    int outLen = 5;
    EXPECT_EQ(-2, pre.DoProcess(pcm, 16, &outData, outLen));  // no format yet

    MvxAudioSampleFormat in{1, 44100, 1, 16}, out{1, 16000, 1, 16};
    ASSERT_EQ(0, pre.SetFormat(&in, &out));
    ASSERT_EQ(0, pre.EstimateOutLen(44100, est));
    EXPECT_EQ((16000u + 512u) * 2u, est);
    EXPECT_EQ(-2, pre.DoProcess(pcm, 0, &outData, outLen));
    EXPECT_EQ(0, outLen);
    EXPECT_EQ(0, pre.DoProcess(pcm, 5, &outData, outLen));

    // A width without a defined reading is refused.
    MvxAudioSampleFormat in24{1, 44100, 1, 24};
    ASSERT_EQ(0, pre.SetFormat(&in24, &out));
    EXPECT_EQ(-2, pre.DoProcess(pcm, 16, &outData, outLen));
}

// Different rates without a ready resampler, and a block whose output would
// not fit in the buffer's 32-bit size, are refused before anything is read.
TEST(SamplePreProcess, RefusesUnreadyResamplersAndHugeBlocks)
{
    struct Case {
        const char* name;
        MvxAudioSampleFormat out;
        int frames;
        int result;
    } const kCases[] = {
        {"output rate 0: no resampler ready", {1, 0, 1, 16}, 16, -2},
        {"0x20000000 frames to 48 kHz", {1, 48000, 1, 16}, 0x20000000, -201},
        {"a block that fits", {1, 48000, 1, 16}, 16, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CSamplePreProcess pre;
        MvxAudioSampleFormat in{1, 16000, 1, 16}, out = c.out;
        ASSERT_EQ(0, pre.SetFormat(&in, &out));
        short pcm[16] = {0};
        void* outData = nullptr;
        int outLen = 0;
        EXPECT_EQ(c.result, pre.DoProcess(pcm, c.frames, &outData, outLen));
    }
}

TEST(TrvResample, FilterDesignAndEvenCounts)
{
    CtrvResample r;
    EXPECT_EQ(100, r.Get_Common(44100, 16000));
    EXPECT_EQ(-1, r.SetChannels(3));
    EXPECT_EQ(0, r.SetChannels(2));
    EXPECT_FLOAT_EQ(0.5f, r.SinFilterInit(15.5f, 0.5f, 31));  // the centre tap is the cut-off
    EXPECT_NEAR(0.0f, r.SinFilterInit(0.0f, 1.0f, 31), 1e-6);  // the window closes at its ends
    // Without rates it has no filters and writes nothing.
    float in[64] = {0}, out[256] = {0};
    EXPECT_EQ(0, r.resample(in, 64, out, 64));

    // 2:1 down by an integer ratio: every call returns an even count and the
    // held sample comes out first in the next call.
    CtrvResample down(32000, 16000);
    std::vector<float> src(1000);
    for (size_t i = 0; i < src.size(); i++)
        src[i] = (float)std::sin(i * 0.05);
    std::vector<float> dst(1000);
    int total = 0;
    for (int pos = 0; pos < 1000; pos += 101) {
        int len = std::min(101, 1000 - pos);
        int n = down.resample(src.data() + pos, len, dst.data() + total, 400);
        EXPECT_EQ(0, n % 2);
        total += n;
    }
    EXPECT_NEAR(500, total, 20);
}

// init builds the filters again and starts the history and the time offset
// from zero, but an output held back by the last call stays held: it still
// comes out first in the next call, ahead of what a new resampler gives.
TEST(TrvResample, InitKeepsTheHeldSample)
{
    const float kUnwritten = 12345.0f;
    std::vector<float> src(1000);
    for (size_t i = 0; i < src.size(); i++)
        src[i] = (float)std::sin(i * 0.05);

    CtrvResample used(32000, 16000);
    float held = kUnwritten;
    for (int pos = 0; pos + 101 <= 1000 && held == kUnwritten; pos += 101) {
        std::vector<float> out(400 + 130, kUnwritten);
        const int n = used.resample(src.data() + pos, 101, out.data(), 400);
        // An odd count of outputs leaves its last one written but not counted.
        held = out[n];
    }
    ASSERT_NE(kUnwritten, held) << "no call held an output back";

    used.init(32000, 16000);
    CtrvResample fresh(32000, 16000);
    std::vector<float> usedOut(400 + 130, kUnwritten), freshOut(400 + 130, kUnwritten);
    const int nUsed = used.resample(src.data(), 200, usedOut.data(), 400);
    const int nFresh = fresh.resample(src.data(), 200, freshOut.data(), 400);
    ASSERT_GT(nFresh, 10);
    EXPECT_EQ(held, usedOut[0]);
    for (int i = 0; i < nFresh && i + 1 < nUsed; i++)
        ASSERT_EQ(freshOut[i], usedOut[i + 1]) << i;
    // One output more than the new resampler's, counted in even numbers.
    EXPECT_TRUE(nUsed == nFresh || nUsed == nFresh + 2) << nUsed << " against " << nFresh;
}

// A small output room ends the stage that reaches into the history before
// the windows have left it: the windows still starting before the input go on
// reading the history, never the bytes before inbuf (the input is a heap
// block of its own, so a read before it is caught), and give what a call with
// ample room gives.
TEST(TrvResample, SmallOutputRoomReadsEarlyWindowsFromTheHistory)
{
    std::vector<float> src(200);
    for (size_t i = 0; i < src.size(); i++)
        src[i] = (float)std::sin(i * 0.05);
    CtrvResample ample(32000, 16000);
    std::vector<float> ref(400 + 130, 0.0f);
    const int nRef = ample.resample(src.data(), 200, ref.data(), 400);
    ASSERT_GT(nRef, 20);
    for (int room : {0, 1, 2, 16}) {
        SCOPED_TRACE(room);
        std::unique_ptr<float[]> in(new float[src.size()]);
        std::copy(src.begin(), src.end(), in.get());
        CtrvResample small(32000, 16000);
        std::vector<float> out(static_cast<size_t>(room) + 130, 0.0f);
        const int n = small.resample(in.get(), 200, out.data(), room);
        ASSERT_GT(n, 0);
        for (int i = 0; i < n && i < nRef; i++)
            ASSERT_EQ(ref[i], out[i]) << i;
    }
}

}  // namespace
