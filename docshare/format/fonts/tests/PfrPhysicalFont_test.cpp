#include "docshare/format/fonts/PfrPhysicalFont.h"

#include <gtest/gtest.h>

#include <memory>

#include <vector>

namespace {

typedef std::vector<uint8_t> FontBytes;

void Word(FontBytes& b, uint32_t v)
{
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}

// A physical font record head up to (not including) the character count,
// with extra items and set width as asked.
FontBytes FontHead(uint8_t nFormat, const std::vector<int>& box, const FontBytes& extras = {})
{
    FontBytes b;
    for (uint32_t v : {1u, 2048u, 2048u})
        Word(b, v);
    for (int v : box)
        Word(b, static_cast<uint16_t>(v));
    b.push_back(nFormat);
    if (!(nFormat & PFR_PF_SET_WIDTHS))
        Word(b, 500);
    if (nFormat & PFR_PF_EXTRA_ITEMS)
        b.insert(b.end(), extras.begin(), extras.end());
    b.insert(b.end(), {0, 0, 2, 0xA1, 0xA2});  // 2 bytes of auxiliary data
    b.insert(b.end(), {1, 0, 20, 3, 4, 0, 80, 0, 70});  // one blue value, fuzz, scale, stems
    return b;
}

struct FontFixture {
    CPfrSharedGlyphList list;
    CPhysicalFont font;
    explicit FontFixture(uint8_t nType)
    {
        font.SetPfrType(nType);
        font.SetSharedCompoundGlyphList(&list);
    }
    int Read(const FontBytes& b, uint32_t& n) { return font.ReadPhysicalFont(b.data(), static_cast<uint32_t>(b.size()), n); }
};

FontBytes Written(CPhysicalFont& f, const CPfrCharArray* pArray = nullptr)
{
    CEnhanceBuf out(64, 64);
    uint32_t n = 0;
    EXPECT_EQ(f.WritePhysicalFont(out, pArray, n), 0);
    EXPECT_EQ(n, out.GetCount());
    return FontBytes(out.GetBuffer(), out.GetBuffer() + out.GetCount());
}

}  // namespace

TEST(PfrPhysicalFont, StandardWidthDuplicatesAndOrder)
{
    FontBytes b = FontHead(0x00, {0, -250, 1000, 750});
    // Codes 0x43, 0x41, 0x43 (again), 0x42: 1-byte code, size, 2-byte offset.
    Word(b, 4);
    b.insert(b.end(), {0x43, 5, 0, 10, 0x41, 3, 0, 0, 0x43, 9, 0, 99, 0x42, 2, 0, 3});
    const uint32_t nRecordEnd = static_cast<uint32_t>(b.size());
    b.push_back(0xEE);  // the next record of the resource
    FontFixture f(0);
    uint32_t n = 0;
    ASSERT_EQ(f.Read(b, n), 0);
    EXPECT_EQ(n, nRecordEnd);
    ASSERT_EQ(f.font.m_charList.size(), 3u);
    EXPECT_EQ(f.font.m_charList[0]->m_charCode, 0x41);
    EXPECT_EQ(f.font.m_charList[2]->m_charCode, 0x43);
    EXPECT_EQ(f.font.m_charList[2]->m_gpsSize, 5);  // the first 0x43 wins
    EXPECT_EQ(f.font.m_charList[1]->m_setWidth, 500);
    EXPECT_TRUE(f.font.DoesThisCharExists(0x42));
    EXPECT_FALSE(f.font.DoesThisCharExists(0x44));

    const FontBytes out = Written(f.font);
    FontBytes want = FontHead(PFR_PF_SET_WIDTHS, {0, -250, 1000, 750});
    Word(want, 3);
    want.insert(want.end(), {0x41, 0x01, 0xF4, 3, 0, 0, 0x42, 0x01, 0xF4, 2, 0, 3, 0x43, 0x01, 0xF4, 5, 0, 10});
    EXPECT_EQ(out, want);
    EXPECT_EQ(f.font.m_WriteMaxNumOfCharInAnyFont, 3u);

    // A selection writes only its records; the size is what would be written.
    CPfrCharArray pick;
    pick.Add(0x42);
    uint32_t nSize = 0;
    ASSERT_EQ(f.font.DynamicPhysicalFontSize(&pick, nSize), 0);
    EXPECT_EQ(nSize, want.size() - 12);
    EXPECT_EQ(f.font.m_WriteMaxNumOfCharInAnyFont, 1u);  // counted as by a write
}

