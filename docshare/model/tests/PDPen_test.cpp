// Pens and their parts: the worked bodies and estimates, caps, dashes and
// compounds, the comparison rules, dropped parts, and a pen with every part
// through the factory, its brush and matrix found on a page.
#include "docshare/format/data/PDDataObjects.h"
#include "docshare/object/PDDoc.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/tests/PDModelDoubles.h"

#include "base/tests/OXTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <cmath>
#include <string>
#include <vector>

namespace {

template <typename T>
std::string PartHex(T& part)
{
    CPDDoc doc;
    CPDMemArchive out;
    part.SerializeToArchive(out, doc);
    return OXTestHex(out.GetBuffer(), out.GetArchiveSize());
}

std::string PenBody(CPDPen2& pen)
{
    CPDDoc doc;
    CPDMemArchive out;
    EXPECT_TRUE(pen.Do_Write(out, doc));
    // The header goes first; its first byte is its size.
    const DWORD nHeader = out.GetArchiveSize() ? out.GetBuffer()[0] : 0;
    return OXTestHex(out.GetBuffer() + nHeader, out.GetArchiveSize() - nHeader);
}

CPDPen2* FullPen(CPDDocument* pDoc)
{
    auto* pPen = new CPDPen2;
    pPen->SetPDDocument(pDoc);
    pPen->SetStyle(1);
    pPen->SetBrushID(0x21);
    pPen->SetWidth(-70000);
    pPen->SetMeterLimit(250.0f);
    auto* pCap = new CPDLineCap;
    auto* pStart = new CPDCustomLineCap;
    auto* pArrow = new CPDArrowCap;
    pArrow->SetFillState(1);
    pArrow->SetWidth(40);
    pStart->SetArrowCap(pArrow);
    pCap->SetStartCustomCap(pStart);
    auto* pEnd = new CPDCustomLineCap;
    auto* pPathCap = new CPDPathCap;
    auto* pPath = new CPDGraphicsPath;
    auto* pData = new CPDPathData;
    const tagPDPoint pts[] = {{0, 0}, {5, 5}};
    const uint8_t types[] = {0, 1};
    pData->SetPoints(2, pts, types);
    pPath->SetPathData(pData);
    pPathCap->SetFillOrStrokePath(pPath, false);
    pEnd->SetPathCap(pPathCap);
    pCap->SetEndCustomCap(pEnd);
    pPen->SetLineCap(pCap);
    auto* pDash = new CPDDash;
    auto* pCustom = new CPDCustomDash;
    const float pattern[] = {3.0f, 1.0f, 0.5f};
    pCustom->SetPatterns(3, pattern);
    pDash->SetCustomDash(pCustom);
    pDash->SetCapStyle(2);
    pPen->SetLineDash(pDash);
    auto* pCompound = new CPDCompound;
    const float positions[] = {0.0f, 0.25f, 0.75f, 1.0f};
    pCompound->SetCompounds(4, positions);
    pPen->SetLineCompound(pCompound);
    pPen->SetTransformID(0x22);
    return pPen;
}

} // namespace

