// The package sender, the length packages and the package client through
// their connectors over a fake base connector and fake links on the network
// thread: all-or-nothing sends, message framing at every split point and
// its limits, the package handshake and data packets (with the CRC over
// header and payload), the connect outcome told once, and a client whose
// connector went telling nobody.

// The expected CRC is built with OpenSSL's low-level AES call, deprecated since OpenSSL 3.
#define OPENSSL_SUPPRESS_DEPRECATED

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "session/transport/CsConnConnector.h"
#include "session/transport/CsLenPkg.h"
#include "session/transport/CsPdu.h"
#include "session/transport/CsPkgConn.h"
#include "session/transport/CsPkgSender.h"
#include "session/transport/tests/CmTransportTestUtil.h"
#include "session/transport/tests/CsPkgTestFakes.h"
#include "toolkit/CmString.h"
#include "toolkit/CmTestClock.h"

namespace {

// One connection of kind Client through its connector over a fake base
// connector and one fake link, torn down on the network thread.
template <class Client>
class CPkgRig
{
public:
    // Starts a connect but leaves it pending: the fake base connector merely records the call, so
    // a test can act before it gives the outcome through Connect or Indicate.
    explicit CPkgRig(BOOL bKeepAlive = FALSE, DWORD aLinkType = 1) : m_Link(aLinkType), m_bKeepAlive(bKeepAlive)
    {
        // The recording sink has to be in place before the connect starts, so that it is there
        // when an outcome arrives.
        m_Connect.m_pSink = &m_Sink;
        OnNetwork([this] {
            m_pConnector = new CConnConnectorT<Client>(&m_Base, m_bKeepAlive);
            // This reference belongs to the rig and is given back in the destructor, which keeps
            // the connector alive however the connect ends.
            m_pConnector->AddReference();
            m_pConnector->AsycConnect(&m_Connect, CCmInetAddr("127.0.0.1", 5000));
        });
    }
    // Ends the connection, drops the transport, then cancels and releases the connector, all on
    // the network thread. The transport is absent when no connect succeeded or the handshake never
    // finished, hence the test for it.
    ~CPkgRig()
    {
        OnNetwork([this] {
            if (m_Connect.m_pTransport.Get())
                m_Connect.m_pTransport->Disconnect(CM_OK);
            m_Connect.m_pTransport = nullptr;
            m_pConnector->CancelConnect(CM_OK);
            m_pConnector->ReleaseReference();
        });
        // Work still queued on the network thread may refer to the fakes and sinks of this rig, so
        // it has to run out before the members are destroyed.
        FlushNetwork();
    }

    // Reports the fake link as connected. For the sender and the length packages that completes
    // the connect; the package client starts its handshake here and needs a response fed to it.
    void Connect() { OnNetwork([this] { m_Base.Indicate(CM_OK, &m_Link); }); }

    // Sends through the upper transport and works out what was taken from what is left in the
    // block: 5 bytes with none left gives 5, with all left gives 0. It needs a completed connect,
    // since it uses the transport without a check.
    CmResult Send(const std::string& aText, DWORD* pTaken = nullptr)
    {
        CmResult rv = -1;
        OnNetwork([&] {
            CCmMessageBlock mb(static_cast<DWORD>(aText.size()), aText.data(), 0, static_cast<DWORD>(aText.size()));
            rv = m_Connect.m_pTransport->SendData(mb);
            if (pTaken)
                *pTaken = static_cast<DWORD>(aText.size()) - mb.GetChainedLength();
        });
        return rv;
    }

    // Asks the connection, not the link, so the answer holds the link's type together with the
    // bits the connection adds.
    DWORD Type()
    {
        DWORD dwType = 0;
        OnNetwork([&] { EXPECT_EQ(m_Connect.m_pTransport->GetOption(CM_OPT_TRANSPORT_TRAN_TYPE, &dwType), CM_OK); });
        return dwType;
    }

