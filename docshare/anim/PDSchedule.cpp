// Playing a sequence in steps: a step starts with a click, a trigger shape
// or the page's start and takes in the effects that run with it or right
// after it. The start and end tests of an effect, what follows when a step
// is over (the next after-previous step, effects repeating until the end of
// the slide, the automatic advance), the next-click index, pausing, and the
// timeline's registry of animated parts with its dirty-rectangle merge.
#include "docshare/anim/PDTimeLine.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/Region.h"
#include "docshare/model/PDAnnotTurned.h"
#include "docshare/model/PDApp.h"
#include "docshare/model/PDFrameSync.h"
#include "docshare/object/PDDoc.h"
#include "docshare/model/PDPageShapeGroup.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace {

// An after-previous step that starts more than this many ms before now is
// caught up at once.
constexpr int32_t kStartedBehind = 100;

// Automatic advance: the time a page shows after its effects, and between
// two clicks.
constexpr int32_t kAdvanceTail = 6000;
constexpr int32_t kAdvancePerClick = 2000;
// Pending rectangles beyond which they are merged.
constexpr int kMaxSeparateRects = 9;

// Wider than RepeatsUntilEnd: a RepeatCount of -1 counts here as well. Neither kind has an end of
// its own, so code that computes an end has to ask this; only the until-end kind is carried into
// later steps by RepeatUntilEndOfSlide.
bool RepeatsUntilNextClickOrEnd(const CPDEffect& e)
{
    const int32_t n = e.GetPDEffectStru().Timing.RepeatCount;
    return n == -1 || n == PD_REPEAT_UNTIL_END_OF_SLIDE;
}

bool RepeatsUntilEnd(const CPDEffect& e)
{
    return e.GetPDEffectStru().Timing.RepeatCount == PD_REPEAT_UNTIL_END_OF_SLIDE;
}

bool IsIndefinite(const CPDEffect& e)
{
    return e.GetPDEffectStru().Timing.Duration == PD_INDEFINITE_DURATION;
}

uint32_t ZOrderOf(const PDAnimObject* p)
{
    auto* pGroup = dynamic_cast<IPDPageShapeGroup*>(static_cast<CPDIDObject*>(p->pShapeGroup));
    return pGroup ? pGroup->GetZOrder() : 0;
}

// Clamps instead of cutting off the high bits: 40000 becomes 32767, where a plain cast would give
// -25536 and turn the rectangle inside out.
int16_t Clip16(int32_t n)
{
    return static_cast<int16_t>(std::clamp<int32_t>(n, INT16_MIN, INT16_MAX));
}

}  // namespace

// ---------------------------------------------------------------- effect

uint8_t CPDEffect::TimerTrigAnimation(uint32_t nPersistTime)
{
    // An effect under way or already played is not started a second time, so 1 comes back just on
    // the tick that starts it.
    if (m_bIsInAnimating || m_bIsAnimated)
        return 0;
    m_bIsInAnimating = nPersistTime >= m_struPDEffect.Timing.TriggerDelayTime ? 1 : 0;
    return m_bIsInAnimating;
}

// Tells whether the current pass is over at nPersistTime, which includes the trigger delay. The
// two output flags are set to 1 here but not cleared, so the caller has to clear them before the
// call. bHasMoreEffect means that another pass follows and that m_nRepeatIndex has already moved
// on to it.
uint8_t CPDEffect::TimerEndAnimation(uint32_t nPersistTime, uint8_t& bHasMoreEffect, uint8_t& bNextIsReverse)
{
    if (m_bIsAnimated)
        return 0;
    // Sums in 64 bits: passes of effects without end run past 32 bits.
    const int64_t t = nPersistTime;
    const int64_t nStart = m_struPDEffect.Timing.TriggerDelayTime;
    const int64_t nOne = GetOneDuration();
    const int64_t nTotal = GetTotalDuration(0);
    // The delay is taken once and not per pass: with a delay of 500, a pass of 1000 and
    // m_nRepeatIndex at 1 the second pass ends at 500 + 1000 * 2 = 2500.
    const int64_t nPassEnd = nStart + nOne * (int64_t(m_nRepeatIndex) + 1);
    const bool bOpenEnded = RepeatsUntilNextClickOrEnd(*this);
    // An effect without end is measured by its passes alone; for the others the total can come
    // first and cut the last pass short.
    const bool bEnded = bOpenEnded ? t >= nPassEnd : (t >= nStart + nTotal || t >= nPassEnd);
    if (!bEnded)
        return 0;
    if (!bOpenEnded && int64_t(m_nRepeatIndex) + 1 >= GetTotalRepeatCount())
        return 1;
    bHasMoreEffect = 1;
    ++m_nRepeatIndex;
    // The index has been raised already, so odd passes run backwards: pass 0 forward, pass 1
    // reverse, pass 2 forward.
    if (m_struPDEffect.Timing.AutoReverse && (m_nRepeatIndex & 1))
        bNextIsReverse = 1;
    return 1;
}

