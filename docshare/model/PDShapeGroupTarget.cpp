// A shape group as the target of the animation engine: which of its parts a
// target reaches, the state it keeps for a whole-group target, and the
// rectangles its animated drawing covers.
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/model/PDTextObjects.h"
#include "docshare/model/PDAnimGeometry.h"
#include "docshare/model/PDGCEngine.h"
#include "docshare/model/PDShape.h"
#include "docshare/model/PDShapeGroup.h"
#include "docshare/model/PDWbPage.h"

#include <algorithm>
#include <vector>

namespace {

bool IsAllZero(const PDRect& r)
{
    return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

CPDTextBox* TextBoxOf(CPDShape* pShape);

// Joins the rectangles of every shape in item order, each followed by its
// text box's (text may reach outside its shape); the first one that is not
// all zero starts the union, and a text box without text adds nothing.
template <typename F, typename G>
PDRect UnionOfShapes(const std::vector<PDShapeItem*>& aItems, F&& rectOf, G&& textRectOf)
{
    PDRect u = {};
    for (PDShapeItem* pItem : aItems) {
        if (!pItem->pShape)
            continue;
        const bool bFirst = IsAllZero(u);
        const PDRect r = rectOf(*pItem->pShape, bFirst);
        u = bFirst ? r : RectOr(u, r);
        CPDTextBox* pBox = TextBoxOf(pItem->pShape);
        const PDRect t = pBox ? textRectOf(*pBox) : PDRect{};
        if (!IsAllZero(t))
            u = IsAllZero(u) ? t : RectOr(u, t);
    }
    return u;
}

}  // namespace

CPDShape* CPDShapeGroup::TargetShape(const PDAnimObject* pAnimObject) const
{
    return IsAnimShape(pAnimObject) && !PDIsWholeGroup(pAnimObject) ? FirstShape() : nullptr;
}

namespace {

CPDTextBox* TextBoxOf(CPDShape* pShape)
{
    return pShape && pShape->HasTextBox() ? pShape->GetCPDTextBox(nullptr) : nullptr;
}

}  // namespace

CPDTextBox* CPDShapeGroup::TargetTextBox(const PDAnimObject* pAnimObject) const
{
    return IsAnimText(pAnimObject) && !PDIsWholeGroup(pAnimObject) ? TextBoxOf(FirstShape()) : nullptr;
}

// Every shape the target selects, and after each its text box when the
// target selects text.
template <typename FShape, typename FText>
void CPDShapeGroup::FanOut(const PDAnimObject* pAnimObject, FShape&& fShape, FText&& fText)
{
    const bool bShape = IsAnimShape(pAnimObject);
    const bool bText = IsAnimText(pAnimObject);
    for (PDShapeItem* pItem : m_aShapeItems) {
        if (!pItem->pShape)
            continue;
        if (bShape)
            fShape(*pItem->pShape);
        if (bText)
            if (CPDTextBox* pBox = TextBoxOf(pItem->pShape))
                fText(*pBox);
    }
}

void CPDShapeGroup::SetVisibility(uint8_t bVisible, PDAnimObject* pAnimObject)
{
    FanOut(
        pAnimObject, [&](CPDShape& s) { s.SetVisibility(bVisible, pAnimObject); },
        [&](CPDTextBox& b) { b.SetVisibility(bVisible, pAnimObject); });
}

uint8_t CPDShapeGroup::GetVisibility(PDAnimObject* pAnimObject)
{
    uint8_t bVisible = 1;
    FanOut(
        pAnimObject, [&](CPDShape& s) { bVisible = bVisible && s.GetVisibility(pAnimObject); },
        [&](CPDTextBox& b) { bVisible = bVisible && b.GetVisibility(pAnimObject); });
    return bVisible;
}

uint8_t CPDShapeGroup::GetVisibleForXP()
{
    for (PDShapeItem* pItem : m_aShapeItems) {
        CPDShape* s = pItem->pShape;
        if (!s || !s->GetVisibility(nullptr))
            continue;
        CPDTextBox* pBox = TextBoxOf(s);
        if (s->GetAutoShapeType() != 1 || s->IsVisibleFrame() || !pBox || pBox->GetVisibleForXP())
            return 1;
    }
    return 0;
}

IPDInteractiveSequence* CPDShapeGroup::IsInteractiveSequenceTrigger(CPDWbPage* pPage) const
{
    CPDPageTimeLine* pTimeLine = pPage ? pPage->m_pCPDTimeLine : nullptr;
    return pTimeLine ? pTimeLine->GetSequenceTriggeredBy(GetObjectID()) : nullptr;
}

void CPDShapeGroup::SetAnimStatus(uint8_t nAnimStatus, uint8_t bTrue, PDAnimObject* pAnimObject)
{
    if (PDIsWholeGroup(pAnimObject))
        StoreStatus(nAnimStatus, bTrue);
    else if (CPDShape* p = TargetShape(pAnimObject))
        p->SetAnimStatus(nAnimStatus, bTrue, pAnimObject);
    else if (CPDTextBox* b = TargetTextBox(pAnimObject))
        b->SetAnimStatus(nAnimStatus, bTrue, pAnimObject);
}

uint8_t CPDShapeGroup::GetAnimStatus(uint8_t nAnimStatus, PDAnimObject* pAnimObject)
{
    if (PDIsWholeGroup(pAnimObject))
        return StatusBits(nAnimStatus);
    if (CPDShape* p = TargetShape(pAnimObject))
        return p->GetAnimStatus(nAnimStatus, pAnimObject);
    CPDTextBox* b = TargetTextBox(pAnimObject);
    return b ? b->GetAnimStatus(nAnimStatus, pAnimObject) : 0;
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
    else if (CPDTextBox* b = TargetTextBox(pAnimObject))
        b->ResetOpacity(fOpacity, pAnimObject);
}

float CPDShapeGroup::GetOpacity(PDAnimObject* pAnimObject)
{
    if (PDIsWholeGroup(pAnimObject))
        return m_fOpacity;
    if (CPDShape* p = TargetShape(pAnimObject))
        return p->GetOpacity(pAnimObject);
    CPDTextBox* b = TargetTextBox(pAnimObject);
    return b ? b->GetOpacity(pAnimObject) : 1.0f;
}

void CPDShapeGroup::ResetSkew(int16_t nSkewX, int16_t nSkewY, PDAnimObject* pAnimObject)
{
    if (PDIsWholeGroup(pAnimObject))
        StoreSkew(nSkewX, nSkewY);
    else if (CPDShape* p = TargetShape(pAnimObject))
        p->ResetSkew(nSkewX, nSkewY, pAnimObject);
    else if (CPDTextBox* b = TargetTextBox(pAnimObject))
        b->ResetSkew(nSkewX, nSkewY, pAnimObject);
}

int16_t* CPDShapeGroup::GetSkew(PDAnimObject* pAnimObject)
{
    if (PDIsWholeGroup(pAnimObject))
        return m_aSkew;
    if (CPDShape* p = TargetShape(pAnimObject))
        return p->GetSkew(pAnimObject);
    CPDTextBox* b = TargetTextBox(pAnimObject);
    return b ? b->GetSkew(pAnimObject) : nullptr;
}

void CPDShapeGroup::InitializeDrawingMask(PDGraphicContext* pGC, uint8_t bReveal, PDAnimObject* pAnimObject)
{
    if (PDIsWholeGroup(pAnimObject)) {
        PDRect r = GetOrgDrawingRectXP();
        if (PDRectLPtoDP(pGC, &r))
            PDInitDrawingMask(m_struDrawingMask, r, bReveal);
    } else if (CPDShape* p = TargetShape(pAnimObject)) {
        p->InitializeDrawingMask(pGC, bReveal, pAnimObject);
    } else if (CPDTextBox* b = TargetTextBox(pAnimObject)) {
        b->InitializeDrawingMask(pGC, bReveal, pAnimObject);
    }
}

void CPDShapeGroup::UninitializeDrawingMask(PDAnimObject* pAnimObject)
{
    if (PDIsWholeGroup(pAnimObject))
        PDFreeDrawingMask(m_struDrawingMask);
    else if (CPDShape* p = TargetShape(pAnimObject))
        p->UninitializeDrawingMask(pAnimObject);
    else if (CPDTextBox* b = TargetTextBox(pAnimObject))
        b->UninitializeDrawingMask(pAnimObject);
}

void CPDShapeGroup::SetDrawingMask(PDDrawingMask& struDrawingMask, PDAnimObject* pAnimObject)
{
    if (PDIsWholeGroup(pAnimObject))
        PDTakeDrawingMask(m_struDrawingMask, struDrawingMask);
    else if (CPDShape* p = TargetShape(pAnimObject))
        p->SetDrawingMask(struDrawingMask, pAnimObject);
    else if (CPDTextBox* b = TargetTextBox(pAnimObject))
        b->SetDrawingMask(struDrawingMask, pAnimObject);
}

PDDrawingMask CPDShapeGroup::GetDrawingMask(PDAnimObject* pAnimObject)
{
    if (CPDShape* p = TargetShape(pAnimObject))
        return p->GetDrawingMask(pAnimObject);
    CPDTextBox* b = TargetTextBox(pAnimObject);
    return b ? b->GetDrawingMask(pAnimObject) : m_struDrawingMask;
}

PDColor CPDShapeGroup::GetTransparencyColor(PDGraphicContext* pGC, PDAnimObject* pAnimObject)
{
    if (PDIsWholeGroup(pAnimObject))
        return KeyColor();
    if (CPDShape* p = TargetShape(pAnimObject))
        return p->GetTransparencyColor(pGC, pAnimObject);
    CPDTextBox* b = TargetTextBox(pAnimObject);
    return b ? b->GetTransparencyColor(pGC, pAnimObject) : PD_ANIM_SENTINEL_COLOR;
}

PDRect CPDShapeGroup::GetOrgDrawingRectXP()
{
    return UnionOfShapes(
        m_aShapeItems, [](CPDShape& s, bool) { return s.GetOrgDrawingRectXP(); },
        [](CPDTextBox& b) { return b.GetOrgDrawingRectXP(); });
}

PDRect CPDShapeGroup::GetCurDrawingRectWithOrgRotation()
{
    PDRect r = UnionOfShapes(
        m_aShapeItems, [](CPDShape& s, bool) { return s.GetCurDrawingRectWithOrgRotation(); },
        [](CPDTextBox& b) { return b.GetCurDrawingRectWithOrgRotation(); });
    PDNormalizeRect(&r);
    return r;
}

PDRect CPDShapeGroup::GetCurDrawingRectXP(uint8_t bWithSkew)
{
    // The shape that starts the union is asked without its skew.
    const PDRect r = UnionOfShapes(
        m_aShapeItems, [&](CPDShape& s, bool bFirst) { return s.GetCurDrawingRectXP(bFirst ? 0 : bWithSkew); },
        [](CPDTextBox& b) { return b.GetCurDrawingRectXP(0); });
    return bWithSkew ? RectSkewXTenths(r, m_aSkew[0]) : r;
}

PDRect CPDShapeGroup::GetCurDrawingRectXP(PDAnimObject* pAnimObject, uint8_t bWithSkew)
{
    PDRect r = {};
    if (PDIsWholeGroup(pAnimObject))
        r = GetCurDrawingRectXP(0);
    else if (CPDShape* p = TargetShape(pAnimObject))
        r = p->GetCurDrawingRectXP(0);
    else if (CPDTextBox* b = TargetTextBox(pAnimObject))
        r = b->GetCurDrawingRectXP(pAnimObject, 0);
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
    CPDTextBox* b = p ? nullptr : TargetTextBox(pAnimObject);
    PDRect r = p ? p->GetCurDrawingRectWithOrgRotation()
                 : b ? b->GetCurDrawingRectWithOrgRotation(pAnimObject) : PDRect{};
    PDNormalizeRect(&r);
    return r;
}

void CPDShapeGroup::Offset(long nXOffset, long nYOffset, PDAnimObject* pAnimObject)
{
    SaveProperties();
    if (IsAnimShape(pAnimObject)) {
        m_struCurRefPosition = {static_cast<int32_t>(m_struOrgPosition.x + nXOffset), static_cast<int32_t>(m_struOrgPosition.y + nYOffset)};
        AdjustLocation(pAnimObject);
    }
    FanOut(
        pAnimObject, [&](CPDShape& s) { s.Offset(nXOffset, nYOffset, pAnimObject); },
        [&](CPDTextBox& b) { b.Offset(nXOffset, nYOffset, pAnimObject); });
}

void CPDShapeGroup::ResetPosition(int32_t nNewXPos, int32_t nNewYPos, PDAnimObject* pAnimObject)
{
    const PDPoint org = GetOrgPosition(nullptr);
    Offset(nNewXPos - org.x, nNewYPos - org.y, pAnimObject);
}

void CPDShapeGroup::Scale(float fXFactor, float fYFactor, PDAnimObject* pAnimObject)
{
    SaveProperties();
    if (IsAnimShape(pAnimObject)) {
        m_struCurRefSize = {PDRoundHalfAway(m_struOrgSize.width * static_cast<double>(fXFactor)),
                            PDRoundHalfAway(m_struOrgSize.height * static_cast<double>(fYFactor))};
        AdjustLocation(pAnimObject);
    }
    FanOut(
        pAnimObject, [&](CPDShape& s) { s.Scale(fXFactor, fYFactor, pAnimObject); },
        [&](CPDTextBox& b) { b.Scale(fXFactor, fYFactor, pAnimObject); });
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
    if (IsAnimShape(pAnimObject)) {
        m_nCurRefRotation = static_cast<int16_t>(m_nOrgRotation + nRotatedDegree);
        AdjustLocation(pAnimObject);
    }
    FanOut(
        pAnimObject, [&](CPDShape& s) { s.Rotate(static_cast<int16_t>(nRotatedDegree), pAnimObject); },
        [&](CPDTextBox& b) { b.Rotate(nRotatedDegree, pAnimObject); });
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
// target from the first shape, a text target from the first shape's text
// box, anything else with zero.
template <typename T, typename F, typename FText>
T CPDShapeGroup::SavedQuery(const PDAnimObject* pAnimObject, const T& whole, F&& fromShape, FText&& fromText)
{
    SaveProperties();
    if (PDIsWholeGroup(pAnimObject))
        return whole;
    if (CPDShape* p = TargetShape(pAnimObject))
        return fromShape(*p);
    CPDTextBox* b = TargetTextBox(pAnimObject);
    return b ? fromText(*b) : T{};
}

PDPoint CPDShapeGroup::GetOrgPosition(PDAnimObject* pAnimObject)
{
    return SavedQuery(pAnimObject, m_struOrgPosition, [&](CPDShape& s) { return s.GetOrgPosition(); },
                      [&](CPDTextBox& b) { return b.GetOrgPosition(pAnimObject); });
}

PDSize CPDShapeGroup::GetOrgSize(PDAnimObject* pAnimObject)
{
    return SavedQuery(pAnimObject, m_struOrgSize, [&](CPDShape& s) { return s.GetOrgSize(); },
                      [&](CPDTextBox& b) { return b.GetOrgSize(pAnimObject); });
}

PDPoint CPDShapeGroup::GetOrgRefPosition(PDAnimObject* pAnimObject)
{
    return SavedQuery(pAnimObject, m_struOrgPosition, [&](CPDShape& s) { return s.GetOrgRefPosition(); },
                      [&](CPDTextBox& b) { return b.GetOrgRefPosition(pAnimObject); });
}

PDPoint CPDShapeGroup::GetCurRefPosition(PDAnimObject* pAnimObject)
{
    return SavedQuery(pAnimObject, m_struCurRefPosition, [&](CPDShape& s) { return s.GetCurRefPosition(); },
                      [&](CPDTextBox& b) { return b.GetCurRefPosition(pAnimObject); });
}

PDSize CPDShapeGroup::GetOrgRefSize(PDAnimObject* pAnimObject)
{
    return SavedQuery(pAnimObject, m_struOrgSize, [&](CPDShape& s) { return s.GetOrgRefSize(); },
                      [&](CPDTextBox& b) { return b.GetOrgRefSize(pAnimObject); });
}

PDSize CPDShapeGroup::GetCurRefSize(PDAnimObject* pAnimObject)
{
    return SavedQuery(pAnimObject, m_struCurRefSize, [&](CPDShape& s) { return s.GetCurRefSize(); },
                      [&](CPDTextBox& b) { return b.GetCurRefSize(pAnimObject); });
}

int16_t CPDShapeGroup::GetOrgRefRotation(PDAnimObject* pAnimObject)
{
    return SavedQuery(pAnimObject, m_nOrgRotation, [&](CPDShape& s) { return s.GetOrgRefRotation(); },
                      [&](CPDTextBox& b) { return b.GetOrgRefRotation(pAnimObject); });
}

int16_t CPDShapeGroup::GetCurRefRotation(PDAnimObject* pAnimObject)
{
    return SavedQuery(pAnimObject, m_nCurRefRotation, [&](CPDShape& s) { return s.GetCurRefRotation(); },
                      [&](CPDTextBox& b) { return b.GetCurRefRotation(pAnimObject); });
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
    const PDRect u = UnionOfShapes(
        m_aShapeItems,
        [](CPDShape& s, bool) {
            const PDPoint p = s.GetOrgPosition();
            const PDSize z = s.GetOrgSize();
            return PDRect{p.x, p.y, p.x + z.width, p.y + z.height};
        },
        [](CPDTextBox& b) {
            PDAnimObject* const pAll = nullptr;
            const PDPoint p = b.GetOrgPosition(pAll);
            const PDSize z = b.GetOrgSize(pAll);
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
    if ((nGetFor & 0x400) && m_aShapeItems.size() > 1)
        return nullptr;
    std::vector<PDColor> a;
    FanOut(
        pAnimObject,
        [&](CPDShape& s) {
            uint32_t n = 0;
            PDColor* p = s.GetCurColor(n, nGetFor, pAnimObject);
            a.insert(a.end(), p, p + (p ? n : 0));
            PDFreeMem(p);
        },
        [&](CPDTextBox& b) { b.AppendCurColor(a, nGetFor, pAnimObject); });
    return PDAllocList(a, nColorCount);
}

namespace {

// The last colour of a longer list goes to the shape's first slot that takes
// one; its later slots keep their colours. Handed on its own, a single
// colour would paint every slot, so the slots are offered one at a time.
void ResetLastColor(CPDShape& s, const PDColor& c, uint32_t& nSet, uint16_t nChangeFor, PDAnimObject* pAnimObject)
{
    static const uint16_t kSlots[] = {0x01, 0x02, 0x04, 0x08, 0x40, 0x80, 0x100, 0x200};
    uint16_t nOther = nChangeFor;
    for (uint16_t nSlot : kSlots)
        nOther = static_cast<uint16_t>(nOther & ~nSlot);
    nSet = 0;
    for (uint16_t nSlot : kSlots) {
        if (!(nChangeFor & nSlot))
            continue;
        s.ResetColor(&c, 1, nSet, static_cast<uint16_t>(nOther | nSlot), pAnimObject);
        if (nSet)
            return;
    }
}

}  // namespace

// Each part takes its colours from where the parts before it stopped, so a
// list read with the same flags writes back slot for slot; a part is handed
// only the colours left.
void CPDShapeGroup::ResetColor(const PDColor* pNewColor, uint32_t nColorCount, uint16_t nChangeFor,
                               PDAnimObject* pAnimObject)
{
    if (!pNewColor || ((nChangeFor & 0x400) && m_aShapeItems.size() > 1))
        return;
    const bool bShape = IsAnimShape(pAnimObject);
    const bool bText = IsAnimText(pAnimObject);
    const bool bMany = nColorCount > 1;
    uint32_t nUsed = 0;
    for (PDShapeItem* pItem : m_aShapeItems) {
        if (!pItem->pShape)
            continue;
        if (pItem->pShape->GetShapeFlag() & PD_SHAPE_FLAG_KEEP_COLOR)
            break;
        if (bShape) {
            uint32_t nSet = 0;
            if (bMany && nColorCount - nUsed == 1)
                ResetLastColor(*pItem->pShape, pNewColor[nUsed], nSet, nChangeFor, pAnimObject);
            else
                pItem->pShape->ResetColor(pNewColor + nUsed, bMany ? nColorCount - nUsed : nColorCount, nSet,
                                          nChangeFor, pAnimObject);
            if (bMany)
                nUsed += nSet;
        }
        CPDTextBox* pBox = bText ? TextBoxOf(pItem->pShape) : nullptr;
        if (pBox && (!bMany || nUsed < nColorCount)) {
            uint32_t nSet = 0;
            pBox->WriteColors(pNewColor + nUsed, bMany ? nColorCount - nUsed : nColorCount, bMany, nSet, nChangeFor,
                              pAnimObject);
            if (bMany)
                nUsed += nSet;
        }
    }
}

void CPDShapeGroup::ResetTransparency(uint8_t nTransparency, uint8_t nChangeFor, PDAnimObject* pAnimObject)
{
    if (!IsAnimShape(pAnimObject))
        return;
    for (PDShapeItem* pItem : m_aShapeItems)
        if (pItem->pShape)
            pItem->pShape->ResetTransparency(nTransparency, nChangeFor, pAnimObject);
}

uint8_t CPDShapeGroup::GetCurTransparency(uint8_t nGetFor, PDAnimObject* pAnimObject)
{
    CPDShape* p = IsAnimShape(pAnimObject) ? FirstShape() : nullptr;
    return p ? p->GetCurTransparency(nGetFor, pAnimObject) : 100;
}

// ---------------------------------------------------------------- faces

CPDShape* CPDShapeGroup::SingleShape(const PDAnimObject* pAnimObject) const
{
    return m_struPDShapeGroup.nShapeNum == 1 && IsAnimShape(pAnimObject) ? FirstShape() : nullptr;
}

void CPDShapeGroup::FaceOff(uint8_t nAttribute, uint8_t bOn, PDAnimObject* pAnimObject)
{
    if (CPDShape* s = SingleShape(pAnimObject))
        s->FaceOffAttribute(nAttribute, bOn, pAnimObject);
}

uint8_t CPDShapeGroup::GetFace(uint8_t nAttribute, PDAnimObject* pAnimObject)
{
    CPDShape* s = SingleShape(pAnimObject);
    return s ? s->GetFace(nAttribute, pAnimObject) : 0;
}

PDShadowFormat CPDShapeGroup::GetCurShadowFormat(PDAnimObject* pAnimObject)
{
    CPDShape* s = SingleShape(pAnimObject);
    return s ? s->GetCurShadowFormat() : PDShadowFormat{};
}

void CPDShapeGroup::ResetShadowFormat(const PDShadowFormat& struShadow, uint8_t nChangeType, PDAnimObject* pAnimObject)
{
    if (CPDShape* s = SingleShape(pAnimObject))
        s->ResetShadowFormat(struShadow, nChangeType);
}

// Autoshapes and boxed shapes take picture attributes without effect.
void CPDShapeGroup::ResetPictureAtrr(uint32_t nValue, uint8_t nChangeFor, PDAnimObject* pAnimObject)
{
    CPDShape* s = SingleShape(pAnimObject);
    if (auto* p = dynamic_cast<CPDShapePicture*>(s))
        p->ResetPictureAtrr(nValue, nChangeFor);
    else if (auto* a = dynamic_cast<CPDShapeAutoShape*>(s))
        a->ResetPictureAtrr(nValue, nChangeFor);
    else if (auto* b = dynamic_cast<CPDShapeAutoBoxedShape*>(s))
        b->ResetPictureAtrr(nValue, nChangeFor);
}

void CPDShapeGroup::ResetPictureContrast(float fValue, PDAnimObject* pAnimObject)
{
    if (auto* p = dynamic_cast<CPDShapePicture*>(SingleShape(pAnimObject)))
        p->SetPictureContrast(fValue);
}

uint32_t CPDShapeGroup::GetCurPictureAtrr(uint8_t nGetFor, PDAnimObject* pAnimObject)
{
    CPDShape* s = SingleShape(pAnimObject);
    if (auto* p = dynamic_cast<CPDShapePicture*>(s))
        return p->GetCurPictureAtrr(nGetFor);
    if (auto* a = dynamic_cast<CPDShapeAutoShape*>(s))
        return a->GetCurPictureAtrr(nGetFor);
    auto* b = dynamic_cast<CPDShapeAutoBoxedShape*>(s);
    return b ? b->GetCurPictureAtrr(nGetFor) : 0;
}

// ---------------------------------------------------------------- text

CPDTextBox* CPDShapeGroup::SingleTextBox(bool bAtMostOne) const
{
    const uint8_t n = m_struPDShapeGroup.nShapeNum;
    if (bAtMostOne ? n > 1 : n != 1)
        return nullptr;
    return TextBoxOf(FirstShape());
}

void CPDShapeGroup::InitializeTextXP(int32_t nParagraph, uint8_t nTextUnitEffect)
{
    if (CPDTextBox* b = SingleTextBox(true))
        b->InitializeTextXP(nParagraph, nTextUnitEffect);
}

uint32_t CPDShapeGroup::GetParagraphCountXP()
{
    CPDTextBox* b = SingleTextBox(true);
    return b ? static_cast<uint32_t>(b->GetBoundParagraphCount()) : 0;
}

uint32_t CPDShapeGroup::GetWordCountXP()
{
    CPDTextBox* b = SingleTextBox(true);
    uint32_t n = 0;
    for (size_t i = 0; b && i < b->GetBoundParagraphCount(); ++i)
        n += b->GetAnimUnitCountAtParagraphEx(static_cast<int32_t>(i), PD_TEXT_UNIT_WORD);
    return n;
}

uint32_t CPDShapeGroup::GetWordCountAtParagraphXP(int32_t nParagraph)
{
    CPDTextBox* b = SingleTextBox(true);
    return b ? b->GetAnimUnitCountAtParagraphEx(nParagraph, PD_TEXT_UNIT_WORD) : 0;
}

uint32_t CPDShapeGroup::GetCharacterCountXP()
{
    CPDTextBox* b = SingleTextBox(true);
    return b ? b->GetCharacterCount() : 0;
}

uint32_t CPDShapeGroup::GetCharacterCountAtParagraphXP(int32_t nParagraph)
{
    CPDTextBox* b = SingleTextBox(true);
    return b ? b->GetCharacterCountAtParagraph(nParagraph) : 0;
}

int32_t CPDShapeGroup::GetParagraphIndexByWordIndex(int32_t& nWord)
{
    CPDTextBox* b = SingleTextBox(true);
    return b ? b->GetParagraphIndexByWordIndex(nWord) : -1;
}

int32_t CPDShapeGroup::GetParagraphIndexByCharIndex(int32_t& nIndex)
{
    CPDTextBox* b = SingleTextBox(true);
    return b ? b->GetParagraphIndexByCharIndex(nIndex) : -1;
}

void CPDShapeGroup::GetCharIndexInParagraphByCharIndex(int32_t& nIndex)
{
    if (CPDTextBox* b = SingleTextBox(true))
        b->GetCharIndexInParagraphByCharIndex(nIndex);
}

void CPDShapeGroup::GetCharIndicesByWordIndex(int32_t nWord, int32_t& nFrom, int32_t& nTo)
{
    if (CPDTextBox* b = SingleTextBox(true))
        b->GetCharIndicesByWordIndex(nWord, nFrom, nTo);
}

void CPDShapeGroup::GetCharIndicesByWordIndexInParagraph(int32_t nParagraph, int32_t nWord, int32_t& nFrom,
                                                         int32_t& nTo)
{
    if (CPDTextBox* b = SingleTextBox(true))
        b->GetCharIndicesByWordIndexInParagraph(nParagraph, nWord, nFrom, nTo);
}

bool CPDShapeGroup::HasAnyTextBox()
{
    for (PDShapeItem* pItem : m_aShapeItems)
        if (pItem->pShape && pItem->pShape->HasTextBox())
            return true;
    return false;
}

uint32_t* CPDShapeGroup::GetFontName(uint32_t& nFontCount, uint8_t bForBulletOnly, PDAnimObject* pAnimObject)
{
    std::vector<uint32_t> a;
    if (CPDTextBox* b = IsAnimText(pAnimObject) ? TextBoxOf(FirstShape()) : nullptr)
        b->AppendFontName(a, bForBulletOnly, pAnimObject);
    return PDAllocList(a, nFontCount);
}

void CPDShapeGroup::ResetFontName(const uint32_t* pFontName, uint32_t nFontCount, uint8_t bForBulletOnly,
                                  PDAnimObject* pAnimObject)
{
    CPDTextBox* b = IsAnimText(pAnimObject) ? SingleTextBox(false) : nullptr;
    uint32_t nUsed = 0;
    if (b && pFontName)
        b->ResetFontName(pFontName, nFontCount, nUsed, bForBulletOnly, pAnimObject);
}

uint16_t* CPDShapeGroup::GetFontWeight(uint32_t& nWeightCount, PDAnimObject* pAnimObject)
{
    std::vector<uint16_t> a;
    if (CPDTextBox* b = IsAnimText(pAnimObject) ? TextBoxOf(FirstShape()) : nullptr)
        b->AppendFontWeight(a, pAnimObject);
    return PDAllocList(a, nWeightCount);
}

void CPDShapeGroup::ResetFontWeight(const uint16_t* pWeight, uint32_t nWeightCount, PDAnimObject* pAnimObject)
{
    CPDTextBox* b = IsAnimText(pAnimObject) ? SingleTextBox(false) : nullptr;
    uint32_t nUsed = 0;
    if (b && pWeight)
        b->ResetFontWeight(pWeight, nWeightCount, nUsed, pAnimObject);
}

uint8_t CPDShapeGroup::GetFontStyle(uint8_t nStyles, PDAnimObject* pAnimObject)
{
    CPDTextBox* b = IsAnimText(pAnimObject) ? TextBoxOf(FirstShape()) : nullptr;
    return b ? b->GetFontStyle(nStyles, pAnimObject) : 0;
}

void CPDShapeGroup::ResetFontStyle(uint8_t nValue, uint8_t nStyles, PDAnimObject* pAnimObject)
{
    if (CPDTextBox* b = IsAnimText(pAnimObject) ? SingleTextBox(false) : nullptr)
        b->ResetFontStyle(nValue, nStyles, pAnimObject);
}

void CPDShapeGroup::ResetFontSize(float fXFactor, float fYFactor, PDAnimObject* pAnimObject)
{
    if (CPDTextBox* b = IsAnimText(pAnimObject) ? SingleTextBox(false) : nullptr)
        b->ResetFontSize(fXFactor, fYFactor, pAnimObject);
}

tagPDBulletFormat CPDShapeGroup::GetCurBulletFormat(uint8_t nGetFor, PDAnimObject* pAnimObject)
{
    CPDTextBox* b = IsAnimText(pAnimObject) ? TextBoxOf(FirstShape()) : nullptr;
    return b ? b->GetCurBulletFormat(nGetFor, pAnimObject) : tagPDBulletFormat{};
}

void CPDShapeGroup::ResetBulletFormat(const tagPDBulletFormat& struBullet, uint8_t nChange, PDAnimObject* pAnimObject)
{
    if (CPDTextBox* b = IsAnimText(pAnimObject) ? SingleTextBox(false) : nullptr)
        b->ResetBulletFormat(struBullet, nChange, pAnimObject);
}
