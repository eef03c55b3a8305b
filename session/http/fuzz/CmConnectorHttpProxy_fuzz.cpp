// Fuzzes the HTTP tunnel connector on random answers to its CONNECT: the
// channel it would make (proxy record, CONNECT, content length skipped)
// over a stream transport of our own that takes whatever is sent and stands
// for a live socket (a duplicate of /dev/null), reading the input cut into
// blocks. The owner hears at most one outcome, a descriptor exactly on
// success, and every descriptor is closed again.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "session/http/CmChannelHttpClient.h"
#include "session/http/CmConnectorHttpProxyT.h"
#include "session/http/CmConnectorProxyT.h"
#include "session/http/CmHttpAuthInfoGetter.h"
#include "session/http/fuzz/CmChannelFuzzKit.h"
#include "session/transport/CmTransportTcp.h"

namespace {

// The proxy connector's owner: the socket of a transport handed over is
// taken out of it and closed.
class CFuzzProxyOwner
{
public:
    int m_nReports = 0;
    CmResult m_nReason = -1;

    int OnConnectIndication(CmResult aReason, ICmTransport* aTrpt, ACmConnectorInternal* /*aId*/)
    {
        ++m_nReports;
        m_nReason = aReason;
        CCmTransportTcp* pStream = dynamic_cast<CCmTransportTcp*>(aTrpt);
        CCmString strPutBack;
        const CM_HANDLE hd = pStream ? pStream->DetachHandle(strPutBack) : CM_INVALID_HANDLE;
        if ((aReason == CM_OK) != (hd != CM_INVALID_HANDLE))
            std::abort();
        if (hd != CM_INVALID_HANDLE)
            close(hd);
        return 0;
    }
};

typedef CCmConnectorProxyT<CFuzzProxyOwner, CCmTransportTcp, CCmSocketTcp> CFuzzProxyPath;

// The proxy's end as the tunnel connector sees it: sends are taken whole
// and forgotten, the socket is alive and is handed on when the tunnel opens.
class CFuzzStreamTransport : public CCmTransportTcp
{
public:
    explicit CFuzzStreamTransport(CM_HANDLE aHandle) : CCmTransportTcp(nullptr) { GetPeer().SetHandle(aHandle); }

    CmResult SendData(CCmMessageBlock& aData, CCmTransportParameter* /*aPara*/) override
    {
        aData.AdvanceChainedReadPtr(aData.GetChainedLength());
        return CM_OK;
    }
    CmResult GetOption(DWORD aCommand, void* aArg) override
    {
        if (aCommand != CM_OPT_TRANSPORT_SOCK_ALIVE)
            return CCmTransportTcp::GetOption(aCommand, aArg);
        *static_cast<BOOL*>(aArg) = GetHandle() != CM_INVALID_HANDLE ? TRUE : FALSE;
        return CM_OK;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    static const int s_nNull = [] {
        CCmHttpAuthInfoGetterByUpperLayer::Instance()->RegisterNotifaction(nullptr);
        return open("/dev/null", O_RDWR | O_CLOEXEC);
    }();
    if (aSize < 2 || s_nNull < 0)
        return 0;
    {
        CFuzzProxyOwner owner;
        CFuzzProxyPath path(nullptr, owner, 1);
        CCmConnectorHttpProxyT<CFuzzProxyPath, CCmTransportTcp, CCmSocketTcp> tunnel(nullptr, path);
        CCmComAutoPtr<CCmHttpProxyInfo> pProxy(new CCmHttpProxyInfo);
        pProxy->Init(CCmString("127.0.0.1:3128"), CCmHttpProxyInfo::HTTP_PROXY);
        CCmComAutoPtr<CFuzzChannel> pChannel = CmFuzzTunnelChannel(pProxy.Get());
        CCmComAutoPtr<CFuzzStreamTransport> pTransport(new CFuzzStreamTransport(dup(s_nNull)));
        pChannel->Attach(pTransport.Get(), &tunnel);
        tunnel.TakeChannel(pChannel.Get(), pProxy.Get());
        CCmMessageBlock mbRequest(0u);
        pChannel->SendData(mbRequest);

        CmFuzzFeedResponse(aData, aSize, pChannel.Get(), pTransport.Get(), [&] { return owner.m_nReports == 0; });
        if (owner.m_nReports > 1)
            std::abort();
        tunnel.Close(CM_OK);
        pChannel->Disconnect(CM_OK);
        pTransport->Disconnect(CM_OK);
    }
    CmFuzzRunDeferred();
    return 0;
}