    CPkgFakeConnector m_Base;
    CPkgFakeTransport m_Link;
    BOOL m_bKeepAlive;
    // A raw pointer with one counted reference behind it, taken in the constructor.
    CConnConnectorT<Client>* m_pConnector = nullptr;
    CRecordingConnectSink m_Connect;
    CRecordingSink m_Sink;
};

TEST(CsPkgSenderTest, AMessageIsTakenWholeOrNotAtAll)
{
    CPkgRig<CPkgSender> rig;
    rig.Connect();
    ASSERT_EQ(rig.m_Connect.m_nReason.load(), CM_OK);
    EXPECT_EQ(rig.m_Connect.m_pRequestId, rig.m_pConnector);
    // The low 1 is the type the fake link reports; the bits above it come from the sender.
    EXPECT_EQ(rig.Type(), 0x100001u);

    // The link takes "hel" and the sender keeps "lo", yet the caller is told the whole message was
    // taken. The next message is refused untouched while that rest is waiting, so the caller can
    // offer the same block again later.
    rig.m_Link.m_nTake = 3;
    DWORD dwTaken = 0;
    EXPECT_EQ(rig.Send("hello", &dwTaken), CM_OK);
    EXPECT_EQ(dwTaken, 5u);
    EXPECT_EQ(rig.Send("world", &dwTaken), CM_ERROR_PARTIAL_DATA);
    EXPECT_EQ(dwTaken, 0u);
    EXPECT_EQ(rig.m_Sink.m_nSends.load(), 0);
    // Room on the link first pushes out "lo" and then tells the upper layer, which was promised
    // that call by the partial result.
    OnNetwork([&] { rig.m_Link.Writable(); });
    EXPECT_EQ(rig.m_Sink.m_nSends.load(), 1);
    EXPECT_EQ(rig.Send("world"), CM_OK);
    // Neither message lost or repeated a byte across the partial send and the refusal.
    EXPECT_EQ(rig.m_Link.m_strSent, "helloworld");
    EXPECT_EQ(rig.Send(""), CM_OK);

    // Received bytes pass unchanged, in the link's pieces.
    OnNetwork([&] {
        rig.m_Link.Feed("ab");
        rig.m_Link.Feed("cd");
    });
    EXPECT_EQ(rig.m_Sink.Received(), "abcd");
    EXPECT_EQ(rig.m_Sink.m_nReceives.load(), 2);

    OnNetwork([&] { rig.m_Link.Lose(); });
    EXPECT_EQ(rig.m_Sink.m_nReason.load(), CM_ERROR_NETWORK_SOCKET_ERROR);
    // The answer comes from the sender itself: the closed fake link would have said
    // CM_ERROR_NOT_INITIALIZED.
    EXPECT_EQ(rig.Send("late"), CM_ERROR_NOT_AVAILABLE);
}

// The 4-byte big-endian length counts the payload and not itself: "a" becomes 00 00 00 01 61.
std::string LenMessage(const std::string& aPayload)
{
    return PkgBe32(static_cast<DWORD>(aPayload.size())) + aPayload;
}

TEST(CsLenPkgTest, EverySplitPointGivesWholeMessages)
{
    // The messages take 5, 15 and 304 bytes, 324 in all, so the cuts below fall inside length
    // fields, inside payloads and exactly between messages.
    const std::string stream = LenMessage("a") + LenMessage("hello world") + LenMessage(std::string(300, 'z'));
    const std::string payloads = "ahello world" + std::string(300, 'z');
    CPkgRig<CLenPkgConn> rig;
    rig.Connect();
    ASSERT_EQ(rig.m_Connect.m_nReason.load(), CM_OK);
    EXPECT_EQ(rig.Type(), 0x8000001u);
    OnNetwork([&] {
        std::vector<std::string> messages;
        // The payload is copied at once, as the block is the connection's and is only lent for the
        // duration of the call.
        rig.m_Sink.m_OnReceive = [&](CCmMessageBlock& aData, ICmTransport*) {
            messages.push_back(aData.FlattenChained());
        };
        for (size_t split = 1; split < stream.size(); ++split) {
            // The second cut starts at the first one, which makes the middle piece empty, and
            // moves on by 97: for split 1 it is 1, 98, 195 and 292. The same connection serves
            // every round, so bytes left over from one would spoil the next.
            for (size_t second = split; second < stream.size(); second += 97) {
                messages.clear();
                rig.m_Link.Feed(stream.substr(0, split));
                rig.m_Link.Feed(stream.substr(split, second - split));
                rig.m_Link.Feed(stream.substr(second));
                ASSERT_EQ(messages.size(), 3u) << split << " " << second;
                EXPECT_EQ(messages[0] + messages[1] + messages[2], payloads);
            }
        }
        // The callback refers to the local vector and must be gone before that leaves scope.
        rig.m_Sink.m_OnReceive = nullptr;
    });
}

TEST(CsLenPkgTest, SendsFramedMessagesWholeOrNotAtAll)
{
    CPkgRig<CLenPkgConn> rig;
    rig.Connect();
    EXPECT_EQ(rig.Send("x"), CM_OK);
    // The length is given because the literal starts with zero bytes, at which a plain conversion
    // would stop.
    EXPECT_EQ(rig.m_Link.m_strSent, std::string("\0\0\0\1x", 5));
    rig.m_Link.m_strSent.clear();
    // Two bytes end in the middle of the length field, so 7 of the 9 framed bytes are held back.
    // The count of taken bytes is still 5, as it covers the caller's payload and not the frame.
    rig.m_Link.m_nTake = 2;
    DWORD dwTaken = 0;
    EXPECT_EQ(rig.Send("hello", &dwTaken), CM_OK);
    EXPECT_EQ(dwTaken, 5u);
    EXPECT_EQ(rig.Send("next", &dwTaken), CM_ERROR_PARTIAL_DATA);
    EXPECT_EQ(dwTaken, 0u);
    OnNetwork([&] { rig.m_Link.Writable(); });
    EXPECT_EQ(rig.m_Sink.m_nSends.load(), 1);
    EXPECT_EQ(rig.Send("next"), CM_OK);
    // "hello" was finished before "next" was accepted; otherwise the peer would read part of one
    // message as the length of another.
    EXPECT_EQ(rig.m_Link.m_strSent, LenMessage("hello") + LenMessage("next"));
}

TEST(CsLenPkgTest, ALengthOfZeroOrAboveTheLimitEndsTheConnection)
{
    // The expected line stops before the pointer, which differs per run. The limit is 16 MiB, so
    // 16777217 is the first length above it, and all ones must print as 4294967295 and not as -1.
    struct Case
    {
        const char* name;
        DWORD length;
        const char* line;
    } const kCases[] = {
        {"zero", 0, "CLenPkgConn::OnReceive PDU length is zero!!! and the connection will be abort, m_pITransport = "},
        {"16 MiB and one byte", CLenPkgConn::kMaxMessageLen + 1,
         "CLenPkgConn::OnReceive PDU length is 16777217 and the connection will be abort, m_pITransport = "},
        {"all ones", 0xFFFFFFFF,
         "CLenPkgConn::OnReceive PDU length is 4294967295 and the connection will be abort, m_pITransport = "},
    };
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        trace.Clear();
        // A bad length ends the connection for good, so each case needs a fresh one.
        CPkgRig<CLenPkgConn> rig;
        rig.Connect();
        // The message before the bad length is still delivered.
        OnNetwork([&] { rig.m_Link.Feed(LenMessage("ok") + PkgBe32(c.length) + "tail"); });
        // The bytes behind the bad length are not delivered: with no valid length there is no
        // telling where the next message begins.
        EXPECT_EQ(rig.m_Sink.Received(), "ok");
        EXPECT_EQ(rig.m_Sink.m_nDisconnects.load(), 1);
        // The two sides get different reasons: the upper layer learns of the invalid PDU, the link
        // is closed with a connect error.
        EXPECT_EQ(rig.m_Sink.m_nReason.load(), CM_ERROR_NETWORK_INVALID_PDU);
        ASSERT_EQ(rig.m_Link.m_vecDisconnects.size(), 1u);
        EXPECT_EQ(rig.m_Link.m_vecDisconnects[0], CM_ERROR_NETWORK_CONNECT_ERROR);
        EXPECT_TRUE(trace.Contains(c.line));
    }
}

