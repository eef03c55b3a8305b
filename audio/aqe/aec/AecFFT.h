// Discrete Fourier transforms of the echo canceller's filter bank:
// X[k] = sum x[n] e^(-j 2 pi k n / len), unscaled, natural bin order, in
// place. Each routine returns 0, or 1 for a null array or a length it does not
// handle (data then untouched).
#pragma once

namespace trvaqe {

int FFT256(float* real, float* imag);
int InvFFT256(float* real, float* imag);
int FFT768(float* real, float* imag);
int InvFFT768(float* real, float* imag);
int splitFFT128(float* real, float* imag);
int FFT384(float* real, float* imag);
// 768 real samples in data; the spectrum comes back packed: data[2k] = Re X[k],
// data[2k + 1] = Im X[k] for k < 384 (bin 384 dropped).
int realFFT768(float* data);
// Any power of two from 2 up.
int FFT2(float* real, float* imag, int len);
int InvFFT2(float* real, float* imag, int len);

// Forward transform of len real samples in real (imag is scratch); the result
// is packed into real as realFFT768 packs it (for a length without a routine,
// the time signal itself is packed).
void trvFFT(float* real, float* imag, int len);
// Inverse transform of a full spectrum; real receives the real part of
// (1/len) sum X[k] e^(+j 2 pi k n / len); imag is left as scratch.
void trvInvFFT(float* real, float* imag, int len);

} // namespace trvaqe
