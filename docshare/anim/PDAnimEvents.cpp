// How a page's timeline reacts to the outside: the 30 ms animation timer,
// steps forward and back, a click on a trigger shape, playing everything at
// once, the automatic step, the animation events a presenter sends or a
// recording holds, and the restoring of a saved animation context. The
// view's timer is reached through IPDAnimDisplay.
#include "docshare/anim/PDTimeLine.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDFrameSync.h"

#include <algorithm>
#include <memory>

namespace {

// The automatic step fires this long after it was armed.
constexpr uint32_t kAutoStepDelay = 2000;
// At most this many after-previous steps caught up in one tick.
constexpr int kCatchUpSteps = 64;

// Tests the repeat count against a marker value instead of a number of passes. Flush uses it to
// leave such an effect running when the step it belongs to is finished early.
bool RepeatsUntilEnd(const CPDEffect& e)
{
    return e.GetPDEffectStru().Timing.RepeatCount == PD_REPEAT_UNTIL_END_OF_SLIDE;
}

// Entrance types that an effect of type 48 plays from the shape's initial
// state: earlier animated effects of these types on its group are reverted.
bool RevertedBeforeFadedZoom(uint16_t n)
{
    // A type not listed here, 48 itself included, keeps its final state.
    switch (n) {
    case 7: case 12: case 15: case 25: case 26: case 28: case 29: case 30: case 31: case 32:
    case 39: case 40: case 42: case 43: case 44: case 49: case 51: case 53:
        return true;
    default:
        return false;
    }
}

// The page number plays no part: a context that only names its page still counts as empty.
// OnAnimEventRestoreAnimContext takes such a context to mean that nothing has played yet.
bool HoldsNoStatus(const CPDAnimContext& c)
{
    return c.GetSequenceStatusCount() == 0 && c.GetEffectStatusCount() == 0;
}

}  // namespace

// ---------------------------------------------------------------- view side

uint32_t CPDTimeLine::CreateTimer()
{
    // The document's current view; a timer left on another view (before or
    // after full screen) goes.
    void* pView = m_pDisplay ? GetDvWbView() : nullptr;
    // Has to happen before m_pTimerView is overwritten below, because DestroyTimer deletes the
    // timer through the view stored there; afterwards the old view's timer could no longer be
    // reached.
    if (pView != m_pTimerView)
        DestroyTimer();
    if (!pView)
        return 0;
    // Callers ask for the timer after each successful step without checking whether one runs; a
    // repeated call for the same view passes the same PD_ANIM_TIMER_ID and stores the new result.
    m_nAnimateTimer = m_pDisplay->CreateTimer(pView, PD_ANIM_TIMER_ID, PD_ANIM_TIMER_PERIOD, nullptr);
    m_pTimerView = pView;
    return m_nAnimateTimer;
}

// Clears the handle and the view once the timer is deleted, so a second call does nothing.
void CPDTimeLine::DestroyTimer()
{
    if (m_pDisplay && m_nAnimateTimer && m_pTimerView) {
        m_pDisplay->DeleteTimer(m_pTimerView, m_nAnimateTimer);
        m_nAnimateTimer = 0;
        m_pTimerView = nullptr;
    }
}

// Pairs with MeltAnimation, which needs the tick stored here to know how long the pause was.
void CPDTimeLine::FreezeAnimation(uint8_t bReleaseAnimationResource)
{
    m_nFreezeTick = PDGetTickCount();
    DestroyTimer();
    if (bReleaseAnimationResource)
        FinishAnimation();
}

void CPDTimeLine::MeltAnimation(uint8_t bRebuildAnimationResource)
{
    CreateTimer();
    if (bRebuildAnimationResource)
        PrepareAnimation();
    // Shifts the trigger ticks by the length of the pause, so effects go on where they stopped.
    // Frozen at tick 10000 and melted at 13000, the shift is 3000; the unsigned difference also
    // holds when the counter wraps in between.
    DelayTriggerTick(PDGetTickCount() - m_nFreezeTick);
}

// Pending rectangles wait for both backgrounds.
bool CPDTimeLine::ReadyToCompose() const
{
    return m_aDirtyRects.GetCount() != 0 && m_hRealBackgroundBitmap && m_hBackgroundBitmap;
}

void CPDTimeLine::Animate()
{
    // Returning here leaves the rectangles listed, so they are composed by a later frame once both
    // backgrounds exist.
    if (!ReadyToCompose())
        return;
    // The order is the layering: background first, animation objects over it, annotation on top,
    // and only then the copy to the screen, so a half-drawn frame is not shown. The rectangles are
    // freed last because the steps before work on them.
    CombineRectangles();
    UpdateOffscreenFromBackground();
    DrawAllAnimObjects();
    DrawAnnotation();
    UpdateScreenFromOffscreen();
    FreeDirtyRects();
    SendSnapshot();
}

// Shows a change of the page's resting state, such as effects that Flush has just finished.
// Whether it composes at once or leaves that to Animate depends on whether animation objects
// remain.
void CPDTimeLine::UpdateDirty()
{
    if (!ReadyToCompose())
        return;
    // The path below draws no animation objects, so composing now would show a frame without them.
    // The rectangles stay listed and Animate puts the rebuilt background and the objects on the
    // screen together.
    if (m_aAnimObjects.GetCount() != 0) {
        // The next frame copies them.
        RebuildBackground();
        return;
    }
    CombineRectangles();
    RebuildBackground();
    UpdateOffscreenFromBackground();
    DrawAnnotation();
    UpdateScreenFromOffscreen();
    FreeDirtyRects();
    SendSnapshot();
}

// Unlike UpdateDirty, composes at once even while animation objects are listed, and does not draw
// them: the screen shows the page as the rebuilt background has it.
void CPDTimeLine::RestoreDisplay()
{
    if (!ReadyToCompose())
        return;
    CombineRectangles();
    RebuildBackground();
    UpdateOffscreenFromBackground();
    DrawAnnotation();
    UpdateScreenFromOffscreen();
    FreeDirtyRects();
}

