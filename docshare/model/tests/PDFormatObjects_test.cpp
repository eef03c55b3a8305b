// Shape formats: records built in memory against golden bodies made with
// Python's struct module, read back through the object factory in both forms,
// truncated bodies, comparison, cloning and ownership.
#include "docshare/format/PDFormatObjects.h"

#include "base/tests/OXTestSupport.h"
#include "docshare/model/PDDocument.h"
#include "docshare/format/tests/FormatGolden.h"
#include "docshare/model/tests/PDModelDoubles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace {

// Builds fill, line, shadow, 3-D, action and animation records in memory, writes them and compares
// the bytes with golden records, then reads the golden bytes back and writes them again. The same
// write policy is used for both layouts, so it is the document an object belongs to, made with 14
// or 13, that decides between the current and the early form. Further tests patch golden bytes,
// usually a size byte and the length together, and check what a read takes, leaves alone or
// refuses. In the current records patched here the size is byte 3 of a header of at least 5 bytes;
// in the early ones it is byte 2 of a 4-byte header. Where a test reads into an object that
// already holds values, those values show which fields the read did not touch.
constexpr uint32_t kFmtID = 7;

std::string FmtHex(const std::vector<uint8_t>& v)
{
    return OXTestHex(v.data(), v.size());
}

// The union member each fill type uses, set to the values the script packs.
void SetFillMember(tagPDFillFormat& r, uint8_t t, tagPDgs* pStops)
{
    // Clears the whole union first. Compare looks at the whole union, so leftover bytes outside
    // the member in use would make equal fills differ. Types 0, 5 and 8 have no case below and
    // stay all zero.
    std::memset(&r, 0, sizeof(r));
    r.FillType = t;
    auto& u = r.PDFillElement;
    switch (t) {
    case 1: u.Color = {{10, 20, 30}, 40}; break;
    case 2: u.Pattern = {5, {1, 2, 3}, {4, 5, 6}}; break;
    case 3:
        // The two colours sit one union deeper than in the other fills, so this member is set
        // field by field.
        u.Gradient.GradientType = 2;
        u.Gradient.GradientStyle = 7;
        u.Gradient.GradientVariants = 8;
        u.Gradient.PDGradient.GradientTwoColor.GradientColor1 = {11, 12, 13};
        u.Gradient.PDGradient.GradientTwoColor.GradientColor2 = {14, 15, 16};
        break;
    case 4: u.Texture.TextureBitmap = 0x01020304; break;
    case 6: u.Picture.PictureBitmap = 0xA0B0C0D0; break;
    // The negative values here and in types 9, 12 and 14 make the golden bytes depend on signed
    // fields being written with their sign.
    case 7: u.Hatch = {-3, {1, 2, 3}, {4, 5, 6}, 1, 100, -200, 900}; break;
    case 9: u.GradientEx = {1, 2, 3, 4, {5, 6, 7}, {8, 9, 10}, 11, 12, 13, 1000, -1000, 450, 7}; break;
    case 10: u.TextureEx = {0x11223344, {9, 8, 7}, 6, 1}; break;
    case 11: u.PatternEx = {3, {1, 1, 1}, {2, 2, 2}, 50, 1}; break;
    case 12: u.PictureEx = {2, 0x55667788, 1, 2, 3, {4, 5, 6}, 7, 1, -1, 100, 200, 300, 400, -2, 500, -3}; break;
    case 13: {
        tagPDXMLGradFill& x = u.XMLGradFill;
        x.GradientType = 1;
        x.GradientStyle = PD_XML_GRADIENT_LINEAR;
        x.flip = 1;
        x.rotWithShape = 1;
        x.tileRect = {1, 2, 3, 4};
        x.gradientMode.lin.ang = 5400000;
        x.gradientMode.lin.scaled = 1;
        // The stops go into the caller's array, which needs room for two. The record only borrows
        // that array, so it must live until the record has been handed to a format, which takes
        // its own copy.
        pStops[0] = {{1, 2, 3}, 4, 0};
        pStops[1] = {{10, 20, 30}, 40, 100};
        x.gsCount = 2;
        x.pGs = pStops;
        break;
    }
    case 14: {
        tagPDXMLPicFill& p = u.XMLPicFill;
        p.FillType = 1;
        p.PicType = 2;
        p.PictrueID = 0x99;
        p.TransparencyColor = {1, 2, 3};
        p.Transparency = 4;
        p.Brightness = -5;
        p.Contrast = 6;
        p.RotateWithShape = 1;
        p.srcRect = {1, -1, 2, -2};
        p.dstFillType = 0;
        p.dstFill.tile = {1, 2, 3, 4, 1000, -1000};
        p.effectType = 4;
        p.BlipEffect.duotone = {{1, 2, 3}, {4, 5, 6}};
        break;
    }
    default: break;
    }
}

// Holds one document for each layout. Objects are given a bare pointer to their document; the
// fixture's members outlive the locals of a test body, so an object made in a test goes before the
// document it points to.
class FormatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Records of a document made with 14 match the "_current" golden bytes, and those of one
        // made with 13 match the "_early" ones. An object tied to the wrong document is written in
        // the other layout.
        m_pDoc.reset(PDTestNewDocument(14));
        m_pEarly.reset(PDTestNewDocument(13));
    }
    // Gives the object the id the golden records were packed with and ties it to the document that
    // selects its layout. Without the id the header bytes would differ from the golden ones even
    // if the body were right.
    template <typename T>
    std::unique_ptr<T> Make(CPDDocument& oDoc)
    {
        std::unique_ptr<T> p(new T);
        p->SetObjectID(kFmtID);
        p->SetPDDocument(&oDoc);
        return p;
    }
    // Writes the object in both forms against the golden records and reads
    // each golden record back through the factory, which must rewrite it.
    void CheckBothForms(CPDIDObject& oCurrent, CPDIDObject& oEarly, const std::string& name)
    {
        const auto cur = FormatGolden(name + "_current");
        const auto early = FormatGolden(name + "_early");
        // A failed ASSERT leaves this helper only; the test that called it goes on with its next
        // statement.
        ASSERT_FALSE(cur.empty());
        EXPECT_EQ(FmtHex(PDTestWriteObject(oCurrent, PD_POLICY_DOCUMENT)), FmtHex(cur)) << name;
        EXPECT_EQ(FmtHex(PDTestWriteObject(oEarly, PD_POLICY_DOCUMENT)), FmtHex(early)) << name;
        // Reading goes through the factory, so the class is chosen from the record and not by the
        // test. The type check below confirms that choice before the bytes are compared again.
        std::unique_ptr<CPDIDObject> pCur(PDTestReadObject(*m_pDoc, cur, PD_POLICY_DOCUMENT));
        ASSERT_NE(pCur, nullptr) << name;
        EXPECT_EQ(pCur->GetObjectType(), oCurrent.GetObjectType());
        EXPECT_EQ(FmtHex(PDTestWriteObject(*pCur, PD_POLICY_DOCUMENT)), FmtHex(cur)) << name;
        std::unique_ptr<CPDIDObject> pEarly(PDTestReadObject(*m_pEarly, early, PD_POLICY_DOCUMENT));
        ASSERT_NE(pEarly, nullptr) << name;
        EXPECT_EQ(FmtHex(PDTestWriteObject(*pEarly, PD_POLICY_DOCUMENT)), FmtHex(early)) << name;
        // A second, separate read of the same bytes, so that Compare works on two objects that
        // were each filled from the archive and not on one object and its source.
        std::unique_ptr<CPDIDObject> pAgain(PDTestReadObject(*m_pDoc, cur, PD_POLICY_DOCUMENT));
        ASSERT_NE(pAgain, nullptr) << name;
        EXPECT_TRUE(pCur->Compare(pAgain.get())) << name;
    }
    std::unique_ptr<CPDDocument> m_pDoc;
    std::unique_ptr<CPDDocument> m_pEarly;
};

