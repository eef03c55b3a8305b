// A session's document filling up: page and sharing-table blocks arriving
// in any order, the page file's chain, loading one page at a time with
// requests for what has not arrived, rotation in the stored headers, and
// clearing the session's copies.
#include "docshare/model/PDNotices.h"

#include <gtest/gtest.h>

#include <algorithm>  // ahead of X11, whose None macro would break it

#include "base/tests/OXTestSupport.h"
#include "common/LittleEndian.h"
#include "docshare/common/pdcommon/PDConvert.h"
#include "docshare/format/fonts/FFSpace.h"
#include "docshare/format/fonts/tests/PfrTestSeed.h"
#include "docshare/model/PDAnimContext.h"
#include "docshare/object/PDArchive.h"
#include "docshare/model/PDDataBlock.h"
#include "docshare/model/PDDocument.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/object/PDStringObject.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/tests/PDAppDouble.h"
#include "docshare/model/tests/PDModelDoubles.h"
#include "docshare/model/tests/PDRecordingTimeLine.h"
#include "docshare/model/DvRemoteView.h"
#include "testing/CmAllocationCounter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// The session side as the document reaches it.
class SessionViewDouble : public CDvRemoteView {
public:
    DWORD GetUserId() override { return 5; }
    bool RequestDocDataFirst(DWORD, uint16_t nPageNo) override
    {
        requests.push_back(nPageNo);
        return true;
    }
    int CancelRequestSharedData(DWORD dwEntityID) override
    {
        calls.push_back("cancel " + std::to_string(dwEntityID));
        return 0;
    }
    void CancelAllRequestSharedData(DWORD) override { calls.push_back("cancel all"); }
    void ClearCommSharedData(DWORD dwEntityID) override { calls.push_back("clear " + std::to_string(dwEntityID)); }
    int ClearAllCommSharedData(DWORD) override
    {
        calls.push_back("clear all");
        return 0;
    }
    int RVN2OnNewDocument(CPDDocument*, uint8_t) override { return 1; }
    int RVN2OnNewPage(CPDDocument*, uint32_t, uint8_t) override { return 1; }
    void OnNewDocument(DWORD) override {}
    int SetRosterState(int32_t lState) override
    {
        calls.push_back("roster " + std::to_string(lState));
        return 1;
    }
    void OnDataDamaged(DWORD dwDocID, int nPageNo) override
    {
        calls.push_back("damaged " + std::to_string(dwDocID) + " " + std::to_string(nPageNo));
    }
    void OnPageNotKept(DWORD dwDocID, int nPageNo) override
    {
        calls.push_back("not kept " + std::to_string(dwDocID) + " " + std::to_string(nPageNo));
    }

    std::vector<int> requests;
    std::vector<std::string> calls;
};

class ViewerAppDouble : public PDAppDouble {
public:
    uint8_t OnCommand(int nCmd, LPARAM lParam) override
    {
        commands.push_back({nCmd, static_cast<long>(lParam)});
        return true;
    }
    void AdjustAdvanceRemaining(CPDDocument* pDoc, uint32_t nRemaining) override
    {
        advances.push_back({pDoc, int64_t(nRemaining)});
    }
    std::vector<std::pair<int, long>> commands;
    std::vector<std::pair<CPDDocument*, int64_t>> advances;
};

// A page record as the session sends it: with bObject one font
// description whose subset starts at the page's number; named when a name
// is given.
std::vector<uint8_t> PageRecord(CPDDocument& oDoc, uint16_t nPageNo, bool bObject = true,
                                const uint16_t* pName = nullptr)
{
    CPDWbPage page(&oDoc);
    page.SetPageNo(nPageNo);
    page.SetPageFrame(static_cast<uint16_t>(1000 + nPageNo), 800);
    if (pName)
        page.SetPageName(pName);
    if (bObject) {
        auto* pDesc = new CPDFontDesc;
        CPDWordArray a;
        a.Add(static_cast<uint16_t>(nPageNo + 1));
        pDesc->AddSubset(a);
        page.AddObject(pDesc, PD_OBJSET_FONTDESC, 0);
    }
    CPDMemArchive ar;
    page.SerializeToArchive(ar, PD_POLICY_DOCUMENT);
    return PDTestBytes(ar);
}

// A record of page nPageNo named "Hi" whose header the writer would pack
// shorter: its name stored 4 bytes past the fixed part, the header size
// (and the body's offset, with bObject) counting the gap.
void GappedRecord(CPDDocument& oDoc, uint16_t nPageNo, bool bObject, std::vector<uint8_t>& gapped)
{
    const uint16_t kName[] = {'H', 'i', 0};
    gapped = PageRecord(oDoc, nPageNo, bObject, kName);
    CPDMemArchive in(gapped.data(), static_cast<DWORD>(gapped.size()), 0);
    CPDWbPageHeader header;
    ASSERT_TRUE(header.SerializeFromArchive(in, oDoc, PD_POLICY_DOCUMENT));
    const uint16_t nName = header.GetPageNameOffset();
    ASSERT_EQ(header.GetPageNameLength(), 2);
    // The name follows the fixed fields; its offset lies 6 bytes into the
    // fixed tail, the body's offset 25.
    const size_t nField = nName - PD_PAGE_HEADER_TAIL + 6;
    const size_t nBodyField = nName - PD_PAGE_HEADER_TAIL + 25;
    ASSERT_EQ(LeRead16(gapped.data() + nField), nName);
    gapped.insert(gapped.begin() + nName, 4, 0);
    LeWrite16(gapped.data(), uint16_t(header.GetHeaderSize() + 4u));
    LeWrite16(gapped.data() + nField, uint16_t(nName + 4u));
    if (bObject)
        LeWrite32(gapped.data() + nBodyField, LeRead32(gapped.data() + nBodyField) + 4);
}

// Shared-data memory holding the bytes; the block keeps one reference.
std::unique_ptr<CPDDataBlock> SharedBlock(const std::vector<uint8_t>& bytes)
{
    auto pBlock = std::make_unique<CPDDataBlock>();
    pBlock->Alloc(static_cast<DWORD>(bytes.size()));
    pBlock->Write(0, bytes.data(), static_cast<DWORD>(bytes.size()));
    return pBlock;
}

class PDDocumentPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PDTestUseHome();
        m_pDoc->SetApp(&m_app);
        m_pDoc->SetPageCount(3);
        for (uint16_t n = 0; n < 3; ++n) {
            auto* p = new tagPDPageOffsetItem;
            p->nPageNo = n;
            p->dwEntityID = 100u + n;
            p->rtPageFrame = {0, 0, static_cast<uint16_t>(1000 + n), 800};
            p->pPageHeader = new CPDWbPageHeader;
            m_pDoc->AddPageOffsetItem(p);
        }
        m_pDoc->AddView(&m_view);
    }
    void TearDown() override
    {
        if (m_pDoc)
            m_pDoc->RemoveView(&m_view);
        m_pDoc.reset();
    }

    uint8_t Deliver(DWORD dwEntityID, const std::vector<uint8_t>& bytes)
    {
        std::unique_ptr<CPDDataBlock> pBlock = SharedBlock(bytes);
        return m_pDoc->UpdateSharedDataBlock(dwEntityID, pBlock->GetHandle());
    }

    ViewerAppDouble m_app;
    SessionViewDouble m_view;
    std::unique_ptr<CPDDocument> m_pDoc{PDTestNewDocument(14)};
};

}  // namespace

