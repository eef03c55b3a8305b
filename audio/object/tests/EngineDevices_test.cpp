// The engine through the shipped library with the system's sound devices:
// ALSA's "default" PCM is the file plugin over "null" (the private home of
// the device tests), so capture reads a sox-made file and playback writes
// one. The record channel's RTP goes to 127.0.0.1, where Python checks its
// numbering and ffmpeg decodes it through an SDP file.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "audio/device/tests/DeviceTestHome.h"
#include "audio/object/tests/EngineHost.h"

namespace {

// A UDP socket on 127.0.0.1 with an ephemeral port.
class CLocalUdp
{
public:
    CLocalUdp()
    {
        m_fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof(a);
        if (m_fd >= 0 && bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 &&
            getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            m_port = ntohs(a.sin_port);
        timeval tv{0, 200000};
        setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    }
    ~CLocalUdp()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    int Port() const { return m_port; }
    void SendTo(int port, const void* data, size_t len) const
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        sendto(m_fd, data, len, 0, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    }
    // One datagram, or empty after the receive time-out.
    std::vector<uint8_t> Receive() const
    {
        std::vector<uint8_t> buf(2048);
        const ssize_t n = recv(m_fd, buf.data(), buf.size(), 0);
        buf.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return buf;
    }
    // Whether some other socket holds the port.
    static bool PortTaken(int port)
    {
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        const bool taken = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0;
        close(fd);
        return taken;
    }

private:
    int m_fd = -1;
    int m_port = 0;
};

// Sends every packet of the record channel to 127.0.0.1.
class CUdpTransport : public ITrvAeTransport
{
public:
    explicit CUdpTransport(int port) : m_port(port) {}
    int SendPacket(int, const void* data, int length) override
    {
        m_socket.SendTo(m_port, data, static_cast<size_t>(length));
        return length;
    }
    int SendRTCPPacket(int, const void*, int) override { return 0; }

private:
    CLocalUdp m_socket;
    int m_port;
};

void WritePacketFile(const std::string& path, const std::vector<std::vector<uint8_t>>& packets)
{
    std::ofstream out(path, std::ios::binary);
    for (const auto& p : packets) {
        const char len[2] = {static_cast<char>(p.size() >> 8), static_cast<char>(p.size() & 0xFF)};
        out.write(len, 2);
        out.write(reinterpret_cast<const char*>(p.data()), static_cast<std::streamsize>(p.size()));
    }
}

// The engine takes the first device of the enumerator's last listing as its
// default: a caller that wants the system's default lists the devices first.
void ListDevices(CHostEngine& e)
{
    ITRVDeviceEnumerator* devices = nullptr;
    ASSERT_EQ(e->GetDeviceEnumeratorInst(devices), 0);
    ASSERT_NE(devices, nullptr);
    EXPECT_GT(devices->GetNumOfSpeakers(), 0);
    EXPECT_GT(devices->GetNumOfMicrophones(), 0);
}

// Captures the whole input file once and returns what reached 127.0.0.1.
std::vector<std::vector<uint8_t>> CaptureOnce(bool bRed)
{
    CLocalUdp receiver;
    CUdpTransport transport(receiver.Port());
    CHostEngine e(TRVAE_DEVICE_MODE_SYSTEM);
    EXPECT_EQ(e->Init(), 0);
    ListDevices(e);
    EXPECT_EQ(e->CreateRecordChannel(0x0BADCAFE), 10);
    EXPECT_EQ(e->SetSendTransport(10, &transport), 0);
    EXPECT_EQ(e->EnableRedCoding(10, bRed ? 1 : 0), 0);
    EXPECT_EQ(e->StartSend(10), 0);
    std::vector<std::vector<uint8_t>> packets;
    // The input lasts 1.2 s; the plugin's null slave goes on with silence.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    uint32_t firstTs = 0;
    while (std::chrono::steady_clock::now() < end) {
        std::vector<uint8_t> p = receiver.Receive();
        if (p.size() < 12)
            continue;
        const uint32_t ts = (uint32_t(p[4]) << 24) | (uint32_t(p[5]) << 16) | (uint32_t(p[6]) << 8) | p[7];
        if (packets.empty())
            firstTs = ts;
        packets.push_back(std::move(p));
        if (ts - firstTs >= 960u * 75)
            break;
    }
    EXPECT_EQ(e->StopSend(10), 0);
    return packets;
}

class EngineDevices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CEngineHostLib::Get().Loaded()) << dlerror();
        std::remove(trvae_test::PlayFile().c_str());
    }
    std::string Script(const char* name) const { return std::string(rvn_test_path("ENGINE_TEST_DIR")) + "/" + name; }
    CScratchDir m_dir;
};

}  // namespace

