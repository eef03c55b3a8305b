// The motion behaviour moving a recording group and a shape group of the
// model: the by, from/to and path forms, the flattened path against the
// cubic curve computed here, paths whose curve points lack their neighbours,
// backup and revert, and the redrawn rectangle given to the timeline.
#include "docshare/anim/tests/PDAnimTestSupport.h"

#include "docshare/anim/PDTimeLine.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/format/PDFormatObjects.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/model/PDShapeGroup.h"
#include "docshare/model/tests/PDTextTestPage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

const tagPDRect kSlide = {0, 0, 9600, 7200};

class PDMotionBehavior : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pGroup = new PDAnimTestGroup;
        ASSERT_NE(m_page.Page()->AddObject(m_pGroup, PD_OBJSET_SHAPEGROUP, 0), 0u);
        m_target = {m_pGroup, -1, -1, -1, -1};
    }

    // A motion with the given by, from and to values and no path.
    static tagPDMotionEffect Straight(int32_t nByX, int32_t nByY, int32_t nFromX = 0, int32_t nFromY = 0,
                                      int32_t nToX = 0, int32_t nToY = 0)
    {
        return {nByX, nByY, nFromX, nFromY, nToX, nToY, {0}};
    }

    // Gives the motion a path of the points and kinds (as many as given,
    // whatever PointNum says unless nPointNum is set).
    static void SetPath(CPDMotionEffect& m, const std::vector<PDPoint16>& aPoints, const std::vector<uint8_t>& aKinds,
                        int nPointNum = -1)
    {
        tagPDMotionEffect r = m.GetPDMotionEffectStru();
        r.Path.PointNum = uint16_t(nPointNum < 0 ? aPoints.size() : size_t(nPointNum));
        m.SetPDMotionEffectStru(r);
        auto* pPoints = static_cast<tagPDPoint16*>(PDAllocMem(4 * aPoints.size() + 4));
        auto* pKinds = static_cast<uint8_t*>(PDAllocMem(aKinds.size() + 1));
        ASSERT_TRUE(pPoints && pKinds);
        std::copy(aPoints.begin(), aPoints.end(), pPoints);
        std::copy(aKinds.begin(), aKinds.end(), pKinds);
        m.SetPathData(pPoints, DWORD(4 * aPoints.size()), pKinds, DWORD(aKinds.size()));
    }

    PDAnimPage m_page;
    PDAnimTestGroup* m_pGroup = nullptr;
    PDAnimObject m_target = {};
    CPDTimeLine m_timeLine;
};

struct PDStraightCase {
    const char* name;
    tagPDMotionEffect motion;
    float fPercent;
    PDPoint expected;  // the group starts and originally stands at (100, 100)
};

}  // namespace

// By offsets move from the position saved at the first step, from/to
// positions from the group's original one; both in 1/10000 of the slide,
// rounded half away from zero.
TEST_F(PDMotionBehavior, StraightForms)
{
    const PDStraightCase cases[] = {
        {"by whole width, half way", Straight(10000, 0), 0.5f, {4900, 100}},
        {"by whole width, at the end", Straight(10000, 0), 1.0f, {9700, 100}},
        {"by half height, half way", Straight(0, 5000), 0.5f, {100, 1900}},
        {"by backwards", Straight(-2500, -10000), 1.0f, {-2300, -7100}},
        {"all from/to zero is the by form: no offset stays", Straight(0, 0), 0.7f, {100, 100}},
        {"from/to half way", Straight(0, 0, 1000, 0, 3000, 10000), 0.5f, {2020, 3700}},
        {"from/to at the start", Straight(0, 0, 1000, 0, 3000, 10000), 0.0f, {1060, 100}},
        {"from/to ignores by", Straight(5000, 5000, 0, 0, 10000, 0), 1.0f, {9700, 100}},
        {"by the integers' ends: held far off the slide", Straight(INT32_MAX, INT32_MIN), 1.0f, {1 << 24, -(1 << 24)}},
    };
    for (const PDStraightCase& c : cases) {
        SCOPED_TRACE(c.name);
        CPDMotionEffect m;
        m.SetPDMotionEffectStru(c.motion);
        m_pGroup->m_ptPos = {100, 100};
        EXPECT_EQ(m.Animate(c.fPercent, &kSlide, &m_timeLine, &m_target), 1);
        EXPECT_EQ(m_pGroup->m_ptPos.x, c.expected.x);
        EXPECT_EQ(m_pGroup->m_ptPos.y, c.expected.y);
    }
}

