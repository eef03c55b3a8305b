// The proxy getter and the IPv4 resolver live in the HTTP layer above the
// toolkit; that layer installs these entry points so the thread manager's
// final clean-up can release the one and stop the other without the toolkit
// linking upward.
#pragma once

#include "toolkit/CmDef.h"

typedef void (*CmCleanupStepFn)();

struct CmCleanupHooks
{
    // Releases a thread that waits for the host's proxy settings (the proxy
    // getter, made if it does not exist yet).
    CmCleanupStepFn pfnCloseProxyWait;
    // Stops the IPv4 resolver's thread without joining it (the resolver,
    // made if it does not exist yet).
    CmCleanupStepFn pfnShutdownDns;
};

// Replaces both entry points; a null one is a step the clean-up skips.
void CmSetCleanupHooks(const CmCleanupHooks& aHooks);
CmCleanupHooks CmGetCleanupHooks();
