// Bitmaps and matrices: the worked bodies byte for byte, the optional fields
// by kind, equality over separate arrays, damaged sizes, and both objects
// read back through the object factory.
#include "docshare/format/data/PDDataObjects.h"
#include "docshare/object/PDDoc.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/tests/PDModelDoubles.h"

#include "base/tests/OXTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The body the object writes behind its header.
std::string BodyHex(CPDDataObject& obj)
{
    CPDDoc doc;
    CPDMemArchive out;
    EXPECT_EQ(obj.GetPDDocument(), nullptr);
    EXPECT_TRUE(obj.Do_Write(out, doc));
    // The header goes first; its first byte is its size.
    const DWORD nHeader = out.GetArchiveSize() ? out.GetBuffer()[0] : 0;
    return OXTestHex(out.GetBuffer() + nHeader, out.GetArchiveSize() - nHeader);
}

void ReadBodyHex(CPDDataObject& obj, const std::string& hex)
{
    std::vector<uint8_t> bytes = OXTestUnhex(hex);
    CPDMemArchive ar(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
    CPDDoc doc;
    EXPECT_TRUE(obj.Do_Read(ar, doc, static_cast<DWORD>(bytes.size()), nullptr));
    EXPECT_LE(ar.Tell(), static_cast<int32_t>(bytes.size()));
}

const uint8_t kZipped[10] = {0x78, 0x9C, 1, 2, 3, 4, 5, 6, 7, 8};

void FillMemoryBitmap(CPDBitmap2& bmp)
{
    bmp.SetIsMemoryBitmap(true);
    bmp.SetCompression(1);
    bmp.SetSize({2, 2});
    bmp.SetPixelFormat(7);
    bmp.SetStride(8);
    bmp.SetRawBitsSize(16);
    bmp.SetBits(sizeof(kZipped), kZipped);
}

} // namespace

TEST(PDBitmapMatrix, BitmapBodies)
{
    CPDBitmap2 bmp;
    FillMemoryBitmap(bmp);
    const std::string body = "01010002000708100a789c0102030405060708";
    EXPECT_EQ(BodyHex(bmp), body);
    EXPECT_GE(bmp.GetSerializeSize(), body.size() / 2 + 12 - 2);

    CPDBitmap2 back;
    ReadBodyHex(back, body);
    EXPECT_TRUE(back.Compare(&bmp));
    EXPECT_TRUE(back.IsMemoryBitmap());
    EXPECT_EQ(back.GetRawBitsSize(), 16u);

    // A JPEG stream: no pixel format, stride or uncompressed size.
    CPDBitmap2 jpeg;
    jpeg.SetType(PD_BMP_JPEG);
    jpeg.SetSize({640, 480});
    const uint8_t soi[] = {0xFF, 0xD8, 0xFF};
    jpeg.SetBits(3, soi);
    EXPECT_EQ(BodyHex(jpeg), "0000018500fe6003ffd8ff");
    EXPECT_FALSE(jpeg.IsTherePixelFormat());

    // Colour tables: held ones travel and compare; a flag without its table
    // writes an empty one.
    CPDBitmap2 indexed;
    FillMemoryBitmap(indexed);
    auto* pTable = new CPDColorTable;
    const tagPDColor colours[] = {{1, 2, 3}, {4, 5, 6}};
    pTable->SetColors(2, colours);
    indexed.SetColortable(pTable);
    EXPECT_TRUE(indexed.IsThereColorTable());
    CPDBitmap2 indexedBack;
    ReadBodyHex(indexedBack, BodyHex(indexed));
    EXPECT_TRUE(indexedBack.Compare(&indexed));
    EXPECT_FALSE(indexedBack.Compare(&bmp));
    indexed.SetColortable(nullptr);
    EXPECT_EQ(BodyHex(indexed), "03010002000708" "00" "100a789c0102030405060708");
    CPDMatrix matrix;
    EXPECT_FALSE(bmp.Compare(&matrix));
}

