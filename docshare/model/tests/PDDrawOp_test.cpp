// Drawing operations: record bodies with their colour pairs and the brush id
// that the raster operation decides, resources resolved on the page and held,
// literal colours, and what reaches the drawing primitives; the raster
// operation tables and tests.
#include "docshare/gdi/x11/PDLegacyDraw.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDDrawOp.h"
#include "docshare/model/PDObjectFactory.h"
#include "docshare/model/PDRop.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/tests/PDModelDoubles.h"
#include "testing/TestAtScopeEnd.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Every test starts with the same brush 21, bitmap 22 and region 23 on the page. They are members
// of the fixture, and members are destroyed in reverse order, so these three go before the page
// does; TearDown empties the page while they still exist.
class PDDrawOpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PDTestUseHome();
        // The list of draw calls outlives a single test, so it is emptied here; the tests count
        // calls and index them from 0.
        PDTestDrawCalls().clear();
        m_brush.SetObjectID(21);
        m_brush.SetPDBrushStru({0, {1, 2, 3}, 0, {}});
        m_bitmap.SetObjectID(22);
        m_region.SetObjectID(23);
        for (CPDIDObject* p : std::initializer_list<CPDIDObject*>{&m_brush, &m_bitmap, &m_region})
            PDTestPageAdd(&m_page, p);
    }
    void TearDown() override { PDTestPageClear(&m_page); }

    // Writes the object under the given policy, reads it again and hands ownership to the caller.
    // The cast gives null for an object of another type, so one check for null covers both a
    // failed read and a wrong kind.
    template <typename T>
    std::unique_ptr<T> ReadBack(CPDIDObject& o, uint8_t nPolicy, Bytes* pRecord = nullptr)
    {
        return std::unique_ptr<T>(dynamic_cast<T*>(PDTestReadBack(*m_pDoc, o, nPolicy, pRecord)));
    }

    std::unique_ptr<CPDDocument> m_pDoc{PDTestNewDocument(14)};
    CPDWbPage m_page;
    CPDBrush m_brush;
    CPDBitmap m_bitmap;
    CPDRegion m_region;
};

// Builds a blit whose fields are easy to tell apart after a round trip. Both widths are negative
// on purpose: the destination's -2 comes out as 65534, the source's -3 stays -3. White on black
// lets the colour pair fit in one byte.
tagBitmapBlt Blit(uint8_t nRop3, DWORD dwBrush, DWORD dwBitmap)
{
    tagBitmapBlt r = {};
    r.Position = {-5, 6};
    r.Size = {-2, 40};  // widened as unsigned
    r.OriginalPoint = {1, 2};
    r.OriginalSize = {-3, 4};
    r.BackgroundColor = {0, 0, 0};
    r.ForegroundColor = {255, 255, 255};
    r.Rop3 = nRop3;
    r.Bitmap = dwBitmap;
    r.Brush = dwBrush;
    return r;
}

TEST_F(PDDrawOpTest, BlitCarriesABrushIdOnlyForPatternOperations)
{
    // 0xCC copies the source and ignores the pattern; 0xF0 copies the pattern. Both blits name
    // brush 21, so any difference in the record comes from the operation alone.
    for (uint8_t nRop : {0xCC, 0xF0}) {
        SCOPED_TRACE(int(nRop));
        CPDBitmapBlt blit;
        blit.SetPDBitmapBltStru(Blit(nRop, 21, 22));
        Bytes record;
        auto p = ReadBack<CPDBitmapBlt>(blit, PD_POLICY_CURRENT, &record);
        ASSERT_NE(p, nullptr);
        // Header, 16 bytes of geometry, a 1-byte colour pair, rop, bitmap, brush.
        const bool bPattern = nRop == 0xF0;
        // That makes 27 bytes for 0xCC and 31 for 0xF0, the four extra bytes being the brush id.
        EXPECT_EQ(record.size(), 5u + 16 + 1 + 1 + 4 + (bPattern ? 4 : 0));
        EXPECT_EQ(record[1] & 0x60, 0x60);
        EXPECT_EQ(record[5 + 16], 0x10);  // white on black
        // Brush 21 was set for 0xCC too, but its id was never written, so the object read back has
        // PD_NO_OBJECT there.
        EXPECT_EQ(p->GetPDBitmapBltStru().Brush, bPattern ? 21u : PD_NO_OBJECT);
        EXPECT_EQ(p->GetPDBitmapBltStru().ForegroundColor.green, 255);
        ASSERT_NE(ReadBack<CPDBitmapBlt>(blit, PD_POLICY_EARLY), nullptr);
    }
}

