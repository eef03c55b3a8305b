// Where a shared document stands: zoom limits, navigation over shown and
// hidden slides, synchronised positions, page titles and information texts.
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDNotices.h"
#include "docshare/model/tests/PDModelDoubles.h"
#include "docshare/model/tests/PDNoticeRecorder.h"
#include "docshare/object/PDView.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

// A view that records the document's notices.
class NoticeView : public CPDView {
public:
    NoticeView() : CPDView(nullptr) { m_nViewType = PD_VIEW_WB; }
    int OnDocNotify(WPARAM w, LPARAM l) override
    {
        notices.emplace_back(int(w), l);
        return 0;
    }
    std::vector<std::pair<int, LPARAM>> notices;
};

class PDDocumentNavigationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PDTestUseHome();
        ASSERT_TRUE(m_doc.NewDocumentHeader());
        m_doc.AddView(&m_view);
    }
    void TearDown() override { m_doc.RemoveView(&m_view); }

    // A presentation of the slides with their shown (1) and hidden (0) state.
    void Slides(const std::vector<uint32_t>& status)
    {
        m_doc.m_nAppType = 1;
        m_doc.SetPageCount(DWORD(status.size()));
        for (size_t i = 0; i < status.size(); ++i)
            ASSERT_TRUE(m_doc.SetDestSlideStatus(int(i), status[i]));
    }

    CPDDocument m_doc;
    NoticeView m_view;
};

TEST_F(PDDocumentNavigationTest, DocumentZoomStaysWithinItsLimits)
{
    struct Case {
        const char* name;
        double factor;
        double expected;
    } const kCases[] = {{"negative ignored", -1, 1.0}, {"too small", 0.1, 0.25}, {"too large", 10, 4.0},
                        {"inside", 1.5, 1.5}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_doc.SetDocZoomFactor(1.0);
        m_doc.SetDocZoomFactor(c.factor);
        EXPECT_DOUBLE_EQ(c.expected, m_doc.GetDocZoomFactor());
    }
    // Zooming in from the largest zoom stays there but still tells the views.
    m_doc.SetDocZoomFactor(4.0);
    EXPECT_EQ(1, m_doc.HandleDocZoomIn());
    EXPECT_DOUBLE_EQ(4.0, m_doc.GetDocZoomFactor());
    ASSERT_EQ(1u, m_view.notices.size());
    EXPECT_EQ(10023, m_view.notices[0].first);
    m_doc.SetDocZoomFactor(0.25);
    m_doc.HandleDocZoomOut();
    EXPECT_DOUBLE_EQ(0.25, m_doc.GetDocZoomFactor());
    m_doc.SynchronizeViewport(3, 100, 200, 0.1);
    EXPECT_EQ(100, m_doc.m_ZoomContext.m_nOrgX);
    EXPECT_EQ(200, m_doc.m_ZoomContext.m_nOrgY);
    EXPECT_DOUBLE_EQ(0.25, m_doc.GetDocZoomFactor());
}

