// The animation timeline of a page: a main sequence played by clicks and
// timing and interactive sequences started by trigger shapes, each a list
// of effects made of behaviours. Timeline (object type 128), sequence (129)
// and effect (130) in the current layout, where they name each other by
// object id, and in the early one, where they are nested; effect timing,
// the animation context the timeline records, and the effect's monitor,
// animate, flush and revert steps.
#pragma once

#include "docshare/anim/PDAnimBehavior.h"
#include "docshare/anim/PDAnimRecords.h"
#include "docshare/anim/PDTiming.h"
#include "docshare/anim/PDTimingHelper.h"
#include "docshare/model/PDAnimContext.h"
#include "docshare/model/PDObjectMakers.h"
#include "docshare/object/PDArray.h"
#include "docshare/model/PDText.h"
#include "docshare/model/PDWbPage.h"

#include <cstdint>
#include <memory>
#include <vector>

class IPDEffectTimeLine;
class IPDPageShapeGroup;

class CPDSequence;
class CPDEffect;

// Animation events a timeline sends, and those that carry a context.
constexpr uint8_t PD_ANIM_EVENT_STEP_FORWARD = 129;
constexpr uint8_t PD_ANIM_EVENT_STEP_BACK = 130;
constexpr uint8_t PD_ANIM_EVENT_TRIGGER = 131;
constexpr uint8_t PD_ANIM_EVENT_PAST_LAST = 132;
constexpr uint8_t PD_ANIM_EVENT_RESTORED = 133;
constexpr uint8_t PD_ANIM_EVENT_EFFECT_STATUS = 134;
// Carries a context but is ignored where it arrives.
constexpr uint8_t PD_ANIM_EVENT_IGNORED = 135;
constexpr uint8_t PD_ANIM_EVENT_FLUSHED = 136;

// Record types of CPDTimeLine::RecordEffectStatus.
constexpr uint8_t PD_RECORD_ADD = 1;
constexpr uint8_t PD_RECORD_PENDING = 2;
constexpr uint8_t PD_RECORD_FINISHED = 3;
constexpr uint8_t PD_RECORD_REMOVE = 4;

// The effect duration that marks an effect without end.
constexpr uint32_t PD_INDEFINITE_DURATION = 1048575000;

// What the page view gives a playing timeline: its animation timer. The
// view installs it; without one no timer runs. The frames are the
// timeline's own (contexts from the application for the page view).
constexpr uint32_t PD_ANIM_TIMER_ID = 200001;
constexpr uint32_t PD_ANIM_TIMER_PERIOD = 30;
class IPDAnimDisplay {
public:
    virtual ~IPDAnimDisplay() = default;
    // Timer nIDEvent every nElapse ms on the page view pView (its ticks
    // reach the page's OnTimerXP through the view): nIDEvent, 0 when it
    // cannot be made; and the timer deleted on that view (1).
    virtual uint32_t CreateTimer(void* pView, uint32_t nIDEvent, uint32_t nElapse, void* pTimerFunc) = 0;
    virtual uint32_t DeleteTimer(void* pView, uint32_t nIDEvent) = 0;
};

// The bitmap copies and handles the frames go through: the model's drawing
// engine (docshare/model/PDGCEngine.h) unless replaced.
struct PDAnimBitmapOps {
    uint32_t (*SelectGCObject)(PDGraphicContext* pGC, uint32_t hGCObject);
    void (*DeleteGC)(PDGraphicContext* pGC);
    void (*DeleteGCObject)(uint32_t hObject);
    uint32_t (*CloneBitmap)(PDGraphicContext* pGC, uint32_t hSrcBitmap);
    // Into the context's own bitmap; the rectangle (twips) converted by the
    // source context and widened by the margin.
    int (*DisplayBitmap)(PDGraphicContext* pGC, PDGraphicContext* pMemoryGC, uint32_t hBitmap, PDRect* pRect,
                         int32_t nMargin, void* param, uint32_t hDestBitmap);
    int (*CopyBitmap)(PDGraphicContext* pDestGC, uint32_t hDestBitmap, PDGraphicContext* pSrcGC,
                      uint32_t hSrcBitmap, PDRect* pRect, int32_t nMargin);
};

// The rectangles of region data (a 32-byte header whose third field is the
// count, then 8 bytes an entry) of nSize bytes: as many as the count names
// and the data holds.
std::vector<tagPDRect> PDRegionDataRects(const void* pData, DWORD nSize);

class CPDTimeLine : public CPDPageTimeLine {
public:
    using CPDIDObject::Do_Read;
    using CPDIDObject::Do_Write;
    CPDTimeLine();
    explicit CPDTimeLine(CPDWbPage* pPage);
    ~CPDTimeLine() override;

    // The view that runs the timeline's timer (null: none), given by the
    // makers that make the timeline (CPDAnimObjectMakers).
    void SetAnimDisplay(IPDAnimDisplay* pDisplay) { m_pDisplay = pDisplay; }
    IPDAnimDisplay* GetAnimDisplay() const { return m_pDisplay; }

