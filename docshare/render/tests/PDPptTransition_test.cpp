// Slide transitions played into a recording sink on a stepped clock: the
// rectangles and flags of every frame, the durations, the random choice.
#include <gtest/gtest.h>

#include "docshare/model/PDFrameSync.h"
#include "docshare/model/PDRandomDraw.h"
#include "docshare/model/PDShapeGroupAnimation.h"
#include "docshare/render/PDPptTransition.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

namespace {

struct Frame {
    PDRect rc;
    uint32_t flags;
};

uint32_t g_now = 0;
uint32_t g_stepMs = 0;  // 0: a wait moves the clock by what was asked
uint32_t FakeTick() { return g_now; }
void FakeWait(uint32_t ms) { g_now += g_stepMs ? g_stepMs : ms; }
int g_random = 0;
int FixedRandom() { return g_random; }
int g_counter = 0;
int CountingRandom() { return g_counter++ * 7919; }

int Record(void* pSink, PDRect* pRect, uint32_t flags)
{
    static_cast<std::vector<Frame>*>(pSink)->push_back({*pRect, flags});
    return 1;
}

class PDPptTransitionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_now = 0;
        g_stepMs = 0;
        PDSetTickCountSource(FakeTick);
        PDSetTransitionWait(FakeWait);
    }
    void TearDown() override
    {
        PDSetTickCountSource(nullptr);
        PDSetTransitionWait(nullptr);
        PDSetRandomSource(nullptr);
    }
    std::vector<Frame> Play(uint16_t code, int32_t w, int32_t h, uint8_t speed = 0)
    {
        std::vector<Frame> frames;
        tagPDTransitPlay play = {&m_hdc, &m_hdc, 0, code, speed, {0, 0, w, h}, Record, &frames};
        m_result = PDPlayTransition(play);
        return frames;
    }
    static int Count(const std::vector<Frame>& frames, uint32_t flags)
    {
        return int(std::count_if(frames.begin(), frames.end(), [&](const Frame& f) { return f.flags == flags; }));
    }

    PDGraphicContext m_hdc = 0;
    uint8_t m_result = 0;
};

// The clock's steps are fractions of a millisecond tick, so a frame may
// cover a little more than one step: timed transitions may draw one frame
// fewer than they have steps. Wipe's steps are whole ticks.
TEST_F(PDPptTransitionTest, FrameCountsAndFinishingFlags)
{
    struct Case {
        const char* name;
        uint16_t code;
        int perFrame;  // rectangles shown with flag 0 per frame
        int frames;
        bool exact;
        uint32_t last;
    } const kCases[] = {
        {"wipe", 0x0B03, 1, 50, true, PD_TRANSIT_FINISH_HIDDEN},
        {"cut", 0x0101, 1, 0, true, PD_TRANSIT_FINISH},
        {"cut through black", 0x0102, 1, 1, true, PD_TRANSIT_FINISH},
        {"fly is not a transition", 0x0D01, 1, 1, true, PD_TRANSIT_FINISH_HIDDEN},
        {"strips 0x0A01 only by direct call", 0x0A01, 1, 1, true, PD_TRANSIT_FINISH_HIDDEN},
        {"split", 0x0E01, 2, 26, false, PD_TRANSIT_FINISH_HIDDEN},
        {"blinds", 0x0301, 6, 9, false, PD_TRANSIT_FINISH_HIDDEN},
        {"checkerboard across", 0x0401, 17 * 6, 17, false, PD_TRANSIT_FINISH_HIDDEN},
        {"checkerboard down", 0x0402, 6 * 16, 17, false, PD_TRANSIT_FINISH_HIDDEN},
        {"box out", 0x0C01, 1, 28, false, PD_TRANSIT_FINISH_HIDDEN},
        {"box in", 0x0C02, 4, 28, false, PD_TRANSIT_FINISH},
        {"comb", 0x0F07, 20, 19, false, PD_TRANSIT_FINISH_HIDDEN},
        {"plus", 0x0F0B, 2, 20, false, PD_TRANSIT_FINISH_HIDDEN},
        {"cover", 0x0505, 1, 22, false, PD_TRANSIT_FINISH_HIDDEN},
        // 21 layers of 100 / ((300 + 100) / 20 + 1) + 1 squares.
        {"strips", 0x0A05, 5, 21, true, PD_TRANSIT_FINISH_HIDDEN},
        {"random bars", 0x0901, 1, 100, true, PD_TRANSIT_FINISH_HIDDEN},
        // Cells of 100 / 40 + 5 = 7: a 43 x 15 grid.
        {"dissolve", 0x0601, 1, 43 * 15, true, PD_TRANSIT_FINISH_HIDDEN},
    };
    PDSetRandomSource(CountingRandom);
    const PDRect slide = {0, 0, 300, 100};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<Frame> frames = Play(c.code, 300, 100);
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(1, m_result);
        const int shown = Count(frames, PD_TRANSIT_SHOW);
        EXPECT_EQ(0, shown % c.perFrame);
        if (c.exact)
            EXPECT_EQ(c.frames, shown / c.perFrame);
        else
            EXPECT_TRUE(shown / c.perFrame == c.frames || shown / c.perFrame == c.frames - 1) << shown;
        EXPECT_EQ(c.last, frames.back().flags);
        EXPECT_EQ(size_t(shown) + 1, frames.size());
        EXPECT_EQ(0, std::memcmp(&slide, &frames.back().rc, sizeof slide));
    }
}

