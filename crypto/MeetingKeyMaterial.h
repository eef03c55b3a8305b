// The meeting key material that media and conference keys are digests of:
// the random part, then the meeting number, the conference id and the site
// id, each big-endian. Internal to the crypto library.
#pragma once

#include "toolkit/CmDef.h"
#include "toolkit/CmMessageBlock.h"

class CMeetingKeyMaterial
{
public:
    // A null aRandom or a zero aRandomLen leaves the random part out.
    CMeetingKeyMaterial(const BYTE* aRandom, DWORD aRandomLen, DWORD aMeetingNumber, DWORD aConfID, DWORD aSiteID);

    CMeetingKeyMaterial(const CMeetingKeyMaterial&) = delete;
    CMeetingKeyMaterial& operator=(const CMeetingKeyMaterial&) = delete;

    // False when the material's length would not fit in a DWORD or the stream
    // failed.
    bool IsGood() const { return m_bGood; }
    const BYTE* GetData() const { return reinterpret_cast<const BYTE*>(m_Block.GetTopLevelReadPtr()); }
    DWORD GetLength() const { return m_Block.GetTopLevelLength(); }

private:
    static bool Fits(const BYTE* aRandom, DWORD aRandomLen);
    static DWORD Capacity(const BYTE* aRandom, DWORD aRandomLen);

    CCmMessageBlock m_Block;
    bool m_bGood;
};
