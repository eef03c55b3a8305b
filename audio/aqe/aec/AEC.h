// The sub-band acoustic echo canceller. CAEC cuts the microphone and far-end
// signals (floats on the 16-bit scale) into 10 ms frames, analyses them into
// 16 ms spectra, aligns the far end to the echo (bulk delay), removes the
// echo with the sub-band adaptive filter, suppresses residual echo and noise
// with the post filter, lets the shell pass part of the raw microphone when
// that is safe, and synthesises the output. Far-end activity, two double-talk
// detectors and the echo quality indicator run beside it; a quality record
// goes back to the caller after each call.
//
// Working rates 16000 and 48000 Hz. Everything is allocated at construction;
// not thread-safe (one caller thread). The debug dump of the three signals
// is written into the working directory, or the folder named by
// RVN_AEC_DUMP_DIR, and only when that folder is private to this user.
#pragma once

#include "audio/aqe/PrePosAna.h"
#include "audio/aqe/aec/AecData.h"
#include "audio/aqe/aec/AecVad.h"
#include "audio/aqe/aec/DelayEstimator.h"
#include "audio/aqe/aec/FilterBank.h"
#include "audio/aqe/aec/PostFilter.h"
#include "audio/aqe/aec/Shell.h"
#include "audio/aqe/aec/SubbandAdap.h"

#include <cstdint>
#include <cstdio>
#include <memory>

namespace trvaqe {

enum AECONOFF
{
    OFF = 0,
    ON = 1
};

class CAEC
{
public:
    CAEC(int Fs, float fftlen_ms, float framlen_ms, float Valu0dB);
    ~CAEC();
    CAEC(const CAEC&) = delete;
    CAEC& operator=(const CAEC&) = delete;

    // Processes the whole 10 ms frames of both signals (frame counts at most
    // 10 and differing by at most one) and writes miclen_samples output
    // samples. Returns 1, or -3 (counts differ by more than one), -1 (too
    // many or negative microphone samples), -2 (the same for the far end)
    // with nothing written. mic and spe are DC-corrected in place.
    int process(float* mic, float* spe, float* err_out, int miclen_samples, int spelen_samples, unsigned volum);
    Aec_outinfo GetAecInfo() const { return m_sOutinfo; }
    void SetWriteDebugInfo(bool enabled);
    void SetAEC_OnOff(AECONOFF on) { m_bAECOnOff = (on != OFF); }
    void SetNR_OnOff(AECONOFF on) { m_bNROnOff = (on != OFF); }
    bool AECOn() const { return m_bAECOnOff; }
    bool NROn() const { return m_bNROnOff; }
    void SetOffset(float fre_start);
    void Reset();
    static int AntiZero(float* buf, int n);

    // Double-talk gain for a double-talk correlation.
    float DTDGain(float corr) const;
    float GetPwrSta(int i) const { return m_fpPwrSta[i]; }
    int FrameSize() const { return m_nFramSize; }
    const Aec_data& Record() const { return m_sAec; }
    int GetUseDelay() const { return m_CDely->GetUseDelay(); }

private:
    void AEC_init();
    void ProcessFrame(float* m, float* s, float* o);
    void ProcessMicPlus(float* m, float* o);
    void ProcessSpePlus(float* s);
    void MoveFilters();
    void UpdateAecInfo();
    // x <- (x + V * 1.5259e-5) / V; returns the sum of squares.
    float Normalise(float* x);
    void AdaptiveFilter();
    void PostFilter();
    void Synthesis(float* o, bool withShell);
    void Limiter(float* o);
    void UpdateDumpFiles();
    FILE* OpenDump(const char* prefix);
    void WriteDump(FILE* f, const float* data, int n);

    std::unique_ptr<CShell> m_CShell;
    std::unique_ptr<CAnalysis> m_CMicAna;
    std::unique_ptr<CAnalysis> m_CSpeAna;
    std::unique_ptr<CPrePosAna> m_CMicPrePos;
    std::unique_ptr<CPrePosAna> m_CSpePrePos;
    std::unique_ptr<CSynthesis> m_CMicSyn;
    std::unique_ptr<CDelay> m_CDely;
    std::unique_ptr<CDTDetector> m_CDTD;
    std::unique_ptr<CDTDetector> m_CDTD2;
    std::unique_ptr<CSubbandAdap> m_CSubAd;
    std::unique_ptr<CPostFilter> m_CPost;
    Aec_data m_sAec;
    std::unique_ptr<CLmtr> m_lmt;
    std::unique_ptr<CAecVad> m_Vad;
    int16_t m_nFarVAD;
    float m_fValu0dB;
    int32_t m_nDelyEst;
    int32_t m_nFs;
    float m_fFrameLen_ms;
    int32_t m_nFramSize;
    int32_t m_nFftSize;
    float m_fFftLen_ms;
    int32_t m_nOffset;
    FILE* farin;
    FILE* nearin;
    FILE* out;
    std::unique_ptr<float[]> m_fpMicFftBuf;  // the transform and frame buffers below point into it
    float* m_fpSpeFftBuf;
    float* m_fpMicIn;
    float* m_fpSpeIn;
    float* m_fpOutErr;
    float* m_fpOutEst;
    float m_faCorrGain[129];
    float m_fUpCorr;
    float m_fDownCorr;
    bool m_bAECOnOff;
    bool m_bNROnOff;
    bool m_bLimiter;
    bool m_bEchoIndi;
    int32_t m_nFrmCnt;
    float m_fpPwrImi[4];
    float m_fpPwrSta[4];
    std::unique_ptr<CTrvAecQI> m_pAecQI;
    Aec_outinfo m_sOutinfo;
    bool m_bEnableWriteFile;
    int32_t m_nfileNameCount;
    bool m_bDumpRefusalTraced;
};

} // namespace trvaqe
