// The page list notices of the application, the loading status that pages
// advance, the layout asked for a document, and new blank pages and
// whiteboards.
#include <gtest/gtest.h>

#include "docshare/common/tests/PDTraceTestSupport.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDDocumentHeader.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/viewer/DvApp.h"
#include "docshare/viewer/DvCallback.h"
#include "docshare/viewer/DvDocOpen.h"
#include "docshare/viewer/tests/DvPageAddedView.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Notice {
    int code;
    std::vector<uint8_t> bytes;
};
std::vector<Notice> g_notices;

void Note(int code, int length, uint8_t* data)
{
    g_notices.push_back({code, std::vector<uint8_t>(data, data + (data ? length : 0))});
}

uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Whether the module trace holds the line after its first nFrom bytes.
bool Traced(size_t nFrom, const std::string& line)
{
    return PDTestModuleTrace().find(OXTestHex(line.data(), line.size()), nFrom) != std::string::npos;
}

// The labels of a 513 payload.
std::vector<std::string> Labels(const std::vector<uint8_t>& b)
{
    std::vector<std::string> out;
    size_t at = 4;
    for (uint32_t i = 0, n = U32(b, 0); i < n; ++i) {
        const uint32_t len = U32(b, at);
        out.emplace_back(b.begin() + long(at + 4), b.begin() + long(at + 4 + len));
        at += 4 + len;
    }
    return out;
}

// Takes the layout command as the page view would.
class LayoutView : public CPDView {
public:
    uint8_t HandleCommand(int nCmd, LPARAM lParam) override
    {
        if (nCmd != PD_CMD_LAYOUT_PAGE)
            return false;
        const auto* p = reinterpret_cast<const tagNS_LAYOUTPAGE*>(lParam);
        layouts.push_back({p->dwDocID, p->lFitToWindow});
        return true;
    }
    std::vector<std::pair<DWORD, int32_t>> layouts;
};

struct PageList : ::testing::Test {
    void SetUp() override
    {
        g_notices.clear();
        DvSetUiNotify(Note);
        doc = app.CreateDocument(0, 0);
        ASSERT_NE(nullptr, doc);
        ASSERT_TRUE(doc->NewDocumentHeader());
        doc->SetDocID(0x20001);
        app.m_pActiveDoc = doc;
        app.SetActiveView(&view);
    }
    void TearDown() override
    {
        app.SetActiveView(nullptr);
        DvSetUiNotify(nullptr);
    }
    std::vector<int> Codes() const
    {
        std::vector<int> out;
        for (const Notice& n : g_notices)
            out.push_back(n.code);
        return out;
    }

    CDvApp app{0};
    LayoutView view;
    CPDDocument* doc = nullptr;
};

// The application's end is traced from its first step to its last.
TEST(AppLifetime, DestructionIsTracedFromBeginToEnd)
{
    // Recorded helper ids stand in the trace; the opening's end cleans
    // their children and forgets them (an id no process has here).
    struct Case {
        bool bOpening;
        int nOfficePid, nUNOPid;
        const char* ids;
    } const kCases[] = {
        {false, 0, 0, "m_nOfficePid = 0 m_nUNOPid = 0"},
        {false, 12, 34, "m_nOfficePid = 12 m_nUNOPid = 34"},
        {true, 999999999, 999999998, "m_nOfficePid = 0 m_nUNOPid = 0"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.ids);
        const size_t nFrom = PDTestModuleTrace().size();
        {
            CDvApp app{0};
            CPDDocument* pDoc = app.CreateDocument(0, 0);
            ASSERT_NE(nullptr, pDoc);
            if (c.bOpening)
                CDvDocOpener::Of(app);
            app.m_nOfficePid = c.nOfficePid;
            app.m_nUNOPid = c.nUNOPid;
        }
        const std::string& trace = PDTestModuleTrace();
        const size_t nBegin = trace.find(OXTestHex("CDvApp::~CDvApp() Begin", 23), nFrom);
        const size_t nIds = trace.find(OXTestHex(c.ids, std::strlen(c.ids)), nFrom);
        const size_t nEnd = trace.find(OXTestHex("CDvApp::~CDvApp() End", 21), nFrom);
        // The slide sorter goes after the documents, before the end; the
        // page view, held by the application, after it.
        const std::string strSorter = "begin CDvWbSortView::~CDvWbSortView()";
        const size_t nSorter = trace.find(OXTestHex(strSorter.c_str(), strSorter.size()), nFrom);
        const size_t nPageView = trace.find(OXTestHex("CDvWbView::~CDvWbView() Begin", 29), nFrom);
        ASSERT_NE(std::string::npos, nBegin);
        ASSERT_NE(std::string::npos, nIds);
        ASSERT_NE(std::string::npos, nEnd);
        EXPECT_LT(nBegin, nIds);
        EXPECT_LT(nIds, nSorter);
        EXPECT_LT(nSorter, nEnd);
        EXPECT_LT(nEnd, nPageView);
        EXPECT_NE(std::string::npos, nPageView);
    }
}