    // The event driver. Every 30 ms: the automatic step, starts and ends of
    // effects, one frame, the end of finished steps; true.
    bool OnTimer(tagPDRect* pBackgroundRect) override;
    bool OnMonitorTimer(tagPDRect* pBackgroundRect, uint32_t nTickCount);
    bool OnAnimateTimer(tagPDRect* pBackgroundRect, uint32_t nTickCount);
    void OnAutoAnimationTimer(tagPDRect* pBackgroundRect, uint32_t nTickCount);
    uint32_t GetMonitorCount() const { return m_nMonitorCount; }
    // A step forward or back of the main sequence; true when it stayed on
    // the page.
    bool OnForwardOne(tagPDRect* pBackgroundRect) override;
    bool OnBackwardOne(tagPDRect* pBackgroundRect) override;
    bool OnShapeTrigger(tagPDRect* pBackgroundRect, IPDInteractiveSequence* pInteractiveSequence) override;
    bool OnFlushAll(tagPDRect* pBackgroundRect) override;
    void StartAutoAnimation(tagPDRect* pBackgroundRect, uint32_t nAutoAdvanceDuration) override;
    // A received animation event (codes 129 to 136); always false.
    bool OnAnimEventReceive(uint8_t nEventType, void* pAnimContext, tagPDRect* pBackgroundRect,
                            uint32_t nParam) override;
    void OnAnimEventForwardOne(CPDAnimContext* pAnimContext, tagPDRect* pBackgroundRect);
    void OnAnimEventBackwardOne(CPDAnimContext* pAnimContext, tagPDRect* pBackgroundRect);
    void OnAnimEventFlushAll(CPDAnimContext* pAnimContext, tagPDRect* pBackgroundRect);
    void OnAnimEventShapeTrigger(CPDAnimContext* pAnimContext, tagPDRect* pBackgroundRect, int32_t nGlobalSequenceID);
    void OnAnimEventRestoreAnimContext(CPDAnimContext* pAnimContext, tagPDRect* pBackgroundRect, uint8_t bHandle);
    // Brings the timeline to a context: what it played reverted, the
    // context's effects put in their final state, its steps resumed.
    void RestoreAnimContext(CPDAnimContext* pAnimContext, tagPDRect* pBackgroundRect) override;
    void FlushEffectsStatus(CPDAnimContext* pAnimContext, tagPDRect* pBackgroundRect);
    void RevertEffectsStatus(CPDAnimContext* pAnimContext, tagPDRect* pBackgroundRect);

    // The view's timer (IPDAnimDisplay).
    uint32_t CreateTimer() override;
    void DestroyTimer();
    uint32_t GetTimerID() const { return m_nAnimateTimer; }
    void FreezeAnimation(uint8_t bReleaseAnimationResource) override;
    void MeltAnimation(uint8_t bRebuildAnimationResource) override;
    // Makes what is missing of the six contexts and bitmaps (nothing
    // without view, page, document or application), and releases them.
    void PrepareAnimation();
    void FinishAnimation() override;
    bool IsAnimationPrepared() const { return m_bIsAnimationPrepared != 0; }
    PDGraphicContext* GetOffscreenGC() { return &m_hOffscreenGC; }
    // Composing the pending dirty rectangles (nothing without one or
    // without both backgrounds): the frame (background, animated parts,
    // annotations, to the window); the background rebuilt, then the frame
    // without animated parts (UpdateDirty keeps the rectangles for the next
    // frame while parts animate); the background rebuilt and shown.
    void Animate();
    void UpdateDirty();
    void RestoreDisplay();
    // The animated objects given are not used: the registered ones are.
    void RebuildBackground(const void* pAnimObjects = nullptr);
    // The page's snapshot made again on the page view and drawn to its
    // window.
    void UpdateSnapshot();
    // The timeline's own snapshot of a frame: none is kept, built or sent
    // (the page's snapshot is the view's); each answers true.
    bool InitializeSnapshot();
    bool BuildSnapshot(int32_t n);
    bool SnapshotCaptureStart();
    bool DestroySnapshot();
    bool SendSnapshot();
    bool UpdateSnapshotFromOffscreen(const tagPDRect* pUpdate, int32_t nMargin);

