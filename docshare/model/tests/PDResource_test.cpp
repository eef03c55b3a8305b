// Drawing resources: record bodies and size widths, round trips in both
// layouts, counts that run past the body, region thinning, comparisons.
#include "docshare/model/PDDocument.h"
#include "docshare/object/PDResource.h"
#include "docshare/model/tests/PDModelDoubles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Checks how pens, brushes, bitmaps, regions, sounds and videos turn into records and back. Most
// tests fill an object through its struct setter and its extra-data setter, write it with
// PDTestWriteObject, then compare the bytes or read them back. The struct setter gives the counts
// the record claims and the extra-data setter gives the buffers really held; many cases let the
// two disagree. In-memory sizes and record sizes are checked separately, because dashes and
// rectangles shrink from 32 to 16 bits when written. The fixture supplies the document that the
// objects are read into.
class PDResourceTest : public ::testing::Test {
protected:
    // GoogleTest constructs the fixture first, so m_pDoc already exists when this runs.
    void SetUp() override { PDTestUseHome(); }

    // The object read back from its own record in the layout; Compare-equal to the original.
    void ExpectRoundTrip(CPDIDObject& o, uint8_t nPolicy)
    {
        // The helper returns an owning raw pointer; wrapping it at once frees the copy on each way
        // out, including a failed assertion.
        std::unique_ptr<CPDIDObject> p(PDTestReadBack(*m_pDoc, o, nPolicy));
        // A fatal assertion leaves only this helper, so the calling test goes on with its next
        // statement.
        ASSERT_NE(p, nullptr);
        // Compared in both directions, so a Compare that ignores something only one side has
        // cannot pass unnoticed.
        EXPECT_TRUE(p->Compare(&o));
        EXPECT_TRUE(o.Compare(p.get()));
    }

    // Owned by the fixture, so it outlives the objects local to a test body that were given its
    // raw pointer.
    std::unique_ptr<CPDDocument> m_pDoc{PDTestNewDocument(14)};
};

// Builds a buffer for the extra-data setters, which keep the pointer and free it later; it
// therefore comes from PDAllocMem and not from new or a vector. T must be a plain type, since the
// values are copied into raw memory. Three int32_t values give 12 bytes.
template <typename T>
T* NewBuffer(std::initializer_list<T> values)
{
    auto* p = static_cast<T*>(PDAllocMem(static_cast<DWORD>(values.size() * sizeof(T))));
    std::copy(values.begin(), values.end(), p);
    return p;
}

TEST_F(PDResourceTest, PenDashesTakeTheirLow16Bits)
{
    CPDPen pen;
    pen.SetPDDocument(m_pDoc.get());
    pen.SetObjectID(1);
    pen.SetPDPenStru({7, 2, {1, 2, 3}, 0x11, 3});
    // The length is in bytes, not dashes: three 4-byte values make 12.
    pen.SetPDPenExtraData(reinterpret_cast<unsigned char*>(NewBuffer<int32_t>({-1, 2, 70000})), 12);
    // The expected size counts dashes at their 4-byte memory width, 22 + 12 = 34, while the body
    // written below has only 8 + 3 * 2 = 14 bytes.
    EXPECT_EQ(pen.GetSerializeSize(), 34u);
    const Bytes record = PDTestWriteObject(pen, PD_POLICY_CURRENT);
    // Eight fixed bytes, with the width 2 stored low byte first as 2, 0, then three 16-bit dashes.
    // 70000 is 0x11170, so only 0x1170 is kept, written 0x70, 0x11.
    const Bytes body = {7, 2, 0, 1, 2, 3, 0x11, 3, 0xFF, 0xFF, 0x02, 0x00, 0x70, 0x11};
    ASSERT_EQ(record.size(), 5u + body.size());
    EXPECT_EQ(Bytes(record.begin() + 5, record.end()), body);
    std::unique_ptr<CPDIDObject> p(PDTestReadObject(*m_pDoc, record, PD_POLICY_CURRENT));
    auto* pPen = dynamic_cast<CPDPen*>(p.get());
    ASSERT_NE(pPen, nullptr);
    ASSERT_EQ(pPen->GetUserDefineBufferSize(), 12u);
    // -1 returns as -1 and not 65535: the stored 16 bits are sign-extended when read.
    EXPECT_EQ(pPen->GetUserDefineBuffer()[0], -1);
    EXPECT_EQ(pPen->GetUserDefineBuffer()[1], 2);
    // 70000 - 65536 = 4464, the part that fitted into 16 bits.
    EXPECT_EQ(pPen->GetUserDefineBuffer()[2], 4464);
    // 32 dashes take a 2-byte size field.
    CPDPen longPen;
    // No dash buffer is set, so the width here follows from the count in the struct alone.
    longPen.SetPDPenStru({0, 1, {}, 0, 32});
    EXPECT_EQ(longPen.GetSizeWidth(), 2);
}

