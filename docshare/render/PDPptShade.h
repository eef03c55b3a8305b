// Shaded faces and pattern bitmaps: the one colour that stands for a fill,
// a solid fill of that colour darkened or lightened by a level from -5 to
// 5 for the faces of 3-D-looking shapes and shadows, and the 8 x 8
// two-colour bitmap of each of the 48 fill patterns.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"
#include "docshare/model/PDPptRecords.h"

#include <cstdint>

uint32_t BaseFillColor(const tagPDPptFillFormat* pPDPptFillFormat);
// A solid fill (type 1) of the shaded base colour, or no fill (-2) for no
// fill; levels -4, 4 and outside -5..5 give black. Owns no block.
tagPDPptFillFormat AdjustFillFormat(const tagPDPptFillFormat* pPDPptFillFormat, int nAdjustDegree);
// An 80-byte packed 1-bit DIB (bottom row first, palette entry 0 the
// background); null for pattern 0, patterns above 48 and no memory. The
// caller frees it with PDFreeMem.
uint8_t* CreatePDPatternPackedDIB(DWORD nPatternType, uint32_t crForeColor, uint32_t crBackColor);
// The eight stored rows of a pattern 1..48 (bottom row first); null otherwise.
const uint8_t* PDPatternRows(DWORD nPatternType);
// The 3-D hook: draws nothing.
BOOL ShowWindowsThreeD();

// The 40-byte header of an 8 x 8 one-bit DIB with two palette entries and
// its eight rows of four bytes, first byte of each row from rows[].
uint8_t* PDCreateMonoTile(const uint8_t rows[8], uint32_t crEntry0, uint32_t crEntry1);
