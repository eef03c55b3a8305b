// The document's sharing and large-object tables as a whole: read back from
// the shared-object file and from a document archive, written anew, handed
// out as blocks for a page, and the large-object area.
#include "common/LittleEndian.h"
#include "docshare/object/PDArchive.h"
#include "docshare/model/PDDataBlock.h"
#include "docshare/model/PDDocument.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/object/PDStringObject.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/tests/PDModelDoubles.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr DWORD kGlobal = 0x80000000u;
constexpr DWORD kLarge = 0xC0000000u;

void FreeTables(CPDArrayBase<CPDObjectTable*, 16>& a)
{
    for (int i = 0; i < a.GetCount(); ++i)
        delete a[i];
    a.RemoveAll();
}

// The bytes of the document's shared-object file.
std::vector<uint8_t> SharedFileBytes(const CPDDocument& doc)
{
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(doc.GetTempFileName().c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF)
            bytes.push_back(static_cast<uint8_t>(c));
        std::fclose(f);
    }
    return bytes;
}

class PDDocumentTablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PDTestUseHome();
        for (uint16_t nID : {0, 1})
            ASSERT_EQ(m_pDoc->SetRefSharingObjectTable(PDTestFontDescTable(*m_pDoc, PD_OBJSET_SHARING, nID, kGlobal, nID + 3)), 1);
    }
    std::unique_ptr<CPDDocument> m_pDoc{PDTestNewDocument(14)};
};

}  // namespace

TEST_F(PDDocumentTablesTest, TablesComeBackFromTheSharedObjectFileInFull)
{
    CPDArrayBase<CPDObjectTable*, 16> all;
    ASSERT_TRUE(m_pDoc->GetAllSharingObjectTables(all));
    ASSERT_EQ(all.GetCount(), 2);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(all[i]->GetItemCount(), 1);
        ASSERT_NE(all[i]->GetItemAt(0)->pObject, nullptr);
        EXPECT_TRUE(all[i]->GetItemAt(0)->pObject->Compare(m_pDoc->GetSharingObjectTableAt(i)->GetItemAt(0)->pObject));
    }

    // Another document takes them as its file, and knows them again from
    // the file's chain, index only, objects read when asked for.
    std::unique_ptr<CPDDocument> pOther(PDTestNewDocument(14));
    ASSERT_TRUE(pOther->SetAllSharingObjectTables(all));
    EXPECT_EQ(pOther->GetSharingObjectTableCount(), 0);
    ASSERT_EQ(pOther->ResetAllSharingObjectTables(), 2);
    EXPECT_EQ(pOther->GetSharingObjectTableAt(1)->GetItemAt(0)->pObject, nullptr);
    const DWORD dwID = kGlobal | (1u << 18) | 1;
    CPDIDObject* pRead = pOther->GetSharingObjectByID(dwID);
    ASSERT_NE(pRead, nullptr);
    EXPECT_TRUE(pRead->Compare(all[1]->GetItemAt(0)->pObject));
    FreeTables(all);

    // Only the tables a page refers to; received tables already filed are
    // dropped.
    CPDWbPageHeader header;
    header.AddRefSharingObjectTableID(1);
    ASSERT_TRUE(m_pDoc->GetAllRefSharingObjectTables(all, &header));
    ASSERT_EQ(all.GetCount(), 1);
    EXPECT_EQ(all[0]->GetObjectTableID(), 1);
    EXPECT_TRUE(m_pDoc->SetAllRefSharingObjectTables(all));
    EXPECT_EQ(all.GetCount(), 0);
    EXPECT_EQ(m_pDoc->GetSharingObjectTableCount(), 2);

    // Each table goes into an archive once.
    CPDMemArchive ar;
    EXPECT_EQ(m_pDoc->DumpShareTableOfPage(ar), 2);
    EXPECT_EQ(m_pDoc->DumpShareTableOfPage(ar), 0);
    CPDMemArchive in(ar.GetBuffer(), ar.GetArchiveSize(), 0);
    CPDObjectTable back;
    back.SetDocument(m_pDoc.get());
    ASSERT_TRUE(back.SerializeFromArchive(in, nullptr, PD_POLICY_DOCUMENT));
    EXPECT_EQ(back.GetObjectTableID(), 0);
}

