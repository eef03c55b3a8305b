// Annotation pages (ids, who may add what, table limits, deletion by id and
// owner, plain and enciphered storage) and the document's object edits with
// their ten-entry undo and unbounded redo, page rotations included.
#include <gtest/gtest.h>

#include "base/tests/OXTestSupport.h"
#include "docshare/model/PDAnnotation.h"
#include "docshare/model/PDAnnotationPage.h"
#include "docshare/model/PDDocument.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/tests/PDAppDouble.h"
#include "docshare/model/tests/PDCryptoDouble.h"
#include "docshare/model/tests/PDModelDoubles.h"
#include "docshare/model/tests/PDRemoteViewDouble.h"
#include "docshare/model/DvRemoteView.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The network view: the local user is node 77; it records the notices.
class AnnotationRemoteView : public PDIdleRemoteView {
public:
    AnnotationRemoteView() : PDIdleRemoteView(77) {}
    void OnPageRotation(DWORD, int, int nDegree, int nOld) override { rotations.push_back({nDegree, nOld}); }

    std::vector<std::pair<int, int>> rotations;
};

// A view that records the notices with whether they carried an object.
class NoticeView : public CPDView {
public:
    NoticeView() : CPDView(nullptr) { m_nViewType = PD_VIEW_WB; }
    int OnDocNotify(WPARAM w, LPARAM l) override
    {
        bool bObject = false;
        if (w == 10012)
            bObject = reinterpret_cast<tagNS_OBJDELETE*>(l)->pObject != nullptr;
        notices.push_back({int(w), bObject});
        return 0;
    }
    void ResetCurrentTool() override { ++resets; }
    void InvalidateClient(const tagPDRect16* pRect, BOOL) override { wholeRepaints += pRect == nullptr; }
    std::vector<std::pair<int, bool>> notices;
    int resets = 0;
    int wholeRepaints = 0;
};

// The slide sorter, recording the deletions handed to it.
class SortView : public CPDView {
public:
    SortView() : CPDView(nullptr) { m_nViewType = PD_VIEW_SORT; }
    void OnObjectDelete(tagNS_OBJDELETE* p) override { deleted.push_back(*p); }
    std::vector<tagNS_OBJDELETE> deleted;
};

CPDAnnotLine* NewLine(DWORD dwNode, int16_t x)
{
    auto* p = new CPDAnnotLine;
    p->SetPDAnnotLineStru({0, {x, 0}, {int16_t(x + 1500), 0}, 15, {}});
    p->SetNodeID(dwNode);
    return p;
}

class PDAnnotationPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PDTestUseHome();
        g_bPDTestCipherEnabled = true;
        g_nPDTestCipherRefusedLength = 0;
        m_pDoc->SetApp(&m_app);
        PDGlobal::SetApp(&m_app);
        m_app.m_pActiveDoc = m_pDoc.get();
        m_pDoc->AddView(&m_remote);
        m_pDoc->AddView(&m_view);
        m_pPage = new CPDAnnotationPage(m_pDoc.get(), 0);
        ASSERT_TRUE(m_pDoc->AddAnnotationPage(m_pPage));
        EXPECT_FALSE(m_pDoc->AddAnnotationPage(m_pPage));
        CPDAnnotationPage::s_dwAnnotationObjectIndex = 0;
        CPDAnnotationPage::s_dwPointerObjectIndex = 0;
    }
    void TearDown() override
    {
        PDGlobal::SetApp(nullptr);
        m_pDoc->RemoveView(&m_remote);
        m_pDoc->RemoveView(&m_view);
        m_pDoc.reset();
    }

    PDAppDouble m_app;
    AnnotationRemoteView m_remote;
    NoticeView m_view;
    std::unique_ptr<CPDDocument> m_pDoc{PDTestNewDocument(14)};
    CPDAnnotationPage* m_pPage = nullptr;
};

