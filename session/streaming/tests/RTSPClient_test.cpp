// The RTSP client over a fake transport: the status ladder, reassembly of
// answers across and within blocks, the 8192-byte bound, keep-alive and
// TEARDOWN sequence numbers, and Base64 framing on tunnels and TLS.
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <string>
#include <vector>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "session/streaming/RTSPClient.h"
#include "session/streaming/tests/RtspFakeTransport.h"
#include "toolkit/CmMessageBlock.h"

namespace {

// Appears unchanged in the request URLs below. Its length is passed as sizeof - 1, leaving out the
// terminating zero.
const char kTicket[] = "QUJDREVGR0g=";

// Standard Base64 as OpenSSL writes it.
std::string OpenSslBase64(const std::string& aText)
{
    // Four characters for each started group of three bytes, plus the zero that EVP_EncodeBlock
    // writes behind them. The 31 bytes of a bare OPTIONS request need 4 * 11 + 1 = 45. The
    // returned count leaves the zero out.
    std::vector<unsigned char> out(4 * ((aText.size() + 2) / 3) + 1);
    const int n = EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(aText.data()),
                                  static_cast<int>(aText.size()));
    return std::string(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(n));
}

// aExtra holds whole header lines, each with its own CRLF. The CRLF added after it is the empty
// line that ends the header, so leaving it out would make the answer incomplete.
std::string Ok(int aCSeq, const std::string& aExtra = std::string())
{
    return "RTSP/1.0 200 OK\r\nCSeq: " + std::to_string(aCSeq) + "\r\n" + aExtra + "\r\n";
}

class RtspClientTest : public ::testing::Test
{
protected:
    // The client is given the address of m_Session, which is declared before it and so is built
    // earlier and destroyed later.
    RtspClientTest() : m_Client(&m_Session, nullptr, nullptr), m_Request(RTSP_REQUEST_BUFFER_SIZE),
                       m_Receive(2 * RTSP_REQUEST_BUFFER_SIZE)
    {
        m_pRequest = m_Request.data();
        m_pReceive = m_Receive.data();
        EXPECT_EQ(CM_OK, m_Client.InitRTSPClientMsg("10.0.0.1:554", kTicket, sizeof(kTicket) - 1));
    }

    DWORD Status()
    {
        DWORD status = 0;
        m_Client.GetRTSPClientStatus(status);
        return status;
    }

    DWORD ListenType()
    {
        DWORD type = 0;
        m_Client.GetListenType(type);
        return type;
    }

    // One received block through RecvRTSPResponse.
    CmResult Receive(const std::string& aBytes, DWORD* aDecodeLen = nullptr, DWORD* aSvrPort = nullptr)
    {
        // The block is told not to delete the bytes, which belong to aBytes and must stay alive
        // until the call returns.
        CCmMessageBlock block(static_cast<DWORD>(aBytes.size()), aBytes.data(), CCmMessageBlock::DONT_DELETE,
                              static_cast<DWORD>(aBytes.size()));
        // A start value that no test expects, so an expected 0 shows that the client wrote it.
        DWORD decodeLen = 12345;
        DWORD svrPort = aSvrPort ? *aSvrPort : 0;
        const CmResult rv = m_Client.RecvRTSPResponse(&block, m_pReceive, decodeLen, svrPort);
        // Checked for failed calls as well: what the client still needs of an unfinished answer is
        // kept in m_pReceive, not in the block.
        EXPECT_EQ(0u, block.GetTopLevelLength()) << "the block is always used up";
        if (aDecodeLen)
            *aDecodeLen = decodeLen;
        if (aSvrPort)
            *aSvrPort = svrPort;
        return rv;
    }

    CmResult Send(const char* aLocalIp = "192.168.1.5")
    {
        return m_Client.SendRTSPRequest(m_pRequest, &m_Transport, aLocalIp);
    }

