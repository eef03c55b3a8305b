// The echo-path model of the sub-band echo canceller. Every complex bin of the
// 16 ms spectra is a sub-band with a complex transversal filter across frames
// (one tap per frame). Each sub-band carries an adaptive filter, updated every
// frame by a second-order affine projection with a per-tap step-size profile
// shaped by a measured echo-decay model, and a fixed filter that only changes
// when the adaptive one has proven better. Sub-bands are gathered in groups;
// per group and frame the residual levels decide whether one filter is copied
// into the other or the adaptive one restarts, and the two residuals are mixed
// into the output.
//
// CSubbandAdap drives a frame (groups, decay model, filter choice);
// CAdapFilterGroup holds the filters of all sub-bands and does the numerical
// work. 16000 and 48000 Hz only; everything is allocated at construction and
// a frame allocates nothing. Complex values are (real, imaginary) float pairs.
#pragma once

#include "audio/aqe/aec/AecData.h"

#include <cstdint>
#include <memory>

namespace trvaqe {

extern const int group16[4];
extern const int group48[8];
extern const int FILTLEN_TAPS48[320];
extern const float DECAY_DEFAULT[320];
extern const float DECAY_ATTACK_TAPS_DEFAULT[10];

class CAdapFilterGroup
{
public:
    // ntaps (numbank entries) stays owned by the caller and must outlive this.
    CAdapFilterGroup(int numbank, const int* ntaps);
    ~CAdapFilterGroup();
    CAdapFilterGroup(const CAdapFilterGroup&) = delete;
    CAdapFilterGroup& operator=(const CAdapFilterGroup&) = delete;

    // One frame over all sub-bands: Refer and Des point at sub-band 0 of the
    // reference and microphone spectra; the adaptive and fixed residuals are
    // written to adest and fdest (one complex value per sub-band). The weights
    // adapt while update_flag is 1 and for 19 frames after.
    void process(const float* Refer, const float* Des, float* adest, float* fdest, int update_flag);
    // Step-size profile of sub-band indxbin: attack taps times the gain, then
    // a geometric tail with the sub-band's decay.
    void UpdateDecay(int indxbin, int attack_length, const float* attackTaps, float subbandDecay, float attackGain);
    // Acts on the sub-bands [startbin, endbin): -3 restarts the adaptive
    // filters, -1 copies fixed into adaptive, 1 adaptive into fixed.
    void reset_process(int startbin, int endbin, short flag);

    const float* GetFixTaps(int i) const { return m_cpFixW + m_npDelaylIndx[i]; }
    const float* GetAdapTaps(int i) const { return m_cpAdW + m_npDelaylIndx[i]; }
    const float* GetStepProfile(int i) const { return m_fpAttackTaps + m_npR11Indx[i]; }
    float GetMaxAdW();
    const float* GetMaxAdWVec() const { return m_fpMaxAdp; }
    int GetNumBank() const { return m_nNumBank; }
    int GetSumTaps() const { return m_nSumTapsBank; }

    // Pushes one complex value per sub-band (sp[2b], sp[2b + 1]) into every
    // delay line as the newest or as the oldest value; the tap powers and
    // neighbour products (R11, R12) move with it.
    void UpdateDelayline(const float* sp);
    void UpdateDelaylineInvers(const float* sp);
    // Shift both weight vectors of sub-band indx by abs_delay taps toward the
    // old or the new end, clearing the taps left behind.
    void MoveTapsForward(int indx, int abs_delay);
    void MoveTapsBackward(int indx, int abs_delay);
    // Clears sub-band indx: delay line, both weight vectors, R11 and R12.
    void ResetDelay_Taps(int indx);

private:
    void AdapfilterIni();
    void UpdateDelta();
    void UpdateR11_R12();
    void UpdateR11_R12Invers();
    void SumR11_R12();
    void UpdateCorr();
    void filter();
    void UpdateFilterWeight();
    void UpdateFilterWeight_band(int startbin, int endbin);
    void Resetfilter(int startbin, int endbin);
    void Fix2Adap(int startbin, int endbin);
    void Adap2Fix(int startbin, int endbin);
    void SetMinMaxDelta(float minDelta, float maxDelta);
    // Weights of sub-band b plus mu * g * beta * conj(x_{j+1}) into dst.
    void FoldCorrection(int b, const float* src, float* dst);

    int m_nNumBank;
    int m_nSumTapsBank;
    const int* m_npTaps;
    float* m_cpReferDelayLine;
    int m_nSumLenDelLine;
    int* m_npDelaylIndx;
    float* m_fpR11;
    int m_nSumLenR11;
    int* m_npR11Indx;
    float* m_fpR11sum;
    float* m_fpR22sum;
    float* m_cpR12;
    int m_nSumLenR12;
    int* m_npR12Indx;
    float* m_cpR12sum;
    float* m_cpAdW;
    float m_fMaxAdpAll;
    float* m_fpMaxAdp;
    float* m_cpFixW;
    float* m_fpAttackTaps;
    float* m_fpDelta;
    float m_fDeltaTC;
    float m_fMinDelta, m_fMaxDelta;
    float* m_cpCorr;
    const float* m_cpDes;
    float* m_cpAdErr;
    float* m_cpAdEst;
    float* m_cpFixErr;
    float* m_cpFixEst;
    float m_fMu;
    float* m_cpBeta1;
    int* m_npAttack_length;
    int m_nFlagcnt;
    // The blocks the float and index arrays above point into.
    std::unique_ptr<float[]> m_pfStore;
    std::unique_ptr<int[]> m_pnStore;
};

class CSubbandAdap
{
public:
    // Fs 16000 or 48000; at any other rate the object has no sub-bands and
    // its operations do nothing.
    CSubbandAdap(int Fs, float fftlen_ms);
    ~CSubbandAdap();
    CSubbandAdap(const CSubbandAdap&) = delete;
    CSubbandAdap& operator=(const CSubbandAdap&) = delete;