TEST_F(PDResourceTest, BrushPatternBytesByStyle)
{
    // Pairs a brush style with the number of pattern bytes its record carries; styles 0 and 6
    // carry none.
    struct Case {
        uint8_t style;
        size_t patternBytes;
    } const kCases[] = {{0, 0}, {2, 3}, {3, 1}, {5, 4}, {128, 4}, {6, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(int(c.style));
        CPDBrush brush;
        // Zeroed first, so pattern bytes that the style does not store hold no stray values when
        // the original and the copy are compared.
        tagPDBrush stru = {};
        stru.BrushStyle = c.style;
        stru.BrushColor = {9, 8, 7};
        stru.BrushHatch = 2;
        // Only the bytes the style stores survive a round trip.
        for (size_t i = 0; i < c.patternBytes; ++i)
            stru.BrushPattern.Pattern[i] = static_cast<uint8_t>(0xA1 + i);
        brush.SetPDBrushStru(stru);
        brush.SetPDDocument(m_pDoc.get());
        // The first 5 is the record header and the second the brush's fixed part; style 2 thus
        // gives 5 + 5 + 3 = 13 bytes.
        EXPECT_EQ(PDTestWriteObject(brush, PD_POLICY_CURRENT).size(), 5u + 5u + c.patternBytes);
        ExpectRoundTrip(brush, PD_POLICY_CURRENT);
        ExpectRoundTrip(brush, PD_POLICY_EARLY);
    }
    CPDBrush solid(tagPDColor{255, 0, 0});
    // A brush built from a colour alone has no object id until one is set.
    EXPECT_EQ(solid.GetObjectID(), PD_NO_OBJECT);
    EXPECT_EQ(solid.GetPDBrushStru().BrushColor.red, 255);
}

TEST_F(PDResourceTest, BitmapColourTableBySize)
{
    // The table takes 3 bytes for each possible pixel value: 2 * 3 = 6, 16 * 3 = 48 and 256 * 3 =
    // 768. At 24 bits there is no table.
    struct Case {
        uint8_t bits;
        DWORD table;
    } const kCases[] = {{1, 6}, {4, 48}, {8, 768}, {24, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(int(c.bits));
        EXPECT_EQ(CPDBitmap::ColorTableSize(c.bits), c.table);
        CPDBitmap bitmap;
        tagPDBitmap stru = {2, 2, c.bits, 0, 0, 8};
        bitmap.SetPDBitmapStru(stru);
        // Without a table the setter gets a null pointer with size 0 instead of an empty
        // allocation.
        auto* pTable = c.table ? static_cast<unsigned char*>(PDAllocMem0(c.table)) : nullptr;
        bitmap.SetPDBitmapExtraData(pTable, c.table, NewBuffer<unsigned char>({1, 2, 3, 4, 5, 6, 7, 8}), 8);
        // A fixed 24 plus both buffers; the 4-bit case gives 24 + 48 + 8 = 80.
        EXPECT_EQ(bitmap.GetSerializeSize(), 24u + c.table + 8);
        ExpectRoundTrip(bitmap, PD_POLICY_CURRENT);
        ExpectRoundTrip(bitmap, PD_POLICY_EARLY);
    }
    CPDBitmap big;
    // The two sizes sit on either side of the switch from a 2-byte to a 4-byte size field. No
    // buffers are set, so the claimed size of the bits decides.
    big.SetPDBitmapStru({1, 1, 24, 0, 0, 61440});
    EXPECT_EQ(big.GetSizeWidth(), 4);
    big.SetPDBitmapStru({1, 1, 24, 0, 0, 61439});
    EXPECT_EQ(big.GetSizeWidth(), 2);
}

// A region of n rectangles with distinct values.
void FillRegion(CPDRegion& region, DWORD n)
{
    // 16 bytes hold one rectangle of four 32-bit sides.
    auto* pRects = static_cast<tagPDRect*>(PDAllocMem(n * 16));
    // The sides must fit 16 signed bits to survive a round trip; the largest n used is 1000,
    // giving values from -999 to 999.
    for (DWORD i = 0; i < n; ++i)
        pRects[i] = {int32_t(i), -int32_t(i), int32_t(i % 100), 7};
    // The count is narrowed to 16 bits, so n must not exceed 65535 or the struct would disagree
    // with the buffer.
    region.SetPDRegionStru({static_cast<uint16_t>(n)});
    region.SetPDRegionExtraData(reinterpret_cast<unsigned char*>(pRects), n * 16);
}

TEST_F(PDResourceTest, RegionSizeWidthsAndRoundTrips)
{
    // Counts on both sides of each change in the width of the size field.
    struct Case {
        DWORD rects;
        uint8_t width;
    } const kCases[] = {{0, 1}, {23, 1}, {24, 2}, {999, 2}, {1000, 4}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.rects);
        CPDRegion region;
        FillRegion(region, c.rects);
        region.SetPDDocument(m_pDoc.get());
        const Bytes record = PDTestWriteObject(region, PD_POLICY_CURRENT);
        // The low two bits of the second record byte hold the width less one, so 0 means one byte
        // and 3 means four.
        EXPECT_EQ((record[1] & 3) + 1, c.width);
        // Each rectangle takes 8 bytes in the record, half its memory size. With 24 rectangles
        // that is 2 + 1 + 2 + 1 + 2 + 192 = 200 bytes, which one byte could express, yet the field
        // is two wide: the width is not the smallest that fits the written record.
        EXPECT_EQ(record.size(), 2u + 1 + c.width + 1 + 2 + 8 * c.rects);
        ExpectRoundTrip(region, PD_POLICY_CURRENT);
        ExpectRoundTrip(region, PD_POLICY_EARLY);
    }
}

TEST_F(PDResourceTest, RegionListsBeyond16BitCountsAreThinned)
{
    CPDRegion region;
    // Exactly twice 65535, so keeping every second rectangle is just enough.
    const DWORD n = 131070;
    auto* pRects = static_cast<tagPDRect*>(PDAllocMem(n * 16));
    for (DWORD i = 0; i < n; ++i)
        pRects[i] = {int32_t(i), 0, 0, 0};
    // No struct is set beforehand; the setter derives the rectangle count from the buffer length.
    region.SetPDRegionExtraData(reinterpret_cast<unsigned char*>(pRects), n * 16);
    EXPECT_EQ(region.GetPDRegionStru().RectNum, 65535);
    ASSERT_EQ(region.GetRectListBufferSize(), 65535u * 16);
    // Entry i comes from source 2 * i, so entry 1 holds 2 and entry 65533 holds 131066.
    EXPECT_EQ(region.GetRectList()[1].left, 2);
    EXPECT_EQ(region.GetRectList()[65533].left, 131066);
    // The last entry breaks the pattern: a step of 2 would give 131068, but the source's final
    // rectangle, 131069, is kept instead.
    EXPECT_EQ(region.GetRectList()[65534].left, 131069);

    // Counts where the first step does not suffice still fit 16 bits.
    for (DWORD count : {65535u, 70000u, 98301u}) {
        SCOPED_TRACE(count);
        CPDRegion r;
        // Zeroed, so the 42 put into the last rectangle is the only mark, and finding it at the
        // end shows that the last one was kept.
        auto* p = static_cast<tagPDRect*>(PDAllocMem0(count * 16));
        p[count - 1].left = 42;
        r.SetPDRegionExtraData(reinterpret_cast<unsigned char*>(p), count * 16);
        const DWORD kept = r.GetPDRegionStru().RectNum;
        // The exact number kept is left open; the test ties down only that the count, the buffer
        // size and the last entry agree.
        EXPECT_GE(kept, 1u);
        EXPECT_EQ(r.GetRectListBufferSize(), kept * 16);
        EXPECT_EQ(r.GetRectList()[kept - 1].left, 42);
    }
}

TEST_F(PDResourceTest, CountsBeyondTheBodyLeaveTheBytesToTheFraming)
{
    // A region that claims 20 rectangles but holds 2, and a pen that
    // claims 30 dashes but holds 1: nothing is allocated for them, and the
    // records are written back as they came.
    const Bytes region = {0x05, 0x00, 35, 0x17, 0x01, 0x14, 0x00, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0};
    // The size byte 0x0F is 15: 5 of header, 8 fixed and 2 for the single dash, though the count
    // says 30. The region's 0x17 is 23 in the same way: 5 + 2 + 16 bytes against a claim of 0x14,
    // or 20.
    const Bytes pen = {0x05, 0x00, 32, 0x0F, 0x01, 7, 1, 0, 9, 9, 9, 0, 30, 0xFF, 0xFF};
    for (const Bytes& record : {region, pen}) {
        std::unique_ptr<CPDIDObject> p(PDTestReadObject(*m_pDoc, record, PD_POLICY_CURRENT));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(PDTestWriteObject(*p, PD_POLICY_CURRENT), record);
    }
    std::unique_ptr<CPDIDObject> p(PDTestReadObject(*m_pDoc, region, PD_POLICY_CURRENT));
    EXPECT_EQ(static_cast<CPDRegion*>(p.get())->GetRectList(), nullptr);
    // The pen's expected size still counts the dashes its record claims.
    std::unique_ptr<CPDIDObject> pPen(PDTestReadObject(*m_pDoc, pen, PD_POLICY_CURRENT));
    ASSERT_NE(pPen, nullptr);
    EXPECT_EQ(static_cast<CPDPen*>(pPen.get())->GetUserDefineBuffer(), nullptr);
    // 30 claimed dashes at 4 bytes each, although the buffer pointer is null; code that walks the
    // dashes must test the pointer and not this size.
    EXPECT_EQ(static_cast<CPDPen*>(pPen.get())->GetUserDefineBufferSize(), 120u);
    EXPECT_EQ(pPen->GetSerializeSize(), 22u + 120u);
}

TEST_F(PDResourceTest, MediaDataBeyondTheBodyIsCountedButNotHeld)
{
    // Sounds whose data size runs past the 3 bytes their records hold: the
    // bytes stay with the framing, the expected size counts what the record
    // says (the widest size where that does not fit), and two read from the
    // same record are equal.
    struct Case {
        // The expected size is a fixed 24 plus the claimed data: 24 + 40 = 64. In the second case
        // the sum passes 32 bits and would wrap to 8, so the largest value is answered instead.
        const char* name;
        DWORD nDataSize, nExpected;
    } const kCases[] = {
        {"40 bytes", 40, 64},
        {"near 4 GiB", 0xFFFFFFF0u, 0xFFFFFFFFu},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CPDSound sound;
        sound.SetPDDocument(m_pDoc.get());
        sound.SetObjectID(1);
        sound.SetPDSoundStru({1, 500, c.nDataSize});
        // Only 3 bytes are handed over while the struct keeps its larger claim, which is how the
        // record comes to promise more than it holds.
        sound.SetPDSoundExtraData(NewBuffer<unsigned char>({7, 8, 9}), 3);
        const Bytes record = PDTestWriteObject(sound, PD_POLICY_CURRENT);
        std::unique_ptr<CPDIDObject> a(PDTestReadObject(*m_pDoc, record, PD_POLICY_CURRENT));
        std::unique_ptr<CPDIDObject> b(PDTestReadObject(*m_pDoc, record, PD_POLICY_CURRENT));
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        const auto* pRead = static_cast<CPDSound*>(a.get());
        EXPECT_EQ(pRead->GetData(), nullptr);
        EXPECT_EQ(pRead->GetDataSize(), c.nDataSize);
        EXPECT_EQ(a->GetSerializeSize(), c.nExpected);
        // Both copies have a null data pointer and a large claimed size, so Compare must not
        // follow the size into the data.
        EXPECT_TRUE(a->Compare(b.get()));
        EXPECT_EQ(PDTestWriteObject(*a, PD_POLICY_CURRENT), record);
    }
}

TEST_F(PDResourceTest, BitsBehindAColourTableNotReadAreLeftToo)
{
    // An 8-bit bitmap of 16 bytes of bits, its 768-byte colour table not in
    // the record: the 16 bytes the body holds are not the bits (they stand
    // where the table belongs), so no bits are taken and the record is
    // written back as it came.
    CPDBitmap bitmap;
    bitmap.SetPDDocument(m_pDoc.get());
    bitmap.SetObjectID(1);
    bitmap.SetPDBitmapStru({4, 4, 8, 0, 0, 16});
    // A null table of size 0 next to real bits leaves the record without the 768 bytes that an
    // 8-bit depth calls for.
    bitmap.SetPDBitmapExtraData(nullptr, 0, NewBuffer<unsigned char>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14,
                                                                      15, 16}),
                                16);
    const Bytes record = PDTestWriteObject(bitmap, PD_POLICY_CURRENT);
    std::unique_ptr<CPDIDObject> p(PDTestReadObject(*m_pDoc, record, PD_POLICY_CURRENT));
    ASSERT_NE(p, nullptr);
    const auto* pRead = static_cast<CPDBitmap*>(p.get());
    EXPECT_EQ(pRead->GetColorTableBuffer(), nullptr);
    EXPECT_EQ(pRead->GetBitsBuffer(), nullptr);
    // Here the size falls to 0 along with the pointer, unlike a pen's dash buffer, which keeps the
    // claimed size.
    EXPECT_EQ(pRead->GetBitsBufferSize(), 0u);
    EXPECT_EQ(PDTestWriteObject(*p, PD_POLICY_CURRENT), record);
}

