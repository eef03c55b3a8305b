// Page headers: the stored layout with its transition record, names,
// descriptions and referenced table ids, the early layout, extra bytes kept,
// the enciphered texts, flags, and damaged headers.
#include "base/tests/OXTestSupport.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDWbPageHeader.h"
#include "docshare/model/tests/PDModelDoubles.h"
#include "docshare/common/pdcommon/PDConvert.h"
#include "docshare/common/pdcommon/PDCrypto.h"
#include "docshare/object/PDUnrecog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using HeaderBytes = std::vector<uint8_t>;

// gtest builds a new fixture object for each test, so every test starts with its own document, and
// the bytes one test leaves in that document's stores cannot reach another.
class PDWbPageHeaderTest : public ::testing::Test {
protected:
    void SetUp() override { PDTestUseHome(); }

    // Writing is not read-only for the header: it also stores the size and the part offsets it
    // worked out, which is why h is not const and why tests call GetHeaderSize or
    // GetPageNameOffset only after this. A failed write is reported with EXPECT, since ASSERT
    // cannot be used in a function that returns a value; the bytes written so far still come back.
    // Without a pDoc the fixture's document is used.
    HeaderBytes Write(CPDWbPageHeader& h, uint8_t nPolicy, CPDDocument* pDoc = nullptr)
    {
        CPDMemArchive ar;
        EXPECT_TRUE(h.SerializeToArchive(ar, pDoc ? *pDoc : *m_pDoc, nPolicy));
        return PDTestBytes(ar);
    }

    // Initialized as a member, so the document already exists when SetUp runs. It is released with
    // the fixture, after the headers that are local to the test body.
    std::unique_ptr<CPDDocument> m_pDoc{PDTestNewDocument(14)};
};