TEST_F(PDDrawOpTest, BlitDrawsWithTheResolvedBrushAndBitmap)
{
    CPDBitmapBlt blit;
    blit.SetPDDocument(m_pDoc.get());
    blit.SetPDBitmapBltStru(Blit(0xF0, 21, 22));
    // Each draw must give a call of its own, so drawing the same blit twice makes two entries.
    blit.Draw(nullptr, &m_page);
    blit.Draw(nullptr, &m_page);
    ASSERT_EQ(PDTestDrawCalls().size(), 2u);
    const PDDrawCall& c = PDTestDrawCalls()[0];
    EXPECT_EQ(c.name, "DrawBitmap");
    EXPECT_EQ(c.pBrush, &m_brush);
    EXPECT_EQ(c.pBitmap, &m_bitmap);
    EXPECT_EQ(c.position.x, -5);
    // The 16-bit -2 read as unsigned is 65536 - 2 = 65534; the source width below keeps its sign.
    EXPECT_EQ(c.size.width, 65534);
    EXPECT_EQ(c.originalSize.width, -3);
    EXPECT_EQ(c.rop, 0xF0);

    // A literal colour becomes a solid brush of that colour for one draw.
    PDTestDrawCalls().clear();
    CPDBitmapBlt literal;
    literal.SetPDDocument(m_pDoc.get());
    // The brush field holds a colour here and not an id from the page. Red is the lowest byte, so
    // 0xFE0000FF gives red 255 and blue 0.
    literal.SetPDBitmapBltStru(Blit(0xF0, 0xFE0000FF, PD_NO_OBJECT));
    literal.Draw(nullptr, &m_page);
    ASSERT_EQ(PDTestDrawCalls().size(), 1u);
    // The pointer is checked only for null, since this brush is none of the fixture's; the colour
    // recorded with the call tells which brush it was.
    EXPECT_NE(PDTestDrawCalls()[0].pBrush, nullptr);
    EXPECT_EQ(PDTestDrawCalls()[0].brushColor.red, 255);
    EXPECT_EQ(PDTestDrawCalls()[0].brushColor.blue, 0);
    EXPECT_EQ(PDTestDrawCalls()[0].pBitmap, nullptr);

    // No brush, and a bitmap that the page does not hold: nothing is drawn.
    PDTestDrawCalls().clear();
    CPDBitmapBlt missing;
    missing.SetPDDocument(m_pDoc.get());
    // Unlike the pattern blit above, which drew with no bitmap at all, 0xCC takes its pixels from
    // the source, and id 99 is not on the page.
    missing.SetPDBitmapBltStru(Blit(0xCC, PD_NO_OBJECT, 99));
    missing.Draw(nullptr, &m_page);
    EXPECT_TRUE(PDTestDrawCalls().empty());
}

TEST_F(PDDrawOpTest, AlphaBlendKeepsItsRecordButDrawsNothing)
{
    CPDAlphaBlend blend;
    tagAlphaBlt r = {};
    r.BackgroundColor = {1, 2, 3};
    r.ForegroundColor = {4, 5, 6};
    r.BlendFunc = 0x01FF0000;
    r.Bitmap = 22;
    r.Brush = 21;
    blend.SetPDAlphaBltStru(r);
    Bytes record;
    auto p = ReadBack<CPDAlphaBlend>(blend, PD_POLICY_CURRENT, &record);
    ASSERT_NE(p, nullptr);
    // Two colours that are not black or white take three bytes each, hence 6 where the blit's pair
    // took 1. The last 12 bytes are the blend function, the bitmap and the brush, for 39 in all.
    EXPECT_EQ(record.size(), 5u + 16 + 6 + 12);
    EXPECT_EQ(p->GetPDAlphaBltStru().BlendFunc, 0x01FF0000u);
    // Bitmap 22 and brush 21 are both on the page, so the empty list below cannot come from a
    // resource that was not found.
    p->Draw(nullptr, &m_page);
    EXPECT_TRUE(PDTestDrawCalls().empty());
}

