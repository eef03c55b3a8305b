// librvnaud as the framework loads it: from a folder that holds it beside
// (doubles of) the provider and the session reader, driven only through its
// entry points, on the system's voice-engine kit and ALSA, whose "default"
// PCM is the file plugin over "null" in the test's private home. A recorded
// VoIP stream made by the converter tests' recording writer from espeak-ng
// speech (µ-law and Opus) plays into that file, which is compared with
// sox's and libopus's decoding.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>

#include <opus/opus.h>

#include "audio/aqe/tests/AqeTestTools.h"
#include "audio/device/tests/DeviceTestHome.h"
#include "player/audio/tests/PseRecordBytes.h"
#include "player/engine/rvn_pse_pdu.h"
#include "tools/converter/sample/RecordingWriter.h"

namespace {

struct Module
{
    explicit Module(const std::string& dir)
    {
        handle = dlopen((dir + "librvnaud.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return;
        newInstance = reinterpret_cast<RVNNewInstanceProc>(dlsym(handle, "RVNNewInstance"));
        deleteInstance = reinterpret_cast<RVNDeleteInstanceProc>(dlsym(handle, "RVNDeleteInstance"));
        onCommand = reinterpret_cast<RVNOnCommandProc>(dlsym(handle, "RVNOnCommand"));
        onSetContainer = reinterpret_cast<RVNOnSetContainerProc>(dlsym(handle, "RVNOnSetContainer"));
        initCC = reinterpret_cast<RVNInitCCInterfaceProc>(dlsym(handle, "RVNInitCCInterface"));
    }
    ~Module()
    {
        if (handle)
            dlclose(handle);
    }
    void* handle = nullptr;
    RVNNewInstanceProc newInstance = nullptr;
    RVNDeleteInstanceProc deleteInstance = nullptr;
    RVNOnCommandProc onCommand = nullptr;
    RVNOnSetContainerProc onSetContainer = nullptr;
    RVNInitCCInterfaceProc initCC = nullptr;
};

class QuietEngine : public IRVNCCPSECtl
{
public:
    int32_t OnDataRequest(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t len, const uint8_t*) override
    {
        lastLength = len;
        return 0;
    }
    uint32_t OnPlayReady(uint32_t) override { return 1; }
    uint32_t GetCurPlayTime() override { return 0; }
    uint32_t NeedWait4MoreData(uint32_t) override { return 0; }
    uint32_t AllocNewRequestId(uint32_t) override { return 0; }
    void SetTeleParam(uint32_t, TelephoneFileInfo*) override {}
    void NotifyDataError(uint32_t, uint32_t, uint32_t) override {}
    uint32_t lastLength = 0;
};

uint32_t Deliver(IRVNCCPSESink* sink, uint32_t type, const std::string& bytes)
{
    return sink->OnDataIndication(20, 0, type, static_cast<uint32_t>(bytes.size()),
                                  reinterpret_cast<const uint8_t*>(bytes.data()));
}

std::vector<int16_t> Samples(const std::string& bytes)
{
    std::vector<int16_t> v(bytes.size() / 2);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) | (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
    return v;
}

std::vector<int16_t> Every6th(const std::vector<int16_t>& pcm, size_t from = 0, size_t to = SIZE_MAX)
{
    std::vector<int16_t> out;
    for (size_t i = from; i < std::min(to, pcm.size()); i += 6)
        out.push_back(pcm[i]);
    return out;
}

// A run of 10 ms pieces (480 samples at 48 kHz) that carry sound, at 8 kHz.
struct Burst
{
    std::vector<int16_t> pcm8;
};

// Gathers the bursts of the file ALSA's file plugin writes: each look reads
// only what came since the last one and gives the disk back.
class BurstReader
{
public:
    explicit BurstReader(const std::string& path) : m_path(path) {}

    // Takes what the file gained; the bursts closed so far.
    const std::vector<Burst>& Update()
    {
        const int fd = open(m_path.c_str(), O_RDWR);
        if (fd < 0)
            return m_bursts;
        std::vector<char> buf(1 << 20);
        for (;;) {
            const ssize_t n = pread(fd, buf.data(), buf.size(), static_cast<off_t>(m_offset));
            if (n <= 0)
                break;
            m_offset += static_cast<size_t>(n);
            m_pending.append(buf.data(), static_cast<size_t>(n));
            size_t at = 0;
            for (; at + 960 <= m_pending.size(); at += 960)
                TakeChunk(m_pending.data() + at);
            m_pending.erase(0, at);
            fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(m_offset));
        }
        close(fd);
        return m_bursts;
    }

private:
    // One 10 ms piece (480 samples at 48 kHz).
    void TakeChunk(const char* bytes)
    {
        int16_t pcm[480];
        bool sounding = false;
        for (size_t i = 0; i < 480; ++i) {
            pcm[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                          (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
            sounding = sounding || pcm[i] != 0;
        }
        if (sounding) {
            m_open = true;
            for (size_t i = 0; i < 480; i += 6)
                m_current.pcm8.push_back(pcm[i]);
        } else if (m_open) {
            m_bursts.push_back(std::move(m_current));
            m_current = Burst{};
            m_open = false;
        }
    }

    std::string m_path;
    size_t m_offset = 0;
    std::string m_pending;
    std::vector<Burst> m_bursts;
    Burst m_current;
    bool m_open = false;
};

// A 30 ms window (at 8 kHz) of a burst, in steps of 10 ms, carries speech
// when its energy reaches this.
constexpr size_t kWin = 240;
constexpr double kSpeechEnergy = 1e6;
// The speech (ms, in 10 ms steps of windows that carry it) the checks need
// at least: about half of what each stream records (1.2 s of G.711, 1 s of
// Opus). How the bursts group it depends on how the kit's pulls fall
// between the packets, which a loaded machine changes: the speech they
// carry in all does not.
constexpr size_t kLeastSpeechMs = 500;

double Energy(const std::vector<int16_t>& burst, size_t off)
{
    double xx = 0;
    for (size_t k = 0; k < kWin; ++k)
        xx += double(burst[off + k]) * burst[off + k];
    return xx;
}

// The 10 ms steps of the burst whose window carries speech, in ms.
size_t SpeechMs(const Burst& b)
{
    size_t ms = 0;
    for (size_t off = 0; off + kWin <= b.pcm8.size(); off += 80)
        ms += Energy(b.pcm8, off) >= kSpeechEnergy ? 10 : 0;
    return ms;
}

size_t SpeechMs(const std::vector<Burst>& bursts)
{
    size_t ms = 0;
    for (const Burst& b : bursts)
        ms += SpeechMs(b);
    return ms;
}

// The best normalised cross-correlation of a 30 ms window of a burst that
// carries speech (windows in steps of 10 ms) with the recorded speech, over
// every lag, and the lag; -1 for a burst of near silence.
double BestWindow(const std::vector<int16_t>& burst, const std::vector<int16_t>& want, size_t* lagOut)
{
    double best = -1;
    for (size_t off = 0; off + kWin <= burst.size(); off += 80) {
        const double xx = Energy(burst, off);
        if (xx < kSpeechEnergy)
            continue;
        best = std::max(best, 0.0);
        double ww = 0;
        for (size_t k = 0; k < kWin && k < want.size(); ++k)
            ww += double(want[k]) * want[k];
        for (size_t lag = 0; lag + kWin <= want.size(); ++lag) {
            if (lag) {
                ww += double(want[lag + kWin - 1]) * want[lag + kWin - 1];
                ww -= double(want[lag - 1]) * want[lag - 1];
            }
            double xw = 0;
            for (size_t k = 0; k < kWin; ++k)
                xw += double(burst[off + k]) * want[lag + k];
            const double c = xw / std::sqrt(std::max(xx * ww, 1.0));
            if (c > best) {
                best = c;
                *lagOut = lag;
            }
        }
    }
    return best;
}

}  // namespace

// One recorded packet: its payload type, RTP timestamp step and length in ms.
struct Stream
{
    uint8_t payloadType;
    uint32_t tsStep;
    uint32_t ms;
    std::vector<std::string> payloads;
};

class AudioModule : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        using namespace trvae_test;
        // The module's folder: the module and what it finds beside it.
        s_dir = TestHome() + "module/";
        ASSERT_EQ(aqetest::RunCommand("mkdir -p '" + s_dir + "'"), 0);
        const std::pair<const char*, std::string> links[] = {
            {"librvnaud.so", RVNAUD_LIB}, {"libsoundcore.so", SOUNDCORE_LIB}, {"libtrvbase.so", TRVBASE_LIB},
            {"libfeeder.so", FEEDER_DOUBLE}, {"librvnsess.so", SESS_DOUBLE}};
        for (const auto& l : links)
            ASSERT_EQ(symlink(l.second.c_str(), (s_dir + l.first).c_str()), 0) << l.first;
    }

