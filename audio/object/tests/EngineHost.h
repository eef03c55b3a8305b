// The shipped libsoundcore as a host loads it: dlopen, the factory functions
// by name, an engine made through them; and the helpers the engine tests
// share (a scratch folder, outside tools, recorded RTP packets, the pull).
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "audio/engine/TrvAudioEngine.h"
#include "cmake/TestPaths.h"
#include "testing/TestTempFolder.h"

class CEngineHostLib
{
public:
    typedef int (*CreateExFn)(ITrvAudioEngine**, int);
    typedef int (*DeleteFn)(ITrvAudioEngine*);

    static CEngineHostLib& Get()
    {
        static CEngineHostLib s_lib;
        return s_lib;
    }
    bool Loaded() const { return m_create && m_delete; }
    int Create(ITrvAudioEngine** pp, int mode) { return m_create(pp, mode); }
    int Delete(ITrvAudioEngine* p) { return m_delete(p); }

private:
    CEngineHostLib()
    {
        m_handle = dlopen(rvn_test_path("SOUNDCORE_LIB"), RTLD_NOW | RTLD_LOCAL);
        if (!m_handle)
            return;
        m_create = reinterpret_cast<CreateExFn>(dlsym(m_handle, "CreateAudioEngineInstEx"));
        m_delete = reinterpret_cast<DeleteFn>(dlsym(m_handle, "DeleteAudioEngineInst"));
    }
    void* m_handle = nullptr;
    CreateExFn m_create = nullptr;
    DeleteFn m_delete = nullptr;
};

// One engine of the loaded library, deleted through it.
class CHostEngine
{
public:
    explicit CHostEngine(int mode)
    {
        if (CEngineHostLib::Get().Loaded())
            m_rv = CEngineHostLib::Get().Create(&m_p, mode);
    }
    ~CHostEngine()
    {
        if (m_p)
            CEngineHostLib::Get().Delete(m_p);
    }
    ITrvAudioEngine* operator->() const { return m_p; }
    ITrvAudioEngine* get() const { return m_p; }
    int CreateResult() const { return m_rv; }

private:
    ITrvAudioEngine* m_p = nullptr;
    int m_rv = -1;
};

// A scratch folder removed with its contents.
class CScratchDir
{
public:
    std::string operator/(const std::string& name) const { return m_folder.Path() + "/" + name; }
    const std::string& Path() const { return m_folder.Path(); }
    static int Run(const std::string& cmd) { return system(cmd.c_str()); }

private:
    CTestTempFolder m_folder{"trvae_engine"};
};

inline std::vector<uint8_t> ReadFileBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

inline std::vector<int16_t> ReadPcm16(const std::string& path)
{
    const std::vector<uint8_t> b = ReadFileBytes(path);
    std::vector<int16_t> s(b.size() / 2);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<int16_t>(b[2 * i] | (b[2 * i + 1] << 8));
    return s;
}

// Records of a 2-byte big-endian length and one packet.
inline std::vector<std::vector<uint8_t>> ReadPacketFile(const std::string& path)
{
    const std::vector<uint8_t> b = ReadFileBytes(path);
    std::vector<std::vector<uint8_t>> out;
    size_t pos = 0;
    while (pos + 2 <= b.size()) {
        const size_t len = (static_cast<size_t>(b[pos]) << 8) | b[pos + 1];
        pos += 2;
        if (pos + len > b.size())
            break;
        out.emplace_back(b.begin() + static_cast<long>(pos), b.begin() + static_cast<long>(pos + len));
        pos += len;
    }
    return out;
}

// Feeds each packet when the pulled audio reaches its RTP time (timestamps
// at 48 kHz from the first packet's), pulling 10 ms at a time at 48 kHz,
// then pulls tailMs more; returns every pulled sample.
inline std::vector<int16_t> FeedAndPull(ITrvAudioEngine* e, int channel, const std::vector<std::vector<uint8_t>>& packets,
                                        int tailMs)
{
    std::vector<int16_t> out;
    unsigned char buf[960];
    auto pull = [&]() {
        int got = 0;
        if (e->GetPlayBackRawData(buf, sizeof(buf), got) == 0)
            for (int i = 0; i + 1 < got; i += 2)
                out.push_back(static_cast<int16_t>(buf[i] | (buf[i + 1] << 8)));
    };
    auto timestamp = [](const std::vector<uint8_t>& p) {
        return p.size() < 12 ? 0u : (uint32_t(p[4]) << 24) | (uint32_t(p[5]) << 16) | (uint32_t(p[6]) << 8) | p[7];
    };
    uint32_t pulledMs = 0;
    const uint32_t ts0 = packets.empty() ? 0 : timestamp(packets[0]);
    for (const auto& p : packets) {
        // The first packet's 20 ms are pulled after it, like every other's.
        const uint32_t dueMs = (timestamp(p) - ts0) / 48u;
        while (pulledMs < dueMs) {
            pull();
            pulledMs += 10;
        }
        e->ReceivedRTPPacket(channel, p.data(), static_cast<unsigned int>(p.size()));
    }
    for (int t = 0; t < 20 + tailMs; t += 10)
        pull();
    return out;
}

inline double Rms(const std::vector<int16_t>& s, size_t from, size_t to)
{
    double acc = 0;
    for (size_t i = from; i < to; ++i)
        acc += static_cast<double>(s[i]) * s[i];
    return to > from ? std::sqrt(acc / static_cast<double>(to - from)) : 0.0;
}

// Frequency from the upward zero crossings over [from, to).
inline double ZeroCrossingHz(const std::vector<int16_t>& s, size_t from, size_t to, int rate)
{
    size_t first = 0, last = 0, n = 0;
    for (size_t i = from + 1; i < to; ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            if (n == 0)
                first = i;
            last = i;
            ++n;
        }
    }
    return n > 1 ? (static_cast<double>(n - 1) * rate) / static_cast<double>(last - first) : 0.0;
}

// Span from the first to the last sample above the threshold, in samples.
inline void AudibleSpan(const std::vector<int16_t>& s, int threshold, size_t& first, size_t& last)
{
    first = last = 0;
    bool seen = false;
    for (size_t i = 0; i < s.size(); ++i) {
        if (std::abs(static_cast<int>(s[i])) > threshold) {
            if (!seen)
                first = i;
            seen = true;
            last = i;
        }
    }
}
