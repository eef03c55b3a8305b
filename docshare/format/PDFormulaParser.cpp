// Formula, motion-path and colour strings of animation effects.
#include "docshare/format/PDFormulaParser.h"

#include "docshare/common/image/PDColorSpace.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/common/pdcommon/PDString.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

constexpr size_t kMaxFormula = 126;
constexpr size_t kMaxBracket = 127;
constexpr int kMaxProductOperators = 61;

std::string WithoutSpaces(const char* p, size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; ++i)
        if (p[i] != ' ')
            s += p[i];
    return s;
}

// Position of the first comma outside brackets, or npos.
size_t TopLevelComma(const std::string& s)
{
    int nDepth = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '(')
            ++nDepth;
        else if (s[i] == ')')
            nDepth = nDepth > 0 ? nDepth - 1 : 0;
        else if (s[i] == ',' && nDepth == 0)
            return i;
    }
    return std::string::npos;
}

// The first "+" or "-" outside brackets that is not the first character and
// does not follow "*" or "/"; npos when none.
size_t TopLevelSum(const std::string& s)
{
    int nDepth = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '(')
            ++nDepth;
        else if (c == ')')
            nDepth = nDepth > 0 ? nDepth - 1 : 0;
        else if ((c == '+' || c == '-') && nDepth == 0 && i > 0 && s[i - 1] != '*' && s[i - 1] != '/')
            return i;
    }
    return std::string::npos;
}

void AppendPara(tagPDFormulaPara* pPara, float fValue, uint8_t bFlag)
{
    if (!pPara)
        return;
    if (pPara->nBuffer <= pPara->nParaNum + 1) {
        const int32_t nNew = pPara->nBuffer + 6;
        float* pList = static_cast<float*>(PDReallocMem(pPara->pParaList, static_cast<DWORD>(nNew) * sizeof(float)));
        if (!pList)
            return;
        pPara->pParaList = pList;
        uint8_t* pFlags = static_cast<uint8_t*>(PDReallocMem(pPara->pWithBaseUnit, static_cast<DWORD>(nNew)));
        if (!pFlags)
            return;
        pPara->pWithBaseUnit = pFlags;
        pPara->nBuffer = nNew;
    }
    pPara->pParaList[pPara->nParaNum] = fValue;
    pPara->pWithBaseUnit[pPara->nParaNum] = bFlag;
    ++pPara->nParaNum;
}

// A double as the low 16 bits of its integer part, however large; a value
// that is not a number or infinite has none and gives 0.
int16_t TruncateTo16(double v)
{
    if (!std::isfinite(v))
        return 0;
    const double fLow = std::fmod(std::trunc(v), 65536.0);  // within +-65535
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<int32_t>(fLow)));
}

}  // namespace

void CPDFormulaParser::SetPPTInfo(float fOrgLeft, float fOrgTop, float fOrgWidth, float fOrgHeight, float fCurLeft,
                                  float fCurTop, float fCurWidth, float fCurHeight, float fSlideWidth,
                                  float fSlideHeight, float fOrgWidthEx, float fOrgHeightEx)
{
    m_fOrgLeft = fOrgLeft;
    m_fOrgTop = fOrgTop;
    m_fOrgWidth = fOrgWidth;
    m_fOrgHeight = fOrgHeight;
    m_fCurLeft = fCurLeft;
    m_fCurTop = fCurTop;
    m_fCurWidth = fCurWidth;
    m_fCurHeight = fCurHeight;
    m_fSlideWidth = fSlideWidth;
    m_fSlideHeight = fSlideHeight;
    m_fOrgWidthEx = fOrgWidthEx;
    m_fOrgHeightEx = fOrgHeightEx;
}

