// Loader of shared libraries by file name.
#include "platform/trvbase/TRVModule.h"

#include <dlfcn.h>
#include <unistd.h>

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
    m_strLoadError.clear();
    if (!lpszFileName || !*lpszFileName) {
        m_strLoadError = "no library named";
        return false;
    }
    m_hLib = dlopen(lpszFileName, RTLD_NOW | RTLD_LOCAL);
    // A bare name the system loader did not find is looked for beside this
    // library (its run path says the same, but a sanitizer's dlopen wrapper
    // searches as if it were the caller).
    if (!m_hLib && !std::strchr(lpszFileName, '/')) {
        const char* first = dlerror();
        const std::string why = first ? first : "";
        std::string folder = OwnFolder();
        if (!folder.empty())
            m_hLib = dlopen((folder + lpszFileName).c_str(), RTLD_NOW | RTLD_LOCAL);
        // The search beside this library says more when the library is
        // there but cannot be loaded; else the system loader's search does.
        if (!m_hLib) {
            const char* second = dlerror();
            m_strLoadError = second && access((folder + lpszFileName).c_str(), F_OK) == 0 ? second : why;
        }
    } else if (!m_hLib) {
        const char* why = dlerror();
        m_strLoadError = why ? why : "";
    }
    if (!m_hLib && m_strLoadError.empty())
        m_strLoadError = "the system loader gave no reason";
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
