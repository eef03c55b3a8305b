// Loader of shared libraries by file name.
#include "platform/trvbase/TRVModule.h"

#include <dlfcn.h>

TRVModule::~TRVModule()
{
    Unload();
}

bool TRVModule::Load(const char* lpszFileName)
{
    Unload();
    if (!lpszFileName || !*lpszFileName)
        return false;
    m_hLib = dlopen(lpszFileName, RTLD_NOW | RTLD_LOCAL);
    return m_hLib != nullptr;
}

void* TRVModule::GetSymbol(const char* lpszName) const
{
    if (!m_hLib || !lpszName)
        return nullptr;
    return dlsym(m_hLib, lpszName);
}

void TRVModule::Unload()
{
    if (m_hLib) {
        dlclose(m_hLib);
        m_hLib = nullptr;
    }
}
