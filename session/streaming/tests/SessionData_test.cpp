// The streaming session's received data without a network: interleaved
// frames split across reads, their checks, RTSP answers mixed in, the
// server's RTCP commands with the timers they set, the listen bound that only
// delivered media moves on, the datagrams of the data connection; and the pieces of the join that need no peer: the SSM
// request URL, the reading of SSM answers and the announce packet.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "session/streaming/ABSessionThreadProxy.h"
#include "session/streaming/HKVConnector.h"
#include "session/streaming/Session.h"
#include "session/streaming/SsmAnswer.h"
#include "session/streaming/StreamingClientUdpConnection.h"
#include "session/streaming/tests/StreamingTestUtil.h"
#include "session/transport/tests/CmTestSettingsHome.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmTestClock.h"

namespace {

// The program's toolkit environment is registered by SessionJoin_test.cpp.

// An interleaved frame: "$", the channel, the 16-bit length, the body.
std::string Frame(int aChannel, const std::string& aBody)
{
    // The length goes high byte first: a body of 700 bytes (0x02BC) gives 02, then BC. The two
    // bytes hold at most 65535; a body of 65536 bytes would announce a length of 0.
    std::string s = "$";
    s += static_cast<char>(aChannel);
    s += static_cast<char>((aBody.size() >> 8) & 0xFF);
    s += static_cast<char>(aBody.size() & 0xFF);
    return s + aBody;
}

// An RTP body of aLength bytes starting with aFirst.
std::string Rtp(size_t aLength, char aFirst = static_cast<char>(0x80))
{
    // aLength must be at least 1, since the first byte is overwritten. The default 0x80 is RTP
    // version 2 without padding, extension or contributing sources.
    std::string s(aLength, '\x11');
    s[0] = aFirst;
    return s;
}

class StreamingData : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The call fills m_pProxy as well as returning the session. The tests reach the session
        // through the plain pointer and end it through the proxy, never by deleting it.
        m_pSession = MakeMainThreadSession(&m_Host, m_pProxy);
        m_Host.m_OnData = [this](LPBYTE lpData, DWORD dwLength) {
            // Each delivery is kept as a copy, so it can be compared after later reads, and its
            // position in m_Data is the order of delivery.
            m_Data.emplace_back(reinterpret_cast<const char*>(lpData), dwLength);
        };
    }

    void TearDown() override
    {
        // Destroy comes before the reference is dropped, and the heartbeat after it runs while
        // m_Host and m_Data, which the callback uses, still exist.
        m_pProxy->Destroy();
        m_pProxy = nullptr;
        HeartBeat();
    }

    void Read(const std::string& aBytes)
    {
        // The block points into aBytes, which the string goes on owning; hence DONT_DELETE.
        CCmMessageBlock block(static_cast<DWORD>(aBytes.size()), aBytes.data(), CCmMessageBlock::DONT_DELETE,
                              static_cast<DWORD>(aBytes.size()));
        m_pSession->OnRecvDataEx(block);
        HeartBeat();
    }

    CRecordingHost m_Host;
    CSession* m_pSession = nullptr;
    CCmComAutoPtr<CABSessionThreadProxy> m_pProxy;
    std::vector<std::string> m_Data;
};