TEST(PDPen, WorkedBodies)
{
    CPDPen2 pen;
    pen.SetWidth(20);
    pen.SetMeterLimit(1000.0f);
    pen.SetColor({255, 0, 0, 255});
    EXPECT_EQ(PenBody(pen), "000000001400007a44ff0000ff");
    EXPECT_EQ(pen.GetSerializeSize(), 26u);
    EXPECT_EQ(pen.GetColor().alpha, 255);

    CPDDash dash;
    auto* pCustom = new CPDCustomDash;
    const float pattern[] = {3.0f, 1.0f};
    pCustom->SetPatterns(2, pattern);
    dash.SetCustomDash(pCustom);
    EXPECT_EQ(PartHex(dash), "0f000200004040" "0000803f");

    CPDLineCap cap;
    cap.SetStartCustomCap(new CPDCustomLineCap);
    EXPECT_EQ(PartHex(cap).substr(0, 4), "ff00");
    EXPECT_EQ(PartHex(cap), "ff00" "00000000" "00000000" "00000000");

    // 300 values: written, sized and read whole.
    std::vector<float> many(300);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = static_cast<float>(i) / 7.0f;
    CPDCompound compound;
    compound.SetCompounds(300, many.data());
    const std::vector<uint8_t> bytes = OXTestUnhex(PartHex(compound));
    EXPECT_EQ(bytes.size(), 2u + 1200u);
    EXPECT_EQ(compound.GetSerializeSize(), bytes.size());
    CPDMemArchive in(const_cast<uint8_t*>(bytes.data()), static_cast<DWORD>(bytes.size()), 0);
    CPDDoc doc;
    CPDCompound back;
    back.SerializeFromArchive(in, doc);
    EXPECT_TRUE(back.Compare(&compound));
}

