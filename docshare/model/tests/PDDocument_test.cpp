// The document: its application, its page-offset table and fit mode, the
// shared-object file and its chain, temporary files and the run's folder of
// them, and the record and capture state.
#include "docshare/object/PDArchive.h"
#include "docshare/model/PDDocument.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/object/PDStringObject.h"
#include "docshare/object/PDTempFile.h"
#include "docshare/object/PDUnrecog.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/tests/PDAppDouble.h"
#include "docshare/model/tests/PDModelDoubles.h"
#include "docshare/model/DvRemoteView.h"
#include "testing/CmAllocationCounter.h"
#include "testing/TestScopedEnv.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// A network view that records what the document announces.
class RecordingRemoteView : public CDvRemoteView {
public:
    DWORD GetUserId() override { return 77; }
    bool RequestDocDataFirst(DWORD, uint16_t nPageNo) override
    {
        requests.push_back(nPageNo);
        return true;
    }
    int CancelRequestSharedData(DWORD) override { return 0; }
    void CancelAllRequestSharedData(DWORD) override {}
    void ClearCommSharedData(DWORD) override {}
    int ClearAllCommSharedData(DWORD) override { return 0; }
    int RVN2OnNewDocument(CPDDocument*, uint8_t) override
    {
        ++documents;
        return 1;
    }
    int RVN2OnNewPage(CPDDocument*, uint32_t dwPageID, uint8_t) override
    {
        pages.push_back(static_cast<int>(dwPageID));
        return static_cast<int>(dwPageID) != failPage;
    }
    void OnNewDocument(DWORD) override {}
    int SetRosterState(int32_t) override { return 1; }

    std::vector<int> requests;
    std::vector<int> pages;
    int documents = 0;
    int failPage = -1;
};

tagPDPageOffsetItem* NewEntry(uint16_t nPageNo, uint16_t nWidth, uint16_t nHeight, bool bHeader)
{
    auto* p = new tagPDPageOffsetItem;
    p->nPageNo = nPageNo;
    p->rtPageFrame = {0, 0, nWidth, nHeight};
    if (bHeader)
        p->pPageHeader = new CPDWbPageHeader;
    return p;
}

CPDObjectTable* NewSharedTable(CPDDocument& oDoc, uint16_t nID, uint16_t nFirstCode)
{
    return PDTestFontDescTable(oDoc, PD_OBJSET_SHARING, nID, 0x80000000u, nFirstCode);
}

int32_t DocTestLE32(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<int32_t>(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
                                uint32_t(b[at + 3]) << 24);
}

std::vector<uint8_t> DocTestFile(const std::string& strPath)
{
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(strPath.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF)
            bytes.push_back(static_cast<uint8_t>(c));
        std::fclose(f);
    }
    return bytes;
}

class PDDocumentTest : public ::testing::Test {
protected:
    void SetUp() override { PDTestUseHome(); }
    std::unique_ptr<CPDDocument> m_pDoc{PDTestNewDocument(14)};
};

}  // namespace

TEST_F(PDDocumentTest, PageOffsetTableAndFitModeFromTheFirstPage)
{
    EXPECT_EQ(m_pDoc->GetRemoteView(), nullptr);
    EXPECT_EQ(m_pDoc->GetUserId(), 0u);
    EXPECT_EQ(m_pDoc->GetCurrentPageNo(), -2);
    EXPECT_TRUE(m_pDoc->IsPageReady(-1));
    EXPECT_FALSE(m_pDoc->IsPageReady(0));

    m_pDoc->AddPageOffsetItem(NewEntry(0, 15840, 12240, true));
    EXPECT_EQ(m_pDoc->GetDocFitMode(), 1);
    m_pDoc->AddPageOffsetItem(NewEntry(1, 100, 100, false));
    EXPECT_FALSE(m_pDoc->IsPageReady(0));
    EXPECT_TRUE(m_pDoc->IsPageReady(1));
    m_pDoc->GetPageOffsetItem(0)->bReady = 1;
    m_pDoc->GetPageOffsetItem(0)->dwEntityID = 9;
    EXPECT_TRUE(m_pDoc->IsPageReady(0x10000));
    EXPECT_TRUE(m_pDoc->IsPageDataBlockReady(9));
    EXPECT_TRUE(m_pDoc->IsPageDataBlockExist(0, 9));
    EXPECT_FALSE(m_pDoc->IsPageDataBlockExist(1, 9));
    EXPECT_EQ(m_pDoc->GetPageOffset(5), -1);
    EXPECT_TRUE(m_pDoc->SetPageOffset(1, 400));
    EXPECT_EQ(m_pDoc->GetPageOffset(1), 400);
    EXPECT_EQ(m_pDoc->GetCurrentPageZoomContext(7), &m_pDoc->cCurrentZoomContext);

    // A page's new frame follows into its entry; on page 0 it re-derives the
    // fit mode (portrait and square give 2).
    CPDWbPage page(m_pDoc.get());
    page.SetPageFrame(100, 100);
    EXPECT_EQ(m_pDoc->GetDocFitMode(), 2);
    EXPECT_EQ(m_pDoc->GetPageOffsetItem(0)->rtPageFrame.right, 100);
    EXPECT_TRUE(m_pDoc->ClearAllPageOffsetItems());
    EXPECT_EQ(m_pDoc->GetPageOffsetItemCount(), 0);
}

