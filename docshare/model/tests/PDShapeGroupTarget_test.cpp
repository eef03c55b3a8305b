// A shape group as an animation target: which parts each target selects,
// the status, opacity, skew, mask and key-colour state, and the drawing
// rectangles of shapes and groups.
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/model/PDAnimGeometry.h"
#include "docshare/model/PDAnimSelect.h"
#include "docshare/model/PDPPTRender.h"
#include "docshare/model/PDShape.h"
#include "docshare/model/PDShapeGroup.h"
#include "docshare/model/tests/PDModelDoubles.h"
#include "docshare/model/tests/PDShapeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

PDAnimObject Target(CPDShapeGroup* g, int32_t nParagraph)
{
    return {g, nParagraph, -1, -1, -1};
}

bool Same(const PDRect& a, const PDRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool Same(const PDColor& a, const PDColor& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// A group of n boxed shapes, each 1000 x 500, placed 2000 apart.
struct GroupPage {
    explicit GroupPage(int n)
    {
        g = page.Add(new CPDShapeGroup, 0x100);
        for (int i = 0; i < n; ++i) {
            auto* s = page.Add(new CPDShapeAutoBoxedShape, static_cast<uint32_t>(i + 1));
            s->SetShapeSize({1000, 500});
            s->SetShapePosition({i * 2000, 0});
            g->AddShapeItem(new PDShapeItem{{i * 2000, 0}, s});
            shapes.push_back(s);
        }
    }
    PDShapePage page;
    CPDShapeGroup* g = nullptr;
    std::vector<CPDShape*> shapes;
};

// Two shapes at x 0 and 2000 in a group whose record spans them.
struct PlacedGroup : GroupPage {
    explicit PlacedGroup(int32_t nWidth = 3000) : GroupPage(2)
    {
        PDShapeGroup r = {};
        r.nShapeNum = 2;
        r.ShapeGroupSize = {nWidth, 500};
        g->SetPDShapeGroupStru(r);
    }
    PDPoint Pos(int i) const { return shapes[i]->GetShapePosition(); }
    PDPoint Centre(int i) const
    {
        const PDPoint p = Pos(i);
        const PDSize z = shapes[i]->GetShapeSize();
        return {p.x + z.width / 2, p.y + z.height / 2};
    }
};

TEST(PDShapeGroupTarget, SelectorsPickTheGroupsParts)
{
    struct Case {
        const char* name;
        bool bNull;
        int32_t nParagraph;
        bool bShape, bText;
        // What the whole-group state answers: its own opacity, or the first
        // shape's, or the default.
        float fOpacity;
    } const kCases[] = {
        {"null", true, 0, true, true, 0.25f},  {"-1 whole", false, -1, true, true, 0.25f},
        {"-2 shapes", false, -2, true, false, 0.5f}, {"-3 text", false, -3, false, true, 1.0f},
        {"-4 nothing", false, -4, false, false, 1.0f}, {"paragraph 0", false, 0, false, true, 1.0f},
        {"paragraph 3", false, 3, false, true, 1.0f},  {"-10 unresolved", false, -10, false, true, 1.0f},
    };
    GroupPage gp(2);
    PDAnimObject whole = Target(gp.g, -1);
    PDAnimObject shapes = Target(gp.g, -2);
    gp.g->ResetOpacity(0.25f, &whole);
    gp.g->ResetOpacity(0.5f, &shapes);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PDAnimObject o = Target(gp.g, c.nParagraph);
        PDAnimObject* p = c.bNull ? nullptr : &o;
        EXPECT_EQ(CPDShapeGroup::IsAnimShape(p), c.bShape);
        EXPECT_EQ(CPDShapeGroup::IsAnimText(p), c.bText);
        EXPECT_EQ(gp.g->GetOpacity(p), c.fOpacity);
        EXPECT_EQ(gp.g->GetSkew(p) != nullptr, c.bShape);
        EXPECT_EQ(gp.g->GetVisibility(p), 1);
    }
    // Only the first shape took the shapes-only opacity.
    EXPECT_EQ(gp.shapes[0]->GetOpacity(nullptr), 0.5f);
    EXPECT_EQ(gp.shapes[1]->GetOpacity(nullptr), 1.0f);

    // The list forms ask whether no target claims the part.
    PDAnimObject text = Target(gp.g, -3);
    PDAnimObject para = Target(gp.g, 2);
    EXPECT_TRUE(CPDShapeGroup::IsAnimShape(std::vector<PDAnimObject*>{}));
    EXPECT_TRUE(CPDShapeGroup::IsAnimText(std::vector<PDAnimObject*>{nullptr, &para}));
    EXPECT_FALSE(CPDShapeGroup::IsAnimShape(std::vector<PDAnimObject*>{&para, &shapes}));
    EXPECT_TRUE(CPDShapeGroup::IsAnimText(std::vector<PDAnimObject*>{&shapes}));
    EXPECT_FALSE(CPDShapeGroup::IsAnimText(std::vector<PDAnimObject*>{&text}));
    EXPECT_FALSE(CPDShapeGroup::IsAnimText(std::vector<PDAnimObject*>{&whole}));
}

TEST(PDShapeGroupTarget, StatusOpacityAndSkewBitsFollowTheValues)
{
    GroupPage gp(2);
    PDAnimObject whole = Target(gp.g, -1);
    gp.g->ResetOpacity(0.999f, nullptr);
    EXPECT_EQ(gp.g->GetAnimStatus(&whole), PD_ANIM_STATUS_OPACITY);
    gp.g->ResetOpacity(1.0f, &whole);
    EXPECT_EQ(gp.g->GetAnimStatus(nullptr), 0);
    gp.g->ResetOpacity(std::nanf(""), nullptr);
    EXPECT_EQ(gp.g->GetAnimStatus(PD_ANIM_STATUS_OPACITY, nullptr), PD_ANIM_STATUS_OPACITY);
    gp.g->ResetSkew(0, 5, nullptr);
    EXPECT_EQ(gp.g->GetAnimStatus(PD_ANIM_STATUS_SKEW, nullptr), PD_ANIM_STATUS_SKEW);
    EXPECT_EQ(gp.g->GetSkew(nullptr)[1], 5);
    gp.g->ResetSkew(0, 0, nullptr);
    EXPECT_EQ(gp.g->GetAnimStatus(PD_ANIM_STATUS_SKEW, nullptr), 0);
    gp.g->SetAnimStatus(PD_ANIM_STATUS_RUNNING | PD_ANIM_STATUS_MASK, 1, nullptr);
    gp.g->SetAnimStatus(PD_ANIM_STATUS_MASK, 0, nullptr);
    EXPECT_EQ(gp.g->GetAnimStatus(nullptr), PD_ANIM_STATUS_RUNNING | PD_ANIM_STATUS_OPACITY);

    // Shapes-only targets keep their state on the first shape, not the group.
    PDAnimObject shapes = Target(gp.g, -2);
    gp.g->SetAnimStatus(PD_ANIM_STATUS_FINISHED, 1, &shapes);
    EXPECT_EQ(gp.g->GetAnimStatus(&shapes), PD_ANIM_STATUS_FINISHED);
    EXPECT_EQ(gp.shapes[1]->GetAnimStatus(nullptr), 0);
    // Text and nothing reach no part here: status 0, setters inert.
    PDAnimObject none = Target(gp.g, -4);
    gp.g->SetAnimStatus(PD_ANIM_STATUS_FINISHED, 1, &none);
    EXPECT_EQ(gp.g->GetAnimStatus(&none), 0);

    // Visibility fans out to every shape of a shapes target.
    gp.g->SetVisibility(0, &shapes);
    EXPECT_FALSE(gp.shapes[1]->GetVisibility(nullptr));
    EXPECT_EQ(gp.g->GetVisibility(nullptr), 0);
    EXPECT_EQ(gp.g->GetVisibility(&none), 1);
}

TEST(PDShapeGroupTarget, KeyColourDefaultsToTheSentinel)
{
    GroupPage gp(1);
    PDAnimObject shapes = Target(gp.g, -2);
    PDAnimObject text = Target(gp.g, -3);
    EXPECT_TRUE(Same(gp.g->GetTransparencyColor(nullptr, nullptr), PD_ANIM_SENTINEL_COLOR));
    EXPECT_TRUE(Same(gp.g->GetTransparencyColor(nullptr, &shapes), PD_ANIM_SENTINEL_COLOR));
    EXPECT_TRUE(Same(gp.g->GetTransparencyColor(nullptr, &text), PD_ANIM_SENTINEL_COLOR));
    GroupPage empty(0);
    EXPECT_TRUE(Same(empty.g->GetTransparencyColor(nullptr, &shapes), PD_ANIM_SENTINEL_COLOR));
    EXPECT_EQ(empty.g->GetSkew(&shapes), nullptr);
    EXPECT_TRUE(Same(empty.g->GetCurDrawingRectXP(&shapes, 1), {0, 0, 0, 0}));
}

TEST(PDShapeGroupTarget, MasksAreSizedFreedAndRefused)
{
    // 17 pixels take two 16-bit words a row: 10 rows and two more, 48 bytes.
    EXPECT_EQ(PDDrawingMaskBytes(17, 10), 48u);
    EXPECT_EQ(PDDrawingMaskBytes(16, 1), 2u + 4u);

    PDDrawingMask m = {};
    ASSERT_TRUE(PDInitDrawingMask(m, {5, 5, 22, 15}, 1));
    EXPECT_EQ(m.nMaskWidth, 17);
    EXPECT_EQ(m.nMaskHeight, 10);
    EXPECT_EQ(m.nMaskFlag, PD_MASK_FLAG_REVEAL);
    // A mask with bits keeps them, its sizes and its flag until it is freed.
    unsigned char* const pFirst = m.pMaskBits;
    ASSERT_TRUE(PDInitDrawingMask(m, {0, 0, 8, 8}, 0));
    EXPECT_EQ(m.pMaskBits, pFirst);
    EXPECT_EQ(m.nMaskWidth, 17);
    EXPECT_EQ(m.nMaskFlag, PD_MASK_FLAG_REVEAL);
    PDFreeDrawingMask(m);
    EXPECT_EQ(m.nMaskFlag, 0);
    // Without reveal the flag's bits stay as they were.
    m.nMaskFlag = 0x81;
    ASSERT_TRUE(PDInitDrawingMask(m, {0, 0, 8, 8}, 0));
    EXPECT_EQ(m.nMaskFlag, 0x81);
    EXPECT_EQ(m.nMaskWidth, 8);
    PDFreeDrawingMask(m);
    // Past what the renderer draws, or empty: no bits, the part draws unmasked.
    EXPECT_FALSE(PDInitDrawingMask(m, {0, 0, 65536, 4}, 1));
    EXPECT_EQ(m.pMaskBits, nullptr);
    EXPECT_EQ(m.nMaskWidth, 0);
    EXPECT_FALSE(PDInitDrawingMask(m, {0, 0, 4, 70000}, 1));
    EXPECT_FALSE(PDInitDrawingMask(m, {10, 0, 4, 4}, 1));
    EXPECT_TRUE(PDInitDrawingMask(m, {0, 0, 65535, 1}, 1));
    PDFreeDrawingMask(m);
    EXPECT_EQ(m.pMaskBits, nullptr);

    // A whole group owns the mask it is handed and frees it with itself.
    GroupPage gp(1);
    PDDrawingMask given = {};
    ASSERT_TRUE(PDInitDrawingMask(given, {0, 0, 17, 10}, 1));
    gp.g->SetDrawingMask(given, nullptr);
    EXPECT_EQ(gp.g->GetDrawingMask(nullptr).pMaskBits, given.pMaskBits);
    // Handing the same bits again (as a revert does) keeps them.
    PDDrawingMask same = gp.g->GetDrawingMask(nullptr);
    same.nMaskHeight = 4;
    gp.g->SetDrawingMask(same, nullptr);
    EXPECT_EQ(gp.g->GetDrawingMask(nullptr).nMaskHeight, 4);
    PDAnimObject text = Target(gp.g, -3);
    EXPECT_EQ(gp.g->GetDrawingMask(&text).pMaskBits, given.pMaskBits);
    // Other bits handed over replace the earlier ones, which are freed.
    PDDrawingMask other = {};
    ASSERT_TRUE(PDInitDrawingMask(other, {0, 0, 4, 4}, 0));
    gp.g->SetDrawingMask(other, nullptr);
    EXPECT_EQ(gp.g->GetDrawingMask(nullptr).pMaskBits, other.pMaskBits);
    gp.g->UninitializeDrawingMask(nullptr);
    const PDDrawingMask gone = gp.g->GetDrawingMask(nullptr);
    EXPECT_EQ(gone.pMaskBits, nullptr);
    EXPECT_EQ(gone.nMaskWidth, 0);
    EXPECT_EQ(gone.nMaskFlag & PD_MASK_FLAG_REVEAL, 0);
}

TEST(PDShapeGroupTarget, ShapeRectanglesGrowByMarginRotationAndSkew)
{
    PDShapePage page;
    auto* s = page.Add(new CPDShapeAutoBoxedShape, 1);
    s->SetShapePosition({1000, 1000});
    s->SetShapeSize({0, 0});
    EXPECT_TRUE(Same(s->GetCurDrawingRectXP(0), {910, 910, 1090, 1090}));

    PDRect upside = {1000, 0, 900, 100};
    s->InflateByError(&upside);
    EXPECT_TRUE(Same(upside, {810, -90, 1090, 190}));

    struct Case {
        const char* name;
        int16_t nRotation;
        PDRect want;
    } const kTurns[] = {
        // Corners are truncated after adding 0.5, so -500 less a float's
        // error lands on -499.
        {"quarter turn swaps the sides", 900, {500, -499, 1500, 1500}},
        {"whole turn", 3600, {0, 0, 2000, 1000}},
        {"whole turns back", -7200, {0, 0, 2000, 1000}},
        {"half turn", 1800, {0, 0, 2000, 1000}},
    };
    for (const Case& c : kTurns) {
        SCOPED_TRACE(c.name);
        PDRect r = {0, 0, 2000, 1000};
        PDPoint centre = {1000, 500};
        s->InflateByRotationXP(&r, c.nRotation, centre);
        EXPECT_TRUE(Same(r, c.want));
    }

    // A 45 degree skew widens by the height; 3600 tenths is no skew.
    s->SetShapePosition({0, 0});
    s->SetShapeSize({1000, 1000});
    s->ResetSkew(450, 0, nullptr);
    EXPECT_TRUE(Same(s->GetCurDrawingRectXP(1), {-90, -90, 1090 + 1180, 1090}));
    EXPECT_TRUE(Same(s->GetCurDrawingRectXP(0), {-90, -90, 1090, 1090}));
    s->ResetSkew(3600, 0, nullptr);
    EXPECT_TRUE(Same(s->GetCurDrawingRectXP(1), {-90, -90, 1090, 1090}));

    // Missing points, sizes and rectangles are read as nothing: the origin
    // or an all-zero rectangle; a turn about no centre leaves the rectangle.
    const tagPDPoint at = {10, 20};
    const tagPDSize size = {100, 50};
    const tagPDRect box = {10, 20, 110, 70};
    for (const tagPDPoint& c : {Centroid(nullptr, &size), Centroid(&at, nullptr)}) {
        EXPECT_EQ(c.x, 0);
        EXPECT_EQ(c.y, 0);
    }
    EXPECT_TRUE(Same(RectSkewX(nullptr, 45), {0, 0, 0, 0}));
    EXPECT_TRUE(Same(RectSkewY(nullptr, 45), {0, 0, 0, 0}));
    EXPECT_TRUE(Same(RectRotate(nullptr, &at, 30), {0, 0, 0, 0}));
    EXPECT_TRUE(Same(RectRotate(&box, nullptr, 30), box));
}

// A freeform of a document of the newer source format (version 100 on)
// grows to the union of its turned box and its turned extended outline,
// moved as the shape moved, and 20 twips more; older ones turn the box only.
TEST(PDShapeGroupTarget, FreeformsOfNewerDocumentsHoldTheirTurnedOutline)
{
    struct Case {
        const char* name;
        uint8_t nVersion;
        int16_t nRotation;
        PDPoint moveTo;
        PDRect want;
    } const kCases[] = {
        {"older document: the box turned only", 99, 1800, {0, 0}, {0, 0, 2000, 1000}},
        {"unturned: the outline reaches past the box", 100, 0, {0, 0}, {-20, -20, 3020, 1020}},
        {"half turn: the far point turns to the left", 100, 1800, {0, 0}, {-1020, -20, 2020, 1020}},
        {"moved: the outline goes with the shape", 101, 0, {500, 0}, {-20, -20, 3520, 1020}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CPDShapeGroup group;  // a shape saves its placement only in a group
        PDShapePage page(c.nVersion);
        auto* s = page.Add(new CPDShapeAutoFreeform, 1);
        s->SetShapeGroup(&group);
        s->SetShapePosition({0, 0});
        s->SetShapeSize({2000, 1000});
        const PDPoint16 ex[] = {{0, 0}, {3000, 500}, {0, 1000}};
        auto* pPoints = static_cast<unsigned char*>(PDAllocMem(sizeof(ex)));
        std::memcpy(pPoints, ex, sizeof(ex));
        s->SetExtraDataEx(3, pPoints, static_cast<unsigned char*>(PDAllocMem0(3)));
        s->SaveProperties();
        s->SetShapePosition(c.moveTo);
        PDRect r = {0, 0, 2000, 1000};
        PDPoint centre = {1000, 500};
        s->InflateByRotationXP(&r, c.nRotation, centre);
        EXPECT_TRUE(Same(r, c.want)) << r.left << " " << r.top << " " << r.right << " " << r.bottom;
    }
}

TEST(PDShapeGroupTarget, TheOriginalRotationIsKeptFromTheFirstAsking)
{
    GroupPage gp(1);
    PDShapeGroup rec = gp.g->GetPDShapeGroupStru();
    rec.Rotation = 90;
    gp.g->SetPDShapeGroupStru(rec);
    EXPECT_EQ(gp.g->GetOrgRotation(), 90);
    rec.Rotation = 45;
    gp.g->SetPDShapeGroupStru(rec);
    EXPECT_EQ(gp.g->GetOrgRotation(), 90);
}

TEST(PDShapeGroupTarget, AShapeSavesOnlyInAGroupAndWhenFirstAsked)
{
    GroupPage gp(1);
    CPDShape* s = gp.shapes[0];
    s->SetShapePosition({300, 200});
    s->SetShapeRotation(450);
    // The first asking saves what the shape holds then.
    EXPECT_EQ(s->GetOrgSize().width, 1000);
    s->SetShapePosition({5, 5});
    s->SetShapeRotation(0);
    EXPECT_EQ(s->GetOrgPosition().x, 300);
    EXPECT_EQ(s->GetOrgRotation(), 450);
    // Outside a group a shape has no frame and saves nothing.
    CPDShapeAutoBoxedShape loose;
    loose.SetShapePosition({100, 200});
    loose.SetShapeRotation(450);
    loose.SaveProperties();
    EXPECT_FALSE(loose.IsPropertiesSaved());
    EXPECT_EQ(loose.GetOrgPosition().x, 0);
    EXPECT_EQ(loose.GetOrgRotation(), 0);
    // Never animated, its original rectangle and centre are where it stands.
    loose.SetShapeSize({50, 40});
    EXPECT_EQ(loose.GetOrgAnimCenter().x, 125);
    EXPECT_EQ(loose.GetOrgAnimCenter().y, 220);
    const PDRect r = loose.GetOrgDrawingRectXP();
    EXPECT_EQ((r.left + r.right) / 2, 125);
    EXPECT_EQ((r.top + r.bottom) / 2, 220);
}

TEST(PDShapeGroupTarget, GroupRectanglesJoinTheShapes)
{
    GroupPage gp(2);
    // Shapes at (0,0) and (2000,0), 1000 x 500, each grown by 90.
    const PDRect both = {-90, -90, 3090, 590};
    EXPECT_TRUE(Same(gp.g->GetCurDrawingRectXP(0), both));
    EXPECT_TRUE(Same(gp.g->GetOrgDrawingRectXP(), both));
    EXPECT_TRUE(Same(gp.g->GetCurDrawingRectWithOrgRotation(), both));
    EXPECT_TRUE(Same(gp.g->GetCurDrawingRectXP(nullptr, 0), both));
    PDAnimObject shapes = Target(gp.g, -2);
    EXPECT_TRUE(Same(gp.g->GetCurDrawingRectXP(&shapes, 0), {-90, -90, 1090, 590}));
    EXPECT_TRUE(Same(gp.g->GetCurDrawingRectWithOrgRotation(&shapes), {-90, -90, 1090, 590}));
    PDAnimObject para = Target(gp.g, 0);
    EXPECT_TRUE(Same(gp.g->GetCurDrawingRectXP(&para, 1), {0, 0, 0, 0}));

    // The group's own skew widens the union by its height.
    gp.g->ResetSkew(450, 0, nullptr);
    EXPECT_TRUE(Same(gp.g->GetCurDrawingRectXP(1), {-90, -90, 3090 + 680, 590}));
    EXPECT_TRUE(Same(gp.g->GetCurDrawingRectXP(nullptr, 1), {-90, -90, 3090 + 680, 590}));
}

TEST(PDShapeGroupTarget, SettersAreAbsoluteAndRestoreExactly)
{
    PlacedGroup pg;
    pg.g->Offset(100, 0, nullptr);
    pg.g->Offset(50, 0, nullptr);
    EXPECT_EQ(pg.g->GetPDShapeGroupStru().ShapeGroupPosition.x, 50);
    EXPECT_EQ(pg.Pos(0).x, 50);
    EXPECT_EQ(pg.Pos(1).x, 2050);
    PDAnimObject whole = Target(pg.g, -1);
    EXPECT_EQ(pg.g->GetCurRefPosition(&whole).x, 50);
    EXPECT_EQ(pg.g->GetOrgRefPosition(&whole).x, 0);
    pg.g->ResetPosition(-30, 20, nullptr);
    EXPECT_EQ(pg.Pos(1).x, 1970);
    EXPECT_EQ(pg.Pos(1).y, 20);

    pg.g->Scale(1.5f, 3.0f, nullptr);
    pg.g->Rotate(450, nullptr);
    pg.g->RestoreProperties();
    for (CPDShape* s : pg.shapes)
        s->RestoreProperties();
    const PDShapeGroup& r = pg.g->GetPDShapeGroupStru();
    EXPECT_EQ(r.ShapeGroupPosition.x, 0);
    EXPECT_EQ(r.ShapeGroupPosition.y, 0);
    EXPECT_EQ(r.ShapeGroupSize.width, 3000);
    EXPECT_EQ(r.Rotation, 0);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pg.Pos(i).x, i * 2000);
        EXPECT_EQ(pg.Pos(i).y, 0);
        EXPECT_EQ(pg.shapes[i]->GetShapeSize().width, 1000);
        EXPECT_EQ(pg.shapes[i]->GetShapeSize().height, 500);
        EXPECT_EQ(pg.shapes[i]->GetShapeRotation(), 0);
    }

    // Text and nothing targets leave the geometry alone.
    PDAnimObject text = Target(pg.g, -3);
    pg.g->Offset(500, 500, &text);
    EXPECT_EQ(pg.Pos(1).x, 2000);
}

