// Steps and child steps of a shape group's animation over a group whose
// text box reports its own counts, with the renderer's step player and the
// random entry effect replaced.
#include "docshare/model/PDShapeGroupAnimation.h"
#include "docshare/model/PDWbPage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

int g_random = 0;
int FixedRandom() { return g_random; }

class StepGroup : public CPDShapeGroupAnimation {
public:
    bool settings = true;
    int items = 1;
    bool textBox = true;
    bool frame = false;
    tagPDTextAnimation anim = {1, 0, 0, 0};
    uint32_t textSteps = 3;
    uint16_t effect = 0x0301;
    // Child steps the text box reports for a step.
    uint32_t textChildSteps = 2;

    struct Played {
        uint32_t step, child;
        uint16_t effect;
        uint8_t drawFlag;
        int draw;  // a random number the child step drew
    };
    std::vector<Played> played;
    int begins = 0, undims = 0;

protected:
    bool HasAnimationSettings() override { return settings; }
    int GetItemCount() override { return items; }
    bool FirstItemHasShape() override { return items > 0; }
    bool FirstShapeHasTextBox() override { return textBox; }
    bool FirstShapeIsVisibleFrame() override { return frame; }
    tagPDTextAnimation GetTextAnimation() override { return anim; }
    uint16_t GetAnimatingEntryEffect() override { return effect; }
    uint32_t TextBoxAnimatingSteps(const tagPDTextAnimation&) override { return textSteps; }
    uint32_t TextBoxAnimatingChildSteps(uint32_t, const tagPDTextAnimation&) override { return textChildSteps; }
    int TextBoxBuildAnimInfo() override { return 1; }
    int TextBoxClearAnimInfo() override { return 1; }
    void SaveAllProperties() override {}
    void OnStepBegins(CPDWbPage*, void*) override { ++begins; }
    void AnimateChildStep(uint16_t e, PDGraphicContext*, CPDWbPage*, void*) override
    {
        played.push_back({GetCurAnimatingStep(), GetCurrentAnimatingChildStep(), e, GetDrawFlag(), PDRandom()});
    }
    void UnDimGroup(CPDWbPage*) override { ++undims; }
    void UnHideGroup(CPDWbPage*) override {}
};

class PDShapeGroupAnimationTest : public ::testing::Test {
protected:
    void SetUp() override { PDSetRandomSource(FixedRandom); }
    void TearDown() override { PDSetRandomSource(nullptr); }
    HDC m_gc = 7;
    CPDWbPage m_page;
    int m_view = 0;
};

TEST_F(PDShapeGroupAnimationTest, AGroupWithoutTextAnimationHasOneStep)
{
    StepGroup g;
    g.textBox = false;
    EXPECT_EQ(1u, g.GetAnimatingSteps());
    EXPECT_EQ(1u, g.GetAnimatingChildSteps());
    EXPECT_TRUE(g.IsAnimtingShapeGroup());
    EXPECT_EQ(PD_DRAW_SHAPE | PD_DRAW_TEXT, g.GetDrawFlag());
    // The flag is the step's, whatever parts a frame draws.
    g.SetDrawParts(PD_DRAW_SHAPE);
    EXPECT_EQ(PD_DRAW_SHAPE | PD_DRAW_TEXT, g.GetDrawFlag());
    g.SetDrawParts(PD_DRAW_SHAPE | PD_DRAW_TEXT);
    g.Animating(&m_gc, &m_page, &m_view);
    EXPECT_TRUE(g.IsAnimatingOver());
    EXPECT_FALSE(g.IsAnimating());
    ASSERT_EQ(1u, g.played.size());
    EXPECT_EQ(0x0301, g.played[0].effect);
    // One step cannot go back; nothing changes.
    EXPECT_FALSE(g.BackOneStep(&m_page));
    EXPECT_EQ(1u, g.GetCurAnimatingStep());
}