TEST(PDPen, ComparisonRulesAndDroppedParts)
{
    CPDArrowCap a, b;
    a.SetWidth(1);
    b.SetWidth(2);
    EXPECT_TRUE(a.Compare(&b));
    b.SetFillState(1);
    EXPECT_FALSE(a.Compare(&b));

    CPDCustomDash d1, d2;
    const float v[] = {1.0f, 2.0f, 3.0f};
    d1.SetPatterns(3, v);
    d2.SetPatterns(3, v);
    EXPECT_TRUE(d1.Compare(&d2));
    CPDCustomDash empty;
    EXPECT_FALSE(empty.Compare(&d1));
    // Values compare as numbers: a negative zero equals zero, a NaN nothing.
    struct FloatCase {
        float a, b;
        bool bEqual;
    } const kFloatCases[] = {
        {0.0f, -0.0f, true},
        {std::nanf(""), std::nanf(""), false},
        {1.0f, 1.5f, false},
    };
    for (const FloatCase& c : kFloatCases) {
        CPDCompound x, y;
        x.SetCompounds(1, &c.a);
        y.SetCompounds(1, &c.b);
        EXPECT_EQ(x.Compare(&y), c.bEqual) << c.a << " " << c.b;
    }

    CPDPen2 pen;
    EXPECT_EQ(pen.GetBrush(nullptr), nullptr);
    pen.SetBrushID(PD_NO_OBJECT);
    EXPECT_EQ(pen.GetBrushID(), PD_NO_OBJECT);
    // A null part replaces the one held; the flag bit stays.
    pen.SetLineCap(new CPDLineCap);
    pen.SetLineDash(new CPDDash);
    pen.SetLineCompound(new CPDCompound);
    pen.SetLineCap(nullptr);
    pen.SetLineDash(nullptr);
    pen.SetLineCompound(nullptr);
    EXPECT_TRUE(pen.IsThereLineCap() && pen.IsThereDash() && pen.IsThereCompound());
    EXPECT_TRUE(!pen.GetLineCap() && !pen.GetLineDash() && !pen.GetLineCompound());
    EXPECT_FALSE(pen.Compare(nullptr));
    // An object of the pen's type that is no pen is another object.
    CPDUnknownObject notAPen;
    notAPen.SetObjectType(pen.GetObjectType());
    EXPECT_FALSE(pen.Compare(&notAPen));

    // Parts announced but not held add nothing to the estimates.
    CPDLineCap caps;
    caps.SetStartCapStyle(PD_CAP_CUSTOM);
    caps.SetEndCapStyle(PD_CAP_CUSTOM);
    EXPECT_EQ(caps.GetSerializeSize(), 2u);
    CPDCustomLineCap custom;
    EXPECT_EQ(custom.GetSerializeSize(), 8u);
    // Custom caps held count whatever the styles say.
    caps.SetStartCustomCap(new CPDCustomLineCap);
    caps.SetStartCapStyle(0);
    caps.SetEndCapStyle(0);
    EXPECT_EQ(caps.GetSerializeSize(), 2u + 8u);
    CPDPathCap pathCap;
    EXPECT_EQ(pathCap.GetSerializeSize(), 1u + CPDInt32::Estimate(0));
    // A new path cap is not a fill path: holding it marks the stroke bit.
    EXPECT_FALSE(pathCap.IsFillPath());
    CPDCustomLineCap stroked;
    stroked.SetPathCap(new CPDPathCap);
    bool bFill = true;
    stroked.GetPathCap(bFill);
    EXPECT_FALSE(bFill);
    CPDDash dash;
    dash.SetDashStyle(PD_DASH_CUSTOM);
    EXPECT_EQ(dash.GetSerializeSize(), 1u + CPDInt32::Estimate(0));

    // A damaged count reads as an empty list.
    for (const char* hex : {"fffffffff0", "8f80808000", "0a00000000"}) {
        std::vector<uint8_t> bytes = OXTestUnhex(hex);
        CPDMemArchive in(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
        CPDDoc doc;
        CPDCustomDash dash;
        dash.SerializeFromArchive(in, doc);
        EXPECT_EQ(dash.GetPatternsCount(), 0u) << hex;
        EXPECT_EQ(dash.GetPatterns(), nullptr) << hex;
    }
}

TEST(PDPen, EveryPartThroughTheFactory)
{
    PDTestUseHome();
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    std::unique_ptr<CPDPen2> pPen(FullPen(pDoc.get()));
    std::unique_ptr<CPDIDObject> p(PDTestReadBack(*pDoc, *pPen, PD_POLICY_CURRENT));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->Compare(pPen.get()));
    auto* pBack = static_cast<CPDPen2*>(p.get());
    bool bFill = true;
    ASSERT_NE(pBack->GetLineCap()->GetEndCustomCap(), nullptr);
    ASSERT_NE(pBack->GetLineCap()->GetEndCustomCap()->GetPathCap(bFill), nullptr);
    EXPECT_FALSE(bFill);
    {
        // A fill path read back: the flag tells it, the path cap read holds only its path.
        CPDCustomLineCap filled;
        auto* pFilledCap = new CPDPathCap;
        pFilledCap->SetFillOrStrokePath(new CPDGraphicsPath, true);
        filled.SetPathCap(pFilledCap);
        const std::vector<uint8_t> bytes = OXTestUnhex(PartHex(filled));
        CPDMemArchive in(const_cast<uint8_t*>(bytes.data()), static_cast<DWORD>(bytes.size()), 0);
        CPDDoc doc;
        CPDCustomLineCap read;
        read.SerializeFromArchive(in, doc);
        bool bReadFill = false;
        ASSERT_NE(read.GetPathCap(bReadFill), nullptr);
        EXPECT_TRUE(bReadFill);
        EXPECT_FALSE(read.GetPathCap(bReadFill)->IsFillPath());
    }
    EXPECT_EQ(pBack->GetLineDash()->GetCapStyle(), 2);
    EXPECT_EQ(pBack->GetWidth(), -70000);

    // The brush and matrix behind the ids come from the page; the brush's
    // contents do not enter the comparison.
    CPDWbPage page(pDoc.get());
    CPDBrush2 brush;
    brush.SetObjectID(0x21);
    CPDMatrix matrix;
    matrix.SetObjectID(0x22);
    PDTestPageAdd(&page, &brush);
    PDTestPageAdd(&page, &matrix);
    EXPECT_EQ(pBack->GetBrush(&page), &brush);
    EXPECT_EQ(pBack->GetTransform(&page), &matrix);
    PDTestPageClear(&page);
    std::unique_ptr<CPDPen2> pOther(FullPen(pDoc.get()));
    EXPECT_TRUE(pOther->Compare(pBack));
    pOther->GetLineDash()->GetCustomDash()->SetPatterns(0, nullptr);
    EXPECT_FALSE(pOther->Compare(pBack));
}
