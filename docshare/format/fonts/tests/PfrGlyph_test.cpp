#include "docshare/format/fonts/PfrGlyph.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

typedef std::vector<uint8_t> GlyphBytes;

GlyphBytes GlyphOut(const CEnhanceBuf& b, uint32_t from = 0)
{
    return GlyphBytes(b.GetBuffer() + from, b.GetBuffer() + b.GetCount());
}

struct CompoundFixture {
    CPfrSharedGlyphList list;
    CCompoundGlyph glyph;
    int Read(const GlyphBytes& section, uint32_t at, uint16_t size, uint8_t nType, uint32_t& nComp)
    {
        glyph.SetPfr(nType);
        glyph.SetSharedCompoundGlyphList(&list);
        return glyph.ReadGlyphProgString(section.data() + at, section.data(), static_cast<uint32_t>(section.size()),
                                         size, nComp);
    }
};

// Reads the components a written compound string names, from the section
// that starts at nStart in the output.
std::vector<GlyphBytes> ComponentsOf(const CEnhanceBuf& out, uint32_t nStart, uint32_t nAt, uint16_t nSize, uint8_t nType)
{
    GlyphBytes section = GlyphOut(out, nStart);
    CompoundFixture again;
    uint32_t nComp = 0;
    EXPECT_EQ(again.Read(section, nAt - nStart, nSize, nType, nComp), 0);
    std::vector<GlyphBytes> comps;
    for (const auto& g : again.list)
        comps.emplace_back(g->m_GlyphData.m_pData, g->m_GlyphData.m_pData + g->m_GlyphData.m_nSize);
    return comps;
}

}  // namespace

TEST(PfrGlyph, CompoundWithExtraItemsRoundTripsThroughANewSection)
{
    // Two components (3 and 2 bytes) then a type 0 compound string 0xC2:
    // extra items (one of 2 data bytes), two elements, 3 trailing bytes.
    GlyphBytes section = {0x11, 0x12, 0x13, 0x21, 0x22};
    // Element 1: format 0x0F (x code 3, y code 3), size 3, offset 0.
    // Element 2: format 0x00 (x code 0, y code 0: one byte each), size 2, offset 3.
    const GlyphBytes str = {0xC2, 1, 2, 9, 0xAA, 0xBB, 0x0F, 3, 0x00, 0x00, 0x00, 7, 8, 2, 0x00, 0x03, 0xE1, 0xE2, 0xE3};
    section.insert(section.end(), str.begin(), str.end());
    CompoundFixture f;
    uint32_t nComp = 0;
    ASSERT_EQ(f.Read(section, 5, static_cast<uint16_t>(str.size()), 0, nComp), 0);
    EXPECT_EQ(nComp, 5u);
    ASSERT_EQ(f.glyph.m_CompoundGlyphs.size(), 2u);
    EXPECT_EQ(f.glyph.m_GlyphExtraItem.m_nExtraItems, 1);
    EXPECT_EQ(f.glyph.m_AppendData.m_nSize, 3u);
    EXPECT_EQ(f.glyph.m_CompoundGlyphs[1].m_gpsOffset, 3);

    CEnhanceBuf out(16, 16);
    out.AppendWord(0xCAFE);  // whatever precedes the section
    uint32_t nWritten = 0, nOwn = 0;
    ASSERT_EQ(f.glyph.WriteGlyphProgString(out, 2, nWritten, nOwn), 0);
    EXPECT_EQ(nWritten, 5u);
    EXPECT_EQ(nOwn, str.size());
    // The components lead, the string follows byte for byte.
    EXPECT_EQ(GlyphOut(out, 2), section);
    // Writing again writes no second copy of written components.
    CEnhanceBuf out2(16, 16);
    ASSERT_EQ(f.glyph.WriteGlyphProgString(out2, 0, nWritten, nOwn), 0);
    EXPECT_EQ(nWritten, 0u);
}

