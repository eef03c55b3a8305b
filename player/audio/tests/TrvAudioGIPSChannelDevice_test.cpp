// The driver on the system's voice-engine kit and real ALSA: the private
// home's "default" PCM is the file plugin over "null", so what plays on
// channel 0 lands in a file, which is compared with sox's decoding of the
// payloads. ALSA's null device takes data as fast as it comes, so the
// packets are handed over at once rather than 20 ms apart (the engine would
// fill the gaps with concealment). A device that fast would also run ahead of
// the feed whenever the feeding thread is held up on a loaded machine, and
// play silence into the tone: the played file is a pipe that the test starts
// reading only once every packet is in, so the engine's writes wait until
// then.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/device/tests/DeviceTestHome.h"
#include "player/audio/TrvAudioGIPSChannel.h"

namespace {

// Standard output of a shell command.
std::string DeviceRun(const std::string& cmd)
{
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

std::vector<int16_t> DeviceSamples(const std::string& bytes)
{
    std::vector<int16_t> v(bytes.size() / 2);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) | (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
    return v;
}

std::vector<unsigned char> PcmuPacket(uint16_t seq, const std::string& payload)
{
    std::vector<unsigned char> p(12);
    p[0] = 0x80;
    p[2] = static_cast<unsigned char>(seq >> 8);
    p[3] = static_cast<unsigned char>(seq);
    const uint32_t ts = 160u * seq;
    for (int i = 0; i < 4; ++i)
        p[4 + i] = static_cast<unsigned char>(ts >> (24 - 8 * i));
    p[11] = 0x42;
    p.insert(p.end(), payload.begin(), payload.end());
    return p;
}

// Signal-to-error ratio in dB of got against want over n samples.
double DeviceSnr(const int16_t* got, const int16_t* want, size_t n)
{
    double signal = 0, error = 0;
    for (size_t i = 0; i < n; ++i) {
        signal += static_cast<double>(want[i]) * want[i];
        error += static_cast<double>(got[i] - want[i]) * (got[i] - want[i]);
    }
    return 10 * std::log10(signal / std::max(error, 1.0));
}

// The stretch from the first to the last non-zero sample.
void Sounding(const std::vector<int16_t>& aSamples, size_t& aFirst, size_t& aLast)
{
    aFirst = 0;
    aLast = aSamples.size();
    while (aFirst < aSamples.size() && aSamples[aFirst] == 0)
        ++aFirst;
    while (aLast > aFirst && aSamples[aLast - 1] == 0)
        --aLast;
}

// The default PCM's file made a pipe with the smallest buffer: the engine's
// writes wait once a page is unread, until Start() begins taking them.
class PlayedPipe
{
public:
    PlayedPipe()
    {
        const std::string path = trvae_test::PlayFile();
        std::remove(path.c_str());
        if (mkfifo(path.c_str(), 0600) != 0)
            return;
        m_read = open(path.c_str(), O_RDONLY | O_NONBLOCK);
        // Held open so that reads wait for data rather than see an end
        // before the device opens the pipe, and after it closes it.
        m_write = m_read < 0 ? -1 : open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (m_write < 0)
            return;
        fcntl(m_read, F_SETPIPE_SZ, 4096);
        fcntl(m_read, F_SETFL, fcntl(m_read, F_GETFL) & ~O_NONBLOCK);
    }
    ~PlayedPipe()
    {
        Finish();
        if (m_read >= 0)
            close(m_read);
        std::remove(trvae_test::PlayFile().c_str());
        trvae_test::WriteFile(trvae_test::PlayFile(), "");
    }
    bool Ready() const { return m_write >= 0; }

    void Start()
    {
        if (m_reader.joinable() || m_read < 0)
            return;
        m_reader = std::thread([this] {
            char buf[4096];
            ssize_t n;
            while ((n = read(m_read, buf, sizeof(buf))) > 0) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_bytes.append(buf, static_cast<size_t>(n));
            }
        });
    }
    // After the device closed the pipe: ends the reader once it has taken
    // everything.
    void Finish()
    {
        if (m_write >= 0) {
            close(m_write);
            m_write = -1;
        }
        if (m_reader.joinable())
            m_reader.join();
    }
    std::vector<int16_t> Samples()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return DeviceSamples(m_bytes);
    }

