// A page in memory: its registry of objects and tables, the page record it
// is stored as (checked against zlib), damaged records, and the thumbnail.
#include "base/tests/OXTestSupport.h"
#include "docshare/format/fonts/FFSpace.h"
#include "docshare/object/PDArchive.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDDocumentHeader.h"
#include "docshare/model/PDObjectMakers.h"
#include "docshare/model/PDShapeEffect.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/object/PDStringObject.h"
#include "docshare/object/PDTempFile.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/PDZpLayout.h"
#include "docshare/model/tests/PDAppDouble.h"
#include "docshare/model/tests/PDModelDoubles.h"
#include "docshare/model/tests/PDPageBuilder.h"
#include "docshare/model/tests/PDRecordingTimeLine.h"
#include "testing/CmAllocationCounter.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// A font description whose subset holds nCodes glyphs from nFirst on.
CPDFontDesc* NewPageTestFont(uint16_t nFirst, int nCodes, int32_t nWeight = 400)
{
    auto* p = new CPDFontDesc;
    tagPDFontDesc s = p->GetPDFontDescStru();
    s.lfWeight = nWeight;
    p->SetPDFontDescStru(s);
    CPDWordArray a;
    for (int i = 0; i < nCodes; ++i)
        a.Add(static_cast<uint16_t>(nFirst + i));
    p->AddSubset(a);
    return p;
}

uint32_t PageTestLE32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The gzip stream inflated by zlib itself.
std::vector<uint8_t> ZlibInflate(const uint8_t* p, size_t n, size_t nExpected)
{
    std::vector<uint8_t> out(nExpected + 16);
    z_stream z = {};
    if (inflateInit2(&z, 15 + 32) != Z_OK)
        return {};
    z.next_in = const_cast<Bytef*>(p);
    z.avail_in = static_cast<uInt>(n);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int r = inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    inflateEnd(&z);
    return r == Z_STREAM_END ? out : std::vector<uint8_t>();
}

class PDWbPageTest : public ::testing::Test {
protected:
    void SetUp() override { PDTestUseHome(); }

    std::vector<uint8_t> Store(CPDWbPage& page)
    {
        CPDMemArchive ar;
        EXPECT_EQ(page.SerializeToArchive(ar, PD_POLICY_CURRENT), 1);
        return PDTestBytes(ar);
    }

    std::unique_ptr<CPDWbPage> Load(std::vector<uint8_t> bytes, bool* pRead = nullptr)
    {
        auto page = std::make_unique<CPDWbPage>(m_pDoc.get());
        CPDMemArchive ar(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
        const int r = page->SerializeFromArchive(ar, PD_POLICY_CURRENT);
        if (pRead)
            *pRead = r != 0;
        else
            EXPECT_EQ(r, 1);
        return page;
    }

    std::unique_ptr<CPDDocument> m_pDoc{PDTestNewDocument(14)};
};

}  // namespace

TEST_F(PDWbPageTest, NewPageAndHeaderlessNeutralValues)
{
    CPDWbPage page(m_pDoc.get());
    EXPECT_EQ(page.GetPageWidth(), 12240);
    EXPECT_EQ(page.GetPageHeight(), 15840);
    EXPECT_EQ(page.GetPageNo(), 0);
    EXPECT_TRUE(page.IsBlankPage());
    EXPECT_EQ(page.m_nTimelineID, 0xFFFFFFFFu);

    // A header the page does not own outlives it.
    auto* pHeader = new CPDWbPageHeader;
    {
        CPDWbPage other(m_pDoc.get());
        other.SetPDPageHeader(pHeader, 0);
        other.SetPDPageHeader(nullptr, 0);
        EXPECT_EQ(other.GetPageNo(), 65534);
        EXPECT_EQ(other.GetPageWidth(), 0);
        EXPECT_EQ(other.GetTimeLineFlag(), 0);
        other.SetPageTransition({1, 2, 3, 4, 5, {6, 7}});
        EXPECT_EQ(other.GetPageTransition().TransitionSpeed, 0);
        other.SetPDPageHeader(pHeader, 0);
        other.SetPageTransition({1, 2, 3, 4, 5, {6, 7}});
        EXPECT_EQ(pHeader->GetPageTransition().SoundEffect.Sound, 7u);
        EXPECT_EQ(other.GetPageTransition().TransitionSpeed, pHeader->GetPageTransition().TransitionSpeed);
    }
    pHeader->SetPageNo(3);
    EXPECT_EQ(pHeader->GetPageNo(), 3);
    delete pHeader;

    // The timeline flag is the page header's; the import version the low
    // byte of the document header's Reserved3.
    page.GetPDPageHeader()->SetTimeLineFlag(true);
    EXPECT_EQ(page.GetTimeLineFlag(), 1);
    ASSERT_NE(m_pDoc->GetPDDocumentHeader(), nullptr);
    m_pDoc->GetPDDocumentHeader()->GetDocHeaderStruct()->Reserved3 = 0x1234;
    EXPECT_EQ(page.GetImportPPTVersion(), 0x34);
    CPDWbPage loose(nullptr);
    EXPECT_EQ(loose.GetImportPPTVersion(), 0);

    // The header the page owns, handed to it again, stays alive and owned.
    CPDWbPage owner(m_pDoc.get());
    CPDWbPageHeader* pOwn = owner.GetPDPageHeader();
    ASSERT_NE(pOwn, nullptr);
    owner.SetPDPageHeader(pOwn, 1);
    owner.SetPageNo(7);
    EXPECT_EQ(pOwn->GetPageNo(), 7);
    EXPECT_EQ(owner.GetPageWidth(), 12240);
}