    // Runs OPTIONS, DESCRIBE, SETUP (TCP) and PLAY to the playing state.
    void PlayThrough()
    {
        // The argument names the type to move on from: UDP leads to TCP. The dialogue test has
        // already made this switch when it gets here, and the second call leaves TCP in place.
        m_Client.SwitchListenType(CRTSPClient::CMRGT_UDP);
        for (int cseq = 1; cseq <= 4; ++cseq) {
            ASSERT_EQ(CM_OK, Send());
            // The third answer, the one to SETUP, carries the Session line. Without an id the PLAY
            // request that follows would not be sent.
            ASSERT_EQ(CM_OK, Receive(Ok(cseq, cseq == 3 ? "Session: 4242;timeout=60\r\n" : "")));
        }
        ASSERT_EQ(static_cast<DWORD>(CRTSPClient::CMRGC_Playing), Status());
        // The id ends at the semicolon; the timeout parameter is no part of either form.
        ASSERT_EQ(4242u, m_Client.GetSessionID());
        ASSERT_EQ("4242", m_Client.GetSessionIdText());
    }

    CRtspFakeSession m_Session;
    CRtspFakeTransport m_Transport;
    CRTSPClient m_Client;
    std::vector<char> m_Request;
    std::vector<BYTE> m_Receive;
    // These point into the two vectors, which must not be resized after the constructor.
    char* m_pRequest;
    BYTE* m_pReceive;
};

} // namespace

TEST_F(RtspClientTest, TwoAnswersInOneBlockClimbTwoSteps)
{
    const std::string two = Ok(1) + Ok(2);
    DWORD decodeLen = 0;
    // No request has been sent: a good answer moves the status up one step by itself, from OPTIONS
    // to DESCRIBE to SETUP. Later tests use this to reach a state quickly.
    EXPECT_EQ(CM_OK, Receive(two, &decodeLen));
    EXPECT_EQ(static_cast<DWORD>(CRTSPClient::CMRGC_Setup), Status());
    EXPECT_EQ(two.size(), decodeLen);
    EXPECT_FALSE(m_Client.IsUnrounded());
}

TEST_F(RtspClientTest, ASplitAnswerIsHeldUntilItIsWhole)
{
    const std::string answer = Ok(1, "Session: 7\r\n");
    // Both parts are never empty, and the cuts also fall inside the status line, between CR and
    // LF, and just before the last byte.
    for (size_t cut = 1; cut < answer.size(); ++cut) {
        SCOPED_TRACE(cut);
        // Puts the status back to OPTIONS; otherwise each round would climb one step further and
        // the check for DESCRIBE would fail.
        m_Client.ResetRTSPStatus();
        DWORD decodeLen = 0;
        // An unfinished answer gives the same failure code as a refused one. IsUnrounded tells
        // them apart: it is true while bytes are held for more to come.
        EXPECT_EQ(CM_ERROR_FAILURE, Receive(answer.substr(0, cut), &decodeLen));
        EXPECT_TRUE(m_Client.IsUnrounded());
        EXPECT_EQ(0u, decodeLen);
        EXPECT_EQ(answer.substr(0, cut), std::string(reinterpret_cast<char*>(m_pReceive), cut));
        EXPECT_EQ(CM_OK, Receive(answer.substr(cut), &decodeLen));
        // The length covers the whole answer, including the part held from the block before.
        EXPECT_EQ(answer.size(), decodeLen);
        EXPECT_EQ(static_cast<DWORD>(CRTSPClient::CMRGC_Describes), Status());
    }

    // A whole answer and the start of the next: the rest moves to the front.
    m_Client.ResetRTSPStatus();
    DWORD decodeLen = 0;
    const std::string next = Ok(2);
    // The call fails because of the unfinished tail, yet the whole answer ahead of it has counted:
    // the status reaches SETUP once the second answer is complete. The decoded length likewise
    // covers the first answer alone.
    EXPECT_EQ(CM_ERROR_FAILURE, Receive(answer + next.substr(0, 9), &decodeLen));
    EXPECT_EQ(answer.size(), decodeLen);
    EXPECT_EQ(next.substr(0, 9), std::string(reinterpret_cast<char*>(m_pReceive), 9));
    EXPECT_EQ(CM_OK, Receive(next.substr(9)));
    EXPECT_EQ(static_cast<DWORD>(CRTSPClient::CMRGC_Setup), Status());
}