TEST_F(EngineDevices, RecordChannelSendsDecodableRtp)
{
    // 0.6 s of tone and 0.6 s of silence at the capture rate.
    ASSERT_EQ(CScratchDir::Run("sox -n -r 48000 -c 1 -b 16 -e signed-integer -t raw '" + trvae_test::CaptureFile() +
                               "' synth 0.6 sine 440 gain -6 pad 0 0.6"),
              0);
    const auto plain = CaptureOnce(false);
    ASSERT_GT(plain.size(), 30u);
    WritePacketFile(m_dir / "plain.rtp", plain);
    EXPECT_EQ(CScratchDir::Run("python3 '" + Script("check_rtp.py") + "' '" + (m_dir / "plain.rtp") + "'"), 0);

    const auto red = CaptureOnce(true);
    WritePacketFile(m_dir / "red.rtp", red);
    EXPECT_EQ(CScratchDir::Run("python3 '" + Script("check_rtp.py") + "' --red '" + (m_dir / "red.rtp") + "'"), 0);

    // ffmpeg listens on a port of its own and decodes the plain stream.
    int port = 0;
    {
        CLocalUdp probe;
        port = probe.Port() & ~1;
    }
    std::ofstream(m_dir / "r.sdp") << "v=0\no=- 0 0 IN IP4 127.0.0.1\ns=engine\nc=IN IP4 127.0.0.1\nt=0 0\n"
                                   << "m=audio " << port << " RTP/AVP 101\na=rtpmap:101 opus/48000/2\n";
    const std::string out = m_dir / "r.raw";
    std::thread ffmpeg([&]() {
        CScratchDir::Run("timeout 20 ffmpeg -loglevel error -y -protocol_whitelist file,udp,rtp -i '" +
                         (m_dir / "r.sdp") + "' -t 0.5 -ac 1 -ar 48000 -f s16le '" + out + "'");
    });
    for (int i = 0; i < 200 && !CLocalUdp::PortTaken(port); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    CLocalUdp sender;
    for (int round = 0; round < 3; ++round)
        for (const auto& p : plain) {
            sender.SendTo(port, p.data(), p.size());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    ffmpeg.join();
    const std::vector<int16_t> decoded = ReadPcm16(out);
    ASSERT_GT(decoded.size(), 9600u) << "ffmpeg decoded too little";
    EXPECT_NEAR(ZeroCrossingHz(decoded, 4800, 19200, 48000), 440.0, 10.0);
    EXPECT_GT(Rms(decoded, 4800, 19200), 1000.0);
}

TEST_F(EngineDevices, OnlyTheSystemDeviceEngineWritesThePlaybackFile)
{
    CScratchDir tone;
    const std::string script = Script("ogg_to_rtp.py");
    ASSERT_EQ(CScratchDir::Run("ffmpeg -loglevel error -y -f lavfi -i sine=f=440:d=1 -c:a libopus -frame_duration 20 '" +
                               (tone / "a.ogg") + "' && python3 '" + script + "' '" + (tone / "a.ogg") + "' '" +
                               (tone / "a.rtp") + "' >/dev/null"),
              0);
    const auto packets = ReadPacketFile(tone / "a.rtp");
    ASSERT_GT(packets.size(), 40u);
    {
        CHostEngine e(TRVAE_DEVICE_MODE_NONE);
        ASSERT_EQ(e->Init(), 0);
        ASSERT_EQ(e->CreatePlaybackChannel(), 0);
        ASSERT_EQ(e->StartPlayback(0), 0);
        const std::vector<int16_t> pulled = FeedAndPull(e.get(), 0, packets, 200);
        EXPECT_GT(Rms(pulled, 0, pulled.size()), 1000.0);
    }
    EXPECT_NE(access(trvae_test::PlayFile().c_str(), F_OK), 0) << "the no-device engine opened the device";
    {
        CHostEngine e(TRVAE_DEVICE_MODE_SYSTEM);
        ASSERT_EQ(e->Init(), 0);
        ListDevices(e);
        ASSERT_EQ(e->CreatePlaybackChannel(), 0);
        ASSERT_EQ(e->StartPlayback(0), 0);
        for (const auto& p : packets) {
            e->ReceivedRTPPacket(0, p.data(), static_cast<unsigned int>(p.size()));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(e->Terminate(), 0);
    }
    // Over "null" the driver's thread keeps to the clock and writes silence
    // wherever a packet is not there yet. The tone is in the 10 ms pieces
    // that carry sound.
    const std::vector<int16_t> played = ReadPcm16(trvae_test::PlayFile());
    std::vector<size_t> loud;
    for (size_t i = 0; i + 480 <= played.size(); i += 480)
        if (Rms(played, i, i + 480) >= 1000.0)
            loud.push_back(i);
    EXPECT_GE(loud.size(), 50u) << "a second of tone";
    // The frequency whose power, summed over the loud pieces, is largest.
    double bestPower = 0, bestHz = 0;
    for (double hz = 300; hz <= 600; hz += 1) {
        const double w = 2 * M_PI * hz / 48000.0, c = 2 * std::cos(w);
        double power = 0;
        for (size_t start : loud) {
            double s1 = 0, s2 = 0;
            for (size_t k = start; k < start + 480; ++k) {
                const double s0 = played[k] + c * s1 - s2;
                s2 = s1;
                s1 = s0;
            }
            power += s1 * s1 + s2 * s2 - c * s1 * s2;
        }
        if (power > bestPower) {
            bestPower = power;
            bestHz = hz;
        }
    }
    EXPECT_NEAR(bestHz, 440.0, 5.0);
}