TEST(PfrPhysicalFont, OffsetsWidenPast0xFFFF)
{
    FontBytes b = FontHead(PFR_PF_SET_WIDTHS, {0, 0, 10, 10});
    Word(b, 1);
    b.insert(b.end(), {0x41, 0x01, 0x00, 4, 0xFF, 0xFF});
    FontFixture f(0);
    uint32_t n = 0;
    ASSERT_EQ(f.Read(b, n), 0);
    EXPECT_EQ(f.font.DynamicFormat(nullptr) & PFR_PF_3BYTE_OFFSET, 0);
    EXPECT_EQ(Written(f.font), b);
    f.font.m_charList[0]->m_gpsOffset = 0x10000;
    EXPECT_EQ(f.font.DynamicFormat(nullptr) & PFR_PF_3BYTE_OFFSET, PFR_PF_3BYTE_OFFSET);
    const FontBytes out = Written(f.font);
    ASSERT_EQ(out.size(), b.size() + 1);
    EXPECT_EQ(FontBytes(out.end() - 3, out.end()), FontBytes({0x01, 0x00, 0x00}));

    // A record merged from a font of another type (its own font format 0)
    // with a code past one byte, or one whose glyph string grew: the written
    // record still holds them.
    struct WideCase {
        uint16_t nCode;
        uint16_t nSize;
        uint8_t nFlag;
    };
    for (const WideCase& k : {WideCase{0x141, 3, PFR_PF_2BYTE_CODE}, WideCase{0x41, 0x120, PFR_PF_2BYTE_SIZE}}) {
        FontFixture w(0);
        ASSERT_EQ(w.Read(b, n), 0);
        auto& r = *w.font.m_charList[0];
        r.m_fontFormat = 0;
        r.m_charCode = k.nCode;
        r.m_gpsSize = k.nSize;
        EXPECT_EQ(w.font.DynamicFormat(nullptr) & k.nFlag, k.nFlag) << k.nCode;
        FontFixture back(0);
        ASSERT_EQ(back.Read(Written(w.font), n), 0);
        ASSERT_EQ(back.font.m_charList.size(), 1u);
        EXPECT_EQ(back.font.m_charList[0]->m_charCode, k.nCode);
        EXPECT_EQ(back.font.m_charList[0]->m_gpsSize, k.nSize);
    }
}

