// The animation state a document keeps per page: animating items from the
// presenter and from this side, status entries, contexts and their replay.
#include "docshare/model/PDAnimContext.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/tests/PDModelDoubles.h"
#include "docshare/object/PDView.h"

#include "docshare/model/PDRandomDraw.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The whiteboard view: records the animation events and notices it gets.
class AnimView : public CPDView {
public:
    AnimView() : CPDView(nullptr) { m_nViewType = PD_VIEW_WB; }
    void OnAnimEventReceive(int nPageNo, int nEvent, CPDAnimContextBase* pBase, LPARAM lParam) override
    {
        const CPDAnimContext* pContext = static_cast<CPDAnimContext*>(pBase);
        const auto* pDoc = dynamic_cast<CPDDocument*>(GetMasterDoc());
        events.push_back(
            {nPageNo, nEvent, pContext ? pContext->GetEffectStatusCount() : 99, lParam, pDoc ? pDoc->m_nCurPagePos : -9});
    }
    int OnDocNotify(WPARAM w, LPARAM l) override
    {
        if (w == 10045)
            pdus.push_back(*reinterpret_cast<const tagPDAnimationEventPDU*>(l));
        return 0;
    }
    struct Event {
        int nPageNo, nEvent;
        size_t nEffects;
        LPARAM lParam;
        // The document's current page when the view got the event.
        int nShown;
    };
    std::vector<Event> events;
    std::vector<tagPDAnimationEventPDU> pdus;
};

class PDDocumentAnimationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PDTestUseHome();
        ASSERT_TRUE(m_doc.NewDocumentHeader());
        m_doc.SetPageCount(4);
    }

    CPDDocument m_doc;
};

TEST_F(PDDocumentAnimationTest, PresenterStepsRepeatedGoBackAndVanish)
{
    m_doc.HandleAnimationPDU(1, 0x40001, 2, 5, 0, 0);
    ASSERT_EQ(1, m_doc.GetAnimatingItemCount());
    EXPECT_EQ(2u, m_doc.GetAnimatingItemAt(0)->nAnimatingStep);
    // The same group and step again: one step back.
    m_doc.HandleAnimationPDU(1, 0x40001, 2, 5, 0, 0);
    ASSERT_EQ(1, m_doc.GetAnimatingItemCount());
    EXPECT_EQ(1u, m_doc.GetAnimatingItemAt(0)->nAnimatingStep);
    // Another group of the presenter with a timer step takes the item over.
    m_doc.HandleAnimationPDU(1, 0x40002, 0, 11, 0, 0);
    ASSERT_EQ(1, m_doc.GetAnimatingItemCount());
    EXPECT_EQ(0x40002u, m_doc.GetAnimatingItemAt(0)->dwAnimatingShapeGroupID);
    // Step 0 repeated removes it.
    m_doc.HandleAnimationPDU(1, 0x40002, 0, 5, 0, 0);
    EXPECT_EQ(0, m_doc.GetAnimatingItemCount());
    // A step of all ones (none) repeated removes it too, and a step with
    // the top bit set reads as negative.
    for (const uint32_t nStep : {0xFFFFFFFFu, 0x80000000u}) {
        SCOPED_TRACE(nStep);
        m_doc.HandleAnimationPDU(1, 0x40003, nStep, 5, 0, 0);
        ASSERT_EQ(1, m_doc.GetAnimatingItemCount());
        m_doc.HandleAnimationPDU(1, 0x40003, nStep, 5, 0, 0);
        EXPECT_EQ(0, m_doc.GetAnimatingItemCount());
    }
    // No group: nothing is recorded for a page without items.
    m_doc.HandleAnimationPDU(2, 0xFFFFFFFF, 0, 5, 0, 0);
    EXPECT_FALSE(m_doc.IsExistAnimatingItem(2));
    EXPECT_TRUE(m_doc.m_bIsSync);
}

