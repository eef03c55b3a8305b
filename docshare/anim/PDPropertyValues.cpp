// Values of property behaviours: numbers of the property's unit (formulas
// through the shared formula parser on the target's geometry), the eased
// progress, the string id and colour of key points, and the colour and
// font-name properties.
#include "docshare/anim/PDAnimBehavior.h"
#include "docshare/anim/PDBehaviorStep.h"
#include "docshare/format/PDFormulaParser.h"

#include <cmath>
#include <new>

namespace {

// Keeps the low 8 bits of the whole part, so a value outside 0 to 255 wraps instead of being
// clamped: 300 gives 44 and -1 gives 255.
uint8_t Channel(double f)
{
    // Values no integer can hold (not a number, past 2^63) give 0.
    return uint8_t(PDTruncated(f) & 0xFF);
}

PDColor Scaled(const PDColor& c, double f)
{
    return {Channel(c.red * f), Channel(c.green * f), Channel(c.blue * f)};
}

// Straight line from a to b per channel: 100 and 200 at 0.25 give 125. The progress is not limited
// to 0..1 here, so a value outside it goes past the end colours and then wraps in Channel.
PDColor Mixed(const PDColor& a, const PDColor& b, double f)
{
    return {Channel(a.red * (1 - f) + b.red * f), Channel(a.green * (1 - f) + b.green * f),
            Channel(a.blue * (1 - f) + b.blue * f)};
}

} // namespace

// Takes the pointer by reference so that the owner's own copy becomes null. A repeated call then
// deletes null, which does nothing.
void PDFreeFormulaParser(CPDFormulaParser*& pParser)
{
    delete pParser;
    pParser = nullptr;
}

// The unit a property's numbers count in: the slide's width or height for
// x, y, width and height, tenths of a degree for rotation.
float CPDPropertyFormula::BaseUnit(const tagPDRect* pSlideRect) const
{
    // Without a slide rectangle the unit is 1 for every property, rotation included.
    if (!pSlideRect)
        return 1.0f;
    switch (m_nProperty) {
    case 1:
    case 3:
        return float(pSlideRect->right - pSlideRect->left);
    case 2:
    case 4:
        return float(pSlideRect->bottom - pSlideRect->top);
    case 6:
        return 10.0f;
    default:
        return 1.0f;
    }
}

// The parser is built on first use and then kept in m_rParser. The target's geometry and the
// slide's size are read only at that moment; later calls get the same parser back, whatever
// rectangle or object they pass. The target is checked first, so a call without one gives null
// even when a parser exists.
CPDFormulaParser* CPDPropertyFormula::Parser(const tagPDRect* pSlideRect, PDAnimObject* pAnimObject)
{
    IPDAnimTarget* pTarget = PDAnimTargetOf(pAnimObject);
    if (!pTarget)
        return nullptr;
    if (!m_rParser) {
        m_rParser = new (std::nothrow) CPDFormulaParser;
        if (!m_rParser)
            return nullptr;
        const PDPoint org = pTarget->GetOrgRefPosition(pAnimObject);
        const PDSize orgSize = pTarget->GetOrgRefSize(pAnimObject);
        const PDPoint cur = pTarget->GetCurRefPosition(pAnimObject);
        const PDSize curSize = pTarget->GetCurRefSize(pAnimObject);
        const PDSize own = pTarget->GetOrgSize(pAnimObject);
        // A missing rectangle gives the parser a slide size of 0, while BaseUnit answers 1 in the
        // same case.
        const float fSlideWidth = pSlideRect ? float(pSlideRect->right - pSlideRect->left) : 0.0f;
        const float fSlideHeight = pSlideRect ? float(pSlideRect->bottom - pSlideRect->top) : 0.0f;
        m_rParser->SetPPTInfo(float(org.x), float(org.y), float(orgSize.width), float(orgSize.height), float(cur.x),
                              float(cur.y), float(curSize.width), float(curSize.height), fSlideWidth, fSlideHeight,
                              float(own.width), float(own.height));
        m_rParser->SetBaseUnit(BaseUnit(pSlideRect), 1.0f);
    }
    return m_rParser;
}

// Only a formula variant with a text goes through the parser; other kinds, and a formula without
// its text, are read straight from the variant. Without a target the answer is 0, even for a plain
// number.
float CPDPropertyFormula::ToFloat(const tagPDVariant& v, const char* lpszString, const tagPDRect* pSlideRect,
                                  PDAnimObject* pAnimObject)
{
    if (!PDAnimTargetOf(pAnimObject))
        return 0.0f;
    if (v.vt != PD_VT_FORMULA || !lpszString)
        return GetFloatFromPDVariant(v);
    CPDFormulaParser* pParser = Parser(pSlideRect, pAnimObject);
    if (!pParser)
        return 0.0f;
    // The flag tells whether the result already counts in the base unit. If it stays 0, the result
    // is a share of the unit and is multiplied here: 0.5 for property 1 on a slide 720 wide gives
    // 360.
    uint8_t bWithBaseUnit = 0;
    const float f = pParser->ParseXYFormula(lpszString, bWithBaseUnit, nullptr, 1, 1);
    return bWithBaseUnit ? f : f * BaseUnit(pSlideRect);
}