void CPDTimeLine::RebuildBackground(const void*)
{
    RebuildWorkingBackground();
}

void CPDTimeLine::UpdateSnapshot()
{
    CPDWbPage* pPage = GetOwnPage();
    void* pView = GetDvWbView();
    if (!pPage || !pView)
        return;
    // The snapshot is taken even without a screen context; only drawing it needs one.
    pPage->CreateSnapShot(pView);
    if (m_hScreenGC)
        pPage->DrawSnapShot(&m_hScreenGC);
}

// The page's snapshot is taken by the view (UpdateSnapshot); the timeline
// keeps, builds and sends none of its own.
bool CPDTimeLine::InitializeSnapshot()
{
    return true;
}

bool CPDTimeLine::BuildSnapshot(int32_t)
{
    return true;
}

bool CPDTimeLine::SnapshotCaptureStart()
{
    return true;
}

bool CPDTimeLine::DestroySnapshot()
{
    return true;
}

bool CPDTimeLine::SendSnapshot()
{
    return true;
}

bool CPDTimeLine::UpdateSnapshotFromOffscreen(const tagPDRect*, int32_t)
{
    return true;
}

// ---------------------------------------------------------------- timeline

bool CPDTimeLine::OnTimer(tagPDRect* pRect)
{
    // Read once and handed to every sequence, so that main and interactive sequences, and the
    // catch-up rounds below, measure against the same moment.
    const uint32_t nTick = PDGetTickCount();
    // Runs first so that a step it starts is already monitored and drawn in this tick.
    OnAutoAnimationTimer(pRect, nTick);
    m_nMonitorCount = 0;
    ++m_nMonitorCount;
    // Monitoring comes before animating: it decides which effects have started, changed pass or
    // ended, and OnAnimateTimer then advances those that are active.
    OnMonitorTimer(pRect, nTick);
    OnAnimateTimer(pRect, nTick);
    Animate();
    Determine();
    // A step after the previous one that was due well before this tick (a
    // page's events played as at their times after a jump) plays up to it
    // in this tick, and so on down its chain: the frame shows them all where
    // they stand, not one step a tick.
    for (int i = 0; i < kCatchUpSteps && TakeStartedBehind(); ++i) {
        // Uses the same nTick as the first round, so the caught-up steps are placed at this moment
        // and not at the later time the loop reaches them.
        OnMonitorTimer(pRect, nTick);
        OnAnimateTimer(pRect, nTick);
        Animate();
        Determine();
    }
    return true;
}

bool CPDTimeLine::OnMonitorTimer(tagPDRect* pRect, uint32_t nTick)
{
    if (m_pMainSequence && m_hOffscreenGC)
        m_pMainSequence->OnMonitorTimer(&m_hOffscreenGC, nTick, pRect, this);
    for (int i = 0; i < m_aInteractiveSequences.GetCount(); ++i)
        m_aInteractiveSequences[i]->OnMonitorTimer(&m_hOffscreenGC, nTick, pRect, this);
    return true;
}

bool CPDTimeLine::OnAnimateTimer(tagPDRect* pRect, uint32_t nTick)
{
    if (m_pMainSequence)
        m_pMainSequence->OnAnimateTimer(&m_hOffscreenGC, nTick, pRect, this);
    for (int i = 0; i < m_aInteractiveSequences.GetCount(); ++i)
        m_aInteractiveSequences[i]->OnAnimateTimer(&m_hOffscreenGC, nTick, pRect, this);
    return true;
}

void CPDTimeLine::OnAutoAnimationTimer(tagPDRect* pRect, uint32_t nTick)
{
    // A negative duration switches the automatic step off; zero leaves it on.
    if (m_nAutoAdvanceDuration >= 0 && m_pMainSequence)
        m_pMainSequence->OnAutoAnimationTimer(&m_hOffscreenGC, pRect, nTick);
}

bool CPDTimeLine::OnForwardOne(tagPDRect* pRect)
{
    if (!m_pMainSequence)
        return false;
    // Sent before the sequence moves, so the context passed still shows the state before the step.
    // That is the state AlignContext compares with its own before it repeats the step.
    OnAnimEventSend(PD_ANIM_EVENT_STEP_FORWARD, m_pAnimContext.get(), 0);
    // Success means that the sequence started, finished or completed something on this page.
    // Failure means the page has nothing left to play, and the rest of the method deals with
    // leaving it.
    if (m_pMainSequence->OnForwardOne(&m_hOffscreenGC, pRect, this)) {
        CreateTimer();
        return true;
    }
    CPDDocument* pDoc = m_pCPDWbPage ? m_pCPDWbPage->GetPDDocument() : nullptr;
    const int nPage = m_pCPDWbPage ? m_pCPDWbPage->GetPageNo() : 0;
    // Page numbers count from 0: in a document of 10 pages, page 9 gives 10 >= 10 and is the last.
    // There the animation and its timer are left as they are and no event goes out; page 8 goes on
    // and sends 9.
    if (pDoc && nPage + 1 >= static_cast<int>(pDoc->GetPageCount()))
        return false;
    OnAnimEventSend(PD_ANIM_EVENT_PAST_LAST, nullptr, static_cast<uint32_t>(nPage + 1));
    DestroyTimer();
    FinishAnimation();
    return false;
}

bool CPDTimeLine::OnBackwardOne(tagPDRect* pRect)
{
    if (!m_pMainSequence)
        return false;
    OnAnimEventSend(PD_ANIM_EVENT_STEP_BACK, m_pAnimContext.get(), 0);
    if (m_pMainSequence->OnBackwardOne(&m_hOffscreenGC, pRect, this))
        return true;
    // Going back from a later page leaves it, so its animation is torn down. Page 0 has no page
    // before it: its animation stays, and only the timer stops when no objects are left to move.
    if (!m_pCPDWbPage || m_pCPDWbPage->GetPageNo() != 0) {
        DestroyTimer();
        FinishAnimation();
    } else if (m_aAnimObjects.GetCount() == 0) {
        DestroyTimer();
    }
    return false;
}