// The module's application leaves the process's child-signal action as the
// host set it: while it lives, the host's child processes (and the
// module's own helpers) are still waited for with their exit status.
TEST(AppLifetime, ChildProcessesKeepTheirExitStatus)
{
    struct sigaction before = {};
    ASSERT_EQ(0, sigaction(SIGCHLD, nullptr, &before));
    {
        CDvApp app(0);
        const int status = std::system("exit 3");
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(3, WEXITSTATUS(status));
        const pid_t child = fork();
        ASSERT_NE(-1, child);
        if (child == 0)
            _exit(5);
        int waited = -1;
        ASSERT_EQ(child, waitpid(child, &waited, 0));
        EXPECT_EQ(5, WEXITSTATUS(waited));
    }
    struct sigaction after = {};
    ASSERT_EQ(0, sigaction(SIGCHLD, nullptr, &after));
    EXPECT_EQ(before.sa_handler, after.sa_handler);
    EXPECT_EQ(before.sa_flags, after.sa_flags);
}

TEST(PageListFormat, DigitsOfTheCount)
{
    struct Case {
        int count;
        const char* format;
    } const cases[] = {{0, "%00d"},      {1, "%02d"},     {7, "%02d"},      {99, "%02d"},
                       {100, "%03d"},    {120, "%03d"},   {65535, "%05d"},  {2147483647, "%010d"}};
    for (const Case& c : cases) {
        char achFormat[8] = {};
        EXPECT_EQ(1, CDvApp::GetFormatByCount(c.count, achFormat));
        EXPECT_STREQ(c.format, achFormat) << c.count;
    }
}

TEST_F(PageList, LabelsOfTheActiveDocument)
{
    doc->SetPageCount(7);
    app.ResetComboxContent();
    ASSERT_EQ((std::vector<int>{513, 515}), Codes());
    EXPECT_EQ((std::vector<std::string>{"01", "02", "03", "04", "05", "06", "07"}), Labels(g_notices[0].bytes));

    g_notices.clear();
    doc->SetPageCount(120);
    doc->m_bSlideName = 1;
    doc->AddPageTitle(2, L"Q3 \u2013 Plan");
    app.ResetComboxContent();
    const std::vector<std::string> labels = Labels(g_notices.at(0).bytes);
    ASSERT_EQ(120u, labels.size());
    EXPECT_EQ("001", labels[0]);
    EXPECT_EQ("003: Q3 \xe2\x80\x93 Plan", labels[2]);
    EXPECT_EQ("120", labels[119]);

    // Every page has its entry, also past 65535 pages.
    g_notices.clear();
    doc->m_bSlideName = 0;
    doc->SetPageCount(70000);
    app.ResetComboxContent();
    const std::vector<uint8_t>& big = g_notices.at(0).bytes;
    ASSERT_EQ(70000u, U32(big, 0));
    EXPECT_EQ(4u + 70000u * (4u + 5u), big.size()); // "00001" to "70000"
    EXPECT_EQ("70000", Labels(big).back());

    // Without pages the list is cleared.
    g_notices.clear();
    doc->SetPageCount(0);
    app.ResetComboxContent();
    ASSERT_EQ((std::vector<int>{513}), Codes());
    EXPECT_EQ((std::vector<uint8_t>(8, 0)), g_notices[0].bytes);

    // A document without its header counts no pages.
    g_notices.clear();
    CPDDocument bare(&app);
    bare.SetPDDocumentHeader(nullptr);
    app.m_pActiveDoc = &bare;
    app.ResetComboxContent();
    app.m_pActiveDoc = doc;
    ASSERT_EQ((std::vector<int>{513}), Codes());
    EXPECT_EQ((std::vector<uint8_t>(8, 0)), g_notices[0].bytes);
}