// Evaluates a formula at one moment of the animation. Since the parser is shared with ToFloat and
// keeps its state, the progress has to be set before each parse, or the text would be worked out
// with the progress of an earlier call.
float CPDPropertyFormula::Parse(const char* lpszFormula, float fPercent, const tagPDRect* pSlideRect,
                                PDAnimObject* pAnimObject)
{
    CPDFormulaParser* pParser = Parser(pSlideRect, pAnimObject);
    if (!pParser)
        return 0.0f;
    // The variable is set whatever the text; the parser refuses no text.
    pParser->SetVar(fPercent);
    uint8_t bWithBaseUnit = 0;
    const float f = pParser->ParseXYFormula(lpszFormula, bWithBaseUnit, nullptr, 1, 1);
    return bWithBaseUnit ? f : f * BaseUnit(pSlideRect);
}

int64_t PDTruncated(double f)
{
    // The test is written as a negated "less than" because every comparison with a not-a-number is
    // false, which sends it to the 0 as well. The limit lies just under 2^63 (about 9.223e18), so
    // the cast below stays within what int64_t holds.
    if (!(std::fabs(f) < 9.2e18))
        return 0;
    return int64_t(f);
}

int64_t PDRounded(double f)
{
    if (!(std::fabs(f) < 9.2e18))
        return 0;
    // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. The negative side is worked out as
    // a positive number and negated, since the cast cuts towards zero.
    return f > 0 ? int64_t(f + 0.5) : -int64_t(0.5 - f);
}

// This and the other converters of the effect only forward to the object Formula() returns, so the
// rules for units, missing targets and wrapping live in CPDPropertyFormula alone.
float CPDPropertyEffect::ConvertPDVariantToFloat(const tagPDVariant& v, const char* lpszString,
                                                 const tagPDRect* pSlideRect, PDAnimObject* pAnimObject)
{
    return Formula().ToFloat(v, lpszString, pSlideRect, pAnimObject);
}

float CPDPropertyEffect::GetBaseUnitFromPropertyEffect(const tagPDRect* pSlideRect)
{
    return Formula().BaseUnit(pSlideRect);
}

float CPDPropertyEffect::ParseFormula(const char* lpszFormula, float fPercent, const tagPDRect* pSlideRect,
                                      PDAnimObject* pAnimObject)
{
    return Formula().Parse(lpszFormula, fPercent, pSlideRect, pAnimObject);
}

// Drops the fraction and keeps the low 32 bits. The step through uint32_t makes large values wrap:
// 3000000000 comes out as -1294967296.
int32_t CPDPropertyFormula::ToLong(const tagPDVariant& v, const char* s, const tagPDRect* r, PDAnimObject* p)
{
    return int32_t(uint32_t(PDTruncated(ToFloat(v, s, r, p))));
}

// Keeps the low 16 bits of the whole part: 65537 gives 1 and -1 gives 65535.
uint16_t CPDPropertyFormula::ToWord(const tagPDVariant& v, const char* s, const tagPDRect* r, PDAnimObject* p)
{
    return uint16_t(PDTruncated(ToFloat(v, s, r, p)) & 0xFFFF);
}

uint8_t CPDPropertyFormula::ToByte(const tagPDVariant& v, const char* s, const tagPDRect* r, PDAnimObject* p)
{
    return uint8_t(PDTruncated(ToFloat(v, s, r, p)) & 0xFF);
}

// Decided on the whole part's low byte, after the fraction is gone: 0.9 gives 0 and 1.5 gives 1.
uint8_t CPDPropertyFormula::ToBool(const tagPDVariant& v, const char* s, const tagPDRect* r, PDAnimObject* p)
{
    return ToByte(v, s, r, p) != 0;
}

int32_t CPDPropertyEffect::ConvertPDVariantToLong(const tagPDVariant& v, const char* s, const tagPDRect* r,
                                                  PDAnimObject* p)
{
    return Formula().ToLong(v, s, r, p);
}

uint16_t CPDPropertyEffect::ConvertPDVariantToWord(const tagPDVariant& v, const char* s, const tagPDRect* r,
                                                   PDAnimObject* p)
{
    return Formula().ToWord(v, s, r, p);
}

