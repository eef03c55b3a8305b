// The font space: selection by description with its slots and eviction,
// metrics, and measurement and layout, checked against FreeType reading the
// same PFR directly.
#include <gtest/gtest.h>  // ahead of X11, whose None macro would break it

#include "docshare/format/fonts/FFSpace.h"
#include "docshare/format/fonts/tests/PfrTestSeed.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/tests/PDModelDoubles.h"
#include "docshare/model/tests/PDAppDouble.h"
#include "testing/CmAllocationCounter.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_PFR_H

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

FFDELIVERYSPECS Mem(const std::vector<uint8_t>& b)
{
    FFDELIVERYSPECS s;
    s.mem.pMem = b.data();
    s.mem.nSize = static_cast<uint32_t>(b.size());
    return s;
}

FFFontDesc_t Desc(const wchar_t* face, int16_t height, int16_t esc = 0)
{
    FFFontDesc_t d = {};
    d.escapementAngle = esc;
    d.height = height;
    d.weight = 400;
    std::wcsncpy(d.faceName, face, 31);
    d.fXFactor = d.fYFactor = 1.0;
    return d;
}

class FontSpaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_upper.empty());
        ASSERT_NE(m_space.FFAddFont(2, Mem(m_upper)), 0u);
        m_space.FFSetAspectRatio(1.0);
    }
    std::vector<uint8_t> m_upper = PfrLoadSeed("sans_upper");
    CFFSpace m_space{nullptr};
};

TEST_F(FontSpaceTest, EqualDescriptionsShareAFont)
{
    FFFontDesc_t a = Desc(L"Sans", 20, 3600);
    ASSERT_EQ(m_space.FFSelectFont(&a), 0);
    EXPECT_EQ(a.escapementAngle, 0);  // normalised in the caller's description
    const uint16_t code = m_space.GetCurrentFontCode();
    ASSERT_NE(code, FF_NO_FONT);

    FFFontDesc_t b = Desc(L"SANS", 20);
    b.orientation = 450;
    ASSERT_EQ(m_space.FFSelectFont(&b), 0);
    EXPECT_EQ(m_space.GetCurrentFontCode(), code);
    EXPECT_EQ(m_space.GetFontCount(), 1);

    FFFontDesc_t c = Desc(L"Sans", 20, -900);
    c.fXFactor = 1.5;
    ASSERT_EQ(m_space.FFSelectFont(&c), 0);
    EXPECT_EQ(c.escapementAngle, -900);
    EXPECT_NE(m_space.GetCurrentFontCode(), code);
    EXPECT_EQ(m_space.GetPlatform().m_sinrot65536, -65536);

    // Height 0 selects nothing but the rotation is already the new one.
    FFFontDesc_t zero = Desc(L"Sans", 0, -4000);
    const uint16_t before = m_space.GetCurrentFontCode();
    EXPECT_EQ(m_space.FFSelectFont(&zero), 1);
    EXPECT_EQ(zero.escapementAngle, -400);
    EXPECT_EQ(m_space.GetCurrentFontCode(), before);
    EXPECT_EQ(m_space.GetPlatform().m_cosrot65536, static_cast<int32_t>(std::cos(-400 * M_PI / 1800) * 65536));

    // An unknown face falls back to the first face.
    FFFontDesc_t other = Desc(L"Serif", 20);
    EXPECT_EQ(m_space.FFSelectFont(&other), 0);
    EXPECT_NE(m_space.GetScaler(), nullptr);
}

