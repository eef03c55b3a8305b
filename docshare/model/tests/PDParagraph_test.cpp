// The paragraph against golden records made with Python's struct module: its
// formats and runs, the 16-bit bounds, truncated bodies and what the writer
// announces.
#include "docshare/model/PDTextObjects.h"

#include "docshare/model/PDDocument.h"
#include "docshare/format/tests/FormatGolden.h"
#include "docshare/model/tests/PDModelDoubles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

const tagPDTextRun kParagraphRuns[] = {{0, 2, {255, 0, 0}, 20}, {65541, 1, {0, 0, 255}, 21}};

unsigned char* ParagraphTextCopy()
{
    static const unsigned char kText[] = {0x48, 0, 0x20, 0, 0x49, 0};
    auto* p = static_cast<unsigned char*>(PDAllocMem(sizeof kText));
    std::memcpy(p, kText, sizeof kText);
    return p;
}

std::unique_ptr<CPDParagraph> SampleParagraph(CPDDocument& oDoc)
{
    std::unique_ptr<CPDParagraph> p(new CPDParagraph);
    p->SetObjectID(7);
    p->SetPDDocument(&oDoc);
    tagPDParagraph rec = {};
    rec.BoundPosition = {-5, 40};
    rec.BoundSize = {70000, 300};
    rec.IndentLevel = 2;
    rec.LanguageID = 9;
    rec.ParagraphFormat = {1, 0, 1, 120, 0, -60, 1, 30, 0, 1, 0, 1, {}};
    rec.ParagraphFormat.BulletFormat = {1, 2, 0x2022, 1, 3, 0xFFFFFFFF, 90, {1, 2, 3}, 12};
    rec.TextCount = 3;
    rec.TextRunNum = 2;
    p->SetPDParagraphStru(rec);
    p->SetExtraData(kParagraphRuns, 2, ParagraphTextCopy(), 6);
    return p;
}

TEST(PDParagraph, MatchesGoldenInBothFormsAndReadsBack)
{
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14)), pEarly(PDTestNewDocument(13));
    for (CPDDocument* d : {pDoc.get(), pEarly.get()}) {
        const bool bEarly = d == pEarly.get();
        SCOPED_TRACE(bEarly);
        auto p = SampleParagraph(*d);
        EXPECT_EQ(p->GetSerializeSize(), 80u + 32u + 6u);
        const auto golden = FormatGolden(bEarly ? "paragraph_early" : "paragraph_current");
        EXPECT_EQ(PDTestWriteObject(*p, PD_POLICY_DOCUMENT), golden);
        std::unique_ptr<CPDIDObject> pBack(PDTestReadObject(*d, golden, PD_POLICY_DOCUMENT));
        ASSERT_NE(pBack, nullptr);
        auto* pPara = static_cast<CPDParagraph*>(pBack.get());
        const tagPDParagraph& r = pPara->GetPDParagraphStru();
        EXPECT_EQ(r.BoundPosition.x, -5);
        EXPECT_EQ(r.BoundSize.width, 4464);  // the low 16 bits of 70000
        EXPECT_EQ(r.ParagraphFormat.SpaceBefore, -60);
        EXPECT_TRUE(r.ParagraphFormat == p->GetPDParagraphStru().ParagraphFormat);
        EXPECT_TRUE(pPara->GetParagraphFormat().Compare(&p->GetParagraphFormat()));
        EXPECT_TRUE(pPara->GetParagraphFormat().GetBulletFormat().Compare(&p->GetParagraphFormat().GetBulletFormat()));
        ASSERT_EQ(pPara->GetTextRunCount(), 2u);
        EXPECT_EQ(pPara->GetTextRun(1).FirstCharIndex, 65541u);
        EXPECT_EQ(pPara->GetTextRun(1).Font, 21u);
        ASSERT_EQ(pPara->GetTextDataSize(), 6u);
        EXPECT_EQ(pPara->GetTextData()[4], 0x49);
        EXPECT_EQ(PDTestWriteObject(*pPara, PD_POLICY_DOCUMENT), golden);
    }
}

std::vector<uint8_t> CutCurrentBody(std::vector<uint8_t> golden, size_t nTotal)
{
    golden.resize(nTotal);
    // The 4-byte object size of the current header.
    golden[3] = static_cast<uint8_t>(nTotal);
    golden[4] = golden[5] = golden[6] = 0;
    return golden;
}

