// Reaching a destination through the proxies the host lists for it, for a
// connector of the front end: the path itself (the proxy list, its tunnels
// and their guard) is the layer above's (CmConnectorHooks.h); on success the
// socket leaves the transport that carried the proxy exchange and is wrapped
// in a transport of the owner's kind, with any bytes that already followed
// the proxy's answer. Upper is told OnConnectIndication(reason, Transport*,
// this) once per attempt.
#pragma once

#include <memory>

#include "session/transport/CmConnectionInterface.h"
#include "session/transport/CmConnectorHooks.h"
#include "toolkit/CmInetAddr.h"
#include "toolkit/CmReactorInterface.h"
#include "toolkit/CmReferenceControl.h"
#include "toolkit/CmString.h"
#include "toolkit/CmTimeValue.h"
#include "toolkit/CmTrace.h"

template <class Upper, class Transport>
class CCmConnectorProxyT : public ACmConnectorInternal, public ICmProxyPathSink
{
public:
    // aNeedTunnel 0: a plain TCP connection to the proxy itself.
    CCmConnectorProxyT(ICmReactor* aReactor, Upper& aUpper, int aNeedTunnel)
        : m_pReactor(aReactor), m_Upper(aUpper)
    {
        const CmConnectorHooks hooks = CmGetConnectorHooks();
        if (hooks.pfnCreateProxyPath)
            m_pPath.reset(hooks.pfnCreateProxyPath(aReactor, *this, aNeedTunnel ? TRUE : FALSE));
    }

    // 0: under way, or waiting for the host's proxy list; 20021: no proxy
    // can be used; 10001: no proxy manager.
    int Connect(const CCmInetAddr& aAddr, CCmInetAddr* aAddrLocal = nullptr) override
    {
        CM_ASSERTE_RETURN(m_pPath, CM_ERROR_FAILURE);
        return m_pPath->Connect(aAddr, aAddrLocal);
    }

    int Close(CmResult aReason = CM_OK) override { return m_pPath ? m_pPath->Close(aReason) : 0; }

    // How long a tunnel attempt may take to reach its proxy.
    void SetGuard(const CCmTimeValue& aGuard)
    {
        if (m_pPath)
            m_pPath->SetGuard(aGuard);
    }

    void OnProxyPath(CmResult aReason, CM_HANDLE aHandle, const CCmString& aPutBack) override
    {
        if (aReason != CM_OK || aHandle == CM_INVALID_HANDLE) {
            m_Upper.OnConnectIndication(aReason == CM_OK ? CM_ERROR_NETWORK_SOCKET_ERROR : aReason, nullptr, this);
            return;
        }
        CCmComAutoPtr<Transport> pTransport(new Transport(m_pReactor));
        pTransport->GetPeer().SetHandle(aHandle);
        pTransport->PutBack(aPutBack.data(), static_cast<DWORD>(aPutBack.size()));
        m_Upper.OnConnectIndication(CM_OK, pTransport.Get(), this);
    }

private:
    ICmReactor* m_pReactor;
    Upper& m_Upper;
    std::unique_ptr<ICmProxyPath> m_pPath;
};
