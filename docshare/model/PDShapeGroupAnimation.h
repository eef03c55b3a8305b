// How a shape group counts and plays its animation steps: a group whose
// single shape holds text may animate it paragraph by paragraph or unit by
// unit, so a step has child steps, and the shape's frame may be animated as
// an extra step or left out. The group supplies the facts (its settings,
// its first shape and text box, the renderer's step player); this class
// keeps where the animation stands.
#pragma once

#include "docshare/format/PDFormatObjects.h"
#include "docshare/object/PDObject.h"

#include <cstdint>

class CPDWbPage;

// The entry effect that asks for a random one of the table.
constexpr uint16_t PD_ENTRY_EFFECT_RANDOM = 513;
constexpr int PD_RANDOM_ENTRY_EFFECT_COUNT = 55;
extern const uint16_t aAnimationEntryEffect[PD_RANDOM_ENTRY_EFFECT_COUNT];

// The random source of the entry effects, slide transitions and filter
// masks: the generator of the innermost random scope (PDRandomDraw.h),
// seeded by what the recording holds, unless replaced (for tests; null
// restores it).
typedef int (*PFN_PDRandom)();
void PDSetRandomSource(PFN_PDRandom pfn);
// The next number of that source, 0 to 2^31 - 1.
int PDRandom();
class CPDRandom;
// The next number of the generator, unless the source is replaced.
int PDRandomFrom(CPDRandom& oRandom);

// Draw flags of GetDrawFlag.
constexpr uint8_t PD_DRAW_SHAPE = 1;
constexpr uint8_t PD_DRAW_TEXT = 2;

class CPDShapeGroupAnimation {
public:
    virtual ~CPDShapeGroupAnimation() = default;

    bool IsPureTextBoxAnimation();
    bool HasTextBoxAnimation();
    bool DoesntAnimateAttachedShape();
    bool IsAnimtingText();
    bool IsAnimtingShape();
    bool IsAnimtingShapeGroup();
    bool IsAnimating() const { return m_bInAnimating != 0; }
    bool IsAnimatingOver() const { return m_bIsAnimatingOver != 0; }

    // 1 when there is no text-box animation or no text box.
    int BuildCurAnimInfo();
    int ClearCurAnimInfo();

    uint32_t GetAnimatingSteps();
    uint32_t GetTextBoxAnimatingSteps();
    uint32_t GetAnimatingChildSteps();
    uint32_t GetCurAnimatingStep() const { return m_dwCurrentAnimatingStep; }
    uint32_t GetCurrentAnimatingStep() const { return m_dwCurrentAnimatingStep; }
    uint32_t GetCurrentAnimatingChildStep() const { return m_dwCurrentAnimatingChildStep; }
    void GotoAnimatingStepN(uint32_t nStep);
    void GotoAnimatingChildStepN(uint32_t nStep);
    bool HasCompletedAllAnimatingSteps();
    bool HasCompletedAllAnimatingChildSteps();
    // PD_DRAW_SHAPE and PD_DRAW_TEXT: what of the group the current step
    // shows. A frame of the animation engine that draws only some parts
    // names them (SetDrawParts); the shapes draw what both allow.
    uint8_t GetDrawFlag();
    void SetDrawParts(uint8_t nParts) { m_nDrawParts = nParts; }
    uint8_t GetDrawParts() const { return m_nDrawParts; }

    // Plays one step; nothing unless all three are given.
    void Animating(PDGraphicContext* pGC, CPDWbPage* pPage, void* pView);
    void ResetAnimating(CPDWbPage* pPage);
    bool BackOneStep(CPDWbPage* pPage);
    void GotoBeforeLastStepAnimating(CPDWbPage* pPage);
    // Marks the animation over without playing it; a step under way and a
    // timer override end with it.
    void DisableAnimating()
    {
        m_bInAnimating = 0;
        m_bOverrideTimerTrigger = 0;
        m_bIsAnimatingOver = 1;
    }
    void OverrideTimerTigger() { m_bOverrideTimerTrigger = 1; }
    bool IsTimerTriggerOverrided() const { return m_bOverrideTimerTrigger != 0; }

protected:
    // The group's facts.
    virtual bool HasAnimationSettings() = 0;
    virtual int GetItemCount() = 0;
    // The first item has a shape, and that shape a text box.
    virtual bool FirstItemHasShape() = 0;
    virtual bool FirstShapeHasTextBox() = 0;
    virtual bool FirstShapeIsVisibleFrame() = 0;
    virtual tagPDTextAnimation GetTextAnimation() = 0;
    virtual uint16_t GetAnimatingEntryEffect() = 0;
    // What tells the group from the page's others in the seed of its
    // random choices (its object id).
    virtual uint32_t GetAnimationSeedID() { return 0; }
    // The animated text box's counts and its per-step layout.
    virtual uint32_t TextBoxAnimatingSteps(const tagPDTextAnimation& anim) = 0;
    virtual uint32_t TextBoxAnimatingChildSteps(uint32_t nCurrentStep, const tagPDTextAnimation& anim) = 0;
    virtual int TextBoxBuildAnimInfo() = 0;
    virtual int TextBoxClearAnimInfo() = 0;
    // Saves the group's, shapes' and text's properties before a step.
    virtual void SaveAllProperties() = 0;
    // The page is told that a step begins.
    virtual void OnStepBegins(CPDWbPage* pPage, void* pView) = 0;
    // The renderer plays the current child step's frames.
    virtual void AnimateChildStep(uint16_t nEntryEffect, PDGraphicContext* pGC, CPDWbPage* pPage, void* pView) = 0;
    virtual void UnDimGroup(CPDWbPage* pPage) = 0;
    virtual void UnHideGroup(CPDWbPage* pPage) = 0;

    uint8_t m_bInAnimating = 0;
    uint8_t m_bIsAnimatingOver = 0;
    uint32_t m_dwAnimatingSteps = 0;
    uint32_t m_dwTextBoxAnimatingSteps = 0;
    uint32_t m_dwCurrentAnimatingStep = 0;
    uint32_t m_dwCurrentAnimatingChildStep = 0;
    uint8_t m_bOverrideTimerTrigger = 0;

private:
    uint8_t m_nDrawParts = PD_DRAW_SHAPE | PD_DRAW_TEXT;
};
