// What the connectors ask of the layer above them: host-name lookups through
// its IPv4 and IPv6 resolvers, the IP version the IPv4 resolver holds as the
// network's, paths through the host's proxies, and whether the host's proxy
// credential prompt is open. The HTTP layer, which owns the resolvers and the
// proxy manager, installs these entry points when it is loaded, so the
// connectors never link upward. Without them a name cannot be looked up and
// no proxy path can be made.
#pragma once

#include "session/transport/CmConnectionInterface.h"
#include "toolkit/CmDef.h"
#include "toolkit/CmSocket.h"

class CCmInetAddr;
class CCmString;
class CCmTimeValue;
class ICmObserver;
class ICmReactor;

// Where a path through the host's proxies reports its one outcome.
class ICmProxyPathSink
{
public:
    // On success a socket that now leads to the destination, which the sink
    // takes over, and the bytes that already followed the proxy's answer;
    // else the reason and CM_INVALID_HANDLE.
    virtual void OnProxyPath(CmResult aReason, CM_HANDLE aHandle, const CCmString& aPutBack) = 0;

protected:
    ~ICmProxyPathSink() = default;
};

// One connection to a destination through the proxies the host lists for
// it: an HTTP CONNECT or SOCKS tunnel, or without a tunnel a plain TCP
// connection to the proxy itself; the next proxy of the list after a
// failure. Its Connect answers 0 while under way or waiting for the host's
// proxy list, 20021 when no proxy can be used and 10001 without a proxy
// manager; it takes no local address. Network thread only.
class ICmProxyPath : public ACmConnectorInternal
{
public:
    // How long a tunnel attempt may take to reach its proxy (10 s).
    virtual void SetGuard(const CCmTimeValue& aGuard) = 0;
};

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
    // A new path through the host's proxies that reports to aSink, with
    // (aNeedTunnel) or without a tunnel; null when none can be made.
    ICmProxyPath* (*pfnCreateProxyPath)(ICmReactor* aReactor, ICmProxyPathSink& aSink, BOOL aNeedTunnel);
    // Whether the host's proxy credential prompt is open.
    BOOL (*pfnProxyPromptOpen)();
};

// Replaces every entry point; a null one means that service is absent.
void CmSetConnectorHooks(const CmConnectorHooks& aHooks);
CmConnectorHooks CmGetConnectorHooks();
