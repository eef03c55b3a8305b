// The KDOC header: a fresh record byte for byte, fields by version, texts at
// patched offsets, extra data, the reader's checks, the 16-bit size limit,
// the source type, and texts enciphered by a cipher double that openssl
// deciphers.
#include "base/tests/OXTestSupport.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDDocumentHeader.h"
#include "docshare/model/tests/PDCryptoDouble.h"
#include "docshare/model/tests/PDModelDoubles.h"
#include "docshare/common/pdcommon/PDCrypto.h"
#include "testing/CmAllocationCounter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The pointers alias the key and IV of the cipher double, so the openssl command built later in
// these tests deciphers with the same 16 bytes each that the double is set up with.
const uint8_t* const kKey = kPDTestCipherKey;
const uint8_t* const kIv = kPDTestCipherIv;
// A reference, not a copy: assigning it switches the double's own global, which outlives a test.
// That is why SetUp and TearDown both put it back.
bool& g_bCipherEnabled = g_bPDTestCipherEnabled;
DWORD& g_nRefusedLength = g_nPDTestCipherRefusedLength;

// The header's text setters take uint16_t units and an explicit length, so the char16_t literal is
// copied unit by unit without a terminating zero: u"ab" gives two units.
std::vector<uint16_t> Units(const std::u16string& s)
{
    return std::vector<uint16_t>(s.begin(), s.end());
}

// Reads four bytes, lowest first: 53 00 00 00 in hex gives 83. The top byte is cast before the
// shift because an int shifted by 24 would run into the sign bit for bytes from 0x80 on, as in the
// 0xFFFFFFFF that marks an absent offset. There is no bounds check, so callers assert the record's
// size first.
uint32_t U32(const Bytes& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

uint16_t U16(const Bytes& b, size_t at)
{
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

class PDDocumentHeaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fixture's document already exists at this point, since members are initialised
        // before SetUp runs. What is set here covers the test body, not the creation of m_pDoc.
        PDTestUseHome();
        g_bCipherEnabled = true;
        g_nRefusedLength = 0;
    }
    // The cipher double is the program's: the suites after this one find it
    // as it was.
    void TearDown() override
    {
        g_bCipherEnabled = true;
        g_nRefusedLength = 0;
    }

    // Writes through a fresh archive and returns the bytes. The check is EXPECT and not ASSERT
    // because gtest's ASSERT macros need a function returning void; after a failed write the bytes
    // are still returned, and the caller's own size check has to stop the test.
    Bytes Write(CPDDocumentHeader& h, uint8_t nPolicy = PD_POLICY_CURRENT)
    {
        CPDMemArchive ar;
        EXPECT_TRUE(h.SerializeToArchive(ar, *m_pDoc, nPolicy));
        return PDTestBytes(ar);
    }

    // Each test gets its own document, as gtest builds a new fixture object per test. The header
    // calls take it by reference, so it has to outlive them.
    std::unique_ptr<CPDDocument> m_pDoc{PDTestNewDocument(14)};
};

TEST_F(PDDocumentHeaderTest, FreshHeaderIs83Bytes)
{
    CPDDocumentHeader h;
    const Bytes b = Write(h);
    ASSERT_EQ(b.size(), 83u);
    // The first seven bytes are the signature in ASCII, "KDOC", then the version 14 in one byte
    // and the header size 83 as a 16-bit value, low byte first.
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 7), (Bytes{0x4B, 0x44, 0x4F, 0x43, 14, 83, 0}));
    EXPECT_EQ(h.GetHeaderSize(), 83);
    // With no texts and no extra data the page table starts right behind the fixed part, so its
    // offset equals the header size. The bytes at 37 must say the same.
    EXPECT_EQ(h.GetPageTableOffset(), 83);
    EXPECT_EQ(U32(b, 37), 83u);                  // page table
    EXPECT_EQ(U32(b, 41), 0xFFFFFFFFu);          // sharing objects
    EXPECT_EQ(U32(b, 49), 0xFFFFFFFFu);          // large objects
    EXPECT_EQ(U32(b, 59), 0xFFFFFFFFu);          // title offset
    EXPECT_EQ(Bytes(b.begin() + 79, b.end()), (Bytes{0, 0, 0, 0}));
}

