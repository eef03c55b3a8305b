// The multiple data transport against a recording proxy and the process's
// QoS manager: the header positions of the media PDUs, registrations per
// session type, the QoS PDUs both ways, and its shared reference count.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "session/client/MmMultipleDataTransport.h"
#include "session/client/tests/MmDataLinkTestSide.h"
#include "session/pdu/MmQosControlPDU.h"
#include "session/qos/QoSControlManager.h"
#include "session/qos/ReferenceFilter.h"

using namespace _NEWCS_;
using namespace mmdatalink;

namespace {

class CRecordingProxy : public IDataTransportProxy
{
public:
    CmResult SetOption(DWORD, void*) override { return CM_OK; }
    CmResult GetOption(DWORD aCommand, void* aArg) override
    {
        if (aCommand == CM_OPT_TRANSPORT_TRAN_TYPE) {
            *static_cast<DWORD*>(aArg) = CCmConnectionManager::CTYPE_TCP;
            return CM_OK;
        }
        return CM_ERROR_FAILURE;
    }
    CmResult DispatchData(CCmMessageBlock* pData) override
    {
        m_Log.push_back("data " + HexOf(pData->FlattenChained()));
        return CM_OK;
    }
    CmResult DispatchCommand(CCmMessageBlock* pData) override
    {
        m_Log.push_back("command " + HexOf(pData->FlattenChained()));
        return CM_OK;
    }
    void OnMcsUplinkNetFeedBack(const UpLinkNetFeedBackInfo& info) override
    {
        m_Log.push_back("uplink " + std::to_string(info.m_dwJitter) + " " + std::to_string(info.m_dwRecvedRate) +
                        " " + std::to_string(static_cast<int>(info.m_fLossRate * 100000.0f + 0.5f)));
    }
    void OnMcsDownLinkStatus(DWORD dwDelay, DWORD dwLossRate, DWORD flowtype) override
    {
        m_Log.push_back("downlink " + std::to_string(dwDelay) + " " + std::to_string(dwLossRate) + " " +
                        std::to_string(flowtype));
    }
    std::vector<std::string> m_Log;
};

CCmMessageBlock* Block(std::string& aBytes)
{
    return new CCmMessageBlock(static_cast<DWORD>(aBytes.size()), aBytes.data(), CCmMessageBlock::DONT_DELETE,
                               static_cast<DWORD>(aBytes.size()));
}

CsQosParamSets Params(DWORD aAppType, IFilter* pFilter)
{
    CsQosParamSets set;
    set.m_QosParam.m_pFilterFunction = pFilter;
    set.m_QosParam.m_dwFlowType = aAppType;
    set.m_QosParam.m_dwProcessFlag = 1;
    set.m_QosParam.m_dwPrimaryPriority = 5;
    set.m_QosParam.m_dwTargetBandwidth = 64000;
    set.m_sevr_id = 2001;
    set.m_confer_id = 77;
    return set;
}

} // namespace

