// Shape-group animation of a page, over groups that count their steps like
// the real ones: ordering, durations, after-effects, stepping back, the
// automatic timer under a fake tick, and what is reported to the document.
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDFrameSync.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/object/PDStringObject.h"
#include "docshare/model/PDPageShapeGroup.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/tests/PDModelDoubles.h"
#include "docshare/model/tests/PDPageShapeGroupDouble.h"
#include "docshare/model/tests/PDRecordingTimeLine.h"
#include "docshare/model/tests/PDRemoteViewDouble.h"
#include "docshare/model/DvRemoteView.h"
#include "docshare/object/PDView.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

uint32_t g_tick = 0;
uint32_t FakeTick() { return g_tick; }

// The whiteboard view: the document's animation notices as they go out.
class StepView : public CPDView {
public:
    StepView() : CPDView(nullptr) { m_nViewType = PD_VIEW_WB; }
    int OnDocNotify(WPARAM w, LPARAM l) override
    {
        if (w == 10045) {
            const auto* p = reinterpret_cast<const tagPDAnimationEventPDU*>(l);
            actions.push_back(p->Action);
        }
        return 0;
    }
    std::vector<int> actions;
};

class ReplayView : public PDIdleRemoteView {};

class PDWbPageAnimationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PDTestUseHome();
        PDSetTickCountSource(FakeTick);
        g_tick = 1000;
        ASSERT_TRUE(m_doc.NewDocumentHeader());
        m_doc.SetPageCount(4);
        m_doc.AddView(&m_view);
        m_view.AddDoc(&m_doc);
        m_page = new CPDWbPage(&m_doc);
        m_page->SetPDPageHeader(new CPDWbPageHeader, 1);
        m_page->SetPageNo(2);
        m_doc.SetCurrentPage(m_page, 0);
    }
    void TearDown() override
    {
        PDSetTickCountSource(nullptr);
        m_doc.RemoveView(&m_view);
    }
    // Groups {order, steps, after-effect, timer} in table order, ids 0x40001 on.
    std::vector<FakeGroup*> Groups(const std::vector<std::vector<uint32_t>>& spec)
    {
        CPDObjectTable* pTable = m_page->NewObjectTable(PD_OBJSET_SHAPEGROUP);
        std::vector<FakeGroup*> out;
        for (size_t i = 0; i < spec.size(); ++i) {
            auto* g = new FakeGroup(DWORD(0x40001 + i), spec[i][0], spec[i][1], uint8_t(spec[i][2]), spec[i][3] != 0,
                                    uint16_t(10 - i));
            pTable->AddObject(g);
            out.push_back(g);
        }
        m_page->AddObjectTable(pTable);
        m_page->InitializeShapeGroup();
        return out;
    }
    std::vector<DWORD> AnimationIDs() const
    {
        std::vector<DWORD> ids;
        for (IPDPageShapeGroup* g : m_page->GetAnimationShapeGroupList())
            ids.push_back(g->GetPageObject()->GetObjectID());
        return ids;
    }

    CPDDocument m_doc;
    StepView m_view;
    CPDWbPage* m_page = nullptr;
};

TEST_F(PDWbPageAnimationTest, GroupsAreListedByAnimationOrderStably)
{
    Groups({{3, 1, 0, 0}, {1, 1, 0, 0}, {3, 1, 0, 0}, {0, 0, 0, 0}});
    EXPECT_EQ((std::vector<DWORD>{0x40002, 0x40001, 0x40003}), AnimationIDs());
    ASSERT_EQ(4u, m_page->GetShapeGroupList().size());
    // The z-order list by record position: the last group sits lowest.
    EXPECT_EQ(0x40004u, m_page->GetShapeGroupList()[0]->GetPageObject()->GetObjectID());
    EXPECT_EQ(0x40002u, m_page->GetCurrentAnimatingShapeGroup()->GetPageObject()->GetObjectID());
    EXPECT_EQ(0x40001u, m_page->GetNextAnimatingShapeGroup(m_page->GetFirstAnimatingShapeGroup())
                            ->GetPageObject()
                            ->GetObjectID());
    EXPECT_EQ(nullptr, m_page->GetNextAnimatingShapeGroup(m_page->GetLastAnimatingShapeGroup()));
    EXPECT_EQ(nullptr, m_page->GetPreviousAnimatingShapeGroup(m_page->GetFirstAnimatingShapeGroup()));
}

