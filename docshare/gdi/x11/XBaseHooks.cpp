// The module hooks of the X base.
#include "docshare/gdi/x11/XBaseHooks.h"

#include <cstdlib>

namespace {

// Keeps one set of hooks for the whole program, replaced together by XBaseSetHooks; the wrappers
// test their pointer at call time, so null members fall back one by one.
tagXBaseHooks g_hooks = {nullptr, nullptr, nullptr};

}  // namespace

void XBaseSetHooks(const tagXBaseHooks& hooks)
{
    g_hooks = hooks;
}

bool XBasePictureFits(int64_t nWidth, int64_t nHeight, const char* lpszWhat)
{
    if (g_hooks.pfnPictureFits)
        return g_hooks.pfnPictureFits(nWidth, nHeight, lpszWhat);
    return nWidth >= 1 && nHeight >= 1 && nWidth <= 0x7FFF && nHeight <= 0x7FFF;
}

void* XBaseAlloc(uint32_t size)
{
    // malloc(0) may return null, so 0 bytes become 1.
    return g_hooks.pfnAlloc ? g_hooks.pfnAlloc(size) : std::malloc(size ? size : 1);
}

void XBaseTrace(const char* text)
{
    if (g_hooks.pfnTrace && text)
        g_hooks.pfnTrace(text);
}