    // One frame. Refer and Des are the far-end and microphone spectra; for the
    // sub-bands only (floats offset + 2b, offset + 2b + 1) OutErr receives the
    // residual and OutEst the echo estimate. Reads aecdata.farVAD and
    // aecdata.DTD_gain.
    void process(const float* Refer, const float* Des, float* OutErr, float* OutEst, int offset, Aec_data aecdata);

    float GetMaxTaps() const { return m_fAdaptMaxTap; }
    const float* GetMaxTapsVector() const { return m_CpAdapG ? m_CpAdapG->GetMaxAdWVec() : nullptr; }
    int GetSubbands() const { return m_nSubused; }
    const int* GetAdapTapsNum() const { return m_npFilterLen; }

    // Delay changes found by the canceller: push a far-end spectrum as the
    // newest (at Spfft + offset) or the oldest (at sp) value of every delay
    // line, or shift every sub-band's taps (a delay of at least L_b clears
    // that sub-band instead).
    void moveDelay_UpdatedelylineForward(const float* Spfft, int offset);
    void moveDelay_UpdatedelylineBackward(const float* sp, int);
    void moveDelay_UpdateTapsForward(int abs_delay);
    void moveDelay_UpdateTapsBackward(int abs_delay);

    bool IsValid() const { return m_nSubused > 0; }
    int GetNumGroups() const { return m_nNumSubbandGroups; }
    const int* GetGroups() const { return m_nSubband_groups; }
    int GetDecision(int k) const { return m_npCopyd[k]; }
    float GetFixedWeight(int k) const { return m_fpFixedweight[k]; }
    float GetUnconvergGain() const { return m_fUnconvergGain; }
    float GetDecay(int b) const { return m_fpDecay[b]; }
    const CAdapFilterGroup* Filters() const { return m_CpAdapG.get(); }

    // Per-tap decay from the tap powers of taps 4..11 (early) and 12..19
    // (late) of a block of sub-bands; the default when the early power is nil.
    static float DecayFromPowers(float early, float late, float dflt);
    // A group's choice between its filters from its smoothed levels: -3 the
    // adaptive filter diverged (restart; with far-end activity the output
    // gain drops with the double-talk gain), 1 copy adaptive to fixed, -1
    // fixed to adaptive, 0 nothing. Moves the fixed filter's share w in steps
    // of 0.125 and lets the output gain recover as 0.75 gain + 0.25.
    static int DecideGroup(float mic, float& fix, float& ad, float& w, float& gain, int farVAD, float dtdGain);

private:
    void Subband_init();
    void Decay_init();
    void find_decay(const float* fixTaps);
    void Update_decay_power(const float* fixTaps, int indx);
    void Update_dacay_taps(int indx);
    void Updae_upperband();
    void Subband_eval(const float* buf, float* level);
    int findbest_APA(int k, const Aec_data& aecdata);
    void Weight_Sum(int k, const float* de, float* outerr, float* outest);
    float AttackGain(int taps, float decay) const;
    void MoveAllTaps(int abs_delay, void (CAdapFilterGroup::*move)(int, int));

    int m_nFs;
    int m_nFFTsize;
    float m_fFFTlen_ms;
    const float* m_fpAttackTapsInit;
    float m_fDecay_attack_taps_sum_new;
    float m_fDecay_attack_taps_sum_old;
    float m_fpAttack_taps_new[10];
    float m_fpAttack_taps_old[10];
    int m_nNumber_of_used_attack_taps_new;
    int m_nNumber_of_used_attack_taps_old;
    float* m_fpDecay_attack_gain;
    float* m_fpDecay;
    float* m_fpDecay_default;
    float* m_fpFilter_power;
    float m_fDecay_early_power;
    float m_fDecay_late_power;
    int m_nDecay_ix;
    int m_nDecay_compute;
    int m_nSubused_finddecay;
    int m_nNumSubbandGroups;
    const int* m_nSubband_groups;
    int* m_npFilterLen;
    int m_nMaxFilLen;
    int m_nSubused;
    float* m_fpMicLevel;
    float* m_fpFixedlevel;
    float* m_fpAdaptlevel;
    float* m_fpFixedweight;
    int m_nSubband_start, m_nSubband_end;
    int m_nSubbandGroupk;
    int* m_npCopyd;
    float* m_fpFxbuf;
    float* m_fpAdbuf;
    std::unique_ptr<CAdapFilterGroup> m_CpAdapG;
    float m_fAdaptMaxTap;
    float m_fUnconvergGain;
    int m_nFarVAD;
    // The blocks the float and index arrays above point into.
    std::unique_ptr<float[]> m_pfStore;
    std::unique_ptr<int[]> m_pnStore;
};

} // namespace trvaqe
