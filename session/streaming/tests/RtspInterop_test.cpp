// The RTSP client against a real server: a GStreamer RTSP server on
// 127.0.0.1 at its defaults (text session ids) serving an ffmpeg-made H.264
// clip, reached through the connection manager's TCP connector. The client
// gets 200 to OPTIONS, DESCRIBE, SETUP (RTP over TCP, and over UDP with the
// server's port taken), PLAY, a keep-alive OPTIONS and TEARDOWN, and media
// arrives interleaved; ffprobe reads the same stream.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "session/streaming/RTSPClient.h"
#include "session/streaming/Session.h"
#include "session/transport/CmConnectionInterface.h"
#include "session/transport/tests/CmTestPeer.h"
#include "session/transport/tests/CmTransportTestUtil.h"
#include "toolkit/CmInetAddr.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmSocket.h"
#include "toolkit/tests/CmTestHome.h"

namespace {

::testing::Environment* const s_pInteropHome = ::testing::AddGlobalTestEnvironment(new CmTestHome);
::testing::Environment* const s_pInteropEnvironment =
    ::testing::AddGlobalTestEnvironment(new CmTransportTestEnvironment);

// A Base64 ticket with "+" and "=", which go into the path as they are.
const char kInteropTicket[] = "VGlj+2V0=";

class CInteropSession : public CSession
{
public:
    CInteropSession() : CSession(nullptr) {}
    DWORD GetMediaType() override { return 0; }
    DWORD GetRequiredVer() override { return 1; }
    DWORD GetClientVer() override { return 1; }
    DWORD GetSessFeatures() override { return 0; }
    // A bound socket takes what the server sends to the offered port.
    WORD GetClientUdpPort() override
    {
        CCmInetAddr local("127.0.0.1", 0);
        if (m_Socket.Open(local) == -1 || m_Socket.GetLocalAddr(local) == -1)
            return 0;
        return local.GetPort();
    }

private:
    CCmSocketUdp m_Socket;
};

// Drives the client from the transport's events on the user thread, as the
// streaming session does: the next request after each success, and in the
// playing state the interleaved media set apart from the RTSP answers.
class CRtspDriver : public ICmTransportSink
{
public:
    CRtspDriver() : m_Client(&m_Session, nullptr, nullptr), m_Request(RTSP_REQUEST_BUFFER_SIZE),
                    m_Receive(2 * RTSP_REQUEST_BUFFER_SIZE)
    {
        m_pRequest = m_Request.data();
        m_pReceive = m_Receive.data();
    }

    void Start(ICmTransport* aTransport)
    {
        m_pTransport = aTransport;
        CCmInetAddr local;
        aTransport->GetOption(CM_OPT_TRANSPORT_LOCAL_ADDR, &local);
        m_strLocalIp = local.GetIpDisplayName();
        Note(m_Client.SendRTSPRequest(m_pRequest, aTransport, m_strLocalIp.c_str()));
    }

    void OnReceive(CCmMessageBlock& aData, ICmTransport* /*aTrptId*/, CCmTransportParameter* /*aPara*/) override
    {
        const CCmString bytes = aData.FlattenChained();
        DWORD status = 0;
        m_Client.GetRTSPClientStatus(status);
        if (status != CRTSPClient::CMRGC_Playing) {
            Answers(bytes);
            DWORD decodeLen = 0;
            DWORD port = m_dwSvrPort;
            CCmMessageBlock block(static_cast<DWORD>(bytes.size()), bytes.data(), CCmMessageBlock::DONT_DELETE,
                                  static_cast<DWORD>(bytes.size()));
            const CmResult rv = m_Client.RecvRTSPResponse(&block, m_pReceive, decodeLen, port);
            m_dwSvrPort = port;
            m_Client.GetRTSPClientStatus(status);
            if (rv == CM_OK && status < CRTSPClient::CMRGC_Playing) {
                Note(m_Client.SendRTSPRequest(m_pRequest, m_pTransport, m_strLocalIp.c_str()));
            } else if (rv == CM_OK) {
                m_bPlaying = true;
            } else if (rv != CM_ERROR_FAILURE || !m_Client.IsUnrounded()) {
                Note(rv);
            }
            return;
        }
        m_strPending += bytes;
        Demultiplex();
    }

    void OnSend(ICmTransport* /*aTrptId*/, CCmTransportParameter* /*aPara*/) override {}
    void OnDisconnect(CmResult /*aReason*/, ICmTransport* /*aTrptId*/) override { m_bDisconnected = true; }