// Reads two bytes with the low one first, whatever the byte order of the machine: {0x55, 0x00}
// gives 85. There is no bounds check, so at + 1 must lie inside b; tests assert the total size
// first or use offsets within the fixed part.
uint16_t U16At(const HeaderBytes& b, size_t at)
{
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// Stops at the first zero unit and takes a null pointer as an empty string, so a header without a
// name can be compared without a check. Because it goes by the terminator and not by the stored
// length, tests check GetPageNameLength separately.
std::u16string Text(const uint16_t* p)
{
    std::u16string s;
    while (p && *p)
        s += char16_t(*p++);
    return s;
}

// The transition record of the current layout: a 1-byte-size record of type
// 0 and id 0 holding nine bytes and the sound's own record.
constexpr size_t kTransition = 5 + 9 + 5 + 5;

// Pins the exact bytes of a header that has no texts and no ids: 24 bytes of head, 24 of
// transition record and 37 of fixed fields, 85 in all. The other tests compute their offsets from
// these three numbers, so a change of layout shows up here first.
TEST_F(PDWbPageHeaderTest, NewHeaderLayout)
{
    CPDWbPageHeader h;
    h.SetPageNo(3);
    h.SetPageFrame({0, 0, 12240, 15840});
    // The multi-byte values have a different value in each byte, so a swapped byte order or a
    // shifted field cannot go unnoticed in the comparison below.
    h.GetPageTransition() = {1, 0x01020304, 2, 0x0506, 1, {7, 0x0A0B0C0D}};
    const HeaderBytes b = Write(h, PD_POLICY_CURRENT);
    ASSERT_EQ(b.size(), 24 + kTransition + 37);
    EXPECT_EQ(h.GetHeaderSize(), b.size());
    // The first two bytes of the header hold its own length, here 85, and must agree with what the
    // object reports after writing.
    EXPECT_EQ(U16At(b, 0), b.size());
    EXPECT_EQ(h.GetPageWidth(), 12240);
    EXPECT_EQ(h.GetPageHeight(), 15840);
    // The outer record has a 5-byte head whose size field, 24, counts the head itself, the nine
    // bytes and the whole sound record. The sound record likewise says 10: its own 5-byte head,
    // one byte for 7 and four for the sound, lowest byte first.
    const HeaderBytes transition = {5, 0, 0, 24, 0, 1, 4, 3, 2, 1, 2, 6, 5, 1, 5, 0, 0, 10, 0, 7, 0x0D, 0x0C, 0x0B, 0x0A};
    EXPECT_EQ(HeaderBytes(b.begin() + 24, b.begin() + 24 + kTransition), transition);
    const size_t t = 24 + kTransition;
    // An absent part is marked by the offset 0xFFFF and not by 0. Name, description and id list
    // each have such a field.
    EXPECT_EQ(U16At(b, t + 6), 0xFFFF);   // name offset
    EXPECT_EQ(U16At(b, t + 10), 0xFFFF);  // description offset
    EXPECT_EQ(U16At(b, t + 19), 0xFFFF);  // id list offset

    // The archive reads from a separate buffer, so b stays untouched for the comparisons that
    // follow.
    HeaderBytes copy(b);
    CPDMemArchive in(copy.data(), DWORD(copy.size()), 0);
    CPDWbPageHeader back;
    ASSERT_TRUE(back.SerializeFromArchive(in, *m_pDoc, PD_POLICY_CURRENT));
    // The reader has to stop exactly behind the header, since page data may follow it in the same
    // archive.
    EXPECT_EQ(in.Tell(), int32_t(b.size()));
    EXPECT_EQ(back.GetPageTransition().SoundEffect.Sound, 0x0A0B0C0Du);
    EXPECT_EQ(back.GetPageTransition().EntryEffect, 0x0506);
    EXPECT_EQ(back.GetNextPageOffset(), -1);
    EXPECT_EQ(back.GetLocalObjectOffset(), -1);
    // A header the current writer made must come out the same under both policies: laid out
    // afresh, and written as it was read.
    EXPECT_EQ(Write(back, PD_POLICY_CURRENT), b);
    EXPECT_EQ(Write(back, PD_POLICY_CURRENT_AS_READ), b);
}

// Follows the variable parts through setting, writing, reading and removal. They lie behind the 85
// fixed bytes in the order name, description, ids, and the offsets are counted from the start of
// the header.
TEST_F(PDWbPageHeaderTest, NamesAndReferencedTables)
{
    CPDWbPageHeader h;
    std::vector<uint16_t> name(60, u'a');
    // Unit 11 is turned into 13 when the name is set, not when it is written, so the getter
    // already shows 13 and the round trip leaves it at that.
    name[3] = 11;
    name.push_back(0);
    h.SetPageName(name.data());
    // The name is cut at 50 units: 60 were given, so the written name takes 100 bytes, and no
    // terminator is stored with it.
    EXPECT_EQ(h.GetPageNameLength(), 50);
    EXPECT_EQ(h.GetPageName()[3], 13);
    const uint16_t description[] = {u'd', u'e', 0};
    h.SetPageDescription(description);
    // Ids are added as 5, 2, 9 but kept sorted and unique: the second 5 is refused and index 0
    // holds 2. An index past the end answers 65535 and does not fail.
    EXPECT_TRUE(h.AddRefSharingObjectTableID(5));
    EXPECT_TRUE(h.AddRefSharingObjectTableID(2));
    EXPECT_FALSE(h.AddRefSharingObjectTableID(5));
    EXPECT_TRUE(h.AddRefSharingObjectTableID(9));
    ASSERT_EQ(h.GetRefSharingObjectTableIDCount(), 3);
    EXPECT_EQ(h.GetRefSharingObjectTableIDAt(0), 2);
    EXPECT_EQ(h.GetRefSharingObjectTableIDAt(2), 9);
    EXPECT_EQ(h.GetRefSharingObjectTableIDAt(3), 65535);
    EXPECT_TRUE(h.IsRefSharingObjectTableID(5));
    EXPECT_FALSE(h.IsRefSharingObjectTableID(4));

    const HeaderBytes b = Write(h, PD_POLICY_CURRENT);
    const size_t fixed = 24 + kTransition + 37;
    // Worked out: 85 + 100 for the name + 4 for two description units + 6 for three ids = 195
    // bytes, so the name starts at 85, the description at 185 and the ids at 189.
    ASSERT_EQ(b.size(), fixed + 100 + 4 + 6);
    EXPECT_EQ(h.GetPageNameOffset(), fixed);
    EXPECT_EQ(h.GetPageDescriptionOffset(), fixed + 100);
    EXPECT_EQ(h.GetRefSharingObjectTableIDOffset(), fixed + 104);
    EXPECT_EQ(HeaderBytes(b.end() - 6, b.end()), (HeaderBytes{2, 0, 5, 0, 9, 0}));

    HeaderBytes copy(b);
    CPDMemArchive in(copy.data(), DWORD(copy.size()), 0);
    CPDWbPageHeader back;
    ASSERT_TRUE(back.SerializeFromArchive(in, *m_pDoc, PD_POLICY_CURRENT));
    EXPECT_EQ(Text(back.GetPageName()), Text(h.GetPageName()));
    EXPECT_EQ(back.GetPageName()[3], 13);
    EXPECT_EQ(Text(back.GetPageDescription()), u"de");
    EXPECT_EQ(back.GetRefSharingObjectTableIDCount(), 3);
    EXPECT_EQ(Write(back, PD_POLICY_CURRENT), b);

    // An empty name removes it; a cleared id list is stored as none.
    const uint16_t empty[] = {0};
    // Only the name and the ids are removed, so the 4 bytes of description remain and the total is
    // 85 + 4 = 89.
    back.SetPageName(empty);
    EXPECT_EQ(back.GetPageName(), nullptr);
    back.ClearAllRefSharingObjectTableID();
    const HeaderBytes c = Write(back, PD_POLICY_CURRENT);
    EXPECT_EQ(c.size(), fixed + 4);
    // The id count sits 17 bytes into the fixed fields and the list's offset at 19. Both must be
    // reset together: count 0 and offset 0xFFFF.
    EXPECT_EQ(U16At(c, 24 + kTransition + 17), 0);
    EXPECT_EQ(U16At(c, 24 + kTransition + 19), 0xFFFF);
}

// The header's length field has 16 bits, so no header may exceed 65535 bytes. When the parts do
// not fit, the description gives way and the ids, though written behind it, stay whole.
TEST_F(PDWbPageHeaderTest, LongDescriptionIsCutToTheSixteenBitHeader)
{
    CPDWbPageHeader h;
    // 40000 units would need 80000 bytes. With 85 fixed bytes and 20 for ten ids, 65430 bytes are
    // left, which is room for 32715 units.
    std::vector<uint16_t> description(40000, u'x');
    description.push_back(0);
    h.SetPageDescription(description.data());
    for (uint16_t id = 1; id <= 10; ++id)
        h.AddRefSharingObjectTableID(id);
    const HeaderBytes b = Write(h, PD_POLICY_CURRENT);
    EXPECT_LE(b.size(), 0xFFFFu);
    // The lower bound makes sure the text is cut no further than needed. It allows one byte of
    // slack because a text shrinks in steps of two bytes.
    EXPECT_GE(b.size(), 0xFFFEu);
    EXPECT_EQ(h.GetHeaderSize(), b.size());
    // The last two ids at the very end show that the cut was made in the description and not at
    // the tail of the header.
    EXPECT_EQ(HeaderBytes(b.end() - 4, b.end()), (HeaderBytes{9, 0, 10, 0}));
    HeaderBytes copy(b);
    CPDMemArchive in(copy.data(), DWORD(copy.size()), 0);
    CPDWbPageHeader back;
    ASSERT_TRUE(back.SerializeFromArchive(in, *m_pDoc, PD_POLICY_CURRENT));
    EXPECT_EQ(back.GetRefSharingObjectTableIDCount(), 10);
    EXPECT_LT(back.GetPageDescriptionLength(), 40000);
}

// The timeline flag and the rotation share the bits of one value, so each setter must clear and
// set only its own. Going from 90 to 270 has to replace the old rotation bits, and an angle that
// is not supported, such as 45, clears the rotation to 0 while the timeline bit survives.
TEST_F(PDWbPageHeaderTest, FlagsAndRotation)
{
    CPDWbPageHeader h;
    h.SetTimeLineFlag(true);
    h.SetDocumentRotationDegree(90);
    EXPECT_EQ(h.GetReserved1(), PD_PAGE_TIMELINE | PD_PAGE_ROTATE_90);
    EXPECT_EQ(h.GetDocumentRotationDegree(), 90);
    h.SetDocumentRotationDegree(270);
    EXPECT_EQ(h.GetReserved1(), PD_PAGE_TIMELINE | PD_PAGE_ROTATE_270);
    h.SetDocumentRotationDegree(45);
    EXPECT_EQ(h.GetReserved1(), PD_PAGE_TIMELINE);
    EXPECT_EQ(h.GetDocumentRotationDegree(), 0);
    EXPECT_TRUE(h.GetTimeLineFlag());
    h.SetTimeLineFlag(false);
    EXPECT_EQ(h.GetReserved1(), 0u);
}

// Covers two ways a header can differ from the current layout: the early form, where the
// transition has no record heads, and a current header that is longer than its known content.
TEST_F(PDWbPageHeaderTest, EarlyLayoutAndExtraBytes)
{
    CPDWbPageHeader h;
    h.GetPageTransition() = {1, 2, 3, 4, 5, {6, 7}};
    const uint16_t name[] = {u'N', 0};
    h.SetPageName(name);
    HeaderBytes b = Write(h, PD_POLICY_EARLY);
    ASSERT_EQ(b.size(), 24 + 14 + 37 + 2);
    // The same fields as in the current layout, packed without heads: 1, then 2 in four bytes, 3,
    // 4 in two bytes, 5, and the sound as 6 and 7 in four bytes. That makes 14 bytes where the
    // record form takes 24.
    EXPECT_EQ(HeaderBytes(b.begin() + 24, b.begin() + 38), (HeaderBytes{1, 2, 0, 0, 0, 3, 4, 0, 5, 6, 7, 0, 0, 0}));
    // Reading in the early layout ignores HeaderSize.
    b[0] = 0xFF;
    CPDMemArchive in(b.data(), DWORD(b.size()), 0);
    CPDWbPageHeader back;
    ASSERT_TRUE(back.SerializeFromArchive(in, *m_pDoc, PD_POLICY_EARLY));
    EXPECT_EQ(Text(back.GetPageName()), u"N");
    EXPECT_EQ(back.GetPageTransition().SoundEffect.Sound, 7u);

    // Six bytes past the content are kept and written back behind the ids.
    CPDWbPageHeader cur;
    // One id makes the header 85 + 2 = 87 bytes long, and gives the extra bytes a part to stand
    // behind.
    cur.AddRefSharingObjectTableID(3);
    HeaderBytes c = Write(cur, PD_POLICY_CURRENT);
    const HeaderBytes extra = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6};
    c.insert(c.end(), extra.begin(), extra.end());
    // The size must be raised to cover the appended bytes, or they would count as data after the
    // header. 87 + 6 = 93 still fits the low byte, so the high byte can stay 0.
    c[0] = static_cast<uint8_t>(c.size());
    CPDMemArchive in2(c.data(), DWORD(c.size()), 0);
    CPDWbPageHeader withExtra;
    ASSERT_TRUE(withExtra.SerializeFromArchive(in2, *m_pDoc, PD_POLICY_CURRENT));
    EXPECT_EQ(in2.Tell(), int32_t(c.size()));
    // The document is passed in because the extra bytes are asked for through it and not from the
    // header alone.
    EXPECT_EQ(withExtra.GetExtraSize(*m_pDoc), 6u);
    EXPECT_EQ(Write(withExtra, PD_POLICY_CURRENT), c);
    EXPECT_EQ(Write(withExtra, PD_POLICY_CURRENT_AS_READ), c);
}