TEST(CsPkgConnTest, HandshakeThenOneDataPacketPerSendWithoutAcks)
{
    for (const BOOL bKeepAlive : {FALSE, TRUE}) {
        SCOPED_TRACE(bKeepAlive);
        CPkgRig<CPkgConnClient> rig(bKeepAlive);
        rig.Connect();
        // The request goes out as soon as the link is there: ACK 0, channel 0 and connection type
        // 2.
        EXPECT_EQ(rig.m_Link.m_strSent, PkgConnPdu(1, 0, 0, 2));
        // The requester is told of success only once this response with the same connection type
        // has come in.
        OnNetwork([&] { rig.m_Link.Feed(PkgConnPdu(2, 0, 9, 2)); });
        ASSERT_EQ(rig.m_Connect.m_nReason.load(), CM_OK);
        // Keep-alive adds one bit, 0x20000000, to the type.
        EXPECT_EQ(rig.Type(), bKeepAlive ? 0x30000001u : 0x10000001u);
        rig.m_Link.m_strSent.clear();
        EXPECT_EQ(rig.Send("abc"), CM_OK);
        EXPECT_EQ(rig.m_Link.m_strSent, PkgDataPdu("abc", false));
        OnNetwork([&] {
            // A second response is skipped whole.
            rig.m_Link.Feed(PkgConnPdu(2, 0, 9, 2) + PkgDataPdu("xy", false));
        });
        EXPECT_EQ(rig.m_Sink.Received(), "xy");

        rig.m_Link.m_strSent.clear();
        // The packet has 5 header and 5 payload bytes, so the link stops inside the header, after
        // the type and three bytes of the length.
        rig.m_Link.m_nTake = 4;
        EXPECT_EQ(rig.Send("hello"), CM_OK);
        DWORD dwTaken = 0;
        EXPECT_EQ(rig.Send("again", &dwTaken), CM_ERROR_PARTIAL_DATA);
        EXPECT_EQ(dwTaken, 0u);
        OnNetwork([&] { rig.m_Link.Writable(); });
        EXPECT_EQ(rig.Send("again"), CM_OK);
        EXPECT_EQ(rig.m_Link.m_strSent, PkgDataPdu("hello", false) + PkgDataPdu("again", false));

        // The reason in the peer's disconnect PDU reaches the upper layer unchanged, and just
        // once.
        OnNetwork([&] { rig.m_Link.Feed(PkgDisconnPdu(20003)); });
        EXPECT_EQ(rig.m_Sink.m_nReason.load(), 20003);
        EXPECT_EQ(rig.m_Sink.m_nDisconnects.load(), 1);
    }
}