TEST_F(PDDocumentTablesTest, BlocksForAPageSkipTablesTheServerHolds)
{
    CPDWbPageHeader header;
    header.AddRefSharingObjectTableID(0);
    header.AddRefSharingObjectTableID(1);
    auto* pHeld = new tagPDSharingObjectTableDataBlockItem;
    pHeld->nObjectTableID = 0;
    pHeld->dwEntityID = 9;
    pHeld->bReady = 1;
    m_pDoc->AddSharingObjectTableDataBlockItem(pHeld);

    CPDArrayBase<CPDDataBlock*, 16> blocks;
    CPDArrayBase<uint16_t, 16> ids;
    ASSERT_TRUE(m_pDoc->GetAllRefSharingObjectTableDataBlocks(blocks, ids, &header));
    ASSERT_EQ(blocks.GetCount(), 1);
    ASSERT_EQ(ids.GetCount(), 1);
    EXPECT_EQ(ids[0], 1);
    EXPECT_EQ(blocks[0]->GetGroupID(), m_pDoc->GetDocID());
    // The block is a table record another document files as it arrives.
    std::vector<uint8_t> bytes(blocks[0]->GetSize());
    blocks[0]->Read(0, bytes.data(), blocks[0]->GetSize());
    delete blocks[0];
    CPDMemArchive in(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
    CPDObjectTable back;
    back.SetDocument(m_pDoc.get());
    ASSERT_TRUE(back.SerializeFromArchive(in, nullptr, PD_POLICY_DOCUMENT));
    EXPECT_EQ(back.GetObjectTableID(), 1);
    EXPECT_EQ(back.GetNextObjectTable(), -1);
    ASSERT_EQ(back.GetItemCount(), 1);
    EXPECT_NE(back.GetItemAt(0)->pObject, nullptr);
}

// The blocks for a page carry each table as the shared-object file holds
// it, next-table offset too; a document they reach files and links them in
// its own file, and finds their objects.
TEST_F(PDDocumentTablesTest, BlocksForAPageCarryTheTablesAsFiled)
{
    CPDArrayBase<CPDObjectTable*, 16> filed;
    ASSERT_TRUE(m_pDoc->GetAllSharingObjectTables(filed));
    ASSERT_EQ(filed.GetCount(), 2);
    const int32_t nFirstNext = filed[0]->GetNextObjectTable();
    FreeTables(filed);
    ASSERT_GT(nFirstNext, 0);

    CPDWbPageHeader header;
    header.AddRefSharingObjectTableID(0);
    header.AddRefSharingObjectTableID(1);
    CPDArrayBase<CPDDataBlock*, 16> blocks;
    CPDArrayBase<uint16_t, 16> ids;
    ASSERT_TRUE(m_pDoc->GetAllRefSharingObjectTableDataBlocks(blocks, ids, &header));
    ASSERT_EQ(blocks.GetCount(), 2);
    std::unique_ptr<CPDDocument> pOther(PDTestNewDocument(14));
    const int32_t kNext[] = {nFirstNext, -1};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        std::unique_ptr<CPDDataBlock> pBlock(blocks[i]);
        std::vector<uint8_t> bytes(pBlock->GetSize());
        pBlock->Read(0, bytes.data(), pBlock->GetSize());
        CPDMemArchive in(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
        auto* pBack = new CPDObjectTable;
        pBack->SetDocument(pOther.get());
        ASSERT_TRUE(pBack->SerializeFromArchive(in, nullptr, PD_POLICY_DOCUMENT));
        EXPECT_EQ(pBack->GetObjectTableID(), ids[i]);
        EXPECT_EQ(pBack->GetNextObjectTable(), kNext[i]);
        ASSERT_EQ(pOther->SetRefSharingObjectTable(pBack), 1);
    }
    ASSERT_EQ(pOther->ResetAllSharingObjectTables(), 2);
    EXPECT_NE(pOther->GetSharingObjectByID(kGlobal | (1u << 18) | 1), nullptr);
}

TEST_F(PDDocumentTablesTest, ArchiveIndexesFollowTheChainAndStopOnALoop)
{
    // A document archive whose sharing area (the shared-object file's
    // bytes) starts at 10.
    std::vector<uint8_t> area = SharedFileBytes(*m_pDoc);
    ASSERT_FALSE(area.empty());
    std::vector<uint8_t> file(10, 0xEE);
    file.insert(file.end(), area.begin(), area.end());

    std::unique_ptr<CPDDocument> pOther(PDTestNewDocument(14));
    CPDMemArchive ar(file.data(), static_cast<DWORD>(file.size()), 0);
    EXPECT_EQ(pOther->LoadAllSharingObjectTables(ar), 0);
    pOther->GetPDDocumentHeader()->SetSharingObjectOffset(10);
    ASSERT_EQ(pOther->LoadAllSharingObjectTables(ar), 2);
    EXPECT_EQ(pOther->GetSharingObjectTableAt(1)->GetObjectTableID(), 1);
    EXPECT_EQ(pOther->GetSharingObjectTableAt(1)->GetItemAt(0)->dwObjectID, kGlobal | (1u << 18) | 1);

    // The first table pointing at itself ends the chain there.
    file[10 + 19] = 0;
    file[10 + 20] = 0;
    file[10 + 21] = 0;
    file[10 + 22] = 0;
    CPDMemArchive loop(file.data(), static_cast<DWORD>(file.size()), 0);
    EXPECT_EQ(pOther->LoadAllSharingObjectTables(loop), 1);
    // An archive's tables come after those held; the shared-object file's
    // (none here) take their place.
    EXPECT_EQ(pOther->GetSharingObjectTableCount(), 3);
    EXPECT_EQ(pOther->ResetAllSharingObjectTables(), 0);
    EXPECT_EQ(pOther->GetSharingObjectTableCount(), 0);
}

// The open table is filed once: handed again it stays open and is not also
// filed; when the shared-object file cannot take it (the file size limit
// reached) it stays open, and the tables filed before go out with the page
// all the same.
TEST_F(PDDocumentTablesTest, TheOpenTableIsFiledOnce)
{
    CPDObjectTable* pOpen = PDTestFontDescTable(*m_pDoc, PD_OBJSET_SHARING, 2, kGlobal, 9);
    m_pDoc->SetObjectTableAvailable(pOpen);
    m_pDoc->SetObjectTableAvailable(pOpen);
    EXPECT_EQ(m_pDoc->GetObjectTableAvailable(), pOpen);
    EXPECT_EQ(m_pDoc->GetSharingObjectTableCount(), 2);

    CPDMemArchive ar;
    {
        const PDTestFileSizeLimit limit(SharedFileBytes(*m_pDoc).size() + 8);
        EXPECT_EQ(m_pDoc->DumpShareTableOfPage(ar), 2);
    }
    EXPECT_EQ(m_pDoc->GetObjectTableAvailable(), pOpen);
    EXPECT_EQ(m_pDoc->DumpShareTableOfPage(ar), 1);
    EXPECT_EQ(m_pDoc->GetObjectTableAvailable(), nullptr);
    EXPECT_EQ(m_pDoc->GetSharingObjectTableCount(), 3);
    CPDMemArchive in(ar.GetBuffer(), ar.GetArchiveSize(), 0);
    for (uint16_t nID : {0, 1, 2}) {
        CPDObjectTable back;
        back.SetDocument(m_pDoc.get());
        ASSERT_TRUE(back.SerializeFromArchive(in, nullptr, PD_POLICY_DOCUMENT));
        EXPECT_EQ(back.GetObjectTableID(), nID);
    }
}

// A chain of sharing tables that runs back, first -> third -> second, is
// followed: every table is indexed and its object found.
TEST_F(PDDocumentTablesTest, AChainRunningBackIsFollowed)
{
    ASSERT_EQ(m_pDoc->SetRefSharingObjectTable(PDTestFontDescTable(*m_pDoc, PD_OBJSET_SHARING, 2, kGlobal, 5)), 1);
    std::vector<uint8_t> area = SharedFileBytes(*m_pDoc);
    // Each table's next-table offset 19 bytes into its record.
    auto next = [&area](size_t at) { return int32_t(LeRead32(area.data() + at + 19)); };
    auto setNext = [&area](size_t at, int32_t v) { LeWrite32(area.data() + at + 19, uint32_t(v)); };
    const int32_t nSecond = next(0);
    ASSERT_GT(nSecond, 0);
    const int32_t nThird = next(size_t(nSecond));
    ASSERT_GT(nThird, nSecond);
    setNext(0, nThird);
    setNext(size_t(nThird), nSecond);
    setNext(size_t(nSecond), -1);

    std::unique_ptr<CPDDocument> pOther(PDTestNewDocument(14));
    pOther->GetPDDocumentHeader()->SetSharingObjectOffset(0);
    CPDMemArchive ar(area.data(), static_cast<DWORD>(area.size()), 0);
    ASSERT_EQ(pOther->LoadAllSharingObjectTables(ar), 3);
    const uint16_t kOrder[] = {0, 2, 1};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const CPDObjectTable* pTable = pOther->GetSharingObjectTableAt(i);
        EXPECT_EQ(pTable->GetObjectTableID(), kOrder[i]);
        ASSERT_EQ(pTable->GetItemCount(), 1);
        EXPECT_EQ(pTable->GetItemAt(0)->dwObjectID, kGlobal | (uint32_t(kOrder[i]) << 18) | 1);
    }
}