// What a page of this module does not do: no printing, no notes to
// recover, no shared blocks of its own; zoom ratios, tag texts and
// backgrounds leave the page as it is.
TEST_F(PDWbPageTest, OperationsWithoutEffectLeaveThePageAsItIs)
{
    CPDWbPage page(m_pDoc.get());
    page.SetPageNo(2);
    page.AddObject(NewPageTestFont(0x41, 4), PD_OBJSET_FONTDESC, 0);
    const std::vector<uint8_t> before = Store(page);
    HDC hdc = 0;
    struct Case {
        const char* name;
        bool result;
        bool expected;
    } const kCases[] = {
        {"Print", page.Print(&hdc), false},
        {"DoPrint", page.DoPrint(&hdc), false},
        {"RecoverPPTSlideNotesText", page.RecoverPPTSlideNotesText(), false},
        {"SetBaseBmpOfAnimSnapshot", page.SetBaseBmpOfAnimSnapshot(7), true},
        {"IsSharedDataBlockReady", page.IsSharedDataBlockReady(), false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, c.expected);
    }
    page.MakeZoomFactorFitWithThisRatio(2.5);
    page.ReplaceTagText(L"name", L"text");
    const PDRect rc = {0, 0, 500, 500};
    page.ZpSetBackground(&rc);
    page.ReplaceInfoItem(0, L"text", 4, nullptr);
    EXPECT_EQ(Store(page), before);
    EXPECT_EQ(page.GetCurrentSnapShot(), 0u);
}

// A page draw starts the text output's follow-the-pen points of the
// document's font space afresh, whatever the last text left there.
TEST_F(PDWbPageTest, ResetStatusStartsTheFollowPointsAfresh)
{
    CFFSpace* pSpace = m_pDoc->GetFFSpace();
    ASSERT_NE(pSpace, nullptr);
    pSpace->FollowStart() = {60, 180};
    pSpace->FollowPen() = {236, 180};
    CPDWbPage page(m_pDoc.get());
    page.ResetStatus();
    EXPECT_EQ(pSpace->FollowStart().x, -1);
    EXPECT_EQ(pSpace->FollowStart().y, -1);
    EXPECT_EQ(pSpace->FollowPen().x, 0);
    EXPECT_EQ(pSpace->FollowPen().y, 0);
    // A page without a document resets nothing (and fails nothing).
    CPDWbPage alone(nullptr);
    pSpace->FollowPen() = {5, 5};
    alone.ResetStatus();
    EXPECT_EQ(pSpace->FollowPen().x, 5);
}

TEST_F(PDWbPageTest, EqualObjectsShareOneIdAndTablesFillUpTo32768Bytes)
{
    CPDWbPage page(m_pDoc.get());
    const DWORD dwFirst = page.AddObject(NewPageTestFont(10, 3), PD_OBJSET_REUSED, 0);
    EXPECT_EQ(CPDIDObject::GetObjectIndex(dwFirst), 1u);
    EXPECT_EQ(page.IsObjectDeleted(), 0);
    // The equal second one is destroyed (ASan would see a leak otherwise).
    EXPECT_EQ(page.AddObject(NewPageTestFont(10, 3), PD_OBJSET_REUSED, 0), dwFirst);
    EXPECT_EQ(page.IsObjectDeleted(), 1);
    EXPECT_NE(page.AddObject(NewPageTestFont(10, 3, 700), PD_OBJSET_REUSED, 0), dwFirst);
    ASSERT_EQ(page.GetObjectTableCount(), 1);

    // Shapes: a table that the object would take past 32768 bytes opens a
    // second table with id 1; a later object that fits goes to the first.
    CPDFontDesc* pBig = NewPageTestFont(0, 40);
    const DWORD nBig = pBig->GetSerializeSize();
    page.AddObject(NewPageTestFont(0, 1), PD_OBJSET_SHAPE, 0);
    CPDObjectTable* pShapes = page.GetObjectTableAt(1);
    ASSERT_NE(pShapes, nullptr);
    pShapes->SetObjectTableSize(PD_OBJECT_TABLE_LIMIT - nBig + 1);
    const DWORD dwBig = page.AddObject(pBig, PD_OBJSET_SHAPE, 0);
    ASSERT_EQ(page.GetObjectTableCount(), 3);
    EXPECT_EQ(page.GetObjectTableAt(2)->GetObjectTableID(), 2);
    EXPECT_EQ(CPDIDObject::GetObjectTableIndex(dwBig), 2u);
    pShapes->SetObjectTableSize(PD_OBJECT_TABLE_LIMIT - nBig);
    const DWORD dwFits = page.AddObject(NewPageTestFont(0, 40, 100), PD_OBJSET_SHAPE, 0);
    EXPECT_EQ(CPDIDObject::GetObjectTableIndex(dwFits), 1u);
    EXPECT_EQ(CPDIDObject::GetObjectIndex(dwFits), 2u);

    EXPECT_EQ(page.GetObjectByID(dwBig), pBig);
    EXPECT_EQ(page.GetObjectByIDandType(dwBig, 38), pBig);
    EXPECT_EQ(page.GetObjectByIDandType(dwBig, 39), nullptr);
    EXPECT_EQ(page.GetObjectByID(PD_NO_OBJECT), nullptr);
    EXPECT_EQ(page.GetObjectByID((9u << 18) | 1), nullptr);
    EXPECT_TRUE(page.DeleteObjectByID(dwBig));
    EXPECT_EQ(page.GetObjectByID(dwBig), nullptr);
    EXPECT_TRUE(page.DeleteObjectByID(dwBig));
}

TEST_F(PDWbPageTest, GlobalObjectsGoToTheDocumentAndComeBackFromItsFile)
{
    CPDWbPage page(m_pDoc.get());
    const DWORD dwGlobal = page.AddObject(NewPageTestFont(5, 9), PD_OBJSET_REUSED, 1);
    ASSERT_TRUE(CPDIDObject::IsGlobalObject(dwGlobal));
    ASSERT_NE(m_pDoc->GetObjectTableAvailable(), nullptr);
    EXPECT_EQ(page.GetPDPageHeader()->GetRefSharingObjectTableIDCount(), 1);
    // An equal global object is the same one; its table is referenced.
    EXPECT_EQ(page.AddObject(NewPageTestFont(5, 9), PD_OBJSET_REUSED, 1), dwGlobal);

    // Closed into the shared-object file, the table keeps the object cached;
    // dropped from the cache, it is read back from the file.
    ASSERT_TRUE(m_pDoc->DumpObjectTableAvailable());
    EXPECT_EQ(m_pDoc->GetObjectTableAvailable(), nullptr);
    ASSERT_EQ(m_pDoc->GetSharingObjectTableCount(), 1);
    CPDObjectTable* pTable = m_pDoc->GetSharingObjectTableAt(0);
    tagPDObjectTableItem* pItem = pTable->GetItemAt(0);
    ASSERT_NE(pItem, nullptr);
    std::unique_ptr<CPDFontDesc> pCopy(NewPageTestFont(5, 9));
    delete pItem->pObject;
    pItem->pObject = nullptr;
    CPDIDObject* pRead = page.GetObjectByIDandType(dwGlobal, 38);
    ASSERT_NE(pRead, nullptr);
    EXPECT_TRUE(pRead->Compare(pCopy.get()));
    EXPECT_EQ(pItem->pObject, pRead);
    EXPECT_EQ(m_pDoc->GetSharingObjectByID(dwGlobal & 0x7FFFFFFF), nullptr);

    // Large objects have their own tables and ids.
    const DWORD dwLarge = page.AddObject(NewPageTestFont(1, 2), PD_OBJSET_LARGE, 1);
    EXPECT_TRUE(CPDIDObject::IsLargeObject(dwLarge));
    EXPECT_NE(m_pDoc->GetLargeObjectByID(dwLarge), nullptr);
    EXPECT_EQ(m_pDoc->GetLargeObjectByID(dwGlobal), nullptr);
}