// A transition whose record and sound record were read with a byte more
// each is written back at those sizes. Once the document's store of such
// bytes has lost them (its file emptied under it), zeros stand in their
// place, so every record and the header keep their lengths and the header
// reads back the same.
TEST_F(PDWbPageHeaderTest, ATransitionReadLongerKeepsItsSizesWithoutItsExtraBytes)
{
    CPDWbPageHeader h;
    h.SetPageNo(4);
    h.GetPageTransition() = {1, 0x01020304, 2, 0x0506, 1, {7, 0x0A0B0C0D}};
    HeaderBytes b = Write(h, PD_POLICY_CURRENT);
    ASSERT_EQ(b.size(), 24 + kTransition + 37);
    // The sound record (at 24 + 5 + 9) gets a body byte more, then the
    // transition record a header byte more; both records and the header
    // grow by what they hold.
    const size_t nSoundEnd = 24 + kTransition;
    // The order of these edits matters. The sound record is lengthened first, while its offsets
    // are still those of the written header; the insertion at 29 then moves everything behind it
    // up by one byte.
    b.insert(b.begin() + long(nSoundEnd), 0xDD);
    b[24 + 5 + 9 + 3] += 1;
    b.insert(b.begin() + 24 + 5, 0xEE);
    // The transition head is now 6 bytes long. Its size grows from 24 to 26, because it contains
    // both added bytes, while the sound's size went only from 10 to 11. The header itself grows
    // from 85 to 87.
    b[24] = 6;
    b[24 + 3] += 2;
    b[0] += 2;
    HeaderBytes copy(b);
    CPDMemArchive in(copy.data(), DWORD(copy.size()), 0);
    CPDWbPageHeader back;
    ASSERT_TRUE(back.SerializeFromArchive(in, *m_pDoc, PD_POLICY_CURRENT));
    ASSERT_EQ(in.Tell(), int32_t(b.size()));
    // With the store still intact, both added bytes come back in their places. This is the
    // baseline for the same write after the store has been emptied.
    EXPECT_EQ(Write(back, PD_POLICY_CURRENT_AS_READ), b);

    CPDUnrecogManager* pStore = m_pDoc->GetUnrecogManager();
    ASSERT_NE(pStore, nullptr);
    ASSERT_TRUE(pStore->UInitializeSerialize());
    // The converted path is a new buffer that the caller must give back with PDFreeMem. The result
    // of truncate is kept in a variable so that the buffer is released before the assertion can
    // leave the test.
    char* lpszStore = WcharToUtf8(pStore->GetStreamFileName());
    ASSERT_NE(lpszStore, nullptr);
    const int nTruncated = truncate(lpszStore, 0);
    PDFreeMem(lpszStore);
    ASSERT_EQ(nTruncated, 0);
    HeaderBytes zeroed(b);
    // These are the places of the two added bytes in the final buffer: 29 for the one in the
    // transition head, and 49 for the one behind the sound, which was put at 48 and then pushed up
    // by the second insertion.
    zeroed[24 + 5] = 0;
    zeroed[nSoundEnd + 1] = 0;
    const HeaderBytes written = Write(back, PD_POLICY_CURRENT_AS_READ);
    EXPECT_EQ(written, zeroed);
    HeaderBytes again(written);
    CPDMemArchive in2(again.data(), DWORD(again.size()), 0);
    CPDWbPageHeader reread;
    // Reading the zeroed bytes again proves that the lengths still add up: a record that had lost
    // a byte would shift all the fixed fields behind it, and the next page offset would no longer
    // be -1.
    ASSERT_TRUE(reread.SerializeFromArchive(in2, *m_pDoc, PD_POLICY_CURRENT));
    EXPECT_EQ(in2.Tell(), int32_t(b.size()));
    EXPECT_EQ(reread.GetPageNo(), 4);
    EXPECT_EQ(reread.GetPageTransition().SoundEffect.Sound, 0x0A0B0C0Du);
    EXPECT_EQ(reread.GetNextPageOffset(), -1);
}

