// Host regions and the geometry lists of the extension's packets: box
// subtraction, regions of random boxes against Xlib's own region code, the
// list readers on exact, empty and short records.
#include <gtest/gtest.h>  // ahead of X11, whose None macro would break it

#include "appshare/host/XhRegion.h"

#include <X11/Xutil.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using namespace appshare;
typedef std::vector<uint8_t> Bytes;

void Put16(Bytes& b, int v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(unsigned(v) >> 8));
}

void Put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

bool Covers(CXhRegion& r, int x, int y)
{
    for (int i = 0; i < r.GetCount(); ++i) {
        const XRelayBox* b = r.GetBox(i);
        if (x >= b->x1 && x < b->x2 && y >= b->y1 && y < b->y2)
            return true;
    }
    return false;
}

TEST(XhBox, SubtractGivesNoneOneOrFourParts)
{
    const XRelayBox src = {0, 0, 10, 10};
    XRelayBox out[4];
    EXPECT_EQ(0, SubtractBox(&src, &src, out)) << "by itself";
    const XRelayBox far = {20, 20, 30, 30};
    ASSERT_EQ(1, SubtractBox(&src, &far, out));
    EXPECT_TRUE(IsEqualBox(&src, &out[0]));
    const XRelayBox touching = {10, 0, 20, 10};
    EXPECT_EQ(1, SubtractBox(&src, &touching, out)) << "sharing an edge only";
    const XRelayBox hole = {3, 4, 6, 7};
    ASSERT_EQ(4, SubtractBox(&src, &hole, out));
    const XRelayBox want[4] = {{0, 0, 10, 4}, {0, 4, 3, 7}, {6, 4, 10, 7}, {0, 7, 10, 10}};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(IsEqualBox(&want[i], &out[i])) << i;

    XRelayBox r;
    IntersectBox(&r, &src, &far);
    EXPECT_TRUE(IsEmptyBox(&r)) << "disjoint boxes intersect empty";
    EXPECT_TRUE(PointInBox(&src, 10, 10)) << "both bounds included";
    uint8_t bits[] = {0x01, 0xB0};
    ConversCharBitOrder(2, bits);
    EXPECT_EQ(0x80, bits[0]);
    EXPECT_EQ(0x0D, bits[1]);
    EXPECT_EQ(0x00050003u, XhMakeDWord(3, 5));
    EXPECT_EQ(uint16_t(0x2B), XhMakeWordID(5, 3));
}

// Random boxes added and taken away cover exactly what Xlib's regions do,
// and a region's boxes never overlap.
TEST(XhRegion, RandomBoxesCoverWhatXRegionsDo)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 60; ++round) {
        CXhRegion mine;
        Region theirs = XCreateRegion();
        for (int k = 0; k < 12; ++k) {
            const int16_t x = int16_t(rng() % 60), y = int16_t(rng() % 60);
            const XRelayBox b = {x, y, int16_t(x + 1 + rng() % 30), int16_t(y + 1 + rng() % 30)};
            Region one = XCreateRegion();
            XRectangle xr = {b.x1, b.y1, uint16_t(b.x2 - b.x1), uint16_t(b.y2 - b.y1)};
            XUnionRectWithRegion(&xr, one, one);
            if (rng() % 3 == 0) {
                mine.SubtractBox(&b);
                XSubtractRegion(theirs, one, theirs);
            } else {
                mine.CombineBox(&b);
                XUnionRegion(theirs, one, theirs);
            }
            XDestroyRegion(one);
        }
        long area = 0;
        for (int i = 0; i < mine.GetCount(); ++i) {
            const XRelayBox* b = mine.GetBox(i);
            EXPECT_FALSE(IsEmptyBox(b));
            area += long(b->x2 - b->x1) * (b->y2 - b->y1);
        }
        long covered = 0;
        for (int y = 0; y < 95; ++y)
            for (int x = 0; x < 95; ++x) {
                const bool in = Covers(mine, x, y);
                ASSERT_EQ(bool(XPointInRegion(theirs, x, y)), in) << round << ": " << x << "," << y;
                covered += in;
            }
        EXPECT_EQ(covered, area) << "boxes overlap";
        XDestroyRegion(theirs);
    }
}