TEST(PfrPhysicalFont, TypeOneAndTwoRecords)
{
    // 0x9C: no code, 2-byte width, size byte + 256, 2-byte offset.
    const FontBytes rec = {0x9C, 0x02, 0x58, 0x10, 0x01, 0x00};
    CPhysicalCharTableRecord r(2, nullptr);
    PfrCursor c{rec.data(), rec.data() + rec.size()};
    uint32_t n = 0;
    ASSERT_TRUE(r.ReadCharRecord(c, 0, 0, n));
    EXPECT_EQ(n, 6u);
    EXPECT_EQ(r.m_charCode, 0);
    EXPECT_EQ(r.m_setWidth, 600);
    EXPECT_EQ(r.m_gpsSize, 0x110);
    EXPECT_EQ(r.m_gpsOffset, 0x100);
    PfrCursor cut{rec.data(), rec.data() + 5};
    EXPECT_FALSE(r.ReadCharRecord(cut, 0, 0, n));
    // Its glyph was never read: writing the glyph section keeps its values.
    CEnhanceBuf glyphs(8, 8);
    EXPECT_EQ(r.WriteCharGlyphString(glyphs, 0, n), 0);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(glyphs.GetCount(), 0u);
    EXPECT_EQ(r.m_gpsSize, 0x110);
    EXPECT_EQ(r.m_gpsOffset, 0x100);

    // Width code 2: the negative width; offset 0x2A5F0 takes offset bits 3.
    const FontBytes neg = {0x49, 0x41, 0x0A, 0x05, 0x10, 0x00};
    CPhysicalCharTableRecord t(1, nullptr);
    PfrCursor c2{neg.data(), neg.data() + neg.size()};
    ASSERT_TRUE(t.ReadCharRecord(c2, PFR_PF_CODE_AS_ASCII, 0, n));
    EXPECT_EQ(t.m_setWidth, static_cast<uint16_t>(-10));
    EXPECT_EQ(t.m_asciiCode, 0x41);
    t.m_gpsOffset = 0x2A5F0;
    CEnhanceBuf out(8, 8);
    ASSERT_EQ(t.WriteCharRecord(out, 0, n), 0);
    const FontBytes want = {0xC9, 0x41, 0x0A, 0x05, 0x02, 0xA5, 0xF0};
    EXPECT_EQ(FontBytes(out.GetBuffer(), out.GetBuffer() + out.GetCount()), want);
    // A glyph string grown past its size code takes the 2-byte size.
    t.m_gpsSize = 300;
    t.m_gpsOffset = 5;
    CEnhanceBuf out2(8, 8);
    ASSERT_EQ(t.WriteCharRecord(out2, 0, n), 0);
    EXPECT_EQ(out2.GetBuffer()[0], 0xB9);
    EXPECT_EQ(ReadWord(out2.GetBuffer() + 3), 300);
    // Whatever its size code, a written record reads back with its size: a
    // size outside the code's range (grown or shrunk) takes the 2-byte form.
    struct SizeCase {
        uint8_t nFormat;
        uint16_t nSize;
        uint8_t nSizeBits;
    };
    for (const SizeCase& k : {SizeCase{0x49, 300, 3}, SizeCase{0x9C, 0x20, 3}, SizeCase{0x9C, 0x180, 1},
                              SizeCase{0x49, 0x7F, 0}, SizeCase{0x69, 0x201, 2}}) {
        CPhysicalCharTableRecord w(1, nullptr);
        w.m_charFormat = k.nFormat;
        w.m_charCode = 0x41;
        w.m_gpsSize = k.nSize;
        w.m_gpsOffset = 5;
        CEnhanceBuf o(8, 8);
        ASSERT_EQ(w.WriteCharRecord(o, 0, n), 0);
        EXPECT_EQ((o.GetBuffer()[0] >> 4) & 3, k.nSizeBits) << k.nSize;
        CPhysicalCharTableRecord back(1, nullptr);
        PfrCursor cb{o.GetBuffer(), o.GetBuffer() + o.GetCount()};
        ASSERT_TRUE(back.ReadCharRecord(cb, 0, 0, n));
        EXPECT_EQ(back.m_gpsSize, k.nSize);
    }
    // Offsets that three bytes cannot hold are refused, not cut.
    for (int32_t bad : {-1, 0x1000000}) {
        t.m_gpsOffset = bad;
        CEnhanceBuf out3(8, 8);
        EXPECT_EQ(t.WriteCharRecord(out3, 0, n), PFR_ERR_PHYSICAL_FONT) << bad;
    }
}

