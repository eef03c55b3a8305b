// Record framing: header layouts and id widths, the wide type, size patching
// and widening, extra header and body bytes carried through, the size checks
// of readers, object ids and objects without a document.
#include "base/tests/OXTestSupport.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDDrawOp.h"
#include "docshare/object/PDObject.h"
#include "docshare/object/PDResource.h"
#include "docshare/model/tests/PDModelDoubles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

class PDObjectTest : public ::testing::Test {
protected:
    void SetUp() override { PDTestUseHome(); }
    std::unique_ptr<CPDDocument> m_pDoc{PDTestNewDocument(14)};
};

// An object whose early record is its header alone.
class CEarlyHeaderObject : public CPDIDObject {
public:
    bool Do_Read_Early(CPDArchive& ar) override { return ReadEarlyHeaderRecord(ar); }
    bool Do_Write_Early(CPDArchive& ar) override { return WriteEarlyHeaderRecord(ar); }
};

// A bodiless object of the type and id, written in the layout.
Bytes WriteBare(CPDDocument& oDoc, uint16_t nType, uint32_t nID, uint8_t nPolicy)
{
    CEarlyHeaderObject o;
    o.SetPDDocument(&oDoc);
    o.SetObjectType(nType);
    o.SetObjectID(nID);
    return PDTestWriteObject(o, nPolicy);
}