// A table the shared-object file cannot take (the file size limit
// reached) links nothing to it: the chain still ends at the table before,
// and the table is filed once it can be.
TEST_F(PDDocumentTablesTest, ATableTheFileCannotTakeLeavesTheChainAsItWas)
{
    const std::vector<uint8_t> before = SharedFileBytes(*m_pDoc);
    // Each table's next-table offset 19 bytes into its record.
    auto next = [](const std::vector<uint8_t>& area, size_t at) { return int32_t(LeRead32(area.data() + at + 19)); };
    const int32_t nSecond = next(before, 0);
    ASSERT_GT(nSecond, 0);
    ASSERT_EQ(next(before, size_t(nSecond)), -1);
    CPDObjectTable* pThird = PDTestFontDescTable(*m_pDoc, PD_OBJSET_SHARING, 2, kGlobal, 5);
    {
        const PDTestFileSizeLimit limit(before.size() + 8);
        EXPECT_EQ(m_pDoc->SetRefSharingObjectTable(pThird), 0);
    }
    EXPECT_EQ(next(SharedFileBytes(*m_pDoc), size_t(nSecond)), -1);

    ASSERT_EQ(m_pDoc->SetRefSharingObjectTable(pThird), 1);
    const std::vector<uint8_t> after = SharedFileBytes(*m_pDoc);
    const int32_t nThird = next(after, size_t(nSecond));
    ASSERT_GT(nThird, nSecond);
    EXPECT_EQ(next(after, size_t(nThird)), -1);
    ASSERT_EQ(m_pDoc->ResetAllSharingObjectTables(), 3);
}

