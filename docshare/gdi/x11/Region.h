// GDI regions over X regions: constructors, combination and queries, the
// clip of a device context, and the scan conversion of several polygons into
// one region. Region handles are 32-bit values of the region handle table;
// DeleteObject destroys the region a handle names.
#pragma once

#include "docshare/common/pdcommon/DvWinTypes.h"
#include "docshare/gdi/x11/XRgnFrame.h"
#include "docshare/gdi/x11/XvAsce.h"

class CGraphicContext;

// Sizes are taken modulo 16 bits: callers pass left <= right, top <= bottom.
ULONG CreateRectRgn(int left, int top, int right, int bottom);
ULONG CreateRectRgnIndirect(const RECT* rc);
// 0 when no region can be made.
ULONG CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipse_width, int ellipse_height);
ULONG CreateEllipticRgnIndirect(const RECT* rc);
// Even-odd whatever the mode; coordinates cut to 16 bits.
ULONG CreatePolygonRgn(const POINT* pts, int n, int nPolyFillMode);

// Unions of 16-bit rectangles (left, top, right, bottom) as X regions owned
// by the caller (AS_MakeRgnData: XRgnFrame.h); no list or a negative count
// gives an empty region here.
Region XvCreateRegion(tagXvAsce* pXvAsce, short n, const tagTSRect16* rects);

// GDI numbering: 1 and, 2 or, 3 xor, 4 diff; other modes change nothing.
int CombineRgn(ULONG dest, ULONG src1, ULONG src2, int mode);
// The box's bottom coordinate.
int GetRgnBox(ULONG rgn, RECT* rc);
// The size of the data (32 + 8 per rectangle), written when count allows;
// 0 for no region or a buffer too small.
DWORD GetRegionData(ULONG rgn, DWORD count, RGNDATA* data);

// Clip modes of this layer: 0 replace, 1 subtract, 2 union, 3 intersect,
// 4 xor. 3 when a clip was set, 2 when the clip was removed, 0 otherwise.
int ExtSelectClipRgn(HDC hDC, ULONG rgn, int mode);
int SelectClipRgn(HDC hDC, ULONG rgn);
// The same on a context and an X region the caller keeps.
int DvExtSelectClipRegion(CGraphicContext* pGC, Region rgn, int mode);

// Interior of nbpolygons polygons whose point counts follow each other in
// count; rule 0 even-odd, other values winding. Null on failure.
Region PD_PolygonRegion(const XPoint* pts, const int* count, int nbpolygons, int rule);
