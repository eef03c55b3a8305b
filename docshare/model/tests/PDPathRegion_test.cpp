// Paths in both codings (the worked run-length examples byte for byte, runs,
// the coordinate range, damaged streams) and regions through the object
// factory and the record framing.
#include "docshare/format/data/PDDataObjects.h"
#include "docshare/object/PDDoc.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDObjectFactory.h"
#include "docshare/model/tests/PDModelDoubles.h"

#include "base/tests/OXTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

std::string PathDataHex(CPDPathData& data, uint8_t nMethod)
{
    CPDDoc doc;
    CPDMemArchive ar;
    data.m_uEncodingMethod = nMethod;
    data.SerializeToArchive(ar, doc);
    EXPECT_EQ(data.GetSerializeSize(), ar.GetArchiveSize());
    return OXTestHex(ar.GetBuffer(), ar.GetArchiveSize());
}

// Reads hex as path data of the coding; the archive's position through pUsed.
bool ReadPathHex(CPDPathData& data, const std::string& hex, uint8_t nMethod, int32_t* pUsed = nullptr)
{
    std::vector<uint8_t> bytes = OXTestUnhex(hex);
    CPDMemArchive ar(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
    CPDDoc doc;
    data.m_uEncodingMethod = nMethod;
    const bool bOk = data.SerializeFromArchive(ar, doc);
    if (pUsed)
        *pUsed = ar.Tell();
    return bOk;
}

void SetPath(CPDPathData& data, const std::vector<tagPDPoint>& pts, const std::vector<uint8_t>& types)
{
    ASSERT_TRUE(data.SetPoints(static_cast<uint32_t>(pts.size()), pts.data(), types.data()));
}

} // namespace

TEST(PDPathRegion, RunLengthWorkedExamples)
{
    CPDPathData data;
    SetPath(data, {{1000, 2000}, {1003, 1998}, {1003, 1900}, {50, 60}}, {0, 1, 1, 0x81});
    const std::string hex = "0408010001f101a1015de803d007b6009e323c";
    EXPECT_EQ(PathDataHex(data, PD_PATH_RLE), hex);
    CPDPathData back;
    EXPECT_TRUE(ReadPathHex(back, hex, PD_PATH_RLE));
    EXPECT_TRUE(back.Compare(&data));

    CPDPathData diagonal;
    SetPath(diagonal, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}, {0, 1, 1, 1, 1});
    EXPECT_EQ(PathDataHex(diagonal, PD_PATH_RLE), "0504010004f10000000099999999");

    CPDPathData empty;
    EXPECT_EQ(PathDataHex(empty, PD_PATH_RLE), "00");
    EXPECT_EQ(PathDataHex(empty, PD_PATH_PLAIN), "00");
    EXPECT_FALSE(ReadPathHex(back, "00", PD_PATH_RLE));
    EXPECT_EQ(back.GetPointsCount(), 0u);
}

TEST(PDPathRegion, RunsCoordinatesAndFarValues)
{
    // 300 equal codes: runs of 255 and 45 (after the first point's own run).
    std::vector<tagPDPoint> pts(301);
    std::vector<uint8_t> types(301, 1);
    for (size_t i = 0; i < pts.size(); ++i)
        pts[i] = {static_cast<int32_t>(i), 0};
    types[0] = 0;
    CPDPathData line;
    SetPath(line, pts, types);
    const std::string hex = PathDataHex(line, PD_PATH_RLE);
    EXPECT_EQ(hex.substr(0, 18), "822d060100fff12df1");

    // Every coordinate 0..32767 survives, in every form the writer picks.
    std::vector<tagPDPoint> all;
    std::mt19937 rng(127);
    for (int32_t v = 0; v <= 32767; ++v)
        all.push_back({v, (v * 7919 + static_cast<int32_t>(rng() % 5)) % 32768});
    CPDPathData big;
    SetPath(big, all, std::vector<uint8_t>(all.size(), 1));
    const std::vector<uint8_t> bytes = OXTestUnhex(PathDataHex(big, PD_PATH_RLE));
    CPDPathData back;
    CPDDoc doc;
    CPDMemArchive ar(const_cast<uint8_t*>(bytes.data()), static_cast<DWORD>(bytes.size()), 0);
    back.m_uEncodingMethod = PD_PATH_RLE;
    EXPECT_TRUE(back.SerializeFromArchive(ar, doc));
    EXPECT_TRUE(back.Compare(&big));
    EXPECT_EQ(ar.Tell(), static_cast<int32_t>(bytes.size()));

    // Far negative values with far steps take the 16-bit form and read back
    // as 65536 + v; the plain coding keeps them.
    CPDPathData far;
    SetPath(far, {{0, 0}, {-1000, -2000}}, {0, 1});
    CPDPathData farBack;
    EXPECT_TRUE(ReadPathHex(farBack, PathDataHex(far, PD_PATH_RLE), PD_PATH_RLE));
    EXPECT_EQ(farBack.GetPoints()[1].x, 65536 - 1000);
    EXPECT_EQ(farBack.GetPoints()[1].y, 65536 - 2000);
    EXPECT_TRUE(ReadPathHex(farBack, PathDataHex(far, PD_PATH_PLAIN), PD_PATH_PLAIN));
    EXPECT_TRUE(farBack.Compare(&far));
}

