// Before a page's timeline plays for the first time: stored effect settings
// that would animate a shape and its paragraphs twice are repaired, effects
// that animate text unit by unit get one copy of their behaviours per unit,
// and every target is given its visibility before play. While it plays:
// the after-effects of a finished step (dim to a colour, hide), applied when
// the next step starts and undone when stepping back.
#include "docshare/anim/PDTimeLine.h"
#include "docshare/anim/PDTimingHelper.h"
#include "docshare/model/PDAnimTarget.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Colour slots a dim changes: every one.
constexpr uint16_t kDimSlots = 63;
constexpr uint8_t kAfterDim = 1;
constexpr uint8_t kAfterHideOnNext = 3;

bool HasShapePass(const tagPDEffect& r)
{
    const uint16_t n = r.EffectType;
    return (n == 19 || n == 35 || n == 38 || n == 41) && r.EffectInformation.AnimateBackground;
}

}  // namespace

// ---------------------------------------------------------------- timeline

void CPDTimeLine::InitializeAnimation()
{
    if (m_bIsAnimationInitialized)
        return;
    RepairEffectsInformation();
    IntializeExtraBehaviors();
    for (int i = 0; i < m_aInteractiveSequences.GetCount(); ++i)
        m_aInteractiveSequences[i]->InitializeVisibility(this);
    if (m_pMainSequence)
        m_pMainSequence->InitializeVisibility(this);
    m_bIsAnimationInitialized = 1;
}

bool CPDTimeLine::HasAnotherEffectWithSameID(const CPDEffect* pEffect) const
{
    if (!pEffect)
        return false;
    const uint32_t nShape = pEffect->GetPDEffectStru().Shape;
    auto matches = [&](const CPDSequence* pSeq, int nCount) {
        for (int i = 0; pSeq && i < nCount; ++i) {
            const CPDEffect* p = pSeq->GetEffectAt(static_cast<uint16_t>(i));
            if (p && p != pEffect && p->GetPDEffectStru().Shape == nShape && p->GetPDEffectStru().Paragraph != 0)
                return true;
        }
        return false;
    };
    if (m_pMainSequence &&
        matches(m_pMainSequence, std::min<int>(m_pMainSequence->GetPDSequenceStru().EffectsNum,
                                               m_pMainSequence->GetEffectCount())))
        return true;
    for (int i = 0; i < m_aInteractiveSequences.GetCount(); ++i) {
        const CPDSequence* pSeq = m_aInteractiveSequences[i];
        if (matches(pSeq, pSeq->GetEffectCount()))
            return true;
    }
    return false;
}

bool CPDTimeLine::NeedToRepairAnimateBackGround(const CPDEffect* pEffect, int nEffectIndex) const
{
    if (!pEffect || !m_pMainSequence || nEffectIndex < 1)
        return false;
    const tagPDEffect& e = pEffect->GetPDEffectStru();
    for (int i = 0; i < nEffectIndex; ++i) {
        const CPDEffect* p = m_pMainSequence->GetEffectAt(static_cast<uint16_t>(i));
        if (!p || p == pEffect)
            continue;
        const tagPDEffect& o = p->GetPDEffectStru();
        if (o.Shape == e.Shape && o.Paragraph != 0 && o.EffectType == e.EffectType &&
            o.EffectInformation.BuildByLevelEffect == 1 && o.EffectInformation.AnimateBackground == 0)
            return true;
    }
    return false;
}

void CPDTimeLine::RepairEffectsInformation()
{
    if (m_pMainSequence) {
        const int n = std::min<int>(m_pMainSequence->GetPDSequenceStru().EffectsNum, m_pMainSequence->GetEffectCount());
        for (int i = 0; i < n; ++i) {
            CPDEffect* p = m_pMainSequence->GetEffectAt(static_cast<uint16_t>(i));
            if (!p)
                continue;
            tagPDEffect r = p->GetPDEffectStru();
            tagPDEffectInformation& info = r.EffectInformation;
            if (r.Paragraph == 0 && info.AnimateBackground && info.BuildByLevelEffect == 0) {
                if (HasAnotherEffectWithSameID(p))
                    info.BuildByLevelEffect = 1;
                if (NeedToRepairAnimateBackGround(p, i)) {
                    info.AnimateBackground = 0;
                    info.BuildByLevelEffect = 0;
                }
            } else if (r.Paragraph != 0 && info.BuildByLevelEffect == 0) {
                info.BuildByLevelEffect = 1;
            }
            p->SetPDEffectStru(r);
        }
    }
    for (int s = 0; s < m_aInteractiveSequences.GetCount(); ++s) {
        CPDSequence* pSeq = m_aInteractiveSequences[s];
        const int n = std::min<int>(pSeq->GetPDSequenceStru().EffectsNum, pSeq->GetEffectCount());
        for (int i = 0; i < n; ++i) {
            CPDEffect* p = pSeq->GetEffectAt(static_cast<uint16_t>(i));
            if (!p)
                continue;
            tagPDEffect r = p->GetPDEffectStru();
            tagPDEffectInformation& info = r.EffectInformation;
            if (r.Paragraph == 0 && info.AnimateBackground && info.BuildByLevelEffect == 0 &&
                info.TextUnitEffect == 0 && HasAnotherEffectWithSameID(p))
                info.BuildByLevelEffect = 1;
            else if (r.Paragraph != 0 && info.BuildByLevelEffect == 0)
                info.BuildByLevelEffect = 1;
            p->SetPDEffectStru(r);
        }
    }
}