TEST_F(PDDocumentPagesTest, PagesArrivingOutOfOrderAreChainedInThePageFile)
{
    const size_t nHandles = PDTestLiveMemoryHandles();
    std::vector<std::vector<uint8_t>> records;
    for (uint16_t n = 0; n < 3; ++n)
        records.push_back(PageRecord(*m_pDoc, n));

    ASSERT_EQ(Deliver(102, records[2]), 1);
    ASSERT_EQ(Deliver(100, records[0]), 1);
    ASSERT_EQ(Deliver(101, records[1]), 1);
    // The same block again, and a block nobody waits for, are not stored.
    EXPECT_EQ(Deliver(101, records[1]), 0);
    EXPECT_EQ(Deliver(999, records[1]), 0);
    EXPECT_EQ(PDTestLiveMemoryHandles(), nHandles);

    // Records in arrival order, each linked to the next, the last ending
    // the chain.
    EXPECT_EQ(m_pDoc->GetPageOffset(2), 0);
    EXPECT_EQ(m_pDoc->GetPageOffset(0), static_cast<int32_t>(records[2].size()));
    EXPECT_EQ(m_pDoc->GetPageOffset(1), static_cast<int32_t>(records[2].size() + records[0].size()));
    struct stat st;
    ASSERT_EQ(stat(m_pDoc->GetTempPgxFileName().c_str(), &st), 0);
    EXPECT_EQ(st.st_size, static_cast<off_t>(records[0].size() + records[1].size() + records[2].size()));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const int kNext[3] = {m_pDoc->GetPageOffset(1), -1, m_pDoc->GetPageOffset(0)};
    for (int n = 0; n < 3; ++n) {
        std::unique_ptr<CPDWbPageHeader> pHeader(m_pDoc->LoadPageHeader(n));
        ASSERT_NE(pHeader, nullptr);
        EXPECT_EQ(pHeader->GetPageNo(), n);
        EXPECT_EQ(pHeader->GetNextPageOffset(), kNext[n]) << n;
        EXPECT_TRUE(m_pDoc->IsPageReady(n));
    }
    // Each arrival was announced to the viewer with its entry's index.
    const std::vector<std::pair<int, long>> kArrived = {{PD_CMD_PAGE_ARRIVED, 2}, {PD_CMD_PAGE_ARRIVED, 0}, {PD_CMD_PAGE_ARRIVED, 1}};
    EXPECT_EQ(m_app.commands, kArrived);

    // A page's record comes back as the block the session sent, its chain
    // link reset.
    for (int n : {2, 1}) {
        std::unique_ptr<CPDDataBlock> pBlock(m_pDoc->GetPageContentDataBlock(n));
        ASSERT_NE(pBlock, nullptr);
        std::vector<uint8_t> back(pBlock->GetSize());
        pBlock->Read(0, back.data(), pBlock->GetSize());
        EXPECT_EQ(back, records[n]) << n;
    }
    EXPECT_EQ(m_pDoc->GetPageContentDataBlock(3), nullptr);

    // The document leaves no file behind.
    const std::string strPages = m_pDoc->GetTempPgxFileName();
    m_pDoc->RemoveView(&m_view);
    m_pDoc.reset();
    EXPECT_NE(stat(strPages.c_str(), &st), 0);
}

// A record whose header the writer would pack shorter (its name stored 4
// bytes past the fixed part) cannot have its chain link rewritten in place:
// it is refused on arrival, so the pages after it stay on the chain.
TEST_F(PDDocumentPagesTest, ARecordWhoseHeaderCannotBeRelinkedIsRefused)
{
    std::vector<uint8_t> gapped;
    ASSERT_NO_FATAL_FAILURE(GappedRecord(*m_pDoc, 0, false, gapped));
    EXPECT_EQ(Deliver(100, gapped), 0);
    EXPECT_FALSE(m_pDoc->IsPageReady(0));
    ASSERT_EQ(Deliver(101, PageRecord(*m_pDoc, 1)), 1);
    ASSERT_EQ(Deliver(102, PageRecord(*m_pDoc, 2)), 1);
    // The chain starts at the first record kept and reaches every page.
    EXPECT_EQ(m_pDoc->GetPageOffset(1), 0);
    std::unique_ptr<CPDWbPageHeader> pFirst(m_pDoc->LoadPageHeader(1));
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(pFirst->GetNextPageOffset(), m_pDoc->GetPageOffset(2));
    EXPECT_TRUE(m_pDoc->IsPageReady(2));
}

// A page whose record cannot be stored stays waiting, is not announced and
// is taken when it comes again; neither file outlives the document.
TEST_F(PDDocumentPagesTest, PageThatCannotBeStoredStaysWaiting)
{
    const std::string strPages = m_pDoc->GetTempPgxFileName();
    const std::string strShared = m_pDoc->GetTempFileName();
    ASSERT_EQ(mkdir(strPages.c_str(), 0700), 0);
    const std::vector<uint8_t> record = PageRecord(*m_pDoc, 0);
    const std::string strDoc = std::to_string(m_pDoc->GetDocID());
    m_view.calls.clear();
    EXPECT_EQ(Deliver(100, record), 0);
    EXPECT_FALSE(m_pDoc->IsPageReady(0));
    EXPECT_TRUE(m_app.commands.empty());
    // The session hears which: a page file that cannot keep the page, a
    // block that is no page record; no block at all files nothing.
    EXPECT_EQ(m_view.calls, std::vector<std::string>{"not kept " + strDoc + " 0"});
    m_view.calls.clear();
    EXPECT_EQ(Deliver(100, {1, 2, 3}), 0);
    EXPECT_EQ(m_view.calls, std::vector<std::string>{"damaged " + strDoc + " 0"});
    m_view.calls.clear();
    EXPECT_EQ(m_pDoc->UpdateSharedDataBlock(100, 0), 0);
    EXPECT_FALSE(m_pDoc->IsPageReady(0));
    EXPECT_TRUE(m_view.calls.empty());

    ASSERT_EQ(rmdir(strPages.c_str()), 0);
    EXPECT_EQ(Deliver(100, record), 1);
    EXPECT_TRUE(m_pDoc->IsPageReady(0));
    EXPECT_EQ(m_app.commands, (std::vector<std::pair<int, long>>{{PD_CMD_PAGE_ARRIVED, 0}}));

    // A sharing table written to the shared-object file.
    CPDObjectTable* pTable = PDTestFontDescTable(*m_pDoc, PD_OBJSET_SHARING, 0, 0x80000000u, 3);
    ASSERT_TRUE(m_pDoc->SetRefSharingObjectTable(pTable));
    struct stat st;
    EXPECT_EQ(stat(strPages.c_str(), &st), 0);
    EXPECT_EQ(stat(strShared.c_str(), &st), 0);
    m_pDoc->RemoveView(&m_view);
    m_pDoc.reset();
    EXPECT_NE(stat(strPages.c_str(), &st), 0);
    EXPECT_NE(stat(strShared.c_str(), &st), 0);
}