TEST_F(PDDrawOpTest, PatternRegionFillAndClip)
{
    CPDPattern pattern;
    // Position, size, the two colours, operation and brush, in that order. The height of -40 must
    // reach the draw call with its sign, as must the region fill's -200 further down.
    pattern.SetPDPatternStru({{-7, 8}, {30, -40}, {0, 0, 0}, {1, 2, 3}, 0xF0, 21});
    auto pPattern = ReadBack<CPDPattern>(pattern, PD_POLICY_CURRENT);
    ASSERT_NE(pPattern, nullptr);
    ASSERT_NE(ReadBack<CPDPattern>(pattern, PD_POLICY_EARLY), nullptr);
    pPattern->Draw(nullptr, &m_page);

    CPDRegionDraw fill;
    fill.SetPDRegionDrawStru({2, 100, -200, {9, 9, 9}, {0, 0, 0}, 13, PD_NO_OBJECT, 23});
    auto pFill = ReadBack<CPDRegionDraw>(fill, PD_POLICY_CURRENT);
    ASSERT_NE(pFill, nullptr);
    // The pattern has drawn once, so this is 1; the fill's two calls are then entries 1 and 2.
    const size_t nCalls = PDTestDrawCalls().size();
    pFill->Draw(nullptr, &m_page);
    // The region is held after the first draw: the second finds it with the
    // page emptied.
    PDTestPageClear(&m_page);
    pFill->Draw(nullptr, &m_page);
    ASSERT_EQ(PDTestDrawCalls().size(), nCalls + 2);
    EXPECT_EQ(PDTestDrawCalls()[nCalls].pRegion, &m_region);
    EXPECT_EQ(PDTestDrawCalls()[nCalls + 1].pRegion, &m_region);
    // The clip cases below look up region 23 on the page, so the page has to be filled again
    // first.
    for (CPDIDObject* p : std::initializer_list<CPDIDObject*>{&m_brush, &m_bitmap, &m_region})
        PDTestPageAdd(&m_page, p);

    // Four outcomes of a region id: found on the page, zero, PD_NO_OBJECT, which gives the marker
    // for removing the clip, and an id the page does not hold. Zero and the unknown 77 both give a
    // null region, which must stay distinct from the marker.
    struct ClipCase {
        DWORD region;
        CPDRegion* expected;
    } const kClips[] = {{23, &m_region}, {0, nullptr}, {PD_NO_OBJECT, PDClipRemoveMarker()}, {77, nullptr}};
    for (const ClipCase& c : kClips) {
        CPDClip clip;
        clip.SetPDClipStru({3, c.region});
        auto p = ReadBack<CPDClip>(clip, PD_POLICY_EARLY);
        ASSERT_NE(p, nullptr);
        // A clip draws even when its region is not found: id 77 still makes a call, with a null
        // region, where a blit with a missing bitmap made none.
        p->Draw(nullptr, &m_page);
        EXPECT_EQ(PDTestDrawCalls().back().pRegion, c.expected);
        EXPECT_EQ(PDTestDrawCalls().back().mode, 3);
    }

    const std::vector<PDDrawCall>& calls = PDTestDrawCalls();
    // One pattern, two fills and four clips.
    ASSERT_EQ(calls.size(), 3u + 4u);
    EXPECT_EQ(calls[0].name, "DrawPattern");
    EXPECT_EQ(calls[0].position.x, -7);
    EXPECT_EQ(calls[0].size.height, -40);
    EXPECT_EQ(calls[0].pBrush, &m_brush);
    EXPECT_EQ(calls[1].name, "DrawRegion");
    EXPECT_EQ(calls[1].pBrush, nullptr);
    EXPECT_EQ(calls[1].pRegion, &m_region);
    EXPECT_EQ(calls[1].height, -200);
    EXPECT_EQ(calls[1].rop, 13);
}

TEST_F(PDDrawOpTest, DrawWithoutPageUsesTheDocumentsCurrentPage)
{
    // An ASSERT leaves the test body at once, so the pointer is reset by a scope guard and not by
    // a last statement that a failure would skip.
    m_pDoc->m_pCurrentPage = &m_page;
    // The document deletes a current page it still holds.
    const TestAtScopeEnd unset([this] { m_pDoc->m_pCurrentPage = nullptr; });
    CPDPattern pattern;
    pattern.SetPDDocument(m_pDoc.get());
    pattern.SetPDPatternStru({{0, 0}, {1, 1}, {}, {}, 0xF0, 21});
    // With both arguments null, the pattern can reach brush 21 only through its document, which is
    // why SetPDDocument comes first.
    pattern.Draw(nullptr, nullptr);
    ASSERT_EQ(PDTestDrawCalls().size(), 1u);
    EXPECT_EQ(PDTestDrawCalls()[0].pBrush, &m_brush);
}