TEST_F(PageList, ArrivingPagesAdvanceTheLoadingStatus)
{
    const size_t nTraced = PDTestModuleTrace().size();
    doc->SetPageCount(3);
    doc->m_bOpenedByMe = 1;
    doc->m_nAppType = 1;
    app.m_dwLoadingDocID = 0x20001;
    doc->SetDocLoadingStatus(2);
    DWORD first[2] = {0x20001, 0};
    app.OnComboxAddPage(reinterpret_cast<LPARAM>(first));
    EXPECT_EQ(3u, doc->GetDocLoadingStatus()) << "first page";
    ASSERT_GE(g_notices.size(), 3u);
    EXPECT_EQ(514, g_notices[0].code);
    EXPECT_EQ(0u, U32(g_notices[0].bytes, 0));
    EXPECT_EQ("01", std::string(g_notices[0].bytes.begin() + 8, g_notices[0].bytes.end()));
    EXPECT_EQ(515, g_notices[1].code);
    EXPECT_EQ(2050, g_notices[2].code);
    EXPECT_EQ(3u, U32(g_notices[2].bytes, 4));

    // The last page of an office document does not end its loading: its
    // conversion reports that.
    DWORD last[2] = {0x20001, 2};
    doc->m_strDocTypeX = L"SXI";
    app.OnComboxAddPage(reinterpret_cast<LPARAM>(last));
    EXPECT_EQ(3u, doc->GetDocLoadingStatus()) << "last page of an office document";
    EXPECT_EQ(0x20001u, app.m_dwLoadingDocID);
    doc->m_strDocTypeX = L"DKX";
    app.OnComboxAddPage(reinterpret_cast<LPARAM>(last));
    EXPECT_EQ(4u, doc->GetDocLoadingStatus()) << "last page";
    EXPECT_EQ(0u, app.m_dwLoadingDocID);

    // A received document (not opened here) is loaded whatever is asked,
    // without a notice; an unknown one still gets its notice.
    doc->m_bOpenedByMe = 0;
    g_notices.clear();
    app.SetDocumentStatus(0x20001, 1);
    EXPECT_EQ(4u, doc->GetDocLoadingStatus());
    EXPECT_TRUE(g_notices.empty());
    app.SetDocumentStatus(0x777, 2);
    ASSERT_EQ((std::vector<int>{2050}), Codes());
    EXPECT_EQ(0x777u, U32(g_notices[0].bytes, 0));
    // Pages of unknown documents are ignored.
    g_notices.clear();
    DWORD unknown[2] = {0x999, 0};
    app.OnComboxAddPage(reinterpret_cast<LPARAM>(unknown));
    EXPECT_TRUE(g_notices.empty());
    for (const char* line : {"CDvApp::SetDocumentStatus, dwDocID=131073, dwStatus=3",
                             "CDvApp::OnDocumentLoaded, dwDocID=131073, pendingSize=0",
                             "CDvApp::SetDocumentStatus, dwDocID=131073, dwStatus=4",
                             "CDvApp::SetDocumentStatus, dwDocID=131073, dwStatus=1",
                             "CDvApp::SetDocumentStatus, dwDocID=1911, dwStatus=2"})
        EXPECT_TRUE(Traced(nTraced, line)) << line;
}