TEST_F(FontSpaceTest, The65thDescriptionDropsTheMostSelectedFont)
{
    FFFontDesc_t first = Desc(L"Sans", 10);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(m_space.FFSelectFont(&first), 0);
    const uint16_t popular = m_space.GetCurrentFontCode();
    for (int16_t h = 11; h < 11 + 63; ++h) {
        FFFontDesc_t d = Desc(L"Sans", h);
        ASSERT_EQ(m_space.FFSelectFont(&d), 0) << h;
    }
    EXPECT_EQ(m_space.GetFontCount(), 64);
    EXPECT_NE(m_space.FFFindFont(&first), FF_NO_FONT);
    FFFontDesc_t next = Desc(L"Sans", 80);
    ASSERT_EQ(m_space.FFSelectFont(&next), 0);
    EXPECT_EQ(m_space.GetFontCount(), 64);
    EXPECT_EQ(m_space.FFFindFont(&first), FF_NO_FONT);
    EXPECT_FALSE(m_space.IsUseing(popular) && m_space.FFGetFontDescByFontCode(popular)->height == 10);

    // Clearing drops every font; the next selection makes them again.
    EXPECT_TRUE(m_space.ClearUpCacheData());
    EXPECT_EQ(m_space.GetFontCount(), 0);
    EXPECT_EQ(m_space.GetClearFlag(), 1);
    ASSERT_EQ(m_space.FFSelectFont(&first), 0);
    EXPECT_EQ(m_space.GetClearFlag(), 0);

    // Every slot operation makes the cache again first.
    const uint16_t code = m_space.GetCurrentFontCode();
    const std::vector<void (*)(CFFSpace&, uint16_t)> ops = {
        [](CFFSpace& sp, uint16_t c) { sp.IsUseing(c); },
        [](CFFSpace& sp, uint16_t c) { sp.AddFontRefCount(c); },
        [](CFFSpace& sp, uint16_t c) { sp.ZeroFontRefCount(c); },
        [](CFFSpace& sp, uint16_t) { sp.FindMaxCountFont(); },
        [](CFFSpace& sp, uint16_t) { sp.IsNeedDeleteFont(nullptr); },
        [](CFFSpace& sp, uint16_t c) { sp.RemoveIndicator(c); },
        [](CFFSpace& sp, uint16_t c) {
            auto* p = new CFFFontIndicator;
            p->m_nFontCode = c;
            sp.AddIndicator(p);
        },
        [](CFFSpace& sp, uint16_t c) {
            // A second indicator in the same slot frees the one it replaces.
            for (int n = 0; n < 2; ++n) {
                auto* p = new CFFFontIndicator;
                p->m_nFontCode = c;
                p->m_pFontDesc = new FFFontDesc_t{};
                sp.AddIndicator(p);
            }
        },
    };
    for (size_t i = 0; i < ops.size(); ++i) {
        ASSERT_TRUE(m_space.ClearUpCacheData());
        ASSERT_EQ(m_space.GetClearFlag(), 1);
        ops[i](m_space, code);
        EXPECT_EQ(m_space.GetClearFlag(), 0) << i;
        EXPECT_NE(m_space.GetGlyphCache(), nullptr) << i;
    }
}

TEST_F(FontSpaceTest, DroppingTheCurrentFontLeavesNoScalerBehind)
{
    // The most selected font is the current one, so it is the one dropped:
    // its scalers go with it and the next selection makes its own.
    for (int16_t h = 10; h < 10 + 64; ++h) {
        FFFontDesc_t d = Desc(L"Sans", h);
        ASSERT_EQ(m_space.FFSelectFont(&d), 0) << h;
    }
    FFFontDesc_t last = Desc(L"Sans", 73);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(m_space.FFSelectFont(&last), 0);
    ASSERT_EQ(m_space.GetFontCount(), 64);
    FFFontDesc_t next = Desc(L"Sans", 80);
    ASSERT_EQ(m_space.FFSelectFont(&next), 0);
    EXPECT_EQ(m_space.GetFontCount(), 64);
    EXPECT_EQ(m_space.FFFindFont(&last), FF_NO_FONT);
    EXPECT_EQ(m_space.GetCurrentFontCode(), m_space.FFFindFont(&next));
    EXPECT_NE(m_space.GetScaler(), nullptr);
    ASSERT_EQ(m_space.FFSelectFont(&last), 0);
    EXPECT_NE(m_space.FFFindFont(&last), FF_NO_FONT);
    // No description selects nothing and keeps the current font.
    const uint16_t nCurrent = m_space.GetCurrentFontCode();
    EXPECT_EQ(m_space.FFSelectFont(nullptr), 1);
    EXPECT_EQ(m_space.GetCurrentFontCode(), nCurrent);

    // A selection that drops the current font and then stops short keeps no
    // scaler of the dropped font, whichever allocation fails.
    bool bDroppedAndStopped = false;
    for (int64_t n = 0; n < 40 && !bDroppedAndStopped; ++n) {
        CFFSpace space{nullptr};
        ASSERT_NE(space.FFAddFont(2, Mem(m_upper)), 0u);
        space.FFSetAspectRatio(1.0);
        for (int16_t h = 10; h < 10 + 64; ++h) {
            FFFontDesc_t d = Desc(L"Sans", h);
            ASSERT_EQ(space.FFSelectFont(&d), 0) << h;
        }
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(space.FFSelectFont(&last), 0);
        int nResult = 0;
        CmCallWithOneAllocationFailingAfter(n, [&] { nResult = space.FFSelectFont(&next); });
        if (nResult != 0 && space.FFFindFont(&last) == FF_NO_FONT) {
            bDroppedAndStopped = true;
            EXPECT_EQ(space.GetScaler(), nullptr) << n;
        }
    }
    EXPECT_TRUE(bDroppedAndStopped);
}

