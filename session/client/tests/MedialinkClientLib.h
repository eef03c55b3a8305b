// libmedialink loaded as a host loads it, with the client session's entry
// points looked up by name.
#pragma once

#include <dlfcn.h>

#include "session/client/MmClientSessionExports.h"

struct CMedialinkClientLib
{
    explicit CMedialinkClientLib(const char* aPath) : m_hLib(dlopen(aPath, RTLD_NOW | RTLD_LOCAL))
    {
        if (!m_hLib)
            return;
        create = reinterpret_cast<decltype(&MMCreateClientSession)>(dlsym(m_hLib, "MMCreateClientSession"));
        destroy = reinterpret_cast<decltype(&MMDestroyClientSession)>(dlsym(m_hLib, "MMDestroyClientSession"));
        beat = reinterpret_cast<decltype(&MmTpHeartBeat)>(dlsym(m_hLib, "MmTpHeartBeat"));
        cleanup = reinterpret_cast<decltype(&MmTpCleanup)>(dlsym(m_hLib, "MmTpCleanup"));
        setProxy = reinterpret_cast<decltype(&MmSetProxy)>(dlsym(m_hLib, "MmSetProxy"));
    }
    ~CMedialinkClientLib()
    {
        if (m_hLib)
            dlclose(m_hLib);
    }
    CMedialinkClientLib(const CMedialinkClientLib&) = delete;
    CMedialinkClientLib& operator=(const CMedialinkClientLib&) = delete;

    bool IsLoaded() const { return m_hLib && create && destroy && beat && cleanup && setProxy; }

    void* m_hLib;
    decltype(&MMCreateClientSession) create = nullptr;
    decltype(&MMDestroyClientSession) destroy = nullptr;
    decltype(&MmTpHeartBeat) beat = nullptr;
    decltype(&MmTpCleanup) cleanup = nullptr;
    decltype(&MmSetProxy) setProxy = nullptr;
};
