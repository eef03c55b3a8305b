// Loader of shared libraries by file name.
#include "platform/trvbase/TRVModule.h"

#include <dlfcn.h>

#include <cstring>
#include <string>

namespace {

const char s_anchor = 0;

// The folder of this library, with its trailing slash; empty when unknown.
std::string OwnFolder()
{
    Dl_info info;
    if (!dladdr(&s_anchor, &info) || !info.dli_fname)
        return std::string();
    std::string path = info.dli_fname;
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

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
    // A bare name the system loader did not find is looked for beside this
    // library (its run path says the same, but a sanitizer's dlopen wrapper
    // searches as if it were the caller).
    if (!m_hLib && !std::strchr(lpszFileName, '/')) {
        std::string folder = OwnFolder();
        if (!folder.empty())
            m_hLib = dlopen((folder + lpszFileName).c_str(), RTLD_NOW | RTLD_LOCAL);
    }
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