TEST_F(FontSpaceTest, MetricsFollowTheFaceAndTheDocumentType)
{
    FFFontDesc_t d = Desc(L"Sans", 40);
    ASSERT_EQ(m_space.FFSelectFont(&d), 0);
    // The fixture's face: ascent 1600 and descent 400 of an em of 2048.
    const FFLogFontInfo_t m = m_space.GetTextInfo();
    EXPECT_EQ(m.nAscent, 31);
    EXPECT_EQ(m.nDescent, 8);
    EXPECT_EQ(m.nHeight, 40);
    EXPECT_EQ(m.nInternalLeading, 0);

    // A negative height adds the internal leading to the ascent; the space
    // of a "ppt" document halves the line thicknesses.
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    pDoc->SetOriginalDocType(L"ppt");
    m_space.SetDoc(pDoc.get());
    FFFontDesc_t big = Desc(L"Sans", -200);
    ASSERT_EQ(m_space.FFSelectFont(&big), 0);
    const FFLogFontInfo_t n = m_space.GetTextInfo();
    const ffextFontInfo_t* fi = m_space.FFGetFontInfo(m_space.GetCurrentFontCode());
    ASSERT_NE(fi, nullptr);
    const int thick = static_cast<int>(std::trunc(200.0 * fi->underlineThickness / 2048 + 0.5));
    EXPECT_EQ(n.nUnderlineThickness, thick > 1 ? thick / 2 : 1);
    EXPECT_EQ(n.nAscent, 156 + n.nInternalLeading);

    // The space's own document decides, not the one the application has
    // active: the fonts of a plain document keep their full thickness.
    std::unique_ptr<CPDDocument> pPlain(PDTestNewDocument(15));
    PDAppDouble app;
    app.m_pActiveDoc = pDoc.get();
    IPDAppObject* pWas = PDGlobal::GetApp();
    PDGlobal::SetApp(&app);
    CFFSpace plain{pPlain.get()};
    ASSERT_NE(plain.FFAddFont(2, Mem(m_upper)), 0u);
    plain.FFSetAspectRatio(1.0);
    FFFontDesc_t same = Desc(L"Sans", -200);
    ASSERT_EQ(plain.FFSelectFont(&same), 0);
    EXPECT_EQ(plain.GetTextInfo().nUnderlineThickness, thick);
    PDGlobal::SetApp(pWas);
}

