// The record channel fed processed microphone blocks directly: RTP numbering,
// marker, silence packets, redundant audio, drop seconds, the payload cipher
// and the way back through a playback channel of the no-device engine.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "audio/engine/TrvAJBPolicy.h"
#include "audio/object/TrvAudioEngineImpl.h"
#include "audio/object/tests/TrvAeObjectTestPeers.h"
#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "toolkit/tests/CmTraceTestPeer.h"

namespace {

struct SentPacket
{
    std::vector<uint8_t> bytes;
    int pt() const { return bytes[1] & 0x7F; }
    bool marker() const { return (bytes[1] & 0x80) != 0; }
    uint16_t seq() const { return static_cast<uint16_t>((bytes[2] << 8) | bytes[3]); }
    uint32_t ts() const
    {
        return (uint32_t(bytes[4]) << 24) | (uint32_t(bytes[5]) << 16) | (uint32_t(bytes[6]) << 8) | bytes[7];
    }
};

class CRecordingTransport : public ITrvAeTransport
{
public:
    int SendPacket(int channel, const void* data, int length) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_channel = channel;
        const uint8_t* p = static_cast<const uint8_t*>(data);
        m_packets.push_back({std::vector<uint8_t>(p, p + length)});
        return length;
    }
    int SendRTCPPacket(int, const void*, int) override { return 0; }
    std::mutex m_mutex;
    std::vector<SentPacket> m_packets;
    int m_channel = -1;
};

// Enciphers by XOR with 0x5A behind a 3-byte tag, so that the cipher text is
// longer than the plain text; deciphers by checking and dropping the tag.
class CTaggedXor : public ITrvAe_Encryptor
{
public:
    int32_t Encrypt(unsigned char* in, int len, unsigned char** out, int& outLen) override
    {
        *out = new unsigned char[len + 3];
        std::memcpy(*out, "ENC", 3);
        for (int i = 0; i < len; ++i)
            (*out)[i + 3] = in[i] ^ 0x5A;
        outLen = len + 3;
        ++m_live;
        return 0;
    }
    int32_t Decrypt(unsigned char* in, int len, unsigned char** out, int& outLen) override
    {
        *out = nullptr;
        outLen = 0;
        if (len < 3 || std::memcmp(in, "ENC", 3) != 0)
            return -1;
        *out = new unsigned char[len - 3 > 0 ? len - 3 : 1];
        for (int i = 3; i < len; ++i)
            (*out)[i - 3] = in[i] ^ 0x5A;
        outLen = len - 3;
        ++m_live;
        return 0;
    }
    int32_t FreeBlock(unsigned char* p) override
    {
        delete[] p;
        --m_live;
        return 0;
    }
    int m_live = 0;
};

// Gives one unusable block at its third call, else enciphers as above.
class CFailingCipher : public CTaggedXor
{
public:
    explicit CFailingCipher(int badLen, bool bNullBlock) : m_badLen(badLen), m_bNullBlock(bNullBlock) {}
    int32_t Encrypt(unsigned char* in, int len, unsigned char** out, int& outLen) override
    {
        if (++m_calls != 3)
            return CTaggedXor::Encrypt(in, len, out, outLen);
        *out = nullptr;
        outLen = m_badLen;
        if (!m_bNullBlock) {
            *out = new unsigned char[m_badLen > 0 ? m_badLen : 1]();
            ++m_live;
        }
        return 0;
    }

private:
    const int m_badLen;
    const bool m_bNullBlock;
    int m_calls = 0;
};

TRVWAVEFORMAT EngineFormat()
{
    TRVWAVEFORMAT f{};
    f.dwSize = 20;
    f.nChannels = 1;
    f.nSamplesPerSec = 16000;
    f.nAvgBytesPerSec = 32000;
    f.nBlockAlign = 2;
    f.wBitsPerSample = 16;
    return f;
}

