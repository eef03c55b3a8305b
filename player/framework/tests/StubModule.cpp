// A component module for the container tests. STUB_NO_DELETE leaves out
// RVNDeleteInstance; STUB_NULL_INSTANCE makes RVNNewInstance fail. The
// instance counts live and deleted instances for the test to read.
#include <cstdint>

#define STUB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
int g_live = 0;
int g_token = 0;
}  // namespace

STUB_EXPORT int StubModuleLive()
{
    return g_live;
}

STUB_EXPORT void* RVNNewInstance(uintptr_t, uintptr_t)
{
#ifdef STUB_NULL_INSTANCE
    return nullptr;
#else
    ++g_live;
    return &g_token;
#endif
}

#ifndef STUB_NO_DELETE
STUB_EXPORT void RVNDeleteInstance(void* h)
{
    if (h == &g_token)
        --g_live;
}
#endif
