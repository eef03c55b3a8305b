// Runtime fonts of a document: subsets of shared font objects merged per
// face and handed to the font space, checked through the font space and
// through FreeType reading the face's bytes.
#include "docshare/format/fonts/FFSpace.h"
#include "docshare/format/fonts/PDRuntimeFont.h"
#include "docshare/format/fonts/PfrResource.h"
#include "docshare/format/fonts/tests/PfrTestSeed.h"
#include "docshare/model/PDDocument.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/model/tests/PDModelDoubles.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A document whose first sharing table holds the font objects.
class RuntimeFontTest : public ::testing::Test {
protected:
    RuntimeFontTest()
    {
        m_pTable = new CPDObjectTable;
        m_pTable->SetDocument(m_pDoc.get());
        m_pTable->SetObjectSet(PD_OBJSET_SHARING);
        m_pTable->SetObjectTableID(0);
        m_pDoc->AddSharingObjectTable(m_pTable);
    }

    // A font data object and its description; returns the data object's id.
    DWORD AddFont(const char* pszSeed, const wchar_t* pszFace, int32_t nWeight, uint16_t nFirst, uint16_t nLast,
                  uint8_t nGlyphIndex = 0)
    {
        const std::vector<uint8_t> bytes = PfrLoadSeed(pszSeed);
        EXPECT_FALSE(bytes.empty()) << pszSeed;
        const CPDFontDesc* pDesc = AddDesc(0x80000000u | m_nNext++, pszFace, nWeight, nFirst, nLast, nGlyphIndex);
        auto* pFont = new CPDFont;
        pFont->SetPDDocument(m_pDoc.get());
        pFont->SetObjectID(0x80000000u | m_nNext++);
        pFont->SetPDFontStru({0, pDesc->GetObjectID()});
        pFont->SetPDFontExtraData(bytes.data(), static_cast<uint32_t>(bytes.size()));
        m_pTable->AddObject(pFont);
        return pFont->GetObjectID();
    }

    // A font description of the characters nFirst..nLast under the id.
    CPDFontDesc* AddDesc(DWORD dwID, const wchar_t* pszFace, int32_t nWeight, uint16_t nFirst, uint16_t nLast,
                         uint8_t nGlyphIndex = 0)
    {
        auto* pDesc = new CPDFontDesc;
        pDesc->SetPDDocument(m_pDoc.get());
        tagPDFontDesc s = pDesc->GetPDFontDescStru();
        s.lfWeight = nWeight;
        s.cGlyphIndex = nGlyphIndex;
        pDesc->SetPDFontDescStru(s);  // clears the identifier: set it after
        pDesc->SetObjectID(dwID);
        pDesc->SetFaceName(pszFace);
        CPDWordArray a;
        for (uint16_t c = nFirst; c <= nLast; ++c)
            a.Add(c);
        pDesc->SetSubset(a);
        m_pTable->AddObject(pDesc);
        return pDesc;
    }

    CPDRuntimeFont& Rt() { return m_pDoc->GetRuntimeFont(); }

    // FreeType's glyph count of a module's bytes.
    static long GlyphCount(const CPDFontModule* pModule)
    {
        FT_Library lib = nullptr;
        FT_Face face = nullptr;
        long n = -1;
        if (FT_Init_FreeType(&lib) == 0 &&
            FT_New_Memory_Face(lib, pModule->m_Buff.GetBuffer(), pModule->m_Buff.GetCount(), 0, &face) == 0) {
            n = face->num_glyphs;
            FT_Done_Face(face);
        }
        FT_Done_FreeType(lib);
        return n;
    }

    std::unique_ptr<CPDDocument> m_pDoc{PDTestNewDocument(14)};
    CPDObjectTable* m_pTable = nullptr;
    DWORD m_nNext = 1;
};