TEST_F(PDObjectTest, IdWidthsFollowTheValue)
{
    struct Case {
        const char* name;
        uint32_t id;
        Bytes record;
    } const kCases[] = {
        // HeaderSize, Flag (id width code in bits 2-3), type, size, id.
        {"255", 255, {0x05, 0x00, 0x06, 0x05, 0xFF}},
        {"256", 256, {0x06, 0x04, 0x06, 0x06, 0x00, 0x01}},
        // Three bytes: the low byte, then the next two.
        {"0x10000", 0x10000, {0x07, 0x08, 0x06, 0x07, 0x00, 0x00, 0x01}},
        {"0x1000000", 0x1000000, {0x08, 0x0C, 0x06, 0x08, 0x00, 0x00, 0x00, 0x01}},
        {"0x123456", 0x123456, {0x07, 0x08, 0x06, 0x07, 0x56, 0x34, 0x12}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Bytes record = WriteBare(*m_pDoc, 6, c.id, PD_POLICY_CURRENT);
        EXPECT_EQ(record, c.record);
        std::vector<uint8_t> copy(record);
        CPDMemArchive ar(copy.data(), static_cast<DWORD>(copy.size()), 0);
        CPDIDObject o;
        o.SetPDDocument(m_pDoc.get());
        ASSERT_TRUE(o.SerializeFromArchive(ar, PD_POLICY_CURRENT, nullptr));
        EXPECT_EQ(o.GetObjectID(), c.id);
        EXPECT_EQ(ar.Tell(), static_cast<int32_t>(record.size()));
    }
}

TEST_F(PDObjectTest, WideTypeTakesTwoBytesInTheCurrentLayoutAndZeroInTheEarlyOne)
{
    EXPECT_EQ(WriteBare(*m_pDoc, 300, 1, PD_POLICY_CURRENT), (Bytes{0x06, 0x10, 0x2C, 0x01, 0x06, 0x01}));
    EXPECT_EQ(WriteBare(*m_pDoc, 300, 1, PD_POLICY_EARLY), (Bytes{0x00, 0x00, 0x04, 0x01}));
    // The document's version picks the layout under policy 1.
    std::unique_ptr<CPDDocument> pEarly(PDTestNewDocument(13));
    EXPECT_EQ(WriteBare(*pEarly, 6, 1, PD_POLICY_DOCUMENT), (Bytes{0x06, 0x00, 0x04, 0x01}));
    EXPECT_EQ(WriteBare(*m_pDoc, 6, 1, PD_POLICY_DOCUMENT), (Bytes{0x05, 0x00, 0x06, 0x05, 0x01}));
}

// Without an early form of its own an object writes and reads nothing of
// the early layout; the current layout still gives it its header.
TEST_F(PDObjectTest, EarlyLayoutOfAnObjectWithoutOneIsEmpty)
{
    CPDIDObject o;
    o.SetPDDocument(m_pDoc.get());
    o.SetObjectType(6);
    o.SetObjectID(1);
    CPDMemArchive out;
    EXPECT_TRUE(o.SerializeToArchive(out, PD_POLICY_EARLY));
    EXPECT_EQ(out.GetArchiveSize(), 0);
    Bytes record = {0x06, 0x00, 0x04, 0x01};
    CPDMemArchive in(record.data(), DWORD(record.size()), 0);
    EXPECT_TRUE(o.SerializeFromArchive(in, PD_POLICY_EARLY, nullptr));
    EXPECT_EQ(in.Tell(), 0);
}

// A header read with a 1-byte type that is given a type above 255 is
// written with the wide-type bit and both type bytes, not a cut type.
TEST_F(PDObjectTest, TypeGivenAboveTheReadWidthIsWrittenWhole)
{
    Bytes record = {0x05, 0x00, 0x06, 0x05, 0x01};
    CPDMemArchive in(record.data(), DWORD(record.size()), 0);
    CPDObjectHeader header;
    ASSERT_TRUE(header.SerializeFromArchive(in, *m_pDoc));
    header.Set_ObjectType(300);
    CPDMemArchive out;
    ASSERT_TRUE(header.SerializeToArchive(out, m_pDoc.get()));
    Bytes written = PDTestBytes(out);
    EXPECT_EQ(written, (Bytes{0x06, 0x10, 0x2C, 0x01, 0x05, 0x01}));
    CPDMemArchive again(written.data(), DWORD(written.size()), 0);
    CPDObjectHeader back;
    ASSERT_TRUE(back.SerializeFromArchive(again, *m_pDoc));
    EXPECT_EQ(back.Get_ObjectType(), 300);
}

TEST_F(PDObjectTest, NullObjectIsItsHeader)
{
    CPDNullObject o;
    o.SetPDDocument(m_pDoc.get());
    EXPECT_EQ(PDTestWriteObject(o, PD_POLICY_CURRENT), (Bytes{0x08, 0x0C, 0x00, 0x08, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_TRUE(PDTestWriteObject(o, PD_POLICY_EARLY).empty());
    EXPECT_EQ(o.GetSerializeSize(), 12u);
}

TEST_F(PDObjectTest, ExtraHeaderAndBodyBytesSurviveReadAndWrite)
{
    // A clip record whose header is 2 bytes longer than its fields and whose
    // body runs 5 bytes past what the clip reads.
    const Bytes record = {0x07, 0x00, 0x06, 0x11, 0x05, 0xE1, 0xE2,  // header + 2 extra bytes
                          0x03, 0x09, 0x00, 0x00, 0x00,              // action 3, region 9
                          0xB1, 0xB2, 0xB3, 0xB4, 0xB5};             // 5 extra body bytes
    std::unique_ptr<CPDIDObject> p(PDTestReadObject(*m_pDoc, record, PD_POLICY_CURRENT));
    ASSERT_NE(p, nullptr);
    auto* pClip = dynamic_cast<CPDClip*>(p.get());
    ASSERT_NE(pClip, nullptr);
    EXPECT_EQ(pClip->GetPDClipStru().Action, 3);
    EXPECT_EQ(pClip->GetPDClipStru().Region, 9u);
    EXPECT_EQ(pClip->GetObjectHeader().m_nAuxHeaderDataSize, 2);
    EXPECT_EQ(PDTestWriteObject(*p, PD_POLICY_CURRENT), record);
    // A copy of the header starts without stored bytes of its own; so does
    // a header assigned from it.
    const CPDObjectHeader& read = pClip->GetObjectHeader();
    ASSERT_NE(read.m_nAuxObjectDataID, PD_NO_OBJECT);
    CPDObjectHeader copy(read);
    EXPECT_EQ(copy.m_nAuxObjectDataID, PD_NO_OBJECT);
    EXPECT_EQ(copy.Get_ObjectSize(), read.Get_ObjectSize());
    CPDObjectHeader assigned;
    assigned.m_nAuxObjectDataID = 0;
    assigned = read;
    EXPECT_EQ(assigned.m_nAuxObjectDataID, PD_NO_OBJECT);
    EXPECT_EQ(assigned.Get_ObjectSize(), read.Get_ObjectSize());
    EXPECT_EQ(PDTestWriteObject(*p, PD_POLICY_CURRENT), record);

    // An unknown record read with a 2-byte id field for id 5 is written with
    // that field again, byte for byte.
    const Bytes wideID = {0x06, 0x04, 0xC8, 0x08, 0x05, 0x00, 0xAB, 0xCD};
    std::unique_ptr<CPDIDObject> pUnknown(PDTestReadObject(*m_pDoc, wideID, PD_POLICY_CURRENT));
    ASSERT_NE(pUnknown, nullptr);
    EXPECT_EQ(pUnknown->GetObjectID(), 5u);
    EXPECT_EQ(PDTestWriteObject(*pUnknown, PD_POLICY_CURRENT), wideID);

    // An object without a writer of its own still places its header first:
    // the body it carried follows it instead of lying under it.
    Bytes carried = {0x05, 0x00, 0x06, 0x09, 0x01, 0xC1, 0xC2, 0xC3, 0xC4};
    CPDMemArchive carriedIn(carried.data(), DWORD(carried.size()), 0);
    CPDIDObject bare;
    bare.SetPDDocument(m_pDoc.get());
    ASSERT_TRUE(bare.SerializeFromArchive(carriedIn, PD_POLICY_CURRENT, nullptr));
    EXPECT_EQ(PDTestWriteObject(bare, PD_POLICY_CURRENT), carried);

    // A header written by its read size at an archive's end: the bytes
    // behind the fields are zeros and the header reads back at its size.
    CPDObjectHeader header;
    header.Set_ObjectHeaderSize(8);
    header.Set_ObjectType(6);
    header.Set_ObjectSize(8);
    header.Set_ObjectID(1);
    CPDMemArchive out;
    ASSERT_TRUE(header.WriteByReadSize(out, *m_pDoc));
    Bytes headerBytes = PDTestBytes(out);
    EXPECT_EQ(headerBytes, (Bytes{0x08, 0x00, 0x06, 0x08, 0x01, 0, 0, 0}));
    CPDMemArchive in(headerBytes.data(), DWORD(headerBytes.size()), 0);
    CPDObjectHeader back;
    ASSERT_TRUE(back.SerializeFromArchive(in, *m_pDoc));
    EXPECT_EQ(back.Get_ObjectHeaderSize(), 8);
    EXPECT_EQ(in.Tell(), 8);
}

// A sound record read with bytes behind its five is written back at that
// size: its own fields, then the bytes it carried.
TEST_F(PDObjectTest, SoundRecordIsWrittenAtItsReadSize)
{
    tagPDSoundEffect sound = {3, 0x01020304};
    CPDSoundEffect effect(sound);
    effect.SetPDDocument(m_pDoc.get());
    Bytes record = PDTestWriteObject(effect, PD_POLICY_CURRENT);
    const size_t nHeader = record[0];
    ASSERT_EQ(record.size(), nHeader + 5);
    ASSERT_EQ(record[3], record.size()) << "the 1-byte size field";
    record.insert(record.end(), {0xAA, 0xBB, 0xCC});
    record[3] = static_cast<uint8_t>(record.size());

    tagPDSoundEffect readSound = {};
    CPDSoundEffect readBack(readSound);
    readBack.SetPDDocument(m_pDoc.get());
    CPDMemArchive in(record.data(), DWORD(record.size()), 0);
    ASSERT_TRUE(readBack.SerializeFromArchive(in, PD_POLICY_CURRENT, nullptr));
    EXPECT_EQ(readSound.Sound, 0x01020304u);
    CPDMemArchive out;
    EXPECT_EQ(readBack.WriteByReadSize(out), 1);
    EXPECT_EQ(PDTestBytes(out), record);

    tagPDSoundEffect loose = {};
    CPDSoundEffect noDocument(loose);
    CPDMemArchive none;
    EXPECT_EQ(noDocument.WriteByReadSize(none), 0);
    EXPECT_EQ(none.GetArchiveSize(), 0);
}

TEST_F(PDObjectTest, SizeThatOutgrowsItsFieldWidensTheHeader)
{
    // A clip read with a 4-byte size field and 300 extra body bytes: the
    // clip writes a 1-byte placeholder, which cannot hold 311.
    Bytes record = {0x08, 0x03, 0x06, 0x00, 0x00, 0x00, 0x00, 0x07, 0x01, 0x02, 0x00, 0x00, 0x00};
    for (int i = 0; i < 300; ++i)
        record.push_back(static_cast<uint8_t>(i));
    const uint32_t nSize = static_cast<uint32_t>(record.size());
    record[3] = static_cast<uint8_t>(nSize);
    record[4] = static_cast<uint8_t>(nSize >> 8);
    std::unique_ptr<CPDIDObject> p(PDTestReadObject(*m_pDoc, record, PD_POLICY_CURRENT));
    ASSERT_NE(p, nullptr);

    const Bytes written = PDTestWriteObject(*p, PD_POLICY_CURRENT);
    ASSERT_EQ(written.size(), 6u + 5u + 300u);
    EXPECT_EQ(written[0], 6);            // header length
    EXPECT_EQ(written[1] & 0x03, 0x01);  // 2-byte size field
    EXPECT_EQ(written[3] | written[4] << 8, 311);
    EXPECT_TRUE(std::equal(record.begin() + 8, record.end(), written.begin() + 6));

    std::unique_ptr<CPDIDObject> again(PDTestReadObject(*m_pDoc, written, PD_POLICY_CURRENT));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(PDTestWriteObject(*again, PD_POLICY_CURRENT), written);
}

TEST_F(PDObjectTest, ReadersRefuseRecordsThatDoNotFit)
{
    struct Case {
        const char* name;
        Bytes record;
    } const kCases[] = {
        {"size below the header", {0x05, 0x00, 0x06, 0x03, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"header length below its fields", {0x03, 0x00, 0x06, 0x0A, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"header cut", {0x08, 0x0C, 0x06, 0x0A, 0x01}},
        {"size past the archive", {0x05, 0x03, 0x06, 0xFF, 0xFF, 0xFF, 0x7F, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"extra header bytes past the archive", {0x40, 0x00, 0x06, 0x0A, 0x01}},
        // A whole header with a 4-byte size 2 GiB past the archive's 13 bytes.
        {"whole header, size past the archive",
         {0x08, 0x03, 0x06, 0xFF, 0xFF, 0xFF, 0x7F, 0x01, 0x03, 0x09, 0x00, 0x00, 0x00}},
        // The size names the archive's end, which cuts the 2-byte id.
        {"id cut at the archive's end", {0x06, 0x04, 0x06, 0x05, 0x01}},
        {"header length past the archive's end, size at it", {0x40, 0x00, 0x06, 0x05, 0x01}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Bytes copy(c.record);
        CPDMemArchive ar(copy.data(), static_cast<DWORD>(copy.size()), 0);
        CPDClip clip;
        clip.SetPDDocument(m_pDoc.get());
        EXPECT_FALSE(clip.SerializeFromArchive(ar, PD_POLICY_CURRENT, nullptr));
        // An object without a body of its own is refused by the framing alone.
        ar.Seek(PDSEEK_BEGIN, 0);
        CPDIDObject bare;
        bare.SetPDDocument(m_pDoc.get());
        EXPECT_FALSE(bare.SerializeFromArchive(ar, PD_POLICY_CURRENT, nullptr));
        EXPECT_EQ(bare.m_nAuxObjectDataID, PD_NO_OBJECT);
    }
}

// A body reader that takes more than the record holds.
class CGreedyObject : public CPDIDObject {
public:
    using CPDIDObject::Do_Read;
    bool Do_Read(CPDArchive& ar, CPDDoc&, DWORD, IPDPageContext*) override
    {
        uint32_t n = 0;
        ar >> n;
        return true;
    }
};

TEST_F(PDObjectTest, BodyReaderThatOverrunsIsAbandonedAtTheRecordEnd)
{
    Bytes bytes = {0x05, 0x00, 0x06, 0x07, 0x01, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE};
    CPDMemArchive ar(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
    CGreedyObject o;
    o.SetPDDocument(m_pDoc.get());
    EXPECT_FALSE(o.SerializeFromArchive(ar, PD_POLICY_CURRENT, nullptr));
    EXPECT_EQ(ar.Tell(), 7);
}

// A reader that fails outright.
class CFailingObject : public CPDIDObject {
public:
    using CPDIDObject::Do_Read;
    bool Do_Read(CPDArchive&, CPDDoc&, DWORD, IPDPageContext*) override { return false; }
};

// A record that does not read is refused and the next one starts behind it;
// what the reader says of it goes to the module's debug log, which this
// build writes nowhere: the module trace does not grow.
TEST_F(PDObjectTest, FailuresAreRefusedWithoutATraceLine)
{
    const std::string before = PDTestModuleTrace();
    Bytes tooSmall = {0x05, 0x00, 0x06, 0x03, 0x01};
    CPDMemArchive a(tooSmall.data(), static_cast<DWORD>(tooSmall.size()), 0);
    CPDClip clip;
    clip.SetPDDocument(m_pDoc.get());
    EXPECT_FALSE(clip.SerializeFromArchive(a, PD_POLICY_CURRENT, nullptr));
    Bytes record = {0x05, 0x00, 0x06, 0x05, 0x01, 0xAA, 0xBB, 0xCC, 0xDD};
    CPDMemArchive b(record.data(), static_cast<DWORD>(record.size()), 0);
    CFailingObject failing;
    failing.SetPDDocument(m_pDoc.get());
    EXPECT_FALSE(failing.SerializeFromArchive(b, PD_POLICY_CURRENT, nullptr));
    CPDMemArchive c(record.data(), static_cast<DWORD>(record.size()), 0);
    CGreedyObject greedy;
    greedy.SetPDDocument(m_pDoc.get());
    EXPECT_FALSE(greedy.SerializeFromArchive(c, PD_POLICY_CURRENT, nullptr));
    // Both stop at the record's end by its size (5 bytes: a header alone).
    EXPECT_EQ(b.Tell(), 5);
    EXPECT_EQ(c.Tell(), 5);

    EXPECT_EQ(PDTestModuleTrace(), before);
}

// A writer that fails outright.
class CUnwritableObject : public CPDIDObject {
public:
    using CPDIDObject::Do_Write;
    bool Do_Write(CPDArchive&, CPDDoc&) override { return false; }
};

// A record is written only when its body writes and the archive takes it all.
TEST_F(PDObjectTest, RecordsTheArchiveDoesNotTakeAreNotWritten)
{
    CUnwritableObject failing;
    failing.SetPDDocument(m_pDoc.get());
    CPDMemArchive ar;
    EXPECT_FALSE(failing.SerializeToArchive(ar, PD_POLICY_CURRENT));

    const std::string path = OXTestHome() + "/read_only_record.bin";
    ASSERT_TRUE(OXTestWriteFile(path, "", 0));
    std::wstring wide(path.begin(), path.end());
    CPDFileArchive readOnly;
    ASSERT_TRUE(readOnly.OpenFile(wide.c_str(), 3, 1));
    CPDClip clip;
    clip.SetPDDocument(m_pDoc.get());
    EXPECT_FALSE(clip.SerializeToArchive(readOnly, PD_POLICY_CURRENT));
    CPDMemArchive fine;
    EXPECT_TRUE(clip.SerializeToArchive(fine, PD_POLICY_CURRENT));
}

// A header whose fields and carried bytes pass 255 bytes states the longest
// length its one byte holds.
TEST_F(PDObjectTest, HeaderLengthStopsAtTheLargestByte)
{
    struct Case {
        uint8_t extra;
        uint8_t length;
    } const kCases[] = {{0, 11}, {244, 255}, {245, 255}, {255, 255}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(int(c.extra));
        CPDObjectHeader header;
        header.Set_ObjectType(0x1234);
        header.Set_ObjectID(0x01020304);
        header.m_nAuxHeaderDataSize = c.extra;
        header.m_nAuxObjectDataID = c.extra ? 1 : PD_NO_OBJECT;
        EXPECT_EQ(c.length, header.SetHeaderFlag(3));
        header.m_nAuxObjectDataID = PD_NO_OBJECT;
    }
}

TEST_F(PDObjectTest, ObjectIdentifiers)
{
    CPDIDObject o;
    EXPECT_EQ(o.FormObjectID(3, 5, 1, 1), 0xC00C0005u);
    EXPECT_EQ(o.FormObjectID(3, 5, 0, 1), 0x000C0005u);
    EXPECT_EQ(o.FormObjectID(3, 5, 1, 0), 0x800C0005u);
    EXPECT_EQ(CPDIDObject::GetObjectTableIndex(0xC00C0005), 3u);
    EXPECT_EQ(CPDIDObject::GetObjectTableIndex(0x800C0005), 3u);
    EXPECT_EQ(CPDIDObject::GetObjectIndex(0xC00C0005), 5u);
    EXPECT_TRUE(CPDIDObject::IsLargeObject(0xC00C0005));
    EXPECT_FALSE(CPDIDObject::IsLargeObject(0x800C0005));
    EXPECT_TRUE(CPDIDObject::IsGlobalObject(0x800C0005));
}

TEST_F(PDObjectTest, ObjectWithoutDocumentNeitherReadsNorWrites)
{
    CPDClip clip;
    CPDMemArchive ar;
    EXPECT_FALSE(clip.SerializeToArchive(ar, PD_POLICY_CURRENT));
    EXPECT_EQ(ar.GetArchiveSize(), 0u);
    Bytes bytes = {0x05, 0x00, 0x06, 0x0A, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};
    CPDMemArchive in(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
    EXPECT_FALSE(clip.SerializeFromArchive(in, PD_POLICY_CURRENT, nullptr));
    // A body writer called on an unbound object still starts with its header.
    CPDNullObject null;
    CPDMemArchive out;
    EXPECT_TRUE(null.Do_Write(out, *m_pDoc));
    ASSERT_EQ(out.GetArchiveSize(), 8u);
    EXPECT_EQ(Bytes(out.GetBuffer(), out.GetBuffer() + 3), (Bytes{0x08, 0x0C, 0x00}));
}

}  // namespace
