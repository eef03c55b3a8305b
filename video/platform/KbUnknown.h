// The reference-counted root of every video-engine interface, its shared
// implementation and the 16-byte interface identifiers.
#pragma once

#include <cstring>

#include "video/platform/MvxDef.h"
#include "video/platform/MvxMutex.h"

// An interface identifier; Data1 to Data3 stand in host order (little-endian
// here), so the 16 bytes in memory are the identifier's usual byte form.
// Identifiers are compared as 16 bytes of memory, never field by field.
struct _KBUUID
{
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
static_assert(sizeof(_KBUUID) == 16, "an interface identifier is 16 bytes");
typedef _KBUUID KBIID;

// 00000000-7819-2510-0123-456789ABCDEF
inline constexpr KBIID KBIID_IKbUnknown = {0x00000000, 0x7819, 0x2510, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};

inline bool KbIsEqualIID(const KBIID& a, const KBIID& b)
{
    return memcmp(&a, &b, sizeof(KBIID)) == 0;
}

// Slots 0 to 2 of every engine interface that has an identifier; the hosts
// call through this table, so the order is part of the contract. Objects are
// destroyed by their last Release, never deleted by a holder.
class IKbUnknown
{
public:
    // The count after the increment.
    virtual uint32_t AddRef() = 0;
    // The count after the decrement; 0 when the object was destroyed.
    virtual uint32_t Release() = 0;
    // MVX_S_OK with the object and one more reference in *ppv;
    // MVX_E_NOINTERFACE with a null *ppv; MVX_E_POINTER for a null ppv.
    virtual uint32_t QueryInterface(const KBIID& iid, void** ppv) = 0;

protected:
    ~IKbUnknown() = default;
};

// Stores p in *ppv and adds a reference; MVX_E_POINTER for a null ppv.
MVX_EXPORT uint32_t GetInterface(IKbUnknown* p, void** ppv);

// The count starts at 0: whoever creates an object takes its first reference.
// A concrete class forwards its AddRef and Release here and answers its own
// identifiers in QueryInterface before falling back to this one.
class MVX_EXPORT CKbUnknown : public IKbUnknown
{
public:
    CKbUnknown() : m_uRef(0) {}

    uint32_t AddRef() override;
    uint32_t Release() override;
    uint32_t QueryInterface(const KBIID& iid, void** ppv) override;
    virtual ~CKbUnknown() = default;

    CKbUnknown(const CKbUnknown&) = delete;
    CKbUnknown& operator=(const CKbUnknown&) = delete;

private:
    uint32_t m_uRef;
    CMvxMutex m_lock;
};
