// The steps of the colour, scale, rotation and command behaviours, and the
// animator that drives them with the motion behaviour.
#include "docshare/anim/PDAnimBehavior.h"
#include "docshare/anim/PDBehaviorStep.h"
#include "docshare/common/image/PDColorSpace.h"
#include "docshare/common/pdcommon/PDMem.h"

#include <memory>
#include <new>

namespace {

constexpr uint32_t kColorFromCurrent = 0x800;
constexpr uint16_t kEffectTypeOfGroupColor = 80;
constexpr uint8_t kCommandRedraw = 127;

bool IsBlack(const tagPDColor& c)
{
    return c.red == 0 && c.green == 0 && c.blue == 0;
}

tagPDColor Gradient(const tagPDColor& from, const tagPDColor& to, float fPercent, uint8_t nMethod)
{
    const ImgaeColorRGB a = {from.red, from.green, from.blue}, b = {to.red, to.green, to.blue};
    ImgaeColorRGB out = a;
    GradientColor(&a, &b, fPercent, nMethod, &out);
    return {out.red, out.green, out.blue};
}

uint8_t ChannelBy(uint8_t nChannel, uint8_t nBy, float fPercent)
{
    return uint8_t(PDRoundHalfAway(nChannel + double(nBy) * fPercent) & 0xFF);
}

} // namespace

// ---------------------------------------------------------------- colour

CPDColorEffect::~CPDColorEffect()
{
    PDFreeMem(m_pstruPreColors);
}

void CPDColorEffect::Backup(PDAnimObject* pAnimObject)
{
    if (m_bIsBackuped)
        return;
    if (IPDAnimTarget* pTarget = PDAnimTargetOf(pAnimObject)) {
        PDFreeMem(m_pstruPreColors);
        m_nPreColorsCount = 0;
        m_pstruPreColors = pTarget->GetCurColor(m_nPreColorsCount, uint16_t(m_struRecord.ForWhat & 0xFFFF), pAnimObject);
        if (!m_pstruPreColors)
            m_nPreColorsCount = 0;
    }
    m_bIsBackuped = 1;
}

void CPDColorEffect::Forward(float fPercent, PDAnimObject* pAnimObject)
{
    IPDAnimTarget* pTarget = PDAnimTargetOf(pAnimObject);
    if (!pTarget || !m_pstruPreColors || m_nPreColorsCount == 0)
        return;
    const tagPDColorEffect& r = m_struRecord;
    const bool bFromCurrent = (r.ForWhat & kColorFromCurrent) != 0;
    std::vector<PDColor> aColors;
    try {
        if (!IsBlack(r.From) || !IsBlack(r.To)) {
            aColors.push_back(Gradient(bFromCurrent ? m_pstruPreColors[0] : r.From, r.To, fPercent, r.Method));
        } else if (!IsBlack(r.By)) {
            aColors.assign(m_pstruPreColors, m_pstruPreColors + m_nPreColorsCount);
            for (PDColor& c : aColors)
                c = {ChannelBy(c.red, r.By.red, fPercent), ChannelBy(c.green, r.By.green, fPercent),
                     ChannelBy(c.blue, r.By.blue, fPercent)};
        } else if (bFromCurrent) {
            aColors.push_back(Gradient(m_pstruPreColors[0], r.To, fPercent, r.Method));
        } else {
            return;
        }
    } catch (const std::bad_alloc&) {
        return;
    }
    // A group colour effect changes only a group of one shape.
    const CPDEffect* pEffect = m_pCPDAnimationBehavior ? m_pCPDAnimationBehavior->GetPDEffect() : nullptr;
    if (pEffect && pEffect->GetPDEffectStru().EffectType == kEffectTypeOfGroupColor && pTarget->GetShapeNum() != 1)
        return;
    pTarget->ResetColor(aColors.data(), uint32_t(aColors.size()), uint16_t(r.ForWhat & 0xFFFF), pAnimObject);
}

void CPDColorEffect::Revert(PDAnimObject* pAnimObject)
{
    if (!m_bIsBackuped || !m_pstruPreColors)
        return;
    if (IPDAnimTarget* pTarget = PDAnimTargetOf(pAnimObject))
        pTarget->ResetColor(m_pstruPreColors, m_nPreColorsCount, uint16_t(m_struRecord.ForWhat & 0xFFFF), pAnimObject);
    PDFreeMem(m_pstruPreColors);
    m_pstruPreColors = nullptr;
    m_nPreColorsCount = 0;
    m_bIsBackuped = 0;
}

uint8_t CPDColorEffect::Animate(float fPercent, CPDTimeLine* pTimeLine, PDAnimObject* pAnimObject)
{
    Backup(pAnimObject);
    IPDAnimTarget* pTarget = PDAnimTargetOf(pAnimObject);
    if (!pTarget)
        return 0;
    if (fPercent == -1.0f)
        Revert(pAnimObject);
    else
        Forward(fPercent, pAnimObject);
    // A colour leaves the target where it is: what it covers now is redrawn.
    if (pTimeLine) {
        const tagPDRect rc = pTarget->GetCurDrawingRectXP(pAnimObject, 1);
        pTimeLine->AddOneDirtyRect(&rc);
    }
    return 1;
}

// ---------------------------------------------------------------- scale

void CPDScaleEffect::Backup(PDAnimObject* pAnimObject)
{
    if (m_bIsBackuped)
        return;
    if (IPDAnimTarget* pTarget = PDAnimTargetOf(pAnimObject))
        m_struPreSize = pTarget->GetCurRefSize(pAnimObject);
    m_bIsBackuped = 1;
}

