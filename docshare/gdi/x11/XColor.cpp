// The colour lookup of the X base, free of any document: the visual the
// module draws for with its channel positions, the pixel of a colour at a
// depth, the 256-colour palette with its nearest-colour search and cache,
// and new images of the chosen visual.
#include "docshare/gdi/x11/XColor.h"

#include "base/OXTrace.h"
#include "docshare/gdi/x11/XBaseModule.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

// Turns colours into pixel values for one chosen visual, and back again at depth 8.
// XAsSetVisualInfo or XAsInitVisualInfo has to fill these globals first, since the lookups and
// NewXImage read the visual, its depth and its channel positions from them. On deeper visuals a
// pixel is composed by arithmetic; at depth 8 it comes from a tagXvPalette, such as
// XCreateDefault256Colormap fills, by way of a small cache that both directions of the lookup
// share.
XVisualInfo g_xVisualInfo;
int rShift, rRange, gShift, gRange, bShift, bRange;

namespace {

constexpr char kUnit[] = "XColor.cpp";

// Channel position and value range of a true-colour mask.
void MaskShiftRange(unsigned long mask, int& shift, int& range)
{
    // A zero mask leaves both at 0, so its channel adds nothing to a pixel. The mask 0xF800 gives
    // shift 11 and, with its 5 bits, range 32.
    shift = 0;
    range = 0;
    if (mask == 0)
        return;
    while (!((mask >> shift) & 1))
        ++shift;
    int bits = 0;
    while ((mask >> (shift + bits)) & 1)
        ++bits;
    range = 1 << bits;
}

// The channel positions of a true-colour visual; none for another class.
void SetChannelShifts(const XVisualInfo& info)
{
    if (info.c_class == TrueColor || info.c_class == DirectColor) {
        MaskShiftRange(info.red_mask, rShift, rRange);
        MaskShiftRange(info.green_mask, gShift, gRange);
        MaskShiftRange(info.blue_mask, bShift, bRange);
    } else {
        rShift = rRange = gShift = gRange = bShift = bRange = 0;
    }
}

uint32_t ComposePixel(uint8_t red, uint8_t green, uint8_t blue)
{
    // Scales 0..255 down to the channel's range, then moves it into place. With range 32 and shift
    // 11, red 255 becomes 255 * 32 >> 8 = 31 and then 0xF800; with range 256 the value is kept
    // whole.
    return ((uint32_t(red) * uint32_t(rRange)) >> 8) << rShift |
           ((uint32_t(green) * uint32_t(gRange)) >> 8) << gShift |
           ((uint32_t(blue) * uint32_t(bRange)) >> 8) << bShift;
}

// The newest entry sits at nAvail - 1, where the lookups start. A full cache drops slot 0: with
// nItems 10, slots 1 to 9 move to 0 to 8 and the new colour takes slot 9. Colours and pixels are
// parallel arrays and must move together. A cache of no items stores nothing.
void CacheAppend(XvPaletteCache& cache, uint8_t red, uint8_t green, uint8_t blue, int32_t pixel)
{
    if (cache.nItems <= 0)
        return;
    if (cache.nAvail >= cache.nItems) {
        std::memmove(&cache.color[0], &cache.color[1], sizeof(cache.color[0]) * size_t(cache.nItems - 1));
        std::memmove(&cache.pixel[0], &cache.pixel[1], sizeof(cache.pixel[0]) * size_t(cache.nItems - 1));
        cache.nAvail = cache.nItems - 1;
    }
    cache.color[cache.nAvail] = {red, green, blue, 0};
    cache.pixel[cache.nAvail] = pixel;
    ++cache.nAvail;
}

}  // namespace

// Depths whose pixels are composed from the channel masks; 15 (5-5-5) and
// 32 are among them for the document, not for the sharing viewer's module,
// which draws on 8-, 16- and 24-bit visuals only.
uint32_t XColorForDepth(int depth, tagXvPalette* pCTable, uint8_t red, uint8_t green, uint8_t blue)
{
    const tagXBaseModule* module = XvPaletteModule(pCTable);
    const bool viewerDepths = module && module->bViewerDepthsOnly;
    switch (depth) {
    case 15:
    case 32:
        if (viewerDepths)
            break;
        return ComposePixel(red, green, blue);
    case 16:
    case 24:
        return ComposePixel(red, green, blue);
    case 8:
        return pCTable ? XDither8(pCTable, red, green, blue) : 0;
    default:
        break;
    }
    const std::string text = "XGetColor - unknown depth " + std::to_string(depth);
    XBaseTrace(module, text.c_str());
    OXAssert("FALSE", kUnit, __LINE__);
    return 0;
}