TEST_F(PDAnnotationPageTest, IdsAndWhoMayAdd)
{
    EXPECT_TRUE(m_pPage->IsBlankPage());
    EXPECT_EQ(1u, m_pPage->AddAnnotationObject(NewLine(77, 0))) << "the module's first local annotation";
    EXPECT_EQ(1, m_pPage->GetAnnotationTableCount());
    // Another page of another document goes on with the counter.
    std::unique_ptr<CPDDocument> pOther(PDTestNewDocument(14));
    CPDAnnotationPage other(pOther.get(), 3);
    EXPECT_EQ(2u, other.AddAnnotationObject(NewLine(0, 0)));

    // Another participant's annotation needs its id; with one it is kept.
    std::unique_ptr<CPDAnnotLine> remote(NewLine(5, 0));
    EXPECT_EQ(0u, m_pPage->AddAnnotationObject(remote.get()));
    CPDAnnotLine* pKept = NewLine(5, 0);
    pKept->SetObjectID(0x123);
    EXPECT_EQ(0x123u, m_pPage->AddAnnotationObject(pKept));
    EXPECT_EQ(pKept, m_pPage->GetAnnotationObjectByID(0x123, 5));
    EXPECT_EQ(nullptr, m_pPage->GetAnnotationObjectByID(0x123, 6));
    EXPECT_EQ(2u, m_pPage->GetCurrentAnnotationTable()->GetObjectNumber());

    // Pointers: a remote one keeps its id, a local one with an id is refused.
    auto* pRemotePointer = new CPDPointer;
    pRemotePointer->SetNodeID(5);
    pRemotePointer->SetObjectID(7);
    EXPECT_EQ(7u, m_pPage->AddPointerObject(pRemotePointer));
    // An annotation of another kind is no pointer, with an id or without.
    for (DWORD dwNode : {5u, 77u}) {
        std::unique_ptr<CPDAnnotLine> pNotPointer(NewLine(dwNode, 0));
        pNotPointer->SetObjectID(dwNode == 5 ? 8 : 0);
        EXPECT_EQ(0u, m_pPage->AddPointerObject(pNotPointer.get()));
    }
    EXPECT_EQ(1, m_pPage->GetPointerObjectCount());
    CPDPointer localWithID;
    localWithID.SetNodeID(77);
    localWithID.SetObjectID(3);
    EXPECT_EQ(0u, m_pPage->AddPointerObject(&localWithID));
    auto* pLocal = new CPDPointer;
    pLocal->SetNodeID(77);
    EXPECT_EQ(1u, m_pPage->AddPointerObject(pLocal));
    EXPECT_TRUE(m_pPage->IsExistAnnotation(0, 0, 5));
    EXPECT_TRUE(m_pPage->IsExistAnnotation(1, 1, 0));
    EXPECT_FALSE(m_pPage->IsExistAnnotation(0, 1, 0));
    EXPECT_TRUE(m_pPage->IsExistAnnotation(0, 3, 77));
    EXPECT_FALSE(m_pPage->IsExistAnnotation(0, 2, 77)) << "not a panelist";
    EXPECT_TRUE(m_pPage->DeletePointerByNodeID(5));
    EXPECT_FALSE(m_pPage->DeletePointerByNodeID(5));
    EXPECT_TRUE(m_pPage->DeleteLocalPointer(77));
    EXPECT_EQ(0, m_pPage->GetPointerObjectCount());
    ASSERT_FALSE(m_view.notices.empty());
    EXPECT_EQ(10012, m_view.notices.back().first);

    // The device point finds the line under it.
    EXPECT_EQ(m_pPage->GetAnnotationObjectByID(1, 77), m_pPage->FindObjectFromPoint(50, 3));
    EXPECT_EQ(nullptr, m_pPage->FindObjectFromPoint(50, 30));
}

// Hit tests take the zoom of the document the module's viewer application
// shows: the line of 1500 twips is 100 pixels long at zoom 1, 200 at zoom 2.
TEST_F(PDAnnotationPageTest, HitTestsAtTheZoomOfTheDocumentsApplication)
{
    ASSERT_EQ(1u, m_pPage->AddAnnotationObject(NewLine(77, 0)));
    CPDIDObject* pLine = m_pPage->GetAnnotationObjectByID(1, 77);
    ASSERT_NE(nullptr, pLine);
    const struct {
        double zoom;
        int x;
        bool hit;
    } cases[] = {{1.0, 90, true}, {1.0, 150, false}, {2.0, 150, true}, {2.0, 190, true}, {2.0, 230, false}};
    for (const auto& c : cases) {
        m_pDoc->SetDocZoomFactor(c.zoom);
        EXPECT_EQ(c.hit ? pLine : nullptr, m_pPage->FindObjectFromPoint(c.x, 0)) << c.zoom << " " << c.x;
    }
    // Without the module's application, zoom 1, whatever the document's.
    m_pDoc->SetDocZoomFactor(2.0);
    PDGlobal::SetApp(nullptr);
    EXPECT_EQ(pLine, m_pPage->FindObjectFromPoint(90, 0)) << "without an application, zoom 1";
    EXPECT_EQ(nullptr, m_pPage->FindObjectFromPoint(150, 0));
    PDGlobal::SetApp(&m_app);
    m_pDoc->SetDocZoomFactor(1.0);
}

