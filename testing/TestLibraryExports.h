// A shipped library as a host loads it: the names of a list kept in the test
// that the library itself does not define among its exports. A name that
// only one of the libraries it needs defines counts as missing.
#pragma once

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <string>
#include <vector>

struct CTestExports
{
    std::string strLoadError;          // dlopen's text when the library did not load
    std::vector<std::string> missing;  // names not found in the library, in list order
};

// Loads the library on its own (RTLD_LOCAL, every reference bound at once),
// looks each name up in it and unloads it again.
inline CTestExports TestFindExports(const std::string& path, const std::vector<const char*>& names)
{
    CTestExports result;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* text = dlerror();
        result.strLoadError = text ? text : "dlopen failed";
        return result;
    }
    char self[PATH_MAX];
    if (!realpath(path.c_str(), self))
        self[0] = '\0';
    for (const char* name : names) {
        void* symbol = dlsym(handle, name);
        Dl_info info{};
        char owner[PATH_MAX];
        if (!symbol || !dladdr(symbol, &info) || !info.dli_fname || !realpath(info.dli_fname, owner) ||
            std::string(owner) != self)
            result.missing.push_back(name);
    }
    dlclose(handle);
    return result;
}
