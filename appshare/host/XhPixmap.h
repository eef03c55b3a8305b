// Pixel data of the extension's packets: the pixmap, colormap and image GC
// records, the server's image format, the readers that turn pixmap data
// into protocol bitmaps (rows bottom-up, padded to 4 bytes; 1, 8 or 24 bits
// a pixel, 24-bit pixels blue, green, red), and the slot caches that keep
// what the extension sends once and names by number afterwards.
#pragma once

#include "appshare/host/XhRecords.h"

#include <cstdint>
#include <vector>

namespace appshare {

struct tagXRelayPixmapInfo {
    uint32_t id = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t depth = 0;
    uint8_t bitsPerPixel = 0;
    int32_t bytesPerLine = 0;
};

struct tagXRelayColormap {
    int16_t visualClass = 0;
    int16_t bitsPerRGBValue = 0;
    int16_t colormapEntries = 0;
    int16_t nplanes = 0;
    int32_t mid = 0;
    int32_t free = 0;
    int16_t flags = 0;
};

// How the X server lays out pixel data (the screen-info packet sets it).
struct XhServerImageFormat {
    int imageByteOrder = 0;  // 0 least significant byte first
    int bitmapScanlineUnit = 0;
    int bitmapScanlinePad = 0;
    int bitmapBitOrder = 0;  // 0 least significant bit leftmost
};
void XhSetServerImageFormat(const XhServerImageFormat& format);
const XhServerImageFormat& XhGetServerImageFormat();

// GC of the image orders, 24 bytes.
struct tagXRelayGCPixmap {
    uint8_t rop = 0;
    uint32_t planeMask = 0;
    uint32_t fgPixel = 0;
    uint32_t bgPixel = 0;
    TSColorRGB fgColor{};
    TSColorRGB bgColor{};
};

// Cache sizes: colormaps, image GCs, and pixmaps by size class.
constexpr int kXhColormapSlots = 8;
constexpr int kXhGCSlots = 8;
constexpr int kXhSmallPixmapSlots = 64;
constexpr int kXhMediumPixmapSlots = 32;
constexpr int kXhLargePixmapSlots = 8;

// Bytes of a protocol bitmap: rows of ((width * bits + 31) / 32) * 4 bytes.
uint32_t XhTsBitmapSize(int width, int height, int bitsPerPixel);

// The colormap record and, for 6 or 8 bits a value, its cache number (a
// negative one brings 256 colours for entry ~n); the table gets the
// entry's colours. Always 0: a record cut short reads zero fields (and
// black colours past the packet); a number naming no entry leaves the
// table as it was.
int GetTsColormapFromStream(CXhRStream& s, TSColorRGB* table, tagXRelayColormap* pRecord);

// The image GC's cache number and, for a negative one, the record for entry
// ~n; the entry's copy goes to *pGC. False when the number names no entry
// or the record does not fit.
bool GetXRelayGCPixmapFromStream(CXhRStream& s, tagXRelayGCPixmap* pGC);

// Pixmap slots: numbers 1 to the class's size less one. Null for a miss, a
// number outside the class, or a slot that holds a bitmap of another size
// or bit count.
void XhInitPixmapCache();
void XhCleanupPixmapCache();
// Trace hooks of the records read: they write nothing.
void XhTraceXRelayVisual(const tagXRelayVisual* pVisual);
void XhTraceXRelayPixmapInfo(const tagXRelayPixmapInfo* pInfo);
void XhTraceRegion(const XRelayBox* pBoxes, int nBoxes);
uint8_t* XhCheckHitPixmap(int32_t pixmapCacheNo, int width, int height, int bitsPerPixel);
// Fresh zeroed memory of nSize bytes in the slot (what it held is freed)
// for a bitmap of this geometry; null for a number outside the class.
uint8_t* XhAllocPixmapCache(int32_t pixmapCacheNo, int width, int height, int bitsPerPixel, uint32_t nSize);

// Whether a fill of w x h out of a pixmap of pxw x pxh should send only the
// part it uses: the pixmap is over 999 pixels on a side and the fill takes
// less than a tenth of it.
bool UseSubPixmap(int w, int h, int pxw, int pxh);
// The part (*pPartX, *pPartY, *pPartWidth, *pPartHeight) of a protocol
// bitmap (rows bottom-up) as a bitmap of its own; at 1 and 4 bits a pixel
// the part starts on a whole byte, widened by what that adds on the left
// (written back). Empty when the part lies outside the bitmap.
// The caller's (delete[]); null when the part lies outside the bitmap or
// memory runs out.
uint8_t* CreateTsSubBitmap(int width, int height, int bitsPerPixel, const uint8_t* bits, int* pPartX, int* pPartY,
                           int* pPartWidth, int* pPartHeight);
// A protocol bitmap of that size, not filled (DestroyTsBitmap frees it);
// null when memory runs out.
uint8_t* CreateTsBitmap(int width, int height, int bitsPerPixel);
void DestroyTsBitmap(uint8_t* bits);
// A stipple operation's colour by its selector: 0 the foreground, 1 the
// background, 2 black, 3 white; any other selector leaves the entry.
void SetTsColorRGBByStippleType(TSColorRGB* entry, int type, const TSColor* fg, const TSColor* bg);
void SetTsColorByStippleType(TSColor* entry, int type, const TSColor* fg, const TSColor* bg);

// The pixmap record, its cache number and, on a miss, its pixel data as a
// protocol bitmap kept in the slot. Null when the pixel data cannot be
// read: a bit count other than 1, 8, 16, 24 and 32, a zero width, rows
// shorter than their pixels, data past the packet, a 16-bit image while
// the scanline pad is below 16, or a slot outside its class. pInfo gets
// the record with the bitmap's depth and bits per pixel.
const uint8_t* CreateTsBitmapFromStream(CXhRStream& s, const tagXRelayVisual* pVisual, tagXRelayPixmapInfo* pInfo);
// The same for the image of a put-image packet, which moves past the pixel
// data of 16, 24 or 32 bits also when their bitmap cannot be had. Each
// reader names itself in its trace of an unsupported bit count.
const uint8_t* CreateTsImageFromStream(CXhRStream& s, const tagXRelayVisual* pVisual, tagXRelayPixmapInfo* pInfo);

// A glyph bitmap, tile or stipple of a text packet: the record and its data
// (no cache number), the caller's (delete[]); null when the data cannot be
// read.
uint8_t* CreateTsTextBitmapFromStream(CXhRStream& s, const tagXRelayVisual* pVisual, tagXRelayPixmapInfo* pInfo);
// 24-bit copies (the caller's, delete[]) of 8-bit (through the colour
// table) and 1-bit (set bits the foreground) protocol bitmaps; null when
// memory runs out. The source's bit count is not looked at.
uint8_t* TsDIB24FromDIB8(int width, int height, int bitsPerPixel, const TSColorRGB* table, const uint8_t* bits);
uint8_t* TsDIB24FromDIB1(int width, int height, int bitsPerPixel, TSColor fg, TSColor bg, const uint8_t* bits);

// One bit a pixel, set where the pixel's bit plane is set (1-, 8-, 24- and
// 32-bit sources; 24- and 32-bit pixels read in the server's byte order).
// pInfo gets depth 1, 1 bit a pixel and the 1-bit row size.
// The visual is the drawing's, as the other readers take it (a null one
// reads as a record of zeros there).
const uint8_t* CreateTs1BitBitmapFromPixmapStream(CXhRStream& s, const tagXRelayVisual* pVisual,
                                                  unsigned long bitPlane, tagXRelayPixmapInfo* pInfo);

}  // namespace appshare
