// Fuzzes the connection manager's factory with type words: a connector comes
// back exactly when the result is 0, whatever the bits, on the network
// thread (the connector itself) and on the calling thread (a thread proxy).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "session/transport/CmConnectionInterface.h"
#include "session/transport/CmConnectionManager.h"
#include "toolkit/CmEventQueueBase.h"
#include "toolkit/CmThread.h"
#include "toolkit/CmThreadManager.h"
#include "toolkit/tests/CmTestEvent.h"

namespace {

void CheckAndRelease(CmResult aResult, ICmConnector* aConnector)
{
    if ((aResult == CM_OK) != (aConnector != nullptr))
        std::abort();
    if (aConnector) {
        if (!aConnector->IsConnector())
            std::abort();
        aConnector->ReleaseReference();
    }
}

ACmThread* Network()
{
    static ACmThread* const s_pNetwork = [] {
        CCmThreadManager* pManager = CCmThreadManager::Instance();
        if (!pManager || !CCmConnectionManager::Instance())
            std::abort();
        // The toolkit's threads end before the process does.
        std::atexit([] { CCmThreadManager::CleanupOnlyOne(); });
        return pManager->GetThread(CCmThreadManager::TT_NETWORK);
    }();
    return s_pNetwork;
}

}  // namespace

// Input: the type word (4 bytes, little-endian), then one byte whose low bit
// asks from the calling thread instead of the network thread.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    DWORD dwType = 0;
    for (int i = 3; i >= 0; --i)
        dwType = dwType << 8 | data[i];
    const bool bOffThread = size > 4 && (data[4] & 1);
    ACmThread* pNetwork = Network();

    std::function<void()> create = [dwType] {
        ICmConnector* pConnector = nullptr;
        const CmResult rv = CCmConnectionManager::Instance()->CreateConnectionClient(dwType, pConnector);
        CheckAndRelease(rv, pConnector);
    };
    if (bOffThread) {
        create();
    } else {
        pNetwork->GetEventQueue()->SendEvent(new CFnEvent([&create] {
            create();
            return CM_OK;
        }));
    }
    return 0;
}