// The notes list holds the shape groups of the notes tables, by z-order;
// another object there (a font description) is no group and is left out.
TEST_F(PDWbPageAnimationTest, TheNotesListHoldsOnlyShapeGroups)
{
    CPDObjectTable* pTable = m_page->NewObjectTable(PD_OBJSET_NOTES);
    pTable->AddObject(new FakeGroup(0x40001, 0, 0, 0, false, 5));
    pTable->AddObject(new CPDFontDesc);
    pTable->AddObject(new FakeGroup(0x40002, 0, 0, 0, false, 2));
    pTable->AddObject(new CPDFontDesc);
    m_page->AddObjectTable(pTable);
    m_page->InitNotesShapeGroup();
    std::vector<DWORD> ids;
    for (IPDPageShapeGroup* g : m_page->GetNotesShapeGroupList())
        ids.push_back(g->GetPageObject()->GetObjectID());
    EXPECT_EQ((std::vector<DWORD>{0x40002, 0x40001}), ids);
}

TEST_F(PDWbPageAnimationTest, ARecordingBeingReplayedListsNoAnimations)
{
    ReplayView remote;
    remote.m_bReplay = 1;
    m_doc.AddView(&remote);
    std::vector<FakeGroup*> g = Groups({{1, 2, 0, 0}, {2, 1, 0, 0}});
    EXPECT_TRUE(m_page->GetAnimationShapeGroupList().empty());
    EXPECT_TRUE(g[0]->IsAnimatingOver());
    EXPECT_TRUE(g[1]->IsAnimatingOver());
    m_doc.RemoveView(&remote);
}

TEST_F(PDWbPageAnimationTest, AutomaticDurations)
{
    Groups({{1, 1, 0, 0}, {2, 1, 0, 0}, {3, 1, 0, 0}});
    EXPECT_EQ(11000u, m_page->GetAutoAnimationDuration(1));
    static_cast<FakeGroup*>(m_page->GetAnimatingShapeGroupByIndex(1))->m_timer = true;
    EXPECT_EQ(8000u, m_page->GetAutoAnimationDuration(1));
    m_doc.m_bEnableAnimation = 0;
    EXPECT_EQ(0u, m_page->GetAutoAnimationDuration(1));
}

TEST_F(PDWbPageAnimationTest, AfterEffectsHideAtOnceOrDimWithTheNextGroup)
{
    std::vector<FakeGroup*> g = Groups({{1, 1, 1, 0}, {2, 1, 2, 0}, {3, 1, 0, 0}});
    m_page->StartOneAnimating(nullptr, 1);
    EXPECT_TRUE(g[0]->m_hidden);
    EXPECT_EQ(g[1], m_page->GetCurrentAnimatingShapeGroup());
    m_page->StartOneAnimating(nullptr, 1);
    EXPECT_FALSE(g[1]->m_dimmed);
    m_page->StartOneAnimating(nullptr, 1);
    EXPECT_TRUE(g[1]->m_dimmed);
    EXPECT_EQ(nullptr, m_page->GetCurrentAnimatingShapeGroup());
    // Where the page stands is kept in the document: no group, all done.
    const tagPDAnimatingStatus* pStatus = m_doc.GetAnimatingStatus(2);
    ASSERT_NE(nullptr, pStatus);
    EXPECT_EQ(0xFFFFFFFFu, pStatus->dwAnimatingShapeGroupID);
}

TEST_F(PDWbPageAnimationTest, BackFromAllDoneReportsSevenThenTen)
{
    m_doc.SetPresenter(1);
    std::vector<FakeGroup*> g = Groups({{1, 1, 0, 0}, {2, 3, 0, 0}, {3, 1, 0, 1}});
    m_page->ShowAllShape(nullptr);
    ASSERT_EQ(nullptr, m_page->GetCurrentAnimatingShapeGroup());
    m_view.actions.clear();
    ASSERT_TRUE(m_page->BackOneAnimating(nullptr, 1));
    // The last group starts by its timer: back to the one before it, at the
    // step before its last.
    EXPECT_EQ(g[1], m_page->GetCurrentAnimatingShapeGroup());
    EXPECT_EQ(2u, g[1]->m_cur);
    EXPECT_EQ((std::vector<int>{7, 10}), m_view.actions);
}

