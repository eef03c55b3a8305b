// Reference counting and interface lookup of the video engine's objects.
#include "video/platform/KbUnknown.h"

uint32_t GetInterface(IKbUnknown* p, void** ppv)
{
    if (!ppv)
        return static_cast<uint32_t>(MVX_E_POINTER);
    *ppv = p;
    p->AddRef();
    return MVX_S_OK;
}

uint32_t CKbUnknown::AddRef()
{
    CMvxMutexGuardT<CMvxMutex> guard(m_lock);
    return ++m_uRef;
}

uint32_t CKbUnknown::Release()
{
    uint32_t count;
    {
        CMvxMutexGuardT<CMvxMutex> guard(m_lock);
        count = --m_uRef;
    }
    if (count != 0)
        return count;
    // References the destructor's own work takes and drops must not reach 0
    // a second time.
    {
        CMvxMutexGuardT<CMvxMutex> guard(m_lock);
        m_uRef = 1;
    }
    delete this;
    return 0;
}

uint32_t CKbUnknown::QueryInterface(const KBIID& iid, void** ppv)
{
    if (!ppv)
        return static_cast<uint32_t>(MVX_E_POINTER);
    if (KbIsEqualIID(iid, KBIID_IKbUnknown))
        return GetInterface(this, ppv);
    *ppv = nullptr;
    return static_cast<uint32_t>(MVX_E_NOINTERFACE);
}
