// What the property and set behaviours share: reading a value as a number
// of the property's unit (formulas through the shared parser on the
// target's geometry), and saving and restoring every property they change.
#pragma once

#include "docshare/anim/PDAnimRecords.h"
#include "docshare/model/PDAnimSelect.h"

#include <cstdint>
#include <memory>
#include <vector>

class CPDFormulaParser;

// Property codes of the property and set behaviours.
enum : uint16_t {
    PD_PROP_X = 1,
    PD_PROP_Y = 2,
    PD_PROP_WIDTH = 3,
    PD_PROP_HEIGHT = 4,
    PD_PROP_OPACITY = 5,
    PD_PROP_ROTATION = 6,
    PD_PROP_COLOR = 7,
    PD_PROP_VISIBILITY = 8,
    PD_PROP_FONT_BOLD = 100,
    PD_PROP_FONT_COLOR = 101,
    PD_PROP_FONT_EMBOSS = 102,
    PD_PROP_FONT_ITALIC = 103,
    PD_PROP_FONT_NAME = 104,
    PD_PROP_FONT_SHADOW = 105,
    PD_PROP_FONT_SIZE = 106,
    PD_PROP_FONT_SUBSCRIPT = 107,
    PD_PROP_FONT_SUPERSCRIPT = 108,
    PD_PROP_FONT_UNDERLINE = 109,
    PD_PROP_FONT_STRIKETHROUGH = 110,
    PD_PROP_BULLET_CHAR = 111,
    PD_PROP_BULLET_FONT_NAME = 112,
    PD_PROP_BULLET_NUMBER = 113,
    PD_PROP_BULLET_COLOR = 114,
    PD_PROP_BULLET_RELATIVE_SIZE = 115,
    PD_PROP_BULLET_STYLE = 116,
    PD_PROP_BULLET_TYPE = 117,
    PD_PROP_PICTURE_CONTRAST = 1000,
    PD_PROP_PICTURE_BRIGHTNESS = 1001,
    PD_PROP_PICTURE_GAMMA = 1002,
    PD_PROP_PICTURE_GRAYSCALE = 1003,
    PD_PROP_FILL_ON = 1004,
    PD_PROP_FILL_COLOR = 1005,
    PD_PROP_FILL_OPACITY = 1006,
    PD_PROP_FILL_BACK_COLOR = 1007,
    PD_PROP_LINE_ON = 1008,
    PD_PROP_LINE_COLOR = 1009,
    PD_PROP_SHADOW_ON = 1010,
    PD_PROP_SHADOW_TYPE = 1011,
    PD_PROP_SHADOW_COLOR = 1012,
    PD_PROP_SHADOW_OPACITY = 1013,
    PD_PROP_SHADOW_OFFSET_X = 1014,
    PD_PROP_SHADOW_OFFSET_Y = 1015,
    PD_PROP_SKEW_X = 20001,
    PD_PROP_SKEW_Y = 20002,
};

// The colour slots a colour property changes (0 for other codes).
uint16_t PDPropertyColorSlots(uint16_t nProperty);
// The font style bit of a style property (0 for other codes).
uint8_t PDPropertyFontStyle(uint16_t nProperty);

// Truncated toward zero and held to 64 bits (NaN and out-of-range values
// give 0); rounded half away from zero the same way.
int64_t PDTruncated(double f);
int64_t PDRounded(double f);

// Values of one behaviour's property: numbers as they are, formulas (kind 4
// with their text) through the behaviour's parser, made on first need with
// the target's geometry of that first use. The helper works on the parser
// pointer the behaviour owns; `PDFreeFormulaParser` lets it go.
class CPDPropertyFormula {
public:
    CPDPropertyFormula(CPDFormulaParser*& rParser, uint16_t nProperty) : m_rParser(rParser), m_nProperty(nProperty) {}
    // The value in the property's unit; 0 without a target.
    float ToFloat(const tagPDVariant& v, const char* lpszString, const tagPDRect* pSlideRect, PDAnimObject* pAnimObject);
    // The value truncated toward zero, then cut to 32, 16 or 8 bits; a
    // boolean is a non-zero byte.
    int32_t ToLong(const tagPDVariant& v, const char* lpszString, const tagPDRect* pSlideRect, PDAnimObject* pAnimObject);
    uint16_t ToWord(const tagPDVariant& v, const char* lpszString, const tagPDRect* pSlideRect, PDAnimObject* pAnimObject);
    uint8_t ToByte(const tagPDVariant& v, const char* lpszString, const tagPDRect* pSlideRect, PDAnimObject* pAnimObject);
    uint8_t ToBool(const tagPDVariant& v, const char* lpszString, const tagPDRect* pSlideRect, PDAnimObject* pAnimObject);
    // The formula with the progress as its variable.
    float Parse(const char* lpszFormula, float fPercent, const tagPDRect* pSlideRect, PDAnimObject* pAnimObject);
    // The unit the property's numbers count in on the slide (1 without it).
    float BaseUnit(const tagPDRect* pSlideRect) const;

private:
    CPDFormulaParser* Parser(const tagPDRect* pSlideRect, PDAnimObject* pAnimObject);
    CPDFormulaParser*& m_rParser;
    uint16_t m_nProperty;
};
void PDFreeFormulaParser(CPDFormulaParser*& pParser);

// The values a property had before a behaviour changed it, kept in the
// behaviour's own members: an owned PDAllocMem array of one variant, or one
// per run for colours, weights and font names, and the other half of a
// two-part value. Saved once, before the first step; kept until the
// behaviour goes.
class CPDSavedProperty {
public:
    CPDSavedProperty(tagPDVariant*& pPreProperties, uint32_t& nPropertiesCount, int32_t& nCoupleCoord,
                     uint8_t& bIsBackuped)
        : m_rPre(pPreProperties), m_rCount(nPropertiesCount), m_rCouple(nCoupleCoord), m_rBackuped(bIsBackuped)
    {
    }
    // The fill opacity is saved as the fill's transparency, which is what
    // it changes, for both behaviours.
    void Backup(uint16_t nProperty, PDAnimObject* pAnimObject);
    void Revert(uint16_t nProperty, PDAnimObject* pAnimObject);
    // The saved values freed, nothing saved.
    void Free();

private:
    // An array of n empty variants in place of the saved values; false
    // without memory.
    bool Make(uint32_t n);

    tagPDVariant*& m_rPre;
    uint32_t& m_rCount;
    int32_t& m_rCouple;
    uint8_t& m_rBackuped;
};
