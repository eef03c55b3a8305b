// The build-up steps of a text box by outline level, forward and in
// reverse, the frame step and running unit indices.
#include "docshare/format/text/PDTextBuild.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const std::vector<uint8_t> kStepLevels = {1, 2, 2, 1, 2};

std::vector<DWORD> StepList(const std::vector<uint8_t>& levels, const tagPDTextAnimation& anim, DWORD s)
{
    std::vector<DWORD> out;
    EXPECT_TRUE(PDTextStepParagraphs(levels, anim, s, out));
    return out;
}

TEST(PDTextBuild, StepsByLevelForwardAndReverse)
{
    const struct {
        std::vector<uint8_t> levels;
        tagPDTextAnimation anim;
        DWORD nSteps;
        std::vector<std::vector<DWORD>> steps;
    } kCases[] = {
        {kStepLevels, {1, 0, 0, 0}, 2, {{0, 1, 2}, {3, 4}}},
        {kStepLevels, {2, 0, 0, 0}, 5, {{0}, {1}, {2}, {3}, {4}}},
        {kStepLevels, {1, 0, 1, 0}, 2, {{3, 4}, {0, 1, 2}}},
        // Only paragraph 1 is a head in reverse; forward still counts two.
        {{2, 1}, {1, 0, 1, 0}, 2, {{1}}},
        // Any level effect outside 1 to 5 is one step of every paragraph.
        {kStepLevels, {7, 0, 0, 0}, 1, {{0, 1, 2, 3, 4}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << int(c.anim.TextLevelEffect) << " reverse " << int(c.anim.AnimateTextInReverse));
        EXPECT_EQ(PDTextAnimatingSteps(c.levels, c.anim), c.nSteps);
        for (DWORD s = 1; s <= c.steps.size(); ++s) {
            const auto& want = c.steps[s - 1];
            EXPECT_EQ(StepList(c.levels, c.anim, s), want);
            EXPECT_EQ(PDTextStepStart(c.levels, c.anim, s), static_cast<long>(want.front()));
            EXPECT_EQ(PDTextStepEnd(c.levels, c.anim, s), static_cast<long>(want.back()));
        }
    }
    std::vector<DWORD> out;
    EXPECT_FALSE(PDTextStepParagraphs(kStepLevels, {1, 0, 0, 0}, 3, out));
    EXPECT_FALSE(PDTextStepParagraphs(kStepLevels, {1, 0, 0, 0}, 0, out));
    EXPECT_EQ(PDTextAnimatingSteps({}, {1, 0, 0, 0}), 0u);
    EXPECT_EQ(PDTextStepStart({}, {1, 0, 0, 0}, 1), kPDNoTextStep);
}

TEST(PDTextBuild, FrameStepComesFirst)
{
    const tagPDTextAnimation byLevel = {1, 1, 0, 1}, allAtOnce = {16, 1, 0, 1};
    // Group step 1 animates the frame: no text step has begun.
    EXPECT_EQ(PDTextStep(1, byLevel, true), 0u);
    EXPECT_EQ(PDTextStepStart(kStepLevels, byLevel, PDTextStep(1, byLevel, true)), kPDNoTextStep);
    EXPECT_EQ(PDTextStepEnd(kStepLevels, byLevel, PDTextStep(1, byLevel, true)), kPDNoTextStep);
    EXPECT_EQ(PDCurAnimUnitIndex(1, 1, byLevel, true), kPDNoTextStep);
    // Without a visible frame the group's step is the text step.
    EXPECT_EQ(PDTextStep(1, byLevel, false), 1u);
    EXPECT_EQ(PDCurAnimUnitIndex(3, 2, byLevel, true), 2);
    EXPECT_EQ(PDCurAnimUnitIndex(3, 1, allAtOnce, true), 1);
    EXPECT_EQ(PDCurrentUnitIndex(3, allAtOnce, true), 1);
    EXPECT_EQ(PDCurrentUnitIndex(3, byLevel, true), 2);
}

TEST(PDTextBuild, RunningUnitIndexFallsOnItsParagraph)
{
    const std::vector<DWORD> counts = {3, 0, 4};
    size_t p = 9;
    DWORD u = 9;
    ASSERT_TRUE(PDFindRunningUnit(counts, 3, &p, &u));
    EXPECT_EQ(p, 2u);
    EXPECT_EQ(u, 0u);
    ASSERT_TRUE(PDFindRunningUnit(counts, 2, &p, &u));
    EXPECT_EQ(p, 0u);
    EXPECT_EQ(u, 2u);
    // The total count and negative indices name no unit.
    EXPECT_FALSE(PDFindRunningUnit(counts, 7, &p, &u));
    EXPECT_FALSE(PDFindRunningUnit(counts, -1, &p, &u));
}

}  // namespace
