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

// Iterative radix-2 decimation in time with double-precision twiddles,
// computed by recurrence within a stage and afresh per stage.
void Radix2(float* re, float* im, uint32_t n)
{
    for (uint32_t i = 1, j = 0; i < n; ++i) {
        uint32_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) {
            float t = re[i]; re[i] = re[j]; re[j] = t;
            t = im[i]; im[i] = im[j]; im[j] = t;
        }
    }
    for (uint32_t len = 2; len <= n && len != 0; len <<= 1) {
        const uint32_t half = len >> 1;
        const double ang = -kTwoPi / static_cast<double>(len);
        for (uint32_t k = 0; k < half; ++k) {
            const double wr = std::cos(ang * k), wi = std::sin(ang * k);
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

// One radix-3 decimation-in-frequency stage over 3M points followed by three
// M-point transforms; bin 3k + q comes from sub-transform q.
template <int M>
void Radix3(float* re, float* im, int (*sub)(float*, float*))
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
        const double ang = -kTwoPi * m / (3.0 * M);
        const double w1r = std::cos(ang), w1i = std::sin(ang);
        const double w2r = std::cos(2 * ang), w2i = std::sin(2 * ang);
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
            re[3 * k + q] = yr[q * M + k];
            im[3 * k + q] = yi[q * M + k];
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
    Radix3<256>(real, imag, FFT256);
    return 0;
}

int InvFFT768(float* real, float* imag) { return Inverse(real, imag, 768, FFT768); }

int FFT384(float* real, float* imag)
{
    if (!real || !imag)
        return 1;
    Radix3<128>(real, imag, splitFFT128);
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
        const double ang = -kTwoPi * k / 768.0;
        const double wr = std::cos(ang), wi = std::sin(ang);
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
