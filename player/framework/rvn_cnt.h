// Holder of one loaded module library and the one instance made from it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/trvbase/TRVModule.h"
#include "player/framework/rvn_pfw_interface.h"

class CRVNContainer : public TRVModule {
public:
    CRVNContainer() = default;
    ~CRVNContainer() override;

    // Loads the library, binds RVNNewInstance and RVNDeleteInstance and
    // creates the instance; any failure leaves the container empty.
    bool InsertObject(uintptr_t wParam, uintptr_t lParam, const char* lpszLibPath);
    void RemoveObject();
    void* GetComponentHandle() const { return m_hComponent; }
    void* GetProcessAddress(const char* lpszName) const;
    // Why the last InsertObject failed, worded to follow the library's name.
    const std::string& GetInsertError() const { return m_strInsertError; }

private:
    std::string m_strInsertError;
    void* m_hComponent = nullptr;
    RVNNewInstanceProc m_pfnNewInstance = nullptr;
    RVNDeleteInstanceProc m_pfnDeleteInstance = nullptr;
};
