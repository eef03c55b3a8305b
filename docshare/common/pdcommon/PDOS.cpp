// Library loading through the dynamic loader; wide names go as UTF-8.
#include "docshare/common/pdcommon/PDOS.h"

#include "docshare/common/pdcommon/PDConvert.h"
#include "docshare/common/pdcommon/PDMem.h"

#include <dlfcn.h>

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
    if (!hModule || !lpszName)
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
    if (!hModule)
        return -1;
    return dlclose(hModule);
}
