// Paths: the delta coding of points and the run-length coded types, the
// nested point record of the current layout, inline and heap arrays, the
// brush field by path mode, malformed point data, and the hand-over to the
// path drawer.
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDObjectFactory.h"
#include "docshare/model/PDPath.h"
#include "docshare/object/PDResource.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/tests/PDModelDoubles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Checks how CPDPath codes, stores, reads and draws its points, by comparing exact record bytes
// and what comes back from them. Fill builds a path around the document of the fixture, ReadBack
// sends it through a written record into a new path, and the tests then inspect both the bytes and
// the new object. The early and the current layout are told apart by the policy passed in; byte
// offsets in the tests hold for one layout only. Draw checks read a list of recorded calls that
// outlives a single test, so it is emptied before each one.
class PDPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PDTestUseHome();
        PDTestDrawCalls().clear();
    }

    // A path of the points and types with path mode nMode.
    void Fill(CPDPath& path, const std::vector<tagPDPoint>& points, const std::vector<uint8_t>& types, uint8_t nMode)
    {
        tagPDPath stru = {};
        stru.OriginalShape = 4;
        // The path mode takes the high nibble, so mode 2 gives 0x26. It also decides the record's
        // length: modes 0 and 1 are stored without the four brush bytes, mode 2 with them, and the
        // offsets computed in the tests depend on that.
        stru.PathModeAndFillAndMixMode = static_cast<uint8_t>(nMode << 4 | 0x06);
        stru.BackgroundColor = {1, 2, 3};
        stru.ForegroundColor = {250, 0, 0};
        stru.Rop2 = 13;
        stru.Pen = 31;
        stru.Brush = 32;
        // The setter for the arrays gets no count, so the count has to be in the structure before
        // the arrays are handed over.
        stru.PathControlPoint.PointNumber = static_cast<uint16_t>(points.size());
        path.SetPDPathStru(stru);
        // Callers pass temporaries that are gone once Fill returns, so the path must not depend on
        // these vectors afterwards.
        path.SetPDPathExtraData(const_cast<uint8_t*>(types.data()), const_cast<tagPDPoint*>(points.data()), 0);
        path.SetPDDocument(m_pDoc.get());
    }

    // Gives null if the object read is not a CPDPath, so callers assert on the result before using
    // it. With pRecord set, the written bytes come back too.
    std::unique_ptr<CPDPath> ReadBack(CPDPath& path, uint8_t nPolicy, Bytes* pRecord = nullptr)
    {
        return std::unique_ptr<CPDPath>(dynamic_cast<CPDPath*>(PDTestReadBack(*m_pDoc, path, nPolicy, pRecord)));
    }

    // As a fixture member it outlives the paths local to a test body, which are given its raw
    // pointer.
    std::unique_ptr<CPDDocument> m_pDoc{PDTestNewDocument(14)};
};

TEST_F(PDPathTest, PointsTakeTheirShortestCoding)
{
    CPDPath path;
    // Each point calls for another coding: the first has no predecessor and takes words, the
    // second differs by (3, -2) and fits a nibble pair, and the third is 197 away in x, so it is
    // stored as absolute values.
    Fill(path, {{100, 100}, {103, 98}, {300, 98}}, {1, 1, 2}, 1);
    Bytes record;
    auto p = ReadBack(path, PD_POLICY_EARLY, &record);
    ASSERT_NE(p, nullptr);
    // Early header (4), core without brush: shape, modes, colour pair (6), rop, pen.
    const size_t nCore = 4 + 1 + 1 + 6 + 1 + 4;
    const Bytes points(record.begin() + nCore, record.end());
    // A run is a count byte, then a byte with the coding in its high nibble and the point type in
    // its low one: 0x42 is coding 4, type 2. A new type or coding starts a new run.
    const Bytes expected = {3, 0,                              // PointNumber
                            6, 0,                              // ControlTypeSize
                            1, 0x01, 1, 0xF1, 1, 0x42,         // runs: words, nibbles, x word + y byte
                            100, 0, 100, 0,                    // first point
                            0xB6,                              // (3 + 8) * 16 + (-2 + 8)
                            0x2C, 0x01, 98};                   // x 300, y 98
    EXPECT_EQ(points, expected);
    ASSERT_EQ(p->GetPDPathStru().PathControlPoint.PointNumber, 3);
    EXPECT_EQ(p->GetControlPoints()[1].x, 103);
    EXPECT_EQ(p->GetControlPoints()[1].y, 98);
    EXPECT_EQ(p->GetControlPoints()[2].x, 300);
    EXPECT_EQ(p->GetControlPointTypes()[2], 2);
    // Path mode 1 stores no brush.
    EXPECT_EQ(p->GetPDPathStru().Brush, PD_NO_OBJECT);
}