// Speech-like enough that the encoder's voice detection keeps sending: a
// gliding pitch with harmonics under a syllable-rate envelope.
int16_t Voice(int n)
{
    const double t = n / 16000.0;
    const double pitch = 140.0 + 60.0 * std::sin(2 * M_PI * 2.5 * t);
    const double phase = 2 * M_PI * (140.0 * t - 60.0 / (2 * M_PI * 2.5) * std::cos(2 * M_PI * 2.5 * t));
    const double envelope = 0.6 + 0.4 * std::sin(2 * M_PI * 4.0 * t);
    double v = 0;
    for (int h = 1; h <= 8; ++h)
        v += std::sin(h * phase) / h;
    (void)pitch;
    return static_cast<int16_t>(5000 * envelope * v);
}

// The no-device engine holds the thread manager the channel's thread needs.
class RecordChannel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(CreateAudioEngineInstEx(&m_pEngine, TRVAE_DEVICE_MODE_NONE), 0);
        ASSERT_EQ(m_pEngine->Init(), 0);
    }
    void TearDown() override { DeleteAudioEngineInst(m_pEngine); }

    // 10 ms blocks at 16 kHz: tone for the first toneMs, silence for gapMs,
    // tone again for toneMs.
    static void Feed(CTrvAeRecordChannel& ch, int toneMs, int gapMs)
    {
        int n = 0;
        for (int ms = 0; ms < 2 * toneMs + gapMs; ms += 10) {
            const bool tone = ms < toneMs || ms >= toneMs + gapMs;
            CTrvAeMediaBlock* pBlock = new CTrvAeMediaBlock(320);
            pBlock->AddRef();
            *pBlock->GetWaveFormat() = EngineFormat();
            int16_t* p = reinterpret_cast<int16_t*>(pBlock->GetWritePtr());
            for (int i = 0; i < 160; ++i, ++n)
                p[i] = tone ? Voice(n) : 0;
            pBlock->AdvanceWritePtr(320);
            EXPECT_EQ(ch.OnCaptureData(0, pBlock), 0);
            pBlock->Release();
        }
    }
    // Runs a channel over the input and hands back what it sent.
    std::vector<SentPacket> Record(bool bRed, int toneMs, int gapMs, ITrvAe_Encryptor* pCipher = nullptr,
                                   int dropMs = 0)
    {
        CRecordingTransport transport;
        {
            CTrvAeRecordChannel ch(10, EngineFormat(), 0x55667788);
            ch.SetTranport(&transport);
            ch.SetEncryptor(pCipher);
            if (bRed)
                ch.EnableRedFeature(TRUE);
            EXPECT_EQ(ch.Start(), 0);
            if (dropMs)
                ch.EnableDropSeconds(dropMs, 1);
            Feed(ch, toneMs, gapMs);
        }  // the channel's thread encodes every queued block before it ends
        EXPECT_EQ(transport.m_channel, 10);
        return transport.m_packets;
    }

    ITrvAudioEngine* m_pEngine = nullptr;
};

}  // namespace

TEST_F(RecordChannel, NumberingMarkerAndSilencePackets)
{
    const std::vector<SentPacket> sent = Record(false, 1000, 1500);
    ASSERT_GT(sent.size(), 60u);
    EXPECT_TRUE(sent[0].marker());
    size_t run = 0, longestRun = 0, runs = 0;
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].bytes[0], 0x80);
        EXPECT_EQ(sent[i].pt(), 101);
        if (i > 0) {
            EXPECT_EQ(static_cast<uint16_t>(sent[i].seq() - sent[i - 1].seq()), 1) << "packet " << i;
            EXPECT_EQ((sent[i].ts() - sent[i - 1].ts()) % 960u, 0u);
        }
        if (sent[i].bytes.size() == 12) {
            ++run;
            longestRun = std::max(longestRun, run);
            continue;
        }
        if (run) {
            // Sound after header-only packets starts a talk spurt: the marker,
            // and a timestamp that counts the frames nobody was sent.
            ++runs;
            EXPECT_TRUE(sent[i].marker()) << "packet " << i;
            if (run == 4) {
                EXPECT_GT(sent[i].ts() - sent[i - 1].ts(), 960u);
            }
        } else if (i > 0) {
            EXPECT_FALSE(sent[i].marker()) << "packet " << i;
        }
        run = 0;
    }
    // A gap sends four header-only packets, then nothing until the encoder
    // sends again (its own occasional background frames included).
    EXPECT_EQ(longestRun, 4u);
    EXPECT_GE(runs, 1u);
    // 50 frames of sound, 75 of gap, 50 of sound: the last packet is 174
    // frames after the first.
    EXPECT_EQ(sent.back().ts() - sent.front().ts(), 960u * 174);
}

