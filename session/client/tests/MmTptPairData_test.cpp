// The data half of the transport-pair registry: data transports handed out
// per data port and application data type, shared between session types,
// released by count, found by type or by their command transport, and the
// one-protocol check of a pair.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/client/MmClientSessionManager.h"
#include "session/client/MmCommandTransport.h"
#include "session/client/tests/MmDataLinkTestSide.h"

using namespace _NEWCS_;
using mmdatalink::CFakeTransport;

namespace {

std::string Describe(const DataTptAtContents& aAt, const std::vector<CMmDataTransportProxy*>& aKnown)
{
    std::string out;
    for (const DataTptAt& at : aAt) {
        std::string name = "new";
        for (size_t i = 0; i < aKnown.size(); ++i) {
            if (aKnown[i] == at.m_ptpt)
                name = "#" + std::to_string(i);
        }
        out += (at.m_new_created ? "+" : "=") + name + "/" +
               std::to_string(at.m_ptpt ? at.m_ptpt->GetAppDataType() : 0) + " ";
    }
    return out;
}

} // namespace

TEST(MmTptPairDataTest, SharingByPortAndTypeReleaseAndLookups)
{
    MmHost([] {
        CseTptManger reg;
        BOOL bNew = FALSE;
        CMmCommandTransport* pCmd = reg.GetCmdTpt(8, "10.0.0.1", 7000, nullptr, bNew, 0);
        ASSERT_NE(pCmd, nullptr);
        ASSERT_EQ(reg.GetCmdTpt(4, "10.0.0.1", 7000, nullptr, bNew, 0), pCmd);
        DWORD forced = 9;

        // Errors create nothing.
        DataTptAtContents at;
        EXPECT_EQ(reg.GetDataTpt(8, nullptr, 9000, 1, nullptr, at, forced, 0), CM_ERROR_FAILURE);
        EXPECT_EQ(reg.GetDataTpt(8, pCmd, 9000, 0, nullptr, at, forced, 0), CM_ERROR_FAILURE);
        DataTptAtContents voice;
        ASSERT_EQ(reg.GetDataTpt(8, pCmd, 9000, 1, nullptr, voice, forced, 0), CM_OK);
        EXPECT_EQ(reg.GetDataTpt(8, pCmd, 9000, 1, nullptr, voice, forced, 0), CM_ERROR_FAILURE);
        EXPECT_EQ(forced, 0u);
        ASSERT_EQ(voice.size(), 1u);
        CMmDataTransportProxy* p1 = voice.front().m_ptpt;

        // Another type on the same port: the served type is shared first, then one new per bit.
        DataTptAtContents video;
        ASSERT_EQ(reg.GetDataTpt(4, pCmd, 9000, 0x3, nullptr, video, forced, 0), CM_OK);
        EXPECT_EQ(Describe(video, {p1}), "=#0/1 +new/2 ");
        CMmDataTransportProxy* p2 = video.back().m_ptpt;
        // Another port: new ones even for served types.
        DataTptAtContents other;
        ASSERT_EQ(reg.GetDataTpt(16, pCmd, 9001, 0x5, nullptr, other, forced, 0), CM_OK);
        EXPECT_EQ(Describe(other, {p1, p2}), "+new/1 +new/4 ");
        EXPECT_EQ(reg.GetAllDataTptNums(), 4u);

        EXPECT_EQ(reg.find_its_data_tpt(pCmd, 2), p2);
        EXPECT_EQ(reg.find_its_data_tpt(pCmd, 3), nullptr);
        EXPECT_EQ(reg.find_its_data_tpt(pCmd, 0), nullptr);
        EXPECT_EQ(reg.find_corresponding_cmd_tpt(p2), pCmd);
        EXPECT_EQ(reg.find_corresponding_cmd_tpt(nullptr), nullptr);

        // The video session lets go: the shared voice transport stays, its own goes.
        TypeDataTpts videoHeld = {video.front().m_ptpt, video.back().m_ptpt, nullptr};
        reg.ReleaseTptPair(4, pCmd, videoHeld);
        EXPECT_EQ(reg.GetAllDataTptNums(), 3u);
        EXPECT_EQ(reg.find_corresponding_cmd_tpt(p1), pCmd);
        EXPECT_EQ(reg.find_its_data_tpt(pCmd, 2), nullptr);
        // The last holder of the command transport takes the pair and every data transport with it.
        reg.ReleaseTptPair(8, pCmd, TypeDataTpts{p1});
        EXPECT_EQ(reg.GetPairCount(), 0u);
        EXPECT_EQ(reg.GetAllDataTptNums(), 0u);
    });
    CMmTestHost::Instance().Drain();
}