TEST(PfrGlyph, SharedComponentIsCopiedPerUse)
{
    // Component at 0 (4 bytes); two compound strings each naming it (type 0).
    GlyphBytes section = {1, 2, 3, 4};
    const GlyphBytes a = {0x81, 0x0F, 4, 0x00, 0x00};
    const GlyphBytes b = {0x81, 0x0F, 4, 0x00, 0x00};
    section.insert(section.end(), a.begin(), a.end());
    section.insert(section.end(), b.begin(), b.end());
    CPfrSharedGlyphList list;
    CCompoundGlyph ga, gb;
    for (auto* g : {&ga, &gb}) {
        g->SetPfr(0);
        g->SetSharedCompoundGlyphList(&list);
    }
    uint32_t n = 0, own = 0;
    ASSERT_EQ(ga.ReadGlyphProgString(section.data() + 4, section.data(), 14, 5, n), 0);
    ASSERT_EQ(gb.ReadGlyphProgString(section.data() + 9, section.data(), 14, 5, n), 0);
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(CCompoundGlyph::GetSharedGlyphPos(list, *list[1]), 1u);  // equal bytes, first wins

    CEnhanceBuf out(16, 16);
    ASSERT_EQ(ga.WriteGlyphProgString(out, 0, n, own), 0);
    ASSERT_EQ(gb.WriteGlyphProgString(out, 0, n, own), 0);
    const GlyphBytes want = {1, 2, 3, 4, 0x81, 0x0F, 4, 0x00, 0x00, 1, 2, 3, 4, 0x81, 0x0F, 4, 0x00, 0x09};
    EXPECT_EQ(GlyphOut(out), want);
}

TEST(PfrGlyph, TypeZeroOffsetsWidenPast0xFFFF)
{
    CSingleGlyph elem(0, 0);
    const GlyphBytes e = {0x0F, 3, 0x00, 0x00};
    uint32_t n = 0;
    ASSERT_TRUE(elem.ReadSingleGlyph(e.data(), e.data(), e.data() + e.size(), n));
    // A component that grew past one size byte takes the 2-byte size; sizes
    // and offsets that no field holds are refused rather than cut.
    struct Case {
        uint32_t size;
        int32_t offset;
        int rc;
        GlyphBytes want;
    };
    const std::vector<Case> cases = {
        {3, 0xFFFF, 0, {0x0F, 3, 0xFF, 0xFF}},
        {3, 0x10000, 0, {0x8F, 3, 0x01, 0x00, 0x00}},
        {300, 5, 0, {0x4F, 0x01, 0x2C, 0x00, 0x05}},
        {0x10000, 5, PFR_ERR_GLYPH_STRING, {}},
        {3, 0x1000000, PFR_ERR_GLYPH_STRING, {}},
    };
    for (const auto& c : cases) {
        CSimpleGlyph comp;
        const GlyphBytes bytes(c.size, 7);
        comp.ReadGlyphProgString(bytes.data(), c.size);
        comp.m_nNewOffset = c.offset;
        CEnhanceBuf out(8, 8), section(8, 8);
        ASSERT_EQ(elem.WriteSingleGlyph(out, comp, section, 0, n), c.rc) << c.size << " " << c.offset;
        if (c.rc == 0) {
            EXPECT_EQ(GlyphOut(out), c.want) << c.size << " " << c.offset;
        }
    }
    // An element never read has no format and position bytes to write.
    {
        CSingleGlyph blank(0, 0);
        CSimpleGlyph comp;
        CEnhanceBuf out(8, 8), section(8, 8);
        EXPECT_EQ(blank.WriteSingleGlyph(out, comp, section, 0, n), PFR_ERR_GLYPH_STRING);
    }
    // One x position byte, no y bytes: codes 0 and 3.
    const uint8_t fields[4] = {};
    uint32_t nLength = 9;
    CSingleGlyph::SkipGpsArgs(fields, 0x0C, nLength);
    EXPECT_EQ(nLength, 1u);
    CSingleGlyph::SkipGpsArgs(fields, 0x05, nLength);
    EXPECT_EQ(nLength, 4u);
}

