// A drawing library whose start fails: it exports GdiplusStartup (refusing,
// and counting the tries), GdiplusShutdown and one drawing function.
#include <cstdint>

namespace {
int g_starts = 0;
int g_shutdowns = 0;
}  // namespace

extern "C" __attribute__((visibility("default"))) int GdiplusStartup(uintptr_t* token, const void*, void*)
{
    ++g_starts;
    *token = 0x5A;
    return 1;
}

extern "C" __attribute__((visibility("default"))) void GdiplusShutdown(uintptr_t token)
{
    g_shutdowns += token == 0x5A ? 1 : 100;
}

extern "C" __attribute__((visibility("default"))) int GdipDeletePen(void*)
{
    return 0;
}

extern "C" __attribute__((visibility("default"))) int GdipFailingCounts(int* starts, int* shutdowns)
{
    *starts = g_starts;
    *shutdowns = g_shutdowns;
    return 0;
}
