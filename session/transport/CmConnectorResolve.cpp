// Connector-side use of the IPv4 resolver, through the layer above's hooks.
#include "session/transport/CmConnectorResolve.h"

#include <sys/socket.h>

#include <cstring>

#include "session/transport/CmConnectorHooks.h"
#include "toolkit/CmInetAddr.h"
#include "toolkit/CmThreadManager.h"
#include "toolkit/CmTrace.h"

int CmConnectorResolve(CCmInetAddr& aAddr, ICmObserver* aObserver, const void* aThis, BOOL& aResolving,
                       const char* aName, int aLevel)
{
    const CmConnectorHooks hooks = CmGetConnectorHooks();
    CM_ASSERTE_RETURN(hooks.pfnLookUpFirst4, -1);
    DWORD dwIp = 0;
    const CmResult rv = hooks.pfnLookUpFirst4(aAddr.GetHostName(), aObserver, dwIp);
    if (rv == CM_ERROR_WOULD_BLOCK) {
        aResolving = TRUE;
        return 1;
    }
    if (rv != CM_OK)
        return -1;
    if (aAddr.SetIpAddrBy4Bytes(dwIp) != CM_OK) {
        CM_T120TRACE(aLevel, aName << "::Connect, wrong ip addr from DSN, dwIp=" << dwIp << " hostname="
                     << aAddr.GetHostName() << " this=" << aThis);
        return -1;
    }
    CmConnectorCancelResolve(aObserver, aResolving);
    return 0;
}

void CmConnectorCancelResolve(ICmObserver* aObserver, BOOL& aResolving)
{
    if (!aResolving)
        return;
    const CmConnectorHooks hooks = CmGetConnectorHooks();
    if (hooks.pfnCancelLookUp)
        hooks.pfnCancelLookUp(AF_INET, aObserver);
    aResolving = FALSE;
}

int CmConnectorTarget(const CCmInetAddr& aAddr, CCmInetAddr& aUnResolved, ICmObserver* aObserver, const void* aThis,
                      BOOL& aResolving, const char* aName, int aLevel, const CCmInetAddr*& aTarget)
{
    if (aAddr.IsResolved()) {
        aTarget = &aAddr;
        return 0;
    }
    if (&aAddr != &aUnResolved)
        aUnResolved = aAddr;
    const int nResolve = CmConnectorResolve(aUnResolved, aObserver, aThis, aResolving, aName, aLevel);
    if (nResolve == 0)
        aTarget = &aUnResolved;
    return nResolve;
}

int CmConnectorLookupResult(const char* aTopic, void* aData)
{
    CM_ASSERTE(CCmThreadManager::IsEqualCurrentThread(CCmThreadManager::TT_NETWORK));
    CM_ASSERTE(aTopic && !strcmp(aTopic, "DnsManager"));
    return aData ? *static_cast<int*>(aData) : -1;
}