TEST_F(PDPptTransitionTest, SpeedsGiveTheNominalDurations)
{
    struct Case {
        uint8_t speed;
        uint32_t ms;
    } const kCases[] = {{1, 900}, {2, 700}, {0, 500}, {3, 500}, {255, 500}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(int(c.speed));
        g_now = 0;
        const std::vector<Frame> frames = Play(0x0B03, 1024, 768, c.speed);
        EXPECT_EQ(c.ms, g_now);
        EXPECT_EQ(51u, frames.size());
    }
    EXPECT_FLOAT_EQ(0.9f, GetTimeProcess(1, 0));
    EXPECT_FLOAT_EQ(0.5f, GetTimeProcess(-1, 0x0B01));
}

// Each variant's strips tile the slide (plus one pixel) without gaps.
TEST_F(PDPptTransitionTest, WipeStripsCoverTheSlide)
{
    for (uint16_t code : {0x0B01, 0x0B02, 0x0B03, 0x0B04}) {
        SCOPED_TRACE(code);
        const bool bHorizontal = code == 0x0B01 || code == 0x0B03;
        const std::vector<Frame> frames = Play(code, 1024, 768);
        std::vector<std::pair<int, int>> spans;
        for (const Frame& f : frames)
            if (f.flags == PD_TRANSIT_SHOW)
                spans.push_back(bHorizontal ? std::make_pair(f.rc.left, f.rc.right)
                                            : std::make_pair(f.rc.top, f.rc.bottom));
        std::sort(spans.begin(), spans.end());
        // The strip at the far end reaches one pixel beyond the slide.
        const bool bForward = code == 0x0B03 || code == 0x0B04;
        EXPECT_EQ(bForward ? 0 : -1, spans.front().first);
        int reached = spans.front().first;
        for (auto [from, to] : spans) {
            EXPECT_LE(from, reached);
            reached = std::max(reached, to);
        }
        EXPECT_EQ((bHorizontal ? 1024 : 768) + (bForward ? 1 : 0), reached);
    }
}

// A clock that falls behind: each frame covers several steps.
// A band's start is summed in single precision: a third of a 32767 high
// slide falls on a half there and is rounded up, where a double sum stays
// below the half.
TEST_F(PDPptTransitionTest, BlindsBandStartsInSinglePrecision)
{
    for (uint16_t code : {0x0301, 0x0302}) {
        SCOPED_TRACE(code);
        const std::vector<Frame> frames = Play(code, 32767, 32767);
        ASSERT_LT(3u, frames.size());
        EXPECT_EQ(16384, code == 0x0301 ? frames[3].rc.top : frames[3].rc.left);
    }
}

TEST_F(PDPptTransitionTest, ASlowClockGivesFewWideStrips)
{
    g_stepMs = 100;  // ten steps of 10 ms per wait
    const std::vector<Frame> frames = Play(0x0B03, 1000, 500);
    ASSERT_EQ(6u, frames.size());
    EXPECT_EQ(0, frames[0].rc.left);
    EXPECT_EQ(10 * 21 + 1, frames[0].rc.right);
    EXPECT_EQ(1001, frames[4].rc.right);
}

TEST_F(PDPptTransitionTest, RandomTransitionPicksFromTheTable)
{
    PDSetRandomSource(FixedRandom);
    g_random = 52;
    EXPECT_EQ(0xF015, PDResolveTransitionEffect(0x0201));
    g_random = 53 + 14;
    EXPECT_EQ(0x0101, PDResolveTransitionEffect(0x0201));
    EXPECT_EQ(0x0B01, PDResolveTransitionEffect(0x0B01));
    // 0xF015 plays the plain switch.
    const std::vector<Frame> frames = Play(0xF015, 64, 48);
    ASSERT_EQ(2u, frames.size());
    EXPECT_EQ(64, frames[0].rc.right);
    EXPECT_EQ(PD_TRANSIT_SHOW, frames[0].flags);
    for (uint16_t code : aTransitionEntryEffect)
        EXPECT_TRUE(code != 0x0201 && (code < 0x0F0C || code > 0x0F0F)) << code;
}

