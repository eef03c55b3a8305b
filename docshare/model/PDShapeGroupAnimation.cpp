// Animation steps and child steps of a shape group.
#include "docshare/model/PDShapeGroupAnimation.h"

#include "docshare/model/PDRandomDraw.h"

// Counts, plays and rewinds the animation steps of a shape group, and supplies the random numbers
// its effects draw. The group answers questions about its items, text box and settings through
// virtual calls; the step counts, the drawing choice and the playing loop here rest on those
// answers. Animating advances the current step, prepares the text box, then walks the child steps,
// while the current step and child step it sets decide what GetDrawFlag returns. Steps count from
// 1, and 0 means that nothing has been played yet.
const uint16_t aAnimationEntryEffect[PD_RANDOM_ENTRY_EFFECT_COUNT] = {
    0x0301, 0x0302, 0x0C01, 0x0C02, 0x0401, 0x0402, 0x0D0D, 0x0D0E, 0x0D0F, 0x0D10, 0x0F04,
    0x0601, 0x0D01, 0x0D02, 0x0D03, 0x0D04, 0x0D05, 0x0D06, 0x0D07, 0x0D08, 0x0D09, 0x0D0A,
    0x0D0B, 0x0D0C, 0x0901, 0x0902, 0x0E01, 0x0E02, 0x0E03, 0x0E04, 0x0D1D, 0x0D17, 0x0D18,
    0x0D19, 0x0D1A, 0x0D1B, 0x0A01, 0x0A02, 0x0A03, 0x0A04, 0x0A05, 0x0A06, 0x0A07, 0x0A08,
    0x0D1C, 0x0B01, 0x0B02, 0x0B03, 0x0B04, 0x0D11, 0x0D12, 0x0D13, 0x0D14, 0x0D15, 0x0D16,
};

namespace {

constexpr uint8_t kTextAsOneBlock = 16;

// Draws outside every scope: fixed, so they too come out the same on every
// run (none of the module's effects draws there).
CPDRandom g_oUnscoped;

// While set, this source replaces both the scoped generators and any generator handed to
// PDRandomFrom.
PFN_PDRandom g_pfRandom = nullptr;

}  // namespace

void PDSetRandomSource(PFN_PDRandom pfn) { g_pfRandom = pfn; }

int PDRandom()
{
    if (g_pfRandom)
        return g_pfRandom();
    CPDRandom* pRandom = CPDRandomScope::Current();
    return (pRandom ? *pRandom : g_oUnscoped).Next();
}

int PDRandomFrom(CPDRandom& oRandom)
{
    return g_pfRandom ? g_pfRandom() : oRandom.Next();
}

bool CPDShapeGroupAnimation::IsPureTextBoxAnimation()
{
    // The item test lets an empty group through, so the test for a first shape is what rejects it.
    return HasAnimationSettings() && GetItemCount() <= 1 && FirstItemHasShape() && FirstShapeHasTextBox() &&
           !FirstShapeIsVisibleFrame();
}

bool CPDShapeGroupAnimation::HasTextBoxAnimation()
{
    if (!HasAnimationSettings() || GetItemCount() > 1 || !FirstItemHasShape() || !FirstShapeHasTextBox())
        return false;
    const tagPDTextAnimation anim = GetTextAnimation();
    // With a visible frame that stays still, the text animates on its own whatever its level and
    // unit effects are.
    if (!IsPureTextBoxAnimation() && anim.AnimateBackground == 0)
        return true;
    // Text moving as one block without a unit effect is no separate text animation; the group then
    // plays as a whole in one step.
    return !(anim.TextLevelEffect == kTextAsOneBlock && anim.TextUnitEffect == 0);
}

bool CPDShapeGroupAnimation::DoesntAnimateAttachedShape()
{
    return HasTextBoxAnimation() && GetTextAnimation().AnimateBackground == 0;
}

bool CPDShapeGroupAnimation::IsAnimtingText()
{
    return HasAnimationSettings() && GetItemCount() <= 1 && HasTextBoxAnimation();
}

