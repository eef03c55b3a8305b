// What the speaker path writes, sample for sample: G.711 voice through the
// channels' decoders, the mixer, the quality engine's speaker modules and the
// playback queue of a no-device engine, pulled 10 ms at a time. Each case's
// 48 kHz output and the played level after every pull are reduced to one
// 64-bit FNV-1a digest, taken from this path before its inner work was made
// cheaper and again when each resampler output became one sum in tap order
// (which moved a few samples by one step); a change of any sample or level
// shows as another digest.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "audio/aqe/TrvAeAQE.h"
#include "audio/codecs/G711.h"
#include "audio/engine/tests/TrvAeRtpHeader.h"
#include "audio/object/TrvAudioEngineImpl.h"
#include "audio/object/tests/TrvAeObjectTestPeers.h"

namespace {

// 8 kHz voice-like sound from integers alone: a voiced buzz whose pitch and
// loudness wander, under a little noise, with pauses between "words".
std::vector<int> Voice(uint32_t seed, int samples, int peak)
{
    std::vector<int> v(static_cast<size_t>(samples));
    uint32_t noise = seed;
    int phase = 0;
    for (int n = 0; n < samples; ++n) {
        const int word = n / 2400;                     // 300 ms words
        const bool pause = (word + static_cast<int>(seed)) % 4 == 3;
        const int period = 40 + (n / 97 + word * 7) % 30;  // 100 to 200 Hz
        phase = (phase + 1) % period;
        // A falling ramp per glottal period, its start shaped like a pulse.
        int x = peak - 2 * peak * phase / period;
        x = x * (n % 2400) / 2400;                        // the word swells
        noise = noise * 1664525u + 1013904223u;
        const int hiss = static_cast<int>(noise >> 22) - 512;
        v[static_cast<size_t>(n)] = pause ? hiss / 8 : x + hiss;
    }
    return v;
}

struct Stream
{
    uint8_t pt;
    std::vector<std::vector<BYTE>> packets;  // 20 ms each
};

Stream Encode(uint8_t pt, const std::vector<int>& pcm, uint32_t ssrc)
{
    Stream s{pt, {}};
    for (size_t k = 0; (k + 1) * 160 <= pcm.size(); ++k) {
        std::vector<BYTE> p(12 + 160);
        WriteRtpHeader(p.data(), pt, k == 0, static_cast<uint16_t>(k), static_cast<uint32_t>(160 * k), ssrc);
        for (size_t i = 0; i < 160; ++i) {
            const int x = pcm[k * 160 + i];
            p[12 + i] = pt == TRVAE_AUDIO_PAYLOAD_TYPE_G711_ULAW ? linear2ulaw(x) : linear2alaw(x);
        }
        s.packets.push_back(p);
    }
    return s;
}

struct Digest
{
    uint64_t h = 1469598103934665603ull;
    void Add(const void* p, size_t n)
    {
        const BYTE* b = static_cast<const BYTE*>(p);
        for (size_t i = 0; i < n; ++i)
            h = (h ^ b[i]) * 1099511628211ull;
    }
};

}  // namespace

TEST(SpeakerPathOutput, VoiceComesOutAsBefore)
{
    const struct
    {
        const char* name;
        int channels;       // 1: a single channel passes the mixer unmixed
        int peak;           // loud enough with two channels for the limiter
        bool speakerGain;   // the speaker's digital gain at 2.5 times
        bool frontAnalysis; // the path's first analysis on, at 48 kHz
        uint64_t digest;
    } kCases[] = {
        {"one µ-law channel, the default path", 1, 6000, false, false, 0x421b9f9b0f50632aull},
        {"µ-law and A-law mixed, the limiter at work", 2, 20000, false, false, 0x6700b75708381d56ull},
        {"two channels, speaker gain 250 clipping", 2, 9000, true, false, 0x388aca22d5a9e16bull},
        {"speaker gain and a front analysis that resamples twice", 2, 9000, true, true, 0xf8571b8d02e71c48ull},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ITrvAudioEngine* e = nullptr;
        ASSERT_EQ(CreateAudioEngineInstEx(&e, TRVAE_DEVICE_MODE_NONE), 0);
        ASSERT_EQ(e->Init(), 0);
        CTRVAE_AQE* pAQE = CTrvAudioEngineImplTestPeer::QualityEngine(*static_cast<CTrvAudioEngineImpl*>(e));
        ASSERT_NE(pAQE, nullptr);
        if (c.speakerGain) {
            ASSERT_EQ(e->SetSpeakerAGCStatus(1), 0);
            ASSERT_EQ(e->SetSpeakerDVolumeScale(250), 0);
        }
        if (c.frontAnalysis) {
            int32_t on = 1;
            int32_t rate = 48000;
            ASSERT_EQ(pAQE->SetModulePara(SA, STATUS, POST_PROC_BEFORE_AEC, &on), 0);
            ASSERT_EQ(pAQE->SetModulePara(SA, SAMPLERATE, POST_PROC_BEFORE_AEC, &rate), 0);
        }
        std::vector<Stream> streams;
        streams.push_back(Encode(TRVAE_AUDIO_PAYLOAD_TYPE_G711_ULAW, Voice(1, 8000 * 3, c.peak), 0x1111));
        if (c.channels == 2)
            streams.push_back(Encode(TRVAE_AUDIO_PAYLOAD_TYPE_G711_ALAW, Voice(2, 8000 * 3, c.peak), 0x2222));
        for (size_t ch = 0; ch < streams.size(); ++ch) {
            ASSERT_EQ(e->CreatePlaybackChannel(), static_cast<int>(ch));
            ASSERT_EQ(e->StartPlayback(static_cast<int>(ch)), 0);
        }
        Digest d;
        size_t loud = 0;
        size_t fed = 0;
        unsigned char buf[960];
        // 3.4 s: the voice from 40 ms on, the second channel 5 ms behind,
        // and the tail after it.
        for (int pull = 0; pull < 340; ++pull) {
            for (; fed < streams[0].packets.size() && 40 + 20 * fed <= 10u * pull + 10; ++fed)
                for (size_t ch = 0; ch < streams.size(); ++ch) {
                    const std::vector<BYTE>& p = streams[ch].packets[fed];
                    ASSERT_EQ(e->ReceivedRTPPacketAt(static_cast<int>(ch), p.data(), static_cast<unsigned int>(p.size()),
                                                     static_cast<uint32_t>(40 + 20 * fed + 5 * ch)),
                              0);
                }
            int got = 0;
            ASSERT_EQ(e->GetPlayBackRawData(buf, sizeof(buf), got), 0);
            ASSERT_EQ(got, 960);
            d.Add(buf, 960);
            for (int i = 0; i < 480; ++i) {
                int16_t s;
                std::memcpy(&s, buf + 2 * i, 2);
                loud += s > 3000 || s < -3000;
            }
            void* pLevel = nullptr;
            ASSERT_EQ(pAQE->GetModuleInfo(SA, AUDIO_LEVEL, POST_PROC_AFTER_AEC, pLevel), 0);
            ASSERT_NE(pLevel, nullptr);
            d.Add(pLevel, sizeof(float));
        }
        DeleteAudioEngineInst(e);
        // The voice is there (not a path that lost it and digests silence).
        EXPECT_GT(loud, 10000u);
        EXPECT_EQ(d.h, c.digest) << std::hex << "0x" << d.h;
    }
}
