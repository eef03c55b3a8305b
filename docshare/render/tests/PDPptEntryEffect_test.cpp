// Legacy entry effects played into a recording sink: frames, rectangles and
// flags by code and by the group's number of child steps.
#include <gtest/gtest.h>

#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDShape.h"
#include "docshare/model/PDShapeGroup.h"
#include "docshare/model/PDShapeGroupAnimation.h"
#include "docshare/model/PDText.h"
#include "docshare/model/PDTextObjects.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/render/PDPptEntryEffect.h"

#include <cstring>
#include <memory>
#include <set>
#include <vector>

namespace {

struct EffectShown {
    PDRect rc;
    uint32_t flags;
};

class RecordingSink : public IPDEffectSink {
public:
    void DrawGroup() override { ++draws; }
    void DrawHigherGroups(PDRect) override { ++highers; }
    void Show(int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t flags) override
    {
        shown.push_back({{x, y, x + cx, y + cy}, flags});
    }
    void EndFrame() override { ++frames; }
    void HideGroup() override { ++hides; }

    int draws = 0, highers = 0, frames = 0, hides = 0;
    std::vector<EffectShown> shown;
};


class PDPptEntryEffectTest : public ::testing::Test {
protected:
    void TearDown() override { PDSetRandomSource(nullptr); }
    RecordingSink Play(uint16_t code, uint32_t childSteps, PDPoint pos, PDSize size)
    {
        RecordingSink sink;
        m_result = PDPlayEntryEffect({nullptr, code, childSteps, pos, size, {0, 0, 9600, 7200}}, sink);
        return sink;
    }
    uint8_t m_result = 0;
};

TEST_F(PDPptEntryEffectTest, FramesByCodeAndChildSteps)
{
    struct Case {
        const char* name;
        uint16_t code;
        uint32_t childSteps;
        int frames;
        int shownPerFrame;
    } const kCases[] = {
        {"appear", 0x0101, 1, 0, 0},       {"appear, flash code", 0x0F04, 1, 0, 0},
        {"wipe", 0x0B01, 1, 20, 1},
        {"wipe, child steps", 0x0B03, 2, 10, 1}, {"split", 0x0E01, 1, 26, 2},
        {"split, child steps", 0x0E04, 3, 13, 2}, {"strips", 0x0A05, 1, 21, 0},
        {"blinds", 0x0301, 1, 9, 6},       {"blinds, child steps", 0x0302, 2, 4, 6},
        {"checkerboard", 0x0401, 1, 17, 17 * 6}, {"checkerboard, child steps", 0x0401, 2, 17, 5 * 6},
        {"checkerboard down", 0x0402, 2, 17, 6 * 4}, {"box", 0x0C01, 1, 14, 1},
        {"box in", 0x0C02, 2, 7, 4},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const RecordingSink s = Play(c.code, c.childSteps, {1000, 500}, {2000, 1200});
        EXPECT_EQ(1, m_result);
        EXPECT_EQ(1, s.draws);
        EXPECT_EQ(1, s.highers) << "the groups above are drawn again over the revealed one";
        EXPECT_EQ(c.frames, s.frames);
        if (c.shownPerFrame) {
            EXPECT_EQ(size_t(c.frames * c.shownPerFrame + 1), s.shown.size());
        }
        const EffectShown& last = s.shown.back();
        EXPECT_EQ(PD_EFFECT_END, last.flags);
        EXPECT_TRUE(last.rc.left == 1000 && last.rc.top == 500 && last.rc.right == 3000 && last.rc.bottom == 1700);
        for (size_t i = 0; i + 1 < s.shown.size(); ++i)
            ASSERT_EQ(PD_EFFECT_SHOW, s.shown[i].flags);
    }
}

// Wipe from the left: strips of nearest(w / 20) + 1 side by side.
TEST_F(PDPptEntryEffectTest, WipeStripsFollowEachOther)
{
    const RecordingSink s = Play(0x0B03, 1, {1000, 500}, {2000, 1200});
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(1000 + 101 * i, s.shown[size_t(i)].rc.left);
        EXPECT_EQ(101, s.shown[size_t(i)].rc.right - s.shown[size_t(i)].rc.left);
        EXPECT_EQ(1201, s.shown[size_t(i)].rc.bottom - s.shown[size_t(i)].rc.top);
    }
}

