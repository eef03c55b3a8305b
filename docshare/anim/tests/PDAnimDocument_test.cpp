// The shipped path: a document file whose page holds the scenario's
// animation tables (written by anim_golden.py through the model's document
// writer) loads through CPDDocument with its timeline linked, saves
// byte-identical, saves early and loads back the same timeline; a file
// whose timeline record is cut short is refused with a trace line.
#include "docshare/anim/tests/PDAnimTestSupport.h"

#include "base/tests/OXTestSupport.h"
#include "docshare/anim/PDTimeLine.h"
#include "docshare/model/tests/PDModelDoubles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::wstring Wide(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

std::string WriteDocument(const std::string& name, const char* lpszVariant = "")
{
    const std::string path = PDTestUseHome() + "/" + name;
    std::string out;
    EXPECT_EQ(OXTestRun("python3 " + std::string(DOCSHARE_ANIM_TEST_DIR) + "/anim_golden.py document " + path +
                            " " + lpszVariant,
                        &out),
              0)
        << out;
    return path;
}

CPDTimeLine* PageTimeLine(CPDDocument& oDoc)
{
    CPDWbPage* pPage = oDoc.LoadPage(0, 0);
    if (!pPage)
        return nullptr;
    return dynamic_cast<CPDTimeLine*>(pPage->m_pCPDTimeLine);
}

}  // namespace

TEST(PDAnimDocument, LoadsSavesAndSavesEarly)
{
    PDAnimPage scenario;
    std::unique_ptr<CPDTimeLine> pBuilt(PDAnimBuildScenario(scenario.Doc()));
    const std::string path = WriteDocument("animated.dkx");
    const std::vector<uint8_t> original = ReadFile(path);
    ASSERT_FALSE(original.empty());

    std::unique_ptr<CPDDocument> pDoc(PDAnimNewDocument(14));
    ASSERT_TRUE(pDoc->Load(Wide(path).c_str()));
    CPDTimeLine* pTimeLine = PageTimeLine(*pDoc);
    ASSERT_NE(pTimeLine, nullptr);
    PDAnimExpectSameTimeline(*pBuilt, *pTimeLine);
    ASSERT_NE(pTimeLine->GetMainSequence(), nullptr);
    EXPECT_STREQ(static_cast<CPDPropertyEffect*>(
                     pTimeLine->GetMainSequence()->GetEffectAt(1)->GetBehaviorAt(1)->GetBehaviorEffect())
                     ->GetToString(),
                 "Arial");

    // Saved twice, and from a second load of the saved file: the same bytes.
    const std::string saved = PDTestUseHome() + "/animated-saved.dkx";
    const std::string again = PDTestUseHome() + "/animated-again.dkx";
    ASSERT_EQ(pDoc->SaveAs(Wide(saved).c_str()), 1);
    EXPECT_EQ(ReadFile(saved), original);
    std::unique_ptr<CPDDocument> pBack(PDAnimNewDocument(14));
    ASSERT_TRUE(pBack->Load(Wide(saved).c_str()));
    ASSERT_NE(PageTimeLine(*pBack), nullptr);
    ASSERT_EQ(pBack->SaveAs(Wide(again).c_str()), 1);
    EXPECT_EQ(ReadFile(again), original);

    // The early layout carries the timeline behind the page's tables.
    const std::string early = PDTestUseHome() + "/animated-early.dkx";
    ASSERT_EQ(pDoc->Save(Wide(early).c_str(), 1, nullptr), 1);
    std::unique_ptr<CPDDocument> pEarly(PDAnimNewDocument(13));
    ASSERT_TRUE(pEarly->Load(Wide(early).c_str()));
    CPDTimeLine* pEarlyTimeLine = PageTimeLine(*pEarly);
    ASSERT_NE(pEarlyTimeLine, nullptr);
    PDAnimExpectSameTimeline(*pBuilt, *pEarlyTimeLine);
}

// The page says it was read only in part (what the player reports as
// damage); the object's own refusal goes to the module's debug log, not to
// its trace.
TEST(PDAnimDocument, CutTimelineIsRefusedAndThePageReadInPart)
{
    const std::string path = WriteDocument("animated-cut.dkx", "cut");
    std::unique_ptr<CPDDocument> pDoc(PDAnimNewDocument(14));
    ASSERT_TRUE(pDoc->Load(Wide(path).c_str()));
    CPDWbPage* pPage = pDoc->LoadPage(0, 0);
    ASSERT_NE(pPage, nullptr) << "the page itself still loads";
    EXPECT_TRUE(pPage->IsPartlyRead());
    EXPECT_EQ(PageTimeLine(*pDoc), nullptr);
}

