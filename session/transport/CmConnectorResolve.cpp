// Connector-side use of the IPv4 DNS manager.
#include "session/transport/CmConnectorResolve.h"

#include <cstring>

#include "session/http/CmDnsManager.h"
#include "toolkit/CmInetAddr.h"
#include "toolkit/CmThreadManager.h"
#include "toolkit/CmTrace.h"

int CmConnectorResolve(CCmInetAddr& aAddr, ICmObserver* aObserver, BOOL& aResolving, const char* aName, int aLevel)
{
    CCmDnsManager* pDns = CCmDnsManager::Instance();
    CM_ASSERTE_RETURN(pDns, -1);
    CCmComAutoPtr<CCmDnsRecord> pRecord;
    const CmResult rv = pDns->AsyncResolve(pRecord.ParaOut(), aAddr.GetHostName(), aObserver);
    if (rv == CM_ERROR_WOULD_BLOCK) {
        aResolving = TRUE;
        return 1;
    }
    if (rv != CM_OK)
        return -1;
    const DWORD dwIp = *pRecord->begin();
    if (aAddr.SetIpAddrBy4Bytes(dwIp) != CM_OK) {
        CM_T120TRACE(aLevel, aName << "::Connect, wrong ip addr from DSN, dwIp=" << dwIp << " hostname="
                     << aAddr.GetHostName() << " this=" << static_cast<const void*>(aObserver));
        return -1;
    }
    CmConnectorCancelResolve(aObserver, aResolving);
    return 0;
}

void CmConnectorCancelResolve(ICmObserver* aObserver, BOOL& aResolving)
{
    if (!aResolving)
        return;
    if (CCmDnsManager* pDns = CCmDnsManager::Instance())
        pDns->CancelResolve(aObserver);
    aResolving = FALSE;
}

int CmConnectorTarget(const CCmInetAddr& aAddr, CCmInetAddr& aUnResolved, ICmObserver* aObserver, BOOL& aResolving,
                      const char* aName, int aLevel, const CCmInetAddr*& aTarget)
{
    if (aAddr.IsResolved()) {
        aTarget = &aAddr;
        return 0;
    }
    if (&aAddr != &aUnResolved)
        aUnResolved = aAddr;
    const int nResolve = CmConnectorResolve(aUnResolved, aObserver, aResolving, aName, aLevel);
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
