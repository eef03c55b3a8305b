// The 32-bit identifier of sessions, channels and users of the client media
// session protocol: opaque, built, copied, compared and carried.
#pragma once

#include "toolkit/CmDef.h"
#include "toolkit/CmMessageBlock.h"

// Kinds of identifier the protocol declares; nothing packs them into a value.
enum IType
{
    ITYPE_NONE = 0,
    ITYPE_SESSION = 1,
    ITYPE_CHANNEL = 2,
    ITYPE_USER = 3,
    ITYPE_DUMMY_USER = 4,
    ITYPE_RVN_USER_RECORD = 5,
    ITYPE_TELEPHONY_USER = 6,
    ITYPE_RVN_USER_PLAY = 7,
    ITYPE_BRENNIX_USER = 8,
};

class CMmSID
{
public:
    // 0 means that no identifier is set.
    CMmSID() : m_dwBuffer(0) {}
    CMmSID(DWORD dwValue) : m_dwBuffer(dwValue) {}

    DWORD GetBuffer() const { return m_dwBuffer; }
    operator DWORD() const { return m_dwBuffer; }

    bool operator==(const CMmSID& aOther) const { return m_dwBuffer == aOther.m_dwBuffer; }
    bool operator!=(const CMmSID& aOther) const { return m_dwBuffer != aOther.m_dwBuffer; }
    bool operator==(int iValue) const { return m_dwBuffer == static_cast<DWORD>(iValue); }
    bool operator!=(int iValue) const { return m_dwBuffer != static_cast<DWORD>(iValue); }
    bool operator==(DWORD dwValue) const { return m_dwBuffer == dwValue; }
    bool operator!=(DWORD dwValue) const { return m_dwBuffer != dwValue; }

    // Four bytes, most significant first; 0, or 10001 when the block fell short.
    CmResult Encode(CCmMessageBlock& aMb) const;
    CmResult Decode(CCmMessageBlock& aMb);

    DWORD m_dwBuffer;
};