TEST_F(PDPathTest, TypeRunsEndAt255)
{
    // The runs expected after the first point. 301 points leave 300 nibble pairs; a count byte
    // holds at most 255, so they split into 255 and 45.
    struct Case {
        size_t n;
        Bytes runs;
    } const kCases[] = {{8, {7, 0xF0}}, {301, {255, 0xF0, 45, 0xF0}}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.n);
        std::vector<tagPDPoint> points(c.n);
        for (size_t i = 0; i < c.n; ++i)
            points[i] = {int32_t(i % 2), int32_t(i % 3)};
        // The first point alone takes words; the others are nibble pairs.
        std::vector<uint8_t> types(c.n, 0);
        CPDPath path;
        Fill(path, points, types, 2);
        Bytes record;
        auto p = ReadBack(path, PD_POLICY_EARLY, &record);
        ASSERT_NE(p, nullptr);
        Bytes runs = {1, 0x00};
        runs.insert(runs.end(), c.runs.begin(), c.runs.end());
        // The low two bits of the second header byte hold the width of the size field less one.
        // Eight points fit a one-byte size, while 301 points pass 255 bytes and need a wider one,
        // so the offset is computed from the record.
        const size_t nCore = 2 + ((record[1] & 3) + 1) + 1 + 1 + 1 + 6 + 1 + 4 + 4;
        // The 4 skips the two words ahead of the runs, the point count and the size of the run
        // table.
        EXPECT_EQ(Bytes(record.begin() + nCore + 4, record.begin() + nCore + 4 + runs.size()), runs);
        for (size_t i = 0; i < c.n; ++i)
            ASSERT_EQ(p->GetControlPoints()[i].y, int32_t(i % 3)) << i;
    }
}

TEST_F(PDPathTest, InlineArraysHoldNinePoints)
{
    // Nine is the last count kept inline and ten the first on the heap; both the path filled here
    // and the one read back must follow this limit.
    for (size_t n : {9u, 10u}) {
        std::vector<tagPDPoint> points(n);
        for (size_t i = 0; i < n; ++i)
            points[i] = {int32_t(1000 * i), -int32_t(3000 * i)};
        CPDPath path;
        Fill(path, points, std::vector<uint8_t>(n, 3), 2);
        EXPECT_EQ(path.UsesInlinePoints(), n == 9);
        auto p = ReadBack(path, PD_POLICY_CURRENT);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->UsesInlinePoints(), n == 9);
        EXPECT_EQ(p->GetControlPoints()[n - 1].y, -3000 * int32_t(n - 1));
        EXPECT_EQ(p->GetPDPathStru().Brush, 32u);
    }
}

// A record of no points read into a path that holds points stops at its
// counts: the arrays stay the path's until a record with points replaces
// them, the path counts no points, draws none and writes none.
TEST_F(PDPathTest, ARecordWithoutPointsLeavesTheArraysHeld)
{
    // Two points are held inline and ten on the heap, so both kinds of storage go through the same
    // sequence.
    for (size_t n : {2u, 10u}) {
        SCOPED_TRACE(n);
        CPDPath full;
        Fill(full, std::vector<tagPDPoint>(n, {4, 5}), std::vector<uint8_t>(n, 1), 2);
        CPDPath empty;
        Fill(empty, {}, {}, 2);
        const Bytes fullRecord = PDTestWriteObject(full, PD_POLICY_EARLY);
        const Bytes emptyRecord = PDTestWriteObject(empty, PD_POLICY_EARLY);
        CPDPath path;
        path.SetPDDocument(m_pDoc.get());
        Bytes copy(fullRecord);
        CPDMemArchive ar(copy.data(), DWORD(copy.size()), 0);
        ASSERT_TRUE(path.SerializeFromArchive(ar, PD_POLICY_EARLY, nullptr));
        const tagPDPoint* pHeld = path.GetControlPoints();
        ASSERT_NE(pHeld, nullptr);
        // Overwrites the bytes the first archive was reading; that archive must not be used from
        // here on.
        copy = emptyRecord;
        CPDMemArchive none(copy.data(), DWORD(copy.size()), 0);
        ASSERT_TRUE(path.SerializeFromArchive(none, PD_POLICY_EARLY, nullptr));
        // The same address shows that the arrays were neither released nor replaced, although the
        // count below is now 0.
        EXPECT_EQ(path.GetControlPoints(), pHeld);
        EXPECT_EQ(path.GetPDPathStru().PathControlPoint.PointNumber, 0);
        // The writer must go by the count, not by the arrays still held; otherwise the old points
        // would reappear in the record.
        EXPECT_EQ(PDTestWriteObject(path, PD_POLICY_EARLY), emptyRecord);
        PDTestDrawCalls().clear();
        CPDWbPage page;
        path.Draw(nullptr, &page);
        // Passes both when nothing is drawn and when a call is made with no points.
        for (const PDDrawCall& c : PDTestDrawCalls())
            EXPECT_EQ(c.nPoints, 0);
        copy = fullRecord;
        CPDMemArchive again(copy.data(), DWORD(copy.size()), 0);
        ASSERT_TRUE(path.SerializeFromArchive(again, PD_POLICY_EARLY, nullptr));
        EXPECT_EQ(PDTestWriteObject(path, PD_POLICY_EARLY), fullRecord);
    }
}

