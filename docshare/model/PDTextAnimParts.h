// What a paragraph and a unit do alike over their parts (a bullet, then text
// runs): bounds, moves, rectangles and visibility passed to each part, and
// how value lists are taken element by element; and the hooks by which a
// paragraph reaches the model for its bullet.
#pragma once

#include "docshare/model/PDAnimGeometry.h"
#include "docshare/model/PDAnimSelect.h"
#include "docshare/model/PDBullet.h"
#include "docshare/model/PDText.h"
#include "docshare/model/PDWbPage.h"

#include <algorithm>
#include <memory>
#include <vector>


// Colour flags that concern text: the runs' colours and the bullet's.
constexpr uint16_t PD_TEXT_COLOR_TEXT = 0x10;
constexpr uint16_t PD_TEXT_COLOR_BULLET = 0x20;

// The value an element takes from a list of nCount: without advancing
// every element takes the first and nothing is used up; advancing, each
// element takes the next and uses it. Null once the list is used up (the
// element keeps its value); an empty list gives none. A list of its own
// advances when it holds more than one value; the rest of a longer list
// advances even when one is left, so that its last value goes to one
// element only.
template <typename T>
const T* PDTakeValue(const T* pValues, uint32_t nCount, bool bAdvance, uint32_t& nUsed)
{
    if (!pValues || nCount == 0)
        return nullptr;
    if (!bAdvance)
        return pValues;
    return nUsed < nCount ? &pValues[nUsed++] : nullptr;
}
template <typename T>
const T* PDTakeValue(const T* pValues, uint32_t nCount, uint32_t& nUsed)
{
    return PDTakeValue(pValues, nCount, nCount > 1, nUsed);
}

// A value list built by fAppend, handed out as PDAllocMem (null with a count
// of 0 when empty).
template <typename T, typename F>
T* PDCollectList(uint32_t& nCount, F&& fAppend)
{
    std::vector<T> a;
    fAppend(a);
    return PDAllocList(a, nCount);
}

// The list of the part a target names, built by fAppend; null with the
// count untouched when the level has no part of that number.
template <typename T, typename F>
T* PDNamedList(bool bNamedPartMissing, uint32_t& nCount, F&& fAppend)
{
    return bNamedPartMissing ? nullptr : PDCollectList<T>(nCount, fAppend);
}

inline CPDText& PDTextOf(CPDText* p)
{
    return *p;
}
inline CPDText& PDTextOf(const std::unique_ptr<CPDText>& p)
{
    return *p;
}
// An element of a paragraph's text array, which holds CPDText pointers.
inline CPDText& PDTextOf(void* p)
{
    return *static_cast<CPDText*>(p);
}

// The smallest x and y of the parts' original positions; a part at (0, 0)
// counts as not placed.
template <typename Texts>
PDPoint PDTextPartsOrgPosition(IPDBullet* pBullet, const Texts& aTexts, CPDWbPage* pPage)
{
    PDPoint r = pBullet ? pBullet->GetOrgPosition(pPage) : PDPoint{};
    for (const auto& p : aTexts) {
        const PDPoint q = PDTextOf(p).GetOrgPosition(pPage);
        if (r.x == 0 && r.y == 0)
            r = q;
        else
            r = {std::min(r.x, q.x), std::min(r.y, q.y)};
    }
    return r;
}

// Grows a bounding rectangle by one part's position and size.
inline void PDGrowBounds(PDRect& r, PDPoint p, PDSize s)
{
    const PDRect q = {p.x, p.y, p.x + s.width, p.y + s.height};
    if (r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0)
        r = q;
    else
        r = {std::min(r.left, q.left), std::min(r.top, q.top), std::max(r.right, q.right),
             std::max(r.bottom, q.bottom)};
}

template <typename Texts>
PDSize PDTextPartsOrgSize(IPDBullet* pBullet, const Texts& aTexts)
{
    PDRect r = {};
    if (pBullet)
        PDGrowBounds(r, pBullet->GetOrgPosition(nullptr), pBullet->GetOrgSize(nullptr));
    for (const auto& p : aTexts)
        PDGrowBounds(r, PDTextOf(p).GetOrgPosition(nullptr), PDTextOf(p).GetOrgSize(nullptr));
    return {r.right - r.left, r.bottom - r.top};
}

