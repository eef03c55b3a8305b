// Effects and behaviours over time on a recording shape group: the part of
// the shape each behaviour resolves to, its run state (passes, trigger,
// end, finish, reset), and the effect's monitor, animate, flush and revert
// steps as the typed behaviours see them; the same steps on a shape group
// of the document model, and the interactive sequence a group triggers.
#include "docshare/anim/tests/PDAnimTestSupport.h"

#include "docshare/anim/PDTimeLine.h"
#include "testing/CmAllocationCounter.h"
#include "docshare/model/PDFrameSync.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/model/tests/PDTextTestPage.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

namespace {

// An effect's text settings, a behaviour's unit index and the part of the
// group they resolve to.
struct PDResolveCase {
    const char* name;
    uint8_t nBackground;
    uint8_t nLevel;
    uint8_t nTextUnit;
    uint16_t nParagraph;
    uint32_t nUnit;
    int32_t nPara, nUnitIndex, nFrom, nTo;
};

class PDEffectPlay : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pGroup = new PDAnimTestGroup;
        m_nGroupID = m_page.Page()->AddObject(m_pGroup, PD_OBJSET_SHAPEGROUP, 0);
        ASSERT_NE(m_nGroupID, 0u);
        m_nTargetID = m_nGroupID;
        m_pTimeLine.reset(new CPDTimeLine(m_page.Page()));
        m_pTimeLine->SetPDDocument(&m_page.Doc());
        m_pMain = new CPDSequence(m_pTimeLine.get());
        m_pMain->SetPDDocument(&m_page.Doc());
        m_pTimeLine->SetMainSequence(m_pMain);
    }

    // An effect on the target group (or on nothing) at the end of the
    // sequence (the main one by default).
    CPDEffect* Effect(tagPDEffect r, bool bOnGroup = true, CPDSequence* pSequence = nullptr)
    {
        if (!pSequence)
            pSequence = m_pMain;
        r.Shape = bOnGroup ? m_nTargetID : PD_ANIM_NO_ID;
        auto* p = new CPDEffect(pSequence);
        p->SetPDDocument(&m_page.Doc());
        p->SetPDEffectStru(r);
        pSequence->AddEffect(p);
        return p;
    }

    static tagPDEffect Plain(uint32_t nDuration = 1000)
    {
        tagPDEffect r = {};
        r.Timing = PDAnimTiming();
        r.Timing.Duration = nDuration;
        return r;
    }

    static CPDAnimationBehavior* Behaviour(CPDEffect* pEffect, uint8_t nType, const tagPDTiming& t)
    {
        auto* p = new CPDAnimationBehavior(pEffect);
        p->SetPDAnimationBehaviorStru({0, 0, t, nType, PD_ANIM_NO_ID});
        if (CPDBehaviorEffect* pTyped = PDNewBehaviorEffect(nType, p))
            p->SetBehaviorEffect(pTyped);
        pEffect->AddBehavior(p);
        return p;
    }

    static tagPDTiming Timing(uint32_t nDuration, uint32_t nDelay = 0)
    {
        tagPDTiming t = PDAnimTiming();
        t.Duration = nDuration;
        t.TriggerDelayTime = nDelay;
        return t;
    }

    // A colour behaviour of a new effect of the case's settings on the
    // target group, its part checked against the case.
    CPDAnimationBehavior* ExpectResolved(const PDResolveCase& c, CPDIDObject* pGroup)
    {
        tagPDEffect r = Plain();
        r.EffectInformation.AnimateBackground = c.nBackground;
        r.EffectInformation.BuildByLevelEffect = c.nLevel;
        r.EffectInformation.TextUnitEffect = c.nTextUnit;
        r.Paragraph = c.nParagraph;
        CPDAnimationBehavior* p = Behaviour(Effect(r), PD_BEHAVIOR_COLOR, Timing(1000));
        p->SetAnimUnitIndex(c.nUnit);
        const PDAnimObject* o = p->GetAnimObject();
        EXPECT_NE(o, nullptr);
        if (!o)
            return p;
        EXPECT_EQ(o->pShapeGroup, static_cast<void*>(pGroup));
        EXPECT_EQ(o->nParagraphIndex, c.nPara);
        EXPECT_EQ(o->nTextUnitIndex, c.nUnitIndex);
        EXPECT_EQ(o->nCharIndexFrom, c.nFrom);
        EXPECT_EQ(o->nCharIndexTo, c.nTo);
        return p;
    }

    std::vector<float> Percents() const
    {
        std::vector<float> out;
        for (const PDAnimCall& c : m_recorder.calls)
            out.push_back(c.fPercent);
        return out;
    }

    std::vector<uint16_t> Types() const
    {
        std::vector<uint16_t> out;
        for (const PDAnimCall& c : m_recorder.calls)
            out.push_back(c.nObjectType);
        return out;
    }

    PDAnimPage m_page;
    PDAnimTestGroup* m_pGroup = nullptr;
    DWORD m_nGroupID = 0;
    // The group the effects animate (the recording one unless changed).
    DWORD m_nTargetID = 0;
    std::unique_ptr<CPDTimeLine> m_pTimeLine;
    CPDSequence* m_pMain = nullptr;
    PDAnimRecorder m_recorder;
    tagPDRect m_rcSlide = {0, 0, 9600, 7200};
};

}  // namespace