TEST_F(PDDocumentNavigationTest, HiddenSlidesAreSkipped)
{
    Slides({1, 0, 1});
    EXPECT_TRUE(m_doc.IsPPTType());
    EXPECT_EQ(2, m_doc.GetActivePageCount());
    EXPECT_EQ(2, m_doc.GetNextShowSlide(0));
    EXPECT_EQ(0, m_doc.GetPrevShowSlide(2));
    EXPECT_EQ(0, m_doc.GetPrevShowSlide(1));
    EXPECT_EQ(2, m_doc.GetLastActivePage());
    EXPECT_TRUE(m_doc.IsPageHidden(1));
    EXPECT_FALSE(m_doc.IsPageHidden(5));
    EXPECT_TRUE(m_doc.HasHideSlides());
    EXPECT_EQ(0, m_doc.GetTheFirstShowSlide());
    EXPECT_EQ(2, m_doc.GetTheLastShowSlide());
    EXPECT_EQ(2u, m_doc.GetActivePageNo(1));
    EXPECT_EQ(0xFFFFFFFFu, m_doc.GetActivePageNo(2));

    struct Case {
        const char* name;
        int from, cmd, param, expected;
    } const kCases[] = {
        {"next over the hidden one", 0, PD_CMD_NEXT_PAGE, 0, 2},
        {"next from the last stays", 2, PD_CMD_NEXT_PAGE, 0, 2},
        {"next active wraps", 2, PD_CMD_NEXT_PAGE, 1, 0},
        {"previous", 2, PD_CMD_PREV_PAGE, 0, 0},
        {"first", 2, PD_CMD_FIRST_PAGE, 0, 0},
        {"last", 0, PD_CMD_LAST_PAGE, 0, 2},
        {"go to beyond the last wraps", 0, PD_CMD_GOTO_PAGE, 7, 0},
        {"go to", 0, PD_CMD_GOTO_PAGE, 2, 2},
        {"unknown command", 0, 10110, 0, -1},
        {"outside the range", 0, 10200, 0, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, m_doc.CalcNewPagePos(c.from, c.cmd, c.param));
    }

    tagDVSlideStatusPdu record = {};
    ASSERT_TRUE(m_doc.GetAllSlideStatus(&record));
    EXPECT_EQ(3, record.nSlideCount);
    EXPECT_EQ(17, record.nRecordProperty);
    ASSERT_EQ(1, record.nRecordCount);
    EXPECT_EQ(1, record.pRecordUnits[0]);
    delete[] record.pRecordUnits;
}

TEST_F(PDDocumentNavigationTest, SlideListEdges)
{
    // Slides of the same status step back one by one.
    Slides({0, 0});
    EXPECT_EQ(0, m_doc.GetPrevShowSlide(1));
    // Slide 0 is always shown and registered as active.
    EXPECT_FALSE(m_doc.IsPageHidden(0));
    EXPECT_EQ(1, m_doc.GetActivePageCount());
    EXPECT_FALSE(m_doc.SetDestSlideStatus(-1, 1));

    // Documents that are not presentations count pages plainly.
    CPDDocument plain;
    ASSERT_TRUE(plain.NewDocumentHeader());
    plain.SetPageCount(4);
    EXPECT_EQ(3, plain.GetNextShowSlide(2));
    EXPECT_EQ(1, plain.GetPrevShowSlide(2));
    EXPECT_EQ(3, plain.GetLastActivePage());
    EXPECT_EQ(3, plain.CalcNewPagePos(3, PD_CMD_NEXT_PAGE, 0));
    EXPECT_EQ(0, plain.CalcNewPagePos(0, PD_CMD_PREV_PAGE, 0));

    ASSERT_TRUE(plain.SetSlideStatus(4, nullptr, 0, 0));
    EXPECT_EQ(0, plain.GetSlideStatusCount());
    const uint16_t hide[] = {1, 3, 9};
    ASSERT_TRUE(plain.SetSlideStatus(4, hide, 3, 0));
    EXPECT_TRUE(plain.IsPageHidden(1));
    EXPECT_TRUE(plain.IsPageHidden(3));
    EXPECT_FALSE(plain.IsPageHidden(2));
    EXPECT_TRUE(plain.IsCanSendSlideStatus());
    plain.SetAllSlideToActive(4);
    EXPECT_FALSE(plain.HasHideSlides());
    plain.SetAllSlideToHide(2);
    EXPECT_EQ(2, plain.GetSlideStatusCount());
    EXPECT_FALSE(plain.IsCanSendSlideStatus());
    plain.IntializeSlieStatus();
    EXPECT_EQ(4, plain.GetSlideStatusCount());
    plain.ClearAllSlideStatus();
    EXPECT_EQ(0, plain.GetSlideStatusCount());

    // A page count from a header makes no more entries than 16-bit page
    // numbers tell apart, and one of all ones none.
    const struct {
        DWORD nPages;
        int nEntries;
    } kCounts[] = {{0x10000, 0x10000}, {0x10001, 0x10000}, {0x1000000, 0x10000}, {0xFFFFFFFF, 0}};
    for (const auto& c : kCounts) {
        SCOPED_TRACE(c.nPages);
        plain.SetPageCount(c.nPages);
        plain.IntializeSlieStatus();
        EXPECT_EQ(c.nEntries, plain.GetSlideStatusCount());
    }
    // The extreme page numbers have no page past or before them.
    plain.SetPageCount(4);
    plain.IntializeSlieStatus();
    EXPECT_EQ(INT32_MAX, plain.GetNextShowSlide(INT32_MAX));
    EXPECT_EQ(INT32_MIN, plain.GetPrevShowSlide(INT32_MIN));

    // A document without pages counts as a slide document with no shown
    // slide listed: the next active page before its last is the page after.
    CPDDocument empty;
    ASSERT_TRUE(empty.NewDocumentHeader());
    empty.SetPageCount(0);
    ASSERT_TRUE(empty.IsPPTType());
    ASSERT_EQ(0, empty.GetLastActivePage());
    EXPECT_EQ(0, empty.FindNextActivePage(-1));
}

