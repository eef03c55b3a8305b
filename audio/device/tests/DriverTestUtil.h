// Sinks and helpers shared by the driver tests.
#pragma once

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/device/TrvAeAudioPlatform.h"

namespace trvae_test {

// Fills the fields that follow from rate and channels: 48000 Hz mono gives nBlockAlign 2 and
// nAvgBytesPerSec 96000.
inline TRVWAVEFORMAT Pcm16(uint32_t rate, uint16_t channels)
{
    TRVWAVEFORMAT f;
    f.dwSize = 20;
    f.wFormatTag = 1;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = 16;
    f.nBlockAlign = static_cast<uint16_t>(channels * 2);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

// Does not set flow; a test that needs a direction sets it itself.
inline TrvAEdeviceID Identity(const char* coreID, const std::string& interfaceID, const char* name = "default")
{
    TrvAEdeviceID id;
    id.sFriendlyName = name;
    id.sCoreID = coreID;
    id.sInterfaceID = interfaceID;
    return id;
}

// Checks the condition before the clock, so one that already holds returns true without a sleep. A
// timeout gives false and the caller must test for it.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 3000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// n bytes of an endless test pattern from position start on, so that
// Counting(a, 0) + Counting(b, a) == Counting(a + b, 0).
inline std::string Counting(size_t n, size_t start = 0)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        const size_t j = start + i;
        // The j / 251 term breaks the 256-byte period that j * 7 alone would have: position 0
        // gives 0 and position 256 gives (1792 + 1) & 0xFF = 1. A block that is lost or repeated
        // therefore shows up in a comparison.
        s[i] = static_cast<char>((j * 7 + j / 251) & 0xFF);
    }
    return s;
}

// Keeps every captured block; an optional hook runs on the driver thread.
class CollectSink : public ITrvAeAudioDataSink
{
public:
    void OnData(unsigned char* pData, int nLen) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Copies the bytes, since the buffer belongs to the caller of OnData.
        m_blocks.emplace_back(reinterpret_cast<const char*>(pData), static_cast<size_t>(nLen));
        // The hook runs with m_lock held, so it must not call Blocks(), which would lock the same
        // mutex again; Count() takes no lock.
        if (onData)
            onData();
        // Stored after the hook, so once Count() reaches n the hook has returned for the first n
        // blocks.
        m_count.store(static_cast<int>(m_blocks.size()));
    }
    int Count() const { return m_count.load(); }
    std::vector<std::string> Blocks()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_blocks;
    }

    // Read without a guard against a change from another thread, so set it before capture starts.
    std::function<void()> onData;

private:
    std::mutex m_lock;
    std::vector<std::string> m_blocks;
    std::atomic<int> m_count{0};
};

// Hands out the given blocks one per request, then nothing; counts the
// requests that found it empty.
class PatternSink : public ITrvAeAudioPlaybackDataSink
{
public:
    explicit PatternSink(std::vector<std::string> blocks) : m_blocks(std::move(blocks)) {}
    int OnNeedData(unsigned char* pData, int nLen) override
    {
        const size_t i = m_next.load();
        // A first empty ask means that all blocks were handed out, which is what a test waits for
        // before it stops playback.
        if (i >= m_blocks.size()) {
            ++m_emptyAsks;
            return 0;
        }
        // A block longer than the request is cut and its rest is never given, because m_next moves
        // on to the next block. All() would still include that rest, so blocks should fit the
        // driver's request size.
        const int n = std::min<int>(nLen, static_cast<int>(m_blocks[i].size()));
        std::memcpy(pData, m_blocks[i].data(), static_cast<size_t>(n));
        m_next.store(i + 1);
        return n;
    }
    int EmptyAsks() const { return m_emptyAsks.load(); }
    // Needs no lock: m_blocks does not change after construction, only m_next does.
    std::string All() const
    {
        std::string all;
        for (const std::string& b : m_blocks)
            all += b;
        return all;
    }

private:
    std::vector<std::string> m_blocks;
    std::atomic<size_t> m_next{0};
    std::atomic<int> m_emptyAsks{0};
};

}  // namespace trvae_test