// Which part of the group a behaviour animates, by the effect's background,
// build level and text unit settings and the behaviour's unit index. The
// group has paragraphs of 3 and 2 words and of 10 and 6 characters.
TEST_F(PDEffectPlay, TargetResolution)
{
    const PDResolveCase kCases[] = {
        {"background, level, whole paragraph", 1, 1, 0, 2, 0, 1, -1, -1, -10},
        {"background, level, word of paragraph", 1, 1, 2, 2, 1, 1, 1, 11, 12},
        {"background, level, letter of paragraph", 1, 6, 1, 2, 4, 1, 4, 4, 4},
        {"background, level, paragraph 0", 1, 1, 2, 0, 1, -2, -10, -10, -10},
        {"background only", 1, 0, 0, 1, 0, -1, -10, -10, -10},
        {"background, word 3 of the text", 1, 0, 2, 0, 4, 1, 0, 103, 203},
        {"background, letter 11 of the text", 1, 0, 1, 0, 12, 1, 1, 1, 1},
        {"background, first word unit is the shape", 1, 0, 2, 0, 0, -2, -10, -10, -10},
        {"background, first letter unit is the shape", 1, 0, 1, 0, 0, -2, -10, -10, -10},
        {"text by level, whole paragraph", 0, 3, 0, 1, 0, 0, -1, -1, -10},
        {"text by level, word", 0, 3, 2, 1, 2, 0, 2, 2, 3},
        {"all text", 0, 0, 0, 0, 0, -3, -10, -10, -10},
        {"text, word 3", 0, 0, 2, 0, 3, 1, 0, 103, 203},
        {"text, letter 11", 0, 0, 1, 0, 11, 1, 1, 1, 1},
        {"unnamed level", 1, 7, 2, 2, 1, -10, -10, -10, -10},
        {"unnamed text unit", 1, 0, 5, 0, 1, -10, -10, -10, -10},
    };
    for (const PDResolveCase& c : kCases) {
        SCOPED_TRACE(c.name);
        CPDAnimationBehavior* p = ExpectResolved(c, m_pGroup);
        const PDAnimObject* o = p->GetAnimObject();
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(p->GetAnimObject(), o) << "resolved once";
        // Two shapes, or one without text: every part is the whole group.
        for (int nGroup = 0; nGroup < 2; ++nGroup) {
            m_pGroup->m_nShapes = nGroup == 0 ? 2 : 1;
            m_pGroup->m_bTextBox = nGroup != 0 ? false : true;
            p->ReleaseAnimObject();
            o = p->GetAnimObject();
            ASSERT_NE(o, nullptr);
            EXPECT_EQ(o->nParagraphIndex, -1);
            EXPECT_EQ(o->nTextUnitIndex, c.nUnitIndex);
        }
        m_pGroup->m_nShapes = 1;
        m_pGroup->m_bTextBox = true;
    }

    // Without a group the text queries are skipped: a word keeps its unit,
    // a letter is its own index.
    tagPDEffect r = Plain();
    r.EffectInformation.TextUnitEffect = 1;
    r.Shape = 0x3FFFF;
    auto* pEffect = new CPDEffect(m_pMain);
    pEffect->SetPDEffectStru(r);
    m_pMain->AddEffect(pEffect);
    CPDAnimationBehavior* pLetter = Behaviour(pEffect, PD_BEHAVIOR_COLOR, Timing(1000));
    pLetter->SetAnimUnitIndex(5);
    const PDAnimObject* o = pLetter->GetAnimObject();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->pShapeGroup, nullptr);
    EXPECT_EQ(o->nParagraphIndex, -10);
    EXPECT_EQ(o->nTextUnitIndex, 5);
    EXPECT_EQ(o->nCharIndexFrom, 5);
    EXPECT_EQ(o->nCharIndexTo, 5);
    // Nothing to animate: no typed behaviour is asked.
    pLetter->Animate(nullptr, 0.5f, &m_rcSlide, m_pTimeLine.get());
    // An effect without a target, or a behaviour without an effect: none.
    EXPECT_EQ(Behaviour(Effect(Plain(), false), PD_BEHAVIOR_COLOR, Timing(1000))->GetAnimObject(), nullptr);
    CPDAnimationBehavior orphan;
    EXPECT_EQ(orphan.GetAnimObject(), nullptr);
    EXPECT_TRUE(m_recorder.calls.empty());
}