TEST(XhRegion, OperationsKeepOrderAndStorage)
{
    CXhRegion r;
    const XRelayBox a = {0, 0, 5, 5}, b = {10, 0, 15, 5}, miss = {40, 40, 50, 50};
    r.FastCombineBox(&a);
    r.FastCombineBox(&b);
    EXPECT_EQ(2, r.SubtractBox(&miss));
    EXPECT_TRUE(IsEqualBox(&a, r.GetBox(0)));
    EXPECT_TRUE(IsEqualBox(&b, r.GetBox(1)));
    EXPECT_EQ(nullptr, r.GetBox(r.GetCount()));
    XRelayBox bound = {};
    r.BoundingBox(&bound);
    const XRelayBox wantBound = {0, 0, 15, 5};
    EXPECT_TRUE(IsEqualBox(&wantBound, &bound));
    const XRelayBox clip = {3, 0, 12, 5};
    EXPECT_EQ(2, r.IntersectBox(&clip));
    const XRelayBox left = {3, 0, 5, 5};
    EXPECT_TRUE(IsEqualBox(&left, r.GetBox(0)));

    CXhRegion many;
    for (int16_t i = 0; i < 17; ++i) {
        const XRelayBox box = {i, 0, int16_t(i + 1), 1};
        many.FastCombineBox(&box);
    }
    EXPECT_EQ(32, many.m_boxes.GetCapacity()) << "the 17th box grows the storage to 32";
    CXhRegion copy = many;
    EXPECT_EQ(17, copy.GetCount());
    many.Empty();
    EXPECT_EQ(0, many.m_boxes.GetCapacity());
    EXPECT_EQ(nullptr, many.m_boxes.m_Mem.m_lpBuffer);
}

TEST(XhGeometryLists, ReadersTakeOnlyWhatLiesInTheData)
{
    Bytes rec;
    Put32(rec, 2);
    for (int v : {1, 2, 3, 4, -5, -6, 7, 8})
        Put16(rec, v);
    {
        CXhRStream s(rec.data(), int32_t(rec.size()));
        int n = -1;
        XRelayBox* boxes = CreateXRelayRegionFromStream(s, &n);
        ASSERT_NE(nullptr, boxes);
        EXPECT_EQ(2, n);
        EXPECT_EQ(-5, boxes[1].x1);
        tagTSRect16* ts = CreateTsRegionFromXRelayBox(boxes, n);
        ASSERT_NE(nullptr, ts);
        EXPECT_EQ(8, ts[1].bottom);
        // No boxes: an empty list; a negative count or missing boxes: none.
        std::unique_ptr<tagTSRect16[]> empty(CreateTsRegionFromXRelayBox(boxes, 0));
        EXPECT_NE(nullptr, empty);
        EXPECT_EQ(nullptr, CreateTsRegionFromXRelayBox(boxes, -1));
        EXPECT_EQ(nullptr, CreateTsRegionFromXRelayBox(nullptr, 2));
        delete[] ts;
        delete[] boxes;
    }
    {
        CXhRStream s(rec.data(), int32_t(rec.size()));
        int n = -1;
        XArc* arcs = CreatePolyArcListFromStream(s, &n);
        EXPECT_EQ(nullptr, arcs) << "two arcs need 24 bytes, 16 are there";
        EXPECT_EQ(-1, n);
    }
    {
        CXhRStream s(rec.data(), int32_t(rec.size()));
        int n = -1;
        XPoint* pts = CreatePointListFromStream(s, &n);
        ASSERT_NE(nullptr, pts);
        EXPECT_EQ(2, n);
        EXPECT_EQ(4, pts[1].y);
        delete[] pts;
    }
    {
        CXhRStream s(rec.data(), int32_t(rec.size()));
        int n = -1;
        XRectangle* rects = CreateXRelayRectListFromStream(s, &n);
        ASSERT_NE(nullptr, rects);
        EXPECT_EQ(-6, rects[1].y);
        EXPECT_EQ(7, rects[1].width);
        delete[] rects;
    }
    Bytes shortRec(rec.begin(), rec.end() - 1);
    {
        CXhRStream s(shortRec.data(), int32_t(shortRec.size()));
        CXhRegion rgn;
        EXPECT_EQ(0, GetRegionFromStream(s, rgn)) << "a record cut short gives an empty region";
        CXhRStream s2(shortRec.data(), int32_t(shortRec.size()));
        EXPECT_EQ(nullptr, CreateXRelayRegionFromStream(s2));
    }
    Bytes empty;
    Put32(empty, 0);
    {
        CXhRStream s(empty.data(), 4);
        int n = -1;
        EXPECT_EQ(nullptr, CreateXRelayRegionFromStream(s, &n));
        EXPECT_EQ(-1, n) << "the count is left untouched";
        CXhRStream s2(empty.data(), 4);
        CXhRegion rgn;
        const XRelayBox b = {0, 0, 1, 1};
        rgn.FastCombineBox(&b);
        EXPECT_EQ(0, GetRegionFromStream(s2, rgn));
        CXhRStream s3(empty.data(), 4);
        tagXRelayRegion* r = CreateXRelayRegionFromStream(s3);
        ASSERT_NE(nullptr, r);
        EXPECT_EQ(0, r->nRects);
        int nTs = -1;
        EXPECT_EQ(nullptr, CreateTsRegionFromXRelayRegion(r, &nTs));
        XRelayBox bound = {1, 1, 1, 1};
        RegionBoundingBox(r, &bound);
        EXPECT_EQ(0, bound.x2);
        EXPECT_EQ(nullptr, UnionRegion(r, nullptr));
        XhFreeXRelayRegion(r);
    }
    Bytes huge;
    Put32(huge, 0xFFFFFFFFu);
    {
        CXhRStream s(huge.data(), 4);
        int n = -1;
        EXPECT_EQ(nullptr, CreatePolySegmentListFromStream(s, &n)) << "a count far past the data";
    }
}