    // Frames. The working background is the real one (background and
    // master groups, drawn by the page) with every group drawn without its
    // animated parts; a frame is that background under the dirty
    // rectangles, the animated parts and the annotations, copied to the
    // view's window under them. The contexts come from the application that
    // shows the page's document, for its page view.
    static void SetBitmapOps(const PDAnimBitmapOps* pOps);
    void SetRealBackgroundBitmap(uint32_t hBitmap) override { m_hRealBackgroundBitmap = hBitmap; }
    uint32_t GetRealBackgroundBitmap() const { return m_hRealBackgroundBitmap; }
    void SetBackgroundBitmapForZP(uint32_t hBitmap) { m_hBackgroundBitmap = hBitmap; }
    // A new working background: with bZPDoc the resources are made again
    // and the background rebuilt; the first one also remakes them.
    void SetBackgroundBitmap(uint32_t hBitmap, uint8_t bZPDoc) override;
    uint32_t GetBackgroundBitmap() const { return m_hBackgroundBitmap; }
    // The page's groups in ascending z-order (the page owns them).
    void InitializeDrawingObjects(const std::vector<IPDPageShapeGroup*>& aGroups) override;
    int GetDrawingObjectCount() const { return static_cast<int>(m_aDrawingObjects.size()); }
    // One rectangle (margin 0), or with none every dirty rectangle (the
    // margins of the frames: 4 pixels, 0 from the background to the screen).
    void UpdateOffscreenFromBackground(const tagPDRect* pUpdateRect = nullptr);
    void UpdateBackgroundFromOffscreen(const tagPDRect* pUpdateRect = nullptr);
    void UpdateScreenFromOffscreen(const tagPDRect* pUpdateRect = nullptr);
    void UpdateScreenFromBackground(const tagPDRect* pUpdateRect = nullptr);
    // The working background from the real one and the groups above it.
    void RebuildWorkingBackground() override;
    // The frame bitmap taken out of the off-screen context (the bitmap it
    // held before goes back in), and a bitmap put in again; nothing without
    // an off-screen context or a bitmap.
    uint32_t ExtractOffScreeBitMap() override;
    void RestoreOffScreeBitMap(uint32_t hBmp) override;
    // The animated parts in z-order, with the groups above them that must
    // be drawn again, into the frame.
    void DrawAllAnimObjects();
    void DrawAnnotation();
    // The page view of the timeline's document; null without one.
    void* GetDvWbView() const;

    void SetPDTimeLineStru(const tagPDTimeLine& r) { m_struPDTimeLine = r; }
    const tagPDTimeLine& GetPDTimeLineStru() const { return m_struPDTimeLine; }
    // The timeline takes a main sequence it may own (see the ownership rules
    // of the id lists).
    void SetMainSequence(CPDSequence* p) { m_pMainSequence = p; }
    CPDSequence* GetMainSequence() const { return m_pMainSequence; }
    void AddInteractiveSequence(CPDSequence* p);
    CPDSequence* GetInteractiveSequenceAt(uint8_t nIndex) const;
    int GetInteractiveSequenceCount() const { return m_aInteractiveSequences.GetCount(); }
    IPDInteractiveSequence* GetSequenceTriggeredBy(DWORD nShapeID) const override;
    void SetPDWbPage(CPDWbPage* pPage) override;
    CPDWbPage* GetPDWbPage() const { return m_pCPDWbPage; }
    // The timeline's page, else the document's current page.
    CPDWbPage* GetOwnPage() const;
    // Global numbers: 0 the main sequence, 1 + i interactive sequence i (i
    // without a main sequence).
    CPDSequence* GetSequenceByGlobalID(uint16_t nSequenceIndex) const;
    int32_t GetGlobalIDBySequence(const CPDSequence* pSequence) const;
    bool HasAnimationExist(uint8_t bNext) const override;
    bool SetInterSequenceIDs(const uint32_t* pID, uint32_t nIDCount);
    const CPDAnimIDList& GetInterSequenceIDs() const { return m_pInterSequenceIDs; }
    bool InitializeObject(CPDDocument& oDoc) override;

    DWORD GetSerializeSize() override;
    bool Do_Read(CPDArchive& arFile, CPDDoc& oDoc, DWORD nObjectSize, IPDPageContext* pPage) override;
    bool Do_Write(CPDArchive& arFile, CPDDoc& oDoc) override;
    // The early body: no headers, sequences, effects and behaviours nested.
    bool Do_Read_Early(CPDArchive& arFile) override;
    bool Do_Write_Early(CPDArchive& arFile) override;

    // The animation context.
    CPDAnimContext* GetAnimContext() const { return m_pAnimContext.get(); }
    void RecordSequenceStatus(CPDSequence* pSequence, int32_t nTriggerEffectIndex, uint32_t nPersistTime);
    void RecordEffectStatus(CPDEffect* pEffect, CPDSequence* pSequence, uint8_t nRecordType, uint32_t nPersistTime);
    // Records what the sequences were doing at leaving; the context.
    CPDAnimContext* SaveAnimContext() override;
    // Hands the event to the page (CPDWbPage::OnAnimEventSend), the context
    // only for the events that carry one; false.
    bool OnAnimEventSend(uint8_t nEventType, const CPDAnimContext* pAnimContext, uint32_t nParam);
    // The document stores an empty context for the page.
    void OnAnimEventClearAnimContext(int nPageNo);

    // Rectangles to recompose, clipped to the page.
    void AddOneDirtyRect(const tagPDRect* pRect);
    void FreeDirtyRects() { m_aDirtyRects.RemoveAll(); }
    int GetDirtyRectCount() const { return m_aDirtyRects.GetCount(); }
    tagPDRect GetDirtyRectAt(int i) const { return m_aDirtyRects[i]; }
    // From 10 pending rectangles on, they become the disjoint rectangles of
    // their union; fewer stay as they are.
    void CombineRectangles();

