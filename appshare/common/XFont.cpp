// Protocol text and X core fonts.
#include "appshare/common/XFont.h"

#include "appshare/common/AsTrace.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace appshare {

// Converts text between 16-bit protocol characters and X strings, and finds X core fonts for
// protocol font records. XMatchFont looks in the caller's cache first, then walks this table by
// face name, builds a name pattern through XCreateFontInfoString and asks the X server for it. Row
// 0 doubles as the fallback for faces that match no row or whose font does not load, so its place
// in the table matters. The cache passed in is the shared state: it owns the fonts until they are
// evicted or XFreeFontCache runs.
const XAsFontNameTable g_xasFontnameTable[kXAsFontNameRows] = {
    {"MS Sans Serif", "-Adobe-Helvetica", 2, 0, 0, 96, 96, 0},
    {"Fixedsys", "-Misc-Fixed", 1, 0, 0, 96, 96, 0},
    {"MS Shell Dlg", "-Linotype-Helvetica", 2, 0, 0, 96, 96, 0},
    {"Marlett", "-Adobe-Courier", 1, 0, 0, 96, 96, 0},
    {"Arial", "-Adobe-Helvetica", 1, 0, 0, 96, 96, 0},
    {"Courier", "-Adobe-Courier", 1, 0, 0, 96, 96, 0},
    {"Courier New", "-Adobe-Courier", 1, 0, 0, 96, 96, 0},
    {"MS Serif", "-Sun-Serif", 2, 0, 0, 96, 96, 0},
    {"System", "-Sun-Screen", 2, 0, 0, 96, 96, 0},
    {"Times New Roman", "-Adobe-Times", 1, 0, 0, 96, 96, 0},
};

namespace {

// Counts characters before the terminator; callers rule out null first, and the string must end in
// 0.
int Length(const uint16_t* s)
{
    int n = 0;
    while (s[n])
        ++n;
    return n;
}

XFontStruct* Load(Display* display, const char* xName, unsigned long flags, const tagTSFontAttribute* attr)
{
    char pattern[320];
    XCreateFontInfoString(pattern, sizeof(pattern), xName, flags, attr);
    return XLoadQueryFont(display, pattern);
}

}  // namespace

int XTsStringToXString(const uint16_t* pString, char* pXString)
{
    if (!pString)
        return 0;
    // The + 1 carries the terminator along: "Hi" copies and returns 3.
    return XTsStringToXStringN(pString, pXString, Length(pString) + 1);
}

// Copies exactly nChars and does not stop at a terminator, so pString must hold that many and the
// result is terminated only if one lies among them.
int XTsStringToXStringN(const uint16_t* pString, char* pXString, int nChars)
{
    if (!pString || nChars < 0)
        return 0;
    for (int i = 0; pXString && i < nChars; ++i)
        pXString[i] = char(pString[i] & 0xFF);
    return nChars;
}

int XTsStringToXString16(const uint16_t* pString, XChar2b* pXString)
{
    if (!pString)
        return 0;
    return XTsStringToXString16N(pString, pXString, Length(pString) + 1);
}

int XTsStringToXString16N(const uint16_t* pString, XChar2b* pXString, int nChars)
{
    if (!pString || nChars < 0)
        return 0;
    for (int i = 0; pXString && i < nChars; ++i) {
        // XChar2b holds the high byte first whatever the machine's byte order: 0x4E2D becomes
        // 0x4E, 0x2D.
        pXString[i].byte1 = uint8_t(pString[i] >> 8);
        pXString[i].byte2 = uint8_t(pString[i] & 0xFF);
    }
    return nChars;
}

int XXStringToTsStringMemory(const char* pXString, uint16_t* pString)
{
    if (!pXString)
        return 0;
    return XXStringToTsStringMemoryN(pXString, pString, int(std::strlen(pXString)) + 1);
}

int XXStringToTsStringMemoryN(const char* pXString, uint16_t* pString, int nChars)
{
    if (!pXString || nChars < 0)
        return 0;
    // Without the unsigned char step a signed char 0xE9 would widen to 0xFFE9 instead of 0x00E9.
    for (int i = 0; pString && i < nChars; ++i)
        pString[i] = uint16_t(static_cast<unsigned char>(pXString[i]));
    return nChars;
}

int XCompareString(const char* a, const char* b)
{
    // Two nulls are equal; one null gives 1 whichever side it is on, so the result is no ordering
    // then.
    if (!a || !b)
        return a == b ? 0 : 1;
    for (;; ++a, ++b) {
        // tolower is defined only for unsigned char values and EOF, hence the cast.
        const int ca = std::tolower(static_cast<unsigned char>(*a));
        const int cb = std::tolower(static_cast<unsigned char>(*b));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        // Reached only with equal characters, so a 0 here means both strings ended together.
        if (!ca)
            return 0;
    }
}