void CPDTimeLine::IntializeExtraBehaviors()
{
    if (m_pMainSequence) {
        const int n = std::min<int>(m_pMainSequence->GetPDSequenceStru().EffectsNum, m_pMainSequence->GetEffectCount());
        for (int i = 0; i < n; ++i) {
            CPDEffect* p = m_pMainSequence->GetEffectAt(static_cast<uint16_t>(i));
            if (p && p->GetAnimUnitCount() != 0)
                p->CreateExtraBehaviors();
        }
    }
    for (int s = 0; s < m_aInteractiveSequences.GetCount(); ++s) {
        CPDSequence* pSeq = m_aInteractiveSequences[s];
        for (int i = 0; i < pSeq->GetEffectCount(); ++i) {
            CPDEffect* p = pSeq->GetEffectAt(static_cast<uint16_t>(i));
            if (p && p->GetAnimUnitCount() != 0 && p->GetPDEffectStru().Paragraph != 0)
                p->CreateExtraBehaviors();
        }
    }
}

// ---------------------------------------------------------------- effect

void CPDEffect::DestroyExtraBehaviors()
{
    for (int i = 0; i < m_aExtraBehaviors.GetCount(); ++i)
        delete m_aExtraBehaviors[i];
    m_aExtraBehaviors.RemoveAll();
}

void CPDEffect::CreateExtraBehaviors()
{
    const uint32_t nUnits = GetAnimUnitCount();
    if (nUnits == 0)
        return;
    // A negative speed's pass counts as none: a negative delay would wrap
    // the copies' unsigned delays past the end of the tick count.
    int64_t nPass = std::max(0, CPDTimingHelper(m_struPDEffect.Timing).GetOneDuration());
    const double fUnitDelay = m_struPDEffect.EffectInformation.TextUnitDelay / 100.0;
    const int nBehaviors = m_aBehaviors.GetCount();
    for (uint32_t u = 1; u < nUnits; ++u) {
        int64_t nDelay = static_cast<int64_t>(std::llround(fUnitDelay * double(nPass) * double(u)));
        if (HasShapePass(m_struPDEffect))
            nDelay += nPass;
        for (int i = 0; i < nBehaviors; ++i) {
            const CPDAnimationBehavior* b = m_aBehaviors[i];
            if (!b)
                continue;
            CPDAnimationBehavior* c = b->Clone(u);
            if (!c)
                continue;
            tagPDTiming t = b->GetPDAnimationBehaviorStru().Timing;
            t.TriggerDelayTime = static_cast<uint32_t>(
                std::min<int64_t>(int64_t(t.TriggerDelayTime) + nDelay, int64_t(UINT32_MAX)));
            c->ResetTiming(t);
            if (!AddExtraBehavior(c))
                delete c;
        }
    }
    const uint8_t nKind = m_struPDEffect.EffectInformation.TextUnitEffect;
    if (nKind == 1 || nKind == 2)
        InitializeTextXP();
}

void CPDEffect::InitializeTextXP()
{
    const tagPDEffectInformation& info = m_struPDEffect.EffectInformation;
    if (info.TextUnitEffect != 1 && info.TextUnitEffect != 2)
        return;
    IPDAnimTarget* pTarget = PDAnimTargetOf(GetAnimObject());
    if (!pTarget)
        return;
    if (info.BuildByLevelEffect >= 1 && info.BuildByLevelEffect <= 6 && m_struPDEffect.Paragraph != 0)
        pTarget->InitializeTextXP(int32_t(m_struPDEffect.Paragraph) - 1, info.TextUnitEffect);
    else if (info.BuildByLevelEffect == 0)
        pTarget->InitializeTextXP(-1, info.TextUnitEffect);
}

void CPDEffect::InitializeVisibility(CPDTimeLine* pTimeLine)
{
    const uint8_t bVisible = IsInitialVisible() ? 1 : 0;
    for (int i = 0; i < CombinedCount(); ++i) {
        if (CPDAnimationBehavior* p = CombinedAt(i))
            p->InitializeVisibility(bVisible, pTimeLine);
    }
    InitializePosition(pTimeLine);
}

void CPDEffect::InitializePosition(CPDTimeLine*)
{
}

tagPDRect CPDEffect::GetCurDrawingRect()
{
    PDAnimObject* pObject = GetAnimObject();
    IPDAnimTarget* pTarget = PDAnimTargetOf(pObject);
    return pTarget ? pTarget->GetCurDrawingRectXP(pObject, 1) : tagPDRect{0, 0, 0, 0};
}