// Moves the start ticks forward by the length of a pause, so that the time played stays the same:
// a start at 4000 seen at 5000 has run 1000, and after a delay of 3000 the start at 7000 seen at
// 8000 still has.
void CPDEffect::DelayTriggerTick(uint32_t nDelayDuration)
{
    m_nTriggerTick += nDelayDuration;
    for (int i = 0; i < CombinedCount(); ++i) {
        if (CPDAnimationBehavior* p = CombinedAt(i))
            p->DelayTriggerTick(nDelayDuration);
    }
}

void CPDEffect::AddAnimObjects(CPDTimeLine* pTimeLine)
{
    for (int i = 0; pTimeLine && i < CombinedCount(); ++i) {
        if (CPDAnimationBehavior* p = CombinedAt(i))
            pTimeLine->AddOneAnimObject(p->GetAnimObject());
    }
}

void CPDEffect::RemoveAnimObjects(CPDTimeLine* pTimeLine)
{
    for (int i = 0; pTimeLine && i < CombinedCount(); ++i) {
        if (CPDAnimationBehavior* p = CombinedAt(i))
            pTimeLine->RemoveOneAnimObject(p->GetAnimObject());
    }
}

// ---------------------------------------------------------------- sequence

int CPDSequence::IndexOf(const CPDEffect* pEffect) const
{
    return m_aEffects.GetIndex(const_cast<CPDEffect*>(pEffect));
}

CPDEffect* CPDSequence::GetNextEffect(const CPDEffect* pCurrentEffect) const
{
    if (!pCurrentEffect)
        return nullptr;
    const int i = IndexOf(pCurrentEffect);
    return i >= 0 && i + 1 < m_aEffects.GetCount() ? m_aEffects[i + 1] : nullptr;
}

// The step's list holds its own effects first and the ones carried over at the tail,
// m_nRepeatingEffectsCount of them. With 5 entries and 2 carried over the last own one is at index
// 2; with carried ones only the result is null.
CPDEffect* CPDSequence::LastOwnInTriggerEffect() const
{
    const int nOwn = m_aInTriggerEffects.GetCount() - m_nRepeatingEffectsCount;
    return nOwn > 0 ? m_aInTriggerEffects[nOwn - 1] : nullptr;
}

void CPDSequence::DelayTriggerTick(uint32_t nDelayDuration)
{
    m_nTriggerTick += nDelayDuration;
    for (int i = 0; i < m_aInTriggerEffects.GetCount(); ++i) {
        if (CPDEffect* p = m_aInTriggerEffects[i])
            p->DelayTriggerTick(nDelayDuration);
    }
}

// Searches after the current index, so calling it again moves on by one click effect. From -1 the
// search starts at 0; the effect count as a result means that no click is left.
void CPDSequence::SetNextToClickEffectIndex()
{
    const int nCount = m_aEffects.GetCount();
    int i = std::max(m_nNextToClickEffectIndex + 1, 0);
    while (i < nCount && !(m_aEffects[i] && m_aEffects[i]->IsTriggeredOnClick()))
        ++i;
    SetNextToClickEffectIndex(std::min(i, nCount));
}

