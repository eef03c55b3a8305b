// Steps of a sequence under a fake clock: which effects start together,
// when an after-previous effect takes over, effects without end and effects
// repeating until the end of the slide, the end test of repeated and
// auto-reversed passes, the click index both ways, pausing, the automatic
// advance; and the timeline's registry of animated parts and the merge of
// its dirty rectangles into their disjoint union.
#include "docshare/anim/tests/PDAnimTestSupport.h"

#include "docshare/anim/PDTimeLine.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/model/PDFrameSync.h"
#include "docshare/model/tests/PDPageShapeGroupDouble.h"

#include <gtest/gtest.h>

#include <cstring>

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace {

uint32_t g_nNow = 0;
uint32_t FakeTick()
{
    return g_nNow;
}

class PDSchedule : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_nNow = 100000;
        PDSetTickCountSource(FakeTick);
        m_pGroup = new PDAnimTestGroup;
        m_nGroupID = m_page.Page()->AddObject(m_pGroup, PD_OBJSET_SHAPEGROUP, 0);
        ASSERT_NE(m_nGroupID, 0u);
        m_pTimeLine.reset(new CPDTimeLine(m_page.Page()));
        m_pTimeLine->SetPDDocument(&m_page.Doc());
        m_pMain = new CPDSequence(m_pTimeLine.get());
        m_pMain->SetPDDocument(&m_page.Doc());
        m_pTimeLine->SetMainSequence(m_pMain);
    }
    void TearDown() override
    {
        PDSetTickCountSource(nullptr);
        PDAnimSetPlaybackMode(false);
    }

    // An effect on the group at the end of the sequence; trigger 1 click,
    // 2 with previous, 3 after previous.
    CPDEffect* Effect(uint8_t nTrigger, uint32_t nDuration = 1000, int32_t nRepeat = 1, CPDSequence* pSeq = nullptr)
    {
        if (!pSeq)
            pSeq = m_pMain;
        tagPDEffect r = {};
        r.Timing = PDAnimTiming();
        r.Timing.TriggerType = nTrigger;
        r.Timing.Duration = nDuration;
        r.Timing.RepeatCount = nRepeat;
        r.Index = static_cast<uint16_t>(pSeq->GetEffectCount());
        r.Shape = m_nGroupID;
        auto* p = new CPDEffect(pSeq);
        p->SetPDDocument(&m_page.Doc());
        p->SetPDEffectStru(r);
        pSeq->AddEffect(p);
        auto* b = new CPDAnimationBehavior(p);
        b->SetPDAnimationBehaviorStru({0, 0, r.Timing, PD_BEHAVIOR_COLOR, PD_ANIM_NO_ID});
        p->AddBehavior(b);
        return p;
    }

    // What the event driver does on a tick: start the effects whose delay
    // has passed, finish those whose time is over, then ask the sequence.
    void Tick(CPDSequence& s)
    {
        const uint32_t nPersist = g_nNow - s.GetTriggerTick();
        for (int i = 0; i < s.GetInTriggerEffectCount(); ++i) {
            CPDEffect* e = s.GetInTriggerEffectAt(i);
            if (!e || e->IsAnimated())
                continue;
            uint8_t bMore = 0, bReverse = 0;
            if (!e->TimerEndAnimation(nPersist, bMore, bReverse)) {
                if (e->TimerTrigAnimation(nPersist))
                    s.AddOneActiveEffect(e);
            } else if (!bMore) {
                e->FinishAnimating(0);
                s.RemoveOneActiveEffect(e);
                s.SetActivedEffectCount(static_cast<uint16_t>(s.GetActivedEffectCount() + 1));
            }
        }
        s.Determine();
    }

    // A click on the main sequence: the step from the next-to-click effect.
    void Click()
    {
        int32_t n = std::max(m_pMain->GetNextToClickEffectIndex(), 0);
        m_pMain->SetNextToClickEffectIndex(n);
        m_pMain->FinishAnimating(0);
        m_pMain->BuildInTriggerEffects(m_pMain->GetEffectAt(static_cast<uint16_t>(n)));
        m_pMain->SetNextToClickEffectIndex();
        m_pMain->AddAnimObjects(1);
        m_pMain->SetTriggerTick(g_nNow);
    }

    std::vector<CPDEffect*> Step() const
    {
        std::vector<CPDEffect*> v;
        for (int i = 0; i < m_pMain->GetInTriggerEffectCount(); ++i)
            v.push_back(m_pMain->GetInTriggerEffectAt(i));
        return v;
    }

    void Advance(uint32_t ms)
    {
        for (uint32_t t = 0; t < ms; t += 30) {
            g_nNow += 30;
            Tick(*m_pMain);
        }
    }

    PDAnimPage m_page;
    PDAnimTestGroup* m_pGroup = nullptr;
    DWORD m_nGroupID = 0;
    std::unique_ptr<CPDTimeLine> m_pTimeLine;
    CPDSequence* m_pMain = nullptr;
};

}  // namespace