TEST_F(FontSpaceTest, StreamsOfOtherKindsAndBadReloads)
{
    const std::vector<uint8_t> text = {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'};
    const uint32_t h = m_space.FFAddFont(2, Mem(text));
    EXPECT_NE(h, 0u);  // kept, but it holds no face
    EXPECT_EQ(m_space.GetFontManager()->streams.size(), 1u);
    EXPECT_EQ(m_space.FFAddFont(7, Mem(text)), 0u);
    const std::vector<uint8_t> broken = {'P', 'F', 'R', '0', 0, 4};
    EXPECT_EQ(m_space.FFAddFont(2, Mem(broken)), 0u);

    FFFontDesc_t d = Desc(L"Sans", 20);
    ASSERT_EQ(m_space.FFSelectFont(&d), 0);
    EXPECT_FALSE(m_space.FFReloadFont(2, Mem(m_upper), 0));
    EXPECT_EQ(m_space.GetFontCount(), 0);  // every kit font was dropped first
    ASSERT_EQ(m_space.FFSelectFont(&d), 0);
    EXPECT_NE(m_space.GetScaler(), nullptr);
}

TEST_F(FontSpaceTest, AFileThatCannotBeSoughtDeliversNothing)
{
    // A pipe holds other bytes ahead of the stream's: read from where it
    // stands, it would hand those over as the stream.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::vector<uint8_t> bytes(5, 'x');
    bytes.insert(bytes.end(), m_upper.begin(), m_upper.end());
    ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fds[1]);
    FILE* f = fdopen(fds[0], "rb");
    ASSERT_NE(f, nullptr);
    FFDELIVERYSPECS s;
    s.file.pDeliveryFile = f;
    s.file.nFileOffset = 5;
    s.file.nSize = static_cast<uint32_t>(m_upper.size());
    const size_t nStreams = m_space.GetFontManager()->streams.size();
    EXPECT_EQ(m_space.FFAddFont(1, s), 0u);
    EXPECT_EQ(m_space.GetFontManager()->streams.size(), nStreams);
    std::fclose(f);
}