TEST_F(RuntimeFontTest, SubsetsOfOneFaceGrowOneStream)
{
    const DWORD lower = AddFont("sans_lower", L"Sans", 400, 'a', 'z');
    const DWORD lowerAgain = AddFont("sans_lower", L"Sans", 400, 'a', 'm');
    const DWORD upper = AddFont("sans_upper", L"Sans", 400, 'A', 'Z');

    ASSERT_TRUE(Rt().FFMergeFont(lower));
    ASSERT_EQ(Rt().GetModuleCount(), 1);
    CPDFontModule* pModule = Rt().GetModuleAt(0);
    EXPECT_NE(pModule->GetStreamPos(), 0u);
    EXPECT_FALSE(pModule->m_bMergedNewData);
    CFFSpace* pSpace = m_pDoc->GetFFSpaceIfAny();
    ASSERT_NE(pSpace, nullptr);
    EXPECT_EQ(pSpace->GetStreamCount(), 1);
    EXPECT_FALSE(Rt().FFSetupFont());

    // A contained subset changes nothing.
    ASSERT_TRUE(Rt().FFMergeFont(lowerAgain));
    EXPECT_FALSE(pModule->m_bMergedNewData);
    EXPECT_FALSE(Rt().FFSetupFont());

    // A further subset after the parsed PFR was dropped: the module's bytes
    // are parsed again, the merge marks it changed, the set-up reloads the
    // same stream, and a second set-up has nothing to do.
    Rt().DeletePfr();
    EXPECT_EQ(pModule->m_pPfr, nullptr);
    ASSERT_TRUE(Rt().FFMergeFont(upper));
    EXPECT_NE(pModule->m_pPfr, nullptr);
    EXPECT_TRUE(pModule->m_bMergedNewData);
    const uint32_t pos = pModule->GetStreamPos();
    EXPECT_TRUE(Rt().FFSetupFont());
    EXPECT_FALSE(Rt().FFSetupFont());
    EXPECT_EQ(pModule->GetStreamPos(), pos);
    EXPECT_EQ(pSpace->GetStreamCount(), 1);
    EXPECT_EQ(GlyphCount(pModule), 53);  // 52 characters and the empty glyph

    // The font space draws both cases from the one face.
    FFFontDesc_t d = {};
    d.height = 20;
    d.weight = 400;
    wcscpy(d.faceName, L"sans");
    d.fXFactor = d.fYFactor = 1.0;
    ASSERT_EQ(pSpace->FFSelectFont(&d), 0);
    ASSERT_NE(pSpace->GetScaler(), nullptr);
    EXPECT_NE(GetSfntClassGlyphIndex(pSpace->GetScaler()->font, 'Q'), 0);
    EXPECT_NE(GetSfntClassGlyphIndex(pSpace->GetScaler()->font, 'q'), 0);
}

TEST_F(RuntimeFontTest, FacesDifferingInWeightOrModeAreModulesOfTheirOwn)
{
    ASSERT_TRUE(Rt().FFMergeFont(AddFont("sans_lower", L"Sans", 400, 'a', 'z')));
    ASSERT_TRUE(Rt().FFMergeFont(AddFont("sans_upper", L"Sans", 700, 'A', 'Z')));
    ASSERT_TRUE(Rt().FFMergeFont(AddFont("sans_upper", L"Sans", 400, 'A', 'Z', 1)));
    ASSERT_EQ(Rt().GetModuleCount(), 3);
    // The third face was registered under its glyph-index mode.
    const FF_FM_Class* pFM = m_pDoc->GetFFSpaceIfAny()->GetFontManager();
    ASSERT_EQ(pFM->physical.size(), 3u);
    EXPECT_EQ(pFM->physical[0].glyphIndexMode, 0);
    EXPECT_EQ(pFM->physical[2].glyphIndexMode, 1);
    // FreeType finds no weight in these faces: the bold subset is a second
    // fragment of the regular face; the other mode makes a face of its own.
    EXPECT_EQ(pFM->logical.size(), 2u);
}