TEST_F(RtspClientTest, OnlyTwoHundredToThreeHundredSucceeds)
{
    // An answer outside 200 to 300 returns its own status code and does not move the status. With
    // several answers in a block the result is that of the last: 404 then 200 gives CM_OK, 200
    // then 404 gives 404, and both end one step up. An answer that cannot be parsed gives
    // CM_ERROR_FAILURE.
    struct Case
    {
        const char* name;
        std::string block;
        CmResult result;
        DWORD status;
    } const kCases[] = {
        {"404", "RTSP/1.0 404 Not Found\r\nCSeq: 1\r\n\r\n", 404, CRTSPClient::CMRGC_Option},
        {"404 then 200", "RTSP/1.0 404 Not Found\r\nCSeq: 1\r\n\r\n" + Ok(2), CM_OK, CRTSPClient::CMRGC_Describes},
        {"200 then 404", Ok(1) + "RTSP/1.0 404 Not Found\r\nCSeq: 2\r\n\r\n", 404, CRTSPClient::CMRGC_Describes},
        {"199", "RTSP/1.0 199 X\r\nCSeq: 1\r\n\r\n", 199, CRTSPClient::CMRGC_Option},
        {"301", "RTSP/1.0 301 Moved Permanently\r\nCSeq: 1\r\n\r\n", 301, CRTSPClient::CMRGC_Option},
        {"300", "RTSP/1.0 300 Multiple Choices\r\nCSeq: 1\r\n\r\n", CM_OK, CRTSPClient::CMRGC_Describes},
        {"refused length", "RTSP/1.0 200 OK\r\nContent-Length: -4\r\n\r\n", CM_ERROR_FAILURE,
         CRTSPClient::CMRGC_Option},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Starts each case from OPTIONS again, whatever the one before left behind.
        m_Client.InitRTSPClientMsg("10.0.0.1:554", kTicket, sizeof(kTicket) - 1);
        EXPECT_EQ(c.result, Receive(c.block));
        EXPECT_EQ(c.status, Status());
    }
}

TEST_F(RtspClientTest, HeldBytesNeverPass8192)
{
    // A body announced longer than anything held: the answer stays incomplete.
    const std::string head = "RTSP/1.0 200 OK\r\nCSeq: 1\r\nContent-Length: 9000\r\n\r\n";
    EXPECT_EQ(CM_ERROR_FAILURE, Receive(head));
    // Fills the held bytes up to exactly 8192, which is still allowed.
    EXPECT_EQ(CM_ERROR_FAILURE, Receive(std::string(8192 - head.size(), 'x')));
    EXPECT_TRUE(m_Client.IsUnrounded());
    // One byte more is refused: held bytes and the block are dropped.
    EXPECT_EQ(CM_ERROR_FAILURE, Receive("x"));
    EXPECT_FALSE(m_Client.IsUnrounded());
    // Read as a fresh answer: had any of the dropped bytes stayed, they would stand in front of
    // this one and spoil it.
    EXPECT_EQ(CM_OK, Receive(Ok(1)));
    EXPECT_EQ(static_cast<DWORD>(CRTSPClient::CMRGC_Describes), Status());

    // The playing state's reader reports the overflow as 0.
    std::string ping;
    DWORD decodeLen = 0;
    const std::string big(8193, 'x');
    CCmMessageBlock block(static_cast<DWORD>(big.size()), big.data(), CCmMessageBlock::DONT_DELETE,
                          static_cast<DWORD>(big.size()));
    // CM_OK is 0, so from this reader it does not prove that an answer was read. RecvRTSPResponse
    // returns a failure for the same overflow.
    EXPECT_EQ(CM_OK, m_Client.ParseRTSPResponse(&block, m_pReceive, decodeLen, ping));
    const std::string exact(8192, 'y');
    CCmMessageBlock exactBlock(8192, exact.data(), CCmMessageBlock::DONT_DELETE, 8192);
    // Exactly 8192 bytes without the end of a header are merely unfinished, and are held. That
    // they fit also shows that nothing of the 8193 bytes was kept.
    EXPECT_EQ(CM_ERROR_FAILURE, m_Client.ParseRTSPResponse(&exactBlock, m_pReceive, decodeLen, ping));
    EXPECT_TRUE(m_Client.IsUnrounded());
}