// The probes create nothing; the folder is private; a link planted at the
// page file's name is replaced, never written through.
TEST_F(PDDocumentPagesTest, TemporaryFilesArePrivateAndProbesCreateNothing)
{
    const std::string strPages = m_pDoc->GetTempPgxFileName();
    struct stat st;
    EXPECT_FALSE(m_pDoc->IsTempPgxFileExist());
    EXPECT_TRUE(m_pDoc->IsTempPgxFileEmpty());
    EXPECT_FALSE(m_pDoc->IsTempFileExist());
    EXPECT_NE(lstat(strPages.c_str(), &st), 0);
    ASSERT_EQ(stat(strPages.substr(0, strPages.rfind('/')).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const std::string strVictim = PDTestUseHome() + "/victim";
    FILE* f = fopen(strVictim.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("keep", f);
    fclose(f);
    ASSERT_EQ(symlink(strVictim.c_str(), strPages.c_str()), 0);
    ASSERT_EQ(Deliver(100, PageRecord(*m_pDoc, 0)), 1);
    ASSERT_EQ(lstat(strPages.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(strVictim.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 4);
    std::remove(strVictim.c_str());
}

// One block that two waiting pages wait for is stored for both.
TEST_F(PDDocumentPagesTest, EveryPageWaitingForABlockTakesIt)
{
    for (int n : {1, 2})
        m_pDoc->GetPageOffsetItem(n)->dwEntityID = 300;
    ASSERT_EQ(Deliver(300, PageRecord(*m_pDoc, 1)), 1);
    for (int n : {1, 2}) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(m_pDoc->GetPageOffsetItem(n)->bReady);
        EXPECT_GE(m_pDoc->GetPageOffset(n), 0);
    }
    EXPECT_FALSE(m_pDoc->GetPageOffsetItem(0)->bReady);
}

// A page file cut inside the page's record gives no block to send, not a
// block shorter than its header says.
TEST_F(PDDocumentPagesTest, ACutPageRecordGivesNoBlock)
{
    ASSERT_EQ(Deliver(100, PageRecord(*m_pDoc, 0)), 1);
    const std::string strPages = m_pDoc->GetTempPgxFileName();
    struct stat st;
    ASSERT_EQ(stat(strPages.c_str(), &st), 0);
    std::unique_ptr<CPDDataBlock> pWhole(m_pDoc->GetPageContentDataBlock(0));
    ASSERT_NE(pWhole, nullptr);
    ASSERT_EQ(truncate(strPages.c_str(), st.st_size - 3), 0);
    EXPECT_EQ(m_pDoc->GetPageContentDataBlock(0), nullptr);
}

// Without memory for the page or its record, loading gives no page (nor
// header) and sending gives no block; none of them throws out of the
// library, and the document goes on as it was.
TEST_F(PDDocumentPagesTest, PagesAndRecordsWithoutMemoryAreRefused)
{
    const std::vector<uint8_t> record = PageRecord(*m_pDoc, 1);
    ASSERT_EQ(Deliver(100, PageRecord(*m_pDoc, 0)), 1);
    ASSERT_EQ(Deliver(101, record), 1);
    // The session's double records what it is told in memory of its own.
    m_pDoc->RemoveView(&m_view);
    CmFailingSweep loads;
    for (int64_t k = 0; !loads.bComplete && k < 400; ++k) {
        SCOPED_TRACE(k);
        loads.Run(false, k, [&] { ASSERT_NE(m_pDoc->LoadPage(0, 0), nullptr); });
        CPDWbPage* pBefore = m_pDoc->GetCurrentPage();
        CPDWbPage* pLoaded = nullptr;
        loads.Run(true, k, [&] { pLoaded = m_pDoc->LoadPage(1, 0); });
        ASSERT_FALSE(loads.bThrown);
        // No page made: the page before stays current, whole.
        if (!pLoaded && m_pDoc->GetCurrentPage() == pBefore) {
            EXPECT_EQ(pBefore->GetPageNo(), 0);
        }
        ASSERT_NE(m_pDoc->GetCurrentPage(), nullptr);
    }
    EXPECT_TRUE(loads.bComplete);
    EXPECT_GE(loads.nFailures, 1);
    CPDWbPage* pPage = m_pDoc->LoadPage(1, 0);
    ASSERT_NE(pPage, nullptr);
    EXPECT_EQ(pPage->GetPageNo(), 1);

    // A call run with each of its allocations failing in turn: it never
    // throws, and what it gives is whole or nothing (check).
    const auto sweep = [](auto call, auto check) {
        CmFailingSweep run;
        for (int64_t k = 0; !run.bComplete && k < 64; ++k) {
            SCOPED_TRACE(k);
            decltype(call()) pGot;
            run.Run(true, k, [&] { pGot.reset(call().release()); });
            if (run.bThrown)
                break;
            if (pGot)
                check(*pGot);
        }
        EXPECT_FALSE(run.bThrown);
        EXPECT_TRUE(run.bComplete);
        return run.nFailures;
    };
    EXPECT_GE(sweep([&] { return std::unique_ptr<CPDWbPageHeader>(m_pDoc->LoadPageHeader(1)); },
                    [](CPDWbPageHeader& oHeader) { EXPECT_EQ(oHeader.GetPageNo(), 1); }),
              1);
    const auto whole = [&](CPDDataBlock& oBlock) {
        std::vector<uint8_t> back(oBlock.GetSize());
        oBlock.Read(0, back.data(), oBlock.GetSize());
        EXPECT_EQ(back, record);
    };
    EXPECT_GE(sweep([&] { return std::unique_ptr<CPDDataBlock>(m_pDoc->GetPageContentDataBlock(1)); }, whole), 2)
        << "the body and the block";
    m_pDoc->AddView(&m_view);
}

// A stored page that does not read whole is told to the session, once per
// load, so that it can be asked for again; a whole one is not.
TEST_F(PDDocumentPagesTest, AStoredPageThatDoesNotReadIsToldToTheSession)
{
    ASSERT_EQ(Deliver(100, PageRecord(*m_pDoc, 0)), 1);
    ASSERT_EQ(Deliver(101, PageRecord(*m_pDoc, 1)), 1);
    m_view.calls.clear();
    ASSERT_NE(m_pDoc->LoadPage(0, 0), nullptr);
    EXPECT_TRUE(m_view.calls.empty());
    const std::string strPages = m_pDoc->GetTempPgxFileName();
    struct stat st;
    ASSERT_EQ(stat(strPages.c_str(), &st), 0);
    ASSERT_EQ(truncate(strPages.c_str(), st.st_size - 3), 0);
    ASSERT_NE(m_pDoc->LoadPage(1, 0), nullptr);
    EXPECT_EQ(m_view.calls, std::vector<std::string>{"damaged " + std::to_string(m_pDoc->GetDocID()) + " 1"});
    EXPECT_TRUE(m_view.requests.empty());
    // A record cut inside its header gives no header; the page before it
    // still gives its own.
    ASSERT_EQ(truncate(strPages.c_str(), m_pDoc->GetPageOffset(1) + 4), 0);
    EXPECT_EQ(std::unique_ptr<CPDWbPageHeader>(m_pDoc->LoadPageHeader(1)), nullptr);
    EXPECT_NE(std::unique_ptr<CPDWbPageHeader>(m_pDoc->LoadPageHeader(0)), nullptr);
}

TEST_F(PDDocumentPagesTest, LoadingRequestsWhatHasNotArrivedOnce)
{
    ASSERT_EQ(Deliver(100, PageRecord(*m_pDoc, 0)), 1);

    EXPECT_EQ(m_pDoc->LoadPage(3, 0), nullptr);
    EXPECT_EQ(m_pDoc->GetCurrentPage(), nullptr);

    // Not arrived: an empty page that is still loading, one request.
    CPDWbPage* pLoading = m_pDoc->LoadPage(1, 0);
    ASSERT_NE(pLoading, nullptr);
    EXPECT_EQ(pLoading->GetPageNo(), PD_PAGE_LOADING);
    EXPECT_TRUE(pLoading->IsBlankPage());
    EXPECT_EQ(m_view.requests, std::vector<int>{1});
    // A current page without a header carries the loading number too, and
    // is taken again.
    std::unique_ptr<CPDDocument> pOther(PDTestNewDocument(14));
    pOther->SetPageCount(3);
    auto* pBare = new CPDWbPage(pOther.get());
    pBare->SetPDPageHeader(nullptr, 0);
    ASSERT_EQ(pBare->GetPageNo(), PD_PAGE_LOADING);
    pOther->SetCurrentPage(pBare, 0);
    EXPECT_EQ(pOther->LoadPage(2, 1), pBare);
    EXPECT_EQ(pOther->GetCurrentPage(), pBare);
    // As the focus page it has no header to take the wanted page's frame.
    auto* pEntry = new tagPDPageOffsetItem;
    pEntry->nPageNo = 2;
    pEntry->dwPageOffset = -1;
    pEntry->rtPageFrame = {0, 0, 10, 10};
    ASSERT_TRUE(pOther->AddPageOffsetItem(pEntry));
    pOther->m_nCurPagePos = 2;
    EXPECT_EQ(pOther->GetFocusPage(), pBare);
    EXPECT_EQ(pBare->GetPDPageHeader(), nullptr);
    // A thumbnail load asks for nothing and reuses the loading page.
    EXPECT_EQ(m_pDoc->LoadPage(2, 1), pLoading);
    EXPECT_EQ(m_view.requests, std::vector<int>{1});
    // Loaded again before it arrives: the same page, and a new request.
    EXPECT_EQ(m_pDoc->LoadPage(1, 0), pLoading);
    EXPECT_EQ(m_view.requests, (std::vector<int>{1, 1}));
    m_view.requests = {1};

    // The focus page still loading shows the wanted page's frame.
    m_pDoc->m_nCurPagePos = 2;
    EXPECT_EQ(m_pDoc->GetFocusPage(), pLoading);
    EXPECT_EQ(m_view.requests, (std::vector<int>{1, 2}));
    // Each look at a focus page that has not arrived asks again.
    const tagPDRect rc = m_pDoc->GetFocusPageRect();
    EXPECT_EQ(m_view.requests, (std::vector<int>{1, 2, 2}));
    EXPECT_EQ(rc.right, 1002);
    EXPECT_EQ(rc.bottom, 800);

    // An arrived page loads with its objects, and GetPage keeps it.
    CPDWbPage* pPage = m_pDoc->GetPage(0, 0);
    ASSERT_NE(pPage, nullptr);
    EXPECT_EQ(pPage->GetPageNo(), 0);
    EXPECT_EQ(pPage->GetObjectTableCount(), 1);
    EXPECT_EQ(m_pDoc->GetPage(0, 0), pPage);
    EXPECT_EQ(m_pDoc->GetWorkingPage(), pPage);
    EXPECT_EQ(m_view.requests.size(), 3u);

    // Object forwards reach the working page.
    auto* pDesc = new CPDFontDesc;
    const DWORD dwID = m_pDoc->AddObject(pDesc, PD_OBJSET_FONTDESC, 0, nullptr);
    EXPECT_EQ(m_pDoc->GetObjectByID(dwID, nullptr), pPage->GetObjectByID(dwID));
    EXPECT_TRUE(m_pDoc->DeleteObjectByID(dwID, nullptr));
    EXPECT_EQ(m_pDoc->GetObjectByID(dwID, pPage), nullptr);

    m_pDoc->m_nCurPagePos = -1;
    EXPECT_EQ(m_pDoc->GetFocusPage(), m_pDoc->GetInfoPage());
}

// A negative page number, one past the count, or any page of a count with
// its top bit set loads nothing, asks the session for nothing and has no
// rotation.
TEST_F(PDDocumentPagesTest, PageNumbersTheDocumentDoesNotHaveAreRefused)
{
    ASSERT_EQ(Deliver(100, PageRecord(*m_pDoc, 0)), 1);
    const struct Case {
        const char* name;
        int page;
        DWORD count;
    } kCases[] = {
        {"negative", -1, 3},
        {"the lowest int", INT32_MIN, 3},
        {"past the count", 3, 3},
        {"count of all ones", 0, 0xFFFFFFFF},
        {"count with the top bit", 0, 0x80000000},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_pDoc->SetPageCount(c.count);
        EXPECT_EQ(nullptr, m_pDoc->LoadPage(c.page, 0));
        EXPECT_EQ(nullptr, m_pDoc->GetPage(c.page, 0));
        std::unique_ptr<CPDWbPageHeader> pHeader(m_pDoc->LoadPageHeader(c.page));
        EXPECT_EQ(nullptr, pHeader);
        EXPECT_EQ(65535, m_pDoc->GetPageRotationDegreeByPageID(c.page));
        EXPECT_FALSE(m_pDoc->SetPageRotationDegreeByPageID(c.page, 90));
        EXPECT_EQ(nullptr, m_pDoc->GetCurrentPage());
        EXPECT_TRUE(m_view.requests.empty());
    }
    m_pDoc->SetPageCount(3);
    EXPECT_NE(nullptr, m_pDoc->LoadPage(0, 0));
}

TEST_F(PDDocumentPagesTest, RotationIsKeptInTheStoredHeader)
{
    ASSERT_EQ(Deliver(101, PageRecord(*m_pDoc, 1)), 1);
    EXPECT_EQ(m_pDoc->GetPageRotationDegreeByPageID(3), 65535);
    EXPECT_EQ(m_pDoc->GetPageRotationDegreeByPageID(2), 65535);
    EXPECT_EQ(m_pDoc->GetPageRotationDegreeByPageID(1), 0);
    EXPECT_TRUE(m_pDoc->SetPageRotationDegreeByPageID(1, 270));
    EXPECT_EQ(m_pDoc->GetPageRotationDegreeByPageID(1), 270);
    ASSERT_NE(m_pDoc->LoadPage(1, 0), nullptr);
    EXPECT_EQ(m_pDoc->GetCurrentPage()->GetPDPageHeader()->GetDocumentRotationDegree(), 270);
    // The current page's own header answers; the stored page keeps its size.
    EXPECT_TRUE(m_pDoc->SetPageRotationDegreeByPageID(1, 90));
    EXPECT_EQ(m_pDoc->GetPageRotationDegreeByPageID(1), 90);
    EXPECT_EQ(m_pDoc->GetCurrentPage()->GetObjectTableCount(), 1);
    EXPECT_FALSE(m_pDoc->SetPageRotationDegreeByPageID(3, 90));
}

// A record the page file cannot take (the file size limit reached) links
// nothing to it: the chain still ends at the record before, and the block
// is filed once it can be.
TEST_F(PDDocumentPagesTest, ARecordThePageFileCannotTakeLeavesTheChainAsItWas)
{
    ASSERT_EQ(Deliver(100, PageRecord(*m_pDoc, 0)), 1);
    const size_t nFirst = OXTestReadFile(m_pDoc->GetTempPgxFileName()).size();
    {
        const PDTestFileSizeLimit limit(nFirst + 8);
        EXPECT_EQ(Deliver(101, PageRecord(*m_pDoc, 1)), 0);
    }
    EXPECT_FALSE(m_pDoc->IsPageReady(1));
    std::unique_ptr<CPDWbPageHeader> pFirst(m_pDoc->LoadPageHeader(0));
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(pFirst->GetNextPageOffset(), -1);

    ASSERT_EQ(Deliver(101, PageRecord(*m_pDoc, 1)), 1);
    pFirst.reset(m_pDoc->LoadPageHeader(0));
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(pFirst->GetNextPageOffset(), m_pDoc->GetPageOffset(1));
    EXPECT_TRUE(m_pDoc->IsPageReady(1));

    // A page file whose end a record would take past the 32-bit offsets
    // (its bytes a hole up to there) takes none.
    const std::string pages = m_pDoc->GetTempPgxFileName();
    const off_t nNearlyFull = INT32_MAX - 16;
    ASSERT_EQ(truncate(pages.c_str(), nNearlyFull), 0);
    EXPECT_EQ(Deliver(102, PageRecord(*m_pDoc, 2)), 0);
    EXPECT_FALSE(m_pDoc->IsPageReady(2));
    struct stat st = {};
    ASSERT_EQ(stat(pages.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, nNearlyFull);
    pFirst.reset(m_pDoc->LoadPageHeader(1));
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(pFirst->GetNextPageOffset(), -1);
}

// A stored header that would not keep its size when written again is left
// as it is: the turn is not stored, and the body behind the header
// stays whole.
TEST_F(PDDocumentPagesTest, ARotationThatWouldResizeTheStoredHeaderLeavesTheRecord)
{
    ASSERT_EQ(Deliver(101, PageRecord(*m_pDoc, 1)), 1);
    std::vector<uint8_t> record;
    ASSERT_NO_FATAL_FAILURE(GappedRecord(*m_pDoc, 1, true, record));
    const std::string pages = m_pDoc->GetTempPgxFileName();
    ASSERT_TRUE(OXTestWriteFile(pages, record.data(), record.size()));

    EXPECT_TRUE(m_pDoc->SetPageRotationDegreeByPageID(1, 90));
    EXPECT_EQ(record, OXTestReadFile(pages));
    EXPECT_EQ(m_pDoc->GetPageRotationDegreeByPageID(1), 0);
    ASSERT_NE(m_pDoc->LoadPage(1, 0), nullptr);
    EXPECT_EQ(m_pDoc->GetCurrentPage()->GetObjectTableCount(), 1);
}

// The shown page still loading when its block arrives turned: the layout
// is asked for again, so the fit is worked out for the turned page.
TEST_F(PDDocumentPagesTest, TheShownPageArrivingTurnedIsLaidOutAgain)
{
    ViewerAppDouble app;
    app.m_pActiveDoc = m_pDoc.get();
    m_pDoc->SetApp(&app);
    m_pDoc->m_nCurPagePos = 2;
    ASSERT_NE(m_pDoc->LoadPage(2, 0), nullptr);
    ASSERT_NE(m_pDoc->GetCurrentPageNo(), 2);
    m_pDoc->GetPageOffsetItem(2)->pPageHeader->SetDocumentRotationDegree(90);
    ASSERT_EQ(Deliver(102, PageRecord(*m_pDoc, 2)), 1);
    int nLayouts = 0;
    for (const auto& cmd : app.commands)
        nLayouts += cmd.first == PD_CMD_LAYOUT_PAGE;
    EXPECT_EQ(nLayouts, 1);
    // A page arriving that is not shown asks for no layout.
    app.commands.clear();
    m_pDoc->GetPageOffsetItem(1)->pPageHeader->SetDocumentRotationDegree(90);
    ASSERT_EQ(Deliver(101, PageRecord(*m_pDoc, 1)), 1);
    for (const auto& cmd : app.commands)
        EXPECT_NE(cmd.first, PD_CMD_LAYOUT_PAGE);

    // Not synchronised, the loading object is the focus page's: turning
    // the session's page leaves it, and turning the focus page reaches it.
    m_pDoc->m_bSynchronize = 0;
    m_pDoc->m_nFocusPagePos = 0;
    ASSERT_NE(m_pDoc->GetFocusPage(), nullptr);
    ASSERT_EQ(m_pDoc->GetCurrentPageNo(), PD_PAGE_LOADING);
    const int nBefore = m_pDoc->GetCurrentPage()->GetPDPageHeader()->GetDocumentRotationDegree();
    app.commands.clear();
    ASSERT_TRUE(m_pDoc->SetPageRotationDegreeByPageID(2, 180));
    EXPECT_EQ(m_pDoc->GetCurrentPage()->GetPDPageHeader()->GetDocumentRotationDegree(), nBefore);
    for (const auto& cmd : app.commands)
        EXPECT_NE(cmd.first, PD_CMD_LAYOUT_PAGE);
    ASSERT_TRUE(m_pDoc->SetPageRotationDegreeByPageID(0, 270));
    EXPECT_EQ(m_pDoc->GetCurrentPage()->GetPDPageHeader()->GetDocumentRotationDegree(), 270);
    nLayouts = 0;
    for (const auto& cmd : app.commands)
        nLayouts += cmd.first == PD_CMD_LAYOUT_PAGE;
    EXPECT_EQ(nLayouts, 1);
    m_pDoc->SetApp(&m_app);
}

// A sharing table that cannot be stored (its file cannot be had) leaves
// its entry waiting, and the same block stores it once the file can be had.
TEST_F(PDDocumentPagesTest, ASharingTableThatCannotBeStoredStaysWaiting)
{
    auto* pEntry = new tagPDSharingObjectTableDataBlockItem;
    pEntry->nObjectTableID = 0;
    pEntry->dwEntityID = 200;
    m_pDoc->AddSharingObjectTableDataBlockItem(pEntry);
    std::unique_ptr<CPDObjectTable> pTable(PDTestFontDescTable(*m_pDoc, PD_OBJSET_SHARING, 0, 0x80000000u, 3));
    CPDMemArchive ar;
    pTable->SerializeToArchive(ar, PD_POLICY_DOCUMENT);
    const std::string strShared = m_pDoc->GetTempFileName();
    ASSERT_EQ(mkdir(strShared.c_str(), 0700), 0);
    EXPECT_EQ(Deliver(200, PDTestBytes(ar)), 0);
    EXPECT_FALSE(m_pDoc->IsSharingObjectTableDataBlockReady(0, 200));
    EXPECT_EQ(m_pDoc->GetSharingObjectTableCount(), 0);
    ASSERT_EQ(rmdir(strShared.c_str()), 0);
    EXPECT_EQ(Deliver(200, PDTestBytes(ar)), 1);
    EXPECT_TRUE(m_pDoc->IsSharingObjectTableDataBlockReady(0, 200));
    EXPECT_EQ(m_pDoc->GetSharingObjectTableCount(), 1);
}

TEST_F(PDDocumentPagesTest, SharingTableBlocksAreFiledOrLeftWaiting)
{
    // Page 1 refers to table 0.
    m_pDoc->GetPageOffsetItem(1)->pPageHeader->AddRefSharingObjectTableID(0);
    for (uint16_t nID : {0, 1}) {
        auto* p = new tagPDSharingObjectTableDataBlockItem;
        p->nObjectTableID = nID;
        p->dwEntityID = 200u + nID;
        m_pDoc->AddSharingObjectTableDataBlockItem(p);
    }
    EXPECT_FALSE(m_pDoc->IsSharingObjectTableDataBlockReady());
    EXPECT_EQ(m_pDoc->GetSharingObjectTableDataBlockItemEntityID(1), 201u);
    EXPECT_EQ(m_pDoc->GetSharingObjectTableDataBlockItemEntityID(7), 0u);

    CPDObjectTable table;
    table.SetDocument(m_pDoc.get());
    table.SetObjectSet(PD_OBJSET_SHARING);
    table.SetObjectTableID(0);
    // A font of the table with its description beside it.
    const std::vector<uint8_t> pfr = PfrLoadSeed("lower");
    ASSERT_FALSE(pfr.empty());
    auto* pDesc = new CPDFontDesc;
    pDesc->SetPDDocument(m_pDoc.get());
    pDesc->SetObjectID(0x80000000u | 2);
    pDesc->SetFaceName(L"Sans");
    CPDWordArray aSubset;
    for (uint16_t c = 'a'; c <= 'z'; ++c)
        aSubset.Add(c);
    pDesc->SetSubset(aSubset);
    table.AddObject(pDesc);
    auto* pFont = new CPDFont;
    pFont->SetPDDocument(m_pDoc.get());
    pFont->SetObjectID(0x80000000u | 1);
    pFont->SetPDFontStru({0, 0x80000000u | 2});
    pFont->SetPDFontExtraData(pfr.data(), static_cast<uint32_t>(pfr.size()));
    table.AddObject(pFont);
    CPDMemArchive ar;
    table.SerializeToArchive(ar, PD_POLICY_DOCUMENT);

    // Damaged bytes, or a table of page objects, leave the table waiting.
    EXPECT_EQ(Deliver(200, {1, 2, 3}), 0);
    std::unique_ptr<CPDObjectTable> pPageTable(PDTestFontDescTable(*m_pDoc, PD_OBJSET_FONTDESC, 0, 0, 5));
    CPDMemArchive arPage;
    pPageTable->SerializeToArchive(arPage, PD_POLICY_DOCUMENT);
    EXPECT_EQ(Deliver(200, PDTestBytes(arPage)), 0);
    EXPECT_EQ(m_pDoc->GetSharingObjectTableCount(), 0);
    EXPECT_FALSE(m_pDoc->IsHoldOnCBServer(0));
    ASSERT_EQ(Deliver(200, PDTestBytes(ar)), 1);
    EXPECT_TRUE(m_pDoc->IsSharingObjectTableDataBlockReady(0, 200));
    EXPECT_TRUE(m_pDoc->IsHoldOnCBServer(0));
    EXPECT_FALSE(m_pDoc->IsSharingObjectTableDataBlockReady());
    ASSERT_EQ(m_pDoc->GetSharingObjectTableCount(), 1);
    // The table's font was merged once, though two blocks came in: one
    // face, handed to the font space as one stream.
    EXPECT_EQ(m_pDoc->GetRuntimeFont().GetModuleCount(), 1);
    ASSERT_NE(m_pDoc->GetFFSpaceIfAny(), nullptr);
    EXPECT_EQ(m_pDoc->GetFFSpaceIfAny()->GetStreamCount(), 1);
    EXPECT_TRUE(m_pDoc->MergeFontForConvert());

    // The table belongs to page 1, which refers to it.
    EXPECT_FALSE(m_pDoc->BelongToCurrentPage(200));
    ASSERT_NE(m_pDoc->LoadPage(0, 1), nullptr);
    m_pDoc->m_nCurPagePos = 1;
    m_pDoc->m_nFocusPagePos = 1;
    EXPECT_TRUE(m_pDoc->BelongToCurrentPage(200));
    EXPECT_TRUE(m_pDoc->BelongToCurrentPage(101));
    EXPECT_FALSE(m_pDoc->BelongToCurrentPage(201));
    EXPECT_TRUE(m_pDoc->BelongToFocusPage(200));
    m_pDoc->m_nFocusPagePos = -1;
    EXPECT_TRUE(m_pDoc->BelongToFocusPage(12345));
    EXPECT_TRUE(m_pDoc->ClearAllSharingObjectTableDataBlockItems());
    EXPECT_EQ(m_pDoc->GetSharingObjectTableDataBlockItemCount(), 0);
}

TEST_F(PDDocumentPagesTest, FocusPageArrivalNotifiesTheViewsOnce)
{
    struct NoticeView : CPDView {
        NoticeView() : CPDView(nullptr) { m_nViewType = PD_VIEW_WB; }
        int OnDocNotify(WPARAM w, LPARAM l) override
        {
            notices.push_back({static_cast<int>(w), static_cast<int>(l)});
            return 0;
        }
        std::vector<std::pair<int, int>> notices;
    } view;
    m_pDoc->AddView(&view);
    m_pDoc->m_nFocusPagePos = 2;
    ASSERT_EQ(Deliver(100, PageRecord(*m_pDoc, 0)), 1);
    EXPECT_TRUE(view.notices.empty());
    ASSERT_EQ(Deliver(102, PageRecord(*m_pDoc, 2)), 1);
    EXPECT_EQ(view.notices, (std::vector<std::pair<int, int>>{{10043, 2}}));
    m_pDoc->RemoveView(&view);
}

// During a replay a block of the current page has its snapshot dropped, and
// for a timeline page the views are asked to repaint (its animation's frames
// have nothing to draw over until the page is drawn again); other pages'
// blocks leave it.
TEST_F(PDDocumentPagesTest, ReplayedArrivalRedrawsTheCurrentPage)
{
    struct NoticeView : CPDView {
        NoticeView() : CPDView(nullptr) { m_nViewType = PD_VIEW_WB; }
        int OnDocNotify(WPARAM w, LPARAM) override
        {
            notices.push_back(static_cast<int>(w));
            return 0;
        }
        std::vector<int> notices;
    } view;
    m_pDoc->AddView(&view);
    auto* pPage = new CPDWbPage(m_pDoc.get());
    pPage->SetPageNo(1);
    m_pDoc->SetCurrentPage(pPage, 0);
    m_pDoc->m_nCurPagePos = 1;
    pPage->SetCurrentSnapShot(77, 0);
    ASSERT_EQ(Deliver(100, PageRecord(*m_pDoc, 0)), 1);
    EXPECT_EQ(pPage->GetCurrentSnapShot(), 77u) << "another page's block";
    ASSERT_EQ(Deliver(101, PageRecord(*m_pDoc, 1)), 1);
    EXPECT_EQ(pPage->GetCurrentSnapShot(), 77u) << "not replaying";
    m_view.m_bReplay = 1;
    EXPECT_EQ(Deliver(999, PageRecord(*m_pDoc, 1)), 0);
    EXPECT_EQ(pPage->GetCurrentSnapShot(), 77u) << "nothing filed";
    ASSERT_EQ(Deliver(102, PageRecord(*m_pDoc, 2)), 1);
    EXPECT_EQ(pPage->GetCurrentSnapShot(), 77u);
    EXPECT_EQ(std::count(view.notices.begin(), view.notices.end(), int(PD_NOTIFY_REPAINT)), 0);
    // A page block of the current page, once more under a new entity.
    m_pDoc->GetPageOffsetItem(1)->dwEntityID = 201;
    m_pDoc->GetPageOffsetItem(1)->bReady = 0;
    ASSERT_EQ(Deliver(201, PageRecord(*m_pDoc, 1)), 1);
    EXPECT_EQ(pPage->GetCurrentSnapShot(), 0u);
    EXPECT_EQ(std::count(view.notices.begin(), view.notices.end(), int(PD_NOTIFY_REPAINT)), 0)
        << "a page without a timeline is drawn again when it is next painted";
    // A timeline page has the views repaint it.
    PDRecordingTimeLine timeline;
    const PDLentTimeLine lent(pPage, &timeline);
    m_pDoc->GetPageOffsetItem(1)->dwEntityID = 202;
    m_pDoc->GetPageOffsetItem(1)->bReady = 0;
    ASSERT_EQ(Deliver(202, PageRecord(*m_pDoc, 1)), 1);
    EXPECT_EQ(std::count(view.notices.begin(), view.notices.end(), int(PD_NOTIFY_REPAINT)), 1);
    m_pDoc->RemoveView(&view);
}

// The focus page hears of the view going full screen: its timeline makes
// its timer again.
TEST_F(PDDocumentPagesTest, TheFocusPageIsToldOfFullScreen)
{
    struct TimerTimeLine : PDRecordingTimeLine {
        uint32_t CreateTimer() override
        {
            ++timers;
            return 0;
        }
        int timers = 0;
    } timeline;
    ASSERT_EQ(Deliver(101, PageRecord(*m_pDoc, 1)), 1);
    m_pDoc->m_nCurPagePos = 1;
    m_pDoc->m_nFocusPagePos = 1;
    CPDWbPage* pPage = m_pDoc->GetFocusPage();
    ASSERT_NE(nullptr, pPage);
    ASSERT_EQ(1, pPage->GetPageNo());
    const PDLentTimeLine lent(pPage, &timeline);
    m_pDoc->FullScreenNotify(1);
    EXPECT_EQ(1, timeline.timers);
    EXPECT_EQ(pPage, m_pDoc->GetCurrentPage());
}

// Once the shown document's focus page is complete, the animation that
// waited for it is replayed by the page view.
TEST_F(PDDocumentPagesTest, CompleteFocusPageReplaysItsWaitingAnimation)
{
    struct AnimView : CPDView {
        AnimView() : CPDView(nullptr) { m_nViewType = PD_VIEW_WB; }
        void OnAnimEventReceive(int nPageNo, int nEvent, CPDAnimContextBase*, LPARAM) override
        {
            events.push_back({nPageNo, nEvent});
        }
        std::vector<std::pair<int, int>> events;
    } view;
    m_pDoc->AddView(&view);
    view.SetMasterDoc(m_pDoc.get());
    CPDAnimContext context;
    for (int n : {1, 2}) {
        context.SetPageNo(n);
        m_pDoc->OnAnimEventReceive(n, 20, &context, 0, 1);
    }
    m_pDoc->m_nFocusPagePos = 2;
    ASSERT_EQ(Deliver(102, PageRecord(*m_pDoc, 2)), 1);
    EXPECT_TRUE(view.events.empty()) << "not the shown document";
    m_app.m_pActiveDoc = m_pDoc.get();
    // A sharing table still missing holds the replay back.
    auto* pTable = new tagPDSharingObjectTableDataBlockItem{7, 300, 0};
    ASSERT_TRUE(m_pDoc->AddSharingObjectTableDataBlockItem(pTable));
    ASSERT_EQ(Deliver(100, PageRecord(*m_pDoc, 0)), 1);
    EXPECT_TRUE(view.events.empty());
    m_pDoc->ClearAllSharingObjectTableDataBlockItems();
    ASSERT_EQ(Deliver(101, PageRecord(*m_pDoc, 1)), 1);
    EXPECT_EQ(view.events, (std::vector<std::pair<int, int>>{{2, PD_ANIM_EVENT_REPLAY}}));
    EXPECT_FALSE(m_pDoc->IsNotPlayedPage(2));
    EXPECT_TRUE(m_pDoc->IsNotPlayedPage(1));
    m_app.m_pActiveDoc = nullptr;
    m_pDoc->RemoveView(&view);
}

TEST_F(PDDocumentPagesTest, ClearingSharedDataCancelsOnlyWhatOthersOpened)
{
    auto* p = new tagPDSharingObjectTableDataBlockItem;
    p->dwEntityID = 300;
    m_pDoc->AddSharingObjectTableDataBlockItem(p);

    m_pDoc->ClearCommSharedData();
    EXPECT_EQ(m_view.calls, (std::vector<std::string>{"clear 100", "clear 101", "clear 102", "clear 300"}));
    m_view.calls.clear();
    m_pDoc->m_bOpenedByMe = 0;
    m_pDoc->ClearCommSharedData();
    EXPECT_EQ(m_view.calls.size(), 8u);
    EXPECT_EQ(m_view.calls[0], "cancel 100");
    m_view.calls.clear();
    m_pDoc->ClearAllCommSharedData();
    EXPECT_EQ(m_view.calls, (std::vector<std::string>{"cancel all", "clear all"}));
    m_view.calls.clear();
    m_view.m_bRecord = 1;
    m_pDoc->ClearAllCommSharedData();
    EXPECT_EQ(m_view.calls, std::vector<std::string>{"cancel all"});
}

TEST_F(PDDocumentPagesTest, CommandsSessionControlAndSmallOperations)
{
    struct PageView : CPDView {
        explicit PageView(int nType = PD_VIEW_WB) : CPDView(nullptr) { m_nViewType = nType; }
        int OnDocNotify(WPARAM w, LPARAM l) override
        {
            notices.push_back({static_cast<int>(w), static_cast<long>(l)});
            return 0;
        }
        std::vector<std::pair<int, long>> notices;
    } view;
    m_pDoc->AddView(&view);
    m_pDoc->SetPathName(L"/tmp/shared.dkx");
    m_pDoc->m_nRefreshPage = 4;
    EXPECT_TRUE(m_pDoc->HandleCommand(PD_CMD_NEW_DOCUMENT, 0x20000));
    EXPECT_EQ(m_pDoc->m_nCurPagePos, 0);
    EXPECT_EQ(m_pDoc->m_nFocusPagePos, 0);
    EXPECT_EQ(m_pDoc->m_nRefreshPage, -1);
    EXPECT_EQ(std::wstring(m_pDoc->GetPathName()), L"");
    EXPECT_EQ(view.notices, (std::vector<std::pair<int, long>>{{10013, 0x20000}}));
    // While recording the page view still hears of it, once.
    m_view.m_bRecord = 1;
    m_pDoc->NewDocument(0x30000);
    EXPECT_EQ(view.notices.size(), 2u);
    // Without a page view the other views hear of it all the same.
    m_pDoc->RemoveView(&view);
    PageView sorter(PD_VIEW_SORT);
    m_pDoc->AddView(&sorter);
    m_pDoc->NewDocument(0x40000);
    EXPECT_EQ(sorter.notices, (std::vector<std::pair<int, long>>{{10013, 0x40000}}));
    m_pDoc->RemoveView(&sorter);
    m_pDoc->AddView(&view);
    EXPECT_TRUE(m_pDoc->HandleCommand(PD_CMD_IGNORED_10313, 0));
    EXPECT_FALSE(m_pDoc->HandleCommand(PD_CMD_SESSION_CONTROL, 0));

    // The roster state reaches the network view only when it changes.
    m_view.calls.clear();
    EXPECT_EQ(m_pDoc->GetRosterState(), 3);
    m_pDoc->m_bEnableAnimation = 0;
    m_pDoc->SetPresenter(1);
    EXPECT_TRUE(m_pDoc->IsPresenter());
    EXPECT_EQ(m_pDoc->m_bEnableAnimation, 1);
    m_pDoc->SetCanDo(1, 0x6, 1);
    EXPECT_TRUE(m_pDoc->CanDo(1, 0x4));
    EXPECT_FALSE(m_pDoc->CanDo(0, 0x4));
    m_pDoc->UpdateSessionCtrlInfo();
    EXPECT_EQ(view.notices.back().first, 10022);

    m_pDoc->NewInfoPage();
    ASSERT_NE(m_pDoc->GetInfoPage(), nullptr);
    EXPECT_EQ(m_pDoc->GetInfoPage()->GetPageNo(), PD_PAGE_INFO);
    const tagPDRect rc = {0, 0, 100, 50};
    EXPECT_TRUE(m_pDoc->ZpSetFrameSize(&rc));
    EXPECT_FALSE(m_pDoc->ZpSetFrameSize(&rc));
    EXPECT_FALSE(m_pDoc->ZpSetFrameSize(nullptr));
    m_app.commands.clear();
    m_pDoc->HandleSetAppType(1);
    EXPECT_TRUE(m_pDoc->IsPresentation());
    EXPECT_EQ(m_app.commands, (std::vector<std::pair<int, long>>{{PD_CMD_SET_CMD_SET, 1}}));
    m_pDoc->SetFit(2);
    EXPECT_EQ(m_pDoc->GetFit(), 2);
    // The remaining advance reaches the application as the count it is,
    // also one past the signed range.
    m_pDoc->AdjustAdvanceRemaining(5);
    m_pDoc->AdjustAdvanceRemaining(0x80000005u);
    EXPECT_EQ(m_app.advances,
              (std::vector<std::pair<CPDDocument*, int64_t>>{{m_pDoc.get(), 5}, {m_pDoc.get(), int64_t(0x80000005u)}}));
    EXPECT_FALSE(m_pDoc->IsDocEmbedded());
    m_pDoc->RemoveView(&view);
}

// What the document does not do answers as it should and changes nothing;
// the clipboard export and the thumbnail clean-up are traced.
TEST_F(PDDocumentPagesTest, OperationsThisModuleDoesNotDo)
{
    const std::string export_line = "Export current page to clipboard";
    const size_t nTraced = PDTestModuleTrace().size();
    EXPECT_EQ(m_pDoc->ExportCurrentPageToClipboard(), nullptr) << "no current page";
    ASSERT_EQ(Deliver(100, PageRecord(*m_pDoc, 0)), 1);
    CPDWbPage* pPage = m_pDoc->LoadPage(0, 0);
    ASSERT_NE(pPage, nullptr);
    EXPECT_EQ(m_pDoc->ExportCurrentPageToClipboard(), pPage);
    pPage->SetPageNo(PD_PAGE_INFO);
    EXPECT_EQ(m_pDoc->ExportCurrentPageToClipboard(), nullptr) << "the information page";
    pPage->SetPageNo(0);
    EXPECT_EQ(PDTestCountLine(PDTestModuleTrace(), export_line, nTraced), 3u);

    wchar_t name[4] = L"abc";
    EXPECT_FALSE(m_pDoc->IsThumbnailImageFileExist(name, 0));
    EXPECT_EQ(name[0], 0);
    EXPECT_EQ(name[1], L'b');
    EXPECT_FALSE(m_pDoc->IsThumbnailImageFileExist(nullptr, 0));
    EXPECT_EQ(m_pDoc->SetStdDC(HDC(42)), HDC(42));
    EXPECT_FALSE(m_pDoc->HasDKXEmbeddedObject());
    EXPECT_EQ(m_pDoc->GetFullScreenView(), nullptr);
    PDUTF16String strName = L"kept";
    DWORD dwID = 9;
    const bool kTrue[] = {m_pDoc->GetLargeObjectInfo(), m_pDoc->GetLargeObjectInfo(DWORD(1), strName),
                          m_pDoc->GetLargeObjectInfo(0, dwID, strName),
                          m_pDoc->SetLargeObjectInfo(1, strName),
                          m_pDoc->ClearAllTempFontFiles(),
                          m_pDoc->IsNormalZoomCurrentPage(),
                          m_pDoc->StealDocment(nullptr),
                          m_pDoc->OpenTempFileAsDoc(L"/nowhere.dkx"),
                          m_pDoc->OpenFileAsInfoDoc(L"/nowhere.dkx")};
    for (bool b : kTrue)
        EXPECT_TRUE(b);
    EXPECT_EQ(std::wstring(strName), L"kept");
    EXPECT_EQ(dwID, 9u);
    m_pDoc->HandleUserJoin(5);
    m_pDoc->HandleUserLeft(5);
    m_pDoc->UpdateSessionDataToRemote();
    m_pDoc->ClearUserAckInfo();
    m_pDoc->ReplaceTagText(L"tag", L"text");
    tagPDRect rc = {1, 2, 3, 4};
    m_pDoc->CalculateObjectRect(nullptr, &rc);
    EXPECT_EQ(rc.right, 3);
    m_pDoc->OnWbViewChange(nullptr);
    EXPECT_EQ(m_pDoc->GetCurrentPage(), pPage);
    EXPECT_EQ(pPage->GetObjectTableCount(), 1);
    EXPECT_TRUE(m_view.calls.empty());

    // A document with pages says so as it goes; one without says nothing.
    m_pDoc->SetDocID(0x4D0001);
    std::unique_ptr<CPDDocument> pEmpty(PDTestNewDocument(14));
    pEmpty->SetDocID(0x4E0001);
    pEmpty.reset();
    m_pDoc->RemoveView(&m_view);
    m_pDoc.reset();
    const std::string after = PDTestModuleTrace();
    for (const auto& c : {std::make_pair(std::string("ClearAllThumbnailImageFile(), DocID = 5046273"), true),
                          std::make_pair(std::string("ClearAllThumbnailImageFile(), DocID = 5111809"), false)}) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(after.find(OXTestHex(c.first.data(), c.first.size()), nTraced) != std::string::npos, c.second);
    }
}

// The whiteboard view's window is the application's page view window.
TEST_F(PDDocumentPagesTest, CurrentViewWindowIsTheApplicationsPageView)
{
    struct PageView : CPDView {
        PageView() : CPDView(nullptr) { m_nViewType = PD_VIEW_WB; }
    } view, other;
    struct WindowApp : ViewerAppDouble {
        CPDView* GetWbView() const override { return pView; }
        Window GetWbViewWindow() const override { return 0x2A00007; }
        CPDView* pView = nullptr;
    } app;
    m_pDoc->SetApp(&app);
    EXPECT_EQ(m_pDoc->GetCurrentViewWnd(), 0u) << "no whiteboard view";
    m_pDoc->AddView(&view);
    EXPECT_EQ(m_pDoc->GetCurrentView(), &view);
    app.pView = &other;
    EXPECT_EQ(m_pDoc->GetCurrentViewWnd(), 0u) << "not the application's page view";
    app.pView = &view;
    EXPECT_EQ(m_pDoc->GetCurrentViewWnd(), 0x2A00007u);
    m_pDoc->RemoveView(&view);
    m_pDoc->SetApp(&m_app);
}

// An information text goes through the current page to the text run that
// its entry names on that page: the page looks the run up by its id, as a
// run (type 5); an entry of another page is not looked at.
TEST_F(PDDocumentPagesTest, InformationTextsGoToTheirPagesRun)
{
    ASSERT_EQ(Deliver(100, PageRecord(*m_pDoc, 0)), 1);
    CPDWbPage* pPage = m_pDoc->LoadPage(0, 0);
    ASSERT_NE(pPage, nullptr);
    // The page's only object is a font description (type 37), not a run.
    const DWORD dwObject = pPage->GetObjectTableAt(0)->GetItemAt(0)->pObject->GetObjectID();
    m_pDoc->AddInfoTextItem({3, 0, dwObject, 1});
    m_pDoc->AddInfoTextItem({4, 0, dwObject, 0});
    const std::string line = "GetObjectByIDandType NOT match,pObject->GetObjectType() = " +
                             std::to_string(pPage->GetObjectTableAt(0)->GetItemAt(0)->pObject->GetObjectType()) +
                             ",dwObjectType = 5";
    const std::string hex = OXTestHex(line.data(), line.size());
    const size_t nTraced = PDTestModuleTrace().size();
    m_pDoc->ReplaceInfoItem(3, L"other page", 10);
    m_pDoc->ReplaceInfoItem(9, L"no entry", 8);
    EXPECT_EQ(PDTestModuleTrace().find(hex, nTraced), std::string::npos);
    m_pDoc->ReplaceInfoItem(4, L"this page", 9);
    EXPECT_NE(PDTestModuleTrace().find(hex, nTraced), std::string::npos);
}

// Loading another page leaves nothing to undo or redo; a turn of the shown
// page without a fit repaints the page view, with a fit the layout does.
TEST_F(PDDocumentPagesTest, LoadingEmptiesTheStacksAndATurnRepaintsWithoutAFit)
{
    ASSERT_EQ(Deliver(100, PageRecord(*m_pDoc, 0)), 1);
    ASSERT_NE(m_pDoc->LoadPage(0, 0), nullptr);
    m_pDoc->PushPageRotationToUndoStack(0, 90);
    m_pDoc->PushPageRotationToUndoStack(0, 180);
    auto* pRedo = new tagPDObjStackItem;
    pRedo->Act = PDActRotatePage;
    pRedo->nPagePos = 0;
    ASSERT_TRUE(m_pDoc->m_redoStack.Push(pRedo));
    ASSERT_TRUE(m_pDoc->CanUndo());
    ASSERT_TRUE(m_pDoc->CanRedo());
    ASSERT_NE(m_pDoc->LoadPage(1, 0), nullptr);
    EXPECT_FALSE(m_pDoc->CanUndo());
    EXPECT_FALSE(m_pDoc->CanRedo());

    struct PageView : CPDView {
        PageView() : CPDView(nullptr) { m_nViewType = PD_VIEW_WB; }
        void InvalidateClient(const tagPDRect16* pRect, BOOL bAtonce) override
        {
            repaints.push_back(pRect == nullptr && !bAtonce);
        }
        std::vector<bool> repaints;
    } view;
    struct ShowingApp : ViewerAppDouble {
        CPDView* GetWbView() const override { return pView; }
        CPDView* pView = nullptr;
    } app;
    app.pView = &view;
    app.m_pActiveDoc = m_pDoc.get();
    m_pDoc->SetApp(&app);
    ASSERT_NE(m_pDoc->LoadPage(0, 0), nullptr);
    struct Case {
        int32_t nFit;
        size_t nRepaints;
    } const kCases[] = {{1, 0}, {2, 0}, {0, 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.nFit);
        view.repaints.clear();
        app.commands.clear();
        m_pDoc->m_ZoomContext.m_lFitToWindow = c.nFit;
        ASSERT_TRUE(m_pDoc->SetPageRotationDegreeByPageID(0, 90));
        ASSERT_EQ(app.commands.size(), 1u);
        EXPECT_EQ(app.commands[0].first, PD_CMD_LAYOUT_PAGE);
        EXPECT_EQ(view.repaints, std::vector<bool>(c.nRepaints, true));
    }
    // A page not shown is not repainted.
    view.repaints.clear();
    ASSERT_TRUE(m_pDoc->SetPageRotationDegreeByPageID(1, 90));
    EXPECT_TRUE(view.repaints.empty());
    m_pDoc->SetApp(&m_app);
}

TEST(PDDocumentRoster, TheNetworkViewMirrorsTheRosterState)
{
    PDTestUseHome();
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    SessionViewDouble view;
    pDoc->AddView(&view);
    pDoc->SetRosterState(3);
    pDoc->SetRosterState(5);
    pDoc->SetRosterState(5);
    EXPECT_EQ(pDoc->GetRosterState(), 5);
    EXPECT_EQ(view.calls, std::vector<std::string>{"roster 5"});
    pDoc->RemoveView(&view);
}

TEST_F(PDDocumentPagesTest, PageRecordBuiltInPythonLoadsAndWritesBackUnchanged)
{
    std::string hex;
    ASSERT_EQ(OXTestRun("python3 " + std::string(DOCSHARE_MODEL_TEST_DIR) + "/page_hi_record.py", &hex), 0)
        << "python3 is needed";
    while (!hex.empty() && (hex.back() == '\n' || hex.back() == '\r'))
        hex.pop_back();
    std::vector<uint8_t> record;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        record.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    ASSERT_EQ(record.size(), 85u + 23u + 13u);
    // 8-bit text converts through the module's converter.
    LoadIconv();

    // Read on its own and written back.
    CPDWbPage page(m_pDoc.get());
    CPDMemArchive in(record.data(), static_cast<DWORD>(record.size()), 0);
    ASSERT_EQ(page.SerializeFromArchive(in, PD_POLICY_CURRENT), 1);
    EXPECT_EQ(page.GetPDPageHeader()->GetHeaderSize(), 85);
    auto* pString = dynamic_cast<CPDStringObject*>(page.GetObjectByID(1));
    ASSERT_NE(pString, nullptr);
    ASSERT_NE(pString->GetPDString(), nullptr);
    EXPECT_EQ(std::wstring(pString->GetPDString()), L"Hi");
    CPDMemArchive out;
    page.SerializeToArchive(out, PD_POLICY_CURRENT);
    EXPECT_EQ(PDTestBytes(out), record);

    // Arrived as page 0's block: loaded from the page file, and handed out
    // again as the same bytes.
    ASSERT_EQ(Deliver(100, record), 1);
    CPDWbPage* pLoaded = m_pDoc->LoadPage(0, 0);
    ASSERT_NE(pLoaded, nullptr);
    pString = dynamic_cast<CPDStringObject*>(pLoaded->GetObjectByID(1));
    ASSERT_NE(pString, nullptr);
    EXPECT_EQ(std::wstring(pString->GetPDString()), L"Hi");
    std::unique_ptr<CPDDataBlock> pBlock(m_pDoc->GetPageContentDataBlock(0));
    ASSERT_NE(pBlock, nullptr);
    std::vector<uint8_t> back(pBlock->GetSize());
    pBlock->Read(0, back.data(), pBlock->GetSize());
    EXPECT_EQ(back, record);
}