TEST(PfrGlyph, TypeOneSizeAndOffsetCodes)
{
    struct Case {
        const char* what;
        GlyphBytes elem;  // at offset 40 of the section
        uint16_t size;
        int32_t offset;
    };
    const std::vector<Case> cases = {
        {"code 4", {4 * 36, 0x01, 0x80, 0x05}, 3, 5},
        {"code 5", {5 * 36, 0x01, 0x80, 0x00, 0x05}, 3, 5},
        {"code 0", {0, 7}, 7, 33},
        {"code 1", {36, 4}, 260, 40 - 260},
        {"code 3", {3 * 36, 0x01, 0x80, 0x0A}, 3, 30},
        {"code 6", {6 * 36, 0x01, 0x00, 0x00, 0x01, 0x02}, 256, 0x102},
        {"digits 1 and 2", {1 + 6 * 2 + 36 * 4, 9, 8, 8, 0x01, 0x80, 0x05}, 3, 5},
    };
    GlyphBytes section(40, 0);
    for (const auto& c : cases) {
        GlyphBytes s = section;
        s.insert(s.end(), c.elem.begin(), c.elem.end());
        CSingleGlyph elem(1, 0);
        uint32_t n = 0;
        ASSERT_TRUE(elem.ReadSingleGlyph(s.data() + 40, s.data(), s.data() + s.size(), n)) << c.what;
        EXPECT_EQ(n, c.elem.size()) << c.what;
        EXPECT_EQ(elem.m_gpsSize, c.size) << c.what;
        EXPECT_EQ(elem.m_gpsOffset, c.offset) << c.what;
        EXPECT_FALSE(elem.ReadSingleGlyph(s.data() + 40, s.data(), s.data() + s.size() - 1, n)) << c.what;
    }
    // Short scale factors: digit 3 takes 2 bytes instead of 3.
    const GlyphBytes shortScale = {3 + 36 * 0, 0x10, 0x20, 2};
    GlyphBytes s = section;
    s.insert(s.end(), shortScale.begin(), shortScale.end());
    CSingleGlyph elem(2, 1);
    uint32_t n = 0;
    ASSERT_TRUE(elem.ReadSingleGlyph(s.data() + 40, s.data(), s.data() + s.size(), n));
    EXPECT_EQ(elem.m_gpsSize, 2);
    EXPECT_EQ(elem.m_gpsOffset, 38);
}

TEST(PfrGlyph, EachComponentGoesOutJustBeforeItsElement)
{
    // Components of 4 and 2 bytes, then a type 0 compound naming both; the
    // first grows past what an element can name, so its element fails.
    const GlyphBytes section = {1, 2, 3, 4, 5, 6, 0x82, 0x0F, 4, 0x00, 0x00, 0x0F, 2, 0x00, 0x04};
    CompoundFixture f;
    uint32_t n = 0, own = 0;
    ASSERT_EQ(f.Read(section, 6, 9, 0, n), 0);
    ASSERT_EQ(f.list.size(), 2u);
    const GlyphBytes big(0x10000, 7);
    f.list[0]->m_GlyphData.Read(big.data(), 0x10000);
    CEnhanceBuf out(16, 16);
    EXPECT_EQ(f.glyph.WriteGlyphProgString(out, 0, n, own), PFR_ERR_GLYPH_STRING);
    EXPECT_EQ(out.GetCount(), 0x10000u) << "the second component is not written ahead of its element";
    EXPECT_EQ(f.list[0]->m_bWritten, 1);
    EXPECT_EQ(f.list[1]->m_bWritten, 0);
}

TEST(PfrGlyph, TypeOneWriterPicksCodesThatDecodeBack)
{
    // Components of 3, 300 and 1000 bytes, then a type 1 compound of three
    // elements with codes 4 (any): the writer chooses its own codes.
    GlyphBytes section;
    for (int i = 0; i < 3; ++i)
        section.push_back(static_cast<uint8_t>(0x30 + i));
    for (int i = 0; i < 300; ++i)
        section.push_back(static_cast<uint8_t>(i));
    for (int i = 0; i < 1000; ++i)
        section.push_back(static_cast<uint8_t>(i * 7));
    const GlyphBytes str = {0x03, 6 * 36, 0, 3, 0, 0, 0,  //
                            6 * 36, 0x01, 0x2C, 0, 0, 3,  //
                            6 * 36, 0x03, 0xE8, 0, 0x01, 0x2F};
    const uint32_t at = static_cast<uint32_t>(section.size());
    section.insert(section.end(), str.begin(), str.end());
    CompoundFixture f;
    uint32_t nComp = 0;
    ASSERT_EQ(f.Read(section, at, static_cast<uint16_t>(str.size()), 1, nComp), 0);
    EXPECT_EQ(nComp, 1303u);

    for (uint32_t pad : {0u, 40000u}) {
        for (auto& g : f.list)
            g->m_bWritten = 0;
        CEnhanceBuf out(16, 16);
        GlyphBytes lead(pad, 0xEE);
        out.AppendDataFromBuffer(lead.data(), pad);
        uint32_t nWritten = 0, nOwn = 0;
        ASSERT_EQ(f.glyph.WriteGlyphProgString(out, 0, nWritten, nOwn), 0);
        const auto comps = ComponentsOf(out, 0, out.GetCount() - nOwn, static_cast<uint16_t>(nOwn), 1);
        ASSERT_EQ(comps.size(), 3u) << pad;
        EXPECT_EQ(comps[0], GlyphBytes(section.begin(), section.begin() + 3)) << pad;
        EXPECT_EQ(comps[2], GlyphBytes(section.begin() + 303, section.begin() + 1303)) << pad;
        // The writer's codes are shorter than the 5-byte form read in.
        EXPECT_LT(nOwn, str.size()) << pad;
    }
}

