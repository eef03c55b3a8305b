// The colour, scale, rotation and command behaviours on a recording group:
// by and from/to forms, the start from the current colour, channels that
// wrap, group colour effects on groups of several shapes, revert, and what
// each gives the timeline to redraw.
#include "docshare/anim/tests/PDAnimTestSupport.h"

#include "docshare/anim/PDTimeLine.h"
#include "docshare/object/PDObjectTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class PDBehaviorSteps : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pGroup = new PDAnimTestGroup;
        ASSERT_NE(m_page.Page()->AddObject(m_pGroup, PD_OBJSET_SHAPEGROUP, 0), 0u);
        m_target = {m_pGroup, -1, -1, -1, -1};
    }

    PDAnimPage m_page;
    PDAnimTestGroup* m_pGroup = nullptr;
    PDAnimObject m_target = {};
    CPDTimeLine m_timeLine;
};

void ExpectColors(const std::vector<PDColor>& a, const std::vector<PDColor>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].red, b[i].red) << i;
        EXPECT_EQ(a[i].green, b[i].green) << i;
        EXPECT_EQ(a[i].blue, b[i].blue) << i;
    }
}

}  // namespace

// By form: W0 x ((By - 10000) x p / 10000 + 1) from the saved size; from/to
// form from the group's original size; revert restores the saved size.
TEST_F(PDBehaviorSteps, Scale)
{
    struct {
        const char* name;
        tagPDScaleEffect r;
        float f;
        PDSize expected;  // saved size 500 x 400, original 300 x 200
    } const cases[] = {
        {"by 2x at the end", {20000, 10000, 0, 0, 0, 0}, 1.0f, {1000, 400}},
        {"by 2x half way", {20000, 10000, 0, 0, 0, 0}, 0.5f, {750, 400}},
        {"by half, rounded", {5000, 3333, 0, 0, 0, 0}, 1.0f, {250, 133}},
        {"from 0 to the original width", {0, 0, 0, 10000, 10000, 10000}, 0.0f, {0, 200}},
        {"from 0 to the original width, end", {0, 0, 0, 10000, 10000, 10000}, 1.0f, {300, 200}},
        {"from/to half way", {0, 0, 10000, 5000, 20000, 15000}, 0.5f, {450, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_pGroup->m_szCur = {500, 400};
        CPDScaleEffect s;
        s.SetPDScaleEffectStru(c.r);
        EXPECT_EQ(s.Animate(c.f, &m_timeLine, &m_target), 1);
        EXPECT_EQ(m_pGroup->m_szCur.width, c.expected.width);
        EXPECT_EQ(m_pGroup->m_szCur.height, c.expected.height);
        EXPECT_EQ(s.Animate(-1.0f, &m_timeLine, &m_target), 1);
        EXPECT_EQ(m_pGroup->m_szCur.width, 500);
        EXPECT_EQ(m_pGroup->m_szCur.height, 400);
    }
}

// By turns from the saved rotation (relative to the original one); from/to
// are absolute; the angle wraps to 16 bits; revert turns back.
TEST_F(PDBehaviorSteps, Rotation)
{
    struct {
        const char* name;
        tagPDRotationEffect r;
        int16_t nStart;
        float f;
        int16_t nExpected;  // original rotation 100
    } const cases[] = {
        {"by a full turn", {3600, 0, 0}, 550, 1.0f, 550 + 3600},
        {"by half a turn half way", {3600, 0, 0}, 100, 0.5f, 100 + 1800},
        {"by rounds half away", {-1, 0, 0}, 100, 0.5f, 99},
        {"from/to half way", {500, 100, 300}, 550, 0.5f, 100 + 200},
        {"wraps at 16 bits", {32767, 0, 0}, 32767, 1.0f, int16_t(100 + int16_t(32667 + 32767))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_pGroup->m_nOrgRotation = 100;
        m_pGroup->m_nCurRotation = c.nStart;
        CPDRotationEffect r;
        r.SetPDRotationEffectStru(c.r);
        EXPECT_EQ(r.Animate(c.f, &m_timeLine, &m_target), 1);
        EXPECT_EQ(m_pGroup->m_nCurRotation, c.nExpected);
        r.Animate(-1.0f, &m_timeLine, &m_target);
        EXPECT_EQ(m_pGroup->m_nCurRotation, c.nStart);
    }
}

// The colour forms in the order they apply; the saved colours are
// (250, 0, 0) and (0, 128, 255).
TEST_F(PDBehaviorSteps, Colour)
{
    struct {
        const char* name;
        tagPDColorEffect r;
        float f;
        std::vector<PDColor> expected;
    } const cases[] = {
        {"by red 10 wraps 250 to 4", {0x3, 0, {10, 0, 0}, {}, {}}, 1.0f, {{4, 0, 0}, {10, 128, 255}}},
        {"by half way", {0x3, 0, {10, 0, 1}, {}, {}}, 0.5f, {{255, 0, 1}, {5, 128, 0}}},
        {"by 255 is one down", {0x3, 0, {255, 0, 0}, {}, {}}, 1.0f, {{249, 0, 0}, {255, 128, 255}}},
        {"from/to", {0x3, 0, {}, {9, 9, 9}, {200, 0, 0}}, 0.5f, {{105, 5, 5}}},
        {"from/to wins over by", {0x3, 0, {10, 10, 10}, {9, 9, 9}, {200, 0, 0}}, 0.5f, {{105, 5, 5}}},
        {"0x800 starts from the current colour", {0x803, 0, {}, {9, 9, 9}, {200, 0, 0}}, 0.5f, {{225, 0, 0}}},
        {"0x800 towards black", {0x803, 0, {}, {}, {}}, 0.5f, {{125, 0, 0}}},
        {"jump at half way", {0x3, 1, {}, {9, 9, 9}, {200, 0, 0}}, 0.5f, {{200, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<PDColor> before = {{250, 0, 0}, {0, 128, 255}};
        m_pGroup->m_aColors = before;
        CPDColorEffect e;
        e.SetPDColorEffectStru(c.r);
        EXPECT_EQ(e.Animate(c.f, &m_timeLine, &m_target), 1);
        ExpectColors(m_pGroup->m_aColors, c.expected);
        EXPECT_EQ(m_pGroup->m_nColorSlots, c.r.ForWhat & 0xFFFF);
        e.Animate(-1.0f, &m_timeLine, &m_target);
        ExpectColors(m_pGroup->m_aColors, before);
    }
    // The timeline redraws what the target covers after the change.
    m_pGroup->m_nColorWidens = -100;
    m_timeLine.FreeDirtyRects();
    CPDColorEffect e;
    e.SetPDColorEffectStru(cases[0].r);
    e.Animate(1.0f, &m_timeLine, &m_target);
    ASSERT_EQ(m_timeLine.GetDirtyRectCount(), 1);
    EXPECT_EQ(m_timeLine.GetDirtyRectAt(0).right, m_pGroup->m_rcDrawing.right);
}

// Nothing to change: all black without 0x800; a group colour effect (type
// 80) on a group of two shapes; no saved colours; no target.
TEST_F(PDBehaviorSteps, ColourLeftAlone)
{
    const std::vector<PDColor> before = {{250, 0, 0}, {0, 128, 255}};
    {
        CPDColorEffect e;
        e.SetPDColorEffectStru({0x3, 0, {}, {}, {}});
        e.Animate(0.5f, &m_timeLine, &m_target);
        ExpectColors(m_pGroup->m_aColors, before);
    }
    CPDEffect effect;
    tagPDEffect r = {};
    r.EffectType = 80;
    effect.SetPDEffectStru(r);
    CPDAnimationBehavior behaviour(&effect);
    for (uint8_t nShapes : {2, 1}) {
        SCOPED_TRACE(int(nShapes));
        m_pGroup->m_nShapes = nShapes;
        m_pGroup->m_aColors = before;
        CPDColorEffect e(&behaviour);
        e.SetPDColorEffectStru({0x3, 0, {10, 0, 0}, {}, {}});
        e.Animate(1.0f, &m_timeLine, &m_target);
        ExpectColors(m_pGroup->m_aColors, nShapes == 1 ? std::vector<PDColor>{{4, 0, 0}, {10, 128, 255}} : before);
    }
    m_pGroup->m_aColors.clear();
    CPDColorEffect none;
    none.SetPDColorEffectStru({0x3, 0, {10, 0, 0}, {}, {}});
    EXPECT_EQ(none.Animate(1.0f, &m_timeLine, &m_target), 1);
    EXPECT_TRUE(m_pGroup->m_aColors.empty());
    PDAnimObject nobody = {nullptr, -1, -1, -1, -1};
    EXPECT_EQ(none.Animate(1.0f, &m_timeLine, &nobody), 0);
    // A step without a target still counts as the backup: the target found
    // later has no saved colours and keeps its own.
    CPDColorEffect late;
    late.SetPDColorEffectStru({0x3, 0, {10, 0, 0}, {}, {}});
    EXPECT_EQ(late.Animate(1.0f, &m_timeLine, &nobody), 0);
    m_pGroup->m_aColors = before;
    EXPECT_EQ(late.Animate(1.0f, &m_timeLine, &m_target), 1);
    ExpectColors(m_pGroup->m_aColors, before);
}

// What each step gives the timeline: the union before and after for scale
// and rotation, the rectangle after for colour, the unchanged rectangle for
// a command of type 127, nothing for other commands or without a target.
TEST_F(PDBehaviorSteps, RedrawnRectangles)
{
    auto last = [&] { return m_timeLine.GetDirtyRectAt(m_timeLine.GetDirtyRectCount() - 1); };
    m_pGroup->m_rcDrawing = {100, 100, 400, 300};
    CPDScaleEffect s;
    s.SetPDScaleEffectStru({5000, 5000, 0, 0, 0, 0});
    s.Animate(1.0f, &m_timeLine, &m_target);
    ASSERT_EQ(m_timeLine.GetDirtyRectCount(), 1);
    EXPECT_EQ(last().right, 400);
    EXPECT_EQ(last().bottom, 300);
    EXPECT_EQ(m_pGroup->m_rcDrawing.right, 250);

    CPDColorEffect c;
    c.SetPDColorEffectStru({0x3, 0, {10, 0, 0}, {}, {}});
    c.Animate(1.0f, &m_timeLine, &m_target);
    ASSERT_EQ(m_timeLine.GetDirtyRectCount(), 2);
    EXPECT_EQ(last().right, 250);

    for (uint8_t nType : {127, 0, 126}) {
        SCOPED_TRACE(int(nType));
        const int nBefore = m_timeLine.GetDirtyRectCount();
        CPDCommandEffect cmd;
        cmd.SetPDCommandEffectStru({nType, 0x12345678});
        EXPECT_EQ(cmd.Animate(0.5f, &m_timeLine, &m_target), 1);
        EXPECT_EQ(m_timeLine.GetDirtyRectCount(), nBefore + (nType == 127 ? 1 : 0));
    }
    EXPECT_EQ(last().left, 100);
    EXPECT_EQ(last().right, 250);

    PDAnimObject nobody = {nullptr, -1, -1, -1, -1};
    const int nBefore = m_timeLine.GetDirtyRectCount();
    CPDCommandEffect cmd;
    cmd.SetPDCommandEffectStru({127, 0});
    EXPECT_EQ(cmd.Animate(0.5f, &m_timeLine, &nobody), 1);
    EXPECT_EQ(s.Animate(0.5f, &m_timeLine, &nobody), 0);
    EXPECT_EQ(m_timeLine.GetDirtyRectCount(), nBefore);
}

// The animator installed for a kind steps the behaviour it is given.
TEST_F(PDBehaviorSteps, AnimatorDispatches)
{
    CPDBehaviorStepAnimator animator;
    CPDRotationEffect r;
    r.SetPDRotationEffectStru({900, 0, 0});
    animator.Animate(r, nullptr, 1.0f, nullptr, &m_timeLine, &m_target);
    EXPECT_EQ(m_pGroup->m_nCurRotation, 900);
    CPDScaleEffect s;
    s.SetPDScaleEffectStru({20000, 20000, 0, 0, 0, 0});
    animator.Animate(s, nullptr, 1.0f, nullptr, &m_timeLine, &m_target);
    EXPECT_EQ(m_pGroup->m_szCur.width, 600);
}
