// Default palette tables, built at compile time, and the colormap set-up and
// dithering of 8-bit displays.
#include "video/platform/MvxPalette.h"

#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>

#include <X11/Xlib.h>

namespace {

// Builds a 256-entry palette and a table from 6x6x6 cube cells to its entries at compile time,
// then copies both into plain arrays for other code. At run time CreateDefault256Colormap asks the
// X server for the palette's colours and records the pixels it gets, while Dither8 finds the
// nearest entry for a colour behind a small cache. They share the entry flags: Dither8 considers
// only entries with bit 0 set, and CreateDefault256Colormap relies on that to replace refused
// colours.
constexpr uint8_t kCubeLevels[6] = {0, 51, 102, 153, 204, 255};

struct RgbTriple
{
    uint8_t r, g, b;
};

constexpr RgbTriple kSystemLow[10] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},     {128, 128, 0},
                                      {0, 0, 128},   {128, 0, 128}, {0, 128, 128},   {192, 192, 192},
                                      {192, 220, 192}, {166, 202, 240}};
constexpr RgbTriple kSystemHigh[10] = {{255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},
                                       {0, 255, 0},     {255, 255, 0},   {0, 0, 255},     {255, 0, 255},
                                       {0, 255, 255},   {255, 255, 255}};
constexpr uint8_t kGreysLow[12] = {4, 8, 12, 17, 22, 28, 34, 41, 85, 77, 66, 57};
constexpr uint8_t kGreysHigh[12] = {95, 119, 134, 150, 203, 178, 215, 221, 227, 234, 241, 248};
constexpr RgbTriple kExtras[7] = {{255, 124, 128}, {255, 80, 80},   {214, 0, 147},  {204, 236, 255},
                                  {239, 214, 198}, {231, 231, 214}, {173, 169, 144}};
// Cube colours the palette has no room for.
constexpr RgbTriple kMissing[4] = {{51, 255, 0}, {0, 255, 51}, {51, 0, 255}, {0, 51, 255}};

constexpr bool IsSystemOrMissing(RgbTriple c)
{
    for (const RgbTriple& s : kSystemLow)
        if (s.r == c.r && s.g == c.g && s.b == c.b)
            return true;
    for (const RgbTriple& s : kSystemHigh)
        if (s.r == c.r && s.g == c.g && s.b == c.b)
            return true;
    for (const RgbTriple& s : kMissing)
        if (s.r == c.r && s.g == c.g && s.b == c.b)
            return true;
    return false;
}

// Layout: 0 to 9 kSystemLow, 10 to 21 kGreysLow, 22 to 28 kExtras, 29 to 232 cube colours, 233 a
// single colour, 234 to 245 kGreysHigh, 246 to 255 kSystemHigh. The blocks leave no gap, so a
// longer table would run into its neighbour.
constexpr std::array<uint8_t, 1024> BuildPalette()
{
    std::array<uint8_t, 1024> p{};
    auto set = [&p](int i, uint8_t r, uint8_t g, uint8_t b, uint8_t flags) {
        p[i * 4] = r;
        p[i * 4 + 1] = g;
        p[i * 4 + 2] = b;
        p[i * 4 + 3] = flags;
    };
    for (int i = 0; i < 10; ++i) {
        set(i, kSystemLow[i].r, kSystemLow[i].g, kSystemLow[i].b, 0);
        set(246 + i, kSystemHigh[i].r, kSystemHigh[i].g, kSystemHigh[i].b, 0);
    }
    for (int i = 0; i < 12; ++i) {
        set(10 + i, kGreysLow[i], kGreysLow[i], kGreysLow[i], 4);
        set(234 + i, kGreysHigh[i], kGreysHigh[i], kGreysHigh[i], 4);
    }
    for (int i = 0; i < 7; ++i)
        set(22 + i, kExtras[i].r, kExtras[i].g, kExtras[i].b, 4);
    set(233, 165, 0, 33, 4);
    // Of the 216 cube colours, 8 are system colours and 4 are missing, which leaves 204 for this
    // range.
    int next = 29;
    for (uint8_t r : kCubeLevels)
        for (uint8_t g : kCubeLevels)
            for (uint8_t b : kCubeLevels)
                if (!IsSystemOrMissing({r, g, b}))
                    set(next++, r, g, b, 4);
    // The cube colours must fill entries 29 to 232 exactly.
    if (next != 233)
        p[0] = 1;
    return p;
}

constexpr std::array<uint8_t, 1024> kPalette = BuildPalette();

