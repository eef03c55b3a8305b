// 10,000 seeded random drawing-data objects of every kind with an id, each
// written as a record, read back through the factory, compared equal and
// written again to the same bytes; the header's size field has the width the
// estimate asks for (or wider, when the record outgrew it).
#include "docshare/format/data/PDDataObjects.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/tests/PDModelDoubles.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

// Generates random drawing-data objects from a seeded generator, then checks that each survives a
// write, a read and a second write. Object() picks the kind by number and fills it from the small
// helpers for numbers, colours, points and paths, which draw from the same generator, so an added
// or removed draw changes everything generated after it. Fields that a kind would not write are
// left unset, because the comparison after reading would otherwise fail. The objects come back as
// raw pointers that the test takes into a unique_ptr.
class RandomData {
public:
    explicit RandomData(uint32_t seed) : m_rng(seed) {}

    uint32_t U(uint32_t n) { return m_rng() % n; }
    // Draws from -1000000 to 1000000 and divides by a power of two from 1 to 32768, so that small
    // values, which take fewer bytes when written, are common too. The largest draw over the
    // largest divisor gives 30.
    int32_t Coord() { return (static_cast<int32_t>(U(2000001)) - 1000000) / (1 << U(16)); }
    // Multiples of 1/64 between -156.25 and 156.25, which a float holds exactly.
    float F() { return static_cast<float>(static_cast<int32_t>(U(20001)) - 10000) / 64.0f; }
    tagPDColorAlpha Colour() { return {uint8_t(m_rng()), uint8_t(m_rng()), uint8_t(m_rng()), uint8_t(m_rng())}; }
    std::vector<tagPDPoint> Points(uint32_t nMax)
    {
        // One to nMax points, never none: the line shape below takes pts[0] and pts[n - 1]
        // unchecked.
        std::vector<tagPDPoint> v(U(nMax) + 1);
        for (auto& p : v)
            p = {Coord(), Coord()};
        return v;
    }

    CPDGraphicsPath* Path()
    {
        auto* p = new CPDGraphicsPath;
        const bool bRle = U(2) == 0;
        p->SetEncodingMethod(bRle ? 1 : 0);
        p->SetFillMode(static_cast<uint8_t>(U(2)));
        std::vector<tagPDPoint> pts = Points(40);
        std::vector<uint8_t> types(pts.size());
        static const uint8_t kTypes[] = {0, 1, 3, 0x81, 0x21, 0x11, 0x83};
        for (auto& t : types)
            t = kTypes[U(7)];
        // Values from 0 to 32767 replace the earlier points, as wider or negative ones might not
        // come back equal. The number of points stays, so it still matches the types.
        if (bRle)  // The run-length coding keeps 16 bits of a coordinate.
            for (auto& pt : pts)
                pt = {static_cast<int32_t>(U(32768)), static_cast<int32_t>(U(32768))};
        auto* d = new CPDPathData;
        d->SetPoints(static_cast<uint32_t>(pts.size()), pts.data(), types.data());
        p->SetPathData(d);
        return p;
    }