// A (click), B (with previous), C (after previous), D (click): the click
// plays {A, B}; C follows when both are over; D waits for the next click.
TEST_F(PDSchedule, StepsFollowClicksAndPreviousEffects)
{
    CPDEffect* a = Effect(1);
    CPDEffect* b = Effect(2, 500);
    CPDEffect* c = Effect(3);
    CPDEffect* d = Effect(1);
    m_pTimeLine->InitializeTrigger();
    EXPECT_EQ(m_pMain->GetNextToClickEffectIndex(), -1) << "a first effect on click waits";
    EXPECT_TRUE(Step().empty());

    const uint32_t nClick = g_nNow;
    Click();
    EXPECT_EQ(Step(), (std::vector<CPDEffect*>{a, b}));
    EXPECT_EQ(m_pMain->GetNextToClickEffectIndex(), 3);
    EXPECT_TRUE(m_pTimeLine->IsMainSequenceAnimating());
    Advance(600);
    EXPECT_EQ(Step(), (std::vector<CPDEffect*>{a, b})) << "B is over, A is not";
    // A late tick: C starts where A's time ended, as a playback run through
    // would have it, not at the tick that noticed.
    g_nNow += 450;
    Tick(*m_pMain);
    EXPECT_EQ(Step(), (std::vector<CPDEffect*>{c}));
    EXPECT_EQ(m_pMain->GetTriggerTick(), nClick + 1000);
    Advance(1050);
    EXPECT_TRUE(Step().empty()) << "D waits for a click";
    EXPECT_FALSE(m_pTimeLine->IsMainSequenceAnimating());
    EXPECT_FALSE(d->IsInAnimating());
    Click();
    EXPECT_EQ(Step(), (std::vector<CPDEffect*>{d}));
    EXPECT_EQ(m_pMain->GetNextToClickEffectIndex(), 4);
}

// An effect without end cannot hand over: its after-previous follower plays
// in its step.
TEST_F(PDSchedule, IndefiniteEffectTakesItsFollowerIntoItsStep)
{
    CPDEffect* a = Effect(1, PD_INDEFINITE_DURATION);
    CPDEffect* c = Effect(3);
    CPDEffect* b = Effect(2);
    Effect(3);
    Click();
    EXPECT_EQ(Step(), (std::vector<CPDEffect*>{a, c, b})) << "C joins A, B comes with C; the last one waits";
}

TEST_F(PDSchedule, IndefiniteEffectLetsTheNextStepStartWhenTheOthersAreOver)
{
    CPDEffect* a = Effect(1, PD_INDEFINITE_DURATION);
    CPDEffect* b = Effect(2, 500);
    CPDEffect* c = Effect(3, PD_INDEFINITE_DURATION);
    CPDEffect* d = Effect(3);
    Click();
    EXPECT_EQ(Step(), (std::vector<CPDEffect*>{a, b}));
    Advance(300);
    EXPECT_EQ(Step(), (std::vector<CPDEffect*>{a, b})) << "B still runs";
    Advance(300);
    EXPECT_EQ(Step(), (std::vector<CPDEffect*>{c, d})) << "B over: C (and D behind it) go on";
}

// A late tick starts the after-previous step where the group first let it
// start, as a playback run through would have it: after the first pass of
// an effect repeating until the end, after the ordinary effect beside one
// without end.
TEST_F(PDSchedule, LateTickStartsAnEarlyStepOnTheGroupsTime)
{
    const struct {
        uint32_t nFirst, nFirstRepeat, nWith, nLate, nStart;
    } kCases[] = {
        {400, uint32_t(PD_REPEAT_UNTIL_END_OF_SLIDE), 0, 700, 401},
        {PD_INDEFINITE_DURATION, 1, 500, 900, 500},
    };
    for (const auto& c : kCases) {
        SetUp();
        Effect(1, c.nFirst, int32_t(c.nFirstRepeat));
        if (c.nWith)
            Effect(2, c.nWith);
        CPDEffect* pNext = Effect(3, 1000);
        const uint32_t nClick = g_nNow;
        Click();
        g_nNow += c.nLate;
        Tick(*m_pMain);
        ASSERT_FALSE(Step().empty()) << c.nFirst;
        EXPECT_EQ(Step()[0], pNext) << c.nFirst;
        EXPECT_EQ(m_pMain->GetTriggerTick(), nClick + c.nStart) << c.nFirst;
    }
}

