/*
 * Reads hand-built byte strings into the PFR extra item classes, checks the decoded fields, writes
 * the items back and compares the bytes. An item is a size byte, a type byte and then as many data
 * bytes as the size says, so the byte counts in the tests are the declared size plus 2. Bitmap
 * strikes take three reads on one object, in order: the size item, then the record tables, then
 * the glyph bytes. In the other direction field widths come from the records to be written, and a
 * null selection means all of them.
 */
#include "docshare/format/fonts/PfrExtraItem.h"
#include "docshare/format/fonts/tests/PfrTestSeed.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

namespace {

typedef std::vector<uint8_t> ItemBytes;

// Takes GetCount() bytes from the start of the buffer, so anything appended before the item under
// test shows up in the comparison too.
ItemBytes ItemOut(const CEnhanceBuf& b) { return ItemBytes(b.GetBuffer(), b.GetBuffer() + b.GetCount()); }

// Reads an item of type T and writes it back; returns the read code.
template <typename T>
int RoundTrip(const ItemBytes& in, T& item, ItemBytes& out)
{
    uint32_t nRead = 0;
    int rc = item.ReadSubExtraItem(in.data(), static_cast<uint32_t>(in.size()), nRead);
    // A failed read leaves out as it was, possibly still holding an earlier item's bytes, so
    // callers must assert on the returned code before comparing.
    if (rc)
        return rc;
    // EXPECT rather than ASSERT, here and below: a fatal gtest assertion returns without a value,
    // which does not compile in a function returning int.
    EXPECT_EQ(nRead, in.size());
    CEnhanceBuf buf(16, 16);
    uint32_t nWritten = 0;
    EXPECT_EQ(item.WriteSubExtraItem(buf, nWritten), 0);
    EXPECT_EQ(nWritten, in.size());
    out = ItemOut(buf);
    return 0;
}

// A bitmap size table item with strikes of the given record counts, format 0.
CPhysicalSubExtraItemType1 StrikesWith(const std::vector<int>& counts, uint32_t nFirstOffset = 0)
{
    CPhysicalSubExtraItemType1 t;
    for (size_t s = 0; s < counts.size(); ++s) {
        CExtraItemType1Bct strike;
        // Strike s gets 12 + s pixels both ways, so strikes differ and stay within one byte for up
        // to 244 of them.
        strike.m_xppm = strike.m_yppm = static_cast<uint16_t>(12 + s);
        for (int i = 0; i < counts[s]; ++i) {
            CBctRecord r;
            // Codes run upward from 0x20 and the 3-byte glyphs lie end to end. With nFirstOffset
            // 0, record 2 has code 0x22 and offset 6.
            r.m_charCode = static_cast<uint16_t>(0x20 + i);
            r.m_gpsSize = 3;
            r.m_gpsOffset = static_cast<int32_t>(nFirstOffset + 3u * i);
            strike.m_BctObj.m_bmpcharList.push_back(r);
        }
        t.m_bctList.push_back(strike);
    }
    return t;
}

}  // namespace

