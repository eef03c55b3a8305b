#include "docshare/format/fonts/PfrCompound.h"
#include "docshare/format/fonts/tests/PfrTestSeed.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

typedef std::vector<uint8_t> CompoundBytes;

// Seeds written by tests/pfr_fixture.py: "a-z" and "A-Z" resources with 7
// other bytes between them, one resource of A-Z then a-z, and the extract
// record of A-Z with its separator.
CompoundBytes LowerSeed() { return PfrLoadSeed("lower"); }
CompoundBytes TwoSeed() { return PfrLoadSeed("../PfrCompound/two"); }
CompoundBytes BothCasesSeed() { return PfrLoadSeed("../PfrCompound/AZaz"); }
CompoundBytes UpperExtractSeed() { return PfrLoadSeed("../PfrExtract/AZ"); }

CompoundBytes Joined(const CompoundBytes& a, const CompoundBytes& b)
{
    CompoundBytes r = a;
    for (char ch : {'g', 'a', 'r', 'b', 'a', 'g', 'e'})
        r.push_back(static_cast<uint8_t>(ch));
    r.insert(r.end(), b.begin(), b.end());
    return r;
}

int ReadBlock(CCompoundPfr& block, const CompoundBytes& b)
{
    return block.Read(b.data(), static_cast<uint32_t>(b.size()));
}

CompoundBytes Bytes(const CEnhanceBuf& o) { return CompoundBytes(o.GetBuffer(), o.GetBuffer() + o.GetCount()); }

CompoundBytes WriteOne(CPfr& pfr)
{
    CEnhanceBuf out(4096, 4096);
    uint32_t n = 0;
    EXPECT_EQ(pfr.WriteContent(out, nullptr, n), 0);
    return Bytes(out);
}

std::vector<uint16_t> CodesOf(const CPfr& pfr)
{
    std::vector<uint16_t> v;
    for (const auto& r : pfr.m_PhysicalFont.m_charList)
        v.push_back(r->m_charCode);
    return v;
}

void SelectRange(CPfrCharArray& a, uint16_t first, uint16_t last)
{
    for (uint16_t c = first; c <= last; ++c)
        a.Add(c);
}

}  // namespace

TEST(PfrCompound, ReadsEveryResourceAndWritesThemBack)
{
    const CompoundBytes lower = LowerSeed();
    ASSERT_FALSE(lower.empty());
    CCompoundPfr block;
    ASSERT_EQ(ReadBlock(block, TwoSeed()), 0);
    ASSERT_EQ(block.m_nPfrCount, 2);
    ASSERT_EQ(block.m_PfrList.size(), 2u);
    EXPECT_EQ(CodesOf(*block.m_PfrList[0]).front(), 'a');
    EXPECT_EQ(CodesOf(*block.m_PfrList[1]).front(), 'A');
    EXPECT_EQ(CodesOf(*block.m_PfrList[1]).size(), 26u);

    // Written into a buffer that already holds bytes: the count is the growth.
    CEnhanceBuf out(64, 4096);
    out.AppendDataFromBuffer("xyz", 3);
    uint32_t n = 0;
    ASSERT_EQ(block.Write(out, nullptr, 1, n), 0);
    const CompoundBytes two = TwoSeed();
    CompoundBytes both(two.begin(), two.begin() + lower.size());
    both.insert(both.end(), two.begin() + lower.size() + 7, two.end());
    EXPECT_EQ(n, both.size());
    EXPECT_EQ(CompoundBytes(out.GetBuffer() + 3, out.GetBuffer() + out.GetCount()), both);
}

TEST(PfrCompound, HeaderSearchAndShortBlocks)
{
    const CompoundBytes lower = LowerSeed();
    struct Case {
        CompoundBytes bytes;
        int rc;
        uint16_t count;
    } cases[] = {
        {CompoundBytes(9, 0), PFR_ERR_NO_RESOURCE, 0},
        {CompoundBytes(10, 0), PFR_ERR_SHORT_BLOCK, 0},
        {CompoundBytes(200, 'P'), PFR_ERR_NO_RESOURCE, 0},
        // Other bytes ahead of the first resource and after the last.
        {Joined(CompoundBytes(5, 1), lower), 0, 1},
        {Joined(lower, CompoundBytes(30, 0)), 0, 1},
        // A resource cut short fails with its own code and is not kept.
        {CompoundBytes(lower.begin(), lower.end() - 9), PFR_ERR_OUTSIDE, 0},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        CCompoundPfr block;
        EXPECT_EQ(ReadBlock(block, cases[i].bytes), cases[i].rc) << i;
        EXPECT_EQ(block.m_nPfrCount, cases[i].count) << i;
        EXPECT_EQ(block.m_PfrList.size(), cases[i].count) << i;
    }
    // The search moves the pointer and shrinks the size by the bytes skipped.
    const CompoundBytes b = Joined(CompoundBytes(3, 0), lower);
    const uint8_t* p = b.data();
    uint32_t n = static_cast<uint32_t>(b.size());
    ASSERT_EQ(CCompoundPfr::SeekToHeader(p, n), 0);
    EXPECT_EQ(p - b.data(), 10);
    EXPECT_EQ(n, b.size() - 10);
}