// The new position is rounded half away from zero as a whole: on a slide of
// 10000 units, 1 unit at half way is half a unit.
TEST_F(PDMotionBehavior, ByRounding)
{
    const tagPDRect rcSlide = {0, 0, 10000, 10000};
    struct {
        int32_t nByX, nStartX, nExpectedX;
    } const cases[] = {{1, 100, 101}, {-1, -100, -101}, {-1, 100, 100}, {3, 0, 2}, {-3, 0, -2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nByX);
        SCOPED_TRACE(c.nStartX);
        CPDMotionEffect m;
        m.SetPDMotionEffectStru(Straight(c.nByX, 0));
        m_pGroup->m_ptPos = {c.nStartX, 0};
        m.Animate(0.5f, &rcSlide, &m_timeLine, &m_target);
        EXPECT_EQ(m_pGroup->m_ptPos.x, c.nExpectedX);
    }
}

// The by form keeps counting from where the group stood before its first
// step: later steps do not add up.
TEST_F(PDMotionBehavior, ByStepsAreAbsolute)
{
    CPDMotionEffect m;
    m.SetPDMotionEffectStru(Straight(10000, 0));
    for (float f : {0.25f, 0.5f, 0.5f, 1.0f})
        m.Animate(f, &kSlide, &m_timeLine, &m_target);
    ASSERT_EQ(m_pGroup->m_aMoves.size(), 4u);
    EXPECT_EQ(m_pGroup->m_aMoves[0].x, 2500);
    EXPECT_EQ(m_pGroup->m_aMoves[1].x, 4900);
    EXPECT_EQ(m_pGroup->m_aMoves[2].x, 4900);
    EXPECT_EQ(m_pGroup->m_aMoves[3].x, 9700);
}

// -1.0 exactly puts the group back once; a second revert leaves it where it
// was put since; a step after a revert saves the position again.
TEST_F(PDMotionBehavior, RevertRestoresOnce)
{
    CPDMotionEffect m;
    m.SetPDMotionEffectStru(Straight(10000, 0));
    m.Animate(0.5f, &kSlide, &m_timeLine, &m_target);
    EXPECT_EQ(m_pGroup->m_ptPos.x, 4900);
    m.Animate(-1.0f, &kSlide, &m_timeLine, &m_target);
    EXPECT_EQ(m_pGroup->m_ptPos.x, 100);
    m_pGroup->ResetPosition(555, 100, nullptr);
    const size_t nMoves = m_pGroup->m_aMoves.size();
    // The revert saves first (the position 555), then puts it back there.
    m.Animate(-1.0f, &kSlide, &m_timeLine, &m_target);
    EXPECT_EQ(m_pGroup->m_ptPos.x, 555);
    m.Animate(-1.0f, &kSlide, &m_timeLine, &m_target);
    EXPECT_EQ(m_pGroup->m_ptPos.x, 555);
    EXPECT_EQ(m_pGroup->m_aMoves.size(), nMoves + 2);
    m.Animate(0.5f, &kSlide, &m_timeLine, &m_target);
    EXPECT_EQ(m_pGroup->m_ptPos.x, 555 + 4800);
    // -0.999 is a step like any other.
    m.Animate(-0.5f, &kSlide, &m_timeLine, &m_target);
    EXPECT_EQ(m_pGroup->m_ptPos.x, 555 - 4800);
}

