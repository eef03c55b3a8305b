// The connection manager lives in the transport layer above the toolkit; that
// layer installs this entry point so that the thread manager's start-up makes
// sure the connection manager exists, which starts the network thread,
// without the toolkit linking upward.
#pragma once

#include "toolkit/CmDef.h"

// Starts the network thread of the thread manager being made; 0 or the
// failure of starting it.
typedef CmResult (*CmNetworkThreadStartFn)();

// Replaces the entry point; null leaves the thread manager to start the
// network thread itself (a process without the transport layer).
CM_OS_EXPORT void CmSetNetworkThreadStarter(CmNetworkThreadStartFn aStart);
CM_OS_EXPORT CmNetworkThreadStartFn CmGetNetworkThreadStarter();