// Tables split when the size they were read with and the next estimate
// pass 32767; a table made in memory has the size 0 whatever it holds.
TEST_F(PDAnnotationPageTest, TablesSplitByTheLimit)
{
    ASSERT_NE(0u, m_pPage->AddAnnotationObject(NewLine(77, 0)));
    CPDObjectTable* pFirst = m_pPage->GetCurrentAnnotationTable();
    pFirst->SetObjectTableSize(32767 - 28);
    ASSERT_NE(0u, m_pPage->AddAnnotationObject(NewLine(77, 0)));
    EXPECT_EQ(1, m_pPage->GetAnnotationTableCount()) << "exactly 32767 stays";
    pFirst->SetObjectTableSize(32767 - 27);
    const DWORD dwNext = m_pPage->AddAnnotationObject(NewLine(77, 0));
    EXPECT_EQ(2, m_pPage->GetAnnotationTableCount());
    EXPECT_EQ(1u, dwNext >> 18) << "the new table's index in the id";

    // Strokes of 200 points each estimate 224 bytes: 300 of them pass the
    // limit, but a table made in memory keeps its size 0 and takes them all.
    CPDAnnotationPage memory(m_pDoc.get(), 1);
    for (int i = 0; i < 300; ++i) {
        auto* p = new CPDAnnotFreeHand;
        p->SetNodeID(77);
        p->SetPDAnnotFreeHandStru({0, 15, {}, 200});
        ASSERT_NE(0u, memory.AddAnnotationObject(p));
    }
    EXPECT_EQ(1, memory.GetAnnotationTableCount());
    EXPECT_EQ(300, memory.GetAnnotationTableAt(0)->GetItemCount());
    EXPECT_EQ(0u, memory.GetAnnotationTableAt(0)->GetObjectTableSize());
    // One object beyond the limit alone still opens a table of its own.
    auto* pHuge = new CPDAnnotFreeHand;
    pHuge->SetNodeID(77);
    pHuge->SetPDAnnotFreeHandStru({0, 15, {}, 40000});
    ASSERT_NE(0u, memory.AddAnnotationObject(pHuge));
    EXPECT_EQ(2, memory.GetAnnotationTableCount());

    // Deleting a middle table's only object removes it; later ids stay found.
    CPDAnnotationPage pages(m_pDoc.get(), 2);
    std::vector<DWORD> ids;
    for (int t = 0; t < 3; ++t) {
        ids.push_back(pages.AddAnnotationObject(NewLine(77, int16_t(t))));
        pages.GetCurrentAnnotationTable()->SetObjectTableSize(32767);
    }
    ASSERT_EQ(3, pages.GetAnnotationTableCount());
    EXPECT_TRUE(pages.DeleteAnnotationObjectByID(ids[1], 77));
    EXPECT_EQ(2, pages.GetAnnotationTableCount());
    EXPECT_EQ(1, pages.GetCurrentAnnotationTable() == pages.GetAnnotationTableAt(1) ? 1 : 0);
    EXPECT_NE(nullptr, pages.GetAnnotationObjectByID(ids[2], 77));
}

// The same id and node in two tables (a participant's id naming table 1,
// kept in table 0 before the split as well): deleting removes the object
// the lookup finds, from the table the id names, and leaves the other.
TEST_F(PDAnnotationPageTest, DeletingByIdRemovesTheObjectTheLookupFinds)
{
    const DWORD dwID = (1u << 18) | 9;
    CPDAnnotLine* pInFirst = NewLine(5, 0);
    pInFirst->SetObjectID(dwID);
    ASSERT_EQ(dwID, m_pPage->AddAnnotationObject(pInFirst));
    m_pPage->GetCurrentAnnotationTable()->SetObjectTableSize(32767);
    ASSERT_NE(0u, m_pPage->AddAnnotationObject(NewLine(77, 0)));
    ASSERT_EQ(2, m_pPage->GetAnnotationTableCount());
    CPDAnnotLine* pInSecond = NewLine(5, 100);
    pInSecond->SetObjectID(dwID);
    ASSERT_EQ(dwID, m_pPage->AddAnnotationObject(pInSecond));
    ASSERT_EQ(pInSecond, m_pPage->GetAnnotationObjectByID(dwID, 5));

    EXPECT_TRUE(m_pPage->DeleteAnnotationObjectByID(dwID, 5));
    EXPECT_EQ(2, m_pPage->GetAnnotationTableCount()) << "table 1 keeps the local line";
    EXPECT_EQ(1u, m_pPage->GetAnnotationTableAt(1)->GetObjectNumber());
    EXPECT_EQ(pInFirst, m_pPage->GetAnnotationObjectByID(dwID, 5)) << "table 0's object stays";
    EXPECT_TRUE(m_pPage->DeleteAnnotationObjectByID(dwID, 5));
    EXPECT_EQ(nullptr, m_pPage->GetAnnotationObjectByID(dwID, 5));
}

// The module's annotation counter keeps to the id's 18 low bits: past the
// last index it starts again at 1, and the table bits above stay the index
// of the table the annotation goes to.
TEST_F(PDAnnotationPageTest, IdsWrapInsideTheirEighteenBits)
{
    ASSERT_EQ(1u, m_pPage->AddAnnotationObject(NewLine(77, 0)));
    m_pPage->GetCurrentAnnotationTable()->SetObjectTableSize(32767);
    const struct {
        DWORD dwCounter;
        DWORD dwID;
    } kCases[] = {{0x3FFFE, (1u << 18) | 0x3FFFF}, {0x3FFFF, (1u << 18) | 1}, {0, (1u << 18) | 1}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.dwCounter);
        CPDAnnotationPage::s_dwAnnotationObjectIndex = c.dwCounter;
        const DWORD dwID = m_pPage->AddAnnotationObject(NewLine(77, 0));
        EXPECT_EQ(c.dwID, dwID);
        EXPECT_EQ(1u, dwID >> 18) << "the second table";
    }
    EXPECT_EQ(2, m_pPage->GetAnnotationTableCount());
}

TEST_F(PDAnnotationPageTest, ClearingTheLocalUsersAnnotations)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(0u, m_pPage->AddAnnotationObject(NewLine(77, int16_t(i))));
    CPDAnnotationPage panel(m_pDoc.get(), 1);
    for (int i = 0; i < 2; ++i)
        ASSERT_NE(0u, panel.AddAnnotationObject(NewLine(77, int16_t(i))));
    EXPECT_TRUE(panel.ClearPannelistAnnotationTable());
    EXPECT_EQ(1, panel.GetAnnotationTableCount()) << "not a panelist: nothing done";
    // The module's viewer application tells, not the document's.
    PDGlobal::SetApp(nullptr);
    EXPECT_FALSE(panel.ClearPannelistAnnotationTable()) << "no application";
    PDAppDouble panelist;
    panelist.m_bPanelist = 1;
    PDGlobal::SetApp(&panelist);
    EXPECT_TRUE(panel.IsExistAnnotation(0, 2, 77));
    EXPECT_TRUE(panel.ClearPannelistAnnotationTable());
    PDGlobal::SetApp(&m_app);
    EXPECT_EQ(1, panel.GetAnnotationTableCount()) << "the empty table stays";
    EXPECT_EQ(0, panel.GetAnnotationTableAt(0)->GetItemCount());

    m_pDoc->ClearUndoStack();
    EXPECT_TRUE(m_pPage->ClearMyAnnotationTable());
    EXPECT_TRUE(m_pPage->IsBlankPage());
    EXPECT_TRUE(m_pDoc->CanUndo()) << "each cleared annotation can be drawn again";
}

