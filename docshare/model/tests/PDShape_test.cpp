// Shapes: golden records of every kind read and written back, the core's
// clamping and flags, drawing through the renderer recorder, the display
// bounds and dimming with private format copies.
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/format/PDFormatObjects.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/model/PDShape.h"
#include "docshare/model/PDTextObjects.h"
#include "docshare/object/PDStringObject.h"
#include "docshare/model/tests/PDModelDoubles.h"
#include "docshare/model/tests/PDShapeTestSupport.h"
#include "testing/CmAllocationCounter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <typeinfo>

namespace {

using Bytes = std::vector<uint8_t>;

const Bytes& Golden(const char* name)
{
    return PDShapeGolden().at(name);
}

CPDFillFormat* SolidFill(PDColor c)
{
    auto* p = new CPDFillFormat;
    tagPDFillFormat f = {};
    f.FillType = PD_FILL_COLOR;
    f.PDFillElement.Color.Color = c;
    p->SetPDFillFormatStru(f);
    return p;
}

CPDStrokeLineFormat* Line(uint16_t nWeight, uint8_t nStyle = 1)
{
    auto* p = new CPDStrokeLineFormat;
    tagPDStrokeLineFormat l = {};
    l.FillStyle = nStyle;
    l.LineWeight = nWeight;
    p->SetPDStrokeLineFormatStru(l);
    return p;
}

CPDShadowFormat* Shadow(uint8_t nType, int16_t dx = 0, int16_t dy = 0)
{
    auto* p = new CPDShadowFormat;
    tagPDShadowFormat s = {};
    s.ShadowType = nType;
    s.OffsetShadowX = dx;
    s.OffsetShadowY = dy;
    s.ShadowColor = {9, 9, 9};
    p->SetShadowFormatStru(s);
    return p;
}

PDShapeItem* Item(CPDShape* p, int32_t x, int32_t y)
{
    return new PDShapeItem{{x, y}, p};
}

// A group of 1000 x 1000 twips on the page, which animated drawing draws.
CPDShapeGroup* AnimatedGroup(PDShapePage& page)
{
    CPDShapeGroup* pGroup = page.Add(new CPDShapeGroup, 0x100);
    PDShapeGroup g = pGroup->GetPDShapeGroupStru();
    g.ShapeGroupSize = {1000, 1000};
    pGroup->SetPDShapeGroupStru(g);
    return pGroup;
}

}  // namespace