// A band's start is summed in single precision: a third of a 32767 high
// group falls on a half there and is rounded up, where a double sum stays
// below the half.
TEST_F(PDPptEntryEffectTest, BlindsBandStartsInSinglePrecision)
{
    for (uint16_t code : {0x0301, 0x0302}) {
        SCOPED_TRACE(code);
        const RecordingSink s = Play(code, 1, {0, 0}, {32767, 32767});
        ASSERT_LT(3u, s.shown.size());
        const PDRect& band = s.shown[3].rc;
        EXPECT_EQ(16384, code == 0x0301 ? band.top : band.left);
    }
}

TEST_F(PDPptEntryEffectTest, RandomUnits)
{
    // Dissolve on 100 x 50: cells of 15 in a 7 x 4 grid, each once.
    RecordingSink s = Play(0x0601, 1, {0, 0}, {100, 50});
    ASSERT_EQ(29u, s.shown.size());
    std::set<std::pair<int, int>> cells;
    for (size_t i = 0; i + 1 < s.shown.size(); ++i) {
        EXPECT_EQ(15, s.shown[i].rc.right - s.shown[i].rc.left);
        cells.insert({s.shown[i].rc.left, s.shown[i].rc.top});
    }
    EXPECT_EQ(28u, cells.size());
    EXPECT_EQ(28, s.frames);
    // Random bars on 80 units: 10 distinct rows, from the page's own source.
    PDSetRandomSource(nullptr);
    s = Play(0x0901, 1, {0, 0}, {300, 80});
    ASSERT_EQ(11u, s.shown.size());
    std::set<int> rows;
    for (size_t i = 0; i < 10; ++i)
        rows.insert(s.shown[i].rc.top);
    EXPECT_EQ(10u, rows.size());
    // Under 8 units: no row before the whole group.
    EXPECT_EQ(1u, Play(0x0902, 1, {0, 0}, {7, 80}).shown.size());
}

TEST_F(PDPptEntryEffectTest, CodesOutsideTheTablePlayNothing)
{
    for (uint16_t code : {0x0000, 0x0201, 0x0F05, 0x0D1E, 0x9000, 0x9003}) {
        SCOPED_TRACE(code);
        const RecordingSink s = Play(code, 1, {0, 0}, {100, 100});
        EXPECT_EQ(0, m_result);
        EXPECT_EQ(0, s.draws);
        EXPECT_TRUE(s.shown.empty());
    }
}

// Groups turned inside out by the 16-bit cut and empty groups end.
TEST_F(PDPptEntryEffectTest, DegenerateGroupsEnd)
{
    // -12 x -8 and -6 x -6 give strips squares of no size (20 or 10 steps),
    // -105 x -105 dissolve cells of no size, unless both are held to a unit.
    for (PDSize size : {PDSize{0, 0}, PDSize{-32768, -200}, PDSize{32767, 1}, PDSize{-5, 32767}, PDSize{-12, -8},
                        PDSize{-6, -6}, PDSize{-105, -105}})
        for (uint16_t code : {0x0601, 0x0901, 0x0902, 0x0A01, 0x0B02, 0x0C01, 0x0C02, 0x0E03, 0x0301, 0x0402}) {
            SCOPED_TRACE(::testing::Message() << code << " " << size.width << "x" << size.height);
            const RecordingSink s = Play(code, 1, {-32768, 32767}, size);
            // Random reveals of fewer than no units (bars over a side below
            // -15, a grid of sides of opposite signs) show nothing.
            const int32_t extent = code == 0x0901 ? size.height : size.width;
            const int32_t cell = std::max(std::min(size.width, size.height) / 10 + 10, 1);
            if (((code == 0x0901 || code == 0x0902) && extent / 8 + 1 < 0) ||
                (code == 0x0601 && int64_t(size.width / cell + 1) * (size.height / cell + 1) < 0)) {
                EXPECT_TRUE(s.shown.empty());
                EXPECT_EQ(0, m_result);
                continue;
            }
            ASSERT_FALSE(s.shown.empty());
            EXPECT_EQ(PD_EFFECT_END, s.shown.back().flags);
        }
    // -30 x -40: cells of 6 in a grid of -4 x -5, twenty cells and the end.
    EXPECT_EQ(21u, Play(0x0601, 1, {0, 0}, {-30, -40}).shown.size());
}

