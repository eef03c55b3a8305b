// The filter behaviour's step: the fade kind through the target's opacity,
// every other kind through a one-bit mask rebuilt from nothing for each
// progress, so steps may come in any order.
#include "docshare/anim/PDAnimBehavior.h"
#include "docshare/anim/PDBehaviorStep.h"
#include "docshare/anim/PDTimeLine.h"

#include <cstring>

namespace {

constexpr uint16_t kFade = 8;

} // namespace

uint8_t CPDFilterEffect::DrawMask(uint16_t W, uint16_t H, uint8_t* pBits, uint32_t L, float fPercent)
{
    // Progress past either end draws as that end, where the shapes' sums
    // stay in range.
    const float f = PDProgressWithin(fPercent);
    switch (m_struRecord.Type) {
    case 1:
        return Barn(W, H, pBits, L, f);
    case 2:
        return Blinds(W, H, pBits, L, f);
    case 3:
        return Box(W, H, pBits, L, f);
    case 4:
        return CheckerBoard(W, H, pBits, L, f);
    case 5:
        return Circle(W, H, pBits, L, f);
    case 6:
        return Diamond(W, H, pBits, L, f);
    case 7:
        return Dissolve(W, H, pBits, L, f);
    case 9:
        return Image(W, H, pBits, L, f);
    case 10:
        return Pixelate(W, H, pBits, L, f);
    case 11:
        return Plus(W, H, pBits, L, f);
    case 12:
        return RandomBar(W, H, pBits, L, f);
    case 13:
        return Slide(W, H, pBits, L, f);
    case 14:
        return Stretch(W, H, pBits, L, f);
    case 15:
        return Strips(W, H, pBits, L, f);
    case 16:
        return Wedge(W, H, pBits, L, f);
    case 17:
        return Wheel(W, H, pBits, L, f);
    case 18:
        return Wipe(W, H, pBits, L, f);
    default:
        return 1;
    }
}

void CPDFilterEffect::Forward(PDGraphicContext* pGC, float fPercent, PDAnimObject* pAnimObject)
{
    IPDAnimTarget* pTarget = PDAnimTargetOf(pAnimObject);
    if (!pTarget)
        return;
    if (m_struRecord.Type == kFade) {
        pTarget->ResetOpacity(m_struRecord.Reveal ? fPercent : 1.0f - fPercent, pAnimObject);
        return;
    }
    if (!pTarget->GetAnimStatus(PD_ANIM_STATUS_MASK, pAnimObject)) {
        pTarget->InitializeDrawingMask(pGC, m_struRecord.Reveal, pAnimObject);
        pTarget->SetAnimStatus(PD_ANIM_STATUS_MASK, 1, pAnimObject);
    }
    const PDDrawingMask mask = pTarget->GetDrawingMask(pAnimObject);
    if (!mask.pMaskBits || !mask.nMaskWidth || !mask.nMaskHeight)
        return;
    const uint32_t L = 2u * ((uint32_t(mask.nMaskWidth) + 15u) / 16u);
    std::memset(mask.pMaskBits, 0, size_t(mask.nMaskHeight + 2) * L);
    DrawMask(mask.nMaskWidth, mask.nMaskHeight, mask.pMaskBits, L, fPercent);
    if (fPercent >= 1.0f) {
        FreeFillFlags();
        pTarget->UninitializeDrawingMask(pAnimObject);
        pTarget->SetAnimStatus(PD_ANIM_STATUS_MASK, 0, pAnimObject);
    }
}

uint8_t CPDFilterEffect::Animate(PDGraphicContext* pGC, float fPercent, CPDTimeLine* pTimeLine,
                                 PDAnimObject* pAnimObject)
{
    if (!m_bIsBackuped)
        Backup(pAnimObject);
    IPDAnimTarget* pTarget = PDAnimTargetOf(pAnimObject);
    if (!pTarget)
        return 0;
    if (fPercent == -1.0f)
        Revert(pAnimObject);
    else
        Forward(pGC, fPercent, pAnimObject);
    // Only the rectangle after the step: the mask never reaches past it.
    tagPDRect rc = pTarget->GetCurDrawingRectXP(pAnimObject, 1);
    if (pTimeLine)
        pTimeLine->AddOneDirtyRect(&rc);
    return 1;
}
