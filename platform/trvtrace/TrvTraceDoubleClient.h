// Test-side access to the recording trace double that stands beside every test
// program as libtrvtrace.so: it binds the very copy the libraries under test
// load, so a test sees the lines they traced.
#pragma once

#include <dlfcn.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/trvtrace/TrvTraceDouble.h"

class TrvTraceDoubleClient
{
public:
    TrvTraceDoubleClient()
    {
        const std::string path = LibraryPath();
        if (path.empty())
            return;
        m_hLib = dlopen(path.c_str(), RTLD_NOLOAD | RTLD_LAZY);
        if (!m_hLib)
            m_hLib = dlopen(path.c_str(), RTLD_LAZY);
        if (!m_hLib)
            return;
        m_fnClear = reinterpret_cast<ClearFn>(dlsym(m_hLib, "TrvTraceDouble_Clear"));
        m_fnCount = reinterpret_cast<CountFn>(dlsym(m_hLib, "TrvTraceDouble_Count"));
        m_fnGet = reinterpret_cast<GetFn>(dlsym(m_hLib, "TrvTraceDouble_Get"));
    }

    ~TrvTraceDoubleClient()
    {
        if (m_hLib)
            dlclose(m_hLib);
    }

    TrvTraceDoubleClient(const TrvTraceDoubleClient&) = delete;
    TrvTraceDoubleClient& operator=(const TrvTraceDoubleClient&) = delete;

    // True when the double was found and exports all three functions.
    bool IsLoaded() const { return m_fnClear && m_fnCount && m_fnGet; }

    void Clear()
    {
        if (m_fnClear)
            m_fnClear();
    }

    int Count() const { return m_fnCount ? m_fnCount() : 0; }

    bool Get(int i, TrvTraceRecord* out) const { return m_fnGet && m_fnGet(i, out) == 0; }

    std::vector<TrvTraceRecord> Records() const
    {
        std::vector<TrvTraceRecord> all;
        const int n = Count();
        for (int i = 0; i < n; ++i) {
            TrvTraceRecord r;
            if (Get(i, &r))
                all.push_back(r);
        }
        return all;
    }

    // Records of one entry ("WARN", ...) and, when given, one module ("UNIX", "Engine").
    std::vector<TrvTraceRecord> Records(const std::string& entry, const std::string& module = std::string()) const
    {
        std::vector<TrvTraceRecord> some;
        for (const TrvTraceRecord& r : Records()) {
            if (entry == r.entry && (module.empty() || module == r.module))
                some.push_back(r);
        }
        return some;
    }

    // True when some recorded line contains the given text.
    bool Contains(const std::string& text) const
    {
        for (const TrvTraceRecord& r : Records()) {
            if (std::string(r.text).find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    static std::string LibraryPath()
    {
        char exe[4096];
        const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
        if (n <= 0)
            return std::string();
        std::string dir(exe, static_cast<size_t>(n));
        const size_t slash = dir.rfind('/');
        if (slash == std::string::npos)
            return std::string();
        return dir.substr(0, slash) + "/libtrvtrace.so";
    }

private:
    typedef void (*ClearFn)(void);
    typedef int (*CountFn)(void);
    typedef int (*GetFn)(int, TrvTraceRecord*);

    void* m_hLib = nullptr;
    ClearFn m_fnClear = nullptr;
    CountFn m_fnCount = nullptr;
    GetFn m_fnGet = nullptr;
};
