// How the session fuzz targets that open a command transport end an input:
// as a host ends the toolkit's threads before it exits, with nothing of the
// input left for a thread to do while the process destroys its statics.
#pragma once

#include "session/client/MmClientSessionExports.h"
#include "toolkit/CmThread.h"
#include "toolkit/CmThreadManager.h"
#include "toolkit/tests/CmTestEvent.h"

// The main thread runs what the input released, the network thread what that
// posted to it (a connect, its cancel) and the main thread again what came
// back; then the threads end.
inline void MmFuzzEndThreads()
{
    for (int i = 0; i < 2; ++i) {
        MmTpHeartBeat();
        CCmThreadManager* pThreads = CCmThreadManager::HaveInstance() ? CCmThreadManager::Instance() : nullptr;
        ACmThread* pNetwork = pThreads ? pThreads->GetThread(CCmThreadManager::TT_NETWORK) : nullptr;
        if (pNetwork)
            pNetwork->GetEventQueue()->SendEvent(new CFnEvent(nullptr));
    }
    MmTpHeartBeat();
    MmTpCleanup();
}
