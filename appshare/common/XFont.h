// Text and fonts of the sharing orders on X: protocol strings (16-bit
// characters) to X strings and back, and X core fonts found for protocol
// fonts through the font name table, kept in a small cache.
#pragma once

#include "appshare/protocol/tshapi/TsRcvOrder.h"

#include <X11/Xlib.h>

#include <cstddef>
#include <cstdint>

namespace appshare {

struct tagXAsFontNameTable {
    char tsFontName[128];
    char xFontName[128];
    uint8_t FontType;
    uint16_t AverageWidth;
    uint16_t Height;
    uint16_t AspectX;
    uint16_t AspectY;
    uint8_t CharSet;
};
typedef tagXAsFontNameTable XAsFontNameTable;

constexpr int kXAsFontNameRows = 10;
extern const XAsFontNameTable g_xasFontnameTable[kXAsFontNameRows];

constexpr int kXAsFontCacheItems = 32;

struct tagXAsFontMatch {
    char tsFontname[128];
    tagTSFontAttribute tsFontAttr;
    unsigned long tsTextFlags;
    XFontStruct* xFont;
};
typedef tagXAsFontMatch XAsFontMatch;

// Fonts found before, oldest first; the cache owns them. nMaxItem above 32
// counts as 32.
struct tagXAsFontCache {
    int nMaxItem;
    int nUsed;
    XAsFontMatch xItems[kXAsFontCacheItems];
};
typedef tagXAsFontCache XAsFontCache;

// Low bytes of the 16-bit characters up to the terminator, terminator
// included; the count (0 for a null string). A null buffer only counts.
int XTsStringToXString(const uint16_t* pString, char* pXString);
int XTsStringToXStringN(const uint16_t* pString, char* pXString, int nChars);
int XTsStringToXString16(const uint16_t* pString, XChar2b* pXString);
int XTsStringToXString16N(const uint16_t* pString, XChar2b* pXString, int nChars);
// Bytes widened to 16-bit characters (0x80 to 0xFF stay those characters),
// terminator included; the count. A null destination only counts.
int XXStringToTsStringMemory(const char* pXString, uint16_t* pString);
int XXStringToTsStringMemoryN(const char* pXString, uint16_t* pString, int nChars);
// 0 when equal without regard to case.
int XCompareString(const char* a, const char* b);

// The X font name pattern: name, weight (Bold for 700, else Medium),
// slant (italic for bit 0 of the flags), the absolute height and seven
// wildcards; cut to nSize bytes with its terminator.
void XCreateFontInfoString(char* lpFontInfo, size_t nSize, const char* lpXFontname, unsigned long tsTextFlags,
                           const tagTSFontAttribute* tsFontAttr);
// The font of the cache for this face (without regard to case), height,
// weight and flags, else the first table row whose face name is the same
// (case counts) whose font loads, else row 0's font; null when none loads.
// The face name is the record's faceName() (read up to 127 characters).
XFontStruct* XMatchFont(Display* display, unsigned long tsTextFlags, const tagTSFontAttribute* tsFontAttr,
                        XAsFontCache* pXFCache);
// Frees every font of the cache.
void XFreeFontCache(Display* display, XAsFontCache* pXFCache);

}  // namespace appshare
