// Small helpers of the senders: bits of a 32-bit word, which operands a
// raster operation reads, and strings of 16-bit characters.
#pragma once

#include <cstdint>

namespace appshare {

// Bit number (bit mod 32) of data, 0 or 1.
uint32_t TSSub_GetBit(uint32_t data, uint32_t bit);
// Sets (val non-zero) or clears bit number (bit mod 32) of *pData; the new
// value.
uint32_t TSSub_SetBit(uint32_t* pData, uint32_t bit, uint32_t val);

// Whether a three-operand raster operation (its truth table: bit 4P + 2S + D
// is the result for pattern P, source S, destination D) depends on the
// operand. The pattern test looks only where source and destination agree.
bool TSSub_IsRop3ReferencePattern(uint8_t rop3);
bool TSSub_IsRop3ReferenceSource(uint8_t rop3);
bool TSSub_IsRop3ReferenceDestination(uint8_t rop3);
// Whether a two-operand raster operation (codes 1 to 16) uses the pen: all
// but black (1), invert (6), no-op (11) and white (16).
bool TSSub_IsRop2ReferencePattern(uint8_t rop2);

// Characters before the first zero character.
uint32_t TShStrLen(const uint16_t* pString);
// Copies the characters and the zero; the count copied, zero not counted.
uint32_t TShStrCopy(uint16_t* pdestString, const uint16_t* psrcString);
// Copies until a zero character (copied too) or until nChars are copied (no
// zero written then); the count of characters copied, zero not counted.
uint32_t TShStrNCopy(uint16_t* pdestString, const uint16_t* psrcString, uint32_t nChars);

}  // namespace appshare