// Plain storage in both layouts, a pointer list, and the enciphered form of
// two tables: each header followed by its own records.
TEST_F(PDAnnotationPageTest, PlainAndEncipheredStorage)
{
    for (int t = 0; t < 2; ++t) {
        ASSERT_NE(0u, m_pPage->AddAnnotationObject(NewLine(77, int16_t(100 * t))));
        ASSERT_NE(0u, m_pPage->AddAnnotationObject(NewLine(77, int16_t(100 * t + 50))));
        m_pPage->GetCurrentAnnotationTable()->SetObjectTableSize(32767);
    }
    ASSERT_EQ(2, m_pPage->GetAnnotationTableCount());
    // Tables made in memory and written first in the early layout chain on
    // too: the reader stops at the first -1.
    {
        CPDAnnotationPage early(m_pDoc.get(), 3);
        for (int t = 0; t < 2; ++t) {
            ASSERT_NE(0u, early.AddAnnotationObject(NewLine(77, int16_t(100 * t))));
            early.GetCurrentAnnotationTable()->SetObjectTableSize(32767);
        }
        CPDMemArchive ar;
        ASSERT_TRUE(early.SerializeToArchive(ar, PD_POLICY_EARLY));
        ar.Seek(PDSEEK_BEGIN, 0);
        CPDAnnotationPage back(m_pDoc.get(), 3);
        ASSERT_TRUE(back.SerializeFromArchive(ar, PD_POLICY_EARLY));
        EXPECT_EQ(2, back.GetAnnotationTableCount());
    }
    for (uint8_t nPolicy : {PD_POLICY_CURRENT, PD_POLICY_EARLY}) {
        SCOPED_TRACE(int(nPolicy));
        CPDMemArchive ar;
        ASSERT_TRUE(m_pPage->SerializeToArchive(ar, nPolicy));
        const int32_t nEnd = ar.Tell();
        ar.Seek(PDSEEK_BEGIN, 0);
        CPDAnnotationPage back(m_pDoc.get(), 0);
        ASSERT_TRUE(back.SerializeFromArchive(ar, nPolicy));
        EXPECT_EQ(nEnd, ar.Tell());
        ASSERT_EQ(2, back.GetAnnotationTableCount());
        EXPECT_EQ(2, back.GetAnnotationTableAt(1)->GetItemCount());
        if (nPolicy == PD_POLICY_CURRENT) {
            const DWORD dwID = m_pPage->GetAnnotationTableAt(1)->GetItemAt(0)->dwObjectID;
            EXPECT_NE(nullptr, back.GetAnnotationObjectByID(dwID, 77));
        }
    }

    CPDMemArchive enc;
    ASSERT_TRUE(m_pPage->EncryptToArchive(enc, PD_POLICY_CURRENT));
    // The second table's header sits right after the first table's records.
    const std::vector<uint8_t> bytes(enc.GetBuffer(), enc.GetBuffer() + enc.Tell());
    CPDObjectTable first;
    first.SetDocument(m_pDoc.get());
    std::vector<uint8_t> copy(bytes);
    CPDMemArchive peek(copy.data(), DWORD(copy.size()), 0);
    ASSERT_TRUE(first.SerializeTableFromArchive(peek, PD_POLICY_CURRENT));
    EXPECT_EQ(2u, first.GetObjectNumber());
    EXPECT_NE(-1, first.GetNextObjectTable());
    peek.Seek(PDSEEK_CUR, int32_t(first.GetObjectTableSize()));
    CPDObjectTable second;
    second.SetDocument(m_pDoc.get());
    ASSERT_TRUE(second.SerializeTableFromArchive(peek, PD_POLICY_CURRENT));
    EXPECT_EQ(2u, second.GetObjectNumber());
    EXPECT_EQ(-1, second.GetNextObjectTable());
    EXPECT_EQ(int32_t(bytes.size()), peek.Tell() + int32_t(second.GetObjectTableSize()));
    EXPECT_EQ(253, bytes[first.GetHeaderSize() + 2]) << "records are enciphered wrappers";

    CPDMemArchive again(copy.data(), DWORD(copy.size()), 0);
    CPDAnnotationPage back(m_pDoc.get(), 0);
    ASSERT_TRUE(back.DecryptFromArchive(again, PD_POLICY_CURRENT));
    ASSERT_EQ(2, back.GetAnnotationTableCount());
    EXPECT_EQ(2, back.GetAnnotationTableAt(0)->GetItemCount());
    EXPECT_EQ(2, back.GetAnnotationTableAt(1)->GetItemCount());

    // Three pointers, plain and enciphered.
    for (DWORD n = 1; n <= 3; ++n) {
        auto* p = new CPDPointer;
        p->SetNodeID(n);
        p->SetObjectID(10 + n);
        ASSERT_NE(0u, m_pPage->AddPointerObject(p));
    }
    CPDMemArchive plain, cipher;
    ASSERT_TRUE(m_pPage->SerializePointersToArchive(plain, PD_POLICY_CURRENT));
    ASSERT_TRUE(m_pPage->EncryptPointersToArchive(cipher, PD_POLICY_CURRENT));
    plain.Seek(PDSEEK_BEGIN, 0);
    cipher.Seek(PDSEEK_BEGIN, 0);
    CPDAnnotationPage pointers(m_pDoc.get(), 0);
    ASSERT_TRUE(pointers.SerializePointersFromArchive(plain, PD_POLICY_CURRENT));
    EXPECT_EQ(3, pointers.GetPointerObjectCount());
    CPDAnnotationPage deciphered(m_pDoc.get(), 0);
    ASSERT_TRUE(deciphered.DecryptPointersFromArchive(cipher, PD_POLICY_CURRENT));
    EXPECT_EQ(3, deciphered.GetPointerObjectCount());
    EXPECT_NE(nullptr, deciphered.GetPointerObjectByID(12, 2));
}