TEST(MmTptPairDataTest, OneProtocolPerPair)
{
    struct Case
    {
        std::vector<DWORD> others; // transport type words of the other data transports; 0: not connected
        DWORD connecting;
        BOOL consistent;
        int rebuilding; // the other one in a rebuild that changes its protocol, or -1
    };
    const DWORD U = CCmConnectionManager::CTYPE_UDP;
    const DWORD T = CCmConnectionManager::CTYPE_TCP;
    const std::vector<Case> cases = {
        {{U, T}, U, FALSE, -1}, {{U, U}, T, FALSE, -1}, {{U, U}, U, TRUE, -1}, {{T, 0}, T, TRUE, -1},
        {{}, U, TRUE, -1},      {{U, T}, U, TRUE, 1},   {{U, T}, T, TRUE, 0},
    };
    for (const Case& c : cases) {
        MmHost([&] {
            CseTptManger reg;
            BOOL bNew = FALSE;
            CMmCommandTransport* pCmd = reg.GetCmdTpt(8, "10.0.0.1", 7000, nullptr, bNew, 0);
            std::vector<CFakeTransport> fakes(c.others.size() + 1);
            std::vector<CMmDataTransportProxy*> proxies;
            for (size_t i = 0; i <= c.others.size(); ++i) {
                DataTptAtContents at;
                DWORD forced = 0;
                ASSERT_EQ(reg.GetDataTpt(8, pCmd, static_cast<WORD>(9000 + i), 1, nullptr, at, forced, 0), CM_OK);
                CMmDataTransportProxy* p = at.front().m_ptpt;
                const DWORD word = i < c.others.size() ? c.others[i] : c.connecting;
                const CCmInetAddr nowhere("127.0.0.1", 9);
                p->Connect(nowhere, nowhere, nowhere, 0, FORCE_CONNTYPE_NONE, FALSE, CCmString(), 0, nullptr);
                if (word) {
                    fakes[i].m_dwType = word;
                    p->GetMainDataTpt()->OnConnectIndication(CM_OK, &fakes[i], nullptr);
                }
                if (static_cast<int>(i) == c.rebuilding) {
                    CsRebuildSessInfo info;
                    info.m_user_id = 2001;
                    info.m_prot_change = TRUE;
                    // An unknown forced type offers no candidate: the rebuild stays under way.
                    ASSERT_EQ(p->GetMainDataTpt()->Rebuild(nowhere, nowhere, nowhere, 0, 99, 0, GLW_DATA_HEADER(), info,
                                                           FALSE, CCmString()),
                              CM_OK);
                    ASSERT_TRUE(p->RebuildingByProtChange());
                }
                proxies.push_back(p);
            }
            EXPECT_EQ(reg.DataTptConsisent(pCmd, proxies.back()), c.consistent) << c.others.size() << " " << c.rebuilding;
            EXPECT_TRUE(reg.DataTptConsisent(pCmd, nullptr));
            reg.ClearTptPairs();
        });
    }
    CMmTestHost::Instance().Drain();
}

// A session may let go of its data transport inside the report of a failed
// connect: the proxy stays usable until that report returns.
TEST(MmTptPairDataTest, ReleaseInsideAConnectReport)
{
    struct CReleasingSide : mmdatalink::CSessionSide
    {
        void OnConnect(CmResult aResult, BOOL bIsCmdTransport, IMmDataTptOwner* pProxy) override
        {
            mmdatalink::CSessionSide::OnConnect(aResult, bIsCmdTransport, pProxy);
            m_pReg->ReleaseTptPair(8, m_pCmd, TypeDataTpts{static_cast<CMmDataTransportProxy*>(pProxy)});
        }
        CseTptManger* m_pReg = nullptr;
        CMmCommandTransport* m_pCmd = nullptr;
    } side;
    MmHost([&] {
        CseTptManger reg;
        BOOL bNew = FALSE;
        side.m_pReg = &reg;
        side.m_pCmd = reg.GetCmdTpt(8, "10.0.0.1", 7000, nullptr, bNew, 0);
        DataTptAtContents at;
        DWORD forced = 0;
        ASSERT_EQ(reg.GetDataTpt(8, side.m_pCmd, 9000, 1, &side, at, forced, 0), CM_OK);
        CMmDataTransportProxy* p = at.front().m_ptpt;
        const CCmInetAddr nowhere("127.0.0.1", 9);
        p->Connect(nowhere, nowhere, nowhere, 0, FORCE_CONNTYPE_NONE, FALSE, CCmString(), 0, nullptr);
        p->GetMainDataTpt()->OnConnectIndication(CM_ERROR_NETWORK_CONNECT_ERROR, nullptr, nullptr);
        EXPECT_EQ(reg.GetPairCount(), 0u);
    });
    EXPECT_EQ(side.Lines(), std::vector<std::string>{"connect " + std::to_string(CM_ERROR_NETWORK_CONNECT_ERROR)});
    CMmTestHost::Instance().Drain();
}