TEST_F(RtspClientTest, ADialogueOverTcpAndItsSequenceNumbers)
{
    TrvTraceDoubleClient trace;
    // Drops lines traced earlier, so that the checks at the end see this dialogue alone.
    trace.Clear();
    m_Session.m_dwMediaType = CRTSPClient::SDP_iLBC;
    // With this type requests go out as plain text; the tunnel test covers types that send Base64.
    m_Transport.m_dwType = 1;
    m_Client.SwitchListenType(CRTSPClient::CMRGT_UDP);
    EXPECT_EQ(static_cast<DWORD>(CRTSPClient::CMRGT_TCP), ListenType());
    PlayThrough();
    ASSERT_EQ(4u, m_Transport.m_Sent.size());
    EXPECT_EQ("OPTIONS * RTSP/1.0\r\nCSeq: 1\r\n\r\n", m_Transport.m_Sent[0]);
    EXPECT_EQ(0u, m_Transport.m_Sent[1].find("DESCRIBE rtsp://10.0.0.1:554/QUJDREVGR0g= RTSP/1.0\r\nCSeq: 2\r\n"
                                              "RequiredVersion: 2\r\nClientVersion: 5\r\nFeatures: 3\r\n"));
    EXPECT_NE(std::string::npos, m_Transport.m_Sent[1].find("Content-Length: 44\r\n\r\nv=0\r\n"));
    EXPECT_EQ("SETUP rtsp://10.0.0.1:554/QUJDREVGR0g= RTSP/1.0\r\nCSeq: 3\r\n"
              "Transport: RTP/AVP/TCP;unicast;destination=192.168.1.5;mode=\"PLAY\"\r\n\r\n",
              m_Transport.m_Sent[2]);
    EXPECT_EQ("PLAY rtsp://10.0.0.1:554/QUJDREVGR0g= RTSP/1.0\r\nCSeq: 4\r\nSession: 4242\r\n\r\n",
              m_Transport.m_Sent[3]);

    // Playing: no further request; the keep-alive and the TEARDOWN both
    // carry the CSeq the next request would carry.
    EXPECT_EQ(CM_ERROR_FAILURE, Send());
    EXPECT_EQ(4u, m_Transport.m_Sent.size());
    EXPECT_EQ(CM_OK, m_Client.SendOptionRequest(m_pRequest, &m_Transport, "1700000000|1", "loss=0"));
    EXPECT_EQ("OPTIONS * RTSP/1.0\r\nCSeq: 5\r\nPing: 1700000000|1\r\nDelayReport: loss=0\r\n\r\n",
              m_Transport.m_Sent[4]);
    EXPECT_EQ(CM_OK, m_Client.Reject(m_pRequest, &m_Transport));
    EXPECT_EQ("TEARDOWN rtsp://10.0.0.1:554/QUJDREVGR0g= RTSP/1.0\r\nCSeq: 5\r\nSession: 4242\r\n\r\n",
              m_Transport.m_Sent[5]);
    // Unlike the keep-alive and TEARDOWN, SendRequest uses up a number: PAUSE still goes out with
    // 5, and the PLAY after it with 6.
    EXPECT_EQ(CM_OK, m_Client.SendRequest(m_pRequest, &m_Transport, CRTSPClient::CMRGC_PAUSE));
    EXPECT_EQ(0u, m_Transport.m_Sent[6].find("PAUSE rtsp://10.0.0.1:554/QUJDREVGR0g= RTSP/1.0\r\nCSeq: 5\r\n"));
    EXPECT_EQ(CM_OK, m_Client.SendRequest(m_pRequest, &m_Transport, CRTSPClient::CMRGC_Play));
    EXPECT_EQ(0u, m_Transport.m_Sent[7].find("PLAY rtsp://10.0.0.1:554/QUJDREVGR0g= RTSP/1.0\r\nCSeq: 6\r\n"));
    // A value that SendRequest has no request for is refused.
    EXPECT_EQ(CM_ERROR_FAILURE, m_Client.SendRequest(m_pRequest, &m_Transport, 16));

    // The playing state's reader hands back the Ping and moves nothing.
    std::string ping;
    DWORD decodeLen = 0;
    const std::string pong = Ok(5, "Ping: 1700000000|1\r\n");
    CCmMessageBlock block(static_cast<DWORD>(pong.size()), pong.data(), CCmMessageBlock::DONT_DELETE,
                          static_cast<DWORD>(pong.size()));
    EXPECT_EQ(CM_OK, m_Client.ParseRTSPResponse(&block, m_pReceive, decodeLen, ping));
    EXPECT_EQ("1700000000|1", ping);
    EXPECT_EQ(static_cast<DWORD>(CRTSPClient::CMRGC_Playing), Status());
    // The answer has no Session line, and the id from SETUP stays.
    EXPECT_EQ(4242u, m_Client.GetSessionID());

    // No trace line carries the ticket.
    ASSERT_TRUE(trace.IsLoaded()) << TrvTraceDoubleClient::LibraryPath();
    // A line that must be there, so the check for the ticket cannot pass merely because nothing
    // was traced.
    EXPECT_TRUE(trace.Contains("CRTSPClient::SendRTSPRequest(), CMRGC_Setup, listen type = CMRGT_TCP"));
    EXPECT_FALSE(trace.Contains(kTicket));
}