// The reader takes 16-bit forms unsigned but adds byte steps to the previous
// coordinate's low 16 bits taken signed; the writer measures its steps the
// same way and first brings a coordinate to what the forms hold, so what it
// writes reads back to points that write the same bytes again, and every
// coordinate from -128 to 65535 survives whatever its neighbours (a first
// point below 0 takes the byte form, which the reader accepts there too).
TEST(PDPathRegion, RunLengthStepsFromThePointAsRead)
{
    const struct {
        const char* name;
        std::vector<tagPDPoint> pts;
        std::vector<tagPDPoint> read;
    } kCases[] = {
        // The first point reads as 65328: -211 is a nibble step from it
        // taken signed (-208), which the writer used to miss.
        {"negative after a point past 32767", {{65328, 255}, {-211, 260}}, {{65328, 255}, {-211, 260}}},
        // 39990 is no byte step from 40000 as the reader sees it (-25536).
        {"near a point past 32767", {{40000, 10}, {39990, 12}}, {{40000, 10}, {39990, 12}}},
        // Nor is 40003 a nibble step from it.
        {"nibble near a point past 32767", {{40000, 10}, {40003, 12}}, {{40000, 10}, {40003, 12}}},
        {"far negative", {{0, 0}, {-1000, -2000}}, {{0, 0}, {65536 - 1000, 65536 - 2000}}},
        {"negative first point", {{-5, -128}, {-1000, 3}}, {{-5, -128}, {65536 - 1000, 3}}},
        {"beyond 16 bits", {{70000, -70000}, {70005, -69990}}, {{70000 - 65536, 131072 - 70000}, {70005 - 65536, 131072 - 69990}}},
    };
    std::mt19937 rng(1275);
    auto far = [&]() {
        const int32_t v = static_cast<int32_t>(rng() >> (rng() % 32));
        return (rng() & 1) ? v : -v;
    };
    for (int k = 0; k < 300; ++k) {
        const size_t n = 1 + rng() % 8;
        std::vector<tagPDPoint> pts(n);
        for (auto& p : pts)
            p = (rng() & 1) ? tagPDPoint{far(), far()}
                            : tagPDPoint{static_cast<int32_t>(rng() % 65664) - 128, static_cast<int32_t>(rng() % 65664) - 128};
        CPDPathData data;
        SetPath(data, pts, std::vector<uint8_t>(n, 1));
        const std::string hex = PathDataHex(data, PD_PATH_RLE);
        CPDPathData back;
        ASSERT_TRUE(ReadPathHex(back, hex, PD_PATH_RLE));
        ASSERT_EQ(PathDataHex(back, PD_PATH_RLE), hex) << "path " << k;
        for (size_t i = 0; i < n; ++i) {
            SCOPED_TRACE(k);
            const int32_t* want = &pts[i].x;
            const int32_t* got = &back.GetPoints()[i].x;
            for (int c = 0; c < 2; ++c) {
                if (want[c] >= -128 && want[c] <= 65535)
                    EXPECT_EQ(got[c], want[c]);
                else
                    EXPECT_EQ(got[c] & 0xFFFF, want[c] & 0xFFFF);
            }
        }
    }
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CPDPathData data;
        SetPath(data, c.pts, {0, 1});
        const std::string hex = PathDataHex(data, PD_PATH_RLE);
        CPDPathData back;
        ASSERT_TRUE(ReadPathHex(back, hex, PD_PATH_RLE));
        for (size_t i = 0; i < c.read.size(); ++i) {
            EXPECT_EQ(back.GetPoints()[i].x, c.read[i].x) << i;
            EXPECT_EQ(back.GetPoints()[i].y, c.read[i].y) << i;
        }
        EXPECT_EQ(PathDataHex(back, PD_PATH_RLE), hex);
    }
}