TEST_F(PDResourceTest, CountsBeyondTheBuffersAreWrittenAsFarAsTheBuffersGo)
{
    // A pen of 10 dashes with room for 2, a region of 5 rectangles with
    // room for 1: the entries written are those the buffers hold.
    CPDPen pen;
    pen.SetPDDocument(m_pDoc.get());
    pen.SetObjectID(1);
    pen.SetPDPenStru({7, 2, {1, 2, 3}, 0x11, 10});
    pen.SetPDPenExtraData(reinterpret_cast<unsigned char*>(NewBuffer<int32_t>({5, -6})), 8);
    const Bytes penRecord = PDTestWriteObject(pen, PD_POLICY_CURRENT);
    // The count byte still says 10, but only two dashes follow: 5, 0 and then 0xFA, 0xFF for -6.
    EXPECT_EQ(Bytes(penRecord.begin() + 5, penRecord.end()), (Bytes{7, 2, 0, 1, 2, 3, 0x11, 10, 5, 0, 0xFA, 0xFF}));
    CPDRegion region;
    region.SetPDDocument(m_pDoc.get());
    region.SetObjectID(1);
    region.SetPDRegionStru({5});
    // Four 32-bit values make the one rectangle the buffer has room for.
    region.SetPDRegionExtraData(reinterpret_cast<unsigned char*>(NewBuffer<int32_t>({1, 2, 3, 4})), 16);
    const Bytes regionRecord = PDTestWriteObject(region, PD_POLICY_CURRENT);
    // The claimed 5 stays in the count, followed by the 8 bytes of one rectangle.
    EXPECT_EQ(Bytes(regionRecord.begin() + 5, regionRecord.end()), (Bytes{5, 0, 1, 0, 2, 0, 3, 0, 4, 0}));
}