    CPDIDObject* Object(int nKind)
    {
        switch (nKind) {
        case 0: {
            auto* r = new CPDRegion2;
            // Zero to three units, so empty regions are tried as well.
            for (uint32_t i = U(4); i > 0; --i) {
                auto* unit = new CPDRegionUnit(static_cast<uint8_t>(U(2)));
                // Half of the units get rectangles, a quarter a path, and a quarter stay without
                // either.
                if (U(2)) {
                    auto* rects = new CPDRects;
                    const tagPDRect rc[] = {{Coord(), Coord(), Coord(), Coord()}, {Coord(), Coord(), Coord(), Coord()}};
                    // Two rectangles are always drawn, but only the first or both are handed over.
                    rects->SetRects(U(2) + 1, rc);
                    unit->SetRects(rects);
                } else if (U(2)) {
                    unit->SetPath(Path());
                }
                r->AddUnit(unit, static_cast<uint8_t>(U(8)));
            }
            return r;
        }
        case 1: {
            auto* b = new CPDBitmap2;
            b->SetIsMemoryBitmap(U(2) != 0);
            b->SetCompression(static_cast<uint8_t>(U(2)));
            b->SetType(static_cast<uint8_t>(U(3)));
            b->SetSize({Coord(), Coord()});
            // Pixel format and stride are given to type 0 alone; a JPEG body, for one, has no room
            // for them and would lose them on the way.
            if (b->GetType() == 0) {
                b->SetPixelFormat(static_cast<uint8_t>(U(14)));
                b->SetStride(U(100000));
            }
            if (U(2)) {
                auto* t = new CPDColorTableA;
                std::vector<tagPDColorAlpha> c(U(20) + 1);
                for (auto& e : c)
                    e = Colour();
                t->SetColors(static_cast<uint32_t>(c.size()), c.data());
                b->SetColortableA(t);
            }
            // The uncompressed size is likewise set only where compression is on.
            if (b->GetCompression())
                b->SetRawBitsSize(m_rng());
            // One bitmap in eight may have up to 69999 bytes, the others at most 299. The big ones
            // are what pushes some records past 65535 bytes, to a size field of three bytes. A
            // length of 0 is possible too.
            std::vector<uint8_t> bits(U(U(8) == 0 ? 70000 : 300));
            for (auto& x : bits)
                x = uint8_t(m_rng());
            b->SetBits(static_cast<uint32_t>(bits.size()), bits.data());
            return b;
        }
        case 2: {
            auto* m = new CPDMatrix;
            m->SetMatrix({F(), F(), F(), F(), F(), F()});
            return m;
        }
        case 3: {
            auto* v = new CPDVector;
            v->SetFlag(uint8_t(m_rng()));
            std::vector<tagPDPoint> pts = Points(30);
            const uint32_t n = static_cast<uint32_t>(pts.size());
            switch (U(5)) {
            case 0: { auto* p = new CPDPolygon; p->SetPoints(n, pts.data()); p->SetFillMode(1); v->SetPolygon(p); break; }
            case 1: { auto* p = new CPDCurve; p->SetPoints(n, pts.data()); p->SetTension(F()); v->SetCurve(p); break; }
            case 2: v->SetPath(Path()); break;
            case 3: { auto* p = new CPDPie; p->SetPie({{Coord(), Coord(), Coord(), Coord()}, F(), F()}); v->SetPie(p); break; }
            default: { auto* p = new CPDLine; p->SetLine({{pts[0], pts[n - 1]}}); v->SetLine(p); break; }
            }
            return v;
        }
        case 4: {
            auto* b = new CPDBrush2;
            switch (U(4)) {
            case 0: b->SetColor(Colour()); break;
            case 1: { auto* h = new CPDHatchBrush; h->SetStyle(uint8_t(U(53))); h->SetForeColor(Colour()); b->SetHatchBrush(h); break; }
            // The matrix id is set in half of the cases, so texture bodies of both lengths occur.
            case 2: { auto* t = new CPDTextureBrush(b); t->SetBitmapID(m_rng()); if (U(2)) t->SetTransformID(U(1000)); b->SetTextureBrush(t); break; }
            default: {
                auto* g = new CPDLinearGradientBrush(b);
                g->SetStartPoint({Coord(), Coord()});
                g->SetEndColor(Colour());
                if (U(2)) {
                    auto* f = new CPDFactorsBlend;
                    const float x[] = {F(), F()};
                    f->SetBlendCount(2);
                    f->SetBlendFactors(x);
                    f->SetBlendPositions(x);
                    g->SetFactorsBlend(f);
                }
                b->SetLinearGradientBrush(g);
                break;
            }
            }
            return b;
        }
        // Kind 5, the pen, as the caller passes only 0 to 5.
        default: {
            auto* p = new CPDPen2;
            p->SetWidth(Coord());
            p->SetMeterLimit(F());
            p->SetColor(Colour());
            if (U(2)) {
                auto* d = new CPDDash;
                d->SetDashOffset(Coord());
                if (U(2)) {
                    auto* c = new CPDCustomDash;
                    const float x[] = {F(), F(), F()};
                    // Three values are at hand and a count of 1 to 3 says how many are used.
                    c->SetPatterns(U(3) + 1, x);
                    d->SetCustomDash(c);
                }
                p->SetLineDash(d);
            }
            if (U(2)) {
                auto* cap = new CPDLineCap;
                cap->SetEndCapStyle(uint8_t(U(21)));
                if (U(2)) {
                    auto* custom = new CPDCustomLineCap;
                    auto* arrow = new CPDArrowCap;
                    arrow->SetFillState(uint8_t(U(2)));
                    custom->SetArrowCap(arrow);
                    cap->SetStartCustomCap(custom);
                }
                p->SetLineCap(cap);
            }
            if (U(2))
                p->SetTransformID(U(5000));
            return p;
        }
        }
    }

private:
    std::mt19937 m_rng;
};

} // namespace

TEST(PDDataRandom, TenThousandObjectsRoundTrip)
{
    PDTestUseHome();
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    RandomData rnd(75075);
    int nWidths[5] = {};
    for (int i = 0; i < 10000; ++i) {
        // The six kinds take turns: kinds 0 to 3 come up 1667 times, 4 and 5 1666 times.
        std::unique_ptr<CPDIDObject> pObject(rnd.Object(i % 6));
        pObject->SetPDDocument(pDoc.get());
        // Ids start at 1, so no object gets the id 0.
        pObject->SetObjectID(static_cast<uint32_t>(i + 1));
        // Taken before writing, since it is the estimate that chooses the width at first.
        const uint8_t nWidth = PDBytesForObjectSize(pObject->GetSerializeSize());
        std::vector<uint8_t> record = PDTestWriteObject(*pObject, PD_POLICY_CURRENT);
        ASSERT_FALSE(record.empty()) << i;
        const uint8_t nWritten = CPDObjectHeader::SizeWidth(record[1]);
        // Not an equality: a record longer than its estimate may need a wider field, but a
        // narrower one would be wrong.
        ASSERT_GE(nWritten, nWidth) << i;
        ++nWidths[nWritten];
        std::unique_ptr<CPDIDObject> pBack(PDTestReadObject(*pDoc, record, PD_POLICY_CURRENT));
        ASSERT_NE(pBack, nullptr) << i;
        ASSERT_TRUE(pBack->Compare(pObject.get())) << i << " kind " << i % 6;
        // Equal bytes catch what Compare passes over, such as a field that it does not look at.
        ASSERT_EQ(PDTestWriteObject(*pBack, PD_POLICY_CURRENT), record) << i;
    }
    // Guards the generator itself: if its ranges shrink so that one of the three widths no longer
    // occurs, the test fails instead of quietly covering less.
    EXPECT_GT(nWidths[1], 0);
    EXPECT_GT(nWidths[2], 0);
    EXPECT_GT(nWidths[3], 0);
}