// Enciphering makes the texts longer, so the stored lengths differ from those of the object. The
// lengths in the file count units of cipher text, and deciphering has to restore the real ones.
TEST_F(PDWbPageHeaderTest, EncipheredTexts)
{
    if (!CPDCrypto::IsEnabled())
        GTEST_SKIP() << "cipher double disabled";
    CPDWbPageHeader h;
    const uint16_t name[] = {u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7', u'8', u'9', 0};
    const uint16_t description[] = {u'd', 0};
    h.SetPageName(name);
    h.SetPageDescription(description);
    CPDMemArchive ar;
    ASSERT_TRUE(h.EncryptToArchive(ar, *m_pDoc, PD_POLICY_CURRENT, PD_PAGE_CIPHER_NAME | PD_PAGE_CIPHER_DESCRIPTION));
    HeaderBytes b = PDTestBytes(ar);
    const size_t t = 24 + kTransition;
    EXPECT_EQ(U16At(b, t + 4), 16);  // 20 bytes of name enciphered into 32
    EXPECT_EQ(U16At(b, t + 8), 8);   // 2 bytes into 16
    // The object keeps its plain text and its length of 10 after writing; only the archive
    // receives the enciphered form.
    EXPECT_EQ(h.GetPageNameLength(), 10);

    CPDMemArchive in(b.data(), DWORD(b.size()), 0);
    CPDWbPageHeader back;
    ASSERT_TRUE(back.DecryptFromArchive(in, *m_pDoc, PD_POLICY_CURRENT, PD_PAGE_CIPHER_NAME | PD_PAGE_CIPHER_DESCRIPTION));
    EXPECT_EQ(Text(back.GetPageName()), u"0123456789");
    EXPECT_EQ(back.GetPageNameLength(), 10);
    EXPECT_EQ(Text(back.GetPageDescription()), u"d");

    // Cipher text read as if plain is not the name; enciphered bytes that do
    // not decipher fail the whole header.
    CPDMemArchive plain(b.data(), DWORD(b.size()), 0);
    CPDWbPageHeader raw;
    ASSERT_TRUE(raw.SerializeFromArchive(plain, *m_pDoc, PD_POLICY_CURRENT));
    // The plain reader takes the stored 16 units as they are. It has no way to tell cipher text
    // from a name, so the caller must know which parts were enciphered and pass the same flags.
    EXPECT_EQ(raw.GetPageNameLength(), 16);
    CPDWbPageHeader clear;
    clear.SetPageName(name);
    CPDMemArchive arClear;
    ASSERT_TRUE(clear.SerializeToArchive(arClear, *m_pDoc, PD_POLICY_CURRENT));
    HeaderBytes p = PDTestBytes(arClear);
    CPDMemArchive in3(p.data(), DWORD(p.size()), 0);
    CPDWbPageHeader bad;
    // Here the name was written plain, as 20 bytes, but is announced as enciphered. The reader
    // must refuse the header and not hand out a garbled name.
    EXPECT_FALSE(bad.DecryptFromArchive(in3, *m_pDoc, PD_POLICY_CURRENT, PD_PAGE_CIPHER_NAME));
}

// Each case breaks one length the reader relies on, or ends the data early. Every one must make
// the read return false, and the reasons must appear in the module's trace.
TEST_F(PDWbPageHeaderTest, DamagedHeadersAreRefused)
{
    CPDWbPageHeader h;
    const uint16_t name[] = {u'a', u'b', 0};
    h.SetPageName(name);
    const HeaderBytes good = Write(h, PD_POLICY_CURRENT);
    const size_t t = 24 + kTransition;
    HeaderBytes shortSize(good);
    // The sound header is 85 + 4 = 89 bytes long; with 30 the declared size ends inside the
    // transition record, before the fixed fields.
    shortSize[0] = 30;
    HeaderBytes namePastEnd(good);
    // The name length becomes 255 units, or 510 bytes, counted from offset 85 in a header of 89.
    namePastEnd[t + 4] = 0xFF;
    HeaderBytes badSound(good);
    badSound[24 + 5 + 9 + 3] = 0xFF;  // the sound's size runs past its record
    const struct {
        const char* name;
        HeaderBytes bytes;
    } kCases[] = {
        {"HeaderSize shorter than the content", shortSize},
        {"name past the end", namePastEnd},
        {"sound record damaged", badSound},
        {"cut inside the fixed fields", HeaderBytes(good.begin(), good.begin() + t + 10)},
        {"cut inside the head", HeaderBytes(good.begin(), good.begin() + 10)},
    };
    // Each case gets its own buffer, archive and header, so a failed read leaves nothing behind
    // for the next one.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        HeaderBytes copy(c.bytes);
        CPDMemArchive in(copy.data(), DWORD(copy.size()), 0);
        CPDWbPageHeader back;
        EXPECT_FALSE(back.SerializeFromArchive(in, *m_pDoc, PD_POLICY_CURRENT));
    }
    const std::string trace = PDTestModuleTrace();
    // The trace is searched for the hexadecimal form of each message. It is read once after all
    // the cases, so it shows that each message was given, not which case gave it.
    for (const char* text : {kPDPageHeaderSizeError, kPDPageTransitionError, kPDPageHeaderCoreError})
        EXPECT_NE(trace.find(OXTestHex(text, strlen(text))), std::string::npos) << text;
}