uint8_t CPDPropertyEffect::ConvertPDVariantToByte(const tagPDVariant& v, const char* s, const tagPDRect* r,
                                                  PDAnimObject* p)
{
    return Formula().ToByte(v, s, r, p);
}

uint8_t CPDPropertyEffect::ConvertPDVariantToBool(const tagPDVariant& v, const char* s, const tagPDRect* r,
                                                  PDAnimObject* p)
{
    return Formula().ToBool(v, s, r, p);
}

uint32_t CPDPropertyEffect::ConvertPDVariantToStringID(const tagPDVariant& v, const tagPDRect* pSlideRect,
                                                       PDAnimObject* pAnimObject)
{
    // Read as an integer on a copy: the document's record keeps its kind.
    const tagPDVariant asLong = MakePDVariant(PD_VT_LONG, GetPDVariantWord(v));
    // The copy is no formula, so the null string is never parsed. ToFloat's check still applies:
    // without a target the id is 0.
    return uint32_t(PDTruncated(ConvertPDVariantToFloat(asLong, nullptr, pSlideRect, pAnimObject)));
}

// Eases in and out on whole percents: t*t/50 in the first half and its mirror image in the second,
// meeting at 50. Progress 0.25 becomes 12.5, rounded to 0.13, and 0.75 becomes 0.88. Negative
// progress gives 0; from 1 on, the value is only cut to whole percents.
void CPDPropertyEffect::SmoothPoints(float& fPercent)
{
    const double t = std::trunc(100.0 * double(fPercent));
    double e;
    if (t <= 0)
        e = 0;
    else if (t >= 100)
        e = t;
    else if (t < 50)
        e = std::round(t * t / 50);
    else if (t == 50)
        e = 50;
    else
        e = std::round(100 - (100 - t) * (100 - t) / 50);
    fPercent = float(e / 100.0);
}

// Finds the first pair of neighbouring points whose times enclose the progress. Both ends count,
// so with times 0, 50 and 100 a progress of 0.5 belongs to segment 0. After -1 the caller must not
// use t0 and t1: they hold the last pair looked at, or were never set.
int CPDPropertyEffect::LocateSegment(float fPercent, float& t0, float& t1)
{
    for (int i = 0; i + 1 < m_struPDPropertyEffect.PointsNum; ++i) {
        CPDAnimationPoint* a = GetAnimationPointAt(uint16_t(i));
        CPDAnimationPoint* b = GetAnimationPointAt(uint16_t(i + 1));
        // A missing point drops both pairs it belongs to, which leaves a gap in the covered times.
        if (!a || !b)
            continue;
        t0 = a->GetPDAnimationPointStru().Time / 100.0f;
        t1 = b->GetPDAnimationPointStru().Time / 100.0f;
        if (t0 <= fPercent && fPercent <= t1)
            return i;
    }
    return -1;
}

// Ids cannot be blended, so the id of the segment's first point holds until the segment is left.
// Outside the key times the nearest end point's id is used, and 0xFFFFFFFF stands for no id.
uint32_t CPDPropertyEffect::LocateStringIDPointAtAnimationPoints(float fPercent, const tagPDRect*, uint8_t bSmooth,
                                                                 PDAnimObject*)
{
    const int nPoints = m_struPDPropertyEffect.PointsNum;
    if (nPoints < 2)
        return 0xFFFFFFFF;
    if (bSmooth)
        SmoothPoints(fPercent);
    float t0, t1;
    const int i = LocateSegment(fPercent, t0, t1);
    // The point needs no null check: LocateSegment returns an index only after finding both points
    // of the pair.
    if (i >= 0)
        return GetPDVariantWord(GetAnimationPointAt(uint16_t(i))->GetPDAnimationPointStru().Value);
    CPDAnimationPoint* pFirst = GetAnimationPointAt(0);
    if (pFirst && fPercent <= pFirst->GetPDAnimationPointStru().Time / 100.0f)
        return GetPDVariantWord(pFirst->GetPDAnimationPointStru().Value);
    CPDAnimationPoint* pLast = GetAnimationPointAt(uint16_t(nPoints - 1));
    if (pLast && fPercent >= pLast->GetPDAnimationPointStru().Time / 100.0f)
        return GetPDVariantWord(pLast->GetPDAnimationPointStru().Value);
    return 0xFFFFFFFF;
}