TEST_F(PDDocumentAnimationTest, ThisSidesItems)
{
    m_doc.SetAnimatingItem(3, 7, 1, 7, 0, 1);
    m_doc.AddAnimatingItem(nullptr);
    m_doc.SetAnimatingItem(3, 8, 1, 10, 0, 1);
    // The second call found the first item (not the same step) and took it over.
    EXPECT_EQ(1, m_doc.GetAnimatingItemCount(3, 1));
    m_doc.AddAnimatingItem([] {
        auto* p = static_cast<tagPDAnimatingItem*>(PDAllocMem0(sizeof(tagPDAnimatingItem)));
        *p = {1, 0, 3, 9, 2, 7};
        return p;
    }());
    EXPECT_EQ(2, m_doc.GetAnimatingItemCount(3, 1));
    // An action-5 step replaces both by one new item.
    m_doc.SetAnimatingItem(3, 10, 4, 5, 1, 1);
    ASSERT_EQ(1, m_doc.GetAnimatingItemCount(3, 1));
    EXPECT_FALSE(m_doc.ExistNullAnimatingItem());
    const tagPDAnimatingItem* p = m_doc.GetAnimatingItemAt(0);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(10u, p->dwAnimatingShapeGroupID);
    EXPECT_EQ(4u, p->nAnimatingStep);
    EXPECT_EQ(5, p->nAction);

    // Replayed steps are matched once against the saved one.
    m_doc.GetAnimatingItemAt(0)->bUsedFlag = 0;
    m_doc.SaveCurrentPageAnimatingStatus(3);
    EXPECT_TRUE(m_doc.IsUsedAnimationSetp(3));
    EXPECT_FALSE(m_doc.IsUsedAnimationSetp(3));
    EXPECT_EQ(1, m_doc.DeleteAnimatingItem(3, 0, 1));
    EXPECT_EQ(0, m_doc.DeleteAnimatingItemByID(3, 11, 1));
    EXPECT_EQ(1, m_doc.DeleteAnimatingItemByID(3, 10, 1));
    EXPECT_EQ(0, m_doc.GetAnimatingItemCount());
}

TEST_F(PDDocumentAnimationTest, StatusEntries)
{
    m_doc.SetAnimatingStatus(2, 5, 1);
    m_doc.SetAnimatingStatus(2, 6, 3);
    m_doc.SetAnimatingStatus(1, 0xFFFFFFFF, 0);
    ASSERT_NE(nullptr, m_doc.GetAnimatingStatus(2));
    EXPECT_EQ(6u, m_doc.GetAnimatingStatus(2)->dwAnimatingShapeGroupID);
    EXPECT_EQ(3, m_doc.GetAnimatingStatus(2)->nAnimatingStep);
    EXPECT_EQ(nullptr, m_doc.GetAnimatingStatus(0));
    // Without a focus page the next page of page -1 is page 0.
    m_doc.m_nFocusPagePos = 3;
    m_doc.ClearAnimationContext();
    ASSERT_NE(nullptr, m_doc.GetAnimatingStatus(0));
    EXPECT_EQ(0u, m_doc.GetAnimatingStatus(0)->dwAnimatingShapeGroupID);
    m_doc.ClearAnimatingStatus();
    EXPECT_EQ(nullptr, m_doc.GetAnimatingStatus(2));
}