// Streams that break the limits read as empty data and never leave the
// bytes or the arrays, in either coding.
TEST(PDPathRegion, DamagedRunLengthStreams)
{
    const struct {
        const char* name;
        const char* hex;
        uint8_t nMethod;
    } cases[] = {
        {"more codes than points", "02020300e803d007", PD_PATH_RLE},
        {"fewer codes than points", "03020100e803d007", PD_PATH_RLE},
        {"odd run table", "0203010001", PD_PATH_RLE},
        {"negative table length", "027f0100", PD_PATH_RLE},
        {"table past the end", "0240010001f1", PD_PATH_RLE},
        {"data past the end", "0204010001f1e803", PD_PATH_RLE},
        {"huge count", "fffffffff00201001122", PD_PATH_RLE},
        // Plain: 1000 points announced over the bytes of one.
        {"plain count past the bytes", "8768010506", PD_PATH_PLAIN},
    };
    for (const auto& c : cases) {
        CPDPathData data;
        int32_t nUsed = 0;
        const bool bOk = ReadPathHex(data, c.hex, c.nMethod, &nUsed);
        if (c.nMethod == PD_PATH_RLE) {
            EXPECT_FALSE(bOk) << c.name;
        }
        EXPECT_EQ(data.GetPointsCount(), 0u) << c.name;
        EXPECT_EQ(data.GetPoints(), nullptr) << c.name;
        EXPECT_LE(nUsed, static_cast<int32_t>(std::string(c.hex).size() / 2)) << c.name;
    }
    // An x step form without its y form still takes one byte for both.
    CPDPathData data;
    EXPECT_TRUE(ReadPathHex(data, "0204010001310000000099", PD_PATH_RLE));
    ASSERT_EQ(data.GetPointsCount(), 2u);
    EXPECT_EQ(data.GetPoints()[1].x, 1);
    EXPECT_EQ(data.GetPoints()[1].y, 1);
}

TEST(PDPathRegion, PathFlagsAndCodings)
{
    CPDGraphicsPath path;
    path.SetEncodingMethod(1);
    EXPECT_EQ(path.GetEncodingMethod(), 1);
    path.SetEncodingMethod(0);
    EXPECT_EQ(path.GetEncodingMethod(), 1);
    path.SetFillMode(1);
    CPDDoc doc;

    // Without data: an empty part is written; the size counts the flag alone.
    CPDMemArchive none;
    path.SerializeToArchive(none, doc);
    EXPECT_EQ(OXTestHex(none.GetBuffer(), none.GetArchiveSize()), "0300");
    EXPECT_EQ(path.GetSerializeSize(), 1u);

    // Point types the run-length coding cannot hold go plain, and say so.
    auto* pData = new CPDPathData;
    const tagPDPoint pts[] = {{5, 6}, {7, 8}};
    const uint8_t types[] = {0, 0xA1};
    pData->SetPoints(2, pts, types);
    path.SetPathData(pData);
    CPDMemArchive ar;
    path.SerializeToArchive(ar, doc);
    EXPECT_EQ(OXTestHex(ar.GetBuffer(), ar.GetArchiveSize()), "010200a105060708");
    EXPECT_EQ(path.GetSerializeSize(), ar.GetArchiveSize());
    CPDMemArchive in(ar.GetBuffer(), ar.GetArchiveSize(), 0);
    CPDGraphicsPath back;
    back.SerializeFromArchive(in, doc);
    EXPECT_EQ(back.GetPathData()->GetTypes()[1], 0xA1);
    EXPECT_EQ(back.GetEncodingMethod(), 0);
}

