// An effect over time: its durations, the per-tick monitor that starts,
// repeats and ends its behaviours, the animate step of the active ones, and
// flush (final state at once) and revert (back to before it played).
#include "docshare/anim/PDTimeLine.h"
#include "docshare/anim/PDTimingHelper.h"
#include "docshare/model/PDAnimTarget.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>

namespace {

// Effect types that animate the shape in one more plain pass after its text.
bool HasShapePass(uint16_t nType)
{
    return nType == 19 || nType == 35 || nType == 38 || nType == 41;
}

int32_t SaturatedSum(int32_t a, int32_t b)
{
    // Added in 64 bits and capped at the top: 2147483000 plus 1000 gives 2147483647 instead of
    // wrapping to a negative duration.
    const int64_t n = int64_t(a) + b;
    return static_cast<int32_t>(std::min<int64_t>(n, std::numeric_limits<int32_t>::max()));
}

}  // namespace

// Built afresh on each call from the timing as it stands. It asks for the unit count, so the first
// call may also create the animation object and look up the target.
CPDTimingHelper CPDEffect::Helper()
{
    return CPDTimingHelper(m_struPDEffect.Timing, GetAnimUnitCount(), m_struPDEffect.EffectInformation.TextUnitDelay);
}

int32_t CPDEffect::ExtraPass()
{
    if (!HasShapePass(m_struPDEffect.EffectType) || !m_struPDEffect.EffectInformation.AnimateBackground)
        return 0;
    // Built without units or delay, so this is the length of one undivided pass.
    return CPDTimingHelper(m_struPDEffect.Timing).GetOneDuration();
}

int32_t CPDEffect::GetOneDuration()
{
    // Worked out once. Later changes to the timing do not show until a read sets the value back to
    // PD_ANIM_NOT_COMPUTED.
    if (m_nOneDuration == PD_ANIM_NOT_COMPUTED)
        m_nOneDuration = SaturatedSum(Helper().GetOneDuration(), ExtraPass());
    return m_nOneDuration;
}

int32_t CPDEffect::GetTotalDuration(uint8_t bIgnoreInfiniteRepeat)
{
    // The first request's answer stays, whatever the later ones ask.
    if (m_nTotalDuration == PD_ANIM_NOT_COMPUTED)
        m_nTotalDuration =
            SaturatedSum(std::max(0, Helper().GetTotalDuration(bIgnoreInfiniteRepeat)), ExtraPass());
    // A negative total from the helper has been raised to 0, and the shape's extra pass added once
    // to the whole, not once for each repeat.
    return m_nTotalDuration;
}

int32_t CPDEffect::GetTotalRepeatCount()
{
    if (m_nTotalRepeatCount != PD_ANIM_NOT_COMPUTED)
        return m_nTotalRepeatCount;
    const int64_t nOne = GetOneDuration();
    const int64_t nTotal = GetTotalDuration(0);
    // A pass of no length cannot be counted, so the answer is 0 and the division is avoided.
    if (nOne == 0) {
        m_nTotalRepeatCount = 0;
    } else {
        // The ceiling of the quotient, whatever the signs (a negative speed
        // gives a negative pass).
        int64_t nCount = nTotal / nOne;
        // Division cuts towards zero, so one is added only when the quotient is positive: 2500
        // over 1000 gives 2, then 3, while 2500 over -1000 stays at -2, already the ceiling of
        // -2.5.
        if (nTotal % nOne != 0 && (nTotal < 0) == (nOne < 0))
            ++nCount;
        m_nTotalRepeatCount = static_cast<int32_t>(nCount);
    }
    return m_nTotalRepeatCount;
}

// ---------------------------------------------------------------- run state

void CPDEffect::SetTriggerTick(uint32_t nTick)
{
    // Starts the effect's clock but none of its behaviours: these are reset and wait for
    // OnMonitorTimer to start each in its turn. m_bIsReversing is left alone, so a direction set
    // beforehand still holds.
    m_nTriggerTick = nTick;
    for (int i = 0; i < CombinedCount(); ++i) {
        if (CPDAnimationBehavior* p = CombinedAt(i))
            p->ResetAnimating();
    }
    m_aActiveBehaviors.RemoveAll();
    m_nActivedBehaviorCount = 0;
    m_bIsInAnimating = 1;
    m_bIsAnimated = 0;
}