TEST_F(FontSpaceTest, RefusedReloadsKeepTheStreamTheKitReads)
{
    CFFSpace space{nullptr};
    const uint32_t pos = space.FFAddFont(2, Mem(m_upper));
    ASSERT_NE(pos, 0u);
    space.FFSetAspectRatio(1.0);
    const std::vector<uint8_t> text = {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'};
    const std::vector<uint8_t> broken = {'P', 'F', 'R', '0', 0, 4};
    for (const auto* bytes : {&broken, &text}) {
        EXPECT_FALSE(space.FFReloadFont(2, Mem(*bytes), pos));
        FFFontDesc_t d = Desc(L"Sans", 20);
        ASSERT_EQ(space.FFSelectFont(&d), 0);
        T2K* pScaler = nullptr;
        int err = 0;
        FF_CM_RenderGlyph(space.GetGlyphCache(), space.GetCurrentFontCode(), &pScaler, 'Q', 0, 0, 3, 19, &err);
        ASSERT_EQ(err, 0);
        ASSERT_NE(pScaler, nullptr);
        EXPECT_GT(pScaler->height, 0);
        T2K_PurgeMemory(pScaler, 1, nullptr);
    }
    EXPECT_TRUE(space.FFReloadFont(2, Mem(m_upper), pos));
}

// FreeType at the font's size, unhinted.
struct FtAtSize {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    FtAtSize(const std::vector<uint8_t>& b, int px)
    {
        FT_Init_FreeType(&lib);
        FT_New_Memory_Face(lib, b.data(), static_cast<FT_Long>(b.size()), 0, &face);
        FT_Set_Char_Size(face, px * 64, px * 64, 72, 72);
    }
    ~FtAtSize()
    {
        FT_Done_Face(face);
        FT_Done_FreeType(lib);
    }
};

TEST_F(FontSpaceTest, KitMeasuresAndRendersAsFreeType)
{
    FFFontDesc_t d = Desc(L"Sans", 37);
    ASSERT_EQ(m_space.FFSelectFont(&d), 0);
    FtAtSize ft(m_upper, 37);
    ASSERT_NE(ft.face, nullptr);

    // Width: linear advances plus the pair kerning, the first against a space.
    const wchar_t* text = L"TAVERN";
    double sum = 0;
    FT_UInt prev = FT_Get_Char_Index(ft.face, ' ');
    for (const wchar_t* p = text; *p; ++p) {
        const FT_UInt gi = FT_Get_Char_Index(ft.face, *p);
        FT_Fixed adv = 0;
        FT_Get_Advance(ft.face, gi, FT_LOAD_NO_HINTING, &adv);
        FT_Vector k = {0, 0};
        if (prev)
            FT_Get_PFR_Kerning(ft.face, prev, gi, &k);
        sum += adv / 65536.0 + k.x * 37.0 / ft.face->units_per_EM;
        prev = gi;
    }
    EXPECT_EQ(m_space.FFGetTextExtent(text, 6, nullptr), static_cast<int32_t>(std::lround(sum)));
    EXPECT_LT(m_space.FFGetTextExtent(L"AV", 2, nullptr), m_space.FFGetTextExtent(L"AB", 2, nullptr));

    // Coverage: FreeType's grey bitmap rescaled to 0...126.
    T2K* pScaler = nullptr;
    int err = 0;
    FF_CM_RenderGlyph(m_space.GetGlyphCache(), m_space.GetCurrentFontCode(), &pScaler, 'Q', 0, 0, 3, 19, &err);
    ASSERT_EQ(err, 0);
    ASSERT_NE(pScaler, nullptr);
    ASSERT_EQ(FT_Load_Char(ft.face, 'Q', FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP), 0);
    ASSERT_EQ(FT_Render_Glyph(ft.face->glyph, FT_RENDER_MODE_NORMAL), 0);
    const FT_Bitmap& bm = ft.face->glyph->bitmap;
    ASSERT_EQ(pScaler->width, static_cast<int32_t>(bm.width));
    ASSERT_EQ(pScaler->height, static_cast<int32_t>(bm.rows));
    EXPECT_EQ(pScaler->fTop26Dot6 >> 6, ft.face->glyph->bitmap_top - 1);
    int nFull = 0;
    for (unsigned r = 0; r < bm.rows; ++r) {
        for (unsigned c = 0; c < bm.width; ++c) {
            const unsigned v = bm.buffer[r * bm.pitch + c];
            ASSERT_EQ(pScaler->baseAddr[r * pScaler->rowBytes + c], (v * 126 + 127) / 255) << r << "," << c;
            nFull += v == 255;
        }
    }
    EXPECT_GT(nFull, 0);
    T2K_PurgeMemory(pScaler, 1, nullptr);
    EXPECT_EQ(pScaler->baseAddr, nullptr);
}

TEST_F(FontSpaceTest, GlyphsSpreadFarBeyondTheirSizeAreRefused)
{
    // The same face with an outline resolution of 16 units to the em: its
    // glyphs' points lie about a hundred ems out, a bitmap of tens of
    // thousands of pixels a side that is refused rather than rasterised.
    std::vector<uint8_t> wide = m_upper;
    const uint8_t phys[] = {0, 1, 8, 0, 8, 0};
    auto at = std::search(wide.begin(), wide.end(), std::begin(phys), std::end(phys));
    ASSERT_NE(at, wide.end());
    at[2] = 0;
    at[3] = 16;
    CFFSpace space{nullptr};
    ASSERT_NE(space.FFAddFont(2, Mem(wide)), 0u);
    space.FFSetAspectRatio(1.0);
    FFFontDesc_t d = Desc(L"Sans", 24);
    ASSERT_EQ(space.FFSelectFont(&d), 0);
    T2K* pScaler = nullptr;
    int err = 0;
    FF_CM_RenderGlyph(space.GetGlyphCache(), space.GetCurrentFontCode(), &pScaler, 'Q', 0, 0, 3, 19, &err);
    EXPECT_EQ(err, FF_ERR_NO_GLYPH);

    // The face as it was still renders at a size far beyond the floor.
    FFFontDesc_t big = Desc(L"Sans", 400);
    ASSERT_EQ(m_space.FFSelectFont(&big), 0);
    FF_CM_RenderGlyph(m_space.GetGlyphCache(), m_space.GetCurrentFontCode(), &pScaler, 'Q', 0, 0, 3, 19, &err);
    ASSERT_EQ(err, 0);
    ASSERT_NE(pScaler, nullptr);
    EXPECT_GT(pScaler->height, 100);
    T2K_PurgeMemory(pScaler, 1, nullptr);
}

TEST_F(FontSpaceTest, LayoutOfWidthsAlignmentAndFitting)
{
    FFFontDesc_t d = Desc(L"Sans", 40);
    ASSERT_EQ(m_space.FFSelectFont(&d), 0);
    const int32_t w3[] = {100, 100, 50};
    EXPECT_EQ(m_space.FFGetTextExtent(L"ABC", 3, w3), 3);
    EXPECT_EQ(m_space.FFGetUnderlineExtent(L"AB  ", 4, nullptr), m_space.FFGetTextExtent(L"AB", 2, nullptr));
    EXPECT_EQ(m_space.FFGetUnderlineExtent(L" ", 1, nullptr), m_space.FFGetTextExtent(L" ", 1, nullptr));
    // A run that is no zero-terminated string is measured by its count.
    const std::unique_ptr<wchar_t[]> run(new wchar_t[3]{L'A', L'B', L'C'});
    EXPECT_EQ(m_space.FFGetTextExtent(run.get(), 3, nullptr), m_space.FFGetTextExtent(L"ABC", 3, nullptr));
    EXPECT_EQ(m_space.FFGetUnderlineExtent(run.get(), 3, nullptr), m_space.FFGetTextExtent(L"ABC", 3, nullptr));

    const HDC hdc = CreateCompatibleDC(0, nullptr);
    ASSERT_NE(hdc, 0u);
    struct Align {
        uint32_t value, flags;
    } const kAligns[] = {{0, FF_TA_LEFT | FF_TA_TOP},
                         {24, FF_TA_LEFT | FF_TA_BASELINE},
                         {6, FF_TA_CENTER | FF_TA_TOP},
                         {3, FF_TA_RIGHT | FF_TA_TOP | FF_TA_UPDATECP},
                         {8 | 0x100, FF_TA_LEFT | FF_TA_BOTTOM}};
    for (const Align& a : kAligns) {
        DvGetGraphicContext(hdc)->m_struXvAsce.text_align = a.value;
        EXPECT_EQ(m_space.FFGetTextAlign(hdc), a.flags) << a.value;
    }
    // Left and top at escapement 0 with y growing down: the baseline is the
    // ascent below the reference point.
    m_space.FFSetDC(hdc);
    m_space.SetYAxisDirection(-1);
    DvGetGraphicContext(hdc)->m_struXvAsce.text_align = 0;
    int32_t sx = 0, sy = 0;
    m_space.FFCalculateStartPos(10, 20, 100, m_space.GetTextInfo(), &sx, &sy, 0);
    EXPECT_EQ(sx, 10 * 65536);
    EXPECT_EQ(sy, (20 + m_space.GetTextInfo().nAscent) * 65536);

    // The box of a run holds its glyphs between ascent and descent.
    FFTextOutInfo_t info = {};
    info.nTextWidth = m_space.FFGetTextExtent(L"HEX", 3, nullptr);
    info.xRef = 10;
    info.yRef = 20;
    m_space.FFGetTextBoundBox(L"HEX", 3, nullptr, &info);
    EXPECT_GE(info.rcBound.left, 10);
    EXPECT_LE(info.rcBound.right, 10 + info.nTextWidth + 1);
    EXPECT_GE(info.rcBound.top, 20);
    EXPECT_LE(info.rcBound.bottom, 20 + m_space.GetTextInfo().nAscent + 1);
    EXPECT_NEAR(info.ptNextPoint.x, 10 + info.nTextWidth, 2);
    DeleteDC(hdc);

    FFSIZE sz;
    sz.cx = 7;
    sz.cy = -5;
    m_space.FFPixelSizeToPointSize(sz);  // factors of 1 after selection
    EXPECT_EQ(sz.cx, 7);
    EXPECT_EQ(sz.cy, -5);

    // Whether caller widths may be replaced.
    const int32_t two[] = {500, 500};
    EXPECT_FALSE(m_space.IsNeedAdjust(m_space.GetScaler(), L"AB", 2, two));
    const int32_t packed[] = {900, 0, 0};
    EXPECT_TRUE(m_space.IsNeedAdjust(m_space.GetScaler(), L"ABC", 3, packed));
    const int32_t wide[] = {9000, 2000, 2000};
    EXPECT_FALSE(m_space.IsNeedAdjust(m_space.GetScaler(), L"ABC", 3, wide));

    // Best advances are in hundredths of a pixel, also for glyphs far wider
    // than 327 pixels (whose hundredths pass 32 bits in 16.16).
    for (int16_t h : {40, 900}) {
        FFFontDesc_t big = Desc(L"Sans", h);
        ASSERT_EQ(m_space.FFSelectFont(&big), 0) << h;
        FFTextOutInfo_t fit = {};
        fit.nTextWidth = m_space.FFGetTextExtent(L"HH", 2, nullptr);
        int32_t dx[2] = {0, 0};
        T2KLayout layout[2] = {};
        m_space.FFGetTextBestAdvance(L"HH", 2, dx, &fit, layout);
        EXPECT_NEAR(dx[0] + dx[1], fit.nTextWidth * 100, 200) << h;
        EXPECT_GT(dx[0], h * 30) << h;
    }
    // No widths to fit: nothing is laid out.
    FFTextOutInfo_t fit = {};
    fit.nTextWidth = 50;
    T2KLayout layout[2] = {};
    m_space.FFGetTextBestAdvance(L"HH", 2, nullptr, &fit, layout);
    EXPECT_EQ(layout[0].BestAdvanceWidth16Dot16[0], 0);
}

TEST_F(FontSpaceTest, TheUnderlineFragmentIsChosenByTheWholeString)
{
    // Two fragments of one face: capitals, then small letters; neither has
    // a space, so a run with trailing spaces is measured by the current
    // (last) scaler, also for its underline without those spaces: without
    // the capitals' pair kerning.
    const std::vector<uint8_t> lower = PfrLoadSeed("sans_lower");
    ASSERT_NE(m_space.FFAddFont(2, Mem(lower)), 0u);
    FFFontDesc_t d = Desc(L"Sans", 40);
    ASSERT_EQ(m_space.FFSelectFont(&d), 0);
    const uint16_t av[] = {'A', 'V', 0};
    int16_t kern[2] = {0, 0};
    const int32_t byCurrent = T2K_MeasureTextInX(m_space.GetScaler(), av, kern, 2);
    ASSERT_NE(byCurrent, m_space.FFGetTextExtent(L"AV", 2, nullptr));
    EXPECT_EQ(m_space.FFGetUnderlineExtent(L"AV  ", 4, nullptr), byCurrent);
    EXPECT_EQ(m_space.FFGetUnderlineExtent(L"AV", 2, nullptr), m_space.FFGetTextExtent(L"AV", 2, nullptr));
}

TEST_F(FontSpaceTest, WithoutMemoryThereIsNoWidthAndTheWidthsStay)
{
    FFFontDesc_t d = Desc(L"Sans", 40);
    ASSERT_EQ(m_space.FFSelectFont(&d), 0);
    int32_t nWidth = -1;
    CmFailingRun run = CmCallWithAllocationsFailingAfter(0, [&] { nWidth = m_space.FFGetTextExtent(L"HEX", 3, nullptr); });
    EXPECT_TRUE(run.bFailed);
    EXPECT_FALSE(run.bThrown);
    EXPECT_EQ(nWidth, 0);

    FFTextOutInfo_t fit = {};
    fit.nTextWidth = m_space.FFGetTextExtent(L"HH", 2, nullptr);
    int32_t dx[2] = {7, 9};
    T2KLayout layout[2] = {};
    run = CmCallWithAllocationsFailingAfter(0, [&] { m_space.FFGetTextBestAdvance(L"HH", 2, dx, &fit, layout); });
    EXPECT_TRUE(run.bFailed);
    EXPECT_FALSE(run.bThrown);
    EXPECT_EQ(dx[0], 7);
    EXPECT_EQ(dx[1], 9);
}

TEST(FontLayout, ThreePixelsAreSpreadOverTenCharacters)
{
    T2KCharInfo chars[11] = {};
    T2KLayout out[10];
    for (int i = 0; i < 10; ++i) {
        chars[i].charCode = static_cast<uint16_t>('A' + i);
        out[i].BestAdvanceWidth16Dot16[0] = 10 << 16;
        out[i].BestAdvanceWidth16Dot16[1] = 0;
    }
    const int32_t goal[2] = {97, 0};
    CFFSpace::FF_LayoutString(chars, goal, out);
    int64_t total = 0;
    for (const T2KLayout& l : out) {
        EXPECT_NEAR(l.BestAdvanceWidth16Dot16[0] / 65536.0, 9.7, 0.001);
        total += l.BestAdvanceWidth16Dot16[0];
    }
    EXPECT_EQ(total >> 16, 97);
    // Spaces take the rest of a larger difference, within their limits.
    chars[4].charCode = ' ';
    chars[4].LinearAdvanceWidth16Dot16[0] = 10 << 16;
    for (T2KLayout& l : out)
        l.BestAdvanceWidth16Dot16[0] = 10 << 16;
    const int32_t wider[2] = {115, 0};
    CFFSpace::FF_LayoutString(chars, wider, out);
    // The space grows pixel by pixel to twice its advance (10 of the 15),
    // the last 5 are spread as half a pixel each.
    EXPECT_EQ(out[4].BestAdvanceWidth16Dot16[0], (20 << 16) + 32768);
    EXPECT_EQ(out[0].BestAdvanceWidth16Dot16[0], (10 << 16) + 32768);
}

}  // namespace

