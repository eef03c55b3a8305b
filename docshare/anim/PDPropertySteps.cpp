// The property and set behaviours' steps: the value of the progress (from
// From and To, or along the key points) applied to the property through
// the target interface, every property saved before the first step and
// restored at -1.0.
#include "docshare/anim/PDAnimBehavior.h"
#include "docshare/anim/PDBehaviorStep.h"
#include "docshare/anim/PDTimeLine.h"
#include "docshare/common/pdcommon/PDMem.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

int16_t Narrow16(int64_t n)
{
    return int16_t(uint16_t(uint64_t(n) & 0xFFFF));
}

// Weight of bold text and of text that is not bold.
constexpr uint16_t kBold = 800;
constexpr uint16_t kNotBold = 500;

// The shadow of one changed field, for ResetShadowFormat.
PDShadowFormat Shadow(void (*set)(PDShadowFormat&, int64_t), int64_t n)
{
    PDShadowFormat s = {};
    set(s, n);
    return s;
}

// A list a getter gave (PDAllocMem), freed when it goes.
template <typename T>
struct PDGot {
    T* p = nullptr;
    uint32_t n = 0;
    ~PDGot() { PDFreeMem(p); }
    uint32_t Count() const { return p ? n : 0; }
};

} // namespace

uint16_t PDPropertyColorSlots(uint16_t nProperty)
{
    switch (nProperty) {
    case PD_PROP_COLOR:
        return 0x3F;
    case PD_PROP_FONT_COLOR:
        return 0x430;
    case PD_PROP_BULLET_COLOR:
        return 0x420;
    case PD_PROP_FILL_COLOR:
        return 0x440;
    case PD_PROP_FILL_BACK_COLOR:
        return 0x480;
    case PD_PROP_LINE_COLOR:
        return 0x500;
    default:
        return 0;
    }
}

uint8_t PDPropertyFontStyle(uint16_t nProperty)
{
    switch (nProperty) {
    case PD_PROP_FONT_EMBOSS:
        return 64;
    case PD_PROP_FONT_ITALIC:
        return 1;
    case PD_PROP_FONT_SHADOW:
        return 128;
    case PD_PROP_FONT_SUBSCRIPT:
        return 32;
    case PD_PROP_FONT_SUPERSCRIPT:
        return 16;
    case PD_PROP_FONT_UNDERLINE:
        return 8;
    case PD_PROP_FONT_STRIKETHROUGH:
        return 4;
    default:
        return 0;
    }
}

