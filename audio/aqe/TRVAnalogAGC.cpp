#include "audio/aqe/TRVAnalogAGC.h"

#include <cmath>
#include <cstring>

namespace {

const int32_t kMaxVolume = 65535;
const int kPeakWindow = 200;
const int kSpeechFramesToJudge = 12;
const int kLoudHoldFrames = 500;
const int kSaturationHoldFrames = 1000;
const int kReportEvery = 10;
const float kLoudPeak = 25000.0f;
const float kQuietPeak = 10000.0f;
const float kPhaseLimitDb = 1.7f;
const float kVadFloorOffset = 106929.0f;

// A product truncated toward zero, as a volume step.
int32_t Truncated(double v)
{
    return static_cast<int32_t>(v);
}

// (25000 / peak) x volume, truncated and kept within the volume range.
int32_t ScaledVolume(float peak, uint32_t volume)
{
    if (!(peak > 0.0f))
        return kMaxVolume;
    const double v = (double)(kLoudPeak / peak) * volume;
    return v >= kMaxVolume ? kMaxVolume : static_cast<int32_t>(v);
}

}  // namespace

CTRVAnalogAGC::CTRVAnalogAGC(unsigned long micLevel, int sample) : analogagc(), vad_n(0), vad_tn(0), vad_pre(0)
{
    m_micLevel = static_cast<int32_t>(micLevel > (unsigned long)kMaxVolume ? kMaxVolume : micLevel);
    analogagc.volume_min_speech = Truncated(m_micLevel * 0.7);
    analogagc.volume_max_speech = m_micLevel;
    analogagc.fs = sample;
}

unsigned long CTRVAnalogAGC::SetCurtMicLev(unsigned long micLevel)
{
    const unsigned long level = micLevel > (unsigned long)kMaxVolume ? kMaxVolume : micLevel;
    m_micLevel = static_cast<int32_t>(level);
    analogagc.cur_volume = static_cast<uint32_t>(level);
    return level;
}

float CTRVAnalogAGC::ComputePowerEnergy(const float* pSrcData, int len)
{
    if (!pSrcData || len <= 0)
        return -12800.0f;
    float s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    const int n = len / 4 * 4;
    for (int i = 0; i < n; i += 4) {
        s0 += pSrcData[i] * pSrcData[i];
        s1 += pSrcData[i + 1] * pSrcData[i + 1];
        s2 += pSrcData[i + 2] * pSrcData[i + 2];
        s3 += pSrcData[i + 3] * pSrcData[i + 3];
    }
    return (s0 + ((s1 + s2) + s3)) / len;
}

float CTRVAnalogAGC::Computepeak(const float* pSrcData, int len)
{
    float peak = 0;
    for (int i = 0; i < len; i++) {
        const float a = std::fabs(pSrcData[i]);
        if (a > peak)
            peak = a;
    }
    return peak;
}

int16_t CTRVAnalogAGC::VADprocess_frame(float energy)
{
    vad_n = energy;
    if (vad_n > vad_tn)
        vad_tn = static_cast<float>((1 - 0.99) * vad_n + 0.99 * vad_tn);
    else
        vad_tn = vad_n;
    const float hi = 4.0f * vad_tn + kVadFloorOffset;
    const float lo = 2 * vad_tn + kVadFloorOffset;
    if (vad_n > hi) {
        vad_pre = 1;
        return 1;
    }
    if (vad_n < lo) {
        vad_pre = 0;
        return 0;
    }
    return vad_pre;
}

int CTRVAnalogAGC::AnalogAGC_lowlevel()
{
    analogagc.increase_adjust_count = 0;
    analogagc.decrease_adjust_count = 0;
    return analogagc.cur_volume < 13107.2 ? 10 : 0;
}

int CTRVAnalogAGC::AnalogAGC_overflow()
{
    CTRVAnalogAGCstruct& a = analogagc;
    a.increase_adjust_count = 0;
    a.decrease_adjust_count = 0;
    if (a.cur_volume == 0)
        return -1;
    int32_t step = 0;
    const int64_t cur = a.cur_volume;
    if (cur > a.volume_min_speech) {
        if (cur > 26214)
            step = Truncated(cur * -0.005);
        else if (cur >= 1000)
            step = Truncated(cur * -0.001);
        else
            step = -5;
        if (cur + step < a.volume_min_speech)
            step = static_cast<int32_t>(a.volume_min_speech - cur);
    }
    a.Overflowflagpre = 1;
    a.Overflowflag_count = 0;
    return step;
}

void CTRVAnalogAGC::AnalogAGC_peak(float peak)
{
    CTRVAnalogAGCstruct& a = analogagc;
    if (a.peak_count < kPeakWindow) {
        a.peak_table[a.peak_count] = peak;
        if (peak > a.peak_max)
            a.peak_max = peak;
        a.peak_count++;
    } else {
        if (a.peak_max == a.peak_table[0]) {
            a.peak_max = 0;
            for (int i = 1; i < kPeakWindow; i++) {
                if (a.peak_table[i] > a.peak_max)
                    a.peak_max = a.peak_table[i];
            }
        }
        std::memmove(a.peak_table, a.peak_table + 1, sizeof(float) * (kPeakWindow - 1));
        a.peak_table[kPeakWindow - 1] = peak;
        if (peak > a.peak_max)
            a.peak_max = peak;
    }
    a.peak_avg = a.peak_max;
}