    // The animated parts, kept in the z-order of their groups, each counted
    // as often as it was registered.
    void AddOneAnimObject(PDAnimObject* pAnimObject);
    void RemoveOneAnimObject(const PDAnimObject* pAnimObject);
    bool IsAnimatingObject(const PDAnimObject* pAnimObject) const;
    int GetAnimObjectCount() const { return m_aAnimObjects.GetCount(); }
    PDAnimObject* GetAnimObjectAt(int i) const { return m_aAnimObjects[i]; }
    uint16_t GetAnimObjectRefAt(int i) const { return m_aAnimObjectRefs[i]; }
    std::vector<PDAnimObject*> GetAnimObjectList() const override;

    // Before the first play, once: stored effect settings repaired, copies
    // of behaviours per text unit, every target's visibility before play.
    void InitializeAnimation() override;
    bool IsAnimationInitialized() const { return m_bIsAnimationInitialized != 0; }
    void RepairEffectsInformation();
    bool HasAnotherEffectWithSameID(const CPDEffect* pEffect) const;
    bool NeedToRepairAnimateBackGround(const CPDEffect* pEffect, int nEffectIndex) const;
    void IntializeExtraBehaviors();

    // Scheduling over every sequence: the main one first.
    void InitializeTrigger() override;
    void Determine();
    // Whether a sequence's last Determine started a step well before now.
    bool TakeStartedBehind();
    void DelayTriggerTick(uint32_t nDelayDuration);
    void FinishAnimating(uint8_t bFinishChild);
    void ResetAnimating(uint8_t bResetChild);
    bool IsMainSequenceAnimating() const;
    bool IsInteractiveSequenceAnimating() const;
    void StopAutoAnimation() override;
    bool IsReadyForEvents() const override { return m_hOffscreenGC != 0; }
    // Every sequence restored (its effects undone, last first), the
    // scheduling reset, an empty context and the triggers armed again.
    void ResetToStart(tagPDRect* pBackgroundRect) override;
    int32_t GetAutoAnimationDuration(uint8_t bInitial) override;
    int32_t GetAutoAdvanceDuration() const { return m_nAutoAdvanceDuration; }
    // The page shortens what is left of its automatic advance.
    void AdjustAdvanceRemaining(uint32_t nSeconds);
    // Whether the application of the timeline's document replays a
    // recording: a reset sequence then waits for its first step again.
    // False without a document or application.
    bool IsPlaybackMode() const;

private:
    bool ReadyToCompose() const;
    void InitializeSerialize();
    bool ReadEarlyBody(PDBodyIn& in);
    // Registers a sequence the timeline holds on its page; the id, or
    // PD_ANIM_NO_ID when it cannot be.
    uint32_t Register(CPDSequence* pSequence);
    void DeleteOwnedSequences();
    void StoreContextOnPage();

    tagPDTimeLine m_struPDTimeLine = {0, PD_ANIM_NO_ID, 0};
    CPDAnimIDList m_pInterSequenceIDs;
    CPDSequence* m_pMainSequence = nullptr;
    CPDArrayBase<CPDSequence*, 16> m_aInteractiveSequences;
    CPDWbPage* m_pCPDWbPage = nullptr;
    CPDArrayBase<tagPDRect, 16> m_aDirtyRects;
    CPDArrayBase<PDAnimObject*, 16> m_aAnimObjects;
    CPDArrayBase<uint16_t, 16> m_aAnimObjectRefs;
    std::unique_ptr<CPDAnimContext> m_pAnimContext;
    int32_t m_nAutoAdvanceDuration = PD_ANIM_NOT_COMPUTED;
    uint8_t m_bIsAnimationInitialized = 0;
    // Frames: the page's groups; the contexts the timeline makes and the
    // bitmaps it holds (the backgrounds are the page's).
    std::vector<CPDIDObject*> m_aDrawingObjects;
    uint32_t m_hRealBackgroundBitmap = 0;
    PDGraphicContext m_hBackgroundGC = 0;
    uint32_t m_hBackgroundBitmap = 0;
    PDGraphicContext m_hOffscreenGC = 0;
    uint32_t m_hOffscreenBitmap = 0;
    uint32_t m_hSavedOsBitmap = 0;
    PDGraphicContext m_hScreenGC = 0;
    PDGraphicContext m_hTempGC = 0;
    uint32_t m_hTempBitmap = 0;
    uint8_t m_bIsAnimationPrepared = 0;
    IPDAnimDisplay* m_pDisplay = nullptr;
    uint32_t m_nAnimateTimer = 0;
    // The view the timer runs on.
    void* m_pTimerView = nullptr;
    uint32_t m_nFreezeTick = 0;
    uint32_t m_nMonitorCount = 0;
};

class CPDSequence : public CPDIDObject, public IPDInteractiveSequence {
public:
    using CPDIDObject::Do_Read;
    using CPDIDObject::Do_Write;
    explicit CPDSequence(CPDTimeLine* pTimeLine = nullptr);
    ~CPDSequence() override;

