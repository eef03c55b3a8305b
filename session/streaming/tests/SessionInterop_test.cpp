// The streaming session against Debian's GStreamer RTSP server at its
// defaults (text session ids, the payloader's own packet size of about
// 1400 bytes, UDP and TCP offered): a Python SSM names the server, which
// serves a libx264 clip (RVN_INTEROP_SECONDS long, 4 s by default) and, in
// the presentation with two streams, a live tone after it. Over UDP the media
// reaches the port SETUP offered at once; offering RTP over TCP only, the
// server refuses the UDP SETUP and the session steps down to interleaved
// TCP. The RTP the sink gets, written to a pcap file and depacketised by
// GStreamer, carries the served file's NAL units byte for byte. A server
// that stops answering ends the session with a final notice. The server's
// HTTP tunnel wants a session cookie this client does not send: forced
// there, the session fails over and says it is rejoining.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "session/streaming/ABSessionThreadProxy.h"
#include "session/streaming/HKVConnector.h"
#include "session/streaming/Session.h"
#include "session/streaming/tests/StreamingTestPorts.h"
#include "session/streaming/tests/StreamingTestUtil.h"
#include "session/transport/tests/CmTestPeer.h"
#include "toolkit/CmDef.h"
#include "toolkit/CmTestClock.h"
#include "toolkit/tests/CmTestHome.h"

namespace {

::testing::Environment* const s_pHome = ::testing::AddGlobalTestEnvironment(new CmTestHome);
::testing::Environment* const s_pEnvironment = ::testing::AddGlobalTestEnvironment(new StreamingTestEnvironment);

const char kTicket[] = "VGlja2V0";

std::string ReadAll(const std::string& aPath)
{
    std::ifstream in(aPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The NAL units of an Annex B byte stream, without their start codes.
std::vector<std::string> NalUnits(const std::string& aStream)
{
    std::vector<size_t> starts;
    for (size_t i = 0; i + 3 <= aStream.size(); ++i) {
        if (aStream[i] == 0 && aStream[i + 1] == 0 && aStream[i + 2] == 1) {
            starts.push_back(i + 3);
            i += 2;
        }
    }
    std::vector<std::string> units;
    for (size_t k = 0; k < starts.size(); ++k) {
        size_t end = k + 1 < starts.size() ? starts[k + 1] - 3 : aStream.size();
        // A four-byte start code leaves its leading zero behind.
        while (k + 1 < starts.size() && end > starts[k] && aStream[end - 1] == 0)
            --end;
        units.push_back(aStream.substr(starts[k], end - starts[k]));
    }
    return units;
}

// Slices and the like: parameter sets and delimiters repeat by the
// payloader's choice and are compared as sets.
std::vector<std::string> Pictures(const std::vector<std::string>& aUnits, std::vector<std::string>* aParams)
{
    std::vector<std::string> out;
    for (const std::string& unit : aUnits) {
        const int type = unit.empty() ? 0 : (static_cast<unsigned char>(unit[0]) & 0x1F);
        if (type == 7 || type == 8) {
            if (aParams && std::find(aParams->begin(), aParams->end(), unit) == aParams->end())
                aParams->push_back(unit);
        } else if (type != 9) {
            out.push_back(unit);
        }
    }
    return out;
}

void Put32(std::string& aOut, uint32_t aValue)
{
    aOut.append(reinterpret_cast<const char*>(&aValue), 4);
}

// A pcap file (Ethernet) of the packets as UDP datagrams, little-endian
// headers as libpcap writes them on this machine.
std::string Pcap(const std::vector<std::string>& aPackets)
{
    std::string out;
    Put32(out, 0xa1b2c3d4);
    out += std::string("\x02\x00\x04\x00", 4);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 65535);
    Put32(out, 1);
    uint32_t usec = 0;
    for (const std::string& packet : aPackets) {
        const uint16_t udpLen = static_cast<uint16_t>(8 + packet.size());
        const uint16_t ipLen = static_cast<uint16_t>(20 + udpLen);
        std::string frame(12, '\0');
        frame += std::string("\x08\x00", 2);
        const unsigned char ip[20] = {0x45, 0, static_cast<unsigned char>(ipLen >> 8),
                                      static_cast<unsigned char>(ipLen & 0xFF), 0, 0, 0x40, 0, 64, 17, 0, 0,
                                      127, 0, 0, 1, 127, 0, 0, 1};
        frame.append(reinterpret_cast<const char*>(ip), 20);
        const unsigned char udp[8] = {0x13, 0x88, 0x13, 0x88, static_cast<unsigned char>(udpLen >> 8),
                                      static_cast<unsigned char>(udpLen & 0xFF), 0, 0};
        frame.append(reinterpret_cast<const char*>(udp), 8);
        frame += packet;
        usec += 1000;
        Put32(out, 1);
        Put32(out, usec);
        Put32(out, static_cast<uint32_t>(frame.size()));
        Put32(out, static_cast<uint32_t>(frame.size()));
        out += frame;
    }
    return out;
}

class StreamingInterop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string server(RTSP_TEST_SERVER);
        ASSERT_FALSE(server.empty()) << "libgstrtspserver-1.0-dev is not installed (scripts/packages.txt lists it)";
        m_strDir = CmTestHome::Dir();
        const char* pSeconds = std::getenv("RVN_INTEROP_SECONDS");
        m_nSeconds = pSeconds && std::atoi(pSeconds) > 0 ? std::atoi(pSeconds) : 4;
        const std::string seconds = std::to_string(m_nSeconds);
        // Pictures big enough that the payloader fills its packets.
        m_strClip = m_strDir + "/interop" + seconds + "s.h264";
        if (ReadAll(m_strClip).empty()) {
            ASSERT_EQ(0, std::system(("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=320x240:rate=10 -t " +
                                      seconds + " -c:v libx264 -pix_fmt yuv420p -f h264 '" + m_strClip + "'")
                                         .c_str()));
        }

    }