TEST_F(PageList, LayoutAskedForADocument)
{
    struct Case {
        const char* name;
        int32_t fit;
        const wchar_t* type;
        int32_t want;
    } const cases[] = {
        {"no fit mode, a PPT", -1, L"PPT", 1},
        {"no fit mode, another type", -1, L"DOC", 2},
        {"no fit mode, a PPTX", -1, L"PPTX", 2},
        {"its own fit mode", 0, L"PPT", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.layouts.clear();
        doc->m_ZoomContext.m_lFitToWindow = c.fit;
        doc->SetOriginalDocType(c.type);
        app.OnUpdatePageLayout(0);
        ASSERT_EQ(1u, view.layouts.size());
        EXPECT_EQ(0x20001u, view.layouts[0].first);
        EXPECT_EQ(c.want, view.layouts[0].second);
    }
    view.layouts.clear();
    const size_t nTraced = PDTestModuleTrace().size();
    app.OnUpdatePageLayout(0x999);
    EXPECT_TRUE(view.layouts.empty());
    // The id as it was asked for, also when no document has it.
    EXPECT_TRUE(Traced(nTraced, "CDvApp::OnUpdatePageLayout, dwDocID=2457"));
    EXPECT_TRUE(Traced(0, "CDvApp::OnUpdatePageLayout, dwDocID=0"));
}

TEST(NewPages, BlankPagesAndWhiteboards)
{
    CDvApp app(0);
    DvPageAddedView pages;
    app.m_pInfoDoc->AddView(&pages);

    // With the information document shown a new page is a new whiteboard.
    EXPECT_TRUE(app.OnCommand(PD_CMD_NEW_BLANK_PAGE, 0));
    ASSERT_EQ(1, app.GetDocumentCount());
    CPDDocument* pBoard = app.GetDocAt(0);
    EXPECT_EQ(pBoard, app.GetActiveDoc());
    EXPECT_STREQ(L"Whiteboard", pBoard->GetTabTitle());
    EXPECT_TRUE(pBoard->IsWhiteBoard());
    EXPECT_EQ(1u, pBoard->GetPageCount());
    EXPECT_EQ(0, pBoard->m_nFocusPagePos);

    // A page at the end of the shown document, of its current page's size.
    pBoard->AddView(&pages);
    pages.pages.clear();
    ASSERT_NE(nullptr, pBoard->GetCurrentPage());
    pBoard->GetCurrentPage()->SetPageFrame(4800, 3600);
    pBoard->SetModifiedFlag(0);
    EXPECT_TRUE(app.OnCommand(PD_CMD_NEW_BLANK_PAGE, 0));
    EXPECT_EQ(2u, pBoard->GetPageCount());
    EXPECT_EQ((std::vector<long>{1}), pages.pages);
    EXPECT_EQ(1, pBoard->m_nFocusPagePos);
    EXPECT_TRUE(pBoard->IsModified());
    const tagPDPageOffsetItem* pItem = pBoard->GetPageOffsetItem(1);
    ASSERT_NE(nullptr, pItem);
    EXPECT_EQ(4800, pItem->rtPageFrame.right - pItem->rtPageFrame.left);
    EXPECT_EQ(3600, pItem->rtPageFrame.bottom - pItem->rtPageFrame.top);

    // A document that can take no more pages: nothing is announced, marked
    // or focused.
    pages.pages.clear();
    pBoard->SetModifiedFlag(0);
    const DWORD nCount = pBoard->GetPageCount();
    pBoard->SetPageCount(0xFFFF);
    app.NewBlankPage();
    EXPECT_TRUE(pages.pages.empty());
    EXPECT_FALSE(pBoard->IsModified());
    EXPECT_EQ(1, pBoard->m_nFocusPagePos);
    pBoard->SetPageCount(nCount);
}

}  // namespace
