// Our resources as FreeType's PFR driver sees them: the Python writer's
// fixture, and what we write after reading it and merging a second module.
#include "docshare/format/fonts/PfrResource.h"
#include "docshare/format/fonts/tests/PfrOutlineFont.h"
#include "docshare/format/fonts/tests/PfrTestSeed.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_PFR_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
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

namespace {

// The glyph of c at 64 pixels, unhinted, as FreeType renders it: its
// coverage and where it stands, or empty when it cannot be had.
struct FtRaster {
    int left = 0, top = 0, width = 0, rows = 0;
    FT_Pos advance = 0;
    std::vector<uint8_t> coverage;
};

FtRaster Render(FT_Face face, FT_ULong c)
{
    FtRaster r;
    if (!face || FT_Set_Pixel_Sizes(face, 0, 64) != 0)
        return r;
    const FT_UInt gi = FT_Get_Char_Index(face, c);
    if (gi == 0 || FT_Load_Glyph(face, gi, FT_LOAD_NO_HINTING | FT_LOAD_RENDER) != 0)
        return r;
    const FT_Bitmap& b = face->glyph->bitmap;
    r.left = face->glyph->bitmap_left;
    r.top = face->glyph->bitmap_top;
    r.width = int(b.width);
    r.rows = int(b.rows);
    r.advance = face->glyph->advance.x;
    for (int y = 0; y < r.rows; ++y)
        r.coverage.insert(r.coverage.end(), b.buffer + y * b.pitch, b.buffer + y * b.pitch + b.width);
    return r;
}

constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

}  // namespace

// DejaVu Sans (fonts-dejavu-core) made a PFR by our writer: FreeType's PFR
// driver draws each character as the TrueType font does (its quadratic
// pieces as cubics), with the same advance; characters the font lacks are
// named and left out, and a file that is no font is refused.
TEST(PfrFreeType, OutlineFontMadePfrDrawsItsCharacters)
{
    const std::vector<uint32_t> codes = {'A', 'g', 'O', '&', 0xFC, 0xDF, 0x2013, 0x3A9, 0x416, 0x6771, ' '};
    std::vector<uint8_t> pfr;
    std::vector<uint32_t> missing;
    std::string error;
    ASSERT_TRUE(PfrFontFromOutlines(kDejaVuSans, codes, "DejaVuSans", pfr, error, &missing)) << error;
    EXPECT_EQ(missing, std::vector<uint32_t>{0x6771}) << "the font has no CJK";
    FtFace ours(pfr);
    ASSERT_NE(ours.face, nullptr);
    EXPECT_EQ(ours.face->num_glyphs, 11);  // ten characters and the empty glyph
    FT_Library lib = nullptr;
    FT_Face ttf = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    ASSERT_EQ(FT_New_Face(lib, kDejaVuSans, 0, &ttf), 0);
    EXPECT_EQ(ours.face->units_per_EM, ttf->units_per_EM);
    for (uint32_t c : codes) {
        if (c == 0x6771)
            continue;
        SCOPED_TRACE(c);
        const FtRaster a = Render(ttf, c), b = Render(ours.face, c);
        EXPECT_EQ(a.advance, b.advance);
        if (c == ' ') {
            EXPECT_EQ(b.rows * b.width, 0);
            continue;
        }
        ASSERT_GT(a.coverage.size(), 100u);
        // The rounding of the cubics' control points moves an edge by a
        // fraction of a font unit: the outlines cover the same pixels.
        ASSERT_LE(std::abs(a.left - b.left) + std::abs(a.top - b.top), 1);
        ASSERT_LE(std::abs(a.width - b.width) + std::abs(a.rows - b.rows), 1);
        long diff = 0, ink = 0;
        for (int y = 0; y < std::min(a.rows, b.rows); ++y)
            for (int x = 0; x < std::min(a.width, b.width); ++x) {
                const int pa = a.coverage[size_t(y * a.width + x)], pb = b.coverage[size_t(y * b.width + x)];
                diff += std::abs(pa - pb);
                ink += pa;
            }
        EXPECT_LT(double(diff), 0.03 * double(ink));
    }
    FT_Done_Face(ttf);
    FT_Done_FreeType(lib);

    std::vector<uint8_t> none;
    EXPECT_FALSE(PfrFontFromOutlines(std::string(DOCSHARE_FONTS_SEED_DIR) + "/../../../README.md", codes, "x", none,
                                     error));
    EXPECT_NE(error.find("not a font"), std::string::npos) << error;
    EXPECT_FALSE(PfrFontFromOutlines(kDejaVuSans, {0x6771}, "x", none, error));
    EXPECT_NE(error.find("none of the characters"), std::string::npos) << error;
}