TEST_F(FormatTest, EveryFillTypeMatchesGoldenInBothForms)
{
    // Runs through the numbers without a fill member too (0, 5 and 8), so their golden records are
    // checked along with the rest.
    for (uint8_t t = 0; t <= 14; ++t) {
        SCOPED_TRACE(static_cast<int>(t));
        tagPDgs stops[2];
        tagPDFillFormat rec;
        SetFillMember(rec, t, stops);
        auto pCur = Make<CPDFillFormat>(*m_pDoc);
        auto pEarly = Make<CPDFillFormat>(*m_pEarly);
        // Both formats are set from the one record. For type 13 each copies the stops, so reusing
        // the two locals in the next round cannot change an earlier object.
        pCur->SetPDFillFormatStru(rec);
        pEarly->SetPDFillFormatStru(rec);
        CheckBothForms(*pCur, *pEarly, "fill" + std::to_string(t));
    }
}

TEST_F(FormatTest, XmlGradientStopsAreOwnedCopies)
{
    tagPDgs stops[2];
    tagPDFillFormat rec;
    SetFillMember(rec, 13, stops);
    auto pFormat = Make<CPDFillFormat>(*m_pDoc);
    pFormat->SetPDFillFormatStru(rec);
    EXPECT_NE(pFormat->GetPDFillFormatStru().PDFillElement.XMLGradFill.pGs, stops);
    // A copy of the format's own record, edited and handed back, keeps its
    // stops: they are copied before the old ones are let go.
    tagPDFillFormat own = pFormat->GetPDFillFormatStru();
    // The struct copy is shallow: own.pGs is still the array the format holds. A setter that let
    // go of its array before copying would read freed stops here.
    own.PDFillElement.XMLGradFill.GradientStyle = 2;
    pFormat->SetPDFillFormatStru(own);
    ASSERT_EQ(pFormat->GetPDFillFormatStru().PDFillElement.XMLGradFill.gsCount, 2);
    // The new array was made while the old one was still held, so the two addresses cannot be the
    // same.
    EXPECT_NE(pFormat->GetPDFillFormatStru().PDFillElement.XMLGradFill.pGs, own.PDFillElement.XMLGradFill.pGs);
    EXPECT_EQ(pFormat->GetPDFillFormatStru().PDFillElement.XMLGradFill.pGs[1].Position, 100);
    EXPECT_EQ(pFormat->GetPDFillFormatStru().PDFillElement.XMLGradFill.GradientStyle, 2);
    std::unique_ptr<CPDFillFormat> pClone(pFormat->Clone());
    EXPECT_TRUE(pClone->Compare(pFormat.get()));
    // The source goes before the clone's stops are read; a clone that shared the array would be
    // left pointing at freed memory.
    pFormat.reset();
    // x refers into the clone's own record and is not a copy, so the checks after the next read
    // see the record as that read left it.
    const tagPDXMLGradFill& x = pClone->GetPDFillFormatStru().PDFillElement.XMLGradFill;
    ASSERT_EQ(x.gsCount, 2);
    EXPECT_EQ(x.pGs[1].Color.green, 20);
    EXPECT_EQ(x.pGs[1].Position, 100);
    // A body of a type without a fill object leaves the union, stops
    // included, as it was.
    auto pNone = Make<CPDFillFormat>(*m_pDoc);
    // A fresh format has fill type 0, so this is a record with a type byte and no fill part behind
    // it.
    const auto none = PDTestWriteObject(*pNone, PD_POLICY_DOCUMENT);
    CPDMemArchive arNone;
    arNone.Write(none.data(), static_cast<DWORD>(none.size()));
    arNone.Seek(PDSEEK_BEGIN, 0);
    ASSERT_TRUE(pClone->SerializeFromArchive(arNone, PD_POLICY_DOCUMENT, nullptr));
    // The type is replaced although the union is kept: the clone now says type 0 while the two
    // gradient stops are still held.
    EXPECT_EQ(pClone->GetPDFillFormatStru().FillType, 0);
    ASSERT_EQ(x.gsCount, 2);
    EXPECT_EQ(x.pGs[1].Color.green, 20);

    // Without a stop array the count written, and kept, is 0.
    tagPDFillFormat bare;
    SetFillMember(bare, 13, stops);
    // SetFillMember has set gsCount to 2, so the record now claims two stops without having an
    // array.
    bare.PDFillElement.XMLGradFill.pGs = nullptr;
    // Style 3 takes the path part, which is 17 bytes in the sum below. The whole record comes to
    // 57 bytes, ending with a stop count that no stops follow.
    bare.PDFillElement.XMLGradFill.GradientStyle = 3;
    auto pBare = Make<CPDFillFormat>(*m_pDoc);
    pBare->SetPDFillFormatStru(bare);
    const auto bytes = PDTestWriteObject(*pBare, PD_POLICY_DOCUMENT);
    // Header, type byte, part header, 5 + 16 bytes, path 17, count 2.
    EXPECT_EQ(bytes.size(), 8u + 1 + 8 + 5 + 16 + 17 + 2);
    EXPECT_EQ(pBare->GetPDFillFormatStru().PDFillElement.XMLGradFill.gsCount, 0);
}

TEST_F(FormatTest, FillCompareCoversTheWholeUnionButNotAddresses)
{
    tagPDgs stops[2];
    tagPDFillFormat a, b;
    SetFillMember(a, 1, stops);
    SetFillMember(b, 1, stops);
    auto pA = Make<CPDFillFormat>(*m_pDoc);
    auto pB = Make<CPDFillFormat>(*m_pDoc);
    // Both records were cleared and filled alike, so the unused union bytes match as well as the
    // colour.
    pA->SetPDFillFormatStru(a);
    pB->SetPDFillFormatStru(b);
    EXPECT_TRUE(pA->Compare(pB.get()));
    // A byte that colour fills do not use differs: not equal.
    b.PDFillElement.PictureEx.PictureWidth = 5;
    pB->SetPDFillFormatStru(b);
    EXPECT_FALSE(pA->Compare(pB.get()));
    EXPECT_FALSE(pA->Compare(nullptr));
    // An object of another class compares unequal; Compare must find that out before it treats the
    // argument as a fill.
    CPDShadowFormat other;
    EXPECT_FALSE(pA->Compare(&other));
    // Equal stops at different addresses are equal; a changed stop is not.
    SetFillMember(a, 13, stops);
    // Both formats are set from the same record, so each makes its own copy of the two stops. The
    // pointers inside the union then differ, and Compare has to leave them out and go by the stops
    // themselves.
    pA->SetPDFillFormatStru(a);
    pB->SetPDFillFormatStru(a);
    EXPECT_NE(pA->GetPDFillFormatStru().PDFillElement.XMLGradFill.pGs,
              pB->GetPDFillFormatStru().PDFillElement.XMLGradFill.pGs);
    EXPECT_TRUE(pA->Compare(pB.get()));
    // The accessor gives the live record, so this edits pB's own stop, from 100 to 99, and leaves
    // pA's alone.
    pB->GetPDFillFormatStru().PDFillElement.XMLGradFill.pGs[1].Position = 99;
    EXPECT_FALSE(pA->Compare(pB.get()));
}