// An effect repeating until the end of the slide is carried into later
// steps and starts again with each.
TEST_F(PDSchedule, RepeatUntilEndOfSlideIsCarriedIntoLaterSteps)
{
    CPDEffect* a = Effect(1, 400, PD_REPEAT_UNTIL_END_OF_SLIDE);
    CPDEffect* b = Effect(3, 1000);
    CPDEffect* c = Effect(3, 1000);
    Click();
    EXPECT_EQ(Step(), (std::vector<CPDEffect*>{a}));
    Advance(450);
    EXPECT_EQ(Step(), (std::vector<CPDEffect*>{b, a})) << "A's duration passed: B starts, A carried over";
    EXPECT_EQ(m_pMain->GetRepeatingEffectsCount(), 1);
    EXPECT_EQ(a->GetRepeatIndex(), 0) << "carried over effects start again";
    EXPECT_TRUE(a->IsInAnimating());
    Advance(1050);
    EXPECT_EQ(Step(), (std::vector<CPDEffect*>{c, a}));
    Advance(1050);
    EXPECT_EQ(Step(), (std::vector<CPDEffect*>{a})) << "only the repeating effect is left";
    EXPECT_EQ(m_pMain->GetRepeatingEffectsCount(), 1);

    // A step formed afresh carries nothing over: a count left from the step
    // before would take the new step's own effects for carried-over ones.
    m_pMain->BuildInTriggerEffects(c);
    EXPECT_EQ(Step(), (std::vector<CPDEffect*>{c}));
    EXPECT_EQ(m_pMain->GetRepeatingEffectsCount(), 0);
    m_pMain->RepeatUntilEndOfSlide(0, 0, m_pTimeLine.get());
    ASSERT_EQ(m_pMain->GetRepeatingEffectsCount(), 1);
    // A finish empties the lists and keeps the count, which nothing reads
    // from empty lists: no step follows, and the next step starts from none.
    m_pMain->FinishAnimating(0);
    EXPECT_EQ(m_pMain->GetInTriggerEffectCount(), 0);
    EXPECT_EQ(m_pMain->GetRepeatingEffectsCount(), 1);
    EXPECT_FALSE(m_pMain->Determine());
    EXPECT_FALSE(m_pMain->IsInAnimating());
    m_pMain->BuildInTriggerEffects(c);
    EXPECT_EQ(m_pMain->GetRepeatingEffectsCount(), 0);
    // A reset sequence neither: with its lists empty a count left over would
    // make the step's own effects a negative number.
    m_pMain->BuildInTriggerEffects(c);
    m_pMain->RepeatUntilEndOfSlide(0, 0, m_pTimeLine.get());
    ASSERT_EQ(m_pMain->GetRepeatingEffectsCount(), 1);
    m_pMain->ResetAnimating(0);
    EXPECT_EQ(m_pMain->GetInTriggerEffectCount(), 0);
    EXPECT_EQ(m_pMain->GetRepeatingEffectsCount(), 0);
}

// What is carried over runs up to the effect's number as the document gives
// it, not its place in the list.
TEST_F(PDSchedule, CarryOverFollowsTheEffectsStoredNumbers)
{
    Effect(1, 400, PD_REPEAT_UNTIL_END_OF_SLIDE);
    CPDEffect* b = Effect(3, 1000);
    tagPDEffect r = b->GetPDEffectStru();
    r.Index = 0;
    b->SetPDEffectStru(r);
    Click();
    Advance(450);
    EXPECT_EQ(Step(), (std::vector<CPDEffect*>{b})) << "nothing is numbered before B";
    EXPECT_EQ(m_pMain->GetRepeatingEffectsCount(), 0);
}

// Passes of a repeated, auto-reversed effect: 6 half passes, reversing on
// the odd ones; the last one ends it.
TEST_F(PDSchedule, EndTestCountsRepeatedAndReversedPasses)
{
    CPDEffect* e = Effect(1, 1000, 3);
    tagPDEffect r = e->GetPDEffectStru();
    r.Timing.AutoReverse = 1;
    e->SetPDEffectStru(r);
    EXPECT_EQ(e->GetTotalRepeatCount(), 6);
    std::vector<std::pair<int, int>> seen;
    for (uint32_t t = 0; t <= 6000; t += 250) {
        uint8_t bMore = 0, bReverse = 0;
        if (e->TimerEndAnimation(t, bMore, bReverse)) {
            if (!bMore) {
                EXPECT_EQ(t, 6000u);
                break;
            }
            seen.push_back({e->GetRepeatIndex(), bReverse});
        }
    }
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 1}, {2, 0}, {3, 1}, {4, 0}, {5, 1}}));
    uint8_t bMore = 0, bReverse = 0;
    EXPECT_FALSE(e->TimerEndAnimation(999, bMore, bReverse));
    e->FinishAnimating(0);
    EXPECT_FALSE(e->TimerEndAnimation(100000, bMore, bReverse)) << "a finished effect never ends again";
}

TEST_F(PDSchedule, StartTestWaitsForTheDelay)
{
    CPDEffect* e = Effect(1);
    tagPDEffect r = e->GetPDEffectStru();
    r.Timing.TriggerDelayTime = 500;
    e->SetPDEffectStru(r);
    EXPECT_FALSE(e->TimerTrigAnimation(499));
    EXPECT_TRUE(e->TimerTrigAnimation(500));
    EXPECT_FALSE(e->TimerTrigAnimation(600)) << "already running";
}