TEST(PfrExtraItem, TypedItemsRoundTripByteForByte)
{
    // Size 22, type 4, 3 pairs, base adjustment 0xFFF0 (-16), format 3. Each pair here is two
    // 2-byte codes and a signed 2-byte adjustment; 0xFFCE is -50. The size covers 1 + 2 + 1 + 3 *
    // 6 = 22 bytes.
    const ItemBytes kerning = {22, 4, 3, 0xFF, 0xF0, 0x03,  //
                               0x00, 0x41, 0x00, 0x56, 0xFF, 0xCE,  //
                               0x00, 0x56, 0x00, 0x41, 0xFF, 0xD0,  //
                               0x01, 0x00, 0x00, 0x41, 0x00, 0x10};
    ASSERT_EQ(kerning.size(), 2u + 1 + 2 + 1 + 3 * 6);
    CPhysicalSubExtraItemType4 k;
    ItemBytes out;
    ASSERT_EQ(RoundTrip(kerning, k, out), 0);
    EXPECT_EQ(out, kerning);
    ASSERT_EQ(k.m_pairs.size(), 3u);
    EXPECT_EQ(k.m_pairs[0].adjustment, -50);
    EXPECT_EQ(k.m_pairs[2].left, 0x100);
    EXPECT_EQ(k.m_baseAdjustment, -16);
    // Counts are written from the lists, not the ones read.
    k.m_nKernPairs = 9;
    CEnhanceBuf pairs(16, 16);
    uint32_t nWritten = 0;
    ASSERT_EQ(k.WriteSubExtraItem(pairs, nWritten), 0);
    EXPECT_EQ(ItemOut(pairs), kerning);

    // Format 0: 1-byte codes and signed 1-byte adjustments.
    const ItemBytes narrow = {7, 4, 1, 0x00, 0x00, 0x00, 0x41, 0x56, 0xF6};
    CPhysicalSubExtraItemType4 kn;
    ASSERT_EQ(RoundTrip(narrow, kn, out), 0);
    EXPECT_EQ(out, narrow);
    EXPECT_EQ(kn.m_pairs[0].adjustment, -10);

    // A count byte, then five 2-byte values per track, hence size 1 + 2 * 10 = 21. The last value
    // of a track is its maxAdjustment: 0xFF00 in the second one reads as -256, which shows that it
    // is signed.
    const ItemBytes tracks = {21, 5, 2, 0, 1, 0, 8, 0xFF, 0xFE, 0, 72, 0, 4,  //
                              0, 2, 0, 6, 0, 1, 0, 36, 0xFF, 0x00};
    ASSERT_EQ(tracks.size(), 2u + 1 + 2 * 10);
    CPhysicalSubExtraItemType5 t;
    ASSERT_EQ(RoundTrip(tracks, t, out), 0);
    EXPECT_EQ(out, tracks);
    EXPECT_EQ(t.m_tracks[1].maxAdjustment, -256);
    t.m_nKernTracks = 0;
    CEnhanceBuf trackOut(16, 16);
    ASSERT_EQ(t.WriteSubExtraItem(trackOut, nWritten), 0);
    EXPECT_EQ(ItemOut(trackOut), tracks);

    // The count byte 0x21 holds two counts: 2 vertical snaps in the high half and 1 horizontal in
    // the low half. The vertical values 50 and 60 come first, then 0xFF9C, which is -100
    // horizontally.
    const ItemBytes stems = {7, 3, 0x21, 0, 50, 0, 60, 0xFF, 0x9C};
    CPhysicalSubExtraItemType3 st;
    ASSERT_EQ(RoundTrip(stems, st, out), 0);
    EXPECT_EQ(out, stems);
    EXPECT_EQ(st.m_pStemSnapsV.size(), 2u);
    EXPECT_EQ(st.m_pStemSnapsH[0], -100);

    // The closing zero byte belongs to the identifier: it is in the size (5 letters + 1 = 6) and
    // is kept in m_pFontStringID.
    const ItemBytes id = {6, 2, 'A', 'r', 'i', 'a', 'l', 0};
    CPhysicalSubExtraItemType2 fid;
    ASSERT_EQ(RoundTrip(id, fid, out), 0);
    EXPECT_EQ(out, id);
    EXPECT_EQ(fid.m_pFontStringID.size(), 6u);
}