bool CPDShapeGroupAnimation::IsAnimtingShape()
{
    return HasAnimationSettings() && GetItemCount() <= 1 && HasTextBoxAnimation() && m_dwCurrentAnimatingStep == 1 &&
           m_dwCurrentAnimatingChildStep == 1 && !DoesntAnimateAttachedShape() && FirstShapeIsVisibleFrame();
}

bool CPDShapeGroupAnimation::IsAnimtingShapeGroup()
{
    if (HasAnimationSettings() && GetItemCount() <= 1) {
        GetAnimatingSteps();
        if (HasTextBoxAnimation())
            return false;
    }
    return true;
}

int CPDShapeGroupAnimation::BuildCurAnimInfo()
{
    // 1 means there was nothing to prepare; Animating takes 0 as a failure and ends the animation.
    if (!HasTextBoxAnimation() || !FirstShapeHasTextBox())
        return 1;
    return TextBoxBuildAnimInfo();
}

int CPDShapeGroupAnimation::ClearCurAnimInfo()
{
    if (!HasTextBoxAnimation() || !FirstShapeHasTextBox())
        return 1;
    return TextBoxClearAnimInfo();
}

uint32_t CPDShapeGroupAnimation::GetAnimatingSteps()
{
    // Zero stands for not yet counted. ResetAnimating keeps the cached count.
    if (m_dwAnimatingSteps)
        return m_dwAnimatingSteps;
    if (HasTextBoxAnimation()) {
        const tagPDTextAnimation anim = GetTextAnimation();
        uint32_t n = TextBoxAnimatingSteps(anim);
        // A visible animated frame takes a step before the text: 3 text steps become 4. For text
        // as one block the frame is a child step instead.
        if (anim.TextLevelEffect != kTextAsOneBlock && anim.AnimateBackground && FirstShapeIsVisibleFrame())
            ++n;
        m_dwAnimatingSteps = n;
    } else {
        m_dwAnimatingSteps = 1;
    }
    return m_dwAnimatingSteps;
}

uint32_t CPDShapeGroupAnimation::GetTextBoxAnimatingSteps()
{
    if (m_dwTextBoxAnimatingSteps)
        return m_dwTextBoxAnimatingSteps;
    m_dwTextBoxAnimatingSteps = HasTextBoxAnimation() ? TextBoxAnimatingSteps(GetTextAnimation()) : 0;
    return m_dwTextBoxAnimatingSteps;
}

uint32_t CPDShapeGroupAnimation::GetAnimatingChildSteps()
{
    if (!HasTextBoxAnimation() || !FirstItemHasShape() || !FirstShapeHasTextBox())
        return 1;
    const tagPDTextAnimation anim = GetTextAnimation();
    const bool bFrame = anim.AnimateBackground && FirstShapeIsVisibleFrame();
    if (anim.TextLevelEffect == kTextAsOneBlock)
        return TextBoxAnimatingChildSteps(m_dwCurrentAnimatingStep, anim) + (bFrame ? 1 : 0);
    // The first step belongs to the frame alone, so the text's child steps are not asked for.
    if (bFrame && m_dwCurrentAnimatingStep == 1)
        return 1;
    return TextBoxAnimatingChildSteps(m_dwCurrentAnimatingStep, anim);
}

void CPDShapeGroupAnimation::GotoAnimatingStepN(uint32_t nStep)
{
    // A step past the count is ignored and leaves the current one; 0 is accepted and means before
    // the first step.
    if (nStep <= GetAnimatingSteps())
        m_dwCurrentAnimatingStep = nStep;
}

void CPDShapeGroupAnimation::GotoAnimatingChildStepN(uint32_t nStep)
{
    if (nStep <= GetAnimatingChildSteps())
        m_dwCurrentAnimatingChildStep = nStep;
}

bool CPDShapeGroupAnimation::HasCompletedAllAnimatingSteps()
{
    return m_dwCurrentAnimatingStep >= GetAnimatingSteps();
}

bool CPDShapeGroupAnimation::HasCompletedAllAnimatingChildSteps()
{
    if (m_dwCurrentAnimatingChildStep < GetAnimatingChildSteps())
        return false;
    // Asking has a side effect: once the child steps are done, the counter starts again at 0.
    m_dwCurrentAnimatingChildStep = 0;
    return true;
}