TEST_F(PDWbPageAnimationTest, GoingBackFromTheFirstStepIsNotRecorded)
{
    Groups({{1, 2, 0, 0}, {2, 1, 0, 0}});
    const uint16_t before = m_doc.GetAnimatingItemCount();
    m_page->SendAnimatingCommand(m_page->GetFirstAnimatingShapeGroup(), 6);
    EXPECT_EQ(before, m_doc.GetAnimatingItemCount());
    m_page->SendAnimatingCommand(m_page->GetFirstAnimatingShapeGroup(), 5);
    EXPECT_EQ(before + 1, m_doc.GetAnimatingItemCount());
}

TEST_F(PDWbPageAnimationTest, TheAutomaticTimerFiresAfterMoreThanTwoSeconds)
{
    std::vector<FakeGroup*> g = Groups({{1, 1, 0, 0}, {2, 1, 0, 0}});
    m_page->StartAutoAnimation(nullptr, 0, 1);
    EXPECT_EQ(0, g[0]->m_played);
    m_page->EnableAutoAnimationTimer(1, 1000);
    m_page->OnAutoAnimationTimer(nullptr, 3000);
    EXPECT_EQ(0, g[0]->m_played);
    m_page->OnAutoAnimationTimer(nullptr, 3001);
    EXPECT_EQ(1, g[0]->m_played);
    // The step armed the timer again for the next group at the step's tick
    // (1000); the page timer fires it the same way.
    g_tick = 3000;
    m_page->OnTimer(nullptr, 0, 0);
    EXPECT_EQ(0, g[1]->m_played);
    g_tick = 3001;
    m_page->OnTimer(nullptr, 0, 0);
    EXPECT_EQ(1, g[1]->m_played);
    // Stopped: the timer can no longer be armed.
    m_page->StopAutoAnimation();
    m_page->EnableAutoAnimationTimer(1, 0);
    m_page->ResetAnimating();
    g_tick = 9000;
    m_page->OnAutoAnimationTimer(nullptr, 9000);
    EXPECT_EQ(1, g[0]->m_played);
}

TEST_F(PDWbPageAnimationTest, ActionsByGroupID)
{
    std::vector<FakeGroup*> g = Groups({{1, 2, 0, 0}, {2, 2, 0, 0}});
    EXPECT_FALSE(m_page->OnAnimationAction(nullptr, 5, 0x49999, 0));
    EXPECT_TRUE(m_page->OnAnimationAction(nullptr, 3, 0x40002, 0));
    EXPECT_EQ(g[0], m_page->GetCurrentAnimatingShapeGroup());
    // Go to the second group's step 1: the first is played out.
    EXPECT_TRUE(m_page->OnAnimationAction(nullptr, 7, 0x40002, 1));
    EXPECT_EQ(g[1], m_page->GetCurrentAnimatingShapeGroup());
    EXPECT_EQ(1u, g[1]->m_cur);
    EXPECT_TRUE(g[0]->IsAnimatingOver());
    EXPECT_TRUE(m_page->OnAnimationAction(nullptr, 1, 0x40002, 0));
    EXPECT_EQ(g[0], m_page->GetCurrentAnimatingShapeGroup());
    EXPECT_EQ(0u, g[1]->m_cur);
    EXPECT_EQ(g[1], m_page->GotoLastAnimating(nullptr));
    EXPECT_EQ(1u, g[1]->m_cur);
    m_doc.m_bEnableAnimation = 0;
    EXPECT_TRUE(m_page->OnAnimationAction(nullptr, 1, 0x40002, 0));
    EXPECT_EQ(g[1], m_page->GetCurrentAnimatingShapeGroup());
}

TEST_F(PDWbPageAnimationTest, ThePageShownReplaysThisSidesSteps)
{
    std::vector<FakeGroup*> g = Groups({{1, 1, 0, 0}, {2, 2, 0, 0}});
    m_doc.SetAnimatingItem(2, 0x40002, 1, 7, 0, 1);
    m_doc.HandleAnimatingStep(2);
    EXPECT_EQ(g[1], m_page->GetCurrentAnimatingShapeGroup());
    EXPECT_EQ(1u, g[1]->m_cur);
    ASSERT_NE(nullptr, m_doc.GetAnimatingItemAt(0));
    EXPECT_EQ(1, m_doc.GetAnimatingItemAt(0)->bUsedFlag);
    // The saved position comes back when the page is listed again.
    m_page->InitializeShapeGroup();
    EXPECT_EQ(0x40002u, m_page->GetCurrentAnimatingShapeGroup()->GetPageObject()->GetObjectID());
}

}  // namespace