    void SetPDSequenceStru(const tagPDSequence& r) { m_struPDSequence = r; }
    const tagPDSequence& GetPDSequenceStru() const { return m_struPDSequence; }
    void AddEffect(CPDEffect* p);
    CPDEffect* GetEffectAt(uint16_t nIndex) const;
    int GetEffectCount() const { return m_aEffects.GetCount(); }
    void SetPDTimeLine(CPDTimeLine* p) { m_pCPDTimeLine = p; }
    CPDTimeLine* GetPDTimeLine() const { return m_pCPDTimeLine; }
    CPDWbPage* GetOwnPage() const;
    bool IsMainSequence() const;
    bool SetEffectIDs(const uint32_t* pID, uint32_t nIDCount);
    const CPDAnimIDList& GetEffectIDs() const { return m_pEffectIDs; }
    bool InitializeObject(CPDDocument& oDoc);

    DWORD GetSerializeSize() override;
    bool Do_Read(CPDArchive& arFile, CPDDoc& oDoc, DWORD nObjectSize, IPDPageContext* pPage) override;
    bool Do_Write(CPDArchive& arFile, CPDDoc& oDoc) override;
    bool Do_Read_Early(CPDArchive& arFile) override;
    bool Do_Write_Early(CPDArchive& arFile) override;
    bool ReadEarlyBody(PDBodyIn& in);

