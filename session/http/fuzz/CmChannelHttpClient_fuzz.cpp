// Fuzzes the client channel on random responses: a channel over a transport
// of our own sends its request, then reads the input cut into blocks of
// sizes drawn from its first bytes. Statuses of every kind (redirections,
// challenges, errors, bodies of any length or coding) must end in a clean
// state: no crash, no leak, every event with the channel as transport.
#include <cstddef>
#include <cstdint>
#include <string>

#include "session/http/CmChannelHttpClient.h"
#include "session/http/fuzz/CmChannelFuzzKit.h"
#include "session/http/CmHttpAuthInfoGetter.h"
#include "session/http/CmHttpUrl.h"
#include "toolkit/CmMessageBlock.h"

namespace {

// Takes everything sent and reports nothing.
class CFuzzTransport : public ICmTransport
{
public:
    DWORD AddReference() override { return ++m_nRefs; }
    DWORD ReleaseReference() override { return --m_nRefs; }
    CmResult OpenWithSink(ICmTransportSink* aSink) override
    {
        m_pSink = aSink;
        return CM_OK;
    }
    ICmTransportSink* GetSink() override { return m_pSink; }
    CmResult SendData(CCmMessageBlock& aData, CCmTransportParameter*) override
    {
        m_strSent += aData.FlattenChained();
        aData.AdvanceChainedReadPtr(aData.GetChainedLength());
        return CM_OK;
    }
    CmResult SetOption(DWORD, void*) override { return CM_ERROR_NOT_IMPLEMENTED; }
    CmResult GetOption(DWORD aCommand, void* aArg) override
    {
        if (aCommand == CM_OPT_TRANSPORT_SOCK_ALIVE) {
            *static_cast<BOOL*>(aArg) = TRUE;
            return CM_OK;
        }
        return CM_ERROR_NOT_IMPLEMENTED;
    }
    CmResult Disconnect(CmResult) override
    {
        m_bClosed = true;
        return CM_OK;
    }

    DWORD m_nRefs = 1;
    ICmTransportSink* m_pSink = nullptr;
    std::string m_strSent;
    bool m_bClosed = false;
};

class CFuzzChannelSink : public ICmChannelSink
{
public:
    void OnConnect(CmResult, ICmChannel*) override {}
    void OnReceive(CCmMessageBlock& aData, ICmTransport*, CCmTransportParameter*) override
    {
        m_nBytes += aData.GetChainedLength();
    }
    void OnSend(ICmTransport*, CCmTransportParameter*) override {}
    void OnDisconnect(CmResult, ICmTransport*) override { ++m_nDisconnects; }

    size_t m_nBytes = 0;
    int m_nDisconnects = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    // No credentials: a challenge ends the channel with a cancel.
    static bool s_bOnce = [] {
        CCmHttpAuthInfoGetterByUpperLayer::Instance()->RegisterNotifaction(nullptr);
        return true;
    }();
    (void)s_bOnce;
    if (aSize < 2)
        return 0;
    auto* pUrl = new CCmHttpUrl;
    pUrl->AddReference();
    pUrl->Init(CCmString("http://origin.test/dir/page"));
    auto* pChannel = new CFuzzChannel(pUrl);
    pChannel->AddReference();
    pUrl->ReleaseReference();
    CFuzzTransport transport;
    CFuzzChannelSink sink;
    pChannel->Attach(&transport, &sink);
    CCmMessageBlock mbRequest(0u);
    pChannel->SendData(mbRequest);

    CmFuzzFeedResponse(aData, aSize, pChannel, &transport,
                       [&] { return sink.m_nDisconnects == 0 && !transport.m_bClosed; });
    pChannel->Disconnect(CM_OK);
    pChannel->ReleaseReference();
    CmFuzzRunDeferred();
    return 0;
}
