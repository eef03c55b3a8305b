// Object tables: the table header in both layouts with its extra bytes, the
// stored body with and without the item list, offsets, ids and indexes, the
// large-object and id-list forms, and damaged tables.
#include "base/tests/OXTestSupport.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/object/PDResource.h"
#include "docshare/object/PDUnrecog.h"
#include "docshare/model/tests/PDAppDouble.h"
#include "docshare/model/tests/PDModelDoubles.h"
#include "docshare/model/tests/PDRecordingTimeLine.h"
#include "docshare/object/tests/ObjectTestUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

using object_test::OpenSparseFile;

namespace {

using TableBytes = std::vector<uint8_t>;

class PDObjectTableTest : public ::testing::Test {
protected:
    void SetUp() override { PDTestUseHome(); }

    // A brush of the colour and id.
    static CPDBrush* NewBrush(CPDDocument& oDoc, uint8_t red, DWORD dwID)
    {
        auto* pBrush = new CPDBrush;
        tagPDBrush stru = {};
        stru.BrushStyle = 0;
        stru.BrushColor = {red, 2, 3};
        pBrush->SetPDBrushStru(stru);
        pBrush->SetObjectID(dwID);
        pBrush->SetPDDocument(&oDoc);
        return pBrush;
    }

    TableBytes Write(CPDObjectTable& table, uint8_t nPolicy)
    {
        CPDMemArchive ar;
        EXPECT_EQ(table.SerializeToArchive(ar, nPolicy), 1);
        return PDTestBytes(ar);
    }