    // espeak-ng speech at 8 kHz.
    static std::vector<int16_t> Speech()
    {
        std::string pcm;
        EXPECT_EQ(aqetest::RunCommand("espeak-ng --stdout 'Recorded voice plays.' | sox -t wav - -r 8000 -c 1 -t s16 -",
                                      &pcm),
                  0);
        return Samples(pcm);
    }

    // Plays the stream through the module's entry points as the engine and
    // the framework would hand it over, and gives what reached ALSA.
    static std::vector<Burst> Play(const Stream& stream)
    {
        using namespace trvae_test;
        WriteFile(PlayFile(), "");
        Module m(s_dir);
        EXPECT_NE(m.handle, nullptr) << dlerror();
        if (!(m.handle && m.newInstance && m.deleteInstance && m.onCommand && m.onSetContainer && m.initCC)) {
            ADD_FAILURE() << "entry points missing";
            return {};
        }
        void* h = m.newInstance(0, 0);
        EXPECT_NE(h, nullptr);
        QuietEngine engine;
        IRVNCCPSESink* sink = nullptr;
        IRVNPlayCCCtl* ctl = nullptr;
        EXPECT_EQ(m.initCC(20, h, &engine, nullptr, &sink, &ctl), 0u);
        if (!sink)
            return {};
        static uint32_t s_deviceReady = 99;
        m.onSetContainer(h, [](uint32_t code, uintptr_t param, void*) {
            if (code == RVN_CC_NOTIFY_AUDIO_STATE)
                s_deviceReady = static_cast<uint32_t>(param);
        }, nullptr);
        EXPECT_EQ(s_deviceReady, 1u) << "the file plugin is a playback device";
        // The provider beside the module is loaded (nothing else loads it).
        std::string maps;
        EXPECT_EQ(aqetest::RunCommand("cat /proc/" + std::to_string(getpid()) + "/maps", &maps), 0);
        EXPECT_NE(maps.find(FEEDER_DOUBLE), std::string::npos);

        // The index of the recording, asked for its first second.
        const size_t packets = stream.payloads.size();
        rvn_test::IdxWriter idx;
        for (size_t k = 0; k <= packets; k += 10)
            idx.Point(static_cast<uint32_t>(1000 + stream.ms * k), static_cast<uint32_t>(72 + 260 * k));
        CPSESendInitPDU index;
        index.SetInitInfo(20, 1000, 1);
        const std::string records = idx.bytes().substr(72);
        index.SetDataInfo(records.data(), static_cast<uint32_t>(records.size()));
        Deliver(sink, RVN_PSE_SEND_CC_INDEX_DATA, PseRecordBytes(index));
        CPSESendUserPDU user;
        user.SetTimes(0, 1000, static_cast<uint32_t>(1000 + stream.ms * packets), 1000, 0);
        Deliver(sink, RVN_PSE_SEND_CC_USER_DATA, PseRecordBytes(user));
        EXPECT_EQ(sink->NotifyRequestData(1, 20, 1000, 2000, 0), 1u);
        EXPECT_GT(engine.lastLength, 0u);

        m.onCommand(h, RVN_PFW_CC_CMD_PLAY, 1000, 0);
        CPSESendSyncPDU sync;
        sync.SetSyncTimeInfo(20, 1000);
        Deliver(sink, RVN_PSE_SEND_CC_SYNC_DATA, PseRecordBytes(sync));
        for (size_t k = 0; k < packets; ++k) {
            rvn_test::VoipFrame frame;
            frame.payloadType = stream.payloadType;
            frame.timestamp = static_cast<uint32_t>(stream.tsStep * k);
            frame.seq = static_cast<uint16_t>(k);
            frame.payload = stream.payloads[k];
            CPSESendRawPDU raw;
            raw.SetRawInfo(20, static_cast<uint32_t>(1000 + stream.ms * k), 0x40);
            const std::string block = rvn_test::VoipMultiFrameRecord(0x5EED, 0, {frame});
            raw.SetDataInfo(block.data(), static_cast<uint32_t>(block.size()));
            Deliver(sink, RVN_PSE_SEND_CC_RAW_DATA, PseRecordBytes(raw));
        }
        // The drain step is 30 ms a packet. A slowed run (the thread
        // sanitizer's, a loaded machine) takes longer: played at least that
        // long, then until the speech stops coming, once there is as much
        // as the checks need.
        using Clock = std::chrono::steady_clock;
        const Clock::time_point start = Clock::now();
        const auto drained = std::chrono::milliseconds(30 * packets + 600);
        size_t speechMs = 0;
        Clock::time_point changed = start;
        BurstReader reader(PlayFile());
        while (Clock::now() - start < drained * 30) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const size_t ms = SpeechMs(reader.Update());
            if (ms != speechMs) {
                speechMs = ms;
                changed = Clock::now();
            }
            if (Clock::now() - start >= drained && speechMs >= kLeastSpeechMs &&
                Clock::now() - changed >= std::chrono::seconds(1))
                break;
        }
        m.onSetContainer(h, nullptr, nullptr);
        m.deleteInstance(h);
        return reader.Update();
    }