PDColor CPDPropertyEffect::LocateColorPointAtAnimationPoints(float fPercent, const tagPDRect*, uint8_t bSmooth,
                                                             PDAnimObject*)
{
    const int nPoints = m_struPDPropertyEffect.PointsNum;
    if (nPoints < 2)
        return {0, 0, 0};
    if (bSmooth)
        SmoothPoints(fPercent);
    const double p = fPercent;
    float t0, t1;
    const int i = LocateSegment(fPercent, t0, t1);
    if (i >= 0) {
        const PDColor c0 = GetColorFromPDVariant(GetAnimationPointAt(uint16_t(i))->GetPDAnimationPointStru().Value);
        // Two points at the same time make a segment of no length; returning here avoids a
        // division by zero below.
        if (t1 - t0 == 0)
            return c0;
        const PDColor c1 =
            GetColorFromPDVariant(GetAnimationPointAt(uint16_t(i + 1))->GetPDAnimationPointStru().Value);
        // The progress within the segment: with key times 20 and 60, an overall 0.3 is (0.3 - 0.2)
        // / 0.4 = 0.25 of the way.
        return Mixed(c0, c1, (p - t0) / (double(t1) - t0));
    }
    CPDAnimationPoint* pFirst = GetAnimationPointAt(0);
    const PDColor c = pFirst ? GetColorFromPDVariant(pFirst->GetPDAnimationPointStru().Value) : PDColor{0, 0, 0};
    const double tFirst = pFirst ? pFirst->GetPDAnimationPointStru().Time / 100.0 : 0.0;
    // Ahead of the first key the colour rises from black: with that key at 20, progress 0.05 gives
    // a quarter of each channel. A first key at time 0 has no such stretch to divide by, so 1 + p
    // is the factor.
    if (p <= tFirst)
        return tFirst != 0 ? Scaled(c, p / tFirst) : Scaled(c, 1 + p);
    CPDAnimationPoint* pLast = GetAnimationPointAt(uint16_t(nPoints - 1));
    if (!pLast)
        return {0, 0, 0};
    const double t = pLast->GetPDAnimationPointStru().Time / 100.0;
    // Still short of the last key although no segment matched, as when a point between is missing:
    // black.
    if (p < t)
        return {0, 0, 0};
    const PDColor cl = GetColorFromPDVariant(pLast->GetPDAnimationPointStru().Value);
    // Past the last key its colour holds. If that key is at time 0, the colour is scaled by 1 + p
    // instead.
    return t != 0 ? cl : Scaled(cl, 1 + p);
}

// Key points win over From and To. The smoothing flag acts only on key points, and a single key
// point gives black, because the lookup needs two. The null arguments are fine since the lookup
// ignores them.
PDColor CPDPropertyEffect::ColorValue(float fPercent)
{
    const tagPDPropertyEffect& r = m_struPDPropertyEffect;
    return r.PointsNum != 0 ? LocateColorPointAtAnimationPoints(fPercent, nullptr, r.Smooth, nullptr)
                            : Mixed(GetColorFromPDVariant(r.From), GetColorFromPDVariant(r.To), fPercent);
}

uint8_t CPDPropertyEffect::AnimColorSlots(float fPercent, uint16_t nSlots, PDAnimObject* pAnimObject)
{
    IPDAnimTarget* pTarget = PDAnimTargetOf(pAnimObject);
    if (!pTarget)
        return 0;
    // One colour is worked out and handed over for all the slots named by nSlots.
    const PDColor c = ColorValue(fPercent);
    pTarget->ResetColor(&c, 1, nSlots, pAnimObject);
    return 1;
}

uint8_t CPDPropertyEffect::AnimShapeShadowColor(float fPercent, const tagPDRect*, PDAnimObject* pAnimObject)
{
    IPDAnimTarget* pTarget = PDAnimTargetOf(pAnimObject);
    if (!pTarget)
        return 0;
    // The record starts as zeros and only its colour is filled in.
    PDShadowFormat shadow = {};
    shadow.ShadowColor = ColorValue(fPercent);
    pTarget->ResetShadowFormat(shadow, 2, pAnimObject);
    return 1;
}

uint8_t CPDPropertyEffect::AnimFontName(float fPercent, uint8_t bBullet, PDAnimObject* pAnimObject)
{
    IPDAnimTarget* pTarget = PDAnimTargetOf(pAnimObject);
    if (!pTarget)
        return 0;
    const tagPDPropertyEffect& r = m_struPDPropertyEffect;
    // Smoothing is switched off for key points. Without key points the name changes once, halfway:
    // 0.49 still takes From, 0.5 takes To.
    const uint32_t nID = r.PointsNum != 0 ? LocateStringIDPointAtAnimationPoints(fPercent, nullptr, 0, pAnimObject)
                                          : GetPDVariantWord(fPercent < 0.5f ? r.From : r.To);
    pTarget->ResetFontName(&nID, 1, bBullet, pAnimObject);
    return 1;
}
