// Fuzzes the HTTP tunnel connector on random answers to its CONNECT: the
// channel it would make (proxy record, CONNECT, content length skipped) over
// a TCP transport on one end of a socket pair reads the input cut into
// blocks. The owner hears at most one outcome, a socket exactly on success,
// and every socket is closed again.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "session/http/CmChannelHttpClient.h"
#include "session/http/CmHttpAuthInfoGetter.h"
#include "session/http/fuzz/CmChannelFuzzKit.h"
#include "session/transport/CmConnectorHttpProxy.h"
#include "session/transport/CmConnectorProxy.h"
#include "session/transport/CmTransportTcp.h"

namespace {

class CFuzzProxyOwner : public CCmConnectorProxyBase
{
public:
    CFuzzProxyOwner() : CCmConnectorProxyBase(nullptr, 1) {}

    int m_nReports = 0;
    CmResult m_nReason = -1;

protected:
    void Report_i(CmResult aReason, CM_HANDLE aHandle, const CCmString& /*aPutBack*/) override
    {
        ++m_nReports;
        m_nReason = aReason;
        if ((aReason == CM_OK) != (aHandle != CM_INVALID_HANDLE))
            std::abort();
        if (aHandle != CM_INVALID_HANDLE)
            close(aHandle);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    static bool s_bOnce = [] {
        CCmHttpAuthInfoGetterByUpperLayer::Instance()->RegisterNotifaction(nullptr);
        return true;
    }();
    (void)s_bOnce;
    if (aSize < 2)
        return 0;
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return 0;
    fcntl(fds[0], F_SETFL, O_NONBLOCK);

    CFuzzProxyOwner owner;
    CCmConnectorHttpProxy tunnel(nullptr, owner);
    CCmComAutoPtr<CCmHttpProxyInfo> pProxy(new CCmHttpProxyInfo);
    pProxy->Init(CCmString("127.0.0.1:3128"), CCmHttpProxyInfo::HTTP_PROXY);
    CCmComAutoPtr<CCmHttpUrl> pUrl(new CCmHttpUrl);
    pUrl->Init(CCmString("https://dest.test"));
    CCmComAutoPtr<CFuzzChannel> pChannel(new CFuzzChannel(pUrl.Get(), pProxy.Get()));
    pChannel->SetRequestMethod(CCmString("Connect"));
    DWORD dwSkip = 1;
    pChannel->SetOption(CM_OPT_HTTP_SKIP_CONTENT_LENGTH, &dwSkip);
    CCmComAutoPtr<CCmTransportTcp> pTransport(new CCmTransportTcp(nullptr));
    pTransport->GetPeer().SetHandle(fds[0]);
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
    close(fds[1]);
    return 0;
}