TEST(PfrGlyph, DamagedStringsFail)
{
    struct Case {
        const char* what;
        GlyphBytes section;
        uint32_t at;
        uint16_t size;
        bool bList;
        int rc;
    };
    const std::vector<Case> cases = {
        {"element past the section", {0x81, 0x0F, 4}, 0, 3, true, PFR_ERR_GLYPH_STRING},
        {"component past the section", {0x81, 0x0F, 4, 0x00, 0x03}, 0, 5, true, PFR_ERR_GLYPH_STRING},
        {"string past the section", {0x81, 0x0F}, 0, 5, true, PFR_ERR_GLYPH_STRING},
        {"string starting past the section", {0x81, 0x0F, 4, 0x00, 0x00}, 6, 1, true, PFR_ERR_GLYPH_STRING},
        {"string of no bytes at the section's end", {0x81, 0x0F, 4, 0x00, 0x00}, 5, 0, true, PFR_ERR_GLYPH_STRING},
        {"extra items past the string", {0xC1, 1, 9, 1}, 0, 4, true, PFR_ERR_EXTRA_ITEM},
        {"no shared list to take the components", {0x81, 0x0F, 4, 0x00, 0x00}, 0, 5, false, PFR_ERR_GLYPH_STRING},
    };
    for (const auto& c : cases) {
        CompoundFixture f;
        uint32_t n = 0;
        f.glyph.SetPfr(0);
        const int rc = c.bList ? f.Read(c.section, c.at, c.size, 0, n)
                               : f.glyph.ReadGlyphProgString(c.section.data() + c.at, c.section.data(),
                                                             static_cast<uint32_t>(c.section.size()), c.size, n);
        EXPECT_EQ(rc, c.rc) << c.what;
        EXPECT_TRUE(f.list.empty()) << c.what;
    }
}

TEST(PfrGlyph, ElementsMayRunPastTheDeclaredSizeInsideTheSection)
{
    // A 4-byte component, then a type 0 compound declared 3 bytes long whose
    // one element takes 5: the element is read, nothing is carried after it.
    const GlyphBytes section = {1, 2, 3, 4, 0x81, 0x0F, 4, 0x00, 0x00};
    CompoundFixture f;
    uint32_t nComp = 0;
    ASSERT_EQ(f.Read(section, 4, 3, 0, nComp), 0);
    EXPECT_EQ(nComp, 4u);
    ASSERT_EQ(f.glyph.m_CompoundGlyphs.size(), 1u);
    EXPECT_EQ(f.glyph.m_AppendData.m_nSize, 0u);
    CEnhanceBuf out(16, 16);
    uint32_t n = 0, own = 0;
    ASSERT_EQ(f.glyph.WriteGlyphProgString(out, 0, n, own), 0);
    EXPECT_EQ(GlyphOut(out), section);
    EXPECT_EQ(own, 5u);
}

TEST(PfrGlyph, CompoundsThatCannotBeWrittenAreRefused)
{
    // A 4-byte component, then a type 0 compound naming it.
    const GlyphBytes section = {1, 2, 3, 4, 0x81, 0x0F, 4, 0x00, 0x00};
    struct Case {
        const char* what;
        size_t pos;
        uint32_t tail;
    };
    const std::vector<Case> cases = {
        {"element naming no component", 0, 0},
        {"element naming a position past the list", 9, 0},
        {"string past two size bytes", 1, 0x10000},
    };
    for (const auto& c : cases) {
        CompoundFixture f;
        uint32_t n = 0, own = 0;
        ASSERT_EQ(f.Read(section, 4, 5, 0, n), 0);
        f.glyph.m_CompoundGlyphs[0].SetGlyphPos(c.pos);
        const GlyphBytes tail(c.tail, 0);
        if (c.tail)
            f.glyph.m_AppendData.Read(tail.data(), c.tail);
        CEnhanceBuf out(16, 16);
        EXPECT_EQ(f.glyph.WriteGlyphProgString(out, 0, n, own), PFR_ERR_GLYPH_STRING) << c.what;
    }
}