TEST_F(FormatTest, XmlPictureEffectFollowsItsType)
{
    // The extra bytes are counted against a record with effect 0, which stores not even the effect
    // byte. Effect 2 adds that byte alone, effect 3 adds it and a 4-byte threshold (5), and effect
    // 4 adds it and two 3-byte colours (7).
    struct Case {
        int8_t effect;
        size_t extra;
    } const kCases[] = {{0, 0}, {2, 1}, {3, 5}, {4, 7}};
    tagPDgs stops[2];
    tagPDFillFormat rec;
    SetFillMember(rec, 14, stops);
    rec.PDFillElement.XMLPicFill.effectType = 0;
    auto pBase = Make<CPDFillFormat>(*m_pDoc);
    pBase->SetPDFillFormatStru(rec);
    // The length with no effect stored; the rows below are measured from it, so the test does not
    // depend on the size of the other picture fields.
    const size_t nBase = PDTestWriteObject(*pBase, PD_POLICY_DOCUMENT).size();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.effect);
        rec.PDFillElement.XMLPicFill.effectType = c.effect;
        rec.PDFillElement.XMLPicFill.BlipEffect.thresh = 0xAABBCCDD;
        auto p = Make<CPDFillFormat>(*m_pDoc);
        p->SetPDFillFormatStru(rec);
        const auto bytes = PDTestWriteObject(*p, PD_POLICY_DOCUMENT);
        EXPECT_EQ(bytes.size(), nBase + c.extra);
        // A body that ends after the placement leaves the effect as it was.
        if (c.effect == 0) {
            auto pRead = Make<CPDFillFormat>(*m_pDoc);
            pRead->GetPDFillFormatStru().FillType = 14;
            // Set beforehand to a value the body does not hold. It is still 3 after a successful
            // read, so a body without the effect byte means "leave it", not "set it to 0".
            pRead->GetPDFillFormatStru().PDFillElement.XMLPicFill.effectType = 3;
            CPDMemArchive ar;
            ar.Write(bytes.data(), static_cast<DWORD>(bytes.size()));
            ar.Seek(PDSEEK_BEGIN, 0);
            ASSERT_TRUE(pRead->SerializeFromArchive(ar, PD_POLICY_DOCUMENT, nullptr));
            EXPECT_EQ(pRead->GetPDFillFormatStru().PDFillElement.XMLPicFill.effectType, 3);
        }
        // An effect byte of 0 that was read is written again.
        if (c.effect == 2) {
            auto zero = bytes;
            // With effect 2 the effect byte is the last byte of the record, so this makes a body
            // that stores an effect of 0 outright. A format set to 0 by hand writes no such byte,
            // so the object has to remember that it read one.
            zero.back() = 0;
            std::unique_ptr<CPDIDObject> pZero(PDTestReadObject(*m_pDoc, zero, PD_POLICY_DOCUMENT));
            ASSERT_NE(pZero, nullptr);
            EXPECT_EQ(PDTestWriteObject(*pZero, PD_POLICY_DOCUMENT), zero);
        }
    }
    // The fill object's own writer without the effect, and its reader that
    // takes the effect only when the size leaves room for it.
    rec.PDFillElement.XMLPicFill.effectType = 3;
    auto p = Make<CPDFillFormat>(*m_pDoc);
    p->SetPDFillFormatStru(rec);
    // The fill object works on the record of the format that made it: the reads below go through
    // pFill and their results are looked up in p.
    CPDFill* pFill = p->CreateFillObject(14);
    ASSERT_NE(pFill, nullptr);
    CPDMemArchive placed, whole, body;
    // Without the document the writer stops after the placement. The writer given the document
    // adds the effect byte and the 4-byte threshold, hence the difference of 5.
    ASSERT_TRUE(pFill->Do_Write(placed));
    ASSERT_TRUE(pFill->Do_Write(whole, *m_pDoc));
    EXPECT_EQ(whole.GetArchiveSize() - placed.GetArchiveSize(), 5u);
    pFill->WriteCore(body);
    const DWORD nBody = body.GetArchiveSize();
    struct Read {
        const char* name;
        DWORD nSize;
        bool bFour;
        int8_t effect;
    } const kReads[] = {
        {"room for the placement only", nBody - 5, false, 0},
        {"room for the effect", nBody, false, 3},
        {"through the full reader", nBody, true, 3},
    };
    for (const Read& r : kReads) {
        SCOPED_TRACE(r.name);
        // Put back to 0 before each read, or the 3 from an earlier row would hide a read that
        // skipped the effect.
        p->GetPDFillFormatStru().PDFillElement.XMLPicFill.effectType = 0;
        // A read moves the archive's position, so each row has to start again at the first body
        // byte.
        body.Seek(PDSEEK_BEGIN, 0);
        EXPECT_TRUE(r.bFour ? pFill->Do_Read(body, *m_pDoc, r.nSize, nullptr) : pFill->Do_Read(body, r.nSize));
        EXPECT_EQ(p->GetPDFillFormatStru().PDFillElement.XMLPicFill.effectType, r.effect);
    }
}

