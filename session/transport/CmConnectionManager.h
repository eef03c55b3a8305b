// The process-wide factory of outgoing connections; it owns the network
// thread, on which every connector and transport runs, and spawns it on
// first use.
#pragma once

#include <atomic>

#include "toolkit/CmDef.h"

class ACmThread;

class CCmConnectionManager
{
public:
    // The manager, after spawning the network thread if none is known; null
    // when the spawn failed.
    static CCmConnectionManager* Instance();
    // Forgets the network thread (the pointer only: the thread manager stops,
    // joins and deletes it), so that a later use spawns a new one.
    static void CleanupInstance();

    ~CCmConnectionManager();

    CCmConnectionManager(const CCmConnectionManager&) = delete;
    CCmConnectionManager& operator=(const CCmConnectionManager&) = delete;

private:
    CCmConnectionManager();

    CmResult SpawnNetworkThread_i();

    // Written on the main thread while it sets the toolkit up or cleans it
    // up, read from any thread.
    std::atomic<ACmThread*> m_pThreadNetwork;

    static CCmConnectionManager s_ConnectionManagerSingleton;
};
