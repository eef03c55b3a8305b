// The palette of an 8-bit display: its entries, the pixel map, the recent
// lookups and the colour cube of the nearest-colour search.
#pragma once

#include <cstdint>

struct tagXBaseModule;

struct tagXvPaletteEntry {
    uint8_t peRed;
    uint8_t peGreen;
    uint8_t peBlue;
    uint8_t peFlags;
};
typedef tagXvPaletteEntry XvPaletteEntry;

// Recent colour lookups of an 8-bit palette, oldest first.
struct tagXvPaletteCache {
    int32_t nItems;
    int32_t nAvail;
    XvPaletteEntry color[10];
    int32_t pixel[10];
};
typedef tagXvPaletteCache XvPaletteCache;

struct tagXvPalette {
    int32_t nEntries;
    XvPaletteEntry pe[256];
    int32_t map[256];
    XvPaletteCache cache;
    int32_t colorCube[6][6][6];
    // What the module converting with this palette asks of the X base's
    // picture conversions (XBaseModule.h); null for the defaults.
    const tagXBaseModule* pModule;
};
typedef tagXvPalette XvPalette;