TEST_F(PDPathTest, CurrentLayoutNestsThePointRecord)
{
    CPDPath path;
    // The x step is +8, one past what a nibble holds (-8 to 7), and the coordinates lie at the
    // ends of the signed 16-bit range, so lost signs or overflow would show.
    Fill(path, {{-32768, 32767}, {-32760, 32760}}, {0, 5}, 2);
    Bytes record;
    auto p = ReadBack(path, PD_POLICY_CURRENT, &record);
    ASSERT_NE(p, nullptr);
    // Path header (5), core with brush (4 + 6 + 1 + 4 + 4 = 17, colour pair 6).
    const size_t nNested = 5 + 1 + 1 + 6 + 1 + 4 + 4;
    EXPECT_EQ(record[nNested + 1] & 0x0F, 0x00);  // 1-byte size and id
    EXPECT_EQ(record[nNested + 2], 0);            // type 0
    // The nested size counts from the nested record's own first byte, header included, and the
    // record runs to the end of the path's.
    EXPECT_EQ(record[nNested + 3], record.size() - nNested);
    EXPECT_EQ(record[nNested + 4], 0);            // id 0
    EXPECT_EQ(p->GetControlPoints()[0].x, -32768);
    EXPECT_EQ(p->GetControlPoints()[1].y, 32760);
    EXPECT_EQ(p->GetControlPointTypes()[1], 5);

    CPDPath empty;
    Fill(empty, {}, {}, 1);
    auto q = ReadBack(empty, PD_POLICY_CURRENT, &record);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->GetControlPoints(), nullptr);
    // Without points the record still ends in its two counts, each a zero word.
    EXPECT_EQ(Bytes(record.end() - 4, record.end()), (Bytes{0, 0, 0, 0}));
}

// A path whose count names points it does not hold is stored without
// points, and the record after it reads as itself.
TEST_F(PDPathTest, CountWithoutPointsReadsBackAsNoPoints)
{
    for (uint8_t nPolicy : {PD_POLICY_EARLY, PD_POLICY_CURRENT}) {
        SCOPED_TRACE(int(nPolicy));
        CPDPath hollow;
        Fill(hollow, {}, {}, 1);
        tagPDPath stru = hollow.GetPDPathStru();
        // Only the count changes; the path was filled without arrays, so it now claims three
        // points and holds none.
        stru.PathControlPoint.PointNumber = 3;
        hollow.SetPDPathStru(stru);
        CPDPath next;
        Fill(next, {{5, 6}, {7, 9}}, {1, 2}, 2);
        next.SetObjectID(9);
        // Both records go into one archive back to back, so a wrong length in the first would
        // misplace the second.
        CPDMemArchive ar;
        ASSERT_TRUE(hollow.SerializeToArchive(ar, nPolicy));
        ASSERT_TRUE(next.SerializeToArchive(ar, nPolicy));
        ar.Seek(PDSEEK_BEGIN, 0);
        for (CPDPath* pWritten : {&hollow, &next}) {
            std::unique_ptr<CPDIDObject> pObject(CPDObjectFactory::CreateObject(ar, *m_pDoc, nPolicy, nullptr));
            ASSERT_NE(pObject, nullptr);
            ASSERT_TRUE(pObject->SerializeFromArchive(ar, nPolicy, nullptr));
            auto* pPath = dynamic_cast<CPDPath*>(pObject.get());
            ASSERT_NE(pPath, nullptr);
            EXPECT_EQ(pPath->GetObjectID(), pWritten->GetObjectID());
            EXPECT_EQ(pPath->GetPDPathStru().Rop2, 13);
            const bool bPoints = pWritten->GetControlPoints() != nullptr;
            EXPECT_EQ(pPath->GetPDPathStru().PathControlPoint.PointNumber, bPoints ? 2 : 0);
            ASSERT_EQ(pPath->GetControlPoints() != nullptr, bPoints);
            if (bPoints) {
                EXPECT_EQ(pPath->GetControlPoints()[1].y, 9);
            }
        }
        EXPECT_EQ(ar.Remaining(), 0u);
    }
}

