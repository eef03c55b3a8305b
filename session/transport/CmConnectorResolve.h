// The name resolution the TCP and UDP connectors share: the peer's host name
// is looked up in the IPv4 DNS manager's cache (the layer above's, reached
// through the connector hooks), or a lookup is started whose end reaches the
// connector's OnObserve on the calling thread.
#pragma once

#include "toolkit/CmDef.h"

class CCmInetAddr;
class ICmObserver;

// The address a connector's Connect aims at: aAddr when it has an IP
// address; otherwise aUnResolved, a copy of aAddr (unless aAddr is it) that
// gets its address as CmConnectorResolve gives it. 0 with aTarget set, 1
// while a lookup runs, -1 on failure.
int CmConnectorTarget(const CCmInetAddr& aAddr, CCmInetAddr& aUnResolved, ICmObserver* aObserver, const void* aThis,
                      BOOL& aResolving, const char* aName, int aLevel, const CCmInetAddr*& aTarget);

// The error a lookup's notice carries (0: resolved), checking that it came
// from the IPv4 DNS manager on the network thread.
int CmConnectorLookupResult(const char* aTopic, void* aData);

// 0: aAddr took the cached record's first address (an earlier registration
// of aObserver is cancelled); 1: a lookup runs and aResolving is set; -1:
// failure. aName, aThis (the connector) and aLevel name the connector in the
// failure trace.
int CmConnectorResolve(CCmInetAddr& aAddr, ICmObserver* aObserver, const void* aThis, BOOL& aResolving,
                       const char* aName, int aLevel);

// Drops aObserver's registration when aResolving is set, and clears it.
void CmConnectorCancelResolve(ICmObserver* aObserver, BOOL& aResolving);