const uint32_t g_Palette256[256] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0xC0DCC0, 0xA6CAF0, 0x040404, 0x080808, 0x0C0C0C, 0x111111, 0x161616, 0x1C1C1C,
    0x222222, 0x292929, 0x555555, 0x4D4D4D, 0x424242, 0x393939, 0xFF7C80, 0xFF5050,
    0xD60093, 0xCCECFF, 0xEFD6C6, 0xE7E7D6, 0xADA990, 0x330000, 0x660000, 0x990000,
    0xCC0000, 0x003300, 0x333300, 0x663300, 0x993300, 0xCC3300, 0xFF3300, 0x006600,
    0x336600, 0x666600, 0x996600, 0xCC6600, 0xFF6600, 0x009900, 0x339900, 0x669900,
    0x999900, 0xCC9900, 0xFF9900, 0x00CC00, 0x33CC00, 0x66CC00, 0x99CC00, 0xCCCC00,
    0xFFCC00, 0x66FF00, 0x99FF00, 0xCCFF00, 0x000033, 0x330033, 0x660033, 0x990033,
    0xCC0033, 0xFF0033, 0x003333, 0x333333, 0x663333, 0x993333, 0xCC3333, 0xFF3333,
    0x006633, 0x336633, 0x666633, 0x996633, 0xCC6633, 0xFF6633, 0x009933, 0x339933,
    0x669933, 0x999933, 0xCC9933, 0xFF9933, 0x00CC33, 0x33CC33, 0x66CC33, 0x99CC33,
    0xCCCC33, 0xFFCC33, 0x33FF33, 0x66FF33, 0x99FF33, 0xCCFF33, 0xFFFF33, 0x000066,
    0x330066, 0x660066, 0x990066, 0xCC0066, 0xFF0066, 0x003366, 0x333366, 0x663366,
    0x993366, 0xCC3366, 0xFF3366, 0x006666, 0x336666, 0x666666, 0x996666, 0xCC6666,
    0x009966, 0x339966, 0x669966, 0x999966, 0xCC9966, 0xFF9966, 0x00CC66, 0x33CC66,
    0x99CC66, 0xCCCC66, 0xFFCC66, 0x00FF66, 0x33FF66, 0x99FF66, 0xCCFF66, 0xFF00CC,
    0xCC00FF, 0x009999, 0x993399, 0x990099, 0xCC0099, 0x000099, 0x333399, 0x660099,
    0xCC3399, 0xFF0099, 0x006699, 0x336699, 0x663399, 0x996699, 0xCC6699, 0xFF3399,
    0x339999, 0x669999, 0x999999, 0xCC9999, 0xFF9999, 0x00CC99, 0x33CC99, 0x66CC66,
    0x99CC99, 0xCCCC99, 0xFFCC99, 0x00FF99, 0x33FF99, 0x66CC99, 0x99FF99, 0xCCFF99,
    0xFFFF99, 0x0000CC, 0x330099, 0x6600CC, 0x9900CC, 0xCC00CC, 0x003399, 0x3333CC,
    0x6633CC, 0x9933CC, 0xCC33CC, 0xFF33CC, 0x0066CC, 0x3366CC, 0x666699, 0x9966CC,
    0xCC66CC, 0xFF6699, 0x0099CC, 0x3399CC, 0x6699CC, 0x9999CC, 0xCC99CC, 0xFF99CC,
    0x00CCCC, 0x33CCCC, 0x66CCCC, 0x99CCCC, 0xCCCCCC, 0xFFCCCC, 0x00FFCC, 0x33FFCC,
    0x66FF99, 0x99FFCC, 0xCCFFCC, 0xFFFFCC, 0x3300CC, 0x6600FF, 0x9900FF, 0x0033CC,
    0x3333FF, 0x6633FF, 0x9933FF, 0xCC33FF, 0xFF33FF, 0x0066FF, 0x3366FF, 0x6666CC,
    0x9966FF, 0xCC66FF, 0xFF66CC, 0x0099FF, 0x3399FF, 0x6699FF, 0x9999FF, 0xCC99FF,
    0xFF99FF, 0x00CCFF, 0x33CCFF, 0x66CCFF, 0x99CCFF, 0xCCCCFF, 0xFFCCFF, 0x33FFFF,
    0x66FFCC, 0x99FFFF, 0xCCFFFF, 0xFF6666, 0x66FF66, 0xFFFF66, 0x6666FF, 0xFF66FF,
    0x66FFFF, 0xA50021, 0x5F5F5F, 0x777777, 0x868686, 0x969696, 0xCBCBCB, 0xB2B2B2,
    0xD7D7D7, 0xDDDDDD, 0xE3E3E3, 0xEAEAEA, 0xF1F1F1, 0xF8F8F8, 0xFFFBF0, 0xA0A0A4,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