// Steps back to the nearest click effect before the current index; from 0 or below it goes to -1,
// the state before the first effect.
void CPDSequence::SetPreviousToClickEffectIndex()
{
    const int nCurrent = std::min(m_nNextToClickEffectIndex, m_aEffects.GetCount());
    if (nCurrent <= 0) {
        SetNextToClickEffectIndex(-1);
        return;
    }
    for (int i = nCurrent - 1; i >= 0; --i) {
        if (m_aEffects[i] && m_aEffects[i]->IsTriggeredOnClick()) {
            SetNextToClickEffectIndex(i);
            return;
        }
    }
    // No effect before the current index waits for a click, so the first one is made to, or
    // stepping back would have no place to stop. nCurrent is above 0 here, so entry 0 exists.
    if (m_aEffects[0])
        m_aEffects[0]->ChangeTriggerToOnClick();
    SetNextToClickEffectIndex(0);
}

bool CPDSequence::AddOneActiveEffect(CPDEffect* pEffect)
{
    if (!pEffect || !m_aActiveEffects.Add(pEffect))
        return false;
    if (m_pCPDTimeLine)
        m_pCPDTimeLine->RecordEffectStatus(pEffect, this, PD_RECORD_ADD, 0);
    return true;
}

void CPDSequence::RemoveOneActiveEffect(CPDEffect* pEffect)
{
    m_aActiveEffects.Remove(pEffect);
}

// Drops the step but keeps m_nNextToClickEffectIndex, so the sequence stays at its place and can
// go on with the next click.
void CPDSequence::FinishAnimating(uint8_t bFinishChild)
{
    m_aInTriggerEffects.RemoveAll();
    m_aActiveEffects.RemoveAll();
    m_nTriggerTick = 0;
    m_nActivedEffectCount = 0;
    m_bIsInAnimating = 0;
    for (int i = 0; bFinishChild && i < m_aEffects.GetCount(); ++i) {
        if (CPDEffect* p = m_aEffects[i])
            p->ResetAnimating(1);
    }
}

void CPDSequence::ResetAnimating(uint8_t bResetChild)
{
    m_aInTriggerEffects.RemoveAll();
    m_aActiveEffects.RemoveAll();
    // Empty lists carry nothing over: a count left would make the next
    // step's own effects a negative number.
    m_nRepeatingEffectsCount = 0;
    m_nTriggerTick = 0;
    m_nActivedEffectCount = 0;
    // With the step gone the sequence no longer plays one.
    m_bIsInAnimating = 0;
    // Set directly and not through SetNextToClickEffectIndex, so this jump is not recorded in the
    // animation context.
    if (m_pCPDTimeLine && m_pCPDTimeLine->IsPlaybackMode())
        m_nNextToClickEffectIndex = -1;
    for (int i = 0; bResetChild && i < m_aEffects.GetCount(); ++i) {
        if (CPDEffect* p = m_aEffects[i])
            p->ResetAnimating(1);
    }
}

void CPDSequence::FinishAllAnimating()
{
    if (m_bAutoAnimationState && m_nNextToClickEffectIndex == m_aEffects.GetCount() && m_pCPDTimeLine)
        m_pCPDTimeLine->AdjustAdvanceRemaining(5);
}

void CPDSequence::EnableAutoAnimationTimer(uint8_t bEnable, uint32_t nTickCount)
{
    if (!m_bAutoAnimationState)
        return;
    m_bIsAutoAnimationTimerEnabled = bEnable;
    m_nAutoAnimationTriggerTick = nTickCount;
}

// Clearing m_bAutoAnimationState keeps the timer off afterwards: EnableAutoAnimationTimer and
// Determine both test that flag before they start it.
void CPDSequence::StopAutoAnimation()
{
    m_bIsAutoAnimationTimerEnabled = 0;
    m_nAutoAnimationTriggerTick = 0;
    m_bAutoAnimationState = 0;
}