// Arguments a caller may hand that name nothing or the region itself: null
// boxes and lists leave everything as it was, an empty list leaves the
// bound, a negative count counts as none, a count past what a block can
// hold is refused, and a region combined with or taken from itself works
// on a copy of its boxes.
TEST(XhRegion, NullEmptyAndSelfArguments)
{
    const XRelayBox kept = {1, 2, 3, 4};
    XRelayBox bound = kept;
    const XRelayBox boxes[2] = {{0, 0, 5, 5}, {6, 6, 9, 9}};
    CalculateBoundingBox(&bound, nullptr, 2);
    CalculateBoundingBox(&bound, boxes, 0);
    CalculateBoundingBox(&bound, boxes, -1);
    EXPECT_TRUE(IsEqualBox(&kept, &bound));
    CXhRegion none;
    none.BoundingBox(&bound);
    EXPECT_TRUE(IsEqualBox(&kept, &bound)) << "an empty region leaves the bound";
    TranslateRegion(nullptr, 3, 3);
    ConversCharBitOrder(4, nullptr);

    tagXRelayRegion* lying = XhAllocXRelayRegion(1);
    tagXRelayRegion* two = XhAllocXRelayRegion(2);
    ASSERT_TRUE(lying && two);
    two->rects[0] = boxes[0];
    two->rects[1] = boxes[1];
    lying->nRects = -5;
    tagXRelayRegion* u = UnionRegion(lying, two);
    ASSERT_NE(nullptr, u) << "a negative count counts as none";
    EXPECT_EQ(2, u->nRects);
    XhFreeXRelayRegion(u);
    lying->nRects = INT32_MAX;
    EXPECT_EQ(nullptr, UnionRegion(lying, two)) << "more boxes than a block can hold";
    XhFreeXRelayRegion(lying);
    XhFreeXRelayRegion(two);

    CXhRegion r;
    for (int16_t i = 0; i < 16; ++i) {
        const XRelayBox b = {int16_t(2 * i), 0, int16_t(2 * i + 1), 1};
        r.FastCombineBox(&b);
    }
    EXPECT_EQ(nullptr, r.GetBox(-1));
    EXPECT_EQ(16, r.CombineBox(nullptr));
    EXPECT_EQ(16, r.SubtractBox(nullptr));
    EXPECT_EQ(16, r.IntersectBox(nullptr));
    const XRelayBox one = {0, 0, 1, 1};
    EXPECT_EQ(16, r.m_boxes.InsertAt(-1, &one, 1));
    EXPECT_EQ(16, r.m_boxes.InsertAt(17, &one, 1));
    EXPECT_EQ(16, r.m_boxes.InsertAt(0, nullptr, 1));
    EXPECT_EQ(16, r.m_boxes.InsertAt(0, &one, 0));

    // The 16 boxes fill the storage: appending them to themselves grows it.
    EXPECT_EQ(32, r.FastCombineRegion(r));
    EXPECT_TRUE(IsEqualBox(r.GetBox(0), r.GetBox(16)));
    EXPECT_TRUE(IsEqualBox(r.GetBox(15), r.GetBox(31)));
    CXhRegion same = r;
    EXPECT_EQ(32, same.CombineRegion(same)) << "nothing new to cover";
    EXPECT_EQ(0, r.SubtractRegion(r));
}

TEST(XhGeometryLists, RegionBlocksJoinAndMove)
{
    tagXRelayRegion* a = XhAllocXRelayRegion(1);
    tagXRelayRegion* b = XhAllocXRelayRegion(2);
    ASSERT_TRUE(a && b);
    a->rects[0] = {0, 0, 2, 2};
    b->rects[0] = {5, 5, 6, 6};
    b->rects[1] = {-3, 1, 0, 9};
    tagXRelayRegion* u = UnionRegion(a, b);
    ASSERT_NE(nullptr, u);
    ASSERT_EQ(3, u->nRects);
    TranslateRegion(u, 1, -1);
    EXPECT_EQ(-2, u->rects[2].x1);
    XRelayBox bound;
    RegionBoundingBox(u, &bound);
    const XRelayBox want = {-2, -1, 7, 8};
    EXPECT_TRUE(IsEqualBox(&want, &bound));
    int n = 0;
    tagTSRect16* ts = CreateTsRegionFromXRelayRegion(u, &n);
    ASSERT_NE(nullptr, ts);
    EXPECT_EQ(3, n);
    delete[] ts;
    XhFreeXRelayRegion(a);
    XhFreeXRelayRegion(b);
    XhFreeXRelayRegion(u);
}

}  // namespace