    // Playing state.
    int32_t GetNextToClickEffectIndex() const { return m_nNextToClickEffectIndex; }
    // Stores the index and records it in the timeline's context.
    void SetNextToClickEffectIndex(int32_t nIndex);
    void SetTriggerTick(uint32_t n) { m_nTriggerTick = n; }
    uint32_t GetTriggerTick() const { return m_nTriggerTick; }
    // The effects that start together with pEffect: it, the after-previous
    // effects behind effects without end, then the with-previous ones.
    void BuildInTriggerEffects(CPDEffect* pEffect);
    int GetInTriggerEffectCount() const { return m_aInTriggerEffects.GetCount(); }
    CPDEffect* GetInTriggerEffectAt(int i) const { return m_aInTriggerEffects[i]; }
    uint8_t IsInAnimating() const { return m_bIsInAnimating; }
    void DelayTriggerTick(uint32_t nDelayDuration);
    CPDEffect* GetNextEffect(const CPDEffect* pCurrentEffect) const;
    // The next on-click effect after the index (the effect count when none).
    void SetNextToClickEffectIndex();
    // The last on-click effect before the index; the first effect becomes
    // one when none precedes it.
    void SetPreviousToClickEffectIndex();
    bool AddOneActiveEffect(CPDEffect* pEffect);
    void RemoveOneActiveEffect(CPDEffect* pEffect);
    int GetActiveEffectCount() const { return m_aActiveEffects.GetCount(); }
    CPDEffect* GetActiveEffectAt(int i) const { return m_aActiveEffects[i]; }
    uint16_t GetActivedEffectCount() const { return m_nActivedEffectCount; }
    void SetActivedEffectCount(uint16_t n) { m_nActivedEffectCount = n; }
    uint16_t GetRepeatingEffectsCount() const { return m_nRepeatingEffectsCount; }
    void FinishAnimating(uint8_t bFinishChild);
    void ResetAnimating(uint8_t bResetChild);
    // Back before its first effect: the next click plays the first group.
    void RewindToStart() { m_nNextToClickEffectIndex = -1; }
    // Whether the last Determine started an after-previous step more than a
    // frame or two before now (a step caught up as at its time); read once.
    bool TakeStartedBehind()
    {
        const bool b = m_bStartedBehind != 0;
        m_bStartedBehind = 0;
        return b;
    }
    void FinishAllAnimating();
    // Whether an after-previous effect may start before the step is over.
    bool StartAfterPreviousEffect();
    // Ends a step whose effects are over and starts what follows; whether
    // it acted.
    bool Determine();
    // The tick at which the group's first nOwn effects (all finished) ended;
    // now for a group without end, or one whose end is not yet.
    uint32_t EndOfGroup(int nOwn);
    // When the group's effects first let the after-previous effect that
    // follows start before they all ended (not later than now).
    uint32_t EarlyStartOfNext(int nOwn);
    // The tick the pass the effect now enters begins at, on the group's
    // time (not later than nTick).
    uint32_t PassStart(CPDEffect& e, uint32_t nTick) const;
    // Starts, passes or ends one effect of the step as the tick finds it;
    // whether its pass is over already, so that it is looked at again.
    bool MonitorEffect(CPDEffect& oEffect, PDGraphicContext* pGC, uint32_t nTick, tagPDRect* pRect,
                       CPDTimeLine* pTimeLine);
    void InitializeTrigger(CPDTimeLine* pTimeLine, uint8_t bMainSequence);
    // Carries the unfinished effects that repeat until the end of the slide
    // among the indices into the step.
    void RepeatUntilEndOfSlide(int32_t nStartEffectIndex, int32_t nEndEffectIndex, CPDTimeLine* pTimeLine);
    // With bRebuildBackground, the background is drawn again after.
    void AddAnimObjects(uint8_t bRebuildBackground);
    void RemoveAnimObjects(uint8_t bRebuildBackground);
    // Per tick: starts and ends the step's effects; steps the running ones.
    uint8_t OnMonitorTimer(PDGraphicContext* pGC, uint32_t nTickCount, tagPDRect* pBackgroundRect,
                           CPDTimeLine* pTimeLine);
    uint8_t OnAnimateTimer(PDGraphicContext* pGC, uint32_t nTickCount, tagPDRect* pBackgroundRect,
                           CPDTimeLine* pTimeLine);
    uint8_t OnForwardOne(PDGraphicContext* pGC, tagPDRect* pBackgroundRect, CPDTimeLine* pTimeLine);
    uint8_t OnBackwardOne(PDGraphicContext* pGC, tagPDRect* pBackgroundRect, CPDTimeLine* pTimeLine);
    uint8_t OnShapeTrigger(PDGraphicContext* pGC, tagPDRect* pBackgroundRect, CPDTimeLine* pTimeLine);
    // Completes the playing step and starts the next one at once.
    uint8_t Flush(PDGraphicContext* pGC, tagPDRect* pBackgroundRect, CPDTimeLine* pTimeLine);
    uint8_t OnFlushAll(PDGraphicContext* pGC, tagPDRect* pBackgroundRect, CPDTimeLine* pTimeLine);
    // Every effect back to before it played.
    void Restore(PDGraphicContext* pGC, tagPDRect* pBackgroundRect, CPDTimeLine* pTimeLine);
    uint8_t RevertEffectforFadedZoom(PDGraphicContext* pGC, tagPDRect* pBackgroundRect, CPDTimeLine* pTimeLine,
                                     CPDEffect* pNextToClickEffect);
    void StartAutoAnimation(PDGraphicContext* pGC, tagPDRect* pBackgroundRect, uint32_t nTickCount);
    void OnAutoAnimationTimer(PDGraphicContext* pGC, tagPDRect* pBackgroundRect, uint32_t nTickCount);
    void RestoreAnimContext(PDGraphicContext* pGC, tagPDRect* pBackgroundRect, CPDAnimContext* pAnimContext,
                            CPDSequenceStatus* pSequenceStatus, uint32_t nRestoreTick);
    // Visibility before play, the earliest effect of a target last.
    void InitializeVisibility(CPDTimeLine* pTimeLine);
    // Applies the dims and hides that the effects before pTriggerEffect (the
    // last step without one) leave, or undoes those of the step before it;
    // true when the last of them changed something.
    bool AfterEffect(CPDEffect* pTriggerEffect, uint8_t bRedraw);
    bool BeforeEffect(CPDEffect* pTriggerEffect, uint8_t bRedraw);
    // Automatic advance.
    void SetAutoAnimationState(uint8_t bOn) { m_bAutoAnimationState = bOn; }
    uint8_t GetAutoAnimationState() const { return m_bAutoAnimationState; }
    void EnableAutoAnimationTimer(uint8_t bEnable, uint32_t nTickCount);
    uint8_t IsAutoAnimationTimerEnabled() const { return m_bIsAutoAnimationTimerEnabled; }
    uint32_t GetAutoAnimationTriggerTick() const { return m_nAutoAnimationTriggerTick; }
    void StopAutoAnimation();
    int32_t GetAutoAnimationDuration(uint8_t bInitial);
    // The status this sequence leaves with (a waiting effect and its time,
    // or the next-to-click index).
    void SaveSequenceStatus(uint32_t nExitTick);
    // Records the unfinished effects it was playing with their time.
    void RecordPendEffects(uint32_t nExitTick);

private:
    uint32_t Register(CPDEffect* pEffect);
    void DeleteOwnedEffects();
    uint32_t PersistTime(uint32_t nExitTick) const;
    int IndexOf(const CPDEffect* pEffect) const;
    // The last in-trigger effect before the carried-over ones, or null.
    CPDEffect* LastOwnInTriggerEffect() const;
    void RestartCarriedOver();

    tagPDSequence m_struPDSequence = {0};
    CPDAnimIDList m_pEffectIDs;
    CPDArrayBase<CPDEffect*, 16> m_aEffects;
    CPDTimeLine* m_pCPDTimeLine;
    CPDArrayBase<CPDEffect*, 16> m_aInTriggerEffects;
    CPDArrayBase<CPDEffect*, 16> m_aActiveEffects;
    uint16_t m_nActivedEffectCount = 0;
    uint16_t m_nRepeatingEffectsCount = 0;
    uint8_t m_bIsInAnimating = 0;
    uint32_t m_nTriggerTick = 0;
    int32_t m_nNextToClickEffectIndex = -1;
    // The last Determine started an after-previous step well before now.
    uint8_t m_bStartedBehind = 0;
    uint8_t m_bAutoAnimationState = 0;
    uint8_t m_bIsAutoAnimationTimerEnabled = 0;
    uint32_t m_nAutoAnimationTriggerTick = 0xFFFFFFF6;  // -10 in a new sequence
};