// An object stored for an item of the open table stays in that table: the
// table closed into the shared-object file carries it.
TEST_F(PDDocumentTablesTest, AnObjectOfTheOpenTableStaysInIt)
{
    m_pDoc->SetObjectTableAvailable(PDTestFontDescTable(*m_pDoc, PD_OBJSET_SHARING, 2, kGlobal, 9));
    const DWORD dwID = kGlobal | (2u << 18) | 1;
    auto newDesc = [this, dwID] {
        auto* p = new CPDFontDesc;
        p->SetPDDocument(m_pDoc.get());
        CPDWordArray a;
        a.Add(10);
        p->AddSubset(a);
        p->SetObjectID(dwID);
        return p;
    };
    CPDFontDesc* pNew = newDesc();
    const std::unique_ptr<CPDFontDesc> pExpected(newDesc());
    m_pDoc->SetSharingObject(dwID, pNew);
    const CPDObjectTable* pOpen = m_pDoc->GetObjectTableAvailable();
    ASSERT_NE(pOpen, nullptr);
    ASSERT_EQ(pOpen->GetItemCount(), 1);
    EXPECT_EQ(pOpen->GetItemAt(0)->pObject, pNew);

    ASSERT_TRUE(m_pDoc->DumpObjectTableAvailable());
    ASSERT_EQ(m_pDoc->ResetAllSharingObjectTables(), 3);
    CPDIDObject* pBack = m_pDoc->GetSharingObjectByID(dwID);
    ASSERT_NE(pBack, nullptr);
    EXPECT_TRUE(pBack->Compare(pExpected.get()));
}

