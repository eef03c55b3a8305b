// Text runs: the golden record with advances, checks against the record,
// copies of slices, measuring, font changes on a private descriptor, the
// geometry that follows an animated frame, and the drawing layers.
#include "docshare/common/pdcommon/PDConvert.h"
#include "docshare/format/PDFormatObjects.h"
#include "docshare/format/fonts/FFSpace.h"
#include "docshare/format/fonts/tests/PfrTestSeed.h"
#include "docshare/model/PDTextObjects.h"
#include "docshare/model/PDShape.h"
#include "docshare/object/PDArchive.h"
#include "docshare/object/PDStringObject.h"
#include "docshare/model/PDText.h"
#include "docshare/model/PDTextDraw.h"
#include "docshare/model/tests/PDModelDoubles.h"
#include "docshare/model/tests/PDShapeTestSupport.h"
#include "docshare/model/tests/PDTestPresentation.h"

#include "testing/CmAllocationCounter.h"
#include "testing/TestTempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <memory>

namespace {

using Bytes = std::vector<uint8_t>;

CPDFontDescriptor* Descriptor(int16_t nHeight, uint8_t nStyle = 0, uint16_t nWeight = 400, int32_t nShadowID = -1)
{
    auto* p = new CPDFontDescriptor;
    tagPDFontDescriptor d = p->GetPDFontDescriptorStru();
    d.Height = nHeight;
    d.Style = nStyle;
    d.Weight = nWeight;
    d.ShadowID = nShadowID;
    p->SetPDFontDescriptorStru(d);
    return p;
}

// A run of the text at (x, y) with the advances, its string and descriptor
// on the page under ids 0x61 and 0x62.
CPDText* NewRun(PDShapePage& page, const wchar_t* text, std::vector<int32_t> deltas, PDPoint pos,
             CPDFontDescriptor* pDesc)
{
    auto* pString = new CPDStringObject;
    Bytes units;
    for (const wchar_t* p = text; *p; ++p) {
        units.push_back(static_cast<uint8_t>(*p));
        units.push_back(0);
    }
    const uint32_t n = static_cast<uint32_t>(wcslen(text));
    pString->SetPDStringObjectStru({1, n});
    pString->SetPDStringObjectExtraData(units.data(), 1, n);
    page.Add(pString, 0x61);
    page.Add(pDesc, 0x62);
    auto* pText = page.Add(new CPDText, 0x70);
    PDText r = {};
    r.Position = pos;
    r.CharCount = n;
    r.String = 0x61;
    r.FontDescriptor = 0x62;
    r.BackgroundColor = {0xFF, 0xFF, 0xFF};
    r.ForegroundColor = {0x10, 0x20, 0x30};
    r.MixAndUnicodeAndDeltaAndRtl = deltas.empty() ? 0 : PD_TEXT_MIX_DELTA;
    pText->SetPDTextStru(r);
    pText->m_crOrgTextColor = r.ForegroundColor;
    if (!deltas.empty())
        pText->SetPDTextExtraData(deltas.data(), static_cast<DWORD>(deltas.size() * 4));
    return pText;
}

// The chain a run draws and animates in: paragraph, text box, shape, group.
// The group can hold a shape without text before the run's.
struct Frame {
    explicit Frame(PDShapePage& page, CPDShape* pLeading = nullptr)
    {
        pBox = page.Add(new CPDTextBox, 0x80);
        pShape = page.Add(new CPDShapeAutoBoxedShape, 0x81);
        pShape->SetShapeSize({1000, 1000});
        pGroup = page.Add(new CPDShapeGroup, 0x82);
        PDShapeGroup g = pGroup->GetPDShapeGroupStru();
        g.ShapeGroupSize = {1000, 1000};
        pGroup->SetPDShapeGroupStru(g);
        pGroup->SaveProperties();
        if (pLeading)
            pGroup->AddShapeItem(new PDShapeItem{{0, 0}, pLeading});
        pGroup->AddShapeItem(new PDShapeItem{{0, 0}, pShape});
        pBox->SetShape(pShape);
        paragraph.SetTextBox(pBox, page.Page());
    }
    // Animates the whole group by the offset and to the size (of 1000 x
    // 1000 first).
    void Move(PDPoint offset, PDSize size)
    {
        pGroup->Offset(offset.x, offset.y, nullptr);
        pGroup->Scale(size.width / 1000.0f, size.height / 1000.0f, nullptr);
    }
    CPDParagraph paragraph;
    CPDTextBox* pBox;
    CPDShapeAutoBoxedShape* pShape;
    CPDShapeGroup* pGroup;
};

// The frame's shape filled with the record.
void FillTheShape(PDShapePage& page, Frame& frame, const tagPDFillFormat& f)
{
    auto* pFill = new CPDFillFormat;
    pFill->SetPDFillFormatStru(f);
    page.Add(pFill, 0x91);
    frame.pShape->SetShapeFillID(0x91);
}

}  // namespace

TEST(PDText, GoldenRecordWithAdvancesReadsAndRewritesIdentically)
{
    PDShapePage page;
    const Bytes& golden = PDShapeGolden().at("text");
    std::unique_ptr<CPDIDObject> p(PDTestReadObject(page.Doc(), golden, PD_POLICY_CURRENT));
    auto* t = dynamic_cast<CPDText*>(p.get());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetPDTextStru().Position.y, -2);
    EXPECT_EQ(t->GetPDTextStru().CharCount, 6u);
    EXPECT_EQ(t->GetPDTextStru().Usage, 9);
    EXPECT_EQ(t->GetPDTextStru().ForegroundColor.red, 250);
    ASSERT_EQ(t->GetDeltaBufferSize(), 24u);
    EXPECT_EQ(t->GetDeltaBuffer()[5], -60);
    EXPECT_EQ(t->m_crOrgTextColor.blue, 7);
    EXPECT_EQ(t->GetSerializeSize(), 24u + 52);
    EXPECT_EQ(PDTestWriteObject(*t, PD_POLICY_CURRENT), golden);
    std::unique_ptr<CPDIDObject> pEarly(PDTestReadObject(page.Doc(), PDShapeGolden().at("early_text"), PD_POLICY_EARLY));
    ASSERT_NE(pEarly, nullptr);
    EXPECT_EQ(PDTestWriteObject(*pEarly, PD_POLICY_EARLY), PDShapeGolden().at("early_text"));

    // Documents up to version 12 have no usage byte.
    std::unique_ptr<CPDDocument> pOld(PDTestNewDocument(12));
    t->SetPDDocument(pOld.get());
    Bytes record;
    std::unique_ptr<CPDIDObject> pBack(PDTestReadBack(*pOld, *t, PD_POLICY_CURRENT, &record));
    EXPECT_EQ(record.size(), golden.size() - 1);
    ASSERT_NE(pBack, nullptr);
    EXPECT_EQ(static_cast<CPDText*>(pBack.get())->GetPDTextStru().Font, 0x63u);

    // Advances announced beyond the record are refused before any allocation.
    Bytes b = golden;
    b[5 + 4 + 6 + 1 + 2] = 0xFF;
    b[5 + 4 + 6 + 1 + 2 + 3] = 0x7F;
    std::unique_ptr<CPDIDObject> pBad(PDTestReadObject(page.Doc(), b, PD_POLICY_CURRENT));
    EXPECT_EQ(pBad, nullptr);
}

