// The session side of the data-link tests: stands where the session manager
// and the session will, sending the bind request when the main transport
// connects and reporting the main bind to the proxy.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "session/client/MmDataTransportProxy.h"
#include "session/client/tests/MmNullDataRouter.h"
#include "session/client/tests/MmSessionTestHost.h"
#include "session/pdu/MmSessionControlPDU.h"
#include "session/transport/CmConnectionManager.h"

namespace mmdatalink {

using namespace _NEWCS_;



inline std::string Bytes(CCmMessageBlock& aMb)
{
    return aMb.FlattenChained();
}

// A network transport that records what is sent and set on it.
class CFakeTransport : public ICmTransport
{
public:
    DWORD AddReference() override { return ++m_dwRefs; }
    DWORD ReleaseReference() override { return --m_dwRefs; }
    CmResult OpenWithSink(ICmTransportSink* aSink) override
    {
        if (m_OpenResult != CM_OK)
            return m_OpenResult;
        m_pSink = aSink;
        return CM_OK;
    }
    ICmTransportSink* GetSink() override { return m_pSink; }
    CmResult SendData(CCmMessageBlock& aData, CCmTransportParameter* /*aPara*/) override
    {
        m_Sent.push_back(HexOf(aData.FlattenChained()));
        return m_SendResult;
    }
    CmResult SetOption(DWORD aCommand, void* aArg) override
    {
        std::string value;
        if (aCommand == CM_OPT_TRANSPORT_CRC_KEY || aCommand == CM_OPT_TRANSPORT_CRC_IV)
            value = HexOf(*static_cast<CCmString*>(aArg));
        else
            value = std::to_string(*static_cast<DWORD*>(aArg));
        m_Options.push_back(std::to_string(aCommand) + "=" + value);
        return CM_OK;
    }
    CmResult GetOption(DWORD aCommand, void* aArg) override
    {
        if (aCommand == CM_OPT_TRANSPORT_TRAN_TYPE) {
            *static_cast<DWORD*>(aArg) = m_dwType;
            return CM_OK;
        }
        if (aCommand == CM_OPT_TRANSPORT_LOCAL_ADDR) {
            *static_cast<CCmInetAddr*>(aArg) = CCmInetAddr("127.0.0.1", 5555);
            return CM_OK;
        }
        return CM_ERROR_INVALID_ARG;
    }
    CmResult Disconnect(CmResult /*aReason*/) override
    {
        m_pSink = nullptr;
        return CM_OK;
    }

    DWORD m_dwRefs = 0;
    DWORD m_dwType = CCmConnectionManager::CTYPE_TCP;
    CmResult m_SendResult = CM_OK;
    CmResult m_OpenResult = CM_OK;
    ICmTransportSink* m_pSink = nullptr;
    std::vector<std::string> m_Sent;
    std::vector<std::string> m_Options;
};

// Stands where the session manager and the session will: sends the bind
// request when the main transport connects and reports the main bind.
class CSessionSide : public CMmNullDataRouter
{
public:
    void OnMCSRVN2DataReceive(CCmMessageBlock* pmb, IMmDataTptOwner*) override { Log("rvn2 " + HexOf(Bytes(*pmb))); }
    void OnConnect(CmResult aResult, BOOL, IMmDataTptOwner* pProxy) override
    {
        Log("connect " + std::to_string(aResult));
        if (aResult == CM_OK)
            static_cast<CMmDataTransportProxy*>(pProxy)->SendBindRequest(*m_pBind);
    }
    void OnDisconnect(CmResult aReason, BOOL, IMmDataTptOwner*) override { Log("disconnect " + std::to_string(aReason)); }
    void OnRebuildResult(const CMmSID& user_id, CmResult res, BYTE conn_by_upper, IMmDataTptOwner*) override
    {
        Log("rebuilt " + std::to_string(user_id.GetBuffer()) + " " + std::to_string(res) + " " +
            std::to_string(conn_by_upper));
    }
    void OnMCSBindDataChannel(CCmMessageBlock* pmb, IMmDataTptOwner* pProxy, CMmDataTransport* pDataTpt) override
    {
        Bind(MM_SESSION_PDU_TYPE_BIND_DATA_CHANNEL_RSPN, pmb, pProxy, pDataTpt);
    }
    void OnMcsBindRespNew(CCmMessageBlock* pmb, IMmDataTptOwner* pProxy, CMmDataTransport* pDataTpt) override
    {
        Bind(MM_SESSPDU_BIND_DATATPT_RESPNEW, pmb, pProxy, pDataTpt);
    }

    void Bind(BYTE cType, CCmMessageBlock* pmb, IMmDataTptOwner* pProxy, CMmDataTransport* pDataTpt)
    {
        StMmBindResult result;
        const CmResult rv = MmDecodeBindResponse(cType, *pmb, result);
        Log("bind " + std::to_string(cType) + " " + std::to_string(rv) + " " + std::to_string(result.cmReturnCode));
        if (rv == CM_OK && result.cmReturnCode == CM_OK)
            static_cast<CMmDataTransportProxy*>(pProxy)->OnDataTptBindSucceed(2001, result.dwConfId, pDataTpt);
    }

    void Log(const std::string& aLine)
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Log.push_back(aLine);
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        return m_Log;
    }
    bool WaitFor(const std::string& aLine, int aMs = 10000)
    {
        return CmTestWaitUntil(
            [&] {
                for (const std::string& l : Lines()) {
                    if (l == aLine)
                        return true;
                }
                return false;
            },
            aMs);
    }

    // Answers the connect with the playback bind request (type 21) of user
    // 2001 in session 1001, conference 77.
    void UsePlaybackBind()
    {
        CMmBindDataChannelRequest req(CMmSID(2001), 77, CMmSID(1001));
        m_pOwnBind.reset(new CCmMessageBlock(req.GetLength()));
        EXPECT_EQ(req.Encode(*m_pOwnBind), CM_OK);
        m_pBind = m_pOwnBind.get();
    }

    CCmMessageBlock* m_pBind = nullptr;
    std::unique_ptr<CCmMessageBlock> m_pOwnBind;
    std::mutex m_Mutex;
    std::vector<std::string> m_Log;
};

inline std::string Pdu(const std::string& aHex)
{
    std::string out;
    for (size_t i = 0; i + 1 < aHex.size(); i += 2)
        out += static_cast<char>(std::strtoul(aHex.substr(i, 2).c_str(), nullptr, 16));
    return out;
}

// A playback data link (application data type 1) of the session side,
// connecting to aAddr.
inline CMmDataTransportProxy* MmConnectPlaybackProxy(CSessionSide& aSide, const CCmInetAddr& aAddr)
{
    CMmDataTransportProxy* pProxy = nullptr;
    MmHost([&] {
        pProxy = new CMmDataTransportProxy(CCmConnectionManager::Instance(), &aSide, 16, 1, 0);
        pProxy->SetInfo(2001, 77, TRUE);
        EXPECT_EQ(pProxy->Connect(aAddr, aAddr, aAddr, 0, FORCE_CONNTYPE_NONE, FALSE, CCmString(), 0, nullptr), CM_OK);
    });
    return pProxy;
}

inline CmResult Dispatch(CMmDataTransportProxy* pProxy, const std::string& aBytes)
{
    CmResult rv = CM_ERROR_FAILURE;
    MmHost([&] {
        CCmMessageBlock mb(static_cast<DWORD>(aBytes.size()), aBytes.data(), CCmMessageBlock::DONT_DELETE,
                           static_cast<DWORD>(aBytes.size()));
        rv = pProxy->DispatchData(&mb);
    });
    return rv;
}

} // namespace mmdatalink