TEST_F(PDResourceTest, BuffersHandedAgainStayAndNullBuffersKeepTheirSize)
{
    // Each setter handed the buffers it holds keeps them: the record is
    // written from them and they are freed once, at destruction.
    CPDPen pen;
    pen.SetPDDocument(m_pDoc.get());
    pen.SetObjectID(1);
    pen.SetPDPenStru({7, 2, {1, 2, 3}, 0x11, 2});
    auto* pDashes = reinterpret_cast<unsigned char*>(NewBuffer<int32_t>({5, -6}));
    pen.SetPDPenExtraData(pDashes, 8);
    // The same pointer again: a setter that freed its old buffer before storing the new one would
    // be left holding freed memory.
    pen.SetPDPenExtraData(pDashes, 8);
    const Bytes penRecord = PDTestWriteObject(pen, PD_POLICY_CURRENT);
    EXPECT_EQ(Bytes(penRecord.begin() + 5, penRecord.end()), (Bytes{7, 2, 0, 1, 2, 3, 0x11, 2, 5, 0, 0xFA, 0xFF}));
    CPDBitmap bitmap;
    bitmap.SetPDDocument(m_pDoc.get());
    bitmap.SetObjectID(1);
    bitmap.SetPDBitmapStru({1, 1, 1, 0, 2, 2});
    auto* pTable = NewBuffer<unsigned char>({1, 2, 3, 4, 5, 6});
    auto* pBits = NewBuffer<unsigned char>({0xAB, 0xCD});
    bitmap.SetPDBitmapExtraData(pTable, 6, pBits, 2);
    // Both pointers repeat, so the table and the bits each need the same handling.
    bitmap.SetPDBitmapExtraData(pTable, 6, pBits, 2);
    const Bytes bitmapRecord = PDTestWriteObject(bitmap, PD_POLICY_CURRENT);
    // Needed before taking the last 8 bytes, since stepping back past the beginning of a shorter
    // vector is undefined.
    ASSERT_GE(bitmapRecord.size(), 8u);
    // The colour table's 6 bytes precede the 2 bytes of bits.
    EXPECT_EQ(Bytes(bitmapRecord.end() - 8, bitmapRecord.end()), (Bytes{1, 2, 3, 4, 5, 6, 0xAB, 0xCD}));
    CPDRegion region;
    region.SetPDDocument(m_pDoc.get());
    region.SetObjectID(1);
    region.SetPDRegionStru({1});
    auto* pRects = reinterpret_cast<unsigned char*>(NewBuffer<int32_t>({1, 2, 3, 4}));
    region.SetPDRegionExtraData(pRects, 16);
    region.SetPDRegionExtraData(pRects, 16);
    const Bytes regionRecord = PDTestWriteObject(region, PD_POLICY_CURRENT);
    EXPECT_EQ(Bytes(regionRecord.begin() + 5, regionRecord.end()), (Bytes{1, 0, 1, 0, 2, 0, 3, 0, 4, 0}));

    // No buffer: the size stays as given and nothing is written for it.
    pen.SetPDPenExtraData(nullptr, 12);
    EXPECT_EQ(pen.GetUserDefineBufferSize(), 12u);
    // Still 22 + 12 without a buffer: the expected size goes by the stored length.
    EXPECT_EQ(pen.GetSerializeSize(), 34u);
    // Header and fixed part only; the dashes set earlier are no longer written.
    EXPECT_EQ(PDTestWriteObject(pen, PD_POLICY_CURRENT).size(), 5u + 8u);
    bitmap.SetPDBitmapExtraData(nullptr, 6, nullptr, 2);
    EXPECT_EQ(bitmap.GetColorTableBufferSize(), 6u);
    EXPECT_EQ(bitmap.GetBitsBufferSize(), 2u);
    // 24 + 6 + 2, again from the sizes alone.
    EXPECT_EQ(bitmap.GetSerializeSize(), 32u);
    // This length equals 65536 rectangles, one more than a 16-bit count holds, but with no buffer
    // there is nothing to thin and the count remains 1.
    region.SetPDRegionExtraData(nullptr, 0x100000);
    EXPECT_EQ(region.GetRectListBufferSize(), 0x100000u);
    EXPECT_EQ(region.GetPDRegionStru().RectNum, 1);
    // Only the 2-byte count follows the header.
    EXPECT_EQ(PDTestWriteObject(region, PD_POLICY_CURRENT).size(), 5u + 2u);
}