// A data packet holds what the peer's receive limit of 1 MiB takes, no more.
TEST(CsPkgConnTest, AMessageAboveOneMebibyteIsRefusedWhole)
{
    CPkgRig<CPkgConnClient> rig;
    rig.Connect();
    OnNetwork([&] { rig.m_Link.Feed(PkgConnPdu(2, 0, 9, 2)); });
    ASSERT_EQ(rig.m_Connect.m_nReason.load(), CM_OK);
    rig.m_Link.m_strSent.clear();
    DWORD dwTaken = 0;
    // An invalid argument rather than partial data: waiting for OnSend would not help, since the
    // message can never fit into one packet.
    EXPECT_EQ(rig.Send(std::string(CCsConn::kMaxPDULen + 1, 'b'), &dwTaken), CM_ERROR_INVALID_ARG);
    EXPECT_EQ(dwTaken, 0u);
    EXPECT_EQ(rig.m_Link.m_strSent, "");
    EXPECT_EQ(rig.Send(std::string(CCsConn::kMaxPDULen, 'b')), CM_OK);
    // The limit holds for the payload alone; the 5 header bytes of the long form come on top,
    // 1048581 in all.
    EXPECT_EQ(rig.m_Link.m_strSent.size(), CCsConn::kMaxPDULen + 5);
}

TEST(CsPkgConnTest, WithTheCrcOnTheFieldCoversThePayloadItTravelsWith)
{
    CPkgRig<CPkgConnClient> rig;
    rig.Connect();
    OnNetwork([&] { rig.m_Link.Feed(PkgConnPdu(2, 0, 9, 2)); });
    const std::string key(24, 'k');
    const std::string iv(16, 'i');
    // The options are set after the handshake, so they apply to the packet sent next. Both strings
    // are built with their lengths, because key and IV are binary data.
    OnNetwork([&] {
        BOOL bOn = TRUE;
        CCmString strKey(key.data(), key.size());
        CCmString strIv(iv.data(), iv.size());
        ICmTransport* pTrpt = rig.m_Connect.m_pTransport.Get();
        EXPECT_EQ(pTrpt->SetOption(CM_OPT_TRANSPORT_ENABLE_CRC, &bOn), CM_OK);
        EXPECT_EQ(pTrpt->SetOption(CM_OPT_TRANSPORT_CRC_KEY, &strKey), CM_OK);
        EXPECT_EQ(pTrpt->SetOption(CM_OPT_TRANSPORT_CRC_IV, &strIv), CM_OK);
    });
    rig.m_Link.m_strSent.clear();
    const std::string payload = "payload of the message";
    EXPECT_EQ(rig.Send(payload), CM_OK);
    AES_KEY aesKey{};
    // The same key expanded here, 24 * 8 = 192 bits, gives the keystream the client must have
    // used.
    ASSERT_EQ(AES_set_encrypt_key(reinterpret_cast<const unsigned char*>(key.data()), 24 * 8, &aesKey), 0);
    CCmMessageBlock mb(static_cast<DWORD>(payload.size()), payload.data(), 0, static_cast<DWORD>(payload.size()));
    WORD wField = 0;
    // The field is computed over the bare payload, as the length is passed separately and enters
    // the CRC by itself.
    ASSERT_EQ(CsCalcCrcField(&mb, static_cast<DWORD>(payload.size()), aesKey,
                             reinterpret_cast<const unsigned char*>(iv.data()), wField),
              CM_OK);
    // A field of 0 is what the short form carries without a CRC, so a nonzero value is needed for
    // the comparison to prove something.
    EXPECT_NE(wField, 0);
    // Short form without the ACK field: type, CRC field, 16-bit length, payload.
    EXPECT_EQ(rig.m_Link.m_strSent,
              std::string(1, '\x06') + PkgBe16(wField) + PkgBe16(static_cast<WORD>(payload.size())) + payload);
}