TEST_F(FormatTest, FillBodyThatClaimsTooMuchIsAnError)
{
    const auto& golden = FormatGoldenRecords();
    // An XML gradient whose stop count passes its body.
    std::vector<uint8_t> bad = golden.at("fill13_current");
    // The two stops take 5 bytes each and end the record, so the eleventh byte from the end is the
    // last byte of the two-byte stop count. Only the count changes; the sizes and the stops stay
    // as they were.
    bad[bad.size() - 11] = 0xFF;
    EXPECT_EQ(PDTestReadObject(*m_pDoc, bad, PD_POLICY_DOCUMENT), nullptr);
    // Read into a format, such a count leaves no stops and a count of 0.
    auto pInto = Make<CPDFillFormat>(*m_pDoc);
    // The same bytes are read straight into an object here. The factory returns nothing on an
    // error, so the state a failed read leaves behind can only be seen this way.
    CPDMemArchive arBad;
    arBad.Write(bad.data(), static_cast<DWORD>(bad.size()));
    arBad.Seek(PDSEEK_BEGIN, 0);
    EXPECT_FALSE(pInto->SerializeFromArchive(arBad, PD_POLICY_DOCUMENT, nullptr));
    EXPECT_EQ(pInto->GetPDFillFormatStru().PDFillElement.XMLGradFill.gsCount, 0);
    EXPECT_EQ(pInto->GetPDFillFormatStru().PDFillElement.XMLGradFill.pGs, nullptr);
    // An early record larger than its content ends at its recorded size.
    struct Longer {
        const char* name;
        std::unique_ptr<CPDIDObject> pRead;
    } const kLonger[] = {
        {"fill1_early", Make<CPDFillFormat>(*m_pEarly)},
        {"action_early", Make<CPDActionSettings>(*m_pEarly)},
        {"anim_early", Make<CPDAnimationSettings>(*m_pEarly)},
        {"shadow_early", Make<CPDShadowFormat>(*m_pEarly)},
        {"threed_early", Make<CPDThreeDFormat>(*m_pEarly)},
    };
    for (const Longer& c : kLonger) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> longer = golden.at(c.name);
        const size_t nLonger = longer.size() + 3;
        // The early size is a single byte, so the lengthened record must stay below 256 or the
        // patched size would wrap.
        ASSERT_LT(nLonger, 256u);
        longer[2] = static_cast<uint8_t>(nLonger);
        // Three filler bytes fall inside the raised size and the 0x5A behind them belongs to what
        // follows. action_early, for example, grows from 42 to 45 bytes, the archive holds 46, and
        // the read has to end at 45.
        longer.insert(longer.end(), {0xEE, 0xEE, 0xEE, 0x5A});
        CPDMemArchive arLonger;
        arLonger.Write(longer.data(), static_cast<DWORD>(longer.size()));
        arLonger.Seek(PDSEEK_BEGIN, 0);
        ASSERT_TRUE(c.pRead->SerializeFromArchive(arLonger, PD_POLICY_DOCUMENT, nullptr));
        EXPECT_EQ(arLonger.Tell(), static_cast<int32_t>(nLonger));
    }
    // A colour fill whose own size leaves two of its four bytes in it.
    std::vector<uint8_t> shortPart = golden.at("fill1_current");
    // Pins the layout before it is patched: an 8-byte record header, the fill type byte, then the
    // part's header with its size at index 3. The 9 there is 5 header bytes and 4 colour bytes.
    ASSERT_EQ(shortPart[8 + 1 + 3], 9);
    // Only the part's own size shrinks. The record's size still covers all the bytes, so the
    // part's size has to be checked by itself for this read to fail.
    shortPart[8 + 1 + 3] = 7;
    EXPECT_EQ(PDTestReadObject(*m_pDoc, shortPart, PD_POLICY_DOCUMENT), nullptr);
    // A colour fill cut inside its fields.
    std::vector<uint8_t> cut = golden.at("fill1_early");
    // Taken before the resize, so the recorded size and the real length both end up two less. The
    // record is consistent in itself and fails only because the colour is not whole.
    cut[2] = static_cast<uint8_t>(cut.size() - 2);
    cut.resize(cut.size() - 2);
    EXPECT_EQ(PDTestReadObject(*m_pEarly, cut, PD_POLICY_DOCUMENT), nullptr);
}

// Leaves the id and the document unset; a caller that writes the line has to set them. The
// arrowhead needs both the flag in the record and the part itself, since a flag without its part
// is cleared when the line is written.
std::unique_ptr<CPDStrokeLineFormat> MakeHeadsLine()
{
    std::unique_ptr<CPDStrokeLineFormat> p(new CPDStrokeLineFormat);
    tagPDStrokeLineFormat& r = p->GetPDStrokeLineFormatStru();
    r.FillStyle = 1;
    r.LineWeight = 300;
    r.PDLineFillPattern.FillColor = {{10, 20, 30}, 40};
    r.LineArrowhead = 1;
    r.LineJoinStyle = 2;
    r.LineCapStyle = 1;
    p->SetLineArrowhead(tagPDLineArrowhead{1, 2, 3, 4, 5, 6});
    return p;
}

TEST_F(FormatTest, LineFormatsMatchGoldenInBothForms)
{
    for (CPDDocument* pDoc : {m_pDoc.get(), m_pEarly.get()})
        (void)pDoc;
    auto a = MakeHeadsLine(), b = MakeHeadsLine();
    for (auto* p : {a.get(), b.get()})
        p->SetObjectID(kFmtID);
    a->SetPDDocument(m_pDoc.get());
    b->SetPDDocument(m_pEarly.get());
    CheckBothForms(*a, *b, "line_heads");

    auto c = Make<CPDStrokeLineFormat>(*m_pDoc), d = Make<CPDStrokeLineFormat>(*m_pEarly);
    // The same fields go into both objects, so any difference between the two written records
    // comes from the layout alone.
    for (auto* p : {c.get(), d.get()}) {
        tagPDStrokeLineFormat& r = p->GetPDStrokeLineFormatStru();
        r.FillStyle = 2;
        r.LineDashStyle = 3;
        r.LineWeight = 20;
        r.PDLineFillPattern.FillPattern = {9, {1, 2, 3}, {4, 5, 6}};
        r.LineCapStyle = 2;
    }
    CheckBothForms(*c, *d, "line_plain");

    auto e = Make<CPDStrokeLineFormat>(*m_pDoc), f = Make<CPDStrokeLineFormat>(*m_pEarly);
    for (auto* p : {e.get(), f.get()}) {
        tagPDStrokeLineFormat& r = p->GetPDStrokeLineFormatStru();
        r.LineDashStyle = PD_LINE_DASH_CUSTOM;
        r.LineStyle = PD_LINE_STYLE_ARROWHEAD_EX;
        r.LineWeight = 15;
        r.LineArrowhead = 1;
        r.LineJoinStyle = 1;
        r.LineCapStyle = 2;
        // The overload chosen by the argument's type decides which part is set, so the line holds
        // both kinds of arrowhead at once. The line style then selects the one that is written.
        p->SetLineArrowhead(tagPDLineArrowheadEx{1, 1000, 0, 2, 2000, 1});
        p->SetLineArrowhead(tagPDLineArrowhead{9, 9, 9, 9, 9, 9});  // not written for style 6
        p->SetLineDash(tagPDLineDash{1, 2, 3, 4, 5, 6});
    }
    EXPECT_EQ(e->GetSerializeSize(), 87u);
    CheckBothForms(*e, *f, "line_ex");
}

TEST_F(FormatTest, LineBodyCutAfterArrowheadFlagKeepsTheRest)
{
    const auto& golden = FormatGoldenRecords();
    // The heads record cut right after the LineArrowhead byte, its size patched.
    std::vector<uint8_t> cut(golden.at("line_heads_current").begin(), golden.at("line_heads_current").begin() + 5 + 10);
    cut[3] = static_cast<uint8_t>(cut.size());
    CPDMemArchive ar;
    ar.Write(cut.data(), static_cast<DWORD>(cut.size()));
    // The read must stop in front of this byte, at 15. A reader that went by the bytes at hand
    // would take it for part of the join style.
    ar << uint8_t{0xAB};  // the next record's first byte
    ar.Seek(PDSEEK_BEGIN, 0);
    auto p = Make<CPDStrokeLineFormat>(*m_pDoc);
    // This and the arrowhead below are set to values the record does not hold, so finding them
    // again after the read proves that they were left alone.
    p->GetPDStrokeLineFormatStru().LineJoinStyle = 77;
    p->SetLineArrowhead(tagPDLineArrowhead{7, 7, 7, 7, 7, 7});
    ASSERT_TRUE(p->SerializeFromArchive(ar, PD_POLICY_DOCUMENT, nullptr));
    EXPECT_EQ(ar.Tell(), static_cast<int32_t>(cut.size()));
    EXPECT_EQ(p->GetPDStrokeLineFormatStru().LineJoinStyle, 77);
    EXPECT_EQ(p->GetPDStrokeLineFormatStru().LineWeight, 300);
    ASSERT_NE(p->GetLineArrowhead(), nullptr);
    // The flag just read announces an arrowhead that the body no longer holds, and the part set
    // beforehand stays in place.
    EXPECT_EQ(p->GetLineArrowhead()->BeginArrowheadStyle, 7);
}

