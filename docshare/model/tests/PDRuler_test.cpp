// The ruler against golden records made with Python's struct module, its
// truncated and oversized bodies, and the comparison of its items.
#include "docshare/model/PDTextObjects.h"

#include "base/tests/OXTestSupport.h"
#include "docshare/model/PDDocument.h"
#include "docshare/format/tests/FormatGolden.h"
#include "docshare/model/tests/PDModelDoubles.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

namespace {

const tagPDRulerLevel kLevels[] = {{360, 720}, {-180, 1080}};
const tagPDTabStop kStops[] = {{1, 1440}, {2, 2880}, {3, -100}};

std::unique_ptr<CPDRuler> SampleRuler(CPDDocument& oDoc)
{
    std::unique_ptr<CPDRuler> p(new CPDRuler);
    p->SetObjectID(7);
    p->SetPDDocument(&oDoc);
    p->SetPDRulerStru(tagPDRuler{2, 3, 720});
    p->SetExtraData(kLevels, 2, kStops, 3);
    return p;
}

TEST(PDRuler, MatchesGoldenInBothFormsAndReadsBack)
{
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14)), pEarly(PDTestNewDocument(13));
    for (CPDDocument* d : {pDoc.get(), pEarly.get()}) {
        const bool bEarly = d == pEarly.get();
        SCOPED_TRACE(bEarly);
        auto p = SampleRuler(*d);
        EXPECT_EQ(p->GetSerializeSize(), 38u);
        const auto golden = FormatGolden(bEarly ? "ruler_early" : "ruler_current");
        EXPECT_EQ(PDTestWriteObject(*p, PD_POLICY_DOCUMENT), golden);
        std::unique_ptr<CPDIDObject> pBack(PDTestReadObject(*d, golden, PD_POLICY_DOCUMENT));
        ASSERT_NE(pBack, nullptr);
        auto* pRuler = static_cast<CPDRuler*>(pBack.get());
        ASSERT_EQ(pRuler->GetTabStopCount(), 3u);
        EXPECT_EQ(pRuler->GetTabStop(2).Position, -100);
        EXPECT_EQ(pRuler->GetRulerLevel(1).FirstMargin, -180);
        EXPECT_EQ(PDTestWriteObject(*pRuler, PD_POLICY_DOCUMENT), golden);
    }
}

TEST(PDRuler, ShortCurrentBodyKeepsItemsAndCountsFollowItems)
{
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    auto golden = FormatGolden("ruler_current");
    // Header (8 bytes with the 4-byte size field) and the 6 record bytes.
    std::vector<uint8_t> cut(golden.begin(), golden.begin() + 14);
    cut[3] = 14;
    CPDMemArchive ar;
    ar.Write(cut.data(), static_cast<DWORD>(cut.size()));
    ar.Seek(PDSEEK_BEGIN, 0);
    auto p = SampleRuler(*pDoc);
    p->SetExtraData(kLevels, 1, nullptr, 0);
    ASSERT_TRUE(p->SerializeFromArchive(ar, PD_POLICY_DOCUMENT, nullptr));
    EXPECT_EQ(p->GetRulerLevelCount(), 1u);
    EXPECT_EQ(p->GetTabStopCount(), 3u);
    // The writer announces the items it writes, not the stale counts.
    std::unique_ptr<CPDIDObject> pBack(PDTestReadObject(*pDoc, PDTestWriteObject(*p, PD_POLICY_DOCUMENT),
                                                        PD_POLICY_DOCUMENT));
    ASSERT_NE(pBack, nullptr);
    EXPECT_EQ(static_cast<CPDRuler*>(pBack.get())->GetPDRulerStru().RulerLevelNum, 1);

    // Counts that pass the body are an error, not foreign bytes taken.
    std::vector<uint8_t> bad = golden;
    bad[8] = 9;
    EXPECT_EQ(PDTestReadObject(*pDoc, bad, PD_POLICY_DOCUMENT), nullptr);
}

// A body cut inside its record, a level or a tab stop is an error though the
// rest of the record's bytes follow it in the archive.
TEST(PDRuler, CurrentBodyCutInsideAnItemIsAnError)
{
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    const auto golden = FormatGolden("ruler_current");
    const std::vector<uint8_t> body(golden.begin() + 8, golden.end());
    for (DWORD nCut : {3u, 6u + 2u, 6u + 8u + 1u}) {
        SCOPED_TRACE(nCut);
        CPDMemArchive ar;
        ar.Write(body.data(), static_cast<DWORD>(body.size()));
        ar.Seek(PDSEEK_BEGIN, 0);
        CPDRuler ruler;
        ruler.SetPDDocument(pDoc.get());
        EXPECT_FALSE(ruler.Do_Read(ar, *pDoc, nCut, nullptr));
    }
}

TEST(PDRuler, EarlyRecordEndsAtItsRecordedSize)
{
    std::unique_ptr<CPDDocument> pEarly(PDTestNewDocument(13));
    const auto golden = FormatGolden("ruler_early");
    const size_t nHeader = 7;
    // Four bytes follow the record; a size reaching past them is refused and
    // leaves the archive where the header ended.
    struct Case {
        const char* name;
        size_t nSize;
        bool bRead;
        size_t nEnd;
    } const kCases[] = {
        {"larger than its content", golden.size() + 3, true, golden.size() + 3},
        {"past the archive's end", golden.size() + 5, false, nHeader},
        {"smaller than its header", nHeader - 1, false, nHeader},
        {"ending inside the last tab stop", golden.size() - 1, false, golden.size() - 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto bytes = golden;
        bytes[2] = static_cast<uint8_t>(c.nSize);
        bytes.insert(bytes.end(), {0xEE, 0xEE, 0xEE, 0x91});
        CPDMemArchive ar;
        ar.Write(bytes.data(), static_cast<DWORD>(bytes.size()));
        ar.Seek(PDSEEK_BEGIN, 0);
        CPDRuler ruler;
        ruler.SetPDDocument(pEarly.get());
        EXPECT_EQ(ruler.SerializeFromArchive(ar, PD_POLICY_DOCUMENT, nullptr), c.bRead);
        EXPECT_EQ(ar.Tell(), static_cast<int32_t>(c.nEnd));
    }
}

TEST(PDRuler, ItemsCompareByValue)
{
    CPDTabStop a, b;
    a.m_struTabStop = {1, 100};
    b.m_struTabStop = {1, 100};
    EXPECT_TRUE(a.Compare(&b));
    EXPECT_FALSE(a.Compare(nullptr));
    b.m_struTabStop.Position = 101;
    EXPECT_FALSE(a.Compare(&b));
    // Levels, tab stops and the paragraph's parts share one object type.
    CPDRulerLevel l;
    CPDTextRun run;
    EXPECT_FALSE(l.Compare(&a));
    EXPECT_FALSE(a.Compare(&l));
    EXPECT_FALSE(l.Compare(&run));
    EXPECT_FALSE(a.Compare(&run));
}

}  // namespace