TEST(CsPkgConnTest, TheConnectOutcomeIsToldOnce)
{
    // The clock is replaced before the rigs are made, so that the timers the client starts at its
    // creation already run on it.
    CCmTestClock::Scope clock;
    {
        // A failed base connect leaves the handshake timer nothing to report.
        CPkgRig<CPkgConnClient> rig;
        OnNetwork([&] { rig.m_Base.Indicate(CM_ERROR_NETWORK_SOCKET_ERROR, nullptr); });
        // One second past the 60 s of the handshake, enough for a timer left running to report a
        // second outcome.
        CCmTestClock::AdvanceMs(61000);
        FlushNetwork();
        EXPECT_EQ(rig.m_Connect.m_nReason.load(), CM_ERROR_NETWORK_SOCKET_ERROR);
        EXPECT_EQ(rig.m_Connect.m_nIndications.load(), 1);
    }
    {
        // 60 s from the creation of the client, not from the base connect.
        CPkgRig<CPkgConnClient> rig;
        // Half of the time passes before the link exists and half after: 30 + 30 = 60 s, so the
        // timeout is due. Counted from the base connect it would be due only 30 s later.
        CCmTestClock::AdvanceMs(30000);
        FlushNetwork();
        rig.Connect();
        CCmTestClock::AdvanceMs(30000);
        FlushNetwork();
        EXPECT_EQ(rig.m_Connect.m_nReason.load(), CM_ERROR_NETWORK_CONNECT_TIMEOUT);
        // The timeout also closes the link and gives it the same reason as the requester.
        EXPECT_EQ(rig.m_Link.m_vecDisconnects.front(), CM_ERROR_NETWORK_CONNECT_TIMEOUT);
        OnNetwork([&] { rig.m_Link.Lose(); });
        EXPECT_EQ(rig.m_Connect.m_nIndications.load(), 1);
    }
    {
        CPkgRig<CPkgConnClient> rig;
        rig.Connect();
        // The response names connection type 1 where the request asked for 2, and the client fails
        // the connect instead of accepting the other type.
        OnNetwork([&] { rig.m_Link.Feed(PkgConnPdu(2, 0, 9, 1)); });
        EXPECT_EQ(rig.m_Connect.m_nReason.load(), CM_ERROR_NETWORK_NO_USER_DATA);
        EXPECT_EQ(rig.m_Connect.m_nIndications.load(), 1);
    }
}

TEST(CsPkgConnTest, ARequesterThatClosesInsideTheIndicationHearsNothingMore)
{
    CCmTestClock::Scope clock;
    CPkgRig<CPkgConnClient> rig(TRUE);
    // Closes the transport from within the call that hands it over, so the client must cope with
    // being shut down before its own indication code has returned.
    rig.m_Connect.m_OnIndication = [](CmResult aReason, ICmTransport* aTrpt) {
        if (aReason == CM_OK && aTrpt)
            aTrpt->Disconnect(CM_OK);
    };
    rig.Connect();
    OnNetwork([&] { rig.m_Link.Feed(PkgConnPdu(2, 0, 9, 2)); });
    ASSERT_EQ(rig.m_Connect.m_nIndications.load(), 1);
    ASSERT_EQ(rig.m_Link.m_vecDisconnects.size(), 1u);
    // Refused sends on a closed link are counted as well, so a stray keep-alive would be noticed
    // although its bytes are not recorded.
    const int nSendCalls = rig.m_Link.m_nSendCalls;
    // Past the keep-alive interval and the handshake's 60 s.
    for (int i = 0; i < 62; ++i) {
        // Steps of one second let a timer that starts itself again fire several times on the way;
        // one big jump could hide that.
        CCmTestClock::AdvanceMs(1000);
        FlushNetwork();
    }
    EXPECT_EQ(rig.m_Connect.m_nIndications.load(), 1);
    EXPECT_EQ(rig.m_Link.m_vecDisconnects.size(), 1u);
    EXPECT_EQ(rig.m_Link.m_nSendCalls, nSendCalls);
}