// Adds up delay and total duration of the effects with trigger type 1 or 3, a gap before each
// later type 1 effect, and the tail. Two type 1 effects without delay lasting 1000 each give 1000
// + 2000 + 1000 + 6000 = 10000. With no effect left from the starting index the result is 0,
// without even the tail.
int32_t CPDSequence::GetAutoAnimationDuration(uint8_t bInitial)
{
    const int nCount = m_aEffects.GetCount();
    const int nStart = bInitial ? std::max(m_nNextToClickEffectIndex, 0) : 0;
    if (nStart >= nCount)
        return 0;
    int64_t nSum = 0;
    for (int i = nStart; i < nCount; ++i) {
        CPDEffect* p = m_aEffects[i];
        if (!p)
            continue;
        const uint8_t nTrigger = p->GetPDEffectStru().Timing.TriggerType;
        if (nTrigger == 1 || nTrigger == 3)
            nSum += int64_t(p->GetPDEffectStru().Timing.TriggerDelayTime) + p->GetTotalDuration(1);
        if (i > nStart && nTrigger == 1)
            nSum += kAdvancePerClick;
    }
    return static_cast<int32_t>(std::min<int64_t>(nSum + kAdvanceTail, INT32_MAX));
}

// Tells whether the after-previous effect behind the step may start although the step has not
// ended by count. That needs an indefinite effect or one repeating until the end among the step's
// own; with ordinary effects alone the answer is false and Determine goes by
// m_nActivedEffectCount.
bool CPDSequence::StartAfterPreviousEffect()
{
    const int nOwn = m_aInTriggerEffects.GetCount() - m_nRepeatingEffectsCount;
    if (nOwn <= 0)
        return false;
    const CPDEffect* pNext = GetNextEffect(m_aInTriggerEffects[nOwn - 1]);
    if (!pNext || !pNext->IsTriggeredAfterPrevious())
        return false;
    // Unsigned subtraction gives the right elapsed time even when the tick counter has wrapped in
    // between.
    const uint32_t nElapsed = PDGetTickCount() - m_nTriggerTick;
    bool bIndefinite = false, bRepeating = false, bOrdinary = false;
    uint32_t nLongest = 0;
    for (int i = 0; i < nOwn; ++i) {
        const CPDEffect* p = m_aInTriggerEffects[i];
        if (!p)
            continue;
        const uint32_t nDuration = p->GetPDEffectStru().Timing.Duration;
        if (IsIndefinite(*p)) {
            bIndefinite = true;
        } else if (RepeatsUntilEnd(*p)) {
            bRepeating = true;
            nLongest = std::max(nLongest, nDuration);
        } else {
            if (!p->IsAnimated() || nElapsed < nDuration)
                return false;
            bOrdinary = true;
        }
    }
    // The longest pass must be exceeded, not just reached: at a duration of 2000 the answer turns
    // true at 2001. EarlyStartOfNext adds 1 to match this.
    if (bRepeating)
        return static_cast<int32_t>(nLongest) < static_cast<int32_t>(nElapsed);
    if (!bIndefinite)
        return false;
    return bOrdinary ? static_cast<int32_t>(nElapsed) > 0 : true;
}

void CPDSequence::RestartCarriedOver()
{
    // Effects repeating until the end start again with the new step.
    for (int i = 0; i < m_aInTriggerEffects.GetCount(); ++i) {
        CPDEffect* p = m_aInTriggerEffects[i];
        if (p && RepeatsUntilEnd(*p))
            m_aActiveEffects.Remove(p);
    }
}

uint32_t CPDSequence::EndOfGroup(int nOwn)
{
    // Where the group's last effect ended, not later than now: a group
    // that came after its time (its start made as at its record's time
    // after a jump) hands the time on to the group after it.
    const uint32_t nNow = PDGetTickCount();
    int64_t nLength = 0;
    for (int i = 0; i < nOwn; ++i) {
        CPDEffect* p = m_aInTriggerEffects[i];
        if (!p)
            continue;
        if (IsIndefinite(*p) || RepeatsUntilNextClickOrEnd(*p))
            return nNow;
        // Effects of a group run side by side, so the longest counts. A start at 1000 with a delay
        // of 200 and a total of 500 ends at 1700; seen at 1650 the result is 1650.
        nLength = std::max<int64_t>(nLength, int64_t(p->GetPDEffectStru().Timing.TriggerDelayTime) +
                                                 p->GetTotalDuration(0));
    }
    const uint32_t nEnd = m_nTriggerTick + uint32_t(std::min<int64_t>(nLength, INT32_MAX));
    // The signed difference orders the two ticks correctly across a wrap of the counter, which
    // comparing them directly would not.
    return int32_t(nNow - nEnd) < 0 ? nNow : nEnd;
}

