// Bits, raster-operation operands and 16-bit strings.
#include "appshare/protocol/tshapi/TsSubUtil.h"

namespace appshare {

namespace {

// The truth-table bits at the four positions, as a 4-bit number.
uint32_t Pick(uint8_t rop3, int a, int b, int c, int d)
{
    return TSSub_GetBit(rop3, a) | TSSub_GetBit(rop3, b) << 1 | TSSub_GetBit(rop3, c) << 2 |
           TSSub_GetBit(rop3, d) << 3;
}

}  // namespace

uint32_t TSSub_GetBit(uint32_t data, uint32_t bit)
{
    // The remainder keeps the shift below 32, as C++ requires for a 32-bit value; bit 33 reads bit
    // 1.
    return (data >> (bit % 32)) & 1;
}

uint32_t TSSub_SetBit(uint32_t* pData, uint32_t bit, uint32_t val)
{
    const uint32_t mask = 1u << (bit % 32);
    *pData = val ? (*pData | mask) : (*pData & ~mask);
    return *pData;
}

bool TSSub_IsRop3ReferencePattern(uint8_t rop3)
{
    // For 0xF0, bits 0 and 3 give 0 while bits 4 and 7 give 3, so the pattern counts as used.
    return (TSSub_GetBit(rop3, 0) | TSSub_GetBit(rop3, 3) << 1) !=
           (TSSub_GetBit(rop3, 4) | TSSub_GetBit(rop3, 7) << 1);
}

bool TSSub_IsRop3ReferenceSource(uint8_t rop3)
{
    // Both picks list the same pattern and destination values in the same order and differ only in
    // the source. 0xCC gives 0 against 15.
    return Pick(rop3, 0, 1, 4, 5) != Pick(rop3, 2, 3, 6, 7);
}

bool TSSub_IsRop3ReferenceDestination(uint8_t rop3)
{
    return Pick(rop3, 0, 2, 4, 6) != Pick(rop3, 1, 3, 5, 7);
}

bool TSSub_IsRop2ReferencePattern(uint8_t rop2)
{
    return rop2 != 1 && rop2 != 6 && rop2 != 11 && rop2 != 16;
}

uint32_t TShStrLen(const uint16_t* pString)
{
    uint32_t n = 0;
    while (pString[n])
        ++n;
    return n;
}

uint32_t TShStrCopy(uint16_t* pdestString, const uint16_t* psrcString)
{
    uint32_t n = 0;
    // The assignment comes before the test, so the zero is stored before the loop ends.
    while ((pdestString[n] = psrcString[n]) != 0)
        ++n;
    return n;
}

uint32_t TShStrNCopy(uint16_t* pdestString, const uint16_t* psrcString, uint32_t nChars)
{
    // A two-character string with nChars 2 fills both places and gets no zero.
    for (uint32_t i = 0; i < nChars; ++i) {
        pdestString[i] = psrcString[i];
        if (!psrcString[i])
            return i;
    }
    return nChars;
}

}  // namespace appshare
