// Vectors: the worked line body and estimate, the text and unknown kinds,
// every kind read back equal (seeded), and a kind without its primitive.
#include "docshare/format/data/PDDataObjects.h"
#include "docshare/object/PDDoc.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDText.h"
#include "docshare/model/tests/PDModelDoubles.h"

#include "base/tests/OXTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

std::string VectorBody(CPDVector& v)
{
    CPDDoc doc;
    CPDMemArchive out;
    // An empty archive has no size byte to read, so a failed write yields an empty string and a
    // mismatch.
    EXPECT_TRUE(v.Do_Write(out, doc));
    // The header goes first; its first byte is its size.
    const DWORD nHeader = out.GetArchiveSize() ? out.GetBuffer()[0] : 0;
    return OXTestHex(out.GetBuffer() + nHeader, out.GetArchiveSize() - nHeader);
}

// Takes a body without its header, so the byte count is passed as the length. The position check
// then catches a reader that stops early or runs past the body.
void ReadVector(CPDVector& v, const std::string& hex)
{
    std::vector<uint8_t> bytes = OXTestUnhex(hex);
    CPDMemArchive ar(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
    // A bare document makes no text runs of its own.
    CPDDoc doc;
    v.Do_Read(ar, doc, static_cast<DWORD>(bytes.size()), nullptr);
    EXPECT_EQ(ar.Tell(), static_cast<int32_t>(bytes.size())) << hex;
}

} // namespace

TEST(PDVector, LineTextAndUnknownKinds)
{
    CPDVector line;
    auto* pLine = new CPDLine;
    pLine->SetLine({{{100, 100}, {200, 150}}});
    line.SetLine(pLine);
    // Flag 0 and kind 6 come first, then each coordinate as its difference from the one before:
    // 100, 0, 100, -50. Differences of 100 need two bytes (8064), while 0 and -50 fit in one (00,
    // 4e).
    EXPECT_EQ(VectorBody(line), "0006806400806" "44e");
    // The estimate is not the packed size: the body takes 8 bytes, and 22 is the 14 of a vector
    // holding nothing plus 8 for the line.
    EXPECT_EQ(line.GetSerializeSize(), 22u);
    CPDVector back;
    ReadVector(back, "00068064008064" "4e");
    EXPECT_TRUE(back.IsThereLine());
    EXPECT_TRUE(back.Compare(&line));
    // Setting the primitive held again keeps it.
    line.SetLine(pLine);
    EXPECT_EQ(line.GetLine(), pLine);
    EXPECT_EQ(VectorBody(line), "0006806400806" "44e");

    CPDVector text;
    CPDText* pRun = new CPDText;
    text.SetText(pRun);
    EXPECT_EQ(text.GetText(), pRun);
    // Only flag and kind are written; the run itself is not part of the body, and reading makes a
    // new one.
    EXPECT_EQ(VectorBody(text), "000d");
    CPDVector textBack;
    ReadVector(textBack, "000d");
    EXPECT_TRUE(textBack.IsThereText());
    EXPECT_NE(textBack.GetText(), nullptr);
    EXPECT_FALSE(textBack.Compare(&text));
    // A text vector is not equal even to itself, so Compare cannot check this kind.
    EXPECT_FALSE(text.Compare(&text));

    CPDVector k14, other14;
    // A kind with no primitive is just its two bytes, flag then kind, and equality rests on those.
    k14.SetType(14);
    k14.SetFlag(3);
    other14.SetType(14);
    EXPECT_EQ(VectorBody(k14), "030e");
    EXPECT_FALSE(k14.Compare(&other14));
    other14.SetFlag(3);
    EXPECT_TRUE(k14.Compare(&other14));
    CPDVector k14Back;
    ReadVector(k14Back, "030e");
    EXPECT_TRUE(k14Back.Compare(&k14));

    // A new vector is an arc without one: it writes an empty arc, and its
    // estimate counts nothing held.
    CPDVector fresh;
    EXPECT_TRUE(fresh.IsThereArc());
    EXPECT_EQ(fresh.GetSerializeSize(), 14u);
    const std::string hex = VectorBody(fresh);
    // 2 + 4 + 8 bytes make 14, here the same as the estimate.
    EXPECT_EQ(hex, "0000" "00000000" "0000000000000000");
    CPDVector freshBack;
    ReadVector(freshBack, hex);
    EXPECT_NE(freshBack.GetArc(), nullptr);
    // Reading creates the arc that the source never had, so this round trip does not compare
    // equal.
    EXPECT_FALSE(freshBack.Compare(&fresh));
    EXPECT_FALSE(line.Compare(nullptr));
}