TEST_F(PDDocumentHeaderTest, FieldsPresentByVersion)
{
    // One row per version at which the record's size or the fate of the large-object offset
    // changes, plus the versions just before a change. The size grows by four bytes at version 6,
    // when the source type survives the round trip, and by four more at version 8.
    struct Case {
        uint8_t version;
        size_t size;
        bool bLargeKept;
    } const kCases[] = {{5, 75, false}, {6, 79, false}, {7, 79, false}, {8, 83, false},
                        {13, 83, false}, {14, 83, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(int(c.version));
        CPDDocumentHeader h;
        h.SetVersion(c.version);
        // Set for each version, but the value survives in version 14 alone. Versions 8 to 13 have
        // the field and write -1 into it.
        h.SetLargeObjectOffset(1234);
        h.SetOriginalDocType(L"ppt");
        h.SetPageCount(9);
        h.SetOriginalDocVersion(101);
        h.SetDocAppType(2);
        const Bytes b = Write(h, PD_POLICY_EARLY);
        ASSERT_EQ(b.size(), c.size);
        // Offset 49 is looked at as the large-object field just above version 7; the shorter
        // records of earlier versions are checked by their size and by reading them back.
        if (c.version > 7) {
            EXPECT_EQ(U32(b, 49), c.bLargeKept ? 1234u : 0xFFFFFFFFu);
        }

        // The archive takes a pointer to writable bytes, while the record is const. The copy is
        // declared before the archive and so outlives it; the same pattern recurs in the tests
        // below.
        Bytes copy(b);
        CPDMemArchive ar(copy.data(), static_cast<DWORD>(copy.size()), 0);
        CPDDocumentHeader back;
        ASSERT_TRUE(back.SerializeFromArchive(ar, *m_pDoc));
        // Reading must stop exactly at the end of the header, whatever the version, because what
        // follows in the stream is read from that position.
        EXPECT_EQ(ar.Tell(), static_cast<int32_t>(c.size));
        EXPECT_EQ(back.GetPageCount(), 9u);
        EXPECT_EQ(back.GetOriginalDocVersion(), 101);
        EXPECT_EQ(back.GetDocAppType(), 2);
        // -1 is the signed view of the 0xFFFFFFFF found in the record, and also what the reader
        // gives for versions without the field.
        EXPECT_EQ(back.GetLargeObjectOffset(), c.bLargeKept ? 1234 : -1);
        // The type was set as "ppt" and comes back in capitals. Version 5 has no place for it, so
        // the reader leaves it empty.
        EXPECT_EQ(std::wstring(back.GetOriginalDocType()), c.version > 5 ? L"PPT" : L"");
    }
}

TEST_F(PDDocumentHeaderTest, TextsFollowTheFixedPartAtTheirOffsets)
{
    CPDDocumentHeader h;
    const auto title = Units(u"Quarterly");
    const auto author = Units(u"Ann \u00e9");
    h.SetTitle(title.data(), static_cast<int16_t>(title.size()));
    h.SetAuthor(author.data(), static_cast<uint16_t>(author.size()));
    const Bytes b = Write(h);
    // Texts are stored as 16-bit units without a terminator. Here the title has 9 units and the
    // author 5, so the record is 83 + 18 + 10 = 111 bytes.
    ASSERT_EQ(b.size(), 83u + 2 * (title.size() + author.size()));
    EXPECT_EQ(U16(b, 5), b.size());
    EXPECT_EQ(U32(b, 59), 83u);
    EXPECT_EQ(U32(b, 65), 0xFFFFFFFFu);
    // The author follows the title directly: 83 + 18 = 101. The absent description between them
    // takes no bytes and has the offset -1 at 65.
    EXPECT_EQ(U32(b, 71), 83u + 2 * title.size());
    EXPECT_EQ(U16(b, 83), u'Q');

    Bytes copy(b);
    CPDMemArchive ar(copy.data(), static_cast<DWORD>(copy.size()), 0);
    CPDDocumentHeader back;
    ASSERT_TRUE(back.SerializeFromArchive(ar, *m_pDoc));
    ASSERT_EQ(back.GetTitleLength(), title.size());
    EXPECT_EQ(std::vector<uint16_t>(back.GetTitle(), back.GetTitle() + title.size()), title);
    ASSERT_EQ(back.GetAuthorLength(), author.size());
    EXPECT_EQ(std::vector<uint16_t>(back.GetAuthor(), back.GetAuthor() + author.size()), author);
    EXPECT_EQ(back.GetDescription(), nullptr);

    // Clone hands over a new header that the caller must delete, hence the unique_ptr.
    std::unique_ptr<CPDDocumentHeader> clone(back.Clone());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(std::vector<uint16_t>(clone->GetTitle(), clone->GetTitle() + title.size()), title);
    CPDDocumentHeader assigned;
    assigned = back;
    // Comparing the written bytes covers the whole record at once, including fields without a
    // check of their own here.
    EXPECT_EQ(Write(assigned), b);

    // A length of zero drops the held text even though the pointer is valid, so a getter returns
    // null and not an empty array.
    h.SetTitle(title.data(), 0);
    EXPECT_EQ(h.GetTitle(), nullptr);
    h.SetAuthor(author.data(), 0);
    EXPECT_EQ(h.GetAuthorLength(), 0);
}

// A text's length goes with the array that holds it: a record naming a
// title length without a place for it leaves the held title and its
// length; a length without an array is written, and cloned, as no text.
TEST_F(PDDocumentHeaderTest, TextLengthsFollowTheHeldTexts)
{
    CPDDocumentHeader fresh;
    Bytes record = Write(fresh);
    ASSERT_EQ(U16(record, 57), 0u);
    ASSERT_EQ(U32(record, 59), 0xFFFFFFFFu);
    record[57] = 40;  // title length 40, offset still -1

    // The same damaged record is read into a header that holds a title and into one that holds
    // none. The expected length is that of the held text, 2 or 0, and not the 40 the record names.
    const struct {
        const char16_t* held;
        uint16_t nLength;
    } kCases[] = {{u"ab", 2}, {nullptr, 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.nLength);
        CPDDocumentHeader h;
        const auto held = Units(c.held ? c.held : u"");
        if (c.held)
            h.SetTitle(held.data(), static_cast<int16_t>(held.size()));
        Bytes copy(record);
        CPDMemArchive ar(copy.data(), static_cast<DWORD>(copy.size()), 0);
        ASSERT_TRUE(h.SerializeFromArchive(ar, *m_pDoc));
        EXPECT_EQ(h.GetTitleLength(), c.nLength);
        const Bytes b = Write(h);
        EXPECT_EQ(U16(b, 57), c.nLength);
        // Writing back is the stronger check: had the length 40 been taken over, 80 bytes would be
        // written from an array of two units or from none. Expected are 87 and 83 bytes.
        EXPECT_EQ(b.size(), 83u + 2 * c.nLength);
    }

    // A length set with the fields but no title array.
    tagPDDocumentHeader fields = *fresh.GetDocHeaderStruct();
    fields.TitleLength = 5;
    CPDDocumentHeader bare;
    bare.SetDocHeaderStruct(fields);
    ASSERT_EQ(bare.GetTitle(), nullptr);
    const Bytes b = Write(bare);
    EXPECT_EQ(U16(b, 57), 0u);
    EXPECT_EQ(U32(b, 59), 0xFFFFFFFFu);
    std::unique_ptr<CPDDocumentHeader> clone(bare.Clone());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetTitleLength(), 0u);
    EXPECT_EQ(Write(*clone), b);

    // A length set above the held text, by its setter or with the fields:
    // the record, a copy and a clone carry the text held.
    const auto ab = Units(u"ab");
    CPDDocumentHeader longer;
    longer.SetTitle(ab.data(), 2);
    longer.SetTitleLength(40);
    // The getter reports the length that was set, 40, while the writer uses the two units held.
    // The two may differ, so the getter's value is no measure of the array in this state.
    EXPECT_EQ(longer.GetTitleLength(), 40u);
    const Bytes twoUnits = Write(longer);
    EXPECT_EQ(U16(twoUnits, 57), 2u);
    EXPECT_EQ(twoUnits.size(), 83u + 4u);
    // The copied struct still carries the title length 40. Together with the author length 7 and
    // the description length 9 set below, all three lengths now disagree with the held arrays, and
    // the record must not change.
    tagPDDocumentHeader withAuthor = *longer.GetDocHeaderStruct();
    withAuthor.AuthorLength = 7;
    longer.SetDocHeaderStruct(withAuthor);
    longer.SetDescriptionLength(9);
    EXPECT_EQ(Write(longer), twoUnits);
    CPDDocumentHeader copy;
    copy = longer;
    EXPECT_EQ(Write(copy), twoUnits);
    std::unique_ptr<CPDDocumentHeader> longerClone(longer.Clone());
    ASSERT_NE(longerClone, nullptr);
    EXPECT_EQ(Write(*longerClone), twoUnits);
}