TEST(PDPathRegion, RegionThroughTheFactory)
{
    PDTestUseHome();
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    CPDRegion2 region;
    region.SetPDDocument(pDoc.get());
    auto* pRects = new CPDRects;
    const tagPDRect rc[] = {{0, 0, 100, 50}, {-20, 30, 40, 90}};
    pRects->SetRects(2, rc);
    auto* pUnit = new CPDRegionUnit;
    pUnit->SetRects(pRects);
    region.AddUnit(pUnit, 0);
    auto* pPath = new CPDGraphicsPath;
    pPath->SetEncodingMethod(1);
    auto* pData = new CPDPathData;
    const tagPDPoint pts[] = {{10, 10}, {200, 10}, {200, 300}};
    const uint8_t types[] = {0, 1, 0x81};
    pData->SetPoints(3, pts, types);
    pPath->SetPathData(pData);
    auto* pPathUnit = new CPDRegionUnit;
    pPathUnit->SetPath(pPath);
    region.AddUnit(pPathUnit, 2);
    region.AddUnit(nullptr, 3);
    region.AddUnit(new CPDRegionUnit(PD_RGN_EMPTY), 5);
    EXPECT_EQ(region.GetUnitCount(), 3u);

    std::vector<uint8_t> record;
    std::unique_ptr<CPDIDObject> p(PDTestReadBack(*pDoc, region, PD_POLICY_CURRENT, &record));
    ASSERT_NE(p, nullptr);
    auto* pBack = dynamic_cast<CPDRegion2*>(p.get());
    ASSERT_NE(pBack, nullptr);
    EXPECT_TRUE(pBack->Compare(&region));
    EXPECT_TRUE(region.Compare(pBack));
    CPDRegionUnit* pGot = nullptr;
    uint8_t nAction = 0;
    ASSERT_TRUE(pBack->GetUnit(1, pGot, nAction));
    EXPECT_TRUE(pGot->IsTherePath());
    EXPECT_EQ(nAction, 2);
    EXPECT_FALSE(pBack->GetUnit(3, pGot, nAction));
    EXPECT_EQ(pBack->GetActionAt(3), 0);
    EXPECT_EQ(pBack->GetActionAt(4), 255);
    // The record's size field width follows the estimate.
    EXPECT_EQ(region.GetBytesUsedByObjectSize(), 1);
    EXPECT_EQ(record[1] & 0x03, 0);

    // A changed action makes them differ; another type never compares.
    pBack->AddUnit(new CPDRegionUnit, 0);
    EXPECT_FALSE(pBack->Compare(&region));
    CPDMatrix matrix;
    EXPECT_FALSE(region.Compare(&matrix));
    EXPECT_FALSE(region.Compare(nullptr));
}

TEST(PDPathRegion, RegionReadPastItsRecordIsRefusedAndTheNextOneRead)
{
    PDTestUseHome();
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    CPDRegion2 region;
    region.SetPDDocument(pDoc.get());
    region.AddUnit(new CPDRegionUnit, 4);
    std::vector<uint8_t> bytes = PDTestWriteObject(region, PD_POLICY_CURRENT);
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ(OXTestHex(&bytes[bytes.size() - 3], 3), "010104");
    // The body now announces 100 units in its three bytes: it reads on into
    // the record that follows, is refused for it, and that record is read
    // from its own start.
    const std::vector<uint8_t> next = bytes;
    bytes[bytes.size() - 3] = 0x64;
    const int32_t nEnd = static_cast<int32_t>(bytes.size());
    bytes.insert(bytes.end(), next.begin(), next.end());
    CPDMemArchive ar(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
    for (const bool bDamaged : {true, false}) {
        std::unique_ptr<CPDIDObject> p(CPDObjectFactory::CreateObject(ar, *pDoc, PD_POLICY_CURRENT, nullptr));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->SerializeFromArchive(ar, PD_POLICY_CURRENT, nullptr), !bDamaged);
        EXPECT_EQ(ar.Tell(), bDamaged ? nEnd : 2 * nEnd);
        auto* pRegion = dynamic_cast<CPDRegion2*>(p.get());
        ASSERT_NE(pRegion, nullptr);
        if (!bDamaged) {
            EXPECT_EQ(pRegion->GetUnitCount(), 1u);
            EXPECT_EQ(pRegion->GetActionAt(0), 4);
        }
    }
}

TEST(PDPathRegion, BytesForObjectSize)
{
    const struct {
        DWORD e;
        uint8_t n;
    } cases[] = {{0, 1}, {254, 1}, {255, 2}, {65534, 2}, {65535, 3}, {0xFFFFFE, 3}, {0xFFFFFF, 4}, {0xFFFFFFFF, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(PDBytesForObjectSize(c.e), c.n) << c.e;
}