class CPDEffect : public CPDIDObject {
public:
    using CPDIDObject::Do_Read;
    using CPDIDObject::Do_Write;
    explicit CPDEffect(CPDSequence* pSequence = nullptr);
    ~CPDEffect() override;

    void SetPDEffectStru(const tagPDEffect& r) { m_struPDEffect = r; }
    const tagPDEffect& GetPDEffectStru() const { return m_struPDEffect; }
    void AddBehavior(CPDAnimationBehavior* p);
    CPDAnimationBehavior* GetBehaviorAt(uint16_t nIndex) const;
    int GetBehaviorCount() const { return m_aBehaviors.GetCount(); }
    // Behaviours the effect makes itself (one copy per text unit); owned.
    bool AddExtraBehavior(CPDAnimationBehavior* p);
    int GetExtraBehaviorCount() const { return m_aExtraBehaviors.GetCount(); }
    CPDAnimationBehavior* GetExtraBehaviorAt(int i) const { return m_aExtraBehaviors[i]; }
    void SetPDSequence(CPDSequence* p) { m_pCPDSequence = p; }
    CPDSequence* GetPDSequence() const { return m_pCPDSequence; }
    CPDWbPage* GetOwnPage() const;
    CPDTimeLine* GetTimeLine() const;
    bool IsBelongtoMainSequence() const;
    bool SetBehaviorIDs(const uint32_t* pID, uint32_t nIDCount);
    const CPDAnimIDList& GetBehaviorIDs() const { return m_pBehaviorIDs; }
    bool InitializeObject(CPDDocument& oDoc);

    DWORD GetSerializeSize() override { return 75 + 4 * DWORD(m_struPDEffect.BehaviorsNum); }
    bool IntializeIDObject(CPDDoc& oDoc) override;
    bool Do_Read(CPDArchive& arFile, CPDDoc& oDoc, DWORD nObjectSize, IPDPageContext* pPage) override;
    bool Do_Write(CPDArchive& arFile, CPDDoc& oDoc) override;
    bool Do_Read_Early(CPDArchive& arFile) override;
    bool Do_Write_Early(CPDArchive& arFile) override;
    bool ReadEarlyBody(PDBodyIn& in);

    // Queries.
    bool IsTriggeredOnClick() const;
    bool IsTriggeredWithPrevious() const { return m_struPDEffect.Timing.TriggerType == 2; }
    bool IsTriggeredAfterPrevious() const { return m_struPDEffect.Timing.TriggerType == 3; }
    void ChangeTriggerToOnClick() { m_bIsChangedTriggerToOnClick = 1; }
    uint8_t IsInAnimating() const { return m_bIsInAnimating; }
    uint8_t IsAnimated() const { return m_bIsAnimated; }
    uint8_t IsReversing() const { return m_bIsReversing; }
    void SetReverse(uint8_t bIsReversing, uint8_t bAccumulate)
    {
        m_bIsReversing = bAccumulate ? uint8_t(m_bIsReversing ^ bIsReversing) : bIsReversing;
    }
    bool IsMotionEffect() const;
    bool IsInitialVisible() const;
    bool IsInInitialTrigger() const;
    // What the effect animates, resolved once; null without a target.
    PDAnimObject* GetAnimObject();
    // Text units animated one after another (1 at least with a target).
    uint32_t GetAnimUnitCount();

    // Timing, cached on first request.
    int32_t GetOneDuration();
    int32_t GetTotalDuration(uint8_t bIgnoreInfiniteRepeat);
    int32_t GetTotalRepeatCount();

    // Run state.
    uint32_t GetTriggerTick() const { return m_nTriggerTick; }
    // Starts the effect at the tick: every behaviour back to its start.
    void SetTriggerTick(uint32_t nTick);
    bool AddOneActiveBehavior(CPDAnimationBehavior* p);
    void RemoveOneActiveBehavior(CPDAnimationBehavior* p);
    int GetActiveBehaviorCount() const { return m_aActiveBehaviors.GetCount(); }
    uint16_t GetActivedBehaviorCount() const { return m_nActivedBehaviorCount; }
    void FinishAnimating(uint8_t bFinishChild);
    void ResetAnimating(uint8_t bResetChild);
    // Start test: the delay since the step's trigger has passed.
    uint8_t TimerTrigAnimation(uint32_t nPersistTime);
    // End of a pass at the time since the step's trigger; bHasMoreEffect
    // when another pass follows.
    uint8_t TimerEndAnimation(uint32_t nPersistTime, uint8_t& bHasMoreEffect, uint8_t& bNextIsReverse);
    void DelayTriggerTick(uint32_t nDelayDuration);
    // Running as if started nPersistTime ms (at most its whole time) before
    // nRestoreTick; each active behaviour as long past its own delay, or 1.
    void RestoreAnimContext(PDGraphicContext* pGC, tagPDRect* pBackgroundRect, uint32_t nPersistTime,
                            uint32_t nRestoreTick);
    int32_t GetRepeatIndex() const { return m_nRepeatIndex; }
    // Registers (or unregisters) the part each behaviour animates.
    void AddAnimObjects(CPDTimeLine* pTimeLine);
    void RemoveAnimObjects(CPDTimeLine* pTimeLine);
    uint8_t IsChangedTriggerToOnClick() const { return m_bIsChangedTriggerToOnClick; }
    // One copy of every behaviour per further text unit, each later by the
    // unit delay; owned. Then the text is split into its units.
    void CreateExtraBehaviors();
    void DestroyExtraBehaviors();
    void InitializeTextXP();
    void InitializeVisibility(CPDTimeLine* pTimeLine);
    // The target's position before play is its own: nothing to set.
    void InitializePosition(CPDTimeLine* pTimeLine);
    // The target's current drawing rectangle with skew; all zero without one.
    tagPDRect GetCurDrawingRect();
    // Dim the target to the effect's colour and back; true when that changed
    // something.
    bool Dim(CPDTimeLine* pTimeLine);
    bool UnDim(CPDTimeLine* pTimeLine);
    // Hide and show the target as its after-effect; true when that changed
    // something.
    bool Hide(CPDTimeLine* pTimeLine);
    bool UnHide(CPDTimeLine* pTimeLine);