TEST_F(PDDocumentHeaderTest, ExtraDataOfNewerWritersIsCarried)
{
    CPDDocumentHeader h;
    Bytes b = Write(h);
    for (uint8_t x : {0xE1, 0xE2, 0xE3, 0xE4, 0xE5})
        b.push_back(x);
    // 83 + 5 = 88 fits in the low byte, so the high byte at 6 stays 0. The size is patched before
    // the next byte is added, which leaves that byte outside the header.
    b[5] = static_cast<uint8_t>(b.size());
    b.push_back(0x99);  // the first page record
    CPDMemArchive ar(b.data(), static_cast<DWORD>(b.size()), 0);
    CPDDocumentHeader back;
    ASSERT_TRUE(back.SerializeFromArchive(ar, *m_pDoc));
    EXPECT_EQ(ar.Tell(), 88);
    // Written back with the extra data; the page table follows it.
    const Bytes again = Write(back);
    ASSERT_EQ(again.size(), 88u);
    EXPECT_EQ(Bytes(again.begin() + 83, again.end()), (Bytes{0xE1, 0xE2, 0xE3, 0xE4, 0xE5}));
    // The page table offset is worked out anew on writing: 83 for the fixed part plus 5 carried
    // bytes.
    EXPECT_EQ(U32(again, 37), 88u);
    // A write without extra data leaves it out.
    EXPECT_EQ(Write(back, PD_POLICY_EARLY).size(), 83u);
    // A record without extra data read into the same header takes none of
    // the one read before.
    Bytes plain = Write(h);
    CPDMemArchive arPlain(plain.data(), static_cast<DWORD>(plain.size()), 0);
    ASSERT_TRUE(back.SerializeFromArchive(arPlain, *m_pDoc));
    EXPECT_EQ(Write(back).size(), 83u);
    // A header whose text lies past its size ends before the reading does:
    // nothing behind it (here the next record's bytes) becomes extra data.
    CPDDocumentHeader titled;
    const auto title = Units(u"Late");
    titled.SetTitle(title.data(), static_cast<int16_t>(title.size()));
    Bytes late = Write(titled);
    ASSERT_EQ(late.size(), 83u + 2 * title.size());
    // The record is really 83 + 8 = 91 bytes long but now claims 83, so the title at offset 83
    // lies wholly behind the stated end. The title is still read, and the archive is left at 83.
    late[5] = 83;
    late[6] = 0;
    for (uint8_t x : {0xD1, 0xD2, 0xD3})
        late.push_back(x);
    CPDMemArchive arLate(late.data(), static_cast<DWORD>(late.size()), 0);
    CPDDocumentHeader backLate;
    ASSERT_TRUE(backLate.SerializeFromArchive(arLate, *m_pDoc));
    EXPECT_EQ(arLate.Tell(), 83);
    EXPECT_EQ(Write(backLate).size(), 83u + 2 * title.size());
}