// A group of two boxed shapes whose geometry the motion effects move.
class MovingSink : public RecordingSink {
public:
    explicit MovingSink(CPDShapeGroup* pGroup) : m_pGroup(pGroup) {}
    CPDShapeGroup* MovableGroup() override { return m_pGroup; }
    void DrawGroup() override
    {
        RecordingSink::DrawGroup();
        groupX.push_back(m_pGroup->GetPDShapeGroupStru().ShapeGroupPosition.x);
        firstShapeX.push_back(m_pGroup->GetShapeItemAt(0)->ShapePosition.x);
    }
    void RebuildBackground(PDRect, uint32_t flags) override { rebuilds.push_back(flags); }

    std::vector<int32_t> groupX, firstShapeX;
    std::vector<uint32_t> rebuilds;

private:
    CPDShapeGroup* m_pGroup;
};

class PDPptGroupMotionTest : public ::testing::Test {
protected:
    void SetUp() override { Place({1000, 500}, {2000, 1200}); }
    void TearDown() override
    {
        for (auto& s : m_shapes)
            s->SetShapeGroup(nullptr);
    }
    void Place(PDPoint pos, PDSize size)
    {
        PDShapeGroup rec = m_group.GetPDShapeGroupStru();
        rec.nShapeNum = 2;
        rec.ShapeGroupPosition = pos;
        rec.ShapeGroupSize = size;
        m_group.SetPDShapeGroupStru(rec);
        if (m_group.GetItemCount() == 0)
            for (auto& s : m_shapes)
                m_group.AddShapeItem(new PDShapeItem{{0, 0}, s.get()});
        m_group.GetShapeItemAt(0)->ShapePosition = pos;
        m_group.GetShapeItemAt(1)->ShapePosition = {pos.x + size.width / 2, pos.y};
        m_shapes[0]->SetShapeSize({size.width / 2, size.height});
        m_shapes[1]->SetShapeSize({size.width - size.width / 2, size.height / 2});
    }
    MovingSink Play(uint16_t code, PDPoint pos, PDSize size, uint32_t childSteps = 1)
    {
        MovingSink sink(&m_group);
        PDPlayEntryEffect({nullptr, code, childSteps, pos, size, {0, 0, 9600, 7200}}, sink);
        return sink;
    }
    // Record, item positions and shape sizes.
    std::vector<int32_t> Geometry()
    {
        const PDShapeGroup& r = m_group.GetPDShapeGroupStru();
        std::vector<int32_t> g = {r.nShapeNum, r.ShapeGroupPosition.x, r.ShapeGroupPosition.y,
                                  r.ShapeGroupSize.width, r.ShapeGroupSize.height};
        for (size_t i = 0; i < 2; ++i) {
            const PDShapeItem* it = m_group.GetShapeItemAt(i);
            g.insert(g.end(), {it->ShapePosition.x, it->ShapePosition.y, it->pShape->GetShapeSize().width,
                               it->pShape->GetShapeSize().height});
        }
        return g;
    }

