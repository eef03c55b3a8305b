// Page input: keys that step animations or change pages, mouse clicks and
// quick-start tag events, page changes posted to the application.
#include <gtest/gtest.h>  // ahead of X11, whose None macro would break it

#include "docshare/model/PDDocument.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/tests/PDAppDouble.h"
#include "docshare/model/tests/PDModelDoubles.h"
#include "docshare/model/tests/PDPageShapeGroupDouble.h"
#include "docshare/model/tests/PDRecordingTimeLine.h"

#include <string>
#include <vector>

namespace {

// The application: records the page changes posted to it.
class PostingApp : public PDAppDouble {
public:
    int AsyncNextPage(CPDDoc*) override
    {
        posted.push_back("next");
        return 1;
    }
    int AsyncPreviousPage(CPDDoc*) override
    {
        posted.push_back("previous");
        return 1;
    }
    int AsyncSwitchPage(CPDDoc*, int nPage) override
    {
        posted.push_back("page " + std::to_string(nPage));
        return 1;
    }
    std::vector<std::string> posted;
};

class PDWbPageInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PDTestUseHome();
        m_doc.SetApp(&m_app);
        ASSERT_TRUE(m_doc.NewDocumentHeader());
        m_doc.SetPageCount(5);
        m_page = new CPDWbPage(&m_doc);
        m_page->SetPDPageHeader(new CPDWbPageHeader, 1);
        m_page->SetPageNo(2);
        m_doc.SetCurrentPage(m_page, 0);
    }

    FakeGroup* AddGroup(DWORD id, uint32_t steps, uint16_t zpos, PDRect bounds)
    {
        if (!m_table) {
            m_table = m_page->NewObjectTable(PD_OBJSET_SHAPEGROUP);
            m_page->AddObjectTable(m_table);
        }
        auto* g = new FakeGroup(id, 1, steps, 0, false, zpos);
        g->m_bounds = bounds;
        m_table->AddObject(g);
        m_page->InitializeShapeGroup();
        return g;
    }

    PostingApp m_app;
    CPDDocument m_doc;
    CPDWbPage* m_page = nullptr;
    CPDObjectTable* m_table = nullptr;
};

TEST_F(PDWbPageInputTest, KeysStepOrChangePages)
{
    struct Case {
        int key;
        const char* posted;
    } const kCases[] = {{32, "next"},     {34, "next"},     {39, "next"},   {40, "next"},  {33, "previous"},
                        {37, "previous"}, {38, "previous"}, {35, "page -1"}, {36, "page 0"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.key);
        m_app.posted.clear();
        EXPECT_EQ(1, m_page->OnKeyEvent(nullptr, c.key, 0, 0));
        ASSERT_EQ(1u, m_app.posted.size());
        EXPECT_EQ(c.posted, m_app.posted[0]);
        EXPECT_EQ(2, m_doc.m_nLastSlideViewed);
        if (c.key == 32) {
            // Going to the next page by keyboard records action 9 for it, on
            // both sides.
            EXPECT_EQ(1, m_doc.GetAnimatingItemCount(3, 1));
            EXPECT_EQ(1, m_doc.GetAnimatingItemCount(3, 0));
            EXPECT_EQ(1u, m_doc.m_nTriggerType);
            ASSERT_NE(nullptr, m_doc.GetAnimatingStatus(2));
            EXPECT_EQ(0xFFFFFFFFu, m_doc.GetAnimatingStatus(2)->dwAnimatingShapeGroupID);
        }
    }
    m_app.posted.clear();
    EXPECT_EQ(0, m_page->OnKeyEvent(nullptr, 65, 0, 0));
    EXPECT_EQ(0, m_page->OnKeyEvent(nullptr, 32, 1, 0));
    EXPECT_TRUE(m_app.posted.empty());
    // A page beyond the count asks for the last page.
    m_app.posted.clear();
    m_page->AsyncSwitchPage(5);
    EXPECT_EQ("page -1", m_app.posted.at(0));
}

// Every page change marks the page as the document's last viewed one, also
// when no application is there to carry it out.
TEST_F(PDWbPageInputTest, APageChangeMarksTheLastViewedPageWithOrWithoutAnApplication)
{
    struct Case {
        const char* what;
        int (*change)(CPDWbPage&);
    } const kCases[] = {
        {"next", [](CPDWbPage& p) { return p.AsyncNextPage(); }},
        {"previous", [](CPDWbPage& p) { return p.AsyncPreviousPage(); }},
        {"switch", [](CPDWbPage& p) { return p.AsyncSwitchPage(1); }},
        {"end", [](CPDWbPage& p) { return p.AsyncEndShow(); }},
    };
    CPDDocument noApp;
    ASSERT_TRUE(noApp.NewDocumentHeader());
    noApp.SetPageCount(5);
    CPDWbPage page(&noApp);
    page.SetPageNo(3);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        m_doc.m_nLastSlideViewed = 0;
        noApp.m_nLastSlideViewed = 0;
        c.change(*m_page);
        EXPECT_EQ(2, m_doc.m_nLastSlideViewed);
        EXPECT_EQ(0, c.change(page));
        EXPECT_EQ(3, noApp.m_nLastSlideViewed);
    }
}

