// A shape group for the page's tests: it counts its steps like the real
// ones, plays a step through the page's frame callbacks, and records its
// input and tag events.
#pragma once

#include "docshare/model/PDGCEngine.h"
#include "docshare/object/PDObject.h"
#include "docshare/model/PDPageShapeGroup.h"
#include "docshare/model/PDWbPage.h"

#include <vector>

// Its state is public, so a test sets a field such as m_fill, m_bounds or m_clicks directly and
// reads back counters and logs. Playing runs through Animating, which advances m_cur until it
// reaches m_steps and then raises m_over; ResetAnimating takes both back to the start. Dimming and
// hiding only set flags: Draw looks at neither, so the caller has to ask IsVisible first.
class FakeGroup : public CPDCarriedObject, public IPDPageShapeGroup {
public:
    FakeGroup(DWORD id, uint32_t order, uint32_t steps, uint8_t afterEffect, bool timer, uint16_t zpos)
        : m_order(order), m_steps(steps), m_after(afterEffect), m_timer(timer), m_zpos(zpos)
    {
        SetObjectType(80);
        SetObjectID(id);
    }
    using CPDCarriedObject::Draw;
    CPDIDObject* GetPageObject() override { return this; }
    bool IsVisible() override { return !m_hidden; }
    uint32_t GetZOrder() override { return m_zpos; }
    uint16_t GetZOrderPosition() override { return m_zpos; }
    // Both overloads end in the one below, so m_draws counts a draw whichever way it came.
    void Draw(PDGraphicContext* pGC, uint8_t, CPDWbPage*) override { Draw(pGC, nullptr); }
    // Fills its bounds (device pixels) with its colour when it has one.
    void Draw(PDGraphicContext* pGC, IPDPageContext*) override
    {
        ++m_draws;
        if (m_fill) {
            PDColor c = {uint8_t(m_fill >> 16), uint8_t(m_fill >> 8), uint8_t(m_fill)};
            SolidFill(pGC, &c, &m_bounds);
        }
    }
    PDRect GetDisplayBoundRect(uint8_t) override { return m_bounds; }
    PDRect GetNormalBoundRect() override { return m_bounds; }
    bool HasTransparentSolidFill() override { return m_transparent; }
    bool HasAnimationSettings() override { return m_steps != 0; }
    uint32_t GetAnimationOrder() override { return m_order; }
    uint16_t GetAnimatingEntryEffect() override { return m_effect; }
    uint8_t GetAfterEffect() override { return m_after; }
    bool IsTimerTriggered() override { return m_timer && !m_override; }
    // The difference is unsigned, so it stays right when the tick count wraps: last 0xFFFFFF00 and
    // now 0x100 give 512, which is due.
    bool TimerTrigAnimation(uint32_t last, uint32_t now) override { return IsTimerTriggered() && now - last >= 500; }
    void OverrideTimerTigger() override { m_override = true; }
    uint32_t GetAnimatingSteps() override { return m_steps; }
    uint32_t GetCurAnimatingStep() override { return m_cur; }
    uint32_t GetAnimatingChildSteps() override { return 1; }
    uint32_t GetCurrentAnimatingChildStep() override { return 1; }
    void GotoAnimatingStepN(uint32_t n) override
    {
        // A step past the end is ignored and m_cur keeps its value. Landing on m_steps itself does
        // not set m_over.
        if (n <= m_steps)
            m_cur = n;
    }
    void GotoBeforeLastStepAnimating(CPDWbPage*) override
    {
        ResetAnimating(nullptr);
        // With 3 steps this lands on 2. With none, the subtraction wraps to the largest uint32_t,
        // the range check refuses it and m_cur stays 0.
        GotoAnimatingStepN(m_steps - 1);
    }
    bool BackOneStep(CPDWbPage*) override
    {
        if (m_steps < 2 || m_cur == 0)
            return false;
        // Saved first because the reset clears m_cur: from step 3 the group goes to 0 and then to
        // 2. The reset also drops a timer override.
        const uint32_t s = m_cur;
        ResetAnimating(nullptr);
        GotoAnimatingStepN(s - 1);
        return true;
    }
    void ResetAnimating(CPDWbPage*) override
    {
        m_dimmed = m_hidden = false;
        m_over = false;
        m_cur = 0;
        m_override = false;
    }
    void DisableAnimating() override { m_over = true; }
    bool IsAnimating() override { return false; }
    bool IsAnimatingOver() override { return m_over; }
    void Animating(PDGraphicContext*, CPDWbPage* pPage, void* pView) override
    {
        // The page is called while m_cur still holds the previous step, and after the step with
        // the new one. m_over is raised only after the second callback, so during the last step's
        // callback the group does not yet report that it is over.
        pPage->OnBeforeAnimatingOneStepCallback(this, nullptr, pView, 0);
        ++m_cur;
        ++m_played;
        PDRect rc = {0, 0, 100, 100};
        pPage->OnAfterAnimatingOneStepCallback(this, &rc, pView, 6);
        if (m_cur >= m_steps)
            m_over = true;
    }
    bool DoesNeedMouseClick() override { return m_clicks; }
    // The click is counted even when m_clickTaken makes the group refuse it.
    bool OnMouseClickAboveShape(CPDWbPage*, void*) override { return ++m_clicked, m_clickTaken; }
    void Highlight() override { m_highlighted = true; }
    void Unhighlight() override { m_highlighted = false; }
    bool HasTags() override { return m_tags; }
    void OnTagEvent(int nEvent, WPARAM, LPARAM lParam) override
    {
        tagEvents.push_back(nEvent);
        tagParams.push_back(lParam);
    }
    // Notes each option set with a byte value and that value.
    bool ZpSetProperty(const wchar_t*, int eOption, void* pValue) override
    {
        if (pValue) {
            m_zpValues.push_back(eOption);
            m_zpValues.push_back(*static_cast<const uint8_t*>(pValue));
        }
        return eOption == m_zpOption;
    }
    bool ZpGetProperty(const wchar_t*, int eOption, void*) override { return eOption == m_zpOption; }
    void Dim() override { m_dimmed = true; }
    void UnDim(CPDWbPage*) override { m_dimmed = false; }
    void Hide(CPDWbPage*) override { m_hidden = true; }
    void UnHide(CPDWbPage*) override { m_hidden = false; }

    uint32_t m_order, m_steps;
    uint8_t m_after;
    bool m_timer;
    uint16_t m_zpos;
    uint32_t m_cur = 0;
    bool m_over = false, m_dimmed = false, m_hidden = false, m_override = false;
    int m_played = 0;
    bool m_clicks = false, m_tags = false, m_highlighted = false;
    // Whether a click is taken for the group's action.
    bool m_clickTaken = true;
    int m_clicked = 0, m_zpOption = 0;
    std::vector<int> m_zpValues;
    PDRect m_bounds = {0, 0, 100, 100};
    // Colour as 0xRRGGBB; 0 means no fill, so black cannot be painted.
    uint32_t m_fill = 0;
    int m_draws = 0;
    bool m_transparent = false;
    uint16_t m_effect = 0;
    std::vector<int> tagEvents;
    std::vector<LPARAM> tagParams;
};

