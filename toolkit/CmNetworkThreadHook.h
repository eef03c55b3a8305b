// The connection manager lives in the transport layer above the toolkit; that
// layer installs these entry points so that the thread manager's start-up
// makes sure the connection manager exists, which starts the network thread,
// and its end has the connection manager forget that thread, without the
// toolkit linking upward.
#pragma once

#include "toolkit/CmDef.h"

// Starts the network thread of the thread manager being made; 0 or the
// failure of starting it.
typedef CmResult (*CmNetworkThreadStartFn)();

// Replaces the entry point; null leaves the thread manager to start the
// network thread itself (a process without the transport layer). The
// callers live in the library that carries the toolkit: not exported.
void CmSetNetworkThreadStarter(CmNetworkThreadStartFn aStart);
CmNetworkThreadStartFn CmGetNetworkThreadStarter();

// Forgets the network thread the starter made; called once the thread
// manager has destroyed its threads, so a later start makes a new one.
typedef void (*CmNetworkThreadForgetFn)();

// Replaces the entry point; null skips the step. Not exported either.
void CmSetNetworkThreadForgetter(CmNetworkThreadForgetFn aForget);
CmNetworkThreadForgetFn CmGetNetworkThreadForgetter();