TEST_F(PDWbPageInputTest, SpaceStepsTheAnimationBeforeThePage)
{
    FakeGroup* g = AddGroup(0x40001, 2, 1, {0, 0, 100, 100});
    EXPECT_EQ(1, m_page->OnKeyEvent(nullptr, 32, 0, 0));
    EXPECT_EQ(1, g->m_played);
    EXPECT_TRUE(m_app.posted.empty());
    // Back: the step is undone instead of leaving the page.
    EXPECT_EQ(1, m_page->OnKeyEvent(nullptr, 37, 0, 0));
    EXPECT_EQ(0u, g->m_cur);
    EXPECT_TRUE(m_app.posted.empty());
}

TEST_F(PDWbPageInputTest, MouseAndTagEvents)
{
    FakeGroup* low = AddGroup(0x40001, 0, 1, {0, 0, 100, 100});
    FakeGroup* high = AddGroup(0x40002, 0, 2, {50, 50, 150, 150});
    low->m_tags = high->m_tags = true;
    // The topmost group under the pointer, edges included.
    EXPECT_EQ(high, m_page->GetShapeGroupFromMousePosition({100, 100}));
    EXPECT_EQ(low, m_page->GetShapeGroupFromMousePosition({0, 0}));
    EXPECT_EQ(nullptr, m_page->GetShapeGroupFromMousePosition({151, 10}));
    // A group whose recorded size is negative (the fields are signed) ends
    // left of and above its position; its shapes still draw, and it is hit
    // where it lies.
    FakeGroup* flipped = AddGroup(0x40003, 0, 3, {400, 400, 300, 300});
    EXPECT_EQ(flipped, m_page->GetShapeGroupFromMousePosition({350, 320}));
    EXPECT_EQ(flipped, m_page->GetShapeGroupFromMousePosForXP({300, 400}));
    EXPECT_EQ(nullptr, m_page->GetShapeGroupFromMousePosition({401, 350}));
    flipped->m_bounds = {-100, -100, -90, -90};

    EXPECT_EQ(0, m_page->OnMouseEvent(nullptr, 4, 0, {10, 10}, 0, nullptr));
    EXPECT_EQ(0, m_page->OnMouseEvent(nullptr, 4, 0, {20, 10}, 0, nullptr));
    EXPECT_EQ(0, m_page->OnMouseEvent(nullptr, 4, 0, {120, 120}, 0, nullptr));
    EXPECT_EQ((std::vector<int>{3, 5, 4}), low->tagEvents);
    EXPECT_EQ((std::vector<int>{3}), high->tagEvents);
    // Empty space: no tag events, the entered group keeps its state.
    EXPECT_EQ(0, m_page->OnMouseEvent(nullptr, 4, 0, {400, 400}, 0, nullptr));
    EXPECT_EQ((std::vector<int>{3}), high->tagEvents);
    // A click on a group with tags that takes no clicks still counts.
    EXPECT_EQ(1, m_page->OnMouseEvent(nullptr, 1, 1, {120, 120}, 0, nullptr));
    EXPECT_EQ((std::vector<int>{3, 1}), high->tagEvents);
    EXPECT_EQ(0, high->m_clicked);
    high->m_clicks = true;
    EXPECT_EQ(1, m_page->OnMouseEvent(nullptr, 1, 1, {120, 120}, 0, nullptr));
    EXPECT_EQ(1, high->m_clicked);
    // Leaving the page's window.
    EXPECT_TRUE(m_page->OnKillFocus());
    EXPECT_EQ(4, high->tagEvents.back());
    EXPECT_FALSE(m_page->OnKillFocus());
    // Ignored while the page forgets mouse events.
    high->tagEvents.clear();
    m_page->SetForgetMouseEvent(1);
    EXPECT_EQ(0, m_page->OnMouseEvent(nullptr, 1, 1, {120, 120}, 0, nullptr));
    EXPECT_TRUE(high->tagEvents.empty());

    high->m_zpOption = 3;
    EXPECT_EQ(1, m_page->ZpSetProperty(L"box", 3, nullptr));
    EXPECT_EQ(0, m_page->ZpGetProperty(L"box", 2, nullptr));
    // Through the document by page number; a number no page has, also one
    // that would be this page's cut to 32 bits, reaches none.
    EXPECT_EQ(1, m_doc.ZpSetProperty(2, L"box", 3, nullptr));
    EXPECT_EQ(0, m_doc.ZpSetProperty(-1, L"box", 3, nullptr));
    EXPECT_EQ(0, m_doc.ZpSetProperty((1L << 32) + 2, L"box", 3, nullptr));
    EXPECT_EQ(0, m_doc.ZpGetProperty((1L << 32) + 2, L"box", 3, nullptr));
    EXPECT_TRUE(m_page->ClearUpCacheData());
    m_page->HighlightShapeGroup(nullptr, low);
    EXPECT_TRUE(low->m_highlighted);
    m_page->UnhighlightShapeGroup(nullptr, low);
    EXPECT_FALSE(low->m_highlighted);
}

}  // namespace