TEST(PfrPhysicalFont, MergingTakesNewCodesAndUnitesTheBox)
{
    FontBytes a = FontHead(PFR_PF_SET_WIDTHS, {0, -250, 1000, 750});
    Word(a, 2);
    a.insert(a.end(), {0x41, 0, 10, 3, 0, 0, 0x43, 0, 10, 4, 0, 3});
    FontBytes b = FontHead(PFR_PF_SET_WIDTHS, {-50, -200, 900, 800});
    Word(b, 3);
    b.insert(b.end(), {0x42, 0, 10, 7, 0, 0, 0x43, 0, 10, 9, 0, 7, 0x44, 0, 10, 6, 0, 16});
    FontFixture fa(0), fb(0), fc(0);
    uint32_t n = 0;
    ASSERT_EQ(fa.Read(a, n), 0);
    ASSERT_EQ(fb.Read(b, n), 0);
    ASSERT_EQ(fc.Read(a, n), 0);
    ASSERT_EQ(fa.font.MergedPhysicalFont(fb.font), 0);
    std::vector<uint16_t> codes;
    for (const auto& r : fa.font.m_charList)
        codes.push_back(r->m_charCode);
    EXPECT_EQ(codes, std::vector<uint16_t>({0x41, 0x42, 0x43, 0x44}));
    EXPECT_EQ(fa.font.m_charList[2]->m_gpsSize, 4);  // the present 0x43 stays
    EXPECT_EQ(fa.font.m_MaxSizeOfMergedGPS, 7u);
    EXPECT_EQ(fa.font.m_TotalSizeOfMergedGPS, 13u);
    EXPECT_TRUE(fb.font.m_charList.empty());
    EXPECT_EQ(std::vector<int>({fa.font.m_xmin, fa.font.m_ymin, fa.font.m_xmax, fa.font.m_ymax}),
              std::vector<int>({-50, -250, 1000, 800}));

    // Only codes already present: nothing changes.
    FontFixture fd(0);
    ASSERT_EQ(fd.Read(a, n), 0);
    ASSERT_EQ(fc.font.MergedPhysicalFont(fd.font), 0);
    EXPECT_EQ(fc.font.m_charList.size(), 2u);
    EXPECT_TRUE(fd.font.m_charList.empty());
    FontFixture fe(0);
    ASSERT_EQ(fe.Read(a, n), 0);
    EXPECT_EQ(Written(fc.font), Written(fe.font));
}

