// What this library installs in the layers beneath it when it is loaded: the
// socket address's entry points to the two resolvers; the connectors' name
// lookups, the IPv4 resolver's network version, their connectors through the
// host's proxies and the proxy credential prompt. Every program that links
// the library names CmHttpHooksAnchor to the linker (the library's interface
// link options), so this part is always linked in: whenever a resolver or the
// proxy manager can exist, the layers beneath reach them.
#include <sys/socket.h>

#include <new>

#include "session/http/CmConnectorProxyT.h"
#include "session/http/CmDns6Manager.h"
#include "session/http/CmDnsManager.h"
#include "session/http/CmHttpAuthInfoGetter.h"
#include "session/http/CmHttpProxyInfoGetter.h"
#include "session/http/CmHttpProxyManager.h"
#include "session/transport/CmConnectorHooks.h"
#include "session/transport/CmConnectorOpenSslT.h"
#include "session/transport/CmConnectorWrapper.h"
#include "session/transport/CmTransportOpenSsl.h"
#include "session/transport/CmTransportTcp.h"
#include "toolkit/CmCleanupHook.h"
#include "toolkit/CmInetAddr.h"
#include "toolkit/CmResolverHook.h"

namespace {

// Starts a lookup (or finds the name cached) and lets the record go: the
// socket address only warms the caches.
template <class Manager, class Record>
CmResult TryResolveWith(Manager* aManager, const CCmString& aHostName)
{
    if (!aManager)
        return CM_ERROR_NOT_INITIALIZED;
    CCmComAutoPtr<Record> pRecord;
    return aManager->AsyncResolve(pRecord.ParaOut(), aHostName, nullptr, FALSE, nullptr);
}

CmResult TryResolve4(const CCmString& aHostName)
{
    return TryResolveWith<CCmDnsManager, CCmDnsRecord>(CCmDnsManager::Instance(), aHostName);
}

CmResult TryResolve6(const CCmString& aHostName)
{
    return TryResolveWith<CCmDns6Manager, CCmDns6Record>(CCmDns6Manager::Instance(), aHostName);
}

// Asks aDns for aAddr's host name: 0 with aAddr resolved from a cached
// record; CM_ERROR_NOT_FOUND when the record has no address;
// CM_ERROR_WOULD_BLOCK while a lookup runs (aResolving set, aObserver told
// at its end); another code when no lookup could start.
template <class Manager, class Record>
CmResult LookUpWith(Manager* aDns, CCmInetAddr& aAddr, ICmObserver* aObserver, BOOL& aResolving)
{
    if (!aDns)
        return CM_ERROR_NULL_POINTER;
    CCmComAutoPtr<Record> pRecord;
    const CmResult rv = aDns->AsyncResolve(pRecord.ParaOut(), aAddr.GetHostName(), aObserver, FALSE, nullptr);
    if (rv == CM_ERROR_WOULD_BLOCK)
        aResolving = TRUE;
    if (rv != CM_OK)
        return rv;
    aDns->CancelResolve(aObserver);
    aResolving = FALSE;
    int nLen = 0;
    const sockaddr_storage* pSockAddr = pRecord->GetSockAddr(aAddr.GetType(), &nLen);
    if (!pSockAddr)
        return CM_ERROR_NOT_FOUND;
    aAddr.SetIpAddrBySock(reinterpret_cast<const sockaddr*>(pSockAddr), nLen);
    return CM_OK;
}

CmResult LookUp(CCmInetAddr& aAddr, ICmObserver* aObserver, BOOL& aResolving)
{
    if (aAddr.GetType() == AF_INET6)
        return LookUpWith<CCmDns6Manager, CCmDns6Record>(CCmDns6Manager::Instance(), aAddr, aObserver, aResolving);
    return LookUpWith<CCmDnsManager, CCmDnsRecord>(CCmDnsManager::Instance(), aAddr, aObserver, aResolving);
}

CmResult LookUpFirst4(const CCmString& aHostName, ICmObserver* aObserver, DWORD& aIp)
{
    CCmDnsManager* pDns = CCmDnsManager::Instance();
    if (!pDns)
        return CM_ERROR_NULL_POINTER;
    CCmComAutoPtr<CCmDnsRecord> pRecord;
    const CmResult rv = pDns->AsyncResolve(pRecord.ParaOut(), aHostName, aObserver);
    if (rv == CM_OK)
        aIp = *pRecord->begin();
    return rv;
}

void CancelLookUp(int aFamily, ICmObserver* aObserver)
{
    if (aFamily == AF_INET6) {
        if (CCmDns6Manager* pDns = CCmDns6Manager::Instance())
            pDns->CancelResolve(aObserver);
        return;
    }
    if (CCmDnsManager* pDns = CCmDnsManager::Instance())
        pDns->CancelResolve(aObserver);
}

int NetworkVersion()
{
    CCmDnsManager* pDns = CCmDnsManager::Instance();
    return pDns ? pDns->get_network_type() : 0;
}

void SetNetworkVersion(int aVersion)
{
    if (CCmDnsManager* pDns = CCmDnsManager::Instance())
        pDns->set_network_type(aVersion);
}

// The two proxy connectors of the front end: the socket of a tunnel (or of
// the connection to the proxy itself) goes on in a TCP transport, or, for
// the TLS connector, in a TLS transport whose handshake that connector runs.
ACmConnectorInternal* CreateProxyConnector(ICmReactor* aReactor, CCmConnectorWrapper& aUpper, int aNeedTunnel)
{
    return new (std::nothrow)
        CCmConnectorProxyT<CCmConnectorWrapper, CCmTransportTcp, CCmSocketTcp>(aReactor, aUpper, aNeedTunnel);
}

ACmConnectorInternal* CreateTlsProxyConnector(ICmReactor* aReactor, CCmConnectorOpenSslT<CCmConnectorWrapper>& aUpper)
{
    return new (std::nothrow)
        CCmConnectorProxyT<CCmConnectorOpenSslT<CCmConnectorWrapper>, CCmTransportOpenSsl, CCmSocketTcp>(aReactor,
                                                                                                        aUpper, 1);
}

BOOL ProxyPromptOpen()
{
    CCmHttpProxyManager* pManager = CCmHttpProxyManager::Instance();
    ICmHttpAuthInfoGetter* pGetter = pManager ? pManager->GetHttpAuthInfoGetter() : nullptr;
    return pGetter && pGetter->DialogPopup() ? TRUE : FALSE;
}

// The clean-up's steps reach the two singletons through Instance, which makes
// them when the process never did.
void CloseProxyWait()
{
    if (CCmHttpProxyInfoGetterByUpperLayer* pGetter = CCmHttpProxyInfoGetterByUpperLayer::Instance())
        pGetter->Close();
}

void ShutdownDns()
{
    if (CCmDnsManager* pDns = CCmDnsManager::Instance())
        pDns->Shutdown();
}

// Runs when the library is loaded.
struct CCmHttpHookRegistrar
{
    CCmHttpHookRegistrar()
    {
        CmResolverHooks resolvers = {&TryResolve4, &TryResolve6};
        CmSetResolverHooks(resolvers);
        CmConnectorHooks connectors = {};
        connectors.pfnLookUp = &LookUp;
        connectors.pfnLookUpFirst4 = &LookUpFirst4;
        connectors.pfnCancelLookUp = &CancelLookUp;
        connectors.pfnNetworkVersion = &NetworkVersion;
        connectors.pfnSetNetworkVersion = &SetNetworkVersion;
        connectors.pfnCreateProxyConnector = &CreateProxyConnector;
        connectors.pfnCreateTlsProxyConnector = &CreateTlsProxyConnector;
        connectors.pfnProxyPromptOpen = &ProxyPromptOpen;
        CmSetConnectorHooks(connectors);
        CmSetCleanupHooks(CmCleanupHooks{&CloseProxyWait, &ShutdownDns});
    }
} s_HookRegistrar;

}  // namespace

extern "C" void CmHttpHooksAnchor()
{
}