TEST(PDText, SizeFieldWidthFollowsTheCharacterCount)
{
    struct Case {
        uint32_t nChars;
        uint8_t nWidth;
    } const kCases[] = {{0, 1}, {31, 1}, {32, 2}, {4999, 2}, {5000, 4}};
    for (const Case& c : kCases) {
        CPDText t;
        PDText r = {};
        r.CharCount = c.nChars;
        t.SetPDTextStru(r);
        EXPECT_EQ(t.GetSizeWidth(), c.nWidth) << c.nChars;
    }
}

TEST(PDText, SliceCloneMovesByTheAdvancesBeforeIt)
{
    PDShapePage page;
    CPDText* t = NewRun(page, L"abcdef", {10, 20, 30, 40, 50, 60}, {1000, 7}, Descriptor(400));
    std::unique_ptr<CPDText> c(t->Clone(3, 5));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetPDTextStru().Position.x, 1060);
    EXPECT_EQ(c->GetPDTextStru().CharCount, 3u);
    ASSERT_EQ(c->GetDeltaBufferSize(), 12u);
    EXPECT_EQ(c->GetDeltaBuffer()[0], 40);
    EXPECT_EQ(c->GetDeltaBuffer()[2], 60);
    EXPECT_STREQ(c->GetString(), L"def");
    EXPECT_EQ(t->Clone(4, 6), nullptr);
    EXPECT_EQ(t->Clone(3, 2), nullptr);
    // A count past the string's characters, or fewer advances than
    // characters: the slice takes neither from beyond what is held.
    PDText r = t->GetPDTextStru();
    r.CharCount = 8;
    t->SetPDTextStru(r);
    EXPECT_EQ(t->Clone(5, 7), nullptr);
    r.CharCount = 6;
    t->SetPDTextStru(r);
    const int32_t three[] = {10, 20, 30};
    t->SetPDTextExtraData(three, sizeof(three));
    std::unique_ptr<CPDText> beyond(t->Clone(3, 5));
    ASSERT_NE(beyond, nullptr);
    EXPECT_EQ(beyond->GetDeltaBufferSize(), 0u);
    EXPECT_STREQ(beyond->GetString(), L"def");
    const int32_t six[] = {10, 20, 30, 40, 50, 60};
    t->SetPDTextExtraData(six, sizeof(six));
    t->m_crOrgTextColor = {7, 8, 9};
    t->SetObjectFlag(0x40);
    std::unique_ptr<CPDText> whole(t->Clone());
    EXPECT_EQ(whole->GetPDTextStru().CharCount, 6u);
    // A whole copy keeps the advances, the record's flag and the colour
    // the run had before any animation.
    ASSERT_EQ(whole->GetDeltaBufferSize(), 24u);
    EXPECT_EQ(whole->GetDeltaBuffer()[5], 60);
    EXPECT_EQ(whole->GetObjectFlag(), 0x40);
    EXPECT_EQ(whole->m_crOrgTextColor.blue, 9);

    // The string of 8-bit characters: the slice takes characters, not
    // pairs of bytes.
    LoadIconv();
    auto* pNarrow = new CPDStringObject;
    pNarrow->SetPDStringObjectStru({0, 6});
    pNarrow->SetPDStringObjectExtraData("uvwxyz", 0, 6);
    t->SetStringObject(pNarrow);
    std::unique_ptr<CPDText> narrow(t->Clone(3, 5));
    ASSERT_NE(narrow, nullptr);
    EXPECT_STREQ(narrow->GetString(), L"xyz");
    EXPECT_EQ(narrow->GetPDTextStru().CharCount, 3u);
}

// The advances written are those the run holds, CharCount of them, and the
// record's flag says whether any follow: the record reads back.
TEST(PDText, RecordsCarryTheAdvancesTheyHold)
{
    struct Case {
        const char* name;
        std::vector<int32_t> held;
        std::vector<int32_t> back;  // empty: the flag is clear, none follow
    } const kCases[] = {
        {"flag without advances", {}, {}},
        {"fewer advances than characters", {7}, {7, 0, 0}},
        {"as many as the characters", {7, 8, 9}, {7, 8, 9}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PDShapePage page;
        CPDText* t = NewRun(page, L"abc", {}, {0, 0}, Descriptor(400));
        PDText r = t->GetPDTextStru();
        r.MixAndUnicodeAndDeltaAndRtl |= PD_TEXT_MIX_DELTA;
        t->SetPDTextStru(r);
        if (!c.held.empty())
            t->SetPDTextExtraData(c.held.data(), static_cast<DWORD>(c.held.size() * 4));
        std::unique_ptr<CPDIDObject> p(PDTestReadBack(page.Doc(), *t, PD_POLICY_CURRENT));
        auto* pBack = dynamic_cast<CPDText*>(p.get());
        ASSERT_NE(pBack, nullptr);
        EXPECT_EQ((pBack->GetPDTextStru().MixAndUnicodeAndDeltaAndRtl & PD_TEXT_MIX_DELTA) != 0, !c.back.empty());
        ASSERT_EQ(pBack->GetDeltaBufferSize(), c.back.size() * 4);
        for (size_t i = 0; i < c.back.size(); ++i)
            EXPECT_EQ(pBack->GetDeltaBuffer()[i], c.back[i]) << i;
    }
}

// A font name that cannot be stored on the page leaves the font as it is:
// no face-name id 0, no heavier weight, nothing left behind.
TEST(PDText, AFontNameThePageCannotTakeLeavesTheFont)
{
    const PDUTF16String strName(L"Verdana");
    CmFailingSweep sweep;
    int nLeft = 0;
    for (int64_t k = 0; k < 200 && !sweep.bComplete; ++k) {
        SCOPED_TRACE(k);
        PDShapePage page;
        CPDText* t = NewRun(page, L"ab", {}, {0, 0}, Descriptor(400));
        const DWORD nBefore = t->GetFontName();
        sweep.Run(true, k, [t, &strName] { t->ResetFontName(strName); });
        ASSERT_FALSE(sweep.bThrown);
        if (t->GetFontName() == nBefore) {
            ++nLeft;
            EXPECT_EQ(t->GetFontWeight(), 400);
        } else {
            EXPECT_NE(t->GetFontName(), 0u);
            EXPECT_EQ(t->GetFontWeight(), 500);
            // The page took the name; the test page leaves its objects to
            // their makers.
            CPDIDObject* pName = page.Page()->GetObjectByID(t->GetFontName());
            EXPECT_NE(pName, nullptr);
            delete pName;
        }
    }
    EXPECT_TRUE(sweep.bComplete);
    EXPECT_GT(nLeft, 0);
}

// An emptied run has no text, also when its string was the table's.
TEST(PDText, AnEmptiedRunHasNoText)
{
    PDShapePage page;
    CPDText* t = NewRun(page, L"ab", {7, 8}, {0, 0}, Descriptor(400));
    ASSERT_STREQ(t->GetString(), L"ab");
    t->InializationText();
    EXPECT_EQ(t->GetString(), nullptr);
    EXPECT_EQ(t->GetPDTextStru().CharCount, 0u);
    EXPECT_EQ(t->GetDeltaBuffer(), nullptr);
}

TEST(PDText, BoundRectOfAnItalicRun)
{
    PDShapePage page;
    CPDText* t = NewRun(page, L"abcd", {250, 250, 250, 250}, {0, 0}, Descriptor(400, 1));
    const PDRect r = t->GetBoundRect();
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 1119);
    EXPECT_EQ(r.bottom, 500);
    EXPECT_EQ(t->GetTextRect().right, 1000);
}