// The table owns the object its item caches: a different object stored for
// the item takes its place and the one held is freed, in a filed table and
// in the open one alike (LeakSanitizer sees one that is not).
TEST_F(PDDocumentTablesTest, AnObjectStoredForAnItemReplacesTheOneItHeld)
{
    m_pDoc->SetObjectTableAvailable(PDTestFontDescTable(*m_pDoc, PD_OBJSET_SHARING, 2, kGlobal, 9));
    for (const DWORD dwID : {kGlobal | 1u, kGlobal | (2u << 18) | 1}) {
        SCOPED_TRACE(dwID);
        ASSERT_NE(m_pDoc->GetSharingObjectByID(dwID), nullptr);
        auto* pNew = new CPDFontDesc;
        pNew->SetPDDocument(m_pDoc.get());
        pNew->SetObjectID(dwID);
        m_pDoc->SetSharingObject(dwID, pNew);
        EXPECT_EQ(m_pDoc->GetSharingObjectByID(dwID), pNew);
        m_pDoc->SetSharingObject(dwID, pNew);
        EXPECT_EQ(m_pDoc->GetSharingObjectByID(dwID), pNew) << "the same object again stays";
    }
}

TEST_F(PDDocumentTablesTest, LargeObjectAreaRoundTrip)
{
    m_pDoc->AddLargeObjectTable(PDTestFontDescTable(*m_pDoc, PD_OBJSET_LARGE, 0, kLarge, 7));
    m_pDoc->SetLargeObjectTableAvailable(PDTestFontDescTable(*m_pDoc, PD_OBJSET_LARGE, 1, kLarge, 8));
    CPDMemArchive ar;
    ar << uint32_t(0xDEADBEEF);
    ASSERT_TRUE(m_pDoc->SaveAllLargeObjectsData(ar));

    std::unique_ptr<CPDDocument> pOther(PDTestNewDocument(14));
    CPDMemArchive empty;
    EXPECT_FALSE(pOther->SaveAllLargeObjectsData(empty));
    CPDMemArchive in(ar.GetBuffer(), ar.GetArchiveSize(), 0);
    in.Seek(PDSEEK_BEGIN, 4);
    ASSERT_TRUE(pOther->LoadAllLargeObjectsData(in));
    EXPECT_EQ(pOther->GetLargeObjectTableCount(), 1);
    ASSERT_NE(pOther->GetLargeObjectTableAvailable(), nullptr);
    for (DWORD nID : {0u, 1u}) {
        const DWORD dwID = kLarge | (nID << 18) | 1;
        int nFind = 0;
        CPDIDObject* pObject = pOther->GetLargeObjectByID(dwID, &nFind);
        ASSERT_NE(pObject, nullptr) << nID;
        EXPECT_TRUE(pObject->Compare(m_pDoc->GetLargeObjectByID(dwID)));
    }
}