TEST_F(PDEffectPlay, BehaviourRunState)
{
    CPDEffect* pEffect = Effect(Plain(3000));
    // Passes: whole passes of the total, one more for a remainder.
    for (uint32_t nTotal : {1000u, 900u}) {
        tagPDTiming t = Timing(300);
        t.RepeatCount = 0;
        t.RepeatDuration = nTotal;
        EXPECT_EQ(Behaviour(pEffect, PD_BEHAVIOR_SCALE, t)->GetTotalRepeatCount(), nTotal == 1000 ? 4 : 3);
    }
    EXPECT_EQ(Behaviour(pEffect, PD_BEHAVIOR_SCALE, Timing(0))->GetTotalRepeatCount(), 0);

    CPDAnimationBehavior* p = Behaviour(pEffect, PD_BEHAVIOR_SCALE, Timing(1000, 500));
    EXPECT_EQ(p->TimerTrigAnimation(499), 0);
    EXPECT_EQ(m_pGroup->m_nStatus, 0);
    EXPECT_EQ(p->TimerTrigAnimation(500), 1);
    EXPECT_EQ(m_pGroup->m_nStatus, PD_ANIM_STATUS_RUNNING);
    EXPECT_EQ(p->TimerTrigAnimation(600), 0) << "running already";

    tagPDTiming t = Timing(1000);
    t.RepeatCount = 3;
    t.AutoReverse = 1;  // six passes, every second one backwards
    CPDAnimationBehavior* pBack = Behaviour(pEffect, PD_BEHAVIOR_ROTATION, t);
    struct Step {
        int32_t nTime;
        uint8_t bEnded, bMore, bReverse;
        int32_t nIndex;
    } const kSteps[] = {{999, 0, 0, 0, 0},  {1000, 1, 1, 1, 1}, {2000, 1, 1, 0, 2}, {3000, 1, 1, 1, 3},
                           {4000, 1, 1, 0, 4}, {5000, 1, 1, 1, 5}, {6000, 1, 0, 0, 5}};
    for (const Step& s : kSteps) {
        SCOPED_TRACE(s.nTime);
        uint8_t bMore = 0, bReverse = 0;
        EXPECT_EQ(pBack->TimerEndAnimation(s.nTime, bMore, bReverse), s.bEnded);
        EXPECT_EQ(bMore, s.bMore);
        EXPECT_EQ(bReverse, s.bReverse);
        EXPECT_EQ(pBack->GetRepeatIndex(), s.nIndex);
    }

    // A behaviour repeating to the end of the slide has a total of
    // 0x7FFFFFFF: its start plus that total is summed in 64 bits (in 32 it
    // would wrap negative and end the behaviour at its first check).
    tagPDTiming endless = Timing(1000, 500);
    endless.RepeatCount = PD_REPEAT_UNTIL_END_OF_SLIDE;
    CPDAnimationBehavior* pEndless = Behaviour(pEffect, PD_BEHAVIOR_SCALE, endless);
    ASSERT_EQ(pEndless->GetTotalDuration(), 0x7FFFFFFF);
    struct Check {
        int32_t nTime;
        uint8_t bEnded, bMore;
    } const kEndless[] = {{600, 0, 0}, {1499, 0, 0}, {1500, 1, 1}, {2499, 0, 0}, {2500, 1, 1}};
    for (const Check& c : kEndless) {
        SCOPED_TRACE(c.nTime);
        uint8_t bMore = 0, bReverse = 0;
        EXPECT_EQ(pEndless->TimerEndAnimation(c.nTime, bMore, bReverse), c.bEnded);
        EXPECT_EQ(bMore, c.bMore);
    }

    // Finishing marks the group and gives back its opacity, except for the
    // effect type that keeps it.
    m_pGroup->ResetOpacity(0.5f, nullptr);
    p->FinishAnimating();
    EXPECT_TRUE(p->IsAnimated());
    EXPECT_FALSE(p->IsInAnimating());
    EXPECT_EQ(m_pGroup->m_nStatus, PD_ANIM_STATUS_FINISHED);
    EXPECT_EQ(m_pGroup->m_fOpacity, 1.0f);
    uint8_t bMore = 0, bReverse = 0;
    EXPECT_EQ(p->TimerEndAnimation(100000, bMore, bReverse), 0) << "finished";
    p->ResetAnimating();
    EXPECT_EQ(m_pGroup->m_nStatus, 0);
    EXPECT_FALSE(p->IsAnimated());

    tagPDEffect keeps = Plain();
    keeps.EffectType = 62;
    CPDAnimationBehavior* pKeeps = Behaviour(Effect(keeps), PD_BEHAVIOR_SCALE, Timing(1000));
    m_pGroup->ResetOpacity(0.5f, nullptr);
    pKeeps->FinishAnimating();
    EXPECT_EQ(m_pGroup->m_fOpacity, 0.5f);

    // Backwards, a behaviour starts where it ended going forwards; one that
    // would start before the effect never does.
    CPDEffect* pReversing = Effect(Plain(1000));
    CPDAnimationBehavior* pLate = Behaviour(pReversing, PD_BEHAVIOR_SCALE, Timing(400, 100));
    CPDAnimationBehavior* pLong = Behaviour(pReversing, PD_BEHAVIOR_SCALE, Timing(1000, 100));
    pReversing->SetReverse(1, 0);
    EXPECT_EQ(pLate->TimerTrigAnimation(499), 0);
    EXPECT_EQ(pLate->TimerTrigAnimation(500), 1);
    EXPECT_EQ(pLong->TimerTrigAnimation(5000), 0);

    // Restoring: running as if started the given time before the tick.
    pLong->RestoreAnimContext(300, 10000);
    EXPECT_TRUE(pLong->IsInAnimating());
    EXPECT_EQ(pLong->GetTriggerTick(), 9700u);
    pLong->InitializeVisibility(0, m_pTimeLine.get());
    EXPECT_EQ(m_pGroup->m_bVisible, 0);
    EXPECT_EQ(m_pGroup->m_bXPVisibleForZP, 0);
}

