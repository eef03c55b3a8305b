// A drawing library whose start fails: it exports GdiplusStartup (refusing,
// and counting the tries), GdiplusShutdown, one drawing function and the
// names of the eight functions the loader requires of the library.
#include <cstdint>

#define GDIP_FAILING_ADDITION(name) \
    extern "C" __attribute__((visibility("default"))) int name() { return 1; }
GDIP_FAILING_ADDITION(render_text)
GDIP_FAILING_ADDITION(make_pango_layout)
GDIP_FAILING_ADDITION(delete_pango_layout)
GDIP_FAILING_ADDITION(get_pangolayout_font_info)
GDIP_FAILING_ADDITION(set_pango_layout_attr)
GDIP_FAILING_ADDITION(set_pango_layout_text)
GDIP_FAILING_ADDITION(get_pango_layout_index_to_pos)
GDIP_FAILING_ADDITION(GdipLoadImageFromBuffer)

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