    std::unique_ptr<CPDShapeAutoBoxedShape> m_shapes[2] = {std::make_unique<CPDShapeAutoBoxedShape>(),
                                                            std::make_unique<CPDShapeAutoBoxedShape>()};
    CPDShapeGroup m_group;
};

TEST_F(PDPptGroupMotionTest, FlyFromTheRightStartsNearTheSlideEdge)
{
    const MovingSink s = Play(0x0D03, {1000, 500}, {2000, 1200});
    ASSERT_EQ(14u, s.groupX.size());
    EXPECT_EQ(8986, s.groupX.front());  // nearest(1000 - 13 x (1000 - 9600) / 14)
    EXPECT_EQ(8986, s.firstShapeX.front());
    EXPECT_EQ(1000, s.groupX.back());
    EXPECT_EQ(6u, s.shown.back().flags);
    EXPECT_EQ(100u, Play(0x0D0D, {1000, 500}, {2000, 1200}).groupX.size());
    EXPECT_EQ(50u, Play(0x0D0D, {1000, 500}, {2000, 1200}, 2).groupX.size());
}

// The fly's step is a single-precision float: from the left at x = 1 over
// 2000 units, the eighth frame is nearest(1 - 7 x 143.0714f) = -1000 (a
// double step gives -999).
TEST_F(PDPptGroupMotionTest, FlyStepsInSinglePrecision)
{
    Place({1, 500}, {2000, 1200});
    const MovingSink s = Play(0x0D01, {1, 500}, {2000, 1200});
    ASSERT_EQ(14u, s.groupX.size());
    EXPECT_EQ(-1000, s.groupX[6]);
    EXPECT_EQ(1, s.groupX.back());
}

// The codes of the stretch's range that are no stretch leave the group as
// it is: its shapes keep their own drawing.
TEST_F(PDPptGroupMotionTest, StretchCodesThatAreNoStretchLeaveTheGroup)
{
    for (uint16_t code : {0x9000, 0x9003}) {
        SCOPED_TRACE(code);
        for (auto& sh : m_shapes)
            sh->SetCustomDraw(1);
        const MovingSink s = Play(code, {1000, 500}, {2000, 1200});
        EXPECT_TRUE(s.shown.empty());
        for (auto& sh : m_shapes)
            EXPECT_EQ(1, sh->GetCustomDraw());
    }
}

// The effect functions one by one: their own codes play, others' do not;
// stretch (also for a code that is no stretch) leaves the caller's place
// enlarged by 300 about its centre, and the group as it was.
TEST_F(PDPptGroupMotionTest, EffectFunctionsOnTheirOwn)
{
    const std::vector<int32_t> saved = Geometry();
    PDGraphicContext gc = 0;
    PDRect16 slide = {0, 0, 9600, 7200};
    struct Case {
        uint16_t code;
        uint8_t result;
    } const kStretch[] = {{0x0D17, 1}, {0x9000, 0}};
    for (const Case& c : kStretch) {
        SCOPED_TRACE(c.code);
        PDPoint pos = {1000, 500};
        PDSize size = {2000, 1200};
        EXPECT_EQ(c.result, AnimateStretch(&m_group, nullptr, nullptr, c.code, &gc, &pos, &size, &slide));
        EXPECT_EQ(std::vector<int32_t>({850, 350, 2300, 1500}),
                  std::vector<int32_t>({pos.x, pos.y, size.width, size.height}));
        EXPECT_EQ(saved, Geometry());
    }
    PDPoint pos = {1000, 500};
    PDSize size = {2000, 1200};
    EXPECT_EQ(0, AnimateWipe(&m_group, nullptr, nullptr, 0x0101, &gc, &pos, &size, &slide));
    EXPECT_EQ(1, AnimateWipe(&m_group, nullptr, nullptr, 0x0B01, &gc, &pos, &size, &slide));
    EXPECT_EQ(1, AnimateFly(&m_group, nullptr, nullptr, 0x0D02, &gc, &pos, &size, &slide));
    EXPECT_EQ(0, AnimateCrawl(&m_group, nullptr, nullptr, 0x0D02, &gc, &pos, &size, &slide));
    EXPECT_EQ(1000, pos.x);
    EXPECT_EQ(saved, Geometry());
    // Each motion effect plays its own codes only.
    using Fn = uint8_t (*)(CPDShapeGroup*, CPDWbPage*, void*, uint16_t, PDGraphicContext*, PDPoint*, PDSize*,
                           PDRect16*);
    struct Motion {
        Fn pfn;
        uint16_t own, other;
    } const kMotions[] = {{AnimatePeek, 0x0D0A, 0x0D02},
                          {AnimateZoom, 0x0D13, 0x0D0C},
                          {AnimateSwivel, 0x0D1C, 0x0D1D},
                          {AnimateSpiral, 0x0D1D, 0x0D1C}};
    for (const Motion& c : kMotions) {
        SCOPED_TRACE(c.own);
        EXPECT_EQ(0, c.pfn(&m_group, nullptr, nullptr, c.other, &gc, &pos, &size, &slide));
        EXPECT_EQ(saved, Geometry());
        EXPECT_EQ(1, c.pfn(&m_group, nullptr, nullptr, c.own, &gc, &pos, &size, &slide));
        EXPECT_EQ(saved, Geometry());
    }
}