TEST_F(PDDocumentHeaderTest, ReaderRefusesWhatIsNotAWholeHeader)
{
    CPDDocumentHeader h;
    const auto title = Units(u"T");
    h.SetTitle(title.data(), 1);
    const Bytes good = Write(h);
    // Each call changes one byte of a fresh copy, so a case fails for a single reason and the good
    // record stays intact.
    auto with = [&](size_t at, uint8_t v) {
        Bytes b(good);
        b[at] = v;
        return b;
    };
    // The good record has 85 bytes: 83 and one unit of title. Setting byte 5 to 82 puts the size
    // below the fixed part, byte 6 to 1 makes it 85 + 256 = 341, and byte 62, the top byte of the
    // title offset, moves the text far past the data.
    struct Case {
        const char* name;
        Bytes bytes;
    } const kCases[] = {
        {"other signature", with(0, 'X')},
        {"cut in the fixed part", Bytes(good.begin(), good.begin() + 40)},
        {"cut in the text", Bytes(good.begin(), good.end() - 1)},
        {"header size below the fixed part", with(5, 82)},
        {"header size past the data", with(6, 1)},
        {"text offset past the data", with(62, 0x10)},
        {"empty", {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Bytes copy(c.bytes);
        CPDMemArchive ar(copy.data(), static_cast<DWORD>(copy.size()), 0);
        CPDDocumentHeader back;
        // A marker value: if it is still there after the refusal, the reader did not overwrite the
        // page count before it had checked the record.
        back.SetPageCount(77);
        EXPECT_FALSE(back.SerializeFromArchive(ar, *m_pDoc));
        EXPECT_EQ(back.GetPageCount(), 77u);
        // A refused read must also put the archive back to its start. The second reader gets an
        // archive of its own, so its result does not depend on this.
        EXPECT_EQ(ar.Tell(), 0);
        CPDMemArchive again(copy.data(), static_cast<DWORD>(copy.size()), 0);
        EXPECT_FALSE(back.ReadDocHeaderFromArchive(again));
    }
}

TEST_F(PDDocumentHeaderTest, TextsThatPassA16BitHeaderSizeAreRefused)
{
    CPDDocumentHeader h;
    std::vector<uint16_t> text(32000, u'a');
    // Two texts of 32000 units need 83 + 128000 bytes, above the 65535 that the 16-bit size field
    // can hold. With the second cut to 100 units the total is 83 + 64000 + 200 = 64283, which
    // fits.
    h.SetTitle(text.data(), 32000);
    h.SetDescription(text.data(), 32000);
    CPDMemArchive ar;
    EXPECT_FALSE(h.SerializeToArchive(ar, *m_pDoc, PD_POLICY_CURRENT));
    // The refusal comes before anything is written, so the same archive can take the next attempt.
    EXPECT_EQ(ar.GetArchiveSize(), 0u);
    h.SetDescription(text.data(), 100);
    EXPECT_TRUE(h.SerializeToArchive(ar, *m_pDoc, PD_POLICY_CURRENT));
}

TEST_F(PDDocumentHeaderTest, SourceDocumentType)
{
    CPDDocumentHeader h;
    // A null type is accepted and gives "DKX" as the type.
    h.SetOriginalDocType(nullptr);
    EXPECT_EQ(std::wstring(h.GetOriginalDocType()), L"DKX");
    EXPECT_EQ(std::memcmp(h.GetDocHeaderStruct()->OriginalDocType, "DKX\0", 4), 0);
    h.SetOriginalDocType(L"pptx");
    EXPECT_EQ(std::wstring(h.GetOriginalDocType()), L"PPTX");
    // The four-byte field keeps three characters and a closing zero, so "PPTX" is cut to "PPT"
    // there while the getter still returns it whole. The record carries the short form.
    EXPECT_EQ(std::memcmp(h.GetDocHeaderStruct()->OriginalDocType, "PPT\0", 4), 0);
    const Bytes b = Write(h);
    EXPECT_EQ(Bytes(b.begin() + 79, b.begin() + 83), (Bytes{'P', 'P', 'T', 0}));
}

TEST_F(PDDocumentHeaderTest, EncipheredTitleDecryptsWithOpenssl)
{
    CPDDocumentHeader h;
    const auto title = Units(u"Board meeting \u00fc");
    const auto author = Units(u"Bo");
    h.SetTitle(title.data(), static_cast<int16_t>(title.size()));
    h.SetAuthor(author.data(), static_cast<uint16_t>(author.size()));
    CPDMemArchive ar;
    ASSERT_TRUE(h.EncryptToArchive(ar, *m_pDoc, PD_POLICY_CURRENT, PD_KDOC_CIPHER_TITLE));
    const Bytes b = PDTestBytes(ar);
    const uint16_t nUnits = U16(b, 57);
    const uint32_t nOffset = U32(b, 59);
    // The length in the record counts units of cipher text. The title's 15 units are 30 bytes,
    // padded to 32, so 16 units are stored; a length that is no multiple of the 16-byte AES block
    // could not be deciphered.
    ASSERT_EQ(nUnits * 2u % 16, 0u);
    // Guards the pointer arithmetic below, which reads nUnits * 2 bytes from the record at this
    // offset.
    ASSERT_LE(nOffset + nUnits * 2u, b.size());
    // The header in memory keeps the plain text.
    EXPECT_EQ(h.GetTitleLength(), title.size());

    const std::string path = OXTestHome() + "/title.bin";
    ASSERT_TRUE(OXTestWriteFile(path, b.data() + nOffset, nUnits * 2u));
    std::string plain;
    // openssl removes the padding itself, so the output must be the 30 plain bytes and nothing
    // more.
    ASSERT_EQ(OXTestRun("openssl enc -d -aes-128-cbc -K " + OXTestHex(kKey, 16) + " -iv " + OXTestHex(kIv, 16) +
                            " -in " + path,
                        &plain),
              0);
    std::u16string expected(title.begin(), title.end());
    EXPECT_EQ(plain, std::string(reinterpret_cast<const char*>(expected.data()), expected.size() * 2));
    // The author is not marked: it stays plain.
    EXPECT_EQ(U16(b, 69), author.size());
    // Follows the author's offset from the record, since the enciphered title in front of it is
    // longer than the plain one.
    EXPECT_EQ(U16(b, U32(b, 71)), u'B');

    Bytes copy(b);
    CPDMemArchive in(copy.data(), static_cast<DWORD>(copy.size()), 0);
    CPDDocumentHeader back;
    ASSERT_TRUE(back.DecryptFromArchive(in, *m_pDoc, PD_KDOC_CIPHER_TITLE));
    ASSERT_EQ(back.GetTitleLength(), title.size());
    EXPECT_EQ(std::vector<uint16_t>(back.GetTitle(), back.GetTitle() + title.size()), title);
}

// Reading enciphered texts stops at the one the cipher refuses: the texts
// before it are the record's, the refused one is gone, those after it stay
// as held. A text the record leaves empty keeps the held array, length 0;
// one that deciphers to less than a unit is empty and the reading goes on.
TEST_F(PDDocumentHeaderTest, DecipheringStopsAtTheRefusedTextAndLeavesTheRest)
{
    const auto title = Units(u"Board meeting");          // 26 bytes, 32 enciphered
    const auto description = Units(u"Notes");            // 10 bytes, 16 enciphered
    const auto author = Units(u"Ann Example Person");    // 36 bytes, 48 enciphered
    const auto oldTitle = Units(u"t0"), oldDescription = Units(u"d0"), oldAuthor = Units(u"a0");
    // The expected state after reading. A null pDescription means that no array is held; the
    // description's length stands apart from it because a record with an empty description sets
    // the length to 0 but keeps the old array.
    const struct {
        bool bDescription;
        DWORD nRefused;
        bool bRead;
        const std::vector<uint16_t>* pTitle;
        const std::vector<uint16_t>* pDescription;
        uint16_t nDescriptionLength;
        const std::vector<uint16_t>* pAuthor;
        // The description's cipher bytes replaced by those of one byte:
        // less than a unit deciphers to an empty text.
        bool bOneByteDescription = false;
    } kCases[] = {
        {true, 16, false, &title, nullptr, 0, &oldAuthor},
        {true, 0, true, &title, &description, uint16_t(description.size()), &author},
        {false, 0, true, &title, &oldDescription, 0, &author},
        {true, 0, true, &title, nullptr, 0, &author, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.bDescription << " " << c.nRefused << " " << c.bOneByteDescription);
        // The records are written with nothing refused. Without this reset, a refusal set for
        // reading in one pass would still be in force while the next pass enciphers its record.
        g_nRefusedLength = 0;
        CPDDocumentHeader src;
        src.SetTitle(title.data(), static_cast<int16_t>(title.size()));
        if (c.bDescription)
            src.SetDescription(description.data(), static_cast<uint16_t>(description.size()));
        src.SetAuthor(author.data(), static_cast<uint16_t>(author.size()));
        const uint8_t nFlag = PD_KDOC_CIPHER_TITLE | PD_KDOC_CIPHER_DESCRIPTION | PD_KDOC_CIPHER_AUTHOR;
        CPDMemArchive out;
        ASSERT_TRUE(src.EncryptToArchive(out, *m_pDoc, PD_POLICY_CURRENT, nFlag));
        Bytes record = PDTestBytes(out);
        if (c.bOneByteDescription) {
            unsigned char oneByte[1] = {'x'};
            unsigned char* pCipher = nullptr;
            DWORD nCipher = 0;
            ASSERT_TRUE(CPDCrypto::EncryptData(oneByte, 1, pCipher, nCipher));
            // The replacement must be exactly as long as the description's cipher text, here 16
            // bytes or 8 units, so that it fits in place and the record's lengths and offsets stay
            // true.
            ASSERT_EQ(nCipher, 2u * U16(record, 63));
            std::memcpy(record.data() + U32(record, 65), pCipher, nCipher);
            CPDCrypto::FreeData(pCipher);
        }

        CPDDocumentHeader h;
        h.SetTitle(oldTitle.data(), 2);
        h.SetDescription(oldDescription.data(), 2);
        h.SetAuthor(oldAuthor.data(), 2);
        // The double refuses by the length of the data it is given. On reading that is the cipher
        // length, so 16 hits the description alone, next to 32 for the title and 48 for the
        // author; 0 refuses none of them.
        g_nRefusedLength = c.nRefused;
        CPDMemArchive ar(record.data(), static_cast<DWORD>(record.size()), 0);
        EXPECT_EQ(h.Do_Decrypt_Core(ar, nFlag), c.bRead);
        ASSERT_EQ(h.GetTitleLength(), c.pTitle->size());
        EXPECT_EQ(std::vector<uint16_t>(h.GetTitle(), h.GetTitle() + c.pTitle->size()), *c.pTitle);
        EXPECT_EQ(h.GetDescriptionLength(), c.nDescriptionLength);
        if (!c.pDescription) {
            EXPECT_EQ(h.GetDescription(), nullptr);
        } else {
            ASSERT_NE(h.GetDescription(), nullptr);
            // Compares by the expected text's size and not by the header's length, which is 0 in
            // the case where the old array is kept.
            EXPECT_EQ(std::vector<uint16_t>(h.GetDescription(), h.GetDescription() + c.pDescription->size()),
                      *c.pDescription);
        }
        ASSERT_EQ(h.GetAuthorLength(), c.pAuthor->size());
        EXPECT_EQ(std::vector<uint16_t>(h.GetAuthor(), h.GetAuthor() + c.pAuthor->size()), *c.pAuthor);
    }
}

// A text that finds no memory ends the reading as a refused one does: the
// texts before it are read, its old array is freed and those after it stay,
// and the read is reported as failed.
TEST_F(PDDocumentHeaderTest, ATextWithoutMemoryEndsTheReadingAndLeavesTheTextsReadBeforeIt)
{
    const std::vector<uint16_t> aNew[3] = {Units(u"Board meeting"), Units(u"Notes"), Units(u"Ann Example")};
    const std::vector<uint16_t> aOld[3] = {Units(u"t0"), Units(u"d0"), Units(u"a0")};
    CPDDocumentHeader src;
    src.SetTitle(aNew[0].data(), static_cast<int16_t>(aNew[0].size()));
    src.SetDescription(aNew[1].data(), static_cast<uint16_t>(aNew[1].size()));
    src.SetAuthor(aNew[2].data(), static_cast<uint16_t>(aNew[2].size()));
    const Bytes record = Write(src);
    bool abEndedAt[3] = {};
    CmFailingSweep sweep;
    // Each pass repeats the reading with the next k until the sweep reports that it is complete.
    // The limit of 200 keeps the loop finite, and the check on bComplete after it fails if the
    // limit was what ended it.
    for (int64_t k = 0; k < 200 && !sweep.bComplete; ++k) {
        SCOPED_TRACE(k);
        CPDDocumentHeader h;
        h.SetTitle(aOld[0].data(), 2);
        h.SetDescription(aOld[1].data(), 2);
        h.SetAuthor(aOld[2].data(), 2);
        Bytes copy(record);
        CPDMemArchive ar(copy.data(), static_cast<DWORD>(copy.size()), 0);
        bool bRead = false;
        sweep.Run(true, k, [&] { bRead = h.Do_Read_Core(ar); });
        ASSERT_FALSE(sweep.bThrown);
        const uint16_t* apText[3] = {h.GetTitle(), h.GetDescription(), h.GetAuthor()};
        const uint16_t anLength[3] = {h.GetTitleLength(), h.GetDescriptionLength(), h.GetAuthorLength()};
        // The text the reading ended at: the first that is not the new one.
        int nEnd = 0;
        while (nEnd < 3 && apText[nEnd] && anLength[nEnd] == aNew[nEnd].size() &&
               std::vector<uint16_t>(apText[nEnd], apText[nEnd] + anLength[nEnd]) == aNew[nEnd])
            ++nEnd;
        // Success must be reported exactly when all three texts are the new ones. The passes with
        // nEnd at 3 leave here, since the arrays below have just three entries.
        EXPECT_EQ(bRead, nEnd == 3);
        if (nEnd == 3)
            continue;
        abEndedAt[nEnd] = true;
        EXPECT_EQ(apText[nEnd], nullptr);
        EXPECT_EQ(anLength[nEnd], 0);
        for (int i = nEnd + 1; i < 3; ++i) {
            ASSERT_EQ(anLength[i], 2);
            EXPECT_EQ(std::vector<uint16_t>(apText[i], apText[i] + 2), aOld[i]);
        }
    }
    EXPECT_TRUE(sweep.bComplete);
    // Shows that the sweep really made the reading end at the title, at the description and at the
    // author, so that none of the three outcomes goes unchecked.
    EXPECT_TRUE(abEndedAt[0] && abEndedAt[1] && abEndedAt[2]);
}

TEST_F(PDDocumentHeaderTest, RefusedCipherGivesLengthZero)
{
    CPDDocumentHeader h;
    const auto title = Units(u"Secret");
    const auto author = Units(u"Ann");
    h.SetTitle(title.data(), static_cast<int16_t>(title.size()));
    h.SetAuthor(author.data(), static_cast<uint16_t>(author.size()));
    // On writing, the double sees the plain length: 12 bytes for the title, 6 for the author. Just
    // the title is refused.
    g_nRefusedLength = static_cast<DWORD>(title.size() * 2);
    CPDMemArchive ar;
    // Unlike reading, writing goes on past a refused text and succeeds: the title is left out as
    // if there were none, and the author is still enciphered.
    ASSERT_TRUE(h.EncryptToArchive(ar, *m_pDoc, PD_POLICY_CURRENT, PD_KDOC_CIPHER_TITLE | PD_KDOC_CIPHER_AUTHOR));
    const Bytes b = PDTestBytes(ar);
    EXPECT_EQ(U16(b, 57), 0);
    EXPECT_EQ(U32(b, 59), 0xFFFFFFFFu);
    EXPECT_EQ(U16(b, 69), 16u / 2);  // the author, one AES block
    EXPECT_EQ(b.size(), 83u + 16u);

    // With the cipher off, marked texts are written plain.
    g_bCipherEnabled = false;
    CPDMemArchive plain;
    ASSERT_TRUE(h.EncryptToArchive(plain, *m_pDoc, PD_POLICY_CURRENT, PD_KDOC_CIPHER_TITLE));
    // With the cipher off the flag has no effect on the bytes, so the record equals an ordinary
    // write. It also shows that the earlier refusal left the title held in memory untouched.
    EXPECT_EQ(PDTestBytes(plain), Write(h));
}

}  // namespace