TEST(PDShapeGroupTarget, ScalingKeepsTheGroupCentre)
{
    PlacedGroup pg;
    pg.g->Scale(2.0f, 2.0f, nullptr);
    const PDShapeGroup& r = pg.g->GetPDShapeGroupStru();
    EXPECT_EQ(r.ShapeGroupSize.width, 6000);
    EXPECT_EQ(r.ShapeGroupSize.height, 1000);
    EXPECT_EQ(r.ShapeGroupPosition.x + r.ShapeGroupSize.width / 2, 1500);
    EXPECT_EQ(r.ShapeGroupPosition.y + r.ShapeGroupSize.height / 2, 250);
    // Each shape doubles and its centre moves twice as far from the centre.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pg.shapes[i]->GetShapeSize().width, 2000);
        EXPECT_EQ(pg.shapes[i]->GetShapeSize().height, 1000);
        EXPECT_EQ(pg.Centre(i).y, 250);
    }
    EXPECT_EQ(pg.Centre(0).x, 1500 - 2000);
    EXPECT_EQ(pg.Centre(1).x, 1500 + 2000);

    // The shapes alone each scale about their own centre.
    PlacedGroup own;
    PDAnimObject shapes = Target(own.g, -2);
    own.g->Scale(2.0f, 2.0f, &shapes);
    EXPECT_EQ(own.Centre(1).x, 2500);
    EXPECT_EQ(own.shapes[1]->GetShapeSize().width, 2000);

    // A group whose original width is 0 never moves its shapes.
    PlacedGroup flat(0);
    flat.g->Offset(700, 0, nullptr);
    EXPECT_EQ(flat.Pos(1).x, 2000);
    flat.g->ResetSize(500, 1000, nullptr);
    EXPECT_EQ(flat.g->GetCurRefSize(nullptr).height, 1000);
    EXPECT_EQ(flat.g->GetCurRefSize(nullptr).width, 0);
}