// The timeline is given the union of the drawing rectangles before and
// after the move; nothing moves and nothing is redrawn without a target.
TEST_F(PDMotionBehavior, RedrawnRectangle)
{
    CPDMotionEffect m;
    m.SetPDMotionEffectStru(Straight(10000, 5000));
    m_pGroup->m_rcDrawing = {100, 100, 400, 300};
    m.Animate(0.25f, &kSlide, &m_timeLine, &m_target);
    ASSERT_EQ(m_timeLine.GetDirtyRectCount(), 1);
    const tagPDRect rc = m_timeLine.GetDirtyRectAt(0);
    EXPECT_EQ(rc.left, 100);
    EXPECT_EQ(rc.top, 100);
    EXPECT_EQ(rc.right, 400 + 2400);
    EXPECT_EQ(rc.bottom, 300 + 900);

    PDAnimObject none = {nullptr, -1, -1, -1, -1};
    CPDMotionEffect other;
    other.SetPDMotionEffectStru(Straight(10000, 0));
    EXPECT_EQ(other.Animate(0.5f, &kSlide, &m_timeLine, &none), 0);
    EXPECT_EQ(m_timeLine.GetDirtyRectCount(), 1);
    EXPECT_EQ(other.Animate(0.5f, &kSlide, &m_timeLine, nullptr), 0);

    // Without a timeline the target moves and no rectangle is given; without
    // the slide's rectangle nothing moves.
    CPDMotionEffect alone;
    alone.SetPDMotionEffectStru(Straight(10000, 0));
    const PDPoint before = m_pGroup->m_ptPos;
    EXPECT_EQ(alone.Animate(0.5f, nullptr, &m_timeLine, &m_target), 1);
    EXPECT_EQ(m_pGroup->m_ptPos.x, before.x);
    EXPECT_EQ(alone.Animate(0.5f, &kSlide, nullptr, &m_target), 1);
    EXPECT_NE(m_pGroup->m_ptPos.x, before.x);
}

// Two points: the point part of the way along, each coordinate plus 0.5
// truncated; the ends exactly at 0 and 1; past the end the line runs on.
TEST_F(PDMotionBehavior, TwoPointPath)
{
    struct {
        float f;
        PDPoint expected;
    } const cases[] = {
        {0.0f, {10, 20}}, {0.25f, {35, 30}}, {0.5f, {60, 40}}, {1.0f, {110, 60}}, {0.3f, {40, 32}},
        {1.5f, {160, 80}},
    };
    CPDMotionEffect m;
    SetPath(m, {{10, 20}, {110, 60}}, {0, 2});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.f);
        m.Animate(c.f, &kSlide, &m_timeLine, &m_target);
        EXPECT_EQ(m_pGroup->m_ptPos.x, c.expected.x);
        EXPECT_EQ(m_pGroup->m_ptPos.y, c.expected.y);
    }
    EXPECT_EQ(m.GetPolyline().size(), 2u);
    EXPECT_FLOAT_EQ(m.GetPolylineLength(), std::hypot(100.0f, 40.0f));
}