namespace {

// The face a face property switches (0 for other codes).
uint8_t FaceOf(uint16_t nProperty)
{
    switch (nProperty) {
    case PD_PROP_FILL_ON:
        return 1;
    case PD_PROP_LINE_ON:
        return 2;
    case PD_PROP_SHADOW_ON:
        return 3;
    default:
        return 0;
    }
}

// The picture attribute a picture property changes (0 for other codes).
uint8_t PictureAttributeOf(uint16_t nProperty)
{
    switch (nProperty) {
    case PD_PROP_PICTURE_CONTRAST:
        return 1;
    case PD_PROP_PICTURE_BRIGHTNESS:
        return 2;
    case PD_PROP_PICTURE_GAMMA:
        return 4;
    case PD_PROP_PICTURE_GRAYSCALE:
        return 8;
    default:
        return 0;
    }
}

// The change flag of a bullet property (0 for other codes).
uint8_t BulletFlag(uint16_t nProperty)
{
    switch (nProperty) {
    case PD_PROP_BULLET_CHAR:
        return 1;
    case PD_PROP_BULLET_NUMBER:
        return 2;
    case PD_PROP_BULLET_RELATIVE_SIZE:
        return 4;
    case PD_PROP_BULLET_STYLE:
        return 8;
    case PD_PROP_BULLET_TYPE:
        return 16;
    default:
        return 0;
    }
}

// A bullet format whose field of the bullet property is n (the character
// 16 bits, the others 8).
tagPDBulletFormat Bullet(uint16_t nProperty, int64_t n)
{
    tagPDBulletFormat b = {};
    switch (BulletFlag(nProperty)) {
    case 1:
        b.Char = uint16_t(n);
        break;
    case 2:
        b.Number = uint8_t(n);
        break;
    case 4:
        b.RelativeSize = uint8_t(n);
        break;
    case 8:
        b.NumberedStyle = uint8_t(n);
        break;
    default:
        b.BulletType = uint8_t(n);
        break;
    }
    return b;
}

// The saved values as a plain array; false, and that property left as it
// is, when memory runs short.
template <typename T, typename Convert>
bool PlainList(const tagPDVariant* pSaved, uint32_t nCount, std::vector<T>& out, Convert convert)
{
    try {
        out.reserve(nCount);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (uint32_t i = 0; i < nCount; ++i)
        out.push_back(convert(pSaved[i]));
    return true;
}

uint32_t BulletField(uint16_t nProperty, const tagPDBulletFormat& b)
{
    switch (BulletFlag(nProperty)) {
    case 1:
        return b.Char;
    case 2:
        return b.Number;
    case 4:
        return b.RelativeSize;
    case 8:
        return b.NumberedStyle;
    default:
        return b.BulletType;
    }
}

} // namespace

// ---------------------------------------------------------------- save

void CPDSavedProperty::Backup(uint16_t nProperty, PDAnimObject* pAnimObject)
{
    if (m_rBackuped)
        return;
    IPDAnimTarget* pTarget = PDAnimTargetOf(pAnimObject);
    if (!pTarget || !Make(1))
        return;
    m_rCouple = 0;
    tagPDVariant& v = m_rPre[0];
    auto list = [&](uint32_t n, auto make) {
        // A getter without a list, or a list without memory, leaves one
        // empty value.
        if (n == 0 || !Make(n)) {
            Make(1);
            return;
        }
        for (uint32_t i = 0; i < n; ++i)
            m_rPre[i] = make(i);
    };
    switch (nProperty) {
    case PD_PROP_X:
    case PD_PROP_Y: {
        const PDPoint pt = pTarget->GetCurRefPosition(pAnimObject);
        v = MakePDVariant(PD_VT_LONG, uint32_t(nProperty == PD_PROP_X ? pt.x : pt.y));
        m_rCouple = nProperty == PD_PROP_X ? pt.y : pt.x;
        break;
    }
    case PD_PROP_WIDTH:
    case PD_PROP_HEIGHT: {
        const PDSize sz = pTarget->GetCurRefSize(pAnimObject);
        v = MakePDVariant(PD_VT_LONG, uint32_t(nProperty == PD_PROP_WIDTH ? sz.width : sz.height));
        m_rCouple = nProperty == PD_PROP_WIDTH ? sz.height : sz.width;
        break;
    }
    case PD_PROP_OPACITY:
        v = MakePDVariantFloat(pTarget->GetOpacity(pAnimObject));
        break;
    case PD_PROP_ROTATION:
        v = MakePDVariant(PD_VT_LONG, uint32_t(int32_t(pTarget->GetCurRefRotation(pAnimObject))));
        break;
    case PD_PROP_COLOR:
    case PD_PROP_FONT_COLOR:
    case PD_PROP_BULLET_COLOR:
    case PD_PROP_FILL_COLOR:
    case PD_PROP_FILL_BACK_COLOR:
    case PD_PROP_LINE_COLOR: {
        PDGot<PDColor> got;
        got.p = pTarget->GetCurColor(got.n, PDPropertyColorSlots(nProperty), pAnimObject);
        list(got.Count(), [&](uint32_t i) { return MakePDVariantColor(got.p[i]); });
        break;
    }
    case PD_PROP_VISIBILITY:
        v = MakePDVariant(PD_VT_BOOL, pTarget->GetVisibility(pAnimObject) ? 1 : 0);
        break;
    case PD_PROP_FONT_BOLD: {
        PDGot<uint16_t> got;
        got.p = pTarget->GetFontWeight(got.n, pAnimObject);
        list(got.Count(), [&](uint32_t i) { return MakePDVariant(PD_VT_BOOL, got.p[i] == kBold ? 1 : 0); });
        break;
    }
    case PD_PROP_FONT_NAME:
    case PD_PROP_BULLET_FONT_NAME: {
        PDGot<uint32_t> got;
        got.p = pTarget->GetFontName(got.n, nProperty == PD_PROP_BULLET_FONT_NAME, pAnimObject);
        list(got.Count(), [&](uint32_t i) { return MakePDVariant(PD_VT_LONG, got.p[i]); });
        break;
    }
    case PD_PROP_FONT_SIZE: {
        // As factors of the original size in 1/10000; an original size of
        // 0 counts as unchanged.
        const PDSize cur = pTarget->GetFontSize(pAnimObject), org = pTarget->GetOrgFontSize(pAnimObject);
        auto factor = [](int32_t c, int32_t o) {
            return o != 0 ? int32_t(PDRounded(10000.0 * c / o)) : 10000;
        };
        v = MakePDVariant(PD_VT_LONG, uint32_t(factor(cur.width, org.width)));
        m_rCouple = factor(cur.height, org.height);
        break;
    }
    case PD_PROP_PICTURE_CONTRAST:
    case PD_PROP_PICTURE_BRIGHTNESS:
    case PD_PROP_PICTURE_GAMMA:
    case PD_PROP_PICTURE_GRAYSCALE:
        // The whole attribute word: a negative gamma comes back as it was.
        v = MakePDVariant(PD_VT_BYTE, pTarget->GetCurPictureAtrr(PictureAttributeOf(nProperty), pAnimObject));
        break;
    case PD_PROP_FILL_ON:
    case PD_PROP_LINE_ON:
    case PD_PROP_SHADOW_ON:
        v = MakePDVariant(PD_VT_BYTE, pTarget->GetFace(FaceOf(nProperty), pAnimObject));
        break;
    case PD_PROP_FILL_OPACITY:
        v = MakePDVariant(PD_VT_BYTE, pTarget->GetCurTransparency(1, pAnimObject));
        break;
    case PD_PROP_SHADOW_TYPE:
    case PD_PROP_SHADOW_COLOR:
    case PD_PROP_SHADOW_OPACITY:
    case PD_PROP_SHADOW_OFFSET_X:
    case PD_PROP_SHADOW_OFFSET_Y: {
        const PDShadowFormat s = pTarget->GetCurShadowFormat(pAnimObject);
        if (nProperty == PD_PROP_SHADOW_TYPE)
            v = MakePDVariant(PD_VT_BYTE, s.ShadowType);
        else if (nProperty == PD_PROP_SHADOW_COLOR)
            v = MakePDVariantColor(s.ShadowColor);
        else if (nProperty == PD_PROP_SHADOW_OPACITY)
            v = MakePDVariant(PD_VT_BYTE, s.Transparency);
        else
            v = MakePDVariant(PD_VT_LONG,
                              uint32_t(int32_t(nProperty == PD_PROP_SHADOW_OFFSET_X ? s.OffsetShadowX
                                                                                   : s.OffsetShadowY)));
        break;
    }
    case PD_PROP_SKEW_X:
    case PD_PROP_SKEW_Y: {
        const int16_t* pSkew = pTarget->GetSkew(pAnimObject);
        const int32_t x = pSkew ? pSkew[0] : 0, y = pSkew ? pSkew[1] : 0;
        v = MakePDVariant(PD_VT_LONG, uint32_t(nProperty == PD_PROP_SKEW_X ? x : y));
        m_rCouple = nProperty == PD_PROP_SKEW_X ? y : x;
        break;
    }
    case PD_PROP_BULLET_CHAR:
    case PD_PROP_BULLET_NUMBER:
    case PD_PROP_BULLET_RELATIVE_SIZE:
    case PD_PROP_BULLET_STYLE:
    case PD_PROP_BULLET_TYPE:
        v = MakePDVariant(nProperty == PD_PROP_BULLET_CHAR ? PD_VT_WORD : PD_VT_BYTE,
                          BulletField(nProperty, pTarget->GetCurBulletFormat(BulletFlag(nProperty), pAnimObject)));
        break;
    default:
        if (const uint8_t nStyle = PDPropertyFontStyle(nProperty))
            v = MakePDVariant(PD_VT_BYTE, pTarget->GetFontStyle(nStyle, pAnimObject));
        break;
    }
    m_rBackuped = 1;
}

void CPDSavedProperty::Revert(uint16_t nProperty, PDAnimObject* pAnimObject)
{
    IPDAnimTarget* pTarget = PDAnimTargetOf(pAnimObject);
    if (!m_rBackuped || !pTarget || !m_rPre || m_rCount == 0)
        return;
    const tagPDVariant& v = m_rPre[0];
    const int32_t nSaved = GetLongFromPDVariant(v);
    // The saved list's length; a getter without a list left one empty value
    // and restores nothing.
    const uint32_t nCount = v.vt != 0 ? m_rCount : 0;
    switch (nProperty) {
    case PD_PROP_X:
        pTarget->ResetPosition(nSaved, m_rCouple, pAnimObject);
        break;
    case PD_PROP_Y:
        pTarget->ResetPosition(m_rCouple, nSaved, pAnimObject);
        break;
    case PD_PROP_WIDTH:
        pTarget->ResetSize(nSaved, m_rCouple, pAnimObject);
        break;
    case PD_PROP_HEIGHT:
        pTarget->ResetSize(m_rCouple, nSaved, pAnimObject);
        break;
    case PD_PROP_OPACITY:
        pTarget->ResetOpacity(GetFloatFromPDVariant(v), pAnimObject);
        break;
    case PD_PROP_ROTATION:
        pTarget->ResetRotation(int16_t(nSaved), pAnimObject);
        break;
    case PD_PROP_COLOR:
    case PD_PROP_FONT_COLOR:
    case PD_PROP_BULLET_COLOR:
    case PD_PROP_FILL_COLOR:
    case PD_PROP_FILL_BACK_COLOR:
    case PD_PROP_LINE_COLOR:
        if (nCount != 0) {
            std::vector<PDColor> a;
            if (PlainList(m_rPre, m_rCount, a, [](const tagPDVariant& c) { return GetColorFromPDVariant(c); }))
                pTarget->ResetColor(a.data(), nCount, PDPropertyColorSlots(nProperty), pAnimObject);
        }
        break;
    case PD_PROP_VISIBILITY: {
        const uint8_t b = GetBoolFromPDVariant(v) ? 1 : 0;
        pTarget->SetXPVisibleForZP(b);
        pTarget->SetVisibility(pTarget->GetVisibleForZP() ? b : 0, pAnimObject);
        break;
    }
    case PD_PROP_FONT_BOLD:
        if (nCount != 0) {
            std::vector<uint16_t> a;
            if (PlainList(m_rPre, m_rCount, a,
                          [](const tagPDVariant& w) { return GetBoolFromPDVariant(w) ? kBold : kNotBold; }))
                pTarget->ResetFontWeight(a.data(), nCount, pAnimObject);
        }
        break;
    case PD_PROP_FONT_NAME:
    case PD_PROP_BULLET_FONT_NAME:
        if (nCount != 0) {
            std::vector<uint32_t> a;
            if (PlainList(m_rPre, m_rCount, a, [](const tagPDVariant& n) { return GetPDVariantWord(n); }))
                pTarget->ResetFontName(a.data(), nCount, nProperty == PD_PROP_BULLET_FONT_NAME, pAnimObject);
        }
        break;
    case PD_PROP_FONT_SIZE:
        pTarget->ResetFontSize(nSaved / 10000.0f, m_rCouple / 10000.0f, pAnimObject);
        break;
    case PD_PROP_PICTURE_CONTRAST:
    case PD_PROP_PICTURE_BRIGHTNESS:
    case PD_PROP_PICTURE_GAMMA:
    case PD_PROP_PICTURE_GRAYSCALE:
        pTarget->ResetPictureAtrr(GetPDVariantWord(v), PictureAttributeOf(nProperty), pAnimObject);
        break;
    case PD_PROP_FILL_ON:
    case PD_PROP_LINE_ON:
    case PD_PROP_SHADOW_ON:
        pTarget->FaceOff(FaceOf(nProperty), GetByteFromPDVariant(v), pAnimObject);
        break;
    case PD_PROP_FILL_OPACITY:
        pTarget->ResetTransparency(GetByteFromPDVariant(v), 1, pAnimObject);
        break;
    case PD_PROP_SHADOW_TYPE:
        pTarget->ResetShadowFormat(Shadow([](PDShadowFormat& s, int64_t n) { s.ShadowType = uint8_t(n); }, nSaved),
                                   1, pAnimObject);
        break;
    case PD_PROP_SHADOW_COLOR: {
        PDShadowFormat s = {};
        s.ShadowColor = GetColorFromPDVariant(v);
        pTarget->ResetShadowFormat(s, 2, pAnimObject);
        break;
    }
    case PD_PROP_SHADOW_OPACITY:
        pTarget->ResetShadowFormat(
            Shadow([](PDShadowFormat& s, int64_t n) { s.Transparency = uint8_t(n); }, nSaved), 16, pAnimObject);
        break;
    case PD_PROP_SHADOW_OFFSET_X:
        pTarget->ResetShadowFormat(
            Shadow([](PDShadowFormat& s, int64_t n) { s.OffsetShadowX = int16_t(n); }, nSaved), 4, pAnimObject);
        break;
    case PD_PROP_SHADOW_OFFSET_Y:
        pTarget->ResetShadowFormat(
            Shadow([](PDShadowFormat& s, int64_t n) { s.OffsetShadowY = int16_t(n); }, nSaved), 8, pAnimObject);
        break;
    case PD_PROP_BULLET_CHAR:
    case PD_PROP_BULLET_NUMBER:
    case PD_PROP_BULLET_RELATIVE_SIZE:
    case PD_PROP_BULLET_STYLE:
    case PD_PROP_BULLET_TYPE:
        pTarget->ResetBulletFormat(Bullet(nProperty, GetPDVariantWord(v)), BulletFlag(nProperty), pAnimObject);
        break;
    case PD_PROP_SKEW_X:
        pTarget->ResetSkew(int16_t(nSaved), int16_t(m_rCouple), pAnimObject);
        break;
    case PD_PROP_SKEW_Y:
        pTarget->ResetSkew(int16_t(m_rCouple), int16_t(nSaved), pAnimObject);
        break;
    default:
        break;
    }
    if (const uint8_t nStyle = PDPropertyFontStyle(nProperty))
        pTarget->ResetFontStyle(GetByteFromPDVariant(v), nStyle, pAnimObject);
    // The saved values stay until the behaviour goes: a later step saves
    // nothing anew, every later revert puts back the same.
}

void CPDSavedProperty::Free()
{
    PDFreeMem(m_rPre);
    m_rPre = nullptr;
    m_rCount = 0;
    m_rCouple = 0;
    m_rBackuped = 0;
}

bool CPDSavedProperty::Make(uint32_t n)
{
    PDFreeMem(m_rPre);
    m_rPre = nullptr;
    m_rCount = 0;
    if (n > UINT32_MAX / sizeof(tagPDVariant))
        return false;
    m_rPre = static_cast<tagPDVariant*>(PDAllocMem0(DWORD(n * sizeof(tagPDVariant))));
    if (!m_rPre)
        return false;
    m_rCount = n;
    return true;
}

// ---------------------------------------------------------------- property behaviour

namespace {

// The value of a key point at the progress: a formula value (kind 4 with
// its text) with the progress as its variable, others as numbers.
float PointValue(CPDPropertyEffect& effect, CPDAnimationPoint& point, float fPercent, const tagPDRect* pRect,
                 PDAnimObject* pAnimObject)
{
    const tagPDVariant& v = point.GetPDAnimationPointStru().Value;
    if (v.vt == PD_VT_FORMULA)
        if (const char* s = point.GetValueString())
            return effect.ParseFormula(s, fPercent, pRect, pAnimObject);
    return GetFloatFromPDVariant(v);
}

} // namespace

float CPDPropertyEffect::LocateFloatPointAtAnimationPoints(float fPercent, const tagPDRect* pSlideRect,
                                                           uint8_t bSmooth, PDAnimObject* pAnimObject)
{
    const int nPoints = m_struPDPropertyEffect.PointsNum;
    if (nPoints < 2)
        return 0.0f;
    if (bSmooth)
        SmoothPoints(fPercent);
    const double p = fPercent;
    float t0, t1;
    const int i = LocateSegment(fPercent, t0, t1);
    if (i >= 0) {
        CPDAnimationPoint* a = GetAnimationPointAt(uint16_t(i));
        if (const char* pFormula = a->GetFormula())
            return ParseFormula(pFormula, fPercent, pSlideRect, pAnimObject);
        const double v0 = PointValue(*this, *a, fPercent, pSlideRect, pAnimObject);
        const double v1 = PointValue(*this, *GetAnimationPointAt(uint16_t(i + 1)), fPercent, pSlideRect, pAnimObject);
        const double d = double(t1) - t0, t = p - t0;
        return d == 0 ? float(v0) : float((1 - t / d) * v0 + v1 * t / d);
    }
    // Before the first point the value grows from 0 to it; after the last
    // it goes on growing at the same rate.
    if (CPDAnimationPoint* pFirst = GetAnimationPointAt(0)) {
        const double t = pFirst->GetPDAnimationPointStru().Time / 100.0;
        if (t >= p) {
            if (const char* pFormula = pFirst->GetFormula())
                return ParseFormula(pFormula, fPercent, pSlideRect, pAnimObject);
            const double v = PointValue(*this, *pFirst, fPercent, pSlideRect, pAnimObject);
            return t == 0 ? float(v * (1 + p)) : float(v * (1 - (t - p) / t));
        }
    }
    if (CPDAnimationPoint* pLast = GetAnimationPointAt(uint16_t(nPoints - 1))) {
        const double t = pLast->GetPDAnimationPointStru().Time / 100.0;
        if (p >= t) {
            if (const char* pFormula = pLast->GetFormula())
                return ParseFormula(pFormula, fPercent, pSlideRect, pAnimObject);
            const double v = PointValue(*this, *pLast, fPercent, pSlideRect, pAnimObject);
            return t == 0 ? float(v * (1 + p)) : float(v * ((p - t) / t + 1));
        }
    }
    return 0.0f;
}

uint8_t CPDPropertyEffect::LocateBoolPointAtAnimationPoints(float fPercent, const tagPDRect* pSlideRect,
                                                            uint8_t bSmooth, PDAnimObject* pAnimObject)
{
    const int nPoints = m_struPDPropertyEffect.PointsNum;
    if (nPoints < 2)
        return 0;
    if (bSmooth)
        SmoothPoints(fPercent);
    float t0, t1;
    const int i = LocateSegment(fPercent, t0, t1);
    if (i >= 0) {
        CPDAnimationPoint* a = GetAnimationPointAt(uint16_t(i));
        if (const char* pFormula = a->GetFormula())
            return Narrow16(PDTruncated(ParseFormula(pFormula, fPercent, pSlideRect, pAnimObject))) != 0;
        return GetBoolFromPDVariant(a->GetPDAnimationPointStru().Value) != 0;
    }
    CPDAnimationPoint* pFirst = GetAnimationPointAt(0);
    if (pFirst && pFirst->GetPDAnimationPointStru().Time / 100.0f >= fPercent)
        return GetBoolFromPDVariant(pFirst->GetPDAnimationPointStru().Value) != 0;
    CPDAnimationPoint* pLast = GetAnimationPointAt(uint16_t(nPoints - 1));
    if (pLast && fPercent >= pLast->GetPDAnimationPointStru().Time / 100.0f)
        return GetBoolFromPDVariant(pLast->GetPDAnimationPointStru().Value) != 0;
    return 0;
}

float CPDPropertyEffect::ContinuousValue(float fPercent, const tagPDRect* pRect, PDAnimObject* pAnimObject)
{
    const tagPDPropertyEffect& r = m_struPDPropertyEffect;
    if (r.PointsNum != 0)
        return LocateFloatPointAtAnimationPoints(fPercent, pRect, r.Smooth, pAnimObject);
    const double from = ConvertPDVariantToFloat(r.From, GetFromString(), pRect, pAnimObject);
    const double to = ConvertPDVariantToFloat(r.To, GetToString(), pRect, pAnimObject);
    return float((1 - fPercent) * from + fPercent * to);
}

float CPDPropertyEffect::DiscreteValue(float fPercent, const tagPDRect* pRect, PDAnimObject* pAnimObject)
{
    const tagPDPropertyEffect& r = m_struPDPropertyEffect;
    if (r.PointsNum != 0)
        return LocateFloatPointAtAnimationPoints(fPercent, pRect, 0, pAnimObject);
    return fPercent < 0.5f ? ConvertPDVariantToFloat(r.From, GetFromString(), pRect, pAnimObject)
                           : ConvertPDVariantToFloat(r.To, GetToString(), pRect, pAnimObject);
}

uint8_t CPDPropertyEffect::OnOffValue(float fPercent, const tagPDRect* pRect, PDAnimObject* pAnimObject)
{
    const tagPDPropertyEffect& r = m_struPDPropertyEffect;
    if (r.PointsNum != 0)
        return LocateBoolPointAtAnimationPoints(fPercent, pRect, r.Smooth, pAnimObject);
    return fPercent < 0.5f ? ConvertPDVariantToBool(r.From, GetFromString(), pRect, pAnimObject)
                           : ConvertPDVariantToBool(r.To, GetToString(), pRect, pAnimObject);
}

uint8_t CPDPropertyEffect::OnOffWordValue(float fPercent, const tagPDRect* pRect, PDAnimObject* pAnimObject)
{
    const tagPDPropertyEffect& r = m_struPDPropertyEffect;
    if (r.PointsNum != 0)
        return LocateBoolPointAtAnimationPoints(fPercent, pRect, r.Smooth, pAnimObject);
    return Narrow16(PDTruncated(DiscreteValue(fPercent, pRect, pAnimObject))) != 0;
}

namespace {

// What the two behaviours apply alike, from a value each reads its own
// way. On/off properties: visibility (shown only while the group itself
// is), bold, font styles, grey scale and faces; false for other codes.
bool ApplyOnOff(IPDAnimTarget& t, uint16_t nProperty, bool b, PDAnimObject* pAnimObject)
{
    if (const uint8_t nStyle = PDPropertyFontStyle(nProperty)) {
        t.ResetFontStyle(b ? nStyle : 0, nStyle, pAnimObject);
        return true;
    }
    if (const uint8_t nFace = FaceOf(nProperty)) {
        t.FaceOff(nFace, b, pAnimObject);
        return true;
    }
    switch (nProperty) {
    case PD_PROP_VISIBILITY:
        t.SetXPVisibleForZP(b);
        t.SetVisibility(t.GetVisibleForZP() ? b : 0, pAnimObject);
        return true;
    case PD_PROP_FONT_BOLD: {
        const uint16_t nWeight = b ? kBold : kNotBold;
        t.ResetFontWeight(&nWeight, 1, pAnimObject);
        return true;
    }
    case PD_PROP_PICTURE_GRAYSCALE:
        t.ResetPictureAtrr(b ? 2 : 1, 8, pAnimObject);
        return true;
    default:
        return false;
    }
}

// Whole-number properties: the shadow's type, opacity (n is its
// transparency) and offsets, the bullet's fields and skew; false for other
// codes.
bool ApplyWhole(IPDAnimTarget& t, uint16_t nProperty, int64_t n, PDAnimObject* pAnimObject)
{
    if (const uint8_t nFlag = BulletFlag(nProperty)) {
        t.ResetBulletFormat(Bullet(nProperty, n), nFlag, pAnimObject);
        return true;
    }
    PDShadowFormat shadow = {};
    switch (nProperty) {
    case PD_PROP_SHADOW_TYPE:
        shadow.ShadowType = uint8_t(n);
        t.ResetShadowFormat(shadow, 1, pAnimObject);
        return true;
    case PD_PROP_SHADOW_OPACITY:
        shadow.Transparency = uint8_t(n);
        t.ResetShadowFormat(shadow, 16, pAnimObject);
        return true;
    case PD_PROP_SHADOW_OFFSET_X:
        shadow.OffsetShadowX = int16_t(n);
        t.ResetShadowFormat(shadow, 4, pAnimObject);
        return true;
    case PD_PROP_SHADOW_OFFSET_Y:
        shadow.OffsetShadowY = int16_t(n);
        t.ResetShadowFormat(shadow, 8, pAnimObject);
        return true;
    case PD_PROP_SKEW_X:
    case PD_PROP_SKEW_Y: {
        const int16_t* pSkew = t.GetSkew(pAnimObject);
        const int16_t x = pSkew ? pSkew[0] : 0, y = pSkew ? pSkew[1] : 0;
        const bool bX = nProperty == PD_PROP_SKEW_X;
        t.ResetSkew(bX ? Narrow16(n) : x, bX ? y : Narrow16(n), pAnimObject);
        return true;
    }
    default:
        return false;
    }
}

// Size, fill transparency (from an opacity) and font size from a number;
// false for other codes.
bool ApplyNumber(IPDAnimTarget& t, uint16_t nProperty, double v, PDAnimObject* pAnimObject)
{
    switch (nProperty) {
    case PD_PROP_FILL_OPACITY:
        t.ResetTransparency(uint8_t(PDTruncated((1.0 - v) * 100)), 1, pAnimObject);
        return true;
    case PD_PROP_FONT_SIZE: {
        // The targets scale 16-bit sizes by the factor into 32-bit ones: a
        // factor of no number keeps the size, one past 2^15 is held there.
        const double f = std::isnan(v) ? 1.0 : std::max(-32768.0, std::min(v, 32768.0));
        t.ResetFontSize(float(f), float(f), pAnimObject);
        return true;
    }
    case PD_PROP_OPACITY:
        t.ResetOpacity(float(v), pAnimObject);
        return true;
    default:
        return false;
    }
}

} // namespace

void CPDPropertyEffect::Forward(float fPercent, const tagPDRect* pRect, PDAnimObject* pAnimObject)
{
    IPDAnimTarget* pTarget = PDAnimTargetOf(pAnimObject);
    if (!pTarget)
        return;
    const uint16_t nProperty = m_struPDPropertyEffect.Property;
    if (PDPropertyColorSlots(nProperty)) {
        AnimColorSlots(fPercent, PDPropertyColorSlots(nProperty), pAnimObject);
        return;
    }
    // Line and shadow on read From and To as numbers cut to 16 bits.
    if (nProperty == PD_PROP_LINE_ON || nProperty == PD_PROP_SHADOW_ON) {
        ApplyOnOff(*pTarget, nProperty, OnOffWordValue(fPercent, pRect, pAnimObject), pAnimObject);
        return;
    }
    if (FaceOf(nProperty) || PDPropertyFontStyle(nProperty) || nProperty == PD_PROP_VISIBILITY ||
        nProperty == PD_PROP_FONT_BOLD || nProperty == PD_PROP_PICTURE_GRAYSCALE) {
        ApplyOnOff(*pTarget, nProperty, OnOffValue(fPercent, pRect, pAnimObject), pAnimObject);
        return;
    }
    switch (nProperty) {
    case PD_PROP_X:
    case PD_PROP_Y: {
        // Positions are narrowed to 16 bits.
        const PDPoint cur = pTarget->GetCurRefPosition(pAnimObject);
        const int16_t n = Narrow16(PDRounded(ContinuousValue(fPercent, pRect, pAnimObject)));
        const bool bX = nProperty == PD_PROP_X;
        pTarget->ResetPosition(bX ? n : Narrow16(cur.x), bX ? Narrow16(cur.y) : n, pAnimObject);
        return;
    }
    case PD_PROP_WIDTH:
    case PD_PROP_HEIGHT: {
        const PDSize cur = pTarget->GetCurRefSize(pAnimObject);
        const int32_t n = int32_t(PDRounded(ContinuousValue(fPercent, pRect, pAnimObject)));
        const bool bWidth = nProperty == PD_PROP_WIDTH;
        pTarget->ResetSize(bWidth ? n : cur.width, bWidth ? cur.height : n, pAnimObject);
        return;
    }
    case PD_PROP_ROTATION:
        pTarget->ResetRotation(Narrow16(PDTruncated(ContinuousValue(fPercent, pRect, pAnimObject) + 0.5)),
                               pAnimObject);
        return;
    case PD_PROP_FONT_NAME:
        AnimTextFontName(fPercent, pRect, pAnimObject);
        return;
    case PD_PROP_BULLET_FONT_NAME:
        AnimTextBulletFontName(fPercent, pRect, pAnimObject);
        return;
    case PD_PROP_FONT_SIZE: {
        // From and To count when they are text (formulas of factors); a
        // plain number is the original size.
        const tagPDPropertyEffect& r = m_struPDPropertyEffect;
        double f;
        if (r.PointsNum != 0) {
            f = LocateFloatPointAtAnimationPoints(fPercent, pRect, r.Smooth, pAnimObject);
        } else {
            const char* pFrom = GetFromString();
            const char* pTo = GetToString();
            const double from = pFrom ? ConvertPDVariantToFloat(r.From, pFrom, pRect, pAnimObject) : 1.0;
            const double to = pTo ? ConvertPDVariantToFloat(r.To, pTo, pRect, pAnimObject) : 1.0;
            f = (1 - fPercent) * from + fPercent * to;
        }
        ApplyNumber(*pTarget, nProperty, f, pAnimObject);
        return;
    }
    case PD_PROP_PICTURE_CONTRAST:
        pTarget->ResetPictureContrast(ContinuousValue(fPercent, pRect, pAnimObject), pAnimObject);
        return;
    case PD_PROP_PICTURE_BRIGHTNESS: {
        const double v = ContinuousValue(fPercent, pRect, pAnimObject);
        const uint32_t n = v < -0.5 ? 0 : v > 0.5 ? 100 : uint32_t(PDTruncated((v + 0.5) * 100 + 0.5));
        pTarget->ResetPictureAtrr(n, 2, pAnimObject);
        return;
    }
    case PD_PROP_PICTURE_GAMMA: {
        const int8_t n = int8_t(uint8_t(PDRounded(ContinuousValue(fPercent, pRect, pAnimObject) * 100.0) & 0xFF));
        pTarget->ResetPictureAtrr(uint32_t(int32_t(n)), 4, pAnimObject);
        return;
    }
    case PD_PROP_SHADOW_COLOR:
        AnimShapeShadowColor(fPercent, pRect, pAnimObject);
        return;
    case PD_PROP_SHADOW_OPACITY:
        ApplyWhole(*pTarget, nProperty, PDTruncated((1.0 - ContinuousValue(fPercent, pRect, pAnimObject)) * 100),
                   pAnimObject);
        return;
    case PD_PROP_SHADOW_OFFSET_X:
    case PD_PROP_SHADOW_OFFSET_Y:
        ApplyWhole(*pTarget, nProperty, PDRounded(ContinuousValue(fPercent, pRect, pAnimObject)), pAnimObject);
        return;
    case PD_PROP_SKEW_X:
    case PD_PROP_SKEW_Y:
        ApplyWhole(*pTarget, nProperty, PDTruncated(ContinuousValue(fPercent, pRect, pAnimObject) + 0.5),
                   pAnimObject);
        return;
    default:
        // The shadow's type and the bullet's fields step at half way.
        if (!ApplyWhole(*pTarget, nProperty, PDTruncated(DiscreteValue(fPercent, pRect, pAnimObject)), pAnimObject))
            ApplyNumber(*pTarget, nProperty, ContinuousValue(fPercent, pRect, pAnimObject), pAnimObject);
        return;
    }
}

void CPDPropertyEffect::Backup(PDAnimObject* pAnimObject)
{
    Saved().Backup(m_struPDPropertyEffect.Property, pAnimObject);
}

void CPDPropertyEffect::Revert(PDAnimObject* pAnimObject)
{
    Saved().Revert(m_struPDPropertyEffect.Property, pAnimObject);
}

uint8_t CPDPropertyEffect::Animate(float fPercent, const tagPDRect* pBackgroundRect, CPDTimeLine* pTimeLine,
                                   PDAnimObject* pAnimObject)
{
    return PDAnimStepOrRevert(*this, fPercent, pTimeLine, pAnimObject,
                              [&] { Forward(fPercent, pBackgroundRect, pAnimObject); });
}

// ---------------------------------------------------------------- set behaviour

void CPDSetEffect::Forward(float fPercent, const tagPDRect* pRect, PDAnimObject* pAnimObject)
{
    IPDAnimTarget* pTarget = PDAnimTargetOf(pAnimObject);
    const tagPDVariant& to = m_struRecord.To;
    // A To of no or an unknown kind reads as 0.
    if (!pTarget)
        return;
    const uint16_t nProperty = m_struRecord.Property;
    const double v = ConvertPDVariantToFloat(to, GetToString(), pRect, pAnimObject);
    const PDColor colour = GetColorFromPDVariant(to);
    if (const uint16_t nSlots = PDPropertyColorSlots(nProperty)) {
        pTarget->ResetColor(&colour, 1, nSlots, pAnimObject);
        return;
    }
    if (ApplyOnOff(*pTarget, nProperty, (PDTruncated(v) & 0xFF) != 0, pAnimObject))
        return;
    switch (nProperty) {
    case PD_PROP_X:
    case PD_PROP_Y: {
        const PDPoint cur = pTarget->GetCurRefPosition(pAnimObject);
        const int32_t n = int32_t(PDTruncated(v));
        pTarget->ResetPosition(nProperty == PD_PROP_X ? n : cur.x, nProperty == PD_PROP_X ? cur.y : n, pAnimObject);
        return;
    }
    case PD_PROP_WIDTH:
    case PD_PROP_HEIGHT: {
        const PDSize cur = pTarget->GetCurRefSize(pAnimObject);
        const int32_t n = int32_t(PDTruncated(v));
        pTarget->ResetSize(nProperty == PD_PROP_WIDTH ? n : cur.width, nProperty == PD_PROP_WIDTH ? cur.height : n,
                           pAnimObject);
        return;
    }
    case PD_PROP_OPACITY: {
        // An effect of type 62 that does not repeat to the end of the slide
        // or the next click ends fully shown when it has a duration.
        double fOpacity = v;
        CPDEffect* pEffect = m_pCPDAnimationBehavior ? m_pCPDAnimationBehavior->GetPDEffect() : nullptr;
        if (fPercent >= 1.0f && pEffect && pEffect->GetPDEffectStru().EffectType == 62) {
            const int32_t nRepeat = pEffect->GetPDEffectStru().Timing.RepeatCount;
            if (nRepeat != -2 && nRepeat != -1 && pEffect->GetTotalDuration(0) != 0)
                fOpacity = 1.0;
        }
        ApplyNumber(*pTarget, nProperty, fOpacity, pAnimObject);
        return;
    }
    case PD_PROP_ROTATION:
        pTarget->ResetRotation(Narrow16(PDTruncated(v + 0.5)), pAnimObject);
        return;
    case PD_PROP_FONT_NAME:
    case PD_PROP_BULLET_FONT_NAME: {
        const uint32_t nID = GetPDVariantWord(to);
        pTarget->ResetFontName(&nID, 1, nProperty == PD_PROP_BULLET_FONT_NAME, pAnimObject);
        return;
    }
    case PD_PROP_PICTURE_CONTRAST:
    case PD_PROP_PICTURE_BRIGHTNESS:
    case PD_PROP_PICTURE_GAMMA: {
        const int8_t n = int8_t(uint8_t(PDRounded(v * 100.0) & 0xFF));
        pTarget->ResetPictureAtrr(uint32_t(int32_t(n)), PictureAttributeOf(nProperty), pAnimObject);
        return;
    }
    case PD_PROP_SHADOW_COLOR: {
        PDShadowFormat s = {};
        s.ShadowColor = colour;
        pTarget->ResetShadowFormat(s, 2, pAnimObject);
        return;
    }
    case PD_PROP_SHADOW_OPACITY:
        ApplyWhole(*pTarget, nProperty, PDRounded((1.0 - v) * 100), pAnimObject);
        return;
    case PD_PROP_SHADOW_OFFSET_X:
    case PD_PROP_SHADOW_OFFSET_Y:
        ApplyWhole(*pTarget, nProperty, PDRounded(v), pAnimObject);
        return;
    default:
        if (!ApplyWhole(*pTarget, nProperty, PDTruncated(v), pAnimObject))
            ApplyNumber(*pTarget, nProperty, v, pAnimObject);
        return;
    }
}

void CPDSetEffect::Backup(PDAnimObject* pAnimObject)
{
    Saved().Backup(m_struRecord.Property, pAnimObject);
}

void CPDSetEffect::Revert(PDAnimObject* pAnimObject)
{
    Saved().Revert(m_struRecord.Property, pAnimObject);
}

uint8_t CPDSetEffect::Animate(float fPercent, const tagPDRect* pBackgroundRect, CPDTimeLine* pTimeLine,
                              PDAnimObject* pAnimObject)
{
    return PDAnimStepOrRevert(*this, fPercent, pTimeLine, pAnimObject,
                              [&] { Forward(fPercent, pBackgroundRect, pAnimObject); });
}