void CPDScaleEffect::Forward(float fPercent, PDAnimObject* pAnimObject)
{
    IPDAnimTarget* pTarget = PDAnimTargetOf(pAnimObject);
    if (!pTarget)
        return;
    const tagPDScaleEffect& r = m_struRecord;
    int32_t cx, cy;
    if (r.FromX == 0 && r.FromY == 0 && r.ToX == 0 && r.ToY == 0) {
        cx = PDRoundHalfAway(m_struPreSize.width * ((double(r.ByX) - 10000) * fPercent / 10000 + 1));
        cy = PDRoundHalfAway(m_struPreSize.height * ((double(r.ByY) - 10000) * fPercent / 10000 + 1));
    } else {
        const PDSize org = pTarget->GetOrgRefSize(nullptr);
        cx = PDRoundHalfAway(org.width * (r.FromX + (double(r.ToX) - r.FromX) * fPercent) / 10000);
        cy = PDRoundHalfAway(org.height * (r.FromY + (double(r.ToY) - r.FromY) * fPercent) / 10000);
    }
    pTarget->ResetSize(cx, cy, pAnimObject);
}

void CPDScaleEffect::Revert(PDAnimObject* pAnimObject)
{
    if (!m_bIsBackuped)
        return;
    if (IPDAnimTarget* pTarget = PDAnimTargetOf(pAnimObject))
        pTarget->ResetSize(m_struPreSize.width, m_struPreSize.height, pAnimObject);
    m_bIsBackuped = 0;
}

uint8_t CPDScaleEffect::Animate(float fPercent, CPDTimeLine* pTimeLine, PDAnimObject* pAnimObject)
{
    return PDAnimStepOrRevert(*this, fPercent, pTimeLine, pAnimObject, [&] { Forward(fPercent, pAnimObject); });
}

// ---------------------------------------------------------------- rotation

void CPDRotationEffect::Backup(PDAnimObject* pAnimObject)
{
    if (m_bIsBackuped)
        return;
    if (IPDAnimTarget* pTarget = PDAnimTargetOf(pAnimObject))
        m_nPreRotation = int16_t(pTarget->GetCurRefRotation(pAnimObject) - pTarget->GetOrgRefRotation(pAnimObject));
    m_bIsBackuped = 1;
}

void CPDRotationEffect::Forward(float fPercent, PDAnimObject* pAnimObject)
{
    IPDAnimTarget* pTarget = PDAnimTargetOf(pAnimObject);
    if (!pTarget)
        return;
    const tagPDRotationEffect& r = m_struRecord;
    const double fAngle = r.From == 0 && r.To == 0 ? m_nPreRotation + double(fPercent) * r.By
                                                   : r.From + double(fPercent) * (r.To - r.From);
    pTarget->ResetRotation(int16_t(PDRoundHalfAway(fAngle)), pAnimObject);
}

void CPDRotationEffect::Revert(PDAnimObject* pAnimObject)
{
    if (!m_bIsBackuped)
        return;
    if (IPDAnimTarget* pTarget = PDAnimTargetOf(pAnimObject))
        pTarget->ResetRotation(m_nPreRotation, pAnimObject);
    m_bIsBackuped = 0;
}

uint8_t CPDRotationEffect::Animate(float fPercent, CPDTimeLine* pTimeLine, PDAnimObject* pAnimObject)
{
    return PDAnimStepOrRevert(*this, fPercent, pTimeLine, pAnimObject, [&] { Forward(fPercent, pAnimObject); });
}

// ---------------------------------------------------------------- command

uint8_t CPDCommandEffect::Animate(float, CPDTimeLine* pTimeLine, PDAnimObject* pAnimObject)
{
    if (m_struRecord.Type == kCommandRedraw)
        PDAnimStepRedrawn(pTimeLine, pAnimObject, [] {});
    return 1;
}

// ---------------------------------------------------------------- animator

void CPDBehaviorStepAnimator::Animate(CPDBehaviorEffect& oTyped, PDGraphicContext* pGC, float fPercent,
                                      tagPDRect* pBackgroundRect, CPDTimeLine* pTimeLine, PDAnimObject* pAnimObject)
{
    if (auto* p = dynamic_cast<CPDMotionEffect*>(&oTyped))
        p->Animate(fPercent, pBackgroundRect, pTimeLine, pAnimObject);
    else if (auto* p = dynamic_cast<CPDColorEffect*>(&oTyped))
        p->Animate(fPercent, pTimeLine, pAnimObject);
    else if (auto* p = dynamic_cast<CPDScaleEffect*>(&oTyped))
        p->Animate(fPercent, pTimeLine, pAnimObject);
    else if (auto* p = dynamic_cast<CPDRotationEffect*>(&oTyped))
        p->Animate(fPercent, pTimeLine, pAnimObject);
    else if (auto* p = dynamic_cast<CPDCommandEffect*>(&oTyped))
        p->Animate(fPercent, pTimeLine, pAnimObject);
    else if (auto* p = dynamic_cast<CPDFilterEffect*>(&oTyped))
        p->Animate(pGC, fPercent, pTimeLine, pAnimObject);
    else if (auto* p = dynamic_cast<CPDPropertyEffect*>(&oTyped))
        p->Animate(fPercent, pBackgroundRect, pTimeLine, pAnimObject);
    else if (auto* p = dynamic_cast<CPDSetEffect*>(&oTyped))
        p->Animate(fPercent, pBackgroundRect, pTimeLine, pAnimObject);
}