TEST(PfrExtraItem, DamagedItemsFailWithTheirCode)
{
    struct Case {
        const char* what;
        ItemBytes bytes;
    };
    // In the three "past the item" rows the size byte agrees with the bytes given, so the failure
    // must come from the counts inside. The kerning row names 3 pairs, 18 bytes, but its 6 data
    // bytes leave only 2 after count, base adjustment and format.
    const std::vector<Case> cases = {
        {"identifier zero byte early", {6, 2, 'A', 'r', 0, 'a', 'l', 0}},
        {"identifier without zero byte", {3, 2, 'A', 'r', 'i'}},
        {"size passes the data", {9, 2, 'A', 0}},
        {"kerning pairs past the item", {6, 4, 3, 0, 0, 0x03, 0, 0x41}},
        {"tracks past the item", {3, 5, 2, 0, 1}},
        {"stem snaps past the item", {3, 3, 0x22, 0, 1}},
        {"head only", {0}},
    };
    for (const auto& c : cases) {
        // Starts non-zero so that the check for 0 below proves a failing read resets the count and
        // does not merely leave it alone.
        uint32_t nRead = 77;
        CPhysicalSubExtraItemType2 a;
        CPhysicalSubExtraItemType3 b;
        CPhysicalSubExtraItemType4 k;
        CPhysicalSubExtraItemType5 t;
        const uint32_t n = static_cast<uint32_t>(c.bytes.size());
        // The type byte picks the reader. The length is tested first because the "head only" row
        // has no second byte; that row falls through to the type 2 reader.
        int rc = c.bytes.size() > 1 && c.bytes[1] == 3   ? b.ReadSubExtraItem(c.bytes.data(), n, nRead)
                 : c.bytes.size() > 1 && c.bytes[1] == 4 ? k.ReadSubExtraItem(c.bytes.data(), n, nRead)
                 : c.bytes.size() > 1 && c.bytes[1] == 5 ? t.ReadSubExtraItem(c.bytes.data(), n, nRead)
                                                         : a.ReadSubExtraItem(c.bytes.data(), n, nRead);
        EXPECT_EQ(rc, PFR_ERR_EXTRA_ITEM) << c.what;
        EXPECT_EQ(nRead, 0u) << c.what;
    }

    // A simple glyph's item: 1 X pair, 0 Y pairs; then one cut short.
    const ItemBytes simple = {6, 1, 1, 0, 10, 0, 20, 0};
    CSimpleCharExtraItemType1 s;
    uint32_t nRead = 0;
    ASSERT_EQ(s.ReadSimpleCharExtraItem(simple.data(), 8, nRead), 0);
    // One pair counts as two values. The two count bytes and the pair's 4 bytes make up the 6 data
    // bytes.
    EXPECT_EQ(s.m_nXorus, 2);
    CEnhanceBuf buf(4, 4);
    uint32_t nWritten = 0;
    ASSERT_EQ(s.WriteSimpleCharExtraItem(buf, nWritten), 0);
    EXPECT_EQ(ItemOut(buf), simple);
    // Size 5 matches the 7 bytes given, but after the two counts only 3 bytes are left for a pair
    // that needs 4.
    const ItemBytes cut = {5, 1, 1, 0, 10, 0, 20};
    EXPECT_EQ(s.ReadSimpleCharExtraItem(cut.data(), 7, nRead), PFR_ERR_SIMPLE_EXTRA_ITEM);

    // Whole items given one byte short: the size byte runs past the bytes
    // available, whatever lies behind them.
    const ItemBytes id = {6, 2, 'A', 'r', 'i', 'a', 'l', 0};
    CPhysicalSubExtraItemType2 a;
    EXPECT_EQ(a.ReadSubExtraItem(id.data(), 7, nRead), PFR_ERR_EXTRA_ITEM);
    EXPECT_EQ(s.ReadSimpleCharExtraItem(simple.data(), 7, nRead), PFR_ERR_SIMPLE_EXTRA_ITEM);
    const ItemBytes strikes(std::begin(kPfrStrikeItem), std::end(kPfrStrikeItem));
    CPhysicalSubExtraItemType1 t;
    EXPECT_EQ(t.ReadSubExtraItem(strikes.data(), static_cast<uint32_t>(strikes.size() - 1), nRead), PFR_ERR_EXTRA_ITEM);
}