bool CPDTimeLine::OnShapeTrigger(tagPDRect* pRect, IPDInteractiveSequence* pInteractive)
{
    // Every interactive sequence a timeline hands out is one of its own.
    CPDSequence* pSequence = static_cast<CPDSequence*>(pInteractive);
    if (!pSequence)
        return false;
    // The sequence travels as its global ID, since a pointer means nothing to a receiver;
    // OnAnimEventShapeTrigger looks it up again.
    OnAnimEventSend(PD_ANIM_EVENT_TRIGGER, m_pAnimContext.get(), static_cast<uint32_t>(GetGlobalIDBySequence(pSequence)));
    // Failure also covers a click that merely finished a running step, so it does not mean that
    // the click had no effect.
    if (!pSequence->OnShapeTrigger(&m_hOffscreenGC, pRect, this))
        return false;
    CreateTimer();
    return true;
}

bool CPDTimeLine::OnFlushAll(tagPDRect* pRect)
{
    // This event carries no context. The second one, after the flush, passes the context with the
    // statuses the finished effects have left in it. Only the main sequence is flushed;
    // interactive ones keep their state.
    OnAnimEventSend(PD_ANIM_EVENT_FLUSHED, nullptr, 0);
    if (m_pMainSequence)
        m_pMainSequence->OnFlushAll(&m_hOffscreenGC, pRect, this);
    // The effects end in their final state without a frame of their own:
    // the page is shown as they leave it.
    RestoreDisplay();
    OnAnimEventSend(PD_ANIM_EVENT_EFFECT_STATUS, m_pAnimContext.get(), 0);
    return true;
}

void CPDTimeLine::StartAutoAnimation(tagPDRect* pRect, uint32_t nAutoAdvanceDuration)
{
    // The cast turns values above INT32_MAX negative, which OnAutoAnimationTimer reads as off:
    // 0xFFFFFFFF becomes -1.
    m_nAutoAdvanceDuration = static_cast<int32_t>(nAutoAdvanceDuration);
    const uint32_t nTick = PDGetTickCount();
    // Automatic play steps only the main sequence, so the interactive ones are put into their
    // final state before it starts.
    for (int i = 0; i < m_aInteractiveSequences.GetCount(); ++i)
        m_aInteractiveSequences[i]->OnFlushAll(&m_hOffscreenGC, pRect, this);
    if (m_pMainSequence)
        m_pMainSequence->StartAutoAnimation(&m_hOffscreenGC, pRect, nTick);
}

// ---------------------------------------------------------------- received events

bool CPDTimeLine::OnAnimEventReceive(uint8_t nEventType, void* pAnimContext, tagPDRect* pRect, uint32_t nParam)
{
    // The cast checks nothing: the caller must pass either null or a pointer that came from a
    // CPDAnimContext.
    auto* pContext = static_cast<CPDAnimContext*>(pAnimContext);
    switch (nEventType) {
    case PD_ANIM_EVENT_STEP_FORWARD:
        OnAnimEventForwardOne(pContext, pRect);
        break;
    case PD_ANIM_EVENT_STEP_BACK:
        OnAnimEventBackwardOne(pContext, pRect);
        break;
    case PD_ANIM_EVENT_TRIGGER:
        OnAnimEventShapeTrigger(pContext, pRect, static_cast<int32_t>(nParam));
        break;
    case PD_ANIM_EVENT_PAST_LAST:
        OnAnimEventClearAnimContext(static_cast<int>(nParam));
        break;
    case PD_ANIM_EVENT_RESTORED:
        OnAnimEventRestoreAnimContext(pContext, pRect, static_cast<uint8_t>(nParam));
        break;
    case PD_ANIM_EVENT_FLUSHED:
        OnAnimEventFlushAll(pContext, pRect);
        break;
    default:
        // 134 and 135 are taken and ignored, others rejected.
        break;
    }
    return false;
}

namespace {

// Before a received step: the sender's context first, when it differs.
void AlignContext(CPDTimeLine& t, CPDAnimContext* pReceived, tagPDRect* pRect)
{
    // With no context of its own the timeline has nothing to compare, and the received step runs
    // from wherever the sequence stands.
    CPDAnimContext* pOwn = t.GetAnimContext();
    if (!pOwn)
        return;
    if (pReceived) {
        // Equal contexts are left alone, because a restore would revert and flush effects and end
        // the step that is playing.
        if (!(*pOwn == *pReceived)) {
            t.RestoreAnimContext(pReceived, pRect);
            t.UpdateSnapshot();
        }
    } else {
        t.UpdateSnapshot();
    }
}

}  // namespace

void CPDTimeLine::OnAnimEventForwardOne(CPDAnimContext* pAnimContext, tagPDRect* pRect)
{
    if (!m_pMainSequence)
        return;
    AlignContext(*this, pAnimContext, pRect);
    // Calls the sequence directly and not CPDTimeLine::OnForwardOne, so the received step is not
    // sent out again as a new step event. Running out of steps does not tear the animation down
    // here either.
    if (m_hOffscreenGC && m_pMainSequence->OnForwardOne(&m_hOffscreenGC, pRect, this))
        CreateTimer();
}

void CPDTimeLine::OnAnimEventBackwardOne(CPDAnimContext* pAnimContext, tagPDRect* pRect)
{
    if (!m_pMainSequence)
        return;
    AlignContext(*this, pAnimContext, pRect);
    // The result is dropped: a received step back neither starts nor stops the timer.
    m_pMainSequence->OnBackwardOne(&m_hOffscreenGC, pRect, this);
}