TEST(PDShapeGroupTarget, RotationOrbitsTheAnimationCentre)
{
    PlacedGroup pg;
    EXPECT_EQ(pg.g->GetOrgAnimCenter().x, 1500);
    EXPECT_EQ(pg.g->GetOrgAnimCenter().y, 250);
    pg.g->Rotate(900, nullptr);
    EXPECT_EQ(pg.g->GetPDShapeGroupStru().Rotation, 900);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(pg.shapes[i]->GetShapeRotation(), 900);
    // Each centre lay 1000 left or right of (1500, 250); a quarter turn puts
    // it 1000 above or below.
    EXPECT_EQ(pg.Centre(0).x, 1500);
    EXPECT_EQ(pg.Centre(1).x, 1500);
    EXPECT_EQ(std::abs(pg.Centre(0).y - 250), 1000);
    EXPECT_EQ(pg.Centre(0).y - 250, 250 - pg.Centre(1).y);

    // A full turn only sets the rotation; the shapes alone turn in place.
    PlacedGroup full;
    full.g->Rotate(3600, nullptr);
    EXPECT_EQ(full.Pos(1).x, 2000);
    EXPECT_EQ(full.shapes[1]->GetShapeRotation(), 3600);
    PlacedGroup own;
    PDAnimObject shapes = Target(own.g, -2);
    own.g->Rotate(900, &shapes);
    EXPECT_EQ(own.Pos(1).x, 2000);
    EXPECT_EQ(own.Pos(1).y, 0);
    EXPECT_EQ(own.shapes[1]->GetShapeRotation(), 900);
}