TEST(PfrExtraItem, BlockItemsCountTheirBytes)
{
    // Items of 3 and 5 data bytes: 1 + 5 + 7 bytes.
    const ItemBytes items = {2, 3, 9, 1, 2, 3, 5, 7, 1, 2, 3, 4, 5, 0xEE};
    CExtraItem e;
    uint32_t nRead = 0;
    ASSERT_EQ(e.ReadBlockExtraItem(items.data(), static_cast<uint32_t>(items.size()), nRead), 0);
    // The record ends after its counted items, so the trailing 0xEE is neither read nor treated as
    // an error.
    EXPECT_EQ(nRead, 13u);
    ASSERT_EQ(e.m_subitemList.size(), 2u);
    EXPECT_EQ(e.m_subitemList[1]->m_extraItemType, 7);
    CEnhanceBuf buf(4, 4);
    uint32_t nWritten = 0;
    ASSERT_EQ(e.WriteBlockExtraItem(buf, nWritten), 0);
    EXPECT_EQ(ItemOut(buf), ItemBytes(items.begin(), items.end() - 1));
    // The count written is the list's, not the one read.
    e.m_nExtraItems = 9;
    e.m_subitemList.pop_back();
    CEnhanceBuf one(4, 4);
    ASSERT_EQ(e.WriteBlockExtraItem(one, nWritten), 0);
    EXPECT_EQ(ItemOut(one), (ItemBytes{1, 3, 9, 1, 2, 3}));
    // Items the record cannot frame are refused: held bytes that disagree
    // with the size byte, or an item that is not a block of bytes.
    auto* pFirst = static_cast<CBlockSubExtraItem*>(e.m_subitemList[0].get());
    // The item still holds 3 data bytes while its size now says 4. Both the item's own writer and
    // the block's writer must refuse it.
    pFirst->m_extraItemSize = 4;
    CEnhanceBuf bad(4, 4);
    EXPECT_EQ(pFirst->WriteBlockSubExtraItem(bad, nWritten), PFR_ERR_EXTRA_ITEM);
    EXPECT_EQ(e.WriteBlockExtraItem(bad, nWritten), PFR_ERR_EXTRA_ITEM);
    // Puts the size right again, so that the next failure can come only from the added item, which
    // is not a CBlockSubExtraItem.
    pFirst->m_extraItemSize = 3;
    e.m_subitemList.push_back(std::make_unique<CPhysicalSubExtraItemType2>());
    EXPECT_EQ(e.WriteBlockExtraItem(bad, nWritten), PFR_ERR_EXTRA_ITEM);
    // The second item's size passes the bytes given.
    EXPECT_EQ(e.ReadBlockExtraItem(items.data(), 9, nRead), PFR_ERR_EXTRA_ITEM);
    // With no bytes there is not even a count to read, and that is an error rather than an empty
    // list.
    EXPECT_EQ(e.ReadBlockExtraItem(items.data(), 0, nRead), PFR_ERR_EXTRA_ITEM);
}

TEST(PfrBitmapTable, ReadsStrikesTablesAndGlyphBytes)
{
    const ItemBytes item(std::begin(kPfrStrikeItem), std::end(kPfrStrikeItem));
    const ItemBytes tables(std::begin(kPfrStrikeTable), std::end(kPfrStrikeTable));
    const ItemBytes glyphs(std::begin(kPfrStrikeGlyphs), std::end(kPfrStrikeGlyphs));
    CPhysicalSubExtraItemType1 t;
    uint32_t n = 0;
    // The three reads build on each other: the item tells which strikes there are, the tables fill
    // their records, and the records say which glyph bytes to take.
    ASSERT_EQ(t.ReadSubExtraItem(item.data(), static_cast<uint32_t>(item.size()), n), 0);
    EXPECT_EQ(n, item.size());
    ASSERT_EQ(t.ReadBmpCharTable(tables.data(), static_cast<uint32_t>(tables.size()), n), 0);
    EXPECT_EQ(n, 8u);
    ASSERT_EQ(t.ReadBmpGlyphData(glyphs.data(), static_cast<uint32_t>(glyphs.size()), n), 0);
    EXPECT_EQ(n, 5u);
    const CDataBlock& b = t.m_bctList[0].m_BctObj.m_bmpcharList[1].m_GlyphDataBlock;
    ASSERT_EQ(b.m_nSize, 3u);
    EXPECT_EQ(b.m_pData[2], 0xB2);

    // Everything selected writes the same item back.
    CEnhanceBuf out(16, 16);
    ASSERT_EQ(t.WriteSubExtraItem(out, nullptr, n), 0);
    EXPECT_EQ(ItemOut(out), item);

    // Damage: glyph bytes past the section, table past the tables, totals off.
    EXPECT_EQ(t.ReadBmpGlyphData(glyphs.data(), 4, n), PFR_ERR_EXTRA_ITEM);
    EXPECT_EQ(t.ReadBmpCharTable(tables.data(), 7, n), PFR_ERR_EXTRA_ITEM);
    ItemBytes badTotal = item;
    // The total is a 3-byte field at offset 2 with its low byte last, so this changes the total
    // alone and leaves the strikes as they were.
    badTotal[4] = 9;
    EXPECT_EQ(t.ReadSubExtraItem(badTotal.data(), static_cast<uint32_t>(badTotal.size()), n), PFR_ERR_EXTRA_ITEM);
    ItemBytes badSize = item;
    badSize[0] = 14;
    badSize.push_back(0);
    EXPECT_EQ(t.ReadSubExtraItem(badSize.data(), static_cast<uint32_t>(badSize.size()), n), PFR_ERR_EXTRA_ITEM);
}