// A sequence that does not start with a click plays at once and points at
// its first on-click effect; interactive ones only for effect type 30001.
TEST_F(PDSchedule, InitializeTriggerStartsSequencesThatDoNotWaitForAClick)
{
    CPDEffect* a = Effect(3);
    CPDEffect* b = Effect(2);
    Effect(3);
    Effect(1);
    auto* pInter = new CPDSequence(m_pTimeLine.get());
    pInter->SetPDDocument(&m_page.Doc());
    m_pTimeLine->AddInteractiveSequence(pInter);
    Effect(3, 1000, 1, pInter);
    auto* pAuto = new CPDSequence(m_pTimeLine.get());
    pAuto->SetPDDocument(&m_page.Doc());
    m_pTimeLine->AddInteractiveSequence(pAuto);
    CPDEffect* x = Effect(3, 1000, 1, pAuto);
    tagPDEffect r = x->GetPDEffectStru();
    r.EffectType = 30001;
    x->SetPDEffectStru(r);

    m_pTimeLine->InitializeTrigger();
    EXPECT_EQ(Step(), (std::vector<CPDEffect*>{a, b}));
    EXPECT_EQ(m_pMain->GetNextToClickEffectIndex(), 3);
    EXPECT_EQ(m_pMain->GetTriggerTick(), g_nNow);
    EXPECT_EQ(pInter->GetInTriggerEffectCount(), 0);
    EXPECT_EQ(pInter->GetNextToClickEffectIndex(), -1);
    EXPECT_EQ(pAuto->GetInTriggerEffectCount(), 1);
    EXPECT_EQ(pAuto->GetNextToClickEffectIndex(), 1) << "no on-click effect: the effect count";
    EXPECT_TRUE(m_pTimeLine->IsInteractiveSequenceAnimating());
    // Once started, it is not started again.
    m_pMain->FinishAnimating(0);
    m_pTimeLine->InitializeTrigger();
    EXPECT_TRUE(Step().empty());
}

TEST_F(PDSchedule, ClickIndexMovesBothWays)
{
    Effect(2);
    Effect(1);
    Effect(3);
    Effect(1);
    struct Case {
        int32_t nFrom;
        int32_t nNext;
        int32_t nPrevious;
    } cases[] = {{-1, 1, -1}, {0, 1, -1}, {1, 3, 0}, {2, 3, 1}, {3, 4, 1}, {4, 4, 3}};
    for (const Case& c : cases) {
        m_pMain->SetNextToClickEffectIndex(c.nFrom);
        m_pMain->SetNextToClickEffectIndex();
        EXPECT_EQ(m_pMain->GetNextToClickEffectIndex(), c.nNext) << "from " << c.nFrom;
        m_pMain->SetNextToClickEffectIndex(c.nFrom);
        m_pMain->SetPreviousToClickEffectIndex();
        EXPECT_EQ(m_pMain->GetNextToClickEffectIndex(), c.nPrevious) << "from " << c.nFrom;
    }
    EXPECT_TRUE(m_pMain->GetEffectAt(0)->IsChangedTriggerToOnClick()) << "no click before index 1: the first is one";
}

TEST_F(PDSchedule, ResetInPlaybackWaitsForTheFirstStepAgain)
{
    Effect(1);
    Click();
    EXPECT_EQ(m_pTimeLine->GetAnimObjectCount(), 1);
    m_pMain->ResetAnimating(1);
    EXPECT_EQ(m_pMain->GetNextToClickEffectIndex(), 1);
    EXPECT_FALSE(m_pMain->IsInAnimating());
    // Whether a recording plays is the module's viewer application's, not
    // that of the document (here: none).
    IPDApp* pOwn = m_page.Doc().GetApp();
    m_page.Doc().SetApp(nullptr);
    PDAnimSetPlaybackMode(true);
    m_pMain->ResetAnimating(1);
    m_page.Doc().SetApp(pOwn);
    EXPECT_EQ(m_pMain->GetNextToClickEffectIndex(), -1);
    EXPECT_EQ(m_pTimeLine->GetAnimObjectCount(), 1);
    m_pTimeLine->ResetAnimating(0);
    EXPECT_EQ(m_pTimeLine->GetAnimObjectCount(), 0);
}

// Pausing shifts every tick of the playing step.
TEST_F(PDSchedule, DelayShiftsTheStepAndItsEffects)
{
    CPDEffect* a = Effect(1);
    CPDEffect* b = Effect(2);
    Click();
    const uint32_t nStart = g_nNow;
    a->SetTriggerTick(nStart);
    b->SetTriggerTick(nStart + 10);
    Advance(510);
    // Frozen for 2000 ms, then melted.
    g_nNow += 2000;
    m_pTimeLine->DelayTriggerTick(2000);
    EXPECT_EQ(m_pMain->GetTriggerTick(), nStart + 2000);
    EXPECT_EQ(a->GetTriggerTick(), nStart + 2000);
    EXPECT_EQ(b->GetTriggerTick(), nStart + 2010);
    Advance(450);
    EXPECT_EQ(Step(), (std::vector<CPDEffect*>{a, b})) << "960 ms of play, not 2960";
    Advance(60);
    EXPECT_TRUE(Step().empty());
}

// 3 effects (click, after previous, click), 1000 ms each: 1000 + 1000 +
// 2000 + 1000 + 6000.
TEST_F(PDSchedule, AutoAdvanceDuration)
{
    Effect(1);
    Effect(3);
    Effect(1);
    EXPECT_EQ(m_pTimeLine->GetAutoAnimationDuration(0), 11000);
    m_pMain->SetNextToClickEffectIndex(2);
    EXPECT_EQ(m_pTimeLine->GetAutoAnimationDuration(1), 7000);
    m_pMain->SetNextToClickEffectIndex(3);
    EXPECT_EQ(m_pTimeLine->GetAutoAnimationDuration(1), 0);
    CPDTimeLine oEmpty(m_page.Page());
    EXPECT_EQ(oEmpty.GetAutoAnimationDuration(0), 0);
    // Effects without end sum past the 32-bit range: held at its top, not
    // wrapped to a negative time.
    for (int i = 0; i < 3; ++i)
        Effect(3, PD_INDEFINITE_DURATION);
    EXPECT_EQ(m_pTimeLine->GetAutoAnimationDuration(0), INT32_MAX);
}