// The monitor starts a behaviour at its delay on the effect's time, the
// animate step hands it its progress, and its end flushes it.
TEST_F(PDEffectPlay, MonitorAndAnimate)
{
    CPDEffect* pEffect = Effect(Plain(1100));
    CPDAnimationBehavior* p = Behaviour(pEffect, PD_BEHAVIOR_MOTION, Timing(1000, 100));
    pEffect->SetTriggerTick(5000);
    pEffect->OnMonitorTimer(nullptr, 5050, &m_rcSlide, m_pTimeLine.get());
    EXPECT_EQ(pEffect->GetActiveBehaviorCount(), 0);
    pEffect->OnAnimateTimer(nullptr, 5050, &m_rcSlide, m_pTimeLine.get());
    EXPECT_TRUE(m_recorder.calls.empty());
    pEffect->OnMonitorTimer(nullptr, 5100, &m_rcSlide, m_pTimeLine.get());
    ASSERT_EQ(pEffect->GetActiveBehaviorCount(), 1);
    EXPECT_EQ(p->GetTriggerTick(), 5100u);
    pEffect->OnAnimateTimer(nullptr, 5600, &m_rcSlide, m_pTimeLine.get());
    // Before its trigger tick a behaviour is at its start, or at its end
    // going backwards.
    p->OnAnimateTimer(nullptr, 5000, &m_rcSlide, m_pTimeLine.get());
    p->SetReverse(1, 0);
    p->OnAnimateTimer(nullptr, 5000, &m_rcSlide, m_pTimeLine.get());
    p->SetReverse(0, 0);
    EXPECT_EQ(Percents(), std::vector<float>({0.5f, 0.0f, 1.0f}));
    m_recorder.calls.clear();

    pEffect->OnMonitorTimer(nullptr, 6100, &m_rcSlide, m_pTimeLine.get());
    EXPECT_EQ(Percents(), std::vector<float>({1.0f}));
    EXPECT_TRUE(p->IsAnimated());
    EXPECT_EQ(pEffect->GetActiveBehaviorCount(), 0);
    EXPECT_EQ(pEffect->GetActivedBehaviorCount(), 1);
    EXPECT_EQ(m_pGroup->m_nStatus, PD_ANIM_STATUS_FINISHED);

    // An effect whose behaviours have all finished is passed over, even
    // with one still active.
    p->ResetAnimating();
    pEffect->AddOneActiveBehavior(p);
    m_recorder.calls.clear();
    pEffect->OnMonitorTimer(nullptr, 5200, &m_rcSlide, m_pTimeLine.get());
    EXPECT_FALSE(p->IsInAnimating());
    EXPECT_TRUE(m_recorder.calls.empty());

    // Repeating and auto-reversing: the second pass runs backwards, the
    // effect's own direction turned against it.
    tagPDTiming t = Timing(500);
    t.RepeatCount = 2;
    t.AutoReverse = 1;
    CPDEffect* pRepeat = Effect(Plain(2000));
    CPDAnimationBehavior* pTwice = Behaviour(pRepeat, PD_BEHAVIOR_SCALE, t);
    pRepeat->SetTriggerTick(0);
    pRepeat->OnMonitorTimer(nullptr, 0, &m_rcSlide, m_pTimeLine.get());
    EXPECT_EQ(pTwice->IsReversing(), 0);
    pRepeat->OnMonitorTimer(nullptr, 500, &m_rcSlide, m_pTimeLine.get());
    EXPECT_EQ(pTwice->IsReversing(), 1);
    EXPECT_EQ(pTwice->GetTriggerTick(), 500u);
    EXPECT_EQ(pRepeat->GetActiveBehaviorCount(), 1);

    // Triggered again, a finished effect runs and is no longer finished; an
    // active behaviour is appended as given, and removed one entry at a time.
    pRepeat->FinishAnimating(1);
    ASSERT_TRUE(pRepeat->IsAnimated());
    pRepeat->SetTriggerTick(9000);
    EXPECT_TRUE(pRepeat->IsInAnimating());
    EXPECT_FALSE(pRepeat->IsAnimated());
    EXPECT_TRUE(pRepeat->AddOneActiveBehavior(pTwice));
    EXPECT_TRUE(pRepeat->AddOneActiveBehavior(pTwice));
    EXPECT_FALSE(pRepeat->AddOneActiveBehavior(nullptr));
    EXPECT_EQ(pRepeat->GetActiveBehaviorCount(), 2);
    pRepeat->RemoveOneActiveBehavior(pTwice);
    EXPECT_EQ(pRepeat->GetActiveBehaviorCount(), 1);

    // Restored as if started a given time before a tick: the effect no
    // earlier than its whole time, each active behaviour from its own delay
    // (1 ms when the time has not reached it).
    CPDEffect* pRestored = Effect(Plain(1100));
    CPDAnimationBehavior* pEarly = Behaviour(pRestored, PD_BEHAVIOR_MOTION, Timing(1000, 0));
    CPDAnimationBehavior* pLater = Behaviour(pRestored, PD_BEHAVIOR_SCALE, Timing(500, 600));
    pRestored->ResetAnimating(1);
    pRestored->AddOneActiveBehavior(pEarly);
    pRestored->AddOneActiveBehavior(pLater);
    pRestored->RestoreAnimContext(nullptr, &m_rcSlide, 400, 10000);
    EXPECT_TRUE(pRestored->IsInAnimating());
    EXPECT_EQ(pRestored->GetTriggerTick(), 9600u);
    EXPECT_TRUE(pEarly->IsInAnimating());
    EXPECT_EQ(pEarly->GetTriggerTick(), 9600u);
    EXPECT_TRUE(pLater->IsInAnimating());
    EXPECT_EQ(pLater->GetTriggerTick(), 9999u);
    pRestored->RestoreAnimContext(nullptr, &m_rcSlide, 5000, 10000);
    EXPECT_EQ(pRestored->GetTriggerTick(), 10000u - static_cast<uint32_t>(pRestored->GetTotalDuration(0)));
    EXPECT_EQ(pLater->GetTriggerTick(), 10000u - static_cast<uint32_t>(pRestored->GetTotalDuration(0)) + 600u);
}

