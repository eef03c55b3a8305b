// The filter bank's transforms against a naive double-precision DFT.
#include "audio/aqe/aec/AecFFT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

using namespace trvaqe;

namespace {

typedef std::vector<std::complex<double>> FftSpectrum;

FftSpectrum NaiveDft(const std::vector<float>& re, const std::vector<float>& im)
{
    const size_t n = re.size();
    FftSpectrum out(n);
    for (size_t k = 0; k < n; ++k) {
        std::complex<double> acc = 0;
        for (size_t t = 0; t < n; ++t) {
            const double a = -2.0 * M_PI * double((k * t) % n) / double(n);
            acc += std::complex<double>(re[t], im[t]) * std::complex<double>(std::cos(a), std::sin(a));
        }
        out[k] = acc;
    }
    return out;
}

std::vector<float> FftRandom(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (auto& x : v)
        x = d(rng);
    return v;
}

double RelError(const FftSpectrum& want, const std::vector<float>& re, const std::vector<float>& im, size_t bins)
{
    double err = 0, norm = 0;
    for (size_t k = 0; k < bins; ++k) {
        err += std::norm(want[k] - std::complex<double>(re[k], im[k]));
        norm += std::norm(want[k]);
    }
    return std::sqrt(err / norm);
}

} // namespace

TEST(AecFFT, ComplexRoutinesMatchNaiveDft)
{
    struct Case { int len; int (*fn)(float*, float*); };
    const Case cases[] = {{128, splitFFT128}, {256, FFT256}, {384, FFT384}, {768, FFT768}};
    for (const Case& c : cases) {
        std::vector<float> re = FftRandom(c.len, 1), im = FftRandom(c.len, 2);
        const FftSpectrum want = NaiveDft(re, im);
        ASSERT_EQ(0, c.fn(re.data(), im.data()));
        EXPECT_LT(RelError(want, re, im, c.len), 1e-4) << c.len;
    }
    for (int len : {2, 4, 8, 64, 512, 1024, 2048}) {
        std::vector<float> re = FftRandom(len, 3), im = FftRandom(len, 4);
        const FftSpectrum want = NaiveDft(re, im);
        ASSERT_EQ(0, FFT2(re.data(), im.data(), len));
        EXPECT_LT(RelError(want, re, im, len), 1e-4) << len;
    }
}

TEST(AecFFT, PackedRealTransformsMatchNaiveDft)
{
    for (int len : {128, 256, 512, 768}) {
        const std::vector<float> x = FftRandom(len, 5);
        const FftSpectrum want = NaiveDft(x, std::vector<float>(len, 0.0f));
        std::vector<float> re = x, im(len, 7.0f);
        trvFFT(re.data(), im.data(), len);
        std::vector<float> bre(len / 2), bim(len / 2);
        for (int k = 0; k < len / 2; ++k) {
            bre[k] = re[2 * k];
            bim[k] = re[2 * k + 1];
        }
        EXPECT_LT(RelError(want, bre, bim, len / 2), 1e-4) << len;
    }
    std::vector<float> data = FftRandom(768, 6);
    const FftSpectrum want = NaiveDft(data, std::vector<float>(768, 0.0f));
    ASSERT_EQ(0, realFFT768(data.data()));
    std::vector<float> bre(384), bim(384);
    for (int k = 0; k < 384; ++k) {
        bre[k] = data[2 * k];
        bim[k] = data[2 * k + 1];
    }
    EXPECT_LT(RelError(want, bre, bim, 384), 1e-4);
}

TEST(AecFFT, InverseRestoresTheSignal)
{
    for (int len : {128, 256, 768, 1024}) {
        const std::vector<float> x = FftRandom(len, 7), y = FftRandom(len, 8);
        std::vector<float> re = x, im = y;
        if (len == 768)
            FFT768(re.data(), im.data());
        else
            FFT2(re.data(), im.data(), len);
        trvInvFFT(re.data(), im.data(), len);
        for (int i = 0; i < len; ++i)
            ASSERT_NEAR(x[i], re[i], 1e-5) << len << " " << i;
    }
}

TEST(AecFFT, UnsupportedLengthsAndNullArraysLeaveDataUntouched)
{
    std::vector<float> re = FftRandom(100, 9), im = FftRandom(100, 10);
    const std::vector<float> re0 = re, im0 = im;
    EXPECT_EQ(1, FFT2(re.data(), im.data(), 100));
    EXPECT_EQ(1, FFT2(re.data(), im.data(), 0));
    EXPECT_EQ(1, FFT2(re.data(), im.data(), -8));
    EXPECT_EQ(1, InvFFT2(re.data(), im.data(), 0));
    EXPECT_EQ(1, InvFFT2(re.data(), im.data(), 96));
    EXPECT_EQ(1, FFT2(nullptr, im.data(), 64));
    EXPECT_EQ(1, FFT256(re.data(), nullptr));
    EXPECT_EQ(1, FFT768(nullptr, nullptr));
    EXPECT_EQ(1, InvFFT256(nullptr, im.data()));
    EXPECT_EQ(1, InvFFT768(re.data(), nullptr));
    EXPECT_EQ(1, realFFT768(nullptr));
    EXPECT_EQ(re0, re);
    EXPECT_EQ(im0, im);
}

// The transform of a length without a routine gives the time signal packed
// as a spectrum: sample k as the real part of bin k, zero imaginary parts.
TEST(AecFFT, LengthWithoutARoutinePacksTheSignalAsASpectrum)
{
    std::vector<float> re = FftRandom(100, 9), im = FftRandom(100, 10);
    const std::vector<float> re0 = re;
    trvFFT(re.data(), im.data(), 100);
    for (int k = 0; k < 50; ++k) {
        EXPECT_EQ(re0[k], re[2 * k]) << k;
        EXPECT_EQ(0.0f, re[2 * k + 1]) << k;
    }
}