// f over the bullet, then g over every run.
template <typename Texts, typename FBullet, typename FText>
void PDForTextParts(IPDBullet* pBullet, const Texts& aTexts, FBullet&& fBullet, FText&& fText)
{
    if (pBullet)
        fBullet(*pBullet);
    for (const auto& p : aTexts)
        fText(PDTextOf(p));
}

// A move of the level passed to its bullet and runs.
template <typename Texts>
void PDTextPartsOffset(IPDBullet* pBullet, const Texts& aTexts, int32_t x, int32_t y, PDAnimObject* pAnimObject)
{
    PDForTextParts(
        pBullet, aTexts, [&](IPDBullet& b) { b.Offset(x, y, pAnimObject); },
        [&](CPDText& t) { t.Offset(x, y, pAnimObject); });
}

template <typename Texts>
void PDTextPartsScale(IPDBullet* pBullet, const Texts& aTexts, float fx, float fy, PDAnimObject* pAnimObject)
{
    PDForTextParts(
        pBullet, aTexts, [&](IPDBullet& b) { b.Scale(fx, fy, pAnimObject); },
        [&](CPDText& t) { t.Scale(fx, fy, pAnimObject); });
}

template <typename Texts>
void PDTextPartsRotate(IPDBullet* pBullet, const Texts& aTexts, int32_t nAngle, PDAnimObject* pAnimObject)
{
    const auto a = static_cast<int16_t>(nAngle);
    PDForTextParts(
        pBullet, aTexts, [&](IPDBullet& b) { b.Rotate(a, pAnimObject); },
        [&](CPDText& t) { t.Rotate(a, pAnimObject); });
}

template <typename Texts>
void PDTextPartsFontSize(IPDBullet* pBullet, const Texts& aTexts, float fx, float fy, PDAnimObject* pAnimObject)
{
    PDForTextParts(
        pBullet, aTexts, [&](IPDBullet& b) { b.ResetFontSize(fx, fy, pAnimObject); },
        [&](CPDText& t) { t.ResetFontSize(fx, fy, pAnimObject); });
}

enum class PDTextRectKind { kCurrent, kOriginal, kCurrentOrgRotation };

// The union of the parts' drawing rectangles of one kind; the first part
// that is not all zero starts it.
template <typename Texts>
PDRect PDTextPartsRect(IPDBullet* pBullet, const Texts& aTexts, PDAnimObject* pAnimObject, PDTextRectKind eKind)
{
    PDRect u = {};
    auto add = [&](const PDRect& r) { u = IsNotNullRect(u) ? RectOr(u, r) : r; };
    auto ofBullet = [&](IPDBullet& b) {
        switch (eKind) {
        case PDTextRectKind::kCurrent: return b.GetCurDrawingRectXP(pAnimObject);
        case PDTextRectKind::kOriginal: return b.GetOrgDrawingRectXP(pAnimObject);
        default: return b.GetCurDrawingRectWithOrgRotation(pAnimObject);
        }
    };
    auto ofText = [&](CPDText& t) {
        switch (eKind) {
        case PDTextRectKind::kCurrent: return t.GetCurDrawingRectXP(pAnimObject);
        case PDTextRectKind::kOriginal: return t.GetOrgDrawingRectXP(pAnimObject);
        default: return t.GetCurDrawingRectWithOrgRotation(pAnimObject);
        }
    };
    if (pBullet)
        add(ofBullet(*pBullet));
    for (const auto& p : aTexts)
        add(ofText(PDTextOf(p)));
    return u;
}

template <typename Texts>
void PDTextPartsSetVisibility(IPDBullet* pBullet, const Texts& aTexts, uint8_t bVisible, PDAnimObject* pAnimObject)
{
    PDForTextParts(
        pBullet, aTexts, [&](IPDBullet& b) { b.SetVisibility(bVisible, pAnimObject); },
        [&](CPDText& t) { t.m_bIsVisible = bVisible; });
}

// 0 as soon as the bullet or one run is hidden.
template <typename Texts>
uint8_t PDTextPartsVisibility(IPDBullet* pBullet, const Texts& aTexts, PDAnimObject* pAnimObject)
{
    if (pBullet && !pBullet->GetVisibility(pAnimObject))
        return 0;
    for (const auto& p : aTexts)
        if (!PDTextOf(p).m_bIsVisible)
            return 0;
    return 1;
}