// A pointer the cipher refuses is left out of an enciphered list, and the
// list's count says the pointers that follow, so what comes after the list
// reads as itself.
TEST_F(PDAnnotationPageTest, AnEncipheredPointerListCountsThePointersItHolds)
{
    const wchar_t* kLabels[] = {L"a", L"bbb", L"c"};
    std::vector<CPDPointer*> pointers;
    for (DWORD n = 1; n <= 3; ++n) {
        auto* p = new CPDPointer;
        p->SetNodeID(n);
        p->SetObjectID(10 + n);
        p->SetPDPointerTextData(kLabels[n - 1], DWORD(wcslen(kLabels[n - 1])));
        ASSERT_NE(0u, m_pPage->AddPointerObject(p));
        pointers.push_back(p);
    }
    g_nPDTestCipherRefusedLength = DWORD(PDTestWriteObject(*pointers[1], PD_POLICY_CURRENT).size());
    CPDMemArchive cipher;
    ASSERT_TRUE(m_pPage->EncryptPointersToArchive(cipher, PD_POLICY_CURRENT));
    cipher << uint32_t(0xC0DEC0DE);
    g_nPDTestCipherRefusedLength = 0;
    const std::vector<uint8_t> bytes(cipher.GetBuffer(), cipher.GetBuffer() + cipher.Tell());
    CPDMemArchive in(const_cast<uint8_t*>(bytes.data()), DWORD(bytes.size()), 0);
    int32_t nCount = 0;
    in >> nCount;
    EXPECT_EQ(2, nCount);
    in.Seek(PDSEEK_BEGIN, 0);
    CPDAnnotationPage deciphered(m_pDoc.get(), 0);
    ASSERT_TRUE(deciphered.DecryptPointersFromArchive(in, PD_POLICY_CURRENT));
    EXPECT_EQ(2, deciphered.GetPointerObjectCount());
    EXPECT_NE(nullptr, deciphered.GetPointerObjectByID(11, 1));
    EXPECT_NE(nullptr, deciphered.GetPointerObjectByID(13, 3));
    uint32_t nAfter = 0;
    in >> nAfter;
    EXPECT_EQ(0xC0DEC0DEu, nAfter);
}

// Tables whose chain names a next table the archive does not hold, in
// either layout: the reading answers false with the tables it read, and
// takes no empty table for the one that is missing.
TEST_F(PDAnnotationPageTest, AChainPastTheArchiveEndsTheReadingAsFailed)
{
    for (int t = 0; t < 2; ++t) {
        ASSERT_NE(0u, m_pPage->AddAnnotationObject(NewLine(77, int16_t(100 * t))));
        m_pPage->GetCurrentAnnotationTable()->SetObjectTableSize(32767);
    }
    ASSERT_EQ(2, m_pPage->GetAnnotationTableCount());
    for (uint8_t nPolicy : {PD_POLICY_CURRENT, PD_POLICY_EARLY}) {
        SCOPED_TRACE(int(nPolicy));
        CPDMemArchive ar;
        ASSERT_TRUE(m_pPage->SerializeToArchive(ar, nPolicy));
        // The first table alone: its header and the records its size counts.
        std::vector<uint8_t> bytes(ar.GetBuffer(), ar.GetBuffer() + ar.Tell());
        CPDObjectTable first;
        first.SetDocument(m_pDoc.get());
        CPDMemArchive peek(bytes.data(), DWORD(bytes.size()), 0);
        ASSERT_TRUE(first.SerializeTableFromArchive(peek, nPolicy));
        ASSERT_NE(-1, first.GetNextObjectTable());
        bytes.resize(size_t(peek.Tell()) + first.GetObjectTableSize());
        CPDMemArchive cut(bytes.data(), DWORD(bytes.size()), 0);
        CPDAnnotationPage back(m_pDoc.get(), 0);
        EXPECT_FALSE(back.SerializeFromArchive(cut, nPolicy));
        ASSERT_EQ(1, back.GetAnnotationTableCount());
        EXPECT_EQ(1, back.GetAnnotationTableAt(0)->GetItemCount());
    }
}

