// The small tagged value of the document's records: a kind byte and four
// value bytes in little-endian order, read and written through the helpers
// below (never through a union). The drawing data and the animation records
// store it with their own value widths per kind; in memory it is this one
// type everywhere.
#pragma once

#include "common/LittleEndian.h"
#include "docshare/common/pdcommon/PDDef.h"

#include <cstdint>
#include <cstring>

struct tagPDVariant {
    uint8_t vt;
    uint8_t Value[4];
};
typedef tagPDVariant PDVariant;

// Kinds: 1 boolean, 2 integer, 3 real, 4 formula and 5 string (string
// object ids in the animation records), 6 colour, 7 byte, 8 word, 9 colour
// with alpha (drawing data); any other kind is empty.
constexpr uint8_t PD_VT_BOOL = 1;
constexpr uint8_t PD_VT_LONG = 2;
constexpr uint8_t PD_VT_FLOAT = 3;
constexpr uint8_t PD_VT_FORMULA = 4;
constexpr uint8_t PD_VT_STRING = 5;
constexpr uint8_t PD_VT_COLOR = 6;
constexpr uint8_t PD_VT_BYTE = 7;
constexpr uint8_t PD_VT_WORD = 8;
constexpr uint8_t PD_VT_COLORA = 9;

// The four value bytes as one little-endian word.
inline uint32_t GetPDVariantWord(const tagPDVariant& v)
{
    return LeRead32(v.Value);
}

inline void SetPDVariantWord(tagPDVariant& v, uint32_t nWord)
{
    LeWrite32(v.Value, nWord);
}

// A variant of the kind whose value word is the given one.
inline tagPDVariant MakePDVariant(uint8_t vt, uint32_t nWord)
{
    tagPDVariant v = {vt, {}};
    SetPDVariantWord(v, nWord);
    return v;
}

// The value word's bits as a float, whatever the kind.
inline float GetPDVariantFloatBits(const tagPDVariant& v)
{
    const uint32_t nBits = GetPDVariantWord(v);
    float f = 0;
    std::memcpy(&f, &nBits, sizeof(f));
    return f;
}

inline tagPDVariant MakePDVariantFloat(float f)
{
    uint32_t nBits = 0;
    std::memcpy(&nBits, &f, sizeof(f));
    return MakePDVariant(PD_VT_FLOAT, nBits);
}

inline tagPDVariant MakePDVariantColor(const tagPDColor& c)
{
    return MakePDVariant(PD_VT_COLOR, uint32_t(c.red) | uint32_t(c.green) << 8 | uint32_t(c.blue) << 16);
}

inline tagPDColor GetColorFromPDVariant(const tagPDVariant& v)
{
    return {v.Value[0], v.Value[1], v.Value[2]};
}

inline tagPDColorAlpha GetColorAFromPDVariant(const tagPDVariant& v)
{
    return {v.Value[0], v.Value[1], v.Value[2], v.Value[3]};
}