TEST(PfrPhysicalFont, ExtraItemsRawAndTyped)
{
    // A type 9 item held raw, then kerning pairs, then a bitmap size table.
    const FontBytes extras = {3, 3, 9, 1, 2, 3, 7, 4, 1, 0, 0, 0, 0x41, 0x56, 0xF6,
                              13, 1, 0, 0, 0, 0x00, 1, 16, 16, 0x00, 0, 0, 0, 0, 0};
    FontBytes b = FontHead(PFR_PF_SET_WIDTHS | PFR_PF_EXTRA_ITEMS, {0, 0, 10, 10}, extras);
    Word(b, 0);
    FontFixture f(0);
    uint32_t n = 0;
    ASSERT_EQ(f.Read(b, n), 0);
    ASSERT_NE(f.font.m_pPhysicalExtraItem, nullptr);
    EXPECT_EQ(f.font.m_pPhysicalExtraItem->m_subitemList.size(), 3u);
    ASSERT_NE(f.font.GetBctIndexTable(), nullptr);
    EXPECT_TRUE(f.font.DoesBitmapExists());
    // The raw and kerning items come back byte for byte; the strike without
    // characters is left out of the bitmap size table.
    const FontBytes out = Written(f.font);
    ASSERT_EQ(out.size(), b.size() - 8);
    EXPECT_EQ(FontBytes(out.begin(), out.begin() + 30), FontBytes(b.begin(), b.begin() + 30));
    EXPECT_EQ(FontBytes(out.begin() + 30, out.begin() + 37), FontBytes({5, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(FontBytes(out.begin() + 37, out.end()), FontBytes(b.begin() + 45, b.end()));

    // A damaged typed item stops the read with its code.
    FontBytes bad = b;
    bad[26] = 0x03;  // the kerning pair no longer fits its item
    EXPECT_EQ(FontFixture(0).Read(bad, n), PFR_ERR_EXTRA_ITEM);
}

TEST(PfrPhysicalFont, GlyphsReadAndTakeNewOffsets)
{
    // Glyph section: simple glyph of 3 bytes at 0, compound (type 0) at 3
    // naming it.
    const FontBytes section = {0x01, 0x02, 0x03, 0x81, 0x0F, 3, 0x00, 0x00};
    FontBytes b = FontHead(PFR_PF_SET_WIDTHS, {0, 0, 10, 10});
    Word(b, 2);
    b.insert(b.end(), {0x41, 0, 10, 3, 0, 0, 0x42, 0, 10, 5, 0, 3});
    FontFixture f(0);
    uint32_t n = 0;
    ASSERT_EQ(f.Read(b, n), 0);
    for (auto& r : f.font.m_charList)
        ASSERT_EQ(r->ReadCharGlyphString(section.data(), static_cast<uint32_t>(section.size()), n), 0);
    EXPECT_EQ(f.font.m_charList[1]->m_bIsCompountGPS, 1);
    EXPECT_EQ(f.list.size(), 2u);  // the character's glyph and the component's copy

    CEnhanceBuf out(16, 16);
    out.AppendByte(0xEE);
    for (auto& r : f.font.m_charList)
        ASSERT_EQ(r->WriteCharGlyphString(out, 1, n), 0);
    const FontBytes want = {0xEE, 0x01, 0x02, 0x03, 0x01, 0x02, 0x03, 0x81, 0x0F, 3, 0x00, 0x03};
    EXPECT_EQ(FontBytes(out.GetBuffer(), out.GetBuffer() + out.GetCount()), want);
    EXPECT_EQ(f.font.m_charList[1]->m_gpsOffset, 6);
    EXPECT_EQ(f.font.m_charList[1]->m_gpsSize, 5);

    // An empty glyph at the very end of the bytes is simple: the byte past
    // them is not looked at.
    const std::unique_ptr<uint8_t[]> three(new uint8_t[3]{0x01, 0x02, 0x03});
    f.font.m_charList[0]->m_gpsOffset = 3;
    f.font.m_charList[0]->m_gpsSize = 0;
    EXPECT_EQ(f.font.m_charList[0]->ReadCharGlyphString(three.get(), 3, n), 0);
    EXPECT_EQ(f.font.m_charList[0]->m_bIsCompountGPS, 0);
    f.font.m_charList[0]->m_gpsSize = 3;

    // A glyph offset past the section is an error, not a read.
    f.font.m_charList[0]->m_gpsOffset = 7;
    EXPECT_EQ(f.font.m_charList[0]->ReadCharGlyphString(section.data(), 8, n), PFR_ERR_PHYSICAL_FONT);

    // A record given no shared glyph list is refused, simple or compound,
    // before any glyph is read.
    for (int32_t offset : {0, 3}) {
        CPhysicalCharTableRecord& r = *f.font.m_charList[1];
        r.SetSharedCompoundGlyphList(nullptr);
        r.m_gpsOffset = offset;
        r.m_gpsSize = 3;
        EXPECT_EQ(r.ReadCharGlyphString(section.data(), static_cast<uint32_t>(section.size()), n), PFR_ERR_PHYSICAL_FONT)
            << offset;
        EXPECT_EQ(n, 0u) << offset;
    }
}

TEST(PfrPhysicalFont, TruncatedRecordsFail)
{
    FontBytes b = FontHead(PFR_PF_SET_WIDTHS, {0, 0, 10, 10});
    Word(b, 2);
    b.insert(b.end(), {0x41, 0, 10, 3, 0, 0, 0x42, 0, 10, 5, 0, 3});
    for (size_t cut : {size_t(5), size_t(16), size_t(20), b.size() - 1}) {
        FontBytes t(b.begin(), b.begin() + static_cast<long>(cut));
        uint32_t n = 0;
        EXPECT_EQ(FontFixture(0).Read(t, n), PFR_ERR_PHYSICAL_FONT) << cut;
    }
}
