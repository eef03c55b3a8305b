// A shape group drawn for the frames of a slide animation: the parts a
// target selects, the parts no running animation claims, and the three
// compositing steps of an animated target (reveal mask, opacity, skew),
// each over a saved copy of the background under the target.
#include "docshare/common/image/PDImageGeom.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/model/PDTextObjects.h"
#include "docshare/model/PDAnimGeometry.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDGCEngine.h"
#include "docshare/model/PDShape.h"
#include "docshare/model/PDShapeGroup.h"
#include "imaging/PDImageTone.h"

#include <cstdlib>
#include <functional>

namespace {

// The group's drawing restricted to some of its parts, and back.
class DrawnParts {
public:
    DrawnParts(CPDShapeGroupAnimation& g, uint8_t nParts) : m_g(g), m_nKept(g.GetDrawParts())
    {
        g.SetDrawParts(nParts);
    }
    ~DrawnParts() { m_g.SetDrawParts(m_nKept); }
    DrawnParts(const DrawnParts&) = delete;
    DrawnParts& operator=(const DrawnParts&) = delete;

private:
    CPDShapeGroupAnimation& m_g;
    uint8_t m_nKept;
};

// The background under a device rectangle: a context of its own with a
// copy selected; both deleted with it.
class SavedBackground {
public:
    SavedBackground(PDGraphicContext* pGC, PDRect rc)
    {
        if (CopyGC(&m_hGC, &m_hBitmap, pGC, &rc))
            SelectGCObject(&m_hGC, m_hBitmap);
    }
    ~SavedBackground()
    {
        if (m_hGC)
            DeleteGC(&m_hGC);
        if (m_hBitmap)
            DeleteGCObject(m_hBitmap);
    }
    SavedBackground(const SavedBackground&) = delete;
    SavedBackground& operator=(const SavedBackground&) = delete;
    bool Ok() const { return m_hGC && m_hBitmap; }
    PDGraphicContext* GC() { return &m_hGC; }

private:
    PDGraphicContext m_hGC = 0;
    uint32_t m_hBitmap = 0;
};

}  // namespace

bool CPDShapeGroup::HasNothingToDrawXP(PDAnimObject* pAnimObject) const
{
    const PDSize& s = m_struPDShapeGroup.ShapeGroupSize;
    return !IsAnimText(pAnimObject) && (s.width == 0 || s.height == 0);
}

void CPDShapeGroup::DrawItemsXP(PDGraphicContext* pGC, uint8_t bCrudeShow, PDAnimObject* pAnimObject, bool bShapes,
                                const std::function<void(CPDTextBox&)>& drawText, CPDWbPage* pPage,
                                bool bTargetWhenTurned)
{
    CPDDocument* pDoc = PDModelDoc(GetPDDocument());
    const bool bPresentation = pDoc && pDoc->IsPresentation();
    for (PDShapeItem* pItem : m_aShapeItems) {
        CPDShape* s = pItem->pShape;
        if (!s)
            continue;
        if (bShapes) {
            DrawnParts parts(*this, PD_DRAW_SHAPE);
            const bool bTurned = s->GetShapeRotation() % 3600 != 0;
            const bool bClip = bPresentation && s->IsShapeGeneralClip() && !bTurned;
            PDAnimObject* pTarget = !bTargetWhenTurned || bClip || bTurned ? pAnimObject : nullptr;
            if (bClip) {
                const PDPoint p = s->GetShapePosition();
                const PDSize z = s->GetShapeSize();
                const int nSaved = SaveGCState(pGC);
                IntersectGCClipSignedRect(pGC, p.x, p.y, p.x + z.width + 1, p.y + z.height + 1);
                s->DrawXP(pGC, pItem->ShapePosition, bCrudeShow, pTarget, pPage);
                RestoreGCState(pGC, nSaved);
            } else {
                s->DrawXP(pGC, pItem->ShapePosition, bCrudeShow, pTarget, pPage);
            }
        }
        if (drawText && pItem->pShape->HasTextBox()) {
            if (CPDTextBox* pBox = pItem->pShape->GetCPDTextBox(pPage))
                drawText(*pBox);
        }
    }
}

void CPDShapeGroup::DrawXP(PDGraphicContext* pGC, uint8_t bCrudeShow, PDAnimObject* pAnimObject, CPDWbPage* pPage)
{
    if (HasNothingToDrawXP(pAnimObject))
        return;
    SaveProperties();
    std::function<void(CPDTextBox&)> drawText;
    if (IsAnimText(pAnimObject))
        drawText = [&](CPDTextBox& b) { b.DrawXP(pGC, bCrudeShow, pAnimObject, pPage); };
    DrawItemsXP(pGC, bCrudeShow, pAnimObject, IsAnimShape(pAnimObject), drawText, pPage);
}

void CPDShapeGroup::DrawXP(PDGraphicContext* pGC, uint8_t bCrudeShow, PDAnimObject* pAnimObject,
                           const std::vector<PDAnimObject*>& aAnimObjects, CPDWbPage* pPage)
{
    SaveProperties();
    std::vector<PDAnimObject*> aMine;
    if (pAnimObject && pAnimObject->pShapeGroup == static_cast<CPDIDObject*>(this))
        aMine.push_back(pAnimObject);
    for (PDAnimObject* p : aAnimObjects) {
        if (p && p->pShapeGroup == static_cast<CPDIDObject*>(this))
            aMine.push_back(p);
    }
    std::function<void(CPDTextBox&)> drawText;
    if (IsAnimText(aMine))
        drawText = [&](CPDTextBox& b) { b.DrawXP(pGC, bCrudeShow, aMine, pPage); };
    DrawItemsXP(pGC, bCrudeShow, pAnimObject, IsAnimShape(aMine), drawText, pPage, true);
}