// Flush: the final state each behaviour is left in; rewinding, hiding and
// the record of the effect in the timeline's context.
TEST_F(PDEffectPlay, Flush)
{
    struct Case {
        const char* name;
        uint8_t bEffectReverses, bBehaviourReverses;
        float fEnd;
    } const kCases[] = {
        {"forwards", 0, 0, 1.0f},
        {"behaviour reverses", 0, 1, 0.0f},
        {"effect reverses", 1, 0, 0.0f},
        {"both reverse: exclusive-or ends forwards", 1, 1, 1.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        tagPDEffect r = Plain(1000);
        r.Timing.AutoReverse = c.bEffectReverses;
        tagPDTiming t = Timing(1000);
        t.AutoReverse = c.bBehaviourReverses;
        CPDEffect* pEffect = Effect(r);
        Behaviour(pEffect, PD_BEHAVIOR_COLOR, t);
        m_recorder.calls.clear();
        pEffect->Flush(nullptr, &m_rcSlide, m_pTimeLine.get(), 1);
        EXPECT_EQ(Percents(), std::vector<float>({c.fEnd}));
        EXPECT_TRUE(pEffect->IsAnimated());
    }

    // Rewinding: every behaviour back at its start, the effect animated and
    // recorded so.
    tagPDEffect r = Plain(1000);
    r.Timing.RewindAtEnd = 1;
    r.Index = 7;
    CPDEffect* pRewind = Effect(r);
    CPDAnimationBehavior* a = Behaviour(pRewind, PD_BEHAVIOR_MOTION, Timing(1000));
    CPDAnimationBehavior* b = Behaviour(pRewind, PD_BEHAVIOR_SCALE, Timing(500, 200));
    b->FinishAnimating();
    m_recorder.calls.clear();
    pRewind->Flush(nullptr, &m_rcSlide, m_pTimeLine.get(), 1);
    EXPECT_EQ(Percents(), std::vector<float>({-1.0f, -1.0f}));
    EXPECT_FALSE(a->IsAnimated());
    EXPECT_FALSE(b->IsAnimated());
    EXPECT_TRUE(pRewind->IsAnimated());
    ASSERT_NE(m_pTimeLine->GetAnimContext(), nullptr);
    const CPDAnimContext& context = *m_pTimeLine->GetAnimContext();
    bool bRecorded = false;
    for (uint32_t i = 0; i < context.GetEffectStatusCount(); ++i) {
        const tagPDEffectStatus& s = context.GetEffectStatusAt(int(i))->GetPDEffectStatusStru();
        bRecorded |= s.nSequenceIndex == 0 && s.nEffectIndex == 7 && s.bAnimated;
    }
    EXPECT_TRUE(bRecorded);

    // After-effect 2 hides at the end and shows again on revert.
    r = Plain(1000);
    r.EffectInformation.AfterEffect = 2;
    CPDEffect* pHide = Effect(r);
    Behaviour(pHide, PD_BEHAVIOR_COLOR, Timing(1000));
    pHide->Flush(nullptr, &m_rcSlide, m_pTimeLine.get(), 1);
    EXPECT_EQ(m_pGroup->m_bVisible, 0);
    EXPECT_EQ(m_pGroup->m_bXPVisibleForZP, 0);
    EXPECT_GT(m_pTimeLine->GetDirtyRectCount(), 0);
    m_recorder.calls.clear();
    pHide->Revert(nullptr, &m_rcSlide, m_pTimeLine.get(), 1);
    EXPECT_EQ(m_pGroup->m_bVisible, 1);
    EXPECT_EQ(m_pGroup->m_bXPVisibleForZP, 1);
    EXPECT_EQ(Percents(), std::vector<float>({-1.0f}));
    EXPECT_FALSE(pHide->IsAnimated());
}

// Revert: an entrance or emphasis effect undoes its behaviours last first;
// an exit effect by descending delay, equal delays in their order reversed.
TEST_F(PDEffectPlay, RevertOrder)
{
    for (uint8_t nExit : {0, 1}) {
        SCOPED_TRACE(int(nExit));
        tagPDEffect r = Plain(2000);
        r.Exit = nExit;
        CPDEffect* pEffect = Effect(r);
        Behaviour(pEffect, PD_BEHAVIOR_MOTION, Timing(100, 300));
        Behaviour(pEffect, PD_BEHAVIOR_COLOR, Timing(100, 100));
        Behaviour(pEffect, PD_BEHAVIOR_SCALE, Timing(100, 300));
        Behaviour(pEffect, PD_BEHAVIOR_ROTATION, Timing(100, 0));
        // Not yet played: nothing to undo.
        m_recorder.calls.clear();
        pEffect->Revert(nullptr, &m_rcSlide, m_pTimeLine.get(), 1);
        EXPECT_TRUE(m_recorder.calls.empty());
        pEffect->Flush(nullptr, &m_rcSlide, m_pTimeLine.get(), 1);
        if (nExit) {
            // Without memory for its working list an exit effect is left as
            // it stands: nothing undone, still played, its record kept.
            m_recorder.calls.clear();
            const uint32_t nStatuses = m_pTimeLine->GetAnimContext()->GetEffectStatusCount();
            CmFailAllocationsAfter(0);
            pEffect->Revert(nullptr, &m_rcSlide, m_pTimeLine.get(), 1);
            CmFailAllocationsAfter(-1);
            EXPECT_TRUE(m_recorder.calls.empty());
            EXPECT_TRUE(pEffect->IsAnimated());
            EXPECT_EQ(m_pTimeLine->GetAnimContext()->GetEffectStatusCount(), nStatuses);
        }
        m_recorder.calls.clear();
        pEffect->Revert(nullptr, &m_rcSlide, m_pTimeLine.get(), 1);
        const std::vector<uint16_t> expected =
            nExit ? std::vector<uint16_t>({PD_OBJ_SCALE, PD_OBJ_MOTION, PD_OBJ_COLOR, PD_OBJ_ROTATION})
                  : std::vector<uint16_t>({PD_OBJ_ROTATION, PD_OBJ_SCALE, PD_OBJ_COLOR, PD_OBJ_MOTION});
        EXPECT_EQ(Types(), expected);
        EXPECT_EQ(Percents(), std::vector<float>(4, -1.0f));
        EXPECT_FALSE(pEffect->IsAnimated());
        for (int i = 0; i < pEffect->GetBehaviorCount(); ++i)
            EXPECT_FALSE(pEffect->GetBehaviorAt(uint16_t(i))->IsAnimated());
    }
}

// Kinds 0 and 9 have no typed behaviour: they animate nothing, yet revert
// still resets them and the effect finishes.
TEST_F(PDEffectPlay, KindsWithoutATypedBehaviourDoNothing)
{
    CPDEffect* pEffect = Effect(Plain(1000));
    CPDAnimationBehavior* pNone = Behaviour(pEffect, 0, Timing(1000));
    CPDAnimationBehavior* pNine = Behaviour(pEffect, 9, Timing(1000));
    for (CPDAnimationBehavior* p : {pNone, pNine}) {
        EXPECT_EQ(p->GetBehaviorEffect(), nullptr);
        EXPECT_EQ(p->Animate(nullptr, 0.5f, &m_rcSlide, m_pTimeLine.get()), 0);
        p->RestoreAnimContext(10, 100);
        p->Revert(nullptr, &m_rcSlide, m_pTimeLine.get());
        EXPECT_FALSE(p->IsInAnimating());
        EXPECT_EQ(p->GetTriggerTick(), 0u);
    }
    pEffect->SetTriggerTick(0);
    pEffect->OnMonitorTimer(nullptr, 0, &m_rcSlide, m_pTimeLine.get());
    pEffect->OnAnimateTimer(nullptr, 500, &m_rcSlide, m_pTimeLine.get());
    pEffect->OnMonitorTimer(nullptr, 1000, &m_rcSlide, m_pTimeLine.get());
    EXPECT_EQ(pEffect->GetActivedBehaviorCount(), 2);
    EXPECT_TRUE(m_recorder.calls.empty());
}

// Leaving the page: an effect still playing is saved as pending with its
// time, at least 1 ms even when its trigger tick is not yet past; a
// sequence whose only effect repeats to the end of the slide saves its
// next-to-click index with time 0.
TEST_F(PDEffectPlay, ContextOfALeftPage)
{
    tagPDEffect r = Plain();
    r.Index = 4;
    r.Timing.RepeatCount = PD_REPEAT_UNTIL_END_OF_SLIDE;
    CPDEffect* pEndless = Effect(r);
    r = Plain();
    r.Index = 5;
    r.Timing.TriggerType = 2;
    Effect(r);
    m_pMain->BuildInTriggerEffects(pEndless);
    ASSERT_EQ(m_pMain->GetInTriggerEffectCount(), 2);
    m_pMain->SetTriggerTick(PDGetTickCount() + 3600000u);

    auto* pSecond = new CPDSequence(m_pTimeLine.get());
    pSecond->SetPDDocument(&m_page.Doc());
    m_pTimeLine->AddInteractiveSequence(pSecond);
    r = Plain();
    r.Index = 9;
    r.Timing.RepeatCount = PD_REPEAT_UNTIL_END_OF_SLIDE;
    pSecond->BuildInTriggerEffects(Effect(r, true, pSecond));

    const CPDAnimContext* c = m_pTimeLine->SaveAnimContext();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->GetSequenceStatusCount(), 2u);
    const tagSequenceStatus& main = c->GetSequenceStatusAt(0)->GetPDSequenceStatusStru();
    EXPECT_EQ(main.nSequenceIndex, 0);
    EXPECT_EQ(main.nTriggerEffectIndex, 5);
    EXPECT_EQ(main.nPersistTime, 1u);
    const tagSequenceStatus& second = c->GetSequenceStatusAt(1)->GetPDSequenceStatusStru();
    EXPECT_EQ(second.nSequenceIndex, 1);
    EXPECT_EQ(second.nTriggerEffectIndex, -1);
    EXPECT_EQ(second.nPersistTime, 0u);
    ASSERT_EQ(c->GetEffectStatusCount(), 1u);
    const tagPDEffectStatus& pending = c->GetEffectStatusAt(0)->GetPDEffectStatusStru();
    EXPECT_EQ(pending.nEffectIndex, 5);
    EXPECT_EQ(pending.bAnimated, 0);
    EXPECT_EQ(pending.nPersistTime, 1u);
}

