// The colour collector's list, bucket index and vector against a plain
// model (an ordered map keyed by bucket, then colour), and the collector's
// answers the encoder relies on.
#include "appshare/protocol/dlc/PictureDivider.h"
#include "testing/CmAllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

using namespace appshare;

namespace {

// The list as the encoder walks it, each link checked both ways.
std::vector<std::pair<uint32_t, uint32_t>> Walk(const CColorCollector& c)
{
    std::vector<std::pair<uint32_t, uint32_t>> out;
    const CColorObject* head = c.ColorList().m_head;
    if (!head)
        return out;
    for (const CColorObject* p = head->m_next; p != head; p = p->m_next) {
        EXPECT_EQ(p->m_next->m_prev, p);
        out.emplace_back(p->m_color, p->m_accuWeight);
    }
    EXPECT_EQ(out.size(), c.GetColorCount());
    return out;
}

uint64_t Key(uint32_t c)
{
    return uint64_t(c & 31) << 32 | c;
}

// Colours and weights of a model in list order.
std::vector<std::pair<uint32_t, uint32_t>> InOrder(const std::map<uint64_t, uint32_t>& model)
{
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const auto& m : model)
        out.emplace_back(uint32_t(m.first), m.second);
    return out;
}

TEST(DlcColorCollector, ListOrderWeightsAndLookupsFollowTheModel)
{
    std::mt19937 rng(161);
    CColorCollector c;
    ASSERT_EQ(c.Initialize(), 1);
    std::map<uint64_t, uint32_t> model;
    std::set<uint32_t> seen;
    for (int i = 0; i < 3000; ++i) {
        // Few distinct values, so that colours come back, spread over every
        // bucket and clustered inside some.
        const uint32_t colour = (rng() % 4 == 0) ? rng() % 97 : (rng() % 700) * 0x010101u;
        const uint32_t size = rng() % 20;
        CColorObject* obj = nullptr;
        ASSERT_EQ(c.AddOneColor(colour, size, &obj), 1);
        uint32_t& w = model[Key(colour)];
        w = size < 16 ? w + g_WeightByBlockSize[size] : kKeepWeight;
        ASSERT_NE(obj, nullptr);
        EXPECT_EQ(obj->m_color, colour);
        EXPECT_EQ(obj->m_accuWeight, w);
        // The object the add names is the one the list holds.
        EXPECT_EQ(c.CompareColorWithList(colour), obj);
        seen.insert(colour);
    }
    EXPECT_EQ(Walk(c), InOrder(model));
    for (uint32_t v = 0; v < 800; ++v)
        EXPECT_EQ(c.CompareColorWithList(v) != nullptr, model.count(Key(v)) != 0) << v;

    c.RemoveLowWeightColors();
    for (auto it = model.begin(); it != model.end();)
        it = it->second < kKeepWeight ? model.erase(it) : std::next(it);
    EXPECT_EQ(Walk(c), InOrder(model));
    for (uint32_t colour : seen)
        EXPECT_EQ(c.CompareColorWithList(colour) != nullptr, model.count(Key(colour)) != 0) << colour;
    uint32_t free = 0;
    while (model.count(Key(free)))
        ++free;
    EXPECT_EQ(c.GetColorNotFoundInList(), free);

    // The index still leads every bucket to its start: new colours go in
    // their place.
    for (uint32_t colour : {0u, 31u, 32u, 0xFFFFFFu, 5u}) {
        ASSERT_EQ(c.AddOneColor(colour, 16), 1);
        model[Key(colour)] = kKeepWeight;
    }
    EXPECT_EQ(Walk(c), InOrder(model));
}

// Dropping the first colour of a bucket that empty buckets before it point
// to: those entries move on with it (they would name a deleted object).
TEST(DlcColorCollector, EmptyBucketsFollowTheStartOfTheNextOne)
{
    CColorCollector c;
    ASSERT_EQ(c.Initialize(), 1);
    c.AddOneColor(2, 6);     // bucket 2, light: goes
    c.AddOneColor(34, 16);   // bucket 2, kept
    c.AddOneColor(5, 7);     // bucket 5, light: goes
    c.AddOneColor(37, 16);   // bucket 5, kept
    c.RemoveLowWeightColors();
    EXPECT_EQ(Walk(c),
              (std::vector<std::pair<uint32_t, uint32_t>>{{34, kKeepWeight}, {37, kKeepWeight}}));
    EXPECT_EQ(c.CompareColorWithList(2), nullptr);
    ASSERT_NE(c.CompareColorWithList(34), nullptr);
    // Buckets 0, 1, 3 and 4 were empty and named the dropped objects.
    for (uint32_t colour : {1u, 0u, 4u, 3u})
        ASSERT_EQ(c.AddOneColor(colour, 16), 1);
    std::vector<uint32_t> colours;
    for (const auto& cw : Walk(c))
        colours.push_back(cw.first);
    EXPECT_EQ(colours, (std::vector<uint32_t>{0, 1, 34, 3, 4, 37}));
    EXPECT_EQ(c.GetColorNotFoundInList(), 2u);
}

