// Builds the meeting key material with the network-order byte stream.
#include "crypto/MeetingKeyMaterial.h"

#include "toolkit/CmByteStream.h"

// The three numbers take 12 bytes after the random part.
bool CMeetingKeyMaterial::Fits(const BYTE* aRandom, DWORD aRandomLen)
{
    return !aRandom || aRandomLen <= 0xFFFFFFFFu - 12;
}

DWORD CMeetingKeyMaterial::Capacity(const BYTE* aRandom, DWORD aRandomLen)
{
    const DWORD dwRandom = (aRandom && Fits(aRandom, aRandomLen)) ? aRandomLen : 0;
    return dwRandom + 12;
}

CMeetingKeyMaterial::CMeetingKeyMaterial(const BYTE* aRandom, DWORD aRandomLen, DWORD aMeetingNumber, DWORD aConfID,
                                         DWORD aSiteID)
    : m_Block(Capacity(aRandom, aRandomLen)), m_bGood(Fits(aRandom, aRandomLen))
{
    if (!m_bGood)
        return;
    CCmByteStreamNetwork os(m_Block);
    if (aRandom && aRandomLen != 0)
        os.Write(aRandom, aRandomLen);
    os << aMeetingNumber << aConfID << aSiteID;
    m_bGood = os.IsGood() != 0;
}