TEST_F(RuntimeFontTest, MissingOrDamagedFontsAreRefused)
{
    // No document, an id with nothing behind it, a font without description.
    CPDRuntimeFont unbound;
    EXPECT_FALSE(unbound.FFMergeFont(0x80000001u));
    EXPECT_FALSE(unbound.FFSetupFont());
    EXPECT_FALSE(Rt().FFMergeFont(0x80000077u));
    auto* pFont = new CPDFont;
    pFont->SetPDDocument(m_pDoc.get());
    pFont->SetObjectID(0x80000000u | 90);
    pFont->SetPDFontStru({0, 0x80000000u | 91});
    m_pTable->AddObject(pFont);
    EXPECT_FALSE(Rt().FFMergeFont(0x80000000u | 90));

    // A first subset that does not read as a whole resource starts no face;
    // nor does one followed by stray bytes.
    const DWORD bad = AddFont("sans_lower", L"Bad", 400, 'a', 'z');
    auto* pFontObj = static_cast<CPDFont*>(m_pDoc->GetSharingObjectByID(bad));
    const uint8_t junk[] = {'P', 'F', 'R', '0', 1, 2, 3};
    pFontObj->SetPDFontExtraData(junk, sizeof junk);
    EXPECT_FALSE(Rt().FFMergeFont(bad));
    std::vector<uint8_t> longer = PfrLoadSeed("sans_lower");
    longer.push_back(0);
    pFontObj->SetPDFontExtraData(longer.data(), static_cast<uint32_t>(longer.size()));
    EXPECT_FALSE(Rt().FFMergeFont(bad));
    EXPECT_EQ(Rt().GetModuleCount(), 0);

    // A damaged second subset leaves the face as it was.
    ASSERT_TRUE(Rt().FFMergeFont(AddFont("sans_lower", L"Good", 400, 'a', 'z')));
    const DWORD damaged = AddFont("sans_upper", L"Good", 400, 'A', 'Z');
    auto* pDamaged = static_cast<CPDFont*>(m_pDoc->GetSharingObjectByID(damaged));
    std::vector<uint8_t> cut = PfrLoadSeed("sans_upper");
    cut.resize(cut.size() / 2);
    pDamaged->SetPDFontExtraData(cut.data(), static_cast<uint32_t>(cut.size()));
    EXPECT_FALSE(Rt().FFMergeFont(damaged));
    EXPECT_FALSE(Rt().GetModuleAt(0)->m_bMergedNewData);
    EXPECT_FALSE(Rt().FFSetupFont());

    // A changed face whose parsed PFR was dropped before its set-up has
    // nothing to write: the set-up fails and the face stays changed.
    ASSERT_TRUE(Rt().FFMergeFont(AddFont("sans_upper", L"Good", 400, 'A', 'Z')));
    ASSERT_TRUE(Rt().GetModuleAt(0)->m_bMergedNewData);
    Rt().DeletePfr();
    EXPECT_FALSE(Rt().FFSetupFont());
    EXPECT_TRUE(Rt().GetModuleAt(0)->m_bMergedNewData);
}

// A font whose description has not arrived does not keep the document's
// later fonts from merging, and merges once its description is there.
TEST_F(RuntimeFontTest, TheDocumentMergesTheFontsAfterOneThatCannotMergeYet)
{
    auto* pEarly = new CPDFont;
    pEarly->SetPDDocument(m_pDoc.get());
    pEarly->SetObjectID(0x80000000u | 90);
    pEarly->SetPDFontStru({0, 0x80000000u | 91});
    std::vector<uint8_t> bytes = PfrLoadSeed("sans_upper");
    pEarly->SetPDFontExtraData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    m_pTable->AddObject(pEarly);
    AddFont("sans_lower", L"Sans", 400, 'a', 'z');

    EXPECT_TRUE(m_pDoc->MergeFontForConvert());
    ASSERT_EQ(Rt().GetModuleCount(), 1) << "the font after the early one";
    EXPECT_TRUE(m_pDoc->MergeFontByID(0x80000000u | 90));
    EXPECT_EQ(Rt().GetModuleCount(), 1);

    AddDesc(0x80000000u | 91, L"Serif", 400, 'A', 'Z');
    EXPECT_TRUE(m_pDoc->MergeFontForConvert());
    EXPECT_EQ(Rt().GetModuleCount(), 2) << "the early font, asked again";
}

TEST_F(RuntimeFontTest, DescriptionsAreFoundIgnoringCaseAndResetEmptiesAll)
{
    auto* pDesc = new CPDFontDesc;
    pDesc->SetFaceName(L"Sans");
    tagPDFontDesc s = pDesc->GetPDFontDescStru();
    s.lfWeight = 700;
    s.tmCharSet = 2;
    pDesc->SetPDFontDescStru(s);
    Rt().AddFontDesc(nullptr);  // no entry: the lookup walks past nothing
    Rt().AddFontDesc(pDesc);
    EXPECT_EQ(Rt().PositionFontDesc(L"SANS", 700, 2, 0), pDesc);
    EXPECT_EQ(Rt().PositionFontDesc(L"SANS", 400, 2, 0), nullptr);
    EXPECT_EQ(Rt().PositionFontDesc(L"Sans", 700, 2, 1), nullptr);
    ASSERT_TRUE(Rt().FFMergeFont(AddFont("sans_lower", L"Sans", 400, 'a', 'z')));
    Rt().Reset();
    EXPECT_EQ(Rt().GetModuleCount(), 0);
    EXPECT_EQ(Rt().GetDoc(), nullptr);
    EXPECT_EQ(Rt().PositionFontDesc(L"Sans", 700, 2, 0), nullptr);
}

}  // namespace