TEST(MmMultipleDataTransportTest, HeaderFieldsAtTheirFixedPositions)
{
    struct Case
    {
        BYTE type;
        BYTE sub;
        size_t seq, tick, flag; // 0: not carried
    };
    const Case cases[] = {{80, 1, 17, 19, 23}, {209, 0, 18, 20, 24}, {72, 0, 13, 15, 0}, {201, 1, 14, 16, 24}};
    for (const Case& c : cases) {
        std::string pdu(40, '\0');
        pdu[0] = static_cast<char>(c.type);
        pdu[1] = static_cast<char>(c.sub);
        std::unique_ptr<CCmMessageBlock> mb(Block(pdu));
        EXPECT_EQ(CMmMultipleDataTransport::s_funUpdateSequ(*mb, 258), 0) << int(c.type);
        EXPECT_EQ(CMmMultipleDataTransport::s_funUpdateTick(*mb, 0x01020304), 0) << int(c.type);
        EXPECT_EQ(CMmMultipleDataTransport::s_funUpdateFlag(*mb, 0x55), 0) << int(c.type);
        EXPECT_EQ(pdu.substr(c.seq, 2), std::string("\x01\x02")) << int(c.type);
        EXPECT_EQ(pdu.substr(c.tick, 4), std::string("\x01\x02\x03\x04")) << int(c.type);
        if (c.flag) {
            EXPECT_EQ(pdu[c.flag], '\x55') << int(c.type);
        }
        WORD seq = 0;
        DWORD tick = 0;
        BYTE flag = 0;
        EXPECT_EQ(CMmMultipleDataTransport::s_funPeekSequ(*mb, seq), 0);
        EXPECT_EQ(CMmMultipleDataTransport::s_funPeekTick(*mb, tick), 0);
        EXPECT_EQ(CMmMultipleDataTransport::s_funPeekFlag(*mb, flag), 0);
        EXPECT_EQ(seq, 258);
        EXPECT_EQ(tick, 0x01020304u);
        // Voice carries no flag: it reads as 3 and its bytes stay.
        EXPECT_EQ(flag, c.flag ? 0x55 : 3) << int(c.type);
        EXPECT_EQ(std::count(pdu.begin(), pdu.end(), '\x55'), c.flag ? 1 : 0) << int(c.type);
    }
    // Video of another sub type carries none of them; room-link video of
    // another sub type carries no flag; a cut-short PDU, an empty block and
    // another type.
    std::string svc(40, '\0');
    svc[0] = 80;
    svc[1] = 2;
    std::string room(40, '\0');
    room[0] = static_cast<char>(201);
    std::string shortPdu("\xd1\x00\x00", 3);
    std::string empty;
    std::string other(40, '\x21');
    std::unique_ptr<CCmMessageBlock> mSvc(Block(svc)), mRoom(Block(room)), mShort(Block(shortPdu)),
        mEmpty(Block(empty)), mOther(Block(other));
    WORD seq = 0;
    BYTE flag = 0;
    EXPECT_EQ(CMmMultipleDataTransport::s_funPeekSequ(*mSvc, seq), 10001);
    EXPECT_EQ(CMmMultipleDataTransport::s_funUpdateFlag(*mSvc, 1), 10001);
    EXPECT_EQ(CMmMultipleDataTransport::s_funPeekFlag(*mRoom, flag), 10001);
    EXPECT_EQ(CMmMultipleDataTransport::s_funUpdateSequ(*mRoom, 7), 0);
    EXPECT_EQ(CMmMultipleDataTransport::s_funUpdateTick(*mShort, 7), 10001);
    EXPECT_EQ(shortPdu, std::string("\xd1\x00\x00", 3));
    EXPECT_EQ(CMmMultipleDataTransport::s_funPeekSequ(*mEmpty, seq), -1);
    EXPECT_EQ(CMmMultipleDataTransport::s_funPeekFlag(*mOther, flag), -2);
    EXPECT_EQ(CMmMultipleDataTransport::s_funUpdateTick(*mOther, 1), -2);
}

