#include "docshare/format/fonts/PfrResource.h"
#include "testing/TestTempFolder.h"
#include "docshare/format/fonts/tests/PfrTestSeed.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <vector>

namespace {

typedef std::vector<uint8_t> PfrBytes;

void Put(PfrBytes& b, int nWidth, uint32_t v)
{
    for (int i = nWidth - 1; i >= 0; --i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The glyph of a character: 3 to 6 bytes that name the code.
PfrBytes GlyphOf(uint16_t code)
{
    PfrBytes g(3 + code % 4, static_cast<uint8_t>(code));
    g[0] = 0x10;  // simple
    return g;
}

// A version 4 type 0 resource with one simple glyph per code (ascending),
// laid out as the writer lays it out; nPhysicalSize pads the physical font
// record with auxiliary data to that size when above its natural size.
PfrBytes BuildResource(const std::vector<uint16_t>& codes, uint32_t nPhysicalSize = 0)
{
    PfrBytes glyphs, records;
    for (uint16_t c : codes) {
        const PfrBytes g = GlyphOf(c);
        Put(records, 1, c);
        Put(records, 2, 600);
        Put(records, 1, static_cast<uint32_t>(g.size()));
        Put(records, 2, static_cast<uint32_t>(glyphs.size()));
        glyphs.insert(glyphs.end(), g.begin(), g.end());
    }
    const uint32_t nFixed = 15 + 3 + 1 + 2 + 4 + 2 + static_cast<uint32_t>(records.size());
    const uint32_t nAux = nPhysicalSize > nFixed ? nPhysicalSize - nFixed : 0;
    PfrBytes phys;
    for (uint32_t v : {1u, 2048u, 2048u, 0u, static_cast<uint32_t>(static_cast<uint16_t>(-200)), 1000u, 800u})
        Put(phys, 2, v);
    Put(phys, 1, PFR_PF_SET_WIDTHS);
    Put(phys, 3, nAux);
    phys.insert(phys.end(), nAux, 0x5A);
    Put(phys, 1, 0);
    Put(phys, 1, 1);
    Put(phys, 1, 2);
    Put(phys, 2, 80);
    Put(phys, 2, 70);
    Put(phys, 2, static_cast<uint32_t>(codes.size()));
    phys.insert(phys.end(), records.begin(), records.end());
    const uint32_t S = static_cast<uint32_t>(phys.size());

    const uint32_t nHeader = 58, nDir = 7, nLog = 19;
    const uint32_t nGlyphAt = nHeader + nDir + nLog + S;
    PfrBytes b = {'P', 'F', 'R', '0', 0, 4, 0x0D, 0x0A};
    Put(b, 2, nHeader);
    Put(b, 2, nDir);
    Put(b, 2, nHeader);
    Put(b, 2, nLog);
    Put(b, 3, nLog);
    Put(b, 3, nHeader + nDir);
    Put(b, 2, S & 0xFFFF);
    Put(b, 3, S);
    Put(b, 3, nHeader + nDir + nLog);
    Put(b, 2, 6);
    Put(b, 3, static_cast<uint32_t>(glyphs.size()));
    Put(b, 3, nGlyphAt);
    Put(b, 1, 0);
    Put(b, 1, 0);
    Put(b, 1, 0);
    Put(b, 1, S >> 16);
    Put(b, 1, 0);
    Put(b, 3, 0);
    Put(b, 3, 0);
    Put(b, 3, S);
    Put(b, 2, 1);
    Put(b, 1, 0);
    Put(b, 1, 0);
    Put(b, 2, static_cast<uint32_t>(codes.size()));
    // Directory and logical font.
    Put(b, 2, 1);
    Put(b, 2, nLog);
    Put(b, 3, nHeader + nDir);
    for (uint32_t m : {2048u, 0u, 0u, 2048u})
        Put(b, 3, m);
    Put(b, 1, 0);
    Put(b, 2, S & 0xFFFF);
    Put(b, 3, nHeader + nDir + nLog);
    Put(b, 1, S > 0xFFFF ? S >> 16 : 0);
    b.insert(b.end(), phys.begin(), phys.end());
    b.insert(b.end(), glyphs.begin(), glyphs.end());
    Put(b, 3, static_cast<uint32_t>(b.size() + 8));
    for (char ch : {'$', 'P', 'F', 'R', '$'})
        b.push_back(static_cast<uint8_t>(ch));
    return b;
}

std::vector<uint16_t> CodeRange(uint16_t first, uint16_t last)
{
    std::vector<uint16_t> v;
    for (uint16_t c = first; c <= last; ++c)
        v.push_back(c);
    return v;
}

PfrBytes WriteAll(CPfr& pfr, const CPfrCharArray* pArray = nullptr)
{
    CEnhanceBuf out(16384, 4096);
    uint32_t n = 0;
    EXPECT_EQ(pfr.WriteContent(out, pArray, n), 0);
    EXPECT_EQ(n, out.GetCount());
    return PfrBytes(out.GetBuffer(), out.GetBuffer() + out.GetCount());
}

int ReadAll(CPfr& pfr, const PfrBytes& b, uint32_t& n)
{
    return pfr.ReadContent(b.data(), static_cast<uint32_t>(b.size()), n);
}

}  // namespace

TEST(PfrResource, ReadsAndWritesBackByteForByte)
{
    const PfrBytes b = BuildResource(CodeRange('a', 'z'));
    CPfr pfr;
    uint32_t n = 0;
    ASSERT_EQ(ReadAll(pfr, b, n), 0);
    EXPECT_EQ(n, b.size());
    EXPECT_EQ(pfr.GetPfrType(), 0);
    EXPECT_EQ(pfr.m_PhysicalFont.m_charList.size(), 26u);
    EXPECT_EQ(WriteAll(pfr), b);
    // Twice: writing leaves the content as it was.
    EXPECT_EQ(WriteAll(pfr), b);

    // Written after other bytes, the trailer and the count are the
    // resource's own size.
    CEnhanceBuf after(16384, 4096);
    ASSERT_TRUE(after.AppendDataFromBuffer(b.data(), 5));
    uint32_t nAfter = 0;
    ASSERT_EQ(pfr.WriteContent(after, nullptr, nAfter), 0);
    EXPECT_EQ(nAfter, b.size());
    EXPECT_EQ(PfrBytes(after.GetBuffer() + 5, after.GetBuffer() + after.GetCount()), b);

    // Matrix entries are unsigned 24-bit values, held as read and written
    // back as they were.
    const uint32_t at = static_cast<uint32_t>(pfr.m_LogicalFontDir.m_RecordList[0].m_nLogicalFontOffset);
    PfrBytes wide = b;
    wide[at] = 0xFF;
    CPfr w;
    ASSERT_EQ(ReadAll(w, wide, n), 0);
    EXPECT_EQ(w.m_LogicalFont.m_matrix[0], static_cast<int32_t>(0xFF0000u | (wide[at + 1] << 8) | wide[at + 2]));
    EXPECT_EQ(WriteAll(w), wide);

    // A selection writes a smaller self-consistent resource.
    CPfrCharArray pick;
    pick.Add('c');
    pick.Add('q');
    const PfrBytes sub = WriteAll(pfr, &pick);
    EXPECT_EQ(sub, BuildResource({'c', 'q'}));
}

TEST(PfrResource, SharedGlyphsWrittenFlagsAndTotalSize)
{
    const std::vector<uint16_t> codes = CodeRange('a', 'h');
    const PfrBytes b = BuildResource(codes);
    CPfr pfr;
    uint32_t n = 0;
    ASSERT_EQ(ReadAll(pfr, b, n), 0);
    uint32_t nTotal = 0;
    for (uint16_t c : codes)
        nTotal += static_cast<uint32_t>(GlyphOf(c).size());
    EXPECT_EQ(pfr.GetTotalGPSSize(), nTotal);

    for (auto& g : pfr.m_SharedCompoundGlyphList)
        g->m_bWritten = 1;
    pfr.ResetSharedGlyphWrittenFlag();
    for (const auto& g : pfr.m_SharedCompoundGlyphList)
        EXPECT_EQ(g->m_bWritten, 0);

    // Flags left set by an earlier layout do not keep glyphs out of a write.
    for (auto& g : pfr.m_SharedCompoundGlyphList)
        g->m_bWritten = 1;
    EXPECT_EQ(WriteAll(pfr), b);
}

TEST(PfrResource, MergingAddsTheMissingCharacters)
{
    const PfrBytes lower = BuildResource(CodeRange('a', 'z'));
    const PfrBytes upper = BuildResource(CodeRange('A', 'Z'));
    CPfr pfr;
    uint32_t n = 0, size = 0;
    ASSERT_EQ(ReadAll(pfr, lower, n), 0);
    ASSERT_EQ(pfr.MergeExtractData2(upper.data(), static_cast<uint32_t>(upper.size()), nullptr, size), 0);
    EXPECT_EQ(pfr.m_PfrHeader.m_PfrHeaderStruc.m_MaxNumberOfCharsInAnyFont, 52);
    const PfrBytes out = WriteAll(pfr);
    std::vector<uint16_t> all = CodeRange('A', 'Z');
    for (uint16_t c : CodeRange('a', 'z'))
        all.push_back(c);
    EXPECT_EQ(out, BuildResource(all));

    // The written resource reads back with every glyph in place.
    CPfr again;
    ASSERT_EQ(ReadAll(again, out, n), 0);
    ASSERT_EQ(again.m_PhysicalFont.m_charList.size(), 52u);
    for (const auto& r : again.m_PhysicalFont.m_charList) {
        const PfrBytes g = GlyphOf(r->m_charCode);
        const CDataBlock& d = static_cast<CSimpleGlyph*>(r->m_pGlyphData)->m_GlyphData;
        EXPECT_EQ(PfrBytes(d.m_pData, d.m_pData + d.m_nSize), g) << r->m_charCode;
    }

    // Characters already present change nothing.
    CPfr same;
    ASSERT_EQ(ReadAll(same, lower, n), 0);
    const PfrBytes part = BuildResource({'b', 'x'});
    ASSERT_EQ(same.MergeExtractData2(part.data(), static_cast<uint32_t>(part.size()), nullptr, size), 0);
    EXPECT_EQ(same.m_PfrHeader.m_PfrHeaderStruc.m_MaxNumberOfCharsInAnyFont, 26);
    EXPECT_EQ(WriteAll(same), lower);
}

TEST(PfrResource, LargePhysicalFontUsesTheExtraByte)
{
    const PfrBytes b = BuildResource(CodeRange('a', 'e'), 70000);
    CPfr pfr;
    uint32_t n = 0;
    ASSERT_EQ(ReadAll(pfr, b, n), 0);
    EXPECT_EQ(pfr.m_LogicalFont.m_physicalFontSize, 70000u);
    const PfrBytes out = WriteAll(pfr);
    EXPECT_EQ(ReadWord(out.data() + 22), 0x1170);
    EXPECT_EQ(out[41], 0x01);
    EXPECT_EQ(out[58 + 7 + 18], 0x01);  // the logical font's last byte
    EXPECT_EQ(out, b);

    // A record that merging grows past three bytes of size cannot be
    // announced and is refused rather than written with a cut size.
    const PfrBytes full = BuildResource(CodeRange('a', 'e'), 0xFFFFFF);
    const PfrBytes more = BuildResource(CodeRange('A', 'E'));
    CPfr big;
    uint32_t size = 0;
    ASSERT_EQ(ReadAll(big, full, n), 0);
    ASSERT_EQ(big.MergeExtractData2(more.data(), static_cast<uint32_t>(more.size()), nullptr, size), 0);
    CEnhanceBuf over(16384, 4096);
    EXPECT_EQ(big.WriteContent(over, nullptr, n), PFR_ERR_OUTSIDE);
}

TEST(PfrResource, DamagedResourcesGiveCodes)
{
    const PfrBytes b = BuildResource(CodeRange('a', 'c'));
    PfrBytes noLogical = b;
    noLogical[16] = noLogical[17] = noLogical[18] = 0;
    CPfr a;
    uint32_t n = 0;
    EXPECT_EQ(ReadAll(a, noLogical, n), PFR_ERR_NO_LOGICAL_FONTS);

    PfrBytes badLogical = b;
    badLogical[61] = 20;  // the directory's size for the logical font
    CPfr c;
    EXPECT_EQ(ReadAll(c, badLogical, n), PFR_ERR_LOGICAL_FONT);

    // A directory of no logical fonts has no record 0 to size the font by.
    CPfr parsed;
    ASSERT_EQ(ReadAll(parsed, b, n), 0);
    // The directory (a count and one record of 5 bytes) ends where the font starts.
    const uint32_t nDir = static_cast<uint32_t>(parsed.m_LogicalFontDir.m_RecordList[0].m_nLogicalFontOffset) - 7;
    PfrBytes emptyDir = b;
    emptyDir[nDir] = emptyDir[nDir + 1] = 0;
    CPfr e;
    EXPECT_EQ(ReadAll(e, emptyDir, n), PFR_ERR_LOGICAL_FONT);

    // Extra items that run past the logical font are the items' own error.
    const uint32_t nLog = nDir + 7;
    PfrBytes badItems = b;
    badItems[nLog + 12] |= 0x40;
    badItems[nLog + 13] = 1;
    badItems[nLog + 14] = 0xFF;
    CPfr x;
    EXPECT_EQ(ReadAll(x, badItems, n), PFR_ERR_EXTRA_ITEM);

    // The signature's letters are not tested by the reader: only the scan
    // looks for them.
    PfrBytes otherLetters = b;
    otherLetters[0] = 'Q';
    otherLetters[2] = 'Z';
    CPfr q;
    EXPECT_EQ(ReadAll(q, otherLetters, n), 0);
    EXPECT_EQ(n, b.size());
    CPfr qm;
    ASSERT_EQ(ReadAll(qm, b, n), 0);
    PfrBytes otherMerge = BuildResource({'x'});
    otherMerge[1] = 'Q';
    uint32_t mergeSize = 0;
    EXPECT_EQ(qm.MergeExtractData2(otherMerge.data(), static_cast<uint32_t>(otherMerge.size()), nullptr, mergeSize), 0);

    // Every cut short of the whole resource is refused with a code.
    for (size_t cut = 0; cut < b.size(); ++cut) {
        CPfr p;
        EXPECT_NE(p.ReadContent(b.data(), static_cast<uint32_t>(cut), n), 0) << cut;
    }
    // A merge source cut short as well.
    CPfr m;
    ASSERT_EQ(ReadAll(m, b, n), 0);
    const PfrBytes other = BuildResource({'x', 'y'});
    for (size_t cut : {size_t(5), size_t(60), size_t(100), other.size() - 12}) {
        uint32_t size = 0;
        EXPECT_NE(m.MergeExtractData2(other.data(), static_cast<uint32_t>(cut), nullptr, size), 0) << cut;
    }
}

TEST(PfrResource, HeaderScanAndFileConstructor)
{
    PfrBytes b(17, 0x33);
    const PfrBytes r = BuildResource({'a'});
    b.insert(b.end(), r.begin(), r.begin() + 12);
    b[17 + 3] = '1';
    CPfr scan;
    EXPECT_EQ(scan.FindHeader(b.data(), static_cast<uint32_t>(b.size())), 0);
    EXPECT_EQ(scan.GetPfrType(), 1);
    b[17 + 3] = '3';
    EXPECT_EQ(scan.FindHeader(b.data(), static_cast<uint32_t>(b.size())), PFR_ERR_NO_HEADER);
    EXPECT_EQ(scan.FindHeader(b.data(), 0), PFR_ERR_NO_HEADER);
    EXPECT_EQ(scan.GetPfrType(), 1);

    CPfr missing("/nonexistent/font.pfr");
    EXPECT_EQ(missing.GetPfrType(), 0xFF);

    // A file whose resource fails to read keeps what was read: its type.
    CTestTempFolder folder("pfr-file-");
    const PfrBytes two = BuildResource({'a', 'b'});
    const std::string cut = folder.NewFile(two.data(), two.size() - 5);
    CPfr part(cut.c_str());
    EXPECT_EQ(part.GetPfrType(), 0);
    const std::string whole = folder.NewFile(two.data(), two.size());
    CPfr full(whole.c_str());
    EXPECT_EQ(full.GetPfrType(), 0);
    EXPECT_EQ(full.m_PhysicalFont.m_charList.size(), 2u);
}

TEST(PfrResource, PythonWriterAgreesWithTheBuilder)
{
    const PfrBytes seed = PfrLoadSeed("lower");
    EXPECT_EQ(seed, BuildResource(CodeRange('a', 'z')));
}

// The resource's bitmap forwards: without a bitmap size table they take and
// give nothing and report 0 bytes; with one, its strikes' tables and glyph
// bytes as the table's own operations read and write them.
TEST(PfrResource, BitmapForwardsGoToTheBitmapSizeTable)
{
    const PfrBytes item(std::begin(kPfrStrikeItem), std::end(kPfrStrikeItem));
    const PfrBytes tables(std::begin(kPfrStrikeTable), std::end(kPfrStrikeTable));
    const PfrBytes glyphs(std::begin(kPfrStrikeGlyphs), std::end(kPfrStrikeGlyphs));

    CPfr bare;
    uint32_t n = 99;
    EXPECT_EQ(bare.ReadBitmapCharTable(tables.data(), static_cast<uint32_t>(tables.size()), n), 0);
    EXPECT_EQ(n, 0u);
    n = 99;
    EXPECT_EQ(bare.ReadBitmapCharGlyphProgString(glyphs.data(), static_cast<uint32_t>(glyphs.size()), n), 0);
    EXPECT_EQ(n, 0u);
    CEnhanceBuf none(16, 16);
    n = 99;
    EXPECT_EQ(bare.WriteBitmapCharTable(none, nullptr, n), 0);
    EXPECT_EQ(n, 0u);
    n = 99;
    EXPECT_EQ(bare.WriteBitmapCharGlyphProgString(none, 0, nullptr, n), 0);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(none.GetCount(), 0u);

    CPfr pfr;
    auto table = std::make_unique<CPhysicalSubExtraItemType1>();
    ASSERT_EQ(table->ReadSubExtraItem(item.data(), static_cast<uint32_t>(item.size()), n), 0);
    pfr.m_PhysicalFont.m_pBctIndexTable = table.get();
    pfr.m_PhysicalFont.m_pPhysicalExtraItem = std::make_unique<CExtraItem>();
    pfr.m_PhysicalFont.m_pPhysicalExtraItem->m_subitemList.push_back(std::move(table));
    pfr.m_PhysicalFont.m_pPhysicalExtraItem->m_nExtraItems = 1;
    ASSERT_EQ(pfr.ReadBitmapCharTable(tables.data(), static_cast<uint32_t>(tables.size()), n), 0);
    EXPECT_EQ(n, tables.size());
    ASSERT_EQ(pfr.ReadBitmapCharGlyphProgString(glyphs.data(), static_cast<uint32_t>(glyphs.size()), n), 0);
    EXPECT_EQ(n, glyphs.size());

    // Only 'B' selected: its glyph bytes land behind what the output held,
    // its offset counted from there, and its table has that one record.
    CPfrCharArray pick;
    pick.Add(0x42);
    CEnhanceBuf out(16, 16);
    const uint8_t lead[3] = {0xEE, 0xEE, 0xEE};
    ASSERT_TRUE(out.AppendDataFromBuffer(lead, 3));
    ASSERT_EQ(pfr.WriteBitmapCharGlyphProgString(out, 1, &pick, n), 0);
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(PfrBytes(out.GetBuffer(), out.GetBuffer() + out.GetCount()),
              (PfrBytes{0xEE, 0xEE, 0xEE, 0xB0, 0xB1, 0xB2}));
    CEnhanceBuf tab(16, 16);
    ASSERT_EQ(pfr.WriteBitmapCharTable(tab, &pick, n), 0);
    EXPECT_EQ(PfrBytes(tab.GetBuffer(), tab.GetBuffer() + tab.GetCount()), (PfrBytes{0x42, 3, 0, 2}));
    EXPECT_EQ(n, 4u);
    // A table cut short is the table's error.
    EXPECT_EQ(pfr.ReadBitmapCharTable(tables.data(), 7, n), PFR_ERR_EXTRA_ITEM);
}