void CPDTimeLine::OnAnimEventShapeTrigger(CPDAnimContext* pAnimContext, tagPDRect* pRect, int32_t nGlobalSequenceID)
{
    // Checked before the ID is narrowed to 16 bits, where 65537 would turn into 1 and trigger
    // another sequence. An event parameter above INT32_MAX arrives here as a negative number and
    // is refused too.
    if (nGlobalSequenceID <= 0 || nGlobalSequenceID > 0xFFFF)
        return;
    CPDSequence* pSequence = GetSequenceByGlobalID(static_cast<uint16_t>(nGlobalSequenceID));
    // Looked up before AlignContext, so an event for an unknown sequence does not change this
    // side's context.
    if (!pSequence)
        return;
    AlignContext(*this, pAnimContext, pRect);
    if (pSequence->OnShapeTrigger(&m_hOffscreenGC, pRect, this))
        CreateTimer();
}

void CPDTimeLine::OnAnimEventFlushAll(CPDAnimContext*, tagPDRect* pRect)
{
    if (m_pMainSequence)
        m_pMainSequence->OnFlushAll(&m_hOffscreenGC, pRect, this);
}

// Brings the timeline to a received context. Outside playback mode a differing context is simply
// restored; in playback mode empty contexts need extra care, because they mean the page stands at
// its start and its trigger has to be set up.
void CPDTimeLine::OnAnimEventRestoreAnimContext(CPDAnimContext* pAnimContext, tagPDRect* pRect, uint8_t)
{
    CPDAnimContext* pOwn = m_pAnimContext.get();
    if (!IsPlaybackMode()) {
        // A null context passes this test when the timeline has one of its own; RestoreAnimContext
        // then returns at once and only the snapshot is refreshed.
        if (!pOwn || (pAnimContext && *pOwn == *pAnimContext))
            return;
        RestoreAnimContext(pAnimContext, pRect);
        UpdateSnapshot();
        return;
    }
    if (!pAnimContext) {
        if (pOwn)
            UpdateSnapshot();
        return;
    }
    // Must come before the equality test below: two empty contexts can be equal, and that test
    // would return without setting up the trigger.
    if (HoldsNoStatus(*pAnimContext) && pOwn && HoldsNoStatus(*pOwn)) {
        InitializeTrigger();
        return;
    }
    if (!pOwn || *pOwn == *pAnimContext)
        return;
    const bool bHasStatus = !HoldsNoStatus(*pAnimContext);
    RestoreAnimContext(pAnimContext, pRect);
    // An empty context received while the own one held statuses means going back to the start. The
    // restore has reverted the effects, and the sequences are now made ready to begin again.
    if (!bHasStatus) {
        ResetAnimating(1);
        InitializeTrigger();
    }
    UpdateSnapshot();
}

// ---------------------------------------------------------------- context

void CPDTimeLine::RestoreAnimContext(CPDAnimContext* pAnimContext, tagPDRect* pRect)
{
    if (!pAnimContext)
        return;
    // Copied before anything is undone, so running out of memory leaves the present state
    // untouched, and the caller keeps its own context. A context that is the timeline's own would
    // also survive the reset below this way.
    std::unique_ptr<CPDAnimContext> pNew(pAnimContext->Clone());
    if (!pNew)
        return;
    const uint32_t nRestoreTick = PDGetTickCount();
    if (m_pAnimContext) {
        // Effects recorded in the old context but not in the new one would otherwise stay applied.
        RevertEffectsStatus(m_pAnimContext.get(), pRect);
        m_pAnimContext.reset();
    }
    m_pAnimContext = std::move(pNew);
    PrepareAnimation();
    // Sent before the flush, which rewrites statuses in place, so the event passes them as they
    // were received.
    OnAnimEventSend(PD_ANIM_EVENT_RESTORED, m_pAnimContext.get(), 0);
    CPDAnimContext* pContext = m_pAnimContext.get();
    // Comes before the sequences are restored, because they skip effects that are already
    // animated.
    FlushEffectsStatus(pContext, pRect);
    // A sequence's steps rewrite its own status in place; the others stay.
    for (uint32_t i = 0; i < pContext->GetSequenceStatusCount(); ++i) {
        CPDSequenceStatus* pStatus = pContext->GetSequenceStatusAt(static_cast<int>(i));
        if (!pStatus)
            continue;
        // A status whose sequence this timeline does not have is passed over.
        if (CPDSequence* pSequence = GetSequenceByGlobalID(pStatus->m_struPDSequenceStatus.nSequenceIndex))
            pSequence->RestoreAnimContext(&m_hOffscreenGC, pRect, pContext, pStatus, nRestoreTick);
    }
    // What the reverts and flushes marked is dropped, not composed. The received-event handlers
    // call UpdateSnapshot after a restore, which draws the page anew.
    FreeDirtyRects();
    CreateTimer();
}

void CPDTimeLine::ResetToStart(tagPDRect* pRect)
{
    auto reset = [&](CPDSequence* pSeq) {
        // Effects are undone first, then the animating state is cleared, and the position is
        // rewound last.
        pSeq->Restore(&m_hOffscreenGC, pRect, this);
        pSeq->ResetAnimating(1);
        pSeq->RewindToStart();
    };
    if (m_pMainSequence)
        reset(m_pMainSequence);
    for (int i = 0; i < m_aInteractiveSequences.GetCount(); ++i)
        reset(m_aInteractiveSequences[i]);
    ResetAnimating(0);
    // The statuses the undoing recorded go with the old context.
    m_pAnimContext.reset(new (std::nothrow) CPDAnimContext);
    // A new context starts with page 0, so the real page number has to be set. If the allocation
    // failed, the timeline goes on without a context.
    if (m_pAnimContext && m_pCPDWbPage)
        m_pAnimContext->SetPageNo(m_pCPDWbPage->GetPageNo());
    InitializeTrigger();
}

