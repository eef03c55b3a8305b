// What the X base's conversions ask of the module they convert for.
#include "docshare/gdi/x11/XBaseModule.h"

#include <cstdlib>

void* XBaseAlloc(const tagXBaseModule* pModule, uint32_t size)
{
    if (pModule && pModule->pfnAlloc)
        return pModule->pfnAlloc(size);
    return std::malloc(size ? size : 1);
}

void XBaseTrace(const tagXBaseModule* pModule, const char* text)
{
    if (pModule && pModule->pfnTrace && text)
        pModule->pfnTrace(text);
}

void XBaseDrawFailed(const tagXBaseModule* pModule, XBaseDrawFailure what, int64_t a, int64_t b, const void* p)
{
    if (pModule && pModule->pfnDrawFailed)
        pModule->pfnDrawFailed(what, a, b, p);
}