TEST_F(PDShapeGroupAnimationTest, AnAnimatedFrameIsAStepOfItsOwn)
{
    StepGroup g;
    g.frame = true;
    g.anim.AnimateBackground = 1;
    EXPECT_FALSE(g.IsPureTextBoxAnimation());
    EXPECT_TRUE(g.HasTextBoxAnimation());
    EXPECT_FALSE(g.DoesntAnimateAttachedShape());
    EXPECT_EQ(4u, g.GetAnimatingSteps());
    EXPECT_EQ(3u, g.GetTextBoxAnimatingSteps());
    g.Animating(&m_gc, &m_page, &m_view);
    // The frame alone in the first step: one child step, shape only.
    ASSERT_EQ(1u, g.played.size());
    EXPECT_EQ(PD_DRAW_SHAPE, g.played[0].drawFlag);
    g.Animating(&m_gc, &m_page, &m_view);
    ASSERT_EQ(3u, g.played.size());
    EXPECT_EQ(2u, g.played[2].child);
    EXPECT_EQ(PD_DRAW_TEXT, g.played[2].drawFlag);
    EXPECT_FALSE(g.IsAnimatingOver());
    EXPECT_TRUE(g.BackOneStep(&m_page));
    EXPECT_EQ(1u, g.GetCurAnimatingStep());
    g.GotoBeforeLastStepAnimating(&m_page);
    EXPECT_EQ(3u, g.GetCurAnimatingStep());
    g.Animating(&m_gc, &m_page, &m_view);
    EXPECT_TRUE(g.IsAnimatingOver());
    EXPECT_EQ(PD_DRAW_SHAPE | PD_DRAW_TEXT, g.GetDrawFlag());
}

TEST_F(PDShapeGroupAnimationTest, TextAsOneBlockOnAPureTextBoxIsNoTextAnimation)
{
    StepGroup g;
    g.anim = {16, 0, 0, 0};
    EXPECT_TRUE(g.IsPureTextBoxAnimation());
    EXPECT_FALSE(g.HasTextBoxAnimation());
    EXPECT_EQ(1u, g.GetAnimatingSteps());
    EXPECT_EQ(PD_DRAW_SHAPE | PD_DRAW_TEXT, g.GetDrawFlag());
    // By paragraphs it is, and draws its text alone.
    StepGroup t;
    EXPECT_TRUE(t.IsAnimtingText());
    EXPECT_EQ(PD_DRAW_TEXT, t.GetDrawFlag());
    EXPECT_EQ(3u, t.GetAnimatingSteps());
}

TEST_F(PDShapeGroupAnimationTest, TheRandomEntryEffectIsChosenOncePerStep)
{
    StepGroup g;
    g.effect = PD_ENTRY_EFFECT_RANDOM;
    g_random = 55 + 11;
    g.Animating(&m_gc, &m_page, &m_view);
    ASSERT_EQ(2u, g.played.size());
    EXPECT_EQ(0x0601, g.played[0].effect);
    EXPECT_EQ(0x0601, g.played[1].effect);
}

// A step's effect draws the same random numbers (a dissolve's cells) each
// time the step plays, whatever the process drew meanwhile, so a play
// started inside the page shows what the play from the start showed.
TEST_F(PDShapeGroupAnimationTest, AStepDrawsTheSameRandomNumbersEveryTime)
{
    PDSetRandomSource(nullptr);
    auto draws = [&]() {
        StepGroup g;
        g.effect = 0x0601;
        g.Animating(&m_gc, &m_page, &m_view);
        std::vector<int> d;
        for (const StepGroup::Played& p : g.played)
            d.push_back(p.draw);
        return d;
    };
    const std::vector<int> first = draws();
    ASSERT_EQ(2u, first.size());
    EXPECT_NE(first[0], first[1]);
    std::srand(7);
    for (int i = 0; i < 100; ++i)
        (void)(std::rand() + PDRandom());
    EXPECT_EQ(first, draws());
}

TEST_F(PDShapeGroupAnimationTest, NothingWithoutAView)
{
    StepGroup g;
    g.Animating(&m_gc, &m_page, nullptr);
    g.Animating(nullptr, &m_page, &m_view);
    EXPECT_EQ(0u, g.GetCurAnimatingStep());
    EXPECT_EQ(0, g.begins);
    EXPECT_TRUE(g.played.empty());
    g.OverrideTimerTigger();
    g.ResetAnimating(&m_page);
    EXPECT_FALSE(g.IsTimerTriggerOverrided());
    EXPECT_EQ(1, g.undims);
    // Steps beyond the count are refused.
    g.GotoAnimatingStepN(9);
    EXPECT_EQ(0u, g.GetCurAnimatingStep());
}

}  // namespace