TEST_F(PDResourceTest, ShortBodiesLeaveTheNextRecordItsOwn)
{
    // A record cut short of what its fields say, then a brush: the brush
    // reads with its own values.
    CPDBrush brush;
    brush.SetPDDocument(m_pDoc.get());
    brush.SetObjectID(2);
    tagPDBrush brushStru = {};
    brushStru.BrushStyle = 5;
    brushStru.BrushColor = {9, 8, 7};
    brushStru.BrushPattern.Bitmap = 0x11223344;
    brush.SetPDBrushStru(brushStru);
    CPDPen pen;
    pen.SetPDDocument(m_pDoc.get());
    pen.SetPDPenStru({0, 2, {1, 2, 3}, 0, 0});
    CPDBitmap bitmap;
    bitmap.SetPDDocument(m_pDoc.get());
    bitmap.SetPDBitmapStru({4, 4, 8, 0, 0, 16});
    // Drops n bytes from the tail and corrects the size byte, so the record's frame is consistent
    // and only its fields reach past the end.
    auto cut = [](Bytes record, size_t n) {
        // The size must be one byte wide, because only the byte at index 3 is rewritten below.
        EXPECT_EQ(record[1] & 3, 0);
        record.resize(record.size() - n);
        record[3] = static_cast<uint8_t>(record.size());
        return record;
    };
    // Used twice: shortened as one of the first records, and whole as the record that must still
    // read correctly afterwards.
    const Bytes brushRecord = PDTestWriteObject(brush, PD_POLICY_CURRENT);
    struct Case {
        const char* name;
        Bytes record;
    } const kCases[] = {
        {"pen of 6 body bytes", cut(PDTestWriteObject(pen, PD_POLICY_CURRENT), 2)},
        {"brush pattern cut", cut(brushRecord, 2)},
        // A colour table of 256 entries and 16 bytes of bits, neither there.
        {"bitmap table beyond the record", PDTestWriteObject(bitmap, PD_POLICY_CURRENT)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Bytes bytes(c.record);
        // The brush follows directly, so a first object reading too far would consume its bytes.
        bytes.insert(bytes.end(), brushRecord.begin(), brushRecord.end());
        CPDMemArchive ar(bytes.data(), DWORD(bytes.size()), 0);
        std::unique_ptr<CPDIDObject> pFirst(m_pDoc->CreateObjectFromArchive(ar, PD_POLICY_CURRENT, nullptr));
        ASSERT_NE(pFirst, nullptr);
        // The result is not tested, as this case concerns only where the archive stands
        // afterwards.
        pFirst->SerializeFromArchive(ar, PD_POLICY_CURRENT, nullptr);
        // The position must be the end of the first record, however much of its body could be
        // used.
        EXPECT_EQ(ar.Tell(), int32_t(c.record.size()));
        std::unique_ptr<CPDIDObject> pNext(m_pDoc->CreateObjectFromArchive(ar, PD_POLICY_CURRENT, nullptr));
        ASSERT_NE(pNext, nullptr);
        ASSERT_TRUE(pNext->SerializeFromArchive(ar, PD_POLICY_CURRENT, nullptr));
        EXPECT_TRUE(pNext->Compare(&brush));
        EXPECT_EQ(ar.Tell(), int32_t(bytes.size()));
    }
}

TEST_F(PDResourceTest, SoundAndVideoCompareTheirContents)
{
    CPDSound a, b;
    a.SetPDSoundStru({1, 500, 3});
    a.SetPDSoundExtraData(NewBuffer<unsigned char>({1, 2, 3}), 3);
    b.SetPDSoundStru({1, 500, 3});
    // Differs from the other sound in the last byte only, so equal structs and lengths are not
    // enough.
    b.SetPDSoundExtraData(NewBuffer<unsigned char>({1, 2, 4}), 3);
    EXPECT_FALSE(a.Compare(&b));
    b.SetPDSoundExtraData(NewBuffer<unsigned char>({1, 2, 3}), 3);
    // Equal although the buffers are separate allocations, which shows that contents and not
    // pointers are compared.
    EXPECT_TRUE(a.Compare(&b));
    CPDVideo v;
    // Another resource type is unequal whatever its fields hold.
    EXPECT_FALSE(a.Compare(&v));
    EXPECT_EQ(a.GetSerializeSize(), 27u);
    ExpectRoundTrip(a, PD_POLICY_CURRENT);
    ExpectRoundTrip(a, PD_POLICY_EARLY);
    v.SetPDVideoStru({2, 40, 0});
    ExpectRoundTrip(v, PD_POLICY_CURRENT);
    const Bytes record = PDTestWriteObject(v, PD_POLICY_CURRENT);
    // The wide field is used even though this video has no data at all.
    EXPECT_EQ(record[1] & 3, 3);  // 4-byte size field
}

TEST_F(PDResourceTest, NullObjectReadsAsNothing)
{
    // The fourth byte, 8, is the length of the whole record, so no body follows the header.
    const Bytes record = {0x08, 0x0C, 0x00, 0x08, 0xFF, 0xFF, 0xFF, 0xFF};
    std::unique_ptr<CPDIDObject> p(PDTestReadObject(*m_pDoc, record, PD_POLICY_CURRENT));
    ASSERT_NE(p, nullptr);
    EXPECT_NE(dynamic_cast<CPDNullObject*>(p.get()), nullptr);
    // A null object is not equal even to itself, so ExpectRoundTrip could not be used on one.
    EXPECT_FALSE(p->Compare(p.get()));
    // The early layout has its size at index 2, here 7, and its null record produces no object,
    // where the current layout produces a CPDNullObject. Callers have to handle both results.
    EXPECT_EQ(PDTestReadObject(*m_pDoc, {0x00, 0x0C, 0x07, 0xFF, 0xFF, 0xFF, 0xFF}, PD_POLICY_EARLY), nullptr);
}

}  // namespace