TEST_F(FormatTest, LineFlagsWithoutPartsAreClearedOnWrite)
{
    auto p = Make<CPDStrokeLineFormat>(*m_pDoc);
    // Both values announce a part that was not set. Written as they are, they would make the
    // reader look for bytes that are not in the record.
    p->GetPDStrokeLineFormatStru().LineArrowhead = 1;
    p->GetPDStrokeLineFormatStru().LineDashStyle = PD_LINE_DASH_CUSTOM;
    std::vector<uint8_t> record;
    std::unique_ptr<CPDIDObject> pBack(PDTestReadBack(*m_pDoc, *p, PD_POLICY_DOCUMENT, &record));
    ASSERT_NE(pBack, nullptr);
    auto* pLine = static_cast<CPDStrokeLineFormat*>(pBack.get());
    EXPECT_EQ(pLine->GetPDStrokeLineFormatStru().LineArrowhead, 0);
    EXPECT_EQ(pLine->GetPDStrokeLineFormatStru().LineDashStyle, 0);
    // The 15 bytes are the header (5), the styles and weight (5), the arrowhead flag (1) and the
    // join and cap styles (4). No fill, arrowhead or dash bytes are among them.
    EXPECT_EQ(record.size(), 5u + 5 + 1 + 4);
}

TEST_F(FormatTest, LineCompareAndCloneFollowThePlainArrowhead)
{
    auto a = MakeHeadsLine();
    auto b = MakeHeadsLine();
    a->SetPDDocument(m_pDoc.get());
    b->SetLineDash(tagPDLineDash{1, 1, 1, 1, 1, 1});
    EXPECT_TRUE(a->Compare(b.get()));  // dash parts are not compared
    // Differs from the other arrowhead in its last field only, 7 against 6.
    b->SetLineArrowhead(tagPDLineArrowhead{1, 2, 3, 4, 5, 7});
    EXPECT_FALSE(a->Compare(b.get()));
    CPDStrokeLineFormat bare;
    // Copies the plain record, arrowhead flag included, but not the part, which the line object
    // holds outside that record.
    bare.SetPDStrokeLineFormatStru(a->GetPDStrokeLineFormatStru());
    // Compare is not symmetric here. A line without an arrowhead part does not ask for the
    // other's, while a line that has one requires an equal part on the other side.
    EXPECT_TRUE(bare.Compare(a.get()));
    EXPECT_FALSE(a->Compare(&bare));
    std::unique_ptr<CPDStrokeLineFormat> pClone(a->Clone());
    // The source is gone before the clone's arrowhead is read, so the clone must hold a part of
    // its own.
    a.reset();
    ASSERT_NE(pClone->GetLineArrowhead(), nullptr);
    EXPECT_EQ(pClone->GetLineArrowhead()->EndArrowheadWidth, 6);
}

// With bExt false only valid is set back to 0 and the other extended fields keep their values. A
// writer that stored them regardless would then not match the golden record.
void FillShadow(tagPDShadowFormat& r, bool bExt)
{
    std::memset(&r, 0, sizeof(r));
    r.ShadowType = 1;
    r.Transparency = 50;
    r.ShadowColor = {10, 20, 30};
    r.OffsetShadowX = -40;
    r.OffsetShadowY = 60;
    r.XMLShadow = {35, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1, {11, 12, 13}, 14, 0, 0, 9};
    if (!bExt)
        r.XMLShadow.valid = 0;
}

TEST_F(FormatTest, ShadowAndThreeDMatchGolden)
{
    const auto& golden = FormatGoldenRecords();
    tagPDShadowFormat rec;
    FillShadow(rec, false);
    auto pPlain = Make<CPDShadowFormat>(*m_pDoc);
    pPlain->SetShadowFormatStru(rec);
    EXPECT_EQ(PDTestWriteObject(*pPlain, PD_POLICY_DOCUMENT), golden.at("shadow_plain_current"));
    // The set extended fields are not stored with valid 0 and reserver1 0.
    std::unique_ptr<CPDIDObject> pBack(PDTestReadObject(*m_pDoc, golden.at("shadow_plain_current"), PD_POLICY_DOCUMENT));
    ASSERT_NE(pBack, nullptr);
    // The record written from held a non-zero distance. Reading 0 shows that the extended part was
    // not in the bytes, not merely that it was ignored.
    EXPECT_EQ(static_cast<CPDShadowFormat*>(pBack.get())->GetShadowFormatStru().XMLShadow.dist, 0);

    FillShadow(rec, true);
    auto pExt = Make<CPDShadowFormat>(*m_pDoc), pEarly = Make<CPDShadowFormat>(*m_pEarly);
    pExt->SetShadowFormatStru(rec);
    pEarly->SetShadowFormatStru(rec);
    CheckBothForms(*pExt, *pEarly, "shadow_ext");
    // The same output has now matched two golden names. The extended fields set in the record make
    // no difference to an early body.
    EXPECT_EQ(PDTestWriteObject(*pEarly, PD_POLICY_DOCUMENT), golden.at("shadow_early"));

    // reserver1 alone stores the extended part; reserver3 alone makes a difference.
    rec.XMLShadow.valid = 0;
    rec.XMLShadow.reserver1 = 1;
    pPlain->SetShadowFormatStru(rec);
    EXPECT_EQ(PDTestWriteObject(*pPlain, PD_POLICY_DOCUMENT).size(), 7u + 44);
    auto pOther = Make<CPDShadowFormat>(*m_pDoc);
    rec.XMLShadow.reserver3 = 10;
    pOther->SetShadowFormatStru(rec);
    EXPECT_FALSE(pPlain->Compare(pOther.get()));

    // A read extended part is written again even with valid and reserver1 0.
    rec.XMLShadow.reserver1 = 0;
    rec.XMLShadow.valid = 1;
    pPlain->SetShadowFormatStru(rec);
    std::vector<uint8_t> ext = PDTestWriteObject(*pPlain, PD_POLICY_DOCUMENT);
    rec.XMLShadow.valid = 2;
    pPlain->SetShadowFormatStru(rec);
    const std::vector<uint8_t> ext2 = PDTestWriteObject(*pPlain, PD_POLICY_DOCUMENT);
    ASSERT_EQ(ext.size(), ext2.size());
    // Finds where valid is stored by writing two records that differ in nothing else, 1 against 2,
    // and taking the first byte that differs. This keeps the test free of a fixed offset.
    const size_t nValid = static_cast<size_t>(std::mismatch(ext.begin(), ext.end(), ext2.begin()).first - ext.begin());
    // Had the two records been equal, the offset would be the size itself and the patch below
    // would write past the end.
    ASSERT_LT(nValid, ext.size());
    // Such a record cannot be had from the setter: with valid and reserver1 both 0 the extended
    // part would be left out. The object that reads it must therefore note that the part was
    // present, or writing it again would give a shorter record.
    ext[nValid] = 0;
    std::unique_ptr<CPDIDObject> pExtBack(PDTestReadObject(*m_pDoc, ext, PD_POLICY_DOCUMENT));
    ASSERT_NE(pExtBack, nullptr);
    EXPECT_EQ(PDTestWriteObject(*pExtBack, PD_POLICY_DOCUMENT), ext);

    // An early body leaves the extended part as it was.
    auto pKeep = Make<CPDShadowFormat>(*m_pEarly);
    pKeep->GetShadowFormatStru().XMLShadow.blurRad = 99;
    CPDMemArchive ar;
    const auto& early = golden.at("shadow_early");
    ar.Write(early.data(), static_cast<DWORD>(early.size()));
    ar.Seek(PDSEEK_BEGIN, 0);
    ASSERT_TRUE(pKeep->SerializeFromArchive(ar, PD_POLICY_DOCUMENT, nullptr));
    EXPECT_EQ(pKeep->GetShadowFormatStru().XMLShadow.blurRad, 99);
    // Shows that the early body was really read, so the 99 kept above is not the result of a read
    // that did nothing.
    EXPECT_EQ(pKeep->GetShadowFormatStru().OffsetShadowX, -40);

    tagPDThreeDFormat d = {1, 50000, -900, 450, 1, 2, 3, 4, 5, {6, 7, 8}, 1};
    auto p3 = Make<CPDThreeDFormat>(*m_pDoc), p3e = Make<CPDThreeDFormat>(*m_pEarly);
    p3->SetPDThreeDFormatStru(d);
    p3e->SetPDThreeDFormatStru(d);
    CheckBothForms(*p3, *p3e, "threed");
    std::unique_ptr<CPDThreeDFormat> pClone(p3->Clone());
    EXPECT_TRUE(pClone->Compare(p3.get()));
}

