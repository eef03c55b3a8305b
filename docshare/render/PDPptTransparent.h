// Translucent colours laid over what a region of the drawable already
// shows: an exact alpha blend of the pixels read back, or an 8 x 8 ordered
// dither that gives a share of the pixels the colour. Boxes are device
// pixels; the region clips what is written back.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"
#include "docshare/common/pdcommon/DvWinTypes.h"

#include <cstdint>

// Methods: 0 and 1 dither, 2 alpha blend, 3 none (1, nothing drawn); any
// other is refused (0). The box is converted to device pixels first when
// the context is not in mapping mode 1.
BOOL TransparentFill(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, uint32_t crColor, float fTransparency,
                     int nMethod);
BOOL TransparentFillAlpha(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, uint32_t crColor, float fTransparency);
BOOL TransparentFillDither(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, uint32_t crColor,
                           float fTransparency);
BOOL TransparentFillMask(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, uint32_t crColor, float fTransparency);
BOOL TransparentPolyline(HDC hDC, const POINT* pPoints, DWORD nPoints, POINT ptPoint, SIZE szSize, uint32_t crColor,
                         float fTransparency);
// The 80-byte tile of a dither level 0..64 (64 - n of every 64 pixels take
// the colour: a set bit); null above 64. The caller frees it with PDFreeMem.
uint8_t* CreateTransPackedDIB(uint8_t nOctalTransparency);
// The dither level of a transparency: trunc(t x 64 + 0.5) kept in one byte
// (0..64 for a transparency from 0 to 1; a dither refuses a level above 64).
uint8_t PDDitherLevel(float fTransparency);
