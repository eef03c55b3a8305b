// String objects, font descriptors, fonts and font descriptions: record
// bodies in both layouts and by document version, size-field widths, the
// tails of the current layout, glyph subsets and their operations.
#include "base/tests/OXTestSupport.h"
#include "docshare/common/pdcommon/PDConvert.h"
#include "docshare/model/PDDocument.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/object/PDStringObject.h"
#include "docshare/model/PDText.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/PDWbPageHeader.h"
#include "docshare/model/tests/PDModelDoubles.h"
#include "docshare/object/tests/ObjectTestUtil.h"
#include "testing/CmAllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using object_test::OpenSparseFile;

namespace {

using RecordBytes = std::vector<uint8_t>;

class PDStringObjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PDTestUseHome();
        LoadIconv();
    }

    // A string of the document whose text "old" has been taken.
    void TakeOldText(CPDStringObject& s)
    {
        s.SetPDDocument(m_pDoc.get());
        s.SetPDStringObjectStru({0, 3});
        s.SetPDStringObjectExtraData("old", 0, 3);
        ASSERT_NE(s.GetPDString(), nullptr);
    }

    template <typename T>
    std::unique_ptr<T> ReadBack(CPDDocument& oDoc, CPDIDObject& o, uint8_t nPolicy, RecordBytes* pRecord = nullptr)
    {
        std::unique_ptr<CPDIDObject> p(PDTestReadBack(oDoc, o, nPolicy, pRecord));
        EXPECT_NE(p, nullptr);
        EXPECT_NE(dynamic_cast<T*>(p.get()), nullptr);
        return std::unique_ptr<T>(dynamic_cast<T*>(p.release()));
    }

    std::unique_ptr<CPDDocument> m_pDoc{PDTestNewDocument(14)};
};

CPDWordArray Codes(std::initializer_list<uint16_t> codes)
{
    CPDWordArray a;
    for (uint16_t c : codes)
        a.Add(c);
    return a;
}

std::vector<uint16_t> Held(const CPDWordArray& a)
{
    std::vector<uint16_t> v;
    for (int i = 0; i < a.GetCount(); ++i)
        v.push_back(a[i]);
    return v;
}

TEST_F(PDStringObjectTest, StringWidthsAndRoundTrips)
{
    struct Case {
        uint8_t unicode;
        uint32_t count;
        uint8_t width;
    } const kCases[] = {{0, 199, 1}, {0, 200, 2}, {1, 99, 1}, {1, 100, 2}, {0, 4999, 2}, {0, 5000, 4}, {1, 3, 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.count);
        CPDStringObject s;
        s.SetPDDocument(m_pDoc.get());
        s.SetPDStringObjectStru({c.unicode, c.count});
        std::vector<uint8_t> chars((c.unicode ? 2 : 1) * c.count);
        for (size_t i = 0; i < chars.size(); ++i)
            chars[i] = (c.unicode && i % 2) ? 0 : static_cast<uint8_t>('a' + i % 26);
        s.SetPDStringObjectExtraData(chars.data(), c.unicode, c.count);
        EXPECT_EQ(s.GetSizeWidth(), c.width);
        EXPECT_EQ(s.GetSerializeSize(), chars.size() + (c.unicode ? 2 : 1) + 20);
        const RecordBytes record = PDTestWriteObject(s, PD_POLICY_CURRENT);
        EXPECT_EQ((record[1] & 3) + 1, c.width == 4 ? 4 : c.width);
        for (uint8_t nPolicy : {PD_POLICY_CURRENT, PD_POLICY_EARLY}) {
            auto p = ReadBack<CPDStringObject>(*m_pDoc, s, nPolicy);
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(p->Compare(&s));
        }
    }
    // "Hi" in UTF-16: characters and terminator after Unicode and Count.
    CPDStringObject hi;
    hi.SetPDDocument(m_pDoc.get());
    hi.SetPDStringObjectStru({1, 2});
    const uint16_t units[] = {u'H', u'i'};
    hi.SetPDStringObjectExtraData(units, 1, 2);
    const RecordBytes record = PDTestWriteObject(hi, PD_POLICY_CURRENT);
    EXPECT_EQ(RecordBytes(record.end() - 11, record.end()), (RecordBytes{1, 2, 0, 0, 0, 'H', 0, 'i', 0, 0, 0}));
    EXPECT_EQ(std::wstring(hi.GetPDString()), L"Hi");

    // Count 0: five body bytes, no buffer, no text.
    CPDStringObject empty;
    empty.SetPDDocument(m_pDoc.get());
    RecordBytes emptyRecord;
    auto p = ReadBack<CPDStringObject>(*m_pDoc, empty, PD_POLICY_CURRENT, &emptyRecord);
    EXPECT_EQ(emptyRecord.size(), 5u + 5u);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetStringData(), nullptr);
    EXPECT_EQ(p->GetPDString(), nullptr);
    EXPECT_FALSE(p->Compare(&hi));

    // 8-bit text converts through the code page.
    CPDStringObject narrow;
    narrow.SetPDStringObjectStru({0, 3});
    narrow.SetPDStringObjectExtraData("abc", 0, 3);
    EXPECT_EQ(std::wstring(narrow.GetPDString()), L"abc");
}