TEST_F(RecordChannel, RedundantAudioCarriesThePreviousFrame)
{
    const std::vector<SentPacket> sent = Record(true, 400, 1000);
    ASSERT_GT(sent.size(), 20u);
    for (const SentPacket& p : sent)
        EXPECT_EQ(p.pt(), 127);
    // The first packet carries only a primary block; the next one the first
    // frame as redundant block 960 timestamps back.
    EXPECT_EQ(sent[0].bytes[12], 101);
    const std::vector<uint8_t>& second = sent[1].bytes;
    ASSERT_GT(second.size(), 17u);
    EXPECT_EQ(second[12], 0x80 | 101);
    const uint32_t field = (uint32_t(second[13]) << 16) | (uint32_t(second[14]) << 8) | second[15];
    EXPECT_EQ(field >> 10, 960u);
    const size_t redundantLen = field & 0x3FF;
    EXPECT_EQ(second[16], 101);
    ASSERT_EQ(redundantLen, sent[0].bytes.size() - 13);
    EXPECT_EQ(0, std::memcmp(&second[17], &sent[0].bytes[13], redundantLen));
}

TEST_F(RecordChannel, DropSecondsLeaveOutTheFirstFrames)
{
    const std::vector<SentPacket> all = Record(false, 2000, 0);
    const std::vector<SentPacket> dropped = Record(false, 2000, 0, nullptr, 1000);
    ASSERT_EQ(all.size(), 200u);
    // 1000 ms of 20 ms frames.
    ASSERT_EQ(dropped.size(), 150u);
    // Dropped frames advance no timestamp.
    EXPECT_EQ(dropped.back().ts() - dropped.front().ts(), 960u * 149);
}

// A block is encoded one frame at a time: a 60 ms block gives one 20 ms
// frame, and the rest goes out with the blocks that follow it.
TEST_F(RecordChannel, EachBlockEncodesAtMostOneFrame)
{
    struct Case
    {
        int blockMs;
        int blocks;
        size_t packets;
    } const kCases[] = {{60, 1, 1}, {60, 2, 2}, {10, 4, 2}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.blockMs * 100 + c.blocks);
        CRecordingTransport transport;
        {
            CTrvAeRecordChannel ch(10, EngineFormat(), 0x55667788);
            ch.SetTranport(&transport);
            EXPECT_EQ(ch.Start(), 0);
            int n = 0;
            for (int b = 0; b < c.blocks; ++b) {
                const int samples = c.blockMs * 16;
                CTrvAeMediaBlock* pBlock = new CTrvAeMediaBlock(static_cast<DWORD>(samples * 2));
                pBlock->AddRef();
                *pBlock->GetWaveFormat() = EngineFormat();
                int16_t* p = reinterpret_cast<int16_t*>(pBlock->GetWritePtr());
                for (int i = 0; i < samples; ++i, ++n)
                    p[i] = Voice(n);
                pBlock->AdvanceWritePtr(static_cast<DWORD>(samples * 2));
                EXPECT_EQ(ch.OnCaptureData(0, pBlock), 0);
                pBlock->Release();
            }
        }
        EXPECT_EQ(c.packets, transport.m_packets.size());
    }
}