TEST(MmMultipleDataTransportTest, RegistrationsFeedbackAndTheServersReports)
{
    CQoSReferenceFilter filter(0, 64000, 0);
    CQoSReferenceFilter otherFilter(0, 64000, 0);
    CRecordingProxy proxy;
    MmHost([&] {
        CCmComAutoPtr<CMmMultipleDataTransport> multi(new CMmMultipleDataTransport(&proxy, 2));
        // Without a registration media go straight to the proxy, and the
        // server's reports are dropped.
        std::string voice("\x48" + std::string(20, '\0'));
        std::unique_ptr<CCmMessageBlock> mb(Block(voice));
        EXPECT_EQ(multi->SendMultiMediaData(mb.get(), 8), CM_OK);
        std::string rept = std::string(1, '\0') + MmBe32(30) + MmBe16(25) + MmBe32(1) + MmBe32(2) + MmBe32(5000);
        std::unique_ptr<CCmMessageBlock> mRept(Block(rept));
        multi->OnRecvQosRept(mRept.get());
        EXPECT_EQ(proxy.m_Log, std::vector<std::string>{"data " + HexOf(voice)});
        proxy.m_Log.clear();

        // A parameter set without a filter is refused: media still go
        // straight to the proxy.
        multi->SetQosControlPara(Params(2, nullptr), 8);
        EXPECT_EQ(multi->FindQosHandle(8), nullptr);
        EXPECT_EQ(multi->GetRegistrationCount(), 0u);
        std::unique_ptr<CCmMessageBlock> mUnpaced(Block(voice));
        EXPECT_EQ(multi->SendMultiMediaData(mUnpaced.get(), 8), CM_OK);
        EXPECT_EQ(proxy.m_Log, std::vector<std::string>{"data " + HexOf(voice)});
        proxy.m_Log.clear();

        // One with a filter is registered; a second one for the type only resumes it.
        multi->SetQosControlPara(Params(2, &filter), 8);
        ASSERT_NE(multi->FindQosHandle(8), nullptr);
        S_HANDLE first = multi->FindQosHandle(8);
        multi->SetQosControlPara(Params(2, &filter), 8);
        EXPECT_EQ(multi->GetRegistrationCount(), 1u);
        EXPECT_EQ(multi->FindQosHandle(8), first);
        multi->QosControlReSet(8);
        EXPECT_EQ(multi->GetRegistrationCount(), 1u);
        multi->SetQosControlPara(Params(2, &otherFilter), 4);
        EXPECT_EQ(multi->GetRegistrationCount(), 2u);
        multi->UnRegisterQosControl(4);
        EXPECT_EQ(multi->GetRegistrationCount(), 1u);

        // The server's 211: loss 25/1000 reaches the proxy as 0.025.
        std::unique_ptr<CCmMessageBlock> mRept2(Block(rept));
        multi->OnRecvQosRept(mRept2.get());
        EXPECT_EQ(proxy.m_Log, std::vector<std::string>{"uplink 30 5000 2500"});
        proxy.m_Log.clear();

        // QoS PDUs from the QoS side leave as 213: 0 on the data path, 1 as
        // a command, any other value not at all.
        std::string content("\x02\x01", 2);
        std::unique_ptr<CCmMessageBlock> mContent(Block(content));
        EXPECT_EQ(multi->OnFeedback(*mContent, 0), CM_OK);
        EXPECT_EQ(multi->OnFeedback(*mContent, 1), CM_OK);
        EXPECT_NE(multi->OnFeedback(*mContent, 2), CM_OK);
        const std::string pdu213 = HexOf("\xd5" + std::string(1, '\0') + MmBe32(2) + MmBe16(2) + content);
        EXPECT_EQ(proxy.m_Log, (std::vector<std::string>{"data " + pdu213, "command " + pdu213}));

        // The receive-side monitor: none before the bind, then one per bind.
        EXPECT_EQ(multi->OnRecvAppDataNew(mb.get()), 0u);
        multi->OnDataTptBindSucceed(2001, 77, CMmDataTransport::TPT_TCP);
        INetworkFeedbackGenerator* pGen = multi->GetGenerator();
        EXPECT_NE(pGen, nullptr);
        multi->OnDataTptBindSucceed(2001, 77, CMmDataTransport::TPT_TCP);
        EXPECT_EQ(multi->GetGenerator(), pGen);
        EXPECT_EQ(multi->Disconnect(CM_OK), CM_OK);
        EXPECT_EQ(multi->GetGenerator(), nullptr);
        EXPECT_EQ(multi->GetRegistrationCount(), 0u);
        multi->ReleaseSink();
        EXPECT_EQ(multi->SendMultiMediaData(mb.get(), 8), CM_ERROR_FAILURE);
    });
    // Shared-screen video (8) never gets a monitor.
    MmHost([&] {
        CCmComAutoPtr<CMmMultipleDataTransport> multi(new CMmMultipleDataTransport(&proxy, 8));
        multi->OnDataTptBindSucceed(2001, 77, CMmDataTransport::TPT_UDP);
        EXPECT_EQ(multi->GetGenerator(), nullptr);
    });
}

TEST(MmMultipleDataTransportTest, TheReferenceCountHoldsAcrossThreads)
{
    CRecordingProxy proxy;
    auto* multi = new CMmMultipleDataTransport(&proxy, 2);
    multi->AddReference();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([multi] {
            for (int i = 0; i < 20000; ++i) {
                multi->AddReference();
                multi->ReleaseReference();
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(multi->GetReference(), 1u);
    EXPECT_EQ(multi->ReleaseReference(), 0u);
}