TEST(PfrCompound, ExtractRecordMatchesThePythonWriter)
{
    CCompoundPfr block;
    ASSERT_EQ(ReadBlock(block, TwoSeed()), 0);
    CEnhanceBuf out(64, 4096);
    uint32_t n = 0;
    ASSERT_EQ(block.m_PfrList[1]->ExtractContent(out, nullptr, n), 0);
    EXPECT_EQ(n, out.GetCount());
    out.AppendDataFromBuffer("$PFR$", 5);
    EXPECT_EQ(Bytes(out), UpperExtractSeed());

    // A selection without any of a resource's characters: count 0, no glyphs.
    CPfrCharArray upper;
    SelectRange(upper, 'A', 'Z');
    CEnhanceBuf stream(64, 4096);
    ASSERT_EQ(block.ExtractChars(stream, &upper, n), 0);
    EXPECT_EQ(n, stream.GetCount());
    const CompoundBytes s = Bytes(stream);
    ASSERT_GE(s.size(), 12u);
    const uint8_t empty[] = {0, 0, 0, 0, s[4], 0, 0, '$', 'P', 'F', 'R', '$'};
    EXPECT_EQ(CompoundBytes(s.begin(), s.begin() + 12), CompoundBytes(empty, empty + 12));
    EXPECT_EQ(CompoundBytes(s.begin() + 12, s.end()), UpperExtractSeed());
}

TEST(PfrCompound, MergingAStreamAddsTheMissingCharacters)
{
    const CompoundBytes lower = LowerSeed();
    CCompoundPfr source;
    ASSERT_EQ(ReadBlock(source, TwoSeed()), 0);
    CEnhanceBuf stream(64, 4096);
    uint32_t n = 0;
    ASSERT_EQ(source.ExtractChars(stream, nullptr, n), 0);

    CCompoundPfr target;
    ASSERT_EQ(ReadBlock(target, Joined(lower, lower)), 0);
    uint32_t nRead = 0;
    ASSERT_EQ(target.MergeExtractData(stream.GetBuffer(), stream.GetCount(), nRead), 0);
    EXPECT_EQ(nRead, stream.GetCount() - 10);
    // The first record brings only codes already present: nothing changes.
    EXPECT_EQ(WriteOne(*target.m_PfrList[0]), lower);
    // The second adds A-Z ahead of a-z; written, it equals the Python
    // writer's resource of both cases.
    const std::vector<uint16_t> codes = CodesOf(*target.m_PfrList[1]);
    ASSERT_EQ(codes.size(), 52u);
    EXPECT_EQ(codes.front(), 'A');
    EXPECT_EQ(codes.back(), 'z');
    EXPECT_EQ(WriteOne(*target.m_PfrList[1]), BothCasesSeed());

    // A damaged second separator: both records are merged, then 19.
    CEnhanceBuf bad(64, 4096);
    ASSERT_EQ(source.ExtractChars(bad, nullptr, n), 0);
    bad.SetByte(bad.GetCount() - 3, 'X');
    CCompoundPfr again;
    ASSERT_EQ(ReadBlock(again, Joined(lower, lower)), 0);
    EXPECT_EQ(again.MergeExtractData(bad.GetBuffer(), bad.GetCount(), nRead), PFR_ERR_SEPARATOR);
    EXPECT_EQ(CodesOf(*again.m_PfrList[1]).size(), 52u);
}

