// What the connectors ask of the layer above them: host-name lookups through
// its IPv4 and IPv6 resolvers, the IP version the IPv4 resolver holds as the
// network's, connectors through the host's proxies, and whether the host's
// proxy credential prompt is open. The HTTP layer, which owns the resolvers
// and the proxy manager, installs these entry points when it is loaded, so
// the connectors never link upward. Without them a name cannot be looked up
// and no proxy connector can be made.
#pragma once

#include "session/transport/CmConnectionInterface.h"
#include "toolkit/CmDef.h"

class CCmConnectorWrapper;
class CCmInetAddr;
class CCmString;
class ICmObserver;
class ICmReactor;
template <class Upper>
class CCmConnectorOpenSslT;

struct CmConnectorHooks
{
    // Looks aAddr's host name up in the resolver of aAddr's family (AF_INET6:
    // the IPv6 one, else the IPv4 one): 0 with aAddr's address set from the
    // cached record and aObserver's registration dropped; CM_ERROR_NOT_FOUND
    // when the record has no address; CM_ERROR_WOULD_BLOCK while a lookup
    // runs (aResolving set, aObserver told at its end on the calling thread,
    // topic "DnsManager" or "Dns6Manager"); another code when none could start.
    CmResult (*pfnLookUp)(CCmInetAddr& aAddr, ICmObserver* aObserver, BOOL& aResolving);
    // The same in the IPv4 resolver alone, aIp (network order) taking the
    // first address of the cached record; no registration is dropped.
    CmResult (*pfnLookUpFirst4)(const CCmString& aHostName, ICmObserver* aObserver, DWORD& aIp);
    // Drops aObserver's registration with the resolver of aFamily.
    void (*pfnCancelLookUp)(int aFamily, ICmObserver* aObserver);
    // The IP version (4 or 6) the IPv4 resolver holds as the network's, 0
    // without that resolver; and its setting after a connection.
    int (*pfnNetworkVersion)();
    void (*pfnSetNetworkVersion)(int aVersion);
    // A connector through the host's proxies for the front end, with
    // (aNeedTunnel) or without a tunnel, whose socket goes on in a TCP
    // transport; and one that always tunnels for the TLS connector, whose
    // socket goes on in a TLS transport. Null when none can be made.
    ACmConnectorInternal* (*pfnCreateProxyConnector)(ICmReactor* aReactor, CCmConnectorWrapper& aUpper,
                                                     int aNeedTunnel);
    ACmConnectorInternal* (*pfnCreateTlsProxyConnector)(ICmReactor* aReactor,
                                                        CCmConnectorOpenSslT<CCmConnectorWrapper>& aUpper);
    // Whether the host's proxy credential prompt is open.
    BOOL (*pfnProxyPromptOpen)();
};

// Replaces every entry point; a null one means that service is absent.
void CmSetConnectorHooks(const CmConnectorHooks& aHooks);
CmConnectorHooks CmGetConnectorHooks();