// The hidden slides' record holds 16-bit numbers and count: a list longer
// than that gives the first 65,535 hidden slides, each within the list.
TEST_F(PDDocumentNavigationTest, HiddenSlidesBeyondTheRecordsCountAreLeftOut)
{
    struct Case {
        const char* name;
        int hidden;
        uint16_t count;
    } const kCases[] = {
        {"one short of the count's limit", 65534, 65534},
        {"the count's limit", 65535, 65535},
        {"one past the limit", 65536, 65535},
        {"past the slide numbers", 70000, 65535},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_doc.SetAllSlideToHide(c.hidden));
        tagDVSlideStatusPdu record = {};
        ASSERT_TRUE(m_doc.GetAllSlideStatus(&record));
        std::unique_ptr<uint16_t[]> units(record.pRecordUnits);
        ASSERT_EQ(c.count, record.nRecordCount);
        ASSERT_NE(nullptr, units);
        for (uint16_t i = 0; i < record.nRecordCount; ++i)
            ASSERT_EQ(i, units[i]);
    }
}

TEST_F(PDDocumentNavigationTest, PositionsMoveTogetherWhileSynchronised)
{
    m_doc.SetPageCount(5);
    m_doc.m_nCurPagePos = 0;
    m_doc.m_nFocusPagePos = 0;
    EXPECT_EQ(1, m_doc.HandleChangeCurrentCmd(PD_CMD_GOTO_PAGE, 3));
    EXPECT_EQ(3, m_doc.m_nCurPagePos);
    EXPECT_EQ(3, m_doc.m_nFocusPagePos);
    EXPECT_EQ(0, m_doc.m_nLastSlideViewed);
    std::vector<int> codes;
    for (const auto& n : m_view.notices)
        codes.push_back(n.first);
    EXPECT_EQ((std::vector<int>{10005, 10006, 10001}), codes);

    // Already there: nothing changes; a negative result is refused.
    m_view.notices.clear();
    EXPECT_EQ(1, m_doc.HandleChangeFocusCmd(PD_CMD_GOTO_PAGE, 3));
    EXPECT_TRUE(m_view.notices.empty());
    EXPECT_EQ(0, m_doc.HandleChangeFocusCmd(10110, 0));

    // In the background: the high half asks for the next active page after the
    // focus, wrapping after the last; no notice for a follower.
    m_doc.m_nFocusPagePos = 4;
    m_doc.m_nCurPagePos = 4;
    m_doc.ChangeCurrentPageInBackground(0x10002);
    EXPECT_EQ(0, m_doc.m_nFocusPagePos);
    EXPECT_EQ(0, m_doc.m_nCurPagePos);
    EXPECT_TRUE(m_view.notices.empty());
    m_doc.m_bSynchronize = 0;
    m_doc.ChangeCurrentPageInBackground(2);
    EXPECT_EQ(2, m_doc.m_nFocusPagePos);
    EXPECT_EQ(0, m_doc.m_nCurPagePos);
}

