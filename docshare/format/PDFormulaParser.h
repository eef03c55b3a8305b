// Evaluator of the formula, motion-path and colour strings of presentation
// animation effects. Every value carries a flag: 1 for a length that
// includes the base unit, 0 for a pure number.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"

#include <cstdint>

// The values of a comma-separated argument list; the creator frees both
// arrays with PDFreeMem.
struct tagPDFormulaPara {
    int32_t nParaNum;
    int32_t nBuffer;
    float* pParaList;
    uint8_t* pWithBaseUnit;
};

class CPDFormulaParser {
public:
    CPDFormulaParser() = default;

    void SetVar(float f) { m_fVar1 = f; }
    float GetVar() const { return m_fVar1; }
    void SetBaseUnit(float fBaseUnit, float fBaseUnit2)
    {
        m_fBaseUnit = fBaseUnit;
        m_fBaseUnit2 = fBaseUnit2;
    }
    float GetBaseUnit() const { return m_fBaseUnit; }
    float GetBaseUnit2() const { return m_fBaseUnit2; }
    void SetPPTInfo(float fOrgLeft, float fOrgTop, float fOrgWidth, float fOrgHeight, float fCurLeft, float fCurTop,
                    float fCurWidth, float fCurHeight, float fSlideWidth, float fSlideHeight, float fOrgWidthEx,
                    float fOrgHeightEx);

    // The formula's value; texts over 126 characters give 0 and leave the
    // flag. With a list, the comma-separated values are appended to it.
    float ParseXYFormula(const char* lpszText, uint8_t& bWithBaseUnit, tagPDFormulaPara* pPara, int32_t nSign,
                         uint8_t bForce);
    // A product of operands split at "*" and "/" (no spaces in the text).
    float ParseSectionofXYFormula(const char* lpszText, uint8_t& bWithBaseUnit);
    // One operand: a number, a variable or a bracket, with a leading "-".
    float PPTStringToFloat(const char* lpszText, uint8_t& bWithBaseUnit);
    float ParseBracketString(const char* lpszText, uint8_t& bWithBaseUnit);
    float ParseCFunction(const char* lpszName, tagPDFormulaPara& oPara, uint8_t& bWithBaseUnit);
    bool IsPPTMacro(const char* lpszText) const;
    float ParsePptMacroString(const char* lpszText, uint8_t& bWithBaseUnit) const;
    // The points of a motion path in twips of the slide; false (no points,
    // no arrays) for a malformed path. The caller frees both arrays with
    // PDFreeMem.
    bool ParseVMLPath(const char* lpszPath, uint16_t& nPoints, tagPDPoint16*& pPoints, uint8_t*& pTypes) const;
    // "RGB(r,g,b)", "HSL(h,s,l)" or a decimal 0xBBGGRR; black when too short.
    tagPDColor ParseColorString(const char* lpszText) const;

    float m_fOrgLeft = 0, m_fOrgTop = 0, m_fOrgWidth = 0, m_fOrgHeight = 0;
    float m_fCurLeft = 0, m_fCurTop = 0, m_fCurWidth = 0, m_fCurHeight = 0;
    float m_fSlideWidth = 0, m_fSlideHeight = 0;
    float m_fOrgWidthEx = 0, m_fOrgHeightEx = 0;
    float m_fVar1 = 1.0f;
    float m_fBaseUnit = 1.0f;
    float m_fBaseUnit2 = 1.0f;
};