TEST_F(PDDrawOpTest, ShortBodiesFailToRead)
{
    // A blit whose pattern operation names a brush id the body lacks.
    Bytes blit = {0x05, 0x60, 0x03, 0x1B, 0x01};
    // Zeros stand for the 16 bytes of geometry.
    blit.insert(blit.end(), 16, 0);
    // Colour pair 0x10, operation 0xF0 and bitmap id 22, lowest byte first. The operation calls
    // for a brush id, but the body ends here.
    for (uint8_t b : {0x10, 0xF0, 0x16, 0, 0, 0})
        blit.push_back(b);
    // 5 + 16 + 6 = 27 bytes, a complete record had the operation been 0xCC. The size field is
    // true, so only the absent brush id can make the read fail.
    blit[3] = static_cast<uint8_t>(blit.size());
    EXPECT_EQ(PDTestReadObject(*m_pDoc, blit, PD_POLICY_CURRENT), nullptr);
    // Seven bytes in all, as the size field says. After the five of the header just two are left
    // for the mode and a region id, too few for the id.
    const Bytes clip = {0x05, 0x00, 0x06, 0x07, 0x01, 0x03, 0x09};
    EXPECT_EQ(PDTestReadObject(*m_pDoc, clip, PD_POLICY_CURRENT), nullptr);
}

// Each drawing operation's record cut by one byte inside its fixed fields
// (its size field lowered with it) fails to read, and the record behind it
// reads as written: the reader never takes bytes its body does not hold.
TEST_F(PDDrawOpTest, RecordsCutInsideTheirFieldsFailAndTheNextRecordReads)
{
    CPDBitmapBlt blit;
    blit.SetPDBitmapBltStru(Blit(0xF0, 21, 22));
    // The blit has two layouts, 31 bytes with a brush id and 27 without, and both are cut.
    CPDBitmapBlt plain;
    plain.SetPDBitmapBltStru(Blit(0xCC, PD_NO_OBJECT, 22));
    CPDPattern pattern;
    pattern.SetPDPatternStru({{-7, 8}, {30, -40}, {0, 0, 0}, {1, 2, 3}, 0xF0, 21});
    CPDRegionDraw fill;
    fill.SetPDRegionDrawStru({2, 100, -200, {9, 9, 9}, {0, 0, 0}, 13, PD_NO_OBJECT, 23});
    CPDClip clip;
    clip.SetPDClipStru({3, 23});
    const struct {
        const char* name;
        CPDIDObject* pObject;
    } kCases[] = {{"blit with its brush", &blit}, {"blit", &plain}, {"pattern", &pattern}, {"region fill", &fill},
                  {"clip", &clip}};
    clip.SetPDDocument(m_pDoc.get());
    clip.SetObjectID(30);
    // The clip is written as object 30 before the loop, because the last case uses the same clip
    // again and renumbers it 31. The bytes kept here do not change with it.
    const Bytes next = PDTestWriteObject(clip, PD_POLICY_CURRENT);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        c.pObject->SetPDDocument(m_pDoc.get());
        c.pObject->SetObjectID(31);
        Bytes bytes = PDTestWriteObject(*c.pObject, PD_POLICY_CURRENT);
        ASSERT_GT(bytes.size(), 6u);
        // The size field counts the whole record, header included. The test lowers this single
        // byte by hand, so it must be the only one that holds the size.
        ASSERT_EQ(bytes[3], bytes.size()) << "one-byte size field";
        // The last byte belongs to a fixed field. With the size lowered too, 31 to 30 for the
        // first blit, the record is consistent but one byte short for its fields.
        bytes.pop_back();
        bytes[3] = uint8_t(bytes.size());
        const size_t nCut = bytes.size();
        bytes.insert(bytes.end(), next.begin(), next.end());

        CPDMemArchive ar(bytes.data(), DWORD(bytes.size()), 0);
        std::unique_ptr<CPDIDObject> pCut(CPDObjectFactory::CreateObject(ar, *m_pDoc, PD_POLICY_CURRENT, nullptr));
        // The header is untouched, so the factory can still make the object; the failure is
        // expected from reading the body.
        ASSERT_NE(pCut, nullptr);
        EXPECT_FALSE(pCut->SerializeFromArchive(ar, PD_POLICY_CURRENT, nullptr));
        // The test goes to the start of the next record itself, so the check does not depend on
        // where the failed read stopped.
        ar.Seek(PDSEEK_BEGIN, int32_t(nCut));
        std::unique_ptr<CPDIDObject> pNext(CPDObjectFactory::CreateObject(ar, *m_pDoc, PD_POLICY_CURRENT, nullptr));
        ASSERT_NE(pNext, nullptr);
        ASSERT_TRUE(pNext->SerializeFromArchive(ar, PD_POLICY_CURRENT, nullptr));
        // Writing the object again and comparing all its bytes checks its id and its fields at
        // once.
        EXPECT_EQ(PDTestWriteObject(*pNext, PD_POLICY_CURRENT), next);
    }
}