TEST(PDParagraph, ShortCurrentBodiesKeepWhatFollows)
{
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    const auto golden = FormatGolden("paragraph_current");
    // Header 8, bounds and levels 10, format 5 + 15 + 5 + 19, counts 6.
    const size_t nAfterCounts = 8 + 10 + 44 + 6;
    const size_t nAfterRuns = nAfterCounts + 2 * 20;
    for (size_t nCut : {nAfterCounts, nAfterRuns}) {
        SCOPED_TRACE(nCut);
        auto cut = CutCurrentBody(golden, nCut);
        cut.push_back(0xAB);  // the next record's first byte
        CPDMemArchive ar;
        ar.Write(cut.data(), static_cast<DWORD>(cut.size()));
        ar.Seek(PDSEEK_BEGIN, 0);
        CPDParagraph para;
        para.SetPDDocument(pDoc.get());
        const tagPDTextRun held = {1, 1, {9, 9, 9}, 99};
        unsigned char* pOld = static_cast<unsigned char*>(PDAllocMem(2));
        pOld[0] = 0x5A;
        pOld[1] = 0;
        para.SetExtraData(&held, 1, pOld, 2);
        ASSERT_TRUE(para.SerializeFromArchive(ar, PD_POLICY_DOCUMENT, nullptr));
        EXPECT_EQ(ar.Tell(), static_cast<int32_t>(nCut));
        EXPECT_EQ(para.GetPDParagraphStru().TextRunNum, 2);
        EXPECT_EQ(para.GetPDParagraphStru().BoundPosition.x, -5);
        ASSERT_EQ(para.GetTextDataSize(), 2u);
        EXPECT_EQ(para.GetTextData()[0], 0x5A);
        if (nCut == nAfterCounts) {
            ASSERT_EQ(para.GetTextRunCount(), 1u);
            EXPECT_EQ(para.GetTextRun(0).Font, 99u);
        } else {
            EXPECT_EQ(para.GetTextRunCount(), 2u);
        }
        // The writer announces the runs and text values it writes, and
        // leaves the record (and the size it gives) as it was.
        const tagPDParagraph before = para.GetPDParagraphStru();
        const DWORD nSize = para.GetSerializeSize();
        std::unique_ptr<CPDIDObject> pBack(PDTestReadObject(*pDoc, PDTestWriteObject(para, PD_POLICY_DOCUMENT),
                                                            PD_POLICY_DOCUMENT));
        EXPECT_EQ(para.GetPDParagraphStru().TextRunNum, before.TextRunNum);
        EXPECT_EQ(para.GetPDParagraphStru().TextCount, before.TextCount);
        EXPECT_EQ(para.GetSerializeSize(), nSize);
        ASSERT_NE(pBack, nullptr);
        auto* pBackPara = static_cast<CPDParagraph*>(pBack.get());
        EXPECT_EQ(pBackPara->GetPDParagraphStru().TextRunNum, para.GetTextRunCount());
        EXPECT_EQ(pBackPara->GetPDParagraphStru().TextCount, 1u);
    }
}

// An archive holding the bytes, read from its start.
void LoadArchive(CPDMemArchive& ar, const std::vector<uint8_t>& bytes)
{
    ar.Write(bytes.data(), static_cast<DWORD>(bytes.size()));
    ar.Seek(PDSEEK_BEGIN, 0);
}

TEST(PDParagraph, SizeFollowsTheRecordAndAZeroTextCountKeepsTheData)
{
    // The estimate takes the counts the record announces.
    CPDParagraph para;
    tagPDParagraph rec = {};
    rec.TextRunNum = 5;
    rec.TextCount = 10;
    para.SetPDParagraphStru(rec);
    EXPECT_EQ(para.GetSerializeSize(), 80u + 5u * 16u + 20u);
    // A size given without data is stored as given.
    para.SetExtraData(nullptr, 0, nullptr, 8);
    EXPECT_EQ(para.GetTextDataSize(), 8u);
    // A body announcing no text values leaves the size 0 and the data held in place.
    std::unique_ptr<CPDDocument> pEarly(PDTestNewDocument(13));
    auto body = FormatGolden("paragraph_early");
    const size_t nCount = 7 + 10 + 34;
    body[nCount] = body[nCount + 1] = body[nCount + 2] = body[nCount + 3] = 0;
    CPDMemArchive ar;
    LoadArchive(ar, body);
    auto p = SampleParagraph(*pEarly);
    const unsigned char* pHeld = p->GetTextData();
    ASSERT_TRUE(p->SerializeFromArchive(ar, PD_POLICY_DOCUMENT, nullptr));
    EXPECT_EQ(ar.Tell(), static_cast<int32_t>(body.size()));
    EXPECT_EQ(p->GetTextDataSize(), 0u);
    EXPECT_EQ(p->GetTextData(), pHeld);
    // Handing back the block held keeps it alive.
    p->SetExtraData(nullptr, 0, const_cast<unsigned char*>(pHeld), 6);
    ASSERT_EQ(p->GetTextData(), pHeld);
    EXPECT_EQ(p->GetTextData()[4], 0x49);
    EXPECT_EQ(p->GetPDParagraphStru().TextCount, 0u);
}