TEST_F(PDDocumentTest, SharedObjectFileChainsItsTablesAndRefusesKnownIds)
{
    ASSERT_FALSE(m_pDoc->GetTempFileName().empty());
    EXPECT_NE(m_pDoc->GetTempFileName().find("/.torva/tmpfile/"), std::string::npos);
    EXPECT_FALSE(m_pDoc->IsTempFileExist());

    ASSERT_EQ(m_pDoc->SetRefSharingObjectTable(NewSharedTable(*m_pDoc, 0, 3)), 1);
    std::vector<uint8_t> file = DocTestFile(m_pDoc->GetTempFileName());
    ASSERT_GT(file.size(), 23u);
    EXPECT_EQ(DocTestLE32(file, 19), -1);
    const size_t nFirst = file.size();
    ASSERT_EQ(m_pDoc->SetRefSharingObjectTable(NewSharedTable(*m_pDoc, 1, 4)), 1);
    file = DocTestFile(m_pDoc->GetTempFileName());
    EXPECT_EQ(DocTestLE32(file, 19), static_cast<int32_t>(nFirst));
    EXPECT_EQ(DocTestLE32(file, nFirst + 19), -1);
    struct stat st;
    ASSERT_EQ(stat(m_pDoc->GetTempFileName().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A known id is refused and stays the caller's.
    std::unique_ptr<CPDObjectTable> pAgain(NewSharedTable(*m_pDoc, 1, 5));
    EXPECT_EQ(m_pDoc->SetRefSharingObjectTable(pAgain.get()), 0);
    EXPECT_EQ(m_pDoc->SetRefSharingObjectTable(nullptr), 0);

    // An object dropped from its table's cache is read back from the file.
    const DWORD dwID = 0x80000000u | (1u << 18) | 1;
    tagPDObjectTableItem* pItem = m_pDoc->GetSharingObjectTableAt(1)->GetItemAt(0);
    delete pItem->pObject;
    pItem->pObject = nullptr;
    CPDIDObject* pRead = m_pDoc->GetSharingObjectByID(dwID);
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(pRead->GetObjectID(), dwID);
    EXPECT_EQ(pItem->pObject, pRead);
    EXPECT_EQ(m_pDoc->ReadSharingObject(dwID, -1), nullptr);
    EXPECT_EQ(m_pDoc->ReadSharingObject(0x80000000u | (7u << 18) | 1, 0), nullptr);
    // The record at an offset is another object's, or there is none: the id
    // asked for reads nothing.
    const DWORD dwOther = 0x80000000u | (1u << 18) | 2;
    EXPECT_EQ(m_pDoc->ReadSharingObject(dwOther, pItem->dwObjectOffset), nullptr);
    EXPECT_EQ(m_pDoc->ReadSharingObject(dwID, 1 << 20), nullptr);
    EXPECT_EQ(m_pDoc->GetSharingObjectByID(dwOther), nullptr);

    // The document leaves no temporary file behind.
    const std::string strName = m_pDoc->GetTempFileName();
    m_pDoc.reset();
    EXPECT_NE(stat(strName.c_str(), &st), 0);
}

// Runs side by side never meet in a temporary file: each process has a
// folder of its own, whose files its end removes, and nothing else; a run
// that died without removing its folder leaves it to the next run made
// beside it, never one that still lives.
// The document's application is its base's: the one it is made with is the
// one the base gives, and one set through the base is the one the document
// asks (here for its fit mode).
TEST(PDDocumentApp, TheApplicationIsTheBasesOne)
{
    PDAppDouble first, second;
    first.SetFit(1);
    second.SetFit(2);
    CPDDocument doc(&first);
    CPDDoc& base = doc;
    EXPECT_EQ(&first, base.GetApp());
    EXPECT_EQ(1, doc.GetFit());
    base.SetApp(&second);
    EXPECT_EQ(2, doc.GetFit());
    base.SetApp(nullptr);
    EXPECT_EQ(0, doc.GetFit());
}

TEST(PDRunTempDir, EachRunHasAFolderOfItsOwn)
{
    const std::string home = PDTestUseHome();
    const std::string dir = PDRunTempDir();
    ASSERT_EQ(dir.rfind(home + "/.torva/tmpfile/run-", 0), 0u) << dir;
    EXPECT_EQ(PDRunTempDir(), dir);
    struct stat st;
    ASSERT_EQ(lstat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    // A document's files lie there, named by its id and the process apart
    // (document 1 of process 234 is not document 12 of process 34).
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    const std::string prefix =
        dir + "/" + std::to_string(pDoc->GetDocID()) + "-" + std::to_string(static_cast<int>(getpid())) + ".";
    EXPECT_EQ(pDoc->GetTempFileName().rfind(prefix, 0), 0u) << pDoc->GetTempFileName();
    ASSERT_EQ(pDoc->SetRefSharingObjectTable(NewSharedTable(*pDoc, 0, 3)), 1);
    EXPECT_TRUE(pDoc->IsTempFileExist());

    // Another process in the same home has a folder of its own. The first
    // child stays until told to go; the second dies as a killed run does,
    // without removing its folder.
    const auto otherRun = [](bool bStay, int* pGo) {
        int fds[2], go[2];
        if (pipe(fds) != 0 || pipe(go) != 0)
            return std::pair<pid_t, std::string>(-1, "");
        const pid_t child = fork();
        if (child == 0) {
            close(fds[0]);
            close(go[1]);
            const std::string mine = PDRunTempDir();
            const bool bWritten = write(fds[1], mine.data(), mine.size()) == ssize_t(mine.size());
            close(fds[1]);
            char c;
            // Until the test closes its end.
            while (bStay && read(go[0], &c, 1) < 0 && errno == EINTR) {
            }
            _exit(bWritten ? 0 : 1);
        }
        close(fds[1]);
        close(go[0]);
        std::string other;
        char buf[256];
        for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
            other.append(buf, size_t(n));
        close(fds[0]);
        *pGo = go[1];
        return std::pair<pid_t, std::string>(child, other);
    };
    int goLive = -1, goDead = -1;
    const auto live = otherRun(true, &goLive);
    const auto dead = otherRun(false, &goDead);
    ASSERT_GT(live.first, 0);
    ASSERT_GT(dead.first, 0);
    int status = 0;
    ASSERT_EQ(waitpid(dead.first, &status, 0), dead.first);
    close(goDead);
    for (const std::string& other : {live.second, dead.second}) {
        ASSERT_EQ(other.rfind(home + "/.torva/tmpfile/run-", 0), 0u) << other;
        EXPECT_NE(other, dir);
    }

    // The end of the run removes its folder with what it holds; the other
    // runs' stay.
    PDRemoveRunTempDirs();
    EXPECT_NE(lstat(dir.c_str(), &st), 0);
    EXPECT_FALSE(pDoc->IsTempFileExist());
    EXPECT_EQ(lstat(live.second.c_str(), &st), 0);
    EXPECT_EQ(lstat(dead.second.c_str(), &st), 0);
    // Asked again, the run has a new one, and the dead run's folder goes with
    // it; the live run's stays until its own end (which its _exit skips here).
    EXPECT_EQ(PDRunTempDir().rfind(home + "/.torva/tmpfile/run-", 0), 0u);
    EXPECT_NE(lstat(dead.second.c_str(), &st), 0);
    EXPECT_EQ(lstat(live.second.c_str(), &st), 0);
    close(goLive);
    ASSERT_EQ(waitpid(live.first, &status, 0), live.first);
    PDRemoveRunTempDirs();
    EXPECT_EQ(PDRunTempDir().rfind(home + "/.torva/tmpfile/run-", 0), 0u);
    EXPECT_NE(lstat(live.second.c_str(), &st), 0);
    PDRemoveRunTempDirs();
}

// A home near the longest that is taken gives names past 260 bytes: they
// are kept whole, so the shared-object file and the page file stay two
// files ("tmp.dkx" and "tmpw.dkx") in the run's folder.
TEST(PDRunTempDir, LongNamesKeepBothFilesApart)
{
    std::string home = PDTestUseHome() + "/";
    ASSERT_LT(home.size(), 236u);
    home.append(236 - home.size(), 'h');
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    {
        const TestScopedEnv env("HOME", home.c_str());
        std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
        const std::string shared = pDoc->GetTempFileName();
        const std::string pages = pDoc->GetTempPgxFileName();
        ASSERT_EQ(shared.rfind(home + "/.torva/tmpfile/run-", 0), 0u) << shared;
        EXPECT_GT(shared.size(), 260u);
        EXPECT_EQ(shared.substr(shared.size() - 7), "tmp.dkx");
        EXPECT_EQ(pages, shared.substr(0, shared.size() - 7) + "tmpw.dkx");
        ASSERT_EQ(pDoc->SetRefSharingObjectTable(NewSharedTable(*pDoc, 0, 3)), 1);
        EXPECT_TRUE(pDoc->IsTempFileExist());
        EXPECT_FALSE(pDoc->IsTempPgxFileExist()) << "the page file is a file of its own";
        pDoc.reset();
        PDRemoveRunTempDirs();
    }
    for (const char* dir : {"/.torva/tmpfile", "/.torva", ""})
        rmdir((home + dir).c_str());
}

// The header the document holds, handed to it again, stays its header.
TEST_F(PDDocumentTest, TheHeldHeaderHandedAgainStays)
{
    ASSERT_TRUE(m_pDoc->NewDocumentHeader());
    CPDDocumentHeader* pHeader = m_pDoc->GetPDDocumentHeader();
    m_pDoc->SetPageCount(3);
    m_pDoc->SetPDDocumentHeader(pHeader);
    ASSERT_EQ(m_pDoc->GetPDDocumentHeader(), pHeader);
    EXPECT_EQ(3u, m_pDoc->GetPDDocumentHeader()->GetPageCount());
}

// The id and the process id of a temporary file name cannot run together:
// document 1 of process 234 and document 12 of process 34 have names of
// their own; the document names its files so.
TEST_F(PDDocumentTest, TemporaryFileNamesKeepTheDocumentAndTheProcessApart)
{
    const struct {
        DWORD doc;
        int pid;
    } kPairs[][2] = {
        {{1, 234}, {12, 34}},
        {{12, 3}, {1, 23}},
        {{0, 1}, {1, 0}},
    };
    for (const auto& pair : kPairs) {
        SCOPED_TRACE(pair[0].doc);
        EXPECT_NE(PDTempFileNameStem("/d", pair[0].doc, pair[0].pid, ".2027"),
                  PDTempFileNameStem("/d", pair[1].doc, pair[1].pid, ".2027"));
    }
    const std::string strName = m_pDoc->GetTempPgxFileName();
    const std::string strStem = PDTempFileNameStem(strName.substr(0, strName.rfind('/')), m_pDoc->GetDocID(),
                                                   int(getpid()), ".");
    EXPECT_EQ(0u, strName.find(strStem)) << strName;
}

// Clearing the cached data saves the unknown objects' records held in
// memory to their file, from which they read back.
TEST_F(PDDocumentTest, ClearingTheCachedDataSavesTheUnknownRecords)
{
    CPDUnrecogManager* pStore = m_pDoc->GetUnrecogManager();
    ASSERT_NE(pStore, nullptr);
    std::vector<uint8_t> record = {1, 2, 3, 4, 5};
    CPDMemArchive ar(record.data(), DWORD(record.size()), 0);
    const DWORD nHandle = pStore->AddObject(ar, DWORD(record.size()));
    EXPECT_FALSE(pStore->IsTempStreamExist());
    m_pDoc->ClearUpCacheData();
    EXPECT_TRUE(pStore->IsTempStreamExist());
    DWORD nSize = 0;
    const unsigned char* p = pStore->GetObjectData(nHandle, nSize);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(record, std::vector<uint8_t>(p, p + nSize));
}

// A title that finds no memory for its copy or its place in the list is
// refused, its copy freed, and the titles before it stay.
TEST_F(PDDocumentTest, TitlesWithoutMemoryAreRefused)
{
    ASSERT_TRUE(m_pDoc->AddPageTitle(0, L"First"));
    CmFailingSweep sweep;
    for (int64_t k = 0; !sweep.bComplete && k < 16; ++k) {
        SCOPED_TRACE(k);
        bool bAdded = false;
        sweep.Run(true, k, [&] { bAdded = m_pDoc->AddPageTitle(int(k) + 1, L"Later"); });
        EXPECT_FALSE(sweep.bThrown);
        EXPECT_EQ(bAdded, m_pDoc->GetPageTitle(int(k) + 1) != nullptr);
        ASSERT_NE(nullptr, m_pDoc->GetPageTitle(0));
        EXPECT_EQ(std::wstring(L"First"), m_pDoc->GetPageTitle(0));
    }
    EXPECT_TRUE(sweep.bComplete);
    EXPECT_GE(sweep.nFailures, 2) << "the copy and the list's growth";
}

TEST_F(PDDocumentTest, RecordStateAnnouncesEachPieceOnce)
{
    EXPECT_FALSE(m_pDoc->RvnIsDocHeaderRecorded());
    EXPECT_TRUE(m_pDoc->RvnIsDocHeaderCaptured());
    m_pDoc->SetPageCount(3);
    for (uint16_t n = 0; n < 3; ++n)
        m_pDoc->AddPageOffsetItem(NewEntry(n, 10, 20, false));
    m_pDoc->RvnSetPageRecordedFlag(1, true);
    m_pDoc->RvnSetPageCapturedFlag(1, false);
    EXPECT_TRUE(m_pDoc->RvnIsPageRecorded(1));
    EXPECT_FALSE(m_pDoc->RvnIsPageCaptured(1));
    m_pDoc->RvnSetPageCapturedFlag(1, true);
    EXPECT_TRUE(m_pDoc->RvnIsPageRecorded(1));
    EXPECT_FALSE(m_pDoc->RvnIsPageRecorded(9));

    RecordingRemoteView view;
    view.failPage = 2;
    EXPECT_TRUE(m_pDoc->RvnRecordDocument(&view, 0));
    EXPECT_EQ(view.documents, 1);
    EXPECT_EQ(view.pages, (std::vector<int>{0, 2}));
    // The failed page stays not recorded and is tried again.
    EXPECT_FALSE(m_pDoc->RvnIsPageRecorded(2));
    EXPECT_EQ(m_pDoc->GetPageOffsetItem(2)->nRecorded & 0x0F, 1u);
    view.failPage = -1;
    m_pDoc->RvnRecordDocument(&view, 0);
    EXPECT_EQ(view.documents, 1);
    EXPECT_EQ(view.pages, (std::vector<int>{0, 2, 2}));
    EXPECT_TRUE(m_pDoc->RvnIsDocRecorded());
    m_pDoc->RvnRecordDocument(&view, 0);
    EXPECT_EQ(view.pages.size(), 3u);

    m_pDoc->RvnSetDocRecordedFlag(false);
    m_pDoc->RvnSetDocCapturedFlag(false);
    EXPECT_FALSE(m_pDoc->RvnIsDocRecorded());
    EXPECT_FALSE(m_pDoc->RvnIsDocCaptured());
    EXPECT_EQ(m_pDoc->GetPageOffsetItem(0)->nRecorded, 17u);

    // The network view gives the document its user.
    m_pDoc->AddView(&view);
    EXPECT_EQ(m_pDoc->GetRemoteView(), &view);
    EXPECT_EQ(m_pDoc->GetUserId(), 77u);
    EXPECT_EQ(m_pDoc->GetWbView(), nullptr);
    m_pDoc->RemoveView(&view);
}
