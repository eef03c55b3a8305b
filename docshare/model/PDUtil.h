// Free helpers of the document model: 16-bit texts, bits of a word, heap
// copies of strings, and the narrowing and widening of stored values.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"

#include <cstdint>

// Units before the first 0 unit; 0 for null.
int PDUnicodeStrlen(const uint16_t* pString);
// -1 when either text is null. The second text decides where the comparison
// ends: 0 when it ends (so also when the first text begins with it), 1 when
// its unit is below the first text's, -1 when above.
int PDUnicodeStrCmp(const uint16_t* pdestString, const uint16_t* psrcString);
// Copies units until the source's 0 unit or nChars units; a 0 unit follows
// when fewer than nChars were copied. Returns the units copied.
int PDUnicodeStrNcopy(uint16_t* pdestString, const uint16_t* psrcString, int nChars);

// Bit numbers are taken modulo 32.
int PD_GetBit(DWORD data, int bit);
DWORD PD_SetBit(DWORD* pData, int bit, int val);

// Heap copies with their terminator (PDFreeMem); null for null or when the
// copy cannot be allocated.
wchar_t* DuplicateStringW(const wchar_t* lpwszString);
char* DuplicateString(const char* lpszString);
wchar_t* DuplicateString(const wchar_t* lpwszString);

// The low 8 bits of x.
uint8_t ShortToByte(int16_t x);
// The byte as a signed 8-bit number.
int16_t ByteToShort(uint8_t b);
// Red from bits 0-7, green 8-15, blue 16-23 of a 0x00BBGGRR word.
tagPDColor PDColorFromDWORD(DWORD rgb);

// Neither has work in this module: both answer 0.
unsigned int PDGetCodePageByCharset(int charSet);
int PDGetStringCount(const void* pString, BOOL bUnicode);
