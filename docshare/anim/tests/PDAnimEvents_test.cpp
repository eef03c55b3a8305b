// The event driver under a fake clock and a recording view: timer ticks
// playing steps to their end, steps forward and back (while a step plays,
// played through, at index 0, past either end of the page), a faded zoom,
// trigger shapes (a second click, a restart),
// flush all, the automatic step (2000 ms, not 1999), received events (codes
// and sequence ids that name nothing, contexts), and restoring a context.
// gtest before the X11 headers the application brings (None, Bool).
#include <gtest/gtest.h>

#include "docshare/anim/tests/PDAnimTestSupport.h"

#include "docshare/anim/PDTimeLine.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/model/PDFrameSync.h"
#include "docshare/model/PDDocumentHeader.h"
#include "docshare/model/PDNotices.h"
#include "docshare/model/tests/PDAppDouble.h"
#include "docshare/model/tests/PDNoticeRecorder.h"
#include "docshare/model/tests/PDPageShapeGroupDouble.h"
#include "docshare/model/tests/PDRemoteViewDouble.h"
#include "docshare/object/PDView.h"
#include "docshare/model/tests/PDTypedView.h"

#include <memory>
#include <string>
#include <vector>

namespace {

uint32_t g_nClock = 0;
uint32_t Clock()
{
    return g_nClock;
}

// Records what the timeline asks of its view (the timer), of the
// application that lends it contexts for the view, and of the bitmap
// operations its frames go through.
class PDRecordingDisplay : public IPDAnimDisplay {
public:
    uint32_t CreateTimer(void* pView, uint32_t nIDEvent, uint32_t nElapse, void*) override
    {
        calls.push_back("timer");
        timers.push_back(pView);
        elapse = nElapse;
        return nIDEvent;
    }
    uint32_t DeleteTimer(void* pView, uint32_t nIDEvent) override
    {
        calls.push_back("no timer");
        timers.push_back(pView);
        deleted = nIDEvent;
        return 1;
    }
    bool Saw(const std::string& s) const
    {
        for (const std::string& c : calls)
            if (c == s)
                return true;
        return false;
    }
    std::vector<std::string> calls;
    // The view of each timer made or deleted; the last period asked for and
    // the last timer deleted.
    std::vector<void*> timers;
    uint32_t elapse = 0;
    uint32_t deleted = 0;
};

PDRecordingDisplay* g_pRecorder = nullptr;
void Note(const char* lpsz)
{
    g_pRecorder->calls.push_back(lpsz);
}

// The page's backgrounds, and the window's context the application lends.
constexpr uint32_t kRealBackground = 1;
constexpr uint32_t kWorkingBackground = 2;
constexpr PDGraphicContext kWindow = 900;

// "frame": background to frame; "show": to the window; "rebuild": the
// working background drawn again; "release": a context deleted.
uint32_t RecSelect(PDGraphicContext*, uint32_t)
{
    return 0;
}
void RecDeleteGC(PDGraphicContext*)
{
    Note("release");
}
void RecDeleteObject(uint32_t)
{
    Note("free bitmap");
}
uint32_t RecClone(PDGraphicContext*, uint32_t)
{
    static uint32_t s_nNext = 700;
    return ++s_nNext;
}
int RecDisplay(PDGraphicContext* pGC, PDGraphicContext*, uint32_t, PDRect*, int32_t, void*, uint32_t)
{
    if (*pGC == kWindow)
        Note("show");
    return 1;
}
int RecCopy(PDGraphicContext*, uint32_t hDest, PDGraphicContext*, uint32_t, PDRect*, int32_t)
{
    Note(hDest == kWorkingBackground ? "rebuild" : "frame");
    return 1;
}
constexpr PDAnimBitmapOps kRecordingOps = {RecSelect, RecDeleteGC, RecDeleteObject, RecClone, RecDisplay, RecCopy};

// "context": a memory context lent; "window": the window's context lent,
// "window back" given back; "snapshot": the page's snapshot made anew (the
// working background it was).
class PDLendingApp : public PDAppDouble {
public:
    HDC CreateGC(void*) override
    {
        Note("window");
        return kWindow;
    }
    HDC CreateMemoryGC(void*) override
    {
        Note("context");
        return m_nNext++;
    }
    void ReleaseGC(void*, HDC*) override { Note("window back"); }
    uint32_t CreateSnapShot(void*) override
    {
        Note("snapshot");
        return kWorkingBackground;
    }

private:
    HDC m_nNext = 101;
};

class PDAnimEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_nClock = 50000;
        PDSetTickCountSource(Clock);
        // Whether this side presents is the process's, not the document's:
        // each test starts on a side that is shown the presenter's events.
        m_page.Doc().SetPresenter(0);
        g_pRecorder = &m_display;
        m_app.m_pObjectMakers = &m_makers;
        m_page.Doc().SetApp(&m_app);
        PDGlobal::SetApp(&m_app);
        ShowOn(&m_view);
        CPDTimeLine::SetBitmapOps(&kRecordingOps);
        m_pGroup = new PDAnimTestGroup;
        m_nGroupID = m_page.Page()->AddObject(m_pGroup, PD_OBJSET_SHAPEGROUP, 0);
        m_pTimeLine.reset(new CPDTimeLine(m_page.Page()));
        m_pTimeLine->SetAnimDisplay(&m_display);
        // The page's backgrounds, without which no frame is composed.
        m_pTimeLine->SetRealBackgroundBitmap(kRealBackground);
        m_pTimeLine->SetBackgroundBitmapForZP(kWorkingBackground);
        m_pTimeLine->SetPDDocument(&m_page.Doc());
        m_pMain = NewSequence(true);
    }
    void TearDown() override
    {
        m_pTimeLine.reset();
        ShowOn(nullptr);
        CPDTimeLine::SetBitmapOps(nullptr);
        PDSetTickCountSource(nullptr);
        m_page.Doc().SetPresenter(0);
        PDGlobal::SetApp(nullptr);
    }

    // The document's current view becomes p (none for null).
    void ShowOn(CPDView* p)
    {
        if (m_pShown)
            m_page.Doc().RemoveView(m_pShown);
        m_pShown = p;
        if (p)
            m_page.Doc().AddView(p);
    }

    CPDSequence* NewSequence(bool bMain)
    {
        auto* s = new CPDSequence(m_pTimeLine.get());
        s->SetPDDocument(&m_page.Doc());
        if (bMain)
            m_pTimeLine->SetMainSequence(s);
        else
            m_pTimeLine->AddInteractiveSequence(s);
        return s;
    }

    // trigger 1 click, 2 with previous, 3 after previous.
    CPDEffect* Effect(uint8_t nTrigger, uint8_t nAfter = 0, CPDSequence* s = nullptr, uint32_t nDuration = 1000)
    {
        if (!s)
            s = m_pMain;
        tagPDEffect r = {};
        r.Timing = PDAnimTiming();
        r.Timing.TriggerType = nTrigger;
        r.Timing.Duration = nDuration;
        r.Index = static_cast<uint16_t>(s->GetEffectCount());
        r.Shape = m_nGroupID;
        r.EffectType = 10;
        r.EffectInformation.AfterEffect = nAfter;
        r.EffectInformation.Dim = {1, 2, 3};
        auto* e = new CPDEffect(s);
        e->SetPDDocument(&m_page.Doc());
        e->SetPDEffectStru(r);
        auto* b = new CPDAnimationBehavior(e);
        b->SetPDAnimationBehaviorStru({0, 0, r.Timing, PD_BEHAVIOR_COLOR, PD_ANIM_NO_ID});
        e->AddBehavior(b);
        s->AddEffect(e);
        s->SetPDSequenceStru({static_cast<uint16_t>(s->GetEffectCount())});
        return e;
    }

    void Run(uint32_t ms)
    {
        for (uint32_t t = 0; t < ms; t += 30) {
            g_nClock += 30;
            m_pTimeLine->OnTimer(&m_rc);
        }
    }

    std::vector<CPDEffect*> Step(CPDSequence* s = nullptr) const
    {
        if (!s)
            s = m_pMain;
        std::vector<CPDEffect*> v;
        for (int i = 0; i < s->GetInTriggerEffectCount(); ++i)
            v.push_back(s->GetInTriggerEffectAt(i));
        return v;
    }

    PDLendingApp m_app;
    CPDAnimObjectMakers m_makers;
    PDTypedView m_view{PD_VIEW_WB};
    CPDView* m_pShown = nullptr;
    PDAnimPage m_page;
    PDRecordingDisplay m_display;
    PDAnimTestGroup* m_pGroup = nullptr;
    DWORD m_nGroupID = 0;
    std::unique_ptr<CPDTimeLine> m_pTimeLine;
    CPDSequence* m_pMain = nullptr;
    tagPDRect m_rc = {0, 0, 9600, 7200};
};