// What the channel cannot use is refused before it is read: a missing
// capture block, and a codec row whose rate or packet size would give no
// frame length (the frame interval divides by the rate).
TEST_F(RecordChannel, RefusesBlocksAndRowsItCannotUse)
{
    CRecordingTransport transport;
    CTrvAeRecordChannel ch(10, EngineFormat(), 0x55667788);
    ch.SetTranport(&transport);
    tagTrvAECodecInst row{};
    ASSERT_EQ(EnumerateTrvAECodec(row, 0), 0);
    struct Case
    {
        const char* name;
        int plfreq;
        int pacsize;
    } const kCases[] = {{"no rate", 0, 960}, {"negative rate", -16000, 960}, {"no packet size", 48000, 0},
                        {"negative packet size", 48000, -960}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        tagTrvAECodecInst bad = row;
        bad.plfreq = c.plfreq;
        bad.pacsize = c.pacsize;
        EXPECT_EQ(ch.SetSendCodec(bad), TRVAE_ERROR_OUT_OF_RANGE);
    }
    EXPECT_EQ(ch.Start(), 0);
    EXPECT_EQ(ch.OnCaptureData(0, nullptr), TRVAE_ERROR_OUT_OF_RANGE);
}

// A row whose encoder could not be made is not taken as set: asking for it
// again tries again and fails again, and the same row with a usable index
// makes the encoder, whose frames then go out encoded, not as raw PCM.
TEST_F(RecordChannel, RowWithoutAnEncoderIsTriedAgain)
{
    tagTrvAECodecInst good{};
    for (uint32_t i = 0; EnumerateTrvAECodec(good, i) == 0; ++i)
        if (good.pltype == TRVAE_AUDIO_PAYLOAD_TYPE_G722)
            break;
    ASSERT_EQ(good.pltype, TRVAE_AUDIO_PAYLOAD_TYPE_G722);
    tagTrvAECodecInst noEncoder = good;
    noEncoder.codecIndex = -1;

    CRecordingTransport transport;
    {
        CTrvAeRecordChannel ch(10, EngineFormat(), 0x55667788);
        ch.SetTranport(&transport);
        EXPECT_NE(ch.SetSendCodec(noEncoder), 0);
        EXPECT_NE(ch.SetSendCodec(noEncoder), 0);
        EXPECT_EQ(ch.SetSendCodec(good), 0);
        EXPECT_EQ(ch.Start(), 0);
        Feed(ch, 200, 0);
    }
    ASSERT_GT(transport.m_packets.size(), 5u);
    const size_t rawFrame = static_cast<size_t>(good.pacsize) * 2;
    for (const SentPacket& p : transport.m_packets) {
        EXPECT_EQ(p.pt(), good.pltype);
        EXPECT_LT(p.bytes.size() - 12, rawFrame);
    }
}