uint32_t CPDSequence::EarlyStartOfNext(int nOwn)
{
    // When the group first let the effect after it start before it ended:
    // its ordinary effects over and their durations passed, the longest
    // pass of those repeating until the end played; not later than now.
    const uint32_t nNow = PDGetTickCount();
    int64_t nAt = 0;
    for (int i = 0; i < nOwn; ++i) {
        CPDEffect* p = m_aInTriggerEffects[i];
        if (!p || IsIndefinite(*p))
            continue;
        const int64_t nDuration = p->GetPDEffectStru().Timing.Duration;
        if (RepeatsUntilEnd(*p)) {
            nAt = std::max<int64_t>(nAt, nDuration + 1);
            continue;
        }
        if (RepeatsUntilNextClickOrEnd(*p))
            return nNow;
        // Takes in both conditions that StartAfterPreviousEffect puts on ordinary effects: being
        // over, delay included, and the plain duration having gone by.
        nAt = std::max<int64_t>(nAt, std::max<int64_t>(nDuration, int64_t(p->GetPDEffectStru().Timing.TriggerDelayTime) +
                                                                      p->GetTotalDuration(0)));
    }
    const uint32_t nStart = m_nTriggerTick + uint32_t(std::min<int64_t>(nAt, INT32_MAX));
    return int32_t(nNow - nStart) < 0 ? nNow : nStart;
}

// Moves the sequence on when its step is over; false means that there is nothing to change yet.
// What follows is the next after-previous step, a step holding only effects that repeat until the
// end, or no step at all. The last two also start the automatic advance when it is on.
bool CPDSequence::Determine()
{
    const int n = m_aInTriggerEffects.GetCount();
    const int r = m_nRepeatingEffectsCount;
    const int f = m_nActivedEffectCount;
    const bool bStartNext = StartAfterPreviousEffect();
    // The test f != 0 keeps an idle sequence quiet: with no step, or with carried effects only,
    // both f and n - r are 0 and would otherwise match.
    if (!(f != 0 && f == n - r) && !bStartNext)
        return false;
    CPDEffect* pLast = LastOwnInTriggerEffect();
    CPDEffect* pNext = GetNextEffect(pLast);
    if (pNext && pNext->IsTriggeredAfterPrevious()) {
        // Has to be computed before the list is rebuilt, because both functions read the old
        // step's effects and its m_nTriggerTick.
        const uint32_t nStart = bStartNext ? EarlyStartOfNext(n - r) : EndOfGroup(n - r);
        // Must come before BuildInTriggerEffects, which replaces the list this walks. The
        // background can wait, since AddAnimObjects(1) rebuilds it once for both changes.
        RemoveAnimObjects(0);
        BuildInTriggerEffects(pNext);
        // Up to the effect's own number, as the document gives it.
        RepeatUntilEndOfSlide(0, int32_t(pNext->GetPDEffectStru().Index) - 1, m_pCPDTimeLine);
        if (m_aInTriggerEffects.GetCount() == 0)
            return true;
        AddAnimObjects(1);
        // The new step begins where the old one ended and not at the current tick, so late ticks
        // do not add up over a chain of steps.
        m_nTriggerTick = nStart;
        m_bStartedBehind = int32_t(PDGetTickCount() - nStart) > kStartedBehind ? 1 : 0;
        RestartCarriedOver();
        return true;
    }
    if (r != 0) {
        RemoveAnimObjects(0);
        m_aInTriggerEffects.RemoveAll();
        if (pLast) {
            RepeatUntilEndOfSlide(0, pLast->GetPDEffectStru().Index, m_pCPDTimeLine);
            if (m_aInTriggerEffects.GetCount() != 0) {
                AddAnimObjects(1);
                m_nTriggerTick = PDGetTickCount();
                // The list now holds carried effects only, so n equals r; with f at 0 the next
                // Determine does not take this step for a finished one.
                m_nActivedEffectCount = 0;
                RestartCarriedOver();
            }
        }
    } else {
        // First the registry, then the list: FinishAnimating empties the list this needs.
        RemoveAnimObjects(1);
        FinishAnimating(0);
    }
    if (m_bAutoAnimationState)
        EnableAutoAnimationTimer(1, PDGetTickCount());
    return true;
}