// Bodies of the line, shadow, 3-D and settings records cut inside a field,
// their sizes patched: each read is an error, in both forms.
TEST_F(FormatTest, FormatBodiesCutInsideAFieldAreErrors)
{
    const auto& golden = FormatGoldenRecords();
    // A cut between two fields can be a valid short body, so each row has to end inside one. A
    // line body starts with three single bytes and a two-byte weight, so keeping 4 body bytes
    // leaves half the weight.
    struct Case {
        const char* name;
        bool bEarly;
        size_t nKeep;  // bytes of the record kept; 0 for all but the last two
        bool bBytesStay = false;  // only the size is cut: the bytes follow
    } const kCases[] = {
        {"line_heads", false, 5 + 4},        // inside LineWeight
        {"line_heads", false, 5 + 10 + 3},   // inside the arrowhead part
        {"line_heads", false, 5 + 10 + 3, true},
        {"line_heads", true, 0},
        {"shadow_plain", false, 5 + 6},
        {"shadow_ext", false, 0},            // a partial extended part
        {"shadow", true, 0},
        {"threed", false, 5 + 10},
        {"threed", true, 0},
        {"action", false, 5 + 10},
        {"action", true, 0},
        {"anim", false, 5 + 6},
        {"anim", true, 0},                   // inside the text build
    };
    for (const Case& c : kCases) {
        const std::string name = std::string(c.name) + (c.bEarly ? "_early" : "_current");
        SCOPED_TRACE(name + " " + std::to_string(c.nKeep));
        std::vector<uint8_t> cut = golden.at(name);
        // The size is patched in a single byte, so the golden records used here must be shorter
        // than 256 bytes.
        ASSERT_LT(cut.size(), 256u);
        const size_t nSize = c.nKeep ? c.nKeep : cut.size() - 2;
        // In the row that keeps its bytes the whole arrowhead is still in the archive, so the read
        // can only fail by going by the recorded size.
        if (!c.bBytesStay)
            cut.resize(nSize);
        // The size byte is at index 2 in an early header and at index 3 in a current one. The
        // document passed below has to match that form too, or the header would be read in the
        // wrong layout.
        cut[c.bEarly ? 2 : 3] = static_cast<uint8_t>(nSize);
        EXPECT_EQ(PDTestReadObject(c.bEarly ? *m_pEarly : *m_pDoc, cut, PD_POLICY_DOCUMENT), nullptr);
    }
}

// A new object whose record was set from bytes all 0xFF.
template <typename T, typename Rec>
std::function<CPDIDObject*()> SpoiledObject(void (T::*pSet)(const Rec&))
{
    // Returns a function instead of an object, so the table below can hold makers for several
    // classes in one type. Each call allocates a new object that the caller owns.
    return [pSet] {
        auto* p = new T;
        Rec r;
        // Sets the padding between fields as well. The read that follows replaces the field
        // values, so what is left over from here lies in bytes that Compare must not look at.
        std::memset(&r, 0xFF, sizeof(r));
        (p->*pSet)(r);
        return static_cast<CPDIDObject*>(p);
    };
}

