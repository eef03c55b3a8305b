// Bullets: the face's slot order, and the text and picture adapters passing
// operations on to their run or picture, with the picture's own exceptions.
#include "docshare/model/PDBullet.h"
#include "docshare/model/PDShape.h"
#include "docshare/model/PDShapeGroup.h"
#include "docshare/model/PDTextObjects.h"
#include "docshare/model/PDTextUnit.h"
#include "testing/TestVtableSlots.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A picture that records what the engine's members were asked.
class RecordingPicture : public CPDShapePicture {
public:
    PDRect GetCurDrawingRectXP(uint8_t bWithSkew) override
    {
        nSkew = bWithSkew;
        return {1, 2, 3, 4};
    }
    void DrawXP(PDGraphicContext*, PDPoint pt, uint8_t bCrude, PDAnimObject*, CPDWbPage*) override
    {
        drawn = pt;
        nCrude = bCrude;
        ++nDraws;
    }
    void AdjustLocation(PDAnimObject*) override { ++nAdjusts; }
    int nSkew = -1;
    PDPoint drawn = {-1, -1};
    int nCrude = -1;
    int nDraws = 0;
    int nAdjusts = 0;
};

}  // namespace

TEST(PDBullet, PictureBulletPassesOnWithItsExceptions)
{
    // A bullet picture belongs to its text's group, and saves there.
    CPDShapeGroup group;
    RecordingPicture pic;
    pic.SetShapeGroup(&group);
    pic.SetShapeSize({101, 7});
    pic.SetShapeRotation(450);
    pic.SaveProperties();
    CPDPictureBullet b(pic);
    EXPECT_EQ(b.BulletType(), PD_PICTURE_BULLET);
    b.ResetFontSize(1.5f, 0.5f, nullptr);
    EXPECT_EQ(pic.GetShapeSize().width, 151);
    EXPECT_EQ(pic.GetShapeSize().height, 3);
    EXPECT_EQ(b.GetFontSize().width, 151);
    EXPECT_EQ(b.GetCurRotation(nullptr), 0);
    EXPECT_EQ(b.GetOrgRotation(nullptr), 450);
    EXPECT_EQ(b.GetCurDrawingRectXP(nullptr).bottom, 4);
    EXPECT_EQ(pic.nSkew, 1);
    b.DrawXP(nullptr, 1, nullptr, nullptr);
    EXPECT_EQ(pic.drawn.x, 0);
    EXPECT_EQ(pic.nCrude, 1);
    // The three-argument drawing and the crude one do nothing for a picture.
    b.DrawXP(nullptr, nullptr, nullptr);
    b.DrawCrude(nullptr, nullptr, nullptr);
    EXPECT_EQ(pic.nDraws, 1);
    PDPoint pt = {5, 5};
    b.AdjustPosition(pt, nullptr);
    b.AdjustLocation2(nullptr);
    EXPECT_EQ(pic.nAdjusts, 2);
    EXPECT_EQ(pt.x, 5);
    b.SetVisibility(0, nullptr);
    EXPECT_FALSE(pic.GetVisibility(nullptr));
    uint32_t n = 9;
    EXPECT_EQ(b.GetCurColor(n, 63, nullptr).red, 0);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(b.GrayScaleColor({200, 200, 200}).red, 0);
    PDRect r = {0, 0, 10, 10};
    b.InflateByError(&r);
    EXPECT_EQ(r.left, -90);
    // A record that is no paragraph of the animated model gives the picture
    // no centre to turn about.
    struct PlainRecord : CPDParagraphRecord {};
    auto record = std::make_unique<PlainRecord>();
    b.SetParagraph(record.get());
    PDAnimObject paragraph = {&group, 0, -1, -1, -1};
    EXPECT_EQ(pic.CalcOrgAnimCenter(&paragraph).x, 0);
}