TEST(PDParagraph, CountsPastTheBodyAreErrors)
{
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14)), pEarly(PDTestNewDocument(13));
    // A run count of 3 with two runs present; then a text count past the end.
    auto runs = FormatGolden("paragraph_current");
    runs[8 + 10 + 44 + 4] = 3;
    EXPECT_EQ(PDTestReadObject(*pDoc, runs, PD_POLICY_DOCUMENT), nullptr);
    auto text = FormatGolden("paragraph_early");
    text[7 + 10 + 34] = 200;
    EXPECT_EQ(PDTestReadObject(*pEarly, text, PD_POLICY_DOCUMENT), nullptr);
    // An early size reaching past the data is refused.
    auto longer = FormatGolden("paragraph_early");
    longer[2] = static_cast<uint8_t>(longer[2] + 40);
    EXPECT_EQ(PDTestReadObject(*pEarly, longer, PD_POLICY_DOCUMENT), nullptr);
    // Text values past the body are refused though the next record's bytes follow.
    {
        auto next = FormatGolden("paragraph_current");
        next[8 + 10 + 44] = 4;
        next.push_back(0xAB);
        next.push_back(0);
        CPDMemArchive ar;
        LoadArchive(ar, next);
        CPDParagraph para;
        para.SetPDDocument(pDoc.get());
        EXPECT_FALSE(para.SerializeFromArchive(ar, PD_POLICY_DOCUMENT, nullptr));
        EXPECT_EQ(para.GetTextDataSize(), 0u);
    }
    // A cut inside the format fails and keeps the record as it was.
    auto cut = CutCurrentBody(FormatGolden("paragraph_current"), 8 + 10 + 12);
    CPDMemArchive ar;
    ar.Write(cut.data(), static_cast<DWORD>(cut.size()));
    ar.Seek(PDSEEK_BEGIN, 0);
    auto p = SampleParagraph(*pDoc);
    p->PDParagraphStru().ParagraphFormat.SpaceAfter = 777;
    EXPECT_FALSE(p->SerializeFromArchive(ar, PD_POLICY_DOCUMENT, nullptr));
    EXPECT_EQ(p->GetPDParagraphStru().ParagraphFormat.SpaceAfter, 777);
    EXPECT_EQ(p->GetPDParagraphStru().BoundPosition.x, -5);
}

// A body cut inside its bounds, its format, its counts or a run is an error
// though the rest of the record's bytes follow it in the archive; a cut
// before the runs keeps the record held.
TEST(PDParagraph, CurrentBodyCutInsideAFieldIsAnError)
{
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    const auto golden = FormatGolden("paragraph_current");
    const std::vector<uint8_t> body(golden.begin() + 8, golden.end());
    struct Case {
        const char* name;
        DWORD nCut;
        bool bKeepsRecord;
    } const kCases[] = {
        {"bounds", 5, true},
        {"format", 10 + 12, true},
        {"counts", 10 + 44 + 3, true},
        {"run", 10 + 44 + 6 + 10, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CPDMemArchive ar;
        LoadArchive(ar, body);
        auto p = SampleParagraph(*pDoc);
        p->PDParagraphStru().ParagraphFormat.SpaceAfter = 777;
        p->PDParagraphStru().BoundPosition.x = 1234;
        EXPECT_FALSE(p->Do_Read(ar, *pDoc, c.nCut, nullptr));
        if (c.bKeepsRecord) {
            EXPECT_EQ(p->GetPDParagraphStru().ParagraphFormat.SpaceAfter, 777);
            EXPECT_EQ(p->GetPDParagraphStru().BoundPosition.x, 1234);
        }
    }
}

TEST(PDParagraph, PartsCompareFieldByField)
{
    CPDTextRun a, b;
    a.m_struTextRun = kParagraphRuns[0];
    b.m_struTextRun = kParagraphRuns[0];
    EXPECT_TRUE(a.Compare(&b));
    EXPECT_FALSE(a.Compare(nullptr));
    b.m_struTextRun.TextColor.blue = 1;
    EXPECT_FALSE(a.Compare(&b));
    CPDParagraph p1, p2;
    EXPECT_TRUE(p1.GetParagraphFormat().Compare(&p2.GetParagraphFormat()));
    // The parts share one object type: another class is never equal.
    CPDBulletFormat& bullet = p1.GetParagraphFormat().GetBulletFormat();
    EXPECT_FALSE(p1.GetParagraphFormat().Compare(&a));
    EXPECT_FALSE(bullet.Compare(&a));
    EXPECT_FALSE(a.Compare(&bullet));
    EXPECT_FALSE(a.Compare(&p1.GetParagraphFormat()));
    p2.PDParagraphStru().ParagraphFormat.BulletFormat.Picture = 5;
    EXPECT_FALSE(p1.GetParagraphFormat().Compare(&p2.GetParagraphFormat()));
    EXPECT_FALSE(p1.GetParagraphFormat().GetBulletFormat().Compare(&p2.GetParagraphFormat().GetBulletFormat()));
}

}  // namespace