// Tables read are saved as their objects write them: a line read without
// its node id is written with one (0).
TEST_F(PDAnnotationPageTest, ReadTablesAreSavedAsTheirObjectsWriteThem)
{
    ASSERT_NE(0u, m_pPage->AddAnnotationObject(NewLine(77, 0)));
    CPDMemArchive written;
    ASSERT_TRUE(m_pPage->SerializeToArchive(written, PD_POLICY_CURRENT));
    const std::vector<uint8_t> whole(written.GetBuffer(), written.GetBuffer() + written.Tell());
    // The table's size (bytes 5 to 8) and the record's (the record's flag
    // gives its width) lose the 4 bytes of the node id at the record's end.
    std::vector<uint8_t> cut = whole;
    ASSERT_GT(cut.size(), size_t(PD_OBJECT_TABLE_HEADER + 4));
    cut.resize(cut.size() - 4);
    cut[5] = uint8_t(cut[5] - 4);
    const size_t nRecord = PD_OBJECT_TABLE_HEADER;
    ASSERT_EQ(0, cut[nRecord + 1] & 3) << "a one-byte record size";
    cut[nRecord + 3] = uint8_t(cut[nRecord + 3] - 4);

    CPDAnnotationPage held(m_pDoc.get(), 1);
    CPDMemArchive in(cut.data(), DWORD(cut.size()), 0);
    ASSERT_TRUE(held.SerializeFromArchive(in, PD_POLICY_CURRENT));
    CPDMemArchive saved;
    ASSERT_TRUE(held.SerializeToArchive(saved, PD_POLICY_CURRENT));
    std::vector<uint8_t> expected = whole;
    std::fill(expected.end() - 4, expected.end(), uint8_t(0));
    EXPECT_EQ(std::vector<uint8_t>(saved.GetBuffer(), saved.GetBuffer() + saved.Tell()), expected);
}

// The document's annotation pages listed 0, 3, 1: an object is removed
// from the page of its number, not from the page at that place in the list.
TEST_F(PDAnnotationPageTest, ObjectsAreRemovedFromThePageOfTheirNumber)
{
    auto* pThree = new CPDAnnotationPage(m_pDoc.get(), 3);
    auto* pOne = new CPDAnnotationPage(m_pDoc.get(), 1);
    ASSERT_TRUE(m_pDoc->AddAnnotationPage(pThree));
    ASSERT_TRUE(m_pDoc->AddAnnotationPage(pOne));
    CPDAnnotLine* pOnOne = NewLine(77, 10);
    CPDAnnotLine* pOnThree = NewLine(77, 10);
    ASSERT_EQ(1, m_pDoc->AddObjectToPage(1, pOnOne));
    ASSERT_EQ(1, m_pDoc->AddObjectToPage(3, pOnThree));
    const DWORD dwOne = pOnOne->GetObjectID(), dwThree = pOnThree->GetObjectID();
    ASSERT_NE(nullptr, pThree->GetAnnotationObjectByID(dwThree, 77));
    EXPECT_EQ(1, m_pDoc->RemoveObject(1, pOnOne));
    EXPECT_EQ(nullptr, pOne->GetAnnotationObjectByID(dwOne, 77));
    EXPECT_EQ(pOnThree, pThree->GetAnnotationObjectByID(dwThree, 77));
}

// A focus page without an annotation page takes no drawing: no id, no undo
// entry, and what could be redone stays.
TEST_F(PDAnnotationPageTest, ADrawingNoPageTakesLeavesUndoAndRedoAlone)
{
    auto* pCurrent = new CPDWbPage(m_pDoc.get());
    pCurrent->SetPageNo(0);
    m_pDoc->SetCurrentPage(pCurrent, 0);
    m_pDoc->m_nFocusPagePos = 0;
    ASSERT_NE(0u, m_pDoc->AddAnnotationObject(NewLine(77, 0)));
    m_pDoc->Undo();
    ASSERT_TRUE(m_pDoc->CanRedo());
    ASSERT_FALSE(m_pDoc->CanUndo());
    m_pDoc->m_nFocusPagePos = 5;
    std::unique_ptr<CPDAnnotLine> pRefused(NewLine(77, 20));
    EXPECT_EQ(0u, m_pDoc->AddAnnotationObject(pRefused.get()));
    EXPECT_FALSE(m_pDoc->CanUndo());
    EXPECT_TRUE(m_pDoc->CanRedo());
}

