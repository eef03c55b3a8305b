// What a page asks of the shape groups it draws and animates. The page keeps
// its z-order, animation and notes lists as these; a group object of the
// page's tables takes part once it offers them.
#pragma once

#include "docshare/object/PDObject.h"

#include <cstdint>

class CPDWbPage;

class IPDPageShapeGroup {
public:
    virtual ~IPDPageShapeGroup() = default;

    // The object the group is, for its id and tables.
    virtual CPDIDObject* GetPageObject() = 0;

    // Drawing.
    virtual bool IsVisible() = 0;
    virtual uint32_t GetZOrder() = 0;
    // The z-order position of the group's record.
    virtual uint16_t GetZOrderPosition() = 0;
    virtual void Draw(PDGraphicContext* pGC, uint8_t bShowAllShapeGroups, CPDWbPage* pPage) = 0;
    // The display bounds (twips): the whole group's, or (bWhole 0) only
    // what the current step of a group building its text shows.
    virtual PDRect GetDisplayBoundRect(uint8_t bWhole) = 0;
    virtual PDRect GetNormalBoundRect() = 0;
    // A shape of the group has a solid fill with some transparency.
    virtual bool HasTransparentSolidFill() = 0;

    // Animation settings.
    virtual bool HasAnimationSettings() = 0;
    virtual uint32_t GetAnimationOrder() = 0;
    virtual uint16_t GetAnimatingEntryEffect() = 0;
    // 1 hide when over, 2 dim when the next group starts, 3 hide then.
    virtual uint8_t GetAfterEffect() = 0;
    // The group starts by its timer (advance mode 2).
    virtual bool IsTimerTriggered() = 0;
    virtual bool TimerTrigAnimation(uint32_t dwLastStepEnd, uint32_t dwNow) = 0;
    virtual void OverrideTimerTigger() = 0;

    // Steps.
    virtual uint32_t GetAnimatingSteps() = 0;
    virtual uint32_t GetCurAnimatingStep() = 0;
    virtual uint32_t GetAnimatingChildSteps() = 0;
    virtual uint32_t GetCurrentAnimatingChildStep() = 0;
    virtual void GotoAnimatingStepN(uint32_t nStep) = 0;
    virtual void GotoBeforeLastStepAnimating(CPDWbPage* pPage) = 0;
    virtual bool BackOneStep(CPDWbPage* pPage) = 0;
    virtual void ResetAnimating(CPDWbPage* pPage) = 0;
    virtual void DisableAnimating() = 0;
    virtual bool IsAnimating() = 0;
    virtual bool IsAnimatingOver() = 0;
    // Plays the next step into the context; the page's frame callbacks run.
    virtual void Animating(PDGraphicContext* pGC, CPDWbPage* pPage, void* pView) = 0;

    // Input.
    virtual bool DoesNeedMouseClick() = 0;
    // Whether the click was taken for a page action.
    virtual bool OnMouseClickAboveShape(CPDWbPage* pPage, void* pView) = 0;
    virtual void Highlight() = 0;
    virtual void Unhighlight() = 0;
    // The group's quick-start tags: whether it has any, and an event for
    // them (1 click, 3 pointer enters, 4 leaves, 5 moves within).
    virtual bool HasTags() = 0;
    virtual void OnTagEvent(int nEvent, WPARAM wParam, LPARAM lParam) = 0;
    // Quick-start control properties (1 status, 2 URL, 3 check, 4 visible,
    // 5 tool tip, 6 highlight); true when the group answered.
    virtual bool ZpSetProperty(const wchar_t* lpName, int eOption, void* pValue) = 0;
    virtual bool ZpGetProperty(const wchar_t* lpName, int eOption, void* pValue) = 0;

    // After-effects. Dimming takes the document's current page.
    virtual void Dim() = 0;
    virtual void UnDim(CPDWbPage* pPage) = 0;
    virtual void Hide(CPDWbPage* pPage) = 0;
    virtual void UnHide(CPDWbPage* pPage) = 0;
};
