// A shape group as the target of the animation engine: which of its parts a
// target reaches, the state it keeps for a whole-group target, and the
// rectangles its animated drawing covers.
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/model/PDAnimGeometry.h"
#include "docshare/model/PDGCEngine.h"
#include "docshare/model/PDShape.h"
#include "docshare/model/PDShapeGroup.h"

#include <algorithm>
#include <vector>

namespace {

bool IsAllZero(const PDRect& r)
{
    return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

// Joins the rectangles of every shape in item order; the first one that is
// not all zero starts the union.
template <typename F>
PDRect UnionOfShapes(const std::vector<PDShapeItem*>& aItems, F&& rectOf)
{
    PDRect u = {};
    for (PDShapeItem* pItem : aItems) {
        if (!pItem->pShape)
            continue;
        const bool bFirst = IsAllZero(u);
        const PDRect r = rectOf(*pItem->pShape, bFirst);
        u = bFirst ? r : RectOr(u, r);
    }
    return u;
}

}  // namespace

CPDShape* CPDShapeGroup::TargetShape(const PDAnimObject* pAnimObject) const
{
    return PDIsAnimShape(pAnimObject) && !PDIsWholeGroup(pAnimObject) ? FirstShape() : nullptr;
}

void CPDShapeGroup::SetVisibility(uint8_t bVisible, PDAnimObject* pAnimObject)
{
    if (!PDIsAnimShape(pAnimObject))
        return;
    for (PDShapeItem* pItem : m_aShapeItems)
        if (pItem->pShape)
            pItem->pShape->SetVisibility(bVisible, pAnimObject);
}

uint8_t CPDShapeGroup::GetVisibility(PDAnimObject* pAnimObject)
{
    if (!PDIsAnimShape(pAnimObject))
        return 1;
    for (PDShapeItem* pItem : m_aShapeItems)
        if (pItem->pShape && !pItem->pShape->GetVisibility(pAnimObject))
            return 0;
    return 1;
}

void CPDShapeGroup::SetAnimStatus(uint8_t nAnimStatus, uint8_t bTrue, PDAnimObject* pAnimObject)
{
    if (PDIsWholeGroup(pAnimObject))
        StoreStatus(nAnimStatus, bTrue);
    else if (CPDShape* p = TargetShape(pAnimObject))
        p->SetAnimStatus(nAnimStatus, bTrue, pAnimObject);
}

uint8_t CPDShapeGroup::GetAnimStatus(uint8_t nAnimStatus, PDAnimObject* pAnimObject)
{
    if (PDIsWholeGroup(pAnimObject))
        return StatusBits(nAnimStatus);
    CPDShape* p = TargetShape(pAnimObject);
    return p ? p->GetAnimStatus(nAnimStatus, pAnimObject) : 0;
}

uint8_t CPDShapeGroup::GetAnimStatus(PDAnimObject* pAnimObject)
{
    return GetAnimStatus(0xFF, pAnimObject);
}

void CPDShapeGroup::ResetOpacity(float fOpacity, PDAnimObject* pAnimObject)
{
    if (PDIsWholeGroup(pAnimObject))
        StoreOpacity(fOpacity);
    else if (CPDShape* p = TargetShape(pAnimObject))
        p->ResetOpacity(fOpacity, pAnimObject);
}

float CPDShapeGroup::GetOpacity(PDAnimObject* pAnimObject)
{
    if (PDIsWholeGroup(pAnimObject))
        return m_fOpacity;
    CPDShape* p = TargetShape(pAnimObject);
    return p ? p->GetOpacity(pAnimObject) : 1.0f;
}

void CPDShapeGroup::ResetSkew(int16_t nSkewX, int16_t nSkewY, PDAnimObject* pAnimObject)
{
    if (PDIsWholeGroup(pAnimObject))
        StoreSkew(nSkewX, nSkewY);
    else if (CPDShape* p = TargetShape(pAnimObject))
        p->ResetSkew(nSkewX, nSkewY, pAnimObject);
}

int16_t* CPDShapeGroup::GetSkew(PDAnimObject* pAnimObject)
{
    if (PDIsWholeGroup(pAnimObject))
        return m_aSkew;
    CPDShape* p = TargetShape(pAnimObject);
    return p ? p->GetSkew(pAnimObject) : nullptr;
}

void CPDShapeGroup::InitializeDrawingMask(PDGraphicContext* pGC, uint8_t bReveal, PDAnimObject* pAnimObject)
{
    if (PDIsWholeGroup(pAnimObject)) {
        if (m_struDrawingMask.pMaskBits)
            return;
        PDRect r = GetOrgDrawingRectXP();
        if (PDRectLPtoDP(pGC, &r))
            PDInitDrawingMask(m_struDrawingMask, r, bReveal);
    } else if (CPDShape* p = TargetShape(pAnimObject)) {
        p->InitializeDrawingMask(pGC, bReveal, pAnimObject);
    }
}

void CPDShapeGroup::UninitializeDrawingMask(PDAnimObject* pAnimObject)
{
    if (PDIsWholeGroup(pAnimObject))
        PDFreeDrawingMask(m_struDrawingMask);
    else if (CPDShape* p = TargetShape(pAnimObject))
        p->UninitializeDrawingMask(pAnimObject);
}

void CPDShapeGroup::SetDrawingMask(PDDrawingMask& struDrawingMask, PDAnimObject* pAnimObject)
{
    if (PDIsWholeGroup(pAnimObject))
        PDTakeDrawingMask(m_struDrawingMask, struDrawingMask);
    else if (CPDShape* p = TargetShape(pAnimObject))
        p->SetDrawingMask(struDrawingMask, pAnimObject);
}

PDDrawingMask CPDShapeGroup::GetDrawingMask(PDAnimObject* pAnimObject)
{
    CPDShape* p = PDIsWholeGroup(pAnimObject) ? nullptr : TargetShape(pAnimObject);
    return p ? p->GetDrawingMask(pAnimObject) : m_struDrawingMask;
}

PDColor CPDShapeGroup::GetTransparencyColor(PDGraphicContext* pGC, PDAnimObject* pAnimObject)
{
    if (PDIsWholeGroup(pAnimObject))
        return KeyColor();
    CPDShape* p = TargetShape(pAnimObject);
    return p ? p->GetTransparencyColor(pGC, pAnimObject) : PD_ANIM_SENTINEL_COLOR;
}

PDRect CPDShapeGroup::GetOrgDrawingRectXP()
{
    return UnionOfShapes(m_aShapeItems, [](CPDShape& s, bool) { return s.GetOrgDrawingRectXP(nullptr); });
}

PDRect CPDShapeGroup::GetCurDrawingRectWithOrgRotation()
{
    PDRect r = UnionOfShapes(m_aShapeItems,
                             [](CPDShape& s, bool) { return s.GetCurDrawingRectWithOrgRotation(nullptr); });
    PDNormalizeRect(&r);
    return r;
}

PDRect CPDShapeGroup::GetCurDrawingRectXP(uint8_t bWithSkew)
{
    // The shape that starts the union is asked without its skew.
    const PDRect r = UnionOfShapes(m_aShapeItems, [&](CPDShape& s, bool bFirst) {
        return s.GetCurDrawingRectXP(bFirst ? 0 : bWithSkew);
    });
    return bWithSkew ? RectSkewXTenths(r, m_aSkew[0]) : r;
}

PDRect CPDShapeGroup::GetCurDrawingRectXP(PDAnimObject* pAnimObject, uint8_t bWithSkew)
{
    PDRect r = {};
    if (PDIsWholeGroup(pAnimObject))
        r = GetCurDrawingRectXP(0);
    else if (CPDShape* p = TargetShape(pAnimObject))
        r = p->GetCurDrawingRectXP(0);
    if (bWithSkew) {
        const int16_t* pSkew = GetSkew(pAnimObject);
        if (pSkew)
            r = RectSkewXTenths(r, pSkew[0]);
    }
    return r;
}

PDRect CPDShapeGroup::GetCurDrawingRectWithOrgRotation(PDAnimObject* pAnimObject)
{
    if (PDIsWholeGroup(pAnimObject))
        return GetCurDrawingRectWithOrgRotation();
    CPDShape* p = TargetShape(pAnimObject);
    PDRect r = p ? p->GetCurDrawingRectWithOrgRotation(pAnimObject) : PDRect{};
    PDNormalizeRect(&r);
    return r;
}

void CPDShapeGroup::Offset(int32_t nXOffset, int32_t nYOffset, PDAnimObject* pAnimObject)
{
    SaveProperties();
    if (!PDIsAnimShape(pAnimObject))
        return;
    m_struCurRefPosition = {m_struOrgPosition.x + nXOffset, m_struOrgPosition.y + nYOffset};
    AdjustLocation(pAnimObject);
    for (PDShapeItem* pItem : m_aShapeItems)
        if (pItem->pShape)
            pItem->pShape->Offset(nXOffset, nYOffset, pAnimObject);
}

void CPDShapeGroup::ResetPosition(int32_t nNewXPos, int32_t nNewYPos, PDAnimObject* pAnimObject)
{
    const PDPoint org = GetOrgPosition(nullptr);
    Offset(nNewXPos - org.x, nNewYPos - org.y, pAnimObject);
}

void CPDShapeGroup::Scale(float fXFactor, float fYFactor, PDAnimObject* pAnimObject)
{
    SaveProperties();
    if (!PDIsAnimShape(pAnimObject))
        return;
    m_struCurRefSize = {PDRoundHalfAway(m_struOrgSize.width * static_cast<double>(fXFactor)),
                        PDRoundHalfAway(m_struOrgSize.height * static_cast<double>(fYFactor))};
    AdjustLocation(pAnimObject);
    for (PDShapeItem* pItem : m_aShapeItems)
        if (pItem->pShape)
            pItem->pShape->Scale(fXFactor, fYFactor, pAnimObject);
}

void CPDShapeGroup::ResetSize(int32_t nNewWidth, int32_t nNewHeight, PDAnimObject* pAnimObject)
{
    const PDSize org = GetOrgSize(nullptr);
    Scale(static_cast<float>(nNewWidth) / (org.width ? org.width : 1),
          static_cast<float>(nNewHeight) / (org.height ? org.height : 1), pAnimObject);
}

void CPDShapeGroup::Rotate(int32_t nRotatedDegree, PDAnimObject* pAnimObject)
{
    SaveProperties();
    if (!PDIsAnimShape(pAnimObject))
        return;
    m_nCurRefRotation = static_cast<int16_t>(m_nOrgRotation + nRotatedDegree);
    AdjustLocation(pAnimObject);
    for (PDShapeItem* pItem : m_aShapeItems)
        if (pItem->pShape)
            pItem->pShape->Rotate(static_cast<int16_t>(nRotatedDegree), pAnimObject);
}

void CPDShapeGroup::AdjustLocation(PDAnimObject*)
{
    PDShapeGroup& g = m_struPDShapeGroup;
    g.ShapeGroupSize = m_struCurRefSize;
    if (m_struCurRefSize.width == m_struOrgSize.width && m_struCurRefSize.height == m_struOrgSize.height) {
        g.ShapeGroupPosition = m_struCurRefPosition;
    } else {
        g.ShapeGroupPosition = {
            m_struCurRefPosition.x + PDRoundHalfAway((m_struOrgSize.width - m_struCurRefSize.width) / 2.0),
            m_struCurRefPosition.y + PDRoundHalfAway((m_struOrgSize.height - m_struCurRefSize.height) / 2.0)};
    }
    g.Rotation = m_nCurRefRotation;
    const int16_t d = static_cast<int16_t>(m_nCurRefRotation - m_nOrgRotation);
    if (d % 3600 == 0)
        return;
    const PDPoint A = GetCurAnimCenter();
    const PDPoint C = Centroid(&g.ShapeGroupPosition, &g.ShapeGroupSize);
    if (C.x == A.x && C.y == A.y)
        return;
    PDPoint turned = C;
    PDTurnAbout(&turned, A, d);
    g.ShapeGroupPosition.x += turned.x - C.x;
    g.ShapeGroupPosition.y += turned.y - C.y;
}

// Saves first; the whole group answers from its own fields, a shapes
// target from the first shape, anything else with zero.
template <typename T, typename F>
T CPDShapeGroup::SavedQuery(const PDAnimObject* pAnimObject, const T& whole, F&& fromShape)
{
    SaveProperties();
    if (PDIsWholeGroup(pAnimObject))
        return whole;
    CPDShape* p = TargetShape(pAnimObject);
    return p ? fromShape(*p) : T{};
}

PDPoint CPDShapeGroup::GetOrgPosition(PDAnimObject* pAnimObject)
{
    return SavedQuery(pAnimObject, m_struOrgPosition, [&](CPDShape& s) { return s.GetOrgPosition(); });
}

PDSize CPDShapeGroup::GetOrgSize(PDAnimObject* pAnimObject)
{
    return SavedQuery(pAnimObject, m_struOrgSize, [&](CPDShape& s) { return s.GetOrgSize(); });
}

PDPoint CPDShapeGroup::GetOrgRefPosition(PDAnimObject* pAnimObject)
{
    return SavedQuery(pAnimObject, m_struOrgPosition, [&](CPDShape& s) { return s.GetOrgRefPosition(pAnimObject); });
}

PDPoint CPDShapeGroup::GetCurRefPosition(PDAnimObject* pAnimObject)
{
    return SavedQuery(pAnimObject, m_struCurRefPosition, [&](CPDShape& s) { return s.GetCurRefPosition(pAnimObject); });
}

PDSize CPDShapeGroup::GetOrgRefSize(PDAnimObject* pAnimObject)
{
    return SavedQuery(pAnimObject, m_struOrgSize, [&](CPDShape& s) { return s.GetOrgRefSize(pAnimObject); });
}

PDSize CPDShapeGroup::GetCurRefSize(PDAnimObject* pAnimObject)
{
    return SavedQuery(pAnimObject, m_struCurRefSize, [&](CPDShape& s) { return s.GetCurRefSize(pAnimObject); });
}

int16_t CPDShapeGroup::GetOrgRefRotation(PDAnimObject* pAnimObject)
{
    return SavedQuery(pAnimObject, m_nOrgRotation, [&](CPDShape& s) { return s.GetOrgRefRotation(); });
}

int16_t CPDShapeGroup::GetCurRefRotation(PDAnimObject* pAnimObject)
{
    return SavedQuery(pAnimObject, m_nCurRefRotation, [&](CPDShape& s) { return s.GetCurRefRotation(); });
}

PDRect CPDShapeGroup::GetOrgBoundRectXP()
{
    SaveProperties();
    return {m_struOrgPosition.x, m_struOrgPosition.y, m_struOrgPosition.x + m_struOrgSize.width,
            m_struOrgPosition.y + m_struOrgSize.height};
}

PDRect CPDShapeGroup::GetCurBoundRectXP()
{
    const PDShapeGroup& g = m_struPDShapeGroup;
    return {g.ShapeGroupPosition.x, g.ShapeGroupPosition.y, g.ShapeGroupPosition.x + g.ShapeGroupSize.width,
            g.ShapeGroupPosition.y + g.ShapeGroupSize.height};
}

PDPoint CPDShapeGroup::GetOrgAnimCenter()
{
    if (m_struOrgCentroid.x != 0 || m_struOrgCentroid.y != 0)
        return m_struOrgCentroid;
    const PDRect u = UnionOfShapes(m_aShapeItems, [](CPDShape& s, bool) {
        s.SaveProperties();
        const PDPoint p = s.GetOrgPosition();
        const PDSize z = s.GetOrgSize();
        return PDRect{p.x, p.y, p.x + z.width, p.y + z.height};
    });
    m_struOrgCentroid = {PDRoundHalfAway((u.left + u.right) * 0.5), PDRoundHalfAway((u.top + u.bottom) * 0.5)};
    if (m_nOrgRotation % 3600 != 0) {
        const PDPoint p = GetOrgPosition(nullptr);
        const PDSize z = GetOrgSize(nullptr);
        const PDPoint g = Centroid(&p, &z);
        if (g.x != m_struOrgCentroid.x || g.y != m_struOrgCentroid.y)
            PDTurnAbout(&m_struOrgCentroid, g, m_nOrgRotation);
    }
    return m_struOrgCentroid;
}

PDPoint CPDShapeGroup::GetCurAnimCenter()
{
    const PDPoint c = GetOrgAnimCenter();
    return {c.x + m_struCurRefPosition.x - m_struOrgPosition.x, c.y + m_struCurRefPosition.y - m_struOrgPosition.y};
}

PDColor* CPDShapeGroup::GetCurColor(uint32_t& nColorCount, uint16_t nGetFor, PDAnimObject* pAnimObject)
{
    nColorCount = 0;
    if (((nGetFor & 0x400) && m_aShapeItems.size() > 1) || !PDIsAnimShape(pAnimObject))
        return nullptr;
    std::vector<PDColor> a;
    for (PDShapeItem* pItem : m_aShapeItems) {
        if (!pItem->pShape)
            continue;
        uint32_t n = 0;
        PDColor* p = pItem->pShape->GetCurColor(n, nGetFor, pAnimObject);
        a.insert(a.end(), p, p + (p ? n : 0));
        PDFreeMem(p);
    }
    return PDAllocColorList(a, nColorCount);
}

// Each shape takes its colours from where the shapes before it stopped, so a
// list read with the same flags writes back slot for slot.
void CPDShapeGroup::ResetColor(const PDColor* pNewColor, uint32_t nColorCount, uint16_t nChangeFor,
                               PDAnimObject* pAnimObject)
{
    if (!pNewColor || ((nChangeFor & 0x400) && m_aShapeItems.size() > 1) || !PDIsAnimShape(pAnimObject))
        return;
    uint32_t nUsed = 0;
    for (PDShapeItem* pItem : m_aShapeItems) {
        if (!pItem->pShape)
            continue;
        if (pItem->pShape->GetShapeFlag() & PD_SHAPE_FLAG_KEEP_COLOR)
            break;
        uint32_t nSet = 0;
        pItem->pShape->ResetColorRun(pNewColor + nUsed, nColorCount - nUsed, nColorCount > 1, nSet, nChangeFor);
        if (nColorCount > 1)
            nUsed += nSet;
    }
}

void CPDShapeGroup::ResetTransparency(uint8_t nTransparency, uint8_t nChangeFor, PDAnimObject* pAnimObject)
{
    if (!PDIsAnimShape(pAnimObject))
        return;
    for (PDShapeItem* pItem : m_aShapeItems)
        if (pItem->pShape)
            pItem->pShape->ResetTransparency(nTransparency, nChangeFor, pAnimObject);
}

uint8_t CPDShapeGroup::GetCurTransparency(uint8_t nGetFor, PDAnimObject* pAnimObject)
{
    CPDShape* p = PDIsAnimShape(pAnimObject) ? FirstShape() : nullptr;
    return p ? p->GetCurTransparency(nGetFor, pAnimObject) : 100;
}