TEST_F(PDPptGroupMotionTest, EveryMotionEffectRestoresTheGroup)
{
    struct Case {
        uint16_t code;
        size_t frames;
    } const kCases[] = {{0x0D01, 14}, {0x0D08, 14}, {0x0D09, 14}, {0x0D0C, 14}, {0x0D10, 100}, {0x0D11, 6},
                        {0x0D12, 6},  {0x0D13, 6},  {0x0D14, 6},  {0x0D15, 6},  {0x0D16, 6},   {0x0D17, 12},
                        {0x0D1B, 12}, {0x0D1C, 75}, {0x0D1D, 27}};
    const std::vector<int32_t> saved = Geometry();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.code);
        const MovingSink s = Play(c.code, {1000, 500}, {2000, 1200});
        EXPECT_EQ(c.frames, s.shown.size());
        EXPECT_EQ(6u, s.shown.back().flags);
        EXPECT_EQ(saved, Geometry());
        for (size_t i = 0; i + 1 < s.shown.size(); ++i)
            ASSERT_EQ(1u, s.shown[i].flags);
    }
    // Stretch from the bottom rebuilds under the group after all frames but
    // the last; the other stretches do not.
    EXPECT_EQ(11u, Play(0x0D1B, {1000, 500}, {2000, 1200}).rebuilds.size());
    EXPECT_TRUE(Play(0x0D17, {1000, 500}, {2000, 1200}).rebuilds.empty());
    EXPECT_TRUE(Play(0x9001, {1000, 500}, {2000, 1200}).shown.empty());
}

// Groups of no size, and groups whose 16-bit cut wraps, play without a
// fault; the zooms that divide by the size draw only their last frame for
// no size.
TEST_F(PDPptGroupMotionTest, EmptyAndFarGroupsPlay)
{
    Place({0, 0}, {0, 0});
    for (uint16_t code = 0x0D01; code <= 0x0D1D; ++code) {
        SCOPED_TRACE(code);
        const MovingSink s = Play(code, {0, 0}, {0, 0});
        ASSERT_FALSE(s.shown.empty());
        // The growth from nothing, the stretches and the swivel scale by
        // k / STEP alone: all their frames.
        if (code >= 0x0D11 && code != 0x0D1D) {
            const size_t nFrames = code == 0x0D11 ? 6u : code < 0x0D17 ? 1u : code < 0x0D1C ? 12u : 75u;
            EXPECT_EQ(nFrames, s.shown.size());
        }
    }
    Place({32000, 32000}, {3000, 3000});
    const std::vector<int32_t> saved = Geometry();
    for (uint16_t code = 0x0D01; code <= 0x0D1D; ++code) {
        SCOPED_TRACE(code);
        Play(code, {32000, 32000}, {int16_t(uint16_t(3000)), 3000});
        EXPECT_EQ(saved, Geometry());
    }
}