// The wide text taken from a string is not kept over data given or read
// after it, at the same count.
TEST_F(PDStringObjectTest, ATextTakenBeforeFollowsDataGivenOrReadAfterIt)
{
    CPDStringObject xyz;
    xyz.SetPDDocument(m_pDoc.get());
    xyz.SetPDStringObjectStru({0, 3});
    xyz.SetPDStringObjectExtraData("xyz", 0, 3);
    RecordBytes record = PDTestWriteObject(xyz, PD_POLICY_CURRENT);
    const struct Case {
        const char* name;
        std::function<bool(CPDStringObject&)> renew;
    } kCases[] = {
        {"data given", [](CPDStringObject& s) { s.SetPDStringObjectExtraData("xyz", 0, 3); return true; }},
        {"record read",
         [&](CPDStringObject& s) {
             CPDMemArchive in(record.data(), DWORD(record.size()), 0);
             return s.SerializeFromArchive(in, PD_POLICY_CURRENT, nullptr);
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CPDStringObject s;
        ASSERT_NO_FATAL_FAILURE(TakeOldText(s));
        ASSERT_TRUE(c.renew(s));
        ASSERT_NE(s.GetPDString(), nullptr);
        EXPECT_STREQ(s.GetPDString(), L"xyz");
    }
}

// A string or font whose count claims more than its record holds is
// refused before room is made for the claim.
TEST_F(PDStringObjectTest, StringCountBeyondTheRecordIsRefused)
{
    struct Case {
        const char* name;
        RecordBytes record;
    } const kCases[] = {
        // Count claims 1000 UTF-16 characters in a 16-byte record.
        {"string", {5, 0, 48, 16, 1, 1, 0xE8, 0x03, 0, 0, 'a', 0, 'b', 0, 0, 0}},
        // Size claims 1000 font bytes in a 17-byte record (descriptor 0).
        {"font", {5, 0, 37, 17, 1, 0xE8, 0x03, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RecordBytes record = c.record;
        CPDMemArchive ar(record.data(), DWORD(record.size()), 0);
        CPDStringObject s;
        CPDFont f;
        CPDIDObject& o = c.record[2] == 48 ? static_cast<CPDIDObject&>(s) : f;
        o.SetPDDocument(m_pDoc.get());
        EXPECT_FALSE(o.SerializeFromArchive(ar, PD_POLICY_CURRENT, nullptr));
        EXPECT_EQ(s.GetStringData(), nullptr);
        EXPECT_EQ(f.GetFontData(), nullptr);
    }
}

TEST_F(PDStringObjectTest, BodiesEndingInsideTheCoreAreNotRead)
{
    CPDStringObject string;
    CPDFont font;
    CPDFontDescriptor descriptor;
    CPDFontDesc description;
    CPDText text;
    struct Case {
        const char* name;
        CPDIDObject& object;
    } const kCases[] = {
        {"string object", string}, {"font", font},      {"font descriptor", descriptor},
        {"font description", description}, {"text run", text},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        c.object.SetPDDocument(m_pDoc.get());
        RecordBytes record = PDTestWriteObject(c.object, PD_POLICY_CURRENT);
        // One byte of the body is left; the size field (one or two bytes) says so.
        const unsigned nSizeWidth = (record[1] & 3) + 1u;
        ASSERT_LE(nSizeWidth, 2u);
        record.resize(record[0] + 1u);
        record[3] = uint8_t(record.size());
        if (nSizeWidth == 2)
            record[4] = 0;
        CPDMemArchive ar(record.data(), DWORD(record.size()), 0);
        std::unique_ptr<CPDIDObject> p(m_pDoc->CreateObjectFromArchive(ar, PD_POLICY_CURRENT, nullptr));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetObjectType(), c.object.GetObjectType());
        EXPECT_FALSE(p->SerializeFromArchive(ar, PD_POLICY_CURRENT, nullptr));
    }
}

TEST_F(PDStringObjectTest, TextsFollowTheirDataAndStayInTheirBuffers)
{
    struct Case {
        const char* name;
        tagPDStringObject stru;
        const char* data;
        uint32_t chars;
        const wchar_t* text;  // null: no text
        // The characters written for Count: those held, zeros past them.
        RecordBytes stored;
    } const kCases[] = {
        {"count within the data", {0, 2}, "xy", 2, L"xy", {'x', 'y', 0}},
        {"count past the data", {0, 5}, "ab", 2, L"ab", {'a', 'b', 0, 0, 0, 0}},
        {"count without data", {0, 3}, nullptr, 0, nullptr, {0, 0, 0, 0}},
        {"null data of three characters", {0, 3}, nullptr, 3, nullptr, {0, 0, 0, 0}},
        {"UTF-16 count past the data", {1, 4}, "h\0i\0", 2, L"hi", {'h', 0, 'i', 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CPDStringObject s;
        s.SetPDDocument(m_pDoc.get());
        // A text taken before is not kept over the new data.
        s.SetPDStringObjectStru({0, 3});
        s.SetPDStringObjectExtraData("old", 0, 3);
        ASSERT_NE(s.GetPDString(), nullptr);
        s.SetPDStringObjectStru(c.stru);
        s.SetPDStringObjectExtraData(c.data, c.stru.Unicode, c.chars);
        const RecordBytes record = PDTestWriteObject(s, PD_POLICY_CURRENT);
        ASSERT_GE(record.size(), c.stored.size());
        EXPECT_EQ(RecordBytes(record.end() - c.stored.size(), record.end()), c.stored);
        const wchar_t* text = s.GetPDString();
        if (!c.text) {
            EXPECT_EQ(text, nullptr);
            continue;
        }
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, c.text);
    }

    // A font description is never the same font as no font description.
    CPDFontDesc arial;
    arial.SetFaceName(L"Arial");
    EXPECT_FALSE(arial.IsSameFont(nullptr));
    EXPECT_TRUE(arial.IsSameFont(&arial));

    // A face name stored without its closing zero reads as the bytes stored.
    CPDFontDesc named;
    named.SetPDDocument(m_pDoc.get());
    named.SetFaceName(L"Arial");
    RecordBytes bytes = PDTestWriteObject(named, PD_POLICY_CURRENT);
    const uint8_t kArial[] = {6, 'A', 'r', 'i', 'a', 'l', 0};
    const auto it = std::search(bytes.begin(), bytes.end(), std::begin(kArial), std::end(kArial));
    ASSERT_NE(it, bytes.end());
    it[6] = 'X';
    std::unique_ptr<CPDFontDesc> pNamed(
        dynamic_cast<CPDFontDesc*>(PDTestReadObject(*m_pDoc, bytes, PD_POLICY_CURRENT)));
    ASSERT_NE(pNamed, nullptr);
    EXPECT_STREQ(pNamed->GetFaceName(), "ArialX");

    // A font's size field names the bytes written behind it, not the size held.
    CPDFont f;
    f.SetPDDocument(m_pDoc.get());
    f.SetPDFontStru({100, 7});
    const RecordBytes record = PDTestWriteObject(f, PD_POLICY_EARLY);
    EXPECT_EQ(RecordBytes(record.end() - 8, record.end()), (RecordBytes{0, 0, 0, 0, 7, 0, 0, 0}));

    // A glyph subset of every 16-bit code is written as its first 65535.
    CPDFontDesc all, first;
    for (CPDFontDesc* pDesc : {&all, &first}) {
        pDesc->SetPDDocument(m_pDoc.get());
        pDesc->SetPDFontDescStru({{}, 400, 0, 0});
    }
    for (uint32_t code = 0; code <= 0xFFFF; ++code) {
        all.GetSubset().Add(static_cast<uint16_t>(code));
        if (code < 0xFFFF)
            first.GetSubset().Add(static_cast<uint16_t>(code));
    }
    EXPECT_EQ(PDTestWriteObject(all, PD_POLICY_CURRENT), PDTestWriteObject(first, PD_POLICY_CURRENT));
}

TEST_F(PDStringObjectTest, FontDescriptorTailsAndVersions)
{
    tagPDFontDescriptor stru = {10, -3, 12, 1, 2, 6, 7, 9, 700, 1, 900, 0, 12, 0, -1};
    CPDFontDescriptor d;
    d.SetPDDocument(m_pDoc.get());
    d.SetPDFontDescriptorStru(stru);
    EXPECT_EQ(d.GetSerializeSize(), 52u);
    const RecordBytes record = PDTestWriteObject(d, PD_POLICY_CURRENT);
    EXPECT_EQ(record.size(), 5u + 28u + 5u);
    std::unique_ptr<CPDFontDescriptor> p(
        dynamic_cast<CPDFontDescriptor*>(PDTestReadObject(*m_pDoc, record, PD_POLICY_CURRENT)));
    ASSERT_NE(p, nullptr);
    // FontName 0 reads as the alias.
    EXPECT_EQ(p->GetPDFontDescriptorStru().FontName, 12u);

    // Body cut to the core, then to the core and one byte.
    for (size_t nTail : {size_t(0), size_t(1), size_t(3)}) {
        SCOPED_TRACE(nTail);
        stru.FontName = 4;
        stru.cGlyphIndex = 9;
        stru.ShadowID = 77;
        d.SetPDFontDescriptorStru(stru);
        RecordBytes r = PDTestWriteObject(d, PD_POLICY_CURRENT);
        r.resize(5 + 28 + nTail);
        r[3] = static_cast<uint8_t>(r.size());
        CPDMemArchive ar(r.data(), DWORD(r.size()), 0);
        CPDFontDescriptor back;
        back.SetPDDocument(m_pDoc.get());
        ASSERT_TRUE(back.SerializeFromArchive(ar, PD_POLICY_CURRENT, nullptr));
        EXPECT_EQ(back.GetPDFontDescriptorStru().cGlyphIndex, nTail ? 9 : 0);
        EXPECT_EQ(back.GetPDFontDescriptorStru().ShadowID, -1);
        EXPECT_EQ(ar.Tell(), int32_t(r.size()));
    }

    // Version 4 has no RealAveCharWidth on either side.
    std::unique_ptr<CPDDocument> pOld(PDTestNewDocument(4));
    CPDFontDescriptor old;
    old.SetPDDocument(pOld.get());
    stru.RealAveCharWidth = 0;
    old.SetPDFontDescriptorStru(stru);
    RecordBytes oldRecord;
    auto q = ReadBack<CPDFontDescriptor>(*pOld, old, PD_POLICY_DOCUMENT, &oldRecord);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(oldRecord.size(), 26u + 4u);  // early header of type, flag, size, id
    EXPECT_EQ(q->GetPDFontDescriptorStru().Orientation, 900);
    std::unique_ptr<CPDFontDescriptor> pClone(d.Clone());
    EXPECT_TRUE(pClone->Compare(&d));
}

TEST_F(PDStringObjectTest, FontDataRoundTrip)
{
    CPDFont f;
    f.SetPDDocument(m_pDoc.get());
    const unsigned char data[] = {1, 2, 3, 4, 5};
    f.SetPDFontStru({5, 0x40001});
    f.SetPDFontExtraData(data, 5);
    EXPECT_EQ(f.GetSizeWidth(), 2);
    EXPECT_EQ(f.GetSerializeSize(), 25u);
    for (uint8_t nPolicy : {PD_POLICY_CURRENT, PD_POLICY_EARLY}) {
        auto p = ReadBack<CPDFont>(*m_pDoc, f, nPolicy);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->Compare(&f));
    }
}

// Characters or font bytes that a file archive holds past 2 GiB find no
// room and are passed over forward whole, to where the next record starts.
TEST_F(PDStringObjectTest, BodiesPastTwoGigabytesWithoutRoomArePassedOver)
{
    const std::string path = OXTestHome() + "/sparse_bodies.bin";
    constexpr off_t kFileSize = off_t(3) << 30;
    CPDStringObject text;
    CPDFont font;
    struct Case {
        const char* name;
        CPDCoreObject* pObject;
        uint32_t nAfter;
    } const kCases[] = {
        {"characters", &text, 5 + 0xA0000000u + 1},
        {"font bytes", &font, 8 + 0xA0000000u},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CPDFileArchive ar;
        ASSERT_TRUE(OpenSparseFile(ar, path, kFileSize));
        // A one-byte string of that many characters, or a font of that many bytes.
        if (c.pObject == &text)
            ar << uint8_t(0) << 0xA0000000u;
        else
            ar << 0xA0000000u << 0x40001u;
        ar.Seek(PDSEEK_BEGIN, 0);
        c.pObject->SetPDDocument(m_pDoc.get());
        EXPECT_TRUE(c.pObject->ReadCoreData_Early(ar));
        EXPECT_EQ(static_cast<uint32_t>(ar.Tell()), c.nAfter);
    }
    EXPECT_EQ(text.GetStringData(), nullptr);
    std::remove(path.c_str());
}

TEST_F(PDStringObjectTest, FontDescriptionBodiesAndSubsets)
{
    CPDFontDesc d;
    d.SetPDDocument(m_pDoc.get());
    // The early layout has no glyph-index mode: 0 survives both.
    d.SetPDFontDescStru({{}, 400, 134, 0});
    d.SetFaceName(L"Arial");
    d.AddSubset(Codes({5, 5, 7}));
    EXPECT_EQ(Held(d.GetSubset()), (std::vector<uint16_t>{0, 5, 7}));
    EXPECT_EQ(d.GetFaceNameBufferSize(), 6);
    EXPECT_EQ(d.GetSerializeSize(), 6u + 10u + 36u + 12u);
    for (uint8_t nPolicy : {PD_POLICY_CURRENT, PD_POLICY_EARLY}) {
        auto p = ReadBack<CPDFontDesc>(*m_pDoc, d, nPolicy);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->Compare(&d));
        EXPECT_EQ(p->GetFaceNameW(), PDUTF16String(L"Arial"));
    }
    d.SetPDFontDescStru({{}, 400, 134, 1});
    auto g = ReadBack<CPDFontDesc>(*m_pDoc, d, PD_POLICY_CURRENT);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetPDFontDescStru().cGlyphIndex, 1);
    // The wide face name behind the 8-bit one ("Arial": a count of 5, then
    // 10 bytes): taken only when its count and units are in the body; a
    // count of 0 in the body names an empty one.
    const RecordBytes whole = PDTestWriteObject(d, PD_POLICY_CURRENT);
    ASSERT_EQ(whole[1] & 3, 1);  // a 2-byte size field
    const size_t nCountAt = whole.size() - 14;
    ASSERT_EQ(whole[nCountAt], 5);
    struct Tail {
        const char* name;
        size_t nKept;     // bytes of the record kept
        int nCountByte;   // the count's first byte set to this, when >= 0
        const wchar_t* face;
    } const kTails[] = {
        {"units cut by one", whole.size() - 2, -1, L"Arial"},
        {"count whole, no units", nCountAt + 4, -1, L"Arial"},
        {"one zero byte of a count", nCountAt + 1, 0, L"Arial"},
        {"three bytes of a count", nCountAt + 3, -1, L"Arial"},
        {"count 0", nCountAt + 4, 0, L""},
    };
    for (const Tail& t : kTails) {
        SCOPED_TRACE(t.name);
        RecordBytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(t.nKept));
        if (t.nCountByte >= 0) {
            cut[nCountAt] = static_cast<uint8_t>(t.nCountByte);
            if (t.nKept >= nCountAt + 2)
                cut[nCountAt + 1] = 0;
        }
        cut[3] = static_cast<uint8_t>(cut.size());
        cut[4] = static_cast<uint8_t>(cut.size() >> 8);
        std::unique_ptr<CPDFontDesc> c(dynamic_cast<CPDFontDesc*>(PDTestReadObject(*m_pDoc, cut, PD_POLICY_CURRENT)));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->GetFaceNameW(), PDUTF16String(t.face));
    }

    // A stored subset 0, 5, 5, 7 reads as 0, 5, 7.
    CPDFontDesc repeated;
    repeated.SetPDDocument(m_pDoc.get());
    repeated.SetSubset(Codes({0, 5, 5, 7}));
    EXPECT_EQ(repeated.GetSubset().GetCount(), 4);
    std::unique_ptr<CPDFontDesc> r(dynamic_cast<CPDFontDesc*>(
        PDTestReadObject(*m_pDoc, PDTestWriteObject(repeated, PD_POLICY_CURRENT), PD_POLICY_CURRENT)));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Held(r->GetSubset()), (std::vector<uint16_t>{0, 5, 7}));
    // A subset count of 200 codes where the body holds 15 bytes behind it
    // (the glyph-index mode and the wide name) is refused.
    RecordBytes longSubset = whole;
    const size_t nSubsetAt = nCountAt - 9;
    ASSERT_EQ(longSubset[nSubsetAt], 3);
    longSubset[nSubsetAt] = 200;
    std::unique_ptr<CPDIDObject> pLong(PDTestReadObject(*m_pDoc, longSubset, PD_POLICY_CURRENT));
    EXPECT_EQ(nullptr, dynamic_cast<CPDFontDesc*>(pLong.get()));

    // Version 6 documents carry the second subset.
    std::unique_ptr<CPDDocument> pOld(PDTestNewDocument(6));
    CPDFontDesc old;
    old.SetPDDocument(pOld.get());
    old.GetSubset2().Add(3);
    auto o = ReadBack<CPDFontDesc>(*pOld, old, PD_POLICY_DOCUMENT);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(Held(o->GetSubset2()), (std::vector<uint16_t>{0, 3}));

    // A face name longer than the one-byte size is cut.
    CPDFontDesc longName;
    longName.SetFaceName(std::wstring(300, L'x').c_str());
    EXPECT_EQ(longName.GetFaceNameBufferSize(), 255);
}