void CPDShapeGroup::DrawXP(PDGraphicContext* pGC, uint8_t bForceShow, uint8_t bCrudeShow, PDAnimObject* pAnimObject,
                           CPDWbPage* pPage)
{
    if (HasNothingToDrawXP(pAnimObject))
        return;
    SaveProperties();
    // Forced, the whole group shows as it was before any animation.
    if (bForceShow) {
        DrawXP(pGC, 1, nullptr, pPage);
        return;
    }
    if (!bCrudeShow) {
        if (GetAnimStatus(PD_ANIM_STATUS_SKEW, pAnimObject)) {
            Skew(pGC, pAnimObject);
            return;
        }
        if (GetAnimStatus(PD_ANIM_STATUS_OPACITY, pAnimObject)) {
            Opacity(pGC, pAnimObject);
            return;
        }
        if (GetAnimStatus(PD_ANIM_STATUS_MASK, pAnimObject)) {
            Mask(pGC, pAnimObject);
            return;
        }
    }
    DrawXP(pGC, bCrudeShow, pAnimObject, pPage);
}

void CPDShapeGroup::Mask(PDGraphicContext* pGC, PDAnimObject* pAnimObject)
{
    const PDDrawingMask m = GetDrawingMask(pAnimObject);
    if (!m.pMaskBits || !m.nMaskWidth || !m.nMaskHeight)
        return;
    PDRect r = GetCurDrawingRectWithOrgRotation(pAnimObject);
    // The size the mask must cover, from the logical size (not the rounded
    // device edges).
    const int w = static_cast<int>(SIGNEDTWIPToX(r.right - r.left, HDC(0)));
    const int h = static_cast<int>(SIGNEDTWIPToY(r.bottom - r.top, HDC(0)));
    if (!PDRectLPtoDP(pGC, &r))
        return;
    // A size within 2 of the mask's takes the mask as it is, even an empty
    // one; any other is zoomed, and the zoom refuses a side below 1.
    const uint8_t* pBits = m.pMaskBits;
    uint8_t* pZoomed = nullptr;
    uint16_t nWidth = m.nMaskWidth, nHeight = m.nMaskHeight;
    if (std::abs(w - m.nMaskWidth) <= 2 && std::abs(h - m.nMaskHeight) <= 2) {
        r.right = r.left + m.nMaskWidth;
        r.bottom = r.top + m.nMaskHeight;
    } else {
        if (w > 0xFFFF || h > 0xFFFF ||
            ZoomMonoBitmap(m.nMaskWidth, m.nMaskHeight, m.pMaskBits, w, h, &pZoomed) != kPDImageOk || !pZoomed)
            return;
        pBits = pZoomed;
        nWidth = static_cast<uint16_t>(w);
        nHeight = static_cast<uint16_t>(h);
    }
    {
        SavedBackground saved(pGC, r);
        if (saved.Ok()) {
            DrawXP(pGC, 0, pAnimObject, nullptr);
            MaskBitmap(pGC, saved.GC(), &r, nWidth, nHeight, pBits, m.nMaskFlag & 1);
        }
    }
    std::free(pZoomed);
}

void CPDShapeGroup::Opacity(PDGraphicContext* pGC, PDAnimObject* pAnimObject)
{
    const float fOpacity = GetOpacity(pAnimObject);
    PDRect r = GetCurDrawingRectXP(pAnimObject, 0);
    if (!PDRectLPtoDP(pGC, &r) || r.right <= r.left || r.bottom <= r.top)
        return;
    SavedBackground saved(pGC, r);
    if (!saved.Ok())
        return;
    if (GetAnimStatus(PD_ANIM_STATUS_MASK, pAnimObject))
        Mask(pGC, pAnimObject);
    else
        DrawXP(pGC, 0, pAnimObject, nullptr);
    AlphaBlend(pGC, saved.GC(), &r, fOpacity);
}

void CPDShapeGroup::Skew(PDGraphicContext* pGC, PDAnimObject* pAnimObject)
{
    PDRect d = GetCurDrawingRectXP(pAnimObject, 1);
    if (!PDRectLPtoDP(pGC, &d) || d.right <= d.left || d.bottom <= d.top)
        return;
    d.right += 1;
    d.bottom += 1;
    SavedBackground saved(pGC, d);
    if (!saved.Ok())
        return;
    PDColor crKey = GetTransparencyColor(pGC, pAnimObject);
    SolidFill(pGC, &crKey, &d);
    if (GetAnimStatus(PD_ANIM_STATUS_OPACITY, pAnimObject))
        Opacity(pGC, pAnimObject);
    else if (GetAnimStatus(PD_ANIM_STATUS_MASK, pAnimObject))
        Mask(pGC, pAnimObject);
    else
        DrawXP(pGC, 0, pAnimObject, nullptr);
    PDRect u = GetCurDrawingRectXP(pAnimObject, 0);
    PDRectLPtoDP(pGC, &u);
    const int16_t* pSkew = GetSkew(pAnimObject);
    SkewBitmapX(pGC, saved.GC(), &u, &d, pSkew ? pSkew[0] / 10.0f : 0.0f, crKey);
}