// The whole group placed by offsets and factors about each anchor, from the
// saved geometry: the group at (1000, 500), 2000 x 1200; shape 0 at
// (1000, 500), 1000 x 1200 (centre 1500, 1100); shape 1 at (2000, 500),
// 1000 x 600 (centre 2500, 800). A new centre is nearest(v + 0.5), one unit
// right of and below v for positive v, so even the identity placement moves
// the centroids by one; the sizes scale by the factor.
TEST_F(PDPptGroupMotionTest, GroupPlacementByAnchor)
{
    struct Case {
        const char* name;
        int32_t dx, dy;
        float factor;
        uint8_t anchor;
        bool bRef;  // the reference point (0, 0) given
        PDPoint c0, c1;
    } const kCases[] = {
        {"identity about the centre", 0, 0, 1.0f, 9, false, {1501, 1101}, {2501, 801}},
        {"offsets", 100, -50, 1.0f, 9, false, {1601, 1051}, {2601, 751}},
        {"half about the left top", 0, 0, 0.5f, 1, false, {1251, 801}, {1751, 651}},
        {"half about the right bottom", 0, 0, 0.5f, 5, false, {2251, 1401}, {2751, 1251}},
        {"half about the centre", 0, 0, 0.5f, 9, false, {1751, 1101}, {2251, 951}},
        {"anchor 0 takes the centre", 0, 0, 0.5f, 0, false, {1751, 1101}, {2251, 951}},
        {"anchor 11 takes the centre", 0, 0, 0.5f, 11, false, {1751, 1101}, {2251, 951}},
        {"anchor 10 about the point given", 0, 0, 0.5f, 10, true, {751, 551}, {1251, 401}},
        {"anchor 10 without a point", 0, 0, 0.5f, 10, false, {1751, 1101}, {2251, 951}},
    };
    const std::vector<int32_t> saved = Geometry();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PDShapeGroupLocation loc = {};
        ASSERT_EQ(1, SaveShapeGroupLocation(&m_group, &loc));
        PDPoint ref = {0, 0};
        ResetShapeGroupLocation(&m_group, &loc, c.dx, c.dy, c.factor, c.factor, c.anchor, 0, c.bRef ? &ref : nullptr);
        const PDPoint want[2] = {c.c0, c.c1};
        const PDSize size[2] = {{1000, 1200}, {1000, 600}};
        for (size_t i = 0; i < 2; ++i) {
            const PDShapeItem* it = m_group.GetShapeItemAt(i);
            const PDPoint got = it->pShape->GetShapeCentroid();
            EXPECT_EQ(want[i].x, got.x) << i;
            EXPECT_EQ(want[i].y, got.y) << i;
            const PDSize z = it->pShape->GetShapeSize();
            EXPECT_EQ(int32_t(size[i].width * c.factor), z.width) << i;
            EXPECT_EQ(int32_t(size[i].height * c.factor), z.height) << i;
            // The item's place is the new centre less half the new size.
            EXPECT_EQ(got.x - z.width / 2, it->ShapePosition.x) << i;
            EXPECT_EQ(got.y - z.height / 2, it->ShapePosition.y) << i;
        }
        ASSERT_EQ(1, RestoreShapeGroupLocation(&m_group, &loc));
        EXPECT_EQ(saved, Geometry());
    }
}