TEST_F(PDDocumentAnimationTest, ContextsPerPageAndTheirReplay)
{
    AnimView view;
    view.AddDoc(&m_doc);
    m_doc.AddView(&view);
    view.SetMasterDoc(&m_doc);
    CPDAnimContext first, second;
    first.SetPageNo(2);
    first.AddOneEffectStatus(new CPDEffectStatus({0, 1, 0, 0}));
    second.SetPageNo(2);
    second.AddOneEffectStatus(new CPDEffectStatus({0, 1, 0, 0}));
    second.AddOneEffectStatus(new CPDEffectStatus({0, 2, 1, 0}));
    // A page number equal to the page count stores nothing.
    m_doc.SetAnimContext(&first, 4);
    EXPECT_FALSE(m_doc.IsThisPageExistForAnim(2));
    // A negative number is below it: the context is kept under its own.
    m_doc.SetAnimContext(&first, -1);
    EXPECT_TRUE(m_doc.IsThisPageExistForAnim(2));
    m_doc.SetAnimContext(&first, 2);
    m_doc.SetAnimContext(&second, 2);
    ASSERT_NE(nullptr, m_doc.GetAnimContext(2));
    EXPECT_EQ(2u, m_doc.GetAnimContext(2)->GetEffectStatusCount());
    EXPECT_NE(&second, m_doc.GetAnimContext(2));
    m_doc.SetAnimContext(nullptr, 1);
    EXPECT_TRUE(m_doc.IsThisPageExistForAnim(1));

    // From the server: stored, not played, nothing shown.
    m_doc.m_nCurPagePos = 0;
    m_doc.OnAnimEventReceive(3, 20, &first, 0, 1);
    EXPECT_TRUE(m_doc.IsNotPlayedPage(3));
    EXPECT_TRUE(view.events.empty());
    // Locally for the current page: played at once.
    m_doc.m_nCurPagePos = 3;
    PDSetReplayTime(4321);
    m_doc.OnAnimEventReceive(3, 21, &first, 5, 0);
    PDSetReplayTime(0);
    EXPECT_FALSE(m_doc.IsNotPlayedPage(3));
    ASSERT_EQ(1u, view.events.size());
    EXPECT_EQ(21, view.events[0].nEvent);
    EXPECT_EQ(5, view.events[0].lParam);
    // The document keeps it with its record's time and a context of its
    // own, for the page's timeline to play as at that time; the page's
    // animation starting over forgets it.
    const auto* pKept = m_doc.GetAnimEvents(3);
    ASSERT_NE(nullptr, pKept);
    ASSERT_EQ(1u, pKept->size()) << "the server's event is not kept";
    EXPECT_EQ(21, (*pKept)[0].nEvent);
    EXPECT_EQ(5, (*pKept)[0].lParam);
    EXPECT_EQ(4321u, (*pKept)[0].dwTime);
    ASSERT_NE(nullptr, (*pKept)[0].pContext);
    EXPECT_NE(&first, (*pKept)[0].pContext.get());
    EXPECT_EQ(1u, (*pKept)[0].pContext->GetEffectStatusCount());
    m_doc.RestartPageAnimation(3);
    EXPECT_EQ(nullptr, m_doc.GetAnimEvents(3));
    // So does its being shown anew: leaving it keeps them, coming back to
    // it forgets them.
    m_doc.OnAnimEventReceive(3, 21, &first, 5, 0);
    ASSERT_NE(nullptr, m_doc.GetAnimEvents(3));
    m_doc.ChangeCurrentPage(1, 0);
    EXPECT_NE(nullptr, m_doc.GetAnimEvents(3));
    m_doc.ChangeCurrentPage(3, 0);
    EXPECT_EQ(nullptr, m_doc.GetAnimEvents(3));
    // Event 135 drops the page's context.
    m_doc.OnAnimEventReceive(3, PD_ANIM_EVENT_DROP, nullptr, 0, 0);
    EXPECT_FALSE(m_doc.IsThisPageExistForAnim(3));

    m_doc.SendAnimatingCommand(2, 0x40001, 3, 5);
    ASSERT_EQ(1u, view.pdus.size());
    EXPECT_EQ(5, view.pdus[0].Action);
    EXPECT_EQ(2u, view.pdus[0].PageID);
    EXPECT_EQ(0x40001u, view.pdus[0].ShapeGroupID);
    EXPECT_EQ(3u, view.pdus[0].Param);

    m_doc.ClearAnimContexts();
    EXPECT_FALSE(m_doc.IsThisPageExistForAnim(2));
    m_doc.RemoveView(&view);
    view.RemoveDoc(&m_doc);
}

// A local event for a page the view does not show shows that page first,
// its animation started over, so that the view plays it where continuous
// play would; a replay (parameter 1) plays only on the page shown.
TEST_F(PDDocumentAnimationTest, AnEventForAPageNotShownShowsThatPageFirst)
{
    const struct Case {
        const char* name;
        int nShown;
        LPARAM lParam;
        bool bTold;
    } kCases[] = {
        {"the page shown", 2, 0, true},
        {"a page not shown", 0, 0, true},
        {"a replay for the page shown", 2, 1, true},
        {"a replay for a page not shown", 0, 1, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CPDDocument doc;
        ASSERT_TRUE(doc.NewDocumentHeader());
        doc.SetPageCount(4);
        AnimView view;
        view.AddDoc(&doc);
        doc.AddView(&view);
        view.SetMasterDoc(&doc);
        doc.m_nCurPagePos = c.nShown;
        CPDAnimContext context;
        context.SetPageNo(2);
        context.AddOneEffectStatus(new CPDEffectStatus({0, 1, 0, 0}));
        doc.OnAnimEventReceive(2, 21, &context, c.lParam, 0);
        EXPECT_EQ(c.bTold ? 2 : c.nShown, doc.m_nCurPagePos);
        if (c.bTold) {
            // The page shown anew replays its context (133) before the event.
            ASSERT_EQ(c.nShown == 2 ? 1u : 2u, view.events.size());
            for (const AnimView::Event& e : view.events) {
                EXPECT_EQ(2, e.nPageNo);
                EXPECT_EQ(2, e.nShown);
            }
            EXPECT_EQ(21, view.events.back().nEvent);
            EXPECT_EQ(c.lParam, view.events.back().lParam);
            ASSERT_NE(nullptr, doc.GetAnimEvents(2));
            EXPECT_EQ(1u, doc.GetAnimEvents(2)->size());
        } else {
            EXPECT_TRUE(view.events.empty());
            EXPECT_EQ(nullptr, doc.GetAnimEvents(2));
        }
        doc.RemoveView(&view);
        view.RemoveDoc(&doc);
    }
}

TEST_F(PDDocumentAnimationTest, ShowingAnimations)
{
    EXPECT_TRUE(m_doc.IsShowAnimation());
    m_doc.m_bEnableAnimation = 0;
    EXPECT_FALSE(m_doc.IsShowAnimation());
}

}  // namespace
