// Rebuilds of a bound playback data link on the fake MCS over real TCP: the
// new link takes over and the old one closes; a second request while one
// runs starts nothing; a rebuild without a user id binds nothing and
// reports nothing; a refused protocol-changing rebuild takes the link down.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "session/client/MmRebuildEngine.h"
#include "session/client/tests/MmDataLinkTestSide.h"
#include "session/transport/CmConnectionManager.h"

using namespace _NEWCS_;
using namespace mmdatalink;

namespace {

CsRebuildSessInfo Who(DWORD aUser, BOOL bProtChange = FALSE)
{
    CsRebuildSessInfo info;
    info.m_user_id = aUser;
    info.m_sess_id = 1001;
    info.m_sess_conf_id = 77;
    info.m_client_ver = 0x001B0000;
    info.m_sess_type = 16;
    info.m_prot_change = bProtChange;
    return info;
}

} // namespace

TEST(MmDataRebuildTest, APlaybackLinkIsRebuiltBesideTheOldOne)
{
    CMmFakeMcs mcs;
    ASSERT_TRUE(mcs.Start());
    mcs.Command("bind 0");
    CSessionSide side;
    side.UsePlaybackBind();
    const CCmInetAddr addr("127.0.0.1", mcs.Port());
    std::unique_ptr<CMmDataTransportProxy> pProxy(MmConnectPlaybackProxy(side, addr));
    EXPECT_EQ(mcs.WaitLine("bind "), "bind 2001 1001 77");
    ASSERT_TRUE(side.WaitFor("bind 22 0 0"));
    CMmRebuildEngine* pEngine = nullptr;
    MmHost([&] {
        ASSERT_TRUE(pProxy->HasBinded());
        EXPECT_EQ(pProxy->Rebuild(addr, addr, addr, 0, FORCE_CONNTYPE_NONE, 0, nullptr, Who(2001), FALSE, CCmString()),
                  CM_OK);
        pEngine = pProxy->GetMainDataTpt()->GetRebuildEngine();
        ASSERT_NE(pEngine, nullptr);
        EXPECT_EQ(pEngine->GetBuildStatus(), static_cast<DWORD>(CMmRebuildEngine::BUILD_CONNECTING));
        EXPECT_FALSE(pProxy->RebuildingByProtChange());
        // One rebuild at a time: the second request starts nothing.
        EXPECT_EQ(pProxy->Rebuild(addr, addr, addr, 0, FORCE_CONNTYPE_NONE, 0, nullptr, Who(2001), FALSE, CCmString()),
                  CM_OK);
        EXPECT_EQ(pProxy->GetMainDataTpt()->GetRebuildEngine(), pEngine);
    });
    // The playback rebuild binds with the same type-21 request on a new link.
    EXPECT_EQ(mcs.WaitLine("conn tcp"), "conn tcp");
    EXPECT_EQ(mcs.WaitLine("bind "), "bind 2001 1001 77");
    ASSERT_TRUE(side.WaitFor("rebuilt 2001 0 255"));
    EXPECT_EQ(mcs.WaitLine("closed tcp"), "closed tcp");
    MmHost([&] {
        EXPECT_FALSE(pProxy->GetMainDataTpt()->IsRebuilding());
        EXPECT_TRUE(pProxy->HasBinded());
        BYTE kind = 9;
        EXPECT_EQ(pProxy->GetTransptType(kind), CM_OK);
        EXPECT_EQ(kind, 1);
    });
    EXPECT_EQ(Dispatch(pProxy.get(), Pdu("33aa")), CM_OK);
    EXPECT_EQ(mcs.WaitLine("pdu tcp 51 "), "pdu tcp 51 33aa");
    mcs.Command("senddata 27bb");
    ASSERT_TRUE(side.WaitFor("rvn2 bb"));

    // Without a user id the new link is opened, sends no bind and goes;
    // nothing is reported.
    MmHost([&] {
        EXPECT_EQ(pProxy->Rebuild(addr, addr, addr, 0, FORCE_CONNTYPE_NONE, 0, nullptr, Who(0), FALSE, CCmString()),
                  CM_OK);
    });
    EXPECT_EQ(mcs.WaitLine("conn tcp"), "conn tcp");
    EXPECT_EQ(mcs.WaitLine("closed tcp"), "closed tcp");
    MmHost([&] { EXPECT_FALSE(pProxy->GetMainDataTpt()->IsRebuilding()); });
    EXPECT_EQ(side.Lines().back(), "rvn2 bb");

    // A protocol-changing rebuild that the server refuses takes the link down.
    mcs.Command("bind 5");
    MmHost([&] {
        EXPECT_EQ(pProxy->Rebuild(addr, addr, addr, 0, FORCE_CONNTYPE_NONE, 0, nullptr, Who(2001, TRUE), FALSE,
                                  CCmString()),
                  CM_OK);
        EXPECT_TRUE(pProxy->RebuildingByProtChange());
    });
    EXPECT_EQ(mcs.WaitLine("bind "), "bind 2001 1001 77");
    ASSERT_TRUE(side.WaitFor("disconnect 0"));
    const std::vector<std::string> lines = side.Lines();
    EXPECT_EQ(lines[lines.size() - 2], "rebuilt 2001 10001 255");
    MmHost([&] {
        EXPECT_EQ(pProxy->GetMainDataTpt(), nullptr);
        EXPECT_FALSE(pProxy->HasBinded());
        pProxy.reset();
    });
    MmFlushNetwork();
}
