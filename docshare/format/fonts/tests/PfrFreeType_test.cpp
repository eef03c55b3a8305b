// Our resources as FreeType's PFR driver sees them: the Python writer's
// fixture, and what we write after reading it and merging a second module.
#include "docshare/format/fonts/PfrResource.h"
#include "docshare/format/fonts/tests/PfrTestSeed.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_PFR_H

#include <gtest/gtest.h>

#include <vector>

namespace {

typedef std::vector<uint8_t> FtBytes;

struct FtFace {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    explicit FtFace(const FtBytes& b)
    {
        if (FT_Init_FreeType(&lib) == 0)
            FT_New_Memory_Face(lib, b.data(), static_cast<FT_Long>(b.size()), 0, &face);
    }
    ~FtFace()
    {
        if (face)
            FT_Done_Face(face);
        if (lib)
            FT_Done_FreeType(lib);
    }
    FT_Pos Advance(FT_ULong c) const
    {
        FT_Pos advance = -1;
        const FT_UInt gi = FT_Get_Char_Index(face, c);
        if (gi == 0 || FT_Get_PFR_Advance(face, gi, &advance) != 0)
            return -1;
        return advance;
    }
};

}  // namespace

TEST(PfrFreeType, FixtureAndOurRewritesOpenAlike)
{
    const FtBytes lower = PfrLoadSeed("lower");
    ASSERT_FALSE(lower.empty());
    FtFace fixture(lower);
    ASSERT_NE(fixture.face, nullptr);
    EXPECT_EQ(fixture.face->num_glyphs, 27);  // 26 characters and the empty glyph

    // Read and written back: FreeType sees the same font.
    CPfr pfr;
    uint32_t n = 0, size = 0;
    ASSERT_EQ(pfr.ReadContent(lower.data(), static_cast<uint32_t>(lower.size()), n), 0);
    CEnhanceBuf same(16384, 4096);
    ASSERT_EQ(pfr.WriteContent(same, nullptr, n), 0);
    FtFace rewritten(FtBytes(same.GetBuffer(), same.GetBuffer() + same.GetCount()));
    ASSERT_NE(rewritten.face, nullptr);
    EXPECT_EQ(rewritten.face->num_glyphs, 27);
    EXPECT_EQ(rewritten.face->units_per_EM, fixture.face->units_per_EM);
    for (FT_ULong c = 'a'; c <= 'z'; ++c)
        EXPECT_EQ(rewritten.Advance(c), fixture.Advance(c)) << c;

    // A second module of the face with the capitals at another width, written
    // by us from a copy, merged in: 52 characters with their own advances.
    CPfr caps;
    ASSERT_EQ(caps.ReadContent(lower.data(), static_cast<uint32_t>(lower.size()), n), 0);
    for (auto& r : caps.m_PhysicalFont.m_charList) {
        r->m_charCode = static_cast<uint16_t>(r->m_charCode - 0x20);
        r->m_setWidth = 700;
    }
    CEnhanceBuf upper(4096, 4096);
    ASSERT_EQ(caps.WriteContent(upper, nullptr, n), 0);
    ASSERT_EQ(pfr.MergeExtractData2(upper.GetBuffer(), upper.GetCount(), nullptr, size), 0);
    CEnhanceBuf out(16384, 4096);
    ASSERT_EQ(pfr.WriteContent(out, nullptr, n), 0);
    FtFace merged(FtBytes(out.GetBuffer(), out.GetBuffer() + out.GetCount()));
    ASSERT_NE(merged.face, nullptr);
    EXPECT_EQ(merged.face->num_glyphs, 53);
    for (FT_ULong c : {FT_ULong('A'), FT_ULong('M'), FT_ULong('Z')})
        EXPECT_EQ(merged.Advance(c), 700) << c;
    for (FT_ULong c : {FT_ULong('a'), FT_ULong('z')})
        EXPECT_EQ(merged.Advance(c), 600) << c;
    // Codes ascend: the capitals take the first glyph indices.
    EXPECT_EQ(FT_Get_Char_Index(merged.face, 'A'), 1u);
    EXPECT_EQ(FT_Get_Char_Index(merged.face, 'a'), 27u);
}