// With automatic animation on, the end of a step arms the automatic step.
TEST_F(PDSchedule, StepEndArmsTheAutomaticStep)
{
    Effect(1);
    Effect(1);
    m_pMain->EnableAutoAnimationTimer(1, 5);
    EXPECT_FALSE(m_pMain->IsAutoAnimationTimerEnabled()) << "only while automatic animation is on";
    m_pMain->SetAutoAnimationState(1);
    Click();
    Advance(1020);
    EXPECT_TRUE(m_pMain->IsAutoAnimationTimerEnabled());
    EXPECT_EQ(m_pMain->GetAutoAnimationTriggerTick(), g_nNow);
    m_pTimeLine->StopAutoAnimation();
    EXPECT_FALSE(m_pMain->IsAutoAnimationTimerEnabled());
    EXPECT_FALSE(m_pMain->GetAutoAnimationState());
    EXPECT_EQ(m_pTimeLine->GetAutoAdvanceDuration(), -10);
}

// ---------------------------------------------------------------- registry

namespace {

PDAnimObject Part(void* pGroup, int32_t nParagraph, int32_t nUnit = -1)
{
    return {pGroup, nParagraph, nUnit, -1, -1};
}

}  // namespace

// Entries stay in the z-order of their groups; a whole shape sits before
// its paragraphs; the same part is counted, not stored twice.
TEST(PDAnimRegistry, KeepsZOrderAndCounts)
{
    PDAnimPage page;
    CPDTimeLine t(page.Page());
    FakeGroup g1(1, 0, 0, 0, false, 10), g2(2, 0, 0, 0, false, 20), g3(3, 0, 0, 0, false, 30);
    PDAnimObject a = Part(&g2, -1), b = Part(&g1, -1), c = Part(&g3, 0), d = Part(&g2, 1), e = Part(&g2, -3);
    PDAnimObject a2 = a;
    t.AddOneAnimObject(&a);
    t.AddOneAnimObject(&a2);
    t.AddOneAnimObject(&c);
    t.AddOneAnimObject(&b);
    t.AddOneAnimObject(&d);
    t.AddOneAnimObject(&e);
    t.AddOneAnimObject(nullptr);
    PDAnimObject none = Part(nullptr, -1);
    t.AddOneAnimObject(&none);
    std::vector<PDAnimObject*> order;
    for (int i = 0; i < t.GetAnimObjectCount(); ++i)
        order.push_back(t.GetAnimObjectAt(i));
    // e (whole text box of g2) goes before the entry it meets first from the
    // end, d; a was already before d.
    EXPECT_EQ(order, (std::vector<PDAnimObject*>{&b, &a, &e, &d, &c}));
    EXPECT_EQ(t.GetAnimObjectRefAt(1), 2) << "the same part registered twice";
    EXPECT_TRUE(t.IsAnimatingObject(&a2));
    t.RemoveOneAnimObject(&a2);
    EXPECT_TRUE(t.IsAnimatingObject(&a));
    t.RemoveOneAnimObject(&a);
    EXPECT_FALSE(t.IsAnimatingObject(&a));
    EXPECT_EQ(t.GetAnimObjectCount(), 4);
    PDAnimObject other = Part(&g1, 7);
    t.RemoveOneAnimObject(&other);
    EXPECT_EQ(t.GetAnimObjectCount(), 4);
}