void CPDTimeLine::RevertEffectsStatus(CPDAnimContext* pAnimContext, tagPDRect* pRect)
{
    // Walked on a copy: a revert removes the status of its effect from the
    // timeline's context, the one walked here.
    std::unique_ptr<CPDAnimContext> pWalk(pAnimContext ? pAnimContext->Clone() : nullptr);
    if (!pWalk)
        return;
    // Undone from the newest status to the oldest, so an effect is reverted before the earlier
    // ones it was played on top of.
    for (int i = static_cast<int>(pWalk->GetEffectStatusCount()) - 1; i >= 0; --i) {
        const CPDEffectStatus* pStatus = pWalk->GetEffectStatusAt(i);
        CPDSequence* pSequence = pStatus ? GetSequenceByGlobalID(pStatus->m_struPDEffectStatus.nSequenceIndex) : nullptr;
        CPDEffect* pEffect = pSequence ? pSequence->GetEffectAt(pStatus->m_struPDEffectStatus.nEffectIndex) : nullptr;
        if (!pEffect)
            continue;
        pEffect->Revert(&m_hOffscreenGC, pRect, this, 0);
        // The sequence's end, passed as a null effect, came after its last effect and is therefore
        // undone before it. With 4 effects this applies to index 3. FlushEffectsStatus does the
        // same in the opposite order.
        if (pStatus->m_struPDEffectStatus.nEffectIndex + 1 == pSequence->GetPDSequenceStru().EffectsNum)
            pSequence->BeforeEffect(nullptr, 0);
        pSequence->BeforeEffect(pEffect, 0);
    }
}

void CPDTimeLine::FlushEffectsStatus(CPDAnimContext* pAnimContext, tagPDRect* pRect)
{
    if (!pAnimContext)
        return;
    // A flush rewrites the status it walks in place (finished); it does
    // not remove one.
    for (uint32_t i = 0; i < pAnimContext->GetEffectStatusCount(); ++i) {
        const CPDEffectStatus* pStatus = pAnimContext->GetEffectStatusAt(static_cast<int>(i));
        // A status not marked animated belongs to an effect that had not finished; it is left to
        // the sequence's own restore.
        if (!pStatus || !pStatus->m_struPDEffectStatus.bAnimated)
            continue;
        CPDSequence* pSequence = GetSequenceByGlobalID(pStatus->m_struPDEffectStatus.nSequenceIndex);
        CPDEffect* pEffect = pSequence ? pSequence->GetEffectAt(pStatus->m_struPDEffectStatus.nEffectIndex) : nullptr;
        if (!pEffect)
            continue;
        pEffect->Flush(&m_hOffscreenGC, pRect, this, 0);
        // The effect is recorded first and the end of the sequence after it, and the latter only
        // once the last effect has been flushed.
        pSequence->AfterEffect(pEffect, 0);
        if (pStatus->m_struPDEffectStatus.nEffectIndex + 1 == pSequence->GetPDSequenceStru().EffectsNum)
            pSequence->AfterEffect(nullptr, 0);
    }
}

// ---------------------------------------------------------------- sequence

uint32_t CPDSequence::PassStart(CPDEffect& e, uint32_t nTick) const
{
    // Where the pass the effect enters begins on the group's time, not
    // later than now: passes noticed late (a group started as at its
    // record's time after a jump) keep their places.
    const int64_t nAt =
        int64_t(e.GetPDEffectStru().Timing.TriggerDelayTime) + int64_t(e.GetOneDuration()) * e.GetRepeatIndex();
    // With the group started at tick 10000, a delay of 500, a duration of 1000 and repeat index 2,
    // the pass begins 2500 later, at 12500. The sum is made in 64 bits and clamped, so long
    // durations with many repeats cannot overflow.
    const uint32_t nStart = m_nTriggerTick + uint32_t(std::min<int64_t>(std::max<int64_t>(nAt, 0), INT32_MAX));
    // Compared as a signed difference so that it holds when the counter wraps. In the example,
    // tick 12700 gives 12500, while tick 12400 gives 12400 itself.
    return int32_t(nTick - nStart) < 0 ? nTick : nStart;
}

uint8_t CPDSequence::OnMonitorTimer(PDGraphicContext* pGC, uint32_t nTick, tagPDRect* pRect, CPDTimeLine* pTimeLine)
{
    const int n = m_aInTriggerEffects.GetCount();
    // The count goes up when MonitorEffect ends an effect, so reaching the group's size means all
    // of it is over. An empty group returns here too.
    if (m_nActivedEffectCount >= n)
        return 1;
    for (int i = 0; i < n; ++i) {
        CPDEffect* e = m_aInTriggerEffects[i];
        // Passes that ended before this tick (a group started as at its
        // record's time after a jump) are passed in this tick as well.
        for (int k = 0; k < kCatchUpSteps && e && !e->IsAnimated() && MonitorEffect(*e, pGC, nTick, pRect, pTimeLine);
             ++k) {
        }
    }
    for (int i = 0; i < m_aActiveEffects.GetCount(); ++i) {
        if (CPDEffect* e = m_aActiveEffects[i])
            e->OnMonitorTimer(pGC, nTick, pRect, pTimeLine);
    }
    return 1;
}