// Records that differ only in bytes no field holds compare equal: a record
// read over one whose every byte was 0xFF equals the same record read fresh.
TEST_F(FormatTest, FormatsCompareFieldsNotPadding)
{
    const auto& golden = FormatGoldenRecords();
    auto readInto = [](CPDIDObject& o, const std::vector<uint8_t>& bytes) {
        CPDMemArchive ar;
        ar.Write(bytes.data(), static_cast<DWORD>(bytes.size()));
        ar.Seek(PDSEEK_BEGIN, 0);
        return o.SerializeFromArchive(ar, PD_POLICY_DOCUMENT, nullptr);
    };
    struct Case {
        const char* name;
        std::function<CPDIDObject*()> make;
    } const kCases[] = {
        {"shadow_ext_current", SpoiledObject(&CPDShadowFormat::SetShadowFormatStru)},
        {"threed_current", SpoiledObject(&CPDThreeDFormat::SetPDThreeDFormatStru)},
        {"action_current", SpoiledObject(&CPDActionSettings::SetPDActionSettingsStru)},
        {"anim_current", SpoiledObject(&CPDAnimationSettings::SetPDAnimationSettingsStru)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CPDIDObject> pFresh(PDTestReadObject(*m_pDoc, golden.at(c.name), PD_POLICY_DOCUMENT));
        ASSERT_NE(pFresh, nullptr);
        std::unique_ptr<CPDIDObject> pOver(c.make());
        pOver->SetPDDocument(m_pDoc.get());
        ASSERT_TRUE(readInto(*pOver, golden.at(c.name)));
        // Compared in both directions, because a Compare may look only at what its own side holds.
        EXPECT_TRUE(pOver->Compare(pFresh.get()));
        EXPECT_TRUE(pFresh->Compare(pOver.get()));
    }
    // A line record set field by field over zero and over 0xFF bytes.
    auto fields = [](tagPDStrokeLineFormat r) {
        // Each field is assigned, so the records built from zero bytes and from 0xFF bytes can
        // differ only where no field lies.
        r.FillStyle = 2;
        r.LineDashStyle = 1;
        r.LineStyle = 1;
        r.LineWeight = 300;
        r.PDLineFillPattern.FillPattern = {1, {2, 3, 4}, {5, 6, 7}};
        r.LineArrowhead = 0;
        r.LineJoinStyle = 1;
        r.LineCapStyle = 2;
        return r;
    };
    tagPDStrokeLineFormat zero, full;
    std::memset(&zero, 0, sizeof(zero));
    std::memset(&full, 0xFF, sizeof(full));
    CPDStrokeLineFormat a, b;
    a.SetPDStrokeLineFormatStru(fields(zero));
    b.SetPDStrokeLineFormatStru(fields(full));
    EXPECT_TRUE(a.Compare(&b));
}

tagPDActionSettings SampleActions()
{
    tagPDActionSettings s = {};
    // Only the mouse click is filled in; the mouse-over action stays zero, so a test can change it
    // alone.
    s.ActionForMouseClick = {14, 0x1234, 2, 3, 0, {1, 0x55}};
    return s;
}

TEST_F(FormatTest, ActionSettingsMatchGolden)
{
    auto a = Make<CPDActionSettings>(*m_pDoc), b = Make<CPDActionSettings>(*m_pEarly);
    a->SetPDActionSettingsStru(SampleActions());
    b->SetPDActionSettingsStru(SampleActions());
    CheckBothForms(*a, *b, "action");
    // The early body is exactly 38 bytes after its 4-byte header.
    EXPECT_EQ(FormatGolden("action_early").size(), 4u + 38);
    // Its reader stops there: the 4 bytes that follow belong to the next record.
    const std::vector<uint8_t> early = FormatGolden("action_early");
    CPDMemArchive ar;
    ar.Write(early.data(), static_cast<DWORD>(early.size()));
    // Belongs to no record. The early record is 42 bytes long, and the read has to end there with
    // these four still unread.
    ar << uint32_t{0xA5A5A5A5};
    ar.Seek(PDSEEK_BEGIN, 0);
    auto r = Make<CPDActionSettings>(*m_pEarly);
    ASSERT_TRUE(r->SerializeFromArchive(ar, PD_POLICY_DOCUMENT, nullptr));
    EXPECT_EQ(ar.Tell(), static_cast<int32_t>(early.size()));
    EXPECT_TRUE(r->Compare(b.get()));
    auto c = Make<CPDActionSettings>(*m_pDoc);
    tagPDActionSettings s = SampleActions();
    // Changes one field of the second action, to show that Compare does not stop after the mouse
    // click.
    s.ActionForMouseOver.SoundEffect.Sound = 1;
    c->SetPDActionSettingsStru(s);
    EXPECT_FALSE(a->Compare(c.get()));
}

tagPDAnimationSettings SampleAnimation()
{
    tagPDAnimationSettings s = {};
    s.AnimationOrder = 4;
    s.AdvanceMode = 2;
    s.AdvanceTime = 1500;
    s.EntryEffect = 0x0C01;
    s.SoundEffect = {2, 0x77};
    s.PlaySettingsFlag = 1;
    s.AfterEffect = 1;
    s.DimColor = {100, 110, 120};
    // The four text build values are, in order, the level effect, the unit effect, the reverse
    // flag and the background flag.
    s.AdditionalAnimation.TextEffect = {3, 1, 1, 0};
    return s;
}

TEST_F(FormatTest, AnimationSettingsMatchGoldenAndKeepTheTextBuild)
{
    auto a = Make<CPDAnimationSettings>(*m_pDoc), b = Make<CPDAnimationSettings>(*m_pEarly);
    a->SetPDAnimationSettingsStru(SampleAnimation());
    b->SetPDAnimationSettingsStru(SampleAnimation());
    // Handing a record to the setter also makes the text build object. The later cases that write
    // through the accessor go without one.
    EXPECT_NE(dynamic_cast<CPDTextAnimation*>(a->GetAnimationSetting()), nullptr);
    CheckBothForms(*a, *b, "anim");

    // A body without the text record reads, keeps the build and realigns.
    const auto& golden = FormatGoldenRecords();
    std::vector<uint8_t> cut = golden.at("anim_current");
    // In the current form the text build is a record of its own, a 5-byte header and 4 data bytes,
    // so removing 9 bytes takes it out whole.
    cut.resize(cut.size() - 9);
    cut[3] = static_cast<uint8_t>(cut.size());
    CPDMemArchive ar;
    ar.Write(cut.data(), static_cast<DWORD>(cut.size()));
    ar << uint8_t{0xCD};
    ar.Seek(PDSEEK_BEGIN, 0);
    auto c = Make<CPDAnimationSettings>(*m_pDoc);
    // A level effect that the sample does not use. If the read reset the build or took it from
    // stray bytes, the 16 would be gone.
    c->GetPDAnimationSettingsStru().AdditionalAnimation.TextEffect.TextLevelEffect = 16;
    ASSERT_TRUE(c->SerializeFromArchive(ar, PD_POLICY_DOCUMENT, nullptr));
    EXPECT_EQ(ar.Tell(), static_cast<int32_t>(cut.size()));
    EXPECT_EQ(c->GetPDAnimationSettingsStru().AdditionalAnimation.TextEffect.TextLevelEffect, 16);
    EXPECT_EQ(c->GetPDAnimationSettingsStru().AfterEffect, 1);
    // So does an early body that ends after the dim colour.
    std::vector<uint8_t> earlyCut = golden.at("anim_early");
    // The early form stores the build as 4 bare bytes with no header. Taking off all 4 leaves a
    // valid body, while taking off 2, as the cut-body test does, leaves part of the build and is
    // an error.
    earlyCut.resize(earlyCut.size() - 4);
    earlyCut[2] = static_cast<uint8_t>(earlyCut.size());
    CPDMemArchive arEarly;
    arEarly.Write(earlyCut.data(), static_cast<DWORD>(earlyCut.size()));
    arEarly.Seek(PDSEEK_BEGIN, 0);
    auto pEarlyRead = Make<CPDAnimationSettings>(*m_pEarly);
    pEarlyRead->GetPDAnimationSettingsStru().AdditionalAnimation.TextEffect.TextLevelEffect = 16;
    ASSERT_TRUE(pEarlyRead->SerializeFromArchive(arEarly, PD_POLICY_DOCUMENT, nullptr));
    EXPECT_EQ(pEarlyRead->GetPDAnimationSettingsStru().AdditionalAnimation.TextEffect.TextLevelEffect, 16);
    EXPECT_EQ(pEarlyRead->GetPDAnimationSettingsStru().AfterEffect, 1);
    // The build values are kept in the record only: neither the accessor nor a body without the
    // text record makes a build object.
    EXPECT_EQ(c->GetAnimationSetting(), nullptr);

    // An early settings object written without a build still writes one.
    auto d = Make<CPDAnimationSettings>(*m_pEarly);
    // Assigning through the accessor goes round the setter, so no build object exists and the
    // writer has to produce the 4 build bytes from the record.
    d->GetPDAnimationSettingsStru() = SampleAnimation();
    EXPECT_EQ(PDTestWriteObject(*d, PD_POLICY_DOCUMENT), golden.at("anim_early"));

    // Equal records are equal whatever builds they hold.
    auto e = Make<CPDAnimationSettings>(*m_pDoc);
    e->GetPDAnimationSettingsStru() = SampleAnimation();
    // One side has a build object and the other has none, so Compare must go by the records.
    EXPECT_TRUE(e->Compare(a.get()));
    std::unique_ptr<CPDIDObject> pRead(PDTestReadObject(*m_pDoc, golden.at("anim_current"), PD_POLICY_DOCUMENT));
    ASSERT_NE(pRead, nullptr);
    const auto& t = static_cast<CPDAnimationSettings*>(pRead.get())->GetPDAnimationSettingsStru();
    EXPECT_EQ(t.AdditionalAnimation.TextEffect.TextLevelEffect, 3);
    EXPECT_EQ(t.AdditionalAnimation.TextEffect.TextUnitEffect, 1);
    EXPECT_EQ(t.AdditionalAnimation.TextEffect.AnimateTextInReverse, 1);
}

// A record the file cannot take whole is not reported written, wherever the
// file cuts it: in the header, in an embedded part or in the plain fields
// before, between or behind the parts, in either form.
TEST_F(FormatTest, WritesTheFileCannotTakeAreFailures)
{
    const std::string home = PDTestUseHome();
    const std::string path = home + "/format.dkx";
    // Widens the path byte by byte, which gives the right name only as long as the path is plain
    // ASCII.
    const std::wstring wide(path.begin(), path.end());
    // Whether the record was reported written into a file of at most nLimit
    // bytes; nSize takes the bytes the file then holds.
    auto write = [&](CPDIDObject& o, uint64_t nLimit, DWORD& nSize) {
        CPDFileArchive file;
        // The one file is used for each write in turn. Without the truncation, bytes from a longer
        // earlier write would remain and count towards the size.
        if (!file.OpenFile(wide.c_str(), 1, 3) || !file.Truncate()) {
            ADD_FAILURE() << "no file";
            // The failure is already recorded; true also makes the callers that expect a refused
            // write fail instead of passing by accident.
            return true;
        }
        // The limit is set up after the file has been opened and emptied, so it bears on the
        // record's own bytes.
        PDTestFileSizeLimit limit(nLimit);
        const bool bWritten = o.SerializeToArchive(file, PD_POLICY_DOCUMENT);
        nSize = file.GetArchiveSize();
        return bWritten;
    };
    // Every golden record of a shape format or settings kind.
    const char* const kKinds[] = {"fill", "line_", "shadow_", "threed_", "action_", "anim_"};
    // Takes whatever golden records exist for these kinds, so a record added to the table under
    // one of these prefixes is covered without a change here.
    for (const auto& [name, bytes] : FormatGoldenRecords()) {
        if (std::none_of(std::begin(kKinds), std::end(kKinds),
                         [&](const char* k) { return name.rfind(k, 0) == 0; }))
            continue;
        // The length test has to come first: for a shorter name the subtraction would wrap and
        // compare would throw for a position past the end.
        const bool bEarly = name.size() > 6 && name.compare(name.size() - 6, 6, "_early") == 0;
        SCOPED_TRACE(name);
        std::unique_ptr<CPDIDObject> p(PDTestReadObject(bEarly ? *m_pEarly : *m_pDoc, bytes, PD_POLICY_DOCUMENT));
        ASSERT_NE(p, nullptr);
        DWORD nWhole = 0;
        // A limit of 1 MiB lets the record through whole and yields its full length, which bounds
        // the loop below.
        ASSERT_TRUE(write(*p, 1 << 20, nWhole));
        // Tries each length short of the whole record, so the refused write falls once on each
        // byte, the first and the last included.
        for (DWORD n = 0; n < nWhole; ++n) {
            DWORD nHeld = 0;
            EXPECT_FALSE(write(*p, n, nHeld)) << "cut at " << n;
        }
        DWORD nHeld = 0;
        // A limit of exactly the record's length must succeed. It shows that the refusals above
        // came from missing room and not from a check that is off by one.
        EXPECT_TRUE(write(*p, nWhole, nHeld));
        EXPECT_EQ(nHeld, nWhole);
    }
}

TEST_F(FormatTest, ChartAnimationRecordIsTwoBytes)
{
    auto a = Make<CPDAnimationSettings>(*m_pDoc);
    a->GetPDAnimationSettingsStru().AdditionalAnimation.ChartAnimation = {5, 1};
    // The build objects work on the settings they are made from, so chart and the text build below
    // read and write the same record of a.
    CPDCharAnimation chart(*a);
    chart.SetPDDocument(m_pDoc.get());
    // The header says class 0, size 7 and id 0, as no id was set; the size is 5 header bytes and
    // the 2 data bytes 05 01.
    EXPECT_EQ(FmtHex(PDTestWriteObject(chart, PD_POLICY_CURRENT)), "05000007000501");
    CPDMemArchive ar;
    // The early form of the build has no header, so only the 2 data bytes are written.
    chart.Do_Write_Early(ar);
    EXPECT_EQ(ar.GetArchiveSize(), 2u);

    // The bare bytes read from an archive, as far as it holds them.
    CPDTextAnimation text(*a);
    struct Case {
        const char* name;
        CPDAnimationSetting* pRecord;
        std::vector<uint8_t> bytes;
        bool bRead;
        std::vector<int> fields;
    } const kCases[] = {
        {"text build", &text, {3, 1, 1, 0}, true, {3, 1, 1, 0}},
        {"chart build", &chart, {7, 0}, true, {7, 0, 1, 0}},
        {"text build cut short", &text, {2, 2}, false, {2, 2, 1, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Reset for each row, since the rows share one record. The 9s occur in no input, so a 9
        // left over would mean a byte that was not read.
        a->GetPDAnimationSettingsStru().AdditionalAnimation.TextEffect = {9, 9, 1, 0};
        CPDMemArchive in;
        in.Write(c.bytes.data(), static_cast<DWORD>(c.bytes.size()));
        in.Seek(PDSEEK_BEGIN, 0);
        EXPECT_EQ(c.pRecord->ReadCoreData_Early(in), c.bRead);
        const tagPDTextAnimation& t = a->GetPDAnimationSettingsStru().AdditionalAnimation.TextEffect;
        EXPECT_EQ(std::vector<int>({t.TextLevelEffect, t.TextUnitEffect, t.AnimateTextInReverse, t.AnimateBackground}),
                  c.fields);
    }
    // A current record whose body holds two of the four bytes fails and
    // takes nothing of the next record's bytes.
    a->GetPDAnimationSettingsStru().AdditionalAnimation.TextEffect = {3, 1, 1, 0};
    text.SetPDDocument(m_pDoc.get());
    std::vector<uint8_t> cut = PDTestWriteObject(text, PD_POLICY_CURRENT);
    // The record has 5 header bytes and 4 data bytes; its size drops from 9 to 7 and so covers
    // only the first two data bytes.
    cut[3] = static_cast<uint8_t>(cut.size() - 2);
    // The data bytes become 03 01 EE EE 01 00. The size of 7 ends after 03 01, so the EE bytes
    // stand where the next record would begin.
    cut.insert(cut.end() - 2, {0xEE, 0xEE});
    CPDMemArchive next;
    next.Write(cut.data(), static_cast<DWORD>(cut.size()));
    next.Seek(PDSEEK_BEGIN, 0);
    EXPECT_FALSE(text.SerializeFromArchive(next, PD_POLICY_CURRENT, nullptr));
    EXPECT_NE(a->GetPDAnimationSettingsStru().AdditionalAnimation.TextEffect.AnimateTextInReverse, 0xEE);
}

}  // namespace