TEST(DlcColorCollector, ColourNotInTheList)
{
    struct Case {
        const char* name;
        uint32_t run;  // the colours 0 to run - 1
        std::vector<uint32_t> more;
        uint32_t free;
    } const kCases[] = {
        {"empty list", 0, {}, 0},
        {"0 taken", 1, {}, 1},
        {"1 taken", 0, {1}, 0},
        {"a whole window", 64, {}, 64},
        {"a gap past the window", 64, {65, 200}, 64},
        {"two windows and one", 129, {0xFFFFFF}, 129},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        CColorCollector c;
        ASSERT_EQ(c.Initialize(), 1);
        for (uint32_t v = 0; v < k.run; ++v)
            c.AddOneColor(v, 16);
        for (uint32_t v : k.more)
            c.AddOneColor(v, 16);
        EXPECT_EQ(c.GetColorNotFoundInList(), k.free);
    }
    // Without a list there is nothing to look in.
    CColorCollector none;
    EXPECT_EQ(none.GetColorNotFoundInList(), 0u);
    EXPECT_EQ(none.CompareColorWithList(0), nullptr);
    EXPECT_EQ(none.GetColorCount(), 0u);
    // A first colour makes the list.
    EXPECT_EQ(none.AddOneColor(0, 16), 1);
    EXPECT_EQ(none.GetColorNotFoundInList(), 1u);
}

TEST(DlcColorCollector, VectorGrowsToExactlyWhatIsAsked)
{
    CVectorDWORD v;
    EXPECT_EQ(v.GetTotalCount(), 0u);
    EXPECT_EQ(v.GetValidCount(), 0u);
    ASSERT_EQ(v.Realloc(5), 1);
    EXPECT_EQ(v.GetTotalCount(), 5u);
    EXPECT_EQ(v.GetValidCount(), 0u);
    v.m_pCurr = CVectorDWORD::FillVectorData(v.m_pStartAddr, 3, 7);
    EXPECT_EQ(v.GetValidCount(), 3u);
    // Asking for less keeps the array; more makes one of exactly that size
    // with the valid entries.
    const CVectorDWORD::Entry* before = v.m_pStartAddr;
    ASSERT_EQ(v.Realloc(4), 1);
    EXPECT_EQ(v.m_pStartAddr, before);
    ASSERT_EQ(v.Realloc(9), 1);
    EXPECT_EQ(v.GetTotalCount(), 9u);
    EXPECT_EQ(v.GetValidCount(), 3u);
    EXPECT_EQ(std::vector<CVectorDWORD::Entry>(v.m_pStartAddr, v.m_pCurr),
              (std::vector<CVectorDWORD::Entry>{7, 7, 7}));
}

// The list the divider leaves for a picture: black and white first as the
// buckets order them, then the flat colours it kept.
TEST(DlcColorCollector, DividerListOfAFlatPicture)
{
    const uint32_t w = 30, h = 20;
    std::vector<uint32_t> px(w * h, 0x336699);
    CColorCollector c;
    CPictureDivider d;
    ASSERT_EQ(d.RetrieveColorList(w, h, px.data(), w * 4, &c, 0x21), 1);
    EXPECT_EQ(Walk(c),
              (std::vector<std::pair<uint32_t, uint32_t>>{
                  {0, kKeepWeight}, {0x21, kKeepWeight}, {0x336699, kKeepWeight}, {0xFFFFFF, kKeepWeight}}));
    EXPECT_EQ(c.GetColorNotFoundInList(), 1u);
}

// A picture of no lines reads none and keeps the fixed colours; no memory
// for the block arrays answers 0 without throwing.
TEST(DlcColorCollector, DividerWithoutLinesOrMemory)
{
    const std::unique_ptr<uint32_t[]> none(new uint32_t[0]);
    CColorCollector c;
    CPictureDivider d;
    ASSERT_EQ(d.RetrieveColorList(5, 0, none.get(), 20, &c, 0), 1);
    EXPECT_EQ(Walk(c), (std::vector<std::pair<uint32_t, uint32_t>>{{0, kKeepWeight}, {0xFFFFFF, kKeepWeight}}));

    const uint32_t w = 30, h = 20;
    std::vector<uint32_t> px(w * h, 0x336699);
    CColorCollector fresh;
    int rc = -1;
    const CmFailingRun run =
        CmCallWithAllocationsFailingAfter(0, [&] { rc = d.RetrieveColorList(w, h, px.data(), w * 4, &fresh, 0); });
    EXPECT_TRUE(run.bFailed);
    EXPECT_FALSE(run.bThrown);
    EXPECT_EQ(rc, 0);
}

// Every colour of a picture, its lines width pixels apart whatever line
// length the caller gives.
TEST(DlcColorCollector, AllColorsTakeLinesWidthApart)
{
    const std::vector<uint32_t> px = {1, 2, 3, 4, 5, 6};
    CColorCollector c;
    ASSERT_EQ(c.Initialize(), 1);
    CPictureDivider d;
    ASSERT_EQ(d.CollectAllColors(3, 2, px.data(), 32, &c), 1);
    std::vector<uint32_t> colors = c.Colors();
    std::sort(colors.begin(), colors.end());
    EXPECT_EQ(colors, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
    // Without a picture or a collector there is nothing to collect.
    EXPECT_EQ(d.CollectAllColors(3, 2, nullptr, 32, &c), 0);
    EXPECT_EQ(d.CollectAllColors(3, 2, px.data(), 32, nullptr), 0);
}

}  // namespace