    // Over "null" each packet comes out as a burst of sound (the packet,
    // then the jitter buffer's concealment) between silences. Each burst's
    // 30 ms that best match the speech (48 kHz) must match it closely, at
    // lags in recording order: of the bursts with speech, at least `share`
    // (in tenths) must match better than `least`.
    static void ExpectBurstsOf(const std::vector<Burst>& bursts, const std::vector<int16_t>& want, double least,
                               size_t share)
    {
        const std::vector<int16_t> want8 = Every6th(want);
        size_t speaking = 0;
        std::vector<size_t> lags;
        for (const Burst& b : bursts) {
            size_t lag = 0;
            const double c = BestWindow(b.pcm8, want8, &lag);
            speaking += c >= 0 ? 1 : 0;
            if (c > least)
                lags.push_back(lag);
        }
        EXPECT_GE(SpeechMs(bursts), kLeastSpeechMs) << "over " << speaking << " bursts";
        EXPECT_GE(lags.size(), speaking * share / 10);
        // The longest run of lags in order, not necessarily adjacent.
        std::vector<size_t> longest(lags.size(), 1);
        for (size_t i = 0; i < lags.size(); ++i)
            for (size_t j = 0; j < i; ++j)
                if (lags[j] <= lags[i])
                    longest[i] = std::max(longest[i], longest[j] + 1);
        const size_t inOrder = lags.empty() ? 0 : *std::max_element(longest.begin(), longest.end());
        EXPECT_GE(inOrder, lags.size() * 8 / 10);
    }