void XAsSetVisualInfo(const XVisualInfo& info)
{
    g_xVisualInfo = info;
    SetChannelShifts(info);
}

// Answers 0 with the choice in pOut, or 1 with pOut and the channel positions untouched when X
// lists no visual. On success the channel positions follow the choice even if pOut is not
// g_xVisualInfo.
int XAsGetUsableVisual(Display* dpy, int screen, XVisualInfo* pOut)
{
    const VisualID idDefault = XVisualIDFromVisual(DefaultVisual(dpy, screen));
    XVisualInfo templ;
    std::memset(&templ, 0, sizeof(templ));
    templ.screen = screen;
    int n = 0;
    XVisualInfo* pList = XGetVisualInfo(dpy, VisualScreenMask, &templ, &n);
    if (!pList)
        return 1;
    int best = 0;
    for (int i = 0; i < n; ++i)
        if (pList[i].depth > pList[best].depth && pList[i].depth < 32)
            best = i;
    // At the chosen depth the screen's default visual is preferred to the first one listed, since
    // the default colormap belongs to it.
    for (int i = 0; i < n; ++i)
        if (pList[i].depth == pList[best].depth && pList[i].visualid == idDefault) {
            best = i;
            break;
        }
    *pOut = pList[best];
    SetChannelShifts(*pOut);
    XFree(pList);
    return 0;
}

int XAsInitVisualInfo(Display* dpy, int screen)
{
    OX_ASSERT(kUnit, dpy);
    if (!dpy)
        return 1;
    return XAsGetUsableVisual(dpy, screen, &g_xVisualInfo);
}

Visual* XAsGetVisual(Display* dpy, int)
{
    OX_ASSERT(kUnit, dpy);
    return g_xVisualInfo.visual;
}

int XAsGetDepth(Display* dpy, int)
{
    OX_ASSERT(kUnit, dpy);
    return g_xVisualInfo.depth;
}

int XAsCleanupVisualInfo()
{
    return 0;
}

uint32_t XGetColor(Display*, tagXvPalette* pCTable, uint8_t red, uint8_t green, uint8_t blue)
{
    return XColorForDepth(g_xVisualInfo.depth, pCTable, red, green, blue);
}

// Answers a single pixel, that of the nearest palette colour; pTable must not be null. The cache
// is searched first, from its newest end, and a miss is stored there, so repeated colours skip the
// search through up to 256 entries.
uint32_t XDither8(tagXvPalette* pTable, uint8_t red, uint8_t green, uint8_t blue)
{
    XvPaletteCache& cache = pTable->cache;
    for (int k = cache.nAvail - 1; k >= 0; --k) {
        const XvPaletteEntry& c = cache.color[k];
        if (c.peRed == red && c.peGreen == green && c.peBlue == blue) {
            const int last = cache.nAvail - 1;
            // The hit trades places with the newest entry, which takes it away from slot 0, the
            // next to be dropped.
            if (k != last) {
                std::swap(cache.color[k], cache.color[last]);
                std::swap(cache.pixel[k], cache.pixel[last]);
            }
            return uint32_t(cache.pixel[last]);
        }
    }
    int best = 0;
    long bestDistance = -1;
    const int n = std::min(pTable->nEntries, 256);
    for (int i = 0; i < n; ++i) {
        const XvPaletteEntry& e = pTable->pe[i];
        // Entries without this flag got no colour cell; while XCreateDefault256Colormap runs,
        // their map holds -1 and must not be chosen.
        if (!(e.peFlags & 1))
            continue;
        const long dr = std::abs(int(e.peRed) - red);
        const long dg = std::abs(int(e.peGreen) - green);
        const long db = std::abs(int(e.peBlue) - blue);
        // Squared distance; the root is not needed to rank entries. For (50, 50, 50), entry (51,
        // 51, 51) scores 3 and (57, 57, 57) scores 147. On a tie the lower index wins.
        const long distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
            if (distance == 0)
                break;
        }
    }
    const int32_t pixel = pTable->map[best];
    CacheAppend(cache, red, green, blue, pixel);
    return uint32_t(pixel);
}

