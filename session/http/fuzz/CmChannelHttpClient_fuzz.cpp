// Fuzzes the client channel on random responses: a channel over a transport
// of our own sends its request, then reads the input cut into blocks of
// sizes drawn from its first bytes. Statuses of every kind (redirections,
// challenges, errors, bodies of any length or coding) must end in a clean
// state: no crash, no leak, every event with the channel as transport.
#include <cstddef>
#include <cstdint>
#include <string>

#include "session/http/CmChannelHttpClient.h"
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

// Attaches a transport as a connection would.
class CFuzzChannel : public CCmChannelHttpClient
{
public:
    explicit CFuzzChannel(CCmHttpUrl* aUrl) : CCmChannelHttpClient(aUrl, DWORD(0)) {}
    void Attach(ICmTransport* aTransport, ICmChannelSink* aSink)
    {
        m_pSink = aSink;
        m_pChannelSink = aSink;
        m_pTransport = aTransport;
        m_bIsFirstSend = TRUE;
    }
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
    const size_t nCuts = aData[0] % 8;
    const uint8_t* pCuts = aData + 1;
    const size_t nCutBytes = nCuts < aSize - 1 ? nCuts : aSize - 1;
    const std::string response(reinterpret_cast<const char*>(aData + 1 + nCutBytes), aSize - 1 - nCutBytes);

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

    size_t pos = 0;
    size_t cut = 0;
    while (pos < response.size() && sink.m_nDisconnects == 0 && !transport.m_bClosed) {
        size_t len = response.size() - pos;
        if (cut < nCutBytes)
            len = std::min<size_t>(len, 1 + pCuts[cut++] % 64);
        CCmMessageBlock mb(static_cast<DWORD>(len), response.data() + pos, CCmMessageBlock::DONT_DELETE,
                           static_cast<DWORD>(len));
        static_cast<CCmChannelHttpBase*>(pChannel)->OnReceive(mb, &transport, nullptr);
        pos += len;
    }
    pChannel->Disconnect(CM_OK);
    pChannel->ReleaseReference();
    return 0;
}
