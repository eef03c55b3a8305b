// Library loading through the dynamic loader and the path of a module in
// the per-user module folder; wide names go as UTF-8.
#include "docshare/common/pdcommon/PDOS.h"

#include "docshare/common/pdcommon/PDConvert.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "imaging/DvModulePath.h"

#include <dlfcn.h>

#include <cstdio>

void* PDOS::LoadLibrary(const char* lpszName)
{
    if (!lpszName)
        return nullptr;
    return dlopen(lpszName, RTLD_LAZY);
}

void* PDOS::LoadLibrary(const wchar_t* lpszName)
{
    char* lpszUtf8 = WcharToUtf8(lpszName);
    void* h = lpszUtf8 && *lpszUtf8 ? LoadLibrary(lpszUtf8) : nullptr;
    PDFreeMem(lpszUtf8);
    return h;
}

void* PDOS::ProcAddress(void* hModule, const char* lpszName)
{
    // No handle looks the name up in the process's default scope.
    if (!lpszName)
        return nullptr;
    return dlsym(hModule, lpszName);
}

void* PDOS::ProcAddress(void* hModule, const wchar_t* lpszName)
{
    char* lpszUtf8 = WcharToUtf8(lpszName);
    void* p = lpszUtf8 ? ProcAddress(hModule, lpszUtf8) : nullptr;
    PDFreeMem(lpszUtf8);
    return p;
}

int PDOS::FreeLibrary(void* hModule)
{
    // The loader's close would crash on no handle.
    if (!hModule)
        return -1;
    return dlclose(hModule);
}

PDUTF16String PDOS::MakePath(void*, const wchar_t* lpszName)
{
    char achHome[kDvPathSize];
    XAsGetHomeDirectory(achHome);
    if (!achHome[0])
        return PDUTF16String();
    char* lpszUtf8 = WcharToUtf8(lpszName ? lpszName : L"");
    if (!lpszUtf8)
        return PDUTF16String();
    char achPath[kDvPathSize];
    const int n = std::snprintf(achPath, sizeof(achPath), "%s.torva/%s.so", achHome, lpszUtf8);
    PDFreeMem(lpszUtf8);
    if (n < 0 || static_cast<size_t>(n) >= sizeof(achPath))
        return PDUTF16String();
    return PDUTF16String(achPath, PD_CP_UTF8);
}