// Random reveals show every unit once, from a test's source and from the
// page's own.
TEST_F(PDPptTransitionTest, RandomRevealsShowEveryUnitOnce)
{
    for (int (*source)() : {CountingRandom, static_cast<int (*)()>(nullptr)}) {
        PDSetRandomSource(source);
        std::vector<Frame> frames = Play(0x0601, 100, 100);
        frames.pop_back();
        ASSERT_EQ(225u, frames.size());  // cells of 7 in a 15 x 15 grid
        std::set<std::pair<int, int>> cells;
        for (const Frame& f : frames) {
            EXPECT_EQ(7, f.rc.right - f.rc.left);
            cells.insert({f.rc.left, f.rc.top});
        }
        EXPECT_EQ(225u, cells.size());

        frames = Play(0x0902, 80, 10);
        frames.pop_back();
        std::set<int> columns;
        for (const Frame& f : frames)
            columns.insert(f.rc.left);
        EXPECT_EQ(80u, columns.size());
    }
}

// A pick draws the source again for as long as it names a drawn unit, however
// long that takes: the unit shown is the one the source names. The page's
// own source comes to every unit of any count.
TEST_F(PDPptTransitionTest, PicksFollowTheSourcePastDrawnUnits)
{
    g_counter = 0;
    PDSetRandomSource([]() { return g_counter++ < 1000 ? 4 : 6; });
    uint8_t flags[4] = {1, 0, 0, 0};
    EXPECT_EQ(2, PDPickUndrawn(flags, 4));  // 4 and 6 name units 0 and 2
    EXPECT_EQ(1, flags[2]);
    PDSetRandomSource(nullptr);
    for (uint32_t count : {1u, 2u, 3u, 53u, 64u, 645u, 4096u}) {
        SCOPED_TRACE(count);
        CPDRandomScope scope(PDRandomSeed({PD_RANDOM_TRANSITION, count}));
        std::vector<uint8_t> drawn(count);
        std::set<int64_t> picks;
        for (uint32_t i = 0; i < count; ++i)
            picks.insert(PDPickUndrawn(drawn.data(), count));
        EXPECT_EQ(count, picks.size());
        EXPECT_EQ(-1, PDPickUndrawn(drawn.data(), count));
    }
}

// Without a screen context to clip the shaped reveals end at once, without
// the finishing frame and without waiting out the rest of their time.
TEST_F(PDPptTransitionTest, ShapedRevealsWithoutAClipEndWithoutFinishing)
{
    for (uint16_t code : {0x0F05, 0x0F06, 0x0F10, 0x0F11, 0x0F15}) {
        SCOPED_TRACE(code);
        g_now = 0;
        EXPECT_TRUE(Play(code, 300, 100).empty());
        EXPECT_EQ(0, m_result);
        EXPECT_LT(g_now, 100u) << "ms waited";
    }
}

TEST_F(PDPptTransitionTest, CircleTableIsSymmetric)
{
    PDPoint p[PD_TRANSITION_CIRCLE_POINTS];
    PDTransitionCircleTable(500, 400, 1000, p);
    EXPECT_EQ(500, p[0].x);
    EXPECT_EQ(400, p[0].y);
    // Up, right, down and left; the radius is truncated (the degree is
    // a little short of a whole one).
    const PDPoint kAxes[4] = {{500, -599}, {1499, 400}, {500, 1399}, {-499, 400}};
    for (int q = 0; q < 4; ++q) {
        EXPECT_EQ(kAxes[q].x, p[1 + 90 * q].x) << q;
        EXPECT_EQ(kAxes[q].y, p[1 + 90 * q].y) << q;
    }
    for (int i = 1; i <= 180; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(1000, p[i].x + p[362 - i].x);  // mirrored about the vertical
        EXPECT_EQ(p[i].y, p[362 - i].y);
        const double r = std::hypot(p[i].x - 500.0, p[i].y - 400.0);
        EXPECT_NEAR(1000, r, 1.5);
    }
    EXPECT_EQ(p[1].x, p[361].x);
    EXPECT_EQ(p[1].y, p[362].y);
    for (int i = 363; i < PD_TRANSITION_CIRCLE_POINTS; ++i)
        EXPECT_TRUE(p[i].x == 500 && p[i].y == 400);
}

