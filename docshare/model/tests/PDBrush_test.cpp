// Brushes and their parts: the worked bodies and estimates, kinds without
// their part, the blend and gamma setters, damaged counts, the bitmap and
// matrix found on a page, and gradients with every part through the factory.
#include "docshare/format/data/PDDataObjects.h"
#include "docshare/object/PDDoc.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/tests/PDModelDoubles.h"

#include "base/tests/OXTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds brushes in memory, writes them and compares the bytes behind the header with hand-worked
// hex, then reads such hex back and compares objects. The write helper strips the header and the
// read helper is given a bare body, so the hex of one can be fed to the other. Parts are made with
// new and handed to their brush through a setter, which also selects the brush's kind or sets a
// flag bit; the "Existing" setters change the kind or flag alone. The later tests place objects on
// a page for lookup by id, and send full gradients through the object factory.
std::string BrushBody(CPDBrush2& b, bool* pOk = nullptr)
{
    CPDDoc doc;
    CPDMemArchive out;
    // The result is handed out, not asserted here, because one test needs a write that is refused.
    const bool bOk = b.Do_Write(out, doc);
    if (pOk)
        *pOk = bOk;
    // The header goes first; its first byte is its size.
    const DWORD nHeader = out.GetArchiveSize() ? out.GetBuffer()[0] : 0;
    return OXTestHex(out.GetBuffer() + nHeader, out.GetArchiveSize() - nHeader);
}

// The body must be used up exactly: a reader that stops early or runs on leaves Tell() different
// from the byte count, which catches a wrong field width even where the values look right.
void ReadBrush(CPDBrush2& b, const std::string& hex)
{
    std::vector<uint8_t> bytes = OXTestUnhex(hex);
    CPDMemArchive ar(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
    CPDDoc doc;
    b.Do_Read(ar, doc, static_cast<DWORD>(bytes.size()), nullptr);
    EXPECT_EQ(ar.Tell(), static_cast<int32_t>(bytes.size())) << hex;
}

// Makes a part with n identical entries that the caller owns, to be given to a gradient or held in
// a unique_ptr. The count goes in first because the two array setters take a bare pointer and have
// no other way to know the length.
CPDInterpColors* NewInterp(uint32_t n)
{
    auto* p = new CPDInterpColors;
    std::vector<tagPDColorAlpha> colours(n, tagPDColorAlpha{1, 2, 3, 4});
    std::vector<float> positions(n, 0.5f);
    p->SetCount(n);
    p->SetColors(colours.data());
    p->SetBlendPositions(positions.data());
    return p;
}

} // namespace

