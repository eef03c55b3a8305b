// Loader of shared libraries by file name, through the system loader.
#pragma once

#include <string>

#include "platform/trvbase/TRVBaseDef.h"

class TRV_EXPORT TRVModule {
public:
    TRVModule() = default;
    TRVModule(const TRVModule&) = delete;
    TRVModule& operator=(const TRVModule&) = delete;
    // Unloads what is still loaded.
    virtual ~TRVModule();

    // A bare name is searched as the system loader searches, then in the
    // folder of this library; a path is taken as it is. Unloads what was
    // loaded before. True when loaded.
    bool Load(const char* lpszFileName);
    bool IsLoaded() const { return m_hLib != nullptr; }
    void* GetLibHandle() const { return m_hLib; }
    // The address of an export, null when absent or when nothing is loaded.
    void* GetSymbol(const char* lpszName) const;
    void Unload();
    // Why the last Load failed, as the system loader said it (empty after
    // a load that succeeded).
    const std::string& GetLoadError() const { return m_strLoadError; }

private:
    void* m_hLib = nullptr;
    std::string m_strLoadError;
};