bool CPDEffect::AddOneActiveBehavior(CPDAnimationBehavior* p)
{
    return p && m_aActiveBehaviors.Add(p) != 0;
}

void CPDEffect::RemoveOneActiveBehavior(CPDAnimationBehavior* p)
{
    m_aActiveBehaviors.Remove(p);
}

void CPDEffect::RestoreAnimContext(PDGraphicContext*, tagPDRect*, uint32_t nPersistTime, uint32_t nRestoreTick)
{
    const int64_t nTotal = GetTotalDuration(0);
    // The elapsed time is held between 0 and the total. With a total of 3000, nPersistTime 5000
    // and nRestoreTick 10000, it becomes 3000 and the trigger tick 7000.
    const uint32_t nPersist =
        static_cast<uint32_t>(std::min<int64_t>(std::max<int64_t>(nTotal, 0), int64_t(nPersistTime)));
    m_bIsInAnimating = 1;
    m_nTriggerTick = nRestoreTick - nPersist;
    for (int i = 0; i < m_aActiveBehaviors.GetCount(); ++i) {
        CPDAnimationBehavior* p = m_aActiveBehaviors[i];
        if (!p)
            continue;
        const uint32_t nDelay = p->GetPDAnimationBehaviorStru().Timing.TriggerDelayTime;
        // Each active behaviour gets the time since its own start. At 3000 elapsed, a delay of
        // 1000 leaves 2000, and a delay of 3000 or more gives 1, never 0.
        p->RestoreAnimContext(nPersist > nDelay ? nPersist - nDelay : 1, nRestoreTick);
    }
}

// Leaves the effect marked as played. Flush passes 0, since it has already brought each behaviour
// to its end itself.
void CPDEffect::FinishAnimating(uint8_t bFinishChild)
{
    m_aActiveBehaviors.RemoveAll();
    m_bIsInAnimating = 0;
    m_bIsAnimated = 1;
    m_bIsReversing = 0;
    m_nActivedBehaviorCount = 0;
    for (int i = 0; bFinishChild && i < CombinedCount(); ++i) {
        if (CPDAnimationBehavior* p = CombinedAt(i))
            p->FinishAnimating();
    }
}

// Unlike FinishAnimating, this leaves the effect as not yet played and forgets its trigger tick
// and repeat index. Revert passes 0, having dealt with the behaviours one by one.
void CPDEffect::ResetAnimating(uint8_t bResetChild)
{
    m_aActiveBehaviors.RemoveAll();
    m_bIsInAnimating = 0;
    m_bIsAnimated = 0;
    m_bIsChangedTriggerToOnClick = 0;
    m_nActivedBehaviorCount = 0;
    m_nTriggerTick = 0;
    m_nRepeatIndex = 0;
    m_bIsReversing = 0;
    for (int i = 0; bResetChild && i < CombinedCount(); ++i) {
        if (CPDAnimationBehavior* p = CombinedAt(i))
            p->ResetAnimating();
    }
}

void CPDEffect::ShowTarget(bool bShow, CPDTimeLine* pTimeLine)
{
    PDAnimObject* pObject = GetAnimObject();
    IPDAnimTarget* pTarget = PDAnimTargetOf(pObject);
    if (!pTarget)
        return;
    pTarget->SetXPVisibleForZP(bShow ? 1 : 0);
    // Showing applies the answer of GetVisibleForZP and not a plain 1, so a shape that is not
    // visible by that answer stays hidden.
    pTarget->SetVisibility(bShow ? pTarget->GetVisibleForZP() : 0, pObject);
    if (pTimeLine) {
        // Marks the target's area so that the next frame repaints it. Without a timeline only the
        // visibility changes.
        const tagPDRect rc = pTarget->GetCurDrawingRectXP(pObject, 1);
        pTimeLine->AddOneDirtyRect(&rc);
    }
}