TEST_F(StreamingData, FramesAcrossReads)
{
    // This is 20 bytes: 4 of header and 16 of body. Cutting at 2 or 3 splits the header, while
    // cutting at 5 leaves one body byte with it.
    const std::string one = Frame(0, Rtp(16));
    struct Case
    {
        const char* name;
        std::vector<std::string> reads;
        // The sizes expected at the host, in order, without the 4 header bytes. Two limits come
        // from the RTP header of 12 bytes: a body of 12 has no payload and is dropped, one of 13
        // is delivered. In the case "channel 3 across reads" the second read opens with 604 bytes
        // left over from the refused frame, and the good frame behind them still has to be found.
        std::vector<size_t> lengths;
    } const kCases[] = {
        {"whole", {one}, {16}},
        {"split after 2 and 3", {one.substr(0, 2), one.substr(2, 3), one.substr(5)}, {16}},
        {"split after 3", {one.substr(0, 3), one.substr(3)}, {16}},
        {"split in the body", {one.substr(0, 9), one.substr(9)}, {16}},
        {"two in one read", {one + Frame(0, Rtp(20))}, {16, 20}},
        {"second split", {one + one.substr(0, 6), one.substr(6)}, {16, 16}},
        // A stock server's packets at its default MTU, and the largest a
        // frame can carry.
        {"612 then five", {Frame(0, Rtp(612)) + one + one + one + one + one}, {612, 16, 16, 16, 16, 16}},
        {"65535 split", {Frame(0, Rtp(65535)).substr(0, 30000), Frame(0, Rtp(65535)).substr(30000) + one},
         {65535, 16}},
        // A header of another channel, or of length 0, is invalid: the rest
        // of its read is dropped.
        {"channel 2 drops the read", {Frame(2, Rtp(700)) + one}, {}},
        {"channel 3 across reads", {Frame(3, Rtp(700)).substr(0, 100), Frame(3, Rtp(700)).substr(100) + one},
         {16}},
        {"length 0 drops the read", {Frame(0, "") + one}, {}},
        {"invalid after a frame", {one + Frame(2, Rtp(20)) + one}, {16}},
        {"12 bytes dropped", {Frame(0, Rtp(12))}, {}},
        {"13 bytes delivered", {Frame(0, Rtp(13))}, {13}},
        {"0x90 dropped", {Frame(0, Rtp(13, static_cast<char>(0x90)))}, {}},
        {"binary RTCP then media", {Frame(1, std::string("\x80\xc8\x00\x06", 4) + std::string(24, '\0')) + one}, {16}},
        {"answer then frame", {"RTSP/1.0 200 OK\r\nCSeq: 9\r\n\r\n" + one}, {16}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_Data.clear();
        // The cases share one session, so the connection and the client's status are reset before
        // each. Three steps lead to CMRGC_Play, as DataBeforePlayAnswerPlays checks; the five here
        // go beyond it.
        m_pSession->Disconnect();
        m_pSession->GetRTSPClient()->InitRTSPClientMsg("127.0.0.1", "t", 1);
        for (int i = 0; i < 5; ++i)
            m_pSession->GetRTSPClient()->SwitchRTSPClientStatus();
        for (const std::string& read : c.reads)
            Read(read);
        // The sizes must agree before the loop below indexes both vectors, so this check has to
        // stop the test.
        ASSERT_EQ(m_Data.size(), c.lengths.size());
        for (size_t i = 0; i < c.lengths.size(); ++i)
            EXPECT_EQ(m_Data[i].size(), c.lengths[i]);
        // Every case leaves the next read at a frame start.
        Read(one);
        // Half a frame left behind by the case would swallow this one, and the count would not
        // rise.
        EXPECT_EQ(m_Data.size(), c.lengths.size() + 1);
    }
}

// Data before PLAY's answer plays; the answer is then read as a keep-alive
// answer and starts no data acceptor.
TEST_F(StreamingData, DataBeforePlayAnswerPlays)
{
    // Three steps from the initial status bring the client to the point where PLAY's answer is
    // awaited; the assertion below makes sure of it, as the rest of the test depends on it.
    CRTSPClient* pClient = m_pSession->GetRTSPClient();
    pClient->InitRTSPClientMsg("127.0.0.1", "t", 1);
    for (int i = 0; i < 3; ++i)
        pClient->SwitchRTSPClientStatus();
    DWORD dwStatus = 0;
    pClient->GetRTSPClientStatus(dwStatus);
    ASSERT_EQ(dwStatus, static_cast<DWORD>(CRTSPClient::CMRGC_Play));
    // The media packet alone moves the status from Play to Playing, with no answer read.
    Read(Frame(0, Rtp(16)));
    pClient->GetRTSPClientStatus(dwStatus);
    EXPECT_EQ(dwStatus, static_cast<DWORD>(CRTSPClient::CMRGC_Playing));
    EXPECT_EQ(m_Data.size(), 1u);
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    // Cleared only after the media was read, so that the check below sees nothing but what the
    // answer caused.
    trace.Clear();
    Read("RTSP/1.0 200 OK\r\nCSeq: 4\r\nSession: 5\r\n\r\n");
    // The check goes by the text of the trace line. If that text is changed in the acceptor, this
    // expectation passes whatever happens.
    EXPECT_FALSE(trace.Contains("CAudioStreamAcceptor::StartListen("));
    pClient->GetRTSPClientStatus(dwStatus);
    EXPECT_EQ(dwStatus, static_cast<DWORD>(CRTSPClient::CMRGC_Playing));
}

TEST_F(StreamingData, RtcpCommandsAndTheirTimers)
{
    CCmTestClock::Scope clock;
    // A command is found behind leading bytes ("..Session Close") and with bytes after it
    // ("xSession Canceld!"), and its spelling is matched as it stands here. A null status means
    // that the body is no command: nothing is noted, and the media frame behind it is delivered.
    struct Case
    {
        const char* name;
        std::string body;
        const char* status;
    } const kCases[] = {
        {"close", "..Session Close", "status 36"},
        {"down", "Streaming down", "status 19"},
        {"cancelled", "xSession Canceld!", "status 37"},
        {"unknown", "Something else", nullptr},
        {"no S", "nothing", nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Only the records are cleared, not the session. The last two cases therefore also show
        // that media is still delivered after the three commands before them.
        m_Host.Clear();
        m_Data.clear();
        // Bytes behind a command in the same read are dropped.
        Read(Frame(1, c.body) + Frame(0, Rtp(16)));
        if (c.status) {
            // The whole list is compared, so a second notice for the same command would fail as
            // well.
            EXPECT_EQ(m_Host.Notes(), std::vector<std::string>{c.status});
            EXPECT_TRUE(m_Data.empty());
        } else {
            EXPECT_TRUE(m_Host.Notes().empty());
            EXPECT_EQ(m_Data.size(), 1u);
        }
    }
    // The length given bounds the comparison: one byte short of "Session Close" is no match.
    EXPECT_EQ(MatchRtcpCommand(reinterpret_cast<const BYTE*>("Session Clos"), 12), -2);
    EXPECT_EQ(MatchRtcpCommand(reinterpret_cast<const BYTE*>("Session Close"), 13), 2);
}

TEST_F(StreamingData, DatagramsGoWholeAndOnce)
{
    // A first byte of 0x12 would be refused inside an interleaved frame, so its delivery shows
    // that datagrams pass without that check.
    std::string datagram = Rtp(40, 0x12);
    CCmMessageBlock block(static_cast<DWORD>(datagram.size()), datagram.data(), CCmMessageBlock::DONT_DELETE,
                          static_cast<DWORD>(datagram.size()));
    m_pSession->OnReceiveAudioDataUDP(&block);
    // The same block goes in twice and is delivered twice, but the host is told of the connection
    // only once.
    m_pSession->OnReceiveAudioDataUDP(&block);
    HeartBeat();
    ASSERT_EQ(m_Data.size(), 2u);
    EXPECT_EQ(m_Data[0], datagram);
    EXPECT_EQ(m_Host.Notes(), std::vector<std::string>{"connection 0"});
    // Beyond the receive buffer: dropped as an invalid header.
    std::string big(CSession::kReceiveBufferSize + 1, 'x');
    CCmMessageBlock bigBlock(static_cast<DWORD>(big.size()), big.data(), CCmMessageBlock::DONT_DELETE,
                             static_cast<DWORD>(big.size()));
    m_pSession->OnReceiveAudioDataUDP(&bigBlock);
    EXPECT_EQ(m_Data.size(), 2u);
}

TEST_F(StreamingData, SsmUrlText)
{
    const CCmString kHost = "ssm.example";
    CCmString url;
    // No ticket yet: no request.
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    trace.Clear();
    // Without a preceding Initialize the call fails at once and asserts on the missing name,
    // before any request is made.
    EXPECT_EQ(m_pSession->ConnToSSM(kHost, 80, TRUE), static_cast<DWORD>(CM_ERROR_FAILURE));
    EXPECT_EQ(AssertedTexts(trace), std::vector<std::string>{"m_lpFileName"});
    // The ticket is passed with its length, 2, without the terminating zero; the URL then carries
    // exactly "TK".
    ASSERT_EQ(m_pSession->Initialize(reinterpret_cast<LPBYTE>(const_cast<char*>("TK")), 2, nullptr, 0, 0, 0, 258,
                                     nullptr, 0, 0),
              CM_OK);
    m_pSession->BuildSsmUrl(kHost, url);
    EXPECT_EQ(url, "http://ssm.example/trvsa.smi?ticket=TK&version=50594304");
    // This call adds the location "L7" and a last argument of 2, and option 3 is set to zero
    // before the URL is built again. Together they turn the URL to https, add the locationid and
    // leave out the version.
    ASSERT_EQ(m_pSession->Initialize(reinterpret_cast<LPBYTE>(const_cast<char*>("TK")), 2, nullptr, 0, 0, 0, 258,
                                     reinterpret_cast<LPBYTE>(const_cast<char*>("L7")), 2, 2),
              CM_OK);
    DWORD dwZero = 0;
    m_pSession->SetOpt(3, &dwZero);
    m_pSession->BuildSsmUrl(kHost, url);
    EXPECT_EQ(url, "https://ssm.example/trvsa.smi?ticket=TK&locationid=L7");
}

TEST(StreamingSsmAnswer, Values)
{
    // A failed parse leaves the defaults in place: no host, port 80, no gateway, gateway port 443.
    // That holds even when the server was readable and only the gateway was bad. An empty gateway
    // value just means none, whereas ":1", a port without a host, is an error. Port 70000 falls
    // back to 80 and is not cut to 16 bits, which would give 4464.
    struct Case
    {
        const char* name;
        const char* text;
        int result;
        const char* host;
        WORD port;
        bool gateway;
        const char* gatewayHost;
        WORD gatewayPort;
    } const kCases[] = {
        {"bare", "rtsp://10.0.0.1/", 0, "10.0.0.1", 80, false, "", 443},
        {"port", "x rtsp://hkv:554/stream", 0, "hkv", 554, false, "", 443},
        {"no marker", "rtsp://hkv:554", 0, "hkv", 554, false, "", 443},
        {"gateway", "rtsp://hkv:554/&SSLGateway=gw&GLWx", 0, "hkv", 554, true, "gw", 443},
        {"gateway port", "rtsp://hkv/&SSLGateway=gw:8443&GLW", 0, "hkv", 80, true, "gw", 8443},
        {"empty gateway", "rtsp://hkv/&SSLGateway=&GLW", 0, "hkv", 80, false, "", 443},
        // The gateway is looked for behind the server's value only.
        {"gateway before the server", "&SSLGateway=gw&GLW rtsp://hkv/", 0, "hkv", 80, false, "", 443},
        {"gateway before and behind", "&SSLGateway=gw1&GLW rtsp://hkv/&SSLGateway=gw2&GLW", 0, "hkv", 80, true,
         "gw2", 443},
        {"port beyond 16 bits", "rtsp://hkv:70000/", 0, "hkv", 80, false, "", 443},
        {"none", "http://hkv/", SSM_ANSWER_NO_SERVER, "", 80, false, "", 443},
        {"empty", "rtsp:///", SSM_ANSWER_NO_SERVER, "", 80, false, "", 443},
        {"no host", "rtsp://:554/", SSM_ANSWER_NO_HOST, "", 80, false, "", 443},
        {"gateway without host", "rtsp://hkv/&SSLGateway=:1&GLW", SSM_ANSWER_BAD_GATEWAY, "", 80, false, "", 443},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new answer for each case, so the defaults checked below can't be left over from the
        // one before.
        CSsmAnswer answer;
        ASSERT_EQ(ParseSsmAnswer(c.text, std::strlen(c.text), answer), c.result);
        EXPECT_EQ(answer.strHost, c.host);
        EXPECT_EQ(answer.wPort, c.port);
        EXPECT_EQ(answer.bGateway, c.gateway);
        EXPECT_EQ(answer.strGatewayHost, c.gatewayHost);
        EXPECT_EQ(answer.wGatewayPort, c.gatewayPort);
    }
}

TEST(StreamingAnnounce, NineBytesBigEndian)
{
    // 258 is 0x0102 and becomes 00 00 01 02, and 5 becomes 00 00 00 05. With the leading type byte
    // that makes 1 + 4 + 4 = 9 bytes.
    CStreamingClientUdpConnection announce(258, 5);
    ASSERT_NE(announce.GetPDUData(), nullptr);
    const CCmString bytes = announce.GetPDUData()->FlattenChained();
    // The length has to be given because the text contains zero bytes; without it the expected
    // string would end after its first byte.
    EXPECT_EQ(bytes, std::string("\x64\x00\x00\x01\x02\x00\x00\x00\x05", 9));
    EXPECT_EQ(announce.GetPDULength(), 9u);
    EXPECT_EQ(announce.GetType(), 0);
}

TEST(StreamingPingHead, Reading)
{
    // Any character that is not a digit ends the first number, not just ":", so "x5" reads as 0
    // and 5. A missing part is 0, and 4294967296, which is 2^32, wraps to 0.
    struct Case
    {
        const char* text;
        DWORD ts;
        DWORD seq;
    } const kCases[] = {{"1700:12", 1700, 12}, {"1700", 1700, 0}, {"", 0, 0}, {"x5", 0, 5}, {"4294967296:1", 0, 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        // Starting from 9 shows that both values are written in every case, even for an empty
        // text.
        DWORD ts = 9, seq = 9;
        ReadPingHead(c.text, std::strlen(c.text), ts, seq);
        EXPECT_EQ(ts, c.ts);
        EXPECT_EQ(seq, c.seq);
    }
}

TEST(StreamingTunnel, AcceptanceBlock)
{
    // Acceptance takes four bytes that are all zero here; a non-zero third byte, a block of three
    // bytes or a null pointer counts as a refusal.
    const BYTE kAccept[] = {0, 0, 0, 0};
    const BYTE kRefuse[] = {0, 0, 1, 0};
    EXPECT_EQ(HkvTunnelAcceptance(kAccept, 4), 1);
    EXPECT_EQ(HkvTunnelAcceptance(kRefuse, 4), 0);
    EXPECT_EQ(HkvTunnelAcceptance(kAccept, 3), 0);
    EXPECT_EQ(HkvTunnelAcceptance(nullptr, 4), 0);
}

TEST_F(StreamingData, RandomIntervalAndRebuildChecks)
{
    // A listen time-out without a connection only asserts.
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    trace.Clear();
    m_pSession->OnListenTimeOut(nullptr);
    HeartBeat();
    EXPECT_EQ(AssertedTexts(trace), std::vector<std::string>{"pTransport"});
    EXPECT_TRUE(m_Host.Notes().empty());

    // A spread of 0 gives the base itself. Otherwise the spread is exclusive: base 10 and spread
    // 10 give 10 to 19, never 20.
    EXPECT_EQ(m_pSession->GetRandomInterval(10, 0), 10u);
    for (int i = 0; i < 20; ++i) {
        const DWORD d = m_pSession->GetRandomInterval(10, 10);
        EXPECT_GE(d, 10u);
        EXPECT_LE(d, 19u);
    }
    // Not connected: no rebuild.
    EXPECT_EQ(m_pSession->RebuildDataTpt(), CM_ERROR_FAILURE);
    EXPECT_EQ(m_pSession->GetHkvConnector()->Rebuild(), static_cast<DWORD>(CM_ERROR_FAILURE));
    // The address is only a marker and is never dereferenced. It shows that GetTransport leaves
    // the caller's pointer as it was when there is no transport, so a caller has to set it
    // beforehand.
    ICmTransport* pTransport = reinterpret_cast<ICmTransport*>(0x1);
    m_pSession->GetHkvConnector()->GetTransport(pTransport);
    EXPECT_EQ(pTransport, reinterpret_cast<ICmTransport*>(0x1));
}

TEST_F(StreamingData, EveryReadMovesTheListenBoundOn)
{
    // 45 seconds of listening, whatever the settings say; a piece of data
    // comes every three seconds after the first media packet started the
    // data path, or none comes.
    CmTestSettingsHome home;
    // These values differ from the expected intervals on purpose: a session that read them would
    // give up after 10 seconds instead of 45. They must be written before Initialize is called.
    home.WriteSettings("[Streaming]\nListenSeconds=10\nLostRejoinSeconds=1\n");
    CCmTestClock::Scope clock;
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    // The frame is 204 bytes long and at most 20 of them are sent, one at a time, so it is never
    // completed and never delivered.
    const std::string trickled = Frame(0, Rtp(200));
    struct Case
    {
        const char* name;
        // Called with 1 to 20, for the seconds 3, 6 and so on up to 60. An empty piece means that
        // nothing is read at that point.
        std::function<std::string(int)> piece;
        bool holds;
    } const kCases[] = {
        {"a media packet each time", [](int) { return Frame(0, Rtp(16)); }, true},
        {"a frame a byte at a time", [&](int i) { return trickled.substr(static_cast<size_t>(i - 1), 1); }, true},
        {"frames of a channel not set up", [](int) { return Frame(5, "xx"); }, true},
        {"frames that are not RTP", [](int) { return Frame(0, Rtp(16, 0x11)); }, true},
        {"nothing", [](int) { return std::string(); }, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        char name[] = "t";
        ASSERT_EQ(m_pSession->Initialize(reinterpret_cast<LPBYTE>(name), 1, nullptr, 0, 0, 0, 1, nullptr, 0, 0), 0);
        // One value in seconds for each interval, in index order. The loop runs to INTERVAL_COUNT,
        // so a new interval needs an entry here, or the read goes past the array.
        const long kIntervals[] = {150, 45, 45, 300, 5};
        for (int i = 0; i < CSession::INTERVAL_COUNT; ++i)
            EXPECT_EQ(m_pSession->GetInterval(i).GetSec(), kIntervals[i]) << i;
        CRTSPClient* pClient = m_pSession->GetRTSPClient();
        pClient->InitRTSPClientMsg("127.0.0.1", "t", 1);
        for (int i = 0; i < 3; ++i)
            pClient->SwitchRTSPClientStatus();
        m_Host.Clear();
        m_Data.clear();
        // This first packet starts the data path, so the seconds below are counted from here.
        Read(Frame(0, Rtp(16)));
        ASSERT_EQ(m_Data.size(), 1u);
        trace.Clear();
        // The second at which the data path counted as failed.
        int nFailedAt = -1;
        // Sixty seconds leave room beyond the 45 of the bound, and the loop ends at the first
        // failure.
        for (int nSecond = 1; nSecond <= 60 && nFailedAt < 0; ++nSecond) {
            // The clock moves one second at a time with a heartbeat after each step, so a timer
            // that falls due is seen in its own second.
            CCmTestClock::AdvanceMs(1000);
            HeartBeat();
            if (trace.Contains("CSession::OnListenTimeOut,conf id = "))
                nFailedAt = nSecond;
            else if (nSecond % 3 == 0 && !c.piece(nSecond / 3).empty())
                Read(c.piece(nSecond / 3));
        }
        if (c.holds) {
            EXPECT_EQ(nFailedAt, -1);
            // The packet sent before the loop and one for each of the 20 pieces make 21. The other
            // pieces hold the bound off without being delivered, so only the first packet is
            // counted: bytes that arrive are enough, whether or not they are usable media.
            EXPECT_EQ(m_Data.size(), std::string(c.name) == "a media packet each time" ? 21u : 1u);
        } else {
            // With nothing read after the first packet, the failure comes exactly at the listen
            // interval checked above.
            EXPECT_EQ(nFailedAt, 45);
            EXPECT_EQ(m_Data.size(), 1u);
        }
        // The same session is initialised again for the next case, so its connection is closed
        // first.
        m_pSession->Disconnect();
    }
}

} // namespace