// Tags, links, telephone numbers and line breaks are not kept by a run: the
// operations change nothing and the questions answer no.
TEST(PDText, TagLinkAndLineOperationsChangeNothing)
{
    PDShapePage page;
    CPDText* t = NewRun(page, L"call 555", {10, 10, 10, 10, 10, 10, 10, 10}, {100, 200}, Descriptor(400));
    CPDMemArchive before;
    ASSERT_TRUE(t->SerializeToArchive(before, PD_POLICY_CURRENT));
    t->SetTagName(L"phone");
    t->ReplaceTagText(L"phone", L"call 666");
    t->ReplaceText(L"other text", 10, 12240, page.Page());
    PDUTF16String strPhone = L"none";
    t->GetTelphoneText(strPhone);
    t->CreateLinkText(L"http://example.invalid/");
    t->ResetDeltaData();
    EXPECT_EQ(std::wstring(strPhone), L"none");
    EXPECT_EQ(t->NewStringObjectOfNewLine(), nullptr);
    EXPECT_EQ(t->GetLinkPositionChanged(), 0);
    EXPECT_FALSE(t->CompareTagName(L"phone"));
    EXPECT_FALSE(t->GetAlignFlag());
    EXPECT_FALSE(t->GetNewLineFlag());
    EXPECT_STREQ(t->GetString(), L"call 555");
    ASSERT_EQ(t->GetDeltaBufferSize(), 32u);
    CPDMemArchive after;
    ASSERT_TRUE(t->SerializeToArchive(after, PD_POLICY_CURRENT));
    EXPECT_EQ(PDTestBytes(after), PDTestBytes(before));
}

// The face name handed to the font space is the first 32 characters of a
// longer name, the whole array (the font space reads at most 32).
TEST(PDText, MeasuringTakes32CharactersOfTheFaceName)
{
    PDShapePage page;
    const std::vector<uint8_t> pfr = PfrLoadSeed("sans_upper");
    ASSERT_FALSE(pfr.empty());
    CFFSpace* pSpace = page.Doc().GetFFSpace();
    ASSERT_NE(pSpace, nullptr);
    FFDELIVERYSPECS specs;
    specs.mem.pMem = pfr.data();
    specs.mem.nSize = static_cast<uint32_t>(pfr.size());
    ASSERT_NE(pSpace->FFAddFont(2, specs), 0u);

    const std::wstring face = L"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";
    auto* pName = new CPDStringObject;
    std::vector<uint16_t> units(face.begin(), face.end());
    pName->SetPDStringObjectStru({1, uint32_t(units.size())});
    pName->SetPDStringObjectExtraData(units.data(), 1, uint32_t(units.size()));
    page.Add(pName, 0x63);
    CPDFontDescriptor* pDesc = Descriptor(400);
    tagPDFontDescriptor d = pDesc->GetPDFontDescriptorStru();
    d.FontName = 0x63;
    pDesc->SetPDFontDescriptorStru(d);
    CPDText* t = NewRun(page, L"ABC", {}, {0, 0}, pDesc);
    EXPECT_GT(t->GetTextExtent(L"ABC", 3, page.Page()), 0);
    EXPECT_EQ(t->GetTextExtent(L"ABC", 10, page.Page()), t->GetTextExtent(L"ABC", 3, page.Page()))
        << "no further than the run's characters";

    PDTestExpectSelectedBy32Characters(pSpace, face, 400);
}

TEST(PDText, FontChangesGoToAPrivateDescriptor)
{
    PDShapePage page;
    CPDFontDescriptor* pShared = Descriptor(400, 0, 700);
    CPDText* t = NewRun(page, L"ab", {}, {0, 0}, pShared);
    t->ResetFontName(7);
    EXPECT_EQ(t->GetFontName(), 7u);
    EXPECT_EQ(t->GetFontWeight(), 800);
    EXPECT_EQ(pShared->GetPDFontDescriptorStru().Weight, 700);
    EXPECT_EQ(t->GetFontDescriptorOrg(nullptr), pShared);
    t->ResetFontName(PD_NO_OBJECT);
    EXPECT_EQ(t->GetFontName(), 7u);
    t->RestoreFontDescriptor();
    EXPECT_EQ(t->GetFontDescriptor(nullptr), pShared);

    CPDText bare;
    EXPECT_EQ(bare.GetFontWeight(), 500);
    EXPECT_EQ(bare.GetFontStyle(0xFF), 0);
    EXPECT_EQ(bare.GetFontName(), PD_NO_OBJECT);

    t->Dim({1, 1, 1});
    t->Dim({2, 2, 2});
    EXPECT_EQ(t->GetCurColor().red, 1);
    t->UnDim();
    EXPECT_EQ(t->GetCurColor().red, 0x10);

    // Undimming a run never dimmed keeps its colour.
    CPDText* pFresh = NewRun(page, L"cd", {}, {0, 0}, Descriptor(400));
    pFresh->UnDim();
    EXPECT_EQ(pFresh->GetCurColor().red, 0x10);
}

