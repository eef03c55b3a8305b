// Little-endian fields at a byte pointer with no alignment requirement, for
// the recording files' framing and the saved-recording container, in the
// toolkit's types over the tree's little-endian helper. None of them
// advances the pointer.
#pragma once

#include "common/LittleEndian.h"
#include "toolkit/CmDef.h"

inline BYTE ReadByte(const BYTE* pData)
{
    return pData[0];
}

inline WORD ReadWord(const BYTE* pData)
{
    return LeRead16(pData);
}

inline DWORD ReadDword(const BYTE* pData)
{
    return LeRead32(pData);
}

inline void WriteByte(BYTE* pData, BYTE bNum)
{
    pData[0] = bNum;
}

inline void WriteWord(BYTE* pData, WORD wNum)
{
    LeWrite16(pData, wNum);
}

inline void WriteDword(BYTE* pData, DWORD dwNum)
{
    LeWrite32(pData, dwNum);
}
