// Little-endian fields at a byte pointer with no alignment requirement, for
// the recording files' framing and the saved-recording container. None of
// them advances the pointer.
#pragma once

#include "toolkit/CmDef.h"

inline BYTE ReadByte(const BYTE* pData)
{
    return pData[0];
}

inline WORD ReadWord(const BYTE* pData)
{
    return static_cast<WORD>(pData[0] | (pData[1] << 8));
}

inline DWORD ReadDword(const BYTE* pData)
{
    return static_cast<DWORD>(pData[0]) | (static_cast<DWORD>(pData[1]) << 8) |
           (static_cast<DWORD>(pData[2]) << 16) | (static_cast<DWORD>(pData[3]) << 24);
}

inline void WriteByte(BYTE* pData, BYTE bNum)
{
    pData[0] = bNum;
}

inline void WriteWord(BYTE* pData, WORD wNum)
{
    pData[0] = static_cast<BYTE>(wNum);
    pData[1] = static_cast<BYTE>(wNum >> 8);
}

inline void WriteDword(BYTE* pData, DWORD dwNum)
{
    for (int i = 0; i < 4; ++i)
        pData[i] = static_cast<BYTE>(dwNum >> (8 * i));
}