// A run that cannot make its private copy changes nothing: every font
// setter leaves the table's shared descriptor as it was.
TEST(PDText, FontChangesWithoutMemoryForACopyLeaveTheSharedDescriptor)
{
    PDShapePage page;
    CPDFontDescriptor* pShared = Descriptor(400, 1, 700);
    CPDText* t = NewRun(page, L"ab", {}, {0, 0}, pShared);
    const tagPDFontDescriptor before = pShared->GetPDFontDescriptorStru();
    const std::function<void()> changes[] = {
        [t] { t->ResetFontWeight(400); },     [t] { t->ResetFontStyle(0, 1); },
        [t] { t->ResetFontName(7); },         [t] { t->ResetFontCharSet(2); },
    };
    for (size_t i = 0; i < sizeof(changes) / sizeof(changes[0]); ++i) {
        const CmFailingRun run = CmCallWithAllocationsFailingAfter(0, changes[i]);
        EXPECT_TRUE(run.bFailed) << i;
        EXPECT_FALSE(run.bThrown) << i;
        const tagPDFontDescriptor after = pShared->GetPDFontDescriptorStru();
        EXPECT_EQ(before.Weight, after.Weight) << i;
        EXPECT_EQ(before.Style, after.Style) << i;
        EXPECT_EQ(before.FontName, after.FontName) << i;
        EXPECT_EQ(before.CharSet, after.CharSet) << i;
        EXPECT_EQ(t->GetFontDescriptor(nullptr), pShared) << i;
    }
    // With memory again the change goes to a copy.
    t->ResetFontWeight(400);
    EXPECT_EQ(t->GetFontWeight(), 400);
    EXPECT_EQ(pShared->GetPDFontDescriptorStru().Weight, 700);
}

// A string object that counts its deletions.
class CountedString : public CPDStringObject {
public:
    explicit CountedString(int& nDeleted) : m_nDeleted(nDeleted) {}
    ~CountedString() override { ++m_nDeleted; }

private:
    int& m_nDeleted;
};

// What a run owns is freed when something takes its place and with the run
// (the leak checker sees the private descriptor and the tag name).
TEST(PDText, ARunFreesWhatItOwns)
{
    PDShapePage page;
    CPDFontDescriptor* pShared = Descriptor(400);
    CPDText* t = NewRun(page, L"ab", {}, {0, 0}, pShared);
    int nDeleted = 0;
    t->SetStringObject(new CountedString(nDeleted));
    t->SetStringObject(new CountedString(nDeleted));
    EXPECT_EQ(nDeleted, 1);
    t->SetStringObject(nullptr);
    EXPECT_EQ(nDeleted, 2);
    EXPECT_STREQ(t->GetString(), L"ab") << "the page's string, not the run's";

    t->ResetFontWeight(700);
    ASSERT_NE(t->GetFontDescriptor(nullptr), pShared);
    t->SetFontDescriptor(pShared);
    EXPECT_EQ(t->GetFontDescriptor(nullptr), pShared);

    auto pTagged = std::make_unique<CPDText>();
    pTagged->m_lpszTagName = static_cast<char*>(PDAllocMem0(6));
    ASSERT_NE(pTagged->m_lpszTagName, nullptr);
}

// A record read into a run that has measured itself is measured again.
TEST(PDText, ARecordReadIntoARunMovesItsRectangles)
{
    PDShapePage page;
    CPDText* t = NewRun(page, L"ab", {100, 100}, {0, 0}, Descriptor(400));
    EXPECT_EQ(t->GetTextRect().left, 0);
    EXPECT_EQ(t->GetBoundRect().left, 0);
    CPDText moved;
    moved.SetPDDocument(&page.Doc());
    PDText r = t->GetPDTextStru();
    r.Position = {500, 0};
    moved.SetPDTextStru(r);
    const int32_t deltas[] = {100, 100};
    moved.SetPDTextExtraData(deltas, sizeof(deltas));
    CPDMemArchive ar;
    ASSERT_TRUE(moved.SerializeToArchive(ar, PD_POLICY_CURRENT));
    ar.Seek(PDSEEK_BEGIN, 0);
    ASSERT_TRUE(t->SerializeFromArchive(ar, PD_POLICY_CURRENT, nullptr));
    EXPECT_EQ(t->GetTextRect().left, 500);
    EXPECT_EQ(t->GetTextRect().right, 700);
    EXPECT_EQ(t->GetBoundRect().left, 500);
}

TEST(PDText, RedrawRectanglesTurnAndGrow)
{
    PDRect r = {100, 100, 200, 150};
    CPDText::InflateByRotation(&r, 900, {150, 125});
    EXPECT_EQ(r.left, 125);
    EXPECT_EQ(r.top, 75);
    EXPECT_EQ(r.right, 175);
    EXPECT_EQ(r.bottom, 175);
    r = {100, 100, 200, 150};
    CPDText::InflateByRotation(&r, 3600, {0, 0});
    EXPECT_EQ(r.left, 100);

    CPDText t;
    for (double f : {0.5, 2.0}) {
        t.m_dXFactor = t.m_dYFactor = f;
        PDRect e = {0, 0, 10, 10};
        t.InflateByError(&e);
        const int32_t m = f < 1 ? 60 : 120;
        EXPECT_EQ(e.left, -m);
        EXPECT_EQ(e.bottom, 10 + m);
    }
    // A reversed rectangle grows outward too and comes back in order.
    t.m_dXFactor = t.m_dYFactor = 1.0;
    PDRect e = {10, 10, 0, 0};
    t.InflateByError(&e);
    EXPECT_EQ(e.left, -60);
    EXPECT_EQ(e.right, 70);
}