// Moves one effect of the running group on by one stage: it starts it, enters its next pass or
// ends it. Returns true when the pass now playing is already over at this tick, and OnMonitorTimer
// then calls it again.
bool CPDSequence::MonitorEffect(CPDEffect& oEffect, PDGraphicContext* pGC, uint32_t nTick, tagPDRect* pRect,
                                CPDTimeLine* pTimeLine)
{
    CPDEffect* e = &oEffect;
    // Delays and passes are measured from the start of the group, not of the effect.
    const uint32_t nPersist = nTick - m_nTriggerTick;
    uint8_t bMore = 0, bReverse = 0;
    // False means the effect has not reached the end of its pass, which includes not having
    // started; hence the start test inside. On true, bMore tells whether another pass follows and
    // bReverse which way it runs.
    if (!e->TimerEndAnimation(nPersist, bMore, bReverse)) {
        if (e->TimerTrigAnimation(nPersist)) {
            AfterEffect(e, 1);
            AddOneActiveEffect(e);
            e->SetReverse(0, 1);
            // It starts on the group's time, its delay after the
            // group's start, however late this tick comes (a group
            // started as at its record's time after a jump).
            e->SetTriggerTick(m_nTriggerTick + e->GetPDEffectStru().Timing.TriggerDelayTime);
        }
    } else if (bMore) {
        // The whole first pass may have fallen between two ticks, in which case the effect was
        // never made active.
        if (!e->IsInAnimating())
            AddOneActiveEffect(e);
        e->SetReverse(bReverse, 0);
        e->SetTriggerTick(PassStart(*e, nTick));
    } else {
        // An effect shorter than a tick can end without having been started: with no delay and a
        // duration of 10, the first tick 30 later already finds it over. It then gets here the
        // AfterEffect call that a start would have made.
        if (!e->IsInAnimating() && !e->IsAnimated())
            AfterEffect(e, 1);
        e->Flush(pGC, pRect, pTimeLine, 1);
        RemoveOneActiveEffect(e);
        // Counts towards the early return in OnMonitorTimer.
        ++m_nActivedEffectCount;
        // Applies to the last effect of the whole sequence, not merely of this group.
        if (IndexOf(e) == m_aEffects.GetCount() - 1)
            FinishAllAnimating();
        return false;
    }
    // Again when the pass it now plays is over already.
    if (!e->IsInAnimating())
        return false;
    // With a delay of 500, a duration of 1000 and repeat index 0 the pass ends at 1500; at 1700
    // the result is true and the next pass is entered in the same tick.
    const int64_t nPassEnd = int64_t(e->GetPDEffectStru().Timing.TriggerDelayTime) +
                             int64_t(e->GetOneDuration()) * (int64_t(e->GetRepeatIndex()) + 1);
    return int64_t(nPersist) >= nPassEnd;
}

uint8_t CPDSequence::OnAnimateTimer(PDGraphicContext* pGC, uint32_t nTick, tagPDRect* pRect, CPDTimeLine* pTimeLine)
{
    const int n = m_aInTriggerEffects.GetCount();
    const int a = m_aActiveEffects.GetCount();
    for (int i = 0; i < n; ++i) {
        CPDEffect* e = m_aInTriggerEffects[i];
        if (!e)
            continue;
        // When both lists have the same length, every effect of the group is taken as active and
        // the lookup is spared.
        if (n == a || m_aActiveEffects.GetIndex(e) >= 0) {
            e->OnAnimateTimer(pGC, nTick, pRect, pTimeLine);
        } else if (pTimeLine) {
            // A waiting part is redrawn as it is.
            const tagPDRect rc = e->GetCurDrawingRect();
            pTimeLine->AddOneDirtyRect(&rc);
        }
    }
    return 1;
}

uint8_t CPDSequence::RevertEffectforFadedZoom(PDGraphicContext* pGC, tagPDRect* pRect, CPDTimeLine* pTimeLine,
                                              CPDEffect* pNext)
{
    if (!pNext || m_nNextToClickEffectIndex < 1 || pNext->GetPDEffectStru().EffectType != 48)
        return 0;
    const PDAnimObject* pNextObject = pNext->GetAnimObject();
    // Looks only at effects before the coming step: with the index at 3, effects 0 to 2. Of these,
    // animated ones of the listed types are reverted if they share the next effect's shape group.
    const int nEnd = std::min(m_nNextToClickEffectIndex, m_aEffects.GetCount());
    for (int i = 0; i < nEnd; ++i) {
        CPDEffect* e = m_aEffects[i];
        if (!e || !e->IsAnimated() || !RevertedBeforeFadedZoom(e->GetPDEffectStru().EffectType))
            continue;
        const PDAnimObject* pObject = e->GetAnimObject();
        if (pObject && pNextObject && pObject->pShapeGroup == pNextObject->pShapeGroup)
            e->Revert(pGC, pRect, pTimeLine, 1);
    }
    return 1;
}

uint8_t CPDSequence::OnForwardOne(PDGraphicContext* pGC, tagPDRect* pRect, CPDTimeLine* pTimeLine)
{
    const int nCount = m_aEffects.GetCount();
    if (nCount == 0)
        return 0;
    // A step is still running, so going forward finishes it; Flush also starts the following step.
    // Only when Flush changed nothing is the end of the sequence applied.
    if (m_aInTriggerEffects.GetCount() != 0) {
        if (!Flush(pGC, pRect, pTimeLine))
            return AfterEffect(nullptr, 1) ? 1 : 0;
        return 1;
    }
    m_aActiveEffects.RemoveAll();
    int32_t nIndex = m_nNextToClickEffectIndex;
    // Outside -1 to nCount - 1 the sequence is played through. A result of 0 then sends
    // CPDTimeLine::OnForwardOne on to leave the page.
    if (nIndex < -1 || nIndex >= nCount)
        return AfterEffect(nullptr, 1) ? 1 : 0;
    if (nIndex == -1)
        m_nNextToClickEffectIndex = nIndex = 0;
    CPDEffect* e = m_aEffects[nIndex];
    if (!e)
        return 1;
    // Has to precede SetNextToClickEffectIndex, since it uses the index to tell which effects lie
    // before this step.
    RevertEffectforFadedZoom(pGC, pRect, pTimeLine, e);
    BuildInTriggerEffects(e);
    SetNextToClickEffectIndex();
    AddAnimObjects(1);
    // Taken last, so the time spent building the step is not counted against its effects' delays.
    m_nTriggerTick = PDGetTickCount();
    return 1;
}