// ---------------------------------------------------------------- a real group

namespace {

// The same steps on a shape group of the document model: one boxed shape
// at (1000, 1000), 2000 x 1000, whose text box holds the paragraphs "one
// two" and "three", on a page of its own with the timeline. The effects
// animate it.
class PDEffectPlayOnShapeGroup : public PDEffectPlay {
protected:
    void SetUp() override
    {
        PDEffectPlay::SetUp();
        auto paragraph = [&](const wchar_t* text, int32_t y) {
            const uint32_t n = static_cast<uint32_t>(wcslen(text));
            return m_text.Paragraph({{0, n, {0, 0, 0}, m_text.Run(text, {1100, y})}});
        };
        const uint32_t nBox = m_text.TextBox({paragraph(L"one two", 1100), paragraph(L"three", 1500)});
        m_pReal = m_text.Group({1000, 1000}, {2000, 1000}, {m_text.Shape({1000, 1000}, {2000, 1000}, nBox)});
        m_nTargetID = m_pReal->GetObjectID();
        ASSERT_NE(m_pReal->GetAnimatingTextBox(), nullptr);
        m_pTimeLine.reset(new CPDTimeLine(m_text.Page()));
        m_pTimeLine->SetPDDocument(m_text.Page()->GetPDDocument());
        m_pMain = new CPDSequence(m_pTimeLine.get());
        m_pMain->SetPDDocument(m_text.Page()->GetPDDocument());
        m_pTimeLine->SetMainSequence(m_pMain);
    }
    // The timeline goes before the page it is on.
    void TearDown() override { m_pTimeLine.reset(); }