TEST(PDBrush, SolidHatchTextureBodies)
{
    CPDBrush2 solid;
    solid.SetColor({1, 2, 3, 4});
    // One byte of kind, 00, and then the four colour bytes in order.
    EXPECT_EQ(BrushBody(solid), "0001020304");
    // The estimate is the 5 body bytes plus 12 for the header. The texture brush below follows the
    // same sum: 11 + 12 = 23.
    EXPECT_EQ(solid.GetSerializeSize(), 17u);
    EXPECT_EQ(solid.GetBytesUsedByObjectSize(), 1);

    CPDBrush2 hatch;
    auto* pHatch = new CPDHatchBrush;
    pHatch->SetStyle(5);
    pHatch->SetForeColor({9, 8, 7, 6});
    pHatch->SetBackColor({1, 1, 1, 1});
    hatch.SetHatchBrush(pHatch);
    // Kind 01, style 05, then the fore colour and the back colour at four bytes each.
    EXPECT_EQ(BrushBody(hatch), "01050908070601010101");
    CPDBrush2 hatchBack;
    ReadBrush(hatchBack, "01050908070601010101");
    EXPECT_TRUE(hatchBack.Compare(&hatch));

    CPDBrush2 texture;
    // The part is told its brush when it is made, but the brush holds it only after
    // SetTextureBrush.
    auto* pTexture = new CPDTextureBrush(&texture);
    pTexture->SetBitmapID(7);
    pTexture->SetTransformID(PD_NO_OBJECT);
    EXPECT_FALSE(pTexture->IsThereTransform());
    texture.SetTextureBrush(pTexture);
    // Fourteen hex digits are 7 bytes: kind, a two-byte flag and the bitmap id. PD_NO_OBJECT as
    // matrix id means the four bytes of that id are left out.
    EXPECT_EQ(BrushBody(texture).size(), 14u);
    pTexture->SetTransformID(9);
    // With a matrix id the flag becomes 1, written low byte first as 0100, and the id 9 follows
    // the bitmap id 7.
    EXPECT_EQ(BrushBody(texture), "02" "0100" "07000000" "09000000");
    EXPECT_EQ(texture.GetSerializeSize(), 23u);

    // Both parts held, kind 2: only the texture part goes out; a read
    // replaces both.
    texture.SetHatchBrush(new CPDHatchBrush);
    // Setting the hatch part moved the kind to hatch; this turns it back to texture without
    // touching either part.
    texture.SetTextureBrushExisting();
    EXPECT_EQ(BrushBody(texture), "02" "0100" "07000000" "09000000");
    ReadBrush(texture, "0001020304");
    EXPECT_EQ(texture.GetHatchBrush(), nullptr);
    EXPECT_EQ(texture.GetTextureBrush(), nullptr);
    // A brush read as another kind keeps the colour it held.
    ReadBrush(texture, "01050908070601010101");
    // The colour comes from the solid body read two steps earlier, as the hatch body has no such
    // field.
    EXPECT_EQ(OXTestHex(&texture.GetColor(), sizeof(tagPDColorAlpha)), "01020304");

    // Equal hatch brushes holding different texture parts compare equal.
    hatchBack.SetTextureBrush(new CPDTextureBrush(&hatchBack));
    // Needed because SetTextureBrush has just changed the kind. Back at hatch, the comparison
    // looks at the hatch parts and passes over the extra texture part.
    hatchBack.SetHatchBrushExisting();
    EXPECT_TRUE(hatchBack.Compare(&hatch));

    CPDBrush2 k7;
    k7.SetType(7);
    // A kind with no part is written as its kind byte alone, and reading that one byte gives an
    // equal brush.
    EXPECT_EQ(BrushBody(k7), "07");
    CPDBrush2 k7Back;
    ReadBrush(k7Back, "07");
    EXPECT_TRUE(k7Back.Compare(&k7));
    EXPECT_FALSE(k7.Compare(nullptr));
}

TEST(PDBrush, KindWithoutItsPartIsRefused)
{
    PDTestUseHome();
    CPDBrush2 brush;
    // Announces a linear gradient while no such part is held, which the write must report as a
    // failure.
    brush.SetLinearGradientBrushExisting();
    bool bOk = true;
    BrushBody(brush, &bOk);
    EXPECT_FALSE(bOk);
    // The trace is searched in hex digits, so the expected message is converted to the same form
    // first.
    EXPECT_NE(PDTestModuleTrace().find(OXTestHex(kPDBrushWithoutPart, strlen(kPDBrushWithoutPart))), std::string::npos);
}