    // Polls until sound has been followed by 100 ms of silence (the engine
    // keeps playing after its last packet), or aLimit passes.
    bool WaitForPlayedOut(std::chrono::seconds aLimit)
    {
        const auto deadline = std::chrono::steady_clock::now() + aLimit;
        for (;;) {
            const std::vector<int16_t> got = Samples();
            size_t first = 0, last = 0;
            Sounding(got, first, last);
            if (last > first && got.size() - last >= 4800)
                return true;
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

private:
    int m_read = -1;
    int m_write = -1;
    std::thread m_reader;
    std::mutex m_mutex;
    std::string m_bytes;
};

}  // namespace

TEST(TrvAudioGIPSChannelDevice, PcmuSineOnChannelZeroPlaysAsSoxDecodesIt)
{
    using namespace trvae_test;
    const std::string ulaw = DeviceRun("sox -n -r 8000 -c 1 -t ul - synth 1 sine 1000 vol 0.5");
    ASSERT_EQ(ulaw.size(), 8000u) << "sox makes the tone";
    WriteFile(TestHome() + "tone.ul", ulaw);
    const std::vector<int16_t> want =
        DeviceSamples(DeviceRun("sox -t ul -r 8000 -c 1 '" + TestHome() + "tone.ul' -t s16 -r 48000 -"));
    ASSERT_EQ(want.size(), 48000u);

    // Damaged packets among the tone's: cut inside the header, an RTP
    // version of 1, a payload type without a decoder.
    std::vector<unsigned char> shortPacket = {0x80, 0x00, 0x00};
    std::vector<unsigned char> version1 = PcmuPacket(7, ulaw.substr(0, 160));
    version1[0] = 0x40;
    std::vector<unsigned char> unknownType = PcmuPacket(9, ulaw.substr(0, 160));
    unknownType[1] = 77;

    PlayedPipe played;
    ASSERT_TRUE(played.Ready()) << "a pipe for " << PlayFile();
    {
        CTrvAudioGIPSChannel driver(0);
        // Whatever ends this scope, the pipe is read before the driver
        // closes its device, whose last writes would wait for ever.
        struct StartOnExit
        {
            PlayedPipe& pipe;
            ~StartOnExit() { pipe.Start(); }
        } startOnExit{played};
        driver.SetSyncThreadID(TrvAudioThreadID());
        driver.SetDevices(-1, 0x200);
        ASSERT_EQ(driver.CreatePlaybackChannel(5), 5u);
        for (uint16_t seq = 0; seq < 50; ++seq) {
            const std::vector<unsigned char> p = PcmuPacket(seq, ulaw.substr(160u * seq, 160));
            driver.StartPlayback(0);
            driver.Playback(0, const_cast<unsigned char*>(p.data()), p.size());
            if (seq == 10) {
                for (std::vector<unsigned char>* bad : {&shortPacket, &version1, &unknownType})
                    driver.Playback(0, bad->data(), bad->size());
            }
        }
        // The engine plays as fast as the null device takes data, which on a
        // slow or loaded machine is not much faster than real time: wait until
        // the tone has played out and silence follows it.
        played.Start();
        ASSERT_TRUE(played.WaitForPlayedOut(std::chrono::seconds(30)))
            << played.Samples().size() << " samples played";
    }
    played.Finish();
    const std::vector<int16_t> got = played.Samples();
    size_t first = 0, last = 0;
    Sounding(got, first, last);
    // The jitter buffer may skip part of the first packets of a burst; the
    // rest plays whole, and nothing is added.
    const size_t span = last - first;
    EXPECT_GE(span, 40000u);
    EXPECT_LE(span, 48000u + 480);

    // A 1 kHz tone repeats every 48 samples: align within one period on a
    // stretch inside the span, then the whole overlap must match.
    ASSERT_GE(span, 24000u);
    const size_t from = first + 2400;
    const size_t n = span - 4800;
    double best = -100;
    size_t at = 0;
    for (size_t k = 2400; k < 2400 + 48 && k + n <= want.size(); ++k) {
        const double snr = DeviceSnr(&got[from], &want[k], 4800);
        if (snr > best) {
            best = snr;
            at = k;
        }
    }
    ASSERT_LE(at + n, want.size());
    EXPECT_GT(DeviceSnr(&got[from], &want[at], n), 50) << "aligned at " << at;
}
