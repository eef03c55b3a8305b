#include "AecFFT.h"

#include <cmath>
#include <cstdint>

namespace trvaqe {
namespace {

const double kTwoPi = 6.283185307179586476925286766559;

bool IsPowerOfTwo(int len)
{
    return len >= 2 && (len & (len - 1)) == 0;
}

// The constant tables of the filter bank's transforms, made once.
struct FftTables
{
    // sin(2 pi i / 768); cos(2 pi i / 768) stands at i + 192. Every length
    // that divides 768 reads its twiddles here with a stride.
    float twiddleFactor768[768];
    uint8_t reverseValue256[256]; // base-4 digit reversal of 0..255
    uint8_t reverseSplit128[128]; // bit reversal of 0..127
    // Entry b * 128 + m: 3m + b, where bin m of the b-th 128-point
    // sub-transform of the 384-point transform lands.
    uint16_t reverse384[384];
};

const FftTables& Tables()
{
    static const FftTables tables = [] {
        FftTables t;
        for (int i = 0; i < 768; ++i)
            t.twiddleFactor768[i] = static_cast<float>(std::sin(kTwoPi * i / 768.0));
        for (int i = 0; i < 256; ++i)
            t.reverseValue256[i] = static_cast<uint8_t>((i & 3) << 6 | (i >> 2 & 3) << 4 | (i >> 4 & 3) << 2 | i >> 6);
        for (int i = 0; i < 128; ++i) {
            int r = 0;
            for (int b = 0; b < 7; ++b)
                r |= (i >> b & 1) << (6 - b);
            t.reverseSplit128[i] = static_cast<uint8_t>(r);
        }
        for (int b = 0; b < 3; ++b)
            for (int m = 0; m < 128; ++m)
                t.reverse384[b * 128 + m] = static_cast<uint16_t>(3 * m + b);
        return t;
    }();
    return tables;
}

// e^(-j 2 pi i / 768) from the table.
void Twiddle768(int i, double& wr, double& wi)
{
    const float* tw = Tables().twiddleFactor768;
    wr = tw[(i + 192) % 768];
    wi = -tw[i % 768];
}

// Bit reversal of i below n: the tables for 128 and 256 points (a base-4
// digit reversal is a bit reversal once the two bits of each digit are
// swapped), else computed.
uint32_t BitReverse(uint32_t i, uint32_t n)
{
    if (n == 128)
        return Tables().reverseSplit128[i];
    if (n == 256)
        return Tables().reverseValue256[(i & 0x55) << 1 | (i >> 1 & 0x55)];
    uint32_t r = 0;
    for (uint32_t bit = 1; bit < n; bit <<= 1)
        r = r << 1 | ((i & bit) ? 1 : 0);
    return r;
}

// Iterative radix-2 decimation in time. Lengths up to 256 divide 768 and take
// their twiddles from the table; longer ones compute them in double precision.
void Radix2(float* re, float* im, uint32_t n)
{
    for (uint32_t i = 1; i < n; ++i) {
        const uint32_t j = BitReverse(i, n);
        if (i < j) {
            float t = re[i]; re[i] = re[j]; re[j] = t;
            t = im[i]; im[i] = im[j]; im[j] = t;
        }
    }
    for (uint32_t len = 2; len <= n && len != 0; len <<= 1) {
        const uint32_t half = len >> 1;
        const double ang = -kTwoPi / static_cast<double>(len);
        for (uint32_t k = 0; k < half; ++k) {
            double wr, wi;
            if (len <= 256) {
                Twiddle768(static_cast<int>(k * (768 / len)), wr, wi);
            } else {
                wr = std::cos(ang * k);
                wi = std::sin(ang * k);
            }
            for (uint32_t s = k; s < n; s += len) {
                const uint32_t t = s + half;
                const double xr = re[t] * wr - im[t] * wi;
                const double xi = re[t] * wi + im[t] * wr;
                re[t] = static_cast<float>(re[s] - xr);
                im[t] = static_cast<float>(im[s] - xi);
                re[s] = static_cast<float>(re[s] + xr);
                im[s] = static_cast<float>(im[s] + xi);
            }
        }
    }
}

// One radix-3 decimation-in-frequency stage over 3M points (M divides 256)
// followed by three M-point transforms; bin 3k + q comes from sub-transform q,
// placed through order when given.
template <int M>
void Radix3(float* re, float* im, int (*sub)(float*, float*), const uint16_t* order)
{
    float yr[3 * M], yi[3 * M];
    const double c3 = -0.5, s3 = -0.86602540378443864676; // e^(-j 2 pi / 3)
    for (int m = 0; m < M; ++m) {
        const double ar = re[m], ai = im[m];
        const double br = re[m + M], bi = im[m + M];
        const double cr = re[m + 2 * M], ci = im[m + 2 * M];
        const double sr = br + cr, si = bi + ci;
        const double dr = br - cr, di = bi - ci;
        const double y0r = ar + sr, y0i = ai + si;
        // q = 1: a + b w + c w^2 ; q = 2: a + b w^2 + c w^4
        const double mr = ar + c3 * sr, mi = ai + c3 * si;
        const double y1r = mr - s3 * di, y1i = mi + s3 * dr;
        const double y2r = mr + s3 * di, y2i = mi - s3 * dr;
        double w1r, w1i, w2r, w2i;
        Twiddle768(m * (256 / M), w1r, w1i);
        Twiddle768(2 * m * (256 / M), w2r, w2i);
        yr[m] = static_cast<float>(y0r);
        yi[m] = static_cast<float>(y0i);
        yr[M + m] = static_cast<float>(y1r * w1r - y1i * w1i);
        yi[M + m] = static_cast<float>(y1r * w1i + y1i * w1r);
        yr[2 * M + m] = static_cast<float>(y2r * w2r - y2i * w2i);
        yi[2 * M + m] = static_cast<float>(y2r * w2i + y2i * w2r);
    }
    for (int q = 0; q < 3; ++q)
        sub(yr + q * M, yi + q * M);
    for (int q = 0; q < 3; ++q)
        for (int k = 0; k < M; ++k) {
            const int to = order ? order[q * M + k] : 3 * k + q;
            re[to] = yr[q * M + k];
            im[to] = yi[q * M + k];
        }
}

int Inverse(float* real, float* imag, int len, int (*fwd)(float*, float*))
{
    if (!real || !imag)
        return 1;
    for (int i = 0; i < len; ++i)
        imag[i] = -imag[i];
    fwd(real, imag);
    const float scale = 1.0f / static_cast<float>(len);
    for (int i = 0; i < len; ++i)
        real[i] *= scale;
    return 0;
}

void Pack(float* real, const float* imag, int len)
{
    // Walking down, the slots 2k and 2k + 1 written are never read again.
    for (int k = len / 2 - 1; k >= 0; --k) {
        const float r = real[k];
        real[2 * k] = r;
        real[2 * k + 1] = imag[k];
    }
}

} // namespace

int FFT256(float* real, float* imag)
{
    if (!real || !imag)
        return 1;
    Radix2(real, imag, 256);
    return 0;
}

int InvFFT256(float* real, float* imag) { return Inverse(real, imag, 256, FFT256); }

int splitFFT128(float* real, float* imag)
{
    if (!real || !imag)
        return 1;
    Radix2(real, imag, 128);
    return 0;
}

int FFT768(float* real, float* imag)
{
    if (!real || !imag)
        return 1;
    Radix3<256>(real, imag, FFT256, nullptr);
    return 0;
}

int InvFFT768(float* real, float* imag) { return Inverse(real, imag, 768, FFT768); }

int FFT384(float* real, float* imag)
{
    if (!real || !imag)
        return 1;
    Radix3<128>(real, imag, splitFFT128, Tables().reverse384);
    return 0;
}

int realFFT768(float* data)
{
    if (!data)
        return 1;
    float zr[384], zi[384];
    for (int m = 0; m < 384; ++m) {
        zr[m] = data[2 * m];
        zi[m] = data[2 * m + 1];
    }
    FFT384(zr, zi);
    for (int k = 0; k < 384; ++k) {
        const int nk = (384 - k) % 384;
        // Even part E = (Z[k] + conj Z[-k]) / 2, odd part O = (Z[k] - conj Z[-k]) / 2j.
        const double er = 0.5 * (zr[k] + zr[nk]), ei = 0.5 * (zi[k] - zi[nk]);
        const double or_ = 0.5 * (zi[k] + zi[nk]), oi = -0.5 * (zr[k] - zr[nk]);
        double wr, wi;
        Twiddle768(k, wr, wi);
        data[2 * k] = static_cast<float>(er + or_ * wr - oi * wi);
        data[2 * k + 1] = static_cast<float>(ei + or_ * wi + oi * wr);
    }
    return 0;
}

int FFT2(float* real, float* imag, int len)
{
    if (!real || !imag || !IsPowerOfTwo(len))
        return 1;
    Radix2(real, imag, static_cast<uint32_t>(len));
    return 0;
}

int InvFFT2(float* real, float* imag, int len)
{
    if (!real || !imag || !IsPowerOfTwo(len))
        return 1;
    for (int i = 0; i < len; ++i)
        imag[i] = -imag[i];
    Radix2(real, imag, static_cast<uint32_t>(len));
    const float scale = 1.0f / static_cast<float>(len);
    for (int i = 0; i < len; ++i)
        real[i] *= scale;
    return 0;
}

void trvFFT(float* real, float* imag, int len)
{
    if (!real || !imag || len <= 0)
        return;
    if (len == 768) {
        realFFT768(real);
        return;
    }
    // A length without a routine is refused by FFT2: the time signal is then
    // packed as it stands.
    for (int i = 0; i < len; ++i)
        imag[i] = 0.0f;
    if (len == 256)
        FFT256(real, imag);
    else
        FFT2(real, imag, len);
    Pack(real, imag, len);
}

void trvInvFFT(float* real, float* imag, int len)
{
    if (len == 768)
        InvFFT768(real, imag);
    else if (len == 256)
        InvFFT256(real, imag);
    else
        InvFFT2(real, imag, len);
}

} // namespace trvaqe