TEST(PDBrush, GradientFlagSetters)
{
    // The setters add their bits by an or and never clear one; null
    // changes nothing. Blends: linear 2, 4, 6; path 4, 8, 12.
    using Set = std::function<void(CPDGradientBase&)>;
    // A new part is made on each call, since every step runs once for the linear and once for the
    // path gradient and the two must not share one part.
    const Set triangular = [](CPDGradientBase& g) { g.SetTriangularShapeBlend(new CPDScaleColors); };
    const Set bell = [](CPDGradientBase& g) { g.SetBellShapeBlend(new CPDScaleColors); };
    struct Case {
        const char* name;
        std::vector<Set> steps;
        uint8_t nLinear, nPath;
    } const kCases[] = {
        {"triangular then bell", {triangular, bell}, 2 | 4, 4 | 8},
        {"a null bell changes nothing", {bell, [](CPDGradientBase& g) { g.SetBellShapeBlend(nullptr); }}, 2, 4},
        {"factors", {[](CPDGradientBase& g) { g.SetFactorsBlend(new CPDFactorsBlend); }}, 6, 12},
        {"existing bell and triangular", {[](CPDGradientBase& g) { g.SetBellShapeBlendExisting(); },
                                          [](CPDGradientBase& g) { g.SetTriangularShapeBlendExisting(); }},
         2 | 4, 4 | 8},
        {"gamma stays on", {[](CPDGradientBase& g) { g.SetGammaCorrection(1); },
                            [](CPDGradientBase& g) { g.SetGammaCorrection(0); }}, 16, 16},
        {"a null interpolation part changes nothing",
         {[](CPDGradientBase& g) { g.SetInterpColors(NewInterp(2)); },
          [](CPDGradientBase& g) { g.SetInterpColors(nullptr); }}, 1, 1},
    };
    // For the first case the linear flag goes 0, 4, 6 and the path flag 0, 8, 12: triangular
    // brings 4 or 8, bell 2 or 4.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CPDLinearGradientBrush linear;
        CPDPathGradientBrush path;
        for (const Set& step : c.steps) {
            step(linear);
            step(path);
        }
        EXPECT_EQ(linear.GetFlag(), c.nLinear);
        EXPECT_EQ(path.GetFlag(), c.nPath);
    }
    CPDLinearGradientBrush linear;
    triangular(linear);
    bell(linear);
    // Bell and triangular together give 2 | 4 = 6, the very value of a factors blend, so the type
    // reads as factors though no factors part was set.
    EXPECT_EQ(linear.GetBlendType(), PD_BLEND_FACTORS);
    CPDPathGradientBrush path;
    path.SetScaleColors(new CPDScaleColors);
    // Null neither drops the part nor takes back its flag bit.
    path.SetScaleColors(nullptr);
    EXPECT_TRUE(path.IsThereScaleColors());
    ASSERT_EQ(path.GetPath(), nullptr);
    auto* pPath = new CPDGraphicsPath;
    path.SetPath(pPath);
    path.SetPath(nullptr);
    // A null path leaves the held one in place, so a path can be replaced but not removed through
    // this setter.
    EXPECT_EQ(path.GetPath(), pPath);
    // Path parts differing only in their factor blends compare equal.
    CPDPathGradientBrush factors1, factors2;
    auto* pFactors = new CPDFactorsBlend;
    const float fHalf = 0.5f;
    pFactors->SetBlendCount(1);
    pFactors->SetBlendFactors(&fHalf);
    pFactors->SetBlendPositions(&fHalf);
    factors1.SetFactorsBlend(pFactors);
    factors2.SetFactorsBlend(new CPDFactorsBlend);
    EXPECT_TRUE(factors1.Compare(&factors2));
    // Without a path the estimate counts the empty path written in its place:
    // flag, wrap, centre, colour, count and the path's flag.
    CPDPathGradientBrush bare;
    EXPECT_EQ(bare.GetSerializeSize(), 2u + CPDPoint::Estimate(0, 0) + 4 + CPDUInt32::Estimate(0u) + 1);

    // Flag 0: flag, wrap mode, two points, two colours and nothing more.
    CPDDoc doc;
    CPDLinearGradientBrush plain;
    plain.SetStartPoint({1, 1});
    plain.SetEndPoint({2, 2});
    CPDMemArchive ar;
    plain.SerializeToArchive(ar, doc);
    // Fourteen bytes: 00 flag, 00 wrap mode, 0100 for the point {1, 1}, 0200 for {2, 2}, and eight
    // zero bytes for the two unset colours. The second byte of a point is y less x, hence 0 for
    // both.
    EXPECT_EQ(OXTestHex(ar.GetBuffer(), ar.GetArchiveSize()), "0000010002000000000000000000");

    // Announced but not held: not announced in what is written.
    plain.SetFactorsBlendExisting();
    plain.SetInterpColorsExisting();
    CPDMemArchive ar2;
    plain.SerializeToArchive(ar2, doc);
    // The first byte is the flag. It is worked out from the parts held at the time of writing;
    // otherwise a reader would look for parts that never follow.
    EXPECT_EQ(ar2.GetBuffer()[0], 0);
    CPDPathGradientBrush scales;
    scales.SetScaleColorsExisting();
    CPDMemArchive arPath;
    scales.SerializeToArchive(arPath, doc);
    EXPECT_EQ(arPath.GetBuffer()[0], 0);
    // Colours without their positions: no entries, so a count of 0.
    CPDInterpColors half;
    const tagPDColorAlpha colour = {1, 2, 3, 4};
    half.SetCount(1);
    half.SetColors(&colour);
    CPDMemArchive arHalf;
    half.SerializeToArchive(arHalf, doc);
    EXPECT_EQ(OXTestHex(arHalf.GetBuffer(), arHalf.GetArchiveSize()), "00");
    CPDLinearGradientBrush other;
    other.SetFactorsBlendExisting();
    other.SetInterpColorsExisting();
    other.SetStartPoint({1, 1});
    other.SetEndPoint({2, 2});
    // Both sides carry the same announcements without parts and the same two points, so the
    // comparison has to cope with missing parts on both sides.
    EXPECT_TRUE(other.Compare(&plain));

    // 257 and 1 share their low byte (257 = 256 + 1), so a comparison that cut the count to one
    // byte would take these two for equal; their first entries are alike as well.
    std::unique_ptr<CPDInterpColors> one(NewInterp(1)), many(NewInterp(257));
    EXPECT_FALSE(one->Compare(many.get()));
    std::unique_ptr<CPDInterpColors> oneAgain(NewInterp(1));
    EXPECT_TRUE(one->Compare(oneAgain.get()));
}