TEST(PfrBitmapTable, WritesOnlySelectedStrikes)
{
    // The second strike has no records, so it is dropped from the written item even with
    // everything selected.
    CPhysicalSubExtraItemType1 t = StrikesWith({10, 0});
    CEnhanceBuf out(16, 16);
    uint32_t n = 0;
    ASSERT_EQ(t.WriteSubExtraItem(out, nullptr, n), 0);
    const uint8_t* p = out.GetBuffer();
    EXPECT_EQ(p[0], n - 2);
    EXPECT_EQ(p[6], 1);                           // one strike
    EXPECT_EQ(Read3Bytes(p + 2), 10u * (1 + 1 + 2));  // total = first table
    // 2 head bytes, then 5 for the table total (3), size format and strike count, then 8 for the
    // one strike.
    EXPECT_EQ(n, 2u + 5 + 8);

    // A selection that lists only the second strike's missing codes writes none.
    CPfrCharArray pick;
    pick.Add(0x21);
    pick.Add(0x7F);
    // The first strike holds codes 0x20 to 0x29, so 0x21 picks one record and 0x7F matches
    // nothing. The strike stays in because one record is enough.
    EXPECT_EQ(t.DynamicTableCount(&pick), 1u);
    EXPECT_EQ(t.m_bctList[0].m_BctObj.DynamicRecordCount(&pick), 1u);
}

TEST(PfrBitmapTable, WidthsFollowTheSelectedContent)
{
    // Offsets up to 0xFFFF keep 2 bytes; 0x10000 widens to 3.
    CPhysicalSubExtraItemType1 t = StrikesWith({2}, 0xFFFF - 3);
    // A reference into t, so the edits below also change what t.WriteSubExtraItem writes.
    CBct& bct = t.m_bctList[0].m_BctObj;
    EXPECT_EQ(bct.DynamicCharFormat(nullptr) & 0x04, 0);
    EXPECT_EQ(bct.DynamicTableSize(nullptr), 2u * 4);
    // One wide offset widens the field in all records of the table: 1 + 1 + 3 = 5 bytes each
    // instead of 4.
    bct.m_bmpcharList[1].m_gpsOffset = 0x10000;
    EXPECT_EQ(bct.DynamicCharFormat(nullptr) & 0x04, 0x04);
    EXPECT_EQ(bct.DynamicTableSize(nullptr), 2u * 5);
    CEnhanceBuf out(16, 16);
    uint32_t n = 0;
    ASSERT_EQ(t.WriteSubExtraItem(out, nullptr, n), 0);
    EXPECT_EQ(out.GetBuffer()[9], 0x04);            // record format in the strike
    EXPECT_EQ(ReadWord(out.GetBuffer() + 10), 10u);  // its table size
    CEnhanceBuf table(16, 16);
    ASSERT_EQ(bct.WriteTable(table, nullptr, n), 0);
    EXPECT_EQ(n, 10u);
    // The second record starts at byte 5; its code and size take one byte each, which puts the
    // offset at 7.
    EXPECT_EQ(Read3Bytes(table.GetBuffer() + 7), 0x10000u);

    // A bitmap glyph or a strike's pixel size past one byte takes the wide
    // field, and both read back whole.
    bct.m_bmpcharList[0].m_gpsSize = 300;
    EXPECT_EQ(bct.DynamicCharFormat(nullptr) & 0x02, 0x02);
    CEnhanceBuf wide(16, 16);
    ASSERT_EQ(bct.WriteTable(wide, nullptr, n), 0);
    CBct back;
    // The table bytes carry neither record count nor format, so the reader must be given both, and
    // the format must be the one the table was written with.
    ASSERT_EQ(back.ReadTable(wide.GetBuffer(), wide.GetCount(), 2, bct.DynamicCharFormat(nullptr), n), 0);
    EXPECT_EQ(back.m_bmpcharList[0].m_gpsSize, 300);
    // So does a code past one byte in a table of 1-byte codes.
    EXPECT_EQ(bct.DynamicCharFormat(nullptr) & 0x01, 0);
    bct.m_bmpcharList[1].m_charCode = 0x1234;
    EXPECT_EQ(bct.DynamicCharFormat(nullptr) & 0x01, 0x01);
    CEnhanceBuf code(16, 16);
    ASSERT_EQ(bct.WriteTable(code, nullptr, n), 0);
    // Code, size and offset are all wide by now: 2 records of 2 + 2 + 3 bytes, 14 in all. The
    // computed size must match, as it is what the strike's entry states.
    EXPECT_EQ(n, bct.DynamicTableSize(nullptr));
    ASSERT_EQ(back.ReadTable(code.GetBuffer(), code.GetCount(), 2, bct.DynamicCharFormat(nullptr), n), 0);
    EXPECT_EQ(back.m_bmpcharList[1].m_charCode, 0x1234);
    EXPECT_EQ(back.m_bmpcharList[0].m_charCode, 0x20);
    t.m_bctList[0].m_xppm = 300;
    t.m_bctList[0].m_yppm = 400;
    EXPECT_EQ(t.DynamicSizeFormat(nullptr) & 0x03, 0x03);
    CEnhanceBuf ppm(16, 16);
    ASSERT_EQ(t.WriteSubExtraItem(ppm, nullptr, n), 0);
    CPhysicalSubExtraItemType1 again;
    ASSERT_EQ(again.ReadSubExtraItem(ppm.GetBuffer(), ppm.GetCount(), n), 0);
    ASSERT_EQ(again.m_bctList.size(), 1u);
    EXPECT_EQ(again.m_bctList[0].m_xppm, 300);
    EXPECT_EQ(again.m_bctList[0].m_yppm, 400);

    // 300 records set the wide count flag and a 2-byte count.
    CPhysicalSubExtraItemType1 big = StrikesWith({300});
    // The codes would reach 0x14B. Masking keeps them to one byte, so the record count is what
    // outgrows its field; the repeated codes this makes are still counted one by one.
    for (auto& r : big.m_bctList[0].m_BctObj.m_bmpcharList)
        r.m_charCode = static_cast<uint16_t>(r.m_charCode & 0xFF);
    EXPECT_EQ(big.DynamicSizeFormat(nullptr) & 0x10, 0x10);
    CEnhanceBuf out2(16, 16);
    ASSERT_EQ(big.WriteSubExtraItem(out2, nullptr, n), 0);
    // The record count is the last field of a strike's entry, so with one strike it is the last 2
    // bytes of the item.
    EXPECT_EQ(ReadWord(out2.GetBuffer() + n - 2), 300u);
}