TEST_F(RtspClientTest, UdpSetupAndTheServerPort)
{
    ASSERT_EQ(CM_OK, Receive(Ok(1) + Ok(2)));
    ASSERT_EQ(CM_OK, Send());
    // CSeq is 1 although two answers came in: it counts the requests sent, not the answers
    // received.
    EXPECT_EQ("SETUP rtsp://10.0.0.1:554/QUJDREVGR0g= RTSP/1.0\r\nCSeq: 1\r\n"
              "Transport: RTP/AVP;unicast;destination=192.168.1.5;client_port=2000-2001;mode=\"PLAY\"\r\n\r\n",
              m_Transport.m_Sent.back());
    // The port goes in as the caller's value and comes back as the first of the server_port pair.
    DWORD port = 554;
    EXPECT_EQ(CM_OK, Receive(Ok(3, "Session: 11\r\nTransport: RTP/AVP;unicast;client_port=2000-2001;"
                                   "server_port=6970-6971\r\n"),
                             nullptr, &port));
    EXPECT_EQ(6970u, port);
    EXPECT_EQ(11u, m_Client.GetSessionID());

    // A SETUP answer without a UDP offer leaves the caller's port.
    m_Client.ResetRTSPStatus();
    ASSERT_EQ(CM_OK, Receive(Ok(1) + Ok(2)));
    port = 554;
    EXPECT_EQ(CM_OK, Receive(Ok(3, "Session: 12\r\nTransport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n"), nullptr,
                             &port));
    EXPECT_EQ(554u, port);
    EXPECT_EQ(12u, m_Client.GetSessionID());

    // The port offered is the one the session bound; without one the SETUP
    // is not sent.
    m_Client.ResetRTSPStatus();
    ASSERT_EQ(CM_OK, Receive(Ok(1) + Ok(2)));
    m_Session.m_wUdpPort = 40610;
    ASSERT_EQ(CM_OK, Send());
    // The offer is a pair: the bound port and the one after it.
    EXPECT_NE(std::string::npos, m_Transport.m_Sent.back().find(";client_port=40610-40611;"));
    const size_t nSent = m_Transport.m_Sent.size();
    m_Session.m_wUdpPort = 0;
    EXPECT_EQ(CM_ERROR_FAILURE, Send());
    EXPECT_EQ(nSent, m_Transport.m_Sent.size());
}

