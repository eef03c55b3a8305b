// Encrypted voice between two clients through the fake MCS, which relays
// each voice PDU to the other bound data link: both links go over TLS on
// port 443 (this program's namespace lets the peer listen there), payloads
// leave enciphered after their 17-byte clear head with the record flag's bit
// 0x100, and each client deciphers the other's with key version 1 (the
// older server generation) and 2 (the newer, IV from the meeting numbers).
// A key announcement (81) replaces one client's cipher. Also: links reset
// too often (20017) send every later connection over TLS.
#include <gtest/gtest.h>

#include <cstdlib>

#include "session/client/MmClientSession.h"
#include "session/client/tests/MmMediaTestSide.h"
#include "session/transport/CmTransportOpenSsl.h"

namespace {

class MmVoiceCipherTest : public CMmPeerTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Pki.Make());
        m_Home.WriteSettings("[Tls]\nCaFile=" + m_Pki.Ca() + "\n");
        CCmTransportOpenSsl::ResetContext();
        // Key version 1 carries no IV of its own.
        setenv("RVN_CRYPTO_DEFAULT_IV", "000102030405060708090a0b0c0d0e0f", 1);
        StartPeers({"--tls", "127.0.0.2", "443", m_Pki.Cert(), m_Pki.Key(), "--bind", "127.0.0.2"});
        AnswerDirect("127.0.0.2");
        m_Mcs.Command("bind 0");
    }
    void TearDown() override
    {
        CMmPeerTest::TearDown();
        SetServerType_RL(0);
        unsetenv("RVN_CRYPTO_DEFAULT_IV");
        CCmTransportOpenSsl::ResetContext();
    }

    IMmClientSession* Bound(CMmMediaSink& aSink, int32_t lServerType, BYTE cEncrypt = 2)
    {
        IMmClientSession* pSess = Create(8, aSink);
        MmHost([&] { pSess->SetServerType(lServerType); });
        // Up to a minute of the clock: on a loaded machine each of its steps
        // may pass before the links come up.
        EXPECT_TRUE(MmJoinUntilBound(pSess, aSink, m_Kdt.Port(), cEncrypt, "RandomNumberText", 60)) << aSink.Dump();
        return pSess;
    }

    static void Send(IMmClientSession* pSess, DWORD channel, const std::string& aData)
    {
        MmHost([&] {
            EXPECT_EQ(pSess->SendData(CMmSID(channel), 1, 1, 0, 0, static_cast<DWORD>(aData.size()),
                                      reinterpret_cast<BYTE*>(const_cast<char*>(aData.data())), 0x2, 0),
                      CM_OK);
        });
    }

    // Relaying starts once the peer has read the command.
    void Relay()
    {
        m_Mcs.Command("relay others");
        ASSERT_NE(m_Mcs.WaitLine("done relay"), "");
    }

    // The next voice PDU the peer saw with this channel, as hex.
    std::string NextVoice(DWORD channel)
    {
        const std::string prefix = "pdu tls 72 " + HexOf("\x48\x01" + MmBe32(channel));
        for (std::string line = m_Mcs.WaitLine("pdu tls 72 "); !line.empty(); line = m_Mcs.WaitLine("pdu tls 72 ")) {
            if (line.rfind(prefix, 0) == 0)
                return line.substr(11);
        }
        return std::string();
    }

    // Both directions of a relayed exchange, checked on the wire and at the sinks.
    void Exchange(IMmClientSession* pA, CMmMediaSink& aSinkA, IMmClientSession* pB, CMmMediaSink& aSinkB)
    {
        const std::string spoken = "seventeen clear b" "ytes, then the enciphered rest";
        Send(pA, 61, spoken);
        const std::string wire = NextVoice(61);
        ASSERT_FALSE(wire.empty());
        // Record flag 0x0102: the caller's bits and the cipher's.
        EXPECT_EQ(wire.substr(2 * 7, 4), "0102") << wire;
        const std::string packet = wire.substr(2 * 23);
        EXPECT_EQ(packet.substr(0, 34), HexOf(spoken.substr(0, 17)));
        EXPECT_EQ(packet.find(HexOf(spoken.substr(17))), std::string::npos) << packet;
        ASSERT_TRUE(aSinkB.WaitFor("data 61 1 2 0 " + HexOf(spoken))) << aSinkB.Dump();
        Send(pB, 62, "and back again, some bytes longer than seventeen");
        ASSERT_TRUE(aSinkA.WaitFor("data 62 1 2 0 " + HexOf("and back again, some bytes longer than seventeen")))
            << aSinkA.Dump();
        // A payload inside the clear head goes as it is, still flagged.
        Send(pA, 63, "short");
        const std::string shortWire = NextVoice(63);
        EXPECT_EQ(shortWire.substr(2 * 7, 4), "0102") << shortWire;
        EXPECT_EQ(shortWire.substr(2 * 19), HexOf(MmBe32(5) + "short"));
        ASSERT_TRUE(aSinkB.WaitFor("data 63 1 2 0 " + HexOf("short"))) << aSinkB.Dump();
    }

    CMmTestPki m_Pki;
    CmTestSettingsHome m_Home;
};