    void TearDown() override
    {
        if (m_pProxy.Get()) {
            m_pProxy->Destroy();
            m_pProxy = nullptr;
        }
        Pump([] { return false; }, 100);
        if (m_pClock) {
            CCmTestClock::Advance(1000000);
            Pump([] { return false; }, 50);
            m_pClock.reset();
        }
        StreamingTestPorts::Clear();
        m_Ssm.Stop();
        m_Server.Stop();
    }

    // The server with options of RtspTestServer.c; none: its defaults.
    void StartServer(const std::vector<std::string>& aOptions)
    {
        std::vector<std::string> argv = {RTSP_TEST_SERVER, m_strClip, std::string("/") + kTicket};
        argv.insert(argv.end(), aOptions.begin(), aOptions.end());
        ASSERT_TRUE(m_Server.Start(argv));
        const std::string line = m_Server.ReadLine();
        ASSERT_EQ(0u, line.find("PORT ")) << line;
        m_wServer = static_cast<WORD>(std::atoi(line.c_str() + 5));
    }

    void StartSsm(WORD wNamed)
    {
        ASSERT_TRUE(m_Ssm.Start({CmTestPython(), STREAMING_PEER, "ext:" + std::to_string(wNamed) + "/x", "udp"}));
        std::istringstream ports(m_Ssm.ReadLine());
        std::string word;
        ports >> word >> m_wSsm;
        ASSERT_EQ(word, "PORTS");
        m_pSession = MakeMainThreadSession(&m_Host, m_pProxy);
        m_Host.m_OnData = [this](LPBYTE lpData, DWORD dwLength) {
            m_Packets.emplace_back(reinterpret_cast<const char*>(lpData), dwLength);
            m_Last = std::chrono::steady_clock::now();
            if (m_Packets.size() == 1)
                m_First = m_Last;
        };
        ASSERT_EQ(m_pSession->Initialize(reinterpret_cast<LPBYTE>(const_cast<char*>(kTicket)), sizeof(kTicket) - 1,
                                         nullptr, 0, 0, 0, 20000, nullptr, 0, 0),
                  CM_OK);
        char host[] = "127.0.0.1";
        m_Joined = std::chrono::steady_clock::now();
        ASSERT_EQ(m_pSession->JoinSession(host, m_wSsm), CM_OK);
    }

