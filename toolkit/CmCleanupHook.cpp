// Storage of the clean-up entry points the HTTP layer installs and of the
// network-thread entry points the transport layer installs.
#include "toolkit/CmCleanupHook.h"

#include <atomic>
#include <mutex>

#include "toolkit/CmNetworkThreadHook.h"

namespace {
// Installed once at start-up but read by whichever thread cleans up; the
// two are replaced together.
std::mutex s_CleanupHooksMutex;
CmCleanupHooks s_CleanupHooks = {nullptr, nullptr};
}  // namespace

void CmSetCleanupHooks(const CmCleanupHooks& aHooks)
{
    std::lock_guard<std::mutex> guard(s_CleanupHooksMutex);
    s_CleanupHooks = aHooks;
}

CmCleanupHooks CmGetCleanupHooks()
{
    std::lock_guard<std::mutex> guard(s_CleanupHooksMutex);
    return s_CleanupHooks;
}

namespace {
std::atomic<CmNetworkThreadStartFn> s_pfnNetworkThreadStart{nullptr};
std::atomic<CmNetworkThreadForgetFn> s_pfnNetworkThreadForget{nullptr};
}  // namespace

void CmSetNetworkThreadStarter(CmNetworkThreadStartFn aStart)
{
    s_pfnNetworkThreadStart.store(aStart, std::memory_order_release);
}

CmNetworkThreadStartFn CmGetNetworkThreadStarter()
{
    return s_pfnNetworkThreadStart.load(std::memory_order_acquire);
}

void CmSetNetworkThreadForgetter(CmNetworkThreadForgetFn aForget)
{
    s_pfnNetworkThreadForget.store(aForget, std::memory_order_release);
}

CmNetworkThreadForgetFn CmGetNetworkThreadForgetter()
{
    return s_pfnNetworkThreadForget.load(std::memory_order_acquire);
}
