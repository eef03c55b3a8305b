// What the X base's conversions ask of the module they convert for.
#include "docshare/gdi/x11/XBaseModule.h"

#include <cstdlib>

bool XBasePictureFits(const tagXBaseModule* pModule, int64_t nWidth, int64_t nHeight, const char* lpszWhat)
{
    if (pModule && pModule->pfnPictureFits)
        return pModule->pfnPictureFits(nWidth, nHeight, lpszWhat);
    return nWidth >= 1 && nHeight >= 1 && nWidth <= 0x7FFF && nHeight <= 0x7FFF;
}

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