// A font description read while memory runs out at any point is read or
// refused; nothing escapes the read as an exception.
TEST_F(PDStringObjectTest, AFontDescriptionReadWithoutMemoryDoesNotThrow)
{
    CPDFontDesc d;
    d.SetPDDocument(m_pDoc.get());
    d.SetPDFontDescStru({{}, 400, 0, 0});
    d.SetFaceName(L"A face name longer than a short string");
    const RecordBytes record = PDTestWriteObject(d, PD_POLICY_CURRENT);
    CmFailingSweep sweep;
    for (int64_t k = 0; k < 500 && !sweep.bComplete; ++k) {
        SCOPED_TRACE(k);
        CPDFontDesc back;
        back.SetPDDocument(m_pDoc.get());
        RecordBytes copy(record);
        CPDMemArchive ar(copy.data(), static_cast<DWORD>(copy.size()), 0);
        bool bRead = false;
        sweep.Run(true, k, [&] { bRead = back.SerializeFromArchive(ar, PD_POLICY_CURRENT, nullptr); });
        ASSERT_FALSE(sweep.bThrown);
        // A wide name that found no memory is none, never a part of one.
        if (bRead && (sweep.bComplete || !back.GetFaceNameW().empty())) {
            EXPECT_EQ(back.GetFaceNameW(), d.GetFaceNameW());
        }
    }
    EXPECT_TRUE(sweep.bComplete);
}