// The estimate counts the tables the bitmap holds, whatever the flag says;
// a table handed in again while held is kept, not deleted under itself.
TEST(PDBitmapMatrix, BitmapEstimateCountsHeldTables)
{
    CPDBitmap2 plain;
    FillMemoryBitmap(plain);
    const DWORD nPlain = plain.GetSerializeSize();
    const tagPDColor colours[] = {{1, 2, 3}, {4, 5, 6}};
    const tagPDColorAlpha alpha[] = {{1, 2, 3, 4}};
    const struct {
        const char* name;
        bool table, tableA, dropBoth;
        DWORD extra;
    } cases[] = {
        {"table", true, false, false, 7},
        {"table with alpha", false, true, false, 1 + sizeof(tagPDColorAlpha)},
        {"both", true, true, false, 8 + sizeof(tagPDColorAlpha)},
        {"flags kept, tables dropped", true, true, true, 0},
    };
    for (const auto& c : cases) {
        CPDBitmap2 bmp;
        FillMemoryBitmap(bmp);
        CPDColorTable* pTable = c.table ? new CPDColorTable : nullptr;
        CPDColorTableA* pTableA = c.tableA ? new CPDColorTableA : nullptr;
        for (int twice = 0; twice < 2; ++twice) {
            if (pTable) {
                pTable->SetColors(2, colours);
                bmp.SetColortable(pTable);
            }
            if (pTableA) {
                pTableA->SetColors(1, alpha);
                bmp.SetColortableA(pTableA);
            }
        }
        EXPECT_EQ(bmp.GetColortable(), pTable) << c.name;
        EXPECT_EQ(bmp.GetColortableA(), pTableA) << c.name;
        if (c.dropBoth) {
            bmp.SetColortable(nullptr);
            bmp.SetColortableA(nullptr);
            EXPECT_TRUE(bmp.IsThereColorTable() && bmp.IsThereColorTableA()) << c.name;
        }
        EXPECT_EQ(bmp.GetSerializeSize(), nPlain + c.extra) << c.name;
    }
}

TEST(PDBitmapMatrix, BitmapDamagedSizes)
{
    const char* cases[] = {
        "0000000200070880808000",   // 2^21 bits announced, none there
        "000000020007088fffffff7f", // 2^31 - 1 bits
        "00000002000708fffffffff0", // past 31 bits
    };
    for (const char* hex : cases) {
        CPDBitmap2 bmp;
        ReadBodyHex(bmp, hex);
        EXPECT_EQ(bmp.GetBitsSize(), 0u) << hex;
        EXPECT_EQ(bmp.GetBits(), nullptr) << hex;
    }
}

TEST(PDBitmapMatrix, MatrixBodyAndEquality)
{
    CPDMatrix fresh, other;
    EXPECT_TRUE(fresh.Compare(&other));
    EXPECT_EQ(fresh.GetMatrix().m11, 0.0f);
    CPDMatrix m;
    m.SetMatrix({1, 0, 0, 1, 100, 200});
    EXPECT_EQ(BodyHex(m), "0000803f00000000000000000000803f0000c84200004843");
    EXPECT_EQ(m.GetSerializeSize(), 36u);
    CPDMatrix back;
    ReadBodyHex(back, BodyHex(m));
    EXPECT_TRUE(back.Compare(&m));
    // Bit for bit: -0 differs from 0.
    other.SetMatrix({-0.0f, 0, 0, 0, 0, 0});
    EXPECT_FALSE(other.Compare(&fresh));
    EXPECT_FALSE(m.Compare(nullptr));
}

TEST(PDBitmapMatrix, ThroughTheFactory)
{
    PDTestUseHome();
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    CPDBitmap2 bmp;
    bmp.SetPDDocument(pDoc.get());
    FillMemoryBitmap(bmp);
    // Large bits widen the size field: 300 bytes need two.
    std::vector<uint8_t> bits(300, 0x5A);
    bmp.SetBits(300, bits.data());
    EXPECT_EQ(bmp.GetBytesUsedByObjectSize(), 2);
    std::vector<uint8_t> record;
    std::unique_ptr<CPDIDObject> p(PDTestReadBack(*pDoc, bmp, PD_POLICY_CURRENT, &record));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->Compare(&bmp));
    EXPECT_EQ(record[1] & 0x03, 1);

    CPDMatrix m;
    m.SetPDDocument(pDoc.get());
    m.SetMatrix({0.5f, 1, -1, 0.5f, 10, -20});
    std::unique_ptr<CPDIDObject> pm(PDTestReadBack(*pDoc, m, PD_POLICY_CURRENT));
    ASSERT_NE(pm, nullptr);
    EXPECT_TRUE(pm->Compare(&m));
    EXPECT_FALSE(pm->Compare(&bmp));
}