TEST(PDBrush, DamagedCountsReadEmpty)
{
    CPDDoc doc;
    // The last body is the easiest to follow: 0a announces 10 entries, but only four bytes remain,
    // far too few for ten colours or ten floats. The count must then fall to 0 with no array held,
    // not stay at 10 over a short one.
    for (const char* hex : {"fffffffff0", "8f80808000", "0a01020304"}) {
        std::vector<uint8_t> bytes = OXTestUnhex(hex);
        CPDMemArchive ar(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
        CPDInterpColors interp;
        interp.SerializeFromArchive(ar, doc);
        EXPECT_EQ(interp.GetCount(), 0u) << hex;
        EXPECT_EQ(interp.GetColors(), nullptr) << hex;
        CPDMemArchive ar2(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
        CPDFactorsBlend factors;
        factors.SerializeFromArchive(ar2, doc);
        EXPECT_EQ(factors.GetBlendCount(), 0u) << hex;
    }
    // A path gradient read with no surround colours holds none.
    CPDBrush2 brush;
    ReadBrush(brush, "03" "0000" "0000" "00000000" "00" "0000");
    ASSERT_NE(brush.GetPathGradientBrush(), nullptr);
    EXPECT_EQ(brush.GetPathGradientBrush()->GetSurroundColors(), nullptr);
    // The two closing bytes describe an empty path, which still yields a path object.
    EXPECT_NE(brush.GetPathGradientBrush()->GetPath(), nullptr);
}

TEST(PDBrush, TextureFindsItsBitmapOnThePage)
{
    PDTestUseHome();
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    CPDWbPage page(pDoc.get());
    CPDBitmap2 bitmap;
    bitmap.SetObjectID(0x44);
    CPDMatrix matrix;
    matrix.SetObjectID(0x45);
    PDTestPageAdd(&page, &bitmap);
    PDTestPageAdd(&page, &matrix);

    CPDBrush2 brush;
    auto* pTexture = new CPDTextureBrush(&brush);
    brush.SetTextureBrush(pTexture);
    pTexture->SetBitmapID(0x44);
    // The page is the only place to search here, since neither the part nor its brush was given a
    // document.
    EXPECT_EQ(pTexture->GetBitmap(nullptr), nullptr);  // no document, no page
    EXPECT_EQ(pTexture->GetTransform(&page), nullptr); // no matrix announced
    pTexture->SetTransformID(0x44);                    // the id of a bitmap
    // The id is found on the page but belongs to a bitmap, so matching the id alone is not enough.
    EXPECT_EQ(pTexture->GetTransform(&page), nullptr);
    EXPECT_EQ(pTexture->GetBitmap(&page), &bitmap);
    pTexture->SetTransformID(0x45);
    EXPECT_EQ(pTexture->GetTransform(&page), &matrix);
    // A pen looks its brush and matrix up by id and type too.
    CPDPen2 pen;
    pen.SetStyle(1);
    pen.SetBrushID(0x44);  // the id of a bitmap
    EXPECT_EQ(pen.GetBrush(&page), nullptr);
    pen.SetTransformID(0x44);
    EXPECT_EQ(pen.GetTransform(&page), nullptr);
    pen.SetTransformID(0x45);
    EXPECT_EQ(pen.GetTransform(&page), &matrix);
    // The bitmap and the matrix are locals declared after the page and die before it. They must be
    // taken off first, or the page would be left holding pointers to dead objects. The checks
    // above are EXPECTs, so a failing one still reaches this line.
    PDTestPageClear(&page);
}

TEST(PDBrush, GradientsThroughTheFactory)
{
    PDTestUseHome();
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));

    CPDBrush2 linearBrush;
    linearBrush.SetPDDocument(pDoc.get());
    auto* pLinear = new CPDLinearGradientBrush(&linearBrush);
    pLinear->SetWrapMode(3);
    pLinear->SetStartPoint({-500, 20});
    pLinear->SetEndPoint({9000, -20});
    pLinear->SetStartColor({255, 0, 0, 255});
    pLinear->SetEndColor({0, 0, 255, 128});
    // Interpolation adds 1 to the flag, factors 6 and gamma 16, so several optional parts stand in
    // one record and must be read in the order they were written.
    pLinear->SetInterpColors(NewInterp(3));
    auto* pFactors = new CPDFactorsBlend;
    const float f[] = {0.0f, 0.5f, 1.0f};
    pFactors->SetBlendCount(3);
    pFactors->SetBlendFactors(f);
    pFactors->SetBlendPositions(f);
    pLinear->SetFactorsBlend(pFactors);
    pLinear->SetGammaCorrection(1);
    pLinear->SetTransformID(0x1234);
    // The brush takes over the filled part here and also becomes a linear gradient by this call;
    // before it, the write would have produced a solid brush.
    linearBrush.SetLinearGradientBrush(pLinear);
    std::unique_ptr<CPDIDObject> p(PDTestReadBack(*pDoc, linearBrush, PD_POLICY_CURRENT));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->Compare(&linearBrush));

    CPDBrush2 pathBrush;
    pathBrush.SetPDDocument(pDoc.get());
    auto* pPathGrad = new CPDPathGradientBrush(&pathBrush);
    const tagPDColorAlpha surround[] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    pPathGrad->SetSurroundColors(3, surround);
    auto* pPath = new CPDGraphicsPath;
    auto* pData = new CPDPathData;
    const tagPDPoint pts[] = {{0, 0}, {100, 0}, {50, 80}};
    const uint8_t types[] = {0, 1, 0x81};
    pData->SetPoints(3, pts, types);
    pPath->SetPathData(pData);
    pPathGrad->SetPath(pPath);

    // Three colours, no parts, no matrix: the count byte, twelve colour
    // bytes and the path follow the centre.
    CPDDoc doc;
    CPDMemArchive body;
    pPathGrad->SerializeToArchive(body, doc);
    // The count sits at offset 8: flag and wrap mode take 1 byte each, the centre {0, 0} takes 2
    // and the centre colour 4. The 13 bytes compared are 1 + 3 * 4.
    EXPECT_EQ(OXTestHex(body.GetBuffer() + 8, 13), "03" "01020304" "05060708" "090a0b0c");
    // The estimate counts the one-byte centre values and count as two bytes each.
    EXPECT_EQ(pPathGrad->GetSerializeSize(), body.GetArchiveSize() + 3);

    // The optional parts are added only now, because the byte check above relies on a body without
    // them.
    pPathGrad->SetInterpColors(NewInterp(2));
    auto* pScales = new CPDScaleColors;
    pScales->SetXScaleFactors(0.25f);
    pPathGrad->SetScaleColors(pScales);
    pPathGrad->SetBellShapeBlend(new CPDScaleColors);
    pPathGrad->SetTransformID(0x99);
    pathBrush.SetPathGradientBrush(pPathGrad);
    std::unique_ptr<CPDIDObject> q(PDTestReadBack(*pDoc, pathBrush, PD_POLICY_CURRENT));
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(q->Compare(&pathBrush));
    // pBack is borrowed from the brush that q owns and must not be deleted.
    auto* pBack = static_cast<CPDBrush2*>(q.get())->GetPathGradientBrush();
    ASSERT_NE(pBack, nullptr);
    ASSERT_NE(pBack->GetScaleColors(), nullptr);
    // 0.25 is exact in binary, so the float can be compared without a tolerance.
    EXPECT_EQ(pBack->GetScaleColors()->GetXScaleFactors(), 0.25f);
    EXPECT_TRUE(pBack->IsThereBellShapeBlend());
    EXPECT_EQ(pBack->GetTransformID(), 0x99u);
}