float CPDFormulaParser::ParseXYFormula(const char* lpszText, uint8_t& bWithBaseUnit, tagPDFormulaPara* pPara,
                                       int32_t nSign, uint8_t bForce)
{
    if (!lpszText || std::strlen(lpszText) > kMaxFormula)
        return 0.0f;
    bWithBaseUnit = 0;
    const std::string text(lpszText);
    const float bu = m_fBaseUnit;

    // A list splits at its top-level comma before any sign is read, so
    // that every argument keeps its own sign.
    if (pPara) {
        const size_t nComma = TopLevelComma(text);
        if (nComma != std::string::npos) {
            uint8_t bFirst = 0, bRest = 0;
            const std::string first = WithoutSpaces(text.data(), nComma);
            const float fFirst = ParseXYFormula(first.c_str(), bFirst, nullptr, 1, bForce);
            AppendPara(pPara, fFirst, bFirst);
            ParseXYFormula(text.c_str() + nComma + 1, bRest, pPara, 1, bForce);
            bWithBaseUnit = bForce ? 1 : bFirst;
            return fFirst;
        }
    }

    float fResult = 0.0f;
    if (text[0] == '+' || text[0] == '-') {
        // The rest runs with the sign flipped for "-", so that a chain such
        // as -4+1 comes out as (-4) + 1.
        const bool bMinus = text[0] == '-';
        fResult = ParseXYFormula(text.c_str() + 1, bWithBaseUnit, nullptr, bMinus ? -nSign : nSign, bForce);
        if (bMinus)
            fResult = -fResult;
    } else {
        const size_t nOp = TopLevelSum(text);
        if (nOp != std::string::npos) {
            uint8_t uL = 0, uR = 0;
            const std::string left = WithoutSpaces(text.data(), nOp);
            const float L = ParseSectionofXYFormula(left.c_str(), uL);
            const bool bPlus = text[nOp] == '+';
            const float R =
                ParseXYFormula(text.c_str() + nOp + 1, uR, nullptr, bPlus ? 1 : -1, bForce) * static_cast<float>(nSign);
            const auto combine = [bPlus](float a, float b) { return bPlus ? a + b : a - b; };
            bWithBaseUnit = 1;
            if (uL && uR)
                fResult = combine(L, R);
            else if (uL)
                fResult = combine(L, R * bu);
            else if (uR)
                fResult = combine(L * bu, R);
            else if (bForce)
                fResult = combine(L, R) * bu;
            else {
                fResult = combine(L, R);
                bWithBaseUnit = 0;
            }
        } else {
            const std::string whole = WithoutSpaces(text.data(), text.size());
            fResult = ParseSectionofXYFormula(whole.c_str(), bWithBaseUnit);
            if (!bWithBaseUnit && bForce) {
                fResult *= bu;
                bWithBaseUnit = 1;
            }
        }
    }
    if (pPara && pPara->nParaNum >= 1)
        AppendPara(pPara, fResult, bWithBaseUnit);
    return fResult;
}