// A presenter moving the focus in the background tells the views which
// document and page, in the record the views read; nothing when the focus
// is there already.
TEST_F(PDDocumentNavigationTest, APresenterNamesThePageTheFocusMovedToInTheBackground)
{
    PDNoticeRecorder<tagNS_CHANGEPAGE> view(PD_NOTIFY_CHANGE_PAGE_BACK);
    Slides({1, 1, 1, 1, 1});
    m_doc.SetDocID(0x51);
    m_doc.m_dvSessionCtrlContext.SetPresenter(1);
    m_doc.AddView(&view);
    m_doc.m_nFocusPagePos = 0;
    m_doc.ChangeCurrentPageInBackground(3);
    m_doc.ChangeCurrentPageInBackground(3);
    m_doc.ChangeCurrentPageInBackground(1);
    m_doc.RemoveView(&view);
    ASSERT_EQ(2u, view.records.size());
    EXPECT_EQ(0x51u, view.records[0].dwDocID);
    EXPECT_EQ(3, view.records[0].nPageNo);
    EXPECT_EQ(0x51u, view.records[1].dwDocID);
    EXPECT_EQ(1, view.records[1].nPageNo);
    EXPECT_EQ(1, m_doc.m_nFocusPagePos);
}

TEST_F(PDDocumentNavigationTest, PageTitlesAndInformationTexts)
{
    // Only the last vertical tab becomes "-": in the caller's text and so
    // in the copy, or in the copy alone for a text the caller holds fixed.
    wchar_t title[] = L"a\vb\vc";
    ASSERT_TRUE(m_doc.AddPageTitle(2, title));
    EXPECT_STREQ(L"a\vb-c", m_doc.GetPageTitle(2));
    EXPECT_STREQ(L"a\vb-c", title);
    EXPECT_NE(title, m_doc.GetPageTitle(2));
    const wchar_t fixed[] = L"d\ve\vf";
    ASSERT_TRUE(m_doc.AddPageTitle(3, fixed));
    EXPECT_STREQ(L"d\ve-f", m_doc.GetPageTitle(3));
    EXPECT_STREQ(L"d\ve\vf", fixed);
    EXPECT_EQ(nullptr, m_doc.GetPageTitle(4));
    EXPECT_EQ(nullptr, m_doc.GetPageTitle(-1));
    // A null title is an entry without text: the page's next entry answers.
    ASSERT_TRUE(m_doc.AddPageTitle(5, static_cast<const wchar_t*>(nullptr)));
    ASSERT_TRUE(m_doc.AddPageTitle(5, static_cast<wchar_t*>(nullptr)));
    EXPECT_EQ(nullptr, m_doc.GetPageTitle(5));
    ASSERT_TRUE(m_doc.AddPageTitle(5, L"five"));
    EXPECT_STREQ(L"five", m_doc.GetPageTitle(5));
    EXPECT_TRUE(m_doc.ClearAllPageTitles());
    EXPECT_EQ(nullptr, m_doc.GetPageTitle(2));

    ASSERT_TRUE(m_doc.AddInfoTextItem({4, 10, 20, 1}));
    ASSERT_TRUE(m_doc.AddInfoTextItem({7, 11, 21, 2}));
    EXPECT_EQ(2, m_doc.GetInfoTextItemCount());
    ASSERT_NE(nullptr, m_doc.GetInfoTextItemByIndex(7));
    EXPECT_EQ(21u, m_doc.GetInfoTextItemByIndex(7)->nTextID);
    EXPECT_EQ(nullptr, m_doc.GetInfoTextItemAt(2));
    EXPECT_TRUE(m_doc.ClearAllInfoTextItems());
    EXPECT_EQ(0, m_doc.GetInfoTextItemCount());
}

}  // namespace