// The link takes two bytes of a packet and then has room again before it
// says so: what follows must not land in the middle of that packet.
TEST(CsPkgConnTest, APacketTheLinkTookInPartIsFinishedBeforeTheNext)
{
    using Rig = CPkgRig<CPkgConnClient>;
    // The first action leaves a packet half sent, the second adds more, and the stream is the
    // exact order of bytes expected. A keep-alive has 5 bytes and leaves 3 behind, the data packet
    // has 10 and leaves 8.
    struct Case
    {
        const char* name;
        std::function<void(Rig&)> first;
        std::function<void(Rig&)> second;
        std::string stream;
    } const kCases[] = {
        {"keep-alive, then data",
         [](Rig&) {
             // Ten seconds without traffic make the client send a keep-alive, type 04 and a zero
             // ACK.
             CCmTestClock::AdvanceMs(10000);
             FlushNetwork();
         },
         [](Rig& r) { EXPECT_EQ(r.Send("abc"), CM_OK); }, std::string("\x04\0\0\0\0", 5) + PkgDataPdu("abc", false)},
        {"data, then disconnect", [](Rig& r) { EXPECT_EQ(r.Send("hello"), CM_OK); },
         [](Rig& r) { OnNetwork([&] { r.m_Connect.m_pTransport->Disconnect(CM_OK); }); },
         PkgDataPdu("hello", false) + PkgDisconnPdu(0)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The clock must be in place before the rig creates the client, or the keep-alive timer
        // would not follow it.
        CCmTestClock::Scope clock;
        Rig rig(TRUE);
        rig.Connect();
        OnNetwork([&] { rig.m_Link.Feed(PkgConnPdu(2, 0, 9, 2)); });
        ASSERT_EQ(rig.m_Connect.m_nReason.load(), CM_OK);
        rig.m_Link.m_strSent.clear();
        rig.m_Link.m_nTake = 2;
        c.first(rig);
        ASSERT_EQ(rig.m_Link.m_strSent.size(), 2u);
        // The limit is lifted directly and not through Writable, so no OnSend arrives. The client
        // still believes the link is full and has to try the held rest first.
        rig.m_Link.m_nTake = -1;
        c.second(rig);
        EXPECT_EQ(rig.m_Link.m_strSent, c.stream);
    }
}

// A cancel during the handshake closes the link and lets the client go: the
// requester hears nothing, and over UDP the connect request is not sent
// again.
TEST(CsPkgConnTest, AfterACancelOverUdpTheRequestIsNotSentAgain)
{
    CCmTestClock::Scope clock;
    // The link reports itself as UDP, the case in which the client repeats an unanswered connect
    // request.
    CPkgRig<CPkgConnClient> rig(FALSE, CCmConnectionManager::CTYPE_UDP);
    rig.Connect();
    EXPECT_EQ(rig.m_Link.m_strSent, PkgConnPdu(1, 0, 0, 2));
    OnNetwork([&] { rig.m_pConnector->CancelConnect(CM_OK); });
    // One close with the reason given to the cancel, even though the handshake was still open.
    EXPECT_EQ(rig.m_Link.m_vecDisconnects, std::vector<CmResult>{CM_OK});
    // Counting calls also catches a repeat that the closed link would refuse and not record.
    const int nSendCalls = rig.m_Link.m_nSendCalls;
    CCmTestClock::AdvanceMs(2000);
    FlushNetwork();
    EXPECT_EQ(rig.m_Link.m_nSendCalls, nSendCalls);
    EXPECT_EQ(rig.m_Connect.m_nIndications.load(), 0);
}

// In the buffered mode with coalescing on, what waits for more data goes out
// on the coalescing timer once the delay has passed.
TEST(CsPkgConnTest, CoalescedDataGoesOutOnItsTimer)
{
    CCmTestClock::Scope clock;
    CPkgRig<CPkgConnClient> rig;
    rig.Connect();
    OnNetwork([&] { rig.m_Link.Feed(PkgConnPdu(2, 0, 9, 2)); });
    ASSERT_EQ(rig.m_Connect.m_nReason.load(), CM_OK);
    // Turns on the buffered mode, sets the send buffer to 0 and lets data wait up to 4096 bytes.
    // The two messages below hold 5 payload bytes, far from that mark, so only the timer can send
    // them.
    OnNetwork([&] {
        ICmTransport* pTrpt = rig.m_Connect.m_pTransport.Get();
        BOOL bOn = TRUE;
        DWORD dwNoBuffer = 0;
        DWORD dwCoalesce = 4096;
        EXPECT_EQ(pTrpt->SetOption(CM_OPT_TRANSPORT_PKG_NEED_BUF, &bOn), CM_OK);
        EXPECT_EQ(pTrpt->SetOption(CM_OPT_TRANSPORT_SEND_BUF_LEN, &dwNoBuffer), CM_OK);
        EXPECT_EQ(pTrpt->SetOption(CM_OPT_TRANSPORT_TCP_NEGATIVE_LEN, &dwCoalesce), CM_OK);
    });
    rig.m_Link.m_strSent.clear();
    EXPECT_EQ(rig.Send("abc"), CM_OK);
    EXPECT_EQ(rig.Send("de"), CM_OK);
    EXPECT_EQ(rig.m_Link.m_strSent, "");
    CCmTestClock::AdvanceMs(100);
    FlushNetwork();
    const std::string& sent = rig.m_Link.m_strSent;
    // Framing is left open here: both messages may share a packet or have one each. What counts is
    // that "abc" has gone out and the stream ends in "de".
    EXPECT_NE(sent.find("abc"), std::string::npos);
    // The size is tested first because size() - 2 would wrap round on an empty string and make
    // substr throw.
    EXPECT_EQ(sent.size() >= 2 ? sent.substr(sent.size() - 2) : sent, "de");
}

// A base OnSend that cannot push out the whole rest of the last message
// still reaches the upper layer; its send is refused until the rest is out.
template <class Client>
void EveryOnSendOfTheLinkReachesTheUpperLayer(bool bHandshake)
{
    CPkgRig<Client> rig;
    rig.Connect();
    // The package client has no transport to send on until the response arrives; the other two are
    // ready at once.
    if (bHandshake)
        OnNetwork([&] { rig.m_Link.Feed(PkgConnPdu(2, 0, 9, 2)); });
    ASSERT_EQ(rig.m_Connect.m_nReason.load(), CM_OK);
    rig.m_Link.m_strSent.clear();
    // One byte goes out now and one more below, after which even the shortest form, "hello"
    // without a frame, still has 3 bytes waiting.
    rig.m_Link.m_nTake = 1;
    EXPECT_EQ(rig.Send("hello"), CM_OK);
    // Room for one more byte only.
    rig.m_Link.m_nTake = 1;
    // OnSend is called on the sink directly, since Writable would lift the limit and let the whole
    // rest out.
    OnNetwork([&] { rig.m_Link.m_pSink->OnSend(&rig.m_Link); });
    EXPECT_EQ(rig.m_Link.m_strSent.size(), 2u);
    EXPECT_EQ(rig.m_Sink.m_nSends.load(), 1);
    // The upper layer was told there may be room, but accepting this now would put it in the
    // middle of the unfinished message.
    EXPECT_EQ(rig.Send("next"), CM_ERROR_PARTIAL_DATA);
    OnNetwork([&] { rig.m_Link.Writable(); });
    EXPECT_EQ(rig.m_Sink.m_nSends.load(), 2);
    EXPECT_EQ(rig.Send("next"), CM_OK);
}

TEST(CsConnConnectorTest, EveryOnSendOfTheLinkReachesTheUpperLayer)
{
    // Each row holds one instantiation of the template above and whether that client needs a
    // handshake, so the same check covers all three kinds.
    struct Case
    {
        const char* name;
        void (*check)(bool);
        bool handshake;
    } const kCases[] = {
        {"CPkgSender", &EveryOnSendOfTheLinkReachesTheUpperLayer<CPkgSender>, false},
        {"CLenPkgConn", &EveryOnSendOfTheLinkReachesTheUpperLayer<CLenPkgConn>, false},
        {"CPkgConnClient", &EveryOnSendOfTheLinkReachesTheUpperLayer<CPkgConnClient>, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        c.check(c.handshake);
    }
}

// The connector is released while its client's base connect is pending;
// the base connector still holds the client and then reports a link. The
// link is closed (the package client hears it break off its handshake) and
// no requester is told anything.
template <class Client>
void ConnectAfterTheConnectorWent(bool bHasHandshake)
{
    CPkgFakeConnector base;
    CPkgFakeTransport link;
    CRecordingConnectSink sink;
    OnNetwork([&] {
        auto* pConnector = new CConnConnectorT<Client>(&base, FALSE);
        pConnector->AddReference();
        pConnector->AsycConnect(&sink, CCmInetAddr("127.0.0.1", 5000));
        // The base connector's sink is the client itself. The extra reference keeps it alive
        // through the rest of the lambda, whatever the connector and the base let go of.
        CCmComAutoPtr<Client> pClient(dynamic_cast<Client*>(base.m_pSink));
        ASSERT_NE(pClient.Get(), nullptr);
        // Gives up the one reference taken above, so the connector goes while the connect is
        // pending.
        pConnector->ReleaseReference();
        base.Indicate(CM_OK, &link);
        // The package client keeps the link until its handshake breaks off, so the link has to be
        // lost; the others have nothing to wait for and close it at once.
        if (bHasHandshake)
            link.Lose();
        else
            EXPECT_EQ(link.m_vecDisconnects, std::vector<CmResult>{CM_OK});
    });
    // The fakes are locals, so queued work that could still touch them is run before they go out
    // of scope.
    FlushNetwork();
    EXPECT_TRUE(link.m_bClosed);
    EXPECT_EQ(link.m_pSink, nullptr);
    // The sink was known only through the connector, and with that gone neither success nor loss
    // may reach it.
    EXPECT_EQ(sink.m_nIndications.load(), 0);
}

// The flag says which clients have a handshake, and the scoped trace names the client, as a
// failure inside the template would not.
TEST(CsConnConnectorTest, AClientWhoseConnectorWentClosesTheLinkAndTellsNobody)
{
    {
        SCOPED_TRACE("CPkgSender");
        ConnectAfterTheConnectorWent<CPkgSender>(false);
    }
    {
        SCOPED_TRACE("CLenPkgConn");
        ConnectAfterTheConnectorWent<CLenPkgConn>(false);
    }
    {
        SCOPED_TRACE("CPkgConnClient");
        ConnectAfterTheConnectorWent<CPkgConnClient>(true);
    }
}

TEST(CsConnConnectorTest, EachConnectMakesAFreshClientWithTheSameKeepAlive)
{
    CPkgFakeConnector base;
    CRecordingConnectSink sink;
    OnNetwork([&] {
        CCmComAutoPtr<CPkgConnConnector> pConnector(new CPkgConnConnector(&base, TRUE));
        EXPECT_TRUE(pConnector->IsConnector());
        // Before any connect a cancel only reaches the base connector.
        pConnector->CancelConnect(CM_OK);
        EXPECT_EQ(base.m_nCancels, 1);
        pConnector->AsycConnect(&sink, CCmInetAddr("127.0.0.1", 5000));
        // Read now, because the second connect replaces the sink the base holds. The first client
        // is not touched after that, only its address is compared.
        CPkgConnClient* pFirst = dynamic_cast<CPkgConnClient*>(base.m_pSink);
        pConnector->AsycConnect(&sink, CCmInetAddr("127.0.0.1", 5001));
        CPkgConnClient* pSecond = dynamic_cast<CPkgConnClient*>(base.m_pSink);
        ASSERT_NE(pFirst, nullptr);
        ASSERT_NE(pSecond, nullptr);
        EXPECT_NE(pFirst, pSecond);
        EXPECT_EQ(base.m_nConnects, 2);
        // The peer address follows the latest connect.
        EXPECT_EQ(pConnector->GetPeerAddr().GetPort(), 5001);
        BOOL bKeepAlive = FALSE;
        // Asked of the second client, so the flag given to the connector was not used up by the
        // first.
        EXPECT_EQ(pSecond->GetOption(CM_OPT_TRANSPORT_PKG_NEED_KEEPALIVE, &bKeepAlive), CM_OK);
        EXPECT_TRUE(bKeepAlive);
        // A cancel with a client pending still reaches the base connector, and it tells the
        // requester nothing, as the last check confirms.
        pConnector->CancelConnect(CM_OK);
        EXPECT_EQ(base.m_nCancels, 2);
    });
    FlushNetwork();
    EXPECT_EQ(sink.m_nIndications.load(), 0);
}

} // namespace