// The channel's assertion lines are written only while the engine's trace
// level allows: below 0 its refusals of a row without an encoder and of a
// missing block write nothing, at 0 each writes its line.
TEST_F(RecordChannel, AssertionLinesFollowTheEngineTraceLevel)
{
    // An engine torn down before may have closed the toolkit's trace.
    CCmT120TraceTestPeer::Reopen();
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    tagTrvAECodecInst noEncoder{};
    for (uint32_t i = 0; EnumerateTrvAECodec(noEncoder, i) == 0; ++i)
        if (noEncoder.pltype == TRVAE_AUDIO_PAYLOAD_TYPE_G722)
            break;
    ASSERT_EQ(noEncoder.pltype, TRVAE_AUDIO_PAYLOAD_TYPE_G722);
    noEncoder.codecIndex = -1;
    struct Case
    {
        const char* name;
        int level;
        bool written;
    } const kCases[] = {{"level -1", -1, false}, {"level 0", 0, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SetAudioEngineTraceLevel(c.level);
        trace.Clear();
        CTrvAeRecordChannel ch(10, EngineFormat(), 0x55667788);
        EXPECT_NE(ch.SetSendCodec(noEncoder), 0);
        EXPECT_EQ(ch.Start(), 0);
        EXPECT_EQ(ch.OnCaptureData(0, nullptr), TRVAE_ERROR_OUT_OF_RANGE);
        EXPECT_EQ(c.written, trace.Contains(" Assert failed: (rv == TRVAE_SUCCESS) && m_pAudioCodec"));
        EXPECT_EQ(c.written, trace.Contains(" Assert failed: pMediaBlock->GetLeftLength()>0"));
    }
    SetAudioEngineTraceLevel(0);
}

// A cipher block the channel cannot use (none, empty, negative length, longer
// than the encode buffer) sends nothing for that frame; the block still
// goes back to the cipher, and the packets around it keep their numbering.
TEST_F(RecordChannel, UnusableCipherBlockDropsOnlyItsFrame)
{
    CTaggedXor plain;
    const size_t nAll = Record(false, 400, 0, &plain).size();
    ASSERT_GT(nAll, 10u);
    struct Case
    {
        const char* name;
        int len;
        bool bNull;
    } const kCases[] = {{"no block", 100, true},
                        {"empty block", 0, false},
                        {"negative length", -1, false},
                        {"past the buffer", 1 << 20, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CFailingCipher cipher(c.len, c.bNull);
        const std::vector<SentPacket> sent = Record(false, 400, 0, &cipher);
        EXPECT_EQ(sent.size(), nAll - 1);
        EXPECT_EQ(cipher.m_live, 0);
        for (size_t i = 1; i < sent.size(); ++i)
            EXPECT_EQ(static_cast<uint16_t>(sent[i].seq() - sent[i - 1].seq()), 1) << "packet " << i;
    }
}

// A packet sent alone carries the cipher's block right behind its header:
// the tag, then the plain run's payload enciphered. A block of a whole
// encode buffer still fits the packet; one byte more does not.
TEST_F(RecordChannel, CipheredPacketCarriesItsBlockBehindTheHeader)
{
    const std::vector<SentPacket> plain = Record(false, 400, 0);
    CTaggedXor cipher;
    const std::vector<SentPacket> sent = Record(false, 400, 0, &cipher);
    ASSERT_EQ(sent.size(), plain.size());
    ASSERT_GT(sent.size(), 10u);
    for (size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        const std::vector<unsigned char>& in = plain[i].bytes;
        const std::vector<unsigned char>& out = sent[i].bytes;
        if (in.size() == 12) {
            EXPECT_EQ(out.size(), 12u);
            continue;
        }
        ASSERT_EQ(out.size(), in.size() + 3);
        EXPECT_EQ(std::memcmp(out.data() + 12, "ENC", 3), 0);
        for (size_t b = 12; b < in.size(); ++b)
            ASSERT_EQ(out[b + 3], in[b] ^ 0x5A) << "byte " << b;
    }

    struct Case
    {
        int len;
        size_t lost;
    } const kCases[] = {{static_cast<int>(CTrvAeRecordChannel::kEncodeBufSize), 0},
                        {static_cast<int>(CTrvAeRecordChannel::kEncodeBufSize) + 1, 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.len);
        CFailingCipher big(c.len, false);
        const std::vector<SentPacket> withBig = Record(false, 400, 0, &big);
        EXPECT_EQ(withBig.size(), plain.size() - c.lost);
        const bool bSentWhole =
            std::any_of(withBig.begin(), withBig.end(),
                        [&](const SentPacket& p) { return p.bytes.size() == 12u + static_cast<size_t>(c.len); });
        EXPECT_EQ(bSentWhole, c.lost == 0);
        EXPECT_EQ(big.m_live, 0);
    }
}

// The buffer's own policy, with the marker of every packet it was shown.
class CMarkerRecordingPolicy : public ITrvJitterPolicy
{
public:
    int32_t JitterPolicy(uint32_t ssrc, uint32_t samplesPer10MS, uint32_t receivedTime, uint32_t rtpSequce,
                         uint32_t rtpTimestamp, BOOL bFirstRTP, uint32_t& playbackTime) override
    {
        m_markers.push_back(bFirstRTP != 0);
        return m_policy.JitterPolicy(ssrc, samplesPer10MS, receivedTime, rtpSequce, rtpTimestamp, bFirstRTP,
                                     playbackTime);
    }
    int32_t GetJitterInformation(tagTrvAEAJBStatistics& statistics) override
    {
        return m_policy.GetJitterInformation(statistics);
    }
    int32_t SetDelay(int32_t nMinDelay, int32_t nMaxDelay) override { return m_policy.SetDelay(nMinDelay, nMaxDelay); }
    int32_t Reset() override { return m_policy.Reset(); }
    int32_t GetAverageDelay() override { return m_policy.GetAverageDelay(); }
    std::vector<bool> m_markers;

private:
    CTrvAJBPolicy m_policy;
};

// With and without redundancy: a ciphered stream is deciphered on input and
// decoded; a packet without redundancy keeps its received header, so the
// jitter buffer sees each talk spurt's start as it was sent.
TEST_F(RecordChannel, CipheredPacketsPlayBackThroughTheEngine)
{
    for (const bool bRed : {true, false}) {
        SCOPED_TRACE(bRed ? "redundant" : "single");
        CTaggedXor cipher;
        const std::vector<SentPacket> sent = Record(bRed, 1000, 0, &cipher);
        ASSERT_GT(sent.size(), 90u);
        EXPECT_EQ(cipher.m_live, 0);
        if (bRed) {
            // Each block of a redundant packet is enciphered on its own.
            const std::vector<uint8_t>& p = sent[5].bytes;
            ASSERT_EQ(p[12], 0x80 | 101);
            const size_t redundantLen = ((p[14] & 0x03) << 8) | p[15];
            EXPECT_EQ(0, std::memcmp(&p[17], "ENC", 3));
            EXPECT_EQ(0, std::memcmp(&p[17 + redundantLen], "ENC", 3));
        }

        ASSERT_EQ(m_pEngine->CreatePlaybackChannel(), 0);
        ASSERT_EQ(m_pEngine->SetEncryptor(0, &cipher), 0);
        CMarkerRecordingPolicy policy;
        CTrvAePlaybackChannel* pChannel =
            CTrvAudioEngineImplTestPeer::PlaybackChannelAt(*static_cast<CTrvAudioEngineImpl*>(m_pEngine), 0);
        ASSERT_NE(pChannel, nullptr);
        ASSERT_NE(pChannel->GetJitterBuffer(), nullptr);
        pChannel->GetJitterBuffer()->SetExternalJitterPolicy(&policy, true);
        ASSERT_EQ(m_pEngine->StartPlayback(0), 0);
        EXPECT_EQ(m_pEngine->SetEncryptor(0, &cipher), 10021);
        std::vector<int16_t> out;
        unsigned char buf[960];
        for (const SentPacket& p : sent) {
            m_pEngine->ReceivedRTPPacket(0, p.bytes.data(), static_cast<unsigned int>(p.bytes.size()));
            for (int k = 0; k < 2; ++k) {
                int got = 0;
                ASSERT_EQ(m_pEngine->GetPlayBackRawData(buf, 960, got), 0);
                for (int i = 0; i + 1 < got; i += 2)
                    out.push_back(static_cast<int16_t>(buf[i] | (buf[i + 1] << 8)));
            }
        }
        EXPECT_EQ(cipher.m_live, 0);
        double energy = 0;
        for (size_t i = out.size() / 2; i < out.size(); ++i)
            energy += static_cast<double>(out[i]) * out[i];
        const double rms = std::sqrt(energy / static_cast<double>(out.size() / 2));
        EXPECT_GT(rms, 2000.0) << "the deciphered frames are decoded, not silence";
        if (!bRed) {
            std::vector<bool> sentMarkers;
            for (const SentPacket& p : sent)
                sentMarkers.push_back(p.marker());
            ASSERT_TRUE(sentMarkers[0]);
            EXPECT_EQ(policy.m_markers, sentMarkers);
        }
        m_pEngine->StopPlayback(0);
        ASSERT_EQ(m_pEngine->DeletePlaybackChannel(0), 0);
    }
}