TEST(PDShape, GoldenRecordsOfEveryKindReadAndRewriteIdentically)
{
    PDShapePage page(99);
    struct Case {
        const char* name;
        const std::type_info& type;
    } const kCases[] = {
        {"general", typeid(CPDShapeGeneral)},       {"autoshape", typeid(CPDShapeAutoShape)},
        {"boxed", typeid(CPDShapeAutoBoxedShape)},  {"polyline", typeid(CPDShapeAutoPolyline)},
        {"freeform_ex", typeid(CPDShapeAutoFreeform)}, {"freeform_zero", typeid(CPDShapeAutoFreeform)},
        {"picture", typeid(CPDShapePicture)},       {"media1", typeid(CPDShapeMedia)},
        {"media3", typeid(CPDShapeMedia)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CPDIDObject> p(PDTestReadObject(page.Doc(), Golden(c.name), PD_POLICY_CURRENT));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(typeid(*p), c.type);
        EXPECT_EQ(PDTestWriteObject(*p, PD_POLICY_CURRENT), Golden(c.name));
        // The early layout reads back what it writes.
        std::unique_ptr<CPDIDObject> pEarly(PDTestReadBack(page.Doc(), *p, PD_POLICY_EARLY));
        EXPECT_NE(pEarly, nullptr);
    }

    for (const char* name : {"early_autoshape", "early_picture"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<CPDIDObject> pEarly(PDTestReadObject(page.Doc(), Golden(name), PD_POLICY_EARLY));
        ASSERT_NE(pEarly, nullptr);
        EXPECT_EQ(PDTestWriteObject(*pEarly, PD_POLICY_EARLY), Golden(name));
    }

    std::unique_ptr<CPDIDObject> p(PDTestReadObject(page.Doc(), Golden("autoshape"), PD_POLICY_CURRENT));
    auto* pAuto = dynamic_cast<CPDShapeAutoShape*>(p.get());
    ASSERT_NE(pAuto, nullptr);
    EXPECT_EQ(pAuto->GetAutoShapeType(), 5);
    EXPECT_EQ(pAuto->GetShapeRotation(), -900);
    ASSERT_EQ(pAuto->GetAdjustmentsDataSize(), 8u);
    EXPECT_EQ(reinterpret_cast<const int32_t*>(pAuto->GetAdjustmentsData())[1], -21600);
    EXPECT_EQ(pAuto->GetSerializeSize(), 44u + 2 + 8);

    std::unique_ptr<CPDIDObject> pMedia(PDTestReadObject(page.Doc(), Golden("media3"), PD_POLICY_CURRENT));
    EXPECT_EQ(static_cast<CPDShapeMedia*>(pMedia.get())->GetPDShapeMediaStru().MediaType, 3);

    std::unique_ptr<CPDIDObject> pGeneral(PDTestReadObject(page.Doc(), Golden("general"), PD_POLICY_CURRENT));
    auto* pG = static_cast<CPDShape*>(pGeneral.get());
    EXPECT_TRUE(pG->IsShapeGeneralClip());
    EXPECT_EQ(pG->GetShapeSize().height, -300);
}

TEST(PDShape, FreeformExtendedListFollowsTheRecordAndTheSourceVersion)
{
    // An older record ends after the segment types: no extended list, and
    // the current writer adds the count 0.
    PDShapePage page(99);
    std::unique_ptr<CPDIDObject> pShort(PDTestReadObject(page.Doc(), Golden("freeform_short"), PD_POLICY_CURRENT));
    ASSERT_NE(pShort, nullptr);
    EXPECT_EQ(static_cast<CPDShapeAutoFreeform*>(pShort.get())->GetExPointNum(), 0u);
    EXPECT_EQ(PDTestWriteObject(*pShort, PD_POLICY_CURRENT), Golden("freeform_zero"));

    // The extended points are the ones drawn and reported from source version 100 on.
    for (uint8_t nSource : {99, 100}) {
        SCOPED_TRACE(int(nSource));
        PDShapePage p2(nSource);
        PDRenderRecorder rec;
        std::unique_ptr<CPDIDObject> p(PDTestReadObject(p2.Doc(), Golden("freeform_ex"), PD_POLICY_CURRENT));
        auto* pFree = dynamic_cast<CPDShapeAutoFreeform*>(p.get());
        ASSERT_NE(pFree, nullptr);
        EXPECT_EQ(pFree->GetExPointNum(), 3u);
        EXPECT_EQ(pFree->GetPointDataSize(), nSource == 100 ? 12u : 8u);
        pFree->Draw(nullptr, PDPoint{100, 100}, p2.Page());
        ASSERT_EQ(rec.calls.size(), 1u);
        EXPECT_EQ(rec.calls[0].n, nSource == 100 ? 3 : 2);
        EXPECT_EQ(rec.calls[0].values[0], nSource == 100 ? 5 : 1);
        // Type 202 draws with flag 0.
        EXPECT_EQ(rec.calls[0].drawFlag, 0);
    }
}

TEST(PDShape, DamagedRecordsFailWithoutTakingMemoryForCounts)
{
    PDShapePage page;
    for (const char* name : {"autoshape", "polyline", "freeform_ex", "picture", "media1", "general"}) {
        SCOPED_TRACE(name);
        const Bytes& g = Golden(name);
        // Cut inside the kind part, with the record size patched to match.
        for (size_t nCut : {size_t(1), size_t(3), size_t(5)}) {
            if (nCut + 8 + 24 >= g.size())
                continue;
            Bytes b(g.begin(), g.end() - static_cast<std::ptrdiff_t>(nCut));
            b[3] = static_cast<uint8_t>(b.size());
            std::unique_ptr<CPDIDObject> p(PDTestReadObject(page.Doc(), b, PD_POLICY_CURRENT));
            EXPECT_EQ(p, nullptr);
        }
    }
    // 65535 points announced with none behind them.
    Bytes b = Golden("polyline");
    b[8 + 24 + 1] = 0xFF;
    b[8 + 24 + 2] = 0xFF;
    std::unique_ptr<CPDIDObject> p(PDTestReadObject(page.Doc(), b, PD_POLICY_CURRENT));
    EXPECT_EQ(p, nullptr);
    // Two bytes behind the segment types are too few for an extended
    // count: the record reads without one.
    Bytes two = Golden("freeform_short");
    two.push_back(0x01);
    two.push_back(0x02);
    two[3] = static_cast<uint8_t>(two.size());
    p.reset(PDTestReadObject(page.Doc(), two, PD_POLICY_CURRENT));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(static_cast<CPDShapeAutoFreeform*>(p.get())->GetExPointNum(), 0u);
    // An extended count far beyond the record.
    Bytes f = Golden("freeform_ex");
    const size_t nCount = 8 + 24 + 3 + 8 + 2;
    f[nCount + 3] = 0x7F;
    p.reset(PDTestReadObject(page.Doc(), f, PD_POLICY_CURRENT));
    EXPECT_EQ(p, nullptr);
}

TEST(PDShape, CoreClampsSizesAndWritesShadowIdOnlyWithItsFlag)
{
    PDShapePage page;
    CPDShapeAutoBoxedShape s;
    s.SetPDDocument(&page.Doc());
    s.SetShapeSize({40000, -40000});
    s.SetShapeShadowID(0x13);
    EXPECT_FALSE(s.HasShadowFormat());
    EXPECT_FALSE(s.HasThreeDFormat());
    Bytes w = PDTestWriteObject(s, PD_POLICY_CURRENT);
    ASSERT_GE(w.size(), 8u + 24);
    EXPECT_EQ(w[8 + 2] | (w[8 + 3] << 8), 32767);
    EXPECT_EQ(static_cast<int16_t>(w[8 + 4] | (w[8 + 5] << 8)), -32767);
    EXPECT_EQ(Bytes(w.begin() + 8 + 16, w.begin() + 8 + 20), Bytes(4, 0xFF));

    s.SetShapeFlag(PD_SHAPE_FLAG_SHADOW | PD_SHAPE_FLAG_3D);
    EXPECT_TRUE(s.HasShadowFormat());
    EXPECT_TRUE(s.HasThreeDFormat());
    // The 3-D lookup asks for a 3-D object under the same id: a shadow there is not one.
    CPDShadowFormat* pShadow = page.Add(Shadow(4), 0x13);
    EXPECT_EQ(s.GetCPDShadowFormat(nullptr), pShadow);
    EXPECT_EQ(s.GetCPDThreeDFormat(nullptr), nullptr);
    w = PDTestWriteObject(s, PD_POLICY_CURRENT);
    EXPECT_EQ(w[8 + 16], 0x13);

    // The clip mark exists for general shapes only.
    s.SetShapeGeneralClip();
    EXPECT_EQ(s.GetShapeFlag() & PD_SHAPE_FLAG_CLIP, 0);
    CPDShapeGeneral g;
    g.SetShapeGeneralClip();
    EXPECT_TRUE(g.IsShapeGeneralClip());
}

TEST(PDShape, KindsDrawThroughTheRendererWithTheirArguments)
{
    PDShapePage page(99);
    PDRenderRecorder rec;
    CPDFillFormat* pFill = page.Add(SolidFill({1, 2, 3}), 0x11);
    CPDStrokeLineFormat* pLine = page.Add(Line(20), 0x12);
    CPDShapeGroup* pGroup = page.Add(new CPDShapeGroup, 0x100);

    auto* pAuto = page.Add(new CPDShapeAutoShape, 1);
    pAuto->SetPDShapeAutoShapeStru({5, 1});
    auto* pAdj = static_cast<unsigned char*>(PDAllocMem(4));
    const int32_t v = 1234;
    std::memcpy(pAdj, &v, 4);
    pAuto->SetExtraData(pAdj, 4);
    pAuto->SetShapeSize({1001, 501});
    pAuto->SetShapeFlag(PD_SHAPE_FLAG_HFLIP);
    pAuto->SetShapeFillID(0x11);
    auto* pBoxed = page.Add(new CPDShapeAutoBoxedShape, 2);
    pBoxed->SetPDShapeAutoBoxedShapeStru({1});
    pBoxed->SetShapeFlag(PD_SHAPE_FLAG_VFLIP);
    pBoxed->SetShapeSize({100, 100});
    auto* pFree = page.Add(new CPDShapeAutoFreeform, 3);
    pFree->SetPDShapeAutoFreeformStru({203, 0});
    auto* pPoly = page.Add(new CPDShapeAutoPolyline, 4);
    pPoly->SetShapeStrokeLineID(0x12);
    auto* pMedia = page.Add(new CPDShapeMedia, 5);
    ASSERT_TRUE(pGroup->AddShapeItem(Item(pAuto, 10, 20)));
    ASSERT_TRUE(pGroup->AddShapeItem(Item(pBoxed, 30, 40)));
    ASSERT_TRUE(pGroup->AddShapeItem(Item(pFree, 50, 60)));
    ASSERT_TRUE(pGroup->AddShapeItem(Item(pPoly, 70, 80)));
    ASSERT_TRUE(pGroup->AddShapeItem(Item(pMedia, 90, 100)));
    pGroup->Draw(nullptr, page.Page());

    ASSERT_EQ(rec.calls.size(), 5u);
    const PDPPTCall& a = rec.calls[0];
    EXPECT_EQ(a.name, "autoshape");
    EXPECT_EQ(a.type, 5);
    EXPECT_EQ(a.values, std::vector<int32_t>{1234});
    // The centre is the middle of the box, halves truncated.
    EXPECT_EQ(a.cent.x, 10 + 500);
    EXPECT_EQ(a.cent.y, 20 + 250);
    EXPECT_EQ(a.hflip, 1);
    EXPECT_EQ(a.vflip, 0);
    EXPECT_EQ(a.pFill, pFill);
    EXPECT_TRUE(a.bOrgSize);
    const PDPPTCall& b = rec.calls[1];
    EXPECT_EQ(b.type, 1);
    EXPECT_EQ(b.n, 0);
    EXPECT_FALSE(b.bOrgSize);
    EXPECT_EQ(b.vflip, 1);
    EXPECT_EQ(rec.calls[2].name, "freeform");
    EXPECT_EQ(rec.calls[2].drawFlag, 1);
    EXPECT_FALSE(rec.calls[2].bMatrix);
    EXPECT_EQ(rec.calls[3].name, "polyline");
    EXPECT_EQ(rec.calls[3].pLine, pLine);
    EXPECT_EQ(rec.calls[4].name, "media");
    EXPECT_EQ(rec.calls[4].pos.x, 90);

    // A hidden shape is not drawn while its group is not animating; an
    // invisible one not at all.
    rec.calls.clear();
    pMedia->Hide();
    pPoly->SetVisibility(0, nullptr);
    pGroup->Draw(nullptr, page.Page());
    EXPECT_EQ(rec.calls.size(), 3u);
}

// A box of odd negative size turns about its middle with floored halves,
// save the freeform, whose halves are truncated toward zero.
TEST(PDShape, DrawingCentresOfBoxesOfNegativeOddSize)
{
    PDShapePage page(99);
    PDRenderRecorder rec;
    page.Add(SolidFill({1, 2, 3}), 0x11);
    page.Add(Line(20), 0x12);
    CPDShapeGroup* pGroup = page.Add(new CPDShapeGroup, 0x100);
    auto* pAuto = page.Add(new CPDShapeAutoShape, 1);
    pAuto->SetPDShapeAutoShapeStru({5, 0});
    auto* pBoxed = page.Add(new CPDShapeAutoBoxedShape, 2);
    pBoxed->SetPDShapeAutoBoxedShapeStru({1});
    auto* pFree = page.Add(new CPDShapeAutoFreeform, 3);
    pFree->SetPDShapeAutoFreeformStru({203, 0});
    auto* pPoly = page.Add(new CPDShapeAutoPolyline, 4);
    pPoly->SetShapeStrokeLineID(0x12);
    const struct {
        CPDShape* pShape;
        const char* name;
        PDPoint centre;
    } kCases[] = {{pAuto, "autoshape", {1000 - 4, 2000 - 3}},
                  {pBoxed, "autoshape", {1000 - 4, 2000 - 3}},
                  {pFree, "freeform", {1000 - 3, 2000 - 2}},
                  {pPoly, "polyline", {1000 - 4, 2000 - 3}}};
    for (const auto& c : kCases) {
        c.pShape->SetShapeSize({-7, -5});
        c.pShape->SetShapeFillID(0x11);
        ASSERT_TRUE(pGroup->AddShapeItem(Item(c.pShape, 1000, 2000)));
    }
    pGroup->Draw(nullptr, page.Page());
    ASSERT_EQ(rec.calls.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rec.calls[i].name, kCases[i].name);
        EXPECT_EQ(rec.calls[i].cent.x, kCases[i].centre.x);
        EXPECT_EQ(rec.calls[i].cent.y, kCases[i].centre.y);
    }
}

// Default formats made at run time stand under the run-time id; both
// layouts write the document's ids, never that one.
TEST(PDShape, RunTimeFormatsAreWrittenWithTheDocumentsIds)
{
    PDShapePage page(99);
    page.Add(SolidFill({1, 2, 3}), 0x11);
    auto* pBoxed = page.Add(new CPDShapeAutoBoxedShape, 2);
    pBoxed->SetPDShapeAutoBoxedShapeStru({1});
    pBoxed->SetShapeSize({900, 900});
    pBoxed->SetShapeFillID(0x11);
    for (uint8_t nPolicy : {PD_POLICY_CURRENT, PD_POLICY_EARLY}) {
        SCOPED_TRACE(int(nPolicy));
        const std::vector<uint8_t> before = PDTestWriteObject(*pBoxed, nPolicy);
        ASSERT_FALSE(before.empty());
        pBoxed->NewFillFormat();
        pBoxed->NewLineFormat();
        ASSERT_EQ(pBoxed->GetPDShapeStru().StrokeLineFormat, PD_RUNTIME_FORMAT);
        EXPECT_EQ(PDTestWriteObject(*pBoxed, nPolicy), before);
    }
}

// Looking up the page's format keeps the shape's current one where it has
// one of its own: a run-time default format stays in use (and owned).
TEST(PDShape, LookingUpThePagesFormatKeepsTheCurrentOne)
{
    PDShapePage page(99);
    auto* pBoxed = page.Add(new CPDShapeAutoBoxedShape, 2);
    pBoxed->SetShapeSize({900, 900});
    pBoxed->NewFillFormat();
    CPDFillFormat* pDefault = pBoxed->GetCPDFillFormat(nullptr);
    ASSERT_NE(pDefault, nullptr);
    EXPECT_EQ(pBoxed->GetCPDFillFormatOrg(page.Page()), nullptr);
    EXPECT_EQ(pBoxed->GetCPDFillFormat(nullptr), pDefault);
    EXPECT_EQ(pDefault->GetPDFillFormatStru().PDFillElement.Color.Color.red, 187);
}

// A count larger than the data held is written as the entries that follow
// it, so the record reads back as it was written.
TEST(PDShape, CountsWrittenAreTheEntriesHeld)
{
    PDShapePage page(99);
    CPDShapeAutoShape autoShape;
    autoShape.SetPDShapeAutoShapeStru({5, 4});
    auto* pAdj = static_cast<unsigned char*>(PDAllocMem(4));
    const int32_t v = 77;
    std::memcpy(pAdj, &v, 4);
    autoShape.SetExtraData(pAdj, 4);
    autoShape.SetShapeSize({900, 900});
    std::unique_ptr<CPDIDObject> back(PDTestReadBack(page.Doc(), autoShape, PD_POLICY_CURRENT));
    auto* pAuto = dynamic_cast<CPDShapeAutoShape*>(back.get());
    ASSERT_NE(pAuto, nullptr);
    EXPECT_EQ(pAuto->GetPDShapeAutoShapeStru().AdjustmentsNum, 1);
    EXPECT_EQ(pAuto->GetAdjustmentsDataSize(), 4u);

    CPDShapeAutoFreeform freeform;
    freeform.SetPDShapeAutoFreeformStru({203, 10});
    auto* pPoints = static_cast<unsigned char*>(PDAllocMem(3 * 4));
    std::memset(pPoints, 1, 3 * 4);
    auto* pTypes = static_cast<unsigned char*>(PDAllocMem(2));
    std::memset(pTypes, 0, 2);
    freeform.SetExtraData(pPoints, 3 * 4, pTypes, 2);
    freeform.SetShapeSize({900, 900});
    back.reset(PDTestReadBack(page.Doc(), freeform, PD_POLICY_CURRENT));
    auto* pFree = dynamic_cast<CPDShapeAutoFreeform*>(back.get());
    ASSERT_NE(pFree, nullptr);
    EXPECT_EQ(pFree->GetPDShapeAutoFreeformStru().PointNum, 2) << "as far as both buffers hold";
    EXPECT_EQ(pFree->GetSegmentTypeDataSize(), 2u);

    // A general shape whose record names five tables and holds one.
    CPDShapeGeneral general;
    general.SetPDDocument(&page.Doc());
    general.AddDrawingObject(new CPDStringObject);
    general.SetPDShapeGeneralStru({5});
    general.SetShapeSize({900, 900});
    back.reset(PDTestReadBack(page.Doc(), general, PD_POLICY_CURRENT));
    auto* pGeneral = dynamic_cast<CPDShapeGeneral*>(back.get());
    ASSERT_NE(pGeneral, nullptr);
    EXPECT_EQ(pGeneral->GetDrawingObjectTableCount(), 1);
}

// A count above the entries its buffers hold reaches the renderer as the
// entries held: the renderer reads the buffers it is handed.
TEST(PDShape, CountsDrawnAreTheEntriesHeld)
{
    PDShapePage page(99);
    PDRenderRecorder rec;
    CPDShapeGroup* pGroup = AnimatedGroup(page);
    auto* pAuto = page.Add(new CPDShapeAutoShape, 1);
    pAuto->SetPDShapeAutoShapeStru({5, 4});
    auto* pAdj = static_cast<unsigned char*>(PDAllocMem(4));
    std::memset(pAdj, 0, 4);
    pAuto->SetExtraData(pAdj, 4);
    auto* pPoly = page.Add(new CPDShapeAutoPolyline, 2);
    pPoly->SetPDShapeAutoPolylineStru({1, 10});
    auto* pPolyPoints = static_cast<unsigned char*>(PDAllocMem(3 * 4));
    std::memset(pPolyPoints, 0, 3 * 4);
    pPoly->SetExtraData(pPolyPoints, 3 * 4);
    auto* pFree = page.Add(new CPDShapeAutoFreeform, 3);
    pFree->SetPDShapeAutoFreeformStru({203, 10});
    auto* pPoints = static_cast<unsigned char*>(PDAllocMem(3 * 4));
    std::memset(pPoints, 0, 3 * 4);
    auto* pTypes = static_cast<unsigned char*>(PDAllocMem(2));
    std::memset(pTypes, 0, 2);
    pFree->SetExtraData(pPoints, 3 * 4, pTypes, 2);
    ASSERT_TRUE(pGroup->AddShapeItem(Item(pAuto, 0, 0)));
    ASSERT_TRUE(pGroup->AddShapeItem(Item(pPoly, 0, 0)));
    ASSERT_TRUE(pGroup->AddShapeItem(Item(pFree, 0, 0)));
    for (CPDShape* p : {static_cast<CPDShape*>(pAuto), static_cast<CPDShape*>(pPoly), static_cast<CPDShape*>(pFree)})
        p->SetShapeSize({100, 100});

    struct Case {
        const char* name;
        int n;
    } const kCases[] = {{"autoshape", 1}, {"polyline", 3}, {"freeform", 2}};
    // The document's drawing, then the animated one, live and original.
    for (int nForm = 0; nForm < 3; ++nForm) {
        SCOPED_TRACE(nForm);
        rec.calls.clear();
        if (nForm == 0)
            pGroup->Draw(nullptr, page.Page());
        else
            pGroup->DrawXP(nullptr, 0, uint8_t(nForm - 1), nullptr, page.Page());
        ASSERT_EQ(rec.calls.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(kCases[i].name);
            EXPECT_EQ(rec.calls[i].name, kCases[i].name);
            EXPECT_EQ(rec.calls[i].n, kCases[i].n);
        }
    }
}

TEST(PDShape, PictureInADimmedGroupDrawsAPlainRectangle)
{
    PDShapePage page;
    PDRenderRecorder rec;
    page.Add(SolidFill({1, 2, 3}), 0x11);
    page.Add(Line(0), 0x12);
    CPDShapeGroup* pGroup = AnimatedGroup(page);
    auto* pPic = page.Add(new CPDShapePicture, 1);
    pPic->SetShapeFillID(0x11);
    pPic->SetShapeStrokeLineID(0x12);
    pPic->SetShapeRotation(300);
    pPic->SetShapeSize({200, 100});
    ASSERT_TRUE(pGroup->AddShapeItem(Item(pPic, 0, 0)));
    pGroup->Draw(nullptr, page.Page());
    pPic->Dim({7, 7, 7});
    EXPECT_TRUE(pGroup->IsDimed());
    pGroup->Draw(nullptr, page.Page());
    ASSERT_EQ(rec.calls.size(), 2u);
    EXPECT_EQ(rec.calls[0].name, "picture");
    EXPECT_EQ(rec.calls[0].rot, 300);
    EXPECT_EQ(rec.calls[1].name, "autoshape");
    EXPECT_EQ(rec.calls[1].type, 1);
    EXPECT_EQ(rec.calls[1].rot, 0);
    EXPECT_EQ(rec.calls[1].p3D, nullptr);
    // The rectangle is drawn with the picture's own (dimmed) fill.
    ASSERT_NE(rec.calls[1].pFill, nullptr);
    EXPECT_EQ(static_cast<CPDFillFormat*>(rec.calls[1].pFill)->GetPDFillFormatStru().PDFillElement.Color.Color.red, 7);
    // While animating it stays a picture, live and original.
    for (uint8_t bCrude : {0, 1}) {
        SCOPED_TRACE(bCrude);
        rec.calls.clear();
        pGroup->DrawXP(nullptr, 0, bCrude, nullptr, page.Page());
        ASSERT_EQ(rec.calls.size(), 1u);
        EXPECT_EQ(rec.calls[0].name, "picture");
        EXPECT_EQ(rec.calls[0].rot, 300);
    }
}

TEST(PDShape, DisplayBoundsGrowByShadowLineRotationAndAutoshape60)
{
    PDShapePage page;
    page.Add(Shadow(4), 0x13);
    page.Add(Line(30), 0x12);
    struct Case {
        const char* name;
        uint8_t nAutoShape;
        int16_t nRotation;
        bool bShadow, bLine;
        PDSize size;
        PDRect expected;
    } const kCases[] = {
        // 1000 x 0.8660254 + 0.5 = 866.53: 866 on every side of the shadow.
        {"shadow type 4", 1, 0, true, false, {2000, 1000}, {-866, -866, 2866, 1866}},
        {"line 30", 1, 0, false, true, {2000, 1000}, {-30, -30, 2045, 1045}},
        {"autoshape 60", 60, 0, false, false, {1000, 500}, {-500, -250, 1500, 750}},
        {"square turned -900", 1, -900, false, false, {1000, 1000}, {0, 0, 1000, 1000}},
        // Corners land on v + 0.5 truncated toward zero: -249.5 gives -249.
        {"box turned 900", 1, 900, false, false, {1000, 500}, {250, -249, 750, 750}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CPDShapeAutoShape s;
        s.SetPDDocument(&page.Doc());
        s.SetPDShapeAutoShapeStru({c.nAutoShape, 0});
        s.SetShapeRotation(c.nRotation);
        s.SetShapeSize(c.size);
        if (c.bShadow) {
            s.SetShapeShadowID(0x13);
            s.SetShapeFlag(PD_SHAPE_FLAG_SHADOW);
        }
        if (c.bLine)
            s.SetShapeStrokeLineID(0x12);
        const PDRect r = s.GetDisplayBoundRect();
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
        // Computed once: a new size does not change it.
        s.SetShapeSize({5, 5});
        EXPECT_EQ(s.GetDisplayBoundRect().right, c.expected.right);
    }
    // The base shape has no type-60 growth.
    CPDShapeAutoBoxedShape b;
    b.SetShapeSize({1000, 500});
    EXPECT_EQ(b.GetDisplayBoundRect().right, 1000);
}

TEST(PDShape, DimTurnsAGradientIntoAPrivateSolidAndUnDimGivesItBack)
{
    PDShapePage page;
    auto* pFill = new CPDFillFormat;
    tagPDFillFormat f = {};
    f.FillType = PD_FILL_GRADIENT;
    pFill->SetPDFillFormatStru(f);
    page.Add(pFill, 0x11);
    page.Add(Line(10, 2), 0x12);
    CPDShapeGroup* pGroup = page.Add(new CPDShapeGroup, 0x100);
    auto* s = page.Add(new CPDShapeAutoBoxedShape, 1);
    s->SetShapeFillID(0x11);
    s->SetShapeStrokeLineID(0x12);
    ASSERT_TRUE(pGroup->AddShapeItem(Item(s, 0, 0)));
    s->Dim({200, 0, 0});
    EXPECT_TRUE(s->IsDimed());
    CPDFillFormat* pCur = s->GetCPDFillFormat(nullptr);
    ASSERT_NE(pCur, pFill);
    EXPECT_EQ(pCur->GetPDFillFormatStru().FillType, PD_FILL_COLOR);
    EXPECT_EQ(pCur->GetPDFillFormatStru().PDFillElement.Color.Transparency, 0);
    EXPECT_EQ(pCur->GetPDFillFormatStru().PDFillElement.Color.Color.red, 200);
    EXPECT_EQ(s->GetCPDStrokeLineFormat(nullptr)->GetPDStrokeLineFormatStru().FillStyle, 1);
    EXPECT_EQ(pFill->GetPDFillFormatStru().FillType, PD_FILL_GRADIENT);
    s->UnDim();
    EXPECT_FALSE(s->IsDimed());
    EXPECT_EQ(s->GetCPDFillFormat(nullptr), pFill);

    // Without memory for private copies the page's formats stay as they are.
    CPDStrokeLineFormat* pLine = s->GetCPDStrokeLineFormat(nullptr);
    const CmFailingRun run = CmCallWithAllocationsFailingAfter(0, [&] { s->Dim({200, 0, 0}); });
    EXPECT_TRUE(run.bFailed);
    EXPECT_FALSE(run.bThrown);
    EXPECT_EQ(s->GetCPDFillFormat(nullptr), pFill);
    EXPECT_EQ(pFill->GetPDFillFormatStru().FillType, PD_FILL_GRADIENT);
    EXPECT_EQ(s->GetCPDStrokeLineFormat(nullptr), pLine);
    EXPECT_EQ(pLine->GetPDStrokeLineFormatStru().FillStyle, 2);
}

TEST(PDShape, UnHideFollowsTheGroupsAfterEffect)
{
    for (uint8_t nAfter : {1, 3}) {
        SCOPED_TRACE(int(nAfter));
        PDShapePage page;
        auto* pSettings = new CPDAnimationSettings;
        tagPDAnimationSettings a = {};
        a.AfterEffect = nAfter;
        pSettings->SetPDAnimationSettingsStru(a);
        page.Add(pSettings, 0x20);
        CPDShapeGroup* pGroup = page.Add(new CPDShapeGroup, 0x100);
        PDShapeGroup g = pGroup->GetPDShapeGroupStru();
        g.AnimationSettings = 0x20;
        pGroup->SetPDShapeGroupStru(g);
        auto* s = page.Add(new CPDShapeAutoBoxedShape, 1);
        ASSERT_TRUE(pGroup->AddShapeItem(Item(s, 0, 0)));
        s->Hide();
        EXPECT_TRUE(s->IsHidden());
        s->UnHide();
        EXPECT_EQ(s->IsHidden(), nAfter == 1);
    }
}

TEST(PDShape, GeneralShapeNumbersDrawingObjectsAcrossTables)
{
    PDShapePage page;
    CPDShapeGeneral g1;
    CPDShapeGeneral g2;
    g1.SetPDDocument(&page.Doc());
    g2.SetPDDocument(&page.Doc());
    CPDShapeGeneral::s_dwGeneralShapeObjectIndex = 0;
    auto* pA = new CPDStringObject;
    const DWORD a = g1.AddDrawingObject(pA);
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(g1.GetDrawingObjectTableCount(), 1);
    // The counter is shared: the other shape's first object gets 2.
    EXPECT_EQ(g2.AddDrawingObject(new CPDStringObject), 2u);
    // A table that the object would take past 32768 bytes opens a new one.
    g1.GetDrawingObjectTableAt(0)->SetObjectTableSize(32768 - 10);
    auto* pB = new CPDStringObject;
    const DWORD b = g1.AddDrawingObject(pB);
    EXPECT_EQ(b >> 18, 1u);
    EXPECT_EQ(g1.GetDrawingObjectTableCount(), 2);
    // A drawing table is found by its place in the shape, not by a table
    // id: each keeps the id of a new table, 0xFFFF, and is stored with it.
    for (uint16_t i = 0; i < 2; ++i)
        EXPECT_EQ(g1.GetDrawingObjectTableAt(i)->GetObjectTableID(), 0xFFFF) << i;
    // Each object adds its size to its table's, so the tables fill up.
    EXPECT_EQ(g1.GetDrawingObjectTableAt(1)->GetObjectTableSize(), pB->GetSerializeSize());
    EXPECT_NE(pB->GetSerializeSize(), 0u);
    EXPECT_EQ(g1.GetDrawingObjectByID(a), pA);
    EXPECT_TRUE(g1.DeleteDrawingObjectByID(a));
    EXPECT_EQ(g1.GetDrawingObjectByID(a), nullptr);
    EXPECT_TRUE(g1.DeleteDrawingObjectByID(0x7FFFFFFF));
    // The counter stays in its 18 bits and never reaches the table bits.
    CPDShapeGeneral::s_dwGeneralShapeObjectIndex = 0x3FFFF;
    const DWORD c = g1.AddDrawingObject(new CPDStringObject);
    EXPECT_EQ(c >> 18, 1u);
    EXPECT_EQ(c & 0x3FFFF, 0u);
    // The tables read back with the shape.
    std::unique_ptr<CPDIDObject> p(PDTestReadBack(page.Doc(), g1, PD_POLICY_CURRENT));
    ASSERT_NE(p, nullptr);
    auto* pBack = static_cast<CPDShapeGeneral*>(p.get());
    ASSERT_EQ(pBack->GetDrawingObjectTableCount(), 2);
    for (uint16_t i = 0; i < 2; ++i)
        EXPECT_EQ(pBack->GetDrawingObjectTableAt(i)->GetObjectTableID(), 0xFFFF) << i;
}

TEST(PDShape, ExtendedShadowJoinsTheOutlineOfTheMovedBox)
{
    PDShapePage page(100);
    CPDShadowFormat* pShadow = page.Add(PDTestOuterShadowXML(100), 0x13);
    CPDShapeAutoBoxedShape b;
    b.SetPDDocument(&page.Doc());
    b.SetShapeSize({1000, 1000});
    b.SetShapeShadowID(0x13);
    b.SetShapeFlag(PD_SHAPE_FLAG_SHADOW);
    const PDRect r = b.GetDisplayBoundRect();
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 1100);
    EXPECT_EQ(r.bottom, 1000);
    // Another extended type leaves the box as it is.
    pShadow->GetShadowFormatStru().XMLShadow.shadowType = 0x31;
    CPDShapeAutoBoxedShape c;
    c.SetPDDocument(&page.Doc());
    c.SetShapeSize({1000, 1000});
    c.SetShapeShadowID(0x13);
    c.SetShapeFlag(PD_SHAPE_FLAG_SHADOW);
    EXPECT_EQ(c.GetDisplayBoundRect().right, 1000);
    // A freeform without extended points has no outline to join, but its
    // line still widens the rectangle once more, as for the box's corners.
    pShadow->GetShadowFormatStru().XMLShadow.shadowType = 0x30;
    page.Add(Line(30), 0x12);
    CPDShapeAutoFreeform f;
    f.SetPDDocument(&page.Doc());
    f.SetShapeSize({1000, 1000});
    f.SetShapeShadowID(0x13);
    f.SetShapeFlag(PD_SHAPE_FLAG_SHADOW);
    f.SetShapeStrokeLineID(0x12);
    const PDRect rf = f.GetDisplayBoundRect();
    EXPECT_EQ(rf.left, -60);
    EXPECT_EQ(rf.top, -60);
    EXPECT_EQ(rf.right, 1090);
    EXPECT_EQ(rf.bottom, 1090);
}

// While animating, freeforms and lines under 30 twips both ways are not
// drawn (flipped ones by their size), unless drawn crude; other kinds are.
// Each still saves its properties first.
TEST(PDShape, TinyLinesAndFreeformsVanishWhileAnimating)
{
    PDShapePage page(99);
    PDRenderRecorder rec;
    CPDShapeGroup* pGroup = AnimatedGroup(page);
    struct Case {
        const char* name;
        const char* call;
        CPDShape* pShape;
        PDSize size;
        bool bLive;
    } const kCases[] = {
        {"freeform 29 x 29", "freeform", page.Add(new CPDShapeAutoFreeform, 1), {29, 29}, false},
        {"freeform 30 x 10", "freeform", page.Add(new CPDShapeAutoFreeform, 2), {30, 10}, true},
        {"freeform flipped -40 x 5", "freeform", page.Add(new CPDShapeAutoFreeform, 3), {-40, 5}, true},
        {"polyline 29 x 29", "polyline", page.Add(new CPDShapeAutoPolyline, 4), {29, 29}, false},
        {"polyline 10 x 31", "polyline", page.Add(new CPDShapeAutoPolyline, 5), {10, 31}, true},
        {"boxed 10 x 10", "autoshape", page.Add(new CPDShapeAutoBoxedShape, 6), {10, 10}, true},
    };
    for (const Case& c : kCases) {
        c.pShape->SetShapeSize(c.size);
        ASSERT_TRUE(pGroup->AddShapeItem(Item(c.pShape, 0, 0)));
    }
    pGroup->DrawXP(nullptr, 0, 0, nullptr, page.Page());
    for (const Case& c : kCases)
        EXPECT_TRUE(c.pShape->IsPropertiesSaved()) << c.name << ": saved before the size is looked at";
    std::vector<std::string> drawn;
    for (const PDPPTCall& call : rec.calls)
        drawn.push_back(call.name + " " + std::to_string(call.size.width) + "x" + std::to_string(call.size.height));
    std::vector<std::string> want;
    for (const Case& c : kCases)
        if (c.bLive)
            want.push_back(std::string(c.call) + " " + std::to_string(c.size.width) + "x" +
                           std::to_string(c.size.height));
    EXPECT_EQ(drawn, want);
    rec.calls.clear();
    pGroup->DrawXP(nullptr, 0, 1, nullptr, page.Page());
    EXPECT_EQ(rec.calls.size(), std::size(kCases)) << "crude: every shape";
}

// Forced to show, a group draws as it was before any animation, whatever
// its target's status; every drawing saves the group's placement first.
TEST(PDShape, AForcedGroupShowsItsOriginalState)
{
    PDShapePage page(99);
    PDRenderRecorder rec;
    CPDShapeGroup* pGroup = AnimatedGroup(page);
    auto* pShape = page.Add(new CPDShapeAutoBoxedShape, 1);
    pShape->SetShapePosition({100, 0});
    pShape->SetShapeSize({100, 100});
    ASSERT_TRUE(pGroup->AddShapeItem(Item(pShape, 100, 0)));
    pGroup->Scale(2.0f, 2.0f, nullptr);
    pGroup->ResetOpacity(0.5f, nullptr);
    rec.calls.clear();
    pGroup->DrawXP(nullptr, 1, 0, nullptr, page.Page());
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].size.width, 100);

    // A group without shapes saves for itself.
    for (int nForm = 0; nForm < 3; ++nForm) {
        SCOPED_TRACE(nForm);
        CPDShapeGroup* pEmpty = page.Add(new CPDShapeGroup, 0x200 + nForm);
        PDShapeGroup e = pGroup->GetPDShapeGroupStru();
        e.Rotation = 0;
        pEmpty->SetPDShapeGroupStru(e);
        if (nForm == 0)
            pEmpty->DrawXP(nullptr, 0, nullptr, page.Page());
        else if (nForm == 1)
            pEmpty->DrawXP(nullptr, 0, 0, nullptr, page.Page());
        else
            pEmpty->DrawXP(nullptr, 0, nullptr, {}, page.Page());
        e.Rotation = 900;
        pEmpty->SetPDShapeGroupStru(e);
        EXPECT_EQ(pEmpty->GetOrgRotation(), 0);
    }
}