bool CPDEffect::Dim(CPDTimeLine* pTimeLine)
{
    if (m_bDimOrHideHandled)
        return false;
    m_bDimOrHideHandled = 1;
    PDAnimObject* pObject = GetAnimObject();
    IPDAnimTarget* pTarget = PDAnimTargetOf(pObject);
    if (!pTarget)
        return true;
    PDFreeMem(m_pstruPreColors);
    m_nPreColorsCount = 0;
    m_pstruPreColors = pTarget->GetCurColor(m_nPreColorsCount, kDimSlots, pObject);
    const PDColor oDim = m_struPDEffect.EffectInformation.Dim;
    pTarget->ResetColor(&oDim, 1, kDimSlots, pObject);
    if (pTimeLine) {
        const tagPDRect rc = pTarget->GetCurDrawingRectXP(pObject, 1);
        pTimeLine->AddOneDirtyRect(&rc);
    }
    return true;
}

bool CPDEffect::UnDim(CPDTimeLine* pTimeLine)
{
    if (!m_bDimOrHideHandled)
        return false;
    m_bDimOrHideHandled = 0;
    PDAnimObject* pObject = GetAnimObject();
    IPDAnimTarget* pTarget = PDAnimTargetOf(pObject);
    if (pTarget && m_pstruPreColors)
        pTarget->ResetColor(m_pstruPreColors, m_nPreColorsCount, kDimSlots, pObject);
    PDFreeMem(m_pstruPreColors);
    m_pstruPreColors = nullptr;
    m_nPreColorsCount = 0;
    if (pTarget && pTimeLine) {
        const tagPDRect rc = pTarget->GetCurDrawingRectXP(pObject, 1);
        pTimeLine->AddOneDirtyRect(&rc);
    }
    return true;
}

// ---------------------------------------------------------------- sequence

void CPDSequence::InitializeVisibility(CPDTimeLine* pTimeLine)
{
    for (int i = m_aEffects.GetCount() - 1; i >= 0; --i) {
        if (CPDEffect* p = m_aEffects[i])
            p->InitializeVisibility(pTimeLine);
    }
}

bool CPDSequence::AfterEffect(CPDEffect* pTriggerEffect, uint8_t bRedraw)
{
    const int nLast = m_aEffects.GetCount() - 1;
    int nEnd = nLast;
    if (pTriggerEffect)
        nEnd = pTriggerEffect->IsTriggeredWithPrevious() ? -1
                                                         : int32_t(pTriggerEffect->GetPDEffectStru().Index) - 1;
    nEnd = std::min(nEnd, nLast);
    if (nEnd < 0)
        return false;
    // From the group's first effect, by the number the document gives it.
    int nStart = nEnd;
    while (nStart >= 0 && (!m_aEffects[nStart] || m_aEffects[nStart]->IsTriggeredWithPrevious()))
        --nStart;
    if (nStart < 0) {
        nStart = 0;
    } else {
        const int nNumber = m_aEffects[nStart]->GetPDEffectStru().Index;
        if (nNumber > nEnd)
            return false;
        nStart = nNumber;
    }
    bool bChanged = false;
    for (int i = nStart; i <= nEnd; ++i) {
        CPDEffect* p = m_aEffects[i];
        if (!p)
            continue;
        const uint8_t n = p->GetPDEffectStru().EffectInformation.AfterEffect;
        if (n == kAfterDim)
            bChanged = p->Dim(m_pCPDTimeLine);
        else if (n == kAfterHideOnNext)
            bChanged = p->Hide(m_pCPDTimeLine);
    }
    if (bChanged && bRedraw && m_pCPDTimeLine)
        m_pCPDTimeLine->UpdateDirty();
    return bChanged;
}

bool CPDSequence::BeforeEffect(CPDEffect* pTriggerEffect, uint8_t bRedraw)
{
    const int nLast = m_aEffects.GetCount() - 1;
    int nStart = nLast;
    if (pTriggerEffect)
        nStart = pTriggerEffect->IsTriggeredWithPrevious() ? -1
                                                           : int32_t(pTriggerEffect->GetPDEffectStru().Index) - 1;
    nStart = std::min(nStart, nLast);
    bool bChanged = false;
    for (int i = nStart; i >= 0; --i) {
        CPDEffect* p = m_aEffects[i];
        if (!p)
            continue;
        const uint8_t n = p->GetPDEffectStru().EffectInformation.AfterEffect;
        if (n == kAfterDim)
            bChanged = p->UnDim(m_pCPDTimeLine);
        else if (n == kAfterHideOnNext)
            bChanged = p->UnHide(m_pCPDTimeLine);
        if (!p->IsTriggeredWithPrevious())
            break;
    }
    if (bChanged && bRedraw && m_pCPDTimeLine)
        m_pCPDTimeLine->UpdateDirty();
    return bChanged;
}