void CTRVAnalogAGC::AnalogAGC_energy_adjust(int16_t vad)
{
    CTRVAnalogAGCstruct& a = analogagc;
    if (vad == 1 && a.vad_count <= kSpeechFramesToJudge - 1) {
        a.vad_count++;
        if (a.vad_count == kSpeechFramesToJudge) {
            if (a.peak_avg > kLoudPeak) {
                a.flag_decrease = 1;
                a.flag_increase = 0;
                a.volume_min_speech = ScaledVolume(a.peak_avg, a.cur_volume);
                a.volume_history = static_cast<int32_t>(a.cur_volume);
                a.decrease_adjust_count = 0;
            } else if (a.peak_avg < kQuietPeak) {
                a.flag_increase = 1;
                a.flag_decrease = 0;
                a.volume_max_speech = ScaledVolume(a.peak_avg, a.cur_volume);
                a.volume_history = static_cast<int32_t>(a.cur_volume);
                a.increase_adjust_count = 0;
            }
            a.vad_count = 0;
            a.frame_count = 0;
            if (a.peak_avg > kLoudPeak) {
                a.pre_vad = 1;
                a.pre_vad_count = 0;
            }
        }
    }
    a.frame_count++;
    if (a.frame_count == kPeakWindow) {
        a.frame_count = 0;
        a.vad_count = 0;
    }
}

int CTRVAnalogAGC::AnalogAGC_slowadjust()
{
    CTRVAnalogAGCstruct& a = analogagc;
    int32_t step = 0;
    const int64_t cur = a.cur_volume;
    if (a.flag_increase == 1) {
        if (cur < a.volume_max_speech) {
            if (cur >= 1000 && cur <= 26213)
                step = Truncated(cur * 0.002);
            else if (cur <= 999)
                step = 10;
            else
                step = Truncated(cur * 0.0002);
            if (cur + step > a.volume_max_speech)
                step = static_cast<int32_t>(a.volume_max_speech - cur);
        }
        a.increase_adjust_count += step;
        const float ratio = (float)(a.volume_history + a.increase_adjust_count) / (float)a.volume_history;
        if (20.0f * std::log10(ratio) >= kPhaseLimitDb) {
            step = 0;
            a.flag_increase = 0;
        }
    }
    if (a.flag_decrease == 1) {
        if (cur > a.volume_min_speech) {
            if (cur > 26214)
                step = Truncated(cur * -0.002);
            else if (cur >= 10000)
                step = Truncated(cur * -0.0002);
            else
                step = -3;
            if (cur + step < a.volume_min_speech)
                step = static_cast<int32_t>(a.volume_min_speech - cur);
        }
        a.decrease_adjust_count += step;
        const float ratio = (float)a.volume_history / (float)(a.volume_history + a.decrease_adjust_count);
        if (20.0f * std::log10(ratio) >= kPhaseLimitDb) {
            step = 0;
            a.flag_decrease = 0;
        }
    }
    return step;
}

int CTRVAnalogAGC::AnalogAGC(CTRVSignalAnalysisstruct* signalanalysis, int* AdjustLevel, unsigned short length,
                             float* indata)
{
    CTRVAnalogAGCstruct& a = analogagc;
    if (a.fs <= 0 || !AdjustLevel)
        return -1;
    const int N = a.fs / 100;
    const int F = N > 0 ? length / N : 0;
    if (F == 0)
        return -1;
    int64_t sum = 0;
    for (int j = 0; j < F; j++) {
        const float* frame = indata ? indata + static_cast<int64_t>(a.fs) * j / 100 : nullptr;
        const float E = ComputePowerEnergy(frame, N) + 0.00001f;
        int16_t vad = VADprocess_frame(E);
        if (E <= 0)
            return -1;
        const float D = 10.0f * std::log10(E / 32768 / 32768);
        if (!indata || !signalanalysis)
            return -1;
        int32_t step;
        if (signalanalysis->Zeroflag == 1) {
            step = AnalogAGC_lowlevel();
            a.Overflowflagpre = 0;
            a.Overflowflag_count = 0;
        } else if (signalanalysis->Overflowflags == 1) {
            step = AnalogAGC_overflow();
        } else {
            if (signalanalysis->PowerLevel < -30.0f && signalanalysis->speech_probablilty == 1.0f &&
                D - signalanalysis->NoiseLeve > 15.0f)
                vad = 1;
            AnalogAGC_peak(Computepeak(frame, N));
            AnalogAGC_energy_adjust(vad);
            step = AnalogAGC_slowadjust();
        }
        if (a.pre_vad == 1 && a.pre_vad_count <= kLoudHoldFrames - 1) {
            if (step > 0)
                step = 0;
            a.pre_vad_count++;
        } else {
            a.pre_vad = 0;
            a.pre_vad_count = 0;
        }
        if (a.Overflowflagpre == 1 && a.Overflowflag_count <= kSaturationHoldFrames - 1) {
            if (step > 0)
                step = 0;
            a.Overflowflag_count++;
        } else {
            a.Overflowflagpre = 0;
            a.Overflowflag_count = 0;
        }
        if (signalanalysis->echo_flag == 1 && step > 0)
            step = 0;
        const int64_t level = static_cast<int64_t>(a.cur_volume) + step;
        if (level > kMaxVolume) {
            step -= static_cast<int32_t>(level - kMaxVolume);
            m_micLevel = kMaxVolume;
        } else if (level < 0) {
            step -= static_cast<int32_t>(level);
            m_micLevel = 0;
        } else {
            m_micLevel = static_cast<int32_t>(level);
        }
        sum += step;
    }
    const int32_t callStep = static_cast<int32_t>(sum / F);
    if (a.set_count <= kReportEvery - 1) {
        a.all_adjustLevel += callStep;
        a.set_count++;
    }
    if (a.set_count == kReportEvery) {
        *AdjustLevel = a.all_adjustLevel;
        a.all_adjustLevel = 0;
        a.set_count = 0;
    } else {
        *AdjustLevel = 0;
    }
    return 0;
}