// Nine dirty rectangles stay as given; the tenth merges all of them into
// rectangles that do not overlap and cover exactly their union.
TEST(PDAnimDirtyRects, TenthRectangleMergesIntoDisjointUnion)
{
    PDAnimPage page;
    CPDTimeLine t(page.Page());
    std::vector<tagPDRect> given;
    for (int i = 0; i < 9; ++i)
        given.push_back({i * 30, i * 20, i * 30 + 50, i * 20 + 45});
    for (const tagPDRect& r : given)
        t.AddOneDirtyRect(&r);
    t.CombineRectangles();
    ASSERT_EQ(t.GetDirtyRectCount(), 9);
    for (int i = 0; i < 9; ++i) {
        const tagPDRect r = t.GetDirtyRectAt(i);
        EXPECT_EQ(std::vector<int>({r.left, r.top, r.right, r.bottom}),
                  std::vector<int>({given[i].left, given[i].top, given[i].right, given[i].bottom}));
    }
    given.push_back({400, 400, 420, 410});
    t.AddOneDirtyRect(&given.back());
    t.CombineRectangles();
    ASSERT_GT(t.GetDirtyRectCount(), 0);
    // Every unit cell of the union is covered exactly once.
    const std::set<std::pair<int, int>> want = PDCoveredCells(given);
    std::vector<tagPDRect> merged;
    for (int i = 0; i < t.GetDirtyRectCount(); ++i)
        merged.push_back(t.GetDirtyRectAt(i));
    size_t nCovers = 0;
    EXPECT_EQ(PDCoveredCells(merged, &nCovers), want);
    EXPECT_EQ(nCovers, want.size()) << "merged rectangles overlap";
    tagPDRect thin = {5, 5, 5, 40};
    t.FreeDirtyRects();
    t.AddOneDirtyRect(&thin);
    EXPECT_EQ(t.GetDirtyRectCount(), 0) << "zero width is not stored";
    // On a page wider than 16-bit coordinates reach, the merge keeps a
    // rectangle across 32767 up to there.
    page.Page()->GetPDPageHeader()->SetPageFrame({0, 0, 40000, 20000});
    t.FreeDirtyRects();
    for (int i = 0; i < 9; ++i) {
        const tagPDRect r = {i * 30, 0, i * 30 + 20, 20};
        t.AddOneDirtyRect(&r);
    }
    const tagPDRect wide = {30000, 100, 34000, 200};
    t.AddOneDirtyRect(&wide);
    t.CombineRectangles();
    bool bKept = false;
    for (int i = 0; i < t.GetDirtyRectCount(); ++i) {
        const tagPDRect r = t.GetDirtyRectAt(i);
        bKept = bKept || (r.left == 30000 && r.top == 100 && r.right == 32767 && r.bottom == 200);
    }
    EXPECT_TRUE(bKept);
    page.Page()->GetPDPageHeader()->SetPageFrame({0, 0, 9600, 7200});
    t.FreeDirtyRects();
    // Clipped to the page; one beside the page is kept as the empty
    // rectangle.
    const tagPDRect across = {-50, -40, 60, 30}, beside = {-50, -40, -10, -5};
    t.AddOneDirtyRect(&across);
    t.AddOneDirtyRect(&beside);
    ASSERT_EQ(t.GetDirtyRectCount(), 2);
    const tagPDRect a = t.GetDirtyRectAt(0), b = t.GetDirtyRectAt(1);
    EXPECT_EQ(std::vector<int>({a.left, a.top, a.right, a.bottom, b.left, b.top, b.right, b.bottom}),
              std::vector<int>({0, 0, 60, 30, 0, 0, 0, 0}));
}

// The merge's region data: the entries its count names, as far as the
// data holds them; a count beyond the data reads no further.
TEST(PDAnimDirtyRects, RegionDataGivesTheEntriesItHolds)
{
    const struct {
        uint32_t nCount;
        size_t nEntries;
        size_t nWant;
    } kCases[] = {{2, 2, 2}, {1, 2, 1}, {5, 2, 2}, {0xFFFFFFFF, 1, 1}, {3, 0, 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.nCount);
        std::vector<uint32_t> data(8 + 2 * c.nEntries, 0);
        data[0] = 32;
        data[2] = c.nCount;
        for (size_t i = 0; i < c.nEntries; ++i) {
            const int16_t v[4] = {int16_t(10 * i), int16_t(10 * i + 1), int16_t(10 * i + 2), int16_t(10 * i + 3)};
            std::memcpy(&data[8 + 2 * i], v, sizeof(v));
        }
        const std::vector<tagPDRect> a = PDRegionDataRects(data.data(), DWORD(data.size() * 4));
        ASSERT_EQ(a.size(), c.nWant);
        for (size_t i = 0; i < a.size(); ++i)
            EXPECT_EQ(std::vector<int>({a[i].left, a[i].top, a[i].right, a[i].bottom}),
                      std::vector<int>({int(10 * i), int(10 * i + 1), int(10 * i + 2), int(10 * i + 3)}));
    }
    EXPECT_TRUE(PDRegionDataRects(nullptr, 64).empty());
}

// ---------------------------------------------------------------- preparation and after-effects

namespace {

void SetInfo(CPDEffect* e, void (*f)(tagPDEffect&))
{
    tagPDEffect r = e->GetPDEffectStru();
    f(r);
    e->SetPDEffectStru(r);
}

}  // namespace