bool CPDEffect::Hide(CPDTimeLine* pTimeLine)
{
    // The flag pairs Hide with UnHide: a second Hide does nothing, and UnHide only takes back a
    // hiding done here. Both return whether they acted.
    if (m_bDimOrHideHandled)
        return false;
    m_bDimOrHideHandled = 1;
    ShowTarget(false, pTimeLine);
    return true;
}

bool CPDEffect::UnHide(CPDTimeLine* pTimeLine)
{
    if (!m_bDimOrHideHandled)
        return false;
    m_bDimOrHideHandled = 0;
    ShowTarget(true, pTimeLine);
    return true;
}

void CPDEffect::RecordStatus(uint8_t nRecordType)
{
    // A timeline is found only through the sequence, so m_pCPDSequence is not null when it is
    // passed on.
    if (CPDTimeLine* pTimeLine = GetTimeLine())
        pTimeLine->RecordEffectStatus(this, m_pCPDSequence, nRecordType, 0);
}

// ---------------------------------------------------------------- playing

uint8_t CPDEffect::OnMonitorTimer(PDGraphicContext* pGC, uint32_t nTickCount, tagPDRect* pBackgroundRect,
                                  CPDTimeLine* pTimeLine)
{
    // Despite its name, the count is of behaviours that have ended, not of those running. Once all
    // have ended, there is nothing left to start.
    if (m_nActivedBehaviorCount >= CombinedCount())
        return 1;
    // Unsigned subtraction keeps this right when the tick counter wraps: a start at 0xFFFFFF00 and
    // a tick of 0x100 give 512.
    int32_t nPersistTime = static_cast<int32_t>(nTickCount - m_nTriggerTick);
    Helper().Celerate(nPersistTime, m_bIsReversing);
    // Behaviours that start now start on the effect's eased time.
    const uint32_t nStartTick = static_cast<uint32_t>(nPersistTime) + m_nTriggerTick;
    for (int i = 0; i < CombinedCount(); ++i) {
        CPDAnimationBehavior* p = CombinedAt(i);
        if (!p || p->IsAnimated())
            continue;
        uint8_t bHasMoreBehavior = 0;
        uint8_t bNextIsReverse = 0;
        // Three cases follow: not at its end, so it may be due to start; at the end of a pass with
        // another to come; or ended for good.
        if (!p->TimerEndAnimation(nPersistTime, bHasMoreBehavior, bNextIsReverse)) {
            if (p->TimerTrigAnimation(static_cast<uint32_t>(nPersistTime))) {
                AddOneActiveBehavior(p);
                p->SetReverse(m_bIsReversing, 1);
                // Going forwards it starts at its own start in the effect's
                // time, however late this tick comes (an effect started as
                // at its record's time after a jump).
                const int64_t nOwnStart = p->StartTime();
                // With the effect triggered at 10000, a behaviour due at 500 and a tick that comes
                // at 800, it is started as at 10500 and not 10800. In reverse, or when its start
                // is negative or still ahead, the present eased tick is used.
                p->SetTriggerTick(!m_bIsReversing && nOwnStart >= 0 && nOwnStart <= nPersistTime
                                      ? m_nTriggerTick + static_cast<uint32_t>(nOwnStart)
                                      : nStartTick);
            }
        } else if (bHasMoreBehavior) {
            // A short first pass can begin and end between two ticks, in which case the behaviour
            // was never put on the active list.
            if (!p->IsInAnimating())
                AddOneActiveBehavior(p);
            // Two reversals cancel out: a backward pass inside an effect that itself runs
            // backwards plays forwards.
            p->SetReverse(static_cast<uint8_t>(bNextIsReverse ^ m_bIsReversing), 0);
            p->SetTriggerTick(nStartTick);
        } else {
            // Puts the behaviour into its final state whatever the last animate step showed, then
            // counts it towards the early return at the top.
            p->Flush(pGC, pBackgroundRect, pTimeLine, GetTotalDuration(0));
            ++m_nActivedBehaviorCount;
        }
    }
    return 1;
}