// While animating, lines and freeforms are placed through their drawing
// matrix, pictures turn about their middle (halves cut towards zero) and
// show through only as a bullet, and media go without formats.
TEST(PDShape, AnimatedKindsHandTheRendererTheirLiveState)
{
    PDShapePage page(99);
    PDRenderRecorder rec;
    page.Add(SolidFill({1, 2, 3}), 0x11);
    CPDShapeGroup* pGroup = AnimatedGroup(page);
    CPDParagraph paragraph;
    CPDShape* const shapes[] = {page.Add(new CPDShapeAutoFreeform, 1), page.Add(new CPDShapeAutoPolyline, 2),
                                page.Add(new CPDShapePicture, 3), page.Add(new CPDShapePicture, 4),
                                page.Add(new CPDShapeMedia, 5), page.Add(new CPDShapeAutoBoxedShape, 6)};
    static_cast<CPDShapePicture*>(shapes[3])->SetParagraph(&paragraph);
    for (CPDShape* p : shapes) {
        p->SetShapePosition({1000, 0});
        p->SetShapeSize({-101, 51});
        p->SetShapeFillID(0x11);
        ASSERT_TRUE(pGroup->AddShapeItem(Item(p, 0, 0)));
    }
    pGroup->DrawXP(nullptr, 0, 0, nullptr, page.Page());
    ASSERT_EQ(rec.calls.size(), 6u);
    // Lines, freeforms and boxes turn about their middle rounded to the
    // nearest unit.
    for (size_t i : {0, 1, 5}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rec.calls[i].cent.x, 1000 - 50);
        EXPECT_EQ(rec.calls[i].cent.y, 26);
    }
    EXPECT_TRUE(rec.calls[0].bMatrix);
    EXPECT_TRUE(rec.calls[1].bMatrix);
    EXPECT_EQ(rec.calls[2].transp, 1.0f);
    EXPECT_EQ(rec.calls[2].cent.x, 1000 - 50);
    EXPECT_EQ(rec.calls[3].transp, 0.0f);
    EXPECT_EQ(rec.calls[4].name, "media");
    EXPECT_EQ(rec.calls[4].pFill, nullptr);
    // In their original state no matrix places them.
    rec.calls.clear();
    pGroup->DrawXP(nullptr, 0, 1, nullptr, page.Page());
    ASSERT_EQ(rec.calls.size(), 6u);
    EXPECT_FALSE(rec.calls[0].bMatrix);
    EXPECT_FALSE(rec.calls[1].bMatrix);
    // Hidden the old way while the group stands still, or with none of
    // the group's parts to draw, every kind still shows its live state.
    const uint8_t nParts = pGroup->GetDrawParts();
    for (int nForm = 0; nForm < 2; ++nForm) {
        SCOPED_TRACE(nForm);
        for (CPDShape* p : shapes)
            nForm == 0 ? p->Hide() : p->UnHide();
        pGroup->SetDrawParts(nForm == 0 ? nParts : 0);
        rec.calls.clear();
        pGroup->DrawXP(nullptr, 0, 0, nullptr, page.Page());
        EXPECT_EQ(rec.calls.size(), std::size(shapes));
    }
    pGroup->SetDrawParts(nParts);
    // Made invisible, every kind still shows its original state.
    for (CPDShape* p : shapes)
        p->SetVisibility(0, nullptr);
    rec.calls.clear();
    pGroup->DrawXP(nullptr, 0, 0, nullptr, page.Page());
    EXPECT_EQ(rec.calls.size(), 0u) << "live";
    pGroup->DrawXP(nullptr, 0, 1, nullptr, page.Page());
    EXPECT_EQ(rec.calls.size(), std::size(shapes)) << "crude";
}