TEST_F(PDWbPageTest, StoredPageReordersItsTablesAndReadsBackEqual)
{
    CPDWbPage page(m_pDoc.get());
    page.SetPageNo(4);
    const DWORD dwGroup = page.AddObject(NewPageTestFont(0, 4), PD_OBJSET_SHAPEGROUP, 0);
    const DWORD dwShape = page.AddObject(NewPageTestFont(20, 4), PD_OBJSET_SHAPE, 0);
    const DWORD dwDesc = page.AddObject(NewPageTestFont(40, 4), PD_OBJSET_FONTDESC, 0);
    const std::vector<uint8_t> record = Store(page);

    // In memory too, the shape groups now come last, their ids unchanged.
    ASSERT_EQ(page.GetObjectTableCount(), 3);
    const DWORD kSets[] = {PD_OBJSET_SHAPE, PD_OBJSET_FONTDESC, PD_OBJSET_SHAPEGROUP};
    const uint16_t kIds[] = {1, 2, 0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(page.GetObjectTableAt(i)->GetObjectSet(), kSets[i]);
        EXPECT_EQ(page.GetObjectTableAt(i)->GetObjectTableID(), kIds[i]);
    }
    // A small body stays raw; the chain names the next tables from the
    // record's start, and the last table ends it.
    const CPDWbPageHeader& h = *page.GetPDPageHeader();
    EXPECT_EQ(h.GetCompressType(), 0);
    EXPECT_EQ(h.GetPageSize(), h.GetRealPageSize());
    EXPECT_EQ(record.size(), h.GetHeaderSize() + h.GetPageSize());
    EXPECT_EQ(h.GetLocalObjectOffset(), h.GetHeaderSize());
    size_t at = h.GetHeaderSize();
    for (int i = 0; i < 3; ++i) {
        const int32_t next = static_cast<int32_t>(PageTestLE32(record, at + 19));
        if (i == 2) {
            EXPECT_EQ(next, -1);
        } else {
            ASSERT_GT(next, static_cast<int32_t>(at));
            at = static_cast<size_t>(next);
        }
    }

    std::unique_ptr<CPDWbPage> back = Load(record);
    EXPECT_EQ(back->GetPageNo(), 4);
    ASSERT_EQ(back->GetObjectTableCount(), 3);
    for (const DWORD id : {dwGroup, dwShape, dwDesc}) {
        CPDIDObject* pIn = page.GetObjectByID(id);
        CPDIDObject* pOut = back->GetObjectByID(id);
        ASSERT_NE(pOut, nullptr) << id;
        EXPECT_TRUE(pOut->Compare(pIn)) << id;
    }
    // Written again, the page gives the same record.
    EXPECT_EQ(Store(*back), record);
    // Deleting by id finds the object in its moved table.
    EXPECT_TRUE(page.DeleteObjectByID(dwGroup));
    EXPECT_EQ(page.GetObjectByID(dwGroup), nullptr);
    EXPECT_NE(page.GetObjectByID(dwShape), nullptr);
}

TEST_F(PDWbPageTest, LargeBodyIsStoredAsGzipThatZlibInflates)
{
    CPDWbPage page(m_pDoc.get());
    for (int i = 0; i < 4; ++i)
        page.AddObject(NewPageTestFont(static_cast<uint16_t>(i * 300), 300), PD_OBJSET_SHAPE, 0);
    const std::vector<uint8_t> record = Store(page);
    const CPDWbPageHeader& h = *page.GetPDPageHeader();
    ASSERT_EQ(h.GetCompressType(), 1);
    ASSERT_GT(h.GetRealPageSize(), 1024u);
    ASSERT_LT(h.GetPageSize(), h.GetRealPageSize());
    ASSERT_EQ(record.size(), h.GetHeaderSize() + h.GetPageSize());
    const std::vector<uint8_t> body =
        ZlibInflate(record.data() + h.GetHeaderSize(), h.GetPageSize(), h.GetRealPageSize());
    ASSERT_EQ(body.size(), h.GetRealPageSize());

    std::unique_ptr<CPDWbPage> back = Load(record);
    ASSERT_EQ(back->GetObjectTableCount(), page.GetObjectTableCount());
    EXPECT_EQ(Store(*back), record);

    // Damaged compressed records are refused with the header kept.
    struct Damage {
        const char* what;
        size_t at;
        uint32_t value;
    } const kDamage[] = {
        {"real size 0", 0, 0},
        {"real size beyond any inflation", 0, 0x7FFFFFFF},
        {"gzip garbage", 1, 0},
        {"no stored bytes", 2, 0},
    };
    for (const Damage& d : kDamage) {
        CPDWbPage fresh(m_pDoc.get());
        CPDWbPage& src = *back;
        src.GetPDPageHeader()->SetRealPageSize(d.at == 0 ? d.value : h.GetRealPageSize());
        src.GetPDPageHeader()->SetPageSize(d.at == 2 ? 0 : h.GetPageSize());
        CPDMemArchive ar;
        src.GetPDPageHeader()->SerializeToArchive(ar, *m_pDoc, PD_POLICY_CURRENT);
        std::vector<uint8_t> bad = PDTestBytes(ar);
        std::vector<uint8_t> stored(record.begin() + h.GetHeaderSize(), record.end());
        if (d.at == 1)
            stored[stored.size() / 2] ^= 0xFF, stored[12] ^= 0x55;
        if (d.at == 2)
            stored.clear();
        bad.insert(bad.end(), stored.begin(), stored.end());
        bool bRead = true;
        std::unique_ptr<CPDWbPage> p = Load(bad, &bRead);
        EXPECT_FALSE(bRead) << d.what;
        EXPECT_NE(p->GetPDPageHeader(), nullptr) << d.what;
        EXPECT_EQ(p->GetObjectTableCount(), 0) << d.what;
    }
}