TEST(PDVector, EveryKindThroughTheFactory)
{
    PDTestUseHome();
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    // The fixed seed repeats the same values on each run. An added or removed draw shifts all
    // values after it.
    std::mt19937 rng(41);
    // The remainder is 0 to 20000, giving -10000 to 10000. The cast comes before the subtraction
    // because rng() is unsigned.
    auto c = [&]() { return static_cast<int32_t>(rng() % 20001) - 10000; };
    // Seven points suit chained Béziers: a start point plus three for each of two curves.
    std::vector<tagPDPoint> pts(7);
    for (auto& p : pts)
        p = {c(), c()};
    const uint32_t n = static_cast<uint32_t>(pts.size());
    // Stops before text, which would fail the comparison at the end of the loop.
    for (uint8_t kind = 0; kind < PD_VEC_TEXT; ++kind) {
        SCOPED_TRACE(static_cast<int>(kind));
        CPDVector v;
        v.SetPDDocument(pDoc.get());
        v.SetFlag(static_cast<uint8_t>(rng()));
        // Braces evaluate left to right, so the draws have a fixed order. The edges are not
        // sorted, so reversed rectangles must survive too.
        const tagPDRect rc = {c(), c(), c(), c()};
        switch (kind) {
        case PD_VEC_ARC: { auto* p = new CPDArc2; p->SetArc({rc, 30.0f, 120.0f}); v.SetArc(p); break; }
        case PD_VEC_BEZIER: { auto* p = new CPDBezier; p->SetBezier({{pts[0], pts[1], pts[2], pts[3]}}); v.SetBezier(p); break; }
        case PD_VEC_BEZIERS: { auto* p = new CPDBeziers; p->SetPoints(n, pts.data()); v.SetBeziers(p); break; }
        case PD_VEC_CLOSED_CURVE: { auto* p = new CPDClosedCurve; p->SetPoints(n, pts.data()); p->SetTension(0.5f); v.SetClosedCurve(p); break; }
        // Offset 1 plus 4 segments ends at point 5, inside the seven points.
        case PD_VEC_CURVE: { auto* p = new CPDCurve; p->SetPoints(n, pts.data()); p->SetOffset(1); p->SetSegmentsNum(4); v.SetCurve(p); break; }
        case PD_VEC_ELLIPSE: { auto* p = new CPDEllipse; p->SetRect(rc); v.SetEllipse(p); break; }
        case PD_VEC_LINE: { auto* p = new CPDLine; p->SetLine({{pts[0], pts[1]}}); v.SetLine(p); break; }
        case PD_VEC_LINES: { auto* p = new CPDLines; p->SetPoints(n, pts.data()); v.SetLines(p); break; }
        case PD_VEC_PATH: {
            auto* pData = new CPDPathData;
            // One type byte for each point, as both arrays are passed with the same count n.
            std::vector<uint8_t> types(n, 1);
            types[0] = 0;
            pData->SetPoints(n, pts.data(), types.data());
            auto* p = new CPDGraphicsPath;
            // The seed settles which of the two encodings is used, so a run covers one of them.
            p->SetEncodingMethod(rng() & 1);
            p->SetPathData(pData);
            v.SetPath(p);
            break;
        }
        // The negative start angle checks that the sign is kept.
        case PD_VEC_PIE: { auto* p = new CPDPie; p->SetPie({rc, -10.0f, 45.0f}); v.SetPie(p); break; }
        case PD_VEC_POLYGON: { auto* p = new CPDPolygon; p->SetPoints(n, pts.data()); p->SetFillMode(1); v.SetPolygon(p); break; }
        case PD_VEC_RECT: { auto* p = new CPDRect; p->SetRect(rc); v.SetRect(p); break; }
        // Takes the one kind left, the rectangles. A new kind numbered below text would also land
        // here and fail the type check below.
        default: { auto* p = new CPDRects; const tagPDRect rs[] = {rc, rc}; p->SetRects(2, rs); v.SetRects(p); break; }
        }
        // SetType is not called in this loop, so the kind must come from the setter of the
        // primitive.
        EXPECT_EQ(v.GetType(), kind);
        std::unique_ptr<CPDIDObject> p(PDTestReadBack(*pDoc, v, PD_POLICY_CURRENT));
        // Ends the whole test on null, since the next line dereferences the result.
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->Compare(&v));
    }
}
