// Storage of the resolver entry points the HTTP layer installs.
#include "toolkit/CmResolverHook.h"

#include <atomic>

namespace {
// Installed once at start-up but read from any thread.
std::atomic<CmTryResolveFn> s_pfnTryResolve4{nullptr};
std::atomic<CmTryResolveFn> s_pfnTryResolve6{nullptr};
}  // namespace

void CmSetResolverHooks(const CmResolverHooks& aHooks)
{
    s_pfnTryResolve4.store(aHooks.pfnTryResolve4, std::memory_order_release);
    s_pfnTryResolve6.store(aHooks.pfnTryResolve6, std::memory_order_release);
}

CmResolverHooks CmGetResolverHooks()
{
    CmResolverHooks hooks;
    hooks.pfnTryResolve4 = s_pfnTryResolve4.load(std::memory_order_acquire);
    hooks.pfnTryResolve6 = s_pfnTryResolve6.load(std::memory_order_acquire);
    return hooks;
}