TEST(PDRop, TernaryTableHoldsEveryIndex)
{
    // The third byte of each code is its own index, as in 0x00CC0020 at 0xCC, so an entry left out
    // or moved shows up here.
    for (unsigned i = 0; i < 256; ++i)
        EXPECT_EQ((Rop3Table[i] >> 16) & 0xFF, i) << i;
    struct Entry {
        unsigned index;
        DWORD code;
    } const kKnown[] = {{0x00, 0x00000042}, {0x33, 0x00330008}, {0x5A, 0x005A0049}, {0x66, 0x00660046},
                        {0x88, 0x008800C6}, {0xCC, 0x00CC0020}, {0xEE, 0x00EE0086}, {0xF0, 0x00F00021},
                        {0xFF, 0x00FF0062}, {0x11, 0x001100A6}, {0x44, 0x00440328}, {0x55, 0x00550009},
                        {0xBB, 0x00BB0226}, {0xC0, 0x00C000CA}, {0xFB, 0x00FB0A09}, {0xB8, 0x00B8074A},
                        {0xE2, 0x00E20746}};
    for (const Entry& e : kKnown)
        EXPECT_EQ(GetWindowsRop3(static_cast<unsigned char>(e.index)), e.code) << e.index;
    // The full code is reduced to its index 0xCC and looked up again, which must restore the low
    // word 0x0020.
    EXPECT_EQ(GetWindowsRop3(GetPDRop3(0x00CC0020)), 0x00CC0020u);
}

TEST(PDRop, ConversionsAndReferenceTests)
{
    // The second argument gives the direction: 1 turns a binary operation into a ternary code, 0
    // goes back. The two are not inverses: 13 gives 0x00F00021, yet 13 is also what 0x00CC0020
    // goes back to. Zero, which is no binary operation, gives the pattern copy.
    EXPECT_EQ(WindowsRop2ToRop3(13, 1), 0x00F00021u);
    EXPECT_EQ(WindowsRop2ToRop3(0, 1), 0x00F00021u);
    EXPECT_EQ(WindowsRop2ToRop3(6, 1), 0x00550009u);
    EXPECT_EQ(WindowsRop2ToRop3(0x00CC0020, 0), 13u);
    EXPECT_EQ(WindowsRop2ToRop3(0x005A0049, 0), 7u);
    for (const tagROP2ROP3& e : Rop2ToRop3)
        EXPECT_EQ(GetWindowsRop3(GetPDRop3(e.ROP3)), e.ROP3);
    EXPECT_EQ(GetPDRop2(0x10D), 0x0D);
    EXPECT_EQ(GetWindowsRop2(9), 9u);
    // An operation's byte is a truth table over pattern, source and destination. The pattern
    // matters when the two hex digits differ: 0xE2 and 0xF0 use it, 0xCC and 0x00 do not. 0x5A
    // combines pattern and destination only, so it has no source.
    EXPECT_TRUE(PDIsRop3ReferenceSource(0xCC));
    EXPECT_FALSE(PDIsRop3ReferenceSource(0x5A));
    EXPECT_TRUE(PDIsRop3ReferencePattern(0xF0));
    EXPECT_FALSE(PDIsRop3ReferencePattern(0xCC));
    EXPECT_TRUE(PDIsRop3ReferencePattern(0xE2));
    EXPECT_FALSE(PDIsRop3ReferencePattern(0x00));
}

}  // namespace