namespace {

TEST_F(PDWbPageAnimationTest, TheLastSlideMovesOnOnlyByItsSteps)
{
    m_doc.m_nAppType = 1;
    for (int i = 0; i < 4; ++i)
        m_doc.SetDestSlideStatus(i, 1);
    m_doc.SetPresenter(1);
    Groups({{1, 2, 0, 0}});
    m_doc.m_nCurPagePos = 3;
    EXPECT_EQ(1, m_doc.CanSwitchPage(1));  // a step is still to come
    EXPECT_EQ(1, m_doc.CanSwitchPage(0));
    m_view.actions.clear();
    EXPECT_FALSE(m_doc.PlayAllContentofNextSlide(1, &m_view));
    EXPECT_EQ(0xFFFFFFFFu, m_doc.m_nTriggerType);
    EXPECT_EQ((std::vector<int>{8, 10}), m_view.actions);
    EXPECT_EQ(0, m_doc.CanSwitchPage(1));
    // Documents that are not presentations count pages.
    m_doc.m_nAppType = 2;
    m_doc.m_nCurPagePos = 0;
    EXPECT_EQ(1, m_doc.CanSwitchPage(1));
    EXPECT_EQ(0, m_doc.CanSwitchPage(0));
}

}  // namespace

namespace {

// Asking for all of a slide at once on a page its timeline animates
// completes every animation through the timeline; nothing is recorded or
// announced for shape groups.
TEST_F(PDWbPageAnimationTest, AllOfATimelineSlideAtOnce)
{
    m_doc.SetPresenter(1);
    Groups({{1, 2, 0, 0}});
    PDRecordingTimeLine timeline;
    const PDLentTimeLine lent(m_page, &timeline);
    ASSERT_TRUE(m_page->IsDocShowAnimation());
    m_view.actions.clear();
    EXPECT_FALSE(m_doc.PlayAllContentofNextSlide(1, &m_view));
    EXPECT_EQ(0xFFFFFFFFu, m_doc.m_nTriggerType);
    EXPECT_EQ((std::vector<std::string>{"flush all"}), timeline.calls);
    EXPECT_TRUE(m_view.actions.empty());
    EXPECT_EQ(0, m_doc.GetAnimatingItemCount(2, 1));
}

TEST_F(PDWbPageAnimationTest, AfterEffectsReachBackOverTimerStartedGroups)
{
    // A click group, a group its timer starts after it, then a click group:
    // when the third starts, both before it are dimmed.
    std::vector<FakeGroup*> g = Groups({{1, 1, 2, 0}, {2, 1, 2, 1}, {3, 1, 0, 0}});
    m_page->GotoAnimatingShape(nullptr, g[2], 0);
    EXPECT_EQ(g[2], m_page->GetCurrentAnimatingShapeGroup());
    EXPECT_TRUE(g[0]->m_dimmed);
    EXPECT_FALSE(g[1]->m_dimmed);
    g[0]->m_dimmed = false;
    EXPECT_TRUE(m_page->DimOrHidePreviousShapeGroup(g[2], 0));
    EXPECT_TRUE(g[0]->m_dimmed);
    EXPECT_TRUE(g[1]->m_dimmed);
    // Undone together when going back before the third group.
    m_page->RestorePreviousShapeGroup(g[2]);
    EXPECT_FALSE(g[0]->m_dimmed);
    EXPECT_FALSE(g[1]->m_dimmed);
}

TEST_F(PDWbPageAnimationTest, PreviousStepCommands)
{
    std::vector<FakeGroup*> g = Groups({{1, 3, 0, 0}, {2, 2, 0, 0}});
    // The current group goes back within its own steps.
    g[0]->m_cur = 2;
    m_page->GotoPreviousAnimatingStep(nullptr, g[0], 2);
    EXPECT_EQ(g[0], m_page->GetCurrentAnimatingShapeGroup());
    EXPECT_EQ(1u, g[0]->m_cur);
    // Another group at step 0: back to the one before it, before its last step.
    m_page->GotoPreviousAnimatingStep(nullptr, g[1], 0);
    EXPECT_EQ(g[0], m_page->GetCurrentAnimatingShapeGroup());
    EXPECT_EQ(2u, g[0]->m_cur);
    // Another group at a later step: to the step before it.
    m_page->GotoPreviousAnimatingStep(nullptr, g[1], 2);
    EXPECT_EQ(g[1], m_page->GetCurrentAnimatingShapeGroup());
    EXPECT_EQ(1u, g[1]->m_cur);
    EXPECT_TRUE(g[0]->IsAnimatingOver());
    // From the first group at step 0 nothing is left to go back to.
    m_page->GotoFirstAnimating(nullptr);
    EXPECT_FALSE(m_page->BackOneAnimating(nullptr, 0));
    EXPECT_EQ(0, m_page->HasAnimationExist(0));
    EXPECT_EQ(1, m_page->HasAnimationExist(1));
}

// Going back over a timer-started group to a first group that cannot step
// back ends there, but the document still learns where the page now stands.
TEST_F(PDWbPageAnimationTest, PreviousStepThatEndsAtTheFirstGroupSavesThePosition)
{
    std::vector<FakeGroup*> g = Groups({{1, 2, 0, 0}, {2, 2, 0, 1}});
    m_page->GotoAnimatingShape(nullptr, g[1], 1);
    g[0]->m_cur = 0;
    const tagPDAnimatingStatus* pStatus = m_doc.GetAnimatingStatus(2);
    ASSERT_NE(nullptr, pStatus);
    ASSERT_EQ(0x40002u, pStatus->dwAnimatingShapeGroupID);
    ASSERT_EQ(1, pStatus->nAnimatingStep);
    m_page->GotoPreviousAnimatingStep(nullptr, g[1], 0);
    EXPECT_EQ(0u, g[1]->m_cur);
    pStatus = m_doc.GetAnimatingStatus(2);
    ASSERT_NE(nullptr, pStatus);
    EXPECT_EQ(0x40002u, pStatus->dwAnimatingShapeGroupID);
    EXPECT_EQ(0, pStatus->nAnimatingStep);
}

}  // namespace