// Saving the group's geometry saves the text box of the shape's ID on the
// document's current page, not a box the shape still holds from another
// page.
TEST_F(PDPptGroupMotionTest, SaveTakesTheTextBoxOfTheCurrentPage)
{
    CPDDocument doc;
    CPDWbPage other(&doc);
    auto* pCurrent = new CPDWbPage(&doc);
    doc.SetCurrentPage(pCurrent, 0);
    CPDShapeAutoBoxedShape& shape = *m_shapes[0];
    shape.SetPDDocument(&doc);

    // A box on the other page, held by the shape.
    PDShape rec = shape.GetPDShapeStru();
    rec.TextBox = other.AddObject(new CPDTextBox, PD_OBJSET_SHAPE, 0);
    shape.SetPDShapeStru(rec);
    ASSERT_NE(nullptr, shape.GetCPDTextBox(&other));

    // A box of one text at (100, 200) on the current page, named by the
    // shape's ID from now on.
    auto* pText = new CPDText;
    PDText text = pText->GetPDTextStru();
    text.Position = {100, 200};
    pText->SetPDTextStru(text);
    const tagPDTextRun run = {0, 1, {}, pCurrent->AddObject(pText, PD_OBJSET_SHAPE, 0)};
    auto* pPara = new CPDParagraph;
    pPara->SetPDDocument(&doc);
    tagPDParagraph para = {};
    para.ParagraphFormat.BulletFormat.Picture = 0xFFFFFFFF;
    para.TextRunNum = 1;
    pPara->SetPDParagraphStru(para);
    pPara->SetExtraData(&run, 1, nullptr, 0);
    const DWORD dwPara = pCurrent->AddObject(pPara, PD_OBJSET_SHAPE, 0);
    auto* pBox = new CPDTextBox;
    pBox->SetPDDocument(&doc);
    tagPDTextBox box = {};
    box.ParagraphNum = 1;
    pBox->SetPDTextBoxStru(box);
    auto* pIds = static_cast<unsigned char*>(PDAllocMem(4));
    std::memcpy(pIds, &dwPara, 4);
    pBox->SetExtraData(pIds, 4);
    rec.TextBox = pCurrent->AddObject(pBox, PD_OBJSET_SHAPE, 0);
    shape.SetPDShapeStru(rec);
    pBox->SetPrintingShape(m_shapes[1].get(), pCurrent);

    PDShapeGroupLocation loc = {};
    ASSERT_EQ(1, SaveShapeGroupLocation(&m_group, &loc));
    text.Position = {7, 7};
    pText->SetPDTextStru(text);
    pBox->RestoreTextLocation();
    EXPECT_EQ(100, pText->GetPDTextStru().Position.x);
    EXPECT_EQ(200, pText->GetPDTextStru().Position.y);
    ASSERT_EQ(1, RestoreShapeGroupLocation(&m_group, &loc));
    shape.SetPDDocument(nullptr);
}