// A page without a document still has its timeline record its sequences'
// state into the timeline's own context when it saves.
TEST_F(PDAnimEvents, APageWithoutADocumentStillRecordsItsTimeline)
{
    Effect(1);
    CPDWbPage loose(nullptr);
    const PDLentTimeLine lent(&loose, m_pTimeLine.get());
    const uint32_t nBefore = m_pTimeLine->GetAnimContext()->GetSequenceStatusCount();
    loose.SaveAnimContext();
    EXPECT_GT(m_pTimeLine->GetAnimContext()->GetSequenceStatusCount(), nBefore);
}

}  // namespace

// Ticks play a click step to its end, the after-previous step follows, the
// next click step waits; each frame is composed.
TEST_F(PDAnimEvents, TimerPlaysStepsToTheirEnd)
{
    CPDEffect* a = Effect(1);
    CPDEffect* b = Effect(2);
    CPDEffect* c = Effect(3);
    CPDEffect* d = Effect(1);
    m_pTimeLine->PrepareAnimation();
    EXPECT_TRUE(m_pTimeLine->OnForwardOne(&m_rc));
    EXPECT_EQ(m_pTimeLine->GetTimerID(), PD_ANIM_TIMER_ID);
    EXPECT_EQ(Step(), (std::vector<CPDEffect*>{a, b}));
    Run(60);
    EXPECT_TRUE(a->IsInAnimating());
    EXPECT_EQ(m_pMain->GetActiveEffectCount(), 2);
    EXPECT_EQ(m_pTimeLine->GetMonitorCount(), 1u);
    Run(1000);
    EXPECT_TRUE(a->IsAnimated());
    EXPECT_TRUE(b->IsAnimated());
    EXPECT_EQ(Step(), (std::vector<CPDEffect*>{c}));
    Run(1060);
    EXPECT_TRUE(c->IsAnimated());
    EXPECT_TRUE(Step().empty());
    EXPECT_FALSE(d->IsInAnimating());
    EXPECT_TRUE(m_display.Saw("frame"));
    EXPECT_TRUE(m_display.Saw("show"));
    EXPECT_TRUE(m_display.Saw("rebuild")) << "the background follows the animated parts";
}

// A forward step while a step plays completes it (and what follows it up to
// the next click) and starts the next click step at once.
TEST_F(PDAnimEvents, ForwardWhilePlayingCompletesAndStartsTheNextClick)
{
    CPDEffect* a = Effect(1);
    CPDEffect* b = Effect(2);
    CPDEffect* c = Effect(3);
    CPDEffect* d = Effect(1);
    m_pTimeLine->PrepareAnimation();
    m_pTimeLine->OnForwardOne(&m_rc);
    Run(90);
    EXPECT_TRUE(m_pTimeLine->OnForwardOne(&m_rc));
    for (CPDEffect* e : {a, b, c})
        EXPECT_TRUE(e->IsAnimated());
    EXPECT_EQ(Step(), (std::vector<CPDEffect*>{d}));
    EXPECT_EQ(m_pMain->GetNextToClickEffectIndex(), 4);
}

// Played through with a dim left: the first forward step applies it and
// stays; the next leaves the page (not the last one: the timer stops).
// Back: the first step undoes the dim, the next reverts the click step, at
// index 0 the page goes back.
TEST_F(PDAnimEvents, PlayedThroughStepsApplyThenLeave)
{
    CPDEffect* a = Effect(1, 1);
    m_pTimeLine->PrepareAnimation();
    m_pTimeLine->OnForwardOne(&m_rc);
    Run(1100);
    EXPECT_TRUE(a->IsAnimated());
    EXPECT_EQ(m_pMain->GetNextToClickEffectIndex(), 1);
    EXPECT_TRUE(m_pTimeLine->OnForwardOne(&m_rc)) << "the dim is applied";
    EXPECT_EQ(m_pGroup->m_aColors.size(), 1u);
    m_display.calls.clear();
    EXPECT_FALSE(m_pTimeLine->OnForwardOne(&m_rc));
    EXPECT_TRUE(m_display.Saw("no timer"));
    EXPECT_TRUE(m_display.Saw("release"));
    EXPECT_FALSE(m_pTimeLine->IsAnimationPrepared());

    m_pTimeLine->PrepareAnimation();
    EXPECT_TRUE(m_pTimeLine->OnBackwardOne(&m_rc)) << "the dim is undone";
    EXPECT_EQ(m_pGroup->m_aColors.size(), 2u);
    EXPECT_TRUE(a->IsAnimated());
    EXPECT_TRUE(m_pTimeLine->OnBackwardOne(&m_rc)) << "the click step is reverted";
    EXPECT_FALSE(a->IsAnimated());
    EXPECT_EQ(m_pMain->GetNextToClickEffectIndex(), 0);
    m_pTimeLine->CreateTimer();
    m_display.calls.clear();
    EXPECT_FALSE(m_pTimeLine->OnBackwardOne(&m_rc)) << "index 0: the page goes back";
    EXPECT_TRUE(m_display.Saw("no timer")) << "page 0 with nothing animating";
}