    static std::string s_dir;
};

std::string AudioModule::s_dir;

TEST_F(AudioModule, RecordedG711SpeechPlaysAsSoxDecodesIt)
{
    using namespace trvae_test;
    ASSERT_TRUE(aqetest::HaveTool("espeak-ng") && aqetest::HaveTool("sox"));
    // Speech as µ-law, 30 ms (240-byte) packets.
    std::string ulaw;
    ASSERT_EQ(aqetest::RunCommand("espeak-ng --stdout 'Recorded voice plays.' | "
                                  "sox -t wav - -r 8000 -c 1 -e u-law -t ul -",
                                  &ulaw),
              0);
    const size_t packets = ulaw.size() / 240;
    ASSERT_GE(packets, 25u);
    ulaw.resize(packets * 240);
    WriteFile(TestHome() + "speech.ul", ulaw);
    std::string decoded;
    ASSERT_EQ(aqetest::RunCommand("sox -t ul -r 8000 -c 1 '" + TestHome() + "speech.ul' -t s16 -r 48000 -", &decoded),
              0);
    const std::vector<int16_t> want = Samples(decoded);
    ASSERT_EQ(want.size(), packets * 240 * 6);

    Stream stream{0, 240, 30, {}};
    for (size_t k = 0; k < packets; ++k)
        stream.payloads.push_back(ulaw.substr(240 * k, 240));
    ExpectBurstsOf(Play(stream), want, 0.95, 9);
}

TEST_F(AudioModule, RecordedOpusSpeechPlaysAsLibopusDecodesIt)
{
    ASSERT_TRUE(aqetest::HaveTool("espeak-ng") && aqetest::HaveTool("sox"));
    // The 8 kHz speech at 48 kHz, in 20 ms Opus packets of libopus.
    std::string up;
    const std::vector<int16_t> speech8 = Speech();
    trvae_test::WriteFile(trvae_test::TestHome() + "speech.s16",
                          std::string(reinterpret_cast<const char*>(speech8.data()), speech8.size() * 2));
    ASSERT_EQ(aqetest::RunCommand("sox -t s16 -r 8000 -c 1 '" + trvae_test::TestHome() + "speech.s16' -t s16 -r 48000 -",
                                  &up),
              0);
    const std::vector<int16_t> speech = Samples(up);
    int err = 0;
    OpusEncoder* enc = opus_encoder_create(48000, 1, OPUS_APPLICATION_VOIP, &err);
    OpusDecoder* dec = opus_decoder_create(48000, 1, &err);
    ASSERT_TRUE(enc && dec);
    opus_encoder_ctl(enc, OPUS_SET_BITRATE(32000));
    Stream stream{101, 960, 20, {}};
    std::vector<int16_t> want;
    // A second of it.
    for (size_t at = 0; at + 960 <= speech.size() && at < 48000; at += 960) {
        unsigned char packet[400];
        const int n = opus_encode(enc, &speech[at], 960, packet, 240);
        ASSERT_GT(n, 0);
        stream.payloads.emplace_back(reinterpret_cast<const char*>(packet), static_cast<size_t>(n));
        int16_t pcm[960];
        ASSERT_EQ(opus_decode(dec, packet, n, pcm, 960, 0), 960);
        want.insert(want.end(), pcm, pcm + 960);
    }
    opus_encoder_destroy(enc);
    opus_decoder_destroy(dec);
    ASSERT_GE(stream.payloads.size(), 30u);
    // The kit's decoder conceals between the bursts, so that its state, and
    // what it decodes next, drift from the clean decoding's.
    ExpectBurstsOf(Play(stream), want, 0.7, 7);
}