    bool Pump(const std::function<bool()>& aDone, int aMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(aMs);
        while (std::chrono::steady_clock::now() < deadline) {
            HeartBeat();
            if (aDone())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return aDone();
    }

    bool HostHas(const std::string& aNote)
    {
        for (const std::string& note : m_Host.Notes())
            if (note == aNote)
                return true;
        return false;
    }

    // Until the stream has been quiet for a second after its first packet.
    void ReceiveTheClip()
    {
        ASSERT_TRUE(Pump([this] { return !m_Packets.empty(); }, 15000));
        Pump([this] { return std::chrono::steady_clock::now() - m_Last > std::chrono::milliseconds(1500); },
             (m_nSeconds + 20) * 1000);
    }

    void CheckNalUnits()
    {
        ASSERT_GT(m_Packets.size(), 20u);
        // The server's packets run to its packet size, far above 524 bytes.
        size_t nLargest = 0;
        for (const std::string& packet : m_Packets)
            nLargest = std::max(nLargest, packet.size());
        EXPECT_GT(nLargest, 1000u);
        const std::string pcap = m_strDir + "/interop.pcap";
        const std::string out = m_strDir + "/interop-out.h264";
        std::ofstream(pcap, std::ios::binary) << Pcap(m_Packets);
        ASSERT_EQ(0, std::system(("gst-launch-1.0 -q filesrc location='" + pcap +
                                  "' ! pcapparse ! 'application/x-rtp,media=video,clock-rate=90000,"
                                  "encoding-name=H264,payload=96' ! rtph264depay ! "
                                  "'video/x-h264,stream-format=byte-stream,alignment=nal' ! filesink location='" +
                                  out + "' > /dev/null 2>&1")
                                     .c_str()));
        std::vector<std::string> servedParams, gotParams;
        const std::vector<std::string> served = Pictures(NalUnits(ReadAll(m_strClip)), &servedParams);
        const std::vector<std::string> got = Pictures(NalUnits(ReadAll(out)), &gotParams);
        ASSERT_EQ(got.size(), served.size());
        for (size_t i = 0; i < served.size(); ++i)
            ASSERT_EQ(got[i], served[i]) << "NAL unit " << i;
        // Which parameter set comes first depends on where the stream is
        // joined.
        std::sort(gotParams.begin(), gotParams.end());
        std::sort(servedParams.begin(), servedParams.end());
        EXPECT_EQ(gotParams, servedParams);
    }

    std::unique_ptr<CCmTestClock::Scope> m_pClock;
    CmTestPeer m_Server;
    CmTestPeer m_Ssm;
    CRecordingHost m_Host;
    CSession* m_pSession = nullptr;
    CCmComAutoPtr<CABSessionThreadProxy> m_pProxy;
    std::vector<std::string> m_Packets;
    std::chrono::steady_clock::time_point m_Last, m_First, m_Joined;
    std::string m_strDir, m_strClip;
    WORD m_wServer = 0, m_wSsm = 0;
    // The clip's length in seconds.
    int m_nSeconds = 4;
};

TEST_F(StreamingInterop, UdpVideoAndAudioAtTheServersDefaults)
{
    StartServer({"audio"});
    StartSsm(m_wServer);
    ReceiveTheClip();
    ASSERT_FALSE(m_Packets.empty());
    const long nFirstMs = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(m_First - m_Joined).count());
    std::printf("first packet %ld ms after the join\n", nFirstMs);
    EXPECT_LT(nFirstMs, 2000);
    EXPECT_TRUE(HostHas("join 0"));
    EXPECT_TRUE(HostHas("connection 0"));
    EXPECT_FALSE(HostHas("status 19"));
    CheckNalUnits();
}

TEST_F(StreamingInterop, TcpOnlyServerStepsTheSessionDown)
{
    StartServer({"tcp"});
    StartSsm(m_wServer);
    ReceiveTheClip();
    EXPECT_TRUE(HostHas("status 19"));
    EXPECT_TRUE(HostHas("connection 1"));
    CheckNalUnits();
}

TEST_F(StreamingInterop, AServerThatStopsAnsweringEndsTheSession)
{
    m_pClock.reset(new CCmTestClock::Scope());
    StartServer({"tcp"});
    StartSsm(m_wServer);
    ASSERT_TRUE(Pump([this] { return !m_Packets.empty(); }, 15000));
    m_Server.Signal(SIGSTOP);
    // The listen time-out, a bounded wait for each answer on every data
    // path, one full rejoin and the same again: then the session says the
    // join failed and stops.
    int nSeconds = 0;
    for (; nSeconds < 600 && !HostHas("status 22"); nSeconds += 5) {
        Pump([] { return false; }, 30);
        CCmTestClock::Advance(5 * 1000000LL);
    }
    EXPECT_TRUE(HostHas("status 22"));
    EXPECT_LE(nSeconds, 360);
    m_Host.Clear();
    for (int i = 0; i < 20; ++i) {
        Pump([] { return false; }, 20);
        CCmTestClock::Advance(60 * 1000000LL);
    }
    EXPECT_TRUE(m_Host.Notes().empty());
}

TEST_F(StreamingInterop, CookieTunnelFailsOverAndSaysSo)
{
    m_pClock.reset(new CCmTestClock::Scope());
    StartServer({"tcp"});
    // Nothing listens where the server is named; its port is the tunnel's.
    StreamingTestPorts::Redirect(80, m_wServer);
    StreamingTestPorts::Redirect(443, 1);
    StartSsm(1);
    for (int i = 0; i < 40 && !HostHas("status 19"); ++i) {
        Pump([] { return false; }, 100);
        CCmTestClock::Advance(500000);
    }
    EXPECT_TRUE(HostHas("status 19"));
    EXPECT_TRUE(m_Packets.empty());
}

} // namespace
