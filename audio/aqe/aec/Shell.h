// Output-side parts of the echo canceller.
// - CShell lets part of the raw microphone signal bypass the canceller when
//   that is safe (far end quiet, background quiet, loudspeaker low against
//   the output): it computes a gain t in [0, 1] per frame; the canceller
//   subtracts t times the microphone spectrum before synthesis and the shell
//   adds the raw microphone, delayed by exactly the filter bank's 22 ms, to
//   the synthesised output.
// - CLmtr limits the output from the far-end level with a 100 ms far-end
//   look-back and a half-frame look-ahead, and tracks an inverse echo-path
//   estimate from the adaptive filter's largest tap.
// Everything is allocated at construction.
#pragma once

#include "audio/aqe/aec/AecData.h"

#include <cstdint>
#include <memory>

namespace trvaqe {

typedef struct SHELL
{
    float* delayline;    // ring of raw microphone samples
    float gain;          // gain of the current frame, 0..1
    float prevgain;      // gain of the previous frame
    float variable_gain; // smoothed gain state
    int32_t writeIx;
    int32_t outIx;
    int32_t rampIx;
    bool shellOn;
    float lslevAdjust;   // weight of the loudspeaker-to-output level ratio
    float noisegnAdjust; // weight of the noise-based gain
    float nlpgAdjust;    // far-end recovery factor
    float varIncSpeed;
    float varDecSpeed;
    float* lslevel;      // smoothed loudspeaker level per bin
    int32_t debug;
} * SHELL_PTR;

class CShell
{
public:
    // fsKhz the rate in kHz; bins 4..band - 1 enter the levels; fftLen the
    // transform length.
    CShell(int fsKhz, int band, int fftLen);
    ~CShell();
    CShell(const CShell&) = delete;
    CShell& operator=(const CShell&) = delete;

    void shell_input(const float* inputbuf);
    // Gain of the frame from the post filter's results in pNR and the
    // far-end spectrum pLs.
    float shell_process(const Aec_data* pNR, const float* pLs);
    void shell_output(float* outBuf);

    const SHELL* State() const { return pShell.get(); }
    int DelaySamples() const { return shellDelay; }

private:
    void shell_calcgain(const Aec_data* pNoired, const float* pLs);
    void shell_rampgain();
    float shell_lslevel(const float* pLs);

    int32_t shellDelay;
    int32_t subusedShell;
    int32_t frmLen;
    std::unique_ptr<SHELL> pShell;
    // The two rings the record points into.
    std::unique_ptr<float[]> m_pfDelayLine;
    std::unique_ptr<float[]> m_pfLsLevel;
};

class CLmtr
{
public:
    // frmLen in ms (the canceller passes 10).
    CLmtr(int fs, int frmLen);
    ~CLmtr();
    CLmtr(const CLmtr&) = delete;
    CLmtr& operator=(const CLmtr&) = delete;

    // Limits out in place from the far-end frame entered 10 frames ago, then
    // enters the far-end frame in.
    void lslimiter(const float* in, float* out, Aec_data aec_data);
    void LimiterProc(const float* inbuf, float* outbuf, const Aec_data& aec_data);
    void LmtUpdateBuf(const float* in);
    void InvAerl(float maxTap, int16_t VAD);
    float GetInvAerl() const { return aerlInv; }
    float GetLastGain() const { return lastGain; }
    int GetVADHang() const { return m_nVAD; }
    int FrameSize() const { return m_FRAMESIZE; }

private:
    std::unique_ptr<float[]> tbuf;
    std::unique_ptr<float[]> pBuf;
    std::unique_ptr<float[]> pCircleBuf;
    float limiter_threshold;
    float oldsp;
    float limoldg;
    float lslimDelta;
    float lslimC;
    float lslimAdjust;
    float aerlInv;
    float lastGain;
    float m_LSLIM_ATT;
    float m_LSLIM_REL;
    int32_t m_FRAMESIZE;
    int32_t m_LSLIM_DELAY;
    int32_t m_LSLIM_FRMNUM;
    int32_t m_LSLIM_CIRBUF;
    int32_t iw, ir;
    int32_t forceMonoCntr;
    int32_t limcount;
    int32_t m_nVAD;
};

} // namespace trvaqe