namespace {

TEST(FontGlyphCopy, GlyphsStayInsideTheirBitmaps)
{
    CFFSpace space(nullptr);
    // A 4 x 4 glyph of 8-bit coverage, rows top-down: row r holds 10 + r.
    std::vector<uint8_t> glyph(16);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            glyph[r * 4 + c] = static_cast<uint8_t>(10 + r);
    T2K t;
    t.width = t.height = t.rowBytes = 4;
    t.baseAddr = glyph.data();
    std::vector<uint8_t> bits(static_cast<size_t>(PDTextLineBytes(6, 8)) * 3, 0);
    PDTextScaleBitmap bm = {bits.data(), 8, 6, 3, PDTextLineBytes(6, 8)};
    // Upright in the bottom-up bitmap: its last row lands on the first line.
    ASSERT_TRUE(space.CopyCharDataToBitmap(&t, 8, &bm, 1, 0));
    EXPECT_EQ(bits[1], 13);
    EXPECT_EQ(bits[bm.nLineBytes + 1], 12);
    EXPECT_EQ(bits[2 * bm.nLineBytes + 4], 11);
    EXPECT_EQ(bits[0], 0);
    // Over every edge: nothing is written outside, nor wrapped into the
    // neighbouring line.
    std::fill(bits.begin(), bits.end(), 0);
    ASSERT_TRUE(space.CopyCharDataToBitmap(&t, 8, &bm, -2, -1));
    EXPECT_EQ(bits[0], 12);
    EXPECT_EQ(bits[bm.nLineBytes - 1], 0);
    std::fill(bits.begin(), bits.end(), 0);
    ASSERT_TRUE(space.CopyCharDataToBitmap(&t, 8, &bm, 4, 2));
    EXPECT_EQ(bits[2 * bm.nLineBytes + 5], 13);
    EXPECT_EQ(bits[0], 0);
    EXPECT_FALSE(space.CopyCharDataToBitmap(&t, 4, &bm, 0, 0));
    bm.nBitCount = 24;
    EXPECT_FALSE(space.CopyCharDataToBitmap(&t, 8, &bm, 0, 0));

    // Into a 24-bit background: 1-bit glyphs set the colour, 8-bit ones blend.
    std::vector<uint8_t> dib(static_cast<size_t>(PDTextLineBytes(3, 24)) * 2, 100);
    uint8_t mono[2] = {0xA0, 0x40};  // rows top-down: x 0 and 2, then x 1
    T2K m;
    m.width = 3;
    m.height = 2;
    m.rowBytes = 1;
    m.baseAddr = mono;
    space.FFMakeDIB(0, 0, &m, 1, dib.data(), static_cast<uint32_t>(dib.size()), PDTextLineBytes(3, 24), 1, 2, 3, 0);
    EXPECT_EQ(dib[3], 3);  // bottom line, x 1: blue first
    EXPECT_EQ(dib[5], 1);
    EXPECT_EQ(dib[0], 100);
    EXPECT_EQ(dib[PDTextLineBytes(3, 24) + 6], 3);
    space.FFMakeDIB(2, 1, &t, 8, dib.data(), static_cast<uint32_t>(dib.size()), PDTextLineBytes(3, 24), 0, 0, 0, 0);
    EXPECT_EQ(dib[PDTextLineBytes(3, 24) + 6], (3 * (256 - PDCoverageWeight(13))) >> 8);
    t.baseAddr = nullptr;
    m.baseAddr = nullptr;
}

}  // namespace