// A dim saves the target's colours once; undoing it puts them back; an
// effect never dimmed has nothing to undo.
TEST_F(PDSchedule, DimTwiceKeepsTheFirstColours)
{
    CPDEffect* e = Effect(1);
    SetInfo(e, [](tagPDEffect& r) { r.EffectInformation.Dim = {10, 20, 30}; });
    const std::vector<PDColor> before = m_pGroup->m_aColors;
    EXPECT_FALSE(e->UnDim(m_pTimeLine.get()));
    EXPECT_TRUE(e->Dim(m_pTimeLine.get()));
    ASSERT_EQ(m_pGroup->m_aColors.size(), 1u);
    EXPECT_EQ(m_pGroup->m_aColors[0].red, 10);
    EXPECT_EQ(m_pGroup->m_nColorSlots, 63);
    EXPECT_FALSE(e->Dim(m_pTimeLine.get()));
    EXPECT_TRUE(e->UnDim(m_pTimeLine.get()));
    ASSERT_EQ(m_pGroup->m_aColors.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(std::vector<int>({m_pGroup->m_aColors[i].red, m_pGroup->m_aColors[i].green}),
                  std::vector<int>({before[i].red, before[i].green}));
    EXPECT_FALSE(e->UnDim(m_pTimeLine.get()));
}

// The step {click, with, with} leaves three dims; the next click applies
// them, a step back undoes all three; hiding on the next click likewise.
TEST_F(PDSchedule, AfterEffectsOfAStepApplyAndUndoTogether)
{
    std::vector<CPDEffect*> v = {Effect(1), Effect(2), Effect(2), Effect(1)};
    for (int i = 0; i < 3; ++i)
        SetInfo(v[i], [](tagPDEffect& r) { r.EffectInformation.AfterEffect = 1; });
    EXPECT_FALSE(m_pMain->AfterEffect(v[0], 1)) << "nothing before the first step";
    EXPECT_FALSE(m_pMain->AfterEffect(v[1], 1)) << "a with-previous effect starts no step";
    EXPECT_TRUE(m_pMain->AfterEffect(v[3], 1));
    EXPECT_FALSE(m_pMain->AfterEffect(v[3], 1)) << "already dimmed";
    const int nDirty = m_pTimeLine->GetDirtyRectCount();
    EXPECT_TRUE(m_pMain->BeforeEffect(v[3], 1));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(v[i]->UnDim(nullptr)) << "effect " << i << " was undone";
    EXPECT_GE(m_pTimeLine->GetDirtyRectCount(), nDirty);
    // The last step, with no trigger: its own after-effects.
    SetInfo(v[3], [](tagPDEffect& r) { r.EffectInformation.AfterEffect = 3; });
    m_pGroup->m_bVisible = 1;
    EXPECT_TRUE(m_pMain->AfterEffect(nullptr, 0));
    EXPECT_EQ(m_pGroup->m_bVisible, 0);
    EXPECT_EQ(m_pGroup->m_bXPVisibleForZP, 0);
    EXPECT_TRUE(m_pMain->BeforeEffect(nullptr, 0));
    EXPECT_EQ(m_pGroup->m_bXPVisibleForZP, 1);

    // By the numbers the document gives the effects: the last one numbered 2
    // ends the step's dims before the third effect, and undoes from there;
    // a step whose first effect is numbered past that end dims nothing.
    SetInfo(v[3], [](tagPDEffect& r) { r.Index = 2; });
    EXPECT_TRUE(m_pMain->AfterEffect(v[3], 0));
    EXPECT_TRUE(v[2]->Dim(nullptr)) << "the third effect lies past the end";
    EXPECT_TRUE(m_pMain->BeforeEffect(v[3], 0));
    EXPECT_FALSE(v[0]->UnDim(nullptr));
    EXPECT_FALSE(v[1]->UnDim(nullptr));
    EXPECT_TRUE(v[2]->UnDim(nullptr)) << "the third effect is not undone";
    SetInfo(v[0], [](tagPDEffect& r) { r.Index = 5; });
    EXPECT_FALSE(m_pMain->AfterEffect(v[3], 0));
    EXPECT_FALSE(v[0]->UnDim(nullptr));
}

// Word by word over 5 words, unit delay 50 % of a 1000 ms pass: four more
// copies of each behaviour, 500 ms apart; the text is split into words.
TEST_F(PDSchedule, TextUnitsGetDelayedCopiesOfTheBehaviours)
{
    CPDEffect* e = Effect(1);
    SetInfo(e, [](tagPDEffect& r) {
        r.EffectInformation.TextUnitEffect = 2;
        r.EffectInformation.TextUnitDelay = 50;
    });
    // A negative speed's pass counts as none: the copies are not pushed
    // back past the end of the tick count.
    CPDEffect* backwards = Effect(2);
    SetInfo(backwards, [](tagPDEffect& r) {
        r.EffectInformation.TextUnitEffect = 2;
        r.EffectInformation.TextUnitDelay = 50;
        r.Timing.Speed = -1000;
    });
    // A behaviour that starts late: its later copies are held at the last
    // tick instead of wrapping round to the start.
    CPDEffect* late = Effect(2);
    SetInfo(late, [](tagPDEffect& r) {
        r.EffectInformation.TextUnitEffect = 2;
        r.EffectInformation.TextUnitDelay = 50;
    });
    tagPDAnimationBehavior lateStru = late->GetBehaviorAt(0)->GetPDAnimationBehaviorStru();
    lateStru.Timing.TriggerDelayTime = 0xFFFFFFFFu - 700;
    late->GetBehaviorAt(0)->SetPDAnimationBehaviorStru(lateStru);
    m_pMain->SetPDSequenceStru({3});
    m_pTimeLine->InitializeAnimation();
    ASSERT_EQ(e->GetExtraBehaviorCount(), 4);
    ASSERT_EQ(backwards->GetExtraBehaviorCount(), 4);
    for (int i = 0; i < backwards->GetExtraBehaviorCount(); ++i)
        EXPECT_EQ(backwards->GetExtraBehaviorAt(i)->GetPDAnimationBehaviorStru().Timing.TriggerDelayTime, 0u) << i;
    ASSERT_EQ(late->GetExtraBehaviorCount(), 4);
    std::vector<uint32_t> lateDelays;
    for (int i = 0; i < late->GetExtraBehaviorCount(); ++i)
        lateDelays.push_back(late->GetExtraBehaviorAt(i)->GetPDAnimationBehaviorStru().Timing.TriggerDelayTime);
    EXPECT_EQ(lateDelays, (std::vector<uint32_t>{0xFFFFFFFFu - 200, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}));
    // Each effect splits the text into words.
    EXPECT_EQ(m_pGroup->m_aSplits, (std::vector<std::pair<int32_t, uint8_t>>{{-1, 2}, {-1, 2}, {-1, 2}}));
    EXPECT_TRUE(m_pTimeLine->IsAnimationInitialized());
    m_pTimeLine->InitializeAnimation();
    EXPECT_EQ(e->GetExtraBehaviorCount(), 4) << "once per timeline";
    std::vector<uint32_t> delays;
    for (int i = 0; i < e->GetExtraBehaviorCount(); ++i)
        delays.push_back(e->GetExtraBehaviorAt(i)->GetPDAnimationBehaviorStru().Timing.TriggerDelayTime);
    EXPECT_EQ(delays, (std::vector<uint32_t>{500, 1000, 1500, 2000}));
    // The copies start that much later.
    e->SetTriggerTick(0);
    std::vector<int> active;
    for (uint32_t t : {0u, 499u, 500u}) {
        e->OnMonitorTimer(nullptr, t, nullptr, m_pTimeLine.get());
        active.push_back(e->GetActiveBehaviorCount());
    }
    EXPECT_EQ(active, (std::vector<int>{1, 1, 2}));
}

TEST_F(PDSchedule, RepairGivesShapeEffectsTheirParagraphLevel)
{
    struct Case {
        const char* name;
        bool bEarlierSameType;
        uint8_t nLevel, nBackground;
    } cases[] = {{"paragraphs animated elsewhere", false, 1, 1},
                 {"an earlier effect of the type animates them without background", true, 0, 0}};
    for (const Case& c : cases) {
        CPDSequence* s = new CPDSequence(m_pTimeLine.get());
        s->SetPDDocument(&m_page.Doc());
        m_pTimeLine->SetMainSequence(s);
        if (c.bEarlierSameType)
            SetInfo(Effect(1, 1000, 1, s), [](tagPDEffect& r) {
                r.Paragraph = 1;
                r.EffectType = 10;
                r.EffectInformation.BuildByLevelEffect = 1;
            });
        CPDEffect* e = Effect(1, 1000, 1, s);
        SetInfo(e, [](tagPDEffect& r) {
            r.EffectType = 10;
            r.EffectInformation.AnimateBackground = 1;
        });
        CPDEffect* p = Effect(1, 1000, 1, s);
        SetInfo(p, [](tagPDEffect& r) { r.Paragraph = 2; });
        s->SetPDSequenceStru({static_cast<uint16_t>(s->GetEffectCount())});
        m_pTimeLine->RepairEffectsInformation();
        EXPECT_EQ(e->GetPDEffectStru().EffectInformation.BuildByLevelEffect, c.nLevel) << c.name;
        EXPECT_EQ(e->GetPDEffectStru().EffectInformation.AnimateBackground, c.nBackground) << c.name;
        EXPECT_EQ(p->GetPDEffectStru().EffectInformation.BuildByLevelEffect, 1) << c.name;
        m_pTimeLine->SetMainSequence(m_pMain);
        delete s;
    }
}

// Before play an entrance hides its target and an exit shows it; with both
// on one target the earlier effect decides.
TEST_F(PDSchedule, VisibilityBeforePlayFollowsTheEarliestEffect)
{
    CPDEffect* entrance = Effect(1);
    CPDEffect* exit = Effect(1);
    SetInfo(entrance, [](tagPDEffect& r) { r.EffectType = 10; });
    SetInfo(exit, [](tagPDEffect& r) {
        r.EffectType = 10;
        r.Exit = 1;
    });
    m_pMain->InitializeVisibility(m_pTimeLine.get());
    EXPECT_EQ(m_pGroup->m_bVisible, 0);
    CPDSequence* s = new CPDSequence(m_pTimeLine.get());
    s->SetPDDocument(&m_page.Doc());
    CPDEffect* x = Effect(1, 1000, 1, s);
    SetInfo(x, [](tagPDEffect& r) { r.Exit = 1; });
    Effect(1, 1000, 1, s);
    s->InitializeVisibility(m_pTimeLine.get());
    EXPECT_EQ(m_pGroup->m_bVisible, 1);
    // The position before play is the target's own: setting it moves,
    // sizes and turns nothing.
    m_pGroup->m_ptPos = {123, 456};
    x->InitializePosition(m_pTimeLine.get());
    EXPECT_EQ(m_pGroup->m_ptPos.x, 123);
    EXPECT_EQ(m_pGroup->m_ptPos.y, 456);
    EXPECT_TRUE(m_pGroup->m_aMoves.empty());
    EXPECT_EQ(m_pGroup->m_szCur.width, 300);
    EXPECT_EQ(m_pGroup->m_nCurRotation, 0);
    EXPECT_EQ(m_pGroup->m_bVisible, 1);
    delete s;
}
