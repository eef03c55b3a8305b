// A recording-playback session carried from the join to its bound data
// transport against the fake MCS over real TCP: the bind request and
// response, the ready state, received data through the session manager's
// routing, and a refused bind sending the session back through a leave.
#include <gtest/gtest.h>

#include "session/client/MmClientSession.h"
#include "session/client/MmClientSessionManager.h"
#include "session/client/MmDataTransportProxy.h"
#include "session/client/tests/MmMediaTestSide.h"
#include "toolkit/CmTestClock.h"

namespace {

using _NEWCS_::CMmClientSession;

::testing::Environment* const s_pHostEnvironment = ::testing::AddGlobalTestEnvironment(new CMmTestHostEnvironment);

using CDataSink = CMmMediaSink;

class MmDataPathTest : public CMmFakePeersTest
{
protected:
    // A playback session joined on the fake MCS, its data transport connecting.
    IMmClientSession* JoinPlayback(CDataSink& aSink)
    {
        IMmClientSession* pSess = JoinOnFakes(16, aSink);
        // The data link of a playback session is TCP, held back 2 s.
        MmHost([] {});
        CCmTestClock::AdvanceMs(2000);
        EXPECT_NE(m_Mcs.WaitLine("conn tcp"), "");
        return pSess;
    }

    static CMmClientSession* Impl(IMmClientSession* p) { return static_cast<CMmClientSession*>(p); }
};

TEST_F(MmDataPathTest, APlaybackSessionBindsItsDataTransportAndReceivesData)
{
    CDataSink& sink = m_Sinks.Make<CDataSink>();
    m_Mcs.Command("bind 0");
    IMmClientSession* pSess = JoinPlayback(sink);
    // Bind request 21: user, session, the conference of the join response.
    EXPECT_EQ(m_Mcs.WaitLine("bind "), "bind 2001 1001 77");
    ASSERT_TRUE(sink.WaitFor("status 1001 55005")) << sink.Dump();
    EXPECT_TRUE(sink.Has("status 1001 55004"));
    EXPECT_TRUE(sink.Has("tpttype 1")); // TCP
    MmHost([&] {
        EXPECT_EQ(Impl(pSess)->m_dwSessionStatus, static_cast<DWORD>(MM_SESS_STATUS_BOUND));
        ASSERT_EQ(Impl(pSess)->m_data_tpts.size(), 1u);
        EXPECT_TRUE(Impl(pSess)->m_data_tpts.front()->HasBinded());
        EXPECT_EQ(Impl(pSess)->m_data_tpts.front()->GetAppDataType(), 1u);
    });

    // Playback data of this session reaches its sink; another session id does not.
    m_Mcs.Command("senddata " + HexOf("\x27" + MmBe32(4711) + MmBe16(3) + "xyz"));
    m_Mcs.Command("senddata " + HexOf("\x27" + MmBe32(1001) + MmBe16(5) + "hello"));
    ASSERT_TRUE(sink.WaitFor("data 1001 0 0 0 " + HexOf("hello"))) << sink.Dump();
    EXPECT_FALSE(sink.Has("data 4711 0 0 0 " + HexOf("xyz")));

    // Playback commands go out as type 51 on the command link; media data is
    // not what a playback session sends.
    MmHost([&] {
        BYTE cmd[] = {'p', 'l', 'a', 'y'};
        EXPECT_EQ(pSess->SendPlayCommand(CMmSID(555), 1, 4, cmd, 1), CM_OK);
        EXPECT_EQ(pSess->SendPlayCommand(CMmSID(555), 1, 4, nullptr, 1), CM_ERROR_FAILURE);
        EXPECT_NE(pSess->SendData(CMmSID(555), 1, 1, 0, 0, 4, cmd, 0, 0), CM_OK);
    });
    EXPECT_EQ(m_Mcs.WaitLine("pdu tcp 51 "),
              "pdu tcp 51 " + HexOf("\x33\x01" + MmBe32(555) + MmBe32(77) + MmBe16(1) + MmBe16(4) + "play" + MmBe32(1001)));
    EXPECT_EQ(sink.m_nOffHost.load(), 0);
}

TEST_F(MmDataPathTest, ARefusedBindLeavesAndReconnects)
{
    CDataSink& sink = m_Sinks.Make<CDataSink>();
    m_Mcs.Command("bind 5");
    JoinPlayback(sink);
    EXPECT_EQ(m_Mcs.WaitLine("bind "), "bind 2001 1001 77");
    // Leave request 13 for the joined session, then the loss notice.
    EXPECT_EQ(m_Mcs.WaitLine("pdu tcp 13"), "pdu tcp 13 " + HexOf("\x0d" + MmBe32(1001) + MmBe32(77) + MmBe32(0)));
    ASSERT_TRUE(sink.WaitFor("leave 65002 65002 1001")) << sink.Dump();
    EXPECT_FALSE(sink.Has("status 1001 55005"));
}

TEST_F(MmDataPathTest, AVoiceSessionGoneWhileItsDataLinkConnects)
{
    // Voice binds with the extended request over the UDP candidate first; the
    // session goes before any answer, and its links go with it.
    CDataSink& sink = m_Sinks.Make<CDataSink>();
    IMmClientSession* pSess = JoinOnFakes(8, sink);
    MmHost([&] {
        EXPECT_EQ(Impl(pSess)->m_dwSessionStatus, static_cast<DWORD>(MM_SESS_STATUS_DATA_CONNECTING));
        ASSERT_EQ(Impl(pSess)->m_data_tpts.size(), 1u);
        EXPECT_EQ(Impl(pSess)->m_data_tpts.front()->GetAppDataType(), 2u);
    });
    MmDestroySessions(m_Sessions);
    EXPECT_FALSE(sink.Has("status 1001 55005"));
}

} // namespace