// Each transition function plays on its own: its codes to the end (1),
// another's not at all (0); a wheel without a screen to clip ends at once.
TEST_F(PDPptTransitionTest, TransitionFunctionsPlayTheirOwnCodes)
{
    using Fn = uint8_t (*)(PDGraphicContext*, PDGraphicContext*, unsigned long, uint16_t, uint8_t, PDRect*,
                           CPDWbPage*, void*);
    struct Case {
        const char* name;
        Fn pfn;
        uint16_t own, other;
    } const kCases[] = {
        {"wipe", TransitWipe, 0x0B03, 0x0101},     {"split", TransitSplit, 0x0E02, 0x0B01},
        {"blinds", TransitBlinds, 0x0302, 0x0401}, {"box", TransitBox, 0x0C01, 0x0301},
        {"strips", TransitStrips, 0x0A06, 0x0901}, {"random bars", TransitRandomBars, 0x0902, 0x0601},
    };
    PDRect slide = {0, 0, 300, 100};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(1, c.pfn(&m_hdc, &m_hdc, 1, c.own, 0, &slide, nullptr, nullptr));
        EXPECT_EQ(0, c.pfn(&m_hdc, &m_hdc, 1, c.other, 0, &slide, nullptr, nullptr));
    }
    EXPECT_EQ(1, TransitCut(&m_hdc, &m_hdc, 1, 0x0101, 0, &slide, nullptr, nullptr));
    EXPECT_EQ(0, TransitWheel8Spoke(&m_hdc, &m_hdc, 1, 0x0F15, 0, &slide, nullptr, nullptr)) << "no screen to clip";
    // Without either context or the slide nothing is played.
    struct Missing {
        const char* name;
        PDGraphicContext *back, *page;
        PDRect* slide;
    } const kMissing[] = {
        {"no slide", &m_hdc, &m_hdc, nullptr},
        {"no background", nullptr, &m_hdc, &slide},
        {"no page context", &m_hdc, nullptr, &slide},
    };
    for (const Missing& m : kMissing) {
        EXPECT_EQ(0, TransitCut(m.back, m.page, 1, 0x0101, 0, m.slide, nullptr, nullptr)) << m.name;
        EXPECT_EQ(0, TransitCutThroughBlack(m.back, m.page, 1, 0x0102, 0, m.slide, nullptr, nullptr)) << m.name;
    }
}

// Empty, inverted and wide slides play to their finish.
TEST_F(PDPptTransitionTest, DegenerateSlidesFinish)
{
    // -20 x -10 gives strips squares of no size, -210 x -220 dissolve cells
    // of no size, unless both are held to a unit.
    const std::vector<std::pair<int32_t, int32_t>> kSlides = {{0, 0},         {-300, -200},   {65535, 1},
                                                              {-65535, 65535}, {-20, -10},     {-210, -220}};
    PDSetRandomSource(CountingRandom);
    for (auto [w, h] : kSlides)
        for (uint16_t code : {0x0901, 0x0601, 0x0A05, 0x0B01, 0x0B02, 0x0C01, 0x0C02, 0x0E02, 0x0E04, 0x0301, 0x0402,
                              0x0F07, 0x0F0B}) {
            SCOPED_TRACE(::testing::Message() << code << " " << w << "x" << h);
            const std::vector<Frame> frames = Play(code, w, h);
            // Random reveals of fewer than no units (rows of a negative
            // height, a grid of sides of opposite signs) are refused.
            const int32_t cell = std::max(std::min(w, h) / 40 + 5, 1);
            if ((code == 0x0901 && h < 0) || (code == 0x0601 && int64_t(w / cell + 1) * (h / cell + 1) < 0)) {
                EXPECT_TRUE(frames.empty());
                EXPECT_EQ(0, m_result);
                continue;
            }
            ASSERT_FALSE(frames.empty());
            EXPECT_EQ(code == 0x0C02 ? PD_TRANSIT_FINISH : PD_TRANSIT_FINISH_HIDDEN, frames.back().flags);
        }
    EXPECT_EQ(1u, Play(0x0901, 300, 0).size());  // no row to show
    // Blinds on a slide of negative sides: bands no thicker than a sixth of
    // the slide, the offset never wrapping below 0.
    for (uint16_t code : {0x0301, 0x0302}) {
        SCOPED_TRACE(code);
        std::vector<Frame> frames = Play(code, -300, -200);
        frames.pop_back();
        ASSERT_FALSE(frames.empty());
        for (const Frame& f : frames) {
            const int64_t n = code == 0x0301 ? int64_t(f.rc.bottom) - f.rc.top : int64_t(f.rc.right) - f.rc.left;
            ASSERT_LE(std::llabs(n), 51);
        }
    }
    // -20 x -10: cells of 5 in a grid of -3 x -1, three cells and the finish.
    EXPECT_EQ(4u, Play(0x0601, -20, -10).size());
}

}  // namespace