TEST_F(PDAnnotationPageTest, UndoKeepsTenEntriesAndRedoFollowsIt)
{
    auto* pCurrent = new CPDWbPage(m_pDoc.get());
    pCurrent->SetPageNo(0);
    m_pDoc->SetCurrentPage(pCurrent, 0);
    m_pDoc->m_nFocusPagePos = 0;
    std::vector<DWORD> ids;
    for (int i = 0; i < 11; ++i)
        ids.push_back(m_pDoc->AddAnnotationObject(NewLine(77, int16_t(10 * i))));
    int nUndo = 0;
    while (m_pDoc->CanUndo()) {
        m_view.notices.clear();
        m_pDoc->Undo();
        ++nUndo;
        // Removal tells the views twice, the second time without the object.
        ASSERT_EQ(2u, m_view.notices.size());
        EXPECT_TRUE(m_view.notices[0].second);
        EXPECT_FALSE(m_view.notices[1].second);
    }
    EXPECT_EQ(10, nUndo);
    EXPECT_NE(nullptr, m_pPage->GetAnnotationObjectByID(ids[0], 77)) << "the first drawing stays";
    EXPECT_EQ(nullptr, m_pPage->GetAnnotationObjectByID(ids[1], 77));

    EXPECT_EQ(0, m_view.wholeRepaints) << "removals repaint through their notices";

    m_view.notices.clear();
    m_pDoc->Redo();
    EXPECT_NE(nullptr, m_pPage->GetAnnotationObjectByID(ids[1], 77)) << "the last undone comes back first";
    EXPECT_EQ(1, m_view.wholeRepaints) << "the shown document's page view draws it again";
    ASSERT_FALSE(m_view.notices.empty());
    EXPECT_EQ(10010, m_view.notices[0].first);
    EXPECT_TRUE(m_pDoc->CanRedo());
    m_pDoc->AddAnnotationObject(NewLine(77, 500));
    EXPECT_FALSE(m_pDoc->CanRedo()) << "drawing after undo empties redo";

    // Pointers leave no entry and do not mark the document.
    m_pDoc->ClearUndoStack();
    m_pDoc->SetModifiedFlag(0);
    auto* pPointer = new CPDPointer;
    pPointer->SetNodeID(77);
    m_pDoc->AddAnnotationObject(pPointer);
    EXPECT_FALSE(m_pDoc->CanUndo());
    EXPECT_FALSE(m_pDoc->IsModified());
}

// A line whose record ends inside its points.
class CutLine : public CPDAnnotLine {
public:
    bool WriteCoreData_Early(CPDArchive& ar) override
    {
        ar << uint8_t(0);
        return true;
    }
};

