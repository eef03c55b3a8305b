// The audio engine's streaming sample-rate converter: windowed-sinc
// interpolation from a bank of fractional-delay filters, on floats and on
// 16-bit samples. The video engine's resampler (the global CtrvResample,
// which libmvxclient exports under that name) behaves otherwise: it gives an
// even count and may write past the block asked for. Two behaviours, so two
// classes; this one is trvaqe::CtrvResample, which no library exports.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace trvaqe {

class CtrvResample
{
public:
    // Rates 8000 and 8000 without a filter bank: the float entry returns 0,
    // the 16-bit entry blocks of zeros.
    CtrvResample();
    // Builds the bank when both rates are above 0.
    CtrvResample(int insamplerate, int outsamplerate);
    virtual ~CtrvResample();
    CtrvResample(const CtrvResample&) = delete;
    CtrvResample& operator=(const CtrvResample&) = delete;

    int getInputSampRate() const { return m_nInsamplerate; }
    int getOutputSampRate() const { return m_nOutsamplerate; }

    // Builds the filter bank for a rate pair and starts a new stream.
    void init(int insamplerate, int outsamplerate);
    static int Get_Common(int i, int j);
    // One tap of a Blackman-windowed sinc of cut-off fcn centred on tap l/2.
    static float SinFilterInit(float x, float fcn, int l);

    // Continues the stream with inbuflen samples and writes exactly outbuflen
    // samples to outbuf (nothing beyond it). Outputs whose filter window has
    // not arrived yet are missing: the block then starts with zeros. Returns
    // outbuflen, or 0 with nothing written when there is no filter bank or an
    // argument is unusable.
    int resample(float* inbuf, int inbuflen, float* outbuf, int outbuflen);
    // The 16-bit form: inbuflen * output rate must equal outbuflen * input
    // rate, else 0 and the output is untouched. Results are clipped to 16 bits
    // and truncated toward zero. Returns outbuflen when the output was written.
    int resample(short* pInbuf, int inbuflen, short* pOutbuf, int outbuflen);

    bool IsReady() const { return !m_pInput_old.empty(); }

    // Whether whole blocks take the processor's 256-bit steps where it has
    // them (the default); the results are the same bit for bit either way.
    // Returns the previous choice.
    static bool UseVectorSteps(bool bUse);

private:
    // Time, window start and filter phase of output k of the current call;
    // false when the phase lies outside the bank.
    bool Locate(int k, int64_t* j, int* phase) const;
    float Convolve(int phase, const float* window) const;
    // From output k on, eight outputs a step while all eight lie in the
    // bank and below outbuflen and their windows, base + (j - H) onwards,
    // start at or after minStart and before endStart and end before
    // inbuflen; returns the first output not made. Each output is the sum
    // Convolve would give.
    int Steps(const float* base, int64_t minStart, int64_t endStart, int inbuflen, float* outbuf, int outbuflen,
              int k) const;

    int32_t m_nInsamplerate;
    int32_t m_nOutsamplerate;
    int32_t m_nFilterlen;     // L: every filter has L + 1 taps
    float m_fResample_ratio;  // input samples per output sample
    std::vector<float> m_pInput_old;  // the last L + 1 input samples consumed
    std::vector<float> m_pBlockfilt;  // 2P + 1 filters of L + 1 taps, one after the other
    float m_fItime;  // output k of the next call lies at input position k * ratio - m_fItime
    int32_t m_nBlocksize;
    int32_t m_nBpc;  // P: the filters lie 1 / (2P) of a sample apart
    std::unique_ptr<float[]> m_pInbuf;
    int32_t m_nInbufLen;
    std::unique_ptr<float[]> m_pOutbuf;
    int32_t m_nOutbufLen;
};

}  // namespace trvaqe