    // A target of the real group naming the paragraph index.
    PDAnimObject Part(int32_t nParagraph) { return {m_pReal, nParagraph, -1, -1, -1}; }

    PDTextTestPage m_text;
    CPDShapeGroup* m_pReal = nullptr;
};

}  // namespace

// The group's own text answers the engine's word and letter numbering
// (characters counted without the spaces: "onetwo" and "three").
TEST_F(PDEffectPlayOnShapeGroup, TargetResolution)
{
    // The case and the number of units the effect plays.
    struct Case {
        PDResolveCase c;
        uint32_t nUnits;
    } const kCases[] = {
        {{"the whole group", 1, 0, 0, 0, 0, -1, -10, -10, -10}, 1},
        {{"all text", 0, 0, 0, 0, 0, -3, -10, -10, -10}, 1},
        {{"word 2 of the text", 0, 0, 2, 0, 2, 1, 0, 0, 4}, 3},
        {{"letter 7 of the text", 0, 0, 1, 0, 7, 1, 1, 1, 1}, 11},
        {{"word 1 of the first paragraph", 0, 1, 2, 1, 1, 0, 1, 3, 5}, 2},
        {{"background and word 2 of the text", 1, 0, 2, 0, 3, 1, 0, 0, 4}, 4},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.c.name);
        CPDAnimationBehavior* p = ExpectResolved(k.c, m_pReal);
        EXPECT_EQ(p->GetPDEffect()->GetAnimUnitCount(), k.nUnits);
    }
}

// Running, finishing and resetting mark the part the effect animates: the
// group itself for the whole group, its text box for the text alone.
TEST_F(PDEffectPlayOnShapeGroup, BehaviourRunState)
{
    tagPDEffect whole = Plain();
    whole.EffectInformation.AnimateBackground = 1;
    CPDAnimationBehavior* p = Behaviour(Effect(whole), PD_BEHAVIOR_SCALE, Timing(1000, 500));
    EXPECT_EQ(p->TimerTrigAnimation(499), 0);
    EXPECT_EQ(m_pReal->GetAnimStatus(nullptr), 0);
    EXPECT_EQ(p->TimerTrigAnimation(500), 1);
    EXPECT_EQ(m_pReal->GetAnimStatus(nullptr), PD_ANIM_STATUS_RUNNING);
    m_pReal->ResetOpacity(0.5f, nullptr);
    EXPECT_EQ(m_pReal->GetAnimStatus(nullptr), PD_ANIM_STATUS_RUNNING | PD_ANIM_STATUS_OPACITY);
    p->FinishAnimating();
    EXPECT_EQ(m_pReal->GetAnimStatus(nullptr), PD_ANIM_STATUS_FINISHED);
    EXPECT_EQ(m_pReal->GetOpacity(nullptr), 1.0f);
    p->ResetAnimating();
    EXPECT_EQ(m_pReal->GetAnimStatus(nullptr), 0);

    CPDAnimationBehavior* pText = Behaviour(Effect(Plain()), PD_BEHAVIOR_SCALE, Timing(1000));
    PDAnimObject text = Part(PD_ANIM_TEXT_ONLY), shapes = Part(PD_ANIM_SHAPES_ONLY);
    EXPECT_EQ(pText->TimerTrigAnimation(0), 1);
    EXPECT_EQ(m_pReal->GetAnimStatus(&text), PD_ANIM_STATUS_RUNNING);
    EXPECT_EQ(m_pReal->GetAnimatingTextBox()->GetAnimStatus(0xFF, &text), PD_ANIM_STATUS_RUNNING);
    EXPECT_EQ(m_pReal->GetAnimStatus(nullptr), 0);
    EXPECT_EQ(m_pReal->GetAnimStatus(&shapes), 0);
    m_pReal->ResetOpacity(0.25f, &text);
    pText->FinishAnimating();
    EXPECT_EQ(m_pReal->GetAnimStatus(&text), PD_ANIM_STATUS_FINISHED);
    EXPECT_EQ(m_pReal->GetOpacity(&text), 1.0f);

    // Visibility reaches the shape and its text.
    pText->InitializeVisibility(0, m_pTimeLine.get());
    EXPECT_EQ(m_pReal->GetVisibility(&text), 0);
    EXPECT_EQ(m_pReal->GetVisibility(&shapes), 1);
    EXPECT_EQ(m_pReal->m_bXPVisibleForZP, 0);
    p->InitializeVisibility(0, m_pTimeLine.get());
    EXPECT_EQ(m_pReal->GetVisibility(&shapes), 0);
    EXPECT_EQ(m_pReal->GetVisibleForXP(), 0);
    p->InitializeVisibility(1, m_pTimeLine.get());
    EXPECT_EQ(m_pReal->GetVisibility(nullptr), 1);
    EXPECT_EQ(m_pReal->m_bXPVisibleForZP, 1);
}

