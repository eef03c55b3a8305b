// Holder of one loaded module library and its instance.
#include "player/framework/rvn_cnt.h"

#include "player/framework/pfw_clock.h"

// Ties a module library's lifetime to the one instance made from it. InsertObject loads the
// library, hands it the framework's clock, binds its two entry points and creates the instance;
// RemoveObject undoes this in reverse, and the destructor relies on it. The entry points are kept
// between the two calls, because the library that made an instance must also delete it.
CRVNContainer::~CRVNContainer()
{
    RemoveObject();
}

bool CRVNContainer::InsertObject(uintptr_t wParam, uintptr_t lParam, const char* lpszLibPath)
{
    m_strInsertError.clear();
    if (!lpszLibPath) {
        m_strInsertError = "has no library named";
        return false;
    }
    // A second insert replaces the module held so far.
    if (m_hComponent)
        RemoveObject();
    // The clock is set before the instance is made, so code run by RVNNewInstance already sees it.
    // A library without RVNSetClock is still accepted.
    if (!Load(lpszLibPath) || !IsLoaded()) {
        m_strInsertError = "cannot be loaded (" + GetLoadError() + ")";
        return false;
    }
    // The module's timers and time follow the framework's clock from its
    // first instance on.
    if (auto setClock = reinterpret_cast<RVNSetClockProc>(GetSymbol("RVNSetClock")))
        setClock(&RVNFrameworkClock());
    if (!m_pfnNewInstance)
        m_pfnNewInstance = reinterpret_cast<RVNNewInstanceProc>(GetSymbol("RVNNewInstance"));
    if (!m_pfnDeleteInstance)
        m_pfnDeleteInstance = reinterpret_cast<RVNDeleteInstanceProc>(GetSymbol("RVNDeleteInstance"));
    if (m_pfnNewInstance && m_pfnDeleteInstance)
        m_hComponent = m_pfnNewInstance(wParam, lParam);
    if (!m_hComponent) {
        m_strInsertError = m_pfnNewInstance && m_pfnDeleteInstance
                               ? "could not make its instance"
                               : "lacks its entry point RVNNewInstance or RVNDeleteInstance";
        Unload();
        m_pfnNewInstance = nullptr;
        m_pfnDeleteInstance = nullptr;
        return false;
    }
    return true;
}

// The instance goes before the library, whose code deletes it. Clearing the entry points makes the
// next InsertObject look them up afresh.
void CRVNContainer::RemoveObject()
{
    if (m_pfnDeleteInstance && m_hComponent)
        m_pfnDeleteInstance(m_hComponent);
    m_hComponent = nullptr;
    m_pfnNewInstance = nullptr;
    m_pfnDeleteInstance = nullptr;
    if (IsLoaded())
        Unload();
}

void* CRVNContainer::GetProcessAddress(const char* lpszName) const
{
    if (!lpszName || !IsLoaded())
        return nullptr;
    return GetSymbol(lpszName);
}