    std::unique_ptr<CPDDocument> m_pDoc{PDTestNewDocument(14)};
};

uint32_t U32At(const TableBytes& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

TEST_F(PDObjectTableTest, EmptyTableIsItsHeaderAlone)
{
    CPDObjectTable table;
    table.SetDocument(m_pDoc.get());
    table.SetObjectSet(PD_OBJSET_SHAPE);
    table.SetObjectTableID(7);
    table.SetPageNo(2);
    table.SetObjectNumber(5);
    table.SetObjectTableSize(99);
    // An item without an object is not written.
    table.AddItem(new tagPDObjectTableItem{1, -1, nullptr});
    const TableBytes b = Write(table, PD_POLICY_CURRENT);
    const TableBytes expected = {23, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 7, 0, 2, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(b, expected);
    EXPECT_EQ(table.GetObjectNumber(), 5u);
    EXPECT_EQ(table.GetObjectTableSize(), 99u);

    // Without a document nothing is written or read.
    CPDObjectTable orphan;
    CPDMemArchive ar;
    EXPECT_EQ(orphan.SerializeToArchive(ar, PD_POLICY_CURRENT), 0);
    EXPECT_EQ(orphan.SerializeTableToArchive(ar, PD_POLICY_CURRENT), 0);
    EXPECT_EQ(ar.GetArchiveSize(), 0u);
    TableBytes copy(expected);
    CPDMemArchive in(copy.data(), DWORD(copy.size()), 0);
    EXPECT_FALSE(orphan.SerializeFromArchive(in, nullptr, PD_POLICY_CURRENT));
    EXPECT_EQ(in.Tell(), 0);
}

TEST_F(PDObjectTableTest, BodiesWithAndWithoutItemListRoundTrip)
{
    for (const DWORD nSet : {PD_OBJSET_SHARING, PD_OBJSET_FONTDESC}) {
        SCOPED_TRACE(nSet);
        const bool bList = nSet == PD_OBJSET_SHARING;
        CPDObjectTable table;
        table.SetDocument(m_pDoc.get());
        table.SetObjectSet(nSet);
        table.SetObjectTableID(3);
        table.SetPageNo(1);
        const DWORD ids[] = {(3u << 18) | 1, (3u << 18) | 2};
        ASSERT_NE(table.AddObject(NewBrush(*m_pDoc, 10, ids[0])), nullptr);
        ASSERT_NE(table.AddObject(NewBrush(*m_pDoc, 20, ids[1])), nullptr);
        const DWORD nRecord = DWORD(PDTestWriteObject(*table.GetItemAt(0)->pObject, PD_POLICY_CURRENT).size());
        // A leading byte shows offsets are counted from the header, not the archive.
        CPDMemArchive ar;
        ar << uint8_t(0xEE);
        ASSERT_EQ(table.SerializeToArchive(ar, PD_POLICY_CURRENT), 1);
        const TableBytes b = PDTestBytes(ar);
        const size_t nBody = (bList ? 16 : 0) + 2 * nRecord;
        ASSERT_EQ(b.size(), 1 + 23 + nBody);
        EXPECT_EQ(U32At(b, 1 + 1), 2u);     // ObjectNumber
        EXPECT_EQ(U32At(b, 1 + 5), nBody);  // Size
        const int32_t first = 23 + (bList ? 16 : 0);
        EXPECT_EQ(table.GetItemAt(0)->dwObjectOffset, first);
        EXPECT_EQ(table.GetItemAt(1)->dwObjectOffset, first + int32_t(nRecord));
        if (bList) {
            EXPECT_EQ(U32At(b, 24), ids[0]);
            EXPECT_EQ(U32At(b, 28), uint32_t(first));
            EXPECT_EQ(U32At(b, 32), ids[1]);
            EXPECT_EQ(U32At(b, 36), uint32_t(first + nRecord));
        }
        // The record at an item's offset is that item's object.
        EXPECT_EQ(TableBytes(b.begin() + 1 + first, b.begin() + 1 + first + nRecord),
                  PDTestWriteObject(*table.GetItemAt(0)->pObject, PD_POLICY_CURRENT));
        // The in-memory count and size are left as they were.
        EXPECT_EQ(table.GetObjectNumber(), 0u);
        EXPECT_EQ(table.GetObjectTableSize(), 0u);

        TableBytes copy(b.begin() + 1, b.end());
        CPDMemArchive in(copy.data(), DWORD(copy.size()), 0);
        CPDObjectTable back;
        back.SetDocument(m_pDoc.get());
        ASSERT_TRUE(back.SerializeFromArchive(in, nullptr, PD_POLICY_CURRENT));
        EXPECT_EQ(in.Tell(), int32_t(copy.size()));
        ASSERT_EQ(back.GetItemCount(), 2);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(back.GetItemAt(i)->dwObjectID, ids[i]);
            EXPECT_TRUE(back.GetItemAt(i)->pObject->Compare(table.GetItemAt(i)->pObject));
        }
        EXPECT_EQ(back.GetObjectIndex(), 3u);
        EXPECT_EQ(Write(back, PD_POLICY_CURRENT), copy);
    }
}

// An object whose record fails once its bytes are half written leaves none
// of them in the body: the table reads as if it had not been there.
TEST_F(PDObjectTableTest, ARecordThatFailsHalfWayLeavesNothingInTheBody)
{
    struct HalfWrittenBrush : CPDBrush {
        using CPDBrush::Do_Write;
        bool Do_Write(CPDArchive& arFile, CPDDoc& oDoc) override
        {
            CPDBrush::Do_Write(arFile, oDoc);
            return false;
        }
    };
    auto table = [this](bool bFailing) {
        auto p = std::make_unique<CPDObjectTable>();
        p->SetDocument(m_pDoc.get());
        p->SetObjectSet(PD_OBJSET_SHARING);
        p->SetObjectTableID(3);
        p->AddObject(NewBrush(*m_pDoc, 10, (3u << 18) | 1));
        if (bFailing) {
            auto* pHalf = new HalfWrittenBrush;
            pHalf->SetObjectID((3u << 18) | 3);
            pHalf->SetPDDocument(m_pDoc.get());
            p->AddObject(pHalf);
        }
        p->AddObject(NewBrush(*m_pDoc, 20, (3u << 18) | 2));
        return p;
    };
    const std::unique_ptr<CPDObjectTable> pWhole = table(false), pFailing = table(true);
    EXPECT_EQ(Write(*pFailing, PD_POLICY_CURRENT), Write(*pWhole, PD_POLICY_CURRENT));
}

// A sharing table's item list that a file archive holds past 2 GiB is
// passed over forward to the records behind it.
TEST_F(PDObjectTableTest, AnItemListPastTwoGigabytesIsPassedOver)
{
    const uint32_t nNumber = 0x14000000;  // 8 bytes an item: 2.5 GiB
    const std::string path = OXTestHome() + "/sparse_table.bin";
    CPDFileArchive ar;
    ASSERT_TRUE(OpenSparseFile(ar, path, 23 + off_t(8) * nNumber));
    CPDArchiveWriter(ar) << uint8_t(23) << nNumber << 0u << uint32_t(PD_OBJSET_SHARING) << uint16_t(0) << uint16_t(3)
                         << uint16_t(1) << int32_t(-1);
    // Where the list starts, a record of a code without a class that runs
    // past the end: a reader that took it for the first record stops there.
    const uint8_t kStopper[] = {8, 0x03, 13, 0xFF, 0xFF, 0xFF, 0xFF, 1};
    ar.Write(kStopper, sizeof(kStopper));
    ar.Seek(PDSEEK_BEGIN, 0);
    CPDObjectTable table;
    table.SetDocument(m_pDoc.get());
    EXPECT_TRUE(table.SerializeFromArchive(ar, nullptr, PD_POLICY_CURRENT));
    EXPECT_EQ(static_cast<uint32_t>(ar.Tell()), 23 + 8 * nNumber);
    ar.Close();
    std::remove(path.c_str());
}

TEST_F(PDObjectTableTest, ExtraHeaderBytesAreKept)
{
    TableBytes rec = {30, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 1, 0, 4, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    const TableBytes extra = {1, 2, 3, 4, 5, 6, 7};
    rec.insert(rec.end(), extra.begin(), extra.end());
    for (const uint8_t nPolicy : {PD_POLICY_CURRENT, PD_POLICY_CURRENT_AS_READ}) {
        SCOPED_TRACE(int(nPolicy));
        TableBytes copy(rec);
        CPDMemArchive in(copy.data(), DWORD(copy.size()), 0);
        CPDObjectTable table;
        table.SetDocument(m_pDoc.get());
        ASSERT_TRUE(table.SerializeFromArchive(in, nullptr, PD_POLICY_CURRENT));
        EXPECT_EQ(in.Tell(), 30);
        EXPECT_EQ(table.GetHeaderSize(), 30);
        EXPECT_EQ(table.GetExtraSize(*m_pDoc), 7u);
        EXPECT_EQ(Write(table, nPolicy), rec);
    }
    // ReadTableFromArchive passes over the extra bytes without keeping them.
    TableBytes copy(rec);
    CPDMemArchive in(copy.data(), DWORD(copy.size()), 0);
    CPDObjectTable table;
    ASSERT_TRUE(table.ReadTableFromArchive(in, *m_pDoc, PD_POLICY_CURRENT));
    EXPECT_EQ(in.Tell(), 30);
    EXPECT_EQ(table.m_nAuxObjectDataID, PD_NO_OBJECT);
    EXPECT_EQ(table.GetPageNo(), 4);

    // Extra bytes that would take the header past the 255 its length field
    // names: no form of the table is written.
    for (const DWORD nExtra : {232u, 233u}) {
        SCOPED_TRACE(nExtra);
        TableBytes bytes(nExtra, 0x5C);
        CPDMemArchive source(bytes.data(), nExtra, 0);
        CPDObjectTable big;
        big.SetDocument(m_pDoc.get());
        big.m_nAuxObjectDataID = m_pDoc->GetUnrecogManager()->AddObject(source, nExtra);
        ASSERT_EQ(big.GetExtraSize(*m_pDoc), nExtra);
        const int nFits = nExtra == 232 ? 1 : 0;
        CPDMemArchive out;
        EXPECT_EQ(big.SerializeToArchive(out, PD_POLICY_CURRENT), nFits);
        EXPECT_EQ(big.SerializeTableToArchive(out, PD_POLICY_CURRENT), nFits);
        big.SetObjectSet(PD_OBJSET_LARGE);
        EXPECT_EQ(big.SerializeLargeObjectToArchive(out, PD_POLICY_CURRENT, 0, true), nFits);
        EXPECT_EQ(out.GetArchiveSize(), nFits ? 3 * 255u : 0u);
        if (nFits) {
            EXPECT_EQ(PDTestBytes(out)[0], 255);
        }
        // The early layout has no extra bytes in its header.
        EXPECT_EQ(big.SerializeTableToArchive(out, PD_POLICY_EARLY), 1);
    }
}

TEST_F(PDObjectTableTest, EarlyLayout)
{
    std::unique_ptr<CPDDocument> pOld(PDTestNewDocument(13));
    CPDObjectTable table;
    table.SetDocument(pOld.get());
    table.SetObjectSet(PD_OBJSET_SHAPEGROUP);
    table.SetObjectTableID(0x0102);
    table.SetFlag(0x1FF);
    table.AddObject(NewBrush(*pOld, 5, (0x102u << 18) | 1));
    const TableBytes b = Write(table, PD_POLICY_DOCUMENT);
    ASSERT_GE(b.size(), 16u);
    // Count, size, set and flag as low bytes, table id, next table.
    EXPECT_EQ(TableBytes(b.begin(), b.begin() + 4), (TableBytes{1, 0, 0, 0}));
    EXPECT_EQ(U32At(b, 4), b.size() - 16);
    EXPECT_EQ(TableBytes(b.begin() + 8, b.begin() + 16), (TableBytes{4, 0xFF, 2, 1, 0xFF, 0xFF, 0xFF, 0xFF}));

    TableBytes copy(b);
    CPDMemArchive in(copy.data(), DWORD(copy.size()), 0);
    CPDObjectTable back;
    back.SetDocument(pOld.get());
    ASSERT_TRUE(back.SerializeFromArchive(in, nullptr, PD_POLICY_DOCUMENT));
    EXPECT_EQ(back.GetPageNo(), 0xFFFF);
    EXPECT_EQ(back.GetHeaderSize(), 23);
    EXPECT_EQ(back.GetObjectSet(), PD_OBJSET_SHAPEGROUP);
    EXPECT_EQ(back.GetFlag(), 0xFF);
    ASSERT_EQ(back.GetItemCount(), 1);
    EXPECT_TRUE(back.GetItemAt(0)->pObject->Compare(table.GetItemAt(0)->pObject));
    // Policy 5 keeps the early table header for an early document.
    const TableBytes b5 = Write(back, PD_POLICY_CURRENT_AS_READ);
    ASSERT_GE(b5.size(), 16u);
    EXPECT_EQ(TableBytes(b5.begin() + 8, b5.begin() + 16), TableBytes(b.begin() + 8, b.begin() + 16));
}

TEST_F(PDObjectTableTest, IdsIndexesAndOwnership)
{
    CPDObjectTable table;
    table.SetObjectTableID(2);
    EXPECT_EQ(table.GetObjectIndex(), 1u);
    EXPECT_EQ(table.GetObjectIndex(), 2u);
    const DWORD id = (2u << 18) | 5;
    table.AddObject(NewBrush(*m_pDoc, 1, id));
    table.AddItem(new tagPDObjectTableItem{(2u << 18) | 6, -1, nullptr});
    int bFind = 0;
    EXPECT_NE(table.GetObjectByID(id, &bFind), nullptr);
    EXPECT_EQ(bFind, 1);
    bFind = 0;
    EXPECT_EQ(table.GetObjectByID((2u << 18) | 6, &bFind), nullptr);
    EXPECT_EQ(bFind, 1);
    // Same object index, another table: not this table's object.
    bFind = 0;
    EXPECT_EQ(table.GetObjectByID((3u << 18) | 5, &bFind), nullptr);
    EXPECT_EQ(bFind, 0);
    EXPECT_EQ(table.GetItemAt(2), nullptr);
    EXPECT_EQ(table.GetItemAt(-1), nullptr);
    // An item without an object: no id, and nothing of it is written.
    tagPDObjectTableItem* pEmpty = table.AddObject(nullptr);
    ASSERT_NE(pEmpty, nullptr);
    EXPECT_EQ(pEmpty->pObject, nullptr);
    EXPECT_EQ(pEmpty->dwObjectID, PD_NO_OBJECT);
    EXPECT_TRUE(table.RemoveAt(2));
    delete pEmpty;

    CPDObjectTable read;
    read.AddItem(new tagPDObjectTableItem{1, -1, nullptr});
    read.AddItem(new tagPDObjectTableItem{2, -1, nullptr});
    read.AddItem(new tagPDObjectTableItem{3, -1, nullptr});
    EXPECT_EQ(read.GetObjectIndex(), 4u);

    // A table of set 32 frees its items but not its objects.
    std::unique_ptr<CPDBrush> pKept(NewBrush(*m_pDoc, 9, 1));
    {
        CPDObjectTable embedded;
        embedded.SetObjectSet(PD_OBJSET_EMBEDDED);
        embedded.AddObject(pKept.get());
    }
    EXPECT_EQ(pKept->GetPDBrushStru().BrushColor.red, 9);
    // What a table of set 32 created by reading is its own to free.
    {
        CPDObjectTable embedded;
        embedded.SetDocument(m_pDoc.get());
        embedded.SetObjectSet(PD_OBJSET_EMBEDDED);
        embedded.AddObject(pKept.get());
        TableBytes b = Write(embedded, PD_POLICY_CURRENT);
        CPDMemArchive in(b.data(), DWORD(b.size()), 0);
        CPDObjectTable back;
        back.SetDocument(m_pDoc.get());
        ASSERT_TRUE(back.SerializeFromArchive(in, nullptr, PD_POLICY_CURRENT));
        ASSERT_EQ(back.GetItemCount(), 1);
        EXPECT_TRUE(back.GetItemAt(0)->pObject->Compare(pKept.get()));
    }
    // RemoveAt forgets without freeing; out of range is ignored.
    tagPDObjectTableItem* pItem = table.GetItemAt(1);
    EXPECT_TRUE(table.RemoveAt(1));
    EXPECT_TRUE(table.RemoveAt(9));
    EXPECT_EQ(table.GetItemCount(), 1);
    delete pItem;
}

TEST_F(PDObjectTableTest, IdListForm)
{
    CPDObjectTable empty;
    CPDMemArchive ar;
    empty.SerializeObjectIDToArchive(ar);
    EXPECT_EQ(PDTestBytes(ar), (TableBytes{0, 0}));

    CPDObjectTable table;
    table.SetObjectTableID(4);
    table.AddItem(new tagPDObjectTableItem{0x100001, -1, nullptr});
    table.AddItem(new tagPDObjectTableItem{0x100002, -1, nullptr});
    CPDMemArchive out;
    table.SerializeObjectIDToArchive(out);
    TableBytes b = PDTestBytes(out);
    EXPECT_EQ(b, (TableBytes{2, 0, 4, 0, 1, 0, 0x10, 0, 2, 0, 0x10, 0}));
    CPDMemArchive in(b.data(), DWORD(b.size()), 0);
    CPDObjectTable back;
    ASSERT_TRUE(back.SerializeObjectIDFromArchive(in));
    EXPECT_EQ(back.GetObjectTableID(), 4);
    EXPECT_EQ(back.GetObjectNumber(), 2u);
    ASSERT_EQ(back.GetItemCount(), 2);
    EXPECT_EQ(back.GetItemAt(1)->dwObjectID, 0x100002u);
    // A count larger than the ids present is refused.
    TableBytes shortList = {3, 0, 4, 0, 1, 0, 0, 0};
    CPDMemArchive bad(shortList.data(), DWORD(shortList.size()), 0);
    CPDObjectTable none;
    EXPECT_FALSE(none.SerializeObjectIDFromArchive(bad));
    EXPECT_EQ(none.GetItemCount(), 0);

    // The count field holds 65535 ids: a longer list is written as its first
    // 65535, not as a count that wrapped round with every id behind it.
    CPDObjectTable many;
    many.SetObjectTableID(4);
    for (DWORD i = 0; i < 0x10000; ++i)
        many.AddItem(new tagPDObjectTableItem{0x100000 + i, -1, nullptr});
    CPDMemArchive manyOut;
    many.SerializeObjectIDToArchive(manyOut);
    EXPECT_EQ(manyOut.GetArchiveSize(), 4u + 4u * 0xFFFF);
    TableBytes manyBytes = PDTestBytes(manyOut);
    CPDMemArchive manyIn(manyBytes.data(), DWORD(manyBytes.size()), 0);
    CPDObjectTable manyBack;
    ASSERT_TRUE(manyBack.SerializeObjectIDFromArchive(manyIn));
    ASSERT_EQ(manyBack.GetItemCount(), 0xFFFF);
    EXPECT_EQ(manyBack.GetItemAt(0xFFFE)->dwObjectID, 0x100000u + 0xFFFE);
    EXPECT_EQ(manyIn.Tell(), int32_t(manyBytes.size()));
}

TEST_F(PDObjectTableTest, LargeObjectForm)
{
    CPDObjectTable table;
    table.SetDocument(m_pDoc.get());
    table.SetObjectSet(PD_OBJSET_LARGE);
    table.SetObjectTableID(1);
    table.AddObject(NewBrush(*m_pDoc, 1, 0xC0040001));
    table.AddObject(NewBrush(*m_pDoc, 2, 0xC0040002));
    // A count held from elsewhere (a read that kept fewer objects) is not
    // written: the list that follows names every item.
    table.SetObjectNumber(7);
    CPDMemArchive ar;
    ar << uint32_t(0);
    ASSERT_EQ(table.SerializeLargeObjectToArchive(ar, PD_POLICY_CURRENT, 0, false), 1);
    const TableBytes b = PDTestBytes(ar);
    const int32_t nRecord = int32_t(PDTestWriteObject(*table.GetItemAt(0)->pObject, PD_POLICY_CURRENT).size());
    EXPECT_EQ(b.size(), size_t(4 + 23 + 16 + 2 * nRecord));
    EXPECT_EQ(table.GetItemAt(1)->dwObjectOffset, nRecord);
    EXPECT_EQ(table.GetNextObjectTable(), int32_t(b.size()));
    EXPECT_EQ(U32At(b, 4 + 1), 2u);
    EXPECT_EQ(U32At(b, 4 + 23 + 12), uint32_t(nRecord));

    TableBytes copy(b.begin() + 4, b.end());
    CPDMemArchive in(copy.data(), DWORD(copy.size()), 0);
    CPDObjectTable back;
    back.SetDocument(m_pDoc.get());
    ASSERT_TRUE(back.SerializeLargeObjectFromArchive(in, PD_POLICY_CURRENT));
    EXPECT_EQ(in.Tell(), int32_t(copy.size()));
    ASSERT_EQ(back.GetItemCount(), 2);
    EXPECT_TRUE(back.GetItemAt(1)->pObject->Compare(table.GetItemAt(1)->pObject));
    // Items listed against the order of their records: the position stays
    // behind the record read last, the first one.
    TableBytes swapped(copy);
    std::memcpy(&swapped[23 + 4], &copy[23 + 12], 4);
    std::memcpy(&swapped[23 + 12], &copy[23 + 4], 4);
    CPDMemArchive inSwapped(swapped.data(), DWORD(swapped.size()), 0);
    CPDObjectTable backSwapped;
    backSwapped.SetDocument(m_pDoc.get());
    ASSERT_TRUE(backSwapped.SerializeLargeObjectFromArchive(inSwapped, PD_POLICY_CURRENT));
    EXPECT_EQ(inSwapped.Tell(), 23 + 16 + nRecord);
    ASSERT_EQ(backSwapped.GetItemCount(), 2);
    EXPECT_TRUE(backSwapped.GetItemAt(0)->pObject->Compare(table.GetItemAt(1)->pObject));

    // Another set writes nothing; the last table ends the chain.
    CPDObjectTable shapes;
    shapes.SetDocument(m_pDoc.get());
    CPDMemArchive none;
    EXPECT_EQ(shapes.SerializeLargeObjectToArchive(none, PD_POLICY_CURRENT, 0, true), 1);
    EXPECT_EQ(none.GetArchiveSize(), 0u);
    CPDMemArchive last;
    table.SerializeLargeObjectToArchive(last, PD_POLICY_CURRENT, 0, true);
    EXPECT_EQ(table.GetNextObjectTable(), -1);
}

TEST_F(PDObjectTableTest, DamagedTablesAreRefusedOrCut)
{
    const TableBytes header = {23, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    struct Case {
        const char* name;
        TableBytes bytes;
        bool ok;
        int items;
    };
    TableBytes shortHeader(header);
    shortHeader[0] = 10;
    TableBytes pastEnd(header);
    pastEnd[0] = 40;
    // Four billion objects announced, none present.
    TableBytes huge(header);
    huge[1] = huge[2] = huge[3] = huge[4] = 0xFF;
    TableBytes hugeShared(huge);
    hugeShared[9] = 64;
    // Two announced, one record present.
    CPDDocument& oDoc = *m_pDoc;
    std::unique_ptr<CPDBrush> pBrush(NewBrush(oDoc, 1, (1u << 18) | 1));
    TableBytes oneOfTwo(header);
    oneOfTwo[1] = 2;
    const TableBytes rec = PDTestWriteObject(*pBrush, PD_POLICY_CURRENT);
    oneOfTwo.insert(oneOfTwo.end(), rec.begin(), rec.end());
    // Three announced, a record that is not read between two brushes: it is
    // passed over whole and the brush behind it is read.
    auto around = [&](const TableBytes& middle) {
        TableBytes b(header);
        b[1] = 3;
        for (const TableBytes& r : {rec, middle, rec})
            b.insert(b.end(), r.begin(), r.end());
        return b;
    };
    // Count claims 1000 UTF-16 characters in a 16-byte string record.
    const TableBytes failingString = {5, 0, 48, 16, 1, 1, 0xE8, 0x03, 0, 0, 'a', 0, 'b', 0, 0, 0};
    const Case kCases[] = {
        {"header shorter than its fields", shortHeader, false, 0},
        {"header past the end", pastEnd, false, 0},
        {"truncated header", TableBytes(header.begin(), header.begin() + 20), false, 0},
        {"count without records", huge, true, 0},
        {"count without item list", hugeShared, false, 0},
        {"fewer records than counted", oneOfTwo, true, 1},
        {"record of a code without a class", around({5, 0, 13, 9, 1, 0xAA, 0xBB, 0xCC, 0xDD}), true, 2},
        {"record whose body fails", around(failingString), true, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TableBytes copy(c.bytes);
        CPDMemArchive in(copy.data(), DWORD(copy.size()), 0);
        CPDObjectTable table;
        table.SetDocument(m_pDoc.get());
        EXPECT_EQ(table.SerializeFromArchive(in, nullptr, PD_POLICY_CURRENT), c.ok);
        EXPECT_EQ(table.GetItemCount(), c.items);
        EXPECT_LE(in.Tell(), int32_t(copy.size()));
    }
    EXPECT_NE(PDTestModuleTrace().find(OXTestHex(kPDObjectTableHeaderError, strlen(kPDObjectTableHeaderError))),
              std::string::npos);
    // The header alone, as a chain walk reads it: a header size that ends
    // inside its fields or past the data is refused, not sought back to.
    const struct {
        const char* name;
        const TableBytes& bytes;
        bool ok;
    } kHeaders[] = {
        {"a whole header", header, true},
        {"header shorter than its fields", shortHeader, false},
        {"header past the end", pastEnd, false},
    };
    for (const auto& c : kHeaders) {
        SCOPED_TRACE(c.name);
        TableBytes copy(c.bytes);
        CPDMemArchive in(copy.data(), DWORD(copy.size()), 0);
        CPDObjectTable table;
        EXPECT_EQ(table.ReadTableFromArchive(in, *m_pDoc, PD_POLICY_CURRENT), c.ok);
        if (c.ok) {
            EXPECT_EQ(in.Tell(), int32_t(header.size()));
        }
    }

    // A large-object table announcing more items than the archive holds is
    // refused and traced, before an item is read past the end: four
    // billion of them, or a few hundred.
    for (const uint32_t nCount : {0xFFFFFFFFu, 300u}) {
        SCOPED_TRACE(nCount);
        TableBytes large(header);
        for (int i = 0; i < 4; ++i)
            large[size_t(1 + i)] = uint8_t(nCount >> (8 * i));
        large[9] = 0;
        large[10] = 4;
        large.resize(large.size() + 8 * 3, 0);
        const size_t nTraced = PDTestModuleTrace().size();
        CPDMemArchive in(large.data(), DWORD(large.size()), 0);
        CPDObjectTable table;
        table.SetDocument(m_pDoc.get());
        EXPECT_FALSE(table.SerializeLargeObjectFromArchive(in, PD_POLICY_CURRENT));
        EXPECT_EQ(table.GetItemCount(), 0);
        EXPECT_NE(PDTestModuleTrace().find(OXTestHex(kPDObjectTableHeaderError, strlen(kPDObjectTableHeaderError)),
                                           nTraced),
                  std::string::npos);
    }
}

// Large-object items whose offset is none (-1) or lies past the archive
// keep no object. The fixture puts a whole brush record one byte before
// the records: the item list's last byte is the record's first, so an
// offset of -1 read from there would take it for an object.
TEST_F(PDObjectTableTest, LargeObjectItemsWithoutARecordKeepNoObject)
{
    CPDObjectTable table;
    table.SetDocument(m_pDoc.get());
    table.SetObjectSet(PD_OBJSET_LARGE);
    for (DWORD n : {1u, 2u})
        table.AddObject(NewBrush(*m_pDoc, uint8_t(n), 0xC0040000 | n));
    CPDMemArchive ar;
    ASSERT_EQ(table.SerializeLargeObjectToArchive(ar, PD_POLICY_CURRENT, 0, true), 1);
    const TableBytes b = PDTestBytes(ar);
    const TableBytes rec = PDTestWriteObject(*table.GetItemAt(0)->pObject, PD_POLICY_CURRENT);
    ASSERT_LT(rec[0], 0x80);
    // Header, item 1 at -1, item 2 at rec[0] << 24 (past the end), then the
    // record without its first byte.
    TableBytes bytes(b.begin(), b.begin() + 23 + 4);
    for (uint8_t v : {0xFF, 0xFF, 0xFF, 0xFF})
        bytes.push_back(v);
    bytes.insert(bytes.end(), b.begin() + 23 + 8, b.begin() + 23 + 12);
    for (uint8_t v : {uint8_t(0x10), uint8_t(0), uint8_t(0), rec[0]})
        bytes.push_back(v);
    bytes.insert(bytes.end(), rec.begin() + 1, rec.end());

    CPDMemArchive in(bytes.data(), DWORD(bytes.size()), 0);
    CPDObjectTable back;
    back.SetDocument(m_pDoc.get());
    ASSERT_TRUE(back.SerializeLargeObjectFromArchive(in, PD_POLICY_CURRENT));
    ASSERT_EQ(back.GetItemCount(), 2);
    EXPECT_EQ(back.GetItemAt(0)->dwObjectOffset, -1);
    EXPECT_EQ(back.GetItemAt(0)->pObject, nullptr);
    EXPECT_EQ(back.GetItemAt(1)->pObject, nullptr);
}

// A timeline whose record gives it the id that marks a page's own timeline
// stays its table's alone: the page reading it does not take it, so it is
// freed once however often the page is read again and when it goes.
TEST_F(PDObjectTableTest, ATimelineReadWithTheNoObjectIdStaysItsTables)
{
    struct TableTimeLine : PDRecordingTimeLine {
        TableTimeLine() { SetObjectType(128); }
    };
    PDTimeLineMakers<TableTimeLine> makers;
    PDAppDouble app;
    app.m_pObjectMakers = &makers;
    m_pDoc->SetApp(&app);
    std::vector<uint8_t> record;
    {
        CPDWbPage page(m_pDoc.get());
        auto* pTimeLine = new TableTimeLine;
        ASSERT_NE(page.AddObject(pTimeLine, PD_OBJSET_ANIMATION, 0), 0u);
        pTimeLine->SetObjectID(PD_NO_OBJECT);
        CPDMemArchive ar;
        ASSERT_EQ(page.SerializeToArchive(ar, PD_POLICY_CURRENT), 1);
        record = PDTestBytes(ar);
    }
    {
        CPDWbPage back(m_pDoc.get());
        for (int nRead = 0; nRead < 2; ++nRead) {
            SCOPED_TRACE(nRead);
            CPDMemArchive in(record.data(), static_cast<DWORD>(record.size()), 0);
            ASSERT_EQ(back.SerializeFromArchive(in, PD_POLICY_CURRENT), 1);
            // Each read adds the record's table.
            ASSERT_EQ(back.GetObjectTableCount(), nRead + 1);
            const CPDObjectTable* pTable = back.GetObjectTableAt(nRead);
            ASSERT_EQ(pTable->GetItemCount(), 1);
            EXPECT_EQ(pTable->GetItemAt(0)->dwObjectID, PD_NO_OBJECT);
            EXPECT_EQ(back.m_pCPDTimeLine, nullptr);
        }
    }
    m_pDoc->SetApp(nullptr);
}

}  // namespace
