// The asynchronous IPv4 and IPv6 resolvers live in the HTTP layer above the
// toolkit; that layer installs these entry points so the socket address can
// start them without the toolkit linking upward.
#pragma once

#include "toolkit/CmDef.h"

class CCmString;

// Starts (or finds in the cache) a lookup of aHostName and releases whatever
// record the resolver hands back: 0 when the name was cached,
// CM_ERROR_WOULD_BLOCK when a lookup started, another code when none could.
typedef CmResult (*CmTryResolveFn)(const CCmString& aHostName);

struct CmResolverHooks
{
    CmTryResolveFn pfnTryResolve4;
    CmTryResolveFn pfnTryResolve6;
};

// Replaces both entry points; a null one means that resolver is absent.
void CmSetResolverHooks(const CmResolverHooks& aHooks);
CmResolverHooks CmGetResolverHooks();