// Monitor, animate and flush leave the group finished; hiding at the end
// redraws where it is drawn and revert shows it again, unless its
// quick-start visibility keeps it hidden.
TEST_F(PDEffectPlayOnShapeGroup, MonitorAnimateFlushAndRevert)
{
    tagPDEffect r = Plain(1100);
    r.EffectInformation.AnimateBackground = 1;
    CPDEffect* pEffect = Effect(r);
    CPDAnimationBehavior* p = Behaviour(pEffect, PD_BEHAVIOR_MOTION, Timing(1000, 100));
    pEffect->SetTriggerTick(5000);
    pEffect->OnMonitorTimer(nullptr, 5100, &m_rcSlide, m_pTimeLine.get());
    EXPECT_EQ(m_pReal->GetAnimStatus(nullptr), PD_ANIM_STATUS_RUNNING);
    pEffect->OnAnimateTimer(nullptr, 5600, &m_rcSlide, m_pTimeLine.get());
    ASSERT_EQ(Percents(), std::vector<float>({0.5f}));
    EXPECT_EQ(m_recorder.calls[0].object.pShapeGroup, static_cast<void*>(static_cast<CPDIDObject*>(m_pReal)));
    EXPECT_EQ(m_recorder.calls[0].object.nParagraphIndex, -1);
    pEffect->OnMonitorTimer(nullptr, 6100, &m_rcSlide, m_pTimeLine.get());
    EXPECT_TRUE(p->IsAnimated());
    EXPECT_EQ(m_pReal->GetAnimStatus(nullptr), PD_ANIM_STATUS_FINISHED);

    r = Plain(1000);
    r.EffectInformation.AnimateBackground = 1;
    r.EffectInformation.AfterEffect = 2;
    CPDEffect* pHide = Effect(r);
    Behaviour(pHide, PD_BEHAVIOR_COLOR, Timing(1000));
    m_pTimeLine->FreeDirtyRects();
    pHide->Flush(nullptr, &m_rcSlide, m_pTimeLine.get(), 1);
    EXPECT_EQ(m_pReal->GetVisibility(nullptr), 0);
    EXPECT_EQ(m_pReal->GetVisibleForXP(), 0);
    EXPECT_EQ(m_pReal->m_bXPVisibleForZP, 0);
    // The redrawn area is the group's drawing rectangle: its box grown by
    // the 90-twip margin.
    ASSERT_EQ(m_pTimeLine->GetDirtyRectCount(), 1);
    const tagPDRect rc = m_pTimeLine->GetDirtyRectAt(0);
    const tagPDRect drawn = m_pReal->GetCurDrawingRectXP(nullptr, 1);
    EXPECT_EQ(std::vector<int32_t>({rc.left, rc.top, rc.right, rc.bottom}),
              std::vector<int32_t>({drawn.left, drawn.top, drawn.right, drawn.bottom}));
    EXPECT_EQ(std::vector<int32_t>({rc.left, rc.top, rc.right, rc.bottom}),
              std::vector<int32_t>({910, 910, 3090, 2090}));
    pHide->Revert(nullptr, &m_rcSlide, m_pTimeLine.get(), 1);
    EXPECT_EQ(m_pReal->GetVisibility(nullptr), 1);
    EXPECT_EQ(m_pReal->GetVisibleForXP(), 1);
    EXPECT_EQ(m_pReal->m_bXPVisibleForZP, 1);
    EXPECT_EQ(m_pReal->GetAnimStatus(nullptr), 0);

    m_pReal->m_bVisibleForZP = 0;
    pHide->Flush(nullptr, &m_rcSlide, m_pTimeLine.get(), 1);
    pHide->Revert(nullptr, &m_rcSlide, m_pTimeLine.get(), 1);
    EXPECT_EQ(m_pReal->m_bXPVisibleForZP, 1);
    EXPECT_EQ(m_pReal->GetVisibility(nullptr), 0);
}

// A click on a group starts the first interactive sequence whose first
// effect it triggers.
TEST_F(PDEffectPlayOnShapeGroup, InteractiveSequenceTrigger)
{
    auto sequence = [&](std::initializer_list<uint32_t> aTriggers) {
        auto* pSequence = new CPDSequence(m_pTimeLine.get());
        pSequence->SetPDDocument(m_text.Page()->GetPDDocument());
        m_pTimeLine->AddInteractiveSequence(pSequence);
        for (uint32_t nTrigger : aTriggers) {
            tagPDEffect r = Plain();
            r.Timing.TriggerType = 2;
            r.Timing.TriggerShape = nTrigger;
            Effect(r, true, pSequence);
        }
        return pSequence;
    };
    const DWORD nOther = m_nTargetID + 1;
    EXPECT_EQ(m_pReal->IsInteractiveSequenceTrigger(m_text.Page()), nullptr) << "no timeline";
    const PDLentTimeLine hold(m_text.Page(), m_pTimeLine.get());
    EXPECT_EQ(m_pReal->IsInteractiveSequenceTrigger(m_text.Page()), nullptr) << "no interactive sequence";
    sequence({});
    CPDSequence* pOthers = sequence({nOther, m_nTargetID});
    CPDSequence* pFirst = sequence({m_nTargetID, nOther});
    sequence({m_nTargetID});
    sequence({nOther});
    EXPECT_EQ(m_pReal->IsInteractiveSequenceTrigger(m_text.Page()), pFirst);
    EXPECT_EQ(m_pReal->IsInteractiveSequenceTrigger(nullptr), nullptr);
    EXPECT_EQ(m_pTimeLine->GetSequenceTriggeredBy(nOther), pOthers);
    EXPECT_EQ(m_pTimeLine->GetSequenceTriggeredBy(0x3FFFF), nullptr);
}
