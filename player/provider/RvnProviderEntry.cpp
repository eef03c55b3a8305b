// The exported C entry points of libfeeder: the provider's life, the proxy
// settings of the session layer, the heartbeat that runs the library's
// events and timers on the host's thread, and the process-wide A/V sync
// controller.
#include <cstdio>
#include <new>

#include "player/provider/RvnClientSession.h"
#include "player/provider/RvnProvider.h"
#include "session/client/MmClientSessionExports.h"
#include "session/qos/AVSyncController.h"
#include "toolkit/CmThreadTask.h"
#include "toolkit/CmTrace.h"

#define RVN_FEEDER_EXPORT extern "C" __attribute__((visibility("default")))

// The proxy list in the form "PROXY address:port", re-applied at every
// online join.
__attribute__((visibility("default"))) CCmString Proxies;

typedef void (*RVNProxyNotifyFn)(int nFlag, const void* pData);

namespace {

CRVNProvider* g_pProvider = nullptr;

// The host's proxy notice callback, which the session layer's notices reach
// with their own codes and texts: 2 credentials wanted (the prompt text), 4
// NTLM credentials wanted, 3 close the prompt (no text).
RVNProxyNotifyFn g_pfnProxyNotify = nullptr;

void ForwardProxyNotice(DWORD dwNotification, LPCSTR pszText)
{
    if (RVNProxyNotifyFn fn = g_pfnProxyNotify)
        fn(static_cast<int>(dwNotification), pszText);
}

// The online join's session: a type-16 client media session, with the proxy
// list the host set re-applied for it.
CmResult CreateFeederSession(CRVNProvider* pProvider, IRvnServerSession*& pSession)
{
    const CmResult rv = RvnCreateClientSession(pProvider, pSession);
    if (rv == CM_OK && !Proxies.empty())
        MmSetProxy(nullptr, Proxies.c_str());
    return rv;
}

}  // namespace

RVN_FEEDER_EXPORT uint32_t CreateRVNProvider(IRVNProviderSink* pSink, IRVNProvider** ppProvider)
{
    if (!ppProvider)
        return CM_ERROR_FAILURE;
    if (!g_pProvider) {
        // A session a test installed stays; the library's own otherwise.
        RvnServerSessionFactory pfnOld = RvnSetServerSessionFactory(&CreateFeederSession);
        if (pfnOld)
            RvnSetServerSessionFactory(pfnOld);
        g_pProvider = new (std::nothrow) CRVNProvider(pSink);
    }
    *ppProvider = g_pProvider;
    if (!g_pProvider) {
        CM_ERROR_TRACE("CreateRVNProvider failed!");
        return CM_ERROR_FAILURE;
    }
    CM_INFO_TRACE("CreateRVNProvider provider = " << static_cast<const void*>(g_pProvider)
                                                  << " sink = " << static_cast<const void*>(pSink));
    return CM_OK;
}

RVN_FEEDER_EXPORT void DestroyRVNProvider(IRVNProvider* pProvider)
{
    if (!g_pProvider)
        return;
    CM_INFO_TRACE("DestroyRVNProvider provider = " << static_cast<const void*>(pProvider));
    delete pProvider;
    g_pProvider = nullptr;
}

RVN_FEEDER_EXPORT uint32_t RVNGetAVSyncController(IMmAVSyncController** ppController)
{
    if (!ppController)
        return CM_ERROR_FAILURE;
    *ppController = IMmAVSyncController::CreateInstance();
    return *ppController ? CM_OK : CM_ERROR_FAILURE;
}

RVN_FEEDER_EXPORT uint32_t RVNRegisterHttpProxyNotifaction(RVNProxyNotifyFn pfn)
{
    if (g_pfnProxyNotify && pfn && g_pfnProxyNotify != pfn)
        CM_ASSERTE(!"a second proxy notice callback replaces the first");
    g_pfnProxyNotify = pfn;
    return static_cast<uint32_t>(MmRegisterHttpProxyNotifaction(pfn ? &ForwardProxyNotice : nullptr));
}

RVN_FEEDER_EXPORT uint32_t RVNRegisterProxyRequirement(void* pfnRequire)
{
    return static_cast<uint32_t>(MmRegisterProxyRequirement(reinterpret_cast<f_OnProxyRequire>(pfnRequire)));
}

RVN_FEEDER_EXPORT uint32_t RVNUnregisterProxyRequirement()
{
    return static_cast<uint32_t>(MmUnregisterProxyRequirement());
}

RVN_FEEDER_EXPORT uint32_t RVNSetProxy(const char* szHost, const char* szProxies)
{
    return static_cast<uint32_t>(MmSetProxy(szHost, szProxies));
}

RVN_FEEDER_EXPORT uint32_t RVNSetHttpProxyServerAddress(const char* szAddr, uint16_t wPort, uint32_t dwType)
{
    CM_INFO_TRACE("Global:RVNSetHttpProxyServerAddress aIP = " << (szAddr ? szAddr : "") << ", Port = " << wPort
                                                               << ", Type = " << dwType);
    if (szAddr) {
        char port[8];
        std::snprintf(port, sizeof(port), "%u", static_cast<unsigned>(wPort));
        Proxies = CCmString("PROXY ") + szAddr + ":" + port;
        MmSetProxy(nullptr, Proxies.c_str());
    } else {
        // No proxy: the session layer's list and the kept text both go.
        Proxies.clear();
        MmSetProxy(nullptr, nullptr);
    }
    return CM_OK;
}

RVN_FEEDER_EXPORT uint32_t RVNSetHttpProxyUsernameAndPassword(const char* szUser, const char* szPassword)
{
    return static_cast<uint32_t>(MmSetHttpProxyUsernameAndPassword(szUser, szPassword));
}

RVN_FEEDER_EXPORT void RVNTpHeartBeat()
{
    // The first call makes the calling thread the toolkit's main thread.
    MmTpHeartBeat();
}

RVN_FEEDER_EXPORT uint32_t RVNTpCleanup()
{
    // Without a thread manager the toolkit's clean-up finds nothing to stop.
    MmTpCleanup();
    return CM_OK;
}