// Finishes the running step and, if another follows, starts it at once. Returns 0 only when it
// neither finished an effect nor started a step.
uint8_t CPDSequence::Flush(PDGraphicContext* pGC, tagPDRect* pRect, CPDTimeLine* pTimeLine)
{
    const int nCount = m_aEffects.GetCount();
    bool bSwitch = false;
    // The index already points past the running step. If it is 5 and the nearest on-click effect
    // before it is 3, the step is effects 3 to 4. If none is on click, it reaches back to effect
    // 0.
    const int nEnd = std::min(m_nNextToClickEffectIndex - 1, nCount - 1);
    int nStart = 0;
    for (int i = nEnd; i >= 0; --i) {
        if (m_aEffects[i] && m_aEffects[i]->IsTriggeredOnClick()) {
            nStart = i;
            break;
        }
    }
    for (int i = nStart; i <= nEnd; ++i) {
        CPDEffect* e = m_aEffects[i];
        if (!e || e->IsAnimated())
            continue;
        // Effects repeating to the end keep running, unless they never end.
        if (RepeatsUntilEnd(*e) && e->GetPDEffectStru().Timing.Duration != PD_INDEFINITE_DURATION)
            continue;
        AfterEffect(e, 0);
        e->Flush(pGC, pRect, pTimeLine, 1);
        bSwitch = true;
    }
    // Comes before UpdateDirty, which puts off composing while the timeline still lists animation
    // objects.
    RemoveAnimObjects(0);
    if (pTimeLine)
        pTimeLine->UpdateDirty();
    FinishAnimating(0);
    if (m_nNextToClickEffectIndex >= 0 && m_nNextToClickEffectIndex < nCount) {
        BuildInTriggerEffects(m_aEffects[m_nNextToClickEffectIndex]);
        SetNextToClickEffectIndex();
        bSwitch = true;
    }
    // If the next step has 2 effects and 1 is carried over, the list grows from 2 to 3 and the
    // repeating count is 1. Carried-over effects alone are enough to keep a group running.
    const int nOwn = m_aInTriggerEffects.GetCount();
    RepeatUntilEndOfSlide(0, nEnd, pTimeLine);
    // The carried-over effects follow the new step's own ones.
    m_nRepeatingEffectsCount = static_cast<uint16_t>(m_aInTriggerEffects.GetCount() - nOwn);
    if (m_aInTriggerEffects.GetCount() != 0) {
        AddAnimObjects(1);
        m_nTriggerTick = PDGetTickCount();
    }
    return bSwitch ? 1 : 0;
}

uint8_t CPDSequence::OnBackwardOne(PDGraphicContext* pGC, tagPDRect* pRect, CPDTimeLine* pTimeLine)
{
    const int nCount = m_aEffects.GetCount();
    if (nCount == 0 || m_nNextToClickEffectIndex < 1)
        return 0;
    // At the very end, the first step back undoes only what the end itself applied, if there was
    // anything; the effects stay as they are until the next step back.
    if (m_nNextToClickEffectIndex == nCount && BeforeEffect(nullptr, 1))
        return 1;
    // Kept before the index moves back, as the range to undo lies between the two. Going from 5 to
    // 3 reverts effect 4, then 3; effects that neither ran nor are running are skipped.
    const int nCurrent = std::min(m_nNextToClickEffectIndex, nCount);
    SetPreviousToClickEffectIndex();
    const int nNew = m_nNextToClickEffectIndex;
    for (int i = nCurrent - 1; i >= std::max(nNew, 0); --i) {
        CPDEffect* e = m_aEffects[i];
        if (e && (e->IsInAnimating() || e->IsAnimated())) {
            e->Revert(pGC, pRect, pTimeLine, 1);
            BeforeEffect(e, 0);
        }
    }
    RemoveAnimObjects(0);
    if (pTimeLine)
        pTimeLine->UpdateDirty();
    FinishAnimating(0);
    // Undoing the step ended the whole group, so effects of earlier steps that repeat until the
    // end of the slide are started again.
    RepeatUntilEndOfSlide(0, nNew - 1, pTimeLine);
    if (m_aInTriggerEffects.GetCount() != 0) {
        AddAnimObjects(1);
        m_nTriggerTick = PDGetTickCount();
    }
    return 1;
}

uint8_t CPDSequence::OnShapeTrigger(PDGraphicContext* pGC, tagPDRect* pRect, CPDTimeLine* pTimeLine)
{
    const int nCount = m_aEffects.GetCount();
    if (nCount == 0)
        return 0;
    // A click during a running step finishes it. The result 0 keeps the caller from starting the
    // timer for it.
    if (m_aInTriggerEffects.GetCount() != 0) {
        Flush(pGC, pRect, pTimeLine);
        m_bIsInAnimating = 0;
        return 0;
    }
    int32_t nIndex = m_nNextToClickEffectIndex;
    CPDEffect* e = nullptr;
    if (nIndex < -1 || nIndex >= nCount) {
        // Played through: this click applies what the last step left, or
        // starts the sequence over.
        if (AfterEffect(nullptr, 1))
            return 0;
        Restore(pGC, pRect, pTimeLine);
        ResetAnimating(1);
        // The index must be back at 0 before the common part below, which advances it from there.
        SetNextToClickEffectIndex(0);
        e = m_aEffects[0];
    } else {
        if (nIndex == -1)
            m_nNextToClickEffectIndex = nIndex = 0;
        e = m_aEffects[nIndex];
    }
    if (!e)
        return 1;
    BuildInTriggerEffects(e);
    SetNextToClickEffectIndex();
    AddAnimObjects(1);
    m_nTriggerTick = PDGetTickCount();
    return 1;
}

// Undoes the sequence backwards, its end first and then each effect from last to first, whether or
// not a status was recorded for it.
void CPDSequence::Restore(PDGraphicContext* pGC, tagPDRect* pRect, CPDTimeLine* pTimeLine)
{
    BeforeEffect(nullptr, 0);
    for (int i = m_aEffects.GetCount() - 1; i >= 0; --i) {
        CPDEffect* e = m_aEffects[i];
        if (!e)
            continue;
        BeforeEffect(e, 0);
        e->Revert(pGC, pRect, pTimeLine, 1);
    }
    if (pTimeLine)
        pTimeLine->RestoreDisplay();
}

