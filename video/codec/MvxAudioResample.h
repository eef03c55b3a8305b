// Audio pre-processing of the video engine: sample width and channel count
// conversion, and a windowed-sinc resampler with a bank of fractional-delay filters.
#pragma once

#include <cstdint>
#include <memory>

#include "video/codec/MvxG722.h"

class CtrvResample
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

class IMvxAudioPreprocessSink
{
public:
    virtual int SetFormat(MvxAudioSampleFormat* pFormat, MvxAudioSampleFormat* pOutFormat) = 0;
    virtual int DoProcess(void* pData, int nLen, void** pOutData, int& nOutLen) = 0;

protected:
    ~IMvxAudioPreprocessSink() = default;
};

class CSamplePreProcess : public IMvxAudioPreprocessSink
{
public:
    CSamplePreProcess();
    virtual ~CSamplePreProcess();
    CSamplePreProcess(const CSamplePreProcess&) = delete;
    CSamplePreProcess& operator=(const CSamplePreProcess&) = delete;

    int SetFormat(MvxAudioSampleFormat* pFormat, MvxAudioSampleFormat* pOutFormat) override;
    // nLen and nOutLen count sample frames; the output stays valid until the next call.
    int DoProcess(void* pData, int nLen, void** pOutData, int& nOutLen) override;
    int EstimateOutLen(unsigned int uLen, unsigned int& uOutLen);

private:
    void Convert(const void* pData, int nLen);

    std::unique_ptr<CtrvResample> m_pResample1;
    std::unique_ptr<CtrvResample> m_pResample2;
    MvxAudioSampleFormat m_InputFormat;
    MvxAudioSampleFormat m_OutputFormat;
    uint32_t m_uBufSize;
    std::unique_ptr<short[]> m_pBuf;
    std::unique_ptr<short[]> m_pInputBuf;
    int32_t m_nInputBufSize;
};