TEST_F(PDStringObjectTest, SubsetOperations)
{
    CPDFontDesc a;
    CPDFontDesc b;
    a.SetSubset(Codes({0, 3}));
    b.SetSubset(Codes({0, 3, 9, 4}));
    CPDWordArray exclude;
    EXPECT_EQ(a.GetExcludeSubset(&b, exclude), 1);
    EXPECT_EQ(Held(exclude), (std::vector<uint16_t>{0, 9, 4}));
    EXPECT_TRUE(a.IsSubsetOf(&b));
    EXPECT_FALSE(b.IsSubsetOf(&a));
    EXPECT_TRUE(a.MergeSubset(&b));
    EXPECT_EQ(Held(a.GetSubset()), (std::vector<uint16_t>{0, 3, 9, 4}));

    CPDFontDesc zero;
    CPDFontDesc zeroToo;
    EXPECT_TRUE(zero.IsSubsetOf(&zeroToo));
    zeroToo.SetPDFontDescStru({{}, 700, 0, 0});
    EXPECT_FALSE(zero.IsSubsetOf(&zeroToo));
    EXPECT_FALSE(zero.MergeSubset(&zeroToo));
    EXPECT_EQ(zero.GetExcludeSubset(&zeroToo, exclude), 0);
}

TEST_F(PDStringObjectTest, FontReferencedOnThePage)
{
    // The description is a global object: the document's sharing table 6
    // holds it.
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    CPDWbPage page(pDoc.get());
    CPDWbPageHeader& header = *page.GetPDPageHeader();
    auto* pDesc = new CPDFontDesc;
    pDesc->SetObjectID((6u << 18) | 1 | 0x80000000u);
    auto* pTable = new CPDObjectTable;
    pTable->SetDocument(pDoc.get());
    pTable->SetObjectSet(PD_OBJSET_SHARING);
    pTable->SetObjectTableID(6);
    pTable->AddObject(pDesc);
    pDoc->AddSharingObjectTable(pTable);
    CPDFont f;
    f.SetPDFontStru({0, pDesc->GetObjectID()});

    // Only glyph 0: never referenced.
    EXPECT_FALSE(f.IsFontReferenced(Codes({0, 1}), &page));
    pDesc->AddSubset(Codes({8, 9}));
    EXPECT_FALSE(f.IsFontReferenced(Codes({}), &page));
    EXPECT_FALSE(f.IsFontReferenced(Codes({0, 1}), &page));
    EXPECT_FALSE(f.IsFontReferenced(Codes({9}), nullptr)) << "no page to look in";
    EXPECT_EQ(header.GetRefSharingObjectTableIDCount(), 0);
    EXPECT_TRUE(f.IsFontReferenced(Codes({9}), &page));
    ASSERT_EQ(header.GetRefSharingObjectTableIDCount(), 1);
    EXPECT_EQ(header.GetRefSharingObjectTableIDAt(0), 6);
}

}  // namespace