uint8_t CPDEffect::OnAnimateTimer(PDGraphicContext* pGC, uint32_t nTickCount, tagPDRect* pBackgroundRect,
                                  CPDTimeLine* pTimeLine)
{
    const int nActive = m_aActiveBehaviors.GetCount();
    if (nActive == 0)
        return 1;
    // Corrects the tick for the effect's easing before the behaviours see it, to match the eased
    // start ticks that OnMonitorTimer gave them.
    Helper().TickCorrection(m_nTriggerTick, nTickCount, m_bIsReversing);
    for (int i = 0; i < nActive; ++i) {
        if (CPDAnimationBehavior* p = m_aActiveBehaviors[i])
            p->OnAnimateTimer(pGC, nTickCount, pBackgroundRect, pTimeLine);
    }
    return 1;
}

void CPDEffect::Flush(PDGraphicContext* pGC, tagPDRect* pBackgroundRect, CPDTimeLine* pTimeLine, uint8_t)
{
    const int32_t nTotalDuration = GetTotalDuration(0);
    const bool bEffectReverses = m_struPDEffect.Timing.AutoReverse != 0;
    for (int i = 0; i < CombinedCount(); ++i) {
        CPDAnimationBehavior* p = CombinedAt(i);
        if (!p)
            continue;
        // Rewinding takes back every behaviour, including those already ended. Otherwise only the
        // ones that have not ended still need their final state.
        if (m_struPDEffect.Timing.RewindAtEnd) {
            p->Revert(pGC, pBackgroundRect, pTimeLine);
        } else if (!p->IsAnimated()) {
            // The direction it ends in: its own reversal against the effect's.
            const bool bReverses = p->GetPDAnimationBehaviorStru().Timing.AutoReverse != 0;
            // A behaviour that reverses in an effect that does not ends backwards; if both
            // reverse, or neither, it ends forwards.
            p->SetReverse(bReverses != bEffectReverses ? 1 : 0, 0);
            p->Flush(pGC, pBackgroundRect, pTimeLine, nTotalDuration);
        }
    }
    if (m_struPDEffect.EffectInformation.AfterEffect == 2)
        Hide(pTimeLine);
    FinishAnimating(0);
    RecordStatus(PD_RECORD_FINISHED);
}

void CPDEffect::Revert(PDGraphicContext* pGC, tagPDRect* pBackgroundRect, CPDTimeLine* pTimeLine, uint8_t)
{
    // Flush hides the target last, so this undoing begins with showing it again.
    if (m_struPDEffect.EffectInformation.AfterEffect == 2)
        UnHide(pTimeLine);
    auto revert = [&](CPDAnimationBehavior* p) {
        // A behaviour that never started has nothing to take back.
        if (p && (p->IsInAnimating() || p->IsAnimated()))
            p->Revert(pGC, pBackgroundRect, pTimeLine);
    };
    const int nCount = CombinedCount();
    if (!m_struPDEffect.Exit) {
        // From last to first, so that the earliest behaviour has the last word on anything that
        // two of them changed.
        for (int i = nCount - 1; i >= 0; --i)
            revert(CombinedAt(i));
    } else {
        // An exit effect is undone from its latest-starting behaviour back.
        std::unique_ptr<CPDAnimationBehavior*[]> aSorted(new (std::nothrow) CPDAnimationBehavior*[nCount ? nCount : 1]);
        if (!aSorted)
            return;
        for (int i = 0; i < nCount; ++i)
            aSorted[i] = CombinedAt(i);
        // A null entry counts as having no delay, so it can be sorted like the rest; revert skips
        // it.
        auto delay = [&](int i) { return aSorted[i] ? aSorted[i]->GetPDAnimationBehaviorStru().Timing.TriggerDelayTime : 0u; };
        // Sorts by rising delay and leaves equal ones in their order. Delays of 500, 0 and 200
        // become 0, 200, 500, and the loop below undoes 500 first and 0 last.
        for (int n = nCount; n > 1; --n) {
            for (int i = 0; i + 1 < n; ++i) {
                if (delay(i) > delay(i + 1))
                    std::swap(aSorted[i], aSorted[i + 1]);
            }
        }
        for (int i = nCount - 1; i >= 0; --i)
            revert(aSorted[i]);
    }
    ResetAnimating(0);
    RecordStatus(PD_RECORD_REMOVE);
}
