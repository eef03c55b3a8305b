// Helpers of the processing modules' tests: blocks made from samples, a
// module that records what reaches it, a hook that records its calls, and a
// report sink with a volume control of its own.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "audio/aqe/BaseModule.h"
#include "audio/engine/TrvAeComAutoPtr.h"

namespace aqemod {

typedef CAeComAutoPtr<CTrvAeMediaBlock> BlockPtr;

inline void SetFormat(CTrvAeMediaBlock* b, uint32_t rate, TRVAE_DATA_TYPE type)
{
    const uint16_t width = type == AE_FLOAT_32_TYPE ? 4 : 2;
    CBaseModule::SetWaveFormat(b->GetWaveFormat(), 20, 1, 1, rate, rate * width, width, width * 8);
    b->GetProperty()->dwSize = sizeof(TRVAEAudioProperty);
    b->GetProperty()->dataType = type;
}

inline BlockPtr Block16(uint32_t rate, const std::vector<int16_t>& samples, uint32_t size = 12000)
{
    BlockPtr b(new CTrvAeMediaBlock(size));
    SetFormat(b.Get(), rate, AE_SHORT_16_TYPE);
    const uint32_t n = (uint32_t)(samples.size() * 2);
    if (n) {
        std::memcpy(b->GetWritePtr(), samples.data(), n);
        b->AdvanceWritePtr(n);
    }
    return b;
}

inline BlockPtr BlockFloat(uint32_t rate, const std::vector<float>& samples, uint32_t size = 12000)
{
    BlockPtr b(new CTrvAeMediaBlock(size));
    SetFormat(b.Get(), rate, AE_FLOAT_32_TYPE);
    const uint32_t n = (uint32_t)(samples.size() * 4);
    if (n) {
        std::memcpy(b->GetWritePtr(), samples.data(), n);
        b->AdvanceWritePtr(n);
    }
    return b;
}

// A float block of ms milliseconds holding one value.
inline BlockPtr ConstFloat(uint32_t rate, int ms, float value)
{
    return BlockFloat(rate, std::vector<float>(rate * ms / 1000, value));
}

inline std::vector<float> Floats(CTrvAeMediaBlock* b)
{
    std::vector<float> v(b->GetLeftLength() / 4);
    std::memcpy(v.data(), b->GetReadPtr(), v.size() * 4);
    return v;
}

inline std::vector<int16_t> Shorts(CTrvAeMediaBlock* b)
{
    std::vector<int16_t> v(b->GetLeftLength() / 2);
    std::memcpy(v.data(), b->GetReadPtr(), v.size() * 2);
    return v;
}

// A module that keeps every block it is given with its unread samples.
class CRecordingModule : public CBaseModule
{
public:
    AeResult OnInputData(CTrvAeMediaBlock* pDataBlock, int len_ms) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_blocks.push_back(pDataBlock);
        m_lens.push_back(len_ms);
        m_bytes.emplace_back(pDataBlock->GetReadPtr(), pDataBlock->GetReadPtr() + pDataBlock->GetLeftLength());
        return m_result;
    }
    using CBaseModule::OnInputData;

    size_t Count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_blocks.size();
    }

    std::vector<BlockPtr> m_blocks;
    std::vector<int> m_lens;
    std::vector<std::vector<BYTE>> m_bytes;  // unread bytes at arrival
    AeResult m_result = 0;
    std::mutex m_mutex;
};

// Holds a module by a reference, as the engine does.
template <class T>
class Held
{
public:
    template <class... Args>
    explicit Held(Args... args) : m_p(new T(args...))
    {
    }
    T* operator->() const { return static_cast<T*>(m_p.Get()); }
    T* Get() const { return static_cast<T*>(m_p.Get()); }

private:
    CCmComAutoPtr<CBaseModule> m_p;
};

class CRecordingHook : public ITrvMediaProcess
{
public:
    void Process(int channel, char* data, int length, TRVWAVEFORMAT format) override
    {
        m_channels.push_back(channel);
        m_lengths.push_back(length);
        m_rates.push_back(format.nSamplesPerSec);
        if (m_zero)
            std::memset(data, 0, length);
    }
    std::vector<int> m_channels;
    std::vector<int> m_lengths;
    std::vector<uint32_t> m_rates;
    bool m_zero = false;
};

// A report sink whose volume control is a number; it may quantise volumes.
class CFakeCollector : public IInfoCollector
{
public:
    int SetErrorMessage(int, const char*, int) override { return 0; }
    int SetQosInfo(TRVAE_QosType, void*) override { return 0; }
    int AdjustMicVolume(DWORD volume) override
    {
        m_adjusts++;
        m_volume = m_step ? volume / m_step * m_step : volume;
        return 0;
    }
    int GetMicVolume(DWORD& volume) override
    {
        m_reads++;
        volume = m_volume;
        return 0;
    }
    int AdjustDSpeakerVolume(int) override { return 0; }

    std::atomic<DWORD> m_volume{30000};
    std::atomic<int> m_adjusts{0};
    std::atomic<int> m_reads{0};
    DWORD m_step = 0;
};

}  // namespace aqemod
