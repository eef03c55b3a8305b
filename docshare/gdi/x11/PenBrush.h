// GDI pens and brushes as X graphics-context settings: pen raster operations
// to X functions, line attributes of pen styles, brush fills (solid, null,
// hatch, 8 x 8 pattern, bitmap pattern), and the flattening of GDI paths with
// Bezier segments into X points.
#pragma once

#include "docshare/gdi/x11/XvAsce.h"

#include <cstdint>

struct tagTSPen {
    uint8_t style;
    uint8_t width;
    uint8_t endcap;
    uint8_t joinstyle;
    tagTSColor color;
};
typedef tagTSPen TSPen;

struct tagTSBitmapPattern {
    int width;
    int height;
    uint8_t bits[8];
};

extern const tagTSBitmapPattern g_HatchPattern[6];
extern const tagTSBitmapPattern g_NullPattern;

// Path point types in GDI notation; bit 0 closes the figure.
constexpr uint8_t PT_CLOSEFIGURE = 0x01;
constexpr uint8_t PT_LINETO = 0x02;
constexpr uint8_t PT_BEZIERTO = 0x04;
constexpr uint8_t PT_MOVETO = 0x06;

// The X function of a pen raster operation 1-16; any other code logs an
// assertion and gives GXcopy.
int XGetRop2(uint8_t rop2);
// 1 for styles above 6 (colour only; told to the palette's module, and an
// assertion logged), else 0.
int XSetLineAttr(Display* display, GC gc, tagXvPalette* pal, const tagTSPen* pen, uint8_t backMixMode);

// Where a brush bitmap deeper than 1 bit finds its tile: the sharing
// viewer's pixmap cache, whose tiles stay its own. Without one the base
// makes the tile itself and lets it go once the GC holds it.
class IXBrushTiles {
public:
    // A pixmap of the display depth showing the bitmap; 0 when it cannot be
    // made.
    virtual Pixmap BrushTile(Display* display, Drawable drawable, tagXvPalette* pal, int width, int height,
                             int bitsPerPixel, tagTSColor backgroundColor, tagTSColor foregroundColor,
                             const tagTSColorRGB* colorTable, const uint8_t* bits) = 0;

protected:
    ~IXBrushTiles() = default;
};

// 0 on success; -1 null brush; 1 null-pattern stipple failed; 2 hatch above
// 5; 3 or 4 bitmap pattern failed; 5 style above 4. Each failure (the
// stipples refused for a solid brush and a pattern of another size too) is
// told to the palette's module. The stipple of styles 1-3 and of a 1-bit
// brush bitmap stays the set-up's until XDestroyTsBrush (or
// XReleaseTsBrushBitmap) lets it go.
int XCreateTsBrush(Display* display, Drawable drawable, GC gc, tagXvPalette* pal, tagTSColor backgroundColor,
                   tagTSColor foregroundColor, const tagTSBrush* brush, short brushBitmapWidth,
                   short brushBitmapHeight, uint8_t brushBitmapBitsPerPixel, const tagTSColorRGB* brushColorTable,
                   const uint8_t* brushBitmapData, IXBrushTiles* pPixmapCacheMgr = nullptr);
// Undoes the set-up: the fill style back to solid and, for styles 1-3 and a
// brush bitmap of 0 or 1 bit, the GC's stipple freed. 0.
int XDestroyTsBrush(Display* display, GC gc, const tagTSBrush* brush, uint8_t nBitsPerPixel);
// Frees the stipple the set-up made (styles 1-3, a brush bitmap of 0 or 1
// bit) and leaves the GC as it was set up: for a caller whose brush stays
// in the GC. 0.
int XReleaseTsBrushBitmap(Display* display, GC gc, const tagTSBrush* brush, uint8_t nBitsPerPixel);

int XCalcBezierPoints(int x0, int y0, int x1, int y1, int x2, int y2, int x3, int y3, XPoint* pts, int n);
// Flattens the figure that starts at *index; with out null it only counts.
// Returns the number of points of the figure (0 when none is left). A point
// of no known kind is told to the module given, and stepped over.
int XCalcPolygonPoints(unsigned short count, const tagTSPoint16* points, const uint8_t* types, int* index,
                       XPoint* out, const tagXBaseModule* pModule = nullptr);
int XReferenceFillBezier(unsigned short count, const uint8_t* types);
int XDrawPolygon(Display* display, Drawable d, GC gc, const XPoint* pts, int n, bool bClose);
