// Conditioning of time-domain frames around the echo canceller and the signal
// analyser: DC removal, a second-order high-pass, pre-emphasis, and the
// de-emphasis that undoes it. Samples are floats on the 16-bit scale.
#pragma once

#include <vector>

class CPrePosAna
{
public:
    // Frame size: the integer part of Fs * frame_ms / 1000 samples per channel.
    CPrePosAna(int Fs, float frame_ms, int chn);
    ~CPrePosAna();

    // Per channel (its frame at c * frame size): removes the tracked DC offset
    // from inbuf in place, high-pass filters into outbuf when HP is 1 (copies
    // otherwise), then pre-emphasises outbuf while emphasis is on.
    void preprocess(float* inbuf, float* outbuf, int HP);
    // De-emphasis of channel 0 in place while emphasis is on.
    void postpoecess(float* buf);
    void SetFrameSize(int n);
    // 1 turns pre- and de-emphasis on, anything else off.
    void SetPreEnhance(int on) { m_nPreEnhance = on; }

    int FrameSize() const { return m_nFRAMESIZE; }

private:
    void PrePosAnaInit();
    void levelctrl_findLevelAndDcRemove(float* pData, int ch);
    void noiredHPfilt(int ch, const float* inbuf, float* outbuf);
    void ecprefilt(float* buf, int ch);
    void ecpostfilt(float* buf, int ch);

    int m_nChn;
    int m_nFRAMESIZE;
    float m_fInvFRAMESIZE;
    std::vector<float> m_fpHPBuf;  // two filter states per channel
    float m_fPrefiltercoeff;
    float m_fPrefiltergain;
    std::vector<float> m_fpPrefiltState;
    std::vector<float> m_fpPostfiltState;
    float m_fPostfiltergain;
    float m_fPostfiltercoeff;
    std::vector<float> m_fpDCRemovPre;
    std::vector<float> m_fpDCRemov;
    int m_nPreEnhance;
};