// A new position and size for the whole group, relative to the saved one.
TEST_F(PDPptGroupMotionTest, GroupPlacedAtANewPositionAndSize)
{
    const std::vector<int32_t> saved = Geometry();
    PDShapeGroupLocation loc = {};
    ASSERT_EQ(1, SaveShapeGroupLocation(&m_group, &loc));
    PDPoint pos = {1100, 400};
    PDSize size = {1000, 600};
    ResetShapeGroupLocation(&m_group, &loc, &pos, nullptr);
    EXPECT_EQ(1100, m_group.GetPDShapeGroupStru().ShapeGroupPosition.x);
    EXPECT_EQ(2100, m_group.GetShapeItemAt(1)->ShapePosition.x);
    EXPECT_EQ(400, m_group.GetShapeItemAt(1)->ShapePosition.y);
    EXPECT_EQ(2600, m_group.GetShapeItemAt(1)->pShape->GetShapeCentroid().x);
    ResetShapeGroupLocation(&m_group, &loc, nullptr, &size);
    // Half the size about the saved position: shape 1 from (2000, 500) to
    // (1500, 500), 500 x 300.
    EXPECT_EQ(1500, m_group.GetShapeItemAt(1)->ShapePosition.x);
    EXPECT_EQ(500, m_group.GetShapeItemAt(1)->ShapePosition.y);
    EXPECT_EQ(500, m_group.GetShapeItemAt(1)->pShape->GetShapeSize().width);
    EXPECT_EQ(300, m_group.GetShapeItemAt(1)->pShape->GetShapeSize().height);
    EXPECT_EQ(1000, m_group.GetPDShapeGroupStru().ShapeGroupSize.width);
    // Neither: the record written back as it stands.
    const std::vector<int32_t> before = Geometry();
    ResetShapeGroupLocation(&m_group, &loc, nullptr, nullptr);
    EXPECT_EQ(before, Geometry());
    ASSERT_EQ(1, RestoreShapeGroupLocation(&m_group, &loc));
    EXPECT_EQ(saved, Geometry());

    // A group recorded with no size (its shapes have theirs) has nothing
    // to scale against: a new size leaves the shapes as they were.
    PDShapeGroup rec = m_group.GetPDShapeGroupStru();
    rec.ShapeGroupSize = {0, 0};
    m_group.SetPDShapeGroupStru(rec);
    ASSERT_EQ(1, SaveShapeGroupLocation(&m_group, &loc));
    ResetShapeGroupLocation(&m_group, &loc, nullptr, &size);
    const PDShapeItem* pItem = m_group.GetShapeItemAt(1);
    EXPECT_EQ(std::vector<int32_t>({2000, 500, 1000, 600}),
              std::vector<int32_t>({pItem->ShapePosition.x, pItem->ShapePosition.y,
                                    pItem->pShape->GetShapeSize().width, pItem->pShape->GetShapeSize().height}));
    ASSERT_EQ(1, RestoreShapeGroupLocation(&m_group, &loc));

    // A record that holds nothing (a save that failed or never ran) puts
    // nothing back: the group keeps its place and size.
    const std::vector<int32_t> now = Geometry();
    PDShapeGroupLocation none = {};
    EXPECT_EQ(1, RestoreShapeGroupLocation(&m_group, &none));
    EXPECT_EQ(now, Geometry());
    // Nor is a record of items without their arrays read: nothing moves.
    none.nShapeNum = 2;
    none.struShapeGroupSize = {2000, 1200};
    PDPoint newPos = {10, 10};
    PDSize newSize = {100, 100};
    const std::vector<void (*)(CPDShapeGroup*, PDShapeGroupLocation*, PDPoint*, PDSize*)> kMoves = {
        [](CPDShapeGroup* g, PDShapeGroupLocation* l, PDPoint* p, PDSize* sz) { ResetShapeGroupLocation(g, l, p, sz); },
        [](CPDShapeGroup* g, PDShapeGroupLocation* l, PDPoint*, PDSize*) {
            ResetShapeGroupLocation(g, l, 5, 5, 2.0f, 2.0f, 0, 0, nullptr);
        },
        [](CPDShapeGroup* g, PDShapeGroupLocation* l, PDPoint*, PDSize*) {
            AdjustShapeGroupLocation(g, l, 5, 5, 2.0f, 2.0f, 0, 0, nullptr);
        },
        [](CPDShapeGroup* g, PDShapeGroupLocation* l, PDPoint*, PDSize*) {
            AdjustShapeLocation(g, l, 5, 5, 2.0f, 2.0f, 0, nullptr);
        },
        [](CPDShapeGroup* g, PDShapeGroupLocation* l, PDPoint*, PDSize*) {
            AdjustTextLocation(g, l, 5, 5, 2.0f, 2.0f, 0, 1, nullptr);
        },
    };
    for (size_t i = 0; i < kMoves.size(); ++i) {
        kMoves[i](&m_group, &none, &newPos, &newSize);
        EXPECT_EQ(now, Geometry()) << i;
    }
}

}  // namespace