TEST(PfrCompound, DamagedExtractRecordsGiveCodesAndChangeNothing)
{
    const CompoundBytes lower = LowerSeed();
    const CompoundBytes rec = UpperExtractSeed();
    const uint32_t nRecord = static_cast<uint32_t>(rec.size() - 5);
    // Every cut of the record fails without touching the characters.
    for (uint32_t cut = 0; cut < nRecord; ++cut) {
        CPfr pfr;
        uint32_t n = 0;
        ASSERT_EQ(pfr.ReadContent(lower.data(), static_cast<uint32_t>(lower.size()), n), 0);
        EXPECT_NE(pfr.MergeExtractData(rec.data(), cut, n), 0) << cut;
        EXPECT_EQ(CodesOf(pfr).size(), 26u) << cut;
    }
    // A glyph offset past the glyph part.
    CompoundBytes bad = rec;
    bad[7 + 4] = 0xFF;
    CPfr pfr;
    uint32_t n = 0;
    ASSERT_EQ(pfr.ReadContent(lower.data(), static_cast<uint32_t>(lower.size()), n), 0);
    EXPECT_EQ(pfr.MergeExtractData(bad.data(), nRecord, n), PFR_ERR_PHYSICAL_FONT);
    EXPECT_EQ(WriteOne(pfr), lower);
    // Merged whole, the record reports its own size.
    EXPECT_EQ(pfr.MergeExtractData(rec.data(), static_cast<uint32_t>(rec.size()), n), 0);
    EXPECT_EQ(n, nRecord);
}

TEST(PfrCompound, StrikesTravelInTheReadersOrderAndAddOnlyOutlines)
{
    const CompoundBytes lower = LowerSeed();
    CPfr pfr;
    uint32_t n = 0;
    ASSERT_EQ(pfr.ReadContent(lower.data(), static_cast<uint32_t>(lower.size()), n), 0);
    // One strike at 16 ppem with bitmaps for 'a' and 'b'.
    auto item = std::make_unique<CPhysicalSubExtraItemType1>();
    item->m_extraItemType = 1;
    CExtraItemType1Bct strike;
    strike.m_xppm = strike.m_yppm = 16;
    for (uint16_t code : {'a', 'b'}) {
        CBctRecord r;
        r.m_charCode = code;
        const uint8_t bits[3] = {0x81, static_cast<uint8_t>(code), 0x7E};
        r.m_GlyphDataBlock.Read(bits, 3);
        r.m_gpsSize = 3;
        strike.m_BctObj.m_bmpcharList.push_back(r);
    }
    strike.m_nBmapChars = strike.m_BctObj.m_nBmapChars = 2;
    item->m_bctList.push_back(strike);
    item->m_nBmpSizes = 1;
    pfr.m_PhysicalFont.m_pBctIndexTable = item.get();
    pfr.m_PhysicalFont.m_pPhysicalExtraItem = std::make_unique<CExtraItem>();
    pfr.m_PhysicalFont.m_pPhysicalExtraItem->m_subitemList.push_back(std::move(item));
    pfr.m_PhysicalFont.m_pPhysicalExtraItem->m_nExtraItems = 1;
    pfr.m_PhysicalFont.m_format |= PFR_PF_EXTRA_ITEMS;

    CPfrCharArray sel;
    SelectRange(sel, 'a', 'c');
    CEnhanceBuf out(64, 4096);
    ASSERT_EQ(pfr.ExtractContent(out, &sel, n), 0);
    const uint8_t* p = out.GetBuffer();
    // Glyph part: two 3-byte bitmaps, then the three glyph strings.
    EXPECT_EQ(Read3Bytes(p), 6u + 4 + 5 + 6);
    EXPECT_EQ(p[3], 1);  // flags: strikes
    EXPECT_EQ(p[4], 1);  // one bitmap size table item
    EXPECT_EQ(p[6], 1);  // its type
    const uint32_t nFormatAt = 5 + 2 + p[5];
    EXPECT_EQ(ReadWord(p + nFormatAt + 1), 3);  // record count after the format byte

    // Read back into a resource without 'a' to 'c': the outlines arrive, the
    // strikes do not; a resource that already has them stays as it was.
    const CompoundBytes two = TwoSeed();
    const CompoundBytes upper(two.begin() + lower.size() + 7, two.end());
    CPfr other;
    ASSERT_EQ(other.ReadContent(upper.data(), static_cast<uint32_t>(upper.size()), n), 0);
    uint32_t nRead = 0;
    ASSERT_EQ(other.MergeExtractData(out.GetBuffer(), out.GetCount(), nRead), 0);
    EXPECT_EQ(nRead, out.GetCount());
    EXPECT_EQ(CodesOf(other).size(), 29u);
    EXPECT_EQ(other.m_PhysicalFont.GetBctIndexTable(), nullptr);
    CPfr same;
    ASSERT_EQ(same.ReadContent(lower.data(), static_cast<uint32_t>(lower.size()), n), 0);
    ASSERT_EQ(same.MergeExtractData(out.GetBuffer(), out.GetCount(), nRead), 0);
    EXPECT_EQ(WriteOne(same), lower);

    // Strikes announced by the header without their table cannot be
    // extracted, whether or not the font has other extra items; only the
    // zero size field is written.
    for (bool bOtherItems : {false, true}) {
        CPfr flagged;
        ASSERT_EQ(flagged.ReadContent(lower.data(), static_cast<uint32_t>(lower.size()), n), 0);
        flagged.m_PfrHeader.m_PfrHeaderStruc.m_BitmapFlags = 1;
        if (bOtherItems) {
            auto kern = std::make_unique<CPhysicalSubExtraItemType5>();
            kern->m_extraItemType = 5;
            kern->m_extraItemSize = 1;
            flagged.m_PhysicalFont.m_pPhysicalExtraItem = std::make_unique<CExtraItem>();
            flagged.m_PhysicalFont.m_pPhysicalExtraItem->m_subitemList.push_back(std::move(kern));
            flagged.m_PhysicalFont.m_pPhysicalExtraItem->m_nExtraItems = 1;
            flagged.m_PhysicalFont.m_format |= PFR_PF_EXTRA_ITEMS;
        }
        CEnhanceBuf none(64, 4096);
        EXPECT_EQ(flagged.ExtractContent(none, nullptr, n), PFR_ERR_NO_RESOURCE) << bOtherItems;
        ASSERT_EQ(none.GetCount(), 3u) << bOtherItems;
        EXPECT_EQ(Bytes(none), CompoundBytes(3, 0)) << bOtherItems;
    }

    // A record whose strike part holds anything but one bitmap size table.
    const uint32_t nItemAt = 5;
    for (uint32_t at : {nItemAt - 1, nItemAt + 1}) {
        CompoundBytes bad = Bytes(out);
        bad[at] = 2;  // two items, or an item of type 2
        CPfr target;
        ASSERT_EQ(target.ReadContent(upper.data(), static_cast<uint32_t>(upper.size()), n), 0);
        EXPECT_EQ(target.MergeExtractData(bad.data(), static_cast<uint32_t>(bad.size()), nRead), PFR_ERR_EXTRA_ITEM)
            << at;
        EXPECT_EQ(CodesOf(target).size(), 26u) << at;
    }
}