TEST_F(PDAnnotationPageTest, UndoEntriesGiveBackWhatWasPushed)
{
    struct Case {
        const char* name;
        std::function<CPDAnnotation*()> make;
        bool bBack;
    } const kCases[] = {
        {"pointer",
         [this] {
             auto* p = new CPDPointer;
             p->SetPDDocument(m_pDoc.get());
             p->SetPDPointerStru({{1, 2, 3}, {40, 50}, 3});
             p->SetNodeID(77);
             return p;
         },
         true},
        {"line of no document", [] { return NewLine(77, 30); }, true},
        {"record that does not read back",
         [this] {
             auto* p = new CutLine;
             p->SetPDDocument(m_pDoc.get());
             p->SetNodeID(77);
             return p;
         },
         false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CPDAnnotation> pPushed(c.make());
        m_pDoc->PushToUndoStack(PDActCreateObject, 0, pPushed.get());
        PDObjAction nAction = PDActDeleteObject;
        int nPageNo = -1;
        CPDIDObject* pPopped = nullptr;
        ASSERT_TRUE(m_pDoc->PopFromUndoStack(nAction, nPageNo, pPopped));
        std::unique_ptr<CPDIDObject> pBack(pPopped);
        EXPECT_EQ(PDActCreateObject, nAction);
        EXPECT_EQ(0, nPageNo);
        if (!c.bBack) {
            EXPECT_EQ(nullptr, pBack);
            continue;
        }
        ASSERT_NE(nullptr, pBack);
        EXPECT_EQ(pPushed->GetObjectType(), pBack->GetObjectType());
        EXPECT_EQ(77u, PDAnnotationNodeOf(pBack.get()));
        EXPECT_EQ(PDTestWriteObject(*pPushed, PD_POLICY_CURRENT), PDTestWriteObject(*pBack, PD_POLICY_CURRENT));
    }
}

// A deletion reaches the slide sorter once the other views know of it (with
// a network view, the record no longer names the object), and only while
// the page view exists too.
TEST_F(PDAnnotationPageTest, SorterLearnsOfDeletionsBesideThePageView)
{
    SortView sort;
    m_pDoc->AddView(&sort);
    m_pDoc->m_nFocusPagePos = 0;
    const DWORD id = m_pDoc->AddAnnotationObject(NewLine(77, 10));
    m_pDoc->HandleDeleteObject(0, m_pPage->GetAnnotationObjectByID(id, 77));
    ASSERT_EQ(1u, sort.deleted.size());
    EXPECT_EQ(0, sort.deleted[0].nPagePos);
    EXPECT_EQ(nullptr, sort.deleted[0].pObject);
    EXPECT_EQ(m_pDoc->GetDocID(), sort.deleted[0].dwDocID);

    m_pDoc->RemoveView(&m_view);
    const DWORD id2 = m_pDoc->AddAnnotationObject(NewLine(77, 20));
    m_pDoc->HandleDeleteObject(0, m_pPage->GetAnnotationObjectByID(id2, 77));
    EXPECT_EQ(1u, sort.deleted.size()) << "no page view, no sorter notice";
    m_pDoc->RemoveView(&sort);
}

TEST_F(PDAnnotationPageTest, RotationUndoAndRedoSwapTheDegrees)
{
    m_pDoc->SetPageCount(1);
    auto* pPage = new CPDWbPage(m_pDoc.get());
    pPage->SetPageNo(0);
    m_pDoc->SetCurrentPage(pPage, 0);
    m_pDoc->m_dvSessionCtrlContext.SetPresenter(1);
    m_app.m_bOnlineWorkMode = 1;
    ASSERT_TRUE(m_pDoc->SetPageRotationDegreeByPageID(0, 90));
    m_pDoc->PushPageRotationToUndoStack(0, 0);
    m_pDoc->Undo();
    EXPECT_EQ(0, pPage->GetPDPageHeader()->GetDocumentRotationDegree());
    m_pDoc->Redo();
    EXPECT_EQ(90, pPage->GetPDPageHeader()->GetDocumentRotationDegree());
    ASSERT_EQ(2u, m_remote.rotations.size());
    EXPECT_EQ(std::make_pair(0, 90), m_remote.rotations[0]);
    EXPECT_EQ(std::make_pair(90, 0), m_remote.rotations[1]);
}

// The viewer's undo, redo and reset commands reach the stacks and pointers.
TEST_F(PDAnnotationPageTest, UndoRedoAndResetCommands)
{
    auto* pCurrent = new CPDWbPage(m_pDoc.get());
    pCurrent->SetPageNo(0);
    m_pDoc->SetCurrentPage(pCurrent, 0);
    m_pDoc->m_nFocusPagePos = 0;
    const DWORD id = m_pDoc->AddAnnotationObject(NewLine(77, 10));
    EXPECT_TRUE(m_pDoc->OnCommand(PD_CMD_UNDO, 0));
    EXPECT_EQ(nullptr, m_pPage->GetAnnotationObjectByID(id, 77));
    EXPECT_TRUE(m_pDoc->CanRedo());
    EXPECT_TRUE(m_pDoc->OnCommand(PD_CMD_REDO, 0));
    EXPECT_NE(nullptr, m_pPage->GetAnnotationObjectByID(id, 77));
    EXPECT_TRUE(m_pDoc->CanUndo());
    // With nothing to undo or redo the commands are still taken.
    EXPECT_TRUE(m_pDoc->HandleCommand(PD_CMD_REDO, 0));

    auto* pPointer = new CPDPointer;
    pPointer->SetNodeID(5);
    pPointer->SetObjectID(7);
    ASSERT_EQ(1, m_pDoc->AddObjectToPage(0, pPointer));
    m_view.notices.clear();
    EXPECT_TRUE(m_pDoc->OnCommand(PD_CMD_RESET_DOCUMENT, 0));
    EXPECT_EQ(1, m_view.resets);
    EXPECT_EQ(0, m_pPage->GetPointerObjectCount());
    EXPECT_NE(nullptr, m_pPage->GetAnnotationObjectByID(id, 77)) << "annotations stay";
    EXPECT_FALSE(m_pDoc->CanUndo());
    EXPECT_FALSE(m_pDoc->CanRedo());
    ASSERT_EQ(1u, m_view.notices.size());
    EXPECT_EQ(10042, m_view.notices[0].first);
}

// A page without a document cannot tell whose a pointer is, nor tell views
// of a pointer's deletion: it takes no pointer and keeps those it has.
TEST_F(PDAnnotationPageTest, APageWithoutADocumentKeepsItsPointers)
{
    CPDAnnotationPage page(nullptr, 0);
    CPDPointer remote;
    remote.SetNodeID(5);
    remote.SetObjectID(7);
    EXPECT_EQ(0u, page.AddPointerObject(&remote));
    EXPECT_EQ(0, page.GetPointerObjectCount());
    page.SetPDDocument(m_pDoc.get());
    auto* pPointer = new CPDPointer;
    pPointer->SetNodeID(5);
    pPointer->SetObjectID(7);
    if (page.AddPointerObject(pPointer) != 7u) {
        delete pPointer;
        FAIL() << "a remote pointer with its id is kept";
    }
    page.SetPDDocument(nullptr);
    EXPECT_FALSE(page.DeleteLocalPointer(5));
    EXPECT_EQ(1, page.GetPointerObjectCount());
}

// Object edits on a page number without an annotation page change nothing.
TEST_F(PDAnnotationPageTest, EditsWithoutAnAnnotationPage)
{
    std::unique_ptr<CPDAnnotLine> line(NewLine(77, 0));
    EXPECT_EQ(1, m_pDoc->AddObjectToPage(-1, line.get()));
    EXPECT_EQ(0, m_pDoc->AddObjectToPage(5, line.get()));
    EXPECT_EQ(0, m_pDoc->RemoveObject(5, line.get()));
    EXPECT_FALSE(m_pDoc->ClearAllAnnotations(5));
    m_view.notices.clear();
    EXPECT_TRUE(m_pDoc->ClearAllAnnotations(0));
    EXPECT_TRUE(m_view.notices.empty()) << "nothing was there";

    // An object the focus page cannot take gets no id and no undo entry.
    m_pDoc->m_nFocusPagePos = 5;
    EXPECT_EQ(0u, m_pDoc->AddAnnotationObject(line.get()));
    EXPECT_FALSE(m_pDoc->CanUndo());
    // Undoing the delete of an object whose page has gone since frees it
    // and leaves nothing to redo.
    std::unique_ptr<CPDAnnotLine> deleted(NewLine(78, 0));
    m_pDoc->HandleDeleteObject(5, deleted.get());
    ASSERT_TRUE(m_pDoc->CanUndo());
    m_pDoc->Undo();
    EXPECT_FALSE(m_pDoc->CanUndo());
    EXPECT_FALSE(m_pDoc->CanRedo());
}

}  // namespace