uint8_t CPDShapeGroupAnimation::GetDrawFlag()
{
    if (!HasAnimationSettings() || m_bIsAnimatingOver || !HasTextBoxAnimation())
        return PD_DRAW_SHAPE | PD_DRAW_TEXT;
    if (IsPureTextBoxAnimation())
        return PD_DRAW_TEXT;
    if (!m_bInAnimating)
        return PD_DRAW_SHAPE | PD_DRAW_TEXT;
    // The frame is drawn only by the first child step of the first step; everything later is text.
    if (m_dwCurrentAnimatingStep > 1 || m_dwCurrentAnimatingChildStep > 1)
        return PD_DRAW_TEXT;
    if (DoesntAnimateAttachedShape())
        return PD_DRAW_TEXT;
    return PD_DRAW_SHAPE;
}

void CPDShapeGroupAnimation::Animating(PDGraphicContext* pGC, CPDWbPage* pPage, void* pView)
{
    if (!pGC || !pPage || !pView)
        return;
    SaveAllProperties();
    OnStepBegins(pPage, pView);
    m_bOverrideTimerTrigger = 0;
    m_bInAnimating = 1;
    m_bIsAnimatingOver = 0;
    // Must precede the calls below, since the child step count and the random seed read the new
    // step number.
    ++m_dwCurrentAnimatingStep;
    if (!BuildCurAnimInfo()) {
        m_bIsAnimatingOver = 1;
        return;
    }
    uint16_t nEffect = GetAnimatingEntryEffect();
    // The step's random choices (the effect of the random code, the cells
    // of a dissolve) depend on the page as the recording shows it, the
    // group and the step only.
    CPDRandomScope scope(PDRandomSeed({PD_RANDOM_ENTRY_EFFECT, PDPageRandomSeed(pPage), GetAnimationSeedID(),
                                       m_dwCurrentAnimatingStep, nEffect}));
    if (nEffect == PD_ENTRY_EFFECT_RANDOM) {
        // Drawn inside the scope, so the same page, group and step pick the same effect again
        // unless a source is installed. The sign is dropped because a negative remainder would
        // index before the table: -3 gives entry 3, 0x0C02.
        const int r = PDRandom();
        nEffect = aAnimationEntryEffect[(r < 0 ? -r : r) % PD_RANDOM_ENTRY_EFFECT_COUNT];
    }
    const uint32_t nChildSteps = GetAnimatingChildSteps();
    for (uint32_t k = 1; k <= nChildSteps; ++k) {
        // Set before the drawing call so that GetDrawFlag sees the child step being played.
        GotoAnimatingChildStepN(k);
        AnimateChildStep(nEffect, pGC, pPage, pView);
    }
    m_bInAnimating = 0;
    ClearCurAnimInfo();
    if (HasCompletedAllAnimatingSteps())
        m_bIsAnimatingOver = 1;
}

void CPDShapeGroupAnimation::ResetAnimating(CPDWbPage* pPage)
{
    UnDimGroup(pPage);
    UnHideGroup(pPage);
    m_bInAnimating = 0;
    m_bIsAnimatingOver = 0;
    m_dwCurrentAnimatingStep = 0;
    m_dwCurrentAnimatingChildStep = 0;
    m_bOverrideTimerTrigger = 0;
}

bool CPDShapeGroupAnimation::BackOneStep(CPDWbPage*)
{
    // Kept first because ResetAnimating clears the counter; from step 3 of 4 the group returns to
    // step 2.
    const uint32_t s = m_dwCurrentAnimatingStep;
    if (GetAnimatingSteps() < 2 || s == 0)
        return false;
    ResetAnimating(nullptr);
    GotoAnimatingStepN(s - 1);
    return true;
}

void CPDShapeGroupAnimation::GotoBeforeLastStepAnimating(CPDWbPage*)
{
    ResetAnimating(nullptr);
    // With 4 steps the group stands at 3, so the next Animating plays the last one; with a single
    // step it stands at 0.
    GotoAnimatingStepN(GetAnimatingSteps() - 1);
}