// The session side's animation-event PDU of notice 10046 as made here: the
// event's fields and the context it was given.
struct AnimEventRecord : CPDObject {
    uint32_t Action = 0;
    uint32_t PageID = 0;
    uint32_t Param = 0;
    const CPDAnimContext* pContext = nullptr;
};

class AnimEventSession : public PDIdleRemoteView {
public:
    CPDObject* MakeAnimEventPdu(uint8_t nEvent, uint32_t nPageNo, DWORD, uint32_t nParam,
                                const CPDAnimContext* pContext) override
    {
        auto* p = new AnimEventRecord;
        p->Action = nEvent;
        p->PageID = nPageNo;
        p->Param = nParam;
        p->pContext = pContext;
        return p;
    }
};

// A step past either end of the page: leaving a page that is not the last
// one tells the next page and stops the timer; on the last page nothing is
// told and the timer runs on; back from index 0 stops the timer except on
// page 0 while an object still animates.
TEST_F(PDAnimEvents, StepsPastThePageEndsStopTheTimerOnlyWhenLeaving)
{
    CPDSequence* s = NewSequence(false);
    Effect(1);
    Effect(1, 0, s);
    struct Case {
        const char* name;
        int nPage;
        bool bForward;
        bool bAnimating;
        bool bTold;
        bool bStopped;
    };
    const Case cases[] = {
        {"back, page 0, nothing animating", 0, false, false, false, true},
        {"back, page 0, an object animating", 0, false, true, false, false},
        {"back, page 1, an object animating", 1, false, true, false, true},
        {"forward, a page before the last", 2, true, false, true, true},
        {"forward, the last page", 3, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_page.Page()->SetPageNo(c.nPage);
        m_page.Doc().SetPresenter(1);
        m_pTimeLine->PrepareAnimation();
        if (c.bForward) {
            m_pTimeLine->OnForwardOne(&m_rc);
            Run(1100);
        }
        if (c.bAnimating) {
            m_pTimeLine->OnShapeTrigger(&m_rc, s);
            Run(60);
            ASSERT_GT(m_pTimeLine->GetAnimObjectCount(), 0);
        }
        m_pTimeLine->CreateTimer();
        m_display.calls.clear();
        PDNoticeRecorder<AnimEventRecord> view(PD_NOTIFY_ANIM_EVENT);
        AnimEventSession session;
        m_page.Doc().AddView(&view);
        m_page.Doc().AddView(&session);
        EXPECT_FALSE(c.bForward ? m_pTimeLine->OnForwardOne(&m_rc) : m_pTimeLine->OnBackwardOne(&m_rc));
        m_page.Doc().RemoveView(&session);
        m_page.Doc().RemoveView(&view);
        bool bTold = false;
        for (const AnimEventRecord& n : view.records)
            bTold = bTold || (n.Action == PD_ANIM_EVENT_PAST_LAST && n.Param == uint32_t(c.nPage + 1));
        EXPECT_EQ(bTold, c.bTold);
        EXPECT_EQ(m_display.Saw("no timer"), c.bStopped);
        Run(1100);
        m_pTimeLine->FinishAnimation();
    }
}

// A click step of type 48 starts from the group's first look: the played
// entrances of the kinds it replays are reverted first, on its own group
// only; others stay played.
TEST_F(PDAnimEvents, AFadedZoomRevertsTheEntrancesItReplaysOnItsGroup)
{
    auto* pOther = new PDAnimTestGroup;
    const DWORD nOther = m_page.Page()->AddObject(pOther, PD_OBJSET_SHAPEGROUP, 0);
    const auto Typed = [this](uint16_t nType, DWORD nShape) {
        CPDEffect* e = Effect(1);
        tagPDEffect r = e->GetPDEffectStru();
        r.EffectType = nType;
        r.Shape = nShape;
        e->SetPDEffectStru(r);
        return e;
    };
    const struct {
        uint16_t nType;
        bool bOwnGroup;
        bool bReverted;
    } kCases[] = {{7, true, true}, {53, true, true}, {10, true, false}, {7, false, false}};
    std::vector<CPDEffect*> played;
    for (const auto& c : kCases)
        played.push_back(Typed(c.nType, c.bOwnGroup ? m_nGroupID : nOther));
    CPDEffect* pZoom = Typed(48, m_nGroupID);
    m_pTimeLine->PrepareAnimation();
    for (size_t i = 0; i < played.size(); ++i) {
        m_pTimeLine->OnForwardOne(&m_rc);
        Run(1100);
        ASSERT_TRUE(played[i]->IsAnimated()) << i;
    }
    m_pTimeLine->OnForwardOne(&m_rc);
    EXPECT_EQ(Step(), (std::vector<CPDEffect*>{pZoom}));
    for (size_t i = 0; i < played.size(); ++i)
        EXPECT_EQ(played[i]->IsAnimated(), !kCases[i].bReverted) << kCases[i].nType << " " << kCases[i].bOwnGroup;
}

// A trigger shape: a second click while its step plays completes it and
// starts the next without a timer; a click on a played-through sequence
// starts it over.
TEST_F(PDAnimEvents, TriggerShapeStepsAndRestarts)
{
    CPDSequence* s = NewSequence(false);
    CPDEffect* x = Effect(1, 0, s);
    CPDEffect* y = Effect(1, 0, s);
    m_pTimeLine->PrepareAnimation();
    EXPECT_TRUE(m_pTimeLine->OnShapeTrigger(&m_rc, s));
    EXPECT_EQ(Step(s), (std::vector<CPDEffect*>{x}));
    Run(60);
    m_display.calls.clear();
    EXPECT_FALSE(m_pTimeLine->OnShapeTrigger(&m_rc, s));
    EXPECT_TRUE(x->IsAnimated());
    EXPECT_EQ(Step(s), (std::vector<CPDEffect*>{y}));
    EXPECT_FALSE(s->IsInAnimating());
    EXPECT_FALSE(m_display.Saw("timer"));
    Run(1100);
    EXPECT_TRUE(y->IsAnimated());
    EXPECT_EQ(s->GetNextToClickEffectIndex(), 2);
    EXPECT_TRUE(m_pTimeLine->OnShapeTrigger(&m_rc, s));
    EXPECT_FALSE(y->IsAnimated()) << "reverted";
    EXPECT_EQ(Step(s), (std::vector<CPDEffect*>{x}));
    EXPECT_FALSE(m_pTimeLine->OnShapeTrigger(&m_rc, nullptr));
}

// The automatic step fires 2000 ms after it was armed, not 1999, and not
// once the sequence has played through or after a stop.
TEST_F(PDAnimEvents, AutomaticStepAt2000Milliseconds)
{
    CPDEffect* a = Effect(1);
    CPDEffect* b = Effect(1);
    m_pTimeLine->PrepareAnimation();
    m_pTimeLine->StartAutoAnimation(&m_rc, 11000);
    EXPECT_EQ(Step(), (std::vector<CPDEffect*>{a}));
    Run(1020);
    ASSERT_TRUE(m_pMain->IsAutoAnimationTimerEnabled());
    const uint32_t nArmed = m_pMain->GetAutoAnimationTriggerTick();
    m_pTimeLine->OnAutoAnimationTimer(&m_rc, nArmed + 1999);
    EXPECT_TRUE(Step().empty());
    m_pTimeLine->OnAutoAnimationTimer(&m_rc, nArmed + 2000);
    EXPECT_EQ(Step(), (std::vector<CPDEffect*>{b}));
    EXPECT_FALSE(m_pMain->IsAutoAnimationTimerEnabled());
    Run(1020);
    ASSERT_TRUE(m_pMain->IsAutoAnimationTimerEnabled());
    m_pTimeLine->OnAutoAnimationTimer(&m_rc, m_pMain->GetAutoAnimationTriggerTick() + 5000);
    EXPECT_EQ(m_pMain->GetNextToClickEffectIndex(), 2) << "played through: nothing to step";
    EXPECT_FALSE(m_pMain->IsAutoAnimationTimerEnabled());
    m_pTimeLine->StopAutoAnimation();
    m_pMain->SetAutoAnimationState(1);
    m_pMain->EnableAutoAnimationTimer(1, 0);
    m_pMain->SetNextToClickEffectIndex(1);
    m_pTimeLine->OnAutoAnimationTimer(&m_rc, 10000);
    EXPECT_TRUE(m_pMain->IsAutoAnimationTimerEnabled()) << "a stopped timeline takes no automatic step";
}

// Received events: unknown codes and sequence id 0 do nothing; a trigger
// of a named sequence, forward, back and flush all act.
TEST_F(PDAnimEvents, ReceivedEventsDriveTheSequences)
{
    CPDEffect* a = Effect(1);
    CPDEffect* b = Effect(1);
    CPDSequence* s = NewSequence(false);
    CPDEffect* x = Effect(1, 0, s);
    m_pTimeLine->PrepareAnimation();
    for (uint8_t nCode : {uint8_t(128), uint8_t(137), uint8_t(134), uint8_t(135), uint8_t(0), uint8_t(255)})
        EXPECT_FALSE(m_pTimeLine->OnAnimEventReceive(nCode, nullptr, &m_rc, 1));
    EXPECT_FALSE(m_pTimeLine->OnAnimEventReceive(131, nullptr, &m_rc, 0));
    EXPECT_FALSE(m_pTimeLine->OnAnimEventReceive(131, nullptr, &m_rc, 9));
    // An id past the 16 bits of a sequence id names none (not sequence 1).
    EXPECT_FALSE(m_pTimeLine->OnAnimEventReceive(131, nullptr, &m_rc, 0x10001));
    EXPECT_TRUE(Step().empty());
    EXPECT_TRUE(Step(s).empty());
    m_pTimeLine->OnAnimEventReceive(131, nullptr, &m_rc, 1);
    EXPECT_EQ(Step(s), (std::vector<CPDEffect*>{x}));
    m_pTimeLine->OnAnimEventReceive(129, nullptr, &m_rc, 0);
    EXPECT_EQ(Step(), (std::vector<CPDEffect*>{a}));
    m_pTimeLine->OnAnimEventReceive(130, nullptr, &m_rc, 0);
    EXPECT_TRUE(Step().empty());
    m_pTimeLine->OnAnimEventReceive(136, nullptr, &m_rc, 0);
    EXPECT_TRUE(a->IsAnimated());
    EXPECT_TRUE(b->IsAnimated());
    EXPECT_EQ(m_pMain->GetNextToClickEffectIndex(), 2);
}

// A saved context brings the timeline back: what it played since is
// reverted, the saved effects are put in their final state.
TEST_F(PDAnimEvents, RestoringAContextReplaysItsState)
{
    CPDEffect* a = Effect(1);
    CPDEffect* b = Effect(1);
    m_pTimeLine->PrepareAnimation();
    m_pTimeLine->OnForwardOne(&m_rc);
    Run(1100);
    ASSERT_TRUE(a->IsAnimated());
    std::unique_ptr<CPDAnimContext> pSaved(m_pTimeLine->GetAnimContext()->Clone());
    ASSERT_TRUE(pSaved);
    m_pTimeLine->OnForwardOne(&m_rc);
    Run(1100);
    ASSERT_TRUE(b->IsAnimated());
    m_display.calls.clear();
    m_pTimeLine->OnAnimEventReceive(133, pSaved.get(), &m_rc, 1);
    EXPECT_TRUE(a->IsAnimated());
    EXPECT_FALSE(b->IsAnimated()) << "played after the context was taken";
    EXPECT_EQ(m_pMain->GetNextToClickEffectIndex(), 1);
    EXPECT_TRUE(m_display.Saw("timer"));
    EXPECT_TRUE(m_display.Saw("snapshot"));
    EXPECT_EQ(m_pTimeLine->GetDirtyRectCount(), 0);
    // The same context again: nothing to do.
    m_display.calls.clear();
    m_pTimeLine->OnAnimEventReceive(133, pSaved.get(), &m_rc, 1);
    EXPECT_TRUE(m_display.calls.empty());
}

// A received forward, backward or trigger step whose sender stood elsewhere
// first takes the sender's context, then steps from there: the step acts on
// the sender's state, not on the one this side happens to hold.
TEST_F(PDAnimEvents, AReceivedStepFirstTakesTheSendersContext)
{
    CPDEffect* a = Effect(1);
    CPDEffect* b = Effect(1);
    CPDSequence* s = NewSequence(false);
    CPDEffect* x = Effect(1, 0, s);
    m_pTimeLine->PrepareAnimation();
    std::unique_ptr<CPDAnimContext> pNone(m_pTimeLine->GetAnimContext()->Clone());
    m_pTimeLine->OnForwardOne(&m_rc);
    Run(1100);
    std::unique_ptr<CPDAnimContext> pAfterA(m_pTimeLine->GetAnimContext()->Clone());
    m_pTimeLine->OnForwardOne(&m_rc);
    Run(1100);
    ASSERT_TRUE(pNone && pAfterA);
    ASSERT_TRUE(a->IsAnimated() && b->IsAnimated());

    // Here a and b played; the sender stood after a: its backward step takes a back.
    m_pTimeLine->OnAnimEventReceive(130, pAfterA.get(), &m_rc, 0);
    EXPECT_FALSE(a->IsAnimated()) << "backward";
    EXPECT_FALSE(b->IsAnimated()) << "backward";
    // Here nothing played; the sender stood after a: its forward step plays b.
    m_pTimeLine->OnAnimEventReceive(129, pAfterA.get(), &m_rc, 0);
    EXPECT_EQ(Step(), (std::vector<CPDEffect*>{b})) << "forward";
    EXPECT_TRUE(a->IsAnimated()) << "forward";
    Run(1100);
    // Here a and b played; the sender had played nothing when it triggered x.
    m_pTimeLine->OnAnimEventReceive(131, pNone.get(), &m_rc, 1);
    EXPECT_FALSE(a->IsAnimated()) << "trigger";
    EXPECT_FALSE(b->IsAnimated()) << "trigger";
    EXPECT_EQ(Step(s), (std::vector<CPDEffect*>{x})) << "trigger";
}

// While a recording plays: an empty context over an empty one starts the
// sequences that do not wait; an empty one over a full one resets first.
TEST_F(PDAnimEvents, PlaybackRestoreOfEmptyContexts)
{
    m_app.m_bRvnPlayingMode = 1;
    CPDEffect* a = Effect(3);
    m_pTimeLine->PrepareAnimation();
    CPDAnimContext empty;
    empty.SetPageNo(0);
    m_pTimeLine->OnAnimEventReceive(133, &empty, &m_rc, 0);
    EXPECT_EQ(Step(), (std::vector<CPDEffect*>{a}));
    Run(1100);
    ASSERT_TRUE(a->IsAnimated());
    m_pTimeLine->OnAnimEventReceive(133, &empty, &m_rc, 0);
    EXPECT_FALSE(a->IsAnimated()) << "reverted";
    EXPECT_EQ(Step(), (std::vector<CPDEffect*>{a})) << "and started again";
}

// The page's handlers: the animation timer's id, the navigation keys and
// received events reach its timeline; a page without one answers 0.
TEST_F(PDAnimEvents, PageHandlersReachTheTimeline)
{
    CPDEffect* a = Effect(1);
    CPDWbPage* pPage = m_page.Page();
    EXPECT_EQ(pPage->OnTimerXP(nullptr, PD_ANIM_TIMER_ID, 0), 0) << "no timeline";
    EXPECT_EQ(pPage->OnKeyEventXP(nullptr, 39, 0, 0), 0);
    const PDLentTimeLine lent(pPage, m_pTimeLine.get());
    m_pTimeLine->PrepareAnimation();
    EXPECT_EQ(pPage->OnTimerXP(nullptr, 4182, 0), 1);
    EXPECT_EQ(m_pTimeLine->GetMonitorCount(), 0u) << "another timer leaves the animation alone";
    EXPECT_EQ(pPage->OnKeyEventXP(nullptr, 65, 0, 0), 0);
    ASSERT_TRUE(pPage->IsDocShowAnimation());
    EXPECT_EQ(pPage->OnKeyEventXP(nullptr, 39, 0, 0), 1);
    EXPECT_EQ(Step(), (std::vector<CPDEffect*>{a}));
    g_nClock += 30;
    EXPECT_EQ(pPage->OnTimerXP(nullptr, PD_ANIM_TIMER_ID, 0), 1);
    EXPECT_EQ(m_pTimeLine->GetMonitorCount(), 1u);
    EXPECT_TRUE(a->IsInAnimating());
    pPage->OnAnimEventReceive(136, nullptr, 0);
    EXPECT_TRUE(a->IsAnimated());
    EXPECT_EQ(pPage->OnKeyEventXP(nullptr, 37, 0, 0), 1);
    EXPECT_FALSE(a->IsAnimated()) << "stepped back";
    const tagPDRect rc = pPage->GetPageRect();
    EXPECT_EQ(std::vector<int>({rc.left, rc.top, rc.right, rc.bottom}),
              std::vector<int>({0, 0, pPage->GetPageWidth(), pPage->GetPageHeight()}));
}

// The presenter's steps reach the document's views as animation events of
// the page, with the context they are given; another side,
// a document whose header hides animations, or one with animations off,
// sends nothing.
TEST_F(PDAnimEvents, PresenterStepsReachTheViews)
{
    CPDSequence* s = NewSequence(false);
    Effect(1);
    Effect(1, 0, s);
    struct Case {
        const char* name;
        uint8_t bPresenter;
        uint32_t nHeaderBits;
        uint8_t bEnable;
        bool bSent;
    };
    const Case cases[] = {
        {"presenter", 1, 0, 1, true},
        {"another side", 0, 0, 1, false},
        {"hidden by the header", 1, 0x04, 1, false},
        {"animations off", 1, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PDNoticeRecorder<AnimEventRecord> view(PD_NOTIFY_ANIM_EVENT);
        AnimEventSession session;
        CPDDocument& doc = m_page.Doc();
        doc.SetPresenter(c.bPresenter);
        doc.m_bEnableAnimation = c.bEnable;
        ASSERT_NE(doc.GetPDDocumentHeader(), nullptr);
        doc.GetPDDocumentHeader()->GetDocHeaderStruct()->Reserved1 = c.nHeaderBits;
        doc.AddView(&view);
        doc.AddView(&session);
        m_pTimeLine->PrepareAnimation();
        m_pTimeLine->OnForwardOne(&m_rc);
        m_pTimeLine->OnShapeTrigger(&m_rc, s);
        m_pTimeLine->OnFlushAll(&m_rc);
        // An event of any type is handed on with the context given.
        m_pTimeLine->OnAnimEventSend(PD_ANIM_EVENT_FLUSHED, m_pTimeLine->GetAnimContext(), 7);
        doc.RemoveView(&session);
        doc.RemoveView(&view);
        if (!c.bSent) {
            EXPECT_TRUE(view.records.empty());
            continue;
        }
        std::vector<std::vector<uint32_t>> got;
        for (const AnimEventRecord& n : view.records)
            got.push_back({n.Action, n.PageID, n.Param, n.pContext == m_pTimeLine->GetAnimContext()});
        EXPECT_EQ(got, (std::vector<std::vector<uint32_t>>{{PD_ANIM_EVENT_STEP_FORWARD, 0, 0, 1},
                                                            {PD_ANIM_EVENT_TRIGGER, 0, 1, 1},
                                                            {PD_ANIM_EVENT_FLUSHED, 0, 0, 0},
                                                            {PD_ANIM_EVENT_EFFECT_STATUS, 0, 0, 1},
                                                            {PD_ANIM_EVENT_EFFECT_STATUS, 0, 0, 1},
                                                            {PD_ANIM_EVENT_FLUSHED, 0, 7, 1}}))
            << "the flushed effect's finish is told, then the flush's end";
    }
}

// A step's record goes to the page, which keeps a copy in the document for
// its number; a page without a document keeps none.
TEST_F(PDAnimEvents, ThePageKeepsTheTimelinesContextInTheDocument)
{
    Effect(1);
    CPDWbPage* pPage = m_page.Page();
    EXPECT_EQ(pPage->GetAnimContext(), nullptr);
    m_pTimeLine->PrepareAnimation();
    m_pTimeLine->OnForwardOne(&m_rc);
    Run(1100);
    CPDAnimContext* pKept = pPage->GetAnimContext();
    ASSERT_NE(pKept, nullptr);
    EXPECT_NE(pKept, m_pTimeLine->GetAnimContext()) << "a copy";
    EXPECT_EQ(pKept, m_page.Doc().GetAnimContext(pPage->GetPageNo()));
    EXPECT_EQ(pKept->GetEffectStatusCount(), m_pTimeLine->GetAnimContext()->GetEffectStatusCount());
    CPDWbPage loose(nullptr);
    loose.SetAnimContext(pKept);
    EXPECT_EQ(loose.GetAnimContext(), nullptr);
}

// Everything at once from the page (as the document asks for all of a
// slide): every effect of the main sequence ends in its final state and the
// page is shown as they leave it, the background rebuilt under their
// rectangles; a received flush leaves the frame to what follows it.
TEST_F(PDAnimEvents, FlushAllFromThePageShowsTheFinalState)
{
    CPDEffect* a = Effect(1);
    CPDEffect* b = Effect(1);
    CPDWbPage* pPage = m_page.Page();
    const PDLentTimeLine lent(pPage, m_pTimeLine.get());
    m_pTimeLine->PrepareAnimation();
    // What the effects' last steps change.
    const tagPDRect changed = {100, 100, 400, 300};
    m_pTimeLine->AddOneDirtyRect(&changed);
    m_display.calls.clear();
    pPage->FlushAllAnimation();
    EXPECT_TRUE(a->IsAnimated());
    EXPECT_TRUE(b->IsAnimated());
    EXPECT_EQ(m_pMain->GetNextToClickEffectIndex(), 2);
    EXPECT_TRUE(m_display.Saw("rebuild") && m_display.Saw("show")) << "rebuilt and shown";
    EXPECT_EQ(m_pTimeLine->GetDirtyRectCount(), 0);

    m_pTimeLine->ResetAnimating(1);
    m_pTimeLine->PrepareAnimation();
    m_pTimeLine->AddOneDirtyRect(&changed);
    m_display.calls.clear();
    pPage->OnAnimEventReceive(136, nullptr, 0);
    EXPECT_TRUE(a->IsAnimated());
    EXPECT_FALSE(m_display.Saw("rebuild") && m_display.Saw("show"));
    EXPECT_EQ(m_pTimeLine->GetDirtyRectCount(), 1) << "left to the next frame";
}

// A received context whose click index lies past the sequence's effects
// leaves it played through, not at an index that names nothing.
TEST_F(PDAnimEvents, ReceivedIndexPastTheEffectsReadsAsPlayedThrough)
{
    Effect(1);
    Effect(1);
    m_pTimeLine->PrepareAnimation();
    for (int32_t nIndex : {5000, -7}) {
        CPDAnimContext ctx;
        ctx.SetPageNo(0);
        ctx.AddOneSequenceStatus(new CPDSequenceStatus({0, nIndex, 0}));
        m_pTimeLine->RestoreAnimContext(&ctx, &m_rc);
        EXPECT_EQ(m_pMain->GetNextToClickEffectIndex(), nIndex > 0 ? 2 : -1) << nIndex;
    }
}

// A tick that comes late (a click played as at its record's time after a
// jump) finds a repeated effect in the pass of its time, the pass started
// where the one before ended; after the last pass it is over.
TEST_F(PDAnimEvents, LateTickFindsThePassOfItsTime)
{
    CPDEffect* a = Effect(1);
    tagPDEffect r = a->GetPDEffectStru();
    r.Timing.RepeatCount = 3;
    a->SetPDEffectStru(r);
    m_pTimeLine->PrepareAnimation();
    const uint32_t nClick = g_nClock;
    ASSERT_TRUE(m_pTimeLine->OnForwardOne(&m_rc));
    const struct {
        uint32_t nAt;
        int32_t nPass;
        uint32_t nPassStart;
    } kCases[] = {{2300, 2, 2000}, {2400, 2, 2000}, {3100, 0, 0}};
    for (const auto& c : kCases) {
        g_nClock = nClick + c.nAt;
        m_pTimeLine->OnTimer(&m_rc);
        if (!c.nPassStart) {
            EXPECT_TRUE(a->IsAnimated()) << c.nAt;
            continue;
        }
        EXPECT_EQ(a->GetRepeatIndex(), c.nPass) << c.nAt;
        EXPECT_EQ(a->GetTriggerTick(), nClick + c.nPassStart) << c.nAt;
    }
}

// The timer runs on the view that was current when it was made: a full
// screen change moves it to the new view (deleted on the old one first), a
// timer made again on the same view stays alone, and it is deleted on its
// own view; without a view none is made.
TEST_F(PDAnimEvents, TimerFollowsTheCurrentView)
{
    PDTypedView a{PD_VIEW_WB}, b{PD_VIEW_WB};
    CPDWbPage* pPage = m_page.Page();
    const PDLentTimeLine lent(pPage, m_pTimeLine.get());
    ShowOn(&a);
    pPage->StartTimer();
    EXPECT_EQ(m_display.timers, (std::vector<void*>{&a}));
    EXPECT_EQ(m_display.elapse, PD_ANIM_TIMER_PERIOD);
    EXPECT_EQ(m_pTimeLine->GetTimerID(), PD_ANIM_TIMER_ID);
    m_pTimeLine->CreateTimer();
    EXPECT_EQ(m_display.timers, (std::vector<void*>{&a, &a})) << "made again on the same view";
    ShowOn(&b);
    m_display.calls.clear();
    m_display.timers.clear();
    pPage->FullScreenNotify(1);
    EXPECT_EQ(m_display.calls, (std::vector<std::string>{"no timer", "timer"}));
    EXPECT_EQ(m_display.timers, (std::vector<void*>{&a, &b}));
    ShowOn(&a);
    m_display.timers.clear();
    m_pTimeLine->DestroyTimer();
    EXPECT_EQ(m_display.timers, (std::vector<void*>{&b})) << "deleted where it runs";
    EXPECT_EQ(m_display.deleted, PD_ANIM_TIMER_ID);
    EXPECT_EQ(m_pTimeLine->GetTimerID(), 0u);
    m_pTimeLine->DestroyTimer();
    EXPECT_EQ(m_display.timers.size(), 1u) << "once";
    m_pTimeLine->CreateTimer();
    ShowOn(nullptr);
    m_display.timers.clear();
    EXPECT_EQ(m_pTimeLine->CreateTimer(), 0u);
    EXPECT_EQ(m_display.timers, (std::vector<void*>{&a})) << "no view: the old timer goes, none is made";
    // A timeline that goes takes its timer with it.
    std::unique_ptr<CPDTimeLine> pGone(new CPDTimeLine(pPage));
    pGone->SetAnimDisplay(&m_display);
    ShowOn(&b);
    pGone->CreateTimer();
    m_display.timers.clear();
    pGone.reset();
    EXPECT_EQ(m_display.timers, (std::vector<void*>{&b}));
    ShowOn(&m_view);
}

// The view's update events: 1 freezes (timer stopped, resources released),
// 2 resumes; a 2000 ms freeze delays the playing step by 2000 ms.
TEST_F(PDAnimEvents, FreezeDelaysThePlayingStep)
{
    CPDEffect* a = Effect(1);
    CPDEffect* b = Effect(3);
    CPDWbPage* pPage = m_page.Page();
    EXPECT_FALSE(pPage->OnUpdateEvent(nullptr, 1, 0)) << "no timeline";
    const PDLentTimeLine lent(pPage, m_pTimeLine.get());
    pPage->InitializeAnimationXP();
    EXPECT_TRUE(m_pTimeLine->IsAnimationInitialized());
    pPage->StartTimer();
    EXPECT_EQ(m_pTimeLine->GetTimerID(), PD_ANIM_TIMER_ID);
    m_pTimeLine->PrepareAnimation();
    m_pTimeLine->OnForwardOne(&m_rc);
    Run(510);
    m_display.calls.clear();
    EXPECT_TRUE(pPage->OnUpdateEvent(nullptr, 1, 0));
    EXPECT_EQ(m_display.calls, (std::vector<std::string>{"no timer", "release", "release", "free bitmap",
                                                         "window back", "release", "free bitmap"}));
    g_nClock += 2000;
    EXPECT_TRUE(pPage->OnUpdateEvent(nullptr, 2, 0));
    EXPECT_TRUE(m_display.Saw("timer"));
    EXPECT_TRUE(m_display.Saw("context"));
    EXPECT_TRUE(m_pTimeLine->IsAnimationPrepared());
    EXPECT_FALSE(pPage->OnUpdateEvent(nullptr, 3, 0));
    Run(450);
    EXPECT_EQ(Step(), (std::vector<CPDEffect*>{a})) << "960 ms played, not 2960";
    Run(90);
    EXPECT_TRUE(a->IsAnimated());
    EXPECT_EQ(Step(), (std::vector<CPDEffect*>{b}));
}

namespace {

// What a timeline's play stands at: each effect's and behaviour's state and
// start, and each sequence's click index and playing step.
std::string PlayState(CPDTimeLine& t)
{
    std::string s;
    auto sequence = [&](CPDSequence* q) {
        s += "seq " + std::to_string(q->GetNextToClickEffectIndex()) + " step";
        for (int i = 0; i < q->GetInTriggerEffectCount(); ++i)
            s += " " + std::to_string(q->GetInTriggerEffectAt(i)->GetPDEffectStru().Index);
        s += " active " + std::to_string(q->GetActiveEffectCount()) + ";";
        for (int i = 0; i < q->GetEffectCount(); ++i) {
            CPDEffect* e = q->GetEffectAt(uint16_t(i));
            s += " e" + std::to_string(i) + (e->IsAnimated() ? "=done" : e->IsInAnimating() ? "=from" : "=idle");
            if (e->IsInAnimating())
                s += std::to_string(e->GetTriggerTick());
            for (int k = 0; k < e->GetBehaviorCount(); ++k) {
                CPDAnimationBehavior* b = e->GetBehaviorAt(uint16_t(k));
                if (b && b->IsInAnimating())
                    s += "/b" + std::to_string(b->GetTriggerTick());
            }
        }
        s += "\n";
    };
    s += "parts " + std::to_string(t.GetAnimObjectList().size()) + "\n";
    if (t.GetMainSequence())
        sequence(t.GetMainSequence());
    for (int i = 0; i < t.GetInteractiveSequenceCount(); ++i)
        sequence(t.GetInteractiveSequenceAt(uint8_t(i)));
    return s;
}

}  // namespace

// A page's events played as at their times on a timeline started over (a
// play that begins inside the page) leave every effect where the play from
// the page's start has it, at every tick after, whatever the step under way
// when the play begins: a click step, the after-previous step behind it, a
// step that a second click cut short, a step stepped back from.
TEST_F(PDAnimEvents, APlayStartedInsideThePageStandsWhereThePlayFromItsStartStands)
{
    Effect(1);
    Effect(3);
    Effect(1);
    Effect(2, 0, nullptr, 1500);
    Effect(3);
    Effect(1, 1);
    CPDEffect* pTurning = Effect(2, 0, nullptr, 700);
    tagPDEffect r = pTurning->GetPDEffectStru();
    r.Timing.RepeatCount = PD_REPEAT_UNTIL_END_OF_SLIDE;
    pTurning->SetPDEffectStru(r);
    CPDSequence* pTriggered = NewSequence(false);
    Effect(1, 0, pTriggered);
    Effect(3, 0, pTriggered, 400);
    m_pTimeLine->PrepareAnimation();
    const uint32_t t0 = g_nClock;
    // The recorded events: code and time after t0 (on the timer's 30 ms),
    // each with the context the sending side had.
    struct Event {
        uint8_t nCode;
        uint32_t nAt;
        std::unique_ptr<CPDAnimContext> pContext;
    };
    std::vector<Event> events;
    for (const auto& e : std::vector<std::pair<uint8_t, uint32_t>>{
             {129, 300}, {131, 1200}, {129, 3000}, {133, 3300}, {129, 3600}, {130, 5100}, {131, 5490},
             {129, 6000}, {131, 6300}, {129, 9000}, {129, 9510}, {130, 9990}})
        events.push_back({e.first, e.second, nullptr});
    // From the start: each event at its time, the timer every 30 ms.
    std::vector<std::pair<uint32_t, std::string>> whole;
    size_t next = 0;
    for (uint32_t t = 0; t <= 11000; t += 30) {
        g_nClock = t0 + t;
        while (next < events.size() && events[next].nAt <= t) {
            // The restore brings back the context of the click before it.
            events[next].pContext.reset(events[next].nCode == 133 ? events[next - 1].pContext->Clone()
                                                                  : m_pTimeLine->GetAnimContext()->Clone());
            m_pTimeLine->OnAnimEventReceive(events[next].nCode, events[next].pContext.get(), &m_rc,
                                            events[next].nCode == 131 ? 1 : 0);
            ++next;
        }
        m_pTimeLine->OnTimer(&m_rc);
        whole.push_back({t, PlayState(*m_pTimeLine)});
    }
    for (uint32_t nBegin : {600u, 1500u, 3300u, 3510u, 3900u, 5400u, 5700u, 6600u, 9300u, 9690u, 10500u}) {
        SCOPED_TRACE(nBegin);
        g_nClock = t0 + nBegin;
        m_pTimeLine->ResetToStart(&m_rc);
        size_t nNext = 0;
        for (; nNext < events.size() && events[nNext].nAt <= nBegin; ++nNext) {
            PDSetTickLag(nBegin - events[nNext].nAt);
            m_pTimeLine->OnAnimEventReceive(events[nNext].nCode, events[nNext].pContext.get(), &m_rc,
                                            events[nNext].nCode == 131 ? 1 : 0);
            PDSetTickLag(0);
        }
        int nWrong = 0;
        for (const auto& w : whole) {
            if (w.first < nBegin)
                continue;
            g_nClock = t0 + w.first;
            for (; nNext < events.size() && events[nNext].nAt <= w.first; ++nNext)
                m_pTimeLine->OnAnimEventReceive(events[nNext].nCode, events[nNext].pContext.get(), &m_rc,
                                                events[nNext].nCode == 131 ? 1 : 0);
            m_pTimeLine->OnTimer(&m_rc);
            const std::string s = PlayState(*m_pTimeLine);
            if (s != w.second && nWrong++ < 2)
                ADD_FAILURE() << "at " << w.first << ":\n" << s << "from the start:\n" << w.second;
        }
    }
}

// A context restored while a step plays, into a later step under way with
// an after-previous effect behind it: the effects of the step that played
// are reverted and stay so; only the after-previous effect plays on.
TEST_F(PDAnimEvents, ARestoreLeavesTheStepThatPlayedBehind)
{
    // a click, b with it; c click, d after it.
    CPDEffect* const e[] = {Effect(1), Effect(2), Effect(1), Effect(3)};
    CPDEffect *a = e[0], *b = e[1], *c = e[2], *d = e[3];
    m_pTimeLine->PrepareAnimation();
    CPDAnimContext ctx;
    ctx.SetPageNo(0);
    // Left while c's step played 400 ms.
    ctx.AddOneSequenceStatus(new CPDSequenceStatus({0, 2, 400}));
    m_pTimeLine->OnForwardOne(&m_rc);
    Run(300);
    ASSERT_TRUE(a->IsInAnimating());
    m_pTimeLine->RestoreAnimContext(&ctx, &m_rc);
    Run(300);
    EXPECT_TRUE(c->IsAnimated());
    EXPECT_EQ(Step(), (std::vector<CPDEffect*>{d}));
    EXPECT_TRUE(d->IsInAnimating());
    EXPECT_EQ(m_pMain->GetActiveEffectCount(), 1);
    for (CPDEffect* p : {a, b})
        EXPECT_TRUE(!p->IsAnimated() && !p->IsInAnimating()) << p->GetPDEffectStru().Index;
}

// The page's mouse events: a move is taken, events other than a click are
// not; a click is taken in every case, and starts the interactive sequence
// its group triggers unless the group's own click action took it.
TEST_F(PDAnimEvents, ClicksOnTriggerShapesStartTheirSequence)
{
    CPDSequence* s = NewSequence(false);
    CPDEffect* x = Effect(1, 0, s);
    tagPDEffect r = x->GetPDEffectStru();
    r.Timing.TriggerShape = 77;
    x->SetPDEffectStru(r);
    m_pTimeLine->PrepareAnimation();
    CPDWbPage* pPage = m_page.Page();
    FakeGroup trigger(77, 0, 0, 0, false, 1);
    EXPECT_EQ(pPage->OnMouseEventXP(nullptr, 1, 1, {0, 0}, 0, &trigger), 0) << "no timeline";
    const PDLentTimeLine lent(pPage, m_pTimeLine.get());
    EXPECT_EQ(pPage->OnMouseEventXP(nullptr, 4, 0, {0, 0}, 0, &trigger), 1);
    EXPECT_EQ(pPage->OnMouseEventXP(nullptr, 2, 1, {0, 0}, 0, &trigger), 0);
    EXPECT_TRUE(Step(s).empty());
    const struct {
        const char* name;
        bool bNeedsClick, bTaken, bStarts;
    } kCases[] = {
        {"the group's action takes the click", true, true, false},
        {"the group's action does not take it", true, false, true},
        {"the group has no click action", false, false, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        s->ResetAnimating(1);
        s->SetNextToClickEffectIndex(0);
        trigger.m_clicks = c.bNeedsClick;
        trigger.m_clickTaken = c.bTaken;
        trigger.m_clicked = 0;
        EXPECT_EQ(pPage->OnMouseEventXP(nullptr, 1, 1, {0, 0}, 0, &trigger), 1);
        EXPECT_EQ(trigger.m_clicked, c.bNeedsClick ? 1 : 0);
        EXPECT_EQ(Step(s), c.bStarts ? std::vector<CPDEffect*>{x} : std::vector<CPDEffect*>{});
    }
}