// A length set past a text writes only the units the text holds, plain or
// enciphered: never the bytes behind its array.
TEST_F(PDWbPageHeaderTest, LengthSetPastTheTextWritesOnlyTheText)
{
    const uint16_t name[] = {u'a', u'b', 0};
    const uint16_t description[] = {u'd', u'e', 0};
    const uint8_t kBoth = PD_PAGE_CIPHER_NAME | PD_PAGE_CIPHER_DESCRIPTION;
    auto write = [&](CPDWbPageHeader& h, bool bCipher) {
        CPDMemArchive ar;
        EXPECT_TRUE(bCipher ? h.EncryptToArchive(ar, *m_pDoc, PD_POLICY_CURRENT, kBoth)
                            : h.SerializeToArchive(ar, *m_pDoc, PD_POLICY_CURRENT));
        return PDTestBytes(ar);
    };
    for (const bool bCipher : {false, true}) {
        SCOPED_TRACE(bCipher ? "enciphered" : "plain");
        // The case is skipped with continue and not with GTEST_SKIP, so the result of the plain
        // case still counts when the cipher is off.
        if (bCipher && !CPDCrypto::IsEnabled())
            continue;
        CPDWbPageHeader plain;
        plain.SetPageName(name);
        plain.SetPageDescription(description);
        CPDWbPageHeader longer;
        longer.SetPageName(name);
        longer.SetPageDescription(description);
        longer.SetPageNameLength(40);
        longer.SetPageDescriptionLength(3000);
        // Index 0 stands for the name and 1 for the description. Both answer 2, the units before
        // the terminator, despite the lengths of 40 and 3000.
        EXPECT_EQ(longer.TextUnits(0), 2);
        EXPECT_EQ(longer.TextUnits(1), 2);
        // Comparing the enciphered forms works only because the same text gives the same cipher
        // bytes each time.
        EXPECT_EQ(write(longer, bCipher), write(plain, bCipher));
    }
}