constexpr int32_t FindEntry(RgbTriple c)
{
    for (int i = 0; i < 256; ++i)
        if (kPalette[i * 4] == c.r && kPalette[i * 4 + 1] == c.g && kPalette[i * 4 + 2] == c.b)
            return i;
    return -1;
}

constexpr std::array<int32_t, 216> BuildCube()
{
    std::array<int32_t, 216> cube{};
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            for (int k = 0; k < 6; ++k) {
                // Red varies fastest, then green, then blue. Cell 5 is {255, 0, 0}, found at entry
                // 249; cell 31 is {51, 255, 0}, which becomes {0, 255, 0} at entry 250.
                RgbTriple c{kCubeLevels[k], kCubeLevels[j], kCubeLevels[i]};
                // The missing colours stand in for their nearest present ones.
                if (c.r == 51 && c.g == 255 && c.b == 0)
                    c = {0, 255, 0};
                else if (c.r == 0 && c.g == 255 && c.b == 51)
                    c = {51, 255, 51};
                else if (c.r == 51 && c.g == 0 && c.b == 255)
                    c = {0, 0, 255};
                else if (c.r == 0 && c.g == 51 && c.b == 255)
                    c = {51, 51, 255};
                cube[i * 36 + j * 6 + k] = FindEntry(c);
            }
    return cube;
}

constexpr std::array<int32_t, 216> kCube = BuildCube();

constexpr bool CubeComplete()
{
    for (int32_t index : kCube)
        if (index < 0)
            return false;
    // Entry 0 is black, so its red byte is 0 unless BuildPalette miscounted and stored 1 there; a
    // miscount thus stops the build.
    return kPalette[0] == 0;
}
static_assert(CubeComplete(), "every cube cell names a palette entry");

// Squared distance between two colours.
int32_t ColourDistance(const PALETTEENTRY& pe, uint8_t red, uint8_t green, uint8_t blue)
{
    const int32_t dr = int32_t(pe.red) - red;
    const int32_t dg = int32_t(pe.green) - green;
    const int32_t db = int32_t(pe.blue) - blue;
    return dr * dr + dg * dg + db * db;
}

} // namespace

// The macros spell out the std::array element by element because the header declares a plain
// array. Every value is a constant, so other static initialisers can already read the table.
const uint8_t g_szPalette256[256 * 4] = {
#define MVX_P(i) kPalette[(i) * 4], kPalette[(i) * 4 + 1], kPalette[(i) * 4 + 2], kPalette[(i) * 4 + 3]
#define MVX_P8(i) MVX_P(i), MVX_P(i + 1), MVX_P(i + 2), MVX_P(i + 3), MVX_P(i + 4), MVX_P(i + 5), MVX_P(i + 6), MVX_P(i + 7)
#define MVX_P64(i) MVX_P8(i), MVX_P8(i + 8), MVX_P8(i + 16), MVX_P8(i + 24), MVX_P8(i + 32), MVX_P8(i + 40), MVX_P8(i + 48), MVX_P8(i + 56)
    MVX_P64(0), MVX_P64(64), MVX_P64(128), MVX_P64(192)
#undef MVX_P64
#undef MVX_P8
#undef MVX_P
};

const int32_t g_sz666ColorCube[216] = {
#define MVX_C(i) kCube[(i)]
#define MVX_C8(i) MVX_C(i), MVX_C(i + 1), MVX_C(i + 2), MVX_C(i + 3), MVX_C(i + 4), MVX_C(i + 5), MVX_C(i + 6), MVX_C(i + 7)
#define MVX_C72(i) MVX_C8(i), MVX_C8(i + 8), MVX_C8(i + 16), MVX_C8(i + 24), MVX_C8(i + 32), MVX_C8(i + 40), MVX_C8(i + 48), MVX_C8(i + 56), MVX_C8(i + 64)
    MVX_C72(0), MVX_C72(72), MVX_C72(144)
#undef MVX_C72
#undef MVX_C8
#undef MVX_C
};

tagXPalette g_xPalette;

