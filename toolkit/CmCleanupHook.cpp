// Storage of the clean-up entry points the HTTP layer installs.
#include "toolkit/CmCleanupHook.h"

#include <mutex>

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