// A polyline is walked by length: a quarter of an L of legs 300 and 100 is
// on the first leg, 0.9 on the second.
TEST_F(PDMotionBehavior, PolylineByLength)
{
    CPDMotionEffect m;
    SetPath(m, {{0, 0}, {300, 0}, {300, 100}, {5, 5}}, {0, 0, 2, 7});
    ASSERT_EQ(m.FitPathToPolyline(), 1);
    EXPECT_EQ(m.GetPolyline().size(), 3u);  // kind 7 is passed over
    EXPECT_FLOAT_EQ(m.GetPolylineLength(), 400.0f);
    struct {
        float f;
        PDPoint expected;
    } const cases[] = {{0.25f, {100, 0}}, {0.75f, {300, 0}}, {0.9f, {300, 60}}, {1.0f, {300, 100}}, {0.0f, {0, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.f);
        const PDPoint pt = m.PointOnPolyline(c.f);
        EXPECT_EQ(pt.x, c.expected.x);
        EXPECT_EQ(pt.y, c.expected.y);
    }
}

// Kinds 0, 1, 1, 1: one cubic curve from point 0 through the control
// points 1 and 2 to point 3; every flattened point lies on the curve
// computed here, the ends are the path's.
TEST_F(PDMotionBehavior, BezierPath)
{
    const std::vector<PDPoint16> aPoints = {{0, 0}, {0, 1000}, {1000, 1000}, {1000, 0}};
    CPDMotionEffect m;
    SetPath(m, aPoints, {0, 1, 1, 1});
    ASSERT_EQ(m.FitPathToPolyline(), 1);
    const std::vector<PDPoint16>& aLine = m.GetPolyline();
    ASSERT_GT(aLine.size(), 4u);
    EXPECT_EQ(aLine.front().x, 0);
    EXPECT_EQ(aLine.front().y, 0);
    EXPECT_EQ(aLine.back().x, 1000);
    EXPECT_EQ(aLine.back().y, 0);
    auto curve = [&](double t, int c) {
        auto v = [&](int i) { return double(c ? aPoints[i].y : aPoints[i].x); };
        const double u = 1 - t;
        return u * u * u * v(0) + 3 * u * u * t * v(1) + 3 * u * t * t * v(2) + t * t * t * v(3);
    };
    double fCurveLength = 0;
    for (int i = 1; i <= 10000; ++i)
        fCurveLength += std::hypot(curve(i / 1e4, 0) - curve((i - 1) / 1e4, 0), curve(i / 1e4, 1) - curve((i - 1) / 1e4, 1));
    for (const PDPoint16& pt : aLine) {
        double fNearest = 1e9;
        for (int i = 0; i <= 10000; ++i)
            fNearest = std::min(fNearest, std::hypot(curve(i / 1e4, 0) - pt.x, curve(i / 1e4, 1) - pt.y));
        EXPECT_LE(fNearest, 1.5) << pt.x << "," << pt.y;
    }
    // Chords between whole-unit points: within 1 % of the curve's length.
    EXPECT_NEAR(m.GetPolylineLength(), fCurveLength, fCurveLength * 0.01);
    // Half way along a symmetric curve is its middle, (500, 750).
    const PDPoint mid = m.PointOnPolyline(0.5f);
    EXPECT_NEAR(mid.x, 500, 4);
    EXPECT_NEAR(mid.y, 750, 4);
    m.Animate(1.0f, &kSlide, &m_timeLine, &m_target);
    EXPECT_EQ(m_pGroup->m_ptPos.x, 1000);
    EXPECT_EQ(m_pGroup->m_ptPos.y, 0);
    // The same curve whose first point is of a kind passed over starts
    // there all the same.
    CPDMotionEffect after;
    SetPath(after, aPoints, {3, 1, 1, 1});
    ASSERT_EQ(after.FitPathToPolyline(), 1);
    ASSERT_EQ(after.GetPolyline().size(), aLine.size());
    EXPECT_EQ(after.GetPolyline().front().x, 0);
    EXPECT_EQ(after.GetPolyline().front().y, 0);
    // A curve after a point passed over goes on from the polyline's last
    // point: each length is that of the segment it stands for.
    CPDMotionEffect joined;
    SetPath(joined, {{0, 0}, {500, 0}, {500, 1000}, {1000, 1000}, {1000, 0}}, {0, 3, 1, 1, 1});
    ASSERT_EQ(joined.FitPathToPolyline(), 1);
    const std::vector<PDPoint16>& aJoined = joined.GetPolyline();
    double fSum = 0;
    for (size_t i = 1; i < aJoined.size(); ++i)
        fSum += std::hypot(double(aJoined[i].x) - aJoined[i - 1].x, double(aJoined[i].y) - aJoined[i - 1].y);
    EXPECT_NEAR(joined.GetPolylineLength(), fSum, 1.0);
}

// A curve kind without a point before it or two after it joins the path by
// a straight segment; counts beyond the stored points, and empty paths.
TEST_F(PDMotionBehavior, PathsWithoutRoomForACurve)
{
    struct {
        const char* name;
        std::vector<PDPoint16> aPoints;
        std::vector<uint8_t> aKinds;
        int nPointNum;
        uint8_t nResult;
        std::vector<PDPoint16> aPolyline;
    } const cases[] = {
        {"curve on the first point", {{0, 0}, {10, 0}, {10, 10}}, {1, 0, 0}, -1, 1, {{0, 0}, {10, 0}, {10, 10}}},
        {"curve on the last but one", {{0, 0}, {10, 0}, {10, 10}}, {0, 1, 0}, -1, 1, {{0, 0}, {10, 0}, {10, 10}}},
        {"curve on the last", {{0, 0}, {10, 0}, {10, 10}}, {0, 0, 1}, -1, 1, {{0, 0}, {10, 0}, {10, 10}}},
        {"count past the stored points", {{0, 0}, {10, 0}}, {0, 1}, 5, 1, {{0, 0}, {10, 0}}},
        {"curve cut by a short count", {{0, 0}, {1, 9}, {9, 9}, {10, 0}}, {0, 1, 1, 1}, 3, 1, {{0, 0}, {1, 9}, {9, 9}}},
        {"only ignored kinds", {{0, 0}, {10, 0}}, {3, 9}, -1, 1, {}},
        {"a repeated point", {{0, 0}, {0, 0}, {10, 0}}, {0, 0, 0}, -1, 1, {{0, 0}, {0, 0}, {10, 0}}},
        {"no points", {}, {}, -1, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPDMotionEffect m;
        SetPath(m, c.aPoints, c.aKinds, c.nPointNum);
        EXPECT_EQ(m.FitPathToPolyline(), c.nResult);
        ASSERT_EQ(m.GetPolyline().size(), c.aPolyline.size());
        for (size_t i = 0; i < c.aPolyline.size(); ++i) {
            EXPECT_EQ(m.GetPolyline()[i].x, c.aPolyline[i].x);
            EXPECT_EQ(m.GetPolyline()[i].y, c.aPolyline[i].y);
        }
        // Every progress gives a point of the path's bounds, (0, 0) for none.
        for (float f : {0.0f, 0.3f, 0.999f, 1.0f}) {
            const PDPoint pt = m.PointOnPolyline(f);
            EXPECT_GE(pt.x, 0);
            EXPECT_LE(pt.x, 10);
        }
    }
    // Before the start of a path whose first point repeats, the segment
    // found has no length: its end is the point.
    CPDMotionEffect still;
    SetPath(still, {{3, 4}, {3, 4}, {10, 4}}, {0, 0, 0});
    ASSERT_EQ(still.FitPathToPolyline(), 1);
    const PDPoint pt = still.PointOnPolyline(-0.5f);
    EXPECT_EQ(pt.x, 3);
    EXPECT_EQ(pt.y, 4);
}

// A new path replaces the flattened one at the next step; a body read
// again lets the old path go first, even when it is cut inside its values.
TEST_F(PDMotionBehavior, NewPathIsFlattenedAgain)
{
    CPDMotionEffect m;
    SetPath(m, {{0, 0}, {100, 0}}, {0, 0});
    m.Animate(1.0f, &kSlide, &m_timeLine, &m_target);
    EXPECT_EQ(m_pGroup->m_ptPos.x, 100);
    SetPath(m, {{0, 0}, {0, 50}}, {0, 0});
    m.Animate(1.0f, &kSlide, &m_timeLine, &m_target);
    EXPECT_EQ(m_pGroup->m_ptPos.x, 0);
    EXPECT_EQ(m_pGroup->m_ptPos.y, 50);
    std::vector<uint8_t> cut(10, 0);
    CPDMemArchive ar(cut.data(), DWORD(cut.size()), 0);
    PDBodyIn in(ar, int64_t(cut.size()));
    EXPECT_FALSE(m.ReadBody(in, true));
    EXPECT_EQ(m.GetPathPointData(), nullptr);
    EXPECT_EQ(m.GetPathPointDataSize(), 0u);
    EXPECT_EQ(m.GetPathSegmentTypeData(), nullptr);
}

// Through the animator installed for the kind, on a shape group of the
// model: the group's reference position moves and comes back.
TEST(PDMotionOnShapeGroup, MovesAndReverts)
{
    PDTextTestPage text;
    CPDShapeGroup* pGroup = text.Group({1000, 1000}, {2000, 1000}, {text.Shape({1000, 1000}, {2000, 1000})});
    ASSERT_NE(pGroup, nullptr);
    PDAnimObject target = {pGroup, -1, -1, -1, -1};
    CPDTimeLine timeLine;
    CPDMotionEffect m;
    m.SetPDMotionEffectStru({10000, 0, 0, 0, 0, 0, {0}});
    CPDBehaviorStepAnimator animator;
    tagPDRect rcSlide = kSlide;
    animator.Animate(m, nullptr, 0.5f, &rcSlide, &timeLine, &target);
    EXPECT_EQ(pGroup->GetCurRefPosition(&target).x, 5800);
    EXPECT_EQ(pGroup->GetCurRefPosition(&target).y, 1000);
    ASSERT_EQ(timeLine.GetDirtyRectCount(), 1);
    EXPECT_LE(timeLine.GetDirtyRectAt(0).left, 1000);
    EXPECT_GE(timeLine.GetDirtyRectAt(0).right, 7800);
    animator.Animate(m, nullptr, -1.0f, &rcSlide, &timeLine, &target);
    EXPECT_EQ(pGroup->GetCurRefPosition(&target).x, 1000);
    EXPECT_EQ(pGroup->GetCurRefPosition(&target).y, 1000);
}