// The original redraw rectangle of a run made italic by an animation: a
// horizontal run asks the shared descriptor and stays, a vertical one asks
// the one in use and grows (at its bottom, turned with the run).
TEST(PDText, OriginalRedrawRectangleOfARunMadeItalic)
{
    for (bool bVertical : {false, true}) {
        SCOPED_TRACE(bVertical);
        PDShapePage page;
        Frame frame(page);
        CPDText* t = NewRun(page, L"abcd", {250, 250, 250, 250}, {0, 0}, Descriptor(400));
        PDText r = t->GetPDTextStru();
        r.TextAlign = bVertical ? PD_TEXT_ALIGN_VERTICAL : 0;
        t->SetPDTextStru(r);
        t->SetParagraph(&frame.paragraph);
        const PDRect before = t->GetOrgDrawingRectXP(nullptr);
        t->ResetFontStyle(1, 1);
        const PDRect after = t->GetOrgDrawingRectXP(nullptr);
        const int64_t nGrowth = int64_t(after.right - after.left) + (after.bottom - after.top) -
                                (int64_t(before.right - before.left) + (before.bottom - before.top));
        EXPECT_EQ(nGrowth > 0, bVertical);
        EXPECT_GE(nGrowth, 0);
    }
}

// Saving again measures the run afresh: a vertical run is turned once
// however often its geometry is taken anew.
TEST(PDText, ARunSavedAgainKeepsItsSizeAndPlace)
{
    for (bool bVertical : {false, true}) {
        SCOPED_TRACE(bVertical);
        PDShapePage page;
        Frame frame(page);
        CPDText* t = NewRun(page, L"abcd", {250, 250, 250, 250}, {100, 300}, Descriptor(400));
        t->SetParagraph(&frame.paragraph);
        PDText r = t->GetPDTextStru();
        r.TextAlign = bVertical ? PD_TEXT_ALIGN_VERTICAL : 0;
        t->SetPDTextStru(r);
        t->SaveProperties(nullptr, 0);
        const PDSize size = t->GetFontSize();
        const PDPoint at = t->GetOrgPosition(nullptr);
        EXPECT_EQ(size.width < size.height, bVertical);
        for (int n = 0; n < 2; ++n) {
            t->ResaveProperties(nullptr);
            EXPECT_EQ(t->GetFontSize().width, size.width);
            EXPECT_EQ(t->GetFontSize().height, size.height);
            EXPECT_EQ(t->GetOrgPosition(nullptr).x, at.x);
        }
    }
}

TEST(PDText, GeometryFollowsTheAnimatedFrame)
{
    PDShapePage page;
    Frame frame(page);
    CPDText* t = NewRun(page, L"abcd", {50, 50, 50, 50}, {100, 300}, Descriptor(400));
    t->SetParagraph(&frame.paragraph);
    t->SaveProperties(nullptr, 0);
    EXPECT_EQ(t->GetOrgRotationCenter().x, 500);

    // Moved by (+500, -200): position and centre follow, factors stay 1.
    frame.Move({500, -200}, {1000, 1000});
    t->Offset(0, 0, nullptr);
    EXPECT_EQ(t->GetPDTextStru().Position.x, 600);
    EXPECT_EQ(t->GetPDTextStru().Position.y, 100);
    EXPECT_EQ(t->GetCurRotationCenter().x, 1000);
    EXPECT_EQ(t->m_dXFactor, 1.0);

    // Twice as wide about the frame's centre (500): 400 left of it becomes
    // 800, -300, and -300 + 0.5 keeps its integer part -299.
    frame.Move({0, 0}, {2000, 1000});
    t->Scale(2, 1, nullptr);
    EXPECT_EQ(t->GetPDTextStru().Position.x, -299);
    EXPECT_EQ(t->m_dXFactor, 2.0);
    EXPECT_EQ(t->GetFontSize().width, 400);

    // Mirrored: the factor is -1 and the run moves left by its width.
    frame.Move({0, 0}, {-1000, 1000});
    t->Scale(-1, 1, nullptr);
    EXPECT_EQ(t->m_dXFactor, -1.0);
    EXPECT_EQ(t->GetFontSize().width, 200);
    EXPECT_EQ(t->GetPDTextStru().Position.x, 900 - 200);

    // Writing stores the run where it was before the animation.
    const Bytes w = PDTestWriteObject(*t, PD_POLICY_CURRENT);
    EXPECT_EQ(w[5] | (w[6] << 8), 100);
}