// Starts the first step by itself when the first effect does not wait for a click. An index other
// than -1 means that the sequence already has a position, and then nothing is started.
void CPDSequence::InitializeTrigger(CPDTimeLine*, uint8_t bMainSequence)
{
    if (m_nNextToClickEffectIndex != -1 || m_aEffects.GetCount() == 0)
        return;
    CPDEffect* pFirst = m_aEffects[0];
    if (!pFirst)
        return;
    // An interactive sequence plays by itself only when it is made to.
    if (!bMainSequence && pFirst->GetPDEffectStru().EffectType != 30001)
        return;
    if (pFirst->IsTriggeredOnClick())
        return;
    BuildInTriggerEffects(pFirst);
    SetNextToClickEffectIndex();
    AddAnimObjects(1);
    int i = 0;
    while (i < m_aEffects.GetCount() && !(m_aEffects[i] && m_aEffects[i]->IsTriggeredOnClick()))
        ++i;
    SetNextToClickEffectIndex(i);
    // Taken last, so the time spent on registering the parts and rebuilding the background is not
    // counted as played.
    m_nTriggerTick = PDGetTickCount();
}

// Appends the effects in the given range that repeat until the end and are not over, and counts
// them. It has to run after the step's own effects are in the list, because the count is read as
// the length of the tail.
void CPDSequence::RepeatUntilEndOfSlide(int32_t nStartEffectIndex, int32_t nEndEffectIndex, CPDTimeLine*)
{
    nEndEffectIndex = std::min(nEndEffectIndex, m_aEffects.GetCount() - 1);
    m_nRepeatingEffectsCount = 0;
    for (int i = std::max(nStartEffectIndex, 0); i <= nEndEffectIndex; ++i) {
        CPDEffect* p = m_aEffects[i];
        if (!p || p->IsAnimated() || !RepeatsUntilEnd(*p))
            continue;
        if (!m_aInTriggerEffects.Add(p))
            continue;
        // Reached only when the list has taken the effect, or the count would no longer match the
        // tail and the split between own and carried effects would be off.
        p->ResetAnimating(1);
        ++m_nRepeatingEffectsCount;
    }
}

// Raises counts in the registry, so RemoveAnimObjects has to be called while the same effects are
// still in the list, or their parts stay registered.
void CPDSequence::AddAnimObjects(uint8_t bRebuildBackground)
{
    if (!m_pCPDTimeLine)
        return;
    for (int i = 0; i < m_aInTriggerEffects.GetCount(); ++i) {
        if (CPDEffect* p = m_aInTriggerEffects[i])
            p->AddAnimObjects(m_pCPDTimeLine);
    }
    if (bRebuildBackground)
        m_pCPDTimeLine->RebuildBackground();
}

void CPDSequence::RemoveAnimObjects(uint8_t bRebuildBackground)
{
    if (!m_pCPDTimeLine)
        return;
    for (int i = 0; i < m_aInTriggerEffects.GetCount(); ++i) {
        if (CPDEffect* p = m_aInTriggerEffects[i])
            p->RemoveAnimObjects(m_pCPDTimeLine);
    }
    if (bRebuildBackground)
        m_pCPDTimeLine->RebuildBackground();
}

// ---------------------------------------------------------------- timeline

bool CPDTimeLine::IsPlaybackMode() const
{
    // Whether a recording is played back is the module's viewer's.
    const IPDApp* pApp = PDModuleApp();
    return pApp && pApp->IsRvnPlayingMode();
}

void CPDTimeLine::InitializeTrigger()
{
    if (m_pMainSequence)
        m_pMainSequence->InitializeTrigger(this, 1);
    for (int i = 0; i < m_aInteractiveSequences.GetCount(); ++i)
        m_aInteractiveSequences[i]->InitializeTrigger(this, 0);
}

void CPDTimeLine::Determine()
{
    if (m_pMainSequence)
        m_pMainSequence->Determine();
    for (int i = 0; i < m_aInteractiveSequences.GetCount(); ++i)
        m_aInteractiveSequences[i]->Determine();
}