// The matrix the polyline and freeform drawers take of the first shape
// (1000 x 500 at the origin, in a group 3000 wide) after one placement.
TEST(PDShapeGroupTarget, DrawingMatrixFollowsThePlacement)
{
    struct Case {
        const char* name;
        void (*place)(CPDShapeGroup* g);
        int32_t xo, yo;
        double xs, ys;
        int16_t xc, yc;
        double rt;
    } const kCases[] = {
        {"not placed", [](CPDShapeGroup*) {}, 0, 0, 1.0, 1.0, 500, 250, 0},
        {"moved", [](CPDShapeGroup* g) { g->Offset(100, -50, nullptr); }, 100, -50, 1.0, 1.0, 600, 200, 0},
        // Doubled about the group's centre (1500, 250): the shape spans
        // -1500 to 500, its centre -499.5 taken as -499 (a centre adds a
        // half and drops the fraction).
        {"doubled", [](CPDShapeGroup* g) { g->Scale(2.0f, 2.0f, nullptr); }, -999, 0, 2.0, 2.0, -499, 250, 0},
        {"half as wide", [](CPDShapeGroup* g) { g->Scale(0.5f, 1.0f, nullptr); }, 500, 0, 0.5, 1.0, 1000, 250, 0},
        {"the shapes turned in place",
         [](CPDShapeGroup* g) {
             PDAnimObject shapes = Target(g, -2);
             g->Rotate(900, &shapes);
         },
         0, 0, 1.0, 1.0, 500, 250, 900},
        // Offsets and the centre keep 16 bits.
        {"moved past 16 bits", [](CPDShapeGroup* g) { g->Offset(40000, 0, nullptr); }, 40000 - 65536, 0, 1.0, 1.0,
         40500 - 65536, 250, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PlacedGroup pg;
        c.place(pg.g);
        const tagDMatrix m = pg.shapes[0]->DMatrixGet(nullptr);
        EXPECT_EQ(m.xo, c.xo);
        EXPECT_EQ(m.yo, c.yo);
        EXPECT_EQ(m.xs, c.xs);
        EXPECT_EQ(m.ys, c.ys);
        EXPECT_EQ(m.xc, c.xc);
        EXPECT_EQ(m.yc, c.yc);
        EXPECT_EQ(m.rt, c.rt);
    }

    // Turned with the whole group, the shape's centre orbits (1500, 250) a
    // quarter turn from 1000 left of it to 1000 above or below it (-749.5
    // taken as -749 above).
    PlacedGroup turned;
    turned.g->Rotate(900, nullptr);
    const tagDMatrix m = turned.shapes[0]->DMatrixGet(nullptr);
    EXPECT_EQ(m.rt, 900);
    EXPECT_EQ(m.xo, 1000);
    EXPECT_TRUE(m.yo == -999 || m.yo == 1000) << m.yo;

    // A shape of no original size scales by 1.
    PlacedGroup flat;
    flat.shapes[1]->SetShapeSize({0, 0});
    flat.g->Scale(3.0f, 3.0f, nullptr);
    const tagDMatrix z = flat.shapes[1]->DMatrixGet(nullptr);
    EXPECT_EQ(z.xs, 1.0);
    EXPECT_EQ(z.ys, 1.0);
}

// An autoshape of the type on a page of the document version, its box at
// (x, y) and its adjustments stored as given (nCount may claim more).
CPDShapeAutoShape* Callout(PDShapePage& page, uint8_t nType, PDRect box, std::vector<int32_t> aAdjust,
                           uint8_t nCount)
{
    auto* s = page.Add(new CPDShapeAutoShape, 1);
    s->SetShapePosition({box.left, box.top});
    s->SetShapeSize({box.right - box.left, box.bottom - box.top});
    s->SetPDShapeAutoShapeStru({nType, nCount});
    if (!aAdjust.empty()) {
        auto* p = static_cast<unsigned char*>(PDAllocMem(static_cast<DWORD>(4 * aAdjust.size())));
        std::memcpy(p, aAdjust.data(), 4 * aAdjust.size());
        s->SetExtraData(p, static_cast<DWORD>(4 * aAdjust.size()));
    }
    return s;
}

TEST(PDShapeGroupTarget, CalloutsGrowToHoldTheirLeaders)
{
    constexpr int32_t kHalf = 5000000, kTwice = 20000000, kMinusHalf = -5000000;
    struct Case {
        const char* name;
        uint8_t nVersion;
        uint8_t nType;
        PDRect box;
        std::vector<int32_t> aAdjust;
        uint8_t nCount;
        PDRect want;
    } const kCases[] = {
        {"legacy 110", 14, 110, {0, 0, 1000, 1000}, {kHalf, kTwice, kHalf, kTwice}, 4, {0, 0, 1000, 2000}},
        {"XML 110 needs six", 100, 110, {0, 0, 1000, 1000}, {kHalf, kTwice, kHalf, kTwice}, 4, {0, 0, 1000, 1000}},
        {"XML 109 takes y first", 100, 109, {0, 0, 1000, 1000}, {kHalf, kTwice, kHalf, kHalf}, 4,
         {0, 0, 2000, 1000}},
        {"legacy 109 unmatched keeps the origin", 14, 109, {1000, 1000, 2000, 2000}, {1, 2, 3, 4}, 4,
         {0, 0, 2000, 2000}},
        {"legacy 109 vertical", 14, 109, {1000, 1000, 2000, 2000}, {kHalf, kTwice, kHalf, kHalf}, 4,
         {1000, 1000, 2000, 3000}},
        {"negative fractions", 14, 110, {0, 0, 1000, 1000}, {kMinusHalf, kMinusHalf, kHalf, kHalf}, 4,
         {-500, -500, 1000, 1000}},
        {"count beyond the stored values", 14, 110, {0, 0, 1000, 1000}, {kHalf, kTwice}, 4, {0, 0, 1000, 1000}},
        {"no adjustments", 14, 112, {0, 0, 1000, 1000}, {}, 8, {0, 0, 1000, 1000}},
        {"not a callout", 14, 1, {0, 0, 1000, 1000}, {kTwice, kTwice}, 2, {0, 0, 1000, 1000}},
        {"around the box", 14, 60, {1000, 1000, 1400, 1200}, {}, 0, {800, 900, 1600, 1300}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PDShapePage page(c.nVersion);
        CPDShapeAutoShape* s = Callout(page, c.nType, c.box, c.aAdjust, c.nCount);
        PDRect r = {};
        EXPECT_EQ(s->CalculateRealDrawingRect(r), 1);
        EXPECT_TRUE(Same(r, c.want)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
    // The animated rectangle starts from the grown one.
    PDShapePage page(14);
    CPDShapeAutoShape* s = Callout(page, 110, {0, 0, 1000, 1000}, {kHalf, kTwice, kHalf, kTwice}, 4);
    EXPECT_TRUE(Same(s->GetCurDrawingRectXP(0), {-90, -90, 1090, 2090}));
}

// A boxed shape with a two-colour gradient fill, a solid red line and a
// grey shadow, each the page's own object.
struct FormattedShape {
    FormattedShape()
    {
        tagPDFillFormat f = {};
        f.FillType = PD_FILL_GRADIENT;
        f.PDFillElement.Gradient.GradientType = 2;
        f.PDFillElement.Gradient.PDGradient.GradientTwoColor.GradientColor1 = {10, 20, 30};
        f.PDFillElement.Gradient.PDGradient.GradientTwoColor.GradientColor2 = {40, 50, 60};
        fill = page.Add(new CPDFillFormat, 0x12);
        fill->SetPDFillFormatStru(f);
        tagPDStrokeLineFormat l = {};
        l.FillStyle = 1;
        l.LineWeight = 10;
        l.PDLineFillPattern.FillColor.Color = kRed;
        line = page.Add(new CPDStrokeLineFormat, 0x13);
        line->SetPDStrokeLineFormatStru(l);
        tagPDShadowFormat sh = {};
        sh.ShadowType = 1;
        sh.ShadowColor = {128, 128, 128};
        shadow = page.Add(new CPDShadowFormat, 0x14);
        shadow->SetShadowFormatStru(sh);
        s = page.Add(new CPDShapeAutoBoxedShape, 1);
        s->SetShapeFillID(0x12);
        s->SetShapeStrokeLineID(0x13);
        s->SetShapeShadowID(0x14);
        s->SetShapeFlag(PD_SHAPE_FLAG_SHADOW);
    }
    std::vector<PDColor> Colors(uint16_t nFlags)
    {
        uint32_t n = 0;
        PDColor* p = s->GetCurColor(n, nFlags, nullptr);
        std::vector<PDColor> a(p, p + n);
        PDFreeMem(p);
        return a;
    }
    static constexpr PDColor kRed = {255, 0, 0};
    PDShapePage page;
    CPDFillFormat* fill = nullptr;
    CPDStrokeLineFormat* line = nullptr;
    CPDShadowFormat* shadow = nullptr;
    CPDShape* s = nullptr;
};

TEST(PDShapeGroupTarget, ColourListsRoundTripWithoutTouchingTheDocument)
{
    FormattedShape fs;
    const tagPDFillFormat docFill = fs.fill->GetPDFillFormatStru();
    std::vector<PDColor> a = fs.Colors(0x01 | 0x02);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_TRUE(Same(a[0], PD_ANIM_SENTINEL_COLOR));
    EXPECT_TRUE(Same(a[1], FormattedShape::kRed));
    // Slots in their fixed order: fill, line, shadow, fill fore- and
    // background, line foreground.
    a = fs.Colors(0x1C7);
    ASSERT_EQ(a.size(), 6u);
    EXPECT_TRUE(Same(a[2], {128, 128, 128}));
    EXPECT_TRUE(Same(a[3], {10, 20, 30}));
    EXPECT_TRUE(Same(a[4], {40, 50, 60}));
    EXPECT_TRUE(Same(a[5], FormattedShape::kRed));
    uint32_t n = 9;
    EXPECT_EQ(fs.s->GetCurColor(n, 0x08 | 0x200, nullptr), nullptr);
    EXPECT_EQ(n, 0u);

    // A green fill and a blue line go to private copies.
    const PDColor green = {0, 255, 0}, blue = {0, 0, 255};
    const PDColor two[] = {green, blue};
    uint32_t nSet = 0;
    fs.s->ResetColor(two, 2, nSet, 0x01 | 0x02, nullptr);
    EXPECT_EQ(nSet, 2u);
    EXPECT_NE(fs.s->GetCPDFillFormat(nullptr), fs.fill);
    EXPECT_EQ(fs.s->GetCPDFillFormat(nullptr)->GetPDFillFormatStru().FillType, PD_FILL_COLOR);
    a = fs.Colors(0x01 | 0x02);
    EXPECT_TRUE(Same(a[0], green));
    EXPECT_TRUE(Same(a[1], blue));
    EXPECT_EQ(std::memcmp(&fs.fill->GetPDFillFormatStru(), &docFill, sizeof docFill), 0);
    EXPECT_TRUE(Same(fs.line->GetPDStrokeLineFormatStru().PDLineFillPattern.FillColor.Color, FormattedShape::kRed));

    // The sentinel written back returns the document's fill.
    const PDColor back[] = {PD_ANIM_SENTINEL_COLOR, FormattedShape::kRed};
    fs.s->ResetColor(back, 2, nSet, 0x01 | 0x02, nullptr);
    EXPECT_EQ(fs.s->GetCPDFillFormat(nullptr), fs.fill);
    a = fs.Colors(0x01 | 0x02);
    EXPECT_TRUE(Same(a[0], PD_ANIM_SENTINEL_COLOR));

    // One colour paints every slot named; a null list changes nothing.
    fs.s->ResetColor(&green, 1, nSet, 0x01 | 0x04, nullptr);
    EXPECT_EQ(nSet, 1u);
    a = fs.Colors(0x01 | 0x04);
    EXPECT_TRUE(Same(a[0], green));
    EXPECT_TRUE(Same(a[1], green));
    EXPECT_TRUE(Same(fs.shadow->GetShadowFormatStru().ShadowColor, {128, 128, 128}));
    fs.s->ResetColor(nullptr, 2, nSet, 0x01, nullptr);
    EXPECT_EQ(nSet, 0u);
    // A list shorter than the slots leaves the later slots as they are.
    fs.s->ResetColor(two, 2, nSet, 0x01 | 0x02 | 0x04, nullptr);
    EXPECT_TRUE(Same(fs.Colors(0x04)[0], green));

    // An XML gradient that counts stops it holds no storage for reads and
    // compares as no colour of its own.
    FormattedShape xml;
    tagPDFillFormat x = xml.fill->GetPDFillFormatStru();
    x.FillType = PD_FILL_XML_GRADIENT;
    x.PDFillElement.XMLGradFill.gsCount = 2;
    x.PDFillElement.XMLGradFill.pGs = nullptr;
    xml.fill->SetPDFillFormatStru(x);
    EXPECT_TRUE(Same(xml.Colors(0x01)[0], PD_ANIM_SENTINEL_COLOR));
    xml.s->ResetColor(&green, 1, nSet, 0x01, nullptr);
    EXPECT_TRUE(Same(xml.Colors(0x01)[0], green));
    EXPECT_EQ(xml.fill->GetPDFillFormatStru().FillType, PD_FILL_XML_GRADIENT);
}

TEST(PDShapeGroupTarget, LineWeightAndTransparencyGoToPrivateCopies)
{
    FormattedShape fs;
    fs.s->ScaleLine(2, 2);
    EXPECT_EQ(fs.s->GetCPDStrokeLineFormat(nullptr)->GetPDStrokeLineFormatStru().LineWeight, 20);
    fs.s->ScaleLine(0, 5);
    EXPECT_EQ(fs.s->GetCPDStrokeLineFormat(nullptr)->GetPDStrokeLineFormatStru().LineWeight, 15);
    EXPECT_EQ(fs.line->GetPDStrokeLineFormatStru().LineWeight, 10);
    // A line change makes the private copy and leaves its record alone.
    FormattedShape other;
    tagPDStrokeLineFormat asked = {};
    asked.LineWeight = 99;
    other.s->ResetLineFormat(asked, 0xFF);
    EXPECT_NE(other.s->GetCPDStrokeLineFormat(nullptr), other.line);
    EXPECT_EQ(other.s->GetCPDStrokeLineFormat(nullptr)->GetPDStrokeLineFormatStru().LineWeight, 10);

    EXPECT_EQ(fs.s->GetCurTransparency(2, nullptr), 0);
    fs.s->ResetTransparency(40, 1 | 2, nullptr);
    EXPECT_EQ(fs.s->GetCurTransparency(1, nullptr), 40);
    EXPECT_EQ(fs.s->GetCurTransparency(2, nullptr), 40);
    EXPECT_EQ(fs.s->GetCPDFillFormat(nullptr)->GetPDFillFormatStru().FillType, PD_FILL_COLOR);
    EXPECT_EQ(fs.fill->GetPDFillFormatStru().FillType, PD_FILL_GRADIENT);
    PDShapePage page;
    auto* bare = page.Add(new CPDShapeAutoBoxedShape, 1);
    EXPECT_EQ(bare->GetCurTransparency(3, nullptr), 100);
}

TEST(PDShapeGroupTarget, GroupColourListsRunShapeAfterShape)
{
    GroupPage gp(3);
    const PDColor kFills[] = {{1, 2, 3}, {4, 5, 6}, {13, 14, 15}};
    for (uint32_t i = 0; i < 3; ++i) {
        tagPDFillFormat f = {};
        f.FillType = PD_FILL_COLOR;
        f.PDFillElement.Color.Color = kFills[i];
        gp.page.Add(new CPDFillFormat, 0x20 + i)->SetPDFillFormatStru(f);
        gp.shapes[i]->SetShapeFillID(0x20 + i);
    }
    auto colours = [&](uint16_t nFlags, PDAnimObject* p) {
        uint32_t n = 0;
        PDColor* c = gp.g->GetCurColor(n, nFlags, p);
        std::vector<PDColor> a(c, c + n);
        PDFreeMem(c);
        return a;
    };
    std::vector<PDColor> a = colours(0x01, nullptr);
    ASSERT_EQ(a.size(), 3u);
    EXPECT_TRUE(Same(a[1], kFills[1]));
    EXPECT_TRUE(colours(0x01 | 0x400, nullptr).empty());
    PDAnimObject text = Target(gp.g, -3);
    EXPECT_TRUE(colours(0x01, &text).empty());

    // A list shorter than the shapes leaves the last as it is: no shape
    // reads past the list.
    const std::vector<PDColor> kNew = {{7, 8, 9}, {10, 11, 12}};
    gp.g->ResetColor(kNew.data(), 2, 0x01, nullptr);
    a = colours(0x01, nullptr);
    EXPECT_TRUE(Same(a[0], kNew[0]));
    EXPECT_TRUE(Same(a[1], kNew[1]));
    EXPECT_TRUE(Same(a[2], kFills[2]));
    // One colour paints every shape; a shape flagged to keep its colour
    // stops the run.
    gp.shapes[1]->SetShapeFlag(PD_SHAPE_FLAG_KEEP_COLOR);
    gp.g->ResetColor(kFills, 1, 0x01, nullptr);
    a = colours(0x01, nullptr);
    EXPECT_TRUE(Same(a[0], kFills[0]));
    EXPECT_TRUE(Same(a[1], kNew[1]));
    gp.g->ResetColor(kFills, 2, 0x01 | 0x400, nullptr);
    EXPECT_TRUE(Same(colours(0x01, nullptr)[0], kFills[0]));
    // With lines as well, the last colour of a longer list goes to the fill
    // of the shape it reaches, whose line keeps its colour.
    gp.shapes[1]->SetShapeFlag(0);
    for (uint32_t i = 0; i < 3; ++i) {
        tagPDStrokeLineFormat l = {};
        l.FillStyle = 1;
        l.PDLineFillPattern.FillColor.Color = kFills[i];
        gp.page.Add(new CPDStrokeLineFormat, 0x30 + i)->SetPDStrokeLineFormatStru(l);
        gp.shapes[i]->SetShapeStrokeLineID(0x30 + i);
    }
    const std::vector<PDColor> kFive = {{21, 0, 0}, {22, 0, 0}, {23, 0, 0}, {24, 0, 0}, {25, 0, 0}};
    gp.g->ResetColor(kFive.data(), 5, 0x03, nullptr);
    a = colours(0x03, nullptr);
    ASSERT_EQ(a.size(), 6u);
    for (size_t i = 0; i < kFive.size(); ++i)
        EXPECT_TRUE(Same(a[i], kFive[i])) << i;
    EXPECT_TRUE(Same(a[5], kFills[2]));

    // Transparency reaches every shape of a shapes target, none of a text one.
    PDAnimObject shapes = Target(gp.g, -2);
    gp.g->ResetTransparency(30, 1, &text);
    EXPECT_EQ(gp.g->GetCurTransparency(1, nullptr), 0);
    gp.g->ResetTransparency(30, 1, &shapes);
    EXPECT_EQ(gp.g->GetCurTransparency(1, &shapes), 30);
    EXPECT_EQ(gp.shapes[1]->GetCurTransparency(1, nullptr), 30);
    EXPECT_EQ(gp.g->GetCurTransparency(1, &text), 100);
}

// A kind with its own colour writing and its own saved placement, seen
// through the group.
class OwnKindShape : public CPDShapeAutoBoxedShape {
public:
    void ResetColor(const PDColor*, uint32_t nColorCount, uint32_t& nColorsSet, uint16_t nChangeFor,
                    PDAnimObject*) override
    {
        calls.push_back({nColorCount, nChangeFor});
        nColorsSet = nColorCount > 1 ? 2 : 1;
    }
    PDPoint GetOrgPosition() override { return {7, 8}; }
    PDSize GetOrgSize() override { return {9, 10}; }
    std::vector<std::pair<uint32_t, uint16_t>> calls;
};

TEST(PDShapeGroupTarget, AKindsOwnColourWritingAndPlacementAreReached)
{
    GroupPage gp(0);
    OwnKindShape* own[2] = {};
    for (auto*& s : own) {
        s = gp.page.Add(new OwnKindShape, static_cast<uint32_t>(gp.shapes.size() + 1));
        gp.g->AddShapeItem(new PDShapeItem{{0, 0}, s});
        gp.shapes.push_back(s);
    }
    // The first kind takes two of three colours; the one left is offered
    // slot by slot (line and shadow asked, a solid fill forced), so it
    // cannot paint every slot.
    const PDColor kThree[] = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    gp.g->ResetColor(kThree, 3, 0x1006, nullptr);
    // One colour goes to every kind whole.
    gp.g->ResetColor(kThree, 1, 0x06, nullptr);
    using Calls = std::vector<std::pair<uint32_t, uint16_t>>;
    EXPECT_EQ(own[0]->calls, (Calls{{3, 0x1006}, {1, 0x06}}));
    EXPECT_EQ(own[1]->calls, (Calls{{1, 0x1002}, {1, 0x06}}));

    PDAnimObject shapes = Target(gp.g, -2);
    EXPECT_EQ(gp.g->GetOrgPosition(&shapes).x, 7);
    EXPECT_EQ(gp.g->GetOrgSize(&shapes).height, 10);
}

}  // namespace

TEST(PDShapeGroupTarget, FacesSwitchInPrivateCopiesAndDefaultsExistOnlyWhileAnimating)
{
    FormattedShape fs;
    // Off, then on: the gradient comes back on the private copy; restoring
    // returns to the document's fill, which never changed.
    fs.s->FaceOffAttribute(1, 0, nullptr);
    EXPECT_EQ(fs.s->GetFace(1, nullptr), 0);
    EXPECT_NE(fs.s->GetCPDFillFormat(nullptr), fs.fill);
    EXPECT_EQ(fs.fill->GetPDFillFormatStru().FillType, PD_FILL_GRADIENT);
    fs.s->FaceOffAttribute(1, 1, nullptr);
    EXPECT_EQ(fs.s->GetCPDFillFormat(nullptr)->GetPDFillFormatStru().FillType, PD_FILL_GRADIENT);
    EXPECT_EQ(fs.s->GetFace(1, nullptr), 1);
    fs.s->RestoreFillFormat();
    EXPECT_EQ(fs.s->GetCPDFillFormat(nullptr), fs.fill);
    EXPECT_EQ(fs.s->GetFace(9, nullptr), 0);

    // A shape without 3-D gets the default one on the shadow's shared id;
    // the shadow stays reachable, restoring keeps the run-time 3-D, and the
    // record is written with the document's ids.
    const std::vector<uint8_t> before = PDTestWriteObject(*fs.s, PD_POLICY_CURRENT);
    ASSERT_EQ(fs.s->GetFace(4, nullptr), 0);
    fs.s->FaceOn(4, nullptr);
    ASSERT_EQ(fs.s->GetFace(4, nullptr), 1);
    const tagPDThreeDFormat& d = fs.s->GetCPDThreeDFormat(nullptr)->GetPDThreeDFormatStru();
    EXPECT_EQ(d.LightingSoftness, 2);
    EXPECT_TRUE(Same(d.ExtrusionColor, {187, 224, 227}));
    EXPECT_EQ(fs.s->GetPDShapeStru().PDShadowOr3D, PD_RUNTIME_FORMAT);
    EXPECT_EQ(fs.s->GetCPDShadowFormat(nullptr), fs.shadow);
    fs.s->RestoreThreeDFormat();
    EXPECT_EQ(fs.s->GetFace(4, nullptr), 1);
    EXPECT_EQ(PDTestWriteObject(*fs.s, PD_POLICY_CURRENT), before);

    // The shadow: its record, changed field by field in a private copy.
    PDShadowFormat sh = fs.s->GetCurShadowFormat();
    EXPECT_TRUE(Same(sh.ShadowColor, {128, 128, 128}));
    sh.ShadowColor = {1, 2, 3};
    sh.OffsetShadowX = 40;
    sh.ShadowType = 9;
    fs.s->ResetShadowFormat(sh, 2 | 4);
    EXPECT_TRUE(Same(fs.s->GetCurShadowFormat().ShadowColor, {1, 2, 3}));
    EXPECT_EQ(fs.s->GetCurShadowFormat().OffsetShadowX, 40);
    EXPECT_EQ(fs.s->GetCurShadowFormat().ShadowType, 1);
    EXPECT_TRUE(Same(fs.shadow->GetShadowFormatStru().ShadowColor, {128, 128, 128}));
    fs.s->RestoreShadowFormat();
    EXPECT_EQ(fs.s->GetCPDShadowFormat(nullptr), fs.shadow);
}

TEST(PDShapeGroupTarget, AShapeWithoutShadowGetsTheDefaultGreyOne)
{
    PDShapePage page;
    auto* s = page.Add(new CPDShapeAutoBoxedShape, 1);
    EXPECT_TRUE(Same(s->GetCurShadowFormat().ShadowColor, {0, 0, 0}));
    auto* g = page.Add(new CPDShapeGroup, 0x100);
    PDShapeGroup r = {};
    r.nShapeNum = 1;
    g->SetPDShapeGroupStru(r);
    g->AddShapeItem(new PDShapeItem{{0, 0}, s});
    PDAnimObject text = Target(g, PD_ANIM_TEXT_ONLY);
    g->FaceOff(3, 1, &text);  // a text target reaches no face
    EXPECT_EQ(g->GetFace(3, nullptr), 0);
    g->FaceOff(3, 1, nullptr);
    EXPECT_EQ(g->GetFace(3, nullptr), 1);
    const PDShadowFormat sh = g->GetCurShadowFormat(nullptr);
    EXPECT_EQ(sh.ShadowType, 1);
    EXPECT_EQ(sh.Transparency, 100);
    EXPECT_TRUE(Same(sh.ShadowColor, {128, 128, 128}));
    EXPECT_EQ(s->GetPDShapeStru().PDShadowOr3D, PD_RUNTIME_FORMAT);
    s->RestoreShadowFormat();
    EXPECT_EQ(g->GetFace(3, nullptr), 1);
    // The sentinel colour, or greying undone, leaves a run-time format in
    // place: it has no document format to go back to.
    s->FaceOn(1, nullptr);
    ASSERT_NE(s->GetCPDFillFormat(nullptr), nullptr);
    uint32_t nSet = 0;
    s->ResetColor(&PD_ANIM_SENTINEL_COLOR, 1, nSet, 0x01, nullptr);
    s->GrayScaleFill(1);
    EXPECT_EQ(s->GetFace(1, nullptr), 1);
    // Switched off and on again, the run-time shadow keeps its type.
    g->FaceOff(3, 0, nullptr);
    EXPECT_EQ(g->GetFace(3, nullptr), 0);
    g->FaceOff(3, 1, nullptr);
    EXPECT_EQ(g->GetFace(3, nullptr), 1);
    // A group of two shapes reaches no face.
    PDShapeGroup two = g->GetPDShapeGroupStru();
    two.nShapeNum = 2;
    g->SetPDShapeGroupStru(two);
    EXPECT_EQ(g->GetFace(3, nullptr), 0);
}

TEST(PDShapeGroupTarget, GreyScaleInPrivateCopiesAndPictureAttributes)
{
    FormattedShape fs;
    // A two-colour pattern fill and the solid red line turn grey in copies.
    tagPDFillFormat f = {};
    f.FillType = PD_FILL_PATTERN;
    f.PDFillElement.Pattern.ForegroundColor = {255, 0, 0};
    f.PDFillElement.Pattern.BackgroundColor = {0, 0, 255};
    fs.fill->SetPDFillFormatStru(f);
    fs.s->OnGrayScale(0);
    const tagPDFillFormat& g = fs.s->GetCPDFillFormat(nullptr)->GetPDFillFormatStru();
    auto IsGrey = [](const PDColor& c) { return c.red == c.green && c.green == c.blue; };
    EXPECT_TRUE(IsGrey(g.PDFillElement.Pattern.ForegroundColor));
    EXPECT_TRUE(IsGrey(g.PDFillElement.Pattern.BackgroundColor));
    EXPECT_FALSE(Same(g.PDFillElement.Pattern.ForegroundColor, g.PDFillElement.Pattern.BackgroundColor));
    EXPECT_TRUE(IsGrey(fs.s->GetCPDStrokeLineFormat(nullptr)->GetPDStrokeLineFormatStru().PDLineFillPattern.FillColor.Color));
    EXPECT_TRUE(Same(fs.fill->GetPDFillFormatStru().PDFillElement.Pattern.ForegroundColor, {255, 0, 0}));
    EXPECT_TRUE(Same(fs.line->GetPDStrokeLineFormatStru().PDLineFillPattern.FillColor.Color, FormattedShape::kRed));
    fs.s->OnGrayScale(1);
    EXPECT_EQ(fs.s->GetCPDFillFormat(nullptr), fs.fill);
    EXPECT_EQ(fs.s->GetCPDStrokeLineFormat(nullptr), fs.line);

    // A picture greys to colour mode 18 and back to 16 (the transparent
    // background bit on top); contrast wins over the colour mode, bit 4
    // hides it.
    PDShapePage page;
    auto* pic = page.Add(new CPDShapePicture, 1);
    auto* grp = page.Add(new CPDShapeGroup, 0x100);
    PDShapeGroup r = {};
    r.nShapeNum = 1;
    grp->SetPDShapeGroupStru(r);
    grp->AddShapeItem(new PDShapeItem{{0, 0}, pic});
    pic->OnGrayScale(0);
    EXPECT_EQ(pic->GetPDShapePictureStru().ColorType, 18);
    pic->OnGrayScale(1);
    EXPECT_EQ(pic->GetPDShapePictureStru().ColorType, 16);
    grp->ResetPictureAtrr(70, PD_PICTURE_ATTR_CONTRAST | PD_PICTURE_ATTR_BRIGHTNESS, nullptr);
    EXPECT_EQ(grp->GetCurPictureAtrr(PD_PICTURE_ATTR_CONTRAST | PD_PICTURE_ATTR_COLOR_TYPE, nullptr), 70u);
    EXPECT_EQ(grp->GetCurPictureAtrr(PD_PICTURE_ATTR_COLOR_TYPE, nullptr), 16u);
    EXPECT_EQ(grp->GetCurPictureAtrr(4 | PD_PICTURE_ATTR_COLOR_TYPE, nullptr), 0u);
    grp->ResetPictureContrast(0.75f, nullptr);
    EXPECT_TRUE(pic->IsChangingContrast());
    EXPECT_EQ(pic->GetCurContrast(), 0.75f);
    PDAnimObject text = Target(grp, PD_ANIM_TEXT_ONLY);
    grp->ResetPictureAtrr(5, PD_PICTURE_ATTR_CONTRAST, &text);
    EXPECT_EQ(grp->GetCurPictureAtrr(PD_PICTURE_ATTR_CONTRAST, nullptr), 70u);
    grp->ResetPictureAtrr(5, PD_PICTURE_ATTR_CONTRAST, nullptr);
    EXPECT_FALSE(pic->IsChangingContrast());
}
