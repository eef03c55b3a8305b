// Timelines in both layouts: the records anim_golden.py packs from the
// record tables read, link and compare field by field with the same
// timeline built here, and are written back byte for byte; what we write
// from memory the Python reader takes for the same structure.
#include "docshare/anim/tests/PDAnimTestSupport.h"

#include "docshare/object/PDObjectTable.h"
#include "docshare/model/tests/PDModelDoubles.h"

#include <gtest/gtest.h>

namespace {

std::vector<uint8_t> Early(CPDTimeLine& oTimeLine)
{
    CPDMemArchive ar;
    EXPECT_TRUE(oTimeLine.Do_Write_Early(ar));
    return PDAnimBytes(ar);
}

std::unique_ptr<CPDTimeLine> ReadEarly(PDAnimPage& page, const std::vector<uint8_t>& bytes)
{
    std::unique_ptr<CPDTimeLine> p(new CPDTimeLine(page.Page()));
    p->SetPDDocument(&page.Doc());
    std::vector<uint8_t> copy(bytes);
    CPDMemArchive ar(copy.data(), static_cast<DWORD>(copy.size()), 0);
    if (!p->Do_Read_Early(ar) || ar.Tell() != int32_t(bytes.size()))
        return nullptr;
    return p;
}

}  // namespace

TEST(PDTimeLineLayouts, EarlyBodyMatchesThePythonWriterBothWays)
{
    PDAnimPage page;
    std::unique_ptr<CPDTimeLine> pBuilt(PDAnimBuildScenario(page.Doc()));
    const std::vector<uint8_t>& golden = PDAnimGolden().at("timeline_early");
    EXPECT_EQ(Early(*pBuilt), golden);

    std::unique_ptr<CPDTimeLine> pRead = ReadEarly(page, golden);
    ASSERT_NE(pRead, nullptr);
    PDAnimExpectSameTimeline(*pBuilt, *pRead);
    EXPECT_EQ(Early(*pRead), golden);
}

TEST(PDTimeLineLayouts, CurrentTableLinksByIdAndWritesBackTheSameBytes)
{
    PDAnimPage page;
    const std::vector<uint8_t>& golden = PDAnimGolden().at("table_current");
    ASSERT_TRUE(page.AddTable(golden));
    CPDTimeLine* pTimeLine = page.LinkTimeLine();
    ASSERT_NE(pTimeLine, nullptr);
    std::unique_ptr<CPDTimeLine> pBuilt(PDAnimBuildScenario(page.Doc()));
    PDAnimExpectSameTimeline(*pBuilt, *pTimeLine);
    EXPECT_EQ(pTimeLine->GetGlobalIDBySequence(pTimeLine->GetInteractiveSequenceAt(1)), 2);
    EXPECT_EQ(page.WriteTable(PD_OBJSET_ANIMATION), golden);
    // Linking again finds the same objects and leaves the page's alone.
    pTimeLine->InitializeObject(page.Doc());
    PDAnimExpectSameTimeline(*pBuilt, *pTimeLine);
    EXPECT_EQ(page.WriteTable(PD_OBJSET_ANIMATION), golden);
}

// A timeline built in memory registers everything it holds on its page
// when linked; the table it writes is the scenario to the Python reader
// and reads back field for field, also early.
TEST(PDTimeLineLayouts, TimelineBuiltInMemoryRegistersAndWritesBothLayouts)
{
    PDAnimPage page;
    CPDTimeLine* pTimeLine = PDAnimBuildScenario(page.Doc());
    pTimeLine->SetPDWbPage(page.Page());
    ASSERT_TRUE(pTimeLine->InitializeObject(page.Doc()));
    ASSERT_NE(page.Page()->AddObject(pTimeLine, PD_OBJSET_ANIMATION, 0), 0u);
    EXPECT_NE(pTimeLine->GetPDTimeLineStru().MainSequenceID, PD_ANIM_NO_ID);
    EXPECT_EQ(pTimeLine->GetInterSequenceIDs().GetCount(), 2u);
    const std::vector<uint8_t> table = page.WriteTable(PD_OBJSET_ANIMATION);
    EXPECT_EQ(PDAnimPythonDump(table, "current"), PDAnimGoldenText("dump_current"));

    PDAnimPage back;
    ASSERT_TRUE(back.AddTable(table));
    CPDTimeLine* pRead = back.LinkTimeLine();
    ASSERT_NE(pRead, nullptr);
    PDAnimExpectSameTimeline(*pTimeLine, *pRead);
    EXPECT_EQ(back.WriteTable(PD_OBJSET_ANIMATION), table);
    EXPECT_EQ(Early(*pRead), PDAnimGolden().at("timeline_early"));
}

// Linking registers a held main sequence (no id yet) by its stored count
// only; one whose count was left at 0 is registered when the timeline is
// written, so its effects reach the file either way.
TEST(PDTimeLineLayouts, AHeldMainSequenceIsRegisteredByItsStoredCount)
{
    for (uint16_t nStored : {uint16_t(0), uint16_t(1)}) {
        SCOPED_TRACE(nStored);
        PDAnimPage page;
        CPDTimeLine* pTimeLine = new CPDTimeLine(page.Page());
        pTimeLine->SetPDDocument(&page.Doc());
        auto* pMain = new CPDSequence(pTimeLine);
        pMain->SetPDDocument(&page.Doc());
        pTimeLine->SetMainSequence(pMain);
        auto* pEffect = new CPDEffect(pMain);
        pEffect->SetPDDocument(&page.Doc());
        tagPDEffect r = {};
        r.Timing = PDAnimTiming();
        r.Shape = PD_ANIM_NO_ID;
        pEffect->SetPDEffectStru(r);
        pMain->AddEffect(pEffect);
        pMain->SetPDSequenceStru({nStored});
        ASSERT_TRUE(pTimeLine->InitializeObject(page.Doc()));
        EXPECT_EQ(pTimeLine->GetPDTimeLineStru().MainSequenceID != PD_ANIM_NO_ID, nStored != 0);
        ASSERT_NE(page.Page()->AddObject(pTimeLine, PD_OBJSET_ANIMATION, 0), 0u);
        const std::vector<uint8_t> table = page.WriteTable(PD_OBJSET_ANIMATION);
        EXPECT_NE(pTimeLine->GetPDTimeLineStru().MainSequenceID, PD_ANIM_NO_ID);
        PDAnimPage back;
        ASSERT_TRUE(back.AddTable(table));
        CPDTimeLine* pRead = back.LinkTimeLine();
        ASSERT_NE(pRead, nullptr);
        ASSERT_NE(pRead->GetMainSequence(), nullptr);
        EXPECT_EQ(pRead->GetMainSequence()->GetEffectCount(), 1);
    }
}
