// Block measures of the signal analysis modules. Levels are relative to a
// 16-bit full scale of 32767: a full-scale sine measures 0.5, about -3 dB, and
// digital silence converted to float (0.5 per sample) about -96.3 dB.
#include "audio/aqe/TRVSignalAnalysis.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

const float kNoEnergy = -12800.0f;
const int kMaxFrames = 6;

}  // namespace

// Allocations that fail leave their capacity at 0: the power level then
// reports no energy rather than throwing out of the audio path.
CTRVSignalAnalysis::CTRVSignalAnalysis()
    : delayLine{0, 0},
      vadfilter(0),
      vad_s(0),
      vad_n(0),
      vad_tn(0),
      vad_pre(0),
      datafloat(new (std::nothrow) float[kBufferSamples]),
      outbuf(new (std::nothrow) float[kBufferSamples]),
      m_bufferSize(datafloat && outbuf ? kBufferSamples : 0),
      m_energyLong(0),
      m_pfdata(new (std::nothrow) float[kBufferSamples]),
      m_fdatalen(m_pfdata ? kBufferSamples : 0),
      Overflow_count(0)
{
}

CTRVSignalAnalysis::~CTRVSignalAnalysis() = default;

void CTRVSignalAnalysis::InitializeSignalAnalysis(CTRVSignalAnalysisstruct* sa, int sample)
{
    if (!sa)
        return;
    sa->NoiseLeve = 0;
    sa->PowerLevel = 0;
    sa->SNR = 0;
    sa->VADflag = 0;
    sa->Zeroflag = 0;
    sa->Overflowflags = 0;
    sa->power = 0;
    sa->noise_before = 0;
    sa->energy = 0;
    sa->power_all = 0;
    sa->audio = 0;
    sa->audioLevel = 0;
    sa->frame_count = 0;
    sa->audioLevel_temp = 0;
    sa->frame_count_all = 0;
    for (int i = 0; i < 5; i++) {
        sa->sub_PowerLevel[i] = 0;
        sa->sub_energy[i] = 0;
        sa->sub_noise[i] = 0;
        sa->sub_audio[i] = 0;
        sa->sub_audioLevel[i] = 0;
        sa->peak[i] = 0;
    }
    sa->peak_decrease = 0;
    sa->peak_increase = 0;
    sa->sub_audioLevel_temp = 0;
    sa->sub_frame_count = 0;
    sa->sub_frame_count_all = 0;
    sa->echo_flag = 0;
    sa->fs = sample;
    pre_process.reset(new (std::nothrow) CPrePosAna(sample, 10.0f, 1));
    delayLine[0] = delayLine[1] = 0;
    Overflow_count = 0;
}

float CTRVSignalAnalysis::ComputePowerEnergy(const float* pSrcData, int len)
{
    if (!pSrcData || len <= 0)
        return kNoEnergy;
    float s[4] = {0, 0, 0, 0};
    const int whole = len / 4 * 4;
    for (int i = 0; i < whole; i += 4) {
        for (int k = 0; k < 4; k++)
            s[k] += pSrcData[i + k] * pSrcData[i + k];
    }
    const float total = s[0] + (s[1] + s[2] + s[3]);
    const float mean = total / (float)len;
    return mean / 32767.0f / 32767.0f;
}

int16_t CTRVSignalAnalysis::Zero_flag(float powerlevel)
{
    return powerlevel < -80.0f ? 1 : 0;
}

int16_t CTRVSignalAnalysis::Overflow(const float* data, uint16_t length)
{
    Overflow_count = 0;
    if (!data || length == 0)
        return 0;
    // Samples at or beyond +-32000 weigh 5, those within 1000 below that 1.
    int32_t overcount = 0;
    for (int i = 0; i < length; i++) {
        const float x = data[i];
        if (x >= 32000.0f || x <= -32000.0f) {
            overcount += 5;
            Overflow_count += 5;
        } else if ((x >= 31000.0f && x < 32000.0f) || (x > -32000.0f && x <= -31000.0f)) {
            overcount += 1;
            Overflow_count += 1;
        } else {
            Overflow_count = 0;
        }
    }
    return (double)((float)overcount / (float)length) > 0.08 ? 1 : 0;
}

int CTRVSignalAnalysis::SignalAnalysis(uint16_t length, float* data, float* out_data, CTRVSignalAnalysisstruct* sa,
                                       int process_enable)
{
    if (!data || !sa || !out_data || sa->fs < 100 || !pre_process)
        return -1;
    const int frameLength = sa->fs / 100;
    const int frames = length / frameLength;
    if (frames >= kMaxFrames)
        return -1;
    int saturated = 0;
    int zeros = 0;
    for (int i = 0; i < frames; i++) {
        float* in = data + i * frameLength;
        const float e = ComputePowerEnergy(in, frameLength);
        sa->PowerLevel = e <= 0 ? -90.0f : (float)(10.0 * std::log10((double)e));
        saturated += Overflow(in, (uint16_t)frameLength);
        pre_process->SetPreEnhance(process_enable);
        pre_process->SetFrameSize(frameLength);
        pre_process->preprocess(in, out_data + i * frameLength, 1);
        zeros += Zero_flag(sa->PowerLevel);
    }
    sa->Overflowflags = saturated > 0 ? 1 : 0;
    sa->Zeroflag = zeros == frames ? 1 : 0;
    return 0;
}

float CTRVSignalAnalysis::ComputePowerLevel(const float* pdata, uint16_t length)
{
    if (!pdata || length == 0)
        return kNoEnergy;
    if (m_fdatalen < length) {
        m_pfdata.reset(new (std::nothrow) float[length]);
        m_fdatalen = m_pfdata ? length : 0;
    }
    if (!m_pfdata)
        return kNoEnergy;
    std::memcpy(m_pfdata.get(), pdata, length * sizeof(float));
    const float e = ComputePowerEnergy(m_pfdata.get(), length);
    const double L = m_energyLong;
    double next;
    if (e > L)
        next = 0.09999999999999998 * L + 0.9 * e;
    else if (L > 0.0001)
        next = 0.825 * L + 0.175 * e;
    else
        next = 0.5 * L + 0.5 * e;
    m_energyLong = (float)next;
    return 1000.0f * std::log10(m_energyLong + 1e-10f);
}