namespace {

// A page animated by its timeline: the group under a click is found as the
// animation shows it and the click goes to the timeline (a trigger shape
// starts its sequence); keys step the timeline instead of the page; a tag
// group the animation hides is told so when the pointer leaves it.
TEST_F(PDWbPageInputTest, ATimelinePageHandsClicksAndKeysToItsTimeline)
{
    FakeGroup* low = AddGroup(0x40001, 0, 1, {0, 0, 100, 100});
    FakeGroup* high = AddGroup(0x40002, 0, 2, {50, 50, 150, 150});
    low->m_tags = high->m_tags = true;
    PDRecordingTimeLine timeline;
    timeline.m_nTriggerShape = 0x40002;
    const PDLentTimeLine lent(m_page, &timeline);
    m_page->InitializeShapeGroupXP();
    ASSERT_TRUE(m_page->IsDocShowAnimation());

    EXPECT_EQ(1, m_page->OnMouseEvent(nullptr, 1, 1, {60, 60}, 0, nullptr));
    EXPECT_EQ((std::vector<std::string>{"trigger"}), timeline.calls) << "the top-most group starts its sequence";
    timeline.calls.clear();
    // The view names no group, or a stale one: the group under the pointer
    // is the one the timeline acts on.
    EXPECT_EQ(1, m_page->OnMouseEvent(nullptr, 1, 1, {60, 60}, 0, low));
    EXPECT_EQ((std::vector<std::string>{"trigger"}), timeline.calls);
    timeline.calls.clear();
    EXPECT_EQ(1, m_page->OnMouseEvent(nullptr, 1, 1, {10, 10}, 0, high));
    EXPECT_TRUE(timeline.calls.empty()) << "the group named has a sequence, the one under the pointer none";
    EXPECT_EQ(1, m_page->OnMouseEvent(nullptr, 1, 1, {10, 10}, 0, nullptr));
    EXPECT_TRUE(timeline.calls.empty()) << "no sequence for this group";
    EXPECT_EQ(0, m_page->OnMouseEvent(nullptr, 1, 1, {500, 500}, 0, nullptr)) << "no group";
    // Hidden from the animation: the pointer finds the group below it.
    high->m_hidden = true;
    EXPECT_EQ(1, m_page->OnMouseEvent(nullptr, 1, 1, {60, 60}, 0, nullptr));
    EXPECT_TRUE(timeline.calls.empty());

    // Tags: entering the low group, the hidden high one is left with 1.
    high->m_hidden = false;
    m_page->OnMouseEvent(nullptr, 4, 1, {60, 60}, 0, nullptr);
    high->m_hidden = true;
    m_page->OnMouseEvent(nullptr, 4, 1, {10, 10}, 0, nullptr);
    ASSERT_FALSE(high->tagEvents.empty());
    EXPECT_EQ(4, high->tagEvents.back());
    EXPECT_EQ(1, high->tagParams.back());
    high->m_hidden = false;
    m_page->OnMouseEvent(nullptr, 4, 1, {120, 120}, 0, nullptr);
    m_page->OnMouseEvent(nullptr, 4, 1, {10, 10}, 0, nullptr);
    EXPECT_EQ(4, high->tagEvents.back());
    EXPECT_EQ(0, high->tagParams.back()) << "a shown group is left with 0";

    timeline.calls.clear();
    m_app.posted.clear();
    EXPECT_EQ(1, m_page->OnKeyEvent(nullptr, 39, 0, 0));
    EXPECT_EQ((std::vector<std::string>{"forward"}), timeline.calls);
    EXPECT_TRUE(m_app.posted.empty()) << "the timeline had a step to play";
    EXPECT_EQ(0, m_page->OnKeyEvent(nullptr, 39, 1, 0)) << "key up";
}

}  // namespace