void XCreateFontInfoString(char* lpFontInfo, size_t nSize, const char* lpXFontname, unsigned long tsTextFlags,
                           const tagTSFontAttribute* tsFontAttr)
{
    if (!lpFontInfo || nSize == 0)
        return;
    const int height = tsFontAttr ? std::abs(int(tsFontAttr->height)) : 0;
    const bool bold = tsFontAttr && tsFontAttr->weight == 700;
    // Height -12, weight 700 and flag bit 0 on row 0 give
    // "-Adobe-Helvetica-Bold-I-Normal--12-*-*-*-*-*-*-*"; the double dash is the empty add-style
    // field before the pixel size.
    std::snprintf(lpFontInfo, nSize, "%s%s%s-%d-*-*-*-*-*-*-*", lpXFontname ? lpXFontname : "",
                  bold ? "-Bold" : "-Medium", (tsTextFlags & 1) ? "-I-Normal-" : "-R-Normal-", height);
}

XFontStruct* XMatchFont(Display* display, unsigned long tsTextFlags, const tagTSFontAttribute* tsFontAttr,
                        XAsFontCache* pXFCache)
{
    if (!display || !tsFontAttr || !pXFCache)
        return nullptr;
    XAsFontMatch candidate;
    // The zero fill also terminates the face name, as the loop below leaves at least the last byte
    // untouched.
    std::memset(&candidate, 0, sizeof(candidate));
    const uint16_t* faceName = tsFontAttr->faceName();
    for (int i = 0; i < int(sizeof(candidate.tsFontname)) - 1 && faceName[i]; ++i)
        candidate.tsFontname[i] = char(faceName[i] & 0xFF);
    candidate.tsFontAttr = *tsFontAttr;
    candidate.tsTextFlags = tsTextFlags;

    const int limit = pXFCache->nMaxItem < kXAsFontCacheItems ? pXFCache->nMaxItem : kXAsFontCacheItems;
    if (pXFCache->nUsed > limit)
        pXFCache->nUsed = limit;
    // Newest first. A hit does not move its entry, so eviction goes by when a font was loaded, not
    // by when it was last used.
    for (int i = pXFCache->nUsed - 1; i >= 0; --i) {
        const XAsFontMatch& item = pXFCache->xItems[i];
        if (XCompareString(item.tsFontname, candidate.tsFontname) == 0 &&
            item.tsFontAttr.height == tsFontAttr->height && item.tsFontAttr.weight == tsFontAttr->weight &&
            item.tsTextFlags == tsTextFlags)
            return item.xFont;
    }
    // With no slot to own a font, none is loaded.
    if (limit < 1)
        return nullptr;
    // A full cache makes room first, whether or not a font is found.
    if (pXFCache->nUsed >= limit) {
        // Frees the oldest font, so a pointer an earlier call returned for it is no longer valid.
        XFreeFont(display, pXFCache->xItems[0].xFont);
        std::memmove(&pXFCache->xItems[0], &pXFCache->xItems[1], sizeof(XAsFontMatch) * size_t(limit - 1));
        --pXFCache->nUsed;
    }

    XFontStruct* font = nullptr;
    for (int row = 0; row < kXAsFontNameRows && !font; ++row) {
        if (std::strcmp(g_xasFontnameTable[row].tsFontName, candidate.tsFontname) != 0)
            continue;
        font = Load(display, g_xasFontnameTable[row].xFontName, tsTextFlags, tsFontAttr);
        if (!font)
            XTorvaSessionTrace("XMatchFont unable to load font %s", g_xasFontnameTable[row].xFontName);
    }
    if (!font) {
        XTorvaSessionTrace("Unable to find font name in table = %s, use default %s", candidate.tsFontname,
                           g_xasFontnameTable[0].xFontName);
        // The fallback is stored below under the requested face, so the next request for it is a
        // cache hit. A failed load is not stored and is tried again.
        font = Load(display, g_xasFontnameTable[0].xFontName, tsTextFlags, tsFontAttr);
        if (!font) {
            XTorvaSessionTrace("XMatchFont unable to match font %s, return NULL", candidate.tsFontname);
            return nullptr;
        }
    }
    candidate.xFont = font;
    // The clamp and the eviction above keep nUsed below the limit here.
    pXFCache->xItems[pXFCache->nUsed++] = candidate;
    return font;
}

// The count drops to 0, so the cache can be filled again and a second call frees nothing twice.
void XFreeFontCache(Display* display, XAsFontCache* pXFCache)
{
    if (!pXFCache)
        return;
    for (int i = 0; i < pXFCache->nUsed && i < kXAsFontCacheItems; ++i)
        if (display && pXFCache->xItems[i].xFont)
            XFreeFont(display, pXFCache->xItems[i].xFont);
    pXFCache->nUsed = 0;
}

}  // namespace appshare