TEST_F(PDPathTest, PointDataThatDisagreesWithItsCountsIsRefused)
{
    // Early records: header, core (path mode 0, pair of six bytes), points.
    auto early = [](const Bytes& points) {
        Bytes r = {1, 0x00, 0, 1, 0, 0, 1, 2, 3, 4, 5, 6, 13, 0xFF, 0xFF, 0xFF, 0xFF};
        r.insert(r.end(), points.begin(), points.end());
        // Patches the total length into the one-byte size field, which limits these records to 255
        // bytes.
        r[2] = static_cast<uint8_t>(r.size());
        return r;
    };
    struct Case {
        const char* name;
        Bytes points;
    } const kCases[] = {
        {"runs cover fewer points", {3, 0, 2, 0, 2, 0x10, 1, 2}},
        {"coordinates end early", {2, 0, 2, 0, 2, 0x00, 1, 0, 2, 0}},
        {"runs past the record", {2, 0, 200, 0, 2, 0x10}},
        {"count cut", {2}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PDTestReadObject(*m_pDoc, early(c.points), PD_POLICY_EARLY), nullptr);
    }
    // The same header with sound points must load, which shows that the refusals above come from
    // the point data. Coding 5 takes a byte for each coordinate, so 1, 2, 3, 4 reads as (1, 2) and
    // (3, 4).
    std::unique_ptr<CPDIDObject> good(PDTestReadObject(*m_pDoc, early({2, 0, 2, 0, 2, 0x50, 1, 2, 3, 4}), PD_POLICY_EARLY));
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(static_cast<CPDPath*>(good.get())->GetControlPoints()[1].x, 3);
}

TEST_F(PDPathTest, DrawHandsPointsPenAndBrushToThePathDrawer)
{
    CPDWbPage page;
    CPDPen pen;
    // The path names its pen only by id, 31 from Fill; Draw has to find it on the page.
    pen.SetObjectID(31);
    PDTestPageAdd(&page, &pen);
    CPDPath path;
    Fill(path, {{1, 2}, {3, 4}}, {0, 1}, 2);
    path.Draw(nullptr, &page);
    ASSERT_EQ(PDTestDrawCalls().size(), 1u);
    const PDDrawCall& c = PDTestDrawCalls()[0];
    EXPECT_EQ(c.name, "DrawPath");
    EXPECT_EQ(c.pPen, &pen);
    EXPECT_EQ(c.pBrush, nullptr);  // brush 32 is not on the page
    EXPECT_EQ(c.mode, 0x26);
    EXPECT_EQ(c.width, 4);
    ASSERT_EQ(c.nPoints, 2);
    EXPECT_EQ(c.points[1].y, 4);
    EXPECT_EQ(c.types[1], 1);

    CPDPath none;
    Fill(none, {}, {}, 2);
    none.Draw(nullptr, &page);
    // Still the one call from before: a path without points never reaches the drawer.
    EXPECT_EQ(PDTestDrawCalls().size(), 1u);
    // The pen is declared after the page and so is destroyed first; the page must let go of it
    // before that.
    PDTestPageClear(&page);
}

TEST_F(PDPathTest, ExtraDataFromOneBlock)
{
    CPDPath path;
    tagPDPath stru = {};
    // Needed before the block is handed over: the count tells where the type bytes end and the
    // points begin.
    stru.PathControlPoint.PointNumber = 2;
    path.SetPDPathStru(stru);
    auto* pBlock = static_cast<unsigned char*>(PDAllocMem(2 + 2 * sizeof(tagPDPoint)));
    pBlock[0] = 4;
    pBlock[1] = 5;
    const tagPDPoint pts[2] = {{7, 8}, {9, 10}};
    // The points start right after two type bytes, an offset not aligned for tagPDPoint, so they
    // are copied as bytes.
    std::memcpy(pBlock + 2, pts, sizeof(pts));
    path.SetPDPathExtraData(pBlock, DWORD(2 + sizeof(pts)));
    EXPECT_TRUE(path.UsesInlinePoints());
    EXPECT_EQ(path.GetControlPoints()[1].x, 9);
    EXPECT_EQ(path.GetControlPointTypes()[1], 5);
    // No source leaves the path without points.
    path.SetPDPathExtraData(nullptr, nullptr, 0);
    EXPECT_EQ(path.GetControlPoints(), nullptr);
    path.SetPDPathExtraData(static_cast<unsigned char*>(nullptr), DWORD(0));
    EXPECT_EQ(path.GetControlPoints(), nullptr);
}

}  // namespace
