// Legs that go to port 443 whatever the port named: the KDT over HTTPS and
// the command transport's SSL candidate. The program enters a user and
// network namespace of its own before anything starts, with its loopback
// up, so its peers can listen on port 443 of 127.0.0.1 and 127.0.0.2.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cstring>
#include <fstream>

#include "session/client/MmClientSession.h"
#include "session/client/tests/MmSessionTestHost.h"
#include "session/http/CmHttpProxyInfoGetter.h"
#include "session/http/CmHttpProxyManager.h"
#include "session/transport/CmTransportOpenSsl.h"
#include "toolkit/CmTestClock.h"

namespace {

// Before main, while the process has a single thread.
std::string EnterNamespace()
{
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
        return "unshare: " + std::string(strerror(errno));
    std::ofstream("/proc/self/setgroups") << "deny";
    std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
    std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq ifr = {};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    if (fd < 0 || ioctl(fd, SIOCGIFFLAGS, &ifr) != 0)
        return "SIOCGIFFLAGS failed";
    ifr.ifr_flags = static_cast<short>(ifr.ifr_flags | IFF_UP);
    const int rc = ioctl(fd, SIOCSIFFLAGS, &ifr);
    close(fd);
    return rc == 0 ? std::string() : "SIOCSIFFLAGS failed";
}

const std::string s_strNamespace = EnterNamespace();

::testing::Environment* const s_pHostEnvironment = ::testing::AddGlobalTestEnvironment(new CMmTestHostEnvironment);

using _NEWCS_::CMmClientSession;


class MmPort443Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(s_strNamespace, "");
        ASSERT_TRUE(m_Pki.Make());
        m_Home.WriteSettings("[Tls]\nCaFile=" + m_Pki.Ca() + "\n");
        CCmTransportOpenSsl::ResetContext();
    }
    void TearDown() override
    {
        std::vector<IMmClientSession*> sessions = {m_pSess};
        MmDestroySessions(sessions);
        m_pClock.reset();
    }

    void CreateAndJoin(MM_SESSION_TYPE aType)
    {
        m_pSess = MmCreateSession(aType, &m_Sink, 0);
        ASSERT_NE(m_pSess, nullptr);
        // The port named is not the one used: an HTTPS KDT is reached on 443.
        MmHost([&] { ASSERT_EQ(MmJoinWithTicket(m_pSess, 8443), CM_OK); });
    }

    // Lives until the sessions are gone: what they left on a timer goes on this clock.
    std::unique_ptr<CCmTestClock::Scope> m_pClock;
    CMmTestPki m_Pki;
    CmTestSettingsHome m_Home;
    CMmRecordingSink m_Sink;
    IMmClientSession* m_pSess = nullptr;
};

TEST_F(MmPort443Test, HttpsKdtThenSslToTheMcsAtOnce)
{
    m_pClock.reset(new CCmTestClock::Scope);
    CMmFakeKdt kdt;
    ASSERT_TRUE(kdt.Start({"--bind", "127.0.0.1", "443", "--tls", m_Pki.Cert(), m_Pki.Key()}));
    CMmFakeMcs mcs;
    ASSERT_TRUE(mcs.Start({"--tls", "127.0.0.2", "443", m_Pki.Cert(), m_Pki.Key(), "--bind", "127.0.0.2"}));
    kdt.Answer("200\nhttp://127.0.0.2:" + std::to_string(mcs.Port()) + "/mcs?sequenceid=42");
    CreateAndJoin(8);
    EXPECT_EQ(kdt.NextGet(), "/trvma.smi?ticket=TK&mcsip=&version=50594304");
    ASSERT_TRUE(m_Sink.WaitFor("status 0 55001")) << m_Sink.Dump();
    TrvTraceDoubleClient trace;
    EXPECT_EQ(mcs.WaitLine("conn "), "conn tls") << ::testing::PrintToString(mcs.Seen())
                                                  << TraceLines(trace, "onnect");
    // SSL wins at once and carries the join; the TCP candidate, held back
    // five seconds, is cancelled and never shows.
    EXPECT_EQ(mcs.WaitLine("join "), "join 1 8");
    EXPECT_EQ(mcs.Seen()[mcs.Seen().size() - 2].rfind("pdu tls 205 ", 0), 0u);
    ASSERT_TRUE(m_Sink.WaitFor("join 0 0 1001 2001")) << m_Sink.Dump();
    // The clock stays: from here on the voice data link's candidates (TCP
    // two seconds after UDP) would connect too.
    MmHost([] {});
    EXPECT_EQ(mcs.WaitLine("conn ", 500), "");
    EXPECT_EQ(m_Sink.m_nOffHost.load(), 0);
}

TEST_F(MmPort443Test, AnUntrustedKdtGetsNoRequest)
{
    CMmFakeKdt kdt;
    ASSERT_TRUE(kdt.Start({"--bind", "127.0.0.1", "443", "--tls", m_Pki.StrangerCert(), m_Pki.StrangerKey()}));
    kdt.Answer("200\nhttp://127.0.0.2:1/mcs?sequenceid=42");
    CreateAndJoin(8);
    ASSERT_TRUE(m_Sink.WaitFor("join 65002 65002 0 0")) << m_Sink.Dump();
    EXPECT_FALSE(m_Sink.Has("status 0 55000"));
    EXPECT_EQ(kdt.NextGet(300), "");
}

} // namespace