TEST(PDBullet, TextBulletPassesOnToItsRun)
{
    CPDText t;
    CPDTextBullet b(t);
    EXPECT_EQ(b.BulletType(), PD_TEXT_BULLET);
    // Visibility is the run's flag, whatever object is animated.
    PDAnimObject anim = {nullptr, 2, 0, 0, 0};
    b.SetVisibility(0, &anim);
    EXPECT_EQ(t.m_bIsVisible, 0);
    EXPECT_FALSE(b.GetVisibility(nullptr));
    b.SetFactor(1.5, 2.5);
    EXPECT_EQ(t.m_dYFactor, 2.5);
    PDText r = {};
    r.Position = {40, 50};
    t.SetPDTextStru(r);
    b.SaveLocation();
    t.ResetTextLocation(PDPoint{1, 1});
    b.RestoreLocation();
    EXPECT_EQ(t.GetPDTextStru().Position.x, 40);
    EXPECT_EQ(t.m_dXFactor, 1.0);
    b.Dim({1, 2, 3});
    EXPECT_TRUE(b.IsDimed());
    uint32_t n = 5;
    EXPECT_EQ(b.GetCurColor(n, 63, nullptr).blue, 3);
    EXPECT_EQ(n, 5u) << "the count is left as passed";
}

// Animation and drawing meet the bullets through the face: its operations
// keep their slots after the destructor pair, the text unit's among them, so
// a holder of the face alone can give the bullet its unit.
TEST(PDBullet, TheFaceKeepsItsSlotOrder)
{
    typedef IPDBullet I;
    const std::vector<size_t> got = TestSlots(
        &I::SaveLocation, &I::RestoreLocation, &I::ResetLocation, &I::AdjustZoomRatio, &I::GetBoundRect, &I::Dim,
        &I::UnDim, &I::Hide, &I::UnHide, &I::IsDimed, &I::IsHidden, &I::SetFactor, &I::InflateByRotation,
        &I::InflateByShadowFormat, &I::InflateByError, &I::GetCurDrawingRectXP, &I::GetOrgDrawingRectXP,
        &I::GetCurDrawingRectWithOrgRotation,
        static_cast<void (I::*)(PDGraphicContext*, uint8_t, PDAnimObject*, IPDPageContext*)>(&I::DrawXP),
        &I::DrawCrude, static_cast<void (I::*)(PDGraphicContext*, PDAnimObject*, IPDPageContext*)>(&I::DrawXP),
        &I::SaveProperties, &I::RestoreProperties, &I::SetVisibility, &I::GetVisibility, &I::Offset,
        &I::GetOrgPosition, &I::GetOrgRefPosition, &I::GetCurRefPosition, &I::Scale, &I::GetOrgSize,
        &I::GetOrgRefSize, &I::GetCurRefSize, &I::Rotate, &I::GetOrgRotation, &I::GetOrgRefRotation,
        &I::GetCurRefRotation, &I::GetCurRotation, &I::GetOrgCentroid, &I::GetOrgRotationCenter,
        &I::GetCurRotationCenter, &I::CalcOrgAnimCenter, &I::CalcCurAnimCenter, &I::AdjustPosition,
        &I::AdjustLocation, &I::AdjustLocation2, &I::ResetColor, &I::GetCurColor, &I::OnGrayScale,
        &I::GrayScaleColor, static_cast<void (I::*)(float, float, PDAnimObject*)>(&I::ResetFontSize),
        static_cast<void (I::*)(const PDSize&)>(&I::ResetFontSize), &I::GetFontSize, &I::SetTextUnit,
        &I::SetParagraph, &I::BulletType);
    EXPECT_EQ(got, TestConsecutiveSlots(2, 56));

    // Through the face, the text bullet hands the unit to its run.
    CPDText text;
    CPDTextBullet bullet(text);
    CPDTextUnit unit(nullptr);
    IPDBullet& face = bullet;
    face.SetTextUnit(&unit);
    EXPECT_EQ(text.GetTextUnit(), &unit);
}
