// Stands for the engine's mixer in front of the quality engine's speaker
// path: at each 10 ms tick one 16 kHz block of a tone (the same 160 samples
// each time) into the receiver.
#pragma once

#include <cmath>
#include <cstring>
#include <vector>

#include "audio/aqe/BaseModule.h"
#include "audio/engine/TrvAeReceivers.h"

class CAqeToneMixer : public IUnifiedTimer
{
public:
    CAqeToneMixer(IPlaybackReceiver* pOut, double dHz, double dAmplitude) : m_pOut(pOut)
    {
        for (size_t i = 0; i < m_tone.size(); ++i)
            m_tone[i] = static_cast<int16_t>(dAmplitude * std::sin(2 * M_PI * dHz * static_cast<double>(i) / 16000.0));
    }
    void OnUnifiedTimer() override
    {
        CTrvAeMediaBlock* pBlock = new CTrvAeMediaBlock(12000);
        pBlock->AddRef();
        CBaseModule::SetWaveFormat(pBlock->GetWaveFormat(), 20, 1, 1, 16000, 32000, 2, 16);
        std::memcpy(pBlock->GetWritePtr(), m_tone.data(), 320);
        pBlock->AdvanceWritePtr(320);
        m_pOut->OnPlaybackData(pBlock);
        pBlock->Release();
    }
    void SetTimerInterval(unsigned long) override {}

private:
    IPlaybackReceiver* m_pOut;
    std::vector<int16_t> m_tone = std::vector<int16_t>(160);
};