    // Per tick: start, repeat and end behaviours; step the active ones.
    uint8_t OnMonitorTimer(PDGraphicContext* pGC, uint32_t nTickCount, tagPDRect* pBackgroundRect,
                           CPDTimeLine* pTimeLine);
    uint8_t OnAnimateTimer(PDGraphicContext* pGC, uint32_t nTickCount, tagPDRect* pBackgroundRect,
                           CPDTimeLine* pTimeLine);
    // The final state at once, and back to the state before it played.
    void Flush(PDGraphicContext* pGC, tagPDRect* pBackgroundRect, CPDTimeLine* pTimeLine, uint8_t bNeedAnimate);
    void Revert(PDGraphicContext* pGC, tagPDRect* pBackgroundRect, CPDTimeLine* pTimeLine, uint8_t bNeedAnimate);

private:
    // Behaviours then extra behaviours.
    int CombinedCount() const { return m_aBehaviors.GetCount() + m_aExtraBehaviors.GetCount(); }
    CPDAnimationBehavior* CombinedAt(int i) const;
    uint32_t Register(CPDAnimationBehavior* pBehavior);
    void DeleteOwnedBehaviors();
    // The effect's timing over its text units.
    CPDTimingHelper Helper();
    // One more plain pass for the types that animate the shape after its text.
    int32_t ExtraPass();
    void RecordStatus(uint8_t nRecordType);
    void ShowTarget(bool bShow, CPDTimeLine* pTimeLine);

    // The three parts serialise the record in place (it is zeroed below,
    // after they took their references).
    CPDTiming m_oTiming{m_struPDEffect.Timing};
    CPDEffectParameters m_oEffectParameters{m_struPDEffect.EffectParameters};
    CPDEffectInformation m_oEffectInformation{m_struPDEffect.EffectInformation};
    CPDAnimIDList m_pBehaviorIDs;
    tagPDEffect m_struPDEffect = {};
    CPDArrayBase<CPDAnimationBehavior*, 16> m_aBehaviors;
    CPDSequence* m_pCPDSequence;
    CPDArrayBase<CPDAnimationBehavior*, 16> m_aExtraBehaviors;
    uint32_t m_nAnimUnitCount = 0;
    // The descriptor, owned (PDAllocMem).
    PDAnimObject* m_pPDAnimObject = nullptr;
    CPDArrayBase<CPDAnimationBehavior*, 16> m_aActiveBehaviors;
    uint8_t m_bIsInAnimating = 0;
    uint8_t m_bIsAnimated = 0;
    uint8_t m_bIsChangedTriggerToOnClick = 0;
    uint16_t m_nActivedBehaviorCount = 0;
    uint32_t m_nTriggerTick = 0;
    int32_t m_nOneDuration = PD_ANIM_NOT_COMPUTED;
    int32_t m_nTotalDuration = PD_ANIM_NOT_COMPUTED;
    int32_t m_nTotalRepeatCount = PD_ANIM_NOT_COMPUTED;
    int32_t m_nRepeatIndex = 0;
    uint8_t m_bIsReversing = 0;
    uint8_t m_bDimOrHideHandled = 0;
    PDColor* m_pstruPreColors = nullptr;
    uint32_t m_nPreColorsCount = 0;
};

// The engine's makers the application lends the document model
// (IPDApp::GetObjectMakers): its classes for object types 128 to 139, the
// timelines among them shown on the display given here, and the page's
// quick-start effect player's timeline for its frames.
class CPDAnimObjectMakers final : public IPDObjectMakers {
public:
    explicit CPDAnimObjectMakers(IPDAnimDisplay* pDisplay = nullptr) : m_pDisplay(pDisplay) {}
    CPDIDObject* MakeObject(uint16_t nObjectType) override;
    IPDEffectTimeLine* MakeEffectTimeLine() override;

private:
    IPDAnimDisplay* m_pDisplay;
};
// A timeline of the engine for a quick-start effect player, owned by the
// caller; null when none can be had.
IPDEffectTimeLine* PDAnimNewEffectTimeLine();