// Returns a palette index, not an X pixel; the cache's pixel field holds such indices too, and map
// leads from index to pixel. If no entry has its allocated bit set, the answer is 0.
int Dither8(tagXPalette* pPalette, uint8_t red, uint8_t green, uint8_t blue)
{
    if (!pPalette)
        pPalette = &g_xPalette;
    XPaletteCache& cache = pPalette->cache;
    // A palette that is still all zero has nItems 0 and gets the full cache size here; the limits
    // also keep later indexes inside the arrays.
    if (cache.nItems <= 0 || cache.nItems > kMvxPaletteCacheSize)
        cache.nItems = kMvxPaletteCacheSize;
    if (cache.nAvail < 0 || cache.nAvail > cache.nItems)
        cache.nAvail = 0;

    for (int i = cache.nAvail - 1; i >= 0; --i) {
        const PALETTEENTRY& c = cache.color[i];
        if (c.red == red && c.green == green && c.blue == blue) {
            // The hit trades places with the newest entry, so it becomes the last to be pushed
            // out. With A, B, C cached, a request for A leaves C, B, A.
            const int newest = cache.nAvail - 1;
            std::swap(cache.color[i], cache.color[newest]);
            std::swap(cache.pixel[i], cache.pixel[newest]);
            return cache.pixel[newest];
        }
    }

    int best = 0;
    int32_t bestDistance = INT32_MAX;
    const int entries = pPalette->nEntries > 0 && pPalette->nEntries <= 256 ? pPalette->nEntries : 256;
    for (int i = 0; i < entries; ++i) {
        if (!(pPalette->pe[i].flags & 1))
            continue;
        const int32_t distance = ColourDistance(pPalette->pe[i], red, green, blue);
        // Strictly smaller, so among equally near entries the lowest index wins.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
            if (distance == 0)
                break;
        }
    }

    // A full cache drops slot 0 and moves the rest down; both arrays move alike so that color[i]
    // and pixel[i] stay a pair.
    if (cache.nAvail == cache.nItems) {
        memmove(&cache.color[0], &cache.color[1], sizeof(cache.color[0]) * (cache.nItems - 1));
        memmove(&cache.pixel[0], &cache.pixel[1], sizeof(cache.pixel[0]) * (cache.nItems - 1));
        --cache.nAvail;
    }
    cache.color[cache.nAvail] = {red, green, blue, 0};
    cache.pixel[cache.nAvail] = best;
    ++cache.nAvail;
    return best;
}

unsigned long CreateDefault256Colormap(Display* pDisplay, int, unsigned long, tagXPalette* pPalette)
{
    if (!pDisplay)
        return 0;
    if (!pPalette)
        pPalette = &g_xPalette;
    const int screen = DefaultScreen(pDisplay);
    const Colormap colormap = DefaultColormap(pDisplay, screen);
    pPalette->nEntries = 256;
    pPalette->cache.nItems = kMvxPaletteCacheSize;
    // Answers cached under earlier flags could name entries that are not allocated this time.
    pPalette->cache.nAvail = 0;

    // The fixed system colours first, so they get cells before the rest.
    auto allocate = [&](int i) {
        PALETTEENTRY& pe = pPalette->pe[i];
        pe.red = g_szPalette256[i * 4];
        pe.green = g_szPalette256[i * 4 + 1];
        pe.blue = g_szPalette256[i * 4 + 2];
        XColor colour = {};
        colour.red = uint16_t(pe.red * 256);
        colour.green = uint16_t(pe.green * 256);
        colour.blue = uint16_t(pe.blue * 256);
        colour.flags = DoRed | DoGreen | DoBlue;
        if (XAllocColor(pDisplay, colormap, &colour)) {
            pPalette->map[i] = int32_t(colour.pixel);
            pe.flags = 1;
        } else {
            pPalette->map[i] = -1;
            pe.flags = 0;
        }
    };
    for (int i = 0; i < 16; ++i)
        allocate(i);
    for (int i = 240; i < 256; ++i)
        allocate(i);
    for (int i = 16; i < 240; ++i)
        allocate(i);

    // Refused entries still have bit 0 clear, so Dither8 picks an allocated neighbour, whose pixel
    // is borrowed. If the server refused every colour, Dither8 gives 0 and map stays at -1.
    for (int i = 0; i < 256; ++i) {
        if (pPalette->map[i] == -1) {
            const PALETTEENTRY& pe = pPalette->pe[i];
            pPalette->map[i] = pPalette->map[Dither8(pPalette, pe.red, pe.green, pe.blue)];
        }
    }
    // Entries with a borrowed pixel may now be answered too. Set before the loop above, the bit
    // would make a refused entry its own nearest match and copy -1 onto itself.
    for (PALETTEENTRY& pe : pPalette->pe)
        pe.flags |= 1;
    memcpy(pPalette->colorCube, g_sz666ColorCube, sizeof(pPalette->colorCube));
    return colormap;
}
