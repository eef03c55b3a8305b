// BitBlt between device contexts with ternary raster operations, the table
// of those operations as X function steps, the DIB blit engine XBlt, DIBs
// drawn into and read from contexts, and compatible bitmaps.
#pragma once

#include "docshare/common/pdcommon/DvWinTypes.h"
#include "docshare/gdi/x11/PenBrush.h"
#include "docshare/gdi/x11/XvAsce.h"

#include <cstdint>

// Operands of a step.
constexpr uint8_t XROP_S = 0;
constexpr uint8_t XROP_P = 1;
constexpr uint8_t XROP_D = 2;
constexpr uint8_t XROP_T = 3;

// How XBlt places a step: read at the source, write at the destination (20);
// fill the destination rectangle with the pattern (10); read and write at
// the destination (1); read and write at the source (0).
constexpr int XROP_AT_SOURCE = 20;
constexpr int XROP_FILL = 10;
constexpr int XROP_AT_DEST = 1;
constexpr int XROP_SOURCE_ONLY = 0;

// One step: dest := xrop2(src, dest).
struct tagXRop {
    int xrop2;
    uint8_t dest;
    uint8_t src;
    int xfunc;
};

struct tagXRopTable {
    const tagXRop* pRops;
    int nRops;
};

// The 256 ternary operations by truth-table index; 163 rows are empty.
extern const tagXRopTable g_RopTable[256];

// Blends w x h ARGB pixels (top row first, alpha not premultiplied) onto the
// context's output at (x, y), in device pixels; the part outside the
// drawable is dropped. 0 when drawn, 1 when nothing could be.
int PDBlitArgb(HDC hDC, int x, int y, int w, int h, const uint32_t* argb);

BOOL BitBlt(HDC hdcDest, int x, int y, int w, int h, HDC hdcSrc, int xSrc, int ySrc, DWORD dwRop, BOOL bSize);
int XBlt(Display* display, GC gc, Drawable drawable, Drawable resultDrawable, tagXvPalette* pal, short destLeft,
         short destTop, short destWidth, short destHeight, uint8_t rop3, short sourceX, short sourceY,
         tagTSColor backgroundColor, tagTSColor foregroundColor, const tagTSBrush* brush, short brushBitmapWidth,
         short brushBitmapHeight, uint8_t brushBitmapBitsPerPixel, const uint8_t* brushBitmapData,
         short bitmapWidth, short bitmapHeight, uint8_t bitmapBitsPerPixel, const tagTSColorRGB* colorTable,
         const uint8_t* bitmapData, IXBrushTiles* pPixmapCacheMgr = nullptr);
// Always a source copy into the context's output pixmap, scaled when the
// sizes differ. 1, or 0 when the DIB cannot be drawn.
int StretchDIBits(HDC hDC, int XDest, int YDest, int nDestWidth, int nDestHeight, int XSrc, int YSrc,
                  int nSrcWidth, int nSrcHeight, const void* lpBits, const BITMAPINFO* lpBitsInfo, UINT iUsage,
                  DWORD dwRop);
int SetDIBitsToDevice(HDC hDC, int XDest, int YDest, DWORD w, DWORD h, int XSrc, int YSrc, UINT uStartScan,
                      UINT cScanLines, const void* bits, const BITMAPINFO* bmi, UINT usage);
// The pixmap as a bottom-up 24-bit DIB: its size alone without a buffer.
// The height, 0 on failure.
int GetDIBits(HDC hDC, HBITMAP pixmap, UINT uStartScan, UINT cScanLines, void* lpvBits, BITMAPINFO* lpbi,
              UINT uUsage);
HBITMAP CreateCompatibleBitmap(HDC hDC, int w, int h);