TEST(PfrCompound, SizesNoFieldOrBlockHoldsAreRefused)
{
    // A glyph part past the 3 bytes of its size.
    const CompoundBytes lower = LowerSeed();
    CPfr pfr;
    uint32_t n = 0;
    ASSERT_EQ(pfr.ReadContent(lower.data(), static_cast<uint32_t>(lower.size()), n), 0);
    const CompoundBytes huge(0x1000000, 0x10);
    pfr.m_SharedCompoundGlyphList[0]->m_GlyphData.Read(huge.data(), static_cast<uint32_t>(huge.size()));
    CEnhanceBuf out(64, 4096);
    EXPECT_EQ(pfr.ExtractContent(out, nullptr, n), PFR_ERR_OUTSIDE);

    // A resource whose header places its end past the block.
    CompoundBytes far = lower;
    far[35] = far[36] = far[37] = 0xFF;
    CCompoundPfr block;
    EXPECT_EQ(ReadBlock(block, far), PFR_ERR_OUTSIDE);
    EXPECT_EQ(block.m_nPfrCount, 0);
}

TEST(PfrCompound, SkeletonIsTheFirstCharacter)
{
    const CompoundBytes lower = LowerSeed();
    CPfr pfr;
    uint32_t n = 0;
    ASSERT_EQ(pfr.ReadContent(lower.data(), static_cast<uint32_t>(lower.size()), n), 0);
    CPfrCharArray a;
    a.Add('Q');
    a.Add('R');
    pfr.BuildSkelectonCharArray(a);
    ASSERT_EQ(a.GetCount(), 1);
    EXPECT_EQ(a[0], 'a');
    CPfr empty;
    empty.BuildSkelectonCharArray(a);
    EXPECT_EQ(a.GetCount(), 0);
}
