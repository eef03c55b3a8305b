// Raster operations: the document's one-byte forms of the GDI ternary and
// two-operand codes, the conversions, and whether a ternary operation reads
// the source or the pattern.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"

struct tagROP2ROP3 {
    DWORD ROP2;
    DWORD ROP3;
};

// The ternary operation that applies the pattern where each two-operand
// operation (1 to 16) applies the pen.
extern const tagROP2ROP3 Rop2ToRop3[16];
// The 256 ternary raster-operation codes of the GDI by index (bits 16-23).
extern const DWORD Rop3Table[256];

// bConvertRop2: the ternary code of a two-operand operation (pattern copy
// when there is none); else the two-operand operation of a ternary code
// (copy pen when there is none).
DWORD WindowsRop2ToRop3(DWORD ROP2orROP3, unsigned char bConvertRop2);
unsigned char GetPDRop3(DWORD rop3);
DWORD GetWindowsRop3(unsigned char rop3);
unsigned char GetPDRop2(DWORD rop2);
DWORD GetWindowsRop2(unsigned char rop2);
// Bit k of the index byte is the result for k = 4 * pattern + 2 * source + destination.
bool PDIsRop3ReferenceSource(unsigned char rop3);
// Compares bits 0 and 3 with bits 4 and 7 only: this test decides whether a
// bitmap-blit record stores a brush id.
bool PDIsRop3ReferencePattern(unsigned char rop3);
