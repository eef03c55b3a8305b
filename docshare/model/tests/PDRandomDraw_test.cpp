// The random choices of pages and effects: the generator against
// SplitMix64's published output, seeds that follow what the recording
// holds (the same document, page and time give the same draws, another
// page or time others), and scopes that shut out every other random source
// of the process.
#include "docshare/model/PDRandomDraw.h"

#include "docshare/model/PDDocument.h"
#include "docshare/model/PDShapeGroupAnimation.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/tests/PDModelDoubles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

std::vector<int> Draws(uint64_t qwSeed, int n)
{
    CPDRandomScope scope(qwSeed);
    std::vector<int> out;
    for (int i = 0; i < n; ++i)
        out.push_back(PDRandom());
    return out;
}

int Fixed()
{
    return 42;
}

TEST(PDRandomDraw, GeneratorIsSplitMix64)
{
    // SplitMix64 from state 0 (Vigna's reference): 0xe220a8397b1dcdaf,
    // 0x6e789e6aa1b965f4, 0x06c45d188009454f; the draws are their top 31
    // bits.
    CPDRandom r(0);
    EXPECT_EQ(int(0xe220a8397b1dcdafull >> 33), r.Next());
    EXPECT_EQ(int(0x6e789e6aa1b965f4ull >> 33), r.Next());
    EXPECT_EQ(int(0x06c45d188009454full >> 33), r.Next());
}

TEST(PDRandomDraw, ScopesDrawTheirOwnNumbersWhateverElseDraws)
{
    const uint64_t seed = PDRandomSeed({PD_RANDOM_TRANSITION, 7, 3});
    const std::vector<int> first = Draws(seed, 50);
    // The C library's generator, reseeded and drawn from, changes nothing.
    std::srand(12345);
    for (int i = 0; i < 100; ++i)
        (void)std::rand();
    EXPECT_EQ(first, Draws(seed, 50));
    EXPECT_NE(first, Draws(PDRandomSeed({PD_RANDOM_TRANSITION, 7, 4}), 50));
    // An inner scope draws, the outer goes on where it stood.
    CPDRandom outer(seed);
    CPDRandomScope scope(seed);
    EXPECT_EQ(outer.Next(), PDRandom());
    {
        CPDRandomScope inner(PDRandomSeed({1}));
        CPDRandom expected(PDRandomSeed({1}));
        EXPECT_EQ(expected.Next(), PDRandom());
    }
    EXPECT_EQ(outer.Next(), PDRandom());
    // A replaced source wins over the scopes and the generators.
    PDSetRandomSource(Fixed);
    EXPECT_EQ(42, PDRandom());
    EXPECT_EQ(42, PDRandomFrom(outer));
    PDSetRandomSource(nullptr);
    CPDRandom again(seed);
    (void)again.Next();
    (void)again.Next();
    EXPECT_EQ(again.Next(), PDRandomFrom(outer));
}

TEST(PDRandomDraw, PageSeedFollowsTheRecording)
{
    PDTestUseHome();
    CPDDocument doc;
    ASSERT_TRUE(doc.NewDocumentHeader());
    doc.SetPageCount(4);
    CPDWbPage page(&doc);
    page.SetPageNo(1);
    struct Case {
        const char* name;
        uint32_t time;
        int pageNo;
        bool same;
    } const kCases[] = {
        {"the same page shown at the same time", 5000, 1, true},
        {"the same page shown later", 5020, 1, false},
        {"another page at the same time", 5000, 2, false},
    };
    PDSetReplayTime(5000);
    doc.ChangeCurrentPage(1, 0);
    EXPECT_EQ(5000u, doc.GetPageShownSince());
    const uint64_t first = PDPageRandomSeed(&page);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PDSetReplayTime(c.time);
        doc.ChangeCurrentPage(c.pageNo, 0);
        page.SetPageNo(c.pageNo);
        EXPECT_EQ(c.same, PDPageRandomSeed(&page) == first);
    }
    EXPECT_EQ(0u, PDPageRandomSeed(nullptr));
    PDSetReplayTime(0);
}

}  // namespace
