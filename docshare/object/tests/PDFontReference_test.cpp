// Whether a font is used by a page's text, asked of the object core alone:
// the page is a small one of the test's that holds the font's description
// and records the sharing tables its header is tied to.
#include "docshare/object/PDContext.h"
#include "docshare/object/PDStringObject.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

// A global object of sharing table 6, entry 1.
constexpr uint32_t kDescID = (6u << 18) | 1u | 0x80000000u;
constexpr uint32_t kOtherID = (6u << 18) | 2u | 0x80000000u;

CPDWordArray Codes(const std::vector<uint16_t>& codes)
{
    CPDWordArray a;
    for (uint16_t c : codes)
        a.Add(c);
    return a;
}

// A page of one object, found by id and class code as a model page finds
// its objects; the tables its header is tied to are kept in order.
class OneObjectPage : public IPDPageContext {
public:
    explicit OneObjectPage(CPDIDObject* pObject) : m_pObject(pObject) {}
    CPDIDObject* GetObjectByID(DWORD dwObjectID) override
    {
        return m_pObject && m_pObject->GetObjectID() == dwObjectID ? m_pObject : nullptr;
    }
    CPDIDObject* GetObjectByIDandType(DWORD dwObjectID, DWORD dwObjectType) override
    {
        CPDIDObject* p = GetObjectByID(dwObjectID);
        return p && p->GetObjectType() == dwObjectType ? p : nullptr;
    }
    void AddRefSharingObjectTableID(uint16_t nTableID) override { aTables.push_back(nTableID); }
    void TakeTimeLineRead(CPDIDObject*) override {}

    std::vector<uint16_t> aTables;

private:
    CPDIDObject* m_pObject;
};

TEST(PDFontReferenceTest, APageThatUsesAGlyphOfTheDescriptionIsTiedToItsTable)
{
    struct Case {
        const char* name;
        std::vector<uint16_t> aDescGlyphs;  // beyond glyph 0, which every description holds
        std::vector<uint16_t> aPageCodes;
        uint32_t dwFontDescID;
        bool bFontObject;  // the page's object is a font (37), not a description (38)
        bool bReferenced;
    } const kCases[] = {
        {"a description of glyph 0 alone is never used", {}, {0, 1}, kDescID, false, false},
        {"a page without codes uses nothing", {8, 9}, {}, kDescID, false, false},
        {"glyph 0 is not counted", {8, 9}, {0, 1}, kDescID, false, false},
        {"a shared glyph ties the page", {8, 9}, {3, 9}, kDescID, false, true},
        {"the first glyph after 0 counts", {8, 9}, {8}, kDescID, false, true},
        {"a description the page does not hold", {8, 9}, {9}, kOtherID, false, false},
        {"an object of that id of another class", {8, 9}, {9}, kDescID, true, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CPDIDObject> pOnPage;
        if (c.bFontObject) {
            pOnPage.reset(new CPDFont);
        } else {
            auto* pDesc = new CPDFontDesc;
            if (!c.aDescGlyphs.empty())
                pDesc->AddSubset(Codes(c.aDescGlyphs));
            pOnPage.reset(pDesc);
        }
        pOnPage->SetObjectID(kDescID);
        OneObjectPage page(pOnPage.get());
        CPDFont font;
        font.SetPDFontStru({0, c.dwFontDescID});

        EXPECT_EQ(font.IsFontReferenced(Codes(c.aPageCodes), &page), c.bReferenced);
        EXPECT_EQ(page.aTables, c.bReferenced ? std::vector<uint16_t>{6} : std::vector<uint16_t>{});
    }
}

TEST(PDFontReferenceTest, NoPageNoReference)
{
    CPDFont font;
    font.SetPDFontStru({0, kDescID});
    EXPECT_FALSE(font.IsFontReferenced(Codes({9}), nullptr));
}

}  // namespace