TEST_F(MmVoiceCipherTest, TwoClientsDecipherEachOtherWithKeyVersionOneAndAnAnnouncedKey)
{
    CMmMediaSink& a = m_Sinks[0];
    CMmMediaSink& b = m_Sinks[1];
    IMmClientSession* pA = Bound(a, 0);
    IMmClientSession* pB = Bound(b, 0);
    Relay();
    // Encrypted: the command links and the data links all went over TLS.
    m_Mcs.WaitLine("nothing more", 300);
    for (const std::string& line : m_Mcs.Seen())
        EXPECT_NE(line, "conn tcp");
    ASSERT_NO_FATAL_FAILURE(Exchange(pA, a, pB, b));

    // The server announces new key material for A's session: A's cipher is
    // replaced, so B no longer reads what A sends.
    const std::string iv(16, '\x5a');
    const auto announce = [&](DWORD sess) {
        m_Mcs.Command("send " + HexOf("\x51" + MmBe32(sess) + MmBe32(1) + MmBe16(2) + MmBe32(1) + MmBe16(9) +
                                      "NewRandom" + MmBe32(1) + MmBe16(16) + iv));
    };
    announce(a.SessionId());
    ASSERT_TRUE(a.WaitFor("encryptinfo 2 NewRandom")) << a.Dump();
    EXPECT_FALSE(b.Has("encryptinfo 2 NewRandom"));
    const std::string later = "spoken after the announcement, well past the head";
    Send(pA, 64, later);
    ASSERT_FALSE(NextVoice(64).empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(b.Has("data 64 1 2 0 " + HexOf(later))) << b.Dump();
    // Once B has the same announcement they understand each other again.
    announce(b.SessionId());
    ASSERT_TRUE(b.WaitFor("encryptinfo 2 NewRandom")) << b.Dump();
    Send(pA, 65, later);
    ASSERT_TRUE(b.WaitFor("data 65 1 2 0 " + HexOf(later))) << b.Dump();
}

TEST_F(MmVoiceCipherTest, TwoClientsOfTheNewerGenerationUseKeyVersionTwo)
{
    CMmMediaSink& a = m_Sinks[0];
    CMmMediaSink& b = m_Sinks[1];
    IMmClientSession* pA = Bound(a, 1);
    IMmClientSession* pB = Bound(b, 1);
    Relay();
    ASSERT_NO_FATAL_FAILURE(Exchange(pA, a, pB, b));
    // A client of the older generation derives another key: it cannot read them.
    CMmMediaSink& c = m_Sinks[2];
    IMmClientSession* pC = Bound(c, 0);
    (void)pC;
    const std::string spoken = "only the newer generation reads this one";
    Send(pA, 66, spoken);
    ASSERT_TRUE(b.WaitFor("data 66 1 2 0 " + HexOf(spoken))) << b.Dump();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(c.Has("data 66 1 2 0 " + HexOf(spoken))) << c.Dump();
}

TEST_F(MmVoiceCipherTest, LinksResetTooOftenSendEveryLaterConnectionOverTls)
{
    CMmMediaSink& a = m_Sinks[0];
    const int64_t start = CCmTestClock::Current()->m_nTickUs.load();
    IMmClientSession* pA = Bound(a, 0, 0);
    // The join moves the test clock on while it waits; on a loaded machine
    // it may pass the 5 s for which a TCP command link is held back beside
    // TLS before TLS came up, and then either may carry the join.
    const bool raced = CCmTestClock::Current()->m_nTickUs.load() - start >= 5000000;
    m_Mcs.WaitLine("nothing more", 300);
    // Unencrypted: the command link (the join) took TLS at once, the data
    // link (its bind) TCP.
    bool joinTls = false, joinTcp = false, bindTcp = false;
    for (const std::string& line : m_Mcs.Seen()) {
        joinTls = joinTls || line.rfind("pdu tls 205 ", 0) == 0 || line.rfind("pdu tls 49 ", 0) == 0;
        joinTcp = joinTcp || line.rfind("pdu tcp 205 ", 0) == 0 || line.rfind("pdu tcp 49 ", 0) == 0;
        bindTcp = bindTcp || line.rfind("pdu tcp 21 ", 0) == 0 || line.rfind("pdu tcp 210 ", 0) == 0;
    }
    EXPECT_TRUE(joinTls || (raced && joinTcp));
    EXPECT_TRUE(raced || !joinTcp);
    EXPECT_TRUE(bindTcp);
    TrvTraceDoubleClient trace;
    // The server cuts the links again and again; each comes back a second
    // later, until the reliable connection gives up with 20017. (The waits
    // end with the lines; their length only counts on a loaded machine.)
    for (int i = 0; i < 12 && !trace.Contains("GotoSSL"); ++i) {
        m_Mcs.Command("mode drop");
        m_Mcs.WaitLine("closed ", 10000);
        MmHost([] {});
        CCmTestClock::AdvanceMs(1000);
        m_Mcs.WaitLine("conn ", 10000);
    }
    ASSERT_TRUE(trace.Contains("GotoSSL")) << TraceLines(trace, "OnDisconnect");
    ASSERT_TRUE(a.WaitFor("leave 65002 65002 " + std::to_string(a.SessionId()))) << a.Dump();
    const size_t seen = m_Mcs.Seen().size();
    const std::string bound = "status " + std::to_string(a.SessionId()) + " 55005";
    a.Clear();
    bool rebound = false;
    for (int i = 0; i < 60 && !rebound; ++i) {
        MmHost([] {});
        CCmTestClock::AdvanceMs(1000);
        rebound = a.WaitFor(bound, 300);
    }
    ASSERT_TRUE(rebound) << a.Dump();
    m_Mcs.WaitLine("nothing more", 300);
    for (size_t i = seen; i < m_Mcs.Seen().size(); ++i)
        EXPECT_NE(m_Mcs.Seen()[i], "conn tcp") << i;
    (void)pA;
}

} // namespace