bool CPDTimeLine::TakeStartedBehind()
{
    bool b = m_pMainSequence && m_pMainSequence->TakeStartedBehind();
    // The call stands left of the ||, so each sequence is asked even when b is already true.
    for (int i = 0; i < m_aInteractiveSequences.GetCount(); ++i)
        b = m_aInteractiveSequences[i]->TakeStartedBehind() || b;
    return b;
}

void CPDTimeLine::DelayTriggerTick(uint32_t nDelayDuration)
{
    if (m_pMainSequence)
        m_pMainSequence->DelayTriggerTick(nDelayDuration);
    for (int i = 0; i < m_aInteractiveSequences.GetCount(); ++i)
        m_aInteractiveSequences[i]->DelayTriggerTick(nDelayDuration);
}

void CPDTimeLine::FinishAnimating(uint8_t bFinishChild)
{
    if (!bFinishChild)
        return;
    if (m_pMainSequence)
        m_pMainSequence->FinishAnimating(1);
    for (int i = 0; i < m_aInteractiveSequences.GetCount(); ++i)
        m_aInteractiveSequences[i]->FinishAnimating(1);
}

void CPDTimeLine::ResetAnimating(uint8_t bResetChild)
{
    // Parts and counts are parallel arrays and have to be emptied together. This happens even
    // without bResetChild; the sequences then keep their steps.
    m_aAnimObjects.RemoveAll();
    m_aAnimObjectRefs.RemoveAll();
    FreeDirtyRects();
    if (!bResetChild)
        return;
    if (m_pMainSequence)
        m_pMainSequence->ResetAnimating(1);
    for (int i = 0; i < m_aInteractiveSequences.GetCount(); ++i)
        m_aInteractiveSequences[i]->ResetAnimating(1);
}

bool CPDTimeLine::IsMainSequenceAnimating() const
{
    return m_pMainSequence && m_pMainSequence->IsInAnimating();
}

bool CPDTimeLine::IsInteractiveSequenceAnimating() const
{
    for (int i = 0; i < m_aInteractiveSequences.GetCount(); ++i) {
        if (m_aInteractiveSequences[i]->IsInAnimating())
            return true;
    }
    return false;
}

void CPDTimeLine::StopAutoAnimation()
{
    m_nAutoAdvanceDuration = PD_ANIM_NOT_COMPUTED;
    if (m_pMainSequence)
        m_pMainSequence->StopAutoAnimation();
}

int32_t CPDTimeLine::GetAutoAnimationDuration(uint8_t bInitial)
{
    return m_pMainSequence ? m_pMainSequence->GetAutoAnimationDuration(bInitial) : 0;
}

void CPDTimeLine::AdjustAdvanceRemaining(uint32_t nSeconds)
{
    if (m_pCPDWbPage)
        m_pCPDWbPage->AdjustAdvanceRemaining(nSeconds);
}

// ---------------------------------------------------------------- registry

void CPDTimeLine::AddOneAnimObject(PDAnimObject* p)
{
    if (!p || !p->pShapeGroup)
        return;
    // The registry is sorted by z-order from the bottom up. With entries at 1, 3 and 5 a part at 4
    // is compared with 5, then with 3, and goes in at index 2. When the search meets an identical
    // part, only its count is raised.
    const int nCount = m_aAnimObjects.GetCount();
    const uint32_t nZ = ZOrderOf(p);
    int nAt = 0;
    if (nCount == 0 || nZ > ZOrderOf(m_aAnimObjects[nCount - 1])) {
        nAt = nCount;
    } else {
        for (int i = nCount - 1; i >= 0; --i) {
            PDAnimObject* pEntry = m_aAnimObjects[i];
            if (IdenticalAnimObject(pEntry, p)) {
                m_aAnimObjectRefs.SetAt(i, static_cast<uint16_t>(m_aAnimObjectRefs[i] + 1));
                return;
            }
            if (nZ >= ZOrderOf(pEntry)) {
                // Parts of one group: the whole shape below its paragraphs.
                const bool bAfter = pEntry->pShapeGroup != p->pShapeGroup || p->nParagraphIndex >= 0;
                // A whole shape, whose paragraph index is negative, goes in front of a part of its
                // own group; otherwise the new part goes behind the entry met.
                nAt = bAfter ? i + 1 : i;
                break;
            }
        }
    }
    if (!m_aAnimObjects.InsertAt(nAt, p))
        return;
    // When the count cannot be stored the part is taken out again, so that one index stands for
    // the same part in both arrays.
    if (!m_aAnimObjectRefs.InsertAt(nAt, 1))
        m_aAnimObjects.RemoveAt(nAt);
}