TEST_F(RtspClientTest, TextSessionIdsGoBackAsGiven)
{
    // A stock server's session id, which no number holds.
    m_Client.SwitchListenType(CRTSPClient::CMRGT_UDP);
    for (int cseq = 1; cseq <= 4; ++cseq) {
        ASSERT_EQ(CM_OK, Send());
        ASSERT_EQ(CM_OK, Receive(Ok(cseq, cseq == 3 ? "Session: 3nbzvGv5Jq9Tn3Ts;timeout=60\r\n" : "")));
    }
    EXPECT_EQ(static_cast<DWORD>(CRTSPClient::CMRGC_Playing), Status());
    EXPECT_EQ("3nbzvGv5Jq9Tn3Ts", m_Client.GetSessionIdText());
    // The number form is 0 for such an id, even though it begins with a digit. The requests
    // therefore have to carry the text form, as the checks below show.
    EXPECT_EQ(0u, m_Client.GetSessionID());
    EXPECT_NE(std::string::npos, m_Transport.m_Sent.back().find("PLAY "));
    EXPECT_NE(std::string::npos, m_Transport.m_Sent.back().find("\r\nSession: 3nbzvGv5Jq9Tn3Ts\r\n"));
    ASSERT_EQ(CM_OK, m_Client.Reject(m_pRequest, &m_Transport));
    EXPECT_EQ(0u, m_Transport.m_Sent.back().find("TEARDOWN "));
    EXPECT_NE(std::string::npos, m_Transport.m_Sent.back().find("\r\nSession: 3nbzvGv5Jq9Tn3Ts\r\n"));
}

TEST_F(RtspClientTest, TunnelsAndTlsSendBase64AndAskForTcp)
{
    struct Case
    {
        DWORD type;
        DWORD listenType;
    } const kCases[] = {{48, CRTSPClient::CMRGT_HTTP}, {192, CRTSPClient::CMRGT_SSL}, {0x0C, CRTSPClient::CMRGT_SSL}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.type);
        m_Client.InitRTSPClientMsg("10.0.0.1:554", kTicket, sizeof(kTicket) - 1);
        m_Transport.m_Sent.clear();
        m_Transport.m_dwType = c.type;
        ASSERT_EQ(CM_OK, Send());
        const std::string options = "OPTIONS * RTSP/1.0\r\nCSeq: 1\r\n\r\n";
        // The transport is also handed the terminating zero, so the length sent is one more than
        // that of the Base64 text.
        EXPECT_EQ(OpenSslBase64(options) + std::string(1, '\0'), m_Transport.m_Sent.back());
        // Only the sending side is encoded here; the answers are fed in as plain text.
        ASSERT_EQ(CM_OK, Receive(Ok(1) + Ok(2)));
        // Sending OPTIONS has not changed the listen type. Sending SETUP does, choosing it by the
        // transport's type, and asks for TCP in each of these cases.
        EXPECT_EQ(static_cast<DWORD>(CRTSPClient::CMRGT_UDP), ListenType());
        ASSERT_EQ(CM_OK, Send());
        EXPECT_EQ(c.listenType, ListenType());
        EXPECT_EQ(OpenSslBase64("SETUP rtsp://10.0.0.1:554/QUJDREVGR0g= RTSP/1.0\r\nCSeq: 2\r\n"
                                "Transport: RTP/AVP/TCP;unicast;destination=192.168.1.5;mode=\"PLAY\"\r\n\r\n") +
                      std::string(1, '\0'),
                  m_Transport.m_Sent.back());
    }

    // A request whose Base64 form would not fit the buffer is not sent.
    const std::string ticket(6200, 'T');
    // In Base64 the 6200 characters of the ticket alone take 4 * 2067 = 8268. The plain request
    // still fits, so the same PLAY is sent on type 1 and refused on type 48.
    m_Client.InitRTSPClientMsg("10.0.0.1:554", ticket.data(), static_cast<DWORD>(ticket.size()));
    // Three answers lead to PLAY, and the third brings the session id that PLAY needs.
    ASSERT_EQ(CM_OK, Receive(Ok(1) + Ok(2) + Ok(3, "Session: 5\r\n")));
    const size_t sent = m_Transport.m_Sent.size();
    m_Transport.m_dwType = 1;
    EXPECT_EQ(CM_OK, Send());
    m_Transport.m_dwType = 48;
    EXPECT_EQ(CM_ERROR_FAILURE, Send());
    EXPECT_EQ(sent + 1, m_Transport.m_Sent.size());
}

