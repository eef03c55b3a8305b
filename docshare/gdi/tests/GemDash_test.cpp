// Dashes of the geometry library's point and Bézier lists through a recorder
// of the GDI calls they make.
#include "docshare/gdi/x11/GemDash.h"
#include "testing/CmAllocationCounter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <new>
#include <sstream>
#include <string>
#include <vector>

namespace {

typedef std::vector<GemIntPoint> Points;

std::string Text(const Points& v)
{
    std::ostringstream s;
    for (size_t i = 0; i < v.size(); ++i)
        s << (i ? " " : "") << v[i].x << "," << v[i].y;
    return s.str();
}

std::vector<std::string> g_calls;
GemIntPoint g_current;

BOOL RecLPtoDP(HDC, GemIntPoint*, int)
{
    return 1;
}
void RecSet(HDC, GemIntPoint p)
{
    g_current = p;
}
void RecGet(HDC, GemIntPoint* p)
{
    *p = g_current;
}
BOOL RecLine(HDC, int x1, int y1, int x2, int y2)
{
    g_calls.push_back("line " + Text({{x1, y1}, {x2, y2}}));
    return 1;
}
BOOL RecPolyline(HDC, const GemIntPoint* p, int n)
{
    g_calls.push_back("poly " + Text(Points(p, p + n)));
    return 1;
}
BOOL RecBezier(HDC, const GemIntPoint* p, int n)
{
    g_calls.push_back("bez " + Text({g_current}) + " " + Text(Points(p, p + n)));
    return 1;
}
int RecEllipse(HDC, int l, int t, int r, int b)
{
    g_calls.push_back("ellipse " + Text({{l, t}, {r, b}}));
    return 1;
}

class GemDash : public ::testing::Test {
protected:
    void SetUp() override
    {
        static const GemGdiCalls kRecorder = {RecLPtoDP, RecSet, RecGet, RecLine, RecPolyline, RecBezier, RecEllipse};
        GemSetGdiCalls(&kRecorder);
        g_calls.clear();
    }
    void TearDown() override { GemSetGdiCalls(nullptr); }
    HDC m_hdc = 7;
};

TEST_F(GemDash, Lines)
{
    struct Case {
        const char* name;
        Points pts;
        std::vector<uint32_t> style;
        int round, closed;
        std::vector<std::string> calls;
    } const kCases[] = {
        {"4,2", {{0, 0}, {20, 0}}, {4, 2}, 0, 0,
         {"line 0,0 4,0", "line 6,0 10,0", "line 12,0 16,0", "line 18,0 20,0"}},
        {"a dash turns the corner", {{0, 0}, {5, 0}, {5, 10}}, {8, 2}, 0, 0, {"poly 0,0 5,0 5,3", "line 5,5 5,10"}},
        {"a last dash longer than the rest turns the corner", {{0, 0}, {10, 0}, {10, 3}}, {20, 2}, 0, 0,
         {"poly 0,0 10,0 10,3"}},
        {"dots", {{0, 0}, {16, 0}}, {3, 5}, 1, 0, {"ellipse -1,-1 1,1", "ellipse 7,-1 9,1", "ellipse 15,-1 17,1"}},
        // The gap of no length holds the rest of the first edge, so the
        // repeated point ends it before its place: there, on the point.
        {"an edge without length ends an entry", {{0, 0}, {3, 0}, {3, 0}, {3, 5}}, {2, 0, 3}, 0, 0,
         {"line 0,0 2,0", "poly 3,0 3,0 3,2", "line 3,0 3,4", "line 3,4 3,5"}},
        {"one entry is solid", {{0, 0}, {5, 0}, {5, 5}}, {4}, 0, 0, {"poly 0,0 5,0 5,5"}},
        {"zeros are solid", {{0, 0}, {5, 0}}, {0, 0}, 0, 0, {"poly 0,0 5,0"}},
        {"closed runs into the first dash",
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}},
         {6, 3},
         0,
         1,
         {"line 0,0 6,0", "poly 9,0 10,0 10,5", "poly 10,8 10,10 6,10", "poly 3,10 0,10 0,7", "poly 0,4 0,0 6,0"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        g_calls.clear();
        EXPECT_EQ(1, DashLine(c.pts.data(), int(c.pts.size()), c.style.data(), int(c.style.size()), c.round, c.closed,
                              &m_hdc));
        EXPECT_EQ(c.calls, g_calls);
    }
    EXPECT_EQ(0, DashLine(nullptr, 2, nullptr, 0, 0, 0, &m_hdc));
    const GemIntPoint one[1] = {{3, 3}};
    const uint32_t style[2] = {2, 2};
    EXPECT_EQ(0, DashLine(one, 1, style, 2, 0, 1, &m_hdc)) << "a closed outline needs two points";
    g_calls.clear();
    CircleAction(5, 5, 0, &m_hdc);
    CircleAction(5, 5, 1, &m_hdc);
    EXPECT_EQ((std::vector<std::string>{"ellipse 4,4 6,6", "ellipse 4,4 6,6"}), g_calls);
}

// A closed outline whose first edge has no length, ending in a dash, and
// the curve forms with no user, no controls or a part cubic: every point
// drawn lies on the outline (no unset point), and nothing breaks.
TEST_F(GemDash, EdgesWithoutLengthAndOddArguments)
{
    const GemIntPoint outline[4] = {{0, 0}, {0, 0}, {10, 0}, {10, 10}};
    const uint32_t style[2] = {4, 2};
    ASSERT_EQ(1, DashLine(outline, 4, style, 2, 0, 1, &m_hdc));
    ASSERT_FALSE(g_calls.empty());
    for (const std::string& call : g_calls) {
        std::istringstream in(call.substr(call.find(' ') + 1));
        std::string point;
        while (in >> point) {
            int x = -1, y = -1;
            ASSERT_EQ(2, sscanf(point.c_str(), "%d,%d", &x, &y)) << call;
            EXPECT_TRUE(x >= 0 && x <= 10 && y >= 0 && y <= 10) << call;
        }
    }
    const GemIntPoint cubic[5] = {{0, 0}, {10, 20}, {20, 20}, {30, 0}, {40, 0}};
    EXPECT_EQ(1, DashBezier(cubic, 4, style, 2, 0, nullptr)) << "no user";
    EXPECT_EQ(1, DashLine(cubic, 2, style, 2, 0, 0, nullptr)) << "no user";
    EXPECT_EQ(0, DashBezier(cubic, 0, style, 2, 0, &m_hdc)) << "no controls";
    g_calls.clear();
    EXPECT_EQ(1, DashBezier(cubic, 5, style, 2, 0, &m_hdc));
    const std::vector<std::string> whole = g_calls;
    g_calls.clear();
    EXPECT_EQ(1, DashBezier(cubic, 4, style, 2, 0, &m_hdc));
    EXPECT_EQ(whole, g_calls) << "the fifth point starts no cubic";
}

// No points: no dash and no call; the drawing actions refuse a missing list
// instead of handing it on.
TEST_F(GemDash, NoPointsDrawNothing)
{
    const GemIntPoint one[1] = {{3, 3}};
    const uint32_t style[2] = {2, 2};
    for (int closed : {0, 1}) {
        SCOPED_TRACE(closed);
        EXPECT_EQ(0, DashLine(one, 0, style, 2, 0, closed, &m_hdc));
    }
    PolylineAction(nullptr, 3, &m_hdc);
    PolyBezierToAction(nullptr, 3, &m_hdc);
    EXPECT_TRUE(g_calls.empty());
}

// A curve of 90,000 dashes (180,000 pieces with their gaps) is dashed to its
// end; patterns with entries of 0 (every one, or all but one) end too.
TEST_F(GemDash, LongCurvesAndZeroEntriesEnd)
{
    // 30,000 straight cubics of 60 units each, end to end.
    Points chain = {{0, 0}};
    for (int i = 0; i < 30000; ++i)
        for (int k = 1; k <= 3; ++k)
            chain.push_back({60 * i + 20 * k, 0});
    const uint32_t tens[2] = {10, 10};
    ASSERT_EQ(1, DashBezier(chain.data(), int(chain.size()), tens, 2, 0, &m_hdc));
    // Three dashes a cubic and the empty rest on its end point, as for one.
    ASSERT_EQ(120000u, g_calls.size());
    const std::string last = g_calls[g_calls.size() - 2];
    EXPECT_EQ(last.size() - 10, last.rfind(" 1799990,0")) << last;

    const GemIntPoint cubic[4] = {{0, 0}, {10, 20}, {20, 20}, {30, 0}};
    struct Case {
        const char* name;
        std::vector<uint32_t> style;
    } const kCases[] = {
        {"all 0", {0, 0, 0}},
        {"0 but one", {0, 3, 0, 0}},
        {"short entries", {1, 0}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        g_calls.clear();
        EXPECT_EQ(1, DashBezier(cubic, 4, c.style.data(), int(c.style.size()), 0, &m_hdc));
        EXPECT_FALSE(g_calls.empty());
    }
}

// Drawing calls counted, and refused past a bound far beyond what any
// dashed stroke needs, so that a dasher without its own bound fails at once
// instead of running on for ever.
size_t g_counted;
constexpr size_t kCountedCalls = 8 * size_t(kGemMaxVertices);

void Count()
{
    if (++g_counted > kCountedCalls)
        throw std::bad_alloc();
}
void CountSet(HDC, GemIntPoint)
{
    Count();
}
BOOL CountBezier(HDC, const GemIntPoint*, int)
{
    Count();
    return 1;
}
int CountEllipse(HDC, int, int, int, int)
{
    Count();
    return 1;
}

// Twenty cubics of 60,000 units dashed by 1, 1 (a million dashes and as
// many gaps) stop after a bounded number of pieces, dashes or dots, having
// drawn far more than a long stroke needs.
TEST_F(GemDash, CraftedLongCurveMakesBoundedCalls)
{
    static const GemGdiCalls kCounter = {RecLPtoDP, CountSet, RecGet, RecLine, RecPolyline, CountBezier, CountEllipse};
    GemSetGdiCalls(&kCounter);
    Points chain = {{0, 0}};
    for (int i = 0; i < 20; ++i)
        for (int k = 1; k <= 3; ++k)
            chain.push_back({60000 * i + 20000 * k, 0});
    const uint32_t ones[2] = {1, 1};
    for (const int round : {0, 1}) {
        SCOPED_TRACE(round ? "dots" : "dashes");
        g_counted = 0;
        EXPECT_EQ(1, DashBezier(chain.data(), int(chain.size()), ones, 2, round, &m_hdc));
        EXPECT_GT(g_counted, size_t(kGemMaxVertices));
        EXPECT_LE(g_counted, kCountedCalls);
    }
}

// Out of memory a dashed line or curve answers 0 and throws nothing out of
// the library.
TEST_F(GemDash, OutOfMemoryAnswersZero)
{
    const GemIntPoint corner[3] = {{0, 0}, {10, 0}, {10, 10}};
    const uint32_t dashes[2] = {4, 2};
    const uint32_t solid[1] = {4};
    struct Case {
        const char* name;
        const uint32_t* style;
        int sys;
        bool bBezier;
    } const kCases[] = {
        {"dashed line", dashes, 2, false},
        {"solid line", solid, 1, false},
        {"solid curve", solid, 1, true},
    };
    const GemIntPoint cubic[4] = {{0, 0}, {10, 20}, {20, 20}, {30, 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        int result = -1;
        const CmFailingRun run = CmCallWithAllocationsFailingAfter(0, [&] {
            result = c.bBezier ? DashBezier(cubic, 4, c.style, c.sys, 0, &m_hdc)
                               : DashLine(corner, 3, c.style, c.sys, 0, 0, &m_hdc);
        });
        EXPECT_TRUE(run.bFailed);
        EXPECT_FALSE(run.bThrown);
        EXPECT_EQ(0, result);
    }
}

TEST_F(GemDash, Beziers)
{
    const GemIntPoint straight[4] = {{0, 0}, {20, 0}, {40, 0}, {60, 0}};
    const uint32_t one[1] = {5};
    EXPECT_EQ(1, DashBezier(straight, 4, one, 1, 0, &m_hdc));
    EXPECT_EQ((std::vector<std::string>{"bez 0,0 20,0 40,0 60,0"}), g_calls);
    g_calls.clear();
    const uint32_t style[2] = {10, 10};
    EXPECT_EQ(1, DashBezier(straight, 4, style, 2, 0, &m_hdc));
    // The last gap ends on the end point; the next dash starts on the empty rest.
    ASSERT_EQ(4u, g_calls.size());
    EXPECT_EQ("bez 60,0 60,0 60,0 60,0", g_calls[3]);
    // Pieces from each dash's start; the walk stops within half a unit of
    // each target (the first cut lies at 10.3125), so cuts land within a unit.
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(g_calls[i]);
        int fx = 0, fy = 0, tx = 0, ty = 0;
        ASSERT_EQ(4, sscanf(g_calls[i].c_str(), "bez %d,%d %*d,%*d %*d,%*d %d,%d", &fx, &fy, &tx, &ty));
        EXPECT_NEAR(20 * int(i), fx, 1);
        EXPECT_NEAR(20 * int(i) + 10, tx, 1);
        EXPECT_EQ(0, fy | ty);
    }
    EXPECT_EQ("bez 0,0 3,0 7,0 10,0", g_calls[0]) << "the first piece: the curve split at 10.3125";
    g_calls.clear();
    const uint32_t zeros[2] = {0, 0};
    EXPECT_EQ(1, DashBezier(straight, 4, zeros, 2, 0, &m_hdc));
    EXPECT_EQ(1u, g_calls.size()) << "a pattern of zeros draws the plain curve";
}

}  // namespace