TEST(PfrBitmapTable, GlyphBytesTakeNewOffsetsAndOversizeFails)
{
    CPhysicalSubExtraItemType1 t = StrikesWith({3});
    const uint8_t bytes[] = {1, 2, 3};
    for (auto& r : t.m_bctList[0].m_BctObj.m_bmpcharList)
        r.m_GlyphDataBlock.Read(bytes, 3);
    CEnhanceBuf out(4, 4);
    out.AppendWord(0xEEEE);  // something before the section
    CPfrCharArray pick;
    pick.Add(0x20);
    pick.Add(0x22);
    uint32_t n = 0;
    // The 2 is where the section starts in the buffer; new offsets count from there and not from
    // the buffer's start.
    ASSERT_EQ(t.WriteBmpGlyphData(out, 2, &pick, n), 0);
    EXPECT_EQ(n, 6u);
    // This glyph stood at offset 6. With 0x21 left out it directly follows the first glyph's 3
    // bytes, and the writer stores the new offset in the record. Tables written afterwards
    // therefore point at the new place.
    EXPECT_EQ(t.m_bctList[0].m_BctObj.m_bmpcharList[2].m_gpsOffset, 3);

    // 70 strikes need more than the one size byte can frame.
    std::vector<int> many(70, 1);
    CPhysicalSubExtraItemType1 huge = StrikesWith(many);
    CEnhanceBuf out2(16, 16);
    // At 8 bytes a strike, 70 strikes take 560 bytes plus 5, while a size byte ends at 255; 31
    // strikes (253 bytes) would be the most to fit.
    EXPECT_EQ(huge.WriteSubExtraItem(out2, nullptr, n), PFR_ERR_EXTRA_ITEM);
}