// A compressed page read while memory runs out at any point either reads
// whole or is refused; nothing escapes the read as an exception.
TEST_F(PDWbPageTest, AReadWithoutMemoryIsRefusedWithoutThrowing)
{
    CPDWbPage page(m_pDoc.get());
    page.AddObject(NewPageTestFont(0, 30), PD_OBJSET_SHAPE, 0);
    std::vector<uint8_t> record = Store(page);
    ASSERT_EQ(page.GetPDPageHeader()->GetCompressType(), 0);
    CmFailingSweep sweep;
    int nRefused = 0;
    for (int64_t k = 0; k < 2000 && !sweep.bComplete; ++k) {
        SCOPED_TRACE(k);
        auto back = std::make_unique<CPDWbPage>(m_pDoc.get());
        CPDMemArchive ar(record.data(), static_cast<DWORD>(record.size()), 0);
        int r = -1;
        sweep.Run(true, k, [&] { r = back->SerializeFromArchive(ar, PD_POLICY_CURRENT); });
        ASSERT_FALSE(sweep.bThrown);
        if (r == 1 && !sweep.bComplete)
            continue;
        if (r != 1)
            ++nRefused;
        else
            EXPECT_EQ(back->GetObjectTableCount(), page.GetObjectTableCount());
    }
    EXPECT_TRUE(sweep.bComplete);
    EXPECT_GT(nRefused, 0);

    // Compressed: the header, the stored body and the inflated body are
    // the read's first three allocations; each one failing refuses it.
    CPDWbPage big(m_pDoc.get());
    for (int i = 0; i < 4; ++i)
        big.AddObject(NewPageTestFont(static_cast<uint16_t>(i * 300), 300), PD_OBJSET_SHAPE, 0);
    record = Store(big);
    ASSERT_EQ(big.GetPDPageHeader()->GetCompressType(), 1);
    for (int64_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        auto back = std::make_unique<CPDWbPage>(m_pDoc.get());
        CPDMemArchive ar(record.data(), static_cast<DWORD>(record.size()), 0);
        int r = -1;
        const CmFailingRun run =
            CmCallWithAllocationsFailingAfter(k, [&] { r = back->SerializeFromArchive(ar, PD_POLICY_CURRENT); });
        ASSERT_FALSE(run.bThrown);
        EXPECT_TRUE(run.bFailed);
        EXPECT_EQ(r, 0);
    }
}