// An early page's timeline takes up, as the page is read, the context the
// document kept for it; a page of the current layout is read without it
// (its view restores it when it shows the page).
TEST(PDAnimDocument, AnEarlyPageTakesUpItsKeptContext)
{
    std::unique_ptr<CPDDocument> pDoc(PDAnimNewDocument(14));
    ASSERT_TRUE(pDoc->Load(Wide(WriteDocument("animated-context.dkx")).c_str()));
    ASSERT_NE(PageTimeLine(*pDoc), nullptr);
    const std::string early = PDTestUseHome() + "/animated-context-early.dkx";
    ASSERT_EQ(pDoc->Save(Wide(early).c_str(), 1, nullptr), 1);
    struct Case {
        const char* name;
        uint8_t nVersion;
        std::string path;
        int32_t nIndex;
    } const kCases[] = {
        {"early: restored", 13, early, 1},
        {"current: not yet", 14, PDTestUseHome() + "/animated-context.dkx", -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CPDDocument> p(PDAnimNewDocument(c.nVersion));
        ASSERT_TRUE(p->Load(Wide(c.path).c_str()));
        CPDAnimContext kept;
        kept.SetPageNo(0);
        kept.AddOneSequenceStatus(new CPDSequenceStatus({0, 1, 0}));
        p->SetAnimContext(&kept, 0);
        CPDTimeLine* pTimeLine = PageTimeLine(*p);
        ASSERT_NE(pTimeLine, nullptr);
        ASSERT_NE(pTimeLine->GetMainSequence(), nullptr);
        EXPECT_EQ(pTimeLine->GetMainSequence()->GetNextToClickEffectIndex(), c.nIndex);
    }
}

// Leaving a page in the middle of its animation keeps, in the document,
// where its timeline stood: the page loaded again takes up the position a
// play from the page's start reached, with the effect played behind it.
TEST(PDAnimDocument, ALeftPageComesBackWhereItsPlayStood)
{
    std::unique_ptr<CPDDocument> pDoc(PDAnimNewDocument(14));
    ASSERT_TRUE(pDoc->Load(Wide(WriteDocument("animated-left.dkx")).c_str()));
    CPDTimeLine* pPlayed = PageTimeLine(*pDoc);
    ASSERT_NE(pPlayed, nullptr);
    ASSERT_NE(pPlayed->GetMainSequence(), nullptr);
    CPDWbPage* pPage = pDoc->GetCurrentPage();
    ASSERT_EQ(pPage->HasAnimationExist(0), 0) << "nothing played yet";
    tagPDRect rc = pPage->GetPageRect();
    ASSERT_TRUE(pPlayed->OnForwardOne(&rc));
    const int32_t nPlayed = pPlayed->GetMainSequence()->GetNextToClickEffectIndex();
    ASSERT_GT(nPlayed, 0);
    EXPECT_EQ(pPage->HasAnimationExist(0), 1);

    CPDTimeLine* pBack = PageTimeLine(*pDoc);
    ASSERT_NE(pBack, nullptr);
    ASSERT_NE(pBack, pPlayed);
    const CPDAnimContext* pKept = pDoc->GetAnimContext(0);
    ASSERT_NE(pKept, nullptr) << "the left page's context is kept";
    ASSERT_GE(pKept->GetSequenceStatusCount(), 1u);
    // The step's effects were still playing: kept as pending, with the time
    // they had played.
    EXPECT_GE(pKept->GetSequenceStatusAt(0)->GetPDSequenceStatusStru().nPersistTime, 1u);
    EXPECT_GE(pKept->GetEffectStatusCount(), 1u);
    pDoc->GetCurrentPage()->RestoreAnimContext();
    ASSERT_NE(pBack->GetMainSequence(), nullptr);
    EXPECT_EQ(pBack->GetMainSequence()->GetNextToClickEffectIndex(), nPlayed);
    EXPECT_EQ(pDoc->GetCurrentPage()->HasAnimationExist(0), 1);
}