TEST_F(PDDocumentTablesTest, PageRefersToTheSharedTablesOfTheFontsItsTextUses)
{
    // The page's font description with glyphs 65 and 66 (the first entry
    // of a subset is its count slot).
    CPDWbPage page(m_pDoc.get());
    auto* pDesc = new CPDFontDesc;
    CPDWordArray codes;
    for (uint16_t c : {0, 65, 66})
        codes.Add(c);
    pDesc->AddSubset(codes);
    const DWORD dwDesc = page.AddObject(pDesc, PD_OBJSET_FONTDESC, 0);
    ASSERT_NE(page.GetObjectByIDandType(dwDesc, 38), nullptr);
    ASSERT_GE(static_cast<CPDFontDesc*>(page.GetObjectByID(dwDesc))->GetSubset().GetCount(), 2);

    // Table 2 of the shared-object file holds the font made for it.
    CPDObjectTable* pTable = PDTestFontDescTable(*m_pDoc, PD_OBJSET_SHARING, 2, kGlobal, 9);
    auto* pFont = new CPDFont;
    pFont->SetPDDocument(m_pDoc.get());
    pFont->SetPDFontStru({0, dwDesc});
    pFont->SetObjectID(kGlobal | (2u << 18) | 2);
    pTable->AddObject(pFont);
    ASSERT_EQ(m_pDoc->SetRefSharingObjectTable(pTable), 1);

    CPDWordArray other;
    other.Add(90);
    EXPECT_TRUE(m_pDoc->SetRefObjectTablesOfFont(other, &page));
    EXPECT_FALSE(page.GetPDPageHeader()->IsRefSharingObjectTableID(2));
    CPDWordArray text;
    text.Add(66);
    EXPECT_TRUE(m_pDoc->SetRefObjectTablesOfFont(text, &page));
    EXPECT_TRUE(page.GetPDPageHeader()->IsRefSharingObjectTableID(2));
    EXPECT_FALSE(page.GetPDPageHeader()->IsRefSharingObjectTableID(1));
}

// The tables a page is sent go out as the shared-object file holds them,
// their next-table offsets as stored there.
TEST_F(PDDocumentTablesTest, TablesForAPageKeepTheirStoredNextTable)
{
    CPDArrayBase<CPDObjectTable*, 16> all;
    ASSERT_TRUE(m_pDoc->GetAllSharingObjectTables(all));
    // A document that takes them as its file finds them chained there.
    std::unique_ptr<CPDDocument> pOther(PDTestNewDocument(14));
    ASSERT_TRUE(pOther->SetAllSharingObjectTables(all));
    ASSERT_EQ(pOther->ResetAllSharingObjectTables(), 2);
    FreeTables(all);
    const std::vector<uint8_t> file = SharedFileBytes(*pOther);
    // Each record: its header size first, the body size 5 bytes in, the
    // next-table offset 19 bytes in.
    std::vector<int32_t> aStored;
    for (size_t nAt = 0; nAt + PD_OBJECT_TABLE_HEADER <= file.size();
         nAt += file[nAt] + LeRead32(file.data() + nAt + 5))
        aStored.push_back(int32_t(LeRead32(file.data() + nAt + 19)));
    ASSERT_EQ(aStored.size(), 2u);
    EXPECT_NE(aStored[0], -1) << "the first table names the second";

    CPDMemArchive ar;
    ASSERT_EQ(pOther->DumpShareTableOfPage(ar), 2);
    CPDMemArchive in(ar.GetBuffer(), ar.GetArchiveSize(), 0);
    for (int32_t nStored : aStored) {
        CPDObjectTable back;
        back.SetDocument(pOther.get());
        ASSERT_TRUE(back.SerializeFromArchive(in, nullptr, PD_POLICY_DOCUMENT));
        EXPECT_EQ(back.GetNextObjectTable(), nStored);
    }
}