namespace {

// On a slide its timeline animates, whether a page move can still be
// stepped through is the timeline's answer: a click effect ahead on the
// last slide, or one played on the first, is a step to take, whatever the
// page's own shape-group position says.
TEST_F(PDWbPageAnimationTest, TheEndSlidesOfATimelineMoveOnByItsEffects)
{
    m_doc.m_nAppType = 1;
    for (int i = 0; i < 4; ++i)
        m_doc.SetDestSlideStatus(i, 1);
    PDRecordingTimeLine timeline;
    const PDLentTimeLine lent(m_page, &timeline);
    struct Case {
        const char* name;
        int nSlide;
        uint8_t bNext;
        bool bAhead, bBehind;
        uint8_t nExpected;
    } const kCases[] = {
        {"last slide, an effect ahead", 3, 1, true, false, 1},
        {"last slide, every effect played", 3, 1, false, true, 0},
        {"first slide, an effect played", 0, 0, false, true, 1},
        {"first slide, none played yet", 0, 0, true, false, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_doc.m_nCurPagePos = c.nSlide;
        timeline.m_bAhead = c.bAhead;
        timeline.m_bBehind = c.bBehind;
        EXPECT_EQ(c.nExpected, m_doc.CanSwitchPage(c.bNext));
        EXPECT_EQ(c.nExpected, m_page->HasAnimationExist(c.bNext));
    }
}

}  // namespace

namespace {

// What a page shows: each group's step, dimmed and hidden, and the group
// to play next.
struct Shown {
    std::vector<uint32_t> steps;
    std::vector<bool> dimmed, hidden;
    IPDPageShapeGroup* pCurrent;
};

Shown ShownOn(CPDWbPage& oPage, const std::vector<FakeGroup*>& g)
{
    Shown s{{}, {}, {}, oPage.GetCurrentAnimatingShapeGroup()};
    for (FakeGroup* p : g) {
        s.steps.push_back(p->m_cur);
        s.dimmed.push_back(p->m_dimmed);
        s.hidden.push_back(p->m_hidden);
    }
    return s;
}

// A page loaded again in the middle of its animation (its groups listed
// anew from the position the document kept) shows what the play from the
// page's start had shown there, also after everything was shown at once.
TEST_F(PDWbPageAnimationTest, APageLoadedAgainShowsWhatItsPlayShowed)
{
    // Dimmed after it, hidden as its step is drawn, started by its timer and
    // hidden after it, two steps.
    std::vector<FakeGroup*> g = Groups({{1, 2, 2, 0}, {2, 1, 1, 0}, {3, 1, 3, 1}, {4, 2, 0, 0}});
    struct Case {
        const char* name;
        int nSteps;  // -1: everything shown at once
    } const kCases[] = {
        {"nothing played", 0}, {"inside the first group", 1}, {"first group done", 2},
        {"before the timer group", 3}, {"inside the last group", 5}, {"all played", 6},
        {"all shown at once", -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_page->GotoFirstAnimating(nullptr);
        if (c.nSteps < 0)
            m_page->ShowAllShape(nullptr);
        for (int i = 0; i < c.nSteps; ++i)
            m_page->StartOneAnimating(nullptr, 0);
        const Shown played = ShownOn(*m_page, g);
        m_page->InitializeShapeGroup();
        EXPECT_EQ(played.pCurrent, m_page->GetCurrentAnimatingShapeGroup());
        EXPECT_EQ(played.steps, ShownOn(*m_page, g).steps);
        EXPECT_EQ(played.dimmed, ShownOn(*m_page, g).dimmed);
        EXPECT_EQ(played.hidden, ShownOn(*m_page, g).hidden);
    }
}

}  // namespace

namespace {

// Going back on a page whose groups all start by their timers, once all
// have played, starts the first group over waiting for a click, and says
// so: action 7 for it, then 10 for the last group (timer-started).
TEST_F(PDWbPageAnimationTest, BackFromTheEndOfAPageOfTimerGroups)
{
    m_doc.SetPresenter(1);
    std::vector<FakeGroup*> g = Groups({{1, 1, 0, 1}, {2, 2, 0, 1}});
    m_page->ShowAllShape(nullptr);
    ASSERT_EQ(nullptr, m_page->GetCurrentAnimatingShapeGroup());
    m_view.actions.clear();
    EXPECT_TRUE(m_page->BackOneAnimating(nullptr, 1));
    EXPECT_EQ(g[0], m_page->GetCurrentAnimatingShapeGroup());
    EXPECT_EQ(0u, g[0]->m_cur);
    EXPECT_EQ(0u, g[1]->m_cur);
    EXPECT_FALSE(g[0]->IsTimerTriggered()) << "waits for a click";
    EXPECT_EQ((std::vector<int>{7, 10}), m_view.actions);
    // Where the page stands is kept.
    const tagPDAnimatingStatus* pStatus = m_doc.GetAnimatingStatus(2);
    ASSERT_NE(nullptr, pStatus);
    EXPECT_EQ(0x40001u, pStatus->dwAnimatingShapeGroupID);
}

}  // namespace

namespace {

// A group that plays without being in the page's animation list takes its
// own after-effect once it has played a step; it has no group before it.
TEST_F(PDWbPageAnimationTest, AGroupOutsideTheListTakesItsOwnAfterEffect)
{
    Groups({{1, 1, 2, 0}});
    FakeGroup outside(0x50001, 1, 2, 2, false, 1);
    EXPECT_FALSE(m_page->DimOrHidePreviousShapeGroup(&outside, 0)) << "not played yet";
    outside.m_cur = 1;
    EXPECT_FALSE(m_page->DimOrHidePreviousShapeGroup(&outside, 1)) << "nothing before it";
    EXPECT_FALSE(outside.m_dimmed);
    EXPECT_TRUE(m_page->DimOrHidePreviousShapeGroup(&outside, 0));
    EXPECT_TRUE(outside.m_dimmed);
    m_page->RestorePreviousShapeGroup(&outside);
    EXPECT_FALSE(outside.m_dimmed);
    EXPECT_FALSE(m_page->DimOrHidePreviousShapeGroup(nullptr, 0));
}

}  // namespace