// A body of 1024 bytes stays raw even though it would shrink; one byte
// more is stored as gzip, and Python's zlib inflates that to the raw chain:
// put back behind a raw header it loads to the same objects.
TEST_F(PDWbPageTest, CompressionStartsAbove1024BodyBytes)
{
    auto page_with = [&](uint32_t nChars) {
        auto page = std::make_unique<CPDWbPage>(m_pDoc.get());
        auto* pString = new CPDStringObject;
        const std::string text(nChars, 'a');
        pString->SetPDStringObjectStru({0, nChars});
        pString->SetPDStringObjectExtraData(text.data(), 0, nChars);
        page->AddObject(pString, PD_OBJSET_SHAPE, 0);
        return page;
    };
    uint32_t nRaw = 0;
    for (uint32_t n = 900; n < 1100 && !nRaw; ++n) {
        std::unique_ptr<CPDWbPage> page = page_with(n);
        Store(*page);
        if (page->GetPDPageHeader()->GetRealPageSize() == 1024)
            nRaw = n;
    }
    ASSERT_NE(nRaw, 0u) << "no string length gives a 1024-byte body";

    std::unique_ptr<CPDWbPage> raw = page_with(nRaw);
    const std::vector<uint8_t> rawRecord = Store(*raw);
    const CPDWbPageHeader& hr = *raw->GetPDPageHeader();
    EXPECT_EQ(hr.GetCompressType(), 0);
    EXPECT_EQ(hr.GetPageSize(), 1024u);
    EXPECT_EQ(rawRecord.size(), hr.GetHeaderSize() + 1024u);

    std::unique_ptr<CPDWbPage> packed = page_with(nRaw + 1);
    const std::vector<uint8_t> record = Store(*packed);
    CPDWbPageHeader& h = *packed->GetPDPageHeader();
    ASSERT_EQ(h.GetCompressType(), 1);
    ASSERT_EQ(h.GetRealPageSize(), 1025u);
    ASSERT_LT(h.GetPageSize(), 1025u);

    const std::string strPath = PDTestUseHome() + "/gzip-body.bin";
    FILE* f = fopen(strPath.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(fwrite(record.data() + h.GetHeaderSize(), 1, h.GetPageSize(), f), h.GetPageSize());
    fclose(f);
    std::string hex;
    ASSERT_EQ(OXTestRun("python3 -c \"import sys, zlib; print(zlib.decompress(open(sys.argv[1], 'rb').read(), 47)"
                        ".hex())\" " + strPath, &hex), 0) << "python3 is needed";
    std::remove(strPath.c_str());
    std::vector<uint8_t> body;
    for (size_t i = 0; i + 1 < hex.size() && hex[i] != '\n'; i += 2)
        body.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    ASSERT_EQ(body.size(), 1025u);

    h.SetCompressType(0);
    h.SetPageSize(1025);
    CPDMemArchive ar;
    h.SerializeToArchive(ar, *m_pDoc, PD_POLICY_CURRENT);
    std::vector<uint8_t> plain = PDTestBytes(ar);
    plain.insert(plain.end(), body.begin(), body.end());
    std::unique_ptr<CPDWbPage> back = Load(plain);
    ASSERT_EQ(back->GetObjectTableCount(), 1);
    CPDIDObject* pIn = packed->GetObjectTableAt(0)->GetItemAt(0)->pObject;
    ASSERT_NE(pIn, nullptr);
    CPDIDObject* pOut = back->GetObjectByID(pIn->GetObjectID());
    ASSERT_NE(pOut, nullptr);
    EXPECT_TRUE(pOut->Compare(pIn));
}

// The early layout stores no animation or notes tables: the chain of what
// it stores ends at the last table stored, also where a notes table
// follows it on the page.
TEST_F(PDWbPageTest, AnEarlyPageEndsItsChainAtTheLastTableItStores)
{
    CPDWbPage page(m_pDoc.get());
    const DWORD dwShape = page.AddObject(NewPageTestFont(0, 3), PD_OBJSET_SHAPE, 0);
    page.AddObject(NewPageTestFont(9, 3), PD_OBJSET_NOTES, 0);
    ASSERT_EQ(page.GetObjectTableCount(), 2);
    CPDMemArchive ar;
    ASSERT_EQ(page.SerializeToArchive(ar, PD_POLICY_EARLY), 1);
    std::vector<uint8_t> record = PDTestBytes(ar);
    CPDWbPage back(m_pDoc.get());
    CPDMemArchive in(record.data(), static_cast<DWORD>(record.size()), 0);
    ASSERT_EQ(back.SerializeFromArchive(in, PD_POLICY_EARLY), 1);
    ASSERT_EQ(back.GetObjectTableCount(), 1);
    EXPECT_EQ(back.GetObjectTableAt(0)->GetObjectSet(), PD_OBJSET_SHAPE);
    EXPECT_EQ(back.GetObjectTableAt(0)->GetNextObjectTable(), -1);
    EXPECT_NE(back.GetObjectByID(dwShape), nullptr);

    // A timeline with no stored table before it could not be found by a
    // reader: it is left out and the page says it has none.
    CPDWbPage notes(m_pDoc.get());
    notes.AddObject(NewPageTestFont(9, 3), PD_OBJSET_NOTES, 0);
    PDRecordingTimeLine timeline;
    {
        const PDLentTimeLine lent(&notes, &timeline);
        CPDMemArchive out;
        ASSERT_EQ(notes.SerializeToArchive(out, PD_POLICY_EARLY), 1);
        record = PDTestBytes(out);
    }
    EXPECT_EQ(notes.GetPDPageHeader()->GetTimeLineFlag(), 0);
    CPDWbPage empty(m_pDoc.get());
    CPDMemArchive in2(record.data(), static_cast<DWORD>(record.size()), 0);
    EXPECT_EQ(empty.SerializeFromArchive(in2, PD_POLICY_EARLY), 1);
    EXPECT_EQ(empty.GetObjectTableCount(), 0);
}

// An early page's chain names the next table in each stored header and
// leaves the count and size there as the table wrote them: a table holding
// other values (objects left out, a size from another record) is read back
// with its own objects only, and the next table with its own.
TEST_F(PDWbPageTest, AnEarlyChainKeepsTheCountsAndSizesItsTablesWrote)
{
    CPDWbPage page(m_pDoc.get());
    const DWORD dwShape = page.AddObject(NewPageTestFont(0, 3), PD_OBJSET_SHAPE, 0);
    const DWORD dwDesc = page.AddObject(NewPageTestFont(9, 3), PD_OBJSET_FONTDESC, 0);
    ASSERT_EQ(page.GetObjectTableCount(), 2);
    CPDObjectTable* pFirst = page.GetObjectTableAt(0);
    pFirst->SetObjectNumber(5);
    pFirst->SetObjectTableSize(99999);
    CPDMemArchive ar;
    ASSERT_EQ(page.SerializeToArchive(ar, PD_POLICY_EARLY), 1);
    std::vector<uint8_t> record = PDTestBytes(ar);
    EXPECT_EQ(pFirst->GetObjectNumber(), 5u) << "the table keeps what it holds";

    const size_t at = size_t(page.GetPDPageHeader()->GetLocalObjectOffset());
    ASSERT_LT(at + PD_OBJECT_TABLE_HEADER_EARLY, record.size());
    EXPECT_EQ(PageTestLE32(record, at), 1u) << "count";
    const uint32_t nNext = PageTestLE32(record, at + 12);
    EXPECT_EQ(PageTestLE32(record, at + 4), nNext - at - PD_OBJECT_TABLE_HEADER_EARLY) << "size";

    CPDWbPage back(m_pDoc.get());
    CPDMemArchive in(record.data(), static_cast<DWORD>(record.size()), 0);
    ASSERT_EQ(back.SerializeFromArchive(in, PD_POLICY_EARLY), 1);
    ASSERT_EQ(back.GetObjectTableCount(), 2);
    EXPECT_EQ(back.GetObjectTableAt(0)->GetItemCount(), 1);
    EXPECT_EQ(back.GetObjectTableAt(1)->GetItemCount(), 1);
    EXPECT_NE(back.GetObjectByID(dwShape), nullptr);
    EXPECT_NE(back.GetObjectByID(dwDesc), nullptr);
}

// A page without a header stores its tables alone, as they stand behind the
// header of a page that has one.
TEST_F(PDWbPageTest, APageWithoutAHeaderStoresItsTablesAlone)
{
    CPDWbPage page(m_pDoc.get());
    page.AddObject(NewPageTestFont(0, 3), PD_OBJSET_SHAPE, 0);
    const std::vector<uint8_t> whole = Store(page);
    const size_t nHeader = page.GetPDPageHeader()->GetHeaderSize();
    ASSERT_GT(whole.size(), nHeader);
    page.SetPDPageHeader(nullptr, 0);
    ASSERT_EQ(page.GetPDPageHeader(), nullptr);
    EXPECT_EQ(Store(page), std::vector<uint8_t>(whole.begin() + long(nHeader), whole.end()));
}

// Timelines read with the page's tables: each is bound to the page as its
// table reads it, the last one read is the page's timeline (kept by its
// table) and only that one is initialised; a page that skips its animation
// keeps none.
TEST_F(PDWbPageTest, TheLastTimelineItsTablesReadIsThePages)
{
    struct BindingTimeLine : PDRecordingTimeLine {
        BindingTimeLine() { SetObjectType(128); }
        void SetPDWbPage(CPDWbPage* pPage) override { pBound = pPage; }
        bool InitializeObject(CPDDocument&) override
        {
            ++nInitialised;
            return true;
        }
        CPDWbPage* pBound = nullptr;
        int nInitialised = 0;
    };
    struct Makers : IPDObjectMakers {
        CPDIDObject* MakeObject(uint16_t nType) override { return nType == 128 ? new BindingTimeLine : nullptr; }
        IPDEffectTimeLine* MakeEffectTimeLine() override { return nullptr; }
    } makers;
    PDAppDouble app;
    app.m_pObjectMakers = &makers;
    m_pDoc->SetApp(&app);

    CPDWbPage page(m_pDoc.get());
    const DWORD dwFirst = page.AddObject(new BindingTimeLine, PD_OBJSET_ANIMATION, 0);
    const DWORD dwLast = page.AddObject(new BindingTimeLine, PD_OBJSET_ANIMATION, 0);
    ASSERT_NE(dwFirst, 0u);
    ASSERT_NE(dwLast, 0u);
    std::vector<uint8_t> record = Store(page);

    struct Case {
        const char* name;
        uint8_t bSkip;
    } const kCases[] = {
        {"animation played", 0},
        {"animation skipped", 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CPDWbPage back(m_pDoc.get());
        back.SetSkipAnimationFlag(c.bSkip);
        CPDMemArchive in(record.data(), static_cast<DWORD>(record.size()), 0);
        ASSERT_EQ(back.SerializeFromArchive(in, PD_POLICY_CURRENT), 1);
        auto* pFirst = dynamic_cast<BindingTimeLine*>(back.GetObjectByID(dwFirst));
        auto* pLast = dynamic_cast<BindingTimeLine*>(back.GetObjectByID(dwLast));
        ASSERT_NE(pFirst, nullptr);
        ASSERT_NE(pLast, nullptr);
        EXPECT_EQ(pFirst->pBound, &back);
        EXPECT_EQ(pLast->pBound, &back);
        EXPECT_EQ(pFirst->nInitialised, 0);
        if (c.bSkip) {
            EXPECT_EQ(back.m_pCPDTimeLine, nullptr);
            EXPECT_EQ(back.m_nTimelineID, 0xFFFFFFFFu);
            EXPECT_EQ(pLast->nInitialised, 0);
        } else {
            EXPECT_EQ(back.m_pCPDTimeLine, pLast);
            EXPECT_EQ(back.m_nTimelineID, dwLast);
            EXPECT_EQ(pLast->nInitialised, 1);
        }
    }
    m_pDoc->SetApp(nullptr);
}

// A table read with bytes of its own behind its header fields keeps them:
// the page writes it back as it was read, naming the next table in place.
// A page going away destroys its tables while its group lists, current
// snapshot and shape effect are still its own: what a table's objects see
// of the page at their end is the page as it was, less its quick-start
// layout.
TEST_F(PDWbPageTest, APagesTablesGoBeforeItsListsPicturesAndShapeEffect)
{
    struct Seen {
        size_t nGroups = 99;
        uint32_t hSnapShot = 99;
        bool bShapeEffect = false;
        bool bLayout = true;
        bool bHeader = false;
    } seen;
    struct ProbeTimeLine : PDRecordingTimeLine {
        ProbeTimeLine(CPDWbPage& page, Seen& seen) : m_page(page), m_seen(seen) { SetObjectType(128); }
        ~ProbeTimeLine() override
        {
            m_seen = {m_page.GetShapeGroupList().size(), m_page.GetCurrentSnapShot(), m_page.GetShapeEffect() != nullptr,
                      m_page.GetZpLayout() != nullptr, m_page.GetPDPageHeader() != nullptr};
        }
        CPDWbPage& m_page;
        Seen& m_seen;
    };
    auto pPage = std::make_unique<CPDWbPage>(m_pDoc.get());
    ASSERT_NE(pPage->AddObject(new ProbeTimeLine(*pPage, seen), PD_OBJSET_ANIMATION, 0), 0u);
    pPage->m_aShapeGroupList.push_back(nullptr);
    // No display is open: the handle is forgotten, nothing is freed.
    pPage->m_hCurrentSnapShotBitmap = 7;
    pPage->m_pShapeEffect = new CPDShapeEffect;
    pPage->pZpShapeGroups = new std::vector<tagCentZpPDShapeGroup>(1);
    pPage.reset();
    EXPECT_EQ(seen.nGroups, 1u);
    EXPECT_EQ(seen.hSnapShot, 7u);
    EXPECT_TRUE(seen.bShapeEffect);
    EXPECT_FALSE(seen.bLayout);
    EXPECT_TRUE(seen.bHeader);
}

TEST_F(PDWbPageTest, ATablesOwnHeaderBytesSurviveTheChain)
{
    CPDWbPage page(m_pDoc.get());
    page.AddObject(NewPageTestFont(0, 3), PD_OBJSET_SHAPE, 0);
    page.AddObject(NewPageTestFont(9, 3), PD_OBJSET_FONTDESC, 0);
    const std::vector<uint8_t> record = Store(page);
    CPDWbPageHeader& h = *page.GetPDPageHeader();
    ASSERT_EQ(h.GetCompressType(), 0);
    const size_t nHeader = h.GetHeaderSize();
    ASSERT_EQ(record[nHeader], PD_OBJECT_TABLE_HEADER);
    // Four bytes more behind the first table's header: its size, the next
    // table's place and the body's size grow by four.
    std::vector<uint8_t> body(record.begin() + long(nHeader), record.end());
    const uint8_t extra[] = {0xE1, 0xE2, 0xE3, 0xE4};
    body.insert(body.begin() + PD_OBJECT_TABLE_HEADER, std::begin(extra), std::end(extra));
    body[0] = PD_OBJECT_TABLE_HEADER + 4;
    uint32_t nNext = 0;
    for (int i = 0; i < 4; ++i)
        nNext |= uint32_t(body[19 + i]) << (8 * i);
    ASSERT_NE(nNext, 0xFFFFFFFFu);
    nNext += 4;
    for (int i = 0; i < 4; ++i)
        body[19 + i] = static_cast<uint8_t>(nNext >> (8 * i));
    h.SetPageSize(h.GetPageSize() + 4);
    h.SetRealPageSize(h.GetRealPageSize() + 4);
    CPDMemArchive ar;
    h.SerializeToArchive(ar, *m_pDoc, PD_POLICY_CURRENT);
    std::vector<uint8_t> grown = PDTestBytes(ar);
    ASSERT_EQ(grown.size(), nHeader);
    grown.insert(grown.end(), body.begin(), body.end());

    std::unique_ptr<CPDWbPage> back = Load(grown);
    ASSERT_EQ(back->GetObjectTableCount(), 2);
    EXPECT_EQ(back->GetObjectTableAt(0)->GetHeaderSize(), PD_OBJECT_TABLE_HEADER + 4);
    EXPECT_EQ(Store(*back), grown);
}

TEST_F(PDWbPageTest, DamagedChainsAndCutRecordsStopCleanly)
{
    CPDWbPage page(m_pDoc.get());
    page.AddObject(NewPageTestFont(0, 3), PD_OBJSET_SHAPE, 0);
    page.AddObject(NewPageTestFont(9, 3), PD_OBJSET_FONTDESC, 0);
    const std::vector<uint8_t> record = Store(page);
    const size_t nHeader = page.GetPDPageHeader()->GetHeaderSize();

    // The first table pointing back at itself reads once.
    std::vector<uint8_t> loop(record);
    const uint32_t self = static_cast<uint32_t>(nHeader);
    for (int i = 0; i < 4; ++i)
        loop[nHeader + 19 + i] = static_cast<uint8_t>(self >> (8 * i));
    EXPECT_EQ(Load(loop)->GetObjectTableCount(), 1);

    // Every cut of the record is refused or reads a prefix of the tables.
    for (size_t n = 0; n < record.size(); ++n) {
        bool bRead = true;
        std::unique_ptr<CPDWbPage> p = Load(std::vector<uint8_t>(record.begin(), record.begin() + n), &bRead);
        EXPECT_FALSE(bRead && p->GetObjectTableCount() > 2) << n;
    }
    // A first table that does not read leaves the header and no tables.
    std::vector<uint8_t> broken(record);
    broken[nHeader] = 2;
    std::unique_ptr<CPDWbPage> p = Load(broken);
    EXPECT_EQ(p->GetObjectTableCount(), 0);
    EXPECT_NE(p->GetPDPageHeader(), nullptr);
}

// A page whose header does not read is refused, not read as a page without
// objects: the caller learns that the page's objects were lost.
TEST_F(PDWbPageTest, APageWhoseHeaderDoesNotReadIsRefused)
{
    CPDWbPage page(m_pDoc.get());
    page.AddObject(NewPageTestFont(0, 3), PD_OBJSET_SHAPE, 0);
    const std::vector<uint8_t> record = Store(page);
    const struct {
        const char* what;
        size_t at;
        uint8_t value;
    } kDamage[] = {
        {"the transition's sound runs past its record", 24 + 5 + 9 + 3, 0xFF},
        {"the transition runs past the header", 24 + 3, 0xFF},
    };
    for (const auto& d : kDamage) {
        SCOPED_TRACE(d.what);
        std::vector<uint8_t> bad(record);
        bad[d.at] = d.value;
        bool bRead = true;
        std::unique_ptr<CPDWbPage> p = Load(bad, &bRead);
        EXPECT_FALSE(bRead);
        EXPECT_EQ(p->GetObjectTableCount(), 0);
    }
}

TEST_F(PDWbPageTest, ThumbnailIsABmpOfTheImagePlus54Bytes)
{
    CPDWbPage page(m_pDoc.get());
    page.SetPageNo(2);
    page.DeleteThumbnailImageFile();
    EXPECT_FALSE(page.IsThumbnailImageFileExist());
    EXPECT_TRUE(page.IsThumbnailImageFileEmpty());

    uint8_t bmi[40] = {40};
    const uint32_t nImage = 10000;
    for (int i = 0; i < 4; ++i)
        bmi[20 + i] = static_cast<uint8_t>(nImage >> (8 * i));
    std::vector<uint8_t> bits(nImage, 0x5A);
    ASSERT_TRUE(page.WriteThumbnailImageFile(bmi, bits.data()));
    const std::string strName = page.GetThumbnailImageFileName();
    EXPECT_EQ(strName.rfind(PDRunTempDir() + "/~trvpdtbn", 0), 0u) << strName;
    struct stat st;
    ASSERT_EQ(stat(strName.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 10054);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    FILE* f = std::fopen(strName.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> head(14);
    ASSERT_EQ(std::fread(head.data(), 1, head.size(), f), head.size());
    std::fclose(f);
    EXPECT_EQ(head[0], 'B');
    EXPECT_EQ(head[1], 'M');
    EXPECT_EQ(PageTestLE32(head, 2), 10054u);
    EXPECT_EQ(PageTestLE32(head, 10), 54u);
    EXPECT_FALSE(page.IsThumbnailImageFileEmpty());
    // Without the bitmap's header or its pixels nothing is written, and the
    // thumbnail written before stays.
    EXPECT_FALSE(page.WriteThumbnailImageFile(nullptr, bits.data()));
    EXPECT_FALSE(page.WriteThumbnailImageFile(bmi, nullptr));
    ASSERT_EQ(stat(strName.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 10054);
    page.DeleteThumbnailImageFile();
    EXPECT_FALSE(page.IsThumbnailImageFileExist());
}

// A thumbnail the file system takes only in part is reported as not
// written: here the process may not grow a file past 1000 bytes.
TEST_F(PDWbPageTest, AThumbnailCutShortIsNotWritten)
{
    CPDWbPage page(m_pDoc.get());
    page.SetPageNo(4);
    page.DeleteThumbnailImageFile();
    uint8_t bmi[40] = {40};
    const uint32_t nImage = 10000;
    for (int i = 0; i < 4; ++i)
        bmi[20 + i] = static_cast<uint8_t>(nImage >> (8 * i));
    std::vector<uint8_t> bits(nImage, 0x5A);
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    void (*pfOld)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool bWritten = page.WriteThumbnailImageFile(bmi, bits.data());
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, pfOld);
    EXPECT_FALSE(bWritten);
    page.DeleteThumbnailImageFile();
}

// A link planted at a thumbnail's name is no thumbnail: it is not followed
// to the file it names, which stays as it was when the page writes its
// thumbnail there.
TEST_F(PDWbPageTest, ALinkAtAThumbnailsNameIsNotFollowed)
{
    CPDWbPage page(m_pDoc.get());
    page.SetPageNo(6);
    page.DeleteThumbnailImageFile();
    const std::string strName = page.GetThumbnailImageFileName();
    ASSERT_FALSE(strName.empty());
    const std::string strTarget = strName + ".target";
    const std::vector<uint8_t> target(100, 0x42);
    ASSERT_TRUE(OXTestWriteFile(strTarget, target.data(), target.size()));
    unlink(strName.c_str());
    ASSERT_EQ(0, symlink(strTarget.c_str(), strName.c_str()));
    EXPECT_FALSE(page.IsThumbnailImageFileExist());
    EXPECT_TRUE(page.IsThumbnailImageFileEmpty());
    page.DeleteThumbnailImageFile();
    uint8_t bmi[40] = {40};
    bmi[20] = 16;
    const std::vector<uint8_t> bits(16, 0x5A);
    ASSERT_TRUE(page.WriteThumbnailImageFile(bmi, bits.data()));
    EXPECT_EQ(target, OXTestReadFile(strTarget));
    struct stat st;
    ASSERT_EQ(0, lstat(strName.c_str(), &st));
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(70, st.st_size);
    EXPECT_TRUE(page.IsThumbnailImageFileExist());
    page.DeleteThumbnailImageFile();
    EXPECT_NE(0, lstat(strName.c_str(), &st));
    unlink(strTarget.c_str());
}

// Thumbnails of pages of different documents never share a file, also
// where the document's and the page's numbers run into each other.
TEST_F(PDWbPageTest, ThumbnailNamesKeepDocumentAndPageApart)
{
    struct Case {
        DWORD nDoc;
        int nPage;
    } const kCases[] = {{1, 12}, {11, 2}, {1, 1}, {11, 1}, {111, 2}};
    std::vector<std::string> names;
    for (const Case& c : kCases) {
        std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
        pDoc->SetDocID(c.nDoc);
        CPDWbPage page(pDoc.get());
        page.SetPageNo(c.nPage);
        names.push_back(page.GetThumbnailImageFileName());
        ASSERT_FALSE(names.back().empty());
    }
    for (size_t i = 0; i < names.size(); ++i)
        for (size_t j = i + 1; j < names.size(); ++j)
            EXPECT_NE(names[i], names[j]) << i << " " << j;
}

namespace {

class PDInfoApp : public PDAppDouble {
public:
    bool IsInfoDoc(CPDDoc*) override { return m_bInfo; }
    bool m_bInfo = false;
};

}  // namespace

// A page of the info document, once read, has every shape of its groups
// bound to its text box (and to its group, as every page has); other
// documents leave the text boxes to the page's first drawing.
TEST_F(PDWbPageTest, AnInfoDocumentsShapesKnowTheirTextBoxesAndGroups)
{
    PDInfoApp app;
    m_pDoc->SetApp(&app);
    std::vector<uint8_t> bytes;
    DWORD dwBox = 0, dwShape = 0, dwGroup = 0;
    {
        CPDWbPage page(m_pDoc.get());
        page.SetPDPageHeader(new CPDWbPageHeader, 1);
        PDPageBuilder b;
        b.m_page = &page;
        dwBox = b.TextBox({{L"abc", {100, 100}}}, {0, 0, 0});
        CPDShape* pShape = b.AutoShape(1, {}, {0, 0}, {1000, 500}, 1, b.FillFormat({0, 0, 255}));
        PDShape rec = pShape->GetPDShapeStru();
        rec.TextBox = dwBox;
        pShape->SetPDShapeStru(rec);
        dwShape = pShape->GetObjectID();
        dwGroup = page.GetShapeGroupList().at(0)->GetPageObject()->GetObjectID();
        bytes = Store(page);
    }
    for (bool bInfo : {false, true}) {
        SCOPED_TRACE(bInfo);
        app.m_bInfo = bInfo;
        std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
        pDoc->SetApp(&app);
        // As the document loads a page: the page being read is its current one.
        auto* page = new CPDWbPage(pDoc.get());
        pDoc->SetCurrentPage(page, 0);
        pDoc->m_nCurPagePos = 0;
        CPDMemArchive ar(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
        ASSERT_EQ(page->SerializeFromArchive(ar, PD_POLICY_CURRENT), 1);
        auto* pShape = dynamic_cast<CPDShape*>(page->GetObjectByID(dwShape));
        auto* pBox = dynamic_cast<CPDTextBox*>(page->GetObjectByIDandType(dwBox, 90));
        ASSERT_NE(pShape, nullptr);
        ASSERT_NE(pBox, nullptr);
        EXPECT_EQ(pShape->GetShapeGroup(), page->GetObjectByID(dwGroup));
        EXPECT_EQ(bInfo, pBox->GetShape() == pShape);
    }
    m_pDoc->SetApp(nullptr);
}

// A page of grouped shapes loaded into its document while memory runs out
// at each point in turn: nothing escapes the read as an exception, and
// whatever part of the page is kept, clearing the document afterwards frees
// each object once and touches nothing already freed (a shape left bound to
// a group that was dropped).
TEST_F(PDWbPageTest, AGroupedPageReadWithoutMemoryClearsCleanly)
{
    std::vector<uint8_t> bytes;
    {
        CPDWbPage page(m_pDoc.get());
        page.SetPDPageHeader(new CPDWbPageHeader, 1);
        PDPageBuilder b;
        b.m_page = &page;
        for (int i = 0; i < 3; ++i)
            b.AutoShape(1, {}, {100 * i, 0}, {1000, 500}, static_cast<uint16_t>(i + 1), b.FillFormat({0, 0, 255}));
        bytes = Store(page);
    }
    CmFailingSweep sweep;
    for (int64_t k = 0; k < 4000 && !sweep.bComplete; ++k) {
        SCOPED_TRACE(k);
        std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
        auto* page = new CPDWbPage(pDoc.get());
        pDoc->SetCurrentPage(page, 0);
        pDoc->m_nCurPagePos = 0;
        CPDMemArchive ar(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
        sweep.Run(true, k, [&] { page->SerializeFromArchive(ar, PD_POLICY_CURRENT); });
        ASSERT_FALSE(sweep.bThrown);
    }
    EXPECT_TRUE(sweep.bComplete);
    EXPECT_GT(sweep.nFailures, 0);
}