    // On the user thread, once playing and media came.
    void KeepAlive() { Note(m_Client.SendOptionRequest(m_pRequest, m_pTransport, "1700000000|1", "0")); }
    void Teardown() { Note(m_Client.Reject(m_pRequest, m_pTransport)); }

    std::string Text()
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        return m_strText;
    }

    CRTSPClient m_Client;
    std::atomic<bool> m_bPlaying{false};
    // The server's media port of a UDP SETUP answer, 0 for none.
    std::atomic<DWORD> m_dwSvrPort{0};
    std::atomic<bool> m_bDisconnected{false};
    std::atomic<size_t> m_nMediaBytes{0};
    std::atomic<int> m_nPlayingAnswers{0};
    std::atomic<CmResult> m_nFailure{CM_OK};

private:
    void Note(CmResult aResult)
    {
        if (aResult != CM_OK && m_nFailure == CM_OK)
            m_nFailure = aResult;
    }

    void Answers(const std::string& aText)
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_strText += aText;
    }

    // Interleaved frames ("$", channel, 16-bit length) are counted; the text
    // between them goes to the client's playing-state reader.
    void Demultiplex()
    {
        while (!m_strPending.empty()) {
            if (m_strPending[0] == '$') {
                if (m_strPending.size() < 4)
                    return;
                const size_t len = (static_cast<unsigned char>(m_strPending[2]) << 8) |
                                   static_cast<unsigned char>(m_strPending[3]);
                if (m_strPending.size() < 4 + len)
                    return;
                m_nMediaBytes += len;
                m_strPending.erase(0, 4 + len);
                continue;
            }
            const size_t dollar = m_strPending.find('$');
            const std::string text = m_strPending.substr(0, dollar);
            m_strPending.erase(0, text.size());
            Answers(text);
            CCmMessageBlock block(static_cast<DWORD>(text.size()), text.data(), CCmMessageBlock::DONT_DELETE,
                                  static_cast<DWORD>(text.size()));
            DWORD decodeLen = 0;
            std::string ping;
            const CmResult rv = m_Client.ParseRTSPResponse(&block, m_pReceive, decodeLen, ping);
            if (rv == CM_OK && decodeLen > 0)
                ++m_nPlayingAnswers;
            else if (rv != CM_ERROR_FAILURE)
                Note(rv);
        }
    }

    CInteropSession m_Session;
    std::vector<char> m_Request;
    std::vector<BYTE> m_Receive;
    char* m_pRequest;
    BYTE* m_pReceive;
    ICmTransport* m_pTransport = nullptr;
    std::string m_strLocalIp;
    std::string m_strPending;
    std::mutex m_Mutex;
    std::string m_strText;
};

class RtspInteropTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string server(RTSP_TEST_SERVER);
        if (server.empty())
            GTEST_SKIP() << "libgstrtspserver-1.0-dev is not installed: no RTSP server to talk to "
                            "(scripts/packages.txt lists it)";
        m_strClip = CmTestHome::Dir() + "/clip.h264";
        ASSERT_EQ(0, system(("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=160x120:rate=10 -t 1 "
                             "-c:v libx264 -pix_fmt yuv420p -f h264 '" + m_strClip + "'").c_str()));
        ASSERT_TRUE(m_Server.Start({server, m_strClip, std::string("/") + kInteropTicket}));
        const std::string line = m_Server.ReadLine();
        ASSERT_EQ(0u, line.find("PORT ")) << line;
        m_wPort = static_cast<WORD>(atoi(line.c_str() + 5));
        ASSERT_NE(0, m_wPort);
        ASSERT_NE(nullptr, UserThread());
    }

    void TearDown() override
    {
        if (UserThread())
            ReleaseUserConnection(m_Connect, m_pConnector);
    }

    // Connects through the connection manager's TCP connector and runs the
    // client from OPTIONS to the playing state, SETUP asking for aListenType.
    void PlayThrough(DWORD aListenType)
    {
        const std::string ticket = kInteropTicket;
        m_Connect.m_pSink = &m_Driver;
        m_Connect.m_OnIndication = [this](CmResult aReason, ICmTransport* aTransport) {
            if (aReason == CM_OK && aTransport)
                m_Driver.Start(aTransport);
        };
        OnThread(UserThread(), [&] {
            ASSERT_EQ(CM_OK, m_Driver.m_Client.InitRTSPClientMsg(("127.0.0.1:" + std::to_string(m_wPort)).c_str(),
                                                                 ticket.data(), static_cast<DWORD>(ticket.size())));
            if (aListenType != CRTSPClient::CMRGT_UDP)
                m_Driver.m_Client.SwitchListenType(aListenType + 1);
            ICmConnector* pConnector = nullptr;
            ASSERT_EQ(CM_OK,
                      CCmConnectionManager::Instance()->CreateConnectionClient(CCmConnectionManager::CTYPE_TCP,
                                                                               pConnector));
            m_pConnector = pConnector;
            pConnector->ReleaseReference();
            m_pConnector->AsycConnect(&m_Connect, CCmInetAddr("127.0.0.1", m_wPort));
        });
        ASSERT_TRUE(CmTestWaitUntil([this] { return m_Driver.m_bPlaying || m_Driver.m_nFailure != CM_OK; }, 8000))
            << "connect indications " << m_Connect.m_nIndications << ", reason " << m_Connect.m_nReason
            << ", answers:\n" << m_Driver.Text();
        ASSERT_EQ(CM_OK, m_Driver.m_nFailure) << m_Driver.Text();
        // The server's own session ids are text.
        ASSERT_FALSE(m_Driver.m_Client.GetSessionIdText().empty());
    }

    // A keep-alive OPTIONS and TEARDOWN in the playing state: six answers
    // in all, each 200.
    void KeepAliveAndTeardown()
    {
        OnThread(UserThread(), [this] { m_Driver.KeepAlive(); });
        EXPECT_TRUE(CmTestWaitUntil([this] { return m_Driver.m_nPlayingAnswers >= 1; }, 4000)) << m_Driver.Text();
        OnThread(UserThread(), [this] { m_Driver.Teardown(); });
        EXPECT_TRUE(CmTestWaitUntil([this] { return m_Driver.m_nPlayingAnswers >= 2; }, 4000)) << m_Driver.Text();
        EXPECT_EQ(CM_OK, m_Driver.m_nFailure) << m_Driver.Text();
        const std::string text = m_Driver.Text();
        size_t oks = 0;
        for (size_t at = text.find("RTSP/1.0 200 OK\r\n"); at != std::string::npos;
             at = text.find("RTSP/1.0 200 OK\r\n", at + 1))
            ++oks;
        EXPECT_EQ(6u, oks) << text;
        EXPECT_EQ(std::string::npos, text.find("RTSP/1.0 4")) << text;
    }

    std::string m_strClip;
    CmTestPeer m_Server;
    WORD m_wPort = 0;
    CRtspDriver m_Driver;
    CRecordingConnectSink m_Connect;
    CCmComAutoPtr<ICmConnector> m_pConnector;
};

} // namespace

TEST_F(RtspInteropTest, TheClientPlaysAndTearsDownAGStreamerStream)
{
    // The streaming session starts at TCP when it reaches the server
    // directly over TCP.
    ASSERT_NO_FATAL_FAILURE(PlayThrough(CRTSPClient::CMRGT_TCP));
    EXPECT_EQ(0u, m_Driver.m_dwSvrPort);
    EXPECT_TRUE(CmTestWaitUntil([this] { return m_Driver.m_nMediaBytes > 1000; }, 4000));
    ASSERT_NO_FATAL_FAILURE(KeepAliveAndTeardown());
    std::cout << "----- answers of the server -----\n" << m_Driver.Text() << "-----\n";
}

TEST_F(RtspInteropTest, AUdpSetupGetsTheServerPort)
{
    ASSERT_NO_FATAL_FAILURE(PlayThrough(CRTSPClient::CMRGT_UDP));
    EXPECT_NE(0u, m_Driver.m_dwSvrPort);
    EXPECT_NE(std::string::npos, m_Driver.Text().find("server_port=" + std::to_string(m_Driver.m_dwSvrPort) + "-"))
        << m_Driver.Text();
    ASSERT_NO_FATAL_FAILURE(KeepAliveAndTeardown());
}

TEST_F(RtspInteropTest, FfprobeReadsTheSameStream)
{
    const std::string url = "rtsp://127.0.0.1:" + std::to_string(m_wPort) + "/" + kInteropTicket;
    const std::string out = CmTestRun("ffprobe -v error -rtsp_transport tcp -analyzeduration 0 -probesize 32 "
                                      "-show_entries stream=codec_name,width,height -of csv=p=0 '" + url + "'");
    EXPECT_EQ("h264,160,120\n", out);
}
