// Energy voice activity detector and frame level.
#include "player/audio/VADObject.h"

#include <algorithm>
#include <cmath>

namespace {

// 10 log10(2^31): levels are in dB below a full-scale difference.
constexpr double kVadFullScaleDb = 93.32;

}  // namespace

void CVADObject::PreProcess(const short* in, short* out, int n)
{
    for (int i = 0; i < n; i++) {
        out[i] = static_cast<short>(static_cast<uint16_t>(in[i]) - static_cast<uint16_t>(m_sPrevious));
        m_sPrevious = in[i];
    }
}

void CVADObject::CalcStandardBiasPower(const short* d, int n, float* levels)
{
    if (!d || n < 1)
        return;
    uint32_t e = m_dwPower;
    uint32_t lo = e, hi = e;
    int32_t rising = m_bRising;
    for (int i = 0; i < n; i++) {
        const int32_t p = static_cast<int32_t>(d[i]) * d[i];
        const int32_t step = rising ? (p >> 5) - static_cast<int32_t>(e >> 6) : (p >> 8) - static_cast<int32_t>(e >> 9);
        e += static_cast<uint32_t>(step);
        rising = step > 0;
        if (e > hi)
            hi = e;
        else if (e < lo)
            lo = e;
    }
    m_dwPower = e;
    m_bRising = rising;
    levels[0] = static_cast<float>(10.0 * std::log10(static_cast<double>(lo)) - kVadFullScaleDb);
    levels[1] = static_cast<float>(10.0 * std::log10(static_cast<double>(hi)) - kVadFullScaleDb);
}

void CVADObject::CalcNoiseFloor(float candidate, int n)
{
    if (!(m_fNoiseFloor < candidate)) {
        m_fNoiseFloor = candidate;
        m_nFloorTimer = kVadFloorStepSamples;
    } else if (m_nFloorTimer >= n) {
        m_nFloorTimer -= n;
    } else {
        m_nFloorTimer = m_nFloorTimer - n + kVadFloorStepSamples;
        m_fNoiseFloor += 1.0f;
    }
}

int CVADObject::DecideSilenceorSignal(int n, const float* levels)
{
    if (levels[1] > m_fMargin + m_fNoiseFloor) {
        m_nHangover = kVadHangoverSamples;
        return 1;
    }
    if (m_nHangover >= n) {
        m_nHangover -= n;
        return 1;
    }
    m_nHangover = 0;
    return 0;
}

int CVADObject::vadProcess(const short* frame, int n)
{
    if (!frame || n < 1 || !m_bEnabled)
        return 1;
    int result = 1;
    for (int at = 0; at < n; at += kVadFrameSamples) {
        const int step = std::min(kVadFrameSamples, n - at);
        short d[kVadFrameSamples];
        float levels[2];
        PreProcess(frame + at, d, step);
        CalcStandardBiasPower(d, step, levels);
        CalcNoiseFloor(levels[0], step);
        result = DecideSilenceorSignal(step, levels);
    }
    return result;
}

float CVADObject::getvolume2(const short* s, int n)
{
    float sum = 0.0f;
    for (int i = 0; i < n; i++)
        sum = sum + static_cast<float>(s[i]) * static_cast<float>(s[i]);
    return n > 0 ? sum / static_cast<float>(n) : 0.0f;
}

int CVADObject::GetAverageSignalLevel(const short* frame)
{
    if (!frame)
        return 0;
    const float power = getvolume2(frame, kVadFrameSamples);
    const float v = power > 0.0f ? static_cast<float>(10.0 * std::log(1073741824.0 / power)) : INFINITY;
    static const struct
    {
        float above;
        int bucket;
    } kBuckets[] = {{128, 0}, {75, 1}, {65, 2}, {60, 3}, {50, 4}, {38, 5}, {32, 6}, {29, 7}, {25, 8}};
    int bucket = 9;
    for (const auto& b : kBuckets) {
        if (v > b.above) {
            bucket = b.bucket;
            break;
        }
    }
    m_nLevel = static_cast<int32_t>((1.0 - 0.85) * m_nLevel + 0.85 * bucket);
    return m_nLevel;
}
