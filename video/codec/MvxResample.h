// A windowed-sinc resampler with a bank of fractional-delay filters, for
// 16-bit and float samples. It needs nothing beyond the standard library,
// so the recorded-audio converter carries it without the video engine.
#pragma once

#include <cstdint>
#include <memory>

// Visible for the engine's library to export (its version script decides);
// spelled out, since this unit includes nothing of the engine.
class __attribute__((visibility("default"))) CtrvResample
{
public:
    CtrvResample();
    CtrvResample(int insamplerate, int outsamplerate);
    ~CtrvResample();
    CtrvResample(const CtrvResample&) = delete;
    CtrvResample& operator=(const CtrvResample&) = delete;

    int SetChannels(int nChannels);
    int Get_Common(int i, int j);
    float SinFilterInit(float x, float fcn, int l);
    void init(int insamplerate, int outsamplerate);
    // Both return the even number of samples written for the channel; outbuf
    // needs room for outbuflen + 130 samples at the channel stride.
    int resample(float* inbuf, int inbuflen, float* outbuf, int outbuflen);
    int resample(short* inbuf, int inbuflen, short* outbuf, int outbuflen);

    // True once init has built the filters.
    bool IsReady() const { return m_pInput_old != nullptr; }

private:
    template <typename T>
    int Run(const T* inbuf, int inbuflen, T* outbuf, int outbuflen);
    void FreeFilters();

    static const int kMaxFilters = 641;

    int32_t m_nInsamplerate;
    int32_t m_nOutsamplerate;
    int32_t m_nFilterlen;
    float m_fResample_ratio;
    std::unique_ptr<float[]> m_pInput_old;
    std::unique_ptr<float[]> m_pBlockfilt[kMaxFilters];
    float m_fItime;
    int32_t m_nBlocksize;
    int32_t m_nBpc;
    bool m_bOutBuffered;
    float m_fOutBuffered;
    int32_t m_nChannels;
};