uint8_t CPDSequence::OnFlushAll(PDGraphicContext* pGC, tagPDRect* pRect, CPDTimeLine* pTimeLine)
{
    const int nCount = m_aEffects.GetCount();
    for (int i = 0; i < nCount; ++i) {
        CPDEffect* e = m_aEffects[i];
        if (!e)
            continue;
        e->Flush(pGC, pRect, pTimeLine, 0);
        AfterEffect(e, 0);
        // The end of the sequence is applied once, after its last effect: at i = 3 when there are
        // 4.
        if (i + 1 == m_struPDSequence.EffectsNum)
            AfterEffect(nullptr, 0);
    }
    // An index equal to the count is the mark for played through that OnForwardOne and
    // OnShapeTrigger test for.
    SetNextToClickEffectIndex(nCount);
    return 1;
}

void CPDSequence::StartAutoAnimation(PDGraphicContext* pGC, tagPDRect* pRect, uint32_t)
{
    m_bAutoAnimationState = 1;
    CPDEffect* e = m_aEffects[std::max(m_nNextToClickEffectIndex, 0)];
    if (!e || !e->IsTriggeredOnClick())
        return;
    // The step goes straight to the sequence, past CPDTimeLine::OnForwardOne, so its event has to
    // be sent here, again before the step changes the context.
    if (m_pCPDTimeLine)
        m_pCPDTimeLine->OnAnimEventSend(PD_ANIM_EVENT_STEP_FORWARD, m_pCPDTimeLine->GetAnimContext(), 0);
    OnForwardOne(pGC, pRect, m_pCPDTimeLine);
    EnableAutoAnimationTimer(0, 0);
}

void CPDSequence::OnAutoAnimationTimer(PDGraphicContext* pGC, tagPDRect* pRect, uint32_t nTick)
{
    // Armed at tick 10000, it fires on the first tick from 12000 on. The unsigned difference stays
    // right when the counter wraps.
    if (!m_bIsAutoAnimationTimerEnabled || nTick - m_nAutoAnimationTriggerTick < kAutoStepDelay)
        return;
    if (m_nNextToClickEffectIndex < m_aEffects.GetCount()) {
        if (m_pCPDTimeLine)
            m_pCPDTimeLine->OnAnimEventSend(PD_ANIM_EVENT_STEP_FORWARD, m_pCPDTimeLine->GetAnimContext(), 0);
        OnForwardOne(pGC, pRect, m_pCPDTimeLine);
    }
    // Reached even when no effect was left to step, so one arming leads to at most one step.
    EnableAutoAnimationTimer(0, 0);
}

void CPDSequence::RestoreAnimContext(PDGraphicContext* pGC, tagPDRect* pRect, CPDAnimContext*,
                                     CPDSequenceStatus* pStatus, uint32_t)
{
    if (!pStatus)
        return;
    const tagSequenceStatus& s = pStatus->m_struPDSequenceStatus;
    const int nCount = m_aEffects.GetCount();
    // A received index past the effects reads as played through.
    const int32_t nIndex = std::clamp<int32_t>(s.nTriggerEffectIndex, -1, nCount);
    m_nNextToClickEffectIndex = nIndex;
    m_aInTriggerEffects.RemoveAll();
    // The step that played before goes with its list of started effects:
    // the monitor would go on driving effects the restore just reverted.
    m_aActiveEffects.RemoveAll();
    m_nActivedEffectCount = 0;
    m_nRepeatingEffectsCount = 0;
    bool bBuilt = false;
    // A non-zero time means the step was running when the context was recorded. It is not resumed
    // part way: its effects are put into their final state, and play goes on with what follows it.
    if (s.nPersistTime != 0) {
        if (nIndex >= 0 && nIndex < nCount && m_aEffects[nIndex]) {
            BuildInTriggerEffects(m_aEffects[nIndex]);
            SetNextToClickEffectIndex();
        }
        if (m_aInTriggerEffects.GetCount() != 0) {
            for (int i = 0; i < m_aInTriggerEffects.GetCount(); ++i) {
                CPDEffect* e = m_aInTriggerEffects[i];
                // Effects that FlushEffectsStatus has already finished are skipped, so they are
                // not recorded twice.
                if (e && !e->IsAnimated()) {
                    AfterEffect(e, 0);
                    e->Flush(pGC, pRect, m_pCPDTimeLine, 0);
                }
            }
            // An effect set to follow the previous one would have started by itself, so it becomes
            // the new running group. Any other waits for its own trigger.
            CPDEffect* pNext = GetNextEffect(m_aInTriggerEffects[m_aInTriggerEffects.GetCount() - 1]);
            if (pNext && pNext->IsTriggeredAfterPrevious()) {
                BuildInTriggerEffects(pNext);
                bBuilt = true;
            }
        }
        // The step was built only to be finished; without a follower it must not stay listed, or
        // the monitor would drive it again.
        if (!bBuilt) {
            m_nActivedEffectCount = 0;
            m_aInTriggerEffects.RemoveAll();
        }
    }
    const int nOwn = m_aInTriggerEffects.GetCount();
    // Uses the index as received, not the one advanced above, so only effects of steps before the
    // restored one are looked at.
    RepeatUntilEndOfSlide(0, nIndex - 1, m_pCPDTimeLine);
    m_nRepeatingEffectsCount = static_cast<uint16_t>(m_aInTriggerEffects.GetCount() - nOwn);
    if (m_aInTriggerEffects.GetCount() != 0) {
        AddAnimObjects(0);
        // The group starts at its beginning from now; the time recorded in the status only told
        // that a step was running.
        m_nTriggerTick = PDGetTickCount();
    }
}