TEST_F(RtspClientTest, FailuresLeaveTheStateAsItWas)
{
    char* none = nullptr;
    EXPECT_EQ(CM_ERROR_NULL_POINTER, m_Client.SendRTSPRequest(none, &m_Transport, "1.2.3.4"));
    EXPECT_EQ(CM_ERROR_NULL_POINTER, m_Client.SendRTSPRequest(m_pRequest, nullptr, "1.2.3.4"));
    // This client has never been through InitRTSPClientMsg, so sending is refused even with good
    // arguments.
    CRTSPClient fresh(&m_Session, nullptr, nullptr);
    EXPECT_EQ(CM_ERROR_NOT_INITIALIZED, fresh.SendRTSPRequest(m_pRequest, &m_Transport, "1.2.3.4"));
    EXPECT_EQ(CM_ERROR_NULL_POINTER, fresh.InitRTSPClientMsg(nullptr, kTicket, 3));

    // Sending first asks the transport for its type, which decides between plain text and Base64.
    // If that fails, nothing goes out.
    m_Transport.m_rvGetOption = CM_ERROR_FAILURE;
    EXPECT_EQ(CM_ERROR_FAILURE, Send());
    m_Transport.m_rvGetOption = CM_OK;
    // The transport's own error code is not passed on; the caller sees CM_ERROR_FAILURE.
    m_Transport.m_rvSend = 20001;
    EXPECT_EQ(CM_ERROR_FAILURE, Send());
    // A send the transport did not take is a failure, pending or not.
    for (const CmResult rvPending : {CM_ERROR_WOULD_BLOCK, CM_ERROR_PARTIAL_DATA}) {
        m_Transport.m_rvSend = rvPending;
        EXPECT_EQ(CM_ERROR_FAILURE, Send());
        EXPECT_EQ(CM_ERROR_FAILURE, m_Client.SendOptionRequest(m_pRequest, &m_Transport, "1:1", nullptr));
    }
    EXPECT_TRUE(m_Transport.m_Sent.empty());
    m_Transport.m_rvSend = CM_OK;
    ASSERT_EQ(CM_OK, Send());
    // Still number 1 after all the failed sends: a request the transport did not take uses up no
    // CSeq.
    EXPECT_EQ(0u, m_Transport.m_Sent.back().find("OPTIONS * RTSP/1.0\r\nCSeq: 1\r\n"));

    // TEARDOWN needs a session; PLAY in the ladder too.
    EXPECT_EQ(CM_ERROR_FAILURE, m_Client.Reject(m_pRequest, &m_Transport));
    // The third answer has no Session line, so the status reaches PLAY without an id and the next
    // send fails.
    ASSERT_EQ(CM_OK, Receive(Ok(1) + Ok(2) + Ok(3)));
    EXPECT_EQ(CM_ERROR_FAILURE, Send());

    // Playing without a session id: no status to send from.
    m_Client.SwitchRTSPClientStatus();
    m_Client.SwitchRTSPClientStatus();
    // The status was at PLAY, so the first switch reaches playing and the second must not go past
    // it.
    EXPECT_EQ(static_cast<DWORD>(CRTSPClient::CMRGC_Playing), Status());
    EXPECT_EQ(CM_ERROR_FAILURE, Send());

    // The listen type steps down to none and stays there; SETUP then fails.
    m_Client.InitRTSPClientMsg("10.0.0.1:554", kTicket, sizeof(kTicket) - 1);
    for (int i = 0; i < 6; ++i)
        m_Client.SwitchListenType();
    EXPECT_EQ(static_cast<DWORD>(CRTSPClient::CMRGT_NONE), ListenType());
    // These answers lead to SETUP whatever the listen type is; it matters only when the request is
    // built.
    ASSERT_EQ(CM_OK, Receive(Ok(1) + Ok(2)));
    const size_t sent = m_Transport.m_Sent.size();
    EXPECT_EQ(CM_ERROR_FAILURE, Send());
    EXPECT_EQ(sent, m_Transport.m_Sent.size());
    WORD port = 9;
    EXPECT_EQ(CM_ERROR_FAILURE, m_Client.TestListen("1.2.3.4", port));
}
