// A component module for the container tests. STUB_NO_DELETE leaves out
// RVNDeleteInstance; STUB_NULL_INSTANCE makes RVNNewInstance fail. The
// instance counts live and deleted instances for the test to read; a
// non-zero first argument of RVNNewInstance names an int that each deletion
// counts up, so that a test sees deletions after the library is gone.
#include <cstdint>

#define STUB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
int g_live = 0;
int g_token = 0;
int* g_pDeleted = nullptr;
}  // namespace

STUB_EXPORT int StubModuleLive()
{
    return g_live;
}

STUB_EXPORT void* RVNNewInstance(uintptr_t deleted, uintptr_t)
{
#ifdef STUB_NULL_INSTANCE
    (void)deleted;
    return nullptr;
#else
    g_pDeleted = reinterpret_cast<int*>(deleted);
    ++g_live;
    return &g_token;
#endif
}

#ifndef STUB_NO_DELETE
STUB_EXPORT void RVNDeleteInstance(void* h)
{
    if (h != &g_token)
        return;
    --g_live;
    if (g_pDeleted)
        ++*g_pDeleted;
}
#endif