void CPDTimeLine::RemoveOneAnimObject(const PDAnimObject* p)
{
    for (int i = 0; p && i < m_aAnimObjects.GetCount(); ++i) {
        if (!IdenticalAnimObject(m_aAnimObjects[i], p))
            continue;
        // The part leaves the registry only with its last user; from a count of 2 the first call
        // leaves it in place.
        const uint16_t nRef = static_cast<uint16_t>(m_aAnimObjectRefs[i] - 1);
        if (nRef == 0) {
            m_aAnimObjects.RemoveAt(i);
            m_aAnimObjectRefs.RemoveAt(i);
        } else {
            m_aAnimObjectRefs.SetAt(i, nRef);
        }
        return;
    }
}

bool CPDTimeLine::IsAnimatingObject(const PDAnimObject* p) const
{
    for (int i = 0; p && i < m_aAnimObjects.GetCount(); ++i) {
        if (IdenticalAnimObject(m_aAnimObjects[i], p))
            return true;
    }
    return false;
}

void CPDTimeLine::CombineRectangles()
{
    const int nCount = m_aDirtyRects.GetCount();
    if (nCount <= kMaxSeparateRects)
        return;
    // Starts from an empty region and joins the rectangles one by one, so areas covered twice are
    // kept once.
    ULONG hUnion = CreateRectRgn(0, 0, 0, 0);
    for (int i = 0; hUnion && i < nCount; ++i) {
        const tagPDRect r = m_aDirtyRects[i];
        const tagTSRect16 r16 = {Clip16(r.left), Clip16(r.top), Clip16(r.right), Clip16(r.bottom)};
        const ULONG hRect = DvAttachRegion(XvCreateRegion(nullptr, 1, &r16));
        if (hRect)
            CombineRgn(hUnion, hUnion, hRect, 2);
        DeleteObject(hRect);
    }
    FreeDirtyRects();
    if (!hUnion)
        return;
    // The first call only asks for the size, the second fills the buffer.
    const DWORD nSize = GetRegionData(hUnion, 0, nullptr);
    std::unique_ptr<char[]> pData(nSize >= sizeof(RGNDATAHEADER) ? new (std::nothrow) char[nSize] : nullptr);
    auto* pRgnData = reinterpret_cast<RGNDATA*>(pData.get());
    if (pRgnData && GetRegionData(hUnion, nSize, pRgnData) == nSize) {
        for (const tagPDRect& r : PDRegionDataRects(pRgnData, nSize))
            m_aDirtyRects.Add(r);
    }
    DeleteObject(hUnion);
}

// The stored count is capped by what the data can hold: 20 bytes after the header are two entries
// of 8 bytes, even if nCount says more. Data shorter than the header gives an empty result.
std::vector<tagPDRect> PDRegionDataRects(const void* pData, DWORD nSize)
{
    std::vector<tagPDRect> a;
    if (!pData || nSize < sizeof(RGNDATAHEADER))
        return a;
    const auto* pRgnData = static_cast<const RGNDATA*>(pData);
    // A count beyond the entries the data holds reads no further.
    const uint32_t nRects = std::min<uint32_t>(pRgnData->rdh.nCount, (nSize - sizeof(RGNDATAHEADER)) / 8);
    for (uint32_t i = 0; i < nRects; ++i) {
        // Each entry: left, top, right, bottom as the region layer writes them.
        int16_t v[4];
        std::memcpy(v, pRgnData->Buffer + 8 * i, sizeof(v));
        a.push_back({v[0], v[1], v[2], v[3]});
    }
    return a;
}