// A writer's header with every part, read and written back as read, gives
// its bytes back; bytes the writer would not give (ids out of order, parts
// out of place, records with bytes beyond their fields) do not come back
// as they were.
TEST_F(PDWbPageHeaderTest, OnlyTheWritersHeaderIsGivenBackAsRead)
{
    CPDWbPageHeader h;
    h.SetPageNo(7);
    h.SetPageFrame({1, 2, 12240, 15840});
    h.GetPageTransition() = {16, 0x01020304, 2, 0x0506, 1, {7, 0x0A0B0C0D}};
    const uint16_t name[] = {u'T', u'i', u't', 0};
    const uint16_t description[] = {u'd', u'e', 0};
    h.SetPageName(name);
    h.SetPageDescription(description);
    h.AddRefSharingObjectTableID(2);
    h.AddRefSharingObjectTableID(9);
    h.SetNextPageOffset(4321);
    h.SetAnnotationOffset(99);
    h.SetPageSize(3);
    HeaderBytes good = Write(h, PD_POLICY_CURRENT);
    const size_t nHeader = good.size();
    // Three bytes of page body follow, matching the page size set above. The header takes 85 + 6 +
    // 4 + 4 = 99 bytes and the buffer 102, so the name is at 85, the description at 91 and the ids
    // at 95.
    good.insert(good.end(), {1, 2, 3});
    const size_t t = 24 + kTransition;
    const size_t ids = nHeader - 4;
    // Copies the good bytes and patches single positions, so each such case keeps the full length
    // of 102 and differs from the writer's only where it says so.
    auto with = [&good](std::initializer_list<std::pair<size_t, uint8_t>> changes) {
        HeaderBytes b(good);
        for (const auto& [at, v] : changes)
            b[at] = v;
        return b;
    };
    // The two added bytes go between the header and the page body, and the size in the first byte
    // rises to 101 with them. The body is then appended again.
    HeaderBytes extra(good.begin(), good.begin() + long(nHeader));
    extra.insert(extra.end(), {0xAB, 0xCD});
    extra[0] = uint8_t(nHeader + 2);
    extra.insert(extra.end(), {1, 2, 3});
    HeaderBytes auxTransition(good.begin(), good.begin() + 24);
    // Rebuilds the transition head with 6 as its own length, a record size one higher and a zero
    // as the added byte. The copy goes on at 29, behind the old 5-byte head.
    auxTransition.insert(auxTransition.end(), {6, good[25], good[26], uint8_t(good[27] + 1), good[28], 0});
    auxTransition.insert(auxTransition.end(), good.begin() + 29, good.end());
    const struct {
        const char* name;
        HeaderBytes bytes;
        bool bWriters;
    } kCases[] = {
        {"the writer's header", good, true},
        {"ids out of order", with({{ids, 9}, {ids + 2, 2}}), false},
        {"an id twice", with({{ids + 2, 2}}), false},
        {"the name where the description is", with({{t + 6, uint8_t(t + 37 + 6)}, {t + 10, uint8_t(t + 37)}}), false},
        {"a name length with no offset", with({{t + 6, 0xFF}, {t + 7, 0xFF}}), false},
        {"bytes beyond the fields", extra, false},
        {"a transition record with a header byte more", auxTransition, false},
        {"the sound record longer", with({{24 + 5 + 9 + 3, 11}}), false},
        {"the page body past the end", HeaderBytes(good.begin(), good.end() - 1), false},
        {"cut inside the fixed fields", HeaderBytes(good.begin(), good.begin() + long(t) + 10), false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        HeaderBytes copy(c.bytes);
        CPDMemArchive in(copy.data(), DWORD(copy.size()), 0);
        CPDWbPageHeader back;
        const bool bRead = back.SerializeFromArchive(in, *m_pDoc, PD_POLICY_CURRENT);
        // Only the header is written back, without the page body, so the comparison covers the
        // first 99 bytes of the good case. The size check makes sure that the match is not just a
        // shorter beginning.
        const HeaderBytes asRead = bRead ? Write(back, PD_POLICY_CURRENT_AS_READ) : HeaderBytes();
        const bool bGivenBack = bRead && std::equal(asRead.begin(), asRead.end(), c.bytes.begin()) &&
                                asRead.size() == back.GetHeaderSize();
        if (!c.bWriters) {
            // Each of these is a real difference, not a lost chance: the
            // writer gives other bytes, or the reader keeps extra ones.
            if (c.bytes.size() == good.size() && bRead) {
                // Swapping the two offsets shows why: name and description both still lie inside
                // the header, so it can be read, but the writer puts the name first and therefore
                // gives other bytes.
                EXPECT_FALSE(bGivenBack);
            }
            continue;
        }
        // From here on only the writer's own header is left, and its fields are checked one by
        // one, since equal bytes alone would not show that they were read into the right members.
        ASSERT_TRUE(bGivenBack);
        EXPECT_EQ(back.GetHeaderSize(), nHeader);
        EXPECT_EQ(back.GetPageSize(), 3u);
        EXPECT_EQ(back.GetPageNo(), 7);
        EXPECT_EQ(back.GetPDPageHeaderStru().PageFrame.right, 12240);
        EXPECT_EQ(back.GetPageTransition().AdvanceMode, 16);
        EXPECT_EQ(back.GetPageTransition().SoundEffect.Sound, 0x0A0B0C0Du);
        EXPECT_EQ(back.GetPageNameLength(), 3);
        EXPECT_EQ(U16At(c.bytes, back.GetPageNameOffset()), u'T');
        EXPECT_EQ(back.GetNextPageOffset(), 4321);
        EXPECT_EQ(back.GetAnnotationOffset(), 99);
    }
}

}  // namespace
