// Builds the meeting key material with the network-order byte stream.
#include "crypto/MeetingKeyMaterial.h"

#include "toolkit/CmByteStream.h"

DWORD CMeetingKeyMaterial::Capacity(const BYTE* aRandom, DWORD aRandomLen)
{
    const DWORD dwRandom = (aRandom && aRandomLen <= kMaxRandomLen) ? aRandomLen : 0;
    return dwRandom + 12;
}

CMeetingKeyMaterial::CMeetingKeyMaterial(const BYTE* aRandom, DWORD aRandomLen, DWORD aMeetingNumber, DWORD aConfID,
                                         DWORD aSiteID)
    : m_Block(Capacity(aRandom, aRandomLen)), m_bGood(!aRandom || aRandomLen <= kMaxRandomLen)
{
    if (!m_bGood)
        return;
    CCmByteStreamNetwork os(m_Block);
    if (aRandom && aRandomLen != 0)
        os.Write(aRandom, aRandomLen);
    os << aMeetingNumber << aConfID << aSiteID;
    m_bGood = os.IsGood() != 0;
}
