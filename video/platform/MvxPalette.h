// The 256-colour palette of 8-bit PseudoColor displays: the built-in default
// palette, its 6x6x6 cube index and nearest-colour dithering with a cache.
#pragma once

#include <cstdint>

#include "video/platform/MvxDef.h"

// Declared as Xlib declares them, so that users need not see its macros.
typedef struct _XDisplay Display;

struct tagPALETTEENTRY
{
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    uint8_t flags; // bit 0: the colour is allocated
};
typedef tagPALETTEENTRY PALETTEENTRY;

inline constexpr int kMvxPaletteCacheSize = 10;

struct tagXPaletteCache
{
    int nItems;
    int nAvail;
    PALETTEENTRY color[kMvxPaletteCacheSize];
    int32_t pixel[kMvxPaletteCacheSize];
};
typedef tagXPaletteCache XPaletteCache;

struct tagXPalette
{
    int nEntries;
    PALETTEENTRY pe[256];
    int32_t map[256]; // X pixel of each entry; -1 while its allocation failed
    XPaletteCache cache;
    int32_t colorCube[6][6][6]; // [blue cell][green cell][red cell]
};

// Red, green, blue, flags of each default entry.
MVX_EXPORT extern const uint8_t g_szPalette256[256 * 4];
// Palette index of cube cell blue * 36 + green * 6 + red.
MVX_EXPORT extern const int32_t g_sz666ColorCube[216];
MVX_EXPORT extern tagXPalette g_xPalette;

// Allocates the default palette in the default colormap of the display's
// default screen (screen and window are not used); a null palette means
// g_xPalette. Returns the colormap, or 0 for a null display.
// Colormap and window are X identifiers (Colormap, Window).
MVX_EXPORT unsigned long CreateDefault256Colormap(Display* pDisplay, int screen, unsigned long window,
                                                 tagXPalette* pPalette);

// Index of the nearest allocated palette colour, answered from the cache of
// the last ten requests when it can be.
MVX_EXPORT int Dither8(tagXPalette* pPalette, uint8_t red, uint8_t green, uint8_t blue);
