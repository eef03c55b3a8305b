// Storage of the connector entry points the HTTP layer installs.
#include "session/transport/CmConnectorHooks.h"

#include <mutex>

namespace {

// Installed once at start-up, before any connector runs, but read from the
// network thread and the threads that make connectors.
std::mutex& HooksMutex()
{
    static std::mutex s_Mutex;
    return s_Mutex;
}

CmConnectorHooks& Hooks()
{
    static CmConnectorHooks s_Hooks = {};
    return s_Hooks;
}

}  // namespace

void CmSetConnectorHooks(const CmConnectorHooks& aHooks)
{
    std::lock_guard<std::mutex> guard(HooksMutex());
    Hooks() = aHooks;
}

CmConnectorHooks CmGetConnectorHooks()
{
    std::lock_guard<std::mutex> guard(HooksMutex());
    return Hooks();
}