// The outputs keep what the caller put in them when the depth is not 8, the palette is null or the
// pixel is found nowhere.
void XGetColorRGB(Display*, tagXvPalette* pCTable, uint32_t pixel, uint8_t& red, uint8_t& green, uint8_t& blue)
{
    if (g_xVisualInfo.depth != 8 || !pCTable)
        return;
    XvPaletteCache& cache = pCTable->cache;
    // XDither8 caches the colour asked for, not the palette's, so a pixel it gave lately comes
    // back as the requested colour. When several colours share a pixel, the newest wins.
    for (int k = cache.nAvail - 1; k >= 0; --k)
        if (uint32_t(cache.pixel[k]) == pixel) {
            red = cache.color[k].peRed;
            green = cache.color[k].peGreen;
            blue = cache.color[k].peBlue;
            return;
        }
    const int n = std::min(pCTable->nEntries, 256);
    for (int i = 0; i < n; ++i)
        if (uint32_t(pCTable->map[i]) == pixel) {
            red = pCTable->pe[i].peRed;
            green = pCTable->pe[i].peGreen;
            blue = pCTable->pe[i].peBlue;
            CacheAppend(cache, red, green, blue, pCTable->map[i]);
            return;
        }
}

Colormap XCreateDefault256Colormap(Display* display, int, Window, tagXvPalette* pTable)
{
    const Colormap cmap = DefaultColormap(display, DefaultScreen(display));
    pTable->nEntries = 256;
    pTable->cache.nItems = 10;
    pTable->cache.nAvail = 0;
    auto allocate = [&](int i) {
        const uint32_t rgb = g_Palette256[i];
        XvPaletteEntry& e = pTable->pe[i];
        e.peRed = uint8_t(rgb >> 16);
        e.peGreen = uint8_t(rgb >> 8);
        e.peBlue = uint8_t(rgb);
        XColor xc;
        std::memset(&xc, 0, sizeof(xc));
        xc.red = static_cast<unsigned short>(e.peRed << 8);
        xc.green = static_cast<unsigned short>(e.peGreen << 8);
        xc.blue = static_cast<unsigned short>(e.peBlue << 8);
        xc.flags = DoRed | DoGreen | DoBlue;
        // XAllocColor writes the pixel, and the colour the hardware really gives, back into xc; pe
        // keeps the colour asked for.
        if (XAllocColor(display, cmap, &xc)) {
            pTable->map[i] = int32_t(xc.pixel);
            e.peFlags = 1;
            // Rounds each channel to one of six levels 51 apart: 25 gives 0, 26 gives 1 and 255
            // gives 5. Of the colours that round to the same place, the last one allocated stays.
            pTable->colorCube[(e.peBlue + 25) / 51][(e.peGreen + 25) / 51][(e.peRed + 25) / 51] =
                int32_t(xc.pixel);
        } else {
            pTable->map[i] = -1;
            e.peFlags = 0;
        }
    };
    // Both ends of the table go first, so that if the colormap runs out of cells the shortage
    // falls on entries 16 to 239 before these.
    for (int i = 0; i < 16; ++i)
        allocate(i);
    for (int i = 240; i < 256; ++i)
        allocate(i);
    for (int i = 16; i < 240; ++i)
        allocate(i);
    // Entries that got no cell borrow the pixel of the nearest one that did. Their flags must
    // still be clear here: a flagged entry would find itself at distance 0 and take back its own
    // -1.
    for (int i = 0; i < 256; ++i)
        if (!(pTable->pe[i].peFlags & 1))
            pTable->map[i] = int32_t(XDither8(pTable, pTable->pe[i].peRed, pTable->pe[i].peGreen, pTable->pe[i].peBlue));
    for (int i = 0; i < 256; ++i)
        pTable->pe[i].peFlags |= 1;
    return cmap;
}

XImage* NewXImage(Display* dpy, int width, int height)
{
    if (!dpy || width <= 0 || height <= 0 || !g_xVisualInfo.visual)
        return nullptr;
    // Passing 0 bytes per line lets Xlib work out the length, padded to 32 bits, which is why the
    // image is made before its pixel memory. Three 16-bit pixels take 6 bytes and get a line of 8.
    XImage* pImage = XCreateImage(dpy, g_xVisualInfo.visual, unsigned(g_xVisualInfo.depth), ZPixmap, 0, nullptr,
                                  unsigned(width), unsigned(height), 32, 0);
    if (!pImage)
        return nullptr;
    const size_t size = size_t(pImage->bytes_per_line) * size_t(height);
    // The memory must come from malloc, as XDestroyImage releases it with free; the caller ends
    // both with that one call. The pixels are not cleared.
    pImage->data = static_cast<char*>(std::malloc(size ? size : 1));
    if (!pImage->data) {
        XDestroyImage(pImage);
        return nullptr;
    }
    return pImage;
}