// A run takes its frame from what the group gives for the target: the
// first shape's for a shapes target, scaled about the run's paragraph (here
// one without runs of its own, centred at the origin), and the first
// shape's text box for a text target, so text in a later shape stays.
TEST(PDText, TheGroupsTargetGivesTheRunItsFrame)
{
    struct Case {
        const char* name;
        int32_t nParagraphIndex;
        float fXFactor;
        PDPoint expected;
    } const kCases[] = {
        {"shapes, moved", -2, 1, {600, 100}},
        // 500 + (0 - 0) / 1000 x (1000 - 2000) + 100 x 2
        {"shapes, twice as wide", -2, 2, {700, 100}},
        {"text of a later shape, moved", -3, 1, {100, 300}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PDShapePage page;
        auto* pLeading = page.Add(new CPDShapeAutoBoxedShape, 0x83);
        pLeading->SetShapeSize({1000, 1000});
        Frame frame(page, pLeading);
        CPDText* t = NewRun(page, L"abcd", {50, 50, 50, 50}, {100, 300}, Descriptor(400));
        t->SetParagraph(&frame.paragraph);
        t->SaveProperties(nullptr, 0);
        PDAnimObject target = {frame.pGroup, c.nParagraphIndex, 0, -1, -1};
        frame.pGroup->Offset(500, -200, &target);
        frame.pGroup->Scale(c.fXFactor, 1, &target);
        // The run's own text box moves too (the fixture's shape does not
        // name it, so the group does not reach it).
        frame.pBox->Offset(500, -200, &target);
        t->Scale(c.fXFactor, 1, &target);
        EXPECT_EQ(t->GetPDTextStru().Position.x, c.expected.x);
        EXPECT_EQ(t->GetPDTextStru().Position.y, c.expected.y);
    }
}

TEST(PDText, EmbossDrawsThreeLayersAndFontShadowOneDevicePixelOff)
{
    PDShapePage page;
    Frame frame(page);
    PDTestUseTextRecorder(true);
    CPDText* t = NewRun(page, L"ab", {}, {100, 200}, Descriptor(240, 0x40));
    t->SetParagraph(&frame.paragraph);
    t->Draw(nullptr, page.Page());
    ASSERT_EQ(PDTestTextCalls().size(), 3u);
    const auto& c = PDTestTextCalls();
    EXPECT_EQ(c[0].pos.x, 99);
    EXPECT_EQ(c[1].pos.x, 101);
    EXPECT_EQ(c[2].pos.x, 100);
    // Lighter, darker, then the emboss colour itself (the white background).
    EXPECT_EQ(c[0].colour.red, 255);
    EXPECT_LT(c[1].colour.red, 255);
    EXPECT_EQ(c[2].colour.red, 255);
    EXPECT_EQ(c[2].centre.x, frame.pShape->GetShapeCentroid().x);

    // An early document's font shadow: grey against white, then the body.
    for (int16_t nHeight : {240, 1000}) {
        SCOPED_TRACE(nHeight);
        PDShapePage p2;
        Frame f2(p2);
        PDTestUseTextRecorder(true);
        CPDText* s = NewRun(p2, L"ab", {}, {100, 200}, Descriptor(nHeight, 0x80));
        s->SetParagraph(&f2.paragraph);
        s->Draw(nullptr, p2.Page());
        ASSERT_EQ(PDTestTextCalls().size(), 2u);
        const int32_t d = nHeight / 1000 + 1;
        EXPECT_EQ(PDTestTextCalls()[0].pos.x, 100 + d);
        EXPECT_EQ(PDTestTextCalls()[0].colour.red, 0x80);
        EXPECT_EQ(PDTestTextCalls()[1].colour.red, 0x10);
        // A hidden run is not drawn.
        PDTestTextCalls().clear();
        s->Hide();
        s->Draw(nullptr, p2.Page());
        EXPECT_TRUE(PDTestTextCalls().empty());
    }
    PDTestUseTextRecorder(false);
}

// The emboss and font-shadow colours taken from the shape's fill read the
// colour the fill element names, not the bytes at its front: a gradient
// keeps its style and variants there, a pattern its type.
TEST(PDText, EmbossAndFontShadowColoursComeFromTheFillsNamedColour)
{
    struct Case {
        const char* name;
        uint8_t nStyle;  // 0x40 emboss, 0x80 font shadow
        uint8_t nFillType;
        PDColor colour;  // the element's first colour
        size_t nLayer;   // the layer drawn in the colour looked for
        PDColor expected;
    } const kCases[] = {
        {"emboss, one-colour gradient", 0x40, PD_FILL_GRADIENT, {60, 60, 60}, 2, {60, 60, 60}},
        {"font shadow, black gradient", 0x80, PD_FILL_GRADIENT, {0, 0, 0}, 0, {0xFF, 0xFF, 0xFF}},
        {"font shadow, red gradient", 0x80, PD_FILL_GRADIENT, {0xFF, 0, 0}, 0, {0x80, 0x80, 0x80}},
        {"font shadow, black pattern", 0x80, PD_FILL_PATTERN, {0, 0, 0}, 0, {0xFF, 0xFF, 0xFF}},
        {"font shadow, black extended pattern", 0x80, PD_FILL_PATTERN_EX, {0, 0, 0}, 0, {0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PDShapePage page;
        Frame frame(page);
        tagPDFillFormat f = {};
        f.FillType = c.nFillType;
        if (c.nFillType == PD_FILL_GRADIENT) {
            f.PDFillElement.Gradient.GradientType = 1;
            f.PDFillElement.Gradient.GradientStyle = 5;
            f.PDFillElement.Gradient.GradientVariants = 6;
            f.PDFillElement.Gradient.PDGradient.GradientOneColor.GradientColor = c.colour;
        } else if (c.nFillType == PD_FILL_PATTERN_EX) {
            f.PDFillElement.PatternEx.PatternType = 3;
            f.PDFillElement.PatternEx.ForegroundColor = c.colour;
        } else {
            f.PDFillElement.Pattern.PatternType = 3;
            f.PDFillElement.Pattern.ForegroundColor = c.colour;
        }
        FillTheShape(page, frame, f);
        PDTestUseTextRecorder(true);
        CPDText* t = NewRun(page, L"ab", {}, {100, 200}, Descriptor(240, c.nStyle));
        t->SetParagraph(&frame.paragraph);
        t->Draw(nullptr, page.Page());
        ASSERT_GT(PDTestTextCalls().size(), c.nLayer);
        const PDColor got = PDTestTextCalls()[c.nLayer].colour;
        EXPECT_EQ(got.red, c.expected.red);
        EXPECT_EQ(got.green, c.expected.green);
        EXPECT_EQ(got.blue, c.expected.blue);
        PDTestUseTextRecorder(false);
    }
}

namespace {

// A text output that reads every character and advance it is handed, so
// that the sanitizer sees a read past either; it keeps the counts and
// whether advances came.
std::vector<std::pair<uint32_t, bool>> g_handed;

int ReadWhatIsHanded(HDC*, const tagPDPoint&, const tagPDPoint&, tagPDColor, tagPDColor,
                     const tagPDTextParameter& p, uint8_t, CPDWbPage*)
{
    int64_t nSum = 0;
    for (uint32_t i = 0; i < p.CharCount; ++i)
        nSum += p.pString[i] + (p.pDx ? p.pDx[i] : 0);
    g_handed.emplace_back(p.CharCount, p.pDx != nullptr);
    return nSum >= 0 ? 1 : 0;
}

}  // namespace

// A run's count and advances come from its record, its text from another:
// what is drawn stays within the text and the advances held, boxed or not.
TEST(PDText, DrawingTakesNoMoreThanTheTextAndAdvancesHold)
{
    struct Case {
        const char* name;
        bool bInFrame;
        const wchar_t* text;
        uint32_t nCharCount;
        std::vector<int32_t> deltas;
        std::pair<uint32_t, bool> drawn;  // characters each layer draws, and whether with advances
    } const kCases[] = {
        {"count past the text", false, L"ab", 8, {}, {2, false}},
        {"fewer advances than characters", false, L"abcd", 4, {5, 6}, {4, false}},
        {"as many advances", false, L"abcd", 4, {5, 6, 7, 8}, {4, true}},
        {"count past the text, in a text box", true, L"ab", 8, {}, {2, false}},
        {"fewer advances, in a text box", true, L"abcd", 4, {5, 6}, {4, false}},
        {"as many advances, in a text box", true, L"abcd", 4, {5, 6, 7, 8}, {4, true}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PDShapePage page;
        Frame frame(page);
        CPDText* t = NewRun(page, c.text, c.deltas, {100, 200}, Descriptor(240));
        PDText r = t->GetPDTextStru();
        r.CharCount = c.nCharCount;
        t->SetPDTextStru(r);
        if (c.bInFrame)
            t->SetParagraph(&frame.paragraph);
        PDTestUseTextRecorder(true);
        PDTestPresentation().pfTextDrawer = &ReadWhatIsHanded;
        g_handed.clear();
        t->Draw(nullptr, page.Page());
        PDTestUseTextRecorder(false);
        ASSERT_FALSE(g_handed.empty());
        for (const auto& h : g_handed)
            EXPECT_EQ(h, c.drawn);
    }
}

// A renderer whose texture fills come out as the picture given.
class TextureRenderer : public PDRenderRecorder {
public:
    TextureRenderer(std::vector<uint8_t> picture, int32_t nCompression)
        : m_picture(std::move(picture)), m_nCompression(nCompression)
    {
    }
    int RenderPDFillFormat(CPDFillFormat*, CPDDocument*, CPDWbPage*, tagPDPptFillFormat* pOut) override
    {
        *pOut = {};
        pOut->nType = PD_PPT_FILL_TEXTURE;
        tagPDPptPicture& pic = pOut->PDPptFillElement.struTextureFill.struPicture;
        pic.nPictureCompression = m_nCompression;
        pic.nPictureDataSize = static_cast<int32_t>(m_picture.size());
        pic.pPictureData = static_cast<uint8_t*>(PDAllocMem(static_cast<DWORD>(m_picture.size())));
        std::memcpy(pic.pPictureData, m_picture.data(), m_picture.size());
        return 1;
    }

private:
    std::vector<uint8_t> m_picture;
    int32_t m_nCompression;
};

// Embossing on a texture fill takes the average colour of its picture
// only when the picture comes out as a bitmap; stored (JPEG) bytes are not
// read as one, and the run is drawn without the emboss layers.
TEST(PDText, EmbossOnATextureAveragesOnlyADecodedPicture)
{
    // One red pixel, 24 bits: a 40-byte header and a 4-byte row.
    std::vector<uint8_t> dib(44, 0);
    dib[0] = 40;
    dib[4] = 1;   // width
    dib[8] = 1;   // height
    dib[12] = 1;  // planes
    dib[14] = 24;
    dib[42] = 0xFF;  // blue, green, red
    struct Case {
        const char* name;
        std::vector<uint8_t> picture;
        int32_t nCompression;
        size_t nLayers;
    } const kCases[] = {
        {"decoded bitmap", dib, 0, 3},
        {"stored JPEG bytes", {0xFF, 0xD8, 0xFF}, 2, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PDShapePage page;
        Frame frame(page);
        TextureRenderer renderer(c.picture, c.nCompression);
        tagPDFillFormat f = {};
        f.FillType = PD_FILL_TEXTURE;
        FillTheShape(page, frame, f);
        PDTestUseTextRecorder(true);
        CPDText* t = NewRun(page, L"ab", {}, {100, 200}, Descriptor(240, 0x40));
        t->SetParagraph(&frame.paragraph);
        t->Draw(nullptr, page.Page());
        ASSERT_EQ(PDTestTextCalls().size(), c.nLayers);
        if (c.nLayers == 3) {
            EXPECT_EQ(PDTestTextCalls()[2].colour.red, 0xFF);
            EXPECT_EQ(PDTestTextCalls()[2].colour.blue, 0);
        }
        PDTestUseTextRecorder(false);
    }
}

// The font shadow of an XML document, asked for alone, saves the run's
// properties first as every effect does: a restore puts the run back there.
TEST(PDText, FontShadowOfAnXMLDocumentSavesTheRunFirst)
{
    PDShapePage page(100);
    Frame frame(page);
    page.Add(PDTestOuterShadowXML(40), 0x90);
    CPDText* t = NewRun(page, L"ab", {}, {100, 200}, Descriptor(240, 0, 400, 0x90));
    t->SetParagraph(&frame.paragraph);
    const PDPoint pos = {100, 200};
    PDPoint shadow = {};
    PDColor colour = {};
    ASSERT_TRUE(t->GetFontShadowXML(nullptr, nullptr, &pos, &shadow, &colour, page.Page()));
    EXPECT_EQ(shadow.x, 100 + 20) << "half the distance";
    PDText r = t->GetPDTextStru();
    r.Position = {700, 700};
    t->SetPDTextStru(r);
    t->RestoreProperties();
    EXPECT_EQ(t->GetPDTextStru().Position.x, 100);
    EXPECT_EQ(t->GetPDTextStru().Position.y, 200);
}

TEST(PDText, ShapeShadowLayerOfAnEarlyDocument)
{
    PDShapePage page;
    Frame frame(page);
    auto* pShadow = new CPDShadowFormat;
    tagPDShadowFormat s = {};
    s.ShadowType = 1;
    s.OffsetShadowX = 30;
    s.OffsetShadowY = 40;
    s.ShadowColor = {1, 2, 3};
    pShadow->SetShadowFormatStru(s);
    page.Add(pShadow, 0x90);
    frame.pShape->SetShapeShadowID(0x90);
    frame.pShape->SetShapeFlag(PD_SHAPE_FLAG_SHADOW);
    PDTestUseTextRecorder(true);
    CPDText* t = NewRun(page, L"ab", {}, {100, 200}, Descriptor(240));
    t->SetParagraph(&frame.paragraph);
    t->Draw(nullptr, page.Page());
    ASSERT_EQ(PDTestTextCalls().size(), 2u);
    EXPECT_EQ(PDTestTextCalls()[0].pos.x, 130);
    EXPECT_EQ(PDTestTextCalls()[0].nTransparency, 100);
    EXPECT_EQ(PDTestTextCalls()[0].colour.blue, 3);
    EXPECT_EQ(PDTestTextCalls()[1].nTransparency, 0);
    // A dimmed run draws its shadow in the dimmed colour.
    PDTestTextCalls().clear();
    t->Dim({9, 9, 9});
    t->Draw(nullptr, page.Page());
    EXPECT_EQ(PDTestTextCalls()[0].colour.blue, 9);
    // With a solid fill on the shape there is no shape-shadow layer.
    auto* pFill = new CPDFillFormat;
    tagPDFillFormat f = {};
    f.FillType = PD_FILL_COLOR;
    pFill->SetPDFillFormatStru(f);
    page.Add(pFill, 0x91);
    frame.pShape->SetShapeFillID(0x91);
    PDTestTextCalls().clear();
    t->Draw(nullptr, page.Page());
    EXPECT_EQ(PDTestTextCalls().size(), 1u);
    PDTestUseTextRecorder(false);
}

TEST(PDText, RunsServeAsTheTextOfWordUnits)
{
    // "AB CD", then a run of the first two characters of the same string:
    // the second word runs on from one run into the next.
    PDShapePage page;
    CPDText* a = NewRun(page, L"AB CD", {10, 10, 10, 10, 10}, {1000, 0}, Descriptor(400));
    auto* b = page.Add(new CPDText, 0x71);
    PDText r = a->GetPDTextStru();
    r.Position = {1050, 0};
    r.CharCount = 2;
    r.String = 0x61;
    b->SetPDTextStru(r);
    b->SetPDTextExtraData(std::vector<int32_t>{7, 7}.data(), 8);
    std::vector<IPDUnitText*> texts = {a, b};
    const auto words = PDBuildWords(texts, nullptr, page.Page());
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0]->GetPieceCount(), 1u);
    EXPECT_EQ(words[1]->GetPieceCount(), 2u);
    // The first word covers the advances of A and B.
    const tagPDRect w = words[0]->GetBoundRect();
    EXPECT_EQ(w.left, 1000);
    EXPECT_EQ(w.right, 1020);
    EXPECT_EQ(a->GetTextExtent(DWORD(3), nullptr), 30);
}

// A paragraph given no text box still links the texts its runs name, and
// counts no character past the end of their strings.
TEST(PDText, AParagraphLinksItsRunsWithoutATextBoxAndCountsOnlyWhatTheirStringsHold)
{
    PDShapePage page;
    CPDText* a = NewRun(page, L"AB ", {10, 20, 30}, {0, 0}, Descriptor(400));
    CPDText next;  // a text after it on the same line
    CPDParagraph paragraph;
    paragraph.SetPDDocument(&page.Doc());
    const tagPDTextRun run = {0, 2, {0, 0, 0}, 0x70};
    paragraph.SetExtraData(&run, 1, nullptr, 0);
    paragraph.SetTextBox(nullptr, page.Page());
    ASSERT_EQ(paragraph.GetStringText().size(), 1u);
    EXPECT_EQ(paragraph.GetStringText()[0], static_cast<IPDUnitText*>(a));
    EXPECT_EQ(paragraph.GetTextBox(), nullptr);
    // A character count past the string's end counts only what the string holds.
    PDText r = a->GetPDTextStru();
    r.CharCount = 40;
    a->SetPDTextStru(r);
    EXPECT_EQ(paragraph.GetCharacterCount(page.Page()), 2u);
    // So do the word and letter units, and the trailing spaces that a text
    // after it on the same line is spaced by.
    paragraph.InitializeWordData(page.Page());
    paragraph.InitializeCharacterData(page.Page());
    EXPECT_EQ(paragraph.GetWordUnitCount(), 1u);
    EXPECT_EQ(paragraph.GetCharacterUnitCount(), 2u);
    next.SetPDTextStru(r);
    paragraph.AddText(&next);
    EXPECT_EQ(paragraph.GetSpaceBeforeText(&next), 30);
}

// An early record whose advances find no memory still moves past them, so
// that what follows the record is read where it stands. A count of over 2^29
// asks for more than the heap grants; the file is sparse, so the gigabyte of
// advances costs no disk.
// Advances the record cannot hold are refused before memory is taken for
// them: 1000 announced, three behind the fields.
TEST(PDText, AdvancesBeyondTheRecordAreRefused)
{
    Bytes body(4, 0);  // position
    body.insert(body.end(), {1, 2, 3, 4, 5, 6});
    body.push_back(PD_TEXT_MIX_DELTA);
    body.insert(body.end(), {0, 0});
    body.insert(body.end(), {0xE8, 0x03, 0, 0});  // 1000 characters
    body.insert(body.end(), 4 * 3, 0);            // string, descriptor, font
    body.insert(body.end(), {0, 0});              // alignment, usage
    body.insert(body.end(), {10, 0, 20, 0, 30, 0});
    CPDMemArchive ar(body.data(), DWORD(body.size()), 0);
    CPDText text;
    EXPECT_FALSE(text.ReadCoreData_Early(ar));
    EXPECT_EQ(nullptr, text.GetDeltaBuffer());
    EXPECT_EQ(0u, text.GetDeltaBufferSize());
}

TEST(PDText, EarlyRecordWithoutMemoryForTheAdvancesStillSkipsThem)
{
    struct Case
    {
        const char* name;
        uint32_t nCharCount;
        bool bAdvancesKept;
    } const kCases[] = {{"three advances", 3, true}, {"advances past the heap's largest block", 0x20000001, false}};
    CTestTempFolder folder("pdtext_early_");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Bytes body(4, 0);  // position
        body.insert(body.end(), {1, 2, 3, 4, 5, 6});
        body.push_back(PD_TEXT_MIX_DELTA);
        body.insert(body.end(), {0, 0});
        for (int i = 0; i < 4; ++i)
            body.push_back(static_cast<uint8_t>(c.nCharCount >> (8 * i)));
        body.insert(body.end(), 4 * 3, 0);  // string, descriptor, font
        body.insert(body.end(), {0, 0});    // alignment, usage
        const uint64_t nMarkerAt = body.size() + uint64_t(c.nCharCount) * 2;
        if (c.bAdvancesKept) {
            for (uint32_t i = 0; i < c.nCharCount; ++i)
                body.insert(body.end(), {static_cast<uint8_t>(10 * (i + 1)), 0});
        }
        const std::string name = folder.NewFile(body.data(), body.size());
        const int fd = open(name.c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        const uint8_t marker[4] = {0x5A, 0xA5, 0x3C, 0xC3};
        ASSERT_EQ(4, pwrite(fd, marker, 4, static_cast<off_t>(nMarkerAt)));
        CPDFileArchive ar;
        ASSERT_TRUE(ar.AttachFile(fd));
        CPDText text;
        ASSERT_TRUE(text.ReadCoreData_Early(ar));
        uint32_t nNext = 0;
        ar >> nNext;
        EXPECT_EQ(0xC33CA55Au, nNext);
        EXPECT_EQ(nMarkerAt + 4, static_cast<uint64_t>(static_cast<uint32_t>(ar.Tell())));
        EXPECT_EQ(c.nCharCount, text.GetPDTextStru().CharCount);
        if (c.bAdvancesKept) {
            ASSERT_EQ(12u, text.GetDeltaBufferSize());
            EXPECT_EQ(30, text.GetDeltaBuffer()[2]);
        } else {
            EXPECT_EQ(nullptr, text.GetDeltaBuffer());
            EXPECT_EQ(0u, text.GetDeltaBufferSize());
        }
        EXPECT_TRUE(ar.Close());
        unlink(name.c_str());
    }
}