float CPDFormulaParser::ParseSectionofXYFormula(const char* lpszText, uint8_t& bWithBaseUnit)
{
    std::vector<std::string> operands;
    std::vector<char> ops;
    std::string current;
    int nDepth = 0;
    for (const char* p = lpszText; *p; ++p) {
        const char c = *p;
        if (c == '(')
            ++nDepth;
        else if (c == ')')
            nDepth = nDepth > 0 ? nDepth - 1 : 0;
        if ((c == '*' || c == '/') && nDepth == 0) {
            if (static_cast<int>(ops.size()) == kMaxProductOperators)
                break;
            operands.push_back(current);
            ops.push_back(c);
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.empty() || !ops.empty())
        operands.push_back(current);
    if (operands.empty()) {
        bWithBaseUnit = 0;
        return 1.0f;
    }
    std::vector<float> values(operands.size());
    std::vector<uint8_t> flags(operands.size(), 0);
    for (size_t i = 0; i < operands.size(); ++i) {
        // An empty operand before an operator is 1; one after the last
        // operator reads as the number it spells, 0.
        if (operands[i].empty() && i < ops.size())
            values[i] = 1.0f;
        else
            values[i] = PPTStringToFloat(operands[i].c_str(), flags[i]);
    }
    float fResult = values[0];
    uint8_t bFlag = flags[0];
    const float bu = m_fBaseUnit;
    for (size_t i = 1; i < values.size(); ++i) {
        if (ops[i - 1] == '/') {
            fResult /= values[i] == 0.0f ? 0.1f : values[i];
            bFlag = (bFlag && !flags[i]) ? 1 : 0;
        } else {
            fResult *= values[i];
            if (flags[i]) {
                if (flags[i - 1]) {
                    fResult = fResult / bu / bu;
                    flags[i - 1] = 0;
                    flags[i] = 0;
                    bFlag = 0;
                } else {
                    bFlag = 1;
                }
            }
        }
    }
    bWithBaseUnit = bFlag;
    return fResult;
}

float CPDFormulaParser::PPTStringToFloat(const char* lpszText, uint8_t& bWithBaseUnit)
{
    bWithBaseUnit = 0;
    while (*lpszText == ' ')
        ++lpszText;
    bool bNegative = false;
    if (*lpszText == '-') {
        bNegative = true;
        ++lpszText;
    }
    float fValue = 0.0f;
    if (std::strchr(lpszText, '('))
        fValue = ParseBracketString(lpszText, bWithBaseUnit);
    else if (IsPPTMacro(lpszText))
        fValue = ParsePptMacroString(lpszText, bWithBaseUnit);
    else if (std::strchr(lpszText, '.'))
        fValue = static_cast<float>(std::strtod(lpszText, nullptr));
    else
        fValue = static_cast<float>(PDString::pdatoi(lpszText));
    return bNegative ? -fValue : fValue;
}

float CPDFormulaParser::ParseBracketString(const char* lpszText, uint8_t& bWithBaseUnit)
{
    bWithBaseUnit = 0;
    const char* pOpen = std::strchr(lpszText, '(');
    if (!pOpen || pOpen[1] == '\0')
        return 0.0f;
    std::string inner(pOpen + 1, std::min(std::strlen(pOpen + 1), kMaxBracket));
    if (!inner.empty() && inner.back() == ')')
        inner.pop_back();
    tagPDFormulaPara para = {0, 6, static_cast<float*>(PDAllocMem(6 * sizeof(float))),
                             static_cast<uint8_t*>(PDAllocMem(6))};
    if (!para.pParaList || !para.pWithBaseUnit) {
        // Without its first entries the list starts empty and grows on use.
        PDFreeMem(para.pParaList);
        PDFreeMem(para.pWithBaseUnit);
        para = {0, 0, nullptr, nullptr};
    }
    float fValue = ParseXYFormula(inner.c_str(), bWithBaseUnit, &para, 1, 0);
    if (pOpen != lpszText) {
        const std::string name(lpszText, static_cast<size_t>(pOpen - lpszText));
        if (para.nParaNum == 0)
            AppendPara(&para, fValue, bWithBaseUnit);
        fValue = ParseCFunction(name.c_str(), para, bWithBaseUnit);
    }
    PDFreeMem(para.pParaList);
    PDFreeMem(para.pWithBaseUnit);
    return fValue;
}

float CPDFormulaParser::ParseCFunction(const char* lpszName, tagPDFormulaPara& oPara, uint8_t& bWithBaseUnit)
{
    if (oPara.nParaNum < 1)
        return 0.0f;
    const float v = oPara.pParaList[0];
    if (strcasecmp(lpszName, "sin") == 0 || strcasecmp(lpszName, "cos") == 0 || strcasecmp(lpszName, "log") == 0) {
        bWithBaseUnit = 0;
        if (strcasecmp(lpszName, "sin") == 0)
            return std::sin(v);
        if (strcasecmp(lpszName, "cos") == 0)
            return std::cos(v);
        return std::log(v);
    }
    if (strcasecmp(lpszName, "sqrt") == 0)
        return std::sqrt(v);
    const bool bMin = strcasecmp(lpszName, "min") == 0;
    if ((bMin || strcasecmp(lpszName, "max") == 0) && oPara.nParaNum == 2) {
        float a = v, b = oPara.pParaList[1];
        const uint8_t u0 = oPara.pWithBaseUnit[0], u1 = oPara.pWithBaseUnit[1];
        if (u0 && !u1)
            b *= m_fBaseUnit;
        else if (u1 && !u0)
            a *= m_fBaseUnit;
        bWithBaseUnit = (u0 || u1) ? 1 : 0;
        return bMin ? std::min(a, b) : std::max(a, b);
    }
    return v;
}

bool CPDFormulaParser::IsPPTMacro(const char* lpszText) const
{
    static const char* const kNames[] = {"ppt_x",  "ppt_y",  "ppt_w",  "ppt_h",  "#ppt_x", "#ppt_y", "#ppt_w",
                                         "#ppt_h", "@ppt_w", "@ppt_h", "$",      "pi"};
    for (const char* name : kNames)
        if (strcasecmp(lpszText, name) == 0)
            return true;
    return false;
}

float CPDFormulaParser::ParsePptMacroString(const char* lpszText, uint8_t& bWithBaseUnit) const
{
    struct Macro {
        const char* name;
        float value;
        uint8_t flag;
    } const kMacros[] = {
        {"ppt_x", m_fCurLeft, 1},      {"ppt_y", m_fCurTop, 1},       {"ppt_w", m_fCurWidth, 1},
        {"ppt_h", m_fCurHeight, 1},    {"#ppt_x", m_fOrgLeft, 1},     {"#ppt_y", m_fOrgTop, 1},
        {"#ppt_w", m_fOrgWidth, 1},    {"#ppt_h", m_fOrgHeight, 1},   {"@ppt_w", m_fOrgWidthEx, 1},
        {"@ppt_h", m_fOrgHeightEx, 1}, {"$", m_fVar1, 0},             {"pi", 3.1415927f, 0},
    };
    for (const Macro& m : kMacros) {
        if (strcasecmp(lpszText, m.name) == 0) {
            bWithBaseUnit = m.flag;
            return m.value;
        }
    }
    bWithBaseUnit = 0;
    return 0.0f;
}

bool CPDFormulaParser::ParseVMLPath(const char* lpszPath, uint16_t& nPoints, tagPDPoint16*& pPoints,
                                    uint8_t*& pTypes) const
{
    nPoints = 0;
    pPoints = static_cast<tagPDPoint16*>(PDAllocMem(0));
    pTypes = static_cast<uint8_t*>(PDAllocMem(0));
    const auto fail = [&] {
        nPoints = 0;
        PDFreeMem(pPoints);
        PDFreeMem(pTypes);
        pPoints = nullptr;
        pTypes = nullptr;
        return false;
    };
    if (!pPoints || !pTypes)
        return fail();
    if (!lpszPath)
        return true;
    uint8_t nType = 255;
    bool bHaveX = false;
    std::string number;
    bool bFailed = false;
    const auto finishNumber = [&] {
        if (number.empty())
            return;
        const double v = std::strtod(number.c_str(), nullptr);
        number.clear();
        if (!bHaveX) {
            // The count is 16 bits: a further point would wrap it.
            if (nPoints == 0xFFFF) {
                bFailed = true;
                return;
            }
            const DWORD n = nPoints + 1u;
            auto* pNewPoints = static_cast<tagPDPoint16*>(PDReallocMem(pPoints, n * sizeof(tagPDPoint16)));
            if (pNewPoints)
                pPoints = pNewPoints;
            auto* pNewTypes = pNewPoints ? static_cast<uint8_t*>(PDReallocMem(pTypes, n)) : nullptr;
            if (pNewTypes)
                pTypes = pNewTypes;
            if (!pNewPoints || !pNewTypes) {
                bFailed = true;
                return;
            }
            pPoints[nPoints] = {TruncateTo16(v * m_fSlideWidth + m_fOrgLeft + 0.5), 0};
            pTypes[nPoints] = nType;
            ++nPoints;
            bHaveX = true;
        } else {
            pPoints[nPoints - 1].y = TruncateTo16(v * m_fSlideHeight + m_fOrgTop + 0.5);
            bHaveX = false;
        }
    };
    for (const char* p = lpszPath; *p && !bFailed; ++p) {
        const char c = *p;
        const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (u == 'M' || u == 'L' || u == 'C' || u == 'Z' || u == 'E') {
            finishNumber();
            if (bHaveX && u != 'E') {
                bFailed = true;
                break;
            }
            if (u == 'M')
                nType = 2;
            else if (u == 'L')
                nType = 0;
            else if (u == 'C')
                nType = 1;
        } else if (c == ' ') {
            finishNumber();
        } else {
            number += c;
        }
    }
    if (!bFailed)
        finishNumber();
    if (bFailed || bHaveX)
        return fail();
    return true;
}

tagPDColor CPDFormulaParser::ParseColorString(const char* lpszText) const
{
    tagPDColor black = {0, 0, 0};
    if (!lpszText)
        return black;
    while (*lpszText == ' ')
        ++lpszText;
    if (std::strlen(lpszText) < 5)
        return black;
    const bool bRGB = std::strncmp(lpszText, "RGB(", 4) == 0;
    const bool bHSL = std::strncmp(lpszText, "HSL(", 4) == 0;
    if (!bRGB && !bHSL) {
        const uint32_t v = static_cast<uint32_t>(PDString::pdatoi(lpszText));
        return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16)};
    }
    // Three fields: the first two end at ",", the last at ")" or the end;
    // at most 20 characters of each count.
    uint8_t fields[3] = {0, 0, 0};
    const char* p = lpszText + 4;
    for (int i = 0; i < 3; ++i) {
        const char cEnd = i < 2 ? ',' : ')';
        std::string field;
        while (*p && *p != cEnd) {
            if (field.size() < 20)
                field += *p;
            ++p;
        }
        if (*p)
            ++p;
        fields[i] = static_cast<uint8_t>(PDString::pdatoi(field.c_str()));
    }
    if (bRGB)
        return {fields[0], fields[1], fields[2]};
    tagPDColor c = black;
    HSLToRGB(fields[0] / 255.0, fields[1] / 255.0, fields[2] / 255.0, &c.red, &c.green, &c.blue);
    return c;
}
